// The system-on-chip's backplane and PCI bus as the start-up brings them up
// before anything is probed on them.
#pragma once
#include "board/board_init.h"
#include "board/sbutils.h"
#include "platform/pci.h"

namespace chiptest {

inline void pci_bus_start() {
    board_sb_forget();
    board_platform_init();
    cyg_pci_set_memory_base(0x08000000);
    cyg_pci_init();
}

}  // namespace chiptest
