// Ping over a raw ICMP socket.
#include "netservices/ping.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>

#include "core/cursor.h"
#include "core/sal_appl.h"
#include "platform/clock.h"
#include "platform/sockwait.h"

namespace {

// Sends ICMP echo requests one at a time and waits up to a second for each answer before going on.
// A run resets the shared results, opens a raw socket and hands it to the loop, which builds each
// request, filters what arrives and stores the totals at the end. Replies are matched by type,
// identifier, sequence number and sender, since a raw socket also delivers unrelated ICMP traffic.
// The results are separate atomics, so a reader on another thread gets whole values but not a
// consistent set.
constexpr uint64_t REPLY_WAIT_US = 1000000;
constexpr int PING_RECV_MAX = 4096;
constexpr uint8_t ICMP_ECHO_REPLY = 0, ICMP_ECHO_REQUEST = 8;
constexpr int ICMP_HEADER = 8;
constexpr int ICMP_STAMP = 8;  // the tick count after the header

// The last run's results; the web page reads them while a run goes on.
struct ping_results {
    std::atomic<uint32_t> host{0};
    std::atomic<int> sent{0}, received{0}, other{0}, success{0};
};
ping_results g_ping;

void ping_dotted(uint32_t addr, char out[16]) {
    in_addr a{htonl(addr)};
    inet_ntop(AF_INET, &a, out, 16);
}

// Reads errno, so call it before anything else can change that value.
void ping_print_error(int flags, const char* what) {
    if (flags & PING_FLAG_PRINT) sal_printf("%s: %s\n", what, std::strerror(errno));
}

// Fills the request exactly: 8 header bytes, 8 stamp bytes and 14 words of 4 bytes (8, 12 up to
// 60) make 72. A change to the pattern must keep that sum equal to PING_REQUEST_LEN.
void ping_build_request(uint8_t (&req)[PING_REQUEST_LEN], uint16_t seq) {
    frame_writer w(req, sizeof req);
    w.put_u8(ICMP_ECHO_REQUEST);
    w.put_u8(0);
    // The field must be zero while the sum is taken, because the sum covers it too.
    w.put_be16(0);  // checksum, below
    w.put_le16(PING_IDENT);
    w.put_le16(seq);
    w.put_le64(plat_ticks());
    for (uint32_t v = 8; v <= 60; v += 4) w.put_le32(v);
    const uint16_t sum = ping_checksum(req, sizeof req);
    // The sum is of the words as they lie in memory: stored as it comes.
    std::memcpy(req + 2, &sum, 2);
}

}  // namespace

uint16_t ping_checksum(const uint8_t* data, int length) {
    uint32_t sum = 0;
    int i = 0;
    for (; i + 1 < length; i += 2) {
        uint16_t word;
        std::memcpy(&word, data + i, 2);
        sum += word;
    }
    // An odd last byte is padded with a zero after it, as if the data were one byte longer.
    if (i < length) {
        uint8_t last[2] = {data[i], 0};
        uint16_t word;
        std::memcpy(&word, last, 2);
        sum += word;
    }
    // Folds the carries back into 16 bits. The first fold can carry again, so a second follows:
    // 0x2ffff becomes 0x10001, then 0x10002, whose low half 0x0002 is inverted to 0xfffd.
    sum = (sum >> 16) + (sum & 0xffff);
    sum += sum >> 16;
    return uint16_t(~sum);
}

bool ping_print_reply(const uint8_t* datagram, int length, uint32_t sender, uint32_t target, int flags,
                      uint16_t seq) {
    frame_reader ip(datagram, length > 0 ? size_t(length) : 0);
    const uint8_t vihl = ip.get_u8();
    // The low nibble counts 32-bit words: 0x45 gives 5 * 4 = 20 bytes. Options make it larger, so
    // the ICMP part is found by this length and not at a fixed offset.
    const size_t ihl = size_t(vihl & 0x0f) * 4;
    if (!ip.ok() || vihl >> 4 != 4 || ihl < 20 || !ip.seek(ihl)) return false;
    frame_reader icmp = ip;
    const uint8_t type = icmp.get_u8();
    icmp.skip(3);  // code, checksum
    const uint16_t ident = icmp.get_le16();
    const uint16_t rseq = icmp.get_le16();
    const uint64_t stamp = icmp.get_le64();
    // One check covers all the reads above, so a reply too short to hold the stamp is refused
    // before its length is used. A late answer to an earlier request fails on its sequence number.
    if (!icmp.ok() || type != ICMP_ECHO_REPLY || ident != PING_IDENT || rseq != seq) return false;
    if (sender != target) return false;
    if (flags & PING_FLAG_PRINT) {
        char from[16];
        ping_dotted(sender, from);
        // The size leaves out both headers: a 92-byte datagram with a 20-byte IP header prints 64
        // bytes. The stamp is our own tick count echoed back, and a tick counts as 10 ms, so 3
        // ticks print 30ms.
        sal_printf("%d bytes from %s: icmp_seq=%d, time=%dms\n", int(size_t(length) - ihl - ICMP_HEADER), from, rseq,
                   int((plat_ticks() - stamp) * 10));
    }
    return true;
}

