// Port mirroring on the chip's single mirror configuration.
#include "switchapi/mirror.h"

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "switchapi/common.h"
#include "switchapi/robo_unit.h"

namespace {

// Keeps one software record per unit and applies mirror requests by reading the chip's whole
// mirror configuration, changing part of it and writing it back. The mode and the mirror-to port
// live in the record, while the ingress and egress port sets live in the chip alone. Choosing a
// mirror-to port replays the stored mode, so both settings reach the chip through the mode setter.
// The per-port call is built from the mirror-to and direction calls, and it needs init to have run
// first.
struct mirror_state {
    int init;
    int mode;       // -1 before initialisation
    int mtp;        // chosen mirror-to port, -1 while none
    int dest_mod;
};
// Static storage starts zeroed, so mode and mtp read 0, not -1, until init runs. The unit is the
// index, so it must be checked before this array is touched.
mirror_state mirror[BCM_UNITS_MAX];

// The CPU port and the other port kinds outside the Ethernet set.
constexpr uint32_t PTYPE_ETHER_BITS = 0x0C400C1Fu;
// The two bits give 0x60, which shares nothing with the Ethernet mask. A port type outside both
// masks passes non_cpu_port but not mirror_ether_port.
constexpr uint32_t PTYPE_CPU_BITS = 0x20u | 0x40u;

// Validity is tested first because the port then indexes port_type.
bool mirror_ether_port(int unit, int port) {
    return bcm_robo_port_valid(unit, port) && (SOC_INFO(unit).port_type[port] & PTYPE_ETHER_BITS);
}
bool non_cpu_port(int unit, int port) {
    return bcm_robo_port_valid(unit, port) && !(SOC_INFO(unit).port_type[port] & PTYPE_CPU_BITS);
}

// Per-port set on one of the two bitmaps.
int dir_set(int unit, int port, int enable, bool ingress) {
    // Relies on the caller having checked the unit. A bad port on an uninitialised unit answers
    // BCM_E_PORT, since the port test comes first.
    if (!mirror_ether_port(unit, port)) return BCM_E_PORT;
    if (!mirror[unit].init) return BCM_E_INIT;
    uint32_t en = 0, mport = 0;
    soc_pbmp_t in = 0, eg = 0;
    // The driver writes all four settings together, so the current ones are read first and those
    // not being changed go back as they were.
    int rv = drv_mirror_get(unit, &en, &mport, &in, &eg);
    if (rv < 0) return rv;
    // A reference, so the change below lands in the very variable handed to drv_mirror_set.
    soc_pbmp_t& bmp = ingress ? in : eg;
    const soc_pbmp_t bit = SOC_PBMP_PORT(port);
    if (enable) {
        // A port already in the wanted state costs no chip write.
        if (bmp & bit) return BCM_E_NONE;
        bmp |= bit;
    } else {
        if (!(bmp & bit)) return BCM_E_NONE;
        bmp &= ~bit;
    }
    return drv_mirror_set(unit, en, mport, in, eg);
}

// Answers from the chip's bitmap, whatever the stored mode is. On an error val is left untouched.
int dir_get(int unit, int port, int* val, bool ingress) {
    if (!mirror_ether_port(unit, port)) return BCM_E_PORT;
    if (!mirror[unit].init) return BCM_E_INIT;
    if (!val) return BCM_E_PARAM;
    uint32_t en = 0, mport = 0;
    soc_pbmp_t in = 0, eg = 0;
    int rv = drv_mirror_get(unit, &en, &mport, &in, &eg);
    if (rv < 0) return rv;
    *val = SOC_PBMP_MEMBER(ingress ? in : eg, port) ? 1 : 0;
    return BCM_E_NONE;
}

}  // namespace

// Clears the software records only; the chip keeps its configuration. Direction calls then answer
// BCM_E_INIT until init runs again.
void bcm_robo_mirror_reset() {
    for (auto& m : mirror) m = mirror_state{};
}

int bcm_robo_mirror_init(int unit) {
    api_trace(0x10000, "bcm_robo_mirror_init");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    mirror[unit].init = 1;
    mirror[unit].mode = -1;
    mirror[unit].mtp = -1;
    // With mtp at -1, disabling writes enable 0, port 0 and two empty bitmaps, and the stored mode
    // goes from -1 to 0. If the driver fails, the mode stays -1.
    return bcm_mirror_mode_set(unit, BCM_MIRROR_DISABLE);
}

