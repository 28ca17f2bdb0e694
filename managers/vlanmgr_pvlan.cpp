// Port-based VLAN groups and the per-port egress lists that enforce them,
// the trunk consistency check, and the per-port VLAN controls (protected
// port, drop of untagged frames, ingress filtering).
//
// In port-based mode group g is table entry g-1 and only VLAN 1 exists in
// the chip: a port may send to the CPU port and to the ports of every group
// it belongs to. The egress list of port p always says exactly that, and
// the chip's egress mask of p is written from it.
#include <cstring>

#include "chip/drv_services.h"
#include "chip/port.h"
#include "chip/soc_control.h"
#include "chip/soc_reg_ids.h"
#include "core/log.h"
#include "managers/managers.h"
#include "managers/vlanmgr_internal.h"

using namespace vlanmgr;

namespace {

bool is_member(int index, int port) { return upbmp_test(&rec_of(index).members, port) != 0; }

void egress_add(int port, int other) {
    bcmx_lplist_t* l = &egress[port - 1];
    bcmx_lport_t lp = uport_lport(other);
    if (bcmx_lplist_find(l, lp) < 0) bcmx_lplist_add(l, lp);
}

void egress_remove(int port, int other) { bcmx_lplist_port_remove(&egress[port - 1], uport_lport(other), 1); }

void egress_write(int port) { vyx_vlanmgr_egress_mask_set(port, &egress[port - 1]); }

// Groups exist only in port-based mode; a group number past the last group
// plus one would leave a gap in the table.
int group_check(int group) {
    if (group < 1 || group > VLANMGR_PVLAN_MAX) return BCM_E_BADID;
    if (mode.load() != VLANMGR_MODE_PORT || !egress) return BCM_E_CONFIG;
    if (group > count.load() + 1) return BCM_E_BADID;
    return BCM_E_NONE;
}

int group_create(int g, const char* name, const upbmp* members) {
    const int n = ports();
    int r = record_take(VLANMGR_PVLAN_MAX);
    if (r < 0) return BCM_E_FULL;
    for (int p = 1; p <= n; ++p)
        if (upbmp_test(members, p)) vyx_vlanmgr_port_in_other_vlan(g, p);
    for (int p = 1; p <= n; ++p) {
        if (!upbmp_test(members, p)) continue;
        for (int q = 1; q <= n; ++q)
            if (upbmp_test(members, q)) egress_add(p, q);
        egress_write(p);
    }
    table[g - 1] = entry{1, uint8_t(r), uint16_t(g)};
    upbmp_copy(&infos[r].members, members);
    count = uint16_t(count.load() + 1);
    name_store(infos[r], name);
    return BCM_E_NONE;
}

void group_change(int g, const char* name, const upbmp* members) {
    const int n = ports(), e = g - 1;
    upbmp& cur = rec_of(e).members;
    bool changed = false;
    for (int p = 1; p <= n; ++p) {
        if (!upbmp_test(members, p) || upbmp_test(&cur, p)) continue;
        vyx_vlanmgr_port_in_other_vlan(g, p);
        for (int q = 1; q <= n; ++q) {
            if (q == p || !upbmp_test(&cur, q)) continue;
            egress_add(p, q);
            egress_add(q, p);
        }
        upbmp_add(&cur, p);
        changed = true;
    }
    // Leavers stay in `cur` until the end, so their masks are written too.
    for (int p = 1; p <= n; ++p) {
        if (!upbmp_test(&cur, p) || upbmp_test(members, p)) continue;
        for (int q = 1; q <= n; ++q) {
            if (q == p || !upbmp_test(&cur, q) || vyx_vlanmgr_port_pair_shared(g, p, q)) continue;
            egress_remove(p, q);
            egress_remove(q, p);
        }
        vyx_vlanmgr_port_in_other_vlan(g, p);
        changed = true;
    }
    if (changed)
        for (int p = 1; p <= n; ++p)
            if (upbmp_test(&cur, p)) egress_write(p);
    name_store(rec_of(e), name);
    upbmp_copy(&cur, members);
}

// The register of protected ports on one unit: read, and written back with
// the port's bit = flag unless it has that value already.
int protected_bit(int unit, int port, int* flag, bool write) {
    const drv_services_t* sv = DRV_SERVICES(unit);
    int len = sv->reg_length_get(unit, PROTECTED_SELr);
    if (len < 0) return len;
    uint32_t addr = sv->reg_addr(unit, PROTECTED_SELr, 0, 0);
    uint32_t reg[2] = {0, 0}, field[2] = {0, 0};
    int rv = sv->reg_read(unit, addr, reg, len);
    if (rv < 0) return rv;
    rv = sv->reg_field_get(unit, PROTECTED_SELr, reg, PROTECTED_PORT_SELECTf, field);
    if (rv < 0) return rv;
    const int bit = int((field[0] >> port) & 1);
    if (!write) {
        *flag = bit;
        return BCM_E_NONE;
    }
    if (bit == (*flag ? 1 : 0)) return 1;  // nothing to write
    field[0] = *flag ? field[0] | (1u << port) : field[0] & ~(1u << port);
    rv = sv->reg_field_set(unit, PROTECTED_SELr, reg, PROTECTED_PORT_SELECTf, field);
    if (rv < 0) return rv;
    rv = sv->reg_write(unit, addr, reg, len);
    return rv < 0 ? rv : BCM_E_NONE;
}

// The chip's CPU and management ports take no per-port VLAN control.
bool chip_cpu_port(int unit, int port) {
    return (SOC_INFO(unit).port_type[port] & (SOC_BLK_CMIC | SOC_BLK_CPIC)) != 0;
}

bool chip_port_ok(bcmx_lport_t port) { return port >= 0 && port < SOC_MAX_NUM_PORTS; }

// The unit and chip port of a logical port that takes the per-port
// controls: -18 for an invalid one, 1 for a CPU or management port.
int control_port(bcmx_lport_t port, int* unit, int* cport) {
    if (!bcmx_lport_valid(port) || bcmx_lport_to_unit_port(port, unit, cport) != 0) return BCM_E_PORT;
    return chip_cpu_port(*unit, *cport) ? 1 : 0;
}

// Port property 14 (drop of untagged frames) of a logical port's chip port.
int drop_non1q(bcmx_lport_t port, int* flag, bool write) {
    int unit = 0, cport = 0;
    int rv = control_port(port, &unit, &cport);
    if (rv != 0) return rv < 0 ? rv : BCM_E_NONE;
    const drv_services_t* sv = DRV_SERVICES(unit);
    if (write) return sv->port_set(unit, SOC_PBMP_PORT(cport), DRV_PORT_PROP_ENABLE_DROP_NON1Q, *flag ? 1 : 0);
    uint32_t v = 0;
    rv = sv->port_get(unit, cport, DRV_PORT_PROP_ENABLE_DROP_NON1Q, &v);
    if (rv >= 0) *flag = int(v);
    return rv;
}

}  // namespace

