// The MAC-table manager on the chip model: the static table and its chip
// entries, the snapshot and its console listing, the reserved addresses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "managers/fdbmgr.h"
#include "tests/managers/manager_fixture.h"

namespace {

using mgrtest::in_chip;
using mgrtest::ManagerTest;

// The number goes into the last MAC byte, so a test tells stations apart by reading mac[5] of a
// returned record. The first byte, 0x02, has the group bit clear, which makes each one a unicast
// address.
bcmx_l2_addr_t station(int n, uint16_t vid = 1, bcmx_lport_t lport = 3) {
    const uint8_t mac[6] = {0x02, 0x00, 0x00, 0x00, 0x23, uint8_t(n)};
    return mgrtest::static_addr(mac, vid, lport);
}

class Fdb : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the check is needed
        // here to keep fdbmgr_init from running on a chip that did not come up.
        if (HasFatalFailure()) return;
        fdbmgr_init();
    }
    void TearDown() override {
        if (up_) {
            // Entries are deleted from index 0 until none is left, because a delete moves the
            // later ones down. The break ends the loop when a call fails, since the count would
            // then stay above zero forever. All this has to run before the base TearDown resets
            // the logical-port layer.
            while (fdbmgr_static_count_get() > 0) {
                bcmx_l2_addr_t a{};
                if (fdbmgr_static_get(0, &a) != 1 || fdbmgr_static_delete(&a) != 1) break;
            }
            fdbmgr_snapshot_clear();
        }
        ManagerTest::TearDown();
    }
    // Waits until the address-table thread's shadow shows `n` entries.
    bool snapshot_holds(int n) {
        // Every poll takes a new snapshot, because fdbmgr_count_get reports on the last one taken
        // and would otherwise repeat the same number.
        return step_until([n] {
            fdbmgr_snapshot();
            return fdbmgr_count_get(0) == n;
        }, 20000);
    }
};

TEST_F(Fdb, EightStaticEntriesAreKeptAndANinthIsRefused) {
    for (int i = 0; i < FDBMGR_STATIC_MAX; ++i) {
        bcmx_l2_addr_t a = station(i);
        ASSERT_EQ(fdbmgr_static_add(&a), 1) << i;
        EXPECT_TRUE(in_chip(a)) << i;
    }
    EXPECT_EQ(fdbmgr_static_count_get(), 8);
    // Numbering starts at 0, so station 8 is the ninth address and the first one past the limit of
    // eight.
    bcmx_l2_addr_t ninth = station(8);
    EXPECT_EQ(fdbmgr_static_add(&ninth), 0);
    EXPECT_EQ(fdbmgr_static_count_get(), 8);
    EXPECT_FALSE(in_chip(ninth));
    EXPECT_EQ(fdbmgr_static_exists(&ninth), 0);
    bcmx_l2_addr_t seventh = station(7);
    EXPECT_EQ(fdbmgr_static_exists(&seventh), 1);
    // Deleting one of eight leaves seven and a cleared eighth place.
    bcmx_l2_addr_t first = station(0);
    ASSERT_EQ(fdbmgr_static_delete(&first), 1);
    EXPECT_EQ(fdbmgr_static_count_get(), 7);
    bcmx_l2_addr_t out{};
    EXPECT_EQ(fdbmgr_static_get(7, &out), 0);
    // Station 7 was at index 7 and moved down to 6 when station 0 left, so the last valid index
    // now returns a record ending in 7.
    EXPECT_EQ(fdbmgr_static_get(6, &out), 1);
    EXPECT_EQ(out.mac[5], 7);
}

TEST_F(Fdb, GroupAddressesAreRefused) {
    bcmx_l2_addr_t a = station(1);
    const uint8_t group[6] = {0x01, 0x00, 0x5e, 0x00, 0x00, 0x01};
    // Only the MAC changes. VLAN, port and flags stay those of a record the table accepts, so the
    // refusal must come from the group bit in the first byte.
    std::memcpy(a.mac, group, 6);
    EXPECT_EQ(fdbmgr_static_add(&a), 0);
    EXPECT_EQ(fdbmgr_static_count_get(), 0);
    EXPECT_FALSE(in_chip(a));
}

