#include "sim/ports/front_ports.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel.h"
#include "sim/bytes.h"
#include "sim/ports/offload.h"
#include "sim/switchchip/switch_chip.h"

namespace sim {

namespace {
constexpr unsigned kPorts = 27;
// The virtio net header that leads every frame on the socket (offload.h).
constexpr size_t kVnetHdr = kVnetHeaderLen;
// The longest frame a socket hands over: a GSO frame of a 64 KiB IP packet
// with its Ethernet header and a tag.
constexpr size_t kMaxFrame = 65536 + 64;
// Receive ring: slots big enough for any Ethernet frame with its headers.
// A longer one (a GSO frame) arrives cut there, and whole through the
// socket's queue, where the kernel puts a copy of each frame it cut
// (PACKET_COPY_THRESH); without a copy the frame is lost, as in a full queue.
constexpr unsigned kRingSlot = 2048, kRingBlock = 1u << 16, kRingBlocks = 16;
}  // namespace

int user_port_to_chip(int user_port) {
    if (user_port >= 1 && user_port <= 12) return 2 * user_port - 1;
    if (user_port >= 13 && user_port <= 24) return 2 * (user_port - 13);
    if (user_port == 25 || user_port == 26) return user_port;
    return -1;
}

int chip_port_to_user(unsigned chip_port) {
    if (chip_port < 24) return (chip_port & 1) ? static_cast<int>((chip_port + 1) / 2) : static_cast<int>(13 + chip_port / 2);
    if (chip_port == 25 || chip_port == 26) return static_cast<int>(chip_port);
    return -1;
}

// Frames the receive thread forwards while it works through a batch of
// received ones: queued per port, and when the batch is done (or a queue
// fills) handed to the transmit thread, which gives each port's queue to the
// kernel with one sendmmsg. Receive and model on one core, the kernel's send
// work (the larger part of a forwarded frame's cost) on another. A small
// batch while the transmit thread has nothing in hand is sent at once by the
// receive thread itself: a lone frame waits for no wake-up.
namespace {
thread_local bool t_batching = false;  // the calling thread is the receive thread
// How long the receive and transmit threads keep watching for work after
// their last frame before they sleep: bursts come closer than a wake-up.
constexpr auto kAfterTraffic = std::chrono::microseconds(500);
void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
}  // namespace

struct FrontPorts::TxBatch {
    static constexpr unsigned kFrames = 64;
    static constexpr size_t kSlot = 2048;  // the chip sends no frame longer than 1522 bytes
    struct Queue {
        int fd = -1;
        unsigned count = 0;
        std::vector<uint8_t> bytes;  // kFrames slots, allocated on first use
        std::array<iovec, 2 * kFrames> iov{};
        std::array<mmsghdr, kFrames> msgs{};
    };
    std::array<Queue, kPorts> q;
    unsigned frames = 0;  // in all queues
};

// Batches pass from the receive thread to the transmit thread in order
// through a ring: the receive thread fills slot[produced % kBatches] and
// advances `produced`; the transmit thread sends slot[consumed % kBatches]
// and advances `consumed`. Invariant: produced - consumed < kBatches once
// the receive thread leaves flush_tx(), so the slot it fills is its own.
struct FrontPorts::TxRing {
    static constexpr unsigned kBatches = 8;
    static constexpr unsigned kInline = 8;  // frames a batch sent by the receive thread itself may hold
    std::array<TxBatch, kBatches> slot;
    std::atomic<uint64_t> produced{0}, consumed{0};
    uint8_t vnet[kVnetHdr] = {};  // nothing for the kernel to finish
    // The transmit thread's sleep: it says so in `sleeping` before it
    // checks `produced` a last time; the receive thread checks `sleeping`
    // after it advances `produced` (both sequentially consistent, so one of
    // them sees the other).
    // The receive thread's wait for a free slot works the same way, with
    // `rx_waiting` and `consumed`.
    std::mutex mu;
    std::condition_variable cv, freed;
    std::atomic<bool> sleeping{false}, rx_waiting{false};
    bool stop = false;  // under mu

