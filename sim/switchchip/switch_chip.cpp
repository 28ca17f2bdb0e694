/*
 * Simulates the switch chip at register level, so that drivers can run against it over SPI or the
 * external-bus window. Bit-banged SPI transactions, window commands and direct calls meet in
 * reg_read_locked and reg_write_locked, which send pages 0x10 to 0x2A to the PHY models and other
 * addresses to register slots. slot_value and slot_store add the side effects: clear on read, and
 * command bits that work on the address table, the table memories or the counters. Port status is
 * worked out from PHY, override and control registers and cached by generation counters. State is
 * shared under one recursive mutex, which callers of the methods ending in _locked must already
 * hold.
 */
#include "sim/switchchip/switch_chip.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "sim/switchchip/fields.h"

namespace sim {

using namespace switchchip;

namespace {

// The 8-byte case stands apart because shifting a 64-bit value by 64 is undefined. A length of 2
// gives 0xFFFF.
uint64_t len_mask(unsigned len) { return len >= 8 ? ~0ull : ((1ull << (8 * len)) - 1); }

// CRC-16/CCITT-FALSE, a byte at a time (every frame hashes its addresses).
constexpr std::array<uint16_t, 256> kCrc16Table = [] {
    // Entry i is what remains of byte i after its eight bits have been shifted through the
    // polynomial. Byte 1 starts as 0x0100, reaches 0x8000 after seven shifts, and the eighth
    // pushes the bit out and leaves 0x1021.
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i << 8);
        for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
        t[i] = c;
    }
    return t;
}();

// Upper hash part: CRC over VLAN id and MAC bits 47-12, the 48 bits
// (six bytes, most significant first) that lead the 60-bit key.
uint16_t arl_crc(uint64_t mac, uint16_t vid) {
    // MAC bits 11-0 stay out of the CRC on purpose: arl_hash XORs them in afterwards, so mem_write
    // can get them back from a bucket number and this CRC.
    const uint64_t key = (static_cast<uint64_t>(vid & 0xFFF) << 36) | ((mac & kMac48) >> 12);
    uint16_t crc = 0xFFFF;
    for (int i = 5; i >= 0; --i) {
        const uint8_t b = static_cast<uint8_t>(key >> (8 * i));
        crc = static_cast<uint16_t>((crc << 8) ^ kCrc16Table[((crc >> 8) ^ b) & 0xFF]);
    }
    return crc;
}
}  // namespace

// ---------------------------------------------------------------------------
// Construction and reset

SwitchChip::SwitchChip(std::function<void(bool)> drive_miso) : drive_miso_(std::move(drive_miso)), window_(*this) {
    // Only the first byte address of a register is entered here. An access that starts in the
    // middle of a register finds -1, the same as an address with no register.
    by_addr_.assign(65536, -1);
    first_slot_.resize(kNumRegDefs);
    for (size_t d = 0; d < kNumRegDefs; ++d) {
        // The instances of one definition take consecutive slots, which lets val() and
        // slot_by_name reach instance i as first_slot_ plus i.
        first_slot_[d] = static_cast<uint32_t>(slots_.size());
        for (unsigned i = 0; i < kRegDefs[d].count; ++i) {
            uint16_t a = reg_instance_addr(kRegDefs[d], i);
            by_addr_[a] = static_cast<int32_t>(slots_.size());
            slots_.push_back(Slot{static_cast<uint16_t>(d), static_cast<uint8_t>(i), a});
        }
    }
    values_.assign(slots_.size(), 0);
    for (unsigned p = kFirstGePort; p < kNumPorts; ++p) phys_[p].set_model(PhyModel::Ge5482, 1);
    // The management port is wired to the CPU's MAC: always linked at 100 full.
    LinkPartner imp;
    imp.present = true;
    imp.abilities = kAb100Full | kAbPause;
    phys_[kCpuPort].set_partner(imp);
    // Has to come last: it fills the values by walking slots_, and it takes the link baseline,
    // which must already include the management port's partner.
    reset();
}

SwitchChip::~SwitchChip() = default;

// Brings registers, PHYs and tables to their power-on state. Injected faults, the SPI ready delay
// and the write watch are not touched, so a test's setup outlives a reset. arl_maybe_ isn't
// cleared either; the search drops bits that no longer point at a valid entry.
void SwitchChip::reset() {
    std::lock_guard<std::recursive_mutex> g(mu_);
    // Makes the cached port status stale before link_bitmap() reads it further down.
    ++reg_gen_;
    for (size_t s = 0; s < slots_.size(); ++s) values_[s] = kRegDefs[slots_[s].def].reset;
    for (auto& ph : phys_) ph.reset();
    arl_.fill(ArlEntry{});
    vlan_.fill(0);
    marl_.fill(0);
    mspt_.fill(0);
    for (auto& t : stsec_mac_) t.fill(0);
    for (auto& t : stsec_cnt_) t.fill(0);
    gen_other_.clear();
    search_active_ = false;
    search_cursor_ = 0;
    // Taken after registers and PHYs are reset, so that the reset itself doesn't show up as a link
    // change.
    link_seen_ = link_bitmap();
    link_changes_ = 0;
    win_.fill(0);
    age_base_ = plat_ticks();
    irc0_.fill(Bucket{});
    irc1_.fill(Bucket{});
    erc_.fill(Bucket{});
    in_mirror_div_ = out_mirror_div_ = 0;
    // If the select line is still held low, the next gpio_changed sees a fresh selection and
    // starts a new transaction.
    spi_sel_ = false;
    spi_op_ = SpiOp::None;
    spi_page_ = 0;
    if (drive_miso_) drive_miso_(false);
}

// ---------------------------------------------------------------------------
// Register file

int SwitchChip::slot_at(uint8_t page, uint8_t offset) const { return by_addr_[(page << 8) | offset]; }

// Gigabit registers accept a port number or a plain instance: 26 and 1 both mean the second copy.
// For the management port's registers the instance is ignored. An unknown name or an instance past
// the last one gives -1.
int SwitchChip::slot_by_name(const char* name, unsigned instance) const {
    int d = reg_find(name);
    if (d < 0) return -1;
    const RegDef& def = kRegDefs[d];
    unsigned i = instance;
    if (def.kind == RegKind::GePort) i = instance >= kFirstGePort ? instance - kFirstGePort : instance;
    if (def.kind == RegKind::CpuPort) i = 0;
    if (i >= def.count) return -1;
    return static_cast<int>(first_slot_[d] + i);
}

// Raw access without a range check: idx must be a valid index in kRegDefs and inst below its
// count. Writing through it bypasses slot_store, so no command runs and reg_gen_ doesn't move.
uint64_t& SwitchChip::val(int idx, unsigned inst) { return values_[first_slot_[idx] + inst]; }
uint64_t SwitchChip::val(int idx, unsigned inst) const { return values_[first_slot_[idx] + inst]; }

