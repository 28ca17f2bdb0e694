// The console channel of the host build. The serial line is the process's
// standard input and output: a reader thread stands in for the UART's
// receive interrupt and fills the receive ring, readers wait on it. A
// redirected thread reads and writes its session socket through the telnet
// filter. Every wait reads the firmware clock.
#include "cli/console_channel.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/board.h"
#include "platform/clock.h"
#include "platform/mips.h"
#include "platform/sockwait.h"

namespace {

// Telnet command bytes the filter knows.
enum : uint8_t {
    TN_IAC = 0xFF,
    TN_DONT = 0xFE,
    TN_DO = 0xFD,
    TN_WONT = 0xFC,
    TN_WILL = 0xFB,
    TN_IP = 0xF4,
    TN_OPT_ECHO = 1,
    TN_OPT_SGA = 3,
    TN_OPT_TM = 6,
};

// 0: not redirected; the socket + 1 when redirected; -1 set with a negative
// socket (not redirected).
thread_local int t_sock_slot = 0;
// Once a socket read has found the session over (peer gone, read failed,
// idle time passed), every further read of the thread on that socket says
// so at once: the socket, or -1.
thread_local int t_over_fd = -1;
// That end came from the idle time passing (not from the peer or a failure).
thread_local bool t_over_idle = false;
std::atomic<int> g_idle_timeout_s{180};
// The thread's deadline on the board's clock, microseconds; 0: none.
thread_local uint64_t t_deadline_us = 0;
// Timeout of the timed read (control code 7), milliseconds; per thread as
// every thread has its own console.
thread_local int t_read_timeout_ms = 0;
// The last byte the thread wrote was a CR: a LF that comes next needs none.
thread_local bool t_last_cr = false;
// The socket whose last character read was a CR, or -1: a LF right after
// it is the same line end (CR LF), as a NUL is (CR NUL); a LF alone is
// one too. So each of the four ends exactly one line.
thread_local int t_cr_fd = -1;

// The capture the thread writes to while t_capture_on; the logger's bracket
// turns it off and on again. g_capture: the one capture begun, for threads
// that an attached thread starts. Appends and takes under g_capture_mu.
thread_local cons_capture* t_capture = nullptr;
thread_local bool t_capture_on = false;
std::atomic<cons_capture*> g_capture{nullptr};
std::mutex g_capture_mu;

void capture_append(const char* text, size_t len) {
    std::lock_guard<std::mutex> g(g_capture_mu);
    cons_capture* c = t_capture;
    const size_t room = c->capacity > c->used ? c->capacity - c->used : 0;
    const size_t n = len < room ? len : room;
    if (n) std::memcpy(c->text + c->used, text, n);
    c->used += n;
    c->dropped += len - n;
}

// A read of a thread with no keyboard: counted, and the input has ended.
int capture_read() {
    std::lock_guard<std::mutex> g(g_capture_mu);
    ++t_capture->reads;
    return -1;
}

// ---- the serial line's receive ring
// Invariant: empty when rd == wr, full when wr + 1 == rd (mod size); the
// reader thread alone moves wr, readers move rd, both under g_ring_mu.
// The reader thread never overwrites: it waits for room.
std::mutex g_ring_mu;
std::condition_variable g_ring_cv;
std::condition_variable g_room_cv;  // a reader took a character
unsigned char g_ring[CONS_RING_SIZE];
int g_ring_rd = 0, g_ring_wr = 0;
bool g_ring_ended = false;  // standard input has ended
std::atomic<bool> g_installed{false};
std::once_flag g_install_once;
// Receive interrupt flag (control codes 4 and 5).
std::atomic<int> g_rx_irq{0};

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

// The receive side of the UART: one thread, waiting for input.
void serial_reader() {
    for (;;) {
        // The read starts only once input is there: a read that waited
        // across a terminal mode change would take a line-mode Ctrl-D
        // (end of input) as a plain character.
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0 && errno == EINTR) continue;
        unsigned char buf[64];
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        std::unique_lock<std::mutex> lk(g_ring_mu);
        if (n <= 0) {
            g_ring_ended = true;
            g_ring_cv.notify_all();
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            // A full ring holds the line back (the receive interrupt stays
            // masked) until a reader has taken a character: a pasted line
            // longer than the ring loses nothing, its Enter included.
            if ((g_ring_wr + 1) % CONS_RING_SIZE == g_ring_rd) {
                g_ring_cv.notify_all();
                plat_wait(lk, g_room_cv, [] { return (g_ring_wr + 1) % CONS_RING_SIZE != g_ring_rd; });
            }
            g_ring[g_ring_wr] = buf[i];
            g_ring_wr = (g_ring_wr + 1) % CONS_RING_SIZE;
        }
        g_ring_cv.notify_all();
    }
}