TEST_F(Fdb, DeletingAnEntryClosesTheGap) {
    for (int i = 0; i < 4; ++i) {
        bcmx_l2_addr_t a = station(i);
        ASSERT_EQ(fdbmgr_static_add(&a), 1);
    }
    bcmx_l2_addr_t third = station(2);
    ASSERT_EQ(fdbmgr_static_delete(&third), 1);
    EXPECT_FALSE(in_chip(third));
    EXPECT_EQ(fdbmgr_static_count_get(), 3);
    // Stations left after number 2 is deleted, in table order: 0 and 1 keep their places and 3
    // moves from index 3 to index 2.
    const int want[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        bcmx_l2_addr_t out{};
        ASSERT_EQ(fdbmgr_static_get(i, &out), 1);
        EXPECT_EQ(out.mac[5], want[i]) << i;
        EXPECT_TRUE(in_chip(out));
    }
    bcmx_l2_addr_t out{};
    EXPECT_EQ(fdbmgr_static_get(3, &out), 0);
    // The manager returns 0 for an address it does not list, and the count below must not drop a
    // second time.
    EXPECT_EQ(fdbmgr_static_delete(&third), 0) << "no longer listed";
    EXPECT_EQ(fdbmgr_static_count_get(), 3);
}

TEST_F(Fdb, ReservedAddressesSitInBpduSlotsOneAndTwo) {
    // Slots 0, 1 and 2 are used below, so the chip must offer at least three.
    ASSERT_GT(bcmx_l2_bpdu_count(), 2);
    // The register reads as one 48-bit number with the first MAC byte on top, here
    // 01-80-C2-00-00-02.
    EXPECT_EQ(chip().reg("GRPADDR1"), 0x0180C2000002ull);
    EXPECT_EQ(chip().reg("GRPADDR2"), 0x0180C2000003ull);
    uint8_t mac[6] = {};
    ASSERT_EQ(bcmx_l2_bpdu_get(0, mac), 0);
    const uint8_t bridge[6] = {0x01, 0x80, 0xc2, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(mac, bridge, 6), 0) << "slot 0 keeps the bridge group address";
}

TEST_F(Fdb, CountsComeFromTheLastSnapshot) {
    bcmx_l2_addr_t a = station(1);
    ASSERT_EQ(fdbmgr_static_add(&a), 1);
    // Static in the chip, but with a further flag: counted as dynamic.
    bcmx_l2_addr_t b = station(2);
    b.flags |= BCM_L2_DISCARD_SRC;
    // This goes straight to the chip, past the manager's static table. TearDown empties only that
    // table, so the test deletes b itself further down.
    ASSERT_EQ(bcmx_l2_addr_add(&b, nullptr), 0);
    ASSERT_TRUE(snapshot_holds(2));
    // Kind 0 counts all entries, 1 the static and 2 the dynamic ones, so the two stations split
    // one and one. Kind 3 does not exist and gives -4.
    EXPECT_EQ(fdbmgr_count_get(1), 1);
    EXPECT_EQ(fdbmgr_count_get(2), 1);
    EXPECT_EQ(fdbmgr_count_get(3), -4);
    EXPECT_EQ(bcmx_l2_addr_delete(b.mac, b.vid), 0);
    fdbmgr_snapshot_clear();
    // Station a is still in the static table; clearing drops only the copy that the counts and
    // fdbmgr_snapshot_get read.
    EXPECT_EQ(fdbmgr_count_get(0), 0);
    bcmx_l2_addr_t out{};
    EXPECT_EQ(fdbmgr_snapshot_get(0, &out), 0);
}