// Returns 0 where no register starts. window_command relies on that to tell a missing register
// from a real one. PHY registers are two bytes wide and start at even offsets below 0x40.
unsigned SwitchChip::reg_length(uint8_t page, uint8_t offset) const {
    if (page >= 0x10 && page < 0x10 + kNumPorts) return (offset < 0x40 && !(offset & 1)) ? 2 : 0;
    int s = slot_at(page, offset);
    return s < 0 ? 0 : kRegDefs[slots_[s].def].len;
}

// Shows the link after software overrides, not the bare PHY link. Needs mu_ held, because it may
// refill the status cache.
uint32_t SwitchChip::link_bitmap() const {
    uint32_t m = 0;
    for (unsigned p = 0; p < kNumPorts; ++p)
        if (port_status_locked(p).link) m |= 1u << p;
    return m;
}

// Returns a copy, since the cached status may change as soon as the lock is released.
SwitchChip::PortStatus SwitchChip::port_status(unsigned port) const {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return port_status_locked(port);
}

// Every frame asks for the status of the ports it passes; it is worked out
// again only after a register store or a change of the port's PHY.
const SwitchChip::PortStatus& SwitchChip::port_status_locked(unsigned port) const {
    static const PortStatus kNone;
    if (port >= kNumPorts) return kNone;
    StatusCache& c = status_cache_[port];
    // Both counters must match. Register stores move reg_gen_, while PHY accesses and changes of
    // partner, cable or model move the PHY's own generation. Code that changes a value used below
    // without moving one of them would leave an old status in use.
    if (c.reg_gen == reg_gen_ && c.phy_gen == phys_[port].generation()) return c.status;
    c.status = port_status_uncached(port);
    c.reg_gen = reg_gen_;
    c.phy_gen = phys_[port].generation();
    return c.status;
}

// Starts from what the PHY resolved, lets the override register of the port's class replace it,
// then adds the transmit, receive and spanning-tree settings from that class's control register.
SwitchChip::PortStatus SwitchChip::port_status_uncached(unsigned port) const {
    const Regs& r = regs();
    PortStatus st;
    const Phy& ph = phys_[port];
    st.link = ph.link_up();
    st.speed = ph.speed();
    st.full_duplex = ph.full_duplex();
    st.pause = ph.pause();
    uint64_t ctl;
    if (port < kCpuPort) {
        namespace ovf = fld::STS_OVERRIDE_P;
        uint64_t ov = val(r.STS_OVERRIDE_P, port);
        if (ovf::SW_ORD(ov)) {
            // The 10/100 overrides are active low: a set bit means link
            // down, half duplex, 10 Mb/s.
            st.link = !ovf::LINK_STS(ov);
            st.full_duplex = !ovf::DUPLX_MODE(ov);
            st.speed = ovf::SPEED_R(ov) ? 10 : 100;
            st.pause = ovf::FLOW_CNTL(ov);
        }
        ctl = val(r.TH_PCTL, port);
    } else if (port == kCpuPort) {
        namespace ovf = fld::STS_OVERRIDE_P24;
        uint64_t ov = val(r.STS_OVERRIDE_P24, 0);
        if (ovf::MII_SW_OR(ov)) {
            st.link = ovf::MII_LINK(ov);
            st.full_duplex = ovf::MII_FDX(ov);
            st.speed = ovf::MII_SPD(ov) ? 100 : 10;
            st.pause = ovf::LP_FLOW_CTRL(ov);
        }
        ctl = val(r.MII_PCTL, 0);
    } else {
        namespace ovf = fld::STS_OVERRIDE_GP;
        uint64_t ov = val(r.STS_OVERRIDE_GP, port - kFirstGePort);
        // Link has its own enable bit here, apart from the one for speed, duplex and pause.
        // Forcing the link alone leaves the PHY's speed and duplex in place.
        if (ovf::SW_ORD(ov)) st.link = ovf::LINK_STS(ov);
        if (ovf::EN_STS_OVERRIDE(ov)) {
            uint64_t sp = ovf::GIGA_SPEED(ov);
            st.speed = sp == 2 ? 1000 : sp == 1 ? 100 : 10;
            st.full_duplex = ovf::DUPLX_MODE(ov);
            st.pause = ovf::TXFLOW_CNTL(ov) || ovf::RXFLOW_CNTL(ov);
        }
        ctl = val(r.G_PCTL, port - kFirstGePort);
    }
    // Only pause is dropped with the link. Speed and duplex stay, because derived_status still
    // reports them for a port whose PHY has link while the override holds it down.
    if (!st.link) st.pause = false;
    st.tx_enabled = !fld::PCTL::MITX_DIS(ctl);
    st.rx_enabled = !fld::PCTL::MIRX_DIS(ctl);
    st.stp_state = static_cast<uint8_t>(fld::PCTL::MISTP_STATE(ctl));
    return st;
}

// Status registers computed from the ports. The speed and duplex summaries
// follow what the chip's scan of the PHY resolved: a port whose link the
// software override still holds down shows its PHY's speed and duplex, as
// link scan reads them to report a link coming up before it lifts the
// override.
uint64_t SwitchChip::derived_status(int def) const {
    const Regs& r = regs();
    uint64_t v = 0;
    for (unsigned p = 0; p < kNumPorts; ++p) {
        const PortStatus& st = port_status_locked(p);
        const bool resolved = st.link || phys_[p].link_up();
        if (def == r.LNKSTS) {
            if (st.link) v |= 1ull << p;
        } else if (def == r.DUPSTS) {
            if (resolved && st.full_duplex) v |= 1ull << p;
        } else if (def == r.SPDSTS) {
            if (!resolved) continue;
            if (p < kFirstGePort) {
                // One bit per port here: set for 100 Mb/s, clear for 10 Mb/s as well as for a port
                // without link.
                if (st.speed >= 100) v |= 1ull << p;
            } else {
                uint64_t code = st.speed == 1000 ? 2 : st.speed == 100 ? 1 : 0;
                // Ports 0-24 fill bits 0-24 and the gigabit ports follow with two bits each: 2 x
                // 25 - 25 puts port 25 at bits 25-26, and port 26 lands at bits 27-28. Port 26 at
                // 1000 Mb/s thus gives 2 << 27.
                v |= code << (2 * p - 25);
            }
        } else if (def == r.PAUSESTS) {
            // Uses the same layout as the speed summary. A gigabit port with pause sets both of
            // its bits, so port 25 adds 3 << 25.
            if (!st.pause) continue;
            if (p < kFirstGePort)
                v |= 1ull << p;
            else
                v |= 3ull << (2 * p - 25);
        }
    }
    return v;
}

// The value without side effects, for dumps and tests. The four status summaries are computed on
// the spot, so whatever values_ holds for them is never seen here.
uint64_t SwitchChip::slot_peek(int slot) const {
    const Regs& r = regs();
    int d = slots_[slot].def;
    if (d == r.LNKSTS || d == r.SPDSTS || d == r.DUPSTS || d == r.PAUSESTS) return derived_status(d);
    // Changes already latched plus those since the last look, without clearing either.
    if (d == r.LNKSTSCHG) return link_changes_ | (link_bitmap() ^ link_seen_);
    return values_[slot];
}

