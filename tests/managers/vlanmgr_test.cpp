// The VLAN manager on the simulated board: unit 0 attached to the
// logical-port layer as the boot does, the product's 26 user ports, and the
// chip's VLAN table, egress masks and per-port registers read back through
// the switch API and the chip driver.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "core/sal.h"
#include "core/sal_dpc.h"
#include "core/settings.h"
#include "core/settings_holders.h"
#include "lport/bcmx.h"
#include "managers/managers.h"
#include "switchapi/init.h"
#include "switchapi/l2.h"
#include "switchapi/link.h"
#include "switchapi/vlan.h"
#include "tests/switchapi/packet_fixture.h"

namespace {

constexpr int N = 26;
// The number that MAP leaves out: user ports 1 to 24 cover 0 to 23, and ports 25 and 26 map to
// themselves.
constexpr int CPU = 24;  // chip port and logical port of the CPU
// The product board's map: user port u is logical (and chip) port MAP[u].
constexpr int MAP[N + 1] = {-1, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 25, 26};

// Turns user ports into chip bits: {1, 2} gives bits 1 and 3, that is 0x0a.
uint32_t chip_bits(std::initializer_list<int> uports) {
    uint32_t b = 0;
    for (int u : uports) b |= 1u << MAP[u];
    return b;
}
// Comes to 0x06ffffff, bits 0 to 23 with 25 and 26. Bit 24 is the CPU's, so a test that expects
// the CPU port has to add it.
uint32_t all_user_bits() {
    uint32_t b = 0;
    for (int u = 1; u <= N; ++u) b |= 1u << MAP[u];
    return b;
}

// A user-port bitmap built from a list of ports.
struct Ports {
    upbmp b{};
    // Storage is allocated for an empty list too, so a default-built object can be passed as an
    // empty set or as the target of a get.
    Ports(std::initializer_list<int> ports = {}) {
        upbmp_alloc(&b, N);
        for (int p : ports) upbmp_add(&b, p);
    }
    ~Ports() { upbmp_free(&b); }
    // A copied object would hold the same bits, and both destructors would free them.
    Ports(const Ports&) = delete;
    std::vector<int> list() const {
        std::vector<int> v;
        for (int p = 1; p <= N; ++p)
            if (upbmp_test(&b, p)) v.push_back(p);
        return v;
    }
};
// Reads a bitmap that belongs to a change record, so unlike Ports it neither keeps nor frees it.
std::vector<int> ports_of(const upbmp& b) {
    std::vector<int> v;
    for (int p = 1; p <= N; ++p)
        if (upbmp_test(&b, p)) v.push_back(p);
    return v;
}
std::vector<int> all_ports() {
    std::vector<int> v;
    for (int p = 1; p <= N; ++p) v.push_back(p);
    return v;
}

// What the change handler saw, on which thread.
struct Seen {
    uint32_t event, vid;
    std::vector<int> members, untagged, old_members, old_untagged;
    std::string thread;
    // The thread name is left out, so expected records can be written with "" there; the thread is
    // checked on its own.
    bool operator==(const Seen& o) const {
        return event == o.event && vid == o.vid && members == o.members && untagged == o.untagged &&
               old_members == o.old_members && old_untagged == o.old_untagged;
    }
};
std::mutex seen_mu;
std::vector<Seen> seen;
// Runs on the deferred-call thread, not the test's. It copies the ports out of the record, because
// the test compares them only after this call has ended.
void on_change(const vlanmgr_cb* r) {
    char name[32] = "";
    sal_thread_name(sal_thread_self(), name, sizeof name);
    std::lock_guard<std::mutex> g(seen_mu);
    seen.push_back(Seen{r->event, r->vid, ports_of(r->members), ports_of(r->untagged), ports_of(r->old_members),
                        ports_of(r->old_untagged), name});
}

// Each test drives the manager and then compares its answers with what the chip holds, read past
// the manager through chip_vlan() and egress_mask(). Change records arrive on another thread and
// are collected through changes().
class VlanMgr : public pkttest::PacketTest {
protected:
    void SetUp() override {
        PacketTest::SetUp();
        // A fatal failure in the base SetUp ends only that function, so it has to be asked for
        // here. Returning leaves up_ false, and TearDown then skips the layers that were not
        // started.
        if (HasFatalFailure()) return;
        bcmx_reset();
        ASSERT_EQ(bcm_init(unit), 0);
        bcm_stk_my_modid_set(unit, unit);
        ASSERT_EQ(bcmx_unit_attach(unit), 0);
        up_ = true;
        // Set to zeros and filled before the manager starts, so that it comes up with 26 ports and
        // this map and with nothing left from another test.
        board_info = board_info_t{};
        board_info.uport_count = N;
        board_info.gig_port_count = 2;
        board_info.max_trunk_groups = 3;
        board_info.ports_per_trunk = 4;
        // Entry 0 is copied as well, with its -1, so the table is indexed directly by user port
        // number.
        for (int u = 0; u <= N; ++u) board_info.uport_map[u] = MAP[u];
        // As the service start and the "vlan" item's load do.
        vyx_vlanmgr_init();
        vyx_vlanmgr_mode_set(VLANMGR_MODE_1Q, 0);
        seen.clear();
    }
    void TearDown() override {
        if (up_) {
            // The queue is emptied before anything is reset, so no deferred call is left to run on
            // layers that are being taken down.
            sal_dpc_drain();
            vyx_vlanmgr_reset();
            drv_port_vlan_copy_reset();
            bcm_linkscan_detach(unit);
            bcmx_reset();
            bcm_robo_l2_reset();
            bcm_robo_vlan_reset();
        }
        // Comes last, since the steps above still work on the unit.
        PacketTest::TearDown();
    }
    // The chip's member and untagged bitmaps of a VLAN (0, 0 when absent).
    std::pair<uint32_t, uint32_t> chip_vlan(int vid) {
        // A VLAN that exists without ports also gives {0, 0}. A test that must tell the two apart
        // calls bcm_vlan_port_get and looks at its result.
        bcm_pbmp_t m = 0, u = 0;
        if (bcm_vlan_port_get(unit, bcm_vlan_t(vid), &m, &u) != 0) return {0, 0};
        return {uint32_t(m), uint32_t(u)};
    }
    uint32_t egress_mask(int uport) {
        soc_pbmp_t b = 0;
        DRV_SERVICES(unit)->port_vlan_get(unit, uint32_t(MAP[uport]), &b);
        return uint32_t(b);
    }
    // Lists the VLAN ids by table index, so comparing the result checks their order as well as
    // which ones exist.
    std::vector<int> table() {
        std::vector<int> v;
        for (int i = 0; i < vyx_vlanmgr_count_get(); ++i) v.push_back(vyx_vlanmgr_vid_get(i));
        return v;
    }
    // Drains first, so the records of all earlier changes are in. The list is copied, not emptied:
    // a second call returns the old records together with the new ones.
    std::vector<Seen> changes() {
        sal_dpc_drain();
        std::lock_guard<std::mutex> g(seen_mu);
        return seen;
    }
    bool up_ = false;
};

TEST_F(VlanMgr, StartsWithVlanOneHoldingEveryUserPortUntaggedAndTheCpuTagged) {
    EXPECT_EQ(table(), std::vector<int>{1});
    EXPECT_EQ(vyx_vlanmgr_mode_get(), VLANMGR_MODE_1Q);
    // The pair is members, then untagged: the CPU's bit is in the first alone, which makes it a
    // tagged member.
    EXPECT_EQ(chip_vlan(1), std::make_pair(all_user_bits() | 1u << CPU, all_user_bits()));
    Ports m, u;
    ASSERT_EQ(vyx_vlanmgr_ports_get(1, &m.b, &u.b), 0);
    EXPECT_EQ(m.list(), all_ports());
    EXPECT_EQ(u.list(), all_ports());
    // With one VLAN in the table, index 1 is just past the end and answers the free marker, not an
    // error.
    EXPECT_EQ(vyx_vlanmgr_vid_get(1), VLANMGR_VID_FREE);
    EXPECT_EQ(vyx_vlanmgr_index_vid_get(1), VLANMGR_VID_FREE);
    EXPECT_EQ(vyx_vlanmgr_ports_get(2, &m.b, &u.b), BCM_E_NOT_FOUND);
}

TEST_F(VlanMgr, NewVlansAreInsertedInVidOrder) {
    for (int vid : {10, 5, 7}) ASSERT_EQ(vyx_vlanmgr_hw_create(vid), 0) << vid;
    EXPECT_EQ(table(), (std::vector<int>{1, 5, 7, 10}));
    for (int vid : {5, 7, 10}) EXPECT_EQ(chip_vlan(vid), std::make_pair(0u, 0u)) << "created empty: " << vid;
    bcm_pbmp_t m, u;
    // chip_vlan cannot tell an empty VLAN from a missing one, so the result code has to show that
    // VLAN 7 is there.
    EXPECT_EQ(bcm_vlan_port_get(unit, 7, &m, &u), 0) << "the chip holds VLAN 7";
    ASSERT_EQ(vyx_vlanmgr_delete(7), 0);
    EXPECT_EQ(table(), (std::vector<int>{1, 5, 10}));
    EXPECT_NE(bcm_vlan_port_get(unit, 7, &m, &u), 0) << "gone from the chip";
    EXPECT_EQ(vyx_vlanmgr_delete_count_get(), 1);
}

TEST_F(VlanMgr, TheTableHoldsAtMost256Vlans) {
    // These 255 VLANs and VLAN 1 make up the 256.
    for (int vid = 2; vid <= 256; ++vid) ASSERT_EQ(vyx_vlanmgr_hw_create(vid), 0) << vid;
    EXPECT_EQ(vyx_vlanmgr_count_get(), 256);
    EXPECT_EQ(vyx_vlanmgr_hw_create(300), BCM_E_FULL);
    EXPECT_EQ(vyx_vlanmgr_hw_create(100), BCM_E_FULL) << "full wins over exists";
    Ports m{1}, u;
    // Setting a VLAN that does not exist creates it, so it meets the same limit.
    EXPECT_EQ(vyx_vlanmgr_set(300, &m.b, &u.b), BCM_E_FULL);
    ASSERT_EQ(vyx_vlanmgr_delete(256), 0);
    // The same call as before, now with one entry free: the limit no longer hides that VLAN 100
    // exists.
    EXPECT_EQ(vyx_vlanmgr_hw_create(100), BCM_E_EXISTS);
    ASSERT_EQ(vyx_vlanmgr_delete_all(), 0);
    EXPECT_EQ(table(), std::vector<int>{1});
    // delete_all also puts the count of deletions back to 0, after the single delete above.
    EXPECT_EQ(vyx_vlanmgr_delete_count_get(), 0);
    // Uses 1002 to 1256, none of which was in the table before, so all 255 can fit only if
    // delete_all freed every entry but that of VLAN 1.
    for (int vid = 2; vid <= 256; ++vid) ASSERT_EQ(vyx_vlanmgr_hw_create(vid + 1000), 0) << vid;
    EXPECT_EQ(vyx_vlanmgr_count_get(), 256);
}

TEST_F(VlanMgr, RefusalsChangeNothing) {
    ASSERT_EQ(vyx_vlanmgr_hw_create(5), 0);
    Ports m{1, 2}, u{1}, bad_u{3};
    // The calls run in row order while the array is being filled, so all of them are over before
    // the first result is compared. VLAN ids 0 and 4095 are reserved by 802.1Q, and VLAN 1 is
    // there from the start.
    const struct {
        const char* what;
        int rv, want;
    } cases[] = {
        {"create VLAN 1", vyx_vlanmgr_hw_create(1), BCM_E_BADID},
        {"create VLAN 0", vyx_vlanmgr_hw_create(0), BCM_E_BADID},
        {"create VLAN 4095", vyx_vlanmgr_hw_create(4095), BCM_E_BADID},
        {"create an existing VLAN", vyx_vlanmgr_hw_create(5), BCM_E_EXISTS},
        {"set VLAN 0", vyx_vlanmgr_set(0, &m.b, &u.b), BCM_E_BADID},
        {"set VLAN 4095", vyx_vlanmgr_set(4095, &m.b, &u.b), BCM_E_BADID},
        {"untagged port not a member", vyx_vlanmgr_set(5, &m.b, &bad_u.b), BCM_E_PARAM},
        {"delete VLAN 1", vyx_vlanmgr_delete(1), BCM_E_FAIL},
        {"name of 9 characters", vyx_vlanmgr_name_set(5, "ninechars"), BCM_E_FAIL},
        {"name of VLAN 0", vyx_vlanmgr_name_set(0, "x"), BCM_E_BADID},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rv, c.want) << c.what;
    EXPECT_EQ(table(), (std::vector<int>{1, 5}));
    EXPECT_EQ(chip_vlan(5), std::make_pair(0u, 0u));
    // Begins as "x", so the empty string below must have been written by the getter.
    char name[VLANMGR_NAME_MAX + 1] = "x";
    EXPECT_EQ(vyx_vlanmgr_name_get(5, name), 0);
    EXPECT_STREQ(name, "");
    // Deleting a VLAN that does not exist: success, nothing counted or sent.
    EXPECT_EQ(vyx_vlanmgr_delete(99), 0);
    EXPECT_EQ(vyx_vlanmgr_delete_count_get(), 0);
    EXPECT_TRUE(changes().empty());
}

TEST_F(VlanMgr, NamesHoldEightCharactersAndANewVlanStartsWithout) {
    held_lplist members, untagged;
    // These lists hold logical ports, so a user port has to go through MAP, unlike in the Ports
    // bitmaps.
    bcmx_lplist_add(&members.l, MAP[1]);
    vyx_vlan_named_t rec{5, &members.l, &untagged.l, "eightchr"};
    ASSERT_EQ(vyx_vlanmgr_set_named(&rec, 0), 0);
    char name[VLANMGR_NAME_MAX + 1] = {};
    vyx_vlanmgr_name_get(5, name);
    EXPECT_STREQ(name, "eightchr");
    rec.name = "ninechars";
    // One character over the eight allowed; the record is otherwise the one accepted above.
    EXPECT_EQ(vyx_vlanmgr_set_named(&rec, 0), BCM_E_FAIL);
    ASSERT_EQ(vyx_vlanmgr_delete(5), 0);
    // The record VLAN 5 held is the lowest free one again.
    ASSERT_EQ(vyx_vlanmgr_hw_create(6), 0);
    // VLAN 6 now uses the record that held "eightchr". Presetting "x" shows that the getter writes
    // an empty name, and the empty name shows that creating a VLAN clears the old one.
    std::strcpy(name, "x");
    vyx_vlanmgr_name_get(6, name);
    EXPECT_STREQ(name, "");
}

TEST_F(VlanMgr, PortsChangeTaggingByLeavingAndJoiningAgain) {
    Ports m{1, 2, 3}, u{1};
    ASSERT_EQ(vyx_vlanmgr_set(10, &m.b, &u.b), 0);
    EXPECT_EQ(chip_vlan(10), std::make_pair(chip_bits({1, 2, 3}), chip_bits({1})));
    Ports m2{1, 2, 3}, u2{2};
    // The members stay the same and only the tagging moves: port 1 becomes tagged and port 2
    // untagged.
    ASSERT_EQ(vyx_vlanmgr_set(10, &m2.b, &u2.b), 0);
    EXPECT_EQ(chip_vlan(10), std::make_pair(chip_bits({1, 2, 3}), chip_bits({2})));
    Ports rm, ru;
    ASSERT_EQ(vyx_vlanmgr_ports_get(10, &rm.b, &ru.b), 0);
    EXPECT_EQ(rm.list(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ru.list(), std::vector<int>{2});
}

// A port may not leave a VLAN that is its PVID (-13, the caller's members
// then name it), that one of its static multicast groups uses (-18), or
// that is its last (-15); the chip keeps the VLAN as it was.
TEST_F(VlanMgr, LeavingPortsAreCheckedBeforeTheChipIsTouched) {
    Ports m{1, 2, 3, 4}, u{1};
    // Must come before VLAN 1 is set without port 4: the port needs VLAN 10 by then, or it would
    // be leaving its last VLAN.
    ASSERT_EQ(vyx_vlanmgr_set(10, &m.b, &u.b), 0);
    // Port 4 only in VLAN 10 from now on.
    Ports v1m, v1u;
    for (int p = 1; p <= N; ++p)
        if (p != 4) {
            upbmp_add(&v1m.b, p);
            upbmp_add(&v1u.b, p);
        }
    ASSERT_EQ(vyx_vlanmgr_set(1, &v1m.b, &v1u.b), 0);
    ASSERT_EQ(portmgr_pvid_set(1, 10), 1);  // port 2
    mcastmgr_addr_t group{};
    group.vid = 10;
    const uint8_t mac[6] = {0x01, 0x00, 0x5e, 0x01, 0x02, 0x03};
    std::memcpy(group.mac, mac, 6);
    Ports gm{3};
    // Shares the storage of gm, which still owns and frees it, so group must not be freed as well.
    group.ports = gm.b;
    ASSERT_EQ(mcastmgr_addr_add(&group), 0);  // port 3
    const auto before = chip_vlan(10);
    // Each row takes one port out of {1,2,3,4}. For port 2 the caller's bitmap comes back as {2},
    // the port whose PVID is in the way; in the other rows it keeps what was passed, such as
    // {1,2,4}.
    const struct {
        int leaving;
        int want;
        std::vector<int> members_after;
    } cases[] = {
        {2, BCM_E_BADID, {2}},
        {3, BCM_E_PORT, {1, 2, 4}},
        {4, BCM_E_CONFIG, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leaving);
        Ports nm{1, 2, 3, 4}, nu{1};
        // nm is built anew for each row, because a refused call may have rewritten it.
        upbmp_remove(&nm.b, c.leaving);
        EXPECT_EQ(vyx_vlanmgr_set(10, &nm.b, &nu.b), c.want);
        EXPECT_EQ(nm.list(), c.members_after);
        EXPECT_EQ(chip_vlan(10), before);
    }
    // Forced (the "vlan" item's load): the last VLAN of port 4 lets it go.
    held_lplist members, untagged;
    for (int p : {1, 2, 3}) bcmx_lplist_add(&members.l, MAP[p]);
    bcmx_lplist_add(&untagged.l, MAP[1]);
    vyx_vlan_named_t rec{10, &members.l, &untagged.l, nullptr};
    // The second argument forces the change. Ports 2 and 3 stay members, so the PVID and the
    // multicast group are not at stake here, just the last VLAN of port 4.
    EXPECT_EQ(vyx_vlanmgr_set_named(&rec, 1), 0);
    EXPECT_EQ(chip_vlan(10), std::make_pair(chip_bits({1, 2, 3}), chip_bits({1})));
    // TearDown here resets no PVIDs, so port 2 is put back to 1 by hand.
    portmgr_pvid_set(1, 1);
}

TEST_F(VlanMgr, EveryChangeIsAnnouncedOnTheDeferredCallThread) {
    ASSERT_EQ(vyx_vlanmgr_handler_register(on_change), 0);
    ASSERT_EQ(vyx_vlanmgr_handler_register(on_change), 0) << "a repeat is not added twice";
    Ports m{1, 2}, u{1};
    ASSERT_EQ(vyx_vlanmgr_set(20, &m.b, &u.b), 0);
    ASSERT_EQ(vyx_vlanmgr_set(20, &m.b, &u.b), 0);  // unchanged: no record
    Ports m2{1, 3}, u2;
    ASSERT_EQ(vyx_vlanmgr_set(20, &m2.b, &u2.b), 0);
    ASSERT_EQ(vyx_vlanmgr_hw_create(21), 0);  // created empty: no record
    Ports m3{4}, u3{4};
    // The first ports of VLAN 21 are announced as MODIFY with empty old sets, because the VLAN
    // already existed when they came.
    ASSERT_EQ(vyx_vlanmgr_set(21, &m3.b, &u3.b), 0);
    // The record of a deletion names the ports the VLAN last had as its members and leaves the old
    // sets empty.
    ASSERT_EQ(vyx_vlanmgr_delete(20), 0);
    const std::vector<Seen> want = {
        {VLANMGR_EV_CREATE, 20, {1, 2}, {1}, {}, {}, ""},
        {VLANMGR_EV_MODIFY, 20, {1, 3}, {}, {1, 2}, {1}, ""},
        {VLANMGR_EV_MODIFY, 21, {4}, {4}, {}, {}, ""},
        {VLANMGR_EV_DELETE, 20, {1, 3}, {}, {}, {}, ""},
    };
    const std::vector<Seen> got = changes();
    EXPECT_EQ(got, want);
    for (const Seen& s : got) EXPECT_EQ(s.thread, "bcmDPC");
    ASSERT_EQ(vyx_vlanmgr_handler_unregister(on_change), 0);
    ASSERT_EQ(vyx_vlanmgr_delete(21), 0);
    // changes() still returns the earlier records, so an unchanged size means that the deletion of
    // VLAN 21 added none.
    EXPECT_EQ(changes().size(), want.size()) << "nobody listens any more";
}

TEST_F(VlanMgr, TheSameModeAgainKeepsTheVlansAndRestoresVlanOne) {
    Ports m{3}, u{3};
    // Gives port 3 a second VLAN first, so that VLAN 1 is not its last when it leaves there.
    ASSERT_EQ(vyx_vlanmgr_set(10, &m.b, &u.b), 0);
    Ports v1;
    for (int p = 1; p <= N; ++p)
        if (p != 3) upbmp_add(&v1.b, p);
    // One bitmap serves as both members and untagged ports, which makes every member untagged.
    ASSERT_EQ(vyx_vlanmgr_set(1, &v1.b, &v1.b), 0);
    const uint32_t no3 = all_user_bits() & ~chip_bits({3});
    EXPECT_EQ(chip_vlan(1), std::make_pair(no3 | 1u << CPU, no3));
    vyx_vlanmgr_mode_set(VLANMGR_MODE_1Q, 0);
    EXPECT_EQ(table(), (std::vector<int>{1, 10}));
    EXPECT_EQ(chip_vlan(1), std::make_pair(all_user_bits() | 1u << CPU, all_user_bits()));
}

// This chip has no ingress filter: the port walk's "unavailable" answers
// do not turn a mode change that took effect into a failure.
TEST_F(VlanMgr, ModeChangeSucceedsOnAChipWithoutIngressFilter) {
    // Confirms the premise of the test: on a chip that accepted this call, the loop below would
    // show nothing about "unavailable" answers.
    ASSERT_EQ(bcmx_port_ifilter_set(MAP[1], 1), BCM_E_UNAVAIL);
    // SetUp ends in 802.1Q mode, so this sequence covers a change in each direction and a repeat
    // of each mode.
    for (int m : {VLANMGR_MODE_PORT, VLANMGR_MODE_PORT, VLANMGR_MODE_1Q, VLANMGR_MODE_1Q}) {
        EXPECT_EQ(vyx_vlanmgr_mode_set(m, 0), BCM_E_NONE) << m;
        EXPECT_EQ(vyx_vlanmgr_mode_get(), m);
    }
}

TEST_F(VlanMgr, GroupsGiveEachPortTheCpuAndItsGroupsAsEgress) {
    // Created just to show below that the mode change removes it.
    ASSERT_EQ(vyx_vlanmgr_hw_create(10), 0);
    vyx_vlanmgr_mode_set(VLANMGR_MODE_PORT, 0);
    EXPECT_EQ(table(), std::vector<int>{1}) << "leaving 802.1Q mode drops the other VLANs";
    char name[VLANMGR_NAME_MAX + 1] = {};
    ASSERT_EQ(vyx_vlanmgr_name_get_by_index(0, name), 0);
    EXPECT_STREQ(name, "Default");
    const uint32_t cpu = 1u << CPU;
    // The group left after the change holds all user ports, so each port reaches every other one
    // and the CPU.
    for (int p = 1; p <= N; ++p) ASSERT_EQ(egress_mask(p), cpu | all_user_bits()) << p;
    // The groups overlap on purpose. Port 1 is in groups 1 and 2, so its mask is the union of
    // {1,2} and {1,4}, while port 3 is in group 3 alone and reaches just {2,3}.
    Ports g1{1, 2}, g2{1, 4}, g3{2, 3};
    ASSERT_EQ(vyx_vlanmgr_pvlan_group_set(1, "one", &g1.b), 0);
    ASSERT_EQ(vyx_vlanmgr_pvlan_group_set(2, "two", &g2.b), 0);
    ASSERT_EQ(vyx_vlanmgr_pvlan_group_set(3, "three", &g3.b), 0);
    EXPECT_EQ(egress_mask(1), cpu | chip_bits({1, 2, 4}));
    EXPECT_EQ(egress_mask(2), cpu | chip_bits({1, 2, 3}));
    EXPECT_EQ(egress_mask(3), cpu | chip_bits({2, 3}));
    EXPECT_EQ(egress_mask(4), cpu | chip_bits({1, 4}));
    EXPECT_EQ(egress_mask(5), cpu) << "a port in no group reaches only the CPU";
    // Group 2 goes: group 3 becomes group 2.
    ASSERT_EQ(vyx_vlanmgr_pvlan_group_delete(2), 0);
    EXPECT_EQ(vyx_vlanmgr_count_get(), 2);
    // Groups are numbered from 1 but indexed from 0: the former group 3, now group 2, is at index
    // 1.
    ASSERT_EQ(vyx_vlanmgr_name_get_by_index(1, name), 0);
    EXPECT_STREQ(name, "three");
    Ports got;
    ASSERT_EQ(vyx_vlanmgr_members_get_by_index(1, &got.b), 0);
    EXPECT_EQ(got.list(), (std::vector<int>{2, 3}));
    EXPECT_EQ(vyx_vlanmgr_name_get_by_index(2, name), BCM_E_NOT_FOUND);
    // Port 1 loses port 4, which it shared only through the deleted group, and keeps port 2
    // through group 1.
    EXPECT_EQ(egress_mask(1), cpu | chip_bits({1, 2}));
    EXPECT_EQ(egress_mask(4), cpu);
    Ports nine{1};
    // Two groups are left, so 3 is both a group that cannot be deleted and the next number to
    // create; in the last row the name is what gets refused.
    const struct {
        const char* what;
        int rv, want;
    } cases[] = {
        {"group 1 cannot go", vyx_vlanmgr_pvlan_group_delete(1), BCM_E_FAIL},
        {"no group 3 any more", vyx_vlanmgr_pvlan_group_delete(3), BCM_E_FAIL},
        {"group 9", vyx_vlanmgr_pvlan_group_set(9, "x", &nine.b), BCM_E_BADID},
        {"name of 9 characters", vyx_vlanmgr_pvlan_group_set(3, "ninechars", &nine.b), BCM_E_FAIL},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rv, c.want) << c.what;
    EXPECT_EQ(vyx_vlanmgr_count_get(), 2);
}

TEST_F(VlanMgr, PortsSharingAnotherGroupKeepEachOther) {
    vyx_vlanmgr_mode_set(VLANMGR_MODE_PORT, 0);
    Ports g1{1}, g2{2}, g3{5, 6}, g4{3}, g5{5, 6, 7};
    int g = 1;
    // g++ numbers the groups 1 to 5 in list order. A null name is accepted.
    for (Ports* p : {&g1, &g2, &g3, &g4, &g5}) ASSERT_EQ(vyx_vlanmgr_pvlan_group_set(g++, nullptr, &p->b), 0);
    // Removes {5,6}. Both ports are also in {5,6,7}, so clearing each other's bits because of the
    // deleted group alone would cut a link that the other group still needs.
    ASSERT_EQ(vyx_vlanmgr_pvlan_group_delete(3), 0);
    const uint32_t cpu = 1u << CPU;
    EXPECT_EQ(egress_mask(5), cpu | chip_bits({5, 6, 7}));
    EXPECT_EQ(egress_mask(6), cpu | chip_bits({5, 6, 7}));
    // Changing a group: port 7 leaves, port 8 joins.
    Ports g4new{5, 6, 8};
    // Number 4 is now the former group 5, {5,6,7}, since the deletion moved the later groups down
    // by one.
    ASSERT_EQ(vyx_vlanmgr_pvlan_group_set(4, "new", &g4new.b), 0);
    EXPECT_EQ(egress_mask(7), cpu);
    EXPECT_EQ(egress_mask(8), cpu | chip_bits({5, 6})) << "a joining port is given the others";
    EXPECT_EQ(egress_mask(5), cpu | chip_bits({5, 6, 8}));
    // Back to 802.1Q mode: VLAN 1 alone, every mask open again.
    vyx_vlanmgr_mode_set(VLANMGR_MODE_1Q, 0);
    EXPECT_EQ(table(), std::vector<int>{1});
    EXPECT_EQ(egress_mask(7), cpu | all_user_bits());
    Ports any{1};
    EXPECT_EQ(vyx_vlanmgr_pvlan_group_set(2, "x", &any.b), BCM_E_CONFIG) << "no groups in 802.1Q mode";
}

TEST_F(VlanMgr, TrunksMustStayWholeAndAlikeInAVlan) {
    // Started here because the fixture's SetUp does not start the trunk manager.
    trunkmgr_init();
    Ports trunk{1, 2, 3};
    ASSERT_EQ(trunkmgr_trunk_set(0, &trunk.b), 0);
    // With ports 1 to 3 as one trunk, m12 leaves out port 3 and splits it, and m123 with u1 keeps
    // it whole but mixes tagged and untagged ports. Only the last check has all three ports in
    // with the same tagging.
    Ports m12{1, 2}, none, m123{1, 2, 3}, u1{1}, u123{1, 2, 3};
    EXPECT_EQ(vyx_vlanmgr_pvlan_trunk_check(5, &m12.b, &none.b), BCM_E_PORT);
    EXPECT_EQ(vyx_vlanmgr_pvlan_trunk_check(5, &m123.b, &u1.b), BCM_E_CONFIG);
    EXPECT_EQ(vyx_vlanmgr_pvlan_trunk_check(5, &m123.b, &u123.b), 0);
    // TearDown does not clear trunks, so the test removes its own.
    trunkmgr_trunk_clear_all();
}

TEST_F(VlanMgr, PerPortControlsReachTheChip) {
    // These calls take logical ports: user port 3 is 5, so its bit in PROTECTED_SEL is 0x20.
    const bcmx_lport_t lp = MAP[3];
    int v = -1;
    ASSERT_EQ(vyx_vlanmgr_protected_port_set(lp, 1), 0);
    ASSERT_EQ(vyx_vlanmgr_protected_port_get(lp, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(chip().reg("PROTECTED_SEL", 0), 1u << lp);
    EXPECT_EQ(vyx_vlanmgr_protected_port_set(lp, 1), 0) << "already set";
    ASSERT_EQ(vyx_vlanmgr_protected_port_set(lp, 0), 0);
    EXPECT_EQ(chip().reg("PROTECTED_SEL", 0), 0u);
    EXPECT_EQ(vyx_vlanmgr_protected_port_set(CPU, 1), 0) << "the CPU port is skipped";
    // The call above answered success, so the untouched register is what shows that the CPU port
    // was passed over.
    EXPECT_EQ(chip().reg("PROTECTED_SEL", 0), 0u);

    ASSERT_EQ(vyx_vlanmgr_drop_non1q_set(lp, 1), 0);
    ASSERT_EQ(vyx_vlanmgr_drop_non1q_get(lp, &v), 0);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(vyx_vlanmgr_drop_non1q_set(lp, 0), 0);
    ASSERT_EQ(vyx_vlanmgr_drop_non1q_get(lp, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(vyx_vlanmgr_drop_non1q_set(300, 1), BCM_E_PORT);
    EXPECT_EQ(vyx_vlanmgr_ingress_filter_set(300, 1), BCM_E_PORT);
    // Ends on 0, so the filter mode is not left on at the end of the test.
    for (int mode : {1, 2, 0}) {
        ASSERT_EQ(vyx_vlanmgr_ingress_filter_set(0, mode), 0);
        ASSERT_EQ(vyx_vlanmgr_ingress_filter_get(0, &v), 0);
        EXPECT_EQ(v, mode);
    }
}

// The "mgmtvlan" item over a four-byte image.
uint8_t item[4];
// Copies the bytes in the machine's own order. put_u32 does the same, so a value survives the
// round trip whatever that order is.
int get_u32(uint32_t* v) {
    std::memcpy(v, item, 4);
    return 4;
}
int put_u32(uint32_t v) {
    std::memcpy(item, &v, 4);
    return 4;
}
// Just the two 32-bit slots are filled, so the item must keep to those.
const serialize_access item_access = {nullptr, nullptr, nullptr, nullptr, get_u32, put_u32, nullptr, nullptr};

TEST_F(VlanMgr, ManagementVlanItemMovesTheCpuPort) {
    const uint32_t cpu = 1u << CPU;
    EXPECT_EQ(mgmtvlan_serializer(SERIALIZE_OP_VERSION, &item_access), int(0x88740002));
    EXPECT_EQ(mgmtvlan_serializer(SERIALIZE_OP_COUNT, &item_access), 4);
    put_u32(1);
    EXPECT_EQ(mgmtvlan_serializer(SERIALIZE_OP_LOAD, &item_access), 4);
    EXPECT_EQ(chip_vlan(1).first & cpu, cpu) << "1 leaves the CPU port in VLAN 1";
    // A VLAN that does not exist: the CPU port stays where it is reachable.
    put_u32(10);
    EXPECT_EQ(mgmtvlan_serializer(SERIALIZE_OP_LOAD, &item_access), 4);
    EXPECT_EQ(chip_vlan(1).first & cpu, cpu);
    Ports m{1}, u{1};
    // VLAN 10 exists from here on. The image still holds 10, so the same load that left the CPU
    // port in place now moves it.
    ASSERT_EQ(vyx_vlanmgr_set(10, &m.b, &u.b), 0);
    EXPECT_EQ(mgmtvlan_serializer(SERIALIZE_OP_LOAD, &item_access), 4);
    EXPECT_EQ(chip_vlan(10), std::make_pair(chip_bits({1}) | cpu, chip_bits({1}))) << "tagged in VLAN 10";
    EXPECT_EQ(chip_vlan(1).first & cpu, 0u) << "out of VLAN 1";
    uint32_t held = 0;
    mgmt_vlan_get(&held);
    EXPECT_EQ(held, 10u);
    // Overwrites the image, so the 10 read back can only have been written by the save.
    put_u32(0);
    EXPECT_EQ(mgmtvlan_serializer(SERIALIZE_OP_SAVE, &item_access), 4);
    EXPECT_EQ(get_u32(&held), 4);
    EXPECT_EQ(held, 10u);
    // Sets the held id back to 1 without touching the chip, so for now the id says VLAN 1 while
    // the CPU port is still in VLAN 10.
    EXPECT_EQ(mgmtvlan_serializer(SERIALIZE_OP_LOAD_DEFAULTS, &item_access), 0);
    mgmt_vlan_get(&held);
    EXPECT_EQ(held, 1u);
    EXPECT_EQ(chip_vlan(10).first & cpu, cpu) << "defaults do not touch the CPU port";
}

}  // namespace
