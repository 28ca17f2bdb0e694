// Packet transmit: frame build into a DMA vector, synchronous and
// asynchronous sends, the completion thread "bcmTX" and the multi-part
// sender "multiAsyncTX".
#include "switchapi/tx.h"

#include <cstring>

#include "chip/cm.h"
#include "chip/dma.h"
#include "chip/et_soc.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/cursor.h"
#include "core/sal.h"
#include "switchapi/vlan.h"

namespace {

// Builds one Ethernet frame per packet record as a chain of DMA descriptors and hands it to the
// chip. With a handler in the record the send starts the DMA and returns, otherwise it waits.
// Finished vectors from both paths join one done list, which a thread empties, calling handlers
// and freeing vectors. A second thread takes queued records and sends them through the same path
// in up to four parts, one after another. The state in `tx` serves all units: the interrupt lock
// guards the done list and counters, a mutex the queue. bcm_robo_tx_init must run first.
constexpr uint32_t TX_DK_TX = 0x2000;
constexpr uint32_t TX_DK_ERR = 0x200000;
// The longest pad is 48 bytes: a frame counts at least 12 bytes against a minimum of 60, or 16
// against 64 with a tag.
constexpr int PAD_BYTES = 64;
constexpr int kMacBytes = 6;
constexpr int kVlanTagBytes = 4;
constexpr uint16_t kVlanTpid = 0x8100;

// Travels with a vector in dv_user[0]. dv_release frees it after a send, tx_fail after an error.
struct tx_info_t {
    bcm_pkt_t* pkt[BCM_TX_PKTS_PER_DV];
    int pkt_count;
    uint8_t pkt_done_cnt;
    // Copied when the send begins, so later changes to the record's call_back do not reach this
    // vector. Null marks a synchronous send.
    bcm_pkt_cb_f call_back;
    void* cookie;
};

// Holds a pointer to the record, not a copy, so the record must stay valid while it is queued.
struct async_node_t {
    async_node_t* next;
    int unit;
    bcm_pkt_t* pkt;
    void* cookie;
};

struct tx_state_t {
    // Binary, so several completions can fold into one wake-up; tx_thread therefore takes the
    // whole done list.
    sal_sem_t tx_cb;
    uint8_t* pad;
    int pad_unit;
    dv_t* done_head;
    dv_t* done_tail;
    bcm_tx_stats_t stats;
    int init;
    // Stays set over bcm_robo_tx_reset, so a later init does not start the threads again.
    bool threads;
    // Holds 1 while no part is in flight. send_in_parts takes it before a part and part_done gives
    // it back.
    sal_sem_t part_gate;
    sal_sem_t queue_count;
    sal_mutex_t queue_mx;
    async_node_t* q_head;
    async_node_t* q_tail;
};
tx_state_t tx;

tx_info_t* tx_info_of(dv_t* dv) { return static_cast<tx_info_t*>(DV_USER_TO_PTR(dv->dv_user[0])); }

// Senders, the chain-done path and "bcmTX" all count into `tx.stats`: every
// update and read of it holds the interrupt lock.
void tx_stat_count(int& counter) {
    int s = sal_splhi();
    counter++;
    sal_spl(s);
}

// The info pointer is read out of the vector, so it is freed before the vector goes.
void dv_release(int unit, dv_t* dv) {
    sal_free(tx_info_of(dv));
    soc_dma_dv_free(unit, dv);
    tx_stat_count(tx.stats.dv_freed);
}

// Chain done: hand the vector to "bcmTX".
void tx_chain_done(int unit, dv_t* dv) {
    dv->dv_unit = unit;
    // The vector becomes the tail; a stale link would lead tx_thread past the end of the list.
    dv->dv_next = nullptr;
    int s = sal_splhi();
    if (tx.done_tail)
        tx.done_tail->dv_next = dv;
    else
        tx.done_head = dv;
    tx.done_tail = dv;
    tx.stats.chains_done++;
    sal_spl(s);
    sal_sem_give(tx.tx_cb);
}

void tx_thread(void*) {
    for (;;) {
        if (sal_sem_take(tx.tx_cb, sal_sem_FOREVER) != 0) {
            soc_cm_debug(TX_DK_ERR, "TX callback thread error\n");
            sal_thread_exit(0);
        }
        // Detaches the list under the lock and works on it outside, so handlers run with the lock
        // released and new completions start a fresh list.
        int s = sal_splhi();
        dv_t* dv = tx.done_head;
        tx.done_head = tx.done_tail = nullptr;
        sal_spl(s);
        while (dv) {
            // Read before dv_release frees the vector.
            dv_t* next = dv->dv_next;
            tx_info_t* info = tx_info_of(dv);
            if (info && info->call_back) info->call_back(dv->dv_unit, info->pkt[0], info->cookie);
            dv_release(dv->dv_unit, dv);
            dv = next;
        }
    }
}

// Position inside the record's blocks.
struct blk_pos {
    int blk;
    int off;
};

// Answers 0 for a block past the end, without data or with a length of 0 or less, so frame_build
// can probe blocks 1 and 2 without checking block_count.
int blk_len(const bcm_pkt_t* p, int i) {
    return i < p->block_count && p->data_blocks[i].data && p->data_blocks[i].len > 0 ? p->data_blocks[i].len : 0;
}

// The four tag bytes must lie in this one block, as frame_build copies them from a single pointer.
bool is_tag(const bcm_pkt_t* p, int blk, int off) {
    if (blk >= p->block_count || off + 4 > blk_len(p, blk)) return false;
    frame_reader r(p->data_blocks[blk].data, size_t(blk_len(p, blk)));
    r.skip(size_t(off));
    return r.get_be16() == kVlanTpid;
}

uint32_t chip_class(int unit) {
    return SOC_INFO(unit).chip;
}

// Adds descriptors in the order header, data, padding, check sequence. On failure it returns a
// negative code and leaves the freeing to robo_tx.
int frame_build(int unit, bcm_pkt_t* pkt, dv_t* dv) {
    tx_info_t* info = tx_info_of(dv);
    // Raw records go out as their blocks stand: no header, padding or check sequence is added.
    if (pkt->flags & BCM_TX_RAW) {
        for (int i = 0; i < pkt->block_count; i++) {
            int rv = soc_dma_desc_add(dv, pkt->data_blocks[i].data, static_cast<uint16_t>(pkt->data_blocks[i].len));
            if (rv < 0) return rv;
        }
        info->pkt[info->pkt_count++] = pkt;
        return BCM_E_NONE;
    }
    const int len0 = blk_len(pkt, 0);
    if (len0 < 6) return BCM_E_PARAM;
    const uint8_t* b0 = pkt->data_blocks[0].data;
    const uint8_t* src = nullptr;
    const uint8_t* tag = nullptr;
    blk_pos pos{0, 0};
    // The caller says there is no tag, so none is looked for and data resumes right after the
    // source address.
    if (pkt->flags & BCM_PKT_F_NO_VTAG) {
        if (len0 >= 12) {
            src = b0 + 6;
            pos = {0, 12};
        } else {
            if (blk_len(pkt, 1) < 6) return BCM_E_PARAM;
            src = pkt->data_blocks[1].data;
            pos = {1, 6};
        }
    } else if (len0 >= 16) {
        // `pos` marks where copying resumes. A tag at 12 moves it to 16, as the header writes the
        // tag itself; without one it is 12 and the type field is copied with the data.
        src = b0 + 6;
        tag = is_tag(pkt, 0, 12) ? b0 + 12 : nullptr;
        pos = {0, tag ? 16 : 12};
    } else if (len0 >= 12) {
        src = b0 + 6;
        tag = is_tag(pkt, 1, 0) ? pkt->data_blocks[1].data : nullptr;
        pos = {1, tag ? 4 : 0};
    } else {
        // Block 0 holds the destination address alone.
        const int len1 = blk_len(pkt, 1);
        if (len1 < 6) return BCM_E_PARAM;
        src = pkt->data_blocks[1].data;
        // Block 1 opens with the source address. From 10 bytes on it can also hold the tag, at 6;
        // if shorter, the tag is looked for at the start of block 2.
        if (len1 >= 10) {
            tag = is_tag(pkt, 1, 6) ? pkt->data_blocks[1].data + 6 : nullptr;
            pos = {1, tag ? 10 : 6};
        } else {
            tag = is_tag(pkt, 2, 0) ? pkt->data_blocks[2].data : nullptr;
            pos = {2, tag ? 4 : 0};
        }
    }
    while (pos.blk < pkt->block_count && pos.off >= blk_len(pkt, pos.blk)) pos = {pos.blk + 1, 0};
    // Nothing follows the addresses and tag. A single block of 16 bytes with a tag gives offset
    // 16, moves on to block 1 and ends here.
    if (pos.blk >= pkt->block_count) return BCM_E_PARAM;

    // The record's last 4 bytes are then room for a check sequence: they are left out and the
    // fresh one takes their place.
    const bool drop_fcs_room = (pkt->flags & BCM_TX_CRC_FLD) == BCM_TX_CRC_REGEN;
    const int last = pkt->block_count - 1;
    if (drop_fcs_room) {
        // The last 4 bytes must be there to leave out.
        if (blk_len(pkt, last) < 4) return BCM_E_PARAM;
        // When the data starts in the last block, bytes already used by the header must not count
        // toward those 4.
        if (pos.blk == last && blk_len(pkt, last) - pos.off < 4) return BCM_E_PARAM;
    }

    info->pkt[info->pkt_count++] = pkt;

    const bool enforce = soc_feature(unit, soc_feature_tag_enforcement);
    const uint32_t cls = chip_class(unit);
    uint32_t cpu_tag = 0;
    const bool directed = pkt->tx_pbmp != 0;
    if (directed) {
        // This changes the caller's record; send_in_parts restores the map afterwards.
        pkt->tx_pbmp &= ~SOC_PBMP_PORT(SOC_INFO(unit).cmic_port);
        // Bits 0-28 take the port map, bits 29-31 the opcode. Port 3 with module 0, on a chip
        // outside the two classes tested below and without enforcement, gives 0x8 | 3 << 29 =
        // 0x60000008.
        cpu_tag = static_cast<uint32_t>(pkt->tx_pbmp) & 0x1FFFFFFFu;
        uint32_t op = 0;
        if (cls & (SOC_CLASS_BCM53242 | SOC_CLASS_BCM53262)) {
            if (pkt->dest_mod == 0) op = 4;
            else if (pkt->dest_mod == 1) op = 5;
        } else {
            if (pkt->dest_mod == 0) op = 3;
            else if (pkt->dest_mod == 1) op = 4;
        }
        cpu_tag |= op << 29;
        if (enforce) {
            // Priority replaces what the map left in its bits. Priority 5 gives 5 << 26 =
            // 0x14000000 with the three-bit field, and (5 & 3) << 27 = 0x08000000 with the two-bit
            // one.
            if (cls & SOC_CLASS_BCM5395) {
                cpu_tag = (cpu_tag & ~(7u << 26)) | (uint32_t(pkt->prio & 7) << 26);
                if (pkt->flags & BCM_TX_5395_BIT23) cpu_tag |= 1u << 23;
            } else {
                cpu_tag = (cpu_tag & ~(3u << 27)) | (uint32_t(pkt->prio & 3) << 27);
            }
            // Mode 1 stands for untagged and 2 for tagged. A non-empty untag map wins over a tag
            // found in the frame.
            uint32_t mode;
            if (pkt->tx_upbmp) {
                mode = 1;
                soc_cm_debug(TX_DK_TX, "UNTAG_ENFORCEMENT \n");
            } else if (tag) {
                mode = 2;
                soc_cm_debug(TX_DK_TX, "TAG_ENFORCEMENT \n");
            } else {
                mode = 1;
                soc_cm_debug(TX_DK_TX, "UNTAG_ENFORCEMENT \n");
            }
            const int shift = (cls & (SOC_CLASS_BCM53242 | SOC_CLASS_BCM53262)) ? 25 : 24;
            cpu_tag = (cpu_tag & ~(3u << shift)) | (mode << shift);
        }
    } else if (enforce) {
        soc_cm_debug(TX_DK_TX, "TAG_NO_ENFORCEMENT \n");
    }

    // The header: both addresses, the management tag, and the frame's VLAN
    // tag (or one for the default VLAN when tags are enforced).
    frame_writer h(dv->dv_tx_hdr, DV_TX_HDR_BYTES);
    h.put_bytes(b0, kMacBytes);
    h.put_bytes(src, kMacBytes);
    h.put_be16(ET_SOC_MGMT_ETHERTYPE);
    h.put_be32(cpu_tag);
    // The count leaves out the 6-byte management tag and the 4-byte check sequence. A VLAN tag
    // raises the minimum by its own 4 bytes.
    int frame_len = 2 * kMacBytes, min_len = 60;
    if (tag) {
        // Without enforcement, a directed frame loses its tag when a destination port is in the
        // untag map. Data resumes past the tag, so not writing it here removes it.
        if (enforce || !directed || (pkt->tx_pbmp & pkt->tx_upbmp) == 0) {
            h.put_bytes(tag, kVlanTagBytes);
            frame_len += kVlanTagBytes;
            min_len = 64;
        }
    } else if (enforce) {
        // The result is not checked; 1 is the VLAN used if the lookup stores nothing.
        bcm_vlan_t vid = 1;
        bcm_vlan_default_get(unit, &vid);
        h.put_be16(kVlanTpid);
        h.put_be16(vid);
        frame_len += kVlanTagBytes;
        min_len = 64;
    }
    SOC_ASSERT(h.ok(), "tx");
    // The header is built inside the vector, so it lasts until the vector is freed.
    int rv = soc_dma_desc_add(dv, dv->dv_tx_hdr, static_cast<uint16_t>(h.position()));
    if (rv < 0) return rv;

    for (int i = pos.blk; i < pkt->block_count; i++) {
        const int off = i == pos.blk ? pos.off : 0;
        int n = blk_len(pkt, i) - off;
        if (i == last && drop_fcs_room) n -= 4;
        if (n <= 0) continue;
        rv = soc_dma_desc_add(dv, pkt->data_blocks[i].data + off, static_cast<uint16_t>(n));
        if (rv < 0) return rv;
        frame_len += n;
    }
    // Two addresses and 20 data bytes count 32, so without a tag 28 zero bytes follow.
    if (frame_len < min_len && !(pkt->flags & BCM_TX_NO_PAD)) {
        rv = soc_dma_desc_add(dv, tx.pad, static_cast<uint16_t>(min_len - frame_len));
        if (rv < 0) return rv;
    }
    // Computed from the vector, so it must come after the padding is added and before its own
    // descriptor.
    const uint32_t crc = soc_robo_frame_crc(dv, 1);
    // Low byte first: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; i++) dv->dv_tx_crc[i] = static_cast<uint8_t>(crc >> (8 * i));
    rv = soc_dma_desc_add(dv, dv->dv_tx_crc, 4);
    return rv < 0 ? rv : BCM_E_NONE;
}

// For sends that fail before their vector reaches the done list. A null `dv` means nothing is left
// to free.
int tx_fail(int unit, dv_t* dv, const char* msg, int rv) {
    if (dv) {
        sal_free(tx_info_of(dv));
        soc_dma_dv_free(unit, dv);
    }
    soc_cm_debug(TX_DK_ERR, "bcm_tx: %s\n", msg);
    return rv;
}

int robo_tx(int unit, bcm_pkt_t* pkt, void* cookie) {
    if (!pkt || !pkt->data_blocks || pkt->block_count == 0) return BCM_E_PARAM;
    if (!tx.init) return BCM_E_INIT;
    if (soc_cm_debug_check(TX_DK_TX)) {
        char bmp[24];
        sal_snprintf(bmp, sizeof bmp, "0x%016llx", static_cast<unsigned long long>(pkt->tx_pbmp));
        soc_cm_debug(TX_DK_TX, "bcm_tx: pkt, u %d. len[0] %d to %s. flags 0x%x\n", unit, pkt->data_blocks[0].len, bmp,
                     pkt->flags);
        soc_cm_debug(TX_DK_TX, "bcm_tx: dmod %d, dport %d, chan %d, op %d cos %d\n", pkt->dest_mod, pkt->dest_port,
                     pkt->dma_channel, pkt->opcode, pkt->cos);
    }
    // Room for the blocks plus header, padding and check sequence.
    dv_t* dv = soc_dma_dv_alloc(unit, DV_TX, pkt->block_count + 3);
    if (!dv) return tx_fail(unit, nullptr, "Could not allocate dv/dv info", BCM_E_MEMORY);
    auto* info = static_cast<tx_info_t*>(sal_alloc(sizeof(tx_info_t), "tx_dv"));
    if (!info) {
        soc_dma_dv_free(unit, dv);
        return tx_fail(unit, nullptr, "Could not allocate dv/dv info", BCM_E_MEMORY);
    }
    *info = tx_info_t{};
    info->call_back = pkt->call_back;
    info->cookie = cookie;
    dv->dv_user[0] = DV_USER_PTR(info);
    dv->dv_on_done = tx_chain_done;
    // Read before the start: once the DMA runs, the handler may free the record, so the
    // asynchronous path does not touch it again.
    const bool async = pkt->call_back != nullptr;
    int rv = frame_build(unit, pkt, dv);
    if (rv < 0) return tx_fail(unit, dv, "Could not setup or add pkt to DV", rv);
    tx_stat_count(tx.stats.dv_sent);
    if (async) {
        soc_cm_debug(TX_DK_TX, "bcm_tx: async send\n");
        rv = soc_dma_start(unit, dv);
        if (rv < 0) return tx_fail(unit, dv, "Could not send pkt", rv);
        return BCM_E_NONE;
    }
    soc_cm_debug(TX_DK_TX, "bcm_tx: sync send\n");
    rv = soc_dma_wait(unit, dv);
    // Errors other than lack of memory are reported as a timeout.
    if (rv < 0) return tx_fail(unit, dv, "Could not send pkt", rv == BCM_E_MEMORY ? rv : BCM_E_TIMEOUT);
    // Queues the vector by hand, so the completion thread frees it as in the asynchronous case.
    tx_chain_done(unit, dv);
    return BCM_E_NONE;
}

// ---- Multi-part sender ------------------------------------------------------

void part_done(int, bcm_pkt_t*, void*) { sal_sem_give(tx.part_gate); }

// Setting call_back makes robo_tx send the part asynchronously. If the send fails, part_done does
// not run and the caller must give the gate back.
int send_part(int unit, bcm_pkt_t* pkt, bcm_pbmp_t ports, bcm_pbmp_t untag, int dest_mod) {
    pkt->tx_pbmp = ports;
    pkt->tx_upbmp = untag;
    pkt->dest_mod = static_cast<uint8_t>(dest_mod);
    pkt->call_back = part_done;
    int rv = robo_tx(unit, pkt, nullptr);
    if (rv < 0) soc_cm_debug(TX_DK_ERR, "_mtx_tx: %s\n", bcm_errmsg(rv));
    return rv;
}

int send_in_parts(int unit, bcm_pkt_t* pkt, void* cookie) {
    const bcm_pbmp_t keep_p = pkt->tx_pbmp, keep_u = pkt->tx_upbmp;
    const bcm_pkt_cb_f keep_cb = pkt->call_back;
    const uint32_t cls = chip_class(unit);
    // Splits a port map into `a`, sent with module 0, and `b`, sent with module 1. On the BCM5348
    // port 30 becomes bit 30 - 24 = 6 of `b`, and port 33, bit 1 of the high word, becomes bit 1 +
    // 8 = 9.
    auto split = [&](bcm_pbmp_t bmp, uint32_t* a, uint32_t* b) {
        const uint32_t w0 = static_cast<uint32_t>(bmp), w1 = static_cast<uint32_t>(bmp >> 32);
        if (cls & (SOC_CLASS_BCM53242 | SOC_CLASS_BCM53262)) {
            *a = w0 & static_cast<uint32_t>(SOC_INFO(unit).fe.bitmap);
            *b = w0 >> 24;
        } else if (cls & SOC_CLASS_BCM5347) {
            *a = 0;
            *b = w0;
        } else if (cls & SOC_CLASS_BCM5348) {
            *a = w0 & 0xffffff;
            *b = (w1 << 8) | (w0 >> 24);
        } else {
            *a = w0;
            *b = 0;
        }
    };
    uint32_t a = 0, b = 0, ua = 0, ub = 0;
    split(keep_p, &a, &b);
    split(keep_u, &ua, &ub);
    // Untagged ports outside the destinations are dropped, or they would become parts of their
    // own.
    ua &= a;
    ub &= b;
    // The parts in order: untagged A, rest of A, untagged B, rest of B.
    struct part {
        uint32_t ports, untag;
        int mod;
    } parts[4];
    int n = 0;
    // With a = 0xF and ua = 0x3 this gives 0x3 untagged, then 0xC. An empty group adds no part.
    if (ua) parts[n++] = {ua, ua, 0};
    if (a & ~ua) parts[n++] = {a & ~ua, 0, 0};
    if (ub) parts[n++] = {ub, ub, 1};
    if (b & ~ub) parts[n++] = {b & ~ub, 0, 1};
    // Every part completes on the gate, also the last: the caller's handler
    // may free the record, so it runs only after the fields are restored.
    int rv = BCM_E_NONE;
    for (int i = 0; i < n; i++) {
        // The first take passes at once. Later ones wait for the part before, since send_part
        // rewrites the record that part was sent from.
        sal_sem_take(tx.part_gate, sal_sem_FOREVER);
        rv = send_part(unit, pkt, parts[i].ports, parts[i].untag, parts[i].mod);
        if (rv < 0) break;
    }
    if (rv >= 0 && n > 0) sal_sem_take(tx.part_gate, sal_sem_FOREVER);
    // Leaves the gate at 1 for the next record, after success and failure alike.
    sal_sem_give(tx.part_gate);
    pkt->tx_pbmp = keep_p;
    pkt->tx_upbmp = keep_u;
    pkt->call_back = keep_cb;
    if (rv >= 0 && n > 0 && keep_cb) keep_cb(unit, pkt, cookie);
    return rv;
}

void multi_async_thread(void*) {
    for (;;) {
        if (sal_sem_take(tx.queue_count, sal_sem_FOREVER) != 0) {
            soc_cm_debug(TX_DK_ERR, "async fetch: Can't take async TX semaphore\n");
            soc_cm_debug(TX_DK_ERR, "Async TX: fetch: %s\n", bcm_errmsg(BCM_E_INTERNAL));
            sal_thread_exit(0);
        }
        if (sal_mutex_take(tx.queue_mx, sal_mutex_FOREVER) != 0) {
            soc_cm_debug(TX_DK_ERR, "async fetch: Can't take async TX mutex\n");
            soc_cm_debug(TX_DK_ERR, "Async TX: fetch: %s\n", bcm_errmsg(BCM_E_INTERNAL));
            sal_thread_exit(0);
        }
        async_node_t* node = tx.q_head;
        if (node) {
            tx.q_head = node->next;
            // Without this the next append would write through the freed node.
            if (!tx.q_head) tx.q_tail = nullptr;
        }
        sal_mutex_give(tx.queue_mx);
        if (!node) continue;
        const int unit = node->unit;
        bcm_pkt_t* pkt = node->pkt;
        void* cookie = node->cookie;
        sal_free(node);
        int rv = send_in_parts(unit, pkt, cookie);
        if (rv < 0) {
            soc_cm_debug(TX_DK_ERR, "Async TX: tx: %s\n", bcm_errmsg(rv));
            sal_thread_exit(0);
        }
    }
}

}  // namespace

