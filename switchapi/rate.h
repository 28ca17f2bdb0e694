// Switch API: storm control and port rate limits.
// Until this family is built, its operations take any arguments and answer
// -16 ("Feature unavailable"), except the steps of unit initialisation,
// which answer 0; the family's own module replaces this header and
// switchapi/pending/rate.cpp.
#pragma once

int bcm_rate_bandwidth_get(int unit, ...);
int bcm_rate_bandwidth_set(int unit, ...);
int bcm_rate_bcast_get(int unit, ...);
int bcm_rate_bcast_set(int unit, ...);
int bcm_rate_dlfbc_get(int unit, ...);
int bcm_rate_dlfbc_set(int unit, ...);
int bcm_rate_get(int unit, ...);
int bcm_rate_mcast_get(int unit, ...);
int bcm_rate_mcast_set(int unit, ...);
int bcm_rate_set(int unit, ...);
int bcm_rate_type_get(int unit, ...);
int bcm_rate_type_set(int unit, ...);
int bcm_port_rate_egress_get(int unit, ...);
int bcm_port_rate_egress_set(int unit, ...);
int bcm_port_rate_ingress_get(int unit, ...);
int bcm_port_rate_ingress_set(int unit, ...);

int bcm_robo_rate_bandwidth_get(int unit, ...);
int bcm_robo_rate_bandwidth_set(int unit, ...);
int bcm_robo_rate_bcast_get(int unit, ...);
int bcm_robo_rate_bcast_set(int unit, ...);
int bcm_robo_rate_dlfbc_get(int unit, ...);
int bcm_robo_rate_dlfbc_set(int unit, ...);
int bcm_robo_rate_get(int unit, ...);
int bcm_robo_rate_mcast_get(int unit, ...);
int bcm_robo_rate_mcast_set(int unit, ...);
int bcm_robo_rate_set(int unit, ...);
int bcm_robo_rate_type_get(int unit, ...);
int bcm_robo_rate_type_set(int unit, ...);
int bcm_robo_port_rate_egress_get(int unit, ...);
int bcm_robo_port_rate_egress_set(int unit, ...);
int bcm_robo_port_rate_ingress_get(int unit, ...);
int bcm_robo_port_rate_ingress_set(int unit, ...);
