// The chip's forwarding plane: what happens to a frame between the port it
// arrives on and the ports it leaves by. Every decision reads the registers
// and tables as the firmware left them; FORWARDING.md describes the rules.
//
// A received frame passes a fixed list of stages (kIngressStages); each
// reads the registers of its own rules through the named fields of
// fields.h and answers whether the frame goes on, is dropped (counted in
// RXDROPPKTS) or is done with (sent to the CPU, or ended without a drop).
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/clock.h"
#include "sim/bytes.h"
#include "sim/crc32.h"
#include "sim/switchchip/fields.h"
#include "sim/switchchip/switch_chip.h"

namespace sim {

using namespace switchchip;

namespace {

constexpr uint64_t kBroadcast = kMac48;
constexpr uint64_t kReservedBase = 0x0180C2000000ull;  // 01-80-c2-00-00-00
constexpr uint64_t kReservedMask = ~0xFull;            // 01-80-c2-00-00-00 to -0f
constexpr uint64_t kPauseDa = kReservedBase + 0x01, kGmrpDa = kReservedBase + 0x20, kGvrpDa = kReservedBase + 0x21;
constexpr uint64_t kIpv4McastOui = 0x01005E;            // upper three bytes of IPv4 multicast MACs
constexpr uint64_t kOuiMask = 0xFFFFFF000000ull;
constexpr uint16_t kTpid = 0x8100, kMgmtType = 0x8874, kEapol = 0x888E, kArp = 0x0806, kIpv4 = 0x0800,
                   kMacControl = 0x8808;
constexpr uint8_t kIpProtoIgmp = 2, kIpProtoUdp = 17;
constexpr uint16_t kDhcpServer = 67, kDhcpClient = 68;
constexpr size_t kMacHeader = 14;                        // addresses and EtherType
constexpr size_t kIpv4MinHeader = 20, kUdpHeader = 8;
constexpr unsigned kMinFrame = 60;                       // without check sequence
constexpr unsigned kFcs = 4, kMgmtTagLen = 6;            // check sequence; EtherType and tag
constexpr unsigned kMaxUntagged = 1518, kMaxTagged = 1522;  // with check sequence

// STP states as the forwarding plane uses them.
enum : unsigned { kStpDisabled, kStpBlocking, kStpLearning, kStpForwarding };

// Packet types of the rate controllers (bits of PKT_MSK0).
enum : unsigned {
    kRcKnownUnicast = 0x01,
    kRcKnownMulticast = 0x02,
    kRcBroadcast = 0x04,
    kRcUnknownUnicast = 0x08,
    kRcUnknownMulticast = 0x10,
    kRcReservedMulticast = 0x20,
};

// Rate code of the rate controllers (kbit/s); 0 stands for no limit.
uint64_t rate_kbps(unsigned code) {
    if (code < 29) return code ? code * 64ull : 1;  // code 0: the slowest refill
    if (code <= 127) return (code - 27) * 1024ull;
    if (code <= 243) return (code - 115) * 8192ull;
    return 0;
}
unsigned bucket_kb(unsigned code) {
    static const unsigned kSizes[] = {48, 80, 144, 272, 528, 1040, 1040, 1040};
    return kSizes[code & 7];
}

// Receive size classes of the counters: frames up to `max` bytes.
struct RxSize {
    unsigned max;
    int Regs::* counter;
};
constexpr RxSize kRxSizes[6] = {{64, &Regs::PKTS64OCTETS},          {127, &Regs::PKTS65TO127OCTETS},
                                {255, &Regs::PKTS128TO255OCTETS},   {511, &Regs::PKTS256TO511OCTETS},
                                {1023, &Regs::PKTS512TO1023OCTETS}, {1522, &Regs::PKTS1024TO1522OCTETS}};

SwitchChip::FrameKind kind_of(uint64_t da) {
    if (da == kBroadcast) return SwitchChip::FrameKind::Broadcast;
    return frame::group_address(da) ? SwitchChip::FrameKind::Multicast : SwitchChip::FrameKind::Unicast;
}

unsigned wire_length(size_t len) { return static_cast<unsigned>(std::max<size_t>(len, kMinFrame)) + kFcs; }

// The capture port of mirroring: the lowest port of SMIR_CAP_PORT, or
// kNumPorts when none is set.
unsigned capture_port(uint64_t cap_ctl) {
    uint32_t capmask = static_cast<uint32_t>(fld::MIRCAPCTL::SMIR_CAP_PORT(cap_ctl));
    return capmask ? static_cast<unsigned>(std::countr_zero(capmask)) : kNumPorts;
}

// One frame in `div` passes the mirror's divider (0 counts as 1).
bool divider_passes(unsigned& counter, uint64_t div_reg) {
    unsigned div = static_cast<unsigned>(fld::MIRDIV::DIV(div_reg));
    return (counter++ % (div ? div : 1)) == 0;
}

}  // namespace

// What the chip knows about a frame while it forwards it.
struct SwitchChip::FrameInfo {
    const uint8_t* data = nullptr;  // the frame as received, no check sequence
    size_t len = 0;
    unsigned in = 0;
    uint64_t da = 0, sa = 0;
    bool tagged = false;     // arrived with an 802.1Q tag
    uint16_t tci = 0;        // its tag control information
    uint16_t vid = 0;        // classified VLAN
    unsigned prio = 0;
    unsigned queue = 0;      // CoS queue (counted by the QoS counters only)
    size_t payload = 12;     // offset of the EtherType that follows the tag, if any
    uint16_t type = 0;       // that EtherType (0 when the frame ends before it)
    bool vlan_on = false;    // 802.1Q on
    bool vlan_known = false; // the VLAN table has members for vid
    uint32_t untag = 0;      // untag map of the VLAN
    bool reserved = false;   // a reserved multicast destination

    // Addresses, 802.1Q tag and EtherType of a frame of at least 12 bytes
    // from `port`.
    void parse_header(const uint8_t* f, size_t n, unsigned port) {
        data = f;
        len = n;
        in = port;
        ByteReader r(f, n);
        uint16_t t = 0, t_tci = 0, t_type = 0;
        if (!r.be48(da) || !r.be48(sa) || !r.be16(t)) return;
        if (t == kTpid && r.be16(t_tci) && r.be16(t_type)) {
            tagged = true;
            tci = t_tci;
            payload = 16;
            type = t_type;
        } else {
            type = t;
        }
    }

