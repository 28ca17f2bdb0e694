// Link-change and L2-change registries: the application registers once
// with this layer, which registers one handler of its own with every unit
// and calls the registered callbacks with logical ports. Also the link-scan
// interval wrappers.
#pragma once
#include <cstdint>

#include "lport/bcmx_l2.h"
#include "switchapi/link.h"

typedef void (*bcmx_linkscan_cb)(bcmx_lport_t lport, bcm_port_info_t* info);
// The record lives only during the call; insert 0: the entry went away or
// was replaced, 1: the entry as it now is.
typedef void (*bcmx_l2_notify_cb)(bcmx_l2_addr_t* l2addr, int insert, void* userdata);

int bcmx_linkscan_register(bcmx_linkscan_cb callback);
int bcmx_linkscan_unregister(bcmx_linkscan_cb callback);
int bcmx_linkscan_enable_set(int us);
int bcmx_linkscan_enable_get(int* us, int* consistent);
int bcmx_linkscan_enable_port_get(bcmx_lport_t lport);
// Holds the link reports of every unit from the callbacks, or lets them go:
// each port that is up is then reported up once (the start-up, while the
// services register and the saved settings are loaded).
int bcmx_linkscan_reports_hold(int hold);
// The layer's handler on one unit, at attach and detach.
int bcmx_linkscan_unit_add(int unit);
int bcmx_linkscan_unit_remove(int unit);
void bcmx_link_change_handler(int unit, bcm_port_t port, bcm_port_info_t* info);

int bcmx_l2_addr_register(bcmx_l2_notify_cb callback, void* userdata);
int bcmx_l2_addr_unregister(bcmx_l2_notify_cb callback, void* userdata);
int bcmx_l2_notify_unit_add(int unit);
int bcmx_l2_notify_unit_remove(int unit);
int bcmx_l2_notify_register_units();
int bcmx_l2_notify_unregister_units();
void bcmx_l2_notify_handler(int unit, bcm_l2_addr_t* l2addr, int insert, void* userdata);
