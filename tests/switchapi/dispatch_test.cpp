/*
 * Tests how an API call finds its implementation: the fixed slot table, the registry of attached
 * units and the checks made before a call is passed on. The slot list header is expanded twice
 * with different macros, giving one table of names and one of callable unavailable operations, so
 * both follow the same source. The unit tests attach entries to the registry and then watch return
 * codes and the captured trace text, which stays empty when a call was stopped early. Much of the
 * expected behaviour depends on order: a unit must be attached before its operations answer with
 * anything but a unit error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "switchapi/dispatch.h"
#include "tests/switchapi/api_fixture.h"

namespace {

using apitest::ApiTest;
using chiptest::g_out;

// One row for each entry of the slot list, whether or not the operation has an implementation.
struct SlotRow {
    int slot;
    const char* name;
    bool available;
};
// The macros must be defined before the include and undefined after it, because the same header is
// expanded again below with other meanings. Here each entry becomes its slot, its name as text and
// its availability.
const SlotRow slot_rows[] = {
#define BCM_OP(slot, name, module) {slot, #name, true},
#define BCM_NA(slot, name) {slot, #name, false},
#define BCM_NA_TRACE(slot, name, flag, sep) {slot, #name, false},
#include "switchapi/dispatch_slots.h"
#undef BCM_OP
#undef BCM_NA
#undef BCM_NA_TRACE
};

// An unavailable operation together with its slot, which is printed when a check fails.
struct UnavailOp {
    int slot;
    bcm_unavail_f op;
};
// Available operations expand to nothing this time. Taking each address as bcm_unavail_f also
// makes the compiler check that the operation has that signature.
const UnavailOp unavail_ops[] = {
#define BCM_OP(slot, name, module)
#define BCM_NA(slot, name) {slot, &bcm_##name},
#define BCM_NA_TRACE(slot, name, flag, sep) {slot, &bcm_##name},
#include "switchapi/dispatch_slots.h"
#undef BCM_OP
#undef BCM_NA
#undef BCM_NA_TRACE
};

TEST(DispatchTable, SlotsFollowTheOperationNamesInAsciiOrder) {
    ASSERT_EQ(std::size(slot_rows), 697u);
    int available = 0;
    std::vector<std::string> sorted_part;
    for (size_t i = 0; i < std::size(slot_rows); i++) {
        // Slots have no gaps and begin at 3, so index 0 is slot 3 and the last of the 697 rows is
        // slot 699. The same offset explains the "- 3" in the lookups below.
        EXPECT_EQ(slot_rows[i].slot, static_cast<int>(i) + 3);
        available += slot_rows[i].available;
        // Slots 688 to 690 break the alphabetical order, so they are left out of the sorted part
        // and checked by position instead.
        if (slot_rows[i].slot < 688 || slot_rows[i].slot > 690) sorted_part.push_back(slot_rows[i].name);
    }
    EXPECT_EQ(available, 325);
    // Strictly increasing names also rule out duplicates. strcmp compares by byte value, so an
    // underscore sorts before lowercase letters.
    for (size_t i = 1; i < sorted_part.size(); i++) {
        EXPECT_LT(strcmp(sorted_part[i - 1].c_str(), sorted_part[i].c_str()), 0) << sorted_part[i];
    }
    // The egress-translation operations follow bcm_vlan_translate_delete_all.
    EXPECT_STREQ(slot_rows[687 - 3].name, "vlan_translate_delete_all");
    EXPECT_STREQ(slot_rows[688 - 3].name, "vlan_egress_translate_add");
    EXPECT_STREQ(slot_rows[689 - 3].name, "vlan_egress_translate_delete");
    EXPECT_STREQ(slot_rows[690 - 3].name, "vlan_egress_translate_delete_all");
    EXPECT_STREQ(slot_rows[691 - 3].name, "vlan_translate_range_add");

    // Slots other parts of the system rely on.
    const std::pair<int, const char*> fixed[] = {
        {3, "auth_detach"},  {13, "clear"},        {57, "diffserv_init"},       {61, "eav_init"},
        {260, "info_get"},   {261, "init"},        {264, "init_selective"},     {546, "stat_clear"},
        {553, "stat_get"},   {555, "stat_init"},   {610, "switch_control_get"}, {613, "switch_control_set"},
        {614, "topo_port_get"}, {652, "vlan_create"}, {693, "vlan_translate_range_delete_all"},
    };
    for (auto [slot, name] : fixed) EXPECT_STREQ(slot_rows[slot - 3].name, name) << slot;
}

TEST(DispatchTable, EverySlotHoldsItsOwnOperation) {
    EXPECT_STREQ(bcm_robo_dispatch.name, "robo");
    std::set<bcm_op_t> seen;
    // Starts at 1, so it also covers the slots below 3 that the name table does not list.
    for (int s = 1; s < BCM_DISPATCH_SLOTS; s++) {
        ASSERT_NE(bcm_robo_dispatch.op[s], nullptr) << s;
        // insert reports false for a pointer seen before. This relies on every operation having
        // its own address, so a linker set to fold identical functions would break the check.
        EXPECT_TRUE(seen.insert(bcm_robo_dispatch.op[s]).second) << "slot " << s << " shares its operation";
    }
    EXPECT_EQ(bcm_dispatch_list[0], &bcm_robo_dispatch);
    // The dispatch list ends with a null entry.
    EXPECT_EQ(bcm_dispatch_list[1], nullptr);
}

TEST(ErrMsg, CodesAndUnknown) {
    const std::pair<int, const char*> cases[] = {
        {0, "Ok"}, {-2, "Out of memory"}, {-16, "Feature unavailable"}, {-17, "Feature not initialized"},
        {-18, "Invalid port"}, {-19, "Unknown error"}, {1, "Unknown error"}, {-1000, "Unknown error"},
    };
    // The codes with texts end at -18; anything below that, and positive values too, must fall
    // back to the unknown text rather than index past the table.
    for (auto [rv, text] : cases) EXPECT_STREQ(bcm_errmsg(rv), text) << rv;
}

TEST_F(ApiTest, UnavailableOperationsAnswer16AndBadUnitsAnswer3) {
    ASSERT_EQ(bcm_attach(-1, nullptr, nullptr, 0), 0);
    // Together with the 325 available operations this accounts for all 697 rows, so an entry moved
    // from one kind to the other has to change both counts.
    ASSERT_EQ(std::size(unavail_ops), 372u);
    chiptest::g_debug_flags = 0xffffffff;  // any trace would show in g_out
    for (const UnavailOp& u : unavail_ops) {
        // Three kinds of bad unit: below the range, just past it, and in range but not attached.
        EXPECT_EQ(u.op(-1, 1, 2), BCM_E_UNIT) << u.slot;
        EXPECT_EQ(u.op(128, 1, 2), BCM_E_UNIT) << u.slot;
        EXPECT_EQ(u.op(5, 1, 2), BCM_E_UNIT) << u.slot;
    }
    // This has to be checked before the next loop, since calls on the attached unit 0 may print
    // traces under the flags set above.
    EXPECT_EQ(g_out, "");  // nothing reached an implementation
    for (const UnavailOp& u : unavail_ops) EXPECT_EQ(u.op(0, 1, 2), BCM_E_UNAVAIL) << u.slot;
}

TEST_F(ApiTest, TypedOperationsCheckTheUnitBeforeAnyCall) {
    int v = 0;
    bcm_info_t info{};
    chiptest::g_debug_flags = 0xffffffff;
    for (int u : {-1, 128, 0, 3}) {  // unit 0 not attached yet
        EXPECT_EQ(bcm_switch_control_set(u, bcmSwitchIgmpToCPU, 1), BCM_E_UNIT) << u;
        EXPECT_EQ(bcm_switch_control_get(u, bcmSwitchIgmpToCPU, &v), BCM_E_UNIT) << u;
        EXPECT_EQ(bcm_info_get(u, &info), BCM_E_UNIT) << u;
        EXPECT_EQ(bcm_stk_my_modid_get(u, &v), BCM_E_UNIT) << u;
    }
    EXPECT_EQ(g_out, "");
    // The trap register was not read either, so the calls stopped at the unit check and not inside
    // the implementation.
    EXPECT_EQ(apitest::rec.trap_gets, 0);
}

TEST_F(ApiTest, UnavailableTracesFollowTheirFamilyFlag) {
    ASSERT_EQ(bcm_attach(0, nullptr, nullptr, 0), 0);
    // Traces appear only for families whose flag is set here. The field operation prints nothing
    // in any case, and the space before "unavailable" differs between families, so the expected
    // text has to keep both forms.
    chiptest::g_debug_flags = DK_VERBOSE | DK_L2TABLE | DK_VLAN;
    EXPECT_EQ(bcm_cosq_port_mapping_set(0, 1, 2), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_mcast_bitmap_get(0, 1), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_trunk_pool_set(0), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_vlan_ip4_add(0), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_field_entry_create(0), BCM_E_UNAVAIL);  // silent
    EXPECT_EQ(g_out,
              "BCM API : bcm_robo_cosq_port_mapping_set()..unavailable\n"
              "BCM API : bcm_robo_mcast_bitmap_get().. unavailable\n"
              "BCM API : bcm_robo_trunk_pool_set().. unavailable\n"
              "BCM API : bcm_robo_vlan_ip4_add()..unavailable\n");
}

TEST_F(ApiTest, AttachWithoutTypeGivesRoboToASwitchUnit) {
    // A unit of -1 asks for the first free place, and the return value is the unit chosen, here 0.
    EXPECT_EQ(bcm_attach(-1, nullptr, nullptr, 0), 0);
    EXPECT_EQ(bcm_unit_valid(0), 1);
    EXPECT_EQ(bcm_unit_local(0), 1);
    EXPECT_EQ(bcm_unit_remote(0), 0);
    EXPECT_EQ(bcm_attach_check(0), 0);
    EXPECT_EQ(bcm_control[0]->dispatch, &bcm_robo_dispatch);
    EXPECT_EQ(bcm_attach(0, nullptr, nullptr, 0), BCM_E_EXISTS);
    EXPECT_EQ(bcm_attach(128, "robo", nullptr, 0), BCM_E_UNIT);
    EXPECT_EQ(bcm_attach(5, "other", nullptr, 5), BCM_E_CONFIG);
    EXPECT_EQ(bcm_unit_valid(5), 0);
    // The start value 7 shows that the getter really writes the highest attached unit.
    int last = 7;
    EXPECT_EQ(bcm_unit_last_get(&last), 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(bcm_unit_max(), 128);
}

TEST_F(ApiTest, AttachBelowTheSwitchClassHasNoDefaultType) {
    // The chip number has to be lowered before the attach, which derives the default type from it.
    // A refused attach must leave the registry entry null.
    SOC_INFO(unit).chip = 0x100000;
    EXPECT_EQ(bcm_attach(0, nullptr, nullptr, 0), BCM_E_CONFIG);
    EXPECT_EQ(bcm_control[0], nullptr);
    // Nor does a unit without a chip control record.
    EXPECT_EQ(bcm_attach(9, nullptr, nullptr, 9), BCM_E_CONFIG);
    EXPECT_EQ(bcm_control[9], nullptr);
}

TEST_F(ApiTest, AttachFillsTheFirstFreePlaceUntilFull) {
    int last = 0;
    EXPECT_EQ(bcm_unit_last_get(&last), 0);
    // -1 means that nothing is attached.
    EXPECT_EQ(last, -1);
    for (int u = 0; u < 128; u++) ASSERT_EQ(bcm_attach(-1, "robo", nullptr, u), u);
    EXPECT_EQ(bcm_attach(-1, "robo", nullptr, 0), BCM_E_FULL);
    EXPECT_EQ(bcm_detach(40), 0);
    EXPECT_EQ(bcm_detach(40), BCM_E_UNIT);
    // The place freed in the middle is used again at once, while the highest unit stays 127.
    EXPECT_EQ(bcm_attach(-1, "robo", nullptr, 0), 40);
    EXPECT_EQ(bcm_unit_last_get(&last), 0);
    EXPECT_EQ(last, 127);
    EXPECT_EQ(bcm_detach(128), BCM_E_UNIT);
    EXPECT_EQ(bcm_detach(-1), BCM_E_UNIT);
}

TEST_F(ApiTest, FindMatchesTypeSubtypeAndDispatchUnit) {
    ASSERT_EQ(bcm_attach(2, "robo", nullptr, 7), 2);
    ASSERT_EQ(bcm_attach(3, "robo", "lab", 7), 3);
    // Both entries share dispatch unit 7, so a search without a subtype returns the lower one. A
    // null type matches as well, and the text comparisons are case-sensitive.
    EXPECT_EQ(bcm_find("robo", nullptr, 7), 2);
    EXPECT_EQ(bcm_find(nullptr, nullptr, 7), 2);
    EXPECT_EQ(bcm_find("robo", "lab", 7), 3);
    EXPECT_EQ(bcm_find("robo", "LAB", 7), BCM_E_NOT_FOUND);
    EXPECT_EQ(bcm_find("Robo", nullptr, 7), BCM_E_NOT_FOUND);
    EXPECT_EQ(bcm_find("robo", nullptr, 8), BCM_E_NOT_FOUND);
    int du = 0;
    EXPECT_EQ(bcm_unit_dispatch_get(3, &du), 0);
    EXPECT_EQ(du, 7);
    EXPECT_EQ(bcm_unit_dispatch_get(3, nullptr), BCM_E_PARAM);
    // In contrast to the unit checks elsewhere, an unattached unit is reported here as not found.
    EXPECT_EQ(bcm_unit_dispatch_get(4, &du), BCM_E_NOT_FOUND);
}

TEST_F(ApiTest, SubtypeCopiesAreAlwaysTerminated) {
    ASSERT_EQ(bcm_attach(3, "robo", "switch24", 3), 3);
    ASSERT_EQ(bcm_attach(4, "robo", nullptr, 4), 4);
    char buf[16];
    memset(buf, 'x', sizeof buf);
    // The result counts the terminator: "switch24" is 8 characters, so 9. With room for 4, three
    // characters and the terminator are written and 4 is returned.
    EXPECT_EQ(bcm_unit_subtype_get(3, buf, sizeof buf), 9);
    EXPECT_STREQ(buf, "switch24");
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(bcm_unit_subtype_get(3, buf, 4), 4);
    EXPECT_STREQ(buf, "swi");
    // The fill byte just past the given size proves that nothing was written beyond it.
    EXPECT_EQ(buf[4], 'x');
    EXPECT_EQ(bcm_unit_subtype_get(3, buf, 1), 1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(bcm_unit_subtype_get(4, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "");
    // A size of 0 leaves no room even for the terminator, so it is refused instead of returning an
    // unterminated buffer.
    EXPECT_EQ(bcm_unit_subtype_get(3, buf, 0), BCM_E_PARAM);
    EXPECT_EQ(bcm_unit_subtype_get(3, nullptr, 4), BCM_E_PARAM);
    EXPECT_EQ(bcm_unit_subtype_get(5, buf, 4), BCM_E_NOT_FOUND);
}

TEST_F(ApiTest, InitAttachesOnDemandOnlyUnitsWithAChipRecord) {
    EXPECT_EQ(bcm_init(1), BCM_E_UNIT);
    // The failed init must not leave a half-attached unit behind.
    EXPECT_EQ(bcm_control[1], nullptr);
    EXPECT_EQ(bcm_init(128), BCM_E_UNIT);
    EXPECT_EQ(bcm_init(-1), BCM_E_UNIT);
    // Unit 0 has a chip record, so init attaches it first and then carries on, without a
    // bcm_attach call from the test.
    EXPECT_EQ(bcm_init(0), 0);
    ASSERT_NE(bcm_control[0], nullptr);
    EXPECT_EQ(bcm_control[0]->dispatch_unit, 0);
    EXPECT_EQ(bcm_unit_local(0), 1);
}

TEST_F(ApiTest, FamiliesKeepSixteenUnits) {
    // Unit 16 can be attached to the registry, but no family serves it.
    ASSERT_EQ(bcm_attach(16, "robo", nullptr, 16), 16);
    bcm_info_t info{};
    int v = 0;
    // The registry takes 128 units but the families keep state for 16, numbered 0 to 15. Unit 16
    // is therefore the first to pass the registry and still be turned away.
    EXPECT_EQ(bcm_info_get(16, &info), BCM_E_UNIT);
    EXPECT_EQ(bcm_init_selective(16, 0), BCM_E_UNIT);
    EXPECT_EQ(bcm_switch_control_get(16, bcmSwitchIgmpToCPU, &v), BCM_E_UNIT);
    EXPECT_EQ(bcm_custom_register(16, nullptr), BCM_E_UNIT);
}

int custom_handler(int unit, bcm_port_t port, int type, int len, uint32_t* args) {
    // Packs two of the arguments into the result so that the caller can check both: port 4 with
    // type 2 gives 204.
    return type * 100 + port;
}

TEST_F(ApiTest, CustomHookStackingAndTopology) {
    ASSERT_EQ(bcm_attach(0, nullptr, nullptr, 0), 0);
    uint32_t args[2] = {};
    EXPECT_EQ(bcm_custom_port_set(0, 3, 2, args), BCM_E_UNAVAIL);
    EXPECT_EQ(bcm_custom_register(0, custom_handler), 0);
    // Both calls pass 2, yet the expected results are 103 here and 204 for the get: the handler's
    // third argument is 1 for a set and 2 for a get, not the caller's own number.
    EXPECT_EQ(bcm_custom_port_set(0, 3, 2, args), 103);
    EXPECT_EQ(bcm_custom_port_get(0, 4, 2, args), 204);
    EXPECT_EQ(bcm_custom_unregister(0), 0);
    // After unregistering, the calls are unavailable again, as they were before any handler was
    // installed.
    EXPECT_EQ(bcm_custom_port_get(0, 4, 2, args), BCM_E_UNAVAIL);

    int modid = -1;
    bcm_port_t port = -1;
    EXPECT_EQ(bcm_stk_my_modid_get(0, &modid), 0);
    EXPECT_EQ(modid, 0);
    EXPECT_EQ(bcm_stk_modid_get(0, &modid), 0);
    EXPECT_EQ(bcm_stk_modport_get(0, 3, &port), 0);
    // The port is overwritten with 0 for a valid module port, while 129 is outside the accepted
    // range.
    EXPECT_EQ(port, 0);
    EXPECT_EQ(bcm_stk_modport_get(0, 129, &port), BCM_E_PARAM);
    EXPECT_EQ(bcm_stk_modid_count(0), BCM_E_UNAVAIL);
}

}  // namespace
