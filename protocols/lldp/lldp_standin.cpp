// Stand-ins until this engine lands; this file goes in the commit that brings
// the engine, so the two can never both link. Inits do nothing; the engine's
// items are held as they are, so saved settings survive.
#include "protocols/lldp/lldp.h"
#include "core/board_info.h"
#include "core/settings_items.h"

namespace {
uint8_t lldp_held[6 * BOARD_MAX_UPORTS + 32] = {'L', 'L', 'D', 'P'};
}  // namespace

void FE_LLDP_Init() { }
int FE_LLDP_Serializer(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, lldp_held, 6 * board_info.uport_count + 32, 1);
}
