// The MSTP state machines: Port Receive, Port Protocol Migration, bridge
// detection, Port Information, Port Role Selection, Port Role Transition,
// Port State Transition, Topology Change and Port Transmit.
//
// Each machine takes the event being processed and loops: the first
// transition that holds is taken, the new state's actions run, and the
// transitions are tested again until none holds. A machine calls another
// directly within the same event, except while the event is BEGIN (code 0),
// when the BEGIN sequence runs every machine itself. Every machine also
// stops after MSTP_SM_STEPS transitions in one call: its conditions are
// meant to settle long before, and a bound keeps a flag that some path
// fails to clear from hanging the engine's lock.
#include <cstring>

#include "protocols/framework/pdep.h"
#include "protocols/stp/mstp_engine.h"

namespace {

constexpr int MSTP_SM_STEPS = 64;

// Zero is the starting value in each of these enumerations: BEGIN for the machines that have it,
// BDM_EDGE for bridge detection. They are int32_t so that run_machine() can take the stored state
// fields by reference.
enum PrxState : int32_t { PRX_BEGIN, PRX_DISCARD, PRX_RECEIVE };
enum PpmState : int32_t { PPM_BEGIN, PPM_INIT, PPM_SEND_RSTP, PPM_SENDING_RSTP, PPM_SEND_STP, PPM_SENDING_STP };
enum BdmState : int32_t { BDM_EDGE = 0, BDM_NOT_EDGE = 1 };
enum PimState : int32_t {
    PIM_BEGIN, PIM_DISABLED, PIM_AGED, PIM_UPDATE, PIM_CURRENT, PIM_RECEIVE,
    PIM_SUPERIOR, PIM_REPEAT, PIM_AGREEMENT, PIM_OTHER,
};
enum PrsState : int32_t { PRS_BEGIN, PRS_INIT_BRIDGE, PRS_ROLE_SELECTION };
enum PrtState : int32_t {
    PRT_BEGIN, PRT_INIT_PORT, PRT_BLOCK_PORT, PRT_BLOCKED_PORT, PRT_BACKUP_PORT, PRT_ACTIVE_PORT,
    PRT_ROOT_PROPOSED, PRT_DESIGNATED_PROPOSE, PRT_ROOT_AGREED, PRT_DESIGNATED_SYNCED, PRT_REROOT,
    PRT_ROOT_PORT, PRT_REROOTED, PRT_DESIGNATED_LISTEN, PRT_LEARN, PRT_FORWARD,
};
enum PstState : int32_t { PST_BEGIN, PST_DISCARDING, PST_LEARNING, PST_FORWARDING };
enum TcmState : int32_t {
    TCM_BEGIN, TCM_INACTIVE, TCM_LEARNING, TCM_DETECTED, TCM_ACTIVE, TCM_ACKNOWLEDGED,
    TCM_PROPAGATING, TCM_NOTIFIED_TC, TCM_NOTIFIED_TCN,
};
enum PtxState : int32_t {
    PTX_BEGIN, PTX_TRANSMIT_INIT, PTX_IDLE, PTX_TRANSMIT_PERIODIC, PTX_TRANSMIT_RSTP, PTX_TRANSMIT_TCN,
    PTX_TRANSMIT_CONFIG,
};

// The state enumerations start at 0, so -1 cannot be mistaken for a state.
constexpr int NONE = -1;

// False during BEGIN. Each direct call from one machine to another is guarded by this, so the
// BEGIN sequence keeps control of the order in which machines run.
bool calls(const MstpEvent* ev) { return ev->code != EN_EV_BEGIN; }

// Copies the event, data pointer and length included, and redirects the copy to another port and
// tree. port and txPort are set together, and the caller's event stays as it was, so it can go on
// being used after the nested call.
MstpEvent port_event(const MstpEvent* ev, int code, int port, int tree) {
    MstpEvent e = *ev;
    e.code = code;
    e.port = uint16_t(port);
    e.txPort = uint16_t(port);
    e.B_InstNum = uint16_t(tree);
    return e;
}

// Runs `step` (answering the next state or NONE) and `enter` until no
// transition holds.
template <class Next, class Enter>
int run_machine(int32_t& state, Next next, Enter enter) {
    // Reaching the bound also answers 0, leaving the machine in the last state entered; the next
    // event goes on from there.
    for (int i = 0; i < MSTP_SM_STEPS; ++i) {
        const int to = next(state);
        if (to == NONE) return 0;
        // The state is stored before its actions run because those actions may call machines that
        // come back into this one. The nested run then goes on from the new state, and the next
        // test here starts from wherever that run stopped.
        state = to;
        const int r = enter(to);
        // A failing action ends the run with the state already moved, so a later call does not
        // repeat that entry by itself.
        if (r != 0) return r;
    }
    return 0;
}

uint16_t fwd_delay() { return VG_MstpBridge.forwardDelay; }

// Disabled, alternate and backup are the roles left out; the Topology Change machine falls back to
// INACTIVE when a port takes one of them.
bool active_role(int role) { return role == EN_ROLE_ROOT || role == EN_ROLE_DESIGNATED || role == EN_ROLE_MASTER; }

// The MSTIs share one flag per port, since one BPDU carries all of them; tree 0 has its own.
void set_new_info(PortMstp& m, int tree) {
    if (tree == 0) m.newInfo = 1;
    else m.newInfoMsti = 1;
}

// A timer already running is answered unchanged, so repeated changes do not extend it. Otherwise a
// point-to-point port sending RSTP gets twice the hello time, for example 2 * 2 = 4, and other
// ports get the root's MaxAge plus ForwardDelay, for example 20 + 15 = 35.
uint16_t FE_MstpNewTcWhile(const MstpEvent* ev, int port) {
    const XstPortRec& x = FG_MstpXst(port, ev->B_InstNum);
    if (x.tcWhile != 0) return x.tcWhile;
    const PortMstp& m = PG_PortMstp[port];
    if (m.operPointToPointMAC && m.sendRSTP) return uint16_t(2 * FG_MstpCist(port).portTimes.HelloTime);
    const MstpTimes& r = FG_MstpTree(0).rootTimes;
    return uint16_t(r.MaxAge + r.ForwardDelay);
}

// Only raises the flags on the other ports of the event's tree. Their machines act on them when
// they next run, which is why callers follow this with propagate_tc_now() outside BEGIN.
void FE_MstpSetTcPropTree(const MstpEvent* ev, int port) {
    for (uint32_t q = 0; q < VG_MstpPortCount; ++q)
        if (PG_PortMstp[q].portNumber != PG_PortMstp[port].portNumber) FG_MstpXst(int(q), ev->B_InstNum).tcProp = 1;
}

// The other ports' Topology Change machines of the event's tree, once a
// change set their tcProp: nothing else runs them in time. A root port
// that hears an 802.1D root runs its machine on no received BPDU, so the
// change would never reach it and no TCN would go towards the root.
void propagate_tc_now(const MstpEvent* ev, int port) {
    for (uint32_t q = 0; q < VG_MstpPortCount; ++q) {
        if (PG_PortMstp[q].portNumber == PG_PortMstp[port].portNumber) continue;
        // A port in ACTIVE answers tcProp through PROPAGATING, which calls no further port, so the
        // calls do not bounce back and forth between ports.
        MstpEvent o = port_event(ev, EN_EV_TC_PROP, int(q), ev->B_InstNum);
        FE_MSTP_TopologyChangeSM(&o);
    }
}

// Edge ports keep their learned addresses. Port indexes here count from 0, while the flush call is
// given index + 1.
void flush_unless_edge(int port) {
    if (!PG_PortMstp[port].operEdge) FE_PdepFlushPortFdb(0, port + 1);
}

// Writes the state to the spanning tree group that the instance table gives for the event's tree.
// The callers pass 1 for discarding, 3 for learning and 4 for forwarding.
void set_stg_state(const MstpEvent* ev, int port, int state) {
    FE_PdepSetStgPortState(port + 1, VG_MstpBridge.instTable[ev->B_InstNum].stgId, state);
}

// Ports whose Port Role Transition machine is to run again once the event
// is over, one bit per tree. A port's machine waits on flags that other
// ports' machines change (sync and reRoot asked of every port, synced and
// rrWhile reported back); without a new run it would wait for its next
// BPDU or timer, which for a forwarding designated port or an edge port may
// be the forward delay.
constexpr int MSTP_RERUN_PORTS = 64;
// Bit k stands for tree k, so a port waiting in trees 0 and 2 holds 0x0005, and the 16 bits cover
// trees 0 to 15.
uint16_t g_prt_rerun[MSTP_RERUN_PORTS];
bool g_prt_rerun_any = false;

void rerun_others(const MstpEvent* ev, int port) {
    if (!calls(ev)) return;
    for (uint32_t q = 0; q < VG_MstpPortCount && q < MSTP_RERUN_PORTS; ++q) {
        // The calling port needs no mark: its own machine is still looping and tests its
        // conditions again after this action.
        if (int(q) == port) continue;
        g_prt_rerun[q] = uint16_t(g_prt_rerun[q] | 1u << ev->B_InstNum);
        g_prt_rerun_any = true;
    }
}

}  // namespace

