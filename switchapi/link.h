// Switch API: link scan. One thread per unit, "bcmLINK.<unit>", polls the
// ports' link states; on a change it reprograms the port and calls the
// link-change handlers registered on the unit.
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"
#include "switchapi/port.h"

// Called on every link change, in the scanning thread, with the port's
// settings and its new link state in info->link_status.
typedef void (*bcm_linkscan_handler_t)(int unit, bcm_port_t port, bcm_port_info_t* info);
// A port's own link read for software mode: 0 with *link set; -16 to fall
// back to the standard read; another negative code on failure.
typedef int (*bcm_linkscan_port_handler_t)(int unit, bcm_port_t port, int* link);

int bcm_link_change(int unit, bcm_pbmp_t pbmp);
int bcm_link_wait(int unit, bcm_pbmp_t* pbmp, int us);
int bcm_linkscan_detach(int unit);
int bcm_linkscan_enable_get(int unit, int* us);
int bcm_linkscan_enable_port_get(int unit, bcm_port_t port);
int bcm_linkscan_enable_set(int unit, int us);
int bcm_linkscan_init(int unit);
int bcm_linkscan_mode_get(int unit, bcm_port_t port, int* mode);
int bcm_linkscan_mode_set(int unit, bcm_port_t port, int mode);
int bcm_linkscan_mode_set_pbm(int unit, bcm_pbmp_t pbm, int mode);
int bcm_linkscan_port_register(int unit, bcm_port_t port, bcm_linkscan_port_handler_t f);
int bcm_linkscan_port_unregister(int unit, bcm_port_t port);
int bcm_linkscan_register(int unit, bcm_linkscan_handler_t f);
int bcm_linkscan_unregister(int unit, bcm_linkscan_handler_t f);
int bcm_linkscan_update(int unit, bcm_pbmp_t pbmp);

int bcm_robo_link_change(int unit, bcm_pbmp_t pbmp);
int bcm_robo_link_wait(int unit, bcm_pbmp_t* pbmp, int us);
int bcm_robo_linkscan_detach(int unit);
int bcm_robo_linkscan_enable_get(int unit, int* us);
int bcm_robo_linkscan_enable_port_get(int unit, bcm_port_t port);
int bcm_robo_linkscan_enable_set(int unit, int us);
int bcm_robo_linkscan_init(int unit);
int bcm_robo_linkscan_mode_get(int unit, bcm_port_t port, int* mode);
int bcm_robo_linkscan_mode_set(int unit, bcm_port_t port, int mode);
int bcm_robo_linkscan_mode_set_pbm(int unit, bcm_pbmp_t pbm, int mode);
int bcm_robo_linkscan_port_register(int unit, bcm_port_t port, bcm_linkscan_port_handler_t f);
int bcm_robo_linkscan_port_unregister(int unit, bcm_port_t port);
int bcm_robo_linkscan_register(int unit, bcm_linkscan_handler_t f);
int bcm_robo_linkscan_unregister(int unit, bcm_linkscan_handler_t f);
int bcm_robo_linkscan_update(int unit, bcm_pbmp_t pbmp);

// Holds the link reports of every front port from the handlers (hold
// non-zero), or lets them go: each held port's next read then reports its
// link once when it is up, with no down before it. The start-up holds them
// while the services register and the saved settings are loaded, so that
// they hear each link come up once, in the mode the settings gave.
int _bcm_robo_link_reports_hold(int unit, int hold);

// A write changed a port's mode from `before`: the port renegotiates and
// link scan reads it again once the renegotiation time has passed (each
// further change starts the time again). At that read a port that runs the
// mode it had before the first change of the window again, with its link
// still up, is reported nothing; any other is reported down, then its link
// as it is. A null `before` (a change the mode does not show, as
// bcm_link_change) always gives the down and the new read.
int _bcm_robo_link_mode_change(int unit, bcm_port_t port, const bcm_port_mode_t* before);

// Forces a port's link state in link scan (force non-zero, link non-zero =
// up) or gives it back to the hardware (force 0); used around loopback.
int _bcm_robo_link_force(int unit, bcm_port_t port, int force, int link);
