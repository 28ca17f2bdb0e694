// The SSH server on TCP port 22, on libssh's server: our listener applies
// the enable switch, the one-session rule and the places of the
// connections that have not logged in to the raw socket and hands it to
// libssh; the connection thread runs the protocol and relays the
// shell's channel to one end of a socket pair, whose other end is the
// console of a "shell thread" running the entry console.
#include "cli/sshd.h"

#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unordered_map>
#include <unistd.h>

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>

#include "cli/cli.h"
#include "cli/console_channel.h"
#include "cli/remote_session.h"
#include "core/sal_appl.h"
#include "core/log.h"
#include "core/sal.h"
#include "netservices/login.h"
#include "platform/board.h"
#include "platform/netif.h"
#include "platform/clock.h"

namespace {

constexpr int SSH_PORT = 22;
constexpr int LOGIN_GRACE_S = REMOTE_LOGIN_GRACE_S;
// Longest password handed on; a longer one is refused, not cut.
constexpr size_t PASSWORD_MAX = 23;
// One host-time slice of the connection's poll: firmware-time limits are
// checked between slices.
constexpr int POLL_SLICE_MS = 50;
// Client input held for a shell that has not read it yet.
constexpr size_t SHELL_QUEUE_MAX = 65536;
// Firmware-time wait, once the session's channel is closed, for the client's
// close and disconnect: the longest a client that never closes keeps the one
// connection after its session.
constexpr int CLOSE_WAIT_S = 30;
// The exit status the client gets: the user logged out (or the input ended),
// or the idle time passed.
constexpr int SHELL_EXIT_OK = 0;
constexpr int SHELL_EXIT_IDLE = 1;
// Refused authentication requests after which a connection is ended (the
// first "none", which every client sends, not counted): a guesser has to
// make a new connection, with its key exchange, every few passwords.
constexpr int AUTH_FAILURES_MAX = 6;

std::atomic<int> g_enable{1};
// A logged-in session holds the one connection: set by the connection
// whose login succeeds (the others then end), cleared at its end; changed
// under g_key_mu, so the host key never changes under a session. A
// connection that has not logged in works on its own copy of the key.
bool g_session = false;
std::mutex g_key_mu;
int room_kex(int sock);
void room_close(int sock);
// The room of the connections that have not logged in, where the listener
// runs each one's key exchange, and the places (connection threads) of
// those whose key exchange is done (remote_places).
remote_places g_ssh_places(SSH_PRELOGIN_MAX, SSH_PRELOGIN_PER_PEER, room_kex, room_close);
// The listener has printed its start line or given up (start-up waits for
// it before the console's first prompt).
std::mutex g_started_mu;
std::condition_variable g_started_cv;
bool g_started = false;
std::atomic<bool> g_start_asked{false};

void started_set() {
    {
        std::lock_guard<std::mutex> g(g_started_mu);
        g_started = true;
    }
    g_started_cv.notify_all();
}
// The host key as libssh's private-key text; in memory only, never stored.
// Empty when generation failed.
std::string g_hostkey;

// Makes a new Ed25519 host key; false when that failed.
bool sshd_hostkey_generate(std::string* out) {
    ssh_key key = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK || !key) {
        log_text(LOG_LEVEL_ERROR, LOG_SSHD, "key_generate failed");
        return false;
    }
    char* b64 = nullptr;
    bool ok = ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &b64) == SSH_OK && b64;
    if (ok) out->assign(b64);
    if (b64) {
        explicit_bzero(b64, std::strlen(b64));
        ssh_string_free_char(b64);
    }
    ssh_key_free(key);
    if (!ok) log_text(LOG_LEVEL_ERROR, LOG_SSHD, "key_generate failed");
    return ok;
}

// ---- one connection

// How the shell ended, shared by the shell thread and the connection: either
// may end first. Written before the shell closes its socket, read after the
// relay has seen that close.
struct shell_end {
    std::atomic<int> status{SHELL_EXIT_OK};
};

