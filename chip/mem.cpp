// Table memories: the BCM5324's memory descriptors and the services that
// read, write, clear and cache them through the indirect memory window
// (GENMEM_ADDR, GENMEM_CTL, GENMEM_DATA), and field access on entries.
#include "chip/mem.h"

#include <cstring>

#include "chip/arl.h"
#include "chip/cm.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/cursor.h"

namespace {

// Describes the chip's tables as data and moves entries between caller memory and the chip through
// one shared register window. A driver memory id is first turned into a memory and an index, then
// mem_rw runs the window's data, address and control steps under the window lock, or answers a
// read from the table's cache. Field access works on a record in caller memory and does not touch
// the chip. Search and insert, and delete for the address table, pass on to the address-table
// code. Caches are filled by writes, not by reads, and are switched on and off per table.
constexpr soc_field_info_t F(uint32_t id, int hi, int lo) {
    return soc_field_info_t{id, uint16_t(hi - lo + 1), uint16_t(lo), hi > lo ? SOCF_LE : 0u};
}

constexpr soc_field_info_t gen_memory_fields[] = {F(GENMEM_DATAf, 63, 0)};
// Chip form of an address entry, 64 bits. It has room for 37 bits of the MAC address, split into
// one bit at 56 and 36 bits at the bottom.
constexpr soc_field_info_t l2_arl_fields[] = {
    F(VALID_Rf, 63, 63), F(STATICf, 62, 62),     F(CONTROLf, 58, 57),  F(MACADDR1f, 56, 56), F(VID_Rf, 55, 44),
    F(AGEf, 43, 43),     F(PRIORITY_Rf, 42, 41), F(PORTID_Rf, 40, 36), F(MACADDR2f, 35, 0),
};
// Software form of the same entry, with the whole 48-bit MAC address. It reaches bit 74, so a
// record needs three words.
constexpr soc_field_info_t l2_arl_sw_fields[] = {
    F(VALID_Rf, 74, 74), F(STATICf, 73, 73),     F(CONTROLf, 69, 68),  F(VID_Rf, 67, 56),
    F(AGEf, 55, 55),     F(PRIORITY_Rf, 54, 53), F(PORTID_Rf, 52, 48), F(MACADDRf, 47, 0),
};
// Group form of the software entry. The 8-bit index at 55 to 48 lies on the bits that hold age,
// priority and port in l2_arl_sw_fields, so setting one of those on a group record overwrites part
// of the index.
constexpr soc_field_info_t l2_marl_sw_fields[] = {
    F(VALID_Rf, 74, 74), F(STATICf, 73, 73),        F(CONTROLf, 69, 68),
    F(VID_Rf, 67, 56),   F(MARL_PBMP_IDXf, 55, 48), F(MACADDRf, 47, 0),
};
// Two groups share an entry, each with 27 port bits and a valid bit. The odd bitmap starts at bit
// 30 and so crosses from the first word into the second.
constexpr soc_field_info_t marl_pbmp_fields[] = {
    F(ODD_VALIDf, 57, 57), F(ODD_PBMPf, 56, 30), F(EVEN_VALIDf, 27, 27), F(EVEN_PBMPf, 26, 0)};
// Two bits per port, with port p at bits 2p+1 and 2p: port 5 sits at 11 and 10. The 27 ports take
// 54 bits, which fit in the 7 bytes given to mspt_tab.
constexpr soc_field_info_t mspt_tab_fields[] = {
    F(MSP_TREE_PORT26f, 53, 52), F(MSP_TREE_PORT25f, 51, 50), F(MSP_TREE_PORT24f, 49, 48), F(MSP_TREE_PORT23f, 47, 46),
    F(MSP_TREE_PORT22f, 45, 44), F(MSP_TREE_PORT21f, 43, 42), F(MSP_TREE_PORT20f, 41, 40), F(MSP_TREE_PORT19f, 39, 38),
    F(MSP_TREE_PORT18f, 37, 36), F(MSP_TREE_PORT17f, 35, 34), F(MSP_TREE_PORT16f, 33, 32), F(MSP_TREE_PORT15f, 31, 30),
    F(MSP_TREE_PORT14f, 29, 28), F(MSP_TREE_PORT13f, 27, 26), F(MSP_TREE_PORT12f, 25, 24), F(MSP_TREE_PORT11f, 23, 22),
    F(MSP_TREE_PORT10f, 21, 20), F(MSP_TREE_PORT9f, 19, 18),  F(MSP_TREE_PORT8f, 17, 16),  F(MSP_TREE_PORT7f, 15, 14),
    F(MSP_TREE_PORT6f, 13, 12),  F(MSP_TREE_PORT5f, 11, 10),  F(MSP_TREE_PORT4f, 9, 8),    F(MSP_TREE_PORT3f, 7, 6),
    F(MSP_TREE_PORT2f, 5, 4),    F(MSP_TREE_PORT1f, 3, 2),    F(MSP_TREE_PORT0f, 1, 0),
};
constexpr soc_field_info_t stsec_counter_fields[] = {F(BCOUNTERf, 49, 0)};
constexpr soc_field_info_t stsec_mac_fields[] = {F(VLAIDf, 48, 48), F(MACADDRf, 47, 0)};
// The two port maps hold 27 bits each, one per port. The 5-bit tree id reaches 31, the last index
// of mspt_tab.
constexpr soc_field_info_t vlan_1q_fields[] = {F(MSPT_IDf, 58, 54), F(UNTAG_MAPf, 53, 27), F(FORWARD_MAPf, 26, 0)};

// The field count comes from the array's own size, so the two can't drift apart. The descriptor
// keeps a pointer to the array, which must therefore live as long as the descriptor does.
template <size_t N>
constexpr soc_mem_info_t M(int min, int max, uint32_t base, int bytes, const soc_field_info_t (&fields)[N]) {
    return soc_mem_info_t{SOC_MEM_FLAGS_BCM5324, min, max, 0, base, bytes, int(N), fields};
}

// Base 0 and a range beyond the other tables make an index here the window address itself: index
// 0x2005 is entry 5 of vlan_1q.
constexpr soc_mem_info_t gen_memory = M(0, 2098175, 0x000000, 8, gen_memory_fields);
constexpr soc_mem_info_t l2_arl = M(0, 8191, 0x000000, 8, l2_arl_fields);
// The software forms serve as layouts for field access; mem_select sends reads and writes of the
// address table to l2_arl.
constexpr soc_mem_info_t l2_arl_sw = M(0, 8191, 0x000000, 10, l2_arl_sw_fields);
constexpr soc_mem_info_t l2_marl_sw = M(0, 8191, 0x000000, 10, l2_marl_sw_fields);
// 128 entries of two halves give 256 group indexes.
constexpr soc_mem_info_t marl_pbmp = M(0, 127, 0x003000, 8, marl_pbmp_fields);
constexpr soc_mem_info_t mspt_tab = M(0, 31, 0x003080, 7, mspt_tab_fields);
constexpr soc_mem_info_t stsec_counter0 = M(0, 191, 0x1000c0, 7, stsec_counter_fields);
constexpr soc_mem_info_t stsec_counter1 = M(0, 191, 0x1002c0, 7, stsec_counter_fields);
constexpr soc_mem_info_t stsec_counter2 = M(0, 191, 0x1004c0, 7, stsec_counter_fields);
// Each secure-MAC table holds 192 entries, and the counter table of the same number starts right
// behind it, at base + 0xc0.
constexpr soc_mem_info_t stsec_mac0 = M(0, 191, 0x100000, 7, stsec_mac_fields);
constexpr soc_mem_info_t stsec_mac1 = M(0, 191, 0x100200, 7, stsec_mac_fields);
constexpr soc_mem_info_t stsec_mac2 = M(0, 191, 0x100400, 7, stsec_mac_fields);
constexpr soc_mem_info_t vlan_1q = M(0, 4095, 0x002000, 8, vlan_1q_fields);

}  // namespace

