// The port property family of the logical-port API: one line per unit port
// operation in the logical-port form, then the forms over every port, the
// egress port set and the port sets of the units' configurations.
#include "lport/bcmx_port_prop.h"

#include "lport/bcmx_forms.h"
#include "switchapi/rate.h"

// Answers port-property calls made on a logical port by running the matching per-unit operation on
// the unit and port behind it. A plain property is a single pass through bcmx_lport_op with the
// extra arguments handed on. The DSCP map calls also take the every-port value. The port-set calls
// read each attached unit's configuration afresh and collect its bitmaps into logical-port lists,
// while the egress calls work through the attached units for one source port. Nothing is kept here
// between calls: the unit list and the port entries belong to the logical port table.
int bcmx_port_enable_set(bcmx_lport_t lp, int enable) { return bcmx_lport_op<bcm_port_enable_set>(lp, enable); }
int bcmx_port_enable_get(bcmx_lport_t lp, int* enable) { return bcmx_lport_op<bcm_port_enable_get>(lp, enable); }
int bcmx_port_advert_set(bcmx_lport_t lp, uint32_t ability) { return bcmx_lport_op<bcm_port_advert_set>(lp, ability); }
int bcmx_port_advert_get(bcmx_lport_t lp, uint32_t* ability) { return bcmx_lport_op<bcm_port_advert_get>(lp, ability); }
int bcmx_port_advert_remote_get(bcmx_lport_t lp, uint32_t* ability) { return bcmx_lport_op<bcm_port_advert_remote_get>(lp, ability); }
int bcmx_port_ability_get(bcmx_lport_t lp, uint32_t* ability) { return bcmx_lport_op<bcm_port_ability_get>(lp, ability); }
int bcmx_port_untagged_vlan_set(bcmx_lport_t lp, bcm_vlan_t vid) { return bcmx_lport_op<bcm_port_untagged_vlan_set>(lp, vid); }
int bcmx_port_untagged_vlan_get(bcmx_lport_t lp, bcm_vlan_t* vid) { return bcmx_lport_op<bcm_port_untagged_vlan_get>(lp, vid); }
int bcmx_port_untagged_priority_set(bcmx_lport_t lp, int prio) { return bcmx_lport_op<bcm_port_untagged_priority_set>(lp, prio); }
int bcmx_port_untagged_priority_get(bcmx_lport_t lp, int* prio) { return bcmx_lport_op<bcm_port_untagged_priority_get>(lp, prio); }
int bcmx_port_dscp_map_mode_set(bcmx_lport_t lp, int mode) { return bcmx_lport_op<bcm_port_dscp_map_mode_set>(lp, mode); }
int bcmx_port_dscp_map_mode_get(bcmx_lport_t lp, int* mode) { return bcmx_lport_op<bcm_port_dscp_map_mode_get>(lp, mode); }
int bcmx_port_linkscan_set(bcmx_lport_t lp, int linkscan) { return bcmx_lport_op<bcm_port_linkscan_set>(lp, linkscan); }
int bcmx_port_linkscan_get(bcmx_lport_t lp, int* linkscan) { return bcmx_lport_op<bcm_port_linkscan_get>(lp, linkscan); }
int bcmx_port_autoneg_set(bcmx_lport_t lp, int autoneg) { return bcmx_lport_op<bcm_port_autoneg_set>(lp, autoneg); }
int bcmx_port_autoneg_get(bcmx_lport_t lp, int* autoneg) { return bcmx_lport_op<bcm_port_autoneg_get>(lp, autoneg); }
int bcmx_port_speed_set(bcmx_lport_t lp, int speed) { return bcmx_lport_op<bcm_port_speed_set>(lp, speed); }
int bcmx_port_speed_get(bcmx_lport_t lp, int* speed) { return bcmx_lport_op<bcm_port_speed_get>(lp, speed); }
int bcmx_port_speed_max(bcmx_lport_t lp, int* speed) { return bcmx_lport_op<bcm_port_speed_max>(lp, speed); }
int bcmx_port_master_set(bcmx_lport_t lp, int ms) { return bcmx_lport_op<bcm_port_master_set>(lp, ms); }
int bcmx_port_master_get(bcmx_lport_t lp, int* ms) { return bcmx_lport_op<bcm_port_master_get>(lp, ms); }
int bcmx_port_interface_set(bcmx_lport_t lp, int intf) { return bcmx_lport_op<bcm_port_interface_set>(lp, intf); }
int bcmx_port_interface_get(bcmx_lport_t lp, int* intf) { return bcmx_lport_op<bcm_port_interface_get>(lp, intf); }
int bcmx_port_duplex_set(bcmx_lport_t lp, int duplex) { return bcmx_lport_op<bcm_port_duplex_set>(lp, duplex); }
int bcmx_port_duplex_get(bcmx_lport_t lp, int* duplex) { return bcmx_lport_op<bcm_port_duplex_get>(lp, duplex); }
int bcmx_port_pause_set(bcmx_lport_t lp, int tx, int rx) { return bcmx_lport_op<bcm_port_pause_set>(lp, tx, rx); }
int bcmx_port_pause_get(bcmx_lport_t lp, int* tx, int* rx) { return bcmx_lport_op<bcm_port_pause_get>(lp, tx, rx); }
int bcmx_port_pause_addr_set(bcmx_lport_t lp, const uint8_t* mac) { return bcmx_lport_op<bcm_port_pause_addr_set>(lp, mac); }
int bcmx_port_pause_addr_get(bcmx_lport_t lp, uint8_t* mac) { return bcmx_lport_op<bcm_port_pause_addr_get>(lp, mac); }
int bcmx_port_pause_sym_set(bcmx_lport_t lp, int pause) { return bcmx_lport_op<bcm_port_pause_sym_set>(lp, pause); }
int bcmx_port_pause_sym_get(bcmx_lport_t lp, int* pause) { return bcmx_lport_op<bcm_port_pause_sym_get>(lp, pause); }
int bcmx_port_update(bcmx_lport_t lp, int link) { return bcmx_lport_op<bcm_port_update>(lp, link); }
int bcmx_port_frame_max_set(bcmx_lport_t lp, int size) { return bcmx_lport_op<bcm_port_frame_max_set>(lp, size); }
int bcmx_port_frame_max_get(bcmx_lport_t lp, int* size) { return bcmx_lport_op<bcm_port_frame_max_get>(lp, size); }
int bcmx_port_jam_set(bcmx_lport_t lp, int enable) { return bcmx_lport_op<bcm_port_jam_set>(lp, enable); }
int bcmx_port_jam_get(bcmx_lport_t lp, int* enable) { return bcmx_lport_op<bcm_port_jam_get>(lp, enable); }
int bcmx_port_ifg_get(bcmx_lport_t lp, int speed, int duplex, int* bits) { return bcmx_lport_op<bcm_port_ifg_get>(lp, speed, duplex, bits); }
int bcmx_port_phy_set(bcmx_lport_t lp, uint32_t flags, uint32_t reg, uint32_t v) { return bcmx_lport_op<bcm_port_phy_set>(lp, flags, reg, v); }
int bcmx_port_phy_get(bcmx_lport_t lp, uint32_t flags, uint32_t reg, uint32_t* v) { return bcmx_lport_op<bcm_port_phy_get>(lp, flags, reg, v); }
int bcmx_port_mdix_set(bcmx_lport_t lp, int mode) { return bcmx_lport_op<bcm_port_mdix_set>(lp, mode); }
int bcmx_port_mdix_get(bcmx_lport_t lp, int* mode) { return bcmx_lport_op<bcm_port_mdix_get>(lp, mode); }
int bcmx_port_mdix_status_get(bcmx_lport_t lp, int* status) { return bcmx_lport_op<bcm_port_mdix_status_get>(lp, status); }
// The record is handed on as a non-const pointer, so the caller must supply writable storage even
// for a set.
int bcmx_port_medium_config_set(bcmx_lport_t lp, int medium, bcm_phy_config_t* c) { return bcmx_lport_op<bcm_port_medium_config_set>(lp, medium, c); }
int bcmx_port_medium_config_get(bcmx_lport_t lp, int medium, bcm_phy_config_t* c) { return bcmx_lport_op<bcm_port_medium_config_get>(lp, medium, c); }
int bcmx_port_medium_get(bcmx_lport_t lp, int* medium) { return bcmx_lport_op<bcm_port_medium_get>(lp, medium); }
int bcmx_port_loopback_set(bcmx_lport_t lp, int loopback) { return bcmx_lport_op<bcm_port_loopback_set>(lp, loopback); }
int bcmx_port_loopback_get(bcmx_lport_t lp, int* loopback) { return bcmx_lport_op<bcm_port_loopback_get>(lp, loopback); }
int bcmx_port_stp_set(bcmx_lport_t lp, int state) { return bcmx_lport_op<bcm_port_stp_set>(lp, state); }
int bcmx_port_stp_get(bcmx_lport_t lp, int* state) { return bcmx_lport_op<bcm_port_stp_get>(lp, state); }
int bcmx_port_discard_set(bcmx_lport_t lp, int mode) { return bcmx_lport_op<bcm_port_discard_set>(lp, mode); }
int bcmx_port_discard_get(bcmx_lport_t lp, int* mode) { return bcmx_lport_op<bcm_port_discard_get>(lp, mode); }
int bcmx_port_learn_set(bcmx_lport_t lp, uint32_t flags) { return bcmx_lport_op<bcm_port_learn_set>(lp, flags); }
int bcmx_port_learn_get(bcmx_lport_t lp, uint32_t* flags) { return bcmx_lport_op<bcm_port_learn_get>(lp, flags); }
// Carries two masks in one call, so a caller need not pair bcmx_port_learn_get with
// bcmx_port_learn_set to change single flags.
int bcmx_port_learn_modify(bcmx_lport_t lp, uint32_t add, uint32_t remove) { return bcmx_lport_op<bcm_port_learn_modify>(lp, add, remove); }
int bcmx_port_link_status_get(bcmx_lport_t lp, int* up) { return bcmx_lport_op<bcm_port_link_status_get>(lp, up); }
int bcmx_port_ifilter_set(bcmx_lport_t lp, int mode) { return bcmx_lport_op<bcm_port_ifilter_set>(lp, mode); }
int bcmx_port_ifilter_get(bcmx_lport_t lp, int* mode) { return bcmx_lport_op<bcm_port_ifilter_get>(lp, mode); }
int bcmx_port_vlan_member_set(bcmx_lport_t lp, uint32_t flags) { return bcmx_lport_op<bcm_port_vlan_member_set>(lp, flags); }
int bcmx_port_vlan_member_get(bcmx_lport_t lp, uint32_t* flags) { return bcmx_lport_op<bcm_port_vlan_member_get>(lp, flags); }
int bcmx_port_bpdu_enable_set(bcmx_lport_t lp, int enable) { return bcmx_lport_op<bcm_port_bpdu_enable_set>(lp, enable); }
int bcmx_port_bpdu_enable_get(bcmx_lport_t lp, int* enable) { return bcmx_lport_op<bcm_port_bpdu_enable_get>(lp, enable); }
int bcmx_port_tgid_get(bcmx_lport_t lp, int* tid, int* psc) { return bcmx_lport_op<bcm_port_tgid_get>(lp, tid, psc); }
int bcmx_port_pfm_set(bcmx_lport_t lp, int mode) { return bcmx_lport_op<bcm_port_pfm_set>(lp, mode); }
int bcmx_port_pfm_get(bcmx_lport_t lp, int* mode) { return bcmx_lport_op<bcm_port_pfm_get>(lp, mode); }
int bcmx_port_protocol_vlan_add(bcmx_lport_t lp, uint32_t frame, uint32_t ether, bcm_vlan_t vid) {
    // Only the low 16 bits of ether are passed on, so 0x10800 and 0x0800 name the same protocol.
    // The delete call must use the same mask, or the arguments of an add would not lead back to
    // its entry.
    return bcmx_lport_op<bcm_port_protocol_vlan_add>(lp, frame, ether & 0xffffu, vid);
}
int bcmx_port_protocol_vlan_delete(bcmx_lport_t lp, uint32_t frame, uint32_t ether) {
    return bcmx_lport_op<bcm_port_protocol_vlan_delete>(lp, frame, ether & 0xffffu);
}
int bcmx_port_protocol_vlan_delete_all(bcmx_lport_t lp) { return bcmx_lport_op<bcm_port_protocol_vlan_delete_all>(lp); }
int bcmx_port_rate_egress_set(bcmx_lport_t lp, uint32_t rate, uint32_t burst) { return bcmx_lport_op<bcm_port_rate_egress_set>(lp, rate, burst); }
int bcmx_port_rate_egress_get(bcmx_lport_t lp, uint32_t* rate, uint32_t* burst) { return bcmx_lport_op<bcm_port_rate_egress_get>(lp, rate, burst); }
int bcmx_port_rate_ingress_set(bcmx_lport_t lp, uint32_t rate, uint32_t burst) { return bcmx_lport_op<bcm_port_rate_ingress_set>(lp, rate, burst); }
int bcmx_port_rate_ingress_get(bcmx_lport_t lp, uint32_t* rate, uint32_t* burst) { return bcmx_lport_op<bcm_port_rate_ingress_get>(lp, rate, burst); }
int bcmx_port_dtag_mode_set(bcmx_lport_t lp, int mode) { return bcmx_lport_op<bcm_port_dtag_mode_set>(lp, mode); }
int bcmx_port_dtag_mode_get(bcmx_lport_t lp, int* mode) { return bcmx_lport_op<bcm_port_dtag_mode_get>(lp, mode); }
int bcmx_port_tpid_set(bcmx_lport_t lp, uint16_t tpid) { return bcmx_lport_op<bcm_port_tpid_set>(lp, tpid); }
int bcmx_port_tpid_get(bcmx_lport_t lp, uint16_t* tpid) { return bcmx_lport_op<bcm_port_tpid_get>(lp, tpid); }
int bcmx_port_inner_tpid_get(bcmx_lport_t lp, uint16_t* tpid) { return bcmx_lport_op<bcm_port_inner_tpid_get>(lp, tpid); }
int bcmx_port_cable_diag(bcmx_lport_t lp, phy_cable_diag_t* status) { return bcmx_lport_op<bcm_port_cable_diag>(lp, status); }
int bcmx_port_info_get(bcmx_lport_t lp, bcm_port_info_t* info) { return bcmx_lport_op<bcm_port_info_get>(lp, info); }
int bcmx_port_info_set(bcmx_lport_t lp, bcm_port_info_t* info) { return bcmx_lport_op<bcm_port_info_set>(lp, info); }
int bcmx_port_selective_get(bcmx_lport_t lp, bcm_port_info_t* info) { return bcmx_lport_op<bcm_port_selective_get>(lp, info); }
int bcmx_port_selective_set(bcmx_lport_t lp, bcm_port_info_t* info) { return bcmx_lport_op<bcm_port_selective_set>(lp, info); }
int bcmx_port_info_save(bcmx_lport_t lp, bcm_port_info_t* info) { return bcmx_lport_op<bcm_port_info_save>(lp, info); }
int bcmx_port_info_restore(bcmx_lport_t lp, bcm_port_info_t* info) { return bcmx_lport_op<bcm_port_info_restore>(lp, info); }

