// Services of the operating-system layer that the board-support code uses.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "board/bcmutils.h"
#include "core/sal.h"

inline void* board_malloc(size_t n) { return sal_alloc(n, "sbutils"); }
inline void board_free(void* p) { sal_free(p); }
// Console messages of the board layer (the switch SDK's sal_printf is not
// available this low).
__attribute__((format(printf, 1, 2))) inline void board_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
}
