// Front-panel ports: the user-port map, the test hooks, and attaching.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "sim/ports/front_ports.h"
#include "sim/switchchip/switch_chip.h"
#include "tests/support/test_board.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes frame(const Bytes& da, const Bytes& sa, uint16_t type) {
    Bytes b = da;
    b.insert(b.end(), sa.begin(), sa.end());
    b.push_back(static_cast<uint8_t>(type >> 8));
    b.push_back(static_cast<uint8_t>(type));
    b.resize(60, 0x5A);
    return b;
}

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

TEST(FrontPorts, InjectAndCaptureByUserPort) {
    testsupport::TestBoard tb;
    auto& chip = tb.board().switch_chip();
    auto& fp = tb.board().front_ports();
    for (unsigned p = 0; p < 27; ++p)
        if (p != 24) chip.set_link(p, true, p >= 25 ? 1000 : 100);
    std::multiset<int> out;
    fp.set_capture([&](int up, const uint8_t*, size_t) { out.insert(up); });
    Bytes bc = frame({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 0, 0, 0, 0, 1}, 0x0800);
    fp.inject(13, bc.data(), bc.size());
    EXPECT_EQ(out.size(), 25u);
    EXPECT_EQ(out.count(13), 0u);
    EXPECT_EQ(out.count(26), 1u);
    // The unicast answer goes back to user port 13 alone.
    out.clear();
    Bytes uc = frame({2, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 0, 2}, 0x0800);
    fp.inject(5, uc.data(), uc.size());
    EXPECT_EQ(out, (std::multiset<int>{13}));
}

TEST(FrontPorts, ReservedMulticastReachesTheManagementWireWithItsSourcePort) {
    testsupport::TestBoard tb;
    auto& chip = tb.board().switch_chip();
    chip.set_link(0, true);
    // What the chip initialisation programs: managed mode, port 24 the
    // frame management port, BPDUs to it.
    chip.set_reg("SWMODE", 0, 0x03);
    chip.set_reg("GMNGCFG", 0, 0x82);
    std::vector<Bytes> cpu;
    chip.set_mgmt_tx([&](const uint8_t* f, size_t n) { cpu.push_back(Bytes(f, f + n)); });
    Bytes bpdu = frame({0x01, 0x80, 0xC2, 0, 0, 0}, {2, 0, 0, 0, 0, 9}, 0x0026);
    tb.board().front_ports().inject(13, bpdu.data(), bpdu.size());
    ASSERT_EQ(cpu.size(), 1u);
    EXPECT_EQ(Bytes(cpu[0].begin() + 12, cpu[0].begin() + 18), (Bytes{0x88, 0x74, 0x00, 0x3C, 0x00, 0x00}));
}

TEST(FrontPorts, AttachRefusesBadPortsAndInterfaces) {
    testsupport::TestBoard tb;
    auto& fp = tb.board().front_ports();
    std::string err;
    EXPECT_FALSE(fp.attach(0, "lo", &err));
    EXPECT_NE(err.find("no such user port"), std::string::npos) << err;
    EXPECT_FALSE(fp.attach(3, "nosuchif0", &err));
    EXPECT_NE(err.find("port 3: nosuchif0"), std::string::npos) << err;
    EXPECT_FALSE(fp.attached(3));
}

}  // namespace
