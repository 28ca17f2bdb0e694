// switchfw: the simulated board and the firmware in one process.
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "board/board_init.h"
#include "board/if_eth0.h"
#include "core/nvram.h"
#include "core/sal.h"
#include "chip/robo_eth0.h"
#include "app/startup.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/eth_drv.h"
#include "platform/kernel.h"
#include "platform/netif.h"
#include "sim/board.h"
#include "sim/boot_loader.h"
#include "sim/switchchip/chip_dump.h"
#include "sim/state_dir.h"

// The test settings' numbers: decimal, not negative, at most `max`.
static bool parse_unsigned(const char* v, unsigned long long max, unsigned long long* n) {
    char* end = nullptr;
    errno = 0;
    *n = std::strtoull(v, &end, 10);
    return !errno && !*end && *v != '-' && *n <= max;
}

// Prints `line`, then waits until a writer has opened and closed `fifo`.
static void hold_on_fifo(const char* line, const std::string& fifo) {
    std::printf("%s\n", line);
    std::fflush(stdout);
    const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    char c;
    while (fd >= 0 && read(fd, &c, 1) > 0) {
    }
    if (fd >= 0) close(fd);
}

int main(int argc, char** argv) {
    // A restart is an exec from whatever thread reset the board: begin
    // with the signals of a first start before any thread exists.
    plat_signals_first_start();
    // A restart executes /proc/self/exe and the boot loader its unpacked
    // image; the kernel names the process after the file executed ("exe",
    // "boot-image"). The board keeps its program's name, which ps, ss and
    // pidof show.
    plat_name_this_thread("switchfw");
    sim::BoardOptions opts;
    std::string err;
    // Every refusal is one line on standard error and status 2.
    auto refuse = [](const std::string& why) {
        std::fprintf(stderr, "switchfw: %s\n", why.c_str());
        return 2;
    };
    if (!sim::parse_options(argc, argv, &opts, &err)) return refuse(err);
    if (opts.help) {
        std::fputs(sim::kUsage, stdout);
        return 0;
    }
    if (!opts.chip_dump.empty() && !sim::chip_dump_path_check(opts.chip_dump, &err)) return refuse(err);
    if (!sim::state_dir_prepare(opts.state_dir, &err)) return refuse(err);
    sim::boot_loader_run(opts.state_dir, opts.argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // A test setting, not an option: the board starts as if the process had
    // already run that many microseconds, so what happens only after hours
    // or weeks of uptime is reached in seconds.
    if (const char* v = std::getenv("SWFW_CLOCK_START_US"); v && *v) {
        unsigned long long us = 0;
        if (!parse_unsigned(v, UINT64_MAX, &us)) return refuse("bad SWFW_CLOCK_START_US (microseconds)");
        plat_clock_start_at(us);
    }
    // A test setting too: "Main App" waits before it loads the saved
    // settings until a writer has opened and closed the FIFO it names.
    if (const char* v = std::getenv("SWFW_HOLD_SETTINGS_FIFO"); v && *v) {
        static std::string fifo = v;
        plat_set_settings_hold([] { hold_on_fifo("Start-up held before the saved settings load", fifo); });
    }
    // A test setting too: each configuration restore, once it holds the
    // settings, waits there the same way before its lines run.
    if (const char* v = std::getenv("SWFW_HOLD_RESTORE_FIFO"); v && *v) {
        static std::string fifo = v;
        plat_set_restore_hold([] { hold_on_fifo("Restore held before its lines run", fifo); });
    }
    // A test setting too: "name=usec" makes threads of that name start that
    // much board time late, as a loaded host can.
    if (const char* v = std::getenv("SWFW_THREAD_START_DELAY"); v && *v) {
        const char* eq = std::strchr(v, '=');
        unsigned long long us = 0;
        if (!eq || eq == v || !parse_unsigned(eq + 1, UINT32_MAX, &us))
            return refuse("bad SWFW_THREAD_START_DELAY (name=microseconds)");
        sal_thread_start_delay_set(std::string(v, eq).c_str(), uint32_t(us));
    }
    // A test setting too: "name[=count]" makes the next count (1) creations
    // of threads of that name fail, as when the host refuses a thread.
    if (const char* v = std::getenv("SWFW_THREAD_CREATE_FAIL"); v && *v) {
        const char* eq = std::strchr(v, '=');
        unsigned long long count = 1;
        if (eq == v || (eq && !parse_unsigned(eq + 1, UINT32_MAX, &count)))
            return refuse("bad SWFW_THREAD_CREATE_FAIL (name[=count])");
        plat_thread_create_fail_set(std::string(v, eq ? eq : v + std::strlen(v)).c_str(), unsigned(count));
    }
    // A test setting too: "count" makes the next count saves of the
    // settings store fail as a flash write failure would (NVRAM commits:
    // one for each save).
    if (const char* v = std::getenv("SWFW_SAVE_FAIL"); v && *v) {
        unsigned long long count = 0;
        if (!parse_unsigned(v, UINT32_MAX, &count)) return refuse("bad SWFW_SAVE_FAIL (count)");
        nvram_commit_fail_set(unsigned(count));
    }
    plat_clock_set_scale(opts.time_scale);
    static sim::Board board(opts);
    if (!board.flash_error().empty()) return refuse(board.flash_error());
    plat_set_power_off([](int status) { sim::Board::current()->power_off(status); });
    if (!board.attach_ports(&err)) {
        std::fprintf(stderr, "switchfw: %s\n", err.c_str());
        return 2;
    }
    // Lab mode: the front-port sockets are open in the namespace we were
    // started in; every thread started from here on lives in the lab's.
    if (!opts.netns.empty()) {
        if (geteuid() != 0) return refuse("--netns needs root");
        char why[160] = "";
        if (!plat_lab_mode_enter(opts.netns.c_str(), why, sizeof why)) return refuse(std::string("--netns: ") + why);
    }
    plat_install_exception_signals();
    // From here the start ends the process when the host refuses a thread.
    plat_start_needs_threads(true);
    // What the reset vector runs before the kernel starts.
    board_early_init();
    board_cache_init();
    board_platform_init();
    // The network stack starts before the application: its devices ("eth0")
    // are initialised from its device table.
    et_eth0_set_switch_access(robo_eth0_switch_access());
    cyg_netdevtab_add(&dev_et0);
    cyg_net_init();
    // The firmware's entry; afterwards the threads it resumed carry on and
    // this thread only keeps the process alive.
    cyg_user_start();
    plat_start_needs_threads(false);
    for (;;) pause();
}
