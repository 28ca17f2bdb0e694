// TFTP client. The first answer must come from the server's address; its
// port becomes the transfer id. A packet from any other source (another
// host, or another port once the transfer id is fixed) gets ERROR 5 and is
// ignored, so that no host on the network can win the race to the first
// block and choose what the board restores or flashes.
#include "netservices/tftp.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cursor.h"
#include "core/sal_appl.h"
#include "platform/clock.h"
#include "platform/sockwait.h"

bool tftp_packet_parse(std::span<const uint8_t> bytes, tftp_packet* out) {
    frame_reader r(bytes);
    tftp_packet p{};
    p.opcode = r.get_be16();
    if (p.opcode == TFTP_DATA || p.opcode == TFTP_ACK || p.opcode == TFTP_ERROR) p.block = r.get_be16();
    if (p.opcode == TFTP_DATA) {
        p.data = r.rest();
        if (p.data.size() > size_t(TFTP_BLOCK)) r.fail();
    }
    if (!r.ok()) return false;
    *out = p;
    return true;
}

namespace {

constexpr uint64_t TFTP_WAIT_US = 5 * 1000000ull;
constexpr int TFTP_RECV_MAX = 600;
constexpr uint16_t ERR_UNKNOWN_TID = 5;

// One transfer's socket and its peer.
struct tftp_xfer {
    int fd = -1;
    sockaddr_in peer{};        // the server asked; its port is fixed by its first answer
    bool peer_fixed = false;   // the transfer id (peer's port) is known
    int timeouts = 0;  // waits in a row that ended without progress
    bool wrong_in_wait = false;  // a wrong-numbered packet came in the current wait
    tftp_report* report = nullptr;
    uint8_t rx[TFTP_RECV_MAX];
    size_t rx_len = 0;
    ~tftp_xfer() {
        if (fd >= 0) close(fd);
    }
};

void report_progress(const tftp_xfer& x, int bytes) {
    if (x.report && x.report->progress) x.report->progress(x.report->context, bytes, x.timeouts);
}

// Keeps the text of the ERROR packet just received, for the caller's
// message; bytes that are not printable are shown as '?'.
void keep_server_error(tftp_xfer& x) {
    if (!x.report) return;
    char* out = x.report->server_message;
    size_t n = 0;
    for (size_t i = 4; i < x.rx_len && x.rx[i] && n + 1 < sizeof x.report->server_message; ++i)
        out[n++] = x.rx[i] >= 0x20 && x.rx[i] < 0x7f ? char(x.rx[i]) : '?';
    out[n] = 0;
}

bool send_to(const tftp_xfer& x, const sockaddr_in& to, std::span<const uint8_t> pkt) {
    return sendto(x.fd, pkt.data(), pkt.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           ssize_t(pkt.size());
}

bool send_peer(const tftp_xfer& x, std::span<const uint8_t> pkt) { return send_to(x, x.peer, pkt); }

bool send_ack(const tftp_xfer& x, uint16_t block) {
    const uint8_t ack[4] = {0, TFTP_ACK, uint8_t(block >> 8), uint8_t(block)};
    return send_peer(x, ack);
}

// Tells a stranger that it is not part of this transfer.
void send_unknown_tid(const tftp_xfer& x, const sockaddr_in& to) {
    static constexpr char msg[] = "Unknown transfer ID";
    uint8_t pkt[4 + sizeof msg] = {0, TFTP_ERROR, 0, ERR_UNKNOWN_TID};
    std::memcpy(pkt + 4, msg, sizeof msg);
    send_to(x, to, pkt);
}

// Builds a read or write request; 0 when the name does not fit.
size_t tftp_request(uint8_t (&pkt)[TFTP_RECV_MAX], uint16_t opcode, const char* file) {
    frame_writer w(pkt, sizeof pkt);
    w.put_be16(opcode);
    w.put_bytes(file, std::strlen(file) + 1);
    w.put_bytes("octet", 6);
    return w.ok() ? w.position() : 0;
}

bool tftp_open_socket(tftp_xfer& x, uint16_t local_port) {
    x.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (x.fd < 0) {
        sal_printf("socket error\n");
        return false;
    }
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_port = htons(local_port);
    if (bind(x.fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) {
        sal_printf("bind erro\n");
        return false;
    }
    return true;
}

enum wait_result { WAIT_PACKET, WAIT_TIMEOUT, WAIT_ERROR };

uint64_t wait_deadline() { return plat_time_us() + TFTP_WAIT_US; }

// True when `from` may speak in this transfer: before the first answer any
// port of the server's address, after it only the transfer id's.
bool from_peer(const tftp_xfer& x, const sockaddr_in& from) {
    if (from.sin_addr.s_addr != x.peer.sin_addr.s_addr) return false;
    return !x.peer_fixed || from.sin_port == x.peer.sin_port;
}

// Waits until `deadline` for a packet of the peer (the first one fixes its
// port). Strangers' packets are answered and do not extend the wait; an
// ERROR packet's text is kept for the caller.
wait_result tftp_wait_packet(tftp_xfer& x, uint64_t deadline, tftp_packet* pkt, bool* malformed) {
    for (;;) {
        const uint64_t now = plat_time_us();
        int ready = plat_fd_wait(x.fd, POLLIN, deadline > now ? deadline - now : 0);
        if (ready < 0) return WAIT_ERROR;
        if (ready == 0) return WAIT_TIMEOUT;
        sockaddr_in from{};
        socklen_t fl = sizeof from;
        ssize_t n = recvfrom(x.fd, x.rx, sizeof x.rx, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fl);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n < 0) return WAIT_ERROR;
        if (!from_peer(x, from)) {
            send_unknown_tid(x, from);
            continue;
        }
        if (!x.peer_fixed) {
            x.peer.sin_port = from.sin_port;
            x.peer_fixed = true;
        }
        x.rx_len = size_t(n);
        *malformed = !tftp_packet_parse(std::span<const uint8_t>(x.rx, size_t(n)), pkt);
        if (!*malformed && pkt->opcode == TFTP_ERROR) keep_server_error(x);
        return WAIT_PACKET;
    }
}

// Notes a packet for block `got` where `wanted` was due, for the cause of
// a failure.
void note_wrong_block(tftp_xfer& x, bool ack, uint16_t got, uint16_t wanted) {
    x.wrong_in_wait = true;
    if (!x.report) return;
    x.report->wrong_block = true;
    x.report->wrong_is_ack = ack;
    x.report->block_got = got;
    x.report->block_wanted = wanted;
}

// True when block `got` lies ahead of `due` (numbers wrap at 65536): a
// lock-step peer cannot send it, so it is a protocol error, not a delay.
bool block_ahead(uint16_t got, uint16_t due) { return uint16_t(got - due) != 0 && uint16_t(got - due) < 0x8000; }

// A time-out: counted, reported; true when the transfer gives up. A wrong
// block is the cause of the failure only while such packets kept coming to
// the end; one stray copy followed by silence is a silent server.
bool tftp_timed_out(tftp_xfer& x, int bytes) {
    ++x.timeouts;
    report_progress(x, bytes);
    const bool give_up = x.timeouts >= TFTP_TRIES;
    if (give_up && !x.wrong_in_wait && x.report) x.report->wrong_block = false;
    x.wrong_in_wait = false;
    return give_up;
}

// Progress was made: earlier wrong packets no longer explain anything.
void tftp_progressed(tftp_xfer& x) {
    x.timeouts = 0;
    x.wrong_in_wait = false;
    if (x.report) x.report->wrong_block = false;
}

int tftp_fail(int* error, int code) {
    if (error) *error = code;
    return -1;
}

// Local port of the next write transfer; writes from several threads
// (console, telnet, web) each take their own.
std::atomic<uint16_t> g_put_port{TFTP_PUT_FIRST_PORT};

uint16_t next_put_port() {
    uint16_t port = g_put_port.load();
    while (!g_put_port.compare_exchange_weak(port, port == 0xffff ? TFTP_PUT_FIRST_PORT : uint16_t(port + 1))) {
    }
    return port;
}

void report_clear(tftp_report* report) {
    if (!report) return;
    report->server_message[0] = 0;
    report->wrong_block = false;
}

}  // namespace

void tftp_reset() { g_put_port = TFTP_PUT_FIRST_PORT; }

void tftp_error_text(int error, const tftp_report* report, char* out, size_t capacity) {
    if (!out || capacity == 0) return;
    switch (error) {
        case TFTP_E_NONE: out[0] = 0; break;
        case TFTP_E_SERVER:
            if (report && report->server_message[0])
                std::snprintf(out, capacity, "The TFTP server answered: %s.", report->server_message);
            else
                std::snprintf(out, capacity, "The TFTP server refused the transfer.");
            break;
        case TFTP_E_TIMEOUT:
        case TFTP_E_UNEXPECTED:
            if (report && report->wrong_block && report->wrong_is_ack)
                std::snprintf(out, capacity, "The TFTP server acknowledged block #%u where block #%u was sent.",
                              report->block_got, report->block_wanted);
            else if (report && report->wrong_block)
                std::snprintf(out, capacity, "The TFTP server sent block #%u where block #%u was expected.",
                              report->block_got, report->block_wanted);
            else if (error == TFTP_E_TIMEOUT)
                std::snprintf(out, capacity, "The TFTP server does not answer.");
            else
                std::snprintf(out, capacity, "The TFTP server sent an unexpected packet.");
            break;
        case TFTP_E_TOO_BIG: std::snprintf(out, capacity, "The file is too large."); break;
        default: std::snprintf(out, capacity, "Network error: the TFTP server cannot be reached."); break;
    }
}

int tftp_get(const char* file, const sockaddr_in* server, uint8_t* buffer, int capacity, int mode, int* error,
             tftp_report* report) {
    if (error) *error = TFTP_E_NONE;
    report_clear(report);
    if (!file || !server || (!buffer && capacity > 0) || capacity < 0) return tftp_fail(error, TFTP_E_SOCKET);
    tftp_xfer x;
    x.report = report;
    x.peer = *server;
    if (!tftp_open_socket(x, 0)) return tftp_fail(error, TFTP_E_SOCKET);
    uint8_t req[TFTP_RECV_MAX];
    size_t req_len = tftp_request(req, TFTP_RRQ, file);
    if (req_len == 0 || !send_to(x, *server, std::span<const uint8_t>(req, req_len))) {
        sal_printf("sendto error\n");
        return tftp_fail(error, TFTP_E_SOCKET);
    }
    int total = 0;
    uint16_t last = 0;
    bool any_data = false;
    uint64_t deadline = wait_deadline();
    for (;;) {
        tftp_packet p;
        bool malformed = false;
        wait_result w = tftp_wait_packet(x, deadline, &p, &malformed);
        if (w == WAIT_ERROR) return tftp_fail(error, TFTP_E_SOCKET);
        if (w == WAIT_TIMEOUT) {
            // The request itself is not repeated: a server that has not
            // answered it within one wait is not there.
            if (tftp_timed_out(x, total) || !any_data) return tftp_fail(error, TFTP_E_TIMEOUT);
            if (!send_ack(x, last)) {
                sal_printf("send ack fail\n");
                return tftp_fail(error, TFTP_E_SOCKET);
            }
            deadline = wait_deadline();
            continue;
        }
        if (!malformed && p.opcode == TFTP_ERROR) return tftp_fail(error, TFTP_E_SERVER);
        if (malformed || p.opcode != TFTP_DATA) return tftp_fail(error, TFTP_E_UNEXPECTED);
        bool stored = false;
        if (p.block != last && p.block != uint16_t(last + 1)) {
            note_wrong_block(x, false, p.block, uint16_t(last + 1));
            // Data skipped can never come: the transfer cannot go on.
            if (block_ahead(p.block, uint16_t(last + 1))) return tftp_fail(error, TFTP_E_UNEXPECTED);
        }
        if (p.block == uint16_t(last + 1)) {
            if (int(p.data.size()) > capacity - total) return tftp_fail(error, TFTP_E_TOO_BIG);
            std::memcpy(buffer + total, p.data.data(), p.data.size());
            total += int(p.data.size());
            last = p.block;
            any_data = true;
            stored = true;
            tftp_progressed(x);
            report_progress(x, total);
        }
        if (!send_ack(x, last)) return tftp_fail(error, TFTP_E_SOCKET);
        if (stored && p.data.size() < size_t(TFTP_BLOCK)) return total;
        // Only a new block earns a new wait; a repeated one is answered
        // within the current wait.
        if (stored) deadline = wait_deadline();
    }
}

int tftp_put(const char* file, const sockaddr_in* server, const uint8_t* data, int length, int mode, int* error,
             tftp_report* report) {
    if (error) *error = TFTP_E_NONE;
    report_clear(report);
    const uint16_t port = next_put_port();
    if (!file || !server || (!data && length > 0) || length < 0) return tftp_fail(error, TFTP_E_SOCKET);
    tftp_xfer x;
    x.report = report;
    x.peer = *server;
    if (!tftp_open_socket(x, port)) return tftp_fail(error, TFTP_E_SOCKET);
    uint8_t pkt[4 + TFTP_BLOCK];
    uint8_t req[TFTP_RECV_MAX];
    size_t req_len = tftp_request(req, TFTP_WRQ, file);
    if (req_len == 0) return tftp_fail(error, TFTP_E_SOCKET);
    // Request phase: the request is repeated on each time-out.
    for (;;) {
        if (!send_to(x, *server, std::span<const uint8_t>(req, req_len))) return tftp_fail(error, TFTP_E_SOCKET);
        tftp_packet p;
        bool malformed = false;
        wait_result w = tftp_wait_packet(x, wait_deadline(), &p, &malformed);
        if (w == WAIT_ERROR) return tftp_fail(error, TFTP_E_SOCKET);
        if (w == WAIT_TIMEOUT) {
            if (tftp_timed_out(x, 0)) return tftp_fail(error, TFTP_E_TIMEOUT);
            continue;
        }
        if (!malformed && p.opcode == TFTP_ERROR) return tftp_fail(error, TFTP_E_SERVER);
        if (malformed || p.opcode != TFTP_ACK) return tftp_fail(error, TFTP_E_UNEXPECTED);
        tftp_progressed(x);
        break;
    }
    // Data phase. Invariant: `sent` bytes are acknowledged, `block` is the
    // block carrying the next min(512, length - sent) bytes. A block goes
    // out when it is new and again only when its wait runs out: were each
    // stale or repeated ACK answered with the block again, every block
    // could travel twice from then on, and a server sending stale ACKs
    // would get a copy for each (RFC 1123 4.2.3.1).
    int sent = 0;
    uint16_t block = 1;
    bool due = true;  // the block is to be sent (new, or its wait ran out)
    bool stale_told = false;  // the console hears of stale ACKs once a transfer
    uint64_t deadline = 0;
    for (;;) {
        const int n = std::min(TFTP_BLOCK, length - sent);
        if (due) {
            frame_writer w(pkt, sizeof pkt);
            w.put_be16(TFTP_DATA);
            w.put_be16(block);
            w.put_bytes(data + sent, size_t(n));
            if (!send_peer(x, w.done())) return tftp_fail(error, TFTP_E_SOCKET);
            deadline = wait_deadline();
            due = false;
        }
        tftp_packet p;
        bool malformed = false;
        wait_result r = tftp_wait_packet(x, deadline, &p, &malformed);
        if (r == WAIT_ERROR) return tftp_fail(error, TFTP_E_SOCKET);
        if (r == WAIT_TIMEOUT) {
            if (tftp_timed_out(x, sent)) return tftp_fail(error, TFTP_E_TIMEOUT);
            due = true;
            continue;
        }
        if (!malformed && p.opcode == TFTP_ERROR) return tftp_fail(error, TFTP_E_SERVER);
        if (malformed || p.opcode != TFTP_ACK) return tftp_fail(error, TFTP_E_UNEXPECTED);
        if (p.block != block) {
            note_wrong_block(x, true, p.block, block);
            // A block not yet sent cannot have arrived.
            if (block_ahead(p.block, block)) return tftp_fail(error, TFTP_E_UNEXPECTED);
            // Ignored: the wait goes on to its end, and stale ACKs earn no
            // time.
            if (!stale_told) sal_printf("Send block #%d, got ACK for #%d\n", block, p.block);
            stale_told = true;
            continue;
        }
        sent += n;
        block = uint16_t(block + 1);
        due = true;
        tftp_progressed(x);
        report_progress(x, sent);
        // A last block shorter than 512 bytes (an empty one after a whole
        // number of blocks) ends the transfer.
        if (n < TFTP_BLOCK) return sent;
    }
}