// Indexed by memory id, so the order must follow the ids; a null marks a memory this chip does not
// have. The three secure-MAC tables must stay next to each other, as mem_select and
// drv_mem_cache_set step from one to the next by adding to the id.
const soc_mem_info_t* const soc_bcm5324_mem_info[NUM_SOC_ROBO_MEM] = {
    nullptr,         nullptr,         nullptr,         nullptr,     nullptr,     nullptr,     nullptr,
    nullptr,         nullptr,         nullptr,         nullptr,     nullptr,     &gen_memory, &l2_arl,
    &l2_arl_sw,      &l2_marl_sw,     nullptr,         &marl_pbmp,  &mspt_tab,   nullptr,     &stsec_counter0,
    &stsec_counter1, &stsec_counter2, &stsec_mac0,     &stsec_mac1, &stsec_mac2, nullptr,     &vlan_1q,
};

const soc_mem_info_t* soc_mem_info_get(int unit, int mem) {
    // The unit is checked before soc_control is read. A bad unit, an unattached unit and a bad
    // memory id all give null, the same answer as a memory the chip lacks.
    if (unit < 0 || unit >= SOC_MAX_NUM_DEVICES || !soc_control[unit] || mem < 0 || mem >= NUM_SOC_ROBO_MEM) {
        return nullptr;
    }
    const soc_driver_t* drv = soc_control[unit]->chip_driver;
    if (!drv || !drv->mem_info) return nullptr;
    return drv->mem_info[mem];
}

