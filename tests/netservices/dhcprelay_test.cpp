// DHCP relay frame handling: the options area, what the relay takes from
// the CPU port, and the frames it builds.
#include <gtest/gtest.h>

#include <cstring>

#include "netservices/dhcprelay.h"
#include "netservices/ping.h"

namespace {

// The requests come from CLIENT_MAC, the switch under test owns OWN_MAC, and the tests tell a
// relayed client from the switch's own DHCP client by which of the two a message carries. Each
// array is six bytes, and the helpers copy exactly that many.
constexpr uint8_t OWN_MAC[6] = {0x00, 0x10, 0x18, 0xaa, 0xbb, 0xcc};
constexpr uint8_t CLIENT_MAC[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x05};
constexpr uint8_t SERVER_MAC[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x99};
// Addresses are plain numbers with the first octet in the top byte, so 0x0a000001 is 10.0.0.1. The
// expected frames below spell the same addresses out as bytes.
constexpr uint32_t OWN_IP = 0x0a000001, SERVER_IP = 0x0a000002;

// The relay's situation as most tests want it: the server's address is already resolved, clients
// sit in VLAN 20 and the server in VLAN 1. It returns a new value on each call, so a test may
// change its copy without touching another's.
dhcprelay_view view() {
    dhcprelay_view v{};
    std::memcpy(v.own_mac, OWN_MAC, 6);
    std::memcpy(v.relay_mac, OWN_MAC, 6);
    v.own_ip = OWN_IP;
    v.server_ip = SERVER_IP;
    v.server_known = true;
    v.mgmt_vid = 1;
    // Only VLAN 20 counts as a relay VLAN here. The classifier cases rely on this when they expect
    // VLAN 30 to be dropped and a broadcast in VLAN 1 to be passed.
    v.relay_vids[0] = 20;
    v.relay_vids[1] = 1;  // the management VLAN contributes nothing
    return v;
}

// Writes the value most significant byte first, as network headers need: 0x12345678 becomes 12 34
// 56 78, with shifts of 24, 16, 8 and 0. The caller must leave four bytes of room after the
// offset, as nothing is checked here.
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// A DHCP message in a tagged frame as the CPU port hands it over.
struct Dhcp {
    uint16_t vid = 20;
    uint8_t type = 1;  // DISCOVER
    uint32_t src_ip = 0, giaddr = 0;
    uint8_t hops = 0;
    // Used twice in a frame: as the Ethernet source and as the client hardware address in the
    // message. An OFFER therefore also carries the client's MAC as its Ethernet source, not
    // SERVER_MAC.
    const uint8_t* chaddr = CLIENT_MAC;
    bool broadcast = true;
    // The IP header length in 32-bit words. Raising it inserts zero bytes as IP options and moves
    // UDP and the message back, so a reader that assumes a 20-byte header looks in the wrong
    // place.
    int ihl = 5;
    std::vector<uint8_t> extra;  // options after the message type
    bool magic = true;
    bool with_type = true;
    int sport = 0;  // the UDP source port when not the side's own

