/*
 * Resets the board after a flushed message and a one-second wait, or runs the console command
 * loop.
 */
#include "app/sal_platform.h"

#include <cstdio>

#include "board/board_init.h"
#include "cli/cli.h"
#include "core/sal.h"

void sal_reboot() {
    std::printf("Resetting...");
    std::fflush(stdout);
    sal_usleep(1000000);
    board_reset();
}

void sal_platform_shell() { console_command_loop(0); }
