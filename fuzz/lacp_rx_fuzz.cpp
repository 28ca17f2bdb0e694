// The Slow Protocols receive path of link aggregation: a frame as the port
// abstraction layer hands it over (from the destination address on, tag
// removed) to the manager's receive handler, on a port that runs LACP (the
// LACPDU goes through the event queue to the receive machine) or on one
// that does not (a marker is answered at once). The first byte picks the
// port. The manager runs on two ports without a switch: what it sends
// finds no unit and is freed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/board_info.h"
#include "protocols/framework/pdep.h"
#include "protocols/framework/timerapi.h"
#include "protocols/lacp/lam_internal.h"

namespace {

PalHandlerNode registered{};

// Two port records, LACP running on port 0, as the start-up and the
// enable leave them (the port abstraction layer stood aside).
void set_up() {
    board_info.uport_count = 2;
    board_info.gig_port_count = 0;
    FE_TimerApiInit();
    g_lam.port_list_lock = FE_PdepLockCreate("LamPortListLock");
    g_lam.agg_list_lock = FE_PdepLockCreate("LamAggListLock");
    g_lam.event_lock = FE_PdepLockCreate("LamEventQLock");
    g_lam.count = 2;
    g_lam.ports = static_cast<LamPort**>(FE_PdepMalloc(2 * sizeof(LamPort*)));
    for (int i = 0; i < 2; ++i) {
        auto* p = static_cast<LamPort*>(FE_PdepMalloc(sizeof(LamPort)));
        std::memset(p, 0, sizeof *p);
        p->B_PortIndex = uint32_t(i);
        p->B_PortEnabled = p->B_PortDuplex = p->B_RxTxEnabled = 1;
        p->B_PortSpeed = 100;
        p->B_PortActorAdminKey = p->B_PortActorOperKey = p->B_PortPartnerAdminKey = p->B_PortPartnerOperKey = 1000;
        p->B_PortPriority = uint16_t(1001 + i);
        p->AggPortLock = FE_PdepLockCreate("AggPortLock");
        g_lam.ports[i] = p;
    }
    if (FL_LamCreateAggs(2) != 0 || FG_LaslInit() != 0) std::abort();
    FL_LacpEventQueueInit();
    g_lam.pal_recv = &registered;
    if (FG_LacpAllocPort(0) != 0) std::abort();
    g_lam.ports[0]->B_LacpEnabled = 1;
    FL_LacpPostEvent(0, EN_LACP_EV_BEGIN, 0);
    FG_LacpRunScheduler();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (set_up(), true);
    (void)ready;
    if (size < 1) return 0;
    const int port = data[0] & 1;
    // Exactly the bytes the frame brought: a read past them is caught.
    std::vector<uint8_t> frame(data + 1, data + size);
    PalFrame f{frame.data(), uint16_t(frame.size() > 0xFFFF ? 0xFFFF : frame.size()), 0, frame.data(), 0,
               PAL_KIND_SLOW_PROTOCOLS};
    FL_ApalRcvHandler(port, &f, nullptr);
    // The receive machine's own reading of the same bytes.
    LacpduView v;
    if (FL_LacpParseLacpdu(LacpPdu{frame.data(), frame.size()}, &v)) FL_LacpValidateLacpdu(v);
    return 0;
}
