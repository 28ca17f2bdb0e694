// The port family's conversions and call sequences, against recording
// port services: what each operation hands the chip driver and how it reads
// the answers back.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "chip/port.h"
#include "switchapi/link.h"
#include "switchapi/port.h"
#include "tests/switchapi/api_fixture.h"

namespace {

// Exercises the port operations with the chip driver's entry points replaced by functions that
// write down each call. The fixture attaches the unit, empties the shared global record and
// installs the four recorders; from then on a port operation ends in them, and their answers come
// from the maps and fields in that record. A test seeds the answers, calls an operation, then
// compares the result and the recorded writes. The record grows across calls, so a test that makes
// several clears it between steps. Whole-vector comparisons check order as well as content.
struct Call {
    bcm_pbmp_t bmp;
    uint32_t prop;
    uintptr_t value;
    bool operator==(const Call& o) const { return bmp == o.bmp && prop == o.prop && value == o.value; }
};
// Used by the test framework when a comparison fails. The stream is switched back to decimal after
// the bitmap, so a write to port 3 prints as 0x8 followed by property and value in decimal.
std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << "{0x" << std::hex << c.bmp << std::dec << ", " << c.prop << ", " << c.value << "}";
}

// It goes into the same vector as the property writes, so a test can check where the MAC update
// falls among them. The number must differ from the property numbers the tests compare.
constexpr uint32_t MAC_UPDATE = 1000;  // drv_port_sw_mac_update in the record

// Everything the recorders share with the tests. A property absent from the values map reads as 0,
// because the lookup inserts a zero entry.
struct PortRec {
    std::vector<Call> sets;
    std::vector<uint32_t> gets;
    std::map<uint32_t, uint32_t> values;  // what port_get answers per property
    // Looked up before the value; an entry counts only when negative, and then the caller's
    // variable stays untouched.
    std::map<uint32_t, int> get_rv;
    // An entry here is returned as it stands, whatever its sign. The write has been recorded by
    // then, so a failing write still shows up in the record.
    std::map<uint32_t, int> set_rv;
    // Starts at 1 so that operations get past their initialisation check; a test sets it to 0 to
    // provoke BCM_E_INIT.
    int init = 1;
    uint32_t link = 0;
};
// The recorders have no context argument, so they reach the record through this global. It
// outlives a single test, which is why the fixture resets it.
PortRec pr;

int rec_port_set(int, soc_pbmp_t bmp, uint32_t prop, uintptr_t value) {
    pr.sets.push_back({bmp, prop, value});
    return pr.set_rv.count(prop) ? pr.set_rv[prop] : 0;
}
// Notes the property before deciding on the answer, so failed reads are in the list too and a test
// can prove that nothing was read at all.
int rec_port_get(int, int, uint32_t prop, uint32_t* value) {
    pr.gets.push_back(prop);
    if (pr.get_rv.count(prop) && pr.get_rv[prop] < 0) return pr.get_rv[prop];
    *value = pr.values[prop];
    return 0;
}
// Status queries are answered but not recorded, so the initialisation check leaves no trace in the
// list of reads. For a type other than these two the output is left alone and the call still
// succeeds.
int rec_status_get(int, uint32_t, uint32_t type, uint32_t* v) {
    if (type == DRV_PORT_STATUS_INIT) *v = uint32_t(pr.init);
    if (type == DRV_PORT_STATUS_LINK_UP) *v = pr.link;
    return 0;
}
int rec_mac_update(int, soc_pbmp_t bmp) {
    pr.sets.push_back({bmp, MAC_UPDATE, 0});
    return 0;
}

class PortRecTest : public apitest::ApiTest {
protected:
    // The order matters: the unit is attached before the recorders go in, so whatever attaching
    // does stays out of the record. A failed attach ends the setup, and the framework then skips
    // the test body.
    void SetUp() override {
        ApiTest::SetUp();
        ASSERT_EQ(bcm_attach(unit, nullptr, nullptr, unit), unit);
        pr = PortRec{};
        pr.values[DRV_PORT_PROP_PHY_ABILITY] = 0xCFFF;  // 10/100/1000, pause, MII and GMII
        pr.values[DRV_PORT_PROP_MAC_ABILITY] = 0xCFFF;
        services.port_set = rec_port_set;
        services.port_get = rec_port_get;
        services.port_status_get = rec_status_get;
        services.port_sw_mac_update = rec_mac_update;
    }
    // The cast comes first so that the shift is done on the bitmap type, not on a plain int. Port
    // 3 gives 0x8.
    static bcm_pbmp_t bmp(int port) { return bcm_pbmp_t(1) << port; }
    // Picks the writes to one property, in call order, for tests that should not depend on what
    // else the operation writes.
    std::vector<Call> sets_of(uint32_t prop) {
        std::vector<Call> out;
        for (const Call& c : pr.sets) {
            if (c.prop == prop) out.push_back(c);
        }
        return out;
    }
};

