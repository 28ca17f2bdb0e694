// A peer host in a network namespace of its own, on a veth pair to the
// test's namespace: the test's end is 10.231.0.1/24, the peer 10.231.0.2.
// The firmware's network clients run in the test's thread, so their sockets
// live in the test's namespace and reach the peer over the cable; parallel
// tests stay apart.
#pragma once
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/child.h"
#include "tests/system/netns_host.h"

namespace nettest {

constexpr const char* SELF_ADDR = "10.231.0.1";
constexpr const char* PEER_ADDR = "10.231.0.2";
constexpr const char* SILENT_ADDR = "10.231.0.9";  // on the link, nobody there

// The folder of this file, where the test peers' scripts sit.
inline std::string script_dir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind('/'));
}

class PeerNet : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why = host_.create("nsv", "02:00:00:31:00:02");
        if (!why.empty()) GTEST_SKIP() << why;
        const std::string ip = nstest::find_ip();
        ASSERT_EQ(nstest::sh(ip + " link set lo up"), 0);
        ASSERT_EQ(nstest::sh(ip + " addr add " + SELF_ADDR + "/24 dev " + host_.switch_if()), 0);
        ASSERT_EQ(host_.host_ip(std::string("addr add ") + PEER_ADDR + "/24 dev eth0"), 0);
    }

    // Starts a program in the peer's namespace; it must print `ready`. The
    // wait is generous: a loaded machine starts an interpreter slowly.
    std::unique_ptr<testsupport::Child> start_peer(const std::string& cmd, const std::string& ready) {
        auto child = std::make_unique<testsupport::Child>(
            std::vector<std::string>{"/bin/sh", "-c", host_.in_host(cmd)});
        EXPECT_TRUE(child->expect(ready, 90000)) << cmd << "\n" << child->output();
        return child;
    }

    nstest::NetnsHost host_;
};

// A peer running tftpd-hpa (tftpd_peer.sh) on PEER_ADDR:69, serving dir_
// (uploads may create files); the folder goes at the end.
class TftpPeerNet : public PeerNet {
protected:
    void SetUp() override {
        PeerNet::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (std::system("command -v in.tftpd >/dev/null") != 0) GTEST_SKIP() << "needs tftpd-hpa";
        dir_ = "/tmp/tftp_peer_" + std::to_string(getpid());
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
    // A file's path on the peer.
    std::string peer_file(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
    std::unique_ptr<testsupport::Child> tftpd_;
    int tftpd_pid_ = -1;
};

}  // namespace nettest
