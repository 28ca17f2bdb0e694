// The RSTP state machines, the call queue that chains them and the 1 s
// tick. Every function here runs with the bridge lock held by the code that
// started the chain; nothing here locks.
#include <cstring>

#include "core/sal.h"
#include "lport/bcmx_l2.h"
#include "managers/trunkmgr.h"
#include "protocols/framework/bpdu.h"
#include "protocols/framework/pdep.h"
#include "protocols/framework/pdep_lock.h"
#include "protocols/stp/rstp_data.h"

namespace {

// Runs the RSTP machines, mostly as pairs of methods: one reads the flags and names the next state
// or -1, the other does the work of entering it. Machines influence each other through flags in
// RstpPort and through calls in an RstpCallQueue, which FL_RstpRunCallQueue drains while the
// machines it starts add more. Role Selection serves the whole bridge: it compares the ports'
// priority vectors and sets B_selected, without which Role Transitions starts no role change. Time
// comes from the tick, which counts the port timers down and queues a machine when one that
// matters to it reaches 0.
bool is_root_or_designated(const RstpPort& p) { return p.B_role == RSTP_ROLE_ROOT || p.B_role == RSTP_ROLE_DESIGNATED; }

// q is null in the B_begin runs of FL_RstpSetPortLink, where nothing is chained yet; the flags set
// there are picked up by the queued runs that follow.
void queue(RstpCallQueue* q, int port, int machine) {
    if (q) FL_RstpQueueCall(q, 0, 0, port, machine);
}

// The machine of every other enabled port: for a change of this port that
// other ports' conditions read (reRooted and allSynced read every port's
// rrWhile and synced; setSyncBridge and setReRootBridge write every port's
// sync and reRoot). Without it a port that may now act waits for its own
// next event, up to a hello or a tick later.
void queue_others(RstpCallQueue* q, int port, int machine) {
    if (q) FL_RstpQueueCall(q, 1, 0, port, machine);
}

// Message age increment: max age / 16 rounded to a whole second, at least
// one second.
uint16_t message_age_increment(uint16_t max_age) {
    // A max age of 20 s gives 1.25 s, which becomes 1 s; 30 s gives 1.875 s, which becomes 2 s.
    int secs = (max_age / 16 + RSTP_SECOND / 2) / RSTP_SECOND;
    if (secs < 1) secs = 1;
    return uint16_t(secs * RSTP_SECOND);
}

// Compares with the root chosen by the last role selection, so the answer is only as fresh as
// that.
bool is_root_bridge() {
    const RstpBridge& b = rstp_bridge();
    return std::memcmp(b.B_bridgeVars.B_bridgeId, b.B_bridgeVars.B_rootPriority.root_id, 8) == 0;
}

// portTimes := t, keeping a running fdWhile whole when the forward delay
// grows.
void set_port_times(RstpPort& p, const RstpTimes& t) {
    // With 5 s left and the delay going from 15 s to 20 s, 10 s are left; a shorter delay leaves
    // the timer as it is.
    if (p.B_fdWhile != 0 && t.forward_delay > p.B_portTimes.forward_delay)
        p.B_fdWhile = uint16_t(p.B_fdWhile + (t.forward_delay - p.B_portTimes.forward_delay));
    p.B_portTimes = t;
}

void flush(int port) {
    const int tid = trunkmgr_port_trunk_get(port);
    if (tid >= 0) bcmx_l2_addr_delete_by_trunk(tid, 0);
    else FE_PdepFlushPortFdb(0, port);
}

// Reloads tcWhile; when it starts (was 0) on a port that speaks RSTP, the
// news of the topology change is sent at once (newInfo; the caller queues
// Port Transmit) instead of with the next hello. True when so.
bool new_tc_while(int port) {
    RstpBridge& b = rstp_bridge();
    RstpPort& p = rstp_port(port);
    const bool starts = p.B_tcWhile == 0;
    // STP mode: the only flush of a topology change is when tcWhile starts;
    // without it stale addresses would black-hole traffic until they age.
    if (b.B_forceVersion == 0 && starts && !p.B_operEdge) flush(port);
    // Two hellos are enough on a point-to-point link where the port sends RSTP. Otherwise the
    // timer spans the root's max age plus forward delay, for example 20 s + 15 s = 35 s. A timer
    // that is already running is reloaded too, but raises no new message.
    if (p.B_operP2P == 1 && p.B_sendRSTP == 1) p.B_tcWhile = uint16_t(2 * b.B_bridgeHelloTime);
    else p.B_tcWhile = uint16_t(b.B_bridgeVars.B_rootTimes.max_age + b.B_bridgeVars.B_rootTimes.forward_delay);
    if (!starts || !p.B_sendRSTP) return false;
    p.B_newInfo = 1;
    return true;
}

void set_tc_prop_bridge(int port, RstpCallQueue* q) {
    RstpBridge& b = rstp_bridge();
    const RstpPort& p = rstp_port(port);
    if (p.B_stpPeer && p.B_rcvdTcn && !is_root_bridge()) return;
    RSTP_FOR_EACH_PORT(b, o) if (o != port) rstp_port(o).B_tcProp = 1;
    if (q) FL_RstpQueueCall(q, 1, 0, port, EN_SM_TCM);
}

// The asking port is left out, as it gets its own B_synced in PRT_ROOT_AGREED only after this has
// answered true.
bool all_synced(int port) {
    RstpBridge& b = rstp_bridge();
    RSTP_FOR_EACH_PORT(b, o) if (o != port && !rstp_port(o).B_synced) return false;
    return true;
}

// A former root port keeps its rrWhile until the timer runs out or the port is blocked or synced,
// so a new root port is held back from the rapid path until then.
bool re_rooted(int port) {
    RstpBridge& b = rstp_bridge();
    RSTP_FOR_EACH_PORT(b, o) if (o != port && rstp_port(o).B_rrWhile != 0) return false;
    return true;
}

// ---- Port Information helpers

int port_role_field(uint8_t flags) { return (flags & BPDU_F_ROLE_MASK) >> 2; }

// Sorts a message against what the port holds. Configuration BPDUs and RST BPDUs from a designated
// port (role 3) can be superior or repeated; an RST BPDU from a root port (role 2) counts only as
// the agreement to this port's own proposal on a point-to-point link.
int rcv_bpdu(const RstpPort& p, const RstpRxInfo& rx) {
    if (p.B_rcvdBpduType == RSTP_BPDU_TCN) return RSTP_MSG_OTHER;
    const int role = p.B_rcvdBpduType == RSTP_BPDU_RST ? port_role_field(rx.flags) : 0;
    if (p.B_rcvdBpduType == RSTP_BPDU_CONFIG || role == 3) {
        const int c = rstp_vec_cmp(p.B_msgPriority, p.B_portPriority);
        if (c < 0) return RSTP_MSG_SUPERIOR;
        // The same sender is the same bridge address and port number: a
        // bridge or port priority changed at run time must not make the
        // neighbour ignore it until the old information ages out.
        const bool same_sender =
            std::memcmp(p.B_msgPriority.designated_bridge + 2, p.B_portPriority.designated_bridge + 2, 6) == 0 &&
            (p.B_msgPriority.designated_port & 0x0FFF) == (p.B_portPriority.designated_port & 0x0FFF);
        const bool same_times = rstp_times_equal(p.B_msgTimes, p.B_portTimes);
        // From the same sender even a worse vector is superior, as it replaces what that sender
        // said before: a neighbour whose root path cost rises from 20000 to 40000 has to be
        // believed at once.
        if (same_sender && (c > 0 || !same_times)) return RSTP_MSG_SUPERIOR;
        if (c == 0 && same_times) return RSTP_MSG_REPEATED;
        return RSTP_MSG_OTHER;
    }
    if (role == 2)
        return p.B_operP2P && p.B_proposing && (rx.flags & BPDU_F_AGREEMENT) ? RSTP_MSG_CONFIRMED_ROOT : RSTP_MSG_OTHER;
    return RSTP_MSG_OTHER;
}

// The mask joins the proposal bit 0x02 with both role bits 0x0C, so only a designated port's
// proposal passes: flags 0x4E do, while 0x0A, with the root role, do not.
int record_proposed(const RstpPort& p, const RstpRxInfo& rx) {
    return p.B_rcvdBpduType == RSTP_BPDU_RST && (rx.flags & 0x0E) == 0x0E && p.B_operP2P ? 1 : 0;
}

void updt_rcvd_info_while(RstpPort& p) {
    const RstpTimes& t = p.B_portTimes;
    if (p.B_stpPeer) {
        p.B_rcvdInfoWhile = t.max_age > t.message_age ? uint16_t(t.max_age - t.message_age) : 0;
        return;
    }
    // The message is one hop older here than when it was sent. With max age 20 s and message age 1
    // s the age is 2 s and 18 s are left, so three hellos of 2 s win with 6 s. At message age 17 s
    // only 2 s are left, and at 19 s the information ends at once.
    const uint32_t age = uint32_t(t.message_age) + message_age_increment(t.max_age);
    if (age >= t.max_age) {
        p.B_rcvdInfoWhile = 0;
        return;
    }
    const uint32_t left = t.max_age - age, three_hellos = 3u * t.hello_time;
    p.B_rcvdInfoWhile = uint16_t(left < three_hellos ? left : three_hellos);
}

void set_tc_flags(int port, const RstpRxInfo& rx, RstpCallQueue* q) {
    RstpBridge& b = rstp_bridge();
    RstpPort& p = rstp_port(port);
    const bool tcn = p.B_rcvdBpduType == RSTP_BPDU_TCN;
    // A TCN carries no flags, so those in rx are not looked at.
    const uint8_t flags = tcn ? 0 : rx.flags;
    p.B_rcvdTcn = tcn ? 1 : 0;
    if (p.B_stpPeer && p.B_role == RSTP_ROLE_ROOT && p.B_infoIs == RSTP_INFO_RECEIVED) {
        RSTP_FOR_EACH_PORT(b, o) rstp_port(o).B_stpTc = rstp_port(o).B_tc = (flags & BPDU_F_TC) ? 1 : 0;
    }
    p.B_rcvdTc = (flags & BPDU_F_TC) ? 1 : 0;
    p.B_rcvdTcAck = (flags & BPDU_F_TCA) ? 1 : 0;
    queue(q, port, EN_SM_TCM);
}

// Performs the entry of one Port Information state. The flags it leaves decide what pim_next
// answers, so an entry has to clear the condition that led to it.
void pim_enter(int port, int state, const RstpRxInfo& rx, RstpCallQueue* q) {
    RstpBridge& b = rstp_bridge();
    RstpPort& p = rstp_port(port);
    p.B_pimState = state;
    switch (state) {
        case PIM_DISABLED:
            p.B_portPriority = p.B_designatedPriority;
            p.B_portTimes = p.B_designatedTimes;
            p.B_rcvdBpdu = p.B_rcvdRSTP = p.B_rcvdSTP = p.B_stpPeer = p.B_updtInfo = 0;
            p.B_proposing = p.B_agreed = p.B_proposed = 0;
            p.B_rcvdInfoWhile = 0;
            p.B_infoIs = RSTP_INFO_DISABLED;
            // The request for a new selection goes with clearing B_selected, which keeps this
            // port's role machine from acting on the old role until Role Selection has run.
            b.B_bridgeVars.B_reselect = 1;
            p.B_selected = 0;
            queue(q, port, EN_SM_PRS);
            break;
        case PIM_AGED:
            p.B_infoIs = RSTP_INFO_AGED;
            b.B_bridgeVars.B_reselect = 1;
            p.B_selected = 0;
            p.B_tc = p.B_stpTc = 1;
            queue(q, port, EN_SM_TCM);
            queue(q, port, EN_SM_PRS);
            break;
        case PIM_UPDATE:
            p.B_portPriority = p.B_designatedPriority;
            set_port_times(p, p.B_designatedTimes);
            // Agreement, sync and proposal were given for the old vector and lapse with it;
            // B_newInfo then has Port Transmit announce the new one.
            p.B_updtInfo = p.B_agreed = p.B_synced = p.B_proposed = p.B_proposing = 0;
            p.B_newInfo = 1;
            p.B_infoIs = RSTP_INFO_MINE;
            queue(q, port, EN_SM_PTX);
            queue(q, port, EN_SM_PRS);
            break;
        case PIM_CURRENT: break;
        case PIM_RECEIVE:
            // Classified before anything is stored, because the comparison needs the old
            // B_portPriority and B_portTimes, which PIM_SUPERIOR overwrites.
            p.B_rcvdMsg = rcv_bpdu(p, rx);
            if (p.B_stpPeer && p.B_role == RSTP_ROLE_DESIGNATED && is_root_bridge() && p.B_rcvdMsg == RSTP_MSG_SUPERIOR) {
                RSTP_FOR_EACH_PORT(b, o) {
                    RstpPort& op = rstp_port(o);
                    if (o == port) {
                        op.B_tc = op.B_stpTc = 1;
                    } else {
                        op.B_tcWhile = 0;
                        op.B_stpTc = 0;
                    }
                }
            }
            p.B_rcvdRSTP = p.B_rcvdBpduType == RSTP_BPDU_RST && b.B_forceVersion >= 2 ? 1 : 0;
            set_tc_flags(port, rx, q);
            // Marks the message as used, or PIM_CURRENT would receive it again without end.
            p.B_rcvdBpdu = 0;
            break;
        case PIM_AGREEMENT:
            // Lets the designated port learn and forward without waiting for fdWhile, which is why
            // Role Transitions is called next.
            p.B_agreed = 1;
            p.B_proposing = 0;
            queue(q, port, EN_SM_PRT);
            break;
        case PIM_REPEAT:
            p.B_proposed = record_proposed(p, rx);
            updt_rcvd_info_while(p);
            queue(q, port, EN_SM_PIM);
            queue(q, port, EN_SM_PRT);
            break;
        case PIM_SUPERIOR:
            p.B_portPriority = p.B_msgPriority;
            set_port_times(p, p.B_msgTimes);
            // Has to follow the copy of the message times, since it works out the ageing time from
            // B_portTimes.
            updt_rcvd_info_while(p);
            p.B_proposing = 0;
            p.B_proposed = record_proposed(p, rx);
            p.B_infoIs = RSTP_INFO_RECEIVED;
            b.B_bridgeVars.B_reselect = 1;
            p.B_selected = 0;
            p.B_stpTc = 0;
            RSTP_FOR_EACH_PORT(b, o) if (rstp_port(o).B_stpPeer) rstp_port(o).B_tcAck = 0;
            queue(q, port, EN_SM_PRS);
            queue(q, port, EN_SM_PRT);
            break;
        default: break;
    }
}

// Returns the state to enter next, or -1 to stay. It changes nothing itself, so it can be asked
// again after each entry.
int pim_next(const RstpPort& p) {
    switch (p.B_pimState) {
        case PIM_DISABLED:
            // Entering PIM_DISABLED again clears both flags, so a stray update or BPDU on a
            // disabled port is dropped in one turn.
            if (p.B_updtInfo || p.B_rcvdBpdu) return PIM_DISABLED;
            if (p.B_portEnabled) return PIM_AGED;
            return -1;
        case PIM_AGED: return p.B_selected && p.B_updtInfo ? PIM_UPDATE : -1;
        case PIM_UPDATE: return PIM_CURRENT;
        case PIM_CURRENT:
            if (p.B_selected && p.B_updtInfo) return PIM_UPDATE;
            // Only received information ages; the port's own has no such timer. A BPDU that is
            // waiting puts the ageing off, as it may renew the information.
            if (p.B_infoIs == RSTP_INFO_RECEIVED && p.B_rcvdInfoWhile == 0 && !p.B_updtInfo && !p.B_rcvdBpdu)
                return PIM_AGED;
            if (p.B_rcvdBpdu && !p.B_updtInfo) return PIM_RECEIVE;
            return -1;
        case PIM_RECEIVE:
            switch (p.B_rcvdMsg) {
                case RSTP_MSG_SUPERIOR: return PIM_SUPERIOR;
                case RSTP_MSG_REPEATED: return PIM_REPEAT;
                case RSTP_MSG_CONFIRMED_ROOT: return PIM_AGREEMENT;
                default: return PIM_CURRENT;
            }
        case PIM_AGREEMENT:
        case PIM_REPEAT:
        case PIM_SUPERIOR: return PIM_CURRENT;
        default: return -1;
    }
}

// ---- Role selection

void updt_roles_bridge() {
    // Four passes over the ports: the root path vectors, the best of them, the designated vectors
    // built from the outcome, and each port's role. Each pass reads what the earlier ones wrote,
    // so their order is fixed.
    RstpBridge& b = rstp_bridge();
    RstpBridgeVars& v = b.B_bridgeVars;
    // Skips the two priority bytes and compares by address alone, so a vector sent before this
    // bridge's priority changed is still known as its own.
    const uint8_t* own_mac = v.B_bridgeId + 2;
    RSTP_FOR_EACH_PORT(b, n) {
        RstpPort& p = rstp_port(n);
        // A vector that names this bridge as root or designated bridge is
        // never a root candidate.
        if (p.B_infoIs == RSTP_INFO_RECEIVED && std::memcmp(p.B_portPriority.root_id + 2, own_mac, 6) != 0 &&
            std::memcmp(p.B_portPriority.designated_bridge + 2, own_mac, 6) != 0) {
            p.B_rootPathPriority = p.B_portPriority;
            // A sum below its first operand has wrapped: 0xFFFFFFF0 + 0x20 gives 0x10. The cost is
            // then pinned at the maximum, or the dearest path would look like the cheapest.
            const uint32_t sum = p.B_portPriority.root_path_cost + p.B_portPathCost;
            p.B_rootPathPriority.root_path_cost = sum < p.B_portPriority.root_path_cost ? 0xFFFFFFFFu : sum;
        } else {
            // All ones sorts behind any real vector, so a port that is no candidate loses the
            // search below.
            std::memset(&p.B_rootPathPriority, 0xFF, sizeof p.B_rootPathPriority);
        }
    }
    int best = 0;
    RSTP_FOR_EACH_PORT(b, n) {
        if (best == 0 || rstp_vec_cmp(rstp_port(n).B_rootPathPriority, rstp_port(best).B_rootPathPriority) < 0) best = n;
    }
    // The best port must also beat the bridge's own vector. If it does not, this bridge is the
    // root: it offers its own times and has no root port, shown by id 0.
    if (best != 0 && rstp_vec_cmp(rstp_port(best).B_rootPathPriority, v.B_bridgePriority) < 0) {
        const RstpPort& bp = rstp_port(best);
        v.B_rootPriority = bp.B_rootPathPriority;
        v.B_rootTimes = bp.B_portTimes;
        v.B_rootTimes.message_age = uint16_t(v.B_rootTimes.message_age + message_age_increment(bp.B_portTimes.max_age));
        v.B_rootPortId = bp.B_portId;
    } else {
        v.B_rootPriority = v.B_bridgePriority;
        v.B_rootTimes = v.B_bridgeTimes;
        v.B_rootPortId = 0;
    }
    RSTP_FOR_EACH_PORT(b, n) {
        RstpPort& p = rstp_port(n);
        // Builds what each port would announce as designated port. The ports differ only in the
        // port id, which settles ties between two ports on one segment.
        std::memcpy(p.B_designatedPriority.root_id, v.B_rootPriority.root_id, 8);
        p.B_designatedPriority.root_path_cost = v.B_rootPriority.root_path_cost;
        std::memcpy(p.B_designatedPriority.designated_bridge, v.B_bridgeId, 8);
        p.B_designatedPriority.designated_port = p.B_portId;
        p.B_designatedPriority.bridge_port = p.B_portId;
        p.B_designatedTimes = v.B_rootTimes;
    }
    RSTP_FOR_EACH_PORT(b, n) {
        RstpPort& p = rstp_port(n);
        switch (p.B_infoIs) {
            case RSTP_INFO_DISABLED: p.B_selectedRole = RSTP_ROLE_DISABLED; break;
            case RSTP_INFO_AGED:
                p.B_selectedRole = RSTP_ROLE_DESIGNATED;
                // Has Port Information replace the aged vector with the designated one in
                // PIM_UPDATE.
                p.B_updtInfo = 1;
                break;
            case RSTP_INFO_MINE:
                p.B_selectedRole = RSTP_ROLE_DESIGNATED;
                // An update is asked for only on a difference. PIM_UPDATE sets B_newInfo, so
                // asking each time would make the designated ports transmit after each selection.
                if (rstp_vec_cmp(p.B_portPriority, p.B_designatedPriority) != 0 ||
                    !rstp_times_equal(p.B_portTimes, p.B_designatedTimes))
                    p.B_updtInfo = 1;
                break;
            case RSTP_INFO_RECEIVED:
                // The neighbour's vector beats what this port would offer, so the neighbour stays
                // designated. This port is then the root port if it was chosen above, a backup if
                // the better vector comes from this same bridge, and an alternate otherwise.
                if (rstp_vec_cmp(p.B_designatedPriority, p.B_portPriority) > 0) {
                    if (p.B_portId == v.B_rootPortId) p.B_selectedRole = RSTP_ROLE_ROOT;
                    else if (std::memcmp(p.B_portPriority.designated_bridge, v.B_bridgeId, 8) == 0)
                        p.B_selectedRole = RSTP_ROLE_BACKUP;
                    else p.B_selectedRole = RSTP_ROLE_ALTERNATE;
                    p.B_updtInfo = 0;
                } else {
                    // The port offers something at least as good as it hears, so it takes over the
                    // segment and its received vector is replaced.
                    p.B_selectedRole = RSTP_ROLE_DESIGNATED;
                    p.B_updtInfo = 1;
                }
                break;
            default: break;
        }
    }
}

// ---- Role transitions

void prt_enter(int port, int state, RstpCallQueue* q) {
    RstpBridge& b = rstp_bridge();
    RstpPort& p = rstp_port(port);
    p.B_prtState = state;
    switch (state) {
        case PRT_INIT_PORT:
            p.B_role = p.B_selectedRole = RSTP_ROLE_DISABLED;
            b.B_bridgeVars.B_reselect = 1;
            // These start values hold a new port back: a sync is demanded, a re-root is pending
            // and fdWhile is full.
            p.B_synced = 0;
            p.B_sync = 1;
            rstp_set_reroot(p);
            p.B_rrWhile = b.B_bridgeFwdDelay;
            p.B_rbWhile = 0;
            p.B_fdWhile = p.B_portTimes.forward_delay;
            queue(q, port, EN_SM_PRS);
            break;
        case PRT_BLOCK_PORT:
            // Taking over the selected role here keeps prt_next from choosing this state again.
            p.B_role = p.B_selectedRole;
            p.B_learn = p.B_forward = 0;
            queue(q, port, EN_SM_PST);
            queue(q, port, EN_SM_TCM);
            break;
        case PRT_BLOCKED_PORT:
            p.B_fdWhile = p.B_portTimes.forward_delay;
            // A blocked port cannot be part of a loop, so it counts as in sync and no longer as a
            // recent root. Others may be waiting for just that in all_synced or re_rooted, hence
            // the call for them at the end.
            p.B_synced = 1;
            p.B_rrWhile = 0;
            p.B_sync = 0;
            rstp_clear_reroot(p);
            // A port that was a backup may not take the rapid path to forwarding as root port
            // until this has run out, 4 s with a hello of 2 s.
            p.B_rbWhile = p.B_role == RSTP_ROLE_BACKUP ? uint16_t(2 * b.B_bridgeHelloTime) : 0;
            queue(q, port, EN_SM_TCM);
            queue_others(q, port, EN_SM_PRT);
            break;
        case PRT_ROOT_PORT:
            p.B_role = RSTP_ROLE_ROOT;
            // Reloaded on each return to this state and not counted down while the port is root,
            // so it measures the time since the port lost that role.
            p.B_rrWhile = b.B_bridgeFwdDelay;
            queue(q, port, EN_SM_TCM);
            break;
        case PRT_ROOT_PROPOSED:
            // This port is included; PRT_ROOT_AGREED clears its own B_sync again.
            RSTP_FOR_EACH_PORT(b, o) rstp_port(o).B_sync = 1;
            p.B_proposed = 0;
            queue_others(q, port, EN_SM_PRT);
            break;
        case PRT_ROOT_AGREED:
            p.B_proposed = p.B_sync = 0;
            // B_newInfo makes the answer to the proposal go out at once instead of with a later
            // hello.
            p.B_synced = p.B_newInfo = 1;
            queue(q, port, EN_SM_PTX);
            break;
        case PRT_REROOT:
            // This port gets the flag as well and drops it in PRT_REROOTED once B_forward is set.
            RSTP_FOR_EACH_PORT(b, o) rstp_set_reroot(rstp_port(o));
            queue_others(q, port, EN_SM_PRT);
            break;
        case PRT_REROOTED: rstp_clear_reroot(p); break;
        case PRT_ROOT_LEARN:
            // Restarting the timer means that, without the rapid path, learning and forwarding
            // each cost a whole forward delay: 15 s + 15 s = 30 s.
            p.B_fdWhile = p.B_portTimes.forward_delay;
            p.B_learn = 1;
            queue(q, port, EN_SM_PST);
            break;
        case PRT_ROOT_FORWARD:
            p.B_fdWhile = 0;
            p.B_forward = 1;
            queue(q, port, EN_SM_PST);
            break;
        case PRT_DESIGNATED_PORT:
            p.B_role = RSTP_ROLE_DESIGNATED;
            queue(q, port, EN_SM_TCM);
            break;
        case PRT_DESIGNATED_PROPOSE:
            p.B_proposing = p.B_newInfo = 1;
            queue(q, port, EN_SM_PTX);
            break;
        case PRT_DESIGNATED_SYNCED:
            // The port has met the sync request and no longer stands in the way as a recent root.
            // The root port may be waiting for this, so the other ports' role machines run next.
            p.B_rrWhile = 0;
            p.B_synced = 1;
            p.B_sync = 0;
            queue_others(q, port, EN_SM_PRT);
            break;
        case PRT_DESIGNATED_RETIRED: rstp_clear_reroot(p); break;
        case PRT_DESIGNATED_LISTEN:
            // Makes the port stop for a sync or a re-root. Once Port State Transition has cleared
            // B_learning and B_forwarding, PRT_DESIGNATED_SYNCED can follow.
            p.B_learn = p.B_forward = 0;
            p.B_fdWhile = p.B_portTimes.forward_delay;
            queue(q, port, EN_SM_PST);
            break;
        case PRT_DESIGNATED_LEARN:
            p.B_learn = 1;
            p.B_fdWhile = p.B_portTimes.forward_delay;
            queue(q, port, EN_SM_PST);
            break;
        case PRT_DESIGNATED_FORWARD:
            p.B_forward = 1;
            p.B_fdWhile = 0;
            queue(q, port, EN_SM_PST);
            break;
        default: break;
    }
}

int prt_next(int port) {
    const RstpBridge& b = rstp_bridge();
    const RstpPort& p = rstp_port(port);
    // Roles are acted on only after Role Selection has run since the last change and Port
    // Information has taken over its result.
    const bool ready = p.B_selected && !p.B_updtInfo;
    if (ready) {
        const int sel = p.B_selectedRole;
        if ((sel == RSTP_ROLE_DISABLED || sel == RSTP_ROLE_ALTERNATE || sel == RSTP_ROLE_BACKUP) && sel != p.B_role)
            return PRT_BLOCK_PORT;
        if (sel == RSTP_ROLE_ROOT && p.B_role != RSTP_ROLE_ROOT) return PRT_ROOT_PORT;
        if (sel == RSTP_ROLE_DESIGNATED && p.B_role != RSTP_ROLE_DESIGNATED) return PRT_DESIGNATED_PORT;
    }
    // The action states go back to their base state even when the port is not ready. Tested after
    // the ready check, a port could come to rest in one of them, and the switch below has no case
    // for them.
    switch (p.B_prtState) {
        case PRT_INIT_PORT: return PRT_BLOCK_PORT;
        case PRT_ROOT_PROPOSED:
        case PRT_ROOT_AGREED:
        case PRT_REROOT:
        case PRT_REROOTED:
        case PRT_ROOT_LEARN:
        case PRT_ROOT_FORWARD: return PRT_ROOT_PORT;
        case PRT_DESIGNATED_PROPOSE:
        case PRT_DESIGNATED_SYNCED:
        case PRT_DESIGNATED_RETIRED:
        case PRT_DESIGNATED_LISTEN:
        case PRT_DESIGNATED_LEARN:
        case PRT_DESIGNATED_FORWARD: return PRT_DESIGNATED_PORT;
        default: break;
    }
    if (!ready) return -1;
    switch (p.B_prtState) {
        // Waits until both are really off; the entry of PST_DISCARDING queues this machine again
        // when they are.
        case PRT_BLOCK_PORT: return !p.B_learning && !p.B_forwarding ? PRT_BLOCKED_PORT : -1;
        case PRT_BLOCKED_PORT:
            // The entry resets all four of these conditions, so the state is entered again once
            // and then rests.
            return p.B_fdWhile != p.B_portTimes.forward_delay || p.B_sync || p.B_reRoot || !p.B_synced ? PRT_BLOCKED_PORT
                                                                                                       : -1;
        case PRT_ROOT_PORT: {
            // The wait for fdWhile can be skipped when no other port was root of late, this port
            // was not a backup of late, and both the forced version and the neighbour allow RSTP.
            const bool rapid = p.B_fdWhile == 0 ||
                               (re_rooted(port) && p.B_rbWhile == 0 && b.B_forceVersion >= 2 && p.B_stpPeer == 0);
            // A proposal takes two turns: the first sets B_sync on all ports, and the agreement
            // goes out once all_synced holds. Until then the port's own steps to learning and
            // forwarding below may still go on.
            if (p.B_proposed && !p.B_synced) return PRT_ROOT_PROPOSED;
            if ((p.B_proposed || !p.B_synced) && all_synced(port)) return PRT_ROOT_AGREED;
            if (!p.B_forward && !p.B_reRoot) return PRT_REROOT;
            if (p.B_forward && p.B_reRoot) return PRT_REROOTED;
            if (rapid && !p.B_learn) return PRT_ROOT_LEARN;
            if (rapid && p.B_learn && !p.B_forward) return PRT_ROOT_FORWARD;
            return -1;
        }
        case PRT_DESIGNATED_PORT: {
            // The expired timer, the neighbour's agreement or edge status each give leave to go
            // on, but not while a sync is pending or a re-root still has its timer running.
            const bool cond = (p.B_fdWhile == 0 || p.B_agreed || p.B_operEdge) && (p.B_rrWhile == 0 || !p.B_reRoot) &&
                              !p.B_sync;
            // Comes before the steps towards forwarding, so a port asked to stop does so first. An
            // edge port is exempt, as no other bridge is expected behind it.
            if (((p.B_sync && !p.B_synced) || (p.B_reRoot && p.B_rrWhile != 0)) && !p.B_operEdge &&
                (p.B_learn || p.B_forward))
                return PRT_DESIGNATED_LISTEN;
            if (cond && !p.B_learn) return PRT_DESIGNATED_LEARN;
            // Needs B_learning and not just B_learn, so the hardware has been set to learn before
            // forwarding is asked for.
            if (cond && p.B_learn && p.B_learning && !p.B_forward) return PRT_DESIGNATED_FORWARD;
            // The entry sets B_proposing, which makes this condition false; the proposal is
            // therefore raised once and not in a loop.
            if (!p.B_forward && !p.B_agreed && !p.B_proposing && !p.B_operEdge) return PRT_DESIGNATED_PROPOSE;
            if ((!p.B_learning && !p.B_forwarding && !p.B_synced) || (p.B_agreed && !p.B_synced) ||
                (p.B_operEdge && !p.B_synced) || (p.B_sync && p.B_synced))
                return PRT_DESIGNATED_SYNCED;
            if (p.B_rrWhile == 0 && p.B_reRoot) return PRT_DESIGNATED_RETIRED;
            return -1;
        }
        default: return -1;
    }
}

// ---- State transition, topology change, migration, transmit

void pst_enter(int port, int state, RstpCallQueue* q) {
    RstpPort& p = rstp_port(port);
    p.B_pstState = state;
    switch (state) {
        case PST_DISCARDING:
            // B_learning and B_forwarding follow the driver calls and tell what has been done,
            // while B_learn and B_forward tell what is wanted. prt_next relies on that difference
            // when it waits for a port to stop.
            FE_PdepDisableLearning(0, port);
            p.B_learning = 0;
            FE_PdepDisableForwarding(0, port);
            p.B_forwarding = 0;
            if (p.B_stpPeer) p.B_tcWhile = 0;
            FE_PdepSetPortStpState(0, port, BCM_STG_STP_BLOCK);
            queue(q, port, EN_SM_PRT);
            break;
        case PST_LEARNING:
            FE_PdepEnableLearning(0, port);
            p.B_learning = 1;
            FE_PdepSetPortStpState(0, port, BCM_STG_STP_LEARN);
            queue(q, port, EN_SM_PRT);
            break;
        case PST_FORWARDING:
            // A port that starts to forward is itself a topology change, unless it is an edge
            // port. Topology Change finds it through B_tc.
            p.B_stpTc = p.B_tc = p.B_operEdge ? 0 : 1;
            FE_PdepEnableForwarding(0, port);
            p.B_forwarding = 1;
            queue(q, port, EN_SM_TCM);
            queue(q, port, EN_SM_PRT);
            queue(q, port, EN_SM_PTX);
            FE_PdepSetPortStpState(0, port, BCM_STG_STP_FORWARD);
            break;
        default: break;
    }
}

int pst_next(const RstpPort& p) {
    switch (p.B_pstState) {
        // There is no direct way to forwarding: even with B_learn and B_forward both set, a port
        // passes through PST_LEARNING.
        case PST_DISCARDING: return p.B_learn ? PST_LEARNING : -1;
        case PST_LEARNING:
            if (p.B_forward) return PST_FORWARDING;
            return p.B_learn ? -1 : PST_DISCARDING;
        case PST_FORWARDING: return p.B_forward ? -1 : PST_DISCARDING;
        default: return -1;
    }
}

void tcm_enter(int port, int state, RstpCallQueue* q) {
    RstpBridge& b = rstp_bridge();
    RstpPort& p = rstp_port(port);
    p.B_tcmState = state;
    switch (state) {
        case TCM_INIT:
            // Version 0 is left out here and in TCM_PROPAGATING because new_tc_while does the
            // flush in STP mode.
            if (!p.B_operEdge && b.B_forceVersion != 0) flush(port);
            p.B_tcWhile = 0;
            p.B_tcAck = 0;
            break;
        // Clears all five flags that tcm_next tests in this state, so its loop back to
        // TCM_INACTIVE ends after one turn.
        case TCM_INACTIVE: p.B_rcvdTc = p.B_rcvdTcn = p.B_rcvdTcAck = p.B_tc = p.B_tcProp = 0; break;
        case TCM_ACTIVE: break;
        case TCM_DETECTED:
            // True only when tcWhile starts; with the timer already running the news is under way
            // and no extra frame is asked for.
            if (new_tc_while(port)) queue(q, port, EN_SM_PTX);
            set_tc_prop_bridge(port, q);
            p.B_tc = 0;
            b.B_tcCount++;
            b.B_tcTime = rstp_now();
            break;
        case TCM_NOTIFIED_TCN:
            // Only starts the timer. tcm_next passes straight on to TCM_NOTIFIED_TC, so a TCN is
            // also handled as a topology change there.
            if (new_tc_while(port)) queue(q, port, EN_SM_PTX);
            break;
        case TCM_NOTIFIED_TC:
            p.B_rcvdTcn = p.B_rcvdTc = 0;
            // Remembered until the next RST or configuration BPDU leaves the port; Port Transmit
            // clears it after sending.
            if (p.B_role == RSTP_ROLE_DESIGNATED) p.B_tcAck = 1;
            set_tc_prop_bridge(port, q);
            b.B_tcTime = rstp_now();
            b.B_tcCount++;
            break;
        case TCM_PROPAGATING:
            if (new_tc_while(port)) queue(q, port, EN_SM_PTX);
            // A change seen at another port may have moved stations away from this one. The port
            // that raised the change is skipped by set_tc_prop_bridge and keeps its addresses.
            if (!p.B_operEdge && b.B_forceVersion != 0) flush(port);
            p.B_tcProp = 0;
            break;
        case TCM_ACKNOWLEDGED:
            p.B_tcWhile = 0;
            p.B_rcvdTcAck = 0;
            break;
        default: break;
    }
}

int tcm_next(const RstpPort& p) {
    switch (p.B_tcmState) {
        case TCM_INIT: return TCM_INACTIVE;
        case TCM_INACTIVE:
            if (is_root_or_designated(p)) return TCM_ACTIVE;
            return p.B_rcvdTc || p.B_rcvdTcn || p.B_rcvdTcAck || p.B_tc || p.B_tcProp ? TCM_INACTIVE : -1;
        case TCM_ACTIVE:
            // Leaving the root or designated role goes through TCM_INIT, which drops the addresses
            // learned on the port.
            if (!is_root_or_designated(p)) return TCM_INIT;
            if (p.B_tc) return TCM_DETECTED;
            if (p.B_rcvdTcn) return TCM_NOTIFIED_TCN;
            if (p.B_rcvdTc) return TCM_NOTIFIED_TC;
            if (p.B_tcProp && !p.B_operEdge) return TCM_PROPAGATING;
            if (p.B_rcvdTcAck) return TCM_ACKNOWLEDGED;
            return -1;
        case TCM_NOTIFIED_TCN: return TCM_NOTIFIED_TC;
        case TCM_DETECTED:
        case TCM_NOTIFIED_TC:
        case TCM_PROPAGATING:
        case TCM_ACKNOWLEDGED: return TCM_ACTIVE;
        default: return -1;
    }
}

void ppm_enter(int port, int state) {
    const RstpBridge& b = rstp_bridge();
    RstpPort& p = rstp_port(port);
    p.B_ppmState = state;
    switch (state) {
        case PPM_INIT:
            p.B_sendRSTP = 1;
            // Shows that PPM_INIT has been entered, so FL_RstpMigrationSm does not enter it again
            // for a port that stays disabled.
            p.B_initPm = 1;
            p.B_mcheck = 0;
            break;
        case PPM_SEND_RSTP:
            // While this runs, the sending states discard the note of any received BPDU type, so
            // the neighbour has time to follow before the port judges it again.
            p.B_mdelayWhile = b.B_migrateTime;
            p.B_mcheck = p.B_initPm = 0;
            p.B_sendRSTP = 1;
            p.B_stpPeer = 0;
            break;
        case PPM_SEND_STP:
            p.B_mdelayWhile = b.B_migrateTime;
            p.B_sendRSTP = 0;
            p.B_initPm = 0;
            break;
        case PPM_SENDING_RSTP:
        case PPM_SENDING_STP: p.B_rcvdRSTP = p.B_rcvdSTP = 0; break;
        default: break;
    }
}

int ppm_next(const RstpPort& p) {
    const int fv = rstp_bridge().B_forceVersion;
    switch (p.B_ppmState) {
        case PPM_INIT:
            if (!p.B_portEnabled) return -1;
            return fv >= 2 ? PPM_SEND_RSTP : PPM_SEND_STP;
        case PPM_SEND_RSTP: return PPM_SENDING_RSTP;
        case PPM_SEND_STP: return PPM_SENDING_STP;
        case PPM_SENDING_RSTP:
            if (p.B_mdelayWhile != 0 && (p.B_rcvdSTP || p.B_rcvdRSTP)) return PPM_SENDING_RSTP;
            if (p.B_mcheck) return PPM_SEND_RSTP;
            // One STP BPDU is enough to switch the port once the delay is over, and a forced
            // version below 2 switches it without any.
            if ((p.B_mdelayWhile == 0 && p.B_rcvdSTP) || fv < 2) return PPM_SEND_STP;
            return -1;
        case PPM_SENDING_STP:
            // Tested ahead of the delay, so a requested check takes effect even while mdelayWhile
            // is running.
            if (p.B_mcheck) return PPM_SEND_RSTP;
            if (p.B_mdelayWhile != 0 && (p.B_rcvdSTP || p.B_rcvdRSTP)) return PPM_SENDING_STP;
            if (p.B_mdelayWhile == 0 && p.B_rcvdRSTP) return PPM_SEND_RSTP;
            return -1;
        default: return -1;
    }
}

void ptx_enter(int port, int state) {
    RstpBridge& b = rstp_bridge();
    RstpPort& p = rstp_port(port);
    p.B_ptxState = state;
    switch (state) {
        case PTX_INIT:
            p.B_newInfo = 0;
            p.B_helloWhen = 0;
            p.B_txCount = 0;
            break;
        case PTX_TRANSMIT_PERIODIC:
            // A designated port sends at each hello and a root port only while a topology change
            // is running; for other roles a B_newInfo already set is merely kept.
            p.B_newInfo = p.B_newInfo || p.B_role == RSTP_ROLE_DESIGNATED || (p.B_role == RSTP_ROLE_ROOT && p.B_tcWhile != 0);
            p.B_helloWhen = b.B_bridgeVars.B_rootTimes.hello_time;
            break;
        case PTX_TRANSMIT_RSTP:
            p.B_newInfo = 0;
            FL_RstpTxOnPort(0, port, FL_RstpTxRstp);
            // The tick takes one off each second, so after a burst of B_txHoldCount frames the
            // port is held to about one frame a second.
            p.B_txCount++;
            // The acknowledgement belongs to the frame just sent. A TCN carries no flags, so
            // PTX_TRANSMIT_TCN leaves this as it is.
            p.B_tcAck = 0;
            break;
        case PTX_TRANSMIT_TCN:
            p.B_newInfo = 0;
            FL_RstpTxOnPort(0, port, FL_RstpTxTcn);
            p.B_txCount++;
            break;
        case PTX_TRANSMIT_CONFIG:
            p.B_newInfo = 0;
            FL_RstpTxOnPort(0, port, FL_RstpTxConfig);
            p.B_txCount++;
            p.B_tcAck = 0;
            break;
        default: break;
    }
}

int ptx_next(const RstpPort& p) {
    const RstpBridge& b = rstp_bridge();
    if (p.B_ptxState != PTX_IDLE) return PTX_IDLE;  // INIT and every sending state pass on at once
    // With helloWhen at 0 the periodic state comes first. It reloads the timer, and a frame that
    // is due then goes out in the same run.
    const bool may_send = p.B_newInfo && p.B_txCount < b.B_txHoldCount && p.B_helloWhen != 0;
    if (p.B_sendRSTP && may_send && is_root_or_designated(p)) return PTX_TRANSMIT_RSTP;
    // Towards an STP neighbour the root port has only topology change news to send, as a TCN,
    // while a designated port sends configuration BPDUs.
    if (!p.B_sendRSTP && may_send && p.B_role == RSTP_ROLE_ROOT) return PTX_TRANSMIT_TCN;
    if (!p.B_sendRSTP && may_send && p.B_role == RSTP_ROLE_DESIGNATED) return PTX_TRANSMIT_CONFIG;
    if (p.B_helloWhen == 0) return PTX_TRANSMIT_PERIODIC;
    return -1;
}

// Runs a machine from its current state until no transition is enabled.
// `next` answers the next state or -1; `enter` performs the entry.
template <class Next, class Enter>
void run_until_stable(Next next, Enter enter) {
    // Ends only because each entry removes the condition that led to it. A new transition whose
    // entry leaves its own condition true would spin here with the bridge lock held.
    for (int s = next(); s >= 0; s = next()) enter(s);
}

}  // namespace

