// Storm control and port rate limits: the rate family's kinds and limits
// through the storm-control services, and the per-port ingress limit
// through the rate services.
#include "switchapi/rate.h"

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/port.h"
#include "chip/rate_codes.h"
#include "chip/soc_control.h"
#include "switchapi/common.h"
#include "switchapi/port_check.h"
#include "switchapi/robo_unit.h"

namespace {

// Set once storm control has been switched on for the ports; one flag for
// the whole module (the system has one unit).
int storm_enabled = 0;

// Rate flags of the API and storm types of the services name the kinds
// the other way round.
uint32_t flags_to_types(int flags) {
    // Translates bit by bit, because the two sets of constants cannot be copied across as one
    // number. Bits outside the three kinds are dropped, and flags of 0 give no type, which means
    // every kind is off.
    uint32_t t = 0;
    if (flags & BCM_RATE_BCAST) t |= DRV_STORM_BCAST;
    if (flags & BCM_RATE_MCAST) t |= DRV_STORM_MCAST;
    if (flags & BCM_RATE_DLF) t |= DRV_STORM_DLF;
    return t;
}
// The inverse of flags_to_types, used by the getters that report all kinds at once.
int types_to_flags(uint32_t types) {
    int f = 0;
    if (types & DRV_STORM_BCAST) f |= BCM_RATE_BCAST;
    if (types & DRV_STORM_MCAST) f |= BCM_RATE_MCAST;
    if (types & DRV_STORM_DLF) f |= BCM_RATE_DLF;
    return f;
}

// Asks the device which ports have rate control. *pbmp is written only on success. The property is
// 32 bits wide, so no port above 31 can be in the set.
int rate_ports(int unit, bcm_pbmp_t* pbmp) {
    uint32_t v = 0;
    int rv = DRV_SERVICES(unit)->dev_prop_get(unit, DRV_DEV_PROP_RATE_CONTROL_PBMP, &v);
    if (rv < 0) return rv;
    *pbmp = v;
    return BCM_E_NONE;
}

// Tells a failed query from an unsuitable port: the service's own error is passed on, while a port
// outside the set gives BCM_E_PARAM.
int _rate_port_check(int unit, bcm_port_t port) {
    bcm_pbmp_t capable = 0;
    int rv = rate_ports(unit, &capable);
    if (rv < 0) return rv;
    return SOC_PBMP_MEMBER(capable, port) ? BCM_E_NONE : BCM_E_PARAM;
}

// The first storm setter switches storm control on for the ports; the
// flag is set only once every port took it, so a failure is retried by the
// next setter.
int storm_enable(int unit, bcm_pbmp_t ports) {
    // Once the flag is set, the call returns without touching the chip, so the ports argument
    // matters only until then.
    if (storm_enabled) return BCM_E_NONE;
    for (int port = 0; port < 64; port++) {
        if (!SOC_PBMP_MEMBER(ports, port)) continue;
        int rv = DRV_SERVICES(unit)->storm_control_enable_set(unit, uint32_t(port), 1);
        // Ports already switched on stay on. If port 3 fails after 0 to 2 succeeded, the next
        // setter starts again at port 0 and enables those three a second time.
        if (rv < 0) return rv;
    }
    storm_enabled = 1;
    return BCM_E_NONE;
}

int storm_enable_all(int unit) {
    bcm_pbmp_t capable = 0;
    int rv = rate_ports(unit, &capable);
    if (rv < 0) return rv;
    // Ports without rate control are masked out, so the enable loop does not stop on one that
    // cannot take the setting.
    return storm_enable(unit, SOC_INFO(unit).all.bitmap & capable);
}

int storm_enable_ether(int unit) { return storm_enable(unit, SOC_INFO(unit).ether.bitmap); }

// Finds the lowest-numbered Ethernet port, or -1 if there is none. The unit-wide getters read this
// port on behalf of the whole unit, so a setting changed on another port alone does not show in
// their answer.
int first_ether_port(int unit) {
    const bcm_pbmp_t e = SOC_INFO(unit).ether.bitmap;
    for (int port = 0; port < 64; port++) {
        if (SOC_PBMP_MEMBER(e, port)) return port;
    }
    return -1;
}

// One port's storm setting as the services hold it: a set of kinds with a single limit and burst
// shared by all of them. A change to one kind must therefore write the other kinds back as well.
struct storm_state {
    uint32_t types = 0;
    uint32_t limit = 0;
    uint32_t burst = 0;
};

int storm_get(int unit, int port, storm_state* s) {
    *s = storm_state{};
    return DRV_SERVICES(unit)->storm_control_get(unit, uint32_t(port), &s->types, &s->limit, &s->burst);
}

// Broadcast, multicast or DLF set on one port: the kind on or off, the
// port's limit kept (or the given one when the port has none yet).
int kind_set(int unit, int limit, int flags, bcm_port_t port, int kind_flag) {
    // The port is checked before storm control is switched on, so a refused port changes nothing
    // on the chip.
    int rv = _rate_port_check(unit, port);
    if (rv < 0) return rv;
    if ((rv = storm_enable_ether(unit)) < 0) return rv;
    storm_state s;
    if ((rv = storm_get(unit, port, &s)) < 0) return rv;
    const uint32_t kind = flags_to_types(kind_flag);
    // Only this kind's bit changes and the other kinds stay as read. If multicast is on and
    // broadcast is added, both are written. If flags lacks kind_flag, the kind goes off and the
    // port's limit remains.
    s.types = (flags & kind_flag) ? (s.types | kind) : (s.types & ~kind);
    // The limit is shared, so a new one must not alter the kinds already on. With 500 on the port,
    // a given limit of 200 is ignored and 500 is written back; with 0 on the port, 200 is used.
    const uint32_t use = s.limit != 0 ? s.limit : uint32_t(limit);
    // The service takes the whole setting at once, so the burst just read is written back to keep
    // it.
    rv = DRV_SERVICES(unit)->storm_control_set(unit, SOC_PBMP_PORT(port), s.types, use, s.burst);
    return rv < 0 ? rv : BCM_E_NONE;
}

int kind_get(int unit, int* limit, int* flags, bcm_port_t port, int kind_flag) {
    // The pointers are tested before the port here, so a null pointer answers BCM_E_PARAM even for
    // a bad port.
    if (limit == nullptr || flags == nullptr) return BCM_E_PARAM;
    int rv = _rate_port_check(unit, port);
    if (rv < 0) return rv;
    storm_state s;
    if ((rv = storm_get(unit, port, &s)) < 0) return rv;
    // The kind's bit is only added, never cleared, so the caller must start with flags at 0 to
    // learn that the kind is off. This also lets one variable collect the answers of all three
    // kind getters. The limit is reported whether or not the kind is on.
    if (s.types & flags_to_types(kind_flag)) *flags |= kind_flag;
    *limit = int(s.limit);
    return BCM_E_NONE;
}

// The port family's trace and standard port check.
int port_check(int unit, bcm_port_t port, const char* name) {
    // The trace comes before the check, so refused calls are traced too.
    portfam::trace(name);
    return portfam::port_check(unit, port);
}

}  // namespace

