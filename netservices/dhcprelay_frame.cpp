// The relay's frames: reading what the CPU port hands over, the options
// area, and building the relayed frames. All outside input is read through
// the cursor; offsets follow the tag and the IPv4 header actually present.
#include <algorithm>
#include <cstring>

#include "core/cursor.h"
#include "netservices/dhcprelay.h"
#include "netservices/ping.h"

namespace {

constexpr uint16_t ETH_VLAN = 0x8100, ETH_IPV4 = 0x0800, ETH_ARP = 0x0806;
constexpr uint8_t IP_UDP = 17;
constexpr int ETH_TAGGED_HDR = 18;
constexpr int IP_LEN = 20, UDP_LEN = 8;
constexpr int BOOTP_HOPS = 3, BOOTP_GIADDR = 24;
constexpr uint8_t MAGIC[4] = {99, 130, 83, 99};
enum : uint8_t {
    DHCP_DISCOVER = 1, DHCP_OFFER, DHCP_REQUEST, DHCP_DECLINE, DHCP_ACK, DHCP_NAK, DHCP_RELEASE, DHCP_INFORM,
};

bool is_port(uint16_t p) { return p == DHCP_PORT_SERVER || p == DHCP_PORT_CLIENT; }

bool relay_vlan(const dhcprelay_view& v, uint16_t vid) {
    if (vid == 0 || vid == v.mgmt_vid) return false;
    for (uint16_t r : v.relay_vids)
        if (r == vid) return true;
    return false;
}

std::span<uint8_t> options_of(uint8_t* msg) { return {msg + BOOTP_OPTIONS_AT, size_t(BOOTP_OPTIONS_LEN)}; }
std::span<const uint8_t> options_of(const uint8_t* msg) {
    return {msg + BOOTP_OPTIONS_AT, size_t(BOOTP_OPTIONS_LEN)};
}

// Offset of the end option, -1 when the area has none.
int end_option(std::span<const uint8_t> options) {
    size_t at = 0;
    while (at < options.size()) {
        uint8_t code = options[at];
        if (code == DHCP_OPT_END) return int(at);
        if (code == DHCP_OPT_PAD) {
            ++at;
            continue;
        }
        if (at + 1 >= options.size()) return -1;
        at += 2 + options[at + 1];
    }
    return -1;
}

void classify_arp(frame_reader r, const dhcprelay_view& v, dhcprelay_frame_info* out) {
    // Only the server's reply to the switch, in the management VLAN.
    if (v.server_known || out->vid != v.mgmt_vid) return;
    r.skip(6);  // hardware and protocol types and lengths
    uint16_t op = r.get_be16();
    uint8_t smac[6], tmac[6];
    r.get_bytes(smac, 6);
    uint32_t sip = r.get_be32();
    r.get_bytes(tmac, 6);
    uint32_t tip = r.get_be32();
    if (!r.ok() || op != 2 || sip != v.server_ip || tip != v.own_ip || std::memcmp(tmac, v.own_mac, 6) != 0) return;
    std::memcpy(out->server_mac, smac, 6);
    out->action = RELAY_SERVER_ARP;
}

// Where a reply goes: the VLAN and port its option 82 names; false when it
// has none or a malformed one.
bool option82_target(const uint8_t* msg, dhcprelay_frame_info* out) {
    int len = 0;
    int at = dhcp_option_find(options_of(msg), DHCP_OPT_AGENT, &len);
    if (at < 0) return false;
    frame_reader r(options_of(msg).subspan(size_t(at), size_t(len)));
    if (r.get_u8() != 1 || r.get_u8() != 6 || r.get_u8() != 0 || r.get_u8() != 4) return false;
    out->client_vid = r.get_be16() & 0x0fff;
    r.skip(1);  // module
    out->client_uport = r.get_u8();
    return r.ok();
}

void classify_dhcp(frame_reader r, const dhcprelay_view& v, dhcprelay_frame_info* out, bool broadcast) {
    const uint8_t vihl = r.get_u8();
    const size_t ihl = size_t(vihl & 0x0f) * 4;
    frame_reader ip = r;
    ip.skip(8);
    const uint8_t proto = ip.get_u8();
    ip.skip(2);
    const uint32_t src_ip = ip.get_be32();
    if (!r.ok() || vihl >> 4 != 4 || ihl < size_t(IP_LEN) || proto != IP_UDP) return;
    r.skip(ihl - 1);
    const uint16_t sport = r.get_be16(), dport = r.get_be16();
    r.skip(4);
    if (!r.ok() || !is_port(sport) || !is_port(dport)) return;
    // The message; what the frame lacks counts as zeros.
    std::span<const uint8_t> rest = r.rest();
    const size_t n = std::min(rest.size(), size_t(BOOTP_LEN));
    std::memcpy(out->msg, rest.data(), n);
    if (std::memcmp(out->msg + BOOTP_CHADDR, v.relay_mac, 6) == 0) return;  // the switch's own client
    if (!v.server_known) return;
    if (out->vid == v.mgmt_vid && broadcast) return;  // the management VLAN's own clients
    if (std::memcmp(out->msg + BOOTP_OPTIONS_AT - 4, MAGIC, 4) != 0) return;  // BOOTP, not DHCP
    std::span<uint8_t> options = options_of(out->msg);
    int len = 0;
    int at = dhcp_option_find(options, DHCP_OPT_MESSAGE_TYPE, &len);
    if (at < 0 || len < 1) return;
    // From here on the message is the relay's to relay or to drop.
    out->action = RELAY_DROP;
    const int end = end_option(options);
    if (end < 0) return;
    std::memset(options.data() + end + 1, 0, options.size() - size_t(end) - 1);
    out->msg_type = options[size_t(at)];
    switch (out->msg_type) {
        case DHCP_DISCOVER:
        case DHCP_REQUEST:
        case DHCP_DECLINE:
        case DHCP_RELEASE:
        case DHCP_INFORM: {
            // A request another relay already passed on (giaddr set) goes on
            // as it is, its giaddr and agent information kept: the server
            // answers that relay. From a client itself, an agent information
            // option is forged and the message dropped; there must be room
            // for ours. Only hops above the limit are dropped.
            out->relayed = std::memcmp(out->msg + BOOTP_GIADDR, "\0\0\0\0", 4) != 0;
            if (!relay_vlan(v, out->vid) || out->msg[BOOTP_HOPS] > DHCPRELAY_HOPS_MAX) return;
            if (!out->relayed &&
                (dhcp_option_find(options, DHCP_OPT_AGENT) >= 0 || end + OPTION82_ROOM > BOOTP_OPTIONS_LEN))
                return;
            out->action = RELAY_TO_SERVER;
            return;
        }
        case DHCP_OFFER:
        case DHCP_ACK:
        case DHCP_NAK:
            // A server answers from its own port 67.
            if (out->vid != v.mgmt_vid || src_ip != v.server_ip || sport != DHCP_PORT_SERVER ||
                !option82_target(out->msg, out) || !relay_vlan(v, out->client_vid))
                return;
            out->action = RELAY_TO_CLIENT;
            return;
        default: return;
    }
}

void put_ip(frame_writer& w, uint32_t ip) { w.put_be32(ip); }

}  // namespace