    // The IPv4 header behind the EtherType, as far as the frame holds it.
    ByteReader ip() const {
        size_t at = payload + 2;
        return at < len ? ByteReader(data + at, len - at) : ByteReader();
    }
};

// What the receive stages learn about a frame and what they decide.
struct SwitchChip::Ingress {
    FrameInfo fi;
    unsigned wire = 0;                   // length on the wire, check sequence included
    FrameKind kind = FrameKind::Unicast;
    uint32_t members = kAllPortsMask;    // VLAN members (all with 802.1Q off or the VLAN unknown)
    bool outside_vlan = false;           // the receiving port is not a member of a known VLAN
    bool vid_violation = false;          // ... and the ingress check hands such frames to the CPU
    unsigned stp = kStpForwarding;       // receiving port's state in the frame's VLAN
    bool mgmt = false;                   // port 24 is the frame management port
    uint64_t eap = 0;                    // PORT_EAP_CON of the receiving port
    bool eap_port = false, unauthorised = false;
    bool igmp = false;                   // an IPv4 IGMP message
    bool learn = false;                  // the source address may be learnt
    uint32_t dest = 0;                   // ports the frame leaves by
    bool flooded = false;                // no table entry chose them
    unsigned rate_class = 0;             // rate-controller packet type
};

void SwitchChip::set_port_tx(PortTx fn) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    port_tx_ = std::move(fn);
}

void SwitchChip::set_mgmt_tx(MgmtTx fn) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    mgmt_tx_ = std::move(fn);
}

uint32_t SwitchChip::mgmt_tag_to_cpu(unsigned frame_len, unsigned src_port) {
    return static_cast<uint32_t>(frame::MGMT_TAG::LEN.make(frame_len) | frame::MGMT_TAG::SRC_PORT.make(src_port));
}

// ---------------------------------------------------------------------------
// Timers: address ageing

void SwitchChip::run_timers() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    run_timers_locked();
}

// Every age time the chip sweeps the table: an entry that saw traffic since
// the last sweep loses its age bit, one that did not is removed. A dynamic
// entry therefore lives between one and two age times after its last frame.
void SwitchChip::run_timers_locked() {
    uint64_t now = plat_ticks();
    uint64_t age = fld::SPTAGT::AGE_TIME(val(regs().SPTAGT, 0));
    if (age == 0) {  // ageing off
        age_base_ = now;
        return;
    }
    uint64_t period = age * (1000000 / PLAT_TICK_US);
    if (now < age_base_) age_base_ = now;
    uint64_t sweeps = (now - age_base_) / period;
    age_base_ += sweeps * period;
    for (uint64_t i = 0; i < std::min<uint64_t>(sweeps, 2); ++i) age_sweep();
}

void SwitchChip::age_sweep() {
    const uint64_t age_bit = entry::ARL::AGE.make(1);
    for (auto& e : arl_) {
        if (!e.valid() || e.is_static() || e.multicast()) continue;
        if (e.entry & age_bit) {
            e.entry &= ~age_bit;
        } else {
            sa_count_adjust(e.port(), -1);
            e = ArlEntry{};
        }
    }
}

void SwitchChip::sa_count_adjust(unsigned port, int delta) {
    if (port >= kCpuPort) return;
    uint64_t& c = val(regs().PORT_SA_CNT, port);
    if (delta < 0 && c == 0) return;
    c = fld::PORT_SA_CNT::COUNT(c + static_cast<uint64_t>(static_cast<int64_t>(delta)));
}

// ---------------------------------------------------------------------------
// Port state helpers

uint64_t SwitchChip::port_ctl(unsigned port) const {
    const Regs& r = regs();
    if (port < kCpuPort) return val(r.TH_PCTL, port);
    if (port == kCpuPort) return val(r.MII_PCTL, 0);
    return val(r.G_PCTL, port - kFirstGePort);
}

// Spanning-tree state of a port for a VLAN: the tree of the VLAN in the
// state table with 802.1s on, else the single tree of the port control
// register (0 there means no spanning tree: forwarding).
unsigned SwitchChip::stp_state(unsigned port, uint16_t vid) const {
    if (port == kCpuPort) return kStpForwarding;
    if (fld::MST_CON::EN_802_1S(val(regs().MST_CON, 0))) {
        static const unsigned kMap[] = {kStpDisabled, kStpBlocking, kStpLearning, kStpForwarding};
        unsigned msti = static_cast<unsigned>(entry::VLAN::MSPT_ID(vlan_[vid & 0xFFF]));
        return kMap[entry::MSPT::port(port)(mspt_[msti])];
    }
    switch (fld::PCTL::MISTP_STATE(port_ctl(port))) {
        case 1: return kStpDisabled;
        case 2:
        case 3: return kStpBlocking;  // blocking, listening
        case 4: return kStpLearning;
        default: return kStpForwarding;  // 0 (no spanning tree), 5 and above
    }
}

// The port's entries of the secure address tables: 24 per port, in order.
bool SwitchChip::secure_has(unsigned port, uint64_t mac) const {
    constexpr unsigned kPerPort = 24, kPerTable = 192;
    for (unsigned i = 0; i < kPerPort; ++i) {
        unsigned k = port * kPerPort + i;
        uint64_t e = stsec_mac_[k / kPerTable][k % kPerTable];
        if (entry::STSEC::VALID(e) && entry::STSEC::MAC(e) == mac) return true;
    }
    return false;
}

// Token bucket of a rate controller; `commit` takes the tokens.
bool SwitchChip::bucket_take(Bucket& b, unsigned rate_code, unsigned size_code, unsigned bytes, bool commit) {
    uint64_t kbps = rate_kbps(rate_code);
    if (kbps == 0) return true;
    double cap = bucket_kb(size_code) * 1024.0;
    uint64_t now = plat_time_us();
    if (!b.primed) {
        b.primed = true;
        b.tokens = cap;
        b.last_us = now;
    }
    if (now > b.last_us) {
        b.tokens += static_cast<double>(now - b.last_us) * static_cast<double>(kbps) / 8000.0;
        b.last_us = now;
    }
    b.tokens = std::min(b.tokens, cap);
    if (b.tokens < bytes) return false;
    if (commit) b.tokens -= bytes;
    return true;
}

// ---------------------------------------------------------------------------
// Frame buffers
//
// The frames an entry point sends, and their bytes, come from spares the
// calling thread keeps: once a thread has forwarded a few frames, further
// ones allocate nothing. Lists are taken, not shared, so a callback that
// hands the chip another frame on the same thread gets lists of its own.

std::vector<std::vector<uint8_t>>& SwitchChip::spare_buffers() {
    static thread_local std::vector<std::vector<uint8_t>> spare;
    return spare;
}

