// What the telnet and SSH sessions share: their log modules, the session
// idle limit read from the one "timeout" setting, the peer's address, the
// places of the connections waiting at their login, and what each address
// did lately (turned away for want of a place, the pause after a refused
// password).
#pragma once
#include <cstdint>
#include <functional>

#include "core/log.h"

constexpr uint32_t LOG_SSHD = LOG_MODULE_SSHD;
constexpr uint32_t LOG_TELNETD = LOG_MODULE_TELNETD;

// Threads of the servers: listeners, and each session's threads.
constexpr int REMOTE_LISTENER_STACK = 16384;
constexpr int REMOTE_SESSION_STACK = 65535;
constexpr int REMOTE_THREAD_PRIO = 128;

// Time a connection has to log in, in seconds of the board's clock; then it
// is closed, whatever the idle setting.
constexpr int REMOTE_LOGIN_GRACE_S = 60;
// Telnet connections that may wait for their login at once, and of them
// from one peer address.
constexpr int TELNET_PRELOGIN_MAX = 4;
constexpr int TELNET_PRELOGIN_PER_PEER = TELNET_PRELOGIN_MAX - 1;
// The same for SSH, which still serves one logged-in session at a time.
constexpr int SSH_PRELOGIN_MAX = 2;
constexpr int SSH_PRELOGIN_PER_PEER = SSH_PRELOGIN_MAX;
// After a refused password, the next password from that address is checked
// no sooner than this (microseconds of the board's clock), over telnet and
// SSH alike: a guesser gets one check per pause per address, however many
// connections it opens or requests it sends at once.
constexpr uint64_t REMOTE_FAIL_PAUSE_US = 1000000;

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

// Each place is kept for its connection this long (board time) after it
// connected, and again after it gave its user name: time to log in.
constexpr uint64_t REMOTE_PLACE_KEPT_US = 5000000;
// A client comes back as a person or a script retrying about once a second
// does when it connects again from the address at least
// REMOTE_RETRY_MIN_US and at most REMOTE_RETRY_MAX_US after that address
// was turned away for want of a place. Sooner is a machine hammering;
// later, a client met for the first time, or one of a flood cycling
// through many addresses.
constexpr uint64_t REMOTE_RETRY_MIN_US = 500000;
constexpr uint64_t REMOTE_RETRY_MAX_US = 1500000;

// The places of the connections of one server that have not logged in.
// The one rule: an address holds at most its share of the places; a
// newcomer takes a free place, or, when none is free and it comes back
// as a client retrying (above) from an address holding no place, the
// place of a connection chosen at random among those kept past
// REMOTE_PLACE_KEPT_US and not having their password checked; otherwise
// it is turned away. So whatever other hosts hold, a client that retries
// about once a second gets in: connections from ever new addresses,
// hammering ones and one-shot ones never take a place from anyone, an
// address that holds one takes no more from others, and among clients
// that retry alike each address has the same chance.
// Invariants: a place holding a socket means that socket is still open
// (its session gives the place back before closing it), so a place's
// socket may be shut down under the lock; every place taken is given back
// exactly once, by its session (or, when its thread never started, by the
// listener), also when it was taken from its connection before the
// session began.
class remote_places {
public:
    remote_places(int max, int per_peer);
    ~remote_places();
    remote_places(const remote_places&) = delete;
    remote_places& operator=(const remote_places&) = delete;
    // A place for the connection on `sock` from `peer` (IPv4, network
    // order): its id (never 0), or 0 when it is turned away. Only the
    // server's listener takes places.
    uint64_t take(int sock, uint32_t peer);
    // Gives the place back (or forgets it was taken from the connection);
    // then the socket may be closed.
    void give_back(uint64_t id);
    // The listener could not serve the connection holding `id` (no thread):
    // the place is given back and its address counts as turned away, so
    // its retry may take another's place.
    void refuse(uint64_t id);
    // The place was taken from the connection: it is to end.
    bool lost(uint64_t id);
    // The session on `sock` begins: the id of its place; 0 when the place
    // was taken from it before, which is then given back here.
    uint64_t begin(int sock);
    // The id of the place `sock` holds or had taken from it, 0 when none.
    uint64_t id_of(int sock);
    // The connection gave its user name: its place is kept again for
    // REMOTE_PLACE_KEPT_US (once; a second name changes nothing).
    void user_given(uint64_t id);
    // While on, the connection's password is being checked (or waits for
    // its turn): its place is not taken.
    void checking(uint64_t id, bool on);
    // No thread row for the connection holding `id`: when it came back as
    // a client retrying (its address holding no other place), a
    // connection whose place it could have taken (as above) gives way and
    // has given its place back; its row is free once its thread has
    // ended, soon after. False when none may.
    bool make_room(uint64_t id);
    // Every other connection gives way (its socket shut down).
    void end_others(uint64_t id);

private:
    struct impl;
    impl* p_;
};

// Tries `start` (a thread's creation) a few times over a short while, for
// the row of a connection that gave way to come free: true once it started.
bool remote_thread_retry(const std::function<bool()>& start);

// A password from `peer` was refused: its next check pauses.
void remote_peer_failed(uint32_t peer);
// A login from `peer` succeeded.
void remote_peer_logged_in(uint32_t peer);
// Waits until a password from `peer` may be checked (no wait unless the
// address failed lately), sleeping this thread on the board's clock: true
// then, false when `deadline_us` (board time, 0: none) passes or
// `places->lost(id)` first.
bool remote_check_turn(uint32_t peer, uint64_t deadline_us, remote_places* places, uint64_t id);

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
