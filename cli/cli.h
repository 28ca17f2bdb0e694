// The command-line side as the system core calls it: the entry console, the
// network status display, telnet and the SSH switch.
#pragma once
#include <cstdint>

// ---- stand-in start
void console_show_network();
void telnetd_start();
void sshd_start();
int sshd_enable_set(uint8_t on);
uint8_t sshd_enable_get();
int console_command_loop(int arg);
