// The RMON probe in this process on a frozen firmware clock: its tables are
// built as at start-up, the counters come from a stand-in switch whose
// counts each case sets, counter passes and reclaim passes are run by hand,
// and the sampling timers run on "bcmDPC" as the clock is stepped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/board_info.h"
#include "core/sal_dpc.h"
#include "platform/clock.h"
#include "rmon/rmon.h"
#include "rmon/rmon_probe.h"
#include "tests/netservices/item_access.h"
#include "tests/support/test_board.h"
#include "tests/system/log_watch.h"

namespace {

// The port count sets the table sizes checked below: 26 etherStats rows and 52 historyControl
// rows, two for each port.
constexpr int N = 26;
using Oid = std::vector<uint32_t>;

// The stand-in switch: counter k of user port p.
std::mutex g_stat_mu;
std::map<std::pair<int, int>, uint64_t> g_stats;
// A counter that no test has set reads as 0, since the map creates a missing entry with that
// value. The lock is needed because a counter pass reads on its own thread.
int fake_stat(int uport, int k, uint64_t* v) {
    std::lock_guard<std::mutex> g(g_stat_mu);
    *v = g_stats[{uport, k}];
    return 0;
}
void set_stat(int uport, int k, uint64_t v) {
    std::lock_guard<std::mutex> g(g_stat_mu);
    g_stats[{uport, k}] = v;
}
constexpr int kOctets = 1, kPkts = 2;  // counter numbers (column order)

// Traps the probe hands to the agent.
struct Trap {
    int specific;
    std::string community;
    std::vector<rmon_trap_binding> bindings;
};
std::mutex g_trap_mu;
std::vector<Trap> g_traps;
// The bindings are copied into a vector because the test looks at them after the call has
// returned. Alarms are sampled on the timer thread, hence the lock.
void capture_trap(int specific, const char* community, const rmon_trap_binding* b, int n) {
    std::lock_guard<std::mutex> g(g_trap_mu);
    g_traps.push_back({specific, community, std::vector<rmon_trap_binding>(b, b + n)});
}

// The value points at the caller's word and does not copy it, so it takes a reference and the word
// must outlive the result.
oid_val int_val(uint32_t& w) { return {RMON_ASN_INTEGER, 4, &w}; }

class Rmon : public ::testing::Test {
protected:
    // The log is started first so that the creation messages are caught. The port count, the
    // counter source and the trap receiver are all in place before the tables are built.
    void SetUp() override {
        log.start();
        board_info.uport_count = N;
        ASSERT_EQ(sal_dpc_init(), 0);
        g_stats.clear();
        g_traps.clear();
        rmon_stat_read = fake_stat;
        rmon_trap_sender_set(capture_trap);
        rmon_tables_create();
    }
    void TearDown() override {
        // The probe is shut down first, while its trap receiver and the log are still there for
        // anything it does on the way out.
        rmon_term();
        rmon_trap_sender_set(nullptr);
        log.stop();
    }

