// A board that counts its boots in the state folder and lets the watchdog
// fire until it has booted twice; it shows how the board restarts.
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/hw.h"
#include "sim/board.h"

int main(int argc, char** argv) {
    sim::BoardOptions o;
    std::string err;
    if (!sim::parse_options(argc, argv, &o, &err)) return 2;
    sim::Board board(o);
    int boots = 0;
    std::ifstream(board.state_path("boots")) >> boots;
    std::ofstream(board.state_path("boots")) << ++boots;
    if (boots >= 2) return 0;
    hw_write32(0xB8000080, 1);  // one watchdog tick: reset almost at once
    sleep(10);
    return 1;  // the watchdog never fired
}
