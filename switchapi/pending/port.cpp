// Stand-ins for the port family until it is built.
#include "switchapi/port.h"

#include "switchapi/dispatch.h"

// Provides the whole per-port call set as placeholders, from speed and duplex to VLAN membership
// and PHY access. Every bcm_port_ wrapper has one slot constant and returns what bcm_dispatch_call
// gives for that slot and unit. The bcm_robo_port_ functions mirror the list name for name and
// return constants, with init as the only one that reports success. No port number is checked, no
// argument after unit is read, and no setting is remembered, so a set followed by a get does not
// give the value back.
int bcm_port_ability_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_ability_get, unit); }
// All wrappers use the same function type, bcm_unavail_f, so the compiler cannot notice a slot
// that belongs to another function. When adding or copying a line, check by eye that the slot name
// matches the function name.
int bcm_port_advert_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_advert_get, unit); }
// The remote query has its own slot instead of sharing the one for bcm_port_advert_get, so the two
// can be given different behaviour independently.
int bcm_port_advert_remote_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_advert_remote_get, unit); }
int bcm_port_advert_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_advert_set, unit); }
// Get and set travel through separate slots, here and in the other pairs below. Supporting one of
// them does not make the other work.
int bcm_port_autoneg_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_autoneg_get, unit); }
int bcm_port_autoneg_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_autoneg_set, unit); }
int bcm_port_bpdu_enable_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_bpdu_enable_get, unit); }
int bcm_port_bpdu_enable_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_bpdu_enable_set, unit); }
int bcm_port_cable_diag(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_cable_diag, unit); }
int bcm_port_clear(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_clear, unit); }
// This has no matching set in the list; the nearby info calls use slots of their own.
int bcm_port_config_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_config_get, unit); }
int bcm_port_detach(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_detach, unit); }
int bcm_port_discard_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_discard_get, unit); }
int bcm_port_discard_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_discard_set, unit); }
int bcm_port_dscp_map_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_dscp_map_get, unit); }
// The mode pair sits between bcm_port_dscp_map_get and bcm_port_dscp_map_set because the list is
// alphabetical. The slot names differ only by "_mode", which makes them easy to mix up.
int bcm_port_dscp_map_mode_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_dscp_map_mode_get, unit); }
int bcm_port_dscp_map_mode_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_dscp_map_mode_set, unit); }
int bcm_port_dscp_map_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_dscp_map_set, unit); }
int bcm_port_dtag_mode_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_dtag_mode_get, unit); }
int bcm_port_dtag_mode_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_dtag_mode_set, unit); }
int bcm_port_duplex_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_duplex_get, unit); }
int bcm_port_duplex_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_duplex_set, unit); }
int bcm_port_egress_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_egress_get, unit); }
int bcm_port_egress_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_egress_set, unit); }
int bcm_port_enable_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_enable_get, unit); }
// The requested state comes after unit and therefore does not reach the dispatcher. A function
// that needs it requires a wrapper with a fixed parameter list and a matching function type, not
// just a new body on the chip side.
int bcm_port_enable_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_enable_set, unit); }
int bcm_port_frame_max_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_frame_max_get, unit); }
int bcm_port_frame_max_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_frame_max_set, unit); }
int bcm_port_ifg_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_ifg_get, unit); }
int bcm_port_info_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_info_get, unit); }
// Restore does not depend on an earlier bcm_port_info_save as far as this wrapper goes: neither
// call keeps a copy of anything here.
int bcm_port_info_restore(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_info_restore, unit); }
int bcm_port_info_save(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_info_save, unit); }
int bcm_port_info_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_info_set, unit); }
// Follows the same path as the other wrappers. The fixed success value belongs to
// bcm_robo_port_init, not to this function.
int bcm_port_init(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_init, unit); }
int bcm_port_inner_tpid_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_inner_tpid_get, unit); }
int bcm_port_interface_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_interface_get, unit); }
int bcm_port_interface_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_interface_set, unit); }
int bcm_port_jam_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_jam_get, unit); }
int bcm_port_jam_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_jam_set, unit); }
int bcm_port_learn_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_learn_get, unit); }
// A third learning entry beside get and set, with a separate slot. It is not composed from a get
// followed by a set.
int bcm_port_learn_modify(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_learn_modify, unit); }
int bcm_port_learn_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_learn_set, unit); }
int bcm_port_link_status_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_link_status_get, unit); }
int bcm_port_linkscan_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_linkscan_get, unit); }
int bcm_port_linkscan_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_linkscan_set, unit); }
int bcm_port_loopback_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_loopback_get, unit); }
int bcm_port_loopback_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_loopback_set, unit); }
int bcm_port_master_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_master_get, unit); }
int bcm_port_master_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_master_set, unit); }
int bcm_port_mdix_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_mdix_get, unit); }
int bcm_port_mdix_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_mdix_set, unit); }
int bcm_port_mdix_status_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_mdix_status_get, unit); }
int bcm_port_medium_config_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_medium_config_get, unit); }
int bcm_port_medium_config_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_medium_config_set, unit); }
int bcm_port_medium_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_medium_get, unit); }
// The wrapper does not record the callback or its user data, because nothing after unit is read.
// Register and unregister are independent calls with no list shared between them here.
int bcm_port_medium_status_register(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_medium_status_register, unit); }
int bcm_port_medium_status_unregister(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_medium_status_unregister, unit); }
int bcm_port_pause_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_pause_get, unit); }
int bcm_port_pause_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_pause_set, unit); }
// Separate from bcm_port_pause_get: the two pairs have different slots, and neither wrapper
// converts between their forms.
int bcm_port_pause_sym_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_pause_sym_get, unit); }
int bcm_port_pause_sym_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_pause_sym_set, unit); }
int bcm_port_pfm_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_pfm_get, unit); }
int bcm_port_pfm_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_pfm_set, unit); }
int bcm_port_phy_drv_name_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_phy_drv_name_get, unit); }
// Register access goes through the same unit-only path, so the port and register chosen by the
// caller are not passed on.
int bcm_port_phy_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_phy_get, unit); }
int bcm_port_phy_reset(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_phy_reset, unit); }
int bcm_port_phy_reset_register(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_phy_reset_register, unit); }
int bcm_port_phy_reset_unregister(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_phy_reset_unregister, unit); }
int bcm_port_phy_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_phy_set, unit); }
int bcm_port_probe(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_probe, unit); }
int bcm_port_protocol_vlan_add(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_protocol_vlan_add, unit); }
int bcm_port_protocol_vlan_delete(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_protocol_vlan_delete, unit); }
// Uses its own slot and does not loop over bcm_port_protocol_vlan_delete, so a change to the
// single delete does not carry over to this one.
int bcm_port_protocol_vlan_delete_all(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_protocol_vlan_delete_all, unit); }
int bcm_port_selective_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_selective_get, unit); }
int bcm_port_selective_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_selective_set, unit); }
int bcm_port_speed_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_speed_get, unit); }
// The return value is a status code like that of the other calls, not a speed.
int bcm_port_speed_max(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_speed_max, unit); }
int bcm_port_speed_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_speed_set, unit); }
int bcm_port_stp_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_stp_get, unit); }
// Distinct from bcm_stg_stp_set, which uses BCM_SLOT_stg_stp_set. Their chip-side placeholders
// also differ: bcm_robo_port_stp_set returns BCM_E_UNAVAIL, while bcm_robo_stg_stp_set returns
// BCM_E_NONE.
int bcm_port_stp_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_stp_set, unit); }
int bcm_port_tgid_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_tgid_get, unit); }
int bcm_port_tpid_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_tpid_get, unit); }
int bcm_port_tpid_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_tpid_set, unit); }
int bcm_port_untagged_priority_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_untagged_priority_get, unit); }
int bcm_port_untagged_priority_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_untagged_priority_set, unit); }
// The untagged VLAN and untagged priority are handled by separate slot pairs, so a caller that
// needs both makes two calls and must check both results.
int bcm_port_untagged_vlan_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_untagged_vlan_get, unit); }
int bcm_port_untagged_vlan_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_untagged_vlan_set, unit); }
int bcm_port_update(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_update, unit); }
int bcm_port_vlan_member_get(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_vlan_member_get, unit); }
int bcm_port_vlan_member_set(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_port_vlan_member_set, unit); }

