#include "sim/board.h"

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/board.h"
#include "platform/clock.h"
#include "platform/hw.h"
#include "platform/heap.h"
#include "sim/flash.h"
#include "sim/state_dir.h"
#include "sim/ports/front_ports.h"
#include "sim/switchchip/chip_dump.h"
#include "sim/switchchip/switch_chip.h"

namespace sim {

namespace {
Board* g_board = nullptr;

uint32_t bus_read(void* ctx, uint32_t phys, unsigned width) {
    return static_cast<AddressSpace*>(ctx)->read(phys, width);
}
void bus_write(void* ctx, uint32_t phys, unsigned width, uint32_t value) {
    static_cast<AddressSpace*>(ctx)->write(phys, width, value);
}
plat_bus_ops g_ops;
}  // namespace

bool ge_phy_lookup(const std::string& name, switchchip::PhyModel* model, bool* fibre_capable) {
    static const struct {
        const char* name;
        switchchip::PhyModel model;
        bool fibre;
    } rows[] = {
        {"5482", switchchip::PhyModel::Ge5482, true},   {"5461", switchchip::PhyModel::Ge5461, false},
        {"5461S", switchchip::PhyModel::Ge5461, true},  {"5464", switchchip::PhyModel::Ge5464, false},
        {"5464S", switchchip::PhyModel::Ge5464, true},  {"5421S", switchchip::PhyModel::Ge5421S, true},
        // No external PHY: the port runs on the switch chip's own SerDes.
        {"none", switchchip::PhyModel::Serdes, false},
    };
    for (const auto& r : rows) {
        if (name == r.name) {
            if (model) *model = r.model;
            if (fibre_capable) *fibre_capable = r.fibre;
            return true;
        }
    }
    return false;
}

const char* const kUsage =
    "usage: switchfw [--state DIR] [--port N=IFNAME]... [--port-offset N] [--exit-on-reset]\n"
    "                [--chip-dump FILE] [--heap-free BYTES] [--time-scale N] [--ge-phy MODEL] [--netns NAME]\n"
    "                [--power-loss-after N] [--help]\n"
    "  --state DIR        folder of the board's flash file flash.bin (default ./state)\n"
    "  --port N=IFNAME    wire user port N (1-26) to a Linux interface\n"
    "  --port-offset N    added to every port the firmware listens on (default 8000)\n"
    "  --exit-on-reset    a board reset exits with status 3 instead of restarting\n"
    "  --chip-dump FILE   write the switch chip's registers to FILE on SIGUSR1 and at exit\n"
    "  --heap-free BYTES  the free heap the firmware reports (tests)\n"
    "  --time-scale N     the firmware's clock runs N times faster (0.01 to 1000000)\n"
    "  --ge-phy MODEL     PHY of the gigabit ports: 5482, 5461, 5461S, 5464, 5464S, 5421S or none\n"
    "  --netns NAME       lab mode (root): the management interface eth1 is a TAP in network\n"
    "                     namespace NAME (made when missing, removed at exit when made here);\n"
    "                     services listen on their own ports there\n"
    "  --power-loss-after N  (tests) the power fails once the flash has done N erase and\n"
    "                     program steps in the NVRAM region; a reset prints the steps done\n"
    "The console is standard input and output; the end of its input switches the board off.\n";

bool parse_options(int argc, char** argv, BoardOptions* o, std::string* error) {
    o->argv.assign(argv, argv + argc);
    auto need = [&](int& i, const char* opt) -> const char* {
        if (i + 1 >= argc) {
            *error = std::string("missing value for ") + opt;
            return nullptr;
        }
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            o->help = true;
        } else if (a == "--state") {
            if (!(v = need(i, "--state"))) return false;
            if (!*v) {
                *error = "bad --state: empty folder name";
                return false;
            }
            o->state_dir = v;
        } else if (a == "--exit-on-reset") {
            o->exit_on_reset = true;
        } else if (a == "--port-offset") {
            if (!(v = need(i, "--port-offset"))) return false;
            char* end = nullptr;
            long n = std::strtol(v, &end, 10);
            if (!*v || *end || n < 0 || n > 60000) {
                *error = "bad --port-offset (0-60000)";
                return false;
            }
            o->port_offset = static_cast<int>(n);
        } else if (a == "--time-scale") {
            if (!(v = need(i, "--time-scale"))) return false;
            char* end = nullptr;
            double s = std::strtod(v, &end);
            // Not a number, infinite, or so slow that the boot would never
            // end: refused.
            if (!*v || *end || !(s >= kTimeScaleMin && s <= kTimeScaleMax)) {
                *error = "bad --time-scale (a number from 0.01 to 1000000)";
                return false;
            }
            o->time_scale = s;
        } else if (a == "--heap-free") {
            if (!(v = need(i, "--heap-free"))) return false;
            char* end = nullptr;
            long long n = std::strtoll(v, &end, 10);
            if (!*v || *end || n < 0) {
                *error = "bad --heap-free (bytes)";
                return false;
            }
            o->heap_free = n;
        } else if (a == "--chip-dump") {
            if (!(v = need(i, "--chip-dump"))) return false;
            o->chip_dump = v;
        } else if (a == "--ge-phy") {
            if (!(v = need(i, "--ge-phy"))) return false;
            if (!ge_phy_lookup(v, nullptr, nullptr)) {
                *error = "bad --ge-phy (5482, 5461, 5461S, 5464, 5464S, 5421S or none)";
                return false;
            }
            o->ge_phy = v;
        } else if (a == "--power-loss-after") {
            if (!(v = need(i, "--power-loss-after"))) return false;
            char* end = nullptr;
            errno = 0;
            unsigned long long n = std::strtoull(v, &end, 10);
            if (!*v || *end || *v == '-' || errno || n == 0) {
                *error = "bad --power-loss-after (a number of flash steps, 1 or more)";
                return false;
            }
            o->power_loss_after = n;
        } else if (a == "--netns") {
            if (!(v = need(i, "--netns"))) return false;
            const std::string name = v;
            if (name.empty() || name.size() > 64 || name.find('/') != std::string::npos || name == "." || name == "..") {
                *error = "bad --netns (a namespace name without '/')";
                return false;
            }
            o->netns = name;
        } else if (a == "--port") {
            if (!(v = need(i, "--port"))) return false;
            const char* eq = std::strchr(v, '=');
            char* end = nullptr;
            long n = eq ? std::strtol(v, &end, 10) : 0;
            if (!eq || end != eq || n < 1 || n > 26 || !eq[1]) {
                *error = "bad --port (expected N=IFNAME, N 1-26)";
                return false;
            }
            o->ports.emplace_back(static_cast<int>(n), std::string(eq + 1));
        } else {
            *error = "unknown option " + a + " (see --help)";
            return false;
        }
    }
    // In its own namespace the board's services take their real ports.
    if (!o->netns.empty()) o->port_offset = 0;
    return true;
}