int bcm_robo_tx_init(int unit) {
    // A step whose result exists is skipped, so init can run again for another unit.
    if (!tx.tx_cb) {
        tx.tx_cb = sal_sem_create("tx cb", sal_sem_BINARY, 0);
        if (!tx.tx_cb) return BCM_E_MEMORY;
    }
    if (!tx.pad) {
        tx.pad = static_cast<uint8_t*>(soc_cm_salloc(unit, PAD_BYTES, "TX Pkt Pad"));
        if (!tx.pad) return BCM_E_MEMORY;
        std::memset(tx.pad, 0, PAD_BYTES);
        tx.pad_unit = unit;
    }
    if (!tx.threads) {
        // Started after tx_cb exists, since the thread waits on it at once.
        if (sal_thread_create("bcmTX", 16384, 110, tx_thread, nullptr) == SAL_THREAD_ERROR) return BCM_E_MEMORY;
        // Starts at 1, or the first part would wait for a completion that no send produces.
        tx.part_gate = sal_sem_create("multi tx cb", sal_sem_BINARY, 1);
        tx.queue_count = sal_sem_create("multi tx cb", sal_sem_COUNTING, 0);
        tx.queue_mx = sal_mutex_create("multi async queue mx");
        if (!tx.part_gate || !tx.queue_count || !tx.queue_mx) return BCM_E_MEMORY;
        if (sal_thread_create("multiAsyncTX", 16384, 110, multi_async_thread, nullptr) == SAL_THREAD_ERROR)
            return BCM_E_MEMORY;
        tx.threads = true;
    }
    tx.init = 1;
    return BCM_E_NONE;
}

