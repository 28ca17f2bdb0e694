// A peer host (PeerNet) that runs tftpd-hpa on a folder of its own; the
// tests put and get files there. Skips without tftpd-hpa.
#pragma once
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/netservices/peer_net.h"

namespace nettest {

class TftpPeerNet : public PeerNet {
protected:
    // `prefix` names the served folder under /tmp (with this process's id).
    explicit TftpPeerNet(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override {
        PeerNet::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (std::system("command -v in.tftpd >/dev/null") != 0) GTEST_SKIP() << "needs tftpd-hpa";
        dir_ = "/tmp/" + prefix_ + std::to_string(getpid());
        std::filesystem::create_directories(dir_);
        tftpd_ = start_peer(script_dir() + "/tftpd_peer.sh " + dir_ + " " + PEER_ADDR, "ready");
        size_t at = tftpd_->output().find("pid ");
        ASSERT_NE(at, std::string::npos);
        tftpd_pid_ = std::stoi(tftpd_->output().substr(at + 4));
    }
    void TearDown() override {
        if (tftpd_pid_ > 0) kill(tftpd_pid_, SIGTERM);
        tftpd_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    std::string prefix_;
    std::string dir_;
    std::unique_ptr<testsupport::Child> tftpd_;
    int tftpd_pid_ = -1;
};

}  // namespace nettest
