// The restore's differential check on a booted switchfw (the optimised
// board in the test command's second run): the named pairs of
// restore_diff.h, each text restored with "copy tftp" from tftpd-hpa on a
// peer host, board X (A then B) against a new board Y (B alone) on the
// running configuration (the backup's text), the saved settings (the state
// folder's flash) and the chip registers (--chip-dump). The pairs that need
// a setting no line carries are left to the in-process test. Needs root,
// network namespaces and tftpd-hpa.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/console_helpers.h"
#include "tests/cli/restore_diff.h"
#include "tests/netservices/peer_net.h"
#include "tests/support/console_login.h"

namespace {

using clitest::board_args;
using clitest::command;
using clitest::read_file;
using testsupport::Child;

constexpr const char* kGlobal = "Switch# ";

class RestoreDiffBooted : public nettest::TftpPeerNet {
public:
    // A new board: a switchfw on a copy of the state folder one first start
    // made, so that both boards of a pair are the same board (its MAC
    // address, and what follows from it, come with the folder).
    void fresh() {
        board_.reset();
        if (!first_) {
            first_ = std::make_unique<testsupport::TempDir>();
            Child c(board_args(first_->path() + "/state"), true);
            // At the console its settings are saved: the process may end.
            ASSERT_TRUE(testsupport::console_enable(c)) << c.output();
        }
        state_ = std::make_unique<testsupport::TempDir>();
        std::filesystem::copy(first_->path() + "/state", state_->path() + "/state",
                              std::filesystem::copy_options::recursive);
        dump_ = state_->path() + "/chip.txt";
        board_ = std::make_unique<Child>(board_args(state_->path() + "/state", {"--chip-dump", dump_}), true);
        ASSERT_TRUE(testsupport::console_enable(*board_)) << board_->output();
    }
    std::pair<int, std::string> restore(const std::string& text) {
        {
            std::ofstream f(peer_file("case.cfg"), std::ios::binary);
            f << text;
        }
        const std::string out = clitest::without_log(
            command(*board_, "copy tftp " + std::string(nettest::PEER_ADDR) + " file case.cfg nvram_config", kGlobal));
        // The answer's first line tells kept from refused; the rest is the
        // message both boards print.
        const int code = out.rfind("Restore done", 0) == 0 ? 0 : 1;
        return {code, out};
    }
    restorediff::Outcome outcome(std::pair<int, std::string> answer) {
        restorediff::Outcome o;
        o.code = answer.first;
        o.message = answer.second;
        EXPECT_EQ(command(*board_, "copy nvram_config tftp " + std::string(nettest::PEER_ADDR) + " file backup.cfg",
                          kGlobal),
                  "Please wait...\rCurrent Setting Backup process completed\n");
        o.running = read_file(peer_file("backup.cfg"));
        o.saved = restorediff::saved_variables(read_file(state_->path() + "/state/flash.bin"));
        // What each process makes its own: the MAC address a booted board
        // takes, the engine ID the SNMP settings derive from it, and the
        // password's salted image, written again at each save (the running
        // configuration still compares SNMP).
        for (const char* own : {"et1macaddr", "snmp", "password"}) o.saved.erase(own);
        for (const auto& [reg, value] :
             testsupport::parse_chip_dump(testsupport::request_chip_dump(board_->pid(), dump_)))
            if (testsupport::chip_setting_register(reg)) o.regs[reg] = value;
        return o;
    }

protected:
    void TearDown() override {
        board_.reset();
        TftpPeerNet::TearDown();
    }

    std::unique_ptr<testsupport::TempDir> first_;
    std::unique_ptr<testsupport::TempDir> state_;
    std::string dump_;
    std::unique_ptr<Child> board_;
};

TEST_F(RestoreDiffBooted, TheNamedPairsEndAsOnANewBoard) {
    for (const restorediff::Pair& p : restorediff::named_pairs(nullptr)) {
        restorediff::check(*this, p);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
