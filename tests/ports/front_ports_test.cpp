// Front-panel ports: the user-port map, the test hooks, and attaching.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <vector>

#include "sim/ports/front_ports.h"
#include "sim/switchchip/switch_chip.h"
#include "tests/support/test_board.h"
#include "tests/system/netns_host.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Expects six-byte addresses, which puts the type at bytes 12 and 13, high byte first: 0x88B5
// becomes 0x88, 0xB5. The rest is filler up to 60 bytes, the shortest Ethernet frame without its
// check sequence.
Bytes frame(const Bytes& da, const Bytes& sa, uint16_t type) {
    Bytes b = da;
    b.insert(b.end(), sa.begin(), sa.end());
    b.push_back(static_cast<uint8_t>(type >> 8));
    b.push_back(static_cast<uint8_t>(type));
    b.resize(60, 0x5A);
    return b;
}

// The cases fit two interleaved rows: user port 12 is chip port 2 * 12 - 1 = 23, and user port 24
// is 2 * (24 - 13) = 22. Ports 25 and 26 keep their numbers, and the numbers just outside 1 to 26
// give -1.
TEST(FrontPorts, UserPortMapOfTheProductBoard) {
    struct {
        int user, chip;
    } cases[] = {{1, 1}, {2, 3}, {12, 23}, {13, 0}, {14, 2}, {24, 22}, {25, 25}, {26, 26}, {0, -1}, {27, -1}};
    for (auto& c : cases) {
        EXPECT_EQ(sim::user_port_to_chip(c.user), c.chip) << c.user;
        if (c.chip >= 0) {
            EXPECT_EQ(sim::chip_port_to_user(c.chip), c.user) << c.chip;
        }
    }
    EXPECT_EQ(sim::chip_port_to_user(24), -1);  // the management port has no user port
}

TEST(FrontPorts, UnattachedPortsHaveNoLink) {
    testsupport::TestBoard tb;
    for (unsigned p = 0; p < 27; ++p)
        if (p != 24) {
            EXPECT_FALSE(tb.board().switch_chip().port_status(p).link) << p;
        }
    EXPECT_TRUE(tb.board().switch_chip().port_status(24).link);
}

// Chip ports 0 to 26 without 24 make 26 linked ports, so a broadcast from one of them must come
// out of the other 25. The results are read straight after inject, with no waiting.
TEST(FrontPorts, InjectAndCaptureByUserPort) {
    testsupport::TestBoard tb;
    auto& chip = tb.board().switch_chip();
    auto& fp = tb.board().front_ports();
    for (unsigned p = 0; p < 27; ++p)
        if (p != 24) chip.set_link(p, true, p >= 25 ? 1000 : 100);
    // A multiset, so a port that gets the same frame twice shows up in the count.
    std::multiset<int> out;
    fp.set_capture([&](int up, const uint8_t*, size_t) { out.insert(up); });
    Bytes bc = frame({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 0, 0, 0, 0, 1}, 0x0800);
    fp.inject(13, bc.data(), bc.size());
    EXPECT_EQ(out.size(), 25u);
    EXPECT_EQ(out.count(13), 0u);
    EXPECT_EQ(out.count(26), 1u);
    // The unicast answer goes back to user port 13 alone.
    out.clear();
    // Its destination is the source address of the broadcast, which the chip has seen on user port
    // 13. Had the chip not learnt it, the frame would be flooded as well.
    Bytes uc = frame({2, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 0, 2}, 0x0800);
    fp.inject(5, uc.data(), uc.size());
    EXPECT_EQ(out, (std::multiset<int>{13}));
}

TEST(FrontPorts, ReservedMulticastReachesTheManagementWireWithItsSourcePort) {
    testsupport::TestBoard tb;
    auto& chip = tb.board().switch_chip();
    // Chip port 0 is user port 13, where the frame is injected below.
    chip.set_link(0, true);
    // What the chip initialisation programs: managed mode, port 24 the
    // frame management port, BPDUs to it.
    chip.set_reg("SWMODE", 0, 0x03);
    chip.set_reg("GMNGCFG", 0, 0x82);
    std::vector<Bytes> cpu;
    chip.set_mgmt_tx([&](const uint8_t* f, size_t n) { cpu.push_back(Bytes(f, f + n)); });
    // The destination is the bridge group address. The bytes after the type field are filler, so
    // nothing but the header can mark this frame as a BPDU.
    Bytes bpdu = frame({0x01, 0x80, 0xC2, 0, 0, 0}, {2, 0, 0, 0, 0, 9}, 0x0026);
    tb.board().front_ports().inject(13, bpdu.data(), bpdu.size());
    ASSERT_EQ(cpu.size(), 1u);
    // The tag sits right after the two addresses, at byte 12. 0x3C is 60, the length that frame()
    // gives, and the zeros at the end agree with chip port 0.
    EXPECT_EQ(Bytes(cpu[0].begin() + 12, cpu[0].begin() + 18), (Bytes{0x88, 0x74, 0x00, 0x3C, 0x00, 0x00}));
}

TEST(FrontPorts, AttachRefusesBadPortsAndInterfaces) {
    testsupport::TestBoard tb;
    auto& fp = tb.board().front_ports();
    std::string err;
    // Port 0 is outside the map, so the error must be about the port, whatever the interface.
    EXPECT_FALSE(fp.attach(0, "lo", &err));
    EXPECT_NE(err.find("no such user port"), std::string::npos) << err;
    EXPECT_FALSE(fp.attach(3, "nosuchif0", &err));
    EXPECT_NE(err.find("port 3: nosuchif0"), std::string::npos) << err;
    EXPECT_FALSE(fp.attached(3));
}

