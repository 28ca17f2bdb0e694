// Logical port lists: growth, membership, removal and the conversions to
// and from a unit's port bitmap.
#include <gtest/gtest.h>

#include <vector>

#include "tests/lport/fake_units.h"

namespace {

using lporttest::FakeUnits;

// last is the index of the final entry, not a count, so a list holds last + 1 entries and -1 means
// empty. The null check comes first because a list without an array has nothing to read, whatever
// last says.
std::vector<bcmx_lport_t> entries(const bcmx_lplist_t& l) {
    if (l.ports == nullptr || l.last < 0) return {};
    return std::vector<bcmx_lport_t>(l.ports, l.ports + l.last + 1);
}

// A list that frees itself.
struct List {
    // The zero start matters: bcmx_lplist_init frees an array it finds in the list, so an
    // uninitialised pointer here would be freed. The first add allocates the array.
    bcmx_lplist_t l{};
    List() = default;
    List(std::initializer_list<bcmx_lport_t> v) {
        for (bcmx_lport_t p : v) bcmx_lplist_add(&l, p);
    }
    ~List() {
        // A test may have freed the list already, and freeing a list without an array is an error.
        if (l.ports) bcmx_lplist_free(&l);
    }
    std::vector<bcmx_lport_t> v() const { return entries(l); }
};

TEST(LpList, InitialCapacityIsAtLeastSixteen) {
    struct {
        // Requests below 16, negative ones included, are raised to 16. Larger ones are taken as
        // they are and not rounded up to a multiple: 17 gives 17.
        int count, alloc;
    } cases[] = {{0, 16}, {16, 16}, {-5, 16}, {17, 17}};
    for (auto c : cases) {
        List l;
        ASSERT_EQ(bcmx_lplist_init(&l.l, c.count, 0), 0);
        EXPECT_EQ(l.l.alloc, c.alloc) << c.count;
        EXPECT_EQ(l.l.last, -1);
    }
    EXPECT_EQ(bcmx_lplist_init(nullptr, 0, 0), BCM_E_PARAM);
}

TEST(LpList, GrowthBySixteenKeepsTheOrder) {
    List l;
    ASSERT_EQ(bcmx_lplist_init_default(&l.l), 0);
    std::vector<bcmx_lport_t> want;
    // The 33 adds cross two growth steps: the 16th entry (i = 15) takes the array to 32 and the
    // 32nd (i = 31) to 48. The values fall from 100 to 68, so entries that were reordered while
    // growing would be noticed.
    for (int i = 0; i < 33; ++i) {
        ASSERT_EQ(bcmx_lplist_add(&l.l, 100 - i), 0);
        want.push_back(100 - i);
        // One slot always stays free: 15 fit in 16, 31 in 32.
        EXPECT_EQ(l.l.alloc, i < 15 ? 16 : i < 31 ? 32 : 48) << i + 1 << " entries";
    }
    EXPECT_EQ(l.v(), want);
}

TEST(LpList, ReinitialisingFreesTheHeldArray) {
    // The leak checker of the sanitizer build fails this test if the first
    // array is lost.
    List l{1, 2, 3};
    ASSERT_EQ(bcmx_lplist_init(&l.l, 20, 0), 0);
    EXPECT_EQ(l.l.alloc, 20);
    EXPECT_TRUE(l.v().empty());
}

TEST(LpList, FreeClearAndReuse) {
    List l{4};
    EXPECT_EQ(bcmx_lplist_free(&l.l), 0);
    // The first free leaves the list without an array, and that is what the second call refuses,
    // so a double free is reported and does no harm.
    EXPECT_EQ(bcmx_lplist_free(&l.l), BCM_E_PARAM);
    EXPECT_EQ(bcmx_lplist_is_null(&l.l), 1);
    EXPECT_EQ(bcmx_lplist_is_empty(&l.l), 1);
    ASSERT_EQ(bcmx_lplist_add(&l.l, 9), 0) << "a freed list takes adds again";
    EXPECT_EQ(l.l.alloc, 16);
    EXPECT_EQ(l.v(), std::vector<bcmx_lport_t>{9});
    // Clearing drops the entries but keeps the array, so the capacity stays 16 and the next add
    // lands at index 0.
    ASSERT_EQ(bcmx_lplist_clear(&l.l), 0);
    EXPECT_EQ(l.l.alloc, 16);
    ASSERT_EQ(bcmx_lplist_add(&l.l, 8), 0);
    EXPECT_EQ(bcmx_lplist_index_get(&l.l, 0), 8);
    EXPECT_EQ(bcmx_lplist_add(nullptr, 1), BCM_E_PARAM);
    // A null list is accepted here and counts as success, unlike in the add above.
    EXPECT_EQ(bcmx_lplist_clear(nullptr), 0);
}

TEST(LpList, FindAndIndexEdges) {
    List empty;
    EXPECT_EQ(bcmx_lplist_find(&empty.l, 1), BCM_E_NOT_FOUND);
    List l{3, 5, 3};
    EXPECT_EQ(bcmx_lplist_find(&l.l, 3), 0);
    // The start index comes before the port. Searching from 1 skips the 3 at index 0 and finds the
    // one at index 2. A start outside the entries, 3 or -1 here, is a parameter error and not a
    // failed search.
    EXPECT_EQ(bcmx_lplist_find_from(&l.l, 1, 3), 2);
    EXPECT_EQ(bcmx_lplist_find_from(&l.l, 3, 3), BCM_E_PARAM);
    EXPECT_EQ(bcmx_lplist_find_from(&l.l, -1, 3), BCM_E_PARAM);
    EXPECT_EQ(bcmx_lplist_find(&l.l, 7), BCM_E_NOT_FOUND);
    // The -1 for a bad index cannot be told from a stored -1, which a list may hold after a bitmap
    // conversion.
    EXPECT_EQ(bcmx_lplist_index_get(&l.l, -1), -1);
    EXPECT_EQ(bcmx_lplist_index_get(&l.l, 3), -1);
    EXPECT_EQ(bcmx_lplist_index_get(&l.l, 2), 3);
}

TEST(LpList, RemovalCases) {
    // A non-zero all removes every match, 0 only the first, so {5, 1, 5} becomes {1, 5}. In {5, 5}
    // the second 5 moves to index 0 when the first one goes; a loop that then stepped on to index
    // 1 would leave it behind.
    struct {
        std::vector<bcmx_lport_t> in;
        bcmx_lport_t port;
        int all, rv;
        std::vector<bcmx_lport_t> out;
    } cases[] = {
        {{3, 5}, 5, 1, 0, {3}},
        {{5, 5}, 5, 1, 0, {}},
        {{3}, 5, 1, BCM_E_NOT_FOUND, {3}},
        {{5, 1, 5}, 5, 0, 0, {1, 5}},
        {{}, 5, 0, BCM_E_NOT_FOUND, {}},
    };
    for (auto& c : cases) {
        List l;
        for (bcmx_lport_t p : c.in) bcmx_lplist_add(&l.l, p);
        EXPECT_EQ(bcmx_lplist_port_remove(&l.l, c.port, c.all), c.rv);
        EXPECT_EQ(l.v(), c.out);
    }
    List d{1, 2, 3};
    EXPECT_EQ(bcmx_lplist_port_delete(&d.l, 2), 0);
    EXPECT_EQ(bcmx_lplist_port_delete(&d.l, 2), BCM_E_NOT_FOUND);
    // Two entries are left, so index 5 is out of range and the list stays as it is.
    EXPECT_EQ(bcmx_lplist_idx_remove(&d.l, 5), BCM_E_PARAM);
    EXPECT_EQ(d.v(), (std::vector<bcmx_lport_t>{1, 3}));
}

TEST(LpList, UniqKeepsFirstOccurrences) {
    // The first row has repeats both side by side and apart, so comparing neighbours alone would
    // not reduce it to {5, 3, 7}.
    struct {
        std::vector<bcmx_lport_t> in, out;
    } cases[] = {
        {{5, 3, 5, 5, 7, 3}, {5, 3, 7}},
        {{}, {}},
        {{4}, {4}},
        {{2, 2, 2}, {2}},
    };
    for (auto& c : cases) {
        List l;
        for (bcmx_lport_t p : c.in) bcmx_lplist_add(&l.l, p);
        EXPECT_EQ(bcmx_lplist_uniq(&l.l), 0);
        EXPECT_EQ(l.v(), c.out);
    }
}

TEST(LpList, EqualityIgnoresOrderAndRepeats) {
    // The lists are compared as sets. {1, 3} and {1, 2} have equal length yet differ, while {1}
    // and {1, 1} differ in length yet are equal.
    struct {
        std::vector<bcmx_lport_t> a, b;
        int eq;
    } cases[] = {
        {{1, 2, 2}, {2, 1}, 1}, {{}, {1}, 0}, {{}, {}, 1}, {{1, 3}, {1, 2}, 0}, {{1}, {1, 1}, 1},
    };
    for (auto& c : cases) {
        List a, b;
        for (bcmx_lport_t p : c.a) bcmx_lplist_add(&a.l, p);
        for (bcmx_lport_t p : c.b) bcmx_lplist_add(&b.l, p);
        EXPECT_EQ(bcmx_lplist_eq(&a.l, &b.l), c.eq);
        // The swapped call catches a one-way check: everything in {} is also in {1}, but not the
        // reverse.
        EXPECT_EQ(bcmx_lplist_eq(&b.l, &a.l), c.eq);
    }
}

TEST(LpList, AppendCopyAndSort) {
    List dst{9};
    List src;
    for (int i = 0; i < 20; ++i) bcmx_lplist_add(&src.l, i);
    ASSERT_EQ(bcmx_lplist_append(&dst.l, &src.l), 0);
    EXPECT_EQ(dst.l.last, 20);
    // One entry plus twenty makes 21, so last is 20 and the capacity is 37. The growth by 16 used
    // for single adds does not apply here.
    EXPECT_EQ(dst.l.alloc, 21 + 16) << "grown to the combined count + 16";
    List copy{1, 2};
    ASSERT_EQ(bcmx_lplist_copy(&copy.l, &dst.l), 0);
    EXPECT_EQ(copy.v(), dst.v());
    ASSERT_EQ(bcmx_lplist_sort(&copy.l), 0);
    EXPECT_EQ(copy.v().front(), 0);
    EXPECT_EQ(copy.v().back(), 19);
    List none;
    // The source has never had an array; copying it still succeeds and empties the target.
    ASSERT_EQ(bcmx_lplist_copy(&copy.l, &none.l), 0);
    EXPECT_TRUE(copy.v().empty());
}

TEST_F(FakeUnits, RangeWalksValidPortsInTableOrder) {
    attach_units(2);
    // Both ends are inclusive, and 24 to 28 runs from unit 0 into unit 1. A start of -1 gives an
    // empty list, not an error, and an end beyond the table stops at the last valid port, 31.
    struct {
        bcmx_lport_t from, to;
        std::vector<bcmx_lport_t> out;
    } cases[] = {
        {24, 28, {24, 25, 26, 27, 28}},
        {5, 5, {5}},
        {-1, 3, {}},
        {30, 99, {30, 31}},
    };
    for (auto& c : cases) {
        List l;
        EXPECT_EQ(bcmx_lplist_range(&l.l, c.from, c.to), 0);
        EXPECT_EQ(l.v(), c.out) << c.from << ".." << c.to;
    }
}

TEST_F(FakeUnits, ListToBitmapPerUnitWithTheCpuPort) {
    attach_units(2);
    // -2, unit 0 port 4, unit 1 port 2 (logical port 29), and noise.
    List l{BCMX_LPORT_CPU, 4, 29, 900, -1, -7};
    bcm_pbmp_t b = 0;
    EXPECT_EQ(bcmx_lplist_to_pbmp(&l.l, 0, &b), 0);
    EXPECT_EQ(b, lporttest::port(24) | lporttest::port(4));
    EXPECT_EQ(bcmx_lplist_to_pbmp(&l.l, 1, &b), 0);
    EXPECT_EQ(b, lporttest::port(5) | lporttest::port(2));
    // The result is written afresh and not ORed in: b still holds the bits of unit 1 and has to
    // come back as 0.
    EXPECT_EQ(bcmx_lplist_to_pbmp(&l.l, 2, &b), 0);
    EXPECT_EQ(b, 0u) << "a unit that is not attached has no CPU port";
    List empty;
    EXPECT_EQ(bcmx_lplist_to_pbmp(&empty.l, 0, &b), 0);
    EXPECT_EQ(b, 0u);
}

TEST_F(FakeUnits, BitmapToListAppendsInPortOrder) {
    // Ports above 31 check that the bitmap is handled beyond 32 bits.
    bcm_port_config_t wide{};
    wide.fe = lporttest::ports(0, 40);
    wide.all = wide.fe;
    plug(0, wide);
    ASSERT_EQ(bcmx_unit_attach(0), 0);
    List l{77};
    // Existing entries stay in front and new ones follow by ascending port, whatever order the
    // bits were given in. A bit without a logical port is not dropped but stored as -1, so readers
    // of the list must expect it.
    EXPECT_EQ(bcmx_lplist_pbmp_add(&l.l, 0, lporttest::port(33) | lporttest::port(0) | lporttest::port(50)), 0);
    EXPECT_EQ(l.v(), (std::vector<bcmx_lport_t>{77, 0, 33, -1})) << "port 50 has no logical port";
    bcm_pbmp_t cpu_less = lporttest::port(1);
    EXPECT_EQ(bcmx_lplist_pbmp_ptr_add(nullptr, 0, &cpu_less), BCM_E_PARAM);
}

}  // namespace
