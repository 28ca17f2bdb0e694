/*
 * Models GPIO registers and a countdown watchdog. Register accesses go first to the extra_read or
 * extra_write hook and fall through to the built-in registers when the hook is unset or answers
 * false. Writes to the two output registers are passed on to the GPIO clients, while a watchdog
 * write sets a deadline that a thread started by the constructor waits for. The deadline and quit
 * flag are shared under wd_mu_, the client list under mu_, and the line levels are atomics.
 */
#include "sim/common_core.h"

#include <algorithm>
#include <csignal>
#include <pthread.h>

#include "platform/clock.h"
#include "platform/kernel.h"

namespace sim {

CommonCore::CommonCore(std::function<void()> on_watchdog) : on_watchdog_(std::move(on_watchdog)) {
    wd_thread_ = std::thread([this] {
        plat_name_this_thread("sim watchdog");
        watchdog_thread();
    });
}

CommonCore::~CommonCore() {
    {
        // The flag changes under the lock so that the thread cannot miss the wake-up between its
        // check and its wait; the join comes after the lock is released because the thread needs
        // it to leave.
        std::lock_guard<std::mutex> g(wd_mu_);
        wd_quit_ = true;
        wd_cv_.notify_all();
    }
    wd_thread_.join();
}

uint32_t CommonCore::read(uint32_t off, unsigned width) {
    uint32_t v = 0;
    if (extra_read && extra_read(off, width, &v)) return v;
    switch (off) {
        case kGpioIn: {
            // A line the SoC drives reads back its own level.
            uint32_t en = outen_;
            return (in_ & ~en) | (out_ & en);
        }
        case kGpioOut: return out_;
        case kGpioOutEn: return outen_;
        case kWatchdog: {
            std::lock_guard<std::mutex> g(wd_mu_);
            if (!wd_deadline_us_) return 0;
            uint64_t now = plat_time_us();
            if (now >= wd_deadline_us_) return 0;
            // 100 ticks per microsecond. The clamp matters because arming rounds up: 0xFFFFFFFF
            // ticks become 42949673 us, which is 4294967300 ticks, more than 32 bits hold.
            return static_cast<uint32_t>(std::min<uint64_t>((wd_deadline_us_ - now) * (kWatchdogHz / 1000000), 0xFFFFFFFFu));
        }
        default: return 0;
    }
}

void CommonCore::write(uint32_t off, unsigned width, uint32_t value) {
    if (extra_write && extra_write(off, width, value)) return;
    std::vector<GpioClient*> notify;
    switch (off) {
        case kGpioOut:
            out_ = value;
            break;
        case kGpioOutEn:
            outen_ = value;
            break;
        case kWatchdog:
            arm_watchdog(value);
            return;
        default:
            return;
    }
    {
        std::lock_guard<std::mutex> g(mu_);
        // Copied so that clients are called without mu_ held and may add or remove clients
        // themselves.
        notify = clients_;
    }
    for (auto* c : notify) c->gpio_changed(out_, outen_);
}

void CommonCore::set_input(uint32_t mask, uint32_t value) {
    uint32_t cur = in_.load();
    while (!in_.compare_exchange_weak(cur, (cur & ~mask) | (value & mask))) {
    }
}

void CommonCore::add_gpio_client(GpioClient* c) {
    std::lock_guard<std::mutex> g(mu_);
    clients_.push_back(c);
}

void CommonCore::remove_gpio_client(GpioClient* c) {
    std::lock_guard<std::mutex> g(mu_);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), c), clients_.end());
}

// Zero stops the countdown and any other value replaces the earlier deadline; 250 ticks end 3 us
// from now.
void CommonCore::arm_watchdog(uint32_t ticks) {
    std::lock_guard<std::mutex> g(wd_mu_);
    wd_value_ = ticks;
    if (ticks == 0) {
        wd_deadline_us_ = 0;
    } else {
        // Round up so that any non-zero count fires, at the earliest on the next microsecond.
        wd_deadline_us_ = plat_time_us() + (ticks + kWatchdogHz / 1000000 - 1) / (kWatchdogHz / 1000000);
    }
    wd_cv_.notify_all();
}

void CommonCore::watchdog_thread() {
    // An exception signal sent to the process must not land here: its
    // handler resets the board through this very thread.
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::unique_lock<std::mutex> lk(wd_mu_);
    for (;;) {
        if (wd_quit_) return;
        if (!wd_deadline_us_) {
            wd_cv_.wait(lk);
            continue;
        }
        uint64_t deadline = wd_deadline_us_;
        uint64_t deadline_tick = (deadline + PLAT_TICK_US - 1) / PLAT_TICK_US;
        plat_wait_until(lk, wd_cv_, deadline_tick, [&] { return wd_quit_ || wd_deadline_us_ != deadline; });
        if (wd_quit_) return;
        if (wd_deadline_us_ == deadline && plat_time_us() >= deadline) {
            // Cleared before the callback, so one arming fires once and a deadline set during the
            // callback survives. The lock is dropped because the callback may touch the watchdog
            // register.
            wd_deadline_us_ = 0;
            lk.unlock();
            if (on_watchdog_) on_watchdog_();
            lk.lock();
        }
    }
}

}  // namespace sim
