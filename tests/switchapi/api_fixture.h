// A BCM5324 unit attached in the chip layer, whose driver services are a
// recording copy of the real table, and a fresh switch API registry.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <utility>
#include <vector>

#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "switchapi/dispatch.h"
#include "switchapi/init.h"
#include "switchapi/l2.h"
#include "switchapi/link.h"
#include "switchapi/port.h"
#include "switchapi/mcast.h"
#include "switchapi/stg.h"
#include "switchapi/vlan.h"
#include "switchapi/switch_control.h"
#include "tests/chip/chip_fixture.h"

namespace apitest {

// Holds what the switch API asked of the driver, for tests to check after a call. ApiTest copies
// the driver's service table, replaces chosen entries with the functions below and points the
// attached unit at the copy, so API calls end up in the shared global rec instead of on the chip.
// The getters and the _rv fields work the other way: a test presets them to choose what the API is
// told. SetUp replaces rec with a fresh one, so nothing carries over between tests.
struct Recorder {
    uint32_t trap = 0;
    uint32_t snoop = 0;
    int trap_sets = 0;
    int trap_gets = 0;
    int snoop_sets = 0;
    int counter_resets = 0;
    int counter_reset_rv = 0;
    std::vector<std::vector<uint64_t>> thread_calls;   // op, flags, interval, bmp
    std::vector<std::vector<uint64_t>> counter_sets;   // bmp, type, value
    std::vector<std::pair<uint32_t, uint32_t>> counter_gets;  // port, type
    uint64_t counter_value = 0;
    int eav_rv = BCM_E_UNAVAIL;
    int eav_calls = 0;
    std::vector<std::pair<uint32_t, uint32_t>> reg_writes;  // addr, value
};
inline Recorder rec;

inline int trap_set(int, uint32_t m) {
    rec.trap_sets++;
    rec.trap = m;
    return 0;
}
// ORs the stored mask into the caller's word, so bits already set there survive: with *m = 1 and
// trap = 4 the caller reads 5.
inline int trap_get(int, uint32_t* m) {
    rec.trap_gets++;
    *m |= rec.trap;
    return 0;
}
inline int snoop_set(int, uint32_t m) {
    rec.snoop_sets++;
    rec.snoop = m;
    return 0;
}
// Writes *m only when bit 0 of the stored mask is set; otherwise the caller's value stays as it
// was, so the caller has to initialise it.
inline int snoop_get(int, uint32_t* m) {
    if (rec.snoop & 1) *m = 1;
    return 0;
}
inline int counter_reset(int) {
    rec.counter_resets++;
    return rec.counter_reset_rv;
}
// The interval is widened to 64 bits, so a negative one is recorded as a huge number: -1 reads
// back as 2^64 - 1.
inline int counter_thread_set(int, uint32_t op, uint32_t flags, int interval, soc_pbmp_t bmp) {
    rec.thread_calls.push_back({op, flags, static_cast<uint64_t>(interval), bmp});
    return 0;
}
inline int snmp_counter_set(int, soc_pbmp_t bmp, uint32_t type, uint64_t val) {
    rec.counter_sets.push_back({bmp, type, val});
    return 0;
}
inline int snmp_counter_get(int, uint32_t port, uint32_t type, uint64_t* val) {
    rec.counter_gets.push_back({port, type});
    *val = rec.counter_value;
    return 0;
}
// A two-byte write is recorded by its low 16 bits, since the rest of the word is not part of it:
// 0x12345678 with len 2 is kept as 0x5678.
inline int reg_write(int, uint32_t addr, uint32_t* data, int len) {
    rec.reg_writes.push_back({addr, len == 2 ? (*data & 0xffff) : *data});
    return 0;
}
// SetUp does not put this one in the table; a test that needs it installs it itself.
inline int eav_service(int, ...) {
    rec.eav_calls++;
    return rec.eav_rv;
}

// The spanning-tree, ageing, MAC-address and multicast services that the
// module inits call answer success here: these tests are about the order of
// initialisation, and the bus below answers zeros.
inline int ok_mstp_config_set(int, uint32_t, uint32_t) { return 0; }
inline int ok_mstp_config_get(int, uint32_t, uint32_t* gid) {
    *gid = 1;
    return 0;
}
inline int ok_mstp_port_set(int, uint32_t, uint32_t, uint32_t) { return 0; }
inline int ok_mstp_port_get(int, uint32_t, uint32_t, uint32_t* state) {
    *state = 5;
    return 0;
}
inline int ok_age_timer_set(int, uint32_t, uint32_t) { return 0; }
inline int ok_mac_set(int, soc_pbmp_t, uint32_t, uint8_t*, uint32_t) { return 0; }
inline int ok_mcast_init(int) { return 0; }

class ApiTest : public chiptest::SocTest {
protected:
    void SetUp() override {
        chiptest::SocTest::SetUp();
        // The registry and init state are process globals, so they are cleared before attach, in
        // case an earlier test left a unit registered.
        rec = Recorder{};
        bcm_registry_reset();
        bcm_robo_init_reset();
        bcm_robo_dos_reset();
        unit = attach(0xbc20, 1);
        ASSERT_EQ(unit, 0);
        services = bcm5324_drv_services;
        services.trap_set = trap_set;
        services.trap_get = trap_get;
        services.snoop_set = snoop_set;
        services.snoop_get = snoop_get;
        services.counter_reset = counter_reset;
        services.counter_thread_set = counter_thread_set;
        services.snmp_counter_set = snmp_counter_set;
        services.snmp_counter_get = snmp_counter_get;
        services.mstp_config_set = ok_mstp_config_set;
        services.mstp_config_get = ok_mstp_config_get;
        services.mstp_port_set = ok_mstp_port_set;
        services.mstp_port_get = ok_mstp_port_get;
        services.age_timer_set = ok_age_timer_set;
        services.mac_set = ok_mac_set;
        services.mcast_init = ok_mcast_init;
        bcm_robo_stg_reset();
        bcm_robo_vlan_reset();
        bcm_robo_l2_reset();
        bcm_robo_mcast_reset();
        // The unit's driver is copied and the pointer swapped, which leaves the shared driver and
        // its service table unmodified for other tests. Both copies are members of the fixture, so
        // they stay valid through TearDown.
        driver = *SOC_CONTROL(unit)->chip_driver;
        driver.services = &services;
        SOC_CONTROL(unit)->chip_driver = &driver;
        chiptest::g_out.clear();
    }
    void TearDown() override {
        // bcm_init starts link scan: stop it before the unit goes.
        bcm_linkscan_detach(unit);
        bcm_robo_port_reset();
        bcm_registry_reset();
        bcm_robo_stg_reset();
        bcm_robo_vlan_reset();
        bcm_robo_l2_reset();
        bcm_robo_mcast_reset();
        chiptest::SocTest::TearDown();
    }
    // Features are packed 32 to a word: f = 35 sets bit 3 of word 1.
    void set_feature(int f) { SOC_CONTROL(unit)->features[f / 32] |= 1u << (f % 32); }

    int unit = -1;
    drv_services_t services{};
    soc_driver_t driver{};
};

}  // namespace apitest