uint64_t SwitchChip::slot_value(int slot, bool side_effects) {
    const Regs& r = regs();
    int d = slots_[slot].def;
    if (!side_effects) return slot_peek(slot);
    if (d == r.LNKSTS || d == r.LNKSTSCHG) {
        uint32_t now = link_bitmap();
        // Reading LNKSTS moves the baseline too, so the difference must be latched first or the
        // next LNKSTSCHG read would miss it. The comparison sees only the net change: a link that
        // went down and came back between two looks leaves no bit.
        link_changes_ |= now ^ link_seen_;
        link_seen_ = now;
        if (d == r.LNKSTSCHG) {
            uint64_t v = link_changes_;
            link_changes_ = 0;  // clear on read
            return v;
        }
        return now;
    }
    if (d == r.ARLA_SRCH_RSLT) {
        // Kept before the search moves on, which overwrites this register. ARLA_SRCH_RSLT_VID and
        // ARLA_SRCH_ADR are replaced along with it, so a driver has to read those two before the
        // result.
        uint64_t v = values_[slot];
        if (search_active_) arl_search_next();  // reading a result fetches the next one
        return v;
    }
    return slot_peek(slot);
}

// Takes the whole new register value. Bytes the caller didn't supply must already be merged in, as
// reg_write_locked does.
void SwitchChip::slot_store(int slot, uint64_t v) {
    const Regs& r = regs();
    const int d = slots_[slot].def;
    const RegDef& def = kRegDefs[d];
    v &= len_mask(def.len);
    // Read-only registers: status, straps, identification, counters, search results.
    if (d == r.LNKSTS || d == r.LNKSTSCHG || d == r.SPDSTS || d == r.DUPSTS || d == r.PAUSESTS || d == r.BIST_STS ||
        d == r.STRAP_STS || d == r.CHIP_REVID || d == r.ARLA_SRCH_ADR || d == r.ARLA_SRCH_RSLT || d == r.ARLA_SRCH_RSLT_VID ||
        def.kind == RegKind::Counter)
        return;
    // Bit 7 starts the command and is stored as 0, because the work is done before the write
    // returns. Writing 0x81 leaves 0x01 in the register and runs a read; 0x80 runs a write.
    if (d == r.ARLA_RWCTL) {
        values_[slot] = v & ~0x80ull;
        if (v & 0x80) arl_command(v & 0x01);
        return;
    }
    if (d == r.ARLA_SRCH_CTL) {
        // The written value isn't stored: arl_search_next sets the control register itself, to
        // 0x81 with a result ready or to 0 when the table holds no valid entry.
        if (v & 0x80) {
            search_active_ = true;
            search_cursor_ = 0;
            arl_search_next();
        } else {
            search_active_ = false;
            values_[slot] = 0;
        }
        return;
    }
    if (d == r.MST_CON) {
        values_[slot] = v & ~0x80ull;
        if (v & 0x80) fast_age(static_cast<uint8_t>(v));
        return;
    }
    if (d == r.GENMEM_CTL) {
        values_[slot] = v & ~0x80ull;
        if (v & 0x80) genmem_command(v & 0x01);
        return;
    }
    if (d == r.GMNGCFG) {
        // Unlike the command bits above, bit 0 stays set until software writes it back to 0. Every
        // write that has it set clears the counters again.
        values_[slot] = v;
        if (v & 0x01) clear_counters();
        return;
    }
    if (d == r.ARLA_ENTRY0 || d == r.ARLA_ENTRY1) v &= ~(1ull << 56);  // reserved bit
    values_[slot] = v;
    if (d == r.MAC_SEC_CON4) {
        // SW_SA_CNT_RST: every port whose bit is written 1 restarts its
        // count of learnt addresses.
        for (unsigned p = 0; p < kCpuPort; ++p)
            if ((v >> p) & 1) val(r.PORT_SA_CNT, p) = 0;
    }
}

// No timers run and nothing is cleared. On a PHY page the whole 16-bit register comes back for
// either of its two byte offsets.
uint64_t SwitchChip::reg_peek(uint8_t page, uint8_t offset) const {
    std::lock_guard<std::recursive_mutex> g(mu_);
    if (page >= 0x10 && page < 0x10 + kNumPorts) return offset < 0x40 ? phys_[page - 0x10].peek(offset / 2) : 0;
    int s = slot_at(page, offset);
    return s < 0 ? 0 : slot_peek(s);
}

// Due timers run before the access, so the value read already reflects them.
void SwitchChip::reg_read(uint8_t page, uint8_t offset, uint8_t* buf, unsigned len) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    run_timers_locked();
    reg_read_locked(page, offset, buf, len);
}

void SwitchChip::reg_write(uint8_t page, uint8_t offset, const uint8_t* buf, unsigned len) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    run_timers_locked();
    reg_write_locked(page, offset, buf, len);
}

void SwitchChip::reg_read_locked(uint8_t page, uint8_t offset, uint8_t* buf, unsigned len) {
    len = std::min(len, 8u);
    // Cleared first, so that missing registers and bytes past a register's end read as 0.
    std::memset(buf, 0, len);
    if (page >= 0x10 && page < 0x10 + kNumPorts) {
        Phy& ph = phys_[page - 0x10];
        for (unsigned i = 0; i < len;) {
            unsigned o = offset + i;
            if (o >= 0x40) break;
            // One PHY read serves both bytes. Reads have side effects, so fetching the halves
            // separately could lose latched bits. A 4-byte read at offset 2 reads registers 1 and
            // 2 once each.
            uint16_t r = ph.read(o / 2);
            if (o & 1) {
                buf[i++] = static_cast<uint8_t>(r >> 8);
            } else {
                buf[i++] = static_cast<uint8_t>(r);
                if (i < len) buf[i++] = static_cast<uint8_t>(r >> 8);
            }
        }
        return;
    }
    int s = slot_at(page, offset);
    if (s < 0) return;
    uint64_t v = slot_value(s, true);
    unsigned n = std::min(len, static_cast<unsigned>(kRegDefs[slots_[s].def].len));
    // Bytes go out least significant first, and reg_write_locked takes them in the same order.
    for (unsigned i = 0; i < n; ++i) buf[i] = static_cast<uint8_t>(v >> (8 * i));
}

void SwitchChip::set_write_watch(WriteWatch watch) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    write_watch_ = std::move(watch);
}

