// The running-configuration walk: every node type's running-config
// operation, the generator loop of an action, the generator stack and the
// memory-buffer output session that gives the text its shape.
#include <cstdio>
#include <cstring>

#include "cli/xcmd.h"
#include "core/sal.h"

namespace {

// ---------------------------------------------------------------- output session
// Invariant: 0 <= used <= capacity; nothing is written once a write failed.

int out_put(xcmd_out_session* s, const char* text, int len) {
    // The whole text goes in or none of it. Subtracting from capacity keeps the check free of
    // overflow: with capacity 10 and used 8, 3 bytes are refused (8 > 7) and 2 just fit. No NUL is
    // added, so used is the text's only length.
    if (len < 0 || s->used > s->capacity - len) return XCMD_E_OUTPUT;
    if (len) std::memcpy(s->buffer + s->used, text, size_t(len));
    s->used += len;
    return 0;
}

int out_end_line(xcmd_out_session* s) {
    int r = out_put(s, "\n", 1);
    if (r == 0) s->at_line_start = 1;
    return r;
}

// Only the first write of a line acts here. At depth 0 it puts a "!" line before the text, deeper
// it indents one blank per level, so depth 2 gives two blanks.
int out_start_line(xcmd_out_session* s) {
    if (!s->at_line_start) return 0;
    if (s->depth == 0) {
        int r = out_put(s, "!\n", 2);
        if (r) return r;
    }
    for (int i = 0; i < s->depth; ++i)
        if (int r = out_put(s, " ", 1)) return r;
    s->at_line_start = 0;
    return 0;
}

int out_write(xcmd_out_session* s, const char* text, int len) {
    // A line break inside a value would split one command into two, so it is refused before any
    // byte goes out.
    for (int i = 0; i < len; ++i)
        if (text[i] == '\r' || text[i] == '\n') return XCMD_E_STATE;
    if (int r = out_start_line(s)) return r;
    return out_put(s, text, len);
}

int out_open(xcmd_out_session* s) {
    // Depth starts at -1, so the outermost mode runs at 0 and a nested one at 1. A half-written
    // line is ended first.
    s->depth++;
    return s->at_line_start ? 0 : out_end_line(s);
}

int out_report_error(xcmd_out_session* s, int code, const char* text) {
    if (!s->at_line_start)
        if (int r = out_end_line(s)) return r;
    if (int r = out_start_line(s)) return r;
    char head[32];
    int n = std::snprintf(head, sizeof head, "!ERROR(%d): ", code);
    if (int r = out_put(s, head, n)) return r;
    if (int r = out_put(s, text, int(std::strlen(text)))) return r;
    return out_end_line(s);
}

int out_close(xcmd_out_session* s) {
    if (!s->at_line_start)
        if (int r = out_end_line(s)) return r;
    // Only the outermost mode gets a closing "!".
    int r = s->depth == 0 ? out_put(s, "!\n", 2) : 0;
    s->depth--;
    return r;
}

// ---------------------------------------------------------------- generator stack

int gen_push(xcmd_ctx* ctx, int id, const char* text, const xcmd_converter* conv, const void* desc) {
    if (ctx->ngen >= XCMD_ARGS_MAX) return XCMD_E_STACK;
    // The slot keeps the pointer, not a copy. Keywords come with id -1, parameters with their own
    // id and no text yet.
    ctx->gen[ctx->ngen++] = {id, const_cast<char*>(text), conv, desc};
    return 0;
}

void slot_release(xcmd_gen_slot& g) {
    // Keyword text belongs to the tree and stays. Parameter text is freed if its converter has a
    // free_text, then cleared, which marks the slot as empty for the next fill and makes a second
    // release harmless.
    if (g.id >= 0 && g.text && g.conv && g.conv->free_text) g.conv->free_text(g.text, g.desc);
    if (g.id >= 0) g.text = nullptr;
}

void gen_pop(xcmd_ctx* ctx) {
    slot_release(ctx->gen[ctx->ngen - 1]);
    ctx->ngen--;
}

int gen_go(xcmd_ctx* ctx, int id, const char* text, const xcmd_converter* conv, const void* desc,
           const xcmd_node& next) {
    // While the subtree runs, the stack holds the path from the mode's root to the current node.
    // The pop follows a failed walk too, so siblings find the stack as it was.
    int r = gen_push(ctx, id, text, conv, desc);
    if (r) return r;
    r = xcmd_node_op(1, &next, ctx);
    gen_pop(ctx);
    return r;
}

void release_slots(xcmd_ctx* ctx) {
    for (int i = 0; i < ctx->ngen; ++i) slot_release(ctx->gen[i]);
}

// The error line's text: the path, "<param>" for an empty slot, cut before
// the first entry that would take it past 127 characters.
void error_text(const xcmd_ctx* ctx, char* buf) {
    int n = 0;
    buf[0] = 0;
    for (int i = 0; i < ctx->ngen; ++i) {
        const char* t = ctx->gen[i].text ? ctx->gen[i].text : "<param>";
        int l = int(std::strlen(t)) + (n ? 1 : 0);
        // With n at 120, a 6-character entry plus its blank ends at 127 and fits; a 7-character
        // one stops the text. The NUL needs the last byte of the 128.
        if (n + l > 127) break;
        if (n) buf[n++] = ' ';
        std::memcpy(buf + n, t, std::strlen(t));
        n += int(std::strlen(t));
        buf[n] = 0;
    }
}

int write_error(xcmd_ctx* ctx, int code) {
    char buf[128];
    error_text(ctx, buf);
    return ctx->out->ops.report_error(ctx->out, code, buf);
}

// Writes the stack as one line; 18 when a slot was left empty (the part
// before it stays as a line of its own).
int write_line(xcmd_ctx* ctx, int* session_result) {
    xcmd_out_session* o = ctx->out;
    for (int i = 0; i < ctx->ngen; ++i) {
        const char* t = ctx->gen[i].text;
        // Masking needs a filled slot, so an empty secret is still reported as an error.
        if (t && o->mask_secrets && xcmd_conv_is_secret(ctx->gen[i].conv)) t = XCMD_SECRET_MASK;
        // session_result tells whether the error line could be written; the return value only
        // stops the generator's loop.
        if (!t) {
            *session_result = write_error(ctx, XCMD_E_GEN_SLOT);
            return XCMD_E_GEN_SLOT;
        }
        if (i) *session_result = o->ops.write(o, " ", 1);
        if (*session_result == 0) *session_result = o->ops.write(o, t, int(std::strlen(t)));
        if (*session_result) return *session_result;
    }
    *session_result = o->ops.end_line(o);
    return *session_result;
}

// The generator answers -1 for a line with more to come, 0 for the last line, -3 to skip this
// index and -2 for no more. Answers -1, -3, 0 thus write two lines, for indexes 0 and 2. Anything
// else is reported as an error line, and the walk goes on if that line could be written.
int generator_loop(xcmd_ctx* ctx, const xcmd_action_desc* d) {
    if (!d->gen) return XCMD_E_TREE;
    int session_result = 0;
    for (int index = 0;; ++index) {
        ctx->gen_error = 0;
        int r = d->gen(d->id, index, ctx);
        if (r == 0 || r == -1) {
            // xcmd_gen_arg_get leaves its error here, so it counts even when the generator ignored
            // the returned code.
            if (ctx->gen_error) {
                session_result = write_error(ctx, ctx->gen_error);
                break;
            }
            if (write_line(ctx, &session_result)) break;
            if (d->mode) {
                // The nested mode's lines follow the line that enters it, one level deeper,
                // through the same session and memory list but with a stack of their own.
                int w = xcmd_config_walk_core(d->mode, ctx->out, ctx->s.mem);
                if (w) {
                    release_slots(ctx);
                    return w;
                }
            }
            if (r == 0) break;
            // Slots must be empty before the next index, since xcmd_gen_arg_get refuses a filled
            // one.
            release_slots(ctx);
            continue;
        }
        if (r == -3) {
            release_slots(ctx);
            continue;
        }
        if (r == -2) break;
        session_result = write_error(ctx, r);
        break;
    }
    release_slots(ctx);
    return session_result;
}

}  // namespace

