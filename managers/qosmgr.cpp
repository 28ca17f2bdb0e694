// The QoS manager.
//
// Invariants: IP-based entries 0 .. count-1 are in use and field entry k is
// the chip entry of IP-based entry k; every later record is cleared. The
// manager's lock is held around every operation.
#include "managers/qosmgr.h"

#include <array>

#include "chip/drv_services.h"
#include "chip/soc_reg_ids.h"
#include "core/board_info.h"
#include "lport/bcmx.h"
#include "managers/mgr_chip.h"
#include "managers/mgr_lock.h"
#include "managers/uport_map.h"

namespace {

// Keeps the switch's priority settings in memory and writes them to the chip as they change. Port
// priorities go into a bit mask in a register, DSCP and TOS priorities into one shared code point
// map, and source-address priorities into field entries. The mode functions switch the ports' use
// of the code point map on or off. The field group must exist before address entries are added, so
// qosmgr_init, which creates it, comes first. Address entries stay packed from index 0, and an
// index is therefore valid only until the next delete.
struct ip_entry {
    uint32_t addr;
    uint32_t mask;
    int32_t priority;
};

// Public functions call each other while holding this lock, as qosmgr_mode_set does with
// qosmgr_mode_apply, so it has to stay recursive.
mgr_lock qos_lock("QOSMGR");
int32_t qos_mode = QOSMGR_MODE_OFF;
std::array<int32_t, QOSMGR_PORTS> port_prio{};
std::array<int32_t, QOSMGR_DSCP_POINTS> dscp_prio{};
std::array<int32_t, QOSMGR_PRECEDENCES> tos_prio{};
std::array<ip_entry, QOSMGR_IP_ENTRIES> ip_entries{};
uint32_t ip_count = 0;
int field_group = 0;
// Chip entry ids, parallel to ip_entries; a slot without a chip entry holds 0.
std::array<int, QOSMGR_IP_ENTRIES> field_entries{};

constexpr int FIELD_GROUP_PRIORITY = 5;
constexpr int DSCP_MAP_OFF = 0;
constexpr int DSCP_MAP_ON = 2;

// The DSCP map mode of every user port; false at the first failure.
bool dscp_map_mode_all(int map_mode) {
    for (int u = 1; u <= board_info.uport_count; ++u) {
        bcmx_lport_t lp = -1;
        // A user port without a logical port is passed over and does not count as a failure.
        if (uport_to_ulpm(u, &lp) != 0) continue;
        // Ports handled before the failing one keep the new map mode.
        if (bcmx_port_dscp_map_mode_set(lp, map_mode) != 0) return false;
    }
    return true;
}

// Priority 0..7 folded to the four levels the pages show.
bool fold_level(int32_t prio, int* level) {
    if (prio < 0 || prio > 7 || level == nullptr) return false;
    *level = prio <= 3 ? prio : prio <= 5 ? 2 : 3;
    return true;
}

// Creates, qualifies, gives the action to and installs the chip entry of
// IP-based entry i. -1 when a field call fails, 0 when the action is
// refused, 1 on success. A half-made entry is destroyed again.
int field_entry_make(size_t i) {
    const ip_entry& e = ip_entries[i];
    int id = 0;
    if (bcmx_field_entry_create(field_group, &id) != 0) return -1;
    field_entries[i] = id;
    // Installing is the last step, so a failure before or at it needs only a destroy, without the
    // remove that field_entry_drop does first. The slot goes back to 0 so that no dead id is left
    // behind.
    auto undo = [&](int rv) {
        bcmx_field_entry_destroy(id);
        field_entries[i] = 0;
        return rv;
    };
    if (bcmx_field_qualify_ip(id, e.addr, e.mask) != 0) return undo(-1);
    int queue = 0;
    // The action carries the queue number that the priority maps to at this moment, not the
    // priority itself.
    if (bcmx_cosq_mapping_get(e.priority, &queue) != 0) return undo(-1);
    if (bcmx_field_action_add(id, bcmFieldActionPrioIntNew, uint32_t(queue), 0) != 0) return undo(0);
    if (bcmx_field_entry_install(id) != 0) return undo(-1);
    return 1;
}

// An installed entry is removed from the hardware before it is destroyed; if the remove fails, the
// destroy is not tried. The id stays in its slot, and the caller clears or overwrites it.
bool field_entry_drop(size_t i) {
    return bcmx_field_entry_remove(field_entries[i]) == 0 && bcmx_field_entry_destroy(field_entries[i]) == 0;
}

}  // namespace

