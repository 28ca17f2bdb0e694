// The trunk, mirror, spanning-tree group, rate, statistics, switch-control,
// authentication, CoS-queue, IGMP and field families over fake units: the
// conversions of each family and the merge rule of each form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lport/fake_units.h"

namespace {

using lporttest::fake;
using lporttest::FAKE_UNITS;

// What the fakes below were given and answer, per unit.
struct Script {
    int rv = 0;  // answer of the scripted operations
    bcm_trunk_add_info_t trunk{};  // set: what was given; get: what is answered
    // Arguments of the recorded calls, one list per call, empty when a fake notes none.
    std::vector<std::vector<int>> args;
    bcm_auth_cb_t auth_cb = nullptr;
    void* auth_cookie = nullptr;
    // Zero means that the unit cannot choose an id and answers that it is full.
    int chosen = 0;  // id a plain create chooses
};
Script s[FAKE_UNITS];

// Adds one entry to each of two lists, so calls[i] and args[i] belong together. That holds until
// clear_calls, which empties only the names, or until a base fake notes a call without arguments.
void record(int unit, const char* what, std::vector<int> a = {}) {
    lporttest::called(unit, what);
    s[unit].args.push_back(std::move(a));
}

int f_trunk_set(int unit, bcm_trunk_t tid, bcm_trunk_add_info_t* t) {
    record(unit, "trunk_set", {tid});
    // Copied by value, so a test can inspect it after the layer's own record is gone.
    s[unit].trunk = *t;
    return s[unit].rv;
}
int f_trunk_get(int unit, bcm_trunk_t, bcm_trunk_add_info_t* t) {
    record(unit, "trunk_get");
    if (s[unit].rv >= 0) *t = s[unit].trunk;
    return s[unit].rv;
}
int f_trunk_destroy(int unit, bcm_trunk_t tid) {
    record(unit, "trunk_destroy", {tid});
    return s[unit].rv;
}
int f_mirror_port_set(int unit, bcm_port_t port, int dmod, bcm_port_t dport, uint32_t flags) {
    record(unit, "mirror_port_set", {port, dmod, dport, int(flags)});
    return s[unit].rv;
}
// Writes its outputs even when the scripted result is a failure, so a test sees whether the layer
// lets them through.
int f_mirror_port_get(int unit, bcm_port_t, int* dmod, bcm_port_t* dport, uint32_t* flags) {
    record(unit, "mirror_port_get");
    *dmod = 0;
    *dport = 40;  // names no logical port
    *flags = 0x2;
    return s[unit].rv;
}
int f_mirror_to_set(int unit, bcm_port_t port) {
    record(unit, "mirror_to_set", {port});
    return s[unit].rv;
}
int f_mirror_mode_get(int unit, int* mode) {
    record(unit, "mirror_mode_get");
    if (s[unit].rv >= 0) *mode = 1;
    return s[unit].rv;
}
// Answers port 3 for whatever module is asked; the stacking test gives its unit a stacking port of
// that number.
int f_topo_port_get(int unit, int modid, bcm_port_t* port) {
    record(unit, "topo_port_get", {modid});
    *port = 3;
    return 0;
}
int f_stg_create_id(int unit, bcm_stg_t stg) {
    record(unit, "stg_create_id", {stg});
    return s[unit].rv;
}
int f_stg_create(int unit, bcm_stg_t* stg) {
    record(unit, "stg_create");
    // The id is written only on success, so the caller's variable shows whether a unit chose.
    if (s[unit].chosen > 0) *stg = s[unit].chosen;
    return s[unit].chosen > 0 ? 0 : BCM_E_FULL;
}
// Leaves the list and count alone; tests use it just to see which units were asked.
int f_stg_list(int unit, bcm_stg_t**, int*) {
    record(unit, "stg_list");
    return s[unit].rv;
}
int f_scripted_get(int unit, int* v) {
    record(unit, "get");
    // The value names the unit that answered: 10 for unit 0, 11 for unit 1.
    if (s[unit].rv >= 0) *v = 10 + unit;
    return s[unit].rv;
}
// The second output is not written, so tests must not read it.
int f_rate_get(int unit, int* a, int*) { return f_scripted_get(unit, a); }
int f_switch_control_get(int unit, bcm_switch_control_t, int* v) { return f_scripted_get(unit, v); }
int f_rate_bcast_set(int unit, int limit, int flags, bcm_port_t port) {
    record(unit, "rate_bcast_set", {limit, flags, port});
    return s[unit].rv;
}
int f_stp_set(int unit, bcm_stg_t stg, bcm_port_t port, int state) {
    record(unit, "stp_set", {stg, port, state});
    return s[unit].rv;
}
int f_auth_mode_set(int unit, bcm_port_t port, uint32_t mode) {
    record(unit, "auth_mode_set", {port, int(mode)});
    return s[unit].rv;
}
int f_auth_unauth_callback(int unit, bcm_auth_cb_t cb, void* cookie) {
    record(unit, "auth_unauth_callback");
    // Stored whatever the scripted result, so a test can fire the callback or see that it was
    // cleared.
    s[unit].auth_cb = cb;
    s[unit].auth_cookie = cookie;
    return s[unit].rv;
}
int f_cosq_config_get(int unit, int* numq) { return f_scripted_get(unit, numq); }
int f_field_group_create_id(int unit, ...) {
    record(unit, "field_group_create_id");
    // Fixed, whatever the script says: group creation has to succeed in the layer without help
    // from the units.
    return BCM_E_UNAVAIL;
}
int f_field_entry_destroy(int unit, ...) {
    record(unit, "field_entry_destroy");
    return s[unit].rv;
}

// Adds a second script per unit for the family operations. A test attaches units first, then sets
// their results, calls the layer and compares names and arguments of what reached each unit.
class Families : public lporttest::FakeUnits {
protected:
    void SetUp() override {
        // Must come first: it overwrites table_ with a new copy, which would undo the slots set
        // below.
        FakeUnits::SetUp();
        for (auto& x : s) x = Script{};
        // The field ids come from a counter in the layer that would otherwise carry on from the
        // previous test.
        bcmx_field_init();
        bcmx_auth_unauth_callback(nullptr, nullptr);
        struct slot {
            int n;
            bcm_op_t op;
        };
        const slot slots[] = {
            {BCM_SLOT_trunk_set, bcm_op_t(f_trunk_set)},
            {BCM_SLOT_trunk_get, bcm_op_t(f_trunk_get)},
            {BCM_SLOT_trunk_destroy, bcm_op_t(f_trunk_destroy)},
            {BCM_SLOT_mirror_port_set, bcm_op_t(f_mirror_port_set)},
            {BCM_SLOT_mirror_port_get, bcm_op_t(f_mirror_port_get)},
            {BCM_SLOT_mirror_to_set, bcm_op_t(f_mirror_to_set)},
            {BCM_SLOT_mirror_mode_get, bcm_op_t(f_mirror_mode_get)},
            {BCM_SLOT_topo_port_get, bcm_op_t(f_topo_port_get)},
            {BCM_SLOT_stg_create_id, bcm_op_t(f_stg_create_id)},
            {BCM_SLOT_stg_create, bcm_op_t(f_stg_create)},
            {BCM_SLOT_stg_list, bcm_op_t(f_stg_list)},
            {BCM_SLOT_stg_count_get, bcm_op_t(f_scripted_get)},
            {BCM_SLOT_stg_stp_set, bcm_op_t(f_stp_set)},
            {BCM_SLOT_rate_get, bcm_op_t(f_rate_get)},
            {BCM_SLOT_rate_bcast_set, bcm_op_t(f_rate_bcast_set)},
            {BCM_SLOT_switch_control_get, bcm_op_t(f_switch_control_get)},
            {BCM_SLOT_auth_mode_set, bcm_op_t(f_auth_mode_set)},
            {BCM_SLOT_auth_unauth_callback, bcm_op_t(f_auth_unauth_callback)},
            {BCM_SLOT_cosq_config_get, bcm_op_t(f_cosq_config_get)},
            {BCM_SLOT_field_group_create_id, bcm_op_t(f_field_group_create_id)},
            {BCM_SLOT_field_entry_destroy, bcm_op_t(f_field_entry_destroy)},
        };
        for (const slot& x : slots) table_.op[x.n] = x.op;
    }
    void TearDown() override {
        // Done before the base reset, while the units are still attached, so the removal reaches
        // them too.
        bcmx_auth_unauth_callback(nullptr, nullptr);
        FakeUnits::TearDown();
    }
    // Returns a copy, so a list taken earlier does not change with later calls.
    static std::vector<std::string> calls(int unit) { return fake[unit].calls; }
    // Gives results to units 0, 1 and so on in order; units past the end of the list keep theirs.
    // The list may hold at most four values, as the index is not checked.
    static void answers(std::initializer_list<int> rvs) {
        int u = 0;
        for (int rv : rvs) s[u++].rv = rv;
    }
    // A member record of the given logical ports.
    struct Trunk {
        bcmx_trunk_add_info_t info;
        explicit Trunk(std::initializer_list<bcmx_lport_t> members) {
            bcmx_trunk_add_info_init(&info);
            // The init call leaves these at logical port 0, which would name a real port as a
            // special member.
            info.dlf_port = info.mc_port = info.ipmc_port = BCMX_LPORT_INVALID;
            for (bcmx_lport_t p : members) bcmx_lplist_add(&info.ports, p);
        }
        ~Trunk() { bcmx_trunk_add_info_free(&info); }
    };
};

// ---------------------------------------------------------------- trunk

TEST_F(Families, TrunkSetConvertsMembersToModulePairs) {
    attach_units(2);
    // Eight members is the largest count the layer takes; nine are refused in the next test.
    Trunk t({0, 1, 2, 3, 4, 5, 6, 28});  // 28: port 1 of unit 1
    t.info.psc = 2;
    t.info.dlf_port = 3;
    t.info.mc_port = 28;
    t.info.ipmc_port = 26;  // no member
    ASSERT_EQ(bcmx_trunk_set(1, &t.info), 0);
    // Both units get the same full record, including members that sit on the other unit.
    for (int u : {0, 1}) {
        const bcm_trunk_add_info_t& r = s[u].trunk;
        EXPECT_EQ(r.num_ports, 8);
        EXPECT_EQ(r.psc, 2);
        // An index into the member list, not a port number. Logical port 3 happens to be at
        // position 3, while port 28 is at position 7, as the next check shows.
        EXPECT_EQ(r.dp_index, 3);
        EXPECT_EQ(r.reserved[0], 7);
        EXPECT_EQ(r.reserved[1], -1) << "a port that is no member leaves its index at -1";
        EXPECT_EQ(r.member_ports[7], 1);
        // Logical port 28 becomes module 1, port 1; the fake's module id is the unit number.
        EXPECT_EQ(r.member_modules[7], 1);
        EXPECT_EQ(r.member_ports[6], 6);
        EXPECT_EQ(r.member_modules[6], 0);
    }
}

TEST_F(Families, TrunkSetRefusesBeforeAnyUnitIsCalled) {
    attach_units(2);
    struct {
        std::initializer_list<bcmx_lport_t> members;
        int want;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, BCM_E_PARAM},
        {{0, 1, 500}, BCM_E_PORT},
        {{0, 1, 2, 3, 4, 5, 6, -1, 8}, BCM_E_PORT},  // checked in order: the bad member comes first
    };
    for (auto& c : cases) {
        Trunk t(c.members);
        EXPECT_EQ(bcmx_trunk_set(0, &t.info), c.want);
        // Unit 0 is checked as well as unit 1: the whole list must be converted before the first
        // unit is called.
        EXPECT_TRUE(calls(0).empty());
        EXPECT_TRUE(calls(1).empty());
    }
}

