// Spanning-tree BPDU layouts.
#include "protocols/framework/bpdu.h"

#include <algorithm>
#include <cstring>

#include "protocols/framework/pdep.h"

// Translates between the bpdu_fields structure and the bytes of spanning-tree BPDUs. On receive,
// bpdu_frame_extract cuts the BPDU out of an Ethernet frame, and bpdu_decode classifies it through
// sort_bpdu before reading its fields. On send, bpdu_send sizes a frame with bpdu_length and fills
// it with bpdu_encode. Nothing is kept between calls. The length function, the writer and the
// reader describe the same layouts, so a layout change has to be made in all three.
int bpdu_length(const bpdu_fields& f) {
    switch (f.kind) {
        case BPDU_TCN: return BPDU_LEN_TCN;
        case BPDU_CONFIG: return BPDU_LEN_CONFIG;
        case BPDU_RST: return BPDU_LEN_RST;
        case BPDU_MST: return BPDU_LEN_MST + BPDU_LEN_MSTI * std::clamp(f.msti_count, 0, BPDU_MSTI_MAX);
        default: return 0;
    }
}

// The layout follows f.kind, while version and type go out as given, so the caller must set the
// three to agree. Each shorter kind is a prefix of the longer ones, hence the early returns after
// 4, 35 and 36 bytes.
bool bpdu_encode(const bpdu_fields& f, frame_writer& w) {
    if (f.kind == BPDU_DISCARD) return false;
    w.put_be16(0);
    w.put_u8(f.version);
    w.put_u8(f.type);
    if (f.kind == BPDU_TCN) return w.ok();
    w.put_u8(f.flags);
    w.put_bytes(f.root_id, 8);
    w.put_be32(f.root_path_cost);
    w.put_bytes(f.bridge_id, 8);
    w.put_be16(f.port_id);
    w.put_be16(f.message_age);
    w.put_be16(f.max_age);
    w.put_be16(f.hello_time);
    w.put_be16(f.forward_delay);
    if (f.kind == BPDU_CONFIG) return w.ok();
    w.put_u8(0);  // version 1 length
    if (f.kind == BPDU_RST) return w.ok();
    const int n = std::clamp(f.msti_count, 0, BPDU_MSTI_MAX);
    // The 64 counts the fixed part behind this field: selector 1, name 32, revision 2, digest 16,
    // path cost 4, bridge ID 8 and hops 1. Two MSTI messages give 64 + 2 * 16 = 96.
    w.put_be16(uint16_t(64 + BPDU_LEN_MSTI * n));
    w.put_u8(f.format_selector);
    uint8_t name[32] = {};  // NUL-padded, all 32 bytes usable
    std::memcpy(name, f.config_name, strnlen(f.config_name, sizeof name));
    w.put_bytes(name, sizeof name);
    w.put_be16(f.revision);
    w.put_bytes(f.digest, 16);
    w.put_be32(f.internal_root_path_cost);
    w.put_bytes(f.cist_bridge_id, 8);
    w.put_u8(f.remaining_hops);
    for (int i = 0; i < n; ++i) {
        const bpdu_msti& m = f.msti[i];
        w.put_u8(m.flags);
        w.put_bytes(m.regional_root, 8);
        w.put_be32(m.internal_root_path_cost);
        w.put_u8(m.bridge_priority);
        w.put_u8(m.port_priority);
        w.put_u8(m.remaining_hops);
    }
    return w.ok();
}

namespace {

bpdu_kind sort_bpdu(uint16_t proto, uint8_t version, uint8_t type, size_t len, frame_reader mst) {
    if (proto != 0) return BPDU_DISCARD;
    if (type == BPDU_TYPE_TCN) return len >= BPDU_LEN_TCN ? BPDU_TCN : BPDU_DISCARD;
    if (type == BPDU_TYPE_CONFIG) return len >= BPDU_LEN_CONFIG ? BPDU_CONFIG : BPDU_DISCARD;
    if (type != BPDU_TYPE_RST) return BPDU_DISCARD;
    if (version == 2) return len >= BPDU_LEN_RST ? BPDU_RST : BPDU_DISCARD;
    if (version < 3) return BPDU_DISCARD;
    if (len < BPDU_LEN_RST) return BPDU_DISCARD;
    // From version 3 on, a BPDU of 36 to 101 bytes is too short for the MST part and is taken as
    // an RST.
    if (len < BPDU_LEN_MST) return BPDU_RST;
    mst.seek(35);
    const uint8_t v1_len = mst.get_u8();
    const uint16_t v3_len = mst.get_be16();
    // Undoes the encoder's 64 + 16 * n: 96 gives n = 2, which then needs 102 + 32 = 134 bytes. The
    // checks below keep n within 0 to 15, and bpdu_decode relies on that when it fills the msti
    // array.
    const int n = (int(v3_len) - 64) / BPDU_LEN_MSTI;
    if (v1_len != 0 || v3_len < 64 || (v3_len - 64) % BPDU_LEN_MSTI != 0 || n > BPDU_MSTI_MAX ||
        size_t(BPDU_LEN_MST + BPDU_LEN_MSTI * n) > len)
        return BPDU_DISCARD;
    return BPDU_MST;
}

}  // namespace

