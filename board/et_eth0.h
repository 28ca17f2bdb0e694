// The network interface "eth0"'s copy of the CPU Ethernet MAC driver: the
// chip operations and the DMA engine bound to the board utilities (packets,
// board variables, delays, messages) and to the full backplane utilities.
//
// The interface layer attaches with etc_attach(&et_eth0_copy, ...), the bus
// device being the core's PCI device id (cast to a pointer) and the
// registers its mapped window. Where it needs hooks of its own (re-initialise,
// link, the PHY's owner, the switch-register access of the boards that have
// one) it copies the records and sets them.
#pragma once
#include "board/etc.h"

extern const dma_unit_ops et_eth0_pkt_unit;  // board_pkt chains
extern const dma_copy et_eth0_dma;
extern const et_backplane_ops et_eth0_backplane;
extern const et_copy et_eth0_copy;
