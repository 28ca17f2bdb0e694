// The P-BRIDGE-MIB modules "dot1dExtBase", "dot1dGarp", "dot1dGmrp" and
// "dot1dPriority", answered by the bridge provider on (1,7).
#include <cstdio>
#include <cstring>

#include "snmp/bridge_mod.h"
#include "snmp/snmp_prov.h"

namespace {

// These four pointers are null until the init functions at the end of the file fill them, each
// before its module is registered.
snmpprov_bridge_request* g_ext;       // "dot1dExtBase"
snmpprov_bridge_request* g_garp;      // "dot1dGarp"
snmpprov_bridge_request* g_gmrp;      // "dot1dGmrp"
snmpprov_bridge_request* g_priority;  // "dot1dPriority"

// 1.3.6.1.2.1.17.6.1.<group>...: the four modules' roots differ in the
// tenth sub-identifier.
constexpr size_t GROUP = 9;

// One writable object: where it sits, its item, module text and range.
struct write_rule {
    // Compared with name[GROUP], the last sub-identifier of a module's root.
    oid group;
    // 10 for a scalar, directly after the ten sub-identifiers of the root; 12 for a table column,
    // whose suffix is {table, 1, column}.
    size_t column_at;  // the sub-identifier that names the object
    oid column;
    // For the port tables this is 13, the sub-identifier after the column, which holds the port.
    // Zero is free to mean none because no index can sit at the start of an OID.
    size_t index_at;   // the sub-identifier the commit posts as index (0: none)
    uint32_t item;
    const char* module;
    snmpprov_bridge_request** block;
    long min, max;
};

// Each rule stores the address of the block pointer, not its value, because the pointers are still
// null when this table is set up. The last two numbers are the inclusive limits of the value.
const write_rule kWriteRules[] = {
    {1, 10, 2, 0, BR_EXT_TRAFFIC_CLASSES_ENABLED, "dot1dExtBase", &g_ext, 1, 2},
    {1, 10, 3, 0, BR_EXT_GMRP_STATUS, "dot1dExtBase", &g_ext, 1, 2},
    {3, 12, 1, 13, BR_GARP_JOIN, "dot1dGarp", &g_garp, 1, 20},
    {3, 12, 2, 13, BR_GARP_LEAVE, "dot1dGarp", &g_garp, 1, 60},
    {3, 12, 3, 13, BR_GARP_LEAVE_ALL, "dot1dGarp", &g_garp, 1, 1000},
    {4, 12, 1, 13, BR_GMRP_STATUS, "dot1dGmrp", &g_gmrp, 1, 2},
    {2, 12, 1, 13, BR_PRIO_DEFAULT_USER, "dot1dPriority", &g_priority, 0, 7},
    {2, 12, 2, 13, BR_PRIO_NUM_CLASSES, "dot1dPriority", &g_priority, 1, 8},
};

// Finds the rule from the OID alone, so one handler serves all these objects. For
// 1.3.6.1.2.1.17.6.1.3.1.1.1.3 the group is 3 and the column at index 12 is 1, which picks the
// GARP join rule; the final 3 is the port.
const write_rule* rule_of(const oid* name, size_t len) {
    for (const write_rule& w : kWriteRules) {
        // The length test comes first and covers both reads, since GROUP is below every column_at
        // in the table.
        if (len <= w.column_at || name[GROUP] != w.group || name[w.column_at] != w.column) continue;
        // dot1dPortPriorityTable and dot1dTrafficClassTable share the
        // column number: the table is the eleventh sub-identifier.
        if (w.group == 2 && name[10] != 1) continue;
        return &w;
    }
    return nullptr;
}

bool in_range(const write_rule& w, long v) {
    if (v < w.min || v > w.max) return false;
    // The number of classes must also be a power of two: 3 lies within 1 to 8 but is refused.
    if (w.item == BR_PRIO_NUM_CLASSES) return v == 1 || v == 2 || v == 4 || v == 8;
    return true;
}

int write_p(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    const write_rule* w = rule_of(name, name_len);
    // An object without a rule is refused in every pass, so COMMIT can rely on w.
    if (w == nullptr) return SNMPMOD_NOT_WRITABLE;
    long v = 0;
    switch (action) {
        case RESERVE1:
            if (const int err = bridge_int_check(w->module, type, len, var_val, &v)) return err;
            if (in_range(*w, v)) return SNMP_ERR_NOERROR;
            std::fprintf(stderr, "write to %s: bad value\n", w->module);
            return SNMP_ERR_WRONGVALUE;
        case COMMIT: {
            // A scalar posts index 0, and so does a name too short to hold the index. A port table
            // posts its port, such as 3 for the join time instance ending in .1.3.
            const int32_t index = w->index_at && w->index_at < name_len ? int32_t(name[w->index_at]) : 0;
            snmpprov_bridge_request* r = snmpprov_bridge_ask(*w->block, w->item, index, 1, int32_t(bridge_value(var_val)));
            return r->status == 1 ? SNMP_ERR_COMMITFAILED : SNMP_ERR_NOERROR;
        }
        default: return SNMP_ERR_NOERROR;
    }
}

// dot1dTrafficClass: a queue below the current number of classes, asked at
// every pass.
int write_traffic_class(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    // Ten sub-identifiers of root, three of table and column, then port and priority make 15. The
    // check guards the read of name[14] in COMMIT.
    if (name_len != 15) return SNMPMOD_NO_CREATION;
    long v = 0;
    switch (action) {
        case RESERVE1: {
            if (const int err = bridge_int_check("dot1dPriority", type, len, var_val, &v)) return err;
            // The limit depends on a setting that can itself be written, so it is fetched for each
            // check. With 4 classes, the queues 0 to 3 pass and 4 answers wrongValue.
            const long classes = snmpprov_bridge_ask(g_priority, BR_PRIO_NUM_CLASSES, 0)->value;
            if (v >= 0 && v < classes) return SNMP_ERR_NOERROR;
            std::fprintf(stderr, "write to dot1dPriority: bad value\n");
            return SNMP_ERR_WRONGVALUE;
        }
        // The index posted is the priority at name[14]. The port at name[13] is not passed on,
        // which matches find_traffic_class, where reads also go by priority alone.
        case COMMIT: {
            snmpprov_bridge_request* r =
                snmpprov_bridge_ask(g_priority, BR_PRIO_CLASS, int32_t(name[14]), 1, int32_t(bridge_value(var_val)));
            return r->status == 1 ? SNMP_ERR_COMMITFAILED : SNMP_ERR_NOERROR;
        }
        default: return SNMP_ERR_NOERROR;
    }
}

// ---------------------------------------------------------------- dot1dExtBase

u_char* find_ext_scalar(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    if (header_generic(vp, name, length, exact, var_len, wm) == MATCH_FAILED) return nullptr;
    const long v = snmpprov_bridge_ask(g_ext, vp->magic, 0)->value;
    switch (vp->magic) {
        // The capabilities are answered as a string of one octet, holding the low eight bits of
        // the value.
        case BR_EXT_CAPABILITIES: {
            const u_char octet = u_char(v);
            return snmpmod_answer_bytes(&octet, 1, var_len);
        }
        case BR_EXT_TRAFFIC_CLASSES_ENABLED:
        // Both writable scalars share write_p, which tells them apart by the OID. The writer is
        // set after header_generic has cleared *wm.
        case BR_EXT_GMRP_STATUS: *wm = write_p; return snmpmod_answer_long(v, var_len);
        default: snmp_set_detail("Undefined MIB reference in dot1dExtbase Table"); return nullptr;
    }
}

u_char* find_ext_port(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    *wm = nullptr;
    const int port = snmpmod_row_find(vp, name, length, exact, snmpglue_port_count_get());
    if (port == 0) return nullptr;
    // This table has a single column, so any other magic is refused before the provider is asked.
    if (vp->magic != BR_EXT_PORT_CAPABILITIES) {
        snmp_set_detail("Undefined MIB reference in Ext Port Capab table");
        return nullptr;
    }
    const u_char octet = u_char(snmpprov_bridge_ask(g_ext, vp->magic, port)->value);
    return snmpmod_answer_bytes(&octet, 1, var_len);
}

struct variable4 g_ext_vars[] = {
    {BR_EXT_CAPABILITIES, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_ext_scalar, 1, {1}},
    {BR_EXT_TRAFFIC_CLASSES_ENABLED, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_ext_scalar, 1, {2}},
    {BR_EXT_GMRP_STATUS, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_ext_scalar, 1, {3}},
    {BR_EXT_PORT_CAPABILITIES, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_ext_port, 3, {4, 1, 1}},
};
const oid g_ext_root[] = {1, 3, 6, 1, 2, 1, 17, 6, 1, 1};

// ---------------------------------------------------------------- dot1dGarp, dot1dGmrp

u_char* find_garp(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    // All three timers are writable, hence the constant true: a set for a missing port gets the
    // noCreation writer, and a found port gets write_p below.
    const int port = bridge_port_row(vp, name, length, exact, wm, true);
    if (port == 0) return nullptr;
    switch (vp->magic) {
        case BR_GARP_JOIN:
        case BR_GARP_LEAVE:
        case BR_GARP_LEAVE_ALL:
            *wm = write_p;
            return snmpmod_answer_long(snmpprov_bridge_ask(g_garp, vp->magic, port)->value, var_len);
        default: snmp_set_detail("Undefined MIB reference"); return nullptr;
    }
}

u_char* find_gmrp(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    // Only the status column takes writes, so the noCreation writer is limited to it and the other
    // two columns keep a null writer.
    const int port = bridge_port_row(vp, name, length, exact, wm, vp->magic == BR_GMRP_STATUS);
    if (port == 0) return nullptr;
    snmpprov_bridge_request* r = snmpprov_bridge_ask(g_gmrp, vp->magic, port);
    switch (vp->magic) {
        case BR_GMRP_STATUS: *wm = write_p; return snmpmod_answer_long(r->value, var_len);
        // Unsigned, so that a count above 2147483647 is not answered as negative.
        case BR_GMRP_FAILED: return snmpmod_answer_long(long(uint32_t(r->value)), var_len);
        case BR_GMRP_LAST_ORIGIN: return snmpmod_answer_bytes(r->octets, 6, var_len);
        default: snmp_set_detail("Undefined MIB reference"); return nullptr;
    }
}

// A root of ten sub-identifiers plus {1, 1, c} puts the column at index 12 and the port at 13, the
// places kWriteRules names for this group.
struct variable4 g_garp_vars[] = {
    {BR_GARP_JOIN, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_garp, 3, {1, 1, 1}},
    {BR_GARP_LEAVE, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_garp, 3, {1, 1, 2}},
    {BR_GARP_LEAVE_ALL, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_garp, 3, {1, 1, 3}},
};
const oid g_garp_root[] = {1, 3, 6, 1, 2, 1, 17, 6, 1, 3};

struct variable4 g_gmrp_vars[] = {
    {BR_GMRP_STATUS, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_gmrp, 3, {1, 1, 1}},
    {BR_GMRP_FAILED, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_gmrp, 3, {1, 1, 2}},
    {BR_GMRP_LAST_ORIGIN, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_gmrp, 3, {1, 1, 3}},
};
const oid g_gmrp_root[] = {1, 3, 6, 1, 2, 1, 17, 6, 1, 4};

// ---------------------------------------------------------------- dot1dPriority

u_char* find_port_priority(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len,
                           WriteMethod** wm) {
    // Both columns of this table are writable, so a set that names no port answers noCreation.
    const int port = bridge_port_row(vp, name, length, exact, wm, true);
    if (port == 0) return nullptr;
    switch (vp->magic) {
        case BR_PRIO_DEFAULT_USER:
        case BR_PRIO_NUM_CLASSES:
            *wm = write_p;
            return snmpmod_answer_long(snmpprov_bridge_ask(g_priority, vp->magic, port)->value, var_len);
        default: snmp_set_detail("Undefined MIB reference in dot1dPortPriority"); return nullptr;
    }
}

// dot1dTrafficClassTable: column.port.priority, ports ascending, priorities
// 0 to 7 within a port.
u_char* find_traffic_class(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len,
                           WriteMethod** wm) {
    *wm = exact && vp->magic == BR_PRIO_CLASS ? bridge_write_no_creation : nullptr;
    const int ports = snmpglue_port_count_get();
    // The rows are computed, not stored: k / 8 + 1 is the port and k % 8 the priority, so k = 13
    // is port 2, priority 5. Counting k upwards gives ascending OIDs, which the binary search
    // needs. With no ports there are no candidates and the result is -1.
    const int i = bridge_sorted_find(vp, name, length, exact, ports * 8, [](int k, oid* out) {
        out[0] = oid(k / 8 + 1);
        out[1] = oid(k % 8);
        return 2;
    });
    if (i < 0) return nullptr;
    // The port merely names the row: the provider is asked by priority, so every port shows the
    // same class for a given priority.
    const int priority = i % 8;
    switch (vp->magic) {
        case BR_PRIO_CLASS_PRIORITY:
            return snmpmod_answer_long(snmpprov_bridge_ask(g_priority, vp->magic, priority)->value, var_len);
        // Now that the row is known to exist, the real writer replaces the noCreation one set at
        // the top.
        case BR_PRIO_CLASS:
            *wm = write_traffic_class;
            return snmpmod_answer_long(snmpprov_bridge_ask(g_priority, vp->magic, priority)->value, var_len);
        default: snmp_set_detail("Undefined MIB access in var_dot1dTrafficClassTable"); return nullptr;
    }
}

// Both tables lie under group 2 and both have a column 2. They differ in the first suffix number,
// 1 or 3, which is the sub-identifier rule_of tests to keep the traffic class table out of
// write_p.
struct variable4 g_priority_vars[] = {
    {BR_PRIO_DEFAULT_USER, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_port_priority, 3, {1, 1, 1}},
    {BR_PRIO_NUM_CLASSES, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_port_priority, 3, {1, 1, 2}},
    {BR_PRIO_CLASS_PRIORITY, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_traffic_class, 3, {3, 1, 1}},
    {BR_PRIO_CLASS, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_traffic_class, 3, {3, 1, 2}},
};
const oid g_priority_root[] = {1, 3, 6, 1, 2, 1, 17, 6, 1, 2};

}  // namespace

