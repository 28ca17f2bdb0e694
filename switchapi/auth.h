// Switch API: port authentication.
// Until this family is built, its operations take any arguments and answer
// -16 ("Feature unavailable"), except the steps of unit initialisation,
// which answer 0; the family's own module replaces this header and
// switchapi/pending/auth.cpp.
#pragma once

int bcm_auth_detach(int unit, ...);
int bcm_auth_egress_get(int unit, ...);
int bcm_auth_egress_set(int unit, ...);
int bcm_auth_init(int unit, ...);
int bcm_auth_mac_add(int unit, ...);
int bcm_auth_mac_delete(int unit, ...);
int bcm_auth_mac_delete_all(int unit, ...);
int bcm_auth_mode_get(int unit, ...);
int bcm_auth_mode_set(int unit, ...);
int bcm_auth_unauth_callback(int unit, ...);

int bcm_robo_auth_detach(int unit, ...);
int bcm_robo_auth_egress_get(int unit, ...);
int bcm_robo_auth_egress_set(int unit, ...);
int bcm_robo_auth_init(int unit, ...);
int bcm_robo_auth_mac_add(int unit, ...);
int bcm_robo_auth_mac_delete(int unit, ...);
int bcm_robo_auth_mac_delete_all(int unit, ...);
int bcm_robo_auth_mode_get(int unit, ...);
int bcm_robo_auth_mode_set(int unit, ...);
int bcm_robo_auth_unauth_callback(int unit, ...);