void SwitchChip::reg_write_locked(uint8_t page, uint8_t offset, const uint8_t* buf, unsigned len) {
    len = std::min(len, 8u);
    // Moved on for every write, even one that is lost or goes to a PHY. That costs at most a
    // needless recalculation of port status.
    ++reg_gen_;
    // Called with mu_ held and before the value is stored, so a watch that peeks at the register
    // still sees the old contents.
    if (write_watch_) write_watch_(page, offset, len);
    if (page >= 0x10 && page < 0x10 + kNumPorts) {
        Phy& ph = phys_[page - 0x10];
        for (unsigned i = 0; i < len;) {
            unsigned o = offset + i;
            if (o >= 0x40) break;
            unsigned r = o / 2;
            // Peeked rather than read, so that merging a single byte doesn't set off the PHY's
            // read side effects. One byte written at offset 5 replaces the high half of register 2
            // and keeps the low half.
            uint16_t v = ph.peek(r);
            if (o & 1) {
                v = static_cast<uint16_t>((v & 0x00FF) | (buf[i++] << 8));
            } else {
                v = static_cast<uint16_t>((v & 0xFF00) | buf[i++]);
                if (i < len) v = static_cast<uint16_t>((v & 0x00FF) | (buf[i++] << 8));
            }
            ph.write(r, v);
        }
        return;
    }
    int s = slot_at(page, offset);
    if (s < 0) return;  // nothing at this address: the write is lost, as on the chip
    const RegDef& def = kRegDefs[slots_[s].def];
    unsigned n = std::min(len, static_cast<unsigned>(def.len));
    // A write shorter than the register keeps the upper bytes: two bytes sent to a 4-byte register
    // change bits 15-0 only.
    uint64_t v = values_[s];
    for (unsigned i = 0; i < n; ++i) {
        v &= ~(0xFFull << (8 * i));
        v |= static_cast<uint64_t>(buf[i]) << (8 * i);
    }
    slot_store(s, v);
}

uint64_t SwitchChip::reg(const char* name, unsigned instance) const {
    std::lock_guard<std::recursive_mutex> g(mu_);
    int s = slot_by_name(name, instance);
    return s < 0 ? 0 : slot_peek(s);
}

// Puts the value straight into the slot, past slot_store: read-only registers are accepted and
// command bits start nothing. The computed status summaries ignore what is stored here.
void SwitchChip::set_reg(const char* name, unsigned instance, uint64_t value) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    int s = slot_by_name(name, instance);
    ++reg_gen_;
    if (s >= 0) values_[s] = value & len_mask(kRegDefs[slots_[s].def].len);
}

// ---------------------------------------------------------------------------
// Ports

Phy& SwitchChip::phy(unsigned port) { return phys_[std::min(port, kNumPorts - 1)]; }

// reg_gen_ needn't move, since set_partner moves the PHY's generation.
void SwitchChip::set_link_partner(unsigned port, const LinkPartner& p) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    if (port < kNumPorts) phys_[port].set_partner(p);
}

void SwitchChip::set_link(unsigned port, bool up, unsigned speed, bool full_duplex) {
    // Builds a whole new partner, so earlier fibre, crossed or both-media settings of the port are
    // lost. It negotiates and offers one speed and duplex plus pause; a speed other than 1000 or
    // 100 is taken as 10. What the port ends up with still depends on its PHY.
    LinkPartner p;
    p.present = up;
    p.autoneg = true;
    uint32_t ab = 0;
    if (speed == 1000) ab = full_duplex ? kAb1000Full : kAb1000Half;
    else if (speed == 100) ab = full_duplex ? kAb100Full : kAb100Half;
    else ab = full_duplex ? kAb10Full : kAb10Half;
    p.abilities = ab | kAbPause;
    set_link_partner(port, p);
}

void SwitchChip::set_cable(unsigned port, const Cable& c) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    if (port < kNumPorts) phys_[port].set_cable(c);
}

void SwitchChip::set_ge_phy(unsigned port, PhyModel model, uint8_t revision, bool fibre_capable) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    // Only ports 25 and 26 can change model; a call for another port does nothing.
    if (port < kFirstGePort || port >= kNumPorts) return;
    phys_[port].set_model(model, revision);
    phys_[port].set_fibre_capable(fibre_capable);
}

// ---------------------------------------------------------------------------
// Faults

void SwitchChip::inject_spi_busy(int count) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    // A positive count is used up one per status read, a negative one never runs out, and 0
    // switches the fault off. The other two injected faults count the same way.
    fault_spi_busy_ = count;
}
void SwitchChip::inject_spi_no_ready(int count) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    // Counted per fast-read transaction, not per byte polled.
    fault_spi_no_ready_ = count;
}
void SwitchChip::set_spi_ready_delay(unsigned bytes) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    // Number of zero bytes a fast read sends before its ready byte.
    spi_ready_delay_ = bytes;
}
void SwitchChip::inject_window_timeout(int count) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    // Counted per read or write command; a cancel doesn't use one up.
    fault_window_timeout_ = count;
}

// ---------------------------------------------------------------------------
// SPI slave: clock polarity 1, phase 1. The chip samples its data line on
// the rising clock edge and changes its own output on the falling edge.

void SwitchChip::gpio_changed(uint32_t out, uint32_t outen) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    // A line nobody drives is pulled up.
    auto level = [&](uint32_t bit) { return (outen & bit) ? (out & bit) != 0 : true; };
    // Select is active low, so a select line nobody drives leaves the chip unselected.
    bool sel = !level(kGpioSelect);
    bool clk = level(kGpioClock);
    bool mosi = level(kGpioMosi);
    // Select is handled before the clock, so that when both change in one call the transaction
    // starts with fresh counters before its first clock edge is looked at.
    if (sel && !spi_sel_) {
        spi_sel_ = true;
        spi_begin();
    } else if (!sel && spi_sel_) {
        spi_sel_ = false;
        spi_end();
    }
    if (spi_sel_ && clk != spi_clk_) {
        if (clk) {
            // Bits arrive most significant first. The eighth rising edge hands the byte to
            // spi_byte, so a reply prepared there is ready for the falling edge that follows.
            spi_rx_ = static_cast<uint8_t>((spi_rx_ << 1) | (mosi ? 1 : 0));
            if (++spi_bit_ == 8) {
                spi_bit_ = 0;
                spi_byte(spi_rx_);
            }
        } else {
            // A new output byte is fetched only at a byte boundary. Each falling edge then puts
            // out the bit the master samples on the next rising edge, bit 7 first.
            if (spi_bit_ == 0) spi_tx_ = spi_next_out();
            if (drive_miso_) drive_miso_((spi_tx_ >> (7 - spi_bit_)) & 1);
        }
    }
    // Tracked even while unselected; otherwise the first call after selection could mistake an old
    // clock level for an edge.
    spi_clk_ = clk;
}

// Clears the state of one transaction. spi_page_ is left alone, because the page is set in one
// transaction and used by later ones.
void SwitchChip::spi_begin() {
    spi_bit_ = 0;
    spi_nbytes_ = 0;
    spi_rx_ = spi_tx_ = 0;
    spi_op_ = SpiOp::None;
    spi_wdata_.clear();
    spi_rpos_ = 0;
    spi_ready_sent_ = false;
    spi_no_ready_ = false;
    spi_delay_left_ = 0;
}

