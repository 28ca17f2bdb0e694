// The switch drivers' copy of the CPU Ethernet MAC driver (the second
// Ethernet core, facing the switch chip's management port): the chip
// operations and the DMA engine bound to the configuration manager's device
// record of the CPU MAC unit.
//
// - Registers: the record's mapped base when it has one, else its read and
//   write vectors (sb_soc_reg_read/write); addresses are offsets in the
//   core's window.
// - Rings: soc_cm_salloc ("dma alloc"), soc_cm_l2p; buffers flushed and
//   invalidated with soc_cm_sflush / soc_cm_sinval.
// - Records: sal_alloc with the tag "et module".
// - Messages through soc_cm_print; a failed assertion prints "User assertion
//   failed" and stops the system.
//
// The CPU-MAC DMA path attaches with etc_attach(copy, et, 0x14e4, device,
// unit, (void*)(intptr_t)unit, 0). It brings the unit of transfer (its DMA
// descriptor vectors, completed through its own done routine and posted from
// its receive queue) and its hooks (re-initialise, PHY owner) by copying these
// records and filling them in: et_soc_dma.unit moves nothing until then.
#pragma once
#include "board/etc.h"

extern const dma_unit_ops et_soc_no_unit;
extern const dma_copy et_soc_dma;
extern const et_backplane_ops et_soc_backplane;
extern const et_copy et_soc_copy;

// The driver handle of a unit, and back.
inline void* et_soc_handle(int unit) { return reinterpret_cast<void*>(static_cast<intptr_t>(unit)); }
inline int et_soc_unit(void* handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }
