// The chip's forwarding plane: what happens to a frame between the port it
// arrives on and the ports it leaves by. Every decision reads the registers
// and tables as the firmware left them; FORWARDING.md describes the rules.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/clock.h"
#include "sim/crc32.h"
#include "sim/switchchip/switch_chip.h"

namespace sim {

using namespace switchchip;

namespace {

constexpr uint64_t kMac48 = 0xFFFFFFFFFFFFull;
constexpr uint64_t kBroadcast = kMac48;
constexpr uint64_t kReservedBase = 0x0180C2000000ull;  // 01-80-c2-00-00-00
constexpr uint16_t kTpid = 0x8100, kMgmtType = 0x8874, kEapol = 0x888E, kArp = 0x0806, kIpv4 = 0x0800,
                   kMacControl = 0x8808;
constexpr unsigned kMinFrame = 60;      // without check sequence
constexpr unsigned kMaxUntagged = 1518, kMaxTagged = 1522;  // with check sequence

// STP states as the forwarding plane uses them.
enum : unsigned { kStpDisabled, kStpBlocking, kStpLearning, kStpForwarding };

uint64_t mac_at(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 6; ++i) v = (v << 8) | p[i];
    return v;
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void put_be16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void put_be32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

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
    const char* name;
};
constexpr RxSize kRxSizes[6] = {{64, "PKTS64OCTETS"},          {127, "PKTS65TO127OCTETS"},
                                {255, "PKTS128TO255OCTETS"},   {511, "PKTS256TO511OCTETS"},
                                {1023, "PKTS512TO1023OCTETS"}, {1522, "PKTS1024TO1522OCTETS"}};

// Registers the forwarding plane reads, resolved once by name.
struct Regs {
    int swmode, strap, new_control, ulf_map, mlf_map, protected_sel;
    int gmngcfg, mirctl, igmirctl, igmirdiv, igmirmac, egmirctl, egmirdiv, egmirmac, special;
    int garlcfg, bpdu, grpaddr1, portvec1, grpaddr2, portvec2;
    int port_vlan, trunk_glob, trunk0, trunk1, vctrl0, vctrl1, vctrl3, vctrl4, vctrl5, def_tag;
    int eap_con, eap_glo, sec0, sec1, max_learn, sa_cnt, comm_irc, port_irc, port_erc, sup0, sup1;
    int mst_con, sptagt, th_pctl, mii_pctl, g_pctl;
    // Counters.
    int rx_octets, rx_good_octets, rx_uc, rx_mc, rx_bc, rx_under, rx_over, rx_drop, rx_pause, rx_sa_changes, rx_frag;
    int tx_octets, tx_uc, tx_mc, tx_bc, tx_drop;
    int rx_size[6];
};

const Regs& regs() {
    static const Regs r = [] {
        Regs x{};
        auto f = reg_find;
        x.swmode = f("SWMODE"), x.strap = f("STRAP_STS"), x.new_control = f("NEW_CONTROL");
        x.ulf_map = f("ULF_DROP_MAP"), x.mlf_map = f("MLF_DROP_MAP"), x.protected_sel = f("PROTECTED_SEL");
        x.gmngcfg = f("GMNGCFG"), x.mirctl = f("MIRCAPCTL"), x.igmirctl = f("IGMIRCTL"), x.igmirdiv = f("IGMIRDIV");
        x.igmirmac = f("IGMIRMAC"), x.egmirctl = f("EGMIRCTL"), x.egmirdiv = f("EGMIRDIV"), x.egmirmac = f("EGMIRMAC");
        x.special = f("SPECIAL_MNGT"), x.garlcfg = f("GARLCFG"), x.bpdu = f("BPDU_MCADDR");
        x.grpaddr1 = f("GRPADDR1"), x.portvec1 = f("PORTVEC1"), x.grpaddr2 = f("GRPADDR2"), x.portvec2 = f("PORTVEC2");
        x.port_vlan = f("PORT_VLAN_CTL"), x.trunk_glob = f("GLOBAL_TRUNK_CTL"), x.trunk0 = f("TRUNK_GRP0_CTL");
        x.trunk1 = f("TRUNK_GRP1_CTL"), x.vctrl0 = f("VLAN_CTRL0"), x.vctrl1 = f("VLAN_CTRL1"), x.vctrl3 = f("VLAN_CTRL3");
        x.vctrl4 = f("VLAN_CTRL4"), x.vctrl5 = f("VLAN_CTRL5"), x.def_tag = f("DEFAULT_1Q_TAG");
        x.eap_con = f("PORT_EAP_CON"), x.eap_glo = f("EAP_GLO_CON"), x.sec0 = f("MAC_SEC_CON0"), x.sec1 = f("MAC_SEC_CON1");
        x.max_learn = f("PORT_MAX_LEARN"), x.sa_cnt = f("PORT_SA_CNT"), x.comm_irc = f("COMM_IRC_CON");
        x.port_irc = f("PORT_IRC_CON"), x.port_erc = f("PORT_ERC_CON"), x.sup0 = f("MCAST_SUP0"), x.sup1 = f("MCAST_SUP1");
        x.mst_con = f("MST_CON"), x.sptagt = f("SPTAGT"), x.th_pctl = f("TH_PCTL"), x.mii_pctl = f("MII_PCTL");
        x.g_pctl = f("G_PCTL");
        x.rx_octets = f("RXOCTETS"), x.rx_good_octets = f("RXGOODOCTETS"), x.rx_uc = f("RXUNICASTPKTS");
        x.rx_mc = f("RXMULTICASTPKTS"), x.rx_bc = f("RXBROADCASTPKT"), x.rx_under = f("RXUNDERSIZEPKTS");
        x.rx_over = f("RXOVERSIZEPKTS"), x.rx_drop = f("RXDROPPKTS"), x.rx_pause = f("RXPAUSEPKTS");
        x.rx_sa_changes = f("RXSACHANGES"), x.rx_frag = f("RXFRAGMENTS");
        x.tx_octets = f("TXOCTETS"), x.tx_uc = f("TXUNICASTPKTS"), x.tx_mc = f("TXMULTICASTPKTS");
        x.tx_bc = f("TXBROADCASTPKTS"), x.tx_drop = f("TXDROPPKTS");
        for (int i = 0; i < 6; ++i) x.rx_size[i] = f(kRxSizes[i].name);
        return x;
    }();
    return r;
}

// Port bitmap of the members of the enabled trunk groups.
struct Trunks {
    uint32_t group[3];
    unsigned count = 0;
};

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
    size_t payload = 12;     // offset of the EtherType that follows the tag, if any
    uint16_t type = 0;       // that EtherType
    bool vlan_on = false;    // 802.1Q on
    bool vlan_known = false; // the VLAN table has members for vid
    uint32_t untag = 0;      // untag map of the VLAN
    bool reserved = false;   // a reserved multicast destination