int dhcp_option_find(std::span<const uint8_t> options, uint8_t code, int* len) {
    size_t at = 0;
    while (at < options.size()) {
        const uint8_t c = options[at];
        if (c == DHCP_OPT_END) return -1;
        if (c == DHCP_OPT_PAD) {
            ++at;
            continue;
        }
        if (at + 1 >= options.size()) return -1;
        const size_t l = options[at + 1];
        if (at + 2 + l > options.size()) return -1;
        if (c == code) {
            if (len) *len = int(l);
            return int(at + 2);
        }
        at += 2 + l;
    }
    return -1;
}

bool dhcp_option_add(std::span<uint8_t> options, uint8_t code, uint8_t length, const uint8_t* value) {
    const int end = end_option(options);
    if (end < 0 || size_t(end) + 2 + length + 1 > options.size()) return false;
    frame_writer w(options.subspan(size_t(end)));
    w.put_u8(code);
    w.put_u8(length);
    w.put_bytes(value, length);
    w.put_u8(DHCP_OPT_END);
    return w.ok();
}

bool dhcp_option_remove(std::span<uint8_t> options, uint8_t code) {
    int len = 0;
    const int at = dhcp_option_find(options, code, &len);
    if (at < 0) return false;
    const size_t start = size_t(at) - 2;
    options[start] = DHCP_OPT_END;
    // The length byte, the value and one byte more; the rest after it
    // already lies beyond the new end.
    const size_t stop = std::min(options.size(), start + 1 + 1 + size_t(len) + 1);
    std::fill(options.begin() + long(start) + 1, options.begin() + long(stop), uint8_t(0));
    return true;
}