struct ssh_conn {
    int sock = -1;
    bool sock_owned = false;    // the libssh session closes it
    ssh_bind bind = nullptr;
    ssh_server_callbacks_struct cb{};
    bool seated = false;        // on its own thread (before: the listener's)
    char peer[INET_ADDRSTRLEN] = "0.0.0.0";
    uint32_t peer_addr = 0;     // network order
    int peer_port = 0;
    uint64_t place = 0;         // its place while it has not logged in
    bool session_held = false;  // it holds the one logged-in session
    uint64_t grace_end = 0;     // board time
    ssh_session session = nullptr;
    ssh_event event = nullptr;
    ssh_channel channel = nullptr;
    ssh_channel_callbacks_struct channel_cb{};
    bool authenticated = false;
    bool checked = false;        // a password was checked (a guess, not a silent holder)
    bool none_tried = false;
    int auth_failures = 0;
    // The peer may not log in (the refusal is logged once): every further
    // request is refused and the connection ends.
    bool not_admitted = false;
    bool end = false;           // the connection is to be closed
    std::string user;           // kept whole: a cut name could match another
    bool user_kept = false;
    // The shell: the relay's end of the socket pair, -1 before the shell.
    int relay = -1;
    std::atomic<bool> shell_ended{false};
    std::shared_ptr<shell_end> shell;
    bool client_closed = false;  // the client closed the channel
    // What the client sent that the shell has not taken yet, and whether
    // the client's input has ended: the shell reads all of it first, then
    // sees the end.
    std::string to_shell;
    bool input_ended = false;
    bool shell_input_closed = false;
};

struct shell_arg {
    int sock;
    std::shared_ptr<shell_end> end;
};

void ssh_shell_thread(void* arg) {
    auto* a = static_cast<shell_arg*>(arg);
    const int sock = a->sock;
    const std::shared_ptr<shell_end> end = std::move(a->end);
    delete a;
    sal_thread_spare_set(REMOTE_SPARE_SESSION);
    cons_set_idle_timeout(remote_idle_seconds());
    cons_set_thread_socket(sock);
    console_command_loop(1);
    if (cons_idle_ended()) end->status = SHELL_EXIT_IDLE;
    cons_clear_thread_socket();
    // Closing our end tells the relay that the shell has ended.
    shutdown(sock, SHUT_RDWR);
    close(sock);
    sal_thread_exit(0);
}

// The name rules: the first request keeps its name ("name:style" counts as
// name); another name later ends the connection. False when it ends.
bool user_check(ssh_conn* c, const char* user) {
    std::string name = user ? user : "";
    const size_t colon = name.find(':');
    if (colon != std::string::npos) name.resize(colon);
    if (!c->user_kept) {
        c->user = name;
        c->user_kept = true;
        return true;
    }
    if (c->user == name) return true;
    log_printf(LOG_LEVEL_WARNING, LOG_SSHD, "Change of username or service not allowed: (%.100s,%s) -> (%.100s,%s)",
               c->user.c_str(), "ssh-connection", name.c_str(), "ssh-connection");
    c->end = true;
    return false;
}

// Whether the peer may log in at all: the listener admitted it; the list
// may have been switched on or changed since. A refusal ends the
// connection (logged once).
bool admitted(ssh_conn* c) {
    if (c->not_admitted) return false;
    if (net_util_login_admitted(c->peer_addr, LOGIN_CHANNEL_SSH) == LOGIN_ADMITTED) return true;
    c->not_admitted = true;
    c->end = true;
    return false;
}

// The one logged-in session is this connection's: the others that have
// not logged in end. False when another connection has it.
bool session_take(ssh_conn* c) {
    std::lock_guard<std::mutex> g(g_key_mu);
    if (g_session) return false;
    g_session = true;
    c->session_held = true;
    g_ssh_places.end_others(c->place);
    g_ssh_places.give_back(c->place);
    c->place = 0;
    return true;
}

// Logged in: the session is the connection's, or it ends.
int auth_success(ssh_conn* c) {
    remote_peer_logged_in(c->peer_addr);
    if (!session_take(c)) {
        c->end = true;
        return SSH_AUTH_DENIED;
    }
    c->authenticated = true;
    return SSH_AUTH_SUCCESS;
}

// A refused request; the last one a connection may make ends it.
int auth_refused(ssh_session session, ssh_conn* c) {
    if (++c->auth_failures >= AUTH_FAILURES_MAX && !c->end) {
        log_printf(LOG_LEVEL_WARNING, LOG_SSHD, "Too many authentication failures for %.100s from %.100s",
                   c->user.c_str(), c->peer);
        ssh_session_set_disconnect_message(session, "Too many authentication failures");
        c->end = true;
    }
    return SSH_AUTH_DENIED;
}

