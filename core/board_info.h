// What the board probe found: port counts, the board name and the factory
// defaults of the settings store. All zero until the probe; read-only after.
#pragma once
#include <cstdint>

constexpr int BOARD_MAX_UPORTS = 52;

struct board_info_t {
    int32_t uport_count;       // N, highest user port number
    int32_t gig_port_count;
    int32_t max_trunk_groups;
    int32_t ports_per_trunk;
    int32_t cosq_count;
    const char* board_name;    // null until the probe
    uint8_t* factory_blob;     // settings store's built-in defaults, or null
    uint32_t factory_blob_size;
    int32_t uport_map[BOARD_MAX_UPORTS + 1];  // entry u: logical port of user port u
};

extern board_info_t board_info;

// The probed board name, "" before the probe.
inline const char* board_info_name() { return board_info.board_name ? board_info.board_name : ""; }
