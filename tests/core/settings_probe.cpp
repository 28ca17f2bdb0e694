// A board that saves or loads settings and writes or reads the flash log,
// then ends: two runs on one state folder show what survives a restart.
//   settings_probe STATE [save A TEXT | load | log N TEXT | log-info]...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/board_info.h"
#include "core/loggers.h"
#include "core/nvram.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "sim/board.h"

// Only the test items of this file take part: the real registry stays out.

namespace {

uint32_t g_a;
std::string g_text;

int ser_a(int op, const serialize_access* acc) {
    switch (op) {
    case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(3);
    case SERIALIZE_OP_LOAD: return acc->get_u32(&g_a);
    case SERIALIZE_OP_SAVE: return acc->put_u32(g_a);
    default: return 4;
    }
}

int ser_text(int op, const serialize_access* acc) {
    switch (op) {
    case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
    case SERIALIZE_OP_LOAD: {
        const char* t = acc->get_string();
        if (!t) return -1;
        g_text = t;
        return 0;
    }
    case SERIALIZE_OP_SAVE: return acc->put_string(g_text.c_str()) > 0 ? 0 : -1;
    default: return 32;
    }
}

// Runs the clock until the flash log holds everything written.
void flash_log_settle() {
    auto* f = reinterpret_cast<flash_logger*>(flash_logger_get());
    for (int i = 0; i < 20000 && f->dirty; ++i) {
        plat_clock_advance(1);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    setvbuf(stdout, nullptr, _IONBF, 0);
    plat_clock_set_scale(0);
    sim::BoardOptions o;
    o.state_dir = argv[1];
    o.exit_on_reset = true;
    sim::Board board(o);
    board_info.board_name = "L2 SNMP Switch";
    logger_init();
    settings_init();
    serialize_register_binary("probe_a", 1, ser_a, 0);
    serialize_register_string("probe_text", 2, ser_text, 0);
    logger* fl = flash_logger_get();
    if (fl) fl->set_mask(0xff, fl);
    for (int i = 2; i < argc; ++i) {
        std::string cmd = argv[i];
        auto arg = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (cmd == "save") {
            g_a = uint32_t(std::strtoul(arg(), nullptr, 0));
            g_text = arg();
            std::printf("save=%d\n", settings_save_all());
        } else if (cmd == "load") {
            int ok = settings_load_all();
            std::printf("load=%d a=%u text=%s\n", ok, g_a, g_text.c_str());
        } else if (cmd == "log") {
            int n = std::atoi(arg());
            std::string text = arg();
            for (int k = 0; k < n; ++k) log_printf(1, 39, "%s %d", text.c_str(), k);
            flash_log_settle();
        } else if (cmd == "log-info") {
            uint32_t first = 0;
            int count = fl ? fl->info(&first, fl) : -1;
            std::printf("first=%u count=%d\n", first, count);
            for (int k = 0; k < count; ++k) {
                char text[128];
                log_record rec{first + uint32_t(k), 0, 0, 0, nullptr};
                if (fl->read(&rec, text, sizeof text, fl)) std::printf("rec %u %s\n", rec.seq, text);
            }
        }
    }
    logger_shutdown();
    return 0;
}
