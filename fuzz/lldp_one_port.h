// The LLDP agent on one port without its threads, for the fuzz targets that
// feed its receive machine: tables of one entry, the queues flushed by the
// target, the port's link up.
#pragma once
#include <cstdlib>
#include <cstring>

#include "protocols/framework/timerapi.h"
#include "protocols/lldp/lldp_internal.h"

namespace lldpfuzz {

template <class T>
T* zeroed(size_t n) {
    auto* p = static_cast<T*>(FG_LLDP_Alloc(sizeof(T) * n));
    if (p == nullptr) std::abort();
    std::memset(p, 0, sizeof(T) * n);
    return p;
}

// `started`: the queries answer as for a running agent.
inline void one_port_set_up(bool started) {
    if (FE_TimerApiInit() != 0) std::abort();
    lldp.DataLock = sal_sem_create("LLDP_LOCK", sal_sem_BINARY, 1);
    lldp.NumPorts = 1;
    lldp.PortConfig = zeroed<LldpPortConfig>(1);
    lldp.TxEnablePorts = zeroed<uint8_t>(1);
    FG_LLDP_SetDefaultConfig(1);
    lldp.MsapTable = zeroed<LldpMsapSlot>(1);
    lldp.PortState = zeroed<LldpPortState>(1);
    lldp.RxStats = zeroed<LldpRxStats>(1);
    lldp.TxFrames = zeroed<uint32_t>(1);
    if (FG_LLDP_QueueInit(&lldp.EventQueue, FL_LLDP_DestroyEvent, nullptr, FG_LLDP_Alloc, FG_LLDP_Free) != 0 ||
        FG_LLDP_QueueInit(&lldp.NotifyQueue, FL_LLDP_DestroyNotify, nullptr, FG_LLDP_Alloc, FG_LLDP_Free) != 0)
        std::abort();
    if (started) lldp.Started = 1;
    FG_LLDP_RxStateMachine(0, LLDP_EV_PORTSTATE_CHANGE, 1, 0);
}

}  // namespace lldpfuzz
