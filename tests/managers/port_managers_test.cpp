// The port-lock manager, the QoS manager and MAC guard on the chip model:
// what each writes into the chip, read back from the model, and what a
// locked port does to frames.
#include <gtest/gtest.h>

#include <cstring>

#include "managers/lockport.h"
#include "managers/macguard.h"
#include "managers/qosmgr.h"
#include "switchapi/auth.h"
#include "switchapi/port.h"
#include "tests/managers/manager_fixture.h"

namespace {

using mgrtest::in_chip;
using mgrtest::ManagerTest;

// ---------------------------------------------------------------- port lock

class PortLock : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(lockport_init(), 0);
    }
    void TearDown() override {
        // Initialising again wipes modes and lists, so the next test does not inherit a lock. It
        // needs the unit still attached and so comes before the base TearDown.
        if (up_) lockport_init();
        ManagerTest::TearDown();
    }
    // The chip's security mode of a port below 16 and its learning limit.
    unsigned chip_mode(int port) { return unsigned(chip().reg("MAC_SEC_CON0") >> (3 * port)) & 7; }
    // The limit is the low 13 bits of a register that exists once per port, unlike the mode
    // register, which packs three bits for each port.
    unsigned chip_limit(int port) { return unsigned(chip().reg("PORT_MAX_LEARN", unsigned(port))) & 0x1fff; }
};

TEST_F(PortLock, FrontFastEthernetPortsHaveRecords) { EXPECT_EQ(lockport_port_count(), 24); }

TEST_F(PortLock, LimitedDynamicModeTakesAtMostTwentyFour) {
    const bcmx_lport_t lp = 3;
    ASSERT_EQ(lockport_mode_set(lp, LOCKPORT_MODE_DYNAMIC_LIMIT, 24), 0);
    // For port 3 the field is bits 9 to 11 of the register. The manager's mode 3 appears there as
    // 6, so the two numberings must not be mixed.
    EXPECT_EQ(chip_mode(lp), 6u);
    EXPECT_EQ(chip_limit(lp), 24u);
    int mode = -1, limit = -1;
    ASSERT_EQ(lockport_mode_get(lp, &mode, &limit), 0);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(limit, 24);
    // Both registers are kept whole, so a refused call that disturbed another port's bits would be
    // noticed as well.
    const uint64_t con = chip().reg("MAC_SEC_CON0"), learn = chip().reg("PORT_MAX_LEARN", lp);
    const struct {
        // One over the limit of 24, and a mode beyond either end of the range.
        int mode, limit;
    } refused[] = {{3, 25}, {5, 0}, {-1, 0}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.mode);
        EXPECT_EQ(lockport_mode_set(lp, r.mode, r.limit), -4);
        EXPECT_EQ(chip().reg("MAC_SEC_CON0"), con);
        EXPECT_EQ(chip().reg("PORT_MAX_LEARN", lp), learn);
        // The manager's own record must be as untouched as the chip: still mode 3 with limit 24.
        ASSERT_EQ(lockport_mode_get(lp, &mode, &limit), 0);
        EXPECT_EQ(mode, 3);
        EXPECT_EQ(limit, 24);
    }
    // Another mode keeps the limit to itself.
    ASSERT_EQ(lockport_mode_set(lp, LOCKPORT_MODE_STATIC_ACCEPT, 5), 0);
    EXPECT_EQ(chip_mode(lp), 4u);
    ASSERT_EQ(lockport_mode_get(lp, &mode, &limit), 0);
    EXPECT_EQ(mode, 1);
    // The 5 passed with the static mode is accepted but not kept; the limit reads back as 0.
    EXPECT_EQ(limit, 0);
}

TEST_F(PortLock, ListsHoldEachAddressOnce) {
    const uint8_t a[6] = {0x02, 0, 0, 0, 0, 0xa};
    ASSERT_EQ(lockport_maclist_add(5, a), 0);
    // A repeated address gives -8 and is not stored twice, as the count of 1 confirms.
    EXPECT_EQ(lockport_maclist_add(5, a), -8);
    EXPECT_EQ(lockport_maclist_count(5), 1);
    EXPECT_EQ(lockport_maclist_find(5, a), 1);
    // Each port has its own list, so an address on port 5 is unknown to port 7, and removing it
    // there gives -7 without touching port 5.
    EXPECT_EQ(lockport_maclist_find(7, a), 0);
    EXPECT_EQ(lockport_maclist_remove(7, a), -7);
    EXPECT_EQ(lockport_maclist_remove(5, a), 0);
    EXPECT_EQ(lockport_maclist_remove(5, a), -7);
    EXPECT_EQ(lockport_maclist_count(5), 0);
}

