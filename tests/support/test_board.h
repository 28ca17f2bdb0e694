// In-process board for tests: a fresh state folder, resets recorded instead
// of restarting the process.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/board_probe.h"
#include "sim/board.h"

namespace testsupport {

// A new empty folder under the system's temporary directory, removed at exit
// of the owning object, or by end_booted_process.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Ends a process that booted the firmware, with the verdict as its status.
// The firmware's threads run until the process ends and use its globals, so
// nothing is torn down under them; only the folders of the TempDirs still
// alive are removed (each holds a flash image of megabytes).
[[noreturn]] void end_booted_process(bool failed);

struct TestBoardOptions {
    bool frozen_clock = true;  // only advance() moves time
    std::string state_dir;     // empty: a fresh temporary folder
};

// Spins (host time) until cond holds; firmware threads run on host threads.
template <class F>
bool eventually(F cond, int ms = 5000) {
    for (int i = 0; i < ms; ++i) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

// Waits until cond holds, up to ms of host time, trying every 100 ms: for
// conditions that run a command or ask a peer each time, which a count of
// tries (eventually) would stretch far past ms.
template <class F>
bool within(F cond, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return cond();
}

// Moves the firmware clock one tick, once no other thread of the process is
// running or ready to run: on a loaded machine virtual time then slows down
// with the threads it wakes instead of outrunning them (a time-out of 10 s
// on the firmware clock never passes while the thread it waits for has had
// no turn yet). A thread that keeps running for 2 s of host time (a busy
// loop) no longer holds the clock back.
void tick_when_idle();

// The abstraction layer frees the rows of exited threads (and joins them)
// on its monitor's clock, which a test may keep frozen: moves the clock a
// tick at a time until none is left, so that no thread stays unjoined (a
// leak under ThreadSanitizer) and the next test finds free rows. With
// `gone`, also until no thread of that name is left.
void reap_exited_threads(const char* gone = nullptr);

// The registers of a chip dump by address (page << 8 | offset).
std::map<unsigned, uint64_t> parse_chip_dump(const std::string& text);
// A register of a chip dump that holds a setting: not the windows of the
// indirect table access and of the address table's search (the last
// access, and the gigabit PHYs' shadow banks), the CPU port's egress rate,
// the MIB counters (a page a port) or the ports' counts of learnt
// addresses, which follow the traffic.
bool chip_setting_register(unsigned reg);
// Asks a `switchfw --chip-dump path` process for a dump (SIGUSR1) and
// returns its text, empty when none came within 20 s.
std::string request_chip_dump(int pid, const std::string& path);

// The VLAN table of a chip dump by VLAN id (entries in use only).
struct ChipVlan {
    uint32_t forward = 0;  // chip port bits
    uint32_t untag = 0;
};
std::map<unsigned, ChipVlan> parse_chip_dump_vlans(const std::string& text);
// The chip port a user port of the simulated board is wired to (tests that
// call it link the board probe).
inline int chip_port_of(int uport) {
    const board_record* rec = board_record_for_class(CHIP_CLASS_BCM5324);
    return rec && uport >= 1 && uport <= rec->uport_count ? rec->uport_map[uport] : -1;
}

class TestBoard {
public:
    explicit TestBoard(TestBoardOptions o = {});
    ~TestBoard();
    sim::Board& board() { return *board_; }
    const std::string& state_dir() const { return state_dir_; }
    int resets() const { return resets_.load(); }

    // Drives a GPIO input line as an outside part would.
    void gpio_input(unsigned bit, bool level);
    // The board's flash file as it stands on disk.
    std::vector<uint8_t> read_flash_file() const;
    // The switch chip's register dump, as `switchfw --chip-dump` writes it.
    std::string chip_dump() const;
    // Steps the firmware clock (frozen-clock boards).
    void advance_ticks(uint64_t ticks);

private:
    std::unique_ptr<TempDir> tmp_;
    std::string state_dir_;
    std::unique_ptr<sim::Board> board_;
    std::atomic<int> resets_{0};
};

}  // namespace testsupport
