// The product's settings item table: every item in registration order,
// which is also their order in the factory-defaults blob. It names items of
// every layer, so it lives in the application layer above them all.
#pragma once
#include <cstdint>

#include "core/settings_items.h"

// Group masks of the items.
constexpr uint32_t GROUP_TIME = 0x0f000000;
constexpr uint32_t GROUP_LOGGING = 0x02000000;
constexpr uint32_t GROUP_SWITCHING = 0x0000fffe;
constexpr uint32_t GROUP_MACADDR = 0xa0000000;
constexpr uint32_t GROUP_INTERFACES = 0x40000000;
constexpr uint32_t GROUP_MANAGEMENT = 0xf0000000;
constexpr uint32_t GROUP_PROTOCOLS = 0x00ff0000;
constexpr uint32_t GROUP_SNMP = 0x00800000;

const settings_item_def* settings_item_defs(int* count);
