// DMA descriptor vectors: allocation, fill, start, wait and dump.
#include "chip/dma.h"

#include <cstring>

#include "chip/cm.h"
#include "chip/et_soc.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/sal.h"

namespace {

// Manages the descriptor vectors that describe packet buffers for sending and receiving, from
// allocation to release. A vector is allocated for a fixed number of descriptors, filled by
// appending buffers that are linked into a chain, and then handed to the send or receive start
// according to its op. The caller can start it and carry on, or block on a semaphore that the
// completion callback gives. A reset empties a vector for refilling without a new allocation, and
// a magic number marks it as live between allocation and release.
void count_alloc(int unit) {
    if (unit >= 0 && unit < SOC_MAX_NUM_DEVICES && soc_control[unit]) soc_control[unit]->stat_dv_alloc++;
}
void count_free(int unit) {
    if (unit >= 0 && unit < SOC_MAX_NUM_DEVICES && soc_control[unit]) soc_control[unit]->stat_dv_free++;
}

// Must not return: soc_dma_dv_alloc has already freed the vector when it calls this, and going on
// would write to freed memory.
[[noreturn]] void unknown_op(int unit, int op) {
    soc_cm_print("ERROR: unit %d unknown dma op %d\n", unit, op);
    soc_assert_fail("0", "dma.c", __LINE__);
}

// soc_dma_wait's completion: wake the waiter.
void dv_wait_done(int, dv_t* dv) { sal_sem_give(static_cast<sal_sem_t>(DV_USER_TO_PTR(dv->dv_user[3]))); }

// Gives a marker for an unknown op instead of asserting, so that a dump can still print such a
// vector.
const char* op_name(int8_t op) {
    switch (op) {
        case DV_TX: return "TX";
        case DV_RX: return "RX";
        case DV_NONE: return "None";
        default: return "*ERR*";
    }
}

}  // namespace

// Returns null when memory runs out, after releasing whatever was already obtained. The caller
// owns the vector and gives it back through soc_dma_dv_free.
dv_t* soc_dma_dv_alloc(int unit, int op, int count) {
    SOC_ASSERT(count > 0, "dma.c");
    // Counted before allocating, so the tally includes requests that fail.
    count_alloc(unit);
    auto* dv = static_cast<dv_t*>(sal_alloc(sizeof(dv_t), "soc_dv_alloc"));
    if (!dv) {
        soc_cm_print("ERROR: unit %d dv alloc failed.\n", unit);
        return nullptr;
    }
    std::memset(static_cast<void*>(dv), 0, sizeof *dv);
    dv->dv_dcb = static_cast<dcb_t*>(sal_alloc(sizeof(dcb_t) * static_cast<size_t>(count), "soc_dcb_alloc"));
    if (!dv->dv_dcb) {
        soc_cm_print("ERROR: unit %d dcb alloc failed.\n", unit);
        sal_free(dv);
        return nullptr;
    }
    std::memset(static_cast<void*>(dv->dv_dcb), 0, sizeof(dcb_t) * static_cast<size_t>(count));
    // Only send vectors carry header and CRC buffers. These come from soc_cm_salloc and must go
    // back through soc_cm_sfree, unlike the vector and its descriptors, which use sal_alloc and
    // sal_free.
    if (op == DV_TX) {
        dv->dv_tx_hdr = static_cast<uint8_t*>(soc_cm_salloc(unit, DV_TX_HDR_BYTES, "dma_tx_hdr"));
        dv->dv_tx_crc = static_cast<uint8_t*>(soc_cm_salloc(unit, DV_TX_CRC_BYTES, "dma_tx_hdr"));
        // Both allocations were tried before this test, so either pointer may be the null one and
        // each is checked before its release.
        if (!dv->dv_tx_hdr || !dv->dv_tx_crc) {
            soc_cm_print("ERROR: unit %d tx dmabuf hdr/crc alloc failed.\n", unit);
            if (dv->dv_tx_hdr) soc_cm_sfree(unit, dv->dv_tx_hdr);
            if (dv->dv_tx_crc) soc_cm_sfree(unit, dv->dv_tx_crc);
            sal_free(dv->dv_dcb);
            sal_free(dv);
            return nullptr;
        }
        std::memset(dv->dv_tx_hdr, 0, DV_TX_HDR_BYTES);
        std::memset(dv->dv_tx_crc, 0, DV_TX_CRC_BYTES);
    } else if (op != DV_RX) {
        sal_free(dv->dv_dcb);
        sal_free(dv);
        unknown_op(unit, op);
    }
    // Set only after every allocation has succeeded, so a vector with a valid magic number is
    // complete.
    dv->dv_magic = DV_MAGIC_NUMBER;
    dv->dv_unit = unit;
    dv->dv_op = static_cast<int8_t>(op);
    // Held in 16 signed bits, so count must not exceed 32767.
    dv->dv_cnt = static_cast<int16_t>(count);
    dv->dv_bytes = 0;
    dv->dv_vcnt = 0;
    dv->dv_next_desc = 0;
    dv->dv_rx_tag = 0;
    dv->dv_on_packet = nullptr;
    for (auto& w : dv->dv_user) w = 0;
    return dv;
}