std::vector<uint8_t> SwitchChip::out_buffer(size_t n) {
    auto& spare = spare_buffers();
    if (spare.empty()) return std::vector<uint8_t>(n);
    std::vector<uint8_t> b = std::move(spare.back());
    spare.pop_back();
    b.resize(n);
    return b;
}

// A spare keeps its size: out_buffer() then zeroes only bytes a buffer
// grows by, and every caller writes the whole frame anyway.
void SwitchChip::spare_buffer(std::vector<uint8_t>&& b) {
    constexpr size_t kKept = 256;  // enough for a flood to every port with copies
    auto& spare = spare_buffers();
    if (spare.size() >= kKept || b.capacity() == 0) return;
    spare.push_back(std::move(b));
}

std::vector<SwitchChip::TxOut> SwitchChip::take_out_list() {
    auto& l = out_lists();
    if (l.empty()) return {};
    std::vector<TxOut> out = std::move(l.back());
    l.pop_back();
    return out;
}

std::vector<std::vector<SwitchChip::TxOut>>& SwitchChip::out_lists() {
    static thread_local std::vector<std::vector<TxOut>> lists;
    return lists;
}

void SwitchChip::give_back(std::vector<TxOut>&& out) {
    for (auto& o : out) spare_buffer(std::move(o.bytes));
    out.clear();
    auto& l = out_lists();
    if (l.size() < 8) l.push_back(std::move(out));
}

// ---------------------------------------------------------------------------
// Entry points

void SwitchChip::receive_frame(unsigned port, const uint8_t* frame, size_t len) {
    std::vector<TxOut> out = take_out_list();
    PortTx ptx;
    MgmtTx mtx;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        run_timers_locked();
        if (port < kNumPorts && port != kCpuPort && frame) ingress(port, frame, len, out);
        if (!out.empty()) {
            ptx = port_tx_;
            mtx = mgmt_tx_;
        }
    }
    deliver(out, ptx, mtx);
    give_back(std::move(out));
}

void SwitchChip::mgmt_receive(const uint8_t* frame, size_t len, bool fcs_included) {
    std::vector<TxOut> out = take_out_list();
    PortTx ptx;
    MgmtTx mtx;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        run_timers_locked();
        if (fcs_included) len = len >= kFcs ? len - kFcs : 0;
        if (!frame || len < kMacHeader) return;
        ByteReader r(frame, len);
        uint16_t type = 0;
        uint32_t tag = 0;
        if (r.skip(12) && r.be16(type) && type == kMgmtType && r.be32(tag)) {
            // The frame without its management tag.
            std::vector<uint8_t> body = out_buffer(12 + (len - r.pos()));
            std::memcpy(body.data(), frame, 12);
            std::memcpy(body.data() + 12, frame + r.pos(), len - r.pos());
            if (frame::MGMT_TAG::OPCODE(tag) == 0)
                ingress(kCpuPort, body.data(), body.size(), out);
            else
                cpu_directed(body.data(), body.size(), static_cast<uint32_t>(frame::MGMT_TAG::DST_MAP(tag)), out);
            spare_buffer(std::move(body));
        } else {
            ingress(kCpuPort, frame, len, out);
        }
        if (!out.empty()) {
            ptx = port_tx_;
            mtx = mgmt_tx_;
        }
    }
    deliver(out, ptx, mtx);
    give_back(std::move(out));
}

// The frames leave by the callbacks taken with the frame's own lock: one
// lock per frame.
void SwitchChip::deliver(std::vector<TxOut>& out, const PortTx& ptx, const MgmtTx& mtx) {
    for (auto& o : out) {
        if (o.port == kCpuPort) {
            if (mtx) mtx(o.bytes.data(), o.bytes.size());
        } else if (ptx) {
            ptx(o.port, o.bytes.data(), o.bytes.size());
        }
    }
}

// ---------------------------------------------------------------------------
// Counters

// Octets and the frame's kind of a good frame received.
void SwitchChip::count_rx_good_locked(unsigned port, unsigned len, FrameKind kind) {
    const Regs& r = regs();
    add_counter_locked(port, r.RXOCTETS, len);
    add_counter_locked(port, r.RXGOODOCTETS, len);
    add_counter_locked(port,
                       kind == FrameKind::Unicast     ? r.RXUNICASTPKTS
                       : kind == FrameKind::Multicast ? r.RXMULTICASTPKTS
                                                      : r.RXBROADCASTPKT,
                       1);
}

void SwitchChip::count_rx_frame(unsigned port, unsigned len, FrameKind kind) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    count_rx_frame_locked(port, len, kind);
}

void SwitchChip::count_rx_frame_locked(unsigned port, unsigned len, FrameKind kind) {
    const Regs& r = regs();
    count_rx_good_locked(port, len, kind);
    if (len < 64) {
        add_counter_locked(port, r.RXUNDERSIZEPKTS, 1);
        return;
    }
    for (const RxSize& s : kRxSizes) {
        if (len <= s.max) {
            add_counter_locked(port, r.*s.counter, 1);
            return;
        }
    }
    add_counter_locked(port, r.RXOVERSIZEPKTS, 1);
}

void SwitchChip::count_tx_frame_locked(unsigned port, unsigned len, FrameKind kind) {
    const Regs& r = regs();
    add_counter_locked(port, r.TXOCTETS, len);
    add_counter_locked(port,
                       kind == FrameKind::Unicast     ? r.TXUNICASTPKTS
                       : kind == FrameKind::Multicast ? r.TXMULTICASTPKTS
                                                      : r.TXBROADCASTPKTS,
                       1);
}

// ---------------------------------------------------------------------------
// Transmit side