    // Addresses and 802.1Q tag of a frame of at least 12 bytes from `port`.
    void parse_header(const uint8_t* f, size_t n, unsigned port) {
        data = f;
        len = n;
        in = port;
        da = mac_at(f);
        sa = mac_at(f + 6);
        tagged = n >= 18 && be16(f + 12) == kTpid;
        if (tagged) {
            tci = be16(f + 14);
            payload = 16;
        }
    }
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
    return (static_cast<uint32_t>(frame_len & 0x1FFF) << 16) | (src_port & 0x3F);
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
    const Regs& r = regs();
    uint64_t now = plat_ticks();
    uint64_t age = val(r.sptagt, 0) & 0xFFFFF;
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
    for (auto& e : arl_) {
        if (!e.valid() || e.is_static() || e.multicast()) continue;
        if (e.entry & (1ull << 55)) {
            e.entry &= ~(1ull << 55);
        } else {
            sa_count_adjust(e.port(), -1);
            e = ArlEntry{};
        }
    }
}

void SwitchChip::sa_count_adjust(unsigned port, int delta) {
    if (port >= kCpuPort) return;
    uint64_t& c = val(r_port_sa_cnt_, port);
    if (delta < 0 && c == 0) return;
    c = (c + static_cast<uint64_t>(static_cast<int64_t>(delta))) & 0xFFFF;
}

// ---------------------------------------------------------------------------
// Port state helpers

uint64_t SwitchChip::port_ctl(unsigned port) const {
    if (port < kCpuPort) return val(r_th_pctl_, port);
    if (port == kCpuPort) return val(r_mii_pctl_, 0);
    return val(r_g_pctl_, port - kFirstGePort);
}