bool SOC_MEM_IS_VALID(int unit, int mem) {
    const soc_mem_info_t* m = soc_mem_info_get(unit, mem);
    // The null test comes first because it also covers a bad unit, for which SOC_INFO below must
    // not be used.
    if (!m) return false;
    const int bound = (SOC_INFO(unit).chip & SOC_CLASS_ROBO_ALL) ? NUM_SOC_ROBO_MEM : 519;
    return mem < bound && (m->flags & SOC_MEM_FLAG_VALID);
}

namespace {

bool unavail_id(uint32_t id) { return id >= DRV_MEM_UNAVAIL_FIRST && id <= DRV_MEM_UNAVAIL_LAST; }

// Search, insert and delete serve only the address table: the other tables
// of this chip are unavailable to them, the address table's other forms and
// unknown ids a bad parameter.
int op_unserved(uint32_t mem) {
    switch (mem) {
    case DRV_MEM_VLAN:
    case DRV_MEM_MSTP:
    case DRV_MEM_MCAST:
    case DRV_MEM_SECMAC:
    case DRV_MEM_GEN: return SOC_E_UNAVAIL;
    default: return unavail_id(mem) ? SOC_E_UNAVAIL : SOC_E_PARAM;
    }
}

// The memory behind a driver memory id for read and write, and the entry
// index within it (the secure-MAC id spans three tables).
int mem_select(int unit, uint32_t id, bool write, uint32_t index, int* mem, uint32_t* mem_index) {
    *mem_index = index;
    switch (id) {
    case DRV_MEM_ARL:
    case DRV_MEM_ARL_HW: *mem = L2_ARLm; return SOC_E_NONE;
    case DRV_MEM_VLAN: *mem = VLAN_1Qm; return SOC_E_NONE;
    case DRV_MEM_MSTP: *mem = MSPT_TABm; return SOC_E_NONE;
    case DRV_MEM_MCAST: *mem = MARL_PBMPm; return SOC_E_NONE;
    case DRV_MEM_GEN: *mem = GEN_MEMORYm; return SOC_E_NONE;
    case DRV_MEM_MARL:
        // Group records can be written by index through this id but not read; reads go through
        // DRV_MEM_ARL.
        if (!write) return SOC_E_PARAM;
        *mem = L2_ARLm;
        return SOC_E_NONE;
    case DRV_MEM_SECMAC: {
        uint32_t per_port = 0;
        drv_dev_prop_get(unit, DRV_DEV_PROP_SEC_MAC_NUM_PER_PORT, &per_port);
        const uint32_t n = 8 * per_port;
        // This also refuses a per-port number of 0, before n is used as a divisor. With 24
        // addresses per port, n is 192, so index 200 becomes entry 8 of the second table and index
        // 576 is refused.
        if (index >= 3 * n) return SOC_E_PARAM;
        *mem = STSEC_MAC0m + int(index / n);
        *mem_index = index % n;
        return SOC_E_NONE;
    }
    default: return unavail_id(id) ? SOC_E_UNAVAIL : SOC_E_PARAM;
    }
}

// One register of the window, by id.
int win_read(int unit, uint32_t reg, uint32_t* val) {
    // Both words are cleared so that a register shorter than 64 bits does not leave the caller
    // with a stale upper word.
    val[0] = val[1] = 0;
    return drv_reg_read(unit, drv_reg_addr(unit, reg, 0, 0), val, drv_reg_length_get(unit, reg));
}

int win_write(int unit, uint32_t reg, uint32_t* val) {
    return drv_reg_write(unit, drv_reg_addr(unit, reg, 0, 0), val, drv_reg_length_get(unit, reg));
}

// Changes the caller's copy of the register; nothing reaches the chip until win_write.
int win_set(int unit, uint32_t reg, uint32_t* val, uint32_t field, uint32_t value) {
    return drv_reg_field_set(unit, reg, val, field, &value);
}

// Waits for the window's start/done bit: at most 100 reads.
int win_wait(int unit) {
    // The access is finished when the bit reads 0. There is no delay between reads, so the time
    // allowed depends on how long a register read takes.
    for (int i = 0; i < 100; i++) {
        uint32_t ctl[2];
        int rv = win_read(unit, GENMEM_CTLr, ctl);
        if (rv < 0) return rv;
        uint32_t stdn = 0;
        drv_reg_field_get(unit, GENMEM_CTLr, ctl, GENMEM_STDNf, &stdn);
        if (!stdn) return SOC_E_NONE;
    }
    return SOC_E_TIMEOUT;
}

// The entry bytes of a slot, least significant first.
void slot_to_bytes(const uint32_t* slot, uint8_t* bytes, int n) {
    // Shifts make the byte order the same on every host: byte 5 is bits 15 to 8 of slot[1].
    for (int i = 0; i < n; i++) bytes[i] = uint8_t(slot[i / 4] >> (8 * (i % 4)));
}

void bytes_to_slot(const uint8_t* bytes, int n, uint32_t* slot) {
    // Replaces n bytes and leaves the rest of the slot as the caller had it; for a 7-byte entry,
    // the top byte of slot[1] is untouched.
    for (int i = 0; i < n; i++) {
        slot[i / 4] &= ~(uint32_t(0xff) << (8 * (i % 4)));
        slot[i / 4] |= uint32_t(bytes[i]) << (8 * (i % 4));
    }
}

// One bit per entry, addressed as bytes: entry 10 is bit 2 of byte 1. A set bit means the cached
// copy may stand in for the chip's.
bool cache_valid(const soc_mem_state_t& ms, uint32_t k) {
    return ms.cache && ms.cache_vmap && ((reinterpret_cast<const uint8_t*>(ms.cache_vmap)[k / 8] >> (k % 8)) & 1);
}

// Moves count entries one at a time and stops at the first failure, so entries before it have
// already been transferred. A caller that gets an error from a long write can't assume that
// nothing changed.
int mem_rw(int unit, uint32_t id, uint32_t first, uint32_t count, uint32_t* entry, bool write) {
    if (count == 0) return SOC_E_PARAM;
    int mem;
    uint32_t k;
    // Refuses a bad id or first index before the lock is taken; the loop then selects again for
    // each entry.
    int rv = mem_select(unit, id, write, first, &mem, &k);
    if (rv < 0) return rv;

    soc_control_t* soc = soc_control[unit];
    sal_mutex_t window = soc->mem_state[GEN_MEMORYm].lock;
    // Held for the whole run: the data, address and control registers form one sequence, and
    // another access in between would redirect it. The same lock guards the cache pointers used
    // below.
    sal_mutex_take(window, sal_mutex_FOREVER);
    for (uint32_t i = 0; i < count; i++) {
        // Selected anew for each entry because a secure-MAC run can cross from one table into the
        // next.
        if ((rv = mem_select(unit, id, write, first + i, &mem, &k)) < 0) break;
        const soc_mem_info_t* mi = soc_mem_info_get(unit, mem);
        // Compared as 64-bit values so that a large unsigned index does not turn negative and slip
        // under index_max.
        if (!mi || int64_t(k) < mi->index_min || int64_t(k) > mi->index_max) {
            rv = SOC_E_PARAM;
            break;
        }
        // Slots are DRV_MEM_ENTRY_WORDS apart whatever the entry's size in bytes, so a caller's
        // buffer needs that many words per entry.
        uint32_t* slot = entry + DRV_MEM_ENTRY_WORDS * i;
        soc_mem_state_t& ms = soc->mem_state[mem];
        const int bytes = mi->bytes;
        // A valid cached entry is served without using the window. An entry not yet written since
        // caching began still comes from the chip, and reading it does not add it to the cache.
        if (!write && cache_valid(ms, k)) {
            bytes_to_slot(reinterpret_cast<const uint8_t*>(ms.cache) + size_t(k) * bytes, bytes, slot);
            continue;
        }
        uint32_t ctl[2], addr[2] = {0, 0};
        if (write) {
            uint32_t data[2] = {slot[0], slot[1]};
            // Data and address must be in place before the control write below starts the
            // transfer.
            if ((rv = win_write(unit, GENMEM_DATAr, data)) < 0) break;
            // The window address is the table's base plus the entry: VLAN 5 is at 0x2005.
            win_set(unit, GENMEM_ADDRr, addr, GENMEM_ADDRf, mi->base + k);
            if ((rv = win_write(unit, GENMEM_ADDRr, addr)) < 0) break;
            // Read first so that the other control bits keep their values; MEM_RWf is 0 for a
            // write and 1 for a read.
            if ((rv = win_read(unit, GENMEM_CTLr, ctl)) < 0) break;
            win_set(unit, GENMEM_CTLr, ctl, MEM_RWf, 0);
            win_set(unit, GENMEM_CTLr, ctl, GENMEM_STDNf, 1);
            if ((rv = win_write(unit, GENMEM_CTLr, ctl)) < 0) break;
            if ((rv = win_wait(unit)) < 0) break;
            // Updated after the chip reports completion, so a timed-out write does not put its
            // value in the cache.
            if (ms.cache && ms.cache_vmap) {
                slot_to_bytes(slot, reinterpret_cast<uint8_t*>(ms.cache) + size_t(k) * bytes, bytes);
                reinterpret_cast<uint8_t*>(ms.cache_vmap)[k / 8] |= uint8_t(1u << (k % 8));
            }
            // A secure-MAC write also puts the address register back to 0. A failure here ends the
            // run even though this entry has been written.
            if (id == DRV_MEM_SECMAC) {
                uint32_t zero[2] = {0, 0};
                if ((rv = win_write(unit, GENMEM_ADDRr, zero)) < 0) break;
            }
        } else {
            if ((rv = win_read(unit, GENMEM_CTLr, ctl)) < 0) break;
            win_set(unit, GENMEM_CTLr, ctl, MEM_RWf, 1);
            win_set(unit, GENMEM_ADDRr, addr, GENMEM_ADDRf, mi->base + k);
            if ((rv = win_write(unit, GENMEM_ADDRr, addr)) < 0) break;
            win_set(unit, GENMEM_CTLr, ctl, GENMEM_STDNf, 1);
            if ((rv = win_write(unit, GENMEM_CTLr, ctl)) < 0) break;
            // The data registers hold the entry once the start bit has dropped, so they are read
            // after the wait.
            if ((rv = win_wait(unit)) < 0) break;
            uint32_t data[2];
            if ((rv = win_read(unit, GENMEM_DATAr, data)) < 0) break;
            slot[0] = data[0];
            slot[1] = data[1];
        }
    }
    sal_mutex_give(window);
    return rv;
}

// (driver memory id, driver field id) -> (memory, field).
int field_map(uint32_t id, uint32_t fid, int* mem, uint32_t* field) {
    // Returns SOC_E_NONE with memory and field set, a negative error, or 1 when the id means the
    // whole entry and no field is given. Callers must test for 1 before they use the field.
    if (unavail_id(id)) return SOC_E_UNAVAIL;
    switch (id) {
    case DRV_MEM_ARL:
    case DRV_MEM_MARL:
        *mem = L2_ARL_SWm;
        switch (fid) {
        case DRV_MEM_FIELD_MAC: *field = MACADDRf; return SOC_E_NONE;
        case DRV_MEM_FIELD_VLANID: *field = VID_Rf; return SOC_E_NONE;
        case DRV_MEM_FIELD_SRC_PORT: *field = PORTID_Rf; return SOC_E_NONE;
        // The index exists in the group layout alone, so this id changes the memory as well as the
        // field.
        case DRV_MEM_FIELD_DEST_BITMAP:
            *mem = L2_MARL_SWm;
            *field = MARL_PBMP_IDXf;
            return SOC_E_NONE;
        case DRV_MEM_FIELD_PRIORITY: *field = PRIORITY_Rf; return SOC_E_NONE;
        case DRV_MEM_FIELD_VALID: *field = VALID_Rf; return SOC_E_NONE;
        case DRV_MEM_FIELD_STATIC: *field = STATICf; return SOC_E_NONE;
        case DRV_MEM_FIELD_AGE: *field = AGEf; return SOC_E_NONE;
        case DRV_MEM_FIELD_ARL_CONTROL: *field = CONTROLf; return SOC_E_NONE;
        default: return SOC_E_PARAM;
        }
    case DRV_MEM_ARL_HW:
        *mem = L2_ARLm;
        switch (fid) {
        // This id covers the 36 bits of MACADDR2f; the separate MACADDR1f bit has no driver field
        // id.
        case DRV_MEM_FIELD_MAC: *field = MACADDR2f; return SOC_E_NONE;
        case DRV_MEM_FIELD_VLANID: *field = VID_Rf; return SOC_E_NONE;
        case DRV_MEM_FIELD_SRC_PORT: *field = PORTID_Rf; return SOC_E_NONE;
        case DRV_MEM_FIELD_PRIORITY: *field = PRIORITY_Rf; return SOC_E_NONE;
        case DRV_MEM_FIELD_VALID: *field = VALID_Rf; return SOC_E_NONE;
        case DRV_MEM_FIELD_STATIC: *field = STATICf; return SOC_E_NONE;
        case DRV_MEM_FIELD_AGE: *field = AGEf; return SOC_E_NONE;
        case DRV_MEM_FIELD_ARL_CONTROL: *field = CONTROLf; return SOC_E_NONE;
        default: return SOC_E_PARAM;
        }
    case DRV_MEM_VLAN:
        *mem = VLAN_1Qm;
        switch (fid) {
        case DRV_MEM_FIELD_SPT_GROUP_ID: *field = MSPT_IDf; return SOC_E_NONE;
        case DRV_MEM_FIELD_PORT_BITMAP: *field = FORWARD_MAPf; return SOC_E_NONE;
        case DRV_MEM_FIELD_OUTPUT_UNTAG: *field = UNTAG_MAPf; return SOC_E_NONE;
        default: return SOC_E_PARAM;
        }
    case DRV_MEM_MSTP:
        *mem = MSPT_TABm;
        return fid == DRV_MEM_FIELD_MSTP_PORTST ? 1 : SOC_E_PARAM;  // 1: the whole entry
    case DRV_MEM_MCAST:
        *mem = MARL_PBMPm;
        switch (fid) {
        // The plain ids are the even half and the ids ending in 1 the odd half, as half_fields in
        // the multicast code expects.
        case DRV_MEM_FIELD_DEST_BITMAP: *field = EVEN_PBMPf; return SOC_E_NONE;
        case DRV_MEM_FIELD_DEST_BITMAP1: *field = ODD_PBMPf; return SOC_E_NONE;
        case DRV_MEM_FIELD_VALID: *field = EVEN_VALIDf; return SOC_E_NONE;
        case DRV_MEM_FIELD_VALID1: *field = ODD_VALIDf; return SOC_E_NONE;
        default: return SOC_E_PARAM;
        }
    // The three secure-MAC tables share one layout, so the first one's descriptor serves entries
    // of each.
    case DRV_MEM_SECMAC:
        *mem = STSEC_MAC0m;
        switch (fid) {
        case DRV_MEM_FIELD_MAC: *field = MACADDRf; return SOC_E_NONE;
        case DRV_MEM_FIELD_VALID: *field = VLAIDf; return SOC_E_NONE;
        default: return SOC_E_PARAM;
        }
    default: return SOC_E_PARAM;
    }
}

// Finds the field's descriptor by a linear search. A field that the memory lacks is a programming
// error and is asserted, not returned as a code.
const soc_field_info_t* mem_field_find(int unit, int mem_id, uint32_t field, uint32_t* entry, uint32_t* fld_data) {
    SOC_ASSERT(SOC_MEM_IS_VALID(unit, mem_id), "mem");
    SOC_ASSERT(entry, "mem");
    SOC_ASSERT(fld_data, "mem");
    const soc_mem_info_t* mi = soc_mem_info_get(unit, mem_id);
    const soc_field_info_t* fieldinfo = nullptr;
    for (int i = 0; i < mi->nfields; i++) {
        if (mi->fields[i].field == field) fieldinfo = &mi->fields[i];
    }
    SOC_ASSERT(fieldinfo, "mem");
    return fieldinfo;
}

}  // namespace