int bcm_robo_mirror_mode_set(int unit, int mode) {
    api_trace(0x10000, "bcm_robo_mirror_mode_set");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    uint32_t en = 0, mport = 0;
    soc_pbmp_t in = 0, eg = 0;
    int rv = drv_mirror_get(unit, &en, &mport, &in, &eg);
    if (rv < 0) return rv;
    uint32_t enable;
    switch (mode) {
        case BCM_MIRROR_L2: enable = 1; break;
        case BCM_MIRROR_DISABLE: enable = 0; break;
        case BCM_MIRROR_L2_L3:
            soc_cm_debug(0x200000, "No L3 mirror mode for Robo!\n");
            return BCM_E_UNAVAIL;
        default: return BCM_E_PARAM;
    }
    int p = mirror[unit].mtp;
    // When enable and port already match the chip, only the mode is recorded and the bitmaps stay
    // as they are.
    if (enable == en && p == static_cast<int>(mport)) {
        mirror[unit].mode = mode;
        return BCM_E_NONE;
    }
    // Disabling empties both bitmaps and writes port 0, but mtp keeps its value. After mtp 5 is
    // disabled, a later L2 mode writes port 5 again with no mirrored ports until they are set
    // anew.
    if (!enable) {
        in = 0;
        eg = 0;
        p = 0;
    }
    // Reached only when enabling, as disabling has just set p to 0. Example: L2 is set with mtp
    // -1, so mode becomes 1; a later mirror-to call for port 5 replays mode 1 and writes enable 1,
    // port 5.
    if (p < 0) {
        // Nothing to write until a mirror-to port is chosen.
        mirror[unit].mode = mode;
        return BCM_E_NONE;
    }
    rv = drv_mirror_set(unit, enable, static_cast<uint32_t>(p), in, eg);
    if (rv < 0) return rv;
    mirror[unit].mode = mode;
    return BCM_E_NONE;
}

