// The simulated BCM5324 switch chip as the CPU sees it: an SPI slave on the
// GPIO lines and a register window on the external bus, both reaching one
// register file; the table memories behind the indirect memory window; the
// address table with its access, search and fast-ageing engines; one PHY
// per port; the MIB counters; and the forwarding plane that moves frames
// between the ports as the registers and tables direct.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/common_core.h"
#include "sim/device.h"
#include "sim/switchchip/phy.h"
#include "sim/switchchip/regmap.h"

namespace sim {

// The 48 bits of a MAC address in a 64-bit key or entry.
constexpr uint64_t kMac48 = 0xFFFFFFFFFFFFull;

using switchchip::Cable;
using switchchip::LinkPartner;
using switchchip::PairState;
using switchchip::PhyModel;

class SwitchChip : public GpioClient {
public:
    // External-bus window: physical address and size on the board.
    static constexpr uint32_t kWindowBase = 0x1A000000u;
    static constexpr uint32_t kWindowSize = 0x1000u;
    // GPIO lines of the SPI: select (active low), clock, data to the chip, data from the chip.
    static constexpr uint32_t kGpioSelect = 0x04, kGpioClock = 0x08, kGpioMosi = 0x10, kGpioMiso = 0x20;
    // Table memories in the indirect address space.
    static constexpr uint32_t kMemArl = 0x000000, kMemVlan = 0x002000, kMemMarlPbmp = 0x003000,
                              kMemMspt = 0x003080, kMemStsec = 0x100000, kMemEnd = 0x200400;
    static constexpr unsigned kArlEntries = 8192, kArlBuckets = 4096;

    // drive_miso sets the level of the data line from the chip.
    explicit SwitchChip(std::function<void(bool)> drive_miso);
    ~SwitchChip() override;
    SwitchChip(const SwitchChip&) = delete;
    SwitchChip& operator=(const SwitchChip&) = delete;

    // Power-on reset of the whole chip (registers, tables, PHYs, counters);
    // link partners and cables stay as they are.
    void reset();

    // ---- Buses -------------------------------------------------------------
    void gpio_changed(uint32_t out, uint32_t outen) override;
    Device& window() { return window_; }

    // ---- Registers ---------------------------------------------------------
    // Length of the register at (page, offset): 1-8, or 0 when none is there.
    unsigned reg_length(uint8_t page, uint8_t offset) const;
    // Register transfer as the buses make it: bytes least significant first;
    // reads and writes have the chip's side effects (commands, clear-on-read).
    void reg_read(uint8_t page, uint8_t offset, uint8_t* buf, unsigned len);
    void reg_write(uint8_t page, uint8_t offset, const uint8_t* buf, unsigned len);
    // Current value without side effects (0 where no register is).
    uint64_t reg_peek(uint8_t page, uint8_t offset) const;
    // By name: instance = port for per-port registers (GE registers take
    // the port number 25/26, counters the port), else the copy index.
    uint64_t reg(const char* name, unsigned instance = 0) const;
    void set_reg(const char* name, unsigned instance, uint64_t value);  // direct store, no side effects
    // Told of every register write that arrives over SPI, the window or
    // reg_write (page, offset, length), on the writer's thread and under the
    // model's lock; the watch must not call back into the model.
    using WriteWatch = std::function<void(uint8_t page, uint8_t offset, unsigned len)>;
    void set_write_watch(WriteWatch watch);

    // ---- Ports and PHYs ----------------------------------------------------
    switchchip::Phy& phy(unsigned port);
    void set_link_partner(unsigned port, const LinkPartner& p);
    // Shorthand: a partner that negotiates exactly this mode (up), or none.
    void set_link(unsigned port, bool up, unsigned speed = 100, bool full_duplex = true);
    void set_cable(unsigned port, const Cable& c);
    // The PHY fitted to a gigabit port (default: a fibre-capable 5482).
    void set_ge_phy(unsigned port, PhyModel model, uint8_t revision = 1, bool fibre_capable = true);

    struct PortStatus {
        bool link = false;
        unsigned speed = 0;  // 10, 100, 1000
        bool full_duplex = false;
        bool pause = false;
        bool tx_enabled = false, rx_enabled = false;
        uint8_t stp_state = 0;  // the port control register's state field
    };
    // The port as the switch's MAC sees it: PHY state with the status
    // overrides applied.
    PortStatus port_status(unsigned port) const;

    // ---- Fault injection ---------------------------------------------------
    // The next `count` SPI status reads answer busy (-1: for ever, 0: stop).
    void inject_spi_busy(int count);
    // The next `count` SPI fast reads never deliver the ready byte.
    void inject_spi_no_ready(int count);
    // Zero bytes the chip sends before the ready byte of a fast read.
    void set_spi_ready_delay(unsigned bytes);
    // The next `count` window commands never finish (busy stays set).
    void inject_window_timeout(int count);

