// A board that runs a few NVRAM and file-store operations and ends: two
// runs on one state folder show what survives a restart.
//   store_probe STATE [nvram-set K V | nvram-commit | nvram-get K |
//                      fs-write PATH TEXT | fs-cat PATH | fs-stat PATH | clock-set SECONDS]...
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/nvram.h"
#include "core/sal.h"
#include "core/sal_appl.h"
#include "platform/clock.h"
#include "sim/board.h"

// Carries out the commands from left to right on one board and prints a result line for most of
// them, so a caller can compare the output of two runs. The stores are initialised before the
// first command. It returns 2 without a state folder and 1 when fs-write cannot open its file.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    // Unbuffered, so lines already printed are not lost if the process ends abruptly.
    setvbuf(stdout, nullptr, _IONBF, 0);
    plat_clock_set_scale(0);
    sim::BoardOptions o;
    o.state_dir = argv[1];
    o.exit_on_reset = true;
    sim::Board board(o);
    nvram_init();
    sal_appl_init();
    for (int i = 2; i < argc; ++i) {
        std::string cmd = argv[i];
        // Moves i past each operand: nvram-set at index 2 takes 3 and 4, and the loop goes on at
        // 5. A missing operand reads as an empty string.
        auto arg = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (cmd == "nvram-set") {
            // Separate statements fix the order; C++ leaves the evaluation order of call arguments
            // open.
            const char* k = arg();
            const char* v = arg();
            std::printf("set=%d\n", nvram_set(k, v));
        } else if (cmd == "nvram-commit") {
            std::printf("commit=%d\n", nvram_commit());
        } else if (cmd == "nvram-get") {
            const char* k = arg();
            const char* v = nvram_get(k);
            std::printf("%s=%s\n", k, v ? v : "<unset>");
        } else if (cmd == "clock-set") {
            plat_calendar_set(std::atoll(arg()));
        } else if (cmd == "fs-write") {
            const char* p = arg();
            const char* t = arg();
            FILE* f = sal_fopen(p, "w");
            if (!f) return 1;
            std::fputs(t, f);
            std::printf("close=%d\n", sal_fclose(f));
        } else if (cmd == "fs-cat") {
            FILE* f = sal_fopen(arg(), "r");
            char buf[256] = {};
            if (f) {
                // Reads at most 255 bytes, leaving room for the terminator; longer files are shown
                // cut off.
                size_t n = std::fread(buf, 1, sizeof buf - 1, f);
                buf[n] = 0;
                sal_fclose(f);
            }
            std::printf("content=%s\n", f ? buf : "<missing>");
        } else if (cmd == "fs-stat") {
            struct stat st;
            if (fio_stat(arg(), &st) == 0)
                std::printf("mtime=%ld atime=%ld size=%ld\n", static_cast<long>(st.st_mtime),
                            static_cast<long>(st.st_atime), static_cast<long>(st.st_size));
            else
                std::printf("stat failed\n");
        }
    }
    return 0;
}
