// The VLAN, port property and multicast families over fake units: which
// units each form calls with what, and how their answers merge.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/lport/fake_units.h"

namespace {

using lporttest::fake;
using lporttest::FakeUnits;
using lporttest::port;
using lporttest::ports;

// One scripted answer per unit and operation name; 0 when not scripted.
struct Script {
    // Usually the name a fake passes to note(). "index" is no operation: its rv is the multicast
    // index that f_mcast_port_get reports.
    std::string op;
    int unit;
    int rv;
};
std::vector<Script> script;
// The first match wins, so an entry put at the front of the script overrides an older one for the
// same unit and operation.
int answer(int unit, const std::string& op) {
    for (const Script& s : script)
        if (s.unit == unit && s.op == op) return s.rv;
    return 0;
}
// The text in call, with its arguments, is what tests compare; op is the bare name used to find
// the answer. The call is recorded even if the answer is a failure.
int note(int unit, const std::string& call, const std::string& op) {
    fake[unit].calls.push_back(call);
    return answer(unit, op);
}
// Decimal, so ports 0 and 1 together read as "3" in a recorded call.
std::string bits(bcm_pbmp_t b) { return std::to_string(static_cast<unsigned long long>(b)); }

int f_vlan_create(int u, bcm_vlan_t vid) { return note(u, "create " + std::to_string(vid), "create"); }
int f_vlan_destroy(int u, bcm_vlan_t vid) { return note(u, "destroy " + std::to_string(vid), "destroy"); }
int f_vlan_port_add(int u, bcm_vlan_t vid, bcm_pbmp_t p, bcm_pbmp_t ub) {
    return note(u, "port_add " + std::to_string(vid) + " " + bits(p) + " " + bits(ub), "port_add");
}
// Fills both bitmaps even when the scripted answer is a failure, so a test can show that a failing
// unit's ports are not collected.
int f_vlan_port_get(int u, bcm_vlan_t, bcm_pbmp_t* p, bcm_pbmp_t* ub) {
    *p = port(1) | port(2);
    *ub = port(2);
    return note(u, "port_get", "port_get");
}
int f_control_port_set(int u, bcm_port_t p, int type, int v) {
    return note(u, "control_port_set " + std::to_string(p) + " " + std::to_string(type) + " " + std::to_string(v), "control_port_set");
}
// Only the port goes into the recorded text; the other arguments are not checked by tests that use
// this fake.
int f_dscp_map_set(int u, bcm_port_t p, int src, int map, int prio) {
    return note(u, "dscp_map_set " + std::to_string(p), "dscp_map_set");
}
// The return value says whether the unit holds the group: unscripted it is 0, held, at index 0. A
// test must script BCM_E_NOT_FOUND for a unit that does not have it.
int f_mcast_port_get(int u, const uint8_t* mac, bcm_vlan_t vid, bcm_mcast_addr_t* m) {
    bcm_mcast_addr_init(m, mac, vid);
    m->l2mc_index = answer(u, "index");
    m->pbmp = port(1);
    return note(u, "mcast_port_get", "mcast_port_get");
}
int f_mcast_addr_add(int u, bcm_mcast_addr_t* m) {
    // The unit chooses index 9 and holds the group from now on.
    script.insert(script.begin(), {{"mcast_port_get", u, 0}, {"index", u, 9}});
    return note(u, "mcast_addr_add " + bits(m->pbmp), "mcast_addr_add");
}
// Records the index as well, because here the caller chooses it and it has to match the other
// units.
int f_mcast_addr_add_w(int u, bcm_mcast_addr_t* m) {
    return note(u, "mcast_addr_add_w " + std::to_string(m->l2mc_index) + " " + bits(m->pbmp), "mcast_addr_add_w");
}
int f_mcast_port_add(int u, bcm_mcast_addr_t* m) { return note(u, "mcast_port_add " + bits(m->pbmp) + " " + bits(m->ubmp), "mcast_port_add"); }

class Families : public FakeUnits {
protected:
    // Resets the script but not a_ and b_, so a test that calls this in a loop must not rely on
    // those lists being empty.
    void SetUp() override {
        FakeUnits::SetUp();
        script.clear();
        const std::pair<int, bcm_op_t> slots[] = {
            {BCM_SLOT_vlan_create, bcm_op_t(f_vlan_create)},
            {BCM_SLOT_vlan_destroy, bcm_op_t(f_vlan_destroy)},
            {BCM_SLOT_vlan_port_add, bcm_op_t(f_vlan_port_add)},
            {BCM_SLOT_vlan_port_get, bcm_op_t(f_vlan_port_get)},
            {BCM_SLOT_vlan_control_port_set, bcm_op_t(f_control_port_set)},
            {BCM_SLOT_port_dscp_map_set, bcm_op_t(f_dscp_map_set)},
            {BCM_SLOT_mcast_port_get, bcm_op_t(f_mcast_port_get)},
            {BCM_SLOT_mcast_addr_add, bcm_op_t(f_mcast_addr_add)},
            {BCM_SLOT_mcast_addr_add_w_l2mcindex, bcm_op_t(f_mcast_addr_add_w)},
            {BCM_SLOT_mcast_port_add, bcm_op_t(f_mcast_port_add)},
        };
        // Replaces only the listed slots and leaves the rest of the base's table as it is.
        for (auto [slot, op] : slots) table_.op[slot] = op;
    }
    void TearDown() override {
        // Lists grow their own arrays, so they are released here even if a test stopped early on a
        // failed ASSERT.
        for (bcmx_lplist_t* l : {&a_, &b_}) bcmx_lplist_free(l);
        FakeUnits::TearDown();
    }
    std::vector<std::string>& calls(int unit) { return fake[unit].calls; }

