// Stand-ins of the command-line interface until it lands; this file goes in
// the commit that brings the real layer, so the two can never both link.
// The entry console, which a user reaches from the diagnostic shell, says
// it is not available; the servers start nothing; the SSH switch cannot be
// set. Every thread's console is the serial line.
#include <cstdio>

#include "cli/cli.h"
#include "cli/console_channel.h"

void console_show_network() {}
void telnetd_start() {}
void sshd_start() {}
int sshd_enable_set(uint8_t) { return CLI_E_UNAVAILABLE; }
uint8_t sshd_enable_get() { return 0; }
int console_command_loop(int) {
    std::printf("Command line interface not available.\n");
    return CLI_E_UNAVAILABLE;
}

int cons_get_thread_socket() { return -1; }
void cons_clear_thread_socket() {}
void cons_set_thread_socket(int) {}