    TxBatch& filling() { return slot[produced.load(std::memory_order_relaxed) % kBatches]; }
    // Gives each queue of `b` to the kernel and empties it.
    void send(TxBatch& b) {
        for (unsigned cp = 0; cp < kPorts && b.frames; ++cp) {
            TxBatch::Queue& q = b.q[cp];
            if (!q.count) continue;
            // A full socket queue loses frames, as a full port queue does; a
            // frame the kernel refuses is skipped and the rest still go.
            for (unsigned sent = 0; sent < q.count;) {
                int r = sendmmsg(q.fd, q.msgs.data() + sent, q.count - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
                sent += r > 0 ? static_cast<unsigned>(r) : 1;
            }
            b.frames -= q.count;
            q.count = 0;
        }
    }
};

FrontPorts::FrontPorts(SwitchChip& chip) : chip_(chip), tx_(new TxRing) {
    chip_.set_port_tx([this](unsigned port, const uint8_t* f, size_t n) { transmit(port, f, n); });
}

FrontPorts::~FrontPorts() {
    stop();
    chip_.set_port_tx(nullptr);
    for (auto& p : ports_) {
        if (p.ring) munmap(p.ring, p.ring_bytes);
        if (p.fd >= 0) close(p.fd);
    }
    delete tx_;
}

bool FrontPorts::attach(int user_port, const std::string& ifname, std::string* error) {
    int cp = user_port_to_chip(user_port);
    auto fail = [&](const std::string& what, int fd) {
        *error = "port " + std::to_string(user_port) + ": " + ifname + ": " + what;
        if (fd >= 0) close(fd);
        return false;
    };
    if (cp < 0) return fail("no such user port", -1);
    if (running_) return fail("ports are already running", -1);
    if (ports_[cp].fd >= 0) return fail("port already attached to " + ports_[cp].ifname, -1);
    if (ifname.empty() || ifname.size() >= IFNAMSIZ) return fail("bad interface name", -1);
    // Protocol 0: the socket takes no frame before bind(), so the socket's
    // queue holds only the copies of cut frames, in ring order.
    int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(std::string("packet socket: ") + std::strerror(errno), -1);
    unsigned idx = if_nametoindex(ifname.c_str());
    if (idx == 0) return fail(std::strerror(errno), fd);
    int one = 1;
    // Tags the kernel takes off come back through the auxiliary data; the
    // virtio header tells about checksums and segmentation a sending host
    // left undone (offload.h).
    if (setsockopt(fd, SOL_PACKET, PACKET_AUXDATA, &one, sizeof one) < 0 ||
        setsockopt(fd, SOL_PACKET, PACKET_VNET_HDR, &one, sizeof one) < 0)
        return fail(std::string("socket options: ") + std::strerror(errno), fd);
    setsockopt(fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);  // older kernels: filtered below
    // The copies of cut GSO frames wait in the socket's queue: room for a
    // burst of them (root may pass the host's limit).
    int buf = 4 << 20;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buf, sizeof buf) < 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
    // Frames land in a ring the receive thread reads without a system call
    // per batch; where the kernel refuses one, recvmmsg does the work.
    uint8_t* ring = nullptr;
    int v2 = TPACKET_V2;
    tpacket_req req{kRingBlock, kRingBlocks, kRingSlot, kRingBlock / kRingSlot * kRingBlocks};
    if (setsockopt(fd, SOL_PACKET, PACKET_VERSION, &v2, sizeof v2) == 0 &&
        setsockopt(fd, SOL_PACKET, PACKET_COPY_THRESH, &one, sizeof one) == 0 &&
        setsockopt(fd, SOL_PACKET, PACKET_RX_RING, &req, sizeof req) == 0) {
        void* m = mmap(nullptr, size_t(kRingBlock) * kRingBlocks, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (m != MAP_FAILED) ring = static_cast<uint8_t*>(m);
    }
    sockaddr_ll sll{};
    sll.sll_family = AF_PACKET;
    sll.sll_protocol = htons(ETH_P_ALL);
    sll.sll_ifindex = static_cast<int>(idx);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sll), sizeof sll) < 0) {
        if (ring) munmap(ring, size_t(kRingBlock) * kRingBlocks);
        return fail(std::string("bind: ") + std::strerror(errno), fd);
    }
    packet_mreq mr{};
    mr.mr_ifindex = static_cast<int>(idx);
    mr.mr_type = PACKET_MR_PROMISC;
    if (setsockopt(fd, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &mr, sizeof mr) < 0) {
        if (ring) munmap(ring, size_t(kRingBlock) * kRingBlocks);
        return fail(std::string("promiscuous mode: ") + std::strerror(errno), fd);
    }
    {
        std::lock_guard<std::mutex> g(mu_);
        if (ring) {
            ports_[cp].ring = ring;
            ports_[cp].ring_bytes = size_t(kRingBlock) * kRingBlocks;
            ports_[cp].ring_slots = req.tp_frame_nr;
            ports_[cp].ring_next = 0;
        }
        ports_[cp].fd = fd;
        ports_[cp].ifindex = static_cast<int>(idx);
        ports_[cp].ifname = ifname;
        ports_[cp].gone = false;
        ports_[cp].carrier = -1;
    }
    refresh_links();
    return true;
}

