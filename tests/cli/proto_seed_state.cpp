// Makes a board state folder with saved VLANs and spanning-tree settings:
// boots the firmware in this process on the folder, applies the arguments in
// order, saves the items they touch and ends.
// Usage: proto_seed_state DIR [vlans=FIRST-LAST] [vlan=VID:MEMBERS:UNTAGGED] [rstp]
//        [mstp=INDEX:MSTID:VLANLIST]
// VLANs of "vlans=" get port 1 as a tagged member; MEMBERS and UNTAGGED are
// port ranges "a-b" (or one port, or empty).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/board_info.h"
#include "core/settings.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "protocols/stp/mstp.h"
#include "protocols/stp/rstp.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"

namespace {

// "a-b", "a" or "" into the bitmap.
bool ports_of(const std::string& text, upbmp* set) {
    if (text.empty()) return true;
    int a = 0, b = 0;
    const int n = std::sscanf(text.c_str(), "%d-%d", &a, &b);
    if (n < 1) return false;
    if (n == 1) b = a;
    for (int p = a; p <= b; ++p)
        if (upbmp_add(set, p) != 0) return false;
    return true;
}

bool vlan_set(int vid, const std::string& members, const std::string& untagged) {
    held_upbmp m(board_info.uport_count), u(board_info.uport_count);
    return ports_of(members, &m.b) && ports_of(untagged, &u.b) && vyx_vlanmgr_set(vid, &m.b, &u.b) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: proto_seed_state DIR [vlans=A-B] [vlan=VID:MEMBERS:UNTAGGED] [rstp] "
                             "[mstp=INDEX:MSTID:LIST]\n");
        return 2;
    }
    testsupport::TestBoard board(testsupport::TestBoardOptions{false, argv[1]});
    fwtest::firmware_boot();
    bool ok = true, vlans = false, rstp = false, mstp = false;
    for (int i = 2; i < argc && ok; ++i) {
        const std::string a = argv[i];
        if (a.rfind("vlans=", 0) == 0) {
            int first = 0, last = 0;
            ok = std::sscanf(a.c_str() + 6, "%d-%d", &first, &last) == 2;
            for (int v = first; ok && v <= last; ++v) ok = vlan_set(v, "1", "");
            vlans = true;
        } else if (a.rfind("vlan=", 0) == 0) {
            const std::string rest = a.substr(5);
            const size_t c1 = rest.find(':'), c2 = rest.find(':', c1 == std::string::npos ? 0 : c1 + 1);
            ok = c1 != std::string::npos && c2 != std::string::npos &&
                 vlan_set(std::atoi(rest.c_str()), rest.substr(c1 + 1, c2 - c1 - 1), rest.substr(c2 + 1));
            vlans = true;
        } else if (a == "rstp") {
            ok = FE_Rstp_Enable(board_info.uport_count) == 0;
            rstp = true;
        } else if (a.rfind("mstp=", 0) == 0) {
            int index = 0, mstid = 0;
            char list[256] = {};
            ok = std::sscanf(a.c_str() + 5, "%d:%d:%255s", &index, &mstid, list) == 3;
            if (ok && !FE_Mstp_IsEnabled()) ok = FE_Mstp_Enable() == 0;
            ok = ok && FE_Mstp_ConfigInstVlans(list, index, mstid) == 0;
            mstp = true;
        } else {
            ok = false;
        }
        if (!ok) std::fprintf(stderr, "proto seed: %s refused\n", a.c_str());
    }
    if (ok && vlans) ok = settings_save_item("vlan") == 1;
    if (ok && rstp) ok = settings_save_item("rstpconf") == 1;
    if (ok && mstp) ok = settings_save_item("mstp") == 1 && settings_save_item("mstp_extend") == 1;
    std::printf("proto seed %s\n", ok ? "saved" : "failed");
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
}
