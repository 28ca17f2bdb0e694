/*
 * Checks the simulated board through the register addresses the firmware uses and through a helper
 * program run as a child process. The GPIO, bus and in-process watchdog tests construct a
 * TestBoard first, because their hw_read and hw_write calls act on that live board. TestBoard
 * counts resets, so a firing watchdog can be observed without losing the test process. Real
 * restarts need the child, whose exit status and boot counter in the state folder carry the result
 * back. The option cases only parse arguments and start no board.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/hw.h"
#include "sim/board.h"
#include "tests/support/child.h"
#include "tests/support/test_board.h"

namespace {

TEST(Gpio, OutputsReachTheBoardAndInputsReachTheFirmware) {
    testsupport::TestBoard tb;
    // Keeps the last output and enable words reported, and counts the reports.
    struct Probe : sim::GpioClient {
        uint32_t out = 0, en = 0;
        int calls = 0;
        void gpio_changed(uint32_t o, uint32_t e) override {
            out = o;
            en = e;
            ++calls;
        }
    } probe;
    tb.board().common().add_gpio_client(&probe);
    hw_write32(0xB8000068, 0x1C);
    hw_write32(0xB8000064, 0x14);
    EXPECT_EQ(tb.board().common().gpio_out(), 0x14u);
    EXPECT_EQ(hw_read32(0xB8000064), 0x14u);
    EXPECT_EQ(probe.out, 0x14u);
    EXPECT_EQ(probe.en, 0x1Cu);
    EXPECT_EQ(probe.calls, 2);

    // Undriven inputs float high (the reset button reads released); a
    // driven output line reads its own level.
    EXPECT_EQ(hw_read32(0xB8000060) & 0x40, 0x40u);
    tb.gpio_input(6, false);
    EXPECT_EQ(hw_read32(0xB8000060) & 0x40, 0u);
    tb.gpio_input(3, true);
    EXPECT_EQ(hw_read32(0xB8000060) & 0x8, 0u) << "output-enabled line 3 drives low";
    // The probe is declared after tb and so is destroyed first; unregistering it here keeps the
    // board from holding a dangling pointer.
    tb.board().common().remove_gpio_client(&probe);
}

TEST(Bus, UnmappedAddressesFloatHigh) {
    testsupport::TestBoard tb;
    EXPECT_EQ(hw_read32(0xB7000000), 0xFFFFFFFFu);
    EXPECT_EQ(hw_read8(0xB7000000), 0xFFu);
    EXPECT_EQ(hw_read16(0xB7000000), 0xFFFFu);
}

TEST(Watchdog, FiringResetsTheBoardOnce) {
    testsupport::TestBoard tb;
    hw_write32(0xB8000080, 1000000000u);  // ten seconds
    tb.advance_ticks(500);
    EXPECT_EQ(tb.resets(), 0);
    hw_write32(0xB8000080, 0);  // stopped before it fires
    tb.advance_ticks(1000);
    EXPECT_EQ(tb.resets(), 0);
    // A stopped watchdog that still fired would have done so by the time
    // the re-armed one does: then there would be two resets.
    hw_write32(0xB8000080, 1);
    tb.advance_ticks(1);
    // The reset does not have to land within the tick call, so the test polls for it before
    // counting.
    ASSERT_TRUE(testsupport::eventually([&] { return tb.resets() > 0; }));
    EXPECT_EQ(tb.resets(), 1);
}

TEST(Watchdog, ExitOnResetEndsWithStatus3AndKeepsTheStateFolder) {
    testsupport::TempDir dir;
    std::string state = dir.path() + "/st";
    testsupport::Child c({WD_PROBE_PATH, "--state", state, "--exit-on-reset"});
    EXPECT_EQ(c.wait_exit(), 3);
    EXPECT_TRUE(std::filesystem::exists(state + "/boots"));
}

TEST(Watchdog, WithoutExitOnResetTheBoardStartsAgainWithTheSameArguments) {
    testsupport::TempDir dir;
    std::string state = dir.path() + "/st";
    testsupport::Child c({WD_PROBE_PATH, "--state", state});
    // The probe returns 0 only from its second boot; 1 would mean the watchdog never fired, 2 that
    // the options were refused.
    EXPECT_EQ(c.wait_exit(), 0);
    int boots = 0;
    std::ifstream(state + "/boots") >> boots;
    EXPECT_EQ(boots, 2);
}

TEST(Options, RejectBadValues) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"x", "--state", "/tmp/s", "--port", "3=veth0", "--port-offset", "100"}, true},
        {{"x", "--port", "27=eth0"}, false},
        {{"x", "--port", "0=eth0"}, false},
        {{"x", "--port", "5"}, false},
        {{"x", "--port-offset", "abc"}, false},
        {{"x", "--time-scale", "0"}, false},
        {{"x", "--time-scale", "nan"}, false},
        {{"x", "--time-scale", "inf"}, false},
        {{"x", "--time-scale", "1e-9"}, false},
        {{"x", "--time-scale", ""}, false},
        {{"x", "--time-scale", "1000"}, true},
        {{"x", "--port-offset", ""}, false},
        {{"x", "--state", ""}, false},
        {{"x", "--help"}, true},
        {{"x", "--state"}, false},
        {{"x", "--bogus"}, false},
        {{"x", "--ge-phy", "5421S"}, true},
        {{"x", "--ge-phy", "5400"}, false},
    };
    for (auto& c : cases) {
        std::vector<char*> argv;
        // The pointers refer to the case's own strings, which outlive the parse.
        for (auto& a : c.args) argv.push_back(a.data());
        sim::BoardOptions o;
        std::string err;
        EXPECT_EQ(sim::parse_options(static_cast<int>(argv.size()), argv.data(), &o, &err), c.ok) << c.args[1];
    }
}

}  // namespace