// Counts entries from the inclusive index range: 0 to 127 gives 128. For secure MACs it is the
// length of one table, 192, not of all three.
int drv_mem_length_get(int unit, uint32_t mem, uint32_t* count) {
    int m;
    switch (mem) {
    case DRV_MEM_ARL: m = L2_ARLm; break;
    case DRV_MEM_VLAN: m = VLAN_1Qm; break;
    case DRV_MEM_MSTP: m = MSPT_TABm; break;
    case DRV_MEM_MCAST: m = MARL_PBMPm; break;
    case DRV_MEM_SECMAC: m = STSEC_MAC0m; break;
    case DRV_MEM_GEN: m = GEN_MEMORYm; break;
    case DRV_MEM_MARL: m = L2_MARL_SWm; break;
    default: return SOC_E_PARAM;
    }
    const soc_mem_info_t* mi = soc_mem_info_get(unit, m);
    if (!mi) return SOC_E_PARAM;
    *count = uint32_t(mi->index_max - mi->index_min + 1);
    return SOC_E_NONE;
}

// Reads count entries from entry_id on, from the cache where it is valid and otherwise from the
// chip. A count of 0 is refused with SOC_E_PARAM.
int drv_mem_read(int unit, uint32_t mem, uint32_t entry_id, uint32_t count, uint32_t* entry) {
    soc_cm_debug(DK_MEM, "drv_mem_read(mem=0x%x,entry_id=0x%x,count=%d)\n", mem, entry_id, count);
    return mem_rw(unit, mem, entry_id, count, entry, false);
}