TEST_F(Families, TrunkSetMergesUnitAnswers) {
    struct {
        int a, b, want;
    } cases[] = {{0, BCM_E_UNAVAIL, 0}, {BCM_E_PARAM, 0, BCM_E_PARAM}, {BCM_E_BADID, BCM_E_PARAM, BCM_E_PARAM}};
    for (auto c : cases) {
        // Runs the whole setup again, so that units can be attached afresh and no result or call
        // of the previous case remains.
        SetUp();
        attach_units(2);
        answers({c.a, c.b});
        Trunk t({0, 1});
        EXPECT_EQ(bcmx_trunk_set(0, &t.info), c.want);
        EXPECT_EQ(calls(1).size(), 1u) << "every unit is called";
    }
}

TEST_F(Families, TrunkGetFromTheFirstUnitThatHasIt) {
    attach_units(2);
    // Sends the search past unit 0, so the answer has to come from unit 1.
    s[0].rv = BCM_E_NOT_FOUND;
    bcm_trunk_add_info_t& r = s[1].trunk;
    r.num_ports = 3;
    r.psc = 3;
    // Positions in the member list: 2 picks the pair (1, 0), logical port 27, and the 0 below
    // picks (1, 2), logical port 29. The -1 between them stands for no port.
    r.dp_index = 2;
    r.reserved[0] = -1;
    r.reserved[1] = 0;
    // Unit 1 starts at logical port 27, so the pairs become 27 + 2 = 29, 5 and 27 + 0 = 27, in
    // that order.
    const int pairs[3][2] = {{1, 2}, {0, 5}, {1, 0}};  // (module, port)
    for (int i = 0; i < 3; ++i) {
        r.member_modules[i] = pairs[i][0];
        r.member_ports[i] = pairs[i][1];
    }
    bcmx_trunk_add_info_t got;
    // The variable is otherwise uninitialized, and the get releases the array it finds there, so
    // the pointer has to be valid or null.
    bcmx_trunk_add_info_init(&got);  // an array it holds is freed, not leaked
    ASSERT_EQ(bcmx_trunk_get(2, &got), 0);
    // Holds the index of the last element, so 2 means three members.
    ASSERT_EQ(got.ports.last, 2);
    EXPECT_EQ(got.ports.ports[0], 29);
    EXPECT_EQ(got.ports.ports[1], 5);
    EXPECT_EQ(got.ports.ports[2], 27);
    EXPECT_EQ(got.psc, 3);
    EXPECT_EQ(got.dlf_port, 27);
    EXPECT_EQ(got.mc_port, -1);
    EXPECT_EQ(got.ipmc_port, 29);
    bcmx_trunk_add_info_free(&got);

    // A pair without logical port: -18, the members found so far kept.
    r.member_ports[1] = 40;
    bcmx_trunk_add_info_t part{};
    EXPECT_EQ(bcmx_trunk_get(2, &part), BCM_E_PORT);
    // One member, logical port 29, was added before the second pair failed. The list is allocated
    // despite the error and still has to be freed.
    EXPECT_EQ(part.ports.last, 0);
    bcmx_trunk_add_info_free(&part);
}

