// SSDP of the device, done here rather than by the UPnP library: the
// "ssdp:alive" announcements (at each registration and again before they
// expire), "ssdp:byebye", and the answers to M-SEARCH. Every message goes
// out with the glue's multicast TTL, as many times as the packet copies
// say, 100 ms apart. No HTTP server of any library runs: the description
// is served on the web port, and nothing else is offered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/sal.h"
#include "netservices/login.h"
#include "netservices/upnp.h"
#include "platform/clock.h"
#include "platform/sockwait.h"

namespace {

constexpr const char* SSDP_GROUP = "239.255.255.250";
constexpr uint16_t SSDP_PORT = 1900;
constexpr uint32_t COPY_GAP_US = 100000;
constexpr int NOTIFY_MAX = 512;
constexpr const char* SERVER = "eCos/2.0 UPnP/1.0 SW/1.0";
constexpr int RESPONDER_STACK = 32768;
constexpr int RESPONDER_PRIO = 6;
// Longest wait of the responder: a stop is seen within it.
constexpr uint64_t POLL_US = 200000;
// Datagrams read per wake-up before the due answers go out.
constexpr int READS_PER_ROUND = 64;
// The library's rhythm: re-announce this long before the announcements
// expire.
constexpr uint32_t READVERTISE_EARLY_S = 30;

// The notification types of the device and the USN of each.
struct nt_row {
    const char* nt;
    bool usn_is_udn;  // the USN is the UDN alone, else "UDN::NT"
};
constexpr nt_row NT_ROWS[UPNP_NT_COUNT] = {
    {"upnp:rootdevice", false},
    {UPNP_UDN, true},
    {UPNP_DEVICE_TYPE, false},
    {UPNP_SERVICE_TYPE, false},
};

void usn_of(const nt_row& row, char (&usn)[160]) {
    if (row.usn_is_udn) std::snprintf(usn, sizeof usn, "%s", UPNP_UDN);
    else std::snprintf(usn, sizeof usn, "%s::%s", UPNP_UDN, row.nt);
}

// Sends the device's NOTIFY messages from `address`; 0 when at least one
// went out, -1 otherwise.
int send_notifies(bool alive, const char* desc_url, const char* address) {
    in_addr local{};
    if (!address || inet_pton(AF_INET, address, &local) != 1) return -1;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr = local;
    const int ttl = int(std::min<uint32_t>(FL_UPNP_GetTTL(), 255));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(SSDP_PORT);
    inet_pton(AF_INET, SSDP_GROUP, &to.sin_addr);
    int sent = 0;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0 &&
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local) == 0) {
        const uint32_t copies = FL_UPNP_GetNumPkts();
        for (uint32_t copy = 0; copy < copies; ++copy) {
            if (copy) sal_usleep(COPY_GAP_US);
            for (int i = 0; i < UPNP_NT_COUNT; ++i) {
                char msg[NOTIFY_MAX];
                const int n = upnp_notify_build(msg, i, alive, desc_url, FL_UPNP_GetAdvtExpTime());
                if (n > 0 && sendto(fd, msg, size_t(n), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == n)
                    ++sent;
            }
        }
    }
    close(fd);
    return sent ? 0 : -1;
}

bool ieq(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y)); });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// One answer waiting for its time: the rows of the search it answers, to
// whom, and how many copies are still to go.
struct pending_answer {
    sockaddr_in to{};
    unsigned rows = 0;  // 0: the slot is free
    uint32_t copies_left = 0;
    uint64_t due_us = 0;
};

