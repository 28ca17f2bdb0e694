// Logical port table, unit attach and the wrapper forms' merge rules over
// fake units.
#include <gtest/gtest.h>

#include <vector>

#include "tests/lport/fake_units.h"

namespace {

using lporttest::fake;
using lporttest::FakeUnits;

// A run of consecutive logical ports from one unit: logical port from + n is chip port port + n,
// and the whole run shares one flags value.
struct Want {
    bcmx_lport_t from, to;
    int unit, port;
    uint32_t flags;
};

TEST_F(FakeUnits, AttachNumbersEachUnitsPortsInOrderWithTheirKinds) {
    bcmx_lport_t lp = 5;
    EXPECT_EQ(bcmx_lport_to_unit_port(0, &lp, &lp), BCM_E_PORT) << "before any attach";
    // Passing -1 starts a walk over the valid ports and getting -1 ends it, so an empty table ends
    // at once.
    EXPECT_EQ(bcmx_lport_next(-1), -1);
    attach_units(2);
    // Logical numbers have no gaps even where chip ports do: unit 1 has no port 4, so logical port
    // 30 is its port 3 and 31 is its port 5.
    const Want want[] = {
        {0, 23, 0, 0, 0x21}, {24, 24, 0, 24, 0x09}, {25, 26, 0, 25, 0x41},
        {27, 30, 1, 0, 0x21}, {31, 31, 1, 5, 0x09},
    };
    bcmx_lport_t expect_next = bcmx_lport_next(-1);
    EXPECT_EQ(expect_next, 0);
    EXPECT_EQ(bcmx_lport_first.load(), 0);
    for (const Want& w : want) {
        for (bcmx_lport_t l = w.from; l <= w.to; ++l) {
            SCOPED_TRACE(l);
            // expect_next holds what the previous step of the walk returned, so a port that
            // bcmx_lport_next skips or repeats fails here.
            ASSERT_EQ(expect_next, l);
            int unit = -1, port = -1;
            ASSERT_EQ(bcmx_lport_to_unit_port(l, &unit, &port), 0);
            EXPECT_EQ(unit, w.unit);
            EXPECT_EQ(port, w.port + (l - w.from));
            EXPECT_EQ(bcmx_lport_flags(l), w.flags);
            EXPECT_EQ(bcmx_unit_port_to_lport(unit, port), l);
            // Until bcmx_uport_set changes it, a port's user port id equals its logical number.
            EXPECT_EQ(bcmx_lport_to_uport(l), l);
            EXPECT_EQ(bcmx_uport_to_lport(l), l);
            expect_next = bcmx_lport_next(l);
        }
    }
    EXPECT_EQ(expect_next, -1) << "nothing after the last port of unit 1";
    bcmx_lport_t cpu = 0;
    EXPECT_EQ(bcmx_unit_cpu_lport_get(0, &cpu), 0);
    EXPECT_EQ(cpu, 24);
    EXPECT_EQ(bcmx_unit_cpu_lport_get(1, &cpu), 0);
    EXPECT_EQ(cpu, 31);
    EXPECT_EQ(bcmx_unit_attach(1), BCM_E_EXISTS);
    EXPECT_EQ(bcmx_lport_next(31), -1) << "a second attach numbers nothing";
}

TEST_F(FakeUnits, LookupsOfPortsThatWereNeverHandedOut) {
    attach_units(1);
    int unit = 7, port = 7;
    // One unit takes 0 to 26, so 27 is the first number not handed out.
    for (bcmx_lport_t l : {1024, -1, 27, 500}) {
        EXPECT_EQ(bcmx_lport_to_unit_port(l, &unit, &port), BCM_E_PORT) << l;
    }
    EXPECT_EQ(unit, 7) << "outputs untouched";
    // Any negative start, not just -1, begins the walk at the first port.
    EXPECT_EQ(bcmx_lport_next(-5), 0);
    EXPECT_EQ(bcmx_unit_port_to_lport(0, 30), -1);
    EXPECT_EQ(bcmx_unit_port_to_lport(1, 0), -1);
    // Units without CPU logical port: unattached, and outside 0-127.
    struct {
        int unit, rv;
    } cpu_cases[] = {{3, BCM_E_NOT_FOUND}, {127, BCM_E_NOT_FOUND}, {128, BCM_E_UNIT}, {-1, BCM_E_UNIT}};
    for (auto c : cpu_cases) {
        bcmx_lport_t lp = 9;
        EXPECT_EQ(bcmx_unit_cpu_lport_get(c.unit, &lp), c.rv) << c.unit;
        // A failed CPU port lookup does overwrite its output with -1, unlike the lookup above,
        // which leaves its outputs alone.
        EXPECT_EQ(lp, -1) << c.unit;
    }
}

TEST_F(FakeUnits, ModuleIdsFollowTheUnitsAnswers) {
    // Unit 0 has no module id; unit 1 has its unit number, and a module id
    // count the unit API cannot report (every port in the one module).
    plug(0, lporttest::config_small());
    // BCM_E_UNAVAIL for the module id does not stop the attach; the ports get module id -1.
    fake[0].modid_rv = BCM_E_UNAVAIL;
    bcm_port_config_t wide{};
    wide.fe = lporttest::ports(30, 33);
    wide.all = wide.fe;
    plug(1, wide);
    ASSERT_EQ(bcmx_unit_attach(0), 0);
    ASSERT_EQ(bcmx_unit_attach(1), 0);
    struct {
        bcmx_lport_t lport;
        // The small unit takes logical ports 0 to 4, the last being its CPU port 5. Unit 1 takes 5
        // to 8 for its ports 30 to 33, so modport follows the chip port and not the logical
        // number.
        int modid, modport;
    } cases[] = {{0, -1, 0}, {4, -1, 5}, {5, 1, 30}, {6, 1, 31}, {7, 1, 32}, {8, 1, 33}};
    for (auto c : cases) {
        int modid = 9;
        // The call returns 0 even when the module id is -1, so a caller has to look at the value
        // too.
        EXPECT_EQ(bcmx_lport_to_modid(c.lport, &modid), 0);
        EXPECT_EQ(modid, c.modid) << c.lport;
        EXPECT_EQ(bcmx_lport_entry(c.lport)->modport, c.modport) << c.lport;
        // The reverse lookup is tried only for real module ids, since -1 names no module.
        if (c.modid >= 0) {
            EXPECT_EQ(bcmx_modid_port_to_lport(c.modid, c.modport), c.lport);
        }
    }
    int unit = -1;
    EXPECT_EQ(bcmx_modid_to_unit(1, &unit), 0);
    EXPECT_EQ(unit, 1);
    EXPECT_EQ(bcmx_modid_to_unit(9, &unit), BCM_E_NOT_FOUND);
}

TEST_F(FakeUnits, AFailingUnitQueryChangesNothing) {
    plug(0, lporttest::config_small());
    // Any code other than BCM_E_UNAVAIL is passed on and ends the attach before ports are numbered
    // or the unit is counted.
    fake[0].modid_rv = BCM_E_INTERNAL;
    EXPECT_EQ(bcmx_unit_attach(0), BCM_E_INTERNAL);
    EXPECT_EQ(bcmx_lport_next(-1), -1);
    EXPECT_EQ(bcmx_unit_count.load(), 0);
    EXPECT_EQ(bcmx_unit_attach(5), BCM_E_UNIT) << "a unit the unit API does not know";
    fake[0].modid_rv = 0;
    fake[0].modid_count_rv = BCM_E_INTERNAL;
    EXPECT_EQ(bcmx_unit_attach(0), BCM_E_INTERNAL) << "nor does a failing module id count";
    EXPECT_EQ(bcmx_unit_count.load(), 0);
    fake[0].modid_count_rv = BCM_E_UNAVAIL;
    // Success here also shows that the two failed attempts left nothing behind; a half-attached
    // unit would give BCM_E_EXISTS.
    EXPECT_EQ(bcmx_unit_attach(0), 0) << "positive control";
}

TEST_F(FakeUnits, UserPortIdsAreUniqueAndIndexed) {
    attach_units(1);
    // User port id 4 belongs to logical port 4 by default, so port 3 may not take it. Setting a
    // port's own id again is allowed.
    EXPECT_EQ(bcmx_uport_set(3, 4), BCM_E_EXISTS);
    EXPECT_EQ(bcmx_uport_set(3, 3), 0);
    EXPECT_EQ(bcmx_uport_set(3, 103), 0);
    EXPECT_EQ(bcmx_uport_to_lport(103), 3);
    // The old id is taken out of the index when the new one goes in; otherwise both 3 and 103
    // would find the port.
    EXPECT_EQ(bcmx_uport_to_lport(3), -1);
    int unit = -1, port = -1;
    EXPECT_EQ(bcmx_uport_to_unit_port(103, &unit, &port), 0);
    EXPECT_EQ(port, 3);
    EXPECT_EQ(bcmx_uport_to_unit_port(3, &unit, &port), BCM_E_NOT_FOUND);
    // 76 and 149 share a bucket (73 buckets): the chain keeps both, and
    // either leaves it alone.
    EXPECT_EQ(bcmx_uport_set(3, 76), 0);
    EXPECT_EQ(bcmx_uport_set(4, 149), 0);
    EXPECT_EQ(bcmx_uport_to_lport(76), 3);
    EXPECT_EQ(bcmx_uport_to_lport(149), 4);
    // Both 76 and 149 leave a remainder of 3 when divided by 73. Port 4 leaves that bucket first
    // and 76 must still be found; then port 3 moves to 300 and 76 must be gone.
    EXPECT_EQ(bcmx_uport_set(4, 4), 0);
    EXPECT_EQ(bcmx_uport_to_lport(149), -1);
    EXPECT_EQ(bcmx_uport_to_lport(76), 3);
    EXPECT_EQ(bcmx_uport_set(3, 300), 0);
    EXPECT_EQ(bcmx_uport_to_lport(76), -1);
    EXPECT_EQ(bcmx_uport_set(1024, 5), BCM_E_PORT);
}

TEST_F(FakeUnits, DetachForgetsTheUnitButKeepsTheNumbering) {
    attach_units(2);
    EXPECT_EQ(bcmx_unit_detach(0), 0);
    EXPECT_EQ(bcmx_unit_detach(0), BCM_E_NOT_FOUND);
    EXPECT_FALSE(bcmx_lport_valid(3));
    // The numbers 0 to 26 become a hole that the walk skips. Unit 1 is not renumbered, so logical
    // ports held by callers stay valid.
    EXPECT_EQ(bcmx_lport_next(-1), 27);
    bcmx_lport_t cpu = 0;
    EXPECT_EQ(bcmx_unit_cpu_lport_get(0, &cpu), BCM_E_NOT_FOUND);
    ASSERT_EQ(bcmx_unit_count.load(), 1);
    // The unit list is closed up after a detach: unit 1 moves to index 0, so an index in the list
    // is not a unit number.
    EXPECT_EQ(bcmx_unit_list[0], 1);
    // Attached again, it takes the lowest free numbers.
    ASSERT_EQ(bcmx_unit_attach(0), 0);
    EXPECT_EQ(bcmx_unit_port_to_lport(0, 26), 26);
}

// ---------------------------------------------------------------- merge rules

struct SetCase {
    // There is one answer per unit, so the length of the list also sets how many units are
    // attached.
    std::vector<int> answers;
    int want;
};

TEST_F(FakeUnits, AllUnitsSetterKeepsTheLastCountingFailure) {
    // BCM_E_UNAVAIL is passed over wherever it stands, and of the other failures the last one is
    // returned. No units, or only units without the operation, give 0.
    const SetCase cases[] = {
        {{0, BCM_E_UNAVAIL, BCM_E_PARAM, BCM_E_UNAVAIL}, BCM_E_PARAM},
        {{0, BCM_E_UNAVAIL}, 0},
        {{}, 0},
        {{BCM_E_PARAM, BCM_E_FAIL}, BCM_E_FAIL},
        {{BCM_E_UNAVAIL, BCM_E_UNAVAIL}, 0},
    };
    for (const SetCase& c : cases) {
        SetUp();
        const int n = static_cast<int>(c.answers.size());
        attach_units(n);
        for (int u = 0; u < n; ++u) fake[u].answer = c.answers[u];
        // Calls logged before this point would spoil the count of one per unit below.
        clear_calls();
        EXPECT_EQ(bcmx_l2_age_timer_set(300), c.want) << n << " units";
        for (int u = 0; u < n; ++u) EXPECT_EQ(fake[u].calls.size(), 1u) << "every unit is called";
    }
}

// A unit operation whose answers the table scripts.
int scripted(int unit) { return fake[unit].answer; }

TEST_F(FakeUnits, SetterVariantsIgnoreTheirCodes) {
    // Each rule decides which codes are no failure. The default passes over BCM_E_UNAVAIL, but
    // BCMX_SET_NOT_FOUND_IGNORED and BCMX_SET_UNIT_INIT_IGNORED pass over only their own codes and
    // do report it. In the last row the later 0 does not erase the earlier failure.
    struct {
        uint32_t rule;
        int a, b, want;
    } cases[] = {
        {BCMX_SET_DEFAULT, BCM_E_INIT, BCM_E_UNAVAIL, BCM_E_INIT},
        {BCMX_SET_INIT_AS_UNAVAIL, BCM_E_INIT, BCM_E_UNAVAIL, 0},
        {BCMX_SET_NOT_FOUND_OK, BCM_E_NOT_FOUND, 0, 0},
        {BCMX_SET_NOT_FOUND_IGNORED, BCM_E_NOT_FOUND, BCM_E_UNAVAIL, BCM_E_UNAVAIL},
        {BCMX_SET_UNIT_INIT_IGNORED, BCM_E_UNIT, BCM_E_INIT, 0},
        {BCMX_SET_UNIT_INIT_IGNORED, BCM_E_UNIT, BCM_E_UNAVAIL, BCM_E_UNAVAIL},
        {BCMX_SET_ALL_COUNT, BCM_E_UNAVAIL, 0, BCM_E_UNAVAIL},
    };
    attach_units(2);
    for (auto c : cases) {
        fake[0].answer = c.a;
        fake[1].answer = c.b;
        EXPECT_EQ(bcmx_units_set(c.rule, 0, scripted), c.want) << c.rule << " " << c.a << " " << c.b;
    }
}

TEST_F(FakeUnits, AllUnitsGetterStopsAtTheFirstUnitThatAnswers) {
    attach_units(3);
    fake[0].answer = BCM_E_UNAVAIL;
    // Any answer of 0 or more ends the search, so 5 is returned as it is and the 0 of unit 2 is
    // never reached.
    fake[1].answer = 5;
    fake[2].answer = 0;
    EXPECT_EQ(bcmx_get<scripted>(), 5);
    clear_calls();
    int seconds = -1;
    fake[1].answer = 0;
    fake[1].value = 300;
    EXPECT_EQ(bcmx_l2_age_timer_get(&seconds), 0);
    EXPECT_EQ(seconds, 300);
    EXPECT_EQ(fake[0].calls.size(), 1u);
    EXPECT_EQ(fake[1].calls.size(), 1u);
    EXPECT_TRUE(fake[2].calls.empty()) << "the third unit is not asked";
    for (auto& f : fake) f.answer = BCM_E_UNAVAIL;
    seconds = -1;
    EXPECT_EQ(bcmx_l2_age_timer_get(&seconds), BCM_E_NOT_FOUND);
    // When no unit answers, the caller's variable keeps its old value.
    EXPECT_EQ(seconds, -1);
}

TEST_F(FakeUnits, GetterVariantsWhenNoUnitAnswers) {
    // The rule matters only when no unit answers, as the last row shows: 3 is returned whatever
    // the rule. LAST_RESULT returns the final code even if it is BCM_E_UNAVAIL, while LAST_ERROR
    // skips that code and reports the BCM_E_PARAM before it, or BCM_E_NOT_FOUND if nothing else is
    // left.
    struct {
        bcmx_get_rule rule;
        int units, a, b, want;
    } cases[] = {
        {bcmx_get_rule::UNAVAIL, 0, 0, 0, BCM_E_UNAVAIL},
        {bcmx_get_rule::UNAVAIL, 2, BCM_E_PARAM, BCM_E_FAIL, BCM_E_UNAVAIL},
        {bcmx_get_rule::NOT_FOUND, 2, BCM_E_PARAM, BCM_E_UNAVAIL, BCM_E_NOT_FOUND},
        {bcmx_get_rule::LAST_RESULT, 0, 0, 0, BCM_E_NOT_FOUND},
        {bcmx_get_rule::LAST_RESULT, 2, BCM_E_PARAM, BCM_E_UNAVAIL, BCM_E_UNAVAIL},
        {bcmx_get_rule::LAST_ERROR, 2, BCM_E_PARAM, BCM_E_UNAVAIL, BCM_E_PARAM},
        {bcmx_get_rule::LAST_ERROR, 2, BCM_E_UNAVAIL, BCM_E_UNAVAIL, BCM_E_NOT_FOUND},
        {bcmx_get_rule::LAST_ERROR, 2, BCM_E_UNAVAIL, 3, 3},
    };
    for (auto c : cases) {
        SetUp();
        attach_units(c.units);
        fake[0].answer = c.a;
        fake[1].answer = c.b;
        EXPECT_EQ(bcmx_units_get(c.rule, scripted), c.want) << int(c.rule) << " " << c.a << " " << c.b;
    }
}

// A unit operation with a port bitmap: records the bitmap it got.
int with_pbmp(int unit, bcm_pbmp_t pbmp, int tag) {
    lporttest::called(unit, std::to_string(pbmp) + "/" + std::to_string(tag));
    return fake[unit].answer;
}

TEST_F(FakeUnits, ListFormCallsOnlyUnitsWithAPortOfTheList) {
    attach_units(2);
    bcmx_lplist_t list{};
    ASSERT_EQ(bcmx_lplist_add(&list, 28), 0);  // unit 1, port 1
    // Unit 0 would fail if it were called, so the 0 below also shows that it was left out.
    fake[0].answer = BCM_E_PARAM;
    EXPECT_EQ(bcmx_list_set<with_pbmp>(&list, 7), 0);
    EXPECT_TRUE(fake[0].calls.empty());
    // Logical port 28 is port 1 of unit 1, so the bitmap is 1 << 1 = 2, followed by the tag 7.
    EXPECT_EQ(fake[1].calls, std::vector<std::string>{"2/7"});
    ASSERT_EQ(bcmx_lplist_add(&list, BCMX_LPORT_CPU), 0);
    EXPECT_EQ(bcmx_list_set<with_pbmp>(&list, 8), BCM_E_PARAM) << "the CPU port brings unit 0 in";
    EXPECT_EQ(fake[0].calls, std::vector<std::string>{std::to_string(1u << 24) + "/8"});
    bcmx_lplist_free(&list);
}

TEST_F(FakeUnits, LogicalPortFormMapsThePortOrRefusesIt) {
    attach_units(2);
    // The result spells out the arguments: logical port 29 is unit 1, port 2, so 1000 + 20 + 3 =
    // 1023.
    auto op = [](int unit, bcm_port_t port, int x) { return unit * 1000 + port * 10 + x; };
    auto call = [&](bcmx_lport_t lp, int bad) {
        return bcmx_lport_call(lp, bad, [&](int u, bcm_port_t p) { return op(u, p, 3); });
    };
    EXPECT_EQ(call(29, BCM_E_PORT), 1023);
    EXPECT_EQ(call(40, BCM_E_PORT), BCM_E_PORT);
    // The CPU value -2 is not resolved in this form. Like any unmapped port it returns the code
    // the caller passed in, so the operation is not run.
    EXPECT_EQ(call(-2, BCM_E_PARAM), BCM_E_PARAM);
}

int create_with_id(int unit, int id) {
    lporttest::called(unit, std::to_string(id));
    return fake[unit].answer;
}

TEST_F(FakeUnits, NewIdsCountUpAlsoWhenUnitsRefuse) {
    attach_units(2);
    // An id is the base plus a running count, starting at 1.
    bcmx_id_counter_t groups{0x58000000, 0};
    fake[0].answer = BCM_E_INIT;
    fake[1].answer = BCM_E_FAIL;
    int id = 0;
    // The number is used up and written to the caller even though the creation failed, so the next
    // call gets 0x58000002 and an id is not offered twice.
    EXPECT_EQ(bcmx_new_id<create_with_id>(groups, &id), BCM_E_FAIL);
    EXPECT_EQ(id, 0x58000001);
    fake[1].answer = 0;
    EXPECT_EQ(bcmx_new_id<create_with_id>(groups, &id), 0) << "-17 counts as -16";
    EXPECT_EQ(id, 0x58000002);
    // These are 0x58000001 and 0x58000002 in decimal.
    EXPECT_EQ(fake[1].calls, (std::vector<std::string>{"1476395009", "1476395010"}));
}

TEST_F(FakeUnits, FirstUnitIdIsChosenByTheFirstUnitThatCreates) {
    attach_units(3);
    fake[0].answer = BCM_E_RESOURCE;
    auto create = [](int unit, int* id) {
        lporttest::called(unit, "create");
        // The id is written only on success, so the refusal of unit 0 leaves it unset for the next
        // unit to choose.
        if (fake[unit].answer >= 0) *id = 40 + unit;
        return fake[unit].answer;
    };
    int id = -1;
    // Unit 0 refuses, unit 1 picks 40 + 1 = 41, and unit 2 is then told to create 41 instead of
    // choosing its own. The refusal still counts in the result, so a caller can get a usable id
    // together with an error.
    EXPECT_EQ(bcmx_first_unit_id_call(BCMX_SET_DEFAULT, &id, create, create_with_id), BCM_E_RESOURCE);
    EXPECT_EQ(id, 41);
    EXPECT_EQ(fake[2].calls, std::vector<std::string>{"41"});
}

}  // namespace
