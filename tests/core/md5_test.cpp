/*
 * Checks MD5 and HMAC-MD5 by comparing digests as lowercase hex text, so a mismatch prints
 * readably. Known answers cover whole messages through init, one update and final, and keyed
 * digests through hmac_md5. A second test feeds the same bytes in pieces of several sizes and
 * takes its expected value from OpenSSL, and a third drives md5_transform directly, with padding
 * done by hand. Each digest starts from a fresh context or state, so no case depends on another.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/md5.h"

namespace {

// High nibble first, so 0xd4 gives "d4"; the expected strings must be lowercase too, as the
// comparison is exact.
std::string hex(const uint8_t* d, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[d[i] >> 4];
        s += digits[d[i] & 0xf];
    }
    return s;
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string md5_of(const std::string& s) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, bytes(s), s.size());
    uint8_t d[16];
    md5_final(d, &ctx);
    return hex(d, 16);
}

TEST(Md5, Rfc1321TestSuite) {
    struct Case {
        std::string in;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(md5_of(c.in), c.digest) << c.in;
}

// The fixed seed makes a failure repeatable.
TEST(Md5, PiecesAndLengthsMatchAnIndependentDigest) {
    std::mt19937 rng(1);
    std::vector<uint8_t> data(1000);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    // Lengths sit on both sides of the padding limits: 55 bytes plus the 0x80 byte and the 8-byte
    // bit count fill one 64-byte block exactly, while 56 spill into a second; 119 and 120 do the
    // same one block later.
    for (size_t len : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 500, 1000}) {
        uint8_t want[16];
        unsigned int n = 0;
        ASSERT_EQ(EVP_Digest(data.data(), len, want, &n, EVP_md5(), nullptr), 1);
        // Pieces just under, at and over a block exercise the carrying of partial blocks between
        // updates; 1000 passes everything at once.
        for (size_t piece : {1, 63, 64, 65, 1000}) {
            md5_ctx ctx;
            md5_init(&ctx);
            // For length 0 this makes no update call, so final must work straight after init.
            for (size_t off = 0; off < len; off += piece)
                md5_update(&ctx, data.data() + off, std::min(piece, len - off));
            uint8_t got[16];
            md5_final(got, &ctx);
            EXPECT_EQ(hex(got, 16), hex(want, 16)) << len << " in pieces of " << piece;
        }
    }
}

TEST(Md5, TransformIsTheCompressionFunction) {
    // One padded block of "abc" through the bare compression function.
    uint8_t block[64] = {'a', 'b', 'c', 0x80};
    block[56] = 24;  // bit count
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    md5_transform(state, block);
    uint8_t d[16];
    // The digest is each state word with its low byte first: 0x98500190 gives 90 01 50 98.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) d[4 * i + k] = static_cast<uint8_t>(state[i] >> (8 * k));
    EXPECT_EQ(hex(d, 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(HmacMd5, Rfc2202TestCases) {
    std::string k4;
    // Bytes 0x01 to 0x19, a 25-byte key.
    for (int i = 1; i <= 25; ++i) k4 += static_cast<char>(i);
    struct Case {
        std::string key, data;
        const char* digest;
    } cases[] = {
        {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {k4, std::string(50, '\xcd'), "697eaf0aca3a3aea3a75164746ffaa79"},
        {std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    for (const auto& c : cases) {
        uint8_t d[16];
        // Data comes before key here; the 80-byte keys exceed the 64-byte block and so are hashed
        // first.
        hmac_md5(bytes(c.data), c.data.size(), bytes(c.key), c.key.size(), d);
        EXPECT_EQ(hex(d, 16), c.digest) << c.data;
    }
}

}  // namespace
