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
void trunkmgr_init() { }
int trunkmgr_trunk_set(int tid, const upbmp* members) { return MGR_E_UNAVAILABLE; }
int trunkmgr_trunk_clear_all() { return MGR_E_UNAVAILABLE; }
int trunkmgr_trunk_members_get(int tid, upbmp* members) { return 0; }
int trunk_l2_flush_on_change(int tid, uint32_t bmp0, uint32_t bmp1) { return MGR_E_UNAVAILABLE; }
int mcastmgr_delete_all() { return MGR_E_UNAVAILABLE; }
int mcastmgr_vlan_port_is_member(int vid, int uport) { return 0; }
int mcastmgr_addr_add(const mcastmgr_addr_t* rec) { return MGR_E_UNAVAILABLE; }
int mcastmgr_get_by_index(int index, mcastmgr_addr_t* rec) { return -11; }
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
