// The telnet server: one listener on port 23 and one thread per session,
// whose console is its socket. A session gets one login attempt against the
// local account or TACACS+, then runs the entry console.
#include "cli/telnetd.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cli/cli.h"
#include "cli/console_channel.h"
#include "cli/remote_session.h"
#include "core/sal_appl.h"
#include "core/log.h"
#include "core/sal.h"
#include "netservices/login.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/netif.h"

namespace {

constexpr int TELNET_PORT = 23;
constexpr int LISTEN_BACKLOG = 128;
constexpr int LOGIN_TEXT_SIZE = LOGIN_TEXT_MAX + 1;

// -1 while the server does not run.
std::atomic<int> g_listen{-1};
// Set from the start until the listener ends, so two starts cannot make two
// listeners before the first has its socket.
std::atomic<bool> g_running{false};
int telnet_spoke(int sock);
// The room of the connections that have not logged in and the places
// (session threads) of those that typed something: a place is given back
// by its session once it is logged in or at its end (remote_places).
remote_places g_telnet_places(TELNET_PRELOGIN_MAX, TELNET_PRELOGIN_PER_PEER, telnet_spoke);

// What every newcomer gets at once, before it has a thread: we echo (WILL
// ECHO) and need no go-ahead (WILL SUPPRESS-GO-AHEAD), so clients send each
// key as it is typed (TAB and '?' work at once instead of after Enter),
// and the login prompt.
constexpr char GREETING[] = "\xFF\xFB\x01\xFF\xFB\x03\r\nLogin: ";

// A byte buffer read as a telnet stream, its option answers sent to `sock`.
struct option_bytes {
    const uint8_t* at;
    size_t left;
    int sock;
    static char get(void* ctx) {
        auto* b = static_cast<option_bytes*>(ctx);
        if (!b->left) return 0;
        --b->left;
        return char(*b->at++);
    }
    static void reply(void* ctx, const uint8_t* bytes, size_t len) {
        (void)::send(static_cast<option_bytes*>(ctx)->sock, bytes, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
};

// Whether a waiting peer has typed something (remote_spoke_fn). Option
// negotiation that comes first (a telnet client answers the greeting at
// once) is taken and answered here as the session would, so a client that
// only negotiates holds no thread; a typed byte, or a sequence this cannot
// take whole, is left for the session.
int telnet_spoke(int sock) {
    constexpr uint8_t IAC = 0xFF, SB = 0xFA, IP = 0xF4, WILL = 0xFB;
    uint8_t buf[256];
    const ssize_t n = recv(sock, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return -1;
    if (n < 0) return 0;
    size_t whole = 0;
    while (whole < size_t(n)) {
        if (buf[whole] == 0) {
            ++whole;
            continue;
        }
        if (buf[whole] != IAC) return 1;
        if (whole + 1 >= size_t(n)) break;
        const uint8_t cmd = buf[whole + 1];
        if (cmd == IAC || cmd == IP || cmd == SB) return 1;
        if (cmd < WILL) {
            whole += 2;
            continue;
        }
        if (whole + 2 >= size_t(n)) break;
        whole += 3;
    }
    if (whole == 0) return 1;
    if (recv(sock, buf, whole, MSG_DONTWAIT) != ssize_t(whole)) return 1;
    option_bytes bytes{buf, whole, sock};
    const cons_byte_io io{option_bytes::get, option_bytes::reply, &bytes};
    char c;
    while (bytes.left) cons_telnet_read(io, &c);
    return 0;
}

void telnetd_putc(char c) { cons_chan_putc(c); }
void print(const char* text) { cons_chan_write(text, std::strlen(text)); }

// Clears a typed password when it goes out of scope.
struct wiped_text {
    char buf[LOGIN_TEXT_SIZE] = {};
    ~wiped_text() {
        volatile char* p = buf;
        for (size_t i = 0; i < sizeof buf; ++i) p[i] = 0;
    }
};

// The session's thread for `sock`.
bool session_thread_start(int sock) {
    return sal_thread_create("telnet client", REMOTE_SESSION_STACK, REMOTE_THREAD_PRIO, telnetd_client_thread,
                             reinterpret_cast<void*>(intptr_t(sock))) != SAL_THREAD_ERROR;
}

void listener_stop(int fd) {
    std::printf("\ntelnetd exited.\n");
    std::fflush(stdout);
    int expected = fd;
    if (g_listen.compare_exchange_strong(expected, -1)) close(fd);
    g_running = false;
}

void telnetd_thread(void*) {
    flockfile(stdout);
    sal_console_line_start();
    std::puts("telnetd started.");
    funlockfile(stdout);
    std::fflush(stdout);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::fprintf(stderr, "%s: %s\n", "telnetd init: create socket", std::strerror(errno));
        g_running = false;
        return;
    }
    g_listen = fd;
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        std::fprintf(stderr, "%s: %s\n", "telnetd init: setsockopt", std::strerror(errno));
        close(fd);
        g_listen = -1;
        g_running = false;
        return;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(plat_listen_port(TELNET_PORT)));
    sa.sin_addr.s_addr = htonl(plat_listen_addr());
    while (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        if (g_listen.load() != fd) return listener_stop(fd);
        sal_sleep(2);
    }
    // A long backlog (as OpenSSH's): while other hosts connect as fast as
    // they can, a client's connection still waits in it for the listener
    // rather than being dropped and tried again only seconds later.
    while (listen(fd, LISTEN_BACKLOG) != 0) {
        if (g_listen.load() != fd) return listener_stop(fd);
        sal_sleep(2);
    }
    // Sessions that have not logged in leave the rows of the console, an SSH
    // login and a session's command thread free.
    sal_thread_spare_set(REMOTE_SPARE_TELNET_CONN);
    // Newcomers wait in the room with the greeting and no thread until they
    // type; the listener watches the room and seats it at each turn.
    const int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl | O_NONBLOCK);
    auto start = [](int sock, uint32_t, uint64_t) {
        if (session_thread_start(sock)) return true;
        log_text(LOG_LEVEL_ERROR, LOG_TELNETD, "Failed to create new thread for telnet client!");
        return false;
    };
    for (;;) {
        const int turn = remote_listener_turn(fd, g_telnet_places);
        if (turn < 0) {
            g_telnet_places.clear_line();
            return listener_stop(fd);
        }
        for (int n = 0; turn > 0 && n < REMOTE_ACCEPTS_PER_TURN; ++n) {
            sockaddr_in peer{};
            socklen_t peer_len = sizeof peer;
            int s = accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len, SOCK_CLOEXEC);
            if (s >= 0) {
                // A peer that may not log in (the refusal is logged), or one
                // under its penalty or beyond its share of the room, is
                // closed at once rather than left unserved. A refused peer
                // takes no place, so it cannot keep anyone else out.
                if (peer.sin_family != AF_INET ||
                    net_util_login_admitted(peer.sin_addr.s_addr, LOGIN_CHANNEL_TELNET) != LOGIN_ADMITTED ||
                    !g_telnet_places.wait(s, peer.sin_addr.s_addr))
                    close(s);
                else
                    (void)::send(s, GREETING, sizeof GREETING - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                continue;
            }
            const int e = errno;
            if (e == EAGAIN || e == EWOULDBLOCK || e == ECONNABORTED) break;
            if (e == EMFILE || e == ENFILE) {
                sal_sleep(1);
                break;
            }
            // A signal to the process is no reason to stop serving.
            if (e == EINTR) continue;
            if (g_listen.load() == fd) std::fprintf(stderr, "%s: %s\n", "telnetd: accept", std::strerror(e));
            g_telnet_places.clear_line();
            return listener_stop(fd);
        }
        g_telnet_places.drop_refused(LOGIN_CHANNEL_TELNET);
        g_telnet_places.serve(start);
    }
}

}  // namespace