void SwitchChip::spi_end() {
    // Writes take effect only when select is released, since that is when their length is known.
    // Three bytes mean opcode, offset and at least one data byte, so spi_wdata_[0] exists. The
    // bytes 0x61 0xFF 0x05 select page 5; a write to offset 0xFE is dropped.
    if (spi_op_ == SpiOp::NormalWrite && spi_nbytes_ >= 3) {
        if (spi_offset_ == 0xFF) {
            spi_page_ = spi_wdata_[0];
        } else if (spi_offset_ != 0xFE) {
            reg_write_locked(spi_page_, spi_offset_, spi_wdata_.data(), static_cast<unsigned>(spi_wdata_.size()));
        }
    }
    spi_op_ = SpiOp::None;
    if (drive_miso_) drive_miso_(false);  // released: the line is pulled low
}

void SwitchChip::spi_byte(uint8_t b) {
    if (spi_nbytes_ == 0) {
        unsigned chip_id = (b >> 1) & 7;
        // The mask leaves out the chip id in bits 3-1. 0x62 therefore matches a normal read first,
        // but its chip id of 1 turns it into Ignore below.
        if ((b & 0xF1) == 0x60) spi_op_ = SpiOp::NormalRead;
        else if ((b & 0xF1) == 0x61) spi_op_ = SpiOp::NormalWrite;
        else if ((b & 0xF1) == 0x10) spi_op_ = SpiOp::FastRead;
        else spi_op_ = SpiOp::Ignore;
        if (chip_id != 0) spi_op_ = SpiOp::Ignore;  // only chip id 0 is fitted
    } else if (spi_nbytes_ == 1) {
        spi_offset_ = b;
        if (spi_op_ == SpiOp::NormalRead || spi_op_ == SpiOp::FastRead) {
            // Offsets 0xFE and 0xFF are special for normal reads only: they give the SPI status
            // and the current page. A fast read treats them as ordinary register offsets.
            if (spi_op_ == SpiOp::NormalRead && b == 0xFE) {
                spi_status_ = 0x00;
                if (fault_spi_busy_ != 0) {
                    spi_status_ = 0x04;
                    if (fault_spi_busy_ > 0) --fault_spi_busy_;
                }
            } else if (spi_op_ == SpiOp::NormalRead && b == 0xFF) {
                spi_status_ = spi_page_;
            } else {
                // The register is read once, when its offset arrives. Side effects such as clear
                // on read happen then, however many data bytes the master goes on to clock out.
                reg_read_locked(spi_page_, b, spi_rdata_.data(), 8);
            }
            if (spi_op_ == SpiOp::FastRead) {
                spi_delay_left_ = spi_ready_delay_;
                if (fault_spi_no_ready_ != 0) {
                    // Remembered for the whole transaction: the ready byte never comes, and the
                    // master has to give up and release select.
                    spi_no_ready_ = true;
                    if (fault_spi_no_ready_ > 0) --fault_spi_no_ready_;
                }
            }
        }
    } else if (spi_op_ == SpiOp::NormalWrite && spi_wdata_.size() < 8) {
        // Data bytes past the eighth are dropped, as no register is longer.
        spi_wdata_.push_back(b);
    }
    ++spi_nbytes_;
}

// Gives the byte to shift out next. Opcode and offset must be in first, so the first two bytes of
// a transaction are always 0.
uint8_t SwitchChip::spi_next_out() {
    if (spi_nbytes_ < 2) return 0;
    switch (spi_op_) {
        case SpiOp::NormalRead:
            // The status was captured when the offset arrived, so clocking more bytes repeats it.
            // Polling for a change takes a new transaction.
            if (spi_offset_ == 0xFE || spi_offset_ == 0xFF) return spi_status_;
            return spi_rpos_ < 8 ? spi_rdata_[spi_rpos_++] : 0;
        case SpiOp::FastRead:
            // Zero bytes come first, then 0x01, then the data. With a ready delay of 2 the master
            // sees 00 00 01 followed by the register's first byte.
            if (!spi_ready_sent_) {
                if (spi_no_ready_) return 0;
                if (spi_delay_left_ > 0) {
                    --spi_delay_left_;
                    return 0;
                }
                spi_ready_sent_ = true;
                return 0x01;
            }
            return spi_rpos_ < 8 ? spi_rdata_[spi_rpos_++] : 0;
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// External-bus window

uint32_t SwitchChip::Window::read(uint32_t offset, unsigned width) { return chip_.window_read(offset, width); }
void SwitchChip::Window::write(uint32_t offset, unsigned width, uint32_t value) { chip_.window_write(offset, width, value); }

// Plain memory, low byte first, without side effects. Bytes past the window's end read as 0.
uint32_t SwitchChip::window_read(uint32_t offset, unsigned width) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
        uint32_t o = offset + i;
        if (o < win_.size()) v |= static_cast<uint32_t>(win_[o]) << (8 * i);
    }
    return v;
}

void SwitchChip::window_write(uint32_t offset, unsigned width, uint32_t value) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    for (unsigned i = 0; i < width; ++i) {
        uint32_t o = offset + i;
        // The skipped offsets don't end the loop, so a wide write may run across them and its
        // other bytes still count.
        if (o >= win_.size() || o == 0x0B || o == 0x0C || o == 0x0D) continue;  // busy and status are the chip's
        uint8_t b = static_cast<uint8_t>(value >> (8 * i));
        win_[o] = b;
        // Bytes are stored in rising order, so one 32-bit write at 0x08 sets page and offset
        // before the command runs. The value 0x00020034 means page 0x34, offset 0, command 2.
        if (o == 0x0A) window_command(b);
    }
}

void SwitchChip::window_command(uint8_t cmd) {
    if (cmd == 0) {
        win_[0x0B] = 0;  // cancel
        return;
    }
    if (cmd != 1 && cmd != 2) return;
    if (fault_window_timeout_ != 0) {
        if (fault_window_timeout_ > 0) --fault_window_timeout_;
        // The command itself isn't carried out, so registers and data bytes stay as they were.
        win_[0x0B] = 1;  // never finishes until cancelled
        return;
    }
    uint8_t page = win_[0x08], offset = win_[0x09];
    // Commands use the register's own length, so a write needs bytes 0 to length - 1 of the window
    // filled in beforehand.
    unsigned len = reg_length(page, offset);
    if (cmd == 1) {
        if (len) {
            uint8_t buf[8];
            reg_read_locked(page, offset, buf, len);
            for (unsigned i = 0; i < 8; ++i) win_[i] = i < len ? buf[i] : 0;
            // Reports the length as a single bit: 0x02 for a 2-byte register, 0x80 for an 8-byte
            // one, and 0 below when no register starts at the address.
            win_[0x0C] = static_cast<uint8_t>(1u << (len - 1));
        } else {
            win_[0x0C] = 0;
        }
        win_[0x0D] = 0;
    } else if (len) {
        reg_write_locked(page, offset, win_.data(), len);
    }
    // The work finishes within the write, so a driver that polls sees busy already clear.
    win_[0x0B] = 0;
}

// ---------------------------------------------------------------------------
// Address table

