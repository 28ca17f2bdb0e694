#include "chip/sysconf_os.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <string>

#include "core/sal.h"
#include "core/sal_appl.h"

namespace {

// Read by every thread that logs, set at start-up while they already run.
std::atomic<uint32_t> debug_flags{0x08200000};

}  // namespace

// Unit properties come from the one property store ("config.bcm").
const char* chip_config_get(const char* name) { return sal_config_get(name); }

int chip_config_set(const char* name, const char* value) { return sal_config_set(name, value); }

int chip_vprintf(const char* format, va_list args) {
    char buf[5120];
    int n = sal_vsnprintf(buf, sizeof buf, format, args);
    std::fputs(buf, stdout);
    std::fflush(stdout);
    return n;
}

int chip_printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = chip_vprintf(format, ap);
    va_end(ap);
    return n;
}

void chip_debug_vprintf(uint32_t flags, const char* format, va_list args) {
    if ((debug_flags & flags) == flags) chip_vprintf(format, args);
}

int chip_debug_check(uint32_t flags) { return (debug_flags & flags) == flags; }

uint32_t chip_debug_flags_set(uint32_t flags) {
    return debug_flags.exchange(flags);
}

int chip_addr_probe() { return 0; }
