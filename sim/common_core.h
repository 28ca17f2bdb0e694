// The system-on-chip's common core (backplane core 0 at physical 0x18000000):
// GPIO lines and the watchdog counter. Further registers of the core sit in
// the same window.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/device.h"

namespace sim {

// Something wired to GPIO lines (the switch chip's SPI, the reset button).
class GpioClient {
public:
    virtual ~GpioClient() = default;
    // Called after every write to the output or output-enable register.
    virtual void gpio_changed(uint32_t out, uint32_t outen) = 0;
};

class CommonCore : public Device {
public:
    static constexpr uint32_t kBase = 0x18000000u;
    static constexpr uint32_t kGpioIn = 0x60, kGpioOut = 0x64, kGpioOutEn = 0x68, kWatchdog = 0x80;

    explicit CommonCore(std::function<void()> on_watchdog);
    ~CommonCore() override;

    uint32_t read(uint32_t off, unsigned width) override;
    void write(uint32_t off, unsigned width, uint32_t value) override;

    // Levels that outside parts drive on the input lines (default all high:
    // pulled up, so the reset button reads released).
    void set_input(uint32_t mask, uint32_t value);
    uint32_t gpio_out() const { return out_; }
    uint32_t gpio_outen() const { return outen_; }
    void add_gpio_client(GpioClient* c);
    void remove_gpio_client(GpioClient* c);

    // The watchdog counts down at this rate (ticks per firmware second).
    static constexpr uint64_t kWatchdogHz = 100000000ull;

    // Registers of this window that nothing models answer from a plain store.
    std::function<bool(uint32_t off, unsigned width, uint32_t* value)> extra_read;
    std::function<bool(uint32_t off, unsigned width, uint32_t value)> extra_write;

private:
    void arm_watchdog(uint32_t ticks);
    void watchdog_thread();

    std::mutex mu_;
    std::atomic<uint32_t> in_{0xFFFFFFFFu};
    std::atomic<uint32_t> out_{0}, outen_{0};
    std::vector<GpioClient*> clients_;
    std::function<void()> on_watchdog_;

    std::mutex wd_mu_;
    std::condition_variable wd_cv_;
    uint64_t wd_deadline_us_ = 0;  // 0: stopped
    uint32_t wd_value_ = 0;
    bool wd_quit_ = false;
    std::thread wd_thread_;
};

}  // namespace sim