uint64_t SwitchChip::arl_make(uint64_t mac, unsigned port, bool is_static, unsigned priority, bool age) {
    // Valid is bit 63, static 62, age 55, priority 54-53, port 52-48 and the MAC 47-0. A dynamic
    // entry with age set for 00:11:22:33:44:55 on port 3 becomes 0x8083001122334455.
    return (1ull << 63) | (is_static ? 1ull << 62 : 0) | (age ? 1ull << 55 : 0) |
           (static_cast<uint64_t>(priority & 3) << 53) | (static_cast<uint64_t>(port & 0x1F) << 48) | (mac & kMac48);
}

unsigned SwitchChip::arl_hash(uint64_t mac, uint16_t vid) {
    uint16_t h = static_cast<uint16_t>(arl_crc(mac, vid) ^ (mac & 0xFFF));
    return h % kArlBuckets;
}

// The VLAN id is part of the address-table key (independent VLAN learning).
bool SwitchChip::independent_learning() const {
    return fld::VLAN_CTRL0::VLAN_LEARN_MODE(val(regs().VLAN_CTRL0, 0)) == fld::VLAN_CTRL0::kIndependent;
}

unsigned SwitchChip::arl_bucket(uint64_t mac, uint16_t vid) const {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return arl_bucket_locked(mac, vid);
}

unsigned SwitchChip::arl_bucket_locked(uint64_t mac, uint16_t vid) const {
    // mem_write rebuilds MAC bits 11-0 from the bucket number and must mirror this choice. A
    // change of mode moves no entry, so lookups may then go to a different bucket from the one an
    // entry was stored in.
    if (fld::GARLCFG::HASH_DISABLE(val(regs().GARLCFG, 0))) return static_cast<unsigned>(mac & 0xFFF);
    // Shared learning leaves the VLAN id out.
    return arl_hash(mac, independent_learning() ? vid : 0);
}

SwitchChip::ArlEntry SwitchChip::arl_entry(unsigned index) const {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return index < kArlEntries ? arl_[index] : ArlEntry{};
}

void SwitchChip::set_arl_entry(unsigned index, const ArlEntry& e) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    // Bit 56 is reserved and cleared here, as slot_store does for the entry registers.
    if (index < kArlEntries) arl_store(index, ArlEntry{e.entry & ~(1ull << 56), static_cast<uint16_t>(e.vid & 0xFFF)});
}

int SwitchChip::arl_lookup(uint64_t mac, uint16_t vid) const {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return arl_lookup_locked(mac, vid);
}

int SwitchChip::arl_lookup_locked(uint64_t mac, uint16_t vid) const {
    const bool ivl = independent_learning();
    unsigned b = arl_bucket_locked(mac, vid);
    for (unsigned bin = 0; bin < 2; ++bin) {
        const ArlEntry& e = arl_[b * 2 + bin];
        // The result is an index into arl_: bucket 5 covers entries 10 and 11. With shared
        // learning the stored VLAN id is ignored, so an address learnt in one VLAN is found from
        // every other.
        if (e.valid() && e.mac() == (mac & kMac48) && (!ivl || e.vid == (vid & 0xFFF))) return static_cast<int>(b * 2 + bin);
    }
    return -1;
}

int SwitchChip::arl_learn(uint64_t mac, uint16_t vid, unsigned port) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    return arl_learn_locked(mac, vid, port, arl_lookup_locked(mac, vid));
}

// idx must be the result of arl_lookup_locked for the same address and VLAN, or -1. Passing it in
// saves a second lookup.
int SwitchChip::arl_learn_locked(uint64_t mac, uint16_t vid, unsigned port, int idx) {
    if (idx >= 0) {
        ArlEntry& e = arl_[idx];
        // A static entry is never moved to another port by learning, but its index is still
        // returned.
        if (e.is_static()) return idx;
        // Updated in place: the port may change and the age bit is set again, while the priority
        // and the stored VLAN id are kept.
        e.entry = arl_make(mac, port, false, (e.entry >> 53) & 3, true);
        return idx;
    }
    unsigned b = arl_bucket_locked(mac, vid);
    int pick = -1;
    // A free entry of the bucket is taken first, then a dynamic one is replaced, the lower index
    // winning. In bucket 5, with 10 dynamic and 11 free, 11 is used; with both dynamic, 10 is
    // overwritten. Two static entries leave no room and give -1.
    for (unsigned bin = 0; bin < 2 && pick < 0; ++bin)
        if (!arl_[b * 2 + bin].valid()) pick = static_cast<int>(b * 2 + bin);
    for (unsigned bin = 0; bin < 2 && pick < 0; ++bin)
        if (!arl_[b * 2 + bin].is_static()) pick = static_cast<int>(b * 2 + bin);
    if (pick < 0) return -1;
    arl_store(static_cast<unsigned>(pick), ArlEntry{arl_make(mac, port, false, 0, true), static_cast<uint16_t>(vid & 0xFFF)});
    return pick;
}

unsigned SwitchChip::arl_count() const {
    std::lock_guard<std::recursive_mutex> g(mu_);
    unsigned n = 0;
    for (auto& e : arl_) n += e.valid();
    return n;
}

// Read (1) or write (0) command of the access registers: the bucket of the
// key in ARLA_MAC / ARLA_VID is seen in the two entry registers.
void SwitchChip::arl_command(bool read) {
    const Regs& r = regs();
    uint64_t mac = val(r.ARLA_MAC, 0) & kMac48;
    uint16_t vid = static_cast<uint16_t>(val(r.ARLA_VID, 0) & 0xFFF);
    unsigned b = arl_bucket_locked(mac, vid);
    if (read) {
        val(r.ARLA_ENTRY0, 0) = arl_[b * 2].entry;
        val(r.ARLA_VID_ENTRY0, 0) = arl_[b * 2].vid;
        val(r.ARLA_ENTRY1, 0) = arl_[b * 2 + 1].entry;
        val(r.ARLA_VID_ENTRY1, 0) = arl_[b * 2 + 1].vid;
    } else {
        // Both entries of the bucket are replaced. To change one, software first runs a read
        // command, edits that entry register and writes both back.
        arl_store(b * 2, ArlEntry{val(r.ARLA_ENTRY0, 0), static_cast<uint16_t>(val(r.ARLA_VID_ENTRY0, 0) & 0xFFF)});
        arl_store(b * 2 + 1, ArlEntry{val(r.ARLA_ENTRY1, 0), static_cast<uint16_t>(val(r.ARLA_VID_ENTRY1, 0) & 0xFFF)});
    }
}

