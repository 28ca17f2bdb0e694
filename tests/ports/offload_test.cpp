// What the front ports do with the work a Linux interface left to its
// hardware: GSO frames cut into their segments, partial checksums finished,
// the tag the kernel took off put back. Frames written out byte by byte;
// the expected segments were built and checksummed by another stack.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/ports/offload.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes hex(const std::string& h) {
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}

// What offload_frames hands on for `in`, as hex strings.
std::vector<std::string> run(const sim::VnetHeader& vh, Bytes in, sim::OffloadTag tag = {}) {
    const size_t len = in.size();
    in.resize(len + 4);
    std::vector<std::string> out;
    size_t n = sim::offload_frames(vh, in.data(), len, in.size(), tag,
                                   [](void* ctx, const uint8_t* f, size_t flen) {
                                       std::string s;
                                       char b[3];
                                       for (size_t i = 0; i < flen; ++i) {
                                           std::snprintf(b, sizeof b, "%02x", f[i]);
                                           s += b;
                                       }
                                       static_cast<std::vector<std::string>*>(ctx)->push_back(s);
                                   },
                                   &out);
    EXPECT_EQ(n, out.size());
    return out;
}

sim::VnetHeader vnet(uint8_t flags, uint8_t type, uint16_t gso_size, uint16_t csum_start, uint16_t csum_offset) {
    sim::VnetHeader h;
    h.flags = flags;
    h.gso_type = type;
    h.gso_size = gso_size;
    h.csum_start = csum_start;
    h.csum_offset = csum_offset;
    return h;
}

// IPv4 TCP, 10 payload bytes, flags CWR|PSH|FIN|ACK, ID 0x100; the checksum
// field holds what the sender left there.
const char* kV4 =
    "02000000000202000000000108004500003201004000400625c40a0000010a0000029c401451000003e80000000750990200123400003031"
    "3233343536373839";
// The same with an 802.1Q tag (VLAN 5) in the frame's bytes.
const char* kV4Tagged =
    "0200000000020200000000018100000508004500003201004000400625c40a0000010a0000029c401451000003e80000000750990200dfb4"
    "000030313233343536373839";
// IPv6 TCP, 10 payload bytes, sequence 0xFFFFFFFE (it wraps), PSH|ACK.
const char* kV6 =
    "02000000000202000000000186dd60000000001e0640fd000000000000000000000000000001fd0000000000000000000000000000029c"
    "411451fffffffe0000000950180100ff19000030313233343536373839";
// UDP over IPv4, 10 payload bytes, ID 7.
const char* kU4 = "02000000000202000000000108004500002600070000401166be0a0000010a000002138817700012bbc530313233343536373839";

TEST(PortOffload, GsoFramesAreCutIntoTheSegmentsTheyStandFor) {
    const struct {
        const char* name;
        sim::VnetHeader vh;
        const char* in;
        sim::OffloadTag tag;
        std::vector<std::string> want;
    } cases[] = {
        {"IPv4 TCP with ECN: CWR on the first, FIN and PSH on the last, IDs count up",
         vnet(sim::kVnetNeedsCsum, sim::kGsoTcpV4 | sim::kGsoEcn, 4, 34, 16),
         kV4,
         {},
         {"02000000000202000000000108004500002c01004000400625ca0a0000010a0000029c401451000003e8000000075090020082690000"
          "30313233",
          "02000000000202000000000108004500002c01014000400625c90a0000010a0000029c401451000003ec00000007501002007add0000"
          "34353637",
          "02000000000202000000000108004500002a01024000400625ca0a0000010a0000029c401451000003f00000000750190200ad050000"
          "3839"}},
        {"IPv4 TCP with the tag in the frame",
         vnet(sim::kVnetNeedsCsum, sim::kGsoTcpV4 | sim::kGsoEcn, 4, 38, 16),
         kV4Tagged,
         {},
         {"0200000000020200000000018100000508004500002c01004000400625ca0a0000010a0000029c401451000003e800000007509002"
          "008269000030313233",
          "0200000000020200000000018100000508004500002c01014000400625c90a0000010a0000029c401451000003ec00000007501002"
          "007add000034353637",
          "0200000000020200000000018100000508004500002a01024000400625ca0a0000010a0000029c401451000003f000000007501902"
          "00ad0500003839"}},
        {"IPv4 TCP with the tag the kernel took off put back in each segment",
         vnet(sim::kVnetNeedsCsum, sim::kGsoTcpV4 | sim::kGsoEcn, 4, 34, 16),
         kV4,
         {true, 0x8100, 5},
         {"0200000000020200000000018100000508004500002c01004000400625ca0a0000010a0000029c401451000003e800000007509002"
          "008269000030313233",
          "0200000000020200000000018100000508004500002c01014000400625c90a0000010a0000029c401451000003ec00000007501002"
          "007add000034353637",
          "0200000000020200000000018100000508004500002a01024000400625ca0a0000010a0000029c401451000003f000000007501902"
          "00ad0500003839"}},
        {"IPv6 TCP, sequence wrapping, tag put back",
         vnet(sim::kVnetNeedsCsum, sim::kGsoTcpV6, 6, 54, 16),
         kV6,
         {true, 0x8100, 0x6064},
         {"0200000000020200000000018100606486dd60000000001a0640fd000000000000000000000000000001fd00000000000000000000"
          "00000000029c411451fffffffe00000009501001006d960000303132333435",
          "0200000000020200000000018100606486dd6000000000180640fd000000000000000000000000000001fd00000000000000000000"
          "00000000029c41145100000004000000095018010095b4000036373839"}},
        {"UDP over IPv4: each segment a datagram of its own",
         vnet(sim::kVnetNeedsCsum, sim::kGsoUdpL4, 6, 34, 6),
         kU4,
         {},
         {"02000000000202000000000108004500002200070000401166c20a0000010a00000213881770000e2a3e303132333435",
          "02000000000202000000000108004500002000080000401166c30a0000010a00000213881770000c526b36373839"}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.vh, hex(c.in), c.tag), c.want) << c.name;
}

