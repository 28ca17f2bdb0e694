// The MST configuration digest: HMAC-MD5 over the VID-to-MSTID table.
#include <cstring>

#include "core/helpers.h"
#include "core/md5.h"
#include "protocols/stp/mstp_engine.h"

// The configuration digest signature key of IEEE Std 802.1Q-2003, 13.7.
const uint8_t MSTP_DIGEST_KEY[16] = {0x13, 0xAC, 0x06, 0xA6, 0x2E, 0x47, 0xFD, 0x51,
                                     0xF9, 0x5D, 0x2B, 0xA2, 0x43, 0xCD, 0x03, 0x46};

namespace {

enum : int { VID_COUNT = 4096 };
// Only meaningful during a digest computation.
uint8_t digest_table[VID_COUNT * 2];

// Every VLAN's entry holds its tree's MSTID, most significant octet first; a
// later instance overwrites an earlier one.
void FL_SetMstIdToVid(uint8_t* table) {
    for (int k = 0; k <= VG_MstiCount; ++k) {
        const uint16_t mstid = VG_MstpBridge.instTable[k].mstid;
        for (int v = 1; v <= MSTP_VID_LAST; ++v) {
            if (!bitmap_test(VG_MstpBridge.instVlans[k], v)) continue;
            table[2 * v] = uint8_t(mstid >> 8);
            table[2 * v + 1] = uint8_t(mstid);
        }
    }
}

}  // namespace

void FE_SetConfigDigest(uint8_t digest[16]) {
    std::memset(digest_table, 0, sizeof digest_table);
    FL_SetMstIdToVid(digest_table);
    hmac_md5(digest_table, sizeof digest_table, MSTP_DIGEST_KEY, sizeof MSTP_DIGEST_KEY, digest);
}
