// The loggers: console line format, the RAM ring behind the log core, the
// flash ring's write-back timing and take-over, and syslog over UDP.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "core/flashdrv.h"
#include "core/loggers.h"
#include "core/nvram.h"
#include "platform/clock.h"
#include "platform/hw.h"
#include "tests/support/test_board.h"
#include "tests/support/udp_receiver.h"

namespace {

// 2007-01-02 03:04:05 UTC
constexpr uint32_t T0 = 1167609600 + 86400 + 3 * 3600 + 4 * 60 + 5;

TEST(ConsoleLogger, LineFormat) {
    setenv("TZ", "UTC", 1);
    tzset();
    console_logger* c = console_logger_create("*** ");
    ASSERT_NE(c, nullptr);
    logger* l = &c->base;
    struct Case {
        int level;
        uint32_t module;
        const char* text;
        const char* want;
    } cases[] = {
        {0, 34, "boot ok", "*** ERROR 1/2 3:4:5 SYSTEM: boot ok\n"},
        {1, 39, "with line end\n", "*** WARNING 1/2 3:4:5 PERSISTENCE: with line end\n"},
        {2, 200, "", "*** INFO 1/2 3:4:5 LOCKPORT: \n"},
    };
    for (const Case& k : cases) {
        testing::internal::CaptureStdout();
        l->write(k.level, k.module, T0, k.text, l);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), k.want);
    }
    testing::internal::CaptureStdout();
    l->write(0, 34, T0, nullptr, l);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(l->name(l), "CONSOLE");
    console_logger_destroy(c);
}

TEST(RamLogger, LogCoreDeliversByMask) {
    log_core_init();
    std::vector<uint8_t> buf(4096);
    ram_logger* r = ram_logger_create(buf.data(), uint32_t(buf.size()));
    ASSERT_NE(r, nullptr);
    logger* l = &r->base;
    ASSERT_EQ(log_register(l), 1);
    l->set_mask(0x7, l);
    log_printf(2, 39, "value %d", 5);
    log_printf(3, 39, "debug is not kept");
    log_text(0, 34, "error");
    uint32_t first = 9;
    EXPECT_EQ(l->info(&first, l), 2);
    EXPECT_EQ(first, 0u);
    char text[64];
    log_record rec{0, 0, 0, 0, nullptr};
    ASSERT_EQ(l->read(&rec, text, sizeof text, l), 1);
    EXPECT_EQ(rec.level, 2);
    EXPECT_EQ(rec.module, 39u);
    EXPECT_STREQ(rec.text, "value 5");
    rec.seq = 1;
    ASSERT_EQ(l->read(&rec, text, sizeof text, l), 1);
    EXPECT_STREQ(text, "error");
    l->clear(l);
    EXPECT_EQ(l->info(&first, l), 0);
    log_unregister(l);
    ram_logger_destroy(r);
    EXPECT_EQ(ram_logger_create(buf.data(), 255), nullptr);
    log_core_destroy();
}

// ---- the loggers built at start-up, on a board with flash

