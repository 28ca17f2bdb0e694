// Switch-register reads per second over SPI on the GPIO lines and over the
// external-bus window, against the simulated board.
//   reg_access_bench [SECONDS_EACH]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "board/board_init.h"
#include "board/sbutils.h"
#include "chip/robo_access.h"
#include "platform/clock.h"
#include "sim/board.h"

namespace {

// The clock is checked once per 64 reads, which keeps its cost out of the rate, so the last batch
// may end after the deadline. A failed read and a wrong value both add one to *errors, yet still
// count as reads. The function only adds to *errors, so the caller must set it to zero first.
double reads_per_second(robo_access* robo, double secs, long* errors) {
    uint8_t buf[2];
    long n = 0;
    auto t0 = std::chrono::steady_clock::now();
    auto end = t0 + std::chrono::duration<double>(secs);
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 64; ++i, ++n) {
            // Page 0x10 offset 0x04: port 0's PHY identifier.
            if (robo_reg_read(robo, 0, 0x10, 0x04, buf, 2) != 0 || (buf[0] | (buf[1] << 8)) != 0x0143) ++*errors;
        }
    }
    // Divides by the time really taken, not by secs, because the last batch runs past the end.
    return n / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const double secs = argc > 1 ? std::atof(argv[1]) : 2.0;
    auto dir = std::filesystem::temp_directory_path() / ("reg_access_bench." + std::to_string(getpid()));
    sim::BoardOptions bo;
    bo.state_dir = dir.string();
    plat_clock_set_scale(1.0);
    sim::Board board(bo);
    board.reset_handler = [] {};
    board_platform_init();
    robo_access* robo = robo_attach(board_sb_get(), 0x04, 0x08, 0x10, 0x20);
    if (!robo) return 1;
    long err_spi = 0, err_eb = 0;
    // Both runs use the same handle and read the same register, so the two rates compare the
    // access modes.
    robo_mode_set(robo, ROBO_MODE_SPI);
    double spi = reads_per_second(robo, secs, &err_spi);
    robo_mode_set(robo, ROBO_MODE_EB);
    double eb = reads_per_second(robo, secs, &err_eb);
    std::printf("reg_access_bench: SPI %.0f reads/s (%ld wrong), window %.0f reads/s (%ld wrong)\n", spi, err_spi, eb,
                err_eb);
    robo_detach(robo);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
