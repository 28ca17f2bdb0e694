// Stand-in of the board reset until the board support's watchdog code lands:
// arms the common core's watchdog with one count, as the real one does.
#include "board/board_reset.h"
#include "platform/hw.h"

__attribute__((weak)) void board_reset() { hw_write32(0xb8000080u, 1); }
