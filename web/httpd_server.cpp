// The web server's thread "httpd": its listening services, up to 32
// connections with their state machine, read and written without blocking
// under one poll() loop, plain or through TLS. Times are the firmware
// clock's, so a scaled clock scales the idle time-out and the head bound
// too.
//
// Admission, in one rule: an address holds at most ADDR_SHARE of the
// CONNS slots, more connections wait unread for their turn, and only a
// slot whose client has not brought its request's head within GRACE_US of
// getting it (of its last step, in a TLS handshake), or trickles its body,
// is taken for one that waits. Every accepted connection waits in a line
// of WAITING until it gets a slot. The line is served to connections whose
// first message came whole (peeked: a request's head, a TLS record) first,
// then to the address holding the fewest slots, then to the one waiting
// longest. A connection below its address's share takes a free slot, else
// an overdue one (of a refused address first, then of the address holding
// the most); at its share only its own address's overdue ones. What has
// arrived on a slot is read before it is judged, so a request that came is
// answered, never cut off; a slot whose answer is done goes to its own
// address's next waiting connection. When the line is full, the connection
// that has waited longest without its first message (past UNREADY_US)
// gives way, else newcomers wait in the kernel's queue; a ready one is
// never closed. A request's head (and on TLS the handshake before it) must
// be complete within HEAD_LIMIT_S of the accept, waiting included, and so
// must its body unless it is a session's upload; a body larger than its
// page takes (none for a page without a form, an upload only with a
// session) is answered 413 before it is read. An
// address the management access list refuses is refused at the accept:
// over TLS closed before any handshake; on the plain port its request is
// answered (the login's refusal page), but it holds at most REFUSED_SHARE
// connections, takes only free or refused slots, and its slots are taken
// first, at once.
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/log.h"
#include "core/sal.h"
#include "netservices/login.h"
#include "platform/board.h"
#include "platform/netif.h"
#include "platform/clock.h"
#include "web/httpd_internal.h"

