// Address-table operations through the access registers of page 0x05:
// look-up by hash, the search engine, insert, single delete and delete by
// port, VLAN or all through fast ageing; the shadow-table hash.
#include "chip/arl.h"

#include <cstring>

#include "chip/cm.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"

namespace {

// Edits the chip's address table through its access registers and mirrors the change in a software
// shadow table when one exists. A key selects a bucket of two bins; arl_lookup picks the bin, and
// insert or single delete then changes that bin's registers and issues the write command. Because
// the key stays in the registers between those steps, insert and delete hold the L2_ARLm lock
// across them. The order of locks is L2_ARLm, then the search mutex inside arl_lookup, which is
// released before the shadow mutex is taken. Group deletes use the chip's ageing, then walk static
// entries separately.
constexpr int kPolls = 100;

// ---- registers by id -------------------------------------------------------

int reg_get(int unit, uint32_t reg, uint32_t* val) {
    // Both words are cleared first, so a register that fills only one word leaves the other as 0.
    // Callers must therefore pass two words even for a narrow register.
    val[0] = val[1] = 0;
    return drv_reg_read(unit, drv_reg_addr(unit, reg, 0, 0), val, drv_reg_length_get(unit, reg));
}

int reg_put(int unit, uint32_t reg, uint32_t* val) {
    return drv_reg_write(unit, drv_reg_addr(unit, reg, 0, 0), val, drv_reg_length_get(unit, reg));
}

// Returns only the low word of a field. The two-word buffer leaves room for a wider one, but a
// 48-bit MAC would lose its top 16 bits here, so MACs are read with drv_reg_field_get directly.
uint32_t fget(int unit, uint32_t reg, uint32_t* val, uint32_t field) {
    uint32_t v[2] = {0, 0};
    drv_reg_field_get(unit, reg, val, field, v);
    return v[0];
}

// Hands over the address of a single word, so it suits fields of at most 32 bits; MAC fields need
// a two-word array and go through drv_reg_field_set.
void fset(int unit, uint32_t reg, uint32_t* val, uint32_t field, uint32_t value) {
    drv_reg_field_set(unit, reg, val, field, &value);
}

// Reads `reg` until `field` is 0: at most 100 reads.
int poll_clear(int unit, uint32_t reg, uint32_t field) {
    // There is no delay between reads, so the longest wait is the time of 100 register accesses. A
    // failed read ends the wait at once with its own error, and a field that is still set after
    // the last read gives SOC_E_TIMEOUT.
    for (int i = 0; i < kPolls; i++) {
        uint32_t v[2];
        int rv = reg_get(unit, reg, v);
        if (rv < 0) return rv;
        if (!fget(unit, reg, v, field)) return SOC_E_NONE;
    }
    return SOC_E_TIMEOUT;
}

// ---- software entries ------------------------------------------------------

uint32_t eget(int unit, uint32_t* entry, uint32_t fid) {
    uint32_t v[2] = {0, 0};
    drv_mem_field_get(unit, DRV_MEM_ARL, fid, entry, v);
    return v[0];
}

void eset(int unit, uint32_t* entry, uint32_t fid, uint32_t value) {
    uint32_t v[2] = {value, 0};
    drv_mem_field_set(unit, DRV_MEM_ARL, fid, entry, v);
}

// A MAC takes two words: mac[1] holds the first two bytes in its low 16 bits and mac[0] the other
// four. 01:00:5e:00:00:01 becomes mac[1] = 0x0100 and mac[0] = 0x5e000001, which is why the
// multicast test looks at bit 8 of mac[1].
void emac(int unit, uint32_t* entry, uint32_t* mac) {
    mac[0] = mac[1] = 0;
    drv_mem_field_get(unit, DRV_MEM_ARL, DRV_MEM_FIELD_MAC, entry, mac);
}

// Bit 0 of the first MAC byte.
bool mac_is_mcast(const uint32_t* mac) { return (mac[1] >> 8) & 1; }

// The bin's entry register value as a software entry.
void bin_to_entry(int unit, uint32_t* val, uint32_t vid, uint32_t* entry) {
    // The value of either bin is decoded with the field layout of ARLA_ENTRY1r; just the multicast
    // index uses that of ARLA_ENTRY0r. The caller must clear the entry first, since the unicast
    // and multicast branches fill different fields.
    uint32_t mac[2] = {0, 0};
    drv_reg_field_get(unit, ARLA_ENTRY1r, val, ARL_MACADDRf, mac);
    drv_mem_field_set(unit, DRV_MEM_ARL, DRV_MEM_FIELD_MAC, entry, mac);
    if (mac_is_mcast(mac)) {
        uint32_t idx = fget(unit, ARLA_ENTRY0r, val, ARL_MCAST_IDf);
        drv_mem_field_set(unit, DRV_MEM_MARL, DRV_MEM_FIELD_DEST_BITMAP, entry, &idx);
    } else {
        eset(unit, entry, DRV_MEM_FIELD_SRC_PORT, fget(unit, ARLA_ENTRY1r, val, ARL_PIDf));
        eset(unit, entry, DRV_MEM_FIELD_PRIORITY, fget(unit, ARLA_ENTRY1r, val, ARL_PRIf));
        eset(unit, entry, DRV_MEM_FIELD_AGE, fget(unit, ARLA_ENTRY1r, val, ARL_AGEf));
    }
    eset(unit, entry, DRV_MEM_FIELD_VLANID, vid);
    eset(unit, entry, DRV_MEM_FIELD_ARL_CONTROL, fget(unit, ARLA_ENTRY1r, val, ARL_CONf));
    eset(unit, entry, DRV_MEM_FIELD_STATIC, fget(unit, ARLA_ENTRY1r, val, ARL_STATICf));
    eset(unit, entry, DRV_MEM_FIELD_VALID, fget(unit, ARLA_ENTRY1r, val, ARL_VALIDf));
}

// ---- look-up ---------------------------------------------------------------

// Looks the key up by hash; the chosen bin's entry goes to `result` and
// its number to `bin`. -8 found, -7 not found, -6 bucket full; 0 with
// DRV_MEM_OP_REPLACE. The key registers keep the key for a following write.
int arl_lookup(int unit, uint32_t* key, uint32_t* result, int* bin, uint32_t flags) {
    soc_control_t* soc = soc_control[unit];
    // The mutex covers the whole sequence from the key registers to the last result read, because
    // another look-up in between would replace the key and the bins. The body is a lambda so that
    // its early returns still reach the release below.
    sal_mutex_take(soc->arl.arl_mem_search_mutex, sal_mutex_FOREVER);
    int rv = [&]() -> int {
        const bool by_vid = flags & DRV_MEM_OP_BY_HASH_BY_VLANID;
        uint32_t v[2];
        int r;
        // The chip's learning mode follows the key: independent learning
        // when the VLAN id is part of it.
        if ((r = reg_get(unit, VLAN_CTRL0r, v)) < 0) return r;
        // VLAN_ENf is only ever switched on here; a look-up by MAC alone changes the learning mode
        // and leaves the enable bit as it was read.
        if (by_vid) fset(unit, VLAN_CTRL0r, v, VLAN_ENf, 1);
        fset(unit, VLAN_CTRL0r, v, VLAN_LEARN_MODEf, by_vid ? 3 : 0);
        if ((r = reg_put(unit, VLAN_CTRL0r, v)) < 0) return r;

        uint32_t key_mac[2];
        emac(unit, key, key_mac);
        uint32_t key_vid = eget(unit, key, DRV_MEM_FIELD_VLANID);
        v[0] = v[1] = 0;
        drv_reg_field_set(unit, ARLA_MACr, v, MAC_ADDR_INDXf, key_mac);
        if ((r = reg_put(unit, ARLA_MACr, v)) < 0) return r;
        // Without the VLAN flag the VLAN id register keeps its previous value, and the match below
        // rests on the MAC alone.
        if (by_vid) {
            v[0] = v[1] = 0;
            fset(unit, ARLA_VIDr, v, ARLA_VIDTAB_INDXf, key_vid);
            if ((r = reg_put(unit, ARLA_VIDr, v)) < 0) return r;
        }

        v[0] = v[1] = 0;
        if ((r = reg_put(unit, ARLA_RWCTLr, v)) < 0) return r;
        // ARL_RWf = 1 asks for a read and 0 for a write, as in arl_write_command. The start bit
        // doubles as the busy flag: the bins may be read only after it has gone back to 0.
        fset(unit, ARLA_RWCTLr, v, ARL_RWf, 1);
        fset(unit, ARLA_RWCTLr, v, ARL_STRTDNf, 1);
        if ((r = reg_put(unit, ARLA_RWCTLr, v)) < 0) return r;
        if ((r = poll_clear(unit, ARLA_RWCTLr, ARL_STRTDNf)) < 0) return r;

        const uint32_t entry_reg[2] = {ARLA_ENTRY0r, ARLA_ENTRY1r};
        const uint32_t vid_reg[2] = {ARLA_VID_ENTRY0r, ARLA_VID_ENTRY1r};
        uint32_t val[2][2];
        bool valid[2], match[2], is_static[2], vid_read[2] = {false, false};
        uint32_t vid[2] = {0, 0};
        for (int b = 0; b < 2; b++) {
            if ((r = reg_get(unit, entry_reg[b], val[b])) < 0) return r;
        }
        for (int b = 0; b < 2; b++) {
            valid[b] = fget(unit, ARLA_ENTRY1r, val[b], ARL_VALIDf);
            is_static[b] = fget(unit, ARLA_ENTRY1r, val[b], ARL_STATICf);
            uint32_t mac[2] = {0, 0};
            drv_reg_field_get(unit, ARLA_ENTRY1r, val[b], ARL_MACADDRf, mac);
            match[b] = valid[b] && mac[0] == key_mac[0] && mac[1] == key_mac[1];
            // The VLAN id sits in a register of its own, so it is read only for a bin whose MAC
            // already matched. If it differs from the key's id, the match is withdrawn.
            if (match[b] && by_vid) {
                uint32_t vv[2];
                if ((r = reg_get(unit, vid_reg[b], vv)) < 0) return r;
                vid[b] = fget(unit, vid_reg[b], vv, vid_reg[b] == ARLA_VID_ENTRY0r ? ARLA_VID_ENTRY0f : ARLA_VID_ENTRY1f);
                vid_read[b] = true;
                match[b] = vid[b] == key_vid;
            }
        }

        int chosen = -1;
        // Replace takes a matching bin first, then a free one, then one that is not static. Only
        // two static entries with other keys leave nothing to choose and give SOC_E_FULL.
        if (flags & DRV_MEM_OP_REPLACE) {
            if (match[1]) {
                chosen = 1;
            } else if (match[0]) {
                chosen = 0;
            } else if (!valid[0] || !valid[1]) {
                chosen = !valid[0] ? 0 : 1;
            } else if (!is_static[0] || !is_static[1]) {
                chosen = !is_static[0] ? 0 : 1;
            }
        } else {
            // A match in bin 1 beats a free bin 0, or the same key could end up in both bins. With
            // bin 0 free and bin 1 matching, chosen goes from 0 to 1 and the answer is found; with
            // both bins valid and neither matching it stays -1.
            if (!valid[0] || match[0]) chosen = 0;
            if (match[1] || (!valid[1] && chosen < 0)) chosen = 1;
        }
        if (chosen < 0) return SOC_E_FULL;

        // A free bin, or a look-up by MAC alone, has not had its VLAN id read yet, and the result
        // needs it.
        if (!vid_read[chosen]) {
            uint32_t vv[2];
            if ((r = reg_get(unit, vid_reg[chosen], vv)) < 0) return r;
            vid[chosen] =
                fget(unit, vid_reg[chosen], vv, chosen == 0 ? ARLA_VID_ENTRY0f : ARLA_VID_ENTRY1f);
        }
        // Clearing the result also matters to drv_arl_insert, which compares whole entries byte by
        // byte. After a not-found answer it holds the leftovers of the free bin, with VALID 0.
        std::memset(result, 0, DRV_MEM_ENTRY_WORDS * sizeof(uint32_t));
        bin_to_entry(unit, val[chosen], vid[chosen], result);
        *bin = chosen;
        if (flags & DRV_MEM_OP_REPLACE) return SOC_E_NONE;
        return match[chosen] ? SOC_E_EXISTS : SOC_E_NOT_FOUND;
    }();
    sal_mutex_give(soc->arl.arl_mem_search_mutex);
    return rv;
}

// Issues the write command for the key left in the access registers.
int arl_write_command(int unit) {
    // The caller must already have stored the changed bin in its entry register. The other bin's
    // register is left as the read command filled it.
    uint32_t v[2];
    int rv = reg_get(unit, ARLA_RWCTLr, v);
    if (rv < 0) return rv;
    fset(unit, ARLA_RWCTLr, v, ARL_RWf, 0);
    fset(unit, ARLA_RWCTLr, v, ARL_STRTDNf, 1);
    if ((rv = reg_put(unit, ARLA_RWCTLr, v)) < 0) return rv;
    return poll_clear(unit, ARLA_RWCTLr, ARL_STRTDNf);
}

// ---- search engine ---------------------------------------------------------

int arl_search_engine(int unit, uint32_t* key, uint32_t* entry, uint32_t flags) {
    uint32_t v[2];
    int rv;
    // One function covers three steps of a search, chosen by flag: ask whether it is still running
    // (SOC_E_BUSY if so), start it, or fetch the next result. DONE is tested before START, and
    // anything else counts as a fetch.
    if (flags & DRV_MEM_OP_SEARCH_DONE) {
        if ((rv = reg_get(unit, ARLA_SRCH_CTLr, v)) < 0) return rv;
        return fget(unit, ARLA_SRCH_CTLr, v, ARLA_SRCH_STDNf) ? SOC_E_BUSY : SOC_E_NONE;
    }
    if (flags & DRV_MEM_OP_SEARCH_VALID_START) {
        if ((rv = reg_get(unit, ARLA_SRCH_CTLr, v)) < 0) return rv;
        fset(unit, ARLA_SRCH_CTLr, v, ARLA_SRCH_STDNf, 1);
        return reg_put(unit, ARLA_SRCH_CTLr, v);
    }
    // DRV_MEM_OP_SEARCH_VALID_GET
    const bool by_port = flags & DRV_MEM_OP_SEARCH_PORT;
    // With a port filter the key is input and supplies the port. Without one it is output and
    // receives the address of the result, so the caller's word is overwritten.
    const uint32_t want_port = by_port ? eget(unit, key, DRV_MEM_FIELD_SRC_PORT) : 0;
    for (int tries = 0; tries < kPolls;) {
        if ((rv = reg_get(unit, ARLA_SRCH_CTLr, v)) < 0) return rv;
        // The entry is meaningful only with SOC_E_EXISTS. An answer of 0 means either that the
        // search has ended or that 100 polls brought no result.
        if (!fget(unit, ARLA_SRCH_CTLr, v, ARLA_SRCH_STDNf)) return SOC_E_NONE;  // the search is over
        if (!fget(unit, ARLA_SRCH_CTLr, v, ARLA_SRCH_VLIDf)) {
            tries++;
            continue;
        }
        std::memset(entry, 0, DRV_MEM_ENTRY_WORDS * sizeof(uint32_t));
        eset(unit, entry, DRV_MEM_FIELD_VALID, 1);
        uint32_t a[2];
        if (!by_port) {
            if ((rv = reg_get(unit, ARLA_SRCH_ADRr, a)) < 0) return rv;
            *key = fget(unit, ARLA_SRCH_ADRr, a, ARLA_SRCH_ADRf);
        }
        if ((rv = reg_get(unit, ARLA_SRCH_RSLT_VIDr, a)) < 0) return rv;
        eset(unit, entry, DRV_MEM_FIELD_VLANID, fget(unit, ARLA_SRCH_RSLT_VIDr, a, ARLA_SRCH_RSLT_VIDf));
        uint32_t r[2];
        if ((rv = reg_get(unit, ARLA_SRCH_RSLTr, r)) < 0) return rv;
        const uint32_t port = fget(unit, ARLA_SRCH_RSLTr, r, ARLA_SRCH_RSLT_PRIDf);
        if (by_port && port != want_port) {
            tries = 1;  // a ready result restarts the count
            continue;
        }
        uint32_t mac[2] = {0, 0};
        drv_reg_field_get(unit, ARLA_SRCH_RSLTr, r, ARLA_SRCH_RSLT_ADDRf, mac);
        drv_mem_field_set(unit, DRV_MEM_ARL, DRV_MEM_FIELD_MAC, entry, mac);
        const uint32_t pri = fget(unit, ARLA_SRCH_RSLTr, r, ARLA_SRCH_RSLT_PRIf);
        const uint32_t age = fget(unit, ARLA_SRCH_RSLTr, r, ARLA_SRCH_RSLT_AGEf);
        eset(unit, entry, DRV_MEM_FIELD_STATIC, fget(unit, ARLA_SRCH_RSLTr, r, ARLA_SRCH_RSLT_STATICf));
        if (mac_is_mcast(mac)) {
            // For a multicast address the port, priority and age bits together hold the group
            // index: port 5, priority 2 and age 1 give 5 + 64 + 128 = 197.
            uint32_t idx = port + pri * 32 + age * 128;
            drv_mem_field_set(unit, DRV_MEM_MARL, DRV_MEM_FIELD_DEST_BITMAP, entry, &idx);
        } else {
            eset(unit, entry, DRV_MEM_FIELD_SRC_PORT, port);
            eset(unit, entry, DRV_MEM_FIELD_PRIORITY, pri);
            eset(unit, entry, DRV_MEM_FIELD_AGE, age);
        }
        eset(unit, entry, DRV_MEM_FIELD_ARL_CONTROL, fget(unit, ARLA_SRCH_RSLTr, r, ARL_SRCH_RSLT_CONf));
        eset(unit, entry, DRV_MEM_FIELD_VALID, fget(unit, ARLA_SRCH_RSLTr, r, ARLA_SRCH_RSLT_VLIDf));
        return SOC_E_EXISTS;
    }
    return SOC_E_NONE;
}

// ---- delete ----------------------------------------------------------------

int arl_delete_one(int unit, uint32_t* key, uint32_t flags) {
    // A static entry goes only if the caller passes the static flag or sets STATIC in the key
    // itself; otherwise it is reported as not found and stays.
    const uint32_t statics_go = (flags & DRV_MEM_OP_DELETE_BY_STATIC) ? 1 : eget(unit, key, DRV_MEM_FIELD_STATIC);
    soc_cm_debug(DK_MEM, "\t Normal ARL DEL with Static=%d\n", statics_go);
    soc_control_t* soc = soc_control[unit];
    // Held from the look-up to the write command, so that no insert or other delete can change the
    // key registers or the chosen bin in between.
    sal_mutex_take(soc->mem_state[L2_ARLm].lock, sal_mutex_FOREVER);
    uint32_t found[DRV_MEM_ENTRY_WORDS];
    int bin = 0;
    int rv = arl_lookup(unit, key, found, &bin, flags);
    // A full bucket means that both bins belong to other keys, so for a delete the key is simply
    // absent.
    if (rv == SOC_E_FULL) rv = SOC_E_NOT_FOUND;
    if (rv != SOC_E_EXISTS) {
        sal_mutex_give(soc->mem_state[L2_ARLm].lock);
        return rv;
    }
    const uint32_t reg = bin ? ARLA_ENTRY1r : ARLA_ENTRY0r;
    uint32_t v[2];
    if ((rv = reg_get(unit, reg, v)) < 0) {
        sal_mutex_give(soc->mem_state[L2_ARLm].lock);
        return rv;
    }
    const uint32_t st = fget(unit, ARLA_ENTRY1r, v, ARL_STATICf);
    if (!statics_go && st) {
        soc_cm_debug(DK_MEM, "\t Entry exist with static=%d\n", st);
        sal_mutex_give(soc->mem_state[L2_ARLm].lock);
        return SOC_E_NOT_FOUND;
    }
    // Only the valid bit changes; the other fields go back as they were read.
    fset(unit, ARLA_ENTRY1r, v, ARL_VALIDf, 0);
    // The chip and the shadow change together (see insert).
    sal_mutex_take(soc->arl.arl_table_mutex, sal_mutex_FOREVER);
    if ((rv = reg_put(unit, reg, v)) >= 0) rv = arl_write_command(unit);
    if (rv >= 0) {
        const int i = _drv_arl_calc_hash_index(unit, bin, key);
        uint32_t old[DRV_MEM_ENTRY_WORDS] = {0, 0, 0};
        if (soc->arl.arl_table) {
            soc_arl_shadow_get(unit, i, old);
            if (eget(unit, old, DRV_MEM_FIELD_VALID)) {
                // A null new entry reports a removal. The callback runs before VALID is cleared,
                // so it still sees the entry as it was.
                soc_robo_arl_callback(unit, old, nullptr);
                eset(unit, old, DRV_MEM_FIELD_VALID, 0);
                soc_arl_shadow_set(unit, i, old);
            }
        }
        rv = SOC_E_NONE;
    }
    sal_mutex_give(soc->arl.arl_table_mutex);
    sal_mutex_give(soc->mem_state[L2_ARLm].lock);
    return rv;
}

// Selection bits of the static-entry walk.
enum : uint32_t { SEL_UCAST = 1, SEL_MCAST = 2, SEL_PORT = 4, SEL_VLAN = 8 };

bool static_selected(int unit, uint32_t* e, uint32_t sel, uint32_t port, uint32_t vid) {
    // The port filter applies to unicast entries only, as a multicast entry holds a group index
    // instead of a port. The VLAN filter applies to both kinds.
    if (!eget(unit, e, DRV_MEM_FIELD_VALID) || !eget(unit, e, DRV_MEM_FIELD_STATIC)) return false;
    uint32_t mac[2];
    emac(unit, e, mac);
    if (mac_is_mcast(mac)) {
        if (!(sel & SEL_MCAST)) return false;
    } else {
        if (!(sel & SEL_UCAST)) return false;
        if ((sel & SEL_PORT) && eget(unit, e, DRV_MEM_FIELD_SRC_PORT) != port) return false;
    }
    return !((sel & SEL_VLAN) && eget(unit, e, DRV_MEM_FIELD_VLANID) != vid);
}

void static_walk(int unit, uint32_t sel, uint32_t port, uint32_t vid) {
    soc_control_t* soc = soc_control[unit];
    uint32_t e[DRV_MEM_ENTRY_WORDS];
    if (soc->arl.arl_table) {
        for (int i = 0; i < ARL_TABLE_ENTRIES; i++) {
            // The shadow mutex is taken for one copy at a time and released before the delete.
            // arl_delete_one takes the L2_ARLm lock and then this mutex, so holding it across the
            // call would reverse the lock order.
            sal_mutex_take(soc->arl.arl_table_mutex, sal_mutex_FOREVER);
            std::memset(e, 0, sizeof e);
            soc_arl_shadow_get(unit, i, e);
            sal_mutex_give(soc->arl.arl_table_mutex);
            if (static_selected(unit, e, sel, port, vid)) {
                // The selected entry serves as the key. Its STATIC field is 1, which is what lets
                // arl_delete_one remove it without the static flag. A failed delete does not stop
                // the walk.
                arl_delete_one(unit, e, DRV_MEM_OP_BY_HASH_BY_MAC | DRV_MEM_OP_BY_HASH_BY_VLANID);
            }
        }
        return;
    }
    // With no shadow table to read, the chip's own search supplies the entries.
    uint32_t index = 0;
    if (arl_search_engine(unit, &index, e, DRV_MEM_OP_SEARCH_VALID_START) < 0) return;
    // The walk ends with the search; a bounded count guards a chip that never ends it.
    for (int n = 0; n < 2 * ARL_TABLE_ENTRIES; n++) {
        if (arl_search_engine(unit, &index, e, DRV_MEM_OP_SEARCH_VALID_GET) != SOC_E_EXISTS) break;
        if (static_selected(unit, e, sel, port, vid)) {
            arl_delete_one(unit, e, DRV_MEM_OP_BY_HASH_BY_MAC | DRV_MEM_OP_BY_HASH_BY_VLANID);
        }
    }
}

int arl_delete_many(int unit, uint32_t mem, uint32_t* key, uint32_t flags) {
    // Works in stages: save the ageing registers and narrow them to the port or VLAN, run one fast
    // ageing pass, remove static entries if asked, bring the shadow into line, then restore the
    // registers.
    if (flags & DRV_MEM_OP_DELETE_BY_SPT) return SOC_E_UNAVAIL;
    soc_control_t* soc = soc_control[unit];
    const bool all = flags & DRV_MEM_OP_DELETE_ALL;
    const bool by_port = all || (flags & DRV_MEM_OP_DELETE_BY_PORT);
    const bool by_vlan = !all && (flags & DRV_MEM_OP_DELETE_BY_VLANID);
    const uint32_t port = eget(unit, key, DRV_MEM_FIELD_SRC_PORT);
    const uint32_t vid = eget(unit, key, DRV_MEM_FIELD_VLANID);
    uint32_t old_age[2] = {0, 0}, old_vid[2] = {0, 0}, old_mst[2] = {0, 0}, v[2];
    int rv;

    if (by_port) {
        if ((rv = reg_get(unit, CHIP0_PORT_AGEr, old_age)) < 0) return rv;
        v[0] = old_age[0];
        v[1] = old_age[1];
        // Port 3 gives 0x8. A port of 32 or more gives 0, because shifting a 32-bit value that far
        // is undefined, and the mask keeps ports 0 to 26.
        const uint32_t bits = all ? uint32_t(SOC_INFO(unit).all.bitmap) : (port < 32 ? uint32_t(1) << port : 0);
        fset(unit, CHIP0_PORT_AGEr, v, AGE_EN_PRTf, bits & 0x7ffffff);
        if ((rv = reg_put(unit, CHIP0_PORT_AGEr, v)) < 0) return rv;
    }
    if (by_vlan) {
        if ((rv = reg_get(unit, AGEOUT_EN_VIDr, old_vid)) < 0) return rv;
        v[0] = old_vid[0];
        v[1] = old_vid[1];
        fset(unit, AGEOUT_EN_VIDr, v, AGE_EN_VIDf, vid & 0xfff);
        if ((rv = reg_put(unit, AGEOUT_EN_VIDr, v)) < 0) return rv;
    }
    if ((rv = reg_get(unit, MST_CONr, old_mst)) < 0) return rv;
    v[0] = old_mst[0];
    v[1] = old_mst[1];
    fset(unit, MST_CONr, v, AGE_MODE_PRTf, by_port);
    fset(unit, MST_CONr, v, AGE_MODE_VLANf, by_vlan);
    // Ageing is told to leave static entries alone, so they are removed one by one in static_walk,
    // and only when the caller asked for that or for all.
    fset(unit, MST_CONr, v, EN_AGE_STATICf, 0);
    fset(unit, MST_CONr, v, FAST_AGE_STDNf, 1);
    if ((rv = reg_put(unit, MST_CONr, v)) >= 0) rv = poll_clear(unit, MST_CONr, FAST_AGE_STDNf);

    if (rv >= 0) {
        if (all || (flags & DRV_MEM_OP_DELETE_BY_STATIC)) {
            uint32_t sel = mem == DRV_MEM_MARL ? SEL_MCAST : SEL_UCAST;
            if (all) {
                sel |= SEL_MCAST;
            } else {
                if (flags & DRV_MEM_OP_DELETE_BY_PORT) sel |= SEL_PORT;
                if (flags & DRV_MEM_OP_DELETE_BY_VLANID) sel |= SEL_VLAN;
            }
            // This must come before the shadow is cleared or marked: static_walk finds its entries
            // in the shadow, and an emptied one would leave the static entries in the chip.
            static_walk(unit, sel, port, vid);
        }
        sal_mutex_take(soc->arl.arl_table_mutex, sal_mutex_FOREVER);
        if (soc->arl.arl_table) {
            if (all) {
                // Clearing the whole table makes no callback for the entries dropped here.
                std::memset(soc->arl.arl_table, 0, size_t(ARL_TABLE_ENTRIES) * DRV_MEM_ENTRY_WORDS * sizeof(uint32_t));
            } else {
                uint32_t e[DRV_MEM_ENTRY_WORDS];
                for (int i = 0; i < ARL_TABLE_ENTRIES; i++) {
                    soc_arl_shadow_get(unit, i, e);
                    if (!eget(unit, e, DRV_MEM_FIELD_VALID)) continue;
                    // The tests add up: with both port and VLAN given, an entry must match both to
                    // be marked. Static entries are passed over unless the static flag is set.
                    if ((flags & DRV_MEM_OP_DELETE_BY_PORT) && eget(unit, e, DRV_MEM_FIELD_SRC_PORT) != port) continue;
                    if ((flags & DRV_MEM_OP_DELETE_BY_VLANID) && eget(unit, e, DRV_MEM_FIELD_VLANID) != vid) continue;
                    if (!(flags & DRV_MEM_OP_DELETE_BY_STATIC) && eget(unit, e, DRV_MEM_FIELD_STATIC)) continue;
                    soc_arl_delete_mark(unit, i);
                }
            }
        }
        sal_mutex_give(soc->arl.arl_table_mutex);
    }

    // Put the ageing registers back as they were, also after a failure.
    int r2 = reg_put(unit, MST_CONr, old_mst);
    if (by_port) reg_put(unit, CHIP0_PORT_AGEr, old_age);
    if (by_vlan) reg_put(unit, AGEOUT_EN_VIDr, old_vid);
    // The first failure wins; a failed restore of MST_CONr is reported only if everything before
    // it succeeded.
    if (rv >= 0 && r2 < 0) rv = r2;
    return rv < 0 ? rv : SOC_E_NONE;
}

}  // namespace