void telnetd_start() {
    log_text(LOG_LEVEL_INFO, LOG_TELNETD, "telnet daemon inited");
    if (g_listen.load() != -1 || g_running.exchange(true)) return;
    if (sal_thread_create("telnetd", REMOTE_LISTENER_STACK, REMOTE_THREAD_PRIO, telnetd_thread, nullptr) ==
        SAL_THREAD_ERROR)
        g_running = false;
}

void telnetd_stop() {
    int fd = g_listen.exchange(-1);
    if (fd != -1) {
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }
    log_text(LOG_LEVEL_INFO, LOG_TELNETD, "telnet daemon un-inited");
}

int telnetd_getc(char* c) {
    // One read attempt: on a session thread it waits at most the idle time
    // and delivers the end-of-session code when it passes.
    cons_chan_control(7, 0);
    return cons_chan_getc_timeout(c, -1) > 0 ? 1 : 0;
}

char* telnetd_read_line(char* buffer, int size, int n, int mask) {
    if (!buffer || size < 1 || n < 0 || n > size - 1) return nullptr;
    for (int i = 0; i < n; ++i) cons_chan_putc(mask ? '*' : buffer[i]);
    std::fflush(stdout);
    for (;;) {
        char c = 0;
        if (!telnetd_getc(&c)) continue;
        switch (c) {
        // The channel gives one of them for each CR, CR LF, CR NUL or LF.
        case '\n':
        case '\r': buffer[n] = 0; return buffer;
        case CONS_END_OF_SESSION: buffer[n] = 0; return nullptr;
        case '\b':
        case 127:
            if (n > 0) {
                cons_chan_write("\b \b", 3);
                --n;
            }
            continue;
        default:
            if (c < 0x20 || c > 0x7E || n >= size - 1) continue;
            buffer[n++] = c;
            telnetd_putc(mask ? '*' : c);
        }
    }
}