// One frame leaves `port`: counted, rate-limited, and wrapped in the
// management tag on the management port. `bytes` has no check sequence.
void SwitchChip::emit_raw(unsigned port, std::vector<uint8_t> bytes, unsigned src_port, std::vector<TxOut>& out,
                          int queue) {
    const PortStatus& st = port_status_locked(port);
    if (!st.link || !st.tx_enabled) {
        spare_buffer(std::move(bytes));
        return;
    }
    const unsigned wire = egress_wire(port, bytes.size());
    if (!egress_rate(port, wire, true)) {
        spare_buffer(std::move(bytes));
        return;
    }
    uint64_t da = 0;
    if (!ByteReader(bytes.data(), bytes.size()).be48(da)) da = 0;
    count_tx_frame_locked(port, wire, kind_of(da));
    if (queue >= 0 && unsigned(queue) == fld::QOS_MIB_QUE_SEL::QUE_SEL(val(regs().QOS_MIB_QUE_SEL, 0))) {
        add_counter_locked(port, regs().TXQOSPKTS, 1);
        add_counter_locked(port, regs().TXQOSOCTETS, wire);
    }
    if (port != kCpuPort) {
        out.push_back(TxOut{port, std::move(bytes)});
        return;
    }
    // To the CPU: pad as the MII does, insert the management tag after the
    // source address, append the check sequence.
    if (bytes.size() < kMinFrame) bytes.resize(kMinFrame, 0);
    std::vector<uint8_t> t = out_buffer(bytes.size() + kMgmtTagLen + kFcs);
    ByteWriter w(t.data(), t.size());
    bool ok = w.bytes(bytes.data(), 12) && w.be16(kMgmtType) &&
              w.be32(mgmt_tag_to_cpu(static_cast<unsigned>(bytes.size()), src_port)) &&
              w.bytes(bytes.data() + 12, bytes.size() - 12) && w.le32(crc32_ieee(t.data(), w.pos()));
    spare_buffer(std::move(bytes));
    if (ok)
        out.push_back(TxOut{port, std::move(t)});
    else
        spare_buffer(std::move(t));
}

// Length on the wire of a frame of `len` bytes leaving `port`.
unsigned SwitchChip::egress_wire(unsigned port, size_t len) {
    return wire_length(len) + (port == kCpuPort ? kMgmtTagLen : 0);
}

// Egress rate control of `port`: false when its bucket has no room for
// `wire` bytes (counted in TXDROPPKTS); `commit` takes them.
bool SwitchChip::egress_rate(unsigned port, unsigned wire, bool commit) {
    namespace erc_f = fld::PORT_ERC_CON;
    const uint64_t erc = val(regs().PORT_ERC_CON, port);
    if (!erc_f::ENG_RC_EN(erc) || bucket_take(erc_[port], static_cast<unsigned>(erc_f::REF_CNTS(erc)),
                                              static_cast<unsigned>(erc_f::BUCKET_SIZE(erc)), wire, commit))
        return true;
    add_counter_locked(port, regs().TXDROPPKTS, 1);
    return false;
}

// The frame as it leaves `port` after the egress tagging rules.
void SwitchChip::emit(unsigned port, const FrameInfo& fi, bool keep_as_is, std::vector<TxOut>& out) {
    namespace tci_f = frame::TCI;
    namespace mir = fld::MIRCTL;
    const Regs& r = regs();
    const uint64_t cap_ctl = val(r.MIRCAPCTL, 0);
    const uint64_t eg = val(r.EGMIRCTL, 0);
    const bool mirrored = fld::MIRCAPCTL::MIR_EN(cap_ctl) && has_port(mir::MIR_MSK(eg), port);
    // A port that cannot send would drop the copy at once (a flood reaches
    // every port, linked or not): only egress mirroring still wants it.
    const PortStatus& st = port_status_locked(port);
    if ((!st.link || !st.tx_enabled) && !mirrored) return;
    bool tag_out = fi.tagged;
    if (!keep_as_is && fi.vlan_on && fi.vlan_known) tag_out = !has_port(fi.untag, port);
    const size_t body = fi.len - fi.payload;
    const size_t size = 12 + (tag_out ? 4 : 0) + body;
    // A frame the port's rate control drops is not built (the management
    // port's protection drops most of a flood); a mirrored one is, for its copy.
    if (!mirrored && !egress_rate(port, egress_wire(port, size), false)) return;
    std::vector<uint8_t> b = out_buffer(size);
    ByteWriter w(b.data(), b.size());
    bool ok = w.bytes(fi.data, 12);
    if (tag_out) {
        uint16_t tci = fi.tagged && keep_as_is ? fi.tci
                                               : static_cast<uint16_t>(tci_f::PCP.make(fi.prio) |
                                                                       tci_f::CFI.make(tci_f::CFI(fi.tci)) |
                                                                       tci_f::VID.make(fi.vid));
        ok = ok && w.be16(kTpid) && w.be16(tci);
    }
    ok = ok && w.bytes(fi.data + fi.payload, body);
    if (!ok) {
        spare_buffer(std::move(b));
        return;
    }
    // Egress mirroring: the frame as it leaves, to the capture port.
    if (mirrored) {
        unsigned cap = capture_port(cap_ctl);
        uint64_t fl = mir::MIR_FLTR(eg);
        uint64_t mac = fld::kMac(val(r.EGMIRMAC, 0));
        bool match = fl == mir::kByDa ? fi.da == mac : fl == mir::kBySa ? fi.sa == mac : true;
        bool take = match;
        if (match && mir::DIV_EN(eg)) take = divider_passes(out_mirror_div_, val(r.EGMIRDIV, 0));
        if (take && cap < kNumPorts && cap != port) mirror_copy(cap, b, fi.in, out);
    }
    emit_raw(port, std::move(b), fi.in, out, static_cast<int>(fi.queue));
}

void SwitchChip::mirror_copy(unsigned cap, const std::vector<uint8_t>& frame, unsigned src_port,
                             std::vector<TxOut>& out) {
    std::vector<uint8_t> copy = out_buffer(frame.size());
    std::copy(frame.begin(), frame.end(), copy.begin());
    emit_raw(cap, std::move(copy), src_port, out);
}

// A frame from the CPU with a directed tag: out of the tag's ports as it
// is, whatever the VLAN and spanning-tree states say (BPDUs leave blocked
// ports this way); links and transmit enables still hold.
void SwitchChip::cpu_directed(const uint8_t* f, size_t n, uint32_t ports, std::vector<TxOut>& out) {
    const PortStatus& st = port_status_locked(kCpuPort);
    if (!st.link || !st.rx_enabled) return;
    FrameInfo fi;
    fi.parse_header(f, n, kCpuPort);
    count_rx_good_locked(kCpuPort, wire_length(n), kind_of(fi.da));
    ports &= kAllPortsMask & ~port_bit(kCpuPort);
    for (unsigned p = 0; p < kNumPorts; ++p)
        if (has_port(ports, p)) emit(p, fi, true, out);
}

// ---------------------------------------------------------------------------
// Receive side

