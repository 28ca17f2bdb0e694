// Packet records: allocation over DMA-able data, set-up over caller blocks,
// and the frees that release only what they know to be theirs.
#include "switchapi/pkt.h"

#include <cstring>

#include "chip/cm.h"
#include "chip/soc_control.h"
#include "core/sal.h"
#include "switchapi/common.h"
#include "switchapi/rx.h"

namespace {

// Bytes of header room that a set-up record must leave before the payload.
constexpr int PKT_HDR_ROOM = 20;

// The unit whose DMA memory a record's data comes from.
int dma_unit(int unit) {
    // BCM_UNIT_ANY is negative (-2), so it has to be mapped before the range test, which would let
    // it through unchanged.
    if (unit == BCM_UNIT_ANY) return 0;
    // The range test comes first because it guards the index into bcm_control. A remote unit takes
    // its data from unit 0.
    if (unit >= 0 && unit < BCM_MAX_NUM_UNITS && bcm_control[unit] &&
        (bcm_control[unit]->flags & BCM_CONTROL_F_REMOTE))
        return 0;
    // A bad unit such as -1 comes back as it is; bcm_robo_pkt_alloc relies on that to refuse it.
    return unit;
}

}  // namespace

int bcm_robo_pkt_flags_init(int, bcm_pkt_t* pkt, uint32_t flags) {
    if (!pkt) return BCM_E_PARAM;
    pkt->flags = flags;
    return BCM_E_NONE;
}

// Builds a one-block record whose block, inline_blk, lives inside the record itself. The record
// must therefore not be copied by value or moved: data_blocks would still point into the old one.
int bcm_robo_pkt_alloc(int unit, int size, uint32_t flags, bcm_pkt_t** pkt) {
    if (!pkt) return BCM_E_PARAM;
    *pkt = nullptr;
    if (size <= 0) return BCM_E_PARAM;
    auto* p = static_cast<bcm_pkt_t*>(sal_alloc(sizeof(bcm_pkt_t), "rx alloc pkt"));
    if (!p) return BCM_E_MEMORY;
    bcm_pkt_record_init(p);
    const int dunit = dma_unit(unit);
    // The record already exists at this point, so this exit and the next must release it.
    if (dunit < 0 || dunit >= soc_cm_device_count) {
        sal_free(p);
        return BCM_E_UNIT;
    }
    auto* data = static_cast<uint8_t*>(soc_cm_salloc(dunit, size, "rx alloc data"));
    if (!data) {
        sal_free(p);
        return BCM_E_MEMORY;
    }
    p->inline_blk.data = data;
    p->inline_blk.len = size;
    p->data_blocks = &p->inline_blk;
    p->block_count = 1;
    p->_alloc_data = data;
    bcm_robo_pkt_flags_init(unit == BCM_UNIT_ANY ? 0 : unit, p, flags);
    *pkt = p;
    return BCM_E_NONE;
}

// Expects a record from sal_alloc, as bcm_robo_pkt_alloc and bcm_robo_pkt_clear make them. Pass
// the unit used for the allocation, because it selects the DMA memory that the data returns to.
int bcm_robo_pkt_free(int unit, bcm_pkt_t* pkt) {
    if (!pkt) return BCM_E_NONE;
    // Only the data this family allocated: blocks set up over caller memory
    // or receive buffers belong to someone else.
    if (pkt->_alloc_data) soc_cm_sfree(dma_unit(unit) < 0 ? 0 : dma_unit(unit), pkt->_alloc_data);
    sal_free(pkt);
    return BCM_E_NONE;
}

int bcm_robo_pkt_blk_alloc(int unit, int count, int size, uint32_t flags, bcm_pkt_t*** pkt_array) {
    if (!pkt_array) return BCM_E_PARAM;
    *pkt_array = nullptr;
    if (count <= 0) return BCM_E_PARAM;
    // Widening count to size_t before the multiplication keeps the product out of int arithmetic.
    auto** arr = static_cast<bcm_pkt_t**>(sal_alloc(sizeof(bcm_pkt_t*) * static_cast<size_t>(count), "pkt_blk"));
    if (!arr) return BCM_E_MEMORY;
    for (int i = 0; i < count; i++) arr[i] = nullptr;
    for (int i = 0; i < count; i++) {
        int rv = bcm_robo_pkt_alloc(unit, size, flags, &arr[i]);
        // All or nothing: if packet 2 of 4 fails, packets 0 and 1 are freed, then the array. Every
        // cause is reported as BCM_E_MEMORY, even a size of 0 that bcm_robo_pkt_alloc refused with
        // BCM_E_PARAM.
        if (rv < 0) {
            for (int j = 0; j < i; j++) bcm_robo_pkt_free(unit, arr[j]);
            sal_free(arr);
            return BCM_E_MEMORY;
        }
    }
    *pkt_array = arr;
    return BCM_E_NONE;
}

