/*
 * Models an Ethernet MAC with its descriptor-ring DMA, address filter, counters and the PHY behind
 * its MDIO register. A write to the transmit pointer or control register makes run_tx() gather
 * frames from SDRAM; send() then hands them to the wire, or back to deliver() in loopback, once
 * write() has released its lock. deliver() filters an incoming frame, adds a header and checksum,
 * and scatters it over the posted receive descriptors. Registers, ring positions and counters are
 * shared under the recursive mu_, and whoever changes the interrupt status or mask calls
 * update_irq() afterwards to bring the line into step.
 */
#include "sim/ethcore.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel.h"
#include "sim/bytes.h"
#include "sim/crc32.h"

namespace sim {

namespace {

// Descriptor control bits.
constexpr uint32_t kDescCount = 0x1FFF, kDescEot = 1u << 28, kDescIoc = 1u << 29, kDescEof = 1u << 30,
                   kDescSof = 1u << 31;
// 512 descriptors of 8 bytes fill 4096 bytes, which is why the ring pointers are masked with 0xFFF
// and divided by 8.
constexpr unsigned kMaxDesc = 512;
// Channel states in xmtstatus / rcvstatus bits 15-12.
constexpr uint32_t kStateDisabled = 0, kStateActive = 0x1000, kStateIdle = 0x2000, kStateStopped = 0x3000;

}  // namespace

// ------------------------------------------------------------------ PHY

MdioPhy::MdioPhy() { power_on(); }

// Leaves link_ and partner_ alone. The link bits of register 1 stay clear here because read() adds
// them from the current link state.
void MdioPhy::power_on() {
    regs_.fill(0);
    regs_[0] = 0x3100;  // auto-negotiation on, 100 Mbit/s, full duplex
    regs_[1] = 0x7849;  // 10/100 half and full, preamble suppression, extended registers
    regs_[2] = kId1;
    regs_[3] = kId2;
    regs_[4] = 0x01E1;  // advertise 10/100 half and full, IEEE 802.3
}

// Link state is worked out at each read, so set_link() need not touch the registers: register 1
// reads 0x7849 with the link down and 0x786D with it up, and register 5 reads 0 without a link.
uint16_t MdioPhy::read(unsigned reg) const {
    reg &= 31;
    uint16_t v = regs_[reg];
    if (reg == 1) {
        v &= static_cast<uint16_t>(~0x24);
        if (link_) v |= 0x24;  // link up, auto-negotiation complete
    } else if (reg == 5) {
        v = link_ ? partner_ : 0;
    }
    return v;
}

void MdioPhy::write(unsigned reg, uint16_t value) {
    reg &= 31;
    // Tested before anything is stored, so the other bits written along with the reset bit are
    // dropped.
    if (reg == 0 && (value & 0x8000)) {
        // Software reset: back to power-on values, link kept; the bit clears itself.
        bool link = link_;
        uint16_t partner = partner_;
        power_on();
        link_ = link;
        partner_ = partner;
        return;
    }
    if (reg == 1 || reg == 2 || reg == 3 || reg == 5) return;  // read-only
    if (reg == 0) value &= static_cast<uint16_t>(~0x0200);      // restart auto-negotiation clears itself
    regs_[reg] = value;
}

void MdioPhy::set_link(bool up, uint16_t partner_abilities) {
    link_ = up;
    partner_ = partner_abilities;
}

// ------------------------------------------------------------------ core

EthCore::EthCore(unsigned core_index, int irq_vector, unsigned phy_addr, Sdram& sdram)
    : core_index_(core_index), irq_vector_(irq_vector), phy_addr_(phy_addr), sdram_(sdram) {
    reset_registers();
}

EthCore::~EthCore() {
    // The level is held outside this object, so it has to be lowered here or it would stay raised
    // after the core is gone.
    if (irq_vector_ >= 0) plat_irq_set_level(static_cast<cyg_vector_t>(irq_vector_), false);
}

// Takes no lock itself; core_reset() holds mu_ around it. The PHY, the MDIO log, the wire and the
// transmit hold survive. The length limits of 0x5EE are 1518 bytes, a 1514-byte frame plus its
// 4-byte checksum.
void EthCore::reset_registers() {
    std::fill(regs_.begin(), regs_.begin() + 0xF00 / 4, 0);
    regs_[kRxMaxLength / 4] = 0x5EE;
    regs_[kTxMaxLength / 4] = 0x5EE;
    mib_.fill(0);
    cam_.fill(0);
    txcur_ = rxcur_ = 0;
    tx_stopped_ = rx_stopped_ = false;
    txframe_.clear();
    update_irq();
}

void EthCore::core_reset() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    reset_registers();
}