TEST_F(PortLock, StaticEntriesAreCountedOverAllPortsOrWithinOne) {
    // Two, none and four addresses on the first three records, newest first.
    const int per_port[] = {2, 0, 4};
    int total = 0;
    for (int p = 0; p < 3; ++p) {
        for (int k = 0; k < per_port[p]; ++k) {
            // Byte 4 carries the port and byte 5 the order of adding, so a returned MAC shows
            // where it came from.
            const uint8_t mac[6] = {0x02, 0, 0, 0, uint8_t(p), uint8_t(k)};
            ASSERT_EQ(lockport_maclist_add(p, mac), 0);
            ++total;
        }
    }
    // The total is handed to the manager by the caller, here 2 + 0 + 4 = 6. Success is 1 for this
    // call but 0 for the list calls above.
    ASSERT_EQ(lockport_static_count_set(total), 1);
    EXPECT_EQ(lockport_static_count_get(), 6);
    // Port -1 walks all ports in order. Indexes 0 and 1 fall on port 0, port 1 has none, and 2 to
    // 5 fall on port 2 as k = 3, 2, 1, 0, so index 3 gives k = 2. With port 2 named, counting
    // starts there and index 1 gives the same address.
    const struct {
        int index;
        bcmx_lport_t port;
        int found;
        uint8_t mac4, mac5;
    } cases[] = {
        {0, -1, 1, 0, 1}, {1, -1, 1, 0, 0}, {3, -1, 1, 2, 2}, {5, -1, 1, 2, 0}, {6, -1, 0, 0, 0},
        {1, 2, 1, 2, 2},  {4, 2, 0, 0, 0},  {0, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " on " << c.port);
        // Starts at a value that is no port, so a call that reports success without filling it in
        // fails the comparison.
        int port = -9;
        uint8_t mac[6] = {};
        ASSERT_EQ(lockport_static_get(c.index, c.port, &port, mac), c.found);
        if (!c.found) continue;
        // Port numbers were written into byte 4 of the MACs, so the expected byte doubles as the
        // expected port.
        EXPECT_EQ(port, c.mac4);
        EXPECT_EQ(mac[4], c.mac4);
        EXPECT_EQ(mac[5], c.mac5);
    }
}

// A static lock passes the listed source and drops the others.
TEST_F(PortLock, LockedPortDropsFramesFromUnlistedSources) {
    const int in = 5, out = 7;
    const uint8_t listed[6] = {0x02, 0, 0, 0, 0x55, 0x01};
    const uint8_t unlisted[6] = {0x02, 0, 0, 0, 0x55, 0x02};
    // The address is given to the chip's authentication list as well as to the manager's own list.
    // Both happen before the lock is set, so the listed source is never shut out.
    ASSERT_EQ(bcm_auth_mac_add(unit, in, const_cast<uint8_t*>(listed)), 0);
    ASSERT_EQ(lockport_maclist_add(in, listed), 0);
    ASSERT_EQ(lockport_mode_set(in, LOCKPORT_MODE_STATIC_ACCEPT, 0), 0);
    auto frame_from = [](const uint8_t* src, uint8_t mark) {
        pkttest::Frame f = pkttest::make_frame(pkttest::BCAST, 64, mark);
        // The source address takes bytes 6 to 11 of an Ethernet frame, right after the
        // destination.
        std::memcpy(f.data() + 6, src, 6);
        return f;
    };
    auto arrived = [&](uint8_t mark) {
        // Earlier captures may still be in the list, so each phase sends its own mark and looks
        // only for that one.
        for (const pkttest::Frame& f : captured_on(out))
            if (f.size() > 20 && f[20] == mark) return true;
        return false;
    };
    // Sends until `mark` arrives: a port's link may still be coming up
    // after link scan's first pass, and frames sent meanwhile are lost.
    auto sent_until_arrived = [&](std::initializer_list<std::pair<const uint8_t*, uint8_t>> frames, uint8_t mark) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            // All frames are sent again on every attempt and in the given order, so the unlisted
            // one always precedes the listed one that proves forwarding.
            for (const auto& [src, m] : frames) inject(in, frame_from(src, m));
            if (testsupport::eventually([&] { return arrived(mark); }, 200)) return true;
        }
        return false;
    };
    // The unlisted frame goes first; the listed one after it shows that
    // the port forwards, so the first one had its chance.
    ASSERT_TRUE(sent_until_arrived({{unlisted, 0xd1}, {listed, 0xa1}}, 0xa1)) << "the listed source passes";
    EXPECT_FALSE(arrived(0xd1)) << "the unlisted source is dropped";
    // Released: every source passes again.
    ASSERT_EQ(lockport_mode_set(in, LOCKPORT_MODE_NONE, 0), 0);
    // The same unlisted source gets a new mark, so the frame seen now cannot be one from the
    // locked phase.
    EXPECT_TRUE(sent_until_arrived({{unlisted, 0xd2}}, 0xd2));
}

