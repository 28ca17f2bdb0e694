// Handlers of the P-BRIDGE-MIB modules: dot1dExtBase, dot1dGarp and
// dot1dGmrp answer fixed values (the switch runs neither GARP nor GMRP) and
// accept their checked writes without changing anything; dot1dPriority
// reads and sets default priorities and the class-of-service queues, which
// are not saved.
#include <cstring>

#include "lport/bcmx_auth_cosq.h"
#include "lport/bcmx_port_prop.h"
#include "snmp/bridge_prov.h"
#include "snmp/bridge_prov_internal.h"

// Fixed answers in the block's value field. Writes leave before the switch, so they report success
// with the block untouched. An item code the switch does not list also answers 0 and keeps the
// value the block came in with.
unsigned snmpprov_dot1dextbase_request(snmpprov_bridge_request* r) {
    if (r->op == 1) return 0;  // items 9 and 10: accepted, nothing changes
    switch (r->item) {
        case BR_EXT_CAPABILITIES: r->value = 0x52; return 0;
        case BR_EXT_TRAFFIC_CLASSES_ENABLED: r->value = 1; return 0;
        case BR_EXT_GMRP_STATUS: r->value = 2; return 0;
        case BR_EXT_PORT_CAPABILITIES: r->value = 0x07; return 0;
        default: return 0;
    }
}

unsigned snmpprov_dot1dgarp_request(snmpprov_bridge_request* r) {
    if (r->op == 1) return 0;
    switch (r->item) {
        // Constant timer values in hundredths of a second, the unit of the MIB's GARP timers: 20
        // is 0.2 s.
        case BR_GARP_JOIN: r->value = 20; return 0;
        case BR_GARP_LEAVE: r->value = 60; return 0;
        case BR_GARP_LEAVE_ALL: r->value = 1000; return 0;
        default: return 0;
    }
}

unsigned snmpprov_dot1dgmrp_request(snmpprov_bridge_request* r) {
    if (r->op == 1) return 0;
    switch (r->item) {
        case BR_GMRP_STATUS: r->value = 2; return 0;
        case BR_GMRP_FAILED: r->value = 0; return 0;
        case BR_GMRP_LAST_ORIGIN:
            // An octet answer carries its length in value. The six octets are cleared because the
            // block is reused between requests and could still hold an earlier answer.
            std::memset(r->octets, 0, 6);
            r->value = 6;
            return 0;
        default: return 0;
    }
}

// Unlike the three handlers above, this one passes writes on to the switch. A failed call goes
// through bridge_fail, so a caller never sees a half-filled value with a failure status.
unsigned snmpprov_dot1dpriority_request(snmpprov_bridge_request* r) {
    const bool set = r->op == 1;
    switch (r->item) {
        case BR_PRIO_DEFAULT_USER: {
            bcmx_lport_t lp;
            // The index is a user port here; a port without a logical port fails for reads and
            // writes alike, before the switch is touched.
            if (!bridge_lport(r->index, &lp)) return bridge_fail(r);
            if (set) return bcmx_port_untagged_priority_set(lp, r->value) == 0 ? 0 : bridge_fail(r);
            int prio = 0;
            if (bcmx_port_untagged_priority_get(lp, &prio) != 0) return bridge_fail(r);
            r->value = prio;
            return 0;
        }
        case BR_PRIO_NUM_CLASSES: {
            if (set) return bcmx_cosq_config_set(r->value) == 0 ? 0 : bridge_fail(r);
            int numq = 0;
            if (bcmx_cosq_config_get(&numq) != 0) return bridge_fail(r);
            r->value = numq;
            return 0;
        }
        // The mapping is the identity: index 5 answers 5. Writes are accepted and dropped, so the
        // next read still shows the identity.
        case BR_PRIO_CLASS_PRIORITY:
            if (set) return 0;
            r->value = r->index;
            return 0;
        case BR_PRIO_CLASS: {
            // The index is a priority, 0 to 7, checked before either direction uses it; value
            // carries the queue.
            if (r->index < 0 || r->index > 7) return bridge_fail(r);
            if (set) return bcmx_cosq_mapping_set(r->index, r->value) == 0 ? 0 : bridge_fail(r);
            int q = 0;
            if (bcmx_cosq_mapping_get(r->index, &q) != 0) return bridge_fail(r);
            r->value = q;
            return 0;
        }
        default: return 0;
    }
}
