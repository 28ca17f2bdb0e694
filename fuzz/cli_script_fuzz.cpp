// A restore text through the script reader and the line walk of the
// configure mode (nested interface blocks included), as a restore runs it
// after the factory defaults.
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "cli/console_channel.h"
#include "cli/xcmd.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int sink = open("/dev/null", O_RDWR);
    board_info.uport_count = 26;
    cons_set_thread_socket(sink);
    // The text exactly as received: no terminating byte past its length.
    std::string text(reinterpret_cast<const char*>(data), size);
    xcmd_session s;
    if (xcmd_script_session_init(&s, text.data(), int(text.size())) != 0) __builtin_trap();
    int r = xcmd_session_run("", &s, &xcmd_mode_configure);
    if (r < 0 || r > XCMD_E_NO_LINE) __builtin_trap();
    if (s.script_pos < 0 || s.script_pos > s.script_len) __builtin_trap();
    cons_clear_thread_socket();
    return 0;
}
