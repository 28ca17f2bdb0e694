// The console channel's telnet filter over socket input: every byte string
// is taken in read attempts until the input is used up; each attempt reads
// at most three bytes and answers with at most one three-byte command.
#include <cstdint>
#include <cstring>

#include "cli/console_channel.h"

namespace {
struct feed {
    const uint8_t* data;
    size_t size, at;
    size_t replies;
};
char get(void* ctx) {
    feed* f = static_cast<feed*>(ctx);
    if (f->at >= f->size) return CONS_END_OF_SESSION;
    return char(f->data[f->at++]);
}
void reply(void* ctx, const uint8_t* bytes, size_t len) {
    feed* f = static_cast<feed*>(ctx);
    if (len != 3 || bytes[0] != 0xFF || bytes[1] < 0xFB) __builtin_trap();
    f->replies++;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    feed f{data, size, 0, 0};
    const cons_byte_io io{get, reply, &f};
    while (f.at < f.size) {
        size_t before = f.at, replies = f.replies;
        char c = 0;
        int r = cons_telnet_read(io, &c);
        if (r != 0 && r != 1) __builtin_trap();
        if (f.at == before || f.at - before > 3 || f.replies - replies > 1) __builtin_trap();
        if (r == 1 && c == 0) __builtin_trap();
    }
    return 0;
}
