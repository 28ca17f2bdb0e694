#include "tests/support/test_board.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <dirent.h>
#include <mutex>
#include <set>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/kernel.h"
#include "sim/switchchip/fields.h"
#include "sim/switchchip/switch_chip.h"

namespace testsupport {

namespace {
// The folders of the TempDirs alive, for a process that ends without
// running destructors.
std::mutex g_dirs_mu;
std::set<std::string> g_dirs;
}  // namespace

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "swfw-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    std::lock_guard<std::mutex> lock(g_dirs_mu);
    g_dirs.insert(path_);
}

TempDir::~TempDir() {
    {
        std::lock_guard<std::mutex> lock(g_dirs_mu);
        g_dirs.erase(path_);
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void end_booted_process(bool failed) {
    std::fflush(stdout);
    std::fflush(stderr);
    {
        std::lock_guard<std::mutex> lock(g_dirs_mu);
        for (const std::string& d : g_dirs) {
            std::error_code ec;
            std::filesystem::remove_all(d, ec);
        }
    }
    std::_Exit(failed ? 1 : 0);
}

namespace {
// Threads inside tick_when_idle: tickers do not wait for each other.
std::mutex g_tickers_mu;
std::vector<pid_t> g_tickers;

// Exited threads, and threads named `gone` in any state.
int threads_to_reap(const char* gone) {
    cyg_handle_t h = 0;
    cyg_uint16 id = 0;
    int n = 0;
    while (cyg_thread_get_next(&h, &id)) {
        cyg_thread_info info{};
        if (!cyg_thread_get_info(h, id, &info)) continue;
        if (info.state == CYG_THREAD_EXITED || (gone && info.name && std::strcmp(info.name, gone) == 0)) n++;
    }
    return n;
}

// Whether a thread of this process other than the clock tickers is
// running or ready to run (state R in its /proc stat line).
bool others_running() {
    std::vector<pid_t> tickers;
    {
        std::lock_guard<std::mutex> g(g_tickers_mu);
        tickers = g_tickers;
    }
    DIR* d = opendir("/proc/self/task");
    if (!d) return false;
    bool running = false;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.' || std::find(tickers.begin(), tickers.end(), pid_t(std::atoi(e->d_name))) != tickers.end())
            continue;
        char path[300], buf[512];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", e->d_name);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;  // ended meanwhile
        const ssize_t n = read(fd, buf, sizeof buf - 1);
        close(fd);
        if (n <= 0) continue;
        buf[n] = 0;
        // The name in parentheses may hold anything: the state follows the
        // last closing one.
        const char* close_paren = std::strrchr(buf, ')');
        if (close_paren && close_paren[1] == ' ' && close_paren[2] == 'R') {
            running = true;
            break;
        }
    }
    closedir(d);
    return running;
}
}  // namespace

void tick_when_idle() {
    const pid_t self = pid_t(syscall(SYS_gettid));
    {
        std::lock_guard<std::mutex> g(g_tickers_mu);
        g_tickers.push_back(self);
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (others_running() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    {
        std::lock_guard<std::mutex> g(g_tickers_mu);
        g_tickers.erase(std::find(g_tickers.begin(), g_tickers.end(), self));
    }
    plat_clock_advance(1);
}

void reap_exited_threads(const char* gone) {
    // A stopped thread is marked exited a moment after its stopper returns:
    // nothing left to reap must hold for a while (20 polls) before it counts.
    for (int i = 0, quiet = 0; i < 2000 && quiet < 20; i++) {
        quiet = threads_to_reap(gone) > 0 ? 0 : quiet + 1;
        tick_when_idle();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

bool chip_setting_register(unsigned reg) {
    const unsigned page = reg >> 8;
    constexpr unsigned windows[] = {0x0800, 0x0810, 0x0818, 0x0830, 0x0832, 0x0838, 0x42b0};
    for (unsigned w : windows)
        if (reg == w) return false;
    if (page == 0x05 || (page >= 0x50 && page <= 0x6a)) return false;
    // The gigabit PHYs' shadow and expansion windows (MII registers 0x15-0x18
    // and 0x1c) show whichever bank the last access selected; the link scan
    // of a combo port selects them on its own schedule.
    if (page == 0x29 || page == 0x2a) {
        const unsigned mii = (reg & 0xff) / 2;
        if ((mii >= 0x15 && mii <= 0x18) || mii == 0x1c) return false;
    }
    return !(reg >= 0x4130 && reg < 0x4130 + 2 * 24);  // PORT_SA_CNT
}

std::map<unsigned, uint64_t> parse_chip_dump(const std::string& text) {
    std::map<unsigned, uint64_t> regs;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        unsigned page = 0, offset = 0;
        unsigned long long value = 0;
        if (std::sscanf(line.c_str(), "%x:%x = 0x%llx", &page, &offset, &value) == 3) regs[page << 8 | offset] = value;
    }
    return regs;
}

std::string request_chip_dump(int pid, const std::string& path) {
    std::remove(path.c_str());
    kill(pid, SIGUSR1);
    std::string text;
    // The dump is renamed into place whole: a file that ends its last line
    // is complete.
    eventually(
        [&] {
            std::ifstream in(path);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return !text.empty() && text.back() == '\n';
        },
        20000);
    return text;
}

std::map<unsigned, ChipVlan> parse_chip_dump_vlans(const std::string& text) {
    std::map<unsigned, ChipVlan> vlans;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        unsigned vid = 0;
        unsigned long long e = 0;
        if (std::sscanf(line.c_str(), "vlan %u = 0x%llx", &vid, &e) != 2) continue;
        namespace vlan = sim::switchchip::entry::VLAN;
        vlans[vid] = ChipVlan{uint32_t(vlan::FWD_MAP(e)), uint32_t(vlan::UNTAG_MAP(e))};
    }
    return vlans;
}

TestBoard::TestBoard(TestBoardOptions o) {
    if (o.state_dir.empty()) {
        tmp_ = std::make_unique<TempDir>();
        state_dir_ = tmp_->path();
    } else {
        state_dir_ = o.state_dir;
    }
    plat_clock_reset();
    plat_clock_set_scale(o.frozen_clock ? 0.0 : 1.0);
    sim::BoardOptions bo;
    bo.state_dir = state_dir_;
    bo.exit_on_reset = true;
    board_ = std::make_unique<sim::Board>(bo);
    board_->reset_handler = [this] { resets_++; };
}

TestBoard::~TestBoard() {
    board_.reset();
    plat_clock_set_scale(1.0);
}

void TestBoard::gpio_input(unsigned bit, bool level) {
    board_->common().set_input(1u << bit, level ? (1u << bit) : 0);
}

std::vector<uint8_t> TestBoard::read_flash_file() const {
    std::ifstream f(state_dir_ + "/flash.bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::string TestBoard::chip_dump() const { return board_->switch_chip().dump(); }

void TestBoard::advance_ticks(uint64_t ticks) { plat_clock_advance(ticks); }

}  // namespace testsupport