// Uses the caller's socket and leaves it open. Each request counts at most one reply, and one that
// could not be sent is reported as lost.
void ping_loop(int fd, uint32_t target, int count, int flags) {
    char to_text[16];
    ping_dotted(target, to_text);
    if (flags & PING_FLAG_PRINT) sal_printf("PING server %s\n", to_text);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(target);
    uint8_t rx[PING_RECV_MAX];
    int received = 0, other = 0;
    for (int seq = 0; seq < count; ++seq) {
        uint8_t req[PING_REQUEST_LEN];
        ping_build_request(req, uint16_t(seq));
        if (sendto(fd, req, sizeof req, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != ssize_t(sizeof req)) {
            ping_print_error(flags, "sendto");
            continue;
        }
        // Other datagrams may come first (on the loopback the request itself
        // reaches the raw socket): each is passed over until the reply or
        // the end of the wait.
        const uint64_t deadline = plat_time_us() + REPLY_WAIT_US;
        bool answered = false, waited_out = false;
        while (!answered && !waited_out) {
            const uint64_t now = plat_time_us();
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            ssize_t n = -1;
            // Testing the time first keeps deadline - now from wrapping to a huge unsigned wait.
            // The deadline is fixed per request, so a stream of other datagrams cannot extend it.
            if (now < deadline && plat_fd_wait(fd, POLLIN, deadline - now) > 0) {
                n = recvfrom(fd, rx, sizeof rx, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fl);
                // Readiness does not guarantee a datagram, so an empty read returns to waiting for
                // the time that remains.
                if (n < 0 && errno == EAGAIN) continue;
            } else {
                // Gives the message below a defined reason, since running out of time sets no
                // errno itself.
                errno = EAGAIN;
                waited_out = true;
            }
            if (n < 0) {
                ping_print_error(flags, "recvfrom");
                break;
            }
            if (ping_print_reply(rx, int(n), ntohl(from.sin_addr.s_addr), target, flags, uint16_t(seq)))
                answered = true;
            else
                ++other;
        }
        if (answered) ++received;
    }
    // Stored once, after the last request; until then a reader sees the zeros set by ping_run.
    g_ping.received = received;
    g_ping.other = other;
    g_ping.success = received > 0;
    if (flags & PING_FLAG_PRINT)
        sal_printf("Sent %d packets, received %d OK, lost %d packets\n", count, received, count - received);
}

// Does not set the host or sent results, so a direct call leaves those of the previous run in
// place.
int ping_open(uint32_t target, int count, int flags) {
    const protoent* proto = getprotobyname("icmp");
    const int number = proto ? proto->p_proto : -1;
    if (number < 0) return -11;
    int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, number);
    if (fd < 0) return -11;
    ping_loop(fd, target, count, flags);
    close(fd);
    return 0;
}

int ping_run(uint32_t target, int count, int flags) {
    // Cleared before the new host is stored, so an earlier success is not shown against the new
    // target.
    g_ping.success = 0;
    g_ping.host = target;
    g_ping.sent = count;
    g_ping.received = 0;
    g_ping.other = 0;
    return ping_open(target, count, flags);
}

int ping_result_get(int field) {
    switch (field) {
        case PING_RESULT_HOST: return int(g_ping.host.load());
        case PING_RESULT_SENT: return g_ping.sent;
        case PING_RESULT_RECEIVED: return g_ping.received;
        case PING_RESULT_OTHER: return g_ping.other;
        case PING_RESULT_SUCCESS: return g_ping.success;
        default: return -4;
    }
}