// The line is a level, not a pulse: it stays up while any status bit is set that the mask lets
// through, and falls when the last one is cleared or masked. A negative vector means no line is
// driven.
void EthCore::update_irq() {
    if (irq_vector_ < 0) return;
    bool level = (regs_[kIntStatus / 4] & regs_[kIntMask / 4]) != 0;
    plat_irq_set_level(static_cast<cyg_vector_t>(irq_vector_), level);
}

uint32_t EthCore::read(uint32_t off, unsigned width) {
    off &= 0xFFF;
    if (off >= 0xF00) return 0;  // the backplane's registers, not the core's
    std::lock_guard<std::recursive_mutex> g(mu_);
    uint32_t w = off & ~3u;
    uint32_t v;
    if (w >= kMibTx && w < kMibTx + 0x100) {
        unsigned i = (w - kMibTx) / 4;
        v = mib_[i];
        // The whole 32-bit counter is cleared even when the access is narrower.
        if (regs_[kMibControl / 4] & 1) mib_[i] = 0;  // clear on read
    } else {
        v = peek(w);
    }
    return (v >> (8 * (off & 3))) & width_mask(width);
}

// Reads a register without side effects, so counters are not cleared. The two status registers are
// composed here from the ring position and channel state rather than stored.
uint32_t EthCore::peek(uint32_t off) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    off &= 0xFFC;
    if (off >= 0xF00) return 0;
    switch (off) {
        case kXmtStatus: {
            uint32_t ctl = regs_[kXmtControl / 4];
            uint32_t state = kStateDisabled;
            if (ctl & 1) {
                bool pending = txcur_ != ((regs_[kXmtPtr / 4] & 0xFFF) / 8);
                // Transmission runs to its end inside the write that starts it, so descriptors are
                // seen pending as active only while hold_tx_ keeps them back. With txcur_ at 3 an
                // idle channel reads 0x2018.
                state = tx_stopped_ ? kStateStopped : (pending && hold_tx_ && !(ctl & 2)) ? kStateActive : kStateIdle;
            }
            return (txcur_ * 8) | state;
        }
        case kRcvStatus: {
            uint32_t state = kStateDisabled;
            if (regs_[kRcvControl / 4] & 1) state = rx_stopped_ ? kStateStopped : kStateIdle;
            return (rxcur_ * 8) | state;
        }
        default:
            if (off >= kMibTx && off < kMibTx + 0x100) return mib_[(off - kMibTx) / 4];
            return regs_[off / 4];
    }
}

