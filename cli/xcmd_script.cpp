// The configuration text both ways: built from the configure mode into a
// buffer, printed by the thread "show_running_config", and run back as a
// script session (restore).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xcmd.h"
#include "cli/xcmd_items.h"
#include "cli/xcmd_tree.h"
#include "core/log.h"
#include "core/sal.h"
#include "core/settings.h"
#include "core/settings_holders.h"
#include "managers/managers.h"
#include "netservices/login.h"
#include "platform/board.h"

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
// A blank of indentation or between words: a tab counts as a space.
bool blank_char(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Line ends in [from, to): LF, CR LF and a lone CR each end one line.
int line_ends(const char* t, int from, int to) {
    int n = 0;
    for (int i = from; i < to; ++i)
        if (t[i] == '\n' || (t[i] == '\r' && (i + 1 >= to || t[i + 1] != '\n'))) ++n;
    return n;
}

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
    // The last line that began to run (-1: none) and its number; the
    // command lines the reader has handed out (exit lines not counted).
    int last;
    int last_number;
    int commands;
    // The text is only checked: the reader leaves a mode itself, since no
    // exit command runs.
    bool checking;
    // When not null, only the command lines of `lines` whose items meet
    // `run_items` run (and those that change no item: they move between
    // modes); the others are passed over like comments.
    const struct text_lines* lines;
    uint64_t run_items;
    // Line numbers counted as the reader goes: the newlines before scan_pos.
    int scan_pos;
    int scan_lines;
    cons_capture out;
    char out_text[512];
};
thread_local restore_report* t_report = nullptr;

// The command lines of a text as a check walk matched them, in the text's
// order: where each begins, the line that entered the mode it runs in (its
// index here, -1 for the configuration mode) and the settings items its
// command may change (every item when no row knows the command).
struct text_line {
    int start;
    int context;
    uint64_t items;
};
struct text_lines {
    const char* text = nullptr;
    int length = 0;
    std::vector<text_line> lines;
    std::vector<int> modes;  // the mode-entering lines still open
    void reset(const char* t, int len) {
        text = t;
        length = len;
        lines.clear();
        modes.clear();
    }
};
thread_local text_lines* t_lines = nullptr;

// The items of `groups` (bit i: row i of the table).
uint64_t items_in(uint32_t groups) {
    uint64_t m = 0;
    for (int i = 0; i < MAX_NUMBER_SERIALIZERS && g_serializers[i].func; ++i)
        if (g_serializers[i].groups & groups) m |= uint64_t(1) << i;
    return m;
}
uint64_t every_item() { return items_in(0xffffffffu); }

// The items of a row's list of names; every item when a name is unknown.
uint64_t items_named(const char* names) {
    uint64_t m = 0;
    for (const char* p = names; *p;) {
        while (*p == ',' || blank_char(*p)) ++p;
        const char* end = p;
        while (*end && *end != ',' && !blank_char(*end)) ++end;
        if (end == p) break;
        char name[40];
        const size_t n = size_t(end - p);
        if (n >= sizeof name) return every_item();
        std::memcpy(name, p, n);
        name[n] = 0;
        const int i = serialize_item_index(name);
        if (i < 0) return every_item();
        m |= uint64_t(1) << i;
        p = end;
    }
    return m;
}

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
        refuse_line(r, code, 1 + line_ends(s->script, 0, at), line, len);
    } else {
        const int at = r->at >= 0 ? r->at : s->script_pos;
        refuse_line(r, code, 1 + line_ends(s->script, 0, at), s->script + at, s->script_len - at);
    }
}

// A check walk matched a command (the line now read) or left a mode (null):
// the line is kept with its items; a command that reads the keyboard is
// refused here, before anything runs.
int line_seen(const xcmd_action_desc* d) {
    text_lines* tl = t_lines;
    restore_report* r = t_report;
    if (!d) {
        if (tl && !tl->modes.empty()) tl->modes.pop_back();
        return 0;
    }
    const xcmd_command_items* row = xcmd_items_of(d->exec, d->id);
    if (row && row->asks_input) return XCMD_E_INPUT;
    if (!tl || !r || r->at < 0) return 0;
    tl->lines.push_back({r->at, tl->modes.empty() ? -1 : tl->modes.back(), row ? items_named(row->items) : every_item()});
    if (d->mode) tl->modes.push_back(int(tl->lines.size()) - 1);
    return 0;
}

