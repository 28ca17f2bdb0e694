// The Q-BRIDGE-MIB modules "dot1qBase", "dot1qStatic" and "dot1qTp",
// answered by the bridge provider on (1,7). Their objects answer only in
// 802.1Q mode; in port-based mode a lookup finds nothing and a write names
// no possible row.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "snmp/bridge_mod.h"
#include "snmp/snmp_prov.h"

namespace {

// Each object is served by a find function that turns the requested OID into a row position, asks
// the provider through the request block of the owning handler, and hands the answer to
// snmpmod_answer_long or snmpmod_answer_bytes. For a writable object it also hands back a write
// function, which the agent calls once per set phase and which works out its row again from the
// OID. The blocks and g_group_rows are shared by these calls and refilled as they go, so results
// must be used or copied before the next ask. The init functions have to run first, because they
// fill these pointers and register the tables.
snmpprov_bridge_request* g_qbase;    // "dot1qBase"
snmpprov_bridge_request* g_qstatic;  // "dot1qStatic"
snmpprov_bridge_request* g_qtp;      // "dot1qtp_parms"
snmpprov_bridge_request* g_qvlan;    // "dot1qVlan": the VLAN table positions

// Status 1 is the one value treated as failure; anything else the provider leaves there counts as
// success.
int status_of(snmpprov_bridge_request* r) { return r->status == 1 ? SNMP_ERR_COMMITFAILED : SNMP_ERR_NOERROR; }

// ---------------------------------------------------------------- dot1qBase

int write_gvrp(int action, u_char* var_val, u_char type, size_t len, u_char*, oid*, size_t) {
    long v = 0;
    switch (action) {
        case RESERVE1:
            // A nonzero result is already the SNMP error to return. On success v holds the parsed
            // value for the range test.
            if (const int err = bridge_int_check("dot1qBase", type, len, var_val, &v)) return err;
            return v == 1 || v == 2 ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGVALUE;
        // Refusing here and not in RESERVE1 lets a wrong type or value be reported first. A set to
        // 1 passes both reserve phases and is refused at ACTION, and nothing is posted to the
        // provider.
        case ACTION: return SNMPMOD_NOT_WRITABLE;
        default: return SNMP_ERR_NOERROR;
    }
}

u_char* find_qbase(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    if (!bridge_dot1q_mode()) return nullptr;
    if (header_generic(vp, name, length, exact, var_len, wm) == MATCH_FAILED) return nullptr;
    // This range test relies on the numeric order of the BR_QBASE constants, so a new scalar has
    // to fall between these two.
    if (vp->magic < BR_QBASE_VERSION || vp->magic > BR_QBASE_GVRP) {
        snmp_set_detail("Undefined qBase MIb reference");
        return nullptr;
    }
    // header_generic clears the write method, so it can be set only after that call.
    if (vp->magic == BR_QBASE_GVRP) *wm = write_gvrp;
    return snmpmod_answer_long(snmpprov_bridge_ask(g_qbase, vp->magic, 0)->value, var_len);
}

// The first field of an entry arrives as vp->magic and is passed on unchanged as the provider's
// item number; the last is the object's arc below the root.
struct variable4 g_qbase_vars[] = {
    {BR_QBASE_VERSION, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_qbase, 1, {1}},
    {BR_QBASE_MAX_VID, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_qbase, 1, {2}},
    {BR_QBASE_MAX_SUPPORTED, ASN_GAUGE, NETSNMP_OLDAPI_RONLY, find_qbase, 1, {3}},
    {BR_QBASE_NUM_VLANS, ASN_GAUGE, NETSNMP_OLDAPI_RONLY, find_qbase, 1, {4}},
    {BR_QBASE_GVRP, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_qbase, 1, {5}},
};
const oid g_qbase_root[] = {1, 3, 6, 1, 2, 1, 17, 7, 1, 1};

// ---------------------------------------------------------------- dot1qStatic

// dot1qStaticUnicastTable: root.1.1.<column>.1.<mac 6>.<receive port>.
constexpr size_t UNICAST_OID_LEN = 21;
// dot1qStaticMulticastTable: root.2.1.<column>.<vid>.<mac 6>.0.
constexpr size_t MULTICAST_OID_LEN = 21;

// The unicast row an instance names: its snapshot position, or -1.
int unicast_row(const oid* name, size_t len) {
    uint8_t mac[6];
    // The 21 arcs are 10 of root, 3 for table, entry and column, then the index: name[13] is 1,
    // name[14] to name[19] the MAC and name[20] the port. The length test comes first so that the
    // later subscripts stay inside the name.
    if (len != UNICAST_OID_LEN || name[13] != 1 || !bridge_oid_mac(name + 14, mac)) return -1;
    // A port above the port count cannot match, so it is turned away before the view is fetched.
    if (name[20] > oid(snmpglue_port_count_get())) return -1;
    // MAC and port must both match, as the port is part of the index. The result is a.pos, the
    // position the provider is asked by, not the entry's place in this view.
    for (const snmpprov_bridge_addr& a : bridge_fresh_view(SNMPPROV_VIEW_UNICAST_MAC_PORT))
        if (std::memcmp(a.mac, mac, 6) == 0 && oid(a.uport) == name[20]) return a.pos;
    return -1;
}

// The row is looked up again in each phase, so an entry that disappears between RESERVE1 and
// COMMIT ends in SNMPMOD_NO_CREATION. For the name ending 4.1.2.0.0.0.7.0.7 the column is 4, the
// MAC 02:00:00:00:07:00 and the port 7.
int write_unicast(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    const int pos = unicast_row(name, name_len);
    if (pos < 0) return SNMPMOD_NO_CREATION;
    long v = 0;
    if (name[12] == 3) {  // dot1qStaticUnicastAllowedToGoTo: every entry forwards to all ports
        // The octets are checked one phase before the refusal, so a malformed value gets its own
        // error and a well-formed one gets SNMPMOD_NOT_WRITABLE at RESERVE2.
        if (action == RESERVE1) return bridge_octets_check("dot1qStatic", type, len, bridge_portlist_len(), 0);
        return action == RESERVE2 ? SNMPMOD_NOT_WRITABLE : SNMP_ERR_NOERROR;
    }
    switch (action) {
        case RESERVE1:
            if (const int err = bridge_int_check("dot1qStatic", type, len, var_val, &v)) return err;
            if (v >= 1 && v <= 5) return SNMP_ERR_NOERROR;
            std::fprintf(stderr, "write to dot1qStatic: bad value\n");
            return SNMP_ERR_WRONGVALUE;
        case COMMIT:
            // The value is read again from var_val because v does not outlive the RESERVE1 call.
            // The 1 and the value after the position are what set this posting ask apart from the
            // reads, which leave them out.
            return status_of(snmpprov_bridge_ask(g_qstatic, BR_QSTATIC_STATUS, pos, 1, int32_t(bridge_value(var_val))));
        default: return SNMP_ERR_NOERROR;
    }
}

u_char* find_unicast(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    // For an exact request on a writable column the write method starts as
    // bridge_write_no_creation, so a set that names a missing row, or comes in port-based mode,
    // still has a function to answer it. It is replaced once the row is found.
    const bool writable = vp->magic == BR_QSTATIC_ALLOWED || vp->magic == BR_QSTATIC_STATUS;
    *wm = exact && writable ? bridge_write_no_creation : nullptr;
    if (!bridge_dot1q_mode()) return nullptr;
    const auto& view = bridge_fresh_view(SNMPPROV_VIEW_UNICAST_MAC_PORT);
    // The callback writes the index of row k and returns its length in arcs. MAC 02:00:00:00:07:00
    // on port 7 gives 1.2.0.0.0.7.0.7, the same layout unicast_row takes apart.
    const int i = bridge_sorted_find(vp, name, length, exact, int(view.size()), [&](int k, oid* out) {
        out[0] = 1;
        for (int b = 0; b < 6; ++b) out[1 + b] = view[size_t(k)].mac[b];
        out[7] = oid(view[size_t(k)].uport);
        return 8;
    });
    if (i < 0) return nullptr;
    if (writable) *wm = write_unicast;
    // The index i is a place in the view, while the provider wants its own position, hence the
    // step through pos.
    snmpprov_bridge_request* r = snmpprov_bridge_ask(g_qstatic, vp->magic, view[size_t(i)].pos);
    switch (vp->magic) {
        case BR_QSTATIC_ADDRESS: return snmpmod_answer_bytes(r->octets, 6, var_len);
        case BR_QSTATIC_ALLOWED: return snmpmod_answer_bytes(r->octets, size_t(bridge_portlist_len()), var_len);
        default: return snmpmod_answer_long(r->value, var_len);
    }
}

// The static multicast groups as rows: VLAN id, MAC and member PortList.
struct group_row {
    // A value of -1 marks a row the provider failed to deliver; group_find skips it.
    int32_t vid;
    uint8_t mac[6];
    // As long as the part of the provider's row that follows SNMPPROV_GROUP_PORTS_AT, so the copy
    // in groups_read fills it exactly.
    uint8_t ports[SNMPPROV_BRIDGE_ROW - SNMPPROV_GROUP_PORTS_AT];
};

// Refilled by each groups_read, so an index into it holds only until the next one. Groups past the
// 128th are not served.
group_row g_group_rows[128];

// Reads every group into g_group_rows; answers the count.
int groups_read() {
    // The count is brought into 0 to 128 before it is used as a loop bound: -1 becomes 0 and 200
    // becomes 128.
    int n = snmpprov_bridge_ask(g_qstatic, BR_QSTATIC_MC_COUNT, 0)->value;
    if (n < 0) n = 0;
    if (n > int(sizeof g_group_rows / sizeof g_group_rows[0])) n = int(sizeof g_group_rows / sizeof g_group_rows[0]);
    for (int i = 0; i < n; ++i) {
        // The same request block serves each turn of the loop, so the row has to be copied out
        // before the next ask.
        snmpprov_bridge_request* r = snmpprov_bridge_ask(g_qstatic, BR_QSTATIC_MC_ROW, i);
        group_row& g = g_group_rows[i];
        std::memset(&g, 0, sizeof g);
        // A failed row keeps its slot and is not squeezed out, because the index in g_group_rows
        // doubles as the position write_multicast sends to the provider.
        if (r->status == 1) {
            g.vid = -1;
            continue;
        }
        // The provider's row is packed bytes: the VLAN id in the first 4, the MAC in the next 6,
        // the ports from SNMPPROV_GROUP_PORTS_AT. Copying avoids any demand on alignment.
        std::memcpy(&g.vid, r->row, 4);
        std::memcpy(g.mac, r->row + 4, 6);
        std::memcpy(g.ports, r->row + SNMPPROV_GROUP_PORTS_AT, sizeof g.ports);
    }
    return n;
}

// The search covers 8 bits for each byte of the list; a negative result means that no port is set.
bool has_members(const group_row& g) { return snmpglue_portlist_next_set(g.ports, 0, 8 * int(sizeof g.ports)) >= 0; }

// The rows of a group table: column.vid.mac (and .0 for the static table).
int group_find(struct variable* vp, oid* name, size_t* length, int exact, bool members_only, bool receive_port) {
    // Callers use the returned index directly on g_group_rows, so nothing may refill the rows in
    // between.
    const int n = groups_read();
    return bridge_scan_find(vp, name, length, exact, n, [&](int k, oid* out) {
        const group_row& g = g_group_rows[k];
        // A result of -1 leaves the row out. With members_only a group without ports is hidden,
        // which find_multicast wants and find_qtp_group does not.
        if (g.vid < 0 || (members_only && !has_members(g))) return -1;
        out[0] = oid(g.vid);
        for (int b = 0; b < 6; ++b) out[1 + b] = g.mac[b];
        // VLAN 1 with MAC 01:00:5e:01:02:03 gives 1.1.0.94.1.2.3, and the static table adds a
        // final 0 for the receive port, making 8 arcs.
        if (receive_port) out[7] = 0;
        return receive_port ? 8 : 7;
    });
}

// The group position an instance of the static multicast table names, or -1.
int multicast_row(const oid* name, size_t len) {
    uint8_t mac[6];
    if (len != MULTICAST_OID_LEN || name[13] < 1 || name[13] > 4094 || !bridge_oid_mac(name + 14, mac) || name[20] != 0)
        return -1;
    const int n = groups_read();
    for (int i = 0; i < n; ++i) {
        const group_row& g = g_group_rows[i];
        // The member test matches the filter in find_multicast, so a group that cannot be read
        // cannot be written either. A failed row's -1 becomes a huge oid and cannot equal
        // name[13], which is at most 4094.
        if (oid(g.vid) == name[13] && std::memcmp(g.mac, mac, 6) == 0 && has_members(g)) return i;
    }
    return -1;
}

int write_multicast(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    // This search sends its own asks through g_qstatic, so it has to be finished before COMMIT
    // puts the new port list into that block.
    const int pos = multicast_row(name, name_len);
    if (pos < 0) return SNMPMOD_NO_CREATION;
    const oid column = name[12];
    long v = 0;
    switch (action) {
        case RESERVE1:
            // Columns 3 and 4 carry port lists and are checked as octets; the remaining columns go
            // through the integer check.
            if (column == 3 || column == 4)
                return bridge_octets_check("dot1qStatic", type, len, bridge_portlist_len(), 0);
            if (const int err = bridge_int_check("dot1qStatic", type, len, var_val, &v)) return err;
            if (v >= 1 && v <= 5) return SNMP_ERR_NOERROR;
            std::fprintf(stderr, "write to dot1qStatic: bad value\n");
            return SNMP_ERR_WRONGVALUE;
        case COMMIT:
            if (column == 3 || column == 4) {
                // Clearing first pads a short list with zeros and leaves no bytes of an earlier
                // answer behind; the copy is capped at the size of the buffer.
                std::memset(g_qstatic->octets, 0, sizeof g_qstatic->octets);
                std::memcpy(g_qstatic->octets, var_val, std::min(len, sizeof g_qstatic->octets));
                // The payload travels in octets, so the value argument is just 0.
                return status_of(snmpprov_bridge_ask(
                    g_qstatic, column == 3 ? BR_QSTATIC_MC_EGRESS : BR_QSTATIC_MC_FORBIDDEN, pos, 1, 0));
            }
            return status_of(
                snmpprov_bridge_ask(g_qstatic, BR_QSTATIC_MC_STATUS, pos, 1, int32_t(bridge_value(var_val))));
        default: return SNMP_ERR_NOERROR;
    }
}

u_char* find_multicast(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    // Here magic is the plain column number 1 to 5, not a provider item, and the answers come from
    // g_group_rows or are fixed.
    const bool writable = vp->magic >= 3;
    *wm = exact && writable ? bridge_write_no_creation : nullptr;
    if (!bridge_dot1q_mode()) return nullptr;
    const int i = group_find(vp, name, length, exact, true, true);
    if (i < 0) return nullptr;
    if (writable) *wm = write_multicast;
    const group_row& g = g_group_rows[i];
    static const uint8_t none[SNMPPROV_PORTLIST] = {};
    switch (vp->magic) {
        case 1: return snmpmod_answer_bytes(g.mac, 6, var_len);
        // The receive port is fixed at 0, in step with the last arc of the index.
        case 2: return snmpmod_answer_long(0, var_len);
        case 3: return snmpmod_answer_bytes(g.ports, size_t(bridge_portlist_len()), var_len);
        // The forbidden ports have no source in the group rows, so this column reads as an empty
        // set, and column 5 below reads as 3 for each row.
        case 4: return snmpmod_answer_bytes(none, size_t(bridge_portlist_len()), var_len);
        case 5: return snmpmod_answer_long(3, var_len);
        default: return nullptr;
    }
}

// The first field means two things in this table: a provider item for find_unicast, a bare column
// number for find_multicast. Moving an entry from one function to the other means changing it too.
struct variable4 g_qstatic_vars[] = {
    {BR_QSTATIC_ADDRESS, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_unicast, 3, {1, 1, 1}},
    {BR_QSTATIC_RX_PORT, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_unicast, 3, {1, 1, 2}},
    {BR_QSTATIC_ALLOWED, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_unicast, 3, {1, 1, 3}},
    {BR_QSTATIC_STATUS, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_unicast, 3, {1, 1, 4}},
    {1, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_multicast, 3, {2, 1, 1}},
    {2, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_multicast, 3, {2, 1, 2}},
    {3, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_multicast, 3, {2, 1, 3}},
    {4, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_multicast, 3, {2, 1, 4}},
    {5, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_multicast, 3, {2, 1, 5}},
};
// Ten arcs, which with a three-arc suffix puts the column at name[12] and the index from name[13].
// The row and write functions count on these places.
const oid g_qstatic_root[] = {1, 3, 6, 1, 2, 1, 17, 7, 1, 3};

// ---------------------------------------------------------------- dot1qTp

u_char* find_fdb_count(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    *wm = nullptr;
    // There is a single row, numbered 1, the same number that opens the index of the unicast
    // tables.
    if (!bridge_dot1q_mode() || snmpmod_row_find(vp, name, length, exact, 1) != 1) return nullptr;
    const long v = snmpprov_bridge_ask(g_qtp, vp->magic, 0)->value;
    // A counter is unsigned, so a negative 32-bit value must not be sign-extended: where long has
    // 64 bits, -1 goes out as 4294967295.
    return snmpmod_answer_long(vp->magic == BR_QTP_FDB_DYNAMIC ? long(uint32_t(v)) : v, var_len);
}

u_char* find_qtp_fdb(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    *wm = nullptr;
    if (!bridge_dot1q_mode()) return nullptr;
    // This table is indexed by 1 and the MAC without a port, so it uses the view by MAC alone;
    // positions from the MAC and port view are not mixed in.
    const auto& view = bridge_fresh_view(SNMPPROV_VIEW_UNICAST_MAC);
    const int i = bridge_sorted_find(vp, name, length, exact, int(view.size()), [&](int k, oid* out) {
        out[0] = 1;
        for (int b = 0; b < 6; ++b) out[1 + b] = view[size_t(k)].mac[b];
        return 7;
    });
    if (i < 0) return nullptr;
    snmpprov_bridge_request* r = snmpprov_bridge_ask(g_qtp, vp->magic, view[size_t(i)].pos);
    switch (vp->magic) {
        case BR_QTP_FDB_ADDRESS: return snmpmod_answer_bytes(r->octets, 6, var_len);
        case BR_QTP_FDB_PORT:
        case BR_QTP_FDB_STATUS: return snmpmod_answer_long(r->value, var_len);
        default: snmp_set_detail("Undefined MIB reference"); return nullptr;
    }
}

u_char* find_qtp_group(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    *wm = nullptr;
    if (!bridge_dot1q_mode()) return nullptr;
    // Groups without members are listed here as well, and the index has no receive port arc. The
    // rows are read through g_qstatic, not g_qtp.
    const int i = group_find(vp, name, length, exact, false, false);
    if (i < 0) return nullptr;
    static const uint8_t none[SNMPPROV_PORTLIST] = {};
    switch (vp->magic) {
        case 1: return snmpmod_answer_bytes(g_group_rows[i].mac, 6, var_len);
        case 2: return snmpmod_answer_bytes(g_group_rows[i].ports, size_t(bridge_portlist_len()), var_len);
        case 3: return snmpmod_answer_bytes(none, size_t(bridge_portlist_len()), var_len);
        default: snmp_set_detail("Undefined MIB reference"); return nullptr;
    }
}

// Static and forbidden port sets of the forwarding tables: checked, and
// nothing changes.
int write_forward(int action, u_char*, u_char type, size_t len, u_char*, oid*, size_t) {
    // The phases after RESERVE1 succeed without asking the provider, so a later read still shows
    // the provider's own set.
    if (action == RESERVE1) return bridge_octets_check("dot1qTp", type, len, -1, 1);
    return SNMP_ERR_NOERROR;
}

// dot1qForwardAllTable and dot1qForwardUnregisteredTable: column.vid, one
// row per VLAN of the VLAN table.
u_char* find_forward(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    // Only the two columns named here are read-only; the static and forbidden ones get a write
    // method.
    const bool writable = vp->magic != BR_QTP_FORWARD_ALL && vp->magic != BR_QTP_FORWARD_UNREG;
    *wm = exact && writable ? bridge_write_no_creation : nullptr;
    if (!bridge_dot1q_mode()) return nullptr;
    const int n = snmpprov_bridge_ask(g_qvlan, BR_VLAN_COUNT, 0)->value;
    const int i = bridge_scan_find(vp, name, length, exact, n, [](int k, oid* out) {
        // The VLAN ids are asked through g_qvlan, one ask per row tried. A failed ask gives -1 and
        // the row is passed over.
        snmpprov_bridge_request* r = snmpprov_bridge_ask(g_qvlan, BR_VLAN_VID_AT, k);
        if (r->status == 1) return -1;
        out[0] = oid(r->value);
        return 1;
    });
    if (i < 0) return nullptr;
    if (writable) *wm = write_forward;
    // The position found in the VLAN table is used unchanged as the row position for the dot1qTp
    // handler, so both must number the VLANs alike.
    snmpprov_bridge_request* r = snmpprov_bridge_ask(g_qtp, vp->magic, i);
    return snmpmod_answer_bytes(r->octets, size_t(bridge_portlist_len()), var_len);
}

// As in g_qstatic_vars the first field varies: bare columns 1 to 3 for find_qtp_group, provider
// items for the other functions.
struct variable4 g_qtp_vars[] = {
    {BR_QTP_FDB_ID, ASN_GAUGE, NETSNMP_OLDAPI_RONLY, find_fdb_count, 3, {1, 1, 1}},
    {BR_QTP_FDB_DYNAMIC, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_fdb_count, 3, {1, 1, 2}},
    {BR_QTP_FDB_ADDRESS, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_qtp_fdb, 3, {2, 1, 1}},
    {BR_QTP_FDB_PORT, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_qtp_fdb, 3, {2, 1, 2}},
    {BR_QTP_FDB_STATUS, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_qtp_fdb, 3, {2, 1, 3}},
    {1, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_qtp_group, 3, {3, 1, 1}},
    {2, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_qtp_group, 3, {3, 1, 2}},
    {3, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_qtp_group, 3, {3, 1, 3}},
    {BR_QTP_FORWARD_ALL, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_forward, 3, {4, 1, 1}},
    {BR_QTP_FORWARD_ALL_STATIC, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_forward, 3, {4, 1, 2}},
    {BR_QTP_FORWARD_ALL_FORBIDDEN, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_forward, 3, {4, 1, 3}},
    {BR_QTP_FORWARD_UNREG, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_forward, 3, {5, 1, 1}},
    {BR_QTP_FORWARD_UNREG_STATIC, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_forward, 3, {5, 1, 2}},
    {BR_QTP_FORWARD_UNREG_FORBIDDEN, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_forward, 3, {5, 1, 3}},
};
const oid g_qtp_root[] = {1, 3, 6, 1, 2, 1, 17, 7, 1, 2};

}  // namespace

