// Multicast services: group entries in the address table and their member
// bitmaps in the multicast port-bitmap table.
#include "chip/mcast.h"

#include <cstring>

#include "chip/drv_services.h"
#include "chip/mem.h"
#include "chip/reg.h"
#include "chip/soc_error.h"

// Builds multicast group records for the address table and keeps their member ports in the bitmap
// table, two groups to an entry. drv_mcast_entry_set fills a record in the caller's memory.
// drv_mcast_bmp_set takes such a record, can allocate an index and insert the record, and then
// writes the member ports; drv_mcast_bmp_get follows the record's index back to the ports. The use
// counts in this table must be set up before a call that adds or removes an index.
bcm_mcast_index_table_t bcm_mcast_index_table[SOC_MAX_NUM_DEVICES];

namespace {

// Classes whose group entries take the index from the record's index word.
constexpr uint32_t kIndexWordClasses = 0x6c200000u;
// Classes whose group entries are not marked static.
constexpr uint32_t kNoStaticClasses = 0x800000u;


int entry_index(int unit, uint32_t* entry, uint32_t* index) {
    *index = 0;
    // The destination-bitmap field is read here as an index into the bitmap table, not as a set of
    // ports.
    return DRV_SERVICES(unit)->mem_field_get(unit, DRV_MEM_MARL, DRV_MEM_FIELD_DEST_BITMAP, entry, index);
}

// The index's half of a bitmap-table entry: its bitmap and valid fields.
void half_fields(uint32_t index, uint32_t* bmp_field, uint32_t* valid_field) {
    // Index 5 is the odd half of entry 2, index 4 the even half of the same entry.
    const bool odd = index & 1;
    *bmp_field = odd ? uint32_t(DRV_MEM_FIELD_DEST_BITMAP1) : uint32_t(DRV_MEM_FIELD_DEST_BITMAP);
    *valid_field = odd ? DRV_MEM_FIELD_VALID1 : DRV_MEM_FIELD_VALID;
}

bool index_in_range(int unit, uint32_t index) {
    uint32_t n = 0;
    // A failed length query counts as out of range. With 128 entries in the table, indexes 0 to
    // 255 pass.
    if (drv_mem_length_get(unit, DRV_MEM_MCAST, &n) < 0) return false;
    return index / 2 < n;
}

}  // namespace

int drv_mcast_init(int unit) {
    int rv = SOC_E_NONE;
    if (SOC_INFO(unit).chip & SOC_CLASS_BCM5324) {
        rv = DRV_SERVICES(unit)->mem_clear(unit, DRV_MEM_MCAST);
        if (rv < 0) return rv;
    }
    rv = DRV_SERVICES(unit)->mem_clear(unit, DRV_MEM_MARL);
    return rv < 0 ? rv : SOC_E_NONE;
}

int drv_mcast_entry_set(int unit, uint32_t* entry, bcm_mcast_addr_t* mcaddr) {
    // Clearing first leaves the fields not set below at 0; the caller's array needs room for
    // DRV_MEM_ENTRY_WORDS words.
    std::memset(entry, 0, DRV_MEM_ENTRY_WORDS * sizeof(uint32_t));
    const drv_services_t* s = DRV_SERVICES(unit);
    uint32_t mac[2];
    mem_mac_to_field(mcaddr->mac, mac);
    s->mem_field_set(unit, DRV_MEM_MARL, DRV_MEM_FIELD_MAC, entry, mac);
    uint32_t v = mcaddr->vid;
    s->mem_field_set(unit, DRV_MEM_MARL, DRV_MEM_FIELD_VLANID, entry, &v);
    const uint32_t cls = SOC_INFO(unit).chip;
    if (!(cls & kNoStaticClasses)) {
        v = 1;
        s->mem_field_set(unit, DRV_MEM_MARL, DRV_MEM_FIELD_STATIC, entry, &v);
    }
    v = 1;
    s->mem_field_set(unit, DRV_MEM_MARL, DRV_MEM_FIELD_VALID, entry, &v);
    // An l2mc_index of -1 is stored as 0, which drv_mcast_bmp_set, when adding, replaces with a
    // free index if 0 is already taken.
    if (cls & kIndexWordClasses)
        v = mcaddr->l2mc_index == -1 ? 0 : static_cast<uint32_t>(mcaddr->l2mc_index);
    else
        v = SOC_PBMP_WORD_GET(mcaddr->pbmp, 0);
    s->mem_field_set(unit, DRV_MEM_MARL, DRV_MEM_FIELD_DEST_BITMAP, entry, &v);
    return SOC_E_NONE;
}