// ---------------------------------------------------------------- every port

int bcmx_port_dscp_map_set(bcmx_lport_t lp, int srccp, int mapcp, int prio) {
    // The helper takes one logical port or BCMX_LPORT_ALL and supplies the unit and port for each
    // call; the lambda only adds the map arguments.
    return bcmx_lport_or_all_set(lp, [&](int unit, bcm_port_t port) { return bcm_port_dscp_map_set(unit, port, srccp, mapcp, prio); });
}

int bcmx_port_dscp_map_get(bcmx_lport_t lp, int srccp, int* mapcp, int* prio) {
    // The every-port value names no table entry, so a single logical port takes the usual path and
    // only BCMX_LPORT_ALL goes on to ask the units.
    if (lp != BCMX_LPORT_ALL) return bcmx_lport_op<bcm_port_dscp_map_get>(lp, srccp, mapcp, prio);
    // The first unit that answers (or lacks the map) ends it with success.
    int rv = bcmx_units_get(bcmx_get_rule::LAST_RESULT, [&](int unit) {
        // Port -1 is passed in place of a single port, since the question is put to the unit as a
        // whole.
        int r = bcm_port_dscp_map_get(unit, -1, srccp, mapcp, prio);
        // Turning BCM_E_UNAVAIL into success means that a unit without the map does not make the
        // call fail.
        return r == BCM_E_UNAVAIL ? BCM_E_NONE : r;
    });
    // A positive result is folded into BCM_E_NONE; negative codes pass unchanged.
    return rv < 0 ? rv : BCM_E_NONE;
}