bool FrontPorts::attached(int user_port) const {
    int cp = user_port_to_chip(user_port);
    std::lock_guard<std::mutex> g(mu_);
    return cp >= 0 && ports_[cp].fd >= 0;
}

bool FrontPorts::start(std::string* error) {
    if (running_) return true;
    stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd_ < 0) {
        *error = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    netlink_fd_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (netlink_fd_ >= 0) {
        sockaddr_nl sa{};
        sa.nl_family = AF_NETLINK;
        sa.nl_groups = RTMGRP_LINK;
        if (bind(netlink_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0) {
            close(netlink_fd_);
            netlink_fd_ = -1;
        }
    }
    if (netlink_fd_ < 0) {
        *error = std::string("link notifications: ") + std::strerror(errno);
        close(stop_fd_);
        stop_fd_ = -1;
        return false;
    }
    running_ = true;
    refresh_links();  // changes before the notifications were subscribed
    tx_->stop = false;
    tx_thread_ = std::thread([this] {
        plat_name_this_thread("sim front tx");
        run_tx();
    });
    thread_ = std::thread([this] {
        plat_name_this_thread("sim front ports");
        run();
    });
    return true;
}

void FrontPorts::stop() {
    if (!running_) return;
    uint64_t one = 1;
    if (write(stop_fd_, &one, sizeof one) < 0) {
    }
    if (thread_.joinable()) thread_.join();
    // The receive thread has handed over its last batch: the transmit
    // thread sends what it holds, then ends.
    {
        std::lock_guard<std::mutex> g(tx_->mu);
        tx_->stop = true;
    }
    tx_->cv.notify_one();
    if (tx_thread_.joinable()) tx_thread_.join();
    running_ = false;
    close(stop_fd_);
    close(netlink_fd_);
    stop_fd_ = netlink_fd_ = -1;
}

void FrontPorts::inject(int user_port, const uint8_t* frame, size_t len) {
    int cp = user_port_to_chip(user_port);
    if (cp >= 0) chip_.receive_frame(static_cast<unsigned>(cp), frame, len);
}

void FrontPorts::set_capture(Capture fn) {
    std::lock_guard<std::mutex> g(mu_);
    capturing_ = static_cast<bool>(fn);
    capture_ = std::move(fn);
}

void FrontPorts::transmit(unsigned chip_port, const uint8_t* frame, size_t len) {
    if (chip_port >= kPorts) return;
    int fd;
    if (capturing_.load(std::memory_order_relaxed)) {
        Capture cap;
        {
            std::lock_guard<std::mutex> g(mu_);
            cap = capture_;
        }
        if (cap) cap(chip_port_to_user(chip_port), frame, len);
    }
    if (t_batching) {
        // The receive thread is the only one that changes the ports once
        // they run: it reads them without the lock.
        const Port& port = ports_[chip_port];
        fd = port.gone ? -1 : port.fd;
        if (fd < 0) return;
        if (len <= TxBatch::kSlot) {
            if (tx_->filling().q[chip_port].count == TxBatch::kFrames) flush_tx();
            TxBatch& b = tx_->filling();
            TxBatch::Queue& q = b.q[chip_port];
            if (q.bytes.empty()) q.bytes.resize(TxBatch::kFrames * TxBatch::kSlot);
            uint8_t* slot = q.bytes.data() + q.count * TxBatch::kSlot;
            std::memcpy(slot, frame, len);
            q.fd = fd;
            iovec* iov = &q.iov[2 * q.count];
            iov[0] = iovec{tx_->vnet, kVnetHdr};
            iov[1] = iovec{slot, len};
            msghdr& mh = q.msgs[q.count].msg_hdr;
            mh = msghdr{};
            mh.msg_iov = iov;
            mh.msg_iovlen = 2;
            ++q.count;
            ++b.frames;
            return;
        }
    } else {
        std::lock_guard<std::mutex> g(mu_);
        fd = ports_[chip_port].gone ? -1 : ports_[chip_port].fd;
    }
    if (fd < 0) return;
    uint8_t vh[kVnetHdr] = {};  // nothing for the kernel to finish
    iovec iov[2] = {{vh, kVnetHdr}, {const_cast<uint8_t*>(frame), len}};
    msghdr mh{};
    mh.msg_iov = iov;
    mh.msg_iovlen = 2;
    // A full socket queue loses the frame, as a full port queue does.
    (void)sendmsg(fd, &mh, MSG_DONTWAIT | MSG_NOSIGNAL);
}

// Hands the batch the receive thread filled to the transmit thread (or, a
// small one with nothing ahead of it, to the kernel), then waits until the
// next slot is free.
void FrontPorts::flush_tx() {
    TxRing& r = *tx_;
    TxBatch& b = r.filling();
    if (!b.frames) return;
    const uint64_t p = r.produced.load(std::memory_order_relaxed);
    if (b.frames <= TxRing::kInline && r.consumed.load(std::memory_order_acquire) == p) {
        r.send(b);  // every earlier batch is out: the order on each port holds
        return;
    }
    r.produced.store(p + 1, std::memory_order_seq_cst);
    if (r.sleeping.load(std::memory_order_seq_cst)) {
        std::lock_guard<std::mutex> g(r.mu);
        r.cv.notify_one();
    }
    // Every slot in the transmit thread's hands: it is sending, so this
    // wait ends; meanwhile frames queue in the receive rings. Watched for
    // about the time a batch takes to send (a wake-up would cost the
    // transmit thread more than that), then slept.
    auto full = [&] { return p + 1 - r.consumed.load(std::memory_order_seq_cst) >= TxRing::kBatches; };
    if (!full()) return;
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::microseconds(200);
    do {
        for (int i = 0; i < 64; ++i) {
            if (!full()) return;
            cpu_relax();
        }
    } while (Clock::now() < until);
    std::unique_lock<std::mutex> g(r.mu);
    r.rx_waiting.store(true, std::memory_order_seq_cst);
    r.freed.wait(g, [&] { return !full(); });
    r.rx_waiting.store(false, std::memory_order_relaxed);
}

// The transmit thread: sends the batches in the order they came. After the
// last one it watches the ring for a short while (a busy board hands over
// batches faster than a wake-up), then sleeps until the next.
void FrontPorts::run_tx() {
    using Clock = std::chrono::steady_clock;
    TxRing& r = *tx_;
    for (;;) {
        const uint64_t c = r.consumed.load(std::memory_order_relaxed);
        if (r.produced.load(std::memory_order_acquire) != c) {
            r.send(r.slot[c % TxRing::kBatches]);
            r.consumed.store(c + 1, std::memory_order_seq_cst);
            if (r.rx_waiting.load(std::memory_order_seq_cst)) {
                std::lock_guard<std::mutex> g(r.mu);
                r.freed.notify_one();
            }
            continue;
        }
        const auto until = Clock::now() + kAfterTraffic;
        bool more = false;
        while (!more && Clock::now() < until) {
            for (int i = 0; i < 64 && !more; ++i) {
                more = r.produced.load(std::memory_order_acquire) != c;
                if (!more) cpu_relax();
            }
        }
        if (more) continue;
        std::unique_lock<std::mutex> g(r.mu);
        r.sleeping.store(true, std::memory_order_seq_cst);
        r.cv.wait(g, [&] { return r.produced.load(std::memory_order_seq_cst) != c || r.stop; });
        r.sleeping.store(false, std::memory_order_relaxed);
        if (r.stop && r.produced.load(std::memory_order_acquire) == c) return;
    }
}

// The link of every attached port follows its interface: up and running.
void FrontPorts::refresh_links() {
    for (unsigned cp = 0; cp < kPorts; ++cp) {
        int fd;
        std::string name;
        {
            std::lock_guard<std::mutex> g(mu_);
            fd = ports_[cp].fd;
            name = ports_[cp].ifname;
        }
        if (fd < 0) continue;
        ifreq ifr{};
        std::memcpy(ifr.ifr_name, name.c_str(), name.size());
        bool up = false;
        if (ioctl(fd, SIOCGIFFLAGS, &ifr) == 0) {
            up = (ifr.ifr_flags & IFF_UP) && (ifr.ifr_flags & IFF_RUNNING);
        } else {
            std::lock_guard<std::mutex> g(mu_);
            ports_[cp].gone = true;
        }
        {
            std::lock_guard<std::mutex> g(mu_);
            if (ports_[cp].carrier == int(up)) continue;
            ports_[cp].carrier = int(up);
        }
        // The interface stands for an autonegotiating partner with every
        // mode of its port: the link comes up at the best mode the port
        // advertises, or at the mode it forces (parallel detection).
        switchchip::LinkPartner partner;
        partner.present = up;
        partner.abilities = switchchip::kAb10Half | switchchip::kAb10Full | switchchip::kAb100Half |
                            switchchip::kAb100Full | switchchip::kAbPause;
        if (cp >= switchchip::kFirstGePort) partner.abilities |= switchchip::kAb1000Half | switchchip::kAb1000Full;
        chip_.set_link_partner(cp, partner);
    }
}

void FrontPorts::arrive(unsigned cp, const uint8_t* vh, uint8_t* f, size_t len, size_t room, bool tag_valid,
                        uint16_t tpid, uint16_t tci) {
    VnetHeader h;
    if (!vnet_header_read(vh, kVnetHdr, &h)) return;
    // The checksums and segments the sender left to its hardware are done,
    // and the tag the kernel took off into its metadata is put back, before
    // the chip sees the frames.
    struct Into {
        SwitchChip& chip;
        unsigned cp;
    } into{chip_, cp};
    offload_frames(h, f, len, room, OffloadTag{tag_valid, tpid, tci},
                   [](void* ctx, const uint8_t* frame, size_t n) {
                       auto* to = static_cast<Into*>(ctx);
                       to->chip.receive_frame(to->cp, frame, n);
                   },
                   &into);
}

// Works through the frames waiting in the port's ring, a batch at a time,
// the frames each batch sends going out together. False: the port has no ring.
bool FrontPorts::receive_ring(unsigned cp) {
    constexpr unsigned kBatch = 64;
    Port& port = ports_[cp];
    if (!port.ring) return false;
    static thread_local std::vector<uint8_t> scratch(kVnetHdr + kMaxFrame + 4);
    uint8_t* const sf = scratch.data() + kVnetHdr;  // the frame in the scratch buffer
    const size_t sroom = scratch.size() - kVnetHdr;
    for (;;) {
        unsigned n = 0;
        for (; n < kBatch; ++n) {
            uint8_t* slot = port.ring + size_t(port.ring_next) * kRingSlot;
            auto* h = reinterpret_cast<tpacket2_hdr*>(slot);
            const uint32_t status = __atomic_load_n(&h->tp_status, __ATOMIC_ACQUIRE);
            if (!(status & TP_STATUS_USER)) break;
            const auto* from = reinterpret_cast<const sockaddr_ll*>(slot + TPACKET_ALIGN(sizeof(tpacket2_hdr)));
            const size_t len = h->tp_len, snap = h->tp_snaplen;
            const bool outgoing = from->sll_pkttype == PACKET_OUTGOING;
            // A cut frame's whole copy waits in the socket's queue: taken
            // for every such slot, so that the next copy is the next one's.
            bool whole = false;
            if (status & TP_STATUS_COPY) {
                ssize_t got = recv(port.fd, scratch.data(), scratch.size() - 4, MSG_DONTWAIT | MSG_TRUNC);
                whole = got >= 0 && size_t(got) == kVnetHdr + len && len <= kMaxFrame;
            }
            if (!outgoing && len >= 14 && len <= kMaxFrame && h->tp_mac >= kVnetHdr &&
                h->tp_mac + snap <= kRingSlot) {
                const bool tagged = (status & TP_STATUS_VLAN_VALID) != 0;
                const uint16_t tpid = (status & TP_STATUS_VLAN_TPID_VALID) ? h->tp_vlan_tpid : 0x8100;
                const uint8_t* vh = slot + h->tp_mac - kVnetHdr;
                // The frame is worked on in place when it and a tag fit the
                // slot; else in the scratch buffer: its copy, or what the
                // slot holds of it, completed with zeros when no copy came
                // (the chip drops it as oversized by its length alone; a
                // GSO frame without its payload is lost).
                if (snap == len && h->tp_mac + len + 4 <= kRingSlot) {
                    arrive(cp, vh, slot + h->tp_mac, len, kRingSlot - h->tp_mac, tagged, tpid, h->tp_vlan_tci);
                } else if (whole) {
                    arrive(cp, scratch.data(), sf, len, sroom, tagged, tpid, h->tp_vlan_tci);
                } else if (VnetHeader cut; vnet_header_read(vh, kVnetHdr, &cut) &&
                                               (snap == len || cut.gso_type == kGsoNone)) {
                    std::memcpy(scratch.data(), vh, kVnetHdr + snap);
                    std::memset(sf + snap, 0, len - snap);
                    arrive(cp, scratch.data(), sf, len, sroom, tagged, tpid, h->tp_vlan_tci);
                }
            }
            __atomic_store_n(&h->tp_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
            port.ring_next = (port.ring_next + 1) % port.ring_slots;
        }
        flush_tx();
        if (n < kBatch) return true;
    }
}

void FrontPorts::receive_one(unsigned cp) {
    if (receive_ring(cp)) return;
    // A batch of frames per system call.
    constexpr unsigned kBatch = 32;
    constexpr size_t kSlot = kVnetHdr + 4 + kMaxFrame;
    struct Rx {
        std::vector<uint8_t> buf = std::vector<uint8_t>(kBatch * kSlot);
        std::array<mmsghdr, kBatch> msgs{};
        std::array<iovec, kBatch> iov{};
        std::array<sockaddr_ll, kBatch> from{};
        alignas(cmsghdr) uint8_t ctl[kBatch][CMSG_SPACE(sizeof(tpacket_auxdata))];
    };
    static thread_local Rx rx;
    int fd = ports_[cp].fd;
    for (int round = 0; round < 4; ++round) {
        for (unsigned i = 0; i < kBatch; ++i) {
            rx.iov[i] = iovec{rx.buf.data() + i * kSlot, kSlot - 4};
            msghdr& mh = rx.msgs[i].msg_hdr;
            mh = msghdr{};
            mh.msg_name = &rx.from[i];
            mh.msg_namelen = sizeof(sockaddr_ll);
            mh.msg_iov = &rx.iov[i];
            mh.msg_iovlen = 1;
            mh.msg_control = rx.ctl[i];
            mh.msg_controllen = sizeof rx.ctl[i];
        }
        int got = recvmmsg(fd, rx.msgs.data(), kBatch, MSG_DONTWAIT | MSG_TRUNC, nullptr);
        if (got <= 0) return;  // drained (or an error the next poll reports)
        for (int i = 0; i < got; ++i) {
            msghdr& mh = rx.msgs[i].msg_hdr;
            size_t n = rx.msgs[i].msg_len;
            if (rx.from[i].sll_pkttype == PACKET_OUTGOING) continue;
            if ((mh.msg_flags & MSG_TRUNC) || n < kVnetHdr + 14 || n > kSlot - 4) continue;
            const uint8_t* vh = rx.buf.data() + i * kSlot;
            uint8_t* f = rx.buf.data() + i * kSlot + kVnetHdr;
            bool tagged = false;
            uint16_t tpid = 0x8100, tci = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c)) {
                if (c->cmsg_level != SOL_PACKET || c->cmsg_type != PACKET_AUXDATA ||
                    c->cmsg_len < CMSG_LEN(sizeof(tpacket_auxdata)))
                    continue;
                tpacket_auxdata aux;
                std::memcpy(&aux, CMSG_DATA(c), sizeof aux);
                if (aux.tp_status & TP_STATUS_VLAN_VALID) {
                    tagged = true;
                    if (aux.tp_status & TP_STATUS_VLAN_TPID_VALID) tpid = aux.tp_vlan_tpid;
                    tci = aux.tp_vlan_tci;
                }
            }
            // The slot has room for a tag: longer frames were refused above.
            arrive(cp, vh, f, n - kVnetHdr, kSlot - kVnetHdr, tagged, tpid, tci);
        }
        flush_tx();
        if (static_cast<unsigned>(got) < kBatch) return;
    }
}

