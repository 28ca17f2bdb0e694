// Trunk services of the BCM5324 driver (services slots 41-44): the two
// fast-Ethernet trunk groups, the gigabit trunk and the switch-wide hash
// selection that picks a group's member port for a frame.
#include <cstdint>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/svc_reg.h"

namespace {

// Bits of TRUNK_GRP0_CTL / TRUNK_GRP1_CTL (EN_TRUNK_GRPn, TRUNK_PORT_MAPn).
constexpr uint32_t GRP_EN_BIT = 1u << 27;
// One bit for each of ports 0 to 23.
constexpr uint32_t GRP_PORT_MAP = 0x00FFFFFF;

// Flags of drv_trunk_set and drv_trunk_get.
constexpr uint32_t F_ADD = 0x01;
// An add that qualifies wins over this flag when both are given.
constexpr uint32_t F_REMOVE = 0x02;
// In a set, a fast-Ethernet group is programmed only when this comes together with F_ADD. In a
// get, it asks for the member bitmap.
constexpr uint32_t F_BITMAP = 0x04;
// Tested before everything else in both calls: the trunk id and the bitmap are then ignored and
// only default_hash is used, not the chip.
constexpr uint32_t F_HASH_DEFAULT = 0x10;

// Hash field types.
constexpr uint32_t H_DA = 0x01;
constexpr uint32_t H_SA = 0x02;

// TRUNK_SEED values of the BCM5324 (other classes swap 1 and 2).
constexpr uint32_t SEED_DA_SA = 0;
// A chip that holds this value makes both hash-field calls answer SOC_E_INTERNAL without writing.
constexpr uint32_t SEED_INVALID = 3;

// The hash selection a last removed field falls back to (a TRUNK_SEED value).
uint32_t default_hash = 0;

bool is_5324(int unit) { return (SOC_INFO(unit).chip & SOC_CLASS_BCM5324) != 0; }
// Seed of "source MAC only" and of "destination MAC only" on this unit's class.
uint32_t seed_sa(int unit) { return is_5324(unit) ? 1 : 2; }
uint32_t seed_da(int unit) { return is_5324(unit) ? 2 : 1; }

uint32_t group_reg(int tid) { return tid == 0 ? TRUNK_GRP0_CTLr : TRUNK_GRP1_CTLr; }

// Reads the register before writing it because the local enable, the gigabit enable and the hash
// seed share it; writing one field alone would wipe the others.
int global_field_set(int unit, uint32_t field, uint32_t value) {
    svc::RegVal r = svc::reg_at(unit, GLOBAL_TRUNK_CTLr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    svc::field_set(unit, r, field, value);
    return svc::reg_write(unit, r);
}

int global_field_get(int unit, uint32_t field, uint32_t* value) {
    svc::RegVal r = svc::reg_at(unit, GLOBAL_TRUNK_CTLr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    *value = svc::field_get(unit, r, field);
    return SOC_E_NONE;
}

// Writes the whole register back, so r must come from a fresh read of GLOBAL_TRUNK_CTL by the
// caller.
int seed_write(int unit, svc::RegVal& r, uint32_t seed) {
    svc::field_set(unit, r, TRUNK_SEEDf, seed);
    return svc::reg_write(unit, r);
}

}  // namespace

int drv_trunk_local_enable(int unit, int, int enable) {
    // The local-trunk switch is only ever turned on.
    if (!enable) return SOC_E_NONE;
    return global_field_set(unit, EN_TRUNK_LOCALf, 1);
}

int drv_trunk_group_enable_get(int unit, int tid, int* enable) {
    // Only the two fast-Ethernet groups have a control register of their own; id 2, the gigabit
    // trunk, is answered by drv_trunk_giga_enable_get.
    if (tid != 0 && tid != 1) return SOC_E_PARAM;
    svc::RegVal r = svc::reg_at(unit, group_reg(tid), 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    *enable = (r.val[0] & GRP_EN_BIT) ? 1 : 0;
    return SOC_E_NONE;
}

int drv_trunk_giga_enable_set(int unit, int, int enable) { return global_field_set(unit, EN_TRUNK_GIGAf, enable ? 1 : 0); }

int drv_trunk_giga_enable_get(int unit, int, int* enable) {
    uint32_t v = 0;
    int rv = global_field_get(unit, EN_TRUNK_GIGAf, &v);
    if (rv < 0) return rv;
    *enable = v ? 1 : 0;
    return SOC_E_NONE;
}

// Zero equals SEED_DA_SA, so after a reset the fallback hashes on both MAC addresses.
void drv_trunk_state_reset() { default_hash = 0; }

int drv_trunk_set(int unit, int tid, soc_pbmp_t bmp, uint32_t flag, uint32_t hash_op) {
    soc_cm_debug(DK_PORT, "drv_trunk_set: unit = %d, trunk id = %d, bmp = %x, flag = %x\n", unit, tid,
                 SOC_PBMP_WORD_GET(bmp, 0), flag);
    if (flag & F_HASH_DEFAULT) {
        // With neither MAC bit in hash_op the stored default stays as it is and the call still
        // succeeds.
        const bool da = hash_op & H_DA, sa = hash_op & H_SA;
        if (da && sa) {
            default_hash = SEED_DA_SA;
        } else if (da) {
            default_hash = seed_da(unit);
        } else if (sa) {
            default_hash = seed_sa(unit);
        }
        return SOC_E_NONE;
    }
    const soc_info_t& si = SOC_INFO(unit);
    if (tid == 0 || tid == 1) {
        // F_ADD without F_BITMAP does not program a group: unless F_REMOVE is set too, the call
        // ends below with SOC_E_NONE and no write.
        const bool program = (flag & (F_ADD | F_BITMAP)) == (F_ADD | F_BITMAP);
        // Members outside the fast-Ethernet ports are refused before the
        // chip is touched.
        if (program && bmp != 0 && (bmp & ~si.fe.bitmap) != 0) return SOC_E_PARAM;
        svc::RegVal r = svc::reg_at(unit, group_reg(tid), 0);
        int rv = svc::reg_read(unit, r);
        if (rv < 0) return rv;
        if (program && bmp != 0) {
            // Local trunking goes on before the group does, so a failure here leaves the group
            // register unchanged.
            if ((rv = drv_trunk_local_enable(unit, tid, 1)) < 0) return rv;
            // The old enable and map bits are cleared first, so the new bitmap replaces the
            // membership instead of extending it. A bitmap of 0x0F gives 0x0800000F in these bits,
            // whatever ports were there before.
            r.val[0] = (r.val[0] & ~(GRP_EN_BIT | GRP_PORT_MAP)) | GRP_EN_BIT | (SOC_PBMP_WORD_GET(bmp, 0) & GRP_PORT_MAP);
        } else if ((flag & F_REMOVE) || program) {
            // Removing empties the whole group, whatever ports bmp names. An add with an empty
            // bitmap ends here too.
            r.val[0] &= ~(GRP_EN_BIT | GRP_PORT_MAP);
        } else {
            return SOC_E_NONE;
        }
        return svc::reg_write(unit, r);
    }
    if (tid == 2) {
        if ((bmp & ~si.ge.bitmap) != 0) return SOC_E_PARAM;
        // The gigabit trunk is a single enable bit, so it can only be added as the complete set of
        // gigabit ports. A smaller set without F_REMOVE changes nothing and answers SOC_E_NONE.
        if ((flag & F_ADD) && bmp == si.ge.bitmap) return drv_trunk_giga_enable_set(unit, tid, 1);
        if (flag & F_REMOVE) return drv_trunk_giga_enable_set(unit, tid, 0);
        return SOC_E_NONE;
    }
    return SOC_E_PARAM;
}

int drv_trunk_get(int unit, int tid, soc_pbmp_t* bmp, uint32_t flag, uint32_t* hash_op) {
    if (flag & F_HASH_DEFAULT) {
        uint32_t bits;
        // Turns the stored seed back into field bits. The one-field seeds differ by chip class, so
        // they are compared through seed_sa and seed_da and not with fixed numbers.
        if (default_hash == SEED_DA_SA) {
            bits = H_DA | H_SA;
        } else if (default_hash == seed_sa(unit)) {
            bits = H_SA;
        } else if (default_hash == seed_da(unit)) {
            bits = H_DA;
        } else {
            return SOC_E_INTERNAL;
        }
        *hash_op = bits;
        soc_cm_debug(DK_PORT, "drv_trunk_get: unit = %d, trunk id = %d, value = 0x%x, flag = %x\n", unit, tid, bits,
                     flag);
        return SOC_E_NONE;
    }
    if (tid < 0 || tid > 2) return SOC_E_PARAM;
    int rv;
    // Here F_ADD means "only if enabled": a disabled trunk answers with an empty bitmap at once,
    // even without F_BITMAP. An enabled one goes on and does need F_BITMAP.
    if (flag & F_ADD) {
        int enabled = 0;
        rv = tid == 2 ? drv_trunk_giga_enable_get(unit, tid, &enabled) : drv_trunk_group_enable_get(unit, tid, &enabled);
        if (rv < 0) return rv;
        if (!enabled) {
            *bmp = 0;
            return SOC_E_NONE;
        }
    }
    if (!(flag & F_BITMAP)) return SOC_E_PARAM;  // nothing asked for
    if (tid == 2) {
        // No member list is kept for the gigabit trunk; its bitmap follows from the enable bit,
        // all gigabit ports or none.
        int enabled = 0;
        if ((rv = drv_trunk_giga_enable_get(unit, tid, &enabled)) < 0) return rv;
        *bmp = enabled ? SOC_INFO(unit).ge.bitmap : 0;
    } else {
        // Without F_ADD the port map is reported even when the group's enable bit is clear.
        svc::RegVal r = svc::reg_at(unit, group_reg(tid), 0);
        if ((rv = svc::reg_read(unit, r)) < 0) return rv;
        // The whole bitmap is written, the high word too.
        *bmp = r.val[0] & GRP_PORT_MAP;
    }
    soc_cm_debug(DK_PORT, "drv_trunk_get: unit = %d, trunk id = %d, value = 0x%x, flag = %x\n", unit, tid,
                 SOC_PBMP_WORD_GET(*bmp, 0), flag);
    return SOC_E_NONE;
}

int drv_trunk_hash_field_add(int unit, uint32_t field_type) {
    soc_cm_debug(DK_PORT, "drv_trunk_hash_field_add: unit = %d, field type = %d\n", unit, int(field_type));
    svc::RegVal r = svc::reg_at(unit, GLOBAL_TRUNK_CTLr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    uint32_t seed = svc::field_get(unit, r, TRUNK_SEEDf);
    if (seed == SEED_INVALID) return SOC_E_INTERNAL;
    // Adding the other MAC field to a one-field selection makes it both.
    if (seed == seed_sa(unit) && (field_type & H_DA)) seed = SEED_DA_SA;
    // Cannot fire on the result of the test above, since 0 is neither one-field seed. On a
    // BCM5324, seed 2 plus H_SA becomes 0.
    if (seed == seed_da(unit) && (field_type & H_SA)) seed = SEED_DA_SA;
    // Written back even when unchanged, as when the field was already part of the selection.
    return seed_write(unit, r, seed);
}

int drv_trunk_hash_field_remove(int unit, uint32_t field_type) {
    soc_cm_debug(DK_PORT, "drv_trunk_hash_field_remove: unit = %d, field type = %d\n", unit, int(field_type));
    svc::RegVal r = svc::reg_at(unit, GLOBAL_TRUNK_CTLr, 0);
    int rv = svc::reg_read(unit, r);
    if (rv < 0) return rv;
    const uint32_t seed = svc::field_get(unit, r, TRUNK_SEEDf);
    if (seed == SEED_INVALID) return SOC_E_INTERNAL;
    const bool da = field_type & H_DA, sa = field_type & H_SA;
    uint32_t next;
    // Taking one field from a two-field selection leaves the other one; taking both leaves nothing
    // to hash on, so the default steps in.
    if (seed == SEED_DA_SA) {
        if (da && sa) {
            next = default_hash;
        } else if (da) {
            next = seed_sa(unit);
        } else if (sa) {
            next = seed_da(unit);
        } else {
            return SOC_E_NONE;
        }
    } else if (seed == seed_sa(unit)) {
        // Removing the only field falls back to the default; removing one that is not selected
        // keeps the seed. On a BCM5324 with seed 1 and a default of 0, removing H_SA brings back
        // hashing on both addresses.
        next = sa ? default_hash : seed;
    } else {
        next = da ? default_hash : seed;
    }
    return seed_write(unit, r, next);
}
