// Sessions: the loop that feeds lines to the walk, the console session with
// its prompt stack and idle check, and nested modes.
#include <cstring>

#include "cli/console_channel.h"
#include "cli/line_edit.h"
#include "cli/xc.h"
#include "cli/xcmd.h"
#include "cli/xcmd_tree.h"
#include "core/settings_holders.h"
#include "platform/clock.h"

namespace {

// The engine's line history, shared by every command-line session.
cli_history g_engine_history;

// Set when the thread's console session ended at its idle time-out.
thread_local bool t_timed_out = false;

// Prompts are stacked back to back at the start of the area, each with its terminating zero, and
// prompt_len keeps each size so that console_close can pop it. The default "Switch> " takes 9
// bytes. A quarter of XCMD_LINE_SIZE is held back for typed lines, and nothing in the session
// changes when the prompt does not fit, so a failed open needs no close.
int console_open(xcmd_session* s, const char* prompt) {
    if (!prompt) prompt = "Switch> ";
    if (s->nprompts >= XCMD_PROMPTS_MAX) return XCMD_E_NESTED;
    int room = XCMD_AREA_SIZE - s->prompt_bytes - XCMD_LINE_SIZE / 4;
    int n = int(std::strlen(prompt));
    if (n + 1 > room) return XCMD_E_NESTED;
    char* at = s->area + s->prompt_bytes;
    std::memcpy(at, prompt, size_t(n) + 1);
    s->prompt_len[s->nprompts++] = n + 1;
    s->prompt_bytes += n + 1;
    s->prompt = at;
    s->depth++;
    s->keep = false;
    return 0;
}

// Pops the innermost prompt and points back at the one below: with sizes 9 and 6 stacked,
// prompt_bytes falls from 15 to 9 and the prompt returns to offset 9 - 9 = 0. Closing the last one
// leaves a null prompt.
void console_close(xcmd_session* s) {
    s->depth--;
    if (s->nprompts == 0) return;
    s->prompt_bytes -= s->prompt_len[--s->nprompts];
    s->prompt = s->nprompts ? s->area + s->prompt_bytes - s->prompt_len[s->nprompts - 1] : nullptr;
    s->keep = false;
}

// Lines are edited in the part of the area behind the prompts, so each nested mode has a smaller
// buffer. Empty, blank and "!" lines are consumed here and never reach the walk; help or
// completion on an empty line does pass through.
int console_read_line(xcmd_session* s, char** line, int* len, int* kind) {
    char* buf = s->area + s->prompt_bytes;
    int cap = XCMD_AREA_SIZE - s->prompt_bytes;
    // The end of input is remembered, so every enclosing loop that reads again also leaves instead
    // of waiting for input.
    if (s->input_ended) {
        *len = 0;
        return XCMD_LEAVE;
    }
    for (;;) {
        cons_printf("%s", s->prompt ? s->prompt : "");
        cli_edit e{buf, cap};
        e.help_keys = true;
        e.keep = s->keep;
        e.history = &g_engine_history;
        int r = cli_line_edit(e);
        s->keep = false;
        // The line that finds the session idle is not run; the user is
        // told, so that the next line is not typed at a prompt unseen.
        if (xcmd_idle_timeout_check(s, xcmd_uptime())) {
            cons_printf("Session timed out!\n");
            t_timed_out = true;
            return XCMD_END;
        }
        if (r == CLI_EDIT_END) {
            s->input_ended = true;
            *len = 0;
            return XCMD_LEAVE;
        }
        if (r == CLI_EDIT_LINE && buf[0] == 0) continue;
        const char* p = buf;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '!') continue;
        if (r == CLI_EDIT_LINE && *p == 0) continue;
        *line = buf;
        if (r == CLI_EDIT_COMPLETE) {
            *kind = XCMD_COMPLETE;
            *len = cap;
        } else {
            *kind = r == CLI_EDIT_HELP ? XCMD_HELP : XCMD_EXECUTE;
            *len = int(std::strlen(buf));
        }
        return 0;
    }
}

void console_report_error(xcmd_session*, int code, const char*, int) {
    switch (code) {
    case XCMD_E_INVALID:
    case XCMD_E_COMMAND: cons_printf("%% Error: Invalid command input\n"); break;
    case XCMD_E_INCOMPLETE: cons_printf("%% Error: Incomplete command\n"); break;
    case XCMD_E_LENGTH: cons_printf("%% Error: Incorrect length of parameter\n"); break;
    case XCMD_E_RANGE: cons_printf("%% Error: Parameter out of range\n"); break;
    case XCMD_END: break;
    default: cons_printf("%% Error: code %d\n", code); break;
    }
}

}  // namespace