class Loggers : public ::testing::Test {
protected:
    // Every boot of a test uses the same state folder, so a second boot is a
    // restart of the board.
    void boot() {
        testsupport::TestBoardOptions o;
        o.state_dir = state_.path();
        board_ = std::make_unique<testsupport::TestBoard>(o);
        logger_init();
        // The "flashlog" thread has started and waits for messages.
        ASSERT_TRUE(testsupport::eventually([&] { return settled() > 0; }, 120000));
    }
    void TearDown() override {
        logger_shutdown();
        board_.reset();
    }
    flash_logger* flash() { return reinterpret_cast<flash_logger*>(flash_logger_get()); }
    // The "flashlog" thread's count of wake-ups taken in and write-backs
    // done, and the tick it waits for (0: nothing pending).
    uint32_t settled(uint64_t* due = nullptr) {
        flash_logger* f = flash();
        cyg_mutex_lock(&f->mutex);
        uint32_t n = f->settled;
        if (due) *due = f->due;
        cyg_mutex_unlock(&f->mutex);
        return n;
    }
    // Waits (bounded, generously: the machine may be busy) until the thread
    // has settled again after `before`.
    void wait_settled(uint32_t before) {
        ASSERT_TRUE(testsupport::eventually([&] { return settled() != before; }, 120000))
            << "the flashlog thread never settled";
    }
    // Steps firmware time by `ticks`, never past a deadline the thread
    // waits for without letting it act on it first; records the ticks at
    // which it wrote the region back.
    void step(uint64_t ticks, std::vector<uint64_t>* writes) {
        const uint64_t target = plat_ticks() + ticks;
        for (uint64_t now = plat_ticks(); now < target; now = plat_ticks()) {
            uint64_t due = 0;
            uint32_t n = settled(&due);
            if (due == 0 || due > target) {
                board_->advance_ticks(target - now);
                continue;
            }
            board_->advance_ticks(due > now ? due - now : 0);
            wait_settled(n);
            uint64_t next = 0;
            settled(&next);
            if (next == 0) writes->push_back(plat_ticks());
        }
    }
    // Logs one message and waits until the thread has taken it in.
    void log_one(const std::string& text, std::vector<uint64_t>* writes) {
        uint32_t n = settled();
        uint64_t due_before = 0;
        settled(&due_before);
        log_text(2, 34, text.c_str());
        wait_settled(n);
        uint64_t due = 0;
        settled(&due);
        if (due == 0 && due_before != 0) writes->push_back(plat_ticks());
    }
    // Runs the write-back of what is pending: steps to each deadline the
    // thread sets until it has written the region.
    void settle() {
        while (flash()->dirty) {
            uint64_t due = 0;
            uint32_t n = 0;
            ASSERT_TRUE(testsupport::eventually(
                [&] {
                    n = settled(&due);
                    return due != 0 || !flash()->dirty;
                },
                120000));
            if (!flash()->dirty) break;
            if (due > plat_ticks()) board_->advance_ticks(due - plat_ticks());
            wait_settled(n);
        }
    }
    // Records of the ring as it stands in the flash file.
    uint32_t flash_records(uint32_t* first) {
        uint32_t size = 0;
        uint32_t addr = flash_logger_region_get(flash_logger_get(), &size);
        std::vector<uint8_t> image = board_->read_flash_file();
        uint32_t off = addr - KSEG1ADDR(flashDesc.base);
        std::vector<uint8_t> region(image.begin() + off, image.begin() + off + size);
        mlog_ring r;
        mlog_attach(&r, region.data(), size);
        return mlog_info(&r, first);
    }
    testsupport::TempDir state_;
    std::unique_ptr<testsupport::TestBoard> board_;
};

TEST_F(Loggers, DefaultsAtStartUp) {
    boot();
    ASSERT_NE(console_logger_get(), nullptr);
    ASSERT_NE(ram_logger_get(), nullptr);
    ASSERT_NE(flash_logger_get(), nullptr);
    uint32_t size = 0;
    uint8_t* ring = ram_logger_buffer_get(ram_logger_get(), &size);
    EXPECT_NE(ring, nullptr);
    EXPECT_EQ(size, 65536u);
    EXPECT_EQ(flash_logger_region_get(flash_logger_get(), &size), 0xbc020000u);
    EXPECT_EQ(size, 131072u);
    EXPECT_EQ(flash_logger_region_get(ram_logger_get(), &size), 0u);
    EXPECT_EQ(ram_logger_buffer_get(flash_logger_get(), &size), nullptr);
}

TEST_F(Loggers, FlashRegionFromNvram) {
    struct Case {
        const char* address;
        const char* sectors;
        uint32_t want_address;
        uint32_t want_size;
    } cases[] = {
        {"0xbc100000", "2", 0xbc100000u, 2 * 65536u},
        {"0x1c100000", "", 0xbc100000u, 65536u},        // any window; one sector when not given
        {"0xbc100000", "0", 0xbc100000u, 65536u},
        {"0xbc000000", "1", 0xbc020000u, 131072u},      // boot sector: the default region
        {"0xbc040000", "1", 0xbc020000u, 131072u},      // file store
        {"0xbc7f0000", "3", 0xbc020000u, 131072u},      // runs into NVRAM and past the end
        {"0xbe000000", "1", 0xbc020000u, 131072u},      // outside the flash
    };
    for (const Case& c : cases) {
        board_ = std::make_unique<testsupport::TestBoard>();
        nvram_init();
        nvram_set("flashlog_address", c.address);
        if (*c.sectors) nvram_set("flashlog_sectors", c.sectors);
        else nvram_unset("flashlog_sectors");
        logger_init();
        uint32_t size = 0;
        EXPECT_EQ(flash_logger_region_get(flash_logger_get(), &size), c.want_address) << c.address;
        EXPECT_EQ(size, c.want_size) << c.address;
        logger_shutdown();
        nvram_unset("flashlog_address");
        nvram_unset("flashlog_sectors");
        board_.reset();
    }
    boot();
}