// The array does not carry its length, so count must be the one given to bcm_robo_pkt_blk_alloc.
// Empty entries are skipped.
int bcm_robo_pkt_blk_free(int unit, bcm_pkt_t** pkt_array, int count) {
    if (!pkt_array) return BCM_E_NONE;
    for (int i = 0; i < count; i++)
        if (pkt_array[i]) bcm_robo_pkt_free(unit, pkt_array[i]);
    sal_free(pkt_array);
    return BCM_E_NONE;
}

// Returns the payload length on success, not BCM_E_NONE. A negative payload_len asks for all the
// room: 1520 bytes with -1 give 1500, while 1520 with 1501 is refused.
int bcm_robo_pkt_flags_len_setup(int unit, bcm_pkt_t* pkt, int alloc_bytes, int payload_len, uint32_t flags) {
    const int room = alloc_bytes - PKT_HDR_ROOM;
    if (payload_len < 0) payload_len = room;
    if (payload_len > room) return BCM_E_PARAM;
    int rv = bcm_robo_pkt_flags_init(unit, pkt, flags);
    if (rv < 0) return rv;
    return payload_len;
}

int bcm_robo_pkt_clear(int unit, bcm_pkt_t* pkt, bcm_pkt_blk_t* blks, int blk_count, uint32_t flags,
                       bcm_pkt_t** pkt_out) {
    if (!pkt_out) return BCM_E_PARAM;
    *pkt_out = nullptr;
    // The record keeps the count in 8 bits: refuse what would not fit.
    if (blk_count <= 0 || blk_count > 255 || !blks) return BCM_E_PARAM;
    // Remembers whether the record was allocated here, so that the error exits leave a caller's
    // record alone.
    bool mine = false;
    if (!pkt) {
        pkt = static_cast<bcm_pkt_t*>(sal_alloc(sizeof(bcm_pkt_t), "pkt_setup"));
        if (!pkt) return BCM_E_MEMORY;
        mine = true;
    }
    bcm_pkt_record_init(pkt);
    long total = 0;
    for (int i = 0; i < blk_count; i++) total += blks[i].len;
    // Two blocks of 14 and 4 bytes total 18, less than the 20 of header room, and are refused.
    // This also keeps the room computed below from going negative.
    if (total < PKT_HDR_ROOM) {
        if (mine) sal_free(pkt);
        return BCM_E_MEMORY;
    }
    pkt->data_blocks = blks;
    pkt->block_count = static_cast<uint8_t>(blk_count);
    pkt->unit = static_cast<uint8_t>(unit);
    // The total is capped at the largest int before narrowing. A positive result is a length,
    // which is why only negative values count as errors and the function ends with BCM_E_NONE.
    int rv = bcm_robo_pkt_flags_len_setup(unit, pkt, total > 0x7fffffff ? 0x7fffffff : static_cast<int>(total), -1,
                                          flags);
    if (rv < 0) {
        if (mine) sal_free(pkt);
        return rv;
    }
    *pkt_out = pkt;
    return BCM_E_NONE;
}

