/*
 * Checks the PCI view that the board code gives of the chip's own cores: on bus 0 the device
 * number is the core index, and the configuration header is made up by software. The fixture
 * attaches a handle, routes the interrupts, registers the access functions and then starts the PCI
 * library, so both the direct calls and the library calls meet the same headers. Other bus numbers
 * go out through the bridge, where a read that faults must come back as all ones without a board
 * reset.
 */
#include <gtest/gtest.h>

#include "board/board_init.h"
#include "board/sbpci.h"
#include "platform/hw.h"
#include "platform/pci.h"
#include "sim/board.h"
#include "tests/support/test_board.h"

namespace {

// The board code keeps one handle, while a new simulated board is built for each test. The handle
// is therefore dropped both before the attach and after the test, so that none outlives the board
// it was made from.
struct Pci : ::testing::Test {
    testsupport::TestBoard tb;
    sb_handle* sbh = nullptr;
    void SetUp() override {
        board_sb_forget();
        sbh = board_sb_get();
        ASSERT_NE(sbh, nullptr);
        // Interrupt routing is set up before the headers are read, because the tests expect the
        // CPU line of a core in its header.
        sb_cpu_irq_setup(sbh);
        board_pci_register_hw();
        cyg_pci_set_memory_base(0x08000000);
        cyg_pci_init();
    }
    void TearDown() override { board_sb_forget(); }
    // The device number sits above three function bits, so device 3 is passed as 3 << 3 = 0x18,
    // function 0.
    uint32_t cfg32(uint32_t dev, uint32_t off) { return board_pci_cfg_read32(0, dev << 3, off); }
};

// The rows follow the core index. Cores 4 and 5 have flags 5 and 6, which drive no CPU line, so
// their line byte is 0 although the flag byte is still filled in.
TEST_F(Pci, EveryCoreShowsAHeaderWithItsVendorDeviceAndClass) {
    struct Want {
        uint32_t dev;
        uint16_t device;
        uint8_t base, sub, header, line, flag;
    } const cases[] = {
        {0, 0x0800, 0x05, 0x01, 0, 1, 0}, {1, 0x4713, 0x02, 0x00, 0, 2, 1}, {2, 0x4713, 0x02, 0x00, 0, 3, 2},
        {3, 0x0804, 0x06, 0x04, 1, 4, 4}, {4, 0x0816, 0x0B, 0x30, 0, 0, 5}, {5, 0x080F, 0x05, 0x00, 0, 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dev);
        EXPECT_EQ(board_pci_cfg_read16(0, c.dev << 3, 0x00), 0x14E4) << "0x4243 shows as 0x14E4";
        EXPECT_EQ(board_pci_cfg_read16(0, c.dev << 3, 0x02), c.device);
        EXPECT_EQ(board_pci_cfg_read8(0, c.dev << 3, 0x0B), c.base);
        EXPECT_EQ(board_pci_cfg_read8(0, c.dev << 3, 0x0A), c.sub);
        EXPECT_EQ(board_pci_cfg_read8(0, c.dev << 3, 0x0E), c.header);
        EXPECT_EQ(board_pci_cfg_read8(0, c.dev << 3, 0x3C), c.line);
        EXPECT_EQ(board_pci_cfg_read8(0, c.dev << 3, 0x3D), c.flag);
        // The register windows lie 4 KB apart: core 3 answers 0x18000000 + 3 * 0x1000 =
        // 0x18003000.
        EXPECT_EQ(cfg32(c.dev, 0x10), 0x18000000u + c.dev * 0x1000u);
        EXPECT_EQ(cfg32(c.dev, 0x88), 0xFFFFFFFFu);
    }
    EXPECT_EQ(cfg32(3, 0x14), 0x08000000u) << "the bridge's memory window";
    EXPECT_EQ(board_pci_cfg_read16(0, 6 << 3, 0x00), 0xFFFF) << "no core 6";
    EXPECT_EQ(board_pci_cfg_read16(0, 15 << 3, 0x00), 0xFFFF);
}

// Writing all ones asks for the size, and the answer is the negated size: 0x1000 gives 0xFFFFF000
// and 0x04000000 gives 0xFC000000. Another value is kept as an address, so a caller has to write
// the old address back after probing.
TEST_F(Pci, BaseAddressSizeProbes) {
    board_pci_cfg_write32(0, 1 << 3, 0x10, 0xFFFFFFFFu);
    EXPECT_EQ(cfg32(1, 0x10), 0xFFFFF000u) << "minus the 4 KB window";
    board_pci_cfg_write32(0, 1 << 3, 0x14, 0xFFFFFFFFu);
    EXPECT_EQ(cfg32(1, 0x14), 0u) << "no extra range: unchanged";
    board_pci_cfg_write32(0, 3 << 3, 0x14, 0xFFFFFFFFu);
    EXPECT_EQ(cfg32(3, 0x14), 0xFC000000u) << "minus 64 MB";
    board_pci_cfg_write32(0, 1 << 3, 0x10, 0x18001000u);
    EXPECT_EQ(cfg32(1, 0x10), 0x18001000u) << "other values are stored";
    EXPECT_EQ(sb_core_index(sbh), 0u) << "current core kept";
}

// An access must end within 256 bytes: 4 bytes at 0xFC end at 0x100 and pass, 4 bytes at 0xFE end
// at 0x102 and fail. Device 16 and a length of 3 are refused too. The functions that return the
// value itself have no status, so they show a failure as all ones.
TEST_F(Pci, OutOfRangeAccessesReadAllOnes) {
    uint32_t v = 0;
    EXPECT_EQ(board_pci_config_read(sbh, 0, 16, 0, 0, &v, 4), -1);
    EXPECT_EQ(board_pci_config_read(sbh, 0, 1, 0, 0xFE, &v, 4), -1);
    EXPECT_EQ(board_pci_config_read(sbh, 0, 1, 0, 0xFC, &v, 4), 0);
    EXPECT_EQ(board_pci_config_read(sbh, 0, 1, 0, 0, &v, 3), -1);
    EXPECT_EQ(board_pci_config_write(sbh, 0, 16, 0, 0, &v, 4), -1);
    EXPECT_EQ(board_pci_cfg_read32(0, 16 << 3, 0), 0xFFFFFFFFu);
    EXPECT_EQ(board_pci_cfg_read16(0, 1 << 3, 0xFF), 0xFFFF);
    uint8_t b = 0;
    cyg_pci_read_config_uint8(CYG_PCI_DEV_MAKE_ID(0, 20 << 3), 0, &b);
    EXPECT_EQ(b, 0xFF);
}

TEST_F(Pci, RealBusReadThatFaultsGivesAllOnesAndTheSystemGoesOn) {
    EXPECT_EQ(board_pci_cfg_read32(1, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(board_pci_cfg_read16(2, 3 << 3, 2), 0xFFFF);
    // This is looked at before the next bus 1 read, so that the register still shows the access to
    // bus 2.
    EXPECT_EQ(tb.board().backplane().core(3).reg(0x104), 3u) << "type 1 cycle for bus 2";
    EXPECT_EQ(board_pci_cfg_read32(1, 16 << 3, 0), 0xFFFFFFFFu);
    uint32_t v = 0;
    EXPECT_EQ(bsp_probe_read32(0xB8000000u, &v), 0) << "an ordinary read does not count as a fault";
    EXPECT_EQ(tb.resets(), 0);
}

// The search goes on after the id passed in. Starting from the null id it finds device 1, then
// device 2, and the third call fails because there is no further match.
TEST_F(Pci, LibraryFindsTheEthernetCoresAndConfiguresThem) {
    cyg_pci_device_id id = CYG_PCI_NULL_DEVID;
    ASSERT_TRUE(cyg_pci_find_device(0x14E4, 0x4713, &id));
    EXPECT_EQ(CYG_PCI_DEV_GET_DEVFN(id), 1u << 3);
    ASSERT_TRUE(cyg_pci_find_device(0x14E4, 0x4713, &id));
    EXPECT_EQ(CYG_PCI_DEV_GET_DEVFN(id), 2u << 3);
    EXPECT_FALSE(cyg_pci_find_device(0x14E4, 0x4713, &id));

    cyg_pci_device_id eth = CYG_PCI_DEV_MAKE_ID(0, 1 << 3);
    // Bit 1 of the command register turns on memory decoding, which makes the device count as
    // active when it is configured below.
    cyg_pci_write_config_uint16(eth, 0x04, 2);
    cyg_pci_device info;
    cyg_pci_get_device_info(eth, &info);
    EXPECT_EQ(info.base_size[0], 0xFFFFF000u);
    EXPECT_EQ(info.base_address[0], 0x18001000u) << "the size probe restores the address";
    ASSERT_TRUE(cyg_pci_configure_device(&info));
    EXPECT_EQ(info.base_map[0], 0x18001000u) << "an active device keeps its window";
    cyg_vector_t vec = 0;
    ASSERT_TRUE(cyg_pci_translate_interrupt(&info, &vec));
    EXPECT_EQ(vec, 2u);
}

TEST_F(Pci, NoBridgeNoHeaders) {
    // Gives core 3 the code 0x807 in place of 0x804, so that no bridge is left. The handle must be
    // dropped afterwards, or the old one would be returned without a new look at the cores.
    tb.board().backplane().core(3).set_reg(0xFFC, (0x4243u << 16) | (0x807u << 4));
    board_sb_forget();
    testing::internal::CaptureStdout();
    EXPECT_EQ(board_sb_get(), nullptr) << "the attach itself insists on a bridge";
    testing::internal::GetCapturedStdout();
}

}  // namespace