// Writes go to the chip first and then to the table's cache if it has one, so later reads see the
// new value.
int drv_mem_write(int unit, uint32_t mem, uint32_t entry_id, uint32_t count, uint32_t* entry) {
    soc_cm_debug(DK_MEM, "drv_mem_write(mem=0x%x,entry_id=0x%x,count=%d)\n", mem, entry_id, count);
    return mem_rw(unit, mem, entry_id, count, entry, true);
}

// Takes a field out of a record that the caller already holds; a fresh value from the chip needs
// drv_mem_read or a search first.
int drv_mem_field_get(int unit, uint32_t mem, uint32_t field_index, uint32_t* entry, uint32_t* fld) {
    soc_cm_debug(DK_MEM, "drv_mem_field_get(mem=0x%x,field_index=0x%x)\n", mem, field_index);
    int mem_id;
    uint32_t field = 0;
    int rv = field_map(mem, field_index, &mem_id, &field);
    if (rv < 0) return rv;
    if (rv == 1) {
        for (int i = 0; i < 6; i++) fld[i] = entry[i];
        return SOC_E_NONE;
    }
    soc_field_bits_get(mem_field_find(unit, mem_id, field, entry, fld), entry, fld);
    return SOC_E_NONE;
}

// Changes the record in caller memory alone. The chip sees it when the record is written or
// inserted.
int drv_mem_field_set(int unit, uint32_t mem, uint32_t field_index, uint32_t* entry, uint32_t* fld) {
    soc_cm_debug(DK_MEM, "drv_mem_field_set(mem=0x%x,field_index=0x%x)\n", mem, field_index);
    int mem_id;
    uint32_t field = 0;
    int rv = field_map(mem, field_index, &mem_id, &field);
    if (rv < 0) return rv;
    if (rv == 1) {
        for (int i = 0; i < 6; i++) entry[i] = fld[i];
        return SOC_E_NONE;
    }
    soc_field_bits_set(mem_field_find(unit, mem_id, field, entry, fld), entry, fld);
    return SOC_E_NONE;
}

