#include "sim/ports/offload.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#include "sim/bytes.h"

namespace sim {

namespace {

constexpr uint16_t kTypeIpv4 = 0x0800, kTypeIpv6 = 0x86DD;
constexpr uint8_t kProtoTcp = 6, kProtoUdp = 17;
constexpr size_t kTagAt = 12, kTagLen = 4;
constexpr uint8_t kTcpFin = 0x01, kTcpPsh = 0x08, kTcpCwr = 0x80;

// Ones' complement sum of `s` as 16-bit big-endian words (an odd last byte
// padded with zero), added to `sum`; not folded.
uint64_t add_sum(std::span<const uint8_t> s, uint64_t sum) {
    size_t i = 0;
    for (; i + 1 < s.size(); i += 2) sum += (uint32_t(s[i]) << 8) | s[i + 1];
    if (i < s.size()) sum += uint32_t(s[i]) << 8;
    return sum;
}
uint16_t fold(uint64_t sum) {
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(sum);
}
// The transport checksum field for the ones' complement sum `sum`. A result
// of 0 goes out as 0xFFFF, the same number in ones' complement: in a UDP
// datagram 0 says "no checksum" (over IPv6 the receiver then drops it), and
// TCP takes either form.
uint16_t transport_checksum(uint64_t sum) {
    const uint16_t c = static_cast<uint16_t>(~fold(sum));
    return c == 0 ? 0xFFFF : c;
}

// Puts `tag` back behind the source address of the frame of `len` bytes at
// `f` (`room` writable); answers the new length, 0 when it does not fit.
size_t put_tag(uint8_t* f, size_t len, size_t room, const OffloadTag& tag) {
    if (!tag.valid) return len;
    if (len < kTagAt || room < len + kTagLen) return 0;
    std::memmove(f + kTagAt + kTagLen, f + kTagAt, len - kTagAt);
    ByteWriter w(f, len + kTagLen);
    return w.seek(kTagAt) && w.be16(tag.tpid) && w.be16(tag.tci) ? len + kTagLen : 0;
}

// Finishes a checksum the sender left to the hardware: the ones' complement
// sum from `start` to the end (the pseudo-header's sum already stands in
// the field), stored at start + offset.
bool complete_checksum(uint8_t* f, size_t len, size_t start, size_t offset) {
    if (start > len || offset + 2 > len - start) return false;
    ByteWriter w(f + start, len - start);
    return w.seek(offset) && w.be16(transport_checksum(add_sum({f + start, len - start}, 0)));
}

// Where the headers of a GSO frame lie.
struct Layout {
    size_t l3 = 0, l4 = 0, end = 0;  // network header, transport header, first payload byte
    bool v6 = false;
    uint8_t proto = 0;
    uint16_t ip_id = 0;
    uint32_t seq = 0;  // TCP
    uint8_t tcp_flags = 0;
};

// Reads the headers of a GSO frame of type `type` (kGsoTcpV4, kGsoTcpV6 or
// kGsoUdpL4). Tags still in the frame (the inner one of two, or one the
// kernel left in) are stepped over; IPv6 extension headers lie between the
// fixed header and the checksum start the sender gave.
bool parse_gso(const VnetHeader& vh, uint8_t type, const uint8_t* f, size_t len, Layout* lo) {
    ByteReader r(f, len);
    uint16_t ethertype = 0;
    if (!(r.skip(12) && r.be16(ethertype))) return false;
    for (int tags = 0; ethertype == 0x8100 || ethertype == 0x88A8 || ethertype == 0x9100; ++tags)
        if (tags == 2 || !(r.skip(2) && r.be16(ethertype))) return false;
    lo->l3 = r.pos();
    uint8_t vihl = 0;
    if (!r.u8(vihl)) return false;
    if (ethertype == kTypeIpv4 && vihl >> 4 == 4 && (vihl & 0x0F) >= 5) {
        uint16_t frag = 0;
        lo->l4 = lo->l3 + 4u * (vihl & 0x0F);
        if (!(r.seek(lo->l3 + 4) && r.be16(lo->ip_id) && r.be16(frag) && r.skip(1) && r.u8(lo->proto))) return false;
        if (frag & 0x3FFF) return false;  // a fragment has no transport header to cut by
    } else if (ethertype == kTypeIpv6 && vihl >> 4 == 6) {
        lo->v6 = true;
        lo->l4 = lo->l3 + 40;
        if (!(r.seek(lo->l3 + 6) && r.u8(lo->proto))) return false;
        if ((vh.flags & kVnetNeedsCsum) && vh.csum_start > lo->l4) {
            lo->l4 = vh.csum_start;
            lo->proto = type == kGsoUdpL4 ? kProtoUdp : kProtoTcp;
        }
    } else {
        return false;
    }
    const bool want_v6 = type == kGsoTcpV6;
    if (type != kGsoUdpL4 && lo->v6 != want_v6) return false;
    if (lo->proto != (type == kGsoUdpL4 ? kProtoUdp : kProtoTcp)) return false;
    if ((vh.flags & kVnetNeedsCsum) && vh.csum_start != lo->l4) return false;
    if (lo->proto == kProtoTcp) {
        uint8_t off = 0;
        if (!(r.seek(lo->l4 + 4) && r.be32(lo->seq) && r.skip(4) && r.u8(off) && r.u8(lo->tcp_flags))) return false;
        if (off >> 4 < 5) return false;
        lo->end = lo->l4 + 4u * (off >> 4);
    } else {
        lo->end = lo->l4 + 8;
    }
    return lo->end <= len;
}

// Fixes the headers of segment `i` of `count` (`seg` of `len` bytes, the
// payload `off` bytes into the frame's): lengths, IPv4 identification and
// checksum, TCP sequence and flags, transport checksum.
bool finish_segment(const Layout& lo, uint8_t* seg, size_t len, size_t i, size_t count, size_t off) {
    ByteWriter w(seg, len);
    const size_t l4_len = len - lo.l4;
    if (lo.v6) {
        if (!(w.seek(lo.l3 + 4) && w.be16(static_cast<uint16_t>(len - lo.l3 - 40)))) return false;
    } else {
        if (!(w.seek(lo.l3 + 2) && w.be16(static_cast<uint16_t>(len - lo.l3)) &&
              w.be16(static_cast<uint16_t>(lo.ip_id + i)) && w.seek(lo.l3 + 10) && w.be16(0)))
            return false;
        const uint16_t hsum = static_cast<uint16_t>(~fold(add_sum({seg + lo.l3, lo.l4 - lo.l3}, 0)));
        if (!(w.seek(lo.l3 + 10) && w.be16(hsum))) return false;
    }
    size_t csum_at = lo.l4 + 6;
    if (lo.proto == kProtoTcp) {
        uint8_t flags = lo.tcp_flags;
        if (i != 0) flags &= static_cast<uint8_t>(~kTcpCwr);
        if (i + 1 != count) flags &= static_cast<uint8_t>(~(kTcpFin | kTcpPsh));
        if (!(w.seek(lo.l4 + 4) && w.be32(static_cast<uint32_t>(lo.seq + off)) && w.seek(lo.l4 + 13) && w.u8(flags)))
            return false;
        csum_at = lo.l4 + 16;
    } else if (!(w.seek(lo.l4 + 4) && w.be16(static_cast<uint16_t>(l4_len)))) {
        return false;
    }
    if (!(w.seek(csum_at) && w.be16(0))) return false;
    // Pseudo-header: addresses, protocol and transport length.
    uint64_t sum = lo.v6 ? add_sum({seg + lo.l3 + 8, 32}, 0) : add_sum({seg + lo.l3 + 12, 8}, 0);
    sum += lo.proto + (l4_len >> 16) + (l4_len & 0xFFFF);
    return w.seek(csum_at) && w.be16(transport_checksum(add_sum({seg + lo.l4, l4_len}, sum)));
}

size_t hand_on(uint8_t* f, size_t len, size_t room, const OffloadTag& tag, OffloadSink sink, void* ctx) {
    len = put_tag(f, len, room, tag);
    if (len == 0) return 0;
    sink(ctx, f, len);
    return 1;
}

}  // namespace

bool vnet_header_read(const uint8_t* p, size_t len, VnetHeader* out) {
    ByteReader r(p, len);
    VnetHeader h;
    const bool little = std::endian::native == std::endian::little;
    auto host16 = [&](uint16_t& v) { return little ? r.le16(v) : r.be16(v); };
    if (!(r.u8(h.flags) && r.u8(h.gso_type) && host16(h.hdr_len) && host16(h.gso_size) && host16(h.csum_start) &&
          host16(h.csum_offset)))
        return false;
    *out = h;
    return true;
}

size_t offload_frames(const VnetHeader& vh, uint8_t* f, size_t len, size_t room, const OffloadTag& tag,
                      OffloadSink sink, void* ctx) {
    if (!f || room < len) return 0;
    const uint8_t type = vh.gso_type & static_cast<uint8_t>(~kGsoEcn);
    if (type == kGsoNone) {
        if ((vh.flags & kVnetNeedsCsum) && !complete_checksum(f, len, vh.csum_start, vh.csum_offset)) return 0;
        return hand_on(f, len, room, tag, sink, ctx);
    }
    if (type != kGsoTcpV4 && type != kGsoTcpV6 && type != kGsoUdpL4) return 0;
    Layout lo;
    if (vh.gso_size == 0 || !parse_gso(vh, type, f, len, &lo)) return 0;
    const size_t payload = len - lo.end, mss = vh.gso_size;
    const size_t count = payload == 0 ? 1 : (payload + mss - 1) / mss;
    if (lo.end + std::min(mss, payload) > kOffloadSegmentMax) {
        // No wire takes such segments: the chip sees (and drops) the frame.
        if ((vh.flags & kVnetNeedsCsum) && !complete_checksum(f, len, vh.csum_start, vh.csum_offset)) return 0;
        return hand_on(f, len, room, tag, sink, ctx);
    }
    // Each segment is built behind kTagLen spare bytes, so that the tag goes
    // back in by moving the addresses alone.
    static thread_local std::array<uint8_t, kTagLen + kOffloadSegmentMax> buf;
    size_t handed = 0;
    for (size_t i = 0, off = 0; i < count; ++i, off += mss) {
        const size_t chunk = std::min(mss, payload - off);
        uint8_t* seg = buf.data() + kTagLen;
        const size_t seg_len = lo.end + chunk;
        std::memcpy(seg, f, lo.end);
        std::memcpy(seg + lo.end, f + lo.end + off, chunk);
        if (!finish_segment(lo, seg, seg_len, i, count, off)) return handed;
        uint8_t* frame = seg;
        size_t frame_len = seg_len;
        if (tag.valid) {
            std::memmove(buf.data(), seg, kTagAt);
            frame = buf.data();
            ByteWriter w(frame, seg_len + kTagLen);
            if (!(w.seek(kTagAt) && w.be16(tag.tpid) && w.be16(tag.tci))) return handed;
            frame_len += kTagLen;
        }
        sink(ctx, frame, frame_len);
        ++handed;
    }
    return handed;
}

}  // namespace sim
