// The BRIDGE-MIB modules "dot1dBase", "dot1dTp" and "dot1dStatic", answered
// by the bridge provider on (1,7), and the helpers every bridge module
// shares.
#include <cstdio>
#include <cstring>

#include "snmp/bridge_mod.h"
#include "snmp/bridge_prov.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_prov.h"

// ---------------------------------------------------------------- shared helpers

int bridge_int_check(const char* module, u_char type, size_t len, const u_char* v, long* out, u_char want) {
    // The type is tested before the length, so a value wrong in both answers wrongType. The log
    // names ASN_INTEGER for every expected type other than ASN_UNSIGNED.
    if (type != want) {
        std::fprintf(stderr, "write to %s not %s\n", module, want == ASN_UNSIGNED ? "ASN_UNSIGNED" : "ASN_INTEGER");
        return SNMP_ERR_WRONGTYPE;
    }
    // bridge_value reads a whole long through the pointer, so a null pointer or a value longer
    // than a long is refused before that read. On either error *out keeps what the caller put
    // there.
    if (len > sizeof(long) || v == nullptr) {
        std::fprintf(stderr, "write to %s: bad length\n", module);
        return SNMP_ERR_WRONGLENGTH;
    }
    *out = bridge_value(v);
    return SNMP_ERR_NOERROR;
}

// A negative exact switches the check to the upper bound. With exact 6 only six octets pass and
// max is ignored, which is why callers of that form hand over 0; with exact -1 and max 32, lengths
// 0 to 32 pass.
int bridge_octets_check(const char* module, u_char type, size_t len, int exact, int max) {
    if (type != ASN_OCTET_STR) {
        std::fprintf(stderr, "write to %s not ASN_OCTET_STR\n", module);
        return SNMP_ERR_WRONGTYPE;
    }
    // The sign of exact is tested before each cast to size_t, so a negative value is not turned
    // into a huge length.
    if ((exact >= 0 && len != size_t(exact)) || (exact < 0 && len > size_t(max))) {
        std::fprintf(stderr, "write to %s: bad length\n", module);
        return SNMP_ERR_WRONGLENGTH;
    }
    return SNMP_ERR_NOERROR;
}

bool bridge_dot1q_mode() { return snmpglue_vlan_mode_get() == 2; }

// Rounds up to whole octets, one bit per port: 8 ports need 1 octet, 9 need 2 and 26 need 4.
int bridge_portlist_len() { return (snmpglue_port_count_get() + 7) / 8; }

// The caller must provide six readable sub-identifiers. The range is tested before the cast
// because 256 would otherwise become 0 and name a different address. On false, mac may already be
// partly filled, so it must not be used.
bool bridge_oid_mac(const oid* subids, uint8_t mac[6]) {
    for (int i = 0; i < 6; ++i) {
        if (subids[i] > 255) return false;
        mac[i] = uint8_t(subids[i]);
    }
    return true;
}

// The action is ignored, so the refusal comes in the first pass of a set, before anything is
// committed.
int bridge_write_no_creation(int, u_char*, u_char, size_t, u_char*, oid*, size_t) { return SNMPMOD_NO_CREATION; }

int bridge_port_row(struct variable* vp, oid* name, size_t* length, int exact, WriteMethod** wm, bool writable) {
    *wm = nullptr;
    // The port count is asked at every lookup. Row 0 means that no port matched, which works
    // because ports count from 1.
    const int port = snmpmod_row_find(vp, name, length, exact, snmpglue_port_count_get());
    // Sets look their instance up exactly, so a getnext that runs off the end needs no writer.
    // When a port is found *wm stays null, and the caller puts in its own writer for a writable
    // column.
    if (port == 0 && exact && writable) *wm = bridge_write_no_creation;
    return port;
}