// A packet socket bound to `ifname` (in this thread's namespace); -1 on failure.
int bound_socket(const char* ifname) {
    int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    sockaddr_ll sa{};
    sa.sll_family = AF_PACKET;
    sa.sll_protocol = htons(ETH_P_ALL);
    sa.sll_ifindex = static_cast<int>(if_nametoindex(ifname));
    // if_nametoindex gives 0 for an unknown name, and a packet socket bound to index 0 would
    // listen on every interface, so 0 counts as a failure.
    if (fd >= 0 && (sa.sll_ifindex == 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// Two ports wired to veth pairs: a burst crosses the board (handed from
// the receive thread to the transmit thread) and a lone frame after it
// (sent by the receive thread itself), every frame once and in order.
TEST(FrontPorts, WiredBurstAndLoneFrameCrossInOrder) {
    std::string ip;
    // Comes before the board and the sockets, because interfaces are looked up in the namespace
    // the thread is in at that time. A non-empty answer is the reason it could not be entered, and
    // skips the test.
    std::string why = nstest::enter_lab_namespace(&ip, nullptr);
    if (!why.empty()) GTEST_SKIP() << why;
    // Makes fpa0 with fpa1 and fpb0 with fpb1. The board gets the ends in 0; the test plays the
    // hosts on the ends in 1.
    for (const char* pair : {"fpa", "fpb"}) {
        const std::string a = std::string(pair) + "0", b = std::string(pair) + "1";
        ASSERT_EQ(nstest::sh(ip + " link add " + a + " type veth peer name " + b), 0);
        for (const std::string& i : {a, b}) {
            // Set before the link goes up, to keep the kernel's own IPv6 traffic off the wires.
            nstest::sh("sysctl -q -w net.ipv6.conf." + i + ".disable_ipv6=1");
            ASSERT_EQ(nstest::sh(ip + " link set " + i + " up"), 0);
        }
    }
    testsupport::TestBoard tb;
    auto& fp = tb.board().front_ports();
    auto& chip = tb.board().switch_chip();
    std::string err;
    ASSERT_TRUE(fp.attach(1, "fpa0", &err)) << err;
    ASSERT_TRUE(fp.attach(2, "fpb0", &err)) << err;
    ASSERT_TRUE(fp.start(&err)) << err;
    // Both links must be up before anything is sent, or the first frames of the burst could be
    // lost.
    ASSERT_TRUE(testsupport::eventually([&] {
        return chip.port_status(sim::user_port_to_chip(1)).link && chip.port_status(sim::user_port_to_chip(2)).link;
    }));
    const int tx = bound_socket("fpa1"), rx = bound_socket("fpb1");
    ASSERT_GE(tx, 0);
    ASSERT_GE(rx, 0);
    constexpr unsigned kBurst = 100;
    const Bytes sa = {2, 0, 0, 0, 0x71, 1};
    std::vector<Bytes> frames;
    // Runs to kBurst inclusive: frames 0 to 99 are the burst and frame 100 is the lone one.
    for (unsigned i = 0; i <= kBurst; ++i) {
        frames.push_back(frame({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, sa, 0x88B5));
        // The first byte after the type carries the sequence number, so kBurst must stay at or
        // below 255.
        frames.back()[14] = static_cast<uint8_t>(i);
    }
    // Sized up front, since each message keeps a pointer into iov and each iov a pointer into
    // frames; neither may move before sendmmsg returns.
    std::vector<iovec> iov(kBurst);
    std::vector<mmsghdr> msgs(kBurst);
    for (unsigned i = 0; i < kBurst; ++i) {
        iov[i] = iovec{frames[i].data(), frames[i].size()};
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    ASSERT_EQ(sendmmsg(tx, msgs.data(), kBurst, 0), static_cast<int>(kBurst));
    // What arrives on the far host: sequence numbers of our frames.
    std::vector<unsigned> seen;
    // `count` is the total in seen, not the number still to come. Poll waits at most 100 ms at a
    // time so that the 20 second limit is looked at again; when it runs out, seen stays short and
    // the final comparison fails.
    auto collect_until = [&](size_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        uint8_t b[2048];
        while (seen.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{rx, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            ssize_t n = recv(rx, b, sizeof b, MSG_DONTWAIT);
            // 15 bytes are needed for byte 14 to exist. Frames with another source or type are
            // passed over.
            if (n >= 15 && std::equal(sa.begin(), sa.end(), b + 6) && b[12] == 0x88 && b[13] == 0xB5) seen.push_back(b[14]);
        }
    };
    // The whole burst has to be across before the last frame is sent, otherwise that frame would
    // just join the burst and not travel alone.
    collect_until(kBurst);
    ASSERT_EQ(send(tx, frames[kBurst].data(), frames[kBurst].size(), 0), static_cast<ssize_t>(frames[kBurst].size()));
    collect_until(kBurst + 1);
    std::vector<unsigned> want;
    for (unsigned i = 0; i <= kBurst; ++i) want.push_back(i);
    // One comparison covers loss and order, and a repeated frame shows too, as it takes the place
    // of a later one.
    EXPECT_EQ(seen, want);
    fp.stop();
    close(tx);
    close(rx);
}

}  // namespace