// ---- shared helpers

int rstp_vec_cmp(const RstpPrioVec& a, const RstpPrioVec& b) {
    // The lower vector is the better one, and a later field counts only when the earlier ones tie:
    // under the same root, cost 20000 beats 40000 whatever the bridge identifiers are.
    if (int c = std::memcmp(a.root_id, b.root_id, 8)) return c;
    if (a.root_path_cost != b.root_path_cost) return a.root_path_cost < b.root_path_cost ? -1 : 1;
    if (int c = std::memcmp(a.designated_bridge, b.designated_bridge, 8)) return c;
    if (a.designated_port != b.designated_port) return a.designated_port < b.designated_port ? -1 : 1;
    if (a.bridge_port != b.bridge_port) return a.bridge_port < b.bridge_port ? -1 : 1;
    return 0;
}

bool rstp_times_equal(const RstpTimes& a, const RstpTimes& b) {
    return a.forward_delay == b.forward_delay && a.hello_time == b.hello_time && a.max_age == b.max_age &&
           a.message_age == b.message_age;
}

void rstp_set_reroot(RstpPort& p) {
    // The early return keeps B_numReRootTrue equal to the number of ports with the flag set, so
    // B_reRoot has to be changed through this method and rstp_clear_reroot alone.
    if (p.B_reRoot) return;
    p.B_reRoot = 1;
    rstp_bridge().B_bridgeVars.B_numReRootTrue++;
}