    // ---- Table memories ----------------------------------------------------
    // One entry of the indirect address space (the raw entry format).
    uint64_t mem_read(uint32_t addr) const;
    void mem_write(uint32_t addr, uint64_t value);

    // Address-table entry in the layout of the entry registers (valid 63,
    // static 62, control 58-57, age 55, priority 54-53, port 52-48 or the
    // multicast index 55-48, MAC 47-0) plus its VLAN id.
    struct ArlEntry {
        uint64_t entry = 0;
        uint16_t vid = 0;
        bool valid() const { return (entry >> 63) & 1; }
        bool is_static() const { return (entry >> 62) & 1; }
        uint64_t mac() const { return entry & kMac48; }
        unsigned port() const { return (entry >> 48) & 0x1F; }
        bool multicast() const { return (entry >> 40) & 1; }
    };
    static uint64_t arl_make(uint64_t mac, unsigned port, bool is_static, unsigned priority = 0, bool age = false);
    ArlEntry arl_entry(unsigned index) const;
    void set_arl_entry(unsigned index, const ArlEntry& e);
    // The hash by MAC and VLAN id (the bucket of independent VLAN learning).
    static unsigned arl_hash(uint64_t mac, uint16_t vid);
    // The bucket the chip uses now (learning mode and hash switch applied).
    unsigned arl_bucket(uint64_t mac, uint16_t vid) const;
    // Table index (bucket * 2 + bin) of a valid entry, or -1.
    int arl_lookup(uint64_t mac, uint16_t vid) const;
    // What the chip's learning does: refresh, move, or take a free or
    // dynamic bin; the index, or -1 when the bucket holds two static entries.
    int arl_learn(uint64_t mac, uint16_t vid, unsigned port);
    unsigned arl_count() const;

    // VLAN table and friends, decoded.
    uint32_t vlan_forward_map(unsigned vid) const;
    uint32_t vlan_untag_map(unsigned vid) const;
    unsigned vlan_mspt_id(unsigned vid) const;
    unsigned mspt_state(unsigned msti, unsigned port) const;  // 2-bit state
    uint32_t marl_pbmp(unsigned index) const;                 // multicast index 0-255
    bool marl_valid(unsigned index) const;

    // ---- Counters ----------------------------------------------------------
    // Counter register by name ("RXOCTETS") of a port.
    uint64_t counter(unsigned port, const char* name) const;
    // Adds to a counter, wrapping at the register's width.
    void add_counter(unsigned port, const char* name, uint64_t delta);
    enum class FrameKind : uint8_t { Unicast, Multicast, Broadcast };
    // One good frame of `len` bytes (FCS included) received.
    void count_rx_frame(unsigned port, unsigned len, FrameKind kind);

    // ---- Frames ------------------------------------------------------------
    // Frames travel between the chip and its front-port wires without their
    // frame check sequence. On the management port wire (port 24, the MII to
    // the CPU's MAC) they carry the management tag after the source address
    // (EtherType 0x8874, then a 32-bit big-endian tag) and a check sequence.
    // Callbacks run outside the chip's lock, on the thread that handed the
    // chip the frame that caused them.
    using PortTx = std::function<void(unsigned port, const uint8_t* frame, size_t len)>;
    using MgmtTx = std::function<void(const uint8_t* frame, size_t len)>;
    // Frames leaving front ports 0-23, 25 and 26.
    void set_port_tx(PortTx fn);
    // Management port wire, chip to CPU: tagged frames with their check sequence.
    void set_mgmt_tx(MgmtTx fn);
    // A frame arriving from the wire of front port `port`.
    void receive_frame(unsigned port, const uint8_t* frame, size_t len);
    // Management port wire, CPU to chip: the frame as the CPU's MAC sends it,
    // `fcs_included` when its last four bytes are the check sequence. A tag
    // with opcode 0 lets the address table forward the frame; any other
    // opcode sends it unchanged to the ports of the tag's bitmap (bits 28-0).
    void mgmt_receive(const uint8_t* frame, size_t len, bool fcs_included = true);
    // Management tag of a frame to the CPU: frame length without tag and
    // check sequence in bits 28-16, source port in bits 5-0.
    static uint32_t mgmt_tag_to_cpu(unsigned frame_len, unsigned src_port);
    // Runs address ageing up to the clock's present (frames and register
    // accesses do this too).
    void run_timers();

