// The board probe and the user-port map: picks the board record for the
// attached switch chip, and converts front-panel user ports to and from the
// switch SDK's logical ports. Sets of user ports travel as upbmp bitmaps.
#pragma once
#include <cstdint>

#include "core/board_info.h"
#include "lport/bcmx.h"

constexpr int BOARD_E_PORT = -18;    // "Invalid port"
constexpr int BOARD_E_MEMORY = -2;   // "Out of memory"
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

int uport_to_ulpm(int uport, bcmx_lport_t* lport);
int ulpm_to_uport(bcmx_lport_t lport, int* uport);

// A user-port bitmap: bit u (byte u / 8, bit u % 8) for user port u.
struct upbmp {
    uint32_t size;   // bytes
    uint8_t* bits;
};

int upbmp_alloc(upbmp* bmp, int port_count);
int upbmp_free(upbmp* bmp);
int upbmp_add(upbmp* bmp, int uport);
int upbmp_remove(upbmp* bmp, int uport);
int upbmp_test(const upbmp* bmp, int uport);
void upbmp_clear(upbmp* bmp);
int upbmp_to_lplist(const upbmp* bmp, bcmx_lplist_t* list);
int lplist_to_upbmp(const bcmx_lplist_t* list, upbmp* bmp);