// From here on the parameters are unnamed because the bodies do not use them. The answer is the
// same for every unit and port, including values out of range, so BCM_E_UNAVAIL says nothing about
// whether the arguments were valid.
int bcm_robo_port_ability_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_advert_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_advert_remote_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_advert_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_autoneg_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_autoneg_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_bpdu_enable_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_bpdu_enable_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_cable_diag(int, ...) { return BCM_E_UNAVAIL; }
// Refuses although bcm_robo_port_init succeeds. A caller that runs init and then clear gets
// BCM_E_NONE followed by BCM_E_UNAVAIL.
int bcm_robo_port_clear(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_config_get(int, ...) { return BCM_E_UNAVAIL; }
// Also refuses after a successful init, so teardown code has to accept BCM_E_UNAVAIL here.
int bcm_robo_port_detach(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_discard_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_discard_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_dscp_map_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_dscp_map_mode_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_dscp_map_mode_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_dscp_map_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_dtag_mode_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_dtag_mode_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_duplex_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_duplex_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_egress_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_egress_set(int, ...) { return BCM_E_UNAVAIL; }
// The caller's output variable is left untouched. If it was not initialised, it still has no
// meaningful value after this call.
int bcm_robo_port_enable_get(int, ...) { return BCM_E_UNAVAIL; }
// No port is enabled or disabled; the hardware stays as it was.
int bcm_robo_port_enable_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_frame_max_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_frame_max_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_ifg_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_info_get(int, ...) { return BCM_E_UNAVAIL; }
// Nothing is written back to the port. Code that saves, changes and then restores must not count
// on the last step.
int bcm_robo_port_info_restore(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_info_save(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_info_set(int, ...) { return BCM_E_UNAVAIL; }
// Returns success with no work done, so that initialisation of this family does not fail. It does
// not make any other bcm_robo_port_ function available, and calling it once, repeatedly or not at
// all makes no difference to them.
int bcm_robo_port_init(int, ...) { return BCM_E_NONE; }
int bcm_robo_port_inner_tpid_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_interface_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_interface_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_jam_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_jam_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_learn_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_learn_modify(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_learn_set(int, ...) { return BCM_E_UNAVAIL; }
// An unavailable status is not the same as a link that is down. Callers need to keep the two
// apart, because no link state is written.
int bcm_robo_port_link_status_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_linkscan_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_linkscan_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_loopback_get(int, ...) { return BCM_E_UNAVAIL; }
// Loopback is not switched on, so a test that ignores this code would run against a port in its
// previous mode.
int bcm_robo_port_loopback_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_master_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_master_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_mdix_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_mdix_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_mdix_status_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_medium_config_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_medium_config_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_medium_get(int, ...) { return BCM_E_UNAVAIL; }
// The callback is not stored and will not be called from here. Its owner may release its data
// after this failure without waiting for an unregister.
int bcm_robo_port_medium_status_register(int, ...) { return BCM_E_UNAVAIL; }
// Returns BCM_E_UNAVAIL whether or not a register call came first, so cleanup paths should not
// treat it as a sign of a lost registration.
int bcm_robo_port_medium_status_unregister(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_pause_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_pause_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_pause_sym_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_pause_sym_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_pfm_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_pfm_set(int, ...) { return BCM_E_UNAVAIL; }
// No characters are written to a name buffer, not even a terminator. Printing the buffer after
// this failure would show whatever it held before.
int bcm_robo_port_phy_drv_name_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_phy_get(int, ...) { return BCM_E_UNAVAIL; }
// No reset takes place, and callbacks offered through bcm_robo_port_phy_reset_register are not
// run.
int bcm_robo_port_phy_reset(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_phy_reset_register(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_phy_reset_unregister(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_phy_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_probe(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_protocol_vlan_add(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_protocol_vlan_delete(int, ...) { return BCM_E_UNAVAIL; }
// Fails even when there is nothing to delete; an empty list is not turned into success.
int bcm_robo_port_protocol_vlan_delete_all(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_selective_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_selective_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_speed_get(int, ...) { return BCM_E_UNAVAIL; }
// Callers that size or limit something by the maximum speed need their own fallback, since no
// value is supplied.
int bcm_robo_port_speed_max(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_speed_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_stp_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_stp_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_tgid_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_tpid_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_tpid_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_untagged_priority_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_untagged_priority_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_untagged_vlan_get(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_untagged_vlan_set(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_update(int, ...) { return BCM_E_UNAVAIL; }
int bcm_robo_port_vlan_member_get(int, ...) { return BCM_E_UNAVAIL; }
// Membership is not changed, and there is no partial result: the call returns before looking at
// any argument.
int bcm_robo_port_vlan_member_set(int, ...) { return BCM_E_UNAVAIL; }