    // EntryStatus write; the error word.
    uint32_t status(uint32_t group, uint32_t table, uint32_t index, uint32_t s) {
        oid_val v = int_val(s);
        // The word starts at 99, so a call that never writes it is not taken for success, which is
        // 0.
        uint32_t err = 99;
        rmonprobe_entry_status_set(group, table, index, &v, &err);
        return err;
    }
    // Check then commit, as the agent does; the first error.
    uint32_t set_int(uint32_t group, uint32_t table, uint32_t var, uint32_t index, uint32_t x) {
        oid_val v = int_val(x);
        return set(group, table, var, index, v);
    }
    uint32_t set_text(uint32_t group, uint32_t table, uint32_t var, uint32_t index, const std::string& s) {
        // The length is that of the text without a terminating zero.
        oid_val v{RMON_ASN_OCTET_STR, uint16_t(s.size()), const_cast<char*>(s.data())};
        return set(group, table, var, index, v);
    }
    uint32_t set_oid(uint32_t group, uint32_t table, uint32_t var, uint32_t index, Oid o) {
        // An object identifier's length counts its numbers, not bytes; for strings and integers
        // the length is in bytes.
        oid_val v{RMON_ASN_OBJECT_ID, uint16_t(o.size()), o.data()};
        return set(group, table, var, index, v);
    }
    uint32_t set(uint32_t group, uint32_t table, uint32_t var, uint32_t index, oid_val& v) {
        uint32_t err = 99;
        // The check must pass before the commit is made. An error from it is returned at once, so
        // a refused value never reaches the commit.
        rmonprobe_var_set(group, table, var, index, &v, RMON_ACTION_CHECK, &err);
        if (err) return err;
        rmonprobe_var_set(group, table, var, index, &v, RMON_ACTION_COMMIT, &err);
        return err;
    }
    // An exact integer read; the value, or ~0 with the error in *err.
    uint32_t get_int(uint32_t group, uint32_t table, uint32_t var, uint32_t index, uint32_t second = 0,
                     uint32_t* err_out = nullptr) {
        // The name is 1.3.6.1.2.1.16, then group, table, 1, column and index. Variables count from
        // 0 and columns from 1, so AL_STATUS is read as column 12 with variable 11. A second index
        // is added for data rows; 0 means there is none.
        Oid name = {1, 3, 6, 1, 2, 1, 16, group, table, 1, var + 1, index};
        if (second) name.push_back(second);
        uint16_t len = uint16_t(name.size());
        uint32_t word = 0;
        oid_val v{RMON_ASN_INTEGER, 4, &word};
        uint32_t err = 99;
        rmonprobe_var_get(group, table, var, name.data(), &len, &v, 1, &err);
        if (err_out) *err_out = err;
        // An error gives ~0, which could also be a stored value, so tests that expect a missing
        // row look at err_out as well.
        return err ? ~0u : word;
    }
    std::string get_text(uint32_t group, uint32_t table, uint32_t var, uint32_t index, uint32_t second = 0) {
        Oid name = {1, 3, 6, 1, 2, 1, 16, group, table, 1, var + 1, index};
        if (second) name.push_back(second);
        uint16_t len = uint16_t(name.size());
        char buf[256] = {};
        // On the way in the length is the room in the buffer, and on return it is the length of
        // the value, from which the string is built.
        oid_val v{RMON_ASN_OCTET_STR, 255, buf};
        uint32_t err = 99;
        rmonprobe_var_get(group, table, var, name.data(), &len, &v, 1, &err);
        return err ? "<error " + std::to_string(err) + ">" : std::string(buf, v.length);
    }
    Oid get_oid(uint32_t group, uint32_t table, uint32_t var, uint32_t index) {
        Oid name = {1, 3, 6, 1, 2, 1, 16, group, table, 1, var + 1, index};
        uint16_t len = 12;
        uint32_t buf[RMON_OID_MAX] = {};
        oid_val v{RMON_ASN_OBJECT_ID, RMON_OID_MAX, buf};
        uint32_t err = 99;
        rmonprobe_var_get(group, table, var, name.data(), &len, &v, 1, &err);
        // An error gives an empty list, which no expected identifier equals.
        return err ? Oid{} : Oid(buf, buf + v.length);
    }
    // The second indexes of one control row's data rows, by GETNEXT.
    std::vector<uint32_t> data_rows(uint32_t group, uint32_t ctrl) {
        std::vector<uint32_t> out;
        // The name holds the control index but no second one, so the first step lands on that
        // row's first data entry. Each read moves the name on to the entry it returned, and the
        // next step goes on from there.
        uint32_t name[RMONPROBE_OID_BUF] = {1, 3, 6, 1, 2, 1, 16, group, 2, 1, 2, ctrl};
        uint16_t len = 12;
        for (;;) {
            uint32_t word = 0;
            oid_val v{RMON_ASN_INTEGER, 4, &word};
            uint32_t err = 0;
            rmonprobe_var_get(group, 2, 1, name, &len, &v, 0, &err);
            // The walk ends at an error or as soon as it reaches another control row. Without the
            // second test it would collect the buckets or log entries of the rows after it.
            if (err || name[RMON_OID_INDEX] != ctrl) break;
            out.push_back(word);
        }
        return out;
    }
    // Runs one counter pass; each counter read waits a tick.
    void counter_pass() {
        std::atomic<bool> done{false};
        // The pass waits for clock ticks, and the clock moves only when this thread moves it. Run
        // on the same thread the pass would never finish, so it gets its own while the loop steps
        // the clock.
        std::thread t([&] {
            rmon_counter_pass();
            done = true;
        });
        while (!done) {
            tb.advance_ticks(1);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        t.join();
    }
    // Steps the clock and waits for the timers due by then.
    void step_us(uint64_t us) {
        // The division drops a part of a tick. The drain then waits until the timer functions that
        // came due have finished, so the tables can be checked straight after.
        tb.advance_ticks(us / PLAT_TICK_US);
        ASSERT_EQ(sal_dpc_drain(), 0);
    }
    // The columns are filled while the row is underCreation and the row is made valid last, since
    // a valid event refuses column writes. Types used here are 2 for log, 3 for trap and 4 for
    // both.
    void make_event(uint32_t index, uint32_t type, const std::string& community = "") {
        ASSERT_EQ(status(9, 1, index, RMON_STATUS_CREATE_REQUEST), 0u);
        ASSERT_EQ(set_int(9, 1, 2, index, type), 0u);
        ASSERT_EQ(set_text(9, 1, 3, index, community), 0u);
        ASSERT_EQ(status(9, 1, index, RMON_STATUS_VALID), 0u);
    }
    // An alarm on etherStatsPkts of port 1, sampled every second.
    void make_alarm(uint32_t index, uint32_t type, uint32_t startup, uint32_t rising, uint32_t falling,
                    uint32_t rising_event, uint32_t interval = 1) {
        ASSERT_EQ(status(3, 1, index, RMON_STATUS_CREATE_REQUEST), 0u);
        ASSERT_EQ(set_int(3, 1, AL_INTERVAL, index, interval), 0u);
        // The identifier names column 5 of etherStats row 1, the packet count that pkts1 writes.
        // The row itself need not be valid to be sampled.
        ASSERT_EQ(set_oid(3, 1, AL_VARIABLE, index, {1, 3, 6, 1, 2, 1, 16, 1, 1, 1, 5, 1}), 0u);
        ASSERT_EQ(set_int(3, 1, AL_SAMPLE_TYPE, index, type), 0u);
        ASSERT_EQ(set_int(3, 1, AL_STARTUP, index, startup), 0u);
        ASSERT_EQ(set_int(3, 1, AL_RISING, index, rising), 0u);
        ASSERT_EQ(set_int(3, 1, AL_FALLING, index, falling), 0u);
        ASSERT_EQ(set_int(3, 1, AL_RISING_EVENT, index, rising_event), 0u);
        ASSERT_EQ(status(3, 1, index, RMON_STATUS_VALID), 0u);
    }
    // Port 1's etherStatsPkts as the counter thread would leave it.
    void pkts1(uint64_t v) {
        // Entry 0 is user port 1. The eight bytes are written under the probe's lock so that a
        // sample cannot meet a half-written count.
        rmon_entry* r = rmon_port_entries[0];
        rmon_probe_lock g;
        std::memcpy(r->columns[ES_FIRST_COUNTER + kPkts].value, &v, 8);
    }

    testsupport::TestBoard tb;
    fwtest::LogWatch log;
};

// The "rmon" item's stored text, through the same access as the engine's.
std::string save_rmon_text() {
    // The medium is emptied first, so text from an earlier save cannot pass for this one. A failed
    // save gives an empty string.
    nettest::ItemMedium::text.clear();
    if (rmon_serializer(SERIALIZE_OP_SAVE, &nettest::item_access) < 0) return "";
    return nettest::ItemMedium::text;
}
int load_rmon_text(const std::string& text) {
    nettest::ItemMedium::text = text;
    return rmon_serializer(SERIALIZE_OP_LOAD, &nettest::item_access);
}

TEST_F(Rmon, StartUpRowsOfTheFixedTables) {
    EXPECT_TRUE(log.seen("26 etherStats entries created with disabled status!\n"));
    EXPECT_TRUE(log.seen("52 historyControl entries created with disabled status!\n"));
    for (uint32_t p : {1u, 7u, 26u}) {
        // The source is the interface index object of the same port, so its last number is the
        // row's index.
        EXPECT_EQ(get_oid(1, 1, ES_SOURCE, p), (Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 1, p})) << p;
        EXPECT_EQ(get_text(1, 1, ES_OWNER, p), "monitor");
        EXPECT_EQ(get_int(1, 1, ES_STATUS, p), 3u);
        EXPECT_EQ(get_int(1, 1, ES_FIRST_COUNTER + kPkts, p), 0u);
    }
    // The first 26 history rows sample every 1800 seconds and the next 26 every 3600. Row 27 is
    // thus port 1 again, with the longer interval.
    EXPECT_EQ(get_int(2, 1, HC_INTERVAL, 1), 1800u);
    EXPECT_EQ(get_int(2, 1, HC_INTERVAL, 27), 3600u);
    EXPECT_EQ(get_int(2, 1, HC_REQUESTED, 1), 50u);
    EXPECT_EQ(get_int(2, 1, HC_GRANTED, 52), 50u);
    EXPECT_EQ(get_oid(2, 1, HC_SOURCE, 27), (Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 1}));
    uint32_t err = 0;
    // One past the last row of each table has to be an error and not a row.
    EXPECT_EQ(get_int(1, 1, ES_STATUS, 27, 0, &err), ~0u);
    EXPECT_EQ(err, RMON_ERR_NOSUCHNAME);
    EXPECT_EQ(get_int(2, 1, HC_STATUS, 53, 0, &err), ~0u);
    EXPECT_EQ(err, RMON_ERR_NOSUCHNAME);
}

