// Detach while the address-table thread cannot leave in time: the stop
// answers "will not exit", the detach keeps what the thread still takes, and
// the thread ends once it may, touching nothing freed (the sanitizer build
// reports any such touch). A thread that can leave gives a clean detach.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "chip/arl.h"
#include "chip/cm.h"
#include "chip/soc_error.h"
#include "tests/chip/model_fixture.h"

namespace {

using chiptest::ModelTest;

// The thread's change callback; once armed, the next report holds the
// thread (inside its shadow lock) until the gate opens.
struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    int reports = 0;
    bool armed = false, held = false, open = false;
};
Gate gate;

void hold(int, uint32_t*, uint32_t*, void*) {
    std::unique_lock<std::mutex> lk(gate.mu);
    gate.reports++;
    if (gate.armed) {
        gate.held = true;
        gate.cv.notify_all();
        gate.cv.wait(lk, [] { return gate.open; });
    }
    gate.cv.notify_all();
}

void open_gate() {
    std::lock_guard<std::mutex> g(gate.mu);
    gate.open = true;
    gate.cv.notify_all();
}

constexpr uint64_t kMac = 0x000000aa0001ull;
sim::SwitchChip* model = nullptr;

// The detach re-initialises the chip (which empties its address table and
// starts a new thread) before it stops that thread for good; this hook sits
// between the two, has the chip learn the address again and lets the detach
// go on only once the new thread is held reporting it.
int (*chip_disconnect)(cm_device*) = nullptr;
int disconnect_once_held(cm_device* d) {
    model->arl_learn(kMac, 1, 4);
    std::unique_lock<std::mutex> lk(gate.mu);
    gate.cv.wait(lk, [] { return gate.held; });
    lk.unlock();
    return chip_disconnect(d);
}

struct StopCase {
    const char* name;
    bool held;
    int detach_rv;
};

class ArlStopTest : public ModelTest, public ::testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        gate.reports = 0;
        gate.armed = gate.held = gate.open = false;
        ASSERT_EQ(soc_robo_arl_register(0, hold, nullptr), 0);
        model = &chip();
        ASSERT_GE(chip().arl_learn(kMac, 1, 4), 0);
        ASSERT_TRUE(step_until(
            [] {
                std::lock_guard<std::mutex> g(gate.mu);
                return gate.reports >= 1;
            },
            400));
    }
    void TearDown() override {
        open_gate();
        ModelTest::TearDown();
    }
};

TEST_P(ArlStopTest, DetachFreesNothingTheThreadStillTakes) {
    const StopCase& c = GetParam();
    cm_device* dev = soc_cm_device(0);
    ASSERT_NE(dev, nullptr);
    if (c.held) {
        std::lock_guard<std::mutex> g(gate.mu);
        gate.armed = true;
        chip_disconnect = dev->vectors.interrupt_disconnect;
        dev->vectors.interrupt_disconnect = disconnect_once_held;
    }
    testing::internal::CaptureStdout();
    int rv = 0;
    chiptest::with_clock_running([&] { rv = soc_detach(0); });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rv, c.detach_rv);
    EXPECT_EQ(out.find("soc_arl_stop: thread will not exit") != std::string::npos, c.held) << out;
    EXPECT_FALSE(soc_attached(0));

    // Once free to go, the thread leaves: a stop finds it gone.
    open_gate();
    chiptest::with_clock_running([&] { rv = soc_arl_stop(0); });
    EXPECT_EQ(rv, SOC_E_NONE);
    if (c.held) {
        std::lock_guard<std::mutex> g(gate.mu);
        EXPECT_TRUE(gate.held);
        dev->vectors.interrupt_disconnect = chip_disconnect;
    }
}

const StopCase kCases[] = {
    {"ThreadLeaves", false, SOC_E_NONE},
    {"ThreadHeldPastTheTimeout", true, SOC_E_INTERNAL},
};
INSTANTIATE_TEST_SUITE_P(Stop, ArlStopTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