// One serial character within timeout_ms (negative: until one comes):
// 1 with it, 0 when none came, -1 when the input has ended.
int serial_getc(char* c, int timeout_ms) {
    if (!g_installed.load()) {
        // Before the channel is installed the thread reads for itself.
        uint64_t deadline = timeout_ms < 0 ? 0 : plat_time_us() + uint64_t(timeout_ms) * 1000u;
        for (;;) {
            int r = hal_cons_getc_nowait(c);
            if (r != 0) return r;
            uint64_t now = plat_time_us();
            if (timeout_ms >= 0 && now >= deadline) return 0;
            uint64_t slice = timeout_ms < 0 ? 100000 : deadline - now;
            plat_fd_wait(0, POLLIN, slice);
        }
    }
    std::unique_lock<std::mutex> lk(g_ring_mu);
    auto ready = [] { return g_ring_rd != g_ring_wr || g_ring_ended; };
    if (timeout_ms < 0) {
        plat_wait(lk, g_ring_cv, ready);
    } else if (timeout_ms > 0) {
        uint64_t ticks = (uint64_t(timeout_ms) * 1000u + PLAT_TICK_US - 1) / PLAT_TICK_US;
        plat_wait_until(lk, g_ring_cv, plat_ticks() + ticks, ready);
    }
    if (g_ring_rd == g_ring_wr) return g_ring_ended ? -1 : 0;
    *c = char(g_ring[g_ring_rd]);
    g_ring_rd = (g_ring_rd + 1) % CONS_RING_SIZE;
    g_room_cv.notify_one();
    return 1;
}

void serial_write(const char* text, size_t len) { diag_write(text, len); }

// The wait of one socket read or write: the idle time. With 0 (no limit)
// a read waits in slices of an hour, and a write gives up after one.
uint64_t idle_wait_us() {
    const int idle = g_idle_timeout_s.load();
    return idle > 0 ? uint64_t(idle) * 1000000u : 3600u * 1000000u;
}

// The idle wait cut at the thread's deadline (*cut tells); 0 once it passed.
uint64_t io_wait_us(bool* cut) {
    uint64_t wait = idle_wait_us();
    *cut = false;
    if (t_deadline_us == 0) return wait;
    const uint64_t now = plat_time_us();
    const uint64_t left = t_deadline_us > now ? t_deadline_us - now : 0;
    if (left < wait) {
        wait = left;
        *cut = true;
    }
    return wait;
}

// One byte from the socket, CONS_END_OF_SESSION when none can come.
char sock_getc(int fd) {
    if (t_over_fd == fd) return CONS_END_OF_SESSION;
    for (;;) {
        const int idle = g_idle_timeout_s.load();
        bool cut = false;
        const uint64_t wait = io_wait_us(&cut);
        int r = wait > 0 ? plat_fd_wait(fd, POLLIN, wait) : 0;
        if (r > 0) break;
        if (r < 0 || idle > 0 || cut) {
            // The user is told why the connection closes; a peer that
            // does not take the line within a second is not waited for.
            static constexpr char kTimedOut[] = "\r\nSession timed out!\r\n";
            if (r == 0 && !cut) plat_fd_send_all(fd, kTimedOut, sizeof kTimedOut - 1, 1000000u);
            t_over_fd = fd;
            t_over_idle = r == 0;
            return CONS_END_OF_SESSION;
        }
    }
    unsigned char b = 0;
    if (recv(fd, &b, 1, 0) <= 0) {
        t_over_fd = fd;
        t_over_idle = false;
        return CONS_END_OF_SESSION;
    }
    return char(b);
}

struct sock_ctx {
    int fd;
};
char sock_io_get(void* ctx) { return sock_getc(static_cast<sock_ctx*>(ctx)->fd); }
void sock_io_reply(void*, const uint8_t* bytes, size_t len) {
    cons_chan_write_raw(reinterpret_cast<const char*>(bytes), len);
}

