// VLANs and spanning-tree groups against the chip model.
#include <gtest/gtest.h>

#include <vector>

#include "tests/switchapi/family_fixture.h"

namespace {

using apitest::ALL_PORTS;
using apitest::CPU;
using apitest::CPU_PORT;
using apitest::FamilyTest;

// Exercises VLAN and spanning-tree group calls and checks the results in the chip model's VLAN
// entries and control registers. Both fixtures rely on the base setup, after which VLAN 1 and
// group 1 already exist. Their helpers copy a returned list into a vector and release it, so tests
// can compare plain values. The service tests go through the DRV_SERVICES table, and one of them
// swaps the bus write function to record the order of register writes. A VLAN's group is read back
// from its chip entry, which links the two halves.
bcm_pbmp_t P(std::initializer_list<int> ports) {
    bcm_pbmp_t b = 0;
    for (int p : ports) b |= bcm_pbmp_t(1) << p;
    return b;
}

class VlanTest : public FamilyTest {
protected:
    // Copies the tags out before the list is released. Uses EXPECT because ASSERT cannot return
    // from a function with a result, and count starts at -1 so that the loop does nothing if the
    // call leaves it unset.
    std::vector<bcm_vlan_t> list_vids() {
        bcm_vlan_data_t* list = nullptr;
        int count = -1;
        EXPECT_EQ(bcm_vlan_list(unit, &list, &count), 0);
        std::vector<bcm_vlan_t> vids;
        for (int i = 0; i < count; i++) vids.push_back(list[i].vlan_tag);
        bcm_vlan_list_destroy(unit, list, count);
        return vids;
    }
};

TEST_F(VlanTest, InitBuildsVlanOneAndTurnsOn8021Q) {
    bcm_vlan_data_t* list = nullptr;
    int count = 0;
    ASSERT_EQ(bcm_vlan_list(unit, &list, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].vlan_tag, 1);
    EXPECT_EQ(list[0].port_bitmap, ALL_PORTS);
    // The CPU port is a member of VLAN 1 but stays tagged, so it is missing from the untagged
    // bitmap alone.
    EXPECT_EQ(list[0].ut_port_bitmap, ALL_PORTS & ~CPU_PORT);
    EXPECT_EQ(bcm_vlan_list_destroy(unit, list, count), 0);

    // The list above comes from the VLAN calls; these checks make sure the chip's own entry
    // agrees.
    EXPECT_EQ(chip().vlan_forward_map(1), ALL_PORTS);
    EXPECT_EQ(chip().vlan_untag_map(1), ALL_PORTS & ~CPU_PORT);
    EXPECT_EQ(chip().vlan_mspt_id(1), 1u);
    EXPECT_EQ(reg("VLAN_CTRL0") & 0x80, 0x80u);  // VLAN_EN
    EXPECT_EQ(reg("VLAN_CTRL1") & 0x02, 0x02u);  // EN_RSV_MCAST_V_TAG
    EXPECT_EQ(reg("VLAN_CTRL2") & 0x10, 0x10u);  // EN_GMRP_GVRP_V_TAG
    EXPECT_EQ(reg("VLAN_CTRL4") & 0xF0, 0x00u);  // INGR_VID_CHK, EN_MGE_REV_GVRP/GMRP
    bcm_vlan_t defl = 0;
    EXPECT_EQ(bcm_vlan_default_get(unit, &defl), 0);
    EXPECT_EQ(defl, 1);
}

TEST_F(VlanTest, InitEmptiesEveryOtherEntry) {
    // VLAN entries start at 0x2000 and are indexed by VID. Writing the memory directly leaves an
    // entry that the VLAN code has no record of, so init has to clear the table itself and not
    // just the VLANs it knows.
    chip().mem_write(0x2000 + 77, 0x3);  // a VLAN left by an earlier run
    ASSERT_EQ(bcm_vlan_init(unit), 0);
    EXPECT_EQ(chip().vlan_forward_map(77), 0u);
    EXPECT_EQ(chip().vlan_forward_map(1), ALL_PORTS);
}

TEST_F(VlanTest, CreateChecksTheVid) {
    struct Case {
        bcm_vlan_t vid;
        int rv;
    } cases[] = {{1, BCM_E_EXISTS}, {0, BCM_E_PARAM}, {4095, BCM_E_PARAM}, {4096, BCM_E_PARAM}, {4094, 0}, {2, 0}};
    for (const Case& c : cases) EXPECT_EQ(bcm_vlan_create(unit, c.vid), c.rv) << c.vid;
    EXPECT_EQ(list_vids(), (std::vector<bcm_vlan_t>{1, 2, 4094}));
    EXPECT_EQ(bcm_vlan_create(unit, 2), BCM_E_EXISTS);
    // The refused VID 0 must leave no trace in the chip table.
    EXPECT_EQ(chip().vlan_forward_map(0), 0u);
}

TEST_F(VlanTest, PortAddRemoveAndDestroyEncodeTheEntry) {
    ASSERT_EQ(bcm_vlan_create(unit, 10), 0);
    // A new VLAN has no members, yet already belongs to spanning-tree group 1.
    EXPECT_EQ(chip().vlan_forward_map(10), 0u);
    EXPECT_EQ(chip().vlan_mspt_id(10), 1u);

    // The CPU port joins tagged whatever the untagged bitmap says.
    ASSERT_EQ(bcm_vlan_port_add(unit, 10, P({1, 2, CPU}), P({2, CPU})), 0);
    EXPECT_EQ(chip().vlan_forward_map(10), P({1, 2, CPU}));
    EXPECT_EQ(chip().vlan_untag_map(10), P({2}));
    // A tagged member becomes untagged; an untagged one stays untagged.
    ASSERT_EQ(bcm_vlan_port_add(unit, 10, P({1}), P({1})), 0);
    ASSERT_EQ(bcm_vlan_port_add(unit, 10, P({1, 2}), 0), 0);
    EXPECT_EQ(chip().vlan_untag_map(10), P({1, 2}));

    bcm_pbmp_t pbmp = 0, ubmp = 0;
    ASSERT_EQ(bcm_vlan_port_get(unit, 10, &pbmp, &ubmp), 0);
    EXPECT_EQ(pbmp, P({1, 2, CPU}));
    EXPECT_EQ(ubmp, P({1, 2}));
    // The port bitmap output may be null when just the untagged one is wanted.
    EXPECT_EQ(bcm_vlan_port_get(unit, 10, nullptr, &ubmp), 0);

    ASSERT_EQ(bcm_vlan_port_remove(unit, 10, P({3})), 0);  // not a member
    EXPECT_EQ(chip().vlan_forward_map(10), P({1, 2, CPU}));
    // Leaving the VLAN also has to clear a port's untagged bit: port 2 was in both maps and is
    // gone from both afterwards.
    ASSERT_EQ(bcm_vlan_port_remove(unit, 10, P({2, CPU})), 0);
    EXPECT_EQ(chip().vlan_forward_map(10), P({1}));
    EXPECT_EQ(chip().vlan_untag_map(10), P({1}));

    ASSERT_EQ(bcm_vlan_destroy(unit, 10), 0);
    // The raw entry is compared with 0, so the group number must be gone too, not just the ports.
    EXPECT_EQ(chip().mem_read(0x2000 + 10), 0u);
    EXPECT_EQ(bcm_vlan_destroy(unit, 10), BCM_E_NOT_FOUND);
    EXPECT_EQ(bcm_vlan_port_add(unit, 10, P({1}), 0), BCM_E_NOT_FOUND);
    // VLAN 1 is the default at this point and is refused for that reason, not for its number;
    // DestroyAllKeepsTheDefault removes it once another default is set.
    EXPECT_EQ(bcm_vlan_destroy(unit, 1), BCM_E_BADID);
}

TEST_F(VlanTest, ListsComeSortedAndFiltered) {
    // Created out of order so that the sorted result cannot come from creation order.
    for (bcm_vlan_t v : {30, 5, 20}) ASSERT_EQ(bcm_vlan_create(unit, v), 0);
    ASSERT_EQ(bcm_vlan_port_add(unit, 20, P({4}), 0), 0);
    ASSERT_EQ(bcm_vlan_port_add(unit, 5, P({4, 6}), P({6})), 0);
    EXPECT_EQ(list_vids(), (std::vector<bcm_vlan_t>{1, 5, 20, 30}));

    bcm_vlan_data_t* list = nullptr;
    int count = -1;
    // Returns VLANs that contain port 6. VLAN 1 holds all ports and so matches, VLAN 5 matches
    // through its own member, and VLAN 20 has port 4 alone and is left out.
    ASSERT_EQ(bcm_vlan_list_by_pbmp(unit, P({6}), &list, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].vlan_tag, 1);
    EXPECT_EQ(list[1].vlan_tag, 5);
    EXPECT_EQ(list[1].ut_port_bitmap, P({6}));
    bcm_vlan_list_destroy(unit, list, count);

    // An empty bitmap matches nothing and still succeeds, giving a null list, so there is nothing
    // to release.
    ASSERT_EQ(bcm_vlan_list_by_pbmp(unit, 0, &list, &count), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(VlanTest, DestroyAllKeepsTheDefault) {
    for (bcm_vlan_t v : {5, 7}) ASSERT_EQ(bcm_vlan_create(unit, v), 0);
    ASSERT_EQ(bcm_vlan_destroy_all(unit), 0);
    EXPECT_EQ(list_vids(), (std::vector<bcm_vlan_t>{1}));
    EXPECT_EQ(chip().vlan_forward_map(5), 0u);

    ASSERT_EQ(bcm_vlan_create(unit, 9), 0);
    // The default can only move to a VLAN that exists.
    EXPECT_EQ(bcm_vlan_default_set(unit, 8), BCM_E_NOT_FOUND);
    ASSERT_EQ(bcm_vlan_default_set(unit, 9), 0);
    // Protection follows the default: 9 can no longer be destroyed, while 1 now can.
    EXPECT_EQ(bcm_vlan_destroy(unit, 9), BCM_E_BADID);
    EXPECT_EQ(bcm_vlan_destroy(unit, 1), 0);
    EXPECT_EQ(bcm_vlan_destroy_all(unit), 0);
    EXPECT_EQ(list_vids(), (std::vector<bcm_vlan_t>{9}));
}

TEST_F(VlanTest, Controls) {
    int v = -1;
    ASSERT_EQ(bcm_vlan_control_set(unit, bcmVlanDropUnknown, 1), 0);
    EXPECT_EQ(reg("VLAN_CTRL5") & 0x08, 0x08u);
    ASSERT_EQ(bcm_vlan_control_get(unit, bcmVlanDropUnknown, &v), 0);
    EXPECT_EQ(v, 1);
    // Shared learning clears bits 5 and 6, and turning it off sets both, so the field goes between
    // 0 and 3. The get call translates it back to 1 or 0.
    ASSERT_EQ(bcm_vlan_control_set(unit, bcmVlanShared, 1), 0);
    EXPECT_EQ(reg("VLAN_CTRL0") & 0x60, 0x00u);  // VLAN_LEARN_MODE 0
    ASSERT_EQ(bcm_vlan_control_get(unit, bcmVlanShared, &v), 0);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(bcm_vlan_control_set(unit, bcmVlanShared, 0), 0);
    EXPECT_EQ(reg("VLAN_CTRL0") & 0x60, 0x60u);
    ASSERT_EQ(bcm_vlan_control_get(unit, bcmVlanShared, &v), 0);
    EXPECT_EQ(v, 0);
    // Unsupported controls answer the same way for set and get, as does 7.
    for (int t : {int(bcmVlanPreferIP4), int(bcmVlanPreferMAC), int(bcmVlanSharedID), int(bcmVlanTranslate),
                  int(bcmVlanIgnorePktTag), 7}) {
        EXPECT_EQ(bcm_vlan_control_set(unit, t, 1), BCM_E_UNAVAIL) << t;
        EXPECT_EQ(bcm_vlan_control_get(unit, t, &v), BCM_E_UNAVAIL) << t;
    }
    const uint8_t mac[6] = {0, 1, 2, 3, 4, 5};
    // The last argument is checked before support is: 0x200 is refused as a bad parameter, while
    // 0x103 passes that check and reaches the unavailable answer.
    EXPECT_EQ(bcm_vlan_mac_add(unit, mac, 10, 0x200), BCM_E_PARAM);
    EXPECT_EQ(bcm_vlan_mac_add(unit, mac, 10, 0x103), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_vlan_mac_delete(unit, mac), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_vlan_translate_add(unit, 1, 0, 5, 0), BCM_E_UNAVAIL);
}

// ---------------------------------------------------------------- services

TEST_F(VlanTest, ServicesDefaultTagAndModes) {
    const drv_services_t* sv = DRV_SERVICES(unit);
    ASSERT_EQ(sv->port_vlan_pvid_set(unit, 3, 100, 5), 0);
    // The tag keeps the priority in bits 13 to 15 and the VID in the low 12 bits: 5 << 13 is
    // 0xA000, and 100 is 0x64.
    EXPECT_EQ(reg("DEFAULT_1Q_TAG", 3), 0xA064u);
    uint32_t vid = 0, prio = 0;
    ASSERT_EQ(sv->port_vlan_pvid_get(unit, 3, &vid, &prio), 0);
    EXPECT_EQ(vid, 100u);
    EXPECT_EQ(prio, 5u);
    // 4096 needs a 13th bit and priority 8 a fourth one. The register check after both calls shows
    // that neither refused value was written.
    EXPECT_EQ(sv->port_vlan_pvid_set(unit, 3, 4096, 0), BCM_E_PARAM);
    EXPECT_EQ(sv->port_vlan_pvid_set(unit, 3, 1, 8), BCM_E_PARAM);
    EXPECT_EQ(reg("DEFAULT_1Q_TAG", 3), 0xA064u);

    ASSERT_EQ(sv->vlan_mode_set(unit, 2), 0);
    EXPECT_EQ(reg("VLAN_CTRL0") & 0x80, 0u);
    EXPECT_EQ(reg("VLAN_CTRL1") & 0x02, 0x02u);  // mode 2 leaves the others
    uint32_t mode = 0;
    ASSERT_EQ(sv->vlan_mode_get(unit, &mode), 0);
    EXPECT_EQ(mode, 2u);
    EXPECT_EQ(sv->vlan_mode_set(unit, 3), BCM_E_PARAM);
    EXPECT_EQ(sv->vlan_prop_set(unit, 1, 1), BCM_E_PARAM);
    uint32_t val = 0;
    EXPECT_EQ(sv->vlan_prop_get(unit, 1, &val), BCM_E_PARAM);
    for (int t : {34, 35, 36, 37, 38, 39, 40}) {
        // Reads the service table as an array of function pointers, so the slot numbers depend on
        // the member order of drv_services_t. Adding or moving a member ahead of these slots
        // shifts them, and the list must follow.
        auto fn = reinterpret_cast<const drv_unavail_f*>(sv)[t];
        EXPECT_EQ(fn(unit, 1, 2, 3), BCM_E_UNAVAIL) << t;
    }
}

// Register writes on the unit's bus, by address, within page 0x34.
std::vector<uint32_t> g_writes;
// The write function that was installed before the spy. It must be set first, because the spy
// calls it without checking for null.
int (*g_real_write)(cm_device*, uint32_t, uint8_t*, int) = nullptr;
// Notes writes whose upper address byte is page 0x34, then passes every write on, so the chip
// model still changes as usual. For 0x3401, addr >> 8 is 0x34 and the write is recorded.
int spy_write(cm_device* d, uint32_t addr, uint8_t* buf, int len) {
    if ((addr >> 8) == 0x34) g_writes.push_back(addr);
    return g_real_write(d, addr, buf, len);
}

TEST_F(VlanTest, ServicesModeWritesTheControlsInOrder) {
    cm_device* d = soc_cm_device(0);
    g_real_write = d->vectors.spi_write;
    d->vectors.spi_write = spy_write;
    struct Case {
        uint32_t mode;
        int rv;
        std::vector<uint32_t> writes;
    } cases[] = {{1, 0, {0x3400, 0x3401, 0x3402, 0x3407}}, {2, 0, {0x3400}}, {3, BCM_E_PARAM, {}}};
    for (const Case& c : cases) {
        // Emptied per case, or the writes of the previous mode would be compared as well.
        g_writes.clear();
        EXPECT_EQ(DRV_SERVICES(unit)->vlan_mode_set(unit, c.mode), c.rv) << c.mode;
        EXPECT_EQ(g_writes, c.writes) << c.mode;
    }
    // Puts the saved function back. The loop uses EXPECT so that a failed check still gets this
    // far and does not leave the spy on the bus.
    d->vectors.spi_write = g_real_write;
}

TEST_F(VlanTest, ServicesEgressMask) {
    const drv_services_t* sv = DRV_SERVICES(unit);
    soc_pbmp_t bmp = 0;
    // Before any set, what the chip holds (every port may be reached).
    ASSERT_EQ(sv->port_vlan_get(unit, 4, &bmp), 0);
    EXPECT_EQ(bmp, ALL_PORTS);
    ASSERT_EQ(sv->port_vlan_set(unit, 4, P({1, 2, CPU})), 0);
    // The mask keeps bits 0 to 26, one per port up to port 26.
    EXPECT_EQ(reg("PORT_VLAN_CTL", 4) & 0x7FFFFFF, P({1, 2, CPU}));
    ASSERT_EQ(sv->port_vlan_get(unit, 4, &bmp), 0);
    EXPECT_EQ(bmp, P({1, 2, CPU}));
}

// ---------------------------------------------------------------- groups

class StgTest : public FamilyTest {
protected:
    // Builds the vector from the array before the array is released, so the result stays valid for
    // the caller.
    std::vector<bcm_vlan_t> vlans_of(bcm_stg_t stg) {
        bcm_vlan_t* list = nullptr;
        int count = -1;
        EXPECT_EQ(bcm_stg_vlan_list(unit, stg, &list, &count), 0);
        std::vector<bcm_vlan_t> v(list, list + count);
        bcm_stg_vlan_list_destroy(unit, list, count);
        return v;
    }
};

TEST_F(StgTest, InitHasGroupOneWithVlanOne) {
    int n = 0;
    ASSERT_EQ(bcm_stg_count_get(unit, &n), 0);
    // The count reports 32 possible groups, although CreateAndIds shows that the chip accepts no
    // more than 31 of them.
    EXPECT_EQ(n, 32);
    bcm_stg_t* list = nullptr;
    int count = 0;
    ASSERT_EQ(bcm_stg_list(unit, &list, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], 1);
    bcm_stg_list_destroy(unit, list, count);
    EXPECT_EQ(vlans_of(1), (std::vector<bcm_vlan_t>{1}));
}

TEST_F(StgTest, CreateAndIds) {
    ASSERT_EQ(bcm_stg_create_id(unit, 2), 0);
    bcm_stg_t stg = 0;
    // Takes the lowest free ID: 1 exists from init and 2 was just made, so 3 follows.
    ASSERT_EQ(bcm_stg_create(unit, &stg), 0);
    EXPECT_EQ(stg, 3);
    EXPECT_EQ(bcm_stg_create_id(unit, 2), BCM_E_EXISTS);
    EXPECT_EQ(bcm_stg_create_id(unit, 0), BCM_E_BADID);
    EXPECT_EQ(bcm_stg_create_id(unit, 33), BCM_E_BADID);
    for (int i = 4; i <= 31; i++) ASSERT_EQ(bcm_stg_create(unit, &stg), 0);
    // The chip's spanning-tree table has instances 0 to 31: group 32 is
    // refused by the chip and not recorded.
    EXPECT_EQ(bcm_stg_create(unit, &stg), BCM_E_PARAM);
    // The output holds the ID that was tried even though the call failed, so callers must go by
    // the return code.
    EXPECT_EQ(stg, 32);
    bcm_stg_t* list = nullptr;
    int count = 0;
    ASSERT_EQ(bcm_stg_list(unit, &list, &count), 0);
    EXPECT_EQ(count, 31);
    EXPECT_EQ(list[30], 31);
    bcm_stg_list_destroy(unit, list, count);
    // Group 1 exists, as the list above shows, but destroying it is answered as not found.
    EXPECT_EQ(bcm_stg_destroy(unit, 1), BCM_E_NOT_FOUND);
    ASSERT_EQ(bcm_stg_destroy(unit, 31), 0);
    // The freed 31 is the lowest unused ID again, which also shows that the failed attempt at 32
    // left nothing behind.
    ASSERT_EQ(bcm_stg_create(unit, &stg), 0);
    EXPECT_EQ(stg, 31);
}

TEST_F(StgTest, VlanMovesLandInTheChip) {
    for (bcm_vlan_t v : {10, 20}) ASSERT_EQ(bcm_vlan_create(unit, v), 0);
    ASSERT_EQ(bcm_stg_create_id(unit, 5), 0);
    // A VLAN belongs to one group at a time, so adding it here also takes it out of group 1. 20
    // goes in before 10 to show that the list comes back sorted.
    ASSERT_EQ(bcm_stg_vlan_add(unit, 5, 20), 0);
    ASSERT_EQ(bcm_stg_vlan_add(unit, 5, 10), 0);
    EXPECT_EQ(vlans_of(5), (std::vector<bcm_vlan_t>{10, 20}));
    EXPECT_EQ(vlans_of(1), (std::vector<bcm_vlan_t>{1}));
    EXPECT_EQ(chip().vlan_mspt_id(10), 5u);
    bcm_stg_t stg = 0;
    ASSERT_EQ(bcm_vlan_stg_get(unit, 20, &stg), 0);
    EXPECT_EQ(stg, 5);

    ASSERT_EQ(bcm_stg_create_id(unit, 6), 0);
    EXPECT_EQ(bcm_stg_vlan_remove(unit, 6, 10), BCM_E_NOT_FOUND);  // VLAN 10 is in group 5
    EXPECT_EQ(bcm_stg_vlan_remove(unit, 5, 4095), BCM_E_BADID);

    // Destroying the group sends its VLANs back to group 1.
    ASSERT_EQ(bcm_stg_destroy(unit, 5), 0);
    EXPECT_EQ(chip().vlan_mspt_id(10), 1u);
    EXPECT_EQ(chip().vlan_mspt_id(20), 1u);
    EXPECT_EQ(vlans_of(1), (std::vector<bcm_vlan_t>{1, 10, 20}));
    // A destroyed group is refused as a target.
    EXPECT_EQ(bcm_vlan_stg_set(unit, 10, 5), BCM_E_BADID);
}

TEST_F(StgTest, PortStates) {
    ASSERT_EQ(bcm_stg_create_id(unit, 3), 0);
    // A new group starts with every Ethernet port disabled.
    int state = -1;
    ASSERT_EQ(bcm_stg_stp_get(unit, 3, 2, &state), 0);
    EXPECT_EQ(state, BCM_STG_STP_DISABLE);
    struct Case {
        int set, get;
    } cases[] = {{BCM_STG_STP_FORWARD, BCM_STG_STP_FORWARD},
                 {BCM_STG_STP_BLOCK, BCM_STG_STP_BLOCK},
                 {BCM_STG_STP_LEARN, BCM_STG_STP_LEARN},
                 {BCM_STG_STP_DISABLE, BCM_STG_STP_DISABLE}};
    for (const Case& c : cases) {
        ASSERT_EQ(bcm_stg_stp_set(unit, 3, 2, c.set), 0);
        ASSERT_EQ(bcm_stg_stp_get(unit, 3, 2, &state), 0);
        EXPECT_EQ(state, c.get) << c.set;
    }
    // The CPU port accepts the forwarding state, but blocking it fails.
    EXPECT_EQ(bcm_stg_stp_set(unit, 3, CPU, BCM_STG_STP_BLOCK), BCM_E_FAIL);
    EXPECT_EQ(bcm_stg_stp_set(unit, 3, CPU, BCM_STG_STP_FORWARD), 0);
    ASSERT_EQ(bcm_stg_stp_get(unit, 3, CPU, &state), 0);
    EXPECT_EQ(state, BCM_STG_STP_FORWARD);
    // 27 is one past the highest port, and group 4 in the next check was not created.
    EXPECT_EQ(bcm_stg_stp_set(unit, 3, 27, BCM_STG_STP_FORWARD), BCM_E_PORT);
    EXPECT_EQ(bcm_stg_stp_set(unit, 4, 2, BCM_STG_STP_FORWARD), BCM_E_NOT_FOUND);

    // Through a VLAN of the group.
    ASSERT_EQ(bcm_vlan_create(unit, 30), 0);
    ASSERT_EQ(bcm_stg_vlan_add(unit, 3, 30), 0);
    // The call finds group 3 through VLAN 30 and sets port 5 there.
    ASSERT_EQ(bcm_vlan_stp_set(unit, 30, 5, BCM_STG_STP_BLOCK), 0);
    ASSERT_EQ(bcm_vlan_stp_get(unit, 30, 5, &state), 0);
    EXPECT_EQ(state, BCM_STG_STP_BLOCK);
    // States are kept per group, so port 5 must not show as blocked in group 1.
    ASSERT_EQ(bcm_stg_stp_get(unit, 1, 5, &state), 0);
    EXPECT_NE(state, BCM_STG_STP_BLOCK);
}

TEST_F(StgTest, DefaultGroupReceivesRemovedVlans) {
    ASSERT_EQ(bcm_vlan_create(unit, 10), 0);
    ASSERT_EQ(bcm_stg_create_id(unit, 7), 0);
    ASSERT_EQ(bcm_stg_create_id(unit, 6), 0);
    ASSERT_EQ(bcm_stg_vlan_add(unit, 6, 10), 0);
    // Moved away from group 1 before the removal, so that landing in 7 shows the default is looked
    // up and not fixed. Group 6 cannot serve, since the VLAN is leaving it.
    ASSERT_EQ(bcm_stg_default_set(unit, 7), 0);
    ASSERT_EQ(bcm_stg_vlan_remove(unit, 6, 10), 0);
    EXPECT_EQ(chip().vlan_mspt_id(10), 7u);
    EXPECT_EQ(bcm_stg_default_set(unit, 9), BCM_E_NOT_FOUND);
}

}  // namespace
