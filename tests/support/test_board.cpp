#include "tests/support/test_board.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/kernel.h"
#include "sim/switchchip/switch_chip.h"

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "swfw-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

namespace {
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
}  // namespace

void reap_exited_threads(const char* gone) {
    // A stopped thread is marked exited a moment after its stopper returns:
    // nothing left to reap must hold for a while (20 polls) before it counts.
    for (int i = 0, quiet = 0; i < 2000 && quiet < 20; i++) {
        quiet = threads_to_reap(gone) > 0 ? 0 : quiet + 1;
        plat_clock_advance(1);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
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