// ---------------------------------------------------------------- node operations

int xcmd_runcfg_alt(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_alt_desc*>(dv);
    // Branches are written in tree order; the first failure ends the walk.
    for (int i = 0; i < d->count; ++i)
        if (int r = xcmd_node_op(1, &d->pairs[i], ctx)) return r;
    return 0;
}

int xcmd_runcfg_action_alt(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_action_desc*>(dv);
    return d->flags & XCMD_F_RUNCFG ? generator_loop(ctx, d) : 0;
}

int xcmd_runcfg_action(xcmd_ctx* ctx, const void* dv) {
    return generator_loop(ctx, static_cast<const xcmd_action_desc*>(dv));
}

int xcmd_runcfg_kwf(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_kwf_desc*>(dv);
    // Without the flag the whole subtree is left out of the text, not just this keyword.
    if (!(d->flags & XCMD_F_RUNCFG)) return 0;
    return gen_go(ctx, -1, d->keyword, nullptr, nullptr, d->next);
}

int xcmd_runcfg_kw(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_kw_desc*>(dv);
    return gen_go(ctx, -1, d->keyword, nullptr, nullptr, d->next);
}

int xcmd_runcfg_word(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_word_desc*>(dv);
    // The slot goes on empty, and the generator at the path's end fills it by this id. Both
    // converters write text alike; they differ in how a parsed value is stored and released.
    return gen_go(ctx, d->id, nullptr, d->variant ? &xcmd_conv_word_variant : &xcmd_conv_word, d, d->next);
}