// The EntryStatus machine against the four control tables.
TEST_F(Rmon, EntryStatusMachine) {
    // Event 5 begins valid and alarm 5 underCreation, the states that the cases for those rows
    // expect.
    make_event(5, 1);
    ASSERT_EQ(status(3, 1, 5, RMON_STATUS_CREATE_REQUEST), 0u);
    enum { MISSING, UNDER, VALID };
    struct Case {
        uint32_t group, table, index;
        int state;
        uint32_t request, error;
        int after;  // -1: row gone
    };
    // The cases form a chain: each begins in the state the one before left for that row. Requests
    // are 1 valid, 2 createRequest, 3 underCreation and 4 invalid. A valid alarm or event refuses
    // 4 until it is put back with 3, while the two fixed tables refuse creation and deletion in
    // either state.
    const Case cases[] = {
        // alarm
        {3, 1, 7, MISSING, 2, 0, UNDER},
        {3, 1, 0, MISSING, 2, RMON_ERR_WRONGVALUE, -1},
        {3, 1, 65536, MISSING, 2, RMON_ERR_WRONGVALUE, -1},
        {3, 1, 70, MISSING, 1, RMON_ERR_NOCREATION, -1},
        {3, 1, 70, MISSING, 4, RMON_ERR_NOCREATION, -1},
        {3, 1, 5, UNDER, 2, RMON_ERR_WRONGVALUE, UNDER},
        {3, 1, 5, UNDER, 1, 0, VALID},
        {3, 1, 5, VALID, 1, 0, VALID},
        {3, 1, 5, VALID, 4, RMON_ERR_GENERR, VALID},
        {3, 1, 5, VALID, 0, RMON_ERR_WRONGVALUE, VALID},
        {3, 1, 5, VALID, 5, RMON_ERR_WRONGVALUE, VALID},
        {3, 1, 5, VALID, 3, 0, UNDER},
        {3, 1, 5, UNDER, 4, 0, -1},
        // event
        {9, 1, 8, MISSING, 2, 0, UNDER},
        {9, 1, 80, MISSING, 1, RMON_ERR_NOCREATION, -1},
        {9, 1, 5, VALID, 4, RMON_ERR_GENERR, VALID},
        {9, 1, 5, VALID, 3, 0, UNDER},
        {9, 1, 5, UNDER, 4, 0, -1},
        // etherStats
        {1, 1, 30, MISSING, 2, RMON_ERR_RESOURCEUNAVAILABLE, -1},
        {1, 1, 30, MISSING, 1, RMON_ERR_NOCREATION, -1},
        {1, 1, 2, UNDER, 2, RMON_ERR_WRONGVALUE, UNDER},
        {1, 1, 2, UNDER, 4, RMON_ERR_RESOURCEUNAVAILABLE, UNDER},
        {1, 1, 2, UNDER, 1, 0, VALID},
        {1, 1, 2, VALID, 4, RMON_ERR_RESOURCEUNAVAILABLE, VALID},
        {1, 1, 2, VALID, 3, 0, UNDER},
        // historyControl
        {2, 1, 60, MISSING, 2, RMON_ERR_RESOURCEUNAVAILABLE, -1},
        {2, 1, 3, UNDER, 2, RMON_ERR_WRONGVALUE, UNDER},
        {2, 1, 3, UNDER, 1, 0, VALID},
        {2, 1, 3, VALID, 4, RMON_ERR_RESOURCEUNAVAILABLE, VALID},
        {2, 1, 3, VALID, 6, RMON_ERR_WRONGVALUE, VALID},
        {2, 1, 3, VALID, 3, 0, UNDER},
    };
    // The array is indexed by group number; groups 1, 2, 3 and 9 are the ones used, and the zeros
    // fill the gap.
    const int status_var[] = {0, ES_STATUS, HC_STATUS, AL_STATUS, 0, 0, 0, 0, 0, EV_STATUS};
    auto state_of = [&](const Case& c) {
        uint32_t err = 0;
        uint32_t s = get_int(c.group, c.table, status_var[c.group], c.index, 0, &err);
        // A status other than 1 or 3 becomes 99, which matches no expected state and so fails the
        // comparison.
        return err ? -1 : s == 1 ? VALID : s == 3 ? UNDER : 99;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "." << c.table << " index " << c.index << " request "
                                        << c.request);
        // Checking the state before the request shows a broken chain where it breaks and not a
        // case later.
        ASSERT_EQ(state_of(c), c.state == MISSING ? -1 : c.state);
        EXPECT_EQ(status(c.group, c.table, c.index, c.request), c.error);
        EXPECT_EQ(state_of(c), c.after);
    }
    // Data tables take no status; a status of the wrong type or length is
    // refused before anything changes.
    EXPECT_EQ(status(2, 2, 1, RMON_STATUS_CREATE_REQUEST), RMON_ERR_NOCREATION);
    EXPECT_EQ(status(9, 2, 1, RMON_STATUS_VALID), RMON_ERR_NOCREATION);
    uint16_t two = 2;
    oid_val shorty{RMON_ASN_INTEGER, 2, &two};
    uint32_t err = 0;
    // The request value is a proper 2, createRequest, but held in two bytes. It is refused for its
    // length, and the read below shows that no alarm 9 came of it.
    rmonprobe_entry_status_set(3, 1, 9, &shorty, &err);
    EXPECT_EQ(err, RMON_ERR_WRONGLENGTH);
    EXPECT_EQ(get_int(3, 1, AL_STATUS, 9, 0, &err), ~0u);
}

TEST_F(Rmon, NewAlarmDefaultsAndTableLimits) {
    ASSERT_EQ(status(3, 1, 7, RMON_STATUS_CREATE_REQUEST), 0u);
    EXPECT_EQ(get_int(3, 1, AL_SAMPLE_TYPE, 7), 1u);
    EXPECT_EQ(get_int(3, 1, AL_STARTUP, 7), 1u);
    EXPECT_EQ(get_oid(3, 1, AL_VARIABLE, 7), (Oid{1, 3, 6, 1, 2, 1, 16, 1, 1, 1, 8, 1}));
    EXPECT_EQ(get_int(3, 1, AL_STATUS, 7), 3u);
    EXPECT_TRUE(log.seen("Alarm table entry created, index=7\n"));
    // Alarm 7 and these 29 make 30, the most the table holds; the next creation is refused for
    // lack of room. For events the limit is 60.
    for (uint32_t i = 100; i < 129; ++i) ASSERT_EQ(status(3, 1, i, RMON_STATUS_CREATE_REQUEST), 0u) << i;
    EXPECT_EQ(status(3, 1, 200, RMON_STATUS_CREATE_REQUEST), RMON_ERR_RESOURCEUNAVAILABLE);
    for (uint32_t i = 1; i <= 60; ++i) ASSERT_EQ(status(9, 1, i, RMON_STATUS_CREATE_REQUEST), 0u) << i;
    EXPECT_EQ(status(9, 1, 61, RMON_STATUS_CREATE_REQUEST), RMON_ERR_RESOURCEUNAVAILABLE);
    // Deleting a valid alarm directly fails; after it was made
    // underCreation it goes.
    rmon_table* at = rmon_mibtree[RMON_ALARM];
    rmon_entry* row = rmon_idx_row_search(1, 3, 1, 7, 0);
    ASSERT_EQ(rmon_row_ctrl_enable(row), 0);
    // The result 5 is the SNMP number for genErr, the same answer a status write of invalid gets
    // on a valid alarm.
    EXPECT_EQ(rmon_row_ctrl_delete(at, row), 5);
    ASSERT_EQ(rmon_row_ctrl_modify(row), 0);
    EXPECT_EQ(rmon_row_ctrl_delete(at, row), 0);
}

