// The "robo" dispatch table: the BCM5324's implementation of every operation.
#include "switchapi/auth.h"
#include "switchapi/cosq.h"
#include "switchapi/dispatch.h"
#include "switchapi/eav.h"
#include "switchapi/init.h"
#include "switchapi/l2.h"
#include "switchapi/link.h"
#include "switchapi/mcast.h"
#include "switchapi/mirror.h"
#include "switchapi/pkt.h"
#include "switchapi/port.h"
#include "switchapi/rate.h"
#include "switchapi/rx.h"
#include "switchapi/stat.h"
#include "switchapi/stg.h"
#include "switchapi/switch_control.h"
#include "switchapi/trunk.h"
#include "switchapi/tx.h"
#include "switchapi/vlan.h"

// Builds the "robo" table by expanding the slot list into one function pointer per operation, and
// publishes it in the list that bcm_attach searches by name.
int bcm_robo_attach_hook(int unit, const char* subtype);
int bcm_robo_detach_hook(int unit);

namespace {

// Erases the signature for storage. A call is valid only after casting back to the same type, as
// BCM_DISPATCH does.
template <typename F>
bcm_op_t op(F f) {
    return reinterpret_cast<bcm_op_t>(f);
}

bcm_dispatch_t build_robo() {
    bcm_dispatch_t d{};
    d.name = "robo";
    // Attach and detach are set by hand, outside the slot list expansion.
    d.op[BCM_SLOT_attach] = op(&bcm_robo_attach_hook);
    d.op[BCM_SLOT_detach] = op(&bcm_robo_detach_hook);
#define BCM_OP(slot, name, module) d.op[slot] = op(&bcm_robo_##name);
#define BCM_NA(slot, name) d.op[slot] = op(&bcm_robo_##name);
#define BCM_NA_TRACE(slot, name, flag, sep) d.op[slot] = op(&bcm_robo_##name);
#include "switchapi/dispatch_slots.h"
#undef BCM_OP
#undef BCM_NA
#undef BCM_NA_TRACE
    return d;
}

}  // namespace

const bcm_dispatch_t bcm_robo_dispatch = build_robo();

// The null entry ends the search loop in bcm_attach.
const bcm_dispatch_t* const bcm_dispatch_list[] = {&bcm_robo_dispatch, nullptr};