void snmpmod_dot1qbase_init() {
    g_qbase = snmpprov_bridge_block_alloc("dot1qBase", SNMPPROV_BR_DOT1QBASE, false);
    // Registration depends on the block, since the find functions use the pointer without testing
    // it.
    if (g_qbase) snmpmod_register("dot1qBase", g_qbase_vars, g_qbase_root);
}

void snmpmod_dot1qstatic_init() {
    g_qstatic = snmpprov_bridge_block_alloc("dot1qStatic", SNMPPROV_BR_DOT1QSTATIC, false);
    if (g_qstatic) snmpmod_register("dot1qStatic", g_qstatic_vars, g_qstatic_root);
}

void snmpmod_dot1qtp_init() {
    // The group and VLAN walks ask dot1qStatic's and dot1qVlan's handlers.
    g_qstatic = snmpprov_bridge_block_alloc("dot1qStatic", SNMPPROV_BR_DOT1QSTATIC, false);
    g_qvlan = snmpprov_bridge_block_alloc("dot1qVlan", SNMPPROV_BR_DOT1QVLAN, false);
    g_qtp = snmpprov_bridge_block_alloc("dot1qtp_parms", SNMPPROV_BR_DOT1QTP, false);
    // All three blocks are required: the group table reads through g_qstatic and the forwarding
    // tables through g_qvlan, so a partial set would leave registered objects with a null block.
    if (g_qtp && g_qstatic && g_qvlan) snmpmod_register("dot1qTp", g_qtp_vars, g_qtp_root);
}

std::span<const bridge_writer> snmpmod_bridge_q_writers() {
    // Each entry pairs a write function with one complete instance name and its length in arcs;
    // the 12 of the first is 10 of root, the object and the final 0. The array is static because
    // the returned span only points to it.
    static const bridge_writer kWriters[] = {
        {"dot1qGvrpStatus", write_gvrp, {1, 3, 6, 1, 2, 1, 17, 7, 1, 1, 5, 0}, 12},
        {"dot1qStaticUnicastStatus", write_unicast, {1, 3, 6, 1, 2, 1, 17, 7, 1, 3, 1, 1, 4, 1, 2, 0, 0, 0, 7, 0, 7}, 21},
        {"dot1qStaticMulticastStaticEgressPorts", write_multicast, {1, 3, 6, 1, 2, 1, 17, 7, 1, 3, 2, 1, 3, 1, 1, 0, 94, 1, 2, 3, 0}, 21},
        {"dot1qForwardAllStaticPorts", write_forward, {1, 3, 6, 1, 2, 1, 17, 7, 1, 2, 4, 1, 2, 1}, 14},
    };
    return kWriters;
}
