// The configuration text both ways: built from the configure mode into a
// buffer, printed by the thread "show_running_config", and run back as a
// script session (restore).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xcmd.h"
#include "cli/xcmd_tree.h"
#include "core/log.h"
#include "core/sal.h"
#include "core/settings.h"
#include "netservices/login.h"

namespace {

// The configure mode's text; secrets as the mask when asked.
int build_text(char* buffer, int* length, bool mask_secrets);

// ---------------------------------------------------------------- script session
// Invariant: 0 <= script_pos <= script_len.

int script_open(xcmd_session* s, const char*) {
    s->depth++;
    return 0;
}

void script_close(xcmd_session* s) { s->depth--; }

void script_report_error(xcmd_session*, int, const char*, int) {}

bool line_end_char(char c) { return c == '\r' || c == '\n' || c == 0; }

// The first line the engine refused in the restore running on this thread:
// its number in the text (from 1; 0 while none was refused), the engine's
// code, and its text cut to a display line with control bytes shown as '?'.
constexpr int REFUSED_TEXT_MAX = 80;
struct refused_line {
    int count;
    int number;
    int code;
    char text[REFUSED_TEXT_MAX + 1];
};
thread_local refused_line t_refused{};

void script_count_error(xcmd_session* s, int code, const char* line, int len) {
    if (t_refused.count++ != 0) return;
    t_refused.code = code;
    // The line "exit" that leaves a block is the reader's own, not the text's.
    const bool in_text = line >= s->script && line < s->script + s->script_len;
    const int at = in_text ? int(line - s->script) : s->script_pos;
    t_refused.number = 1 + int(std::count(s->script, s->script + at, '\n'));
    int n = 0;
    for (; n < len && n < REFUSED_TEXT_MAX && !line_end_char(line[n]); ++n) {
        const auto c = static_cast<unsigned char>(line[n]);
        t_refused.text[n] = c < 0x20 || c == 0x7f ? '?' : char(c);
    }
    t_refused.text[n] = 0;
}

int script_read_line(xcmd_session* s, char** line, int* len, int* kind) {
    static char exit_line[] = "exit";
    const char* t = s->script;
    for (;;) {
        int p = s->script_pos;
        if (p >= s->script_len) {
            // Every nested level ends with the text.
            s->input_ended = true;
            *len = 0;
            return XCMD_LEAVE;
        }
        int blanks = 0;
        while (p + blanks < s->script_len && t[p + blanks] == ' ') ++blanks;
        int start = p + blanks;
        int end = start;
        while (end < s->script_len && !line_end_char(t[end])) ++end;
        int next = end;
        while (next < s->script_len && line_end_char(t[next])) ++next;
        if (blanks < s->depth) {
            *line = exit_line;
            *len = 4;
            *kind = XCMD_EXECUTE;
            return 0;
        }
        s->script_pos = next;
        if (blanks > s->depth || start == end || t[start] == '!') continue;
        *line = const_cast<char*>(t + start);
        *len = next - start;
        *kind = XCMD_EXECUTE;
        return 0;
    }
}

// ---------------------------------------------------------------- display thread

struct runcfg_job {
    int sock;
    sal_sem_t done;
};

// Prints the text, pausing every 20 lines; 'q' stops.
void print_paged(const char* text, int length) {
    int lines = 0;
    int at = 0;
    while (at < length) {
        const char* nl = static_cast<const char*>(std::memchr(text + at, '\n', size_t(length - at)));
        int end = nl ? int(nl - text) + 1 : length;
        cons_chan_write(text + at, size_t(end - at));
        at = end;
        if (nl && ++lines == 20 && at < length) {
            lines = 0;
            cons_puts("\n--- More <space>--- or (q)uit ");
            for (;;) {
                char c = 0;
                if (!xc_console_key_wait(&c) || c == 'q') return;
                if (c == ' ') break;
            }
        }
    }
    cons_chan_putc('\n');
}

void show_running_config_thread(void* arg) {
    auto* job = static_cast<runcfg_job*>(arg);
    cons_set_thread_socket(job->sock);
    auto* buf = static_cast<char*>(sal_alloc(XCMD_CONFIG_TEXT_MAX, "xcmd_build_show_running_config"));
    if (!buf) {
        cons_puts("Warning: out of memory!");
    } else {
        int length = XCMD_CONFIG_TEXT_MAX - 1;
        // The display never shows a secret; the backup keeps them.
        int r = build_text(buf, &length, true);
        if (r) {
            cons_printf("return: ERROR %d!\n", r);
        } else {
            cons_puts("OUTPUT:");
            print_paged(buf, length);
        }
        sal_free(buf);
    }
    cons_clear_thread_socket();
    sal_sem_give(job->done);
    sal_thread_exit(0);
}

}  // namespace