void rstp_clear_reroot(RstpPort& p) {
    if (!p.B_reRoot) return;
    if (rstp_bridge().B_bridgeVars.B_numReRootTrue <= 0)
        sal_user_assert_fail("VG_RstpBridge[VF_BNum].B_bridgeVars.B_numReRootTrue > 0", __FILE__, __LINE__);
    p.B_reRoot = 0;
    rstp_bridge().B_bridgeVars.B_numReRootTrue--;
}

// ---- the call queue

void FL_RstpQueueCall(RstpCallQueue* q, int all_others, int bridge, int port, int machine) {
    if (q == nullptr) sal_user_assert_fail("PF_CallQueue != ((void *)0)", __FILE__, __LINE__);
    if (machine == EN_SM_PTMR) sal_user_assert_fail("VF_Machine != EN_SM_PTMR", __FILE__, __LINE__);
    // head is the slot last taken and tail the slot last filled. Equal values mean empty, so one
    // slot stays unused: a ring of 8 would hold 7 calls.
    const uint16_t next = uint16_t((q->tail + 1) % RSTP_QUEUE_SLOTS);
    if (next == q->head) return;  // full: the machines catch up at the next event or tick
    q->slots[next] = RstpCallSlot{all_others, uint8_t(bridge), uint16_t(port), machine};
    q->tail = next;
}

