// Handlers of the Q-BRIDGE-MIB modules dot1qBase, dot1qStatic and dot1qTp:
// the VLAN base values, static unicast entries and static multicast groups
// (changed through the MAC-table and multicast managers), the forwarding
// database and the per-VLAN port sets.
#include <cstring>

#include "lport/bcmx_l2.h"
#include "managers/fdbmgr.h"
#include "managers/mcastmgr.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "snmp/bridge_prov.h"
#include "snmp/bridge_prov_internal.h"
#include "snmp/snmp_prov.h"

// ---------------------------------------------------------------- PortLists

void bridge_portlist_from_upbmp(const upbmp* bmp, uint8_t* list) {
    // The list has one bit per port, rounded up to whole octets: 26 ports need (26 + 7) / 8 = 4.
    // These octets are cleared first because the loop only sets bits, and the caller's buffer must
    // have room for them.
    const int n = bridge_port_count();
    std::memset(list, 0, size_t((n + 7) / 8));
    // Ports count from 1 and list bits from 0, hence p - 1.
    for (int p = 1; p <= n; ++p)
        if (upbmp_test(bmp, p)) snmpprov_portlist_set(list, p - 1);
}

// Only adds ports, so a caller that wants to replace the contents empties the bitmap first, as
// group_egress_set does. Port 10 is tested in octet 9 / 8 = 1 with mask 0x80 >> 1 = 0x40; bits
// beyond the last port are ignored.
void bridge_portlist_to_upbmp(const uint8_t* list, upbmp* bmp) {
    const int n = bridge_port_count();
    for (int p = 1; p <= n; ++p)
        if (list[(p - 1) / 8] & (0x80 >> ((p - 1) % 8))) upbmp_add(bmp, p);
}

// ---------------------------------------------------------------- dot1qBase

unsigned snmpprov_dot1qbase_request(snmpprov_bridge_request* r) {
    if (r->op == 1) return r->item == BR_QBASE_GVRP ? 1 : 0;  // GVRP cannot be enabled
    switch (r->item) {
        case BR_QBASE_VERSION: r->value = 1; return 0;
        case BR_QBASE_MAX_VID: r->value = 4094; return 0;
        case BR_QBASE_MAX_SUPPORTED: r->value = 4095; return 0;
        case BR_QBASE_NUM_VLANS: r->value = vyx_vlanmgr_count_get(); return 0;
        case BR_QBASE_GVRP: r->value = 2; return 0;
        default: return 0;
    }
}

// ---------------------------------------------------------------- dot1qStatic

