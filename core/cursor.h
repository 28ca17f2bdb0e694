// The one bounded reader and writer of frames, packets and stored images:
// a cursor over a byte span that reads and writes integers in either byte
// order, copies and skips bytes, and opens sub-cursors over length-prefixed
// regions. Every codec of outside input reads through it instead of pointer
// arithmetic at hand-counted offsets.
//
//   frame_reader r(frame);                  // std::span<const uint8_t>
//   uint8_t type = r.get_u8();
//   frame_reader value = r.sub(r.get_u8()); // a TLV's value, r moves past it
//   uint16_t id = value.get_be16();
//   if (!r.ok() || !value.ok()) return -1;  // one check after the fields
//
//   frame_writer w(buf);                    // std::span<uint8_t>
//   w.put_be16(0x8874);
//   frame_writer len_at = w;                // a copy marks a field to fill later
//   w.skip(2);
//   ...
//   len_at.put_be16(uint16_t(w.position() - start));
//   if (!w.ok()) return -1;
//
// Invariants:
// - position() <= size() always; no operation reads or writes a byte outside
//   the span it was given. The span itself is the caller's word: a pointer
//   and length must describe memory it owns (a null pointer gives an empty
//   cursor).
// - An operation that does not fit in remaining() does nothing to the bytes
//   and the position, and sets the failure state. The state is sticky: after
//   it every get answers 0 (copies fill their output with zeros), every put
//   and skip does nothing, and ok() stays false. So a fixed layout is read or
//   written field after field and checked once at the end.
// - A cursor is a small value: copying it keeps a mark (to look ahead, or to
//   fill a length field later); the copies are independent.
// - A sub-cursor covers the next n bytes and its parent moves past them. The
//   sub-cursor's failures stay in it (a short value is the TLV's own fault);
//   a sub() that does not fit fails the parent and answers a failed, empty
//   cursor.
// - Integers are taken whole: a 32-bit get with three bytes left fails and
//   consumes nothing.
// No exceptions, no allocation; everything is constexpr.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

template <class Byte>
class byte_cursor {
    static_assert(std::is_same_v<std::remove_const_t<Byte>, uint8_t>, "a cursor runs over bytes");
    static constexpr bool kWritable = !std::is_const_v<Byte>;

public:
    constexpr byte_cursor() = default;
    constexpr byte_cursor(std::span<Byte> bytes) : buf_(bytes) {}
    constexpr byte_cursor(Byte* data, size_t size) : buf_(data, data ? size : 0) {}

    // Where it stands.
    constexpr size_t size() const { return buf_.size(); }
    constexpr size_t position() const { return pos_; }
    constexpr size_t remaining() const { return buf_.size() - pos_; }
    constexpr bool at_end() const { return pos_ == buf_.size(); }
    constexpr bool ok() const { return !failed_; }
    constexpr bool failed() const { return failed_; }
    // A codec that finds a field it cannot accept marks the cursor failed,
    // so one check at the end covers bounds and contents alike.
    constexpr void fail() { failed_ = true; }

    // The bytes not yet taken, and those already taken (a builder's output).
    constexpr std::span<Byte> rest() const { return buf_.subspan(pos_); }
    constexpr std::span<Byte> done() const { return buf_.first(pos_); }

