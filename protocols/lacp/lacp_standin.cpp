// Stand-ins until the "lacp" item lands; this file goes in the commit that
// brings it, so the two can never both link. The item is held as it is, so
// saved settings survive.
#include "protocols/lacp/lacp.h"
#include "core/board_info.h"
#include "core/settings_items.h"

namespace {
uint8_t lacp_held[6 + 4 * BOARD_MAX_UPORTS + 2 * ((BOARD_MAX_UPORTS + 7) / 8)];
}  // namespace

int FL_LamConfigHandler(int op, const serialize_access* access) {
    return serialize_held_bytes(op, access, lacp_held, 6 + 4 * board_info.uport_count + 2 * ((board_info.uport_count + 7) / 8), 3);
}
