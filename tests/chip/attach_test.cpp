/*
 * Attaches switch and MAC devices by device id and revision and checks what the attach leaves
 * behind: port and block names, bitmaps, the chosen driver, locks, features and the table of
 * driver services. The properties in g_props steer an attach and therefore have to be set before
 * it, while g_out collects what is printed. Later tests call the services through the unit's
 * driver record. The last one puts its own copy of that record in place to feed fixed table fields
 * to the multicast code, and then restores the real one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chip/drv_services.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "chip/soc_property.h"
#include "chip/sysconf.h"
#include "tests/chip/chip_fixture.h"

namespace {

using chiptest::SocTest;
using chiptest::g_out;
using chiptest::g_props;

// Joins the names in the order of the port list, with single spaces, so that names and order are
// compared in one string.
std::string names(int unit, const soc_ptype_t& pt) {
    std::string s;
    for (int i = 0; i < pt.num; i++) s += std::string(s.empty() ? "" : " ") + SOC_INFO(unit).port_name[pt.port[i]];
    return s;
}

TEST_F(SocTest, Bcm5324AttachBuildsItsChipInformation) {
    int u = attach(0xbc20, 1);
    EXPECT_EQ(g_out, "SPI device BCM5324_A1 attached as unit 0.\n");
    ASSERT_TRUE(soc_attached(u));
    const soc_info_t& si = SOC_INFO(u);
    EXPECT_EQ(si.driver_type, 29);
    EXPECT_EQ(si.driver_group, 22);
    EXPECT_EQ(si.chip, 0x600000u);
    // 24 fast Ethernet ports, the CPU port and two gigabit ports make 27.
    EXPECT_EQ(si.port_num, 27);
    EXPECT_EQ(si.block_num, 9);

    std::string fe;
    for (int p = 0; p < 24; p++) fe += (p ? " fe" : "fe") + std::to_string(p);
    EXPECT_EQ(names(u, si.fe), fe);
    EXPECT_EQ(si.fe.bitmap, 0xffffffu);
    EXPECT_EQ(si.fe.min, 0);
    EXPECT_EQ(si.fe.max, 23);
    EXPECT_EQ(names(u, si.ge), "ge0 ge1");
    // Bits 25 and 26. The CPU port takes number 24, between the two groups, so ge0 is port 25 and
    // not 24.
    EXPECT_EQ(si.ge.bitmap, 0x6000000u);
    EXPECT_EQ(si.cmic_port, 24);
    EXPECT_STREQ(si.port_name[24], "cpu0");
    EXPECT_EQ(si.cmic_bitmap, 0x1000000u);
    for (const soc_ptype_t* pt : {&si.port, &si.ether, &si.all}) {
        EXPECT_EQ(pt->num, 27);
        // The three groups together: 0xffffff + 0x1000000 + 0x6000000 = 0x7ffffff.
        EXPECT_EQ(pt->bitmap, 0x7ffffffu);
    }
    EXPECT_EQ(si.xe.num, 0);
    // A port type without ports has a minimum of -1, which cannot be mistaken for port 0.
    EXPECT_EQ(si.xe.min, -1);

    const char* blocks[] = {"cpic0", "epic0", "epic1", "epic2", "?0", "gpic0", "gpic1", "?0", "?0"};
    for (int b = 0; b < 9; b++) EXPECT_STREQ(si.block_name[b], blocks[b]) << b;
    EXPECT_EQ(si.block_port[4], -10);
    EXPECT_EQ(si.block_port[1], 0);
    // Block epic0 starts at port 0 and covers 8 ports, so 0 to 7.
    EXPECT_EQ(si.block_port_count[1], 8);
}

TEST_F(SocTest, ClassFlagAndDriverByRevision) {
    struct Case {
        uint8_t rev;
        int type;
        uint32_t chip;
        const char* name;
    } cases[] = {{0, 28, 0x200000, "BCM5324_A0"}, {1, 29, 0x600000, "BCM5324_A1"}, {2, 29, 0x600000, "BCM5324_A2"}};
    for (const auto& c : cases) {
        // Each revision needs a fresh attach, so the fixture is set up and torn down by hand. The
        // framework also calls both around the whole test, so they have to stand being run again.
        SetUp();
        int u = attach(0xbc20, c.rev);
        EXPECT_EQ(SOC_INFO(u).driver_type, c.type);
        EXPECT_EQ(SOC_INFO(u).chip, c.chip);
        EXPECT_STREQ(soc_dev_name(u), c.name);
        uint32_t bpdu = 0;
        EXPECT_EQ(DRV_SERVICES(u)->dev_prop_get(u, DRV_DEV_PROP_BPDU_NUM, &bpdu), 0);
        // Revision 0 has its own driver with one BPDU address; revisions 1 and 2 share a driver
        // with three.
        EXPECT_EQ(bpdu, c.rev ? 3u : 1u);
        TearDown();
    }
}

TEST_F(SocTest, UnknownSwitchGetsTheDefaultDriverWithAWarning) {
    // A switch row whose driver has no record in this system.
    int u = attach(0x0096, 0);
    EXPECT_EQ(g_out,
              "#### \n"
              "#### Chip not recognized. \n"
              "#### Device id:  0x0096.  Rev id:  0x00\n"
              "#### Installing default driver for device BCM5324_A0.\n"
              "#### Unpredictable behavior may result.\n"
              "#### \n"
              "SPI device BCM5396_A0 attached as unit 0.\n");
    EXPECT_EQ(SOC_CONTROL(u)->chip_driver, &soc_driver_bcm5324_a0);
    // The chip flag comes from the device id and not from the driver put in its place, which would
    // go with 0x200000.
    EXPECT_EQ(SOC_INFO(u).chip, 0x800000u);
}

TEST_F(SocTest, Bcm5321PropertyRemovesPorts16To23) {
    // Has to be set before the attach, which reads it while building the port lists.
    g_props["bcm5321"] = "1";
    int u = attach(0xbc20, 1);
    const soc_info_t& si = SOC_INFO(u);
    EXPECT_EQ(si.fe.num, 16);
    EXPECT_EQ(si.fe.bitmap, 0xffffu);
    for (int p = 16; p < 24; p++) EXPECT_EQ(std::string(si.port_name[p]), "?" + std::to_string(p));
    EXPECT_EQ(si.cmic_port, 24);
    // 0xffff for ports 0 to 15 plus 0x7000000 for ports 24 to 26. Removing ports leaves a gap and
    // does not renumber the others, so ge0 is still port 25.
    EXPECT_EQ(si.all.bitmap, 0x700ffffu);
    EXPECT_STREQ(si.port_name[25], "ge0");
}

TEST_F(SocTest, ValidPortBitmapKeepsTheCpuPort) {
    g_props["pbmp_valid"] = "0x3";
    int u = attach(0xbc20, 1);
    // The property names ports 0 and 1 only, and the CPU port is added to it: 0x3 + 0x1000000 =
    // 0x1000003.
    EXPECT_EQ(SOC_INFO(u).all.bitmap, 0x1000003u);
    EXPECT_EQ(SOC_INFO(u).ge.num, 0);
}

TEST_F(SocTest, SecondControlSetupKeepsTheRecord) {
    int u = attach(0xbc20, 1);
    soc_control_t* before = SOC_CONTROL(u);
    // A repeated setup must refuse and not replace the record, since pointers such as the one
    // taken above would go stale.
    EXPECT_EQ(soc_robo_control_setup(u), SOC_E_EXISTS);
    EXPECT_EQ(SOC_CONTROL(u), before);
}

TEST_F(SocTest, AttachCreatesLocksAndDetachRemovesThem) {
    // No unit has been attached yet, so the detach has nothing to work on and says so.
    EXPECT_EQ(soc_detach(0), SOC_E_UNIT);
    int u = attach(0xbc20, 1);
    soc_control_t* soc = SOC_CONTROL(u);
    EXPECT_NE(spi_mutex, nullptr);
    EXPECT_NE(soc->override_lock, nullptr);
    EXPECT_NE(soc->arl.arl_notify, nullptr);
    // The attach prepares the address-table state but does not start the thread.
    EXPECT_EQ(soc->arl.arl_pid, SAL_THREAD_ERROR);
    for (const auto& ms : soc->mem_state) EXPECT_NE(ms.lock, nullptr);
    EXPECT_EQ(soc_attach_count, 1);

    // Destroying the device also detaches the unit. The control record itself stays readable,
    // which the check of its cleared lock relies on; a further detach is refused.
    EXPECT_EQ(soc_cm_device_destroy(u), 0);
    EXPECT_FALSE(soc_attached(u));
    EXPECT_EQ(spi_mutex, nullptr);
    EXPECT_EQ(soc->override_lock, nullptr);
    EXPECT_EQ(soc_detach(u), SOC_E_UNIT);

    // Detach left the device ready to be initialised again.
    cm_init_vectors v = chiptest::vectors(0x12);
    EXPECT_EQ(soc_cm_device_init(u, &v), 0);
    EXPECT_NE(spi_mutex, nullptr);
    EXPECT_TRUE(soc_attached(u));
}

TEST_F(SocTest, FeaturesOfTheBcm5324) {
    int u = attach(0xbc20, 1);
    // Goes through 256 feature numbers, so a feature switched on by mistake fails the test as well
    // as one that is absent.
    for (int f = 0; f < 256; f++) {
        bool want = f == 54 || f == 103 || f == 104 || f == 105 || (f >= 235 && f <= 239);
        EXPECT_EQ(soc_feature(u, f), want) << f;
    }
}

TEST_F(SocTest, CpuMacUnitHasAnEmptyRecord) {
    attach(0xbc20, 1);
    // Attached second, so it becomes unit 1. Such a unit has a control record but no switch
    // driver, so it does not count as attached, yet system_init accepts it.
    int m = attach(0x4713, 9, 0x21);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(soc_mac_unit, 1);
    EXPECT_EQ(SOC_CONTROL(m)->chip_driver, nullptr);
    EXPECT_EQ(SOC_INFO(m).chip, 0u);
    EXPECT_FALSE(soc_attached(m));
    EXPECT_EQ(system_init(m), 0);
}

TEST_F(SocTest, InitOfAnAttachedUnit) {
    int u = attach(0xbc20, 1);
    EXPECT_EQ(soc_robo_reset_init(u), 0);
    // The attach alone is not enough here: the mode is checked after the reset and initialisation
    // have run.
    EXPECT_EQ(SOC_CONTROL(u)->arl.arl_mode, 4);
    EXPECT_EQ(system_init(u), 0);
}

TEST_F(SocTest, DevicePropertiesOfTheBcm5324) {
    int u = attach(0xbc20, 0);
    struct Case {
        uint32_t id;
        int rv;
        uint32_t value;
    } cases[] = {
        {0, SOC_E_PARAM, 0},   {1, 0, 256},       {2, 0, 0xfffff},   {3, 0, 3},    {4, 0, 4},
        {5, 0, 4},             {6, 0, 32},        {7, 0, 24},        {8, 0, 55},   {9, 0, 0x6ffffff},
        {10, 0, 0x7ffffff},    {11, 0, 0xfff},    {12, 0, 1},        {13, SOC_E_PARAM, 0}, {14, SOC_E_PARAM, 0},
        {0xffffffff, SOC_E_PARAM, 0},
    };
    for (const auto& c : cases) {
        // The marker value shows whether the output was written. A refused property id has to
        // leave it alone, so 0xdead must still be there.
        uint32_t v = 0xdead;
        EXPECT_EQ(DRV_SERVICES(u)->dev_prop_get(u, c.id, &v), c.rv) << c.id;
        EXPECT_EQ(v, c.rv == 0 ? c.value : 0xdeadu) << c.id;
    }
}

TEST_F(SocTest, MemoryEntryWidths) {
    int u = attach(0xbc20, 1);
    struct Case {
        uint32_t mem;
        int rv;
        uint32_t width;
    } cases[] = {{0x10000, 0, 12}, {0x10001, 0, 24}, {0x10002, 0, 24}, {0x10003, 0, 24}, {0x10004, 0, 8},
                 {0x10005, 0, 12}, {0x10006, SOC_E_PARAM, 0}, {0x10007, 0, 12}, {0x10008, SOC_E_PARAM, 0},
                 {0, SOC_E_PARAM, 0}};
    for (const auto& c : cases) {
        uint32_t w = 0;
        EXPECT_EQ(DRV_SERVICES(u)->mem_width_get(u, c.mem, &w), c.rv) << std::hex << c.mem;
        // On a refused table only the return code counts; the width is then left unchecked.
        if (c.rv == 0) {
            EXPECT_EQ(w, c.width);
        }
    }
}

TEST_F(SocTest, UnavailableSlotsAnswerFeatureUnavailable) {
    int u = attach(0xbc20, 1);
    const drv_services_t* sv = DRV_SERVICES(u);
    // The table as 150 slots in order: 8 and 9 empty, the listed ones -16.
    const drv_unavail_f* slots = reinterpret_cast<const drv_unavail_f*>(sv);
    EXPECT_EQ(slots[8], nullptr);
    EXPECT_EQ(slots[9], nullptr);
    std::vector<int> unavail = {34, 35, 36, 37, 38, 39, 40, 95};
    for (int s = 105; s < 150; s++) unavail.push_back(s);
    for (int s : unavail) {
        ASSERT_NE(slots[s], nullptr) << s;
        EXPECT_EQ(slots[s](u), SOC_E_UNAVAIL) << s;
        // One function stands in for slots of different signatures, so it must give the same
        // answer with and without further arguments.
        EXPECT_EQ(slots[s](u, 7, 1, 2, 3), SOC_E_UNAVAIL) << s;
    }
    uint32_t mode = 0;
    EXPECT_EQ(sv->port_oper_mode_set(u, 0x3, 1), SOC_E_UNAVAIL);
    EXPECT_EQ(sv->port_oper_mode_get(u, 1, &mode), SOC_E_UNAVAIL);
    EXPECT_EQ(sv->dev_prop_get, &drv_dev_prop_get);
    EXPECT_EQ(sv->mcast_entry_get, &drv_mcast_entry_get);
}

}  // namespace

namespace {

// Table services that answer fixed entry fields, for the multicast record.
uint32_t fake_vid_read = 0;
// Stands in for the field reader and ignores the entry it is given. The MAC address is delivered
// low word first, and a field not listed here leaves the caller's buffer as it was.
int fake_field_get(int, uint32_t mem, uint32_t field, uint32_t*, uint32_t* fld) {
    if (mem == DRV_MEM_MARL && field == DRV_MEM_FIELD_MAC) {
        fld[0] = 0x33445566;  // MAC 11:22:33:44:55:66
        fld[1] = 0x1122;
    } else if (mem == DRV_MEM_MARL && field == DRV_MEM_FIELD_VLANID) {
        fld[0] = 10;
    } else if (mem == DRV_MEM_MARL && field == DRV_MEM_FIELD_DEST_BITMAP) {
        fld[0] = 7;
    } else if (mem == DRV_MEM_VLAN && field == DRV_MEM_FIELD_OUTPUT_UNTAG) {
        fld[0] = 0x5;
        fld[1] = 0;
    }
    return 0;
}
// Accepts only the VLAN table with an index below 4096 and remembers the index, so the test can
// tell which VLAN was looked up.
int fake_mem_read(int, uint32_t mem, uint32_t index, uint32_t, uint32_t*) {
    fake_vid_read = index;
    return mem == DRV_MEM_VLAN && index < 4096 ? 0 : SOC_E_PARAM;
}
int fake_bmp_get(int, uint32_t*, soc_pbmp_t* bmp) {
    *bmp = 0x6000003;
    return 0;
}

TEST_F(SocTest, MulticastRecordFromAnAddressTableEntry) {
    int u = attach(0xbc20, 1);
    static drv_services_t sv;
    static soc_driver_t drv;
    // Starts from copies of the real tables, so that just the three replaced services differ and
    // the shared originals stay untouched. The copies are static because the control record points
    // at them.
    sv = bcm5324_drv_services;
    sv.mem_field_get = fake_field_get;
    sv.mem_read = fake_mem_read;
    sv.mcast_bmp_get = fake_bmp_get;
    drv = *SOC_CONTROL(u)->chip_driver;
    drv.services = &sv;
    SOC_CONTROL(u)->chip_driver = &drv;

    bcm_mcast_addr_t rec;
    // Filled with ones so that a field the call forgets shows up; the check that cos_dst is 0
    // would prove nothing on a zeroed record.
    std::memset(&rec, 0xff, sizeof rec);
    uint32_t entry[3] = {};
    EXPECT_EQ(drv_mcast_entry_get(u, &rec, entry), 0);
    const uint8_t mac[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    EXPECT_EQ(std::memcmp(rec.mac, mac, 6), 0);
    EXPECT_EQ(rec.vid, 10);
    // The VLAN id 10 read from the entry is used as the index into the VLAN table, where the
    // untagged ports come from.
    EXPECT_EQ(fake_vid_read, 10u);
    EXPECT_EQ(rec.cos_dst, 0);
    EXPECT_EQ(rec.pbmp, 0x6000003u);
    EXPECT_EQ(rec.ubmp, 0x5u);
    EXPECT_EQ(rec.l2mc_index, 7);
    // The real driver is put back before the fixture is torn down. The checks above do not stop
    // the test when they fail, so this line is still reached.
    SOC_CONTROL(u)->chip_driver = &soc_driver_bcm5324_a1;
}

}  // namespace