namespace {

// The lowest bit of the first octet marks a group address in Ethernet: 01:... is a group, 00:...
// is not.
bool is_group(const uint8_t* mac) { return (mac[0] & 1) != 0; }

// A new status for the snapshot entry at `pos`. The new kind is checked
// before the entry is removed (capacity of the configured entries, group
// addresses); when it cannot be added after all, the old entry goes back.
unsigned unicast_status_set(snmpprov_bridge_request* r) {
    const bcmx_l2_addr_t* at = bridge_entry(r->index);
    if (at == nullptr) return bridge_fail(r);
    const int s = r->value;
    if (s == 1) return 0;  // other: nothing to change
    if (s < 2 || s > 5) return bridge_fail(r);
    // Copied by value: the removal, the new entry and the way back all work from this one record,
    // whatever happens to the snapshot meanwhile.
    const bcmx_l2_addr_t old = *at;
    const bool configured = fdbmgr_static_exists(&old) == 1;
    // The limit applies only to an entry that is not configured yet. One that already is gives up
    // its own place before it is added again, so it may be set to 3 even when the table is full.
    if (s == 3 && (is_group(old.mac) || (!configured && fdbmgr_static_count_get() >= FDBMGR_STATIC_MAX)))
        return bridge_fail(r);

    // A configured entry is removed through the MAC-table manager, another one directly from the
    // switch. If the manager refuses, the request fails here with nothing changed, and the direct
    // delete is not tried, since that would bypass the manager's record.
    bool removed = configured && fdbmgr_static_delete(&old) == 1;
    if (!removed) {
        if (configured) return bridge_fail(r);
        if (bcmx_l2_addr_delete(old.mac, old.vid) != 0) return bridge_fail(r);
    }
    bcmx_l2_addr_t now = old;
    bool ok = true;
    switch (s) {
        // Status 3 is recorded by the manager and so becomes a configured entry. Status 4 sets the
        // same flag but goes to the switch only, which is how the status read tells the two apart.
        case 3: now.flags |= BCM_L2_STATIC; ok = fdbmgr_static_add(&now) == 1; break;
        case 4: now.flags |= BCM_L2_STATIC; ok = bcmx_l2_addr_add(&now, nullptr) == 0; break;
        case 5: ok = bcmx_l2_addr_add(&now, nullptr) == 0; break;
        default: break;  // 2: stays removed
    }
    if (!ok) {
        // The entry goes back by the same route it was removed by, so a configured entry returns
        // to the manager's table.
        bcmx_l2_addr_t back = old;
        if (configured) fdbmgr_static_add(&back);
        else bcmx_l2_addr_add(&back, nullptr);
        return bridge_fail(r);
    }
    bridge_save("l2");
    return 0;
}

// A held copy of a group (its port bitmap is freed with it).
struct held_group {
    mcastmgr_addr_t rec{};
    bool have = false;
    // When the lookup fails, `have` stays false and the destructor frees nothing; users must test
    // it before reading `rec`.
    explicit held_group(int index) { have = mcastmgr_get_by_index(index, &rec) == 0; }
    ~held_group() {
        if (have) upbmp_free(&rec.ports);
    }
    // A copy would free the same port bitmap twice.
    held_group(const held_group&) = delete;
    held_group& operator=(const held_group&) = delete;
};

unsigned group_row_get(snmpprov_bridge_request* r) {
    held_group g(r->index);
    if (!g.have) return bridge_fail(r);
    // Row layout: VLAN id in octets 0 to 3 in host byte order, MAC in 4 to 9, PortList from 10
    // (SNMPPROV_GROUP_PORTS_AT). The clearing leaves zeros behind the list, whose length depends
    // on the port count.
    std::memset(r->row, 0, sizeof r->row);
    const int32_t vid = g.rec.vid;
    std::memcpy(r->row, &vid, 4);
    std::memcpy(r->row + 4, g.rec.mac, 6);
    bridge_portlist_from_upbmp(&g.rec.ports, r->row + 10);
    return 0;
}

// The group's member ports replaced in one operation of the multicast
// manager, so a refused change leaves the group as it was.
unsigned group_egress_set(snmpprov_bridge_request* r) {
    held_group g(r->index);
    if (!g.have) return bridge_fail(r);
    // The held copy still has the current members, and the conversion only adds ports. Without
    // this clearing, a port missing from the new list would remain a member.
    upbmp_clear(&g.rec.ports);
    bridge_portlist_to_upbmp(r->octets, &g.rec.ports);
    if (mcastmgr_addr_modify(r->index, &g.rec) != 0) return bridge_fail(r);
    bridge_save("mcast");
    return 0;
}

// A read does not fail: it answers 3 for a group that exists and 2 for a position without one. A
// write needs an existing group, and only the value 2 changes it, by deleting it; other values are
// accepted as they are.
unsigned group_status(snmpprov_bridge_request* r) {
    held_group g(r->index);
    if (r->op != 1) {
        r->value = g.have ? 3 : 2;
        return 0;
    }
    if (!g.have) return bridge_fail(r);
    // The delete goes by VLAN id and MAC, both taken from the held copy, not by the position in
    // the request.
    if (r->value == 2 && mcastmgr_addr_delete(g.rec.vid, g.rec.mac) != 0) return bridge_fail(r);
    bridge_save("mcast");
    return 0;
}

}  // namespace