TEST_F(Families, TrunkGetOfAnUnknownTrunkLeavesTheRecord) {
    attach_units(2);
    answers({BCM_E_NOT_FOUND, BCM_E_BADID});
    bcmx_trunk_add_info_t got{};
    // A marker value: the get must not reset the record before it knows that a unit has the trunk.
    got.psc = 77;
    EXPECT_EQ(bcmx_trunk_get(2, &got), BCM_E_NOT_FOUND);
    EXPECT_EQ(got.psc, 77);
    EXPECT_EQ(got.ports.ports, nullptr);
}

TEST_F(Families, TrunkDestroyToleratesUnknownTrunks) {
    struct {
        int a, b, want;
    } cases[] = {{BCM_E_NOT_FOUND, BCM_E_UNAVAIL, 0}, {BCM_E_NOT_FOUND, BCM_E_BADID, BCM_E_BADID}};
    for (auto c : cases) {
        SetUp();
        attach_units(2);
        answers({c.a, c.b});
        EXPECT_EQ(bcmx_trunk_destroy(1), c.want);
    }
}

TEST_F(Families, TrunkRecordInitAndFreeTakeNull) {
    bcmx_trunk_add_info_init(nullptr);
    EXPECT_EQ(bcmx_trunk_add_info_free(nullptr), 0);
    // Left uninitialized on purpose of the check: the init call has to set each field that is read
    // below.
    bcmx_trunk_add_info_t t;
    bcmx_trunk_add_info_init(&t);
    EXPECT_EQ(t.dlf_port, 0) << "the port fields start at logical port 0";
    EXPECT_EQ(t.ports.alloc, BCMX_LPLIST_MIN);
    EXPECT_EQ(bcmx_trunk_add_info_free(&t), 0);
}

