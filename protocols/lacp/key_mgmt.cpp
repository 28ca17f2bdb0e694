// Operational keys: ports that may form one aggregate share a key, ports
// that may not get different ones, so selection never puts them together.
// A port that is down or runs no LACP carries its admin key.
//
// No port's AggPortLock is held while LamPortListLock or another port's
// lock is taken: the own fields are read first, the other ports walked,
// and the own lock taken again only to store the result.
#include <cstring>

#include "core/sal_appl.h"
#include "protocols/framework/xbcmx.h"
#include "protocols/lacp/lam_internal.h"
#include "switchapi/port.h"

namespace {

// What the compatibility test compares of one port, read under its lock.
struct KeyView {
    uint32_t index;
    uint16_t admin_key;
    uint32_t speed;
};

KeyView view_of(LamPort* p) {
    FE_PDEP_GUARD(p->AggPortLock);
    return KeyView{p->B_PortIndex, p->B_PortActorAdminKey, p->B_PortSpeed};
}

bool running(LamPort* p) {
    FE_PDEP_GUARD(p->AggPortLock);
    return p->B_PortEnabled && p->B_LacpEnabled;
}

bool untagged_of(uint32_t index, bcm_port_info_t* info) {
    *info = bcm_port_info_t{};
    info->action_mask = BCM_PORT_ATTR_UNTAG_PRI_MASK | BCM_PORT_ATTR_UNTAG_VLAN_MASK;
    return xbcmx_port_selective_get(int(index), info) >= 0;
}

struct VlanMaps {
    uint8_t members[512];
    uint8_t untagged[512];
};

}  // namespace

int FG_TmmPortsCompatible(LamPort* pa, LamPort* pb) {
    if (pa == nullptr || pb == nullptr) return 0;
    const KeyView a = view_of(pa), b = view_of(pb);
    if (a.admin_key != b.admin_key || a.speed != b.speed) return 0;
    bcm_port_info_t ia, ib;
    if (!untagged_of(a.index, &ia) || !untagged_of(b.index, &ib)) return 0;
    if (ia.untagged_priority != ib.untagged_priority || ia.untagged_vlan != ib.untagged_vlan) return 0;
    static thread_local VlanMaps va, vb;
    if (FE_PalGetPortVlans(int(a.index), va.members, va.untagged) == 0 &&
        FE_PalGetPortVlans(int(b.index), vb.members, vb.untagged) == 0) {
        if (std::memcmp(va.members, vb.members, 512) != 0 || std::memcmp(va.untagged, vb.untagged, 512) != 0) return 0;
    }
    return FL_LamPortIsGig(int(a.index)) == FL_LamPortIsGig(int(b.index)) ? 1 : 0;
}

uint16_t FG_KeyNewUnique() {
    uint32_t candidate = uint32_t(sal_rand()) % 65535u;
    for (int i = 0; i < g_lam.count;) {
        LamPort* p = FG_LamPort(i);
        bool clash = false;
        if (p) {
            FE_PDEP_GUARD(p->AggPortLock);
            clash = p->B_PortActorOperKey == candidate || p->B_PortActorAdminKey == candidate;
        }
        if (clash) {
            candidate = (candidate + 1) % 65536u;
            i = 0;
        } else {
            ++i;
        }
    }
    return uint16_t(candidate);
}

int FG_KeyUpdateOperKey(int port) {
    LamPort* p = FG_LamPort(port);
    if (p == nullptr) return LAM_E_BAD_PORT;
    {
        FE_PDEP_GUARD(p->AggPortLock);
        if (!p->B_PortEnabled || !p->B_LacpEnabled) {
            p->B_PortActorOperKey = p->B_PortActorAdminKey;
            return 0;
        }
    }
    for (int i = 0; i < g_lam.count; ++i) {
        if (i == port) continue;
        LamPort* q = FG_LamPort(i);
        if (q == nullptr || !running(q) || !FG_TmmPortsCompatible(p, q)) continue;
        uint16_t key;
        {
            FE_PDEP_GUARD(q->AggPortLock);
            key = q->B_PortActorOperKey;
        }
        FE_PDEP_GUARD(p->AggPortLock);
        p->B_PortActorOperKey = key;
        return 0;
    }
    const uint16_t key = FG_KeyNewUnique();
    FE_PDEP_GUARD(p->AggPortLock);
    p->B_PortActorOperKey = key;
    return 0;
}