// The responder of one start: its socket on port 1900, the address it runs
// on, and the answers waiting. Invariant: at most UPNP_PENDING_MAX answers
// wait, at most UPNP_PENDING_PER_HOST of them for one address and
// UPNP_PENDING_PER_SOCKET for one address and port, none longer
// than UPNP_MX_MAX seconds, so a flood of searches holds a fixed amount of
// memory. Only its own thread touches the socket and the answers once it
// runs; the starter waits for `done` before freeing it.
struct responder {
    int fd = -1;
    uint32_t own = 0, mask = 0;  // network order
    char address[16] = {};
    char url[200] = {};
    std::atomic<bool> stop{false};
    sal_sem_t done = nullptr;
    pending_answer pending[UPNP_PENDING_MAX];
    std::atomic<int> waiting{0};
    std::minstd_rand rng{std::random_device{}()};
    uint64_t next_alive_us = 0;
};
// Started and stopped under the callers' "UPNP_LOCK".
std::atomic<responder*> g_responder{nullptr};

uint64_t readvertise_gap_us() {
    const uint32_t expiry = FL_UPNP_GetAdvtExpTime();
    const uint32_t gap = expiry / 2 > READVERTISE_EARLY_S ? expiry / 2 - READVERTISE_EARLY_S : expiry / 2;
    return uint64_t(std::max<uint32_t>(gap, 1)) * 1000000u;
}

// Queues the answers of one search, unless the queue, the asking host's
// share or the asking socket's share of it is full (a search that is not
// answered is repeated by its client).
void queue_search(responder& r, const sockaddr_in& from, unsigned rows, int mx) {
    int free_slot = -1, same_host = 0, same_socket = 0;
    for (int i = 0; i < UPNP_PENDING_MAX; ++i) {
        const pending_answer& p = r.pending[i];
        if (!p.rows) {
            if (free_slot < 0) free_slot = i;
            continue;
        }
        if (p.to.sin_addr.s_addr != from.sin_addr.s_addr) continue;
        ++same_host;
        if (p.to.sin_port != from.sin_port) continue;
        // The same question from the same socket is answered once.
        if (p.rows == rows) return;
        ++same_socket;
    }
    if (free_slot < 0 || same_host >= UPNP_PENDING_PER_HOST || same_socket >= UPNP_PENDING_PER_SOCKET) return;
    pending_answer& p = r.pending[free_slot];
    p.to = from;
    p.rows = rows;
    p.copies_left = std::max<uint32_t>(FL_UPNP_GetNumPkts(), 1);
    // A random point within MX seconds spreads the answers of many devices.
    const uint64_t spread = uint64_t(mx) * 1000000u;
    p.due_us = plat_time_us() + (spread ? std::uniform_int_distribution<uint64_t>(0, spread - 1)(r.rng) : 0);
    ++r.waiting;
}

// Whether the datagram was sent to the SSDP group: its destination, from
// the control message the socket asks for (IP_PKTINFO). One without it
// counts as sent to the group, whose rules are the stricter.
bool sent_to_group(msghdr& msg) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        return IN_MULTICAST(ntohl(info.ipi_addr.s_addr));
    }
    return true;
}

void read_searches(responder& r) {
    for (int n = 0; n < READS_PER_ROUND; ++n) {
        char buf[1500];
        sockaddr_in from{};
        iovec iov{buf, sizeof buf};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(r.fd, &msg, MSG_DONTWAIT);
        if (got < 0) return;
        if (msg.msg_namelen < socklen_t(sizeof from) || from.sin_family != AF_INET) continue;
        if (!upnp_search_admitted(from.sin_addr.s_addr, r.own, r.mask)) continue;
        int mx = 0;
        const unsigned rows = upnp_search_match(std::string_view(buf, size_t(got)), sent_to_group(msg), &mx);
        if (rows && FL_UPNP_GetSendAvt()) queue_search(r, from, rows, mx);
    }
}

