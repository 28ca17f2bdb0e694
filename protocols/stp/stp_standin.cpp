// Stand-ins until this engine lands; this file goes in the commit that brings
// the engine, so the two can never both link. Inits do nothing; the engine's
// items are held as they are, so saved settings survive.
#include "protocols/stp/stp.h"
#include "core/board_info.h"
#include "core/settings_items.h"

namespace {
uint8_t mstp_held[7777 + 85 * BOARD_MAX_UPORTS];
uint8_t mstp_extend_held[1004];
}  // namespace

void FE_Mstp_ModuleInit() { }
int FL_MstpConfigHandler(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, mstp_held, 7777 + 85 * board_info.uport_count, 1);
}
int FL_MstpExtendConfigHandler(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, mstp_extend_held, 1004, 1);
}
