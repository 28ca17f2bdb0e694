// Switch API: packet receive.
// Until this family is built, its operations take any arguments and answer
// -16 ("Feature unavailable"), except the steps of unit initialisation,
// which answer 0; the family's own module replaces this header and
// switchapi/pending/rx.cpp.
#pragma once

int bcm_rx_active(int unit, ...);
int bcm_rx_alloc(int unit, ...);
int bcm_rx_burst_get(int unit, ...);
int bcm_rx_burst_set(int unit, ...);
int bcm_rx_cfg_get(int unit, ...);
int bcm_rx_cfg_init(int unit, ...);
int bcm_rx_channels_running(int unit, ...);
int bcm_rx_clear(int unit, ...);
int bcm_rx_cos_burst_get(int unit, ...);
int bcm_rx_cos_burst_set(int unit, ...);
int bcm_rx_cos_max_len_get(int unit, ...);
int bcm_rx_cos_max_len_set(int unit, ...);
int bcm_rx_cos_rate_get(int unit, ...);
int bcm_rx_cos_rate_set(int unit, ...);
int bcm_rx_free(int unit, ...);
int bcm_rx_free_enqueue(int unit, ...);
int bcm_rx_init(int unit, ...);
int bcm_rx_rate_get(int unit, ...);
int bcm_rx_rate_set(int unit, ...);
int bcm_rx_register(int unit, ...);
int bcm_rx_start(int unit, ...);
int bcm_rx_stop(int unit, ...);
int bcm_rx_unregister(int unit, ...);

int bcm_robo_rx_active(int unit, ...);
int bcm_robo_rx_alloc(int unit, ...);
int bcm_robo_rx_burst_get(int unit, ...);
int bcm_robo_rx_burst_set(int unit, ...);
int bcm_robo_rx_cfg_get(int unit, ...);
int bcm_robo_rx_cfg_init(int unit, ...);
int bcm_robo_rx_channels_running(int unit, ...);
int bcm_robo_rx_clear(int unit, ...);
int bcm_robo_rx_cos_burst_get(int unit, ...);
int bcm_robo_rx_cos_burst_set(int unit, ...);
int bcm_robo_rx_cos_max_len_get(int unit, ...);
int bcm_robo_rx_cos_max_len_set(int unit, ...);
int bcm_robo_rx_cos_rate_get(int unit, ...);
int bcm_robo_rx_cos_rate_set(int unit, ...);
int bcm_robo_rx_free(int unit, ...);
int bcm_robo_rx_free_enqueue(int unit, ...);
int bcm_robo_rx_init(int unit, ...);
int bcm_robo_rx_rate_get(int unit, ...);
int bcm_robo_rx_rate_set(int unit, ...);
int bcm_robo_rx_register(int unit, ...);
int bcm_robo_rx_start(int unit, ...);
int bcm_robo_rx_stop(int unit, ...);
int bcm_robo_rx_unregister(int unit, ...);