TEST_F(Loggers, FlashRingWrittenAfterQuietPeriod) {
    boot();
    logger* f = flash_logger_get();
    f->set_mask(0xff, f);
    std::vector<uint64_t> writes;
    for (int i = 0; i < 10; ++i) {
        log_one("burst " + std::to_string(i), &writes);
        step(100, &writes);
    }
    uint64_t last = plat_ticks() - 100;
    step(390, &writes);  // 4.9 s after the tenth
    EXPECT_TRUE(writes.empty());
    uint32_t first = 0;
    EXPECT_EQ(flash_records(&first), 0u);
    step(200, &writes);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], last + 500);
    EXPECT_EQ(flash_records(&first), 10u);
}

TEST_F(Loggers, FlashRingWrittenUnderSteadyStream) {
    boot();
    logger* f = flash_logger_get();
    f->set_mask(0xff, f);
    std::vector<uint64_t> writes;
    uint64_t start = plat_ticks();
    for (int i = 0; i < 100; ++i) {
        log_one("tick " + std::to_string(i), &writes);
        step(200, &writes);
    }
    ASSERT_GE(writes.size(), 2u);
    // At the first message more than 90 s after the burst began: the
    // messages come every 2 s, so the one at 92 s; the next burst begins
    // with the message after it.
    EXPECT_EQ(writes[0], start + 9200);
    EXPECT_EQ(writes[1] - writes[0], 200u + 9200u);
}

TEST_F(Loggers, FlashRingTakenOverAfterRestart) {
    boot();
    logger* f = flash_logger_get();
    f->set_mask(0xff, f);
    for (int i = 0; i < 5; ++i) log_printf(1, 39, "before restart %d", i);
    settle();
    uint32_t first = 0;
    int count = f->info(&first, f);
    ASSERT_EQ(count, 5);
    log_text(1, 39, "lost: not yet written");
    logger_shutdown();
    board_.reset();

    boot();
    f = flash_logger_get();
    f->set_mask(0xff, f);
    uint32_t first2 = 99;
    EXPECT_EQ(f->info(&first2, f), 5);
    EXPECT_EQ(first2, first);
    char text[64];
    log_record rec{first + 4, 0, 0, 0, nullptr};
    ASSERT_EQ(f->read(&rec, text, sizeof text, f), 1);
    EXPECT_STREQ(text, "before restart 4");
    EXPECT_EQ(rec.level, 1);
    log_text(2, 34, "after restart");
    rec.seq = first + 5;
    ASSERT_EQ(f->read(&rec, text, sizeof text, f), 1);
    EXPECT_STREQ(text, "after restart");

    // Clearing writes the region at once; the sequence goes on.
    f->clear(f);
    EXPECT_EQ(flash_records(&first2), 0u);
    log_text(2, 34, "after clear");
    EXPECT_EQ(f->info(&first2, f), 1);
    EXPECT_EQ(first2, first + 6);
}

