// What the telnet and SSH sessions share: their log modules, the session
// idle limit read from the one "timeout" setting, and the peer's address.
#pragma once
#include <cstdint>

#include "core/log.h"

constexpr uint32_t LOG_SSHD = LOG_MODULE_SSHD;
constexpr uint32_t LOG_TELNETD = LOG_MODULE_TELNETD;

// Threads of the servers: listeners, and each session's threads.
constexpr int REMOTE_LISTENER_STACK = 16384;
constexpr int REMOTE_SESSION_STACK = 65535;
constexpr int REMOTE_THREAD_PRIO = 128;

// The idle limit of a telnet or SSH session in seconds: the setting read as
// the signed value it is, a negative one giving 300 s, 0 no practical limit.
int remote_idle_seconds();
// The peer's IPv4 address of a connected socket in network order, 0.0.0.0
// when it cannot be read.
void remote_peer_addr(int sock, uint8_t out[4]);
// Closes a session's socket. Bytes the peer sent that nobody read (the LF
// after the last CR) are taken first: closed over unread input, the socket
// would be reset and the peer could lose the session's last output.
void remote_close(int sock);