// ---------------------------------------------------------------- mirror

TEST_F(Families, MirrorPortSetOnOneUnitIsOneCall) {
    attach_units(1);
    ASSERT_EQ(bcmx_mirror_port_set(3, 25, 0x2), 0);
    ASSERT_EQ(calls(0), std::vector<std::string>{"mirror_port_set"});
    // In the order port, destination module, destination port, flags. Source and destination are
    // on the same unit, so no second call is needed.
    EXPECT_EQ(s[0].args[0], (std::vector<int>{3, 0, 25, 0x2}));
}

TEST_F(Families, MirrorPortSetAcrossUnits) {
    attach_units(3);
    // Unit 1 fails while unit 0 succeeds, so the expected error shows that the destination unit's
    // result counts.
    answers({0, BCM_E_PARAM, 0});
    // Port on unit 0, destination port 2 of unit 1; unit 2 has no stacking
    // ports and needs nothing.
    EXPECT_EQ(bcmx_mirror_port_set(3, 29, 0x4), BCM_E_PARAM);
    // Logical port 29 is sent as module 1, port 2, because 29 - 27 = 2.
    EXPECT_EQ(s[0].args[0], (std::vector<int>{3, 1, 2, 0x4}));
    ASSERT_EQ(calls(1), std::vector<std::string>{"mirror_to_set"});
    // The destination unit gets its own port number, without a module.
    EXPECT_EQ(s[1].args[0], std::vector<int>{2});
    EXPECT_TRUE(calls(2).empty());
}

TEST_F(Families, MirrorThroughStackingPorts) {
    attach_units(2);
    bcm_port_config_t stacked = lporttest::config_small();
    stacked.stack2 = lporttest::port(3);
    // The small configuration leaves this bitmap empty, so it is filled here.
    stacked.ether = stacked.fe;
    // Plugged by hand, because attach_units gives the plain small configuration to each unit after
    // the first.
    plug(2, stacked);
    ASSERT_EQ(bcmx_unit_attach(2), 0);
    // Port and destination on unit 0: units 1 and 2 hold neither; only
    // unit 2 has a stacking port, which leads towards module 0.
    ASSERT_EQ(bcmx_mirror_port_set(3, 25, 0x2), 0);
    EXPECT_TRUE(calls(1).empty());
    EXPECT_EQ(calls(2), (std::vector<std::string>{"topo_port_get", "mirror_to_set"}));
    // The unit is asked for the way to module 0, where the destination is, and the port it
    // answers, 3, is then used as its mirror destination.
    EXPECT_EQ(s[2].args[0], std::vector<int>{0});
    EXPECT_EQ(s[2].args[1], std::vector<int>{3});
}

TEST_F(Families, MirrorDirectedModeIsAskedOnlyOfCapableUnits) {
    attach_units(2);
    // Set after the attach, so the layer has to read the capability when it is called, not keep an
    // older copy.
    fake[1].info.capability = BCMX_INFO_CAP_DIRECTED_MIRROR;
    int directed = -1;
    ASSERT_EQ(bcmx_mirror_directed_get(&directed), 0);
    // 10 + 1, the answer of unit 1. Any nonzero value counts as directed in the call below.
    EXPECT_EQ(directed, 11);
    EXPECT_TRUE(calls(0).empty());
    // Directed: one call, on the unit numbered by the port's module id.
    clear_calls();
    ASSERT_EQ(bcmx_mirror_port_set(28, 3, 0x4), 0);
    EXPECT_TRUE(calls(0).empty());
    EXPECT_EQ(calls(1), (std::vector<std::string>{"get", "mirror_port_set"}));
    // The last entry is used because clear_calls keeps the argument lists, so earlier ones are
    // still in front. Source 28 is port 1 of unit 1; destination 3 is module 0, port 3.
    EXPECT_EQ(s[1].args.back(), (std::vector<int>{1, 0, 3, 0x4}));
    // A unit that lacks the control: not directed.
    s[1].rv = BCM_E_UNAVAIL;
    EXPECT_EQ(bcmx_mirror_directed_get(&directed), BCM_E_UNAVAIL);
    // The output is set to 0 along with the error, so a caller that ignores the result sees
    // undirected mode.
    EXPECT_EQ(directed, 0);
}

