// The simulated Ethernet cores, driven through their registers as the
// firmware drives them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/hw.h"
#include "platform/kernel.h"
#include "sim/board.h"
#include "tests/support/test_board.h"

namespace {

constexpr uint32_t kCore1 = 0xB8002000;  // the core facing the switch chip

uint32_t reg(uint32_t core, uint32_t off) { return hw_read32(core + off); }
void wreg(uint32_t core, uint32_t off, uint32_t v) { hw_write32(core + off, v); }

// A zeroed descriptor ring in DMA memory, aligned to 4096 bytes and freed with the object. The CPU
// fills it through mem; the core is given phys.
struct Ring {
    uint8_t* mem;
    uint32_t phys;
    explicit Ring(size_t bytes = 4096) {
        mem = static_cast<uint8_t*>(plat_dma_alloc(bytes, 4096));
        std::memset(mem, 0, bytes);
        phys = plat_virt_to_phys(mem);
    }
    ~Ring() { plat_dma_free(mem); }
    // Stores descriptor i as two little-endian words, control then address, whatever the host's
    // byte order. Control EOF_ | IOC | 40 in slot 1 puts 28 00 00 60 at bytes 8 to 11. The index
    // is not checked: the default 4096 bytes hold slots 0 to 511.
    void set(unsigned i, uint32_t ctrl, uint32_t addr) {
        for (int k = 0; k < 4; ++k) {
            mem[i * 8 + k] = static_cast<uint8_t>(ctrl >> (8 * k));
            mem[i * 8 + 4 + k] = static_cast<uint8_t>(addr >> (8 * k));
        }
    }
};

struct Buf {
    uint8_t* p;
    uint32_t phys;
    explicit Buf(size_t n) {
        p = static_cast<uint8_t*>(plat_dma_alloc(n));
        std::memset(p, 0, n);
        phys = plat_virt_to_phys(p);
    }
    ~Buf() { plat_dma_free(p); }
};

// Descriptor control flags, combined with the buffer's byte count in the low bits. EOF_ has its
// underscore because EOF is a standard library macro.
constexpr uint32_t SOF = 1u << 31, EOF_ = 1u << 30, IOC = 1u << 29, EOT = 1u << 28;

// Brings a core out of reset with the MAC enabled and station address
// 02:00:00:00:00:01 in CAM entry 0.
void bring_up(uint32_t core) {
    wreg(core, 0xF98, 0x10000);
    // The address is split over two registers, 00:00:00:01 here and 02:00 in the low half of
    // 0x424. Both are loaded before the writes to 0x428 that put them to use.
    wreg(core, 0x420, 0x00000001);
    wreg(core, 0x424, 0x10000 | 0x0200);
    wreg(core, 0x428, 0x8);
    wreg(core, 0x428, 0x1);
    // With 0x60 the filter takes broadcast and the station address but refuses other multicast and
    // unicast.
    wreg(core, 0x400, 0x60);
    // 0x60E allows 1550 bytes, so tests that send longer frames must raise it first.
    wreg(core, 0x404, 0x60E);
    wreg(core, 0x42C, 0x1);
}

// Builds a frame with a patterned body that makes shifted or misplaced bytes show up in
// comparisons. The default destination matches bring_up's station address; another last_dst makes
// it foreign.
std::vector<uint8_t> frame(size_t len, uint8_t last_dst = 0x01) {
    std::vector<uint8_t> f(len);
    for (size_t i = 0; i < len; ++i) f[i] = static_cast<uint8_t>(i * 7 + 3);
    const uint8_t dst[6] = {0x02, 0, 0, 0, 0, last_dst};
    std::memcpy(f.data(), dst, std::min<size_t>(6, len));
    return f;
}

TEST(EthCore, IdentifiesAsEthernetCoreAtItsWindow) {
    testsupport::TestBoard tb;
    EXPECT_EQ((reg(0xB8001000, 0xFFC) >> 4) & 0xFFF, 0x806u);
    EXPECT_EQ((reg(kCore1, 0xFFC) >> 4) & 0xFFF, 0x806u);
    // The core reports its physical base: 0xB8002000 is the uncached MIPS view of 0x18002000.
    EXPECT_EQ(reg(kCore1, 0xFB0) & 0xFFFFFF00u, 0x18002000u);
    EXPECT_EQ(reg(kCore1, 0xF18) & 0x3F, 2u);
}

TEST(EthCore, TransmitWalksTheRingAndRaisesTransmitDone) {
    testsupport::TestBoard tb;
    auto& core = tb.board().eth(1);
    std::vector<std::vector<uint8_t>> sent;
    // The callback copies the bytes, so the comparison does not depend on how long the core's
    // pointer stays valid.
    core.set_wire([&](const uint8_t* f, size_t n) { sent.emplace_back(f, f + n); });
    bring_up(kCore1);
    wreg(kCore1, 0x438, 1);  // counters clear on read
    Ring ring;
    Buf a(64), b(64), c(100);
    auto f1 = frame(60);
    // The 60-byte frame is split 20 + 40 over two buffers to check that the core joins descriptors
    // from SOF to EOF_ into one frame.
    std::memcpy(a.p, f1.data(), 20);
    std::memcpy(b.p, f1.data() + 20, 40);
    auto f2 = frame(100, 0xFF);
    std::memset(f2.data(), 0xFF, 6);
    std::memcpy(c.p, f2.data(), 100);
    ring.set(0, SOF | 20, a.phys);
    ring.set(1, EOF_ | IOC | 40, b.phys);
    ring.set(2, SOF | EOF_ | IOC | EOT | 100, c.phys);
    wreg(kCore1, 0x204, ring.phys);
    wreg(kCore1, 0x200, 1);
    EXPECT_EQ(reg(kCore1, 0x20C), 0x2000u) << "idle at descriptor 0";
    // The register takes the byte offset just past the last posted descriptor: 16 hands over slots
    // 0 and 1 and keeps slot 2 back. The frame leaves during this write, so the checks need no
    // wait.
    wreg(kCore1, 0x208, 2 * 8);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], f1);
    EXPECT_EQ(reg(kCore1, 0x20C), 0x2000u | 16u);
    EXPECT_TRUE(reg(kCore1, 0x20) & 0x01000000u);
    // Writing the status bit back as 1 clears it.
    wreg(kCore1, 0x20, 0x01000000u);
    EXPECT_EQ(reg(kCore1, 0x20), 0u);
    wreg(kCore1, 0x208, 0);  // up to the end of the ring, wrapping at EOT
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], f2);
    EXPECT_EQ(reg(kCore1, 0x20C) & 0xFFF, 0u);
    // Counters: two frames with FCS, one broadcast; cleared by the read.
    EXPECT_EQ(reg(kCore1, 0x504), 2u);
    // The byte counter includes the 4-byte FCS, giving 60 + 4 and 100 + 4.
    EXPECT_EQ(reg(kCore1, 0x500), 64u + 104u);
    EXPECT_EQ(reg(kCore1, 0x510), 1u);
    EXPECT_EQ(reg(kCore1, 0x504), 0u);
}