int drv_mcast_bmp_get(int unit, uint32_t* entry, soc_pbmp_t* bmp) {
    SOC_ASSERT(entry, "mcast");
    SOC_ASSERT(bmp, "mcast");
    uint32_t index = 0;
    int rv = entry_index(unit, entry, &index);
    if (rv < 0) return rv;
    if (!index_in_range(unit, index)) return SOC_E_PARAM;
    uint32_t pbmp_entry[DRV_MEM_ENTRY_WORDS] = {};
    rv = DRV_SERVICES(unit)->mem_read(unit, DRV_MEM_MCAST, index / 2, 1, pbmp_entry);
    if (rv < 0) return rv;
    uint32_t bf = 0, vf = 0, bits = 0;
    half_fields(index, &bf, &vf);
    rv = DRV_SERVICES(unit)->mem_field_get(unit, DRV_MEM_MCAST, bf, pbmp_entry, &bits);
    *bmp = bits;
    soc_cm_debug(DK_L2TABLE, "drv_mcast_bmp_get: unit %d, bmp = %x\n", unit, bits);
    return rv;
}

int drv_mcast_bmp_set(int unit, uint32_t* entry, soc_pbmp_t bmp, uint32_t flag) {
    SOC_ASSERT(entry, "mcast");
    const drv_services_t* s = DRV_SERVICES(unit);
    const uint32_t lo = SOC_PBMP_WORD_GET(bmp, 0), hi = SOC_PBMP_WORD_GET(bmp, 1);
    soc_cm_debug(DK_L2TABLE, "drv_mcast_bmp_set: unit %d, bmp = %x flag %x\n", unit, lo, flag);
    uint32_t index = 0;
    int rv = entry_index(unit, entry, &index);
    if (rv < 0) return rv;
    if (!index_in_range(unit, index)) return SOC_E_PARAM;
    bcm_mcast_index_table_t& tab = bcm_mcast_index_table[unit];
    if (flag & (DRV_MCAST_INDEX_ADD | DRV_MCAST_INDEX_REMOVE)) {
        if (!tab.use || tab.count <= 0) return SOC_E_INIT;
        if (index >= static_cast<uint32_t>(tab.count)) return SOC_E_PARAM;
    }
    if (flag & DRV_MCAST_INDEX_ADD) {
        // Whether an index is taken is what the use counts say: index 0 is
        // an index like any other, and an index a group holds is never
        // handed to a second group.
        if (tab.use[index] > 0) {
            // Index 0 alone falls back to a search; another index that is taken is refused. With
            // use counts {1, 1, 0} and index 0, the search settles on 2.
            if (index != 0) return SOC_E_EXISTS;
            int free_index = -1;
            for (int i = 0; i < tab.count; ++i) {
                if (tab.use[i] <= 0) {
                    free_index = i;
                    break;
                }
            }
            if (free_index < 0) return SOC_E_FULL;
            index = static_cast<uint32_t>(free_index);
        }
        // The chosen index goes into the caller's record before the insert, so the inserted entry
        // and the record agree.
        rv = s->mem_field_set(unit, DRV_MEM_MARL, DRV_MEM_FIELD_DEST_BITMAP, entry, &index);
        if (rv < 0) return rv;
        rv = s->mem_insert(unit, DRV_MEM_ARL, entry, DRV_MCAST_INSERT_FLAGS);
        if (rv < 0) return rv;
        // Counted after the insert succeeds, so a failed insert leaves the index free.
        tab.use[index]++;
    }
    // IP multicast forwarding by the bitmap table.
    uint32_t addr = s->reg_addr(unit, NEW_CONTROLr, 0, 0);
    int len = s->reg_length_get(unit, NEW_CONTROLr);
    uint32_t reg = 0, one = 1;
    rv = s->reg_read(unit, addr, &reg, len);
    if (rv < 0) return rv;
    s->reg_field_set(unit, NEW_CONTROLr, &reg, IP_MULTICASTf, &one);
    rv = s->reg_write(unit, addr, &reg, len);
    if (rv < 0) return rv;

    uint32_t pbmp_entry[DRV_MEM_ENTRY_WORDS] = {};
    // Read before writing because the other half of the entry belongs to another index and must
    // survive.
    rv = s->mem_read(unit, DRV_MEM_MCAST, index / 2, 1, pbmp_entry);
    if (rv < 0) return rv;
    uint32_t bf = 0, vf = 0;
    half_fields(index, &bf, &vf);
    uint32_t valid = (lo || hi) ? 1 : 0, bits = lo;
    s->mem_field_set(unit, DRV_MEM_MCAST, vf, pbmp_entry, &valid);
    s->mem_field_set(unit, DRV_MEM_MCAST, bf, pbmp_entry, &bits);
    rv = s->mem_write(unit, DRV_MEM_MCAST, index / 2, 1, pbmp_entry);
    if (rv < 0) return rv;
    // Released after the bitmap write succeeds, and the test keeps the count from going below 0.
    if ((flag & DRV_MCAST_INDEX_REMOVE) && tab.use[index] > 0) tab.use[index]--;
    return rv;
}