// The search engine walks the table in index order and holds one valid
// entry at a time in its result registers.
void SwitchChip::arl_search_next() {
    const Regs& r = regs();
    while (search_cursor_ < kArlEntries) {
        // One bit per table entry, hinting that it may be valid. A set bit may be out of date, but
        // a valid entry whose bit is clear would be skipped, so code that makes an entry valid
        // must set it.
        uint64_t& word = arl_maybe_[search_cursor_ / 64];
        const uint64_t ahead = word >> (search_cursor_ % 64);
        // Nothing left in this word, so jump to the next: from entry 70 to entry 128. The test is
        // also needed because __builtin_ctzll is undefined for 0.
        if (ahead == 0) {
            search_cursor_ = (search_cursor_ / 64 + 1) * 64;
            continue;
        }
        search_cursor_ += static_cast<unsigned>(__builtin_ctzll(ahead));
        if (arl_[search_cursor_].valid()) break;
        // The entry has gone since its bit was set; clearing the bit spares later searches the
        // check.
        word &= ~(1ull << (search_cursor_ % 64));
        ++search_cursor_;
    }
    // The last result stays in the result registers; only the control register going to 0 tells
    // the driver that the search is over.
    if (search_cursor_ >= kArlEntries) {
        search_active_ = false;
        val(r.ARLA_SRCH_CTL, 0) = 0;
        return;
    }
    const ArlEntry& e = arl_[search_cursor_];
    val(r.ARLA_SRCH_RSLT, 0) = e.entry;
    val(r.ARLA_SRCH_RSLT_VID, 0) = e.vid;
    // The entry's index with bit 15 set: entry 5 reads as 0x8005.
    val(r.ARLA_SRCH_ADR, 0) = 0x8000 | search_cursor_;
    val(r.ARLA_SRCH_CTL, 0) = 0x81;  // running, result ready
    // The next call starts behind this entry, so it isn't reported twice.
    ++search_cursor_;
}

void SwitchChip::fast_age(uint8_t mst_con) {
    const Regs& r = regs();
    // The filters add up: with port and VLAN both set, an entry must match both. Without a filter
    // every dynamic entry goes, and statics only when bit 4 is set.
    const bool by_port = mst_con & 0x01, by_vlan = mst_con & 0x08, statics = mst_con & 0x10;
    const uint32_t ports = static_cast<uint32_t>(val(r.CHIP0_PORT_AGE, 0)) & kAllPortsMask;
    const uint16_t vid = static_cast<uint16_t>(val(r.AGEOUT_EN_VID, 0) & 0xFFF);
    for (auto& e : arl_) {
        if (!e.valid() || (e.is_static() && !statics)) continue;
        // An ageing by port leaves multicast entries in place, whatever their port field holds.
        if (by_port && (e.multicast() || !((ports >> e.port()) & 1))) continue;
        if (by_vlan && e.vid != vid) continue;
        // Must come before the entry is cleared, since its port is needed. Static and multicast
        // entries are not subtracted.
        if (!e.is_static() && !e.multicast()) sa_count_adjust(e.port(), -1);
        e = ArlEntry{};
    }
}

// ---------------------------------------------------------------------------
// Table memories behind GENMEM_ADDR / GENMEM_DATA

void SwitchChip::genmem_command(bool read) {
    const Regs& r = regs();
    uint32_t addr = static_cast<uint32_t>(val(r.GENMEM_ADDR, 0) & 0xFFFFFF);
    if (read)
        val(r.GENMEM_DATA, 0) = mem_read(addr);
    else
        mem_write(addr, val(r.GENMEM_DATA, 0));
}

uint64_t SwitchChip::mem_read(uint32_t addr) const {
    std::lock_guard<std::recursive_mutex> g(mu_);
    // arl_ is indexed with the bare address below, which holds only while kMemArl is 0.
    if (addr < kMemArl + kArlEntries) {
        // Raw entry: valid 63, static 62, control 58-57, VLAN id 55-44,
        // age 43, priority 42-41, port 40-36, MAC bits 47-12 in 35-0; MAC
        // bits 11-0 follow from the hash of the bucket.
        const ArlEntry& e = arl_[addr];
        uint64_t x = e.entry;
        // Age, priority and port sit together in bits 55-48 of an entry, so they move down to
        // 43-36 as one byte.
        return (x & (3ull << 62)) | (x & (3ull << 57)) | (static_cast<uint64_t>(e.vid & 0xFFF) << 44) |
               (((x >> 48) & 0xFF) << 36) | ((x & kMac48) >> 12);
    }
    if (addr >= kMemVlan && addr < kMemVlan + 4096) return vlan_[addr - kMemVlan];
    if (addr >= kMemMarlPbmp && addr < kMemMarlPbmp + 128) return marl_[addr - kMemMarlPbmp];
    if (addr >= kMemMspt && addr < kMemMspt + 32) return mspt_[addr - kMemMspt];
    if (addr >= kMemStsec && addr < kMemStsec + 0x600) {
        // Three blocks of 0x200 words, each with 192 addresses followed by 192 counts. kMemStsec +
        // 0x2C5 is block 1, word 0xC5, which is stsec_cnt_[1][5]. Words past the counts fall
        // through to gen_other_.
        unsigned t = (addr - kMemStsec) / 0x200, o = (addr - kMemStsec) % 0x200;
        if (o < 192) return stsec_mac_[t][o];
        if (o >= 0xC0 && o < 0xC0 + 192) return stsec_cnt_[t][o - 0xC0];
    }
    if (addr >= kMemEnd) return 0;
    auto it = gen_other_.find(addr);
    return it == gen_other_.end() ? 0 : it->second;
}

void SwitchChip::mem_write(uint32_t addr, uint64_t v) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    if (addr < kMemArl + kArlEntries) {
        uint16_t vid = static_cast<uint16_t>((v >> 44) & 0xFFF);
        uint64_t mac_hi = v & 0xFFFFFFFFFull;  // MAC bits 47-12
        uint64_t mac = mac_hi << 12;
        unsigned bucket = addr / 2;
        uint16_t low;
        if (fld::GARLCFG::HASH_DISABLE(val(regs().GARLCFG, 0))) {
            low = static_cast<uint16_t>(bucket);
        } else {
            // Undoes the XOR of arl_hash. With 0xABC as the low CRC bits, bucket 0x123 gives MAC
            // bits 0x123 ^ 0xABC = 0xB9F. The CRC can be taken before those bits are known because
            // it leaves them out.
            low = static_cast<uint16_t>((bucket ^ arl_crc(mac, independent_learning() ? vid : 0)) & 0xFFF);
        }
        mac |= low;
        uint64_t e = (v & (3ull << 62)) | (v & (3ull << 57)) | (((v >> 36) & 0xFF) << 48) | mac;
        arl_store(addr, ArlEntry{e, vid});
        return;
    }
    if (addr >= kMemVlan && addr < kMemVlan + 4096) {
        // 59 bits: forwarding ports in 26-0, untagged ports in 53-27 and the spanning-tree group
        // in 58-54.
        vlan_[addr - kMemVlan] = v & ((1ull << 59) - 1);
        return;
    }
    if (addr >= kMemMarlPbmp && addr < kMemMarlPbmp + 128) {
        // Two groups share a word: 27 port bits and a valid bit from bit 0, and the same again
        // from bit 30. Bits 28-29 between them are dropped.
        marl_[addr - kMemMarlPbmp] = v & ((((1ull << 28) - 1) << 30) | ((1ull << 28) - 1));
        return;
    }
    if (addr >= kMemMspt && addr < kMemMspt + 32) {
        // Two state bits for each of the 27 ports.
        mspt_[addr - kMemMspt] = v & ((1ull << 54) - 1);
        return;
    }
    if (addr >= kMemStsec && addr < kMemStsec + 0x600) {
        unsigned t = (addr - kMemStsec) / 0x200, o = (addr - kMemStsec) % 0x200;
        if (o < 192) {
            stsec_mac_[t][o] = v & ((1ull << 49) - 1);
            return;
        }
        if (o >= 0xC0 && o < 0xC0 + 192) {
            stsec_cnt_[t][o - 0xC0] = v & ((1ull << 50) - 1);
            return;
        }
    }
    if (addr >= kMemEnd) return;
    // Only non-zero words are kept, since a missing one reads as 0 anyway.
    if (v)
        gen_other_[addr] = v;
    else
        gen_other_.erase(addr);
}