void snmpmod_dot1dextbase_init() {
    // The block is needed before registration, because the lookups and, through kWriteRules,
    // write_p use it without a null check. If there is none, the module stays unregistered.
    g_ext = snmpprov_bridge_block_alloc("dot1dExtBase", SNMPPROV_BR_DOT1DEXTBASE, false);
    if (g_ext) snmpmod_register("dot1dExtBase", g_ext_vars, g_ext_root);
}

void snmpmod_dot1dgarp_init() {
    g_garp = snmpprov_bridge_block_alloc("dot1dGarp", SNMPPROV_BR_DOT1DGARP, false);
    if (g_garp) snmpmod_register("dot1dGarp", g_garp_vars, g_garp_root);
}

void snmpmod_dot1dgmrp_init() {
    g_gmrp = snmpprov_bridge_block_alloc("dot1dGmrp", SNMPPROV_BR_DOT1DGMRP, false);
    if (g_gmrp) snmpmod_register("dot1dGmrp", g_gmrp_vars, g_gmrp_root);
}

void snmpmod_dot1dpriority_init() {
    // This block serves both the port priority table and the traffic class table, including the
    // class count that write_traffic_class checks against.
    g_priority = snmpprov_bridge_block_alloc("dot1dPriority", SNMPPROV_BR_DOT1DPRIORITY, false);
    if (g_priority) snmpmod_register("dot1dPriority", g_priority_vars, g_priority_root);
}

// The samples cover a scalar ending in .0, two port table instances (ports 3 and 1) and a traffic
// class row for port 2, priority 5. The array is static because the span points into it.
std::span<const bridge_writer> snmpmod_bridge_p_writers() {
    static const bridge_writer kWriters[] = {
        {"dot1dGmrpStatus", write_p, {1, 3, 6, 1, 2, 1, 17, 6, 1, 1, 3, 0}, 12},
        {"dot1dPortGarpJoinTime", write_p, {1, 3, 6, 1, 2, 1, 17, 6, 1, 3, 1, 1, 1, 3}, 14},
        {"dot1dPortNumTrafficClasses", write_p, {1, 3, 6, 1, 2, 1, 17, 6, 1, 2, 1, 1, 2, 1}, 14},
        {"dot1dTrafficClass", write_traffic_class, {1, 3, 6, 1, 2, 1, 17, 6, 1, 2, 3, 1, 2, 1, 5}, 15},
    };
    return kWriters;
}