unsigned snmpprov_dot1qstatic_request(snmpprov_bridge_request* r) {
    const bool set = r->op == 1;
    switch (r->item) {
        case BR_QSTATIC_ADDRESS:
        case BR_QSTATIC_RX_PORT: {
            const bcmx_l2_addr_t* e = bridge_entry(r->index);
            if (e == nullptr) return bridge_fail(r);
            if (r->item == BR_QSTATIC_ADDRESS) {
                std::memcpy(r->octets, e->mac, 6);
                r->value = 6;
            } else {
                int up = 0;
                // An entry whose logical port is no user port answers 0, which cannot be mistaken
                // for a port because user ports start at 1.
                r->value = ulpm_to_uport(e->lport, &up) == 0 ? up : 0;
            }
            return 0;
        }
        case BR_QSTATIC_ALLOWED:
            // Refused without bridge_fail, so value and octets stay as the caller sent them.
            if (set) return 1;
            bridge_portlist_all(r->octets);
            r->value = (bridge_port_count() + 7) / 8;
            return 0;
        case BR_QSTATIC_STATUS: {
            if (set) return unicast_status_set(r);
            const bcmx_l2_addr_t* e = bridge_entry(r->index);
            // The order of the tests matters: a configured entry also carries the static flag,
            // because unicast_status_set sets it for status 3. Testing the flag first would report
            // such an entry as 4.
            if (e == nullptr) r->value = 2;
            else if (fdbmgr_static_exists(e) == 1) r->value = 3;
            else r->value = (e->flags & BCM_L2_STATIC) ? 4 : 5;
            return 0;
        }
        case BR_QSTATIC_MC_EGRESS:
            // A read fills nothing in here; the member ports are read with the whole group through
            // BR_QSTATIC_MC_ROW.
            if (!set) return 0;
            return group_egress_set(r);
        case BR_QSTATIC_MC_FORBIDDEN: return 0;
        case BR_QSTATIC_MC_STATUS: return group_status(r);
        case BR_QSTATIC_MC_COUNT: r->value = mcastmgr_count_get(); return 0;
        case BR_QSTATIC_MC_ROW: return group_row_get(r);
        default: return 0;
    }
}

// ---------------------------------------------------------------- dot1qTp

unsigned snmpprov_dot1qtp_request(snmpprov_bridge_request* r) {
    switch (r->item) {
        case BR_QTP_FDB_ID: r->value = 1; return 0;
        case BR_QTP_FDB_DYNAMIC: {
            int dynamic = 0;
            // Counted afresh from the snapshot on each request: five entries, two of them with the
            // static flag, give 3. The loop bound keeps the position inside the snapshot, which is
            // why the pointer is not tested.
            for (int i = 0; i < bridge_entry_count(); ++i)
                dynamic += (bridge_entry(i)->flags & BCM_L2_STATIC) == 0;
            r->value = dynamic;
            return 0;
        }
        case BR_QTP_FDB_ADDRESS:
        case BR_QTP_FDB_PORT:
        case BR_QTP_FDB_STATUS: {
            const bcmx_l2_addr_t* e = bridge_entry(r->index);
            if (e == nullptr) return bridge_fail(r);
            if (r->item == BR_QTP_FDB_ADDRESS) {
                std::memcpy(r->octets, e->mac, 6);
                r->value = 6;
            } else if (r->item == BR_QTP_FDB_PORT) {
                int up = 0;
                r->value = ulpm_to_uport(e->lport, &up) == 0 ? up : 0;
            } else {
                // In the Q-BRIDGE-MIB's terms, 5 is mgmt and 3 is learned.
                r->value = (e->flags & BCM_L2_STATIC) ? 5 : 3;
            }
            return 0;
        }
        case BR_QTP_FORWARD_ALL:
        case BR_QTP_FORWARD_UNREG: {
            // The lookup fills the member and untagged sets together; only the members are
            // answered, and both items give the same list.
            held_upbmp members(bridge_port_count()), untagged(bridge_port_count());
            // Answers the VLAN id, or the free marker when the position holds none.
            if (vyx_vlanmgr_ports_get_by_index2(r->index, &members.b, &untagged.b) == VLANMGR_VID_FREE)
                return bridge_fail(r);
            bridge_portlist_from_upbmp(&members.b, r->octets);
            r->value = (bridge_port_count() + 7) / 8;
            return 0;
        }
        case BR_QTP_FORWARD_ALL_STATIC:
        case BR_QTP_FORWARD_ALL_FORBIDDEN:
        case BR_QTP_FORWARD_UNREG_STATIC:
        case BR_QTP_FORWARD_UNREG_FORBIDDEN:
            // No port is ever listed as static or forbidden, but the answer still has its full
            // length, so these lists are as long as the member list above.
            std::memset(r->octets, 0, size_t((bridge_port_count() + 7) / 8));
            r->value = (bridge_port_count() + 7) / 8;
            return 0;
        default: return 0;
    }
}