void send_due(responder& r) {
    const uint64_t now = plat_time_us();
    for (pending_answer& p : r.pending) {
        if (!p.rows || p.due_us > now) continue;
        if (FL_UPNP_GetSendAvt()) {
            for (int i = 0; i < UPNP_NT_COUNT; ++i) {
                if (!(p.rows & (1u << i))) continue;
                char msg[NOTIFY_MAX];
                const int n = upnp_search_answer_build(msg, i, r.url, FL_UPNP_GetAdvtExpTime());
                if (n > 0)
                    sendto(r.fd, msg, size_t(n), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&p.to), sizeof p.to);
            }
        }
        if (--p.copies_left > 0) {
            p.due_us = now + COPY_GAP_US;
        } else {
            p.rows = 0;
            --r.waiting;
        }
    }
}

uint64_t next_due(const responder& r) {
    uint64_t due = r.next_alive_us;
    for (const pending_answer& p : r.pending)
        if (p.rows) due = std::min(due, p.due_us);
    return due;
}

void responder_thread(void* arg) {
    auto* r = static_cast<responder*>(arg);
    while (!r->stop) {
        const uint64_t now = plat_time_us();
        const uint64_t due = next_due(*r);
        const uint64_t wait = due > now ? std::min(due - now, POLL_US) : 0;
        if (plat_fd_wait(r->fd, POLLIN, wait) > 0) read_searches(*r);
        send_due(*r);
        if (plat_time_us() >= r->next_alive_us) {
            // The announcements again before they expire, with the expiry
            // as it is now.
            upnp_send_alive(r->url, r->address);
            r->next_alive_us = plat_time_us() + readvertise_gap_us();
        }
    }
    sal_sem_give(r->done);
    sal_thread_exit(0);
}

// The socket on port 1900 that hears searches sent to the group on the
// interface of `own`, and those sent to the board itself; -1 on failure.
int open_search_socket(in_addr own) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(SSDP_PORT);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    ip_mreq join{};
    inet_pton(AF_INET, SSDP_GROUP, &join.imr_multiaddr);
    join.imr_interface = own;
    // Other SSDP stacks on the same host may hold the port too.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int upnp_notify_build(std::span<char> out, int nt_index, bool alive, const char* desc_url, uint32_t max_age) {
    if (nt_index < 0 || nt_index >= UPNP_NT_COUNT || out.empty()) return 0;
    const nt_row& row = NT_ROWS[nt_index];
    char usn[160];
    usn_of(row, usn);
    int n;
    if (alive) {
        n = std::snprintf(out.data(), out.size(),
                          "NOTIFY * HTTP/1.1\r\nHOST: %s:%u\r\nCACHE-CONTROL: max-age=%u\r\nLOCATION: %s\r\n"
                          "NT: %s\r\nNTS: ssdp:alive\r\nSERVER: %s\r\nUSN: %s\r\n\r\n",
                          SSDP_GROUP, unsigned(SSDP_PORT), unsigned(max_age), desc_url ? desc_url : "", row.nt,
                          SERVER, usn);
    } else {
        n = std::snprintf(out.data(), out.size(),
                          "NOTIFY * HTTP/1.1\r\nHOST: %s:%u\r\nNT: %s\r\nNTS: ssdp:byebye\r\nUSN: %s\r\n\r\n", SSDP_GROUP,
                          unsigned(SSDP_PORT), row.nt, usn);
    }
    return n > 0 && size_t(n) < out.size() ? n : 0;
}

int upnp_search_answer_build(std::span<char> out, int nt_index, const char* desc_url, uint32_t max_age) {
    if (nt_index < 0 || nt_index >= UPNP_NT_COUNT || out.empty()) return 0;
    const nt_row& row = NT_ROWS[nt_index];
    char usn[160];
    usn_of(row, usn);
    const int n = std::snprintf(out.data(), out.size(),
                                "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=%u\r\nEXT:\r\nLOCATION: %s\r\nSERVER: %s\r\n"
                                "ST: %s\r\nUSN: %s\r\n\r\n",
                                unsigned(max_age), desc_url ? desc_url : "", SERVER, row.nt, usn);
    return n > 0 && size_t(n) < out.size() ? n : 0;
}