// A size of 0 or less is valid and gives a bare record without a buffer.
int bcm_robo_pkt_rx_alloc(int unit, int size, bcm_pkt_t** pkt) {
    if (!pkt) return BCM_E_PARAM;
    if (unit == BCM_UNIT_ANY) unit = 0;
    auto* p = static_cast<bcm_pkt_t*>(sal_alloc(sizeof(bcm_pkt_t), "pkt_rx_alloc"));
    if (!p) {
        *pkt = nullptr;
        return BCM_E_MEMORY;
    }
    bcm_pkt_record_init(p);
    if (size > 0) {
        void* buf = nullptr;
        int rv = bcm_rx_alloc(unit, size, 0, &buf);
        // Success without a buffer is treated as out of memory, so a record with a missing buffer
        // is not handed out.
        if (rv < 0 || !buf) {
            sal_free(p);
            return rv < 0 ? rv : BCM_E_MEMORY;
        }
        p->inline_blk.data = static_cast<uint8_t*>(buf);
        p->inline_blk.len = size;
        p->data_blocks = &p->inline_blk;
        p->block_count = 1;
        p->len = static_cast<uint16_t>(size);
    }
    *pkt = p;
    return BCM_E_NONE;
}

int bcm_robo_pkt_rx_free(int unit, bcm_pkt_t* pkt) {
    if (unit == BCM_UNIT_ANY) unit = 0;
    if (!pkt) return BCM_E_NONE;
    // The buffer goes back by the address in inline_blk.data, so users must not advance that
    // pointer to skip headers.
    if (pkt->inline_blk.data) bcm_rx_free(unit, pkt->inline_blk.data);
    sal_free(pkt);
    return BCM_E_NONE;
}

// Returns the number of bytes written, which is less than len when the blocks run out, and 0 for
// bad arguments or an offset that cannot be located.
int bcm_pkt_data_copy_in(bcm_pkt_t* pkt, int offset, const uint8_t* src, int len) {
    if (!pkt || !src || len <= 0) return 0;
    int remain = 0, idx = 0;
    uint8_t* at = nullptr;
    if (bcm_pkt_byte_locate(pkt, offset, &remain, &idx, &at) < 0) return 0;
    int copied = 0;
    for (;;) {
        // With 4 bytes left in the current block and len 10, the first pass copies 4; a following
        // block of 20 bytes then takes the other 6.
        int n = remain < len - copied ? remain : len - copied;
        if (n > 0) {
            std::memcpy(at, src + copied, static_cast<size_t>(n));
            copied += n;
        }
        // The index advances only while bytes are still owed, and the test against block_count
        // comes before the next block is read.
        if (copied >= len || ++idx >= pkt->block_count) break;
        at = pkt->data_blocks[idx].data;
        remain = pkt->data_blocks[idx].len;
        if (!at) remain = 0;
    }
    return copied;
}

// The public entries from here on hold no logic of their own; argument checks belong to the
// functions they dispatch to.
int bcm_pkt_alloc(int unit, int size, uint32_t flags, bcm_pkt_t** pkt) {
    return BCM_DISPATCH(pkt_alloc, unit, size, flags, pkt);
}
int bcm_pkt_blk_alloc(int unit, int count, int size, uint32_t flags, bcm_pkt_t*** pkt_array) {
    return BCM_DISPATCH(pkt_blk_alloc, unit, count, size, flags, pkt_array);
}
int bcm_pkt_blk_free(int unit, bcm_pkt_t** pkt_array, int count) {
    return BCM_DISPATCH(pkt_blk_free, unit, pkt_array, count);
}
int bcm_pkt_clear(int unit, bcm_pkt_t* pkt, bcm_pkt_blk_t* blks, int blk_count, uint32_t flags, bcm_pkt_t** pkt_out) {
    return BCM_DISPATCH(pkt_clear, unit, pkt, blks, blk_count, flags, pkt_out);
}
int bcm_pkt_flags_init(int unit, bcm_pkt_t* pkt, uint32_t flags) { return BCM_DISPATCH(pkt_flags_init, unit, pkt, flags); }
int bcm_pkt_flags_len_setup(int unit, bcm_pkt_t* pkt, int alloc_bytes, int payload_len, uint32_t flags) {
    return BCM_DISPATCH(pkt_flags_len_setup, unit, pkt, alloc_bytes, payload_len, flags);
}
int bcm_pkt_free(int unit, bcm_pkt_t* pkt) { return BCM_DISPATCH(pkt_free, unit, pkt); }
int bcm_pkt_rx_alloc(int unit, int size, bcm_pkt_t** pkt) { return BCM_DISPATCH(pkt_rx_alloc, unit, size, pkt); }
int bcm_pkt_rx_free(int unit, bcm_pkt_t* pkt) { return BCM_DISPATCH(pkt_rx_free, unit, pkt); }
