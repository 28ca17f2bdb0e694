// Frame check sequence of a frame held in a DMA descriptor vector; the
// switch API's packet transmit appends it after the frame.
#include <array>

#include "chip/dma.h"
#include "chip/et_soc.h"
#include "core/cursor.h"

namespace {

// Reflected IEEE 802.3 CRC-32 (polynomial 0xEDB88320).
constexpr std::array<uint32_t, 256> make_table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = make_table();

constexpr int kTagPos = 12;    // after the two MAC addresses
constexpr int kTagBytes = ET_SOC_MGMT_TAG_BYTES;  // EtherType and the 32-bit tag

}  // namespace

uint32_t soc_robo_frame_crc(const dv_t* dv, int skip_tag) {
    if (!dv || dv->dv_vcnt <= 0 || !dv->dv_dcb) return 0;
    uint32_t crc = 0xFFFFFFFFu;
    long pos = 0;  // frame bytes counted so far
    for (int d = 0; d < dv->dv_vcnt && d < dv->dv_cnt; ++d) {
        const dcb_t& dcb = dv->dv_dcb[d];
        if (!dcb.addr) continue;
        const uint8_t* b = dcb.addr;
        int len = dcb.len;
        int i = 0;
        while (i < len) {
            // The tag is skipped only when all of its bytes are in this buffer.
            if (skip_tag && pos == kTagPos && i + kTagBytes <= len &&
                frame_reader(b + i, size_t(len - i)).get_be16() == ET_SOC_MGMT_ETHERTYPE) {
                i += kTagBytes;
                continue;
            }
            crc = (crc >> 8) ^ kCrcTable[(crc ^ b[i]) & 0xFF];
            ++pos;
            ++i;
        }
    }
    return ~crc;
}