void SwitchChip::ingress(unsigned in, const uint8_t* f, size_t n, std::vector<TxOut>& out) {
    // The order of the rules; each stage sees what the earlier ones decided.
    using Stage = Verdict (SwitchChip::*)(Ingress&, std::vector<TxOut>&);
    static constexpr Stage kIngressStages[] = {
        &SwitchChip::rx_mac,      &SwitchChip::rx_classify, &SwitchChip::rx_filter, &SwitchChip::rx_dot1x,
        &SwitchChip::rx_security, &SwitchChip::rx_learn,    &SwitchChip::rx_trap,   &SwitchChip::rx_lookup,
        &SwitchChip::rx_rate,     &SwitchChip::rx_trunk,    &SwitchChip::rx_egress, &SwitchChip::rx_mirror,
        &SwitchChip::rx_send,
    };
    Ingress g;
    g.fi.data = f;
    g.fi.len = n;
    g.fi.in = in;
    for (Stage stage : kIngressStages) {
        switch ((this->*stage)(g, out)) {
            case Verdict::Pass: break;
            case Verdict::Drop: add_counter_locked(in, regs().RXDROPPKTS, 1); return;
            case Verdict::Done: return;
        }
    }
}

// The MAC: link and receive enable, length checks, receive counters. Pause
// frames end here.
SwitchChip::Verdict SwitchChip::rx_mac(Ingress& g, std::vector<TxOut>&) {
    const Regs& r = regs();
    FrameInfo& fi = g.fi;
    const unsigned in = fi.in;
    const PortStatus& st = port_status_locked(in);
    if (!st.link || !st.rx_enabled) return Verdict::Done;  // the MAC does not take it
    if (fi.len < kMacHeader) {
        add_counter_locked(in, r.RXFRAGMENTS, 1);
        return Verdict::Done;
    }
    fi.parse_header(fi.data, fi.len, in);
    g.wire = wire_length(fi.len);
    g.kind = kind_of(fi.da);
    if (g.wire > (fi.tagged ? kMaxTagged : kMaxUntagged)) {
        add_counter_locked(in, r.RXOCTETS, g.wire);
        add_counter_locked(in, r.RXOVERSIZEPKTS, 1);
        return Verdict::Done;
    }
    count_rx_frame_locked(in, g.wire, g.kind);
    if (fi.da == kPauseDa && fi.type == kMacControl) {
        add_counter_locked(in, r.RXPAUSEPKTS, 1);
        return Verdict::Done;
    }
    return Verdict::Pass;
}

// Classification: the frame's VLAN and priority, the VLAN's members, the
// receiving port's spanning-tree and 802.1X state, and the kinds of frame
// the later rules single out. Decides nothing.
SwitchChip::Verdict SwitchChip::rx_classify(Ingress& g, std::vector<TxOut>&) {
    const Regs& r = regs();
    FrameInfo& fi = g.fi;
    const unsigned in = fi.in;
    const uint64_t def_tag = val(r.DEFAULT_1Q_TAG, in);
    fi.vid = static_cast<uint16_t>(fld::DEFAULT_1Q_TAG::DEF_TAG(def_tag));
    fi.prio = static_cast<unsigned>(fld::DEFAULT_1Q_TAG::PRI_R(def_tag));
    if (fi.tagged) {
        fi.prio = static_cast<unsigned>(frame::TCI::PCP(fi.tci));
        // Priority-tagged frames (VLAN id 0) take the port's VLAN.
        if (uint16_t vid = static_cast<uint16_t>(frame::TCI::VID(fi.tci))) fi.vid = vid;
    }
    fi.vlan_on = fld::VLAN_CTRL0::VLAN_EN(val(r.VLAN_CTRL0, 0));
    if (fi.vlan_on) {
        const uint64_t ve = vlan_[fi.vid];
        const uint32_t members = static_cast<uint32_t>(entry::VLAN::FWD_MAP(ve));
        fi.vlan_known = members != 0;
        fi.untag = static_cast<uint32_t>(entry::VLAN::UNTAG_MAP(ve));
        if (fi.vlan_known) {
            g.members = members;
            g.outside_vlan = !has_port(members, in);
        }
    }
    fi.queue = cos_queue(fi);
    g.stp = stp_state(in, fi.vid);
    g.mgmt = fld::GMNGCFG::FRM_MNGP(val(r.GMNGCFG, 0)) == fld::GMNGCFG::kFrameMgmtPort;
    g.eap = val(r.PORT_EAP_CON, in);
    g.eap_port = fld::PORT_EAP_CON::EAP_EN(g.eap);
    g.unauthorised = g.eap_port && fld::PORT_EAP_CON::EAP_BLK_MODE(g.eap);
    fi.reserved = (fi.da & kReservedMask) == kReservedBase;
    if (fi.type == kIpv4) {
        ByteReader ip = fi.ip();
        uint8_t ver_ihl = 0, proto = 0;
        g.igmp = ip.size() >= kIpv4MinHeader && ip.u8(ver_ihl) && ip.seek(9) && ip.u8(proto) &&
                 (ver_ihl >> 4) == 4 && proto == kIpProtoIgmp;
    }
    return Verdict::Pass;
}

// The CoS queue of a frame: an IPv4 frame from a port of QOS_TOS_DIF_EN by
// its DSCP (TOS_DIFF_SEL 0) or IP precedence (1), any other frame by its
// 802.1p priority. Queues are not scheduled; the QoS counters count them.
unsigned SwitchChip::cos_queue(const FrameInfo& fi) const {
    const Regs& r = regs();
    uint8_t ver_ihl = 0, tos = 0;
    ByteReader ip = fi.ip();
    if (has_port(val(r.QOS_TOS_DIF_EN, 0), fi.in) && fi.type == kIpv4 && ip.u8(ver_ihl) && ip.u8(tos) &&
        (ver_ihl >> 4) == 4) {
        if (fld::QOS_TOS_DIF_CTL::TOS_DIFF_SEL(val(r.QOS_TOS_DIF_CTL, 0)))
            return static_cast<unsigned>(fld::QOS_MAP::queue(tos >> 5)(val(r.QOS_D_TOS_TH, 0)));
        const unsigned dscp = tos >> 2;
        return static_cast<unsigned>(
            fld::QOS_MAP::queue(dscp)(val(dscp < 32 ? r.QOS_DIFF_DSCP1 : r.QOS_DIFF_DSCP2, 0)));
    }
    return static_cast<unsigned>(fld::QOS_MAP::queue(fi.prio)(val(r.QOS_TCI_TH, 0)));
}

