// Switch API: multicast groups.
// Until this family is built, its operations take any arguments and answer
// -16 ("Feature unavailable"), except the steps of unit initialisation,
// which answer 0; the family's own module replaces this header and
// switchapi/pending/mcast.cpp.
#pragma once

int bcm_mcast_addr_add(int unit, ...);
int bcm_mcast_addr_add_w_l2mcindex(int unit, ...);
int bcm_mcast_addr_remove(int unit, ...);
int bcm_mcast_addr_remove_w_l2mcindex(int unit, ...);
int bcm_mcast_init(int unit, ...);
int bcm_mcast_join(int unit, ...);
int bcm_mcast_leave(int unit, ...);
int bcm_mcast_port_add(int unit, ...);
int bcm_mcast_port_get(int unit, ...);
int bcm_mcast_port_remove(int unit, ...);

int bcm_robo_mcast_addr_add(int unit, ...);
int bcm_robo_mcast_addr_add_w_l2mcindex(int unit, ...);
int bcm_robo_mcast_addr_remove(int unit, ...);
int bcm_robo_mcast_addr_remove_w_l2mcindex(int unit, ...);
int bcm_robo_mcast_init(int unit, ...);
int bcm_robo_mcast_join(int unit, ...);
int bcm_robo_mcast_leave(int unit, ...);
int bcm_robo_mcast_port_add(int unit, ...);
int bcm_robo_mcast_port_get(int unit, ...);
int bcm_robo_mcast_port_remove(int unit, ...);
