// The spanning-tree module "dot1dStp" (BRIDGE-MIB with the RSTP
// additions), answered by the bridge provider on (1,7).
#include <cstdio>
#include <cstring>

#include "snmp/bridge_mod.h"
#include "snmp/snmp_prov.h"

namespace {

// Serves spanning-tree reads and writes through one request block, shared by all objects. Reads
// enter through g_stp_vars, where a find function resolves the scalar or port, asks the provider
// for the item in vp->magic and lets answer shape the result by ASN type. Writes go to write_stp,
// which takes nothing from the read but finds its limits, provider item and port from the OID by
// way of kRules. A new writable object therefore needs an entry in both tables, and the init
// function must have set this pointer before either path runs.
snmpprov_bridge_request* g_stp;  // "dot1dStp"

// 1.3.6.1.2.1.17.2.<object> for the scalars, .<15|19>.1.<column>.<port>
// for the two port tables.
constexpr size_t OBJECT = 8, COLUMN = 10, PORT = 11;

// One writable object: its table (0 scalars), column, item and range;
// times are in hundredths, posted in seconds.
struct stp_rule {
    oid table;
    oid column;
    uint32_t item;
    // The limits apply to the value as the manager sends it, before times are turned into seconds.
    long min, max, multiple;
    bool time;
};

// A value must lie in the range and be a multiple as well. Priority therefore ends at 61440, the
// last multiple of 4096 below 65535, and port priority at 240. The version row, 0 to 2 in steps of
// 2, admits 0 and 2 but not 1.
const stp_rule kRules[] = {
    {0, 2, BR_STP_PRIORITY, 0, 65535, 4096, false},
    {0, 12, BR_STP_BRIDGE_MAX_AGE, 600, 4000, 100, true},
    {0, 13, BR_STP_BRIDGE_HELLO, 100, 1000, 100, true},
    {0, 14, BR_STP_BRIDGE_FORWARD_DELAY, 400, 3000, 100, true},
    {0, 16, BR_STP_VERSION, 0, 2, 2, false},
    {0, 17, BR_STP_TX_HOLD_COUNT, 1, 10, 1, false},
    {0, 18, BR_STP_PATH_COST_DEFAULT, 1, 2, 1, false},
    {15, 2, BR_STP_PORT_PRIORITY, 0, 255, 16, false},
    {15, 4, BR_STP_PORT_ENABLE, 1, 2, 1, false},
    {15, 5, BR_STP_PORT_PATH_COST, 1, 65535, 1, false},
    {19, 1, BR_STP_PORT_MIGRATION, 1, 2, 1, false},
    {19, 2, BR_STP_PORT_ADMIN_EDGE, 1, 2, 1, false},
    {19, 4, BR_STP_PORT_ADMIN_P2P, 0, 2, 1, false},
    {19, 6, BR_STP_PORT_ADMIN_PATH_COST, 0, 65535, 1, false},
};

const stp_rule* rule_of(const oid* name, size_t len) {
    if (len <= OBJECT) return nullptr;
    const oid table = name[OBJECT] == 15 || name[OBJECT] == 19 ? name[OBJECT] : 0;
    // A port table name may stop before its column, so the length is tested before name[COLUMN] is
    // read.
    if (table && len <= COLUMN) return nullptr;
    const oid column = table ? name[COLUMN] : name[OBJECT];
    for (const stp_rule& r : kRules)
        if (r.table == table && r.column == column) return &r;
    return nullptr;
}

int write_stp(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    const stp_rule* w = rule_of(name, name_len);
    // Without a rule the object is refused in whichever phase this is; the detail text is set only
    // for table 19.
    if (w == nullptr) {
        if (name_len > OBJECT && name[OBJECT] == 19) snmp_set_detail("Unknown managed object");
        return SNMPMOD_NOT_WRITABLE;
    }
    long v = 0;
    switch (action) {
        case RESERVE1:
            if (const int err = bridge_int_check("dot1dStp", type, len, var_val, &v)) return err;
            // For the bridge maximum age 2000 passes, while 2050 fails because 50 is left over
            // after dividing by 100.
            return v >= w->min && v <= w->max && v % w->multiple == 0 ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGVALUE;
        case COMMIT: {
            // Each phase is a separate call, so the value checked in RESERVE1 has to be read
            // again.
            v = bridge_value(var_val);
            // Scalars post with port 0; the port tables take the port from the arc after the
            // column.
            const int32_t port = w->table && name_len > PORT ? int32_t(name[PORT]) : 0;
            snmpprov_bridge_request* r =
                snmpprov_bridge_ask(g_stp, w->item, port, 1, int32_t(w->time ? v / 100 : v));
            return r->status == 1 ? SNMP_ERR_COMMITFAILED : SNMP_ERR_NOERROR;
        }
        default: return SNMP_ERR_NOERROR;
    }
}

// Octet answers take their length from the value field; a designated root
// of length 0 is 8 zero octets.
u_char* answer(const struct variable* vp, snmpprov_bridge_request* r, size_t* var_len) {
    // Only ASN_INTEGER keeps its sign. Counters and time ticks are unsigned, so -1 is widened as
    // 4294967295 where long has 64 bits.
    if (vp->type != ASN_OCTET_STR) {
        const long v = vp->type == ASN_INTEGER ? long(r->value) : long(uint32_t(r->value));
        return snmpmod_answer_long(v, var_len);
    }
    // For octets the value field holds the length. A negative one turns into a huge size_t, so the
    // cap at 8 covers it too.
    size_t n = size_t(r->value);
    if (n > 8) n = 8;
    // This applies to the bridge's own designated root; an empty answer for a port's designated
    // root stays at length 0.
    if (n == 0 && vp->magic == BR_STP_DESIGNATED_ROOT) {
        std::memset(r->octets, 0, 8);
        n = 8;
    }
    return snmpmod_answer_bytes(r->octets, n, var_len);
}

// The access field in g_stp_vars decides whether write_stp is offered; each read-write entry there
// has its rule in kRules.
bool writable(const struct variable* vp) { return vp->acl == NETSNMP_OLDAPI_RWRITE; }

u_char* find_stp_scalar(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    if (header_generic(vp, name, length, exact, var_len, wm) == MATCH_FAILED) return nullptr;
    // The test relies on the numeric order of the item constants, so a scalar added to the table
    // must fall within these bounds.
    if (vp->magic < BR_STP_PROTOCOL_SPEC || vp->magic > BR_STP_BRIDGE_FORWARD_DELAY) {
        snmp_set_detail("Undefined MIB Reference in dot1dStp");
        return nullptr;
    }
    // Must follow header_generic, which clears the write method.
    if (writable(vp)) *wm = write_stp;
    return answer(vp, snmpprov_bridge_ask(g_stp, vp->magic, 0), var_len);
}

u_char* find_stp_port(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    // The port number doubles as the provider's row, and 0 means that no row matched. The write
    // method is passed in along with whether the column is writable.
    const int port = bridge_port_row(vp, name, length, exact, wm, writable(vp));
    if (port == 0) return nullptr;
    if (vp->magic < BR_STP_PORT || vp->magic > BR_STP_PORT_ADMIN_PATH_COST) {
        snmp_set_detail(vp->name[OBJECT] == 15 ? "Undefined DOT1D Port MIb reference" : "Unknown managed object");
        return nullptr;
    }
    if (writable(vp)) *wm = write_stp;
    return answer(vp, snmpprov_bridge_ask(g_stp, vp->magic, port), var_len);
}

#define S(item, type, acl, o) {item, type, acl, find_stp_scalar, 1, {o}}
// The suffix {t, 1, c} after eight root arcs puts the table at name[8], the column at name[10] and
// the port at name[11], as OBJECT, COLUMN and PORT expect.
#define P(item, type, acl, t, c) {item, type, acl, find_stp_port, 3, {t, 1, c}}
// Entries run in ascending OID order, which is why scalars 16 to 18 stand between the two port
// tables.
struct variable4 g_stp_vars[] = {
    S(BR_STP_PROTOCOL_SPEC, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 1),
    S(BR_STP_PRIORITY, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 2),
    S(BR_STP_TIME_SINCE_TC, ASN_TIMETICKS, NETSNMP_OLDAPI_RONLY, 3),
    S(BR_STP_TOP_CHANGES, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 4),
    S(BR_STP_DESIGNATED_ROOT, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, 5),
    S(BR_STP_ROOT_COST, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 6),
    S(BR_STP_ROOT_PORT, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 7),
    S(BR_STP_MAX_AGE, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 8),
    S(BR_STP_HELLO, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 9),
    S(BR_STP_HOLD_TIME, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 10),
    S(BR_STP_FORWARD_DELAY, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 11),
    S(BR_STP_BRIDGE_MAX_AGE, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 12),
    S(BR_STP_BRIDGE_HELLO, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 13),
    S(BR_STP_BRIDGE_FORWARD_DELAY, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 14),
    P(BR_STP_PORT, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 15, 1),
    P(BR_STP_PORT_PRIORITY, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 15, 2),
    P(BR_STP_PORT_STATE, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 15, 3),
    P(BR_STP_PORT_ENABLE, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 15, 4),
    P(BR_STP_PORT_PATH_COST, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 15, 5),
    P(BR_STP_PORT_DESIGNATED_ROOT, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, 15, 6),
    P(BR_STP_PORT_DESIGNATED_COST, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 15, 7),
    P(BR_STP_PORT_DESIGNATED_BRIDGE, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, 15, 8),
    P(BR_STP_PORT_DESIGNATED_PORT, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, 15, 9),
    P(BR_STP_PORT_FORWARD_TRANSITIONS, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, 15, 10),
    S(BR_STP_VERSION, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 16),
    S(BR_STP_TX_HOLD_COUNT, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 17),
    S(BR_STP_PATH_COST_DEFAULT, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 18),
    P(BR_STP_PORT_MIGRATION, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 19, 1),
    P(BR_STP_PORT_ADMIN_EDGE, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 19, 2),
    P(BR_STP_PORT_OPER_EDGE, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 19, 3),
    P(BR_STP_PORT_ADMIN_P2P, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 19, 4),
    P(BR_STP_PORT_OPER_P2P, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, 19, 5),
    P(BR_STP_PORT_ADMIN_PATH_COST, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, 19, 6),
};
#undef S
#undef P
// OBJECT is the length of this root; changing the number of arcs shifts all three index constants.
const oid g_stp_root[] = {1, 3, 6, 1, 2, 1, 17, 2};

}  // namespace

void snmpmod_dot1dstp_init() {
    g_stp = snmpprov_bridge_block_alloc("dot1dStp", SNMPPROV_BR_DOT1DSTP, true);
    // The find and write functions use g_stp untested, so the module is registered only when the
    // block exists.
    if (g_stp) snmpmod_register("dot1dStp", g_stp_vars, g_stp_root);
}

std::span<const bridge_writer> snmpmod_bridge_stp_writers() {
    static const bridge_writer kWriters[] = {
        {"dot1dStpBridgeMaxAge", write_stp, {1, 3, 6, 1, 2, 1, 17, 2, 12, 0}, 10},
        {"dot1dStpPortPriority", write_stp, {1, 3, 6, 1, 2, 1, 17, 2, 15, 1, 2, 5}, 12},
        {"dot1dStpPortAdminPointToPoint", write_stp, {1, 3, 6, 1, 2, 1, 17, 2, 19, 1, 4, 3}, 12},
    };
    return kWriters;
}
