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
// is closed, whatever the idle setting. Long enough for a person typing a
// password 20 s after the prompt, short enough that places held by silent
// connections come free within a person's patience.
constexpr int REMOTE_LOGIN_GRACE_S = 25;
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

// An address whose connection the board ended without a login and without
// a password checked (its grace passed, or its place was taken for a
// newcomer: a silent end) is refused at the accept for a penalty once it
// has REMOTE_PENALTY_AFTER such ends: the first REMOTE_PENALTY_BASE_US,
// doubled for each such end that follows, at most REMOTE_PENALTY_MAX_US.
// An address quiet for a minute past its penalty starts afresh, and one
// that logged in is never refused and keeps that standing while it is
// remembered (as OpenSSH's per-source penalties).
// Being turned away for want of a place, a peer leaving by itself (a
// probe) and a refused password (its own pause, below) cost nothing.
constexpr int REMOTE_PENALTY_AFTER = 3;
constexpr uint64_t REMOTE_PENALTY_BASE_US = 5000000;
constexpr uint64_t REMOTE_PENALTY_MAX_US = 60000000;

// Each place is kept for its connection this long (board time) after it
// connected: time to give its user name. Once named it is kept until its
// grace ends, so a person typing the password slowly is never cut off.
constexpr uint64_t REMOTE_PLACE_KEPT_US = 5000000;
// Newcomers that may wait in the line for a place, of them from one
// address; the line holds sockets, not threads, so it can be long.
constexpr int REMOTE_LINE_MAX = 32;
constexpr int REMOTE_LINE_PER_PEER = 4;
// A place kept this long with no user name is a silent holder's: any
// newcomer from an address that ended silent no more often may take it.
constexpr uint64_t REMOTE_PLACE_SILENT_US = 10000000;
// A client comes back as a person or a script retrying about once a second
// does when it connects again from the address at least
// REMOTE_RETRY_MIN_US and at most REMOTE_RETRY_MAX_US after that address
// was turned away for want of a place. Sooner is a machine hammering;
// later, a client met for the first time, or one of a flood cycling
// through many addresses.
constexpr uint64_t REMOTE_RETRY_MIN_US = 500000;
constexpr uint64_t REMOTE_RETRY_MAX_US = 1500000;

// The places of the connections of one server that have not logged in,
// and the line of newcomers waiting for one (the listener seats the line,
// serve(); take() is the same rule for one newcomer at once).
// The one rule: an address under its penalty takes none; an address holds
// at most its share of the places; a newcomer takes a free place, or, when
// none is free and its address holds none, the place of a connection kept
// past REMOTE_PLACE_KEPT_US that has given no user name and has no password
// being checked, whose address ended silent more often than the
// newcomer's, or as often when the newcomer retries (above; in the line:
// or has waited REMOTE_PLACE_KEPT_US) or the place was kept
// REMOTE_PLACE_SILENT_US; chosen at random among those of the most silent
// ends; otherwise it is turned away (or waits in the line). So a client
// that retries about once a second, or waits in the line, gets in:
// connections from ever new addresses, hammering ones and one-shot ones
// never take a place from anyone kept less than REMOTE_PLACE_SILENT_US,
// silent holders lose theirs to anyone who wasted less, an address that
// holds one takes no more from others, and a named connection keeps its
// place until its grace ends.
// Invariants: a place holding a socket means that socket is still open
// (its session gives the place back before closing it), so a place's
// socket may be shut down under the lock; every place taken is given back
// exactly once, by its session (or, when its thread never started, by the
// listener), also when it was taken from its connection before the
// session began; a socket in the line is the line's alone (closed by it,
// or handed to a place and its session at once).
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
    // The connection gave its user name: its place is its own until it
    // ends.
    void user_given(uint64_t id);
    // While on, the connection's password is being checked (or waits for
    // its turn): its place is not taken.
    void checking(uint64_t id, bool on);
    // No thread row for the connection holding `id`: when its address
    // holds no other place, a connection whose place it could have taken
    // (as above) gives way and
    // has given its place back; its row is free once its thread has
    // ended, soon after. False when none may.
    bool make_room(uint64_t id);
    // Every other connection gives way (its socket shut down).
    void end_others(uint64_t id);

    // ---- the line of newcomers waiting for a place (the listener's alone)
    // A newcomer waits in the line (true: the line owns its socket), or is
    // refused (false: the caller closes it) under its address's penalty or
    // beyond its address's share of the line. A full line drops, of those
    // from addresses that have not logged in and not retrying if any, one of
    // the address holding the most (places and line), of the most silent
    // ends, the longest waiting: a person dropped comes back as a client
    // retrying, which is dropped last and seated first.
    bool wait(int sock, uint32_t peer);
    // The line's sockets (at most `max`), for the listener to watch.
    int waiting(int* socks, int max);
    // The peer of a waiting connection ended it: it leaves the line, closed.
    void left(int sock);
    // Gives the line's connections the places they may have now (free ones,
    // or those taken as take() would, a connection that waited
    // REMOTE_PLACE_KEPT_US or whose address logged in counting as a client
    // retrying) in the order: the
    // address holding the fewest places, one that logged in, of the fewest
    // silent ends, a client retrying, the longest waiting; `start` starts
    // each one's session (false: it could not, and the connection is
    // closed). One that waited REMOTE_LOGIN_GRACE_S is closed.
    void serve(const std::function<bool(int sock, uint32_t peer, uint64_t id)>& start);
    // Every waiting connection is closed.
    void clear_line();
    // The waiting connections of the addresses the management access list
    // refuses now (it may have been switched on since they came) are
    // closed, so they never hold a place before a listed client.
    void drop_refused();

private:
    struct impl;
    impl* p_;
};

// One turn of a listener with its line: waits at most REMOTE_LINE_POLL_MS
// (host time) for newcomers on the listening socket `fd` or the end of a
// waiting connection (which leaves the line, closed): 1 when newcomers are
// to be accepted (at most REMOTE_ACCEPTS_PER_TURN this turn), 0 when none,
// -1 when `fd` was closed under it.
int remote_listener_turn(int fd, remote_places& places);
constexpr int REMOTE_LINE_POLL_MS = 100;
constexpr int REMOTE_ACCEPTS_PER_TURN = 16;

// Tries `start` (a thread's creation) a few times over a short while, for
// the row of a connection that gave way to come free: true once it started.
bool remote_thread_retry(const std::function<bool()>& start);

// A password from `peer` was refused: its next check pauses.
void remote_peer_failed(uint32_t peer);
// A login from `peer` succeeded: the address keeps its way in.
void remote_peer_logged_in(uint32_t peer);
// The board ended a connection from `peer` that had not logged in nor had
// a password checked (its grace passed, or its place was taken): its
// penalty grows.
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
