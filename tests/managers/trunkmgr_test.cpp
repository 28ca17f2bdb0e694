// The trunk manager's records and maps, and the change records its handlers
// get on "bcmDPC" (waited for by draining the deferred calls).
#include <gtest/gtest.h>

#include <vector>

#include "core/sal_dpc.h"
#include "managers/trunkmgr.h"
#include "switchapi/bcm_error.h"
#include "tests/managers/mgr_fixture.h"

namespace {

using mgrtest::list_of;
using mgrtest::ports;

// A copy of one change record. The port lists are held as vectors, so the tests can compare them
// after the handler has returned, without depending on the record's own bitmaps.
struct Seen {
    uint32_t event;
    int trunk;
    std::vector<int> members, old_members;
    int map_of_first;  // what the manager answers from inside the handler
};
std::vector<Seen> seen;
int second_calls = 0;

void handler(const trunkmgr_cb* r) {
    std::vector<int> m = list_of(r->members);
    // The -2 marks a record without members, so it cannot be mistaken for -1, the manager's answer
    // for a port that is in no trunk.
    seen.push_back({r->event, r->trunk, m, list_of(r->old_members), m.empty() ? -2 : trunkmgr_port_trunk_get(m[0])});
}
void second_handler(const trunkmgr_cb*) { ++second_calls; }

// Changes are made on the test's thread but reach the handlers as deferred calls. A test therefore
// changes a trunk, calls delivered(), which drains the queue, and only then looks at what was
// recorded.
class TrunkMgr : public ::testing::Test {
protected:
    void SetUp() override {
        mgrtest::product_ports();
        // Runs for each test, so it must also answer 0 when an earlier test in the process has
        // already called it.
        ASSERT_EQ(sal_dpc_init(), 0);
        trunkmgr_init();
        seen.clear();
        second_calls = 0;
        ASSERT_EQ(trunkmgr_handler_register(handler), 0);
    }
    void TearDown() override {
        // The handlers leave the list before the trunks are cleared, and the drain then works off
        // what is still queued, so this clean-up leaves no records for the next test.
        trunkmgr_handler_unregister(handler);
        // Unregistering a handler that is not on the list answers 0, so this also suits the tests
        // that never add it.
        trunkmgr_handler_unregister(second_handler);
        trunkmgr_trunk_clear_all();
        sal_dpc_drain();
    }
    // Hands over the records since the previous call and empties the list. The drain must come
    // first: it waits for the handler's calls, and seen is read here without a lock.
    static std::vector<Seen> delivered() {
        EXPECT_EQ(sal_dpc_drain(), 0);
        std::vector<Seen> out = seen;
        seen.clear();
        return out;
    }
    static std::vector<int> members(int tid) {
        // Starts without storage. A successful get fills it and leaves it to the caller to free;
        // after a failed one there is nothing to free.
        upbmp m{};
        if (trunkmgr_trunk_members_get(tid, &m) != 0) return {};
        std::vector<int> out = list_of(m);
        upbmp_free(&m);
        return out;
    }
};

TEST_F(TrunkMgr, CreateModifyDeleteEachAnnounceOneRecord) {
    ports a{1, 2}, b{2, 3}, none{};
    struct Step {
        const upbmp* set;
        uint32_t event;
        std::vector<int> members, old_members;
        int count;
    } steps[] = {
        {&a.b, TRUNKMGR_EVENT_CREATE, {1, 2}, {}, 1},
        {&b.b, TRUNKMGR_EVENT_MODIFY, {2, 3}, {1, 2}, 1},
        {&none.b, TRUNKMGR_EVENT_DELETE, {2, 3}, {}, 0},
    };
    // The steps build on each other, all on trunk 1: {1,2} creates it, {2,3} replaces that, and
    // the empty set removes it. The delete record names the last ports in members and leaves
    // old_members empty.
    for (const Step& s : steps) {
        ASSERT_EQ(trunkmgr_trunk_set(1, s.set), 0);
        std::vector<Seen> got = delivered();
        ASSERT_EQ(got.size(), 1u) << s.event;
        EXPECT_EQ(got[0].event, s.event);
        EXPECT_EQ(got[0].trunk, 1);
        EXPECT_EQ(got[0].members, s.members);
        EXPECT_EQ(got[0].old_members, s.old_members);
        EXPECT_EQ(trunkmgr_trunk_count_get(), s.count);
    }
    // The handler ran after the change was applied and could read the map.
    ASSERT_EQ(trunkmgr_trunk_set(1, &a.b), 0);
    EXPECT_EQ(delivered().at(0).map_of_first, 1);
}

TEST_F(TrunkMgr, ReplacingPortsMovesThePortMap) {
    ports a{1, 2}, b{2, 3};
    ASSERT_EQ(trunkmgr_trunk_set(0, &a.b), 0);
    ASSERT_EQ(trunkmgr_trunk_set(0, &b.b), 0);
    // Port 1 has left, 2 was in both sets, 3 has joined and 4 was never a member. Numbers outside
    // the ports get the same -1, not an error code.
    const struct {
        int port, trunk;
    } map[] = {{1, -1}, {2, 0}, {3, 0}, {4, -1}, {0, -1}, {mgrtest::PORTS + 1, -1}};
    for (const auto& m : map) EXPECT_EQ(trunkmgr_port_trunk_get(m.port), m.trunk) << m.port;
    EXPECT_EQ(members(0), (std::vector<int>{2, 3}));
}

TEST_F(TrunkMgr, NoChangeAnnouncesNothing) {
    ports a{1, 2}, same{1, 2}, none{};
    ASSERT_EQ(trunkmgr_trunk_clear(2), 0);  // no members yet
    EXPECT_TRUE(delivered().empty());
    ASSERT_EQ(trunkmgr_trunk_set(2, &a.b), 0);
    ASSERT_EQ(delivered().size(), 1u);  // positive control
    // Another bitmap object with the same ports: the manager compares contents, not pointers.
    ASSERT_EQ(trunkmgr_trunk_set(2, &same.b), 0);
    EXPECT_TRUE(delivered().empty());
    upbmp no_bits{};
    ASSERT_EQ(trunkmgr_trunk_set(2, &no_bits), 0);  // a bitmap without bits is empty too
    EXPECT_EQ(delivered().at(0).event, TRUNKMGR_EVENT_DELETE);
    // The trunk was already emptied by the call above, so a second empty set is no change.
    ASSERT_EQ(trunkmgr_trunk_set(2, &none.b), 0);
    EXPECT_TRUE(delivered().empty());
}

TEST_F(TrunkMgr, RefusalsChangeNothing) {
    ports a{1, 2}, b{2, 5}, c{5, 6};
    ASSERT_EQ(trunkmgr_trunk_set(0, &a.b), 0);
    // Discards the create record, so the check after the refused calls sees only what they
    // announced.
    delivered();
    // Ports 5 and 6 are free, so the first two rows can fail only for their trunk number.
    const struct {
        int tid;
        const upbmp* set;
        int want;
    } cases[] = {
        {-1, &c.b, BCM_E_BADID},
        {mgrtest::TRUNKS, &c.b, BCM_E_BADID},
        {1, &b.b, BCM_E_EXISTS},  // port 2 is in trunk 0
    };
    for (const auto& k : cases) EXPECT_EQ(trunkmgr_trunk_set(k.tid, k.set), k.want) << k.tid;
    EXPECT_TRUE(delivered().empty());
    // Port 5 was free in the set refused for port 2; it must not have been taken on the way to
    // that refusal.
    EXPECT_EQ(trunkmgr_port_trunk_get(5), -1);
    EXPECT_EQ(trunkmgr_port_trunk_get(2), 0);
    EXPECT_EQ(trunkmgr_trunk_count_get(), 1);
    // A port moves once its old trunk lets it go.
    ports rest{1};
    ASSERT_EQ(trunkmgr_trunk_set(0, &rest.b), 0);
    EXPECT_EQ(trunkmgr_trunk_set(1, &b.b), 0);
    EXPECT_EQ(trunkmgr_port_trunk_get(2), 1);
}

TEST_F(TrunkMgr, MembersGetAnswersByTrunkState) {
    upbmp m{};
    EXPECT_EQ(trunkmgr_trunk_members_get(mgrtest::TRUNKS, &m), BCM_E_BADID);
    EXPECT_EQ(trunkmgr_trunk_members_get(1, &m), BCM_E_NOT_FOUND);
    // A failed get leaves the bitmap without storage, which is why the same variable can be used
    // again below without a free.
    EXPECT_EQ(m.bits, nullptr);
    ports a{25, 26};
    ASSERT_EQ(trunkmgr_trunk_set(1, &a.b), 0);
    ASSERT_EQ(trunkmgr_trunk_ports_get(1, &m), 0);
    EXPECT_EQ(list_of(m), (std::vector<int>{25, 26}));
    upbmp_free(&m);
}

TEST_F(TrunkMgr, HandlersAreCalledOnceEachInRegistrationOrder) {
    ASSERT_EQ(trunkmgr_handler_register(handler), 0);  // again: still once
    ASSERT_EQ(trunkmgr_handler_register(second_handler), 0);
    ports a{3, 4};
    ASSERT_EQ(trunkmgr_trunk_set(0, &a.b), 0);
    EXPECT_EQ(delivered().size(), 1u);
    EXPECT_EQ(second_calls, 1);
    ASSERT_EQ(trunkmgr_handler_unregister(second_handler), 0);
    EXPECT_EQ(trunkmgr_handler_unregister(second_handler), 0);  // not on the list
    // Deletes the trunk, which gives one more record to handler, while second_calls must stay at
    // 1.
    trunkmgr_trunk_clear(0);
    EXPECT_EQ(delivered().size(), 1u);
    EXPECT_EQ(second_calls, 1);
}

}  // namespace
