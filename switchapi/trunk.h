// Switch API: trunks.
// Until this family is built, its operations take any arguments and answer
// -16 ("Feature unavailable"), except the steps of unit initialisation,
// which answer 0; the family's own module replaces this header and
// switchapi/pending/trunk.cpp.
#pragma once

int bcm_trunk_bitmap_expand(int unit, ...);
int bcm_trunk_chip_info_get(int unit, ...);
int bcm_trunk_create(int unit, ...);
int bcm_trunk_create_with_tid(int unit, ...);
int bcm_trunk_destroy(int unit, ...);
int bcm_trunk_detach(int unit, ...);
int bcm_trunk_get(int unit, ...);
int bcm_trunk_init(int unit, ...);
int bcm_trunk_mcast_join(int unit, ...);
int bcm_trunk_psc_get(int unit, ...);
int bcm_trunk_psc_set(int unit, ...);
int bcm_trunk_set(int unit, ...);

int bcm_robo_trunk_bitmap_expand(int unit, ...);
int bcm_robo_trunk_chip_info_get(int unit, ...);
int bcm_robo_trunk_create(int unit, ...);
int bcm_robo_trunk_create_with_tid(int unit, ...);
int bcm_robo_trunk_destroy(int unit, ...);
int bcm_robo_trunk_detach(int unit, ...);
int bcm_robo_trunk_get(int unit, ...);
int bcm_robo_trunk_init(int unit, ...);
int bcm_robo_trunk_mcast_join(int unit, ...);
int bcm_robo_trunk_psc_get(int unit, ...);
int bcm_robo_trunk_psc_set(int unit, ...);
int bcm_robo_trunk_set(int unit, ...);
