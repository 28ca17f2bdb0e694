// Makes a board state folder whose saved "rstpconf" runs RSTP from the next
// boot: boots the firmware in this process on the folder, enables RSTP with
// the bridge priority and times given, makes port 3 an edge port (a host
// sits there), saves the item and ends.
// Usage: rstp_seed_state DIR PRIORITY MAX_AGE HELLO FORWARD_DELAY
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/settings.h"
#include "protocols/stp/rstp.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: rstp_seed_state DIR PRIORITY MAX_AGE HELLO FORWARD_DELAY\n");
        return 2;
    }
    testsupport::TestBoard board(testsupport::TestBoardOptions{false, argv[1]});
    fwtest::firmware_boot();
    const RstpBridgeParam p{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), 2};
    const bool ok = FE_Rstp_Enable(26) == 0 && FE_Rstp_SetBridgeParam(0, &p) == 0 &&
                    FE_Rstp_SetPortAdminEdge(3, 1) == 0 && settings_save_item("rstpconf") == 1;
    std::printf("rstp seed %s\n", ok ? "saved" : "failed");
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
}
