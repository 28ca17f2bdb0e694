// Port mirroring through logical ports: the mirror mode of every unit, a
// mirrored logical port with its destination logical port and direction
// flags, and the per-port ingress and egress mirror states.
#pragma once
#include <cstdint>

#include "lport/bcmx_lplist.h"
#include "switchapi/mirror.h"

// Switch-control type of a unit's directed-mirroring mode.
constexpr int BCMX_SWITCH_DIRECTED_MIRRORING = 116;
// Capability flag of a unit that can report that mode.
constexpr uint32_t BCMX_INFO_CAP_DIRECTED_MIRROR = 0x1;

int bcmx_mirror_init();
int bcmx_mirror_mode_set(int mode);
// The first unit that answers; when none does, mode 0 and -16.
int bcmx_mirror_mode_get(int* mode);
// Whether the units mirror in directed mode (flag written, 0 by default).
int bcmx_mirror_directed_get(int* flag);
// -18 for an invalid port or destination, before any unit is called.
int bcmx_mirror_port_set(bcmx_lport_t port, bcmx_lport_t dest, uint32_t flags);
// The destination is -1 when the unit fails or names no logical port.
int bcmx_mirror_port_get(bcmx_lport_t port, bcmx_lport_t* dest, uint32_t* flags);
int bcmx_mirror_ingress_set(bcmx_lport_t port, int val);
int bcmx_mirror_ingress_get(bcmx_lport_t port, int* val);
int bcmx_mirror_egress_set(bcmx_lport_t port, int val);
int bcmx_mirror_egress_get(bcmx_lport_t port, int* val);
int bcmx_mirror_to_set(bcmx_lport_t dest);
int bcmx_mirror_pfmt_set(int format);
int bcmx_mirror_pfmt_get(int* format);
int bcmx_mirror_to_pbmp_set(bcmx_lport_t port, bcmx_lplist_t list);
int bcmx_mirror_to_pbmp_get(bcmx_lport_t port, bcmx_lplist_t* list);
