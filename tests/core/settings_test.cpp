// The settings store over its four media, with a small registry of test
// items (a binary item, a string item, a no-blob item and a larger one).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/board_info.h"
#include "core/log.h"
#include "core/nvram.h"
#include "core/sal.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "tests/support/test_board.h"

// Only the test items of this file take part: the real registry stays out.

namespace {

using testsupport::eventually;

// ---- the test items

struct Values {
    uint32_t a = 0;
    uint16_t b = 0;
    uint8_t c[2] = {0, 0};
    std::string s;
    uint32_t nob = 0;
    uint8_t big[300] = {};
    bool unavailable = false;  // the owner cannot tell its values
};
Values v;

int ser_bin(int op, const serialize_access* acc) {
    switch (op) {
    case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
    case SERIALIZE_OP_LOAD: {
        uint32_t a;
        uint16_t b;
        uint8_t c[2];
        if (acc->get_u32(&a) != 4 || acc->get_u16(&b) != 2 || acc->get_bytes(c, 2) != 2) return -1;
        v.a = a;
        v.b = b;
        std::memcpy(v.c, c, 2);
        return 8;
    }
    case SERIALIZE_OP_SAVE:
        if (v.unavailable) return SERIALIZE_UNAVAILABLE;
        if (acc->put_u32(v.a) != 4 || acc->put_u16(v.b) != 2 || acc->put_bytes(v.c, 2) != 2) return -1;
        return 8;
    default: return 8;
    }
}

int ser_str(int op, const serialize_access* acc) {
    switch (op) {
    case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
    case SERIALIZE_OP_LOAD: {
        const char* t = acc->get_string();
        if (!t) return -1;
        v.s = t;
        return 0;
    }
    case SERIALIZE_OP_SAVE:
        if (v.unavailable) return SERIALIZE_UNAVAILABLE;
        return acc->put_string(v.s.c_str()) > 0 ? 0 : -1;
    default: return 10;
    }
}

int ser_nob(int op, const serialize_access* acc) {
    switch (op) {
    case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
    case SERIALIZE_OP_LOAD_DEFAULTS: v.nob = 77; return 0;
    case SERIALIZE_OP_LOAD: return acc->get_u32(&v.nob) == 4 ? 4 : -1;
    case SERIALIZE_OP_SAVE: return acc->put_u32(v.nob) == 4 ? 4 : -1;
    default: return 4;
    }
}

int ser_big(int op, const serialize_access* acc) {
    switch (op) {
    case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(2);
    case SERIALIZE_OP_LOAD: return acc->get_bytes(v.big, sizeof v.big);
    case SERIALIZE_OP_SAVE: return acc->put_bytes(v.big, sizeof v.big);
    default: return int(sizeof v.big);
    }
}

constexpr uint32_t G_BIN = 0x1, G_STR = 0x2, G_BIG = 0x4;

void set_values() {
    v.a = 0xdeadbeef;
    v.b = 0x1234;
    v.c[0] = 0xab;
    v.c[1] = 0x00;
    v.s = "lab-switch";
    v.nob = 5;
    for (size_t i = 0; i < sizeof v.big; ++i) v.big[i] = uint8_t(i * 7);
}

void clear_values() { v = Values{}; }

void expect_values() {
    EXPECT_EQ(v.a, 0xdeadbeefu);
    EXPECT_EQ(v.b, 0x1234);
    EXPECT_EQ(v.c[0], 0xab);
    EXPECT_EQ(v.s, "lab-switch");
    for (size_t i = 0; i < sizeof v.big; ++i) ASSERT_EQ(v.big[i], uint8_t(i * 7)) << i;
}

// ---- a logger that keeps every message

std::vector<std::string> g_logs;
const char* cap_name(logger*) { return "CAPTURE"; }
uint32_t cap_caps(logger*) { return 0; }
void cap_set_mask(uint32_t m, logger* l) { l->mask = m; }
uint32_t cap_get_mask(logger* l) { return l->mask; }
void cap_write(int level, uint32_t, uint32_t, const char* text, logger*) {
    g_logs.push_back(std::to_string(level) + " " + text);
}
void cap_clear(logger*) {}
int cap_info(uint32_t*, logger*) { return 0; }
int cap_read(log_record*, char*, int, logger*) { return 0; }
void cap_set_hook(log_mask_hook_t, logger*) {}
logger g_capture = {cap_name, cap_caps, cap_set_mask, cap_get_mask, cap_write, cap_clear, cap_info, cap_read,
                    cap_set_hook, 0xff};

bool logged(const std::string& text) {
    for (const auto& l : g_logs)
        if (l == text) return true;
    return false;
}

class Settings : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        serialize_register_binary("t_bin", G_BIN, ser_bin, 0);
        serialize_register_string("t_str", G_STR, ser_str, 0);
        serialize_register_binary("t_nob", G_BIN, ser_nob, 1);
        serialize_register_binary("t_big", G_BIG, ser_big, 0);
    }
    void SetUp() override {
        board_ = std::make_unique<testsupport::TestBoard>();
        nvram_init();
        board_info.board_name = "L2 SNMP Switch";
        board_info.factory_blob = nullptr;
        board_info.factory_blob_size = 0;
        // NVRAM lives on in this process from board to board: start clean.
        for (const char* n : {"firmware_version", "t_bin", "t_str", "t_str_ver", "t_nob", "t_big"}) nvram_unset(n);
        log_core_init();
        log_register(&g_capture);
        g_logs.clear();
        settings_init();
        clear_values();
    }
    void TearDown() override {
        log_unregister(&g_capture);
        log_core_destroy();
        board_.reset();
    }
    std::unique_ptr<testsupport::TestBoard> board_;
};

