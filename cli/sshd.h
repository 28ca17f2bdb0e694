// The SSH server on TCP port 22 (through plat_listen_port): protocol 2,
// password authentication, one connection at a time, an Ed25519 host key
// made in memory at start and on request. Threads "sshd" (listener),
// "sshd client" and "shell thread".
#pragma once
#include <cstdint>

// Starts the listener (once).
void sshd_start();
// The enable switch: 0 closes every new connection at once; an open one
// goes on. 1 at start.
int sshd_enable_set(uint8_t on);
uint8_t sshd_enable_get();
// A new host key: 0 when it is in place, 1 while a connection is open
// (nothing done), 2 when generation failed (no key then).
int sshd_hostkey_regenerate();
