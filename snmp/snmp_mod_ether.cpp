// The modules "dot3" (EtherLike-MIB), "ifMauBasicGroup" and
// "ifMauAutoNegGroup" (MAU-MIB), "dot3ad_agg" (three IEEE 802.3ad objects)
// and "entity" (one physical entity), answered by the (1,6) provider.
// Every write handler checks type and length before it copies.
#include <cstdio>
#include <cstring>

#include "snmp/snmp_lib.h"
#include "snmp/snmp_modules.h"
#include "snmp/snmp_prov.h"

namespace {

// Each module owns one request block, allocated once in its init function and used again for every
// query and write. A finder or COMMIT step fills the block, posts it and reads the reply fields
// before it returns, so nothing from one reply should be expected to survive the next request of
// that module.
snmpprov_request* g_dot3_req;    // "dot3_parms"
snmpprov_request* g_mau_req;     // "ifMau"
snmpprov_request* g_lag_req;     // "dot3ad"
snmpprov_request* g_entity_req;  // "entity"

// Reads a full long with no check of its own, so callers must have had type and length accepted in
// RESERVE1 first.
long as_long(const u_char* v) { return *reinterpret_cast<const long*>(v); }
// The instance is the last subidentifier: 1.3.6.1.2.1.10.7.10.1.1.5 gives port 5. An empty name
// gives 0.
int port_of(const oid* name, size_t len) { return len ? int(name[len - 1]) : 0; }

// ---------------------------------------------------------------- dot3

uint32_t dot3_item(int magic) {
    // Translates a table row's magic into the provider's item number. The two series run in
    // parallel only in stretches, hence the mix of formulas and single cases.
    if (magic == 3) return 34;
    // Magic 4 gives 35 and magic 15 gives 46.
    if (magic >= 4 && magic <= 15) return uint32_t(magic + 31);  // 35-46
    switch (magic) {
        // Magics 16 and 17 map crosswise, to 48 and 47, so this pair cannot be folded into a
        // formula.
        case 16: return 48;
        case 17: return 47;
        case 18: return 49;
        case 19: return 50;
        case 20: return 51;
        case 21: return 52;
        case 22: return 53;
        case 23: return 54;
        case 25: return 56;
        case 26: return 57;
        // Fits only 29 to 32. Magics 24, 27 and 28 are not in the table; here they would yield 53,
        // 56 and 57, which already belong to 22, 25 and 26, so a new row with one of them needs
        // its own case.
        default: return uint32_t(magic + 29);  // 29-32: 58-61
    }
}

// The agent calls a write handler once per phase of a SET. Type and size are settled in RESERVE1,
// the range in RESERVE2, and only COMMIT sends the value to the provider.
int write_pause(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    long v = 0;
    switch (action) {
        case RESERVE1: return snmpmod_int_check("dot3PauseAdminMode", type, len, var_val, &v);
        // Reading the long here relies on RESERVE1 having passed for the same value.
        case RESERVE2: v = as_long(var_val); return v >= 1 && v <= 4 ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGVALUE;
        case COMMIT:
            // Item 58 is the one dot3_item gives for magic 29, so the write reaches the object
            // that find_dot3 reads.
            snmpprov_block_ask(g_dot3_req, 58, port_of(name, name_len), SNMPPROV_SET, int32_t(as_long(var_val)));
            return SNMP_ERR_NOERROR;
        default: return SNMP_ERR_NOERROR;
    }
}

// Serves both GET and GETNEXT: snmpmod_row_find resolves the requested name to a port row, and 0
// means there is no instance to answer. The row's magic then picks the provider item, and its ASN
// type picks how the value is widened.
u_char* find_dot3(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    const int row = snmpmod_row_find(vp, name, length, exact, snmpglue_port_count_get());
    if (row == 0) return nullptr;
    *wm = vp->magic == 29 ? write_pause : nullptr;
    snmpprov_request* r = snmpprov_block_ask(g_dot3_req, dot3_item(vp->magic), row);
    switch (vp->magic) {
        // For an OID reply, value is a length in bytes at four per subidentifier, so 40 means 10
        // subidentifiers.
        case 16: return snmpmod_answer_oid(r->oid, r->value / 4, var_len);
        // This column is answered with a single zero octet, no bits set, whatever the provider
        // replied.
        case 25: {
            const u_char none = 0;
            return snmpmod_answer_bytes(&none, 1, var_len);
        }
        default:
            // The reply value is signed 32 bit. Going through uint32_t keeps large counts positive
            // where long has 64 bits: -294967296 is reported as 4000000000.
            if (vp->type == ASN_COUNTER) return snmpmod_answer_long(long(uint32_t(r->value)), var_len);
            return snmpmod_answer_long(r->value, var_len);
    }
}

// Each entry carries a three-part suffix below g_dot3_root, so root, suffix and port together make
// 12 subidentifiers.
#define D3(m, type, access, a, b, c) {m, type, access, find_dot3, 3, {a, b, c}}
// The magic is a key for dot3_item, not the column number: magic 14 is column 13 and magic 15 is
// column 16. The type matters beyond registration, since find_dot3 treats ASN_COUNTER rows as
// unsigned.
struct variable3 g_dot3_vars[] = {
    D3(3, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 2, 1, 1),
    D3(4, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 2, 1, 2),   D3(5, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 2, 1, 3),
    D3(6, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 2, 1, 4),   D3(7, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 2, 1, 5),
    D3(8, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 2, 1, 6),   D3(9, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 2, 1, 7),
    D3(10, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 2, 1, 8),  D3(11, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 2, 1, 9),
    D3(12, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 2, 1, 10), D3(13, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 2, 1, 11),
    D3(14, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 2, 1, 13), D3(15, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 2, 1, 16),
    D3(16, ASN_OBJECT_ID, NETSNMP_OLDAPI_RONLY, 2, 1, 17), D3(17, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 2, 1, 18),
    D3(18, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 2, 1, 19), D3(19, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 2, 1, 20),
    D3(20, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 2, 1, 21), D3(21, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 5, 1, 1),
    D3(22, ASN_INTEGER, NETSNMP_OLDAPI_NOACCESS, 5, 1, 2), D3(23, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 5, 1, 3),
    D3(25, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, 9, 1, 1), D3(26, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 9, 1, 2),
    D3(29, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 10, 1, 1), D3(30, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 10, 1, 2),
    D3(31, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 10, 1, 3), D3(32, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 10, 1, 4),
};
#undef D3
const oid g_dot3_root[] = {1, 3, 6, 1, 2, 1, 10, 7};

// ---------------------------------------------------------------- MAU

snmpprov_request* mau_ask(uint32_t item, int port, uint32_t op = SNMPPROV_GET, int32_t value = 0) {
    // Suits requests that fit in one integer. Writes that carry an OID or octets fill g_mau_req by
    // hand instead.
    return snmpprov_block_ask(g_mau_req, item, port, op, value);
}

// RESERVE1 bounds the OID so that COMMIT can copy it into the fixed oid array of the request
// without checking again.
int write_mau_default(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    switch (action) {
        case RESERVE1:
            if (type != ASN_OBJECT_ID) return SNMP_ERR_WRONGTYPE;
            // The length is in bytes and must be a whole number of oid elements; with 8-byte
            // elements, 88 bytes are 11 subidentifiers. Zero length passes and is sent as an empty
            // OID.
            if (len > SNMPPROV_OID_MAX * sizeof(oid) || len % sizeof(oid) != 0) return SNMP_ERR_WRONGLENGTH;
            return SNMP_ERR_NOERROR;
        case COMMIT: {
            const int n = int(len / sizeof(oid));
            // The block still holds the previous exchange. Clearing it keeps old subidentifiers
            // out of the request, but also wipes the module number, which must then be set again.
            std::memset(g_mau_req, 0, sizeof *g_mau_req);
            g_mau_req->module = SNMPPROV_MOD_MAU;
            g_mau_req->op = SNMPPROV_SET;
            g_mau_req->item = 89;
            g_mau_req->index = port_of(name, name_len);
            // Same unit as in replies, four bytes per subidentifier: 11 of them are sent as 44,
            // and find_mau divides by 4 on the way back.
            g_mau_req->value = 4 * n;
            const oid* id = reinterpret_cast<const oid*>(var_val);
            // Copied one by one because the agent's oid element may be wider than the 32-bit slots
            // of the request.
            for (int i = 0; i < n; ++i) g_mau_req->oid[i] = uint32_t(id[i]);
            snmpprov_post(g_mau_req);
            return g_mau_req->status == 1 ? SNMP_ERR_COMMITFAILED : SNMP_ERR_NOERROR;
        }
        default: return SNMP_ERR_NOERROR;
    }
}

// One handler for two writable columns, told apart by the OID itself: column 1 takes an integer,
// column 10 a two-octet bit string.
int write_mau_autoneg(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    // 1.3.6.1.2.1.26.5.1.1.<column>.<port>
    const int column = name_len >= 12 ? int(name[10]) : 0;
    // Index 10 is the column: in 1.3.6.1.2.1.26.5.1.1.10.5 it holds 10. Shorter names count as
    // column 0 and are refused here, in whatever phase.
    if (column != 1 && column != 10) {
        snmp_set_detail("Undefined ifMau MIb reference");
        return SNMP_ERR_GENERR;
    }
    switch (action) {
        case RESERVE1:
            if (column == 1) {
                long v = 0;
                if (const int err = snmpmod_int_check("ifMauAutoNegAdminStatus", type, len, var_val, &v)) return err;
                return v == 1 || v == 2 ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGVALUE;
            }
            if (type != ASN_OCTET_STR) return SNMP_ERR_WRONGTYPE;
            // Exactly two, because COMMIT copies two octets without looking at len.
            return len == 2 ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGLENGTH;
        case COMMIT: {
            snmpprov_request* r;
            if (column == 1) {
                r = mau_ask(92, port_of(name, name_len), SNMPPROV_SET, int32_t(as_long(var_val)));
            } else {
                // The bits travel in octets rather than in value, so mau_ask cannot be used and
                // the block is built from scratch.
                std::memset(g_mau_req, 0, sizeof *g_mau_req);
                g_mau_req->module = SNMPPROV_MOD_MAU;
                g_mau_req->op = SNMPPROV_SET;
                g_mau_req->item = 95;
                g_mau_req->index = port_of(name, name_len);
                std::memcpy(g_mau_req->octets, var_val, 2);
                snmpprov_post(g_mau_req);
                r = g_mau_req;
            }
            return r->status == 1 ? SNMP_ERR_COMMITFAILED : SNMP_ERR_NOERROR;
        }
        default: return SNMP_ERR_NOERROR;
    }
}

// Backs both MAU tables. Magics are unique only within a table, so the group has to be known
// before the magic is looked up.
u_char* find_mau(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    const int row = snmpmod_row_find(vp, name, length, exact, snmpglue_port_count_get());
    if (row == 0) return nullptr;
    *wm = nullptr;
    // Index 7 is the last part of either root. It matters for magics 5 and 10, which occur in both
    // tables: magic 5 asks for item 87 in the basic group but 93 in the autonegotiation group.
    const bool autoneg = vp->name[7] == 5;  // 1.3.6.1.2.1.26.<2 basic, 5 autoneg>
    if (!autoneg) {
        switch (vp->magic) {
            case 3: {
                snmpprov_request* r = mau_ask(86, row);
                // Status 1 and a zero first subidentifier both count as no instance.
                if (r->status == 1 || r->oid[0] == 0) return nullptr;  // a type the port does not support
                return snmpmod_answer_oid(r->oid, r->value / 4, var_len);
            }
            case 5: return snmpmod_answer_long(mau_ask(87, row)->value, var_len);
            case 10: return snmpmod_answer_long(mau_ask(88, row)->value, var_len);
            case 11: {
                *wm = write_mau_default;
                snmpprov_request* r = mau_ask(89, row);
                return snmpmod_answer_oid(r->oid, r->value / 4, var_len);
            }
            case 12: return snmpmod_answer_long(mau_ask(90, row)->value, var_len);
            // The length is fixed at six, not searched for, so zero octets inside the value are
            // kept.
            case 13: return snmpmod_answer_bytes(mau_ask(91, row)->octets, 6, var_len);
            default: break;
        }
    } else {
        switch (vp->magic) {
            case 1: *wm = write_mau_autoneg; return snmpmod_answer_long(mau_ask(92, row)->value, var_len);
            case 5: return snmpmod_answer_long(mau_ask(93, row)->value, var_len);
            case 9: return snmpmod_answer_bytes(mau_ask(94, row)->octets, 2, var_len);
            case 10: {
                *wm = write_mau_autoneg;
                snmpprov_request* r = mau_ask(95, row);
                if (r->status == 1) return nullptr;
                return snmpmod_answer_bytes(r->octets, 2, var_len);
            }
            default: break;
        }
    }
    snmp_set_detail("Undefined ifMau MIb reference");
    return nullptr;
}

// Here and in g_mau_autoneg_vars the magic equals the column number, unlike in g_dot3_vars.
struct variable4 g_mau_basic_vars[] = {
    {3, ASN_OBJECT_ID, NETSNMP_OLDAPI_RONLY, find_mau, 3, {1, 1, 3}},
    {5, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_mau, 3, {1, 1, 5}},
    {10, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_mau, 3, {1, 1, 10}},
    {11, ASN_OBJECT_ID, NETSNMP_OLDAPI_RWRITE, find_mau, 3, {1, 1, 11}},
    {12, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_mau, 3, {1, 1, 12}},
    {13, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_mau, 3, {1, 1, 13}},
};
const oid g_mau_basic_root[] = {1, 3, 6, 1, 2, 1, 26, 2};
struct variable4 g_mau_autoneg_vars[] = {
    {1, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_mau, 3, {1, 1, 1}},
    {5, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_mau, 3, {1, 1, 5}},
    {9, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_mau, 3, {1, 1, 9}},
    {10, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_mau, 3, {1, 1, 10}},
};
const oid g_mau_autoneg_root[] = {1, 3, 6, 1, 2, 1, 26, 5};

// ---------------------------------------------------------------- link aggregation

int write_actor_state(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    // The value is decoded before the phase is looked at, since it may arrive as octets or as an
    // integer and both RESERVE1 and COMMIT need it.
    long v = 0;
    if (type == ASN_OCTET_STR) {
        // Bad lengths and types are reported in RESERVE1 only; the later phases return without
        // sending anything.
        if (len < 1 || len > 4) return action == RESERVE1 ? SNMP_ERR_WRONGLENGTH : SNMP_ERR_NOERROR;
        // Only the first octet counts: the octets 3D 00 give 61.
        v = var_val[0];
    } else if (type == ASN_INTEGER && len <= sizeof(long)) {
        v = as_long(var_val);
    } else {
        return action == RESERVE1 ? SNMP_ERR_WRONGTYPE : SNMP_ERR_NOERROR;
    }
    switch (action) {
        // The state is one octet wide, so an integer must fit 0 to 255.
        case RESERVE1: return v >= 0 && v <= 255 ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGVALUE;
        case COMMIT: {
            snmpprov_request* r = snmpprov_block_ask(g_lag_req, 97, port_of(name, name_len), SNMPPROV_SET, int32_t(v));
            return r->status == 1 ? SNMP_ERR_COMMITFAILED : SNMP_ERR_NOERROR;
        }
        default: return SNMP_ERR_NOERROR;
    }
}

// Magic 3 is indexed by port, magics 1 and 2 by trunk group, so the row limit has to be chosen
// before the row is looked up.
u_char* find_lag(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    const bool per_port = vp->magic == 3;
    const int rows = per_port ? snmpglue_port_count_get() : snmpglue_trunk_group_count_get();
    const int row = snmpmod_row_find(vp, name, length, exact, rows);
    if (row == 0) return nullptr;
    *wm = nullptr;
    snmpprov_request* r = nullptr;
    switch (vp->magic) {
        // Group queries pass the row in value and leave the index 0, while the port query below
        // passes it as the index.
        case 1: r = snmpprov_block_ask(g_lag_req, 98, 0, SNMPPROV_GET, row); break;
        case 2: r = snmpprov_block_ask(g_lag_req, 96, 0, SNMPPROV_GET, row); break;
        case 3:
            *wm = write_actor_state;
            r = snmpprov_block_ask(g_lag_req, 97, row);
            break;
        default: snmp_set_detail("Undefined ifMau MIb reference"); return nullptr;
    }
    if (r->status == 1) return nullptr;
    // The provider states the octet count in value. It is held between 0 and SNMPPROV_OCTETS so
    // the answer cannot run past the array: -1 becomes 0.
    const int n = r->value < 0 ? 0 : r->value > SNMPPROV_OCTETS ? SNMPPROV_OCTETS : r->value;
    return snmpmod_answer_bytes(r->octets, size_t(n), var_len);
}

// Magics 1 and 2 stand for items 98 and 96, chosen in find_lag. The root has seven parts and the
// suffix four, so a full name with its index has 12.
struct variable4 g_lag_vars[] = {
    {1, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_lag, 4, {1, 1, 1, 4}},
    {2, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_lag, 4, {1, 2, 1, 1}},
    {3, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_lag, 4, {2, 1, 1, 20}},
};
const oid g_lag_root[] = {1, 2, 840, 10006, 300, 43, 1};

// ---------------------------------------------------------------- entity

constexpr size_t SERIAL_MAX = 32;  // SnmpAdminString (SIZE (0..32))

// The name is ignored because there is one entity and the object is a scalar; the request index
// stays 0 from the memset.
int write_serial(int action, u_char* var_val, u_char type, size_t len, u_char*, oid*, size_t) {
    switch (action) {
        case RESERVE1:
            if (type != ASN_OCTET_STR) return SNMP_ERR_WRONGTYPE;
            // COMMIT copies len octets and writes a terminator after them, so the octets array
            // must hold at least SERIAL_MAX + 1.
            return len <= SERIAL_MAX ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGLENGTH;
        case COMMIT: {
            std::memset(g_entity_req, 0, sizeof *g_entity_req);
            g_entity_req->module = SNMPPROV_MOD_ENTITY;
            g_entity_req->op = SNMPPROV_SET;
            g_entity_req->item = 106;
            std::memcpy(g_entity_req->octets, var_val, len);
            // find_entity finds the end of the text by its zero octet, so the stored string has to
            // be terminated.
            g_entity_req->octets[len] = 0;
            snmpprov_post(g_entity_req);
            return g_entity_req->status == 1 ? SNMP_ERR_COMMITFAILED : SNMP_ERR_NOERROR;
        }
        default: return SNMP_ERR_NOERROR;
    }
}

// These objects are scalars with instance 0, so header_generic matches the name instead of
// snmpmod_row_find.
u_char* find_entity(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    if (header_generic(vp, name, length, exact, var_len, wm) != MATCH_SUCCEEDED) return nullptr;
    // Indexed by magic, with 0 marking a magic that has no item: magic 3 asks for 100, magic 8 for
    // 104, magic 11 for 106. A new table row needs its slot filled here.
    const uint32_t items[] = {0, 0, 0, 100, 101, 102, 103, 0, 104, 0, 105, 106};
    if (vp->magic >= sizeof items / sizeof items[0] || items[vp->magic] == 0) {
        snmp_set_detail("Undefined Entity MIb reference");
        return nullptr;
    }
    snmpprov_request* r = snmpprov_block_ask(g_entity_req, items[vp->magic], 0);
    if (vp->type == ASN_INTEGER) return snmpmod_answer_long(r->value, var_len);
    // Must come after header_generic, which clears the write method.
    if (vp->magic == 11) *wm = write_serial;
    // Bounded by the array size, so text that fills it without a zero octet is still read within
    // limits.
    return snmpmod_answer_bytes(r->octets, strnlen(reinterpret_cast<char*>(r->octets), SNMPPROV_OCTETS), var_len);
}

struct variable1 g_entity_vars[] = {
    {3, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_entity, 1, {3}},
    {4, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_entity, 1, {4}},
    {5, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_entity, 1, {5}},
    {6, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_entity, 1, {6}},
    {8, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_entity, 1, {8}},
    {10, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_entity, 1, {10}},
    {11, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_entity, 1, {11}},
};
const oid g_entity_root[] = {1, 3, 6, 1, 2, 1, 47, 1, 1, 1, 1};

}  // namespace