// A mode of -1, left when init's disabling write failed, is reported as BCM_MIRROR_DISABLE.
int bcm_robo_mirror_mode_get(int unit, int* mode) {
    api_trace(0x10000, "bcm_robo_mirror_mode_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!mode) return BCM_E_PARAM;
    *mode = mirror[unit].mode < 0 ? 0 : mirror[unit].mode;
    return BCM_E_NONE;
}

int bcm_robo_mirror_to_set(int unit, bcm_port_t port) {
    api_trace(0x10000, "bcm_robo_mirror_to_set");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PORT;
    const int old = mirror[unit].mtp;
    // Stored before the call because the mode setter takes the port from this record, not from an
    // argument.
    mirror[unit].mtp = port;
    int rv = bcm_mirror_mode_set(unit, mirror[unit].mode);
    // A failed write leaves the software state as it was.
    if (rv < 0) mirror[unit].mtp = old;
    return rv;
}

// After init this gives -1 until a port is chosen. Disabling does not reset it, so it can differ
// from the port held by the chip.
int bcm_robo_mirror_to_get(int unit, bcm_port_t* port) {
    api_trace(0x10000, "bcm_robo_mirror_to_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!port) return BCM_E_PARAM;
    *port = mirror[unit].mtp;
    return BCM_E_NONE;
}

// Any nonzero val adds the port to the ingress set; zero removes it.
int bcm_robo_mirror_ingress_set(int unit, bcm_port_t port, int val) {
    api_trace(0x10000, "bcm_robo_mirror_ingress_set");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    return dir_set(unit, port, val, true);
}
int bcm_robo_mirror_ingress_get(int unit, bcm_port_t port, int* val) {
    api_trace(0x10000, "bcm_robo_mirror_ingress_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    return dir_get(unit, port, val, true);
}
int bcm_robo_mirror_egress_set(int unit, bcm_port_t port, int val) {
    api_trace(0x10000, "bcm_robo_mirror_egress_set");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    return dir_set(unit, port, val, false);
}
int bcm_robo_mirror_egress_get(int unit, bcm_port_t port, int* val) {
    api_trace(0x10000, "bcm_robo_mirror_egress_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    return dir_get(unit, port, val, false);
}

int bcm_robo_mirror_port_set(int unit, bcm_port_t port, int dest_mod, bcm_port_t dest_port, uint32_t flags) {
    api_trace(0x10000, "bcm_robo_mirror_port_set");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!non_cpu_port(unit, port)) return BCM_E_PORT;
    if (dest_mod != 0) return BCM_E_PARAM;
    if (!mirror[unit].init) return BCM_E_INIT;
    mirror[unit].dest_mod = dest_mod;
    // With none of these flags, both directions are switched off and dest_port is not looked at;
    // the mirror-to port and the mode stay unchanged.
    if (!(flags & (BCM_MIRROR_PORT_ENABLE | BCM_MIRROR_PORT_INGRESS | BCM_MIRROR_PORT_EGRESS))) {
        int rv = bcm_mirror_ingress_set(unit, port, 0);
        if (rv < 0) return rv;
        return bcm_mirror_egress_set(unit, port, 0);
    }
    if (flags & BCM_MIRROR_PORT_DEST_TRUNK) return BCM_E_PARAM;
    if (!bcm_robo_port_valid(unit, dest_port)) return BCM_E_PORT;
    // Must precede the direction calls: in disabled mode, choosing port 5 while the chip holds
    // port 0 rewrites the configuration with empty bitmaps, which would wipe bits set earlier.
    int rv = bcm_mirror_to_set(unit, dest_port);
    if (rv < 0) return rv;
    // Flags 0x3 add the port to ingress and remove it from egress; flags 0x1 remove it from both.
    // Earlier steps stay in force if a later one fails.
    rv = bcm_mirror_ingress_set(unit, port, (flags & BCM_MIRROR_PORT_INGRESS) ? 1 : 0);
    if (rv < 0) return rv;
    rv = bcm_mirror_egress_set(unit, port, (flags & BCM_MIRROR_PORT_EGRESS) ? 1 : 0);
    if (rv < 0) return rv;
    return BCM_E_NONE;
}

int bcm_robo_mirror_port_get(int unit, bcm_port_t port, int* dest_mod, bcm_port_t* dest_port, uint32_t* flags) {
    api_trace(0x10000, "bcm_robo_mirror_port_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!non_cpu_port(unit, port)) return BCM_E_PORT;
    if (!mirror[unit].init) return BCM_E_INIT;
    if (!dest_mod || !dest_port || !flags) return BCM_E_PARAM;
    uint32_t f = 0;
    int v = 0;
    // A failed read counts as direction off, so a non-Ethernet port still gets an answer.
    if (bcm_mirror_ingress_get(unit, port, &v) == 0 && v == 1) f |= BCM_MIRROR_PORT_INGRESS;
    v = 0;
    if (bcm_mirror_egress_get(unit, port, &v) == 0 && v == 1) f |= BCM_MIRROR_PORT_EGRESS;
    // Enable is also reported for a port in neither bitmap when the mode is not 0: mode 1 with no
    // bits gives flags 0x1.
    if ((f & (BCM_MIRROR_PORT_INGRESS | BCM_MIRROR_PORT_EGRESS)) || mirror[unit].mode != 0)
        f |= BCM_MIRROR_PORT_ENABLE;
    int rv = bcm_mirror_to_get(unit, dest_port);
    if (rv < 0) return rv;
    *flags = f;
    *dest_mod = mirror[unit].dest_mod;
    return BCM_E_NONE;
}

// The functions above call these public forms rather than each other, so their nested steps pass
// through the dispatcher too.
int bcm_mirror_init(int unit) { return BCM_DISPATCH(mirror_init, unit); }
int bcm_mirror_mode_set(int unit, int mode) { return BCM_DISPATCH(mirror_mode_set, unit, mode); }
int bcm_mirror_mode_get(int unit, int* mode) { return BCM_DISPATCH(mirror_mode_get, unit, mode); }
int bcm_mirror_to_set(int unit, bcm_port_t port) { return BCM_DISPATCH(mirror_to_set, unit, port); }
int bcm_mirror_to_get(int unit, bcm_port_t* port) { return BCM_DISPATCH(mirror_to_get, unit, port); }
int bcm_mirror_ingress_set(int unit, bcm_port_t port, int val) { return BCM_DISPATCH(mirror_ingress_set, unit, port, val); }
int bcm_mirror_ingress_get(int unit, bcm_port_t port, int* val) { return BCM_DISPATCH(mirror_ingress_get, unit, port, val); }
int bcm_mirror_egress_set(int unit, bcm_port_t port, int val) { return BCM_DISPATCH(mirror_egress_set, unit, port, val); }
int bcm_mirror_egress_get(int unit, bcm_port_t port, int* val) { return BCM_DISPATCH(mirror_egress_get, unit, port, val); }
int bcm_mirror_port_set(int unit, bcm_port_t port, int dest_mod, bcm_port_t dest_port, uint32_t flags) {
    return BCM_DISPATCH(mirror_port_set, unit, port, dest_mod, dest_port, flags);
}
int bcm_mirror_port_get(int unit, bcm_port_t port, int* dest_mod, bcm_port_t* dest_port, uint32_t* flags) {
    return BCM_DISPATCH(mirror_port_get, unit, port, dest_mod, dest_port, flags);
}