// Whether the command line at `start` runs (restore_report::lines).
bool line_runs(const restore_report* r, int start) {
    if (!r || !r->lines) return true;
    const auto& v = r->lines->lines;
    const auto at = std::lower_bound(v.begin(), v.end(), start,
                                     [](const text_line& l, int pos) { return l.start < pos; });
    if (at == v.end() || at->start != start) return true;
    return at->items == 0 || (at->items & r->run_items) != 0;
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
    r->scan_lines += line_ends(s->script, r->scan_pos, start);
    r->scan_pos = start;
    r->at = start;
    r->at_number = 1 + r->scan_lines;
    r->last = start;
    r->last_number = r->at_number;
}

// A line that leaves the mode it runs in, as typed at the console: "exit"
// or its beginning of two letters or more, or "end"; nothing after it.
bool exit_word(const char* t, int len) {
    int n = 0;
    while (n < len && !blank_char(t[n]) && !line_end_char(t[n])) ++n;
    for (int i = n; i < len && !line_end_char(t[i]); ++i)
        if (!blank_char(t[i])) return false;
    return (n >= 2 && n <= 4 && std::strncmp(t, "exit", size_t(n)) == 0) || (n == 3 && std::strncmp(t, "end", 3) == 0);
}

// A command line (not empty, not a comment) at or after `p`.
bool lines_follow(const char* t, int p, int len) {
    while (p < len) {
        while (p < len && (blank_char(t[p]) || line_end_char(t[p]))) ++p;
        if (p < len && t[p] != '!') return true;
        while (p < len && !line_end_char(t[p])) ++p;
    }
    return false;
}

// The mode a line runs in: a nested mode (the interface block) holds the
// lines indented at least as deep as its level, however deep; a line
// indented less leaves it first, as the configuration text is written. An
// exit line leaves the mode the text is in, at any indentation, as it does
// at the console; one that would leave the configuration mode itself ends
// the text there when no command follows it, and is refused by name when
// one does (the lines after it still run). Comments and empty lines are
// the only lines skipped.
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
        while (p + blanks < s->script_len && blank_char(t[p + blanks])) ++blanks;
        int start = p + blanks;
        int end = start;
        while (end < s->script_len && !line_end_char(t[end])) ++end;
        int next = end;
        while (next < s->script_len && line_end_char(t[next])) ++next;
        if (start == end || t[start] == '!') {
            s->script_pos = next;
            continue;
        }
        const bool leaves = exit_word(t + start, end - start);
        if (blanks < s->depth && !leaves) {
            line_done(s);
            if (t_report && t_report->checking) {
                *len = 0;
                return XCMD_LEAVE;
            }
            *line = exit_line;
            *len = 4;
            *kind = XCMD_EXECUTE;
            return 0;
        }
        if (!leaves && t_report && !line_runs(t_report, start)) {
            s->script_pos = next;
            continue;
        }
        s->script_pos = next;
        line_done(s);
        line_begins(s, start);
        if (leaves && s->depth <= 0 && t_report) {
            restore_report* r = t_report;
            if (lines_follow(t, next, s->script_len))
                refuse_line(r, XCMD_E_LEAVES, r->at_number, t + start, end - start);
            r->at = -1;
            continue;
        }
        if (!leaves && t_report) t_report->commands++;
        if (leaves && t_report && t_report->checking) {
            *len = 0;
            return XCMD_LEAVE;
        }
        *line = leaves ? exit_line : const_cast<char*>(t + start);
        *len = leaves ? 4 : next - start;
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

// A command line: not empty, not a comment, not an exit line. A text of
// none would only return the board to its factory settings.
bool holds_command(const char* t, int len) {
    for (int p = 0; p < len;) {
        while (p < len && (blank_char(t[p]) || line_end_char(t[p]))) ++p;
        int end = p;
        while (end < len && !line_end_char(t[end])) ++end;
        if (end > p && t[p] != '!' && !exit_word(t + p, end - p)) return true;
        p = end;
    }
    return false;
}

