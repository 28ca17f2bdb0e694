#include "cli/line_edit.h"

#include <cstring>

#include "cli/console_channel.h"

namespace {

// Each byte of an escape sequence is awaited this long at most.
constexpr int ESC_BYTE_WAIT_MS = 50;

struct editor {
    const cli_edit& e;
    int cursor = 0;
    int end = 0;

    void echo(char c) { cons_chan_putc(e.hidden ? '*' : c); }
    void back(int n) {
        for (int i = 0; i < n; ++i) cons_chan_putc('\b');
    }
    // Shows buf[from, end) and puts the cursor back where it was.
    void redraw_from(int from, int extra_blanks = 0) {
        for (int i = from; i < end; ++i) echo(e.buf[i]);
        for (int i = 0; i < extra_blanks; ++i) cons_chan_putc(' ');
        back(end - from + extra_blanks);
    }
    void insert(char c) {
        std::memmove(e.buf + cursor + 1, e.buf + cursor, size_t(end - cursor));
        e.buf[cursor] = c;
        ++end;
        echo(c);
        ++cursor;
        redraw_from(cursor);
    }
    void erase_before() {
        if (cursor == 0) return;
        std::memmove(e.buf + cursor - 1, e.buf + cursor, size_t(end - cursor));
        --cursor;
        --end;
        cons_chan_putc('\b');
        redraw_from(cursor, 1);
    }
    // Replaces the shown line with a history line, cursor at its end.
    void recall(const char* text) {
        for (int i = cursor; i < end; ++i) echo(e.buf[i]);
        for (int i = 0; i < end; ++i) cons_chan_write("\b \b", 3);
        int n = int(strnlen(text, size_t(CLI_HISTORY_LINE_SIZE - 1)));
        if (n > e.size - 2) n = e.size - 2;
        std::memcpy(e.buf, text, size_t(n));
        end = cursor = n;
        for (int i = 0; i < n; ++i) echo(e.buf[i]);
    }
    void remember() {
        cli_history* h = e.history;
        if (!h || e.hidden || cursor == 0) return;
        std::lock_guard<std::mutex> g(h->mu);
        h->index = h->index + 1 >= CLI_HISTORY_LINES ? 0 : h->index + 1;
        std::strncpy(h->lines[h->index], e.buf, CLI_HISTORY_LINE_SIZE - 1);
        h->lines[h->index][CLI_HISTORY_LINE_SIZE - 1] = 0;
        if (h->highest < h->index) h->highest = h->index;
    }
    int accept() {
        e.buf[end] = 0;
        cons_chan_write("\r\n", 2);
        remember();
        return CLI_EDIT_LINE;
    }
    // A line longer than the buffer is refused whole when it ends: cut
    // off, it would run as a command nobody typed. It comes back empty.
    int refuse_long() {
        e.buf[0] = 0;
        cons_chan_write("\r\n", 2);
        cons_printf("%% Error: Line too long (at most %d characters)\n", e.size - 1);
        return CLI_EDIT_LINE;
    }
};

// A character; false when the input is over.
bool next_char(char* c) { return cons_chan_getc_timeout(c, -1) > 0; }

}  // namespace

bool cli_remote() { return cons_get_thread_socket() >= 0; }

int cli_line_edit(const cli_edit& e) {
    if (!e.buf || e.size < 2) return CLI_EDIT_END;
    editor ed{e};
    const bool remote = cli_remote();
    if (e.keep) {
        ed.end = ed.cursor = int(strnlen(e.buf, size_t(e.size - 1)));
        for (int i = 0; i < ed.end; ++i) ed.echo(e.buf[i]);
    } else {
        e.buf[0] = 0;
    }
    int browse = -1;
    if (e.history) {
        std::lock_guard<std::mutex> g(e.history->mu);
        browse = e.history->index;
    }
    bool too_long = false;
    for (;;) {
        char c;
        if (!next_char(&c)) return CLI_EDIT_END;
        switch (c) {
        // A session's channel gives one of them for each CR, CR LF, CR NUL
        // or LF; piped serial input ends its lines in LF.
        case '\r':
        case '\n': return too_long ? ed.refuse_long() : ed.accept();
        case CONS_END_OF_SESSION:
            if (remote) return CLI_EDIT_END;
            continue;
        case '\b':
        case 127: ed.erase_before(); continue;
        case '?':
        case '\t':
            if (!e.help_keys) break;
            if (too_long) return ed.refuse_long();
            e.buf[ed.end] = 0;
            cons_chan_write("\r\n", 2);
            return c == '?' ? CLI_EDIT_HELP : CLI_EDIT_COMPLETE;
        case 27: {
            char a, b;
            if (cons_chan_getc_timeout(&a, ESC_BYTE_WAIT_MS) <= 0) continue;
            if (a != '[') continue;
            if (cons_chan_getc_timeout(&b, ESC_BYTE_WAIT_MS) <= 0) continue;
            cli_history* h = e.history;
            if ((b == 'A' || b == 'B') && h && browse >= 0) {
                char line[CLI_HISTORY_LINE_SIZE];
                {
                    std::lock_guard<std::mutex> g(h->mu);
                    if (b == 'B') browse = browse + 1 > h->highest ? 0 : browse + 1;
                    std::memcpy(line, h->lines[browse], sizeof line);
                    if (b == 'A') browse = browse - 1 < 0 ? h->highest : browse - 1;
                }
                ed.recall(line);
            } else if (b == 'C' && ed.cursor < ed.end) {
                ed.echo(e.buf[ed.cursor++]);
            } else if (b == 'D' && ed.cursor > 0) {
                cons_chan_putc('\b');
                ed.cursor--;
            }
            continue;
        }
        default: break;
        }
        if (ed.end >= e.size - 1) {
            // Full: what follows is not taken; one bell says so.
            if (!too_long) cons_chan_putc('\a');
            too_long = true;
            continue;
        }
        ed.insert(c);
    }
}

int cli_passwd_read_line(char* buffer, int size, int mask) {
    cli_edit e{buffer, size};
    e.hidden = mask != 0;
    return cli_line_edit(e) == CLI_EDIT_LINE ? 1 : 0;
}
