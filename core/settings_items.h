// The rows of a settings item table and the helpers that the serializers of
// every layer share: byte images written and read field by field in
// little-endian order. The product's table itself lives above every layer
// whose items it names.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/cursor.h"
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

// Cursor over a byte image in little-endian order (the frame writer with
// the items' int sizes); a write or read that does not fit fails the image
// (sticky, reported by ok()) and reads answer zeros.
class item_image {
public:
    item_image(uint8_t* buf, int size) : c_(buf, size > 0 ? size_t(size) : 0) {}
    void u8(uint8_t v) { c_.put_u8(v); }
    void u16(uint16_t v) { c_.put_le16(v); }
    void u32(uint32_t v) { c_.put_le32(v); }
    void bytes(const void* p, int n) {
        if (counted(n)) c_.put_bytes(p, size_t(n));
    }
    // Text in a NUL-padded slot of n bytes (cut to n - 1 characters).
    void text(const char* s, int n) {
        if (n == 0) c_.fail();
        if (counted(n)) c_.put_text(s ? s : "", size_t(n));
    }
    void zeros(int n) {
        if (counted(n)) c_.fill(0, size_t(n));
    }

    uint8_t get_u8() { return c_.get_u8(); }
    uint16_t get_u16() { return c_.get_le16(); }
    uint32_t get_u32() { return c_.get_le32(); }
    void get_bytes(void* p, int n) {
        if (counted(n)) c_.get_bytes(p, size_t(n));
    }
    // A NUL-padded slot of n bytes into out (n bytes), always NUL-terminated.
    void get_text(char* out, int n) {
        if (counted(n)) c_.get_text(std::span<char>(out, size_t(n)));
    }
    void skip(int n) {
        if (counted(n)) c_.skip(size_t(n));
    }

    int pos() const { return int(c_.position()); }
    bool ok() const { return c_.ok(); }

private:
    bool counted(int n) {
        if (n < 0) c_.fail();
        return n >= 0;
    }

    frame_writer c_;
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
