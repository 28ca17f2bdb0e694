// The port abstraction layer: link aggregation's port-oriented view of the
// switch. Port indexes 0..N-1 (user port - 1): link state and parameters,
// port-state notifications on "bcmDPC", Slow Protocols frames (to
// 01-80-C2-00-00-02) handed to the registered receive handler with any
// 802.1Q tag removed, frames sent out of one port, VLAN memberships,
// multicast joins.
#pragma once
#include <cstddef>
#include <cstdint>

#include "protocols/framework/pdep_lock.h"
#include "switchapi/pkt.h"

struct PalPortRec {
    int32_t index;
    int32_t link;    // last link state link scan reported
    int32_t enable;  // 1 from creation on
    int32_t state;   // link AND enable
};

// The frame handed to a receive handler.
struct PalFrame {
    uint8_t* start;  // destination address; EtherType at bytes 12-13
    uint16_t length;
    uint16_t vid;  // 0: untagged
    uint8_t* pos;
    uint32_t zero;
    uint32_t kind;
};

typedef void (*PalPortStateHandler)(int port, int link, void* arg);
typedef void (*PalRecvHandler)(int port, PalFrame* frame, void* arg);

// One registration, in one of the two circular lists (each has a head node
// of its own); the node is the client's handle.
struct PalHandlerNode {
    PalHandlerNode* next;
    PalHandlerNode* previous;
    PalPortStateHandler state_handler;
    PalRecvHandler recv_handler;
    uint32_t mask;
    void* argument;
};

// Frame kinds (bits of a 5-bit mask); the layer produces Slow Protocols.
constexpr uint32_t PAL_KIND_SLOW_PROTOCOLS = 4;
constexpr uint32_t PAL_KIND_MASK_ALL = 0x1f;
constexpr uint8_t PAL_SLOW_PROTOCOLS_MAC[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x02};
constexpr int PAL_RX_PRIORITY = 101;
constexpr uint16_t PAL_VID_NONE = 0xFFFF;

// Result codes.
enum : int {
    PAL_E_PORT_COUNT = 351,
    PAL_E_NO_VLAN = 360,
    PAL_E_NOT_MEMBER = 368,
    PAL_E_BITMAPS = 603,
    PAL_E_HANDLER_LOCK = 705,
    PAL_E_PORT_LIST = 707,
    PAL_E_NO_PORT = 104,
};

int FE_PalInit();
int FE_PalGetNumPorts(int* count, int* first);
int FE_PalGetPortInfo(int port, uint8_t mac[6]);
int FE_PalGetPortState(int port, int* state);
int FE_PalGetLinkParams(int port, int* speed, int* duplex);
int FE_PalGetPortVlans(int port, uint8_t members[512], uint8_t untagged[512]);
int FE_PalGetVlanPortBitmaps(uint16_t vid, uint8_t members[16], uint8_t untagged[16]);
PalHandlerNode* FE_PalRegPortStateCallback(PalPortStateHandler handler, void* arg);
void FE_PalUnRegPortStateCallback(PalHandlerNode* handle);
PalHandlerNode* FE_PalRegRcvHandler(PalRecvHandler handler, void* arg, uint32_t mask);
void FE_PalUnRegRcvHandler(PalHandlerNode* handle);
uint8_t* FE_PalAllocFrame(int length);
void FE_PalFreeFrame(uint8_t* frame);
int FE_PalSendFrame(uint8_t* frame, int length, int port, uint16_t vid);
int FE_PalMcastJoin(const uint8_t mac[6], uint16_t vid, int port);
int FE_PalMcastLeave(const uint8_t mac[6], uint16_t vid, int port);

// Receive, dispatch and link changes (the registries call these).
// The frame descriptor of a received frame to 01-80-C2-00-00-02 (its tag
// removed in place); false for another destination or a frame too short
// for its header.
bool FL_PalParseFrame(uint8_t* data, size_t avail, size_t pkt_len, PalFrame* out);
int FL_PalRxHandler(int unit, bcm_pkt_t* pkt, void* cookie);
int FL_PalDispatchFrame(uint32_t kind, PalFrame* frame, int port);
void FL_PalSetPortState(int port, int value, int which);
enum : int { PAL_SET_LINK = 0, PAL_SET_ENABLE = 1 };

// Tests: unregister from the registries and release everything.
void FE_PalTerm();