// Frames the chip does not switch at all: forwarding off, group sources,
// the all-zero destination, VLAN ingress rules, a disabled port.
SwitchChip::Verdict SwitchChip::rx_filter(Ingress& g, std::vector<TxOut>&) {
    const Regs& r = regs();
    const FrameInfo& fi = g.fi;
    // Forwarding on: the strap or the software switch.
    if (!fld::STRAP_STS::HW_FWDG_EN(val(r.STRAP_STS, 0)) && !fld::SWMODE::SW_FWDG_EN(val(r.SWMODE, 0)))
        return Verdict::Drop;
    if (frame::group_address(fi.sa)) return Verdict::Drop;
    if (fi.da == 0 && fld::SPECIAL_MNGT::EN_ALL0_DA_DROP(val(r.SPECIAL_MNGT, 0))) return Verdict::Drop;
    if (fi.vlan_on) {
        if (!fi.tagged && has_port(val(r.VLAN_CTRL3, 0), fi.in)) return Verdict::Drop;
        if (!fi.vlan_known && fld::VLAN_CTRL5::DROP_VTABLE_MISS(val(r.VLAN_CTRL5, 0))) return Verdict::Drop;
        if (g.outside_vlan) {
            const uint64_t chk = fld::VLAN_CTRL4::INGR_VID_CHK(val(r.VLAN_CTRL4, 0));
            if (chk == fld::VLAN_CTRL4::kVidCheckDrop) return Verdict::Drop;
            g.vid_violation = chk == fld::VLAN_CTRL4::kVidCheckToCpu;
        }
    }
    if (g.stp == kStpDisabled) return Verdict::Drop;
    return Verdict::Pass;
}

// 802.1X: an unauthorised port takes only EAPOL and what the global 802.1X
// control lets through.
SwitchChip::Verdict SwitchChip::rx_dot1x(Ingress& g, std::vector<TxOut>&) {
    namespace glo_f = fld::EAP_GLO_CON;
    const FrameInfo& fi = g.fi;
    if (!g.unauthorised || fi.type == kEapol) return Verdict::Pass;
    const Regs& r = regs();
    const uint64_t glo = val(r.EAP_GLO_CON, 0);
    const unsigned low = static_cast<unsigned>(fi.da & 0xFF);
    bool ok = fld::PORT_EAP_CON::EAP_EN_UNI_DA(g.eap) && fi.da == fld::PORT_EAP_CON::EAP_UNI_DA(g.eap);
    if (fi.da == fld::kMac(val(r.BPDU_MCADDR, 0)) && glo_f::EN_MAC_BPDU(glo)) ok = true;
    if (fi.reserved && (low == 2 || low >= 4) && glo_f::EN_MAC_02_04_0F(glo)) ok = true;
    if (fi.da == kReservedBase + 0x10 && glo_f::EN_MAC_10(glo)) ok = true;
    if ((fi.da & kReservedMask) == kGmrpDa && glo_f::en_mac_2x(low)(glo)) ok = true;
    if (fi.type == kArp && glo_f::EN_ARP(glo)) ok = true;
    if (fi.type == kIpv4 && glo_f::EN_DHCP(glo)) {
        // A UDP datagram to a DHCP port, its header inside the frame.
        ByteReader ip = fi.ip();
        uint8_t ver_ihl = 0, proto = 0;
        uint16_t dport = 0;
        if (ip.size() >= kIpv4MinHeader + kUdpHeader && ip.u8(ver_ihl) && ip.seek(9) && ip.u8(proto) &&
            proto == kIpProtoUdp) {
            size_t ihl = (ver_ihl & 0xFu) * 4u;
            if (ip.size() >= ihl + kUdpHeader && ip.seek(ihl + 2) && ip.be16(dport))
                ok = ok || dport == kDhcpServer || dport == kDhcpClient;
        }
    }
    return ok ? Verdict::Pass : Verdict::Drop;
}

// Port security of the 10/100 ports (MAC_SEC_CON_Pn). A violation is
// dropped, and copied to the CPU on request.
SwitchChip::Verdict SwitchChip::rx_security(Ingress& g, std::vector<TxOut>& out) {
    namespace sec = fld::MAC_SEC_CON;
    const Regs& r = regs();
    const FrameInfo& fi = g.fi;
    const unsigned in = fi.in;
    g.learn = g.stp >= kStpLearning && !g.unauthorised && !frame::group_address(fi.sa) && fi.sa != 0;
    if (in >= kCpuPort) return Verdict::Pass;
    // The authenticator's own frames: an 802.1X port's EAPOL is not an
    // address violation (an unauthorised port learns nothing, so it would
    // otherwise never reach the CPU).
    if (g.eap_port && fi.type == kEapol) return Verdict::Pass;
    const uint64_t con = val(in < sec::kPortsInCon0 ? r.MAC_SEC_CON0 : r.MAC_SEC_CON1, 0);
    bool violation = false;
    switch (sec::port(in)(con)) {
        case sec::kStaticAccept: violation = !secure_has(in, fi.sa); break;
        case sec::kStaticReject: violation = secure_has(in, fi.sa); break;
        case sec::kDynamicSaNum:
            violation = !source_here(fi) &&
                        val(r.PORT_SA_CNT, in) >= fld::PORT_MAX_LEARN::DYN_MAX_MAC_NO(val(r.PORT_MAX_LEARN, in));
            break;
        case sec::kDynamicSaMatch:
            violation = !source_here(fi);
            g.learn = false;
            break;
        default: break;
    }
    if (!violation) return Verdict::Pass;
    if (g.mgmt && fld::SPECIAL_MNGT::EN_SEC_DROP2MII(val(r.SPECIAL_MNGT, 0))) emit(kCpuPort, fi, true, out);
    return Verdict::Drop;
}

// The source address is in the table as a unicast entry of the receiving port.
bool SwitchChip::source_here(const FrameInfo& fi) const {
    int known = arl_lookup_locked(fi.sa, fi.vid);
    return known >= 0 && arl_[known].port() == fi.in && !arl_[known].multicast();
}

// Learning: a new source takes a bin of its bucket, a known one is
// refreshed or moves to the receiving port (counted in RXSACHANGES and in
// the ports' learnt-address counts); static entries stay as they are.
SwitchChip::Verdict SwitchChip::rx_learn(Ingress& g, std::vector<TxOut>&) {
    if (!g.learn) return Verdict::Pass;
    const FrameInfo& fi = g.fi;
    const int known = arl_lookup_locked(fi.sa, fi.vid);
    if (known >= 0 && arl_[known].is_static()) return Verdict::Pass;
    const bool here = known >= 0 && arl_[known].port() == fi.in && !arl_[known].multicast();
    const unsigned old_port = known >= 0 ? arl_[known].port() : 0;
    const int idx = arl_learn_locked(fi.sa, fi.vid, fi.in, known);
    if (!here && idx >= 0) {
        if (known >= 0) {
            sa_count_adjust(old_port, -1);
            add_counter_locked(fi.in, regs().RXSACHANGES, 1);
        }
        sa_count_adjust(fi.in, 1);
    }
    return Verdict::Pass;
}

