// Stand-ins of the feature managers until they land; this file goes in the
// commit that brings the real managers, so the two can never both link.
// Inits do nothing; every call that would change a setting answers
// MGR_E_UNAVAILABLE; reads answer nothing configured. The items of managers
// not there yet are held as they are, so saved settings survive.
#include "managers/managers.h"
#include "core/settings_items.h"

namespace {
uint8_t mgmtvlan_held[4] = {1, 0, 0, 0};
char sysname_held[256], syslocate_held[256], syscontact_held[256];
}  // namespace

void portmgr_init() { }
int portmgr_pvid_init() { return 0; }
int portmgr_pvid_set(int port_index, int pvid) { return MGR_E_UNAVAILABLE; }
int portmgr_pvid_get(int port_index) { return 0; }
void vyx_vlanmgr_init() { }
int vyx_vlanmgr_mode_get() { return 0; }
int vyx_vlanmgr_mode_set(int mode, int flags) { return MGR_E_UNAVAILABLE; }
int vyx_vlanmgr_delete_all() { return MGR_E_UNAVAILABLE; }
int vyx_vlanmgr_hw_create(int vid) { return MGR_E_UNAVAILABLE; }
int vyx_vlanmgr_set_named(const vyx_vlan_named_t* rec, int flags) { return MGR_E_UNAVAILABLE; }
int vyx_vlanmgr_lports_to_upbmp(const bcmx_lplist_t* list, upbmp* bmp) { return 0; }
int vyx_vlanmgr_pvlan_group_set(int group, const char* name, const upbmp* members) { return MGR_E_UNAVAILABLE; }
int vyx_vlanmgr_count_get() { return 0; }
int vyx_vlanmgr_name_get_by_index(int index, char* name) { return -7; }
int vyx_vlanmgr_members_get_by_index(int index, upbmp* members) { return 0; }
int vyx_vlanmgr_protected_port_set(bcmx_lport_t port, int flag) { return MGR_E_UNAVAILABLE; }
int vyx_vlanmgr_protected_port_get(bcmx_lport_t port, int* flag) { return 0; }
int vyx_vlanmgr_drop_non1q_set(bcmx_lport_t port, int flag) { return MGR_E_UNAVAILABLE; }
int vyx_vlanmgr_drop_non1q_get(bcmx_lport_t port, int* flag) { return 0; }
int vyx_vlanmgr_ingress_filter_set(int port, int mode) { return MGR_E_UNAVAILABLE; }
int vyx_vlanmgr_ingress_filter_get(int port, int* mode) { return 0; }
void trunkmgr_init() { }
int trunkmgr_trunk_set(int tid, const upbmp* members) { return MGR_E_UNAVAILABLE; }
int trunkmgr_trunk_clear_all() { return MGR_E_UNAVAILABLE; }
int trunkmgr_trunk_members_get(int tid, upbmp* members) { return 0; }
int trunk_l2_flush_on_change(int tid, uint32_t bmp0, uint32_t bmp1) { return MGR_E_UNAVAILABLE; }
int mcastmgr_delete_all() { return MGR_E_UNAVAILABLE; }
int mcastmgr_addr_add(const mcastmgr_addr_t* rec) { return MGR_E_UNAVAILABLE; }
int mcastmgr_get_by_index(int index, mcastmgr_addr_t* rec) { return -11; }
void storm_mode_init() { }
int storm_mode_set(uint8_t mode) { return MGR_E_UNAVAILABLE; }
uint8_t storm_mode_get() { return 0; }
int mgmtvlan_serializer(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, mgmtvlan_held, 4, 2);
}
int sysname_serializer(int op, const serialize_access* access) {
    return serialize_held_string(op, access, sysname_held, 255, 1);
}
int syslocate_serializer(int op, const serialize_access* access) {
    return serialize_held_string(op, access, syslocate_held, 255, 1);
}
int syscontact_serializer(int op, const serialize_access* access) {
    return serialize_held_string(op, access, syscontact_held, 255, 1);
}
