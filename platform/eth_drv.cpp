// The TCP/IP stack's side of the Ethernet-device interface (stand-in).
#include "platform/eth_drv.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The stack's buffers hold at most this many bytes per piece (its clusters).
constexpr int kClusterBytes = 2048;
constexpr int kMaxTable = 8;

// There is one instance of this state, shared by callers and the network thread. up_recv and
// up_tx_done touch rx_buf and tx_bufs without locking, so a driver must call them from inside an
// operation that was started under mu. The mutex is recursive so that a driver or sink running
// under it can call eth_drv_send_frame on the same thread.
struct Stack {
    // Every driver call runs under the stack's lock, as the network code
    // serialises its drivers.
    std::recursive_mutex mu;
    cyg_netdevtab_entry* table[kMaxTable] = {};
    int count = 0;
    eth_drv_sink sink;
    // Transmit buffers handed to a driver, by key, until reported done.
    std::map<unsigned long, std::vector<uint8_t>> tx_bufs;
    unsigned long next_key = 1;
    // Receive buffer of the frame being taken in.
    std::vector<uint8_t> rx_buf;
    // The network thread.
    cyg_handle_t thread = 0;
    cyg_thread thread_obj;
    cyg_sem_t wake;
    bool wake_init = false;
    // eth_drv_reset raises stop to end the network thread, and the thread raises exited as its
    // last act. Both are atomic because they are read outside mu.
    std::atomic<bool> stop{false};
    std::atomic<bool> exited{false};
};
Stack& S() {
    static Stack s;
    return s;
}

eth_drv_sc* sc_of(cyg_netdevtab_entry* t) { return static_cast<eth_drv_sc*>(t->device_instance); }

// The caller holds mu. The flag is cleared before deliver runs, so an interrupt that arrives
// during deliver sets it again and is served by a later pass instead of being lost.
void run_pending_locked() {
    Stack& s = S();
    for (int i = 0; i < s.count; ++i) {
        eth_drv_sc* sc = sc_of(s.table[i]);
        if (!sc || !sc->pending) continue;
        sc->pending = 0;
        if (sc->funs.deliver) sc->funs.deliver(sc);
    }
}

// Waits for work without holding mu, so other threads can send while it sleeps. stop is tested
// again after the wait because eth_drv_reset posts the semaphore just to get the thread out of it.
// Extra posts are harmless: a pass that finds no pending flag does nothing.
void net_thread(cyg_addrword_t) {
    Stack& s = S();
    while (!s.stop.load()) {
        cyg_semaphore_wait(&s.wake);
        if (s.stop.load()) break;
        std::lock_guard<std::recursive_mutex> g(s.mu);
        run_pending_locked();
    }
    s.exited = true;
}

// ---- Upper-layer calls ------------------------------------------------------

void up_init(eth_drv_sc* sc, unsigned char* enaddr) {
    if (enaddr) std::memcpy(sc->enaddr, enaddr, 6);
    sc->attached = 1;
}

// The driver announces a frame's length, and its recv operation then fills the pieces laid out
// here. A frame of 5000 bytes gets three pieces of 2048, 2048 and 904 bytes, all inside one
// contiguous buffer, so the sink sees the frame whole.
void up_recv(eth_drv_sc* sc, int total_len) {
    Stack& s = S();
    if (total_len <= 0 || total_len > 65535) {
        // Nothing to take: the driver still frees its packet.
        sc->stats.rx_nobuf++;
        eth_drv_sg none{0, 0};
        if (sc->funs.recv) sc->funs.recv(sc, &none, 0);
        return;
    }
    // Refilling with zeros keeps bytes of the previous frame from showing through where the driver
    // writes less than it announced.
    s.rx_buf.assign(static_cast<size_t>(total_len), 0);
    eth_drv_sg sg[MAX_ETH_DRV_SG];
    int n = 0;
    for (int off = 0; off < total_len && n < MAX_ETH_DRV_SG; off += kClusterBytes, ++n) {
        sg[n].buf = reinterpret_cast<uintptr_t>(s.rx_buf.data() + off);
        sg[n].len = total_len - off < kClusterBytes ? total_len - off : kClusterBytes;
    }
    if (sc->funs.recv) sc->funs.recv(sc, sg, n);
    sc->stats.rx_frames++;
    sc->stats.rx_bytes += static_cast<uint64_t>(total_len);
    // The pointer refers to rx_buf, which the next frame overwrites; a sink that needs the data
    // longer must copy it.
    if (s.sink) s.sink(sc, s.rx_buf.data(), s.rx_buf.size());
}