// In each init function the block is allocated before the table is registered, because a
// registered finder uses the block at once.
void snmpmod_dot3_init() {
    g_dot3_req = snmpprov_block_alloc("dot3_parms", SNMPPROV_MOD_DOT3);
    snmpmod_register("dot3", g_dot3_vars, g_dot3_root);
}

// Both groups share one block and one provider module, which lets find_mau serve them together.
void snmpmod_mau_init() {
    g_mau_req = snmpprov_block_alloc("ifMau", SNMPPROV_MOD_MAU);
    snmpmod_register("ifMauBasicGroup", g_mau_basic_vars, g_mau_basic_root);
    snmpmod_register("ifMauAutoNegGroup", g_mau_autoneg_vars, g_mau_autoneg_root);
}

void snmpmod_lag_init() {
    g_lag_req = snmpprov_block_alloc("dot3ad", SNMPPROV_MOD_LAG);
    snmpmod_register("dot3ad_agg", g_lag_vars, g_lag_root);
}

void snmpmod_entity_init() {
    g_entity_req = snmpprov_block_alloc("entity", SNMPPROV_MOD_ENTITY);
    snmpmod_register("entity", g_entity_vars, g_entity_root);
}

// Lists each writable object with its handler and a sample instance name: port or row 5 for the
// table columns, 0 for the scalar. The last number is the name's length, 12 or 13.
// write_mau_autoneg appears twice since it picks its column from the name.
std::span<const snmpmod_writer> snmpmod_ether_writers() {
    // Static, because the returned span only points at the array and must stay valid after the
    // call.
    static const snmpmod_writer writers[] = {
        {"dot3PauseAdminMode", write_pause, {1, 3, 6, 1, 2, 1, 10, 7, 10, 1, 1, 5}, 12},
        {"ifMauDefaultType", write_mau_default, {1, 3, 6, 1, 2, 1, 26, 2, 1, 1, 11, 5}, 12},
        {"ifMauAutoNegAdminStatus", write_mau_autoneg, {1, 3, 6, 1, 2, 1, 26, 5, 1, 1, 1, 5}, 12},
        {"ifMauAutoNegCapAdvertisedBits", write_mau_autoneg, {1, 3, 6, 1, 2, 1, 26, 5, 1, 1, 10, 5}, 12},
        {"dot3adAggPortActorAdminState", write_actor_state, {1, 2, 840, 10006, 300, 43, 1, 2, 1, 1, 20, 5}, 12},
        {"entPhysicalSerialNum", write_serial, {1, 3, 6, 1, 2, 1, 47, 1, 1, 1, 1, 11, 0}, 13},
    };
    return writers;
}