TEST(PortOffload, PartialChecksumsAreFinished) {
    // IPv4 TCP, 5 payload bytes; the field holds the pseudo-header's sum.
    const char* in =
        "02000000000202000000000108004500002d00094000400626c00a0000010a0000029c401451000000050000000750180200142200"
        "006162636465";
    const std::string done =
        "02000000000202000000000108004500002d00094000400626c00a0000010a0000029c401451000000050000000750180200bf6000"
        "006162636465";
    const sim::VnetHeader vh = vnet(sim::kVnetNeedsCsum, sim::kGsoNone, 0, 34, 16);
    EXPECT_EQ(run(vh, hex(in)), std::vector<std::string>{done});
    EXPECT_EQ(run(vh, hex(in), {true, 0x8100, 5}), std::vector<std::string>{done.substr(0, 24) + "81000005" + done.substr(24)});
    // Nothing left undone: the frame goes on as it came.
    EXPECT_EQ(run(sim::VnetHeader{}, hex(in)), std::vector<std::string>{in});
}

// A UDP datagram over IPv6 whose checksum computes to 0: the field must say
// 0xFFFF, since 0 means "no checksum", which an IPv6 receiver drops. The
// partial checksum finished whole and the datagram cut as one segment
// write the same.
TEST(PortOffload, AUdpChecksumOfZeroGoesOutAsAllOnes) {
    // fd00::1 port 5000 to fd00::2 port 6000, payload "01234567" and 0d fd;
    // the field holds the pseudo-header's sum.
    const char* in =
        "02000000000202000000000186dd6000000000121140fd000000000000000000000000000001fd0000000000000000000000000000"
        "02138817700012fa2730313233343536370dfd";
    const std::string done =
        "02000000000202000000000186dd6000000000121140fd000000000000000000000000000001fd0000000000000000000000000000"
        "02138817700012ffff30313233343536370dfd";
    const struct {
        const char* name;
        sim::VnetHeader vh;
    } cases[] = {
        {"partial checksum", vnet(sim::kVnetNeedsCsum, sim::kGsoNone, 0, 54, 6)},
        {"GSO of one segment", vnet(sim::kVnetNeedsCsum, sim::kGsoUdpL4, 1400, 54, 6)},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.vh, hex(in)), std::vector<std::string>{done}) << c.name;
}

TEST(PortOffload, FramesNoHardwareCouldHaveSentAreDropped) {
    Bytes frag = hex(kV4);
    frag[20] = 0x20;  // more fragments
    Bytes cut = hex(kV4);
    cut.resize(50);  // into the TCP header
    Bytes arp = hex(kV4);
    arp[12] = 0x08, arp[13] = 0x06;
    const struct {
        const char* name;
        sim::VnetHeader vh;
        Bytes in;
    } cases[] = {
        {"GSO size 0", vnet(sim::kVnetNeedsCsum, sim::kGsoTcpV4, 0, 34, 16), hex(kV4)},
        {"TCPv6 type over IPv4", vnet(sim::kVnetNeedsCsum, sim::kGsoTcpV6, 4, 34, 16), hex(kV4)},
        {"TCPv4 type over UDP", vnet(sim::kVnetNeedsCsum, sim::kGsoTcpV4, 4, 34, 16), hex(kU4)},
        {"UDP fragmentation offload", vnet(sim::kVnetNeedsCsum, 3, 4, 34, 6), hex(kU4)},
        {"checksum start off the transport header", vnet(sim::kVnetNeedsCsum, sim::kGsoTcpV4, 4, 30, 16), hex(kV4)},
        {"TCP header cut", vnet(sim::kVnetNeedsCsum, sim::kGsoTcpV4, 4, 34, 16), cut},
        {"IPv4 fragment", vnet(sim::kVnetNeedsCsum, sim::kGsoTcpV4, 4, 34, 16), frag},
        {"not IP", vnet(sim::kVnetNeedsCsum, sim::kGsoTcpV4, 4, 34, 16), arp},
        {"checksum beyond the frame", vnet(sim::kVnetNeedsCsum, sim::kGsoNone, 0, 60, 16), hex(kV4)},
        {"no Ethernet header", vnet(sim::kVnetNeedsCsum, sim::kGsoTcpV4, 4, 34, 16), Bytes(10, 0)},
    };
    for (const auto& c : cases) EXPECT_TRUE(run(c.vh, c.in).empty()) << c.name;
}

TEST(PortOffload, VnetHeaderIsReadInHostOrder) {
    uint8_t raw[sim::kVnetHeaderLen] = {1, 0x81};
    const uint16_t fields[] = {54, 1448, 34, 16};
    std::memcpy(raw + 2, fields, sizeof fields);
    sim::VnetHeader h;
    ASSERT_TRUE(sim::vnet_header_read(raw, sizeof raw, &h));
    EXPECT_EQ(h.flags, 1);
    EXPECT_EQ(h.gso_type, 0x81);
    EXPECT_EQ(h.hdr_len, 54);
    EXPECT_EQ(h.gso_size, 1448);
    EXPECT_EQ(h.csum_start, 34);
    EXPECT_EQ(h.csum_offset, 16);
    EXPECT_FALSE(sim::vnet_header_read(raw, sizeof raw - 1, &h));
}

}  // namespace
