/*
 * Runs an outgoing telnet session with two threads on one TCP socket. telnetc_run connects, starts
 * the relay thread for the user's keys, then receives blocks itself, strips the telnet commands
 * from them in place and writes what is left to the console. Option answers gather in the
 * session's telnetc_state and go out at the latest when the block is done. Only the receiving
 * thread uses that state; the two threads share the socket and relay_arg, whose flags order the
 * shutdown: stop the relay, wait for it, close the socket.
 */
#include "cli/telnetc.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cli/console_channel.h"
#include "cli/remote_session.h"
#include "core/sal.h"
#include "platform/sockwait.h"

namespace {

enum : uint8_t {
    TC_IAC = 0xFF,
    TC_DONT = 0xFE,
    TC_DO = 0xFD,
    TC_WONT = 0xFC,
    TC_WILL = 0xFB,
    TC_SB = 0xFA,
    TC_SE = 0xF0,
    TC_OPT_ECHO = 1,
    TC_OPT_SGA = 3,
};

constexpr int TELNETC_PORT = 23;
constexpr uint64_t SILENCE_LIMIT_US = 300ull * 1000000u;
// The relay's read attempt waits this long, so it sees the stop flag soon.
constexpr int RELAY_READ_MS = 100;

// The queue is emptied whatever the send returns, so answers never pile up from one block to the
// next.
void reply_flush(telnetc_state* st) {
    if (st->reply_len == 0) return;
    if (st->send_fn) {
        st->send_fn(st, st->reply, st->reply_len);
    } else if (st->sock >= 0) {
        send(st->sock, st->reply, st->reply_len, MSG_NOSIGNAL);
    }
    st->reply_len = 0;
}

void telnetc_queue_cmd(telnetc_state* st, uint8_t cmd, uint8_t opt) {
    // Commands are queued whole: 42 of them take 126 of the 128 bytes, and the 43rd sends those
    // first.
    if (st->reply_len + 3 > TELNETC_BUF) reply_flush(st);
    st->reply[st->reply_len++] = TC_IAC;
    st->reply[st->reply_len++] = cmd;
    st->reply[st->reply_len++] = opt;
}

void telnetc_option(telnetc_state* st, uint8_t x) {
    const uint8_t c = st->pending;
    // Bit of the tracked option; an answer only when its state changes.
    auto toggle = [&](uint8_t bit) {
        // Silence on a repeated WILL or WONT keeps the two ends from answering each other for
        // ever. With the bit clear, a WILL sets it and queues DO; a second WILL queues nothing.
        const bool on = st->flags & bit;
        if ((c == TC_WILL && on) || (c == TC_WONT && !on)) return false;
        st->flags ^= bit;
        telnetc_queue_cmd(st, (st->flags & bit) ? TC_DO : TC_DONT, x);
        return true;
    };
    if (x == TC_OPT_ECHO) {
        if (c == TC_DO) {
            telnetc_queue_cmd(st, TC_WONT, x);
        } else if (c == TC_WILL || c == TC_WONT) {
            if (toggle(0x1)) {
                std::fputs("\r\n", stdout);
                std::fflush(stdout);
            }
        }
        return;
    }
    if (x == TC_OPT_SGA) {
        toggle(0x2);
        return;
    }
    // Other options are refused. WONT and DONT need no answer here, as the option was never on.
    if (c == TC_WILL) telnetc_queue_cmd(st, TC_DONT, x);
    else if (c == TC_DO) telnetc_queue_cmd(st, TC_WONT, x);
}

// Lives on telnetc_run's stack, so the relay thread must not touch it once done is set.
struct relay_arg {
    int console_sock;
    int remote;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
};

void telnetc_relay_thread(void* p) {
    auto* a = static_cast<relay_arg*>(p);
    // The console belongs to a thread: without this the reads below would not take the keys of the
    // caller's session.
    cons_set_thread_socket(a->console_sock);
    while (!a->stop.load()) {
        char c = 0;
        if (cons_chan_getc_timeout(&c, RELAY_READ_MS) <= 0) continue;
        send(a->remote, &c, 1, MSG_NOSIGNAL);
        if (c == '\r') send(a->remote, "", 1, MSG_NOSIGNAL);  // CR NUL
        if (c == CONS_END_OF_SESSION) {
            // The caller's input has ended or idled out: a pause, not a spin.
            for (int i = 0; i < 10 && !a->stop.load(); ++i) sal_usleep(100000);
        }
    }
    cons_clear_thread_socket();
    // Must stay the last use of a: telnetc_run may return as soon as it sees this.
    a->done = true;
    sal_thread_exit(0);
}

}  // namespace