// ---- services --------------------------------------------------------------

int drv_arl_search(int unit, uint32_t mem, uint32_t* key, uint32_t* entry, uint32_t* entry1, uint32_t flags) {
    (void)mem;
    (void)entry1;
    // A hash look-up needs the MAC flag; the VLAN flag only adds the VLAN id to the key and gives
    // SOC_E_PARAM when it comes alone. A hit is answered with SOC_E_EXISTS, which is negative, so
    // callers cannot treat every negative value as a failure.
    if (flags & DRV_MEM_OP_BY_HASH_BY_MAC) {
        int bin = 0;
        return arl_lookup(unit, key, entry, &bin, flags);
    }
    if (flags & (DRV_MEM_OP_SEARCH_DONE | DRV_MEM_OP_SEARCH_VALID_START | DRV_MEM_OP_SEARCH_VALID_GET)) {
        return arl_search_engine(unit, key, entry, flags);
    }
    return SOC_E_PARAM;
}

int drv_arl_insert(int unit, uint32_t mem, uint32_t* entry, uint32_t flags) {
    (void)mem;
    soc_control_t* soc = soc_control[unit];
    sal_mutex_take(soc->mem_state[L2_ARLm].lock, sal_mutex_FOREVER);
    int rv = [&]() -> int {
        uint32_t found[DRV_MEM_ENTRY_WORDS] = {0, 0, 0};
        int bin = 0;
        int r = arl_lookup(unit, entry, found, &bin, flags);
        // Found and not found are both normal here, and so is the 0 that a replace look-up gives.
        // Anything else, such as a full bucket, ends the insert with nothing written.
        if (r < 0 && r != SOC_E_EXISTS && r != SOC_E_NOT_FOUND) return r;
        if (r == SOC_E_EXISTS) {
            // An identical entry is already in place, so there is no write and no callback.
            if (std::memcmp(found, entry, sizeof found) == 0) return SOC_E_NONE;
            uint32_t m1[2], m2[2];
            emac(unit, found, m1);
            emac(unit, entry, m2);
            // A look-up by MAC alone can find the address under another VLAN id. That entry is
            // kept, nothing is written and the answer is 0.
            if (m1[0] != m2[0] || m1[1] != m2[1] ||
                eget(unit, found, DRV_MEM_FIELD_VLANID) != eget(unit, entry, DRV_MEM_FIELD_VLANID)) {
                return SOC_E_NONE;
            }
        }
        uint32_t mac[2];
        emac(unit, entry, mac);
        uint32_t v[2] = {0, 0};
        drv_reg_field_set(unit, ARLA_ENTRY1r, v, ARL_MACADDRf, mac);
        if (mac_is_mcast(mac)) {
            uint32_t idx = 0;
            // Software entries keep the multicast group index in the destination bitmap field, the
            // same place bin_to_entry puts it.
            drv_mem_field_get(unit, DRV_MEM_MARL, DRV_MEM_FIELD_DEST_BITMAP, entry, &idx);
            fset(unit, ARLA_ENTRY0r, v, ARL_MCAST_IDf, idx);
        } else {
            fset(unit, ARLA_ENTRY1r, v, ARL_PIDf, eget(unit, entry, DRV_MEM_FIELD_SRC_PORT));
            fset(unit, ARLA_ENTRY1r, v, ARL_PRIf, eget(unit, entry, DRV_MEM_FIELD_PRIORITY));
            fset(unit, ARLA_ENTRY1r, v, ARL_AGEf, eget(unit, entry, DRV_MEM_FIELD_AGE));
        }
        fset(unit, ARLA_ENTRY1r, v, ARL_STATICf, eget(unit, entry, DRV_MEM_FIELD_STATIC));
        fset(unit, ARLA_ENTRY1r, v, ARL_CONf, eget(unit, entry, DRV_MEM_FIELD_ARL_CONTROL));
        fset(unit, ARLA_ENTRY1r, v, ARL_VALIDf, 1);

        uint32_t vid[2] = {0, 0};
        const uint32_t vid_reg = bin ? ARLA_VID_ENTRY1r : ARLA_VID_ENTRY0r;
        fset(unit, vid_reg, vid, bin ? ARLA_VID_ENTRY1f : ARLA_VID_ENTRY0f, eget(unit, entry, DRV_MEM_FIELD_VLANID));
        // The chip and the shadow change together: the thread must not see
        // the new entry before the shadow holds it, or it reports it twice.
        sal_mutex_guard shadow_lock(soc->arl.arl_table_mutex);
        // Both the VLAN id and the entry must be in the chosen bin's registers before the write
        // command, which is what stores them in the table.
        if ((r = reg_put(unit, vid_reg, vid)) < 0) return r;
        if ((r = reg_put(unit, bin ? ARLA_ENTRY1r : ARLA_ENTRY0r, v)) < 0) return r;
        if ((r = arl_write_command(unit)) < 0) return r;

        const int i = _drv_arl_calc_hash_index(unit, bin, entry);
        if (soc->arl.arl_table) {
            // A null old entry reports an addition. The callback runs with the L2_ARLm lock and
            // the shadow mutex held, and before the shadow is updated.
            soc_robo_arl_callback(unit, nullptr, entry);
            soc_arl_shadow_set(unit, i, entry);
        }
        return SOC_E_NONE;
    }();
    sal_mutex_give(soc->mem_state[L2_ARLm].lock);
    return rv;
}

