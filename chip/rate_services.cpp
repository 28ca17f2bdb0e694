// Rate-limit services (slots 86 to 89): the chip-wide ingress rate
// configuration and the per-port ingress and egress token buckets.
#include <atomic>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/rate_codes.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/svc_reg.h"

namespace {

// Set once the chip-wide packet-type mask has been written for ingress
// limits; one for the whole system.
std::atomic<int> ingress_mask_set{0};

constexpr uint32_t CLASS_NO_EGRESS = 0x01800000;   // BCM5396, BCM5389
// Exactly the union of CLASS_BUCKET6 and the 0x92000000 mask in bucket_table, so each family with
// egress control also has a bucket table. A family added here needs an entry there, or
// egress_encode answers unavailable for it.
constexpr uint32_t CLASS_EGRESS = 0xb6200000;      // families with egress rate control
constexpr uint32_t CLASS_BUCKET6 = 0x24200000;     // BCM5324, BCM5348, BCM5347

const char* dir_name(uint32_t direction) { return direction == DRV_RATE_CONTROL_DIRECTION_INGRESS ? "INGRESS" : "EGRESS"; }

// Picks the table by chip class. False means the chip belongs to neither table's classes, though
// *table is still set to the 8-code one; callers must test the result before using it.
bool bucket_table(int unit, soc_bucket_table_t* table) {
    const uint32_t chip = SOC_INFO(unit).chip;
    if (chip & CLASS_BUCKET6) {
        *table = SOC_BUCKET_TABLE_6;
        return true;
    }
    *table = SOC_BUCKET_TABLE_8;
    return (chip & 0x92000000u) != 0;
}

// Only ports the chip has; bits beyond them would address other registers.
bool bitmap_valid(int unit, soc_pbmp_t bmp) { return (bmp & ~SOC_INFO(unit).all.bitmap) == 0; }
// The range test comes first, so a huge port number is rejected before it is cast to int and
// looked up in the bitmap.
bool port_valid(int unit, uint32_t port) { return port < 64 && SOC_PBMP_MEMBER(SOC_INFO(unit).all.bitmap, int(port)); }

// Reads the port's register, changes only the fields of the limit and writes it back in one go. A
// failure before that write leaves this port's register as it was.
int ingress_encode(int unit, int port, uint32_t limit, uint32_t burst) {
    svc::RegVal r = svc::reg_at(unit, PORT_IRC_CONr, port);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    if (limit == 0) {
        // No limit: the rate above every port speed; the enable stays.
        svc::field_set(unit, r, REF_CNT0f, SOC_RATE_CODE_NO_LIMIT);
        return svc::reg_write(unit, r);
    }
    // The mask goes out before the first non-zero limit. The bitmap must be that of all ports,
    // because drv_rate_config_set accepts a smaller one without writing anything. The flag is set
    // only after success, so a failed mask write is tried again by the next limit.
    if (ingress_mask_set.load() == 0) {
        // Every packet type counts against bucket 0.
        rv = DRV_SERVICES(unit)->rate_config_set(unit, SOC_INFO(unit).all.bitmap, DRV_RATE_CONFIG_PKT_MASK, 0x3f);
        if (rv < 0) return rv;
        ingress_mask_set.store(1);
    }
    soc_bucket_table_t table;
    // Chips without a bucket table get code 0 here instead of an error; egress_encode refuses
    // them.
    uint32_t bucket = bucket_table(unit, &table) ? soc_bucket_code_encode(table, burst) : 0;
    svc::field_set(unit, r, BUCKET_SIZE0f, bucket);
    svc::field_set(unit, r, REF_CNT0f, soc_rate_code_ingress(limit));
    svc::field_set(unit, r, ING_RC_ENf, 1);
    return svc::reg_write(unit, r);
}

int egress_encode(int unit, int port, uint32_t limit, uint32_t burst) {
    svc::RegVal r = svc::reg_at(unit, PORT_ERC_CONr, port);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    // Egress expresses no limit by clearing the enable, where ingress uses a special rate code.
    // The old rate and bucket codes stay in the register, so egress_decode has to look at the
    // enable first.
    if (limit == 0) {
        svc::field_set(unit, r, ENG_RC_ENf, 0);
        return svc::reg_write(unit, r);
    }
    soc_bucket_table_t table;
    if (!bucket_table(unit, &table)) return SOC_E_UNAVAIL;
    svc::field_set(unit, r, BUCKET_SIZEf, soc_bucket_code_encode(table, burst));
    // The code is not capped here; drv_rate_set has already refused limits whose code exceeds 8
    // bits.
    svc::field_set(unit, r, REF_CNTSf, soc_rate_code_egress(limit));
    svc::field_set(unit, r, ENG_RC_ENf, 1);
    return svc::reg_write(unit, r);
}

int ingress_decode(int unit, uint32_t port, uint32_t* limit, uint32_t* burst) {
    svc::RegVal r = svc::reg_at(unit, PORT_IRC_CONr, int(port));
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    // Reading a limit also brings the flag back in line with the chip, since drv_rate_config_set
    // can change the mask without touching the flag. When the flag is already 0 the extra read is
    // skipped, as the next limit writes the mask anyway.
    if (ingress_mask_set.load() == 1) {
        // A cleared mask makes the next non-zero limit write it again.
        uint32_t mask = 0;
        rv = DRV_SERVICES(unit)->rate_config_get(unit, port, DRV_RATE_CONFIG_PKT_MASK, &mask);
        if (rv < 0) return rv;
        ingress_mask_set.store(mask != 0 ? 1 : 0);
    }
    const uint32_t code = svc::field_get(unit, r, REF_CNT0f);
    // The counterpart of the zero limit in ingress_encode: code 254 reads back as limit 0 and
    // burst 0, whatever the bucket field holds.
    if (code == SOC_RATE_CODE_NO_LIMIT) {
        *limit = 0;
        *burst = 0;
        return SOC_E_NONE;
    }
    soc_bucket_table_t table;
    if (bucket_table(unit, &table) && soc_bucket_code_decode(table, svc::field_get(unit, r, BUCKET_SIZE0f), burst) < 0) {
        return SOC_E_INTERNAL;
    }
    // The limit read back is the encoded one, not the one requested: 1,000 was stored as code 16
    // and returns as 1,024, while 3,000 was stored as code 29 and returns as 2,048.
    return soc_rate_code_decode(code, limit);
}

int egress_decode(int unit, uint32_t port, uint32_t* limit, uint32_t* burst) {
    svc::RegVal r = svc::reg_at(unit, PORT_ERC_CONr, int(port));
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    if (svc::field_get(unit, r, ENG_RC_ENf) == 0) {
        *limit = 0;
        *burst = 0;
        return SOC_E_NONE;
    }
    soc_bucket_table_t table;
    if (bucket_table(unit, &table) && soc_bucket_code_decode(table, svc::field_get(unit, r, BUCKET_SIZEf), burst) < 0) {
        return SOC_E_INTERNAL;
    }
    return soc_rate_code_decode(svc::field_get(unit, r, REF_CNTSf), limit);
}

}  // namespace