TEST_F(PortRecTest, StandardCheckOrder) {
    int v = 0;
    EXPECT_EQ(bcm_robo_port_speed_get(-1, 1, &v), BCM_E_UNIT);
    EXPECT_EQ(bcm_robo_port_speed_get(unit, 40, &v), BCM_E_PORT);
    EXPECT_EQ(bcm_robo_port_speed_get(unit, -1, &v), BCM_E_PORT);
    // Unit and port are good from here on, so the refusal can come only from the initialisation
    // status.
    pr.init = 0;
    EXPECT_EQ(bcm_port_speed_get(unit, 1, &v), BCM_E_INIT);
    bcm_port_config_t cfg{};
    EXPECT_EQ(bcm_port_config_get(unit, &cfg), BCM_E_INIT);
    // None of the five refused calls may have read a property; the status query does not count,
    // since its recorder keeps no list.
    EXPECT_TRUE(pr.gets.empty());
}

// The setter checks the port's abilities before writing, and the driver gets a small code instead
// of the speed: 10 becomes 1, 100 becomes 2 and 1000 becomes 3. Speed 0 is accepted but writes no
// speed.
TEST_F(PortRecTest, SpeedWritesDriverCodesAndRefusesWhatThePortCannotDo) {
    struct Case {
        int speed;
        uint32_t phy_ability;
        int rv;
        int written;  // driver value, 0 = none
    };
    // The last two refusals come from the ability mask alone: 1000 passes with 0xCFFF but not with
    // 0xC00F, and 10 passes with 0xCFFF but not once the lowest two bits are gone in 0xC00C.
    const Case cases[] = {
        {10, 0xCFFF, 0, 1},      {100, 0xCFFF, 0, 2},        {1000, 0xCFFF, 0, 3},
        {0, 0xCFFF, 0, 0},       {2500, 0xCFFF, BCM_E_PARAM, 0}, {1000, 0xC00F, BCM_E_PARAM, 0},
        {10, 0xC00C, BCM_E_PARAM, 0},
    };
    for (const Case& c : cases) {
        pr.sets.clear();
        // Only the PHY side changes; the MAC ability stays at 0xCFFF from the setup. A limit on
        // one side is thus enough to refuse a speed.
        pr.values[DRV_PORT_PROP_PHY_ABILITY] = c.phy_ability;
        EXPECT_EQ(bcm_port_speed_set(unit, 3, c.speed), c.rv) << c.speed;
        auto s = sets_of(DRV_PORT_PROP_SPEED);
        if (c.written) {
            // Fatal on purpose, because the next line indexes the first element.
            ASSERT_EQ(s.size(), 1u) << c.speed;
            EXPECT_EQ(s[0], (Call{bmp(3), DRV_PORT_PROP_SPEED, uintptr_t(c.written)}));
        } else {
            EXPECT_TRUE(s.empty()) << c.speed;
        }
    }
}

