// The diagnostic shell's command loop.
#include "platform/diag_shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/board.h"
#include "platform/clock.h"
#include "platform/mips.h"

namespace {

struct diag_cmd {
    const char* name;
    const char* help;
    diag_cmd_fn fn;
};

std::mutex g_shell_mu;
diag_platform_shell_t g_platform_shell = nullptr;
diag_cmd g_cmds[DIAG_CMD_MAX];
int g_ncmds = 0;

constexpr int VAR_MAX = 8;
struct shell_var {
    char name[32];
    int value;
};
shell_var g_vars[VAR_MAX];
int g_nvars = 0;

constexpr int LINE_MAX_LEN = 256;  // with the NUL: 255 characters a line
constexpr int ARGS_MAX = 16;

enum class line_read { ok, too_long, end };

// Reads one console line into buf without its line end (carriage returns
// are dropped). A line that does not fit is read to its end and refused
// whole: cut into pieces, its tail would run as a command nobody typed.
// Input that ends inside a line (Ctrl-D after some characters, a pipe
// closed without a last line end) was never entered: it is dropped.
line_read read_line(char* buf, int size) {
    int n = 0;
    bool too_long = false;
    for (;;) {
        int c = hal_cons_getc();
        if (c < 0) {
            buf[0] = 0;
            return line_read::end;
        }
        if (c == '\n') break;
        if (c == '\r') continue;
        if (n < size - 1) {
            buf[n++] = char(c);
        } else {
            too_long = true;
        }
    }
    buf[n] = 0;
    return too_long ? line_read::too_long : line_read::ok;
}

// Standard input is a character device but no terminal (/dev/null).
bool no_console() {
    struct stat st {};
    return fstat(0, &st) == 0 && S_ISCHR(st.st_mode) && !isatty(0);
}

int cmd_help(int, char**) {
    std::printf("Commands:\n");
    for (int i = 0; i < g_ncmds; ++i) std::printf("  %-10s %s\n", g_cmds[i].name, g_cmds[i].help);
    std::printf("  %-10s %s\n", "exit", "leave the shell (the board restarts)");
    return 0;
}

int cmd_units(int, char**) {
    std::printf("units = %d\n", var_get_integer("units", 0));
    return 0;
}

}  // namespace

void diag_platform_shell_set(diag_platform_shell_t hook) { g_platform_shell = hook; }

void diag_init() {
    std::lock_guard<std::mutex> g(g_shell_mu);
    if (g_ncmds == 0) {
        g_cmds[g_ncmds++] = {"help", "list the commands", cmd_help};
        g_cmds[g_ncmds++] = {"units", "show the number of attached units", cmd_units};
    }
}

int diag_cmd_register(const char* name, const char* help, diag_cmd_fn fn) {
    std::lock_guard<std::mutex> g(g_shell_mu);
    for (int i = 0; i < g_ncmds; ++i)
        if (std::strcmp(g_cmds[i].name, name) == 0) return 0;
    if (g_ncmds >= DIAG_CMD_MAX) return -1;
    g_cmds[g_ncmds++] = {name, help, fn};
    return 0;
}

int var_set_integer(const char* name, int value, int, int) {
    std::lock_guard<std::mutex> g(g_shell_mu);
    if (!name || std::strlen(name) >= sizeof g_vars[0].name) return -1;
    for (int i = 0; i < g_nvars; ++i) {
        if (std::strcmp(g_vars[i].name, name) == 0) {
            g_vars[i].value = value;
            return 0;
        }
    }
    if (g_nvars >= VAR_MAX) return -1;
    std::strcpy(g_vars[g_nvars].name, name);
    g_vars[g_nvars++].value = value;
    return 0;
}

int var_get_integer(const char* name, int def) {
    std::lock_guard<std::mutex> g(g_shell_mu);
    for (int i = 0; i < g_nvars; ++i)
        if (std::strcmp(g_vars[i].name, name) == 0) return g_vars[i].value;
    return def;
}

int sh_process(int unit, const char* prompt, int) {
    if (g_platform_shell) g_platform_shell();
    char line[LINE_MAX_LEN];
    for (;;) {
        std::printf("%s.%d> ", prompt ? prompt : "BCM", unit < 0 ? 0 : unit);
        std::fflush(stdout);
        line_read r = read_line(line, sizeof line);
        if (r == line_read::end) {
            // A board started without a console (input from /dev/null) runs
            // on. Otherwise the console's input has ended (Ctrl-D on a
            // terminal, a closed pipe): no command can come any more, so the
            // board is switched off, as pulling its plug would; what was
            // committed stays.
            if (no_console()) {
                for (;;) plat_sleep_until(plat_ticks() + 100000);
            }
            std::printf("\nConsole input ended: switching the board off\n");
            std::fflush(stdout);
            plat_power_off();
        }
        if (r == line_read::too_long) {
            std::printf("Line too long (at most %d characters): ignored\n", LINE_MAX_LEN - 1);
            continue;
        }
        char* argv[ARGS_MAX];
        int argc = 0;
        char* save = nullptr;
        for (char* tok = strtok_r(line, " \t\r\n", &save); tok && argc < ARGS_MAX; tok = strtok_r(nullptr, " \t\r\n", &save))
            argv[argc++] = tok;
        if (argc == 0) continue;
        if (std::strcmp(argv[0], "exit") == 0 || std::strcmp(argv[0], "quit") == 0) return 0;
        diag_cmd_fn fn = nullptr;
        {
            std::lock_guard<std::mutex> g(g_shell_mu);
            for (int i = 0; i < g_ncmds; ++i)
                if (std::strcmp(g_cmds[i].name, argv[0]) == 0) fn = g_cmds[i].fn;
        }
        if (!fn) {
            std::printf("Unknown command: %s\n", argv[0]);
            continue;
        }
        fn(argc, argv);
    }
}