// Empties the address table by a delete-all operation and the other tables by writing zeros over
// every entry.
int drv_mem_clear(int unit, uint32_t mem) {
    soc_cm_debug(DK_MEM, "drv_mem_clear : mem=0x%x\n", mem);
    uint32_t none[DRV_MEM_ENTRY_WORDS] = {0, 0, 0};
    switch (mem) {
    case DRV_MEM_ARL:
    case DRV_MEM_ARL_HW: drv_mem_delete(unit, DRV_MEM_ARL, none, DRV_MEM_OP_DELETE_ALL); return SOC_E_NONE;
    case DRV_MEM_MARL: drv_mem_delete(unit, DRV_MEM_MARL, none, DRV_MEM_OP_DELETE_ALL); return SOC_E_NONE;
    case DRV_MEM_VLAN:
    case DRV_MEM_MSTP:
    case DRV_MEM_MCAST:
    case DRV_MEM_GEN:
    case DRV_MEM_SECMAC: {
        uint32_t n = 0;
        int rv = drv_mem_length_get(unit, mem, &n);
        if (rv < 0) return rv;
        // drv_mem_length_get reports one table, and mem_select spreads the run: 3 * 192 gives
        // indexes 0 to 575.
        if (mem == DRV_MEM_SECMAC) n *= 3;  // the three tables as one
        void* zeros = sal_alloc(size_t(n) * DRV_MEM_ENTRY_WORDS * 4, "null_entry");
        if (!zeros) {
            soc_cm_print("Insufficient memory.\n");
            return SOC_E_MEMORY;
        }
        std::memset(zeros, 0, size_t(n) * DRV_MEM_ENTRY_WORDS * 4);
        // Going through drv_mem_write also zeroes the cached copies, so a cached table does not
        // keep old entries after the clear.
        rv = drv_mem_write(unit, mem, 0, n, static_cast<uint32_t*>(zeros));
        sal_free(zeros);
        return rv;
    }
    default: return unavail_id(mem) ? SOC_E_UNAVAIL : SOC_E_PARAM;
    }
}

