// The unit-numbered switch API calls of the start-up and restart.
#pragma once

// ---- stand-in start
int bcm_port_stp_set(int unit, int port, int state);
int bcm_stk_my_modid_set(int unit, int modid);
int bcm_port_enable_set(int unit, int port, int enable);
int bcm_l2_init(int unit);
int bcm_mcast_init(int unit);