int xcmd_runcfg_line(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_word_desc*>(dv);
    return gen_go(ctx, d->id, nullptr, d->variant ? &xcmd_conv_line_variant : &xcmd_conv_line, d, d->next);
}

int xcmd_runcfg_num(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_num_desc*>(dv);
    return gen_go(ctx, d->id, nullptr, &xcmd_conv_number, d, d->next);
}

int xcmd_runcfg_typed(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_typed_desc*>(dv);
    // The descriptor brings its own converter, which is how a secret's slot comes to be recognised
    // and masked in write_line.
    return gen_go(ctx, d->id, nullptr, d->conv, d, d->next);
}

int xcmd_runcfg_choice(xcmd_ctx* ctx, const void* dv) {
    auto d = static_cast<const xcmd_choice_desc*>(dv);
    return gen_go(ctx, d->id, nullptr, &xcmd_conv_choice, d, d->next);
}

// ---------------------------------------------------------------- interfaces

int xcmd_gen_arg_get(xcmd_ctx* ctx, int id, const void* value) {
    if (!ctx) return XCMD_E_MISSING;
    if (ctx->walk_type != 2) return XCMD_E_GEN_SLOT;
    xcmd_gen_slot* slot = nullptr;
    // When an id occurs twice on the path, the later slot wins. Negative ids never match, which
    // protects the keywords.
    for (int i = 0; i < ctx->ngen; ++i)
        if (ctx->gen[i].id == id && id >= 0) slot = &ctx->gen[i];
    if (!slot || slot->text) {
        ctx->gen_error = XCMD_E_GEN_SLOT;
        return XCMD_E_GEN_SLOT;
    }
    if (!slot->conv || !slot->conv->to_string) {
        ctx->gen_error = XCMD_E_NOT_APPLICABLE;
        return XCMD_E_NOT_APPLICABLE;
    }
    char* text = nullptr;
    // A failed conversion leaves the slot empty and gen_error unset; if the generator still asks
    // for the line, write_line reports the empty slot.
    int r = slot->conv->to_string(value, slot->desc, &text);
    if (r) return r;
    slot->text = text;
    return 0;
}

int xcmd_buffer_session_init(xcmd_out_session* s, char* buffer, int capacity) {
    // A null buffer is accepted with capacity 0; the first non-empty output then fails.
    if (!s || (capacity > 0 && !buffer) || capacity < 0) return XCMD_E_MISSING;
    s->ops = {out_open, out_write, out_end_line, out_report_error, out_close};
    s->buffer = buffer;
    s->used = 0;
    s->capacity = capacity;
    s->depth = -1;
    s->at_line_start = 1;
    s->mask_secrets = 0;
    return 0;
}

int xcmd_config_walk_core(const xcmd_mode* mode, xcmd_out_session* out, xcmd_pcmem_list* mem) {
    if (!mode || !out) return XCMD_E_MISSING;
    if (int r = out->ops.open(out)) return r;
    xcmd_ctx ctx{};
    ctx.walk_type = 2;
    ctx.out = out;
    ctx.s.mem = mem;
    int r = xcmd_node_op(1, &mode->root, &ctx);
    // The session is closed after a failed walk too, but the walk's own error is the one returned.
    int c = out->ops.close(out);
    return r ? r : c;
}

int xcmd_config_walk(const xcmd_mode* mode, xcmd_out_session* out) {
    xcmd_pcmem_list mem;
    int r = xcmd_config_walk_core(mode, out, &mem);
    // The list is shared with nested modes, so its memory is released only once the whole walk is
    // over, failed or not.
    xcmd_pcmem_release_all(&mem);
    return r;
}