// The text read as a restore reads it, on a console with no keyboard. With
// `found` null its lines run as configure-mode commands: only those of
// `run` (when not null) that change an item of `run_items`, and those that
// move between modes. With `found` the text is only checked: each line
// matched in its mode and its arguments converted (xcmd_check_set), and its
// command kept in `found` with the items it changes. 0, else
// XCMD_E_LINES_REFUSED (or the code that stopped the text) with the first
// refused line in `report`, after every line was read.
int read_script(char* text, int length, restore_report* report, text_lines* found, const text_lines* run = nullptr,
                uint64_t run_items = 0) {
    xcmd_session s;
    if (int r = xcmd_script_session_init(&s, text, length)) return r;
    s.ops.report_error = script_count_error;
    *report = restore_report{};
    report->at = -1;
    report->last = -1;
    report->checking = found != nullptr;
    report->lines = run;
    report->run_items = run_items;
    report->out = cons_capture{report->out_text, sizeof report->out_text, 0, 0, 0};
    if (found) found->reset(text, length);
    t_report = report;
    t_lines = found;
    xcmd_check_set(found != nullptr);
    xcmd_check_watch(found ? line_seen : nullptr);
    cons_capture_begin(&report->out);
    const int r = xcmd_session_run("", &s, &xcmd_mode_configure);
    line_done(&s);
    cons_capture_end();
    xcmd_check_watch(nullptr);
    xcmd_check_set(false);
    t_lines = nullptr;
    t_report = nullptr;
    // A line that left the configuration mode ended the session with text
    // unread: what follows it never ran, so the text is not whole.
    if (r == 0 && !s.input_ended && lines_follow(text, s.script_pos, length) && report->last >= 0)
        refuse_line(report, XCMD_E_LEAVES, report->last_number, text + report->last, length - report->last);
    return r != 0 ? r : report->refused != 0 ? XCMD_E_LINES_REFUSED : 0;
}

// Two lines alike but for their blanks: the same words, a quoted text
// (blanks inside it included, a backslash escaping) as one word. A line
// ends at its line end or at its text's end (`ae`, `be`).
bool same_line(const char* a, const char* ae, const char* b, const char* be) {
    auto stop = [](const char* p, const char* e) { return p >= e || line_end_char(*p); };
    for (;;) {
        while (!stop(a, ae) && blank_char(*a)) ++a;
        while (!stop(b, be) && blank_char(*b)) ++b;
        if (stop(a, ae) || stop(b, be)) return stop(a, ae) && stop(b, be);
        bool quoted = false;
        for (;;) {
            const bool end_a = stop(a, ae) || (!quoted && blank_char(*a));
            const bool end_b = stop(b, be) || (!quoted && blank_char(*b));
            if (end_a || end_b) {
                if (end_a != end_b) return false;
                break;
            }
            if (*a != *b) return false;
            if (*a == '\\' && quoted && !stop(a + 1, ae) && !stop(b + 1, be)) {
                ++a;
                ++b;
                if (*a != *b) return false;
            } else if (*a == '"') {
                quoted = !quoted;
            }
            ++a;
            ++b;
        }
    }
}

// Line i of `a` and line j of `b` read alike, in modes entered alike.
bool same_entry(const text_lines& a, int i, const text_lines& b, int j) {
    auto line = [](const text_lines& t, int k) { return t.text + t.lines[size_t(k)].start; };
    const char* ae = a.text + a.length;
    const char* be = b.text + b.length;
    const text_line& x = a.lines[size_t(i)];
    const text_line& y = b.lines[size_t(j)];
    if (!same_line(line(a, i), ae, line(b, j), be)) return false;
    if (x.context < 0 || y.context < 0) return x.context == y.context;
    return same_line(line(a, x.context), ae, line(b, y.context), be);
}

// The items whose lines differ between the two texts: an item's lines, in
// order, with the modes they run in. The lines of an item stand for its
// whole settings (a text names what differs from the factory settings, and
// a restore starts an item it changes from them).
uint64_t differing_items(const text_lines& a, const text_lines& b) {
    uint64_t diff = 0;
    const int na = int(a.lines.size()), nb = int(b.lines.size());
    for (int bit = 0; bit < MAX_NUMBER_SERIALIZERS; ++bit) {
        const uint64_t m = uint64_t(1) << bit;
        int i = 0, j = 0;
        for (;;) {
            while (i < na && !(a.lines[size_t(i)].items & m)) ++i;
            while (j < nb && !(b.lines[size_t(j)].items & m)) ++j;
            if (i == na || j == nb) {
                if (i != na || j != nb) diff |= m;
                break;
            }
            if (!same_entry(a, i, b, j)) {
                diff |= m;
                break;
            }
            ++i;
            ++j;
        }
    }
    return diff & every_item();
}

