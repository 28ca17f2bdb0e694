// The CPU Ethernet MAC driver (controller layer, chip operations, DMA
// engine) in both its copies against the simulated Ethernet cores: "eth0"
// bound to the board utilities and the backplane, the switch drivers' copy
// bound to the CPU MAC unit's configuration-manager record from the boot
// probe.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/bcmutils.h"
#include "board/board_init.h"
#include "board/et_eth0.h"
#include "board/sbutils.h"
#include "chip/cm.h"
#include "chip/et_soc.h"
#include "chip/et_soc_copy.h"
#include "chip/sb_soc.h"
#include "chip/soc_control.h"
#include "chip/sysconf.h"
#include "chip/sysconf_os.h"
#include "platform/clock.h"
#include "platform/hw.h"
#include "platform/mips.h"
#include "platform/pci.h"
#include "sim/board.h"
#include "tests/support/test_board.h"

// The board variables of these tests: the NVRAM lookup that the board
// utilities fall back on.
std::map<std::string, std::string> g_vars;
// A null name is looked up as the empty string, and an unset variable gives null. The returned
// pointer belongs to g_vars and is valid only until that entry changes.
const char* nvram_get(const char* name) {
    auto it = g_vars.find(name ? name : "");
    return it == g_vars.end() ? nullptr : it->second.c_str();
}

namespace {

// ---------------------------------------------------------------- copies

// Both copies move board packets here (the switch copy's descriptor vectors
// are the DMA path's), counted so that every packet is seen to go back, and
// transmit completions are recorded in order.
int g_live = 0;
// Recording a packet does not free it. Whoever empties this list must pass each entry to free_pkt
// first, or the live count will not return to zero.
std::vector<board_pkt*> g_tx_done;
int g_link_up = 0, g_link_down = 0;

// A failed allocation hands out nothing and is not counted.
void* counted_get(void* osh, uint32_t size, uint8_t** data) {
    void* p = et_eth0_pkt_unit.rx_get(osh, size, data);
    if (p) g_live++;
    return p;
}
void counted_free(void*, void* p) {
    // A frame can be a chain of packets that goes back with one call, so each link is counted off.
    // This has to happen before board_pkt_free, after which the next pointers can no longer be
    // read.
    for (auto* q = static_cast<board_pkt*>(p); q; q = q->next) g_live--;
    board_pkt_free(static_cast<board_pkt*>(p));
}
void record_done(void*, void* p) { g_tx_done.push_back(static_cast<board_pkt*>(p)); }
void link_up(etc_info*) { g_link_up++; }
void link_down(etc_info*) { g_link_down++; }

// The table is copied and only its packet handlers are replaced, so each driver copy keeps its own
// ring settings and messages while both use the same counted packets.
dma_copy with_packets(const dma_copy& base) {
    dma_copy d = base;
    d.unit = et_eth0_pkt_unit;
    d.unit.rx_get = counted_get;
    d.unit.rx_drop = counted_free;
    d.unit.tx_done = record_done;
    return d;
}
et_copy with_hooks(const et_copy& base, const dma_copy* dma) {
    et_copy c = base;
    // Only the pointer is stored, so the dma_copy must live as long as the et_copy. That is why
    // the two DMA tables are constants of their own, defined ahead of the tables that refer to
    // them.
    c.dma = dma;
    c.link_up = link_up;
    c.link_down = link_down;
    return c;
}
const dma_copy kDmaEth0 = with_packets(et_eth0_dma);
const dma_copy kDmaSoc = with_packets(et_soc_dma);
const et_copy kEth0 = with_hooks(et_eth0_copy, &kDmaEth0);
const et_copy kSoc = with_hooks(et_soc_copy, &kDmaSoc);

constexpr uint32_t kCore0 = 0xB8001000, kCore1 = 0xB8002000;

void free_pkt(board_pkt* p) { counted_free(nullptr, p); }

// ---------------------------------------------------------------- fixture

struct EtTest : ::testing::Test {
    testsupport::TestBoard tb;
    std::vector<std::vector<uint8_t>> wire;
    // This is the controller now attached, or null. attach stores its result here even when it
    // fails, and detach relies on the null to do nothing.
    etc_info* etc = nullptr;
    int mac_unit = -1;