void EthCore::write(uint32_t off, unsigned width, uint32_t value) {
    off &= 0xFFF;
    if (width != 4) {
        // The core's registers are 32 bits wide; a narrow write merges.
        uint32_t sh = 8 * (off & 3);
        // Uses peek() because read() could clear a counter. Writing 0xABCD as 16 bits at offset 2
        // of a register holding 0x11223344 gives 0xABCD3344.
        uint32_t cur = peek(off & ~3u);
        value = (cur & ~(width_mask(width) << sh)) | ((value & width_mask(width)) << sh);
        off &= ~3u;
    }
    // Filled by run_tx() under the lock and sent after it. Cases that may transmit break out to
    // send(); the others return directly.
    std::vector<std::vector<uint8_t>> frames;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        if (off >= 0xF00) return;  // the backplane's registers, not the core's
        switch (off) {
            case kIntStatus:
                regs_[off / 4] &= ~value;  // write 1 to clear
                update_irq();
                return;
            case kIntMask:
                regs_[off / 4] = value;
                update_irq();
                return;
            // No update_irq() here, since the line depends only on kIntStatus and kIntMask.
            case kEmacIntStatus:
                regs_[off / 4] &= ~value;
                return;
            case kMdioData:
                mdio(value);
                return;
            case kCamControl: {
                unsigned idx = (value >> 16) & (kCamEntries - 1);
                if (value & 0x8) {  // write the entry from the data registers
                    uint32_t lo = regs_[kCamDataLo / 4], hi = regs_[kCamDataHi / 4];
                    // Bits 0-47 hold the address and bit 48 marks the entry valid, the form
                    // accept() compares with. For 00:11:22:33:44:55 the low register is 0x22334455
                    // and the high one 0x10011.
                    cam_[idx] = (static_cast<uint64_t>(hi & 0x1FFFF) << 32) | lo;
                } else if (value & 0x4) {  // read it back
                    regs_[kCamDataLo / 4] = static_cast<uint32_t>(cam_[idx]);
                    regs_[kCamDataHi / 4] = static_cast<uint32_t>(cam_[idx] >> 32);
                }
                // The command has already finished, so its read and write bits and the busy bit
                // are dropped; bit 0, which accept() tests as the filter's enable, is kept.
                regs_[off / 4] = value & ~(0xCu | 0x80000000u);  // never busy
                return;
            }
            case kEnetControl:
                if (value & 0x4) {  // soft reset of the MAC
                    regs_[kEnetControl / 4] = 0;
                    return;
                }
                if (value & 0x2) value &= ~0x1u;  // disable wins
                regs_[off / 4] = value & 0x9;
                return;
            case kXmtControl: {
                uint32_t old = regs_[off / 4];
                regs_[off / 4] = value;
                // Only the change from disabled to enabled restarts the ring at descriptor 0 and
                // lifts a stop left by a DMA error; rewriting the register while enabled keeps the
                // position.
                if ((value & 1) && !(old & 1)) {
                    txcur_ = 0;
                    tx_stopped_ = false;
                    txframe_.clear();
                }
                run_tx(&frames);
                break;
            }
            case kXmtPtr:
                regs_[off / 4] = value;
                run_tx(&frames);
                break;
            case kRcvControl: {
                uint32_t old = regs_[off / 4];
                regs_[off / 4] = value;
                if ((value & 1) && !(old & 1)) {
                    rxcur_ = 0;
                    rx_stopped_ = false;
                }
                // Nothing to run here: received frames are not queued, and descriptors are used up
                // only when deliver() is called.
                return;
            }
            case kXmtStatus:
            case kRcvStatus:
                return;  // read-only
            default:
                if (off >= kMibTx && off < kMibTx + 0x100) {
                    mib_[(off - kMibTx) / 4] = value;
                    return;
                }
                regs_[off / 4] = value;
                return;
        }
    }
    send(frames);
}

void EthCore::send(const std::vector<std::vector<uint8_t>>& frames) {
    if (frames.empty()) return;
    bool loop;
    std::function<void(const uint8_t*, size_t)> wire;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        loop = (regs_[kRxConfig / 4] & 0x10) != 0;
        // Copied under the lock, so set_wire() may replace the function while the frames are going
        // out.
        wire = wire_;
    }
    // Frames leave with no lock held: the far end may answer at once.
    for (auto& f : frames) {
        if (loop)
            deliver(f.data(), f.size());
        else if (wire)
            wire(f.data(), f.size());
    }
}

// Expects mu_ to be held. A read of register 1 at PHY address 1 is the word 0x60860000.
void EthCore::mdio(uint32_t word) {
    mdio_log_.push_back(word);
    regs_[kMdioData / 4] = word;
    // A well-formed frame: start 01, read 10 or write 01, turnaround 10.
    uint32_t start = word >> 30, op = (word >> 28) & 3, ta = (word >> 16) & 3;
    if (start != 1 || ta != 2 || (op != 1 && op != 2)) return;  // never completes
    unsigned addr = (word >> 23) & 31, reg = (word >> 18) & 31;
    if (op == 2) {
        // An address where no PHY answers reads as all ones, and the transfer still completes.
        uint16_t v = addr == phy_addr_ ? phy_.read(reg) : 0xFFFF;
        regs_[kMdioData / 4] = (word & 0xFFFF0000u) | v;
    } else if (addr == phy_addr_) {
        phy_.write(reg, static_cast<uint16_t>(word));
    }
    regs_[kEmacIntStatus / 4] |= 1;  // transfer done
}

