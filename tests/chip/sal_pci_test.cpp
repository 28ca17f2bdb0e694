// PCI configuration access of the application support layer on the
// simulated backplane: the walk the device enumerator probes with and the
// two diagnostic dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_init.h"
#include "core/sal.h"
#include "core/sal_pci.h"
#include "platform/mips.h"
#include "platform/pci.h"
#include "tests/chip/pci_bus.h"
#include "tests/support/test_board.h"

namespace {

struct SalPci : ::testing::Test {
    testsupport::TestBoard tb;
    void SetUp() override {
        sal_thread_main_set(sal_thread_self());
        chiptest::pci_bus_start();
    }
    void TearDown() override { board_sb_forget(); }
};

struct seen {
    uint32_t dev;
    uint16_t vendor, device;
    uint8_t rev;
};
std::vector<seen> g_seen;
// The value -1 matches no slot, so the walk runs to its end.
int g_stop_at = -1;

// The device is stored before the answer is given, so the one that stops the walk is in the list
// too.
int record(const sal_pci_dev_t* d, uint16_t vendor, uint16_t device, uint8_t rev) {
    g_seen.push_back({d->dev, vendor, device, rev});
    return int(d->dev) == g_stop_at ? 7 : 0;
}

TEST_F(SalPci, WalkFindsTheBackplaneCoresAndStopsAtTheFirstAnswer) {
    // These globals outlive a test, so each walk starts by resetting them.
    g_seen.clear();
    g_stop_at = -1;
    EXPECT_EQ(sal_pci_bus_walk(record), 0);
    ASSERT_EQ(g_seen.size(), 6u) << "the backplane's six cores, from slot 0 up";
    EXPECT_EQ(g_seen[0].vendor, 0x14e4);
    EXPECT_EQ(g_seen[1].device, 0x4713);
    for (const auto& s : g_seen) EXPECT_NE(s.dev, 12u) << "slot 12 is never probed";

    // A callback's non-zero answer ends the walk and is its result.
    g_stop_at = int(g_seen[1].dev);
    // The slot to stop at has to be copied out before this clear, which destroys g_seen[1]. The
    // second device then answers 7, leaving two entries.
    g_seen.clear();
    EXPECT_EQ(sal_pci_bus_walk(record), 7);
    EXPECT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(sal_pci_bus_walk(nullptr), 0);
}

TEST_F(SalPci, ConfigurationWordsReadAndWrite) {
    const sal_pci_dev_t enet{0, 1, 0};
    // The device ID 0x4713 is the upper half of the word and the vendor ID 0x14E4 the lower half.
    EXPECT_EQ(sal_pci_config_read(&enet, 0), 0x471314E4u);
    EXPECT_EQ(sal_pci_config_write(&enet, 0x04, 0x46), 0);
    // Only the low half is the command register; the upper half holds status bits, so it is masked
    // off.
    EXPECT_EQ(sal_pci_config_read(&enet, 0x04) & 0xFFFF, 0x46u);
    const sal_pci_dev_t absent{0, 30, 0};
    // An empty slot and a null device both read as all ones, the usual PCI answer when nothing
    // responds.
    EXPECT_EQ(sal_pci_config_read(&absent, 0), 0xFFFFFFFFu);
    EXPECT_EQ(sal_pci_config_read(nullptr, 0), 0xFFFFFFFFu);
}

TEST_F(SalPci, DumpsListTheDevicesAndNameTheHeaderWords) {
    testing::internal::CaptureStdout();
    sal_pci_probe_show();
    std::string table = testing::internal::GetCapturedStdout();
    // The whole text is compared, spacing included. Of the 32 slots scanned, only the six occupied
    // ones print a row.
    EXPECT_EQ(table,
              "Scanning function 0 of PCI busses 0-0, devices 0-31\n"
              "bus dev fn venID devID class  rev MBAR0    MBAR1    IPIN ILINE\n"
              "00  00  00 14e4  0800  050100 00  18000000 00000000 00   01\n"
              "00  01  00 14e4  4713  020000 00  18001000 00000000 01   02\n"
              "00  02  00 14e4  4713  020000 00  18002000 00000000 02   03\n"
              "00  03  00 14e4  0804  060400 00  18003000 08000000 04   04\n"
              "00  04  00 14e4  0816  0b3000 00  18004000 00000000 05   00\n"
              "00  05  00 14e4  080f  050000 00  18005000 00000000 06   00\n");

    const sal_pci_dev_t enet{0, 1, 0};
    testing::internal::CaptureStdout();
    sal_pci_config_show(&enet);
    std::string header = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(header.rfind("0000: 471314e4  DeviceID=4713  VendorID=14e4\n", 0), 0u) << header;
    size_t lines = 0;
    for (char c : header) lines += c == '\n';
    // The sixteen words from 0x00 to 0x3c plus one further line.
    EXPECT_EQ(lines, 17u) << header;
    EXPECT_NE(header.find("\n003c: "), std::string::npos) << header;
}

}  // namespace