Board::Board(BoardOptions opts) : opts_(std::move(opts)) {
    std::error_code ec;
    std::filesystem::create_directories(opts_.state_dir, ec);
    g_board = this;
    plat_set_port_offset(opts_.port_offset);
    plat_heap_free_set(opts_.heap_free);
    plat_sdram_attach(sdram_.data(), sdram_.size());
    bus_.map(0, sdram_.size(), &sdram_);
    common_ = std::make_unique<CommonCore>([this] { reset(); });
    bus_.map(CommonCore::kBase, 0x1000, common_.get());
    backplane_ = std::make_unique<Backplane>(*this);
    // The boot flash; a new state folder gets a factory-fresh image, made
    // whole beside the flash file before it takes the file's name.
    const std::string flash_path = state_path("flash.bin");
    struct stat st {};
    if (stat(flash_path.c_str(), &st) != 0 || st.st_size == 0)
        flash_file_create(flash_path, flash_default_model(), flash_random_macaddr(), &flash_error_);
    auto& flash = own<FlashChip>(flash_default_model(), flash_path);
    if (flash_error_.empty()) flash_error_ = flash.error();
    if (flash.fresh()) flash_write_new_board_image(flash.array(), flash.size(), flash_random_macaddr());
    bus_.map(FlashChip::kPhysBase, flash.size(), &flash);
    if (opts_.power_loss_after) {
        // The board dies at once, as when its plug is pulled: no flush, no
        // write-back, nothing more on the console.
        flash.power_loss_after(opts_.power_loss_after, flash.size() - kFlashNvramRegionSize, flash.size(),
                               [] { raise(SIGKILL); });
        add_reset_hook([&flash] {
            std::printf("flash: %llu erase and program steps in the NVRAM region\n",
                        static_cast<unsigned long long>(flash.window_steps()));
        });
    }
    plat_set_storage_sync([](void* chip) { static_cast<FlashChip*>(chip)->sync(); }, &flash);
    // The switch chip: SPI on GPIO 2-5 and the external-bus window.
    switch_chip_ = std::make_unique<SwitchChip>(
        [this](bool level) { common_->set_input(SwitchChip::kGpioMiso, level ? SwitchChip::kGpioMiso : 0); });
    common_->add_gpio_client(switch_chip_.get());
    bus_.map(SwitchChip::kWindowBase, SwitchChip::kWindowSize, &switch_chip_->window());
    front_ports_ = std::make_unique<FrontPorts>(*switch_chip_);
    {
        switchchip::PhyModel model = switchchip::PhyModel::Ge5482;
        bool fibre = true;
        if (ge_phy_lookup(opts_.ge_phy, &model, &fibre)) {
            for (unsigned p = switchchip::kFirstGePort; p < switchchip::kNumPorts; ++p)
                switch_chip_->set_ge_phy(p, model, 1, fibre);
        }
    }
    if (!opts_.chip_dump.empty()) {
        chip_dump_start(switch_chip_.get(), opts_.chip_dump);
        add_reset_hook([this] { switch_chip_->dump_to_file(opts_.chip_dump); });
    }
    g_ops = plat_bus_ops{bus_read, bus_write, &bus_};
    plat_bus_attach(&g_ops);
    // The Ethernet cores behind backplane cores 1 and 2 (CPU lines 2 and 3).
    // Core 0 is "eth0"'s, its PHY at 6; core 1 faces the switch chip, its PHY
    // at 1. A backplane reset of a core clears its MAC.
    for (unsigned i = 0; i < 2; ++i) {
        eth_[i] = std::make_unique<EthCore>(Backplane::kEnet0 + i, static_cast<int>(i + 2), i ? 1u : 6u, sdram_);
        EthCore* eth = eth_[i].get();
        backplane_->set_core_device(Backplane::kEnet0 + i, eth, [eth] { eth->core_reset(); });
    }
    // Core 1's wire is the MII to the switch chip's management port: frames
    // to the CPU come with their check sequence, which the core's receive
    // writes again; frames from the CPU end in the check sequence that the
    // switch API computed over the frame without its management tag.
    switch_chip_->set_mgmt_tx([this](const uint8_t* f, size_t n) {
        if (n >= 4) eth_[1]->deliver(f, n - 4);
    });
    eth_[1]->set_wire([this](const uint8_t* f, size_t n) { switch_chip_->mgmt_receive(f, n, true); });
}

