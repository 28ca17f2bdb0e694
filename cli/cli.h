// The command-line side as the system core calls it: the entry console, the
// network status display, telnet and the SSH switch.
#pragma once
#include "core/settings.h"
#include <cstdint>

// The "ssh" item (this layer owns the SSH switch).
int ssh_serializer(int op, const serialize_access* a);

// What a call answers while a part of the command-line layer is not there.
constexpr int CLI_E_UNAVAILABLE = -16;

// The management network status (also printed at start-up).
void console_show_network();
// Runs the entry console in the calling thread until its input ends, "bcm"
// runs, or "logout" ends a remote session. skip_login 1: no login (telnet
// and SSH sessions have logged in already).
int console_command_loop(int skip_login);

// The web interface's deferred jobs, which the configuration restore uses
// for what must wait until its answer is sent. The application registers
// the web's two calls at start-up; without them nothing runs.
typedef void (*cli_job_fn)(void* argument);
struct cli_job_calls {
    void* (*add)(uint32_t interval, cli_job_fn function, void* argument);
    void (*remove)(cli_job_fn function);
};
void cli_job_calls_set(const cli_job_calls* calls);
const cli_job_calls* cli_job_calls_get();

// ---- service starts
void telnetd_start();
void sshd_start();
void sshd_started_wait();
int sshd_enable_set(uint8_t on);
uint8_t sshd_enable_get();
int sshd_hostkey_regenerate();
