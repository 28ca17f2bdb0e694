// Stand-ins of the feature managers until they land; this file goes in the
// commit that brings the real managers, so the two can never both link.
// Inits do nothing; every call that would change a setting answers
// MGR_E_UNAVAILABLE; reads answer nothing configured. The items of managers
// not there yet are held as they are, so saved settings survive.
#include "managers/managers.h"
#include "core/settings_items.h"

namespace {
// The starting bytes spell 1 when read low byte first, the VLAN id that the defaults in
// mgmtvlan.cpp also use. The array length must stay equal to the size passed to
// serialize_held_bytes below.
uint8_t mgmtvlan_held[4] = {1, 0, 0, 0};
}  // namespace

void vyx_vlanmgr_init() { }
// Mode 0 is 802.1Q, so the multicast manager's chip_vid keeps a group's own VLAN id: a group in
// VLAN 20 stays in 20 and is not folded into VLAN 1.
int vyx_vlanmgr_mode_get() { return 0; }
int vyx_vlanmgr_mode_set(int mode, int flags) { return MGR_E_UNAVAILABLE; }
// No VLAN exists, not even 1, so vlan_allows in the multicast manager is false for every record
// and mcastmgr_addr_add cannot store a group.
int vyx_vlanmgr_exists(int vid) { return 0; }
int vyx_vlanmgr_port_is_member(int vid, int uport) { return 0; }
int vyx_vlanmgr_delete_all() { return MGR_E_UNAVAILABLE; }
int vyx_vlanmgr_hw_create(int vid) { return MGR_E_UNAVAILABLE; }
int vyx_vlanmgr_set_named(const vyx_vlan_named_t* rec, int flags) { return MGR_E_UNAVAILABLE; }
// The bitmap is left as it came in, so the caller must have cleared it before reading it.
int vyx_vlanmgr_lports_to_upbmp(const bcmx_lplist_t* list, upbmp* bmp) { return 0; }
int vyx_vlanmgr_pvlan_group_set(int group, const char* name, const upbmp* members) { return MGR_E_UNAVAILABLE; }
int vyx_vlanmgr_count_get() { return 0; }
// With a count of 0 no index is valid; -7 is returned for each one and the name buffer is not
// written.
int vyx_vlanmgr_name_get_by_index(int index, char* name) { return -7; }
// Unlike the name lookup this answers 0 for any index, so a walk has to be bounded by the count
// and not by this result.
int vyx_vlanmgr_members_get_by_index(int index, upbmp* members) { return 0; }
int vyx_vlanmgr_protected_port_set(bcmx_lport_t port, int flag) { return MGR_E_UNAVAILABLE; }
// The 0 comes back without a write to the flag: a caller that preset it to 0 reads 0, one that
// left it unset reads garbage. The other getters here with output pointers behave the same way.
int vyx_vlanmgr_protected_port_get(bcmx_lport_t port, int* flag) { return 0; }
int vyx_vlanmgr_drop_non1q_set(bcmx_lport_t port, int flag) { return MGR_E_UNAVAILABLE; }
int vyx_vlanmgr_drop_non1q_get(bcmx_lport_t port, int* flag) { return 0; }
int vyx_vlanmgr_ingress_filter_set(int port, int mode) { return MGR_E_UNAVAILABLE; }
int vyx_vlanmgr_ingress_filter_get(int port, int* mode) { return 0; }
void fdbmgr_init() { }
int fdbmgr_static_count_get() { return 0; }
int fdbmgr_static_get(int index, bcmx_l2_addr_t* addr) { return 0; }
int fdbmgr_static_add(const bcmx_l2_addr_t* addr) { return MGR_E_UNAVAILABLE; }
int fdbmgr_static_delete(const bcmx_l2_addr_t* addr) { return MGR_E_UNAVAILABLE; }
int fdbmgr_static_exists(const bcmx_l2_addr_t* addr) { return 0; }
int vyx_secmacmgr_l2addr_count_get() { return 0; }
// Here 0 means no entry, as in macguard.cpp for an index at or past the count, so the record must
// not be used.
int vyx_secmacmgr_l2addr_get(int index, bcmx_l2_addr_t* addr) { return 0; }
int vyx_secmacmgr_l2addr_add(const bcmx_l2_addr_t* addr) { return MGR_E_UNAVAILABLE; }
int vyx_secmacmgr_l2addr_delete(const bcmx_l2_addr_t* addr) { return MGR_E_UNAVAILABLE; }
int vyx_secmacmgr_l2addr_exists(const bcmx_l2_addr_t* addr) { return 0; }
int vyx_secmacmgr_l2addr_maxnum_set(int max) { return MGR_E_UNAVAILABLE; }
int vyx_secmacmgr_l2addr_maxnum_get(int* max) { return 0; }
int vyx_secmacmgr_enable_set(int mode) { return MGR_E_UNAVAILABLE; }
int vyx_secmacmgr_enable_get(int* mode) { return 0; }
int vyx_secmacmgr_port_mode_set(bcmx_lport_t port, int mode) { return MGR_E_UNAVAILABLE; }
int vyx_secmacmgr_port_mode_get(bcmx_lport_t port, int* mode) { return 0; }
// Answers 0 because this init has a result, and a caller that checks it can go on.
int lockport_init() { return 0; }
int lockport_mode_set(bcmx_lport_t port, int mode, int limit) { return MGR_E_UNAVAILABLE; }
int lockport_mode_get(bcmx_lport_t port, int* mode, int* limit) { return 0; }
int lockport_maclist_add(bcmx_lport_t port, const uint8_t mac[6]) { return MGR_E_UNAVAILABLE; }
int lockport_static_get(int index, bcmx_lport_t* lport, int* port, uint8_t mac[6]) { return -1; }
int lockport_static_count_set(int total) { return MGR_E_UNAVAILABLE; }
int lockport_static_count_get(bcmx_lport_t port) { return 0; }
void qosmgr_init() { }
int qosmgr_mode_set(int mode) { return MGR_E_UNAVAILABLE; }
int qosmgr_mode_get(int* mode) { return 0; }
int qos_port_mod_priority_by_index(int port_index, int priority) { return MGR_E_UNAVAILABLE; }
int qosmgr_port_priority_get_by_index(int port_index, int* priority) { return 0; }
int qosmgr_dscp_base_set_by_index(int dscp, int priority) { return MGR_E_UNAVAILABLE; }
int qosmgr_dscp_base_get_by_index(int dscp, int* priority) { return 0; }
int qosmgr_tos_base_set_by_index(int tos, int priority) { return MGR_E_UNAVAILABLE; }
int qosmgr_tos_base_get_by_index(int tos, int* priority) { return 0; }
// An empty rule list: loops up to this count never reach the by-index calls below.
int qosmgr_ip_base_cnt_get() { return 0; }
int qosmgr_ip_base_add(uint32_t addr, uint32_t mask, int priority) { return MGR_E_UNAVAILABLE; }
int qosmgr_ip_base_delete_by_index(int index) { return MGR_E_UNAVAILABLE; }
int qosmgr_ip_base_get_by_index(int index, uint32_t* addr, uint32_t* mask, int* priority) { return 0; }
int mgmtvlan_serializer(int op, const serialize_access* access) {
    // Size 4 and version 2 equal MGMTVLAN_SIZE and MGMTVLAN_VERSION in mgmtvlan.cpp; keep them in
    // step so that saved bytes fit either definition. No range check or CPU port move is done
    // here.
    return serialize_held_bytes(op, access, mgmtvlan_held, 4, 2);
}