// The password login: the login decision for SSH (a refused empty password
// included); over PASSWORD_MAX characters is refused unchecked. libssh
// hands on every request a client sent without waiting for the answers
// before the loop sees the connection's end: once it is to end (its
// failures used up, or the peer refused), every further one is refused
// unchecked. An address whose password was refused lately waits for its
// turn, whichever connection it comes on.
int auth_password(ssh_session session, const char* user, const char* password, void* userdata) {
    auto* c = static_cast<ssh_conn*>(userdata);
    if (c->end || !user_check(c, user)) return SSH_AUTH_DENIED;
    // Sent on before the key exchange's end was answered: the listener,
    // which serves every other connection, never waits on a check.
    if (!c->seated) return auth_refused(session, c);
    if (!password || std::strlen(password) > PASSWORD_MAX) return auth_refused(session, c);
    if (!admitted(c)) return auth_refused(session, c);
    const bool turn = remote_check_turn(c->peer_addr, c->grace_end, &g_ssh_places, c->place);
    // The grace time runs on while a TACACS+ server is asked.
    const bool accepted = turn && net_util_login_check(c->user.c_str(), password, LOGIN_CHANNEL_SSH, nullptr,
                                                       c->grace_end) == LOGIN_ACCEPTED;
    if (!turn) {
        c->end = true;
        return SSH_AUTH_DENIED;
    }
    c->checked = true;
    if (!accepted) {
        remote_peer_failed(c->peer_addr);
        return auth_refused(session, c);
    }
    return auth_success(c);
}

// "none" is tried once a connection: it checks the empty password (every
// client sends it first, so its refusal costs no pause).
int auth_none(ssh_session session, const char* user, void* userdata) {
    auto* c = static_cast<ssh_conn*>(userdata);
    if (c->end || !user_check(c, user)) return SSH_AUTH_DENIED;
    if (!c->seated || c->none_tried) return auth_refused(session, c);
    c->none_tried = true;
    if (!admitted(c) || net_util_login_check(c->user.c_str(), "", LOGIN_CHANNEL_SSH, nullptr, c->grace_end) !=
                            LOGIN_ACCEPTED)
        return SSH_AUTH_DENIED;
    return auth_success(c);
}