    // Builds the bytes from the fields on each call. The IP total length, the UDP length and both
    // checksums stay zero, so a classifier that began to check them would turn down these frames.
    std::vector<uint8_t> frame() const {
        // The IP header starts at 18: two MACs (12), the VLAN tag (4) and the EtherType (2). With
        // ihl 5 UDP is at 38 and the message at 46; with ihl 7 they are at 46 and 54.
        const size_t ip_at = 18, udp_at = ip_at + size_t(ihl) * 4, msg_at = udp_at + 8;
        std::vector<uint8_t> f(msg_at + BOOTP_LEN, 0);
        std::memset(f.data(), 0xff, 6);
        if (!broadcast) std::memcpy(f.data(), OWN_MAC, 6);
        std::memcpy(f.data() + 6, chaddr, 6);
        // Only the non-zero half of 0x8100 needs writing, since the vector starts out zeroed. The
        // same holds for 0x0800 at offset 16.
        f[12] = 0x81;
        f[14] = uint8_t(vid >> 8);
        f[15] = uint8_t(vid);
        f[16] = 0x08;
        f[ip_at] = uint8_t(0x40 | ihl);
        f[ip_at + 9] = 17;
        put32(f, ip_at + 12, src_ip);
        put32(f, ip_at + 16, 0xffffffff);
        // The message type picks the direction, and with it the ports and the BOOTP op code. Any
        // type not listed gets the shape of a server's reply, so the unknown type 9 goes out from
        // port 67 to port 68 with op 2.
        const bool to_server = type == 1 || type == 3 || type == 4 || type == 7 || type == 8;
        // Just the low byte of the port is written, so sport can only stand for ports up to 255.
        // Zero means the usual port of the sending side.
        f[udp_at + 1] = uint8_t(sport ? sport : to_server ? 68 : 67);
        f[udp_at + 3] = to_server ? 67 : 68;
        f[msg_at] = to_server ? 1 : 2;
        f[msg_at + 1] = 1;
        f[msg_at + 2] = 6;
        f[msg_at + 3] = hops;
        put32(f, msg_at + 4, 0x12345678);
        put32(f, msg_at + 24, giaddr);
        std::memcpy(&f[msg_at + 28], chaddr, 6);
        if (magic) {
            f[msg_at + 236] = 99;
            f[msg_at + 237] = 130;
            f[msg_at + 238] = 83;
            f[msg_at + 239] = 99;
        }
        // Options start after the four cookie bytes even when the cookie is left out, so dropping
        // it changes nothing else in the frame.
        size_t o = msg_at + 240;
        if (with_type) {
            f[o++] = 53;
            f[o++] = 1;
            f[o++] = type;
        }
        // There is no bounds check: extra, the message type and the end option must fit in the
        // rest of the message.
        for (uint8_t b : extra) f[o++] = b;
        f[o] = 255;
        return f;
    }
};

// A whole option 82 as the relay writes it, tag and length included, 20 bytes in all. The length
// 18 is sub-option 1 with VLAN and port (2 + 6) plus sub-option 2 with the client's MAC (2 + 8).
// VLAN 20 port 5 gives 82 18 1 6 0 4 0 20 1 5, then 2 8 0 6 and the MAC.
std::vector<uint8_t> option82(uint16_t vid, uint8_t uport) {
    std::vector<uint8_t> o{82, 18, 1, 6, 0, 4, uint8_t(vid >> 8), uint8_t(vid), 1, uport, 2, 8, 0, 6};
    o.insert(o.end(), CLIENT_MAC, CLIENT_MAC + 6);
    return o;
}

// A reply the relay accepts: from the server's address, in the management VLAN, sent to the
// switch's own MAC, and naming VLAN 20 port 5 in option 82. The refused OFFER cases each change
// one of its fields, so that field alone accounts for the different answer.
Dhcp offer() {
    Dhcp d;
    d.type = 2;
    d.vid = 1;
    d.src_ip = SERVER_IP;
    d.broadcast = false;
    d.extra = option82(20, 5);
    return d;
}

std::vector<uint8_t> arp_reply(uint16_t vid, uint32_t sender, uint32_t target) {
    // 18 bytes of tagged Ethernet header plus the 28 bytes of an ARP packet for IPv4.
    std::vector<uint8_t> f(46, 0);
    std::memcpy(f.data(), OWN_MAC, 6);
    std::memcpy(f.data() + 6, SERVER_MAC, 6);
    f[12] = 0x81;
    f[14] = uint8_t(vid >> 8);
    f[15] = uint8_t(vid);
    f[16] = 0x08;
    f[17] = 0x06;
    f[18 + 1] = 1;
    f[18 + 2] = 0x08;
    f[18 + 4] = 6;
    f[18 + 5] = 4;
    // Operation 2 is a reply. The sender's MAC, which follows at offset 8 of the packet, is what
    // the classifier must hand back as the server's.
    f[18 + 7] = 2;
    std::memcpy(&f[18 + 8], SERVER_MAC, 6);
    put32(f, 18 + 14, sender);
    std::memcpy(&f[18 + 18], OWN_MAC, 6);
    put32(f, 18 + 24, target);
    return f;
}

// Walks one area through find, add and remove, then tries the edges. The results are offsets of an
// option's value, not of its tag: option 53 has its tag at 0 and its length at 1, so find answers
// 2.
TEST(DhcpOptions, FindAddRemoveStayInsideTheArea) {
    std::vector<uint8_t> area(BOOTP_OPTIONS_LEN, 0);
    const uint8_t start[] = {53, 1, 1, 0, 0, 12, 2, 'h', 'i', 255};
    std::memcpy(area.data(), start, sizeof start);
    int len = 0;
    EXPECT_EQ(dhcp_option_find(area, 53, &len), 2);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(dhcp_option_find(area, 12, &len), 7);  // after two pads
    EXPECT_EQ(dhcp_option_find(area, 82), -1);
    const uint8_t v[3] = {7, 8, 9};
    // The new option overwrites the end option at 9: tag at 9, length at 10, value at 11 to 13,
    // and a new end option at 14.
    ASSERT_TRUE(dhcp_option_add(area, 82, 3, v));
    EXPECT_EQ(dhcp_option_find(area, 82, &len), 11);
    EXPECT_EQ(area[13], 9);
    EXPECT_EQ(area[14], 255);
    // Removing option 12 cuts it and everything after it off.
    ASSERT_TRUE(dhcp_option_remove(area, 12));
    EXPECT_EQ(area[5], 255);
    EXPECT_EQ(dhcp_option_find(area, 82), -1);
    EXPECT_EQ(dhcp_option_find(area, 53), 2);
    EXPECT_FALSE(dhcp_option_remove(area, 12));
    // No room, no end option, a length past the end.
    std::vector<uint8_t> full(BOOTP_OPTIONS_LEN, 0);
    // Three bytes are left, counting the end option's own. A three-byte value needs six (tag,
    // length, value, end) and is refused; an empty one needs exactly three and fits.
    full[BOOTP_OPTIONS_LEN - 3] = 255;
    EXPECT_FALSE(dhcp_option_add(full, 82, 3, v));
    EXPECT_TRUE(dhcp_option_add(full, 82, 0, v));
    std::vector<uint8_t> no_end(BOOTP_OPTIONS_LEN, 0);
    // An area of pads alone has no end option to mark where a new option may go, so even an empty
    // option is refused.
    EXPECT_FALSE(dhcp_option_add(no_end, 82, 0, v));
    std::vector<uint8_t> overlong(BOOTP_OPTIONS_LEN, 0);
    // The length byte is the area's last and claims ten more bytes, so the option must count as
    // not found instead of being read past the end.
    overlong[BOOTP_OPTIONS_LEN - 2] = 82;
    overlong[BOOTP_OPTIONS_LEN - 1] = 10;
    EXPECT_EQ(dhcp_option_find(overlong, 82), -1);
}

// A table of frames and the action each must get, all through one dhcprelay_classify call per row.
// server_known is the one part of the view a row can change: it decides whether requests are
// relayed or passed, and whether the server's ARP reply is of interest.
TEST(DhcpRelayClassify, WhatTheRelayTakes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
        bool server_known;
        dhcprelay_action action;
    };
    auto with = [](auto change) {
        Dhcp d;
        change(d);
        return d.frame();
    };
    // Changes are made to the finished offer, so a row that clears extra removes option 82.
    auto offer_with = [](auto change) {
        Dhcp d = offer();
        change(d);
        return d.frame();
    };
    std::vector<uint8_t> untagged = Dhcp{}.frame();
    // Cutting out the four tag bytes moves the EtherType up to offset 12, which leaves an
    // otherwise valid untagged frame.
    untagged.erase(untagged.begin() + 12, untagged.begin() + 16);
    // Options that end at `end` (from the area's start): the message type,
    // then two long options as filler.
    auto ending_at = [&with](int end) {
        return with([end](Dhcp& d) {
            // The fixed part is 3 bytes of message type, 257 of the first filler and 2 of the
            // second's header. For an end at 288 the second filler holds 26 bytes: 3 + 257 + 2 +
            // 26 = 288. The result must fit in one length byte.
            const int second = end - 3 - 257 - 2;
            d.extra = {12, 255};
            d.extra.resize(257, 'x');
            d.extra.push_back(12);
            d.extra.push_back(uint8_t(second));
            d.extra.resize(d.extra.size() + size_t(second), 'y');
        });
    };
    // The two rows on space meet at the exact limit: option 82 takes 20 bytes and the new end
    // option one more, so 21 bytes from the old end option onwards are enough and 20 are not.
    // Likewise 16 hops are still relayed and 17 are not.
    const Case cases[] = {
        {"DISCOVER in relay VLAN 20", Dhcp{}.frame(), true, RELAY_TO_SERVER},
        {"REQUEST after IP options", with([](Dhcp& d) { d.type = 3; d.ihl = 7; }), true, RELAY_TO_SERVER},
        {"forged option 82", with([](Dhcp& d) { d.extra = option82(20, 5); }), true, RELAY_DROP},
        {"giaddr set (another relay's)", with([](Dhcp& d) { d.giaddr = 0x0a0a0a0a; }), true, RELAY_TO_SERVER},
        {"giaddr set with that relay's option 82",
         with([](Dhcp& d) { d.giaddr = 0x0a0a0a0a; d.extra = option82(20, 5); }), true, RELAY_TO_SERVER},
        {"hops 17", with([](Dhcp& d) { d.hops = 17; }), true, RELAY_DROP},
        {"hops 16", with([](Dhcp& d) { d.hops = 16; }), true, RELAY_TO_SERVER},
        {"hops 15", with([](Dhcp& d) { d.hops = 15; }), true, RELAY_TO_SERVER},
        {"DHCPINFORM", with([](Dhcp& d) { d.type = 8; }), true, RELAY_TO_SERVER},
        {"not a relay VLAN", with([](Dhcp& d) { d.vid = 30; }), true, RELAY_DROP},
        {"20 bytes left for option 82", ending_at(BOOTP_OPTIONS_LEN - 20), true, RELAY_DROP},
        {"21 bytes left for option 82", ending_at(BOOTP_OPTIONS_LEN - 21), true, RELAY_TO_SERVER},
        {"server not known", Dhcp{}.frame(), false, RELAY_PASS},
        {"the switch's own client", with([](Dhcp& d) { d.chaddr = OWN_MAC; }), true, RELAY_PASS},
        {"broadcast in the management VLAN", with([](Dhcp& d) { d.vid = 1; }), true, RELAY_PASS},
        {"no message type", with([](Dhcp& d) { d.with_type = false; }), true, RELAY_PASS},
        {"BOOTP without the cookie", with([](Dhcp& d) { d.magic = false; }), true, RELAY_PASS},
        {"untagged", untagged, true, RELAY_PASS},
        {"unknown message type", with([](Dhcp& d) { d.type = 9; }), true, RELAY_DROP},
        {"OFFER for VLAN 20 port 5", offer().frame(), true, RELAY_TO_CLIENT},
        {"OFFER without option 82", offer_with([](Dhcp& d) { d.extra.clear(); }), true, RELAY_DROP},
        {"OFFER from another address", offer_with([](Dhcp& d) { d.src_ip = 0x0a000003; }), true, RELAY_DROP},
        {"OFFER from UDP port 68", offer_with([](Dhcp& d) { d.sport = 68; }), true, RELAY_DROP},
        {"ACK", offer_with([](Dhcp& d) { d.type = 5; }), true, RELAY_TO_CLIENT},
        {"NAK", offer_with([](Dhcp& d) { d.type = 6; }), true, RELAY_TO_CLIENT},
        {"OFFER outside the management VLAN", offer_with([](Dhcp& d) { d.vid = 20; }), true, RELAY_DROP},
        {"OFFER naming the management VLAN", offer_with([](Dhcp& d) { d.extra = option82(1, 5); }), true, RELAY_DROP},
        {"server's ARP reply", arp_reply(1, SERVER_IP, OWN_IP), false, RELAY_SERVER_ARP},
        {"ARP reply once known", arp_reply(1, SERVER_IP, OWN_IP), true, RELAY_PASS},
        {"ARP reply in another VLAN", arp_reply(20, SERVER_IP, OWN_IP), false, RELAY_PASS},
        {"ARP reply to another address", arp_reply(1, SERVER_IP, 0x0a000007), false, RELAY_PASS},
        {"ARP reply from another host", arp_reply(1, 0x0a000003, OWN_IP), false, RELAY_PASS},
        {"empty", {}, true, RELAY_PASS},
    };
    for (const Case& c : cases) {
        dhcprelay_view v = view();
        v.server_known = c.server_known;
        dhcprelay_frame_info info;
        dhcprelay_classify(c.frame, v, &info);
        EXPECT_EQ(info.action, c.action) << c.what;
        // These frames arrive in VLAN 1, so the client's VLAN 20 and port 5 can only have come
        // from option 82.
        if (info.action == RELAY_TO_CLIENT) {
            EXPECT_EQ(info.client_vid, 20) << c.what;
            EXPECT_EQ(info.client_uport, 5) << c.what;
        }
        if (info.action == RELAY_SERVER_ARP) {
            // Compared as vectors because comparing the arrays themselves would compare their
            // addresses.
            EXPECT_EQ(std::vector<uint8_t>(info.server_mac, info.server_mac + 6),
                      std::vector<uint8_t>(SERVER_MAC, SERVER_MAC + 6));
        }
    }
}