// ---------------------------------------------------------------- QoS

class Qos : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        if (HasFatalFailure()) return;
        qosmgr_init();
    }
    // The port priority mask is the low 27 bits, one for each logical port from 0 to 26.
    uint32_t pri_pmask() { return uint32_t(chip().reg("QOS_CTL")) & 0x7ffffff; }
};

TEST_F(Qos, PortPriorityBitLandsInTheQosControlRegister) {
    // User port 2 is logical port 3.
    ASSERT_EQ(qos_port_mod_priority_by_index(1, 3), 1);
    // Index 1 means user port 2, which is logical port 3, so bit 3 is set. Index, user port and
    // logical port are three different numbers here.
    EXPECT_EQ(pri_pmask(), 1u << 3);
    int prio = -1;
    ASSERT_EQ(qosmgr_port_priority_get_by_index(1, &prio), 1);
    // The chip keeps a single bit per port, so the 3 that was set cannot be read back.
    EXPECT_EQ(prio, 1) << "a high priority is reported as 1";
    ASSERT_EQ(qos_port_mod_priority_by_index(0, 1), 1);  // user port 1, logical port 1
    EXPECT_EQ(pri_pmask(), (1u << 3) | (1u << 1));
    ASSERT_EQ(qos_port_mod_priority_by_index(1, 0), 1);
    // Clearing one port must leave the other's bit alone: 0x0a becomes 0x02.
    EXPECT_EQ(pri_pmask(), 1u << 1);
    ASSERT_EQ(qosmgr_port_priority_get_by_index(1, &prio), 1);
    EXPECT_EQ(prio, 0);
    // Taken before the two refused calls, a negative priority and an index past the last user
    // port, to show that neither writes the register.
    const uint32_t before = pri_pmask();
    EXPECT_EQ(qos_port_mod_priority_by_index(1, -1), 0);
    EXPECT_EQ(qos_port_mod_priority_by_index(26, 1), 0) << "no user port 27";
    EXPECT_EQ(pri_pmask(), before);
}

TEST_F(Qos, PrecedenceMapsItsEightCodePointsOnEveryPort) {
    // Precedence is the top three bits of the six-bit code point, so index 2 covers code points 16
    // to 23.
    ASSERT_EQ(qosmgr_tos_base_set_by_index(2, 6), 1);
    // The chip keeps one DSCP map for all its ports (read as port -1).
    for (int cp = 8; cp < 32; ++cp) {
        int mapcp = -1, prio = -1;
        ASSERT_EQ(bcm_port_dscp_map_get(unit, -1, cp, &mapcp, &prio), 0) << cp;
        // The loop also covers the groups on either side, 8 to 15 and 24 to 31, which must still
        // map to priority 0.
        EXPECT_EQ(prio, cp >= 16 && cp < 24 ? 6 : 0) << cp;
    }
    int level = -1;
    ASSERT_EQ(qosmgr_tos_base_get_by_index(2, &level), 1);
    // The chip holds the 6 unchanged; only the manager's getter folds it, to 3.
    EXPECT_EQ(level, 3);
    // There are eight precedences, 0 to 7, so index 8 is refused.
    EXPECT_EQ(qosmgr_tos_base_set_by_index(8, 1), 0);
}

