// The differential check of the configuration restore, on the firmware
// booted in this process: for pairs of texts (A, B) made of the lines the
// running configuration prints, board X restores A then B, board Y restores
// B from its factory settings, and the two must hold the same running
// configuration, saved settings and chip registers (those that hold a
// setting), and answer alike; a B that X refuses leaves X as A left it.
// One board plays both: a factory reset as the start-up makes one (the
// items' factory values in the start-up's order, saved) stands for a new
// board. Seeds come from a fixed list; SWFW_RESTORE_DIFF_SEEDS=N runs N
// more, from SWFW_RESTORE_DIFF_FIRST (the seed printed with a failure
// replays it).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "cli/xc.h"
#include "cli/xcmd.h"
#include "core/settings.h"
#include "managers/macguard.h"
#include "snmp/snmp.h"
#include "tests/cli/restore_diff.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"

namespace {

using namespace restorediff;

class Board {
public:
    Board() : tb_(testsupport::TestBoardOptions{false, ""}) { fwtest::firmware_boot(); }

    // A board as new: every item's factory values, loaded in the start-up's
    // order, and saved.
    void fresh() {
        app_for_each_boot_group(settings_factory_restore_group);
        ASSERT_EQ(settings_save_all(), 1);
    }

    // A restore as the web and "copy" run it: the text, then the move of
    // the management interface a kept restore leaves for after its answer.
    std::pair<int, std::string> restore(const std::string& text) {
        std::string t = text;
        std::vector<char> message(XCMD_RESTORE_MESSAGE_MAX, 0);
        const int r = xcmd_restore_config(t.data(), int(t.size()), message.data(), int(message.size()));
        if (r == 0) xcmd_restore_address_move();
        return {r, message.data()};
    }

    Outcome outcome(std::pair<int, std::string> answer) {
        Outcome o;
        o.code = answer.first;
        o.message = answer.second;
        std::vector<char> buf(XCMD_CONFIG_TEXT_MAX + 1, 0);
        int length = XCMD_CONFIG_TEXT_MAX;
        EXPECT_EQ(xcmd_build_running_config(buf.data(), &length), 0);
        o.running.assign(buf.data(), size_t(length));
        const std::vector<uint8_t> flash = tb_.read_flash_file();
        o.saved = saved_variables(std::string(flash.begin(), flash.end()));
        for (const auto& [reg, value] : testsupport::parse_chip_dump(tb_.chip_dump()))
            if (testsupport::chip_setting_register(reg)) o.regs[reg] = value;
        return o;
    }

private:
    testsupport::TestBoard tb_;
};

// ---------------------------------------------------------------- the check

std::vector<uint32_t> seeds() {
    std::vector<uint32_t> s = {1, 2, 3, 5, 8, 13, 21, 34};
    if (const char* more = std::getenv("SWFW_RESTORE_DIFF_SEEDS")) {
        const char* first = std::getenv("SWFW_RESTORE_DIFF_FIRST");
        const uint32_t from = first ? uint32_t(std::strtoul(first, nullptr, 10)) : 1000;
        for (uint32_t i = 0; i < uint32_t(std::atoi(more)); ++i) s.push_back(from + i);
    }
    return s;
}

TEST(RestoreDifferential, ATextEndsAsOnANewBoardWhateverRanBefore) {
    Board board;
    for (const Pair& p : named_pairs([] {
             // An SNMP set of snmpEnableAuthenTraps and the web's MAC guard page.
             snmpmgr_notify_set(1, 0);
             vyx_secmacmgr_enable_set(1);
         }))
        check(board, p);
    for (uint32_t seed : seeds()) {
        Texts t(seed);
        Pair p{"seed " + std::to_string(seed), t.text(), ""};
        // Sometimes the same text again, sometimes refused, sometimes A's
        // backup with a line left out, mostly another.
        const size_t kind = t.pick(6);
        p.b = kind == 0 ? p.a : kind == 1 ? t.refused(t.text()) : t.text();
        if (kind == 2) {
            static size_t drop;
            drop = t.pick(64);
            p.edit = [](const std::string& b) {
                std::vector<std::string> lines = split(b, '\n');
                std::vector<size_t> commands;
                for (size_t i = 0; i < lines.size(); ++i)
                    if (lines[i][0] != '!' && lines[i][0] != ' ' && lines[i].rfind("interface", 0) != 0) commands.push_back(i);
                std::string t;
                for (size_t i = 0; i < lines.size(); ++i)
                    if (commands.empty() || i != commands[drop % commands.size()]) t += lines[i] + "\n";
                return t;
            };
        }
        check(board, p);
    }
    testsupport::end_booted_process(::testing::Test::HasFailure());
}

}  // namespace
