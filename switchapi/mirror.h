// Switch API: port mirroring. The chip has one mirror configuration per
// unit (enable, mirror-to port, ingress and egress port bitmaps); this
// family keeps the mode and the chosen mirror-to port and turns per-port
// requests into read-modify-write cycles of that configuration.
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"

enum : int {
    BCM_MIRROR_DISABLE = 0,
    BCM_MIRROR_L2 = 1,
    BCM_MIRROR_L2_L3 = 2,
};
// Flags of the per-port operations.
enum : uint32_t {
    BCM_MIRROR_PORT_ENABLE = 0x1,
    BCM_MIRROR_PORT_INGRESS = 0x2,
    BCM_MIRROR_PORT_EGRESS = 0x4,
    BCM_MIRROR_PORT_DEST_TRUNK = 0x8,  // refused
};

int bcm_mirror_init(int unit);
int bcm_mirror_mode_set(int unit, int mode);
int bcm_mirror_mode_get(int unit, int* mode);
int bcm_mirror_to_set(int unit, bcm_port_t port);
int bcm_mirror_to_get(int unit, bcm_port_t* port);
int bcm_mirror_ingress_set(int unit, bcm_port_t port, int val);
int bcm_mirror_ingress_get(int unit, bcm_port_t port, int* val);
int bcm_mirror_egress_set(int unit, bcm_port_t port, int val);
int bcm_mirror_egress_get(int unit, bcm_port_t port, int* val);
int bcm_mirror_port_set(int unit, bcm_port_t port, int dest_mod, bcm_port_t dest_port, uint32_t flags);
int bcm_mirror_port_get(int unit, bcm_port_t port, int* dest_mod, bcm_port_t* dest_port, uint32_t* flags);

int bcm_robo_mirror_init(int unit);
int bcm_robo_mirror_mode_set(int unit, int mode);
int bcm_robo_mirror_mode_get(int unit, int* mode);
int bcm_robo_mirror_to_set(int unit, bcm_port_t port);
int bcm_robo_mirror_to_get(int unit, bcm_port_t* port);
int bcm_robo_mirror_ingress_set(int unit, bcm_port_t port, int val);
int bcm_robo_mirror_ingress_get(int unit, bcm_port_t port, int* val);
int bcm_robo_mirror_egress_set(int unit, bcm_port_t port, int val);
int bcm_robo_mirror_egress_get(int unit, bcm_port_t port, int* val);
int bcm_robo_mirror_port_set(int unit, bcm_port_t port, int dest_mod, bcm_port_t dest_port, uint32_t flags);
int bcm_robo_mirror_port_get(int unit, bcm_port_t port, int* dest_mod, bcm_port_t* dest_port, uint32_t* flags);

// Tests: forget the mirror state of every unit.
void bcm_robo_mirror_reset();