// The write checks, one row per column case.
TEST_F(Rmon, WriteChecksPerColumn) {
    ASSERT_EQ(status(3, 1, 7, RMON_STATUS_CREATE_REQUEST), 0u);
    ASSERT_EQ(status(9, 1, 4, RMON_STATUS_CREATE_REQUEST), 0u);
    // An owner may have 127 characters. This one has 128, and max_owner is exactly 7 + 120 = 127.
    const std::string long_owner(128, 'm');
    const std::string max_owner = "monitor" + std::string(120, 'x');
    struct Case {
        uint32_t group, table, var, index;
        uint8_t type;
        std::string text;  // OCTET STRING
        int64_t integer;   // INTEGER
        Oid oid;           // OBJECT IDENTIFIER
        uint32_t error;
    };
    const uint8_t I = RMON_ASN_INTEGER, S = RMON_ASN_OCTET_STR, O = RMON_ASN_OBJECT_ID;
    // Each case goes through check and commit, so those that expect 0 really change the row. Later
    // cases and the reads after the loop depend on it: the 127-character owner stays because the
    // cases after it for that column are refused.
    const Case cases[] = {
        // etherStats (row 1 underCreation)
        {1, 1, ES_SOURCE, 1, O, "", 0, {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 2}, RMON_ERR_NOACCESS},
        {1, 1, ES_OWNER, 1, S, "nobody", 0, {}, RMON_ERR_WRONGVALUE},
        {1, 1, ES_OWNER, 1, S, "monitorX", 0, {}, 0},
        {1, 1, ES_OWNER, 1, S, max_owner, 0, {}, 0},
        {1, 1, ES_OWNER, 1, S, "monitor" + std::string(121, 'x'), 0, {}, RMON_ERR_WRONGLENGTH},
        {1, 1, ES_OWNER, 1, S, "monitor\x01", 0, {}, RMON_ERR_WRONGVALUE},
        {1, 1, ES_OWNER, 1, I, "", 5, {}, RMON_ERR_WRONGTYPE},
        {1, 1, ES_FIRST_COUNTER, 1, I, "", 5, {}, RMON_ERR_NOTWRITABLE},
        {1, 1, ES_STATUS, 1, I, "", 5, {}, RMON_ERR_WRONGVALUE},
        {1, 1, ES_STATUS, 1, S, "abcd", 0, {}, RMON_ERR_WRONGTYPE},
        // A status check answers what the status operation would refuse.
        {1, 1, ES_STATUS, 1, I, "", 4, {}, RMON_ERR_RESOURCEUNAVAILABLE},
        {1, 1, ES_STATUS, 1, I, "", 2, {}, RMON_ERR_WRONGVALUE},
        {2, 1, HC_STATUS, 2, I, "", 4, {}, RMON_ERR_RESOURCEUNAVAILABLE},
        {1, 1, 21, 1, I, "", 1, {}, RMON_ERR_NOSUCHNAME},
        {1, 1, ES_OWNER, 27, S, "monitor", 0, {}, RMON_ERR_NOSUCHNAME},
        // historyControl (row 2 underCreation)
        {2, 1, HC_INTERVAL, 2, I, "", 0, {}, RMON_ERR_WRONGVALUE},
        {2, 1, HC_INTERVAL, 2, I, "", 3601, {}, RMON_ERR_WRONGVALUE},
        {2, 1, HC_INTERVAL, 2, I, "", 3600, {}, 0},
        {2, 1, HC_OWNER, 2, S, "someone", 0, {}, RMON_ERR_WRONGVALUE},
        {2, 1, HC_OWNER, 2, S, long_owner, 0, {}, RMON_ERR_WRONGLENGTH},
        {2, 1, HC_SOURCE, 2, O, "", 0, {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 3}, RMON_ERR_GENERR},
        {2, 1, HC_REQUESTED, 2, I, "", 10, {}, RMON_ERR_GENERR},
        {2, 1, HC_GRANTED, 2, I, "", 10, {}, RMON_ERR_NOACCESS},
        // alarm 7 (underCreation)
        {3, 1, AL_INTERVAL, 7, I, "", -1, {}, RMON_ERR_WRONGLENGTH},
        {3, 1, AL_INTERVAL, 7, I, "", 0, {}, 0},
        {3, 1, AL_INTERVAL, 7, S, "abcd", 0, {}, RMON_ERR_WRONGTYPE},
        {3, 1, AL_VARIABLE, 7, O, "", 0, {1, 3, 6, 1, 2, 1, 16, 1, 1, 1, 20, 1}, RMON_ERR_WRONGVALUE},  // owner
        {3, 1, AL_VARIABLE, 7, O, "", 0, {1, 3, 6, 1, 2, 1, 16, 1, 1, 1, 5, 27}, RMON_ERR_WRONGVALUE},  // no row
        {3, 1, AL_VARIABLE, 7, O, "", 0, {1, 3, 6, 1, 2, 1, 16, 1, 1, 1, 22, 1}, RMON_ERR_WRONGVALUE},  // column
        {3, 1, AL_VARIABLE, 7, O, "", 0, {1, 3, 6, 1, 4, 1, 16, 1, 1, 1, 5, 1}, RMON_ERR_WRONGVALUE},   // prefix
        {3, 1, AL_VARIABLE, 7, O, "", 0, Oid(14, 1), RMON_ERR_WRONGLENGTH},
        {3, 1, AL_VARIABLE, 7, O, "", 0, {1, 3, 6, 1, 2, 1, 16, 2, 1, 1, 5, 3}, 0},  // historyControlInterval.3
        {3, 1, AL_SAMPLE_TYPE, 7, I, "", 3, {}, RMON_ERR_WRONGVALUE},
        {3, 1, AL_STARTUP, 7, I, "", 4, {}, RMON_ERR_WRONGVALUE},
        {3, 1, AL_RISING, 7, I, "", -5, {}, 0},
        {3, 1, AL_RISING_EVENT, 7, I, "", 65536, {}, RMON_ERR_WRONGVALUE},
        {3, 1, AL_FALLING_EVENT, 7, I, "", 65535, {}, 0},
        {3, 1, AL_OWNER, 7, S, "anyone", 0, {}, 0},
        {3, 1, AL_OWNER, 7, S, long_owner, 0, {}, RMON_ERR_WRONGLENGTH},
        {3, 1, AL_VALUE, 7, I, "", 1, {}, RMON_ERR_NOTWRITABLE},
        {3, 1, AL_INTERVAL, 8, I, "", 5, {}, RMON_ERR_NOSUCHNAME},
        // event 4 (underCreation)
        {9, 1, EV_TYPE, 4, I, "", 5, {}, RMON_ERR_WRONGVALUE},
        {9, 1, EV_COMMUNITY, 4, S, "public", 0, {}, 0},
        {9, 1, EV_DESCRIPTION, 4, S, long_owner, 0, {}, RMON_ERR_WRONGLENGTH},
        {9, 1, EV_LAST_SENT, 4, I, "", 1, {}, RMON_ERR_NOTWRITABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "." << c.table << " var " << c.var << "." << c.index);
        // A negative number keeps its bits in the unsigned word: -1 is sent as 0xFFFFFFFF. An
        // interval refuses it, whereas a threshold is signed and takes -5.
        uint32_t w = uint32_t(int32_t(c.integer));
        // The value structure needs writable storage and the cases are constant, so the identifier
        // and the text are copied first.
        Oid o = c.oid;
        std::string t = c.text;
        oid_val v{c.type, 0, nullptr};
        if (c.type == I)
            v = {I, 4, &w};
        else if (c.type == O)
            v = {O, uint16_t(o.size()), o.data()};
        else
            v = {S, uint16_t(t.size()), t.data()};
        EXPECT_EQ(set(c.group, c.table, c.var, c.index, v), c.error);
    }
    // Reading back proves that the last accepted write of each column is still there after the
    // refused ones.
    EXPECT_EQ(get_text(1, 1, ES_OWNER, 1), max_owner);
    EXPECT_EQ(get_oid(3, 1, AL_VARIABLE, 7), (Oid{1, 3, 6, 1, 2, 1, 16, 2, 1, 1, 5, 3}));
    // A valid row refuses column writes: etherStats noAccess, alarm
    // noCreation, historyControl noAccess.
    ASSERT_EQ(status(1, 1, 1, RMON_STATUS_VALID), 0u);
    EXPECT_EQ(set_text(1, 1, ES_OWNER, 1, "monitorY"), RMON_ERR_NOACCESS);
    // The cases left the alarm watching historyControlInterval.3, so it is given a counter again
    // before it is made valid.
    ASSERT_EQ(set_oid(3, 1, AL_VARIABLE, 7, {1, 3, 6, 1, 2, 1, 16, 1, 1, 1, 5, 1}), 0u);
    ASSERT_EQ(status(3, 1, 7, RMON_STATUS_VALID), 0u);
    EXPECT_EQ(set_int(3, 1, AL_INTERVAL, 7, 5), RMON_ERR_NOCREATION);
    // The invalid status is written as an ordinary column here and meets the same refusal as
    // through the status call.
    EXPECT_EQ(set_int(3, 1, AL_STATUS, 7, RMON_STATUS_INVALID), RMON_ERR_GENERR);
    ASSERT_EQ(status(2, 1, 2, RMON_STATUS_VALID), 0u);
    EXPECT_EQ(set_int(2, 1, HC_INTERVAL, 2, 5), RMON_ERR_NOACCESS);
    // Buckets and log entries take no writes.
    uint32_t one = 1, err = 0;
    oid_val v = int_val(one);
    // The call returns 0 although nothing was written: the outcome is in the error word, not in
    // the return value.
    EXPECT_EQ(rmonprobe_var_set(2, 2, 5, 2, &v, RMON_ACTION_COMMIT, &err), 0);
    EXPECT_EQ(err, RMON_ERR_NOSUCHNAME);  // no bucket yet
}