// The refused line of a restore that ended with `r`, as the log and the
// answer name it.
void refused_at(const restore_report& rep, int r, char* line, size_t size) {
    if (rep.refused != 0 && rep.code == XCMD_E_INPUT)
        std::snprintf(line, size, "line %d \"%.80s\" (it asks for input)", rep.number, rep.text);
    else if (rep.refused != 0 && rep.code == XCMD_E_LEAVES)
        std::snprintf(line, size, "line %d \"%.80s\" (it leaves the configuration mode)", rep.number, rep.text);
    else if (rep.refused != 0)
        std::snprintf(line, size, "line %d \"%.80s\" (code %d)", rep.number, rep.text, rep.code);
    else
        std::snprintf(line, size, "code %d", r);
}

// One restore at a time: each holds the saved settings and puts them back.
// What follows is kept under it.
sal_mutex_t restore_lock() {
    static const sal_mutex_t m = sal_mutex_create("restore");
    return m;
}
restore_report g_report;
// How the board is reached (the management interface's items and the
// management VLAN): as it is now, before the text ran, and what a kept
// restore moves to once its answer is out (xcmd_restore_address_move).
// Invariant: g_move_pending only with g_reach_after saved in NVRAM.
struct reach {
    char image[INTERFACE_IMAGE_MAX];
    bool imaged;
    uint32_t vlan;
};
reach g_reach_before;
reach g_reach_after;
reach g_reach_now;
bool g_move_pending = false;

void reach_take(reach* r) {
    std::memset(r->image, 0, INTERFACE_IMAGE_MAX);
    r->imaged = settings_backup_group_to_memory(INTERFACE_GROUPS, r->image, INTERFACE_IMAGE_MAX) == 1;
    r->vlan = 1;
    mgmt_vlan_get(&r->vlan);
}

bool reach_same(const reach& a, const reach& b) {
    return a.imaged && b.imaged && a.vlan == b.vlan && std::memcmp(a.image, b.image, INTERFACE_IMAGE_MAX) == 0;
}

// The management VLAN `to`, from `from` (the one the CPU port is in now), in
// the order of the command: the CPU port joins the new VLAN before it
// leaves the old one (which may be gone with the text's VLANs: the CPU
// port is then in no VLAN too many, and the move still holds).
bool mgmt_vlan_move(uint32_t from, uint32_t to) {
    const bool ok = cpu_port_vlan_add(int(to)) >= 0 && mgmt_vlan_set(to) == 0;
    if (ok && from != to) cpu_port_vlan_remove(int(from));
    return ok;
}

// Puts the board's reach `to` in use, from `from` (as it is now).
bool reach_put(const reach& from, reach& to) {
    bool ok = true;
    if (!to.imaged || !from.imaged || std::memcmp(from.image, to.image, INTERFACE_IMAGE_MAX) != 0)
        ok = to.imaged && settings_restore_group_from_memory(INTERFACE_GROUPS, to.image, INTERFACE_IMAGE_MAX) == 1;
    if (from.vlan != to.vlan) ok = mgmt_vlan_move(from.vlan, to.vlan) && ok;
    return ok;
}