TEST_F(Families, MirrorRefusesInvalidPortsWithoutCalls) {
    attach_units(1);
    // With one unit attached, the logical ports end at 26, so 27 is the first that does not exist.
    EXPECT_EQ(bcmx_mirror_port_set(3, 27, 0x2), BCM_E_PORT);
    EXPECT_EQ(bcmx_mirror_port_set(-1, 25, 0x2), BCM_E_PORT);
    EXPECT_EQ(bcmx_mirror_to_set(1024), BCM_E_PORT);
    bcmx_lport_t d = 0;
    uint32_t f = 0;
    EXPECT_EQ(bcmx_mirror_port_get(99, &d, &f), BCM_E_PORT);
    EXPECT_TRUE(calls(0).empty());
}

TEST_F(Families, MirrorPortGetWithoutLogicalDestination) {
    attach_units(1);
    bcmx_lport_t d = 7;
    uint32_t f = 0;
    EXPECT_EQ(bcmx_mirror_port_get(3, &d, &f), 0);
    // Unit port 40 has no logical number. The call still succeeds and the flags are valid, so
    // callers must check the destination for -1.
    EXPECT_EQ(d, -1);
    EXPECT_EQ(f, 0x2u);
    s[0].rv = BCM_E_INIT;
    d = 7;
    EXPECT_EQ(bcmx_mirror_port_get(3, &d, &f), BCM_E_INIT);
    // The fake writes port 40 even when it fails; the layer must replace the marker 7 with
    // invalid, not leave it.
    EXPECT_EQ(d, -1);
}

TEST_F(Families, MirrorModeGet) {
    int mode = 5;
    EXPECT_EQ(bcmx_mirror_mode_get(&mode), BCM_E_UNAVAIL) << "no unit";
    // The output is cleared even when no unit can be asked.
    EXPECT_EQ(mode, 0);
    attach_units(2);
    answers({BCM_E_UNAVAIL, 0});
    // Unit 0 lacks the operation, so the search goes on and takes mode 1 from unit 1.
    EXPECT_EQ(bcmx_mirror_mode_get(&mode), 0);
    EXPECT_EQ(mode, 1);
}

// ---------------------------------------------------------------- STG, rate, controls

TEST_F(Families, StgCreateIdMerge) {
    struct {
        std::initializer_list<int> rvs;
        int want;
    } cases[] = {
        {{BCM_E_EXISTS}, 0},
        {{0}, 0},
        {{BCM_E_UNAVAIL}, BCM_E_FAIL},
        {{BCM_E_PARAM, BCM_E_EXISTS}, BCM_E_PARAM},
        {{BCM_E_PARAM, BCM_E_UNAVAIL}, BCM_E_FAIL},
    };
    // Has to run before the loop, while no unit is attached.
    EXPECT_EQ(bcmx_stg_create_id(2), BCM_E_FAIL) << "no unit";
    for (auto& c : cases) {
        SetUp();
        attach_units(int(c.rvs.size()));
        answers(c.rvs);
        // The cases show two steps: when no unit ends up with the group the result is a plain
        // failure, even if one gave a specific error; once a unit has it, another unit's error is
        // returned.
        EXPECT_EQ(bcmx_stg_create_id(2), c.want);
    }
}

TEST_F(Families, StgCreateTheFirstUnitChooses) {
    bcm_stg_t id = 9;
    EXPECT_EQ(bcmx_stg_create(&id), BCM_E_FAIL);
    EXPECT_EQ(id, 9) << "untouched without units";
    attach_units(3);
    // Unit 0 keeps 0 and answers that it is full, so the choice passes to unit 1.
    s[1].chosen = 4;
    s[0].rv = s[1].rv = BCM_E_EXISTS;  // what the create-with-id answers
    ASSERT_EQ(bcmx_stg_create(&id), 0);
    EXPECT_EQ(id, 4);
    // The create with the chosen id goes to each unit, also to the one that chose it, so "exists"
    // has to be accepted there.
    EXPECT_EQ(calls(0), (std::vector<std::string>{"stg_create", "stg_create_id"}));
    EXPECT_EQ(calls(1), (std::vector<std::string>{"stg_create", "stg_create_id"}));
    EXPECT_EQ(calls(2), std::vector<std::string>{"stg_create_id"});
    // The id is in the first entry because unit 2 was not asked to choose; on the other two units
    // the first entry is the empty list of the plain create.
    EXPECT_EQ(s[2].args[0], std::vector<int>{4});
}

