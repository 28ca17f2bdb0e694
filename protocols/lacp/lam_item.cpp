// The "lacp" item: the trunk port selection criterion, the system priority,
// every port's admin key and port priority, and the ports with a short
// timeout and with LACP enabled. A load restarts LACP only where a value
// changed, so loading the running configuration again disturbs nothing.
#include <cstring>
#include <vector>

#include "core/board_info.h"
#include "core/helpers.h"
#include "core/settings_items.h"
#include "protocols/lacp/lam_internal.h"

namespace {

constexpr unsigned LACP_ITEM_VERSION = 3;

int item_size(int count) { return 6 + 4 * count + 2 * ((count + 7) / 8); }

// One port's configured values, read under its lock (zeros without a record).
void port_values(int i, uint16_t* key, uint16_t* priority, bool* short_timeout, bool* lacp) {
    *key = *priority = 0;
    *short_timeout = *lacp = false;
    LamPort* p = FG_LamPort(i);
    if (p == nullptr) return;
    FE_PDEP_GUARD(p->AggPortLock);
    *key = p->B_PortActorAdminKey;
    *priority = p->B_PortPriority;
    *short_timeout = p->B_PortShortTimeout != 0;
    *lacp = p->B_LacpEnabled != 0;
}

void fill(item_image& im, int count) {
    uint32_t criterion = 0;
    FE_TmmGetSelectionCriterion(&criterion);
    im.u32(criterion);
    uint16_t priority = 0;
    FE_LamGetSystemPriority(&priority);
    im.u16(priority);
    const int n = (count + 7) / 8;
    std::vector<uint8_t> timeouts(size_t(n), 0), lacp(size_t(n), 0);
    for (int i = 0; i < count; ++i) {
        uint16_t key, prio;
        bool is_short, on;
        port_values(i, &key, &prio, &is_short, &on);
        im.u16(key);
        im.u16(prio);
        if (is_short) bitmap_set(timeouts.data(), i);
        if (on) bitmap_set(lacp.data(), i);
    }
    im.bytes(timeouts.data(), n);
    im.bytes(lacp.data(), n);
}

bool apply(item_image& im, int count) {
    const int n = (count + 7) / 8;
    uint8_t changed[LAM_SET_BYTES] = {}, lacp[LAM_SET_BYTES] = {}, timeouts[LAM_SET_BYTES] = {};
    FE_TmmSetSelectionCriterion(im.get_u32(), 0);
    const uint16_t priority = im.get_u16();
    uint16_t current = 0;
    FE_LamGetSystemPriority(&current);
    if (priority != current) {
        FE_LamSetSystemPriority(priority, 0);
        std::memset(changed, 0xFF, size_t(n));
    }
    for (int i = 0; i < count; ++i) {
        uint16_t key, prio;
        bool is_short, on;
        port_values(i, &key, &prio, &is_short, &on);
        const bool exists = FG_LamPort(i) != nullptr;
        const uint16_t new_key = im.get_u16();
        if (!exists || new_key != key) {
            FE_LamSetPortAdminKey(i, new_key, 0);
            bitmap_set(changed, i);
        }
        const uint16_t new_prio = im.get_u16();
        if (!exists || new_prio != prio) {
            FE_LamSetPortPriority(i, new_prio, 0);
            bitmap_set(changed, i);
        }
    }
    im.get_bytes(timeouts, n);
    im.get_bytes(lacp, n);
    if (!im.ok()) return false;
    for (int i = 0; i < count; ++i) FE_LamSetPortTimeout(i, bitmap_test(timeouts, i), 0);
    // Bits above the last port are ignored.
    for (int i = count; i < n * 8; ++i) bitmap_clear(lacp, i);
    uint8_t off[LAM_SET_BYTES] = {};
    for (int j = 0; j < n; ++j) off[j] = uint8_t(changed[j] | ~lacp[j]);
    for (int i = count; i < LAM_SET_MAX; ++i) bitmap_clear(off, i);
    FE_LamDisableLacp(off);
    FE_LamEnableLacp(lacp);
    return true;
}

}  // namespace

int FL_LamConfigHandler(int op, const serialize_access* access) {
    // The port abstraction layer's port count, which the manager takes at
    // start-up: the factory blob is laid out before the manager starts.
    const int count = board_info.uport_count;
    return sized_item(
        op, access, LACP_ITEM_VERSION, item_size(count), [count](item_image& im) { fill(im, count); },
        [count](item_image& im) { return apply(im, count); });
}