// Frames trapped to the CPU go there alone, also from blocked ports. Only
// a forwarding port's other frames go further.
SwitchChip::Verdict SwitchChip::rx_trap(Ingress& g, std::vector<TxOut>& out) {
    namespace mng = fld::GMNGCFG;
    const FrameInfo& fi = g.fi;
    if (fi.in != kCpuPort && g.mgmt) {
        const Regs& r = regs();
        const uint64_t gmng = val(r.GMNGCFG, 0);
        const uint64_t vctrl4 = val(r.VLAN_CTRL4, 0);
        const bool eapol = g.eap_port && fi.type == kEapol;
        bool trap = false;
        if (fi.da == fld::kMac(val(r.BPDU_MCADDR, 0))) {
            if (!mng::RXBPDU_EN(gmng)) return Verdict::Drop;
            trap = true;
        } else if (fi.reserved) {
            if (fi.da == kPauseDa) return Verdict::Drop;
            if (!fld::SPECIAL_MNGT::PASS_BPDU_REVMCAST(val(r.SPECIAL_MNGT, 0)) && !eapol) return Verdict::Drop;
            trap = true;
        } else if (eapol) {
            trap = true;
        } else if (fi.da == kGvrpDa && fld::VLAN_CTRL4::EN_MGE_REV_GVRP(vctrl4)) {
            trap = true;
        } else if (fi.da == kGmrpDa && fld::VLAN_CTRL4::EN_MGE_REV_GMRP(vctrl4)) {
            trap = true;
        } else if (g.igmp && (mng::IGMPIP_SNOP_EN(gmng) ||
                              (mng::IGMPMAC_SNOP_EN(gmng) && (fi.da >> 24) == kIpv4McastOui))) {
            trap = true;
        } else if (g.vid_violation) {
            trap = true;
        }
        if (trap) {
            // Reserved multicast goes unchanged unless it follows the VLAN's tagging.
            const bool v_tag = fld::VLAN_CTRL1::EN_RSV_MCAST_V_TAG(val(r.VLAN_CTRL1, 0));
            emit(kCpuPort, fi, fi.reserved && !v_tag, out);
            return Verdict::Done;
        }
    }
    return g.stp == kStpForwarding ? Verdict::Pass : Verdict::Drop;
}

// Destination look-up: the ports a frame goes to by its destination, then
// cut to what the VLAN, the port masks and the protected ports allow.
SwitchChip::Verdict SwitchChip::rx_lookup(Ingress& g, std::vector<TxOut>&) {
    namespace ctl = fld::NEW_CONTROL;
    const Regs& r = regs();
    const FrameInfo& fi = g.fi;
    const unsigned in = fi.in;
    const uint64_t newctl = val(r.NEW_CONTROL, 0);
    auto reg_map = [&](int reg) { return static_cast<uint32_t>(fld::kPortMap(val(reg, 0))); };
    if (fi.da == kBroadcast) {
        g.dest = kAllPortsMask;
        g.flooded = true;
        g.rate_class = kRcBroadcast;
    } else if (frame::group_address(fi.da)) {
        g.rate_class = kRcUnknownMulticast;
        const bool mp = fld::GARLCFG::MPADDR_EN(val(r.GARLCFG, 0));
        const int idx = ctl::IP_MULTICAST(newctl) ? arl_lookup_locked(fi.da, fi.vid) : -1;
        if (mp && fi.da == fld::kMac(val(r.GRPADDR1, 0))) {
            g.dest = reg_map(r.PORTVEC1);
            g.rate_class = kRcKnownMulticast;
        } else if (mp && fi.da == fld::kMac(val(r.GRPADDR2, 0))) {
            g.dest = reg_map(r.PORTVEC2);
            g.rate_class = kRcKnownMulticast;
        } else if (idx >= 0 && arl_[idx].multicast()) {
            const unsigned mi = static_cast<unsigned>(entry::ARL::MCAST_ID(arl_[idx].entry));
            g.dest = marl_valid(mi) ? marl_pbmp(mi) : 0;
            g.rate_class = kRcKnownMulticast;
        } else {
            g.flooded = true;
            g.dest = ctl::MLF_FM_EN(newctl) ? reg_map(r.MLF_DROP_MAP) : kAllPortsMask;
        }
        if (fi.reserved) g.rate_class = kRcReservedMulticast;
    } else {
        const int idx = arl_lookup_locked(fi.da, fi.vid);
        if (idx >= 0) {
            g.dest = port_bit(arl_[idx].port());
            g.rate_class = kRcKnownUnicast;
            if (arl_[idx].port() == in) return Verdict::Done;  // the destination sits behind the receiving port
        } else {
            g.flooded = true;
            g.dest = ctl::ULF_FM_EN(newctl) ? reg_map(r.ULF_DROP_MAP) : kAllPortsMask;
            g.rate_class = kRcUnknownUnicast;
        }
    }
    if (g.flooded) {
        // The management port takes flooded frames only of the kinds it accepts.
        namespace pctl = fld::PCTL;
        const uint64_t mii = val(r.MII_PCTL, 0);
        const Field accept = g.kind == FrameKind::Broadcast   ? pctl::MIRX_BC_EN
                             : g.kind == FrameKind::Multicast ? pctl::MIRX_MC_EN
                                                              : pctl::MIRX_UC_EN;
        if (!accept(mii) || !g.mgmt) g.dest &= ~port_bit(kCpuPort);
        g.dest &= g.members;
    } else if (fi.vlan_on) {
        g.dest &= g.members | port_bit(kCpuPort);
    }
    g.dest &= static_cast<uint32_t>(fld::kPortMap(val(r.PORT_VLAN_CTL, in)));
    const uint32_t prot = reg_map(r.PROTECTED_SEL);
    if (has_port(prot, in)) g.dest &= ~prot;
    g.dest &= ~port_bit(in);
    return Verdict::Pass;
}