TEST_F(Qos, StoredPrioritiesAreFoldedToFourLevels) {
    // Values 0 to 3 read back as they are, 4 and 5 fold to 2, and 6 and 7 fold to 3. For 8 the
    // getter reports 0 and leaves the output at -1.
    const struct {
        int prio, level, ok;
    } cases[] = {{0, 0, 1}, {3, 3, 1}, {4, 2, 1}, {5, 2, 1}, {6, 3, 1}, {7, 3, 1}, {8, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prio);
        qosmgr_dscp_base_set_by_index(10, c.prio);
        int level = -1;
        EXPECT_EQ(qosmgr_dscp_base_get_by_index(10, &level), c.ok);
        EXPECT_EQ(level, c.level);
    }
    // Code points have six bits, so 63 is the last valid index.
    EXPECT_EQ(qosmgr_dscp_base_set_by_index(64, 1), 0);
}

TEST_F(Qos, ModeChangesSwitchTheDscpMapping) {
    int mode = -1;
    ASSERT_EQ(qosmgr_mode_get(&mode), 1);
    ASSERT_EQ(mode, 0);
    // Setting the current mode again counts as success, not as an error.
    EXPECT_EQ(qosmgr_mode_set(0), 1) << "the mode in force";
    ASSERT_EQ(qosmgr_mode_set(1), 1);
    int map_mode = -1;
    ASSERT_EQ(bcm_port_dscp_map_mode_get(unit, 1, &map_mode), 0);
    EXPECT_NE(map_mode, 0);
    // Gives one code point a non-zero priority, so that the reset on leaving the mode can be seen.
    ASSERT_EQ(qosmgr_dscp_base_set_by_index(46, 7), 1);
    // Leaving DSCP-based mode maps every code point back to 0.
    ASSERT_EQ(qosmgr_mode_set(2), 1);
    int mapcp = -1, prio = -1;
    ASSERT_EQ(bcm_port_dscp_map_get(unit, -1, 46, &mapcp, &prio), 0);
    EXPECT_EQ(prio, 0);
    EXPECT_EQ(qosmgr_mode_set(4), 0);
    ASSERT_EQ(qosmgr_mode_get(&mode), 1);
    // The refused mode 4 must not replace the mode in force.
    EXPECT_EQ(mode, 2);
    ASSERT_EQ(qosmgr_mode_set(0), 1);
    ASSERT_EQ(bcm_port_dscp_map_mode_get(unit, 1, &map_mode), 0);
    EXPECT_EQ(map_mode, 0);
}

TEST_F(Qos, IpEntriesAreKeptUpTo128) {
    // A successful add returns the index of the new entry, so the results run from 0 to 127.
    for (int i = 0; i < QOSMGR_IP_ENTRIES; ++i) ASSERT_EQ(qosmgr_ip_base_add(0x0a000000u + uint32_t(i), 0xffffffffu, 3), i);
    EXPECT_EQ(qosmgr_ip_base_full(), 1);
    // A full table also returns 0, the same value as the index of the first entry. A caller has to
    // ask qosmgr_ip_base_full beforehand to tell the two apart.
    EXPECT_EQ(qosmgr_ip_base_add(0x0b000000u, 0xffffffffu, 3), 0);
    EXPECT_EQ(qosmgr_ip_base_cnt_get(), 128);
    ASSERT_EQ(qosmgr_ip_base_delete_by_index(0), 1);
    EXPECT_EQ(qosmgr_ip_base_cnt_get(), 127);
    uint32_t addr = 0, mask = 0;
    int prio = 0;
    ASSERT_EQ(qosmgr_ip_base_get_by_index(0, &addr, &mask, &prio), 1);
    // The entry added second has moved to index 0, because deleting closes the gap.
    EXPECT_EQ(addr, 0x0a000001u);
    EXPECT_EQ(qosmgr_ip_base_get_by_index(127, &addr, &mask, &prio), 0);
    // The entry first stored at index 5 is found at 4 after the shift, and index 127 is now past
    // the end.
    EXPECT_EQ(qosmgr_ip_base_find(0x0a000005u, 0xffffffffu), 4);
    EXPECT_EQ(qosmgr_ip_base_delete_by_index(127), 0);
}

// ---------------------------------------------------------------- MAC guard

class MacGuard : public ManagerTest {
protected:
    void TearDown() override {
        if (up_) {
            // Entries are removed from the front until the count is zero, and a failed call ends
            // the loop. The maximum is put back too, since one test lowers it and a later one
            // needs all 64 places.
            while (vyx_secmacmgr_l2addr_count_get() > 0) {
                bcmx_l2_addr_t a{};
                if (vyx_secmacmgr_l2addr_get(0, &a) != 1 || vyx_secmacmgr_l2addr_delete(&a) != 1) break;
            }
            vyx_secmacmgr_l2addr_maxnum_set(SECMAC_ENTRIES_MAX);
        }
        ManagerTest::TearDown();
    }
};

