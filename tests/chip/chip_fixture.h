// A configuration manager with capturing print hooks and devices whose
// vectors read properties from the test and answer every access.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "chip/cm.h"
#include "chip/soc_control.h"
#include "chip/sysconf.h"
#include "platform/hw.h"
#include "tests/support/test_board.h"

namespace chiptest {

inline std::string g_out;
inline uint32_t g_debug_flags = DK_ERR | DK_WARN;
inline std::map<std::string, std::string> g_props;

// The chip's own threads (ARL, counters) print too, beside the test's.
inline std::mutex g_out_mu;

inline int out_hook(uint32_t flags, const char* fmt, va_list ap) {
    if (flags != 0 && (g_debug_flags & flags) != flags) return 0;
    char buf[1024];
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    std::lock_guard<std::mutex> lock(g_out_mu);
    g_out += buf;
    return n;
}
inline int check_hook(uint32_t flags) { return (g_debug_flags & flags) == flags; }

inline const char* prop(cm_device*, const char* name) {
    auto it = g_props.find(name);
    return it == g_props.end() ? nullptr : it->second.c_str();
}
inline int connect(cm_device*, cm_isr_t, void*) { return 0; }
inline int disconnect(cm_device*) { return 0; }
inline uint32_t conf_read(cm_device*, uint32_t) { return 0; }
inline void conf_write(cm_device*, uint32_t, uint32_t) {}
// A CPU MAC device reaches the board's second Ethernet core.
inline void* salloc(cm_device*, int n, const char*) { return n > 0 ? plat_dma_alloc(static_cast<size_t>(n)) : nullptr; }
inline void sfree(cm_device*, void* p) { plat_dma_free(p); }
constexpr uint32_t kMacCore = 0xB8002000u;
inline uint32_t rd(cm_device*, uint32_t a) { return hw_read32(kMacCore + (a & 0xFFF)); }
inline void wr(cm_device*, uint32_t a, uint32_t v) { hw_write32(kMacCore + (a & 0xFFF), v); }
inline int spi(cm_device*, uint32_t, uint8_t* buf, int len) {
    for (int i = 0; i < len; i++) buf[i] = 0;
    return 0;
}

// Vectors as the boot glue gives them for a device on the register access
// path (bus type 0x12) or a PCI device (0x21).
inline cm_init_vectors vectors(uint32_t bus_type) {
    cm_init_vectors v{};
    v.bus1 = 1;
    v.config_var_get = prop;
    v.interrupt_connect = connect;
    v.interrupt_disconnect = disconnect;
    v.read = rd;
    v.write = wr;
    v.pci_conf_read = conf_read;
    v.pci_conf_write = conf_write;
    v.salloc = salloc;
    v.sfree = sfree;
    v.spi_read = spi;
    v.spi_write = spi;
    v.bus_type = bus_type;
    return v;
}

class SocTest : public ::testing::Test {
protected:
    // A board for the CPU MAC's core; its clock runs (the chip layer waits).
    testsupport::TestBoard tb{testsupport::TestBoardOptions{false, ""}};
    void SetUp() override {
        soc_control_reset();
        soc_cm_reset();
        sysconf_reset();
        g_out.clear();
        g_props.clear();
        g_debug_flags = DK_ERR | DK_WARN;
        static soc_cm_init_t hooks{out_hook, check_hook, nullptr};
        soc_cm_init(&hooks);
    }
    void TearDown() override {
        for (int u = 0; u < soc_ndev; u++) soc_detach(u);
        soc_control_reset();
        soc_cm_reset();
    }
    // Creates and attaches a device; answers its number.
    int attach(uint16_t dev_id, uint8_t rev, uint32_t bus_type = 0x12) {
        int d = soc_cm_device_create(dev_id, rev, nullptr);
        EXPECT_GE(d, 0);
        cm_init_vectors v = vectors(bus_type);
        EXPECT_EQ(soc_cm_device_init(d, &v), 0);
        return d;
    }
};

}  // namespace chiptest
