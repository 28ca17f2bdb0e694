#include "chip/sysconf_os.h"

#include "core/sal_appl.h"

// Unit properties come from the one property store ("config.bcm").
const char* chip_config_get(const char* name) { return sal_config_get(name); }

int chip_config_set(const char* name, const char* value) { return sal_config_set(name, value); }

int chip_vprintf(const char* format, va_list args) { return sal_vprintf(format, args); }

int chip_printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = chip_vprintf(format, ap);
    va_end(ap);
    return n;
}

int chip_addr_probe() { return sal_addr_probe(); }
