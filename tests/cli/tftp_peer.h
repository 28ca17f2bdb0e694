// A TFTP server (tftpd-hpa) on a peer host in a network namespace, serving
// a folder of its own, for the tests of "copy" on a booted switchfw.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/netservices/peer_net.h"
#include "tests/support/child.h"

namespace clitest {

class TftpPeer : public nettest::PeerNet {
protected:
    void SetUp() override {
        PeerNet::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (std::system("command -v in.tftpd >/dev/null") != 0) GTEST_SKIP() << "needs tftpd-hpa";
        dir_ = "/tmp/cli_tftp_" + std::to_string(getpid());
        std::filesystem::create_directories(dir_);
        tftpd_ = start_peer(nettest::script_dir() + "/tftpd_peer.sh " + dir_ + " " + nettest::PEER_ADDR, "ready");
        size_t at = tftpd_->output().find("pid ");
        ASSERT_NE(at, std::string::npos);
        tftpd_pid_ = std::stoi(tftpd_->output().substr(at + 4));
    }
    void TearDown() override {
        if (tftpd_pid_ > 0) kill(tftpd_pid_, SIGTERM);
        tftpd_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // A file in the server's folder.
    std::string peer(const std::string& file) const { return dir_ + "/" + file; }

    std::string dir_;
    std::unique_ptr<testsupport::Child> tftpd_;
    int tftpd_pid_ = -1;
};

}  // namespace clitest