void qosmgr_init() {
    {
        mgr_lock::guard g(qos_lock);
        port_prio.fill(0);
        dscp_prio.fill(0);
        ip_entries.fill(ip_entry{});
        ip_count = 0;
    }
    qosmgr_ip_base_init();
}

// Forgets the group and entry ids without destroying anything in the chip, so it belongs at start,
// before any entry has been added.
int qosmgr_ip_base_init() {
    mgr_lock::guard g(qos_lock);
    field_group = 0;
    field_entries.fill(0);
    return qosmgr_ip_base_filter_init(&field_group) ? 1 : 0;
}

int qosmgr_ip_base_filter_init(int* group) {
    bcm_field_qset_t qset{};
    BCM_FIELD_QSET_ADD(qset, bcmFieldQualifySrcIp);
    // Entries created here match on the source address alone; the source port is only made
    // available to the group.
    BCM_FIELD_QSET_ADD(qset, bcmFieldQualifySrcPort);
    return bcmx_field_group_create(qset, FIELD_GROUP_PRIORITY, group) == 0 ? 1 : 0;
}

int qosmgr_mode_get(int* out) {
    mgr_lock::guard g(qos_lock);
    if (out) *out = qos_mode;
    return 1;
}

int qosmgr_mode_set(int m) {
    mgr_lock::guard g(qos_lock);
    // The new mode is stored only after the chip accepted it. Until then qos_mode must still name
    // the old mode, because qosmgr_mode_apply uses it to decide what to undo.
    if (!qosmgr_mode_apply(m)) return 0;
    qos_mode = m;
    return 1;
}

// Moves in two steps: undo what the current mode set up, then set up the new one. Going from DSCP
// to TOS therefore turns the map off on the ports, resets it and turns it on again. Asking for the
// current mode touches nothing.
int qosmgr_mode_apply(int m) {
    mgr_lock::guard g(qos_lock);
    if (m == qos_mode) return 1;
    switch (qos_mode) {
    case QOSMGR_MODE_DSCP:
    case QOSMGR_MODE_TOS:
        if (!dscp_map_mode_all(DSCP_MAP_OFF)) return 0;
        // Each code point is mapped to itself with priority 0, which clears the priorities left by
        // either classification.
        for (int cp = 0; cp < QOSMGR_DSCP_POINTS; ++cp)
            if (bcmx_port_dscp_map_set(BCMX_LPORT_ALL, cp, cp, 0) != 0) return 0;
        break;
    case QOSMGR_MODE_OFF:
    case QOSMGR_MODE_NONE: break;
    default: return 0;
    }
    switch (m) {
    case QOSMGR_MODE_DSCP:
    case QOSMGR_MODE_TOS: return dscp_map_mode_all(DSCP_MAP_ON) ? 1 : 0;
    case QOSMGR_MODE_OFF:
    case QOSMGR_MODE_NONE: return 1;
    default: return 0;
    }
}

