// What the chip layer needs of the switch SDK's application support layer:
// the property store, console printing and the address probe. Debug prints
// go straight to that layer's debug print (sal_debug_vprintf), so the chip
// layer, the switch API and the abstraction layer share one debug flag word
// and error and warning messages reach the system log.
#pragma once
#include <cstdarg>
#include <cstdint>

const char* chip_config_get(const char* name);
int chip_config_set(const char* name, const char* value);  // null value removes
int chip_vprintf(const char* format, va_list args);
int chip_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int chip_addr_probe();
