// The VLAN family of the logical-port API, one line per operation in the
// form its table gives it (L logical port, U all units, G first answer,
// lists).
#include "lport/bcmx_vlan.h"

#include "lport/bcmx_forms.h"

namespace {

// Merge rules of this family: create and port add take an existing VLAN
// (-8) as done, destroy a missing one (-7); -16 counts for all of them.
constexpr uint32_t EXISTS_OK = bcmx_code_bit(BCM_E_EXISTS);
constexpr uint32_t MISSING_OK = BCMX_SET_NOT_FOUND_IGNORED;
// The three reads made through bcmx_get all name this rule, so they settle on an answer in the
// same way.
constexpr auto FIRST = bcmx_get_rule::NOT_FOUND;

// L with the VLAN id before the logical port.
template <auto Op, typename... A>
int vid_lport_op(bcm_vlan_t vid, bcmx_lport_t lport, A... a) {
    // The unit operations used here want the VLAN id between unit and port, so the lambda puts it
    // there. Setting state 3 for VLAN 5 on a logical port that is port 7 of unit 0 becomes Op(0,
    // 5, 7, 3). All of these are integers, so a swapped order would still compile.
    return bcmx_lport_call(lport, BCM_E_PORT, [&](int unit, bcm_port_t port) { return Op(unit, vid, port, a...); });
}

}  // namespace

int bcmx_vlan_create(bcm_vlan_t vid) { return bcmx_set<bcm_vlan_create, EXISTS_OK>(vid); }
int bcmx_vlan_destroy(bcm_vlan_t vid) { return bcmx_set<bcm_vlan_destroy, MISSING_OK>(vid); }
// Takes the same rule as port remove and port get, so a unit's failure is not excused here the way
// bcmx_vlan_destroy excuses a missing VLAN.
int bcmx_vlan_destroy_all() { return bcmx_set<bcm_vlan_destroy_all, BCMX_SET_ALL_COUNT>(); }
// The transmit look-up asks this for the VLAN of an untagged frame and uses BCM_VLAN_DEFAULT
// instead when the answer is negative.
int bcmx_vlan_default_get(bcm_vlan_t* vid) { return bcmx_get<bcm_vlan_default_get, FIRST>(vid); }
// A set that names no rule, like this one, is merged by the default of bcmx_set.
int bcmx_vlan_default_set(bcm_vlan_t vid) { return bcmx_set<bcm_vlan_default_set>(vid); }
int bcmx_vlan_stg_get(bcm_vlan_t vid, bcm_stg_t* stg) { return bcmx_get<bcm_vlan_stg_get, FIRST>(vid, stg); }
int bcmx_vlan_stg_set(bcm_vlan_t vid, bcm_stg_t stg) { return bcmx_set<bcm_vlan_stg_set>(vid, stg); }
int bcmx_vlan_stp_set(bcm_vlan_t vid, bcmx_lport_t lport, int state) { return vid_lport_op<bcm_vlan_stp_set>(vid, lport, state); }
int bcmx_vlan_stp_get(bcm_vlan_t vid, bcmx_lport_t lport, int* state) { return vid_lport_op<bcm_vlan_stp_get>(vid, lport, state); }
int bcmx_vlan_mac_add(const uint8_t* mac, bcm_vlan_t vid, int prio) { return bcmx_set<bcm_vlan_mac_add>(mac, vid, prio); }
// The MAC alone names the entry to remove; the VLAN and priority given at the add are not needed.
int bcmx_vlan_mac_delete(const uint8_t* mac) { return bcmx_set<bcm_vlan_mac_delete>(mac); }
int bcmx_vlan_mac_delete_all() { return bcmx_set<bcm_vlan_mac_delete_all>(); }
// Written only on the unit that owns lport, whereas the matching delete_all goes to every unit.
int bcmx_vlan_translate_add(bcmx_lport_t lport, bcm_vlan_t old_vid, bcm_vlan_t new_vid, int prio) {
    return bcmx_lport_op<bcm_vlan_translate_add>(lport, old_vid, new_vid, prio);
}
int bcmx_vlan_translate_delete(bcmx_lport_t lport, bcm_vlan_t old_vid) { return bcmx_lport_op<bcm_vlan_translate_delete>(lport, old_vid); }
int bcmx_vlan_translate_delete_all() { return bcmx_set<bcm_vlan_translate_delete_all>(); }
int bcmx_vlan_egress_translate_add(bcmx_lport_t lport, bcm_vlan_t old_vid, bcm_vlan_t new_vid, int prio) {
    return bcmx_lport_op<bcm_vlan_egress_translate_add>(lport, old_vid, new_vid, prio);
}
int bcmx_vlan_egress_translate_delete(bcmx_lport_t lport, bcm_vlan_t old_vid) {
    return bcmx_lport_op<bcm_vlan_egress_translate_delete>(lport, old_vid);
}
int bcmx_vlan_egress_translate_delete_all() { return bcmx_set<bcm_vlan_egress_translate_delete_all>(); }
// Inner comes before outer, and both have the same type, so the compiler will not catch a caller
// that swaps them.
int bcmx_vlan_dtag_add(bcmx_lport_t lport, bcm_vlan_t inner_vid, bcm_vlan_t outer_vid, int prio) {
    return bcmx_lport_op<bcm_vlan_dtag_add>(lport, inner_vid, outer_vid, prio);
}
int bcmx_vlan_dtag_delete(bcmx_lport_t lport, bcm_vlan_t vid) { return bcmx_lport_op<bcm_vlan_dtag_delete>(lport, vid); }
int bcmx_vlan_dtag_delete_all() { return bcmx_set<bcm_vlan_dtag_delete_all>(); }
// Nothing here compares first with last; both bounds reach the unit as given.
int bcmx_vlan_translate_range_add(bcmx_lport_t lport, bcm_vlan_t first, bcm_vlan_t last, bcm_vlan_t new_vid, int prio) {
    return bcmx_lport_op<bcm_vlan_translate_range_add>(lport, first, last, new_vid, prio);
}
int bcmx_vlan_translate_range_delete(bcmx_lport_t lport, bcm_vlan_t first, bcm_vlan_t last) {
    return bcmx_lport_op<bcm_vlan_translate_range_delete>(lport, first, last);
}
int bcmx_vlan_translate_range_delete_all() { return bcmx_set<bcm_vlan_translate_range_delete_all>(); }
int bcmx_vlan_dtag_range_add(bcmx_lport_t lport, bcm_vlan_t first, bcm_vlan_t last, bcm_vlan_t outer_vid, int prio) {
    return bcmx_lport_op<bcm_vlan_dtag_range_add>(lport, first, last, outer_vid, prio);
}
int bcmx_vlan_dtag_range_delete(bcmx_lport_t lport, bcm_vlan_t first, bcm_vlan_t last) {
    return bcmx_lport_op<bcm_vlan_dtag_range_delete>(lport, first, last);
}
int bcmx_vlan_dtag_range_delete_all() { return bcmx_set<bcm_vlan_dtag_range_delete_all>(); }
int bcmx_vlan_ip4_add(uint32_t addr, uint32_t mask, bcm_vlan_t vid, int prio) { return bcmx_set<bcm_vlan_ip4_add>(addr, mask, vid, prio); }
// Address and mask together name the entry, so a delete has to repeat both values of its add.
int bcmx_vlan_ip4_delete(uint32_t addr, uint32_t mask) { return bcmx_set<bcm_vlan_ip4_delete>(addr, mask); }
int bcmx_vlan_ip4_delete_all() { return bcmx_set<bcm_vlan_ip4_delete_all>(); }
int bcmx_vlan_ip_add(bcm_vlan_ip_t* subnet) { return bcmx_set<bcm_vlan_ip_add>(subnet); }
int bcmx_vlan_ip_delete(bcm_vlan_ip_t* subnet) { return bcmx_set<bcm_vlan_ip_delete>(subnet); }
int bcmx_vlan_ip_delete_all() { return bcmx_set<bcm_vlan_ip_delete_all>(); }
int bcmx_vlan_control_set(int type, int value) { return bcmx_set<bcm_vlan_control_set>(type, value); }
int bcmx_vlan_control_get(int type, int* value) { return bcmx_get<bcm_vlan_control_get, FIRST>(type, value); }
int bcmx_vlan_control_port_get(bcmx_lport_t lport, int type, int* value) {
    return bcmx_lport_op<bcm_vlan_control_port_get>(lport, type, value);
}
int bcmx_vlan_control_port_set(bcmx_lport_t lport, int type, int value) {
    // The header's -3 for every port is why this set does not go through bcmx_lport_op as the get
    // above does; type and value are the same for each port reached.
    return bcmx_lport_or_all_set(lport, [&](int unit, bcm_port_t port) { return bcm_vlan_control_port_set(unit, port, type, value); });
}