uint64_t xcmd_uptime() { return plat_ticks(); }

// Restarts the idle period on every call, even when the limit is 0 and never expires. 100 ticks
// make one unit of the limit and the division rounds down: with a limit of 300, 30099 idle ticks
// give 300 and pass, 30100 give 301 and time out.
bool xcmd_idle_timeout_check(xcmd_session* s, uint64_t now) {
    uint64_t prev = s->last_activity;
    s->last_activity = now;
    uint32_t limit = idle_timeout_get();
    if (limit == 0) return false;
    return uint64_t(limit) < (now - prev) / 100;
}

void xcmd_console_session_init(xcmd_session* s) {
    s->ops = {console_open, console_read_line, console_report_error, console_close};
    s->depth = -1;
    std::memset(s->area, 0, sizeof s->area);
    s->prompt_bytes = 0;
    s->nprompts = 0;
    s->prompt = nullptr;
    s->keep = false;
    s->input_ended = false;
    s->script = nullptr;
    s->script_pos = 0;
    s->script_len = 0;
    s->last_activity = 0;
}

// Runs one mode until it is left, input ends or an error outside codes 8 to 14 occurs. Leaving
// counts as success and returns 0. A failed open returns before the loop, so close runs exactly
// once for each successful open.
int xcmd_session_loop(const char* prompt, xcmd_session* s, const xcmd_mode* mode, xcmd_pcmem_list* mem) {
    if (!s || !mode) return XCMD_E_MISSING;
    int r = s->ops.open(s, prompt);
    if (r) return r;
    for (;;) {
        char* line = nullptr;
        int len = 0, kind = 0;
        r = s->ops.read_line(s, &line, &len, &kind);
        if (r == XCMD_LEAVE) {
            r = 0;
            break;
        }
        if (r) break;
        if (!line) {
            r = XCMD_E_NO_LINE;
            break;
        }
        if (kind >= 3) continue;
        int cap = 0;
        if (kind == XCMD_EXECUTE && len == 0) {
            r = XCMD_E_NO_LINE;
            break;
        }
        // For completion read_line passes the buffer's capacity as the length. The text length is
        // measured here, and a buffer without a terminating zero is refused, since the walk needs
        // both values.
        if (kind == XCMD_COMPLETE) {
            cap = len;
            len = int(strnlen(line, size_t(cap)));
            if (len >= cap) {
                r = XCMD_E_NO_LINE;
                break;
            }
        }
        r = xcmd_line_walk(kind, mode, line, len, cap, s, mem);
        if (r == XCMD_LEAVE) {
            r = 0;
            break;
        }
        if (r) s->ops.report_error(s, r, line, len);
        // Help and completion show the line again for more editing.
        s->keep = kind != XCMD_EXECUTE;
        if (r == 0 || (r >= 8 && r <= 14)) continue;
        break;
    }
    s->ops.close(s);
    return r;
}

int xcmd_session_run(const char* prompt, xcmd_session* s, const xcmd_mode* mode) {
    return xcmd_session_loop(prompt, s, mode, nullptr);
}

bool xcmd_console_timed_out() { return t_timed_out; }

int xcmd_console_session(const char* prompt) {
    t_timed_out = false;
    xcmd_session s;
    xcmd_console_session_init(&s);
    // The init sets last_activity to 0; without this start value the first line would be measured
    // from tick 0 and could time out at once.
    s.last_activity = xcmd_uptime();
    return xcmd_session_run(prompt, &s, &xcmd_mode_global);
}

// Reuses the running session, so the new prompt goes on top of the caller's stack and the idle
// time and end of input carry over to the nested loop.
int xcmd_nested_mode(const char* prompt, xcmd_ctx* ctx) {
    if (!ctx || ctx->walk_type == 2 || !ctx->s.session || !ctx->s.enter_mode || !ctx->s.mem) return XCMD_E_NESTED;
    return xcmd_session_loop(prompt, ctx->s.session, ctx->s.enter_mode, ctx->s.mem);
}

int xcmd_pager_wait() {
    cons_printf("--- Press <space> to continue, <q> to quit ---\n");
    for (;;) {
        char c = 0;
        if (!xc_console_key_wait(&c)) return 0;
        if (c == 'q' || c == 'Q') {
            cons_chan_putc('\n');
            return 0;
        }
        if (c == ' ') return 1;
    }
}