int telnetc_rx_process(telnetc_state* st, int n) {
    if (n < 0) n = 0;
    if (n > TELNETC_BUF) n = TELNETC_BUF;
    // Where the next data byte goes. It never passes i, so no unread byte is overwritten. For 'a'
    // FF FF 'b' the first FF sets it to 1, the second is stored there as data, 'b' lands at 2 and
    // the result is 3.
    int wp = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t b = st->rx[i];
        switch (st->parse) {
        case 0:
            if (b == TC_IAC) {
                wp = i;
                st->parse = 2;
            }
            break;
        case 1:
            if (b == TC_IAC) st->parse = 2;
            else st->rx[wp++] = b;
            break;
        case 2:
            if (b == TC_IAC) {
                st->rx[wp++] = TC_IAC;
                st->parse = 1;
            } else if (b == TC_SB) {
                st->parse = 4;
            } else if (b >= TC_WILL && b <= TC_DONT) {
                st->pending = b;
                st->parse = 3;
            } else {
                st->parse = 1;
            }
            break;
        case 3:
            telnetc_option(st, b);
            st->parse = 1;
            break;
        case 4:
            // Subnegotiation content is dropped up to IAC SE. State 5 falls back to 4 on any other
            // byte, so a doubled IAC inside does not end it.
            if (b == TC_IAC) st->parse = 5;
            break;
        default:  // 5
            st->parse = b == TC_SE ? 1 : 4;
            break;
        }
    }
    if (st->parse == 0) return n;
    reply_flush(st);
    // State 1 only means that data is being moved down in this block. States 2 to 5 stay, since
    // their command is still open.
    if (st->parse == 1) st->parse = 0;
    return wp;
}

void telnetc_run(const char* address) {
    telnetc_state st;
    in_addr_t ip = inet_addr(address);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::puts("Telnet Debug: Create socket error!\r");
        std::fflush(stdout);
        return;
    }
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
        std::printf("setsockopt error=%s\n", std::strerror(errno));
        std::fflush(stdout);
        close(fd);
        return;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(TELNETC_PORT);
    sa.sin_addr.s_addr = ip;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        std::printf("Unable to connect to remote host (%s)\n\n", inet_ntoa(sa.sin_addr));
        std::fflush(stdout);
        close(fd);
        return;
    }
    st.sock = fd;
    relay_arg relay;
    relay.console_sock = cons_get_thread_socket();
    relay.remote = fd;
    const bool relaying =
        sal_thread_create("handleconsole", REMOTE_SESSION_STACK, REMOTE_THREAD_PRIO, telnetc_relay_thread, &relay) !=
        SAL_THREAD_ERROR;
    // Without the thread that sends the user's keys the session could only
    // be watched: it ends at once.
    const char* end_text = relaying ? nullptr : "Connection Closed.\r\n";
    while (!end_text) {
        // The wait starts anew after each block, so the limit measures silence, not the length of
        // the session.
        const int r = plat_fd_wait(fd, POLLIN, SILENCE_LIMIT_US);
        if (r < 0) continue;
        if (r == 0) {
            end_text = "Connection Closed, Time Out!\r\n";
            break;
        }
        const ssize_t got = recv(fd, st.rx, sizeof st.rx, 0);
        if (got <= 0) {
            end_text = "Connection Closed.\r\n";
            break;
        }
        const int data = telnetc_rx_process(&st, int(got));
        cons_chan_write_raw(reinterpret_cast<const char*>(st.rx), size_t(data));
    }
    // The relay is stopped and gone before the user's next key: it must
    // not take it.
    relay.stop = true;
    while (relaying && !relay.done.load()) sal_usleep(10000);
    // Closed only after the relay has ended, which could otherwise send to a descriptor number
    // already given to something else.
    close(fd);
    std::fputs(end_text, stdout);
    std::fflush(stdout);
}
