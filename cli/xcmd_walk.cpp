// The line walk: tokens and keywords, the execute, help and completion
// operation of every node type, the argument stack and per-command memory.
// Matching allocates nothing: arguments are pointers into the line until a
// handler fetches them.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/console_channel.h"
#include "cli/xcmd.h"
#include "core/sal.h"
#include "core/settings.h"

namespace {

// ---------------------------------------------------------------- tokens
// Invariant: 0 <= ctx->cursor <= ctx->len; ctx->line[len] may be anything.

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// A zero byte ends a line just as CR and LF do, so the 0 that peek() answers past the end of the
// text stops each scan without a check of its own.
bool is_eol(char c) { return c == '\r' || c == '\n' || c == 0; }
bool is_delim(char c) { return is_blank(c) || is_eol(c); }

bool at_end(const xcmd_ctx* ctx, int k = 0) { return ctx->cursor + k >= ctx->len; }
// Answers 0 from len onwards instead of reading the buffer, which is what allows line[len] to hold
// anything.
char peek(const xcmd_ctx* ctx, int k = 0) { return at_end(ctx, k) ? 0 : ctx->line[ctx->cursor + k]; }

// More input follows after k characters.
bool more_after(const xcmd_ctx* ctx, int k) { return !at_end(ctx, k) && !is_eol(peek(ctx, k)); }
bool at_eol(const xcmd_ctx* ctx) { return !more_after(ctx, 0); }

void skip_blanks(xcmd_ctx* ctx) {
    while (!at_end(ctx) && is_blank(peek(ctx))) ctx->cursor++;
}

// Length of the word at the cursor, without moving it. The answer is 0 when the cursor stands on a
// blank or at the end, so callers skip blanks first and take 0 as a missing argument.
int word_token(const xcmd_ctx* ctx) {
    int k = 0;
    while (!at_end(ctx, k) && !is_delim(peek(ctx, k))) ++k;
    return k;
}

// One word, or a text in quotes up to its closing quote (a backslash
// escapes the next character), blanks and all.
int text_token(const xcmd_ctx* ctx) {
    // Only an opening quote selects the quoted form. For "a b" x the count runs over both quotes
    // and the blank between them and gives 5; without quotes, a b gives 1.
    if (peek(ctx) != '"') return word_token(ctx);
    int k = 1;
    while (!at_end(ctx, k) && !is_eol(peek(ctx, k))) {
        const char c = peek(ctx, k++);
        if (c == '"') return k;
        // Steps over the escaped character so that \" does not close the text. A backslash just
        // before the end of the line skips nothing, which keeps k from passing the end.
        if (c == '\\' && !at_end(ctx, k) && !is_eol(peek(ctx, k))) ++k;
    }
    return k;  // unclosed: the converter refuses it
}

// Everything up to the end of the line, blanks inside and at the tail included.
int line_token(const xcmd_ctx* ctx) {
    int k = 0;
    while (!at_end(ctx, k) && !is_eol(peek(ctx, k))) ++k;
    return k;
}

// A node without an operations table answers -1, which lands in the default branch of the switches
// below instead of following a null pointer.
int node_type(const xcmd_node& n) { return n.ops ? n.ops->type : -1; }

// The descriptor is an untyped pointer, and the type number in the operations table alone decides
// the cast. A node that pairs a table with another type's descriptor would be misread here. Null
// means that the node has no fixed word to match, as with arguments and actions.
const char* keyword_of(const xcmd_node& n) {
    switch (node_type(n)) {
    case 2: return static_cast<const xcmd_kwf_desc*>(n.desc)->keyword;
    case 4: return static_cast<const xcmd_kw_desc*>(n.desc)->keyword;
    case 10: return static_cast<const xcmd_entry_desc*>(n.desc)->keyword;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- stack

int push(xcmd_ctx* ctx, int id, const char* text, int len, const xcmd_converter* conv, const void* desc,
         void* value) {
    // A full stack refuses the argument and leaves the context as it was, so push_and_go() returns
    // before it has moved the cursor and must not pop.
    if (ctx->nargs >= XCMD_ARGS_MAX) return XCMD_E_STACK;
    ctx->stack[ctx->nargs++] = {id, text, len, conv, desc, value, false, false};
    return 0;
}
void pop(xcmd_ctx* ctx) { ctx->nargs--; }

// Pushes the argument at the cursor, walks on past it and pops it again, so
// that the stack depth is the number of argument nodes on the path taken.
int push_and_go(xcmd_ctx* ctx, int id, int len, const xcmd_converter* conv, const void* desc, void* value,
                const xcmd_node& next) {
    // A length of 0 marks an argument without text: choice_execute() has already stepped over its
    // keyword and hands its result over in value.
    const char* text = len ? ctx->line + ctx->cursor : nullptr;
    int r = push(ctx, id, text, len, conv, desc, value);
    if (r) return r;
    ctx->cursor += len;
    skip_blanks(ctx);
    // The rest of the line, down to the handler, runs inside this call, so the argument is still
    // on the stack when the handler fetches it. The pop follows on success and failure alike, and
    // a later alternative starts with the same depth. The cursor is not put back here;
    // alt_execute() does that.
    r = xcmd_node_op(0, &next, ctx);
    pop(ctx);
    return r;
}

// ---------------------------------------------------------------- help output

const char* default_name(const xcmd_node& n) {
    // The placeholder shown for a node: the descriptor's own name when it has a non-empty one,
    // else a general one for the type. Keyword nodes fall to the default branch, which may answer
    // null, so listing code checks for it.
    switch (node_type(n)) {
    case 1:
    case 3: return "<cr>";
    case 5: {
        auto d = static_cast<const xcmd_word_desc*>(n.desc);
        return d->name && *d->name ? d->name : "WORD";
    }
    case 6: {
        auto d = static_cast<const xcmd_word_desc*>(n.desc);
        return d->name && *d->name ? d->name : "LINE";
    }
    case 7: {
        auto d = static_cast<const xcmd_num_desc*>(n.desc);
        return d->name && *d->name ? d->name : "<number>";
    }
    case 8: {
        auto d = static_cast<const xcmd_typed_desc*>(n.desc);
        if (d->name && *d->name) return d->name;
        return d->rest_of_line == 1 ? "LINE" : "WORD";
    }
    default: return keyword_of(n);
    }
}

// Null is a valid answer and makes list_line() print the name alone.
const char* help_of(const xcmd_node& n) {
    switch (node_type(n)) {
    case 2: return static_cast<const xcmd_kwf_desc*>(n.desc)->help;
    case 4: return static_cast<const xcmd_kw_desc*>(n.desc)->help;
    case 5:
    case 6: return static_cast<const xcmd_word_desc*>(n.desc)->help;
    case 7: return static_cast<const xcmd_num_desc*>(n.desc)->help;
    case 8: return static_cast<const xcmd_typed_desc*>(n.desc)->help;
    case 10: return static_cast<const xcmd_entry_desc*>(n.desc)->help;
    default: return nullptr;
    }
}

// Rounds down to a multiple of 4 after adding 6, which leaves 3 to 6 columns after the longest
// name: 5 gives 11 / 4 * 4 = 8, and 6 gives 12.
int listing_width(int longest) { return ((longest + 6) / 4) * 4; }

void list_line(const char* name, const char* help, int width) {
    cons_printf("  %-20s", name);
    if (help) {
        int pad = width - int(std::strlen(name)) - 20;
        for (int i = 0; i < pad; ++i) cons_chan_putc(' ');
        cons_printf("%s", help);
    }
    cons_chan_putc('\n');
}

void list_single(const char* name, const char* help, int min_longest = 0) {
    int l = int(std::strlen(name));
    if (l < min_longest) l = min_longest;
    list_line(name, help, listing_width(l));
}

// ---------------------------------------------------------------- numbers

bool word_len_ok(const xcmd_word_desc* d, int len) { return len >= d->min_len && len <= d->max_len; }

// Typed argument text check (without a value).
int typed_check(const xcmd_typed_desc* d, const char* text, int len) {
    // A missing converter is a defect of the tree, not of the input, and gets a code that
    // alt_execute() does not skip over. Text the converter refuses becomes XCMD_E_INVALID, after
    // which the next alternative is tried. The converter is called with a null output here, so
    // each one used in a typed node must accept that.
    if (!d->conv) return XCMD_E_TREE;
    if (!d->conv->from_string) return XCMD_E_NO_FROM_STRING;
    return d->conv->from_string(text, len, d, nullptr) ? XCMD_E_INVALID : 0;
}

// ---------------------------------------------------------------- completion helpers

// Completes the last word (at the cursor, `tok` long) against the keywords
// of `nodes` that are not type-1 actions.
int complete_against(xcmd_ctx* ctx, const xcmd_node* nodes, int count, int tok) {
    char* word = ctx->line + ctx->cursor;
    // One byte is kept for the closing zero: with a capacity of 80 and the cursor at 10 the word
    // may take 69 bytes. Walks other than completion have a capacity of 0, so room is negative and
    // nothing is written.
    int room = ctx->capacity - 1 - ctx->cursor;  // bytes the word may take
    if (room < 0) return 0;
    // The typed prefix is copied out because the first match overwrites the word in the line,
    // while later keywords must still be compared with what was typed.
    char typed[XCMD_LINE_SIZE * 2];
    int tl = tok < int(sizeof typed) - 1 ? tok : int(sizeof typed) - 1;
    std::memcpy(typed, word, size_t(tl));
    typed[tl] = 0;
    int matches = 0;
    int cur = tl;
    for (int i = 0; i < count; ++i) {
        const char* kw = keyword_of(nodes[i]);
        if (!kw || node_type(nodes[i]) == 1) continue;
        int kl = int(std::strlen(kw));
        if (kl < tl || std::strncmp(kw, typed, size_t(tl)) != 0) continue;
        // The first match is written in full, and each further one cuts it back to the part they
        // share. With "c" typed, "clear" gives a length of 5, then "clock" agrees on two
        // characters and leaves "cl".
        if (matches == 0) {
            cur = kl < room ? kl : room;
            std::memcpy(word, kw, size_t(cur));
        } else {
            int j = 0;
            while (j < cur && j < kl && word[j] == kw[j]) ++j;
            cur = j;
        }
        ++matches;
    }
    // Without a match the line and its length stay exactly as typed.
    if (matches == 0) return 0;
    // A blank follows only a single match, since a shared prefix may still need typing. The test
    // against room leaves the last byte of the buffer for the zero.
    if (matches == 1 && cur < room) word[cur++] = ' ';
    word[cur] = 0;
    // The line now ends after the completed word; a line end that stood behind it is no longer
    // counted.
    ctx->len = ctx->cursor + cur;
    return 0;
}

// ---------------------------------------------------------------- type 0: alternative

int alt_execute(xcmd_ctx* ctx, const void* dv) {
    // Tries the alternatives in tree order and stops at the first that answers 0, so the order of
    // the pairs decides when a keyword and a free argument could both take the same word.
    auto d = static_cast<const xcmd_alt_desc*>(dv);
    skip_blanks(ctx);
    int at = ctx->cursor;
    for (int i = 0; i < d->count; ++i) {
        // A failed alternative may have walked several nodes on, so each one starts again from the
        // same place.
        ctx->cursor = at;
        int r = xcmd_node_op(0, &d->pairs[i], ctx);
        if (r == 0) return 0;
        // Only these two codes mean "not this one, try the next". Any other, such as XCMD_E_LENGTH
        // or the XCMD_E_COMMAND of a nested alternative, ends the search and is reported. A
        // handler's result comes back by the same way, so these two codes from a handler also lead
        // on to the next alternative.
        if (r == XCMD_E_INVALID || r == XCMD_E_INCOMPLETE) continue;
        return r;
    }
    ctx->cursor = at;
    return XCMD_E_COMMAND;
}

// Help has three cases. With nothing typed, all alternatives are listed with their help. With a
// word followed by more input, the walk goes down the keyword that matches it. With a last word
// still open, the keywords that begin with it are printed on one line.
int alt_help(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_alt_desc*>(dv);
    skip_blanks(ctx);
    if (at_eol(ctx)) {
        int longest = 0;
        for (int i = 0; i < d->count; ++i) {
            const char* n = node_type(d->pairs[i]) == 1 ? "<cr>" : default_name(d->pairs[i]);
            if (n && int(std::strlen(n)) > longest) longest = int(std::strlen(n));
        }
        int width = listing_width(longest);
        int counter = 1;
        for (int i = 0; i < d->count; ++i) {
            // The count starts at 1 and is raised before the test, so the first pause comes after
            // 21 entries; the reset to 0 makes later pages 23 entries long. A false answer from
            // the pager ends the listing, which still counts as success.
            if (++counter == 23) {
                if (!xcmd_pager_wait()) return 0;
                counter = 0;
            }
            const xcmd_node& p = d->pairs[i];
            if (node_type(p) == 1) {
                list_line("<cr>", nullptr, width);
            } else {
                const char* n = default_name(p);
                list_line(n ? n : "", help_of(p), width);
            }
        }
        return 0;
    }
    int tok = word_token(ctx);
    if (more_after(ctx, tok)) {
        for (int i = 0; i < d->count; ++i) {
            // Only keyword nodes are followed here. An argument node has no keyword to compare, so
            // a word that fits only such an alternative ends in XCMD_E_INVALID.
            if (node_type(d->pairs[i]) == 1 || !keyword_of(d->pairs[i])) continue;
            if (xcmd_keyword_match(ctx, keyword_of(d->pairs[i]), false)) return xcmd_node_op(0, &d->pairs[i], ctx);
        }
        return XCMD_E_INVALID;
    }
    int shown = 0;
    for (int i = 0; i < d->count; ++i) {
        const char* kw = keyword_of(d->pairs[i]);
        if (node_type(d->pairs[i]) == 1 || !kw) continue;
        if (std::strncmp(kw, ctx->line + ctx->cursor, size_t(tok)) == 0 && int(std::strlen(kw)) >= tok) {
            cons_printf("%s  ", kw);
            ++shown;
        }
    }
    if (!shown) return XCMD_E_INVALID;
    cons_chan_putc('\n');
    return 0;
}

// Walks down the finished words by exact match and completes only the last one. A word that
// matches nothing leaves the line alone and answers 0, because a failed completion is no error.
int alt_complete(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_alt_desc*>(dv);
    skip_blanks(ctx);
    if (at_eol(ctx)) return 0;
    int tok = word_token(ctx);
    if (more_after(ctx, tok)) {
        for (int i = 0; i < d->count; ++i) {
            if (node_type(d->pairs[i]) == 1 || !keyword_of(d->pairs[i])) continue;
            if (xcmd_keyword_match(ctx, keyword_of(d->pairs[i]), false)) return xcmd_node_op(0, &d->pairs[i], ctx);
        }
        return 0;
    }
    return complete_against(ctx, d->pairs, d->count, tok);
}

// ---------------------------------------------------------------- types 1 and 3: actions

// A check walk of this thread (xcmd_check_set): lines are matched and
// their arguments converted, no handler runs.
thread_local bool t_checking = false;
// Called on a check walk with each action whose line matched and converted, and with null when the
// lines of an entered mode have ended. A nonzero answer for an action becomes the result of its
// line.
thread_local xcmd_check_seen_fn t_check_seen = nullptr;

// What the handler's fetches would find wrong in the line's arguments: each
// converted once and released, as xcmd_arg_get does.
int check_arguments(xcmd_ctx* ctx) {
    for (int i = 0; i < ctx->nargs; ++i) {
        const xcmd_arg& a = ctx->stack[i];
        if (!a.conv || !a.conv->from_string || !a.text) continue;
        // Room for any converter's value (a number, an address, a port
        // list, or a pointer to what it made).
        alignas(std::max_align_t) unsigned char out[1024] = {};
        if (int r = a.conv->from_string(a.text, a.len, a.desc, out)) return r;
        if (a.conv->free_value) {
            // A converter that has free_value stores a pointer at the start of its output. It is
            // copied out bytewise, as the buffer has no pointer type, and released at once because
            // no handler will use it.
            void* value = nullptr;
            std::memcpy(&value, out, sizeof value);
            a.conv->free_value(value, a.desc);
        }
    }
    return 0;
}

// The end of each path through the tree: the arguments are on the stack by now. Either they are
// only checked, or the handler runs under the guard against a restore in progress.
int action_execute(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_action_desc*>(dv);
    // Text left over after a complete command gives XCMD_E_COMMAND, which alt_execute() passes up
    // without trying further alternatives. An action that must compete with longer forms therefore
    // works only when listed after them.
    if (more_after(ctx, 0)) return XCMD_E_COMMAND;
    while (!at_end(ctx) && is_eol(peek(ctx))) ctx->cursor++;
    if (!d->exec) return XCMD_E_TREE;
    if (t_checking) {
        if (int r = check_arguments(ctx)) return r;
        if (t_check_seen)
            if (int r = t_check_seen(d)) return r;
        // The mode a command enters reads the lines that follow, checked
        // the same way.
        if (!d->mode) return 0;
        // The nested loop runs on this thread, so t_checking holds for the lines it reads as well.
        // It gets the same per-command memory, and the null call after it tells the watcher that
        // the mode is over.
        const int r = xcmd_session_loop("", ctx->s.session, d->mode, ctx->s.mem);
        if (t_check_seen) t_check_seen(nullptr);
        return r;
    }
    // A command of another session waits for a restore to end, so that what
    // it changes is neither undone by the restore nor lost to its refusal;
    // a restore waits for the command in turn. A command that enters a mode
    // only waits: its mode's lines are commands of their own.
    if (!(d->mode ? settings_restore_wait() : settings_change_begin())) {
        // The command did not run, yet the answer is 0: the message has been given, and 0 keeps
        // alt_execute() from trying the alternatives that remain.
        cons_puts("Warning : A configuration restore is still running; the command was not run.");
        return 0;
    }
    // Ends the change however the handler leaves (a session thread may end in it).
    struct change_end {
        // Set only for a command without a mode, the case in which settings_change_begin() was
        // called. settings_restore_wait() opens nothing that would have to be ended here.
        bool on;
        ~change_end() {
            if (on) settings_change_end();
        }
    } in_flight{d->mode == nullptr};
    // Visible to the handler only while it runs, and cleared afterwards so that it cannot leak
    // into a later command.
    ctx->s.enter_mode = d->mode;
    int r = xcmd_call_handler(d->exec, ctx, d->id);
    ctx->s.enter_mode = nullptr;
    return r;
}

// For the help and completion slots of the type 1 action. The alternative lists or skips such
// nodes itself and does not call these slots.
int not_applicable(xcmd_ctx*, const void*) { return XCMD_E_NOT_APPLICABLE; }
// Completion at a place where no word can be completed: success with the line untouched.
int nothing(xcmd_ctx*, const void*) { return 0; }

int action_help(xcmd_ctx* ctx, const void*) {
    skip_blanks(ctx);
    if (!at_eol(ctx)) return XCMD_E_INVALID;
    cons_puts("  <cr>");
    return 0;
}

// ---------------------------------------------------------------- types 2 and 4: keywords

template <class D>
int kw_execute(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const D*>(dv);
    if (!d->keyword) return XCMD_E_TREE;
    // Tells a wrong word from a missing one: "sho" against "show" is invalid, an empty rest is
    // incomplete. Both let an enclosing alternative go on to its next entry.
    if (!xcmd_keyword_match(ctx, d->keyword, true)) return more_after(ctx, 0) ? XCMD_E_INVALID : XCMD_E_INCOMPLETE;
    skip_blanks(ctx);
    return xcmd_node_op(0, &d->next, ctx);
}

// Help and completion treat both keyword types alike: a keyword that must
// follow is listed or completed, and a wrong word is invalid input. None of
// these ends the session, whatever is typed before the '?' or TAB.
template <class D, const xcmd_node_ops* Self>
int kw_help(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const D*>(dv);
    if (!d->keyword) return XCMD_E_TREE;
    skip_blanks(ctx);
    if (at_eol(ctx)) {
        list_single(d->keyword, d->help);
        return 0;
    }
    int tok = word_token(ctx);
    if (more_after(ctx, tok)) {
        // A finished word must match the keyword in full; a mere prefix is enough only for the
        // last word, below.
        if (!xcmd_keyword_match(ctx, d->keyword, true)) return XCMD_E_INVALID;
        skip_blanks(ctx);
        return xcmd_node_op(0, &d->next, ctx);
    }
    if (std::strncmp(d->keyword, ctx->line + ctx->cursor, size_t(tok)) != 0 || int(std::strlen(d->keyword)) < tok)
        return XCMD_E_INVALID;
    cons_printf("%s  \n", d->keyword);
    return 0;
}

template <class D, const xcmd_node_ops* Self>
int kw_complete(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const D*>(dv);
    if (!d->keyword) return XCMD_E_TREE;
    skip_blanks(ctx);
    if (at_eol(ctx)) return 0;
    int tok = word_token(ctx);
    if (more_after(ctx, tok)) {
        if (!xcmd_keyword_match(ctx, d->keyword, true)) return 0;
        skip_blanks(ctx);
        return xcmd_node_op(0, &d->next, ctx);
    }
    // Wraps the descriptor in a temporary node, since complete_against() finds keywords through
    // the node type. Self supplies the table that fits D.
    xcmd_node self{Self, d};
    return complete_against(ctx, &self, 1, tok);
}

// ---------------------------------------------------------------- types 5 and 6: word and line

int word_execute(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_word_desc*>(dv);
    // Blanks are not skipped here: the node before this one has already moved the cursor to the
    // next word.
    int len = word_token(ctx);
    if (len == 0) return XCMD_E_INCOMPLETE;
    // XCMD_E_LENGTH stops an enclosing alternative, so a word of the wrong length is reported as
    // such and is not offered to the entries after it.
    if (!word_len_ok(d, len)) return XCMD_E_LENGTH;
    return push_and_go(ctx, d->id, len, d->variant ? &xcmd_conv_word_variant : &xcmd_conv_word, d, nullptr, d->next);
}

int line_execute(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_word_desc*>(dv);
    // Takes all that is left of the line, so the node after this one finds only the line end.
    int len = line_token(ctx);
    if (len == 0) return XCMD_E_INCOMPLETE;
    if (!word_len_ok(d, len)) return XCMD_E_LENGTH;
    return push_and_go(ctx, d->id, len, d->variant ? &xcmd_conv_line_variant : &xcmd_conv_line, d, nullptr, d->next);
}

// Help of a one-word argument: its name at the end, else check, consume and
// go on when more follows. `check` answers 0 or the code to return.
template <class F>
int arg_help(xcmd_ctx* ctx, const xcmd_node& self, const xcmd_node& next, F check) {
    skip_blanks(ctx);
    if (at_eol(ctx)) {
        list_single(default_name(self), help_of(self));
        return 0;
    }
    int tok = word_token(ctx);
    // A word that is still being typed is not checked, because it may yet become valid; only the
    // argument's name is printed.
    if (!more_after(ctx, tok)) {
        cons_printf("%s \n", default_name(self));
        return 0;
    }
    int r = check(tok);
    if (r) return r;
    // The argument is stepped over but not pushed. No handler runs in a help walk, so nothing will
    // fetch it.
    ctx->cursor += tok;
    skip_blanks(ctx);
    return xcmd_node_op(0, &next, ctx);
}

// Free arguments have nothing to complete. A valid one that is followed by more input is stepped
// over to reach the word being typed; otherwise the line stays as it is.
template <class F>
int arg_complete(xcmd_ctx* ctx, const xcmd_node& next, F valid) {
    skip_blanks(ctx);
    int tok = word_token(ctx);
    if (tok == 0 || !more_after(ctx, tok) || !valid(tok)) return 0;
    ctx->cursor += tok;
    skip_blanks(ctx);
    return xcmd_node_op(0, &next, ctx);
}

int word_help(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_word_desc*>(dv);
    // The node is rebuilt from the descriptor because default_name() and help_of() choose by node
    // type.
    return arg_help(ctx, xcmd_node{&xcmd_t_word, d}, d->next,
                    [&](int tok) { return word_len_ok(d, tok) ? 0 : XCMD_E_LENGTH; });
}

int word_complete(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_word_desc*>(dv);
    return arg_complete(ctx, d->next, [&](int tok) { return word_len_ok(d, tok); });
}

// A rest-of-line argument lists itself whenever text stands at its place.
int rest_help(xcmd_ctx* ctx, const xcmd_node& self, bool typed) {
    skip_blanks(ctx);
    const char* name = default_name(self);
    if (at_eol(ctx)) {
        list_single(name, help_of(self), 4);
        // Typed text may be followed directly by the end of the command, so that choice is listed
        // as well.
        if (typed) list_single("<cr>", nullptr);
        return 0;
    }
    cons_printf(typed ? "%s  <cr>\n" : "%s  \n", name);
    return 0;
}

int line_help(xcmd_ctx* ctx, const void* dv) { return rest_help(ctx, xcmd_node{&xcmd_t_line, dv}, false); }

// ---------------------------------------------------------------- type 7: number

int num_execute(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_num_desc*>(dv);
    int len = word_token(ctx);
    if (len == 0) return XCMD_E_INCOMPLETE;
    uint32_t v = 0;
    // The range is checked before the handler can run, but the value is dropped: the argument
    // stays text and is converted again when it is fetched. The code of the check goes up
    // unchanged, while num_help() turns each failure into XCMD_E_INVALID.
    int r = xcmd_number_check(ctx->line + ctx->cursor, len, d, &v);
    if (r) return r;
    return push_and_go(ctx, d->id, len, &xcmd_conv_number, d, nullptr, d->next);
}

int num_help(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_num_desc*>(dv);
    return arg_help(ctx, xcmd_node{&xcmd_t_num, d}, d->next, [&](int tok) {
        uint32_t v;
        return xcmd_number_check(ctx->line + ctx->cursor, tok, d, &v) ? XCMD_E_INVALID : 0;
    });
}

int num_complete(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_num_desc*>(dv);
    return arg_complete(ctx, d->next, [&](int tok) {
        uint32_t v;
        return xcmd_number_check(ctx->line + ctx->cursor, tok, d, &v) == 0;
    });
}

// ---------------------------------------------------------------- type 8: typed

int typed_execute(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_typed_desc*>(dv);
    // The descriptor decides how far the argument reaches: the rest of the line, one word or
    // quoted text, or one plain word.
    int len = d->rest_of_line == 1 ? line_token(ctx) : d->rest_of_line == XCMD_TEXT_ARG ? text_token(ctx) : word_token(ctx);
    if (len == 0) return XCMD_E_INCOMPLETE;
    int r = typed_check(d, ctx->line + ctx->cursor, len);
    if (r) return r;
    return push_and_go(ctx, d->id, len, d->conv, d, nullptr, d->next);
}

int typed_help(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_typed_desc*>(dv);
    xcmd_node self{&xcmd_t_typed, d};
    if (d->rest_of_line == 1) return rest_help(ctx, self, true);
    return arg_help(ctx, self, d->next,
                    [&](int tok) { return typed_check(d, ctx->line + ctx->cursor, tok) ? XCMD_E_INVALID : 0; });
}

int typed_complete(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_typed_desc*>(dv);
    // The argument swallows the rest of the line, so no later word exists that could be completed.
    if (d->rest_of_line == 1) return 0;
    return arg_complete(ctx, d->next, [&](int tok) { return typed_check(d, ctx->line + ctx->cursor, tok) == 0; });
}

// ---------------------------------------------------------------- type 9: choice

// The first entry whose keyword matches at the cursor; -1 for none, -2 for a
// defective entry.
int choice_match(xcmd_ctx* ctx, const xcmd_choice_desc* d) {
    // Leaves the cursor in place; the callers move it. Entries are examined in order up to the
    // match, so a defective entry is noticed only when no earlier one matched.
    for (int i = 0; i < d->count; ++i) {
        const xcmd_node& e = d->choices[i];
        if (!e.desc || !keyword_of(e)) return -2;
        if (xcmd_keyword_match(ctx, keyword_of(e), false)) return i;
    }
    return -1;
}

int choice_execute(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_choice_desc*>(dv);
    if (at_eol(ctx)) return XCMD_E_INCOMPLETE;
    int i = choice_match(ctx, d);
    if (i == -2) return XCMD_E_TREE;
    if (i < 0) return XCMD_E_INVALID;
    auto e = static_cast<const xcmd_entry_desc*>(d->choices[i].desc);
    int len = int(std::strlen(e->keyword));
    ctx->cursor += len;  // the entry's keyword stays off the stack
    // The entry's integer travels inside the value pointer, with no converter and no text.
    // xcmd_arg_get() recognises the missing converter and turns the pointer back into an int.
    return push_and_go(ctx, d->id, 0, nullptr, nullptr, reinterpret_cast<void*>(intptr_t(e->value)), d->next);
}

int choice_help(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_choice_desc*>(dv);
    skip_blanks(ctx);
    if (at_eol(ctx)) {
        int longest = 0;
        for (int i = 0; i < d->count; ++i) {
            const char* k = keyword_of(d->choices[i]);
            if (k && int(std::strlen(k)) > longest) longest = int(std::strlen(k));
        }
        int width = listing_width(longest);
        int counter = 1;
        for (int i = 0; i < d->count; ++i) {
            // Here the count is raised after each entry, so the first pause comes after 15 entries
            // and later ones after 16.
            if (counter == 16) {
                if (!xcmd_pager_wait()) return 0;
                counter = 0;
            }
            const char* k = keyword_of(d->choices[i]);
            list_line(k ? k : "", help_of(d->choices[i]), width);
            ++counter;
        }
        return 0;
    }
    int tok = word_token(ctx);
    if (more_after(ctx, tok)) {
        // Unlike execution, which names a defective tree and a wrong word by separate tests before
        // it pushes, help only needs the position: the matched word is stepped over and its value
        // is ignored.
        int i = choice_match(ctx, d);
        if (i < 0) return i == -2 ? XCMD_E_TREE : XCMD_E_INVALID;
        ctx->cursor += tok;
        skip_blanks(ctx);
        return xcmd_node_op(0, &d->next, ctx);
    }
    int shown = 0;
    for (int i = 0; i < d->count; ++i) {
        const char* k = keyword_of(d->choices[i]);
        if (k && int(std::strlen(k)) >= tok && std::strncmp(k, ctx->line + ctx->cursor, size_t(tok)) == 0) {
            cons_printf("%s  ", k);
            ++shown;
        }
    }
    if (!shown) return XCMD_E_INVALID;
    cons_chan_putc('\n');
    return 0;
}

int choice_complete(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_choice_desc*>(dv);
    skip_blanks(ctx);
    if (at_eol(ctx)) return 0;
    int tok = word_token(ctx);
    if (more_after(ctx, tok)) {
        if (choice_match(ctx, d) < 0) return 0;
        ctx->cursor += tok;
        skip_blanks(ctx);
        return xcmd_node_op(0, &d->next, ctx);
    }
    return complete_against(ctx, d->choices, d->count, tok);
}

}  // namespace

// Slot order: execute, complete, help, running configuration.
const xcmd_node_ops xcmd_t_alt = {0, alt_execute, alt_complete, alt_help, xcmd_runcfg_alt};
// Shares execution with the type 3 action and differs in help: as a member of an alternative it is
// shown as "<cr>" by alt_help().
const xcmd_node_ops xcmd_t_action_alt = {1, action_execute, not_applicable, not_applicable, xcmd_runcfg_action_alt};
const xcmd_node_ops xcmd_t_kwf = {2, kw_execute<xcmd_kwf_desc>, kw_complete<xcmd_kwf_desc, &xcmd_t_kwf>,
                                   kw_help<xcmd_kwf_desc, &xcmd_t_kwf>, xcmd_runcfg_kwf};
const xcmd_node_ops xcmd_t_action = {3, action_execute, nothing, action_help, xcmd_runcfg_action};
const xcmd_node_ops xcmd_t_kw = {4, kw_execute<xcmd_kw_desc>, kw_complete<xcmd_kw_desc, &xcmd_t_kw>,
                                  kw_help<xcmd_kw_desc, &xcmd_t_kw>, xcmd_runcfg_kw};
const xcmd_node_ops xcmd_t_word = {5, word_execute, word_complete, word_help, xcmd_runcfg_word};
const xcmd_node_ops xcmd_t_line = {6, line_execute, nothing, line_help, xcmd_runcfg_line};
const xcmd_node_ops xcmd_t_num = {7, num_execute, num_complete, num_help, xcmd_runcfg_num};
const xcmd_node_ops xcmd_t_typed = {8, typed_execute, typed_complete, typed_help, xcmd_runcfg_typed};
const xcmd_node_ops xcmd_t_choice = {9, choice_execute, choice_complete, choice_help, xcmd_runcfg_choice};
// Entries are only data for the choice node, which reads their descriptors itself. Calling one
// through xcmd_node_op() gives XCMD_E_NO_OP.
const xcmd_node_ops xcmd_t_entry = {10, nullptr, nullptr, nullptr, nullptr};

// Matches a whole word, with case, at the cursor: "show" fits "show" and "show x", but neither
// "sho" nor "showing". Blanks are not skipped, and the cursor moves only on a match with consume
// set.
bool xcmd_keyword_match(xcmd_ctx* ctx, const char* keyword, bool consume) {
    int kl = int(std::strlen(keyword));
    const char* at = ctx->line + ctx->cursor;
    int avail = ctx->len - ctx->cursor;
    bool ok = avail >= kl && std::strncmp(at, keyword, size_t(kl)) == 0 && (avail == kl || is_delim(at[kl]));
    int used = kl;
    // "ex" alone at the very end of the text leaves a mode.
    if (!ok && std::strcmp(keyword, "exit") == 0 && avail >= 2 && at[0] == 'e' && at[1] == 'x' &&
        (avail == 2 || at[2] == 0)) {
        ok = true;
        // Only two characters are there to consume; moving by the length of "exit" would put the
        // cursor past len and break the invariant.
        used = 2;
    }
    if (ok && consume) ctx->cursor += used;
    return ok;
}

// The flag belongs to the calling thread and stays until it is cleared, so a thread that sets it
// must reset it before its commands are to run again.
void xcmd_check_set(bool on) { t_checking = on; }
void xcmd_check_watch(xcmd_check_seen_fn seen) { t_check_seen = seen; }

// Each step from node to node comes through here. Operation 0 follows the kind of the walk, so the
// node functions pass 0 and need not know which walk they are part of; 1 to 3 all select the
// running-configuration slot.
int xcmd_node_op(int op, const xcmd_node* node, xcmd_ctx* ctx) {
    if (!node || !node->desc || !ctx || op < 0 || op > 3) return XCMD_E_MISSING;
    if (!node->ops) return XCMD_E_NO_OP;
    xcmd_op_fn fn = nullptr;
    if (op == 0) {
        switch (ctx->kind) {
        case XCMD_EXECUTE: fn = node->ops->execute; break;
        case XCMD_HELP: fn = node->ops->help; break;
        case XCMD_COMPLETE: fn = node->ops->complete; break;
        default: return XCMD_E_MISSING;
        }
    } else {
        fn = node->ops->runcfg;
    }
    // An empty slot is an error code and not a crash, as with the entry type.
    if (!fn) return XCMD_E_NO_OP;
    return fn(ctx, node->desc);
}

// Builds a fresh context for one line and starts at the mode's root. The line is used in place:
// arguments point into it, and completion rewrites it, so it must stay valid and writable until
// the call returns.
int xcmd_line_walk(int kind, const xcmd_mode* mode, char* line, int len, int capacity, xcmd_session* session,
                   xcmd_pcmem_list* mem) {
    if (!mode || !line || !session) return XCMD_E_MISSING;
    xcmd_pcmem_list local;
    xcmd_ctx ctx{};
    ctx.walk_type = 1;
    ctx.kind = kind;
    ctx.line = line;
    ctx.len = len < 0 ? 0 : len;
    // A question mark in the first column is stepped over and takes no part in the matching.
    ctx.cursor = ctx.len > 0 && line[0] == '?' ? 1 : 0;
    ctx.capacity = kind == XCMD_COMPLETE ? capacity : 0;
    // With the caller's list, records made by a handler outlive this line; without one they go to
    // the local list.
    ctx.s = {session, nullptr, mem ? mem : &local};
    int r = xcmd_node_op(0, &mode->root, &ctx);
    // Frees only the local list. The caller's list, when given, keeps its records and remains the
    // caller's to release.
    xcmd_pcmem_release_all(&local);
    return r;
}

int xcmd_arg_get(xcmd_ctx* ctx, int id, void* out) {
    if (!ctx) return XCMD_E_MISSING;
    if (ctx->walk_type == 2) return XCMD_E_FETCH;
    // The search runs to the end of the stack, so when two arguments share an id the one pushed
    // last is found.
    xcmd_arg* a = nullptr;
    for (int i = 0; i < ctx->nargs; ++i)
        if (ctx->stack[i].id == id) a = &ctx->stack[i];
    if (!a) {
        // Remembered for xcmd_call_handler(): a handler that asks for an argument its line does
        // not have is then not also blamed for arguments it left unfetched.
        ctx->fetch_failed = XCMD_E_FETCH;
        return XCMD_E_FETCH;
    }
    // Each argument can be fetched once per handler call. The stack slot remembers a single
    // converted value, and a second conversion would overwrite the pointer that has to be
    // released.
    if (a->fetched) return XCMD_E_FETCH;
    a->fetched = true;
    if (!a->conv) {
        if (out) *static_cast<int*>(out) = int(reinterpret_cast<intptr_t>(a->value));
        return 0;
    }
    if (!a->conv->from_string || !a->text) return XCMD_E_NOT_APPLICABLE;
    int r = a->conv->from_string(a->text, a->len, a->desc, out);
    if (r) return r;
    // A value the converter allocated is noted on the stack and released when the handler returns.
    // The handler may use it until then but must neither free it nor keep the pointer.
    if (out && a->conv->free_value) {
        a->value = *static_cast<void**>(out);
        a->converted = true;
    }
    return 0;
}

int xcmd_text_length_check(const char* text, int max_len) {
    // Null counts as empty and is refused like it. With a maximum of 32, lengths 1 to 32 pass and
    // 33 fails.
    const size_t n = text ? std::strlen(text) : 0;
    return n < 1 || n > size_t(max_len) ? XCMD_E_LENGTH : 0;
}

// Runs a handler and enforces its contract: it has to fetch each argument on the stack, or the
// command reports XCMD_E_FETCH even though the handler has already done its work.
int xcmd_call_handler(xcmd_handler_fn handler, xcmd_ctx* ctx, int id) {
    if (!handler || !ctx) return XCMD_E_MISSING;
    for (int i = 0; i < ctx->nargs; ++i) ctx->stack[i].fetched = false;
    ctx->fetch_failed = 0;
    int r = handler(id, ctx);
    bool unfetched = false;
    for (int i = 0; i < ctx->nargs; ++i) {
        xcmd_arg& a = ctx->stack[i];
        // Runs whatever the handler answered, so an early error return in a handler leaks no
        // converted argument.
        if (a.converted && a.conv && a.conv->free_value) a.conv->free_value(a.value, a.desc);
        a.converted = false;
        if (!a.fetched) unfetched = true;
    }
    // A failed lookup means the handler probed for an argument that this form of the command
    // lacks, and its own result stands.
    if (ctx->fetch_failed) return r;
    return unfetched ? XCMD_E_FETCH : r;
}

// ---------------------------------------------------------------- per-command memory

namespace {
// The data follows the header in the same allocation, so one sal_free() of the block releases
// both, and a data pointer must not be freed by itself.
void* block_data(xcmd_pcmem_block* b) { return reinterpret_cast<char*>(b) + sizeof(xcmd_pcmem_block); }
}  // namespace

// Finds a record without creating one; null means that nothing has been stored under the key.
void* xcmd_pcmem_lookup(xcmd_pcmem_list* list, int key) {
    if (!list) return nullptr;
    for (xcmd_pcmem_block* b = list->head; b; b = b->next)
        if (b->key == key) return block_data(b);
    return nullptr;
}

// An absent record and one of size 0 both answer 0; xcmd_pcmem_lookup() tells them apart.
int xcmd_pcmem_size(xcmd_pcmem_list* list, int key) {
    if (!list) return 0;
    for (xcmd_pcmem_block* b = list->head; b; b = b->next)
        if (b->key == key) return b->size;
    return 0;
}

void xcmd_pcmem_remove(xcmd_pcmem_list* list, int key) {
    if (!list) return;
    // Walks the links instead of the blocks, so the first block is unlinked in the same way as any
    // other.
    for (xcmd_pcmem_block** pp = &list->head; *pp; pp = &(*pp)->next) {
        if ((*pp)->key == key) {
            xcmd_pcmem_block* b = *pp;
            *pp = b->next;
            sal_free(b);
            return;
        }
    }
}

void xcmd_pcmem_release_all(xcmd_pcmem_list* list) {
    if (!list) return;
    while (list->head) {
        xcmd_pcmem_block* b = list->head;
        // The head moves on before the block is freed, since its next pointer cannot be read
        // afterwards. The list ends up empty and can be used again.
        list->head = b->next;
        sal_free(b);
    }
}

// Finds or creates the record of a key, and is how handlers keep state between commands when the
// walk was given a lasting list.
void* xcmd_pcmem(xcmd_ctx* ctx, int key, int size) {
    if (!ctx || !ctx->s.mem || size < 0) return nullptr;
    xcmd_pcmem_list* list = ctx->s.mem;
    int have = xcmd_pcmem_size(list, key);
    void* data = xcmd_pcmem_lookup(list, key);
    // A record that is large enough is handed back with its contents, even if it is larger than
    // asked.
    if (data && have >= size) return data;
    // A larger request replaces the record: with 4 bytes stored, asking for 8 drops them, and
    // pointers to the old data become invalid. The old record is gone even if the allocation below
    // fails.
    if (data) xcmd_pcmem_remove(list, key);
    auto* b = static_cast<xcmd_pcmem_block*>(sal_alloc(sizeof(xcmd_pcmem_block) + size_t(size), "xcmd_pcmem"));
    if (!b) return nullptr;
    b->key = key;
    b->size = size;
    b->next = list->head;
    list->head = b;
    return block_data(b);
}