TEST_F(Families, GettersWithoutAnswers) {
    int v = 0, w = 0;
    bcm_stg_t* list = nullptr;
    // The getters differ here: the group count and list report "not found", the rate reports
    // "unavailable". The cases below keep that difference.
    EXPECT_EQ(bcmx_stg_count_get(&v), BCM_E_NOT_FOUND) << "no unit";
    EXPECT_EQ(bcmx_rate_get(&v, &w), BCM_E_UNAVAIL) << "no unit";
    EXPECT_EQ(bcmx_stg_list(&list, &v), BCM_E_NOT_FOUND) << "no unit";
    struct {
        const char* what;
        std::initializer_list<int> rvs;
        // A plain function pointer with one output, so getters of different shapes fit one table;
        // the lambdas capture nothing and drop the second rate value.
        int (*call)(int*);
        int want, value;
    } cases[] = {
        {"rate_get last", {BCM_E_PARAM, BCM_E_UNAVAIL}, [](int* x) { int f; return bcmx_rate_get(x, &f); }, BCM_E_UNAVAIL, 0},
        {"rate_get", {BCM_E_UNAVAIL, 0}, [](int* x) { int f; return bcmx_rate_get(x, &f); }, 0, 11},
        {"switch_control_get", {BCM_E_UNAVAIL}, [](int* x) { return bcmx_switch_control_get(bcmSwitchIgmpToCPU, x); },
         BCM_E_UNAVAIL, 0},
        {"stg_count_get", {BCM_E_PARAM, BCM_E_PARAM}, [](int* x) { return bcmx_stg_count_get(x); }, BCM_E_NOT_FOUND, 0},
        {"stg_count_get", {BCM_E_PARAM, 0}, [](int* x) { return bcmx_stg_count_get(x); }, 0, 11},
        {"cosq_config_get", {BCM_E_UNAVAIL}, [](int* x) { return bcmx_cosq_config_get(x); }, BCM_E_UNAVAIL, 0},
        {"cosq_config_get", {0, 0}, [](int* x) { return bcmx_cosq_config_get(x); }, 0, 10},
    };
    for (auto& c : cases) {
        SetUp();
        attach_units(int(c.rvs.size()));
        answers(c.rvs);
        // Reset for each case, so an expected 0 means that no unit's value came through, while 10
        // and 11 tell which unit supplied it.
        int got = 0;
        EXPECT_EQ(c.call(&got), c.want) << c.what;
        EXPECT_EQ(got, c.value) << c.what;
    }
}

TEST_F(Families, StgListAsksOnlyLocalUnits) {
    attach_units(2);
    // The plug step marks each unit local; clearing the flag makes unit 0 a remote one, which must
    // be skipped.
    bcm_control[0]->flags &= ~BCM_CONTROL_F_LOCAL;
    bcm_stg_t* list = nullptr;
    int n = 0;
    EXPECT_EQ(bcmx_stg_list(&list, &n), 0);
    EXPECT_TRUE(calls(0).empty());
    EXPECT_EQ(calls(1), std::vector<std::string>{"stg_list"});
}

TEST_F(Families, LogicalPortFormsPlaceThePort) {
    attach_units(2);
    EXPECT_EQ(bcmx_rate_bcast_set(500, BCM_RATE_BCAST, 28), 0);
    // Logical port 28 reaches unit 1 as port 1, and 27 below as port 0; the other arguments pass
    // unchanged.
    EXPECT_EQ(s[1].args[0], (std::vector<int>{500, BCM_RATE_BCAST, 1}));
    EXPECT_EQ(bcmx_stg_stp_set(3, 27, BCM_STG_STP_FORWARD), 0);
    EXPECT_EQ(s[1].args[1], (std::vector<int>{3, 0, BCM_STG_STP_FORWARD}));
    EXPECT_TRUE(calls(0).empty());
    EXPECT_EQ(bcmx_rate_bcast_set(500, BCM_RATE_BCAST, -1), BCM_E_PORT);
    EXPECT_EQ(bcmx_stg_stp_set(3, 1024, BCM_STG_STP_FORWARD), BCM_E_PORT);
    EXPECT_EQ(bcmx_auth_mode_set(1024, BCM_AUTH_MODE_AUTH), BCM_E_PORT);
    // Just the two accepted calls: the three with invalid ports were refused before a unit was
    // reached.
    EXPECT_EQ(calls(1).size(), 2u);
}

// ---------------------------------------------------------------- auth

