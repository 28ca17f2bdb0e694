// The page renderer: walks a request's stored page and hands the server its
// output in pieces that fit the room it has, and the request's keyed store
// through which handlers leave data for the tags of the page they serve.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "web/httpd.h"

struct reqdata_entry {
    const void* key;
    size_t size;
    reqdata_entry* next;
    // the data follows
    uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

namespace {

// The page output ends: the rest of the page is not sent.
const char* render_stop(http_request* r) {
    r->page = nullptr;
    r->text_length = 0;
    r->length = 0;
    return nullptr;
}

// Steps past the segment `s` (finishing the page after its last one).
void step(http_request* r, const page_segment* s) {
    r->page = (s->kind & SEG_LAST) ? nullptr : s + 1;
    r->length = 0;
}

// A segment's arguments, with the loop counters it names put in. False
// when it names a loop level that is not open.
bool httpd_tag_args(const http_request* r, const page_segment* s, uint16_t* args) {
    const uint16_t raw[3] = {s->arg0, s->arg1, s->arg2};
    for (int i = 0; i < 3; ++i) {
        args[i] = raw[i];
        if (s->kind & (SEG_ARG0_INDEX << i)) {
            if (raw[i] >= r->loop_depth) return false;
            args[i] = r->loop_counter[raw[i]];
        }
    }
    return true;
}

// Calls the loop tag of the loop start `start` with the innermost counter
// and moves on: into the body, or past the loop end. False when the page
// output ends.
bool loop_pass(http_request* r, const page_segment* start) {
    uint16_t args[3];
    if (!httpd_tag_args(r, start, args) || !start->ref.loop) return false;
    if (start->ref.loop(args, r->loop_counter[r->loop_depth - 1], r)) {
        step(r, start);  // a loop start is never a page's last segment
        return r->page != nullptr;
    }
    --r->loop_depth;
    step(r, start + start->jump);
    return true;
}

}  // namespace

const char* httpd_render(http_request* r, int* space) {
    const int room = *space;
    *space = 0;
    if (room <= 0) return r->page || r->text_length ? "" : nullptr;
    if (r->text_length > 0) {
        const int n = room < r->text_length ? room : r->text_length;
        const char* piece = r->text + r->length;
        r->text_length -= n;
        r->length = r->text_length ? r->length + n : 0;
        *space = n;
        return piece;
    }
    while (const page_segment* s = r->page) {
        switch (s->kind & SEG_TYPE_MASK) {
            case SEG_LITERAL: {
                const long left = long(s->arg0) - r->length;
                if (left <= 0 || !s->ref.literal) return render_stop(r);
                const int n = left < room ? int(left) : room;
                const char* piece = reinterpret_cast<const char*>(s->ref.literal) + r->length;
                if (n == left) step(r, s);
                else r->length += n;
                *space = n;
                return piece;
            }
            case SEG_VAR: {
                uint16_t args[3];
                if (!httpd_tag_args(r, s, args) || !s->ref.var) return render_stop(r);
                static tag_result result;
                result = tag_result{};
                s->ref.var(args, &result, r);
                step(r, s);
                const char* out = nullptr;
                size_t len = 0;
                char number[24];
                if (result.type == TAG_INT) {
                    len = size_t(std::snprintf(number, sizeof number, "%ld", result.value.number));
                    out = number;
                } else if (result.type == TAG_STRING && result.value.text) {
                    out = result.value.text;
                    len = std::strlen(out);
                } else if (result.type == TAG_BUFFER && result.value.buffer) {
                    out = reinterpret_cast<const char*>(result.value.buffer);
                    len = result.length < TAG_BUFFER_MAX ? result.length : TAG_BUFFER_MAX;
                }
                if (len == 0) continue;
                // The piece goes through the request's text: a tag's string
                // may live in storage the next tag reuses.
                if (len > size_t(HTTP_TEXT_SIZE)) return render_stop(r);
                std::memmove(r->text, out, len);
                const int n = len < size_t(room) ? int(len) : room;
                r->text_length = int(len) - n;
                r->length = r->text_length ? n : 0;
                *space = n;
                return r->text;
            }
            case SEG_LOOP: {
                if (s->ref.loop) {  // a loop start
                    if (r->loop_depth >= HTTP_LOOP_DEPTH || s->jump == 0) return render_stop(r);
                    r->loop_counter[r->loop_depth++] = 0;
                    if (!loop_pass(r, s)) return render_stop(r);
                } else {  // a loop end
                    if (r->loop_depth == 0 || s->jump == 0) return render_stop(r);
                    ++r->loop_counter[r->loop_depth - 1];
                    if (!loop_pass(r, s - s->jump)) return render_stop(r);
                }
                continue;
            }
            default: return render_stop(r);
        }
    }
    return nullptr;
}

void* httpd_reqdata_alloc(http_request* r, const void* key, size_t size) {
    for (reqdata_entry* e = r->store; e; e = e->next)
        if (e->key == key) {
            if (e->size >= size) return e->data();
            break;
        }
    httpd_reqdata_free(r, key);
    void* mem = std::malloc(sizeof(reqdata_entry) + size);
    if (!mem) return nullptr;
    auto* e = new (mem) reqdata_entry{key, size, r->store};
    r->store = e;
    return e->data();
}

void* httpd_reqdata_find(http_request* r, const void* key) {
    for (reqdata_entry* e = r->store; e; e = e->next)
        if (e->key == key) return e->data();
    return nullptr;
}

void httpd_reqdata_free(http_request* r, const void* key) {
    for (reqdata_entry** link = &r->store; *link; link = &(*link)->next)
        if ((*link)->key == key) {
            reqdata_entry* e = *link;
            *link = e->next;
            std::free(e);
            return;
        }
}

size_t httpd_reqdata_size(http_request* r, const void* key) {
    for (reqdata_entry* e = r->store; e; e = e->next)
        if (e->key == key) return e->size;
    return 0;
}

const char* httpd_reqdata_text(http_request* r, const void* key, const char* text) {
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(httpd_reqdata_alloc(r, key, n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

void httpd_reqdata_free_all(http_request* r) {
    while (reqdata_entry* e = r->store) {
        r->store = e->next;
        std::free(e);
    }
}