bcmx_l2_addr_t secure(int n, bcmx_lport_t lport) {
    // The number is spread over the last two bytes, high byte first, so it stays unique beyond
    // 255.
    const uint8_t mac[6] = {0x02, 0, 0, 0, uint8_t(n >> 8), uint8_t(n)};
    return mgrtest::static_addr(mac, 1, lport);
}

TEST_F(MacGuard, SixtyFourEntriesAtMost) {
    for (int i = 0; i < SECMAC_ENTRIES_MAX; ++i) {
        bcmx_l2_addr_t a = secure(i, 3);
        ASSERT_EQ(vyx_secmacmgr_l2addr_add(&a), 1) << i;
    }
    // Numbers 0 to 63 fill the table, so 64 is the first address too many. It must not reach the
    // chip either.
    bcmx_l2_addr_t extra = secure(64, 3);
    EXPECT_EQ(vyx_secmacmgr_l2addr_add(&extra), 0);
    EXPECT_FALSE(in_chip(extra));
    EXPECT_EQ(vyx_secmacmgr_l2addr_count_get(), 64);
    // Deleting the first leaves 63 in order and a cleared last place.
    bcmx_l2_addr_t first = secure(0, 3);
    ASSERT_EQ(vyx_secmacmgr_l2addr_delete(&first), 1);
    EXPECT_FALSE(in_chip(first));
    bcmx_l2_addr_t out{};
    ASSERT_EQ(vyx_secmacmgr_l2addr_get(0, &out), 1);
    EXPECT_EQ(out.mac[5], 1);
    // With 63 entries left the valid indexes are 0 to 62, so the last place reads as empty.
    EXPECT_EQ(vyx_secmacmgr_l2addr_get(63, &out), 0);
    // Deleting an address that is not listed succeeds here, whereas fdbmgr_static_delete returns 0
    // for it.
    EXPECT_EQ(vyx_secmacmgr_l2addr_delete(&first), 1) << "an absent entry";
    bcmx_l2_addr_t group = secure(1, 3);
    // Sets the group bit. One place is free at this point, so the refusal cannot be due to a full
    // table.
    group.mac[0] = 0x01;
    EXPECT_EQ(vyx_secmacmgr_l2addr_add(&group), 0);
}

TEST_F(MacGuard, MaximumIsAtMostSixtyFour) {
    ASSERT_EQ(vyx_secmacmgr_l2addr_maxnum_set(10), 1);
    EXPECT_EQ(vyx_secmacmgr_l2addr_maxnum_set(65), 0);
    // The refused 65 leaves the earlier maximum of 10 in force.
    EXPECT_EQ(vyx_secmacmgr_l2addr_maxnum_get(), 10);
    EXPECT_EQ(vyx_secmacmgr_l2addr_maxnum_set(64), 1);
    EXPECT_EQ(vyx_secmacmgr_l2addr_maxnum_get(), 64);
}