// One read attempt on the calling thread's console.
int read_attempt(char* c, int timeout_ms) {
    if (t_capture_on) return capture_read();
    int fd = cons_get_thread_socket();
    if (fd < 0) return serial_getc(c, timeout_ms);
    if (timeout_ms >= 0 && t_over_fd != fd) {
        if (plat_fd_wait(fd, POLLIN, uint64_t(timeout_ms) * 1000u) <= 0) return 0;
    }
    sock_ctx ctx{fd};
    const int r = cons_telnet_read(cons_byte_io{sock_io_get, sock_io_reply, &ctx}, c);
    const bool after_cr = t_cr_fd == fd;
    t_cr_fd = r > 0 && *c == '\r' ? fd : -1;
    if (r > 0 && after_cr && *c == '\n') return 0;
    return r;
}

// ---- the platform's console table
void proc_write(void*, const char* buf, size_t len) { cons_chan_write(buf, len); }
void proc_putc(void*, char c) { cons_chan_putc(c); }
int proc_getc(void*) {
    char c = 0;
    int r = cons_chan_getc_timeout(&c, -1);
    return r > 0 ? (unsigned char)c : -1;
}
void proc_read(void*, char* buf, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        int c = proc_getc(nullptr);
        buf[i] = c < 0 ? CONS_END_OF_SESSION : char(c);
    }
}
int proc_control(void*, int code, int arg) { return cons_chan_control(code, arg); }
int proc_dbg_isr(void*, int* brk, int, void*) {
    // Debug interrupts do not exist on the host; nothing is ever waiting.
    if (brk) *brk = 0;
    return 0;
}
int proc_getc_timeout(void*, char* c) { return read_attempt(c, t_read_timeout_ms); }

const hal_cons_procs g_procs = {nullptr,      proc_write,   proc_read,    proc_putc,
                                proc_getc,    proc_control, proc_dbg_isr, proc_getc_timeout};

// The standard output as the calling thread's console: unbuffered, so
// every thread's text leaves in that thread.
ssize_t stdout_write(void*, const char* buf, size_t len) {
    cons_chan_write(buf, len);
    return ssize_t(len);
}

void install() {
    std::fflush(stdout);
    cookie_io_functions_t io{nullptr, stdout_write, nullptr, nullptr};
    if (FILE* f = fopencookie(nullptr, "w", io)) {
        setvbuf(f, nullptr, _IONBF, 0);
        stdout = f;
    }
    hal_cons_procs_set(&g_procs);
    g_installed = true;
    std::thread(serial_reader).detach();
}

}  // namespace

void cons_init() { std::call_once(g_install_once, install); }

int cons_telnet_read(const cons_byte_io& io, char* c) {
    uint8_t b = uint8_t(io.get(io.ctx));
    if (b == 0) return 0;
    if (b != TN_IAC) {
        *c = char(b);
        return 1;
    }
    uint8_t cmd = uint8_t(io.get(io.ctx));
    switch (cmd) {
    case TN_IAC: *c = char(TN_IAC); return 1;
    case TN_IP: {
        const uint8_t wont_tm[3] = {TN_IAC, TN_WONT, TN_OPT_TM};
        io.reply(io.ctx, wont_tm, 3);
        *c = 3;
        return 1;
    }
    case uint8_t(CONS_END_OF_SESSION): *c = CONS_END_OF_SESSION; return 1;
    case TN_WILL:
    case TN_WONT:
    case TN_DO:
    case TN_DONT: {
        uint8_t opt = uint8_t(io.get(io.ctx));
        if (opt == uint8_t(CONS_END_OF_SESSION)) {
            *c = CONS_END_OF_SESSION;
            return 1;
        }
        // Only a request to turn an option on is agreed to (the client's
        // suppress-go-ahead, our echo and suppress-go-ahead); a refusal is
        // acknowledged with the matching refusal, never with a request, so
        // a peer that refuses everything ends the negotiation.
        uint8_t answer;
        if (cmd == TN_WILL) answer = opt == TN_OPT_SGA ? TN_DO : TN_DONT;
        else if (cmd == TN_WONT) answer = TN_DONT;
        else if (cmd == TN_DO) answer = (opt == TN_OPT_ECHO || opt == TN_OPT_SGA) ? TN_WILL : TN_WONT;
        else answer = TN_WONT;
        const uint8_t reply[3] = {TN_IAC, answer, opt};
        io.reply(io.ctx, reply, 3);
        return 0;
    }
    default: return 0;
    }
}

