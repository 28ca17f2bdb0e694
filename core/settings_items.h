// The rows of a settings item table and the helpers that the serializers of
// every layer share: byte images written and read field by field in
// little-endian order. The product's table itself lives above every layer
// whose items it names.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/settings.h"

// One row of the registry as it is built.
struct settings_item_def {
    const char* name;
    uint8_t is_string;
    uint32_t groups;
    uint8_t no_blob;
    serializer_fn func;
};
// Registers the rows of a table into the store, in table order.
void settings_register_items(const settings_item_def* items, int count);

// An item whose data is held here as it is, for a feature that keeps it
// elsewhere later: LOAD reads it into buf, SAVE writes buf.
int serialize_held_bytes(int op, const serialize_access* a, uint8_t* buf, int size, unsigned version);
int serialize_held_string(int op, const serialize_access* a, char* buf, int limit, unsigned version);

// Cursor over a byte image; writes and reads past the end are dropped and
// reported by ok().
class item_image {
public:
    item_image(uint8_t* buf, int size) : buf_(buf), size_(size) {}
    void u8(uint8_t v) { put(&v, 1); }
    void u16(uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        put(b, 2);
    }
    void u32(uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        put(b, 4);
    }
    void bytes(const void* p, int n) { put(p, n); }
    // Text in a NUL-padded slot of n bytes (cut to n - 1 characters).
    void text(const char* s, int n) {
        if (!fits(n) || n <= 0) return fail();
        std::memset(buf_ + pos_, 0, size_t(n));
        if (s) {
            size_t len = std::strlen(s);
            if (len > size_t(n - 1)) len = size_t(n - 1);
            std::memcpy(buf_ + pos_, s, len);
        }
        pos_ += n;
    }
    void zeros(int n) {
        if (!fits(n)) return fail();
        std::memset(buf_ + pos_, 0, size_t(n));
        pos_ += n;
    }

    uint8_t get_u8() {
        uint8_t b = 0;
        get(&b, 1);
        return b;
    }
    uint16_t get_u16() {
        uint8_t b[2] = {};
        get(b, 2);
        return uint16_t(b[0] | b[1] << 8);
    }
    uint32_t get_u32() {
        uint8_t b[4] = {};
        get(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    void get_bytes(void* p, int n) { get(p, n); }
    // A NUL-padded slot of n bytes into out (n bytes), always NUL-terminated.
    void get_text(char* out, int n) {
        get(out, n);
        if (n > 0) out[n - 1] = 0;
    }
    void skip(int n) {
        if (!fits(n)) return fail();
        pos_ += n;
    }

    int pos() const { return pos_; }
    bool ok() const { return ok_; }

private:
    bool fits(int n) const { return n >= 0 && pos_ <= size_ && n <= size_ - pos_; }
    void fail() { ok_ = false; }
    void put(const void* p, int n) {
        if (n == 0) return;
        if (!fits(n)) return fail();
        std::memcpy(buf_ + pos_, p, size_t(n));
        pos_ += n;
    }
    void get(void* p, int n) {
        if (n == 0) return;
        if (!fits(n)) {
            std::memset(p, 0, size_t(n > 0 ? n : 0));
            return fail();
        }
        std::memcpy(p, buf_ + pos_, size_t(n));
        pos_ += n;
    }

    uint8_t* buf_;
    int size_;
    int pos_ = 0;
    bool ok_ = true;
};

// Runs a binary item of a fixed layout whose size may depend on the board:
// COUNT and the other operations answer the size, LOAD reads the image and
// hands it to `apply`, SAVE has `fill` build it and writes it.
template <class Fill, class Apply>
int sized_item(int op, const serialize_access* a, unsigned version, int size, Fill fill, Apply apply) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(version);
        case SERIALIZE_OP_LOAD: {
            std::vector<uint8_t> buf(size_t(size > 0 ? size : 1));
            if (a->get_bytes(buf.data(), size) != size) return -1;
            item_image im(buf.data(), size);
            return apply(im) ? size : -1;
        }
        case SERIALIZE_OP_SAVE: {
            std::vector<uint8_t> buf(size_t(size > 0 ? size : 1), 0);
            item_image im(buf.data(), size);
            fill(im);
            return a->put_bytes(buf.data(), size) == size ? size : -1;
        }
        default: return size;
    }
}