void FL_MstpRerunOtherPrts(const MstpEvent* ev, int port) { rerun_others(ev, port); }

// Runs the marked machines until none is marked. Each run may mark others;
// the rounds are bounded, as every machine's steps are, so that flags some
// path fails to settle cannot hold the engine.
void FL_MstpRunPendingPrts() {
    for (int round = 0; round < 4 * MSTP_RERUN_PORTS && g_prt_rerun_any; ++round) {
        // Cleared before the scan, so that a machine run below can ask for another round, also for
        // a port the scan has already passed.
        g_prt_rerun_any = false;
        for (uint32_t q = 0; q < VG_MstpPortCount && q < MSTP_RERUN_PORTS; ++q) {
            const uint16_t trees = g_prt_rerun[q];
            // Taken and cleared before the runs, so a mark that a later port puts on this one is
            // kept for the next round.
            g_prt_rerun[q] = 0;
            for (int k = 0; k <= VG_MstiCount; ++k) {
                if (!(trees & (1u << k))) continue;
                // The event carries no BPDU, only the port and tree, and its code is not BEGIN, so
                // the machine may call the others and mark more ports.
                MstpEvent e{EN_EV_ROLE_TIMER, uint16_t(q), uint16_t(q), uint16_t(k), 0, nullptr};
                FE_MSTP_PortRoleTransitionSM(&e);
            }
        }
    }
    if (g_prt_rerun_any) {
        // Marks left over when the rounds run out are dropped, so the next event does not inherit
        // them.
        std::memset(g_prt_rerun, 0, sizeof g_prt_rerun);
        g_prt_rerun_any = false;
    }
}

// ---------------------------------------------------------------- state procedures

void FE_MstpDisableLearning(const MstpEvent* ev, int port) {
    XstPortRec& x = FG_MstpXst(port, ev->B_InstNum);
    x.learning = 0;
    x.portState = EN_PST_DISCARDING;
    set_stg_state(ev, port, 1);
}

void FE_MstpDisableForwarding(const MstpEvent* ev, int port) {
    XstPortRec& x = FG_MstpXst(port, ev->B_InstNum);
    x.forwarding = 0;
    x.portState = EN_PST_DISCARDING;
}

void FE_MstpEnableLearning(const MstpEvent* ev, int port) {
    XstPortRec& x = FG_MstpXst(port, ev->B_InstNum);
    x.learning = 1;
    x.portState = EN_PST_LEARNING;
    set_stg_state(ev, port, 3);
}

// learning stays set from the LEARNING state before it. A blocked port has to clear both flags
// before Port Role Transition moves on to BLOCKED_PORT.
void FE_MstpEnableForwarding(const MstpEvent* ev, int port) {
    XstPortRec& x = FG_MstpXst(port, ev->B_InstNum);
    x.forwarding = 1;
    x.portState = EN_PST_FORWARDING;
    set_stg_state(ev, port, 4);
}

// ---------------------------------------------------------------- Port Receive

