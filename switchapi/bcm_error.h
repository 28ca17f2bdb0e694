// Return codes of the switch API and their texts. The chip layer uses the
// same numbers, so a driver service's answer passes through unchanged.
#pragma once

enum : int {
    BCM_E_NONE = 0,
    BCM_E_INTERNAL = -1,
    BCM_E_MEMORY = -2,
    BCM_E_UNIT = -3,
    BCM_E_PARAM = -4,
    BCM_E_EMPTY = -5,
    BCM_E_FULL = -6,
    BCM_E_NOT_FOUND = -7,
    BCM_E_EXISTS = -8,
    BCM_E_TIMEOUT = -9,
    BCM_E_BUSY = -10,
    BCM_E_FAIL = -11,
    BCM_E_DISABLED = -12,
    BCM_E_BADID = -13,
    BCM_E_RESOURCE = -14,
    BCM_E_CONFIG = -15,
    BCM_E_UNAVAIL = -16,
    BCM_E_INIT = -17,
    BCM_E_PORT = -18,
};

// Texts of the codes 0 to -18 by minus the code, then "Unknown error".
extern const char* const bcm_errmsg_table[20];
// The text of a code; "Unknown error" for a positive code or one below -18.
const char* bcm_errmsg(int rv);