int drv_arl_delete(int unit, uint32_t mem, uint32_t* entry, uint32_t flags) {
    // Any group flag leads to the ageing path; the static flag alone does not, and merely lets the
    // single delete remove a static entry. The table id matters only to the group path, where it
    // separates unicast from multicast.
    if (flags & (DRV_MEM_OP_DELETE_BY_PORT | DRV_MEM_OP_DELETE_BY_VLANID | DRV_MEM_OP_DELETE_BY_SPT |
                 DRV_MEM_OP_DELETE_ALL)) {
        return arl_delete_many(unit, mem, entry, flags);
    }
    return arl_delete_one(unit, entry, flags);
}

void _drv_arl_crc16(const uint8_t* data, int nbits, uint16_t* result) {
    // This is the bitwise CRC-16 with polynomial 0x1021 and start value 0xffff, fed from the top
    // bit of each byte. Bit 10, for example, is byte 1 shifted right by 5. With nbits of 0 the
    // result is 0xffff.
    uint16_t crc = 0xffff;
    for (int i = 0; i < nbits; i++) {
        const uint16_t bit = (data[i / 8] >> (7 - i % 8)) & 1;
        const uint16_t top = (crc >> 15) & 1;
        crc = uint16_t(crc << 1);
        if (top ^ bit) crc ^= 0x1021;
    }
    *result = crc;
}

