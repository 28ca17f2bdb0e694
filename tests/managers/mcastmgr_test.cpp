// The static multicast manager over a recording chip (its entries by MAC
// and VLAN) and a VLAN view whose mode the test sets, as the manager reads
// them through its two tables.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "managers/mcastmgr.h"
#include "switchapi/bcm_error.h"
#include "tests/managers/mgr_fixture.h"

namespace {

using mgrtest::list_of;
using mgrtest::ports;
using Mac = std::array<uint8_t, 6>;

// ---- the recording chip

std::map<std::pair<Mac, int>, std::set<int>> chip;
std::string fail_op;  // the next call of this operation fails
// Counts every chip operation, failed ones included. A test sets it to zero first to see whether a
// manager call reached the chip at all.
int calls = 0;

// The copy gives the map a key compared by its six bytes; a raw pointer would be compared by where
// it points.
Mac mac_of(const uint8_t* m) {
    Mac a;
    std::memcpy(a.data(), m, 6);
    return a;
}
// The name is cleared before the failure is reported, so exactly one call fails and the calls the
// manager then makes to undo its work succeed. An empty fail_op matches none of the operation
// names.
bool failing(const char* op) {
    ++calls;
    if (fail_op != op) return false;
    fail_op.clear();
    return true;
}
int entry_get(const uint8_t* mac, int vid, upbmp* out) {
    if (failing("get")) return BCM_E_INTERNAL;
    auto it = chip.find({mac_of(mac), vid});
    if (it == chip.end()) return BCM_E_NOT_FOUND;
    // The bitmap is cleared only once the entry is found, so it then holds the chip's ports alone,
    // and on an error it stays as the caller passed it.
    upbmp_clear(out);
    for (int u : it->second) upbmp_add(out, u);
    return 0;
}
int entry_add(const uint8_t* mac, int vid, const upbmp* p) {
    if (failing("add")) return BCM_E_INTERNAL;
    auto key = std::make_pair(mac_of(mac), vid);
    if (chip.count(key)) return 0;  // an existing entry keeps its ports
    for (int u : list_of(*p)) chip[key].insert(u);
    // Creates the entry even when the port list was empty and the loop inserted nothing.
    chip[key];
    return 0;
}
// Unlike entry_add, this never creates an entry; an unknown MAC and VLAN give BCM_E_NOT_FOUND.
int ports_add(const uint8_t* mac, int vid, const upbmp* p) {
    if (failing("ports_add")) return BCM_E_INTERNAL;
    auto it = chip.find({mac_of(mac), vid});
    if (it == chip.end()) return BCM_E_NOT_FOUND;
    for (int u : list_of(*p)) it->second.insert(u);
    return 0;
}
// Taking the last port away leaves an empty entry behind. Only entry_remove erases it, so a
// manager that forgets that call shows up in chip.size().
int ports_remove(const uint8_t* mac, int vid, const upbmp* p) {
    if (failing("ports_remove")) return BCM_E_INTERNAL;
    auto it = chip.find({mac_of(mac), vid});
    if (it == chip.end()) return BCM_E_NOT_FOUND;
    for (int u : list_of(*p)) it->second.erase(u);
    return 0;
}
int entry_remove(const uint8_t* mac, int vid) {
    if (failing("remove")) return BCM_E_INTERNAL;
    return chip.erase({mac_of(mac), vid}) ? 0 : BCM_E_NOT_FOUND;
}
// The initialiser is positional, so the functions must stand in the order of the members of
// mcastmgr_chip_ops.
const mcastmgr_chip_ops recording_chip = {entry_get, entry_add, ports_add, ports_remove, entry_remove};

// ---- the VLAN view: VLANs 1-9 hold ports 1-20

int mode = 0;
int view_mode() { return mode; }
int view_exists(int vid) { return vid >= 1 && vid <= 9; }
// Ports 21 to 26 exist on the board but belong to no VLAN here, which gives the tests a port that
// must be refused.
int view_member(int vid, int u) { return view_exists(vid) && u <= 20; }
const mcastmgr_vlan_view test_view = {view_mode, view_exists, view_member};

const uint8_t MAC_A[6] = {0x01, 0x00, 0x5E, 0x01, 0x02, 0x03};
const uint8_t MAC_B[6] = {0x01, 0x00, 0x5E, 0x0A, 0x0B, 0x0C};

// A group record over a bitmap the caller keeps.
mcastmgr_addr_t group(const char* name, int vid, const uint8_t* mac, const ports& p) {
    mcastmgr_addr_t r{};
    // The record starts zeroed and the last byte is never written, so a name that is too long is
    // cut but still terminated.
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.vid = vid;
    std::memcpy(r.mac, mac, 6);
    // Only the bitmap struct is assigned, with no allocation of its own, so p has to outlive the
    // record and the record's ports must not be freed separately.
    r.ports = p.b;
    return r;
}

std::set<int> chip_ports(const uint8_t* mac, int vid) {
    auto it = chip.find({mac_of(mac), vid});
    // The set {-1} means there is no entry, which keeps it apart from an entry that has no ports
    // and gives an empty set.
    return it == chip.end() ? std::set<int>{-1} : it->second;
}

class McastMgr : public ::testing::Test {
protected:
    // The board's port counts and both tables are installed before mcastmgr_delete_all, which
    // works through them. The recording chip is cleared last, so anything that call left behind is
    // gone too.
    void SetUp() override {
        mgrtest::product_ports();
        mcastmgr_chip_set(&recording_chip);
        mcastmgr_vlan_view_set(&test_view);
        mode = 0;
        mcastmgr_delete_all();
        chip.clear();
        fail_op.clear();
    }
    void TearDown() override {
        // Groups are deleted while the recording chip is still installed; only then are the tables
        // taken away.
        mcastmgr_delete_all();
        mcastmgr_chip_set(nullptr);
        mcastmgr_vlan_view_set(nullptr);
    }
    // Group i as the table holds it: name, vid and ports.
    static std::tuple<std::string, int, std::vector<int>> stored(int i) {
        mcastmgr_addr_t r{};
        if (mcastmgr_get_by_index(i, &r) != 0) return {"", -1, {}};
        auto out = std::make_tuple(std::string(r.name), int(r.vid), list_of(r.ports));
        // The record returned by mcastmgr_get_by_index has a bitmap the caller frees, so the ports
        // are copied into the list first. On the failure path above there is nothing to free.
        upbmp_free(&r.ports);
        return out;
    }
};

TEST_F(McastMgr, TableHolds128GroupsThenFullAndRefusesDuplicates) {
    ports p{1, 2};
    for (int i = 0; i < MCASTMGR_GROUPS_MAX; ++i) {
        // The index makes each MAC unique, so 128 groups give 128 chip entries in the same VLAN.
        uint8_t mac[6] = {0x01, 0x00, 0x5E, 0x00, uint8_t(i >> 8), uint8_t(i)};
        mcastmgr_addr_t r = group(("g" + std::to_string(i)).c_str(), 1, mac, p);
        ASSERT_EQ(mcastmgr_addr_add(&r), 0) << i;
    }
    EXPECT_EQ(mcastmgr_count_get(), MCASTMGR_GROUPS_MAX);
    EXPECT_EQ(chip.size(), size_t(MCASTMGR_GROUPS_MAX));
    mcastmgr_addr_t extra = group("extra", 1, MAC_B, p);
    EXPECT_EQ(mcastmgr_addr_add(&extra), BCM_E_FULL);
    EXPECT_EQ(chip.size(), size_t(MCASTMGR_GROUPS_MAX));

    mcastmgr_delete_all();
    EXPECT_TRUE(chip.empty());
    // The second record repeats the first in every field and is a duplicate. The third differs
    // only in its name, which is enough for a group of its own.
    mcastmgr_addr_t a = group("a", 2, MAC_A, p), again = group("a", 2, MAC_A, p), other = group("b", 2, MAC_A, p);
    ASSERT_EQ(mcastmgr_addr_add(&a), 0);
    EXPECT_EQ(mcastmgr_addr_add(&again), BCM_E_EXISTS);
    EXPECT_EQ(mcastmgr_addr_add(&other), 0);  // another name: a second group
    EXPECT_EQ(mcastmgr_count_get(), 2);
}

TEST_F(McastMgr, VlanChecksRefuseBeforeTheChip) {
    ports inside{1, 20}, outside{1, 21};
    const struct {
        // VLAN 10 lies outside the view's 1 to 9, and port 21 is no member of VLAN 3. Only the
        // third case passes both checks.
        int vid;
        const ports* p;
        int want;
    } cases[] = {{10, &inside, BCM_E_FAIL}, {3, &outside, BCM_E_FAIL}, {3, &inside, 0}};
    for (const auto& k : cases) {
        calls = 0;
        mcastmgr_addr_t r = group("v", k.vid, MAC_A, *k.p);
        EXPECT_EQ(mcastmgr_addr_add(&r), k.want) << k.vid;
        // A refused group must cause no chip call at all, not even a read, while the accepted one
        // must cause at least one.
        EXPECT_EQ(calls > 0, k.want == 0) << k.vid;
    }
    mcastmgr_addr_t r = group("v", 10, MAC_A, inside);
    // Index 0 holds the group added by the last case and is refused for its new VLAN; index 1
    // holds no group. The stored VLAN must still be 3 afterwards.
    EXPECT_EQ(mcastmgr_addr_modify(0, &r), BCM_E_FAIL);
    EXPECT_EQ(mcastmgr_addr_modify(1, &r), BCM_E_FAIL);
    EXPECT_EQ(std::get<1>(stored(0)), 3);
}

TEST_F(McastMgr, PortBasedGroupsSharingAMacMergeIntoOneEntry) {
    // In this mode the chip entry is filed under VLAN 1 whatever VLAN the group names, so groups
    // with the same MAC meet in one entry.
    mode = 1;
    ports p1{1, 2}, p2{2, 3}, p3{1};
    mcastmgr_addr_t g1 = group("one", 2, MAC_A, p1), g2 = group("two", 3, MAC_A, p2), g3 = group("three", 4, MAC_A, p3);
    ASSERT_EQ(mcastmgr_addr_add(&g1), 0);
    ASSERT_EQ(mcastmgr_addr_add(&g2), 0);
    EXPECT_EQ(chip.size(), 1u);
    EXPECT_EQ(chip_ports(MAC_A, 1), (std::set<int>{1, 2, 3}));
    // The delete names the group's own VLAN, 2, not the chip's. Port 1 goes because no other group
    // uses it, while port 2 stays because group two still needs it.
    ASSERT_EQ(mcastmgr_addr_delete(2, MAC_A), 0);
    EXPECT_EQ(chip_ports(MAC_A, 1), (std::set<int>{2, 3}));

    // With a third group of port 1, deleting the first keeps every port.
    ASSERT_EQ(mcastmgr_addr_add(&g1), 0);
    ASSERT_EQ(mcastmgr_addr_add(&g3), 0);
    ASSERT_EQ(mcastmgr_addr_delete(2, MAC_A), 0);
    // Group two covers ports 2 and 3 and group three covers port 1, so the union is unchanged
    // although group one is gone.
    EXPECT_EQ(chip_ports(MAC_A, 1), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(mcastmgr_count_get(), 2);
    // The last groups of the MAC take the entry with them.
    ASSERT_EQ(mcastmgr_addr_delete(3, MAC_A), 0);
    // Without group two nobody needs ports 2 and 3, and port 1 remains for group three.
    EXPECT_EQ(chip_ports(MAC_A, 1), (std::set<int>{1}));
    ASSERT_EQ(mcastmgr_addr_delete(4, MAC_A), 0);
    EXPECT_TRUE(chip.empty());
    EXPECT_EQ(mcastmgr_addr_delete(4, MAC_A), BCM_E_NOT_FOUND);
}

TEST_F(McastMgr, DeleteClosesTheGapAndLeavesTheTableOnAChipFailure) {
    ports p{5};
    mcastmgr_addr_t a = group("a", 1, MAC_A, p), b = group("b", 2, MAC_B, p);
    ASSERT_EQ(mcastmgr_addr_add(&a), 0);
    ASSERT_EQ(mcastmgr_addr_add(&b), 0);
    // The group is the only one behind its entry, so deleting it calls the remove operation. When
    // that fails the table must keep the group, and the retry below works because the failure is
    // used up.
    fail_op = "remove";
    EXPECT_EQ(mcastmgr_addr_delete(1, MAC_A), BCM_E_INTERNAL);
    EXPECT_EQ(mcastmgr_count_get(), 2);
    ASSERT_EQ(mcastmgr_addr_delete(1, MAC_A), 0);
    EXPECT_EQ(mcastmgr_count_get(), 1);
    EXPECT_EQ(std::get<0>(stored(0)), "b");
}

TEST_F(McastMgr, PortMembershipOfAVlanLooksAtEveryGroup) {
    ports p1{1}, p2{7};
    mcastmgr_addr_t a = group("a", 5, MAC_A, p1), b = group("b", 5, MAC_B, p2);
    ASSERT_EQ(mcastmgr_addr_add(&a), 0);
    ASSERT_EQ(mcastmgr_addr_add(&b), 0);
    // Port 7 is only in the second group of VLAN 5, so a search that stopped at the first group
    // would answer 0.
    EXPECT_EQ(mcastmgr_vlan_port_is_member(5, 7), 1);
    EXPECT_EQ(mcastmgr_vlan_port_is_member(5, 2), 0);
    EXPECT_EQ(mcastmgr_vlan_port_is_member(6, 7), 0);
}

TEST_F(McastMgr, ModifyChangesPortsOrMovesTheGroup) {
    ports p{1, 2}, q{2, 3}, r{4};
    mcastmgr_addr_t g = group("keep", 2, MAC_A, p);
    ASSERT_EQ(mcastmgr_addr_add(&g), 0);
    mcastmgr_addr_t ports_only = group("other", 2, MAC_A, q);
    ASSERT_EQ(mcastmgr_addr_modify(0, &ports_only), 0);
    // With the same VLAN and MAC only the ports are taken over; the name "other" is ignored and
    // the group stays "keep".
    EXPECT_EQ(stored(0), std::make_tuple(std::string("keep"), 2, std::vector<int>{2, 3}));
    EXPECT_EQ(chip_ports(MAC_A, 2), (std::set<int>{2, 3}));

    mcastmgr_addr_t moved = group("moved", 3, MAC_A, r);
    ASSERT_EQ(mcastmgr_addr_modify(0, &moved), 0);
    EXPECT_EQ(stored(0), std::make_tuple(std::string("moved"), 3, std::vector<int>{4}));
    // A new VLAN moves the group: the old entry disappears, the new one holds port 4 alone, and
    // this time the name is taken over as well.
    EXPECT_EQ(chip_ports(MAC_A, 2), (std::set<int>{-1}));
    EXPECT_EQ(chip_ports(MAC_A, 3), (std::set<int>{4}));
}

TEST_F(McastMgr, AChipFailureInAModifyPutsThePreviousPortsBack) {
    ports p{1, 2}, q{2, 3};
    mcastmgr_addr_t g = group("g", 2, MAC_A, p);
    ASSERT_EQ(mcastmgr_addr_add(&g), 0);
    const struct {
        const char* fail;
        int vid;
    } cases[] = {{"ports_add", 2}, {"ports_remove", 2}, {"add", 3}, {"remove", 3}};
    for (const auto& k : cases) {
        fail_op = k.fail;
        mcastmgr_addr_t next = group("g", k.vid, MAC_A, q);
        EXPECT_EQ(mcastmgr_addr_modify(0, &next), BCM_E_INTERNAL) << k.fail;
        // A single entry shows that a half-finished move left no second one in VLAN 3.
        EXPECT_EQ(chip.size(), 1u) << k.fail;
        EXPECT_EQ(chip_ports(MAC_A, 2), (std::set<int>{1, 2})) << k.fail;
        EXPECT_EQ(stored(0), std::make_tuple(std::string("g"), 2, std::vector<int>{1, 2})) << k.fail;
    }
    // Positive control: without a failure the same change goes through.
    mcastmgr_addr_t next = group("g", 2, MAC_A, q);
    EXPECT_EQ(mcastmgr_addr_modify(0, &next), 0);
    EXPECT_EQ(chip_ports(MAC_A, 2), (std::set<int>{2, 3}));
}

TEST_F(McastMgr, PortBasedModifyKeepsThePortsOfGroupsSharingTheMac) {
    mode = 1;
    ports p1{1, 2}, p2{2, 3}, p3{4};
    mcastmgr_addr_t g1 = group("one", 2, MAC_A, p1), g2 = group("two", 3, MAC_A, p2);
    ASSERT_EQ(mcastmgr_addr_add(&g1), 0);
    ASSERT_EQ(mcastmgr_addr_add(&g2), 0);
    mcastmgr_addr_t changed = group("one", 2, MAC_A, p3);
    ASSERT_EQ(mcastmgr_addr_modify(0, &changed), 0);
    // Group one goes from {1,2} to {4}. Port 1 leaves and port 4 joins, but port 2 stays because
    // group two holds {2,3}.
    EXPECT_EQ(chip_ports(MAC_A, 1), (std::set<int>{2, 3, 4}));
    mcastmgr_addr_t elsewhere = group("one", 5, MAC_B, p1);
    ASSERT_EQ(mcastmgr_addr_modify(0, &elsewhere), 0);
    // Group one takes port 4 with it to the other MAC, leaving group two's ports. Its new entry is
    // again under VLAN 1, although the group says 5.
    EXPECT_EQ(chip_ports(MAC_A, 1), (std::set<int>{2, 3}));
    EXPECT_EQ(chip_ports(MAC_B, 1), (std::set<int>{1, 2}));
}

}  // namespace
