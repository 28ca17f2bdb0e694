// Shared inside the logical-port layer: its locks and the test resets of
// the registries.
#pragma once
#include <atomic>

#include "core/sal.h"

// A mutex made on first use; a failed creation is tried again next time.
class bcmx_lazy_mutex {
public:
    explicit constexpr bcmx_lazy_mutex(const char* name) : name_(name) {}
    // The mutex, made when needed; null when it cannot be made.
    sal_mutex_t get();
    // The mutex when it exists, without making it.
    sal_mutex_t peek() const { return m_.load(std::memory_order_acquire); }
    // Tests: destroy it.
    void reset();

private:
    const char* name_;
    std::atomic<sal_mutex_t> m_{nullptr};
};

// "bcmx_init": the table, the unit list, the user-port index and the
// receive registrations.
extern bcmx_lazy_mutex bcmx_init_lock;

// Tests: empty each registry and forget its lock.
void bcmx_rx_reset();
void bcmx_l2_notify_reset();
void bcmx_linkscan_reset();
