// Frames from a front port to the switch API's receive side: the switch chip
// model, Ethernet core 1's DMA engine and the CPU-MAC DMA path, with receive
// DVs re-posted as the switch API does. Prints frames and bytes per second.
//   cpu_path_bench [SECONDS] [FRAME_BYTES]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "board/board_init.h"
#include "board/sbutils.h"
#include "chip/cm.h"
#include "chip/dma.h"
#include "chip/et_soc.h"
#include "chip/soc_control.h"
#include "chip/sysconf.h"
#include "chip/sysconf_os.h"
#include "core/sal_appl.h"
#include "core/sal_dpc.h"
#include "platform/clock.h"
#include "platform/mips.h"
#include "platform/pci.h"
#include "sim/board.h"
#include "sim/ports/front_ports.h"
#include "sim/switchchip/switch_chip.h"

namespace {

constexpr uint32_t kRxBuf = 1792;
constexpr int kPosted = 48;     // receive DVs kept posted
constexpr long kInFlight = 32;  // frames injected and not yet delivered

std::atomic<long> g_frames{0}, g_bytes{0}, g_bad{0};

// The switch API's receive callback: count, then post the DV again.
void on_packet(int unit, dv_t* dv, dcb_t* dcb) {
    if (dv->dv_status == 0) {
        g_frames++;
        g_bytes += dcb->len >= 4 ? dcb->len - 4 : 0;
    } else {
        g_bad++;
        g_frames++;  // taken out of flight all the same
    }
    uint8_t* buf = dcb->addr;
    soc_dma_dv_reset(DV_RX, dv);
    soc_dma_desc_add(dv, buf, kRxBuf);
    dv->dv_on_packet = on_packet;
    soc_dma_start(unit, dv);
}

}  // namespace

int main(int argc, char** argv) {
    const double secs = argc > 1 ? std::atof(argv[1]) : 3.0;
    const size_t len = argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 64;
    if (len < 60 || len > 1514) {
        std::fprintf(stderr, "frame bytes 60-1514\n");
        return 2;
    }
    auto dir = std::filesystem::temp_directory_path() / ("cpu_path_bench." + std::to_string(getpid()));
    sim::BoardOptions bo;
    bo.state_dir = dir.string();
    plat_clock_set_scale(1.0);
    // The firmware's threads on one CPU, as in switchfw.
    if (!std::getenv("CPU_PATH_ANY_CPU")) plat_kernel_one_cpu();
    sim::Board board(bo);
    board.reset_handler = [] {};
    board_platform_init();
    cyg_pci_set_memory_base(0x08000000);
    cyg_pci_init();
    hal_cp0_status_write(0x1);
    sal_debug_flags_set(SAL_DEBUG_DEFAULT);
    sal_dpc_init();
    std::fflush(stdout);
    sysconf_init();
    sysconf_probe();
    for (int u = 0; u < soc_cm_device_count; u++) sysconf_attach(u);
    if (!et_soc) {
        std::fprintf(stderr, "no CPU MAC path\n");
        return 1;
    }
    // The management port takes broadcasts; the ports have link.
    sim::SwitchChip& chip = board.switch_chip();
    chip.set_reg("GMNGCFG", 0, 0x80);
    chip.set_reg("MII_PCTL", 0, 0x1C);
    for (unsigned p = 0; p < 27; ++p)
        if (p != 24) chip.set_link(p, true);
    for (int i = 0; i < kPosted; ++i) {
        dv_t* dv = soc_dma_dv_alloc(0, DV_RX, 1);
        auto* buf = static_cast<uint8_t*>(soc_cm_salloc(soc_mac_unit, kRxBuf, "rx"));
        soc_dma_desc_add(dv, buf, kRxBuf);
        dv->dv_on_packet = on_packet;
        soc_dma_start(0, dv);
    }
    soc_dma_rx_enable(0);

    std::vector<uint8_t> f(len, 0x5A);
    std::memset(f.data(), 0xFF, 6);
    const uint8_t src[6] = {0x02, 0, 0, 0, 0, 0x05};
    std::memcpy(f.data() + 6, src, 6);
    f[12] = 0x88;
    f[13] = 0xB5;
    long sent = 0;
    auto t0 = std::chrono::steady_clock::now();
    auto end = t0 + std::chrono::duration<double>(secs);
    while (std::chrono::steady_clock::now() < end) {
        if (sent - g_frames.load() >= kInFlight) {
            std::this_thread::yield();
            continue;
        }
        board.front_ports().inject(5, f.data(), f.size());
        sent++;
    }
    // Let what is in flight arrive.
    for (int i = 0; i < 1000 && g_frames.load() < sent; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double el = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("cpu_path_bench: %zu-byte frames, %.1f s: injected %ld, delivered %ld (%ld bad)\n", len, el, sent,
                g_frames.load() - g_bad.load(), g_bad.load());
    std::printf("cpu_path_bench: %.0f frames/s, %.0f bytes/s\n", (g_frames.load() - g_bad.load()) / el,
                g_bytes.load() / el);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::fflush(stdout);
    std::_Exit(0);  // threads of the board keep running; nothing to tear down
}
