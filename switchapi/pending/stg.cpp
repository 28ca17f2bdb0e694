// Stand-ins for the spanning-tree groups family until it is built.
#include "switchapi/stg.h"

#include "switchapi/dispatch.h"

// Stands in for spanning-tree group management, with no groups, default group or VLAN lists behind
// it. Each wrapper forwards its unit and slot to bcm_dispatch_call, and most bcm_robo_stg_
// functions return BCM_E_UNAVAIL. Two return success instead, init and stp_set, although they
// change nothing.
int bcm_stg_clear(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_clear, unit); }
int bcm_stg_count_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_count_get, unit); }
int bcm_stg_create(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_create, unit); }
int bcm_stg_create_id(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_create_id, unit); }
int bcm_stg_default_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_default_get, unit); }
int bcm_stg_default_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_default_set, unit); }
int bcm_stg_destroy(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_destroy, unit); }
int bcm_stg_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_init, unit); }
int bcm_stg_list(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_list, unit); }
// Destroys a list handed out by bcm_stg_list, by name at least, but the list pointer itself is not
// forwarded from here.
int bcm_stg_list_destroy(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_list_destroy, unit); }
int bcm_stg_stp_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_stp_get, unit); }
int bcm_stg_stp_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_stp_set, unit); }
int bcm_stg_vlan_add(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_vlan_add, unit); }
int bcm_stg_vlan_list(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_vlan_list, unit); }
int bcm_stg_vlan_list_destroy(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_vlan_list_destroy, unit); }
int bcm_stg_vlan_remove(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_vlan_remove, unit); }
int bcm_stg_vlan_remove_all(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_stg_vlan_remove_all, unit); }

int bcm_robo_stg_clear(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_stg_count_get(int, ...) { return BCM_E_UNAVAIL; }
// No group is made and no identifier is written, so the caller must not use its group variable
// after this result.
int bcm_robo_stg_create(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_stg_create_id(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_stg_default_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_stg_default_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_stg_destroy(int, ...) { return BCM_E_UNAVAIL; }
// Success without creating a default group: bcm_robo_stg_default_get still returns BCM_E_UNAVAIL
// afterwards.
int bcm_robo_stg_init(int, ...) { return BCM_E_NONE; }
int bcm_robo_stg_list(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_stg_list_destroy(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_stg_stp_get(int, ...) { return BCM_E_UNAVAIL; }
// Reports success although the state is neither applied nor stored. It gives BCM_E_NONE for any
// group, port and state, and bcm_robo_stg_stp_get cannot confirm the change because it returns
// BCM_E_UNAVAIL.
int bcm_robo_stg_stp_set(int, ...) { return BCM_E_NONE; }
int bcm_robo_stg_vlan_add(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_stg_vlan_list(int, ...) { return BCM_E_UNAVAIL; }
// Nothing is released here. As bcm_robo_stg_vlan_list supplies no list, a caller that checks its
// result has none to pass.
int bcm_robo_stg_vlan_list_destroy(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_stg_vlan_remove(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_stg_vlan_remove_all(int, ...) { return BCM_E_UNAVAIL; }
