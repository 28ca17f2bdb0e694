// Stand-ins until this engine lands; this file goes in the commit that brings
// the engine, so the two can never both link. Inits do nothing; the engine's
// items are held as they are, so saved settings survive.
#include "protocols/stp/stp.h"
#include "core/board_info.h"
#include "core/settings_items.h"

namespace {
uint8_t rstp_held[6 + (BOARD_MAX_UPORTS + 7) / 8 + 7 * BOARD_MAX_UPORTS];
}  // namespace

void FE_Rstp_ModuleInit() { }
int FL_RstpConfigHandler(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, rstp_held, 6 + (board_info.uport_count + 7) / 8 + 7 * board_info.uport_count, 2);
}