int drv_mem_search(int unit, uint32_t mem, uint32_t* key, uint32_t* entry, uint32_t* entry1, uint32_t flags) {
    soc_cm_debug(DK_MEM, "drv_mem_search : mem=0x%x, flags = 0x%x)\n", mem, flags);
    if (mem == DRV_MEM_ARL || mem == DRV_MEM_MARL) return drv_arl_search(unit, mem, key, entry, entry1, flags);
    return op_unserved(mem);
}

int drv_mem_insert(int unit, uint32_t mem, uint32_t* entry, uint32_t flags) {
    soc_cm_debug(DK_MEM, "drv_mem_insert : mem=0x%x, flags = 0x%x)\n", mem, flags);
    // Group records are inserted under this id too, as drv_mcast_bmp_set does; DRV_MEM_MARL is not
    // accepted here, unlike in search and delete.
    if (mem == DRV_MEM_ARL) return drv_arl_insert(unit, mem, entry, flags);
    return op_unserved(mem);
}

int drv_mem_delete(int unit, uint32_t mem, uint32_t* entry, uint32_t flags) {
    soc_cm_debug(DK_MEM, "drv_mem_delete : mem=0x%x, flags = 0x%x\n", mem, flags);
    if (mem == DRV_MEM_ARL || mem == DRV_MEM_MARL) return drv_arl_delete(unit, mem, entry, flags);
    return op_unserved(mem);
}

