// Up to four switch units whose unit API is a scripted fake: each answers
// its port configuration and the calls the logical-port layer makes, and
// records what it was asked. The logical-port layer starts fresh.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sal.h"
#include "lport/bcmx.h"
#include "lport/bcmx_forms.h"
#include "switchapi/dispatch.h"
#include "switchapi/init.h"
#include "switchapi/link.h"
#include "switchapi/port.h"
#include "switchapi/rx.h"

namespace lporttest {

// Sizes the array below. The fakes index it with the unit number unchecked, so a test may use
// units 0 to 3 only.
constexpr int FAKE_UNITS = 4;

struct FakeUnit {
    bcm_port_config_t config{};
    bcm_info_t info{};
    // Result of the module-id query. The id itself is written even when this is negative, and it
    // equals the unit number.
    int modid_rv = 0;
    int modid_count_rv = BCM_E_UNAVAIL;
    int answer = 0;  // result of the scripted operations
    int value = 0;   // what a getter writes when it answers
    std::vector<std::string> calls;
    // Address table: the get answers this entry (when get_rv >= 0).
    int add_rv = 0;
    // By default a lookup misses and the caller's entry stays untouched; a test sets this to 0 or
    // more to hand out the entry below.
    int get_rv = BCM_E_NOT_FOUND;
    bcm_l2_addr_t entry{};
    std::vector<bcm_l2_addr_t> added;
    // Receive, link scan and L2 registrations as the unit holds them.
    std::vector<std::pair<std::string, int>> rx;  // name, priority
    int rx_start_rv = 0;
    int rx_unregister_rv = 0;
    std::vector<bcm_linkscan_handler_t> link_handlers;
    std::vector<bcm_l2_addr_callback_t> l2_handlers;
};
inline FakeUnit fake[FAKE_UNITS];

// Both ends are included: ports(0, 3) is 0xF and ports(25, 26) is 0x6000000. A range with from
// above to gives an empty bitmap.
inline bcm_pbmp_t ports(int from, int to) {
    bcm_pbmp_t b = 0;
    for (int p = from; p <= to; ++p) b |= bcm_pbmp_t(1) << p;
    return b;
}
inline bcm_pbmp_t port(int p) { return bcm_pbmp_t(1) << p; }

// The BCM5324's configuration: 10/100 ports 0-23, CPU 24, gigabit 25-26.
inline bcm_port_config_t config_5324() {
    bcm_port_config_t c{};
    c.fe = ports(0, 23);
    c.ge = ports(25, 26);
    c.cpu = port(24);
    // Bits 0 to 26, so the CPU bit 24 is in all three bitmaps as well as in its own.
    c.ether = c.port = c.all = ports(0, 26);
    return c;
}
// A small unit: 10/100 ports 0-3, CPU port 5.
inline bcm_port_config_t config_small() {
    bcm_port_config_t c{};
    c.fe = ports(0, 3);
    c.cpu = port(5);
    // Gives 0x2F: bits 0 to 3 and 5, with a gap at port 4. The ether and port bitmaps stay empty
    // here, so a test that needs them fills them in.
    c.all = c.fe | c.cpu;
    return c;
}

inline void called(int unit, const std::string& what) { fake[unit].calls.push_back(what); }

inline int f_port_config_get(int unit, bcm_port_config_t* c) {
    *c = fake[unit].config;
    return 0;
}
inline int f_info_get(int unit, bcm_info_t* i) {
    *i = fake[unit].info;
    return 0;
}
inline int f_my_modid_get(int unit, int* m) {
    *m = unit;
    return fake[unit].modid_rv;
}
// The unit API hands an unavailable operation no arguments beyond the unit,
// so the count itself cannot be scripted.
inline int f_modid_count(int unit, ...) { return fake[unit].modid_count_rv; }
inline int f_age_set(int unit, int) {
    called(unit, "age_set");
    return fake[unit].answer;
}
inline int f_age_get(int unit, int* s) {
    called(unit, "age_get");
    // On a failing answer the output is left alone, so a test can tell whether the caller set a
    // default itself.
    if (fake[unit].answer >= 0) *s = fake[unit].value;
    return fake[unit].answer;
}
inline int f_bpdu_count(int unit) {
    called(unit, "bpdu_count");
    return fake[unit].answer;
}
inline int f_delete_by_port(int unit, int, bcm_port_t, uint32_t) {
    called(unit, "delete_by_port");
    return fake[unit].answer;
}
inline int f_l2_add(int unit, bcm_l2_addr_t* a) {
    called(unit, "l2_add");
    fake[unit].added.push_back(*a);
    return fake[unit].add_rv;
}
inline int f_l2_get(int unit, const uint8_t*, bcm_vlan_t, bcm_l2_addr_t* a) {
    called(unit, "l2_get");
    if (fake[unit].get_rv >= 0) *a = fake[unit].entry;
    return fake[unit].get_rv;
}
// Keeps only the name and priority, in order of registration. The handler is dropped and no call
// is recorded, so tests look at the rx list instead.
inline int f_rx_register(int unit, const char* name, bcm_rx_cb_f, uint8_t prio, void*, uint32_t) {
    fake[unit].rx.emplace_back(name, prio);
    return 0;
}
inline int f_rx_unregister(int unit, bcm_rx_cb_f, uint8_t) {
    called(unit, "rx_unregister");
    return fake[unit].rx_unregister_rv;
}
inline int f_rx_start(int unit, bcm_rx_cfg_t*) {
    called(unit, "rx_start");
    return fake[unit].rx_start_rv;
}
inline int f_ls_register(int unit, bcm_linkscan_handler_t h) {
    auto& v = fake[unit].link_handlers;
    // A handler that is already held is not added twice, yet the repeat still succeeds.
    for (auto x : v)
        if (x == h) return 0;
    v.push_back(h);
    return 0;
}
// Leaves link_handlers as it is, so a handler stays listed there after it was unregistered.
inline int f_ls_unregister(int unit, bcm_linkscan_handler_t) { return 0; }
inline int f_ls_enable_set(int unit, int us) {
    called(unit, "ls_enable_set " + std::to_string(us));
    return 0;
}
inline int f_ls_enable_get(int unit, int* us) {
    *us = 25000;
    return 0;
}
inline int f_l2_register(int unit, bcm_l2_addr_callback_t cb, void*) {
    fake[unit].l2_handlers.push_back(cb);
    return 0;
}
inline int f_l2_unregister(int unit, bcm_l2_addr_callback_t cb, void*) {
    auto& v = fake[unit].l2_handlers;
    // Removes each entry equal to the handler, since registration above does not filter
    // duplicates.
    std::erase(v, cb);
    return 0;
}

// Runs the logical-port layer against a private copy of the dispatch table. SetUp swaps in the
// fakes, plug ties a unit to that table, and bcmx_unit_attach then makes the layer take the unit
// in. Derived fixtures override further slots in table_ after this SetUp.
class FakeUnits : public ::testing::Test {
protected:
    void SetUp() override {
        bcmx_reset();
        bcm_registry_reset();
        // Drops scripts and records of the previous test, because the array is global and outlives
        // the fixture.
        for (auto& f : fake) f = FakeUnit{};
        // A copy, so the overrides below do not touch the shared table. Slots that are not
        // overridden keep the real functions.
        table_ = bcm_robo_dispatch;
        struct slot {
            int n;
            bcm_op_t op;
        };
        const slot slots[] = {
            {BCM_SLOT_port_config_get, bcm_op_t(f_port_config_get)},
            {BCM_SLOT_info_get, bcm_op_t(f_info_get)},
            {BCM_SLOT_stk_my_modid_get, bcm_op_t(f_my_modid_get)},
            {BCM_SLOT_stk_modid_count, bcm_op_t(f_modid_count)},
            {BCM_SLOT_l2_age_timer_set, bcm_op_t(f_age_set)},
            {BCM_SLOT_l2_age_timer_get, bcm_op_t(f_age_get)},
            {BCM_SLOT_l2_bpdu_count, bcm_op_t(f_bpdu_count)},
            {BCM_SLOT_l2_addr_delete_by_port, bcm_op_t(f_delete_by_port)},
            {BCM_SLOT_l2_addr_add, bcm_op_t(f_l2_add)},
            {BCM_SLOT_l2_addr_get, bcm_op_t(f_l2_get)},
            {BCM_SLOT_l2_addr_register, bcm_op_t(f_l2_register)},
            {BCM_SLOT_l2_addr_unregister, bcm_op_t(f_l2_unregister)},
            {BCM_SLOT_rx_register, bcm_op_t(f_rx_register)},
            {BCM_SLOT_rx_unregister, bcm_op_t(f_rx_unregister)},
            {BCM_SLOT_rx_start, bcm_op_t(f_rx_start)},
            {BCM_SLOT_linkscan_register, bcm_op_t(f_ls_register)},
            {BCM_SLOT_linkscan_unregister, bcm_op_t(f_ls_unregister)},
            {BCM_SLOT_linkscan_enable_set, bcm_op_t(f_ls_enable_set)},
            {BCM_SLOT_linkscan_enable_get, bcm_op_t(f_ls_enable_get)},
        };
        for (const slot& s : slots) table_.op[s.n] = s.op;
    }
    void TearDown() override {
        // The control blocks point at table_, a member of this fixture, so the registry is emptied
        // before the fixture is destroyed.
        bcmx_reset();
        bcm_registry_reset();
    }
    // Makes `unit` known to the unit API with the fake behind it.
    void plug(int unit, const bcm_port_config_t& config) {
        fake[unit].config = config;
        // The storage is raw memory; the whole block is assigned before it is published in
        // bcm_control.
        auto* c = static_cast<bcm_control_t*>(sal_alloc(sizeof(bcm_control_t), "bcm_control"));
        *c = bcm_control_t{&table_, unit, nullptr, BCM_CONTROL_F_LOCAL};
        bcm_control[unit] = c;
    }
    // Plugs and attaches units 0 .. n-1, unit 0 a BCM5324, the others small.
    void attach_units(int n) {
        // Attach order fixes the logical numbers the tests use: unit 0 takes 0 to 26, and unit 1
        // follows from 27, so 28 is its port 1.
        for (int u = 0; u < n; ++u) {
            plug(u, u == 0 ? config_5324() : config_small());
            // A failed assertion leaves only this function; the calling test carries on.
            ASSERT_EQ(bcmx_unit_attach(u), 0);
        }
    }
    void clear_calls() {
        // Clears the call names only. Registrations, results and any argument lists a test file
        // keeps elsewhere remain.
        for (auto& f : fake) f.calls.clear();
    }

    bcm_dispatch_t table_{};
};

}  // namespace lporttest
