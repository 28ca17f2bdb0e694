// Ping: the reply check, and runs against an answering and a silent host.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/sal.h"
#include "netservices/ping.h"
#include "platform/clock.h"
#include "tests/netservices/peer_net.h"
#include "tests/support/regex.h"

namespace {

// An IPv4 packet with `ihl` header words holding an echo reply.
std::vector<uint8_t> reply(int ihl, uint8_t type, uint16_t ident, uint16_t seq, size_t icmp_len = 72) {
    // The code and checksum bytes stay zero, and the rows that count below are accepted that way.
    // With ihl 5 and the default length the packet is 20 + 72 = 92 bytes.
    std::vector<uint8_t> d(size_t(ihl) * 4 + icmp_len, 0);
    d[0] = uint8_t(0x40 | ihl);
    uint8_t* icmp = d.data() + ihl * 4;
    icmp[0] = type;
    // Identifier and sequence go in low byte first, the order the requests on the wire are checked
    // for below: 0x1234 becomes 34 12.
    icmp[4] = uint8_t(ident);
    icmp[5] = uint8_t(ident >> 8);
    icmp[6] = uint8_t(seq);
    icmp[7] = uint8_t(seq >> 8);
    return d;
}

TEST(PingReply, CountsOnlyTheRightEchoReplyFromTheTarget) {
    constexpr uint32_t target = 0x0a000002;
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
        uint32_t sender;
        bool counts;
    };
    std::vector<uint8_t> v6 = reply(5, 0, PING_IDENT, 3);
    // 0x65 keeps the header length of 5 and changes only the version, so nothing else can cause
    // the refusal.
    v6[0] = 0x65;
    // 0x44 claims a 16-byte header, less than IPv4's minimum of 20; 0x4f claims 60 bytes in a
    // packet of 20. The cut row has 12 ICMP bytes: the 8-byte header and half of the 8-byte time
    // stamp.
    const Case cases[] = {
        {"reply", reply(5, 0, PING_IDENT, 3), target, true},
        {"reply after IP options", reply(7, 0, PING_IDENT, 3), target, true},
        {"IHL below 5", [] { auto d = reply(5, 0, PING_IDENT, 3); d[0] = 0x44; return d; }(), target, false},
        {"IHL past the end", std::vector<uint8_t>{0x4f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         target, false},
        {"cut before the time stamp", reply(5, 0, PING_IDENT, 3, 12), target, false},
        {"echo request", reply(5, 8, PING_IDENT, 3), target, false},
        {"other identifier", reply(5, 0, 0x3412, 3), target, false},
        {"other sequence", reply(5, 0, PING_IDENT, 2), target, false},
        {"other sender", reply(5, 0, PING_IDENT, 3), target + 1, false},
        {"IPv6 version", v6, target, false},
        {"empty", {}, target, false},
    };
    // The last argument is the sequence awaited, 3. For the empty row data() may be null, so the
    // length has to be checked before a byte is read.
    for (const Case& c : cases)
        EXPECT_EQ(ping_print_reply(c.datagram.data(), int(c.datagram.size()), c.sender, target, 0, 3), c.counts)
            << c.what;
}

TEST(PingReply, ChecksumOfRfc1071) {
    // RFC 1071's example words 0001 f203 f4f5 f6f7 sum to ddf2 (in memory
    // order), complemented 220d.
    const uint8_t data[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    uint16_t sum = ping_checksum(data, sizeof data);
    // Looking at the result as bytes in memory makes the expectation the same on either host byte
    // order.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&sum);
    EXPECT_EQ(b[0], 0x22);
    EXPECT_EQ(b[1], 0x0d);
    // A lone last byte is summed as if a zero followed it: ff00, complemented 00ff.
    const uint8_t odd[] = {0xff};
    uint16_t s2 = ping_checksum(odd, 1);
    b = reinterpret_cast<const uint8_t*>(&s2);
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0xff);
    EXPECT_EQ(ping_result_get(6), -4);
}

class PingWire : public nettest::PeerNet {
protected:
    void SetUp() override {
        PeerNet::SetUp();
        sal_thread_main_set(sal_thread_self());  // the console's thread: no thread prefix
    }
    // The clock's scale outlives a test, so it goes back to 1 even when a test that sped it up
    // fails.
    void TearDown() override { plat_clock_set_scale(1); }
    std::string run() {
        in_addr a{};
        inet_pton(AF_INET, nettest::PEER_ADDR, &a);
        testing::internal::CaptureStdout();
        // ping_run takes the address in host order, 0x0ae70002. A failed EXPECT carries on, so the
        // capture is always ended on the next line.
        EXPECT_EQ(ping_run(ntohl(a.s_addr), 4, PING_FLAG_PRINT), 0);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(PingWire, AnsweringHostPrintsEachReply) {
    std::string out = run();
    EXPECT_EQ(out.find("PING server 10.231.0.2\n"), 0u) << out;
    for (int seq = 0; seq < 4; ++seq) {
        std::regex line("64 bytes from 10\\.231\\.0\\.2: icmp_seq=" + std::to_string(seq) + ", time=[0-9]+ms\n");
        EXPECT_TRUE(std::regex_search(out, line)) << out;
    }
    EXPECT_NE(out.find("Sent 4 packets, received 4 OK, lost 0 packets\n"), std::string::npos) << out;
    EXPECT_EQ(ping_result_get(PING_RESULT_SUCCESS), 1);
    EXPECT_EQ(ping_result_get(PING_RESULT_RECEIVED), 4);
    EXPECT_EQ(ping_result_get(PING_RESULT_SENT), 4);
    EXPECT_EQ(uint32_t(ping_result_get(PING_RESULT_HOST)), 0x0ae70002u);
}

// What the peer receives: four echo requests of 72 bytes, byte for byte.
TEST_F(PingWire, EchoRequestsCarryTheirFieldsAndPayload) {
    if (IsSkipped()) return;
    // The raw socket delivers the IP header too, so the script drops (first byte & 15) * 4 bytes
    // and then keeps type 8 only. It must be ready before run(), or the first requests would be
    // missed.
    auto listener = start_peer(
        "python3 -c 'import socket\n"
        "s = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)\n"
        "print(\"ready\", flush=True)\n"
        "n = 0\n"
        "while n < 4:\n"
        "    d = s.recv(4096)\n"
        "    d = d[(d[0] & 15) * 4:]\n"
        "    if d[0] == 8:\n"
        "        print(\"req \" + d.hex() + \";\", flush=True)\n"
        "        n += 1\n'",
        "ready");
    const uint64_t before = plat_ticks();
    run();
    const uint64_t after = plat_ticks();
    for (int seq = 0; seq < 4; ++seq) ASSERT_TRUE(listener->expect(";", 30000)) << listener->output();
    const std::string& out = listener->output();
    size_t end = 0;
    for (int seq = 0; seq < 4; ++seq) {
        // Each search starts at the previous record's semicolon, so the records are taken in order
        // of arrival.
        const size_t at = out.find("req ", end) + 4;
        end = out.find(';', at);
        std::vector<uint8_t> req;
        for (size_t i = at; i + 1 < end; i += 2) req.push_back(uint8_t(std::stoi(out.substr(i, 2), nullptr, 16)));
        ASSERT_EQ(req.size(), 72u) << seq;
        EXPECT_EQ(req[0], 8);
        EXPECT_EQ(req[1], 0);
        // Summing a message with its own correct checksum in place gives ffff, whose complement is
        // 0.
        EXPECT_EQ(ping_checksum(req.data(), int(req.size())), 0) << "the checksum covers all 72 bytes";
        EXPECT_EQ(req[4], 0x34);
        EXPECT_EQ(req[5], 0x12);
        EXPECT_EQ(req[6], seq) << "sequence, least significant byte first";
        EXPECT_EQ(req[7], 0);
        uint64_t stamp = 0;
        // The stamp is the eight bytes at 8 to 15, least significant first, so the loop starts
        // from the last. It must lie between the ticks read around run().
        for (int k = 7; k >= 0; --k) stamp = stamp << 8 | req[size_t(8 + k)];
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
        // The 14 words fill bytes 16 to 71. Word w holds 8 + 4 * w, low byte first: 8 in the
        // first, 60 in the last.
        for (size_t w = 0; w < 14; ++w) {
            const uint8_t want[4] = {uint8_t(8 + 4 * w), 0, 0, 0};
            EXPECT_TRUE(std::equal(want, want + 4, req.begin() + long(16 + 4 * w))) << "word " << w;
        }
    }
}

TEST_F(PingWire, SilentHostLosesEveryRequest) {
    // The peer's kernel still answers ARP but ignores echo requests, so the loss comes from
    // silence and not from an unreachable host.
    ASSERT_EQ(nstest::sh(host_.in_host("sysctl -w net.ipv4.icmp_echo_ignore_all=1")), 0);
    plat_clock_set_scale(20);
    std::string out = run();
    EXPECT_NE(out.find("Sent 4 packets, received 0 OK, lost 4 packets\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("bytes from"), std::string::npos) << out;
    // Losing every packet is no error of ping_run, which run() still expects to return 0; the loss
    // shows only in the results.
    EXPECT_EQ(ping_result_get(PING_RESULT_SUCCESS), 0);
    EXPECT_EQ(ping_result_get(PING_RESULT_RECEIVED), 0);
}

}  // namespace
