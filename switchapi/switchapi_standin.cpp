// Stand-ins of the switch API until it lands (weak, so the real code replaces them).
#include "switchapi/switchapi.h"

__attribute__((weak)) int bcm_port_stp_set(int unit, int port, int state) { return 0; }
__attribute__((weak)) int bcm_stk_my_modid_set(int unit, int modid) { return 0; }
__attribute__((weak)) int bcm_port_enable_set(int unit, int port, int enable) { return 0; }
__attribute__((weak)) int bcm_l2_init(int unit) { return 0; }
__attribute__((weak)) int bcm_mcast_init(int unit) { return 0; }