int FE_MSTP_ReceiveSM(MstpEvent* ev) {
    MstpRcvdMsti msti[BPDU_MSTI_MAX];
    MstpRcvdBpdu rec{};
    // The decoded MSTI records live in this call's stack frame, so nothing may keep rec.msti after
    // the function returns.
    rec.msti = msti;
    int kind = 0;
    if (ev->code == EN_EV_BPDU) {
        // The TCN is the shortest BPDU, so anything shorter is refused before its bytes are looked
        // at.
        if (ev->len < BPDU_LEN_TCN || ev->data == nullptr) return MSTP_E_BAD_BPDU;
        if (ev->port >= VG_MstpPortCount) return 452;
        const std::span<const uint8_t> bpdu(static_cast<const uint8_t*>(ev->data), ev->len);
        kind = FE_MstpValidateBPDU(bpdu, ev);
        // With forceVersion 0 the bridge acts as a plain 802.1D one and refuses RST and MST BPDUs
        // even when they are well formed.
        if (kind == EN_BPDU_DISCARD ||
            ((kind == EN_BPDU_RST || kind == EN_BPDU_MST) && VG_MstpBridge.forceVersion == 0))
            return MSTP_E_BAD_BPDU;
        if (FE_MstpGetCopyRcvdBpdu(&rec, bpdu, kind) != 0) return MSTP_E_NULL;
        PortMstp& m = PG_PortMstp[ev->port];
        m.rcvdBpdu = 1;
        m.rcvdAnyMsg = 0;
        // Bridge detection runs ahead of the machine so that operEdge is already 0 when the role
        // and topology machines read it. If portStatus is 0 it clears rcvdBpdu instead, and the
        // frame goes no further.
        if (m.bdmState != BDM_NOT_EDGE) FE_BridgeDetectMachine(ev->port);
    }
    PortMstp& m = PG_PortMstp[ev->port];
    const int p = ev->port;
    auto next = [&](int32_t s) -> int {
        switch (s) {
            // The way out of BEGIN leads through DISCARD, which clears rcvdBpdu. The machine must
            // have had its BEGIN run before a BPDU arrives, or that BPDU is dropped.
            case PRX_BEGIN: return PRX_DISCARD;
            case PRX_DISCARD:
                // On a disabled port DISCARD is entered again just to clear the flag, after which
                // no transition holds.
                if (m.rcvdBpdu) return m.portEnabled ? PRX_RECEIVE : PRX_DISCARD;
                return NONE;
            case PRX_RECEIVE:
                if (m.rcvdBpdu && m.portEnabled && !m.rcvdAnyMsg) return PRX_RECEIVE;
                if (m.rcvdBpdu && !m.portEnabled) return PRX_DISCARD;
                return NONE;
            default: return NONE;
        }
    };
    auto enter = [&](int s) -> int {
        if (s == PRX_DISCARD) {
            m.rcvdRSTP = m.rcvdSTP = m.rcvdInternal = m.rcvdBpdu = 0;
            FE_MstpClearAllRcvMsg();
            return 0;
        }
        if (kind == 0) {  // a BPDU flag left over from elsewhere: nothing to record
            m.rcvdBpdu = 0;
            return 0;
        }
        if (int r = FE_MstpUpdtBpduVersion(kind, p)) return r;
        // Only an MST BPDU can come from the same region. This must be settled before
        // FE_MstpSetTcParameter(), which reads rcvdInternal to choose between one topology change
        // flag for all trees and one for each.
        m.rcvdInternal = kind == EN_BPDU_MST ? uint32_t(FE_MstpFromSameRegion(rec, p)) : 0;
        // A TCN carries no priority information, so it raises no message for the Port Information
        // machines.
        if (kind != EN_BPDU_TCN) FE_MstpSetRcvdMsg(rec, kind, ev);
        // While this flag stays set, next() would choose RECEIVE again and process the same frame
        // twice.
        m.rcvdBpdu = 0;
        if (int r = FE_MstpSetTcParameter(ev, rec, kind)) return r;
        FE_MSTP_PortMigrateSM(ev);
        // Tree 0 goes first because an MSTI takes its message only when the CIST has no updtInfo
        // outstanding, and does not count the message as received while the CIST still holds one.
        for (int k = 0; k <= VG_MstiCount; ++k) {
            MstpEvent e = port_event(ev, ev->code, p, k);
            FE_MSTP_PortInformationSM(&e);
        }
        // Every recomputation of the CIST roles is followed by a role
        // selection of every MSTI.
        if ((VG_MstpPortCount > 0 && FG_MstpXst(0, 1).syncPending) || VG_MstpCistRecomputed) {
            for (uint32_t q = 0; q < VG_MstpPortCount; ++q)
                for (int k = 1; k < MSTP_TREES; ++k) FG_MstpXst(int(q), k).syncPending = 0;
            VG_MstpCistRecomputed = 0;
            for (int k = 1; k <= VG_MstiCount; ++k) {
                // Marking port 0 is enough: Port Role Selection looks for reselect on any port of
                // the tree and then recomputes the roles of all of them.
                FG_MstpXst(0, k).reselect = 1;
                FG_MstpXst(0, k).selected = 0;
                MstpEvent e = port_event(ev, ev->code, p, k);
                FE_MSTP_PortRoleSelectionSM(&e);
            }
        }
        return 0;
    };
    return run_machine(m.prxState, next, enter);
}

void FE_MstpClearAllRcvMsg() {
    for (uint32_t q = 0; q < VG_MstpPortCount; ++q)
        for (int k = 0; k <= VG_MstiCount; ++k) FG_MstpXst(int(q), k).rcvdMsg = 0;
}

// ---------------------------------------------------------------- Port Protocol Migration

int FE_MSTP_PortMigrateSM(MstpEvent* ev) {
    PortMstp& m = PG_PortMstp[ev->port];
    const uint8_t force = VG_MstpBridge.forceVersion;
    auto next = [&](int32_t s) -> int {
        // A disabled port returns to INIT from any other state. INIT sets initPm and the two SEND
        // states clear it, so the flag shows whether the port has left INIT since it was last
        // enabled.
        if (!m.portEnabled && !m.initPm && s != PPM_INIT) return PPM_INIT;
        switch (s) {
            case PPM_BEGIN: return PPM_INIT;
            case PPM_INIT:
                if (m.portEnabled) return force >= 2 ? PPM_SEND_RSTP : PPM_SEND_STP;
                return NONE;
            case PPM_SEND_RSTP: return PPM_SENDING_RSTP;
            case PPM_SENDING_RSTP:
                if (m.mdelayWhile != 0 && (m.rcvdSTP || m.rcvdRSTP)) return PPM_SENDING_RSTP;
                // mcheck asks for RSTP to be tried again without waiting for the neighbour.
                // SEND_RSTP clears it, so one request gives one attempt.
                if (m.mcheck) return PPM_SEND_RSTP;
                if ((m.mdelayWhile == 0 && m.rcvdSTP) || force < 2) return PPM_SEND_STP;
                return NONE;
            case PPM_SEND_STP: return PPM_SENDING_STP;
            case PPM_SENDING_STP:
                if (m.mcheck) return PPM_SEND_RSTP;
                if (m.mdelayWhile != 0 && (m.rcvdSTP || m.rcvdRSTP)) return PPM_SENDING_STP;
                if (m.mdelayWhile == 0 && m.rcvdRSTP) return PPM_SEND_RSTP;
                return NONE;
            default: return NONE;
        }
    };
    auto enter = [&](int s) -> int {
        switch (s) {
            case PPM_INIT:
                m.sendRSTP = 1;
                m.initPm = 1;
                m.mcheck = 0;
                break;
            case PPM_SEND_RSTP:
                m.sendRSTP = 1;
                m.mdelayWhile = VG_MstpBridge.migrateTime;
                m.initPm = 0;
                m.mcheck = 0;
                FG_MstpCist(ev->port).bpduVersion = 3;
                break;
            case PPM_SENDING_RSTP:
            case PPM_SENDING_STP:
                // The transition into this state depends on these flags, so clearing them is what
                // ends the loop while mdelayWhile is running.
                m.rcvdRSTP = 0;
                m.rcvdSTP = 0;
                break;
            case PPM_SEND_STP:
                m.sendRSTP = 0;
                m.initPm = 0;
                m.mdelayWhile = VG_MstpBridge.migrateTime;
                break;
            default: break;
        }
        return 0;
    };
    return run_machine(m.ppmState, next, enter);
}