// Calls that the machines add while they run land behind those waiting, and the loop goes on until
// none is left. The frame is handed to each of them, so Port Information still sees its flags when
// it is reached late in the chain.
void FL_RstpRunCallQueue(RstpCallQueue* q, const RstpRxInfo* bpdu) {
    if (q == nullptr) sal_user_assert_fail("PF_CallQueue != ((void *)0)", __FILE__, __LINE__);
    while (q->head != q->tail) {
        q->head = uint16_t((q->head + 1) % RSTP_QUEUE_SLOTS);
        const RstpCallSlot slot = q->slots[q->head];
        if (slot.B_bNum != 0 || !VG_RstpBridge[slot.B_bNum].B_enabled)
            sal_user_assert_fail("VG_RstpBridge[VL_Machine.B_bNum].B_enabled", __FILE__, __LINE__);
        if (!slot.all_others) {
            FL_RstpRunMachine(0, slot.port, slot.machine, bpdu, q);
            continue;
        }
        RstpBridge& b = rstp_bridge();
        RSTP_FOR_EACH_PORT(b, o) {
            // B_portEnabled is read when the call runs, not when it was queued, so a port disabled
            // earlier in the chain is left out.
            if (o != slot.port && rstp_port(o).B_portEnabled) FL_RstpRunMachine(0, o, slot.machine, bpdu, q);
        }
    }
}