void soc_dma_dv_free(int unit, dv_t* dv) {
    count_free(unit);
    SOC_ASSERT(dv->dv_magic == DV_MAGIC_NUMBER, "dma.c");
    // Wiped before the memory goes back, so that the old contents no longer pass the magic test.
    dv->dv_magic = 0;
    // The null tests also cover a vector allocated for receiving and later reset to DV_TX: its two
    // pointers are still zero from the allocation.
    if (dv->dv_op == DV_TX) {
        if (dv->dv_tx_hdr) soc_cm_sfree(unit, dv->dv_tx_hdr);
        if (dv->dv_tx_crc) soc_cm_sfree(unit, dv->dv_tx_crc);
    }
    sal_free(dv->dv_dcb);
    sal_free(dv);
}

// Keeps the descriptor array, its capacity and the send buffers. Old descriptors need no wiping,
// because soc_dma_desc_add overwrites each one it reuses.
void soc_dma_dv_reset(int op, dv_t* dv) {
    dv->dv_op = static_cast<int8_t>(op);
    dv->dv_status = 0;
    dv->dv_vcnt = 0;
    dv->dv_next_desc = 0;
    for (auto& w : dv->dv_user) w = 0;
}

// Returns how many descriptors are still free: with room for 4, the first call returns 3 and the
// fourth 0, and a fifth would assert. Only the address is stored, so the buffer must stay valid
// until the transfer is done.
int soc_dma_desc_add(dv_t* dv, uint8_t* addr, uint16_t len) {
    SOC_ASSERT((dv->dv_vcnt >= 0) && (dv->dv_vcnt < dv->dv_cnt), "dma.c");
    dcb_t* d = &dv->dv_dcb[dv->dv_vcnt];
    d->next = nullptr;
    d->len = len;
    d->addr = addr;
    // The new descriptor ends the chain with a null next, and its predecessor, if there is one,
    // now points to it.
    if (dv->dv_vcnt > 0) dv->dv_dcb[dv->dv_vcnt - 1].next = d;
    dv->dv_bytes = static_cast<uint16_t>(dv->dv_bytes + len);
    dv->dv_vcnt++;
    return dv->dv_cnt - dv->dv_vcnt;
}

// SOC_E_NONE means only that the start was issued, not that the transfer has finished.
int soc_dma_start(int unit, dv_t* dv) {
    if (soc_cm_debug_check(DK_DMA) && dv->dv_op == DV_TX) soc_dma_dump_dv(unit, "dma (before): ", dv);
    switch (dv->dv_op) {
        case DV_TX:
            et_soc_tx_start(unit, dv);
            break;
        case DV_RX:
            et_soc_rx_start(unit, dv);
            break;
        default:
            unknown_op(unit, dv->dv_op);
    }
    return SOC_E_NONE;
}