int qos_port_mod_priority_by_index(int port_index, int priority) {
    if (port_index < 0 || port_index >= board_info.uport_count || port_index >= QOSMGR_PORTS) return 0;
    bcmx_lport_t lp = -1;
    // Indexes count from 0 and user ports from 1, so index 0 is user port 1.
    if (uport_to_ulpm(port_index + 1, &lp) != 0) return 0;
    if (priority < 0) return 0;
    int unit = 0;
    bcm_port_t port = 0;
    if (bcmx_lport_to_unit_port(lp, &unit, &port) != 0) return BCM_E_PORT;
    // The ports share one register, and the lock covers its whole read, change and write;
    // otherwise two callers could lose each other's bit.
    mgr_lock::guard g(qos_lock);
    if (!mgr_chip_port_is_cpu(unit, port)) {
        // The port's bit of the two-level priority mask.
        const drv_services_t* sv = DRV_SERVICES(unit);
        int len = sv->reg_length_get(unit, QOS_CTLr);
        if (len < 0) return len;
        uint32_t addr = sv->reg_addr(unit, QOS_CTLr, 0, 0);
        uint32_t reg[2] = {0, 0}, mask[2] = {0, 0};
        int rv = sv->reg_read(unit, addr, reg, len);
        if (rv < 0) return rv;
        if ((rv = sv->reg_field_get(unit, QOS_CTLr, reg, PRI_PMASKf, mask)) < 0) return rv;
        if (priority > 0) {
            // The bit is the chip's port number, not the port index, and must be below 32. With
            // mask 0x3 and port 5 a positive priority gives 0x23, and priority 0 brings back 0x3.
            mask[0] |= 1u << port;
        } else {
            mask[0] &= ~(1u << port);
        }
        if ((rv = sv->reg_field_set(unit, QOS_CTLr, reg, PRI_PMASKf, mask)) < 0) return rv;
        if ((rv = sv->reg_write(unit, addr, reg, len)) < 0) return rv;
    }
    // Reached only when the register write succeeded or the port is a CPU or management port,
    // which has no bit to write. The full value is kept, though the getter reports just 0 or 1.
    port_prio[size_t(port_index)] = priority;
    return 1;
}

int qosmgr_port_priority_get_by_index(int port_index, int* priority) {
    if (port_index < 0 || port_index >= board_info.uport_count || port_index >= QOSMGR_PORTS || !priority) return 0;
    mgr_lock::guard g(qos_lock);
    int32_t p = port_prio[size_t(port_index)];
    if (p < 0) return 0;
    *priority = p > 0 ? 1 : 0;
    return 1;
}

int qosmgr_dscp_base_set_by_index(int dscp, int priority) {
    if (dscp < 0 || dscp >= QOSMGR_DSCP_POINTS) return 0;
    mgr_lock::guard g(qos_lock);
    dscp_prio[size_t(dscp)] = priority;
    // The code point maps to itself, so only the priority changes. The record above is already
    // stored and stays even when the chip refuses.
    return bcmx_port_dscp_map_set(BCMX_LPORT_ALL, dscp, dscp, priority) == 0 ? 1 : 0;
}

int qosmgr_dscp_base_get_by_index(int dscp, int* level) {
    if (dscp < 0 || dscp >= QOSMGR_DSCP_POINTS) return 0;
    mgr_lock::guard g(qos_lock);
    return fold_level(dscp_prio[size_t(dscp)], level) ? 1 : 0;
}

// Expands one precedence into its eight code points: precedence 5 covers 40 to 47. These are the
// same chip map slots that qosmgr_dscp_base_set_by_index writes, so the later write wins. A
// failure midway leaves the earlier points changed.
int qosmgr_tos_base_set_by_index(int tos, int priority) {
    if (tos < 0 || tos >= QOSMGR_PRECEDENCES) return 0;
    mgr_lock::guard g(qos_lock);
    tos_prio[size_t(tos)] = priority;
    // The precedence is the top three bits of the code point.
    for (int cp = tos * 8; cp < tos * 8 + 8; ++cp)
        if (bcmx_port_dscp_map_set(BCMX_LPORT_ALL, cp, cp, priority) != 0) return 0;
    return 1;
}

