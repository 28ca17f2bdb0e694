// Packet receive: buffers posted in DMA chains, per-packet completion,
// class-of-service queues with token buckets, the callout list and the
// receive thread "bcmRX.<unit>".
#include "switchapi/rx.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "chip/cm.h"
#include "chip/dma.h"
#include "chip/et_soc.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/sal.h"
#include "switchapi/robo_unit.h"

namespace {

constexpr uint32_t RX_DK_RX = 0x04000000;
constexpr uint32_t RX_DK_RX_V = 0x04010000;
constexpr uint32_t RX_DK_PKT_V = 0x00011000;
constexpr uint32_t RX_DK_WARN = 0x08000000;
constexpr uint32_t RX_DK_ERR = 0x00200000;
constexpr const char* SRC = "rx";
constexpr int ETH_HDR_BYTES = 14;
constexpr int QUEUE_MAX_LEN = 1000;

// A chain normally goes NEEDS_FILL, FILLED, ACTIVE and back to NEEDS_FILL once its packets are
// done. SCHEDULED is a detour between FILLED and ACTIVE, taken when the global token bucket is
// overdrawn. A chain whose descriptor add or DMA start failed goes to FAILED, which chain_check
// has no case for, so the receive thread does not post it again.
enum dv_state : int { DV_S_NEEDS_FILL = 0, DV_S_FILLED = 1, DV_S_SCHEDULED = 2, DV_S_ACTIVE = 3, DV_S_FAILED = 5 };

// Bookkeeping of one DMA chain, reached from the vector through dv_user[0]. It is allocated in
// chan_setup and freed in rx_release just before its vector.
struct rx_dv_info_t {
    int state;
    // Start of the waiting time in microseconds; chain_check posts the chain once `delay`
    // microseconds have passed since then.
    uint32_t sched_time;
    int delay;
    // Together with the packet's index j this selects the slot chain * pkts_per_chain + j in the
    // channel's all_pkts. With 4 packets per chain, packet 1 of chain 2 is slot 9.
    uint8_t chain;
    uint8_t chan;
    // Packets of the current posting that are finished, whether delivered or dropped. Each packet
    // has to be counted exactly once: a missed one keeps the chain from being refilled, a double
    // one lets it be refilled while a packet is still in use.
    uint8_t pkt_done;
};

// One registered handler. The list is sorted by falling priority, and entries of equal priority
// stay in the order of registration.
struct rx_callout_t {
    rx_callout_t* next;
    // Kept as the caller's pointer, not copied, so the string has to live as long as the
    // registration.
    const char* name;
    void* cookie;
    bcm_rx_cb_f fn;
    uint32_t flags;
    uint8_t priority;
    uint32_t pad[2];
};

struct rx_chan_t {
    dv_t* dv[BCM_RX_CHAINS_MAX];
    int dcb_per_pkt;
    int rpkt, rbyte, dpkt, dbyte, mem_fail;
    // One array for all chains of the channel. Queued packets are pointers into it, so the queues
    // have to be emptied before it is freed.
    bcm_pkt_t* all_pkts;
};

// FIFO linked through the packets' own _next field, so queueing needs no memory. A rate of 0 means
// the class is not limited.
struct rx_queue_t {
    bcm_pkt_t* head;
    bcm_pkt_t* tail;
    int rate, burst, tokens;
    uint32_t last_fill;
    int count, max_len, enqueued, drops;
    uint32_t scratch;
};

// Whole receive state of one unit. bcm_robo_rx_init creates it and free_ctl destroys it; stopping
// and starting receive keeps it, along with the callouts, the counters and the semaphore.
struct rx_ctl_t {
    bcm_rx_cfg_t cfg;
    rx_callout_t* callouts;
    // Counts of callouts with and without BCM_RCO_F_INTR. While both are zero chain_check posts
    // nothing, and while hndlr_cnt is zero the completion puts nothing in a queue.
    int hndlr_intr_cnt;
    int hndlr_cnt;
    uint32_t chan_running;
    // Channel that the next token_chain_check pass serves first; the receive thread alone uses it.
    int next_chan;
    rx_chan_t chan[BCM_RX_CHANNELS];
    rx_queue_t queue[BCM_RX_COS];
    int tokens;
    uint32_t last_fill;
    char thread_name[16];
    sal_sem_t pkt_notify;
    sal_thread_t thread;
    // Shortest wait in microseconds that a scheduled chain has asked for since the thread last
    // worked out its sleep.
    int sleep_cur;
    std::atomic<int> thread_running;
    std::atomic<int> thread_exit;
    sal_mutex_t rx_mutex;  // "RX_MUTEX": the callout list
    bcm_rx_counters_t cnt;
    // Buffers waiting to be freed by the receive thread. The link to the next one is stored in the
    // first bytes of the buffer itself.
    uint8_t* free_list;
    // Stands in for blocking interrupts: the completion context, the thread
    // and the API callers run in parallel here. Invariant: every field above
    // that more than one of them touches (counters, chain states and their
    // schedule, queues and their buckets, tokens, sleep_cur, chan_running,
    // the handler counts, the rate settings, free_list) is read and written
    // only with `lk` held; thread_running and thread_exit are atomics. The
    // callout list changes under both rx_mutex and `lk`, so the thread walks
    // it under rx_mutex and the completion context under `lk`. The buffers,
    // vectors and sizes of a channel change only while it is not running.
    // Never held across a call into the DMA layer.
    std::recursive_mutex lk;
};

rx_ctl_t* rx_ctl[BCM_UNITS_MAX];
int rx_started[BCM_UNITS_MAX];
int rx_paused;
int rx_alloc_warned;

// Chains are given to the first channel alone, so a start without a configuration of its own runs
// a single channel.
const bcm_rx_cfg_t rx_dflt_cfg = {
    2048, 1, 0, 1,
    {{BCM_RX_CHAINS_MAX, 0, 0, 0xff}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    rx_dflt_alloc, rx_dflt_free, 0,
};

using guard = std::lock_guard<std::recursive_mutex>;

bool unit_ok(int unit) { return bcm_robo_unit_valid(unit); }

int init_on_demand(int unit) {
    if (!unit_ok(unit)) return BCM_E_PARAM;
    if (rx_ctl[unit]) return BCM_E_NONE;
    return bcm_robo_rx_init(unit);
}

rx_dv_info_t* rx_info_of(dv_t* dv) { return static_cast<rx_dv_info_t*>(DV_USER_TO_PTR(dv->dv_user[0])); }

// The semaphore is first created in thread_start, while buffers can be enqueued for freeing as
// soon as the unit is initialised, hence the test.
void wake(rx_ctl_t* c) {
    if (c->pkt_notify) sal_sem_give(c->pkt_notify);
}

// One packet of a chain is finished; the chain needs a fill when all are.
void chain_pkt_done(rx_ctl_t* c, dv_t* dv, bool wake_thread) {
    bool all = false;
    {
        guard g(c->lk);
        rx_dv_info_t* info = rx_info_of(dv);
        c->cnt.pkts_done++;
        // With 4 packets per chain the first three calls only count and the fourth marks the chain
        // for refill. Completions dropped early and packets finished by the thread both arrive
        // here, in any order.
        if (++info->pkt_done >= c->cfg.pkts_per_chain) {
            info->state = DV_S_NEEDS_FILL;
            all = true;
        }
    }
    if (all && wake_thread) wake(c);
}

}  // namespace

// Last resort of the callout list: bcm_robo_rx_init registers it at priority 0. It claims the
// packet without taking the buffer, so the buffer stays with its chain and is used for the next
// frame.
int rx_discard_packet(int unit, bcm_pkt_t* pkt, void*) {
    rx_ctl_t* c = rx_ctl[unit];
    if (c && pkt->dma_channel >= 0 && pkt->dma_channel < BCM_RX_CHANNELS) {
        guard g(c->lk);
        c->chan[pkt->dma_channel].dpkt++;
        c->chan[pkt->dma_channel].dbyte += pkt->total_len;
    }
    return BCM_RX_HANDLED;
}

namespace {

void refill(int* tokens, uint32_t* last, int rate, int burst) {
    const uint32_t now = sal_time_usecs();
    // A full bucket gains nothing, and with no time passed there is nothing to add.
    if (*tokens >= burst || now == *last) return;
    const int add = bcm_rx_refill_tokens(now - *last, rate);
    // `last` moves only when at least one token was earned, so short intervals add up instead of
    // being rounded away. At 100 per second, 5000 us gives 0 and leaves `last` alone; 5000 us
    // later the elapsed 10000 us gives 1.
    if (add > 0) {
        soc_cm_debug(RX_DK_RX_V, "new tokens: pps %d. cur %u, last %u. toks %d\n", rate, now, *last, add);
        long t = static_cast<long>(*tokens) + add;
        *tokens = t > burst ? burst : static_cast<int>(t);
        *last = now;
    }
}

void free_queue_release(int unit, rx_ctl_t* c) {
    uint8_t* list;
    {
        guard g(c->lk);
        // The whole list is detached under the lock and freed outside it, so the configured free
        // hook runs without `lk` and buffers enqueued meanwhile start a new list.
        list = c->free_list;
        c->free_list = nullptr;
    }
    while (list) {
        uint8_t* next;
        // The link has to be read before the buffer is freed. It is copied with memcpy because the
        // buffer is raw bytes with no promised alignment for a pointer.
        std::memcpy(&next, list, sizeof next);
        bcm_robo_rx_free(unit, list);
        list = next;
    }
}

// Posts a chain; called without the lock.
int post_chain(int unit, rx_ctl_t* c, dv_t* dv) {
    // The caller has already set the chain to ACTIVE. Completions may arrive before this call
    // returns, so on success the state must not be written here: it could already be NEEDS_FILL
    // again.
    int rv = soc_dma_start(unit, dv);
    if (rv < 0) {
        guard g(c->lk);
        rx_info_of(dv)->state = DV_S_FAILED;
        soc_cm_debug(RX_DK_ERR, "RX: Could not start dv, u %d, chan %d\n", unit, rx_info_of(dv)->chan);
    }
    return rv;
}

// Charges a filled chain against the global rate, then posts it or schedules it. The charge is for
// the whole chain, however many of its buffers later carry a good frame.
int start_chain(int unit, rx_ctl_t* c, int chan, int chain, dv_t* dv) {
    rx_dv_info_t* info = rx_info_of(dv);
    {
        guard g(c->lk);
        soc_cm_debug(RX_DK_RX_V, "RX: Chain. glob tok %d.\n", c->tokens);
        if (c->cfg.global_pps != 0) {
            // The tokens are taken even if that overdraws the bucket, and a scheduled chain is
            // later posted without paying again. The debt makes chains that follow wait longer.
            c->tokens -= c->cfg.pkts_per_chain;
            if (c->tokens < 0) {
                const uint32_t now = sal_time_usecs();
                // At 1000 packets per second, with 4 packets per chain and 2 tokens left, the
                // bucket goes to -2 and the delay is (4 + 2) * 1000 = 6000 us.
                info->delay = (c->cfg.pkts_per_chain - c->tokens) * (1000000 / c->cfg.global_pps);
                info->state = DV_S_SCHEDULED;
                info->sched_time = now;
                // The thread sleeps for sleep_cur at most, so it has to drop to the nearest due
                // time or the chain would be posted late.
                if (info->delay < c->sleep_cur) c->sleep_cur = info->delay;
                soc_cm_debug(RX_DK_RX, "RX: Scheduling %d/%d/%d in %d us; cur %u; sleep %u\n", unit, chan, chain,
                             info->delay, now, static_cast<unsigned>(c->sleep_cur));
                return BCM_E_NONE;
            }
        }
        soc_cm_debug(RX_DK_RX_V, "RX: Starting %d/%d/%d\n", unit, chan, chain);
        // Checked under `lk`, where bcm_robo_rx_stop clears the flag, so after a stop no further
        // chain turns ACTIVE.
        if (!c->thread_running) {
            info->state = DV_S_FILLED;
            return BCM_E_NONE;
        }
        // Set before the start: a completion that ran first would otherwise have its NEEDS_FILL
        // overwritten with ACTIVE, and the chain would never be refilled.
        info->state = DV_S_ACTIVE;
    }
    return post_chain(unit, c, dv);
}

// True when the chain is filled and may start.
bool fill_chain(int unit, rx_ctl_t* c, int chan, dv_t* dv) {
    guard g(c->lk);
    rx_dv_info_t* info = rx_info_of(dv);
    // Word 0 holds the pointer to the chain's bookkeeping, without which rx_info_of no longer
    // works for this vector.
    const uint64_t user0 = dv->dv_user[0];
    soc_dma_dv_reset(DV_RX, dv);
    dv->dv_user[0] = user0;  // the reset forgets the owner's words
    dv->dv_bytes = 0;
    SOC_ASSERT(info->state == DV_S_NEEDS_FILL, SRC);
    const int ppc = c->cfg.pkts_per_chain;
    rx_chan_t& ch = c->chan[chan];
    for (int j = 0; j < ppc; j++) {
        bcm_pkt_t* p = &ch.all_pkts[info->chain * ppc + j];
        // A buffer that no callout kept is still attached and is posted again. Memory is needed
        // for the first fill and for buffers that went away with BCM_RX_HANDLED_OWNED.
        if (!p->_rx_buf) {
            void* buf = nullptr;
            // A size of -1 makes bcm_robo_rx_alloc use the configured pkt_size. Success is judged
            // by the pointer, not by the return code.
            bcm_robo_rx_alloc(unit, -1, c->cfg.chan_cfg[chan].flags, &buf);
            if (!buf) {
                // The warning appears once for the whole process; later failures show only in
                // mem_fail.
                if (!rx_alloc_warned) {
                    rx_alloc_warned = 1;
                    soc_cm_debug(RX_DK_WARN, "RX: Failed to allocate mem\n");
                }
                ch.mem_fail++;
                // The state stays NEEDS_FILL, so the next pass tries again. Buffers attached so
                // far are kept, and the reset at the top discards the descriptors already added
                // for them.
                return false;
            }
            p->_rx_buf = static_cast<uint8_t*>(buf);
        }
        // The frame starts after the MAC's header and the management tag.
        p->inline_blk.data = p->_rx_buf + BCM_RX_BUF_FRAME_OFFSET;
        p->inline_blk.len = c->cfg.pkt_size - BCM_RX_BUF_FRAME_OFFSET;
        int rv = soc_dma_desc_add(dv, p->_rx_buf, static_cast<uint16_t>(c->cfg.pkt_size));
        if (rv < 0) {
            soc_cm_debug(RX_DK_WARN, "Failed to add pkt %d to dv on unit %d: %s\n", j, unit, soc_errmsg(rv));
            info->state = DV_S_FAILED;
            return false;
        }
    }
    info->state = DV_S_FILLED;
    info->pkt_done = 0;
    return true;
}

// Takes one chain a step further. It is reached from the receive thread alone, so apart from
// completions nothing moves the chain between the snapshot below and the action taken on it.
void chain_check(int unit, rx_ctl_t* c, int chan, int chain) {
    dv_t* dv = c->chan[chan].dv[chain];
    if (!dv) return;
    rx_dv_info_t* info = rx_info_of(dv);
    int state, delay;
    uint32_t sched_time;
    {
        guard g(c->lk);
        // With nobody to deliver to, or with the thread stopping, chains are held back. A
        // scheduled one returns to FILLED and so passes the rate check again later.
        if (!c->thread_running || c->hndlr_cnt + c->hndlr_intr_cnt == 0) {
            if (info->state == DV_S_SCHEDULED) info->state = DV_S_FILLED;
            return;
        }
        state = info->state;
        delay = info->delay;
        sched_time = info->sched_time;
    }
    switch (state) {
        case DV_S_FILLED:
            start_chain(unit, c, chan, chain, dv);
            break;
        case DV_S_NEEDS_FILL:
            if (fill_chain(unit, c, chan, dv)) start_chain(unit, c, chan, chain, dv);
            break;
        case DV_S_SCHEDULED: {
            const uint32_t now = sal_time_usecs();
            // The unsigned difference stays right when the microsecond clock wraps. With
            // sched_time 0xFFFFFFF0 and now 100, 116 us have passed, so a delay of 6000 leaves
            // 5884.
            const int left = delay - static_cast<int>(now - sched_time);
            if (left > 0) {
                soc_cm_debug(RX_DK_RX, "RX: %d/%d/%d not ready at %u, diff %d\n", unit, chan, chain, now, left);
                guard g(c->lk);
                if (left < c->sleep_cur) c->sleep_cur = left;
                break;
            }
            soc_cm_debug(RX_DK_RX, "RX: Starting scheduled %d/%d/%d, diff %d @ %u\n", unit, chan, chain, left, now);
            soc_cm_debug(RX_DK_RX, "RX: Starting %d/%d/%d\n", unit, chan, chain);
            {
                guard g(c->lk);
                if (!c->thread_running) {
                    info->state = DV_S_FILLED;
                    break;
                }
                info->state = DV_S_ACTIVE;
            }
            // Goes straight to post_chain, as start_chain took the tokens when it scheduled this
            // chain.
            post_chain(unit, c, dv);
            break;
        }
        default:
            break;
    }
}

// One pass over the chains of the running channels, after topping up the global bucket. The thread
// makes it after each class it serves and before each sleep, so finished chains return to the
// hardware soon.
void token_chain_check(int unit, rx_ctl_t* c) {
    uint32_t running;
    {
        guard g(c->lk);
        if (c->cfg.global_pps > 0) refill(&c->tokens, &c->last_fill, c->cfg.global_pps, c->cfg.max_burst);
        running = c->chan_running;
    }
    for (int k = 0; k < BCM_RX_CHANNELS; k++) {
        const int chan = (c->next_chan + k) % BCM_RX_CHANNELS;
        if (!(running & (1u << chan))) continue;
        for (int i = 0; i < c->cfg.chan_cfg[chan].chains; i++) chain_check(unit, c, chan, i);
    }
    // The starting channel moves on by one per pass, so that no channel has a lasting first claim
    // on scarce tokens.
    c->next_chan = (c->next_chan + 1) % BCM_RX_CHANNELS;
}

// The result is either the table's string or `buf`, so it must not be used after `buf` is gone.
const char* port_name(int unit, int port, char* buf, size_t size) {
    // Only a valid port has a name in the port table.
    if (bcm_robo_port_valid(unit, port)) return SOC_INFO(unit).port_name[port];
    sal_snprintf(buf, size, "%d", port);
    return buf;
}

// Offers a queued packet to the normal callouts in priority order until one takes it. Each way out
// past the control check calls chain_pkt_done exactly once; a new exit has to do the same or the
// chain stalls.
void rx_process_packet(int unit, bcm_pkt_t* pkt) {
    SOC_ASSERT(pkt, SRC);
    dv_t* dv = pkt->_dv;
    SOC_ASSERT(dv, SRC);
    rx_ctl_t* c = rx_ctl[unit];
    if (!c) return;
    {
        const int ppc = c->cfg.pkts_per_chain;
        rx_dv_info_t* info = rx_info_of(dv);
        bcm_pkt_t* DV_PKT = &c->chan[info->chan].all_pkts[info->chain * ppc + pkt->_idx];
        SOC_ASSERT(pkt == DV_PKT, SRC);
    }
    // Callouts come from the control of the unit the packet was received on, while the chain is
    // always accounted to the control that owns the vector.
    rx_ctl_t* rc = pkt->rx_unit < BCM_UNITS_MAX ? rx_ctl[pkt->rx_unit] : nullptr;
    bool no_handler = !rc;
    if (rc) {
        guard g(rc->lk);
        if (rc->hndlr_cnt == 0) {
            rc->cnt.no_handler++;
            no_handler = true;
        }
    }
    if (no_handler) {
        chain_pkt_done(c, dv, true);
        return;
    }
    bool taken = false;
    // Held while the callouts run. An unregister from another thread therefore waits for a running
    // callout to return before it unlinks and frees the entry.
    sal_mutex_take(rc->rx_mutex, sal_mutex_FOREVER);
    for (rx_callout_t* co = rc->callouts; co; co = co->next) {
        if (co->flags & BCM_RCO_F_INTR) continue;
        const int r = co->fn(pkt->rx_unit, pkt, co->cookie);
        // The buffer stays with the chain and will be overwritten by a later frame, so a callout
        // returning this value must not keep a pointer into it.
        if (r == BCM_RX_HANDLED) {
            chain_pkt_done(c, dv, true);
            soc_cm_debug(RX_DK_PKT_V, "rx: pkt handled by %s\n", co->name);
            taken = true;
            break;
        }
        if (r == BCM_RX_HANDLED_OWNED) {
            {
                // The buffer is the callout's before the chain may refill.
                guard g(c->lk);
                // With the pointer cleared, fill_chain allocates a replacement and rx_release
                // leaves the buffer alone. The callout now has to give it back through bcm_rx_free
                // or bcm_rx_free_enqueue.
                pkt->_rx_buf = nullptr;
                pkt->inline_blk.data = nullptr;
            }
            chain_pkt_done(c, dv, true);
            soc_cm_debug(RX_DK_PKT_V, "rx: pkt owned by %s\n", co->name);
            taken = true;
            break;
        }
        // An unknown value is logged and otherwise counts as not handled: the next callout gets
        // the packet.
        if (r != BCM_RX_NOT_HANDLED)
            soc_cm_debug(RX_DK_WARN, "rx_process_packet: unit=%d: Invalid callback return value=%d\n", unit, r);
    }
    sal_mutex_give(rc->rx_mutex);
    if (!taken) {
        char buf[16];
        soc_cm_debug(RX_DK_ERR, "bcm_rx_process_packet: No handler processed packet: Unit %d Port %s\n", unit,
                     port_name(pkt->rx_unit, pkt->rx_port, buf, sizeof buf));
        chain_pkt_done(c, dv, true);
    }
}

void process_queue(int unit, rx_ctl_t* c, int cos) {
    rx_queue_t& q = c->queue[cos];
    bcm_pkt_t* list;
    {
        guard g(c->lk);
        // The queue is emptied in one step, so completions can go on appending while the thread
        // works through the detached list without the lock.
        list = q.head;
        q.head = q.tail = nullptr;
        q.count = 0;
    }
    bool dropping = false;
    while (list) {
        bcm_pkt_t* pkt = list;
        // Read before the packet is processed, since afterwards its slot may belong to a new
        // posting.
        list = pkt->_next;
        pkt->_next = nullptr;
        // A stop in mid-list does not abandon the rest: the remaining packets are still counted
        // off their chains, as drops.
        if (!dropping && !c->thread_running) dropping = true;
        {
            guard g(c->lk);
            if (!dropping && q.rate) {
                refill(&q.tokens, &q.last_fill, q.rate, q.burst);
                // One token per packet. Once the bucket is dry `dropping` stays set, so the rest
                // of the detached list is dropped too: with 3 tokens and 10 packets at hand and no
                // refill in between, 3 are delivered and 7 dropped.
                if (q.tokens > 0)
                    q.tokens--;
                else
                    dropping = true;
            }
            if (dropping) q.drops++;
        }
        if (dropping) {
            chain_pkt_done(c, pkt->_dv, true);
            continue;
        }
        rx_process_packet(unit, pkt);
    }
}

bool queues_empty(rx_ctl_t* c) {
    guard g(c->lk);
    for (auto& q : c->queue)
        if (q.head) return false;
    return true;
}

// Gives back every buffer and vector of the unit's channels.
void rx_release(int unit, rx_ctl_t* c) {
    sal_usleep(100000);
    free_queue_release(unit, c);
    {
        guard g(c->lk);
        // Done before the packet arrays are freed, as the queue links point into them.
        for (auto& q : c->queue) {
            q.head = q.tail = nullptr;
            q.count = 0;
        }
    }
    for (int chan = 0; chan < BCM_RX_CHANNELS; chan++) {
        rx_chan_t& ch = c->chan[chan];
        const int chains = c->cfg.chan_cfg[chan].chains;
        if (chains <= 0 && !ch.all_pkts) continue;
        {
            guard g(c->lk);
            c->chan_running &= ~(1u << chan);
        }
        if (ch.all_pkts) {
            for (int i = 0; i < chains * c->cfg.pkts_per_chain; i++) {
                bcm_pkt_t* p = &ch.all_pkts[i];
                if (p->_rx_buf) bcm_robo_rx_free(unit, p->_rx_buf);
                p->_rx_buf = nullptr;
                p->inline_blk.data = nullptr;
            }
            sal_free(ch.all_pkts);
            ch.all_pkts = nullptr;
        }
        for (auto& dv : ch.dv) {
            if (!dv) continue;
            // The bookkeeping goes first because its address is found through the vector.
            sal_free(rx_info_of(dv));
            soc_dma_dv_free(unit, dv);
            dv = nullptr;
        }
    }
    {
        guard g(c->lk);
        c->chan_running = 0;
    }
    // Catches buffers that were enqueued for freeing while the channels were being taken down.
    free_queue_release(unit, c);
}

// Per-packet completion, in the DMA layer's completion context.
void rx_done_packet(int unit, dv_t* dv, dcb_t* dcb) {
    if (unit < 0 || unit >= BCM_UNITS_MAX || !rx_ctl[unit]) return;
    rx_ctl_t* c = rx_ctl[unit];
    guard g(c->lk);
    rx_dv_info_t* info = rx_info_of(dv);
    SOC_ASSERT(info, SRC);
    rx_chan_t& ch = c->chan[info->chan];
    const int ppc = c->cfg.pkts_per_chain;
    // The descriptor's position in the vector gives the packet number; with one descriptor per
    // packet, descriptor 3 is packet 3.
    const int pkt_dcb_idx = static_cast<int>(dcb - dv->dv_dcb) / (ch.dcb_per_pkt > 0 ? ch.dcb_per_pkt : 1);
    bcm_pkt_t* pkt = &ch.all_pkts[info->chain * ppc + pkt_dcb_idx];
    SOC_ASSERT(pkt_dcb_idx == pkt->_idx, SRC);
    const int offset = DV_RX_VTAG_BYTES(dv);
    if (pkt->_rx_buf) pkt->inline_blk.data = pkt->_rx_buf + BCM_RX_BUF_FRAME_OFFSET + offset;
    c->cnt.pkts++;
    c->cnt.pkts_since_start++;
    if (!c->thread_running) {
        c->cnt.thread_not_running++;
        // No wake-up here: there is no thread left to refill the chain.
        chain_pkt_done(c, dv, false);
        return;
    }
    if (!(c->chan_running & (1u << info->chan)) || dv->dv_status != 0) {
        if (dv->dv_status != 0)
            c->cnt.bad_dv++;
        else
            c->cnt.chan_not_running++;
        chain_pkt_done(c, dv, true);
        return;
    }
    const uint32_t tag = dv->dv_rx_tag;
    // The tag holds the port in its low 6 bits, the length in bits 15 to 28 and the opcode in the
    // top 3. A tag of 0x00200005 means 64 bytes from port 5 with opcode 0.
    const int len = static_cast<int>((tag >> 15) & 0x3FFF);
    // The length comes from the chip's tag: never beyond the buffer.
    const int room = c->cfg.pkt_size - BCM_RX_BUF_FRAME_OFFSET - offset;
    if (!pkt->_rx_buf || len > room || len < ETH_HDR_BYTES) {
        c->cnt.bad_len++;
        chain_pkt_done(c, dv, true);
        return;
    }
    pkt->cos = 0;
    pkt->len = static_cast<uint16_t>(len);
    pkt->total_len = static_cast<uint16_t>(len);
    pkt->inline_blk.len = len;
    pkt->rx_opcode = tag >> 29;
    pkt->rx_port = static_cast<uint8_t>(tag & 0x3F);
    pkt->rx_unit = static_cast<uint8_t>(unit);
    pkt->dma_channel = static_cast<int8_t>(info->chan);
    ch.rpkt++;
    ch.rbyte += len;
    // The class was set to 0 just above, so received packets all go through queue 0.
    rx_queue_t& q = c->queue[pkt->cos];
    {
        if (q.rate && q.tokens <= 0) {
            q.drops++;
            chain_pkt_done(c, dv, true);
            return;
        }
        if (c->hndlr_intr_cnt > 0) {
            // These callouts run in the completion context with `lk` held, so they must be short
            // and must not wait for another thread that needs the lock.
            for (rx_callout_t* co = c->callouts; co; co = co->next) {
                if (!(co->flags & BCM_RCO_F_INTR)) continue;
                const int r = co->fn(pkt->rx_unit, pkt, co->cookie);
                if (r == BCM_RX_HANDLED || r == BCM_RX_HANDLED_OWNED) {
                    if (q.rate) q.tokens--;
                    // The chain may turn to NEEDS_FILL before the buffer pointer is cleared below.
                    // That is harmless only because `lk` is still held and fill_chain needs it.
                    chain_pkt_done(c, dv, true);
                    if (r == BCM_RX_HANDLED_OWNED) {
                        pkt->_rx_buf = nullptr;
                        pkt->inline_blk.data = nullptr;
                    }
                    return;
                }
                if (r != BCM_RX_NOT_HANDLED) c->cnt.intr_invalid++;
            }
        }
        // A limit of 0 closes the queue: only interrupt callouts still get packets of this class.
        if (q.max_len == 0 || q.count >= q.max_len) {
            chain_pkt_done(c, dv, true);
            q.drops++;
            return;
        }
        if (c->hndlr_cnt == 0) {
            chain_pkt_done(c, dv, true);
            c->cnt.no_handler++;
            return;
        }
        pkt->_next = nullptr;
        if (q.tail)
            q.tail->_next = pkt;
        else
            q.head = pkt;
        q.tail = pkt;
        q.enqueued++;
        q.count++;
    }
    wake(c);
}

// Main loop of the unit: deliver queued packets while there are any, otherwise free buffers, post
// chains and sleep. It also tears the channels down when it ends, so bcm_robo_rx_stop only has to
// signal and wait.
void rx_thread(void* arg) {
    const int unit = static_cast<int>(reinterpret_cast<intptr_t>(arg));
    rx_ctl_t* c = rx_ctl[unit];
    soc_cm_debug(RX_DK_RX, "RX:  Packet thread starting\n");
    while (c->thread_running) {
        if (!queues_empty(c)) {
            // Higher classes go first. Buffers are freed and chains reposted after each class, so
            // a long backlog does not leave the hardware without buffers until all queues are
            // done.
            for (int cos = BCM_RX_COS - 1; cos >= 0; cos--) {
                if (!c->thread_running) break;
                process_queue(unit, c, cos);
                free_queue_release(unit, c);
                token_chain_check(unit, c);
            }
            continue;
        }
        free_queue_release(unit, c);
        token_chain_check(unit, c);
        int sleep;
        {
            // A chain scheduled while the thread sleeps shortens the next sleep.
            guard g(c->lk);
            const int dflt = c->chan_running ? 100000 : 500000;
            // With channels running and a chain due in 6000 us the sleep is 6000 instead of
            // 100000. A value of 0 or less falls back to the default.
            sleep = c->sleep_cur < dflt && c->sleep_cur > 0 ? c->sleep_cur : dflt;
            c->sleep_cur = dflt;
        }
        soc_cm_debug(RX_DK_RX_V, "Sleeping %d at %u\n", sleep, sal_time_usecs());
        // A wake-up given after the queues were checked stays in the semaphore, so this returns at
        // once and the packet does not wait for the timeout.
        sal_sem_take(c->pkt_notify, sleep);
        soc_cm_debug(RX_DK_RX_V, "Woke %u\n", sal_time_usecs());
    }
    // Reception is switched off before the buffers it writes to are released.
    soc_dma_rx_disable(unit);
    rx_release(unit, c);
    // Must stay the last use of the control: once the flag is seen, bcm_robo_rx_clear may free it.
    c->thread_exit = 1;
    soc_cm_debug(RX_DK_RX, "RX: Packet thread exitting\n");
    sal_thread_exit(0);
}

// Builds the packets and vectors of a channel but attaches no buffers; fill_chain does that later.
// On failure the finished part stays linked in the channel, and the caller has to undo it with
// rx_release.
int chan_setup(int unit, rx_ctl_t* c, int chan) {
    rx_chan_t& ch = c->chan[chan];
    const int ppc = c->cfg.pkts_per_chain;
    const int chains = c->cfg.chan_cfg[chan].chains;
    if (!ch.all_pkts) {
        const size_t n = static_cast<size_t>(chains) * static_cast<size_t>(ppc);
        ch.all_pkts = static_cast<bcm_pkt_t*>(sal_alloc(sizeof(bcm_pkt_t) * n, "rx_pkts"));
        if (!ch.all_pkts) return BCM_E_MEMORY;
        for (size_t i = 0; i < n; i++) ch.all_pkts[i] = bcm_pkt_t{};
    }
    for (int i = 0; i < chains; i++) {
        auto* info = static_cast<rx_dv_info_t*>(sal_alloc(sizeof(rx_dv_info_t), "dv_info"));
        if (!info) return BCM_E_MEMORY;
        *info = rx_dv_info_t{};
        dv_t* dv = soc_dma_dv_alloc(unit, DV_RX, ch.dcb_per_pkt * ppc);
        if (!dv) {
            // Not yet linked to a vector, so rx_release could not find it.
            sal_free(info);
            return BCM_E_MEMORY;
        }
        dv->dv_on_packet = rx_done_packet;
        dv->dv_on_done = nullptr;
        info->chain = static_cast<uint8_t>(i);
        info->chan = static_cast<uint8_t>(chan);
        info->state = DV_S_NEEDS_FILL;
        dv->dv_user[0] = DV_USER_PTR(info);
        for (int j = 0; j < ppc; j++) {
            bcm_pkt_t* p = &ch.all_pkts[i * ppc + j];
            p->_idx = static_cast<int8_t>(j);
            p->_dv = dv;
            p->unit = static_cast<uint8_t>(unit);
            p->rx_unit = static_cast<uint8_t>(unit);
            // The packet describes its data through a single block embedded in it, which
            // fill_chain and rx_done_packet keep pointed at the buffer.
            p->data_blocks = &p->inline_blk;
            p->block_count = 1;
        }
        ch.dv[i] = dv;
    }
    return BCM_E_NONE;
}

// Corrects out-of-range settings in place instead of refusing them, so the values in force can
// differ from those the caller passed to bcm_robo_rx_start.
void rx_config(int unit, bcm_rx_cfg_t* cfg, rx_ctl_t* c) {
    int used = 0;
    for (int chan = 0; chan < BCM_RX_CHANNELS; chan++) {
        int& n = cfg->chan_cfg[chan].chains;
        if (n < 0) {
            soc_cm_debug(RX_DK_WARN, "rx_config %d %d: Warning: chains < 0.", unit, chan);
            n = 0;
        }
        if (n >= BCM_RX_CHAINS_MAX + 1) {
            soc_cm_debug(RX_DK_WARN, "rx_config %d %d: Warning: Bad chain cnt %d.  Now %d.\n", unit, chan, n,
                         BCM_RX_CHAINS_MAX);
            n = BCM_RX_CHAINS_MAX;
        }
        if (n > 0) used++;
    }
    if (cfg->global_pps < 0) cfg->global_pps = 0;
    for (auto& q : c->queue) {
        if (q.rate < 0) q.rate = 0;
        if (q.burst <= 0) q.burst = 1;
        if (q.max_len < 0) q.max_len = 0;
    }
    if (cfg->pkts_per_chain < 1 || cfg->pkts_per_chain > BCM_RX_PPC_MAX) {
        soc_cm_debug(RX_DK_WARN, "rx_config: Warning: bad pkts/chn %d. Now %d.\n", cfg->pkts_per_chain, 1);
        cfg->pkts_per_chain = 1;
    }
    // A bucket smaller than one chain could never pay for it: with a burst of 2 and 4 packets per
    // chain, each chain would be overdrawn and delayed.
    if (cfg->max_burst < cfg->pkts_per_chain) cfg->max_burst = cfg->pkts_per_chain;
    if (used > 1) soc_cm_debug(RX_DK_WARN, "rx_config: Warning: Activating more than one channel on non-xgs system\n");
}

int thread_start(int unit, rx_ctl_t* c) {
    sal_snprintf(c->thread_name, sizeof c->thread_name, "bcmRX.%d", unit);
    // Kept from one start to the next and destroyed in free_ctl.
    if (!c->pkt_notify) {
        c->pkt_notify = sal_sem_create("RX pkt ntfy", sal_sem_BINARY, 0);
        if (!c->pkt_notify) return BCM_E_MEMORY;
    }
    c->thread_exit = 0;
    // The thread gets the unit number in place of a pointer and looks up the control itself.
    c->thread = sal_thread_create(c->thread_name, 16384, 200, rx_thread,
                                  reinterpret_cast<void*>(static_cast<intptr_t>(unit)));
    if (c->thread == SAL_THREAD_ERROR) {
        c->thread = 0;
        return BCM_E_MEMORY;
    }
    return BCM_E_NONE;
}

// Common check of the class functions: creates the control if needed, then tests the range.
// Setters also accept -1, meaning all classes.
int cos_args(int unit, int cos, bool set_all) {
    int rv = init_on_demand(unit);
    if (rv < 0) return rv;
    if (cos < (set_all ? -1 : 0) || cos >= BCM_RX_COS) return BCM_E_PARAM;
    return BCM_E_NONE;
}

// The receive thread must have ended, and rx_release must have run, since the channels are not
// looked at here.
void free_ctl(int unit) {
    rx_ctl_t* c = rx_ctl[unit];
    rx_callout_t* co = c->callouts;
    while (co) {
        rx_callout_t* next = co->next;
        sal_free(co);
        co = next;
    }
    if (c->rx_mutex) sal_mutex_destroy(c->rx_mutex);
    if (c->pkt_notify) sal_sem_destroy(c->pkt_notify);
    // The control was built with placement new in memory from sal_alloc, so it is destroyed by
    // hand and the memory returned with sal_free.
    c->~rx_ctl_t();
    sal_free(c);
    rx_ctl[unit] = nullptr;
}

}  // namespace

// Whole tokens earned in `elapsed` microseconds at `rate` per second, rounded down: 20000 us at
// 1000 gives 20. The product is formed in 64 bits, as 5 seconds at 1000 already exceed 32, and the
// result is capped at the largest int.
int bcm_rx_refill_tokens(uint32_t elapsed, int rate) {
    if (rate <= 0) return 0;
    const uint64_t t = static_cast<uint64_t>(elapsed) * static_cast<uint64_t>(rate) / 1000000u;
    return t > 0x7fffffffu ? 0x7fffffff : static_cast<int>(t);
}

// Returns BCM_E_NONE whatever the allocator gave, so callers have to look at *buf, as fill_chain
// does.
int rx_dflt_alloc(int unit, int size, int, void** buf) {
    *buf = soc_cm_salloc(unit, size, "rx_dflt_alloc");
    return BCM_E_NONE;
}

int rx_dflt_free(int unit, void* buf) {
    soc_cm_sfree(unit, buf);
    return BCM_E_NONE;
}

// Creates the control with the default configuration and the Discard callout. A second call
// changes nothing, which is what lets init_on_demand be used freely by the other entry points.
int bcm_robo_rx_init(int unit) {
    if (!unit_ok(unit)) return BCM_E_PARAM;
    if (rx_ctl[unit]) return BCM_E_NONE;
    void* mem = sal_alloc(sizeof(rx_ctl_t), "rx_ctl");
    if (!mem) return BCM_E_MEMORY;
    std::memset(mem, 0, sizeof(rx_ctl_t));
    rx_ctl_t* c = new (mem) rx_ctl_t{};
    c->cfg = rx_dflt_cfg;
    c->rx_mutex = sal_mutex_create("RX_MUTEX");
    auto* d = static_cast<rx_callout_t*>(sal_alloc(sizeof(rx_callout_t), "rx_callout"));
    if (!c->rx_mutex || !d) {
        if (d) sal_free(d);
        if (c->rx_mutex) sal_mutex_destroy(c->rx_mutex);
        c->~rx_ctl_t();
        sal_free(c);
        return BCM_E_MEMORY;
    }
    *d = rx_callout_t{nullptr, "Discard", nullptr, rx_discard_packet, BCM_RCO_F_ALL_COS, 0, {0, 0}};
    c->callouts = d;
    c->hndlr_cnt = 1;
    // Published last: the completion and the API functions take a non-null entry to mean a
    // complete control.
    rx_ctl[unit] = c;
    soc_cm_debug(RX_DK_RX, "RX: Initialized unit %d\n", unit);
    return BCM_E_NONE;
}

int bcm_robo_rx_cfg_init(int unit) {
    int rv = init_on_demand(unit);
    if (rv < 0) return rv;
    // The chains in use were sized by the current configuration, so it must not change under them.
    if (rx_started[unit]) return BCM_E_BUSY;
    guard g(rx_ctl[unit]->lk);
    rx_ctl[unit]->cfg = rx_dflt_cfg;
    return BCM_E_NONE;
}

// Sets up the configuration, buckets, queues and channels, then starts the thread, which fills and
// posts the first chains. With a null cfg the configuration already in the control is used.
int bcm_robo_rx_start(int unit, bcm_rx_cfg_t* cfg) {
    int rv = init_on_demand(unit);
    if (rv < 0) return rv;
    rx_ctl_t* c = rx_ctl[unit];
    if (rx_started[unit]) {
        if (rx_paused) {
            soc_cm_debug(RX_DK_RX, "RxMon start\n");
            soc_dma_rx_enable(unit);
            rx_paused = 0;
            return BCM_E_NONE;
        }
        soc_cm_debug(RX_DK_RX, "RX start:  Already started\n");
        return BCM_E_BUSY;
    }
    if (cfg) {
        // Zero is refused here, while a negative packet count passes and is turned into 1 by
        // rx_config.
        if (cfg->pkt_size == 0 || cfg->pkts_per_chain == 0) return BCM_E_PARAM;
        // The CPU MAC hands back unused every buffer smaller than its own
        // buffer size: receive would spin without ever delivering a frame.
        if (cfg->pkt_size < int(et_soc_rx_buf_size()) || cfg->pkt_size > 0xFFFF) return BCM_E_PARAM;
        guard g(c->lk);
        c->cfg = *cfg;
        // Buffers are allocated and freed through these hooks without a null test, so missing ones
        // are filled in.
        if (!c->cfg.rx_alloc) c->cfg.rx_alloc = rx_dflt_alloc;
        if (!c->cfg.rx_free) c->cfg.rx_free = rx_dflt_free;
        rx_config(unit, &c->cfg, c);
    }
    soc_cm_debug(RX_DK_RX, "RX: Starting unit %d\n", unit);
    {
        guard g(c->lk);
        const uint32_t now = sal_time_usecs();
        for (auto& ch : c->chan) ch.dcb_per_pkt = 1;
        // The buckets start full, so a first burst goes through without waiting.
        c->tokens = c->cfg.max_burst;
        c->last_fill = now;
        for (auto& q : c->queue) {
            q.tokens = q.burst;
            q.last_fill = now;
            q.head = q.tail = nullptr;
            q.count = 0;
            // Put back to the default on each start, so another limit has to be set after the
            // start to take hold.
            q.max_len = QUEUE_MAX_LEN;
        }
        c->cnt.pkts_since_start = 0;
        c->sleep_cur = 100000;
    }
    rv = BCM_E_NONE;
    for (int chan = 0; chan < BCM_RX_CHANNELS; chan++) {
        if (c->cfg.chan_cfg[chan].chains <= 0) continue;
        soc_cm_debug(RX_DK_RX, "RX: Starting unit %d chan %d\n", unit, chan);
        rv = chan_setup(unit, c, chan);
        if (rv < 0) {
            soc_cm_debug(RX_DK_ERR, "RX: Error on setup unit %d, chan %d\n", unit, chan);
            // Also releases the channels that were set up before the failing one.
            rx_release(unit, c);
            return rv;
        }
        guard g(c->lk);
        c->chan_running |= 1u << chan;
    }
    {
        guard g(c->lk);
        if (c->thread_running) return rv;
        // Set before the thread exists, because its loop ends at once when it finds the flag
        // clear.
        c->thread_running = 1;
    }
    soc_dma_rx_enable(unit);
    rv = thread_start(unit, c);
    if (rv < 0) {
        c->thread_running = 0;
        rx_release(unit, c);
        return rv;
    }
    rx_started[unit] = 1;
    rx_paused = 0;
    return BCM_E_NONE;
}

// Signals the thread and waits for it to release the channels and confirm. The current
// configuration is handed back even if receive is not running; without a control cfg is left
// untouched.
int bcm_robo_rx_stop(int unit, bcm_rx_cfg_t* cfg) {
    if (!unit_ok(unit) || !rx_ctl[unit]) return BCM_E_NONE;
    rx_ctl_t* c = rx_ctl[unit];
    {
        guard g(c->lk);
        if (cfg) *cfg = c->cfg;
        if (!c->thread_running) return BCM_E_NONE;
        // Cleared before thread_running drops, so that a confirmation from the thread cannot be
        // overwritten.
        c->thread_exit = 0;
        c->thread_running = 0;
    }
    wake(c);
    // Waits up to 10 times half a second. If the thread has not confirmed by then, c->thread stays
    // set, which keeps bcm_robo_rx_clear from freeing the control.
    for (int i = 0; i < 10 && !c->thread_exit; i++) sal_usleep(500000);
    if (c->thread_exit)
        c->thread = 0;
    else
        soc_cm_debug(RX_DK_WARN, "RX %d: Thread %p running after signaled to stop; \nDVs may not be cleaned up.\n", unit,
                     reinterpret_cast<void*>(c->thread));
    soc_cm_debug(RX_DK_RX, "RX: Stopping unit %d\n", unit);
    rx_paused = 1;
    rx_started[unit] = 0;
    return BCM_E_NONE;
}

// Stops and frees all units, whatever unit the argument names.
int bcm_robo_rx_clear(int) {
    for (int unit = 0; unit < BCM_UNITS_MAX; unit++) {
        rx_ctl_t* c = rx_ctl[unit];
        if (!c) continue;
        bcm_robo_rx_stop(unit, nullptr);
        // A thread that did not confirm its exit still uses the control.
        if (c->thread != 0) continue;
        rx_release(unit, c);
        free_ctl(unit);
    }
    return BCM_E_NONE;
}

int bcm_robo_rx_cfg_get(int unit, bcm_rx_cfg_t* cfg) {
    int rv = init_on_demand(unit);
    if (rv < 0) return rv;
    if (cfg) {
        guard g(rx_ctl[unit]->lk);
        *cfg = rx_ctl[unit]->cfg;
    }
    // The configuration is filled in either way; BCM_E_INIT here tells that receive is not
    // started.
    return rx_started[unit] ? BCM_E_NONE : BCM_E_INIT;
}

int bcm_robo_rx_active(int unit) {
    if (!unit_ok(unit)) return 0;
    return rx_started[unit] && !rx_paused ? 1 : 0;
}

int bcm_robo_rx_channels_running(int unit, uint32_t* channels) {
    // Reports success without writing to *channels when the unit has no control, so callers should
    // preset the value.
    if (!unit_ok(unit) || !rx_ctl[unit]) return BCM_E_NONE;
    guard g(rx_ctl[unit]->lk);
    if (channels) *channels = rx_ctl[unit]->chan_running;
    return BCM_E_NONE;
}

// Inserts a callout by priority. Callback and priority together are its identity: repeating a
// registration with the same flags and cookie succeeds without a second entry, while different
// ones are refused.
int bcm_robo_rx_register(int unit, const char* name, bcm_rx_cb_f callback, uint8_t priority, void* cookie,
                         uint32_t flags) {
    int rv = init_on_demand(unit);
    if (rv < 0) return rv;
    if (!callback) return BCM_E_PARAM;
    if (!name) name = "";
    rx_ctl_t* c = rx_ctl[unit];
    soc_cm_debug(RX_DK_RX, "RX: Registering %s on %d, flags 0x%x%s\n", name, unit, flags,
                 (flags & BCM_RCO_F_INTR) ? "(intr)" : "");
    if (!(flags & BCM_RCO_F_ALL_COS)) {
        soc_cm_debug(RX_DK_WARN, "RX unit %d: Registering callback with no COS accepted.\n", unit);
        soc_cm_debug(RX_DK_WARN, "    Callbacks will not occur to %s\n", name);
    }
    sal_mutex_take(c->rx_mutex, sal_mutex_FOREVER);
    for (rx_callout_t* co = c->callouts; co; co = co->next) {
        if (co->fn == callback && co->priority == priority) {
            sal_mutex_give(c->rx_mutex);
            if (co->flags == flags && co->cookie == cookie) return BCM_E_NONE;
            soc_cm_debug(RX_DK_RX_V, "RX: %s registered with diff params\n", name);
            return BCM_E_PARAM;
        }
    }
    auto* n = static_cast<rx_callout_t*>(sal_alloc(sizeof(rx_callout_t), "rx_callout"));
    if (!n) {
        sal_mutex_give(c->rx_mutex);
        return BCM_E_MEMORY;
    }
    *n = rx_callout_t{nullptr, name, cookie, callback, flags, priority, {0, 0}};
    const char* after = nullptr;
    {
        guard g(c->lk);
        rx_callout_t** link = &c->callouts;
        rx_callout_t* prev = nullptr;
        // Goes past equal priorities, so the newcomer ends up behind them. With entries at 20, 10
        // and 0, a new 10 lands between the old 10 and 0. A normal callout at priority 0 lands
        // behind Discard and sees no packets while that is registered.
        while (*link && (*link)->priority >= priority) {
            prev = *link;
            link = &(*link)->next;
        }
        n->next = *link;
        *link = n;
        if (prev) after = prev->name;
        if (flags & BCM_RCO_F_INTR)
            c->hndlr_intr_cnt++;
        else
            c->hndlr_cnt++;
    }
    sal_mutex_give(c->rx_mutex);
    soc_cm_debug(RX_DK_RX_V, "RX: %s registered %s%s.\n", name, after ? "after " : "first", after ? after : "");
    return BCM_E_NONE;
}

// Callback and priority must both match the registration; the cookie and flags are not compared.
int bcm_robo_rx_unregister(int unit, bcm_rx_cb_f callback, uint8_t priority) {
    int rv = init_on_demand(unit);
    if (rv < 0) return rv;
    rx_ctl_t* c = rx_ctl[unit];
    rx_callout_t* found = nullptr;
    sal_mutex_take(c->rx_mutex, sal_mutex_FOREVER);
    {
        guard g(c->lk);
        for (rx_callout_t** link = &c->callouts; *link; link = &(*link)->next) {
            if ((*link)->fn == callback && (*link)->priority == priority) {
                found = *link;
                *link = found->next;
                if (found->flags & BCM_RCO_F_INTR)
                    c->hndlr_intr_cnt--;
                else
                    c->hndlr_cnt--;
                break;
            }
        }
    }
    sal_mutex_give(c->rx_mutex);
    if (!found) return BCM_E_NOT_FOUND;
    soc_cm_debug(RX_DK_RX, "RX: Unregistered %s on %d\n", found->name, unit);
    // Freed after both locks are released. The entry was unlinked under both, so neither the
    // thread nor the completion can still be standing on it.
    sal_free(found);
    return BCM_E_NONE;
}

int bcm_robo_rx_rate_set(int unit, int pps) {
    int rv = init_on_demand(unit);
    if (rv < 0) return rv;
    if (pps < 0) return BCM_E_PARAM;
    guard g(rx_ctl[unit]->lk);
    // Used from the next chain on, without a restart; 0 turns the global limit off.
    rx_ctl[unit]->cfg.global_pps = pps;
    return BCM_E_NONE;
}
int bcm_robo_rx_rate_get(int unit, int* pps) {
    int rv = init_on_demand(unit);
    if (rv < 0) return rv;
    guard g(rx_ctl[unit]->lk);
    if (pps) *pps = rx_ctl[unit]->cfg.global_pps;
    return BCM_E_NONE;
}
int bcm_robo_rx_burst_set(int unit, int burst) {
    int rv = init_on_demand(unit);
    if (rv < 0) return rv;
    if (burst < 1) return BCM_E_PARAM;
    guard g(rx_ctl[unit]->lk);
    rx_ctl[unit]->cfg.max_burst = burst;
    return BCM_E_NONE;
}
int bcm_robo_rx_burst_get(int unit, int* burst) {
    int rv = init_on_demand(unit);
    if (rv < 0) return rv;
    guard g(rx_ctl[unit]->lk);
    if (burst) *burst = rx_ctl[unit]->cfg.max_burst;
    return BCM_E_NONE;
}

// Expands to a whole function body and relies on parameters named unit, cos and value. A class of
// -1 writes the field in all queues under one lock.
#define RX_COS_SET(field, min)                                            \
    int rv = cos_args(unit, cos, true);                                   \
    if (rv < 0) return rv;                                                \
    if (value < (min)) return BCM_E_PARAM;                                \
    rx_ctl_t* c = rx_ctl[unit];                                           \
    guard g(c->lk);                                                       \
    for (int i = 0; i < BCM_RX_COS; i++)                                  \
        if (cos == -1 || cos == i) c->queue[i].field = value;             \
    return BCM_E_NONE;
// Counterpart for reading, with parameters unit, cos and out. -1 is refused here, as one result
// cannot stand for all classes.
#define RX_COS_GET(field)                                                 \
    int rv = cos_args(unit, cos, false);                                  \
    if (rv < 0) return rv;                                                \
    guard g(rx_ctl[unit]->lk);                                            \
    if (out) *out = rx_ctl[unit]->queue[cos].field;                       \
    return BCM_E_NONE;

int bcm_robo_rx_cos_rate_set(int unit, int cos, int value) { RX_COS_SET(rate, 0) }
int bcm_robo_rx_cos_rate_get(int unit, int cos, int* out) { RX_COS_GET(rate) }
int bcm_robo_rx_cos_burst_set(int unit, int cos, int value) { RX_COS_SET(burst, 1) }
int bcm_robo_rx_cos_burst_get(int unit, int cos, int* out) { RX_COS_GET(burst) }
int bcm_robo_rx_cos_max_len_set(int unit, int cos, int value) { RX_COS_SET(max_len, 0) }
int bcm_robo_rx_cos_max_len_get(int unit, int cos, int* out) { RX_COS_GET(max_len) }
#undef RX_COS_SET
#undef RX_COS_GET

// Allocates through the configured hook. A negative unit means unit 0, and a size of 0 or less
// means the configured packet size.
int bcm_robo_rx_alloc(int unit, int size, int flags, void** buf) {
    if (!buf) return BCM_E_PARAM;
    if (unit < 0) unit = 0;
    if (unit >= BCM_UNITS_MAX || !rx_ctl[unit]) return BCM_E_INIT;
    rx_ctl_t* c = rx_ctl[unit];
    if (size <= 0) size = c->cfg.pkt_size;
    return c->cfg.rx_alloc(unit, size, flags, buf);
}

// Uses the free hook of the current configuration, so the buffer must come from the matching
// allocation hook. A null buffer is accepted and ignored.
int bcm_robo_rx_free(int unit, void* buf) {
    if (unit < 0) unit = 0;
    if (unit >= BCM_UNITS_MAX || !rx_ctl[unit]) return BCM_E_INIT;
    if (buf) rx_ctl[unit]->cfg.rx_free(unit, buf);
    return BCM_E_NONE;
}

// Hands a buffer to the receive thread for freeing instead of running the free hook in the
// caller's context. The first bytes are overwritten with the link, so the buffer must hold at
// least a pointer and its content is lost.
int bcm_robo_rx_free_enqueue(int unit, void* pkt_data) {
    SOC_ASSERT(pkt_data != NULL, SRC);
    if (unit < 0 || unit >= BCM_UNITS_MAX || !rx_ctl[unit]) return BCM_E_INIT;
    rx_ctl_t* c = rx_ctl[unit];
    {
        guard g(c->lk);
        std::memcpy(pkt_data, &c->free_list, sizeof c->free_list);
        c->free_list = static_cast<uint8_t*>(pkt_data);
    }
    // Ends the thread's sleep so that the buffer is freed soon.
    wake(c);
    return BCM_E_NONE;
}

int bcm_robo_rx_counters_get(int unit, bcm_rx_counters_t* out) {
    if (!unit_ok(unit) || !rx_ctl[unit]) return BCM_E_INIT;
    if (!out) return BCM_E_PARAM;
    rx_ctl_t* c = rx_ctl[unit];
    guard g(c->lk);
    *out = c->cnt;
    // Follows the copy of the unit counters, which would otherwise overwrite these per-channel
    // values. The channel counts run on across restarts; bcm_robo_rx_start resets only
    // pkts_since_start.
    for (int i = 0; i < BCM_RX_CHANNELS; i++) {
        out->chan_rpkt[i] = c->chan[i].rpkt;
        out->chan_dpkt[i] = c->chan[i].dpkt;
        out->chan_dbyte[i] = c->chan[i].dbyte;
        out->chan_mem_fail[i] = c->chan[i].mem_fail;
    }
    for (int i = 0; i < BCM_RX_COS; i++) out->queue_drops[i] = c->queue[i].drops;
    return BCM_E_NONE;
}

// The public functions from here on pass their arguments unchanged through BCM_DISPATCH; the
// argument checks and the locking are in the bcm_robo_ functions above.
int bcm_rx_active(int unit) { return BCM_DISPATCH(rx_active, unit); }
int bcm_rx_alloc(int unit, int size, int flags, void** buf) { return BCM_DISPATCH(rx_alloc, unit, size, flags, buf); }
int bcm_rx_burst_get(int unit, int* burst) { return BCM_DISPATCH(rx_burst_get, unit, burst); }
int bcm_rx_burst_set(int unit, int burst) { return BCM_DISPATCH(rx_burst_set, unit, burst); }
int bcm_rx_cfg_get(int unit, bcm_rx_cfg_t* cfg) { return BCM_DISPATCH(rx_cfg_get, unit, cfg); }
int bcm_rx_cfg_init(int unit) { return BCM_DISPATCH(rx_cfg_init, unit); }
int bcm_rx_channels_running(int unit, uint32_t* channels) { return BCM_DISPATCH(rx_channels_running, unit, channels); }
int bcm_rx_clear(int unit) { return BCM_DISPATCH(rx_clear, unit); }
int bcm_rx_cos_burst_get(int unit, int cos, int* burst) { return BCM_DISPATCH(rx_cos_burst_get, unit, cos, burst); }
int bcm_rx_cos_burst_set(int unit, int cos, int burst) { return BCM_DISPATCH(rx_cos_burst_set, unit, cos, burst); }
int bcm_rx_cos_max_len_get(int unit, int cos, int* len) { return BCM_DISPATCH(rx_cos_max_len_get, unit, cos, len); }
int bcm_rx_cos_max_len_set(int unit, int cos, int len) { return BCM_DISPATCH(rx_cos_max_len_set, unit, cos, len); }
int bcm_rx_cos_rate_get(int unit, int cos, int* pps) { return BCM_DISPATCH(rx_cos_rate_get, unit, cos, pps); }
int bcm_rx_cos_rate_set(int unit, int cos, int pps) { return BCM_DISPATCH(rx_cos_rate_set, unit, cos, pps); }
int bcm_rx_free(int unit, void* buf) { return BCM_DISPATCH(rx_free, unit, buf); }
int bcm_rx_free_enqueue(int unit, void* buf) { return BCM_DISPATCH(rx_free_enqueue, unit, buf); }
int bcm_rx_init(int unit) { return BCM_DISPATCH(rx_init, unit); }
int bcm_rx_rate_get(int unit, int* pps) { return BCM_DISPATCH(rx_rate_get, unit, pps); }
int bcm_rx_rate_set(int unit, int pps) { return BCM_DISPATCH(rx_rate_set, unit, pps); }
int bcm_rx_register(int unit, const char* name, bcm_rx_cb_f callback, uint8_t priority, void* cookie, uint32_t flags) {
    return BCM_DISPATCH(rx_register, unit, name, callback, priority, cookie, flags);
}
int bcm_rx_start(int unit, bcm_rx_cfg_t* cfg) { return BCM_DISPATCH(rx_start, unit, cfg); }
int bcm_rx_stop(int unit, bcm_rx_cfg_t* cfg) { return BCM_DISPATCH(rx_stop, unit, cfg); }
int bcm_rx_unregister(int unit, bcm_rx_cb_f callback, uint8_t priority) {
    return BCM_DISPATCH(rx_unregister, unit, callback, priority);
}
