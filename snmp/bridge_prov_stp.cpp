// Handler of the spanning-tree bridge MIB module dot1dStp: reads and sets
// the RSTP engine (bridge 0; RSTP port p is user port p). The engine works
// in seconds; the MIB in hundredths, which the module converts on write.
#include <cstring>

#include "protocols/stp/rstp.h"
#include "snmp/bridge_prov.h"
#include "snmp/bridge_prov_internal.h"

namespace {

bool running() { return FE_Rstp_IsEnabled() == 1; }

// Adapts the engine's getters, which write through a pointer, to plain expressions. Their result
// is not looked at: a getter that writes nothing yields 0.
uint16_t get16(int (*fn)(uint16_t*)) {
    uint16_t v = 0;
    fn(&v);
    return v;
}

// Serves the bridge reads that snmpprov_dot1dstp_request does not answer itself. The status is
// fetched once, up front; the version and the transmit hold count are settled before its absence
// matters.
unsigned bridge_item(snmpprov_bridge_request* r) {
    RstpBridgeStatus st{};
    const bool have = FE_Rstp_GetBridgeParam(0, &st) == 0;
    switch (r->item) {
        case BR_STP_VERSION: r->value = int16_t(get16(FE_Rstp_GetForceVersion)); return 0;
        case BR_STP_TX_HOLD_COUNT: return bridge_fail(r);
        default: break;
    }
    if (!have) {
        // Without a bridge status the root id is still filled in as eight zero octets with length
        // 8, although the answer is a failure. Other items get the cleared value of bridge_fail.
        if (r->item == BR_STP_DESIGNATED_ROOT) {
            std::memset(r->octets, 0, 8);
            r->value = 8;
            return 1;
        }
        return bridge_fail(r);
    }
    switch (r->item) {
        // The engine's seconds become the MIB's hundredths; a maximum age of 20 is answered as
        // 2000.
        case BR_STP_TIME_SINCE_TC: r->value = int32_t(st.time_since_tc * 100); return 0;
        case BR_STP_TOP_CHANGES: r->value = int32_t(st.tc_count); return 0;
        case BR_STP_ROOT_COST: r->value = int32_t(st.root_path_cost); return 0;
        // The port id is two octets, high one first, with the port number in the low 12 bits and
        // the priority above them: 0x80 0x05 gives 0x8005, and the mask leaves 5.
        case BR_STP_ROOT_PORT: r->value = ((st.root_port_id[0] << 8) | st.root_port_id[1]) & 0x0fff; return 0;
        case BR_STP_MAX_AGE: r->value = int32_t(st.root_max_age * 100); return 0;
        case BR_STP_HELLO: r->value = int32_t(st.root_hello_time * 100); return 0;
        case BR_STP_FORWARD_DELAY: r->value = int32_t(st.root_forward_delay * 100); return 0;
        case BR_STP_DESIGNATED_ROOT:
            std::memcpy(r->octets, st.root_id, 8);
            r->value = 8;
            return 0;
        case BR_STP_HOLD_TIME: return bridge_fail(r);
        case BR_STP_PATH_COST_DEFAULT: r->value = 1; return 0;
        default: return 0;
    }
}

// A bridge time (seconds) checked against the other two: 2 (hello + 1) <=
// max age <= 2 (forward delay - 1).
unsigned times_set(snmpprov_bridge_request* r) {
    if (!running()) return bridge_fail(r);
    // Starts from the three times now in force and replaces just the one being written, so the
    // check sees the set as it would be afterwards.
    int m = get16(FE_Rstp_GetBridgeMaxAge), h = get16(FE_Rstp_GetBridgeHelloTime),
        f = get16(FE_Rstp_GetBridgeForwardDelay);
    int (*apply)(int) = nullptr;
    switch (r->item) {
        case BR_STP_BRIDGE_MAX_AGE: m = r->value, apply = FE_Rstp_SetBridgeMaxAge; break;
        case BR_STP_BRIDGE_HELLO: h = r->value, apply = FE_Rstp_SetBridgeHelloTime; break;
        default: f = r->value, apply = FE_Rstp_SetBridgeForwardDelay; break;
    }
    // With hello 2, maximum age 20 and forward delay 15 this reads 6 <= 20 <= 28. Raising the
    // maximum age to 30 fails until the forward delay is at least 16, so a manager changing
    // several times has to send them in a workable order.
    if (!(2 * h + 2 <= m && m <= 2 * f - 2)) return bridge_fail(r);
    return apply(r->value) == 0 ? 0 : bridge_fail(r);
}

// Values arrive in the engine's units, times already in seconds. The result also decides whether
// the caller saves the configuration. Priority and times need a running engine; the version is
// passed on without that check.
unsigned bridge_set(snmpprov_bridge_request* r) {
    switch (r->item) {
        case BR_STP_PRIORITY:
            if (!running() || FE_Rstp_SetBridgePriority(r->value) != 0) return bridge_fail(r);
            return 0;
        case BR_STP_BRIDGE_MAX_AGE:
        case BR_STP_BRIDGE_HELLO:
        case BR_STP_BRIDGE_FORWARD_DELAY: return times_set(r);
        case BR_STP_VERSION: return FE_Rstp_SetForceVersion(r->value) == 0 ? 0 : bridge_fail(r);
        case BR_STP_TX_HOLD_COUNT: return bridge_fail(r);
        case BR_STP_PATH_COST_DEFAULT: return 0;
        default: return bridge_fail(r);
    }
}

// Reads one port setting by its engine item number. As in get16, the call's result is dropped and
// a value that was not written comes back as 0.
int port_param(int port, int item) {
    int v = 0;
    FE_Rstp_GetPortParam(port, &v, item);
    return v;
}

// Works in stages: the range check on the port, then writes, then reads that need no port status,
// then substitutes for a missing status, and last the reads taken from the status. A new item
// belongs in the stage that matches what it depends on.
unsigned port_item(snmpprov_bridge_request* r) {
    const int port = r->index;
    if (port < 1 || port > bridge_port_count()) return bridge_fail(r);
    RstpPortStatus st{};
    const bool have = FE_Rstp_GetPortInfo(0, port, &st) == 0;
    const bool set = r->op == 1;
    unsigned rc = 0;
    if (set) {
        switch (r->item) {
            // The only write that also requires the port's status to be available.
            case BR_STP_PORT_PRIORITY: rc = have && FE_Rstp_SetPortPriority(port, r->value) == 0 ? 0 : 1; break;
            // The MIB's 1 and 2 become the engine's 1 and 0; the read below turns them back. The
            // same holds for the administrative edge flag, while the point-to-point setting passes
            // unconverted in both directions.
            case BR_STP_PORT_ENABLE: rc = FE_Rstp_SetPortEnable(port, r->value == 1 ? 1 : 0) == 0 ? 0 : 1; break;
            case BR_STP_PORT_PATH_COST:
            case BR_STP_PORT_ADMIN_PATH_COST: rc = FE_Rstp_SetPortPathCost(port, r->value) == 0 ? 0 : 1; break;
            // Only the value 1 starts a migration check, and only its failure fails the request;
            // other values succeed and do nothing.
            case BR_STP_PORT_MIGRATION: rc = r->value == 1 && FE_Rstp_McheckPort(0, port) != 0 ? 1 : 0; break;
            case BR_STP_PORT_ADMIN_EDGE: rc = FE_Rstp_SetPortAdminEdge(port, r->value == 1 ? 1 : 0) == 0 ? 0 : 1; break;
            case BR_STP_PORT_ADMIN_P2P: rc = FE_Rstp_SetPortAdminP2P(port, r->value) == 0 ? 0 : 1; break;
            default: rc = 1; break;
        }
        return rc ? bridge_fail(r) : 0;
    }
    // These items come from the port's settings or are constant, so they are answered even when
    // the engine gave no status.
    switch (r->item) {
        case BR_STP_PORT: r->value = port; return 0;
        case BR_STP_PORT_ENABLE: {
            int enable = 0;
            if (FE_Rstp_GetPortEnable(port, &enable) != 0) return bridge_fail(r);
            r->value = enable ? 1 : 2;
            return 0;
        }
        // Writing 1 triggers an action and leaves no state behind, so a read answers 2, false.
        case BR_STP_PORT_MIGRATION: r->value = 2; return 0;
        case BR_STP_PORT_ADMIN_EDGE: r->value = port_param(port, RSTP_ITEM_ADMIN_EDGE) ? 1 : 2; return 0;
        case BR_STP_PORT_ADMIN_P2P: r->value = port_param(port, RSTP_ITEM_ADMIN_P2P); return 0;
        case BR_STP_PORT_ADMIN_PATH_COST: r->value = port_param(port, RSTP_ITEM_ADMIN_PATH_COST); return 0;
        default: break;
    }
    if (!have) {
        switch (r->item) {
            // Without a status the port counts as disabled, which is 1 in the BRIDGE-MIB.
            case BR_STP_PORT_STATE: r->value = 1; return 0;
            case BR_STP_PORT_DESIGNATED_ROOT:
            case BR_STP_PORT_DESIGNATED_BRIDGE:
            case BR_STP_PORT_DESIGNATED_PORT:
                // Eight octets are cleared for all three ids; value gives the length that counts,
                // 2 for a port id and 8 for a root or bridge id.
                std::memset(r->octets, 0, 8);
                r->value = r->item == BR_STP_PORT_DESIGNATED_PORT ? 2 : 8;
                return 0;
            default: return bridge_fail(r);
        }
    }
    switch (r->item) {
        case BR_STP_PORT_PRIORITY: r->value = port_param(port, RSTP_ITEM_PRIORITY); return 0;
        case BR_STP_PORT_STATE:
            // Translates the engine's state numbers to the BRIDGE-MIB's. The MIB's listening
            // state, 3, is never answered.
            switch (st.state) {
                case 2: r->value = 4; break;  // learning
                case 3: r->value = 5; break;  // forwarding
                case 4: r->value = 2; break;  // discarding: blocking
                default: r->value = 1; break;  // not enabled
            }
            return 0;
        // The port's contribution to the root path cost: the cost in use,
        // also when the administrative one is 0 (automatic).
        case BR_STP_PORT_PATH_COST: r->value = int32_t(st.path_cost); return 0;
        case BR_STP_PORT_FORWARD_TRANSITIONS: r->value = 0; return 0;
        case BR_STP_PORT_DESIGNATED_ROOT:
            std::memcpy(r->octets, st.designated_root, 8);
            r->value = 8;
            return 0;
        case BR_STP_PORT_DESIGNATED_COST: r->value = int32_t(st.designated_cost); return 0;
        case BR_STP_PORT_DESIGNATED_BRIDGE:
            std::memcpy(r->octets, st.designated_bridge, 8);
            r->value = 8;
            return 0;
        case BR_STP_PORT_DESIGNATED_PORT:
            std::memcpy(r->octets, st.designated_port, 2);
            r->value = 2;
            return 0;
        case BR_STP_PORT_OPER_EDGE: r->value = st.oper_edge == 1 ? 1 : 2; return 0;
        case BR_STP_PORT_OPER_P2P: r->value = st.oper_p2p == 1 ? 1 : 2; return 0;
        default: return 0;
    }
}

}  // namespace