// An Internet checksum taken over data that already contains its correct checksum comes out as
// zero, so the tests need not work out the expected value.
uint16_t sum_of(const uint8_t* p, size_t n) { return ping_checksum(p, int(n)); }

// Follows a request through the steps in order: classify, build option 82, add it to the message,
// then build the frame. The option has to go in before the build, because the UDP checksum covers
// it.
TEST(DhcpRelayFrames, DiscoverTowardsTheServer) {
    const dhcprelay_view v = view();
    dhcprelay_frame_info info;
    // The frame is a temporary that is gone after this statement, while info.msg is read and
    // changed below; the test needs the message to outlast the frame.
    dhcprelay_classify(Dhcp{}.frame(), v, &info);
    ASSERT_EQ(info.action, RELAY_TO_SERVER);
    uint8_t agent[OPTION82_LEN];
    // Gives the option's 18-byte value only; dhcp_option_add puts the tag and length in front.
    dhcprelay_option82(20, 5, info.msg + BOOTP_CHADDR, agent);
    ASSERT_TRUE(dhcp_option_add(std::span<uint8_t>(info.msg + BOOTP_OPTIONS_AT, BOOTP_OPTIONS_LEN), 82, OPTION82_LEN, agent));
    uint8_t f[DHCPRELAY_FRAME_LEN];
    dhcprelay_frame_build(v, DHCPRELAY_SERVER_SIDE, SERVER_MAC, info.msg, f);
    EXPECT_EQ(std::vector<uint8_t>(f, f + 6), std::vector<uint8_t>(SERVER_MAC, SERVER_MAC + 6));
    EXPECT_EQ(std::vector<uint8_t>(f + 6, f + 12), std::vector<uint8_t>(OWN_MAC, OWN_MAC + 6));
    // The frame leaves without a VLAN tag, so IP starts at 14. The total length 0x0240 is 576: 20
    // for IP, 8 for UDP and 548 for the message. The header checksum at 24 is left out here and
    // tested by its sum.
    const std::vector<uint8_t> ip_head{0x08, 0x00, 0x45, 0, 0x02, 0x40, 0, 0, 0, 0, 64, 17};
    EXPECT_EQ(std::vector<uint8_t>(f + 12, f + 24), ip_head);
    EXPECT_EQ(std::vector<uint8_t>(f + 26, f + 34), (std::vector<uint8_t>{10, 0, 0, 1, 10, 0, 0, 2}));
    EXPECT_EQ(sum_of(f + 14, 20), 0);  // the header checksum holds
    EXPECT_EQ(std::vector<uint8_t>(f + 34, f + 40), (std::vector<uint8_t>{0, 68, 0, 67, 0x02, 0x2c}));
    // The UDP checksum also covers a pseudo header of both addresses, the protocol and the UDP
    // length. 0x022c is 556, which is why the range runs from 34 to 590.
    std::vector<uint8_t> pseudo{10, 0, 0, 1, 10, 0, 0, 2, 0, 17, 0x02, 0x2c};
    pseudo.insert(pseudo.end(), f + 34, f + 590);
    EXPECT_EQ(sum_of(pseudo.data(), pseudo.size()), 0);
    const uint8_t* m = f + 42;
    EXPECT_EQ(m[3], 1);  // hops + 1
    EXPECT_EQ(std::vector<uint8_t>(m + 24, m + 28), (std::vector<uint8_t>{10, 0, 0, 1}));  // giaddr
    EXPECT_EQ(std::vector<uint8_t>(m + 28, m + 34), std::vector<uint8_t>(CLIENT_MAC, CLIENT_MAC + 6));
    // Option 82 after the message type, with a new end option.
    const std::vector<uint8_t> want82{82, 18, 0x01, 0x06, 0x00, 0x04, 0x00, 0x14, 0x01, 0x05, 0x02, 0x08, 0x00, 0x06,
                                      0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 255};
    // The message type takes the first three option bytes, so option 82 starts at 3, where the old
    // end option stood. The 21 bytes are the option and its new end.
    EXPECT_EQ(std::vector<uint8_t>(m + 240 + 3, m + 240 + 3 + 21), want82);
    EXPECT_EQ(std::vector<uint8_t>(m + 236, m + 240), (std::vector<uint8_t>{99, 130, 83, 99}));
}

