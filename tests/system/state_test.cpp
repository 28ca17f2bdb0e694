// The board keeps its settings and its identity: damaged or half-written
// flash files, kills at any moment of a first boot or a settings save, a
// second switchfw on the same state folder, a flash file that cannot be
// written, bad options and the end of the console's input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kFlashSize = 8u << 20;
constexpr size_t kRegionOff = kFlashSize - 0x20000;

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// The MAC address of the factory block in a flash file ("" when none).
std::string factory_mac(const std::string& flash) {
    auto img = read_file(flash);
    if (img.size() < 0x800 || std::memcmp(&img[0x400], "FCFG", 4) != 0) return "";
    const char* t = reinterpret_cast<const char*>(&img[0x406]);
    return std::strncmp(t, "macaddr=", 8) == 0 ? std::string(t + 8) : "";
}

std::vector<std::string> board_args(const std::string& state) {
    return {testsupport::switchfw_path(), "--state", state, "--exit-on-reset", "--port-offset",
            std::to_string(testsupport::free_port_offset())};
}

struct Boot {
    std::string output;
    std::string mac;  // et1macaddr as the running board has it
};

// One boot to the diagnostic shell, its RAM log shown and the MAC asked,
// then a reset.
Boot boot_once(const std::string& state) {
    testsupport::Child c(board_args(state), true);
    Boot b;
    EXPECT_TRUE(testsupport::console_to_shell(c)) << c.output();
    c.send_line("log");
    EXPECT_TRUE(c.expect("System init done", 20000)) << c.output();
    c.send_line("nvram et1macaddr");
    if (c.expect("et1macaddr=", 20000) && c.expect("\n", 20000)) {
        std::string out = c.output();
        size_t at = out.rfind("et1macaddr=") + 11;
        b.mac = out.substr(at, out.find_first_of("\r\n", at) - at);
    }
    c.send_line("exit");
    EXPECT_TRUE(c.expect("Resetting...", 20000)) << c.output();
    EXPECT_EQ(c.wait_exit(20000), 3);
    b.output = c.output();
    return b;
}

// Runs fn on every case, a few boards at a time: each case is its own board.
template <class C, class F>
void each_in_parallel(const std::vector<C>& cases, F fn) {
    constexpr size_t kParallel = 5;
    for (size_t i = 0; i < cases.size(); i += kParallel) {
        std::vector<std::thread> ts;
        for (size_t j = i; j < std::min(cases.size(), i + kParallel); ++j) ts.emplace_back(fn, cases[j]);
        for (auto& t : ts) t.join();
    }
}

bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// What every boot after damage or a kill must show: it comes up with the
// saved settings or restores the factory defaults, saves without failing,
// keeps the MAC address of the factory block, and a restart afterwards
// loads what was saved.
void expect_sound_boots(const std::string& state, const std::string& mac_before) {
    Boot b = boot_once(state);
    EXPECT_FALSE(has(b.output, "Failed to save")) << b.output;
    EXPECT_FALSE(has(b.output, "cannot find NVRAM partition") && !has(b.output, "rebuilt empty")) << b.output;
    EXPECT_FALSE(has(b.output, "etc_attach() 0 failed")) << b.output;
    EXPECT_TRUE(has(b.output, "Current settings for group 0x7f0000 loaded") ||
                has(b.output, "Factory defaults restored for group 0x7f0000"))
        << b.output;
    std::string mac = factory_mac(state + "/flash.bin");
    ASSERT_FALSE(mac.empty());
    EXPECT_EQ(b.mac, mac);
    if (!mac_before.empty()) EXPECT_EQ(mac, mac_before) << "the board kept its identity";
    Boot again = boot_once(state);
    EXPECT_FALSE(has(again.output, "Loading factory defaults")) << again.output;
    EXPECT_TRUE(has(again.output, "Current settings for group 0x7f0000 loaded")) << again.output;
    EXPECT_EQ(again.mac, mac);
}