// Covers driver values with a direct meaning and ones outside the expected set. Duplex is full
// only for 2, so 7 reads as half; master and MDIX values of 9 both fall back to 3, and interface 0
// reads as 5.
TEST_F(PortRecTest, ReadConversions) {
    struct Case {
        uint32_t prop;
        uint32_t drv;
        // The getters share one signature, which lets a single table drive them all.
        int (*get)(int, bcm_port_t, int*);
        int want;
    };
    // Reading autonegotiation does not mirror writing it: the setter hands the driver 1 for on,
    // while a driver value of 1 reads back as off and 5 reads as on.
    const Case cases[] = {
        {DRV_PORT_PROP_SPEED, 1, bcm_port_speed_get, 10},
        {DRV_PORT_PROP_SPEED, 2, bcm_port_speed_get, 100},
        {DRV_PORT_PROP_SPEED, 3, bcm_port_speed_get, 1000},
        {DRV_PORT_PROP_DUPLEX, 2, bcm_port_duplex_get, 1},
        {DRV_PORT_PROP_DUPLEX, 1, bcm_port_duplex_get, 0},
        {DRV_PORT_PROP_DUPLEX, 7, bcm_port_duplex_get, 0},
        {DRV_PORT_PROP_AUTONEG, 5, bcm_port_autoneg_get, 1},
        {DRV_PORT_PROP_AUTONEG, 6, bcm_port_autoneg_get, 0},
        {DRV_PORT_PROP_AUTONEG, 1, bcm_port_autoneg_get, 0},
        {DRV_PORT_PROP_MS, 2, bcm_port_master_get, 2},
        {DRV_PORT_PROP_MS, 9, bcm_port_master_get, 3},
        {DRV_PORT_PROP_INTERFACE, 6, bcm_port_interface_get, 6},
        {DRV_PORT_PROP_INTERFACE, 0, bcm_port_interface_get, 5},
        {DRV_PORT_PROP_PHY_MDIX, 9, bcm_port_mdix_get, 3},
        {DRV_PORT_PROP_PHY_MDIX, 1, bcm_port_mdix_get, 1},
        {DRV_PORT_PROP_PHY_MDIX_STATUS, 4, bcm_port_mdix_status_get, 1},
        {DRV_PORT_PROP_JAM, 4, bcm_port_jam_get, 1},
    };
    for (const Case& c : cases) {
        pr.values[c.prop] = c.drv;
        // No case expects -99, so a getter that returns success without storing a result fails the
        // comparison.
        int v = -99;
        EXPECT_EQ(c.get(unit, 2, &v), 0) << c.prop;
        EXPECT_EQ(v, c.want) << c.prop << " driver value " << c.drv;
    }
}

// The opposite direction, with values normalised before the driver sees them. Any duplex case
// other than 0 here becomes 2, master 8 and MDIX 7 become 3, and interface 6 is written as 5
// although the getter passes 6 through unchanged.
TEST_F(PortRecTest, WriteConversions) {
    struct Case {
        int (*set)(int, bcm_port_t, int);
        int value;
        uint32_t prop;
        uintptr_t drv;
    };
    const Case cases[] = {
        {bcm_port_duplex_set, 0, DRV_PORT_PROP_DUPLEX, 1},    {bcm_port_duplex_set, 5, DRV_PORT_PROP_DUPLEX, 2},
        {bcm_port_interface_set, 6, DRV_PORT_PROP_INTERFACE, 5}, {bcm_port_interface_set, 7, DRV_PORT_PROP_INTERFACE, 7},
        {bcm_port_master_set, 8, DRV_PORT_PROP_MS, 3},        {bcm_port_mdix_set, 7, DRV_PORT_PROP_PHY_MDIX, 3},
        {bcm_port_autoneg_set, 1, DRV_PORT_PROP_AUTONEG, 1},
    };
    for (const Case& c : cases) {
        pr.sets.clear();
        EXPECT_EQ(c.set(unit, 4, c.value), 0);
        auto s = sets_of(c.prop);
        ASSERT_EQ(s.size(), 1u) << c.prop;
        EXPECT_EQ(s[0].value, c.drv) << c.prop;
    }
}

// A negative argument means leave that direction as it is, so -1 for both writes nothing and still
// succeeds. The symmetric form takes one code for both directions: 2 turns transmit on and receive
// off, and 4 is refused.
TEST_F(PortRecTest, PauseSetLeavesNegativeDirectionsAlone) {
    EXPECT_EQ(bcm_port_pause_set(unit, 1, -1, 1), 0);
    EXPECT_EQ(pr.sets, (std::vector<Call>{{bmp(1), DRV_PORT_PROP_RX_PAUSE, 1}}));
    pr.sets.clear();
    EXPECT_EQ(bcm_port_pause_set(unit, 1, -1, -1), 0);
    EXPECT_TRUE(pr.sets.empty());
    EXPECT_EQ(bcm_port_pause_sym_set(unit, 1, 4), BCM_E_PARAM);
    EXPECT_EQ(bcm_port_pause_sym_set(unit, 1, 2), 0);
    // The refused code 4 came after the last clear, so this exact list also shows that it wrote
    // nothing.
    EXPECT_EQ(pr.sets, (std::vector<Call>{{bmp(1), DRV_PORT_PROP_TX_PAUSE, 1}, {bmp(1), DRV_PORT_PROP_RX_PAUSE, 0}}));
    pr.values[DRV_PORT_PROP_TX_PAUSE] = 0;
    // A receive value of 9 counts as on. With transmit at 0 the combined code is 1, receive only.
    pr.values[DRV_PORT_PROP_RX_PAUSE] = 9;
    int p = -1;
    EXPECT_EQ(bcm_port_pause_sym_get(unit, 1, &p), 0);
    EXPECT_EQ(p, 1);
}