// A request another relay passed on keeps its giaddr; hops grows by one.
TEST(DhcpRelayFrames, AnotherRelaysRequestKeepsItsGiaddr) {
    const dhcprelay_view v = view();
    dhcprelay_frame_info info;
    Dhcp d;
    d.giaddr = 0xc0a80a01;
    d.hops = 16;
    dhcprelay_classify(d.frame(), v, &info);
    ASSERT_EQ(info.action, RELAY_TO_SERVER);
    EXPECT_TRUE(info.relayed);
    uint8_t f[DHCPRELAY_FRAME_LEN];
    // The build is given the message but not info.relayed, so the giaddr already in the message
    // has to survive. In the DISCOVER test it is zero and the switch's own address is filled in.
    dhcprelay_frame_build(v, DHCPRELAY_SERVER_SIDE, SERVER_MAC, info.msg, f);
    const uint8_t* m = f + 42;
    EXPECT_EQ(m[3], 17);
    EXPECT_EQ(std::vector<uint8_t>(m + 24, m + 28), (std::vector<uint8_t>{192, 168, 10, 1}));
    EXPECT_EQ(std::vector<uint8_t>(f + 26, f + 30), (std::vector<uint8_t>{10, 0, 0, 1}));  // sent from the switch
}

// The reply's way back: option 82 comes off before the build, as the client never sent it. It is
// the last option in this OFFER, so cutting off from there loses nothing else.
TEST(DhcpRelayFrames, OfferTowardsTheClientLosesOption82) {
    const dhcprelay_view v = view();
    dhcprelay_frame_info info;
    Dhcp o = offer();
    o.hops = 1;
    dhcprelay_classify(o.frame(), v, &info);
    ASSERT_EQ(info.action, RELAY_TO_CLIENT);
    ASSERT_TRUE(dhcp_option_remove(std::span<uint8_t>(info.msg + BOOTP_OPTIONS_AT, BOOTP_OPTIONS_LEN), 82));
    uint8_t f[DHCPRELAY_FRAME_LEN];
    // SERVER_MAC is passed, yet the checks below want a broadcast at both the Ethernet and the IP
    // level: on the client side this argument does not become the destination.
    dhcprelay_frame_build(v, DHCPRELAY_CLIENT_SIDE, SERVER_MAC, info.msg, f);
    EXPECT_EQ(std::vector<uint8_t>(f, f + 6), std::vector<uint8_t>(6, 0xff));
    EXPECT_EQ(std::vector<uint8_t>(f + 30, f + 34), std::vector<uint8_t>(4, 0xff));
    EXPECT_EQ(std::vector<uint8_t>(f + 34, f + 38), (std::vector<uint8_t>{0, 67, 0, 68}));
    const uint8_t* m = f + 42;
    // The OFFER came in with hops 1; only the server side adds one.
    EXPECT_EQ(m[3], 1);  // hops unchanged
    EXPECT_EQ(dhcp_option_find(std::span<const uint8_t>(m + 240, BOOTP_OPTIONS_LEN), 82), -1);
    EXPECT_EQ(dhcp_option_find(std::span<const uint8_t>(m + 240, BOOTP_OPTIONS_LEN), 53), 2);
    EXPECT_EQ(sum_of(f + 14, 20), 0);
}

// Compares the whole frame, so its length counts too: 14 bytes of untagged Ethernet header and 28
// of ARP make 42. The target MAC is zero because it is what the request asks for.
TEST(DhcpRelayFrames, ArpRequestForTheServer) {
    uint8_t f[DHCPRELAY_ARP_LEN];
    dhcprelay_arp_build(view(), f);
    const std::vector<uint8_t> want{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x10, 0x18, 0xaa, 0xbb, 0xcc, 0x08,
                                    0x06, 0, 1, 0x08, 0x00, 6, 4, 0, 1, 0x00, 0x10, 0x18, 0xaa, 0xbb, 0xcc,
                                    10, 0, 0, 1, 0, 0, 0, 0, 0, 0, 10, 0, 0, 2};
    EXPECT_EQ(std::vector<uint8_t>(f, f + sizeof f), want);
}

}  // namespace
