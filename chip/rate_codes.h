// Rate and bucket-size codes of the chip's token-bucket rate controllers:
// limits in kbit/s, burst sizes in KB.
#pragma once
#include <cstdint>

// Directions of the rate services (slots 88 and 89).
enum : uint32_t { DRV_RATE_CONTROL_DIRECTION_INGRESS = 1, DRV_RATE_CONTROL_DIRECTION_EGRESS = 2 };
// Rate configuration types (slots 86 and 87).
enum : uint32_t { DRV_RATE_CONFIG_RATE_TYPE = 0, DRV_RATE_CONFIG_DROP_ENABLE = 1, DRV_RATE_CONFIG_PKT_MASK = 2 };

// Ingress code of "no limit" (its rate is above every port's speed).
constexpr uint32_t SOC_RATE_CODE_NO_LIMIT = 254;

// Rate code of a non-zero limit; egress codes are not capped and can
// exceed the 8-bit field.
uint32_t soc_rate_code_ingress(uint32_t limit);
uint32_t soc_rate_code_egress(uint32_t limit);
// Limit of a rate code: 0, or -1 for codes of 241 and above.
int soc_rate_code_decode(uint32_t code, uint32_t* limit);

// Bucket-size tables by chip class: the 6-code table of the BCM5324 family,
// the 8-code table of the later families.
enum soc_bucket_table_t { SOC_BUCKET_TABLE_6, SOC_BUCKET_TABLE_8 };
uint32_t soc_bucket_code_encode(soc_bucket_table_t table, uint32_t burst);
// Size of a bucket code: 0, or -1 for a code outside the table.
int soc_bucket_code_decode(soc_bucket_table_t table, uint32_t code, uint32_t* burst);

// Forgets that the chip-wide ingress packet-type mask was written (a fresh board).
void drv_rate_state_reset();
