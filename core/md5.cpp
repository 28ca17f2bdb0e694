/*
 * Computes MD5 digests over input that arrives in pieces of any size, and a keyed digest built
 * from two such runs. A context goes through init, any number of updates, then final. Update
 * gathers bytes in a 64-byte buffer and hands each full block to the transform, which folds it
 * into the four state words. Final pads through update itself, writes the digest and clears the
 * context, so a context needs init again before reuse.
 */
#include "core/md5.h"

#include <cstring>

#include "core/cursor.h"

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n must stay within 1 to 31, since a shift by 32 is undefined; kShift holds 4 to 23.
uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

void md5_transform(uint32_t state[4], const uint8_t block[64]) {
    uint32_t x[16];
    frame_reader in(block, 64);
    for (uint32_t& w : x) w = in.get_le32();
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            // Each round visits all 16 words once in its own order: here i = 16, 17, 18 give words
            // 1, 6, 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kSine[i] + x[g], kShift[i]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void md5_init(md5_ctx* ctx) {
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->count[0] = ctx->count[1] = 0;
    std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

void md5_update(md5_ctx* ctx, const uint8_t* data, size_t len) {
    // Leaves before memcpy, so data may be null when len is 0.
    if (!len) return;
    size_t index = (ctx->count[0] >> 3) & 0x3f;
    // The sum is made in 64 bits so that a carry out of the low word reaches count[1].
    uint64_t bits = (static_cast<uint64_t>(ctx->count[1]) << 32 | ctx->count[0]) + (static_cast<uint64_t>(len) << 3);
    ctx->count[0] = static_cast<uint32_t>(bits);
    ctx->count[1] = static_cast<uint32_t>(bits >> 32);
    size_t room = 64 - index;
    size_t i = 0;
    if (len >= room) {
        std::memcpy(ctx->buffer + index, data, room);
        md5_transform(ctx->state, ctx->buffer);
        // Full blocks are hashed straight from data; with an empty buffer and len 130, i stops at
        // 128 and two bytes are buffered.
        for (i = room; i + 63 < len; i += 64) md5_transform(ctx->state, data + i);
        index = 0;
    }
    if (len > i) std::memcpy(ctx->buffer + index, data + i, len - i);
}

void md5_final(uint8_t digest[16], md5_ctx* ctx) {
    uint8_t bits[8];
    frame_writer length(bits);
    // The length is saved before padding, because md5_update counts the padding too.
    length.put_le32(ctx->count[0]);
    length.put_le32(ctx->count[1]);
    size_t index = (ctx->count[0] >> 3) & 0x3f;
    // Padding ends at byte 56 of a block, leaving 8 for the length: index 55 gives 1, while index
    // 56 gives 64, the most the padding array holds.
    size_t pad_len = index < 56 ? 56 - index : 120 - index;
    static const uint8_t padding[64] = {0x80};
    md5_update(ctx, padding, pad_len);
    md5_update(ctx, bits, 8);
    frame_writer out(digest, 16);
    for (uint32_t w : ctx->state) out.put_le32(w);
    // The context holds key-derived state for HMAC; leave nothing behind.
    std::memset(ctx, 0, sizeof *ctx);
}

void hmac_md5(const uint8_t* text, size_t text_len, const uint8_t* key, size_t key_len, uint8_t digest[16]) {
    uint8_t key_digest[16];
    // A key longer than one block is replaced by its digest; a shorter one is extended by the
    // zeros already in the pads.
    if (key_len > 64) {
        md5_ctx k;
        md5_init(&k);
        md5_update(&k, key, key_len);
        md5_final(key_digest, &k);
        key = key_digest;
        key_len = 16;
    }
    uint8_t ipad[64] = {};
    uint8_t opad[64] = {};
    if (key_len) {
        std::memcpy(ipad, key, key_len);
        std::memcpy(opad, key, key_len);
    }
    for (int i = 0; i < 64; ++i) {
        ipad[i] ^= 0x36;
        opad[i] ^= 0x5c;
    }
    md5_ctx ctx;
    uint8_t inner[16];
    md5_init(&ctx);
    md5_update(&ctx, ipad, 64);
    md5_update(&ctx, text, text_len);
    md5_final(inner, &ctx);
    // md5_final cleared ctx, so the outer pass must start with init.
    md5_init(&ctx);
    md5_update(&ctx, opad, 64);
    md5_update(&ctx, inner, 16);
    md5_final(digest, &ctx);
    std::memset(ipad, 0, sizeof ipad);
    std::memset(opad, 0, sizeof opad);
    std::memset(key_digest, 0, sizeof key_digest);
}