// ---------------------------------------------------------------- bridge detection

void FE_BridgeDetectMachine(int port) {
    PortMstp& m = PG_PortMstp[port];
    for (int i = 0; i < MSTP_SM_STEPS; ++i) {
        if (m.bdmState == BDM_EDGE) {
            if (m.rcvdBpdu) {
                m.bdmState = BDM_NOT_EDGE;
                continue;
            }
            m.operEdge = m.AdminEdge;
            m.rcvdBpdu = 0;
            return;
        }
        if (m.portStatus == 0) {
            // The BPDU flag must go before the return to EDGE, or the EDGE branch would send the
            // port straight back here and the two would alternate until the step bound.
            m.rcvdBpdu = 0;
            m.bdmState = BDM_EDGE;
            continue;
        }
        m.operEdge = 0;
        return;
    }
}

// ---------------------------------------------------------------- Port Information

int FE_MSTP_PortInformationSM(MstpEvent* ev) {
    const int p = ev->port;
    const int k = ev->B_InstNum;
    const bool cist = k == 0;
    PortMstp& m = PG_PortMstp[p];
    XstPortRec& x = FG_MstpXst(p, k);
    XstPortRec& c = FG_MstpCist(p);
    // An MSTI's message counts only after the CIST has dealt with its own from the same BPDU.
    auto rcvd_xst_msg = [&] { return cist ? c.rcvdMsg != 0 : x.rcvdMsg && !c.rcvdMsg; };
    auto updt_xst_info = [&] { return cist ? c.updtInfo != 0 : x.updtInfo || c.updtInfo; };
    auto role_selection = [&] {
        if (calls(ev)) FE_MSTP_PortRoleSelectionSM(ev);
    };
    auto next = [&](int32_t s) -> int {
        // Holds from every state. DISABLED sets infoIs, which keeps this test from firing again
        // and leaves the port free to take the normal transitions.
        if (!m.portEnabled && x.infoIs != EN_INFO_DISABLED) return PIM_DISABLED;
        switch (s) {
            case PIM_BEGIN: return PIM_DISABLED;
            case PIM_DISABLED:
                if (m.portEnabled) return PIM_AGED;
                if (x.rcvdMsg) return PIM_DISABLED;
                return NONE;
            // Aged information waits here until role selection has finished and left updtInfo set,
            // meaning the port is to take over its designated priority.
            case PIM_AGED: return x.selected && x.updtInfo ? PIM_UPDATE : NONE;
            case PIM_UPDATE:
            case PIM_SUPERIOR:
            case PIM_REPEAT:
            case PIM_AGREEMENT:
            case PIM_OTHER: return PIM_CURRENT;
            case PIM_CURRENT:
                if (x.selected && x.updtInfo) return PIM_UPDATE;
                // Received information lapses when its timer reaches 0, but not while a message is
                // waiting that could renew it. Information that is the port's own does not age.
                if (x.infoIs == EN_INFO_RECEIVED && x.rcvdInfoWhile == 0 && !x.updtInfo && !rcvd_xst_msg())
                    return PIM_AGED;
                if (x.rcvdMsg && !updt_xst_info()) return PIM_RECEIVE;
                return NONE;
            case PIM_RECEIVE:
                switch (x.rcvdInfo) {
                    case EN_SUPERIOR_DESIGNATED: return PIM_SUPERIOR;
                    case EN_REPEATED_DESIGNATED: return PIM_REPEAT;
                    case EN_CONFIRMED_ROOT: return PIM_AGREEMENT;
                    case EN_OTHER_INFO: return PIM_OTHER;
                    default: return NONE;
                }
            default: return NONE;
        }
    };
    auto record_agreement = [&] { cist ? FE_MstpRcrdAgreementCist(ev) : FE_MstpRcrdAgreementMsti(ev); };
    auto record_proposal = [&] { cist ? FE_MstpRcrdProposalCist(ev) : FE_MstpRcrdProposalMsti(ev); };
    auto better_or_same = [&] { return cist ? FE_MstpBetterOrSameInfoCist(ev) : FE_MstpBetterOrSameInfoMsti(ev); };
    auto updt_rcvd_info_while = [&] {
        cist ? FE_MstpUpdtRcvdInfoWhileCist(ev) : FE_MstpUpdtRcvdInfoWhileMsti(ev);
    };
    auto enter = [&](int s) -> int {
        switch (s) {
            case PIM_DISABLED:
                x.rcvdMsg = x.proposing = x.proposed = x.agree = x.agreed = x.updtInfo = 0;
                x.rcvdInfoWhile = 0;
                x.infoIs = EN_INFO_DISABLED;
                role_selection();
                break;
            case PIM_AGED:
                x.reselect = 1;
                x.infoIs = EN_INFO_AGED;
                // Both flags are set before role selection is called: reselect is what makes that
                // machine run, and selected at 0 holds back Port Role Transition until the new
                // roles are in place.
                x.selected = 0;
                role_selection();
                break;
            case PIM_UPDATE: {
                // An agreement outlives an update only for information that
                // was already this port's own and does not get worse: one taken
                // while the port held received information (a root port
                // hears its designated neighbour's agreement flag) says
                // nothing about the port as designated, and would let it
                // forward into a loop.
                const bool was_mine = x.infoIs == EN_INFO_MINE;
                x.infoIs = EN_INFO_MINE;
                x.sync = x.syncPending;
                x.proposing = x.proposed = 0;
                x.synced = 0;
                // Compares against the old portPriority, so it has to come before the copy below,
                // and before syncPending is cleared. A port that was agreed but had infoIs at
                // RECEIVED ends with agreed 0 here, even if the priority is the same.
                x.agreed = x.agreed && was_mine &&
                           FL_MstpBetterPriority(x.portPriority, x.designatedPriority, cist) == 0 && !x.syncPending;
                x.portPriority = x.designatedPriority;
                FE_MstpCopyTimes(&x.portTimes, x.designatedTimes, cist);
                x.syncPending = 0;
                // Cleared ahead of the transmit call, because FE_MSTP_PortTransmitSM() sends
                // nothing while a tree it checks has updtInfo set.
                x.updtInfo = 0;
                set_new_info(m, k);
                if (x.role == EN_ROLE_DESIGNATED && calls(ev)) FE_MSTP_PortTransmitSM(ev);
                break;
            }
            case PIM_RECEIVE:
                cist ? FE_MstpRcvInfoCist(ev) : FE_MstpRcvInfoMsti(ev);
                cist ? FE_MstpRcrdMasteredCist(ev) : FE_MstpRcrdMasteredMsti(ev);
                break;
            case PIM_SUPERIOR:
                m.infoInternal = m.rcvdInternal;
                x.proposing = 0;
                record_proposal();
                x.agree = x.agree && better_or_same();
                record_agreement();
                // Judged after record_agreement(), so that it uses agreed as the new message
                // leaves it.
                x.synced = x.synced && x.agreed;
                x.portPriority = x.msgPriority;
                FE_MstpCopyTimes(&x.portTimes, x.msgTimes, cist);
                updt_rcvd_info_while();
                x.infoIs = EN_INFO_RECEIVED;
                x.reselect = 1;
                x.selected = 0;
                // Cleared before role selection, which may run this machine again for the same
                // port; with the flag still set, that run would receive the same message a second
                // time.
                x.rcvdMsg = 0;
                role_selection();
                break;
            case PIM_REPEAT:
                m.infoInternal = m.rcvdInternal;
                record_proposal();
                record_agreement();
                updt_rcvd_info_while();
                x.rcvdMsg = 0;
                // The port's priority is unchanged, so roles need no new selection. Only the
                // proposal and agreement flags may differ, and Port Role Transition is the machine
                // that acts on them.
                if (calls(ev)) FE_MSTP_PortRoleTransitionSM(ev);
                break;
            case PIM_AGREEMENT:
                record_agreement();
                x.rcvdMsg = 0;
                x.proposing = 0;
                if (calls(ev)) FE_MSTP_PortRoleTransitionSM(ev);
                break;
            case PIM_OTHER: x.rcvdMsg = 0; break;
            default: break;
        }
        return 0;
    };
    return run_machine(x.pimState, next, enter);
}