    // ---- Register dump -----------------------------------------------------
    // Every register as "page:offset = value" lines in address order, then
    // "phy P cable tests = N" per port and "vlan V = entry" per VLAN in use.
    std::string dump() const;
    bool dump_to_file(const std::string& path) const;

private:
    struct Slot {
        uint16_t def;  // index in kRegDefs
        uint8_t inst;
        uint16_t addr;
    };
    class Window : public Device {
    public:
        explicit Window(SwitchChip& c) : chip_(c) {}
        uint32_t read(uint32_t offset, unsigned width) override;
        void write(uint32_t offset, unsigned width, uint32_t value) override;

    private:
        SwitchChip& chip_;
    };
    enum class SpiOp : uint8_t { None, NormalRead, NormalWrite, FastRead, Ignore };

    int slot_at(uint8_t page, uint8_t offset) const;
    int slot_by_name(const char* name, unsigned instance) const;
    uint64_t slot_value(int slot, bool side_effects);
    uint64_t slot_peek(int slot) const;
    void slot_store(int slot, uint64_t value);
    uint64_t& val(int idx, unsigned inst);
    uint64_t val(int idx, unsigned inst) const;
    uint64_t derived_status(int def) const;
    uint32_t link_bitmap() const;
    void reg_read_locked(uint8_t page, uint8_t offset, uint8_t* buf, unsigned len);
    void reg_write_locked(uint8_t page, uint8_t offset, const uint8_t* buf, unsigned len);

    bool independent_learning() const;
    // The lock held: the same as the public calls.
    unsigned arl_bucket_locked(uint64_t mac, uint16_t vid) const;
    int arl_lookup_locked(uint64_t mac, uint16_t vid) const;
    // `idx`: what arl_lookup_locked answers for the key.
    int arl_learn_locked(uint64_t mac, uint16_t vid, unsigned port, int idx);
    const PortStatus& port_status_locked(unsigned port) const;
    PortStatus port_status_uncached(unsigned port) const;
    void arl_command(bool read);
    void arl_search_next();
    void fast_age(uint8_t mst_con);
    void genmem_command(bool read);
    void clear_counters();
    void add_counter_locked(unsigned port, int def, uint64_t delta);
    void count_rx_good_locked(unsigned port, unsigned len, FrameKind kind);
    void count_rx_frame_locked(unsigned port, unsigned len, FrameKind kind);
    void count_tx_frame_locked(unsigned port, unsigned len, FrameKind kind);

    // Forwarding plane (forwarding.cpp).
    struct FrameInfo;
    struct TxOut {
        unsigned port;
        std::vector<uint8_t> bytes;  // front port: the frame; port 24: tagged, with check sequence
    };
    struct Bucket {
        double tokens = 0;
        uint64_t last_us = 0;
        bool primed = false;
    };
    void run_timers_locked();
    void age_sweep();
    void sa_count_adjust(unsigned port, int delta);
    // Receive: ingress() runs the stages in their order (forwarding.cpp).
    struct Ingress;
    enum class Verdict : uint8_t {
        Pass,  // on to the next stage
        Drop,  // dropped, counted in RXDROPPKTS
        Done,  // handled: sent to the CPU alone, or ended without a drop
    };
    void ingress(unsigned in, const uint8_t* f, size_t n, std::vector<TxOut>& out);
    Verdict rx_mac(Ingress& g, std::vector<TxOut>& out);
    Verdict rx_classify(Ingress& g, std::vector<TxOut>& out);
    Verdict rx_filter(Ingress& g, std::vector<TxOut>& out);
    Verdict rx_dot1x(Ingress& g, std::vector<TxOut>& out);
    Verdict rx_security(Ingress& g, std::vector<TxOut>& out);
    Verdict rx_learn(Ingress& g, std::vector<TxOut>& out);
    Verdict rx_trap(Ingress& g, std::vector<TxOut>& out);
    Verdict rx_lookup(Ingress& g, std::vector<TxOut>& out);
    Verdict rx_rate(Ingress& g, std::vector<TxOut>& out);
    Verdict rx_trunk(Ingress& g, std::vector<TxOut>& out);
    Verdict rx_egress(Ingress& g, std::vector<TxOut>& out);
    Verdict rx_mirror(Ingress& g, std::vector<TxOut>& out);
    Verdict rx_send(Ingress& g, std::vector<TxOut>& out);
    bool source_here(const FrameInfo& fi) const;
    void cpu_directed(const uint8_t* f, size_t n, uint32_t ports, std::vector<TxOut>& out);
    void deliver(std::vector<TxOut>& out, const PortTx& ptx, const MgmtTx& mtx);
    // Spare frame buffers and send lists of the calling thread.
    static std::vector<std::vector<uint8_t>>& spare_buffers();
    static std::vector<uint8_t> out_buffer(size_t n);
    static void spare_buffer(std::vector<uint8_t>&& b);
    static std::vector<std::vector<TxOut>>& out_lists();
    static std::vector<TxOut> take_out_list();
    static void give_back(std::vector<TxOut>&& out);
    bool bucket_take(Bucket& b, unsigned rate_code, unsigned size_code, unsigned bytes, bool commit);
    static unsigned egress_wire(unsigned port, size_t len);
    bool egress_rate(unsigned port, unsigned wire, bool commit);
    void emit(unsigned port, const FrameInfo& fi, bool keep_as_is, std::vector<TxOut>& out);
    // queue: the frame's CoS queue for the QoS counters; -1 for a copy.
    void emit_raw(unsigned port, std::vector<uint8_t> bytes, unsigned src_port, std::vector<TxOut>& out,
                  int queue = -1);
    unsigned cos_queue(const FrameInfo& fi) const;
    void mirror_copy(unsigned cap, const std::vector<uint8_t>& frame, unsigned src_port, std::vector<TxOut>& out);
    unsigned stp_state(unsigned port, uint16_t vid) const;
    uint64_t port_ctl(unsigned port) const;
    bool secure_has(unsigned port, uint64_t mac) const;