void FrontPorts::run() {
    t_batching = true;
    std::vector<pollfd> fds;
    std::vector<unsigned> which;
    for (;;) {
        fds.clear();
        which.clear();
        fds.push_back(pollfd{stop_fd_, POLLIN, 0});
        fds.push_back(pollfd{netlink_fd_, POLLIN, 0});
        {
            std::lock_guard<std::mutex> g(mu_);
            for (unsigned cp = 0; cp < kPorts; ++cp)
                if (ports_[cp].fd >= 0 && !ports_[cp].gone) {
                    fds.push_back(pollfd{ports_[cp].fd, POLLIN, 0});
                    which.push_back(cp);
                }
        }
        // Waiting for frames or link events only: the chip runs its own
        // timers from the firmware clock whenever it is touched.
        int r = poll(fds.data(), fds.size(), -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) return;
        if (fds[1].revents & POLLIN) {
            uint8_t drain[8192];
            while (recv(netlink_fd_, drain, sizeof drain, MSG_DONTWAIT) > 0) {
            }
            refresh_links();
        }
        bool frames = false;
        for (size_t i = 2; i < fds.size(); ++i) {
            unsigned cp = which[i - 2];
            if (fds[i].revents & POLLIN) {
                receive_one(cp);
                frames = true;
            }
            if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                int err = 0;
                socklen_t el = sizeof err;
                getsockopt(fds[i].fd, SOL_SOCKET, SO_ERROR, &err, &el);
                refresh_links();  // an interface that went away is marked gone
            }
        }
        if (frames) poll_rings(which);
    }
}

// Frames come in bursts and answers follow frames: for a short while after
// the last one the thread watches the rings itself rather than sleeping, so
// that a frame arriving then costs no wake-up (on a virtual machine the
// largest part of a frame's delay through the board). Bounded, so that
// link events and the stop request are seen; an idle board never polls.
void FrontPorts::poll_rings(const std::vector<unsigned>& ports) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kAtMost = std::chrono::milliseconds(20);
    const auto start = Clock::now();
    auto until = start + kAfterTraffic;
    for (auto now = start; now < until && now - start < kAtMost; now = Clock::now()) {
        bool any = false;
        for (unsigned cp : ports) {
            const Port& port = ports_[cp];
            if (!port.ring || port.gone) continue;
            const auto* h = reinterpret_cast<const tpacket2_hdr*>(port.ring + size_t(port.ring_next) * kRingSlot);
            if (__atomic_load_n(&h->tp_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER) {
                receive_ring(cp);
                any = true;
            }
        }
        if (any) {
            until = Clock::now() + kAfterTraffic;
        } else {
            cpu_relax();
        }
    }
}

}  // namespace sim