// A peer that floods the log for an hour with warnings that differ (the
// core lets a few a second through) does not wipe the flash ring: it takes
// its burst, then a line and the count of those it left out every
// FLASHLOG_LINE_S, and what it held before the attack stays. The RAM ring
// takes all the core lets through.
TEST_F(Loggers, AFloodKeepsTheFlashRingsOlderRecords) {
    boot();
    logger* f = flash_logger_get();
    logger* ram = ram_logger_get();
    f->set_mask(0x3, f);  // the factory masks
    ram->set_mask(0x7, ram);
    for (int i = 0; i < 10; ++i) log_printf(1, 34, "before the attack %d", i);
    uint32_t first = 0, ram_first = 0;
    ASSERT_EQ(f->info(&first, f), 10);
    const int ram_before = ram->info(&ram_first, ram);
    const uint32_t ram_next = ram_first + uint32_t(ram_before);
    constexpr int kSeconds = 3600;
    for (int second = 0; second < kSeconds; ++second) {
        for (int i = 0; i < 50; ++i)
            log_printf(1, 44, "Telnet login from 10.0.%d.%d refused", second % 200, i % 2);
        board_->advance_ticks(100);
    }
    uint32_t now_first = 0;
    const int kept = f->info(&now_first, f);
    EXPECT_EQ(now_first, first) << "the older records are still there";
    const int most = 10 + int(FLASHLOG_BURST_LINES) + 2 * (kSeconds / int(FLASHLOG_LINE_S) + 1);
    EXPECT_GT(kept, 10 + int(FLASHLOG_BURST_LINES));
    EXPECT_LE(kept, most);
    char text[128];
    log_record rec{first, 0, 0, 0, nullptr};
    ASSERT_EQ(f->read(&rec, text, sizeof text, f), 1);
    EXPECT_STREQ(text, "before the attack 0");
    // The ring's count of what it left out comes before each line it took
    // after its burst.
    rec.seq = first + 10 + FLASHLOG_BURST_LINES;
    ASSERT_EQ(f->read(&rec, text, sizeof text, f), 1);
    unsigned left = 0;
    EXPECT_EQ(std::sscanf(text, "%u log messages not kept in the flash log: too many at once", &left), 1) << text;
    EXPECT_GT(left, 0u);
    EXPECT_EQ(rec.level, 1);
    // The RAM ring took the core's share of the flood.
    const int ram_kept = ram->info(&ram_first, ram);
    const uint32_t ram_last = ram_first + uint32_t(ram_kept);
    EXPECT_GE(ram_last - ram_next, LOG_BURST_LINES + uint32_t(kSeconds - 1) * LOG_LINES_PER_S);
    EXPECT_LE(ram_last - ram_next, LOG_BURST_LINES + uint32_t(kSeconds) * (LOG_LINES_PER_S + 1));
}

// ---- syslog

using testsupport::UdpReceiver;

TEST_F(Loggers, SyslogDatagrams) {
    boot();
    UdpReceiver rx;
    int slot = syslog_server_add("srv1", "127.0.0.1", rx.port(), 1);
    ASSERT_EQ(slot, 0);
    char name[SYSLOG_NAME_MAX + 1];
    logger* s = syslog_server_get(slot, name);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(name, "srv1");
    s->set_mask(0xff, s);
    log_printf(0, 34, "hello %s", "world");
    log_text(2, 60, "second");
    log_text(5, 39, "third");
    EXPECT_EQ(rx.next(), "<11>ERROR - SYSTEM: hello world");
    EXPECT_EQ(rx.next(), "<14>INFO - LACP: second");
    EXPECT_EQ(rx.next(), "<15>LOCAL2 - PERSISTENCE: third");
    uint16_t port = 0;
    uint8_t facility = 0;
    EXPECT_STREQ(syslog_logger_info_get(s, &port, &facility), "127.0.0.1");
    EXPECT_EQ(port, rx.port());
    EXPECT_EQ(facility, 1);
    EXPECT_EQ(syslog_logger_info_get(console_logger_get(), &port, &facility), nullptr);

    syslog_server_remove(slot);
    EXPECT_EQ(syslog_server_get(slot, name), nullptr);
    log_text(0, 34, "nobody hears this");
    EXPECT_EQ(rx.next(200), "");
}

TEST_F(Loggers, SyslogServerTableRules) {
    boot();
    struct Case {
        const char* name;
        const char* addr;
        uint8_t facility;
        int want;
    } cases[] = {
        {"a", "10.0.0.1", 0, 0},
        {"", "10.0.0.1", 0, -1},
        {"thirteen-char", "10.0.0.1", 0, -1},
        {"b", "10.0.0", 0, -1},
        {"b", "10.0.0.256", 0, -1},
        {"b", "010.0.0.1", 0, -1},
        {"b", "10.0.0.1 ", 0, -1},
        {"b", "10.0.0.1", 32, -1},
        {"a", "10.0.0.2", 0, -1},  // name in use
        {"twelve-chars", "10.0.0.2", 31, 1},
        {"c", "10.0.0.3", 0, 2},
        {"d", "10.0.0.4", 0, 3},
        {"e", "10.0.0.5", 0, -1},  // table full
    };
    for (const Case& c : cases) EXPECT_EQ(syslog_server_add(c.name, c.addr, 514, c.facility), c.want) << c.name;
    syslog_server_remove(0);
    EXPECT_EQ(syslog_server_add("c", "10.0.0.6", 514, 0), -1);  // still in use in slot 2
    EXPECT_EQ(syslog_server_add("f", "10.0.0.6", 514, 0), 0);
}

}  // namespace