// A board that has booted once and saved its settings.
std::string used_board(const testsupport::TempDir& dir) {
    std::string state = dir.path() + "/state";
    Boot b = boot_once(state);
    EXPECT_TRUE(has(b.output, "Current settings for group 0xffffffff saved")) << b.output;
    return state;
}

TEST(State, DamagedFlashFilesAreRebuiltAndSaveAgain) {
    struct Case {
        const char* what;
        void (*damage)(const std::string& flash);
    };
    const std::vector<Case> cases = {
        {"header overwritten",
         [](const std::string& f) {
             auto img = read_file(f);
             std::memset(&img[kRegionOff], 0xFF, 4);
             write_file(f, img);
         }},
        {"random bytes over the region",
         [](const std::string& f) {
             auto img = read_file(f);
             for (size_t i = 0; i < 0x20000; ++i) img[kRegionOff + i] = uint8_t(i * 167 + 13);
             write_file(f, img);
         }},
        {"truncated to half", [](const std::string& f) { fs::resize_file(f, kFlashSize / 2); }},
    };
    each_in_parallel(cases, [](const Case& c) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        std::string state = used_board(dir);
        std::string mac = factory_mac(state + "/flash.bin");
        c.damage(state + "/flash.bin");
        Boot b = boot_once(state);
        // Said on the console, by the log too (replayed once loggers exist).
        EXPECT_TRUE(has(b.output, "rebuilt empty")) << b.output;
        EXPECT_TRUE(has(b.output, "*** ERROR")) << b.output;
        EXPECT_TRUE(has(b.output, "Loading factory defaults")) << b.output;
        EXPECT_FALSE(has(b.output, "Failed to save")) << b.output;
        EXPECT_EQ(b.mac, mac);
        expect_sound_boots(state, mac);
    });
}

// An NVRAM image whose CRC does not match is loaded as found, and says so on
// the console and in the log, though it is found before the loggers exist.
TEST(State, CrcMismatchIsTold) {
    testsupport::TempDir dir;
    std::string state = used_board(dir);
    auto img = read_file(state + "/flash.bin");
    uint32_t len = img[kRegionOff + 4] | img[kRegionOff + 5] << 8 | img[kRegionOff + 6] << 16 |
                   uint32_t(img[kRegionOff + 7]) << 24;
    ASSERT_GT(len, 24u);
    img[kRegionOff + len - 1] ^= 0x5A;  // past the list's end, inside the CRC
    write_file(state + "/flash.bin", img);
    Boot b = boot_once(state);
    EXPECT_TRUE(has(b.output, "*** ERROR")) << b.output;
    EXPECT_TRUE(has(b.output, "PERSISTENCE: NVRAM CRC mismatch")) << b.output;
    EXPECT_TRUE(has(b.output, "Current settings for group 0x7f0000 loaded")) << b.output;
}

// A flash file of nothing (what a kill between growing the file and writing
// the new board's image used to leave) has no factory block; NVRAM is
// rebuilt and the board saves again.
TEST(State, FlashFileOfZerosStillSaves) {
    testsupport::TempDir dir;
    std::string state = dir.path() + "/state";
    fs::create_directories(state);
    write_file(state + "/flash.bin", std::vector<uint8_t>(kFlashSize, 0));
    Boot b = boot_once(state);
    EXPECT_TRUE(has(b.output, "rebuilt empty")) << b.output;
    EXPECT_FALSE(has(b.output, "Failed to save")) << b.output;
    Boot again = boot_once(state);
    EXPECT_FALSE(has(again.output, "Loading factory defaults")) << again.output;
}

// Kills at many moments of a first boot, and of the settings save of a boot
// that must save (its NVRAM header was lost): every next boot comes up with
// the committed or the factory settings, the same MAC address, and a save
// that survives a restart.
// A kill `delay_ms` after the start, or after the boot began to restore
// the factory defaults that it then saves.
struct Kill {
    bool at_save;
    int delay_ms;
};

