// BOOTP/DHCP client of the management interface (see dhcp_client.h).
#include "netservices/dhcp_client.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/cursor.h"
#include "core/sal.h"
#include "netservices/net_util.h"
#include "platform/clock.h"

namespace {

constexpr uint8_t MAGIC_COOKIE[4] = {99, 130, 83, 99};
constexpr int BOOTP_FIXED = 236;  // op .. file, before the cookie
constexpr int CHADDR_AT = 28;     // offset of chaddr in the fixed part
constexpr uint16_t ETHERTYPE_IPV4 = 0x0800;
constexpr uint8_t IPPROTO_UDP_ = 17;
constexpr uint16_t BOOTP_BROADCAST = 0x8000;
constexpr int FRAME_MAX = 1500 + 14;
// Each message is sent up to this many times, waiting twice as long each
// time (firmware seconds).
constexpr int TRIES = 3;
constexpr int FIRST_WAIT_S = 4;

uint16_t ip_checksum(std::span<const uint8_t> hdr) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < hdr.size(); i += 2) sum += uint32_t(hdr[i] << 8 | hdr[i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

constexpr uint8_t BROADCAST_MAC[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// Where a message goes: everyone, or (renewing) one server through the
// next hop towards it.
struct destination {
    const uint8_t* mac = BROADCAST_MAC;
    uint32_t ip = 0xFFFFFFFF;
};

// Builds a client message as a whole frame; its length.
size_t build_message(uint8_t* out, size_t size, uint8_t type, uint32_t xid, const uint8_t mac[6], uint32_t requested,
                     uint32_t server, uint32_t ciaddr = 0, destination to = {}) {
    std::memset(out, 0, size);
    frame_writer w(out, size);
    w.put_bytes(std::span<const uint8_t>(to.mac, 6));
    w.put_bytes(std::span<const uint8_t>(mac, 6));
    w.put_be16(ETHERTYPE_IPV4);
    frame_writer ip = w;
    w.skip(20 + 8);
    const size_t bootp_at = w.position();
    w.put_u8(1);  // BOOTREQUEST
    w.put_u8(1);  // Ethernet
    w.put_u8(6);
    w.put_u8(0);
    w.put_be32(xid);
    w.put_be16(0);
    // Without an address the answers must be broadcast; a renewal holds
    // its address (ciaddr) and takes them there.
    w.put_be16(ciaddr ? 0 : BOOTP_BROADCAST);
    w.put_be32(ciaddr);
    w.skip(12);  // yiaddr, siaddr, giaddr
    w.put_bytes(std::span<const uint8_t>(mac, 6));
    w.skip(10 + 64 + 128);
    w.put_bytes(MAGIC_COOKIE);
    w.put_u8(DHCP_OPT_MESSAGE_TYPE);
    w.put_u8(1);
    w.put_u8(type);
    if (requested) {
        w.put_u8(DHCP_OPT_REQUESTED_IP);
        w.put_u8(4);
        w.put_be32(requested);
    }
    if (server) {
        w.put_u8(DHCP_OPT_SERVER_ID);
        w.put_u8(4);
        w.put_be32(server);
    }
    static const uint8_t params[] = {DHCP_OPT_SUBNET_MASK, DHCP_OPT_ROUTER, DHCP_OPT_BROADCAST, DHCP_OPT_LEASE_TIME,
                                     DHCP_OPT_SERVER_ID};
    w.put_u8(DHCP_OPT_PARAM_LIST);
    w.put_u8(sizeof params);
    w.put_bytes(params);
    w.put_u8(DHCP_OPT_END);
    while (w.position() - bootp_at < 300 && w.ok()) w.put_u8(0);  // BOOTP minimum
    if (!w.ok()) return 0;
    const size_t udp_len = w.position() - bootp_at + 8;
    frame_writer hdr = ip;
    ip.put_u8(0x45);
    ip.put_u8(0);
    ip.put_be16(uint16_t(udp_len + 20));
    ip.put_be32(0);  // id, no fragments
    ip.put_u8(64);
    ip.put_u8(IPPROTO_UDP_);
    ip.put_be16(0);
    ip.put_be32(ciaddr);      // from 0.0.0.0 unless renewing
    ip.put_be32(to.ip);
    ip.put_be16(DHCP_PORT_CLIENT);
    ip.put_be16(DHCP_PORT_SERVER);
    ip.put_be16(uint16_t(udp_len));
    ip.put_be16(0);  // no UDP checksum
    hdr.skip(10);
    hdr.put_be16(ip_checksum(std::span<const uint8_t>(out + 14, 20)));
    return w.position();
}

// Whether a reply of the wanted type may be taken; one that may not is
// passed over as if it had not come.
using reply_check = bool (*)(const dhcp_reply& reply, const dhcp_reply* earlier);

// Waits for a reply of `want` type that `check` takes (or a NAK) until the
// deadline.
bool await_reply(plat_raw_socket* s, uint32_t xid, const uint8_t mac[6], uint8_t want, reply_check check,
                 const dhcp_reply* earlier, uint64_t deadline, dhcp_reply* out, bool* aborted) {
    uint8_t buf[FRAME_MAX];
    for (;;) {
        int n = plat_raw_recv(s, buf, sizeof buf, deadline);
        if (n < 0) *aborted = true;
        if (n <= 0) return false;
        if (!dhcp_reply_parse(std::span<const uint8_t>(buf, size_t(n)), xid, mac, out)) continue;
        if (out->type == DHCPNAK || (out->type == want && check(*out, earlier))) return true;
    }
}

// Sends a message and waits for its answer, with retransmissions; *sent
// is the tick of the last sending.
bool transact(plat_raw_socket* s, const uint8_t* msg, size_t len, uint32_t xid, const uint8_t mac[6], uint8_t want,
              reply_check check, const dhcp_reply* earlier, dhcp_reply* out, bool* aborted, uint64_t* sent) {
    int wait_s = FIRST_WAIT_S;
    for (int t = 0; t < TRIES && !*aborted; ++t, wait_s *= 2) {
        *sent = plat_ticks();
        if (plat_raw_send(s, msg, len) < 0) return false;
        const uint64_t deadline = plat_ticks() + uint64_t(wait_s) * 1000000 / PLAT_TICK_US;
        if (await_reply(s, xid, mac, want, check, earlier, deadline, out, aborted)) return true;
    }
    return false;
}

uint32_t option_u32(const bootp_record* rec, uint8_t code, bool* present = nullptr) {
    uint8_t b[4];
    int len = 4;
    const bool got = get_bootp_option(rec, code, b, &len) && len >= 4;
    if (present) *present = got;
    if (!got) return 0;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// An offer is taken only for an address the interface can hold; an
// acknowledgement only for the address offered (or, renewing, held),
// usable as well, and with a lease that has not ended as it comes.
bool offer_usable(const dhcp_reply& r, const dhcp_reply*) { return dhcp_lease_usable(&r.record); }
bool ack_usable(const dhcp_reply& r, const dhcp_reply* earlier) {
    bool has_time = false;
    const uint32_t lease = option_u32(&r.record, DHCP_OPT_LEASE_TIME, &has_time);
    return r.yiaddr == earlier->yiaddr && dhcp_lease_usable(&r.record) && !(has_time && lease == 0);
}

// Zeroes the first router of a lease when the interface could not reach
// it: the lease is kept without a default route.
void drop_unreachable_router(bootp_record* rec) {
    uint8_t* at = nullptr;
    frame_reader r(rec->options);
    r.skip(4);  // the cookie, checked by every reader before
    while (r.ok() && !r.at_end()) {
        const size_t pos = r.position();
        const uint8_t c = r.get_u8();
        if (c == DHCP_OPT_PAD) continue;
        if (c == DHCP_OPT_END) break;
        const uint8_t len = r.get_u8();
        r.skip(len);
        if (!r.ok()) break;
        if (c == DHCP_OPT_ROUTER && len >= 4) {
            at = rec->options + pos + 2;
            break;
        }
    }
    if (!at) return;
    const uint32_t gw = uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
    if (!dhcp_router_usable(gw, rec->yiaddr, dhcp_lease_mask(rec))) std::memset(at, 0, 4);
}

}  // namespace

uint32_t dhcp_lease_mask(const bootp_record* rec) {
    uint8_t b[4];
    int len = 4;
    if (!get_bootp_option(rec, DHCP_OPT_SUBNET_MASK, b, &len)) return DHCP_DEFAULT_MASK;
    if (len != 4) return 0;  // malformed: no usable mask
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

bool dhcp_address_usable(uint32_t addr, uint32_t mask) {
    const uint32_t first = addr >> 24;
    if (first == 0 || first == 127 || first >= 224) return false;  // this network, loopback, multicast and above
    const uint32_t host = ~mask;
    // Contiguous, neither /0 nor /32 (nor /31, which leaves no host
    // address that is not the network's or the broadcast).
    if (mask == 0 || host == 0 || (host & (host + 1)) != 0) return false;
    return (addr & host) != 0 && (addr & host) != host;
}

bool dhcp_lease_usable(const bootp_record* rec) { return dhcp_address_usable(rec->yiaddr, dhcp_lease_mask(rec)); }

bool dhcp_router_usable(uint32_t router, uint32_t addr, uint32_t mask) {
    return router != addr && (router & mask) == (addr & mask) && dhcp_address_usable(router, mask);
}

bool build_bootp_record(bootp_record* rec, const char* addr, const char* mask, const char* broadcast,
                        const char* gateway, const char* server) {
    uint32_t a = 0, m = 0, b = 0, g = 0, s = 0;
    if (!rec || net_util_ipaddr_parse(addr, &a) < 0 || net_util_ipaddr_parse(mask, &m) < 0 ||
        net_util_ipaddr_parse(broadcast, &b) < 0 || net_util_ipaddr_parse(gateway, &g) < 0 ||
        net_util_ipaddr_parse(server, &s) < 0)
        return false;
    *rec = bootp_record{};
    rec->yiaddr = a;
    frame_writer w(rec->options, sizeof rec->options);
    w.put_bytes(MAGIC_COOKIE);
    for (auto [code, value] : {std::pair{DHCP_OPT_SUBNET_MASK, m}, {DHCP_OPT_BROADCAST, b}, {DHCP_OPT_ROUTER, g},
                               {DHCP_OPT_SERVER_ID, s}}) {
        w.put_u8(code);
        w.put_u8(4);
        w.put_be32(value);
    }
    w.put_u8(DHCP_OPT_END);
    return w.ok();
}

bool get_bootp_option(const bootp_record* rec, uint8_t code, uint8_t* buf, int* len) {
    if (!rec || !len) return false;
    frame_reader r(rec->options);
    uint8_t cookie[4];
    r.get_bytes(cookie);
    if (!r.ok() || std::memcmp(cookie, MAGIC_COOKIE, 4) != 0) return false;
    while (r.ok() && !r.at_end()) {
        const uint8_t c = r.get_u8();
        if (c == DHCP_OPT_PAD) continue;
        if (c == DHCP_OPT_END) break;
        frame_reader value = r.sub(r.get_u8());
        if (!r.ok()) break;
        if (c != code) continue;
        const int n = int(value.remaining());
        if (buf) value.get_bytes(std::span<uint8_t>(buf, size_t(std::min(n, *len))));
        *len = n;
        return true;
    }
    return false;
}

void show_bootp(const char* ifname, const bootp_record* rec) {
    auto dotted = [](uint32_t v, char* out) {
        std::snprintf(out, 16, "%u.%u.%u.%u", v >> 24, v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
    };
    char a[16], m[16], g[16], s[16];
    dotted(rec->yiaddr, a);
    dotted(option_u32(rec, DHCP_OPT_SUBNET_MASK), m);
    dotted(option_u32(rec, DHCP_OPT_ROUTER), g);
    dotted(option_u32(rec, DHCP_OPT_SERVER_ID), s);
    std::printf("BOOTP[%s]: address %s, mask %s, gateway %s, server %s, lease %u s\n", ifname, a, m, g, s,
                unsigned(option_u32(rec, DHCP_OPT_LEASE_TIME)));
}

bool dhcp_reply_parse(std::span<const uint8_t> frame, uint32_t xid, const uint8_t mac[6], dhcp_reply* out) {
    frame_reader r(frame);
    r.skip(6);
    uint8_t src_mac[6];
    r.get_bytes(src_mac);
    if (r.get_be16() != ETHERTYPE_IPV4) return false;
    frame_reader ip = r;
    const uint8_t vihl = ip.get_u8();
    if ((vihl >> 4) != 4 || (vihl & 0xF) < 5) return false;
    ip.skip(1);
    const uint16_t total = ip.get_be16();
    ip.skip(4);
    ip.skip(1);
    const uint8_t proto = ip.get_u8();
    ip.skip(2);
    const uint32_t ip_src = ip.get_be32();
    if (!ip.ok() || proto != IPPROTO_UDP_ || total < (vihl & 0xF) * 4 + 8) return false;
    frame_reader packet = r.sub(total);  // the IP packet, without padding
    packet.skip(size_t(vihl & 0xF) * 4);
    packet.skip(2);
    const uint16_t dport = packet.get_be16();
    const uint16_t ulen = packet.get_be16();
    packet.skip(2);
    if (!packet.ok() || dport != DHCP_PORT_CLIENT || ulen < 8) return false;
    frame_reader bootp = packet.sub(size_t(ulen - 8));
    frame_reader fixed = bootp.sub(BOOTP_FIXED);
    if (!bootp.ok() || fixed.get_u8() != 2) return false;  // BOOTREPLY
    fixed.skip(3);
    if (fixed.get_be32() != xid) return false;
    fixed.skip(8);  // secs, flags, ciaddr
    const uint32_t yiaddr = fixed.get_be32();
    fixed.seek(CHADDR_AT);
    uint8_t chaddr[6];
    fixed.get_bytes(chaddr);
    if (!fixed.ok() || std::memcmp(chaddr, mac, 6) != 0) return false;
    *out = dhcp_reply{};
    out->yiaddr = yiaddr;
    out->ip_src = ip_src;
    std::memcpy(out->src_mac, src_mac, 6);
    out->record.yiaddr = yiaddr;
    // The options area as received, cut to the record's size.
    const size_t n = std::min(bootp.remaining(), sizeof out->record.options);
    bootp.get_bytes(std::span<uint8_t>(out->record.options, n));
    uint8_t type = 0;
    int len = 1;
    if (!get_bootp_option(&out->record, DHCP_OPT_MESSAGE_TYPE, &type, &len) || len != 1) return false;
    out->type = type;
    return true;
}

dhcp_abort::dhcp_abort() : wake(sal_sem_create("dhcp_abort", sal_sem_BINARY, 0)) {}
dhcp_abort::~dhcp_abort() { sal_sem_destroy(wake); }

void dhcp_abort_request(dhcp_abort* a) {
    std::lock_guard<std::mutex> g(a->mu);
    a->aborted = true;
    if (a->sock) plat_raw_abort(a->sock);
    sal_sem_give(a->wake);
}

bool dhcp_aborted(dhcp_abort* a) {
    std::lock_guard<std::mutex> g(a->mu);
    return a->aborted;
}

bool dhcp_abort_wait_until(dhcp_abort* a, uint64_t until) {
    // A give left from before only wakes the loop once more.
    while (!dhcp_aborted(a)) {
        if (plat_ticks() >= until) return true;
        sal_sem_take_until(a->wake, until);
    }
    return false;
}

dhcp_timers dhcp_lease_timers(const bootp_record* rec, uint64_t start) {
    bool has = false;
    const uint32_t lease = option_u32(rec, DHCP_OPT_LEASE_TIME, &has);
    if (!has || lease == DHCP_LEASE_INFINITE) return dhcp_timers{true, 0, 0, 0};
    const uint64_t per_s = 1000000 / PLAT_TICK_US;
    const uint64_t end = uint64_t(lease) * per_s;
    uint64_t t1 = end / 2, t2 = end * 7 / 8;
    bool has1 = false, has2 = false;
    const uint64_t o1 = uint64_t(option_u32(rec, DHCP_OPT_RENEWAL_TIME, &has1)) * per_s;
    const uint64_t o2 = uint64_t(option_u32(rec, DHCP_OPT_REBINDING_TIME, &has2)) * per_s;
    const uint64_t c1 = has1 ? o1 : t1, c2 = has2 ? o2 : t2;
    if ((has1 || has2) && c1 < c2 && c2 < end) {
        t1 = c1;
        t2 = c2;
    }
    return dhcp_timers{false, start + t1, start + t2, start + end};
}

uint64_t dhcp_retransmit_at(uint64_t now, uint64_t limit) {
    if (now >= limit) return limit;
    const uint64_t wait = std::max<uint64_t>((limit - now) / 2, uint64_t(DHCP_RETRANSMIT_MIN_S) * 1000000 / PLAT_TICK_US);
    return std::min(now + wait, limit);
}

namespace {

// The interface's packet socket, registered with `abort` so that another
// thread can end the wait on it; null when there is none or the run has
// ended.
plat_raw_socket* open_registered(const char* ifname, dhcp_abort* abort) {
    plat_raw_socket* s = plat_raw_open(ifname);
    std::lock_guard<std::mutex> g(abort->mu);
    if (!s || abort->aborted) {
        plat_raw_close(s);
        return nullptr;
    }
    abort->sock = s;
    return s;
}

void close_registered(plat_raw_socket* s, dhcp_abort* abort) {
    {
        std::lock_guard<std::mutex> g(abort->mu);
        abort->sock = nullptr;
    }
    plat_raw_close(s);
}

uint32_t new_xid(const uint8_t mac[6]) {
    return sal_time_usecs() ^ (uint32_t(mac[2]) << 24 | uint32_t(mac[3]) << 16 | mac[4] << 8 | mac[5]);
}

// The lease an acknowledgement gives, the REQUEST sent at tick `sent`.
void lease_from(const dhcp_reply& ack, uint64_t sent, dhcp_lease* out) {
    *out = dhcp_lease{};
    out->record = ack.record;
    drop_unreachable_router(&out->record);
    out->start = sent;
    bool has = false;
    out->server = option_u32(&ack.record, DHCP_OPT_SERVER_ID, &has);
    if (!has) out->server = ack.ip_src;
    std::memcpy(out->server_mac, ack.src_mac, 6);
}

// INIT to BOUND on the interface's packet socket: a DISCOVER, then the
// REQUEST for the offer taken; true with the lease in *got.
bool run_exchange(const char* ifname, const uint8_t mac[6], dhcp_lease* got, uint8_t* state, dhcp_abort* abort) {
    plat_raw_socket* s = open_registered(ifname, abort);
    if (!s) return false;
    const uint32_t xid = new_xid(mac);
    uint8_t msg[FRAME_MAX];
    dhcp_reply offer{}, ack{};
    bool aborted = false, ok = false;
    uint64_t sent = 0;
    *state = DHCP_STATE_SELECTING;
    size_t len = build_message(msg, sizeof msg, DHCPDISCOVER, xid, mac, 0, 0);
    if (transact(s, msg, len, xid, mac, DHCPOFFER, offer_usable, nullptr, &offer, &aborted, &sent) &&
        offer.type == DHCPOFFER) {
        *state = DHCP_STATE_REQUESTING;
        len = build_message(msg, sizeof msg, DHCPREQUEST, xid, mac, offer.yiaddr,
                            option_u32(&offer.record, DHCP_OPT_SERVER_ID));
        ok = transact(s, msg, len, xid, mac, DHCPACK, ack_usable, &offer, &ack, &aborted, &sent) &&
             ack.type == DHCPACK;
    }
    close_registered(s, abort);
    if (ok) lease_from(ack, sent, got);
    return ok;
}

}  // namespace

bool do_dhcp(const char* ifname, const uint8_t mac[6], bootp_record* rec, uint8_t* state, dhcp_abort* abort,
             dhcp_lease* held) {
    *state = DHCP_STATE_INIT;
    dhcp_lease got{};
    if (!run_exchange(ifname, mac, &got, state, abort)) {
        *state = DHCP_STATE_FAILED;
        return false;
    }
    *rec = got.record;
    if (held) *held = got;
    *state = DHCP_STATE_BOUND;
    return true;
}

dhcp_answer dhcp_request_held(const char* ifname, const uint8_t mac[6], const dhcp_lease* held, bool unicast,
                              uint64_t until, dhcp_lease* got, dhcp_abort* abort) {
    plat_raw_socket* s = open_registered(ifname, abort);
    if (!s) {
        // Nothing to send on: the time passes all the same.
        return dhcp_abort_wait_until(abort, until) ? DHCP_ANSWER_NONE : DHCP_ANSWER_ABORTED;
    }
    const uint32_t xid = new_xid(mac);
    const uint32_t addr = held->record.yiaddr;
    destination to;
    if (unicast && held->server) to = destination{held->server_mac, held->server};
    uint8_t msg[FRAME_MAX];
    const size_t len = build_message(msg, sizeof msg, DHCPREQUEST, xid, mac, 0, 0, addr, to);
    dhcp_reply want{}, reply{};
    want.yiaddr = addr;
    bool aborted = false;
    const uint64_t sent = plat_ticks();
    bool answered = false;
    if (len && plat_raw_send(s, msg, len) == 0)
        answered = await_reply(s, xid, mac, DHCPACK, ack_usable, &want, until, &reply, &aborted);
    close_registered(s, abort);
    if (!answered && !aborted && !dhcp_abort_wait_until(abort, until)) aborted = true;
    if (aborted) return DHCP_ANSWER_ABORTED;
    if (!answered) return DHCP_ANSWER_NONE;
    if (reply.type == DHCPNAK) return DHCP_ANSWER_NAK;
    lease_from(reply, sent, got);
    return DHCP_ANSWER_ACK;
}
