// The SSH server on TCP port 22 (through plat_listen_port): protocol 2,
// password authentication, one logged-in session at a time (a few
// connections may be logging in), an Ed25519 host key made in memory at
// start and on request. Threads "sshd" (listener),
// "sshd client" and "shell thread".
#pragma once
#include <cstdint>

// Starts the listener (once).
void sshd_start();
// Returns once the listener has printed its start line ("Server listening
// on ...") or given up; at once when it was never started.
void sshd_started_wait();
// The enable switch: 0 closes every new connection at once; an open one
// goes on. 1 at start.
int sshd_enable_set(uint8_t on);
uint8_t sshd_enable_get();
// A new host key: 0 when it is in place, 1 while a session is logged in
// (nothing done), 2 when generation failed (no key then).
int sshd_hostkey_regenerate();