void FL_RstpRunMachine(int bridge, int port, int machine, const RstpRxInfo* bpdu, RstpCallQueue* q) {
    switch (machine) {
        case EN_SM_PTMR: sal_user_assert_fail("VF_Machine != EN_SM_PTMR", __FILE__, __LINE__);
        case EN_SM_PIM: FL_RstpPortInfoSm(bridge, port, bpdu, q); break;
        // The port is dropped here, since the selection covers the whole bridge.
        case EN_SM_PRS: FL_RstpRoleSelectionSm(bridge, q); break;
        case EN_SM_PRT: FL_RstpRoleTransSm(bridge, port, q); break;
        case EN_SM_PST: FL_RstpStateTransSm(bridge, port, q); break;
        case EN_SM_TCM: FL_RstpTopoChangeSm(bridge, port, q); break;
        case EN_SM_PPM: FL_RstpMigrationSm(bridge, port, q); break;
        case EN_SM_PTX: FL_RstpTransmitSm(bridge, port, q); break;
        default: break;
    }
}

// Only the two indexes are set, as a slot is written before it is read. The result may be null,
// and the caller gives it back with rstp_queue_free.
RstpCallQueue* rstp_queue_alloc() {
    auto* q = static_cast<RstpCallQueue*>(FE_PdepMalloc(sizeof(RstpCallQueue)));
    if (q) q->head = q->tail = 0;
    return q;
}

