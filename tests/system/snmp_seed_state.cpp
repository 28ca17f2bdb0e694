// Makes a board state folder whose saved "snmp" item lets the tester in:
// boots the firmware in this process on the folder, sets "et1macaddr",
// adds through the settings manager group "g1" (v2c, no authentication,
// read and write), user "u1" in it, community "pubtest" of g1 from SOURCE,
// a usm group "g2" (authentication) with the SHA user "u2" (pass phrase
// PHRASE), and the trap stations given as HOST/COMMUNITY/FLAGS/VERSION,
// then saves the item and ends.
// Usage: snmp_seed_state DIR MAC SOURCE PHRASE [HOST/COMMUNITY/FLAGS/VERSION]...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/nvram.h"
#include "core/settings.h"
#include "snmp/snmp.h"
#include "snmp/snmp_agent.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: snmp_seed_state DIR MAC SOURCE PHRASE [HOST/COMMUNITY/FLAGS/VERSION]...\n");
        return 2;
    }
    testsupport::TestBoard board(testsupport::TestBoardOptions{false, argv[1]});
    fwtest::firmware_boot();
    bool ok = nvram_set("et1macaddr", argv[2]) == 0;
    snmpmgr_defaults_set();  // the default engine ID from the address just set
    snmpmgr_group_entry g1{};
    std::snprintf(g1.name, sizeof g1.name, "g1");
    g1.model = 2, g1.level = 1, g1.read = 1, g1.write = 1;
    snmpmgr_group_entry g2{};
    std::snprintf(g2.name, sizeof g2.name, "g2");
    g2.model = 3, g2.level = 2, g2.read = 1, g2.write = 1;
    snmpmgr_user_entry u1{};
    std::snprintf(u1.name, sizeof u1.name, "u1");
    u1.group = 0, u1.model = 2;
    snmpmgr_user_entry u2{};
    std::snprintf(u2.name, sizeof u2.name, "u2");
    u2.group = 1, u2.model = 3, u2.auth = 2;
    std::snprintf(u2.phrase, sizeof u2.phrase, "%s", argv[4]);
    snmpmgr_community_entry c{};
    std::snprintf(c.community, sizeof c.community, "pubtest");
    std::snprintf(c.source, sizeof c.source, "%s", argv[3]);
    int i = 0;
    ok = ok && snmpmgr_group_add(g1, &i) == 0 && snmpmgr_group_add(g2, &i) == 0 && snmpmgr_user_add(u1, &i) == 0 &&
         snmpmgr_user_add(u2, &i) == 0 && snmpmgr_community_add(c, &i) == 0;
    for (int a = 5; a < argc; ++a) {
        char host[16] = {}, community[34] = {};
        int flags = 0, version = 0;
        if (std::sscanf(argv[a], "%15[^/]/%33[^/]/%d/%d", host, community, &flags, &version) != 4) return 2;
        snmpmgr_trap_entry t{};
        std::memcpy(t.host, host, sizeof t.host);
        std::memcpy(t.community, community, sizeof community);
        t.flags = uint8_t(flags);
        t.version = uint8_t(version);
        ok = ok && snmpmgr_trap_add(t, &i) == 0;
    }
    ok = ok && settings_save_item("snmp") == 1;
    std::printf("snmp seed %s\n", ok ? "saved" : "failed");
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
}
