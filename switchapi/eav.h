// Switch API: Ethernet audio/video bridging controls. The chip services do
// the work; on the BCM5324 they answer -16.
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"

// Declares the Ethernet audio/video bridging calls twice over: the bcm_eav_ functions and a
// bcm_robo_eav_ counterpart for each, with the same parameters.
constexpr int BCM_EAV_CONTROL_MAX = 6;  // control types 0-6

int bcm_eav_init(int unit);
int bcm_eav_port_enable_get(int unit, bcm_port_t port, int* enable);
int bcm_eav_port_enable_set(int unit, bcm_port_t port, int enable);
int bcm_eav_link_status_get(int unit, bcm_port_t port, int* link);
int bcm_eav_link_status_set(int unit, bcm_port_t port, int link);
// The highest type, BCM_EAV_CONTROL_MAX, is itself a valid control, so a range check accepts type
// <= BCM_EAV_CONTROL_MAX.
int bcm_eav_control_get(int unit, int type, uint32_t* arg, uint32_t* arg2);
int bcm_eav_control_set(int unit, int type, uint32_t arg, uint32_t arg2);
int bcm_eav_timestamp_get(int unit, bcm_port_t port, uint32_t* timestamp);
// The pointer carries no length; a MAC address takes 6 bytes, so the buffer needs at least that
// much room.
int bcm_eav_timesync_mac_get(int unit, uint8_t* mac);
int bcm_eav_timesync_mac_set(int unit, const uint8_t* mac);

// A signature changed in this group needs the same change in the bcm_eav_ group above.
int bcm_robo_eav_init(int unit);
int bcm_robo_eav_port_enable_get(int unit, bcm_port_t port, int* enable);
int bcm_robo_eav_port_enable_set(int unit, bcm_port_t port, int enable);
int bcm_robo_eav_link_status_get(int unit, bcm_port_t port, int* link);
int bcm_robo_eav_link_status_set(int unit, bcm_port_t port, int link);
int bcm_robo_eav_control_get(int unit, int type, uint32_t* arg, uint32_t* arg2);
int bcm_robo_eav_control_set(int unit, int type, uint32_t arg, uint32_t arg2);
int bcm_robo_eav_timestamp_get(int unit, bcm_port_t port, uint32_t* timestamp);
int bcm_robo_eav_timesync_mac_get(int unit, uint8_t* mac);
int bcm_robo_eav_timesync_mac_set(int unit, const uint8_t* mac);
