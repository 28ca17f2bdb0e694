// CPU-port rate protection: "impprot" steps the CPU port's egress limit by
// the bytes the model sends to port 24.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "chip/drv_services.h"
#include "chip/imp_prot.h"
#include "chip/rate_codes.h"
#include "chip/soc_error.h"
#include "tests/chip/model_fixture.h"

namespace {

class ImpProtTest : public chiptest::ModelTest {
protected:
    void SetUp() override {
        drv_rate_state_reset();
        ModelTest::SetUp();
        chip().set_link(1, true);
    }
    const drv_services_t* sv() { return DRV_SERVICES(0); }
    static uint32_t rate_of(int state) { return state == SOC_IMP_PROT_MAX ? 640 : state == SOC_IMP_PROT_MIDDLE ? 512 : 256; }
    // The CPU port's egress limit as the chip holds it (0: none).
    uint32_t cpu_limit() {
        uint32_t limit = 0, burst = 0;
        EXPECT_EQ(sv()->rate_get(0, 24, DRV_RATE_CONTROL_DIRECTION_EGRESS, &limit, &burst), SOC_E_NONE);
        return limit;
    }
    // Steps the clock a tick at a time, offering `bytes_per_tick` of
    // broadcast toward the CPU on every tick, until the CPU port's limit is
    // `want`; records every limit seen on the way.
    bool run_until(uint32_t want, unsigned bytes_per_tick, std::vector<uint32_t>* seen) {
        std::vector<uint8_t> frame(bytes_per_tick ? bytes_per_tick - 4 : 60, 0);
        const uint8_t head[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x10, 0x18, 0x00, 0x00, 0x07, 0x08, 0x00};
        std::copy(std::begin(head), std::end(head), frame.begin());
        for (int i = 0; i < 20000; i++) {
            const uint32_t now = cpu_limit();
            if (seen->empty() || seen->back() != now) seen->push_back(now);
            if (now == want) return true;
            tb_.advance_ticks(1);
            if (bytes_per_tick) chip().receive_frame(1, frame.data(), frame.size());
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return false;
    }
};

TEST_F(ImpProtTest, LimitFollowsTheLoadTowardTheCpu) {
    ASSERT_EQ(soc_imp_prot_set(0, 256, 512, 640), SOC_E_NONE);
    // The rate of the current state applies at once.
    EXPECT_EQ(cpu_limit(), rate_of(soc_imp_prot_state_get()));

    // 1,000 bytes every 10 ms offered: above 32,768 bytes/s, the minimum.
    std::vector<uint32_t> seen;
    ASSERT_TRUE(run_until(256, 1000, &seen));
    EXPECT_EQ(soc_imp_prot_state_get(), SOC_IMP_PROT_MIN);

    // Quiet: relaxes in two steps.
    seen.clear();
    ASSERT_TRUE(run_until(640, 0, &seen));
    EXPECT_EQ(seen, (std::vector<uint32_t>{256, 512, 640}));
    EXPECT_EQ(soc_imp_prot_state_get(), SOC_IMP_PROT_MAX);

    // Load again: from the maximum straight to the minimum.
    seen.clear();
    ASSERT_TRUE(run_until(256, 1000, &seen));
    EXPECT_EQ(seen, (std::vector<uint32_t>{640, 256}));
    EXPECT_GT(chip().reg("TXOCTETS", 24), 32768u);  // the model counted what reached the CPU
}

TEST_F(ImpProtTest, MacErrorClampsToTheMinimum) {
    ASSERT_EQ(soc_imp_prot_set(0, 256, 512, 640), SOC_E_NONE);
    std::vector<uint32_t> seen;
    ASSERT_TRUE(run_until(640, 0, &seen));
    EXPECT_EQ(soc_imp_prot_mac_error(), SOC_E_NONE);
    EXPECT_EQ(cpu_limit(), 256u);
    EXPECT_EQ(soc_imp_prot_state_get(), SOC_IMP_PROT_MIN);
}

TEST_F(ImpProtTest, RatesMustBeOrdered) {
    ASSERT_EQ(soc_imp_prot_set(0, 256, 512, 640), SOC_E_NONE);
    EXPECT_EQ(soc_imp_prot_set(0, 300, 200, 400), SOC_E_PARAM);
    EXPECT_EQ(soc_imp_prot_set(0, 100, 200, 150), SOC_E_PARAM);
    EXPECT_EQ(soc_imp_prot_set(0, -1, 200, 400), SOC_E_PARAM);
    testing::internal::CaptureStdout();
    soc_imp_prot_show();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "IMP Protect :\nThread pull interval = 1000000 ns\n Min rate = 256 kbits/sec, Middle rate = 512 "
              "kbits/sec, Max rate = 640 kbits/sec\n ");
    EXPECT_EQ(cpu_limit(), rate_of(soc_imp_prot_state_get()));
}

}  // namespace