    void SetUp() override {
        g_vars.clear();
        g_tx_done.clear();
        g_live = 0;
        g_link_up = g_link_down = 0;
        // The start-up up to the chip probe, then the boot's probe and attach.
        board_sb_forget();
        board_platform_init();
        cyg_pci_set_memory_base(0x08000000);
        cyg_pci_init();
        hal_cp0_status_write(0x1);
        soc_control_reset();
        soc_cm_reset();
        sysconf_reset();
        chip_debug_flags_set(0x08200000);
        testing::internal::CaptureStdout();
        sysconf_init();
        sysconf_probe();
        for (int u = 0; u < soc_cm_device_count; u++) sysconf_attach(u);
        testing::internal::GetCapturedStdout();
        mac_unit = soc_mac_unit;
        ASSERT_GE(mac_unit, 0) << "the boot finds the CPU MAC";
        // The boot brought up the CPU-MAC path on core 1: these tests drive
        // the core themselves.
        et_soc_release();
        // Both cores report to the same list, so wire shows the frames in the order sent but not
        // which core sent them.
        for (unsigned i = 0; i < 2; ++i)
            tb.board().eth(i).set_wire([this](const uint8_t* f, size_t n) { wire.emplace_back(f, f + n); });
    }
    void TearDown() override {
        // Packets still in the rings or in g_tx_done go back here, so the live count can be
        // checked only after this call.
        detach();
        EXPECT_EQ(g_live, 0) << "every packet goes back";
        // Detaching the switch unit re-initialises the chip, whose address-table
        // thread start and stop wait on the clock.
        plat_clock_set_scale(1.0);
        for (int u = 0; u < soc_cm_device_count; u++) sysconf_detach(u);
        soc_control_reset();
        soc_cm_reset();
        sysconf_reset();
        plat_set_exception_hook(nullptr);
        board_sb_forget();
    }
    // The order matters: the controller goes down first, then the posted receive buffers and the
    // recorded transmit packets are returned, and etc_detach comes last because the rings must
    // still exist for that. Tests may call this themselves, as a second call finds etc null.
    void detach() {
        if (!etc) return;
        etc_down(etc, true);
        dma_rx_reclaim(etc_chip_dma(etc->ch));
        for (board_pkt* p : g_tx_done) free_pkt(p);
        g_tx_done.clear();
        etc_detach(etc);
        etc = nullptr;
    }
    // The switch copy gets the handle of its device record and a base of 0, while eth0 gets a PCI
    // device number and the address of core 0. On success the test must detach before it attaches
    // again.
    etc_info* attach(const et_copy& copy) {
        if (copy.soc)
            etc = etc_attach(&copy, nullptr, 0x14E4, 0x4713, mac_unit, et_soc_handle(mac_unit), 0);
        else  // core 0 is backplane core 1, PCI device 1 of bus 0
            etc = etc_attach(&copy, nullptr, 0x14E4, 0x4713, 0,
                             reinterpret_cast<void*>(uintptr_t(CYG_PCI_DEV_MAKE_ID(0, 1 << 3))), kCore0);
        return etc;
    }
    static uint32_t base(const et_copy& copy) { return copy.soc ? kCore1 : kCore0; }
    sim::EthCore& core(const et_copy& copy) { return tb.board().eth(copy.soc ? 1 : 0); }
    // Sends a frame of n bytes in one packet, or two when split is given.
    int send(size_t n, size_t split = 0, uint8_t tag = 0) {
        // The data counts up from tag, so the first byte identifies the frame, and the count runs
        // on across a split. send(100, 40) builds packets of 40 and 60 bytes, the second one
        // starting at tag + 40.
        board_pkt* p = board_pkt_get(static_cast<uint32_t>(split ? split : n));
        g_live++;
        for (uint32_t i = 0; i < p->len; ++i) p->data[i] = static_cast<uint8_t>(tag + i);
        if (split) {
            p->next = board_pkt_get(static_cast<uint32_t>(n - split));
            g_live++;
            for (uint32_t i = 0; i < p->next->len; ++i) p->next->data[i] = static_cast<uint8_t>(tag + split + i);
        }
        // The packet belongs to the driver from here on, even when the result is -1: a refused one
        // comes back through the tx_done handler.
        return etc->chops->tx(etc->ch, p);
    }
    // A descriptor has 8 bytes, the control word first and the buffer address after it. The word
    // is put together byte by byte, low byte first, so the result does not depend on the host's
    // byte order.
    static uint32_t desc_ctrl(hnddma_t* di, unsigned i) {
        const uint8_t* d = di->txd + i * 8;
        return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24);
    }
};

// n must be at least 6 for the destination address. The remaining bytes hold their own index, and
// the lengths that the receive tests expect include 4 more bytes for the check sequence.
std::vector<uint8_t> frame_to(const uint8_t* dst, size_t n) {
    std::vector<uint8_t> f(n);
    for (size_t i = 0; i < n; ++i) f[i] = static_cast<uint8_t>(i);
    std::memcpy(f.data(), dst, 6);
    return f;
}

// ---------------------------------------------------------------- transmit

