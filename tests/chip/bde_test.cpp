/*
 * Runs the device enumerator against a simulated board, whose switch chip can be replaced by stubs
 * on the external-bus window and on the SPI lines. bde_create finds the CPU MAC on PCI and then
 * looks for a switch, printing what it finds, so the tests compare console output as well as the
 * device list. Stubs have to be in place before bde_create, because the probe runs inside it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "board/board_init.h"
#include "chip/bde.h"
#include "core/sal.h"
#include "platform/hw.h"
#include "platform/mips.h"
#include "platform/pci.h"
#include "sim/board.h"
#include "tests/chip/bus_stubs.h"
#include "tests/chip/pci_bus.h"
#include "tests/support/test_board.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The board is a member, so it outlives TearDown and the enumerator is destroyed while the
// hardware behind it still exists.
struct Bde : ::testing::Test {
    testsupport::TestBoard tb;
    void SetUp() override {
        // As at start-up: console lines of the main thread carry no name.
        sal_thread_main_set(sal_thread_self());
        chiptest::pci_bus_start();
        // Only the global interrupt enable bit is set, so a line's mask bit seen later was added
        // by bde_create.
        hal_cp0_status_write(0x1);
    }
    void TearDown() override {
        // Tests that destroy the enumerator themselves also end here, so bde_destroy has to accept
        // a repeated call.
        bde_destroy();
        plat_set_exception_hook(nullptr);
        board_sb_forget();
    }
    // Fills in a switch's identity, keyed by page and offset with the low byte first: {0x43, 0x01}
    // reads as 0x0143 and {0x21, 0xBC} as 0xbc21. Both stubs share this map type, so it serves
    // either bus.
    void bcm5324(std::map<std::pair<uint8_t, uint8_t>, Bytes>& regs) {
        regs[{0x10, 0x04}] = {0x43, 0x01};
        regs[{0x10, 0x06}] = {0x21, 0xBC};
        regs[{0x02, 0x30}] = {0x24};
        regs[{0x02, 0x40}] = {0x01};
    }
};

TEST_F(Bde, FindsTheCpuMacOnPciAndTheSwitchOverSpi) {
    stubs::Window silent(tb.board());
    // The window reports busy for ever, so the probe has to give it up and try SPI.
    silent.stuck_busy = true;
    stubs::SpiSlave chip(tb.board());
    bcm5324(chip.regs);
    testing::internal::CaptureStdout();
    ASSERT_EQ(bde_create(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "found PCI device 14e4:0800:00\n"
              "found PCI device 14e4:4713:00\n"
              "found PCI device 14e4:4713:00\n"
              "Enable CP0 IRQ of EMAC1 0x2001\n"
              "base_address = 0xb8002000, iLine = 3, iPin = 2\n"
              "found robo device with 0:0143:bc21:24:01\n"
              "found 1 robo device(s).\n");
    ASSERT_NE(bde, nullptr);
    EXPECT_STREQ(bde->name(), "ecos-pci-bde");
    EXPECT_EQ(bde->num_devices(BDE_ALL_DEVICES), 2);
    EXPECT_EQ(bde->num_devices(BDE_SWITCH_DEVICES), 1);
    EXPECT_EQ(bde->num_devices(BDE_ETHER_DEVICES), 1);
    EXPECT_EQ(bde->num_devices(3), 0);
    // The switch gets number 0 although the PCI devices are printed first; 0x12 and 0x21 are the
    // two bus types.
    EXPECT_EQ(bde->get_dev_type(0), 0x12u);
    EXPECT_EQ(bde->get_dev_type(1), 0x21u);
    EXPECT_EQ(bde->get_dev_type(2), 0u);
    EXPECT_EQ(bde->get_dev(2), nullptr);
    EXPECT_EQ(bde->get_dev(-1), nullptr);
    const bde_dev* sw = bde->get_dev(0);
    EXPECT_EQ(sw->device, 0xbc20);
    EXPECT_EQ(sw->rev, 1);
    EXPECT_EQ(sw->base_address, 0u);
    EXPECT_EQ(bde->get_dev(1)->device, 0x4713);
    EXPECT_EQ(bde->get_dev(1)->base_address, 0xB8002000u);
    EXPECT_EQ(hal_cp0_status_read() & 0x2000, 0x2000u);

    EXPECT_EQ(bde->pci_conf_read(1, 0), 0x471314E4u);
    // The PCI command register: memory space 0x02, bus master 0x04 and parity response 0x40 add up
    // to 0x46.
    EXPECT_EQ(bde->pci_conf_read(1, 4) & 0xFFFF, 0x46u);
    EXPECT_EQ(bde->pci_conf_read(1, 0x40), 0x80u);
    EXPECT_EQ(bde->pci_conf_read(0, 0), 0xFFFFFFFFu) << "not a PCI device";
    EXPECT_EQ(bde->read(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(bde->write(1, 0x202, 0x1234), 0);
    EXPECT_EQ(tb.board().eth(1).peek(0x200), 0x1234u) << "word-aligned write into the core";
    EXPECT_EQ(bde->interrupt_disconnect(0), -1);
    EXPECT_EQ(bde->interrupt_disconnect(1), 0);
    int be = -1, sp = -1, spk = -1;
    bde->pci_bus_features(&be, &sp, &spk);
    EXPECT_EQ((std::vector<int>{be, sp, spk}), (std::vector<int>{1, 0, 0}));

    uint8_t b[2] = {0xEE, 0xEE};
    EXPECT_EQ(bde->spi_read(1, 0x1004, b, 2), -1) << "the CPU MAC has no switch registers";
    // The address holds the page in its high byte and the offset in its low byte: 0x1006 is page
    // 0x10, offset 0x06.
    ASSERT_EQ(bde->spi_read(0, 0x1006, b, 2), 0);
    EXPECT_EQ((Bytes{b[0], b[1]}), (Bytes{0x21, 0xBC}));
    const uint8_t v[2] = {0x34, 0x12};
    ASSERT_EQ(bde->spi_write(0, 0x3440, v, 2), 0);
    EXPECT_EQ(chip.regs[(std::pair<uint8_t, uint8_t>{0x34, 0x40})], (Bytes{0x34, 0x12}));
    chip.never_ready = true;
    b[0] = b[1] = 0xEE;
    EXPECT_EQ(bde->spi_read(0, 0x1006, b, 2), -9);
    EXPECT_EQ((Bytes{b[0], b[1]}), (Bytes{0, 0})) << "a failed read leaves zeros";

    void* mem = bde->salloc(0, 64, "test");
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(bde->p2l(0, bde->l2p(0, mem)), mem);
    EXPECT_EQ(bde->sflush(0, mem, 64), 0);
    bde->sfree(0, mem);
}

TEST_F(Bde, InterruptConnectMasksTheCoreAndCallsTheHandlerLater) {
    testing::internal::CaptureStdout();
    bde_create();
    testing::internal::GetCapturedStdout();
    // The handler is a plain function pointer, so its lambda cannot capture and the counter must
    // be static; the reset below matters when the test is repeated in one process.
    static std::atomic<int> calls;
    calls = 0;
    // Puts a non-zero value at offset 0x24 of the MAC core, so the zero read at the end proves
    // that it was cleared.
    hw_write32(0xB8002024, 0xFFFF);
    static int one = 1;
    ASSERT_EQ(bde->interrupt_connect(1, [](void* p) { calls += *static_cast<int*>(p); }, &one), 0);
    EXPECT_EQ(bde->interrupt_connect(0, [](void*) {}, nullptr), -1);
    plat_irq_raise(3);
    ASSERT_TRUE(testsupport::eventually([] { return calls > 0; }));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(tb.board().eth(1).peek(0x24), 0u);
}

TEST_F(Bde, WindowAnsweringNothingSwitchesToSpi) {
    struct Case {
        Bytes window_id0;
        bool spi;
    } const cases[] = {{{0x00, 0x00}, true}, {{0xFF, 0xFF}, true}, {{0x43, 0x01}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spi);
        stubs::SpiSlave chip(tb.board());
        bcm5324(chip.regs);
        stubs::Window win(tb.board());
        bcm5324(win.regs);
        // The window holds a complete switch identity except for these two bytes, so they alone
        // decide the case. An identifier of 0x0000 or 0xFFFF counts as no answer, while 0x0143
        // keeps the probe on the window.
        win.regs[{0x10, 0x04}] = c.window_id0;
        testing::internal::CaptureStdout();
        bde_create();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("found robo device with 0:0143:bc21:24:01\n"), std::string::npos) << out;
        EXPECT_EQ(bde->num_devices(BDE_SWITCH_DEVICES), 1);
        // Both stubs carry the same switch, so the printed line cannot tell the buses apart; only
        // the recorded SPI traffic does.
        EXPECT_EQ(!chip.transactions.empty(), c.spi);
        bde_destroy();
    }
}

TEST_F(Bde, UnknownIdentifiersAreSkippedAndTheProbeEndsAtASilentChip) {
    stubs::Window silent(tb.board());
    silent.stuck_busy = true;
    stubs::SpiSlave chip(tb.board());
    chip.regs[{0x10, 0x04}] = {0x22, 0x00};
    chip.regs[{0x10, 0x06}] = {0x50, 0x5C};
    testing::internal::CaptureStdout();
    bde_create();
    std::string out = testing::internal::GetCapturedStdout();
    // The two lines must be adjacent: the slave answers for chip 0 only, so no second identifier
    // may be printed between them. The registers left unset read as zero and give the 00:00.
    EXPECT_NE(out.find("found robo device with 0:0022:5c50:00:00\nfound 0 robo device(s).\n"), std::string::npos)
        << out;
    EXPECT_EQ(bde->num_devices(BDE_SWITCH_DEVICES), 0);
    EXPECT_EQ(bde->num_devices(BDE_ALL_DEVICES), 1);
}

// The board's own switch chip, reached through the window (which answers)
// and, with the window silent, over SPI.
TEST_F(Bde, FindsTheBoardsSwitchChipOnEitherBus) {
    for (bool window : {true, false}) {
        SCOPED_TRACE(window);
        std::unique_ptr<stubs::Window> silent;
        if (!window) {
            silent = std::make_unique<stubs::Window>(tb.board());
            // No SPI stub is installed here, so the board's own chip stays on the GPIO lines and
            // answers once the window is ruled out.
            silent->regs[{0x10, 0x04}] = {0xFF, 0xFF};
        }
        testing::internal::CaptureStdout();
        ASSERT_EQ(bde_create(), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("found robo device with 0:0143:bc21:"), std::string::npos) << out;
        EXPECT_NE(out.find("found 1 robo device(s).\n"), std::string::npos) << out;
        ASSERT_EQ(bde->num_devices(BDE_SWITCH_DEVICES), 1);
        EXPECT_EQ(bde->get_dev(0)->device, 0xbc20);
        EXPECT_EQ(bde->get_dev(0)->rev, 1);
        // A register round trip through the enumerator.
        const uint8_t mac[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
        uint8_t back[6] = {};
        ASSERT_EQ(bde->spi_write(0, 0x0410, mac, 6), 0);
        ASSERT_EQ(bde->spi_read(0, 0x0410, back, 6), 0);
        EXPECT_EQ(Bytes(back, back + 6), Bytes(mac, mac + 6));
        bde_destroy();
    }
}

}  // namespace