void rstp_queue_free(RstpCallQueue* q) { FE_PdepFree(q); }

// ---- the machines

void FL_RstpPortInfoSm(int, int port, const RstpRxInfo* bpdu, RstpCallQueue* q) {
    RstpPort& p = rstp_port(port);
    // Without a frame the stored BPDU type is used with flags of 0, so such a run cannot find a
    // proposal or an agreement.
    const RstpRxInfo rx = bpdu ? *bpdu : RstpRxInfo{uint8_t(p.B_rcvdBpduType), 0};
    // Overrides whatever state the machine is in. The test of B_infoIs keeps a port that is
    // already disabled from asking for a new selection on each call.
    if (p.B_begin || (!p.B_portEnabled && p.B_infoIs != RSTP_INFO_DISABLED)) {
        pim_enter(port, PIM_DISABLED, rx, q);
        return;
    }
    run_until_stable([&] { return pim_next(p); }, [&](int s) { pim_enter(port, s, rx, q); });
}

void FL_RstpRoleSelectionSm(int, RstpCallQueue* q) {
    RstpBridge& b = rstp_bridge();
    RstpBridgeVars& v = b.B_bridgeVars;
    // INIT_BRIDGE has no entry action of its own: it passes straight on.
    while (v.B_prsState == PRS_INIT_BRIDGE || v.B_reselect) {
        v.B_prsState = PRS_ROLE_SELECTION;
        v.B_reselect = 0;
        updt_roles_bridge();
        // Set only after all roles are worked out, so no port acts on half a result.
        RSTP_FOR_EACH_PORT(b, n) rstp_port(n).B_selected = 1;
        // Without a queue the roles are still chosen, but no machine is told.
        if (q == nullptr) continue;
        RSTP_FOR_EACH_PORT(b, n) {
            // Port Information goes ahead of Role Transitions because prt_next starts no role
            // change while B_updtInfo is set, and PIM_UPDATE is what clears it.
            if (rstp_port(n).B_updtInfo) FL_RstpQueueCall(q, 0, 0, n, EN_SM_PIM);
            FL_RstpQueueCall(q, 0, 0, n, EN_SM_PRT);
        }
    }
}

