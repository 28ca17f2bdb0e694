// Makes a board state folder whose saved "8021xconf" runs 802.1X from the
// next boot: boots the firmware in this process on the folder, switches
// 802.1X on with user port 1 in automatic mode and a RADIUS server on the
// loopback, saves the item and ends.
// Usage: dot1x_seed_state DIR
#include <cstdio>
#include <cstdlib>

#include "core/settings.h"
#include "protocols/dot1x/dot1x.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dot1x_seed_state DIR\n");
        return 2;
    }
    testsupport::TestBoard board(testsupport::TestBoardOptions{false, argv[1]});
    fwtest::firmware_boot();
    uint8_t port1[8] = {0x01};
    const bool ok = FE_Dot1X_AddRadiusServer(0x7F000001, 1812, "testing123", 3, 10) == 0 &&
                    FE_Dot1X_SetSystemAuthControl(1) == 0 && FE_Dot1X_EnablePorts(port1) == 0 &&
                    FE_Dot1X_SetPortControl(0, 0) == 0 && settings_save_item("8021xconf") == 1;
    std::printf("dot1x seed %s\n", ok ? "saved" : "failed");
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
}