namespace {

// ---------------------------------------------------------------- dot1dBase

snmpprov_bridge_request* g_base;    // "dot1dBase"
// Besides its own module's init, the dot1dTp init and bridge_fresh_view also fill this pointer,
// because the address snapshot is reached through this block.
snmpprov_bridge_request* g_static;  // "dot1dStatic"
snmpprov_bridge_request* g_tp;      // "dot1dTp"

u_char* find_base_scalar(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len,
                         WriteMethod** wm) {
    // header_generic matches the single instance .0 of a scalar, writes the chosen OID back into
    // name and clears *wm, so these read-only objects get no writer.
    if (header_generic(vp, name, length, exact, var_len, wm) == MATCH_FAILED) return nullptr;
    switch (vp->magic) {
        case BR_BASE_ADDRESS: return snmpmod_answer_bytes(snmpprov_bridge_ask(g_base, BR_BASE_ADDRESS, 0)->octets, 6, var_len);
        case BR_BASE_NUM_PORTS:
        case BR_BASE_TYPE: return snmpmod_answer_long(snmpprov_bridge_ask(g_base, vp->magic, 0)->value, var_len);
        default: snmp_set_detail("Undefined MIB reference in dot1dBase"); return nullptr;
    }
}

// One lookup serves all columns of the port table: the instance selects the port and vp->magic
// selects the column, which is also the item asked of the provider.
u_char* find_base_port(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    *wm = nullptr;
    const int port = snmpmod_row_find(vp, name, length, exact, snmpglue_port_count_get());
    if (port == 0) return nullptr;
    switch (vp->magic) {
        case BR_BASE_PORT:
        case BR_BASE_PORT_IFINDEX: return snmpmod_answer_long(snmpprov_bridge_ask(g_base, vp->magic, port)->value, var_len);
        // Every port answers the OID 0.0, the conventional null object identifier, without asking
        // the provider.
        case BR_BASE_PORT_CIRCUIT: {
            const uint32_t zero[2] = {0, 0};
            return snmpmod_answer_oid(zero, 2, var_len);
        }
        // Counters pass through uint32_t so that a value with the top bit set is not answered as
        // negative: -1 goes out as 4294967295 where long has 64 bits.
        case BR_BASE_PORT_DELAY_DISCARDS:
        case BR_BASE_PORT_MTU_DISCARDS:
            return snmpmod_answer_long(long(uint32_t(snmpprov_bridge_ask(g_base, vp->magic, port)->value)), var_len);
        default: snmp_set_detail("Undefined MIB access in dot1dPortTable"); return nullptr;
    }
}

// Each entry ends with the length of its suffix and the suffix itself, which is appended to the
// root below: {4, 1, 2} gives 1.3.6.1.2.1.17.1.4.1.2. The first member comes back to the lookup as
// vp->magic. Keep the suffixes ascending, the order in which a walk visits them.
struct variable4 g_base_vars[] = {
    {BR_BASE_ADDRESS, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_base_scalar, 1, {1}},
    {BR_BASE_NUM_PORTS, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_base_scalar, 1, {2}},
    {BR_BASE_TYPE, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_base_scalar, 1, {3}},
    {BR_BASE_PORT, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_base_port, 3, {4, 1, 1}},
    {BR_BASE_PORT_IFINDEX, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_base_port, 3, {4, 1, 2}},
    {BR_BASE_PORT_CIRCUIT, ASN_OBJECT_ID, NETSNMP_OLDAPI_RONLY, find_base_port, 3, {4, 1, 3}},
    {BR_BASE_PORT_DELAY_DISCARDS, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_base_port, 3, {4, 1, 4}},
    {BR_BASE_PORT_MTU_DISCARDS, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_base_port, 3, {4, 1, 5}},
};
const oid g_base_root[] = {1, 3, 6, 1, 2, 1, 17, 1};

// ---------------------------------------------------------------- dot1dTp


int write_aging(int action, u_char* var_val, u_char type, size_t len, u_char*, oid*, size_t) {
    long v = 0;
    // The agent calls a write handler once for each pass of a set. RESERVE1 does all the checking,
    // so COMMIT reads the value again without testing it.
    switch (action) {
        case RESERVE1:
            if (const int err = bridge_int_check("dot1dTp", type, len, var_val, &v)) return err;
            // Both limits are included: 10 and 1000000 pass, 9 answers wrongValue.
            return v >= 10 && v <= 1000000 ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGVALUE;
        case COMMIT:
            // Reads leave out the last two arguments of the ask; a commit passes 1 and the new
            // value there. Status 1 is what turns into commitFailed.
            return snmpprov_bridge_ask(g_tp, BR_TP_AGING, 0, 1, int32_t(bridge_value(var_val)))->status == 1
                       ? SNMP_ERR_COMMITFAILED
                       : SNMP_ERR_NOERROR;
        // The handler holds nothing between passes, so the remaining ones have nothing to reserve
        // or free.
        default: return SNMP_ERR_NOERROR;
    }
}

u_char* find_tp_scalar(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    if (header_generic(vp, name, length, exact, var_len, wm) == MATCH_FAILED) return nullptr;
    switch (vp->magic) {
        // A constant zero; the provider is not asked.
        case BR_TP_LEARNED_DISCARDS: return snmpmod_answer_long(0, var_len);
        // The writer has to be set after header_generic, which would clear it again.
        case BR_TP_AGING:
            *wm = write_aging;
            return snmpmod_answer_long(snmpprov_bridge_ask(g_tp, BR_TP_AGING, 0)->value, var_len);
        default: snmp_set_detail("Undefined MIB Reference in dot1dTp"); return nullptr;
    }
}

// dot1dTpFdbTable: column.mac (six sub-identifiers), unicast entries once.
u_char* find_tp_fdb(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    *wm = nullptr;
    // The index found below is valid for this view alone, so the view is fetched once and used for
    // both the search and the answer.
    const auto& view = bridge_fresh_view(SNMPPROV_VIEW_UNICAST_MAC);
    // The binary search needs the view sorted by MAC in ascending order. The address
    // 00:02:00:00:05:01 becomes the suffix .0.2.0.0.5.1. An empty view yields -1, and so no
    // instance.
    const int i = bridge_sorted_find(vp, name, length, exact, int(view.size()), [&](int k, oid* out) {
        for (int b = 0; b < 6; ++b) out[b] = view[size_t(k)].mac[b];
        return 6;
    });
    if (i < 0) return nullptr;
    const snmpprov_bridge_addr& a = view[size_t(i)];
    switch (vp->magic) {
        // The address comes straight from the snapshot entry. The other columns ask the provider
        // with a.pos, the position stored in the entry, and not with i, which is the place in this
        // sorted view.
        case 68: return snmpmod_answer_bytes(a.mac, 6, var_len);
        case BR_TP_FDB_PORT:
        case BR_TP_FDB_STATUS: return snmpmod_answer_long(snmpprov_bridge_ask(g_tp, vp->magic, a.pos)->value, var_len);
        default: snmp_set_detail("Undefined MIB Reference in dot1dTp"); return nullptr;
    }
}

u_char* find_tp_port(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    *wm = nullptr;
    const int port = snmpmod_row_find(vp, name, length, exact, snmpglue_port_count_get());
    if (port == 0) return nullptr;
    switch (vp->magic) {
        case BR_TP_PORT:
        case BR_TP_PORT_MAX_INFO: return snmpmod_answer_long(snmpprov_bridge_ask(g_tp, vp->magic, port)->value, var_len);
        // Unsigned for the same reason as the counters of dot1dPortTable.
        case BR_TP_PORT_IN:
        case BR_TP_PORT_OUT:
        case BR_TP_PORT_DISCARDS:
            return snmpmod_answer_long(long(uint32_t(snmpprov_bridge_ask(g_tp, vp->magic, port)->value)), var_len);
        default: snmp_set_detail("Undefined MIB Reference in dot1dTp"); return nullptr;
    }
}

// The aging time is the one writable object here; its writer is handed out by find_tp_scalar.
struct variable4 g_tp_vars[] = {
    {BR_TP_LEARNED_DISCARDS, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_tp_scalar, 1, {1}},
    {BR_TP_AGING, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_tp_scalar, 1, {2}},
    {68, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_tp_fdb, 3, {3, 1, 1}},
    {BR_TP_FDB_PORT, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_tp_fdb, 3, {3, 1, 2}},
    {BR_TP_FDB_STATUS, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_tp_fdb, 3, {3, 1, 3}},
    {BR_TP_PORT, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_tp_port, 3, {4, 1, 1}},
    {BR_TP_PORT_MAX_INFO, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_tp_port, 3, {4, 1, 2}},
    {BR_TP_PORT_IN, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_tp_port, 3, {4, 1, 3}},
    {BR_TP_PORT_OUT, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_tp_port, 3, {4, 1, 4}},
    {BR_TP_PORT_DISCARDS, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_tp_port, 3, {4, 1, 5}},
};
const oid g_tp_root[] = {1, 3, 6, 1, 2, 1, 17, 4};

// ---------------------------------------------------------------- dot1dStatic

// dot1dStaticTable: 1.3.6.1.2.1.17.5.1.1.<column>.<mac 6>.<receive port>.
constexpr size_t STATIC_OID_LEN = 18;

// The row an instance OID names: its MAC and receive port, checked (each
// MAC sub-identifier at most 255, port 1..N); false for an OID that names
// no possible row.
bool static_index(const oid* name, size_t len, uint8_t mac[6], int* port) {
    // The root has 8 sub-identifiers and the column suffix 3, so the MAC sits at 11 to 16 and the
    // port at 17. The length is compared first, which makes all of those readable.
    if (len != STATIC_OID_LEN || !bridge_oid_mac(name + 11, mac)) return false;
    // The range is tested on the full sub-identifier before it is narrowed to int, so a large
    // number cannot wrap into a valid port.
    if (name[17] < 1 || name[17] > oid(snmpglue_port_count_get())) return false;
    *port = int(name[17]);
    return true;
}

int write_static(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    uint8_t mac[6];
    int port = 0;
    // The index is parsed again in every pass, and an instance that names no possible row is
    // refused in the first one.
    if (!static_index(name, name_len, mac, &port)) return SNMPMOD_NO_CREATION;
    // Index 10 is the last sub-identifier of the column suffix {1, 1, c}.
    const oid column = name[10];
    long v = 0;
    switch (action) {
        case RESERVE1:
            switch (column) {
                case 1: return bridge_octets_check("dot1dStatic", type, len, 6, 0);
                case 2:
                    if (const int err = bridge_int_check("dot1dStatic", type, len, var_val, &v)) return err;
                    // The receive port must be an existing port: with 26 ports, 0 and 27 both
                    // answer wrongValue.
                    return v >= 1 && v <= snmpglue_port_count_get() ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGVALUE;
                // The port list must have exactly the board's length; a shorter list is not
                // padded.
                case 3: return bridge_octets_check("dot1dStatic", type, len, bridge_portlist_len(), 0);
                case 4:
                    if (const int err = bridge_int_check("dot1dStatic", type, len, var_val, &v)) return err;
                    if (v >= 1 && v <= 5) return SNMP_ERR_NOERROR;
                    std::fprintf(stderr, "write to dot1dStatic: bad value\n");
                    return SNMP_ERR_WRONGVALUE;
                default: return SNMPMOD_NOT_WRITABLE;
            }
        case COMMIT: {
            // The row as it stands now: the snapshot's entry of this MAC and
            // port, or a new row in VLAN 1, permanent.
            snmpprov_bridge_static_row row{};
            // The defaults are filled in first, so they remain if no snapshot entry matches or if
            // the fetch of the row fails.
            row.uport = port;
            std::memcpy(row.mac, mac, 6);
            row.vid = 1;
            row.status = 3;
            // The first entry with this MAC and port is used. Its pos tells the provider which row
            // to fetch, and the fetched row replaces all the defaults at once.
            for (const snmpprov_bridge_addr& a : bridge_fresh_view(SNMPPROV_VIEW_STATIC_MAC_PORT)) {
                if (std::memcmp(a.mac, mac, 6) != 0 || a.uport != port) continue;
                snmpprov_bridge_request* r = snmpprov_bridge_ask(g_static, BR_STATIC_ROW_GET, a.pos);
                if (r->status == 0) snmpprov_bridge_static_row_get(r, &row);
                break;
            }
            // Just the written column changes. A status written to an existing row therefore keeps
            // that row's VLAN, while the same write to a missing row creates it in VLAN 1.
            switch (column) {
                case 1: std::memcpy(row.mac, var_val, 6); break;
                case 2: row.uport = int32_t(bridge_value(var_val)); break;
                case 4: row.status = int32_t(bridge_value(var_val)); break;
                default: break;  // every entry forwards to all ports
            }
            // The snapshot, the fetch above and the apply all go through the g_static block. The
            // row must be put there after the search has finished and directly before the apply
            // that acts on it.
            snmpprov_bridge_static_row_put(g_static, row);
            snmpprov_bridge_request* r = snmpprov_bridge_ask(g_static, BR_STATIC_ROW_APPLY, 0, 1, row.status);
            return r->status == 1 ? SNMP_ERR_COMMITFAILED : SNMP_ERR_NOERROR;
        }
        default: return SNMP_ERR_NOERROR;
    }
}

u_char* find_static(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    // Offered for every column, row or not, so a set can create one (the
    // write answers noCreation for an instance that names no possible row).
    *wm = write_static;
    const auto& view = bridge_fresh_view(SNMPPROV_VIEW_STATIC_MAC_PORT);
    // The seven sub-identifiers are the MAC and then the receive port, so the view must be sorted
    // by MAC first and port second. One MAC on ports 2 and 5 is walked as .2 and then .5.
    const int i = bridge_sorted_find(vp, name, length, exact, int(view.size()), [&](int k, oid* out) {
        for (int b = 0; b < 6; ++b) out[b] = view[size_t(k)].mac[b];
        out[6] = oid(view[size_t(k)].uport);
        return 7;
    });
    if (i < 0) return nullptr;
    // Asks take the provider's position of the entry, not its place in the sorted view.
    const int pos = view[size_t(i)].pos;
    snmpprov_bridge_request* r;
    switch (vp->magic) {
        case BR_STATIC_MAC: r = snmpprov_bridge_ask(g_static, BR_STATIC_MAC, pos); return snmpmod_answer_bytes(r->octets, 6, var_len);
        case BR_STATIC_RX_PORT:
        case BR_STATIC_STATUS: return snmpmod_answer_long(snmpprov_bridge_ask(g_static, vp->magic, pos)->value, var_len);
        // The answer is cut to the board's port list length, the same length that write_static
        // demands.
        case BR_STATIC_ALLOWED:
            r = snmpprov_bridge_ask(g_static, BR_STATIC_ALLOWED, pos);
            return snmpmod_answer_bytes(r->octets, size_t(bridge_portlist_len()), var_len);
        default: snmp_set_detail("Undefined dot1dStatic MIB reference"); return nullptr;
    }
}

// The suffix length of 3 fixes where static_index and write_static look for the column, MAC and
// port; a change here must be made there too.
struct variable4 g_static_vars[] = {
    {BR_STATIC_MAC, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_static, 3, {1, 1, 1}},
    {BR_STATIC_RX_PORT, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_static, 3, {1, 1, 2}},
    {BR_STATIC_ALLOWED, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_static, 3, {1, 1, 3}},
    {BR_STATIC_STATUS, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_static, 3, {1, 1, 4}},
};
const oid g_static_root[] = {1, 3, 6, 1, 2, 1, 17, 5};

}  // namespace