// `used`: the flash image of a board that must save at its next boot (empty
// for a first boot).
void kill_and_check(const std::vector<uint8_t>& used, Kill k) {
    const bool first_boot = used.empty();
    SCOPED_TRACE(std::string(first_boot ? "first boot" : "used board") + " killed " + std::to_string(k.delay_ms) +
                 " ms after " + (k.at_save ? "its save began" : "the start"));
    testsupport::TempDir dir;
    std::string state = dir.path() + "/state";
    std::string mac_before;
    if (!first_boot) {
        fs::create_directories(state);
        write_file(state + "/flash.bin", used);
        mac_before = factory_mac(state + "/flash.bin");
    }
    {
        testsupport::Child c(board_args(state));
        if (k.at_save) EXPECT_TRUE(c.expect("Loading factory defaults", 120000)) << c.output();
        std::this_thread::sleep_for(std::chrono::milliseconds(k.delay_ms));  // the moment of the power loss
        c.kill_now();
    }
    // A new board's flash file appears whole or not at all.
    if (fs::exists(state + "/flash.bin")) {
        EXPECT_EQ(fs::file_size(state + "/flash.bin"), kFlashSize);
        if (mac_before.empty()) {
            mac_before = factory_mac(state + "/flash.bin");
            EXPECT_FALSE(mac_before.empty());
        }
    }
    expect_sound_boots(state, mac_before);
}

// Kills early in a first boot and during its save; each test stays short.
TEST(State, KilledEarlyInAFirstBootTheNextBootIsSound) {
    each_in_parallel(std::vector<Kill>{{false, 40}, {false, 300}}, [](Kill k) { kill_and_check({}, k); });
}

TEST(State, KilledDuringTheSaveOfAFirstBootTheNextBootIsSound) {
    each_in_parallel(std::vector<Kill>{{true, 0}, {true, 10}, {true, 60}}, [](Kill k) { kill_and_check({}, k); });
}

// A used board whose NVRAM header was lost: its next boot rebuilds the
// header, restores the factory defaults and saves them all.
std::vector<uint8_t> board_that_must_save() {
    testsupport::TempDir dir;
    std::string state = used_board(dir);
    auto img = read_file(state + "/flash.bin");
    std::memset(&img[kRegionOff], 0xFF, 4);
    return img;
}

TEST(State, KilledDuringASaveTheNextBootIsSound) {
    const auto img = board_that_must_save();
    each_in_parallel(std::vector<Kill>{{true, 0}, {true, 4}, {true, 15}}, [&img](Kill k) { kill_and_check(img, k); });
}

TEST(State, KilledLaterInASaveOrBeforeItTheNextBootIsSound) {
    const auto img = board_that_must_save();
    each_in_parallel(std::vector<Kill>{{false, 100}, {true, 60}}, [&img](Kill k) { kill_and_check(img, k); });
}

TEST(State, ASecondBoardOnTheSameFolderIsRefused) {
    testsupport::TempDir dir;
    std::string state = dir.path() + "/state";
    testsupport::Child first(board_args(state), true);
    ASSERT_TRUE(testsupport::console_to_shell(first)) << first.output();
    testsupport::Child second(board_args(state));
    EXPECT_EQ(second.wait_exit(30000), 2);
    EXPECT_EQ(second.output(), "switchfw: state folder " + state + " is in use by another switchfw\n");
    // The first runs on, and after it the folder is free again.
    first.send_line("units");
    EXPECT_TRUE(first.expect("units = 1\r\n")) << first.output();
    first.send_line("exit");
    EXPECT_EQ(first.wait_exit(20000), 3);
    Boot b = boot_once(state);
    EXPECT_TRUE(has(b.output, "Current settings for group 0x7f0000 loaded")) << b.output;
}