// The console's input replaced by a pipe for one listing.
class ConsoleInput {
public:
    // The typed text is written before anything reads it, which works because a few characters fit
    // in the pipe's buffer. The write end stays open until the destructor, so a reader that wants
    // more input waits instead of seeing end of file.
    explicit ConsoleInput(const std::string& typed) {
        saved_ = dup(0);
        int p[2];
        if (pipe(p) != 0) return;
        if (!typed.empty()) (void)!write(p[1], typed.data(), typed.size());
        dup2(p[0], 0);
        close(p[0]);
        writer_ = p[1];
        // An end-of-file or error mark left on stdin by earlier reads would stick and make the
        // next read fail, so it is cleared after the switch and again after the restore.
        clearerr(stdin);
    }
    ~ConsoleInput() {
        close(writer_);
        dup2(saved_, 0);
        close(saved_);
        clearerr(stdin);
    }

private:
    int saved_ = -1;
    int writer_ = -1;
};

std::string show() {
    testing::internal::CaptureStdout();
    fdbmgr_show();
    return testing::internal::GetCapturedStdout();
}

const char HEADER[] = "Item     Source MAC            VLAN ID     Port     Status\n";
const char PAGER[] = " --- More <space> --   or (q)uit ---\n";

TEST_F(Fdb, ConsoleListingShowsEachEntry) {
    bcmx_l2_addr_t a = station(0x44, 1, 3);  // logical port 3 is user port 2
    ASSERT_EQ(fdbmgr_static_add(&a), 1);
    bcmx_l2_addr_t g = station(0x45, 7, 26);  // the second gigabit port
    g.flags |= BCM_L2_DISCARD_SRC;
    ASSERT_EQ(bcmx_l2_addr_add(&g, nullptr), 0);
    ASSERT_TRUE(snapshot_holds(2));
    // The test assumes no order for the snapshot, so each expected line is built from whichever
    // station sits at that index.
    std::string lines[2];
    for (int i = 0; i < 2; ++i) {
        bcmx_l2_addr_t e{};
        ASSERT_EQ(fdbmgr_snapshot_get(i, &e), 1);
        if (e.mac[5] == 0x44) {
            lines[i] = "  " + std::to_string(i) + "      02-00-00-00-23-44     1           2        Static    \n";
        } else {
            lines[i] = "  " + std::to_string(i) + "      02-00-00-00-23-45     7           g2       Dynamic   \n";
        }
    }
    EXPECT_EQ(show(), std::string("count of l2addrs is 2\n") + HEADER + lines[0] + lines[1] + "\n");
}

TEST_F(Fdb, ListingPausesAfterTwentyTwoLines) {
    // 23 entries are one more than a page, so the listing pauses exactly once.
    for (int i = 0; i < 23; ++i) {
        bcmx_l2_addr_t a = station(i, uint16_t(100 + i));
        ASSERT_EQ(bcmx_l2_addr_add(&a, nullptr), 0);
    }
    ASSERT_TRUE(snapshot_holds(23));
    const struct {
        const char* typed;
        int lines;
    } cases[] = {
        {"q", 22},    // quit at the first pause
        {"x ", 23},   // another character is ignored, a blank goes on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string out;
        {
            // The inner scope gives stdin back before the checks, so an assertion that returns
            // early cannot leave the pipe in place.
            ConsoleInput in(c.typed);
            out = show();
        }
        size_t pager = out.find(PAGER);
        ASSERT_NE(pager, std::string::npos) << out;
        int before = 0, after = 0;
        // Newlines are split at the start of the pager text, whose own newline therefore counts as
        // after.
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] == '\n') (i < pager ? before : after)++;
        EXPECT_EQ(before, 2 + 22) << "count line, header and 22 entries before the pause";
        // For "q" two newlines follow, so 2 - 2 = 0 = 22 - 22. For "x " the last entry adds one,
        // so 3 - 2 = 1 = 23 - 22.
        EXPECT_EQ(after - 1 - 1, c.lines - 22) << out;  // the pager line and the final newline
    }
    // These stations were added directly to the chip and are missing from the static table, so
    // TearDown would not find them.
    for (int i = 0; i < 23; ++i) {
        bcmx_l2_addr_t a = station(i, uint16_t(100 + i));
        bcmx_l2_addr_delete(a.mac, a.vid);
    }
}

}  // namespace