// Spanning-tree state of a port for a VLAN: the tree of the VLAN in the
// state table with 802.1s on, else the single tree of the port control
// register (0 there means no spanning tree: forwarding).
unsigned SwitchChip::stp_state(unsigned port, uint16_t vid) const {
    if (port == kCpuPort) return kStpForwarding;
    if (val(regs().mst_con, 0) & 0x04) {
        static const unsigned kMap[] = {kStpDisabled, kStpBlocking, kStpLearning, kStpForwarding};
        unsigned msti = static_cast<unsigned>((vlan_[vid & 0xFFF] >> 54) & 0x1F);
        return kMap[(mspt_[msti] >> (2 * port)) & 3];
    }
    switch ((port_ctl(port) >> 5) & 7) {
        case 1: return kStpDisabled;
        case 2:
        case 3: return kStpBlocking;  // blocking, listening
        case 4: return kStpLearning;
        default: return kStpForwarding;  // 0 (no spanning tree), 5 and above
    }
}

bool SwitchChip::secure_has(unsigned port, uint64_t mac) const {
    for (unsigned i = 0; i < 24; ++i) {
        unsigned k = port * 24 + i;
        uint64_t e = stsec_mac_[k / 192][k % 192];
        if (((e >> 48) & 1) && (e & kMac48) == mac) return true;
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
// Entry points

void SwitchChip::receive_frame(unsigned port, const uint8_t* frame, size_t len) {
    std::vector<TxOut> out;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        run_timers_locked();
        if (port < kNumPorts && port != kCpuPort && frame) ingress(port, frame, len, out);
    }
    deliver(out);
}

void SwitchChip::mgmt_receive(const uint8_t* frame, size_t len, bool fcs_included) {
    std::vector<TxOut> out;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        run_timers_locked();
        if (fcs_included) len = len >= 4 ? len - 4 : 0;
        if (!frame || len < 14) return;
        if (len >= 18 && be16(frame + 12) == kMgmtType) {
            uint32_t tag = static_cast<uint32_t>(frame[14]) << 24 | frame[15] << 16 | frame[16] << 8 | frame[17];
            // The frame without its management tag.
            std::vector<uint8_t> body(frame, frame + 12);
            body.insert(body.end(), frame + 18, frame + len);
            if ((tag >> 29) == 0)
                ingress(kCpuPort, body.data(), body.size(), out);
            else
                cpu_directed(body.data(), body.size(), tag & 0x1FFFFFFF, out);
        } else {
            ingress(kCpuPort, frame, len, out);
        }
    }
    deliver(out);
}

void SwitchChip::deliver(std::vector<TxOut>& out) {
    if (out.empty()) return;
    PortTx ptx;
    MgmtTx mtx;
    {
        std::lock_guard<std::recursive_mutex> g(mu_);
        ptx = port_tx_;
        mtx = mgmt_tx_;
    }
    for (auto& o : out) {
        if (o.port == kCpuPort) {
            if (mtx) mtx(o.bytes.data(), o.bytes.size());
        } else if (ptx) {
            ptx(o.port, o.bytes.data(), o.bytes.size());
        }
    }
}

// ---------------------------------------------------------------------------
// Transmit side

namespace {
SwitchChip::FrameKind kind_of(uint64_t da) {
    if (da == kBroadcast) return SwitchChip::FrameKind::Broadcast;
    return ((da >> 40) & 1) ? SwitchChip::FrameKind::Multicast : SwitchChip::FrameKind::Unicast;
}
}  // namespace

void SwitchChip::count_rx_frame(unsigned port, unsigned len, FrameKind kind) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    const Regs& r = regs();
    add_counter_locked(port, r.rx_octets, len);
    add_counter_locked(port, r.rx_good_octets, len);
    add_counter_locked(port, kind == FrameKind::Unicast ? r.rx_uc : kind == FrameKind::Multicast ? r.rx_mc : r.rx_bc, 1);
    if (len < 64) {
        add_counter_locked(port, r.rx_under, 1);
        return;
    }
    for (int i = 0; i < 6; ++i) {
        if (len <= kRxSizes[i].max) {
            add_counter_locked(port, r.rx_size[i], 1);
            return;
        }
    }
    add_counter_locked(port, r.rx_over, 1);
}

void SwitchChip::count_tx_frame(unsigned port, unsigned len, FrameKind kind) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    const Regs& r = regs();
    add_counter_locked(port, r.tx_octets, len);
    add_counter_locked(port, kind == FrameKind::Unicast ? r.tx_uc : kind == FrameKind::Multicast ? r.tx_mc : r.tx_bc, 1);
}

