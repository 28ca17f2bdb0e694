// The trunk membership manager: the only part of the manager that programs
// hardware trunks. This file holds its per-aggregator start and clean-up,
// the LACP trunks' port selection criterion and the link-change hook.
#include <cstring>

#include "core/helpers.h"
#include "core/log.h"
#include "protocols/lacp/lam_internal.h"

std::atomic<uint32_t> VG_TmmSelCriterion{1};

namespace {

void FL_TmmEnableTimerExpiry(TimerApiRec*, void*) {
    // The settling period of a changed trunk; no hardware trunk exists
    // before trunks are formed, so there is nothing to restart yet.
}

}  // namespace

int FG_TmmInitAgg(LamAggregator* a) {
    a->B_TmmEnableTimer = FE_TimerCreate(FL_TmmEnableTimerExpiry, a);
    if (a->B_TmmEnableTimer == nullptr) return LAM_E_TIMER;
    a->B_TmmLagHandle = -1;
    a->B_CollectorMaxDelay = 10;
    return 0;
}

void FG_TmmFreeAgg(LamAggregator* a) {
    TimerApiRec* t = a->B_TmmEnableTimer;
    a->B_TmmEnableTimer = nullptr;
    if (t == nullptr) return;
    lam_released r(a->AggregatorLock);
    FE_TimerDelete(t);
}

void FE_TmmPortStatusChange(int port, LamAggregator* a, int up) {
    (void)port;
    (void)up;
    // Only ports of a static or LACP trunk that has a hardware trunk follow
    // their link into and out of it.
    if (a->B_TmmLagHandle == -1) return;
    if (a->B_TrunkType != TRUNK_STATIC && a->B_TrunkType != TRUNK_LACP) return;
}

int FE_TmmSetSelectionCriterion(uint32_t criterion, int restart) {
    if (criterion == VG_TmmSelCriterion) return 0;
    VG_TmmSelCriterion = criterion;
    if (!restart) {
        log_printf(LOG_LEVEL_INFO, LOG_MODULE_LACP, "SelectionCriterion set to %u", criterion);
        return 0;
    }
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_LACP, "SelectionCriterion set to %u; LACP state will be reseted", criterion);
    return FE_LamRestartEnabledPorts();
}

int FE_TmmGetSelectionCriterion(uint32_t* out) {
    if (out == nullptr) return LAM_E_NULL;
    *out = VG_TmmSelCriterion;
    return 0;
}