// ---- NVRAM

TEST_F(Settings, NvramRoundTrip) {
    set_values();
    ASSERT_EQ(settings_save_all(), 1);
    EXPECT_TRUE(logged("2 Current settings for group 0xffffffff saved"));
    EXPECT_STREQ(nvram_get("firmware_version"), "L2 SNMP Switch/1.21/sdk-robo-5.4.4");
    ASSERT_NE(nvram_get("t_bin"), nullptr);
    EXPECT_EQ(nvram_get("t_bin")[0], '#');
    EXPECT_STREQ(nvram_get("t_str"), "lab-switch");
    EXPECT_STREQ(nvram_get("t_str_ver"), "1");
    clear_values();
    ASSERT_EQ(settings_load_all(), 1);
    expect_values();
    EXPECT_EQ(v.nob, 5u);
    EXPECT_EQ(settings_validate_saved(), 1);
    // The single-item operations.
    v.a = 1;
    ASSERT_EQ(settings_save_item("t_bin"), 1);
    EXPECT_TRUE(logged("2 Current settings for item 't_bin' saved"));
    v.a = 2;
    ASSERT_EQ(settings_load_item("t_bin"), 1);
    EXPECT_EQ(v.a, 1u);
    EXPECT_EQ(settings_load_item("no_such_item"), 1);
}

// A restore holds the saved settings: every save of its own thread answers
// success and writes nothing until the hold ends, with one save of
// everything or none.
TEST_F(Settings, HeldSavesWriteNothingUntilReleasedWithASave) {
    set_values();
    ASSERT_EQ(settings_save_all(), 1);
    settings_saves_hold();
    v.s = "held";
    EXPECT_EQ(settings_save_item("t_str"), 1);
    EXPECT_EQ(settings_save_group(0xffffffff), 1);
    EXPECT_EQ(settings_commit_all(), 1);
    EXPECT_STREQ(nvram_get("t_str"), "lab-switch");
    EXPECT_EQ(settings_saves_release(0), 1);
    EXPECT_STREQ(nvram_get("t_str"), "lab-switch");

    settings_saves_hold();
    v.s = "restored";
    EXPECT_EQ(settings_save_item("t_str"), 1);
    EXPECT_STREQ(nvram_get("t_str"), "lab-switch");
    EXPECT_EQ(settings_saves_release(1), 1);
    EXPECT_STREQ(nvram_get("t_str"), "restored");
    // No hold left: a save writes at once again.
    v.s = "after";
    EXPECT_EQ(settings_save_item("t_str"), 1);
    EXPECT_STREQ(nvram_get("t_str"), "after");
}