// `len` includes the 4-byte checksum, so a 60-byte frame counts as 64. Transmit counters start at
// index 0 of mib_ and receive counters at 32, with the same layout for the shared ones.
void EthCore::count(unsigned base, const uint8_t* frame, size_t len) {
    auto& m = mib_;
    unsigned b = base == kMibTx ? 0 : 32;
    m[b + kGoodOctets] += static_cast<uint32_t>(len);
    m[b + kGoodPkts]++;
    m[b + kOctets] += static_cast<uint32_t>(len);
    m[b + kPkts]++;
    if (len >= 6 && (frame[0] & 1)) {
        bool bc = std::all_of(frame, frame + 6, [](uint8_t x) { return x == 0xFF; });
        m[b + (bc ? kBroadcast : kMulticast)]++;
    }
    unsigned bin = len <= 64 ? kLen64 : len <= 127 ? kLen65 : len <= 255 ? kLen128 : len <= 511 ? kLen256
                 : len <= 1023 ? kLen512 : kLen1024;
    m[b + bin]++;
    if (base == kMibRx) {
        if (len < 64) m[b + 17]++;  // rx_undersize
        m[b + 22]++;                // rx_nonpause_pkts
    }
}

// One descriptor of a ring in SDRAM: control word, then buffer address,
// both little-endian; false when the ring leaves SDRAM.
bool EthCore::read_desc(uint32_t ring, unsigned index, uint32_t* ctrl, uint32_t* addr) const {
    uint8_t d[8];
    if (!sdram_.dma_read(ring + index * 8, d, 8)) return false;
    ByteReader r(d, sizeof d);
    return r.le32(*ctrl) && r.le32(*addr);
}

// Expects mu_ to be held and returns finished frames through `out` instead of sending them, so
// that the caller can release the lock first.
void EthCore::run_tx(std::vector<std::vector<uint8_t>>* out) {
    uint32_t ctl = regs_[kXmtControl / 4];
    if (!(ctl & 1) || (ctl & 2) || hold_tx_ || tx_stopped_) return;
    // The pointer names the descriptor after the last posted one: 0x18 gives 3, so from position 0
    // descriptors 0, 1 and 2 are run. Equal positions mean an empty ring.
    unsigned last = (regs_[kXmtPtr / 4] & 0xFFF) / 8;
    uint32_t ring = regs_[kXmtAddr / 4];
    unsigned guard = 0;
    // The guard ends the loop when the end-of-table bit wraps the position before it reaches
    // `last`, for example with the bit on descriptor 3 and a pointer to 5.
    while (txcur_ != last && guard++ < kMaxDesc) {
        uint32_t c, a;
        if (!read_desc(ring, txcur_, &c, &a)) {
            regs_[kIntStatus / 4] |= kIntDescErr;
            // The position is not advanced, so the status register keeps pointing at the failing
            // descriptor until the channel is enabled anew.
            tx_stopped_ = true;
            break;
        }
        uint32_t n = c & kDescCount;
        if (c & kDescSof) txframe_.clear();
        // Each descriptor appends its piece. The partial frame is a member, so a frame may be
        // posted over several pointer writes.
        size_t at = txframe_.size();
        txframe_.resize(at + n);
        if (n && !sdram_.dma_read(a, txframe_.data() + at, n)) {
            regs_[kIntStatus / 4] |= kIntDataErr;
            tx_stopped_ = true;
            txframe_.clear();
            break;
        }
        if (c & kDescEof) {
            // With the MAC disabled the descriptors are still consumed and may still raise their
            // interrupt, but the frame is neither counted nor sent. The 4 added bytes stand for
            // the checksum, which the frame handed on does not contain.
            if (regs_[kEnetControl / 4] & 1) {
                count(kMibTx, txframe_.data(), txframe_.size() + 4);
                out->push_back(std::move(txframe_));
            }
            txframe_.clear();
        }
        if (c & kDescIoc) regs_[kIntStatus / 4] |= kIntTx;
        txcur_ = (c & kDescEot) ? 0 : (txcur_ + 1) % kMaxDesc;
    }
    update_irq();
}

// The order decides: promiscuous mode takes everything, even frames too short to hold an address;
// broadcast is then settled by its own reject bit and never reaches the multicast or CAM tests.
bool EthCore::accept(const uint8_t* f, size_t len) const {
    uint32_t rxc = regs_[kRxConfig / 4];
    if (rxc & 0x8) return true;  // promiscuous
    uint64_t da = 0;
    if (!ByteReader(f, len).be48(da)) return false;
    if (da == 0xFFFFFFFFFFFFull) return !(rxc & 0x1);
    if (((da >> 40) & 1) && (rxc & 0x2)) return true;  // all multicast
    if (!(regs_[kCamControl / 4] & 1)) return false;
    const uint64_t want = (1ull << 48) | da;  // a valid CAM entry of the address
    for (uint64_t e : cam_)
        if ((e & 0x1FFFFFFFFFFFFull) == want) return true;
    return false;
}

