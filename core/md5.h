// MD5 (RFC 1321) with its init/update/final context interface, and the keyed
// digest HMAC-MD5 (RFC 2104).
#pragma once
#include <cstddef>
#include <cstdint>

struct md5_ctx {
    uint32_t state[4];
    uint32_t count[2];  // bits, low word first
    uint8_t buffer[64];
};

constexpr size_t MD5_DIGEST_LEN = 16;

void md5_init(md5_ctx* ctx);
void md5_update(md5_ctx* ctx, const uint8_t* data, size_t len);
void md5_final(uint8_t digest[16], md5_ctx* ctx);
void md5_transform(uint32_t state[4], const uint8_t block[64]);
void hmac_md5(const uint8_t* text, size_t text_len, const uint8_t* key, size_t key_len, uint8_t digest[16]);
