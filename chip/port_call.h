// Calling a port's driver operations through its driver pair: no driver
// answers -4, an empty slot -16, else the operation's own answer; and the
// walk over a port bitmap that the looping property codes share.
#pragma once
#include <utility>

#include "chip/phy.h"
#include "chip/port.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"

namespace portcall {

// The unit's record array, null before its first port probe (and for
// units without one).
inline soc_port_t* port_array(int unit) {
    return (unit >= 0 && unit < SOC_PORT_INFO_UNITS) ? soc_port_info[unit] : nullptr;
}

inline soc_port_t* port_record(int unit, int port) {
    soc_port_t* a = port_array(unit);
    if (!a || port < 0 || port >= SOC_MAX_NUM_PORTS) return nullptr;
    return &a[port];
}

inline const phy_driver_t* phy_of(int unit, int port) {
    soc_port_t* p = port_record(unit, port);
    return p ? p->p_phy : nullptr;
}

inline const mac_driver_t* mac_of(int unit, int port) {
    soc_port_t* p = port_record(unit, port);
    return p ? p->p_mac : nullptr;
}

// PHY operations run under the port's PHY lock (chip/phy.h).
template <class Fn, class... A>
int phy_call(int unit, int port, Fn phy_driver_t::*slot, A&&... a) {
    const phy_driver_t* d = phy_of(unit, port);
    if (!d) return SOC_E_PARAM;
    Fn f = d->*slot;
    if (!f) return SOC_E_UNAVAIL;
    sal_mutex_guard g(phy_port_lock(unit, port));
    return f(unit, port, std::forward<A>(a)...);
}

template <class Fn, class... A>
int mac_call(int unit, int port, Fn mac_driver_t::*slot, A&&... a) {
    const mac_driver_t* d = mac_of(unit, port);
    if (!d) return SOC_E_PARAM;
    Fn f = d->*slot;
    if (!f) return SOC_E_UNAVAIL;
    return f(unit, port, std::forward<A>(a)...);
}

// An operation called only if the port has it: 0 when skipped.
template <class Fn, class... A>
int phy_call_if(int unit, int port, Fn phy_driver_t::*slot, A&&... a) {
    const phy_driver_t* d = phy_of(unit, port);
    if (!d || !(d->*slot)) return SOC_E_NONE;
    return phy_call(unit, port, slot, std::forward<A>(a)...);
}

// Runs fn(port) for every port of the bitmap in ascending order, going on
// after an error; answers the last port's result (0 for an empty bitmap).
// Bits above the unit's last port are skipped: no record exists for them.
template <class F>
int for_each_port(soc_pbmp_t bmp, F fn) {
    int rv = SOC_E_NONE;
    for (int port = 0; port < SOC_MAX_NUM_PORTS; port++) {
        if (SOC_PBMP_MEMBER(bmp, port)) rv = fn(port);
    }
    return rv;
}

}  // namespace portcall
