// Makes a used board's state folder hold a saved system name, and one item
// stored under another version, as a firmware upgrade that changed the item
// leaves it: the next boot restores the factory defaults for what it cannot
// load, loads the rest (the name among it) and saves every item.
// Usage: state_seed DIR NAME
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/nvram.h"
#include "managers/system_name.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: state_seed DIR NAME\n");
        return 2;
    }
    testsupport::TestBoard board(testsupport::TestBoardOptions{false, argv[1]});
    fwtest::firmware_boot();
    const char* saved = nullptr;
    const bool ok = sysname_set(argv[2]) == 1 && (saved = nvram_get("sysname")) && std::strcmp(saved, argv[2]) == 0 &&
                    nvram_set("syslocate_ver", "0") == 0 && nvram_commit() == 0;
    std::printf("state seed %s\n", ok ? "saved" : "failed");
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
}