// On link up, pause follows from what both ends advertise, with autonegotiation on. Swapping the
// two masks swaps the directions: local 0x400 with remote 0x800 gives transmit only, local 0x800
// with remote 0x400 gives receive only.
TEST_F(PortRecTest, LinkUpResolvesPauseOnlyWithAutonegotiation) {
    struct Case {
        uint32_t local, remote;
        uintptr_t tx, rx;
    };
    const Case cases[] = {
        {0xC00, 0x800, 1, 1}, {0x400, 0x800, 1, 0}, {0x800, 0x400, 0, 1}, {0xC00, 0, 0, 0},
        {0x400, 0xC00, 0, 0}, {0x800, 0xC00, 1, 1}, {0, 0xC00, 0, 0},
    };
    // Driver value 5 reads as autonegotiation on; the 6 used further down reads as off.
    pr.values[DRV_PORT_PROP_AUTONEG] = 5;
    for (const Case& c : cases) {
        pr.sets.clear();
        pr.values[DRV_PORT_PROP_LOCAL_ADVERTISE] = c.local;
        pr.values[DRV_PORT_PROP_REMOTE_ADVERTISE] = c.remote;
        EXPECT_EQ(bcm_port_update(unit, 6, 1), 0);
        // The full sequence is fixed: PHY link-up event, MAC update, both pause directions, and
        // the port enable last. A missing, extra or reordered write fails here.
        EXPECT_EQ(pr.sets, (std::vector<Call>{{bmp(6), DRV_PORT_PROP_PHY_LINKUP_EVT, 0},
                                              {bmp(6), MAC_UPDATE, 0},
                                              {bmp(6), DRV_PORT_PROP_TX_PAUSE, c.tx},
                                              {bmp(6), DRV_PORT_PROP_RX_PAUSE, c.rx},
                                              {bmp(6), DRV_PORT_PROP_ENABLE, 1}}))
            << std::hex << c.local << " " << c.remote;
    }
    pr.values[DRV_PORT_PROP_AUTONEG] = 6;
    pr.sets.clear();
    EXPECT_EQ(bcm_port_update(unit, 6, 1), 0);
    // Without autonegotiation the pause properties must not be written at all. Checking for
    // absence matters, because the masks left from the last case would resolve to 0 and 0.
    EXPECT_TRUE(sets_of(DRV_PORT_PROP_TX_PAUSE).empty());
    EXPECT_TRUE(sets_of(DRV_PORT_PROP_RX_PAUSE).empty());
    pr.sets.clear();
    EXPECT_EQ(bcm_port_update(unit, 6, 0), 0);
    // Link down is shorter: the MAC is disabled first, then the PHY is told.
    EXPECT_EQ(pr.sets, (std::vector<Call>{{bmp(6), DRV_PORT_PROP_MAC_ENABLE, 0}, {bmp(6), DRV_PORT_PROP_PHY_LINKDN_EVT, 0}}));
}

// The result is neither a plain AND nor a plain OR. Of 0x30400F and 0x4003F, the shared 0xF stays,
// 0x4000 from the PHY alone and 0x30 from the MAC alone drop out, yet 0x300000 and 0x40000 survive
// from one side each, giving 0x34000F.
TEST_F(PortRecTest, AbilityCombinesPhyAndMacAndGivesTheTopSpeed) {
    pr.values[DRV_PORT_PROP_PHY_ABILITY] = 0x30400F;
    pr.values[DRV_PORT_PROP_MAC_ABILITY] = 0x4003F;
    uint32_t a = 0;
    EXPECT_EQ(bcm_port_ability_get(unit, 2, &a), 0);
    EXPECT_EQ(a, 0x34000Fu);
    int s = 0;
    EXPECT_EQ(bcm_port_speed_max(unit, 2, &s), 0);
    EXPECT_EQ(s, 100);
    // Now both sides have 0x30, and the top speed rises from 100 to 1000.
    pr.values[DRV_PORT_PROP_PHY_ABILITY] = 0x3F;
    EXPECT_EQ(bcm_port_speed_max(unit, 25, &s), 0);
    EXPECT_EQ(s, 1000);
}

// The speed argument picks the property, one for 1000 and another for 100. The exact list also
// shows that each call reads just one property.
TEST_F(PortRecTest, IfgAndJamPickTheirProperties) {
    int v = 0;
    EXPECT_EQ(bcm_port_ifg_get(unit, 25, 1000, 1, &v), 0);
    EXPECT_EQ(bcm_port_ifg_get(unit, 25, 100, 1, &v), 0);
    EXPECT_EQ(pr.gets, (std::vector<uint32_t>{DRV_PORT_PROP_IPG_GE, DRV_PORT_PROP_IPG_FE}));
}