Board::~Board() {
    plat_set_storage_sync(nullptr, nullptr);
    switch_chip_->set_mgmt_tx(nullptr);
    eth_[1]->set_wire(nullptr);
    plat_bus_attach(nullptr);
    plat_sdram_attach(nullptr, 0);
    for (unsigned i = 0; i < 2; ++i) backplane_->set_core_device(Backplane::kEnet0 + i, nullptr);
    backplane_.reset();
    if (!opts_.chip_dump.empty()) {
        chip_dump_stop();
        switch_chip_->dump_to_file(opts_.chip_dump);
    }
    front_ports_.reset();
    common_->remove_gpio_client(switch_chip_.get());
    common_.reset();
    switch_chip_.reset();
    eth_[0].reset();
    eth_[1].reset();
    owned_.clear();
    if (g_board == this) g_board = nullptr;
}

Board* Board::current() { return g_board; }

void Board::power_off(int status) {
    // The platform's reset hooks have run (plat_power_off); the board's
    // devices write back what they buffer, as before a reset, and the
    // process ends as the board's power does.
    for (auto& h : reset_hooks_) h();
    std::fflush(stdout);
    std::fflush(stderr);
    plat_leak_check();
    _exit(status);
}

bool Board::attach_ports(std::string* error) {
    for (auto& [port, ifname] : opts_.ports)
        if (!front_ports_->attach(port, ifname, error)) return false;
    return opts_.ports.empty() || front_ports_->start(error);
}

void Board::reset() {
    plat_run_reset_hooks();
    for (auto& h : reset_hooks_) h();
    if (reset_handler) {
        reset_handler();
        return;
    }
    default_reset(opts_);
}

void Board::default_reset(const BoardOptions& opts) {
    // A thread stopped by an exception may hold a stream's lock: flush only
    // what can be flushed without waiting for it.
    for (FILE* f : {stdout, stderr}) {
        if (ftrylockfile(f) == 0) {
            fflush_unlocked(f);
            funlockfile(f);
        }
    }
    plat_leak_check();
    if (opts.exit_on_reset) _exit(3);
    state_dir_prepare_exec();
    // Start the board again: the same program with the same arguments; the
    // flash file in the state folder carries everything over.
    std::vector<char*> args;
    for (auto& a : opts.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The reset may run on the watchdog thread, which blocks the exception
    // signals: the new image must not inherit that.
    plat_signal_mask_clear();
    execv("/proc/self/exe", args.data());
    std::perror("switchfw: restart failed");
    _exit(1);
}

}  // namespace sim