TEST_F(Rmon, EtherStatsCountFromTheirEnable) {
    // The switch already stands at 1000 packets when the row is enabled. The row has to show what
    // came after, so these must not appear in it.
    set_stat(3, kPkts, 1000);
    set_stat(3, kOctets, 64000);
    ASSERT_EQ(status(1, 1, 3, RMON_STATUS_VALID), 0u);
    EXPECT_TRUE(log.seen("EtherStats table entry enabled, index=3\n"));
    EXPECT_EQ(get_int(1, 1, ES_FIRST_COUNTER + kPkts, 3), 0u);
    counter_pass();  // the new baseline
    EXPECT_EQ(get_int(1, 1, ES_FIRST_COUNTER + kPkts, 3), 0u);
    set_stat(3, kPkts, 1120);
    // 120 more packets of 64 octets each: the row should read 120 and 7680, the differences from
    // the baseline pass.
    set_stat(3, kOctets, 64000 + 120 * 64);
    set_stat(4, kPkts, 77);  // a port whose row is not valid
    counter_pass();
    EXPECT_EQ(get_int(1, 1, ES_FIRST_COUNTER + kPkts, 3), 120u);
    EXPECT_EQ(get_int(1, 1, ES_FIRST_COUNTER + kOctets, 3), 120u * 64);
    EXPECT_EQ(get_int(1, 1, ES_FIRST_COUNTER + kPkts, 4), 0u);
    // Disabled: the counts stay; enabled again: from zero.
    ASSERT_EQ(status(1, 1, 3, RMON_STATUS_UNDER_CREATION), 0u);
    EXPECT_TRUE(log.seen("EtherStats table entry disabled, index=3\n"));
    // The 880 packets that arrive while the row is disabled are counted neither now nor after the
    // next enable.
    set_stat(3, kPkts, 2000);
    counter_pass();
    EXPECT_EQ(get_int(1, 1, ES_FIRST_COUNTER + kPkts, 3), 120u);
    ASSERT_EQ(status(1, 1, 3, RMON_STATUS_VALID), 0u);
    EXPECT_EQ(get_int(1, 1, ES_FIRST_COUNTER + kPkts, 3), 0u);
    // This pass takes 2000 as the new baseline, so the next difference is 2^32 + 5, of which a
    // read gives 5.
    counter_pass();
    set_stat(3, kPkts, 2000 + (uint64_t(1) << 32) + 5);
    counter_pass();
    EXPECT_EQ(get_int(1, 1, ES_FIRST_COUNTER + kPkts, 3), 5u) << "a read gives the low 32 bits";
    // The gigabit ports are named g1 and g2.
    ASSERT_EQ(status(1, 1, 25, RMON_STATUS_VALID), 0u);
    ASSERT_EQ(status(1, 1, 26, RMON_STATUS_VALID), 0u);
    EXPECT_TRUE(log.seen("EtherStats table entry enabled, index=g1\n"));
    EXPECT_TRUE(log.seen("EtherStats table entry enabled, index=g2\n"));
}

TEST_F(Rmon, HistoryBucketsEveryIntervalInARingOfFifty) {
    // etherStatsPkts.1 is 100 when the history row starts, and 1,100 after
    // its first interval.
    pkts1(100);
    // Enabling stores the present count of 100 as the previous sample for the first bucket.
    ASSERT_EQ(status(2, 1, 1, RMON_STATUS_VALID), 0u);
    EXPECT_TRUE(log.seen("HisotoryControl table entry enabled, index=1\n"));
    pkts1(1100);
    // The interval is 1800 seconds. After 1799 there is no bucket, and one second more makes the
    // first.
    step_us(1799000000);
    EXPECT_TRUE(data_rows(2, 1).empty());
    step_us(1000000);
    ASSERT_EQ(data_rows(2, 1), (std::vector<uint32_t>{1}));
    // The first bucket covers one interval: the counts at the enable are
    // its previous sample.
    EXPECT_EQ(get_int(2, 2, 5, 1, 1), 1000u);
    EXPECT_EQ(get_int(2, 2, 4, 1, 1), 0u);
    EXPECT_EQ(get_int(2, 2, 14, 1, 1), 0u) << "(1000 x 16 + 0) / 18,000,000 truncates";
    // Fifty more intervals make 51 samples for a ring of 50, so sample 1 is dropped and 2 to 51
    // remain.
    for (int i = 2; i <= 51; ++i) step_us(1800000000);
    std::vector<uint32_t> want;
    for (uint32_t i = 2; i <= 51; ++i) want.push_back(i);
    EXPECT_EQ(data_rows(2, 1), want) << "the 51st replaced the first";
    // The count has stood at 1100 since the first bucket, so a later one holds the difference 0
    // and not the total.
    EXPECT_EQ(get_int(2, 2, 5, 1, 51), 0u);
    // Disabling deletes the buckets and says how many.
    ASSERT_EQ(status(2, 1, 1, RMON_STATUS_UNDER_CREATION), 0u);
    EXPECT_TRUE(log.seen("EtherHisotory 50 entries deleted for this entry disabling.\n"));
    EXPECT_TRUE(data_rows(2, 1).empty());
    step_us(1800000000);
    EXPECT_TRUE(data_rows(2, 1).empty()) << "a disabled row samples no more";
    // Sample numbers go on after a new enable.
    ASSERT_EQ(status(2, 1, 1, RMON_STATUS_VALID), 0u);
    step_us(1800000000);
    // The last bucket before the disable was 51. The number goes on at 52 even though the buckets
    // were deleted, and the interval spent disabled used up no number.
    EXPECT_EQ(data_rows(2, 1), (std::vector<uint32_t>{52}));
    // A row without buckets disables quietly.
    log.clear();
    // The log was cleared just before, so a bucket message found below could come only from row 2.
    ASSERT_EQ(status(2, 1, 2, RMON_STATUS_VALID), 0u);
    ASSERT_EQ(status(2, 1, 2, RMON_STATUS_UNDER_CREATION), 0u);
    EXPECT_TRUE(log.seen("HisotoryControl table entry disabled, index=2\n"));
    for (const std::string& t : log.texts) EXPECT_EQ(t.find("EtherHisotory"), std::string::npos);
}

TEST_F(Rmon, AnHourIsWaitedInTwoParts) {
    // Row 27 waits 3600 seconds, which is 3,600,000,000 us and more than the 2,147,483,647 a
    // signed 32-bit number holds. The wait is split into 1,469,293,569 us and the remaining
    // 2,130,706,431.
    ASSERT_EQ(status(2, 1, 27, RMON_STATUS_VALID), 0u);
    rmon_entry* row = rmon_idx_row_search(1, 2, 1, 27, 0);
    // The second flag is set while the first part runs and cleared when the second part begins.
    EXPECT_EQ(rmon_row_flags(row) & (RMON_FLAG_LONG | RMON_FLAG_SECOND), RMON_FLAG_LONG | RMON_FLAG_SECOND);
    step_us(1469290000);  // the first part, 1,469,293,569 us, rounded down to the tick
    EXPECT_EQ(rmon_row_flags(row) & RMON_FLAG_SECOND, RMON_FLAG_SECOND);
    step_us(10000);
    EXPECT_EQ(rmon_row_flags(row) & RMON_FLAG_SECOND, 0u);
    EXPECT_TRUE(data_rows(2, 27).empty());
    // This stops 6,431 us short of the second part, so there is still no bucket; one tick of
    // 10,000 us more completes it.
    step_us(2130700000);
    EXPECT_TRUE(data_rows(2, 27).empty());
    step_us(10000);
    EXPECT_EQ(data_rows(2, 27), (std::vector<uint32_t>{1}));
    // Enabling again restarts the interval: still one timer.
    step_us(1000000000);
    // The row is enabled again 1000 seconds into its second interval, and the bucket it already
    // has is kept.
    ASSERT_EQ(status(2, 1, 27, RMON_STATUS_VALID), 0u);
    step_us(1469300000);
    step_us(2129700000);
    // 4,599 seconds have passed since the first bucket. Had the timer from before the new enable
    // survived, it would have made bucket 2 after 3,600.
    EXPECT_EQ(data_rows(2, 27), (std::vector<uint32_t>{1}));
    // The new interval still lacked one second; this step passes it, and exactly one bucket is
    // added.
    step_us(1010000);
    EXPECT_EQ(data_rows(2, 27), (std::vector<uint32_t>{1, 2}));
}

