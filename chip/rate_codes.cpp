// Rate and bucket-size encodings of the rate controllers.
#include "chip/rate_codes.h"

#include "chip/soc_error.h"

namespace {

// Converts limits and burst sizes to chip codes and back. Both rate encoders share rate_code, and
// the ingress one also caps at the no-limit code; decoding reverses the same three ranges. Bucket
// codes are indexes into these ascending tables, so encoder and decoder must pick the same table.
constexpr uint32_t bucket6[] = {48, 80, 144, 272, 528, 1040};
constexpr uint32_t bucket8[] = {128, 160, 224, 320, 608, 1120, 2144, 4000};

// Three ranges: 64 kbit/s steps up to 1,792, 1,024 kbit/s steps up to
// 102,400, 8,192 kbit/s steps above.
uint32_t rate_code(uint32_t limit) {
    // Rounds up, so 1,000 gives code 16, which decodes to 1,024; the two ranges below round down.
    if (limit <= 1792) return (limit - 1) / 64 + 1;
    if (limit <= 102400) return limit / 1024 + 27;
    return limit / 8192 + 115;
}

}  // namespace

uint32_t soc_rate_code_ingress(uint32_t limit) {
    if (limit > 1024000) return SOC_RATE_CODE_NO_LIMIT;
    uint32_t code = rate_code(limit);
    // A zero limit wraps in rate_code to 67,108,864 and is capped here.
    return code > SOC_RATE_CODE_NO_LIMIT ? SOC_RATE_CODE_NO_LIMIT : code;
}

uint32_t soc_rate_code_egress(uint32_t limit) { return rate_code(limit); }

int soc_rate_code_decode(uint32_t code, uint32_t* limit) {
    if (code < 29) {
        *limit = code * 64;
    } else if (code <= 127) {
        *limit = (code - 27) * 1024;
    } else if (code <= 240) {
        *limit = (code - 115) * 8192;
    } else {
        return SOC_E_INTERNAL;
    }
    return SOC_E_NONE;
}

uint32_t soc_bucket_code_encode(soc_bucket_table_t table, uint32_t burst) {
    const uint32_t* sizes = table == SOC_BUCKET_TABLE_6 ? bucket6 : bucket8;
    const uint32_t n = table == SOC_BUCKET_TABLE_6 ? 6 : 8;
    const uint32_t b = burst / 8;
    for (uint32_t code = 0; code < n; code++) {
        // The first size that holds the burst wins: 100 gives 12 units, so the 6-code table
        // answers code 2 (144).
        if (sizes[code] / 8 >= b) return code;
    }
    return n - 1;
}

int soc_bucket_code_decode(soc_bucket_table_t table, uint32_t code, uint32_t* burst) {
    const uint32_t* sizes = table == SOC_BUCKET_TABLE_6 ? bucket6 : bucket8;
    const uint32_t n = table == SOC_BUCKET_TABLE_6 ? 6 : 8;
    if (code >= n) return SOC_E_INTERNAL;
    *burst = sizes[code];
    return SOC_E_NONE;
}