// A memory that can't be cached reports 0 and success. For secure MACs the first table answers for
// the three, which drv_mem_cache_set switches together.
int drv_mem_cache_get(int unit, uint32_t mem, uint32_t* enable) {
    SOC_ASSERT(SOC_UNIT_VALID(unit), "mem");
    const soc_control_t* soc = soc_control[unit];
    *enable = 0;
    if (mem == DRV_MEM_VLAN) {
        *enable = soc->mem_state[VLAN_1Qm].cache != nullptr;
    } else if (mem == DRV_MEM_SECMAC && (SOC_INFO(unit).chip & SOC_CLASS_BCM5324)) {
        *enable = soc->mem_state[STSEC_MAC0m].cache != nullptr;
    }
    return SOC_E_NONE;
}

// Drops the old cache in either case, then allocates an empty one if enabling. Enabling a cached
// table again therefore discards its contents, and reads go to the chip until entries are written.
int drv_mem_cache_set(int unit, uint32_t mem, uint32_t enable) {
    SOC_ASSERT(SOC_UNIT_VALID(unit), "mem");
    int first, last;
    if (mem == DRV_MEM_VLAN) {
        first = last = VLAN_1Qm;
    } else if (mem == DRV_MEM_SECMAC && (SOC_INFO(unit).chip & SOC_CLASS_BCM5324)) {
        first = STSEC_MAC0m;
        last = STSEC_MAC2m;
    } else {
        return SOC_E_UNAVAIL;
    }
    soc_control_t* soc = soc_control[unit];
    for (int mem_id = first; mem_id <= last; mem_id++) {
        SOC_ASSERT(SOC_MEM_IS_VALID(unit, mem_id), "mem");
        const soc_mem_info_t* mi = soc_mem_info_get(unit, mem_id);
        soc_mem_state_t& ms = soc->mem_state[mem_id];
        soc_cm_debug(DK_SOCMEM, "drv_mem_cache_set: unit %d memory %s %sable\n", unit, soc_robo_mem_name[mem_id],
                     enable ? "en" : "dis");
        // The lock keeps readers from a cache that goes away under them.
        sal_mutex_take(ms.lock, sal_mutex_FOREVER);
        // mem_rw uses the cache under this window lock, so the pointers may change only while it
        // is held. It is taken after the table's own lock, an order to keep in new code.
        sal_mutex_take(soc->mem_state[GEN_MEMORYm].lock, sal_mutex_FOREVER);
        sal_free(ms.cache);
        sal_free(ms.cache_vmap);
        ms.cache = nullptr;
        ms.cache_vmap = nullptr;
        sal_mutex_give(soc->mem_state[GEN_MEMORYm].lock);
        if (enable) {
            // For the VLAN table this gives 4096 * 8 = 32768 bytes, and the map rounds up to whole
            // bytes: (4095 + 8) / 8 = 512.
            const size_t size = size_t(mi->index_max + 1) * mi->bytes;
            const size_t vsize = size_t(mi->index_max + 8) / 8;
            void* cache = sal_alloc(size, "table-cache");
            void* vmap = sal_alloc(vsize, "table-vmap");
            // On failure this table stays uncached, while tables handled earlier in the loop keep
            // their new caches.
            if (!cache || !vmap) {
                sal_free(cache);
                sal_free(vmap);
                sal_mutex_give(ms.lock);
                return SOC_E_MEMORY;
            }
            std::memset(cache, 0, size);
            // A zeroed map marks each entry as not cached, and must be in place before mem_rw can
            // see the pointers.
            std::memset(vmap, 0, vsize);
            soc_cm_debug(DK_SOCMEM, "drv_mem_cache_set: cache=%p size=%d vmap=%p\n", cache, int(size), vmap);
            // Both pointers are set under the window lock, so mem_rw does not meet a new cache
            // without its map.
            sal_mutex_take(soc->mem_state[GEN_MEMORYm].lock, sal_mutex_FOREVER);
            ms.cache = static_cast<uint32_t*>(cache);
            ms.cache_vmap = static_cast<uint32_t*>(vmap);
            sal_mutex_give(soc->mem_state[GEN_MEMORYm].lock);
        }
        sal_mutex_give(ms.lock);
    }
    return SOC_E_NONE;
}

// Puts the first two bytes in field[1] and the last four in field[0]: 01:00:5e:00:00:01 becomes
// 0x0100 and 0x5e000001. The reader moves on with each call, so the two reads must stay in this
// order.
void mem_mac_to_field(const uint8_t mac[6], uint32_t field[2]) {
    frame_reader r(mac, 6);
    field[1] = r.get_be16();
    field[0] = r.get_be32();
}

// The reverse of mem_mac_to_field; the upper 16 bits of field[1] are ignored.
void mem_field_to_mac(const uint32_t field[2], uint8_t mac[6]) {
    frame_writer w(mac, 6);
    w.put_be16(uint16_t(field[1]));
    w.put_be32(field[0]);
}