// A save of another thread (another session) while a restore holds the
// saved settings waits for the restore's end: it saves after a kept
// restore, and fails, writing nothing, after a refused one (the saved
// settings came back over its change) or when the restore outlasts the
// wait. It never answers success for a save it did not make.
TEST_F(Settings, AnotherThreadsSaveWaitsForTheRestoreThenSavesOrSaysItDidNot) {
    set_values();
    ASSERT_EQ(settings_save_all(), 1);
    enum End { KEPT, REFUSED, OUTLASTED };
    struct Case {
        End end;
        int result;
        const char* saved;
        const char* logged;
    };
    const Case cases[] = {
        {KEPT, 1, "other", "2 Current settings for item 't_str' saved"},
        {REFUSED, 0, "lab-switch",
         "0 Failed to save item 't_str': a configuration restore was refused meanwhile and the saved settings are back"},
        {OUTLASTED, 0, "lab-switch", "0 Failed to save item 't_str': a configuration restore is still running"},
    };
    for (const Case& c : cases) {
        v.s = "lab-switch";
        ASSERT_EQ(settings_save_all(), 1);
        g_logs.clear();
        settings_saves_hold();
        v.s = "other";
        std::atomic<int> result{-1};
        const size_t waiters = plat_clock_waiters();
        std::thread other([&] { result = settings_save_item("t_str"); });
        // The other save waits on the board's clock for the restore's end.
        ASSERT_TRUE(eventually([&] { return plat_clock_waiters() > waiters; })) << c.end;
        EXPECT_EQ(result.load(), -1) << c.end;
        if (c.end == OUTLASTED) {
            EXPECT_TRUE(eventually([&] {
                board_->advance_ticks(1000);
                return result.load() != -1;
            })) << c.end;
            other.join();
            EXPECT_EQ(settings_saves_release(0), 1);
        } else {
            if (c.end == REFUSED) v.s = "lab-switch";  // the saved settings loaded back
            EXPECT_EQ(settings_saves_release(c.end == KEPT ? 1 : 0), 1) << c.end;
            other.join();
        }
        EXPECT_EQ(result.load(), c.result) << c.end;
        EXPECT_STREQ(nvram_get("t_str"), c.saved) << c.end;
        EXPECT_TRUE(logged(c.logged)) << c.end;
    }
}

// A session's change and a restore do not overlap: a hold begins once the
// change in flight has ended, a change that begins meanwhile waits for the
// hold to end, and a change that outlasts the hold's bound is not waited
// for longer.
TEST_F(Settings, ARestoreBeginsAfterTheChangeInFlightAndNewChangesWaitForIt) {
    EXPECT_TRUE(settings_change_begin());
    EXPECT_FALSE(settings_restore_running());
    std::atomic<bool> held{false}, release{false};
    size_t waiters = plat_clock_waiters();
    // The restore's thread lives on while it holds, as the real ones do.
    std::thread restore([&] {
        settings_saves_hold();
        held = true;
        while (!release.load()) std::this_thread::yield();
        settings_saves_release(0);
    });
    EXPECT_TRUE(eventually([&] { return plat_clock_waiters() > waiters; }));
    EXPECT_FALSE(held.load());
    EXPECT_TRUE(settings_restore_running());
    settings_change_end();
    settings_change_end();  // a second end does nothing
    EXPECT_TRUE(eventually([&] { return held.load(); }));

    std::atomic<int> began{-1};
    waiters = plat_clock_waiters();
    std::thread other([&] {
        began = settings_change_begin() ? 1 : 0;
        settings_change_end();
    });
    EXPECT_TRUE(eventually([&] { return plat_clock_waiters() > waiters; }));
    EXPECT_EQ(began.load(), -1);
    release = true;
    restore.join();
    other.join();
    EXPECT_EQ(began.load(), 1);

    // A change that does not end (a command waiting for a key) holds a
    // restore back for its bound only.
    std::atomic<bool> stuck_in{false}, stuck_out{false};
    std::thread stuck([&] {
        stuck_in = settings_change_begin();
        while (!stuck_out.load()) std::this_thread::yield();
        settings_change_end();
    });
    EXPECT_TRUE(eventually([&] { return stuck_in.load(); }));
    held = false;
    waiters = plat_clock_waiters();
    std::thread late([&] {
        settings_saves_hold();
        held = true;
        settings_saves_release(0);
    });
    EXPECT_TRUE(eventually([&] { return plat_clock_waiters() > waiters; }));
    EXPECT_TRUE(eventually([&] {
        board_->advance_ticks(1000);
        return held.load();
    }));
    late.join();
    stuck_out = true;
    stuck.join();
}