int vyx_vlanmgr_pvlan_group_set(int group, const char* name, const upbmp* members) {
    if (group < 1 || group > VLANMGR_PVLAN_MAX) return BCM_E_BADID;
    if (name && std::strlen(name) > size_t(VLANMGR_NAME_MAX)) return BCM_E_FAIL;
    guard g;
    int rv = group_check(group);
    if (rv < 0) return rv;
    if (table[group - 1].vid == VLANMGR_VID_FREE) return group_create(group, name, members);
    group_change(group, name, members);
    return BCM_E_NONE;
}

int vyx_vlanmgr_pvlan_group_delete(int group) {
    guard g;
    if (group <= 1 || group > count.load()) return BCM_E_FAIL;
    if (group_check(group) < 0) return BCM_E_CONFIG;
    const int n = ports(), e = group - 1;
    for (int p = 1; p <= n; ++p) {
        if (!is_member(e, p)) continue;
        for (int q = 1; q <= n; ++q)
            if (q != p && is_member(e, q) && !vyx_vlanmgr_port_pair_shared(group, p, q)) egress_remove(p, q);
    }
    for (int p = 1; p <= n; ++p) {
        if (!is_member(e, p)) continue;
        vyx_vlanmgr_port_in_other_vlan(group, p);
        egress_write(p);
    }
    record_release(table[e].info);
    entry_remove(e);
    return BCM_E_NONE;
}

int vyx_vlanmgr_name_get_by_index(int index, char* name) {
    if (index < 0 || index >= VLANMGR_MAX) return BCM_E_NOT_FOUND;
    guard g;
    if (table[index].vid == VLANMGR_VID_FREE) return BCM_E_NOT_FOUND;
    std::memcpy(name, rec_of(index).name, sizeof rec_of(index).name);
    return BCM_E_NONE;
}

int vyx_vlanmgr_members_get_by_index(int index, upbmp* members) {
    if (index < 0 || index >= VLANMGR_MAX) return BCM_E_NOT_FOUND;
    guard g;
    if (table[index].vid == VLANMGR_VID_FREE) return BCM_E_NOT_FOUND;
    return bmp_copy_out(members, &rec_of(index).members);
}