// ---------------------------------------------------------------- Port Role Selection

int FE_MSTP_PortRoleSelectionSM(MstpEvent* ev) {
    const int k = ev->B_InstNum;
    auto any_reselect = [&] {
        for (uint32_t q = 0; q < VG_MstpPortCount; ++q)
            if (FG_MstpXst(int(q), k).reselect) return true;
        return false;
    };
    auto next = [&](int32_t s) -> int {
        switch (s) {
            case PRS_BEGIN: return PRS_INIT_BRIDGE;
            case PRS_INIT_BRIDGE: return PRS_ROLE_SELECTION;
            case PRS_ROLE_SELECTION: return any_reselect() ? PRS_ROLE_SELECTION : NONE;
            default: return NONE;
        }
    };
    auto enter = [&](int s) -> int {
        if (s == PRS_INIT_BRIDGE) {
            FE_MstpUpdtRolesDisabledTree(ev);
            return 0;
        }
        // Done before the roles are computed, so a reselect raised by the machines run below
        // brings another pass through this state instead of being wiped out.
        FE_MstpClearReselectTree(ev);
        k == 0 ? FE_MstpUpdtRolesCist(ev) : FE_MstpUpdtRolesMsti(ev);
        FE_MstpSetSelectedTree(ev);
        if (!calls(ev)) return 0;
        for (uint32_t q = 0; q < VG_MstpPortCount; ++q) {
            MstpEvent e = port_event(ev, EN_EV_TIMER, int(q), k);
            // Port Information goes first because it clears updtInfo, and Port Role Transition
            // takes no role change while that flag is set.
            if (FG_MstpXst(int(q), k).updtInfo) FE_MSTP_PortInformationSM(&e);
            FE_MSTP_PortRoleTransitionSM(&e);
        }
        return 0;
    };
    return run_machine(FG_MstpTree(k).prsState, next, enter);
}

// ---------------------------------------------------------------- Port Role Transition