    // Moves past n bytes.
    constexpr bool skip(size_t n) {
        take(n);
        return ok();
    }
    // Moves to an absolute position (not beyond the end) in a fixed layout.
    constexpr bool seek(size_t pos) {
        if (failed_ || pos > buf_.size()) return fail_now();
        pos_ = pos;
        return true;
    }
    // The next n bytes in place, and the cursor moves past them; an empty
    // span when they do not fit (n == 0 also answers an empty span).
    constexpr std::span<Byte> take(size_t n) {
        if (!fits(n)) {
            fail_now();
            return {};
        }
        std::span<Byte> s = buf_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    // A cursor over the next n bytes (a length-prefixed region); see above.
    constexpr byte_cursor sub(size_t n) {
        if (!fits(n)) {
            fail_now();
            byte_cursor bad;
            bad.failed_ = true;
            return bad;
        }
        return byte_cursor(take(n));
    }

    // Reads.
    constexpr uint8_t get_u8() { return uint8_t(get_be(1)); }
    constexpr uint16_t get_be16() { return uint16_t(get_be(2)); }
    constexpr uint32_t get_be32() { return uint32_t(get_be(4)); }
    constexpr uint64_t get_be64() { return get_be(8); }
    constexpr uint16_t get_le16() { return uint16_t(get_le(2)); }
    constexpr uint32_t get_le32() { return uint32_t(get_le(4)); }
    constexpr uint64_t get_le64() { return get_le(8); }
    // Copies the next out.size() bytes out; zeros when they do not fit.
    constexpr bool get_bytes(std::span<uint8_t> out) {
        std::span<Byte> s = take(out.size());
        if (failed_) {
            std::fill(out.begin(), out.end(), uint8_t(0));
            return false;
        }
        std::copy(s.begin(), s.end(), out.begin());
        return true;
    }
    bool get_bytes(void* out, size_t n) { return get_bytes(std::span<uint8_t>(static_cast<uint8_t*>(out), n)); }
    // A NUL-padded text slot of out.size() bytes into out, which always ends
    // in a NUL (the slot's last byte is not kept).
    constexpr bool get_text(std::span<char> out) {
        std::span<Byte> s = take(out.size());
        if (failed_) {
            std::fill(out.begin(), out.end(), '\0');
            return false;
        }
        for (size_t i = 0; i < out.size(); ++i) out[i] = char(s[i]);
        if (!out.empty()) out.back() = '\0';
        return true;
    }

    // Writes (only on a cursor over writable bytes).
    constexpr bool put_u8(uint8_t v) requires kWritable { return put_be(v, 1); }
    constexpr bool put_be16(uint16_t v) requires kWritable { return put_be(v, 2); }
    constexpr bool put_be32(uint32_t v) requires kWritable { return put_be(v, 4); }
    constexpr bool put_be64(uint64_t v) requires kWritable { return put_be(v, 8); }
    constexpr bool put_le16(uint16_t v) requires kWritable { return put_le(v, 2); }
    constexpr bool put_le32(uint32_t v) requires kWritable { return put_le(v, 4); }
    constexpr bool put_le64(uint64_t v) requires kWritable { return put_le(v, 8); }
    constexpr bool put_bytes(std::span<const uint8_t> in) requires kWritable {
        std::span<Byte> s = take(in.size());
        if (failed_) return false;
        std::copy(in.begin(), in.end(), s.begin());
        return true;
    }
    bool put_bytes(const void* in, size_t n) requires kWritable {
        return put_bytes(std::span<const uint8_t>(static_cast<const uint8_t*>(in), n));
    }
    constexpr bool fill(uint8_t v, size_t n) requires kWritable {
        std::span<Byte> s = take(n);
        std::fill(s.begin(), s.end(), v);
        return ok();
    }
    // Text in a NUL-padded slot of n bytes, cut to n - 1 characters so the
    // slot always holds its NUL.
    constexpr bool put_text(std::string_view text, size_t n) requires kWritable {
        std::span<Byte> s = take(n);
        const size_t len = n ? std::min(text.size(), n - 1) : 0;
        for (size_t i = 0; i < s.size(); ++i) s[i] = i < len ? uint8_t(text[i]) : 0;
        return ok();
    }

private:
    constexpr bool fits(size_t n) const { return !failed_ && n <= buf_.size() - pos_; }
    constexpr bool fail_now() {
        failed_ = true;
        return false;
    }
    constexpr uint64_t get_be(size_t n) {
        std::span<Byte> s = take(n);
        uint64_t v = 0;
        for (size_t i = 0; i < s.size(); ++i) v = v << 8 | s[i];
        return v;
    }
    constexpr uint64_t get_le(size_t n) {
        std::span<Byte> s = take(n);
        uint64_t v = 0;
        for (size_t i = s.size(); i-- > 0;) v = v << 8 | s[i];
        return v;
    }
    constexpr bool put_be(uint64_t v, size_t n) {
        std::span<Byte> s = take(n);
        for (size_t i = s.size(); i-- > 0; v >>= 8) s[i] = uint8_t(v);
        return ok();
    }
    constexpr bool put_le(uint64_t v, size_t n) {
        std::span<Byte> s = take(n);
        for (size_t i = 0; i < s.size(); ++i, v >>= 8) s[i] = uint8_t(v);
        return ok();
    }

    std::span<Byte> buf_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// Reads received frames, packets and stored images.
using frame_reader = byte_cursor<const uint8_t>;
// Builds frames, packets and stored images; it can read back what it holds.
using frame_writer = byte_cursor<uint8_t>;