// The mask decides which fields are applied, and the code fixes the order: enable, then
// autonegotiation, then speed, whose 100 arrives as driver code 2.
TEST_F(PortRecTest, SelectiveSetOrderAndPauseDirections) {
    bcm_port_info_t info{};
    info.action_mask = BCM_PORT_ATTR_ENABLE_MASK | BCM_PORT_ATTR_SPEED_MASK | BCM_PORT_ATTR_AUTONEG_MASK;
    info.enable = 1;
    info.autoneg = 0;
    info.speed = 100;
    EXPECT_EQ(bcm_port_selective_set(unit, 3, &info), 0);
    EXPECT_EQ(pr.sets, (std::vector<Call>{{bmp(3), DRV_PORT_PROP_ENABLE, 1},
                                          {bmp(3), DRV_PORT_PROP_AUTONEG, 0},
                                          {bmp(3), DRV_PORT_PROP_SPEED, 2}}));
    pr.sets.clear();
    info.action_mask = BCM_PORT_ATTR_PAUSE_RX_MASK;
    // Set although its mask bit is missing, to show that the field is then ignored.
    info.pause_tx = 1;
    info.pause_rx = 0;
    EXPECT_EQ(bcm_port_selective_set(unit, 3, &info), 0);
    EXPECT_EQ(pr.sets, (std::vector<Call>{{bmp(3), DRV_PORT_PROP_RX_PAUSE, 0}}));
    pr.sets.clear();
    pr.gets.clear();
    // An empty mask makes both the set and the get succeed without touching the driver.
    info.action_mask = 0;
    EXPECT_EQ(bcm_port_selective_set(unit, 3, &info), 0);
    EXPECT_EQ(bcm_port_selective_get(unit, 3, &info), 0);
    EXPECT_TRUE(pr.sets.empty());
    EXPECT_TRUE(pr.gets.empty());
}

// The setter stores the mask it chose in the caller's record, where the test reads it. With
// autonegotiation on it is 0xFFFCFFE7, which is all bits less 0x00030018.
TEST_F(PortRecTest, InfoSetLeavesNegotiatedSettingsToAutonegotiation) {
    // The walk stops at link scan (no record here), after the mask is chosen.
    for (int an : {1, 0}) {
        bcm_port_info_t info{};
        info.autoneg = an;
        // The return value is ignored because the walk is expected to stop early; only the mask is
        // under test.
        bcm_port_info_set(unit, 3, &info);
        EXPECT_EQ(info.action_mask, an ? 0xFFFCFFE7u : 0xFFFFFFFFu);
    }
}

// Some read failures do not end the walk. A failed partner read gives an advertisement of 0 marked
// not valid, and a busy speed read gives 0, after which duplex is still read. Any preset value
// left in place would show up in the checks.
TEST_F(PortRecTest, SelectiveGetToleratesBusyReadsAndMissingPartner) {
    bcm_port_info_t info{};
    info.action_mask = BCM_PORT_ATTR_REMOTE_ADVERT_MASK | BCM_PORT_ATTR_SPEED_MASK | BCM_PORT_ATTR_DUPLEX_MASK;
    info.remote_advert = 0x55;
    info.remote_advert_valid = 1;
    pr.get_rv[DRV_PORT_PROP_REMOTE_ADVERTISE] = BCM_E_FAIL;
    pr.get_rv[DRV_PORT_PROP_SPEED] = BCM_E_BUSY;
    pr.values[DRV_PORT_PROP_DUPLEX] = 2;
    info.speed = 77;
    EXPECT_EQ(bcm_port_selective_get(unit, 3, &info), 0);
    EXPECT_EQ(info.remote_advert, 0u);
    EXPECT_EQ(info.remote_advert_valid, 0);
    EXPECT_EQ(info.speed, 0);
    EXPECT_EQ(info.duplex, 1);
    // Speed tolerates BCM_E_BUSY but not this code, which ends the call and is returned.
    pr.get_rv[DRV_PORT_PROP_SPEED] = BCM_E_FAIL;
    EXPECT_EQ(bcm_port_selective_get(unit, 3, &info), BCM_E_FAIL);
}