int FE_MSTP_PortRoleTransitionSM(MstpEvent* ev) {
    const int p = ev->port;
    const int k = ev->B_InstNum;
    PortMstp& m = PG_PortMstp[p];
    XstPortRec& x = FG_MstpXst(p, k);
    const uint16_t fd = fwd_delay();
    const uint16_t hello2 = uint16_t(2 * m.portHelloTime);
    // Roles are trustworthy only when selection has finished and the port's information has been
    // updated to match.
    auto ready = [&] { return x.selected && !x.updtInfo; };
    auto next = [&](int32_t s) -> int {
        if (s == PRT_BEGIN) return PRT_INIT_PORT;
        // A changed role overrides whatever state the machine is in. Both target states copy
        // selectedRole into role, so the test fails afterwards and is not taken twice.
        if (calls(ev) && x.role != x.selectedRole && ready()) {
            switch (x.selectedRole) {
                case EN_ROLE_DISABLED:
                case EN_ROLE_ALTERNATE:
                case EN_ROLE_BACKUP: return PRT_BLOCK_PORT;
                case EN_ROLE_ROOT:
                case EN_ROLE_DESIGNATED:
                case EN_ROLE_MASTER: return PRT_ACTIVE_PORT;
                default: break;
            }
        }
        switch (s) {
            case PRT_INIT_PORT: return PRT_BLOCK_PORT;
            // The port counts as blocked only after Port State Transition has turned off both
            // learning and forwarding.
            case PRT_BLOCK_PORT: return !x.learning && !x.forwarding && ready() ? PRT_BLOCKED_PORT : NONE;
            case PRT_BLOCKED_PORT:
                // Blocked ports keep fdWhile topped up: with a forward delay of 15, a tick to 14
                // brings the machine back here and sets 15 again. A port that later becomes
                // designated thus starts with the full delay.
                if (ready() && (x.fdWhile != fd || x.sync || x.reRoot || !x.synced)) return PRT_BLOCKED_PORT;
                // A backup port keeps rbWhile at twice the hello time, for example 4 for a hello
                // time of 2. If it then becomes the root port, the remaining time blocks the quick
                // transition below.
                if (ready() && x.rbWhile != hello2 && x.role == EN_ROLE_BACKUP) return PRT_BACKUP_PORT;
                return NONE;
            case PRT_BACKUP_PORT: return PRT_BLOCKED_PORT;
            case PRT_ACTIVE_PORT: break;
            case PRT_ROOT_PROPOSED:
            case PRT_DESIGNATED_PROPOSE:
            case PRT_ROOT_AGREED:
            case PRT_DESIGNATED_SYNCED:
            case PRT_REROOT:
            case PRT_ROOT_PORT:
            case PRT_REROOTED:
            case PRT_DESIGNATED_LISTEN:
            case PRT_LEARN:
            case PRT_FORWARD: return PRT_ACTIVE_PORT;
            default: return NONE;
        }
        if (!ready()) return NONE;
        const bool root = x.role == EN_ROLE_ROOT;
        const bool designated = x.role == EN_ROLE_DESIGNATED;
        // A root port holds rrWhile at the forward delay, so that after losing the role it is
        // still known for that long as a recent root.
        if (root && x.rrWhile != fd) return PRT_ROOT_PORT;
        if (x.reRoot && ((root && x.forward) || x.rrWhile == 0)) return PRT_REROOTED;
        // A port asked to sync, or a recent root asked to give way, stops learning and forwarding
        // before a new root port opens, which prevents a temporary loop. Edge ports and the root
        // port are exempt.
        if ((x.learn || x.forward) && !m.operEdge && !root && ((x.sync && !x.synced) || (x.reRoot && x.rrWhile != 0)))
            return PRT_DESIGNATED_LISTEN;
        const bool allSynced = FE_MstpComputeAllSynced(ev);
        const bool reRooted = FE_MstpComputeReRooted(ev, p);
        const bool R = root && reRooted && x.rbWhile == 0 && VG_MstpBridge.forceVersion >= 2;
        const bool D = designated && (x.agreed || m.operEdge) && (x.rrWhile == 0 || !x.reRoot) && !x.sync;
        const bool M = x.role == EN_ROLE_MASTER && allSynced;
        // Without R, D or M, a port waits one forward delay before learning and another before
        // forwarding: 15 + 15 = 30 for a delay of 15. A designated port with agreed set, and
        // neither sync nor reRoot, has D true and passes LEARN and FORWARD in one call, whatever
        // fdWhile holds.
        const bool may_advance = x.fdWhile == 0 || R || D || M;
        if (!x.learn && may_advance) return PRT_LEARN;
        if (x.learn && !x.forward && may_advance) return PRT_FORWARD;
        if (x.proposed && !x.agree) return PRT_ROOT_PROPOSED;
        // Proposing is for designated ports still waiting to forward; with an agreement or on an
        // edge port there is nothing to ask for, and proposing already set keeps the state from
        // repeating.
        if (!x.forward && !x.agreed && !x.proposing && !m.operEdge && designated) return PRT_DESIGNATED_PROPOSE;
        if (allSynced && (x.proposed || !x.agree)) return PRT_ROOT_AGREED;
        // Four ways to settle a sync: the port is already blocked, has an agreement, is an edge
        // port, or was synced before. The last only takes back the request in sync.
        if ((!x.learning && !x.forwarding && !x.synced && !root) || (x.agreed && !x.synced) ||
            (m.operEdge && !x.synced) || (x.sync && x.synced))
            return PRT_DESIGNATED_SYNCED;
        // A root port that cannot forward yet asks the recent roots to give way. Its own reRoot
        // then stays set until it forwards, since rrWhile is held above 0, so the request is made
        // once.
        if (!x.forward && !x.reRoot && root) return PRT_REROOT;
        return NONE;
    };
    auto enter = [&](int s) -> int {
        switch (s) {
            case PRT_INIT_PORT:
                x.reRoot = 1;
                x.role = EN_ROLE_DISABLED;
                x.synced = 0;
                x.sync = 1;
                x.rbWhile = 0;
                x.rrWhile = fd;
                x.fdWhile = fd;
                break;
            case PRT_BLOCK_PORT:
                // The orders must be withdrawn before the call below, since Port State Transition
                // reads them to decide whether to leave forwarding.
                x.learn = x.forward = 0;
                x.role = x.selectedRole;
                if (calls(ev)) FE_MSTP_PortStateTransitionSM(ev);
                break;
            case PRT_BLOCKED_PORT:
                x.synced = 1;
                x.rrWhile = 0;
                x.sync = 0;
                x.fdWhile = fd;
                x.reRoot = 0;
                if (calls(ev)) FE_MSTP_TopologyChangeSM(ev);
                // synced set and rrWhile at 0 are what other ports' machines may be waiting for,
                // so they are marked for another run.
                rerun_others(ev, p);
                break;
            case PRT_BACKUP_PORT: x.rbWhile = hello2; break;
            case PRT_ACTIVE_PORT:
                x.role = x.selectedRole;
                // Reached again after every action state, so a port that has just been told to
                // forward has its topology change detected here.
                if (calls(ev)) FE_MSTP_TopologyChangeSM(ev);
                break;
            case PRT_ROOT_PROPOSED:
                FE_MstpSetSyncTree(ev);
                x.proposed = 0;
                rerun_others(ev, p);
                break;
            case PRT_DESIGNATED_PROPOSE:
                x.proposing = 1;
                set_new_info(m, k);
                break;
            case PRT_ROOT_AGREED:
                x.proposed = 0;
                x.agree = 1;
                set_new_info(m, k);
                if (calls(ev)) FE_MSTP_PortTransmitSM(ev);
                break;
            case PRT_DESIGNATED_SYNCED:
                // A root port keeps its timer: clearing it would only send the machine through
                // ROOT_PORT to set it again.
                if (x.role != EN_ROLE_ROOT) x.rrWhile = 0;
                x.synced = 1;
                x.sync = 0;
                rerun_others(ev, p);
                break;
            case PRT_REROOT:
                FE_MstpSetReRootTree(ev);
                rerun_others(ev, p);
                break;
            case PRT_ROOT_PORT: x.rrWhile = fd; break;
            case PRT_REROOTED: x.reRoot = 0; break;
            case PRT_DESIGNATED_LISTEN:
                x.learn = x.forward = 0;
                x.fdWhile = fd;
                if (calls(ev)) FE_MSTP_PortStateTransitionSM(ev);
                break;
            case PRT_LEARN:
                x.learn = 1;
                // Started again so that a port without a quick path spends a second full delay
                // learning before it forwards.
                x.fdWhile = fd;
                if (calls(ev)) FE_MSTP_PortStateTransitionSM(ev);
                break;
            case PRT_FORWARD:
                x.forward = 1;
                x.fdWhile = 0;
                if (calls(ev)) FE_MSTP_PortStateTransitionSM(ev);
                break;
            default: break;
        }
        return 0;
    };
    return run_machine(x.prtState, next, enter);
}

// ---------------------------------------------------------------- Port State Transition

