// The LLDP receive path: a received LLDP frame through the receive
// callback's parse of its header (read with the frame cursor), then its
// LLDPDU through the receive machine of one port: validation, the TLV
// readers, the MSAP comparison with the stored neighbour and the remote
// table. The first byte picks whether the port's neighbour is removed
// first (link up again), so both inserts and updates are reached. The agent
// runs on one port without its threads: what it queues is flushed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/cursor.h"
#include "fuzz/lldp_one_port.h"
#include "protocols/framework/timerapi.h"
#include "protocols/lldp/lldp_internal.h"

namespace {

void set_up() { lldpfuzz::one_port_set_up(false); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (set_up(), true);
    (void)ready;
    if (size < 1) return 0;
    if (data[0] & 1) FG_LLDP_RxStateMachine(0, LLDP_EV_PORTSTATE_CHANGE, 1, 0);
    // The frame's header as the receive callback reads it: a tag moves the
    // LLDPDU by four bytes.
    frame_reader r(data + 1, size - 1);
    r.skip(12);
    uint16_t type = r.get_be16();
    if (type == 0x8100) {
        r.skip(2);
        type = r.get_be16();
    }
    if (!r.ok() || type != LLDP_ETHERTYPE) return 0;
    // Exactly the LLDPDU's bytes, on the heap as the event carries them: a
    // read past them is caught.
    const std::span<const uint8_t> rest = r.rest();
    if (rest.size() <= 2) return 0;
    auto* copy = static_cast<uint8_t*>(FG_LLDP_Alloc(rest.size()));
    std::memcpy(copy, rest.data(), rest.size());
    FG_LLDP_RxStateMachine(0, LLDP_EV_RXFRAME, reinterpret_cast<uintptr_t>(copy), uint32_t(rest.size()));
    FG_LLDP_Free(copy);
    FG_LLDP_QueueFlush(&lldp.EventQueue);
    FG_LLDP_QueueFlush(&lldp.NotifyQueue);
    return 0;
}
