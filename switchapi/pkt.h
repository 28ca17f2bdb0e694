// Switch API: packet records.
// Until this family is built, its operations take any arguments and answer
// -16 ("Feature unavailable"), except the steps of unit initialisation,
// which answer 0; the family's own module replaces this header and
// switchapi/pending/pkt.cpp.
#pragma once

int bcm_pkt_alloc(int unit, ...);
int bcm_pkt_blk_alloc(int unit, ...);
int bcm_pkt_blk_free(int unit, ...);
int bcm_pkt_clear(int unit, ...);
int bcm_pkt_flags_init(int unit, ...);
int bcm_pkt_flags_len_setup(int unit, ...);
int bcm_pkt_free(int unit, ...);
int bcm_pkt_rx_alloc(int unit, ...);
int bcm_pkt_rx_free(int unit, ...);

int bcm_robo_pkt_alloc(int unit, ...);
int bcm_robo_pkt_blk_alloc(int unit, ...);
int bcm_robo_pkt_blk_free(int unit, ...);
int bcm_robo_pkt_clear(int unit, ...);
int bcm_robo_pkt_flags_init(int unit, ...);
int bcm_robo_pkt_flags_len_setup(int unit, ...);
int bcm_robo_pkt_free(int unit, ...);
int bcm_robo_pkt_rx_alloc(int unit, ...);
int bcm_robo_pkt_rx_free(int unit, ...);
