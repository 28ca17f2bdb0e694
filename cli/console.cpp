// The entry console: command loop, line splitting, command search, login
// and the commands help, ?, bcm, logout and enable.
#include "cli/console.h"

#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "cli/cli.h"
#include "cli/console_channel.h"
#include "cli/line_edit.h"
#include "cli/xcmd.h"
#include "core/sal.h"
#include "core/settings.h"
#include "netservices/login.h"
#include "netservices/tacacs.h"

namespace {

// The entry console's own history, shared by all its sessions.
cli_history g_console_history;

// Per-session state; one session per thread running the loop.
struct console_session {
    bool logout = false;
};
thread_local console_session* t_session = nullptr;

int cmd_help(int, char**);
int cmd_help_qmark(int argc, char** argv) { return cmd_help(argc, argv); }
int cmd_bcm(int, char**);
int cmd_logout(int, char**);
int cmd_enable(int, char**);

constexpr console_cmd_entry g_cmds[] = {
    {"bcm", cmd_bcm, "", "exit shell"},
    {"help", cmd_help, "", "Displays Help information"},
    {"?", cmd_help_qmark, "", "Displays Help information"},
    {"logout", cmd_logout, "", "Exit"},
    {"mii", cmd_mii, "", "MII Storm Control Rate"},
    {"ping", cmd_ping, "", "Pings a remote host"},
    {"show", cmd_show, "", "Display commands"},
    {"enable", cmd_enable, "", "Enter XCLI interface"},
};

int cmd_help(int, char**) {
    for (const console_cmd_entry& e : g_cmds) {
        if (e.handler == cmd_bcm || e.handler == cmd_mii) continue;
        cons_printf("%s\t\t  %s\n\r", e.name, e.help);
    }
    return 0;
}

int cmd_bcm(int, char**) {
    int sock = cons_get_thread_socket();
    if (sock >= 0) {
        cons_clear_thread_socket();
        close(sock);
        sal_thread_exit(0);
    }
    return 0;
}

int cmd_logout(int, char**) {
    if (cli_remote()) {
        if (t_session) t_session->logout = true;
    } else {
        console_login();
    }
    return 0;
}

int cmd_enable(int, char**) {
    if (!console_login()) return 0;
    int r = xcmd_console_session("Switch# ");
    if (r != 0 && r != XCMD_END) cons_printf("return: ERROR %d!\n", r);
    // An idle time-out ends the whole session as "logout" does: a remote
    // one closes, the serial line asks for the login again, so that lines
    // typed ahead run nowhere.
    if (xcmd_console_timed_out()) cmd_logout(0, nullptr);
    return 0;
}

void prompt(const char* text) { cons_chan_write(text, std::strlen(text)); }

// Leading tabs (tabs only) are not part of a name or password.
char* strip_tabs(char* s) {
    while (*s == '\t') ++s;
    return s;
}

// A masked line at `text`: 1 with it, 0 when the input ended.
int read_hidden(const char* text, char* buf, int size) {
    prompt(text);
    return console_get_line(buf, size, 1);
}

// A board with the empty factory password gets a password of its own
// before anything else: asked until a non-empty one is confirmed, then saved.
bool set_first_password() {
    char first[CONSOLE_LINE_SIZE], second[CONSOLE_LINE_SIZE];
    for (;;) {
        if (!read_hidden("New Password: ", first, sizeof first)) return false;
        char* pw = strip_tabs(first);
        if (int(std::strlen(pw)) > LOGIN_TEXT_MAX) {
            cons_printf("Password cannot exceed %d characters!\n", LOGIN_TEXT_MAX);
            continue;
        }
        if (*pw == 0) continue;
        if (!read_hidden("Confirm New Password: ", second, sizeof second)) return false;
        if (std::strcmp(pw, strip_tabs(second)) != 0) {
            cons_puts("New password unmatched!");
            continue;
        }
        if (!net_util_password_set(pw)) continue;
        // The login goes on with the password in use; the user learns that
        // it may not outlast a restart.
        if (settings_save_item("password") != 1) {
            cons_puts("Warning :The new password is in use but was not saved!");
            cons_puts("A restart may bring back the empty factory password, and the board then asks for a new one.");
        }
        std::memset(first, 0, sizeof first);
        std::memset(second, 0, sizeof second);
        return true;
    }
}

// Clears the typed password when it goes out of scope.
struct wiped {
    char buf[CONSOLE_LINE_SIZE];
    ~wiped() {
        volatile char* p = buf;
        for (size_t i = 0; i < sizeof buf; ++i) p[i] = 0;
    }
};

}  // namespace

int console_get_line(char* buffer, int size, int hidden) {
    cli_edit e{buffer, size};
    e.hidden = hidden == 1;
    e.history = &g_console_history;
    return cli_line_edit(e) == CLI_EDIT_LINE ? 1 : 0;
}