void FL_RstpRoleTransSm(int, int port, RstpCallQueue* q) {
    RstpPort& p = rstp_port(port);
    // With B_begin set only the first entry is made, here as in the state, topology change and
    // transmit machines; transitions start with the first call after the flag is cleared.
    if (p.B_begin) {
        prt_enter(port, PRT_INIT_PORT, q);
        return;
    }
    run_until_stable([&] { return prt_next(port); }, [&](int s) { prt_enter(port, s, q); });
}

void FL_RstpStateTransSm(int, int port, RstpCallQueue* q) {
    RstpPort& p = rstp_port(port);
    if (p.B_begin) {
        pst_enter(port, PST_DISCARDING, q);
        return;
    }
    run_until_stable([&] { return pst_next(p); }, [&](int s) { pst_enter(port, s, q); });
}

void FL_RstpTopoChangeSm(int, int port, RstpCallQueue* q) {
    RstpPort& p = rstp_port(port);
    if (p.B_begin) {
        tcm_enter(port, TCM_INIT, q);
        return;
    }
    run_until_stable([&] { return tcm_next(p); }, [&](int s) { tcm_enter(port, s, q); });
}

void FL_RstpMigrationSm(int, int port, RstpCallQueue*) {
    RstpPort& p = rstp_port(port);
    // Checked once: BEGIN stays set through a link-up run.
    if (p.B_begin || (!p.B_portEnabled && !p.B_initPm)) ppm_enter(port, PPM_INIT);
    run_until_stable([&] { return ppm_next(p); }, [&](int s) { ppm_enter(port, s); });
}

