// The command-line side as the system core calls it: the entry console, the
// network status display, telnet and the SSH switch.
#pragma once
#include "core/settings.h"
#include <cstdint>

// The "ssh" item (this layer owns the SSH switch).
int ssh_serializer(int op, const serialize_access* a);

// What a call answers while the command-line layer is not there.
constexpr int CLI_E_UNAVAILABLE = -16;

// ---- stand-in start
void console_show_network();
void telnetd_start();
void sshd_start();
int sshd_enable_set(uint8_t on);
uint8_t sshd_enable_get();
int console_command_loop(int arg);

// The web interface's deferred jobs, which the configuration restore uses
// for what must wait until its answer is sent. The web registers its two
// calls when it starts (cli lies below web); without them nothing runs.
typedef void (*cli_job_fn)(void* argument);
struct cli_job_calls {
    void* (*add)(uint32_t interval, cli_job_fn function, void* argument);
    void (*remove)(cli_job_fn function);
};
void cli_job_calls_set(const cli_job_calls* calls);
const cli_job_calls* cli_job_calls_get();
