// The user-port map: front-panel user ports to and from the switch SDK's
// logical ports, by the map of the board the probe picked, and user-port
// bitmaps.
#include "managers/uport_map.h"

#include <cstring>

#include "core/sal.h"

int uport_to_ulpm(int uport, bcmx_lport_t* lport) {
    // The map is indexed by the user port itself, and the BOARD_MAX_UPORTS test keeps that index
    // bounded even when uport_count is larger. *lport stays as it was on failure, which
    // uport_lport relies on to return its -1.
    if (uport < 1 || uport > board_info.uport_count || uport > BOARD_MAX_UPORTS) return BOARD_E_PORT;
    *lport = board_info.uport_map[uport];
    return 0;
}

int ulpm_to_uport(bcmx_lport_t lport, int* uport) {
    // If two user ports map to the same logical port, the lowest one wins.
    for (int u = 1; u <= board_info.uport_count && u <= BOARD_MAX_UPORTS; ++u) {
        if (board_info.uport_map[u] == lport) {
            *uport = u;
            return 0;
        }
    }
    return BOARD_E_PORT;
}

int upbmp_alloc(upbmp* bmp, int port_count) {
    if (port_count < 0) port_count = 0;
    // Bits run from 0 to port_count, so one byte more than port_count / 8 is needed: 8 ports give
    // 2 bytes, and port 8 is bit 0 of byte 1.
    uint32_t size = uint32_t(port_count) / 8 + 1;
    auto* bits = static_cast<uint8_t*>(sal_alloc(size, "user_bmp"));
    if (!bits) return BOARD_E_MEMORY;
    std::memset(bits, 0, size);
    bmp->size = size;
    bmp->bits = bits;
    return 0;
}

int upbmp_free(upbmp* bmp) {
    if (bmp && bmp->bits) {
        sal_free(bmp->bits);
        // Clearing the pointer makes a second free of the same bitmap do nothing.
        bmp->bits = nullptr;
        bmp->size = 0;
    }
    return 0;
}

namespace {
// A port the board has and the bitmap holds a bit for.
bool upbmp_port_ok(const upbmp* bmp, int uport) {
    return bmp && bmp->bits && uport >= 0 && uport <= board_info.uport_count && uint32_t(uport) / 8 < bmp->size;
}
}  // namespace

int upbmp_add(upbmp* bmp, int uport) {
    if (!upbmp_port_ok(bmp, uport)) return BOARD_E_PORT;
    bmp->bits[uport / 8] |= uint8_t(1u << (uport % 8));
    return 0;
}

int upbmp_remove(upbmp* bmp, int uport) {
    if (!upbmp_port_ok(bmp, uport)) return BOARD_E_PORT;
    bmp->bits[uport / 8] &= uint8_t(~(1u << (uport % 8)));
    return 0;
}

int upbmp_test(const upbmp* bmp, int uport) {
    if (!upbmp_port_ok(bmp, uport)) return 0;
    return (bmp->bits[uport / 8] >> (uport % 8)) & 1;
}

void upbmp_clear(upbmp* bmp) {
    if (bmp && bmp->bits) std::memset(bmp->bits, 0, bmp->size);
}

void upbmp_copy(upbmp* dst, const upbmp* src) {
    if (!dst || !dst->bits) return;
    for (uint32_t i = 0; i < dst->size; ++i) dst->bits[i] = src && src->bits && i < src->size ? src->bits[i] : 0;
}

int upbmp_dup(upbmp* dst, const upbmp* src, int port_count) {
    // dst is overwritten without freeing what it held, so it must own no bytes; on failure it is
    // left unchanged.
    int rv = upbmp_alloc(dst, port_count);
    if (rv == 0) upbmp_copy(dst, src);
    return rv;
}

int upbmp_to_lplist(const upbmp* bmp, bcmx_lplist_t* list) {
    bcmx_lplist_clear(list);
    if (!bmp || !bmp->bits) return 0;
    for (uint32_t u = 1; u < 8 * bmp->size; ++u) {
        if (!((bmp->bits[u / 8] >> (u % 8)) & 1)) continue;
        bcmx_lport_t lp;
        if (uport_to_ulpm(int(u), &lp) != 0) return BOARD_E_PORT;
        int rv = bcmx_lplist_add(list, lp);
        if (rv < 0) return rv;
    }
    return 0;
}

int lplist_to_upbmp(const bcmx_lplist_t* list, upbmp* bmp) {
    upbmp_clear(bmp);
    // last is the index of the final port, not a count. The loop stops at the first port without a
    // user port, with the earlier ones already set in bmp.
    for (int i = 0; i <= list->last; ++i) {
        int u;
        if (ulpm_to_uport(list->ports[i], &u) != 0) return BOARD_E_PORT;
        if (upbmp_add(bmp, u) != 0) return BOARD_E_PORT;
    }
    return 0;
}
