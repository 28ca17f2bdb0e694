// The platform-dependent layer: what the protocol engines use of the switch
// and the system (port facts and state, address flushing, the switch's and
// a port's MAC address, time, LLC frame allocation and sending, byte order,
// spanning-tree groups, the VLANs that exist, static multicast groups).
// Ports are user ports 1..N. No lock of its own.
#pragma once
#include <cstdint>

#include "switchapi/pkt.h"

// The caller's descriptor of one protocol frame (kept zeroed on its stack).
struct FrameInfo {
    uint8_t dst[6];
    uint8_t src[6];
    uint8_t* buffer;
    uint8_t* payload;
    uint16_t B_FrameLen;   // the whole buffer
    uint16_t payload_len;
    int32_t port;    // recorded by callers, not read here
    int32_t bridge;  // recorded by callers, not read here
};

// Frame kinds: 1 and 2 carry an 802.3 header with LLC (17 bytes before the
// payload), the others an Ethernet header (14).
enum : int { PDEP_FRAME_LLC = 1, PDEP_FRAME_LLC2 = 2 };
constexpr int PDEP_LLC_HDR_LEN = 17;
constexpr int PDEP_ETH_HDR_LEN = 14;
constexpr int PDEP_MIN_FRAME = 60;
constexpr int PDEP_FCS_LEN = 4;
constexpr int PDEP_MAX_FRAME_NO_FCS = 1518;
constexpr uint8_t PDEP_SAP_STP = 0x42;
// Send flags of a protocol frame: CRC regenerated into the last 4 bytes, no
// VLAN tag after the addresses.
constexpr uint32_t PDEP_TX_FLAGS = BCM_TX_CRC_REGEN | 0x8 | BCM_PKT_F_NO_VTAG;

int FE_PdepGetPortLinkUp(int uport, int* up);
int FE_PdepIsPortUp(int unused, int uport);
int FE_PdepIsPortFullDuplex(int unused, int uport);
int FE_PdepSetStgPortState(int uport, int stg, int state);
int FE_PdepSetPortStpState(int unused, int uport, int state);
int FE_PdepDisableLearning(int bridge, int port);
int FE_PdepEnableLearning(int bridge, int port);
int FE_PdepDisableForwarding(int bridge, int port);
int FE_PdepEnableForwarding(int bridge, int port);
int FE_PdepFlushPortFdb(int unused, int uport);

int FE_PdepGetSwitchMac(int unused, uint8_t mac[6]);
int FE_PdepGetPortMac(int unused, int offset, uint8_t mac[6]);
// The port MAC arithmetic: offset added to the last byte, the carry running
// towards byte 1; byte 0 never changes.
void FE_PdepMacAddOffset(uint8_t mac[6], int offset);
int FE_PdepGetTime(uint32_t out[2]);
// Tests: the switch MAC cache back to its start value.
void FE_PdepSwitchMacReset();

bcm_pkt_t* FE_PdepAllocFrame(FrameInfo* info, int uport, int payload_len, int kind);
void FE_PdepSendFrame(FrameInfo* info, uint8_t sap, bcm_pkt_t* pkt);
void FE_PdepFreeFrame(int unit, bcm_pkt_t* pkt, void* cookie);
// Completes the frame in its buffer (LLC header, length, addresses); false
// when the buffer cannot hold it. The part of the send that builds bytes.
bool FE_PdepBuildLlcFrame(FrameInfo* info, uint8_t sap);

uint16_t FE_PdepNtohs(uint16_t v);
uint16_t FE_PdepHtons(uint16_t v);
uint32_t FE_PdepNtohl(uint32_t v);
uint32_t FE_PdepHtonl(uint32_t v);

int FE_PdepStgCountGet(int* count);
int FE_PdepStgDefaultGet(int* stg);
int FE_PdepStgCreate(int stg);
int FE_PdepStgDestroy(int stg);
void FE_PdepStgVlanAdd(int stg, uint16_t vid);
void FE_PdepStgVlanRemove(int stg, uint16_t vid);
constexpr int PDEP_VLAN_BITMAP_BYTES = 512;
int FE_PdepGetVlanBitmap(uint8_t bitmap[PDEP_VLAN_BITMAP_BYTES]);
int FE_PdepAddNewGroup(uint16_t vid, const uint8_t mac[6]);
