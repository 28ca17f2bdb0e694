#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "platform/clock.h"
#include "tests/support/test_board.h"

namespace {

struct Msg {
    std::string logger;
    int level;
    uint32_t module;
    uint32_t time;
    std::string text;
};
std::vector<Msg> g_msgs;

// A logger that records what it is given; the kinds' own loggers plug in
// the same way.
struct test_logger {
    logger base;
    const char* kind;
    log_mask_hook_t hook;
};

test_logger* self_of(logger* l) { return reinterpret_cast<test_logger*>(l); }

const char* tl_name(logger* l) { return self_of(l)->kind; }
uint32_t tl_caps(logger*) { return 0; }
void tl_set_mask(uint32_t mask, logger* l) {
    l->mask = mask;
    if (self_of(l)->hook) self_of(l)->hook();
}
uint32_t tl_get_mask(logger* l) { return l->mask; }
void tl_write(int level, uint32_t module, uint32_t time, const char* text, logger* l) {
    g_msgs.push_back({self_of(l)->kind, level, module, time, text});
}
void tl_clear(logger*) {}
int tl_info(uint32_t* first, logger*) {
    *first = 0;
    return 0;
}
int tl_read(log_record*, char*, int, logger*) { return 0; }
void tl_set_hook(log_mask_hook_t hook, logger* l) { self_of(l)->hook = hook; }

test_logger make_logger(const char* kind, uint32_t mask) {
    test_logger t{};
    t.base = logger{tl_name, tl_caps, tl_set_mask, tl_get_mask, tl_write, tl_clear, tl_info, tl_read, tl_set_hook, mask};
    t.kind = kind;
    return t;
}

class Log : public ::testing::Test {
protected:
    void SetUp() override {
        g_msgs.clear();
        log_core_init();
        ASSERT_EQ(log_register(&console.base), 1);
        ASSERT_EQ(log_register(&ram.base), 1);
    }
    void TearDown() override { log_core_destroy(); }
    std::vector<std::string> receivers() const {
        std::vector<std::string> r;
        for (const auto& m : g_msgs) r.push_back(m.logger);
        return r;
    }
    testsupport::TestBoard tb;
    test_logger console = make_logger("CONSOLE", 0x3);
    test_logger ram = make_logger("RAM", 0x7);
};

using Names = std::vector<std::string>;

TEST_F(Log, MessageReachesOnlyLoggersWhoseMaskHasItsLevel) {
    struct Case {
        int level;
        Names want;
    } cases[] = {
        {LOG_LEVEL_ERROR, {"CONSOLE", "RAM"}},
        {LOG_LEVEL_WARNING, {"CONSOLE", "RAM"}},
        {LOG_LEVEL_INFO, {"RAM"}},
        {LOG_LEVEL_DEBUG, {}},
        {LOG_LEVEL_LOCAL4, {}},
    };
    EXPECT_EQ(log_core_mask(), 0x7u);
    for (const auto& c : cases) {
        g_msgs.clear();
        log_printf(c.level, 34, "event %d", c.level);
        EXPECT_EQ(receivers(), c.want) << c.level;
        for (const auto& m : g_msgs) EXPECT_EQ(m.text, "event " + std::to_string(c.level));
        g_msgs.clear();
        log_text(c.level, 34, "plain");
        EXPECT_EQ(receivers(), c.want) << c.level;
    }
}

TEST_F(Log, NothingIsFormattedWhenNoLoggerWantsTheLevel) {
    // Formatting this argument would read an invalid address.
    log_printf(LOG_LEVEL_DEBUG, 34, "%s", reinterpret_cast<const char*>(1));
    EXPECT_TRUE(g_msgs.empty());
}

TEST_F(Log, LevelsAboveSevenCountAsLocal4) {
    console.base.set_mask(0x80, &console.base);
    EXPECT_EQ(log_core_mask(), 0x87u) << "set_mask runs the core's hook";
    log_printf(9, 34, "x");
    log_text(-1, 34, "y");
    ASSERT_EQ(g_msgs.size(), 2u);
    EXPECT_EQ(g_msgs[0].level, 7);
    EXPECT_EQ(g_msgs[1].level, 7);
    EXPECT_STREQ(log_level_name(9), "LOCAL4");
}

TEST_F(Log, CoreEntriesClampLevelsToThirtyOne) {
    console.base.set_mask(0x80000020, &console.base);
    struct Case {
        uint32_t level;
        int want;
    } cases[] = {{5, 5}, {40, 31}, {255, 31}, {0x105, 5}, {31, 31}};
    for (const auto& c : cases) {
        g_msgs.clear();
        // A text of its own each time: a repeated line would only be counted.
        log_core_write(c.level, 1, ("t" + std::to_string(c.level)).c_str());
        ASSERT_EQ(g_msgs.size(), 1u) << c.level;
        EXPECT_EQ(g_msgs[0].level, c.want) << c.level;
    }
}

TEST_F(Log, LongMessagesAreCutTo1023Characters) {
    std::string big(2000, 'a');
    log_printf(LOG_LEVEL_ERROR, 34, "%s", big.c_str());
    ASSERT_EQ(g_msgs.size(), 2u);
    EXPECT_EQ(g_msgs[0].text, std::string(1023, 'a'));
}

TEST_F(Log, ModuleNumbersAreKeptAndNamesClamp) {
    log_text(LOG_LEVEL_ERROR, 200, "m");
    ASSERT_FALSE(g_msgs.empty());
    EXPECT_EQ(g_msgs[0].module, 200u);
    struct Case {
        uint32_t module;
        const char* name;
    } cases[] = {{0, "PCI"},   {16, "(Others)"}, {31, "STK"},      {32, "None"},      {33, "GENERAL"},
                 {34, "SYSTEM"}, {39, "PERSISTENCE"}, {51, "VLAN"}, {67, "LOCKPORT"}, {68, "LOCKPORT"},
                 {200, "LOCKPORT"}, {0xffffffffu, "LOCKPORT"}};
    for (const auto& c : cases) EXPECT_STREQ(log_module_name(c.module), c.name) << c.module;
    const char* levels[] = {"ERROR", "WARNING", "INFO", "DEBUG", "LOCAL1", "LOCAL2", "LOCAL3", "LOCAL4"};
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(log_level_name(i), levels[i]);
}

TEST_F(Log, EveryLoggerGetsTheCalendarTimeInRegistrationOrder) {
    plat_calendar_set(1200000000);
    log_text(LOG_LEVEL_ERROR, 33, "t");
    ASSERT_EQ(receivers(), (Names{"CONSOLE", "RAM"}));
    for (const auto& m : g_msgs) EXPECT_EQ(m.time, 1200000000u);
}

TEST_F(Log, UnregisterRecomputesTheUnionAndIgnoresStrangers) {
    test_logger stranger = make_logger("SYSLOG", 0xff);
    log_unregister(&stranger.base);
    EXPECT_EQ(log_core_mask(), 0x7u);
    log_unregister(&ram.base);
    EXPECT_EQ(log_core_mask(), 0x3u);
    log_text(LOG_LEVEL_ERROR, 34, "e");
    EXPECT_EQ(receivers(), (Names{"CONSOLE"}));
    EXPECT_EQ(log_register(nullptr), 0);
}

TEST_F(Log, NothingHappensWithoutTheCore) {
    log_core_destroy();
    log_text(LOG_LEVEL_ERROR, 34, "lost");
    log_printf(LOG_LEVEL_ERROR, 34, "lost %d", 1);
    EXPECT_TRUE(g_msgs.empty());
    EXPECT_EQ(log_register(&console.base), 0);
    log_core_init();
    EXPECT_EQ(log_core_mask(), 0u) << "a new core starts with no loggers";
}

// A burst of the same line reaches the loggers once; its count follows as a
// line of its own, at the line's level and module, when another line comes.
TEST_F(Log, ABurstOfTheSameLineIsWrittenAFewTimesThenCounted) {
    for (int i = 0; i < 1000; ++i) log_text(LOG_LEVEL_WARNING, 44, "refused");
    std::vector<std::string> written;
    for (const auto& m : g_msgs)
        if (m.logger == "RAM") written.push_back(m.text);
    EXPECT_EQ(written, Names(20, "refused"));
    g_msgs.clear();
    // Another level, module or text is another line.
    log_text(LOG_LEVEL_ERROR, 44, "refused");
    log_text(LOG_LEVEL_ERROR, 42, "refused");
    log_printf(LOG_LEVEL_ERROR, 42, "refused %d", 2);
    log_printf(LOG_LEVEL_ERROR, 42, "refused %d", 2);
    log_text(LOG_LEVEL_INFO, 42, "other");
    std::vector<std::string> got;
    for (const auto& m : g_msgs)
        if (m.logger == "RAM") got.push_back(std::to_string(m.level) + " " + std::to_string(m.module) + " " + m.text);
    EXPECT_EQ(got, (Names{"1 44 last message repeated 980 times", "0 44 refused", "0 42 refused", "0 42 refused 2",
                          "0 42 refused 2", "2 42 other"}));
    // A level that no logger wants is not a line: it neither ends nor joins
    // a burst.
    g_msgs.clear();
    for (int i = 0; i < 25; ++i) {
        log_text(LOG_LEVEL_INFO, 42, "other");
        log_text(LOG_LEVEL_DEBUG, 42, "unwanted");
    }
    log_text(LOG_LEVEL_ERROR, 42, "next");
    std::vector<std::string> ram;
    for (const auto& m : g_msgs)
        if (m.logger == "RAM") ram.push_back(m.text);
    Names want(19, "other");  // the 20th of the window was written above
    want.push_back("last message repeated 6 times");
    want.push_back("next");
    EXPECT_EQ(ram, want);
}

// Under a steady stream of the same line it is written with its count once
// per 30 s of firmware time, so the stream still shows and stays bounded;
// a line that comes seldom is written as itself.
TEST_F(Log, ASteadyStreamOfOneLineShowsItsCountOncePerWindow) {
    log_text(LOG_LEVEL_ERROR, 44, "refused");
    for (int second = 1; second <= 95; ++second) {
        tb.advance_ticks(100);
        for (int i = 0; i < 10; ++i) log_text(LOG_LEVEL_ERROR, 44, "refused");
    }
    log_text(LOG_LEVEL_ERROR, 44, "end");
    // Four windows (0, 30, 60, 90 s): each writes the line 20 times, and
    // the three that end write their count; nothing is lost.
    int lines = 0, counts = 0, total = 0;
    for (const auto& m : g_msgs) {
        if (m.logger != "RAM") continue;
        unsigned n = 0;
        if (m.text == "refused") {
            ++lines;
            ++total;
        } else if (std::sscanf(m.text.c_str(), "last message repeated %u times", &n) == 1) {
            ++counts;
            total += int(n);
        }
    }
    EXPECT_EQ(lines, 80);
    EXPECT_EQ(counts, 4);
    EXPECT_EQ(total, 951);
    g_msgs.clear();
    std::vector<std::string> ram;
    for (int i = 0; i < 3; ++i) {
        tb.advance_ticks(3100);
        log_text(LOG_LEVEL_ERROR, 44, "seldom");
    }
    for (const auto& m : g_msgs)
        if (m.logger == "RAM") ram.push_back(m.text);
    EXPECT_EQ(ram, (Names{"seldom", "seldom", "seldom"}));
}

// Threads that log the same line at once: every one is counted, none lost.
TEST_F(Log, RepeatsFromManyThreadsAreAllCounted) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) log_text(LOG_LEVEL_ERROR, 44, "refused");
        });
    for (auto& t : threads) t.join();
    log_text(LOG_LEVEL_ERROR, 44, "done");
    int total = 0;
    for (const auto& m : g_msgs) {
        if (m.logger != "RAM") continue;
        unsigned n = 0;
        if (m.text == "refused") ++total;
        else if (std::sscanf(m.text.c_str(), "last message repeated %u times", &n) == 1) total += int(n);
    }
    EXPECT_EQ(total, 2000);
    EXPECT_EQ(g_msgs.back().text, "done");
}

