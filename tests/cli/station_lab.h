// A booted switchfw in lab mode with a management station on port 1
// (192.168.1.10) that serves configuration texts with tftpd-hpa, and the
// chip dump beside the state: for the tests that configure, back up and
// restore from the console and look at the board from the wire. Needs
// root, network namespaces, /dev/net/tun and tftpd-hpa.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/cli_lab.h"
#include "tests/cli/console_helpers.h"

namespace clitest {

constexpr const char* kLabSwitch = "192.168.1.254";
constexpr const char* kLabStation = "192.168.1.10";

class StationLab : public CliLab {
protected:
    void SetUp() override {
        CliLab::SetUp();
        if (IsSkipped()) return;
        if (access("/dev/net/tun", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/net/tun";
        if (nstest::sh("command -v in.tftpd") != 0) GTEST_SKIP() << "tftpd-hpa is not installed";
        board_ns_ = std::make_unique<nstest::BoardNetns>(tag_ + "sw");
        dump_ = state_.path() + "/chip.txt";
        tftp_dir_ = state_.path() + "/tftp";
        ASSERT_EQ(nstest::sh("mkdir -p " + tftp_dir_), 0);
    }
    void TearDown() override {
        CliLab::TearDown();
        board_ns_.reset();
    }
    // The station on port 1 (MACs `mac` + i) with its TFTP server (hosts
    // added before are wired too), and the switch in lab mode with the chip
    // dump and board time ten times as fast.
    void boot_with_station(const std::string& mac) {
        pc_ = add_host("pc", {1}, mac);
        ASSERT_EQ(nstest::sh(in(pc_, ip_ + " addr add " + std::string(kLabStation) + "/24 dev eth0")), 0);
        start_group(pc_, "in.tftpd -L -u root -c -s " + tftp_dir_ + " --address " + kLabStation +
                             ":69 > /dev/null 2>&1");
        ASSERT_TRUE(testsupport::within(
            [&] {
                return nstest::sh_out(in(pc_, "ss -uln")).find(std::string(kLabStation) + ":69 ") != std::string::npos;
            },
            kLabWaitMs));
        ASSERT_NO_FATAL_FAILURE(boot({"--netns", board_ns_->name(), "--chip-dump", dump_, "--time-scale", "10"}));
    }
    // The station pings the switch, within kLabWaitMs.
    bool station_reaches_switch() {
        return testsupport::within(
            [&] { return nstest::sh(in(pc_, std::string("ping -c 1 -W 1 ") + kLabSwitch)) == 0; }, kLabWaitMs);
    }
    // The board's own backup, on the station as `name`.
    std::string backup(const std::string& name) {
        EXPECT_EQ(command(*board_, "copy nvram_config tftp " + std::string(kLabStation) + " file " + name, kLabGlobal),
                  "Please wait...\rCurrent Setting Backup process completed\n");
        return read_file(tftp_dir_ + "/" + name);
    }
    void put(const std::string& name, const std::string& text) {
        std::ofstream(tftp_dir_ + "/" + name, std::ios::binary | std::ios::trunc) << text;
    }
    // "copy tftp" of `name` from the station, the console's log lines left out.
    std::string restore(const std::string& name) {
        return without_log(
            command(*board_, "copy tftp " + std::string(kLabStation) + " file " + name + " nvram_config", kLabGlobal));
    }
    // curl's cookie option of a web session the station logs in as the
    // administrator; empty when the login fails.
    std::string web_login() {
        const std::string head =
            nstest::sh_out(in(pc_, "curl -s -i -m 30 -d 'user=admin&pass=" + std::string(testsupport::TEST_PASSWORD) +
                                       "&vtime=1' http://" + kLabSwitch + "/login.cgi"));
        std::smatch m;
        if (!std::regex_search(head, m, std::regex("Switch=([0-9A-F]{24});"))) return "";
        return " -b Switch=" + m[1].str() + " ";
    }

    std::unique_ptr<nstest::BoardNetns> board_ns_;
    std::string dump_, tftp_dir_, pc_;
};

}  // namespace clitest