// A save by a restore, with the saved login password in the running one's
// place: the password is saved at once by its own commands, the text
// carries none, and after "clear config" the running one is the empty
// factory password, which a restore must not make the saved one.
int (*g_save_fn)(uint32_t) = nullptr;
int saved_password_then_save(uint32_t arg) {
    settings_load_item("password");
    return g_save_fn(arg);
}
int save_keeping_password(int (*save)(uint32_t), uint32_t arg) {
    g_save_fn = save;
    return login_password_kept(saved_password_then_save, arg);
}
int release_kept(uint32_t) { return settings_saves_release(1); }
uint64_t g_factory_items = 0;
// The items go to their factory values in the order the start-up loads
// them, as on a board that starts from its factory settings.
int factory_items(uint32_t) {
    int ok = 1;
    uint64_t done = 0;
    for (uint32_t groups : settings_load_order) {
        const uint64_t now = g_factory_items & items_in(groups) & ~done;
        if (now && settings_factory_restore_items(now) != 1) ok = 0;
        done |= now;
    }
    const uint64_t rest = g_factory_items & ~done;
    if (rest && settings_factory_restore_items(rest) != 1) ok = 0;
    return ok;
}
int save_reach(uint32_t groups) {
    const int r = settings_save_group(groups);
    return settings_save_item("mgmtvlan") == 1 && r == 1 ? 1 : 0;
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

// Room for the running settings of RESTORE_GROUPS in the RAM-TXT form: two
// characters a byte, a line per item.
uint32_t snapshot_size() {
    const int n = serialize_count(RESTORE_GROUPS, 0);
    return n < 0 ? 0 : uint32_t(n) * 2 + 64u * MAX_NUMBER_SERIALIZERS + 256u;
}

// The running settings' image of RESTORE_GROUPS (sal_free it), null when
// there is no room.
char* take_image(uint32_t size) {
    auto* image = size ? static_cast<char*>(sal_alloc(size, "restore_snapshot")) : nullptr;
    if (!image) return nullptr;
    std::memset(image, 0, size);
    if (settings_backup_group_to_memory(RESTORE_GROUPS, image, size) == 1) return image;
    sal_free(image);
    return nullptr;
}

// An item's line in an image ("name=value"), its length in *len; null
// when the image has none.
const char* image_line(const char* image, uint32_t size, const char* name, size_t* len) {
    const size_t n = std::strlen(name);
    for (const char* p = image; p < image + size && *p;) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(image + size - p)));
        const char* end = nl ? nl : image + size;
        if (size_t(end - p) > n && std::memcmp(p, name, n) == 0 && p[n] == '=') {
            *len = size_t(end - p);
            return p;
        }
        if (!nl) break;
        p = nl + 1;
    }
    return nullptr;
}

// The items of `items` whose lines differ between two images.
uint64_t items_apart(const char* x, const char* y, uint32_t size, uint64_t items) {
    uint64_t apart = 0;
    for (int i = 0; i < MAX_NUMBER_SERIALIZERS && g_serializers[i].func; ++i) {
        if (!(items >> i & 1)) continue;
        size_t lx = 0, ly = 0;
        const char* a = image_line(x, size, g_serializers[i].name, &lx);
        const char* b = image_line(y, size, g_serializers[i].name, &ly);
        if (lx != ly || (a && b && std::memcmp(a, b, lx) != 0)) apart |= uint64_t(1) << i;
    }
    return apart;
}

// The items of `items` that the running settings hold otherwise than
// `image`; every one of them when they cannot be imaged.
uint64_t items_moved(const char* image, uint32_t size, uint64_t items) {
    char* now = take_image(size);
    const uint64_t moved = now ? items_apart(image, now, size, items) : items;
    sal_free(now);
    return moved;
}

// The text the running settings make and its lines, kept while a restore
// compares the one it got with it.
text_lines g_wanted;
text_lines g_running;
restore_report g_running_report;

// The items a text changes: those whose lines differ from the running
// settings' text; every item when that text cannot be had.
uint64_t items_changed(const text_lines& wanted) {
    auto* running = static_cast<char*>(sal_alloc(XCMD_CONFIG_TEXT_MAX, "restore_running_text"));
    uint64_t changed = every_item();
    int length = XCMD_CONFIG_TEXT_MAX - 1;
    if (running && build_text(running, &length, false) == 0 &&
        read_script(running, length, &g_running_report, &g_running) == 0)
        changed = differing_items(g_running, wanted);
    g_running.reset(nullptr, 0);
    // The text holds the secrets (keys, communities): none stays in free memory.
    if (running) {
        volatile char* p = running;
        for (int i = 0; i < XCMD_CONFIG_TEXT_MAX && i <= length; ++i) p[i] = 0;
    }
    sal_free(running);
    return changed;
}