// Clears only the flag and leaves the chip as it is. The next setter then runs the enable loop
// again.
void bcm_robo_rate_reset() { storm_enabled = 0; }

int bcm_robo_rate_set(int unit, int limit, int flags) {
    api_trace(DK_VERBOSE, "bcm_robo_rate_set");
    bcm_pbmp_t capable = 0;
    int rv = rate_ports(unit, &capable);
    if (rv < 0) return rv;
    if ((rv = storm_enable_all(unit)) < 0) return rv;
    // Replaces the whole setting on every capable port: kinds, limit and a burst of 0. Anything
    // set earlier for a single port is lost, unlike in kind_set, which merges.
    rv = DRV_SERVICES(unit)->storm_control_set(unit, SOC_INFO(unit).all.bitmap & capable, flags_to_types(flags), uint32_t(limit), 0);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_rate_get(int unit, int* limit, int* flags) {
    api_trace(DK_VERBOSE, "bcm_robo_rate_get");
    if (limit == nullptr || flags == nullptr) return BCM_E_PARAM;
    storm_state s;
    // One port answers for the unit. This matches bcm_robo_rate_set as long as no per-port setter
    // has run since.
    int rv = storm_get(unit, first_ether_port(unit), &s);
    if (rv < 0) return rv;
    *flags = types_to_flags(s.types);
    *limit = int(s.limit);
    return BCM_E_NONE;
}

// Only the BCM_RATE_BCAST bit of flags is looked at. Other bits neither switch a kind on nor cause
// an error, and the same holds for the multicast and DLF setters with their own bits.
int bcm_robo_rate_bcast_set(int unit, int limit, int flags, bcm_port_t port) {
    api_trace(DK_VERBOSE, "bcm_robo_rate_bcast_set");
    return kind_set(unit, limit, flags, port, BCM_RATE_BCAST);
}
int bcm_robo_rate_mcast_set(int unit, int limit, int flags, bcm_port_t port) {
    api_trace(DK_VERBOSE, "bcm_robo_rate_mcast_set");
    return kind_set(unit, limit, flags, port, BCM_RATE_MCAST);
}
int bcm_robo_rate_dlfbc_set(int unit, int limit, int flags, bcm_port_t port) {
    api_trace(DK_VERBOSE, "bcm_robo_rate_dlfbc_set");
    return kind_set(unit, limit, flags, port, BCM_RATE_DLF);
}
// Like its multicast and DLF counterparts, it reports the port's shared limit, which may have been
// set through another kind.
int bcm_robo_rate_bcast_get(int unit, int* limit, int* flags, bcm_port_t port) {
    api_trace(DK_VERBOSE, "bcm_robo_rate_bcast_get");
    return kind_get(unit, limit, flags, port, BCM_RATE_BCAST);
}
int bcm_robo_rate_mcast_get(int unit, int* limit, int* flags, bcm_port_t port) {
    api_trace(DK_VERBOSE, "bcm_robo_rate_mcast_get");
    return kind_get(unit, limit, flags, port, BCM_RATE_MCAST);
}
int bcm_robo_rate_dlfbc_get(int unit, int* limit, int* flags, bcm_port_t port) {
    api_trace(DK_VERBOSE, "bcm_robo_rate_dlfbc_get");
    return kind_get(unit, limit, flags, port, BCM_RATE_DLF);
}

int bcm_robo_rate_type_set(int unit, bcm_rate_limit_t* rl) {
    api_trace(DK_VERBOSE, "bcm_robo_rate_type_set");
    if (rl == nullptr) return BCM_E_PARAM;
    const uint32_t types = flags_to_types(rl->flags);
    // A rate for a kind that the flags leave off is a contradiction.
    if ((rl->bcast_rate && !(rl->flags & BCM_RATE_BCAST)) || (rl->mcast_rate && !(rl->flags & BCM_RATE_MCAST)) ||
        (rl->dlf_rate && !(rl->flags & BCM_RATE_DLF))) {
        return BCM_E_PARAM;
    }
    // The three rates must be reduced to one, since a port has a single limit. The lowest positive
    // rate wins, so no kind gets more than was asked for it.
    int limit = 0;
    for (int r : {rl->bcast_rate, rl->mcast_rate, rl->dlf_rate}) {
        // Zero in limit means nothing has been found yet. Rates of 300, 0 and 200 give 300, then
        // 300, then 200. If no rate is positive, limit stays 0.
        if (r > 0 && (limit == 0 || r < limit)) limit = r;
    }
    bcm_pbmp_t capable = 0;
    int rv = rate_ports(unit, &capable);
    if (rv < 0) return rv;
    if ((rv = storm_enable_all(unit)) < 0) return rv;
    // As in bcm_robo_rate_set, every capable port is overwritten. A kind left out of flags is
    // switched off.
    rv = DRV_SERVICES(unit)->storm_control_set(unit, SOC_INFO(unit).all.bitmap & capable, types, uint32_t(limit), 0);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_rate_type_get(int unit, bcm_rate_limit_t* rl) {
    api_trace(DK_VERBOSE, "bcm_robo_rate_type_get");
    if (rl == nullptr) return BCM_E_PARAM;
    storm_state s;
    int rv = storm_get(unit, first_ether_port(unit), &s);
    if (rv < 0) return rv;
    rl->flags = types_to_flags(s.types);
    // Only the rates of kinds that are on are written; the others keep the caller's values, so
    // rl->flags must be read to know which count. Rates set as 300 and 200 both come back as 200.
    if (s.types & DRV_STORM_BCAST) rl->bcast_rate = int(s.limit);
    if (s.types & DRV_STORM_MCAST) rl->mcast_rate = int(s.limit);
    if (s.types & DRV_STORM_DLF) rl->dlf_rate = int(s.limit);
    return BCM_E_NONE;
}

int bcm_robo_rate_bandwidth_set(int unit, bcm_port_t port, int flags, uint32_t kbits_sec, uint32_t kbits_burst) {
    api_trace(DK_VERBOSE, "bcm_robo_rate_bandwidth_set");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PORT;
    int rv = _rate_port_check(unit, port);
    if (rv < 0) return rv;
    if ((rv = storm_enable_ether(unit)) < 0) return rv;
    storm_state s;
    if ((rv = storm_get(unit, port, &s)) < 0) return rv;
    // The flags replace the port's kinds and are not merged with them. With broadcast on, a call
    // with BCM_RATE_MCAST alone leaves only multicast on, and the new limit and burst apply as
    // given.
    rv = DRV_SERVICES(unit)->storm_control_set(unit, SOC_PBMP_PORT(port), flags_to_types(flags), kbits_sec, kbits_burst);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_rate_bandwidth_get(int unit, bcm_port_t port, int flags, uint32_t* kbits_sec, uint32_t* kbits_burst) {
    api_trace(DK_VERBOSE, "bcm_robo_rate_bandwidth_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PORT;
    int rv = _rate_port_check(unit, port);
    if (rv < 0) return rv;
    if (kbits_sec == nullptr || kbits_burst == nullptr) return BCM_E_PARAM;
    storm_state s;
    if ((rv = storm_get(unit, port, &s)) < 0) return rv;
    // Exactly one kind may be asked for. No flag, or a combination such as 0x6, answers
    // BCM_E_PARAM.
    if (flags != BCM_RATE_DLF && flags != BCM_RATE_MCAST && flags != BCM_RATE_BCAST) return BCM_E_PARAM;
    // If the kind is off, both outputs stay untouched and the call still succeeds, so the caller
    // should preset them.
    if (s.types & flags_to_types(flags)) {
        *kbits_sec = s.limit;
        *kbits_burst = s.burst;
    }
    return BCM_E_NONE;
}

int bcm_robo_port_rate_ingress_set(int unit, bcm_port_t port, uint32_t kbits_sec, uint32_t kbits_burst) {
    int rv = port_check(unit, port, "bcm_robo_port_rate_ingress_set");
    if (rv < 0) return rv;
    // A port without a rate limiter is refused rather than skipped.
    if ((rv = _rate_port_check(unit, port)) < 0) return rv;
    // This limit goes through the rate services, apart from the storm setting. It neither switches
    // storm control on nor changes the port's kinds.
    rv = DRV_SERVICES(unit)->rate_set(unit, SOC_PBMP_PORT(port), DRV_RATE_CONTROL_DIRECTION_INGRESS, kbits_sec, kbits_burst);
    return rv < 0 ? rv : BCM_E_NONE;
}

// The burst has no name because it is not used. The port checks still come first, so a bad port is
// an error even with a limit of 0.
int bcm_robo_port_rate_egress_set(int unit, bcm_port_t port, uint32_t kbits_sec, uint32_t) {
    int rv = port_check(unit, port, "bcm_robo_port_rate_egress_set");
    if (rv < 0) return rv;
    if ((rv = _rate_port_check(unit, port)) < 0) return rv;
    // No egress limiter here: "no limit" is what the port has, any other
    // limit cannot be had.
    return kbits_sec == 0 ? BCM_E_NONE : BCM_E_UNAVAIL;
}

int bcm_robo_port_rate_ingress_get(int unit, bcm_port_t port, uint32_t* kbits_sec, uint32_t* kbits_burst) {
    int rv = port_check(unit, port, "bcm_robo_port_rate_ingress_get");
    if (rv < 0) return rv;
    if ((rv = _rate_port_check(unit, port)) < 0) return rv;
    // The pointers are tested after the port, so a bad port is reported first even when a pointer
    // is null.
    if (kbits_sec == nullptr || kbits_burst == nullptr) return BCM_E_PARAM;
    rv = DRV_SERVICES(unit)->rate_get(unit, uint32_t(port), DRV_RATE_CONTROL_DIRECTION_INGRESS, kbits_sec, kbits_burst);
    return rv < 0 ? rv : BCM_E_NONE;
}

// The port and pointer checks match those of the ingress getter, so a caller meets the same errors
// in both directions although no service is asked for the value.
int bcm_robo_port_rate_egress_get(int unit, bcm_port_t port, uint32_t* kbits_sec, uint32_t* kbits_burst) {
    int rv = port_check(unit, port, "bcm_robo_port_rate_egress_get");
    if (rv < 0) return rv;
    if ((rv = _rate_port_check(unit, port)) < 0) return rv;
    if (kbits_sec == nullptr || kbits_burst == nullptr) return BCM_E_PARAM;
    // Egress is never limited here.
    *kbits_sec = 0;
    *kbits_burst = 0;
    return BCM_E_NONE;
}

// The public calls from here on hold no logic. Each hands its arguments unchanged to BCM_DISPATCH,
// under its own name without the bcm_ prefix, and returns the answer.
int bcm_rate_bandwidth_get(int unit, bcm_port_t port, int flags, uint32_t* kbits_sec, uint32_t* kbits_burst) {
    return BCM_DISPATCH(rate_bandwidth_get, unit, port, flags, kbits_sec, kbits_burst);
}
int bcm_rate_bandwidth_set(int unit, bcm_port_t port, int flags, uint32_t kbits_sec, uint32_t kbits_burst) {
    return BCM_DISPATCH(rate_bandwidth_set, unit, port, flags, kbits_sec, kbits_burst);
}
int bcm_rate_bcast_get(int unit, int* limit, int* flags, bcm_port_t port) { return BCM_DISPATCH(rate_bcast_get, unit, limit, flags, port); }
int bcm_rate_bcast_set(int unit, int limit, int flags, bcm_port_t port) { return BCM_DISPATCH(rate_bcast_set, unit, limit, flags, port); }
int bcm_rate_dlfbc_get(int unit, int* limit, int* flags, bcm_port_t port) { return BCM_DISPATCH(rate_dlfbc_get, unit, limit, flags, port); }
int bcm_rate_dlfbc_set(int unit, int limit, int flags, bcm_port_t port) { return BCM_DISPATCH(rate_dlfbc_set, unit, limit, flags, port); }
int bcm_rate_get(int unit, int* limit, int* flags) { return BCM_DISPATCH(rate_get, unit, limit, flags); }
int bcm_rate_mcast_get(int unit, int* limit, int* flags, bcm_port_t port) { return BCM_DISPATCH(rate_mcast_get, unit, limit, flags, port); }
int bcm_rate_mcast_set(int unit, int limit, int flags, bcm_port_t port) { return BCM_DISPATCH(rate_mcast_set, unit, limit, flags, port); }
int bcm_rate_set(int unit, int limit, int flags) { return BCM_DISPATCH(rate_set, unit, limit, flags); }
int bcm_rate_type_get(int unit, bcm_rate_limit_t* rl) { return BCM_DISPATCH(rate_type_get, unit, rl); }
int bcm_rate_type_set(int unit, bcm_rate_limit_t* rl) { return BCM_DISPATCH(rate_type_set, unit, rl); }
int bcm_port_rate_egress_get(int unit, bcm_port_t port, uint32_t* kbits_sec, uint32_t* kbits_burst) {
    return BCM_DISPATCH(port_rate_egress_get, unit, port, kbits_sec, kbits_burst);
}
// The burst is passed on like any other argument, although bcm_robo_port_rate_egress_set ignores
// it.
int bcm_port_rate_egress_set(int unit, bcm_port_t port, uint32_t kbits_sec, uint32_t kbits_burst) {
    return BCM_DISPATCH(port_rate_egress_set, unit, port, kbits_sec, kbits_burst);
}
int bcm_port_rate_ingress_get(int unit, bcm_port_t port, uint32_t* kbits_sec, uint32_t* kbits_burst) {
    return BCM_DISPATCH(port_rate_ingress_get, unit, port, kbits_sec, kbits_burst);
}
int bcm_port_rate_ingress_set(int unit, bcm_port_t port, uint32_t kbits_sec, uint32_t kbits_burst) {
    return BCM_DISPATCH(port_rate_ingress_set, unit, port, kbits_sec, kbits_burst);
}