// Hands the shell what it can take now of the client's input; once the
// input has ended and all of it is taken, the shell's input ends too.
void feed_shell(ssh_conn* c) {
    if (c->relay < 0 || c->shell_input_closed) return;
    while (!c->to_shell.empty()) {
        ssize_t n = send(c->relay, c->to_shell.data(), c->to_shell.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c->to_shell.erase(0, size_t(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;  // the rest when the shell has read
        c->end = true;
        return;
    }
    if (c->input_ended) {
        shutdown(c->relay, SHUT_WR);
        c->shell_input_closed = true;
    }
}

int channel_data(ssh_session, ssh_channel, void* data, uint32_t len, int, void* userdata) {
    auto* c = static_cast<ssh_conn*>(userdata);
    if (c->relay < 0) return int(len);  // no shell yet: dropped
    // Taken only while the queue is short; libssh keeps the rest (and the
    // client's window stays shut) until the shell has read.
    const size_t room = c->to_shell.size() < SHELL_QUEUE_MAX ? SHELL_QUEUE_MAX - c->to_shell.size() : 0;
    const uint32_t take = len < room ? len : uint32_t(room);
    c->to_shell.append(static_cast<const char*>(data), take);
    feed_shell(c);
    return int(take);
}

void channel_eof(ssh_session, ssh_channel, void* userdata) {
    auto* c = static_cast<ssh_conn*>(userdata);
    c->input_ended = true;
    if (c->relay < 0) c->end = true;  // no shell to finish
    feed_shell(c);
}
void channel_close(ssh_session, ssh_channel, void* userdata) {
    auto* c = static_cast<ssh_conn*>(userdata);
    c->client_closed = true;
    c->end = true;
}
int channel_pty(ssh_session, ssh_channel, const char*, int, int, int, int, void*) { return 0; }
int channel_window(ssh_session, ssh_channel, int, int, int, int, void*) { return 0; }

// What the shell prints goes to the channel.
int relay_out(socket_t fd, int revents, void* userdata) {
    auto* c = static_cast<ssh_conn*>(userdata);
    if (revents & POLLIN) {
        char buf[1024];
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            if (ssh_channel_write(c->channel, buf, uint32_t(n)) < 0) c->end = true;
            return 0;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    }
    c->shell_ended = true;
    c->end = true;
    return 0;
}

// The shell: the socket pair and the thread.
int start_shell(ssh_conn* c) {
    if (c->relay >= 0) return 1;
    int sp[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sp) != 0) {
        log_text(LOG_LEVEL_WARNING, LOG_SSHD, "Could not create socket");
        c->end = true;
        return 1;
    }
    auto end = std::make_shared<shell_end>();
    auto* a = new shell_arg{sp[1], end};
    if (sal_thread_create("shell thread", REMOTE_SESSION_STACK, REMOTE_THREAD_PRIO, ssh_shell_thread, a) ==
        SAL_THREAD_ERROR) {
        delete a;
        close(sp[0]);
        close(sp[1]);
        log_text(LOG_LEVEL_WARNING, LOG_SSHD, "create thread failed");
        c->end = true;
        return 1;
    }
    c->relay = sp[0];
    c->shell = std::move(end);
    ssh_event_add_fd(c->event, c->relay, POLLIN, relay_out, c);
    return 0;
}

int channel_shell(ssh_session, ssh_channel, void* userdata) { return start_shell(static_cast<ssh_conn*>(userdata)); }
// A command request is refused: the entry console runs no command line
// given this way, and a client told it ran (status 0, nothing done) would
// mislead the script that sent it. The client reports the refusal.
int channel_exec(ssh_session, ssh_channel, const char*, void*) { return 1; }

ssh_channel channel_open(ssh_session session, void* userdata) {
    auto* c = static_cast<ssh_conn*>(userdata);
    if (c->channel) return nullptr;  // one session channel
    c->channel = ssh_channel_new(session);
    if (!c->channel) return nullptr;
    c->channel_cb = ssh_channel_callbacks_struct{};
    c->channel_cb.userdata = c;
    c->channel_cb.channel_data_function = channel_data;
    c->channel_cb.channel_eof_function = channel_eof;
    c->channel_cb.channel_close_function = channel_close;
    c->channel_cb.channel_pty_request_function = channel_pty;
    c->channel_cb.channel_shell_request_function = channel_shell;
    c->channel_cb.channel_exec_request_function = channel_exec;
    c->channel_cb.channel_pty_window_change_function = channel_window;
    ssh_callbacks_init(&c->channel_cb);
    ssh_set_channel_callbacks(c->channel, &c->channel_cb);
    return c->channel;
}

// Ends the shell's side: a shell still running (the peer closed the channel
// or went) ends on its socket's close.
void close_relay(ssh_conn* c) {
    if (c->relay < 0) return;
    if (c->event) ssh_event_remove_fd(c->event, c->relay);
    shutdown(c->relay, SHUT_RDWR);
    close(c->relay);
    c->relay = -1;
}

// Ends the session channel as the client expects: the shell's exit status
// (when the shell ended), EOF and close; then waits for the client's close
// and its disconnect, which OpenSSH sends once its channel is closed. A
// connection closed before then makes the client fail ("closed by remote
// host", or a broken pipe as it says goodbye). The wait is bounded on the
// board's clock: a client that never closes keeps the one connection only
// that long.
void close_channel(ssh_conn* c) {
    if (!c->channel || !c->event || !ssh_is_connected(c->session)) return;
    if (!c->client_closed) {
        if (c->shell_ended && c->shell) ssh_channel_request_send_exit_status(c->channel, c->shell->status.load());
        ssh_channel_send_eof(c->channel);
    }
    ssh_channel_close(c->channel);
    const uint64_t until = plat_time_us() + uint64_t(CLOSE_WAIT_S) * 1000000u;
    do {
        if (ssh_event_dopoll(c->event, POLL_SLICE_MS) == SSH_ERROR) break;
    } while (ssh_is_connected(c->session) && plat_time_us() < until);
}

void leave_place(ssh_conn* c) {
    g_ssh_places.give_back(c->place);
    c->place = 0;
}

// Frees what the connection's protocol holds (the session closes the
// socket once it took it).
void conn_free(ssh_conn* c) {
    close_relay(c);
    if (c->channel) {
        ssh_channel_free(c->channel);
        c->channel = nullptr;
    }
    if (c->event) ssh_event_free(c->event);
    c->event = nullptr;
    if (c->session) {
        ssh_disconnect(c->session);
        ssh_free(c->session);
        c->session = nullptr;
    }
    if (c->sock_owned) c->sock = -1;
    if (c->bind) ssh_bind_free(c->bind);
    c->bind = nullptr;
}

// The listener's start of a newcomer's protocol: its own copy of the host
// key, the session on the socket, and the key exchange begun (the server's
// version line goes out); it goes on as the client answers (room_kex).
// False when it cannot begin: no host key (the key exchange must fail), or
// no memory.
bool conn_open(ssh_conn* c) {
    c->bind = ssh_bind_new();
    c->session = ssh_new();
    if (!c->bind || !c->session) return false;
    bool keyed = false;
    {
        std::lock_guard<std::mutex> g(g_key_mu);
        ssh_key key = nullptr;
        if (!g_hostkey.empty() &&
            ssh_pki_import_privkey_base64(g_hostkey.c_str(), nullptr, nullptr, nullptr, &key) == SSH_OK) {
            // The bind owns the key from here.
            keyed = ssh_bind_options_set(c->bind, SSH_BIND_OPTIONS_IMPORT_KEY, key) == SSH_OK;
            if (!keyed) ssh_key_free(key);
        }
    }
    if (!keyed || ssh_bind_accept_fd(c->bind, c->session, c->sock) != SSH_OK) return false;
    c->sock_owned = true;
    c->cb = ssh_server_callbacks_struct{};
    c->cb.userdata = c;
    c->cb.auth_password_function = auth_password;
    c->cb.auth_none_function = auth_none;
    c->cb.channel_open_request_session_function = channel_open;
    ssh_callbacks_init(&c->cb);
    ssh_set_server_callbacks(c->session, &c->cb);
    ssh_set_auth_methods(c->session, SSH_AUTH_METHOD_PASSWORD);
    ssh_set_blocking(c->session, 0);
    return ssh_handle_key_exchange(c->session) != SSH_ERROR;
}

// The connections in the room, by socket: the listener's alone.
std::unordered_map<int, ssh_conn*> g_room;

int room_kex(int sock) {
    auto it = g_room.find(sock);
    if (it == g_room.end()) return -1;
    const int rc = ssh_handle_key_exchange(it->second->session);
    return rc == SSH_OK ? 1 : rc == SSH_AGAIN ? 0 : -1;
}

void room_close(int sock) {
    auto it = g_room.find(sock);
    if (it == g_room.end()) {
        close(sock);
        return;
    }
    ssh_conn* c = it->second;
    g_room.erase(it);
    conn_free(c);
    if (c->sock >= 0) close(c->sock);
    delete c;
}

// The protocol after the key exchange, on the connection's thread, until the
// shell ends or the peer goes.
void run_protocol(ssh_conn* c) {
    // The login grace runs from the accept, the wait and the key exchange
    // included.
    c->grace_end = g_ssh_places.deadline_of(c->place);
    if (!c->grace_end) c->grace_end = plat_time_us() + uint64_t(LOGIN_GRACE_S) * 1000000u;
    const uint64_t grace_end = c->grace_end;
    long grace = LOGIN_GRACE_S, none = 0;
    ssh_options_set(c->session, SSH_OPTIONS_TIMEOUT, &grace);
    ssh_options_set(c->session, SSH_OPTIONS_TIMEOUT_USEC, &none);
    ssh_set_blocking(c->session, 1);
    c->event = ssh_event_new();
    if (c->event && ssh_event_add_session(c->event, c->session) == SSH_OK) {
        while (!c->end) {
            if (ssh_event_dopoll(c->event, POLL_SLICE_MS) == SSH_ERROR) break;
            feed_shell(c);
            if (!ssh_is_connected(c->session)) break;
            if (c->relay < 0 && plat_time_us() > grace_end) break;
            // Another connection's login took the one session.
            if (c->place && g_ssh_places.lost(c->place)) break;
        }
        close_relay(c);
        close_channel(c);
        ssh_event_remove_session(c->event, c->session);
    }
    // Held without a password checked until its grace passed: the address
    // waits out a penalty. A place taken from it went to a logged-in
    // session; a peer that leaves by itself (a probe, a client finding no
    // common method) holds nothing.
    if (!c->authenticated && !c->checked && c->place && !g_ssh_places.lost(c->place) &&
        plat_time_us() > grace_end)
        remote_peer_wasted(c->peer_addr);
    // The place goes before the socket closes (the places' invariant).
    leave_place(c);
    conn_free(c);
}

void sshd_connection_thread(void* arg) {
    auto* c = static_cast<ssh_conn*>(arg);
    // The shell thread leaves the console's row and its command thread's.
    sal_thread_spare_set(REMOTE_SPARE_SSH_SHELL);
    const int on = 1;
    if (setsockopt(c->sock, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0)
        log_printf(LOG_LEVEL_WARNING, LOG_SSHD, "setsockopt SO_KEEPALIVE: %.100s", std::strerror(errno));
    log_printf(LOG_LEVEL_INFO, LOG_SSHD, "Connection from %.500s port %d", c->peer, c->peer_port);
    run_protocol(c);
    leave_place(c);
    if (c->sock >= 0) close(c->sock);
    log_printf(LOG_LEVEL_INFO, LOG_SSHD, "Closing connection to %.100s", c->peer);
    if (c->session_held) {
        std::lock_guard<std::mutex> g(g_key_mu);
        g_session = false;
    }
    delete c;
    sal_thread_exit(0);
}

void sshd_listener_main() {
    flockfile(stdout);
    sal_console_line_start();
    std::printf("Init sshd...");
    std::fflush(stdout);
    sal_console_line_open(true);  // "Server listening ..." ends it
    funlockfile(stdout);
    {
        std::string key;
        bool ok = sshd_hostkey_generate(&key);
        std::lock_guard<std::mutex> g(g_key_mu);
        g_hostkey = ok ? key : std::string();
        if (!ok) log_text(LOG_LEVEL_WARNING, LOG_SSHD, "Could not generate host key\n");
    }
    // The saved settings may switch SSH off: no answer before they are in
    // force.
    login_settings_in_force_wait();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log_text(LOG_LEVEL_ERROR, LOG_SSHD, "Cannot bind any address.");
        started_set();
        return;
    }
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        log_printf(LOG_LEVEL_WARNING, LOG_SSHD, "setsockopt SO_REUSEADDR: %s", std::strerror(errno));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(plat_listen_port(SSH_PORT)));
    sa.sin_addr.s_addr = htonl(plat_listen_addr());
    char port[8], host[INET_ADDRSTRLEN] = "0.0.0.0";
    std::snprintf(port, sizeof port, "%d", plat_listen_port(SSH_PORT));
    inet_ntop(AF_INET, &sa.sin_addr, host, sizeof host);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        log_printf(LOG_LEVEL_WARNING, LOG_SSHD, "Bind to port %s on %s failed: %.200s.", port, host,
                   std::strerror(errno));
        close(fd);
        log_text(LOG_LEVEL_ERROR, LOG_SSHD, "Cannot bind any address.");
        started_set();
        return;
    }
    flockfile(stdout);
    std::printf("Server listening on %s port %s\n", host, port);
    sal_console_line_open(false);
    funlockfile(stdout);
    std::fflush(stdout);
    started_set();
    // A long backlog (as OpenSSH's): while other hosts connect as fast as
    // they can, a client's connection still waits in it for the listener
    // rather than being dropped and tried again only seconds later.
    if (listen(fd, 128) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_SSHD, "listen: %.100s", std::strerror(errno));
        close(fd);
        return;
    }
    // A connection thread leaves the console's row, its shell thread's and
    // the shell's command thread's.
    sal_thread_spare_set(REMOTE_SPARE_SSH_CONN);
    // Newcomers wait in the room, unserved, until they speak; the listener
    // watches the room and seats it at each turn.
    const int lfl = fcntl(fd, F_GETFL);
    if (lfl >= 0) fcntl(fd, F_SETFL, lfl | O_NONBLOCK);
    auto start = [](int s, uint32_t, uint64_t place) {
        auto it = g_room.find(s);
        if (it == g_room.end()) return false;
        ssh_conn* c = it->second;
        c->place = place;
        c->seated = true;
        if (sal_thread_create("sshd client", REMOTE_SESSION_STACK, REMOTE_THREAD_PRIO, sshd_connection_thread, c) !=
            SAL_THREAD_ERROR) {
            g_room.erase(it);  // the thread's from here
            return true;
        }
        c->seated = false;
        c->place = 0;
        log_text(LOG_LEVEL_WARNING, LOG_SSHD, "Failed to create new thread for ssh connection!\n");
        return false;
    };
    for (;;) {
        const int turn = remote_listener_turn(fd, g_ssh_places);
        // While a session is logged in, or SSH is off, nobody waits.
        bool taken = !g_enable.load();
        {
            std::lock_guard<std::mutex> g(g_key_mu);
            taken = taken || g_session;
        }
        if (taken) g_ssh_places.clear_line();
        for (int n = 0; turn > 0 && n < REMOTE_ACCEPTS_PER_TURN; ++n) {
            sockaddr_in peer{};
            socklen_t peer_len = sizeof peer;
            const int s = accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len, SOCK_CLOEXEC);
            if (s < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    log_printf(LOG_LEVEL_WARNING, LOG_SSHD, "accept: %.100s", std::strerror(errno));
                break;
            }
            // SSH off; a peer that may not log in (the refusal is logged); a
            // logged-in session holding the one connection; the peer under
            // its penalty or beyond its share of the room: closed at once.
            // A refused peer never takes the one connection, so it cannot
            // keep anyone else out.
            if (taken || peer.sin_family != AF_INET ||
                net_util_login_admitted(peer.sin_addr.s_addr, LOGIN_CHANNEL_SSH) != LOGIN_ADMITTED) {
                close(s);
                continue;
            }
            const int fl = fcntl(s, F_GETFL);
            if (fl < 0 || fcntl(s, F_SETFL, fl & ~O_NONBLOCK) != 0) {
                log_printf(LOG_LEVEL_WARNING, LOG_SSHD, "newsock del O_NONBLOCK: %s", std::strerror(errno));
                close(s);
                continue;
            }
            if (remote_peer_penalized(peer.sin_addr.s_addr)) {
                close(s);
                continue;
            }
            auto* c = new ssh_conn;
            c->sock = s;
            c->peer_addr = peer.sin_addr.s_addr;
            inet_ntop(AF_INET, &peer.sin_addr, c->peer, sizeof c->peer);
            c->peer_port = ntohs(peer.sin_port);
            g_room[s] = c;
            if (!conn_open(c) || !g_ssh_places.wait(s, peer.sin_addr.s_addr)) room_close(s);
        }
        g_ssh_places.drop_refused(LOGIN_CHANNEL_SSH);
        if (!taken) g_ssh_places.serve(start);
    }
}

