// The firmware's start in a test process, as switchfw's main() and the
// "Main App" thread run it up to the main loop (apart from the network
// headers of the host, which the test's namespace helpers use).
#include "tests/system/firmware_boot.h"

#include "app/startup.h"
#include "board/board_init.h"
#include "board/if_eth0.h"
#include "platform/eth_drv.h"

void firmware_boot_in_process() {
    board_early_init();
    board_cache_init();
    board_platform_init();
    cyg_netdevtab_add(&dev_et0);
    cyg_net_init();
    app_start_up();
}
