// What the telnet and SSH sessions share: their log modules, the session
// idle limit read from the one "timeout" setting, the peer's address, the
// room and places of the connections before their login, and what each
// address did lately (its silent ends and penalty, the pause after a refused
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
// is closed, whatever the idle setting. Long enough for a person typing a
// password 20 s after the prompt, short enough that places held by silent
// connections come free within a person's patience.
constexpr int REMOTE_LOGIN_GRACE_S = 25;
// Telnet connections that spoke and may run their login at once (each on a
// thread of its own), and of them from one peer address.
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

// An address whose connection the board ended without a login and without
// a password checked (its deadline passed: a silent end) is refused at the accept for a penalty once it
// has REMOTE_PENALTY_AFTER such ends: the first REMOTE_PENALTY_BASE_US,
// doubled for each such end that follows, at most REMOTE_PENALTY_MAX_US.
// An address quiet for a minute past its penalty starts afresh, and one
// that logged in is never refused and keeps that standing while it is
// remembered (as OpenSSH's per-source penalties).
// Giving way in a full room, a peer leaving by itself (a probe) and a
// refused password (its own pause, below) cost nothing.
constexpr int REMOTE_PENALTY_AFTER = 3;
constexpr uint64_t REMOTE_PENALTY_BASE_US = 5000000;
constexpr uint64_t REMOTE_PENALTY_MAX_US = 60000000;

// The room before a login: every accepted connection (not refused by the
// access list or its address's penalty) waits in it, holding only its
// socket, until it speaks; only a connection that spoke is given a place,
// that is a login thread. At most REMOTE_LINE_MAX wait, REMOTE_LINE_PER_PEER
// of one address.
constexpr int REMOTE_LINE_MAX = 32;
constexpr int REMOTE_LINE_PER_PEER = 4;
// Board time a newcomer has to say its first word (a client answers the
// greeting at once) before a full room counts it silent.
constexpr uint64_t REMOTE_SPEAK_US = 1000000;

// What the listener makes of a waiting connection whose socket is
// readable: 1 it has spoken (it may be seated; what the login still needs is
// left unread), 0 not yet, -1 it is to be closed (it left, or broke its
// protocol): it costs its address nothing.
using remote_spoke_fn = int (*)(int sock);
// Closes a waiting connection the room gives up (a server whose protocol
// library owns the socket frees it here); nullptr: close(2).
using remote_close_fn = void (*)(int sock);

// The connections of one server that have not logged in: the room where
// they wait, silent, and the places (login threads) of those that spoke.
// The one rule: before login a connection holds nothing scarce and has one
// deadline; an address that wastes its tries waits out a penalty.
// - A newcomer under its address's penalty is refused. Otherwise it waits
//   in the room: when its address has its share there, the address's
//   oldest silent connection gives way (none silent: the newcomer is
//   refused); when the room is full, one connection gives way (an early
//   drop, as OpenSSH's MaxStartups): of the address holding the most (room
//   and places), of one that never logged in, a silent one (given
//   REMOTE_SPEAK_US to speak), the oldest. So the connection that just came
//   is never the one dropped, and ever new addresses that hold one silent
//   connection each drop each other.
// - A connection that spoke is seated on a free place, the address holding
//   fewest places first, then one that logged in, then of fewest silent
//   ends, then the longest waiting; an address holds at most its share of
//   the places. What "spoke" means is the server's: the first typed byte
//   of a telnet login (the greeting and option answers come from the
//   listener), a finished key exchange for SSH (done by the listener, so
//   a probe hears the server's version line at once). Silent connections
//   are never seated, so ever new addresses that connect and say nothing,
//   or stall in the key exchange, hold sockets only, and a client that
//   speaks is served as soon as a place is free.
// - Every connection's login ends at its deadline, REMOTE_LOGIN_GRACE_S
//   after its accept (waiting included); a silent one closed there counts a
//   silent end against its address (remote_peer_wasted).
// Invariants: a place holding a socket means that socket is still open (its
// session gives the place back before closing it), so a place's socket may
// be shut down under the lock; every place taken is given back exactly
// once, by its session (or, when its thread never started, by serve());
// a socket in the room is the room's alone (closed by it, or handed to a
// place and its session at once).
class remote_places {
public:
    remote_places(int max, int per_peer, remote_spoke_fn spoke, remote_close_fn close_fn = nullptr);
    ~remote_places();
    remote_places(const remote_places&) = delete;
    remote_places& operator=(const remote_places&) = delete;
    // Gives the place back (or forgets it was taken from the connection);
    // then the socket may be closed.
    void give_back(uint64_t id);
    // The place was taken from the connection: it is to end.
    bool lost(uint64_t id);
    // The session on `sock` begins: the id of its place; 0 when the place
    // was taken from it before, which is then given back here.
    uint64_t begin(int sock);
    // The id of the place `sock` holds or had taken from it, 0 when none.
    uint64_t id_of(int sock);
    // The board time the login of the place's connection ends (its accept
    // plus the grace); 0 for no place.
    uint64_t deadline_of(uint64_t id);
    // Every other connection gives way (its socket shut down).
    void end_others(uint64_t id);

    // ---- the room (the listener's alone)
    // A newcomer waits in the room (true: the room owns its socket), or is
    // refused (false: the caller closes it), as above.
    bool wait(int sock, uint32_t peer);
    // The room's sockets to watch (at most `max`): for their ends, and
    // silent ones for their first word.
    int watch(struct pollfd* fds, int max);
    // What a poll of watch()'s sockets saw: a peer that left is closed (it
    // costs its address nothing), one that spoke may be seated.
    void heard(const struct pollfd* fds, int n);
    // Closes the connections whose deadline passed, then seats (as above);
    // `start` starts each one's session (false: it could not, and the
    // connection is closed; true: the socket is the session's).
    void serve(const std::function<bool(int sock, uint32_t peer, uint64_t id)>& start);
    // Every waiting connection is closed.
    void clear_line();
    // The waiting connections of the addresses the management access list
    // refuses now (it may have been switched on since they came) are
    // closed (the refusal logged for `channel`), so they never hold a place
    // before a listed client.
    void drop_refused(int channel);

private:
    struct impl;
    impl* p_;
};

// One turn of a listener with its room: waits at most REMOTE_LINE_POLL_MS
// (host time) for newcomers on the listening socket `fd` or a word or the
// end of a waiting connection: 1 when newcomers are to be accepted (at most
// REMOTE_ACCEPTS_PER_TURN this turn), 0 when none, -1 when `fd` was closed
// under it.
int remote_listener_turn(int fd, remote_places& places);
constexpr int REMOTE_LINE_POLL_MS = 100;
constexpr int REMOTE_ACCEPTS_PER_TURN = 16;

// A password from `peer` was refused: its next check pauses.
void remote_peer_failed(uint32_t peer);
// A login from `peer` succeeded: the address keeps its way in.
void remote_peer_logged_in(uint32_t peer);
// The board ended a connection from `peer` that had not logged in nor had
// a password checked (its deadline passed): its penalty grows.
void remote_peer_wasted(uint32_t peer);
// Whether a newcomer from `peer` is refused now for its penalty.
bool remote_peer_penalized(uint32_t peer);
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
