// Dispatch operations of the port family: unit check, then the unit's
// implementation.
#include "switchapi/port.h"

// These are the public entry points of the port family. Each one is a single BCM_DISPATCH call
// whose first argument is the function's own name without the bcm_ prefix; the other arguments
// follow in declared order and the result goes straight back to the caller. No state is kept here,
// and ports and pointers are passed on as given, so range checks such as PORT_CHECK belong to the
// implementations. The record operations call back into these functions for each selected setting,
// so one bcm_port_info_get passes through this layer many times.
int bcm_port_ability_get(int unit, bcm_port_t port, uint32_t* ability) { return BCM_DISPATCH(port_ability_get, unit, port, ability); }
int bcm_port_advert_get(int unit, bcm_port_t port, uint32_t* ability) { return BCM_DISPATCH(port_advert_get, unit, port, ability); }
// A negative result is not fatal to a selective get, which stores remote_advert 0 and
// remote_advert_valid 0 and carries on. A direct caller gets the error code itself.
int bcm_port_advert_remote_get(int unit, bcm_port_t port, uint32_t* ability) { return BCM_DISPATCH(port_advert_remote_get, unit, port, ability); }
// A selective set calls this before bcm_port_autoneg_set, so that a port being switched to
// auto-negotiation already has its new advertisement.
int bcm_port_advert_set(int unit, bcm_port_t port, uint32_t ability) { return BCM_DISPATCH(port_advert_set, unit, port, ability); }
int bcm_port_autoneg_get(int unit, bcm_port_t port, int* autoneg) { return BCM_DISPATCH(port_autoneg_get, unit, port, autoneg); }
// In a selective set this comes after the advertisement and before speed and duplex. The same
// field of the record also decides whether info_set and info_save drop the BCM_PORT_AN_ATTRS bits
// from the mask.
int bcm_port_autoneg_set(int unit, bcm_port_t port, int autoneg) { return BCM_DISPATCH(port_autoneg_set, unit, port, autoneg); }
int bcm_port_bpdu_enable_get(int unit, bcm_port_t port, int* enable) { return BCM_DISPATCH(port_bpdu_enable_get, unit, port, enable); }
int bcm_port_bpdu_enable_set(int unit, bcm_port_t port, int enable) { return BCM_DISPATCH(port_bpdu_enable_set, unit, port, enable); }
int bcm_port_cable_diag(int unit, bcm_port_t port, phy_cable_diag_t* status) { return BCM_DISPATCH(port_cable_diag, unit, port, status); }
int bcm_port_clear(int unit) { return BCM_DISPATCH(port_clear, unit); }
// Fills a record of port bitmaps for the whole unit, hence no port argument. The Robo
// implementation leaves config untouched when it returns BCM_E_UNIT or BCM_E_INIT.
int bcm_port_config_get(int unit, bcm_port_config_t* config) { return BCM_DISPATCH(port_config_get, unit, config); }
// Takes a set of ports, not a port number. With the bit layout of portfam::port_bmp, port 3 is
// passed as 0x8; passing a plain 3 would mean ports 0 and 1.
int bcm_port_detach(int unit, bcm_pbmp_t pbmp, bcm_pbmp_t* detached) { return BCM_DISPATCH(port_detach, unit, pbmp, detached); }
int bcm_port_discard_get(int unit, bcm_port_t port, int* mode) { return BCM_DISPATCH(port_discard_get, unit, port, mode); }
int bcm_port_discard_set(int unit, bcm_port_t port, int mode) { return BCM_DISPATCH(port_discard_set, unit, port, mode); }
int bcm_port_dscp_map_get(int unit, bcm_port_t port, int srccp, int* mapcp, int* prio) { return BCM_DISPATCH(port_dscp_map_get, unit, port, srccp, mapcp, prio); }
int bcm_port_dscp_map_mode_get(int unit, bcm_port_t port, int* mode) { return BCM_DISPATCH(port_dscp_map_mode_get, unit, port, mode); }
int bcm_port_dscp_map_mode_set(int unit, bcm_port_t port, int mode) { return BCM_DISPATCH(port_dscp_map_mode_set, unit, port, mode); }
int bcm_port_dscp_map_set(int unit, bcm_port_t port, int srccp, int mapcp, int prio) { return BCM_DISPATCH(port_dscp_map_set, unit, port, srccp, mapcp, prio); }
int bcm_port_dtag_mode_get(int unit, bcm_port_t port, int* mode) { return BCM_DISPATCH(port_dtag_mode_get, unit, port, mode); }
int bcm_port_dtag_mode_set(int unit, bcm_port_t port, int mode) { return BCM_DISPATCH(port_dtag_mode_set, unit, port, mode); }
// BCM_E_BUSY from this call becomes duplex 0 in a selective get, so a caller who must tell the two
// apart has to call this directly.
int bcm_port_duplex_get(int unit, bcm_port_t port, int* duplex) { return BCM_DISPATCH(port_duplex_get, unit, port, duplex); }
int bcm_port_duplex_set(int unit, bcm_port_t port, int duplex) { return BCM_DISPATCH(port_duplex_set, unit, port, duplex); }
int bcm_port_egress_get(int unit, bcm_port_t port, int modid, bcm_pbmp_t* pbmp) { return BCM_DISPATCH(port_egress_get, unit, port, modid, pbmp); }
int bcm_port_egress_set(int unit, bcm_port_t port, int modid, bcm_pbmp_t pbmp) { return BCM_DISPATCH(port_egress_set, unit, port, modid, pbmp); }
int bcm_port_enable_get(int unit, bcm_port_t port, int* enable) { return BCM_DISPATCH(port_enable_get, unit, port, enable); }
int bcm_port_enable_set(int unit, bcm_port_t port, int enable) { return BCM_DISPATCH(port_enable_set, unit, port, enable); }
int bcm_port_frame_max_get(int unit, bcm_port_t port, int* size) { return BCM_DISPATCH(port_frame_max_get, unit, port, size); }
// The frame size is not part of the selective walks, so saving and restoring a port's info does
// not carry it over.
int bcm_port_frame_max_set(int unit, bcm_port_t port, int size) { return BCM_DISPATCH(port_frame_max_set, unit, port, size); }
int bcm_port_ifg_get(int unit, bcm_port_t port, int speed, int duplex, int* bit_times) { return BCM_DISPATCH(port_ifg_get, unit, port, speed, duplex, bit_times); }
// Overwrites info->action_mask with BCM_PORT_ATTR_ALL_MASK; use bcm_port_selective_get to read
// just a few fields.
int bcm_port_info_get(int unit, bcm_port_t port, bcm_port_info_t* info) { return BCM_DISPATCH(port_info_get, unit, port, info); }
// Applies the record under the action_mask it already holds, normally the one bcm_port_info_save
// left there. Changing the mask between the two calls changes what is restored.
int bcm_port_info_restore(int unit, bcm_port_t port, bcm_port_info_t* info) { return BCM_DISPATCH(port_info_restore, unit, port, info); }
// The caller must set info->action_mask first, since it selects what is read. The mask may come
// back with fewer bits, so keep it together with the record.
int bcm_port_info_save(int unit, bcm_port_t port, bcm_port_info_t* info) { return BCM_DISPATCH(port_info_save, unit, port, info); }
// Ignores the caller's action_mask and replaces it in the record, which is why info is not const.
// Use bcm_port_selective_set to write chosen fields.
int bcm_port_info_set(int unit, bcm_port_t port, bcm_port_info_t* info) { return BCM_DISPATCH(port_info_set, unit, port, info); }
// Operations guarded by PORT_CHECK return BCM_E_INIT for as long as the driver's init status reads
// zero or cannot be read.
int bcm_port_init(int unit) { return BCM_DISPATCH(port_init, unit); }
int bcm_port_inner_tpid_get(int unit, bcm_port_t port, uint16_t* tpid) { return BCM_DISPATCH(port_inner_tpid_get, unit, port, tpid); }
int bcm_port_interface_get(int unit, bcm_port_t port, int* intf) { return BCM_DISPATCH(port_interface_get, unit, port, intf); }
// A selective set applies this before the advertisement, auto-negotiation, speed and duplex.
int bcm_port_interface_set(int unit, bcm_port_t port, int intf) { return BCM_DISPATCH(port_interface_set, unit, port, intf); }
int bcm_port_jam_get(int unit, bcm_port_t port, int* enable) { return BCM_DISPATCH(port_jam_get, unit, port, enable); }
int bcm_port_jam_set(int unit, bcm_port_t port, int enable) { return BCM_DISPATCH(port_jam_set, unit, port, enable); }
int bcm_port_learn_get(int unit, bcm_port_t port, uint32_t* flags) { return BCM_DISPATCH(port_learn_get, unit, port, flags); }
int bcm_port_learn_modify(int unit, bcm_port_t port, uint32_t add, uint32_t remove) { return BCM_DISPATCH(port_learn_modify, unit, port, add, remove); }
// Learn flags are outside the selective walks, so code that needs them kept across a save and
// restore must handle them itself.
int bcm_port_learn_set(int unit, bcm_port_t port, uint32_t flags) { return BCM_DISPATCH(port_learn_set, unit, port, flags); }
// Link status can be read through a port record but not written: the selective set has no step for
// its mask bit and passes over it without an error.
int bcm_port_link_status_get(int unit, bcm_port_t port, int* up) { return BCM_DISPATCH(port_link_status_get, unit, port, up); }
int bcm_port_linkscan_get(int unit, bcm_port_t port, int* linkscan) { return BCM_DISPATCH(port_linkscan_get, unit, port, linkscan); }
int bcm_port_linkscan_set(int unit, bcm_port_t port, int linkscan) { return BCM_DISPATCH(port_linkscan_set, unit, port, linkscan); }
int bcm_port_loopback_get(int unit, bcm_port_t port, int* loopback) { return BCM_DISPATCH(port_loopback_get, unit, port, loopback); }
int bcm_port_loopback_set(int unit, bcm_port_t port, int loopback) { return BCM_DISPATCH(port_loopback_set, unit, port, loopback); }
int bcm_port_master_get(int unit, bcm_port_t port, int* ms) { return BCM_DISPATCH(port_master_get, unit, port, ms); }
int bcm_port_master_set(int unit, bcm_port_t port, int ms) { return BCM_DISPATCH(port_master_set, unit, port, ms); }
int bcm_port_mdix_get(int unit, bcm_port_t port, int* mode) { return BCM_DISPATCH(port_mdix_get, unit, port, mode); }
int bcm_port_mdix_set(int unit, bcm_port_t port, int mode) { return BCM_DISPATCH(port_mdix_set, unit, port, mode); }
int bcm_port_mdix_status_get(int unit, bcm_port_t port, int* status) { return BCM_DISPATCH(port_mdix_status_get, unit, port, status); }
int bcm_port_medium_config_get(int unit, bcm_port_t port, int medium, phy_medium_config_t* config) { return BCM_DISPATCH(port_medium_config_get, unit, port, medium, config); }
int bcm_port_medium_config_set(int unit, bcm_port_t port, int medium, phy_medium_config_t* config) { return BCM_DISPATCH(port_medium_config_set, unit, port, medium, config); }
int bcm_port_medium_get(int unit, bcm_port_t port, int* medium) { return BCM_DISPATCH(port_medium_get, unit, port, medium); }
// The callback is given together with its user_data, and unregistering takes the same two
// arguments, so a caller should keep both values.
int bcm_port_medium_status_register(int unit, bcm_port_t port, bcm_port_medium_status_cb_t callback, void* user_data) { return BCM_DISPATCH(port_medium_status_register, unit, port, callback, user_data); }
int bcm_port_medium_status_unregister(int unit, bcm_port_t port, bcm_port_medium_status_cb_t callback, void* user_data) { return BCM_DISPATCH(port_medium_status_unregister, unit, port, callback, user_data); }
// Both directions come from one call. A selective get that asks for only one of them therefore
// hands over both fields of the record.
int bcm_port_pause_get(int unit, bcm_port_t port, int* pause_tx, int* pause_rx) { return BCM_DISPATCH(port_pause_get, unit, port, pause_tx, pause_rx); }
// A selective set passes -1 for a direction whose mask bit is clear. Setting only transmit pause
// to 1 arrives here as pause_tx 1, pause_rx -1.
int bcm_port_pause_set(int unit, bcm_port_t port, int pause_tx, int pause_rx) { return BCM_DISPATCH(port_pause_set, unit, port, pause_tx, pause_rx); }
int bcm_port_pause_sym_get(int unit, bcm_port_t port, int* pause) { return BCM_DISPATCH(port_pause_sym_get, unit, port, pause); }
int bcm_port_pause_sym_set(int unit, bcm_port_t port, int pause) { return BCM_DISPATCH(port_pause_sym_set, unit, port, pause); }
// BCM_E_UNAVAIL from this call does not stop a selective get, so units without the setting can
// still return a full record.
int bcm_port_pfm_get(int unit, bcm_port_t port, int* mode) { return BCM_DISPATCH(port_pfm_get, unit, port, mode); }
int bcm_port_pfm_set(int unit, bcm_port_t port, int mode) { return BCM_DISPATCH(port_pfm_set, unit, port, mode); }
// The length has to travel with the buffer because a char pointer says nothing about its size.
int bcm_port_phy_drv_name_get(int unit, bcm_port_t port, char* name, int len) { return BCM_DISPATCH(port_phy_drv_name_get, unit, port, name, len); }
int bcm_port_phy_get(int unit, bcm_port_t port, uint32_t flags, uint32_t phy_reg_addr, uint32_t* phy_data) { return BCM_DISPATCH(port_phy_get, unit, port, flags, phy_reg_addr, phy_data); }
int bcm_port_phy_reset(int unit, bcm_port_t port) { return BCM_DISPATCH(port_phy_reset, unit, port); }
int bcm_port_phy_reset_register(int unit, bcm_port_t port, bcm_port_phy_reset_cb_t callback, void* user_data) { return BCM_DISPATCH(port_phy_reset_register, unit, port, callback, user_data); }
int bcm_port_phy_reset_unregister(int unit, bcm_port_t port, bcm_port_phy_reset_cb_t callback, void* user_data) { return BCM_DISPATCH(port_phy_reset_unregister, unit, port, callback, user_data); }
int bcm_port_phy_set(int unit, bcm_port_t port, uint32_t flags, uint32_t phy_reg_addr, uint32_t phy_data) { return BCM_DISPATCH(port_phy_set, unit, port, flags, phy_reg_addr, phy_data); }
// Both masks are port bitmaps, one bit per port. The ports reported through okay_pbmp are separate
// from the return code, so look at both.
int bcm_port_probe(int unit, bcm_pbmp_t pbmp, bcm_pbmp_t* okay_pbmp) { return BCM_DISPATCH(port_probe, unit, pbmp, okay_pbmp); }
int bcm_port_protocol_vlan_add(int unit, bcm_port_t port, uint32_t frame, uint32_t ether, bcm_vlan_t vid) { return BCM_DISPATCH(port_protocol_vlan_add, unit, port, frame, ether, vid); }
int bcm_port_protocol_vlan_delete(int unit, bcm_port_t port, uint32_t frame, uint32_t ether) { return BCM_DISPATCH(port_protocol_vlan_delete, unit, port, frame, ether); }
int bcm_port_protocol_vlan_delete_all(int unit, bcm_port_t port) { return BCM_DISPATCH(port_protocol_vlan_delete_all, unit, port); }
// Here info is input as well as output: action_mask must be set before the call, because it
// chooses which fields are read.
int bcm_port_selective_get(int unit, bcm_port_t port, bcm_port_info_t* info) { return BCM_DISPATCH(port_selective_get, unit, port, info); }
// Settings are applied one at a time and the first fatal error ends the call. Those already
// applied stay in force, so a failure can leave the port partly changed.
int bcm_port_selective_set(int unit, bcm_port_t port, bcm_port_info_t* info) { return BCM_DISPATCH(port_selective_set, unit, port, info); }
// As with duplex, a selective get turns BCM_E_BUSY from this call into speed 0, while a direct
// caller sees the code.
int bcm_port_speed_get(int unit, bcm_port_t port, int* speed) { return BCM_DISPATCH(port_speed_get, unit, port, speed); }
int bcm_port_speed_max(int unit, bcm_port_t port, int* speed) { return BCM_DISPATCH(port_speed_max, unit, port, speed); }
int bcm_port_speed_set(int unit, bcm_port_t port, int speed) { return BCM_DISPATCH(port_speed_set, unit, port, speed); }
int bcm_port_stp_get(int unit, bcm_port_t port, int* stp_state) { return BCM_DISPATCH(port_stp_get, unit, port, stp_state); }
int bcm_port_stp_set(int unit, bcm_port_t port, int stp_state) { return BCM_DISPATCH(port_stp_set, unit, port, stp_state); }
int bcm_port_tgid_get(int unit, bcm_port_t port, int* tid, int* psc) { return BCM_DISPATCH(port_tgid_get, unit, port, tid, psc); }
int bcm_port_tpid_get(int unit, bcm_port_t port, uint16_t* tpid) { return BCM_DISPATCH(port_tpid_get, unit, port, tpid); }
int bcm_port_tpid_set(int unit, bcm_port_t port, uint16_t tpid) { return BCM_DISPATCH(port_tpid_set, unit, port, tpid); }
int bcm_port_untagged_priority_get(int unit, bcm_port_t port, int* priority) { return BCM_DISPATCH(port_untagged_priority_get, unit, port, priority); }
int bcm_port_untagged_priority_set(int unit, bcm_port_t port, int priority) { return BCM_DISPATCH(port_untagged_priority_set, unit, port, priority); }
int bcm_port_untagged_vlan_get(int unit, bcm_port_t port, bcm_vlan_t* vid) { return BCM_DISPATCH(port_untagged_vlan_get, unit, port, vid); }
int bcm_port_untagged_vlan_set(int unit, bcm_port_t port, bcm_vlan_t vid) { return BCM_DISPATCH(port_untagged_vlan_set, unit, port, vid); }
int bcm_port_update(int unit, bcm_port_t port, int link) { return BCM_DISPATCH(port_update, unit, port, link); }
int bcm_port_vlan_member_get(int unit, bcm_port_t port, uint32_t* flags) { return BCM_DISPATCH(port_vlan_member_get, unit, port, flags); }
// VLAN membership flags are not held in the port record either, so info_save and info_restore
// leave them out.
int bcm_port_vlan_member_set(int unit, bcm_port_t port, uint32_t flags) { return BCM_DISPATCH(port_vlan_member_set, unit, port, flags); }