uint32_t SwitchChip::vlan_forward_map(unsigned vid) const { return static_cast<uint32_t>(mem_read(kMemVlan + (vid & 0xFFF)) & kAllPortsMask); }
uint32_t SwitchChip::vlan_untag_map(unsigned vid) const {
    return static_cast<uint32_t>((mem_read(kMemVlan + (vid & 0xFFF)) >> 27) & kAllPortsMask);
}
unsigned SwitchChip::vlan_mspt_id(unsigned vid) const { return static_cast<unsigned>((mem_read(kMemVlan + (vid & 0xFFF)) >> 54) & 0x1F); }
unsigned SwitchChip::mspt_state(unsigned msti, unsigned port) const {
    // The port must be 0-26: its state sits at bit 2 x port, which for port 26 means bits 53-52.
    return static_cast<unsigned>((mem_read(kMemMspt + (msti & 31)) >> (2 * port)) & 3);
}
uint32_t SwitchChip::marl_pbmp(unsigned index) const {
    // Index 5 is found in word 2, and being odd it uses the upper half, bits 56-30, with its valid
    // bit at 57.
    uint64_t e = mem_read(kMemMarlPbmp + ((index / 2) & 127));
    return static_cast<uint32_t>((index & 1) ? (e >> 30) & kAllPortsMask : e & kAllPortsMask);
}
bool SwitchChip::marl_valid(unsigned index) const {
    uint64_t e = mem_read(kMemMarlPbmp + ((index / 2) & 127));
    return (index & 1) ? (e >> 57) & 1 : (e >> 27) & 1;
}

// ---------------------------------------------------------------------------
// MIB counters

void SwitchChip::clear_counters() {
    for (size_t s = 0; s < slots_.size(); ++s)
        if (kRegDefs[slots_[s].def].kind == RegKind::Counter) values_[s] = 0;
}

void SwitchChip::add_counter_locked(unsigned port, int def, uint64_t delta) {
    // Covers the -1 that reg_find gives for an unknown name, so add_counter can pass its result on
    // unchecked.
    if (def < 0 || port >= kNumPorts || kRegDefs[def].kind != RegKind::Counter) return;
    if (fld::GMNGCFG::RST_MIB_CNT(val(regs().GMNGCFG, 0))) return;  // held in reset
    uint64_t& v = val(def, port);
    // Wraps at the register's own width: a 4-byte counter at 0xFFFFFFFF goes to 0 when 1 is added.
    v = (v + delta) & len_mask(kRegDefs[def].len);
}

uint64_t SwitchChip::counter(unsigned port, const char* name) const {
    std::lock_guard<std::recursive_mutex> g(mu_);
    int d = reg_find(name);
    if (d < 0 || port >= kNumPorts || kRegDefs[d].kind != RegKind::Counter) return 0;
    return val(d, port);
}

void SwitchChip::add_counter(unsigned port, const char* name, uint64_t delta) {
    std::lock_guard<std::recursive_mutex> g(mu_);
    add_counter_locked(port, reg_find(name), delta);
}

// ---------------------------------------------------------------------------
// Dump

std::string SwitchChip::dump() const {
    std::lock_guard<std::recursive_mutex> g(mu_);
    struct Line {
        uint16_t addr;
        unsigned len;
        uint64_t value;
    };
    std::vector<Line> lines;
    lines.reserve(slots_.size() + kNumPorts * 32);
    // Uses the peek functions only, so taking a dump clears no latched bits and doesn't advance a
    // search.
    for (size_t s = 0; s < slots_.size(); ++s)
        lines.push_back(Line{slots_[s].addr, kRegDefs[slots_[s].def].len, slot_peek(static_cast<int>(s))});
    for (unsigned p = 0; p < kNumPorts; ++p)
        for (unsigned r = 0; r < 32; ++r)
            lines.push_back(Line{static_cast<uint16_t>(((0x10 + p) << 8) | (2 * r)), 2, phys_[p].peek(r)});
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.addr < b.addr; });
    std::string out;
    char buf[64];
    for (auto& l : lines) {
        // Two hex digits per byte of length: a 2-byte register at page 0x10, offset 4, holding
        // 0x20 prints as "10:04 = 0x0020".
        std::snprintf(buf, sizeof buf, "%02x:%02x = 0x%0*" PRIx64 "\n", l.addr >> 8, l.addr & 0xFF,
                      static_cast<int>(2 * l.len), l.value);
        out += buf;
    }
    // The cable tests each PHY ran, so that a test can tell a fresh
    // diagnosis from a kept result.
    for (unsigned p = 0; p < kNumPorts; ++p) {
        std::snprintf(buf, sizeof buf, "phy %02u cable tests = %u\n", p, phys_[p].cable_test_count());
        out += buf;
    }
    // The VLAN table after the registers: one line per entry in use, so a
    // test from outside can read memberships as the chip forwards them.
    for (unsigned vid = 0; vid < 4096; ++vid) {
        // mem_read takes mu_ again while dump holds it, which works only because the mutex is
        // recursive.
        const uint64_t e = mem_read(kMemVlan + vid);
        if (e == 0) continue;
        std::snprintf(buf, sizeof buf, "vlan %u = 0x%016" PRIx64 "\n", vid, e);
        out += buf;
    }
    // The spanning-tree groups' port states (MSPT_TAB), one line per entry
    // in use, so a test can read each tree's state as the chip applies it.
    for (unsigned id = 0; id < 32; ++id) {
        const uint64_t e = mem_read(kMemMspt + id);
        if (e == 0) continue;
        std::snprintf(buf, sizeof buf, "mspt %u = 0x%016" PRIx64 "\n", id, e);
        out += buf;
    }
    return out;
}

bool SwitchChip::dump_to_file(const std::string& path) const {
    // The lock is released once the text is built, so slow file access doesn't hold up the chip.
    std::string text = dump();
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "we");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered data may first fail to reach the file on closing, so the result of fclose counts
    // too. It stands first in the expression so that the file is closed even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    // Readers never see a half-written dump.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace sim