// Bad arguments must be refused before the bus is touched; afterwards good accesses are traced to
// an address and register.
TEST_F(PortRecTest, PhyRegisterAccessChecksAddressAndRegister) {
    struct Miim {
        int reads = 0, writes = 0;
        uint8_t addr = 0, reg = 0;
        uint16_t data = 0;
    };
    // Static so that the lambdas can use it without a capture, and therefore reset by hand on the
    // next line.
    static Miim m;
    m = Miim{};
    services.miim_read = [](int, uint8_t a, uint8_t r, uint16_t* d) {
        m.reads++;
        m.addr = a;
        m.reg = r;
        *d = 0xBEEF;
        return 0;
    };
    services.miim_write = [](int, uint8_t a, uint8_t r, uint16_t d) {
        m.writes++;
        m.addr = a;
        m.reg = r;
        m.data = d;
        return 0;
    };
    // Leaves address 63 without a port, for the unmapped case below.
    SOC_CONTROL(unit)->phy_addr_to_port[63] = -1;
    uint32_t v = 0;
    EXPECT_EQ(bcm_port_phy_get(unit, 2, BCM_PORT_PHY_CLAUSE45, 1, &v), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_port_phy_get(unit, 2, 0, 32, &v), BCM_E_PARAM);
    EXPECT_EQ(bcm_port_phy_set(unit, 2, 0, 0x1F4, 1), BCM_E_PARAM);
    EXPECT_EQ(bcm_port_phy_get(unit, 0x140, BCM_PORT_PHY_NOMAP, 1, &v), BCM_E_PARAM);  // address 64
    EXPECT_EQ(bcm_port_phy_get(unit, 0x13F, BCM_PORT_PHY_NOMAP, 1, &v), BCM_E_PARAM);  // 63: no port there
    // None of the five refusals above reached the bus.
    EXPECT_EQ(m.reads + m.writes, 0);

    const int addr = phy_port_addr_get(unit, 4);
    // With this flag the port argument carries 0x100 plus the PHY address itself, so no port
    // mapping is applied.
    EXPECT_EQ(bcm_port_phy_get(unit, 0x100 | addr, BCM_PORT_PHY_NOMAP, 2, &v), 0);
    EXPECT_EQ(m.addr, addr);
    EXPECT_EQ(m.reg, 2);
    EXPECT_EQ(v, 0xBEEFu);
    // Register 31 is the last one accepted. The value is cut to 16 bits, so 0x12345 goes out as
    // 0x2345, and without the flag port 4 is mapped to its address.
    EXPECT_EQ(bcm_port_phy_set(unit, 4, 0, 31, 0x12345), 0);
    EXPECT_EQ(m.addr, addr);
    EXPECT_EQ(m.reg, 31);
    EXPECT_EQ(m.data, 0x2345);
}

TEST_F(PortRecTest, PhyAddressMapAssignsAndMapsBack) {
    int addr[64];
    // Offset by one so that a map which returned its input unchanged would fail. The next two
    // lines swap the addresses of ports 3 and 6, which keeps addresses unique and the reverse
    // lookup unambiguous.
    for (int p = 0; p < 64; p++) addr[p] = p + 1;
    addr[3] = 7;
    addr[6] = 4;
    ASSERT_EQ(bcm_init_phy_addr_map(unit, addr), 0);
    EXPECT_EQ(phy_port_addr_get(unit, 3), 7);
    EXPECT_EQ(phy_port_addr_get(unit, 6), 4);
    EXPECT_EQ(phy_addr_to_port(unit, 7), 3);
    EXPECT_EQ(phy_addr_to_port(unit, 4), 6);
    EXPECT_EQ(phy_addr_to_port(unit, 2), 1);
}

// The text needs 23 bytes with its terminator. It fits the 30-byte buffer and is stored along with
// the error; the 10-byte buffer is too small and stays as it was.
TEST_F(PortRecTest, PhyDriverNameBeforeTheDriverTable) {
    services.port_status_get = [](int, uint32_t, uint32_t type, uint32_t*) {
        return type == DRV_PORT_STATUS_PHY_DRV_NAME ? BCM_E_INIT : 0;
    };
    char buf[30] = "unchanged";
    EXPECT_EQ(bcm_port_phy_drv_name_get(unit, 1, buf, sizeof buf), BCM_E_INIT);
    EXPECT_STREQ(buf, "driver not initialized");
    char small[10] = "keep";
    EXPECT_EQ(bcm_port_phy_drv_name_get(unit, 1, small, sizeof small), BCM_E_INIT);
    EXPECT_STREQ(small, "keep");
}

