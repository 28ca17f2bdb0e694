// TACACS+ packet codec: header and REPLY parsing, the MD5 pad and the body
// obfuscation. Everything here reads outside input through the cursor.
#include <cstring>

#include "core/cursor.h"
#include "core/md5.h"
#include "netservices/tacacs.h"

bool tac_header_parse(std::span<const uint8_t> bytes, tac_header* out) {
    frame_reader r(bytes);
    tac_header h{};
    h.version = r.get_u8();
    h.type = r.get_u8();
    h.seq = r.get_u8();
    h.flags = r.get_u8();
    h.session_id = r.get_be32();
    h.length = r.get_be32();
    // Only the major version nibble is compared: 0xc1 passes, 0xd0 does not.
    if (!r.ok() || (h.version & 0xf0) != (TAC_VERSION & 0xf0) || h.length > TAC_BODY_MAX) return false;
    *out = h;
    return true;
}

namespace {
// Copies a field of the reply into a terminated buffer, cut to its size.
void reply_text(std::span<const uint8_t> field, char (&out)[TAC_MSG_MAX]) {
    size_t n = std::min(field.size(), sizeof out - 1);
    std::memcpy(out, field.data(), n);
    out[n] = 0;
}
}  // namespace

bool tac_reply_parse(std::span<const uint8_t> body, tac_reply* out) {
    frame_reader r(body);
    uint8_t status = r.get_u8();
    uint8_t flags = r.get_u8();
    uint16_t msg_len = r.get_be16();
    uint16_t data_len = r.get_be16();
    std::span<const uint8_t> msg = r.take(msg_len);
    std::span<const uint8_t> data = r.take(data_len);
    // Lengths 5 and 0 need exactly 11 bytes; a body unmasked with the wrong key usually fails
    // here.
    if (!r.ok() || !r.at_end()) return false;
    out->status = status;
    out->flags = flags;
    reply_text(msg, out->server_msg);
    reply_text(data, out->data);
    return true;
}

void tac_md5_pad(uint32_t session_id, const char* key, uint8_t version, uint8_t seq, const uint8_t* prev,
                 uint8_t block[16]) {
    // Network byte order, whatever the host's.
    uint8_t id[4] = {uint8_t(session_id >> 24), uint8_t(session_id >> 16), uint8_t(session_id >> 8),
                     uint8_t(session_id)};
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, id, sizeof id);
    md5_update(&ctx, reinterpret_cast<const uint8_t*>(key), std::strlen(key));
    md5_update(&ctx, &version, 1);
    md5_update(&ctx, &seq, 1);
    if (prev) md5_update(&ctx, prev, 16);
    md5_final(block, &ctx);
}

void tac_crypt(const tac_header& h, std::span<uint8_t> body, const char* key) {
    uint8_t pad[16];
    for (size_t off = 0; off < body.size(); off += sizeof pad) {
        // `pad` is both previous block and output; this works because tac_md5_pad hashes `prev`
        // before md5_final overwrites `block`.
        tac_md5_pad(h.session_id, key, h.version, h.seq, off ? pad : nullptr, pad);
        // A 20-byte body uses only 4 bytes of its second pad.
        for (size_t i = 0; i < sizeof pad && off + i < body.size(); ++i) body[off + i] ^= pad[i];
    }
}
