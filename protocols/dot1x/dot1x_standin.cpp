// Stand-ins until this engine lands; this file goes in the commit that brings
// the engine, so the two can never both link. Inits do nothing; the engine's
// items are held as they are, so saved settings survive.
#include "protocols/dot1x/dot1x.h"
#include "core/board_info.h"
#include "core/settings_items.h"

namespace {
uint8_t dot1x_held[23 + (BOARD_MAX_UPORTS + 7) / 8];
}  // namespace

void FE_Dot1X_Init() { }
int FL_Dot1X_ConfigHandler(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, dot1x_held, 23 + (board_info.uport_count + 7) / 8, 1);
}
