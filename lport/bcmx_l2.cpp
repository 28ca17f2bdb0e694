// The L2 address family of the logical-port API and its record
// conversions.
#include "lport/bcmx_l2.h"

#include <cstring>

#include "core/sal.h"
#include "lport/bcmx_forms.h"

namespace {

// Multicast wins when a record carries both flag bits, because trunk_form tests this first. Both
// conversion directions use these two helpers, so a record is read back in the form in which it
// was written.
bool mcast_form(uint32_t flags) { return (flags & BCM_L2_MCAST) != 0; }
bool trunk_form(uint32_t flags) { return !mcast_form(flags) && (flags & BCM_L2_TRUNK_MEMBER) != 0; }

// Conversion to the chip record; with `cpu_dest` the port-form destination
// is left for the add to fill in with the unit's CPU port.
int to_bcm(int unit, bcm_l2_addr_t* b, const bcmx_l2_addr_t* x, const bcmx_lplist_t* port_block, bool cpu_dest) {
    // Starts from an initialised record, so the destination fields of the forms not chosen below
    // keep their initial values instead of stack contents.
    bcm_l2_addr_init(b, x->mac, x->vid);
    b->flags = x->flags;
    if (mcast_form(x->flags)) {
        b->l2mc_index = x->l2mc_index;
    } else if (trunk_form(x->flags)) {
        b->tgid = x->tgid;
    } else if (!cpu_dest) {
        const bcmx_port_t* e = bcmx_lport_entry(x->lport);
        // The two failures leave different records behind: here no destination is written, while a
        // negative module id is noticed only after modid and port are stored. Both return before
        // the class-of-service, group and block fields are filled.
        if (e == nullptr) return BCM_E_PARAM;
        b->modid = e->modid;
        b->port = e->modport;
        if (e->modid < 0) return BCM_E_NOT_FOUND;
    }
    b->cos_dst = x->cos_dst;
    b->cos_src = x->cos_src;
    // The casts here and in bcmx_l2_addr_from_bcm keep the bit pattern, so a reserved value of -1
    // travels as 0xFFFFFFFF and comes back as -1.
    b->lport_word = static_cast<uint32_t>(x->reserved);
    b->group = x->group;
    b->block_pbmp = 0;
    // The bitmap is built for this unit alone, so the same list gives a different block_pbmp on
    // another unit. A null list, or one without a port array, blocks nothing.
    if (port_block != nullptr && port_block->ports != nullptr) bcmx_lplist_to_pbmp(port_block, unit, &b->block_pbmp);
    return BCM_E_NONE;
}

// The record converted for one unit (no port-block list) on the stack; a
// unit for which it cannot be converted is skipped.
template <typename F>
int with_unit_record(int unit, const bcmx_l2_addr_t* x, F&& call) {
    // The record lives only for the duration of the call, so the callable must not keep its
    // address. Skipping is not a failure: if no unit can be given the record, the getter falls
    // back to its rule's default, -7 under LAST_ERROR.
    bcm_l2_addr_t b;
    int rv = to_bcm(unit, &b, x, nullptr, false);
    return rv < 0 ? BCMX_UNIT_SKIPPED : call(b);
}

// The delete forms that name a logical port: the entry's module id and
// module port on every unit.
template <typename F>
int by_lport(bcmx_lport_t lport, F&& call) {
    // The port is resolved once, before the walk. All units are then asked, not just the port's
    // own, since an entry pointing at this port can sit in another unit's table.
    const bcmx_port_t* e = bcmx_lport_entry(lport);
    if (e == nullptr) return BCM_E_PORT;
    return bcmx_units_set(BCMX_SET_DEFAULT, BCM_E_NONE, [&](int unit) { return call(unit, e->modid, e->modport); });
}

// Answers that only mean this unit has nothing to offer. bcmx_l2_addr_get does not let them
// replace a more telling error from another unit.
bool absent(int rv) { return rv == BCM_E_NOT_FOUND || rv == BCM_E_UNAVAIL; }

}  // namespace

// Clears the whole record first, so flags of 0 select the port form with logical port 0 until the
// caller sets a destination. mac must point at six readable bytes.
void bcmx_l2_addr_init(bcmx_l2_addr_t* l2addr, const uint8_t* mac, uint16_t vid) {
    *l2addr = bcmx_l2_addr_t{};
    std::memcpy(l2addr->mac, mac, sizeof l2addr->mac);
    l2addr->vid = vid;
}

// Passes cpu_dest as false, so a port-form record must name a valid logical port. Only
// bcmx_l2_addr_add substitutes the CPU port of the unit.
int bcmx_l2_addr_to_bcm(int unit, bcm_l2_addr_t* bcm_l2, const bcmx_l2_addr_t* l2addr, const bcmx_lplist_t* port_block) {
    return to_bcm(unit, bcm_l2, l2addr, port_block, false);
}