void drv_rate_state_reset() { ingress_mask_set.store(0); }

// Changes one field of the chip-wide register by read, modify and write. Parameters are checked
// before the bitmap, so a bad type or value is an error even when the bitmap would make the call
// do nothing.
int drv_rate_config_set(int unit, soc_pbmp_t bmp, uint32_t config_type, uint32_t value) {
    soc_cm_debug(DK_PORT, "drv_rate_config_set: unit = %d, bmp = %x, type = %d, value = %d\n", unit,
                 SOC_PBMP_WORD_GET(bmp, 0), config_type, value);
    if (config_type > DRV_RATE_CONFIG_PKT_MASK) return SOC_E_PARAM;
    // The rate type and drop enable are single bits.
    if (config_type != DRV_RATE_CONFIG_PKT_MASK && value > 1) return SOC_E_PARAM;
    // The BCM5324 keeps one configuration for all ports: only a request for
    // all of them changes it.
    if (bmp != SOC_INFO(unit).all.bitmap) return SOC_E_NONE;
    svc::RegVal r = svc::reg_at(unit, COMM_IRC_CONr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    switch (config_type) {
    case DRV_RATE_CONFIG_RATE_TYPE: svc::field_set(unit, r, RATE_TYPE0f, value); break;
    case DRV_RATE_CONFIG_DROP_ENABLE: svc::field_set(unit, r, DROP_EN0f, value); break;
    // Surplus mask bits are dropped without an error: 0xff becomes 0x7f on the BCM5395 class and
    // 0x3f elsewhere.
    default: svc::field_set(unit, r, PKT_MSK0f, value & ((SOC_INFO(unit).chip & SOC_CLASS_BCM5395) ? 0x7f : 0x3f)); break;
    }
    return svc::reg_write(unit, r);
}

int drv_rate_config_get(int unit, uint32_t port, uint32_t config_type, uint32_t* value) {
    if (config_type > DRV_RATE_CONFIG_PKT_MASK) return SOC_E_PARAM;
    svc::RegVal r = svc::reg_at(unit, COMM_IRC_CONr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    // Indexed by config_type, so the order must follow the DRV_RATE_CONFIG values 0, 1 and 2; the
    // check at the top keeps the index inside the table. The port plays no part in the result, as
    // the register is chip-wide.
    static constexpr uint32_t fields[] = {RATE_TYPE0f, DROP_EN0f, PKT_MSK0f};
    *value = svc::field_get(unit, r, fields[config_type]);
    soc_cm_debug(DK_PORT, "drv_rate_config_get: unit = %d, port = %d, type = %d, value = %d\n", unit, port,
                 config_type, *value);
    return SOC_E_NONE;
}

// Applies one limit to each port of the bitmap, in ascending order. The first failing port ends
// the call, and the ports before it keep their new setting. An empty bitmap passes the check and
// changes no port.
int drv_rate_set(int unit, soc_pbmp_t bmp, uint32_t direction, uint32_t limit, uint32_t burst_size) {
    soc_cm_debug(DK_PORT, "drv_rate_set: unit = %d, bmp = %x, %s, limit = %dK, burst size = %dKB\n", unit,
                 SOC_PBMP_WORD_GET(bmp, 0), dir_name(direction), limit, burst_size);
    const uint32_t chip = SOC_INFO(unit).chip;
    if (direction != DRV_RATE_CONTROL_DIRECTION_INGRESS && direction != DRV_RATE_CONTROL_DIRECTION_EGRESS) {
        return SOC_E_PARAM;
    }
    if (!bitmap_valid(unit, bmp)) return SOC_E_PARAM;
    int rv;
    if (direction == DRV_RATE_CONTROL_DIRECTION_INGRESS) {
        for (int port = 0; port < 64; port++) {
            if (SOC_PBMP_MEMBER(bmp, port) && (rv = ingress_encode(unit, port, limit, burst_size)) < 0) return rv;
        }
        return SOC_E_NONE;
    }
    // The highest limit accepted is 1,155,071, which gives code 255; 1,155,072 gives 256 and is
    // refused. Zero is exempt because it would wrap to a huge code, and egress_encode handles it
    // without encoding a rate.
    if (chip & CLASS_EGRESS) {
        // A rate the 8-bit code cannot hold is refused before any port changes.
        if (limit != 0 && soc_rate_code_egress(limit) > 0xff) return SOC_E_PARAM;
        for (int port = 0; port < 64; port++) {
            if (SOC_PBMP_MEMBER(bmp, port) && (rv = egress_encode(unit, port, limit, burst_size)) < 0) return rv;
        }
    }
    // The two class masks share no bit, so the chips served by the loop above are not meant by the
    // first one.
    return (chip & CLASS_NO_EGRESS) ? SOC_E_UNAVAIL : SOC_E_NONE;
}

int drv_rate_get(int unit, uint32_t port, uint32_t direction, uint32_t* limit, uint32_t* burst_size) {
    const uint32_t chip = SOC_INFO(unit).chip;
    int rv = SOC_E_NONE;
    if (direction == DRV_RATE_CONTROL_DIRECTION_INGRESS) {
        if (!port_valid(unit, port)) return SOC_E_PARAM;
        rv = ingress_decode(unit, port, limit, burst_size);
    } else if (direction == DRV_RATE_CONTROL_DIRECTION_EGRESS) {
        // Tested before the port, so these chips answer unavailable even for a port they do not
        // have.
        if (chip & CLASS_NO_EGRESS) return SOC_E_UNAVAIL;
        if (!port_valid(unit, port)) return SOC_E_PARAM;
        if (chip & CLASS_EGRESS) rv = egress_decode(unit, port, limit, burst_size);
    } else {
        return SOC_E_PARAM;
    }
    if (rv < 0) return rv;
    soc_cm_debug(DK_PORT, "drv_rate_get: unit = %d, port = %d, %s, limit = %dK, burst size = %dKB\n", unit, port,
                 dir_name(direction), *limit, *burst_size);
    return SOC_E_NONE;
}
