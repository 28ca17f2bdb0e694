// Storm-control services of the BCM5324 driver (services slots 90-93).
// A port's storm control is its suppression bits in MCAST_SUP0/1 (on, and
// which kinds: broadcast, multicast, DLF) and the second bucket of its
// ingress rate controller, whose rate and size are the storm limit.
#include <cstdint>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/rate_codes.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/svc_reg.h"

namespace {

// Ports with suppression bits: 0-15 in MCAST_SUP0, 16-26 in MCAST_SUP1.
constexpr uint32_t STORM_PORT_MAX = 26;
constexpr uint32_t SUP1_FIRST_PORT = 16;

// The four bits of a port within its suppression register
// (EN_Pn_SUP, EN_Pn_BCAST, EN_Pn_MCAST, EN_Pn_DLF).
struct sup_bits {
    uint32_t sup, bcast, mcast, dlf;
};
constexpr sup_bits sup_field(uint32_t port) {
    const uint32_t base = 4 * (port < SUP1_FIRST_PORT ? port : port - SUP1_FIRST_PORT);
    return {base + 3, base + 2, base + 1, base};
}

constexpr uint32_t LIMIT_MAX = 1048576;  // kbit/s
constexpr uint32_t BURST_MAX = 1040;     // KB

// Rate code of REF_CNT1: 64 kbit/s steps up to 1,792, then 1,024 up to
// 102,400, then 8,192.
uint32_t ref_cnt_encode(uint32_t limit) {
    if (limit <= 1792) return ((limit - 1) >> 6) + 1;
    if (limit <= 102400) return (limit >> 10) + 27;
    return (limit >> 13) + 115;
}

int ref_cnt_decode(uint32_t code, uint32_t* limit) {
    if (code < 29) {
        *limit = code * 64;
    } else if (code < 128) {
        *limit = (code - 27) * 1024;
    } else if (code < 244) {
        *limit = (code - 115) * 8192;
    } else {
        return SOC_E_INTERNAL;
    }
    return SOC_E_NONE;
}

bool port_ok(uint32_t port) { return port <= STORM_PORT_MAX; }

svc::RegVal sup_reg(int unit, uint32_t port) {
    return svc::reg_at(unit, port < SUP1_FIRST_PORT ? MCAST_SUP0r : MCAST_SUP1r, 0);
}

bool bit_get(const svc::RegVal& r, uint32_t bit) { return (r.val[bit / 32] >> (bit % 32)) & 1; }
void bit_set(svc::RegVal& r, uint32_t bit, bool on) {
    const uint32_t m = 1u << (bit % 32);
    r.val[bit / 32] = on ? (r.val[bit / 32] | m) : (r.val[bit / 32] & ~m);
}

const char* able(int enable) { return enable ? "en" : "dis"; }

}  // namespace

int drv_storm_type_set(int unit, uint32_t port, uint32_t types, int enable) {
    if (!port_ok(port)) return SOC_E_PARAM;
    svc::RegVal r = sup_reg(unit, port);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    const sup_bits b = sup_field(port);
    if (types & DRV_STORM_BCAST) bit_set(r, b.bcast, enable != 0);
    if (types & DRV_STORM_MCAST) bit_set(r, b.mcast, enable != 0);
    if (types & DRV_STORM_DLF) bit_set(r, b.dlf, enable != 0);
    return svc::reg_write(unit, r);
}

int drv_storm_type_get(int unit, uint32_t port, uint32_t* types) {
    if (!port_ok(port)) return SOC_E_PARAM;
    svc::RegVal r = sup_reg(unit, port);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    const sup_bits b = sup_field(port);
    if (bit_get(r, b.bcast)) *types |= DRV_STORM_BCAST;
    if (bit_get(r, b.mcast)) *types |= DRV_STORM_MCAST;
    if (bit_get(r, b.dlf)) *types |= DRV_STORM_DLF;
    return SOC_E_NONE;
}

