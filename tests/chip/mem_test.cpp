// Table memories through the indirect window and the address-table
// operations, against the chip model.
#include <gtest/gtest.h>

#include <cstring>

#include "chip/arl.h"
#include "chip/cm.h"
#include "chip/mem.h"
#include "chip/soc_error.h"
#include "tests/chip/model_fixture.h"

namespace {

using chiptest::ModelTest;

// Counts the register transfers of unit 0 and can keep a start/done bit set.
struct BusSpy {
    // The counters are static because the bus vectors are plain function pointers, which carry no
    // object with them.
    static inline int reads = 0, writes = 0;
    static inline uint32_t stuck_addr = 0;  // reads of this address keep bit 7 set
    static inline int stuck_reads = 0;
    // This value means that no address is being counted; install() puts it back for each test.
    static inline uint32_t count_addr = 0xffffffff;
    static inline int count_writes = 0;
    static inline int (*real_read)(cm_device*, uint32_t, uint8_t*, int) = nullptr;
    static inline int (*real_write)(cm_device*, uint32_t, uint8_t*, int) = nullptr;

    // The real read comes first because it fills the buffer; a bit forced in before it would be
    // overwritten.
    static int read(cm_device* d, uint32_t addr, uint8_t* buf, int len) {
        reads++;
        int rv = real_read(d, addr, buf, len);
        // Zero switches the fault off, so register address 0 cannot be made to stick.
        if (stuck_addr && addr == stuck_addr) {
            buf[0] |= 0x80;
            stuck_reads++;
        }
        return rv;
    }
    // Transfers are counted before they run, so a failed write counts as well.
    static int write(cm_device* d, uint32_t addr, uint8_t* buf, int len) {
        writes++;
        if (addr == count_addr) count_writes++;
        return real_write(d, addr, buf, len);
    }
    // Must be paired with remove(): a second install in a row would save the spy as the real
    // function, and the next transfer would call itself without end.
    static void install() {
        cm_device* d = soc_cm_device(0);
        real_read = d->vectors.spi_read;
        real_write = d->vectors.spi_write;
        d->vectors.spi_read = read;
        d->vectors.spi_write = write;
        // Statics keep their values between tests, so the counters and both trigger addresses
        // start afresh here.
        reads = writes = stuck_reads = count_writes = 0;
        stuck_addr = 0;
        count_addr = 0xffffffff;
    }
    static void remove() {
        cm_device* d = soc_cm_device(0);
        d->vectors.spi_read = real_read;
        d->vectors.spi_write = real_write;
    }
};

class MemTest : public ModelTest {
protected:
    void SetUp() override {
        // The boot comes first because it creates the device whose vectors the spy replaces.
        ModelTest::SetUp();
        // The address-table thread would share the bus with the counts.
        chiptest::with_clock_running([] { soc_arl_mode_set(0, ARL_MODE_NONE); });
        // Installed last, so that the boot and the mode change are not counted.
        BusSpy::install();
    }
    void TearDown() override {
        // The real functions go back before the base class detaches the unit and resets the device
        // layer.
        BusSpy::remove();
        ModelTest::TearDown();
    }
};

// A software address-table entry.
struct Arl {
    uint32_t w[3] = {0, 0, 0};
    Arl(uint64_t mac, uint32_t vid, uint32_t port, bool is_static = false) {
        // Wide fields are passed as two words, low word first.
        uint32_t m[2] = {uint32_t(mac), uint32_t(mac >> 32)};
        drv_mem_field_set(0, DRV_MEM_ARL, DRV_MEM_FIELD_MAC, w, m);
        set(DRV_MEM_FIELD_VLANID, vid);
        // Bit 40 is the lowest bit of the first address byte and marks a multicast address. Such
        // entries keep a group index over the port bits, so no port is written for them.
        if (!((mac >> 40) & 1)) set(DRV_MEM_FIELD_SRC_PORT, port);
        set(DRV_MEM_FIELD_STATIC, is_static);
        set(DRV_MEM_FIELD_VALID, 1);
    }
    Arl() = default;
    void set(uint32_t f, uint32_t v) { drv_mem_field_set(0, DRV_MEM_ARL, f, w, &v); }
    // Returns only the first word, which is enough for narrow fields; the 48-bit address needs
    // mac().
    uint32_t get(uint32_t f) {
        uint32_t v[2] = {0, 0};
        drv_mem_field_get(0, DRV_MEM_ARL, f, w, v);
        return v[0];
    }
    uint64_t mac() {
        uint32_t v[2] = {0, 0};
        drv_mem_field_get(0, DRV_MEM_ARL, DRV_MEM_FIELD_MAC, w, v);
        return uint64_t(v[1]) << 32 | v[0];
    }
};

// Both flags together make address and VLAN id the key, so the same address in two VLANs is two
// entries.
constexpr uint32_t kByKey = DRV_MEM_OP_BY_HASH_BY_MAC | DRV_MEM_OP_BY_HASH_BY_VLANID;

TEST_F(MemTest, LengthsOfTheDriverMemories) {
    struct Case {
        uint32_t mem;
        int rv;
        uint32_t count;
    } cases[] = {
        {DRV_MEM_ARL, 0, 8192},   {DRV_MEM_VLAN, 0, 4096},    {DRV_MEM_MSTP, 0, 32},  {DRV_MEM_MCAST, 0, 128},
        {DRV_MEM_SECMAC, 0, 192}, {DRV_MEM_GEN, 0, 2098176}, {DRV_MEM_MARL, 0, 8192}, {DRV_MEM_ARL_HW, -4, 0},
        {0x10008, -4, 0},         {0x1000b, -4, 0},
    };
    for (const auto& c : cases) {
        // Starting at 0 lets the refused memories be compared with a count of 0.
        uint32_t n = 0;
        EXPECT_EQ(drv_mem_length_get(0, c.mem, &n), c.rv) << std::hex << c.mem;
        EXPECT_EQ(n, c.count) << std::hex << c.mem;
    }
}

TEST_F(MemTest, ReadAndWriteThroughTheWindow) {
    // VLAN entries start at 0x2000, so index 4095 is at 0x2000 + 0xfff = 0x2fff.
    chip().mem_write(0x2fff, 0x0123456789abcdefull & ((1ull << 59) - 1));
    uint32_t e[3] = {0, 0, 0xdead};
    ASSERT_EQ(drv_mem_read(0, DRV_MEM_VLAN, 4095, 1, e), 0);
    EXPECT_EQ(uint64_t(e[1]) << 32 | e[0], 0x0123456789abcdefull & ((1ull << 59) - 1));
    EXPECT_EQ(e[2], 0xdeadu);  // the window fills 8 bytes of the slot

    // Secure-MAC index 200 is entry 8 of the second table.
    chip().mem_write(0x100208, 0x1a0b0c0d0e0f1ull);
    uint32_t s[3] = {0, 0, 0};
    // A table has 192 entries, so index 200 leaves 200 - 192 = 8, found at 0x100208.
    ASSERT_EQ(drv_mem_read(0, DRV_MEM_SECMAC, 200, 1, s), 0);
    EXPECT_EQ(uint64_t(s[1]) << 32 | s[0], 0x1a0b0c0d0e0f1ull);

    // Two VLAN entries written, in consecutive slots.
    uint32_t two[6] = {0};
    uint32_t members = 0x3, untag = 0x1, msti = 2;
    drv_mem_field_set(0, DRV_MEM_VLAN, DRV_MEM_FIELD_PORT_BITMAP, two, &members);
    drv_mem_field_set(0, DRV_MEM_VLAN, DRV_MEM_FIELD_OUTPUT_UNTAG, two, &untag);
    drv_mem_field_set(0, DRV_MEM_VLAN, DRV_MEM_FIELD_SPT_GROUP_ID, two, &msti);
    members = 0x6000000;
    // A slot takes three words even though the entry fills only two, so the second entry begins at
    // two + 3.
    drv_mem_field_set(0, DRV_MEM_VLAN, DRV_MEM_FIELD_PORT_BITMAP, two + 3, &members);
    // Count 2 from index 10 writes VLANs 10 and 11 in one call.
    ASSERT_EQ(drv_mem_write(0, DRV_MEM_VLAN, 10, 2, two), 0);
    EXPECT_EQ(chip().vlan_forward_map(10), 0x3u);
    EXPECT_EQ(chip().vlan_untag_map(10), 0x1u);
    EXPECT_EQ(chip().vlan_mspt_id(10), 2u);
    EXPECT_EQ(chip().vlan_forward_map(11), 0x6000000u);

    EXPECT_EQ(drv_mem_clear(0, DRV_MEM_MSTP), 0);
    EXPECT_EQ(chip().mem_read(0x3080), 0u);
}

TEST_F(MemTest, RangeErrorsTouchNoRegister) {
    uint32_t e[3];
    BusSpy::reads = BusSpy::writes = 0;
    // Secure index 576 is 3 * 192, the first one past three tables, although the length query
    // reports 192 for that memory.
    struct Case {
        uint32_t mem, index, count;
        int rv;
    } cases[] = {
        {DRV_MEM_VLAN, 4096, 1, -4}, {DRV_MEM_SECMAC, 576, 1, -4}, {DRV_MEM_MSTP, 32, 1, -4},
        {DRV_MEM_VLAN, 0, 0, -4},    {DRV_MEM_MARL, 0, 1, -4},     {0x10009, 0, 1, -16},
        {0x20000, 0, 1, -4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drv_mem_read(0, c.mem, c.index, c.count, e), c.rv) << std::hex << c.mem << " " << c.index;
    }
    // Arguments are checked before the bus is used, so even the control register is not read.
    EXPECT_EQ(BusSpy::reads + BusSpy::writes, 0);
}

TEST_F(MemTest, StuckStartBitTimesOutAfterExactly100Reads) {
    BusSpy::stuck_addr = 0x0830;  // GENMEM_CTL
    uint32_t e[3];
    EXPECT_EQ(drv_mem_read(0, DRV_MEM_VLAN, 1, 1, e), SOC_E_TIMEOUT);
    // One read of the control value to set up the command, then 100 polls.
    EXPECT_EQ(BusSpy::stuck_reads, 101);
    // The spy keeps adding up, so the count is cleared before each new operation.
    BusSpy::stuck_reads = 0;
    EXPECT_EQ(drv_mem_write(0, DRV_MEM_VLAN, 1, 1, e), SOC_E_TIMEOUT);
    EXPECT_EQ(BusSpy::stuck_reads, 101);

    // The address-table command poll gives up the same way.
    BusSpy::stuck_addr = 0x0500;  // ARLA_RWCTL
    BusSpy::stuck_reads = 0;
    Arl key(0x001122334455ull, 1, 3);
    EXPECT_EQ(drv_mem_search(0, DRV_MEM_ARL, key.w, e, nullptr, kByKey), SOC_E_TIMEOUT);
    // This command needs no set-up read of its control register, so the count is 100 and not 101.
    EXPECT_EQ(BusSpy::stuck_reads, 100);

    // The locks were given back: the window works again.
    BusSpy::stuck_addr = 0;
    EXPECT_EQ(drv_mem_read(0, DRV_MEM_VLAN, 1, 1, e), 0);
    // Not found, unlike a timeout, means that the command ran to its end.
    EXPECT_EQ(drv_mem_search(0, DRV_MEM_ARL, key.w, e, nullptr, kByKey), SOC_E_NOT_FOUND);
}

TEST_F(MemTest, EntryFields) {
    Arl a;
    // 0x1fff has 13 bits and the field 12, so the top bit is dropped and 0xfff stays.
    uint32_t big = 0x1fff;
    a.set(DRV_MEM_FIELD_VLANID, big);
    EXPECT_EQ(a.get(DRV_MEM_FIELD_VLANID), 0xfffu);
    // The field crosses a word border: its low 8 bits fill the top of word 1 and its high 4 bits
    // start word 2.
    EXPECT_EQ(a.w[2], 0xfu);
    EXPECT_EQ(a.w[1], 0xff000000u);

    // The multicast index overlaps port, priority and age.
    Arl b;
    uint32_t idx = 0xff;
    ASSERT_EQ(drv_mem_field_set(0, DRV_MEM_ARL, DRV_MEM_FIELD_DEST_BITMAP, b.w, &idx), 0);
    EXPECT_EQ(b.w[1], 0x00ff0000u);
    // The 8 index bits 0xff read back as 5 port bits, 2 priority bits and 1 age bit, all ones. An
    // entry must therefore be used either as unicast or as multicast.
    EXPECT_EQ(b.get(DRV_MEM_FIELD_SRC_PORT), 0x1fu);
    EXPECT_EQ(b.get(DRV_MEM_FIELD_PRIORITY), 3u);
    EXPECT_EQ(b.get(DRV_MEM_FIELD_AGE), 1u);

    uint32_t v = 0;
    // A known memory without the field answers -4, while the memory 0x1000a below answers -16.
    EXPECT_EQ(drv_mem_field_get(0, DRV_MEM_GEN, DRV_MEM_FIELD_MAC, b.w, &v), -4);
    EXPECT_EQ(drv_mem_field_get(0, DRV_MEM_VLAN, DRV_MEM_FIELD_MAC, b.w, &v), -4);
    EXPECT_EQ(drv_mem_field_get(0, 0x1000a, DRV_MEM_FIELD_MAC, b.w, &v), -16);

    // The spanning-tree entry is copied whole.
    uint32_t st[6] = {1, 2, 3, 4, 5, 6}, out[6] = {};
    EXPECT_EQ(drv_mem_field_get(0, DRV_MEM_MSTP, DRV_MEM_FIELD_MSTP_PORTST, st, out), 0);
    EXPECT_EQ(std::memcmp(st, out, sizeof st), 0);
}

TEST_F(MemTest, CacheServesReadsAfterAWrite) {
    uint32_t on = 9;
    EXPECT_EQ(drv_mem_cache_get(0, DRV_MEM_VLAN, &on), 0);
    EXPECT_EQ(on, 0u);
    EXPECT_EQ(drv_mem_cache_set(0, DRV_MEM_VLAN, 1), 0);
    EXPECT_EQ(drv_mem_cache_get(0, DRV_MEM_VLAN, &on), 0);
    EXPECT_EQ(on, 1u);
    // The spanning-tree memory cannot be cached, and asking for it is reported as an error.
    EXPECT_EQ(drv_mem_cache_set(0, DRV_MEM_MSTP, 1), -16);

    uint32_t e[3] = {0x55, 0, 0};
    // With the cache on, a write goes to the chip and also fills the cached copy.
    ASSERT_EQ(drv_mem_write(0, DRV_MEM_VLAN, 5, 1, e), 0);
    chip().mem_write(0x2005, 0x77);  // behind the cache's back
    // Cleared after the write, so only bus reads made by the next call are counted.
    BusSpy::reads = 0;
    uint32_t r[3] = {0, 0, 0};
    ASSERT_EQ(drv_mem_read(0, DRV_MEM_VLAN, 5, 1, r), 0);
    EXPECT_EQ(r[0], 0x55u);
    EXPECT_EQ(BusSpy::reads, 0);

    // With the cache off, the read reaches the chip again and sees the 0x77 stored behind it.
    EXPECT_EQ(drv_mem_cache_set(0, DRV_MEM_VLAN, 0), 0);
    ASSERT_EQ(drv_mem_read(0, DRV_MEM_VLAN, 5, 1, r), 0);
    EXPECT_EQ(r[0], 0x77u);
}

TEST_F(MemTest, SearchInsertDeleteOnTheChipTable) {
    uint32_t e[3];
    // No search runs: a fetch answers 0 at once.
    uint32_t index = 0;
    EXPECT_EQ(drv_mem_search(0, DRV_MEM_ARL, &index, e, nullptr, DRV_MEM_OP_SEARCH_VALID_GET), 0);
    EXPECT_EQ(drv_mem_search(0, DRV_MEM_ARL, &index, e, nullptr, 0), -4);

    Arl a(0x001122334455ull, 5, 3);
    ASSERT_EQ(drv_mem_insert(0, DRV_MEM_ARL, a.w, kByKey), 0);
    // The model's own look-up confirms the insert independently of the driver's search. A table
    // index is twice the bucket plus the bin, so idx & 1 is the bin.
    int idx = chip().arl_lookup(0x001122334455ull, 5);
    ASSERT_GE(idx, 0);
    EXPECT_EQ(chip().arl_entry(idx).port(), 3u);
    // The shadow hash agrees with the chip's bucket.
    EXPECT_EQ(_drv_arl_calc_hash_index(0, idx & 1, a.w), idx);

    Arl found;
    // For a search, SOC_E_EXISTS is the success answer, and the stored entry is copied to the
    // result.
    EXPECT_EQ(drv_mem_search(0, DRV_MEM_ARL, a.w, found.w, nullptr, kByKey), SOC_E_EXISTS);
    EXPECT_EQ(found.mac(), 0x001122334455ull);
    EXPECT_EQ(found.get(DRV_MEM_FIELD_VLANID), 5u);
    EXPECT_EQ(found.get(DRV_MEM_FIELD_SRC_PORT), 3u);
    EXPECT_EQ(found.get(DRV_MEM_FIELD_VALID), 1u);
    // Another VLAN id is another key.
    Arl other(0x001122334455ull, 6, 3);
    EXPECT_EQ(drv_mem_search(0, DRV_MEM_ARL, other.w, found.w, nullptr, kByKey), SOC_E_NOT_FOUND);

    // The same entry again: no write command.
    BusSpy::count_addr = 0x0500;
    BusSpy::count_writes = 0;
    // The insert looks the key up first and, finding an identical entry, has nothing to write.
    ASSERT_EQ(drv_mem_insert(0, DRV_MEM_ARL, a.w, kByKey), 0);
    EXPECT_EQ(BusSpy::count_writes, 2);  // the look-up's read command only

    // A static entry is kept unless the delete allows statics.
    Arl s(0x00aabbccddeeull, 5, 4, true);
    ASSERT_EQ(drv_mem_insert(0, DRV_MEM_ARL, s.w, kByKey), 0);
    // The key lacks the static flag, so it is the stored entry's flag that protects it.
    Arl key(0x00aabbccddeeull, 5, 4);
    // A protected static entry is reported as not found, although the model still holds it.
    EXPECT_EQ(drv_mem_delete(0, DRV_MEM_ARL, key.w, kByKey), SOC_E_NOT_FOUND);
    EXPECT_GE(chip().arl_lookup(0x00aabbccddeeull, 5), 0);
    EXPECT_EQ(drv_mem_delete(0, DRV_MEM_ARL, key.w, kByKey | DRV_MEM_OP_DELETE_BY_STATIC), 0);
    EXPECT_LT(chip().arl_lookup(0x00aabbccddeeull, 5), 0);

    EXPECT_EQ(drv_mem_delete(0, DRV_MEM_ARL, a.w, kByKey), 0);
    EXPECT_LT(chip().arl_lookup(0x001122334455ull, 5), 0);
    EXPECT_EQ(drv_mem_delete(0, DRV_MEM_ARL, a.w, kByKey), SOC_E_NOT_FOUND);
    EXPECT_EQ(drv_mem_delete(0, DRV_MEM_ARL, a.w, DRV_MEM_OP_DELETE_BY_SPT), -16);
    EXPECT_EQ(drv_mem_insert(0, DRV_MEM_MARL, a.w, kByKey), -4);
}

TEST_F(MemTest, FullBucketAndReplace) {
    // Two addresses that the chip's hash puts in the bucket of a third.
    const uint64_t m1 = 0x000000100001ull;
    const unsigned bucket = sim::SwitchChip::arl_hash(m1, 1);
    // Zero stands for not found yet: the first match goes to m2, the second to m3, and the loop
    // ends once m3 is set.
    uint64_t m2 = 0, m3 = 0;
    for (uint64_t m = m1 + 1; !m3; m++) {
        if (sim::SwitchChip::arl_hash(m, 1) != bucket) continue;
        (m2 ? m3 : m2) = m;
    }
    Arl a(m1, 1, 1), b(m2, 1, 2), c(m3, 1, 3);
    ASSERT_EQ(drv_mem_insert(0, DRV_MEM_ARL, a.w, kByKey), 0);
    ASSERT_EQ(drv_mem_insert(0, DRV_MEM_ARL, b.w, kByKey), 0);
    // A bucket has two bins, both taken by m1 and m2, so a third address has no place.
    EXPECT_EQ(drv_mem_insert(0, DRV_MEM_ARL, c.w, kByKey), SOC_E_FULL);
    uint32_t e[3];
    // A search answers full when neither bin matches and none is free; the delete below turns that
    // into not found, since there is nothing to remove.
    EXPECT_EQ(drv_mem_search(0, DRV_MEM_ARL, c.w, e, nullptr, kByKey), SOC_E_FULL);
    EXPECT_EQ(drv_mem_delete(0, DRV_MEM_ARL, c.w, kByKey), SOC_E_NOT_FOUND);

    // Replace takes a dynamic bin.
    EXPECT_EQ(drv_mem_insert(0, DRV_MEM_ARL, c.w, kByKey | DRV_MEM_OP_REPLACE), 0);
    EXPECT_GE(chip().arl_lookup(m3, 1), 0);
    // Both bins were dynamic, and the one with m1 was given up.
    EXPECT_EQ(chip().arl_lookup(m1, 1), -1);

    // Two static bins refuse even a replace.
    Arl sa(m1, 1, 1, true), sb(m2, 1, 2, true), sc(m3, 1, 3, true);
    // m3 and m2 are already in the table, so these two inserts only turn their entries static.
    // That leaves m1 without a bin it may take.
    ASSERT_EQ(drv_mem_insert(0, DRV_MEM_ARL, sc.w, kByKey | DRV_MEM_OP_REPLACE), 0);
    ASSERT_EQ(drv_mem_insert(0, DRV_MEM_ARL, sb.w, kByKey | DRV_MEM_OP_REPLACE), 0);
    EXPECT_EQ(drv_mem_insert(0, DRV_MEM_ARL, sa.w, kByKey | DRV_MEM_OP_REPLACE), SOC_E_FULL);

    // Bins 0 and 1 of one bucket are neighbours in the shadow.
    EXPECT_EQ(_drv_arl_calc_hash_index(0, 1, a.w), _drv_arl_calc_hash_index(0, 0, a.w) + 1);
}

TEST_F(MemTest, LookupWithoutVlanMatchesAnyVlan) {
    // Shared learning hashes without the VLAN id: put the entry where the chip would.
    chip().set_reg("VLAN_CTRL0", 0, 0);
    ASSERT_GE(chip().arl_learn(0x000a0b0c0d0eull, 7, 2), 0);
    // The key says VLAN 1 while the entry was learned in VLAN 7; the search must match on the
    // address alone.
    Arl key(0x000a0b0c0d0eull, 1, 0);
    uint32_t e[3];
    EXPECT_EQ(drv_mem_search(0, DRV_MEM_ARL, key.w, e, nullptr, DRV_MEM_OP_BY_HASH_BY_MAC), SOC_E_EXISTS);
    // The search must leave the learning mode as it found it, or the chip would hash later entries
    // differently.
    EXPECT_EQ((chip().reg("VLAN_CTRL0") >> 5) & 3, 0u);
}

TEST_F(MemTest, DeleteByPortVlanAndAll) {
    chip().set_reg("VLAN_CTRL0", 0, 0xe0);  // independent learning, as the look-ups set it
    // The entries differ in port, VLAN or static flag, so each delete below has one to remove and
    // others that must stay.
    ASSERT_GE(chip().arl_learn(0x000000000a01ull, 1, 3), 0);
    ASSERT_GE(chip().arl_learn(0x000000000a02ull, 1, 4), 0);
    ASSERT_GE(chip().arl_learn(0x000000000a03ull, 2, 4), 0);
    Arl st(0x000000000a04ull, 1, 3, true);
    ASSERT_EQ(drv_mem_insert(0, DRV_MEM_ARL, st.w, kByKey), 0);
    // Saved so that the checks after the delete can tell whether both registers hold their old
    // values again.
    const uint64_t mst = chip().reg("MST_CON"), age = chip().reg("CHIP0_PORT_AGE");

    // Only the port of this key counts; its address and VLAN are zero and must not narrow the
    // delete.
    Arl by_port(0, 0, 3);
    EXPECT_EQ(drv_mem_delete(0, DRV_MEM_ARL, by_port.w, DRV_MEM_OP_DELETE_BY_PORT), 0);
    EXPECT_LT(chip().arl_lookup(0x000000000a01ull, 1), 0);
    EXPECT_GE(chip().arl_lookup(0x000000000a02ull, 1), 0);
    EXPECT_GE(chip().arl_lookup(0x000000000a04ull, 1), 0);  // static stays
    EXPECT_EQ(chip().reg("MST_CON"), mst);
    EXPECT_EQ(chip().reg("CHIP0_PORT_AGE"), age);

    Arl by_vlan(0, 2, 0);
    EXPECT_EQ(drv_mem_delete(0, DRV_MEM_ARL, by_vlan.w, DRV_MEM_OP_DELETE_BY_VLANID), 0);
    EXPECT_LT(chip().arl_lookup(0x000000000a03ull, 2), 0);
    // This entry shares port 4 with the deleted one but is in VLAN 1, so it stays.
    EXPECT_GE(chip().arl_lookup(0x000000000a02ull, 1), 0);

    // Port 3 with statics: found by the hardware search without a shadow table.
    EXPECT_EQ(drv_mem_delete(0, DRV_MEM_ARL, by_port.w, DRV_MEM_OP_DELETE_BY_PORT | DRV_MEM_OP_DELETE_BY_STATIC),
              0);
    EXPECT_LT(chip().arl_lookup(0x000000000a04ull, 1), 0);

    // The entry ending in 02 has survived so far, so the clear has something to remove.
    EXPECT_EQ(drv_mem_clear(0, DRV_MEM_ARL), 0);
    EXPECT_EQ(chip().arl_count(), 0u);
}

TEST_F(MemTest, Crc16IsCcittFalse) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    uint16_t c = 0;
    // The length is given in bits: 9 bytes * 8 = 72.
    _drv_arl_crc16(check, 72, &c);
    // 0x29b1 is the published check value for a start of 0xffff; c goes in as 0, so the function
    // supplies that start itself.
    EXPECT_EQ(c, 0x29b1);
}

}  // namespace