int bcmx_l2_addr_from_bcm(bcmx_l2_addr_t* x, bcmx_lplist_t* port_block, const bcm_l2_addr_t* b) {
    *x = bcmx_l2_addr_t{};
    std::memcpy(x->mac, b->mac, sizeof x->mac);
    x->vid = b->vid;
    x->flags = b->flags;
    if (mcast_form(b->flags)) {
        x->lport = BCMX_LPORT_INVALID;
        x->l2mc_index = b->l2mc_index;
    } else if (trunk_form(b->flags)) {
        x->lport = BCMX_LPORT_INVALID;
        x->tgid = b->tgid;
        x->rtag = b->rtag;
    } else {
        x->lport = bcmx_modid_port_to_lport(b->modid, b->port);
        // On this failure the address, VLAN and flags are already filled in, and the fields below
        // stay zero. The change handler relies on this: it ignores the result and still delivers
        // the record.
        if (!bcmx_lport_valid(x->lport)) return BCM_E_NOT_FOUND;
    }
    x->cos_dst = b->cos_dst;
    x->cos_src = b->cos_src;
    x->reserved = static_cast<int32_t>(b->lport_word);
    x->group = b->group;
    // Trunk and multicast records have no valid logical port, so for them port_block is left
    // exactly as the caller passed it, not emptied.
    if (port_block != nullptr && bcmx_lport_valid(x->lport)) {
        bcmx_lplist_init(port_block, BCMX_LPLIST_MIN, 0);
        bcmx_lplist_pbmp_add(port_block, bcmx_lport_entry(x->lport)->unit, b->block_pbmp);
        bcmx_lplist_uniq(port_block);
    }
    return BCM_E_NONE;
}

int bcmx_l2_addr_add(bcmx_l2_addr_t* l2addr, bcmx_lplist_t* port_block) {
    // lport counts as a CPU destination only without the trunk flag, because the trunk form takes
    // its destination from tgid and does not read lport.
    const bool cpu_dest = (l2addr->flags & BCM_L2_TRUNK_MEMBER) == 0 && l2addr->lport == BCMX_LPORT_CPU;
    bool added = false;
    // With at least one success the merged code is returned, so a negative result can still mean
    // that some units hold the entry. For example, 0 then -16 gives 0, but if all units answer -16
    // the result is BCM_E_FAIL.
    int rv = bcmx_units_set(BCMX_SET_DEFAULT, BCM_E_NONE, [&](int unit) {
        bcm_l2_addr_t b;
        if (to_bcm(unit, &b, l2addr, port_block, cpu_dest) < 0) return BCMX_UNIT_SKIPPED;
        if (cpu_dest) {
            // The CPU port differs from unit to unit, so it is looked up inside the walk. A unit
            // without a valid one is skipped and does not count as added.
            bcmx_lport_t cpu = BCMX_LPORT_INVALID;
            bcmx_unit_cpu_lport_get(unit, &cpu);
            const bcmx_port_t* e = bcmx_lport_entry(cpu);
            if (e == nullptr) return BCMX_UNIT_SKIPPED;
            b.modid = e->modid;
            b.port = e->modport;
        }
        int r = bcm_l2_addr_add(unit, &b);
        if (r >= 0) added = true;
        return r;
    });
    // Units that skip or fail alone do not say why nothing was added.
    return added ? rv : BCM_E_FAIL;
}

// The first unit that holds the address supplies the record; later units only add their blocked
// ports to port_block. Errors matter only until then: answers of -7, -4, 0 take rv through -7 and
// -4 to 0, and later failures are ignored.
int bcmx_l2_addr_get(const uint8_t* mac, uint16_t vid, bcmx_l2_addr_t* l2addr, bcmx_lplist_t* port_block) {
    int rv = BCM_E_NOT_FOUND;
    bool answered = false;
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        const int unit = bcmx_unit_list[i];
        bcm_l2_addr_t b;
        int r = bcm_l2_addr_get(unit, mac, vid, &b);
        if (r < 0) {
            if (!absent(r) && !answered) rv = r;
            continue;
        }
        rv = BCM_E_NONE;
        if (answered) {
            bcmx_lplist_pbmp_add(port_block, unit, b.block_pbmp);
            continue;
        }
        answered = true;
        int c = bcmx_l2_addr_from_bcm(l2addr, port_block, &b);
        // Without a port_block the remaining units have nothing to contribute, so the walk ends
        // here. A failed conversion ends it too, with no search for a better copy on another unit.
        if (c < 0 || port_block == nullptr) return c;
    }
    return rv;
}

