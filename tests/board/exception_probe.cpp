// A board that boots, installs the board's exception handling and then
// dereferences a bad pointer; the handler prints its line and resets the
// board through the watchdog. It counts its boots in the state folder.
#include <fstream>
#include <string>

#include "board/board_init.h"
#include "platform/board.h"
#include "sim/board.h"

int main(int argc, char** argv) {
    sim::BoardOptions o;
    std::string err;
    if (!sim::parse_options(argc, argv, &o, &err)) return 2;
    setvbuf(stdout, nullptr, _IONBF, 0);
    sim::Board board(o);
    plat_install_exception_signals();
    board_platform_init();
    int boots = 0;
    std::ifstream(board.state_path("boots")) >> boots;
    std::ofstream(board.state_path("boots")) << ++boots;
    if (boots >= 2) return 0;
    // An address in the unmapped first page, read at run time as a bus
    // address would be, so that the store is made and faults.
    volatile uintptr_t address = 0x10;
    volatile int* bad = reinterpret_cast<volatile int*>(address);
    *bad = 1;
    return 1;
}