int drv_storm_control_enable_set(int unit, uint32_t port, uint8_t enable) {
    soc_cm_debug(DK_PORT, "drv_storm_control_enable_set: unit = %d, port= %d, %sable\n", unit, int(port), able(enable));
    if (!port_ok(port)) return SOC_E_PARAM;
    svc::RegVal comm = svc::reg_at(unit, COMM_IRC_CONr, 0);
    int rv = svc::reg_read(unit, comm);
    if (rv < 0) return rv;
    svc::field_set(unit, comm, DROP_EN1f, 1);
    if ((rv = svc::reg_write(unit, comm)) < 0) return rv;

    svc::RegVal irc = svc::reg_at(unit, PORT_IRC_CONr, int(port));
    if ((rv = svc::reg_read(unit, irc)) < 0) return rv;
    if (svc::field_get(unit, irc, ING_RC_ENf) == 0) {
        // The storm bucket counts only while the port's ingress rate control
        // is on: switch it on with no limit of its own. Storm control works
        // without it, so its answer does not stop this.
        DRV_SERVICES(unit)->rate_set(unit, SOC_PBMP_PORT(int(port)), DRV_RATE_CONTROL_DIRECTION_INGRESS, LIMIT_MAX, 130);
    }

    svc::RegVal r = sup_reg(unit, port);
    if ((rv = svc::reg_read(unit, r)) < 0) return rv;
    bit_set(r, sup_field(port).sup, enable != 0);
    return svc::reg_write(unit, r);
}

int drv_storm_control_enable_get(int unit, uint32_t port, uint8_t* enable) {
    if (!port_ok(port)) return SOC_E_PARAM;
    svc::RegVal r = sup_reg(unit, port);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    *enable = bit_get(r, sup_field(port).sup) ? 1 : 0;
    soc_cm_debug(DK_PORT, "drv_storm_control_enable_get: unit = %d, port= %d, %sable\n", unit, int(port),
                 able(*enable));
    return SOC_E_NONE;
}

int drv_storm_control_set(int unit, soc_pbmp_t bmp, uint32_t type, uint32_t limit, uint32_t burst_size) {
    soc_cm_debug(DK_PORT, "drv_storm_control_set: unit = %d, bmp= %x, type = 0x%x, limit = %dK\n", unit,
                 SOC_PBMP_WORD_GET(bmp, 0), type, int(limit));
    // Everything that can be refused is refused before any port changes.
    if (bmp >> (STORM_PORT_MAX + 1)) return SOC_E_PARAM;
    if (limit != 0 && (limit > LIMIT_MAX || burst_size > BURST_MAX)) return SOC_E_PARAM;
    const uint32_t all = DRV_STORM_BCAST | DRV_STORM_MCAST | DRV_STORM_DLF;
    for (uint32_t port = 0; port <= STORM_PORT_MAX; port++) {
        if (!SOC_PBMP_MEMBER(bmp, int(port))) continue;
        int rv;
        if (limit == 0) {
            if ((rv = drv_storm_type_set(unit, port, type, 0)) < 0) return rv;
            continue;
        }
        // Exactly the given kinds are suppressed.
        if ((rv = drv_storm_type_set(unit, port, type, 1)) < 0) return rv;
        if ((type & all) != all && (rv = drv_storm_type_set(unit, port, (type & all) ^ all, 0)) < 0) return rv;
        svc::RegVal irc = svc::reg_at(unit, PORT_IRC_CONr, int(port));
        if ((rv = svc::reg_read(unit, irc)) < 0) return rv;
        if (burst_size != 0) {
            svc::field_set(unit, irc, BUCKET_SIZE1f, soc_bucket_code_encode(SOC_BUCKET_TABLE_6, burst_size));
        }
        svc::field_set(unit, irc, REF_CNT1f, ref_cnt_encode(limit));
        if ((rv = svc::reg_write(unit, irc)) < 0) return rv;
    }
    return SOC_E_NONE;
}

int drv_storm_control_get(int unit, uint32_t port, uint32_t* type, uint32_t* limit, uint32_t* burst_size) {
    soc_cm_debug(DK_PORT, "drv_storm_control_get: unit = %d, port= %d, type = 0x%x, limit = %dK\n", unit, int(port),
                 *type, int(*limit));
    int rv = drv_storm_type_get(unit, port, type);
    if (rv < 0) return rv;
    if (*type == 0) {
        *limit = 0;
        return SOC_E_NONE;
    }
    svc::RegVal irc = svc::reg_at(unit, PORT_IRC_CONr, int(port));
    if ((rv = svc::reg_read(unit, irc)) < 0) return rv;
    if ((rv = ref_cnt_decode(svc::field_get(unit, irc, REF_CNT1f), limit)) < 0) return rv;
    return soc_bucket_code_decode(SOC_BUCKET_TABLE_6, svc::field_get(unit, irc, BUCKET_SIZE1f), burst_size);
}
