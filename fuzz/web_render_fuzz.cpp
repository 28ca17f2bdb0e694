// The page renderer over pages of every shape the page compiler makes:
// literals, variable tags with loop-index arguments, loops nested up to
// four deep (one too many), tags whose output is empty, long or a buffer,
// and a room that changes from call to call.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "web/httpd_internal.h"

namespace {

// The input is read through one cursor. The page build takes its bytes first, then the tags and
// the room choice of each render call share what is left, so the answers depend on the order in
// which the renderer calls the tags.
const uint8_t* in_data;
size_t in_size, in_pos;
// Past the end of the input it yields 0, which makes var_tag give no result and loop_tag return 0.
uint8_t next_byte() { return in_pos < in_size ? in_data[in_pos++] : 0; }

// A text result is only a pointer, so the string lives outside var_tag and stays valid after it
// returns, until the next text tag reassigns it.
std::string tag_text;
uint8_t tag_buffer[5000];

void var_tag(const uint16_t* args, tag_result* result, http_request*) {
    const uint8_t kind = next_byte() % 5;
    if (kind == 0) return;
    if (kind == 1) {
        result->type = TAG_INT;
        result->value.number = long(args[0]) - long(args[1]);
    } else if (kind == 2 || kind == 3) {
        // Kind 2 gives 0 to 255 characters. Kind 3 gives up to 255 * 40 = 10200, far more than the
        // largest room of 1531, so such a text can't fit one piece.
        tag_text.assign(size_t(next_byte()) * (kind == 3 ? 40 : 1), 'x');
        result->type = TAG_STRING;
        result->value.text = tag_text.c_str();
    } else {
        result->type = TAG_BUFFER;
        result->value.buffer = next_byte() & 1 ? tag_buffer : nullptr;
        result->length = uint32_t(next_byte()) * 30;
    }
}
// The limit is drawn anew on each call and is at most 3, so a counter of 3 or more always gets 0.
int loop_tag(const uint16_t*, uint16_t counter, http_request*) { return counter < (next_byte() % 4); }

const char lit[] = "0123456789abcdef";

// A page from the input: a well-formed segment list as the compiler emits.
void build(std::vector<page_segment>& page) {
    // Page indexes of the loop starts not yet closed, innermost last.
    std::vector<size_t> open;
    const size_t count = 1 + next_byte() % 60;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t op = next_byte();
        page_segment s{};
        switch (op % 4) {
            case 0:
                s.kind = SEG_LITERAL;
                // op is a multiple of 4 here, so the lengths are 1, 5, 9 or 13, all inside the 16
                // characters of lit.
                s.arg0 = uint16_t(1 + op % 16);
                s.ref.literal = reinterpret_cast<const uint8_t*>(lit);
                break;
            case 1:
                s.kind = uint8_t(SEG_VAR | (next_byte() & 0x70));
                s.arg0 = next_byte() % 4;
                s.arg1 = next_byte() % 4;
                s.arg2 = next_byte() % 4;
                s.ref.var = var_tag;
                break;
            case 2:
                s.kind = SEG_LOOP;
                s.ref.loop = loop_tag;
                open.push_back(page.size());
                break;
            default:
                // A loop end with no open start would be malformed, so the byte is spent and no
                // segment is added.
                if (open.empty()) continue;
                s.kind = SEG_LOOP;
                // The end is not pushed yet, so page.size() is the index it will get. Both ends
                // hold the same distance: a start at 5 and an end at 9 each get 4.
                s.jump = uint8_t(page.size() - open.back());
                page[open.back()].jump = s.jump;
                open.pop_back();
                break;
        }
        if ((s.kind & SEG_TYPE_MASK) == SEG_LOOP && page.size() - (open.empty() ? 0 : open.front()) > 250) break;
        page.push_back(s);
    }
    // Closes the loops left open, innermost first, so that every start has its end.
    while (!open.empty()) {
        page_segment s{};
        s.kind = SEG_LOOP;
        s.jump = uint8_t(page.size() - open.back());
        page[open.back()].jump = s.jump;
        open.pop_back();
        page.push_back(s);
    }
    // A closing literal carries SEG_LAST, so the mark never lands on a loop end or a tag.
    page_segment end{};
    end.kind = SEG_LITERAL;
    end.arg0 = 1;
    end.ref.literal = reinterpret_cast<const uint8_t*>(lit);
    page.push_back(end);
    page.back().kind |= SEG_LAST;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Globals outlive a run, so the cursor is reset for the same input to give the same page.
    in_data = data;
    in_size = size;
    in_pos = 0;
    std::vector<page_segment> page;
    build(page);
    http_request* r = new http_request{};
    r->page = page.data();
    size_t total = 0;
    for (int i = 0; i < 200000; ++i) {
        // One byte value in eight gives no room at all, the others 1 to 1531 bytes. Once the input
        // is used up the room stays at 1400.
        int space = in_pos >= in_size ? 1400 : next_byte() % 8 == 0 ? 0 : 1 + next_byte() * 6;
        const int room = space;
        const char* piece = httpd_render(r, &space);
        if (!piece) break;
        // space goes in as the room and comes back as the length of the piece.
        if (space < 0 || space > room) __builtin_trap();
        total += size_t(space);
    }
    // Needs the live request, so it must come before the delete.
    httpd_reqdata_free_all(r);
    delete r;
    (void)total;
    return 0;
}
