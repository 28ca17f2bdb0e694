// The switch-register access that "eth0" attaches on boards whose switch
// chip hangs on the first Ethernet core's GPIO lines.
#pragma once
#include "board/if_eth0.h"

// Hooks for et_eth0_set_switch_access: attach runs robo_attach on the lines
// 0x04, 0x08, 0x10 and 0x20 and enables the switch (chip 0); detach
// releases the access. One "eth0" exists, so one access is kept.
const et_switch_access_hooks* robo_eth0_switch_access();