    bcmx_lplist_t a_{}, b_{};
};

TEST_F(Families, VlanCreateAndDestroyTolerateOnlyTheirOwnCode) {
    struct Case {
        const char* op;
        int rv0, rv1, want;
    };
    // Each operation forgives one code: create BCM_E_EXISTS and destroy BCM_E_NOT_FOUND. The last
    // row shows that the code create tolerates is a real failure for destroy.
    const Case cases[] = {
        {"create", BCM_E_EXISTS, BCM_E_EXISTS, 0},
        {"create", 0, BCM_E_UNAVAIL, BCM_E_UNAVAIL},
        {"create", BCM_E_PARAM, BCM_E_EXISTS, BCM_E_PARAM},
        {"destroy", BCM_E_NOT_FOUND, BCM_E_NOT_FOUND, 0},
        {"destroy", BCM_E_UNAVAIL, 0, BCM_E_UNAVAIL},
        {"destroy", BCM_E_EXISTS, 0, BCM_E_EXISTS},
    };
    for (const Case& c : cases) {
        SetUp();
        attach_units(2);
        script = {{c.op, 0, c.rv0}, {c.op, 1, c.rv1}};
        const int got = std::string(c.op) == "create" ? bcmx_vlan_create(5) : bcmx_vlan_destroy(5);
        EXPECT_EQ(got, c.want) << c.op << " " << c.rv0 << " " << c.rv1;
        // Unit 1 is called even in the rows where unit 0 has already failed, so an error does not
        // end the loop over the units.
        EXPECT_EQ(calls(1).size(), 1u) << "every unit is asked";
    }
}

TEST_F(Families, VlanPortAddCallsOnlyUnitsWithMembers) {
    attach_units(2);
    // Unit 1's logical ports start at 27 (its port 0).
    bcmx_lplist_add(&a_, 27);
    bcmx_lplist_add(&a_, 28);
    bcmx_lplist_add(&b_, 28);
    bcmx_lplist_add(&b_, 4);  // unit 0's: its untagged bitmap alone does not call it
    int wide_vid = 0x10007;  // reaches the units as 7
    EXPECT_EQ(bcmx_vlan_port_add(wide_vid, a_, b_), 0);
    EXPECT_TRUE(calls(0).empty());
    // Logical ports 27 and 28 are unit 1's ports 0 and 1, giving members 1 + 2 = 3; only 28 is
    // untagged, giving 2.
    EXPECT_EQ(calls(1), std::vector<std::string>{"port_add 7 3 2"});
    // The field last is the index of the final entry, not a count: 1 means two entries.
    EXPECT_EQ(a_.last, 1) << "the caller's list is not changed";

    // An empty member list calls nobody, whatever the untagged list holds.
    bcmx_lplist_t none{};
    EXPECT_EQ(bcmx_vlan_port_add(7, none, b_), 0);
    // The one call counted is still the earlier one to unit 1.
    EXPECT_EQ(calls(0).size() + calls(1).size(), 1u);

    // -2 stands for each unit's CPU port, in both lists.
    clear_calls();
    bcmx_lplist_t cpu{};
    bcmx_lplist_add(&cpu, BCMX_LPORT_CPU);
    script = {{"port_add", 1, BCM_E_EXISTS}};
    EXPECT_EQ(bcmx_vlan_port_add(7, cpu, cpu), 0) << "-8 tolerated";
    // The same list entry turns into a different bit on each unit: port 24 on unit 0 and port 5 on
    // unit 1.
    EXPECT_EQ(calls(0), std::vector<std::string>{"port_add 7 " + bits(port(24)) + " " + bits(port(24))});
    EXPECT_EQ(calls(1), std::vector<std::string>{"port_add 7 " + bits(port(5)) + " " + bits(port(5))});
    bcmx_lplist_free(&cpu);
}

TEST_F(Families, VlanPortGetCollectsEveryUnitAndReportsTheLastFailure) {
    attach_units(2);
    // Unit 0 fails but its fake still fills the bitmaps, so the two entries found below prove that
    // its ports were left out.
    script = {{"port_get", 0, BCM_E_NOT_FOUND}};
    EXPECT_EQ(bcmx_vlan_port_get(3, &a_, &b_), BCM_E_NOT_FOUND);
    EXPECT_EQ(a_.last, 1) << "unit 1's ports 1 and 2";
    EXPECT_EQ(bcmx_lplist_index_get(&a_, 0), bcmx_unit_port_to_lport(1, 1));
    EXPECT_EQ(b_.last, 0);
    script.clear();
    EXPECT_EQ(bcmx_vlan_port_get(3, &a_, &b_), 0);
    // Two ports from each unit make four entries. Without clearing, the two left from the first
    // call would make six.
    EXPECT_EQ(a_.last, 3) << "cleared first, then both units";
}

TEST_F(Families, DefaultVlanWithoutUnitsIsNotFound) {
    // No unit is attached in this test. The odd starting values show that the outputs stay
    // unwritten on failure.
    bcm_vlan_t vid = 42;
    EXPECT_EQ(bcmx_vlan_default_get(&vid), BCM_E_NOT_FOUND);
    EXPECT_EQ(vid, 42);
    int stg = 5;
    EXPECT_EQ(bcmx_vlan_stg_get(1, &stg), BCM_E_NOT_FOUND);
    EXPECT_EQ(stg, 5);
}

TEST_F(Families, AllPortsFormsReachEveryUnitWithPortMinusOne) {
    attach_units(2);
    // A different unit lacks each operation; the all-ports forms forgive BCM_E_UNAVAIL and still
    // reach the other unit.
    script = {{"control_port_set", 1, BCM_E_UNAVAIL}, {"dscp_map_set", 0, BCM_E_UNAVAIL}};
    EXPECT_EQ(bcmx_vlan_control_port_set(BCMX_LPORT_ALL, 1, 9), 0);
    EXPECT_EQ(bcmx_port_dscp_map_set(BCMX_LPORT_ALL, 16, 16, 6), 0);
    for (int u : {0, 1}) {
        EXPECT_EQ(calls(u), (std::vector<std::string>{"control_port_set -1 1 9", "dscp_map_set -1"})) << u;
    }
    clear_calls();
    // A negative number that is not one of the special values is refused before any unit is
    // called.
    EXPECT_EQ(bcmx_vlan_control_port_set(-5, 1, 9), BCM_E_PORT);
    EXPECT_EQ(bcmx_port_dscp_map_set(-5, 16, 16, 6), BCM_E_PORT);
    EXPECT_TRUE(calls(0).empty() && calls(1).empty());
    // One logical port: its own unit and port only, its answer unchanged.
    script.clear();
    EXPECT_EQ(bcmx_vlan_control_port_set(28, 1, 9), 0);
    EXPECT_EQ(calls(1), std::vector<std::string>{"control_port_set 1 1 9"});
    EXPECT_TRUE(calls(0).empty());
}

TEST_F(Families, InvalidLogicalPortIsRefusedWithoutWritingTheValue) {
    attach_units(1);
    int speed = 77;
    // With one unit attached, 27 is just past its last logical port, 26.
    for (bcmx_lport_t lp : {1024, -1, 27}) {
        EXPECT_EQ(bcmx_port_speed_get(lp, &speed), BCM_E_PORT) << lp;
    }
    EXPECT_EQ(speed, 77);
}

TEST_F(Families, PopulateAppendsKindByKindInBitOrder) {
    attach_units(1);
    EXPECT_EQ(bcmx_port_lplist_populate(&a_, BCMX_PORT_LP_CPU), 0);
    ASSERT_EQ(a_.last, 0);
    EXPECT_EQ(a_.ports[0], 24);
    // "fe" (0-23) first, then the Ethernet ports (0-26): the "fe" ports twice.
    EXPECT_EQ(bcmx_port_lplist_populate(&a_, BCMX_PORT_LP_FE | BCMX_PORT_LP_E), 0);
    // The CPU entry from the first call is gone: 24 + 27 entries remain, not 52. Each call starts
    // the list anew and appends only within itself.
    ASSERT_EQ(a_.last + 1, 24 + 27);
    EXPECT_EQ(a_.ports[23], 23);
    EXPECT_EQ(a_.ports[24], 0);
    EXPECT_EQ(a_.ports[24 + 26], 26);
    EXPECT_EQ(bcmx_port_lplist_populate(&a_, BCMX_PORT_LP_ALL), 0);
    EXPECT_EQ(a_.last + 1, 24 + 2 + 27 + 27 + 1) << "fe, ge, Ethernet, switching, CPU; never the all-ports set";
}

TEST_F(Families, PortConfigListsEachSetOfEveryUnit) {
    attach_units(2);
    bcmx_port_config_t c{};
    EXPECT_EQ(bcmx_port_config_get(nullptr), BCM_E_PARAM);
    EXPECT_EQ(bcmx_port_config_get(&c), 0);
    EXPECT_EQ(c.cpu.last, 1);
    EXPECT_EQ(c.cpu.ports[0], 24);
    EXPECT_EQ(c.cpu.ports[1], bcmx_unit_port_to_lport(1, 5));
    // Unit 0 contributes 27 ports and unit 1 five.
    EXPECT_EQ(c.all.last + 1, 27 + 5);
    EXPECT_EQ(c.xe.ports, nullptr) << "an empty set gets no array";
    for (bcmx_lplist_t* l : {&c.fe, &c.ge, &c.xe, &c.e, &c.hg, &c.port, &c.cpu, &c.all, &c.stack_int, &c.stack_ext}) {
        // Sets that stayed empty have no array to release.
        if (l->ports) bcmx_lplist_free(l);
    }
}

const uint8_t GROUP[6] = {0x01, 0x00, 0x5e, 0x00, 0x00, 0x05};

TEST_F(Families, McastAddKeepsOneIndexOnEveryUnit) {
    struct Case {
        const char* what;
        // Script entries for the case. A unit without a "mcast_port_get" entry answers 0 and so
        // counts as holding the group.
        std::vector<Script> held;  // units that hold the group, and at which index
        int want;
        std::vector<std::string> calls0, calls1;
    };
    const std::string members1 = bits(port(2) | port(5));  // with its CPU port
    // In the first case unit 0 is read again after the add, to learn the index it chose, and unit
    // 1 is then written at that same 9. In the second, unit 0 already holds the group and gets no
    // write. In the third, indexes 5 and 6 conflict, so neither unit is written.
    const Case cases[] = {
        {"nobody holds it: the first unit chooses",
         {{"mcast_port_get", 0, BCM_E_NOT_FOUND}, {"mcast_port_get", 1, BCM_E_NOT_FOUND}},
         0,
         {"mcast_port_get", "mcast_addr_add " + bits(port(3) | port(24)), "mcast_port_get"},
         {"mcast_port_get", "mcast_addr_add_w 9 " + members1}},
        {"unit 0 holds it at 5",
         {{"index", 0, 5}, {"mcast_port_get", 1, BCM_E_NOT_FOUND}},
         0,
         {"mcast_port_get"},
         {"mcast_port_get", "mcast_addr_add_w 5 " + members1}},
        {"two indexes",
         {{"index", 0, 5}, {"index", 1, 6}},
         BCM_E_CONFIG,
         {"mcast_port_get"},
         {"mcast_port_get"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        attach_units(2);
        // Must follow SetUp, which empties the script.
        script = c.held;
        bcmx_mcast_addr_t mc;
        // Only the low 16 bits are kept, so 0x10001 becomes VLAN 1.
        int wide_vid = 0x10001;
        ASSERT_EQ(bcmx_mcast_addr_init(&mc, GROUP, wide_vid), 0);
        EXPECT_EQ(mc.vid, 1);
        // The CPU entry adds port 24 on unit 0 and port 5 on unit 1, next to the one ordinary
        // member each unit has.
        for (bcmx_lport_t lp : {3, BCMX_LPORT_CPU, 29}) bcmx_lplist_add(&mc.ports, lp);  // 29: unit 1's port 2
        EXPECT_EQ(bcmx_mcast_addr_add(&mc), c.want);
        EXPECT_EQ(calls(0), c.calls0);
        EXPECT_EQ(calls(1), c.calls1);
        bcmx_mcast_addr_free(&mc);
    }
}

TEST_F(Families, McastPortAddSkipsUnitsWithoutMembers) {
    attach_units(2);
    bcmx_mcast_addr_t mc;
    ASSERT_EQ(bcmx_mcast_addr_init(&mc, GROUP, 1), 0);
    bcmx_lplist_add(&mc.ports, 28);
    bcmx_lplist_add(&mc.untagged, 28);
    EXPECT_EQ(bcmx_mcast_port_add(&mc), 0);
    EXPECT_TRUE(calls(0).empty());
    // Logical port 28 is unit 1's port 1, in both the member and the untagged bitmap.
    EXPECT_EQ(calls(1), std::vector<std::string>{"mcast_port_add " + bits(port(1)) + " " + bits(port(1))});
    bcmx_mcast_addr_free(&mc);
    EXPECT_EQ(bcmx_mcast_leave(GROUP, 1, -1), BCM_E_PORT);
}

}  // namespace
