// Transmit over fake units: what each send writes into the packet and hands
// to which unit, the look-up send's choice between one port, a flood and
// nothing, and the VLAN it reads from each block layout.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "switchapi/trunk.h"
#include "tests/lport/fake_units.h"

namespace {

using lporttest::fake;
using lporttest::FakeUnits;

// A send as the unit received it.
struct Sent {
    // The argument the fake was called with; pkt_unit is the unit field inside the packet. They
    // are kept apart so a test can check that both were set.
    int unit;
    // Copied by value at the time of the call, because a list send reuses one packet and changes
    // its bitmaps from unit to unit.
    bcm_pbmp_t pbmp, upbmp;
    uint8_t opcode, dest_mod, dest_port, pkt_unit;
    bool callback;
};
// The fakes are plain functions in an operation table and cannot reach the fixture, so their
// records and scripted answers are globals that SetUp has to reset.
std::vector<Sent> sent;
int tx_rv = 0;
// A send is recorded even when tx_rv is a failure, so the size of sent counts attempts, not
// successes.
int f_tx(int unit, bcm_pkt_t* p, void*) {
    sent.push_back({unit, p->tx_pbmp, p->tx_upbmp, p->opcode, p->dest_mod, p->dest_port, p->unit, p->call_back != nullptr});
    return tx_rv;
}
std::vector<bcm_vlan_t> looked_up;
// Records the VLAN of each look-up and ignores the address. The entry is written only when the
// scripted answer is not negative, so a failed look-up leaves the caller's entry as it was.
int f_l2_get_vid(int unit, const uint8_t*, bcm_vlan_t vid, bcm_l2_addr_t* a) {
    looked_up.push_back(vid);
    if (fake[unit].get_rv >= 0) *a = fake[unit].entry;
    return fake[unit].get_rv;
}
int default_vid_rv = 0;
// On failure the caller's variable stays untouched, which lets a test see the value the caller
// falls back to by itself.
int f_vlan_default_get(int, bcm_vlan_t* vid) {
    if (default_vid_rv >= 0) *vid = 7;
    return default_vid_rv;
}
// Fails for every trunk, so an address entry flagged as a trunk member can never be resolved to a
// port.
int f_trunk_get(int, int, bcm_trunk_add_info_t*) { return BCM_E_NOT_FOUND; }
void done_cb(int, bcm_pkt_t*, void*) {}

const uint8_t STATION[6] = {0x00, 0x10, 0x18, 0x00, 0x00, 0x01};

class TxFakes : public FakeUnits {
protected:
    // The base runs first, so the slots written below are the ones that stand. Table-driven tests
    // call this again for each case, which is why all the globals are reset here too.
    void SetUp() override {
        FakeUnits::SetUp();
        sent.clear();
        looked_up.clear();
        tx_rv = 0;
        default_vid_rv = 0;
        table_.op[BCM_SLOT_tx] = bcm_op_t(f_tx);
        table_.op[BCM_SLOT_l2_addr_get] = bcm_op_t(f_l2_get_vid);
        table_.op[BCM_SLOT_vlan_default_get] = bcm_op_t(f_vlan_default_get);
        table_.op[BCM_SLOT_trunk_get] = bcm_op_t(f_trunk_get);
        frame_.assign(64, 0);
        std::memcpy(frame_.data(), STATION, 6);
        set_blocks({int(frame_.size())});
    }
    // The frame split into blocks of the given lengths.
    void set_blocks(std::vector<int> lens) {
        // The blocks point into frame_ without copying, so bytes written to the frame later are
        // still seen, but the frame must not be resized afterwards. At most four lengths fit.
        // Lengths {6, 8, 50} give blocks at offsets 0, 6 and 14; a sum below 64 cuts the packet
        // short.
        int at = 0;
        for (size_t i = 0; i < lens.size(); ++i) {
            blocks_[i] = {frame_.data() + at, lens[i]};
            at += lens[i];
        }
        // Clears every other packet field, so tests set flags, bitmaps and the callback after this
        // call.
        pkt_ = bcm_pkt_t{};
        pkt_.data_blocks = blocks_;
        pkt_.block_count = uint8_t(lens.size());
    }