// ---------------------------------------------------------------- list forms

int bcmx_vlan_port_add(bcm_vlan_t vid, bcmx_lplist_t members, bcmx_lplist_t untagged) {
    // A unit without members in the list is skipped, whatever its untagged
    // bitmap holds.
    return bcmx_units_set(EXISTS_OK, BCM_E_NONE, bcmx_list_units(&members, [&](int unit, bcm_pbmp_t pbmp) {
                              // The untagged list only marks how members leave: a port in both
                              // lists is untagged, a port in members alone is tagged.
                              // cpu_port_vlan_add relies on this by passing an empty untagged
                              // list, which leaves ubmp at 0 and makes the CPU port a tagged
                              // member.
                              bcm_pbmp_t ubmp = 0;
                              bcmx_lplist_to_pbmp(&untagged, unit, &ubmp);
                              return bcm_vlan_port_add(unit, vid, pbmp, ubmp);
                          }));
}

int bcmx_vlan_port_remove(bcm_vlan_t vid, bcmx_lplist_t members) {
    // Ports leave whether they were tagged or untagged, so one list is enough. Units without a
    // port in it are skipped, as in port add.
    return bcmx_units_set(BCMX_SET_ALL_COUNT, BCM_E_NONE, bcmx_list_units(&members, [&](int unit, bcm_pbmp_t pbmp) {
                              return bcm_vlan_port_remove(unit, vid, pbmp);
                          }));
}

int bcmx_vlan_port_get(bcm_vlan_t vid, bcmx_lplist_t* members, bcmx_lplist_t* untagged) {
    // Both lists are emptied before the first unit is asked, so earlier contents are lost even if
    // the call then fails. After a negative answer they may hold the ports of some units only.
    bcmx_lplist_clear(members);
    bcmx_lplist_clear(untagged);
    // A failing unit adds nothing; its failure is the answer even when
    // other units answered.
    return bcmx_units_set(BCMX_SET_ALL_COUNT, BCM_E_NONE, [&](int unit) {
        bcm_pbmp_t pbmp = 0, ubmp = 0;
        int rv = bcm_vlan_port_get(unit, vid, &pbmp, &ubmp);
        if (rv < 0) return rv;
        // Members gets tagged and untagged ports alike. With pbmp 0x6 and ubmp 0x4, ports 1 and 2
        // join members and port 2 also joins untagged, so port 1 is the tagged one.
        rv = bcmx_lplist_pbmp_add(members, unit, pbmp);
        if (rv < 0) return rv;
        return bcmx_lplist_pbmp_add(untagged, unit, ubmp);
    });
}
