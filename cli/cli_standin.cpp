// Stand-ins of the command-line interface until it lands (weak, so the real code replaces them).
#include "cli/cli.h"

__attribute__((weak)) void console_show_network() { }
__attribute__((weak)) void telnetd_start() { }
__attribute__((weak)) void sshd_start() { }
__attribute__((weak)) int sshd_enable_set(uint8_t on) { return 0; }
__attribute__((weak)) uint8_t sshd_enable_get() { return 0; }
__attribute__((weak)) int console_command_loop(int arg) { return 0; }