int bcm_robo_tx(int unit, bcm_pkt_t* pkt, void* cookie) { return robo_tx(unit, pkt, cookie); }

// Returns once the record is queued, so an error of the send itself does not show in the result.
int bcm_robo_tx_multi_async(int unit, bcm_pkt_t* pkt, void* cookie) {
    if (!tx.threads) return BCM_E_INIT;
    auto* node = static_cast<async_node_t*>(sal_alloc(sizeof(async_node_t), "Async packet info"));
    if (!node) {
        soc_cm_debug(TX_DK_ERR, "Can't allocate packet info\n");
        return BCM_E_MEMORY;
    }
    *node = async_node_t{nullptr, unit, pkt, cookie};
    if (sal_mutex_take(tx.queue_mx, sal_mutex_FOREVER) != 0) {
        sal_free(node);
        soc_cm_debug(TX_DK_ERR, "async tx: Can't take async TX mutex\n");
        return BCM_E_RESOURCE;
    }
    if (tx.q_tail)
        tx.q_tail->next = node;
    else
        tx.q_head = node;
    tx.q_tail = node;
    sal_mutex_give(tx.queue_mx);
    // Given after the node is linked and the mutex released, so the woken thread finds it.
    sal_sem_give(tx.queue_count);
    return BCM_E_NONE;
}

void bcm_robo_tx_stats_get(bcm_tx_stats_t* stats) {
    if (!stats) return;
    int s = sal_splhi();
    *stats = tx.stats;
    sal_spl(s);
}

void bcm_robo_tx_reset() {
    // The pointer is dropped without a free. With it null and `init` 0, robo_tx refuses sends
    // until the next init allocates a new pad.
    tx.pad = nullptr;
    tx.init = 0;
    int s = sal_splhi();
    tx.stats = bcm_tx_stats_t{};
    sal_spl(s);
}

int bcm_tx(int unit, bcm_pkt_t* pkt, void* cookie) { return BCM_DISPATCH(tx, unit, pkt, cookie); }
int bcm_tx_init(int unit) { return BCM_DISPATCH(tx_init, unit); }