int cons_get_thread_socket() {
    if (t_capture_on) return CONS_CAPTURE;
    return t_sock_slot > 0 ? t_sock_slot - 1 : -1;
}
void cons_clear_thread_socket() {
    t_sock_slot = 0;
    t_capture_on = false;
}
void cons_set_thread_socket(int sock) {
    if (sock == CONS_CAPTURE) {
        if (!t_capture) t_capture = g_capture.load();
        t_capture_on = t_capture != nullptr;
        t_sock_slot = 0;
        return;
    }
    t_capture_on = false;
    // The logger gives a thread its socket back after each line: the
    // session's end mark stays; another socket starts afresh.
    t_sock_slot = sock < 0 ? -1 : sock + 1;
    if (sock != t_over_fd) {
        t_over_fd = -1;
        t_over_idle = false;
    }
}
void cons_capture_begin(cons_capture* capture) {
    t_capture = capture;
    t_capture_on = capture != nullptr;
    g_capture = capture;
}

void cons_capture_end() {
    cons_capture* mine = t_capture;
    t_capture = nullptr;
    t_capture_on = false;
    g_capture.compare_exchange_strong(mine, nullptr);
}

unsigned cons_capture_take(char* out, size_t size) {
    std::lock_guard<std::mutex> g(g_capture_mu);
    cons_capture* c = t_capture;
    if (!c) {
        if (size) out[0] = 0;
        return 0;
    }
    if (size) {
        const size_t n = c->used < size - 1 ? c->used : size - 1;
        std::memcpy(out, c->text, n);
        out[n] = 0;
    }
    const unsigned reads = c->reads;
    c->used = c->dropped = 0;
    c->reads = 0;
    return reads;
}

bool cons_idle_ended() { return t_over_fd >= 0 && t_over_idle; }
void cons_set_idle_timeout(int seconds) { g_idle_timeout_s = seconds < 0 ? 0 : seconds; }
void cons_set_thread_deadline(uint64_t board_us) { t_deadline_us = board_us; }
uint64_t cons_get_thread_deadline() { return t_deadline_us; }

int cons_chan_getc_timeout(char* c, int timeout_ms) {
    for (;;) {
        int r = read_attempt(c, timeout_ms);
        // A wait for ever goes on over bytes that yield no character.
        if (r != 0 || timeout_ms >= 0) return r;
    }
}

int cons_chan_control(int code, int arg) {
    switch (code) {
    case 4: return g_rx_irq.exchange(0);
    case 5: g_rx_irq = 1; return 0;
    case 7: {
        int prev = t_read_timeout_ms;
        t_read_timeout_ms = arg < 0 ? 0 : arg;
        return prev;
    }
    default: return 0;
    }
}

int cons_chan_getc_timed(char* c) {
    int r = read_attempt(c, t_read_timeout_ms);
    return r > 0 ? 1 : 0;
}

bool cons_input_ended() {
    if (t_capture_on) return true;
    if (cons_get_thread_socket() >= 0) return false;
    if (!g_installed.load()) return std::feof(stdin);
    std::lock_guard<std::mutex> g(g_ring_mu);
    return g_ring_ended && g_ring_rd == g_ring_wr;
}

void cons_chan_write_raw(const char* text, size_t len) {
    if (t_capture_on) {
        capture_append(text, len);
        return;
    }
    int fd = cons_get_thread_socket();
    if (fd >= 0) {
        // A stalled peer costs the session, not the board: a write that
        // fails, or waits out the idle time, ends the session as a closed
        // peer does; later writes are dropped at once and the next read
        // delivers the end mark.
        if (t_over_fd == fd) return;
        bool cut = false;
        const uint64_t wait = io_wait_us(&cut);
        if (wait == 0 || !plat_fd_send_all(fd, text, len, wait)) t_over_fd = fd;
        return;
    }
    if (g_installed.load()) {
        serial_write(text, len);
        return;
    }
    std::fwrite(text, 1, len, stdout);
    std::fflush(stdout);
}

void cons_chan_write(const char* text, size_t len) {
    if (t_capture_on) {
        capture_append(text, len);
        return;
    }
    // Terminals and telnet's virtual terminal end a line with CR LF; the
    // texts end theirs with LF alone. A LF with a CR on either side is a
    // line end already ("\n\r" included).
    char out[512];
    size_t n = 0;
    for (size_t i = 0; i < len; ++i) {
        if (text[i] == '\n') {
            const bool cr_before = i > 0 ? text[i - 1] == '\r' : t_last_cr;
            const bool cr_after = i + 1 < len && text[i + 1] == '\r';
            if (!cr_before && !cr_after) out[n++] = '\r';
        }
        out[n++] = text[i];
        if (n >= sizeof out - 1) {
            cons_chan_write_raw(out, n);
            n = 0;
        }
    }
    if (n) cons_chan_write_raw(out, n);
    if (len) t_last_cr = text[len - 1] == '\r';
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