// ---------------------------------------------------------------- port sets

namespace {

// The port sets of bcm_port_config_t with their kind bits and the lists
// they fill, in the record's order.
struct port_set {
    // A member pointer, so one loop can pick this bitmap out of whichever unit's record it is
    // given.
    bcm_pbmp_t bcm_port_config_t::*pbmp;
    uint32_t kind;
    bcmx_lplist_t bcmx_port_config_t::*list;
};
// A row ties a bitmap, a kind bit and a list together. A new kind needs a row here and, to be
// selectable by kind, a place in the order array of bcmx_port_lplist_populate and in KINDS_ALL.
constexpr port_set port_sets[] = {
    {&bcm_port_config_t::fe, BCMX_PORT_LP_FE, &bcmx_port_config_t::fe},
    {&bcm_port_config_t::ge, BCMX_PORT_LP_GE, &bcmx_port_config_t::ge},
    {&bcm_port_config_t::xe, BCMX_PORT_LP_XE, &bcmx_port_config_t::xe},
    {&bcm_port_config_t::ether, BCMX_PORT_LP_E, &bcmx_port_config_t::e},
    {&bcm_port_config_t::hg, BCMX_PORT_LP_HG, &bcmx_port_config_t::hg},
    {&bcm_port_config_t::port, BCMX_PORT_LP_PORT, &bcmx_port_config_t::port},
    {&bcm_port_config_t::cpu, BCMX_PORT_LP_CPU, &bcmx_port_config_t::cpu},
    {&bcm_port_config_t::all, 0, &bcmx_port_config_t::all},  // never populated by kind
    {&bcm_port_config_t::stack1, BCMX_PORT_LP_STACK_INT, &bcmx_port_config_t::stack_int},
    {&bcm_port_config_t::stack2, BCMX_PORT_LP_STACK_EXT, &bcmx_port_config_t::stack_ext},
};
// Bits 1 to 9, nine in all, as many as the kinds in the order array below.
constexpr uint32_t KINDS_ALL = 0x3fe;

// Each attached unit's configuration in list order; the first failure of
// the read or of `fn` ends it.
template <typename F>
int each_unit_config(F&& fn) {
    // The count is read once, so a unit attached during the walk is not visited. The acquire load
    // pairs with the release store at attach, which makes the listed slots readable.
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        const int unit = bcmx_unit_list[i];
        // Fresh and zeroed for each unit, so no bit of the previous unit's sets can carry over.
        bcm_port_config_t config{};
        int rv = bcm_port_config_get(unit, &config);
        if (rv >= 0) rv = fn(unit, config);
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

}  // namespace

// Ports come out grouped by unit, then by kind: with units 0 and 1 and the GE and XE kinds, the
// order is unit 0 GE, unit 0 XE, unit 1 GE, unit 1 XE. On a failure the ports gathered so far stay
// in the list.
int bcmx_port_lplist_populate(bcmx_lplist_t* list, uint32_t kinds) {
    bcmx_lplist_clear(list);
    // Asking for all means the union of the nine kinds, not the unit's own `all` bitmap, which has
    // kind 0 and is passed over below.
    if (kinds & BCMX_PORT_LP_ALL) kinds |= KINDS_ALL;
    // The kinds in bit order, which is not the record's order.
    static constexpr uint32_t order[] = {BCMX_PORT_LP_FE,   BCMX_PORT_LP_GE,  BCMX_PORT_LP_XE,        BCMX_PORT_LP_HG,
                                         BCMX_PORT_LP_E,    BCMX_PORT_LP_PORT, BCMX_PORT_LP_CPU,      BCMX_PORT_LP_STACK_INT,
                                         BCMX_PORT_LP_STACK_EXT};
    return each_unit_config([&](int unit, const bcm_port_config_t& config) {
        for (uint32_t kind : order) {
            // Bits outside the order array are ignored. With no kind selected the list stays
            // empty, though each unit's configuration is still read.
            if ((kinds & kind) == 0) continue;
            for (const port_set& s : port_sets) {
                if (s.kind != kind) continue;
                // A port that is in two wanted sets, such as ge and ether, is passed once for
                // each.
                int rv = bcmx_lplist_pbmp_add(list, unit, config.*s.pbmp);
                if (rv < 0) return rv;
            }
        }
        // The cast gives this return the same type as the int rv above, which a lambda with a
        // deduced return type needs.
        return int(BCM_E_NONE);
    });
}

// Fills ten lists in one pass, each running over the units in list order. It ignores the kind
// bits, so the row with kind 0 is filled here too.
int bcmx_port_config_get(bcmx_port_config_t* config) {
    if (config == nullptr) return BCM_E_PARAM;
    // Cleared before any unit is read, since the loop below only appends. A failure part way
    // leaves the lists holding what was added so far.
    for (const port_set& s : port_sets) bcmx_lplist_clear(&(config->*s.list));
    return each_unit_config([&](int unit, const bcm_port_config_t& c) {
        for (const port_set& s : port_sets) {
            int rv = bcmx_lplist_pbmp_add(&(config->*s.list), unit, c.*s.pbmp);
            if (rv < 0) return rv;
        }
        return int(BCM_E_NONE);
    });
}

// ---------------------------------------------------------------- egress port set

namespace {

// The logical port's (module id, module port); -18 invalid, -4 without.
const bcmx_port_t* module_entry(bcmx_lport_t lp, int* rv) {
    const bcmx_port_t* e = bcmx_lport_entry(lp);
    *rv = e == nullptr ? BCM_E_PORT : (e->modid < 0 || e->modport < 0) ? BCM_E_PARAM : BCM_E_NONE;
    return *rv < 0 ? nullptr : e;
}

}  // namespace

// The unnamed int argument has no effect. The source port is named by module id and module port
// because the same pair is sent to every unit, where a local port number would mean a different
// port. On a unit with two module ids, the first being 4, port 33 goes out as module port 1 of
// module 5.
int bcmx_port_egress_set(bcmx_lport_t lp, int, bcmx_lplist_t list) {
    int rv = BCM_E_NONE;
    const bcmx_port_t* e = module_entry(lp, &rv);
    if (e == nullptr) return rv;
    // Every unit gets its bitmap, an empty one too; the first failure ends.
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        const int unit = bcmx_unit_list[i];
        bcm_pbmp_t pbmp = 0;
        bcmx_lplist_to_pbmp(&list, unit, &pbmp);
        // Module port comes before module id here. Units earlier in the list have already taken
        // the new setting when a later one fails.
        rv = bcm_port_egress_set(unit, e->modport, e->modid, pbmp);
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

// Joins the egress sets that the units report for one source port into a single list, the reverse
// of bcmx_port_egress_set. The unnamed int has no effect here either.
int bcmx_port_egress_get(bcmx_lport_t lp, int, bcmx_lplist_t* list) {
    int rv = BCM_E_NONE;
    const bcmx_port_t* e = module_entry(lp, &rv);
    if (e == nullptr) return rv;
    // Tested after the port, so a bad logical port is reported first; on either error no list is
    // touched.
    if (list == nullptr) return BCM_E_PARAM;
    bcmx_lplist_clear(list);
    // Units that fail, and appends that fail, are left out silently.
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        const int unit = bcmx_unit_list[i];
        bcm_pbmp_t pbmp = 0;
        if (bcm_port_egress_get(unit, e->modport, e->modid, &pbmp) == BCM_E_NONE) bcmx_lplist_pbmp_add(list, unit, pbmp);
    }
    // Success is returned even when no unit answered; the list is then empty.
    return BCM_E_NONE;
}