// Ingress rate control: bucket 0 for the packet types of the common mask,
// bucket 1 (storm control) for the kinds the port suppresses.
SwitchChip::Verdict SwitchChip::rx_rate(Ingress& g, std::vector<TxOut>&) {
    namespace irc_f = fld::PORT_IRC_CON;
    namespace sup_f = fld::MCAST_SUP;
    const Regs& r = regs();
    const unsigned in = g.fi.in;
    const uint64_t irc = val(r.PORT_IRC_CON, in);
    if (!irc_f::ING_RC_EN(irc)) return Verdict::Pass;
    const bool b0 = (fld::COMM_IRC_CON::PKT_MSK0(val(r.COMM_IRC_CON, 0)) & g.rate_class) != 0;
    const uint64_t sup = val(in < sup_f::kPortsInSup0 ? r.MCAST_SUP0 : r.MCAST_SUP1, 0) >> sup_f::shift(in);
    const bool b1 = sup_f::SUP(sup) && ((sup_f::BCAST(sup) && g.kind == FrameKind::Broadcast) ||
                                        (sup_f::MCAST(sup) && g.kind == FrameKind::Multicast) ||
                                        (sup_f::DLF(sup) && g.rate_class == kRcUnknownUnicast));
    const unsigned rate0 = static_cast<unsigned>(irc_f::REF_CNT0(irc)), size0 = static_cast<unsigned>(irc_f::BUCKET_SIZE0(irc));
    const unsigned rate1 = static_cast<unsigned>(irc_f::REF_CNT1(irc)), size1 = static_cast<unsigned>(irc_f::BUCKET_SIZE1(irc));
    // Both buckets must have room before either is charged.
    const bool ok0 = !b0 || bucket_take(irc0_[in], rate0, size0, g.wire, false);
    const bool ok1 = !b1 || bucket_take(irc1_[in], rate1, size1, g.wire, false);
    if (!ok0 || !ok1) return Verdict::Drop;
    if (b0) bucket_take(irc0_[in], rate0, size0, g.wire, true);
    if (b1) bucket_take(irc1_[in], rate1, size1, g.wire, true);
    return Verdict::Pass;
}

// Trunks: a frame never returns into the trunk it came from, and a trunk
// takes it on one member with link, chosen by the address hash.
SwitchChip::Verdict SwitchChip::rx_trunk(Ingress& g, std::vector<TxOut>&) {
    namespace tg_f = fld::GLOBAL_TRUNK_CTL;
    namespace grp_f = fld::TRUNK_GRP_CTL;
    const Regs& r = regs();
    const FrameInfo& fi = g.fi;
    const uint64_t tg = val(r.GLOBAL_TRUNK_CTL, 0);
    uint32_t groups[3] = {0, 0, 0};
    if (tg_f::EN_TRUNK_LOCAL(tg)) {
        const int grp_regs[2] = {r.TRUNK_GRP0_CTL, r.TRUNK_GRP1_CTL};
        for (unsigned i = 0; i < 2; ++i) {
            const uint64_t v = val(grp_regs[i], 0);
            if (grp_f::EN_TRUNK_GRP(v)) groups[i] = static_cast<uint32_t>(grp_f::TRUNK_PORT_MAP(v));
        }
    }
    if (tg_f::EN_TRUNK_GIGA(tg)) groups[2] = port_bit(kFirstGePort) | port_bit(kFirstGePort + 1);
    const uint64_t seed = tg_f::TRUNK_SEED(tg);
    const uint64_t key = seed == tg_f::kSeedSa ? fi.sa : seed == tg_f::kSeedDa ? fi.da : (fi.da ^ fi.sa);
    unsigned h = 0;
    for (int i = 0; i < 6; ++i) h ^= static_cast<unsigned>((key >> (8 * i)) & 0xFF);
    for (uint32_t trunk : groups) {
        if (!trunk) continue;
        if (has_port(trunk, fi.in)) {
            g.dest &= ~trunk;
            continue;
        }
        if (!(g.dest & trunk)) continue;
        uint32_t live = 0;
        for (unsigned p = 0; p < kNumPorts; ++p)
            if (has_port(trunk, p) && port_status_locked(p).link) live |= port_bit(p);
        g.dest &= ~trunk;
        if (!live) continue;
        // Member number h mod (members with link), counting in port order.
        unsigned pick = h % static_cast<unsigned>(std::popcount(live));
        for (unsigned p = 0; p < kNumPorts; ++p)
            if (has_port(live, p) && pick-- == 0) {
                g.dest |= port_bit(p);
                break;
            }
    }
    return Verdict::Pass;
}

// Egress spanning-tree states: only ports forwarding in the frame's VLAN.
SwitchChip::Verdict SwitchChip::rx_egress(Ingress& g, std::vector<TxOut>&) {
    for (unsigned p = 0; p < kNumPorts; ++p)
        if (has_port(g.dest, p) && stp_state(p, g.fi.vid) != kStpForwarding) g.dest &= ~port_bit(p);
    return Verdict::Pass;
}

// Ingress mirroring: the frame as received, to the capture port, when the
// port is mirrored and the frame passes filter and divider.
SwitchChip::Verdict SwitchChip::rx_mirror(Ingress& g, std::vector<TxOut>& out) {
    namespace mir = fld::MIRCTL;
    const Regs& r = regs();
    const FrameInfo& fi = g.fi;
    const uint64_t cap_ctl = val(r.MIRCAPCTL, 0);
    if (!fld::MIRCAPCTL::MIR_EN(cap_ctl)) return Verdict::Pass;
    const unsigned cap = capture_port(cap_ctl);
    if (cap >= kNumPorts) return Verdict::Pass;
    if (fld::MIRCAPCTL::BLK_NOT_MIR(cap_ctl)) g.dest &= ~port_bit(cap);  // the capture port takes copies only
    const uint64_t ig = val(r.IGMIRCTL, 0);
    if (cap == fi.in || !has_port(mir::MIR_MSK(ig), fi.in) || has_port(g.dest, cap)) return Verdict::Pass;
    // The ingress filter compares the upper three address bytes, the ones
    // the mirror service writes.
    const uint64_t fl = mir::MIR_FLTR(ig);
    const uint64_t hi = fld::kMac(val(r.IGMIRMAC, 0)) & kOuiMask;
    bool match = fl == mir::kByDa ? (fi.da & kOuiMask) == hi : fl == mir::kBySa ? (fi.sa & kOuiMask) == hi : true;
    if (match && mir::DIV_EN(ig)) match = divider_passes(in_mirror_div_, val(r.IGMIRDIV, 0));
    if (match) mirror_copy(cap, std::vector<uint8_t>(fi.data, fi.data + fi.len), fi.in, out);
    return Verdict::Pass;
}

SwitchChip::Verdict SwitchChip::rx_send(Ingress& g, std::vector<TxOut>& out) {
    for (unsigned p = 0; p < kNumPorts; ++p)
        if (has_port(g.dest, p)) emit(p, g.fi, false, out);
    return Verdict::Done;
}

}  // namespace sim