int vyx_vlanmgr_egress_mask_set(int port, const bcmx_lplist_t* list) {
    int unit = 0, cport = 0;
    if (bcmx_lport_to_unit_port(uport_lport(port), &unit, &cport) != 0) return BCM_E_PORT;
    // Only the port's own unit holds a mask for it.
    bcm_pbmp_t pbmp = 0;
    bcmx_lplist_to_pbmp(list, unit, &pbmp);
    DRV_SERVICES(unit)->port_vlan_set(unit, uint32_t(cport), pbmp);
    return BCM_E_NONE;
}

int vyx_vlanmgr_port_in_other_vlan(int group, int port) {
    guard g;
    const int n = count.load();
    for (int i = 0; i < n; ++i)
        if (i != group - 1 && table[i].valid && is_member(i, port)) return 1;
    egress_reset(port);
    return 0;
}

int vyx_vlanmgr_port_pair_shared(int group, int port, int other) {
    guard g;
    const int n = count.load();
    for (int i = 0; i < n; ++i)
        if (i != group - 1 && table[i].valid && is_member(i, port) && is_member(i, other)) return 1;
    return 0;
}

int vyx_vlanmgr_pvlan_trunk_check(int, const upbmp* members, const upbmp* untagged) {
    const int n = ports();
    for (int t = 0; t < board_info.max_trunk_groups; ++t) {
        upbmp tb{};
        if (trunkmgr_trunk_members_get(t, &tb) != 0) continue;
        int total = 0, in = 0, first_untagged = -1;
        bool mixed = false;
        for (int p = 1; p <= n; ++p) {
            if (!upbmp_test(&tb, p)) continue;
            ++total;
            if (!upbmp_test(members, p)) continue;
            ++in;
            int ut = upbmp_test(untagged, p);
            if (first_untagged < 0) first_untagged = ut;
            else if (ut != first_untagged) mixed = true;
        }
        upbmp_free(&tb);
        if (mixed) return BCM_E_CONFIG;
        if (in > 0 && in < total) return BCM_E_PORT;
    }
    return BCM_E_NONE;
}

int vyx_vlanmgr_protected_port_set(bcmx_lport_t port, int flag) {
    if (!chip_port_ok(port)) return BCM_E_PORT;
    const int units = bcmx_unit_count.load();
    for (int i = 0; i < units; ++i) {
        const int unit = bcmx_unit_list[i];
        if (chip_cpu_port(unit, port)) return BCM_E_NONE;
        int rv = protected_bit(unit, port, &flag, true);
        if (rv != BCM_E_NONE) return rv < 0 ? rv : BCM_E_NONE;
    }
    return BCM_E_NONE;
}

int vyx_vlanmgr_protected_port_get(bcmx_lport_t port, int* flag) {
    if (!chip_port_ok(port)) return BCM_E_PORT;
    const int units = bcmx_unit_count.load();
    for (int i = 0; i < units; ++i) {
        const int unit = bcmx_unit_list[i];
        if (chip_cpu_port(unit, port)) return BCM_E_NONE;
        int rv = protected_bit(unit, port, flag, false);
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

int vyx_vlanmgr_drop_non1q_set(bcmx_lport_t port, int flag) { return drop_non1q(port, &flag, true); }

int vyx_vlanmgr_drop_non1q_get(bcmx_lport_t port, int* flag) { return drop_non1q(port, flag, false); }

int vyx_vlanmgr_ingress_filter_set(int port, int mode_flags) {
    int unit = 0, cport = 0;
    int rv = control_port(port, &unit, &cport);
    if (rv != 0) return rv < 0 ? rv : BCM_E_NONE;
    rv = bcmx_port_vlan_member_set(port, uint32_t(mode_flags));
    if (rv < 0) log_printf(LOG_LEVEL_WARNING, LOG_VLAN, "bcmx_port_vlan_member_set failed: %s", bcm_errmsg(rv));
    return rv;
}

int vyx_vlanmgr_ingress_filter_get(int port, int* mode_flags) {
    int unit = 0, cport = 0;
    int rv = control_port(port, &unit, &cport);
    if (rv != 0) return rv < 0 ? rv : BCM_E_NONE;
    uint32_t v = 0;
    rv = bcmx_port_vlan_member_get(port, &v);
    if (rv < 0) {
        log_printf(LOG_LEVEL_WARNING, LOG_VLAN, "bcmx_port_vlan_member_get failed: %s", bcm_errmsg(rv));
        return rv;
    }
    *mode_flags = int(v);
    return rv;
}