void snmpmod_dot1dbase_init() {
    // Without a block the module is not registered, so its OIDs are not served from here. That is
    // why the lookups use g_base without a null check.
    g_base = snmpprov_bridge_block_alloc("dot1dBase", SNMPPROV_BR_DOT1DBASE, false);
    if (g_base) snmpmod_register("dot1dBase", g_base_vars, g_base_root);
}

void snmpmod_dot1dstatic_init() {
    g_static = snmpprov_bridge_block_alloc("dot1dStatic", SNMPPROV_BR_DOT1DSTATIC, false);
    if (g_static) snmpmod_register("dot1dStatic", g_static_vars, g_static_root);
}

void snmpmod_dot1dtp_init() {
    // The walks of the address table also need dot1dStatic's block.
    g_static = snmpprov_bridge_block_alloc("dot1dStatic", SNMPPROV_BR_DOT1DSTATIC, false);
    g_tp = snmpprov_bridge_block_alloc("dot1dTp", SNMPPROV_BR_DOT1DTP, false);
    // Both blocks are required: the FDB columns find their row through g_static and read port and
    // status through g_tp.
    if (g_tp && g_static) snmpmod_register("dot1dTp", g_tp_vars, g_tp_root);
}

// The snapshot is retaken (when stale) through dot1dStatic's items, whose
// handler owns it; every table of addresses asks through its block.
const std::vector<snmpprov_bridge_addr>& bridge_fresh_view(snmpprov_bridge_view_kind kind) {
    // Static, so that a reference can still be returned when there is no block. Lookups then see
    // an empty view and find no row.
    static const std::vector<snmpprov_bridge_addr> none;
    // Allocates the block on demand, so a caller does not depend on an earlier init having filled
    // g_static.
    if (g_static == nullptr) g_static = snmpprov_bridge_block_alloc("dot1dStatic", SNMPPROV_BR_DOT1DSTATIC, false);
    if (g_static == nullptr) return none;
    // The ask must come before the view is fetched, since it is what refreshes a stale snapshot.
    snmpprov_bridge_ask(g_static, BR_STATIC_SNAPSHOT, 0);
    return snmpprov_bridge_view(kind);
}