TEST_F(EtTest, TransmitRingOfSixteenHoldsFifteenAndRefusesTheNext) {
    ASSERT_NE(attach(kSoc), nullptr);
    etc_up(etc);
    hnddma_t* di = etc_chip_dma(etc->ch);
    // One of the 16 descriptors is kept empty, because in a completely filled ring the producer
    // and consumer positions would be equal, as they are in an empty one.
    EXPECT_EQ(*etc->txavail, 15);
    // Holding the transmitter keeps the descriptors in use, so the ring fills at a known rate
    // instead of draining during the loop.
    core(kSoc).hold_tx(true);
    for (int i = 0; i < 14; ++i) ASSERT_EQ(send(60, 0, static_cast<uint8_t>(i)), 0);
    EXPECT_EQ(*etc->txavail, 1);
    // A frame in two buffers would need two: only the last slot is left.
    testing::internal::CaptureStdout();
    EXPECT_EQ(send(100, 40), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the switch copy says nothing";
    EXPECT_EQ(etc->txnobuf, 1u);
    // The refusal sets the available count to 0 although one descriptor is still free. The next
    // single-buffer send uses that descriptor and succeeds.
    EXPECT_EQ(*etc->txavail, 0);
    ASSERT_EQ(g_tx_done.size(), 1u) << "the refused unit is finished at once";
    free_pkt(g_tx_done[0]);
    g_tx_done.clear();
    EXPECT_EQ(dma_tx_take_done(di, false), nullptr) << "the hardware has not moved";
    ASSERT_EQ(send(60, 0, 14), 0);
    EXPECT_EQ(send(60), -1) << "15 descriptors in use";
    EXPECT_EQ(etc->txnobuf, 2u);
    // Each of these frames has one buffer, so a single descriptor is both start and end of the
    // frame and also asks for the completion interrupt.
    for (unsigned i = 0; i < 15; ++i) EXPECT_EQ(desc_ctrl(di, i) & 0xF0000000u, CTRL_SOF | CTRL_EOF | CTRL_IOC) << i;
    EXPECT_EQ(desc_ctrl(di, 15), 0u) << "one descriptor always stays empty";

    core(kSoc).hold_tx(false);
    ASSERT_EQ(wire.size(), 15u);
    for (unsigned i = 0; i < 15; ++i) EXPECT_EQ(wire[i][0], i);
    // The packet refused last is in the list too. Freeing it before the reclaim leaves exactly the
    // 15 completions to count and compare in order.
    for (board_pkt* p : g_tx_done) free_pkt(p);
    g_tx_done.clear();
    etc->chops->tx_reclaim(etc->ch, false);
    ASSERT_EQ(g_tx_done.size(), 15u);
    for (unsigned i = 0; i < 15; ++i) EXPECT_EQ(g_tx_done[i]->data[0], i) << "completed in order";
    EXPECT_EQ(*etc->txavail, 15);
    // Bytes 4 to 7 are the address word of descriptor 0, and their OR is zero only if all four
    // are.
    EXPECT_EQ(di->txd[4] | di->txd[5] | di->txd[6] | di->txd[7], 0) << "a taken-back address reads 0";
}

TEST_F(EtTest, Eth0ReportsAFullRingAndMarksTakenBackDescriptors) {
    ASSERT_NE(attach(kEth0), nullptr);
    etc_up(etc);
    hnddma_t* di = etc_chip_dma(etc->ch);
    EXPECT_EQ(*etc->txavail, 63);
    core(kEth0).hold_tx(true);
    for (int i = 0; i < 63; ++i) ASSERT_EQ(send(60), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(send(60), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "et0: dma_txfast: out of txds\n");
    core(kEth0).hold_tx(false);
    etc->chops->tx_reclaim(etc->ch, false);
    // The 63 frames sent and the one refused make 64, since both kinds come back through the same
    // handler.
    EXPECT_EQ(g_tx_done.size(), 64u);
    // The same address word reads 0xDEADBEEF here, where the switch copy leaves 0.
    const uint8_t* d = di->txd + 4;
    EXPECT_EQ(d[0] | (d[1] << 8) | (d[2] << 16) | (uint32_t(d[3]) << 24), 0xDEADBEEFu);
}

TEST_F(EtTest, LastDescriptorOfAFrameCarriesEndOfFrame) {
    ASSERT_NE(attach(kEth0), nullptr);
    etc_up(etc);
    hnddma_t* di = etc_chip_dma(etc->ch);
    core(kEth0).hold_tx(true);
    // Three buffers, the last one empty: EOF and IOC go on the second.
    board_pkt* p = board_pkt_get(30);
    p->next = board_pkt_get(34);
    p->next->next = board_pkt_get(0);
    // These packets are made without counted_get or send, so the count is raised by hand to match
    // what free_pkt takes off later.
    g_live += 3;
    std::memset(p->data, 0xAA, 30);
    std::memset(p->next->data, 0xBB, 34);
    ASSERT_EQ(etc->chops->tx(etc->ch, p), 0);
    EXPECT_EQ(desc_ctrl(di, 0), CTRL_SOF | 30u);
    EXPECT_EQ(desc_ctrl(di, 1), CTRL_EOF | CTRL_IOC | 34u);
    EXPECT_EQ(di->txp[0], nullptr);
    // The packet pointer sits with the last descriptor used, so the chain cannot be handed back
    // while the hardware may still be reading its second buffer.
    EXPECT_EQ(di->txp[1], p) << "the frame completes at its last descriptor";
    core(kEth0).hold_tx(false);
    ASSERT_EQ(wire.size(), 1u);
    EXPECT_EQ(wire[0].size(), 64u);
    // dma_tx_take_done returns the packet directly instead of through the tx_done handler, so the
    // test has to free it. One free_pkt releases all three links.
    EXPECT_EQ(dma_tx_take_done(di, false), p);
    free_pkt(p);
}

// ---------------------------------------------------------------- receive

TEST_F(EtTest, ReceiveFillsThePostCountAndDropsGiantsAndRunts) {
    for (const et_copy* copy : {&kEth0, &kSoc}) {
        SCOPED_TRACE(copy->name);
        ASSERT_NE(attach(*copy), nullptr);
        etc_up(etc);
        hnddma_t* di = etc_chip_dma(etc->ch);
        // Masking with nrxd - 1 counts the posted buffers across the wrap and needs a ring size
        // that is a power of two. With 64 entries, rxin 60 and rxout 4 give (4 - 60) & 63 = 8.
        EXPECT_EQ((di->rxout - di->rxin) & (di->nrxd - 1), copy->nrxpost);
        // The register holds a byte offset into the ring, at 8 bytes for each descriptor.
        EXPECT_EQ(hw_read32(base(*copy) + 0x218), copy->nrxpost * 8);
        auto& c = core(*copy);
        // Let the MAC pass frames as long as the buffers take, so that the
        // engine's own limit is what is tested.
        hw_write32(base(*copy) + 0x404, 4000);
        // With the 4-byte check sequence this frame comes to 1762 bytes, the largest the engine
        // accepts; the giant is one byte longer. The runt comes to 12 bytes.
        auto ok = frame_to(etc->cur_etheraddr, 1758);  // 1,762 bytes with the FCS
        auto giant = frame_to(etc->cur_etheraddr, 1759);
        auto runt = frame_to(etc->cur_etheraddr, 8);
        auto after = frame_to(etc->cur_etheraddr, 100);
        for (auto* f : {&ok, &giant, &runt, &after}) ASSERT_TRUE(c.deliver(f->data(), f->size()));
        testing::internal::CaptureStdout();
        auto* p = static_cast<board_pkt*>(etc->chops->rx(etc->ch));
        ASSERT_NE(p, nullptr);
        // The 30-byte receive header stays in front of the frame and counts in the packet length.
        // Its first two bytes hold 1762, or 0x06E2, low byte first.
        EXPECT_EQ(p->len, 30u + 1762u) << "the receive header gives the length";
        EXPECT_EQ(p->data[0] | (p->data[1] << 8), 1762);
        EXPECT_EQ(0, std::memcmp(p->data + 30, ok.data(), ok.size()));
        free_pkt(p);
        // The giant and the buffer with its remainder are dropped, then the
        // runt; the next good frame still arrives.
        p = static_cast<board_pkt*>(etc->chops->rx(etc->ch));
        // One rx call steps over the bad buffers and returns the next good frame, so a null result
        // means an empty ring, not a dropped frame.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->len, 30u + 104u);
        free_pkt(p);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  copy->soc ? "" : "et0: dma_rx: bad frame length (1763)\n");
        EXPECT_EQ(di->rxgiants, 1);
        EXPECT_EQ(di->rxrunts, 1);
        EXPECT_EQ(etc->chops->rx(etc->ch), nullptr);
        EXPECT_EQ(etc_chip_intstatus(etc->ch) & I_RI, 0u);
        etc->chops->stats_update(etc->ch);
        EXPECT_EQ(etc->rxerror, 1u) << "the runt is one receive error (the core's undersize count)";
        EXPECT_EQ(etc->rxrunts, 1u);
        etc->chops->rxfill(etc->ch);
        EXPECT_EQ((di->rxout - di->rxin) & (di->nrxd - 1), copy->nrxpost);
        // Each pass has to detach, because the next attach would overwrite etc and lose this
        // controller with its buffers.
        detach();
    }
}

// ---------------------------------------------------------------- reset/init

TEST_F(EtTest, InitWritesTheCopysValues) {
    uint32_t hz = sb_system_clock(board_sb_get());
    ASSERT_NE(hz, 0u);
    // The clock is divided by 5 MHz, rounded to the nearest whole number, and bit 7 is set. At 100
    // MHz this gives 20, or 0x14, and so 0x94, which the switch copy's row below has as a
    // constant.
    uint32_t mdc = ((hz + 2500000) / 5000000) | 0x80;
    struct Case {
        const et_copy* copy;
        // mdio_reset is compared right after the attach and mdio_after once etc_up has run. The
        // switch copy changes the register between the two, and eth0 does not.
        uint32_t intmask, mdio_reset, mdio_after;
        uint8_t mac[6];
    } cases[] = {
        {&kEth0, 0x0101FC00, mdc, mdc, {0x02, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {&kSoc, 0x0101DC00, 0x94, 0, {0x00, 0x10, 0x18, 0x04, 0x65, 0x50}},
    };
    // Only eth0 takes its station address from this variable; the switch copy's row expects a
    // different one.
    g_vars["et0macaddr"] = "02:11:22:33:44:55";
    for (auto& c : cases) {
        SCOPED_TRACE(c.copy->name);
        uint32_t b = base(*c.copy);
        ASSERT_NE(attach(*c.copy), nullptr);
        EXPECT_EQ(etc->coreunit, c.copy->soc ? 1 : 0);
        EXPECT_EQ(etc->chip, 0x4704u);
        EXPECT_EQ(etc->nicmode, 0) << "a core of the system-on-chip";
        EXPECT_EQ(hw_read32(b + 0x410), c.mdio_reset) << "MDIO clock after reset";
        etc_up(etc);
        EXPECT_EQ(hw_read32(b + 0x404), 0x60Eu);
        EXPECT_EQ(hw_read32(b + 0x408), 0x60Eu);
        EXPECT_EQ(hw_read32(b + 0x434), 0x38u);
        EXPECT_EQ(hw_read32(b + 0x100), 0x01000000u);
        EXPECT_EQ(hw_read32(b + 0x400), 0x60u);
        EXPECT_EQ(hw_read32(b + 0x24), c.intmask);
        EXPECT_EQ(hw_read32(b + 0x410), c.mdio_after);
        EXPECT_EQ(hw_read32(b + 0x42C), 0x9u) << "external PHY, enabled";
        EXPECT_EQ(hw_read32(b + 0x438), 1u);
        EXPECT_EQ(hw_read32(b + 0xA8) & 1, 1u);
        EXPECT_EQ(hw_read32(b + 0x428) & 1, 1u) << "CAM on";
        // The 30-byte receive header offset is shifted up by one and the enable bit added, which
        // makes 0x3D.
        EXPECT_EQ(hw_read32(b + 0x210), (30u << 1) | 1);
        std::array<uint8_t, 6> mac;
        ASSERT_TRUE(core(*c.copy).cam_entry(0, &mac));
        EXPECT_EQ(0, std::memcmp(mac.data(), c.mac, 6));
        EXPECT_EQ(etc->phyaddr, c.copy->soc ? 1 : 6);
        // A reset through the backplane clears the core before the next init.
        etc_reset(etc);
        // The reset must really empty entry 0 and the interrupt mask, or the checks after the
        // second init would pass on values left from the first.
        EXPECT_FALSE(core(*c.copy).cam_entry(0, &mac));
        EXPECT_EQ(hw_read32(b + 0x24), 0u);
        etc->chops->init(etc->ch, false);
        EXPECT_TRUE(core(*c.copy).cam_entry(0, &mac));
        // A partial init: only the switch copy writes the mask and sets the rings up again.
        EXPECT_EQ(hw_read32(b + 0x24), c.copy->soc ? c.intmask : 0u);
        EXPECT_EQ(hw_read32(b + 0x200), c.copy->soc ? 1u : 0u);
        detach();
    }
}

TEST_F(EtTest, PromiscuousLeavesTheCamOffAndAllMulticastKeepsEntryZero) {
    ASSERT_NE(attach(kEth0), nullptr);
    etc_up(etc);
    etc->allmulti = 1;
    // Setting allmulti changes only the software state. The receive configuration is written
    // during init, so a reset and an init have to follow.
    etc_reset(etc);
    etc_init(etc);
    EXPECT_EQ(hw_read32(kCore0 + 0x400), 0x62u);
    std::array<uint8_t, 6> mac;
    EXPECT_TRUE(core(kEth0).cam_entry(0, &mac));
    int one = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(etc_ioctl(etc, 5, &one), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "etc_ioctl: ethernet in promiscuos mode ...\n");
    // allmulti is still 1 here, but its bit 0x02 is not set: promiscuous mode takes precedence and
    // also leaves the address filter off.
    EXPECT_EQ(hw_read32(kCore0 + 0x400), 0x68u);
    EXPECT_EQ(hw_read32(kCore0 + 0x428) & 1, 0u);
}

TEST_F(EtTest, Eth0AttachReadsBoardVariables) {
    struct Case {
        std::map<std::string, std::string> vars;
        bool ok;
        int phy, mdcport;
        uint8_t mac5;
    } cases[] = {
        {{}, true, 6, 0, 0x00},
        {{{"et0phyaddr", "30"}, {"et0macaddr", "00-10-18-58-36-07"}, {"et0mdcport", "1"}}, true, 30, 1, 0x07},
        {{{"et0phyaddr", "31"}}, false, 0, 0, 0},
        {{{"et0macaddr", "00-00-00-00-00-00"}}, false, 0, 0, 0},
        {{{"et0macaddr", "00-10-18-58-36"}}, false, 0, 0, 0},  // five numbers parse to nothing
        // The board's switch-register access is the interface layer's to hook in.
        {{{"boardflags", "0x10"}}, false, 0, 0, 0},
    };
    for (auto& c : cases) {
        // Assigning the whole map removes the variables of the case before, so each row is tested
        // on its own settings and the defaults.
        g_vars = c.vars;
        attach(kEth0);
        ASSERT_EQ(etc != nullptr, c.ok);
        // A refused attach leaves etc null, so there is nothing to check or detach.
        if (!etc) continue;
        EXPECT_EQ(etc->phyaddr, c.phy);
        EXPECT_EQ(etc->mdcport, c.mdcport);
        EXPECT_EQ(etc->cur_etheraddr[5], c.mac5);
        EXPECT_EQ(etc->cur_etheraddr[0], 0x00);
        detach();
    }
}

// ---------------------------------------------------------------- MDIO and PHY

TEST_F(EtTest, MdioUsesTheCommandWords) {
    ASSERT_NE(attach(kSoc), nullptr);
    auto& c = core(kSoc);
    // The attach reset the PHY: a write of 0x8000 to register 0 of PHY 1,
    // then its initialisation, including the 0x5521/0x0022 PHY's extra bits.
    auto log = c.mdio_log();
    ASSERT_GE(log.size(), 2u);
    // The PHY address goes in at bit 23, the register at bit 18 and the data in the low 16 bits,
    // so this write is 0x50828000. The read of the same register that follows it is 0x60820000.
    EXPECT_EQ(log[0], 0x50020000u | (1u << 23) | (0u << 18) | 0x8000u);
    EXPECT_EQ(log[1], 0x60020000u | (1u << 23) | (0u << 18));
    EXPECT_EQ(c.phy().read(27) & 0x40, 0x40);
    EXPECT_EQ(c.phy().read(30) & 0x3000, 0x3000);
    // The vector holds the register number, then the value. Command 9 fills in the second element,
    // and command 10, used below, writes it to the PHY.
    int vec[2] = {3, 0};
    EXPECT_EQ(etc_ioctl(etc, 9, vec), 0);
    EXPECT_EQ(vec[1], 0x5521);
    EXPECT_EQ(c.mdio_log().back(), 0x60020000u | (1u << 23) | (3u << 18));
    int wr[2] = {4, 0x1E1};
    EXPECT_EQ(etc_ioctl(etc, 10, wr), 0);
    EXPECT_EQ(c.mdio_log().back(), 0x50020000u | (1u << 23) | (4u << 18) | 0x1E1u);
    // Command 9 accepts a null argument and returns 0, unlike command 6, which returns -1 for it
    // in the next test.
    EXPECT_EQ(etc_ioctl(etc, 9, nullptr), 0);
    // Register numbers have five bits, so 32 is the first one out of range. The death test runs
    // the call in a child process, and this fixture goes on with its state unchanged.
    EXPECT_DEATH(etc->chops->chip_phy_read(etc->ch, 1, 32), "User assertion failed: \"reg < 32\", at etc47xx:");
}

TEST_F(EtTest, ForceSpeedChecksItsRangeAndAdvertisementNeedsAutoneg) {
    ASSERT_NE(attach(kEth0), nullptr);
    etc_up(etc);
    auto& phy = core(kEth0).phy();
    // Both values are refused before anything is stored, so forcespeed keeps its initial -1.
    for (int bad : {4, -2}) {
        EXPECT_EQ(etc_ioctl(etc, 7, &bad), -1);
        EXPECT_EQ(etc->forcespeed, -1);
    }
    int s = 2;  // 100 half
    EXPECT_EQ(etc_ioctl(etc, 7, &s), 0);
    // The mask covers the speed bit 0x2000, the autonegotiation bit 0x1000 and the duplex bit
    // 0x0100. For 100 half only the speed bit is set.
    EXPECT_EQ(phy.read(0) & 0x3100, 0x2000);
    etc->advertise = 0x0180;
    int autoneg = -1;
    EXPECT_EQ(etc_ioctl(etc, 7, &autoneg), 0);
    EXPECT_EQ(etc->needautoneg, 0) << "advertise bit 0 clear: no autonegotiation request";
    etc->advertise = 0x0181;
    EXPECT_EQ(etc_ioctl(etc, 7, &autoneg), 0);
    EXPECT_EQ(etc->needautoneg, 0) << "consumed by the init that followed";
    // The mask 0xFE1F clears the four 10/100 ability bits of 0x01E1 and leaves 0x0001. Adding the
    // advertise value gives 0x0181, so only the 100 Mbps modes are offered.
    EXPECT_EQ(phy.read(4), (0x01E1 & 0xFE1F) | 0x0181);
    EXPECT_EQ(etc_ioctl(etc, 6, nullptr), -1);
    EXPECT_EQ(etc_ioctl(etc, 99, nullptr), -1);
}

TEST_F(EtTest, WatchdogFollowsLinkSpeedAndDuplex) {
    ASSERT_NE(attach(kEth0), nullptr);
    etc_up(etc);
    auto& phy = core(kEth0).phy();
    // The best mode that the partner offers decides the result. 0x00A1 has the bits for 100 half
    // and 10 half and gives 100 half, while 0x0061 has 10 full and 10 half and gives 10 full. The
    // last step shows that a lost link leaves speed and duplex as they were.
    struct Step {
        bool link;
        uint16_t partner;
        int linkstate, speed, duplex;
        uint32_t txfd;
    } steps[] = {
        {true, 0x41E1, 1, 100, 1, 1},  // 100 full
        {true, 0x00A1, 1, 100, 0, 0},  // 100 half
        {true, 0x0061, 1, 10, 1, 1},   // 10 full
        {true, 0x0021, 1, 10, 0, 0},   // 10 half
        {false, 0, 0, 10, 0, 0},
    };
    for (auto& s : steps) {
        phy.set_link(s.link, s.partner);
        etc_watchdog(etc);
        EXPECT_EQ(etc->linkstate, s.linkstate) << std::hex << s.partner;
        EXPECT_EQ(etc->speed, s.speed) << std::hex << s.partner;
        EXPECT_EQ(etc->duplex, s.duplex) << std::hex << s.partner;
        EXPECT_EQ(hw_read32(kCore0 + 0x430) & 1, s.txfd);
    }
    // Four steps have the link up but the hook runs once, because it reports a change of state and
    // not each poll.
    EXPECT_EQ(g_link_up, 1);
    EXPECT_EQ(g_link_down, 1);
    // A PHY that does not answer leaves everything as it was.
    etc->phyaddr = 9;
    phy.set_link(true, 0x41E1);
    etc_watchdog(etc);
    EXPECT_EQ(etc->linkstate, 0);
    EXPECT_EQ(etc->speed, 10);
    // No PHY: fixed 100 full, link up, nothing read.
    etc->phyaddr = ETC_PHY_NOPHY;
    size_t before = core(kEth0).mdio_log().size();
    etc_watchdog(etc);
    // An unchanged log length proves that the watchdog sent no MDIO command.
    EXPECT_EQ(core(kEth0).mdio_log().size(), before);
    EXPECT_EQ(etc->linkstate, 1);
    EXPECT_EQ(etc->speed, 100);
    EXPECT_EQ(etc->duplex, 1);
}

// ---------------------------------------------------------------- interrupts

TEST_F(EtTest, InterruptEventsAndErrorsFollowTheCopysMask) {
    for (const et_copy* copy : {&kEth0, &kSoc}) {
        SCOPED_TRACE(copy->name);
        uint32_t b = base(*copy);
        ASSERT_NE(attach(*copy), nullptr);
        EXPECT_EQ(etc->chops->intr_events(etc->ch, true), 0) << "nothing pending";
        etc_up(etc);
        // A receive underflow (no descriptors) and a received frame.
        for (int i = 0; i < 70; ++i) {
            // No frame is taken out during this loop, and 70 are more than the receive ring has
            // posted, so the engine runs out of descriptors.
            auto f = frame_to(etc->cur_etheraddr, 60);
            core(*copy).deliver(f.data(), f.size());
        }
        int ev = etc->chops->intr_events(etc->ch, true);
        EXPECT_EQ(ev & INTR_RX, INTR_RX);
        EXPECT_EQ(ev & INTR_NEW, INTR_NEW);
        // The masks 0x0101FC00 and 0x0101DC00 differ only in bit 0x2000, so the same underflow
        // shows up as an error event in one copy and is filtered out in the other.
        EXPECT_EQ((ev & INTR_ERROR) != 0, !copy->soc) << "underflow is an error of eth0's mask only";
        EXPECT_EQ(hw_read32(b + 0x20), 0u) << "handled bits cleared";
        // errors looks at the underflow even where the mask kept it out of the events, so the
        // counter rises in both copies.
        EXPECT_TRUE(etc->chops->errors(etc->ch));
        EXPECT_EQ(etc->rxdmauflo, 1u) << "counted by both copies";
        etc->chops->intrs_off(etc->ch);
        EXPECT_EQ(hw_read32(b + 0x24), 0u);
        etc->chops->intrs_on(etc->ch);
        EXPECT_EQ(hw_read32(b + 0x24), copy->intmask);
        while (void* p = etc->chops->rx(etc->ch)) free_pkt(static_cast<board_pkt*>(p));
        detach();
    }
}

// ---------------------------------------------------------------- the switch copy

// The device record's vectors, wrapped to see which way an access went.
struct Vectors {
    // The vectors are plain function pointers with no room for a test object, so the counters have
    // to be static. orig must be saved before the wrappers are installed, or each wrapper would
    // call itself.
    static inline cm_init_vectors orig;
    static inline int reads = 0, writes = 0;
    static inline std::vector<std::string> salloc_names;
    static uint32_t read(cm_device* d, uint32_t a) {
        reads++;
        return orig.read(d, a);
    }
    static void write(cm_device* d, uint32_t a, uint32_t v) {
        writes++;
        orig.write(d, a, v);
    }
    static void* salloc(cm_device* d, int n, const char* name) {
        salloc_names.emplace_back(name ? name : "");
        return orig.salloc(d, n, name);
    }
};

TEST_F(EtTest, SwitchCopyReachesTheCoreThroughItsDeviceRecord) {
    cm_device* d = soc_cm_device(mac_unit);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->vectors.base_address, kCore1) << "the record maps the second core";
    Vectors::orig = d->vectors;
    Vectors::reads = Vectors::writes = 0;
    Vectors::salloc_names.clear();
    d->vectors.read = Vectors::read;
    d->vectors.write = Vectors::write;
    d->vectors.salloc = Vectors::salloc;

    // Mapped base: registers directly, rings from the record's memory.
    ASSERT_NE(attach(kSoc), nullptr);
    // One allocation is for the transmit ring and one for the receive ring, both through the
    // record's salloc.
    EXPECT_EQ(Vectors::salloc_names, (std::vector<std::string>{"dma alloc", "dma alloc"}));
    // The attach has already used the core, so counts of zero show that those accesses went
    // straight to the mapped address.
    EXPECT_EQ(Vectors::reads + Vectors::writes, 0);
    etc_up(etc);
    hnddma_t* di = etc_chip_dma(etc->ch);
    // The hardware needs the address as seen from the bus, so the ring's CPU pointer goes through
    // soc_cm_l2p before it is compared.
    EXPECT_EQ(hw_read32(kCore1 + 0x204), soc_cm_l2p(mac_unit, di->txd)) << "transmit ring by bus address";
    EXPECT_EQ(di->txdpa & 0xFFF, 0u) << "rings aligned to 4 KB";
    EXPECT_EQ(hw_read32(kCore1 + 0x214), soc_cm_l2p(mac_unit, di->rxd));

    // Without a mapped base every access takes the record's vectors.
    d->vectors.base_address = 0;
    // Clearing the mask directly makes the check below meaningful: the value can return only by
    // way of the record's write vector.
    hw_write32(kCore1 + 0x24, 0);
    etc_reset(etc);
    etc_init(etc, true);
    EXPECT_GT(Vectors::reads, 0);
    EXPECT_GT(Vectors::writes, 0);
    EXPECT_EQ(hw_read32(kCore1 + 0x24), 0x0101DC00u) << "the writes reached the core";
    detach();
    // The original vectors go back after the detach, which still runs through the wrappers, and
    // before TearDown detaches the units.
    d->vectors = Vectors::orig;
}

TEST_F(EtTest, SwitchCopyAcceptsOnlyTheEthernetCoreAndAsserts) {
    EXPECT_TRUE(et47xx_chops.id(&kEth0, 0x14E4, 0x4402));
    EXPECT_FALSE(et47xx_chops.id(&kSoc, 0x14E4, 0x4402));
    EXPECT_FALSE(et47xx_chops.id(&kEth0, 0x1234, 0x4713));
    EXPECT_EQ(etc_attach(&kEth0, nullptr, 0x14E4, 0x9999, 0, nullptr, kCore0), nullptr) << "eth0 tolerates";
    // Both copies reject an unknown device, but eth0 returns null where the switch copy stops with
    // an assertion, so this case needs a death test.
    EXPECT_DEATH(etc_attach(&kSoc, nullptr, 0x14E4, 0x4402, mac_unit, et_soc_handle(mac_unit), 0),
                 "User assertion failed: \"etc->chops\", at etc.c:");
    ASSERT_NE(attach(kSoc), nullptr);
    EXPECT_DEATH(dma_var_get(etc_chip_dma(etc->ch), "&rxavail"), "User assertion failed: \"0\", at hnddma.c:");
    // A multicast station address is refused before the core is touched.
    etc->cur_etheraddr[0] |= 1;
    // Bit 0 of the first address byte marks a multicast address. It is cleared again after the
    // check, since the failed init ran only in the child process and this one still has to detach.
    EXPECT_DEATH(etc_init(etc, true), "User assertion failed: \"!ETHER_ISMULTI\\(&etc->cur_etheraddr\\)\", at etc.c:");
    etc->cur_etheraddr[0] &= 0xFE;
}

TEST_F(EtTest, ReducedBackplaneChecksItsFlagMasks) {
    sb_soc_handle* sbh = sb_soc_attach(0x4713, mac_unit, 0, PCI_BUS);
    ASSERT_NE(sbh, nullptr);
    EXPECT_EQ(sb_soc_bustype(sbh), SB_BUS) << "the emulated configuration space answers all ones";
    EXPECT_EQ(sbh->board_type, 0x42Au);
    EXPECT_EQ(sb_soc_coreid(sbh), uint32_t(SB_ENET));
    EXPECT_EQ(sb_soc_corevendor(sbh), 0x4243u);
    // Releasing the boot's CPU-MAC path disabled the core.
    EXPECT_FALSE(sb_soc_iscoreup(sbh));
    sb_soc_core_reset(sbh, 0);
    EXPECT_TRUE(sb_soc_iscoreup(sbh));
    // The first argument selects the bits to change and the second gives their new value. The
    // result is the flags read back under that mask, so clearing the bit returns 0.
    EXPECT_EQ(sb_soc_coreflags(sbh, 0x40000000u, 0x40000000u), 0x40000000u);
    EXPECT_EQ(hw_read32(kCore1 + 0xF98) & 0x40000000u, 0x40000000u);
    EXPECT_EQ(sb_soc_coreflags(sbh, 0x40000000u, 0), 0u);
    sb_soc_core_disable(sbh, 0);
    EXPECT_FALSE(sb_soc_iscoreup(sbh));
    sb_soc_core_reset(sbh, 0);
    EXPECT_TRUE(sb_soc_iscoreup(sbh));
    // A core that never lets go does not hang the reset.
    tb.board().backplane().core(sim::Backplane::kEnet1).set_stuck_busy(true);
    // With the core stuck busy, this call returns only if its waits are bounded. The setting is
    // undone before the remaining checks.
    sb_soc_core_reset(sbh, 0);
    EXPECT_TRUE(sb_soc_iscoreup(sbh));
    tb.board().backplane().core(sim::Backplane::kEnet1).set_stuck_busy(false);
    EXPECT_DEATH(sb_soc_coreflags(sbh, 0x1, 0), "User assertion failed: \"\\(mask & ~SBTML_ALLOW\\) == 0\", at sbutils:");
    // The value has a bit outside the mask, 0x20000 against 0x10000, which the flag functions
    // treat as a caller's mistake.
    EXPECT_DEATH(sb_soc_coreflagshi(sbh, 0x10000, 0x20000), "User assertion failed: \"\\(val & ~mask\\) == 0\", at sbutils:");
    // This handle was attached by the test itself, and the fixture's detach deals only with etc.
    sb_soc_detach(sbh);
}

TEST_F(EtTest, SwitchCopyDumpsItsRegistersThroughTheManager) {
    ASSERT_NE(attach(kSoc), nullptr);
    etc_up(etc);
    testing::internal::CaptureStdout();
    etc_dump_print(etc);
    std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the start, so this requires the dump to begin with
    // that text.
    EXPECT_EQ(out.rfind(" regs 0x", 0), 0u);
    // The names are samples from the DMA, MAC, statistics and PHY parts of the dump. The two
    // entries with values also check the contents, and intmask is the switch copy's 0x0101DC00
    // printed without its leading zero.
    for (const char* want : {"txd 0x", "rcvcontrol 0x", "devcontrol 0x", "rx_nonpause_pkts 0x", "phy0 0x",
                             "phy25 0x", "txwatermark 0x38 ", "intmask 0x101dc00"})
        EXPECT_NE(out.find(want), std::string::npos) << want;
    char buf[64] = "";
    etc->chops->long_name(etc->ch, buf, sizeof buf);
    EXPECT_STREQ(buf, "Broadcom BCM47xx 10/100 Mbps Ethernet Controller");
    detach();
    // The network-interface copy has no dump.
    ASSERT_NE(attach(kEth0), nullptr);
    testing::internal::CaptureStdout();
    etc_dump_print(etc);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