namespace {

uint32_t client_of(const uint8_t a[4]);

// The login of the session on `sock` holding place `place` (its prompt
// already given when `prompted`); *checked tells whether a password was
// checked.
int session_login(int sock, uint64_t place, bool prompted, bool* checked = nullptr) {
    char user[LOGIN_TEXT_SIZE] = {};
    wiped_text pw;
    // The listener let the peer in; the list may have been switched on or
    // changed while it typed.
    uint8_t a[4];
    remote_peer_addr(sock, a);
    const uint32_t client = client_of(a);
    if (!prompted) print("\nLogin: ");
    if (!telnetd_read_line(user, sizeof user, 0, 0)) return 0;
    print("\n");
    print("Password: ");
    if (!telnetd_read_line(pw.buf, sizeof pw.buf, 0, 1)) return 0;
    print("\n");
    // Nothing printed: a refused peer learns nothing of the password.
    if (net_util_login_admitted(client, LOGIN_CHANNEL_TELNET) != LOGIN_ADMITTED) return 0;
    // An address whose password was refused lately waits for its turn; a
    // session whose grace ends meanwhile ends.
    const bool turn = remote_check_turn(client, cons_get_thread_deadline(), &g_telnet_places, place);
    int local = 0;
    // The grace time runs on while a TACACS+ server is asked.
    const bool accepted = turn && net_util_login_check(user, pw.buf, LOGIN_CHANNEL_TELNET, &local,
                                                       cons_get_thread_deadline()) == LOGIN_ACCEPTED;
    if (!turn) return 0;
    if (checked) *checked = true;
    if (accepted) {
        remote_peer_logged_in(client);
        return 1;
    }
    remote_peer_failed(client);
    // A TACACS+ refusal prints nothing; the local account's says so. With
    // the empty factory password no network login can succeed, whatever is
    // typed: the user is told what to do instead.
    if (local && net_util_password_is_empty())
        print("No password is set. Set one on the console first.");
    else if (local)
        print("Login incorrect!");
    return 0;
}

uint32_t client_of(const uint8_t a[4]) {
    uint32_t client = 0;
    std::memcpy(&client, a, sizeof client);
    return client;
}

}  // namespace

int telnetd_login() {
    const int sock = cons_get_thread_socket();
    return session_login(sock, g_telnet_places.id_of(sock), false);
}

void telnetd_client_thread(void* arg) {
    const int sock = int(intptr_t(arg));
    // Its place: 0 when it was taken from it already (given back here; the
    // session then ends at once).
    const uint64_t place = g_telnet_places.begin(sock);
    cons_set_idle_timeout(remote_idle_seconds());
    uint8_t a[4];
    remote_peer_addr(sock, a);
    log_printf(LOG_LEVEL_INFO, LOG_TELNETD, "A telnet client connected from %u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    cons_set_thread_socket(sock);
    // The login ends at the deadline its accept set, whatever the idle
    // setting.
    const uint64_t deadline = g_telnet_places.deadline_of(place);
    cons_set_thread_deadline(deadline ? deadline : plat_time_us() + uint64_t(REMOTE_LOGIN_GRACE_S) * 1000000u);
    bool checked = false;
    if (!place || g_telnet_places.lost(place)) {
        // Gave way before it began.
        g_telnet_places.give_back(place);
    } else if (session_login(sock, place, true, &checked)) {
        // Logged in: no deadline, and only the console's row is left free.
        cons_set_thread_deadline(0);
        sal_thread_spare_set(REMOTE_SPARE_SESSION);
        g_telnet_places.give_back(place);
        console_command_loop(1);
    } else {
        // Held without a password until its deadline passed: the address
        // waits out a penalty (a peer that leaves by itself holds nothing).
        const uint64_t ends = cons_get_thread_deadline();
        if (!checked && !g_telnet_places.lost(place) && ends && plat_time_us() >= ends)
            remote_peer_wasted(client_of(a));
        // A refused login costs the guesser a second, its place held.
        const uint64_t until = plat_time_us() + 1000000u;
        while (plat_time_us() < until && !g_telnet_places.lost(place)) sal_usleep(50000);
        g_telnet_places.give_back(place);
    }
    log_printf(LOG_LEVEL_INFO, LOG_TELNETD, "A telnet client dis-connected from %u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    cons_clear_thread_socket();
    remote_close(sock);
    sal_thread_exit(0);
}