// ---------------------------------------------------------------- the module list

void snmpprov_bridge_modules_hook() {
    static const struct {
        const char* name;
        snmpagent_module_init_fn init;
    } kRows[] = {
        {"dot1dBase", snmpmod_dot1dbase_init},
        {"dot1dExtBase", snmpmod_dot1dextbase_init},
        {"dot1dGarp", snmpmod_dot1dgarp_init},
        {"dot1dGmrp", snmpmod_dot1dgmrp_init},
        {"dot1dPriority", snmpmod_dot1dpriority_init},
        {"dot1dStatic", snmpmod_dot1dstatic_init},
        {"dot1dStp", snmpmod_dot1dstp_init},
        {"dot1dTp", snmpmod_dot1dtp_init},
        {"dot1qBase", snmpmod_dot1qbase_init},
        {"dot1qStatic", snmpmod_dot1qstatic_init},
        {"dot1qTp", snmpmod_dot1qtp_init},
        {"dot1qVlan", snmpmod_dot1qvlan_init},
    };
    // Just the name and function pairs are handed over; no init function is called here.
    for (const auto& row : kRows) snmpagent_module_hook_set(row.name, row.init);
}

// The array is static because the returned span merely points at it. In the two 18-long names the
// tail 0, 2, 0, 0, 5, 1, 5 is the MAC 00:02:00:00:05:01 with receive port 5; name_len counts the
// used elements of name.
std::span<const bridge_writer> snmpmod_bridge_base_writers() {
    static const bridge_writer kWriters[] = {
        {"dot1dTpAgingTime", write_aging, {1, 3, 6, 1, 2, 1, 17, 4, 2, 0}, 10},
        {"dot1dStaticStatus", write_static, {1, 3, 6, 1, 2, 1, 17, 5, 1, 1, 4, 0, 2, 0, 0, 5, 1, 5}, 18},
        {"dot1dStaticAddress", write_static, {1, 3, 6, 1, 2, 1, 17, 5, 1, 1, 1, 0, 2, 0, 0, 5, 1, 5}, 18},
    };
    return kWriters;
}
