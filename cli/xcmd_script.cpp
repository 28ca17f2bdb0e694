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

// A line of the text as the user sees it in an answer: cut to a display
// line, control bytes as '?'.
constexpr int SHOWN_TEXT_MAX = 80;
void shown_text(char* out, const char* line, int len) {
    int n = 0;
    for (; n < len && n < SHOWN_TEXT_MAX && !line_end_char(line[n]); ++n) {
        const auto c = static_cast<unsigned char>(line[n]);
        out[n] = c < 0x20 || c == 0x7f ? '?' : char(c);
    }
    out[n] = 0;
}

// A line that ran but printed a warning: it did not refuse the restore, but
// what it asked for may not have taken.
constexpr int SAID_MAX = 120;
struct noted_line {
    int number;
    char text[SHOWN_TEXT_MAX + 1];
    char said[SAID_MAX + 1];
};
constexpr int NOTED_MAX = 20;

// The restore running on this thread: the first refused line (its number in
// the text from 1, the engine's code, its text), the lines that printed a
// warning, and the line running now. Its commands print into `out` and
// never read a keyboard (cons_capture).
struct restore_report {
    int refused;
    int number;
    int code;
    char text[SHOWN_TEXT_MAX + 1];
    int noted;
    noted_line note[NOTED_MAX];
    // The line running now: its start in the text (-1: none) and number.
    int at;
    int at_number;
    // Line numbers counted as the reader goes: the newlines before scan_pos.
    int scan_pos;
    int scan_lines;
    cons_capture out;
    char out_text[512];
};
thread_local restore_report* t_report = nullptr;

void refuse_line(restore_report* r, int code, int number, const char* line, int len) {
    if (r->refused++ != 0) return;
    r->code = code;
    r->number = number;
    shown_text(r->text, line, len);
}

void script_count_error(xcmd_session* s, int code, const char* line, int len) {
    restore_report* r = t_report;
    if (!r) return;
    // The line "exit" that leaves a block is the reader's own, not the text's.
    if (line >= s->script && line < s->script + s->script_len) {
        const int at = int(line - s->script);
        refuse_line(r, code, 1 + int(std::count(s->script, s->script + at, '\n')), line, len);
    } else {
        const int at = r->at >= 0 ? r->at : s->script_pos;
        refuse_line(r, code, 1 + int(std::count(s->script, s->script + at, '\n')), s->script + at,
                    s->script_len - at);
    }
}

// The end of the line that ran last: a line that tried to read input is
// refused (a restore has no keyboard); one that ran and printed something
// is noted with what it said.
void line_done(xcmd_session* s) {
    restore_report* r = t_report;
    if (!r || r->at < 0) return;
    char said[sizeof r->out_text + 1];
    const int refused_before = r->refused;
    const unsigned reads = cons_capture_take(said, sizeof said);
    const char* line = s->script + r->at;
    const int len = s->script_len - r->at;
    if (reads != 0) {
        refuse_line(r, XCMD_E_INPUT, r->at_number, line, len);
    } else if (said[0] && r->refused == refused_before) {
        // What it said, on one line: line ends and runs of blanks as one blank.
        char one[SAID_MAX + 1];
        int n = 0;
        for (const char* p = said; *p && n < SAID_MAX; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            const bool blank = c <= ' ' || c == 0x7f;
            if (blank && (n == 0 || one[n - 1] == ' ')) continue;
            one[n++] = blank ? ' ' : char(c);
        }
        while (n > 0 && one[n - 1] == ' ') --n;
        one[n] = 0;
        if (n > 0 && r->noted++ < NOTED_MAX) {
            noted_line& e = r->note[r->noted - 1];
            e.number = r->at_number;
            shown_text(e.text, line, len);
            std::snprintf(e.said, sizeof e.said, "%s", one);
        }
    }
    r->at = -1;
}

// The line at `start` begins to run.
void line_begins(xcmd_session* s, int start) {
    restore_report* r = t_report;
    if (!r) return;
    if (start < r->scan_pos) {
        r->scan_pos = 0;
        r->scan_lines = 0;
    }
    r->scan_lines += int(std::count(s->script + r->scan_pos, s->script + start, '\n'));
    r->scan_pos = start;
    r->at = start;
    r->at_number = 1 + r->scan_lines;
}

