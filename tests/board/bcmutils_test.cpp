/*
 * Checks the board helper routines against tables of inputs and exact results: character classes,
 * number and Ethernet address parsing, board variables and CRC-8, then PCI configuration cycles,
 * packets and DMA memory. The PCI test registers scripted hooks under the kernel's library: reads
 * are answered from a list, and counters show how many cycles a helper made. That script is global
 * state, so its answers and counters are set again before a new check and the hooks are
 * unregistered at the end. The packet and DMA test needs a simulated board for its memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/bcmutils.h"
#include "platform/pci.h"
#include "platform/hw.h"
#include "tests/support/test_board.h"

// Scripted configuration cycles under the kernel's PCI library.
namespace pci_script {
std::vector<uint32_t> reads;  // answers in order; then `rest`
uint32_t rest = 0xffffffffu;
int read_count = 0;
int write_count = 0;
int init_count = 0;
uint32_t read32(uint32_t, uint32_t, uint32_t) {
    // read_count is also the index into reads, so it has to go back to 0 whenever a new list of
    // answers is set.
    size_t i = static_cast<size_t>(read_count++);
    return i < reads.size() ? reads[i] : rest;
}
void write32(uint32_t, uint32_t, uint32_t, uint32_t) { ++write_count; }
void init() { ++init_count; }
// The hooks left null must stay unreached; the tests make 32-bit cycles.
const cyg_pci_hw_ops ops = {init, nullptr, nullptr, read32, nullptr, write32};
}  // namespace pci_script

namespace {

TEST(BoardUtils, CharacterClasses) {
    struct Case {
        unsigned char c;
        uint8_t cls;
    } cases[] = {
        {'A', BOARD_CT_UPPER | BOARD_CT_XDIGIT}, {'G', BOARD_CT_UPPER}, {'f', BOARD_CT_LOWER | BOARD_CT_XDIGIT},
        {'z', BOARD_CT_LOWER},  {'5', BOARD_CT_DIGIT}, {'\t', BOARD_CT_CNTRL | BOARD_CT_SPACE},
        {' ', BOARD_CT_SPACE | BOARD_CT_HARDSPACE},    {0xa0, BOARD_CT_SPACE | BOARD_CT_HARDSPACE},
        {'!', BOARD_CT_PUNCT},  {0x7f, BOARD_CT_CNTRL}, {0x85, BOARD_CT_CNTRL}, {0xc9, BOARD_CT_UPPER},
        {0xe9, BOARD_CT_LOWER}, {0xd7, BOARD_CT_PUNCT}, {0x00, BOARD_CT_CNTRL},
    };
    // Compares the whole class byte, so an extra class bit fails too. Codes above 0x7f follow
    // Latin-1: 0xa0 is the no-break space, 0xd7 the multiplication sign.
    for (const auto& c : cases) EXPECT_EQ(board_ctype(c.c), c.cls) << int(c.c);
    EXPECT_EQ(board_toupper('q'), 'Q');
    EXPECT_EQ(board_toupper('Q'), 'Q');
    EXPECT_EQ(board_toupper('1'), '1');
    EXPECT_EQ(board_toupper(0xe9), 0xc9);
}

TEST(BoardUtils, Strtoul) {
    struct Case {
        const char* text;
        int base;
        // Signed 32-bit, so "0xffffffff" comes back as -1.
        int32_t value;
        // Number of characters consumed, including leading spaces, sign and prefix.
        int end;
    } cases[] = {
        {"0x1A", 0, 26, 4},   {"09", 0, 0, 1},     {"ff", 16, 255, 2},  {"FF", 16, 255, 2},
        {"0xff", 16, 255, 4}, {"  -12z", 10, -12, 5}, {"+7", 0, 7, 2}, {"017", 0, 15, 3},
        {"123", 0, 123, 3},   {"12", 2, 1, 1},     {"", 10, 0, 0},      {"0xffffffff", 0, -1, 10},
    };
    // Base 0 takes the base from the prefix. In "09" the leading 0 selects octal, 9 is no octal
    // digit, and parsing ends after one character with 0. "12" in base 2 likewise stops after the
    // 1.
    for (const auto& c : cases) {
        char* end = nullptr;
        EXPECT_EQ(board_strtoul(c.text, &end, c.base), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.end) << c.text;
    }
    EXPECT_EQ(board_atoi("4072x"), 4072);
    // Unlike board_strtoul, this one takes no sign: it stops at the minus and answers 0.
    EXPECT_EQ(board_atoi("-3"), 0);
}

TEST(BoardUtils, EtherAddresses) {
    struct Case {
        const char* text;
        bool ok;
        uint8_t ea[6];
    } cases[] = {
        {"00-10-18-58-36-00", true, {0x00, 0x10, 0x18, 0x58, 0x36, 0x00}},
        {"00:1a:2B:3c:4d:5e", true, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}},
        {"00-10-18-58-36-01-ff", true, {0x00, 0x10, 0x18, 0x58, 0x36, 0x01}},
        {"00-10-18-58-36", false, {}},
        {"", false, {}},
    };
    // Six bytes are needed and suffice: five fail, while text after the sixth is ignored. Dashes
    // and colons are both accepted.
    for (const auto& c : cases) {
        uint8_t ea[6] = {};
        EXPECT_EQ(board_ether_aton(c.text, ea), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(0, std::memcmp(ea, c.ea, 6)) << c.text;
        }
    }
    // Six pairs of digits, five colons and the NUL make 18.
    char buf[18];
    const uint8_t ea[6] = {0x00, 0x10, 0x18, 0xab, 0x36, 0x02};
    EXPECT_STREQ(board_ether_ntoa(ea, buf), "00:10:18:ab:36:02");
}

TEST(BoardUtils, BoardVariables) {
    // Entries are name=value, each ended by a NUL; the literal's own NUL adds the empty entry that
    // ends the block. "boardflagsX" stands before "boardflags" to catch a match on the beginning
    // of a name.
    const char block[] = "boardtype=0x0467\0boardflagsX=5\0boardflags=0x10\0empty=\0";
    EXPECT_STREQ(board_getvar(block, "boardflags"), "0x10");
    EXPECT_STREQ(board_getvar(block, "boardtype"), "0x0467");
    EXPECT_STREQ(board_getvar(block, "empty"), "");
    EXPECT_STREQ(board_getvar(block, "board"), "") << "a longer name does not match (NVRAM not initialised)";
    EXPECT_STREQ(board_getvar(nullptr, "boardflags"), "") << "NVRAM not initialised: an empty text";
    EXPECT_EQ(board_getintvar(block, "boardflags"), 16);
    EXPECT_EQ(board_getintvar(block, "boardtype"), 0x467);
    // An unknown name gives 0, the same as a stored zero.
    EXPECT_EQ(board_getintvar(block, "missing"), 0);
}

TEST(BoardUtils, Crc8) {
    struct Case {
        std::string data;
        uint8_t init, crc;
    } cases[] = {
        {"abc", 0xff, 0x3a},
        {"123456789", 0xff, 0x7f},
        {"", 0xff, 0xff},
        {"", 0x5a, 0x5a},
        {"FLSH", 0x5a, 0xff},
    };
    // No final inversion is applied: empty data returns the start value unchanged, 0xff or 0x5a.
    for (const auto& c : cases)
        EXPECT_EQ(board_crc8(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(), c.init), c.crc) << c.data;
    uint8_t seq[32];
    for (int i = 0; i < 32; ++i) seq[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(board_crc8(seq, sizeof seq, 0), 0xaa);
}

TEST(BoardUtils, PciConfigurationRetries) {
    cyg_pci_hw_register(&pci_script::ops);
    pci_script::reads = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0x471314e4};
    pci_script::read_count = 0;
    EXPECT_EQ(board_pci_cfg_read(0x100, 0), 0x471314e4u);
    // All ones counts as a failed read and is tried again: three failures, then the value.
    EXPECT_EQ(pci_script::read_count, 4);
    pci_script::reads.clear();
    pci_script::read_count = 0;
    EXPECT_EQ(board_pci_cfg_read(0x100, 0), 0xffffffffu);
    // One read and ten retries; after that the all ones go back to the caller.
    EXPECT_EQ(pci_script::read_count, 11);

    // The backplane window is written until it reads back.
    pci_script::reads = {0x18000000, 0x18000000, 0x18002000};
    pci_script::read_count = pci_script::write_count = 0;
    board_pci_cfg_write(0x100, BOARD_PCI_BAR0_WIN, 0x18002000);
    // The first two read-backs still show 0x18000000, and the third write is confirmed.
    EXPECT_EQ(pci_script::write_count, 3);
    pci_script::reads.clear();
    pci_script::rest = 0;
    pci_script::write_count = 0;
    board_pci_cfg_write(0x100, BOARD_PCI_BAR0_WIN, 0x18002000);
    // A window that never reads back is given up after eleven writes.
    EXPECT_EQ(pci_script::write_count, 11);
    pci_script::write_count = 0;
    board_pci_cfg_write(0x100, 0x04, 6);
    // Other registers are written once, even though the read-back of 0 would not match the 6.
    EXPECT_EQ(pci_script::write_count, 1);

    board_pci_init_once();
    board_pci_init_once();
    EXPECT_EQ(pci_script::init_count, 1) << "the library starts once";
    cyg_pci_hw_register(nullptr);
}

TEST(BoardUtils, PacketsAndDmaMemory) {
    testsupport::TestBoard tb;  // attaches the SDRAM arena
    // 4072 bytes is the largest packet; one more is refused.
    EXPECT_EQ(board_pkt_get(4073), nullptr);
    board_pkt* a = board_pkt_get(4072);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->data, a->head);
    EXPECT_EQ(a->len, 4072u);
    EXPECT_NE(plat_virt_to_phys(a->data), 0u) << "devices reach it by DMA";
    std::memset(a->data, 0x5a, 4072);  // the whole data area is usable
    a->next = board_pkt_get(60);
    ASSERT_NE(a->next, nullptr);
    board_pkt_free(a);

    uint32_t phys = 0;
    void* p = board_dma_alloc(512, &phys);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(plat_phys_to_virt(phys), p);
    // Mapping gives the address from the allocation, whichever the direction.
    EXPECT_EQ(board_dma_map(p, 512, BOARD_DMA_TX), phys);
    EXPECT_EQ(board_dma_map(p, 512, BOARD_DMA_RX), phys);
    board_dma_free(p);
}

}  // namespace
