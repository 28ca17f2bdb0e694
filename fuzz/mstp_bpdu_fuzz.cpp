// The MSTP engine's receive path before its machines: the acceptance test
// and the decoder over a received BPDU, then recording its messages and
// judging them. The first byte picks the receiving port and the number of
// MSTIs in use; the rest is the BPDU, held in a buffer of exactly its size.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocols/stp/mstp_engine.h"

namespace {

constexpr int kPorts = 4;

void engine_once() {
    static bool ready = false;
    if (ready) return;
    const uint8_t mac[6] = {0x00, 0x10, 0x18, 0x00, 0x00, 0x01};
    if (FG_MstpAllocPorts(kPorts) != nullptr) std::abort();
    FG_MstpBridgeDefaults(mac);
    ready = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    engine_once();
    FG_MstpPortDefaults();
    VG_MstiCount = uint8_t((data[0] >> 2) % (MSTP_MSTI_MAX + 1));
    for (int k = 1; k <= VG_MstiCount; ++k) VG_MstpBridge.instTable[k].mstid = uint16_t(k);
    const std::vector<uint8_t> bpdu(data + 1, data + size);
    MstpEvent ev{EN_EV_BPDU, uint16_t(data[0] % kPorts), uint16_t(data[0] % kPorts), 0, uint16_t(bpdu.size()), nullptr};

    const int kind = FE_MstpValidateBPDU(bpdu, &ev);
    if (kind < EN_BPDU_CONFIG || kind > EN_BPDU_DISCARD) std::abort();
    if (kind == EN_BPDU_DISCARD) return 0;
    MstpRcvdMsti msti[BPDU_MSTI_MAX];
    MstpRcvdBpdu rec{};
    rec.msti = msti;
    if (FE_MstpGetCopyRcvdBpdu(&rec, bpdu, kind) != 0) return 0;
    // Every decoded MSTI message lies inside the BPDU.
    if (rec.mstiDecoded < 0 || rec.mstiDecoded > BPDU_MSTI_MAX ||
        (rec.mstiDecoded > 0 && size_t(BPDU_LEN_MST + BPDU_LEN_MSTI * rec.mstiDecoded) > bpdu.size()))
        std::abort();
    FE_MstpUpdtBpduVersion(kind, ev.port);
    if (kind == EN_BPDU_TCN) return 0;
    PG_PortMstp[ev.port].rcvdInternal = uint32_t(FE_MstpFromSameRegion(rec, ev.port));
    FE_MstpSetRcvdMsg(rec, kind, &ev);
    for (int k = 0; k <= VG_MstiCount; ++k) {
        ev.B_InstNum = uint16_t(k);
        if (k == 0) FE_MstpRcvInfoCist(&ev);
        else FE_MstpRcvInfoMsti(&ev);
    }
    return 0;
}