// Erasing the entry frees the frame's memory, so the driver must report a key only when it no
// longer reads the pieces it was given.
void up_tx_done(eth_drv_sc* sc, unsigned long key, int status) {
    Stack& s = S();
    auto it = s.tx_bufs.find(key);
    if (it == s.tx_bufs.end()) return;  // not ours, or reported twice
    s.tx_bufs.erase(it);
    if (sc->stats.tx_outstanding) sc->stats.tx_outstanding--;
    if (status == 1)
        sc->stats.tx_done++;
    else
        sc->stats.tx_failed++;
}

}  // namespace

const eth_drv_funs eth_drv_funs_table = {up_init, up_recv, up_tx_done};

// Takes no lock and calls no driver code: it only marks the device and wakes the thread. While
// there is no network thread the mark stays until eth_drv_run_pending or a later thread's pass
// picks it up.
void eth_drv_dsr(cyg_vector_t, cyg_ucount32, cyg_addrword_t data) {
    auto* sc = reinterpret_cast<eth_drv_sc*>(data);
    if (!sc) return;
    sc->pending = 1;
    Stack& s = S();
    if (s.wake_init) cyg_semaphore_post(&s.wake);
}

void cyg_netdevtab_add(cyg_netdevtab_entry* tab) {
    Stack& s = S();
    std::lock_guard<std::recursive_mutex> g(s.mu);
    for (int i = 0; i < s.count; ++i)
        if (s.table[i] == tab) return;
    if (s.count < kMaxTable) s.table[s.count++] = tab;
}

// May be called again: a running thread is kept, devices with status 1 are skipped, and those
// whose init failed or that were added since get another try.
void cyg_net_init() {
    Stack& s = S();
    std::lock_guard<std::recursive_mutex> g(s.mu);
    if (!s.wake_init) {
        // The stack reports a write on a connection its peer has closed or
        // reset as an error of that write, never as a signal: no peer can
        // stop the process, whichever service it talks to.
        std::signal(SIGPIPE, SIG_IGN);
        cyg_semaphore_init(&s.wake, 0);
        // Set before the device inits below, so that an interrupt raised during an init already
        // posts the semaphore.
        s.wake_init = true;
        s.stop = false;
        s.exited = false;
        cyg_thread_create(7, net_thread, 0, "Network support", nullptr, 16384, &s.thread, &s.thread_obj);
        if (s.thread) {
            cyg_thread_resume(s.thread);
        } else {
            // Frames then wait for eth_drv_run_pending; the next init tries
            // again, and a reset has no thread to stop.
            std::fprintf(stderr, "Network support: failed to create its thread\n");
            cyg_semaphore_destroy(&s.wake);
            s.wake_init = false;
        }
    }
    for (int i = 0; i < s.count; ++i) {
        cyg_netdevtab_entry* t = s.table[i];
        if (t->status) continue;
        // The upper-layer table has to be in place before init runs, because the driver reaches
        // the stack through it.
        if (sc_of(t)) sc_of(t)->upper = &eth_drv_funs_table;
        t->status = t->init && t->init(t) ? 1 : 0;
    }
}

// Compares the interface name in the device record ("eth0"), not the table entry's own name
// ("dev_et0"). A device is found only after its init succeeded and it called the upper init.
eth_drv_sc* eth_drv_find(const char* ifname) {
    Stack& s = S();
    std::lock_guard<std::recursive_mutex> g(s.mu);
    for (int i = 0; i < s.count; ++i) {
        eth_drv_sc* sc = sc_of(s.table[i]);
        if (s.table[i]->status && sc && sc->attached && sc->dev_name && ifname &&
            std::strcmp(sc->dev_name, ifname) == 0)
            return sc;
    }
    return nullptr;
}