// One frame leaves `port`: counted, rate-limited, and wrapped in the
// management tag on the management port. `bytes` has no check sequence.
void SwitchChip::emit_raw(unsigned port, std::vector<uint8_t> bytes, unsigned src_port, std::vector<TxOut>& out) {
    const Regs& r = regs();
    PortStatus st = port_status(port);
    if (!st.link || !st.tx_enabled) return;
    unsigned wire = static_cast<unsigned>(std::max<size_t>(bytes.size(), kMinFrame)) + 4;
    if (port == kCpuPort) wire += 6;
    uint64_t erc = val(r.port_erc, port);
    if ((erc >> 11) & 1) {
        if (!bucket_take(erc_[port], erc & 0xFF, (erc >> 8) & 7, wire, true)) {
            add_counter_locked(port, r.tx_drop, 1);
            return;
        }
    }
    uint64_t da = bytes.size() >= 6 ? mac_at(bytes.data()) : 0;
    count_tx_frame(port, wire, kind_of(da));
    if (port != kCpuPort) {
        out.push_back(TxOut{port, std::move(bytes)});
        return;
    }
    // To the CPU: pad as the MII does, insert the management tag after the
    // source address, append the check sequence.
    if (bytes.size() < kMinFrame) bytes.resize(kMinFrame, 0);
    std::vector<uint8_t> t;
    t.reserve(bytes.size() + 10);
    t.insert(t.end(), bytes.begin(), bytes.begin() + 12);
    uint8_t hdr[6];
    put_be16(hdr, kMgmtType);
    put_be32(hdr + 2, mgmt_tag_to_cpu(static_cast<unsigned>(bytes.size()), src_port));
    t.insert(t.end(), hdr, hdr + 6);
    t.insert(t.end(), bytes.begin() + 12, bytes.end());
    uint32_t fcs = crc32_ieee(t.data(), t.size());
    for (int i = 0; i < 4; ++i) t.push_back(static_cast<uint8_t>(fcs >> (8 * i)));
    out.push_back(TxOut{port, std::move(t)});
}

// The frame as it leaves `port` after the egress tagging rules.
void SwitchChip::emit(unsigned port, const FrameInfo& fi, bool keep_as_is, std::vector<TxOut>& out) {
    std::vector<uint8_t> b;
    bool tag_out = fi.tagged;
    if (!keep_as_is && fi.vlan_on && fi.vlan_known) tag_out = !((fi.untag >> port) & 1);
    b.reserve(fi.len + 4);
    b.insert(b.end(), fi.data, fi.data + 12);
    if (tag_out) {
        uint16_t tci = fi.tagged && keep_as_is ? fi.tci
                                               : static_cast<uint16_t>((fi.prio << 13) | (fi.tci & 0x1000) | fi.vid);
        uint8_t t[4];
        put_be16(t, kTpid);
        put_be16(t + 2, tci);
        b.insert(b.end(), t, t + 4);
    }
    b.insert(b.end(), fi.data + fi.payload, fi.data + fi.len);
    // Egress mirroring: the frame as it leaves, to the capture port.
    const Regs& r = regs();
    uint64_t cap_ctl = val(r.mirctl, 0);
    uint64_t eg = val(r.egmirctl, 0);
    if (((cap_ctl >> 31) & 1) && ((eg >> port) & 1)) {
        uint32_t capmask = static_cast<uint32_t>(cap_ctl & kAllPortsMask);
        unsigned cap = capmask ? static_cast<unsigned>(std::countr_zero(capmask)) : kNumPorts;
        unsigned fl = (eg >> 30) & 3;
        uint64_t mac = val(r.egmirmac, 0) & kMac48;
        bool match = fl == 1 ? fi.da == mac : fl == 2 ? fi.sa == mac : true;
        bool take = match;
        if (match && ((eg >> 29) & 1)) {
            unsigned div = static_cast<unsigned>(val(r.egmirdiv, 0) & 0x3FF);
            take = (out_mirror_div_++ % (div ? div : 1)) == 0;
        }
        if (take && cap < kNumPorts && cap != port) mirror_copy(cap, b, fi.in, out);
    }
    emit_raw(port, std::move(b), fi.in, out);
}

void SwitchChip::mirror_copy(unsigned cap, const std::vector<uint8_t>& frame, unsigned src_port,
                             std::vector<TxOut>& out) {
    emit_raw(cap, frame, src_port, out);
}

