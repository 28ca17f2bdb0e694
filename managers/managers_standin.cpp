// Stand-ins of the feature managers until they land; this file goes in the
// commit that brings the real managers, so the two can never both link.
// Inits do nothing; every call that would change a setting answers
// MGR_E_UNAVAILABLE; reads answer nothing configured. The items of managers
// not there yet are held as they are, so saved settings survive.
#include "managers/managers.h"
#include "core/settings_items.h"

namespace {
char sysname_held[256], syslocate_held[256], syscontact_held[256];
}  // namespace

void portmgr_init() { }
int portmgr_pvid_init() { return 0; }
int portmgr_pvid_set(int port_index, int pvid) { return MGR_E_UNAVAILABLE; }
int portmgr_pvid_get(int port_index) { return 0; }
void fdbmgr_init() { }
int fdbmgr_static_count_get() { return 0; }
int fdbmgr_static_get(int index, bcmx_l2_addr_t* addr) { return 0; }
int fdbmgr_static_add(const bcmx_l2_addr_t* addr) { return MGR_E_UNAVAILABLE; }
int fdbmgr_static_delete(const bcmx_l2_addr_t* addr) { return MGR_E_UNAVAILABLE; }
int fdbmgr_static_exists(const bcmx_l2_addr_t* addr) { return 0; }
int vyx_secmacmgr_l2addr_count_get() { return 0; }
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
int lockport_init() { return 0; }
int lockport_mode_set(bcmx_lport_t port, int mode, int limit) { return MGR_E_UNAVAILABLE; }
int lockport_mode_get(bcmx_lport_t port, int* mode, int* limit) { return 0; }
int lockport_maclist_add(bcmx_lport_t port, const uint8_t mac[6]) { return MGR_E_UNAVAILABLE; }
int lockport_static_get(int index, bcmx_lport_t* lport, int* port, uint8_t mac[6]) { return -1; }
int lockport_static_count_set(int total) { return MGR_E_UNAVAILABLE; }
int lockport_static_count_get(bcmx_lport_t port) { return 0; }
void trunkmgr_init() { }
int trunkmgr_trunk_set(int tid, const upbmp* members) { return MGR_E_UNAVAILABLE; }
int trunkmgr_trunk_clear_all() { return MGR_E_UNAVAILABLE; }
int trunkmgr_trunk_members_get(int tid, upbmp* members) { return 0; }
int trunk_l2_flush_on_change(int tid, uint32_t bmp0, uint32_t bmp1) { return MGR_E_UNAVAILABLE; }
int mcastmgr_delete_all() { return MGR_E_UNAVAILABLE; }
int mcastmgr_vlan_port_is_member(int vid, int uport) { return 0; }
int mcastmgr_addr_add(const mcastmgr_addr_t* rec) { return MGR_E_UNAVAILABLE; }
int mcastmgr_get_by_index(int index, mcastmgr_addr_t* rec) { return -11; }
void qosmgr_init() { }
int qosmgr_mode_set(int mode) { return MGR_E_UNAVAILABLE; }
int qosmgr_mode_get(int* mode) { return 0; }
int qos_port_mod_priority_by_index(int port_index, int priority) { return MGR_E_UNAVAILABLE; }
int qosmgr_port_priority_get_by_index(int port_index, int* priority) { return 0; }
int qosmgr_dscp_base_set_by_index(int dscp, int priority) { return MGR_E_UNAVAILABLE; }
int qosmgr_dscp_base_get_by_index(int dscp, int* priority) { return 0; }
int qosmgr_tos_base_set_by_index(int tos, int priority) { return MGR_E_UNAVAILABLE; }
int qosmgr_tos_base_get_by_index(int tos, int* priority) { return 0; }
int qosmgr_ip_base_cnt_get() { return 0; }
int qosmgr_ip_base_add(uint32_t addr, uint32_t mask, int priority) { return MGR_E_UNAVAILABLE; }
int qosmgr_ip_base_delete_by_index(int index) { return MGR_E_UNAVAILABLE; }
int qosmgr_ip_base_get_by_index(int index, uint32_t* addr, uint32_t* mask, int* priority) { return 0; }
void storm_mode_init() { }
int storm_mode_set(uint8_t mode) { return MGR_E_UNAVAILABLE; }
uint8_t storm_mode_get() { return 0; }
int sysname_serializer(int op, const serialize_access* access) {
    return serialize_held_string(op, access, sysname_held, 255, 1);
}
int syslocate_serializer(int op, const serialize_access* access) {
    return serialize_held_string(op, access, syslocate_held, 255, 1);
}
int syscontact_serializer(int op, const serialize_access* access) {
    return serialize_held_string(op, access, syscontact_held, 255, 1);
}
