// Switch API: mirroring.
// Until this family is built, its operations take any arguments and answer
// -16 ("Feature unavailable"), except the steps of unit initialisation,
// which answer 0; the family's own module replaces this header and
// switchapi/pending/mirror.cpp.
#pragma once

int bcm_mirror_egress_get(int unit, ...);
int bcm_mirror_egress_set(int unit, ...);
int bcm_mirror_ingress_get(int unit, ...);
int bcm_mirror_ingress_set(int unit, ...);
int bcm_mirror_init(int unit, ...);
int bcm_mirror_mode_get(int unit, ...);
int bcm_mirror_mode_set(int unit, ...);
int bcm_mirror_port_get(int unit, ...);
int bcm_mirror_port_set(int unit, ...);
int bcm_mirror_to_get(int unit, ...);
int bcm_mirror_to_set(int unit, ...);

int bcm_robo_mirror_egress_get(int unit, ...);
int bcm_robo_mirror_egress_set(int unit, ...);
int bcm_robo_mirror_ingress_get(int unit, ...);
int bcm_robo_mirror_ingress_set(int unit, ...);
int bcm_robo_mirror_init(int unit, ...);
int bcm_robo_mirror_mode_get(int unit, ...);
int bcm_robo_mirror_mode_set(int unit, ...);
int bcm_robo_mirror_port_get(int unit, ...);
int bcm_robo_mirror_port_set(int unit, ...);
int bcm_robo_mirror_to_get(int unit, ...);
int bcm_robo_mirror_to_set(int unit, ...);
