// What the boot glue needs of the switch SDK's application support layer:
// the property store, console and debug printing with the debug flag word,
// and the address probe. TEMPORARY stand-ins until that layer lands; then
// these forward to it.
#pragma once
#include <cstdarg>
#include <cstdint>

const char* chip_config_get(const char* name);
int chip_config_set(const char* name, const char* value);  // null value removes
int chip_vprintf(const char* format, va_list args);
int chip_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints when every bit of the flags is enabled in the debug flag word.
void chip_debug_vprintf(uint32_t flags, const char* format, va_list args);
int chip_debug_check(uint32_t flags);
uint32_t chip_debug_flags_set(uint32_t flags);  // answers the previous word
int chip_addr_probe();
