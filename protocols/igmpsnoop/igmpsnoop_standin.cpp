// Stand-ins until this engine lands; this file goes in the commit that brings
// the engine, so the two can never both link. Inits do nothing; the engine's
// items are held as they are, so saved settings survive.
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