    std::vector<uint8_t> frame_;
    bcm_pkt_blk_t blocks_[4]{};
    bcm_pkt_t pkt_{};
};

TEST_F(TxFakes, ABadPacketIsRefusedBeforeAnythingIsSent) {
    attach_units(1);
    // Claims one block while the block pointer is null; no_count below is the reverse, with real
    // blocks and a count of zero.
    bcm_pkt_t no_blocks{};
    no_blocks.block_count = 1;
    bcm_pkt_t no_count = pkt_;
    no_count.block_count = 0;
    for (bcm_pkt_t* p : {static_cast<bcm_pkt_t*>(nullptr), &no_blocks, &no_count}) {
        EXPECT_EQ(bcmx_tx(p, 0), BCM_E_PARAM);
        EXPECT_EQ(bcmx_tx(p, BCMX_TX_F_L2_LOOKUP), BCM_E_PARAM);
        EXPECT_EQ(bcmx_tx_lport(p, 3, 0), BCM_E_PARAM);
        EXPECT_EQ(bcmx_tx_bcast(p, 0), BCM_E_PARAM);
    }
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(looked_up.empty());
    // Positive control: the same unit sends a sound packet.
    EXPECT_EQ(bcmx_tx(&pkt_, 0), 0);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(TxFakes, AsAddressedSendsOnThePacketsUnitWithItsOwnBitmaps) {
    attach_units(2);
    // With two units attached, unit 1 shows that the packet's own field picks the unit and not the
    // first one attached.
    pkt_.unit = 1;
    pkt_.tx_pbmp = 0x3;
    pkt_.tx_upbmp = 0x1;
    tx_rv = BCM_E_TIMEOUT;
    EXPECT_EQ(bcmx_tx(&pkt_, 0), BCM_E_TIMEOUT) << "the unit's answer";
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].unit, 1);
    EXPECT_EQ(sent[0].pbmp, 0x3u);
    EXPECT_EQ(sent[0].upbmp, 0x1u);
}

TEST_F(TxFakes, ToALogicalPortAddressesOnlyThatPort) {
    // A unit whose port 33 sits in the second bitmap word.
    bcm_port_config_t c = lporttest::config_small();
    // The port has to be in the unit's sets before the attach for it to get a logical port number.
    c.fe |= lporttest::port(33);
    c.all |= lporttest::port(33);
    plug(0, c);
    ASSERT_EQ(bcmx_unit_attach(0), 0);
    const bcmx_lport_t lp = bcmx_unit_port_to_lport(0, 33);
    ASSERT_GE(lp, 0);
    // Starts with every bit set, so the check below fails if the send merges its port into the old
    // bitmap instead of replacing it.
    pkt_.tx_pbmp = ~bcm_pbmp_t(0);
    EXPECT_EQ(bcmx_tx_lport(&pkt_, lp, 0), 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].pbmp, bcm_pbmp_t(1) << 33) << "bit 1 of the second word, nothing else";
    EXPECT_EQ(sent[0].opcode, BCMX_TX_OPCODE_UNICAST);
    EXPECT_EQ(sent[0].dest_port, 33);
    EXPECT_EQ(sent[0].dest_mod, 0);
    EXPECT_EQ(sent[0].pkt_unit, 0);
}