int _drv_arl_calc_hash_index(int unit, int bin, uint32_t* entry) {
    const uint32_t n = ARL_TABLE_ENTRIES;
    const uint64_t v = eget(unit, entry, DRV_MEM_FIELD_VLANID) & 0xfff;
    uint32_t mac[2];
    emac(unit, entry, mac);
    const uint64_t m = (uint64_t(mac[1] & 0xffff) << 32) | mac[0];
    // The 60 key bits (VLAN id, then MAC), most significant first.
    const uint64_t key = ((v << 48) | m) << 4;
    uint8_t bytes[8];
    // The top byte goes first and the last four bits are padding. VLAN 1 with MAC
    // 00:00:00:00:00:05 gives the bytes 00 10 00 00 00 00 00 50.
    for (int i = 0; i < 8; i++) bytes[i] = uint8_t(key >> (56 - 8 * i));
    uint16_t c = 0;
    // The CRC covers the 12 VLAN bits and the first 36 MAC bits; the last 12 MAC bits enter
    // through the XOR below, so the whole key counts.
    _drv_arl_crc16(bytes, 48, &c);
    const uint32_t h = c ^ uint32_t(m & 0xfff);
    // The two bins of a bucket are neighbours: a hash of 5 gives 10 for bin 0 and 11 for bin 1,
    // before the modulo. Insert and delete must use this same index, or the shadow would no longer
    // match the chip.
    const int index = int((h * 2 + uint32_t(bin)) % n);
    soc_cm_debug(DK_ARL, "_drv_arl_calc_hash_index : table_index = 0x%x\n", index);
    return index;
}