TEST_F(PortRecTest, MediumConfigPicksFibreOnlyForMediumTwo) {
    phy_medium_config_t cfg{};
    for (int medium : {0, 1, 2}) {
        pr.sets.clear();
        EXPECT_EQ(bcm_port_medium_config_set(unit, 25, medium, &cfg), 0);
        ASSERT_EQ(pr.sets.size(), 1u);
        EXPECT_EQ(pr.sets[0].prop, medium == 2 ? DRV_PORT_PROP_PHY_MEDIUM_CONFIG_FIBER
                                               : DRV_PORT_PROP_PHY_MEDIUM_CONFIG_COPPER);
        // The driver value is the address of the caller's own structure, so the configuration is
        // passed by pointer and not copied on the way.
        EXPECT_EQ(pr.sets[0].value, reinterpret_cast<uintptr_t>(&cfg));
    }
}

// With both loopbacks on, the MAC one is reported; the PHY one appears only once the MAC value is
// 0.
TEST_F(PortRecTest, LoopbackReadPrefersMac) {
    pr.values[DRV_PORT_PROP_MAC_LOOPBACK] = 1;
    pr.values[DRV_PORT_PROP_PHY_LOOPBACK] = 1;
    int lb = -1;
    EXPECT_EQ(bcm_port_loopback_get(unit, 2, &lb), 0);
    EXPECT_EQ(lb, BCM_PORT_LOOPBACK_MAC);
    pr.values[DRV_PORT_PROP_MAC_LOOPBACK] = 0;
    EXPECT_EQ(bcm_port_loopback_get(unit, 2, &lb), 0);
    EXPECT_EQ(lb, BCM_PORT_LOOPBACK_PHY);
}

// Loopback changes need link scan, hence the start here. Turning PHY loopback on clears the MAC
// loopback first; turning it off wraps the PHY write in a MAC disable and enable.
TEST_F(PortRecTest, LoopbackSequence) {
    ASSERT_EQ(bcm_linkscan_init(unit), 0);
    // Keeps only the three properties whose order is under test, since the operation may write
    // others too.
    auto loop_calls = [] {
        std::vector<Call> out;
        for (const Call& c : pr.sets) {
            if (c.prop == DRV_PORT_PROP_MAC_LOOPBACK || c.prop == DRV_PORT_PROP_PHY_LOOPBACK ||
                c.prop == DRV_PORT_PROP_MAC_ENABLE)
                out.push_back(c);
        }
        return out;
    };
    EXPECT_EQ(bcm_port_loopback_set(unit, 2, BCM_PORT_LOOPBACK_PHY), 0);
    EXPECT_EQ(loop_calls(), (std::vector<Call>{{bmp(2), DRV_PORT_PROP_MAC_LOOPBACK, 0},
                                               {bmp(2), DRV_PORT_PROP_PHY_LOOPBACK, 1}}));
    pr.sets.clear();
    EXPECT_EQ(bcm_port_loopback_set(unit, 2, BCM_PORT_LOOPBACK_NONE), 0);
    EXPECT_EQ(loop_calls(), (std::vector<Call>{{bmp(2), DRV_PORT_PROP_MAC_LOOPBACK, 0},
                                               {bmp(2), DRV_PORT_PROP_MAC_ENABLE, 0},
                                               {bmp(2), DRV_PORT_PROP_PHY_LOOPBACK, 0},
                                               {bmp(2), DRV_PORT_PROP_MAC_ENABLE, 1}}));
    pr.set_rv[DRV_PORT_PROP_MAC_LOOPBACK] = BCM_E_FAIL;
    EXPECT_EQ(bcm_port_loopback_set(unit, 2, BCM_PORT_LOOPBACK_MAC), BCM_E_FAIL);
    EXPECT_EQ(bcm_linkscan_detach(unit), 0);
    // The MAC write is still set to fail, so getting BCM_E_INIT instead shows that link scan is
    // consulted first.
    EXPECT_EQ(bcm_port_loopback_set(unit, 2, BCM_PORT_LOOPBACK_MAC), BCM_E_INIT);  // no link scan
}