TEST_F(TxFakes, ToAPortThatIsNotThereLeavesThePacketAlone) {
    attach_units(1);
    pkt_.tx_pbmp = 0x55;
    pkt_.opcode = 9;
    const bcm_pkt_t before = pkt_;
    // Only one unit is attached and its ports take logical numbers 0 to 26, so 27 is the first
    // number without a port.
    for (bcmx_lport_t lp : {-1, 1024, 27}) EXPECT_EQ(bcmx_tx_lport(&pkt_, lp, 0), BCM_E_PORT) << lp;
    // Compares the whole structure, so a field written before the refusal would show up.
    EXPECT_EQ(std::memcmp(&pkt_, &before, sizeof pkt_), 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(TxFakes, APortWithoutModuleIdCannotBeAddressed) {
    fake[0].modid_rv = BCM_E_UNAVAIL;  // the unit has no module id
    plug(0, lporttest::config_5324());
    // A missing module id does not stop the attach; only addressing a port of this unit fails.
    ASSERT_EQ(bcmx_unit_attach(0), 0);
    EXPECT_EQ(bcmx_tx_lport(&pkt_, 3, 0), BCM_E_BADID);
    EXPECT_TRUE(sent.empty());
}

TEST_F(TxFakes, BroadcastFloodsTheSwitchingPortsAndAnswersTwo) {
    attach_units(2);
    // The broadcast must override this: both the unit called and the packet's unit field end up as
    // the broadcast unit, with one send in total although two units are attached.
    pkt_.unit = 1;
    EXPECT_EQ(bcmx_tx_bcast(&pkt_, 0), BCMX_TX_FLOODED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].unit, BCMX_TX_BCAST_UNIT);
    EXPECT_EQ(sent[0].pkt_unit, BCMX_TX_BCAST_UNIT);
    EXPECT_EQ(sent[0].pbmp, lporttest::config_5324().port);
    EXPECT_EQ(sent[0].opcode, BCMX_TX_OPCODE_BCAST);
    EXPECT_EQ(bcmx_tx(&pkt_, BCMX_TX_F_BCAST), BCMX_TX_FLOODED) << "the broadcast flag";
    // A failing send replaces the flooded answer, so a caller can tell the two apart.
    tx_rv = BCM_E_MEMORY;
    EXPECT_EQ(bcmx_tx_bcast(&pkt_, 0), BCM_E_MEMORY);
}

TEST_F(TxFakes, LookUpSendsToTheKnownPortFloodsOrHoldsBack) {
    struct Case {
        const char* what;
        uint8_t first_byte;
        // Answer of the address look-up: 0 hands out the entry prepared below, and BCM_E_NOT_FOUND
        // makes the destination unknown.
        int get_rv;
        uint32_t entry_flags;
        uint32_t pkt_flags;
        int want;
        bool looks_up;
        bcm_pbmp_t pbmp;  // of the one send; 0: none
    };
    const bcm_pbmp_t flood = lporttest::config_5324().port;
    const Case cases[] = {
        {"group address", 0x01, 0, 0, 0, BCM_E_UNAVAIL, false, 0},
        {"known", 0x00, 0, 0, 0, 0, true, lporttest::port(3)},
        {"unknown: flooded", 0x00, BCM_E_NOT_FOUND, 0, 0, BCMX_TX_FLOODED, true, flood},
        {"unknown, not to flood", 0x00, BCM_E_NOT_FOUND, 0, BCMX_PKT_F_NO_FLOOD, BCMX_TX_NOT_FLOODED, true, 0},
        {"trunk that cannot be read", 0x00, 0, BCM_L2_TRUNK_MEMBER, 0, BCM_E_INTERNAL, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from empty records and a fresh frame; without it the counts checked
        // below would add up over the cases.
        SetUp();
        attach_units(1);
        // Overwrites the first destination byte. 0x01 has the group bit set, so that case must be
        // refused before any look-up.
        frame_[0] = c.first_byte;
        pkt_.flags = c.pkt_flags;
        fake[0].get_rv = c.get_rv;
        bcm_l2_addr_init(&fake[0].entry, STATION, 1);
        // Flags and port go in after the init, which fills in the entry. With the trunk flag the
        // port is not used: the trunk read fails, the send answers BCM_E_INTERNAL and nothing goes
        // out.
        fake[0].entry.flags = c.entry_flags;
        fake[0].entry.port = 3;  // module 0, port 3: logical port 3
        EXPECT_EQ(bcmx_tx(&pkt_, BCMX_TX_F_L2_LOOKUP), c.want);
        EXPECT_EQ(looked_up.size(), c.looks_up ? 1u : 0u);
        // Stops the test here on a wrong count, since sent[0] is read next.
        ASSERT_EQ(sent.size(), c.pbmp ? 1u : 0u);
        if (c.pbmp) {
            EXPECT_EQ(sent[0].pbmp, c.pbmp);
        }
    }
}

TEST_F(TxFakes, LookUpReadsTheVlanOnlyFromBlocksThatHoldIt) {
    // Frame bytes: DA 0-5, SA 6-11, then the type field and tag.
    struct Case {
        const char* what;
        std::vector<int> blocks;
        int tag_at;  // frame offset of 81 00 00 64; -1: untagged
        int default_rv;
        bcm_vlan_t want;
    };
    // The tag takes frame bytes 12 to 15, with the VLAN in the last two. Blocks {6, 58} put it at
    // offset 6 of block 1. With {6, 8, 50}, block 1 ends at byte 13 and holds only 81 00, so the
    // default VLAN 7 is used even though the rest sits in block 2.
    const Case cases[] = {
        {"both addresses in block 0", {64}, 12, 0, 100},
        {"untagged in block 0", {64}, -1, 0, 7},
        {"destination alone, tag in block 1", {6, 58}, 12, 0, 100},
        {"destination alone, block 1 too short for the tag", {6, 8, 50}, 12, 0, 7},
        {"addresses in blocks 0 and 1, tag in block 2", {6, 6, 52}, 12, 0, 100},
        {"tag block 2 too short", {6, 6, 2}, 12, 0, 7},
        {"no block 2", {6, 6}, 12, 0, 7},
        {"no default VLAN: 1", {6, 6}, 12, BCM_E_UNAVAIL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        attach_units(1);
        if (c.tag_at >= 0) {
            // 0x8100 is the 802.1Q tag type, and 0x0064 is VLAN 100.
            const uint8_t tag[4] = {0x81, 0x00, 0x00, 0x64};
            std::memcpy(frame_.data() + c.tag_at, tag, 4);
        } else {
            // Makes the type field 0x0800, an untagged IPv4 frame.
            frame_[12] = 0x08;
        }
        set_blocks(c.blocks);
        default_vid_rv = c.default_rv;
        // The return value does not matter here; the test reads the VLAN that the look-up was
        // given.
        bcmx_tx(&pkt_, BCMX_TX_F_L2_LOOKUP);
        ASSERT_EQ(looked_up.size(), 1u);
        EXPECT_EQ(looked_up[0], c.want);
    }
}

TEST_F(TxFakes, ListSendsOncePerUnitAndKeepsTheCallbackForTheLast) {
    attach_units(2);
    bcmx_lplist_t members{}, untagged{};
    // Unit 1's port stands between two of unit 0's, so ports must be gathered by unit: following
    // list order would take three sends.
    for (bcmx_lport_t lp : {3, 27, 5}) bcmx_lplist_add(&members, lp);  // 27: unit 1's port 0
    bcmx_lplist_add(&untagged, 5);
    pkt_.call_back = done_cb;
    EXPECT_EQ(bcmx_tx_lplist(&pkt_, &members, &untagged, 0), 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].unit, 0);
    EXPECT_EQ(sent[0].pbmp, lporttest::port(3) | lporttest::port(5));
    EXPECT_EQ(sent[0].upbmp, lporttest::port(5));
    // The callback is held back from all but the last unit, so one list send completes once for
    // the caller. The packet gets its pointer back afterwards, as checked below.
    EXPECT_FALSE(sent[0].callback);
    EXPECT_EQ(sent[1].unit, 1);
    EXPECT_EQ(sent[1].pbmp, lporttest::port(0));
    EXPECT_TRUE(sent[1].callback);
    EXPECT_EQ(pkt_.call_back, done_cb);
    // A list entry that is no logical port: nothing sent.
    sent.clear();
    // The bad entry comes after three good ones and still nothing is sent, so the whole list is
    // checked before the first send.
    bcmx_lplist_add(&members, 999);
    EXPECT_EQ(bcmx_tx_lplist(&pkt_, &members, &untagged, 0), BCM_E_INTERNAL);
    EXPECT_TRUE(sent.empty());
    // Each port on its own, the last failure answered.
    tx_rv = BCM_E_FULL;
    EXPECT_EQ(bcmx_tx_lplist_each(&untagged, &pkt_), BCM_E_FULL);
    EXPECT_EQ(sent.size(), 1u);
    bcmx_lplist_free(&members);
    bcmx_lplist_free(&untagged);
}

TEST_F(TxFakes, UntaggedAllSetsOrClearsEveryPort) {
    EXPECT_EQ(bcmx_tx_untagged_all_set(&pkt_, 1), 0);
    EXPECT_EQ(pkt_.tx_upbmp, ~bcm_pbmp_t(0));
    EXPECT_EQ(bcmx_tx_untagged_all_set(&pkt_, 0), 0);
    EXPECT_EQ(pkt_.tx_upbmp, 0u);
    // A null packet is accepted here and answers 0, unlike the sends, which answer BCM_E_PARAM.
    EXPECT_EQ(bcmx_tx_untagged_all_set(nullptr, 1), 0);
}

}  // namespace
