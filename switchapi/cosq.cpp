// Class-of-service queues through the chip driver's queue services: queue
// count, the 802.1p priority map and the queue scheduling.
#include "switchapi/cosq.h"

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "chip/soc_property.h"
#include "switchapi/common.h"
#include "switchapi/robo_unit.h"

namespace {

// Hardware queue modes of drv_queue_mode_set.
enum : uint32_t {
    // The service takes one mode per port for the whole queue set, so mixtures of strict and
    // weighted queues are modes of their own. bcm_robo_cosq_port_sched_set picks them from the
    // zero weights.
    HW_STRICT = 1,
    HW_WRR = 2,
    HW_STRICT_TOP1 = 4,  // the highest queue strict, the others weighted
    HW_STRICT_TOP2 = 5,  // the two highest strict
};

// Selectors of the chip's per-port bandwidth services (rate unit query,
// set and get in services slots 143-145).
enum : uint32_t {
    BW_QUEUE_RATE = 1,
    BW_PORT_RATE = 2,
    BW_PORT_RATE_FLAG = 3,
    BW_RATE_UNIT = 5,
};

// The number of queues the chip has, which may be more than the number configured by
// bcm_cosq_config_set. Range checks and weight arrays in this family go by this one.
int num_queues(int unit) { return SOC_CONTROL(unit)->chip_driver->num_cos; }

// Gives -1 for an empty bitmap, so a caller that uses the result as a port number has to rule that
// out first.
int lowest_port(bcm_pbmp_t pbm) {
    for (int port = 0; port < 64; port++) {
        if (SOC_PBMP_MEMBER(pbm, port)) return port;
    }
    return -1;
}

// Shared checks of the bandwidth calls. There cosq does not number a queue: it selects which of
// the two rates is meant, and other values are refused.
int bandwidth_check(int unit, bcm_port_t port, bcm_cos_queue_t cosq) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!bcm_robo_port_valid(unit, port)) return BCM_E_PORT;
    if (cosq != BCM_COSQ_BW_QUEUE_RATE && cosq != BCM_COSQ_BW_PORT_RATE) return BCM_E_PARAM;
    return BCM_E_NONE;
}

}  // namespace

// Sets the queue count, the mapping type and the priority map, in that order, and stops at the
// first failure. The count comes from the bcm_num_cos property, 4 by default, and is brought into
// the range from 1 to what the chip has.
int bcm_robo_cosq_init(int unit) {
    api_trace(DK_VERBOSE, "bcm_robo_cosq_init");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    const int max = num_queues(unit);
    int n = soc_property_get(unit, "bcm_num_cos", 4);
    if (n <= 0) n = 1;
    if (n > max) n = max;
    int rv = bcm_cosq_config_set(unit, n);
    if (rv < 0) return rv;
    if ((rv = DRV_SERVICES(unit)->queue_mapping_type_set(unit, SOC_INFO(unit).all.bitmap, 4, 1)) < 0) return rv;
    // Priorities spread evenly over the queues in use, lowest first; with
    // three queues 0-2 go to queue 0, 3-5 to 1 and 6-7 to 2.
    for (int prio = 0; prio < 8; prio++) {
        // The result stays below n, since prio is at most 7. With four queues priorities 0-1 go to
        // queue 0, 2-3 to 1, 4-5 to 2 and 6-7 to 3; with one queue all go to 0.
        if ((rv = bcm_cosq_mapping_set(unit, prio, prio * n / 8)) < 0) return rv;
    }
    return BCM_E_NONE;
}

int bcm_robo_cosq_detach(int unit) {
    api_trace(DK_VERBOSE, "bcm_robo_cosq_detach");
    return BCM_E_NONE;
}

