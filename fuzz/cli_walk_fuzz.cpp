// The command-line engine's line walk over the built tree, in every mode and
// kind (execute, help, completion). A session that has no further lines
// stands for the console, so a command that enters a mode comes back at once.
// The RMON probe's tables exist (without its threads), so the "rmon"
// commands and forms read and write real rows; they return to their
// start-up content after every input.
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "cli/console_channel.h"
#include "cli/xcmd.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "core/sal_dpc.h"
#include "managers/trunkmgr.h"
#include "rmon/rmon.h"
#include "rmon/rmon_probe.h"

namespace {
int open_ok(xcmd_session*, const char*) { return 0; }
int no_more_lines(xcmd_session* s, char**, int* len, int*) {
    s->input_ended = true;
    *len = 0;
    return XCMD_LEAVE;
}
void report(xcmd_session*, int, const char*, int) {}
void close_ok(xcmd_session*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int sink = open("/dev/null", O_RDWR);
    if (size < 1) return 0;
    board_info.uport_count = 26;
    board_info.gig_port_count = 2;
    // The probe's tables, and the trunk manager's that commands switching a
    // protocol engine on register with, exist as after the start-up.
    static const bool started = [] {
        sal_dpc_init();
        rmon_tables_create();
        trunkmgr_init();
        return true;
    }();
    (void)started;
    cons_set_thread_socket(sink);
    const xcmd_mode* modes[] = {&xcmd_mode_global, &xcmd_mode_configure, &xcmd_mode_interface};
    const xcmd_mode* mode = modes[data[0] % 3];
    const int kind = (data[0] / 3) % 3;
    // The line as the console session hands it over: in a 512-byte area,
    // terminated, a completion with the rest of the area as its room.
    char area[XCMD_AREA_SIZE];
    size_t n = size - 1 < sizeof area - 1 ? size - 1 : sizeof area - 1;
    std::memcpy(area, data + 1, n);
    area[n] = 0;
    int len = int(strnlen(area, n));
    xcmd_session s{};
    s.ops = {open_ok, no_more_lines, report, close_ok};
    int r = xcmd_line_walk(kind, mode, area, len, kind == XCMD_COMPLETE ? int(sizeof area) : 0, &s, nullptr);
    if (r < 0 || r > XCMD_E_NO_LINE) __builtin_trap();
    if (kind == XCMD_COMPLETE && strnlen(area, sizeof area) >= sizeof area) __builtin_trap();
    cons_clear_thread_socket();
    rmonprobe_tables_reset();
    return 0;
}