TEST_F(MacGuard, GuardingAPortClearsItsAddressesAndSetsTheAuthMode) {
    const bcmx_lport_t guarded = 5, other = 7;
    for (int i = 0; i < 3; ++i) {
        bcmx_l2_addr_t a = secure(i, guarded);
        ASSERT_EQ(vyx_secmacmgr_l2addr_add(&a), 1);
    }
    // An entry on another port, to show that guarding clears only the port it is given.
    bcmx_l2_addr_t kept = secure(9, other);
    ASSERT_EQ(vyx_secmacmgr_l2addr_add(&kept), 1);
    // An address learnt on the guarded port.
    bcm_l2_addr_t learnt{};
    const uint8_t learnt_mac[6] = {0x02, 0, 0, 0, 0x77, 0x01};
    bcm_l2_addr_init(&learnt, learnt_mac, 1);
    learnt.port = guarded;
    // Written to the chip directly and without the static flag, so the manager knows nothing of it
    // and it stands for an address the chip learnt.
    ASSERT_EQ(bcm_l2_addr_add(unit, &learnt), 0);
    // The result is kept and asserted only after the address checks, so those are still reported
    // if setting the mode fails.
    const int rv = vyx_secmacmgr_port_mode_set(guarded, SECMAC_PORT_GUARD);
    EXPECT_EQ(vyx_secmacmgr_l2addr_count_get(), 1);
    bcmx_l2_addr_t out{};
    ASSERT_EQ(vyx_secmacmgr_l2addr_get(0, &out), 1);
    EXPECT_EQ(out.lport, other);
    EXPECT_TRUE(in_chip(kept));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(in_chip(secure(i, guarded))) << i;
    bcm_l2_addr_t rec{};
    EXPECT_NE(bcm_l2_addr_get(unit, learnt_mac, 1, &rec), 0) << "the learnt address is gone";
    ASSERT_EQ(rv, 0);
    uint32_t mode = 0;
    ASSERT_EQ(bcm_auth_mode_get(unit, guarded, &mode), 0);
    EXPECT_EQ(mode, uint32_t(BCM_AUTH_MODE_AUTH | BCM_AUTH_SEC_MODE_APPLY | BCM_AUTH_SEC_SA_MATCH));
    int read_back = 0;
    // The getter returns the chip's authentication flags, not the guard or release value that was
    // passed to the setter.
    ASSERT_EQ(vyx_secmacmgr_port_mode_get(guarded, &read_back), 0);
    EXPECT_EQ(uint32_t(read_back), mode);
    // Releasing the port is part of the test and also leaves it uncontrolled afterwards.
    ASSERT_EQ(vyx_secmacmgr_port_mode_set(guarded, SECMAC_PORT_RELEASE), 0);
    ASSERT_EQ(bcm_auth_mode_get(unit, guarded, &mode), 0);
    EXPECT_EQ(mode, uint32_t(BCM_AUTH_MODE_UNCONTROLLED));
}

// Without a secure entry of its own the port still loses what it learnt:
// the chip's source match would let a learnt host through.
TEST_F(MacGuard, GuardingAPortWithoutSecureEntriesStillFlushesWhatItLearnt) {
    const bcmx_lport_t guarded = 5, other = 7;
    const uint8_t mac_guarded[6] = {0x02, 0, 0, 0, 0x77, 0x02}, mac_other[6] = {0x02, 0, 0, 0, 0x77, 0x03};
    bcm_l2_addr_t learnt{};
    bcm_l2_addr_init(&learnt, mac_guarded, 1);
    learnt.port = guarded;
    ASSERT_EQ(bcm_l2_addr_add(unit, &learnt), 0);
    // The same record is initialised again for the second address, and its port is set afterwards,
    // as for the first.
    bcm_l2_addr_init(&learnt, mac_other, 1);
    learnt.port = other;
    ASSERT_EQ(bcm_l2_addr_add(unit, &learnt), 0);
    // With no secure entry listed, the flush below cannot be a side effect of deleting one.
    ASSERT_EQ(vyx_secmacmgr_l2addr_count_get(), 0);
    ASSERT_EQ(vyx_secmacmgr_port_mode_set(guarded, SECMAC_PORT_GUARD), 0);
    bcm_l2_addr_t rec{};
    EXPECT_NE(bcm_l2_addr_get(unit, mac_guarded, 1, &rec), 0) << "the guarded port's learnt address is gone";
    // The address on port 7 must survive, so the flush has to go by port and not empty the whole
    // table.
    EXPECT_EQ(bcm_l2_addr_get(unit, mac_other, 1, &rec), 0) << "another port's stays";
    ASSERT_EQ(vyx_secmacmgr_port_mode_set(guarded, SECMAC_PORT_RELEASE), 0);
}

TEST_F(MacGuard, FlagAndPortTableAreKept) {
    vyx_secmacmgr_enable_set(5);
    // Any non-zero value is stored as 1, so the 5 does not come back.
    EXPECT_EQ(vyx_secmacmgr_enable_get(), 1);
    vyx_secmacmgr_enable_set(0);
    EXPECT_EQ(vyx_secmacmgr_enable_get(), 0);
    char table[SECMAC_PORT_TABLE], out[SECMAC_PORT_TABLE];
    // The table holds the characters '0' and '1', not numbers. It has no terminator, so it is
    // filled and compared over its full size.
    std::memset(table, '0', sizeof table);
    table[4] = '1';
    vyx_secmacmgr_port_table_set(table);
    vyx_secmacmgr_port_table_get(out);
    EXPECT_EQ(std::memcmp(table, out, sizeof table), 0);
}

}  // namespace