// True only when the whole frame is in SDRAM and the ring has moved on. Frames refused by the MAC
// enable or the address filter are not counted, while oversize and missed ones are.
bool EthCore::deliver(const uint8_t* frame, size_t len) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    if (!(regs_[kEnetControl / 4] & 1) || !accept(frame, len)) return false;
    size_t flen = len + 4;
    if (flen > regs_[kRxMaxLength / 4] || flen > kDescCount) {
        mib_[32 + kRxOversize]++;
        return false;
    }
    uint32_t rcv = regs_[kRcvControl / 4];
    if (!(rcv & 1) || rx_stopped_) {
        mib_[32 + kRxMissed]++;
        return false;
    }
    // Receive header in front, then the frame and its FCS.
    size_t hdr = (rcv >> 1) & 0x7F;
    std::vector<uint8_t>& buf = rx_frame_;  // kept between frames: no allocation per frame
    buf.assign(hdr + flen, 0);
    ByteWriter w(buf.data(), buf.size());
    if (hdr >= 2 && !w.le16(static_cast<uint16_t>(flen))) return false;
    if (!w.seek(hdr) || !w.bytes(frame, len) || !w.le32(crc32_ieee(frame, len))) return false;

    // Find the posted descriptors the frame needs before writing any.
    unsigned last = (regs_[kRcvPtr / 4] & 0xFFF) / 8;
    uint32_t ring = regs_[kRcvAddr / 4];
    std::vector<RxPiece>& pieces = rx_pieces_;
    pieces.clear();
    unsigned idx = rxcur_;
    size_t need = buf.size();
    while (need > 0) {
        // Too few posted buffers lose this frame but do not stop the channel, so reception resumes
        // once more are posted. The size limit ends the walk on a ring whose buffers never add up
        // to the frame.
        if (idx == last || pieces.size() >= kMaxDesc) {
            regs_[kIntStatus / 4] |= kIntRxUnderflow;
            mib_[32 + kRxMissed]++;
            update_irq();
            return false;
        }
        uint32_t c, a;
        if (!read_desc(ring, idx, &c, &a)) {
            regs_[kIntStatus / 4] |= kIntDescErr;
            rx_stopped_ = true;
            update_irq();
            return false;
        }
        uint32_t size = c & kDescCount;
        pieces.push_back({a, size});
        // Capped at what is left, since `need` is unsigned and would wrap when the last buffer is
        // larger than the remainder.
        need -= std::min<size_t>(need, size);
        idx = (c & kDescEot) ? 0 : (idx + 1) % kMaxDesc;
    }
    size_t at = 0;
    for (auto& p : pieces) {
        // A 1518-byte frame with a 30-byte header is 1548 bytes, so buffers of 1536 bytes take
        // 1536 and then 12.
        size_t n = std::min<size_t>(p.size, buf.size() - at);
        if (!sdram_.dma_write(p.addr, buf.data() + at, n)) {
            regs_[kIntStatus / 4] |= kIntDataErr;
            rx_stopped_ = true;
            update_irq();
            return false;
        }
        at += n;
    }
    // Moved only after every piece is written, because the position in the receive status is what
    // shows the descriptors as filled; the descriptors themselves are not written back.
    rxcur_ = idx;
    count(kMibRx, frame, flen);
    regs_[kIntStatus / 4] |= kIntRx;
    update_irq();
    return true;
}

void EthCore::set_wire(std::function<void(const uint8_t*, size_t)> tx) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    wire_ = std::move(tx);
}

void EthCore::hold_tx(bool hold) {
    std::vector<std::vector<uint8_t>> frames;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        hold_tx_ = hold;
        // Does nothing when the hold is being set; on release it runs whatever was posted
        // meanwhile.
        run_tx(&frames);
    }
    send(frames);
}

bool EthCore::cam_entry(unsigned index, std::array<uint8_t, 6>* mac) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    uint64_t e = cam_[index % kCamEntries];
    ByteWriter w(mac->data(), mac->size());
    // The address is copied out even when the entry is not valid; the result tells which it is.
    // Only the low 48 bits are stored, so the valid bit does not leak into the address.
    return w.be48(e) && ((e >> 48) & 1);
}

std::vector<uint32_t> EthCore::mdio_log() {
    // Hands out a copy, because mdio() may extend the log as soon as the lock is released.
    std::lock_guard<std::recursive_mutex> g(mu_);
    return mdio_log_;
}

}  // namespace sim