int script_read_line(xcmd_session* s, char** line, int* len, int* kind) {
    static char exit_line[] = "exit";
    const char* t = s->script;
    for (;;) {
        int p = s->script_pos;
        if (p >= s->script_len) {
            line_done(s);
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
            line_done(s);
            *line = exit_line;
            *len = 4;
            *kind = XCMD_EXECUTE;
            return 0;
        }
        s->script_pos = next;
        if (blanks > s->depth || start == end || t[start] == '!') continue;
        line_done(s);
        line_begins(s, start);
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
// The management interface's items (addresses, boot line).
constexpr uint32_t INTERFACE_GROUPS = 0x40000000;
constexpr uint32_t INTERFACE_IMAGE_MAX = 2048;

// A configuration text is not empty and holds no NUL (a binary file).
bool config_text(const char* text, int length) {
    return length > 0 && std::memchr(text, 0, size_t(length)) == nullptr;
}

// Factory defaults (the login password kept: the text carries none), then
// the text as configure-mode commands on a console with no keyboard.
// XCMD_E_LINES_REFUSED when a line was refused, after every line has run.
int run_restore_script(char* text, int length, restore_report* report) {
    login_password_kept(settings_factory_restore_group, RESTORE_GROUPS);
    xcmd_session s;
    if (int r = xcmd_script_session_init(&s, text, length)) return r;
    s.ops.report_error = script_count_error;
    *report = restore_report{};
    report->at = -1;
    report->out = cons_capture{report->out_text, sizeof report->out_text, 0, 0, 0};
    t_report = report;
    cons_capture_begin(&report->out);
    const int r = xcmd_session_run("", &s, &xcmd_mode_configure);
    line_done(&s);
    cons_capture_end();
    t_report = nullptr;
    return r != 0 ? r : report->refused != 0 ? XCMD_E_LINES_REFUSED : 0;
}

// One restore at a time: each holds the saved settings and puts them back.
// What follows is kept under it.
sal_mutex_t restore_lock() {
    static const sal_mutex_t m = sal_mutex_create("restore");
    return m;
}
restore_report g_report;
// The management interface's settings before the text ran, and the ones a
// kept restore moves to once its answer is out (xcmd_restore_address_move).
char g_interface_before[INTERFACE_IMAGE_MAX];
char g_interface_after[INTERFACE_IMAGE_MAX];
bool g_move_pending = false;

bool interface_image(char* image) {
    std::memset(image, 0, INTERFACE_IMAGE_MAX);
    return settings_backup_group_to_memory(INTERFACE_GROUPS, image, INTERFACE_IMAGE_MAX) == 1;
}

void say(char* message, int capacity, const char* text) {
    if (message && capacity > 0) std::snprintf(message, size_t(capacity), "%s", text);
}

// Appends to message the lines that printed a warning.
void say_noted(char* message, int capacity, const restore_report& r) {
    if (!message || capacity <= 0 || r.noted == 0) return;
    size_t used = std::strlen(message);
    auto add = [&](const char* piece) {
        const size_t n = std::min(std::strlen(piece), size_t(capacity) - 1 - used);
        std::memcpy(message + used, piece, n);
        used += n;
        message[used] = 0;
    };
    char piece[SHOWN_TEXT_MAX + SAID_MAX + 32];
    std::snprintf(piece, sizeof piece, "%s%d line(s) ran with a warning; what they asked for may not have taken:\n",
                  used ? "\n" : "", r.noted);
    add(piece);
    for (int i = 0; i < std::min(r.noted, NOTED_MAX); ++i) {
        std::snprintf(piece, sizeof piece, "line %d \"%.80s\": %.120s\n", r.note[i].number, r.note[i].text,
                      r.note[i].said);
        add(piece);
    }
    if (r.noted > NOTED_MAX) {
        std::snprintf(piece, sizeof piece, "(and %d more)\n", r.noted - NOTED_MAX);
        add(piece);
    }
}
}  // namespace

int xcmd_restore_config(char* text, int length, char* message, int capacity) {
    if (!text || length < 0) return XCMD_E_MISSING;
    say(message, capacity, "");
    if (!config_text(text, length)) {
        log_text(LOG_LEVEL_WARNING, LOG_PERSISTENCE, "Restore settings: not a configuration text, nothing changed");
        say(message, capacity, "Restore refused: the file is not a configuration text, nothing changed.");
        return XCMD_E_NOT_TEXT;
    }
    sal_mutex_guard one(restore_lock());
    restore_report& rep = g_report;
    g_move_pending = false;
    const bool before = interface_image(g_interface_before);
    // The commands that save at once write nothing while the script runs:
    // NVRAM changes once, for a whole text, or not at all.
    settings_saves_hold();
    // The restore passes through factory values (no access list, no
    // TACACS+): no new login is taken until its end.
    login_settings_in_force_set(0);
    const int r = run_restore_script(text, length, &rep);
    const bool moved = !before || !interface_image(g_interface_after) ||
                       std::memcmp(g_interface_before, g_interface_after, INTERFACE_IMAGE_MAX) != 0;
    if (r == 0) {
        const int saved = settings_saves_release(1);
        // The answer goes out from the address it was asked at: the new
        // one (saved above) is taken once the caller has answered.
        if (moved && before) {
            settings_restore_group_from_memory(INTERFACE_GROUPS, g_interface_before, INTERFACE_IMAGE_MAX);
            g_move_pending = true;
        }
        login_settings_in_force_set(1);
        if (saved != 1) {
            log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE,
                     "Restore settings: every line ran, but the settings could not be saved");
            say(message, capacity,
                "Every line ran, but the settings could not be saved: they are in use until the next restart.");
            say_noted(message, capacity, rep);
            return XCMD_E_NOT_SAVED;
        }
        log_printf(LOG_LEVEL_INFO, LOG_PERSISTENCE,
                   "Restore settings: every line ran, the settings are saved (%d with a warning)", rep.noted);
        say_noted(message, capacity, rep);
        return 0;
    }
    // Half a configuration is not kept: the management interface as it was
    // first, so the board answers where it did, then the saved settings
    // while saves are still held, so the running ones agree with them and
    // NVRAM stays as it was.
    bool back = true;
    if (moved)
        back = before && settings_restore_group_from_memory(INTERFACE_GROUPS, g_interface_before, INTERFACE_IMAGE_MAX) == 1;
    back = settings_load_group(RESTORE_GROUPS) == 1 && back;
    settings_saves_release(0);
    login_settings_in_force_set(1);
    char line[SHOWN_TEXT_MAX + 64] = "";
    if (rep.refused != 0 && rep.code == XCMD_E_INPUT)
        std::snprintf(line, sizeof line, "line %d \"%.80s\" (it asks for input)", rep.number, rep.text);
    else if (rep.refused != 0)
        std::snprintf(line, sizeof line, "line %d \"%.80s\" (code %d)", rep.number, rep.text, rep.code);
    else
        std::snprintf(line, sizeof line, "code %d", r);
    const char* what = r == XCMD_E_LINES_REFUSED ? "a line was refused" : "the text stopped";
    if (back) {
        log_printf(LOG_LEVEL_WARNING, LOG_PERSISTENCE, "Restore settings: %s, %s; the saved settings are back in use",
                   what, line);
        if (message && capacity > 0)
            std::snprintf(message, size_t(capacity), "Restore refused at %s; the settings are unchanged.", line);
    } else {
        log_printf(LOG_LEVEL_ERROR, LOG_PERSISTENCE,
                   "Restore settings: %s, %s; the saved settings could not all be loaded back", what, line);
        if (message && capacity > 0)
            std::snprintf(message, size_t(capacity),
                          "Restore refused at %s; the saved settings could not all be loaded back: restart the switch.",
                          line);
    }
    return r;
}

int xcmd_restore_address_move() {
    sal_mutex_guard one(restore_lock());
    if (!g_move_pending) return 0;
    g_move_pending = false;
    if (settings_restore_group_from_memory(INTERFACE_GROUPS, g_interface_after, INTERFACE_IMAGE_MAX) != 1) return -1;
    return settings_save_group(INTERFACE_GROUPS) == 1 ? 1 : -1;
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
