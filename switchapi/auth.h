// Switch API: port authentication. The chip side of IEEE 802.1X port-based
// access control: each port's authentication mode, programmed into the
// chip's port security state; the MAC addresses authorised on a port, kept
// in a list and mirrored into the chip's secure-address table; the
// transmitter of unauthorised ports; and an authorised port falling back to
// unauthorised when its link goes down.
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"
#include "switchapi/port.h"
#include "switchapi/vlan.h"

// Authentication mode bits.
enum : uint32_t {
    BCM_AUTH_MODE_UNCONTROLLED = 0x1,  // not under 802.1X, port enabled
    BCM_AUTH_MODE_UNAUTH = 0x2,        // receive blocked (but EAPOL)
    BCM_AUTH_MODE_AUTH = 0x4,          // receive open
    BCM_AUTH_BLOCK_INOUT = 0x10,       // with UNAUTH: transmitter off too
    BCM_AUTH_SEC_MODE_APPLY = 0x20,    // with AUTH: apply the address mode
    BCM_AUTH_LINK_KEEP = 0x40,         // with AUTH: stay authorised on link down
    BCM_AUTH_FLAG_0X80 = 0x80,         // with AUTH: carried, no chip effect
    // With AUTH: the source-address security mode (lowest present wins).
    BCM_AUTH_SEC_NONE = 0x10000,
    BCM_AUTH_SEC_STATIC_ACCEPT = 0x20000,
    BCM_AUTH_SEC_STATIC_REJECT = 0x40000,
    BCM_AUTH_SEC_SA_NUM = 0x80000,
    BCM_AUTH_SEC_SA_MATCH = 0x100000,
    BCM_AUTH_SEC_0X200000 = 0x200000,  // no chip effect
    BCM_AUTH_SEC_0X400000 = 0x400000,  // no chip effect
};

// Reason handed to the unauthorised callback.
constexpr int BCM_AUTH_REASON_LINK = 0x4000;  // the port's link went down

// Called (cookie, unit, port, reason) when the family unauthorises a port.
typedef void (*bcm_auth_cb_t)(void* cookie, int unit, int port, int reason);

int bcm_auth_detach(int unit);
int bcm_auth_egress_get(int unit, bcm_port_t port, int* enable);
int bcm_auth_egress_set(int unit, bcm_port_t port, int enable);
int bcm_auth_init(int unit);
int bcm_auth_mac_add(int unit, bcm_port_t port, bcm_mac_t mac);
int bcm_auth_mac_delete(int unit, bcm_port_t port, bcm_mac_t mac);
int bcm_auth_mac_delete_all(int unit, bcm_port_t port);
int bcm_auth_mode_get(int unit, bcm_port_t port, uint32_t* modep);
int bcm_auth_mode_set(int unit, bcm_port_t port, uint32_t mode);
int bcm_auth_unauth_callback(int unit, bcm_auth_cb_t func, void* cookie);

int bcm_robo_auth_detach(int unit);
int bcm_robo_auth_egress_get(int unit, bcm_port_t port, int* enable);
int bcm_robo_auth_egress_set(int unit, bcm_port_t port, int enable);
int bcm_robo_auth_init(int unit);
int bcm_robo_auth_mac_add(int unit, bcm_port_t port, bcm_mac_t mac);
int bcm_robo_auth_mac_delete(int unit, bcm_port_t port, bcm_mac_t mac);
int bcm_robo_auth_mac_delete_all(int unit, bcm_port_t port);
int bcm_robo_auth_mode_get(int unit, bcm_port_t port, uint32_t* modep);
int bcm_robo_auth_mode_set(int unit, bcm_port_t port, uint32_t mode);
int bcm_robo_auth_unauth_callback(int unit, bcm_auth_cb_t func, void* cookie);
// The port's source-address security mode: type one of BCM_AUTH_SEC_NONE ..
// BCM_AUTH_SEC_SA_MATCH; value (with BCM_AUTH_SEC_SA_NUM only) the number
// of dynamic addresses allowed, below 4096.
int bcm_robo_auth_sec_mode_set(int unit, bcm_port_t port, uint32_t type, int value);

// The family's link-change handler, registered with link scan while the
// family is initialised.
void _bcm_robo_auth_linkscan_cb(int unit, bcm_port_t port, bcm_port_info_t* info);

// Tests: the number of addresses listed on a port (-1 for a bad port) and
// whether the link handler is registered; and a fresh family state (lists
// freed, callback and handler forgotten).
int _bcm_robo_auth_mac_count(int unit, bcm_port_t port);
int _bcm_robo_auth_link_registered(int unit);
void bcm_robo_auth_reset();