// A save that fails (here a flash write failure) answers 0 and is counted
// on its own thread, for callers that cannot see each save's answer; a
// save a hold skips is no failure, and other threads keep their counts.
TEST_F(Settings, FailedSavesAreCountedOnTheThreadThatMadeThem) {
    set_values();
    ASSERT_EQ(settings_save_all(), 1);
    const unsigned before = settings_failed_saves();
    nvram_commit_fail_set(3);
    EXPECT_EQ(settings_save_item("t_str"), 0);
    EXPECT_TRUE(logged("0 Failed to save current settings for item 't_str'"));
    EXPECT_EQ(settings_save_group(G_BIN), 0);
    EXPECT_EQ(settings_failed_saves(), before + 2);
    unsigned other_count = 99;
    std::thread other([&] {
        EXPECT_EQ(settings_save_all(), 0);
        other_count = settings_failed_saves();
    });
    other.join();
    EXPECT_EQ(other_count, 1u);
    EXPECT_EQ(settings_failed_saves(), before + 2);
    // The injected failures are used up: saves succeed again.
    EXPECT_EQ(settings_save_item("t_str"), 1);
    EXPECT_EQ(settings_save_all(), 1);
    settings_saves_hold();
    EXPECT_EQ(settings_save_item("t_str"), 1);
    nvram_commit_fail_set(1);
    EXPECT_EQ(settings_saves_release(1), 0);
    EXPECT_EQ(settings_failed_saves(), before + 3);
}

TEST_F(Settings, NvramKeepsItsValueWhenTheOwnerCannotTellIt) {
    set_values();
    ASSERT_EQ(settings_save_all(), 1);
    const std::string bin = nvram_get("t_bin");
    // Positive control: a changed value that the owner tells is saved.
    v.s = "core-sw";
    ASSERT_EQ(settings_save_all(), 1);
    EXPECT_STREQ(nvram_get("t_str"), "core-sw");
    // An owner that answers "not available" leaves both kinds of item as
    // stored, and the rest of the save goes on.
    v.unavailable = true;
    v.a = 0;
    v.s = "";
    v.big[0] = 0xff;
    ASSERT_EQ(settings_save_all(), 1);
    EXPECT_EQ(nvram_get("t_bin"), bin);
    EXPECT_STREQ(nvram_get("t_str"), "core-sw");
    clear_values();
    ASSERT_EQ(settings_load_all(), 1);
    EXPECT_EQ(v.a, 0xdeadbeefu);
    EXPECT_EQ(v.s, "core-sw");
    EXPECT_EQ(v.big[0], 0xff);  // the item that could tell was saved
    EXPECT_EQ(settings_validate_saved(), 1);
}

TEST_F(Settings, NvramVersionOrSizeMismatchFailsThatItemOnly) {
    set_values();
    ASSERT_EQ(settings_save_all(), 1);
    struct Case {
        const char* what;
        const char* var;
        const char* value;
    } cases[] = {
        {"binary version 2", "t_bin", nullptr},  // filled below
        {"binary too short", "t_bin", "#10"},
        {"character outside the alphabet", "t_bin", "#10go*dS"},
        {"string version", "t_str_ver", "2"},
        {"string version not a number", "t_str_ver", "x1"},
        {"string longer than its count", "t_str", "01234567890"},
    };
    // Version 2 of the same eight bytes.
    char enc[64];
    {
        nvram_encoder e;
        size_t pos = 1;
        enc[0] = '#';
        uint8_t bytes[] = {2, 0, 0xef, 0xbe, 0xad, 0xde, 0x34, 0x12, 0xab, 0};
        for (uint8_t b : bytes) nvram_encode_byte(&e, b, enc, sizeof enc, &pos);
        nvram_encode_finish(&e, enc, sizeof enc, &pos);
        cases[0].value = enc;
    }
    for (const Case& c : cases) {
        std::string saved_var = nvram_get(c.var);
        ASSERT_EQ(nvram_set(c.var, c.value), 0);
        clear_values();
        g_logs.clear();
        EXPECT_EQ(settings_load_all(), 0) << c.what;
        bool string_case = std::string(c.var).rfind("t_str", 0) == 0;
        std::string item = string_case ? "t_str" : "t_bin";
        EXPECT_TRUE(logged("1 Failed to serialize " + item + " in medium NVRAM with op=LOAD")) << c.what;
        EXPECT_TRUE(logged("0 Failed to load current settings for group 0xffffffff")) << c.what;
        // The other items loaded; the failed one kept its values.
        if (string_case) {
            EXPECT_EQ(v.s, "") << c.what;
            EXPECT_EQ(v.a, 0xdeadbeefu) << c.what;
        } else {
            EXPECT_EQ(v.a, 0u) << c.what;
            EXPECT_EQ(v.s, "lab-switch") << c.what;
        }
        EXPECT_EQ(v.big[1], 7) << c.what;
        EXPECT_EQ(settings_validate_saved(), 0) << c.what;
        EXPECT_TRUE(logged("0 Failed to validate current saved settings")) << c.what;
        ASSERT_EQ(nvram_set(c.var, saved_var.c_str()), 0);
    }
    EXPECT_EQ(settings_validate_saved(), 1);
}

