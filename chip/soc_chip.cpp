// Chip types and groups, chip class flags, error messages.
#include <cstring>

#include "chip/soc_driver.h"
#include "chip/soc_error.h"
#include "core/sal.h"

// Translates chip types, device ids and return codes into names, groups and class flags. A type
// number picks its name by position, and its group is then found by comparing that name, without
// the revision suffix, with the group names. Row order must therefore stay in step with the
// numeric constants, such as 28 for BCM5324_A0 and 22 for its group.
const char* const soc_chip_type_names[SOC_CHIP_TYPES_COUNT] = {
    "BCM5600_C0",  "BCM5680_B0",  "BCM5605_A0",  "BCM5615_A0",  "BCM5670_A0",  "BCM5673_A0",  "BCM5690_A0",
    "BCM5665_A0",  "BCM5695_A0",  "BCM5675_A0",  "BCM5674_A0",  "BCM5665_B0",  "BCM56601_A0", "BCM56601_B0",
    "BCM56601_C0", "BCM56602_A0", "BCM56602_B0", "BCM56602_C0", "BCM56504_A0", "BCM56504_B0", "BCM56102_A0",
    "BCM56304_B0", "BCM56112_A0", "BCM56314_A0", "BCM5650_C0",  "BCM56800_A0", "BCM56218_A0", "BCM56514_A0",
    "BCM5324_A0",  "BCM5324_A1",  "BCM5324_A2",  "BCM5396_A0",  "BCM5389_A0",  "BCM5398_A0",  "BCM5348_A0",
    "BCM5397_A0",  "BCM5347_A0",  "BCM5395_A0",  "BCM53242_A0", "BCM53262_A0", "BCM4713_A0",
};

const char* const soc_chip_group_names[SOC_CHIP_GROUPS_COUNT] = {
    "BCM5600",  "BCM5680",  "BCM5605",  "BCM5615",  "BCM5670",  "BCM5673",  "BCM5690",  "BCM5665",
    "BCM5695",  "BCM5675",  "BCM5674",  "BCM56601", "BCM56602", "BCM56504", "BCM56102", "BCM56304",
    "BCM5650",  "BCM56800", "BCM56218", "BCM56112", "BCM56314", "BCM56514", "BCM5324",  "BCM5396",
    "BCM5389",  "BCM5398",  "BCM5348",  "BCM5397",  "BCM5347",  "BCM5395",  "BCM53242", "BCM53262",
};

int soc_chip_type_to_group(int type) {
    if (type < 0 || type >= SOC_CHIP_TYPES_COUNT) return 0;
    const char* name = soc_chip_type_names[type];
    const char* us = std::strrchr(name, '_');
    // Cutting at the last underscore turns BCM53242_A0 into BCM53242, length 8.
    size_t len = us ? size_t(us - name) : std::strlen(name);
    for (int g = 0; g < SOC_CHIP_GROUPS_COUNT; g++) {
        // Equal lengths make the match exact; comparing len characters alone would also let
        // BCM5324 match BCM53242.
        if (std::strlen(soc_chip_group_names[g]) == len && std::strncmp(soc_chip_group_names[g], name, len) == 0) {
            return g;
        }
    }
    // BCM4713 has no group entry and ends here, with the same 0 that BCM5600 gets.
    return 0;
}

uint32_t soc_chip_class_flag(uint16_t drv_dev_id, uint8_t drv_rev_id) {
    switch (drv_dev_id) {
    // Revisions 1 and 2 carry the family bit plus the A1 bit (0x200000 | 0x400000), so a test for
    // the family bit still matches them.
    case 0xbc20: return (drv_rev_id == 1 || drv_rev_id == 2) ? 0x600000 : 0x200000;
    case 0x96: return SOC_CLASS_BCM5396;
    case 0x89: return SOC_CLASS_BCM5389;
    case 0x98: return SOC_CLASS_BCM5398;
    case 0x48: return SOC_CLASS_BCM5348;
    case 0xbf10: return SOC_CLASS_BCM53242;
    case 0x97: return SOC_CLASS_BCM5397;
    case 0x47: return SOC_CLASS_BCM5347;
    case 0xbf20: return SOC_CLASS_BCM53262;
    case 0xbcf0: return SOC_CLASS_BCM5395;
    default: return 0;
    }
}

const char* soc_errmsg(int rv) {
    static const char* const msgs[] = {
        "Ok",
        "Internal error",
        "Out of memory",
        "Invalid unit",
        "Invalid parameter",
        "Table empty",
        "Table full",
        "Entry not found",
        "Entry exists",
        "Operation timed out",
        "Operation still running",
        "Operation failed",
        "Operation disabled",
        "Invalid identifier",
        "No resources for operation",
        "Invalid configuration",
        "Feature unavailable",
        "Feature not initialized",
        "Invalid port",
    };
    // Must come before the negation: it keeps the index within 0 to 18, where -18 picks the last
    // entry.
    if (rv > 0 || rv < -18) return "Unknown error";
    return msgs[-rv];
}

void soc_assert_fail(const char* expr, const char* file, int line) {
    // The function is declared noreturn, so an endless loop follows in case the hook comes back.
    _sal_assert(expr, file, line);
    for (;;) {
    }
}