TEST(EthCore, HeldTransmitKeepsDescriptorsUntilReleased) {
    testsupport::TestBoard tb;
    auto& core = tb.board().eth(1);
    int sent = 0;
    core.set_wire([&](const uint8_t*, size_t) { ++sent; });
    bring_up(kCore1);
    Ring ring;
    Buf a(64);
    ring.set(0, SOF | EOF_ | IOC | 60, a.phys);
    wreg(kCore1, 0x204, ring.phys);
    wreg(kCore1, 0x200, 1);
    core.hold_tx(true);
    wreg(kCore1, 0x208, 8);
    EXPECT_EQ(sent, 0);
    // The state field reads 0x1000, active, with the offset still at descriptor 0, unlike the idle
    // 0x2000 seen once the ring is drained.
    EXPECT_EQ(reg(kCore1, 0x20C), 0x1000u);
    // Releasing the hold sends what was posted meanwhile; no second write to 0x208 is needed.
    core.hold_tx(false);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(reg(kCore1, 0x20C), 0x2000u | 8u);
}

TEST(EthCore, ReceiveWritesHeaderFrameAndFcs) {
    testsupport::TestBoard tb;
    auto& core = tb.board().eth(1);
    bring_up(kCore1);
    Ring ring;
    Buf b0(1792), b1(1792), b2(1792);
    ring.set(0, 1792, b0.phys);
    ring.set(1, 1792, b1.phys);
    ring.set(2, 1792 | EOT, b2.phys);
    wreg(kCore1, 0x214, ring.phys);
    // The 30 is the receive offset: frame data starts 30 bytes into the first buffer, behind the
    // header whose first two bytes hold the length. Bit 0 enables the ring.
    wreg(kCore1, 0x210, (30 << 1) | 1);
    // Only slots 0 and 1 are posted; slot 2 is kept back for the underflow case below.
    wreg(kCore1, 0x218, 2 * 8);

    auto f = frame(60);
    ASSERT_TRUE(core.deliver(f.data(), f.size()));
    EXPECT_EQ(b0.p[0] | (b0.p[1] << 8), 64) << "length counts the FCS";
    EXPECT_EQ(0, std::memcmp(b0.p + 30, f.data(), 60));
    // Ethernet FCS of the frame, least significant byte first: its CRC
    // residue over frame+FCS is the well-known constant.
    uint32_t c = 0xFFFFFFFFu;
    // Covers 60 frame bytes plus 4 FCS bytes. The inner expression turns the low bit into an
    // all-ones or all-zeros mask, so the polynomial is applied only when that bit is set.
    for (int i = 0; i < 64; ++i) {
        c ^= b0.p[30 + i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    EXPECT_EQ(c, 0xDEBB20E3u);
    EXPECT_EQ(reg(kCore1, 0x21C), 0x2000u | 8u);
    EXPECT_TRUE(reg(kCore1, 0x20) & 0x10000u);

    // Not for us: filtered without using a descriptor.
    auto other = frame(60, 0x77);
    EXPECT_FALSE(core.deliver(other.data(), other.size()));
    EXPECT_EQ(reg(kCore1, 0x21C) & 0xFFF, 8u);

    // One descriptor posted is too few for a frame of two buffers: the
    // core reports a receive underflow and counts the frame as missed.
    wreg(kCore1, 0x438, 1);
    // The limit is raised so that the 1800-byte frame fails for lack of descriptors and not for
    // its length.
    wreg(kCore1, 0x404, 4000);
    auto big = frame(1800);
    // 30 + 1800 + 4 bytes exceed one 1792-byte buffer, and only slot 1 is still free.
    EXPECT_FALSE(core.deliver(big.data(), big.size()));
    EXPECT_TRUE(reg(kCore1, 0x20) & 0x2000u);
    EXPECT_EQ(reg(kCore1, 0x5BC), 1u) << "rx_missed_pkts";
    // With the last descriptor posted it spans two buffers.
    wreg(kCore1, 0x218, 3 * 8);
    ASSERT_TRUE(core.deliver(big.data(), big.size()));
    EXPECT_EQ(b1.p[0] | (b1.p[1] << 8), 1804);
    // The first buffer has room for 1792 - 30 = 1762 frame bytes. The remaining 38 start at offset
    // 0 of the next one, since the header is written only once per frame.
    EXPECT_EQ(0, std::memcmp(b1.p + 30, big.data(), 1792 - 30));
    EXPECT_EQ(0, std::memcmp(b2.p, big.data() + 1762, 1800 - 1762));
    EXPECT_EQ(reg(kCore1, 0x21C) & 0xFFF, 0u) << "wrapped at the end of the ring";

    // Longer than rxmaxlength: counted as oversize, not received.
    wreg(kCore1, 0x404, 0x60E);
    auto huge = frame(1600);
    EXPECT_FALSE(core.deliver(huge.data(), huge.size()));
    EXPECT_EQ(reg(kCore1, 0x5B4), 1u) << "rx_oversize_pkts";
}

TEST(EthCore, AddressFilterFollowsRxConfigAndCam) {
    testsupport::TestBoard tb;
    auto& core = tb.board().eth(1);
    bring_up(kCore1);
    Ring ring;
    // One allocation is cut into eight 1792-byte receive buffers.
    Buf b(1792 * 8);
    for (unsigned i = 0; i < 8; ++i) ring.set(i, 1792, b.phys + i * 1792);
    wreg(kCore1, 0x214, ring.phys);
    wreg(kCore1, 0x210, (30 << 1) | 1);
    wreg(kCore1, 0x218, 7 * 8);
    auto mc = frame(60);
    // Setting the low bit of the first byte makes the destination a group address, here
    // 01:00:00:00:00:01.
    mc[0] = 0x01;
    auto bc = frame(60);
    std::memset(bc.data(), 0xFF, 6);
    auto uc = frame(60, 0x33);
    // Pairs a receive configuration with whether the multicast, broadcast and foreign unicast
    // frames should be accepted.
    struct Case {
        uint32_t rxconfig;
        bool mc, bc, uc;
    } cases[] = {
        {0x60, false, true, false},
        {0x61, false, false, false},  // broadcast refused
        {0x62, true, true, false},    // all multicast
        {0x68, true, true, true},     // promiscuous
    };
    for (auto& c : cases) {
        wreg(kCore1, 0x400, c.rxconfig);
        EXPECT_EQ(core.deliver(mc.data(), mc.size()), c.mc) << std::hex << c.rxconfig;
        EXPECT_EQ(core.deliver(bc.data(), bc.size()), c.bc) << std::hex << c.rxconfig;
        EXPECT_EQ(core.deliver(uc.data(), uc.size()), c.uc) << std::hex << c.rxconfig;
        wreg(kCore1, 0x210, 0);  // restart the ring
        wreg(kCore1, 0x210, (30 << 1) | 1);
    }
    std::array<uint8_t, 6> mac;
    ASSERT_TRUE(core.cam_entry(0, &mac));
    EXPECT_EQ(mac, (std::array<uint8_t, 6>{0x02, 0, 0, 0, 0, 0x01}));
    // bring_up fills entry 0 only, so entry 1 has no address to report.
    EXPECT_FALSE(core.cam_entry(1, &mac));
}

TEST(EthCore, MdioTalksToThePhyAtItsAddress) {
    testsupport::TestBoard tb;
    auto& core = tb.board().eth(1);
    wreg(kCore1, 0xF98, 0x10000);
    // Reads one PHY register. The done flag is cleared first so that the check sees this
    // transfer's completion and not an earlier one's; the data comes back in the low 16 bits.
    auto rd = [&](unsigned addr, unsigned r) {
        wreg(kCore1, 0x41C, 1);
        // 0x60020000 holds the MDIO start bits, the read opcode and the turnaround; the PHY
        // address goes in at bit 23 and the register number at bit 18.
        wreg(kCore1, 0x414, 0x60020000u | (addr << 23) | (r << 18));
        EXPECT_EQ(reg(kCore1, 0x41C) & 1, 1u);
        return reg(kCore1, 0x414) & 0xFFFF;
    };
    EXPECT_EQ(rd(1, 2), 0x0022u);
    EXPECT_EQ(rd(1, 3), 0x5521u);
    EXPECT_EQ(rd(5, 2), 0xFFFFu) << "nothing at address 5";
    EXPECT_EQ(rd(1, 1) & 0x4, 0u);
    core.phy().set_link(true, 0x41E1);
    // 0x24 is link up (0x04) together with autonegotiation complete (0x20); register 5 then
    // returns the partner abilities given to set_link.
    EXPECT_EQ(rd(1, 1) & 0x24, 0x24u);
    EXPECT_EQ(rd(1, 5), 0x41E1u);
    wreg(kCore1, 0x41C, 1);
    // The same frame with the write opcode, 0x5 in the top digit instead of 0x6, and the data in
    // the low 16 bits.
    wreg(kCore1, 0x414, 0x50020000u | (1 << 23) | (4 << 18) | 0x0061);
    EXPECT_EQ(reg(kCore1, 0x41C) & 1, 1u);
    EXPECT_EQ(rd(1, 4), 0x0061u);
    // A frame without start and turnaround bits never completes.
    wreg(kCore1, 0x41C, 1);
    wreg(kCore1, 0x414, (1 << 23) | (2 << 18));
    EXPECT_EQ(reg(kCore1, 0x41C) & 1, 0u);
}

TEST(EthCore, CoreResetClearsTheMac) {
    testsupport::TestBoard tb;
    bring_up(kCore1);
    // Gives the interrupt mask a nonzero value so that the later zero proves the reset; bring_up
    // has already set 0x42C to 1.
    wreg(kCore1, 0x24, 0x0101DC00);
    wreg(kCore1, 0xF98, 0x30001);
    EXPECT_EQ(reg(kCore1, 0x24), 0u);
    EXPECT_EQ(reg(kCore1, 0x42C), 0u);
    EXPECT_EQ(reg(kCore1, 0xF98), 0x30001u);
}

TEST(EthCore, EnabledStatusRaisesTheCoresInterruptLine) {
    testsupport::TestBoard tb;
    // Static because a lambda without captures, as the C-style ISR pointer requires, can still
    // reach it. It is zeroed below so that a repeated run starts fresh.
    static std::atomic<int> isr_calls{0};
    isr_calls = 0;
    cyg_handle_t h;
    cyg_interrupt obj;
    auto isr = [](cyg_vector_t v, cyg_addrword_t) -> cyg_uint32 {
        isr_calls++;
        // The transmit status stays set, so without this the line would remain raised and the
        // handler could run more than once.
        hw_write32(kCore1 + 0x24, 0);  // mask the core as a driver does
        return CYG_ISR_HANDLED;
    };
    cyg_interrupt_create(3, 0, 0, isr, nullptr, &h, &obj);
    cyg_interrupt_attach(h);
    cyg_interrupt_unmask(3);
    bring_up(kCore1);
    Ring ring;
    Buf a(64);
    ring.set(0, SOF | EOF_ | IOC | 60, a.phys);
    wreg(kCore1, 0x204, ring.phys);
    wreg(kCore1, 0x200, 1);
    wreg(kCore1, 0x208, 8);  // transmit done, but masked: no interrupt
    // The status bit is already set, so opening the mask is enough to raise the line; no new event
    // is needed.
    wreg(kCore1, 0x24, 0x01000000);
    ASSERT_TRUE(testsupport::eventually([&] { return isr_calls > 0; }));
    EXPECT_EQ(isr_calls.load(), 1);
    // The interrupt object lives on this stack frame and has to be detached before the test
    // returns.
    cyg_interrupt_delete(h);
}

}  // namespace
