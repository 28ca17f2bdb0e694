// Makes a board state folder with saved console settings: boots the
// firmware in this process on the folder, sets what the arguments name,
// saves those items and ends.
// Usage: cli_seed_state DIR [timeout=SECONDS] [tacacs=MODE,ADDRESS,PORT] [web=0] [vlan=VID,PORT]
//        [password=TEXT] [ssh=0] [accesslist=ADDRESS]
//        [lacp=KEY,FIRST-LAST] (link aggregation on those ports with that admin key)
//        [trunk=TID,FIRST-LAST] (a static trunk of those ports)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/helpers.h"
#include "core/settings.h"
#include "core/settings_holders.h"
#include "core/board_info.h"
#include "lport/bcmx_trunk.h"
#include "managers/trunkmgr.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "cli/sshd.h"
#include "netservices/login.h"
#include "netservices/tacacs.h"
#include "protocols/lacp/lacp.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"

// Walks the arguments in order against one booted board, matching each by its prefix or whole
// text, then applying and saving it before the next is looked at. The flag `ok` runs through all
// of it: once a step fails, the `ok &&` chains skip the later checked calls and saves, though the
// loop still visits the remaining arguments. Items saved before the failure are not undone. The
// exit status tells the caller the outcome: 0 when everything was saved, 1 after a failure, 2 when
// no folder was given.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cli_seed_state DIR [timeout=SECONDS] [tacacs=MODE,ADDRESS,PORT] [web=0] [vlan=VID,PORT]\n");
        return 2;
    }
    testsupport::TestBoard board(testsupport::TestBoardOptions{false, argv[1]});
    fwtest::firmware_boot();
    bool ok = true;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // rfind with position 0 can match only at the start, so this is a prefix test; the 8 below
        // is the length of "timeout=".
        if (a.rfind("timeout=", 0) == 0) {
            idle_timeout_set(uint32_t(std::atoi(a.c_str() + 8)));
            ok = ok && settings_save_item("timeout") == 1;
        } else if (a.rfind("tacacs=", 0) == 0) {
            char addr[32] = {};
            int mode = 0, port = 0;
            ok = ok && std::sscanf(a.c_str() + 7, "%d,%31[^,],%d", &mode, addr, &port) == 3;
            ok = ok && tacacs_server_add(addr, "testkey", 1, uint16_t(port), 1) == 0;
            ok = ok && tacacs_auth_mode_set(uint8_t(mode)) == 0;
            ok = ok && settings_save_item("tacplus") == 1;
        } else if (a.rfind("vlan=", 0) == 0) {
            // vlan=VID,PORT: a VLAN holding one tagged member port.
            int vid = 0, port = 0;
            ok = ok && std::sscanf(a.c_str() + 5, "%d,%d", &vid, &port) == 2;
            upbmp members{}, untagged{};
            ok = ok && upbmp_alloc(&members, board_info.uport_count) == 0 &&
                 upbmp_alloc(&untagged, board_info.uport_count) == 0;
            // The port goes into `members` only; `untagged` stays empty, which is what makes the
            // membership tagged.
            ok = ok && upbmp_add(&members, port) == 0 && vyx_vlanmgr_set(vid, &members, &untagged) == 0;
            // Reached after a failure too, when either bitmap may still be in its zeroed initial
            // state.
            upbmp_free(&members);
            upbmp_free(&untagged);
            ok = ok && settings_save_item("vlan") == 1;
        } else if (a.rfind("lacp=", 0) == 0) {
            int key = 0, first = 0, last = 0;
            ok = ok && std::sscanf(a.c_str() + 5, "%d,%d-%d", &key, &first, &last) == 3 && first >= 1 && last >= first;
            uint8_t ports[16] = {};
            // LACP ports count from 0 here: "lacp=5,1-4" sets bits 0 to 3 and gives those four
            // ports key 5. Testing `ok` in the condition stops at the first failure, so the plain
            // assignment in the body cannot overwrite one.
            for (int p = first; ok && p <= last; ++p) {
                bitmap_set(ports, p - 1);
                ok = FE_LamSetPortAdminKey(p - 1, uint16_t(key), 1) == 0;
            }
            ok = ok && FE_LamEnableLacp(ports) == 0;
            ok = ok && settings_save_item("lacp") == 1;
        } else if (a.rfind("trunk=", 0) == 0) {
            // As the "trunk" item loads one: the chip's trunk and the manager's.
            int tid = 0, first = 0, last = 0;
            ok = ok && std::sscanf(a.c_str() + 6, "%d,%d-%d", &tid, &first, &last) == 3 && first >= 1 && last >= first;
            bcmx_trunk_add_info_t info{};
            bcmx_trunk_add_info_init(&info);
            upbmp members{};
            ok = ok && upbmp_alloc(&members, board_info.uport_count) == 0;
            for (int p = first; ok && p <= last; ++p) {
                // Unlike the LACP branch, both calls take the port number as typed, counted from
                // 1.
                bcmx_lplist_add(&info.ports, uport_lport(p));
                ok = upbmp_add(&members, p) == 0;
            }
            ok = ok && bcmx_trunk_create_with_tid(tid) == 0 && bcmx_trunk_set(tid, &info) == 0 &&
                 trunkmgr_trunk_set(tid, &members) == 0;
            bcmx_trunk_add_info_free(&info);
            upbmp_free(&members);
            ok = ok && settings_save_item("trunk") == 1;
        } else if (a.rfind("password=", 0) == 0) {
            ok = ok && net_util_password_set(a.c_str() + 9) == 1 && settings_save_item("password") == 1;
        } else if (a == "ssh=0") {
            sshd_enable_set(0);
            ok = ok && settings_save_item("ssh") == 1;
        } else if (a.rfind("accesslist=", 0) == 0) {
            // accesslist=ADDRESS: the management access list on, holding
            // only that address.
            char list[IPACCESS_LIST_SIZE] = {};
            // Writes at most 15 characters and a NUL, enough for the longest dotted IPv4 address;
            // the rest of the list stays zero from its initialiser.
            std::snprintf(list, 16, "%.15s", a.c_str() + 11);
            ok = ok && ipaccess_list_set(list) == 1 && ipaccess_enable_set(1) == 1;
            ok = ok && settings_save_item("ipaccesslist") == 1 && settings_save_item("ipaccessifenabled") == 1;
        } else if (a == "web=0") {
            httpd_enable_set(0);
            ok = ok && settings_save_item("httpd") == 1;
        } else {
            // Unknown words fail the run, and so does "ssh=1" or "web=1", since those two settings
            // are matched whole.
            ok = false;
        }
    }
    std::printf("cli seed %s\n", ok ? "saved" : "failed");
    // _Exit need not flush stdio buffers, so without this the result line could be lost when
    // stdout is a pipe.
    std::fflush(stdout);
    // Ends the process without running the destructor of `board` or any atexit handlers.
    std::_Exit(ok ? 0 : 1);
}
