// The DUMP medium: prints the items as a C byte list on the console, to
// produce a factory-defaults blob. Positional, write-only.
#include <cstring>

#include <cstdio>
#include "core/settings_media.h"

namespace {


// Byte writes, string writes and the zero padding in dm_seek all come through here. The item's own
// count, bytes, sets the row breaks (after the 12th, the 24th and so on), while pos runs on across
// items and is what dm_seek compares with.
void put_byte(dump_medium* m, uint8_t b) {
    std::printf("0x%02X, ", b);
    ++m->bytes;
    ++m->pos;
    if (m->bytes % 12 == 0) std::printf("\n");
}

int dm_init(const void*, settings_medium*) { return 0; }

int dm_open(int for_write, settings_medium* sm) {
    dump_medium* m = impl_of<dump_medium>(sm);
    // Reading and writing cannot be swapped without a close in between; opening again in the same
    // mode is allowed and starts over at position 0.
    if (for_write ? m->mode == MEDIUM_READING : m->mode == MEDIUM_WRITING) return -1;
    m->mode = for_write ? MEDIUM_WRITING : MEDIUM_READING;
    m->in_item = 0;
    m->item = nullptr;
    m->pos = 0;
    std::printf("\n");
    return 0;
}

int dm_close(settings_medium* sm) {
    impl_of<dump_medium>(sm)->mode = MEDIUM_CLOSED;
    std::printf("\n");
    return 0;
}

int dm_item_begin(const char* name, settings_medium* sm, uint16_t) {
    dump_medium* m = impl_of<dump_medium>(sm);
    if (!name || !*name || m->mode == MEDIUM_CLOSED) return 0;
    std::printf("\n");
    std::printf("/* %s */\n", name);
    m->item = name;
    m->in_item = 1;
    m->bytes = 0;
    return 1;
}

int dm_item_end(settings_medium* sm) {
    dump_medium* m = impl_of<dump_medium>(sm);
    // put_byte has already ended a full row, so a line end is due here just for a partial one: 24
    // bytes need none, 25 do.
    if (m->bytes % 12 != 0) std::printf("\n");
    std::printf("/* size of '%s': 0x%X (%u) bytes */\n", m->item ? m->item : "", m->bytes, m->bytes);
    m->in_item = 0;
    m->item = nullptr;
    return 1;
}

int dm_minus_one(settings_medium*) { return -1; }
int dm_read_bytes(int, void*, settings_medium*) { return -1; }

int dm_write_bytes(int length, const void* buffer, settings_medium* sm) {
    dump_medium* m = impl_of<dump_medium>(sm);
    if (length == 0) return 0;
    if (length < 0 || !buffer || m->mode != MEDIUM_WRITING || !m->in_item) return -1;
    const uint8_t* b = static_cast<const uint8_t*>(buffer);
    for (int i = 0; i < length; ++i) put_byte(m, b[i]);
    return length;
}

const char* dm_read_string(settings_medium*) { return nullptr; }

int dm_write_string(const char* text, settings_medium* sm) {
    dump_medium* m = impl_of<dump_medium>(sm);
    if (m->mode != MEDIUM_WRITING || !m->in_item) return -1;
    if (!text) text = "";
    // The closing NUL is printed too, so "abc" gives four bytes and moves pos by 4.
    size_t n = std::strlen(text) + 1;
    for (size_t i = 0; i < n; ++i) put_byte(m, uint8_t(text[i]));
    return 1;
}

int dm_seek(int offset, settings_medium* sm) {
    dump_medium* m = impl_of<dump_medium>(sm);
    if (m->mode == MEDIUM_CLOSED || offset < 0) return -1;
    // A seek to the end of an 8-byte slot after "abc" prints the four zeros still due. A seek
    // backwards prints nothing and just moves pos.
    if (m->mode == MEDIUM_WRITING) {
        while (m->pos < uint32_t(offset)) put_byte(m, 0);  // pads a string slot
    }
    m->pos = uint32_t(offset);
    return 1;
}

const char* dm_name(settings_medium*) { return "DUMP"; }
uint32_t dm_caps(settings_medium*) { return MEDIUM_CAP_POSITIONAL; }
uint32_t dm_groups(settings_medium* sm) { return impl_of<dump_medium>(sm)->group_mask; }

// Filled by position, so the order must follow settings_medium_ops; several slots share a
// signature, and the compiler would accept them swapped.
constexpr settings_medium_ops DUMP_OPS = {
    dm_init, dm_open, dm_close, dm_item_begin, dm_item_end, dm_minus_one, dm_minus_one, dm_read_bytes,
    dm_write_bytes, dm_read_string, dm_write_string, dm_seek, dm_name, dm_caps, dm_minus_one, dm_groups,
};

}  // namespace

int dump_medium_create(dump_medium* m, uint32_t group_mask) {
    *m = dump_medium{};
    m->base.ops = DUMP_OPS;
    m->group_mask = group_mask;
    m->base.ops.init(nullptr, &m->base);
    return 0;
}
