// The user-port map: converts front-panel user ports to and from the switch
// SDK's logical ports by board_info's map (filled by the board probe). Sets
// of user ports travel as upbmp bitmaps.
#pragma once
#include <cstdint>

#include "core/board_info.h"
#include "lport/bcmx.h"

constexpr int BOARD_E_PORT = -18;    // "Invalid port"
constexpr int BOARD_E_MEMORY = -2;   // "Out of memory"

int uport_to_ulpm(int uport, bcmx_lport_t* lport);
int ulpm_to_uport(bcmx_lport_t lport, int* uport);

// A user-port bitmap: bit u (byte u / 8, bit u % 8) for user port u.
struct upbmp {
    uint32_t size;   // bytes
    uint8_t* bits;
};

int upbmp_alloc(upbmp* bmp, int port_count);
int upbmp_free(upbmp* bmp);
int upbmp_add(upbmp* bmp, int uport);
int upbmp_remove(upbmp* bmp, int uport);
int upbmp_test(const upbmp* bmp, int uport);
void upbmp_clear(upbmp* bmp);
// Copies src into dst's own bytes (those beyond src, or all of them when src
// holds nothing, become 0); a dst without bytes is left alone.
void upbmp_copy(upbmp* dst, const upbmp* src);
// A new bitmap for port_count ports holding src's ports; nonzero when it
// cannot be allocated.
int upbmp_dup(upbmp* dst, const upbmp* src, int port_count);
int upbmp_to_lplist(const upbmp* bmp, bcmx_lplist_t* list);
int lplist_to_upbmp(const bcmx_lplist_t* list, upbmp* bmp);

// The logical port of a user port, or -1 when the board has no such port.
inline bcmx_lport_t uport_lport(int uport) {
    bcmx_lport_t lp = -1;
    uport_to_ulpm(uport, &lp);
    return lp;
}

// A user-port bitmap for n ports, held for a scope.
struct held_upbmp {
    upbmp b{};
    explicit held_upbmp(int n) { upbmp_alloc(&b, n); }
    ~held_upbmp() { upbmp_free(&b); }
    held_upbmp(const held_upbmp&) = delete;
    held_upbmp& operator=(const held_upbmp&) = delete;
};

// An empty logical-port list, held for a scope.
struct held_lplist {
    bcmx_lplist_t l{};
    held_lplist() { bcmx_lplist_init(&l, 0, 0); }
    ~held_lplist() { bcmx_lplist_free(&l); }
    held_lplist(const held_lplist&) = delete;
    held_lplist& operator=(const held_lplist&) = delete;
};