// A flash file that can be read but not written (a read-only mount, an
// immutable file): refused, never run as a new blank board.
TEST(State, UnwritableFlashFileIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a read-only mount";
    testsupport::TempDir dir;
    std::string state = used_board(dir);
    std::string mac = factory_mac(state + "/flash.bin");
    auto before = read_file(state + "/flash.bin");
    const std::string script = "mount --bind '" + state + "' '" + state + "' && mount -o remount,ro,bind '" + state +
                               "' && exec " + testsupport::switchfw_path() + " --state '" + state +
                               "' --exit-on-reset --port-offset " + std::to_string(testsupport::free_port_offset());
    testsupport::Child c({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script});
    EXPECT_EQ(c.wait_exit(30000), 2) << c.output();
    EXPECT_TRUE(has(c.output(), "switchfw: flash file " + state + "/flash.bin cannot be written")) << c.output();
    EXPECT_EQ(std::count(c.output().begin(), c.output().end(), '\n'), 1) << c.output();
    EXPECT_EQ(read_file(state + "/flash.bin"), before);
    EXPECT_EQ(boot_once(state).mac, mac);
}

TEST(State, BadOptionsGiveOneLineAndStatus2) {
    testsupport::TempDir dir;
    const std::string file = dir.path() + "/plain";
    write_file(file, {'x'});
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--state", file}, "cannot use state folder"},
        {{"--state", ""}, "bad --state"},
        {{"--state", file + "/sub"}, "cannot use state folder"},
        {{"--time-scale", "nan"}, "bad --time-scale"},
        {{"--time-scale", "inf"}, "bad --time-scale"},
        {{"--time-scale", "1e-9"}, "bad --time-scale"},
        {{"--time-scale", ""}, "bad --time-scale"},
        {{"--port-offset", ""}, "bad --port-offset"},
        {{"--port", "99=eth0"}, "bad --port"},
        {{"--state"}, "missing value for --state"},
        {{"--bogus"}, "unknown option --bogus"},
    };
    for (const auto& k : cases) {
        std::vector<std::string> argv{testsupport::switchfw_path()};
        argv.insert(argv.end(), k.args.begin(), k.args.end());
        testsupport::Child c(argv);
        EXPECT_EQ(c.wait_exit(30000), 2) << k.message << c.output();
        EXPECT_EQ(c.output().rfind("switchfw: ", 0), 0u) << c.output();
        EXPECT_TRUE(has(c.output(), k.message)) << c.output();
        EXPECT_EQ(std::count(c.output().begin(), c.output().end(), '\n'), 1) << c.output();
    }
    testsupport::Child help({testsupport::switchfw_path(), "--help"});
    EXPECT_EQ(help.wait_exit(30000), 0);
    EXPECT_EQ(help.output().rfind("usage: switchfw", 0), 0u) << help.output();
}

// The end of the console's input switches the board off: the process ends
// with status 0 and what was saved is there at the next boot.
TEST(State, EndOfConsoleInputSwitchesTheBoardOff) {
    for (bool pty : {false, true}) {
        SCOPED_TRACE(pty ? "Ctrl-D on a terminal" : "pipe closed");
        testsupport::TempDir dir;
        std::string state = dir.path() + "/state";
        testsupport::Child c(board_args(state), pty);
        if (pty) {
            ASSERT_TRUE(testsupport::console_to_shell(c)) << c.output();
            c.send("\x04");
        } else {
            // The entry console's login sees the end first; the shell after
            // it too.
            ASSERT_TRUE(c.expect("Username: ", 120000)) << c.output();
            c.close_input();
        }
        EXPECT_EQ(c.wait_exit(30000), 0) << c.output();
        EXPECT_TRUE(has(c.output(), "Console input ended: switching the board off")) << c.output();
        Boot b = boot_once(state);
        EXPECT_FALSE(has(b.output, "Loading factory defaults")) << b.output;
    }
}

}  // namespace
