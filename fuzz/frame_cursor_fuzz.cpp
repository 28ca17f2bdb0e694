// The frame cursor under outside input, two ways:
// - a TLV walk as the protocol codecs do it (a 16-bit head of 7-bit type
//   and 9-bit length, the value read through a sub-cursor by fixed fields);
// - the input as a program of cursor operations on a buffer of a size it
//   chooses, checked against a model of the position and failure state, and
//   every put read back through a mark taken before it.
// The cursor must never touch a byte outside its span (the sanitizers watch
// a heap buffer of exactly that size) and its failure must be sticky.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/cursor.h"

namespace {

void check(bool cond) {
    if (!cond) std::abort();
}

void tlv_walk(const uint8_t* data, size_t size) {
    frame_reader r(data, size);
    while (!r.at_end()) {
        const uint16_t head = r.get_be16();
        frame_reader value = r.sub(head & 0x1FF);
        if (!r.ok()) break;  // the value runs past the frame
        check(value.size() == (head & 0x1FFu));
        char text[16];
        switch (head >> 9) {
            case 0: return;  // end of the list
            case 1:          // fixed layout
                value.get_u8();
                value.get_be32();
                value.get_le16();
                value.skip(3);
                value.get_be64();
                break;
            case 2:  // a text slot, then nested TLVs of one-byte heads
                value.get_text(text);
                check(text[sizeof text - 1] == 0);
                while (value.ok() && !value.at_end()) value.sub(value.get_u8()).get_le32();
                break;
            default: value.skip(value.remaining()); break;
        }
        check(value.position() <= value.size());
        if ((head >> 9) >= 3) check(value.at_end());
    }
    check(r.position() <= r.size());
}

// The model of a cursor: where it must stand after an operation of n bytes.
struct model {
    size_t pos, size;
    bool failed;
    bool take(size_t n) {
        if (failed || n > size - pos) return !(failed = true);
        pos += n;
        return true;
    }
};

// A put succeeds exactly when the model says it fits, and then reads back.
template <class ReadBack>
bool put_back(bool put, bool fits, ReadBack read_back) {
    return put == fits && (!fits || read_back());
}

// A get that does not fit answers 0.
bool read_ok(uint64_t got, bool fits) { return fits || got == 0; }

void program(const uint8_t* data, size_t size) {
    frame_reader in(data, size);
    const size_t buf_size = in.get_u8();
    std::unique_ptr<uint8_t[]> buf(new uint8_t[buf_size ? buf_size : 1]);
    frame_writer w(buf.get(), buf_size);
    w.fill(0xA5, buf_size);
    w.seek(0);
    model m{0, buf_size, false};
    while (in.ok() && !in.at_end()) {
        const uint8_t op = in.get_u8();
        const size_t n = in.get_u8();
        const uint64_t v = in.get_le64();  // short input: 0, and the loop ends
        frame_writer mark = w;
        bool ok = true;
        switch (op % 16) {
            case 0: ok = put_back(w.put_u8(uint8_t(v)), m.take(1), [&] { return mark.get_u8() == uint8_t(v); }); break;
            case 1:
                ok = put_back(w.put_be16(uint16_t(v)), m.take(2), [&] { return mark.get_be16() == uint16_t(v); });
                break;
            case 2:
                ok = put_back(w.put_le32(uint32_t(v)), m.take(4), [&] { return mark.get_le32() == uint32_t(v); });
                break;
            case 3: ok = put_back(w.put_be64(v), m.take(8), [&] { return mark.get_be64() == v; }); break;
            case 4: ok = read_ok(w.get_u8(), m.take(1)); break;
            case 5: ok = read_ok(w.get_le16(), m.take(2)); break;
            case 6: ok = read_ok(w.get_be32(), m.take(4)); break;
            case 7: ok = read_ok(w.get_le64(), m.take(8)); break;
            case 8: ok = w.skip(n) == m.take(n); break;
            case 9:
                if (!m.failed && n <= m.size)
                    m.pos = n;
                else
                    m.failed = true;
                ok = w.seek(n) == !m.failed;
                break;
            case 10: ok = w.take(n).size() == (m.take(n) ? n : 0); break;
            case 11: {
                frame_writer s = w.sub(n);
                const bool fit = m.take(n);
                ok = s.ok() == fit && s.size() == (fit ? n : 0);
                s.fill(uint8_t(v), s.remaining());
                break;
            }
            case 12: {
                uint8_t out[255];
                ok = w.get_bytes(out, n) == m.take(n);
                break;
            }
            case 13: ok = w.fill(uint8_t(v), n) == m.take(n); break;
            case 14: {
                const char text[] = "text in a slot";
                ok = w.put_text(text, n) == m.take(n);
                break;
            }
            default: {
                char out[64];
                const size_t k = n % sizeof out;
                ok = w.get_text(std::span<char>(out, k)) == m.take(k);
                break;
            }
        }
        check(ok);
        check(w.ok() == !m.failed && w.position() == m.pos && w.position() <= w.size());
        check(w.remaining() == w.size() - w.position() && w.done().size() == w.position());
    }
    // Once failed, nothing more happens.
    if (w.failed()) {
        const size_t at = w.position();
        check(w.get_u8() == 0 && !w.put_u8(1) && !w.skip(0) && w.take(0).empty() && w.position() == at);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tlv_walk(data, size);
    program(data, size);
    return 0;
}