// In these all-unit forms only -16 is tolerated. A unit answering -7 makes the whole call return
// -7, even if another unit deleted the entry.
int bcmx_l2_addr_delete(const uint8_t* mac, uint16_t vid) { return bcmx_set<bcm_l2_addr_delete>(mac, vid); }
int bcmx_l2_addr_delete_by_mac(const uint8_t* mac, uint32_t flags) { return bcmx_set<bcm_l2_addr_delete_by_mac>(mac, flags); }
int bcmx_l2_addr_delete_by_vlan(uint16_t vid, uint32_t flags) { return bcmx_set<bcm_l2_addr_delete_by_vlan>(vid, flags); }
int bcmx_l2_addr_delete_by_trunk(int tgid, uint32_t flags) { return bcmx_set<bcm_l2_addr_delete_by_trunk>(tgid, flags); }
int bcmx_l2_addr_delete_by_vlan_trunk(uint16_t vid, int tgid, uint32_t flags) {
    return bcmx_set<bcm_l2_addr_delete_by_vlan_trunk>(vid, tgid, flags);
}
int bcmx_l2_age_timer_set(int seconds) { return bcmx_set<bcm_l2_age_timer_set>(seconds); }
// The first unit that succeeds supplies the value, with no check that the others agree. If none
// does, the last error other than -16 is returned, or -7 when there was no such error.
int bcmx_l2_age_timer_get(int* seconds) { return bcmx_get<bcm_l2_age_timer_get, bcmx_get_rule::LAST_ERROR>(seconds); }
int bcmx_l2_bpdu_set(int index, const uint8_t* mac) { return bcmx_set<bcm_l2_bpdu_set>(index, mac); }
int bcmx_l2_bpdu_get(int index, uint8_t* mac) { return bcmx_get<bcm_l2_bpdu_get, bcmx_get_rule::LAST_ERROR>(index, mac); }
int bcmx_l2_addr_freeze() { return bcmx_set<bcm_l2_addr_freeze>(); }
int bcmx_l2_addr_thaw() { return bcmx_set<bcm_l2_addr_thaw>(); }
int bcmx_l2_tunnel_add(const uint8_t* mac, uint16_t vid) { return bcmx_set<bcm_l2_tunnel_add>(mac, vid); }
int bcmx_l2_tunnel_delete(const uint8_t* mac, uint16_t vid) { return bcmx_set<bcm_l2_tunnel_delete>(mac, vid); }
int bcmx_l2_tunnel_delete_all() { return bcmx_set<bcm_l2_tunnel_delete_all>(); }

int bcmx_l2_addr_delete_by_port(bcmx_lport_t lport, uint32_t flags) {
    return by_lport(lport, [&](int unit, int modid, int modport) {
        return bcm_l2_addr_delete_by_port(unit, modid, modport, flags);
    });
}
int bcmx_l2_addr_delete_by_mac_port(const uint8_t* mac, bcmx_lport_t lport, uint32_t flags) {
    return by_lport(lport, [&](int unit, int modid, int modport) {
        return bcm_l2_addr_delete_by_mac_port(unit, mac, modid, modport, flags);
    });
}
int bcmx_l2_addr_delete_by_vlan_port(uint16_t vid, bcmx_lport_t lport, uint32_t flags) {
    return by_lport(lport, [&](int unit, int modid, int modport) {
        return bcm_l2_addr_delete_by_vlan_port(unit, vid, modid, modport, flags);
    });
}

// Takes the smallest positive count, so an index below it fits all units that reported one: counts
// of 8, 0 and 4 give 4. Errors are dropped, and 0 means no unit reported a positive count.
int bcmx_l2_bpdu_count() {
    int smallest = 0;
    bcmx_units_set(BCMX_SET_ALL_COUNT, BCM_E_NONE, [&](int unit) {
        int c = bcm_l2_bpdu_count(unit);
        if (c > 0 && (smallest == 0 || c < smallest)) smallest = c;
        return c;
    });
    return smallest;
}

int bcmx_l2_conflict_get(bcmx_l2_addr_t* addr, bcmx_l2_addr_t* cf_array, int cf_max, int* cf_count) {
    // Must come before the size computation, where a negative count cast to size_t would become
    // huge.
    if (cf_max < 0) return BCM_E_PARAM;
    const size_t bytes = sizeof(bcm_l2_addr_t) * static_cast<size_t>(cf_max);
    // A request for zero records still allocates one byte, so a null result can only mean that
    // memory ran out.
    auto* scratch = static_cast<bcm_l2_addr_t*>(sal_alloc(bytes == 0 ? 1 : bytes, "bcmx_l2_conflict_get"));
    if (scratch == nullptr) return BCM_E_MEMORY;
    std::memset(scratch, 0, bytes);
    int answering = -1;
    int rv = bcmx_units_get(bcmx_get_rule::LAST_ERROR, [&](int unit) {
        return with_unit_record(unit, addr, [&](bcm_l2_addr_t& b) {
            int r = bcm_l2_conflict_get(unit, &b, scratch, cf_max, cf_count);
            // Remembers who answered, since the getter returns only the result code and the
            // records need their unit number. It also guards the copy below: cf_count is read only
            // after a success.
            if (r >= 0) answering = unit;
            return r;
        });
    });
    if (answering >= 0) {
        // The unit's count is bounded by the array it was given.
        const int n = *cf_count < cf_max ? *cf_count : cf_max;
        for (int i = 0; i < n; ++i) {
            bcmx_l2_addr_from_bcm(&cf_array[i], nullptr, &scratch[i]);
            // Set after the conversion, which clears the whole record. The conversion result is
            // ignored, so a conflict whose port has no logical port still takes its place in the
            // array.
            cf_array[i].unit = answering;
        }
    }
    sal_free(scratch);
    return rv;
}

