// Stand-ins until this engine lands (weak, so the real code replaces them).
#include "protocols/igmpsnoop/igmpsnoop.h"
#include "core/board_info.h"
#include "core/settings_items.h"

namespace {
uint8_t igmp_held[25];
}  // namespace

void igmpsnoop_init() { }
int igmpsnoop_config_handler(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, igmp_held, 25, 1);
}