TEST_F(Rmon, AbsoluteRisingAlarmFiresOnEachCrossingFromBelow) {
    make_event(1, 2);  // log
    pkts1(0);
    make_alarm(3, 1, 1, 100, 50, 1);
    // With thresholds 100 and 50 the events come at 120 and 110. The sample 130 is still above and
    // fires nothing, and the 40 after it goes below the falling threshold and so arms the rising
    // event again.
    for (uint64_t sample : {40, 120, 130, 40, 110}) {
        pkts1(sample);
        step_us(1000000);
        EXPECT_EQ(get_int(3, 1, AL_VALUE, 3), sample);
    }
    // Two log entries for five samples. The falling crossing at 40 leaves none, as the alarm has
    // no falling event yet.
    EXPECT_EQ(data_rows(9, 1), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(get_text(9, 2, LG_DESCRIPTION, 1, 1),
              "Alarm(#id=3) rising event!  [Variable=1.3.6.1.2.1.16.1.1.1.5.1;  type=absolute(1); value=120; "
              "threshold=100]\n");
    EXPECT_NE(get_text(9, 2, LG_DESCRIPTION, 1, 2).find(" value=110; threshold=100]"), std::string::npos);
    // risingOrFalling: rising at 120 after 60, falling at 40 after it.
    make_event(2, 2);
    // A valid alarm refuses column writes, so it is put back to underCreation for the change and
    // then made valid again.
    ASSERT_EQ(status(3, 1, 3, RMON_STATUS_UNDER_CREATION), 0u);
    ASSERT_EQ(set_int(3, 1, AL_STARTUP, 3, 3), 0u);
    ASSERT_EQ(set_int(3, 1, AL_FALLING_EVENT, 3, 2), 0u);
    ASSERT_EQ(status(3, 1, 3, RMON_STATUS_VALID), 0u);
    // 60 lies between the thresholds and fires nothing. 120 adds the third entry to event 1, and
    // 40 adds the first to event 2.
    for (uint64_t sample : {60, 120, 40}) {
        pkts1(sample);
        step_us(1000000);
    }
    EXPECT_EQ(data_rows(9, 1).size(), 3u);
    EXPECT_EQ(data_rows(9, 2), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(log.seen("Alarm #3: falling event fired! Event_ID=2\n"));
}

TEST_F(Rmon, DeltaAlarmLogsAndSendsTheTrap) {
    make_event(1, 4);  // log and trap, empty community
    make_event(2, 3, "x");
    // The count is 1000 before the alarm is enabled and becomes its first reference. The sample at
    // 1120 is therefore a delta of 120 and not 1120.
    pkts1(1000);
    make_alarm(3, 2, 1, 100, 50, 1);
    pkts1(1120);
    step_us(1000000);
    EXPECT_EQ(get_int(3, 1, AL_VALUE, 3), 120u);
    EXPECT_EQ(get_text(9, 2, LG_DESCRIPTION, 1, 1),
              "Alarm(#id=3) rising event!  [Variable=1.3.6.1.2.1.16.1.1.1.5.1;  type=delta(2); value=120; "
              "threshold=100]\n");
    EXPECT_NE(get_int(9, 1, EV_LAST_SENT, 1), 0u);
    {
        // The block ends the lock before the clock is stepped again. capture_trap needs the same
        // mutex on the timer thread, so holding it through step_us would keep the drain waiting.
        std::lock_guard<std::mutex> g(g_trap_mu);
        ASSERT_EQ(g_traps.size(), 1u);
        const Trap& t = g_traps[0];
        EXPECT_EQ(t.specific, 1);
        EXPECT_EQ(t.community, "");
        ASSERT_EQ(t.bindings.size(), 5u);
        const uint32_t columns[] = {1, 3, 4, 5, 7};
        // The values are alarm index 3, sample type 2, value 120 and threshold 100. The 0 fills
        // the place of the second binding, which is the variable's identifier and is checked
        // separately.
        const int32_t ints[] = {3, 0, 2, 120, 100};
        for (int i = 0; i < 5; ++i) {
            const rmon_trap_binding& b = t.bindings[size_t(i)];
            // Each binding is named by its alarm column followed by the alarm's index, 3.
            EXPECT_EQ(Oid(b.name, b.name + b.name_len), (Oid{1, 3, 6, 1, 2, 1, 16, 3, 1, 1, columns[i], 3}));
            if (i == 1) {
                EXPECT_EQ(b.type, RMON_ASN_OBJECT_ID);
                EXPECT_EQ(Oid(b.oid, b.oid + b.oid_len), (Oid{1, 3, 6, 1, 2, 1, 16, 1, 1, 1, 5, 1}));
            } else {
                EXPECT_EQ(b.type, RMON_ASN_INTEGER);
                EXPECT_EQ(b.integer, ints[i]);
            }
        }
    }
    // The next rising event goes to event 2's community only.
    ASSERT_EQ(status(3, 1, 3, RMON_STATUS_UNDER_CREATION), 0u);
    ASSERT_EQ(set_int(3, 1, AL_RISING_EVENT, 3, 2), 0u);
    ASSERT_EQ(status(3, 1, 3, RMON_STATUS_VALID), 0u);
    // Enabling the alarm again took 1120 as its reference, so 1130 is a delta of 10 and 1330 one
    // of 200. The first falls below 50 and the second crosses 100.
    pkts1(1130);
    step_us(1000000);  // 10: below
    pkts1(1330);
    step_us(1000000);  // 200: rising
    std::lock_guard<std::mutex> g(g_trap_mu);
    ASSERT_EQ(g_traps.size(), 2u);
    EXPECT_EQ(g_traps[1].community, "x");
    EXPECT_EQ(data_rows(9, 2).size(), 0u) << "a trap-only event keeps no log";
}

TEST_F(Rmon, AlarmIntervalZeroSamplesOnceAndAGoneVariableDeletesTheAlarm) {
    make_event(1, 2);
    pkts1(0);
    make_alarm(4, 1, 1, 10, 5, 1, 0);
    // With interval 0 the one sample is due at the enable itself, so waiting for the timer
    // functions without moving the clock is enough. It reads 0, below the threshold of 10.
    ASSERT_EQ(sal_dpc_drain(), 0);
    EXPECT_FALSE(log.seen("Alarm #4: rising event fired! Event_ID=1\n"));
    pkts1(30);
    // Twenty seconds pass with the count at 30, above the threshold. The value still reads 0, so
    // no second sample was taken.
    step_us(10000000);
    step_us(10000000);
    EXPECT_EQ(get_int(3, 1, AL_VALUE, 4), 0u) << "sampled once, right after the enable";
    // An alarm watching a bucket that is recycled goes at its next sample.
    ASSERT_EQ(status(2, 1, 5, RMON_STATUS_VALID), 0u);
    step_us(1800000000);
    ASSERT_EQ(data_rows(2, 5), (std::vector<uint32_t>{1}));
    ASSERT_EQ(status(3, 1, 6, RMON_STATUS_CREATE_REQUEST), 0u);
    ASSERT_EQ(set_int(3, 1, AL_INTERVAL, 6, 1), 0u);
    // The variable is column 6 of bucket 1 of history row 5. A data row takes two indexes, so the
    // identifier has 13 numbers instead of 12.
    ASSERT_EQ(set_oid(3, 1, AL_VARIABLE, 6, {1, 3, 6, 1, 2, 1, 16, 2, 2, 1, 6, 5, 1}), 0u);
    ASSERT_EQ(status(3, 1, 6, RMON_STATUS_VALID), 0u);
    step_us(1000000);
    uint32_t err = 0;
    // While the bucket exists the alarm survives its samples, which makes the deletion below the
    // effect of the missing bucket.
    EXPECT_EQ(get_int(3, 1, AL_STATUS, 6, 0, &err), 1u);
    // Disabling the history row deletes its buckets. The alarm itself is not touched by that; it
    // goes at its next sample, when its variable is no longer found.
    ASSERT_EQ(status(2, 1, 5, RMON_STATUS_UNDER_CREATION), 0u);
    step_us(1000000);
    EXPECT_EQ(get_int(3, 1, AL_STATUS, 6, 0, &err), ~0u);
    EXPECT_TRUE(log.seen("Alarm table entry deleted, index=6\n"));
}

TEST_F(Rmon, ReclaimAgesThenDeletesAbandonedRows) {
    make_event(9, 2);
    // All three alarms are left underCreation. Alarm 1 has a plain owner, alarm 2 an owner that
    // begins with monitor, and alarm 3 a plain owner but is read between the passes.
    for (uint32_t i : {1u, 2u, 3u}) ASSERT_EQ(status(3, 1, i, RMON_STATUS_CREATE_REQUEST), 0u);
    ASSERT_EQ(set_text(3, 1, AL_OWNER, 1, "x"), 0u);
    ASSERT_EQ(set_text(3, 1, AL_OWNER, 2, "monitorX"), 0u);
    ASSERT_EQ(set_text(3, 1, AL_OWNER, 3, "x"), 0u);
    ASSERT_EQ(status(9, 1, 8, RMON_STATUS_CREATE_REQUEST), 0u);
    // Alarm 3 refers to event 8, which is abandoned too, and to event 9, which is valid. The first
    // reference must be cleared when its event goes, and the second kept.
    ASSERT_EQ(set_int(3, 1, AL_RISING_EVENT, 3, 8), 0u);
    ASSERT_EQ(set_int(3, 1, AL_FALLING_EVENT, 3, 9), 0u);
    // A first pass marks a row's age and deletes nothing; the row goes at the next pass if it was
    // not read in between.
    rmon_reclaim_pass();
    EXPECT_TRUE(log.seen("Reclaiming set age!tid=1,row_id=1\n"));
    get_int(3, 1, AL_OWNER, 3);  // read between the passes
    rmon_reclaim_pass();
    uint32_t err = 0;
    EXPECT_EQ(get_int(3, 1, AL_STATUS, 1, 0, &err), ~0u) << "gone after two passes";
    EXPECT_TRUE(log.seen("Reclaiming entry!gid=3,tid:1,row_id=1\n"));
    EXPECT_EQ(get_int(3, 1, AL_STATUS, 2, 0, &err), 3u) << "a monitor row stays";
    EXPECT_EQ(get_int(3, 1, AL_STATUS, 3, 0, &err), 3u) << "a row read between the passes stays";
    EXPECT_EQ(get_int(9, 1, EV_STATUS, 8, 0, &err), ~0u);
    EXPECT_EQ(get_int(3, 1, AL_RISING_EVENT, 3), 0u) << "the reclaimed event is forgotten";
    EXPECT_EQ(get_int(3, 1, AL_FALLING_EVENT, 3), 9u);
    EXPECT_TRUE(log.seen("alarm entry id=3, alarmRisingEventIndex been reset!\n"));
    // Three passes in a row with no reads between them, so it is the owner and not a recent read
    // that keeps alarm 2 and the fixed rows.
    for (int i = 0; i < 3; ++i) rmon_reclaim_pass();
    EXPECT_EQ(get_int(3, 1, AL_STATUS, 2, 0, &err), 3u);
    EXPECT_EQ(get_int(1, 1, ES_STATUS, 1, 0, &err), 3u) << "the fixed rows are owned by monitor";
    EXPECT_EQ(get_int(9, 1, EV_STATUS, 9, 0, &err), 1u) << "valid rows are never reclaimed";
}

TEST_F(Rmon, SearchesAndGetNext) {
    for (uint32_t i : {4u, 9u}) ASSERT_EQ(status(3, 1, i, RMON_STATUS_CREATE_REQUEST), 0u);
    // GETNEXT from the bare column returns the first alarm.
    uint32_t name[RMONPROBE_OID_BUF] = {1, 3, 6, 1, 2, 1, 16, 3, 1, 1, 12};
    // The length of 11 ends the name at the column, with no index, so the search starts before the
    // first row.
    uint16_t len = 11;
    uint32_t word = 0;
    oid_val v{RMON_ASN_INTEGER, 4, &word};
    uint32_t err = 0;
    rmonprobe_var_get(3, 1, AL_STATUS, name, &len, &v, 0, &err);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(len, 12);
    EXPECT_EQ(name[11], 4u);
    // The previous call left index 4 in the name, and the search goes on from there to 9.
    rmonprobe_var_get(3, 1, AL_STATUS, name, &len, &v, 0, &err);
    EXPECT_EQ(name[11], 9u);
    // After the last alarm there is no next row in the column. The error is reported, and the name
    // is moved on to column 13, index 1, where a walk can continue.
    rmonprobe_var_get(3, 1, AL_STATUS, name, &len, &v, 0, &err);
    EXPECT_EQ(err, RMON_ERR_NOSUCHNAME);
    EXPECT_EQ(name[10], 13u);
    EXPECT_EQ(name[11], 1u);
    // Object identifiers too short or too long.
    uint32_t oid[14] = {1, 3, 6, 1, 2, 1, 16, 3, 1, 1, 12, 4, 0, 0};
    // The 7 shows whether found is written: with 8 numbers the search leaves it alone, and with 14
    // it sets it to 0. Both return no row.
    int found = 7;
    uint16_t l8 = 8, l14 = 14;
    EXPECT_EQ(rmon_idx_oid_var_search(1, oid, &l8, 14, &found), nullptr);
    EXPECT_EQ(found, 7);
    EXPECT_EQ(rmon_idx_oid_var_search(0, oid, &l14, 14, &found), nullptr);
    EXPECT_EQ(found, 0);
    // Not exact from index 0: the first row; from the last: none.
    EXPECT_EQ(rmon_row_index(rmon_idx_row_search(0, 3, 1, 0, 0)), 4u);
    EXPECT_EQ(rmon_idx_row_search(0, 3, 1, 9, 0), nullptr);
    // Data numbers count on and wrap to 1.
    rmon_table* lt = rmon_mibtree[RMON_LOG];
    EXPECT_EQ(rmon_idx_data_next(lt, 3), 1u);
    EXPECT_EQ(rmon_idx_data_next(lt, 3), 2u);
    // The counter is placed near the top of its range. 0xFFFFFFFE is still given out, 0xFFFFFFFF
    // is skipped, and the numbers start again at 1, so 0 is not used as an index.
    lt->aux_info->next_index = 0xFFFFFFFEu;
    EXPECT_EQ(rmon_idx_data_next(lt, 3), 0xFFFFFFFEu);
    EXPECT_EQ(rmon_idx_data_next(lt, 3), 1u);
    // Each control row has its own counter, so row 2 starts at 1 whatever row 3 has reached.
    EXPECT_EQ(rmon_idx_data_next(lt, 2), 1u);
}

TEST_F(Rmon, ChannelServersAndApplicationCalls) {
    ASSERT_EQ(status(3, 1, 7, RMON_STATUS_CREATE_REQUEST), 0u);
    // A write through the channel: check, then commit.
    const uint32_t owner_name[] = {1, 3, 6, 1, 2, 1, 16, 3, 1, 1, 11, 7};
    char owner[] = "ops";
    oid_val val{RMON_ASN_OCTET_STR, 3, owner};
    uint32_t err = 99;
    int result = 99;
    // The same request is used for both steps, with its kind changed in between. The return value
    // tells whether the request was carried out, and the error word tells what the probe answered.
    rmonprobe_snmpop_write w{RMONPROBE_KIND_CHECK, owner_name, 12, &val, &err, &result};
    EXPECT_EQ(rmonprobe_snmpop_set_callback(0, 6, &w, nullptr), 0);
    EXPECT_EQ(err, 0u);
    w.kind = RMONPROBE_KIND_COMMIT;
    EXPECT_EQ(rmonprobe_snmpop_set_callback(0, 6, &w, nullptr), 0);
    EXPECT_EQ(get_text(3, 1, AL_OWNER, 7), "ops");
    w.value = nullptr;
    EXPECT_EQ(rmonprobe_snmpop_set_callback(0, 6, &w, nullptr), 1) << "no value: nothing done";
    EXPECT_EQ(rmonprobe_snmpop_set_callback(0, 6, nullptr, nullptr), 1);
    // A read through the channel, bounded by the module's capacity.
    const uint32_t var_name[] = {1, 3, 6, 1, 2, 1, 16, 3, 1, 1, 11};
    uint32_t buf[RMONPROBE_OID_BUF] = {1, 3, 6, 1, 2, 1, 16, 3, 1, 1, 11, 7};
    uint16_t len = 12;
    char text[512] = {};
    oid_val out{RMON_ASN_OCTET_STR, 512, text};
    // The request refers to the value through this pointer, so pointing it at another value later
    // changes the request without building a new one.
    oid_val* outp = &out;
    uint32_t exc = 99;
    rmonprobe_snmpop_read r{var_name, 11, buf, &len, 1, &outp, &exc, &result};
    EXPECT_EQ(rmonprobe_snmpop_get_callback(0, 5, &r, nullptr), 0);
    EXPECT_EQ(std::string(text, out.length), "ops");
    char tiny[2] = {};
    oid_val small{RMON_ASN_OCTET_STR, 2, tiny};
    outp = &small;
    // The owner is three bytes and the room is two. The call returns 1, and the untouched first
    // byte shows that no shortened value was written.
    EXPECT_EQ(rmonprobe_snmpop_get_callback(0, 5, &r, nullptr), 1) << "a value beyond the capacity";
    EXPECT_EQ(tiny[0], 0);
    // The status function's steps (action 4 on a missing row 11).
    struct Case {
        int action;
        uint32_t index;
        int result;
    };
    // The cases run in order on one row: it is missing, 2 creates it, a second 2 is refused, and 4
    // deletes it, so that 3 then finds nothing. Actions 0 and 6 return 0 even though the row is
    // gone.
    const Case cases[] = {
        {4, 11, RMON_ERR_NOCREATION}, {2, 11, 0}, {2, 11, RMON_ERR_WRONGVALUE}, {1, 11, 0},
        {5, 11, 0},                   {4, 11, 0}, {3, 11, RMON_ERR_NOCREATION}, {0, 11, 0},
        {6, 11, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rmon_row_status_set(9, 1, c.index, c.action), c.result) << c.action;
    // Row 3 started underCreation, and after action 5 it reads as valid.
    EXPECT_EQ(rmon_row_status_set(1, 1, 3, 5), 0);
    EXPECT_EQ(get_int(1, 1, ES_STATUS, 3), 1u);
}

TEST_F(Rmon, ItemKeepsRowsAcrossARestart) {
    ASSERT_EQ(status(1, 1, 2, RMON_STATUS_VALID), 0u);
    ASSERT_EQ(set_int(2, 1, HC_INTERVAL, 30, 60), 0u);
    ASSERT_EQ(set_text(2, 1, HC_OWNER, 30, "monitor2"), 0u);
    ASSERT_EQ(status(2, 1, 30, RMON_STATUS_VALID), 0u);
    make_event(12, 4, "trapc");
    // The event is already valid, so its owner can no longer be written and the saved row keeps
    // the one it had.
    ASSERT_EQ(set_text(9, 1, EV_OWNER, 12, "o"), RMON_ERR_NOCREATION);
    make_alarm(5, 2, 3, 1000, 10, 12, 30);
    // A row left underCreation is saved as well, and it must come back unfinished and not as a
    // valid one.
    ASSERT_EQ(status(3, 1, 6, RMON_STATUS_CREATE_REQUEST), 0u);
    ASSERT_EQ(set_text(3, 1, AL_OWNER, 6, "half done"), 0u);
    // The count operation needs no medium. A complete load must return this same number.
    const int limit = rmon_serializer(SERIALIZE_OP_COUNT, nullptr);
    const std::string saved = save_rmon_text();
    ASSERT_FALSE(saved.empty());
    EXPECT_LT(saved.size(), 4000u) << "only the rows in use take room";

    // The reset stands in for a restart: the created rows are gone and history row 30 has its 3600
    // seconds back, so what is found after the load must come from the text.
    rmonprobe_tables_reset();
    uint32_t err = 0;
    EXPECT_EQ(get_int(3, 1, AL_STATUS, 5, 0, &err), ~0u);
    EXPECT_EQ(get_int(1, 1, ES_STATUS, 2), 3u);
    EXPECT_EQ(get_int(2, 1, HC_INTERVAL, 30), 3600u);

    ASSERT_EQ(load_rmon_text(saved), limit);
    EXPECT_EQ(get_int(1, 1, ES_STATUS, 2), 1u);
    // Row 3 was not enabled before the save, so the load must leave it underCreation.
    EXPECT_EQ(get_int(1, 1, ES_STATUS, 3), 3u);
    EXPECT_EQ(get_int(2, 1, HC_STATUS, 30), 1u);
    EXPECT_EQ(get_int(2, 1, HC_INTERVAL, 30), 60u);
    EXPECT_EQ(get_text(2, 1, HC_OWNER, 30), "monitor2");
    EXPECT_EQ(get_int(9, 1, EV_STATUS, 12), 1u);
    EXPECT_EQ(get_int(9, 1, EV_TYPE, 12), 4u);
    EXPECT_EQ(get_text(9, 1, EV_COMMUNITY, 12), "trapc");
    EXPECT_EQ(get_int(3, 1, AL_STATUS, 5), 1u);
    EXPECT_EQ(get_int(3, 1, AL_INTERVAL, 5), 30u);
    EXPECT_EQ(get_int(3, 1, AL_SAMPLE_TYPE, 5), 2u);
    EXPECT_EQ(get_int(3, 1, AL_STARTUP, 5), 3u);
    EXPECT_EQ(get_int(3, 1, AL_RISING, 5), 1000u);
    EXPECT_EQ(get_int(3, 1, AL_RISING_EVENT, 5), 12u);
    EXPECT_EQ(get_oid(3, 1, AL_VARIABLE, 5), (Oid{1, 3, 6, 1, 2, 1, 16, 1, 1, 1, 5, 1}));
    EXPECT_EQ(get_int(3, 1, AL_STATUS, 6), 3u);
    EXPECT_EQ(get_text(3, 1, AL_OWNER, 6), "half done");
    EXPECT_EQ(save_rmon_text(), saved) << "a second save gives the same image";
    // A stored text that is not whole hexadecimal is refused before any
    // row is touched.
    for (const std::string& bad : {saved + "0", saved.substr(0, 10) + "zz" + saved.substr(12)}) {
        rmonprobe_tables_reset();
        EXPECT_EQ(load_rmon_text(bad), -1);
        // The saved interval is 60. Reading 3600 shows that not even the rows before the bad place
        // were loaded.
        EXPECT_EQ(get_int(2, 1, HC_INTERVAL, 30), 3600u);
    }
}

TEST_F(Rmon, ResetReturnsTheTablesToStartUp) {
    make_event(1, 2);
    make_alarm(2, 1, 1, 5, 1, 1);
    ASSERT_EQ(status(2, 1, 4, RMON_STATUS_VALID), 0u);
    // One interval gives history row 4 a bucket, so the reset has data to remove and a running
    // timer to stop.
    step_us(1800000000);
    ASSERT_EQ(data_rows(2, 4).size(), 1u);
    ASSERT_EQ(status(1, 1, 4, RMON_STATUS_VALID), 0u);
    rmonprobe_tables_reset();
    EXPECT_TRUE(log.seen("Reset RMON table Finished."));
    uint32_t err = 0;
    EXPECT_EQ(get_int(3, 1, AL_STATUS, 2, 0, &err), ~0u);
    EXPECT_EQ(get_int(9, 1, EV_STATUS, 1, 0, &err), ~0u);
    EXPECT_EQ(data_rows(9, 1).size(), 0u);
    // The fixed rows are not deleted but go back to underCreation, while the alarm and the event
    // disappear.
    EXPECT_EQ(get_int(2, 1, HC_STATUS, 4), 3u);
    EXPECT_TRUE(data_rows(2, 4).empty());
    EXPECT_EQ(get_int(1, 1, ES_STATUS, 4), 3u);
    // Another full interval without a bucket shows that the sampling timer from before the reset
    // is gone.
    step_us(1800000000);
    EXPECT_TRUE(data_rows(2, 4).empty());
}

}  // namespace
