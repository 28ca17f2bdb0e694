// The RSTP receive path on a running engine: the BPDU taken out of a frame
// to the bridge group address (its length field checked against the frame)
// and handed to the engine's validation and state machines on an enabled
// port. Input: as bpdu_rx (two bytes of packet length, then the frame).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/board_info.h"
#include "managers/trunkmgr.h"
#include "protocols/framework/proto_sup.h"
#include "protocols/framework/timerapi.h"
#include "protocols/stp/rstp_data.h"

namespace {

bool engine_started() {
    board_info.uport_count = 26;
    board_info.gig_port_count = 2;
    board_info.max_trunk_groups = 3;
    for (int u = 1; u <= 26; ++u) board_info.uport_map[u] = u <= 24 ? u - 1 : u;
    trunkmgr_init();
    FE_ProtoSupDeviceDbInit(26);
    if (wpTimerInit() != 0) return false;
    // The module start without its settings load (no settings store here).
    if (wpMutexCreate(&rstp_bridge().B_lock) != 0) return false;
    if (FE_Rstp_BridgeInit(26) != 0) return false;
    for (int p = 1; p <= 3; ++p) FL_RstpSetPortLink(0, 1, p);
    // The ports take BPDUs: a Disabled role would ignore every one.
    return rstp_port(1).B_role == RSTP_ROLE_DESIGNATED;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = engine_started();
    if (!ready) std::abort();
    if (size < 2) return 0;
    std::vector<uint8_t> frame(data + 2, data + size);
    RstpFrame rec;
    if (!FL_RstpFrameBpdu(frame.data(), frame.size(), &rec)) return 0;
    if (rec.length == 0) return 0;
    // The BPDU lies inside the frame, whatever its length field said.
    if (rec.bpdu < frame.data() || rec.bpdu + rec.length > frame.data() + frame.size()) std::abort();
    const int port = 1 + int(size % 3);
    const int rv = FE_Rstp_RecvBpdu(0, port, &rec);
    if (rv != RSTP_OK && rv != RSTP_E_DISCARDED) std::abort();
    return 0;
}
