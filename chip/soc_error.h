// Return codes of the chip layer; they are the switch API's codes, so a
// chip service's answer passes through the API unchanged.
#pragma once

enum : int {
    SOC_E_NONE = 0,
    SOC_E_INTERNAL = -1,
    SOC_E_MEMORY = -2,
    SOC_E_UNIT = -3,
    SOC_E_PARAM = -4,
    SOC_E_EMPTY = -5,
    SOC_E_FULL = -6,
    SOC_E_NOT_FOUND = -7,
    SOC_E_EXISTS = -8,
    SOC_E_TIMEOUT = -9,
    SOC_E_BUSY = -10,
    SOC_E_FAIL = -11,
    SOC_E_DISABLED = -12,
    SOC_E_BADID = -13,
    SOC_E_RESOURCE = -14,
    SOC_E_CONFIG = -15,
    SOC_E_UNAVAIL = -16,
    SOC_E_INIT = -17,
    SOC_E_PORT = -18,
};

// Hands a failing code straight back to the caller.
#define SOC_IF_ERROR_RETURN(op)  \
    do {                         \
        int rv_ = (op);          \
        if (rv_ < 0) return rv_; \
    } while (0)

// The message of a code ("Feature unavailable" for -16); "Unknown error"
// outside 0 to -18.
const char* soc_errmsg(int rv);

// Programming errors that callers rule out stop the system through the
// abstraction layer's assertion hook. The message names the check, the
// file name the caller passes (the name the system's messages use for that
// module) and the line.
[[noreturn]] void soc_assert_fail(const char* expr, const char* file, int line);
#define SOC_ASSERT(expr, file) ((expr) ? (void)0 : soc_assert_fail(#expr, file, __LINE__))
