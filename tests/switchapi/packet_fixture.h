// A booted switch unit on the simulated board with the CPU-MAC path up: the
// management port is the chip's frame management port, every front port
// has link, and frames are injected and captured at the front ports.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "chip/dma.h"
#include "platform/kernel.h"
#include "core/sal_dpc.h"
#include "sim/ports/front_ports.h"
#include "switchapi/dispatch.h"
#include "switchapi/mirror.h"
#include "switchapi/rx.h"
#include "switchapi/tx.h"
#include "tests/chip/model_fixture.h"

namespace pkttest {

using Frame = std::vector<uint8_t>;

inline Frame make_frame(const uint8_t dst[6], size_t len, uint8_t fill) {
    Frame f(len, fill);
    std::memcpy(f.data(), dst, 6);
    const uint8_t src[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x07};
    std::memcpy(f.data() + 6, src, 6);
    f[12] = 0x08;
    f[13] = 0x00;
    return f;
}
inline const uint8_t BCAST[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

class PacketTest : public chiptest::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        if (HasFatalFailure()) return;
        // Interrupts, deferred calls and the receive thread's waits read the
        // firmware clock: keep it moving while frames flow.
        ticking_ = true;
        ticker_ = std::thread([this] {
            while (ticking_) {
                testsupport::tick_when_idle();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        ASSERT_EQ(sal_dpc_init(), 0);
        bcm_registry_reset();
        bcm_robo_mirror_reset();
        bcm_robo_tx_reset();
        ASSERT_EQ(bcm_attach(unit, nullptr, nullptr, unit), unit);
        chip().set_reg("GMNGCFG", 0, 0x80);
        chip().set_reg("MII_PCTL", 0, 0x1C);
        for (unsigned p = 0; p < 27; ++p)
            if (p != 24) chip().set_link(p, true);
        tb_.board().front_ports().set_capture([this](int up, const uint8_t* f, size_t n) {
            std::lock_guard<std::mutex> g(mu_);
            captured_.emplace_back(up, Frame(f, f + n));
            cv_.notify_all();
        });
        ASSERT_EQ(bcm_tx_init(unit), 0);
    }
    void TearDown() override {
        bcm_rx_clear(0);
        tb_.board().front_ports().set_capture(nullptr);
        sal_dpc_term();
        ticking_ = false;
        if (ticker_.joinable()) ticker_.join();
        bcm_robo_tx_reset();
        bcm_registry_reset();
        ModelTest::TearDown();
    }
    // User port of a chip port.
    static int user(int chip_port) { return sim::chip_port_to_user(static_cast<unsigned>(chip_port)); }
    void inject(int chip_port, const Frame& f) { tb_.board().front_ports().inject(user(chip_port), f.data(), f.size()); }

    // Waits (real time, bounded) for a condition that other threads make true.
    template <typename F>
    bool wait_for(F done) {
        std::unique_lock<std::mutex> g(mu_);
        return cv_.wait_for(g, std::chrono::seconds(10), [&] { return done(); });
    }
    void notify() {
        std::lock_guard<std::mutex> g(mu_);
        cv_.notify_all();
    }
    std::vector<Frame> captured_on(int chip_port) {
        std::lock_guard<std::mutex> g(mu_);
        std::vector<Frame> out;
        for (auto& c : captured_)
            if (c.first == user(chip_port)) out.push_back(c.second);
        return out;
    }

    int unit = 0;
    std::atomic<bool> ticking_{false};
    std::thread ticker_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::pair<int, Frame>> captured_;
};

}  // namespace pkttest
