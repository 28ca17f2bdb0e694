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

// Time a connection has to log in, in seconds of the board's clock; then it
// is closed, whatever the idle setting.
constexpr int REMOTE_LOGIN_GRACE_S = 120;
// Telnet connections that may wait for their login at once, and of them
// from one peer address; more are closed at once, without a thread.
constexpr int TELNET_PRELOGIN_MAX = 4;
constexpr int TELNET_PRELOGIN_PER_PEER = TELNET_PRELOGIN_MAX - 1;

// Thread rows that the threads serving the network leave free
// (sal_thread_spare_set), so what the network holds can never shut out
// the serial console's command thread ("show running-config" and the
// like), an SSH login (its connection and shell threads) or the command
// thread of a logged-in session.
constexpr int REMOTE_ROWS_CONSOLE = 1;
constexpr int REMOTE_ROWS_COMMAND = 1;
constexpr int REMOTE_ROWS_SSH = 2;
// A logged-in session, and what it starts.
constexpr int REMOTE_SPARE_SESSION = REMOTE_ROWS_CONSOLE;
// The SSH connection thread starting its shell thread.
constexpr int REMOTE_SPARE_SSH_SHELL = REMOTE_ROWS_CONSOLE + REMOTE_ROWS_COMMAND;
// The SSH listener starting a connection thread.
constexpr int REMOTE_SPARE_SSH_CONN = REMOTE_SPARE_SSH_SHELL + 1;
// The telnet listener starting a session that has not logged in yet.
constexpr int REMOTE_SPARE_TELNET_CONN = REMOTE_ROWS_CONSOLE + REMOTE_ROWS_COMMAND + REMOTE_ROWS_SSH;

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
