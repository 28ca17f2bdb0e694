// The MSTP engine's procedures, shared by its files: priority vectors and
// role selection, BPDU acceptance and received information, the BPDU codec,
// the configuration digest, and the machines they call. Every procedure
// takes the event being processed and works on the port and tree it names;
// all run with MSTPLOCK held.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocols/framework/bpdu.h"
#include "protocols/stp/mstp_data.h"

// ---- priority vectors and times
int FL_MstpCompareBridgeId(const MstpBridgeId& a, const MstpBridgeId& b);
int FL_MstpSamePriority(const MstpPriority& a, const MstpPriority& b, int cist);
int FL_MstpBetterPriority(const MstpPriority& a, const MstpPriority& b, int cist);
void FE_MstpCopyPriority(MstpPriority* dst, const MstpPriority& src);
void FL_MstpCreateVector(MstpPriority* dst, const MstpBridgeId& rootId, uint32_t extCost, const MstpBridgeId& regRoot,
                         uint32_t intCost, const MstpBridgeId& desBridge, uint16_t desPort, uint16_t rcvPort);
void FE_MstpCopyTimes(MstpTimes* dst, const MstpTimes& src, int cist);
int FL_MstpSameTimes(const MstpTimes& a, const MstpTimes& b, const MstpEvent* ev);

// ---- tree-wide operations and role selection
void FE_MstpUpdtRolesDisabledTree(const MstpEvent* ev);
void FE_MstpClearReselectTree(const MstpEvent* ev);
void FE_MstpSetSelectedTree(const MstpEvent* ev);
void FE_MstpSetSyncTree(const MstpEvent* ev);
void FE_MstpSetReRootTree(const MstpEvent* ev);
int FE_MstpComputeAllSynced(const MstpEvent* ev);
int FE_MstpComputeReRooted(const MstpEvent* ev, int port);
void FL_MstpSetSelectedRole(const MstpEvent* ev, int port, int role);
void FL_MstpUpdtRootPriority(const MstpEvent* ev);
void FE_MstpUpdtRolesCist(const MstpEvent* ev);
void FE_MstpUpdtRolesMsti(const MstpEvent* ev);
void FL_MstpSetMstiMaster(const MstpEvent* ev);

// ---- the decoded BPDU (host order, times in whole seconds)
struct MstpRcvdMsti {
    uint8_t flags;
    uint8_t bridgePrio;  // masked with 0xF0
    uint8_t portPrio;    // masked with 0xF0
    uint8_t remainingHops;
    uint32_t intRootPathCost;
    MstpBridgeId regionalRoot;
};

struct MstpRcvdBpdu {
    uint16_t protocolId;
    uint8_t version;
    uint8_t type;
    uint8_t flags;
    MstpBridgeId rootId;
    uint32_t extRootPathCost;
    MstpBridgeId bridgeId;  // octets 17-24: regional root or bridge
    uint16_t portId;
    uint16_t messageAge, maxAge, helloTime, forwardDelay;
    uint8_t version1Length;
    uint16_t version3Length;
    uint8_t formatSelector;
    uint8_t cfgName[32];
    uint16_t revision;
    uint8_t digest[16];
    uint32_t cistIntRootPathCost;
    MstpBridgeId cistBridgeId;
    uint8_t cistRemainingHops;
    MstpRcvdMsti* msti;  // the caller's array of BPDU_MSTI_MAX
    int mstiDecoded;     // messages actually read from the BPDU
};

// ---- BPDU acceptance and received information
int FE_MstpValidateBPDU(std::span<const uint8_t> bpdu, MstpEvent* ev);
int FE_MstpUpdtBpduVersion(int kind, int port);
int FE_MstpFromSameRegion(const MstpRcvdBpdu& bpdu, int port);
void FE_MstpSetRcvdMsg(const MstpRcvdBpdu& bpdu, int kind, const MstpEvent* ev);
void FE_MstpRcvInfoCist(const MstpEvent* ev);
void FE_MstpRcvInfoMsti(const MstpEvent* ev);
int FE_MstpBetterOrSameInfoCist(const MstpEvent* ev);
int FE_MstpBetterOrSameInfoMsti(const MstpEvent* ev);
void FE_MstpRcrdAgreementCist(const MstpEvent* ev);
void FE_MstpRcrdAgreementMsti(const MstpEvent* ev);
void FE_MstpRcrdMasteredCist(const MstpEvent* ev);
void FE_MstpRcrdMasteredMsti(const MstpEvent* ev);
void FE_MstpRcrdProposalCist(const MstpEvent* ev);
void FE_MstpRcrdProposalMsti(const MstpEvent* ev);
void FE_MstpUpdtRcvdInfoWhileCist(const MstpEvent* ev);
void FE_MstpUpdtRcvdInfoWhileMsti(const MstpEvent* ev);

