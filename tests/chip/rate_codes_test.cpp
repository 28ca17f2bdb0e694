// Rate and bucket-size codes at the boundaries of their ranges.
#include <gtest/gtest.h>

#include "chip/rate_codes.h"
#include "chip/soc_error.h"

namespace {

// The rows fit three step sizes. Up to 1792 the limit is rounded up in steps of 64: 65 gives 2.
// Then it is rounded down in steps of 1024, plus 27: 2047 gives 1 + 27 = 28. Above 102400 the step
// is 8192, plus 115: 1000000 gives 122 + 115 = 237.
TEST(RateCodes, IngressCodesAndReadBack) {
    struct Case {
        uint32_t limit, code, back;
    } cases[] = {
        {1, 1, 64},          {64, 1, 64},           {65, 2, 128},          {100, 2, 128},
        {1792, 28, 1792},    {1793, 28, 1792},      {2047, 28, 1792},      {2048, 29, 2048},
        {102400, 127, 102400}, {102401, 127, 102400}, {106496, 128, 106496}, {1000000, 237, 999424},
        {1024000, 240, 1024000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(soc_rate_code_ingress(c.limit), c.code) << c.limit;
        uint32_t back = 0;
        EXPECT_EQ(soc_rate_code_decode(c.code, &back), SOC_E_NONE) << c.limit;
        EXPECT_EQ(back, c.back) << c.limit;
    }
}

TEST(RateCodes, AboveTheTopIngressMeansNoLimitEgressIsNotCapped) {
    EXPECT_EQ(soc_rate_code_ingress(1024001), SOC_RATE_CODE_NO_LIMIT);
    EXPECT_EQ(soc_rate_code_ingress(0xffffffffu), SOC_RATE_CODE_NO_LIMIT);
    EXPECT_EQ(soc_rate_code_egress(1024000), 240u);
    EXPECT_EQ(soc_rate_code_egress(1040000), 241u);
    EXPECT_EQ(soc_rate_code_egress(1155071), 255u);
    EXPECT_EQ(soc_rate_code_egress(1155072), 256u);
    // Starts at 7 to show that a failed decode leaves the output alone. The no-limit code 254
    // fails too, so a caller has to test for it before decoding.
    uint32_t back = 7;
    for (uint32_t code : {241u, 254u, 255u}) {
        EXPECT_EQ(soc_rate_code_decode(code, &back), SOC_E_INTERNAL) << code;
    }
    EXPECT_EQ(back, 7u);
    EXPECT_EQ(soc_rate_code_decode(0, &back), SOC_E_NONE);
    EXPECT_EQ(back, 0u);
}

// A code applies until the burst reaches its size plus 8: 55 still gives 48, and 56 gives 80. The
// stored size can thus be a little below the request.
TEST(RateCodes, BucketCodesOfTheBcm5324Table) {
    struct Case {
        uint32_t burst, code, size;
    } cases[] = {
        {0, 0, 48},     {48, 0, 48},     {55, 0, 48},     {56, 1, 80},    {87, 1, 80},
        {88, 2, 144},   {151, 2, 144},   {152, 3, 272},   {279, 3, 272},  {280, 4, 528},
        {535, 4, 528},  {536, 5, 1040},  {2000, 5, 1040},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(soc_bucket_code_encode(SOC_BUCKET_TABLE_6, c.burst), c.code) << c.burst;
        uint32_t size = 0;
        EXPECT_EQ(soc_bucket_code_decode(SOC_BUCKET_TABLE_6, c.code, &size), SOC_E_NONE);
        EXPECT_EQ(size, c.size) << c.burst;
    }
    uint32_t size = 0;
    // Codes 6 and 7 fit the three-bit register field but have no size in this table.
    EXPECT_EQ(soc_bucket_code_decode(SOC_BUCKET_TABLE_6, 6, &size), SOC_E_INTERNAL);
    EXPECT_EQ(soc_bucket_code_decode(SOC_BUCKET_TABLE_6, 7, &size), SOC_E_INTERNAL);
}

TEST(RateCodes, BucketCodesOfTheEightCodeTable) {
    EXPECT_EQ(soc_bucket_code_encode(SOC_BUCKET_TABLE_8, 100), 0u);
    EXPECT_EQ(soc_bucket_code_encode(SOC_BUCKET_TABLE_8, 168), 2u);
    // Bursts beyond the table take its last code, so 9999 is cut to 4000.
    EXPECT_EQ(soc_bucket_code_encode(SOC_BUCKET_TABLE_8, 9999), 7u);
    uint32_t size = 0;
    EXPECT_EQ(soc_bucket_code_decode(SOC_BUCKET_TABLE_8, 7, &size), SOC_E_NONE);
    EXPECT_EQ(size, 4000u);
}

}  // namespace