// Lines that differ (two refused addresses in turn) pass the repeat fold;
// together they are still bounded: a burst, then LOG_LINES_PER_S a second
// of firmware time and one count a second of those held back, at the most
// severe level among them, so every line is either written or counted.
TEST_F(Log, LinesThatDifferAreBoundedInAllAndTheRestCounted) {
    auto flood = [](int n) {
        for (int i = 0; i < n; ++i)
            log_printf(LOG_LEVEL_WARNING, 44, "Telnet login from 10.0.0.%d refused", 1 + i % 2);
    };
    struct Tally {
        int lines = 0, counted = 0, summaries = 0;
    };
    auto tally = [](const std::string& who) {
        Tally t;
        for (const auto& m : g_msgs) {
            if (m.logger != who) continue;
            unsigned n = 0;
            if (std::sscanf(m.text.c_str(), "%u log messages suppressed: too many at once", &n) == 1) {
                EXPECT_EQ(m.level, LOG_LEVEL_WARNING) << m.text;
                EXPECT_EQ(m.module, LOG_MODULE_SYSTEM) << m.text;
                ++t.summaries;
                t.counted += int(n);
            } else {
                ++t.lines;
            }
        }
        return t;
    };
    flood(5000);
    Tally t = tally("CONSOLE");
    EXPECT_EQ(t.lines, int(LOG_BURST_LINES));
    EXPECT_EQ(t.summaries, 0);
    // A minute of flood, 2,000 lines in every second: each second writes
    // its share and one count.
    int logged = 5000;
    for (int second = 1; second <= 60; ++second) {
        g_msgs.clear();
        tb.advance_ticks(100);
        flood(2000);
        logged += 2000;
        Tally s = tally("CONSOLE");
        EXPECT_EQ(s.lines, int(LOG_LINES_PER_S)) << second;
        EXPECT_EQ(s.summaries, 1) << second;
        t.lines += s.lines;
        t.counted += s.counted;
    }
    // Quiet until the burst is back: the count of the last second's rest
    // comes first, and at a warning's level also where only warnings go;
    // a user's commands are written again as they come.
    g_msgs.clear();
    tb.advance_ticks(100 * (LOG_BURST_LINES / LOG_LINES_PER_S));
    for (int i = 0; i < 200; ++i) log_printf(LOG_LEVEL_INFO, 34, "save %d", i);
    ASSERT_FALSE(g_msgs.empty());
    Tally end = tally("RAM");
    EXPECT_EQ(end.summaries, 1);
    EXPECT_EQ(end.lines, 200);
    EXPECT_EQ(t.lines + t.counted + end.counted, logged) << "every line written or counted";
    EXPECT_EQ(tally("CONSOLE").summaries, 1);
}

