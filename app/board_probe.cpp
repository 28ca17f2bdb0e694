// Board records by chip class and the probe that picks one.
#include "app/board_probe.h"

#include <cstdio>
#include <cstring>

#include "chip/chip_boot.h"
#include "app/factory_defaults.h"
#include "core/sal.h"

namespace {

constexpr int32_t map_bcm5398[] = {-1, 7, 6, 5, 4, 3, 2, 1, 0};
// Front panel: the upper row holds the odd logical ports, the lower row the
// even ones; 25 and 26 are the gigabit combo ports. Logical port 24 is the
// CPU port and has no user port.
constexpr int32_t map_bcm5324[] = {-1, 1,  3,  5,  7,  9,  11, 13, 15, 17, 19, 21, 23,
                                   0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22, 25, 26};
constexpr int32_t map_bcm5397[] = {-1, 4, 3, 2, 1, 0};

struct map_5348 {
    int32_t m[53];
    constexpr map_5348() : m{} {
        m[0] = -1;
        for (int u = 1; u <= 48; ++u) m[u] = u - 1;
        for (int u = 49; u <= 52; ++u) m[u] = u;
    }
};
struct map_5347 {
    int32_t m[29];
    constexpr map_5347() : m{} {
        m[0] = -1;
        for (int u = 1; u <= 24; ++u) m[u] = u - 1;
        for (int u = 25; u <= 28; ++u) m[u] = u;
    }
};
constexpr map_5348 map_bcm5348;
constexpr map_5347 map_bcm5347;

// In selection order.
constexpr board_record board_records[] = {
    {CHIP_CLASS_BCM5398, "BCM95398", 8, 0, 4, 4, 4, false, map_bcm5398},
    {CHIP_CLASS_BCM5324, "L2 SNMP Switch", 26, 2, 3, 4, 4, true, map_bcm5324},
    {CHIP_CLASS_BCM5348, "BCM95348", 52, 0, 6, 8, 4, false, map_bcm5348.m},
    {CHIP_CLASS_BCM5397, "BCM95397", 5, 0, 4, 4, 4, false, map_bcm5397},
    {CHIP_CLASS_BCM5347, "BCM95347", 28, 0, 6, 8, 4, false, map_bcm5347.m},
};

static_assert(sizeof map_bcm5324 / sizeof map_bcm5324[0] == 27);

}  // namespace

const board_record* board_record_for_class(uint32_t chip_class) {
    for (const board_record& r : board_records)
        if (chip_class & r.chip_class) return &r;
    return nullptr;
}

void board_info_fill(const board_record* rec) {
    board_info = board_info_t{};
    if (!rec) return;
    board_info.uport_count = rec->uport_count;
    board_info.gig_port_count = rec->gig_port_count;
    board_info.max_trunk_groups = rec->max_trunk_groups;
    board_info.ports_per_trunk = rec->ports_per_trunk;
    board_info.cosq_count = rec->cosq_count;
    board_info.board_name = rec->name;
    for (int u = 0; u <= rec->uport_count && u <= BOARD_MAX_UPORTS; ++u) board_info.uport_map[u] = rec->uport_map[u];
    if (rec->has_factory_blob) {
        // The map must be in place first: the blob's layout follows N.
        uint32_t size = 0;
        board_info.factory_blob = factory_defaults_blob(&size);
        board_info.factory_blob_size = board_info.factory_blob ? size : 0;
    }
}

int board_probe() {
    uint32_t chip = soc_boot_chip_class(0);
    if (soc_boot_switch_count() != 1 || (chip & 0xffe00000u) == 0) {
        std::printf("Board Probe ERROR: Unknown board\n");
        board_info_fill(nullptr);
        return BOARD_E_NOT_FOUND;
    }
    const board_record* rec = board_record_for_class(chip);
    board_info_fill(rec);
    return rec ? 0 : BOARD_E_NOT_FOUND;
}