// The range check has to come before the cast to uint8_t: 257 would otherwise reach the chip as 1.
int bcm_robo_cosq_config_set(int unit, int numq) {
    api_trace(DK_VERBOSE, "bcm_robo_cosq_config_set");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (numq < 1 || numq > num_queues(unit)) return BCM_E_PARAM;
    return DRV_SERVICES(unit)->queue_count_set(unit, 0, uint8_t(numq));
}

int bcm_robo_cosq_config_get(int unit, int* numq) {
    api_trace(DK_VERBOSE, "bcm_robo_cosq_config_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (numq == nullptr) return BCM_E_PARAM;
    uint8_t n = 0;
    int rv = DRV_SERVICES(unit)->queue_count_get(unit, 0, &n);
    if (rv < 0) return rv;
    *numq = n;
    return BCM_E_NONE;
}

// The queue is checked against what the chip has, not against the configured count, so a priority
// can be mapped to a queue beyond those in use.
int bcm_robo_cosq_mapping_set(int unit, int priority, bcm_cos_queue_t cosq) {
    api_trace(DK_VERBOSE, "bcm_robo_cosq_mapping_set");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (priority < 0 || priority > 7 || cosq < 0 || cosq >= num_queues(unit)) return BCM_E_PARAM;
    return DRV_SERVICES(unit)->queue_prio_set(unit, uint8_t(priority), uint8_t(cosq));
}

// The service answers in a byte, hence the local variable; the caller's value is written only on
// success.
int bcm_robo_cosq_mapping_get(int unit, int priority, bcm_cos_queue_t* cosq) {
    api_trace(DK_VERBOSE, "bcm_robo_cosq_mapping_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (priority < 0 || priority > 7 || cosq == nullptr) return BCM_E_PARAM;
    uint8_t q = 0;
    int rv = DRV_SERVICES(unit)->queue_prio_get(unit, uint8_t(priority), &q);
    if (rv < 0) return rv;
    *cosq = q;
    return BCM_E_NONE;
}

int bcm_robo_cosq_port_mapping_get(int, bcm_port_t, int, bcm_cos_queue_t*) {
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_cosq_port_mapping_get()..unavailabl\n");
    return BCM_E_UNAVAIL;
}

// The mode is judged before the unit, so strict gives 0 and an unknown mode gives -1 with
// BCM_E_PARAM even for a bad unit. For weighted scheduling the limit is read from the chip, the
// same limit that bcm_robo_cosq_port_sched_set enforces.
int bcm_robo_cosq_sched_weight_max_get(int unit, int mode, int* weight_max) {
    api_trace(DK_VERBOSE, "bcm_robo_cosq_sched_weight_max_get");
    if (weight_max == nullptr) return BCM_E_PARAM;
    if (mode == BCM_COSQ_STRICT) {
        *weight_max = 0;
        return BCM_E_NONE;
    }
    if (mode != BCM_COSQ_WEIGHTED_ROUND_ROBIN) {
        *weight_max = -1;
        return BCM_E_PARAM;
    }
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // The largest quota the chip's weight service takes.
    uint32_t max = 0;
    int rv = DRV_SERVICES(unit)->dev_prop_get(unit, DRV_DEV_PROP_COSQ_MAX_WEIGHT_VALUE, &max);
    if (rv < 0) return rv;
    *weight_max = int(max);
    return BCM_E_NONE;
}

// Programs the weights first and the queue mode last, so the ports change mode only after every
// weight was accepted. Strict mode ignores the weights, which may then be null; weighted mode
// reads one entry for each queue of the chip. The delay is not used.
int bcm_robo_cosq_port_sched_set(int unit, bcm_pbmp_t pbm, int mode, const int* weights, int) {
    api_trace(DK_VERBOSE, "bcm_robo_cosq_port_sched_set");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // The management port is taken out, so a caller may pass the bitmap of all ports.
    pbm &= ~SOC_INFO(unit).cmic_bitmap;
    uint32_t hw_mode;
    if (mode == BCM_COSQ_STRICT) {
        hw_mode = HW_STRICT;
    } else if (mode == BCM_COSQ_WEIGHTED_ROUND_ROBIN) {
        hw_mode = HW_WRR;
    } else {
        return BCM_E_PARAM;
    }
    if (mode == BCM_COSQ_WEIGHTED_ROUND_ROBIN) {
        if (weights == nullptr) return BCM_E_PARAM;
        const int q_count = num_queues(unit);
        uint32_t wmax = 0;
        int rv = DRV_SERVICES(unit)->dev_prop_get(unit, DRV_DEV_PROP_COSQ_MAX_WEIGHT_VALUE, &wmax);
        if (rv < 0) return rv;
        // Weights the chip refuses are refused before any quota changes:
        // 0 only on the two highest queues (strict), and there only on the
        // highest alone or on both.
        int zeros = 0;
        // With four queues {1,2,4,0} makes the top queue strict and {1,2,0,0} the top two.
        // {1,2,0,8} passes this loop but fails the test after it, because a strict queue may not
        // sit below a weighted one. {0,2,4,8} fails here, as queue 0 must have a weight.
        for (int q = 0; q < q_count; q++) {
            if (weights[q] == 0 && q >= q_count - 2) {
                zeros++;
                continue;
            }
            if (weights[q] <= 0 || uint32_t(weights[q]) > wmax) return BCM_E_PARAM;
        }
        if (zeros == 1 && weights[q_count - 1] != 0) return BCM_E_PARAM;
        // The weight service is given no port bitmap, so the weights are not limited to the ports
        // in pbm; only the mode below is. A failure part way leaves the earlier queues with their
        // new weights.
        for (int q = 0; q < q_count; q++) {
            if (weights[q] == 0) continue;  // a strict queue keeps its stored weight
            if ((rv = DRV_SERVICES(unit)->queue_WRR_weight_set(unit, 0, uint8_t(q), uint32_t(weights[q]))) < 0) return rv;
        }
        if (zeros == 1) hw_mode = HW_STRICT_TOP1;
        if (zeros == 2) hw_mode = HW_STRICT_TOP2;
    }
    return DRV_SERVICES(unit)->queue_mode_set(unit, SOC_PBMP_WORD_GET(pbm, 0), hw_mode);
}

// Reports the mode of the lowest port in pbm for the whole set, so the answer holds for all of
// them only if they were programmed alike. The weights array needs room for every queue of the
// chip.
int bcm_robo_cosq_port_sched_get(int unit, bcm_pbmp_t pbm, int* mode, int* weights, int*) {
    api_trace(DK_VERBOSE, "bcm_robo_cosq_port_sched_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (mode == nullptr || weights == nullptr) return BCM_E_PARAM;
    pbm &= ~SOC_INFO(unit).cmic_bitmap;
    // An empty set would make lowest_port return -1, which must not reach the chip as a port
    // number.
    if (SOC_PBMP_WORD_GET(pbm, 0) == 0) return BCM_E_PARAM;
    uint32_t hw_mode = 0;
    int rv = DRV_SERVICES(unit)->queue_mode_get(unit, uint32_t(lowest_port(pbm)), &hw_mode);
    if (rv < 0) return rv;
    *mode = hw_mode == HW_STRICT ? BCM_COSQ_STRICT : BCM_COSQ_WEIGHTED_ROUND_ROBIN;
    for (int q = 0; q < num_queues(unit); q++) {
        uint32_t w = 0;
        if ((rv = DRV_SERVICES(unit)->queue_WRR_weight_get(unit, 0, uint8_t(q), &w)) < 0) return rv;
        weights[q] = int(w);
    }
    return BCM_E_NONE;
}

// Applies one schedule to all ports by handing the unit's port bitmap to the per-port call, which
// checks mode and weights.
int bcm_robo_cosq_sched_set(int unit, int mode, const int* weights, int delay) {
    api_trace(DK_VERBOSE, "bcm_robo_cosq_sched_set");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    return bcm_cosq_port_sched_set(unit, SOC_INFO(unit).port.bitmap, mode, weights, delay);
}

int bcm_robo_cosq_sched_get(int unit, int* mode, int* weights, int* delay) {
    api_trace(DK_VERBOSE, "bcm_robo_cosq_sched_get");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    return bcm_cosq_port_sched_get(unit, SOC_INFO(unit).port.bitmap, mode, weights, delay);
}

// Programs one of two rates, each with its own scale. The maximum is ignored, and flags matter for
// the port rate alone, where bit 0 is written after the rate itself was accepted.
int bcm_robo_cosq_port_bandwidth_set(int unit, bcm_port_t port, bcm_cos_queue_t cosq, uint32_t kbits_sec_min,
                                     uint32_t, uint32_t flags) {
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_cosq_port_bandwidth_set()\n");
    int rv = bandwidth_check(unit, port, cosq);
    if (rv < 0) return rv;
    const drv_services_t* s = DRV_SERVICES(unit);
    if (cosq == BCM_COSQ_BW_PORT_RATE) {
        // Steps of 62.5 kbit/s, rounded down: 1000 gives 16, while 100 gives 1 and reads back as
        // 62. The product is formed in 64 bits because doubling a large rate would overflow 32.
        rv = s->eav_queue_control_set(unit, uint32_t(port), BW_PORT_RATE, uint32_t(uint64_t(kbits_sec_min) * 2 / 125));
        if (rv >= 0) rv = s->eav_queue_control_set(unit, uint32_t(port), BW_PORT_RATE_FLAG, (flags & 1) ? 1u : 0u);
    } else {
        uint32_t rate_unit = 0;
        rv = s->eav_time_sync_get(unit, BW_RATE_UNIT, &rate_unit);
        if (rv >= 0) {
            // The scale depends on the rate unit read from the chip. If that were 125, a rate of
            // 1000 would give 1000 * 125 * 128 / 1000 = 16000.
            const uint64_t v = uint64_t(kbits_sec_min) * rate_unit * 128 / 1000;
            rv = s->eav_queue_control_set(unit, uint32_t(port), BW_QUEUE_RATE, uint32_t(v));
        }
    }
    if (rv < 0) {
        soc_cm_debug(DK_ERR, "bcm_robo_cosq_port_bandwidth_set : failed with port = %d, %s\n", port, bcm_errmsg(rv));
        return rv;
    }
    return BCM_E_NONE;
}

// Undoes the scaling of the set, so a rate that was rounded down there reads back a little lower.
// The maximum is not written.
int bcm_robo_cosq_port_bandwidth_get(int unit, bcm_port_t port, bcm_cos_queue_t cosq, uint32_t* kbits_sec_min,
                                     uint32_t*, uint32_t* flags) {
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_cosq_port_bandwidth_get()\n");
    int rv = bandwidth_check(unit, port, cosq);
    if (rv < 0) return rv;
    if (kbits_sec_min == nullptr || flags == nullptr) return BCM_E_PARAM;
    const drv_services_t* s = DRV_SERVICES(unit);
    uint32_t v = 0;
    if (cosq == BCM_COSQ_BW_PORT_RATE) {
        rv = s->eav_queue_control_get(unit, uint32_t(port), BW_PORT_RATE, &v);
        if (rv >= 0) {
            *kbits_sec_min = uint32_t(uint64_t(v) * 125 / 2);
            uint32_t f = 0;
            rv = s->eav_queue_control_get(unit, uint32_t(port), BW_PORT_RATE_FLAG, &f);
            // Bit 0 is added and no bit is cleared, so the caller has to start with flags at 0 to
            // learn anything from it. The queue rate leaves flags untouched.
            if (rv >= 0 && f != 0) *flags |= 1;
        }
    } else {
        uint32_t rate_unit = 0;
        rv = s->eav_time_sync_get(unit, BW_RATE_UNIT, &rate_unit);
        if (rv >= 0) rv = s->eav_queue_control_get(unit, uint32_t(port), BW_QUEUE_RATE, &v);
        // Without a rate unit the rate cannot be worked out.
        if (rv >= 0 && rate_unit == 0) return BCM_E_FAIL;
        // The inverse of the set: with a rate unit of 125, a stored 16000 gives 16000000 / 16000 =
        // 1000. The zero test above has to come first, as the unit is part of the divisor.
        if (rv >= 0) *kbits_sec_min = uint32_t(uint64_t(v) * 1000 / (uint64_t(rate_unit) * 128));
    }
    if (rv < 0) {
        soc_cm_debug(DK_ERR, "bcm_robo_cosq_port_bandwidth_get : failed with port = %d, %s\n", port, bcm_errmsg(rv));
        return rv;
    }
    return BCM_E_NONE;
}

// These public entries go through the unit's dispatch. bcm_robo_cosq_init and the all-port
// schedule calls use them as well, rather than calling the functions above directly.
int bcm_cosq_config_get(int unit, int* numq) { return BCM_DISPATCH(cosq_config_get, unit, numq); }
int bcm_cosq_config_set(int unit, int numq) { return BCM_DISPATCH(cosq_config_set, unit, numq); }
int bcm_cosq_detach(int unit) { return BCM_DISPATCH(cosq_detach, unit); }
int bcm_cosq_init(int unit) { return BCM_DISPATCH(cosq_init, unit); }
int bcm_cosq_mapping_get(int unit, int priority, bcm_cos_queue_t* cosq) { return BCM_DISPATCH(cosq_mapping_get, unit, priority, cosq); }
int bcm_cosq_mapping_set(int unit, int priority, bcm_cos_queue_t cosq) { return BCM_DISPATCH(cosq_mapping_set, unit, priority, cosq); }
int bcm_cosq_port_bandwidth_get(int unit, bcm_port_t port, bcm_cos_queue_t cosq, uint32_t* kbits_sec_min,
                                uint32_t* kbits_sec_max, uint32_t* flags) {
    return BCM_DISPATCH(cosq_port_bandwidth_get, unit, port, cosq, kbits_sec_min, kbits_sec_max, flags);
}
int bcm_cosq_port_bandwidth_set(int unit, bcm_port_t port, bcm_cos_queue_t cosq, uint32_t kbits_sec_min,
                                uint32_t kbits_sec_max, uint32_t flags) {
    return BCM_DISPATCH(cosq_port_bandwidth_set, unit, port, cosq, kbits_sec_min, kbits_sec_max, flags);
}
int bcm_cosq_port_mapping_get(int unit, bcm_port_t port, int priority, bcm_cos_queue_t* cosq) {
    return BCM_DISPATCH(cosq_port_mapping_get, unit, port, priority, cosq);
}
int bcm_cosq_port_sched_get(int unit, bcm_pbmp_t pbm, int* mode, int* weights, int* delay) {
    return BCM_DISPATCH(cosq_port_sched_get, unit, pbm, mode, weights, delay);
}
int bcm_cosq_port_sched_set(int unit, bcm_pbmp_t pbm, int mode, const int* weights, int delay) {
    return BCM_DISPATCH(cosq_port_sched_set, unit, pbm, mode, weights, delay);
}
int bcm_cosq_sched_get(int unit, int* mode, int* weights, int* delay) { return BCM_DISPATCH(cosq_sched_get, unit, mode, weights, delay); }
int bcm_cosq_sched_set(int unit, int mode, const int* weights, int delay) { return BCM_DISPATCH(cosq_sched_set, unit, mode, weights, delay); }
int bcm_cosq_sched_weight_max_get(int unit, int mode, int* weight_max) {
    return BCM_DISPATCH(cosq_sched_weight_max_get, unit, mode, weight_max);
}
