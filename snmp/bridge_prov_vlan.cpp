// Handler of the Q-BRIDGE-MIB VLAN module dot1qVlan: the VLAN table through
// the VLAN manager and the ports' VLAN settings.
#include <cstring>

#include "managers/vlanmgr.h"
#include "snmp/bridge_prov.h"
#include "snmp/bridge_prov_internal.h"

unsigned snmpprov_dot1qvlan_request(snmpprov_bridge_request* r) {
    switch (r->item) {
        case BR_VLAN_VID_AT: {
            const int vid = r->index >= 0 && r->index < vyx_vlanmgr_count_get() ? vyx_vlanmgr_index_vid_get(r->index)
                                                                                : VLANMGR_VID_FREE;
            r->value = vid;
            return vid == VLANMGR_VID_FREE ? 1 : 0;
        }
        case BR_VLAN_COUNT: r->value = vyx_vlanmgr_count_get(); return 0;
        default: return 0;
    }
}
