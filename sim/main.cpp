// switchfw: the simulated board and the firmware in one process.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "board/board_init.h"
#include "board/if_eth0.h"
#include "app/startup.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/eth_drv.h"
#include "sim/board.h"

int main(int argc, char** argv) {
    sim::BoardOptions opts;
    std::string err;
    if (!sim::parse_options(argc, argv, &opts, &err)) {
        std::fprintf(stderr, "switchfw: %s\n", err.c_str());
        std::fprintf(stderr,
                     "usage: switchfw [--state DIR] [--port N=IFNAME]... [--port-offset N]\n"
                     "                [--exit-on-reset] [--chip-dump FILE] [--time-scale N] [--ge-phy MODEL]\n");
        return 2;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    plat_clock_set_scale(opts.time_scale);
    static sim::Board board(opts);
    if (!board.attach_ports(&err)) {
        std::fprintf(stderr, "switchfw: %s\n", err.c_str());
        return 2;
    }
    plat_install_exception_signals();
    // What the reset vector runs before the kernel starts.
    board_early_init();
    board_cache_init();
    board_platform_init();
    // The network stack starts before the application: its devices ("eth0")
    // are initialised from its device table.
    cyg_netdevtab_add(&dev_et0);
    cyg_net_init();
    // The firmware's entry; afterwards the threads it resumed carry on and
    // this thread only keeps the process alive.
    cyg_user_start();
    for (;;) pause();
}
