// The L2 address table: record conversions, add, look-up and the deletes,
// ageing, BPDU addresses, the two-entry cache and change notification.
#include "switchapi/l2.h"

#include <cstring>

#include "chip/arl.h"
#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/mem.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/sal.h"
#include "switchapi/common.h"
#include "switchapi/robo_unit.h"
#include "switchapi/trunk.h"

namespace {

// Address-table entry fields of the memory services.
enum : uint32_t {
    ARL_F_MAC = 0x10000,
    ARL_F_VID = 0x10001,
    ARL_F_PORT = 0x10002,
    // Read in place of the port and priority when the entry's MAC is a group address.
    ARL_F_MCAST_INDEX = 0x10003,
    ARL_F_PRIORITY = 0x10006,
    ARL_F_VALID = 0x10007,
    ARL_F_STATIC = 0x10009,
    // Carries BCM_L2_HIT in both directions of the conversion.
    ARL_F_AGE = 0x1000a,
    // Read and written only on chips with the arl_mode_control feature.
    ARL_F_CONTROL = 0x1000b,
};
// Driver operation flags.
enum : uint32_t {
    // Passed to the insert, delete and search services alike.
    OP_BY_KEY = 0x6,  // by MAC and VID
    OP_BY_PORT = 0x08,
    OP_BY_VLAN = 0x10,
    // Added to a delete when static entries are to go as well; bcm_robo_l2_addr_delete adds it
    // every time.
    OP_STATIC = 0x40,
    // Added to an insert when the caller sets BCM_L2_REPLACE_DYNAMIC.
    OP_REPLACE = 0x1000,
};
// Values of the CONTROL field.
enum : uint32_t {
    // The field holds one of these values at a time, so an entry cannot both discard and copy.
    ARL_CONTROL_NONE = 0,
    ARL_CONTROL_DISCARD_DEST = 1,
    ARL_CONTROL_DISCARD_SRC = 2,
    ARL_CONTROL_COPY_TO_CPU = 3,
};
// Address types of the MAC services.
enum : uint32_t {
    // The BPDU type is addressed with an index as well; the two reserved types stand for one cache
    // slot each.
    MAC_TYPE_BPDU = 1,
    MAC_TYPE_RESERVED0 = 2,
    MAC_TYPE_RESERVED1 = 3,
};

// Size of each entry buffer in this file. _bcm_robo_l2_to_arl clears this many words, so a shorter
// buffer would be overrun.
constexpr int ARL_ENTRY_WORDS = 3;
constexpr int L2_CB_MAX = 3;
// Has to agree with the indexes cache_type accepts, because bcm_robo_l2_cache_delete_all loops up
// to it.
constexpr int L2_CACHE_SIZE = 2;
// The standard bridge group address to which spanning tree BPDUs are sent.
const uint8_t BPDU_MAC[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00};
const char* const FILE_NAME = "l2";

// A null fn marks a free slot, so a registered callback must not be null.
struct l2_cb_entry {
    bcm_l2_addr_callback_t fn;
    void* fn_data;
};

// The unit's low-level change callback: always the dispatcher while set.
bcm_l2_addr_callback_t _bcm_l2_cbs[BCM_UNITS_MAX];
// Stays null even while the dispatcher is attached; the dispatcher takes each callback's data from
// l2_cbs instead.
void* _bcm_l2_cb_data[BCM_UNITS_MAX];

// Removing a callback leaves a hole, so the used slots need not be the first count ones. Walk the
// whole array and skip null entries.
struct l2_cb_table {
    l2_cb_entry entry[L2_CB_MAX];
    int count;
};
l2_cb_table l2_cbs[BCM_UNITS_MAX];

// Guards the callback tables and the low-level slots; the dispatcher copies
// the slots under it and calls them after releasing it.
sal_mutex_t l2_cb_lock() {
    // A function-local static is created once, on first use, even if two threads arrive together.
    static sal_mutex_t m = sal_mutex_create("bcm_l2_cb");
    return m;
}

// Decides whether entries have a usable CONTROL field. Both conversions ask it, so they agree on
// the format.
bool arl_mode_control(int unit) { return soc_feature(unit, soc_feature_arl_mode_control); }

// For fields that fit in one word; the upper word of the service's two-word value is sent as zero.
// The MAC needs both words and has its own helper below.
int fset(int unit, uint32_t* e, uint32_t field, uint32_t value) {
    uint32_t v[2] = {value, 0};
    return DRV_SERVICES(unit)->mem_field_set(unit, DRV_MEM_ARL, field, e, v);
}
// The service's status is not passed on. Since v starts at zero, a read that stores nothing gives
// 0.
uint32_t fget(int unit, uint32_t* e, uint32_t field) {
    uint32_t v[2] = {0, 0};
    DRV_SERVICES(unit)->mem_field_get(unit, DRV_MEM_ARL, field, e, v);
    return v[0];
}
int mac_set(int unit, uint32_t* e, const uint8_t* mac) {
    uint32_t v[2];
    mem_mac_to_field(mac, v);
    return DRV_SERVICES(unit)->mem_field_set(unit, DRV_MEM_ARL, ARL_F_MAC, e, v);
}
void mac_get(int unit, uint32_t* e, uint8_t* mac) {
    uint32_t v[2] = {0, 0};
    DRV_SERVICES(unit)->mem_field_get(unit, DRV_MEM_ARL, ARL_F_MAC, e, v);
    mem_field_to_mac(v, mac);
}

// Builds the key entry of a MAC and VID.
int key_entry(int unit, const uint8_t* mac, bcm_vlan_t vid, uint32_t flags, uint32_t* e) {
    // Going through a full record encodes the MAC and VID exactly as bcm_robo_l2_addr_add does, so
    // a key matches what was inserted. Port and priority keep the record's defaults.
    bcm_l2_addr_t rec;
    bcm_l2_addr_init(&rec, mac, vid);
    rec.flags = flags;
    return _bcm_robo_l2_to_arl(unit, e, &rec);
}

// ---------------------------------------------------------------- notification

void l2_dispatcher(int unit, bcm_l2_addr_t* l2addr, int insert, void*) {
    // The table is copied under the lock and the callbacks run without it, so a callback may
    // register or unregister without blocking on itself.
    l2_cb_entry copy[L2_CB_MAX];
    {
        sal_mutex_guard g(l2_cb_lock());
        std::memcpy(copy, l2_cbs[unit].entry, sizeof copy);
    }
    // An entry unregistered after the copy can still receive this event, so its data must outlive
    // the call in progress.
    for (const l2_cb_entry& c : copy) {
        if (c.fn) c.fn(unit, l2addr, insert, c.fn_data);
    }
}

// Called by the driver's address-table change registry.
void l2_arl_adapter(int unit, uint32_t* old_entry, uint32_t* new_entry, void*) {
    if (unit < 0 || unit >= BCM_UNITS_MAX) return;
    bcm_l2_addr_callback_t cb;
    void* cb_data;
    {
        sal_mutex_guard g(l2_cb_lock());
        cb = _bcm_l2_cbs[unit];
        cb_data = _bcm_l2_cb_data[unit];
    }
    // With no callback registered the event ends here, before any entry is converted.
    if (!cb) return;
    bcm_l2_addr_t old_rec{}, new_rec{};
    if (old_entry) _bcm_robo_l2_from_arl(unit, &old_rec, old_entry);
    if (new_entry) _bcm_robo_l2_from_arl(unit, &new_rec, new_entry);
    // Two entries mean an address moved, an old one alone means it was removed, a new one alone
    // that it was added.
    if (old_entry && new_entry) {
        // Gathers the move's flags first and gives them to both records, so either one tells the
        // whole story. If both ends are native, each record carries BCM_L2_MOVED with both the
        // FROM and TO flags, plus its own BCM_L2_NATIVE.
        uint32_t m = BCM_L2_MOVED;
        // Only a positive answer counts as native; an error code is treated as not native.
        if (bcm_l2_port_native(unit, old_rec.modid, old_rec.port) > 0) {
            old_rec.flags |= BCM_L2_NATIVE;
            m |= BCM_L2_MOVED_FROM_NATIVE;
        }
        if (bcm_l2_port_native(unit, new_rec.modid, new_rec.port) > 0) {
            new_rec.flags |= BCM_L2_NATIVE;
            m |= BCM_L2_MOVED_TO_NATIVE;
        }
        old_rec.flags |= m;
        new_rec.flags |= m;
    } else if (old_entry) {
        if (bcm_l2_port_native(unit, old_rec.modid, old_rec.port) > 0) old_rec.flags |= BCM_L2_NATIVE;
    } else if (new_entry) {
        if (bcm_l2_port_native(unit, new_rec.modid, new_rec.port) > 0) new_rec.flags |= BCM_L2_NATIVE;
    }
    // The removal is reported before the addition. For a move from port 3 to port 5, callbacks see
    // port 3 with insert 0, then port 5 with insert 1. In the other order, a listener keyed by MAC
    // and VID would drop the address it had just added.
    if (old_entry) cb(unit, &old_rec, 0, cb_data);
    if (new_entry) cb(unit, &new_rec, 1, cb_data);
}

// Attaches and detaches the dispatcher as the unit's low-level callback
// (callers hold the callback lock).
void l2_cb_attach(int unit) {
    // Attaching twice trips these asserts, so bcm_robo_l2_addr_register looks at the slot first.
    SOC_ASSERT(_bcm_l2_cbs[unit] == nullptr, FILE_NAME);
    SOC_ASSERT(_bcm_l2_cb_data[unit] == nullptr, FILE_NAME);
    _bcm_l2_cbs[unit] = l2_dispatcher;
    _bcm_l2_cb_data[unit] = nullptr;
}
// The reverse of l2_cb_attach, and just as strict: calling it with no dispatcher attached trips
// the assert, so callers test for that beforehand.
void l2_cb_detach(int unit) {
    SOC_ASSERT(_bcm_l2_cbs[unit] == l2_dispatcher, FILE_NAME);
    SOC_ASSERT(_bcm_l2_cb_data[unit] == nullptr, FILE_NAME);
    _bcm_l2_cbs[unit] = nullptr;
    _bcm_l2_cb_data[unit] = nullptr;
}

// Gives every BPDU slot of the chip the same address. A count of 0 means no slots, which is
// success with nothing written.
int bpdu_default_setup(int unit) {
    int count = bcm_l2_bpdu_count(unit);
    if (count < 0) return count;
    for (int i = 0; i < count; i++) {
        int rv = bcm_l2_bpdu_set(unit, i, BPDU_MAC);
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

// A trunk's members as the trunk family's record holds them.
using l2_trunk_info = bcm_trunk_add_info_t;

// Has three kinds of result: 0 with info filled in, 1 when the trunk does not exist, and a
// negative code on failure. Callers turn the 1 into success, so deleting the addresses of a
// missing trunk is no error.
int trunk_members(int unit, int tid, l2_trunk_info* info) {
    if (tid == -1) return BCM_E_PARAM;
    *info = l2_trunk_info{};
    int rv = bcm_trunk_get(unit, tid, info);
    if (rv == BCM_E_NOT_FOUND) return 1;  // nothing to delete
    // Other failures of the trunk call are folded into one code, so the original reason is not
    // visible to the caller.
    if (rv < 0) return BCM_E_INTERNAL;
    // An existing trunk without members is an error, unlike a missing trunk.
    if (info->num_ports <= 0) return BCM_E_UNAVAIL;
    // Bounds the callers' loops over member_ports.
    if (info->num_ports > 8) return BCM_E_INTERNAL;
    return BCM_E_NONE;
}

}  // namespace

// ---------------------------------------------------------------- conversions

void bcm_l2_addr_init(bcm_l2_addr_t* l2addr, const uint8_t* mac, bcm_vlan_t vid) {
    *l2addr = bcm_l2_addr_t{};
    // Reads 6 bytes, so mac must not be null. The record was reset just before, which leaves the
    // other fields at their defaults.
    std::memcpy(l2addr->mac, mac, 6);
    l2addr->vid = vid;
}

// Builds the entry from nothing, so earlier contents of e do not matter. On failure e may be
// partly filled and must not be used. Look-ups and deletes build their keys here too.
int _bcm_robo_l2_to_arl(int unit, uint32_t* e, const bcm_l2_addr_t* l2addr) {
    std::memset(e, 0, ARL_ENTRY_WORDS * sizeof(uint32_t));
    soc_cm_debug(DK_ARL, "in _bcm_robo_l2_to_arl, unit is %d\n", unit);
    const uint32_t f = l2addr->flags;
    // The entry has no field to hold these two requests, so they are refused before anything is
    // encoded.
    if (f & (BCM_L2_L3LOOKUP | BCM_L2_TRUNK_MEMBER)) return BCM_E_UNAVAIL;
    const bool ctl = arl_mode_control(unit);
    // Without the CONTROL field a discard or copy request could not be stored. Refusing it keeps
    // the caller from believing it took effect.
    if (!ctl && (f & (BCM_L2_DISCARD_SRC | BCM_L2_DISCARD_DEST | BCM_L2_COPY_TO_CPU))) return BCM_E_UNAVAIL;
    int rv = mac_set(unit, e, l2addr->mac);
    if (rv < 0) return rv;
    if ((rv = fset(unit, e, ARL_F_VID, l2addr->vid)) < 0) return rv;
    if ((rv = fset(unit, e, ARL_F_PRIORITY, uint32_t(l2addr->cos_dst))) < 0) return rv;
    if (f & BCM_L2_STATIC) {
        soc_cm_debug(DK_ARL, "\t Static flags set in l2addr\n");
        if ((rv = fset(unit, e, ARL_F_STATIC, 1)) < 0) return rv;
    }
    // Set in each entry built here, search and delete keys included.
    if ((rv = fset(unit, e, ARL_F_VALID, 1)) < 0) return rv;
    if (f & BCM_L2_HIT) {
        soc_cm_debug(DK_ARL, "\t Age flags set in l2addr\n");
        if ((rv = fset(unit, e, ARL_F_AGE, 1)) < 0) return rv;
    }
    if (ctl) {
        // With several of these flags set, the first in this order wins: discard by destination,
        // discard by source, copy to CPU. DISCARD_DEST with COPY_TO_CPU stores 1 and reads back as
        // DISCARD_DEST alone.
        uint32_t c = ARL_CONTROL_NONE;
        if (f & BCM_L2_DISCARD_DEST) {
            c = ARL_CONTROL_DISCARD_DEST;
        } else if (f & BCM_L2_DISCARD_SRC) {
            c = ARL_CONTROL_DISCARD_SRC;
        } else if (f & BCM_L2_COPY_TO_CPU) {
            c = ARL_CONTROL_COPY_TO_CPU;
        }
        soc_cm_debug(DK_ARL, "\t arl_control flags set in l2addr %x\n", c);
        if ((rv = fset(unit, e, ARL_F_CONTROL, c)) < 0) return rv;
    }
    soc_cm_debug(DK_ARL, "in _bcm_robo_l2_to_arl, port is %d\n", l2addr->port);
    if ((rv = fset(unit, e, ARL_F_PORT, uint32_t(l2addr->port))) < 0) return rv;
    return BCM_E_NONE;
}

int _bcm_robo_l2_from_arl(int unit, bcm_l2_addr_t* l2addr, uint32_t* e) {
    *l2addr = bcm_l2_addr_t{};
    // The MAC is read first because it decides below how the rest of the entry is understood.
    mac_get(unit, e, l2addr->mac);
    const uint8_t* m = l2addr->mac;
    soc_cm_debug(DK_ARL, "in _bcm_robo_l2_from_arl ,        mac  is %02x-%02x-%02x-%02x-%02x-%02x \n", m[0], m[1],
                 m[2], m[3], m[4], m[5]);
    l2addr->vid = bcm_vlan_t(fget(unit, e, ARL_F_VID));
    soc_cm_debug(DK_ARL, "in _bcm_robo_l2_from_arl, l2addr->vid is %d\n", l2addr->vid);
    if (fget(unit, e, ARL_F_STATIC)) l2addr->flags |= BCM_L2_STATIC;
    // The lowest bit of the first byte marks a group address: 01-80-C2-00-00-00 has it,
    // 02-00-00-00-00-01 does not. For a group address the function returns early, so port,
    // priority, hit and control flags keep their defaults.
    if (m[0] & 0x01) {
        l2addr->flags |= BCM_L2_MCAST;
        l2addr->l2mc_index = int(fget(unit, e, ARL_F_MCAST_INDEX));
        soc_cm_debug(DK_ARL, "in _bcm_robo_l2_from_arl, l2mc_index is %d\n", l2addr->l2mc_index);
        return BCM_E_NONE;
    }
    l2addr->port = int(fget(unit, e, ARL_F_PORT));
    l2addr->cos_dst = int(fget(unit, e, ARL_F_PRIORITY));
    if (fget(unit, e, ARL_F_AGE)) l2addr->flags |= BCM_L2_HIT;
    if (arl_mode_control(unit)) {
        // One value yields at most one flag, and an unknown value adds none.
        switch (fget(unit, e, ARL_F_CONTROL)) {
        case ARL_CONTROL_DISCARD_DEST: l2addr->flags |= BCM_L2_DISCARD_DEST; break;
        case ARL_CONTROL_DISCARD_SRC: l2addr->flags |= BCM_L2_DISCARD_SRC; break;
        case ARL_CONTROL_COPY_TO_CPU: l2addr->flags |= BCM_L2_COPY_TO_CPU; break;
        default: break;
        }
    }
    soc_cm_debug(DK_ARL, "in _bcm_robo_l2_from_arl, port is %d cos_dst %x\n", l2addr->port, l2addr->cos_dst);
    return BCM_E_NONE;
}

// ---------------------------------------------------------------- operations

int bcm_robo_l2_addr_add(int unit, bcm_l2_addr_t* l2addr) {
    api_trace(DK_ARL, "bcm_robo_l2_addr_add");
    if (!l2addr) return BCM_E_PARAM;
    uint32_t e[ARL_ENTRY_WORDS];
    // Flags the chip cannot store are rejected here, before the table is touched.
    int rv = _bcm_robo_l2_to_arl(unit, e, l2addr);
    if (rv < 0) return rv;
    soc_cm_debug(DK_ARL, "in bcm_robo_l2_addr_add , arl_entry is 0x%x,0x%x,0x%x\n", e[2], e[1], e[0]);
    uint32_t flags = OP_BY_KEY;
    // This flag travels in the operation word and not in the entry, which is why the conversion
    // ignores it.
    if (l2addr->flags & BCM_L2_REPLACE_DYNAMIC) {
        soc_cm_debug(DK_ARL, "BCM API : bcm_robo_l2_addr_add()..BCM_L2_REPLACE_DYNAMIC\n");
        flags |= OP_REPLACE;
    }
    rv = DRV_SERVICES(unit)->mem_insert(unit, DRV_MEM_ARL, e, flags);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_l2_addr_delete(int unit, const uint8_t* mac, bcm_vlan_t vid) {
    api_trace(DK_ARL, "bcm_robo_l2_addr_delete");
    if (!mac) return BCM_E_PARAM;
    uint32_t e[ARL_ENTRY_WORDS];
    int rv = key_entry(unit, mac, vid, 0, e);
    if (rv < 0) return rv;
    // Takes static entries as well, with no flag for the caller to say otherwise. The service's
    // result is returned unchanged.
    return DRV_SERVICES(unit)->mem_delete(unit, DRV_MEM_ARL, e, OP_BY_KEY | OP_STATIC);
}

int bcm_robo_l2_addr_get(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_l2_addr_t* l2addr) {
    api_trace(DK_ARL, "bcm_robo_l2_addr_get");
    if (!mac || !l2addr) return BCM_E_PARAM;
    // Key and result have separate buffers, so the found entry does not overwrite the key.
    uint32_t key[ARL_ENTRY_WORDS], found[ARL_ENTRY_WORDS] = {0, 0, 0};
    int rv = key_entry(unit, mac, vid, 0, key);
    if (rv < 0) return rv;
    rv = DRV_SERVICES(unit)->mem_search(unit, DRV_MEM_ARL, key, found, nullptr, OP_BY_KEY);
    // BCM_E_EXISTS is how the search reports a hit. With any other result l2addr is left
    // untouched.
    if (rv != BCM_E_EXISTS) return rv;
    _bcm_robo_l2_from_arl(unit, l2addr, found);
    return BCM_E_NONE;
}

namespace {

// Removes all matching entries with one service call. The op bits say which fields of e to match,
// so a field left at zero without its bit is no criterion. VLAN 10 and port 3 with
// BCM_L2_DELETE_STATIC gives op 0x10 | 0x08 | 0x40 = 0x58.
int delete_by_keys(int unit, bool by_vlan, bcm_vlan_t vid, bool by_port, bcm_port_t port, uint32_t flags) {
    uint32_t e[ARL_ENTRY_WORDS] = {0, 0, 0};
    uint32_t op = 0;
    int rv;
    if (by_vlan) {
        if ((rv = fset(unit, e, ARL_F_VID, vid)) < 0) return rv;
        op |= OP_BY_VLAN;
    }
    if (by_port) {
        if ((rv = fset(unit, e, ARL_F_PORT, uint32_t(port))) < 0) return rv;
        op |= OP_BY_PORT;
    }
    if (flags & BCM_L2_DELETE_STATIC) op |= OP_STATIC;
    return DRV_SERVICES(unit)->mem_delete(unit, DRV_MEM_ARL, e, op);
}

}  // namespace

// The module number is unnamed and has no effect; the trunk deletes pass -1 for it.
int bcm_robo_l2_addr_delete_by_port(int unit, int, bcm_port_t port, uint32_t flags) {
    api_trace(DK_ARL, "bcm_robo_l2_addr_delete_by_port");
    return delete_by_keys(unit, false, 0, true, port, flags);
}

int bcm_robo_l2_addr_delete_by_vlan(int unit, bcm_vlan_t vid, uint32_t flags) {
    api_trace(DK_ARL, "bcm_robo_l2_addr_delete_by_vlan");
    return delete_by_keys(unit, true, vid, false, 0, flags);
}

// Entries must match both the VLAN and the port.
int bcm_robo_l2_addr_delete_by_vlan_port(int unit, bcm_vlan_t vid, int, bcm_port_t port, uint32_t flags) {
    api_trace(DK_ARL, "bcm_robo_l2_addr_delete_by_vlan_port");
    return delete_by_keys(unit, true, vid, true, port, flags);
}

// The table is keyed by MAC and VID together, so the address is deleted once per VLAN. With n =
// 4096 that is 4095 deletes, for VIDs 1 to 4095.
int bcm_robo_l2_addr_delete_by_mac(int unit, const uint8_t* mac, uint32_t flags) {
    if (!mac) return BCM_E_PARAM;
    uint32_t n = 0;
    int rv = DRV_SERVICES(unit)->dev_prop_get(unit, DRV_DEV_PROP_VLAN_ENTRY_NUM, &n);
    if (rv < 0) return rv;
    soc_cm_debug(DK_ARL, "BCM API : bcm_robo_l2_addr_delete_by_mac()..\n vlan_count=%d\n", int(n));
    // Compares the whole flags value, not one bit, so BCM_L2_DELETE_STATIC has to be passed on its
    // own.
    const bool with_static = flags == BCM_L2_DELETE_STATIC;
    for (uint32_t vid = 1; vid < n; vid++) {
        soc_cm_debug(DK_ARL, "ARL_DEL: MAC=%02x:%02x:%02x:%02x:%02x:%02x, VID=0x%x\n", mac[0], mac[1], mac[2], mac[3],
                     mac[4], mac[5], vid);
        uint32_t e[ARL_ENTRY_WORDS];
        rv = key_entry(unit, mac, bcm_vlan_t(vid), with_static ? uint32_t(BCM_L2_STATIC) : 0u, e);
        // A key that cannot be built ends the loop; VLANs already handled stay deleted.
        if (rv < 0) return rv;
        rv = DRV_SERVICES(unit)->mem_delete(unit, DRV_MEM_ARL, e, with_static ? OP_BY_KEY | OP_STATIC : OP_BY_KEY);
        soc_cm_debug(DK_ARL, "bcm_robo_l2_addr_delete_by_mac(): mem_delete()=%d\n", rv);
        // Most VLANs may well not hold the address, so not found is expected. Other failures are
        // logged and the loop goes on to the next VID.
        if (rv != 0 && rv != BCM_E_NOT_FOUND) {
            soc_cm_debug(DK_WARN, "Warnning: bcm_l2_addr_delete_by_mac(),\n\t >>%s\n", soc_errmsg(rv));
        }
    }
    return BCM_E_NONE;
}

// Works like bcm_robo_l2_addr_delete_by_mac but looks each VLAN's entry up first, because the port
// is not part of the key.
int bcm_robo_l2_addr_delete_by_mac_port(int unit, const uint8_t* mac, int, bcm_port_t port, uint32_t flags) {
    if (!mac) return BCM_E_PARAM;
    uint32_t n = 0;
    int rv = DRV_SERVICES(unit)->dev_prop_get(unit, DRV_DEV_PROP_VLAN_ENTRY_NUM, &n);
    if (rv < 0) return rv;
    soc_cm_debug(DK_ARL, "BCM API : bcm_robo_l2_addr_delete_by_mac_port()..\n vlan_count=%d\n", int(n));
    const bool with_static = flags == BCM_L2_DELETE_STATIC;
    for (uint32_t vid = 1; vid < n; vid++) {
        uint32_t key[ARL_ENTRY_WORDS], found[ARL_ENTRY_WORDS] = {0, 0, 0};
        rv = key_entry(unit, mac, bcm_vlan_t(vid), with_static ? uint32_t(BCM_L2_STATIC) : 0u, key);
        if (rv < 0) return rv;
        rv = DRV_SERVICES(unit)->mem_search(unit, DRV_MEM_ARL, key, found, nullptr, OP_BY_KEY);
        if (rv == BCM_E_EXISTS) {
            uint32_t p[2] = {0, 0};
            rv = DRV_SERVICES(unit)->mem_field_get(unit, DRV_MEM_ARL, ARL_F_PORT, found, p);
            if (rv < 0) return rv;
            // The address was learned or set on another port in this VLAN, so that entry stays.
            if (p[0] != uint32_t(port)) continue;
            // Deletes with the key, not the found entry; MAC and VID are enough to identify it.
            rv = DRV_SERVICES(unit)->mem_delete(unit, DRV_MEM_ARL, key,
                                                with_static ? OP_BY_KEY | OP_STATIC : OP_BY_KEY);
            soc_cm_debug(DK_ARL, "bcm_robo_l2_addr_delete_by_mac(): mem_delete()=%d\n", rv);
            soc_cm_debug(DK_ARL, "ARL_DEL: MAC=%02x:%02x:%02x:%02x:%02x:%02x, VID=0x%x, port=0x%x\n", mac[0], mac[1],
                         mac[2], mac[3], mac[4], mac[5], vid, uint32_t(port));
        } else if (rv != 0 && rv != BCM_E_NOT_FOUND) {
            soc_cm_debug(DK_WARN, "Warnning: bcm_l2_addr_delete_by_mac(),\n\t >>%s\n", soc_errmsg(rv));
        }
    }
    return BCM_E_NONE;
}

// Works through the trunk's members, deleting the addresses on each port. The first failure stops
// it, and ports already done are not restored.
int bcm_robo_l2_addr_delete_by_trunk(int unit, int tid, uint32_t flags) {
    api_trace(DK_ARL, "bcm_robo_l2_addr_delete_by_trunk");
    l2_trunk_info info;
    int rv = trunk_members(unit, tid, &info);
    // A positive result means there is no such trunk, hence nothing to delete.
    if (rv != BCM_E_NONE) return rv > 0 ? BCM_E_NONE : rv;
    for (int i = 0; i < info.num_ports; i++) {
        rv = bcm_l2_addr_delete_by_port(unit, -1, info.member_ports[i], flags);
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

int bcm_robo_l2_addr_delete_by_vlan_trunk(int unit, bcm_vlan_t vid, int tid, uint32_t flags) {
    api_trace(DK_ARL, "bcm_robo_l2_addr_delete_by_vlan_trunk");
    l2_trunk_info info;
    int rv = trunk_members(unit, tid, &info);
    if (rv != BCM_E_NONE) return rv > 0 ? BCM_E_NONE : rv;
    for (int i = 0; i < info.num_ports; i++) {
        // Same walk over the members as above, narrowed to one VLAN.
        rv = bcm_l2_addr_delete_by_vlan_port(unit, vid, -1, info.member_ports[i], flags);
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

// Looks for an entry with the same MAC and VID. There is one slot to fill at most, whatever cf_max
// says.
int bcm_robo_l2_conflict_get(int unit, bcm_l2_addr_t* addr, bcm_l2_addr_t* cf_array, int cf_max, int* cf_count) {
    if (!addr || !cf_count) return BCM_E_PARAM;
    uint32_t key[ARL_ENTRY_WORDS], found[ARL_ENTRY_WORDS] = {0, 0, 0};
    int rv = _bcm_robo_l2_to_arl(unit, key, addr);
    if (rv < 0) return rv;
    *cf_count = 0;
    rv = DRV_SERVICES(unit)->mem_search(unit, DRV_MEM_ARL, key, found, nullptr, OP_BY_KEY);
    // Without room in the array the count stays 0 even when an entry exists, so callers who want
    // an answer must pass at least one element.
    if (rv == BCM_E_EXISTS && cf_max > 0 && cf_array) {
        _bcm_robo_l2_from_arl(unit, &cf_array[0], found);
        *cf_count = 1;
        soc_cm_debug(DK_ARL, "bcm_robo_l2_conflict_get ,conflict entry is 0x%x,0x%x,0x%x\n", found[2], found[1],
                     found[0]);
    }
    return BCM_E_NONE;
}

// Adds a callback to the unit's table. Registering the same callback and data twice takes two
// slots, and both are called for each change.
int bcm_robo_l2_addr_register(int unit, bcm_l2_addr_callback_t callback, void* userdata) {
    api_trace(DK_ARL, "bcm_robo_l2_addr_register");
    if (unit < 0 || unit >= BCM_UNITS_MAX) return BCM_E_UNIT;
    sal_mutex_guard g(l2_cb_lock());
    l2_cb_table& t = l2_cbs[unit];
    // The first registration switches the low-level slot to the dispatcher; from then on
    // l2_arl_adapter converts and forwards changes.
    if (t.count == 0 && _bcm_l2_cbs[unit] == nullptr) l2_cb_attach(unit);
    // A fourth callback is turned away here, as the table has three slots.
    if (t.count >= L2_CB_MAX) return BCM_E_MEMORY;
    // Takes the first free slot, which may be a hole left by an earlier removal.
    for (l2_cb_entry& c : t.entry) {
        if (c.fn == nullptr) {
            c.fn = callback;
            c.fn_data = userdata;
            t.count++;
            return BCM_E_NONE;
        }
    }
    return BCM_E_MEMORY;
}

// Both callback and userdata must match. Removes each matching slot, so a pair registered twice
// disappears in one call; a pair that is not found still gives BCM_E_NONE.
int bcm_robo_l2_addr_unregister(int unit, bcm_l2_addr_callback_t callback, void* userdata) {
    api_trace(DK_ARL, "bcm_robo_l2_addr_unregister");
    if (unit < 0 || unit >= BCM_UNITS_MAX) return BCM_E_UNIT;
    sal_mutex_guard g(l2_cb_lock());
    l2_cb_table& t = l2_cbs[unit];
    bool matched = false;
    for (l2_cb_entry& c : t.entry) {
        if (c.fn != nullptr && c.fn == callback && c.fn_data == userdata) {
            c = l2_cb_entry{};
            t.count--;
            matched = true;
        }
    }
    // Detaches only when this call removed the last callback. Without the matched test, a call on
    // an empty table would trip the assert in l2_cb_detach.
    if (matched && t.count == 0) l2_cb_detach(unit);
    return BCM_E_NONE;
}

int bcm_robo_l2_age_timer_set(int unit, int age_seconds) {
    api_trace(DK_ARL, "bcm_robo_l2_age_timer_set");
    const drv_services_t* sv = DRV_SERVICES(unit);
    uint32_t max = 0;
    int rv = sv->dev_prop_get(unit, DRV_DEV_PROP_AGE_TIMER_MAX_S, &max);
    if (rv < 0) return rv;
    // The unsigned comparison also catches negative values: -1 becomes 4294967295 and exceeds the
    // chip's maximum.
    if (uint32_t(age_seconds) > max) return BCM_E_PARAM;
    // Zero seconds turns ageing off; 300 turns it on with a 300 second limit.
    rv = sv->age_timer_set(unit, age_seconds > 0 ? 1 : 0, uint32_t(age_seconds));
    return rv < 0 ? rv : BCM_E_NONE;
}

// Reports 0 while ageing is off, whatever age the chip still holds, so the value can be handed
// back to bcm_l2_age_timer_set.
int bcm_robo_l2_age_timer_get(int unit, int* age_seconds) {
    api_trace(DK_ARL, "bcm_robo_l2_age_timer_get");
    if (!age_seconds) return BCM_E_PARAM;
    uint32_t enable = 0, age = 0;
    int rv = DRV_SERVICES(unit)->age_timer_get(unit, &enable, &age);
    if (rv < 0) return rv;
    *age_seconds = enable ? int(age) : 0;
    return BCM_E_NONE;
}

// A negative result is an error, 0 says the chip has no BPDU slots, and valid indexes run up to
// the count minus one.
int bcm_robo_l2_bpdu_count(int unit) {
    api_trace(DK_ARL, "bcm_robo_l2_bpdu_count");
    uint32_t n = 0;
    int rv = DRV_SERVICES(unit)->dev_prop_get(unit, DRV_DEV_PROP_BPDU_NUM, &n);
    return rv < 0 ? rv : int(n);
}

int bcm_robo_l2_bpdu_set(int unit, int index, const uint8_t* mac) {
    api_trace(DK_ARL, "bcm_robo_l2_bpdu_set");
    int count = bcm_l2_bpdu_count(unit);
    if (count < 0) return count;
    // Having no slots at all is reported differently from a bad index.
    if (count == 0) return BCM_E_UNAVAIL;
    if (index < 0 || index >= count || !mac) return BCM_E_PARAM;
    // The service gets a local copy, so the caller's address can stay const.
    uint8_t m[6];
    std::memcpy(m, mac, 6);
    int rv = DRV_SERVICES(unit)->mac_set(unit, 0, MAC_TYPE_BPDU, m, uint32_t(index));
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_l2_bpdu_get(int unit, int index, uint8_t* mac) {
    api_trace(DK_ARL, "bcm_robo_l2_bpdu_get");
    int count = bcm_l2_bpdu_count(unit);
    if (count < 0) return count;
    if (count == 0) return BCM_E_UNAVAIL;
    if (index < 0 || index >= count || !mac) return BCM_E_PARAM;
    soc_pbmp_t bmp = 0;
    // The index is the second argument here but the last one in mac_set. The port bitmap is
    // fetched because the call asks for it, then dropped.
    int rv = DRV_SERVICES(unit)->mac_get(unit, uint32_t(index), MAC_TYPE_BPDU, &bmp, mac);
    return rv < 0 ? rv : BCM_E_NONE;
}

// Nothing here ends the freeze; the caller has to follow up with bcm_l2_addr_thaw.
int bcm_robo_l2_addr_freeze(int unit) {
    soc_cm_debug(DK_ARL, "BCM API : bcm_robo_l2_addr_freeze().\n");
    int rv = soc_arl_freeze(unit);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_l2_addr_thaw(int unit) {
    soc_cm_debug(DK_ARL, "BCM API : bcm_robo_l2_addr_thaw().\n");
    int rv = soc_arl_thaw(unit);
    return rv < 0 ? rv : BCM_E_NONE;
}

// Starts with ageing off and an empty table. Callbacks in l2_cbs are kept, unlike in
// bcm_robo_l2_clear.
int bcm_robo_l2_init(int unit) {
    int rv = bcm_l2_age_timer_set(unit, 0);
    if (rv < 0) return rv;
    bcm_l2_detach(unit);
    // The result is not checked, so a chip without usable BPDU slots still initialises.
    bpdu_default_setup(unit);
    // The adapter is taken off before the table is wiped, so listeners are not told of removals
    // caused by the wipe. It also keeps a repeated init from registering the adapter twice.
    soc_robo_arl_unregister(unit, l2_arl_adapter, nullptr);
    rv = DRV_SERVICES(unit)->mem_clear(unit, DRV_MEM_ARL);
    if (rv < 0) return rv;
    rv = soc_robo_arl_register(unit, l2_arl_adapter, nullptr);
    return rv < 0 ? rv : BCM_E_NONE;
}

// Also forgets every registered callback, so users of address notification have to register again.
int bcm_robo_l2_clear(int unit) {
    bcm_l2_detach(unit);
    api_trace(DK_ARL, "bcm_robo_l2_clear");
    soc_robo_arl_unregister(unit, l2_arl_adapter, nullptr);
    int rv = DRV_SERVICES(unit)->mem_clear(unit, DRV_MEM_MARL);
    if (rv < 0) return rv;
    rv = soc_robo_arl_register(unit, l2_arl_adapter, nullptr);
    if (rv < 0) return rv;
    if (unit >= 0 && unit < BCM_UNITS_MAX) {
        sal_mutex_guard g(l2_cb_lock());
        // Tested first because l2_cb_detach asserts that the dispatcher is attached. Slot and
        // table are emptied under one lock, so they cannot disagree.
        if (_bcm_l2_cbs[unit] != nullptr) l2_cb_detach(unit);
        l2_cbs[unit] = l2_cb_table{};
    }
    return BCM_E_NONE;
}

// bcm_robo_l2_init and bcm_robo_l2_clear call detach and ignore its answer, so this does not stop
// them.
int bcm_robo_l2_detach(int) { return BCM_E_UNAVAIL; }

namespace {

int cache_unit_check(int unit) { return SOC_UNIT_VALID(unit) ? BCM_E_NONE : BCM_E_UNIT; }

// Maps cache index 0 to address type 2 and index 1 to type 3; any other index is refused.
int cache_type(int index, uint32_t* type) {
    if (index == 0) {
        *type = MAC_TYPE_RESERVED0;
    } else if (index == 1) {
        *type = MAC_TYPE_RESERVED1;
    } else {
        return BCM_E_PARAM;
    }
    return BCM_E_NONE;
}

}  // namespace

int bcm_robo_l2_cache_size_get(int unit, int* size) {
    api_trace(DK_ARL, "bcm_robo_l2_cache_size_get");
    if (int rv = cache_unit_check(unit); rv < 0) return rv;
    if (!size) return BCM_E_PARAM;
    *size = L2_CACHE_SIZE;
    return BCM_E_NONE;
}

int bcm_robo_l2_cache_set(int unit, int index, bcm_l2_cache_addr_t* addr) {
    api_trace(DK_ARL, "bcm_robo_l2_cache_set");
    if (int rv = cache_unit_check(unit); rv < 0) return rv;
    if (!addr) return BCM_E_PARAM;
    // Exactly this flag is accepted, neither none nor others beside it. The test comes before the
    // index, so bad flags with a bad index give BCM_E_UNAVAIL.
    if (addr->flags != BCM_L2_CACHE_VALID) return BCM_E_UNAVAIL;
    uint32_t type = 0;
    if (int rv = cache_type(index, &type); rv < 0) return rv;
    // The cache slot is chosen by the type, so the index argument is 0.
    int rv = DRV_SERVICES(unit)->mac_set(unit, addr->dest_ports, type, addr->mac, 0);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_l2_cache_get(int unit, int index, bcm_l2_cache_addr_t* addr) {
    api_trace(DK_ARL, "bcm_robo_l2_cache_get");
    if (int rv = cache_unit_check(unit); rv < 0) return rv;
    if (!addr) return BCM_E_PARAM;
    uint32_t type = 0;
    if (int rv = cache_type(index, &type); rv < 0) return rv;
    int rv = DRV_SERVICES(unit)->mac_get(unit, 0, type, &addr->dest_ports, addr->mac);
    if (rv < 0) return rv;
    static const uint8_t zero[6] = {0, 0, 0, 0, 0, 0};
    // An all-zero MAC marks an empty slot. The flag is only ever added, so clear addr->flags
    // before the call to recognise an empty one.
    if (std::memcmp(addr->mac, zero, 6) != 0) addr->flags |= BCM_L2_CACHE_VALID;
    return BCM_E_NONE;
}

int bcm_robo_l2_cache_delete(int unit, int index) {
    api_trace(DK_ARL, "bcm_robo_l2_cache_delete");
    if (int rv = cache_unit_check(unit); rv < 0) return rv;
    uint32_t type = 0;
    if (int rv = cache_type(index, &type); rv < 0) return rv;
    uint8_t zero[6] = {0, 0, 0, 0, 0, 0};
    // Writing a zero MAC and no ports empties the slot in the form bcm_robo_l2_cache_get
    // recognises.
    int rv = DRV_SERVICES(unit)->mac_set(unit, 0, type, zero, 0);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_l2_cache_delete_all(int unit) {
    api_trace(DK_ARL, "bcm_robo_l2_cache_delete_all");
    if (int rv = cache_unit_check(unit); rv < 0) return rv;
    // Stops at the first slot that fails, leaving the later ones as they were.
    for (int i = 0; i < L2_CACHE_SIZE; i++) {
        int rv = bcm_l2_cache_delete(unit, i);
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

// Initialising the cache means emptying it.
int bcm_robo_l2_cache_init(int unit) {
    if (int rv = cache_unit_check(unit); rv < 0) return rv;
    return bcm_l2_cache_delete_all(unit);
}

int bcm_robo_l2_key_dump(int, const char* pfx, bcm_l2_addr_t* entry, const char* sfx) {
    if (!entry) return BCM_E_PARAM;
    const uint8_t* m = entry->mac;
    // Null prefix and suffix print as nothing. VID 10 with the BPDU address prints "l2: VLAN=0x00a
    // MAC=0x0180c2000000". The print call's own result is returned.
    return soc_cm_print("l2: %sVLAN=0x%03x MAC=0x%02x%02x%02x%02x%02x%02x%s", pfx ? pfx : "", entry->vid, m[0], m[1],
                        m[2], m[3], m[4], m[5], sfx ? sfx : "");
}

// Judges by the module number alone: zero or above is native, negative is not. The port plays no
// part.
int bcm_robo_l2_port_native(int, int modid, bcm_port_t) { return modid >= 0 ? 1 : 0; }

// Writes the slots directly instead of calling l2_cb_detach, so it works whether or not a
// dispatcher is attached. The adapter's registration with the driver is left alone.
void bcm_robo_l2_reset() {
    sal_mutex_guard g(l2_cb_lock());
    for (int u = 0; u < BCM_UNITS_MAX; u++) {
        _bcm_l2_cbs[u] = nullptr;
        _bcm_l2_cb_data[u] = nullptr;
        l2_cbs[u] = l2_cb_table{};
    }
}

// ---------------------------------------------------------------- dispatch

int bcm_l2_addr_add(int unit, bcm_l2_addr_t* l2addr) { return BCM_DISPATCH(l2_addr_add, unit, l2addr); }
// The public functions below forward their arguments unchanged, and code above calls them in place
// of the bcm_robo_ versions when one operation builds on another.
int bcm_l2_addr_delete(int unit, const uint8_t* mac, bcm_vlan_t vid) {
    return BCM_DISPATCH(l2_addr_delete, unit, mac, vid);
}
int bcm_l2_addr_delete_by_mac(int unit, const uint8_t* mac, uint32_t flags) {
    return BCM_DISPATCH(l2_addr_delete_by_mac, unit, mac, flags);
}
int bcm_l2_addr_delete_by_mac_port(int unit, const uint8_t* mac, int mod, bcm_port_t port, uint32_t flags) {
    return BCM_DISPATCH(l2_addr_delete_by_mac_port, unit, mac, mod, port, flags);
}
// The trunk delete comes through here once per member port.
int bcm_l2_addr_delete_by_port(int unit, int mod, bcm_port_t port, uint32_t flags) {
    return BCM_DISPATCH(l2_addr_delete_by_port, unit, mod, port, flags);
}
int bcm_l2_addr_delete_by_trunk(int unit, int tid, uint32_t flags) {
    return BCM_DISPATCH(l2_addr_delete_by_trunk, unit, tid, flags);
}
int bcm_l2_addr_delete_by_vlan(int unit, bcm_vlan_t vid, uint32_t flags) {
    return BCM_DISPATCH(l2_addr_delete_by_vlan, unit, vid, flags);
}
int bcm_l2_addr_delete_by_vlan_port(int unit, bcm_vlan_t vid, int mod, bcm_port_t port, uint32_t flags) {
    return BCM_DISPATCH(l2_addr_delete_by_vlan_port, unit, vid, mod, port, flags);
}
int bcm_l2_addr_delete_by_vlan_trunk(int unit, bcm_vlan_t vid, int tid, uint32_t flags) {
    return BCM_DISPATCH(l2_addr_delete_by_vlan_trunk, unit, vid, tid, flags);
}
int bcm_l2_addr_freeze(int unit) { return BCM_DISPATCH(l2_addr_freeze, unit); }
int bcm_l2_addr_get(int unit, const uint8_t* mac, bcm_vlan_t vid, bcm_l2_addr_t* l2addr) {
    return BCM_DISPATCH(l2_addr_get, unit, mac, vid, l2addr);
}
int bcm_l2_addr_register(int unit, bcm_l2_addr_callback_t callback, void* userdata) {
    return BCM_DISPATCH(l2_addr_register, unit, callback, userdata);
}
int bcm_l2_addr_thaw(int unit) { return BCM_DISPATCH(l2_addr_thaw, unit); }
int bcm_l2_addr_unregister(int unit, bcm_l2_addr_callback_t callback, void* userdata) {
    return BCM_DISPATCH(l2_addr_unregister, unit, callback, userdata);
}
int bcm_l2_age_timer_get(int unit, int* age_seconds) { return BCM_DISPATCH(l2_age_timer_get, unit, age_seconds); }
int bcm_l2_age_timer_set(int unit, int age_seconds) { return BCM_DISPATCH(l2_age_timer_set, unit, age_seconds); }
// Both BPDU accessors ask for the count here before they accept an index.
int bcm_l2_bpdu_count(int unit) { return BCM_DISPATCH(l2_bpdu_count, unit); }
int bcm_l2_bpdu_get(int unit, int index, uint8_t* mac) { return BCM_DISPATCH(l2_bpdu_get, unit, index, mac); }
int bcm_l2_bpdu_set(int unit, int index, const uint8_t* mac) { return BCM_DISPATCH(l2_bpdu_set, unit, index, mac); }
int bcm_l2_cache_delete(int unit, int index) { return BCM_DISPATCH(l2_cache_delete, unit, index); }
int bcm_l2_cache_delete_all(int unit) { return BCM_DISPATCH(l2_cache_delete_all, unit); }
int bcm_l2_cache_get(int unit, int index, bcm_l2_cache_addr_t* addr) {
    return BCM_DISPATCH(l2_cache_get, unit, index, addr);
}
int bcm_l2_cache_init(int unit) { return BCM_DISPATCH(l2_cache_init, unit); }
int bcm_l2_cache_set(int unit, int index, bcm_l2_cache_addr_t* addr) {
    return BCM_DISPATCH(l2_cache_set, unit, index, addr);
}
int bcm_l2_cache_size_get(int unit, int* size) { return BCM_DISPATCH(l2_cache_size_get, unit, size); }
int bcm_l2_clear(int unit) { return BCM_DISPATCH(l2_clear, unit); }
int bcm_l2_conflict_get(int unit, bcm_l2_addr_t* addr, bcm_l2_addr_t* cf_array, int cf_max, int* cf_count) {
    return BCM_DISPATCH(l2_conflict_get, unit, addr, cf_array, cf_max, cf_count);
}
int bcm_l2_detach(int unit) { return BCM_DISPATCH(l2_detach, unit); }
int bcm_l2_init(int unit) { return BCM_DISPATCH(l2_init, unit); }
int bcm_l2_key_dump(int unit, const char* pfx, bcm_l2_addr_t* entry, const char* sfx) {
    return BCM_DISPATCH(l2_key_dump, unit, pfx, entry, sfx);
}
// l2_arl_adapter asks this for each record it reports.
int bcm_l2_port_native(int unit, int modid, bcm_port_t port) {
    return BCM_DISPATCH(l2_port_native, unit, modid, port);
}
