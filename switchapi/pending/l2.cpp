// Stand-ins for the L2 address table family until it is built.
#include "switchapi/l2.h"

#include "switchapi/dispatch.h"

// Sends each public address-table call to the dispatcher with its slot and unit, dropping further
// arguments such as addresses, VLANs or ports. The bcm_robo functions below work without any table
// or shared state, so no call affects a later one. Init is the one that reports success; every
// other operation answers BCM_E_UNAVAIL.
int bcm_l2_addr_add(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_add, unit); }
int bcm_l2_addr_delete(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_delete, unit); }
int bcm_l2_addr_delete_by_mac(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_delete_by_mac, unit); }
int bcm_l2_addr_delete_by_mac_port(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_delete_by_mac_port, unit); }
int bcm_l2_addr_delete_by_port(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_delete_by_port, unit); }
int bcm_l2_addr_delete_by_trunk(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_delete_by_trunk, unit); }
int bcm_l2_addr_delete_by_vlan(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_delete_by_vlan, unit); }
int bcm_l2_addr_delete_by_vlan_port(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_delete_by_vlan_port, unit); }
int bcm_l2_addr_delete_by_vlan_trunk(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_delete_by_vlan_trunk, unit); }
int bcm_l2_addr_freeze(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_freeze, unit); }
// The variadic form turns off argument checking: a wrong type or a missing pointer compiles here,
// and would show up only once the parameters are typed.
int bcm_l2_addr_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_get, unit); }
int bcm_l2_addr_register(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_register, unit); }
int bcm_l2_addr_thaw(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_thaw, unit); }
int bcm_l2_addr_unregister(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_addr_unregister, unit); }
int bcm_l2_age_timer_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_age_timer_get, unit); }
int bcm_l2_age_timer_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_age_timer_set, unit); }
int bcm_l2_bpdu_count(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_bpdu_count, unit); }
int bcm_l2_bpdu_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_bpdu_get, unit); }
int bcm_l2_bpdu_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_bpdu_set, unit); }
int bcm_l2_cache_delete(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_cache_delete, unit); }
int bcm_l2_cache_delete_all(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_cache_delete_all, unit); }
int bcm_l2_cache_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_cache_get, unit); }
int bcm_l2_cache_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_cache_init, unit); }
int bcm_l2_cache_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_cache_set, unit); }
int bcm_l2_cache_size_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_cache_size_get, unit); }
int bcm_l2_clear(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_clear, unit); }
int bcm_l2_conflict_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_conflict_get, unit); }
int bcm_l2_detach(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_detach, unit); }
// The slot name must match the function name, since it alone selects the operation; a wrong but
// existing slot would still compile.
int bcm_l2_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_init, unit); }
int bcm_l2_key_dump(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_key_dump, unit); }
int bcm_l2_port_native(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_l2_port_native, unit); }

// The entry is not stored, and a caller that ignores the result would wrongly count the address as
// present.
int bcm_robo_l2_addr_add(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_addr_delete(int, ...) { return BCM_E_UNAVAIL; }
// The error means that no search took place. It must not be read as the address being absent or as
// the entry having been removed.
int bcm_robo_l2_addr_delete_by_mac(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_addr_delete_by_mac_port(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_addr_delete_by_port(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_addr_delete_by_trunk(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_addr_delete_by_vlan(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_addr_delete_by_vlan_port(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_addr_delete_by_vlan_trunk(int, ...) { return BCM_E_UNAVAIL; }
// Freeze and thaw both refuse, so no frozen state exists that a caller would have to undo after
// the error.
int bcm_robo_l2_addr_freeze(int, ...) { return BCM_E_UNAVAIL; }
// The caller's record is not filled in, so its contents after this call are whatever they were
// before.
int bcm_robo_l2_addr_get(int, ...) { return BCM_E_UNAVAIL; }
// The callback is not kept, so registering brings no address events, and the unregister call below
// has nothing to remove.
int bcm_robo_l2_addr_register(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_addr_thaw(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_addr_unregister(int, ...) { return BCM_E_UNAVAIL; }
// No age is written out; a caller that prints or compares the timer must test the result first.
int bcm_robo_l2_age_timer_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_age_timer_set(int, ...) { return BCM_E_UNAVAIL; }
// Gives no count, so a loop bounded by it must not start from an uninitialised variable.
int bcm_robo_l2_bpdu_count(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_bpdu_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_bpdu_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_cache_delete(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_cache_delete_all(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_cache_get(int, ...) { return BCM_E_UNAVAIL; }
// Unlike bcm_robo_l2_init, this initialiser reports an error, so code that runs both must treat
// their results differently.
int bcm_robo_l2_cache_init(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_cache_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_cache_size_get(int, ...) { return BCM_E_UNAVAIL; }
// Nothing is erased, so this cannot be relied on to bring the table to a known empty state.
int bcm_robo_l2_clear(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_conflict_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_l2_detach(int, ...) { return BCM_E_UNAVAIL; }
// Returns success without preparing a table, so it does not imply that the add, get or delete
// calls will work afterwards.
int bcm_robo_l2_init(int, ...) { return BCM_E_NONE; }
int bcm_robo_l2_key_dump(int, ...) { return BCM_E_UNAVAIL; }
// Yields the error code rather than a yes or no, so a plain truth test on the result would take
// any nonzero error for yes.
int bcm_robo_l2_port_native(int, ...) { return BCM_E_UNAVAIL; }