// The items a restore changes, by name, in the log.
// The names of `items`, comma-separated, in `names`; their count.
int item_names(uint64_t items, char* names, size_t size) {
    size_t used = 0;
    int n = 0;
    names[0] = 0;
    for (int i = 0; i < MAX_NUMBER_SERIALIZERS && g_serializers[i].func; ++i) {
        if (!(items >> i & 1)) continue;
        ++n;
        const int w = std::snprintf(names + used, size - used, "%s%s", used ? ", " : "", g_serializers[i].name);
        if (w < 0 || size_t(w) >= size - used) break;
        used += size_t(w);
    }
    return n;
}

// What a restore runs again, in the log: the items whose lines the text
// changes, then those that join them (what depends on them, what no line
// carries).
void log_changed(uint64_t by_text, uint64_t all) {
    char names[400];
    if (const int n = item_names(by_text, names, sizeof names); n == 0)
        log_text(LOG_LEVEL_INFO, LOG_PERSISTENCE, "Restore settings: the text changes no setting in use");
    else
        log_printf(LOG_LEVEL_INFO, LOG_PERSISTENCE, "Restore settings: the text changes %d item(s): %s", n, names);
    if (const int n = item_names(all & ~by_text, names, sizeof names); n != 0)
        log_printf(LOG_LEVEL_INFO, LOG_PERSISTENCE,
                   "Restore settings: %d more item(s) run again from their factory values, as they depend on those "
                   "or hold what no line carries: %s",
                   n, names);
}

// The items whose lines depend on those of `items` (xcmd_items_dependents),
// with `items`, as far as the dependence reaches.
uint64_t with_dependents(uint64_t items) {
    int n = 0;
    const xcmd_item_dependents* rows = xcmd_items_dependents(&n);
    for (uint64_t before = 0; before != items;) {
        before = items;
        for (int i = 0; i < n; ++i) {
            const int at = serialize_item_index(rows[i].item);
            if (at >= 0 && (items >> at & 1)) items |= items_named(rows[i].dependents);
        }
    }
    return items;
}

// The items that hold a setting no line of a text carries (xcmd_items.h),
// which a restore returns to their factory values; `image` is the running
// settings'. Every such item when the factory image cannot be had.
uint64_t items_uncarried(const char* image, uint32_t size) {
    int n = 0;
    const xcmd_uncarried_item* rows = xcmd_items_uncarried(&n);
    uint64_t whole = 0, out = 0;
    for (int i = 0; i < n; ++i) {
        const int at = serialize_item_index(rows[i].item);
        if (at < 0 || rows[i].kept) continue;
        if (!rows[i].partly)
            whole |= uint64_t(1) << at;
        else if (!rows[i].holds || rows[i].holds())
            out |= uint64_t(1) << at;
    }
    if (!whole) return out;
    auto* factory = static_cast<char*>(sal_alloc(size, "restore_factory_image"));
    if (!factory) return out | whole;
    std::memset(factory, 0, size);
    out |= settings_factory_items_to_memory(whole, factory, size) == 1 ? items_apart(image, factory, size, whole) : whole;
    sal_free(factory);
    return out;
}

// Rounds of a kept text's lines at most: the items a round's lines moved
// besides its own run with them in the next.
constexpr int APPLY_ROUNDS = 3;