int FE_MSTP_PortStateTransitionSM(MstpEvent* ev) {
    const int p = ev->port;
    XstPortRec& x = FG_MstpXst(p, ev->B_InstNum);
    auto next = [&](int32_t s) -> int {
        switch (s) {
            case PST_BEGIN: return PST_DISCARDING;
            case PST_DISCARDING: return x.learn ? PST_LEARNING : NONE;
            case PST_LEARNING: return x.forward ? PST_FORWARDING : !x.learn ? PST_DISCARDING : NONE;
            case PST_FORWARDING: return !x.forward ? PST_DISCARDING : NONE;
            default: return NONE;
        }
    };
    auto enter = [&](int s) -> int {
        if (s == PST_DISCARDING) {
            FE_MstpDisableLearning(ev, p);
            FE_MstpDisableForwarding(ev, p);
        } else if (s == PST_LEARNING) {
            FE_MstpEnableLearning(ev, p);
        } else if (s == PST_FORWARDING) {
            FE_MstpEnableForwarding(ev, p);
        }
        return 0;
    };
    return run_machine(x.pstState, next, enter);
}

// A tree's group is made in the chip after its machines first ran, with every
// port disabled there: running the port's state machine from BEGIN again
// writes the state the tree holds into the new group.
int FE_MSTP_PortStateRestart(MstpEvent* ev) {
    FG_MstpXst(ev->port, ev->B_InstNum).pstState = PST_BEGIN;
    return FE_MSTP_PortStateTransitionSM(ev);
}

// ---------------------------------------------------------------- Topology Change

int FE_MSTP_TopologyChangeSM(MstpEvent* ev) {
    const int p = ev->port;
    const bool cist = ev->B_InstNum == 0;
    PortMstp& m = PG_PortMstp[p];
    XstPortRec& x = FG_MstpXst(p, ev->B_InstNum);
    auto next = [&](int32_t s) -> int {
        switch (s) {
            case TCM_BEGIN: return TCM_INACTIVE;
            case TCM_INACTIVE: return TCM_LEARNING;
            case TCM_LEARNING:
                if (active_role(x.role) && x.forward && !m.operEdge) return TCM_DETECTED;
                // A port that is not forwarding in an active role takes no part in the change, so
                // notices that arrive are entered here only to be cleared.
                if (x.rcvdTc || x.tcProp || (cist && (m.rcvdTcn || m.rcvdTcAck))) return TCM_LEARNING;
                return NONE;
            case TCM_DETECTED:
            case TCM_ACKNOWLEDGED:
            case TCM_PROPAGATING:
            case TCM_NOTIFIED_TC: return TCM_ACTIVE;
            case TCM_ACTIVE:
                if (!active_role(x.role)) return TCM_INACTIVE;
                if (m.rcvdTcAck) return TCM_ACKNOWLEDGED;
                if (x.tcProp) return TCM_PROPAGATING;
                if (x.rcvdTc) return TCM_NOTIFIED_TC;
                if (m.rcvdTcn) return TCM_NOTIFIED_TCN;
                return NONE;
            case TCM_NOTIFIED_TCN: return TCM_NOTIFIED_TC;
            default: return NONE;
        }
    };
    auto enter = [&](int s) -> int {
        switch (s) {
            case TCM_INACTIVE:
                flush_unless_edge(p);
                x.tcWhile = 0;
                if (cist) m.tcAck = 0;
                break;
            case TCM_LEARNING:
                x.rcvdTc = x.tcProp = 0;
                if (cist) m.rcvdTcn = m.rcvdTcAck = 0;
                break;
            case TCM_DETECTED:
                x.tcWhile = FE_MstpNewTcWhile(ev, p);
                FE_MstpSetTcPropTree(ev, p);
                if (calls(ev)) propagate_tc_now(ev, p);
                break;
            case TCM_ACKNOWLEDGED:
                // The acknowledgement shows that the neighbour towards the root has the notice, so
                // the root port can stop sending it.
                x.tcWhile = 0;
                m.rcvdTcAck = 0;
                break;
            case TCM_PROPAGATING:
                x.tcWhile = FE_MstpNewTcWhile(ev, p);
                x.tcProp = 0;
                flush_unless_edge(p);
                break;
            case TCM_NOTIFIED_TC:
                if (cist) m.rcvdTcn = 0;
                x.rcvdTc = 0;
                // The acknowledgement is owed by a designated CIST port and goes out with its next
                // configuration or RST BPDU, whose sending clears tcAck.
                if (cist && x.role == EN_ROLE_DESIGNATED) m.tcAck = 1;
                FE_MstpSetTcPropTree(ev, p);
                if (calls(ev)) propagate_tc_now(ev, p);
                break;
            // Unlike a received topology change flag, a TCN also starts tcWhile on the port that
            // heard it. NOTIFIED_TC follows at once and informs the others.
            case TCM_NOTIFIED_TCN: x.tcWhile = FE_MstpNewTcWhile(ev, p); break;
            default: break;
        }
        return 0;
    };
    return run_machine(x.tcmState, next, enter);
}

namespace {

// The Topology Change machine of `tree` on `port`, then of every other
// port's same tree.
void tc_this_then_others(const MstpEvent* ev, int port, int tree) {
    MstpEvent e = port_event(ev, EN_EV_TC_PROP, port, tree);
    FE_MSTP_TopologyChangeSM(&e);
    for (uint32_t q = 0; q < VG_MstpPortCount; ++q) {
        if (int(q) == port) continue;
        MstpEvent o = port_event(ev, EN_EV_TC_PROP, int(q), tree);
        FE_MSTP_TopologyChangeSM(&o);
    }
}

// A topology change for every tree: this port's CIST first, then every port
// and tree but this port's CIST.
void tc_everywhere(const MstpEvent* ev, int port) {
    // This port's CIST run clears rcvdTcn, which belongs to the port and not to a tree. An MSTI
    // machine tests that flag in ACTIVE but does not clear it, so running one first would send it
    // round NOTIFIED_TCN until the step bound.
    MstpEvent c = port_event(ev, ev->code, port, 0);
    FE_MSTP_TopologyChangeSM(&c);
    for (uint32_t q = 0; q < VG_MstpPortCount; ++q)
        for (int k = 0; k <= VG_MstiCount; ++k) {
            if (int(q) == port && k == 0) continue;
            MstpEvent o = port_event(ev, EN_EV_TC_PROP, int(q), k);
            FE_MSTP_TopologyChangeSM(&o);
        }
}

}  // namespace