bpdu_kind bpdu_decode(std::span<const uint8_t> bpdu, bpdu_fields* out) {
    *out = bpdu_fields{};
    frame_reader r(bpdu);
    const uint16_t proto = r.get_be16();
    out->version = r.get_u8();
    out->type = r.get_u8();
    if (!r.ok()) return BPDU_DISCARD;
    out->kind = sort_bpdu(proto, out->version, out->type, bpdu.size(), frame_reader(bpdu));
    if (out->kind == BPDU_DISCARD || out->kind == BPDU_TCN) return out->kind;
    out->flags = r.get_u8();
    r.get_bytes(out->root_id, 8);
    out->root_path_cost = r.get_be32();
    r.get_bytes(out->bridge_id, 8);
    out->port_id = r.get_be16();
    out->message_age = r.get_be16();
    out->max_age = r.get_be16();
    out->hello_time = r.get_be16();
    out->forward_delay = r.get_be16();
    if (out->kind == BPDU_MST) {
        r.skip(1);
        out->msti_count = (r.get_be16() - 64) / BPDU_LEN_MSTI;
        out->format_selector = r.get_u8();
        r.get_bytes(out->config_name, 32);
        // All 32 name bytes may be in use, so the terminator takes the 33rd.
        out->config_name[32] = '\0';
        out->revision = r.get_be16();
        r.get_bytes(out->digest, 16);
        out->internal_root_path_cost = r.get_be32();
        r.get_bytes(out->cist_bridge_id, 8);
        out->remaining_hops = r.get_u8();
        for (int i = 0; i < out->msti_count; ++i) {
            bpdu_msti& m = out->msti[i];
            m.flags = r.get_u8();
            r.get_bytes(m.regional_root, 8);
            m.internal_root_path_cost = r.get_be32();
            m.bridge_priority = r.get_u8();
            m.port_priority = r.get_u8();
            m.remaining_hops = r.get_u8();
        }
    }
    if (!r.ok()) out->kind = BPDU_DISCARD;
    return out->kind;
}

// Taking the smaller length drops Ethernet padding: a Configuration BPDU in a 60-byte untagged
// frame has length field 38, so 35 of the 43 bytes behind the LLC header are returned. On false,
// *bpdu is left unchanged.
bool bpdu_frame_extract(std::span<const uint8_t> frame, std::span<const uint8_t>* bpdu) {
    frame_reader r(frame);
    uint8_t dst[6];
    r.get_bytes(dst, 6);
    r.seek(12);
    // A copy looks ahead, so r stays at the length field when there is no tag.
    frame_reader tag = r;
    if (tag.get_be16() == 0x8100) r.skip(4);
    const uint16_t field = r.get_be16();
    r.skip(3);  // LLC: not examined
    if (!r.ok() || std::memcmp(dst, BPDU_GROUP_MAC, 6) != 0 || field < 7) return false;
    *bpdu = r.take(std::min<size_t>(field - 3, r.remaining()));
    return true;
}

int bpdu_send(int uport, const bpdu_fields& f) {
    const int len = bpdu_length(f);
    FrameInfo info{};
    bcm_pkt_t* pkt = FE_PdepAllocFrame(&info, uport, len, PDEP_FRAME_LLC);
    if (pkt == nullptr) return BPDU_E_NO_FRAME;
    std::memcpy(info.dst, BPDU_GROUP_MAC, 6);
    FE_PdepGetPortMac(0, 0, info.src);
    // The writer is bounded by bpdu_length, so a longer encoding needs a larger result there too.
    frame_writer w(info.payload, size_t(len));
    bpdu_encode(f, w);
    FE_PdepSendFrame(&info, PDEP_SAP_STP, pkt);
    return 0;
}