// Takes over dv_user[3] and dv_on_done, so the caller must not keep anything of its own there.
int soc_dma_wait(int unit, dv_t* dv) {
    sal_sem_t sem = sal_sem_create("dv_sem", 1, 0);
    if (!sem) return SOC_E_MEMORY;
    dv->dv_user[3] = DV_USER_PTR(sem);
    dv->dv_on_done = dv_wait_done;
    // The semaphore and callback must be in place before this, because completion may come before
    // the start returns. An early give is kept by the semaphore, and the take then succeeds at
    // once.
    soc_dma_start(unit, dv);
    // Any failure of the take is reported as SOC_E_TIMEOUT.
    int rv = sal_sem_take(sem, -1) == 0 ? SOC_E_NONE : SOC_E_TIMEOUT;
    sal_sem_destroy(sem);
    return rv;
}

// The unit is ignored, here and in the disable, because the calls below take none.
int soc_dma_rx_enable(int) {
    et_soc_rx_enable();
    return SOC_E_NONE;
}

int soc_dma_rx_disable(int) {
    et_soc_rx_disable();
    return SOC_E_NONE;
}

void soc_dma_dump_dv(int unit, const char* prefix, dv_t* dv) {
    (void)unit;
    if (!prefix) prefix = "";
    // The null test must come first, since the magic number is read through the pointer.
    if (!dv || dv->dv_magic != DV_MAGIC_NUMBER) {
        soc_cm_print("%sdv@%p appears invalid\n", prefix, static_cast<void*>(dv));
        return;
    }
    soc_cm_print("%sdv@%p op=%s vcnt=%d cnt=%d\n", prefix, static_cast<void*>(dv), op_name(dv->dv_op), dv->dv_vcnt,
                 dv->dv_cnt);
    soc_cm_print("%s    user1 %p. user2 %p. user3 %p. user4 %p\n", prefix, DV_USER_TO_PTR(dv->dv_user[0]),
                 DV_USER_TO_PTR(dv->dv_user[1]), DV_USER_TO_PTR(dv->dv_user[2]), DV_USER_TO_PTR(dv->dv_user[3]));
    char pfx[128];
    sal_snprintf(pfx, sizeof pfx, "%s  ", prefix);
    // Packet bytes are printed only when packet debugging is on as well; otherwise the dump stops
    // at addresses and lengths.
    bool data = soc_cm_debug_check(DK_PACKET) && (dv->dv_op == DV_TX || dv->dv_op == DV_RX);
    for (int i = 0; i < dv->dv_vcnt && i < dv->dv_cnt; ++i) {
        dcb_t* d = &dv->dv_dcb[i];
        soc_cm_print("%sdcb[%d] @%p: addr=%p, len=%d\n", pfx, i, static_cast<void*>(d), static_cast<void*>(d->addr),
                     d->len);
        if (data) soc_dma_dump_data(pfx, d->addr, d->len);
    }
}

// Prints rows of up to 16 bytes, each labelled with its offset in hex. For 40 bytes the rows start
// at 0000, 0010 and 0020, and the last holds 8 bytes.
void soc_dma_dump_data(const char* prefix, const uint8_t* data, int length) {
    if (!prefix) prefix = "";
    if (!data || length <= 0) {
        soc_cm_print("%sdata[%04x]: <NONE>\n", prefix, 0);
        return;
    }
    char line[16 * 2 + 64];
    int at = 0;
    // The first full row is grouped as 6, 6 and 4 bytes, matching the destination address, source
    // address and following bytes of an Ethernet frame. Data shorter than 16 bytes skips this and
    // is printed ungrouped by the loop below.
    if (length >= 16) {
        sal_snprintf(line, sizeof line, "{%02x%02x%02x%02x%02x%02x} {%02x%02x%02x%02x%02x%02x}  %02x%02x %02x%02x",
                     data[0], data[1], data[2], data[3], data[4], data[5], data[6], data[7], data[8], data[9],
                     data[10], data[11], data[12], data[13], data[14], data[15]);
        soc_cm_print("%sdata[%04x]: %s\n", prefix, 0, line);
        at = 16;
    }
    while (at < length) {
        int n = length - at < 16 ? length - at : 16;
        int pos = 0;
        // Each byte adds two characters, so a full row takes 32 plus the terminator and fits the
        // 96 bytes of line.
        for (int i = 0; i < n; ++i) pos += sal_snprintf(line + pos, sizeof line - static_cast<size_t>(pos), "%02x", data[at + i]);
        soc_cm_print("%sdata[%04x]: %s\n", prefix, at, line);
        at += n;
    }
}
