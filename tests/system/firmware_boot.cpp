/*
 * Runs the board set-up, then the network stack, then the application, in sequence on the caller's
 * thread.
 */
#include "tests/system/firmware_boot.h"

#include "app/startup.h"
#include "board/board_init.h"
#include "board/if_eth0.h"
#include "chip/robo_eth0.h"
#include "platform/board.h"
#include "platform/eth_drv.h"

namespace fwtest {

void firmware_boot() {
    board_early_init();
    board_cache_init();
    board_platform_init();
    et_eth0_set_switch_access(robo_eth0_switch_access());
    // The device must be in the table before cyg_net_init, which initialises the entries it finds
    // there.
    cyg_netdevtab_add(&dev_et0);
    cyg_net_init();
    app_start_up();
}

}  // namespace fwtest