// Debug output a user switched on draws on a budget of its own: a flood of
// it leaves the warnings' budget whole, and its count goes only where
// debug lines go.
TEST_F(Log, DebugLinesDrawOnABudgetOfTheirOwn) {
    ram.base.set_mask(0xf, &ram.base);
    for (uint32_t i = 0; i < 2 * LOG_DEBUG_BURST_LINES; ++i) log_printf(LOG_LEVEL_DEBUG, 48, "query %u", i % 2);
    EXPECT_EQ(g_msgs.size(), size_t(LOG_DEBUG_BURST_LINES));
    g_msgs.clear();
    log_text(LOG_LEVEL_WARNING, 44, "refused");
    EXPECT_EQ(receivers(), (Names{"CONSOLE", "RAM"}));
    g_msgs.clear();
    tb.advance_ticks(100);
    log_text(LOG_LEVEL_DEBUG, 48, "query 2");
    ASSERT_EQ(receivers(), (Names{"RAM", "RAM"}));
    EXPECT_EQ(g_msgs[0].text, std::to_string(LOG_DEBUG_BURST_LINES) + " log messages suppressed: too many at once");
    EXPECT_EQ(g_msgs[0].level, LOG_LEVEL_DEBUG);
}

}  // namespace

namespace {

// What is logged before the core exists (NVRAM is read first) reaches the
// loggers once they are registered and the early messages are replayed:
// errors and warnings, to every logger whatever its mask (none may be
// loaded yet), once.
TEST_F(Log, MessagesBeforeTheCoreAreReplayedToTheLoggers) {
    log_core_destroy();
    log_core_init();
    log_core_replay_early();  // with no logger: whatever earlier tests left goes
    log_core_destroy();
    log_printf(LOG_LEVEL_ERROR, 39, "NVRAM header %s", "missing");
    log_text(LOG_LEVEL_WARNING, 39, "early warning");
    log_text(LOG_LEVEL_INFO, 34, "early chatter is not kept");
    EXPECT_TRUE(g_msgs.empty());
    log_core_init();
    console.base.mask = 0;
    ASSERT_EQ(log_register(&console.base), 1);
    ASSERT_EQ(log_register(&ram.base), 1);
    log_core_replay_early();
    EXPECT_EQ(receivers(), (Names{"CONSOLE", "RAM", "CONSOLE", "RAM"}));
    ASSERT_EQ(g_msgs.size(), 4u);
    EXPECT_EQ(g_msgs[0].text, "NVRAM header missing");
    EXPECT_EQ(g_msgs[0].level, 0);
    EXPECT_EQ(g_msgs[0].module, 39u);
    EXPECT_EQ(g_msgs[3].text, "early warning");
    g_msgs.clear();
    log_core_replay_early();
    EXPECT_TRUE(g_msgs.empty()) << "replayed once";
}

}  // namespace
