// The console channel of the host build: the serial line is the process's
// standard input and output, a redirected thread reads and writes its
// session socket. Socket reads wait on the firmware clock.
#include "cli/console_channel.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "platform/board.h"
#include "platform/clock.h"
#include "platform/mips.h"
#include "platform/sockwait.h"

namespace {

// 0: not redirected; the socket + 1 when redirected; -1 set with a negative
// socket (not redirected).
thread_local int t_sock_slot = 0;
// Once a socket read has found the session over (peer gone, read failed,
// idle time passed), every further read of the thread says so at once.
thread_local bool t_sock_over = false;
std::atomic<int> g_idle_timeout_s{180};
// Timeout of the timed read (control code 7), milliseconds; per thread as
// every thread has its own console.
thread_local int t_read_timeout_ms = 0;

std::mutex g_tty_mu;
bool g_tty_saved = false;
bool g_tty_raw = false;
termios g_tty_before{};

void tty_restore_at_exit() { cons_serial_raw_leave(); }

// A reset or power-off ends the process without its exit handlers (or
// starts it again): the terminal gets its mode back first. The resetting
// thread may have stopped anywhere, so the lock is not waited for.
void tty_restore_at_reset() {
    if (!g_tty_mu.try_lock()) return;
    if (g_tty_raw) tcsetattr(0, TCSANOW, &g_tty_before);
    g_tty_raw = false;
    g_tty_mu.unlock();
}

// One byte from the socket, CONS_END_OF_SESSION when none can come.
char sock_getc(int fd) {
    if (t_sock_over) return CONS_END_OF_SESSION;
    // An idle time of 0 is no limit.
    for (;;) {
        int idle = g_idle_timeout_s.load();
        uint64_t wait_us = idle > 0 ? uint64_t(idle) * 1000000u : 3600u * 1000000u;
        int r = plat_fd_wait(fd, POLLIN, wait_us);
        if (r > 0) break;
        if (r < 0 || idle > 0) {
            t_sock_over = true;
            return CONS_END_OF_SESSION;
        }
    }
    unsigned char b = 0;
    if (recv(fd, &b, 1, 0) <= 0) {
        t_sock_over = true;
        return CONS_END_OF_SESSION;
    }
    return char(b);
}

// One serial character within timeout_ms (negative: until one comes).
int serial_getc(char* c, int timeout_ms) {
    uint64_t deadline = timeout_ms < 0 ? 0 : plat_time_us() + uint64_t(timeout_ms) * 1000u;
    for (;;) {
        int r = hal_cons_getc_nowait(c);
        if (r != 0) return r;
        uint64_t now = plat_time_us();
        if (timeout_ms >= 0 && now >= deadline) return 0;
        // Ten ticks at most per wait, so a stepped clock is noticed.
        uint64_t slice = timeout_ms < 0 ? 100000 : deadline - now;
        plat_fd_wait(0, POLLIN, slice);
    }
}

}  // namespace

int cons_get_thread_socket() { return t_sock_slot > 0 ? t_sock_slot - 1 : -1; }
void cons_clear_thread_socket() {
    t_sock_slot = 0;
    t_sock_over = false;
}
void cons_set_thread_socket(int sock) {
    t_sock_slot = sock < 0 ? -1 : sock + 1;
    t_sock_over = false;
}
void cons_set_idle_timeout(int seconds) { g_idle_timeout_s = seconds < 0 ? 0 : seconds; }

int cons_chan_getc_timeout(char* c, int timeout_ms) {
    int fd = cons_get_thread_socket();
    if (fd < 0) return serial_getc(c, timeout_ms);
    if (timeout_ms >= 0 && !t_sock_over) {
        if (plat_fd_wait(fd, POLLIN, uint64_t(timeout_ms) * 1000u) <= 0) return 0;
    }
    // Telnet commands are the telnet server's to filter; a plain socket
    // carries characters as they are.
    *c = sock_getc(fd);
    return 1;
}

int cons_chan_control(int code, int arg) {
    if (code != 7) return 0;
    int prev = t_read_timeout_ms;
    t_read_timeout_ms = arg < 0 ? 0 : arg;
    return prev;
}

int cons_chan_getc_timed(char* c) {
    int r = cons_chan_getc_timeout(c, t_read_timeout_ms);
    return r > 0 ? 1 : 0;
}

bool cons_input_ended() { return cons_get_thread_socket() < 0 && std::feof(stdin); }

void cons_chan_write(const char* text, size_t len) {
    int fd = cons_get_thread_socket();
    if (fd >= 0) {
        // A stalled peer costs the session, not the board: writes are
        // dropped after the idle time, as a closed peer's are.
        plat_fd_send_all(fd, text, len, uint64_t(g_idle_timeout_s.load()) * 1000000u);
        return;
    }
    std::fwrite(text, 1, len, stdout);
    std::fflush(stdout);
}

void cons_chan_putc(char c) { cons_chan_write(&c, 1); }

int cons_vprintf(const char* fmt, va_list ap) {
    char buf[1024];
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    if (n < 0) return n;
    size_t len = size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1;
    cons_chan_write(buf, len);
    return n;
}

int cons_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = cons_vprintf(fmt, ap);
    va_end(ap);
    return n;
}

void cons_puts(const char* text) {
    size_t n = 0;
    while (text[n]) ++n;
    cons_chan_write(text, n);
    cons_chan_putc('\n');
}

void cons_serial_raw_enter() {
    std::lock_guard<std::mutex> g(g_tty_mu);
    if (g_tty_raw || !isatty(0)) return;
    if (!g_tty_saved) {
        if (tcgetattr(0, &g_tty_before) != 0) return;
        g_tty_saved = true;
        std::atexit(tty_restore_at_exit);
        plat_add_reset_hook(tty_restore_at_reset);
    }
    termios raw = g_tty_before;
    // The console's own line editor echoes and edits; the terminal gets the
    // bytes as they are. Signals stay, so the process can still be stopped.
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSANOW, &raw) == 0) g_tty_raw = true;
}

void cons_serial_raw_leave() {
    std::lock_guard<std::mutex> g(g_tty_mu);
    if (!g_tty_raw) return;
    tcsetattr(0, TCSANOW, &g_tty_before);
    g_tty_raw = false;
}