int xcmd_script_session_init(xcmd_session* s, const char* text, int length) {
    if (!s || !text || length < 0) return XCMD_E_MISSING;
    std::memset(s, 0, sizeof *s);
    s->ops = {script_open, script_read_line, script_report_error, script_close};
    s->depth = -1;
    s->script = text;
    s->script_pos = 0;
    s->script_len = length;
    return 0;
}

namespace {
int build_text(char* buffer, int* length, bool mask_secrets) {
    if (!buffer || !length) return XCMD_E_MISSING;
    xcmd_out_session out;
    if (int r = xcmd_buffer_session_init(&out, buffer, *length)) return r;
    out.mask_secrets = mask_secrets;
    int r = xcmd_config_walk(&xcmd_mode_configure, &out);
    buffer[out.used] = 0;
    *length = out.used;
    return r;
}
}  // namespace

int xcmd_build_running_config(char* buffer, int* length) { return build_text(buffer, length, false); }

namespace {
// Every item but the interface addresses and the boot line: what a restore
// returns to factory defaults before it runs the text.
constexpr uint32_t RESTORE_GROUPS = 0x3fffffff;

// A configuration text is not empty and holds no NUL (a binary file).
bool config_text(const char* text, int length) {
    return length > 0 && std::memchr(text, 0, size_t(length)) == nullptr;
}

// Factory defaults (the login password kept: the text carries none), then
// the text as configure-mode commands. XCMD_E_LINES_REFUSED when the engine
// refused a line, after every line has run.
int run_restore_script(char* text, int length) {
    login_password_kept(settings_factory_restore_group, RESTORE_GROUPS);
    xcmd_session s;
    if (int r = xcmd_script_session_init(&s, text, length)) return r;
    s.ops.report_error = script_count_error;
    t_refused = refused_line{};
    const int r = xcmd_session_run("", &s, &xcmd_mode_configure);
    return r != 0 ? r : t_refused.count != 0 ? XCMD_E_LINES_REFUSED : 0;
}

// One restore at a time: each holds the saved settings and puts them back.
sal_mutex_t restore_lock() {
    static const sal_mutex_t m = sal_mutex_create("restore");
    return m;
}

void say(char* message, int capacity, const char* text) {
    if (message && capacity > 0) std::snprintf(message, size_t(capacity), "%s", text);
}
}  // namespace

int xcmd_restore_config(char* text, int length, char* message, int capacity) {
    if (!text || length < 0) return XCMD_E_MISSING;
    if (!config_text(text, length)) {
        log_text(LOG_LEVEL_WARNING, LOG_PERSISTENCE, "Restore settings: not a configuration text, nothing changed");
        say(message, capacity, "Restore refused: the file is not a configuration text, nothing changed.");
        return XCMD_E_NOT_TEXT;
    }
    sal_mutex_guard one(restore_lock());
    // The commands that save at once write nothing while the script runs:
    // NVRAM changes once, for a whole text, or not at all.
    settings_saves_hold();
    // The restore passes through factory values (no access list, no
    // TACACS+): no new login is taken until its end.
    login_settings_in_force_set(0);
    const int r = run_restore_script(text, length);
    if (r == 0) {
        settings_saves_release(1);
        login_settings_in_force_set(1);
        log_text(LOG_LEVEL_INFO, LOG_PERSISTENCE, "Restore settings: every line ran, the settings are saved");
        return 0;
    }
    // Half a configuration is not kept: the saved settings come back while
    // saves are still held, so the running ones agree with them and NVRAM
    // stays as it was.
    settings_load_group(RESTORE_GROUPS);
    settings_saves_release(0);
    login_settings_in_force_set(1);
    char line[REFUSED_TEXT_MAX + 48] = "";
    if (t_refused.count != 0)
        std::snprintf(line, sizeof line, "line %d \"%s\" (code %d)", t_refused.number, t_refused.text, t_refused.code);
    else
        std::snprintf(line, sizeof line, "code %d", r);
    const char* what = r == XCMD_E_LINES_REFUSED ? "a line was refused" : "the text stopped";
    log_printf(LOG_LEVEL_WARNING, LOG_PERSISTENCE, "Restore settings: %s, %s; the saved settings are back in use", what,
               line);
    if (message && capacity > 0)
        std::snprintf(message, size_t(capacity), "Restore refused at %s; the settings are unchanged.", line);
    return r;
}

void console_show_running_config() {
    runcfg_job job{cons_get_thread_socket(), sal_sem_create("show_running_config", sal_sem_BINARY, 0)};
    if (!job.done) {
        cons_puts("Warning: out of memory!");
        return;
    }
    if (sal_thread_create("show_running_config", 65535, 127, show_running_config_thread, &job) ==
        SAL_THREAD_ERROR) {
        cons_puts("Warning: out of memory!");
    } else {
        sal_sem_take(job.done, sal_sem_FOREVER);
    }
    sal_sem_destroy(job.done);
}
