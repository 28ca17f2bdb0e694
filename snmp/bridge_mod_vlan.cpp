// The Q-BRIDGE-MIB VLAN module "dot1qVlan", answered by the bridge provider
// on (1,7). Its four scalars answer in either VLAN mode; its tables only in
// 802.1Q mode.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "snmp/bridge_mod.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_prov.h"

namespace {

snmpprov_bridge_request* g_vlan;  // "dot1qVlan"

// 1.3.6.1.2.1.17.7.1.4.3.1.<column>.<vid>: the static table's instances.
constexpr size_t STATIC_LEN = 14, COLUMN = 12, VID = 13;
// 1.3.6.1.2.1.17.7.1.4.5.1.<column>.<port>: the port table's.
constexpr size_t PORT_COLUMN = 12, PORT = 13;

// A pending row is dropped when it gets no write for this long (hundredths
// of a second of board time), so it cannot block the other rows for ever.
constexpr uint32_t PENDING_IDLE = 5 * 60 * 100;

// The VLAN row of a static-table set that is not applied yet (at most
// one): from the first pass that touches a row until it is applied, the
// agent's FREE pass or the idle limit.
struct pending_row {
    bool used = false;
    snmpprov_bridge_vlan_row row{};
    uint32_t touched = 0;  // board uptime of the last write pass
    bool waiting = false;  // left by an earlier SET (createAndWait and the like)
    // Its row status was written (in this SET or the one that left it
    // waiting): a VLAN that does not exist is made only through it.
    bool status_given = false;
};
pending_row g_pending;

void pending_expire() {
    if (g_pending.used && snmpagent_uptime() - g_pending.touched >= PENDING_IDLE) g_pending = pending_row{};
}

int status_of(snmpprov_bridge_request* r) { return r->status == 1 ? SNMP_ERR_COMMITFAILED : SNMP_ERR_NOERROR; }

// ---------------------------------------------------------------- scalars

int write_constraint(int action, u_char* var_val, u_char type, size_t len, u_char*, oid*, size_t) {
    long v = 0;
    if (action == RESERVE1) return bridge_int_check("dot1qVlan", type, len, var_val, &v);
    return action == RESERVE2 ? SNMPMOD_NOT_WRITABLE : SNMP_ERR_NOERROR;
}

u_char* find_scalar(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    if (header_generic(vp, name, length, exact, var_len, wm) == MATCH_FAILED) return nullptr;
    if (vp->magic == BR_VLAN_CONSTRAINT_SET || vp->magic == BR_VLAN_CONSTRAINT_TYPE) *wm = write_constraint;
    const long v = snmpprov_bridge_ask(g_vlan, vp->magic, 0)->value;
    return snmpmod_answer_long(vp->type == ASN_COUNTER ? long(uint32_t(v)) : v, var_len);
}

// The tables that are always empty.
u_char* find_empty(struct variable*, oid*, size_t*, int, size_t*, WriteMethod** wm) {
    *wm = nullptr;
    return nullptr;
}

// ---------------------------------------------------------------- dot1qVlanStaticTable

// The VLANs of the table as (vid, position), ascending by VLAN id.
std::vector<std::pair<int, int>> vlans_read() {
    std::vector<std::pair<int, int>> out;
    const int n = snmpprov_bridge_ask(g_vlan, BR_VLAN_COUNT, 0)->value;
    for (int pos = 0; pos < n; ++pos) {
        snmpprov_bridge_request* r = snmpprov_bridge_ask(g_vlan, BR_VLAN_VID_AT, pos);
        if (r->status == 0 && r->value >= 1 && r->value <= 4094) out.emplace_back(r->value, pos);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Stores a column's value in the pending row (the forbidden ports are not
// kept).
void pending_store(oid column, const u_char* var_val, size_t len) {
    snmpprov_bridge_vlan_row& row = g_pending.row;
    switch (column) {
        case 1:
            std::memset(row.name, 0, sizeof row.name);
            std::memcpy(row.name, var_val, std::min(len, sizeof row.name));
            break;
        case 2:
        case 4: {
            uint8_t* list = column == 2 ? row.egress : row.untagged;
            std::memset(list, 0, sizeof row.egress);
            if (var_val) std::memcpy(list, var_val, std::min(len, sizeof row.egress));
            break;
        }
        case 5: row.status = int32_t(bridge_value(var_val)); break;
        default: break;
    }
}

int write_static(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    if (!bridge_dot1q_mode() || name_len != STATIC_LEN || name[VID] < 1 || name[VID] > 4094)
        return SNMPMOD_NO_CREATION;
    const oid column = name[COLUMN];
    const int vid = int(name[VID]);
    if (action == FREE || (action == UNDO && !g_pending.waiting)) {
        g_pending = pending_row{};
        return SNMP_ERR_NOERROR;
    }
    if (action == UNDO) return SNMP_ERR_NOERROR;
    // Every column was stored before the first commit applied (or refused)
    // the row: the commits of its other columns have nothing left to do.
    if (action == COMMIT && !g_pending.used) return SNMP_ERR_NOERROR;

    pending_expire();
    const int e = snmpprov_bridge_ask(g_vlan, BR_VLAN_EXISTS, 0, 0, vid)->value;
    if (!g_pending.used) {
        if (e == 1 && column == 5 && (type != ASN_INTEGER || len > sizeof(long) || bridge_value(var_val) != 6))
            return SNMP_ERR_WRONGVALUE;  // an existing VLAN's row can only be destroyed
        g_pending.used = true;
        g_pending.row = snmpprov_bridge_vlan_row{};
        g_pending.row.vid = vid;
        g_pending.row.status = e;
        if (e == 1) {
            // The row starts from the VLAN as it stands.
            snmpprov_bridge_request* r = snmpprov_bridge_ask(g_vlan, BR_VLAN_ROW_GET, 0, 0, vid);
            snmpprov_bridge_vlan_row_get(r, &g_pending.row);
            g_pending.row.vid = vid;
            g_pending.row.status = 1;
        }
    } else if (g_pending.row.vid != vid) {
        return SNMPMOD_RESOURCE_UNAVAILABLE;  // one row at a time
    }
    g_pending.touched = snmpagent_uptime();

    long v = 0;
    switch (action) {
        case RESERVE1:
            switch (column) {
                case 1: return bridge_octets_check("dot1qVlan", type, len, -1, SNMPPROV_VLAN_NAME);
                case 2:
                case 4: return bridge_octets_check("dot1qVlan", type, len, -1, bridge_portlist_len());
                case 3: return SNMP_ERR_NOERROR;
                case 5:
                    if (const int err = bridge_int_check("dot1qVlan", type, len, var_val, &v)) return err;
                    // Management would be cut off with its VLAN.
                    if (v == 6 && snmpprov_bridge_ask(g_vlan, BR_VLAN_IS_MGMT, 0, 0, vid)->value == 1)
                        return SNMP_ERR_INCONSISTENTVALUE;
                    if (v >= 1 && v <= 6) {
                        g_pending.status_given = true;
                        return SNMP_ERR_NOERROR;
                    }
                    std::fprintf(stderr, "write to dot1qVlan: bad value\n");
                    return SNMP_ERR_WRONGVALUE;
                default: return SNMPMOD_NOT_WRITABLE;
            }
        case RESERVE2:
            // Every RESERVE1 of the SET has run: a column of a VLAN that
            // does not exist, without its row status in this SET or a row
            // waiting from an earlier one, names a row no one creates.
            if (e != 1 && !g_pending.status_given) return SNMPMOD_NO_CREATION;
            return SNMP_ERR_NOERROR;
        case ACTION:
            // Every column of the set is in the row before the first commit
            // applies it, so a refused column leaves no VLAN half made.
            pending_store(column, var_val, len);
            return SNMP_ERR_NOERROR;
        case COMMIT: {
            const int s = g_pending.row.status;
            if (s != 1 && s != 4 && s != 6) {
                g_pending.waiting = true;  // kept for a later SET
                return SNMP_ERR_NOERROR;
            }
            snmpprov_bridge_vlan_row_put(g_vlan, g_pending.row);
            snmpprov_bridge_request* r = snmpprov_bridge_ask(g_vlan, BR_VLAN_ROW_STATUS, 0, 1, s);
            if (r->status == 1) {
                // A row waiting from an earlier SET stays for another try; a
                // refused one-shot change leaves nothing behind to block the
                // other rows.
                if (!g_pending.waiting) g_pending = pending_row{};
                return SNMP_ERR_COMMITFAILED;
            }
            g_pending = pending_row{};
            return SNMP_ERR_NOERROR;
        }
        default: return SNMP_ERR_NOERROR;
    }
}

u_char* find_static(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    // Offered for every column, row or not (a set creates rows).
    *wm = exact ? write_static : nullptr;
    if (!bridge_dot1q_mode()) return nullptr;
    pending_expire();
    const auto vlans = vlans_read();
    // The pending row first, when it is active after a failed apply.
    const bool pending = g_pending.used && g_pending.row.status == 1;
    const int count = int(vlans.size()) + (pending ? 1 : 0);
    const int i = bridge_scan_find(vp, name, length, exact, count, [&](int k, oid* out) {
        if (pending && k == 0) {
            out[0] = oid(g_pending.row.vid);
        } else {
            out[0] = oid(vlans[size_t(k - (pending ? 1 : 0))].first);
        }
        return 1;
    });
    if (i < 0) return nullptr;
    const size_t pl = size_t(bridge_portlist_len());
    if (pending && i == 0) {
        static const uint8_t none[SNMPPROV_PORTLIST] = {};
        const snmpprov_bridge_vlan_row& row = g_pending.row;
        switch (vp->magic) {
            case BR_VLAN_NAME: return snmpmod_answer_bytes(row.name, strnlen(row.name, sizeof row.name), var_len);
            case BR_VLAN_EGRESS: return snmpmod_answer_bytes(row.egress, pl, var_len);
            case BR_VLAN_FORBIDDEN: return snmpmod_answer_bytes(none, pl, var_len);
            case BR_VLAN_UNTAGGED: return snmpmod_answer_bytes(row.untagged, pl, var_len);
            default: return snmpmod_answer_long(row.status, var_len);
        }
    }
    snmpprov_bridge_request* r = snmpprov_bridge_ask(g_vlan, vp->magic, vlans[size_t(i - (pending ? 1 : 0))].second);
    switch (vp->magic) {
        case BR_VLAN_NAME:
            return snmpmod_answer_bytes(r->octets, size_t(std::clamp(r->value, 0, SNMPPROV_VLAN_NAME)), var_len);
        case BR_VLAN_EGRESS:
        case BR_VLAN_FORBIDDEN:
        case BR_VLAN_UNTAGGED: return snmpmod_answer_bytes(r->octets, pl, var_len);
        default: return snmpmod_answer_long(r->value, var_len);
    }
}

// ---------------------------------------------------------------- dot1qPortVlanTable

int write_port(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    if (name_len != PORT + 1 || name[PORT] < 1 || name[PORT] > oid(snmpglue_port_count_get()))
        return SNMPMOD_NO_CREATION;
    const oid column = name[PORT_COLUMN];
    const uint32_t item = BR_VLAN_PVID + uint32_t(column) - 1;
    long v = 0;
    switch (action) {
        case RESERVE1:
            if (column == 1) {
                if (const int err = bridge_int_check("dot1qVlan", type, len, var_val, &v, ASN_UNSIGNED)) return err;
                if (v >= 1 && v <= 4094) return SNMP_ERR_NOERROR;
            } else {
                if (const int err = bridge_int_check("dot1qVlan", type, len, var_val, &v)) return err;
                if (v == 1 || v == 2) return SNMP_ERR_NOERROR;
            }
            std::fprintf(stderr, "write to dot1qVlan: bad value\n");
            return SNMP_ERR_WRONGVALUE;
        case COMMIT:
            return status_of(snmpprov_bridge_ask(g_vlan, item, int32_t(name[PORT]), 1, int32_t(bridge_value(var_val))));
        default: return SNMP_ERR_NOERROR;
    }
}

u_char* find_port(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    const bool writable = vp->magic <= BR_VLAN_PORT_GVRP;
    *wm = exact && writable ? bridge_write_no_creation : nullptr;
    if (!bridge_dot1q_mode()) return nullptr;
    const int port = bridge_port_row(vp, name, length, exact, wm, writable);
    if (port == 0) return nullptr;
    if (writable) *wm = write_port;
    snmpprov_bridge_request* r = snmpprov_bridge_ask(g_vlan, vp->magic, port);
    if (vp->magic == BR_VLAN_PORT_GVRP_ORIGIN) return snmpmod_answer_bytes(r->octets, 6, var_len);
    return snmpmod_answer_long(vp->type == ASN_INTEGER ? long(r->value) : long(uint32_t(r->value)), var_len);
}

// ---------------------------------------------------------------- dot1qPortVlanStatisticsTable

u_char* find_stats(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    *wm = nullptr;
    if (!bridge_dot1q_mode()) return nullptr;
    const auto vlans = vlans_read();
    const int per_port = int(vlans.size());
    const int ports = snmpglue_port_count_get();
    const int i = bridge_sorted_find(vp, name, length, exact, ports * per_port, [&](int k, oid* out) {
        out[0] = oid(k / per_port + 1);
        out[1] = oid(vlans[size_t(k % per_port)].first);
        return 2;
    });
    if (i < 0) return nullptr;
    return snmpmod_answer_long(long(uint32_t(snmpprov_bridge_ask(g_vlan, vp->magic, i / per_port + 1)->value)),
                               var_len);
}

#define V(item, type, acl, fn, a, b, c) {item, type, acl, fn, 3, {a, b, c}}
struct variable4 g_vlan_vars[] = {
    {BR_VLAN_NUM_DELETES, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_scalar, 1, {1}},
    V(1, ASN_TIMETICKS, NETSNMP_OLDAPI_RONLY, find_empty, 2, 1, 1),
    V(2, ASN_UNSIGNED, NETSNMP_OLDAPI_RONLY, find_empty, 2, 1, 2),
    V(3, ASN_UNSIGNED, NETSNMP_OLDAPI_RONLY, find_empty, 2, 1, 3),
    V(4, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_empty, 2, 1, 4),
    V(5, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_empty, 2, 1, 5),
    V(6, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_empty, 2, 1, 6),
    V(7, ASN_TIMETICKS, NETSNMP_OLDAPI_RONLY, find_empty, 2, 1, 7),
    V(BR_VLAN_NAME, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_static, 3, 1, 1),
    V(BR_VLAN_EGRESS, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_static, 3, 1, 2),
    V(BR_VLAN_FORBIDDEN, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_static, 3, 1, 3),
    V(BR_VLAN_UNTAGGED, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_static, 3, 1, 4),
    V(BR_VLAN_ROW_STATUS, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_static, 3, 1, 5),
    {BR_VLAN_NEXT_FREE, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_scalar, 1, {4}},
    V(BR_VLAN_PVID, ASN_UNSIGNED, NETSNMP_OLDAPI_RWRITE, find_port, 5, 1, 1),
    V(BR_VLAN_ACCEPTABLE_FRAMES, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_port, 5, 1, 2),
    V(BR_VLAN_INGRESS_FILTERING, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_port, 5, 1, 3),
    V(BR_VLAN_PORT_GVRP, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_port, 5, 1, 4),
    V(BR_VLAN_PORT_GVRP_FAILED, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_port, 5, 1, 5),
    V(BR_VLAN_PORT_GVRP_ORIGIN, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_port, 5, 1, 6),
    V(128, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_stats, 6, 1, 1),
    V(129, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_stats, 6, 1, 2),
    V(130, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_stats, 6, 1, 3),
    V(131, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_stats, 6, 1, 4),
    V(132, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_stats, 6, 1, 5),
    V(133, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_stats, 6, 1, 6),
    V(1, ASN_COUNTER64, NETSNMP_OLDAPI_RONLY, find_empty, 7, 1, 1),
    V(2, ASN_COUNTER64, NETSNMP_OLDAPI_RONLY, find_empty, 7, 1, 2),
    V(3, ASN_COUNTER64, NETSNMP_OLDAPI_RONLY, find_empty, 7, 1, 3),
    V(1, ASN_UNSIGNED, NETSNMP_OLDAPI_RONLY, find_empty, 8, 1, 1),
    V(2, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_empty, 8, 1, 2),
    V(3, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_empty, 8, 1, 3),
    V(4, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_empty, 8, 1, 4),
    {BR_VLAN_CONSTRAINT_SET, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_scalar, 1, {9}},
    {BR_VLAN_CONSTRAINT_TYPE, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_scalar, 1, {10}},
};
#undef V
const oid g_vlan_root[] = {1, 3, 6, 1, 2, 1, 17, 7, 1, 4};

}  // namespace

void snmpmod_dot1qvlan_init() {
    g_vlan = snmpprov_bridge_block_alloc("dot1qVlan", SNMPPROV_BR_DOT1QVLAN, false);
    if (g_vlan) snmpmod_register("dot1qVlan", g_vlan_vars, g_vlan_root);
}

std::span<const bridge_writer> snmpmod_bridge_vlan_writers() {
    static const bridge_writer kWriters[] = {
        {"dot1qVlanStaticName", write_static, {1, 3, 6, 1, 2, 1, 17, 7, 1, 4, 3, 1, 1, 10}, 14},
        {"dot1qVlanStaticEgressPorts", write_static, {1, 3, 6, 1, 2, 1, 17, 7, 1, 4, 3, 1, 2, 10}, 14},
        {"dot1qVlanStaticRowStatus", write_static, {1, 3, 6, 1, 2, 1, 17, 7, 1, 4, 3, 1, 5, 10}, 14},
        {"dot1qPvid", write_port, {1, 3, 6, 1, 2, 1, 17, 7, 1, 4, 5, 1, 1, 3}, 14},
        {"dot1qConstraintSetDefault", write_constraint, {1, 3, 6, 1, 2, 1, 17, 7, 1, 4, 9, 0}, 12},
    };
    return kWriters;
}