void sshd_thread(void*) {
    sshd_listener_main();
    sal_thread_exit(0);
}

}  // namespace

void sshd_start() {
    g_start_asked = true;
    static std::once_flag once;
    std::call_once(once, [] {
        ssh_init();
        if (sal_thread_create("sshd", REMOTE_LISTENER_STACK, REMOTE_THREAD_PRIO, sshd_thread, nullptr) ==
            SAL_THREAD_ERROR) {
            log_text(LOG_LEVEL_ERROR, LOG_SSHD, "Failed to create the sshd thread!");
            started_set();
        }
    });
}

int sshd_enable_set(uint8_t on) {
    g_enable = on ? 1 : 0;
    return 0;
}

uint8_t sshd_enable_get() { return uint8_t(g_enable.load()); }

void sshd_started_wait() {
    if (!g_start_asked.load()) return;
    std::unique_lock<std::mutex> g(g_started_mu);
    g_started_cv.wait(g, [] { return g_started; });
}

int sshd_hostkey_regenerate() {
    std::lock_guard<std::mutex> g(g_key_mu);
    if (g_session) return 1;
    std::string key;
    if (!sshd_hostkey_generate(&key)) {
        g_hostkey.clear();
        return 2;
    }
    g_hostkey.swap(key);
    explicit_bzero(key.data(), key.size());
    return 0;
}