TEST_F(Settings, NvramStringOfExactlyCountLoadsAndHashTextStaysText) {
    for (const char* text : {"0123456789", "#10goydS", ""}) {
        v.s = text;
        ASSERT_EQ(settings_save_item("t_str"), 1) << text;
        v.s = "changed";
        ASSERT_EQ(settings_load_item("t_str"), 1) << text;
        EXPECT_EQ(v.s, text);
    }
    v.s = "01234567890";  // one too long: put_string refuses it
    EXPECT_EQ(settings_save_item("t_str"), 0);
}

TEST_F(Settings, NvramWithoutSavedSettingsCannotBeRead) {
    EXPECT_EQ(settings_load_all(), 0);
    EXPECT_TRUE(logged("1 Failed to open medium NVRAM with op=LOAD"));
    EXPECT_EQ(settings_validate_saved(), 0);
    EXPECT_TRUE(logged("1 Failed to open medium NVRAM for validation."));
    set_values();
    ASSERT_EQ(settings_save_all(), 1);
    ASSERT_EQ(nvram_set("firmware_version", "Other Board/1.21/sdk"), 0);
    EXPECT_EQ(settings_load_all(), 0);
}

// ---- the NVRAM value encoding

TEST(NvramEncoding, KnownValueAndRoundTrips) {
    char out[64];
    size_t pos = 0;
    nvram_encoder e;
    for (uint8_t b : {uint8_t(1), uint8_t(0), uint8_t(0x61), uint8_t(0x62), uint8_t(0x63)})
        ASSERT_TRUE(nvram_encode_byte(&e, b, out, sizeof out, &pos));
    ASSERT_TRUE(nvram_encode_finish(&e, out, sizeof out, &pos));
    EXPECT_STREQ(out, "10goydS");
    uint8_t dec[16];
    ASSERT_EQ(nvram_decode("10goydS", dec, sizeof dec), 5);
    EXPECT_EQ(std::vector<uint8_t>(dec, dec + 5), (std::vector<uint8_t>{1, 0, 0x61, 0x62, 0x63}));
    EXPECT_EQ(nvram_decode("10g-ydS", dec, sizeof dec), -1);
    EXPECT_EQ(nvram_decode("10goydS", dec, 4), -1);  // more bytes than fit

    for (size_t n = 0; n < 40; ++n) {
        std::vector<uint8_t> in(n);
        for (size_t i = 0; i < n; ++i) in[i] = uint8_t(i * 37 + n);
        char text[128] = "";
        size_t p = 0;
        nvram_encoder enc;
        for (uint8_t b : in) ASSERT_TRUE(nvram_encode_byte(&enc, b, text, sizeof text, &p));
        ASSERT_TRUE(nvram_encode_finish(&enc, text, sizeof text, &p));
        EXPECT_EQ(p, (8 * n + 5) / 6);
        uint8_t back[64];
        ASSERT_EQ(nvram_decode(text, back, sizeof back), int(n));
        EXPECT_EQ(std::vector<uint8_t>(back, back + n), in);
    }
}

// ---- RAM medium (the factory blob)