// A TCN, or a topology change flag from outside the region, says nothing about single trees and so
// counts for all of them. Inside the region the CIST flag and each MSTI record's own flag are
// applied to their tree alone.
int FE_MstpSetTcParameter(const MstpEvent* ev, const MstpRcvdBpdu& bpdu, int kind) {
    const int p = ev->port;
    PortMstp& m = PG_PortMstp[p];
    XstPortRec& c = FG_MstpCist(p);
    auto msti_rcvd_tc = [&] {
        for (int k = 1; k <= VG_MstiCount; ++k) FG_MstpXst(p, k).rcvdTc = 1;
    };
    if (kind == EN_BPDU_TCN) {
        m.rcvdTcn = 1;
        msti_rcvd_tc();
        tc_everywhere(ev, p);
        return 0;
    }
    m.rcvdTcAck = (bpdu.flags & BPDU_F_TCA) ? 1 : 0;
    if (m.rcvdTcAck) {
        // The acknowledgement concerns the CIST only, and its machine clears rcvdTcAck before
        // other trees' machines on this port can see it.
        MstpEvent e = port_event(ev, ev->code, p, 0);
        FE_MSTP_TopologyChangeSM(&e);
    }
    const bool tc = bpdu.flags & BPDU_F_TC;
    if (!m.rcvdInternal) {
        if (tc) {
            c.rcvdTc = 1;
            msti_rcvd_tc();
            tc_everywhere(ev, p);
        }
        return 0;
    }
    c.rcvdTc = tc ? 1 : 0;
    if (tc) tc_this_then_others(ev, p, 0);
    const int count = std::min(int(VG_MstiCount), bpdu.mstiDecoded);
    for (int i = 0; i < count && bpdu.msti != nullptr; ++i) {
        const int k = FG_MstpMatchMsti(bpdu.msti[i]);
        // Tree 0 is the answer for a record that matches no MSTI here; it is skipped so that it
        // cannot change the CIST's flag.
        if (k == 0) continue;
        XstPortRec& x = FG_MstpXst(p, k);
        x.rcvdTc = (bpdu.msti[i].flags & BPDU_F_TC) ? 1 : 0;
        if (x.rcvdTc) tc_this_then_others(ev, p, k);
    }
    return 0;
}

// ---------------------------------------------------------------- Port Transmit

void FE_MstpTraverseAllPortInstances(int port) {
    PortMstp& m = PG_PortMstp[port];
    const bool mstp = VG_MstpBridge.forceVersion == 3;
    m.allTransmitReady = FG_MstpCist(port).selected ? 1 : 0;
    m.anyUpdtInfo = FG_MstpCist(port).updtInfo ? 1 : 0;
    if (!mstp) return;
    for (int k = 1; k <= VG_MstiCount; ++k) {
        if (!FG_MstpXst(port, k).selected) m.allTransmitReady = 0;
        if (FG_MstpXst(port, k).updtInfo) m.anyUpdtInfo = 1;
    }
}

int FE_MSTP_PortTransmitSM(MstpEvent* ev) {
    const int p = ev->port;
    PortMstp& m = PG_PortMstp[p];
    // With a txHoldCount of 6, sending is allowed at a txCount of 0 to 5 and held at 6. The count
    // is not lowered in this machine. When helloWhen is 0 the periodic state goes first, so that
    // pending news and the regular hello share one BPDU.
    auto may_send = [&] { return m.txCount < VG_MstpBridge.txHoldCount && m.helloWhen != 0; };
    auto next = [&](int32_t s) -> int {
        switch (s) {
            case PTX_BEGIN: return PTX_TRANSMIT_INIT;
            case PTX_TRANSMIT_INIT:
            case PTX_TRANSMIT_PERIODIC:
            case PTX_TRANSMIT_RSTP:
            case PTX_TRANSMIT_TCN:
            case PTX_TRANSMIT_CONFIG: return PTX_IDLE;
            case PTX_IDLE:
                FE_MstpTraverseAllPortInstances(p);
                // newInfo and newInfoMsti stay set when nothing can be sent, so the news goes out
                // on a later run.
                if (!m.allTransmitReady || m.anyUpdtInfo) return NONE;
                if (m.sendRSTP &&
                    ((m.newInfo && (m.cistRootPort || m.cistDesignatedPort)) ||
                     (m.newInfoMsti && (m.mstiRootPort || m.mstiDesignatedPort))) &&
                    may_send())
                    return PTX_TRANSMIT_RSTP;
                // Towards an 802.1D root, a root port has only topology changes to report, so it
                // sends a TCN where a designated port sends a configuration BPDU.
                if (!m.sendRSTP && m.newInfo && m.cistRootPort && may_send()) return PTX_TRANSMIT_TCN;
                if (!m.sendRSTP && m.newInfo && m.cistDesignatedPort && may_send()) return PTX_TRANSMIT_CONFIG;
                if (m.helloWhen == 0) return PTX_TRANSMIT_PERIODIC;
                return NONE;
            default: return NONE;
        }
    };
    auto send = [&](int (*tx)(const MstpEvent*), bool clears_tc_ack) -> int {
        // Cleared so that the return to IDLE does not send the same news again.
        m.newInfo = m.newInfoMsti = 0;
        MstpEvent e = port_event(ev, ev->code, p, 0);
        // Only MSTP_E_NULL counts as a failure; it ends the run with tcAck kept and txCount not
        // raised.
        if (FL_MstpTrunkTxPort(&e, tx) == MSTP_E_NULL) return MSTP_E_NULL;
        if (clears_tc_ack) m.tcAck = 0;
        m.txCount = uint16_t(m.txCount + 1);
        return 0;
    };
    auto enter = [&](int s) -> int {
        switch (s) {
            case PTX_TRANSMIT_INIT:
                m.newInfo = m.newInfoMsti = 0;
                // With the timer at 0, the first pass through IDLE with all trees ready goes to
                // the periodic state, which starts the hello cycle.
                m.helloWhen = 0;
                return 0;
            case PTX_TRANSMIT_PERIODIC:
                FE_MstpTraverseAllPortInstances(p);
                // A designated port sends at every hello, while a root port repeats its BPDU only
                // as long as tcWhile shows a change still to be announced.
                m.newInfo = m.newInfo || m.cistDesignatedPort || (m.cistRootPort && FG_MstpCist(p).tcWhile != 0);
                m.newInfoMsti = m.newInfoMsti || m.mstiDesignatedPort || (m.mstiRootPort && VG_MstiCount != 0);
                // Restarting the timer also lets may_send() hold again, so the news just raised is
                // sent on the next pass through IDLE if the hold count allows.
                m.helloWhen = FG_MstpCist(p).portTimes.HelloTime;
                return 0;
            case PTX_TRANSMIT_RSTP: return send(FE_MstpTxMstp, true);
            // A TCN has no flags field and cannot carry an acknowledgement, so tcAck is kept for a
            // later BPDU.
            case PTX_TRANSMIT_TCN: return send(FE_MstpTxTcn, false);
            case PTX_TRANSMIT_CONFIG: return send(FE_MstpTxConfig, true);
            default: return 0;
        }
    };
    return run_machine(m.ptxState, next, enter);
}
