// Stand-ins until this engine lands; this file goes in the commit that brings
// the engine, so the two can never both link. Inits do nothing; the engine's
// items are held as they are, so saved settings survive.
#include "protocols/lacp/lacp.h"
#include "core/board_info.h"
#include "core/settings_items.h"

namespace {
uint8_t lacp_held[6 + 4 * BOARD_MAX_UPORTS + 2 * ((BOARD_MAX_UPORTS + 7) / 8)];
}  // namespace

void FE_LamInit() { }
void FE_LamRestoreConfig() { }
int FE_LamGetPortInfo(int port_index, LamPortInfo* info) { return -1; }
int FL_LamConfigHandler(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, lacp_held, 6 + 4 * board_info.uport_count + 2 * ((board_info.uport_count + 7) / 8), 3);
}
