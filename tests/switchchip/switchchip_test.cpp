/*
 * Drives a simulated switch chip with register traffic over its two buses, SPI and the memory
 * window, and compares the results with what the chip object reports directly. Register addresses
 * are 16 bits, with the page in the high byte and the offset in the low byte. The table helpers
 * share one pattern: operand registers are written first, a command with bit 7 set starts the
 * work, and that bit reads 0 once it is over. Tests on the fixture reach the chip in-process,
 * while the last test boots the whole switchfw program and reads the chip's registers from the
 * dump file it writes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "sim/switchchip/switch_chip.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"
#include "tests/switchchip/chip_bus.h"

namespace {

using chiptest::rd;
using chiptest::SpiMaster;
using chiptest::WindowMaster;
using chiptest::wr;
using sim::PairState;

// The address-table hash as the drivers compute it for their shadow table:
// CRC-16/CCITT-FALSE over VLAN id and MAC bits 47-12, XOR MAC bits 11-0.
unsigned shadow_bucket(uint64_t mac, unsigned vid) {
    // The VLAN id sits directly above the 48 MAC bits, so bits 59 to 12 of the key are the CRC
    // input, fed highest bit first. The MAC must have nothing set above bit 47, or it would mix
    // with the VLAN id.
    uint64_t key = (static_cast<uint64_t>(vid & 0xFFF) << 48) | mac;
    uint16_t crc = 0xFFFF;
    for (int i = 59; i >= 12; --i) {
        bool bit = ((key >> i) & 1) != ((crc >> 15) & 1);
        crc = static_cast<uint16_t>(crc << 1);
        if (bit) crc ^= 0x1021;
    }
    // The low 12 MAC bits stay out of the CRC and are only XORed in. They can therefore be
    // recovered from the bucket number, the VLAN id and the upper MAC bits, which the raw table
    // entries rely on.
    return static_cast<unsigned>((crc ^ (mac & 0xFFF)) % 4096);
}

// GoogleTest builds a new fixture for each test, so table entries, counters and injected faults
// set through it do not carry over to the next one.
class ChipTest : public ::testing::Test {
protected:
    // Must stay ahead of the chip reference: members are initialised in declaration order, and the
    // reference is taken from this board.
    testsupport::TestBoard tb;
    sim::SwitchChip& chip = tb.board().switch_chip();
    SpiMaster spi;
    WindowMaster win;
};

TEST_F(ChipTest, PhyIdentifierOfPort0OnBothBuses) {
    EXPECT_EQ(rd(win, 0x1004, 2), 0x0143u);
    EXPECT_EQ(rd(win, 0x1006, 2), 0xBC21u);
    EXPECT_EQ(rd(spi, 0x1004, 2), 0x0143u);
    EXPECT_EQ(rd(spi, 0x1006, 2), 0xBC21u);
    // The probe's model code: key from the identifier with each byte's bits reversed.
    uint32_t x = (0x0143u << 6) | (0xBC21u >> 10), key = 0;
    // Here x is 0x50EF. Reversing the bits inside each byte turns 0x50 into 0x0A and 0xEF into
    // 0xF7, while the bytes keep their places, giving 0x0AF7.
    for (int byte = 0; byte < 4; ++byte)
        for (int b = 0; b < 8; ++b)
            if (x & (1u << (byte * 8 + b))) key |= 1u << (byte * 8 + 7 - b);
    EXPECT_EQ(key, 0x0AF7u);
    EXPECT_EQ((0xBC21u >> 4) & 0x3F, 2u);
    // The gigabit ports carry a 5482 by default.
    EXPECT_EQ(rd(win, 0x2904, 2), 0x0143u);
    // The low four bits of the identifier are masked off, so the check does not depend on them.
    EXPECT_EQ(rd(win, 0x2906, 2) & 0xFFF0, 0xBCB0u);
}

struct RoundTrip {
    uint16_t addr;
    unsigned len;
    const char* name;
};
// One register for each length from 1 to 8 bytes, so both buses are tried with every transfer size
// the test's 8-byte buffers can hold.
const RoundTrip kRoundTrips[] = {
    {0x0000, 1, "SWMODE"},       {0x3414, 2, "DEFAULT_1Q_TAG"}, {0x0832, 3, "GENMEM_ADDR"},
    {0x3108, 4, "PORT_VLAN_CTL"}, {0x4107, 5, "MAC_SEC_CON1"}, {0x0502, 6, "ARLA_MAC"},
    {0x4100, 7, "MAC_SEC_CON0"}, {0x3030, 8, "QOS_DIFF_DSCP1"},
};

TEST_F(ChipTest, RegistersRoundTripLeastSignificantByteFirst) {
    for (const auto& rt : kRoundTrips) {
        SCOPED_TRACE(rt.name);
        EXPECT_EQ(chip.reg_length(rt.addr >> 8, rt.addr & 0xFF), rt.len);
        uint8_t bytes[8], back[8] = {};
        // Each byte gets a different value so that a swapped order shows up: a 3-byte register is
        // sent as 0x11, 0x22, 0x33 and must read as 0x332211.
        for (unsigned i = 0; i < rt.len; ++i) bytes[i] = static_cast<uint8_t>(0x11 * (i + 1));
        uint64_t expect = 0;
        for (unsigned i = 0; i < rt.len; ++i) expect |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        // Written over SPI, read over the window and directly.
        ASSERT_TRUE(spi.write(rt.addr >> 8, rt.addr & 0xFF, bytes, rt.len));
        EXPECT_EQ(chip.reg_peek(rt.addr >> 8, rt.addr & 0xFF), expect);
        ASSERT_EQ(win.read(rt.addr >> 8, rt.addr & 0xFF, back, rt.len), WindowMaster::Ok);
        EXPECT_EQ(0, memcmp(bytes, back, rt.len));
        // Written over the window, read over SPI.
        uint64_t v2 = ~expect & ((rt.len == 8) ? ~0ull : ((1ull << (8 * rt.len)) - 1));
        // The second value is the complement within the register's width, 0xCCDDEE for the 3-byte
        // case, so each bit is seen both as 0 and as 1. Eight bytes need their own mask because
        // shifting a 64-bit value by 64 is undefined in C++.
        wr(win, rt.addr, rt.len, v2);
        EXPECT_EQ(rd(spi, rt.addr, rt.len), v2);
    }
}

TEST_F(ChipTest, WindowStatusGivesTheRegisterLength) {
    uint8_t b[8];
    EXPECT_EQ(win.read(0x00, 0x00, b, 1), WindowMaster::Ok);
    // The same address that has just answered a 1-byte read is refused at 2 bytes: a window access
    // must name the register's exact length.
    EXPECT_EQ(win.read(0x00, 0x00, b, 2), WindowMaster::BadStatus);  // SWMODE is 1 byte
    EXPECT_EQ(win.read(0x50, 0x00, b, 8), WindowMaster::Ok);         // TXOCTETS is 8 bytes
    EXPECT_EQ(win.read(0x00, 0x0E, b, 1), WindowMaster::BadStatus);  // nothing there
}

TEST_F(ChipTest, OnlyChipIdZeroAnswersSpi) {
    uint8_t b[2] = {0xAB, 0xCD};
    spi.set_chip(1);
    EXPECT_FALSE(spi.read(0x10, 0x04, b, 2));
    // A read that gets no answer must leave the caller's buffer as it was, hence the marker bytes
    // set beforehand.
    EXPECT_EQ(b[0], 0xAB);
    spi.set_chip(7);
    EXPECT_FALSE(spi.read(0x10, 0x04, b, 2));
    spi.set_chip(0);
    EXPECT_TRUE(spi.read(0x10, 0x04, b, 2));
    // 0x43 is the low byte of the identifier 0x0143, which is sent first.
    EXPECT_EQ(b[0], 0x43);
}

TEST_F(ChipTest, SpiPageRegisterHoldsBetweenTransactions) {
    wr(spi, 0x3410, 2, 0x0123);  // selects page 0x34
    spi.select(true);
    spi.send(0x10);
    spi.send(0x10);  // fast read of offset 0x10 on the page selected before
    uint8_t r = 0;
    // Bytes are thrown away until one has either of its two low bits set; the data follows
    // directly after that one. The limit of 50 keeps a chip that is never ready from hanging the
    // test.
    for (int i = 0; i < 50 && !(r & 3); ++i) r = spi.recv();
    uint8_t lo = spi.recv(), hi = spi.recv();
    spi.select(false);
    EXPECT_EQ(lo | hi << 8, 0x0123);
    // A new select starts another transaction, which reads back the page register at offset 0xFF.
    // It still holds 0x34, though the fast read never named a page.
    spi.select(true);
    spi.send(0x60);
    spi.send(0xFF);
    EXPECT_EQ(spi.recv(), 0x34);
    spi.select(false);
}

TEST_F(ChipTest, InjectedSpiBusyAndMissingReady) {
    chip.inject_spi_busy(3);
    // Three busy answers and then the idle one make four status reads.
    EXPECT_EQ(spi.status_reads_for_idle(), 4);
    // A negative count keeps the chip busy until it is set again, so the later call with 0 is
    // needed before the missing-ready case can be tried by itself.
    chip.inject_spi_busy(-1);
    uint8_t b[2] = {0x5A, 0x5A};
    EXPECT_FALSE(spi.read(0x10, 0x04, b, 2));
    EXPECT_EQ(b[0], 0x5A);
    chip.inject_spi_busy(0);
    chip.inject_spi_no_ready(1);
    EXPECT_FALSE(spi.read(0x10, 0x04, b, 2));
    EXPECT_EQ(b[0], 0x5A);
    // The single missing ready was used up by the read before. This read only has to wait longer,
    // and the master must put up with the delay.
    chip.set_spi_ready_delay(5);
    EXPECT_TRUE(spi.read(0x10, 0x04, b, 2));
    EXPECT_EQ(b[0] | b[1] << 8, 0x0143);
}

TEST_F(ChipTest, InjectedWindowTimeoutAndCancel) {
    chip.inject_window_timeout(1);
    uint8_t v = 0x42;
    EXPECT_EQ(win.write(0x00, 0x00, &v, 1), WindowMaster::TimedOut);
    EXPECT_EQ(hw_read8(chiptest::kWin + 0x0B), 0) << "cancel clears busy";
    EXPECT_EQ(chip.reg("SWMODE"), 0u) << "a timed-out write changes nothing";
    // The injection covered one access, so repeating the same write now goes through and shows
    // that the cancelled one left the window usable.
    EXPECT_EQ(win.write(0x00, 0x00, &v, 1), WindowMaster::Ok);
    EXPECT_EQ(chip.reg("SWMODE"), 0x42u);
}

// Indirect table memory: GENMEM_ADDR, GENMEM_DATA and the command in GENMEM_CTL.
uint64_t mem_rd(WindowMaster& w, uint32_t addr) {
    // The address has to be in place before the command goes out. Bit 0 of the command makes it a
    // read, as 0x80 alone is the write command.
    wr(w, 0x0832, 3, addr);
    wr(w, 0x0830, 1, 0x81);
    for (int i = 0; i < 100 && (rd(w, 0x0830, 1) & 0x80); ++i) {
    }
    return rd(w, 0x0838, 8);
}
void mem_wr(WindowMaster& w, uint32_t addr, uint64_t v) {
    // Data and address go first because the command acts on what they hold at that moment. There
    // is no polling: the write is expected to be over at the first look.
    wr(w, 0x0838, 8, v);
    wr(w, 0x0832, 3, addr);
    wr(w, 0x0830, 1, 0x80);
    EXPECT_EQ(rd(w, 0x0830, 1) & 0x80, 0u);
}

TEST_F(ChipTest, TableEntriesThroughTheMemoryWindow) {
    // VLAN 10: spanning tree 3, members 1 and 25, port 25 untagged.
    uint64_t vlan10 = (3ull << 54) | ((1ull << 25) << 27) | (1ull << 1) | (1ull << 25);
    // Port p is a member at bit p and untagged at bit 27 + p, so port 25 uses bits 25 and 52. The
    // spanning-tree number starts at bit 54. The VLAN id is added to the table's base, which puts
    // VLAN 10 at 0x200A.
    mem_wr(win, 0x2000 + 10, vlan10);
    EXPECT_EQ(mem_rd(win, 0x2000 + 10), vlan10);
    EXPECT_EQ(chip.vlan_forward_map(10), (1u << 1) | (1u << 25));
    EXPECT_EQ(chip.vlan_untag_map(10), 1u << 25);
    EXPECT_EQ(chip.vlan_mspt_id(10), 3u);
    // Bits beyond the entry do not stick.
    mem_wr(win, 0x2000 + 11, ~0ull);
    EXPECT_EQ(mem_rd(win, 0x2000 + 11), (1ull << 59) - 1);
    // Spanning-tree states, multicast bitmaps, secure addresses.
    mem_wr(win, 0x3080 + 1, 3ull << 52);
    // Each port has two bits in the group's entry, so port 26 starts at bit 52. The group number
    // is the offset from 0x3080.
    EXPECT_EQ(chip.mspt_state(1, 26), 3u);
    mem_wr(win, 0x3000 + 2, (1ull << 57) | (5ull << 30));
    // One row holds two multicast entries: row 2 carries 4 and 5. The bitmap at bit 30 and the
    // valid flag at bit 57 belong to the upper one, so entry 4 stays invalid.
    EXPECT_EQ(chip.marl_pbmp(5), 5u);
    EXPECT_TRUE(chip.marl_valid(5));
    EXPECT_FALSE(chip.marl_valid(4));
    mem_wr(win, 0x100208, (1ull << 48) | 0x001122334455ull);
    EXPECT_EQ(mem_rd(win, 0x100208), (1ull << 48) | 0x001122334455ull);
}

// Address-table insert as the address-table operations do it.
int arl_insert(WindowMaster& w, uint64_t mac, unsigned vid, unsigned port, bool is_static) {
    wr(w, 0x3400, 1, 0xE0);  // VLAN on, independent learning
    wr(w, 0x0502, 6, mac);
    wr(w, 0x0508, 2, vid);
    wr(w, 0x0500, 1, 0);
    // Reading the bucket first is required: it loads both bins into the data registers, and the
    // write command at the end stores both. Without it, the bin not being changed would be
    // overwritten with whatever the registers held.
    wr(w, 0x0500, 1, 0x81);
    EXPECT_EQ(rd(w, 0x0500, 1) & 0x80, 0u);
    uint64_t e0 = rd(w, 0x0510, 8), e1 = rd(w, 0x0518, 8);
    // Bit 63 marks a bin as used. The first free one is taken, and -1 means both are full. Nothing
    // checks whether the MAC is already there, so inserting it twice leaves two entries.
    int bin = !(e0 >> 63) ? 0 : !(e1 >> 63) ? 1 : -1;
    if (bin < 0) return -1;
    // Bit 62 marks a static entry and the port starts at bit 48. A dynamic entry for MAC
    // 0x001018000001 on port 3 becomes 0x8003001018000001; a static one would begin with 0xC003.
    uint64_t e = (1ull << 63) | (is_static ? 1ull << 62 : 0) | (static_cast<uint64_t>(port) << 48) | mac;
    wr(w, bin ? 0x0532 : 0x0530, 2, vid);
    wr(w, bin ? 0x0518 : 0x0510, 8, e);
    wr(w, 0x0500, 1, 0x80);
    EXPECT_EQ(rd(w, 0x0500, 1) & 0x80, 0u);
    return bin;
}

// One search result. The index is the bucket times two plus the bin, and the entry has the layout
// that arl_insert writes.
struct Found {
    unsigned index, vid;
    uint64_t entry;
};
std::vector<Found> arl_search(WindowMaster& w) {
    std::vector<Found> out;
    wr(w, 0x0520, 1, 0x80);
    for (int tries = 0; tries < 10000; ++tries) {
        uint64_t ctl = rd(w, 0x0520, 1);
        // Bit 7 clear means the search has ended; bit 0 clear means only that no result is ready
        // yet, so the loop asks again.
        if (!(ctl & 0x80)) break;
        if (!(ctl & 0x01)) continue;
        unsigned adr = rd(w, 0x0522, 2) & 0x7FFF;
        unsigned vid = rd(w, 0x052c, 2) & 0xFFF;
        // The entry is read last, after its index and VLAN id. Nothing in the loop writes to the
        // chip, so the search moves on to its next result through these reads alone.
        out.push_back(Found{adr, vid, rd(w, 0x0524, 8)});
    }
    return out;
}

TEST_F(ChipTest, AddressTableInsertLookupSearchAndFastAge) {
    const uint64_t a = 0x001018000001ull, b = 0x001018000002ull, c = 0x001018000003ull;
    int bin_a = arl_insert(win, a, 1, 3, false);
    ASSERT_EQ(bin_a, 0);
    // Both MACs share their upper bits and VLAN id, hence the same CRC; the differing low bits
    // alone put them in separate buckets, so bin 0 is free for each.
    ASSERT_EQ(arl_insert(win, b, 1, 4, false), 0);
    ASSERT_EQ(arl_insert(win, c, 2, 3, true), 0);
    // The entry sits where the drivers' shadow hash puts it.
    EXPECT_EQ(chip.arl_lookup(a, 1), static_cast<int>(shadow_bucket(a, 1) * 2));
    EXPECT_EQ(chip.arl_lookup(c, 2), static_cast<int>(shadow_bucket(c, 2) * 2));
    // Same MAC in another VLAN: its own bucket; a second insert into a bucket fills bin 1.
    EXPECT_EQ(chip.arl_lookup(a, 5), -1);
    // This duplicate is deliberate. It fills bin 1 and brings the table to four entries: this
    // address twice and the other two once.
    EXPECT_EQ(arl_insert(win, a, 1, 3, false), 1) << "bin 0 is taken";
    // Look-up by the read command.
    wr(win, 0x0502, 6, b);
    wr(win, 0x0508, 2, 1);
    wr(win, 0x0500, 1, 0x81);
    uint64_t e0 = rd(win, 0x0510, 8);
    EXPECT_EQ(e0 & 0xFFFFFFFFFFFFull, b);
    EXPECT_EQ((e0 >> 48) & 0x1F, 4u);
    EXPECT_EQ(rd(win, 0x0530, 2), 1u);

    auto found = arl_search(win);
    ASSERT_EQ(found.size(), 4u);
    for (auto& f : found) {
        uint64_t mac = f.entry & 0xFFFFFFFFFFFFull;
        // Halving the index drops the bin, so both copies of the duplicated address must give the
        // same bucket.
        EXPECT_EQ(f.index / 2, shadow_bucket(mac, f.vid));
    }
    EXPECT_EQ(rd(win, 0x0520, 1) & 0x81, 0u) << "search over";

    // Fast age of port 3: its dynamic entries go, the static one stays.
    wr(win, 0x4308, 4, 1u << 3);
    // Bit 7 starts the ageing for the ports set in the mask. The later command 0x91 adds bit 4,
    // which takes static entries as well.
    wr(win, 0x4300, 1, 0x81);
    EXPECT_EQ(rd(win, 0x4300, 1) & 0x80, 0u);
    EXPECT_EQ(chip.arl_lookup(a, 1), -1);
    EXPECT_GE(chip.arl_lookup(b, 1), 0);
    EXPECT_GE(chip.arl_lookup(c, 2), 0);
    // Both copies of the duplicate were dynamic on port 3 and are gone. What remains is the entry
    // on port 4 and the static one.
    EXPECT_EQ(arl_search(win).size(), 2u);
    // Fast age of everything, statics included.
    wr(win, 0x4308, 4, 0x07FFFFFF);
    wr(win, 0x4300, 1, 0x91);
    EXPECT_EQ(chip.arl_count(), 0u);
}

TEST_F(ChipTest, AddressTableRawEntriesKeepTheMacThroughTheHash) {
    const uint64_t mac = 0x00AABBCCDDEEull;
    wr(win, 0x3400, 1, 0xE0);
    int idx = chip.arl_learn(mac, 7, 9);
    ASSERT_GE(idx, 0);
    // The address table starts at memory address 0, so the index that learning returned is the
    // memory address too.
    uint64_t raw = mem_rd(win, static_cast<uint32_t>(idx));
    EXPECT_EQ((raw >> 44) & 0xFFF, 7u);
    EXPECT_EQ((raw >> 36) & 0x1F, 9u);
    // Only the upper 36 MAC bits are stored, 0x00AABBCCD here. The missing 0xDEE is worked out
    // from the entry's bucket, so a raw entry is only meaningful at its own index.
    EXPECT_EQ(raw & 0xFFFFFFFFFull, mac >> 12);
    mem_wr(win, static_cast<uint32_t>(idx), 0);
    EXPECT_EQ(chip.arl_lookup(mac, 7), -1);
    // Putting the same raw value back at the same index must restore the full MAC, including the
    // bits that the value itself does not contain.
    mem_wr(win, static_cast<uint32_t>(idx), raw);
    EXPECT_EQ(chip.arl_lookup(mac, 7), idx);
    EXPECT_EQ(chip.arl_entry(idx).mac(), mac);
}

TEST_F(ChipTest, CountersCountWrapAndClear) {
    chip.count_rx_frame(3, 64, sim::SwitchChip::FrameKind::Broadcast);
    chip.count_rx_frame(3, 1000, sim::SwitchChip::FrameKind::Unicast);
    // The counters of port p are on page 0x50 + p, so port 3 is on 0x53 and port 26 on 0x6A. The
    // total is 64 + 1000 octets.
    EXPECT_EQ(rd(win, 0x5344, 8), 1064u);  // RXOCTETS of port 3
    EXPECT_EQ(rd(spi, 0x5390, 4), 1u);     // RXBROADCASTPKT
    EXPECT_EQ(rd(win, 0x5354, 4), 1u);     // PKTS64OCTETS
    EXPECT_EQ(rd(win, 0x5364, 4), 1u);     // PKTS512TO1023OCTETS
    chip.add_counter(26, "TXDROPPKTS", 0xFFFFFFF0u);
    chip.add_counter(26, "TXDROPPKTS", 0x20);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, of which 32 bits keep 0x10. The octet counter is 64 bits
    // wide and holds 0x100000000 without wrapping.
    EXPECT_EQ(rd(win, 0x6a08, 4), 0x10u) << "32-bit counter wraps";
    chip.add_counter(26, "TXOCTETS", 0x100000000ull);
    EXPECT_EQ(rd(win, 0x6a00, 8), 0x100000000ull);
    wr(win, 0x5344, 8, 5);
    EXPECT_EQ(rd(win, 0x5344, 8), 1064u) << "counters are read-only";
    // Reset of the MIB counters.
    wr(win, 0x0200, 1, 0x01);
    // The reset bit is set and then taken back by hand, unlike the PHY reset bit, which clears
    // itself.
    wr(win, 0x0200, 1, 0x00);
    EXPECT_EQ(rd(win, 0x5344, 8), 0u);
    EXPECT_EQ(rd(win, 0x6a00, 8), 0u);
}

TEST_F(ChipTest, PhyResetLinkAndStatusRegisters) {
    wr(win, 0x1300, 2, 0x8000);  // reset the PHY of port 3
    // PHY registers are two bytes each on page 0x10 + port, so register n is at offset 2n: 0x1300
    // is control and 0x1302 is status for port 3.
    EXPECT_EQ(rd(win, 0x1300, 2) & 0x8000, 0u);
    EXPECT_EQ(rd(win, 0x1302, 2) & 0x0004, 0u);
    chip.set_link(3, true, 100, true);
    EXPECT_EQ(rd(win, 0x1302, 2) & 0x0024, 0x0024u) << "link and negotiation done";
    EXPECT_EQ(rd(win, 0x130a, 2) & 0x0100, 0x0100u) << "partner advertises 100 full";
    EXPECT_EQ(rd(win, 0x0110, 4) & (1u << 3), 1u << 3);  // LNKSTS
    EXPECT_EQ(rd(win, 0x0118, 4) & (1u << 3), 1u << 3);  // SPDSTS: 100
    EXPECT_EQ(rd(win, 0x011c, 4) & (1u << 3), 1u << 3);  // DUPSTS: full
    EXPECT_EQ(rd(win, 0x0114, 4) & (1u << 3), 1u << 3);  // LNKSTSCHG
    // The same address is read twice on purpose: the first read reports the change and also clears
    // it, so an extra read before it would break the check above.
    EXPECT_EQ(rd(win, 0x0114, 4) & (1u << 3), 0u) << "clear on read";
    // Power-down takes the link away.
    wr(win, 0x1300, 2, 0x3900);
    // 0x3900 differs from the 0x3100 written next only in bit 11, the power-down bit.
    EXPECT_EQ(rd(win, 0x0110, 4) & (1u << 3), 0u);
    wr(win, 0x1300, 2, 0x3100);
    // Forced 10 half: the negotiating partner detects it.
    wr(win, 0x1300, 2, 0x0000);
    // Writing 0 turns negotiation off and leaves the speed and duplex bits clear, which means 10
    // Mb/s half duplex even though the link was set up as 100 full.
    EXPECT_EQ(chip.port_status(3).speed, 10u);
    EXPECT_FALSE(chip.port_status(3).full_duplex);
    // The 10/100 link override is active low.
    wr(win, 0x00a3, 1, 0x40 | 0x01);
    EXPECT_FALSE(chip.port_status(3).link);
    wr(win, 0x00a3, 1, 0x40);
    EXPECT_TRUE(chip.port_status(3).link);
    // Gigabit port at 1000: speed code 2 in SPDSTS bits 26:25.
    chip.set_link(25, true, 1000, true);
    EXPECT_EQ((rd(win, 0x0118, 4) >> 25) & 3, 2u);
    // The software override holds the link down (SW_ORD, LINK_STS 0, speed
    // from the PHY): the summaries still show what the PHY resolved.
    wr(win, 0x00b9, 1, 0x40);
    // Here 0x40 forces the link down, while the same value in port 3's override left it up,
    // because the link bit has the opposite sense on the gigabit ports.
    EXPECT_EQ(rd(win, 0x0110, 4) & (1u << 25), 0u);
    EXPECT_EQ((rd(win, 0x0118, 4) >> 25) & 3, 2u);
    EXPECT_EQ(rd(win, 0x011c, 4) & (1u << 25), 1u << 25);
    // Without a PHY link the summaries show nothing (10 Mb/s, half duplex).
    chip.set_link(25, false, 1000, true);
    EXPECT_EQ((rd(win, 0x0118, 4) >> 25) & 3, 0u);
    EXPECT_EQ(rd(win, 0x011c, 4) & (1u << 25), 0u);
    // The management port is always linked.
    EXPECT_TRUE(chip.port_status(24).link);
}

TEST_F(ChipTest, FastEthernetCableTest) {
    sim::Cable c;
    c.pair = {PairState::Open, PairState::Ok, PairState::Ok, PairState::Ok};
    c.fault_m = {20, 0, 0, 0};
    c.length_m = 100;
    chip.set_cable(5, c);
    auto w = [&](unsigned r, uint16_t v) { wr(win, static_cast<uint16_t>(0x1500 + 2 * r), 2, v); };
    auto r = [&](unsigned reg) { return static_cast<uint16_t>(rd(win, static_cast<uint16_t>(0x1500 + 2 * reg), 2)); };
    EXPECT_EQ(r(0x19) & 0x4, 0) << "link down";
    w(0x1F, 0x008B);
    w(0x14, 0x0000);
    // The words must go out in this order through the one register; the test may be polled only
    // after the last.
    for (uint16_t v : {0x0000, 0x0000, 0x4824, 0x4000, 0x0500, 0xC404, 0x0100, 0x004C, 0x8006}) w(0x13, v);
    uint16_t st;
    int polls = 0;
    do {
        // Writing 0 to register 0x14 before each poll makes 0x13 give the status word again. The
        // read after the loop leaves this out on purpose and gets the next word, the lengths.
        w(0x14, 0);
        st = r(0x13);
    } while ((st & 0x0004) && ++polls < 100);
    EXPECT_EQ(st & 0x03C0, 0x0300);
    EXPECT_EQ((st >> 10) & 3, 1) << "pair A open";
    EXPECT_EQ((st >> 12) & 3, 0) << "pair B good";
    uint16_t len = r(0x13);
    // A length unit is 0.8 m: code 25 gives 20 m to the fault on pair A, and 125 in the high byte
    // gives the full 100 m for the good pair B.
    EXPECT_EQ((len & 0xFF) * 80 / 100, 20);
    EXPECT_EQ((len >> 8) * 80 / 100, 100);
    // Returns to the normal register bank, so that later accesses to these numbers do not reach
    // the cable-test registers.
    w(0x1F, 0x000B);
    // With the link up the length comes from the link-up code.
    c.length_m = 35;
    chip.set_cable(5, c);
    chip.set_link(5, true);
    w(0x1F, 0x008B);
    unsigned x = (r(0x18) >> 9) & 0x3F;
    EXPECT_EQ(x, 30u);
    // With x = 30 this is (5160000 - 1576036) / 100000, which integer division cuts to 35.
    EXPECT_EQ((172000 * x - 1576036) / 100000, 35u);
    w(0x1F, 0x000B);
}

TEST_F(ChipTest, GigabitHardwareCableTest) {
    sim::Cable c;
    c.pair = {PairState::Ok, PairState::Short, PairState::Ok, PairState::Unknown};
    c.fault_m = {0, 33, 0, 0};
    c.length_m = 50;
    chip.set_cable(26, c);
    auto w = [&](unsigned r, uint16_t v) { wr(win, static_cast<uint16_t>(0x2A00 + 2 * r), 2, v); };
    auto r = [&](unsigned reg) { return static_cast<uint16_t>(rd(win, static_cast<uint16_t>(0x2A00 + 2 * reg), 2)); };
    // Expansion registers are reached in two steps: 0x17 picks the number and 0x15 carries the
    // data. The selection has to be renewed whenever another one is wanted.
    auto exp_w = [&](unsigned n, uint16_t v) { w(0x17, static_cast<uint16_t>(0x0F00 + n)); w(0x15, v); };
    auto exp_r = [&](unsigned n) { w(0x17, static_cast<uint16_t>(0x0F00 + n)); return r(0x15); };
    EXPECT_EQ(r(0x11) & 0x0100, 0) << "link down";
    exp_w(0x10, 0x000B);
    uint16_t r11 = exp_r(0x11);
    ASSERT_TRUE(r11 & 1);
    EXPECT_TRUE(r11 & 0x0002);
    EXPECT_TRUE(r11 & 0x0200) << "pair B fault";
    EXPECT_TRUE(r11 & 0x8000) << "pair D unknown";
    // These lengths are in metres and need no scaling, unlike the Fast Ethernet codes. A faulty
    // pair gives the distance to the fault, a good one the cable length.
    EXPECT_EQ(exp_r(0x12) >> 8, 33);
    EXPECT_EQ(exp_r(0x13) & 0xFF, 50);
}

TEST_F(ChipTest, GigabitShadowAndBankRegisters) {
    // Mode control shadow: fibre capable; copper energy with a copper partner.
    chip.set_link(25, true, 1000, true);
    // With bit 15 clear, the write only selects which shadow the next read shows. Setting bit 15,
    // as the two later writes do, stores the value.
    wr(win, 0x2938, 2, 0x7C00);
    uint16_t m = static_cast<uint16_t>(rd(win, 0x2938, 2));
    EXPECT_TRUE(m & 0x0008);
    EXPECT_TRUE(m & 0x0020);
    EXPECT_FALSE(m & 0x0010);
    // Selecting the fibre bank changes what registers 0-15 show.
    wr(win, 0x2938, 2, static_cast<uint16_t>(m | 0x8001));
    EXPECT_EQ(rd(win, 0x2902, 2) & 0x0004, 0u) << "no fibre link";
    wr(win, 0x2938, 2, static_cast<uint16_t>((m & ~1) | 0x8000));
    // Clearing bit 0 brings the copper bank back, where the link set at the start is seen again.
    EXPECT_EQ(rd(win, 0x2902, 2) & 0x0004, 0x0004u);
    EXPECT_EQ((rd(win, 0x2932, 2) >> 8) & 7, 7u) << "1000 full";
}

TEST_F(ChipTest, DumpListsEveryRegister) {
    chip.set_reg("SWMODE", 0, 0x87);
    std::string d = tb.chip_dump();
    EXPECT_NE(d.find("00:00 = 0x87\n"), std::string::npos);
    // The number of digits follows the register's length, two per byte, so this register shows
    // eight.
    EXPECT_NE(d.find("02:06 = 0x0000012c\n"), std::string::npos);
    EXPECT_NE(d.find("6a:00 = 0x0000000000000000\n"), std::string::npos);
    EXPECT_NE(d.find("10:04 = 0x0143\n"), std::string::npos);
    EXPECT_NE(d.find("34:14 = 0x0001\n"), std::string::npos);
    // Lines are in address order.
    std::istringstream in(d);
    std::string line, prev;
    size_t n = 0;
    while (std::getline(in, line)) {
        // The shortest line belongs to a 1-byte register, such as "00:00 = 0x87", which has 12
        // characters.
        ASSERT_EQ(line.size() >= 12, true) << line;
        // Page and offset are fixed-width lower-case hex, so comparing them as text gives numeric
        // order. The empty first value of prev sorts before any line.
        EXPECT_LE(prev.substr(0, 5), line.substr(0, 5));
        prev = line;
        ++n;
    }
    EXPECT_GT(n, 1000u);
}

TEST(ChipDump, SwitchfwWritesTheDumpOnSignalAndExit) {
    testsupport::TempDir dir;
    std::string file = dir.path() + "/chip.txt";
    testsupport::Child c({testsupport::switchfw_path(), "--state", dir.path() + "/state", "--exit-on-reset",
                          "--port-offset", std::to_string(testsupport::free_port_offset()), "--chip-dump", file},
                         true);
    // The signal is sent only after the shell is reached, because the dump has to show what the
    // booted firmware wrote to the chip.
    ASSERT_TRUE(testsupport::console_to_shell(c)) << c.output();
    auto wait_file = [&] {
        std::string s;
        testsupport::eventually([&] {
            std::ifstream f(file);
            s.assign(std::istreambuf_iterator<char>(f), {});
            return !s.empty();
        });
        return s;
    };
    kill(c.pid(), SIGUSR1);
    std::string d = wait_file();
    // The booted firmware has forced the management port up, 100 full duplex.
    EXPECT_NE(d.find("00:b8 = 0x87\n"), std::string::npos);
    // The first dump is removed so that the later wait can only be satisfied by the one written on
    // exit.
    std::remove(file.c_str());
    kill(c.pid(), SIGTERM);
    // SIGTERM is 15 on Linux, so the expected exit status is 143.
    EXPECT_EQ(c.wait_exit(), 128 + SIGTERM);
    EXPECT_NE(wait_file().find("02:88 = 0x01\n"), std::string::npos);
}

}  // namespace