void dhcprelay_classify(std::span<const uint8_t> frame, const dhcprelay_view& v, dhcprelay_frame_info* out) {
    std::memset(out, 0, sizeof *out);
    out->action = RELAY_PASS;
    frame_reader r(frame);
    uint8_t dst[6];
    r.get_bytes(dst, 6);
    r.get_bytes(out->src_mac, 6);
    if (r.get_be16() != ETH_VLAN) return;
    out->vid = r.get_be16() & 0x0fff;
    const uint16_t type = r.get_be16();
    if (!r.ok()) return;
    static constexpr uint8_t BCAST[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    if (type == ETH_ARP) classify_arp(r, v, out);
    if (type == ETH_IPV4) classify_dhcp(r, v, out, std::memcmp(dst, BCAST, 6) == 0);
}

void dhcprelay_option82(uint16_t vid, int uport, const uint8_t* mac, uint8_t value[OPTION82_LEN]) {
    frame_writer w(value, OPTION82_LEN);
    w.put_u8(1);
    w.put_u8(6);
    w.put_u8(0);
    w.put_u8(4);
    w.put_be16(vid);
    w.put_u8(1);
    w.put_u8(uint8_t(uport));
    w.put_u8(2);
    w.put_u8(8);
    w.put_u8(0);
    w.put_u8(6);
    w.put_bytes(mac, 6);
}

void dhcprelay_frame_build(const dhcprelay_view& v, int side, const uint8_t* server_mac,
                           const uint8_t msg[BOOTP_LEN], uint8_t frame[DHCPRELAY_FRAME_LEN]) {
    const bool to_server = side == DHCPRELAY_SERVER_SIDE;
    const uint32_t dst_ip = to_server ? v.server_ip : 0xffffffffu;
    std::memset(frame, 0, DHCPRELAY_FRAME_LEN);
    frame_writer w(frame, DHCPRELAY_FRAME_LEN);
    static constexpr uint8_t BCAST[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    w.put_bytes(to_server ? server_mac : BCAST, 6);
    w.put_bytes(v.own_mac, 6);
    w.put_be16(ETH_IPV4);
    frame_writer ip = w;
    w.put_u8(0x45);
    w.put_u8(0);
    w.put_be16(DHCPRELAY_FRAME_LEN - 14);
    w.put_be32(0);  // identification, flags, fragment offset
    w.put_u8(64);
    w.put_u8(IP_UDP);
    frame_writer ip_sum = w;
    w.put_be16(0);
    put_ip(w, v.own_ip);
    put_ip(w, dst_ip);
    frame_writer udp = w;
    w.put_be16(to_server ? DHCP_PORT_CLIENT : DHCP_PORT_SERVER);
    w.put_be16(to_server ? DHCP_PORT_SERVER : DHCP_PORT_CLIENT);
    w.put_be16(UDP_LEN + BOOTP_LEN);
    frame_writer udp_sum = w;
    w.put_be16(0);
    // The message: the fields relayed, the rest as the relay sets them.
    frame_reader m(msg, BOOTP_LEN);
    w.put_u8(m.get_u8());  // op
    m.skip(2);
    w.put_u8(1);  // htype
    w.put_u8(6);  // hlen
    const uint8_t hops = m.get_u8();
    w.put_u8(to_server ? uint8_t(hops + 1) : hops);
    std::span<const uint8_t> xid_to_siaddr = m.take(4 + 2 + 2 + 12);
    w.put_bytes(xid_to_siaddr);
    // giaddr: the first relay's address stays.
    const uint32_t giaddr = m.get_be32();
    put_ip(w, to_server && giaddr ? giaddr : v.own_ip);
    w.put_bytes(m.take(16));  // chaddr
    w.skip(64 + 128);         // sname, file
    w.put_bytes(MAGIC, 4);
    m.seek(BOOTP_OPTIONS_AT);
    w.put_bytes(m.take(BOOTP_OPTIONS_LEN));

    const uint16_t ip_cs = ping_checksum(ip.rest().data(), IP_LEN);
    std::memcpy(ip_sum.rest().data(), &ip_cs, 2);
    // UDP checksum over the pseudo header and the datagram.
    uint8_t pseudo[12 + UDP_LEN + BOOTP_LEN];
    frame_writer p(pseudo, sizeof pseudo);
    put_ip(p, v.own_ip);
    put_ip(p, dst_ip);
    p.put_u8(0);
    p.put_u8(IP_UDP);
    p.put_be16(UDP_LEN + BOOTP_LEN);
    p.put_bytes(udp.rest().first(UDP_LEN + BOOTP_LEN));
    uint16_t udp_cs = ping_checksum(pseudo, int(sizeof pseudo));
    if (udp_cs == 0) udp_cs = 0xffff;  // 0 would mean "no checksum"
    std::memcpy(udp_sum.rest().data(), &udp_cs, 2);
}

void dhcprelay_arp_build(const dhcprelay_view& v, uint8_t frame[DHCPRELAY_ARP_LEN]) {
    frame_writer w(frame, DHCPRELAY_ARP_LEN);
    w.fill(0xff, 6);
    w.put_bytes(v.own_mac, 6);
    w.put_be16(ETH_ARP);
    w.put_be16(1);
    w.put_be16(ETH_IPV4);
    w.put_u8(6);
    w.put_u8(4);
    w.put_be16(1);
    w.put_bytes(v.own_mac, 6);
    put_ip(w, v.own_ip);
    w.fill(0, 6);
    put_ip(w, v.server_ip);
}