TEST_F(Settings, FactoryBlobRestoreAndValidate) {
    set_values();
    std::vector<uint8_t> blob(4096, 0xee);
    ram_medium m;
    ram_medium_create(&m, blob.data(), uint32_t(blob.size()), 0xffffffff);
    ASSERT_EQ(serialize_run_groups(0xffffffff, SERIALIZE_OP_SAVE_DEFAULTS, &m.base), 0);
    uint32_t total = blob[0] | blob[1] << 8 | blob[2] << 16 | uint32_t(blob[3]) << 24;
    // Positions alone: t_bin 8, t_str 11, t_big 300; t_nob has no blob data.
    EXPECT_EQ(total, 4u + 8 + 11 + 300);
    EXPECT_EQ(int(total), 4 + settings_defaults_size(0xffffffff));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&blob[12])), "lab-switch");

    board_info.factory_blob = blob.data();
    board_info.factory_blob_size = uint32_t(blob.size());
    EXPECT_EQ(settings_factory_validate(), 1);
    clear_values();
    ASSERT_EQ(settings_factory_restore_all(), 1);
    EXPECT_TRUE(logged("2 Factory defaults restored"));
    expect_values();
    EXPECT_EQ(v.nob, 77u);  // built-in default of the no-blob item
    clear_values();
    ASSERT_EQ(settings_factory_restore_item("t_big"), 1);
    EXPECT_EQ(v.big[1], 7);
    EXPECT_EQ(v.a, 0u);
    ASSERT_EQ(settings_factory_restore_group(G_STR), 1);
    EXPECT_EQ(v.s, "lab-switch");
    EXPECT_EQ(v.a, 0u);
    EXPECT_EQ(v.nob, 0u);  // a no-blob item outside the group is skipped

    blob[0] += 1;  // total-length word no longer matches the items
    EXPECT_EQ(settings_factory_validate(), 0);
    EXPECT_TRUE(logged("1 Failed to match total size for medium RAM!"));
}

TEST_F(Settings, FactoryBlobCutShortIsNeverReadPast) {
    set_values();
    std::vector<uint8_t> full(4096);
    ram_medium m;
    ram_medium_create(&m, full.data(), uint32_t(full.size()), 0xffffffff);
    ASSERT_EQ(serialize_run_groups(0xffffffff, SERIALIZE_OP_SAVE_DEFAULTS, &m.base), 0);
    std::vector<uint8_t> cut(full.begin(), full.begin() + 100);  // t_big runs past the end
    board_info.factory_blob = cut.data();
    board_info.factory_blob_size = uint32_t(cut.size());
    EXPECT_EQ(settings_factory_validate(), 0);
    clear_values();
    EXPECT_EQ(settings_factory_restore_all(), 0);
    EXPECT_EQ(v.a, 0xdeadbeefu);  // items before the cut still load
}

