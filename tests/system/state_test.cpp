// The board keeps its settings and its identity: damaged or half-written
// flash files, one damaged byte anywhere in the settings, power losses at
// the flash steps of a first boot or of a settings save, a second switchfw
// on the same state folder, a flash file that cannot be written, bad
// options and the end of the console's input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"
#include "tests/system/netns_host.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kFlashSize = 8u << 20;
constexpr size_t kRegionOff = kFlashSize - 0x20000;
constexpr size_t kCopy2Off = kRegionOff + 0x10000;
// The steps of a boot that a power loss never reaches.
constexpr const char* kNoPowerLoss = "4000000000";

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

std::vector<std::string> board_args(const std::string& state, std::vector<std::string> extra = {}) {
    std::vector<std::string> a{testsupport::switchfw_path(), "--state", state, "--exit-on-reset", "--port-offset",
                               std::to_string(testsupport::free_port_offset())};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// What `nvram NAME` on the diagnostic shell shows for NAME.
std::string shell_nvram(testsupport::Child& c, const std::string& name) {
    c.send_line("nvram " + name);
    if (!c.expect(name + "=", 20000) || !c.expect("\n", 20000)) return "(no answer)";
    const std::string& out = c.output();
    size_t at = out.rfind(name + "=") + name.size() + 1;
    return out.substr(at, out.find_first_of("\r\n", at) - at);
}

struct Boot {
    std::string output;
    std::string mac;      // et1macaddr as the running board has it
    std::string sysname;  // the saved system name
};

// One boot to the diagnostic shell, its RAM log and its NVRAM copies shown
// and two variables asked, then a reset.
Boot boot_once(const std::string& state, std::vector<std::string> extra = {}) {
    testsupport::Child c(board_args(state, extra), true);
    Boot b;
    EXPECT_TRUE(testsupport::console_to_shell(c)) << c.output();
    c.send_line("log");
    EXPECT_TRUE(c.expect("System init done", 20000)) << c.output();
    c.send_line("nvram");
    EXPECT_TRUE(c.expect("at start-up: ", 20000)) << c.output();
    b.mac = shell_nvram(c, "et1macaddr");
    b.sysname = shell_nvram(c, "sysname");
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

// What every boot after damage or a power loss must show: it comes up with
// the saved settings or restores the factory defaults, saves without
// failing, keeps the MAC address of the factory block, and a restart
// afterwards loads what was saved. With `sysname`, the saved system name
// survived (the settings were never the factory ones).
void expect_sound_boots(const std::string& state, const std::string& mac_before, const std::string& sysname = "") {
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
    if (!mac_before.empty()) { EXPECT_EQ(mac, mac_before) << "the board kept its identity"; }
    if (!sysname.empty()) { EXPECT_EQ(b.sysname, sysname) << b.output; }
    Boot again = boot_once(state);
    EXPECT_FALSE(has(again.output, "Loading factory defaults")) << again.output;
    EXPECT_TRUE(has(again.output, "Current settings for group 0x7f0000 loaded")) << again.output;
    EXPECT_TRUE(has(again.output, "both copies valid and equal")) << again.output;
    EXPECT_EQ(again.mac, mac);
    if (!sysname.empty()) { EXPECT_EQ(again.sysname, sysname); }
}

// A board that has booted once and saved its settings.
std::string used_board(const testsupport::TempDir& dir) {
    std::string state = dir.path() + "/state";
    Boot b = boot_once(state);
    EXPECT_TRUE(has(b.output, "Current settings for group 0xffffffff saved")) << b.output;
    return state;
}

// Where the image at `off` of a flash file holds `text` (npos when not).
size_t image_find(const std::vector<uint8_t>& img, size_t off, const std::string& text) {
    const std::string region(img.begin() + long(off), img.begin() + long(off + 0x10000));
    size_t at = region.find(text);
    return at == std::string::npos ? at : off + at;
}

TEST(State, DamagedFlashFilesAreRebuiltAndSaveAgain) {
    struct Case {
        const char* what;
        void (*damage)(const std::string& flash);
    };
    const std::vector<Case> cases = {
        {"the header of both copies overwritten",
         [](const std::string& f) {
             auto img = read_file(f);
             std::memset(&img[kRegionOff], 0xFF, 4);
             std::memset(&img[kCopy2Off], 0xFF, 4);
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

// One damaged byte at each of a table of places of the copy at the region's
// start (and for some, at the same place of both copies): the board comes
// up with its own MAC address and answers on its management address, and
// `nvram` and the log say which copy was taken and why. Needs root, network
// namespaces, /dev/net/tun and ping; skips otherwise.
TEST(State, OneDamagedByteNeverChangesTheBoardsIdentity) {
    nstest::NetnsHost host;
    const std::string why = host.create("stl", "02:00:00:00:53:01");
    if (!why.empty()) GTEST_SKIP() << why;
    if (access("/dev/net/tun", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/net/tun";
    if (nstest::sh("command -v ping") != 0) GTEST_SKIP() << "ping (iputils-ping) is not installed";
    ASSERT_EQ(host.host_ip("addr add 192.168.1.10/24 dev eth0"), 0);

    testsupport::TempDir dir;
    const std::string state = used_board(dir);
    const std::string flash = state + "/flash.bin";
    const std::string mac = factory_mac(flash);
    ASSERT_EQ(mac.size(), 17u);
    std::string arp_mac = mac;
    for (char& ch : arp_mac) ch = ch == '-' ? ':' : char(std::tolower(static_cast<unsigned char>(ch)));
    const auto good = read_file(flash);
    const size_t mac_at = image_find(good, kRegionOff, "et1macaddr=" + mac);
    const size_t user_at = image_find(good, kRegionOff, "username=admin");
    ASSERT_NE(mac_at, std::string::npos);
    ASSERT_NE(user_at, std::string::npos);
    const struct Place {
        const char* what;
        size_t off;  // within copy 1
        bool both;   // the same byte of copy 2 too
    } places[] = {
        {"the header's magic", kRegionOff + 2, false},
        {"the length", kRegionOff + 5, false},
        {"the CRC", kRegionOff + 8, false},
        {"a digit of the MAC address", mac_at + 11 + 4, false},
        {"a separator of the MAC address", mac_at + 11 + 5, false},
        {"an item's text", user_at + 11, false},
        {"a digit of the MAC address", mac_at + 11 + 4, true},
        {"a separator of the MAC address", mac_at + 11 + 5, true},
    };
    int run = 0;
    for (const auto& p : places) {
        SCOPED_TRACE(std::string(p.what) + (p.both ? " of both copies" : " of copy 1"));
        auto img = good;
        img[p.off] ^= 0x01;
        if (p.both) img[p.off + 0x10000] ^= 0x01;
        write_file(flash, img);
        nstest::sh(host.in_host(nstest::find_ip() + " neigh flush dev eth0"));
        const nstest::BoardNetns board_ns("stlsw" + std::to_string(getpid() % 100000) + "n" + std::to_string(run++));
        const std::string& ns = board_ns.name();
        testsupport::Child c(board_args(state, {"--netns", ns, "--port", "1=" + host.switch_if()}), true);
        ASSERT_TRUE(testsupport::console_to_shell(c)) << c.output();
        EXPECT_TRUE(testsupport::eventually(
            [&] { return nstest::sh(host.in_host("ping -c 1 -W 1 192.168.1.254")) == 0; }, 30000))
            << c.output();
        const std::string neigh = nstest::sh_out(host.in_host(nstest::find_ip() + " neigh show 192.168.1.254"));
        EXPECT_TRUE(has(neigh, "lladdr " + arp_mac)) << neigh;
        EXPECT_EQ(shell_nvram(c, "et1macaddr"), mac);
        c.send_line("nvram");
        EXPECT_TRUE(c.expect("at start-up: ", 20000)) << c.output();
        c.send_line("log");
        EXPECT_TRUE(c.expect("System init done", 20000)) << c.output();
        c.close_input();
        EXPECT_EQ(c.wait_exit(30000), 0) << c.output();
        const std::string& out = c.output();
        if (p.both) {
            EXPECT_TRUE(has(out, "at start-up: no valid copy")) << out;
            EXPECT_TRUE(has(out, "PERSISTENCE: NVRAM no valid copy")) << out;
        } else {
            EXPECT_TRUE(has(out, "at start-up: copy 2 taken: the only valid copy (copy 1: ")) << out;
            EXPECT_TRUE(has(out, "PERSISTENCE: NVRAM copy 2 taken")) << out;
            EXPECT_TRUE(has(out, "copy 1 rewritten from copy 2")) << out;
            EXPECT_FALSE(has(out, "Loading factory defaults")) << out;
            const auto now = read_file(flash);
            EXPECT_TRUE(std::equal(now.begin() + long(kRegionOff), now.end(), good.begin() + long(kRegionOff)))
                << "copy 1 mended byte for byte";
        }
    }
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

// Power losses at chosen steps of the flash (each erase and each programmed
// word in the NVRAM region counts one): the board is started with
// --power-loss-after N and dies, as when its plug is pulled, right after
// step N.

// The flash steps a boot takes in the NVRAM region, from a boot that no
// power loss stops (`image`: the flash file it starts from, empty for a new
// board); also what the boot printed.
uint64_t steps_of_a_boot(const std::vector<uint8_t>& image, std::string* output) {
    testsupport::TempDir dir;
    std::string state = dir.path() + "/state";
    if (!image.empty()) {
        fs::create_directories(state);
        write_file(state + "/flash.bin", image);
    }
    testsupport::Child c(board_args(state, {"--power-loss-after", kNoPowerLoss}));
    // The boot is over when the console asks for a login; ending the input
    // there switches the board off without a save of its own.
    EXPECT_TRUE(c.expect("Username: ", 120000)) << c.output();
    c.close_input();
    EXPECT_TRUE(c.expect(" erase and program steps in the NVRAM region", 20000)) << c.output();
    EXPECT_EQ(c.wait_exit(20000), 0);
    *output = c.output();
    const size_t at = output->rfind("flash: ");
    return at == std::string::npos ? 0 : std::stoull(output->substr(at + 7));
}

// Steps spread over a boot of `total` steps: the first ones, both ends of
// each half (a commit writes the second copy, then the first), and between.
std::vector<uint64_t> kill_points(uint64_t total, std::vector<uint64_t> extra) {
    std::set<uint64_t> s(extra.begin(), extra.end());
    for (uint64_t n : {uint64_t{1}, total / 4, total / 2 - 1, total / 2, total / 2 + 1, 3 * total / 4, total - 1})
        s.insert(n);
    std::vector<uint64_t> v;
    for (uint64_t n : s)
        if (n >= 1 && n < total) v.push_back(n);
    return v;
}

// Starts the board on `image` (empty: a new board), lets the power fail
// after `step`, and checks the boots that follow.
void lose_power_and_check(const std::vector<uint8_t>& image, uint64_t step, const std::string& sysname) {
    const bool first_boot = image.empty();
    SCOPED_TRACE(std::string(first_boot ? "first boot" : "used board") + ": power lost after flash step " +
                 std::to_string(step));
    testsupport::TempDir dir;
    std::string state = dir.path() + "/state";
    std::string mac_before;
    if (!first_boot) {
        fs::create_directories(state);
        write_file(state + "/flash.bin", image);
        mac_before = factory_mac(state + "/flash.bin");
    }
    {
        testsupport::Child c(board_args(state, {"--power-loss-after", std::to_string(step)}));
        EXPECT_EQ(c.wait_exit(120000), 128 + SIGKILL) << c.output();
        EXPECT_FALSE(has(c.output(), "Username: ")) << "the power failed during the boot";
    }
    ASSERT_EQ(fs::file_size(state + "/flash.bin"), kFlashSize);
    if (first_boot) mac_before = factory_mac(state + "/flash.bin");
    EXPECT_FALSE(mac_before.empty());
    expect_sound_boots(state, mac_before, sysname);
}

// A new board's first boot copies the maker's image into the region's second
// half and saves the factory defaults: a power loss at any of its steps
// leaves the factory settings and the factory block's MAC address.
TEST(State, PowerLossDuringAFirstBootLeavesTheFactorySettings) {
    std::string out;
    const uint64_t total = steps_of_a_boot({}, &out);
    ASSERT_GT(total, 100u) << out;
    each_in_parallel(kill_points(total, {10}), [](uint64_t n) { lose_power_and_check({}, n, ""); });
}

// A used board whose next boot saves every item (one of its items was
// stored under another version): a power loss at any step of that save
// leaves the settings saved before or those being saved, never the factory
// ones, and the same MAC address.
TEST(State, PowerLossDuringASaveKeepsTheSavedSettings) {
    testsupport::TempDir dir;
    const std::string state = used_board(dir);
    testsupport::Child seed({STATE_SEED_PATH, state, "kept-name"});
    ASSERT_EQ(seed.wait_exit(120000), 0) << seed.output();
    const auto image = read_file(state + "/flash.bin");
    std::string out;
    const uint64_t total = steps_of_a_boot(image, &out);
    ASSERT_GT(total, 100u) << out;
    EXPECT_TRUE(has(out, "Loading factory defaults")) << out;
    each_in_parallel(kill_points(total, {}), [&image](uint64_t n) { lose_power_and_check(image, n, "kept-name"); });
}

// A kill in the first moments of a new board's first boot, while its flash
// file is made: the file appears whole or not at all.
TEST(State, KilledWhileTheFlashFileIsMadeTheNextBootIsSound) {
    testsupport::TempDir dir;
    std::string state = dir.path() + "/state";
    {
        testsupport::Child c(board_args(state));
        // The moment of the power loss: as soon as the file is being made
        // (written aside, or just renamed), before any flash step; a fixed
        // pause would land anywhere from before the start to after the boot.
        const bool making = testsupport::eventually(
            [&] { return fs::exists(state + "/flash.bin.new") || fs::exists(state + "/flash.bin"); }, 60000);
        c.kill_now();
        ASSERT_TRUE(making) << c.output();
    }
    std::string mac_before;
    if (fs::exists(state + "/flash.bin")) {
        EXPECT_EQ(fs::file_size(state + "/flash.bin"), kFlashSize);
        mac_before = factory_mac(state + "/flash.bin");
        EXPECT_FALSE(mac_before.empty());
    }
    expect_sound_boots(state, mac_before);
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
        {{"--power-loss-after", "0"}, "bad --power-loss-after"},
        {{"--power-loss-after", "-3"}, "bad --power-loss-after"},
        {{"--power-loss-after", "99999999999999999999999"}, "bad --power-loss-after"},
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
