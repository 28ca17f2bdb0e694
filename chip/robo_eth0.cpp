/*
 * Keeps the one switch access of "eth0": a repeated attach succeeds without a second allocation,
 * and detach clears the pointer so that a later attach builds and enables it afresh.
 */
#include "chip/robo_eth0.h"

#include "chip/robo_access.h"

namespace {

robo_access* g_eth0_robo = nullptr;

bool eth0_robo_attach(void* sbh) {
    if (g_eth0_robo) return true;
    g_eth0_robo = robo_attach(static_cast<sb_handle*>(sbh), 0x04, 0x08, 0x10, 0x20);
    if (!g_eth0_robo) return false;
    robo_switch_enable(g_eth0_robo, 0);
    return true;
}

void eth0_robo_detach(void*) {
    robo_detach(g_eth0_robo);
    g_eth0_robo = nullptr;
}

constexpr et_switch_access_hooks kHooks = {eth0_robo_attach, eth0_robo_detach};

}  // namespace

const et_switch_access_hooks* robo_eth0_switch_access() { return &kHooks; }
