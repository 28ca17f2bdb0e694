// The application support layer's shared PCI interrupt on the simulated
// board: handlers connected to one vector run on the interrupt thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "board/board_init.h"
#include "core/sal.h"
#include "core/sal_pci.h"
#include "platform/hw.h"
#include "platform/kernel.h"
#include "platform/mips.h"
#include "platform/pci.h"
#include "tests/support/test_board.h"

namespace {

struct SalPciIntr : ::testing::Test {
    testsupport::TestBoard tb;
    void SetUp() override {
        sal_thread_main_set(sal_thread_self());
        board_sb_forget();
        board_platform_init();
    }
    void TearDown() override { board_sb_forget(); }
};

struct intr_log {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::string> calls;
    uint32_t gate_seen = 0xFFFFFFFFu;
};
intr_log g_intr;

void handler_a(void* data) {
    std::lock_guard<std::mutex> g(g_intr.mu);
    g_intr.gate_seen = hw_read32(0xb8004024u);
    g_intr.calls.push_back(std::string("a:") + static_cast<const char*>(data));
    g_intr.cv.notify_all();
}
void handler_b(void* data) {
    std::lock_guard<std::mutex> g(g_intr.mu);
    g_intr.calls.push_back(std::string("b:") + static_cast<const char*>(data));
    g_intr.cv.notify_all();
}

bool wait_calls(size_t n) {
    std::unique_lock<std::mutex> lk(g_intr.mu);
    return g_intr.cv.wait_for(lk, std::chrono::seconds(20), [&] { return g_intr.calls.size() >= n; });
}

// Handlers share the vector and run in connection order with their own
// data, each time the line fires; the gate is held shut while they run and
// opened after them.
TEST_F(SalPciIntr, SharedInterruptRunsEveryHandlerInOrder) {
    // A vector nothing else on the board uses.
    constexpr int kVector = CYGNUM_HAL_ISR_COUNT - 1;
    static char one[] = "one", two[] = "two";
    ASSERT_EQ(sal_pci_intr_connect(kVector, handler_a, one), 0);
    ASSERT_EQ(sal_pci_intr_connect(kVector, handler_b, two), 0);
    EXPECT_EQ(sal_pci_intr_connect(kVector, nullptr, one), -1);
    hw_write32(0xb8004024u, 1);
    plat_irq_raise(kVector);
    ASSERT_TRUE(wait_calls(2));
    plat_irq_raise(kVector);
    ASSERT_TRUE(wait_calls(4));
    // The deferred routine runs under the scheduler lock: once the lock is
    // ours, the routine that called the handlers has ended.
    cyg_scheduler_lock();
    cyg_scheduler_unlock();
    EXPECT_EQ(hw_read32(0xb8004024u), 1u) << "opened after the last handler";
    std::lock_guard<std::mutex> g(g_intr.mu);
    EXPECT_EQ(g_intr.calls, (std::vector<std::string>{"a:one", "b:two", "a:one", "b:two"}));
    EXPECT_EQ(g_intr.gate_seen, 0u) << "shut while the handlers run";
}

}  // namespace