// A frame from the CPU with a directed tag: out of the tag's ports as it
// is, whatever the VLAN and spanning-tree states say (BPDUs leave blocked
// ports this way); links and transmit enables still hold.
void SwitchChip::cpu_directed(const uint8_t* f, size_t n, uint32_t ports, std::vector<TxOut>& out) {
    const Regs& r = regs();
    PortStatus st = port_status(kCpuPort);
    if (!st.link || !st.rx_enabled) return;
    unsigned wire = static_cast<unsigned>(std::max<size_t>(n, kMinFrame)) + 4;
    FrameKind k = kind_of(mac_at(f));
    add_counter_locked(kCpuPort, r.rx_octets, wire);
    add_counter_locked(kCpuPort, r.rx_good_octets, wire);
    add_counter_locked(kCpuPort, k == FrameKind::Unicast ? r.rx_uc : k == FrameKind::Multicast ? r.rx_mc : r.rx_bc, 1);
    FrameInfo fi;
    fi.parse_header(f, n, kCpuPort);
    ports &= kAllPortsMask & ~(1u << kCpuPort);
    for (unsigned p = 0; p < kNumPorts; ++p)
        if ((ports >> p) & 1) emit(p, fi, true, out);
}

// ---------------------------------------------------------------------------
// Receive side

