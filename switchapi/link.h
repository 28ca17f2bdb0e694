// Switch API: link scan.
// Until this family is built, its operations take any arguments and answer
// -16 ("Feature unavailable"), except the steps of unit initialisation,
// which answer 0; the family's own module replaces this header and
// switchapi/pending/link.cpp.
#pragma once

int bcm_link_change(int unit, ...);
int bcm_link_wait(int unit, ...);
int bcm_linkscan_detach(int unit, ...);
int bcm_linkscan_enable_get(int unit, ...);
int bcm_linkscan_enable_port_get(int unit, ...);
int bcm_linkscan_enable_set(int unit, ...);
int bcm_linkscan_init(int unit, ...);
int bcm_linkscan_mode_get(int unit, ...);
int bcm_linkscan_mode_set(int unit, ...);
int bcm_linkscan_mode_set_pbm(int unit, ...);
int bcm_linkscan_port_register(int unit, ...);
int bcm_linkscan_port_unregister(int unit, ...);
int bcm_linkscan_register(int unit, ...);
int bcm_linkscan_unregister(int unit, ...);
int bcm_linkscan_update(int unit, ...);

int bcm_robo_link_change(int unit, ...);
int bcm_robo_link_wait(int unit, ...);
int bcm_robo_linkscan_detach(int unit, ...);
int bcm_robo_linkscan_enable_get(int unit, ...);
int bcm_robo_linkscan_enable_port_get(int unit, ...);
int bcm_robo_linkscan_enable_set(int unit, ...);
int bcm_robo_linkscan_init(int unit, ...);
int bcm_robo_linkscan_mode_get(int unit, ...);
int bcm_robo_linkscan_mode_set(int unit, ...);
int bcm_robo_linkscan_mode_set_pbm(int unit, ...);
int bcm_robo_linkscan_port_register(int unit, ...);
int bcm_robo_linkscan_port_unregister(int unit, ...);
int bcm_robo_linkscan_register(int unit, ...);
int bcm_robo_linkscan_unregister(int unit, ...);
int bcm_robo_linkscan_update(int unit, ...);
