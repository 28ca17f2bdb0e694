// Time, time zones and the SNTP client. The clock is the board's own (the
// host's is never touched); SNTP servers run in a network namespace of the
// test's own: a scripted responder for exact answers and the RFC 4330
// checks, chrony (-x: it never sets the host's clock) as the real peer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "netservices/datetime.h"
#include "netservices/net_util.h"
#include "platform/clock.h"
#include "tests/core/log_capture.h"
#include "tests/support/test_board.h"
#include "tests/system/netns_host.h"

namespace {

constexpr int64_t NTP_DELTA = 2208988800;
// 1 January 2007 00:00:00, where start-up puts the clock.
constexpr int64_t BOOT_CLOCK = 1167609600;
// A time no answer of these tests carries: 1 January 2030.
constexpr int64_t FORGED_TIME = 1893456000;

std::once_flag g_init_once;

class Time : public ::testing::Test {
protected:
    void SetUp() override {
        plat_clock_set_scale(0);
        std::call_once(g_init_once, [] { datetime_init(); });
        timezone_reset();  // an earlier test may have selected a zone
        plat_calendar_set(BOOT_CLOCK);
    }
    void TearDown() override { plat_clock_set_scale(1); }
    logtest::Capture log_;
};

TEST_F(Time, ZoneTableRowsAndOffsets) {
    EXPECT_EQ(timezone_count(), 75);
    const struct {
        int row;
        int32_t offset;
        const char* name;
    } cases[] = {
        {0, -43200, "(GMT-12:00) International Date Line West"},
        {18, -12600, "(GMT-03:30) Newfoundland"},
        {25, 0, "(GMT)       Casablanca, Monrovia"},
        {26, 0, "(GMT)       Greenwich Mean Time : Dublin, Edinburg, Lisbon, London"},
        {48, 19800, "(GMT+05:30) Chennai, Kolkata, Mumbai, New Delhi"},
        {49, 20700, "(GMT+05:45) Kathmandu"},
        {74, 46800, "(GMT+13:00) Nuku'alofa"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timezone_table_offset_get(c.row), c.offset) << c.row;
        EXPECT_STREQ(timezone_name_get(c.row), c.name);
    }
    EXPECT_EQ(timezone_name_get(75), nullptr);
    EXPECT_EQ(timezone_table_offset_get(75), 0);
    EXPECT_EQ(timezone_set(75), -1);
}

TEST_F(Time, ZoneChangesMoveTheClockAndAreLogged) {
    ASSERT_EQ(timezone_set(48), 0);
    const int64_t at48 = plat_calendar_get();
    ASSERT_EQ(timezone_set(27), 0);
    EXPECT_EQ(plat_calendar_get() - at48, -16200);
    EXPECT_EQ(log_.count("Timezone set to (GMT+05:30) Chennai, Kolkata, Mumbai, New Delhi"), 1);
    EXPECT_EQ(log_.count("Timezone difference set to 19800 seconds"), 1);
    EXPECT_EQ(log_.count("Timezone set to (GMT+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"), 1);
    EXPECT_EQ(log_.count("Timezone difference set to 3600 seconds"), 1);
    EXPECT_EQ(timezone_get(), 27u);
    // The same zone again is logged and changes nothing else.
    const int64_t before = plat_calendar_get();
    const size_t records = log_.snapshot().size();
    ASSERT_EQ(timezone_set(27), 0);
    EXPECT_EQ(plat_calendar_get(), before);
    auto after = log_.snapshot();
    ASSERT_EQ(after.size(), records + 1);
    EXPECT_EQ(after.back().text, "Timezone set to (GMT+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna");
}

TEST_F(Time, DaylightSavingAddsAnHour) {
    const int64_t t0 = plat_calendar_get();
    ASSERT_EQ(daylight_saving_set(1), 0);
    EXPECT_EQ(plat_calendar_get() - t0, 3600);
    ASSERT_EQ(daylight_saving_set(7), 0);  // on already
    EXPECT_EQ(plat_calendar_get() - t0, 3600);
    ASSERT_EQ(daylight_saving_set(0), 0);
    EXPECT_EQ(plat_calendar_get(), t0);
    EXPECT_EQ(log_.count("Daylight saving is set enabled"), 1);
    EXPECT_EQ(log_.count("Daylight saving is set disabled"), 1);
}

// With no zone selected, the zone is the first row of the offset; an offset
// no row has falls back to GMT (row 25), moving the clock.
TEST_F(Time, ZoneOfAnOffsetWithoutARow) {
    ASSERT_EQ(timezone_offset_set(1000), 0);
    const int64_t t = plat_calendar_get();
    EXPECT_EQ(timezone_get(), 25u);
    EXPECT_EQ(timezone_offset_get(), 0);
    EXPECT_EQ(plat_calendar_get() - t, -1000);
}

TEST_F(Time, ZoneOfAnOffsetWithARow) {
    ASSERT_EQ(timezone_offset_set(19800), 0);
    EXPECT_EQ(timezone_get(), 48u);
}

TEST_F(Time, DatesOutside1903To2037LeaveTheClock) {
    const struct {
        int year;  // since 1900
        int answer;
        const char* logged;
    } cases[] = {
        {2, -1, nullptr},
        {138, -1, nullptr},
        {3, 0, "System time set to Thu Jan  1 00:00:00 1903\n"},
        {137, 0, "System time set to Thu Jan  1 00:00:00 2037\n"},
        {107, 0, "System time set to Mon Jan  1 00:00:00 2007\n"},
    };
    for (const auto& c : cases) {
        plat_calendar_set(BOOT_CLOCK + 5);
        struct tm tm {};
        tm.tm_year = c.year;
        tm.tm_mday = 1;
        EXPECT_EQ(datetime_set(&tm), c.answer) << c.year;
        if (c.logged) {
            EXPECT_EQ(log_.count(c.logged), 1) << c.logged;
            struct tm back {};
            ASSERT_EQ(datetime_get(&back), 0);
            EXPECT_EQ(back.tm_year, c.year);
        } else {
            EXPECT_EQ(plat_calendar_get(), BOOT_CLOCK + 5) << c.year;
        }
    }
    EXPECT_EQ(datetime_set(nullptr), -1);
}

TEST_F(Time, DaysThatDoNotExistLeaveTheClock) {
    const struct {
        int year, mon, mday, hour;  // year since 1900, month 0-11
        int answer;
    } cases[] = {
        {108, 1, 29, 0, 0},   // 2008 is a leap year
        {108, 1, 30, 0, -1},  // 30 February
        {107, 1, 29, 0, -1},  // 2007 is not
        {100, 1, 29, 0, 0},   // 2000: divisible by 400
        {3, 3, 31, 0, -1},    // 31 April 1903
        {110, 11, 31, 23, 0},
        {110, 11, 32, 0, -1},
        {110, 0, 0, 0, -1},
        {110, 12, 1, 0, -1},
        {110, 0, 1, 24, -1},
    };
    for (const auto& c : cases) {
        plat_calendar_set(BOOT_CLOCK + 5);
        struct tm tm {};
        tm.tm_year = c.year;
        tm.tm_mon = c.mon;
        tm.tm_mday = c.mday;
        tm.tm_hour = c.hour;
        EXPECT_EQ(datetime_set(&tm), c.answer) << c.year << " " << c.mon << " " << c.mday;
        if (c.answer != 0) {
            EXPECT_EQ(plat_calendar_get(), BOOT_CLOCK + 5) << c.mday;
            continue;
        }
        struct tm back {};
        ASSERT_EQ(datetime_get(&back), 0);
        EXPECT_EQ(back.tm_mday, c.mday);
        EXPECT_EQ(back.tm_mon, c.mon);
    }
}

TEST_F(Time, SntpSettings) {
    const std::string long_text(128, '1');
    const struct {
        const char* text;
        int answer;
    } servers[] = {{long_text.c_str(), -1}, {"", -1}, {nullptr, -1}, {"ntp.example.org", -1}, {"0.0.0.0", 0},
                   {"10.1.2.3", 0}};
    for (const auto& c : servers) EXPECT_EQ(sntp_server_set(c.text), c.answer) << (c.text ? c.text : "null");
    char buf[128];
    ASSERT_EQ(sntp_server_get(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "10.1.2.3");
    EXPECT_EQ(sntp_server_get(buf, 1), -1);
    for (int t : {0, -3}) {
        ASSERT_EQ(sntp_timeout_set(t), 0);
        EXPECT_EQ(sntp_timeout_get(), 5) << t;
    }
    EXPECT_EQ(sntp_interval_set(0), -1);
    EXPECT_EQ(sntp_interval_get(), 1440u);
    EXPECT_EQ(sntp_sync_now("ntp.example.org", 1), SNTP_RESULT_BAD_SERVER);
}

// ---- SNTP against servers in the test's own namespace -------------------

class Sntp : public Time {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
        // This thread and the threads it starts (the "sntp" poller) talk to
        // the servers on this namespace's loopback.
        if (unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "cannot create a network namespace";
        if (nstest::sh(nstest::find_ip() + " link set lo up") != 0) GTEST_SKIP() << "no loopback";
        Time::SetUp();
    }
    void TearDown() override {
        stop_ = true;
        if (responder_.joinable()) responder_.join();
        if (!chrony_pid_.empty()) nstest::sh("kill " + chrony_pid_);
        Time::TearDown();
    }

    // How the scripted server answers: the first byte's fields, stratum,
    // receive and transmit times (seconds since 1970), and whether the
    // request's transmit time is echoed as the originate time.
    struct Answer {
        int leap = 0, mode = 4, stratum = 2;
        int64_t receive = 0, transmit = 0;
        bool echo = true;
        // Before the answer, 100 ms ahead of it: datagrams that look like
        // answers with another time, from another host's port 123, from
        // another port of the server's host, and from the server without
        // the request's time echoed.
        bool forged_first = false;
        uint8_t kiss[4] = {};  // the reference id (a kiss code with stratum 0)
    };
    void serve(Answer a) {
        {
            std::lock_guard<std::mutex> g(mu_);
            answer_ = a;
        }
        if (responder_.joinable()) return;
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(123);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        responder_ = std::thread([this, fd] {
            while (!stop_) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                uint8_t req[48], rep[48] = {};
                sockaddr_in from{};
                socklen_t fl = sizeof from;
                if (recvfrom(fd, req, sizeof req, 0, reinterpret_cast<sockaddr*>(&from), &fl) != 48) continue;
                Answer a;
                {
                    std::lock_guard<std::mutex> g(mu_);
                    a = answer_;
                }
                rep[0] = uint8_t(a.leap << 6 | 4 << 3 | a.mode);
                rep[1] = uint8_t(a.stratum);
                std::memcpy(rep + 12, a.kiss, 4);
                if (a.forged_first) {
                    uint8_t forged[48];
                    std::memcpy(forged, rep, sizeof forged);
                    std::memcpy(forged + 24, req + 40, 8);
                    put_time(forged + 32, FORGED_TIME);
                    put_time(forged + 40, FORGED_TIME);
                    for (const char* src : {"127.0.0.2:123", "127.0.0.1:124"}) {
                        const std::string text = src;
                        int other = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
                        sockaddr_in oa{};
                        oa.sin_family = AF_INET;
                        oa.sin_port = htons(uint16_t(std::stoi(text.substr(text.find(':') + 1))));
                        inet_pton(AF_INET, text.substr(0, text.find(':')).c_str(), &oa.sin_addr);
                        if (bind(other, reinterpret_cast<sockaddr*>(&oa), sizeof oa) == 0)
                            sendto(other, forged, sizeof forged, 0, reinterpret_cast<sockaddr*>(&from), fl);
                        close(other);
                    }
                    std::memset(forged + 24, 0, 8);  // the server's own, not echoing our time
                    sendto(fd, forged, sizeof forged, 0, reinterpret_cast<sockaddr*>(&from), fl);
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                if (a.echo) std::memcpy(rep + 24, req + 40, 8);
                put_time(rep + 32, a.receive);
                put_time(rep + 40, a.transmit);
                sendto(fd, rep, sizeof rep, 0, reinterpret_cast<sockaddr*>(&from), fl);
            }
            close(fd);
        });
    }
    static void put_time(uint8_t* at, int64_t unix_seconds) {
        if (unix_seconds == 0) return;  // an all-zero timestamp
        const uint32_t s = uint32_t(unix_seconds + NTP_DELTA);
        at[0] = uint8_t(s >> 24);
        at[1] = uint8_t(s >> 16);
        at[2] = uint8_t(s >> 8);
        at[3] = uint8_t(s);
    }

    std::mutex mu_;
    Answer answer_;
    std::thread responder_;
    std::atomic<bool> stop_{false};
    std::string chrony_pid_;
};

// 12:00:00 UTC on 1 June 2020.
constexpr int64_t NOON_UTC = 1590969600 + 12 * 3600;

TEST_F(Sntp, AnswerIsStoredAsLocalTimeAndChecked) {
    ASSERT_EQ(timezone_offset_set(3600), 0);
    ASSERT_EQ(daylight_saving_set(1), 0);
    const struct {
        const char* what;
        Answer answer;
        int result;
    } cases[] = {
        {"good", {0, 4, 2, NOON_UTC, NOON_UTC, true}, SNTP_RESULT_SUCCESS},
        {"client mode", {0, 3, 2, NOON_UTC, NOON_UTC, true}, SNTP_RESULT_FAILURE},
        {"leap 3 (unsynchronised)", {3, 4, 2, NOON_UTC, NOON_UTC, true}, SNTP_RESULT_FAILURE},
        {"stratum 0 (a kiss-of-death)", {0, 4, 0, NOON_UTC, NOON_UTC, true}, SNTP_RESULT_REFUSED},
        {"stratum 16", {0, 4, 16, NOON_UTC, NOON_UTC, true}, SNTP_RESULT_FAILURE},
        {"zero transmit time", {0, 4, 2, NOON_UTC, 0, true}, SNTP_RESULT_FAILURE},
        {"not our originate time", {0, 4, 2, NOON_UTC, NOON_UTC, false}, SNTP_RESULT_NO_ANSWER},
    };
    for (const auto& c : cases) {
        plat_calendar_set(BOOT_CLOCK);
        serve(c.answer);
        // A refused answer still ends the wait: only the last row waits out
        // its time-out, on a clock that runs.
        plat_clock_set_scale(c.result == SNTP_RESULT_NO_ANSWER ? 100 : 0);
        EXPECT_EQ(sntp_sync_now("127.0.0.1", 1), c.result) << c.what;
        plat_clock_set_scale(0);
        if (c.result == SNTP_RESULT_SUCCESS) {
            // 12:00:00 UTC + 1 h zone + 1 h daylight saving.
            EXPECT_EQ(sntp_last_time_get(), NOON_UTC + 7200);
            EXPECT_EQ(plat_calendar_get(), NOON_UTC + 7200);
            EXPECT_EQ(log_.count("SNTP query for server 127.0.0.1 successfully"), 1);
            EXPECT_EQ(log_.count("System time set to Mon Jun  1 14:00:00 2020\n"), 1);
        } else {
            EXPECT_LT(plat_calendar_get(), NOON_UTC) << c.what;
        }
        EXPECT_EQ(sntp_last_result_get(), c.result) << c.what;
    }
    // The failures repeat one line: written once, then counted (the count
    // comes with the next line).
    log_text(LOG_LEVEL_INFO, LOG_MODULE_GENERAL, "cases done");
    EXPECT_EQ(log_.times("SNTP query for server 127.0.0.1 failed"), 6);
}

// Datagrams from another host, from another port of the server's host and
// from the server without our time echoed come first: each is dropped and
// the answer 100 ms later sets the clock (the board's clock stands still,
// so only the answer can end the query).
TEST_F(Sntp, DatagramsThatAreNoAnswerAreDroppedAndTheAnswerIsRead) {
    Answer a{0, 4, 2, NOON_UTC, NOON_UTC, true};
    a.forged_first = true;
    serve(a);
    plat_clock_set_scale(0);
    plat_calendar_set(BOOT_CLOCK);
    ASSERT_EQ(timezone_offset_set(0), 0);
    EXPECT_EQ(sntp_sync_now("127.0.0.1", 1), SNTP_RESULT_SUCCESS);
    EXPECT_EQ(plat_calendar_get(), NOON_UTC);
    EXPECT_EQ(sntp_last_result_get(), SNTP_RESULT_SUCCESS);
}

// A kiss-of-death ("RATE", "DENY") is refused and reported as such, and the
// configured server is then asked less often: a poll period after the
// first kiss (not the 180 s retry of a failure), twice that after the
// second, and so on up to a week; a good answer ends the back-off.
TEST_F(Sntp, AKissOfDeathIsRefusedAndBacksThePollingOff) {
    for (const char* code : {"RATE", "DENY"}) {
        Answer a{0, 4, 0, NOON_UTC, NOON_UTC, true};
        std::memcpy(a.kiss, code, 4);
        serve(a);
        plat_calendar_set(BOOT_CLOCK);
        EXPECT_EQ(sntp_sync_now("127.0.0.1", 1), SNTP_RESULT_REFUSED) << code;
        EXPECT_EQ(sntp_last_result_get(), SNTP_RESULT_REFUSED) << code;
        EXPECT_LT(plat_calendar_get(), NOON_UTC) << code;
    }
    const struct {
        uint32_t minutes;
        int failed, kisses;
        uint32_t wait;
    } waits[] = {
        {1440, 0, 0, 86400},  {1440, 1, 0, 180},       {10, 1, 0, 180},         {10, 0, 0, 600},
        {10, 1, 1, 600},      {10, 1, 2, 1200},        {10, 1, 3, 2400},        {10, 1, 11, 604800},
        {10, 1, 100, 604800}, {1440, 1, 3, 4 * 86400}, {10080, 1, 5, 604800},   {20160, 1, 9, 20160 * 60},
    };
    for (const auto& w : waits)
        EXPECT_EQ(sntp_poll_wait_s(w.minutes, w.failed, w.kisses), w.wait)
            << w.minutes << " min, failed " << w.failed << ", " << w.kisses << " kisses";
}

// The seconds word of a timestamp by RFC 4330's eras (a clear high bit is
// from 2036 on), one 64-bit value in the clock, the log and the last time,
// and nothing before the firmware's build date (4 December 2008 16:12:47).
TEST_F(Sntp, TimestampsFollowTheEraRuleAndNoneBeforeTheBuildDateIsTaken) {
    const struct {
        uint32_t seconds;  // the answer's seconds word
        int result;
        int64_t clock;  // the clock afterwards
        const char* logged;
    } cases[] = {
        {1, SNTP_RESULT_SUCCESS, 2085978497, "System time set to Thu Feb  7 06:28:17 2036\n"},
        {0x7fffffffu, SNTP_RESULT_SUCCESS, 4233462143, "System time set to Tue Feb 26 09:42:23 2104\n"},
        {0xd0000000u, SNTP_RESULT_SUCCESS, 1280672128, "System time set to Sun Aug  1 14:15:28 2010\n"},
        {uint32_t(1228407167 + NTP_DELTA), SNTP_RESULT_SUCCESS, 1228407167,
         "System time set to Thu Dec  4 16:12:47 2008\n"},
        {uint32_t(1228407166 + NTP_DELTA), SNTP_RESULT_FAILURE, BOOT_CLOCK, nullptr},
        {0xc0000000u, SNTP_RESULT_FAILURE, BOOT_CLOCK, nullptr},  // 2002
        {0x80000000u, SNTP_RESULT_FAILURE, BOOT_CLOCK, nullptr},  // 1968
    };
    for (const auto& c : cases) {
        plat_calendar_set(BOOT_CLOCK);
        const int64_t unix_seconds = int64_t(c.seconds) - NTP_DELTA;  // as put_time cuts it back
        serve({0, 4, 2, unix_seconds, unix_seconds, true});
        plat_clock_set_scale(0);
        EXPECT_EQ(sntp_sync_now("127.0.0.1", 1), c.result) << c.seconds;
        EXPECT_EQ(plat_calendar_get(), c.clock) << c.seconds;
        EXPECT_EQ(sntp_last_time_get(), c.clock) << c.seconds;
        if (c.logged) EXPECT_EQ(log_.count(c.logged), 1) << c.logged;
    }
}

TEST_F(Sntp, ChronySetsUtcPlusZoneAndDaylightSaving) {
    const std::string chronyd = nstest::sh_out("command -v chronyd");
    if (chronyd.empty()) GTEST_SKIP() << "chronyd (chrony) is not installed";
    testsupport::TempDir dir;
    {
        std::ofstream conf(dir.path() + "/chrony.conf");
        conf << "local stratum 8\nallow\nbindaddress 127.0.0.1\ncmdport 0\npidfile " << dir.path()
             << "/chronyd.pid\ndriftfile " << dir.path() << "/drift\n";
    }
    // -x: chrony never touches the host's clock.
    ASSERT_EQ(nstest::sh("chronyd -x -u root -f " + dir.path() + "/chrony.conf"), 0);
    ASSERT_TRUE(testsupport::eventually([&] {
        std::ifstream pid(dir.path() + "/chronyd.pid");
        return bool(pid >> chrony_pid_);
    }));
    ASSERT_EQ(timezone_offset_set(3600), 0);
    ASSERT_EQ(daylight_saving_set(1), 0);
    plat_clock_set_scale(50);
    int result = 0;
    for (int i = 0; i < 50 && result != SNTP_RESULT_SUCCESS; ++i) result = sntp_sync_now("127.0.0.1", 1);
    ASSERT_EQ(result, SNTP_RESULT_SUCCESS);
    // chrony serves the host's UTC; the board keeps it two hours ahead.
    const int64_t expected = int64_t(std::time(nullptr)) + 7200;
    EXPECT_NEAR(double(sntp_last_time_get()), double(expected), 5.0);
}

// The poller queries once "eth1" is up, and after a failure tries again
// 180 to 210 seconds later (a 30-second poll after the 180-second wait).
TEST_F(Sntp, SilentServerIsRetriedAfterThreeMinutes) {
    net_util_init();
    ASSERT_EQ(net_util_config_set("eth1", NET_MODE_STATIC, "127.0.0.2", "255.0.0.0", "0.0.0.0"), 1);
    ASSERT_EQ(sntp_server_set("127.0.0.1"), 0);  // nobody answers there
    ASSERT_EQ(sntp_timeout_set(5), 0);
    ASSERT_EQ(sntp_enable_set(1), 0);
    plat_clock_set_scale(50);
    const std::string failed = "SNTP query for server 127.0.0.1 failed";
    ASSERT_TRUE(log_.wait_for(failed, 2, 60));
    uint64_t at[2];
    int n = 0;
    for (const auto& r : log_.snapshot())
        if (r.text == failed && n < 2) at[n++] = r.at_us;
    // Each failure is logged when its 5-second wait ends.
    const double gap_s = double(at[1] - at[0]) / 1e6;
    EXPECT_GE(gap_s, 180.0 + 5.0 - 1.0);
    EXPECT_LE(gap_s, 210.0 + 5.0 + 2.0);
    EXPECT_EQ(sntp_last_result_get(), SNTP_RESULT_NO_ANSWER);
}

}  // namespace