// Runs the text's lines of the items `*change` holds, each of those items
// starting from its factory values (the management interface's items from
// where they are, as at the start-up); the other lines are passed over, so
// the ports and protocols of the other items never move. An item that the
// lines moved besides (a VLAN's removal takes its groups along) joins
// `*change` and the round runs again, so that every item ends as the whole
// text makes it. `image` is the running settings' before the text;
// `restless` the items whose image changes by itself (not compared).
int apply_change(char* text, int length, restore_report* rep, uint64_t* change, char* image, uint32_t size,
                 uint64_t restless) {
    const uint64_t resettable = items_in(RESTORE_GROUPS);
    for (int round = 1;; ++round) {
        g_factory_items = *change & resettable;
        if (g_factory_items) login_password_kept(factory_items, 0);
        if (const int r = read_script(text, length, rep, nullptr, &g_wanted, *change)) return r;
        const uint64_t moved = items_moved(image, size, resettable & ~*change & ~restless);
        if (!moved) return 0;
        if (round == APPLY_ROUNDS) {
            log_printf(LOG_LEVEL_WARNING, LOG_PERSISTENCE,
                       "Restore settings: items 0x%llx still moved with the text's other lines",
                       static_cast<unsigned long long>(moved));
            return 0;
        }
        *change = with_dependents(*change | moved);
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
    if (!holds_command(text, length)) {
        log_text(LOG_LEVEL_WARNING, LOG_PERSISTENCE, "Restore settings: the text holds no command, nothing changed");
        say(message, capacity, "Restore refused: the file holds no command, nothing changed.");
        return XCMD_E_NOT_TEXT;
    }
    sal_mutex_guard one(restore_lock());
    restore_report& rep = g_report;
    // A line the text's reading or a command's words refuse refuses the
    // restore before anything changes: the board, the chip and the wire
    // never see a text that cannot be kept.
    if (const int checked = read_script(text, length, &rep, &g_wanted); checked != 0) {
        char line[SHOWN_TEXT_MAX + 64] = "";
        refused_at(rep, checked, line, sizeof line);
        log_printf(LOG_LEVEL_WARNING, LOG_PERSISTENCE, "Restore settings: %s, %s; nothing changed",
                   checked == XCMD_E_LINES_REFUSED ? "a line was refused" : "the text stopped", line);
        if (message && capacity > 0)
            std::snprintf(message, size_t(capacity), "Restore refused at %s; the settings are unchanged.", line);
        g_wanted.reset(nullptr, 0);
        return checked;
    }
    // The commands that save at once write nothing while the script runs:
    // NVRAM changes once, for a whole text, or not at all. The hold begins
    // once the other sessions' commands in flight have ended, and theirs
    // wait for its end: what follows sees no change of theirs.
    settings_saves_hold();
    // Everything the restore may change, saved or not, as it runs now: a
    // refused restore puts it back. A second image taken at once tells the
    // items that change by themselves.
    const uint32_t size = snapshot_size();
    char* snapshot = take_image(size);
    char* again = snapshot ? take_image(size) : nullptr;
    if (!again) {
        sal_free(snapshot);
        settings_saves_release(0);
        g_wanted.reset(nullptr, 0);
        log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "Restore settings: no room for the settings in use, nothing changed");
        say(message, capacity, "Restore refused: not enough memory to keep the settings in use, nothing changed.");
        return XCMD_E_NO_ROOM;
    }
    const uint64_t restless = items_apart(snapshot, again, size, items_in(RESTORE_GROUPS));
    sal_free(again);
    reach_take(&g_reach_before);
    // Only the items whose lines differ from the running settings' change,
    // with what no line carries, and every item whose lines depend on them:
    // those run again from their factory values, as on a board that starts
    // from its factory settings and runs the text.
    const uint64_t by_text = items_changed(g_wanted);
    uint64_t change = with_dependents(by_text | items_uncarried(snapshot, size));
    log_changed(by_text, change);
    // An item the text changes passes through its factory values (no access
    // list, no TACACS+): no new login is taken until the restore's end.
    if (change) login_settings_in_force_set(0);
    // A move that a kept restore left pending is saved already: this text
    // starts from it, and a refusal leaves it pending.
    if (g_move_pending && !reach_put(g_reach_before, g_reach_after))
        log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE,
                 "Restore settings: the management interface of the restore before could not be taken first");
    plat_restore_hold();
    const int r = change ? apply_change(text, length, &rep, &change, snapshot, size, restless) : 0;
    g_wanted.reset(nullptr, 0);
    reach_take(&g_reach_now);
    const bool moved = !reach_same(g_reach_before, g_reach_now);
    if (r == 0) {
        const int saved = save_keeping_password(release_kept, 0);
        // The answer goes out from where it was asked: the new reach (saved
        // above) is taken once the caller has answered.
        bool back = true;
        if (moved) back = reach_put(g_reach_now, g_reach_before);
        // Only a saved move is pending: a later restore must never take the
        // board to where this one failed to save it (a move saved before
        // stays pending as it was).
        if (saved == 1) {
            g_reach_after = g_reach_now;
            g_move_pending = moved;
        }
        login_settings_in_force_set(1);
        sal_free(snapshot);
        if (!back)
            log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE,
                     "Restore settings: the management interface could not be kept until the answer");
        if (saved != 1) {
            log_text(LOG_LEVEL_ERROR, LOG_PERSISTENCE,
                     "Restore settings: every line ran, but the settings could not be saved");
            say(message, capacity,
                moved ? "Every line ran, but the settings could not be saved: they are in use until the next restart, "
                        "but for the management interface, which stays as it was."
                      : "Every line ran, but the settings could not be saved: they are in use until the next restart.");
            say_noted(message, capacity, rep);
            return XCMD_E_NOT_SAVED;
        }
        log_printf(LOG_LEVEL_INFO, LOG_PERSISTENCE,
                   "Restore settings: every line ran, the settings are saved (%d with a warning)", rep.noted);
        say_noted(message, capacity, rep);
        return 0;
    }
    // Half a configuration is not kept: the management interface as it was
    // first, so the board answers where it did, then every item the text
    // changed, or that moved with it, as it ran before the text, saved or
    // not, in the order of the start-up, while saves are still held, so
    // NVRAM stays as it was. The other items were never touched.
    bool back = true;
    if (moved && (!g_reach_now.imaged || !g_reach_before.imaged ||
                  std::memcmp(g_reach_now.image, g_reach_before.image, INTERFACE_IMAGE_MAX) != 0))
        back = g_reach_before.imaged && settings_restore_group_from_memory(INTERFACE_GROUPS, g_reach_before.image,
                                                                           INTERFACE_IMAGE_MAX) == 1;
    const uint64_t resettable = items_in(RESTORE_GROUPS);
    const uint64_t put_back = (change | items_moved(snapshot, size, resettable & ~restless)) & resettable;
    // As the start-up loads them: from their factory values (a protocol the
    // text switched to another mode stops first), then the settings in use
    // before, each step in the start-up's order.
    g_factory_items = put_back;
    back = login_password_kept(factory_items, 0) == 1 && back;
    uint64_t done = 0;
    for (uint32_t groups : settings_load_order) {
        const uint64_t now = put_back & items_in(groups & RESTORE_GROUPS) & ~done;
        if (now) back = settings_restore_items_from_memory(now, snapshot, size) == 1 && back;
        done |= now;
    }
    // The VLANs are back (the management VLAN's among them): the CPU port
    // follows the management VLAN back from where the text put it.
    if (g_reach_now.vlan != g_reach_before.vlan)
        back = mgmt_vlan_move(g_reach_now.vlan, g_reach_before.vlan) && back;
    sal_free(snapshot);
    settings_saves_release(0);
    login_settings_in_force_set(1);
    char line[SHOWN_TEXT_MAX + 64] = "";
    refused_at(rep, r, line, sizeof line);
    const char* what = r == XCMD_E_LINES_REFUSED ? "a line was refused" : "the text stopped";
    if (back) {
        log_printf(LOG_LEVEL_WARNING, LOG_PERSISTENCE,
                   "Restore settings: %s, %s; the settings in use before it are back", what, line);
        if (message && capacity > 0)
            std::snprintf(message, size_t(capacity), "Restore refused at %s; the settings are unchanged.", line);
    } else {
        log_printf(LOG_LEVEL_ERROR, LOG_PERSISTENCE,
                   "Restore settings: %s, %s; the settings in use before it could not all be put back", what, line);
        if (message && capacity > 0)
            std::snprintf(message, size_t(capacity),
                          "Restore refused at %s; the settings in use before it could not all be put back: restart "
                          "the switch.",
                          line);
    }
    return r;
}

int xcmd_restore_address_move() {
    sal_mutex_guard one(restore_lock());
    if (!g_move_pending) return 0;
    g_move_pending = false;
    reach_take(&g_reach_now);
    const bool moved = reach_put(g_reach_now, g_reach_after);
    // Saved again: a "save" of another session between the answer and now
    // wrote the reach the board still had.
    const bool saved = save_keeping_password(save_reach, INTERFACE_GROUPS) == 1;
    if (moved && saved) return 1;
    log_printf(LOG_LEVEL_ERROR, LOG_PERSISTENCE, "Restore settings: the management interface could not be %s",
               moved ? "saved after its move" : "moved to the restored settings");
    return -1;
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
