// Bounded reading and writing of byte buffers for the simulator's frame,
// descriptor and image code. Every get and put checks the span first and
// fails (answers false, moves nothing, changes nothing) rather than step
// past its end, so a short or hostile frame can never make the model read
// or write outside the buffer it was given.
//
// The model keeps this copy of its own: it must not share code with the
// firmware it checks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace sim {

namespace bytes_detail {
// Unsigned value of `n` bytes (1-8) at `p`, most or least significant first.
inline uint64_t load(const uint8_t* p, unsigned n, bool big) {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[big ? i : n - 1 - i]) << (8 * (n - 1 - i));
    return v;
}
inline void store(uint8_t* p, unsigned n, bool big, uint64_t v) {
    for (unsigned i = 0; i < n; ++i) p[big ? n - 1 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace bytes_detail

// A read cursor over a span. Offsets are from the start of the span.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t len) : data_(data), len_(data ? len : 0) {}
    explicit ByteReader(std::span<const uint8_t> s) : ByteReader(s.data(), s.size()) {}

    size_t size() const { return len_; }
    size_t pos() const { return pos_; }
    size_t left() const { return len_ - pos_; }
    const uint8_t* data() const { return data_; }

    // Moves to `at` (at most the end); false and unmoved beyond it.
    [[nodiscard]] bool seek(size_t at) {
        if (at > len_) return false;
        pos_ = at;
        return true;
    }
    [[nodiscard]] bool skip(size_t n) { return n <= left() && seek(pos_ + n); }

    [[nodiscard]] bool u8(uint8_t& v) { return get(v, 1, true); }
    [[nodiscard]] bool be16(uint16_t& v) { return get(v, 2, true); }
    [[nodiscard]] bool be32(uint32_t& v) { return get(v, 4, true); }
    [[nodiscard]] bool be48(uint64_t& v) { return get(v, 6, true); }  // a MAC address
    [[nodiscard]] bool le16(uint16_t& v) { return get(v, 2, false); }
    [[nodiscard]] bool le32(uint32_t& v) { return get(v, 4, false); }
    [[nodiscard]] bool bytes(uint8_t* dst, size_t n) {
        if (n > left()) return false;
        if (n) std::memcpy(dst, data_ + pos_, n);
        pos_ += n;
        return true;
    }
private:
    template <typename T>
    bool get(T& v, unsigned n, bool big) {
        if (n > left()) return false;
        v = static_cast<T>(bytes_detail::load(data_ + pos_, n, big));
        pos_ += n;
        return true;
    }

    const uint8_t* data_ = nullptr;
    size_t len_ = 0, pos_ = 0;
};

// A write cursor over a span of writable bytes.
class ByteWriter {
public:
    ByteWriter(uint8_t* data, size_t len) : data_(data), len_(data ? len : 0) {}
    explicit ByteWriter(std::span<uint8_t> s) : ByteWriter(s.data(), s.size()) {}

    size_t size() const { return len_; }
    size_t pos() const { return pos_; }
    size_t left() const { return len_ - pos_; }

    [[nodiscard]] bool seek(size_t at) {
        if (at > len_) return false;
        pos_ = at;
        return true;
    }
    [[nodiscard]] bool skip(size_t n) { return n <= left() && seek(pos_ + n); }

    [[nodiscard]] bool u8(uint8_t v) { return put(v, 1, true); }
    [[nodiscard]] bool be16(uint16_t v) { return put(v, 2, true); }
    [[nodiscard]] bool be32(uint32_t v) { return put(v, 4, true); }
    [[nodiscard]] bool be48(uint64_t v) { return put(v, 6, true); }
    [[nodiscard]] bool le16(uint16_t v) { return put(v, 2, false); }
    [[nodiscard]] bool le32(uint32_t v) { return put(v, 4, false); }
    [[nodiscard]] bool bytes(const uint8_t* src, size_t n) {
        if (n > left()) return false;
        if (n) std::memcpy(data_ + pos_, src, n);
        pos_ += n;
        return true;
    }

private:
    bool put(uint64_t v, unsigned n, bool big) {
        if (n > left()) return false;
        bytes_detail::store(data_ + pos_, n, big, v);
        pos_ += n;
        return true;
    }

    uint8_t* data_;
    size_t len_, pos_ = 0;
};

}  // namespace sim
