// The lock of one manager table: a recursive sal mutex made on first use,
// so a table can be used before its manager's start (settings loads, tests).
#pragma once
#include <mutex>

#include "core/sal.h"

class mgr_lock {
public:
    explicit constexpr mgr_lock(const char* name) : name_(name) {}
    // Holds the lock for the scope of one operation.
    class guard {
    public:
        explicit guard(mgr_lock& l) : g_(l.get()) {}

    private:
        sal_mutex_guard g_;
    };

    // For a hold across calls (recursive: the calls take it again).
    void take() { sal_mutex_take(get(), sal_mutex_FOREVER); }
    void give() { sal_mutex_give(get()); }

private:
    sal_mutex_t get() {
        std::call_once(once_, [this] { m_ = sal_mutex_create(name_); });
        // Without a mutex no operation could be serialised: stop here.
        if (m_ == nullptr) _sal_assert("manager mutex", __FILE__, __LINE__);
        return m_;
    }
    const char* name_;
    std::once_flag once_;
    sal_mutex_t m_ = nullptr;
};
