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
// The places of the sessions that have a thread and have not logged in:
// taken by the listener before the thread starts, given back by the
// session once it is logged in or at its end. One peer address holds at
// most TELNET_PRELOGIN_PER_PEER of them; newcomers wait in its line for
// one, and silent holders give theirs up (remote_places).
remote_places g_telnet_places(TELNET_PRELOGIN_MAX, TELNET_PRELOGIN_PER_PEER);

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

// The session's thread for `sock`; with no row free, a connection that
// has not logged in may give way first to a client retrying.
bool session_thread_start(int sock, uint64_t place) {
    auto start = [sock] {
        return sal_thread_create("telnet client", REMOTE_SESSION_STACK, REMOTE_THREAD_PRIO, telnetd_client_thread,
                                 reinterpret_cast<void*>(intptr_t(sock))) != SAL_THREAD_ERROR;
    };
    return start() || (g_telnet_places.make_room(place) && remote_thread_retry(start));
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
    // Newcomers wait in the line, unserved, for their places; the
    // listener watches the line for ends and seats it at each turn.
    const int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl | O_NONBLOCK);
    auto start = [](int sock, uint32_t, uint64_t place) {
        if (session_thread_start(sock, place)) return true;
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
                // under its penalty or beyond its share of the line, is
                // closed at once rather than left unserved. A refused peer
                // takes no place, so it cannot keep anyone else out.
                if (peer.sin_family != AF_INET ||
                    net_util_login_admitted(peer.sin_addr.s_addr, LOGIN_CHANNEL_TELNET) != LOGIN_ADMITTED ||
                    !g_telnet_places.wait(s, peer.sin_addr.s_addr))
                    close(s);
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
        g_telnet_places.drop_refused();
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

// The login of the session on `sock` holding place `place`; *checked tells
// whether a password was checked.
int session_login(int sock, uint64_t place, bool* checked = nullptr) {
    char user[LOGIN_TEXT_SIZE] = {};
    wiped_text pw;
    // The listener let the peer in; the list may have been switched on or
    // changed while it typed.
    uint8_t a[4];
    remote_peer_addr(sock, a);
    const uint32_t client = client_of(a);
    print("\nLogin: ");
    if (!telnetd_read_line(user, sizeof user, 0, 0)) return 0;
    g_telnet_places.user_given(place);
    print("\n");
    print("Password: ");
    if (!telnetd_read_line(pw.buf, sizeof pw.buf, 0, 1)) return 0;
    print("\n");
    // Nothing printed: a refused peer learns nothing of the password.
    if (net_util_login_admitted(client, LOGIN_CHANNEL_TELNET) != LOGIN_ADMITTED) return 0;
    // An address whose password was refused lately waits for its turn; a
    // session whose grace ends meanwhile ends. Its place stays its own
    // until the answer.
    g_telnet_places.checking(place, true);
    const bool turn = remote_check_turn(client, cons_get_thread_deadline(), &g_telnet_places, place);
    int local = 0;
    // The grace time runs on while a TACACS+ server is asked.
    const bool accepted = turn && net_util_login_check(user, pw.buf, LOGIN_CHANNEL_TELNET, &local,
                                                       cons_get_thread_deadline()) == LOGIN_ACCEPTED;
    g_telnet_places.checking(place, false);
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
    return session_login(sock, g_telnet_places.id_of(sock));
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
    // The login has its grace time whatever the idle setting.
    cons_set_thread_deadline(plat_time_us() + uint64_t(REMOTE_LOGIN_GRACE_S) * 1000000u);
    // We echo (WILL ECHO) and need no go-ahead (WILL SUPPRESS-GO-AHEAD):
    // with both, clients send each key as it is typed, so TAB and '?' work
    // at once instead of after Enter.
    const char will_echo_sga[6] = {char(0xFF), char(0xFB), 0x01, char(0xFF), char(0xFB), 0x03};
    cons_chan_write_raw(will_echo_sga, sizeof will_echo_sga);
    std::fflush(stdout);
    bool checked = false;
    if (!place || g_telnet_places.lost(place)) {
        // Gave way before it began.
        g_telnet_places.give_back(place);
    } else if (session_login(sock, place, &checked)) {
        // Logged in: no deadline, and only the console's row is left free.
        cons_set_thread_deadline(0);
        sal_thread_spare_set(REMOTE_SPARE_SESSION);
        g_telnet_places.give_back(place);
        console_command_loop(1);
    } else {
        // Held silent until its grace passed: the address waits out a
        // penalty (one whose place was taken has had it counted already;
        // a peer that leaves by itself, a probe, holds nothing).
        const uint64_t deadline = cons_get_thread_deadline();
        if (!checked && !g_telnet_places.lost(place) && deadline && plat_time_us() >= deadline)
            remote_peer_wasted(client_of(a));
        // A refused login costs the guesser a second, its place held
        // (unless a client retrying takes it).
        const uint64_t until = plat_time_us() + 1000000u;
        while (plat_time_us() < until && !g_telnet_places.lost(place)) sal_usleep(50000);
        g_telnet_places.give_back(place);
    }
    log_printf(LOG_LEVEL_INFO, LOG_TELNETD, "A telnet client dis-connected from %u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    cons_clear_thread_socket();
    remote_close(sock);
    sal_thread_exit(0);
}