unsigned snmpprov_dot1dstp_request(snmpprov_bridge_request* r) {
    // The item numbering carries the dispatch: bridge items lie below BR_STP_PORT, port items from
    // there to BR_STP_PORT_ADMIN_PATH_COST. A new code outside these bounds would answer 0 without
    // reaching a handler.
    if (r->item < BR_STP_PROTOCOL_SPEC || r->item > BR_STP_PORT_ADMIN_PATH_COST) return 0;
    unsigned rc;
    if (r->item >= BR_STP_PORT) {
        rc = port_item(r);
    } else if (r->op == 1) {
        rc = bridge_set(r);
    } else {
        switch (r->item) {
            case BR_STP_PROTOCOL_SPEC: r->value = 3; return 0;
            case BR_STP_PRIORITY: r->value = get16(FE_Rstp_GetBridgePriority); return 0;
            // Reads scale up to hundredths here, whereas writes of the same items arrive in
            // seconds: 20 is read as 2000 but written as 20.
            case BR_STP_BRIDGE_MAX_AGE: r->value = get16(FE_Rstp_GetBridgeMaxAge) * 100; return 0;
            case BR_STP_BRIDGE_HELLO: r->value = get16(FE_Rstp_GetBridgeHelloTime) * 100; return 0;
            case BR_STP_BRIDGE_FORWARD_DELAY: r->value = get16(FE_Rstp_GetBridgeForwardDelay) * 100; return 0;
            default: return bridge_item(r);
        }
    }
    // Saved only after a write that succeeded; a refused one leaves the stored configuration
    // alone.
    if (rc == 0 && r->op == 1) bridge_save("rstpconf");
    return rc;
}