// ---- BPDU codec
// A bridge identifier as its 8 wire octets.
void FG_MstpPutId(uint8_t out[8], const MstpBridgeId& id);
// Times on the wire: whole seconds x 256 (low 8 bits of the seconds).
constexpr uint16_t FL_MstpWireTime(uint16_t seconds) { return uint16_t((seconds & 0xFF) << 8); }
uint8_t FL_MstpRoleBits(int role);
enum : int { MSTP_BODY_CONFIG = 0, MSTP_BODY_RST = 2 };
void FL_MstpBuildBpduHeader(uint8_t type, uint8_t version, bpdu_fields* f);
void FL_MstpBuildBpduBody(int kind, const MstpEvent* ev, bpdu_fields* f);
int FL_MstpBuildMstBpduBody(bpdu_fields* f, const MstpEvent* ev);
void FL_MstpBuildMstiConfigMsg(const XstPortRec& rec, int tree, bpdu_msti* out);
// The BPDU the port transmit path would send now (RST or MST by the rules
// of FE_MstpTxMstp); false when it sends none.
bool FL_MstpBuildMstp(const MstpEvent* ev, bpdu_fields* f);
int FE_MstpTxTcn(const MstpEvent* ev);
int FE_MstpTxConfig(const MstpEvent* ev);
int FE_MstpTxMstp(const MstpEvent* ev);
int FE_MstpGetCopyRcvdBpdu(MstpRcvdBpdu* rec, std::span<const uint8_t> bpdu, int kind);
void FL_MstpDecodeMstiConfigMsg(MstpRcvdMsti* out, frame_reader& r);

// ---- configuration digest
// The digest signature key of the MST configuration identifier.
extern const uint8_t MSTP_DIGEST_KEY[16];
void FE_SetConfigDigest(uint8_t digest[16]);

// ---- the state machines and their procedures
int FE_MSTP_ReceiveSM(MstpEvent* ev);
int FE_MSTP_PortMigrateSM(MstpEvent* ev);
void FE_BridgeDetectMachine(int port);
int FE_MSTP_PortInformationSM(MstpEvent* ev);
int FE_MSTP_PortRoleSelectionSM(MstpEvent* ev);
int FE_MSTP_PortRoleTransitionSM(MstpEvent* ev);
// Marks the Port Role Transition machines of the event's tree on every port
// but `port` to run again when the event is over; FL_MstpRunPendingPrts
// runs them (the event handler calls it after each event).
void FL_MstpRerunOtherPrts(const MstpEvent* ev, int port);
void FL_MstpRunPendingPrts();
int FE_MSTP_PortStateTransitionSM(MstpEvent* ev);
int FE_MSTP_PortStateRestart(MstpEvent* ev);
int FE_MSTP_TopologyChangeSM(MstpEvent* ev);
int FE_MSTP_PortTransmitSM(MstpEvent* ev);
void FE_MstpClearAllRcvMsg();
int FE_MstpSetTcParameter(const MstpEvent* ev, const MstpRcvdBpdu& bpdu, int kind);
void FE_MstpTraverseAllPortInstances(int port);
void FE_MstpDisableLearning(const MstpEvent* ev, int port);
void FE_MstpDisableForwarding(const MstpEvent* ev, int port);
void FE_MstpEnableLearning(const MstpEvent* ev, int port);
void FE_MstpEnableForwarding(const MstpEvent* ev, int port);
// The instance index 1..mstiCount whose MSTID a received MSTI message
// names, 0 when none.
int FG_MstpMatchMsti(const MstpRcvdMsti& msg);

// ---- timers, events and configuration
struct VidParam;
// Maps VLANs to a new instance (the CIST too, at start).
void FE_SetVidToMstId(MstpEvent* ev, const VidParam& v);
enum : int { MSTP_QUEUE_SM = 0, MSTP_QUEUE_CONFIG = 2 };
int FE_MstpCreateTimerid();
void FE_MstpDeleteTimerid();
int FE_Mstp_EventHandler();
int FL_StateMachine(MstpEvent* ev);
int FL_SetConfigHandler(MstpEvent* ev);
void BridgeInit(MstpEvent* ev);
void FL_InstanceSM(MstpEvent* ev, uint32_t status, int first, int last);
void FL_MSTP_PortTimerSM(MstpEvent* ev);
// Posts an event with its data to "MstpQ" and handles it, with MSTPLOCK
// held by the caller; 0, or 707 when no queue item could be had (the event
// is then freed unhandled).
int FG_MstpPost(int kind, int code, int port, int tree, void* data, uint16_t len);

// ---- transmit path (trunks)
typedef int (*MstpSendFn)(const MstpEvent* ev);
int FL_MstpTrunkTxPort(MstpEvent* ev, MstpSendFn send);