int bcmx_l2_learn_limit_set(bcmx_l2_learn_limit_t* limit) {
    bcm_l2_learn_limit_t b{limit->flags, limit->vlan, limit->port, limit->trunk, limit->limit};
    if ((limit->flags & BCM_L2_LEARN_LIMIT_PORT) == 0) return bcmx_set<bcm_l2_learn_limit_set>(&b);
    return bcmx_lport_call(limit->port, BCM_E_PORT, [&](int unit, bcm_port_t port) {
        b.port = port;
        int r = bcm_l2_learn_limit_set(unit, &b);
        // Turns -16 into success, so the port form tolerates a unit lacking the feature just as
        // the all-units form above does.
        return r == BCM_E_UNAVAIL ? BCM_E_NONE : r;
    });
}

int bcmx_l2_learn_limit_get(bcmx_l2_learn_limit_t* limit) {
    return bcmx_units_get(bcmx_get_rule::LAST_ERROR, [&](int unit) {
        bcm_l2_learn_limit_t b{};
        b.flags = limit->flags;
        int r = bcm_l2_learn_limit_get(unit, &b);
        // The caller's record is overwritten only after a unit succeeds; failing units leave it
        // alone.
        if (r < 0) return r;
        *limit = bcmx_l2_learn_limit_t{b.flags, b.vlan, b.port, b.trunk, b.limit};
        if (b.flags & BCM_L2_LEARN_LIMIT_PORT) {
            limit->port = bcmx_unit_port_to_lport(unit, b.port);
            // A negative return sends the getter on to the next unit. The cast is there because
            // all returns of the lambda must agree on int.
            if (!bcmx_lport_valid(limit->port)) return static_cast<int>(BCM_E_PORT);
        }
        return r;
    });
}

void bcmx_l2_learn_limit_init(bcmx_l2_learn_limit_t* limit) {
    if (limit != nullptr) *limit = bcmx_l2_learn_limit_t{};
}

// Looks for the unit that holds the address and reports its port as native. A zero or negative
// answer moves on to the next unit, so lookup errors also end as -7.
int bcmx_l2_addr_native_get(const uint8_t* mac, uint16_t vid, bcmx_l2_addr_t* l2addr) {
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        const int unit = bcmx_unit_list[i];
        bcm_l2_addr_t b;
        if (bcm_l2_addr_get(unit, mac, vid, &b) < 0) continue;
        if (bcm_l2_port_native(unit, b.modid, b.port) > 0) return bcmx_l2_addr_from_bcm(l2addr, nullptr, &b);
    }
    return BCM_E_NOT_FOUND;
}

int bcmx_l2_addr_sync(bcmx_l2_addr_t* l2addr, bcmx_lplist_t* port_block) {
    bcmx_l2_addr_t scratch;
    // Only a gate: if no unit holds the address natively, nothing is written anywhere. The record
    // found goes to scratch and is not used further; the units receive the caller's own record.
    int rv = bcmx_l2_addr_native_get(l2addr->mac, l2addr->vid, &scratch);
    if (rv < 0) return rv;
    return bcmx_units_set(BCMX_SET_DEFAULT, BCM_E_NONE, [&](int unit) {
        bcm_l2_addr_t b;
        to_bcm(unit, &b, l2addr, port_block, false);
        return bcm_l2_addr_add(unit, &b);
    });
}

// The logical port only selects which unit's table is read. Its port number is ignored, so the
// entry returned may point at a different port.
int bcmx_l2_addr_port_get(bcmx_lport_t lport, const uint8_t* mac, uint16_t vid, bcmx_l2_addr_t* l2addr) {
    return bcmx_lport_call(lport, BCM_E_PORT, [&](int unit, bcm_port_t) {
        bcm_l2_addr_t b;
        int r = bcm_l2_addr_get(unit, mac, vid, &b);
        return r < 0 ? r : bcmx_l2_addr_from_bcm(l2addr, nullptr, &b);
    });
}
