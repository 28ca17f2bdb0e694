// Sending frames through the CPU port by logical port, by port list, as
// addressed on the packet's unit, or flooded on the broadcast unit.
#pragma once
#include <cstdint>

#include "lport/bcmx_lplist.h"
#include "lport/bcmx_port.h"
#include "switchapi/pkt.h"

// Send flags.
constexpr uint32_t BCMX_TX_F_L2_LOOKUP = 0x1;
constexpr uint32_t BCMX_TX_F_BCAST = 0x4;
constexpr uint32_t BCMX_TX_F_NO_TOPO = 0x20;

// Packet flag read by the look-up send: a frame whose destination is
// unknown is not flooded (the send answers BCMX_TX_NOT_FLOODED).
constexpr uint32_t BCMX_PKT_F_NO_FLOOD = 0x2;

// Positive answers that are not failures: a flood, and an unknown
// destination left unsent.
constexpr int BCMX_TX_FLOODED = 2;
constexpr int BCMX_TX_NOT_FLOODED = 1;

// Opcodes written into the packet.
constexpr uint8_t BCMX_TX_OPCODE_UNICAST = 1;
constexpr uint8_t BCMX_TX_OPCODE_BCAST = 2;

// The unit through which frames for units that are not local leave (also
// the management device's unit), and the unit a broadcast floods.
constexpr int BCMX_TX_TOPO_UNIT = 0;
constexpr int BCMX_TX_BCAST_UNIT = 0;

int bcmx_tx(bcm_pkt_t* pkt, uint32_t flags);
int bcmx_tx_lport(bcm_pkt_t* pkt, bcmx_lport_t lport, uint32_t flags);
int bcmx_tx_bcast(bcm_pkt_t* pkt, uint32_t flags);
int bcmx_tx_untagged_all_set(bcm_pkt_t* pkt, int all);
int bcmx_tx_lplist(bcm_pkt_t* pkt, bcmx_lplist_t* members, bcmx_lplist_t* untagged, uint32_t flags);
int bcmx_tx_lplist_each(bcmx_lplist_t* list, bcm_pkt_t* pkt);