TEST_F(Settings, FactoryOperationsWithoutBlob) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(settings_factory_restore_all(), 0);
    EXPECT_EQ(settings_factory_validate(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: Factory Defaults not supported for this board.\n"), std::string::npos);
    EXPECT_TRUE(logged("0 Factory Defaults not supported for this board"));
}

// ---- RAM-TXT medium (memory backup)

TEST_F(Settings, MemoryBackupRoundTrip) {
    set_values();
    std::vector<char> buf(4096, 'Q');
    ASSERT_EQ(settings_backup_to_memory(buf.data(), uint32_t(buf.size())), 1);
    std::string text(buf.data());
    EXPECT_EQ(text.rfind("firmware_version=L2 SNMP Switch/1.21/sdk-robo-5.4.4\n", 0), 0u);
    EXPECT_NE(text.find("\nt_bin=%EFBEADDE3412AB00\n"), std::string::npos);
    EXPECT_NE(text.find("\nt_str=lab-switch\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    clear_values();
    ASSERT_EQ(settings_validate_memory(buf.data(), uint32_t(buf.size())), 1);
    ASSERT_EQ(settings_restore_from_memory(buf.data(), uint32_t(buf.size())), 1);
    expect_values();
    EXPECT_EQ(v.nob, 5u);
}

TEST_F(Settings, MemoryImageInAnyLineOrder) {
    std::string img =
        "firmware_version=L2 SNMP Switch/1.21/anything\n"
        "t_str=abc\n"
        "t_big=%" + std::string(600, '0') + "\n"
        "t_nob=%09000000\n"
        "t_bin=%0100000002000304\n"
        "\n";
    std::vector<char> buf(img.begin(), img.end());
    buf.push_back(0);
    ASSERT_EQ(settings_restore_from_memory(buf.data(), uint32_t(buf.size())), 1);
    EXPECT_EQ(v.a, 1u);
    EXPECT_EQ(v.b, 2);
    EXPECT_EQ(v.c[1], 4);
    EXPECT_EQ(v.s, "abc");
    EXPECT_EQ(v.nob, 9u);
}

TEST_F(Settings, MemoryImageRefused) {
    struct Case {
        const char* what;
        std::string img;
    } cases[] = {
        {"another board", "firmware_version=BCM95398/1.21/sdk\nt_str=abc\n\n"},
        {"another firmware version", "firmware_version=L2 SNMP Switch/1.22/sdk\nt_str=abc\n\n"},
        {"no line end", "firmware_version=L2 SNMP Switch/1.21/sdk"},
        {"bad hex digit", "firmware_version=L2 SNMP Switch/1.21/sdk\nt_bin=%01000000020003g4\n\n"},
        {"lower-case hex", "firmware_version=L2 SNMP Switch/1.21/sdk\nt_bin=%0100000002000304ab\n\n"},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.img.begin(), c.img.end());  // no terminator: the length bounds it
        EXPECT_EQ(settings_validate_memory(buf.data(), uint32_t(buf.size())), 0) << c.what;
        EXPECT_EQ(settings_restore_from_memory(buf.data(), uint32_t(buf.size())), 0) << c.what;
    }
    EXPECT_EQ(settings_restore_from_memory(nullptr, 10), 0);
}

TEST_F(Settings, MemoryBackupRefusesLineEndsAndSmallBuffers) {
    set_values();
    v.s = "a\nt_bin=x";
    std::vector<char> buf(4096);
    EXPECT_EQ(settings_backup_to_memory(buf.data(), uint32_t(buf.size())), 0);
    set_values();
    std::vector<char> small(100, 'Q');  // exact size: ASan sees any write past it
    EXPECT_EQ(settings_backup_to_memory(small.data(), uint32_t(small.size())), 0);
}

// ---- DUMP medium

TEST_F(Settings, DumpPrintsByteLists) {
    set_values();
    testing::internal::CaptureStdout();
    EXPECT_EQ(settings_dump_defaults(G_BIN | G_STR), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("/* t_bin */\n0xEF, 0xBE, 0xAD, 0xDE, 0x34, 0x12, 0xAB, 0x00, \n"
                       "/* size of 't_bin': 0x8 (8) bytes */\n"),
              std::string::npos);
    // A string slot holds the text, its NUL and zero padding up to COUNT + 1.
    EXPECT_NE(out.find("/* t_str */\n0x6C, 0x61, 0x62, 0x2D, 0x73, 0x77, 0x69, 0x74, 0x63, 0x68, 0x00, "),
              std::string::npos);
    EXPECT_EQ(out.find("t_nob"), std::string::npos);
    EXPECT_EQ(out.find("t_big"), std::string::npos);
}

// ---- the store's lock

// An item whose save holds the store until the test lets it go.
std::atomic<bool> g_hold{false}, g_holding{false};
int ser_hold(int op, const serialize_access* acc) {
    switch (op) {
    case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
    case SERIALIZE_OP_SAVE:
        g_holding = true;
        while (g_hold) std::this_thread::yield();
        return acc->put_u32(0) == 4 ? 4 : -1;
    case SERIALIZE_OP_LOAD: {
        uint32_t x;
        return acc->get_u32(&x) == 4 ? 4 : -1;
    }
    default: return 4;
    }
}

TEST_F(Settings, SaveThatCannotTakeTheLockInTimeFailsAndWritesNothing) {
    constexpr uint32_t G_HOLD = 0x8;
    serialize_register_binary("t_hold", G_HOLD, ser_hold, 0);
    g_hold = true;
    std::thread holder([] { settings_save_group(G_HOLD); });
    ASSERT_TRUE(eventually([] { return g_holding.load(); }));
    set_values();
    std::atomic<int> result{-1};
    std::thread saver([&] { result = settings_save_group(G_BIN); });
    // Steps the clock until the saver's wait for the lock runs out.
    const bool gave_up = eventually([&] {
        board_->advance_ticks(1000);
        return result.load() != -1;
    });
    g_hold = false;
    saver.join();
    holder.join();
    ASSERT_TRUE(gave_up);
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(nvram_get("t_bin"), nullptr) << "a save that never held the lock wrote its item";
    EXPECT_TRUE(logged("1 Timed out waiting for the settings lock"));
    // Positive control: the same save succeeds once the lock is free.
    ASSERT_EQ(settings_save_group(G_BIN), 1);
    EXPECT_NE(nvram_get("t_bin"), nullptr);
}

}  // namespace