// The mode itself is written with an empty port bitmap, and mode 2 adds a write for the port.
// Modes 0 and 2 are accepted, 3 is refused.
TEST_F(PortRecTest, DoubleTaggingAndMembershipCheck) {
    EXPECT_EQ(bcm_port_dtag_mode_set(unit, 5, 0), 0);
    EXPECT_EQ(pr.sets, (std::vector<Call>{{0, DRV_PORT_PROP_DTAG_MODE, 0}}));
    pr.sets.clear();
    EXPECT_EQ(bcm_port_dtag_mode_set(unit, 5, 2), 0);
    EXPECT_EQ(pr.sets, (std::vector<Call>{{0, DRV_PORT_PROP_DTAG_MODE, 1}, {bmp(5), DRV_PORT_PROP_DTAG_ISP_PORT, 0}}));
    EXPECT_EQ(bcm_port_dtag_mode_set(unit, 5, 3), BCM_E_PARAM);
    pr.values[DRV_PORT_PROP_DTAG_MODE] = 1;
    pr.values[DRV_PORT_PROP_DTAG_ISP_PORT] = 1;
    int mode = -1;
    EXPECT_EQ(bcm_port_dtag_mode_get(unit, 5, &mode), 0);
    EXPECT_EQ(mode, 1);

    pr.sets.clear();
    EXPECT_EQ(bcm_port_vlan_member_set(unit, 5, 3), 0);
    EXPECT_EQ(bcm_port_vlan_member_set(unit, 5, 2), 0);
    EXPECT_EQ(bcm_port_vlan_member_set(unit, 5, 4), 0);
    // Flags 3 arrive as 1, flags 2 as 2, and flags 4 as 0, so the driver value is not the flag
    // word itself.
    EXPECT_EQ(pr.sets, (std::vector<Call>{{bmp(5), 53, 1}, {bmp(5), 53, 2}, {bmp(5), 53, 0}}));
    uint32_t flags = 77;
    pr.values[DRV_PORT_PROP_INGRESS_VLAN_CHK] = 9;
    EXPECT_EQ(bcm_port_vlan_member_get(unit, 5, &flags), 0);
    // An unexpected driver value of 9 is not an error: the call succeeds and leaves the caller's
    // flags alone.
    EXPECT_EQ(flags, 77u);
    uint16_t tpid = 0;
    EXPECT_EQ(bcm_port_inner_tpid_get(unit, 5, &tpid), 0);
    EXPECT_EQ(tpid, 0x8100);
}

TEST_F(PortRecTest, EgressSetAcceptsOnlyAllPorts) {
    const bcm_pbmp_t all = SOC_INFO(unit).all.bitmap;
    EXPECT_EQ(bcm_port_egress_set(unit, 1, 0, all), 0);
    // Leaving out a single port is enough to be refused.
    EXPECT_EQ(bcm_port_egress_set(unit, 1, 0, all & ~bmp(3)), BCM_E_UNAVAIL);
    bcm_pbmp_t got = 0;
    EXPECT_EQ(bcm_port_egress_get(unit, 1, 0, &got), 0);
    EXPECT_EQ(got, all);
}

// The map is written by queue: the priority is first turned into a queue, here by halving, so
// priority 5 becomes queue 2. Input and mapped code point must be equal, the code point below 64
// and the priority below 8.
TEST_F(PortRecTest, DscpMapChecksAndWritesTheQueue) {
    set_feature(soc_feature_dscp);
    struct Q {
        int sets = 0;
        uint8_t dscp = 0, queue = 0;
    };
    static Q q;
    q = Q{};
    services.queue_dfsv_set = [](int, uint8_t d, uint8_t qu) {
        q.sets++;
        q.dscp = d;
        q.queue = qu;
        return 0;
    };
    services.queue_dfsv_get = [](int, uint8_t, uint8_t* qu) {
        *qu = 2;
        return 0;
    };
    services.queue_prio_get = [](int, uint8_t p, uint8_t* qu) {
        *qu = uint8_t(p / 2);
        return 0;
    };
    EXPECT_EQ(bcm_port_dscp_map_set(unit, 3, 20, 20, 5), 0);
    EXPECT_EQ(q.sets, 1);
    EXPECT_EQ(q.dscp, 20);
    EXPECT_EQ(q.queue, 2);
    EXPECT_EQ(bcm_port_dscp_map_set(unit, 3, 10, 12, 1), BCM_E_PARAM);
    EXPECT_EQ(bcm_port_dscp_map_set(unit, 3, 10, 10, 8), BCM_E_PARAM);
    EXPECT_EQ(bcm_port_dscp_map_set(unit, 3, 64, 64, 1), BCM_E_PARAM);
    // Still one write, so the three refusals changed nothing.
    EXPECT_EQ(q.sets, 1);
    int mapped = -5, prio = -5;
    EXPECT_EQ(bcm_port_dscp_map_get(unit, 3, 20, &mapped, &prio), BCM_E_PORT);
    EXPECT_EQ(bcm_port_dscp_map_get(unit, -1, 20, &mapped, &prio), 0);
    // Queue 2 serves priorities 4 and 5 in this mapping, and the lower one is reported. A priority
    // of 5 therefore does not survive the round trip.
    EXPECT_EQ(prio, 4);
    EXPECT_EQ(mapped, 20);
}

}  // namespace
