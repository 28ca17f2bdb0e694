// Register descriptors, the address rule and field access, checked against
// the chip model's own register map, and register traffic to the model.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "chip/drv_services.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "sim/switchchip/regmap.h"
#include "tests/chip/chip_fixture.h"
#include "tests/chip/model_fixture.h"

namespace {

using chiptest::g_out;
using chiptest::ModelTest;
using chiptest::SocTest;

// Linear search by name. On a miss it records a failure and returns 0, itself a usable id, so the
// caller's loop goes on and later checks for that name concern register 0.
uint32_t reg_id(const char* name) {
    for (uint32_t r = 0; r < SOC_REG_ID_COUNT; r++) {
        if (std::strcmp(soc_robo_reg_name[r], name) == 0) return r;
    }
    ADD_FAILURE() << "no register " << name;
    return 0;
}

// Flags alone don't settle the length: ARLA_MAC and MAC_SEC_CON0 both have flags 0x1 but are 6 and
// 7 bytes long.
TEST_F(SocTest, LengthFollowsFlagsAndMask) {
    int u = attach(0xbc20, 1);
    struct Case {
        uint32_t reg;
        uint32_t flags;
        int len;
    } cases[] = {
        {TXOCTETSr, 0x3, 8},    {PKTS64OCTETSr, 0x2002, 4}, {GENMEM_ADDRr, 0x2000, 3},
        {ARLA_MACr, 0x1, 6},    {BIST_STSr, 0x11, 5},       {MAC_SEC_CON0r, 0x1, 7},
        {MST_CONr, 0x8000, 1},  {EAP_DIPr, 0x5, 8},         {DEFAULT_1Q_TAGr, 0x4004, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drv_reg_length_get(u, c.reg), c.len) << soc_robo_reg_name[c.reg];
        EXPECT_EQ(soc_reg_info_get(u, c.reg)->flags, c.flags) << soc_robo_reg_name[c.reg];
    }
    EXPECT_EQ(soc_reg_info_get(u, TXOCTETSr)->ctr_idx, 0);
    EXPECT_EQ(soc_reg_info_get(u, TXDROPPKTSr)->ctr_idx, 2);
    EXPECT_EQ(soc_reg_info_get(u, RXOCTETSr)->ctr_idx, 17);
    EXPECT_EQ(soc_reg_info_get(u, RXQOSOCTETSr)->ctr_idx, 42);
    // Registers that aren't counters carry -1, since 0 is a valid counter index.
    EXPECT_EQ(soc_reg_info_get(u, SWMODEr)->ctr_idx, -1);
}

// The port enters the address in different ways. Counter and PHY registers add it to the page:
// 0x5000 + (26 << 8) = 0x6a00. Status and control registers add it to the offset: 0xa0 + 5 = 0xa5.
// Wider registers scale it by their length: DEFAULT_1Q_TAG is 2 bytes, so port 2 adds 4.
// STS_OVERRIDE_P24 ignores it, and SWMODE accepts -1 for both arguments.
TEST_F(SocTest, AddressRuleByBlockAndPort) {
    int u = attach(0xbc20, 1);
    struct Case {
        uint32_t reg;
        int port, index;
        uint32_t addr;
    } cases[] = {
        {TXOCTETSr, 3, 0, 0x5300},        {TXOCTETSr, 26, 0, 0x6a00},      {RXOCTETSr, 0, 0, 0x5044},
        {STS_OVERRIDE_Pr, 5, 0, 0x00a5},  {STS_OVERRIDE_GPr, 25, 0, 0x00b9}, {STS_OVERRIDE_GPr, 26, 0, 0x00ba},
        {STS_OVERRIDE_P24r, 24, 0, 0x00b8}, {STS_OVERRIDE_P24r, 0, 0, 0x00b8}, {MII_PCTLr, 24, 0, 0x00e8},
        {TH_PCTLr, 24, 0, 0x00e8},        {DEFAULT_1Q_TAGr, 2, 0, 0x3414}, {PORT_EAP_CONr, 26, 0, 0x40d0},
        {MIICTLr, 3, 0, 0x1300},          {ANADVr, 3, 0, 0x1308},          {MIICTLr, 0, 0, 0x1000},
        {EAP_DIPr, 0, 1, 0x40e8},         {MST_CONr, 0, 0, 0x4300},        {SWMODEr, -1, -1, 0x0000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drv_reg_addr(u, c.reg, c.port, c.index), c.addr)
            << soc_robo_reg_name[c.reg] << " port " << c.port << " index " << c.index;
    }
}

// Every register and every instance of the model's map sits where the
// driver's rule puts it, with the same length.
TEST_F(SocTest, EveryRegisterMatchesTheChipModel) {
    int u = attach(0xbc20, 1);
    using namespace sim::switchchip;
    for (size_t i = 0; i < kNumRegDefs; i++) {
        const RegDef& d = kRegDefs[i];
        uint32_t r = reg_id(d.name);
        EXPECT_EQ(drv_reg_length_get(u, r), d.len) << d.name;
        for (unsigned k = 0; k < d.count; k++) {
            int port = reg_instance_port(d, k);
            // A negative port means that the instances are numbered by index, so k is passed as
            // the index with port 0. Otherwise k is just the position in the model's list and the
            // port comes from the model.
            uint32_t addr = port >= 0 ? drv_reg_addr(u, r, port, 0) : drv_reg_addr(u, r, 0, int(k));
            EXPECT_EQ(addr, reg_instance_addr(d, k)) << d.name << " instance " << k;
        }
    }
    // The PHY pages of the fast-Ethernet ports.
    for (int port = 0; port < 24; port++) {
        EXPECT_EQ(drv_reg_addr(u, MIICTLr, port, 0), uint32_t(0x1000 + (port << 8)));
        EXPECT_EQ(drv_reg_addr(u, BRCMTSTr, port, 0), uint32_t(0x103e + (port << 8)));
    }
}

// The same register can have different fields in the two revisions, so field access has to go
// through the driver table of the attached unit. Revision 0 has RESERVED_R where revision 1 has
// RUNOFF, and DEFAULT_1Q_TAG has three fields against one.
TEST_F(SocTest, RevisionsDifferInTheirFields) {
    int a0 = attach(0xbc20, 0);
    EXPECT_EQ(SOC_CONTROL(a0)->chip_driver->reg_info[FCON_RSRV_BUFNUMr]->fields[0].field, RESERVED_Rf);
    EXPECT_EQ(soc_bcm5324_a1_reg_info[FCON_RSRV_BUFNUMr]->fields[0].field, RUNOFFf);
    EXPECT_EQ(soc_bcm5324_a1_reg_info[DEFAULT_1Q_TAGr]->nFields, 1);
    EXPECT_EQ(soc_bcm5324_reg_info[DEFAULT_1Q_TAGr]->nFields, 3);
}

TEST_F(SocTest, FieldGetAndSet) {
    int u = attach(0xbc20, 1);
    // A 48-bit field at bit 0: two words, the upper half of word 1 cleared.
    uint32_t val[2] = {0x89abcdef, 0xffff0123};
    uint32_t fld[2] = {0, 0};
    drv_reg_field_get(u, ARLA_MACr, val, MAC_ADDR_INDXf, fld);
    EXPECT_EQ(fld[0], 0x89abcdefu);
    EXPECT_EQ(fld[1], 0x0123u);

    // A 1-bit field at bit 63 changes bit 31 of word 1 only.
    uint32_t v[2] = {0x12345678, 0x0badcafe};
    uint32_t one = 1;
    drv_reg_field_set(u, ARLA_ENTRY0r, v, ARL_VALIDf, &one);
    EXPECT_EQ(v[0], 0x12345678u);
    EXPECT_EQ(v[1], 0x8badcafeu);

    // A field that crosses the word boundary.
    uint32_t dscp[2] = {0, 0};
    uint32_t three = 3;
    // The field of DSCP 15, binary 001111, takes bits 31 and 30, the top of word 0, so the value 3
    // gives 0xc0000000.
    drv_reg_field_set(u, QOS_DIFF_DSCP1r, dscp, PRI_DSCP_001111f, &three);
    EXPECT_EQ(dscp[0], 0xc0000000u);
    uint32_t got = 0;
    drv_reg_field_get(u, QOS_DIFF_DSCP1r, dscp, PRI_DSCP_001111f, &got);
    EXPECT_EQ(got, 3u);
    // The buffer still holds 0xc0000000. Value 3 sets bits 30 and 31 and leaves bit 32 clear, so
    // word 1 stays 0; value 7 then needs bit 32, which is bit 0 of word 1.
    drv_reg_field_set(u, MAC_SEC_CON0r, dscp, MAC_SEC_CON_P10f, &three);  // bits 32-30
    EXPECT_EQ(dscp[0], 0xc0000000u);
    EXPECT_EQ(dscp[1], 0u);
    uint32_t seven = 7;
    drv_reg_field_set(u, MAC_SEC_CON0r, dscp, MAC_SEC_CON_P10f, &seven);
    EXPECT_EQ(dscp[1], 1u);
    drv_reg_field_get(u, MAC_SEC_CON0r, dscp, MAC_SEC_CON_P10f, &got);
    EXPECT_EQ(got, 7u);
}

// Fields that end inside word 1 never touch a third word: the buffers here
// are exactly two words long, so the sanitizer catches any access past them.
TEST_F(SocTest, FieldAccessStaysInsideTwoWords) {
    int u = attach(0xbc20, 1);
    auto buf = std::make_unique<uint32_t[]>(2);
    buf[0] = 0;
    buf[1] = 0x80000000u;
    uint32_t bit = 0;
    drv_reg_field_get(u, ARLA_ENTRY0r, buf.get(), ARL_VALIDf, &bit);
    EXPECT_EQ(bit, 1u);
    uint32_t id = 0xa5;
    // The field lies at bits 16 to 23 of word 1. The top bit set earlier has to survive, which
    // gives 0x80a50000.
    drv_reg_field_set(u, ARLA_ENTRY0r, buf.get(), ARL_MCAST_IDf, &id);
    EXPECT_EQ(buf[1], 0x80a50000u);
    uint32_t cnt[2] = {0xffffffff, 0xffffffff};
    // The counter field is 64 bits wide and fills both words, the case that ends exactly at the
    // end of the buffer.
    drv_reg_field_set(u, TXOCTETSr, buf.get(), COUNTSf, cnt);
    EXPECT_EQ(buf[1], 0xffffffffu);
}

TEST_F(SocTest, PortBitmapHighWordOnlyAbove32Ports) {
    int u = attach(0xbc20, 1);
    uint32_t bmp[2] = {7, 7};
    // This chip has fewer than 33 ports, so the high word 0x55 is dropped and the old 7 is
    // overwritten with 0 rather than left behind. The copy below treats its high word the same
    // way.
    soc_pbmp64_set(u, bmp, 0x7ffffff, 0x55);
    EXPECT_EQ(bmp[0], 0x7ffffffu);
    EXPECT_EQ(bmp[1], 0u);
    uint32_t src[2] = {1, 2}, dst[2] = {9, 9};
    soc_pbmp64_copy(u, src, dst);
    EXPECT_EQ(dst[0], 1u);
    EXPECT_EQ(dst[1], 0u);
    // Starts with a stale count of 5. Allocation resets the count and provides the array, and
    // freeing sets the pointer back to null, so the list doesn't keep a dangling address.
    soc_regaddrlist_t list{5, nullptr};
    EXPECT_EQ(soc_regaddrlist_alloc(&list), 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_NE(list.ainfo, nullptr);
    EXPECT_EQ(soc_regaddrlist_free(&list), 0);
    EXPECT_EQ(list.ainfo, nullptr);
}

TEST_F(SocTest, NameTables) {
    EXPECT_STREQ(soc_robo_reg_name[SWMODEr], "SWMODE");
    EXPECT_STREQ(soc_robo_reg_name[RXQOSOCTETSr], "RXQOSOCTETS");
    EXPECT_STREQ(soc_robo_reg_name[NUM_SOC_REG], "");
    EXPECT_STREQ(soc_robo_field_name[NUM_SOC_FIELD], "");
    // Strict order of neighbours proves two things at once: the field names are sorted and none
    // occurs twice.
    for (uint32_t f = 1; f < SOC_FIELD_ID_COUNT; f++) {
        EXPECT_LT(std::strcmp(soc_robo_field_name[f - 1], soc_robo_field_name[f]), 0) << f;
    }
}

// ---- against the chip model -------------------------------------------------

TEST_F(ModelTest, ReadAndWriteReachTheChip) {
    const drv_services_t* sv = DRV_SERVICES(0);
    // A 1-byte register read into a one-word buffer leaves bytes 1-3 zero.
    uint32_t w = 0xffffffff;
    EXPECT_EQ(sv->reg_read(0, drv_reg_addr(0, CHIP_REVIDr, 0, 0), &w, 1), 0);
    EXPECT_EQ(w, 0x01u);
    uint32_t mac[2] = {0, 0};
    EXPECT_EQ(sv->reg_read(0, drv_reg_addr(0, BPDU_MCADDRr, 0, 0), mac, 6), 0);
    // Word 0 holds the low four bytes and word 1 the upper two, so the address 01:80:c2:00:00:00
    // reads as 0xc2000000 and 0x0180.
    EXPECT_EQ(mac[0], 0xc2000000u);
    EXPECT_EQ(mac[1], 0x0180u);

    uint32_t eap[2] = {0x11223344, 0x00050607};
    EXPECT_EQ(sv->reg_write(0, drv_reg_addr(0, PORT_EAP_CONr, 7, 0), eap, 8), 0);
    // Looking into the model between write and read pins the word order: swapped words on both
    // paths would cancel out in the read-back alone.
    EXPECT_EQ(chip().reg("PORT_EAP_CON", 7), 0x0005060711223344ull);
    uint32_t back[2] = {0, 0};
    EXPECT_EQ(sv->reg_read(0, drv_reg_addr(0, PORT_EAP_CONr, 7, 0), back, 8), 0);
    EXPECT_EQ(back[0], eap[0]);
    EXPECT_EQ(back[1], eap[1]);
}

TEST_F(ModelTest, ChipInitLeavesTheInitValuesInTheChip) {
    // The fixture has already brought the chip up, so the dump shows the state that initialisation
    // leaves. Rows use raw addresses and thus don't depend on the driver's address rule.
    auto regs = dump();
    struct Case {
        unsigned addr;
        uint64_t value;
        const char* what;
    } cases[] = {
        {0x0000, 0x03, "SWMODE: software forwarding"},
        {0x0002, 0x00, "PHYSCAN_CTL: PHY scan off"},
        {0x00b8, 0x87, "STS_OVERRIDE_P24: management port up, 100 full"},
        {0x00e8, 0xbc, "MII_PCTL: unicast, multicast, broadcast; forwarding"},
        {0x0200, 0x82, "GMNGCFG"},
        {0x0202, 0x18, "MNGPID"},
        {0x0a30, 0x001c, "FCON_FLOWMIX"},
        {0x0a92, 0x0000, "FCON_RX_FCON_CTRL"},
        {0x0a10, 0xe7e7, "FCON_GLOB_TH_CTRL_2"},
        {0x0a0e, 0x99a3, "FCON_GLOB_TH_CTRL_1"},
        {0x0a08, 0x2e00, "FCON_Q0_100_TH_CTRL_2"},
        {0x0a88, 0x2e00, "FCON_Q3_100_TH_CTRL_2"},
        {0x0a06, 0x070b, "FCON_Q0_100_TH_CTRL_1"},
        {0x0a86, 0x070b, "FCON_Q3_100_TH_CTRL_1"},
        {0x0a4a, 0xe701, "FCON_MISC_TXFLOW_CTRL"},
        {0x0a90, 0x4084, "FCON_RSRV_BUFNUM: revision 1 RUNOFF"},
        {0x00e9, 0xa0, "G_PCTL port 25 forwarding"},
        {0x00ea, 0xa0, "G_PCTL port 26 forwarding"},
    };
    for (const auto& c : cases) {
        // Presence is asserted first, because indexing a missing address would create a zero entry
        // and let the rows that expect 0 pass.
        ASSERT_TRUE(regs.count(c.addr)) << c.what;
        EXPECT_EQ(regs[c.addr], c.value) << c.what;
    }
    // No presence check is needed here: a missing entry would read as 0 and fail against 0xa0.
    for (unsigned port = 0; port < 24; port++) EXPECT_EQ(regs[0x00d0 + port], 0xa0u) << "TH_PCTL " << port;
}

}  // namespace