int qosmgr_tos_base_get_by_index(int tos, int* level) {
    if (tos < 0 || tos >= QOSMGR_PRECEDENCES) return 0;
    mgr_lock::guard g(qos_lock);
    return fold_level(tos_prio[size_t(tos)], level) ? 1 : 0;
}

int qosmgr_ip_base_cnt_get() {
    mgr_lock::guard g(qos_lock);
    return int(ip_count);
}

// Appends at the first free slot. The record is filled before field_entry_make reads it and
// cleared again on failure, and the count rises only on success, so a failed add leaves the table
// as it was. Duplicates are accepted; qosmgr_ip_base_find lets a caller look first.
int qosmgr_ip_base_add(uint32_t addr, uint32_t mask, int priority) {
    mgr_lock::guard g(qos_lock);
    if (ip_count >= QOSMGR_IP_ENTRIES) return 0;
    const size_t i = ip_count;
    ip_entries[i] = ip_entry{addr, mask, priority};
    int rv = field_entry_make(i);
    if (rv != 1) {
        ip_entries[i] = ip_entry{};
        return rv;
    }
    ++ip_count;
    return int(i);
}

int qosmgr_ip_base_delete_by_index(int index) {
    mgr_lock::guard g(qos_lock);
    if (index < 0 || uint32_t(index) >= ip_count) return 0;
    for (size_t k = 0; k < field_entries.size(); ++k)
        if (!field_entry_drop(k)) return 0;
    field_entries.fill(0);
    // Closes the gap by moving later records down one place. With four entries and index 1
    // deleted, records 2 and 3 move to 1 and 2, the count becomes 3 and slot 3 is cleared.
    for (size_t k = size_t(index); k + 1 < ip_count; ++k) ip_entries[k] = ip_entries[k + 1];
    --ip_count;
    ip_entries[ip_count] = ip_entry{};
    // The chip entries are made anew from the moved records, which lines up each id with its
    // record's new index.
    for (size_t k = 0; k < ip_count; ++k)
        if (field_entry_make(k) != 1) return 0;
    return 1;
}

int qosmgr_ip_base_set_by_index(int index, int priority) {
    mgr_lock::guard g(qos_lock);
    if (index < 0 || uint32_t(index) >= ip_count) return 0;
    // The new priority goes in before the rebuild because field_entry_make takes it from the
    // record. Only this one chip entry is replaced, and its index stays the same.
    ip_entries[size_t(index)].priority = priority;
    if (!field_entry_drop(size_t(index))) return 0;
    return field_entry_make(size_t(index)) == 1 ? 1 : 0;
}

int qosmgr_ip_base_get_by_index(int index, uint32_t* addr, uint32_t* mask, int* priority) {
    mgr_lock::guard g(qos_lock);
    // All outputs are checked before the first is written, so a refused call changes none of them.
    if (index < 0 || uint32_t(index) >= ip_count || !addr || !mask || !priority) return 0;
    const ip_entry& e = ip_entries[size_t(index)];
    *addr = e.addr;
    *mask = e.mask;
    *priority = e.priority;
    return 1;
}

// Compares address and mask exactly, without applying the mask: 0x0a010203 and 0x0a010200 under
// 0xffffff00 are different entries. Of duplicates the lowest index is returned.
int qosmgr_ip_base_find(uint32_t addr, uint32_t mask) {
    mgr_lock::guard g(qos_lock);
    for (uint32_t i = 0; i < ip_count; ++i)
        if (ip_entries[i].addr == addr && ip_entries[i].mask == mask) return int(i);
    return -1;
}

// Uses the same test as qosmgr_ip_base_add, whose answer 0 does not tell a full table from a
// refused action.
int qosmgr_ip_base_full() {
    mgr_lock::guard g(qos_lock);
    return ip_count >= QOSMGR_IP_ENTRIES ? 1 : 0;
}
