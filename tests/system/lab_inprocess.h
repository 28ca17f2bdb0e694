// The firmware booted in this process in lab mode ("eth1" a TAP in the
// board's own network namespace, 192.168.1.254 at first), with hosts on its
// front ports that run daemons and captures in the background. Needs what
// FirmwareLab needs and /dev/net/tun.
#pragma once
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "netservices/net_util.h"
#include "platform/board.h"
#include "platform/netif.h"
#include "tests/system/firmware_lab.h"

namespace nstest {

class InLab : public FirmwareLab {
protected:
    void SetUp() override {
        FirmwareLab::SetUp();
        if (IsSkipped()) return;
        if (access("/dev/net/tun", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/net/tun";
        dir_ = "/tmp/" + tag_ + "lab";
        ASSERT_EQ(sh("rm -rf " + dir_ + " && mkdir -p " + dir_), 0);
    }
    void TearDown() override {
        sh("for p in $(cat " + dir_ + "/pids 2>/dev/null); do kill $p; done");
        sh("rm -rf " + dir_);
        if (entered_) plat_netns_release();
        FirmwareLab::TearDown();
    }

    // The firmware's start-up with "eth1" a TAP in the board's namespace,
    // entered once the front ports' sockets are open (as switchfw does),
    // until "eth1" has its static address. Hosts are added before.
    void boot_lab() {
        boot([this] {
            char e[160] = "";
            ASSERT_TRUE(plat_lab_mode_enter((tag_ + "sw").c_str(), e, sizeof e)) << e;
            entered_ = true;
            plat_set_port_offset(0);  // services on their real ports, as in lab mode
        });
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually([] { return eth1().state == 3; }, 20000));
    }
    static net_if_info eth1() {
        net_if_info i{};
        net_util_if_info_get("eth1", &i, 0);
        return i;
    }
    // Starts cmd in the host, in the background, until the test ends.
    void spawn(const Host& h, const std::string& cmd, const std::string& out = "/dev/null") {
        ASSERT_EQ(sh(in(h, "sh -c '" + cmd + " > " + out + " 2>&1 & echo $! >> " + dir_ + "/pids'")), 0);
    }
    // tcpdump on the host's eth0 (`args`: its options and filter) into
    // `file`, back once it captures: it names the interface only then.
    void start_capture(const Host& h, const std::string& args, const std::string& file) {
        ASSERT_NO_FATAL_FAILURE(spawn(h, "tcpdump -i eth0 -n -l " + args, file));
        ASSERT_TRUE(eventually([&] { return text(file).find("listening on") != std::string::npos; }, 20000))
            << text(file);
    }
    // Until a socket of the host listens on `port` (`proto` 'u' for UDP,
    // 't' for TCP): a daemon started in the background is not yet ready.
    void wait_listening(const Host& h, char proto, int port) {
        const std::string cmd = in(h, std::string("ss -Hln") + proto + " 'sport = :" + std::to_string(port) + "'");
        ASSERT_TRUE(eventually([&] { return !sh_out(cmd).empty(); }, 20000)) << cmd;
    }
    static std::string text(const std::string& file) {
        std::ifstream in(file);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string dir_;
    bool entered_ = false;
};

}  // namespace nstest
