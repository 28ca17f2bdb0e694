// The simulated board: physical bus, SDRAM and the devices on it. One board
// exists at a time; switchfw's main() makes it, tests make their own.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/address_space.h"
#include "sim/backplane.h"
#include "sim/common_core.h"
#include "sim/ethcore.h"
#include "sim/sdram.h"

namespace sim {
namespace switchchip {
enum class PhyModel : uint8_t;
}
class SwitchChip;
class FrontPorts;
}

namespace sim {

struct BoardOptions {
    std::string state_dir = "./state";
    bool exit_on_reset = false;
    int port_offset = 8000;
    double time_scale = 1.0;
    std::string chip_dump;
    // Tests: the free heap figure the firmware reads (negative: its own).
    int64_t heap_free = -1;
    // The PHY the board carries on its two gigabit combo ports: "5482"
    // (fibre capable), "5461", "5461S" (fibre capable), "5464", "5464S",
    // "5421S" or "none".
    std::string ge_phy = "5482";
    // Tests: the power fails once the flash has done this many erase and
    // program steps in the NVRAM region (0: never).
    uint64_t power_loss_after = 0;
    std::string netns;  // lab mode: the management namespace; empty: default mode
    std::vector<std::pair<int, std::string>> ports;  // user port -> Linux interface
    std::vector<std::string> argv;                   // how to start this board again
    bool help = false;                               // --help: print the usage only
};

constexpr double kTimeScaleMin = 0.01;
constexpr double kTimeScaleMax = 1e6;
// The usage text of switchfw's command line.
extern const char* const kUsage;

// Parses switchfw's command line; on error returns false with a message.
bool parse_options(int argc, char** argv, BoardOptions* out, std::string* error);
// The gigabit PHY a --ge-phy name stands for; false for an unknown name.
bool ge_phy_lookup(const std::string& name, switchchip::PhyModel* model, bool* fibre_capable);

class Board {
public:
    explicit Board(BoardOptions opts);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    static Board* current();

    const BoardOptions& options() const { return opts_; }
    AddressSpace& bus() { return bus_; }
    Sdram& sdram() { return sdram_; }
    CommonCore& common() { return *common_; }
    Backplane& backplane() { return *backplane_; }
    SwitchChip& switch_chip() { return *switch_chip_; }
    // The front-panel ports; attach_ports() wires those of the options
    // (--port N=IFNAME) and starts them: false with a message on failure.
    FrontPorts& front_ports() { return *front_ports_; }
    bool attach_ports(std::string* error);
    EthCore& eth(unsigned i) { return *eth_[i & 1]; }
    std::string state_path(const std::string& file) const { return opts_.state_dir + "/" + file; }
    // Why the flash file could not be made or used (the board then runs on
    // a flash in memory); empty when all is well.
    const std::string& flash_error() const { return flash_error_; }
    // The power is switched off: devices write back what they buffer and
    // the process ends with status 0.
    [[noreturn]] void power_off(int status = 0);

    // Runs before every reset (devices write back what they buffer).
    void add_reset_hook(std::function<void()> fn) { reset_hooks_.push_back(std::move(fn)); }
    // The watchdog fired: the board restarts. Tests replace what that means.
    void reset();
    std::function<void()> reset_handler;

    // Devices that later parts of the board add are kept alive here.
    template <class T, class... A>
    T& own(A&&... args) {
        auto p = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *p;
        owned_.push_back(std::move(p));
        return ref;
    }

private:
    static void default_reset(const BoardOptions& opts);

    BoardOptions opts_;
    std::string flash_error_;
    AddressSpace bus_;
    Sdram sdram_;
    std::unique_ptr<CommonCore> common_;
    std::unique_ptr<Backplane> backplane_;
    std::unique_ptr<SwitchChip> switch_chip_;
    std::unique_ptr<FrontPorts> front_ports_;
    std::unique_ptr<EthCore> eth_[2];
    std::vector<std::function<void()>> reset_hooks_;
    std::vector<std::unique_ptr<Device>> owned_;
};

}  // namespace sim
