// Makes a board state folder whose saved settings run RSTP (or MSTP) from
// the next boot: boots the firmware in this process on the folder, enables
// the engine with the bridge priority and times given, makes port 3 an edge
// port (a host sits there), saves its items and ends. With MSTP and an
// MSTI priority, VLAN 10 is created and mapped to MST instance 1 (MSTID 10)
// in region "Ring", instance 1 taking that bridge priority, so that boards
// seeded alike form one region.
// Usage: rstp_seed_state DIR PRIORITY MAX_AGE HELLO FORWARD_DELAY [rstp|mstp [MSTI_PRIORITY]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/settings.h"
#include "managers/vlanmgr.h"
#include "protocols/stp/mstp.h"
#include "protocols/stp/rstp.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"

namespace {

bool seed_rstp(int prio, int max_age, int hello, int fd) {
    const RstpBridgeParam p{prio, max_age, hello, fd, 2};
    return FE_Rstp_Enable(26) == 0 && FE_Rstp_SetBridgeParam(0, &p) == 0 && FE_Rstp_SetPortAdminEdge(3, 1) == 0 &&
           settings_save_item("rstpconf") == 1;
}

bool seed_mstp(int prio, int max_age, int hello, int fd) {
    const int keep = MSTP_UNCHANGED;
    return FE_Mstp_Enable() == 0 && FE_Mstp_ConfigBridgePriority(prio, 0) == 0 &&
           FE_Mstp_ConfigBridgeParam(max_age, hello, fd, keep, keep, keep) == 0 &&
           FE_Mstp_ConfigPortParam(2, keep, 1, keep, keep, keep) == 0 && settings_save_item("mstp") == 1 &&
           settings_save_item("mstp_extend") == 1;
}

bool seed_msti(int msti_prio) {
    return vyx_vlanmgr_hw_create(10) == 0 && settings_save_item("vlan") == 1 && FE_Mstp_ConfigRegion("Ring", 0) == 0 &&
           FE_Mstp_ConfigInstVlans("10", 1, 10) == 0 && FE_Mstp_ConfigBridgePriority(msti_prio, 1) == 0 &&
           settings_save_item("mstp") == 1 && settings_save_item("mstp_extend") == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || argc > 8) {
        std::fprintf(stderr, "usage: rstp_seed_state DIR PRIORITY MAX_AGE HELLO FORWARD_DELAY [rstp|mstp [MSTI_PRIORITY]]\n");
        return 2;
    }
    const bool mstp = argc >= 7 && std::string(argv[6]) == "mstp";
    testsupport::TestBoard board(testsupport::TestBoardOptions{false, argv[1]});
    fwtest::firmware_boot();
    const int prio = std::atoi(argv[2]), max_age = std::atoi(argv[3]), hello = std::atoi(argv[4]),
              fd = std::atoi(argv[5]);
    bool ok = mstp ? seed_mstp(prio, max_age, hello, fd) : seed_rstp(prio, max_age, hello, fd);
    if (ok && mstp && argc == 8) ok = seed_msti(std::atoi(argv[7]));
    std::printf("%s seed %s\n", mstp ? "mstp" : "rstp", ok ? "saved" : "failed");
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
}