namespace {

constexpr int CONNS = 32;
constexpr uint64_t IDLE_LIMIT_S = 44;     // more than this without a read or write closes
constexpr uint64_t HEAD_LIMIT_S = 20;     // from the accept to the end of the request's head
// Accepted connections waiting, unread, for a slot; beyond them newcomers
// wait in the kernel's queue of LISTEN_QUEUE.
constexpr int WAITING = 128;
constexpr int LISTEN_QUEUE = 64;
// A waiting connection that has not sent its first message whole this
// long after its accept may be closed for a newcomer when the line is full.
constexpr uint64_t UNREADY_US = 1000000;
// A slot's time to bring its request's head, and a TLS handshake's from
// its last step to its peer's next flight (a client may set itself up
// between connect and its first message): after it the slot may be taken.
// Short beside HEAD_LIMIT_S, so that a client that trickles cannot hold a
// slot others wait for.
constexpr uint64_t GRACE_US = 3000000;
// Slots one address may hold (a quarter: others always find one), and one
// the access list refuses.
constexpr int ADDR_SHARE = 8;
constexpr int REFUSED_SHARE = 2;
constexpr int ACCEPTS_PER_POLL = 8;
constexpr uint64_t TICK_US = 500000;      // idle checks
constexpr int OUT_BLOCK = 1400;           // page bytes per writable event
constexpr int OUT_SIZE = 4096;            // room for the status and header lines
constexpr int HEADER_LINES_MAX = 32;      // header lines of one answer
// A request's head (request line and header lines) is at most this long;
// one line at most the line block less its line end.
constexpr int HEAD_MAX = 4 * HTTP_TEXT_SIZE;
constexpr int THREAD_STACK = 65535;
constexpr int THREAD_PRIO = 128;

// Connection states.
enum : uint32_t {
    ST_FREE = 0,
    ST_ACCEPTED = 1,  // TLS handshake running (plain: at once 2)
    ST_LINE = 2,
    ST_HEADERS = 3,
    ST_BODY = 4,
    ST_STATUS = 5,
    ST_PAGE = 6,
    ST_DONE = 7,
};

struct http_conn {
    int sock = -1;
    uint32_t state = ST_FREE;
    http_request* req = nullptr;
    long body_left = 0;
    uint64_t last_activity = 0;  // firmware seconds
    uint64_t accepted_us = 0;    // firmware time of the accept
    uint64_t slot_us = 0;        // and of taking its slot
    // Firmware times of the last progress (the accept, bytes read, a
    // handshake step) and of the accept or last handshake step; whether
    // nothing was read since that step but what made it.
    uint64_t progress_us = 0;
    uint64_t step_us = 0;
    bool quiet_since_step = false;
    const http_service* service = nullptr;
    uint32_t peer = 0;     // IPv4, network order
    bool refused = false;  // the access list refuses the peer
    SSL* tls = nullptr;
    bool tls_wants_write = false;
    // Input not yet used: a line split across reads is kept here.
    char in[HTTP_TEXT_SIZE];
    int in_len = 0;
    // Output not yet sent.
    char out[OUT_SIZE];
    int out_len = 0, out_pos = 0;
    int header_lines = 0;
    int head_bytes = 0;  // request line and header lines taken
    bool length_seen = false;  // a Content-Length line was taken
    bool upload = false;         // its body is an upload (a session's, unbounded)
    bool waiting = false;        // whole, its answer waits for its handler's work elsewhere
    uint64_t body_since_us = 0;  // firmware time of the head's end
    long body_got = 0;           // body bytes taken since
};

// An accepted connection waiting for a slot; nothing is read from it.
struct waiter {
    int sock = -1;
    http_service* service = nullptr;
    uint32_t peer = 0;  // IPv4, network order
    bool refused = false;
    bool half_closed = false;  // its peer sent its last bytes: no longer polled
    bool ready = false;        // its first message came whole
    int peeked = 0;            // the bytes queued when last looked at
    uint64_t accepted_us = 0;
};

http_service services[HTTP_SERVICE_ROWS];
http_conn conns[CONNS];
waiter line[WAITING];
// The line is served when a slot was freed or a connection came, else
// every ADMIT_US, when a slot may have become overdue.
bool admit_due = false;
constexpr uint64_t ADMIT_US = 100000;

uint64_t now_s() { return plat_time_us() / 1000000; }

void httpd_conn_close(http_conn& c) {
    httpd_req_free(c.req);
    c.req = nullptr;
    if (c.tls) {
        SSL_shutdown(c.tls);  // one close_notify, not waited for
        SSL_free(c.tls);
        c.tls = nullptr;
    }
    if (c.sock >= 0) close(c.sock);
    c.sock = -1;
    c.state = ST_FREE;
    c.in_len = c.out_len = c.out_pos = 0;
    admit_due = true;
}

// Reads what the connection has: >0 bytes, 0 nothing now, -1 closed or failed.
long conn_read(http_conn& c, char* buf, int size) {
    if (c.tls) {
        ERR_clear_error();
        const int n = SSL_read(c.tls, buf, size);
        if (n > 0) return n;
        const int e = SSL_get_error(c.tls, n);
        if (e == SSL_ERROR_WANT_READ) return 0;
        if (e == SSL_ERROR_WANT_WRITE) {
            c.tls_wants_write = true;
            return 0;
        }
        return -1;
    }
    const ssize_t n = recv(c.sock, buf, size_t(size), MSG_DONTWAIT);
    if (n > 0) return n;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    return -1;
}

// Sends what is pending: false when the connection failed.
bool conn_flush(http_conn& c) {
    while (c.out_pos < c.out_len) {
        const int left = c.out_len - c.out_pos;
        if (c.tls) {
            ERR_clear_error();
            const int n = SSL_write(c.tls, c.out + c.out_pos, left);
            if (n <= 0) {
                const int e = SSL_get_error(c.tls, n);
                return e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ;
            }
            c.out_pos += n;
        } else {
            const ssize_t n = send(c.sock, c.out + c.out_pos, size_t(left), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            if (n == 0) return false;
            c.out_pos += int(n);
        }
        c.last_activity = now_s();
    }
    c.out_len = c.out_pos = 0;
    return true;
}

void append(http_conn& c, const char* text, int n) {
    const int room = OUT_SIZE - c.out_len;
    if (n > room) n = room;
    std::memcpy(c.out + c.out_len, text, size_t(n));
    c.out_len += n;
}

void hand_on(http_conn& c);

// Fills the output block from the state: header lines, then the page.
void fill(http_conn& c) {
    if (c.state == ST_STATUS) {
        while (const char* line = c.header_lines < HEADER_LINES_MAX ? httpd_resp_headers(c.req) : nullptr) {
            ++c.header_lines;
            const int n = int(std::strlen(line));
            if (c.out_len + n + 4 > OUT_SIZE) {
                log_printf(LOG_LEVEL_ERROR, LOG_HTTPD, "Header line of %s dropped: no room", c.req->row->name);
                continue;
            }
            append(c, line, n);
            append(c, "\r\n", 2);
        }
        append(c, "\r\n", 2);
        c.state = ST_PAGE;
        return;
    }
    if (c.state != ST_PAGE) return;
    while (c.out_len < OUT_BLOCK) {
        int space = OUT_BLOCK - c.out_len;
        const char* piece = httpd_render(c.req, &space);
        if (!piece) {
            c.state = ST_DONE;
            return;
        }
        append(c, piece, space);
    }
}

// The request is complete: status line, then the header lines follow.
void respond(http_conn& c) {
    long length = 0;
    const char* status = httpd_req_dispatch(c.req, &length);
    char line[160];
    int n = std::snprintf(line, sizeof line, "HTTP/1.0 %.100s\r\nConnection: close\r\n", status ? status : "200 OK");
    append(c, line, n);
    if (length > 0) {
        n = std::snprintf(line, sizeof line, "Content-Length: %ld\r\n", length);
        append(c, line, n);
    }
    c.state = ST_STATUS;
    c.header_lines = 0;
    fill(c);
}

// The request is whole: answered now, or once the work its handler started
// on another thread is done (asked again at each turn of the loop, the
// connection unwatched but for its end). False: the connection failed.
bool answer(http_conn& c) {
    c.waiting = !httpd_req_prepare(c.req);
    if (c.waiting) return true;
    respond(c);
    return conn_flush(c);
}

// What a head line makes of the request: taken, refused with an answer
// (a status), or the connection closed without one (a page the server
// does not have).
constexpr const char* BAD_REQUEST = "400 Bad Request";
constexpr const char* HEAD_TOO_LARGE = "431 Request Header Fields Too Large";
constexpr const char* CLOSE = "";

// The request line: method, URL (path and query); nullptr when taken.
const char* request_line(http_conn& c, char* line) {
    char* cursor = line;
    const char* method = httpd_next_token(&cursor);
    char* url = httpd_next_token(&cursor);
    if (!method || !url) return BAD_REQUEST;
    char* query = std::strchr(url, '?');
    if (query) *query++ = 0;
    c.req = httpd_req_create(method, url, query, c.sock, c.service);
    c.length_seen = false;
    return c.req ? nullptr : CLOSE;
}

// The body a request may bring: an upload only with a session (the hook
// leaves the upload event only then), and for as long as it is; a form
// what its text holds; any other page none. So before login no client
// holds a slot with a body larger than the login form's.
long body_budget(const http_request& r) {
    if (!r.row->handler) return 0;
    if (r.flags & HTTP_F_EV_UPLOAD) return LONG_MAX;
    if (r.row->flags & HTTP_F_EV_FORM) return HTTP_TEXT_SIZE - 1;
    return 0;
}

// One header line (empty: the end of the headers); nullptr when taken.
// A Content-Length that is not one decimal count in range, or a second
// one, leaves the body's end unknown: the request is refused.
const char* header_line(http_conn& c, char* line) {
    if (!*line) {
        httpd_req_header(c.req, nullptr, nullptr);
        // The body budget, known once the hook has seen the session: more
        // than the page takes is refused before a byte of it is read.
        const long budget = body_budget(*c.req);
        if (c.body_left > budget) return "413 Request Entity Too Large";
        c.upload = budget == LONG_MAX;
        c.state = c.body_left > 0 ? ST_BODY : ST_STATUS;
        c.body_since_us = plat_time_us();
        c.body_got = 0;
        return nullptr;
    }
    char* cursor = line;
    char* name = httpd_next_token(&cursor);
    if (!name) return nullptr;
    const size_t len = std::strlen(name);
    if (len && name[len - 1] == ':') name[len - 1] = 0;
    // The value: the rest of the line after the blank that ends the name.
    char* value = cursor;
    while (*value == ' ' || *value == '\t') ++value;
    if (strcasecmp(name, "Content-Length") == 0) {
        const long n = httpd_content_length(value);
        if (n < 0 || c.length_seen) return BAD_REQUEST;
        c.length_seen = true;
        c.body_left = n;
        c.req->length = n;
    }
    httpd_req_header(c.req, name, value);
    return nullptr;
}

// A request whose head cannot be taken is answered with `status` before
// the connection closes; what it sends after is dropped.
void refuse_head(http_conn& c, const char* status) {
    httpd_req_free(c.req);
    c.req = nullptr;
    char text[256];
    const int n = std::snprintf(text, sizeof text,
                                "HTTP/1.0 %s\r\nConnection: close\r\nContent-Type: text/html\r\n"
                                "Content-Length: %zu\r\n\r\n<html><body>%s</body></html>",
                                status, std::strlen(status) + 26, status);
    append(c, text, n);
    c.in_len = 0;
    c.state = ST_DONE;
}

// Request line and header lines out of c.in, from its start; the bytes
// that follow the head are left after it. nullptr when every whole line
// was taken. The head is judged line by line as it comes, so that none
// past HEAD_MAX (counted with its line ends, c.head_bytes before this
// block) is ever taken, however the reads split it.
const char* take_head_lines(http_conn& c, int* pos) {
    while (c.state == ST_LINE || c.state == ST_HEADERS) {
        const char* start = c.in + *pos;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', size_t(c.in_len - *pos)));
        if (!lf) break;
        if (c.head_bytes + int(lf - c.in) + 1 > HEAD_MAX) return HEAD_TOO_LARGE;
        // A NUL would cut the line short of what the client meant.
        if (std::memchr(start, 0, size_t(lf - start))) return BAD_REQUEST;
        char* line = httpd_read_line(c.in, c.in_len, pos);
        if (c.state == ST_LINE) {
            // Empty lines before the request line are skipped, as a client
            // may end its previous request with an extra line end.
            if (!*line) continue;
            if (const char* refused = request_line(c, line)) return refused;
            c.state = ST_HEADERS;
        } else if (const char* refused = header_line(c, line)) {
            return refused;
        }
    }
    return nullptr;
}

// New input: lines while reading the request line and headers, then body.
// Only the head's bytes go through the line block and count against
// HEAD_MAX; what follows the head in the same read is the body. False
// closes.
bool take_input(http_conn& c, const char* data, long n) {
    while (n > 0 && c.state < ST_STATUS) {
        if (c.state == ST_BODY) {
            const long use = std::min(n, c.body_left);
            httpd_req_body(c.req, reinterpret_cast<const uint8_t*>(data), use);
            c.body_left -= use;
            c.body_got += use;
            data += use;
            n -= use;
            if (c.body_left == 0) {
                httpd_req_body(c.req, nullptr, 0);
                c.state = ST_STATUS;
            }
            continue;
        }
        const long take = std::min<long>(n, HTTP_TEXT_SIZE - c.in_len);
        std::memcpy(c.in + c.in_len, data, size_t(take));
        c.in_len += int(take);
        data += take;
        n -= take;
        int pos = 0;
        if (const char* refused = take_head_lines(c, &pos)) {
            if (!*refused) return false;
            refuse_head(c, refused);
            return true;
        }
        c.head_bytes += pos;
        const int rest = c.in_len - pos;
        if (c.state == ST_LINE || c.state == ST_HEADERS) {
            // A line that fills the block, or a head past its bound.
            if (rest == HTTP_TEXT_SIZE) {
                refuse_head(c, c.state == ST_LINE ? "414 Request-URI Too Long" : HEAD_TOO_LARGE);
                return true;
            }
            if (c.head_bytes + rest > HEAD_MAX) {
                refuse_head(c, HEAD_TOO_LARGE);
                return true;
            }
            std::memmove(c.in, c.in + pos, size_t(rest));
            c.in_len = rest;
            continue;
        }
        // The head ended: the block's rest is the body's first bytes.
        char body[HTTP_TEXT_SIZE];
        std::memcpy(body, c.in + pos, size_t(rest));
        c.in_len = 0;
        if (!take_input(c, body, rest)) return false;
    }
    return true;
}

void on_readable(http_conn& c) {
    char buf[HTTP_TEXT_SIZE];
    for (;;) {
        const long n = conn_read(c, buf, sizeof buf);
        if (n < 0) {
            httpd_conn_close(c);
            return;
        }
        if (n == 0) return;
        c.last_activity = now_s();
        c.progress_us = plat_time_us();
        c.quiet_since_step = false;
        const bool was_reading = c.state < ST_STATUS;
        if (!take_input(c, buf, n)) {
            httpd_conn_close(c);
            return;
        }
        if (was_reading && c.state == ST_STATUS && !answer(c)) {
            httpd_conn_close(c);
            return;
        }
        // One read per event; TLS goes on while the session holds
        // decoded bytes, which no poll would report.
        if (!c.tls || SSL_pending(c.tls) <= 0) return;
    }
}

void on_writable(http_conn& c) {
    if (!conn_flush(c)) {
        httpd_conn_close(c);
        return;
    }
    if (c.out_len > 0) return;
    if (c.state == ST_DONE) {
        // What the client sent beyond its request is read first: a close
        // with bytes unread resets the connection, and the client may lose
        // the answer still in flight.
        char drop[HTTP_TEXT_SIZE];
        for (int i = 0; i < 16 && conn_read(c, drop, sizeof drop) > 0; ++i) {
        }
        httpd_conn_close(c);
        hand_on(c);
        return;
    }
    fill(c);
    if (!conn_flush(c)) httpd_conn_close(c);
}

// The TLS handshake, without blocking; done moves on to the request line.
// Bytes taken are progress; a new handshake state reached on bytes taken
// is a step (a trickled message makes one step at most, when its header is
// complete).
void handshake(http_conn& c) {
    ERR_clear_error();
    const uint64_t read_before = BIO_number_read(SSL_get_rbio(c.tls));
    const OSSL_HANDSHAKE_STATE state_before = SSL_get_state(c.tls);
    const int r = SSL_accept(c.tls);
    const bool took = BIO_number_read(SSL_get_rbio(c.tls)) != read_before;
    const bool stepped = r == 1 || (took && SSL_get_state(c.tls) != state_before);
    if (stepped) {
        c.step_us = c.progress_us = plat_time_us();
        c.quiet_since_step = true;
    } else if (took) {
        c.progress_us = plat_time_us();
        c.quiet_since_step = false;
    }
    if (r == 1) {
        // The client's last flight is acknowledged at once: the server
        // sends nothing after it (no session tickets), so the ACK would
        // wait for the delayed-ACK timer, and a client that writes its
        // request right behind its Finished holds that small write back
        // (Nagle) until the ACK comes, some 40 ms.
        const int one = 1;
        setsockopt(c.sock, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        c.state = ST_LINE;
        c.last_activity = now_s();
        on_readable(c);  // a request may have come with the last flight
        return;
    }
    const int e = SSL_get_error(c.tls, r);
    if (e == SSL_ERROR_WANT_READ) c.tls_wants_write = false;
    else if (e == SSL_ERROR_WANT_WRITE) c.tls_wants_write = true;
    else httpd_conn_close(c);
}

// Still waiting for the end of its request's head (TLS handshake included).
bool awaits_head(const http_conn& c) { return c.state != ST_FREE && c.state < ST_BODY; }

// Still within what must come by HEAD_LIMIT_S of the accept: the head, and
// any body but a session's upload (a form's is at most a text block).
bool awaits_request(const http_conn& c) { return awaits_head(c) || (c.state == ST_BODY && !c.upload); }

// A TLS connection in its handshake, or done with it and waiting for its
// request, whose slot or last step is recent and which has taken no
// bytes since that made no step: a client that trickles its messages is
// not moving, one that waits for its peer's answer or the next flight is.
bool moving_handshake(const http_conn& c) {
    return c.tls && c.quiet_since_step && c.state <= ST_LINE && plat_time_us() - c.step_us < GRACE_US;
}

// Slots held by the address.
int held_by(uint32_t peer) {
    int n = 0;
    for (const http_conn& k : conns) n += k.state != ST_FREE && k.peer == peer ? 1 : 0;
    return n;
}

// Connections of the address waiting in the line.
int waiting_of(uint32_t peer) {
    int n = 0;
    for (const waiter& w : line) n += w.sock >= 0 && w.peer == peer ? 1 : 0;
    return n;
}

int share_of(bool refused) { return refused ? REFUSED_SHARE : ADDR_SHARE; }

// Overdue: still without its request's head GRACE_US after it got its
// slot, and not a moving handshake (a refused address's at once), or
// trickling its body. Judged
// on what has been read: callers read what has arrived before they take
// its slot.
bool overdue(const http_conn& c) {
    if (c.state == ST_BODY) {
        // A body slower than a byte a millisecond on average, GRACE_US
        // after its head: a trickle, not a client sending its form or image.
        const uint64_t t = plat_time_us() - c.body_since_us;
        return t >= GRACE_US && uint64_t(c.body_got) < t / 1000;
    }
    if (!awaits_head(c)) return false;
    if (c.refused) return true;
    return plat_time_us() - c.slot_us >= GRACE_US && !moving_handshake(c);
}

// What has arrived counts before a limit is judged: the thread may have
// been busy with another connection while the bytes came.
void take_pending(http_conn& c) {
    if (c.state == ST_ACCEPTED) handshake(c);
    else if (c.state != ST_FREE && c.state < ST_STATUS) on_readable(c);
}

void drop_waiter(waiter& w) {
    if (w.sock >= 0) close(w.sock);
    w.sock = -1;
}

// A waiting connection takes its slot and is read from now on.
void start_conn(http_conn& c, waiter& w) {
    const int fd = w.sock;
    w.sock = -1;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    c.sock = fd;
    c.service = w.service;
    c.peer = w.peer;
    c.refused = w.refused;
    c.req = nullptr;
    c.body_left = 0;
    c.upload = false;
    c.waiting = false;
    c.head_bytes = 0;
    c.in_len = c.out_len = c.out_pos = 0;
    c.last_activity = now_s();
    c.accepted_us = w.accepted_us;
    c.slot_us = c.progress_us = c.step_us = plat_time_us();
    c.quiet_since_step = true;
    c.tls_wants_write = false;
    if (w.service->tls) {
        SSL_CTX* ctx = httpd_tls_context();
        c.tls = ctx ? SSL_new(ctx) : nullptr;
        if (!c.tls || SSL_set_fd(c.tls, fd) != 1) {
            httpd_conn_close(c);  // a TLS service never speaks plain
            return;
        }
        c.state = ST_ACCEPTED;
        handshake(c);
    } else {
        c.state = ST_LINE;
        on_readable(c);  // the request may be there already
    }
}

bool ready(waiter& w);

// A slot whose answer is done goes to its own address's next waiting
// connection (ready first, then the one waiting longest): an address whose
// requests are answered keeps its slots while it has more to ask.
void hand_on(http_conn& c) {
    waiter* next = nullptr;
    for (waiter& w : line) {
        if (w.sock < 0 || w.peer != c.peer) continue;
        if (!next || (ready(w) && !ready(*next)) ||
            (ready(w) == ready(*next) && w.accepted_us < next->accepted_us))
            next = &w;
    }
    if (next) start_conn(c, *next);
}

// The slot a waiting connection may take, with the slots its address
// holds: a free one below its share; else an overdue connection's, of its
// own address at its share, else of a refused address first, then of the
// address holding the most, the one with no progress for the longest. A
// refused address takes only a free slot or a refused one's.
http_conn* slot_for(const waiter& w, int own, const int* held) {
    const bool at_share = own >= share_of(w.refused);
    http_conn* best = nullptr;
    int best_i = -1;
    for (int i = 0; i < CONNS; ++i) {
        http_conn& k = conns[i];
        if (k.state == ST_FREE) {
            if (!at_share) return &k;
            continue;
        }
        if ((at_share && k.peer != w.peer) || (w.refused && !k.refused) || !overdue(k)) continue;
        if (best) {
            if (k.refused != best->refused) {
                if (!k.refused) continue;
            } else if (held[i] != held[best_i]) {
                if (held[i] < held[best_i]) continue;
            } else if (k.progress_us >= best->progress_us) {
                continue;
            }
        }
        best = &k;
        best_i = i;
    }
    return best;
}

// Whether the waiting connection's client has sent its first message
// whole: a plain request's head (or a line block of it), or over TLS its
// first record. Peeked, never read; once ready it stays so.
bool ready(waiter& w) {
    if (w.ready) return true;
    int queued = 0;
    if (ioctl(w.sock, FIONREAD, &queued) != 0 || queued <= 0 || queued == w.peeked) return false;
    w.peeked = queued;  // looked at again only when more came
    char head[HTTP_TEXT_SIZE];
    const ssize_t n = recv(w.sock, head, std::min<size_t>(size_t(queued), sizeof head), MSG_PEEK | MSG_DONTWAIT);
    if (n <= 0) return false;
    if (w.service->tls) {
        // A handshake record's header, then its length; anything else is
        // refused by the handshake at once.
        if (n < 5) return false;
        const int record = 5 + (uint8_t(head[3]) << 8 | uint8_t(head[4]));
        w.ready = head[0] != 0x16 || queued >= record;
    } else {
        const std::string_view seen(head, size_t(n));
        w.ready = n == sizeof head || seen.find("\n\n") != seen.npos || seen.find("\n\r\n") != seen.npos;
    }
    return w.ready;
}

// Serves the line: connections whose first message came whole first, then
// the address holding the fewest slots, then the one waiting longest, each taking a slot as slot_for() allows. A slot is
// taken only after what has arrived on it was read: one whose request came
// is answered.
void admit() {
    for (int pass = 0; pass < CONNS + WAITING; ++pass) {
        bool room = false;
        for (const http_conn& k : conns) room = room || k.state == ST_FREE || overdue(k);
        if (!room) return;
        int held[CONNS];
        for (int i = 0; i < CONNS; ++i) held[i] = conns[i].state == ST_FREE ? 0 : held_by(conns[i].peer);
        int order[WAITING];
        int holds[WAITING];
        bool first[WAITING];
        int n = 0;
        for (int i = 0; i < WAITING; ++i) {
            if (line[i].sock < 0) continue;
            holds[i] = held_by(line[i].peer);
            first[i] = ready(line[i]);
            order[n++] = i;
        }
        if (!n) return;
        std::sort(order, order + n, [&](int a, int b) {
            if (first[a] != first[b]) return first[a];
            if (holds[a] != holds[b]) return holds[a] < holds[b];
            return line[a].accepted_us < line[b].accepted_us;
        });
        bool moved = false;
        for (int j = 0; j < n && !moved; ++j) {
            waiter& w = line[order[j]];
            http_conn* c = slot_for(w, held_by(w.peer), held);
            if (!c) continue;
            moved = true;
            if (c->state != ST_FREE) {
                take_pending(*c);
                if (c->state != ST_FREE && !overdue(*c)) break;  // it moved on: judged again
                if (c->state != ST_FREE) httpd_conn_close(*c);
            }
            start_conn(*c, w);
        }
        if (!moved) return;
    }
}

// The waiting connection that gives way to a newcomer when the line is
// full: of a refused address first, then the one that has waited longest,
// among those that have not sent their first message whole UNREADY_US
// after their accept (a client's first message follows its connect at
// once; a ready one is never closed). None: the line has no room.
waiter* giving_way() {
    waiter* pick = nullptr;
    for (waiter& w : line) {
        if (w.sock < 0 || plat_time_us() - w.accepted_us < UNREADY_US || ready(w)) continue;
        if (!pick || (w.refused != pick->refused ? w.refused : w.accepted_us < pick->accepted_us)) pick = &w;
    }
    return pick;
}

// Room in the line for one more: a free place, or one that gives way.
waiter* line_room() {
    for (waiter& w : line)
        if (w.sock < 0) return &w;
    return giving_way();
}

// One connection from the service's queue into the line, when the line
// has room (else it waits in the kernel's queue); false when none was
// taken. Over TLS a refused address is closed at once (nothing it could
// be answered would need a handshake), and one holding its share is too.
bool accept_on(http_service& s) {
    waiter* place = line_room();
    if (!place) return false;
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    const int fd = accept4(s.sock, reinterpret_cast<sockaddr*>(&from), &from_len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return false;
    const uint32_t peer = from.sin_addr.s_addr;
    const bool refused = !net_util_access_list_admits(peer);
    if (refused && (s.tls || held_by(peer) + waiting_of(peer) >= REFUSED_SHARE)) {
        close(fd);
        return true;
    }
    drop_waiter(*place);
    *place = waiter{fd, &s, peer, refused, false, false, 0, plat_time_us()};
    admit_due = true;
    return true;
}

void tick() {
    for (http_conn& c : conns) {
        if (c.state == ST_FREE) continue;
        const bool idle = now_s() - c.last_activity > IDLE_LIMIT_S;
        const bool head_late = awaits_request(c) && (plat_time_us() - c.accepted_us) / 1000000 >= HEAD_LIMIT_S;
        if (!idle && !head_late) continue;
        take_pending(c);
        if (c.state == ST_FREE) continue;
        if (now_s() - c.last_activity > IDLE_LIMIT_S || (head_late && awaits_request(c))) httpd_conn_close(c);
    }
    for (waiter& w : line)
        if (w.sock >= 0 && (plat_time_us() - w.accepted_us) / 1000000 >= HEAD_LIMIT_S) drop_waiter(w);
}

bool open_service(http_service& s) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        std::printf("%s: %s\n", "httpd init: create socket", std::strerror(errno));
        return false;
    }
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        std::printf("%s: %s\n", "httpd init: setsockopt", std::strerror(errno));
        close(fd);
        return false;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(plat_listen_port(s.port)));
    sa.sin_addr.s_addr = htonl(plat_listen_addr());
    while (bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) sal_sleep(2);
    while (listen(fd, LISTEN_QUEUE) != 0) sal_sleep(2);
    s.sock = fd;
    log_printf(LOG_LEVEL_INFO, LOG_HTTPD, "Listening on port %d for HTTP service \"%s\"", plat_listen_port(s.port),
               s.name);
    return true;
}

void httpd_thread(void*) {
    log_text(LOG_LEVEL_INFO, LOG_HTTPD, "Initializing HTTPd services...");
    for (http_service& s : services) {
        if (!s.port || !s.name[0]) break;
        if (s.tls && !httpd_tls_context()) {
            // Never plain on the TLS port.
            log_printf(LOG_LEVEL_ERROR, LOG_HTTPD, "HTTPS service \"%s\" stays closed: no TLS context", s.name);
            continue;
        }
        if (!open_service(s)) return;
    }
    log_text(LOG_LEVEL_INFO, LOG_HTTPD, "HTTPd services started");
    pollfd fds[HTTP_SERVICE_ROWS + CONNS + WAITING];
    http_conn* who[CONNS];
    waiter* queued[WAITING];
    uint64_t next_tick = plat_time_us() + TICK_US;
    uint64_t next_admit = 0;
    for (;;) {
        int n = 0;
        for (http_conn& c : conns) {
            if (c.state == ST_FREE) continue;
            short ev = POLLIN;
            if (c.state >= ST_STATUS || c.out_len > c.out_pos || c.tls_wants_write) ev |= POLLOUT;
            if (c.state == ST_ACCEPTED) ev = c.tls_wants_write ? POLLOUT : POLLIN;
            if (c.waiting) ev = 0;  // its end only (a half close may still want the answer)
            who[n] = &c;
            fds[n++] = pollfd{c.sock, ev, 0};
        }
        const int nconn = n;
        // Waiting connections only for their end: their bytes stay unread.
        for (waiter& w : line) {
            if (w.sock < 0 || w.half_closed) continue;
            queued[n - nconn] = &w;
            fds[n++] = pollfd{w.sock, POLLRDHUP, 0};
        }
        const int nqueued = n;
        // Newcomers are taken only while the line has room: else they wait
        // in the kernel's queue, and the loop is woken by what frees it.
        const bool room = line_room() != nullptr;
        for (http_service& s : services)
            if (s.sock >= 0) fds[n++] = pollfd{s.sock, short(room ? POLLIN : 0), 0};
        // A short host-time slice: the firmware clock's scale may change.
        const uint64_t now = plat_time_us();
        const double scale = plat_clock_scale();
        int slice = 50;
        if (scale > 0 && next_tick > now) slice = std::clamp(int(double(next_tick - now) / 1000.0 / scale + 0.999), 1, 50);
        const int events = poll(fds, nfds_t(n), slice);
        if (events > 0) {
            for (int i = 0; i < nconn; ++i) {
                http_conn& c = *who[i];
                const short re = fds[i].revents;
                if (!re || c.state == ST_FREE) continue;
                if (c.state == ST_ACCEPTED) {
                    handshake(c);
                    continue;
                }
                if (c.waiting) {
                    // Gone while its answer waited: its request ends with it.
                    if (re & (POLLHUP | POLLERR)) httpd_conn_close(c);
                    continue;
                }
                if (re & (POLLIN | POLLHUP | POLLERR)) {
                    c.tls_wants_write = false;
                    on_readable(c);
                }
                if (c.state != ST_FREE && (re & POLLOUT)) on_writable(c);
            }
            for (int i = nconn; i < nqueued; ++i) {
                waiter& w = *queued[i - nconn];
                const short re = fds[i].revents;
                if (!re || w.sock < 0) continue;
                // Gone, or ended its side before its request was whole: it
                // gives up its place (a TLS client never ends its side in a
                // handshake). A whole plain request sent before its end
                // still waits to be answered.
                if ((re & (POLLHUP | POLLERR)) || w.service->tls || !ready(w)) drop_waiter(w);
                else w.half_closed = true;
            }
            int k = nqueued;
            for (http_service& s : services)
                if (s.sock >= 0)
                    if (fds[k++].revents & POLLIN)
                        // The queue drained a few at a time: a client that
                        // connects fast leaves room in it for others.
                        for (int i = 0; i < ACCEPTS_PER_POLL && accept_on(s); ++i) {
                        }
        }
        for (http_conn& c : conns)
            if (c.state != ST_FREE && c.waiting && !answer(c)) httpd_conn_close(c);
        if (admit_due || plat_time_us() >= next_admit) {
            admit_due = false;
            next_admit = plat_time_us() + ADMIT_US;
            admit();
        }
        if (plat_time_us() >= next_tick) {
            next_tick = plat_time_us() + TICK_US;
            tick();
        }
    }
}

}  // namespace

int httpd_init(const http_service* table) {
    if (!table) return -1;
    for (http_conn& c : conns) {
        c.sock = -1;
        c.state = ST_FREE;
        c.req = nullptr;
        c.tls = nullptr;
    }
    for (waiter& w : line) w.sock = -1;
    int copied = 0;
    for (http_service& s : services) s = http_service{"", 0, 0, nullptr, -1};
    for (int i = 0; i < HTTP_SERVICE_ROWS && table[i].name[0] && table[i].port; ++i) {
        services[i] = table[i];
        services[i].sock = -1;
        ++copied;
    }
    if (!copied) return -1;
    if (sal_thread_create("httpd", THREAD_STACK, THREAD_PRIO, httpd_thread, nullptr) == SAL_THREAD_ERROR) {
        std::printf("%s: %s\n", "httpd init:", std::strerror(errno));
        return -1;
    }
    sal_thread_create("httpd_timer", THREAD_STACK, THREAD_PRIO, httpd_timer_thread, nullptr);
    return 0;
}