void SwitchChip::ingress(unsigned in, const uint8_t* f, size_t n, std::vector<TxOut>& out) {
    const Regs& r = regs();
    PortStatus st = port_status(in);
    if (!st.link || !st.rx_enabled) return;  // the MAC does not take it
    if (n < 14) {
        add_counter_locked(in, r.rx_frag, 1);
        return;
    }
    FrameInfo fi;
    fi.parse_header(f, n, in);
    fi.type = be16(f + fi.payload);

    // The MAC: length check and counters.
    const unsigned wire = static_cast<unsigned>(std::max<size_t>(n, kMinFrame)) + 4;
    const FrameKind kind = kind_of(fi.da);
    if (wire > (fi.tagged ? kMaxTagged : kMaxUntagged)) {
        add_counter_locked(in, r.rx_octets, wire);
        add_counter_locked(in, r.rx_over, 1);
        return;
    }
    count_rx_frame(in, wire, kind);
    auto drop = [&] { add_counter_locked(in, r.rx_drop, 1); };

    // Pause frames end in the MAC.
    if (fi.da == kReservedBase + 1 && fi.type == kMacControl) {
        add_counter_locked(in, r.rx_pause, 1);
        return;
    }
    // Forwarding on: the strap or the software switch.
    if (!((val(r.strap, 0) >> 4) & 1) && !((val(r.swmode, 0) >> 1) & 1)) return drop();
    if ((fi.sa >> 40) & 1) return drop();  // a group source address
    if (fi.da == 0 && ((val(r.special, 0) >> 3) & 1)) return drop();

    // VLAN classification.
    const uint64_t def_tag = val(r.def_tag, in);
    const uint16_t pvid = static_cast<uint16_t>(def_tag & 0xFFF);
    fi.prio = static_cast<unsigned>((def_tag >> 13) & 7);
    fi.vid = pvid;
    if (fi.tagged) {
        fi.prio = fi.tci >> 13;
        if (fi.tci & 0xFFF) fi.vid = fi.tci & 0xFFF;  // priority-tagged frames take the port's VLAN
    }
    fi.vlan_on = (val(r.vctrl0, 0) >> 7) & 1;
    uint32_t members = kAllPortsMask;
    bool vid_violation = false;
    if (fi.vlan_on) {
        if (!fi.tagged && ((val(r.vctrl3, 0) >> in) & 1)) return drop();
        uint64_t ve = vlan_[fi.vid];
        members = static_cast<uint32_t>(ve & kAllPortsMask);
        fi.vlan_known = members != 0;
        fi.untag = static_cast<uint32_t>((ve >> 27) & kAllPortsMask);
        if (!fi.vlan_known) {
            if ((val(r.vctrl5, 0) >> 3) & 1) return drop();
            members = kAllPortsMask;
        } else if (!((members >> in) & 1)) {
            unsigned chk = (val(r.vctrl4, 0) >> 6) & 3;
            if (chk == 1) return drop();
            vid_violation = chk == 3;
        }
    }

    const unsigned stp = stp_state(in, fi.vid);
    if (stp == kStpDisabled) return drop();

    // Management: frames the chip hands to the CPU.
    const uint64_t gmng = val(r.gmngcfg, 0);
    const bool mgmt = ((gmng >> 6) & 3) == 2;
    const uint64_t special = val(r.special, 0);
    const uint64_t eap = val(r.eap_con, in);
    const bool eap_port = (eap >> 50) & 1;
    const bool unauthorised = eap_port && ((eap >> 49) & 1);
    fi.reserved = (fi.da & ~0xFull) == kReservedBase;
    const unsigned low = static_cast<unsigned>(fi.da & 0xFF);
    bool is_igmp = false;
    if (fi.type == kIpv4 && n >= fi.payload + 2 + 20) {
        const uint8_t* ip = f + fi.payload + 2;
        is_igmp = (ip[0] >> 4) == 4 && ip[9] == 2;
    }

    // 802.1X: an unauthorised port takes only EAPOL and what the global
    // 802.1X control lets through.
    if (unauthorised && fi.type != kEapol) {
        uint64_t glo = val(r.eap_glo, 0);
        bool ok = ((eap >> 48) & 1) && fi.da == (eap & kMac48);
        if (fi.da == (val(r.bpdu, 0) & kMac48) && ((glo >> 2) & 1)) ok = true;
        if (fi.reserved && (low == 2 || low >= 4) && ((glo >> 3) & 1)) ok = true;
        if (fi.da == kReservedBase + 0x10 && ((glo >> 4) & 1)) ok = true;
        if ((fi.da & ~0xFull) == kReservedBase + 0x20 && ((glo >> (5 + (low & 0xF))) & 1)) ok = true;
        if (fi.type == kArp && ((glo >> 21) & 1)) ok = true;
        if (fi.type == kIpv4 && ((glo >> 23) & 1) && n >= fi.payload + 2 + 28) {
            const uint8_t* ip = f + fi.payload + 2;
            size_t ihl = (ip[0] & 0xF) * 4u;
            if (ip[9] == 17 && n >= fi.payload + 2 + ihl + 8) {
                uint16_t dport = be16(ip + ihl + 2);
                ok = ok || dport == 67 || dport == 68;
            }
        }
        if (!ok) return drop();
    }

    // Port security of the 10/100 ports.
    bool learn_ok = stp >= kStpLearning && !unauthorised && !((fi.sa >> 40) & 1) && fi.sa != 0;
    if (in < kCpuPort) {
        uint64_t sec = in < 16 ? val(r.sec0, 0) >> (3 * in) : val(r.sec1, 0) >> (3 * (in - 16));
        unsigned mode = static_cast<unsigned>(sec & 7);
        bool violation = false;
        int known = arl_lookup(fi.sa, fi.vid);
        bool here = known >= 0 && arl_[known].port() == in && !arl_[known].multicast();
        switch (mode) {
            case 4: violation = !secure_has(in, fi.sa); break;
            case 5: violation = secure_has(in, fi.sa); break;
            case 6:
                violation = !here && val(r.sa_cnt, in) >= (val(r.max_learn, in) & 0x1FFF);
                break;
            case 7:
                violation = !here;
                learn_ok = false;
                break;
            default: break;
        }
        if (violation) {
            if (mgmt && ((special >> 4) & 1)) emit(kCpuPort, fi, true, out);
            return drop();
        }
        if (learn_ok) {
            bool moved_from = known >= 0 && !arl_[known].is_static() && !here;
            unsigned old_port = known >= 0 ? arl_[known].port() : 0;
            if (!here && !(known >= 0 && arl_[known].is_static())) {
                int idx = arl_learn(fi.sa, fi.vid, in);
                if (idx >= 0) {
                    if (moved_from) {
                        sa_count_adjust(old_port, -1);
                        add_counter_locked(in, r.rx_sa_changes, 1);
                    }
                    sa_count_adjust(in, 1);
                }
            } else if (here) {
                arl_learn(fi.sa, fi.vid, in);  // refresh the age
            }
        }
    } else if (learn_ok) {
        int known = arl_lookup(fi.sa, fi.vid);
        if (known >= 0 && !arl_[known].is_static() && arl_[known].port() != in) {
            sa_count_adjust(arl_[known].port(), -1);
            add_counter_locked(in, r.rx_sa_changes, 1);
        }
        arl_learn(fi.sa, fi.vid, in);
    }

    // Frames trapped to the CPU go there alone, also from blocked ports.
    if (in != kCpuPort && mgmt) {
        bool trap = false;
        const bool v_tag = (val(r.vctrl1, 0) >> 1) & 1;  // reserved multicast follows the VLAN's tagging
        if (fi.da == (val(r.bpdu, 0) & kMac48)) {
            if (!((gmng >> 1) & 1)) return drop();
            trap = true;
        } else if (fi.reserved) {
            if (low == 1) return drop();
            if (!(special & 1) && !(eap_port && fi.type == kEapol)) return drop();
            trap = true;
        } else if (eap_port && fi.type == kEapol) {
            trap = true;
        } else if (fi.da == kReservedBase + 0x21 && ((val(r.vctrl4, 0) >> 5) & 1)) {
            trap = true;
        } else if (fi.da == kReservedBase + 0x20 && ((val(r.vctrl4, 0) >> 4) & 1)) {
            trap = true;
        } else if (is_igmp && (((gmng >> 3) & 1) || (((gmng >> 2) & 1) && (fi.da >> 24) == 0x01005E))) {
            trap = true;
        } else if (vid_violation) {
            trap = true;
        }
        if (trap) {
            emit(kCpuPort, fi, fi.reserved && !v_tag, out);
            return;
        }
    }
    if (stp != kStpForwarding) return drop();

    // Destination look-up.
    const uint64_t newctl = val(r.new_control, 0);
    uint32_t dest = 0;
    bool flooded = false;
    unsigned rate_class;  // bit of the packet-type mask of the rate controller
    if (fi.da == kBroadcast) {
        dest = kAllPortsMask;
        flooded = true;
        rate_class = 0x04;
    } else if ((fi.da >> 40) & 1) {
        rate_class = 0x10;
        const bool mp = (val(r.garlcfg, 0) >> 4) & 1;
        int idx = (newctl & 1) ? arl_lookup(fi.da, fi.vid) : -1;
        if (mp && fi.da == (val(r.grpaddr1, 0) & kMac48)) {
            dest = static_cast<uint32_t>(val(r.portvec1, 0)) & kAllPortsMask;
            rate_class = 0x02;
        } else if (mp && fi.da == (val(r.grpaddr2, 0) & kMac48)) {
            dest = static_cast<uint32_t>(val(r.portvec2, 0)) & kAllPortsMask;
            rate_class = 0x02;
        } else if (idx >= 0 && arl_[idx].multicast()) {
            unsigned mi = static_cast<unsigned>((arl_[idx].entry >> 48) & 0xFF);
            dest = marl_valid(mi) ? marl_pbmp(mi) : 0;
            rate_class = 0x02;
        } else {
            flooded = true;
            dest = ((newctl >> 7) & 1) ? static_cast<uint32_t>(val(r.mlf_map, 0)) & kAllPortsMask : kAllPortsMask;
        }
        if (fi.reserved) rate_class = 0x20;
    } else {
        int idx = arl_lookup(fi.da, fi.vid);
        if (idx >= 0) {
            dest = 1u << arl_[idx].port();
            rate_class = 0x01;
            if (arl_[idx].port() == in) return;  // the destination sits behind the receiving port
        } else {
            flooded = true;
            dest = ((newctl >> 6) & 1) ? static_cast<uint32_t>(val(r.ulf_map, 0)) & kAllPortsMask : kAllPortsMask;
            rate_class = 0x08;
        }
    }
    if (flooded) {
        // The management port takes flooded frames only of the kinds it accepts.
        uint64_t mii = val(r.mii_pctl, 0);
        unsigned bit = kind == FrameKind::Broadcast ? 2 : kind == FrameKind::Multicast ? 3 : 4;
        if (!((mii >> bit) & 1) || !mgmt) dest &= ~(1u << kCpuPort);
        dest &= members;
    } else if (fi.vlan_on) {
        dest &= members | (1u << kCpuPort);
    }
    dest &= static_cast<uint32_t>(val(r.port_vlan, in)) & kAllPortsMask;
    uint32_t prot = static_cast<uint32_t>(val(r.protected_sel, 0)) & kAllPortsMask;
    if ((prot >> in) & 1) dest &= ~prot;
    dest &= ~(1u << in);

    // Ingress rate control: bucket 0 for the packet types of the common
    // mask, bucket 1 (storm control) for the kinds the port suppresses.
    const uint64_t irc = val(r.port_irc, in);
    if ((irc >> 22) & 1) {
        const uint64_t comm = val(r.comm_irc, 0);
        bool b0 = (comm & 0x3F & rate_class) != 0;
        uint64_t sup = in < 16 ? val(r.sup0, 0) >> (4 * in) : val(r.sup1, 0) >> (4 * (in - 16));
        bool b1 = ((sup >> 3) & 1) && ((((sup >> 2) & 1) && kind == FrameKind::Broadcast) ||
                                       (((sup >> 1) & 1) && kind == FrameKind::Multicast) ||
                                       ((sup & 1) && rate_class == 0x08));
        bool ok0 = !b0 || bucket_take(irc0_[in], irc & 0xFF, (irc >> 8) & 7, wire, false);
        bool ok1 = !b1 || bucket_take(irc1_[in], (irc >> 11) & 0xFF, (irc >> 19) & 7, wire, false);
        if (!ok0 || !ok1) return drop();
        if (b0) bucket_take(irc0_[in], irc & 0xFF, (irc >> 8) & 7, wire, true);
        if (b1) bucket_take(irc1_[in], (irc >> 11) & 0xFF, (irc >> 19) & 7, wire, true);
    }

    // Trunks: a frame never returns into the trunk it came from, and a
    // trunk takes it on one member chosen by the address hash.
    const uint64_t tg = val(r.trunk_glob, 0);
    uint32_t groups[3] = {0, 0, 0};
    if ((tg >> 1) & 1) {
        uint64_t g0 = val(r.trunk0, 0), g1 = val(r.trunk1, 0);
        if ((g0 >> 27) & 1) groups[0] = static_cast<uint32_t>(g0 & 0xFFFFFF);
        if ((g1 >> 27) & 1) groups[1] = static_cast<uint32_t>(g1 & 0xFFFFFF);
    }
    if (tg & 1) groups[2] = (1u << 25) | (1u << 26);
    for (uint32_t members_t : groups) {
        if (!members_t) continue;
        if ((members_t >> in) & 1) {
            dest &= ~members_t;
            continue;
        }
        if (!(dest & members_t)) continue;
        uint32_t live = 0;
        for (unsigned p = 0; p < kNumPorts; ++p)
            if (((members_t >> p) & 1) && port_status(p).link) live |= 1u << p;
        dest &= ~members_t;
        if (!live) continue;
        unsigned seed = (tg >> 3) & 3;
        uint64_t key = seed == 1 ? fi.sa : seed == 2 ? fi.da : (fi.da ^ fi.sa);
        unsigned h = 0;
        for (int i = 0; i < 6; ++i) h ^= static_cast<unsigned>((key >> (8 * i)) & 0xFF);
        unsigned pick = h % static_cast<unsigned>(std::popcount(live));
        for (unsigned p = 0; p < kNumPorts; ++p)
            if ((live >> p) & 1) {
                if (pick-- == 0) {
                    dest |= 1u << p;
                    break;
                }
            }
    }

    // Egress spanning-tree states.
    for (unsigned p = 0; p < kNumPorts; ++p)
        if (((dest >> p) & 1) && stp_state(p, fi.vid) != kStpForwarding) dest &= ~(1u << p);

    // Mirroring.
    const uint64_t cap_ctl = val(r.mirctl, 0);
    if ((cap_ctl >> 31) & 1) {
        uint32_t capmask = static_cast<uint32_t>(cap_ctl & kAllPortsMask);
        unsigned cap = capmask ? static_cast<unsigned>(std::countr_zero(capmask)) : kNumPorts;
        if (cap < kNumPorts && ((cap_ctl >> 30) & 1)) dest &= ~(1u << cap);  // the capture port takes copies only
        uint64_t ig = val(r.igmirctl, 0);
        if (cap < kNumPorts && cap != in && ((ig >> in) & 1) && !((dest >> cap) & 1)) {
            unsigned fl = (ig >> 30) & 3;
            uint64_t mac = val(r.igmirmac, 0) & kMac48;
            // The ingress filter compares the upper three address bytes.
            uint64_t hi = mac & 0xFFFFFF000000ull;
            bool match = fl == 1 ? (fi.da & 0xFFFFFF000000ull) == hi : fl == 2 ? (fi.sa & 0xFFFFFF000000ull) == hi : true;
            if (match && ((ig >> 29) & 1)) {
                unsigned div = static_cast<unsigned>(val(r.igmirdiv, 0) & 0x3FF);
                match = (in_mirror_div_++ % (div ? div : 1)) == 0;
            }
            if (match) mirror_copy(cap, std::vector<uint8_t>(f, f + n), in, out);
        }
    }

    for (unsigned p = 0; p < kNumPorts; ++p)
        if ((dest >> p) & 1) emit(p, fi, false, out);
}

}  // namespace sim