// Asking for the state the interface is already in changes nothing and returns 0. The flags go up
// before start and come down after stop, so the driver sees them set in both calls.
int eth_drv_if_up(eth_drv_sc* sc, bool up) {
    if (!sc) return -1;
    Stack& s = S();
    std::lock_guard<std::recursive_mutex> g(s.mu);
    if (up && !sc->running) {
        sc->if_flags |= IFF_UP | IFF_RUNNING;
        if (sc->funs.start) sc->funs.start(sc, sc->enaddr, 0);
        sc->running = 1;
    } else if (!up && sc->running) {
        if (sc->funs.stop) sc->funs.stop(sc);
        sc->if_flags &= ~(IFF_UP | IFF_RUNNING);
        sc->running = 0;
    }
    return 0;
}

bool eth_drv_send_frame(eth_drv_sc* sc, const uint8_t* frame, size_t len, size_t piece) {
    if (!sc || !frame || len == 0 || len > 65535) return false;
    Stack& s = S();
    std::lock_guard<std::recursive_mutex> g(s.mu);
    if (!sc->running || !sc->funs.can_send || !sc->funs.can_send(sc)) {
        sc->stats.tx_busy++;
        return false;
    }
    // Key 0 is skipped when the counter wraps, so no frame is ever sent under it.
    unsigned long key = s.next_key++;
    if (s.next_key == 0) s.next_key = 1;
    // The frame is copied, so the caller may reuse its memory at once. A map entry stays where it
    // is while others come and go, which keeps the addresses in the pieces valid until up_tx_done
    // erases it.
    std::vector<uint8_t>& buf = s.tx_bufs[key];
    buf.assign(frame, frame + len);
    if (piece == 0) piece = len;
    eth_drv_sg sg[MAX_ETH_DRV_SG];
    int n = 0;
    // A frame of 1514 bytes with a piece size of 600 goes out as 600, 600 and 314 bytes.
    for (size_t off = 0; off < len && n < MAX_ETH_DRV_SG; off += piece, ++n) {
        sg[n].buf = reinterpret_cast<uintptr_t>(buf.data() + off);
        sg[n].len = static_cast<int>(len - off < piece ? len - off : piece);
    }
    // Counted before send because a driver may report the frame done from inside that call;
    // tx_outstanding must already include it, and buf may be gone when send returns.
    sc->stats.tx_frames++;
    sc->stats.tx_bytes += len;
    sc->stats.tx_outstanding++;
    sc->funs.send(sc, sg, n, static_cast<int>(len), key);
    return true;
}

void eth_drv_set_sink(eth_drv_sink sink) {
    Stack& s = S();
    std::lock_guard<std::recursive_mutex> g(s.mu);
    s.sink = std::move(sink);
}

void eth_drv_run_pending() {
    Stack& s = S();
    std::lock_guard<std::recursive_mutex> g(s.mu);
    run_pending_locked();
}

void eth_drv_reset() {
    Stack& s = S();
    // The thread is stopped before mu is taken: it may need mu to finish its pass, so waiting for
    // it with the lock held would never end. For the same reason the caller must not hold mu.
    if (s.wake_init) {
        s.stop = true;
        cyg_semaphore_post(&s.wake);
        while (!s.exited.load()) std::this_thread::yield();
        while (!cyg_thread_delete(s.thread)) std::this_thread::yield();
        cyg_semaphore_destroy(&s.wake);
        s.wake_init = false;
    }
    std::lock_guard<std::recursive_mutex> g(s.mu);
    for (int i = 0; i < s.count; ++i) {
        // Clearing status lets a later cyg_net_init run the device's init again once it is back in
        // the table.
        s.table[i]->status = 0;
        if (eth_drv_sc* sc = sc_of(s.table[i])) {
            sc->stats = eth_drv_stats{};
            sc->pending = 0;
        }
    }
    s.count = 0;
    s.sink = nullptr;
    s.tx_bufs.clear();
    s.rx_buf.clear();
}