const console_cmd_entry* console_cmd_search(const char* word) {
    size_t n = std::strlen(word);
    const console_cmd_entry* cand = nullptr;
    for (const console_cmd_entry& e : g_cmds) {
        // Over the typed word's length only; a word longer than the name
        // differs at the name's end.
        if (n <= std::strlen(e.name) && strncasecmp(word, e.name, n) == 0) {
            cand = &e;
            break;
        }
    }
    if (!cand) return nullptr;
    if (n < std::strlen(cand->name)) {
        bool ambiguous = false;
        for (const console_cmd_entry& e : g_cmds) {
            if (&e == cand || n > std::strlen(e.name) || strncasecmp(word, e.name, n) != 0) continue;
            if (!ambiguous) cons_printf("Ambiguous command '%s', choices are: %s", word, cand->name);
            ambiguous = true;
            cons_printf(" %s", e.name);
        }
        if (ambiguous) {
            cons_chan_putc('\n');
            return nullptr;
        }
    }
    return cand;
}

const console_cmd_entry* console_parse(char** cursor, int* argc, char** argv) {
    static char empty[1] = "";
    char* p = *cursor;
    int n = 0;
    bool end_of_command = false;
    while (!end_of_command) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == 0) break;
        if (*p == ';') {
            *p++ = 0;
            break;
        }
        if (n < CONSOLE_ARGS_MAX) {
            argv[n++] = p;
        } else {
            cons_printf("Too many arguments - stopped at: '%s'\n", p);
        }
        // The word is copied down over its quote characters in place.
        char* out = p;
        bool quoted = false;
        while (*p) {
            char c = *p;
            if (quoted) {
                if (c == '\\' && p[1]) {
                    *out++ = p[1];
                    p += 2;
                    continue;
                }
                ++p;
                if (c == '"') {
                    quoted = false;
                    break;
                }
                *out++ = c;
                continue;
            }
            if (c == ' ') {
                ++p;
                break;
            }
            if (c == ';') {
                ++p;
                end_of_command = true;
                break;
            }
            ++p;
            if (c == '"') {
                quoted = true;
                continue;
            }
            *out++ = c;
        }
        if (quoted) cons_puts("Unbalanced string!");
        *out = 0;
    }
    *cursor = p;
    *argc = n;
    if (n == 0) argv[0] = empty;
    return console_cmd_search(argv[0]);
}

int console_login() {
    wiped name, pw;
    for (;;) {
        uint8_t mode = tacacs_auth_mode_get();
        prompt("Username: ");
        if (!console_get_line(name.buf, sizeof name.buf, 0)) return 0;
        if (tacacs_auth_mode_get() != mode) continue;
        char* user = strip_tabs(name.buf);
        if (mode == 0) {
            char stored[LOGIN_TEXT_MAX + 1];
            if (!net_util_username_get(stored, sizeof stored) || std::strcmp(user, stored) != 0) {
                cons_puts("Incorrect username!");
                continue;
            }
            bool restart = false;
            for (int attempt = 0; attempt < 3 && !restart; ++attempt) {
                if (!read_hidden("Password: ", pw.buf, sizeof pw.buf)) return 0;
                if (tacacs_auth_mode_get() != mode) {
                    restart = true;
                    break;
                }
                if (net_util_password_check(strip_tabs(pw.buf))) {
                    if (net_util_password_is_empty() && !set_first_password()) return 0;
                    return 1;
                }
                cons_puts("Incorrect password!");
            }
            continue;
        }
        if (!read_hidden("Password: ", pw.buf, sizeof pw.buf)) return 0;
        if (tacacs_auth_mode_get() != mode) continue;
        int channel = cli_remote() ? LOGIN_CHANNEL_TELNET : LOGIN_CHANNEL_CONSOLE;
        int r = net_util_login_check(user, strip_tabs(pw.buf), channel);
        if (r == LOGIN_ACCEPTED) return 1;
        if (r == LOGIN_SET_PASSWORD) return set_first_password() ? 1 : 0;
        cons_puts("Incorrect username or password!");
    }
}

int console_command_loop(int skip_login) {
    bool serial = !cli_remote();
    if (serial) cons_serial_raw_enter();
    console_session session;
    console_session* outer = t_session;
    t_session = &session;
    char line[CONSOLE_LINE_SIZE];
    char* argv[CONSOLE_ARGS_MAX];
    if (skip_login == 1 || console_login()) {
        for (bool done = false; !done;) {
            prompt("COMMAND> ");
            std::memset(line, 0, sizeof line);
            if (!console_get_line(line, sizeof line, 0)) break;
            char* p = line;
            while (*p == ' ' || *p == '\t') ++p;
            while (*p && !done) {
                int argc = 0;
                std::memset(argv, 0, sizeof argv);
                const console_cmd_entry* e = console_parse(&p, &argc, argv);
                if (!e) {
                    cons_printf("**Error: Illegal command:\"%s\"\n", argv[0]);
                    continue;
                }
                e->handler(argc, argv);
                // "bcm" leaves at once; the rest of the line is dropped.
                if (e->handler == cmd_bcm) done = true;
            }
            if (session.logout) {
                session.logout = false;
                done = true;
            }
        }
    }
    t_session = outer;
    if (serial) cons_serial_raw_leave();
    return 0;
}