void FL_RstpTransmitSm(int, int port, RstpCallQueue*) {
    RstpPort& p = rstp_port(port);
    if (p.B_begin) {
        ptx_enter(port, PTX_INIT);
        return;
    }
    run_until_stable([&] { return ptx_next(p); }, [&](int s) { ptx_enter(port, s); });
}

void FL_RstpEdgeDetectSm(int, int port) {
    RstpPort& p = rstp_port(port);
    if (p.B_begin) {
        p.B_bdmState = BDM_PORT_DOWN;
        return;
    }
    // Repeats until the state holds, so a link that comes up passes from BDM_PORT_DOWN to BDM_EDGE
    // and takes B_operEdge from B_adminEdge within one call.
    for (;;) {
        const int before = p.B_bdmState;
        switch (p.B_bdmState) {
            case BDM_EDGE:
                // A BPDU shows that there is a bridge on the link: the next turn, in BDM_NOT_EDGE,
                // clears B_operEdge, and it stays cleared until the link goes down.
                if (p.B_rcvdBpdu) {
                    p.B_bdmState = BDM_NOT_EDGE;
                } else {
                    p.B_rcvdBpdu = 0;
                    p.B_operEdge = p.B_adminEdge;
                }
                break;
            case BDM_NOT_EDGE:
                if (!p.B_macOperational) {
                    p.B_rcvdBpdu = 0;
                    p.B_operEdge = p.B_adminEdge;
                    p.B_bdmState = BDM_PORT_DOWN;
                } else {
                    p.B_operEdge = 0;
                }
                break;
            case BDM_PORT_DOWN:
                if (p.B_macOperational) p.B_bdmState = BDM_EDGE;
                break;
            default: return;
        }
        if (p.B_bdmState == before) return;
    }
}

void FL_RstpPortTimersSm(int, int port) {
    RstpPort& p = rstp_port(port);
    auto tick = [](uint16_t& t) {
        // True is returned only when a timer reaches 0 in this tick, so one that had already run
        // out does not queue its machine each second. Less than a second left counts as run out.
        if (t == 0) return false;
        t = t > RSTP_SECOND ? uint16_t(t - RSTP_SECOND) : 0;
        return t == 0;
    };
    const bool hello = tick(p.B_helloWhen);
    tick(p.B_tcWhile);
    const bool info = tick(p.B_rcvdInfoWhile);
    bool fd = false, rb = false, rr = false;
    // A blocked port's fdWhile must stand still: PRT_BLOCKED_PORT keeps it at the full forward
    // delay, and counting it down would make prt_next enter that state again after each tick.
    if (is_root_or_designated(p)) {
        fd = tick(p.B_fdWhile);
        rb = tick(p.B_rbWhile);
    }
    if (p.B_role != RSTP_ROLE_ROOT) rr = tick(p.B_rrWhile);
    const bool mdelay = tick(p.B_mdelayWhile);
    if (p.B_txCount) p.B_txCount--;

    // The machines run only after all timers of the port are counted, so a timer that they reload
    // is not shortened in the same tick.
    RstpCallQueue q{};
    if (hello) FL_RstpQueueCall(&q, 0, 0, port, EN_SM_PTX);
    if (fd) FL_RstpQueueCall(&q, 0, 0, port, EN_SM_PRT);
    if (info) FL_RstpQueueCall(&q, 0, 0, port, EN_SM_PIM);
    if (rr) FL_RstpQueueCall(&q, 0, 0, port, EN_SM_PRT);
    // Every other port's reRooted reads this port's rrWhile.
    if (rr) FL_RstpQueueCall(&q, 1, 0, port, EN_SM_PRT);
    if (rb) FL_RstpQueueCall(&q, 0, 0, port, EN_SM_PRT);
    if (mdelay) FL_RstpQueueCall(&q, 0, 0, port, EN_SM_PPM);
    if (q.head != q.tail) FL_RstpRunCallQueue(&q, nullptr);
}

void FL_RstpTickHandler(void*, TimerApiRec*) {
    RstpBridge& b = rstp_bridge();
    // Both read under the lock that their writers hold.
    FE_PDEP_GUARD(b.B_lock);
    // A tick can fire while the bridge is still being made, or wait for the lock while it is
    // stopped; in both cases it ends here.
    if (b.B_enabled != 1 || VG_RstpRunning != 1) return;
    // A port the machines disable during the walk leaves the list; take the
    // next one first.
    for (int p = b.B_portListHead; p != 0;) {
        const int next = b.B_portListNext[p];
        FL_RstpPortTimersSm(0, p);
        p = next;
    }
}
