// Stand-ins for the VLANs family until it is built.
#include "switchapi/vlan.h"

#include "switchapi/dispatch.h"

// Routes every public VLAN call through bcm_dispatch_call, using a slot constant of its own and
// the unit number. The variadic signature lets callers pass their full argument lists, but those
// arguments stop here: only the unit travels on. The bcm_robo_ half of the file touches no
// hardware and no memory; it reports BCM_E_UNAVAIL for everything but init. Since no state is
// kept, the calls may come in any order with the same answers.
int bcm_vlan_control_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_control_get, unit); }
int bcm_vlan_control_port_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_control_port_get, unit); }
int bcm_vlan_control_port_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_control_port_set, unit); }
int bcm_vlan_control_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_control_set, unit); }
// The ellipsis switches off compile-time checking of everything after the unit, so a wrong count
// or type of arguments compiles without complaint in this and the other wrappers.
int bcm_vlan_create(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_create, unit); }
int bcm_vlan_default_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_default_get, unit); }
int bcm_vlan_default_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_default_set, unit); }
int bcm_vlan_destroy(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_destroy, unit); }
int bcm_vlan_destroy_all(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_destroy_all, unit); }
int bcm_vlan_dtag_add(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_dtag_add, unit); }
int bcm_vlan_dtag_delete(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_dtag_delete, unit); }
int bcm_vlan_dtag_delete_all(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_dtag_delete_all, unit); }
// The slot constant has to match the function name. All slots here share the type bcm_unavail_f,
// so the compiler would not notice two of them being swapped.
int bcm_vlan_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_init, unit); }
int bcm_vlan_list(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_list, unit); }
int bcm_vlan_list_by_pbmp(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_list_by_pbmp, unit); }
int bcm_vlan_list_destroy(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_list_destroy, unit); }
int bcm_vlan_mac_add(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_mac_add, unit); }
int bcm_vlan_mac_delete(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_mac_delete, unit); }
int bcm_vlan_mac_delete_all(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_mac_delete_all, unit); }
int bcm_vlan_port_add(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_port_add, unit); }
int bcm_vlan_port_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_port_get, unit); }
int bcm_vlan_port_remove(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_port_remove, unit); }
int bcm_vlan_stg_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_stg_get, unit); }
int bcm_vlan_stg_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_stg_set, unit); }
int bcm_vlan_stp_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_stp_get, unit); }
int bcm_vlan_stp_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_stp_set, unit); }
int bcm_vlan_translate_add(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_translate_add, unit); }
int bcm_vlan_translate_delete(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_translate_delete, unit); }
int bcm_vlan_translate_delete_all(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_vlan_translate_delete_all, unit); }

// The getters do not write their outputs. A caller that presets a variable to 5 and ignores the
// return code goes on with 5, not with a value from the chip.
int bcm_robo_vlan_control_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_control_port_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_control_port_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_control_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_create(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_default_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_default_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_destroy(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_destroy_all(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_dtag_add(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_dtag_delete(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_dtag_delete_all(int, ...) { return BCM_E_UNAVAIL; }
// Succeeds although nothing is set up, so an init sequence can go on. Success here does not mean
// that the other VLAN calls work: bcm_robo_vlan_create still gives BCM_E_UNAVAIL afterwards.
int bcm_robo_vlan_init(int, ...) { return BCM_E_NONE; }
// No list is built and the caller's list pointer and count stay untouched, so there is nothing to
// walk or release after this call.
int bcm_robo_vlan_list(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_list_by_pbmp(int, ...) { return BCM_E_UNAVAIL; }
// Frees nothing, whatever list is passed in; the argument is not even looked at.
int bcm_robo_vlan_list_destroy(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_mac_add(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_mac_delete(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_mac_delete_all(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_port_add(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_port_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_port_remove(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_stg_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_stg_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_stp_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_stp_set(int, ...) { return BCM_E_UNAVAIL; }
// The translate calls store no entry, so an add followed by a delete gives BCM_E_UNAVAIL twice.
int bcm_robo_vlan_translate_add(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_translate_delete(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_vlan_translate_delete_all(int, ...) { return BCM_E_UNAVAIL; }
