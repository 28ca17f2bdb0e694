// The board probe: picks the board record for the attached switch chip and
// fills board_info from it (port counts, user-port map, factory defaults).
#pragma once
#include <cstdint>

#include "core/board_info.h"

constexpr int BOARD_E_NOT_FOUND = -7;

// Chip class bits that select a board record.
constexpr uint32_t CHIP_CLASS_BCM5324 = 1u << 21;
constexpr uint32_t CHIP_CLASS_BCM5398 = 1u << 25;
constexpr uint32_t CHIP_CLASS_BCM5348 = 1u << 26;
constexpr uint32_t CHIP_CLASS_BCM5397 = 1u << 28;
constexpr uint32_t CHIP_CLASS_BCM5347 = 1u << 29;

// A board record: what board_info receives for one chip class.
struct board_record {
    uint32_t chip_class;
    const char* name;
    int32_t uport_count;
    int32_t gig_port_count;
    int32_t max_trunk_groups;
    int32_t ports_per_trunk;
    int32_t cosq_count;
    bool has_factory_blob;
    const int32_t* uport_map;  // uport_count + 1 entries, entry 0 is -1
};

// The record for a chip class flag, or null (no board of that class).
const board_record* board_record_for_class(uint32_t chip_class);

// Picks the board of unit 0 and fills board_info: 0, or -7.
int board_probe();
// Fills board_info from a record (null clears it).
void board_info_fill(const board_record* rec);
