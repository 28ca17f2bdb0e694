// L2 address family over fake units: add with its CPU switch and merge,
// get, conversions both ways, deletes by logical port.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/lport/fake_units.h"

namespace {

using lporttest::fake;
using lporttest::FakeUnits;

const uint8_t MAC[6] = {0x00, 0x10, 0x18, 0x58, 0x36, 0x01};

// bcmx_l2_addr_init sets the whole record, so lport and flags are assigned after it; the other way
// round they would be wiped. Fields a test leaves alone are zero, and the VLAN is 1 throughout.
bcmx_l2_addr_t record(bcmx_lport_t lport, uint32_t flags = BCM_L2_STATIC) {
    bcmx_l2_addr_t r;
    bcmx_l2_addr_init(&r, MAC, 1);
    r.lport = lport;
    r.flags = flags;
    return r;
}

TEST_F(FakeUnits, InitClearsAllButMacAndVid) {
    bcmx_l2_addr_t r;
    // The 0x5a fill makes a field that the init skips show up as non-zero; an unfilled stack
    // record could be zero by chance.
    std::memset(&r, 0x5a, sizeof r);
    bcmx_l2_addr_init(&r, MAC, 7);
    EXPECT_EQ(std::memcmp(r.mac, MAC, 6), 0);
    EXPECT_EQ(r.vid, 7);
    EXPECT_EQ(r.lport, 0) << "logical port 0, not -1";
    // The OR of the five fields is 0 only if each of them is 0, so one expectation covers them
    // all.
    EXPECT_EQ(r.flags | uint32_t(r.tgid) | uint32_t(r.rtag) | uint32_t(r.cos_dst) | uint32_t(r.unit), 0u);
}

TEST_F(FakeUnits, AddToTheCpuPortUsesEachUnitsOwnCpuPort) {
    attach_units(2);
    bcmx_l2_addr_t r = record(BCMX_LPORT_CPU);
    r.cos_dst = 7;
    EXPECT_EQ(bcmx_l2_addr_add(&r, nullptr), 0);
    ASSERT_EQ(fake[0].added.size(), 1u);
    ASSERT_EQ(fake[1].added.size(), 1u);
    // BCMX_LPORT_CPU names no single chip port. The same record turns into port 24 of module 0 on
    // unit 0 and port 5 of module 1 on unit 1, while cos_dst and flags pass through unchanged.
    EXPECT_EQ(fake[0].added[0].port, 24);
    EXPECT_EQ(fake[0].added[0].modid, 0);
    EXPECT_EQ(fake[1].added[0].port, 5);
    EXPECT_EQ(fake[1].added[0].modid, 1);
    EXPECT_EQ(fake[1].added[0].cos_dst, 7);
    EXPECT_EQ(fake[1].added[0].flags, BCM_L2_STATIC);
}

TEST_F(FakeUnits, AddSkipsUnitsWithoutCpuPortAndFailsWhenNoneTookIt) {
    bcm_port_config_t no_cpu = lporttest::config_small();
    // Without a CPU port the record cannot be expressed for unit 0, so the unit is passed over. As
    // it is the only unit, nobody stored the address, and the add must not report 0.
    no_cpu.cpu = 0;
    plug(0, no_cpu);
    ASSERT_EQ(bcmx_unit_attach(0), 0);
    bcmx_l2_addr_t r = record(BCMX_LPORT_CPU);
    EXPECT_EQ(bcmx_l2_addr_add(&r, nullptr), BCM_E_FAIL);
    EXPECT_TRUE(fake[0].added.empty());
}

TEST_F(FakeUnits, AddMergesTheUnitsAnswers) {
    // One unit has to accept the record, or the result is BCM_E_FAIL whatever codes came back.
    // Once a unit has accepted, BCM_E_UNAVAIL from another is dropped, but a real refusal such as
    // BCM_E_PARAM is still reported.
    struct {
        int a, b, want;
    } cases[] = {
        {BCM_E_UNAVAIL, 0, 0},
        {BCM_E_PARAM, 0, BCM_E_PARAM},
        {BCM_E_UNAVAIL, BCM_E_UNAVAIL, BCM_E_FAIL},
        {BCM_E_FULL, BCM_E_PARAM, BCM_E_FAIL},
    };
    for (auto c : cases) {
        // Each case needs the fixture reset: units that are still attached cannot be attached
        // again, and the list of added records would carry over, breaking the size check of 1.
        SetUp();
        attach_units(2);
        fake[0].add_rv = c.a;
        fake[1].add_rv = c.b;
        bcmx_l2_addr_t r = record(3);
        EXPECT_EQ(bcmx_l2_addr_add(&r, nullptr), c.want) << c.a << " " << c.b;
        // A port-form record goes to every unit with the port's module id.
        ASSERT_EQ(fake[1].added.size(), 1u);
        // Logical port 3 lies on unit 0, whose module id is 0, so unit 1 is given module 0 as well
        // and not its own id 1.
        EXPECT_EQ(fake[1].added[0].modid, 0);
        EXPECT_EQ(fake[1].added[0].port, 3);
    }
    SetUp();
    attach_units(2);
    // Two units use up logical ports 0 to 31, so 500 maps to nothing and the record is rejected
    // before a unit sees it.
    bcmx_l2_addr_t bad = record(500);
    EXPECT_EQ(bcmx_l2_addr_add(&bad, nullptr), BCM_E_FAIL) << "every conversion fails";
    EXPECT_TRUE(fake[0].added.empty());
}

TEST_F(FakeUnits, GetOfAnUnknownAddressLeavesTheRecordUntouched) {
    attach_units(2);
    bcmx_l2_addr_t out;
    std::memset(&out, 0x33, sizeof out);
    const bcmx_l2_addr_t before = out;
    EXPECT_EQ(bcmx_l2_addr_get(MAC, 1, &out, nullptr), BCM_E_NOT_FOUND);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    // Unit 1 is left as it was, so its answer comes after the BCM_E_PARAM of unit 0 and must not
    // hide it.
    fake[0].get_rv = BCM_E_PARAM;
    EXPECT_EQ(bcmx_l2_addr_get(MAC, 1, &out, nullptr), BCM_E_PARAM);
    // A unit that answers wins over an earlier failure.
    fake[1].get_rv = 0;
    bcm_l2_addr_init(&fake[1].entry, MAC, 1);
    fake[1].entry.modid = 1;
    fake[1].entry.port = 2;
    fake[1].entry.cos_dst = 3;
    fake[1].entry.lport_word = 9;
    EXPECT_EQ(bcmx_l2_addr_get(MAC, 1, &out, nullptr), 0);
    // Module 1 is unit 1, whose logical ports start at 27, so its port 2 gives 27 + 2 = 29.
    EXPECT_EQ(out.lport, 29);
    EXPECT_EQ(out.cos_dst, 3);
    EXPECT_EQ(out.reserved, 9);
    // The record does not tell which unit answered: it was unit 1, yet unit stays 0. The change
    // callbacks differ here, as they do fill in the unit.
    EXPECT_EQ(out.unit, 0);
}

TEST_F(FakeUnits, ReadBackFormsOfTheChipRecord) {
    attach_units(1);
    // The chip record carries tgid 2, rtag 3 and l2mc_index 4 in every case, so a 0 in those
    // columns means the flags kept the field from being copied. Multicast is decided before trunk
    // membership. Module 5 belongs to no attached unit, hence the BCM_E_NOT_FOUND.
    struct {
        uint32_t flags;
        int modid, port;
        int rv;
        bcmx_lport_t lport;
        int tgid, rtag, l2mc;
    } cases[] = {
        {BCM_L2_TRUNK_MEMBER, 0, 0, 0, -1, 2, 3, 0},
        {BCM_L2_MCAST | BCM_L2_TRUNK_MEMBER, 0, 0, 0, -1, 0, 0, 4},
        {0, 0, 7, 0, 7, 0, 0, 0},
        {0, 5, 7, BCM_E_NOT_FOUND, -1, 0, 0, 0},
    };
    for (auto c : cases) {
        bcm_l2_addr_t b;
        bcm_l2_addr_init(&b, MAC, 1);
        b.flags = c.flags;
        b.modid = c.modid;
        b.port = c.port;
        b.tgid = 2;
        b.rtag = 3;
        b.l2mc_index = 4;
        b.cos_dst = 6;
        bcmx_l2_addr_t x;
        EXPECT_EQ(bcmx_l2_addr_from_bcm(&x, nullptr, &b), c.rv) << c.flags;
        EXPECT_EQ(x.lport, c.lport);
        EXPECT_EQ(x.tgid, c.tgid);
        EXPECT_EQ(x.rtag, c.rtag);
        EXPECT_EQ(x.l2mc_index, c.l2mc);
        // An lport of -1 alone is no error: trunk and multicast records return 0 and keep cos_dst
        // 6.
        EXPECT_EQ(x.cos_dst, c.rv == 0 ? 6 : 0) << "cleared after a failed mapping";
    }
}

TEST_F(FakeUnits, PortBlockListsCrossBothWays) {
    attach_units(2);
    bcmx_lplist_t block{};
    bcmx_lplist_add(&block, 4);
    bcmx_lplist_add(&block, BCMX_LPORT_CPU);
    bcmx_lplist_add(&block, 28);
    bcm_l2_addr_t b;
    bcmx_l2_addr_t x = record(3);
    ASSERT_EQ(bcmx_l2_addr_to_bcm(0, &b, &x, &block), 0);
    // Seen from unit 0 the CPU entry becomes port 24. Logical port 28 is port 1 of unit 1, so it
    // adds no bit here.
    EXPECT_EQ(b.block_pbmp, lporttest::port(4) | lporttest::port(24));
    b.block_pbmp = lporttest::port(4) | lporttest::port(1);
    // The list is replaced, not extended: its three old entries are gone and the two ports of the
    // bitmap stand in ascending order.
    ASSERT_EQ(bcmx_l2_addr_from_bcm(&x, &block, &b), 0);
    ASSERT_EQ(block.last, 1);
    EXPECT_EQ(block.ports[0], 1);
    EXPECT_EQ(block.ports[1], 4);
    bcmx_lplist_free(&block);
}

TEST_F(FakeUnits, DeleteByAnInvalidPortCallsNoUnit) {
    attach_units(2);
    EXPECT_EQ(bcmx_l2_addr_delete_by_port(700, 0), BCM_E_PORT);
    EXPECT_TRUE(fake[0].calls.empty());
    EXPECT_EQ(bcmx_l2_addr_delete_by_port(3, 0), 0);
    // Port 3 is on unit 0, but unit 1 may hold an entry for it too, since adds go to every unit.
    EXPECT_EQ(fake[1].calls, std::vector<std::string>{"delete_by_port"});
}

TEST_F(FakeUnits, BpduCountIsTheSmallestPositiveCount) {
    // Only positive answers enter the minimum, so {4, 0} gives 4 and not 0. If none is positive
    // the result is 0, and a unit's error code never reaches the caller.
    struct {
        int a, b, want;
    } cases[] = {{3, 2, 2}, {0, BCM_E_UNAVAIL, 0}, {4, 0, 4}};
    for (auto c : cases) {
        SetUp();
        attach_units(2);
        fake[0].answer = c.a;
        fake[1].answer = c.b;
        EXPECT_EQ(bcmx_l2_bpdu_count(), c.want);
    }
}

// The chip has no tunnel addresses: its -16 is not a failure, so the
// wrappers report success; a unit that does refuse is reported, and every
// unit is still asked.
int f_tunnel(int unit, ...) {
    lporttest::called(unit, "tunnel");
    return fake[unit].answer;
}

TEST_F(FakeUnits, TunnelWrappersAskEveryUnitAndPassOverAMissingOperation) {
    const uint8_t mac[6] = {0x00, 0x10, 0x18, 0x00, 0x00, 0x01};
    attach_units(2);
    EXPECT_EQ(bcmx_l2_tunnel_add(mac, 1), 0);
    EXPECT_EQ(bcmx_l2_tunnel_delete(mac, 1), 0);
    EXPECT_EQ(bcmx_l2_tunnel_delete_all(), 0);
    // The direct unit call still returns BCM_E_UNAVAIL, which shows that the three zeros above are
    // made by the bcmx wrappers.
    EXPECT_EQ(bcm_l2_tunnel_add(0, mac, 1), BCM_E_UNAVAIL);

    table_.op[BCM_SLOT_l2_tunnel_add] = bcm_op_t(f_tunnel);
    table_.op[BCM_SLOT_l2_tunnel_delete] = bcm_op_t(f_tunnel);
    table_.op[BCM_SLOT_l2_tunnel_delete_all] = bcm_op_t(f_tunnel);
    struct {
        // The last real failure wins, so BCM_E_PARAM followed by BCM_E_FULL gives BCM_E_FULL.
        int a, b, want;
    } cases[] = {{0, 0, 0}, {BCM_E_PARAM, 0, BCM_E_PARAM}, {BCM_E_PARAM, BCM_E_FULL, BCM_E_FULL},
                 {BCM_E_UNAVAIL, BCM_E_UNAVAIL, 0}};
    for (auto c : cases) {
        fake[0].answer = c.a;
        fake[1].answer = c.b;
        // The unary plus turns each capture-free lambda into a plain function pointer; without it
        // the three would have different types and could not share one loop. The null address will
        // do because f_tunnel reads nothing but the unit.
        for (int (*op)() : {+[] { return bcmx_l2_tunnel_add(nullptr, 0); }, +[] { return bcmx_l2_tunnel_delete(nullptr, 0); },
                            +[] { return bcmx_l2_tunnel_delete_all(); }}) {
            fake[0].calls.clear();
            fake[1].calls.clear();
            EXPECT_EQ(op(), c.want);
            EXPECT_EQ(fake[0].calls, std::vector<std::string>{"tunnel"});
            EXPECT_EQ(fake[1].calls, std::vector<std::string>{"tunnel"});
        }
    }
}

}  // namespace