struct Refused {
    void* cookie = nullptr;
    // A marker that is neither a logical port nor the invalid value -1, so it shows that the
    // callback did not run.
    bcmx_lport_t port = -9;
    int reason = 0;
};
void on_refused(void* cookie, bcmx_lport_t port, int reason) {
    // The cookie is the address of the test's own record, so storing it back also proves that the
    // user's cookie was passed on.
    auto* r = static_cast<Refused*>(cookie);
    r->cookie = cookie;
    r->port = port;
    r->reason = reason;
}

TEST_F(Families, UnauthCallbackMapsTheUnitPort) {
    attach_units(2);
    Refused got;
    ASSERT_EQ(bcmx_auth_unauth_callback(on_refused, &got), 0);
    ASSERT_NE(s[1].auth_cb, nullptr);
    // Plays the part of the unit: calls what the layer registered, with the cookie the layer gave,
    // for port 2 of unit 1, which is 27 + 2 = 29.
    s[1].auth_cb(s[1].auth_cookie, 1, 2, BCM_AUTH_REASON_LINK);
    EXPECT_EQ(got.port, 29);
    EXPECT_EQ(got.reason, BCM_AUTH_REASON_LINK);
    // Back to the marker values, or the report above would hide a missing one.
    got = Refused{};
    s[1].auth_cb(s[1].auth_cookie, 1, 40, 1);
    EXPECT_EQ(got.port, -9) << "a port without logical port is not reported";
    ASSERT_EQ(bcmx_auth_unauth_callback(nullptr, nullptr), 0);
    // Passing null also removes the callback from the units, not just from the layer.
    EXPECT_EQ(s[0].auth_cb, nullptr);
}

TEST_F(Families, UnauthCallbackMerge) {
    struct {
        int rv, want;
    } cases[] = {{BCM_E_UNAVAIL, BCM_E_UNAVAIL}, {BCM_E_INIT, 0}, {BCM_E_UNIT, 0}, {BCM_E_PARAM, BCM_E_PARAM}, {0, 0}};
    // Declared outside the loop because its address stays registered from one case to the next
    // setup.
    Refused got;
    for (auto c : cases) {
        SetUp();
        attach_units(1);
        s[0].rv = c.rv;
        EXPECT_EQ(bcmx_auth_unauth_callback(on_refused, &got), c.want) << c.rv;
    }
}

// ---------------------------------------------------------------- field

TEST_F(Families, FieldIdsCountFromOneAndSurviveFailures) {
    attach_units(2);
    bcm_field_qset_t q{};
    int g = 0, e = 0;
    EXPECT_EQ(bcmx_field_group_create(q, 1, &g), 0);
    // The id comes from the layer's own counter, so it succeeds although each unit answers that
    // the operation is unavailable.
    EXPECT_EQ(g, 0x58000001);
    EXPECT_EQ(bcmx_field_group_create(q, 1, &g), 0);
    EXPECT_EQ(g, 0x58000002);
    EXPECT_EQ(calls(1).size(), 2u) << "every unit asked with the id";
    EXPECT_EQ(bcmx_field_entry_create(g, &e), 0) << "the chip's -16 is not counted";
    // Entries count separately from groups: two groups exist, yet the first entry ends in 1.
    EXPECT_EQ(e, 0x59000001);
    // Starts the numbering over, so an id given out before this call can be given out again.
    bcmx_field_init();
    EXPECT_EQ(bcmx_field_group_create(q, 1, &g), 0);
    EXPECT_EQ(g, 0x58000001);
}

TEST_F(Families, FieldDestroyMerge) {
    struct {
        std::initializer_list<int> rvs;
        int want;
    } cases[] = {
        {{BCM_E_NOT_FOUND, BCM_E_UNAVAIL}, 0},
        {{BCM_E_INIT, BCM_E_NOT_FOUND}, 0},
        {{BCM_E_PARAM, BCM_E_NOT_FOUND}, BCM_E_PARAM},
    };
    for (auto& c : cases) {
        SetUp();
        attach_units(int(c.rvs.size()));
        answers(c.rvs);
        // No entry was created in this case. The layer still passes the id to the units and lets
        // their answers decide.
        EXPECT_EQ(bcmx_field_entry_destroy(0x59000001), c.want);
    }
}

}  // namespace