    void spi_begin();
    void spi_end();
    void spi_byte(uint8_t b);
    uint8_t spi_next_out();

    uint32_t window_read(uint32_t offset, unsigned width);
    void window_write(uint32_t offset, unsigned width, uint32_t value);
    void window_command(uint8_t cmd);

    mutable std::recursive_mutex mu_;
    std::function<void(bool)> drive_miso_;
    Window window_;

    std::vector<Slot> slots_;
    std::vector<int32_t> by_addr_;               // 65536 entries: slot or -1
    std::vector<uint32_t> first_slot_;           // per def: first slot index
    std::vector<uint64_t> values_;               // per slot
    std::array<switchchip::Phy, switchchip::kNumPorts> phys_;

    // Port status as last worked out, valid while no register was stored
    // (reg_gen_) and the port's PHY did not change (its generation).
    struct StatusCache {
        PortStatus status;
        uint64_t reg_gen = 0;
        uint32_t phy_gen = 0;
    };
    uint64_t reg_gen_ = 1;
    mutable std::array<StatusCache, switchchip::kNumPorts> status_cache_{};

    // Status registers' memory of the last link state seen.
    uint32_t link_seen_ = 0, link_changes_ = 0;

    // Tables.
    std::array<ArlEntry, kArlEntries> arl_{};
    // One bit per entry, set by every store that may make the entry valid
    // and cleared by the search when it finds the entry invalid: a search
    // of a sparse table (the address-table thread starts one every tick)
    // skips empty stretches 64 entries at a time.
    std::array<uint64_t, kArlEntries / 64> arl_maybe_{};
    void arl_store(unsigned index, const ArlEntry& e) {
        arl_[index] = e;
        arl_maybe_[index / 64] |= 1ull << (index % 64);
    }
    std::array<uint64_t, 4096> vlan_{};
    std::array<uint64_t, 128> marl_{};
    std::array<uint64_t, 32> mspt_{};
    std::array<std::array<uint64_t, 192>, 3> stsec_mac_{}, stsec_cnt_{};
    std::map<uint32_t, uint64_t> gen_other_;
    unsigned search_cursor_ = 0;
    bool search_active_ = false;

    // SPI slave.
    bool spi_sel_ = false, spi_clk_ = false;
    unsigned spi_bit_ = 0, spi_nbytes_ = 0;
    uint8_t spi_rx_ = 0, spi_tx_ = 0;
    SpiOp spi_op_ = SpiOp::None;
    uint8_t spi_offset_ = 0, spi_page_ = 0, spi_status_ = 0;
    std::vector<uint8_t> spi_wdata_;
    std::array<uint8_t, 8> spi_rdata_{};
    unsigned spi_rpos_ = 0, spi_delay_left_ = 0, spi_ready_delay_ = 0;
    bool spi_ready_sent_ = false, spi_no_ready_ = false;
    int fault_spi_busy_ = 0, fault_spi_no_ready_ = 0, fault_window_timeout_ = 0;
    WriteWatch write_watch_;

    // External-bus window registers (data, address, command, busy, status).
    std::array<uint8_t, 16> win_{};

    // Forwarding state.
    PortTx port_tx_;
    MgmtTx mgmt_tx_;
    uint64_t age_base_ = 0;  // tick of the last ageing sweep
    std::array<Bucket, switchchip::kNumPorts> irc0_{}, irc1_{}, erc_{};
    unsigned in_mirror_div_ = 0, out_mirror_div_ = 0;
};

}  // namespace sim