unsigned upnp_search_match(std::string_view d, bool multicast, int* mx) {
    constexpr std::string_view START = "M-SEARCH * HTTP/1.1";
    size_t eol = d.find('\n');
    if (eol == std::string_view::npos || trim(d.substr(0, eol)) != START) return 0;
    bool discover = false, has_mx = false;
    unsigned rows = 0;
    int delay = 0;  // no MX: a unicast search, answered at once
    for (size_t at = eol + 1; at < d.size(); at = eol + 1) {
        eol = d.find('\n', at);
        if (eol == std::string_view::npos) eol = d.size();
        const std::string_view line = d.substr(at, eol - at);
        if (trim(line).empty()) break;  // the end of the header lines
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
        if (ieq(name, "MAN")) {
            discover = value == "\"ssdp:discover\"";
        } else if (ieq(name, "MX")) {
            if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return 0;
            // Beyond UPNP_MX_MAX counts as UPNP_MX_MAX; the digits are
            // never summed past it.
            delay = 0;
            for (char c : value) delay = std::min(delay * 10 + (c - '0'), UPNP_MX_MAX);
            has_mx = true;
        } else if (ieq(name, "ST")) {
            rows = 0;
            if (value == "ssdp:all") rows = (1u << UPNP_NT_COUNT) - 1;
            for (int i = 0; i < UPNP_NT_COUNT; ++i)
                if (value == NT_ROWS[i].nt) rows = 1u << i;
        }
    }
    // A group search without MX is no valid search: answering it at once
    // would make every device on the link answer together.
    if (!discover || !rows || (multicast && !has_mx)) return 0;
    if (mx) *mx = delay;
    return rows;
}

bool upnp_search_admitted(uint32_t source, uint32_t own, uint32_t mask) {
    return mask && (source & mask) == (own & mask) && net_util_access_list_admits(source);
}

int upnp_ssdp_start(const char* address, const char* netmask, const char* desc_url) {
    if (g_responder) return -1;
    in_addr own{}, mask{};
    if (!address || !netmask || inet_pton(AF_INET, address, &own) != 1 || inet_pton(AF_INET, netmask, &mask) != 1)
        return -1;
    auto* r = new responder;
    r->own = own.s_addr;
    r->mask = mask.s_addr;
    std::snprintf(r->address, sizeof r->address, "%s", address);
    std::snprintf(r->url, sizeof r->url, "%s", desc_url ? desc_url : "");
    r->done = sal_sem_create("UpnpSsdp", sal_sem_BINARY, 0);
    r->fd = open_search_socket(own);
    auto fail = [r] {
        if (r->fd >= 0) close(r->fd);
        if (r->done) sal_sem_destroy(r->done);
        delete r;
        return -1;
    };
    if (!r->done || r->fd < 0) return fail();
    // The first announcements go out at once, from the starter's thread.
    upnp_send_alive(r->url, r->address);
    r->next_alive_us = plat_time_us() + readvertise_gap_us();
    if (sal_thread_create("UpnpSsdp", RESPONDER_STACK, RESPONDER_PRIO, responder_thread, r) == SAL_THREAD_ERROR)
        return fail();
    g_responder = r;
    return 0;
}

void upnp_ssdp_stop() {
    responder* r = g_responder.exchange(nullptr);
    if (!r) return;
    r->stop = true;
    sal_sem_take(r->done, sal_sem_FOREVER);
    close(r->fd);
    sal_sem_destroy(r->done);
    delete r;
}

int upnp_ssdp_waiting() {
    const responder* r = g_responder;
    return r ? r->waiting.load() : 0;
}

int upnp_send_alive(const char* desc_url, const char* address) {
    if (!FL_UPNP_GetSendAvt()) return -1;
    return send_notifies(true, desc_url, address);
}

int upnp_send_byebye(int handle, const char* address) {
    if (handle < 0) return UPNP_E_HANDLE;
    return send_notifies(false, nullptr, address);
}
