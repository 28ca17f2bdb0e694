// The management address in lab mode: "eth1" is a TAP in the board's own
// network namespace, and hosts wired to front ports reach it through the
// switch. As switchfw (the README's example): ping, the switch's ARP answer,
// no answer in another VLAN, and nothing left behind after the stop. In
// this process: DHCP from dnsmasq on a front port, the static fallback
// without a server, and SNTP from chrony through the switch.
// Needs root, network namespaces, /dev/net/tun and ping; dnsmasq and chrony
// for their parts.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/nvram.h"
#include "netservices/datetime.h"
#include "netservices/net_util.h"
#include "platform/clock.h"
#include "platform/netif.h"
#include "sim/ports/front_ports.h"
#include "tests/core/log_capture.h"
#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"
#include "tests/system/netns_host.h"

namespace {

using nstest::sh;
using nstest::sh_out;

const uint8_t HOST_MAC[6] = {0x02, 0x00, 0x00, 0x00, 0x51, 0x01};

bool ns_exists(const std::string& name) {
    struct stat st {};
    return stat(("/var/run/netns/" + name).c_str(), &st) == 0;
}

// An ARP request for 192.168.1.254 from HOST_MAC at 192.168.1.<sender>,
// tagged with `vid` unless it is 0.
std::vector<uint8_t> arp_request(int sender, int vid) {
    std::vector<uint8_t> f = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    f.insert(f.end(), HOST_MAC, HOST_MAC + 6);
    if (vid) f.insert(f.end(), {0x81, 0x00, uint8_t(vid >> 8), uint8_t(vid)});
    f.insert(f.end(), {0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 6, 4, 0x00, 0x01});
    f.insert(f.end(), HOST_MAC, HOST_MAC + 6);
    f.insert(f.end(), {192, 168, 1, uint8_t(sender), 0, 0, 0, 0, 0, 0, 192, 168, 1, 254});
    f.resize(60, 0);
    return f;
}

// ARP replies seen on `fd` until one answers 192.168.1.<until>: the last
// address byte each answered, and the sender MAC of that last one.
std::vector<int> arp_replies_until(int fd, int until, uint8_t mac[6]) {
    std::vector<int> seen;
    for (int waits = 0; waits < 100;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            ++waits;
            continue;
        }
        uint8_t b[1600];
        ssize_t n = read(fd, b, sizeof b);
        if (n < 42 || b[12] != 0x08 || b[13] != 0x06 || b[21] != 2) continue;
        const int answered = b[41];
        seen.push_back(answered);
        std::memcpy(mac, b + 22, 6);
        if (answered == until) break;
    }
    return seen;
}

std::string mac_text(const uint8_t m[6]) {
    char t[18];
    std::snprintf(t, sizeof t, "%02x-%02x-%02x-%02x-%02x-%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return t;
}

TEST(LabMode, HostPingsTheSwitchInItsVlanOnlyAndTheStopLeavesNothing) {
    nstest::NetnsHost host;
    std::string why = host.create("mgl", "02:00:00:00:51:01");
    if (!why.empty()) GTEST_SKIP() << why;
    if (access("/dev/net/tun", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/net/tun";
    if (sh("command -v ping") != 0) GTEST_SKIP() << "ping (iputils-ping) is not installed";
    ASSERT_EQ(host.host_ip("addr add 192.168.1.10/24 dev eth0"), 0);
    testsupport::TempDir dir;
    const nstest::BoardNetns board_ns("mgsw" + std::to_string(getpid() % 100000));
    const std::string& ns = board_ns.name();
    testsupport::Child sw({testsupport::switchfw_path(), "--state", dir.path() + "/state", "--netns", ns, "--port",
                           "1=" + host.switch_if()},
                          true);
    ASSERT_TRUE(testsupport::console_to_shell(sw)) << sw.output();
    EXPECT_TRUE(ns_exists(ns));

    ASSERT_TRUE(testsupport::eventually([&] { return sh(host.in_host("ping -c 1 -W 1 192.168.1.254")) == 0; }, 60000));
    EXPECT_NE(sh_out(nstest::find_ip() + " netns exec " + ns + " ip -4 addr show dev eth1")
                  .find("inet 192.168.1.254/24 brd 192.168.1.255 "),
              std::string::npos);
    sw.send_line("log");
    EXPECT_TRUE(sw.expect("Network started with static IP=192.168.1.254")) << sw.output();
    sw.send_line("nvram et1macaddr");
    ASSERT_TRUE(sw.expect("et1macaddr=")) << sw.output();
    ASSERT_TRUE(sw.expect("\n"));
    const std::string& out = sw.output();
    const size_t at = out.rfind("et1macaddr=") + std::strlen("et1macaddr=");
    std::string switch_mac = out.substr(at, 17);
    for (char& c : switch_mac) c = char(std::tolower(c));

    // A request tagged VLAN 20 gets no answer; the same one untagged does,
    // from the switch's own address.
    int cap = host.open_capture();
    ASSERT_GE(cap, 0);
    ASSERT_TRUE(host.send(arp_request(20, 20)));
    ASSERT_TRUE(host.send(arp_request(21, 0)));
    uint8_t from[6] = {};
    std::vector<int> answered = arp_replies_until(cap, 21, from);
    close(cap);
    EXPECT_EQ(answered, std::vector<int>{21});
    EXPECT_EQ(mac_text(from), switch_mac);

    sw.close_input();
    EXPECT_EQ(sw.wait_exit(60000), 0) << sw.output();
    EXPECT_FALSE(ns_exists(ns));
    EXPECT_EQ(sh_out(nstest::find_ip() + " netns list").find(ns), std::string::npos);
}

// What a peer gets for `request` sent to `address`:49152 (the UPnP
// library's port), as python3 in the namespace `prefix` runs it: "refused",
// "silent" (no answer within 3 s) or the answer's first line.
std::string upnp_port_answer(const std::string& prefix, const std::string& address, const std::string& request) {
    const std::string script =
        "import socket,sys\n"
        "s=socket.socket()\n"
        "s.settimeout(3)\n"
        "try:\n"
        "  s.connect((sys.argv[1],49152))\n"
        "except ConnectionRefusedError:\n"
        "  print('refused'); sys.exit()\n"
        "except OSError:\n"
        "  print('silent'); sys.exit()\n"
        "s.sendall(sys.argv[2].encode().replace(b'|',b'\\r\\n'))\n"
        "try:\n"
        "  d=s.recv(4096)\n"
        "except OSError:\n"
        "  d=b'silent'\n"
        "print(d.split(b'\\r\\n')[0].decode(errors='replace') or 'closed')\n";
    std::string answer = sh_out(prefix + "/usr/bin/python3 -c \"" + script + "\" " + address + " '" + request + "'");
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
}

// UPnP on, as its page switches it on, and requests that crash the UPnP
// library libupnp 1.8.4 (it dereferences a null path: "Exception 2" and a
// restart) or make it accept an event delivery URL on another network: no
// HTTP server of a UPnP library runs, on any address, so each is refused,
// whether sent from a host on a front port or from the board's own
// namespace, and the board stays up, its web answering.
TEST(LabMode, UpnpRequestsFromTheNetworkNeverReachTheUpnpLibrary) {
    nstest::NetnsHost host;
    std::string why = host.create("mgu", "02:00:00:00:53:01");
    if (!why.empty()) GTEST_SKIP() << why;
    if (access("/dev/net/tun", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/net/tun";
    for (const char* tool : {"curl", "ss", "python3"})
        if (sh(std::string("command -v ") + tool) != 0) GTEST_SKIP() << tool << " is not installed";
    ASSERT_EQ(host.host_ip("addr add 192.168.1.10/24 dev eth0"), 0);
    testsupport::TempDir dir;
    const nstest::BoardNetns board_ns("mgusw" + std::to_string(getpid() % 100000));
    const std::string& ns = board_ns.name();
    testsupport::Child sw({testsupport::switchfw_path(), "--state", dir.path() + "/state", "--netns", ns, "--port",
                           "1=" + host.switch_if(), "--exit-on-reset"},
                          true);
    ASSERT_TRUE(testsupport::console_to_shell(sw)) << sw.output();
    const std::string base = "http://192.168.1.254";
    const std::string curl = host.in_host("curl -s -i --max-time 20 ");
    ASSERT_TRUE(testsupport::within([&] { return sh_out(curl + base + "/login_win.htm").find("200 OK") != std::string::npos; }, 60000));
    const std::string login = sh_out(curl + "-d 'user=admin&pass=" + std::string(testsupport::TEST_PASSWORD) +
                                     "&vtime=1' " + base + "/login.cgi");
    const size_t at = login.find("Switch=");
    ASSERT_NE(at, std::string::npos) << login;
    const std::string cookie = login.substr(at, 7 + 24);
    sh_out(curl + "-b " + cookie + " -d 'AdvtExpTime=1800&TTL=4&PktRptCount=2' " + base + "/upnp_enable.cgi");
    // UPnP runs (its SSDP socket is there); nothing listens on its library's
    // port, on no address.
    const std::string in_board = nstest::find_ip() + " netns exec " + ns + " ";
    ASSERT_TRUE(testsupport::within([&] { return sh_out(in_board + "ss -Hlun 'sport = :1900'").find(":1900") != std::string::npos; },
                                    60000))
        << sw.output();
    EXPECT_EQ(sh_out(in_board + "ss -Htln 'sport = :49152'"), "");

    const std::string requests[] = {
        "UNSUBSCRIBE http://192.168.1.254:49152 HTTP/1.1|HOST: 192.168.1.254:49152|SID: uuid:1||",
        "SUBSCRIBE http://192.168.1.254:49152 HTTP/1.1|HOST: 192.168.1.254:49152|SID: uuid:1||",
        "SUBSCRIBE http://192.168.1.254:49152 HTTP/1.1|HOST: 192.168.1.254:49152|"
        "CALLBACK: <http://192.168.1.10:5000/>|NT: upnp:event|TIMEOUT: Second-1800||",
        // A delivery URL on another network.
        "SUBSCRIBE /upnp/event/switchcontrol1 HTTP/1.1|HOST: 192.168.1.254:49152|"
        "CALLBACK: <http://203.0.113.7:80/>|NT: upnp:event|TIMEOUT: Second-1800||",
    };
    const std::pair<std::string, std::string> peers[] = {
        {"a host on port 1", host.in_host("")},
        {"the board's own namespace", in_board},
    };
    for (const auto& [who, prefix] : peers)
        for (const std::string& r : requests) EXPECT_EQ(upnp_port_answer(prefix, "192.168.1.254", r), "refused") << who << ": " << r;
    for (const std::string& r : requests) EXPECT_EQ(upnp_port_answer(in_board, "127.0.0.1", r), "refused") << r;
    // Still the same program, up and answering.
    EXPECT_TRUE(testsupport::within([&] { return sh_out(curl + base + "/login_win.htm").find("200 OK") != std::string::npos; }, 20000));
    EXPECT_EQ(sw.output().find("**Exception"), std::string::npos) << sw.output();
    EXPECT_EQ(sw.output().find("Resetting"), std::string::npos) << sw.output();
    sw.close_input();
    EXPECT_EQ(sw.wait_exit(60000), 0) << sw.output();
}

// The firmware booted here in lab mode: the test's thread enters the lab
// namespace after the front port's socket is open, as switchfw's main does.
class LabInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
        if (access("/dev/net/tun", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/net/tun";
        if (sh("command -v dnsmasq") != 0) GTEST_SKIP() << "dnsmasq is not installed";
        std::string why = host_.create("mgd", "02:00:00:00:52:01");
        if (!why.empty()) GTEST_SKIP() << why;
        ns_ = "mgdsw" + std::to_string(getpid() % 100000);
        board_ = std::make_unique<testsupport::TestBoard>(testsupport::TestBoardOptions{false, ""});
        std::string err;
        ASSERT_TRUE(board_->board().front_ports().attach(1, host_.switch_if(), &err)) << err;
        ASSERT_TRUE(board_->board().front_ports().start(&err)) << err;
        char e[160] = "";
        ASSERT_TRUE(plat_lab_mode_enter(ns_.c_str(), e, sizeof e)) << e;
        entered_ = true;
        if (!log_) log_ = new logtest::Capture;
        booted_ = true;
        fwtest::firmware_boot();
    }
    void TearDown() override {
        for (const std::string& pid : pids_) sh("kill $(cat " + pid + ")");
        if (entered_) plat_netns_release();
        // The firmware's threads run for ever: a booted process ends here.
        if (booted_) {
            host_.~NetnsHost();
            testsupport::end_booted_process(HasFailure());
        }
    }
    // Starts a daemon in the host namespace whose pid file is `pid`.
    void daemon(const std::string& cmd, const std::string& pid) {
        ASSERT_EQ(sh(host_.in_host(cmd)), 0) << cmd;
        pids_.push_back(pid);
    }
    std::string lab(const std::string& cmd) const { return nstest::find_ip() + " netns exec " + ns_ + " " + cmd; }
    static net_if_info eth1() {
        net_if_info i{};
        net_util_if_info_get("eth1", &i, 0);
        return i;
    }

    nstest::NetnsHost host_;
    std::string ns_;
    std::unique_ptr<testsupport::TestBoard> board_;
    std::vector<std::string> pids_;
    testsupport::TempDir dir_;
    bool entered_ = false, booted_ = false;
    // The firmware's threads outlive the test: the capture lives as long.
    static inline logtest::Capture* log_ = nullptr;
};

TEST_F(LabInProcess, DhcpFallsBackWithoutAServerThenTakesTheLeaseAndSntpRunsThroughTheSwitch) {
    logtest::Capture& log = *log_;
    ASSERT_TRUE(testsupport::eventually([] { return eth1().state == 3; }, 20000));
    EXPECT_STREQ(eth1().ipaddr, "192.168.1.254");
    ASSERT_EQ(host_.host_ip("addr add 192.168.1.10/24 dev eth0"), 0);

    // Without "et1macaddr" the switch answers from 00:10:18:58:36:02.
    ASSERT_EQ(nvram_unset("et1macaddr"), 0);
    ASSERT_EQ(net_util_config_set("eth1", NET_MODE_STATIC, "192.168.1.253", "255.255.255.0", "0.0.0.0"), 1);
    EXPECT_NE(sh_out(lab("ip link show dev eth1")).find("link/ether 00:10:18:58:36:02"), std::string::npos);
    ASSERT_TRUE(testsupport::eventually([&] { return sh(host_.in_host("ping -c 1 -W 1 192.168.1.253")) == 0; }, 20000));
    EXPECT_NE(sh_out(host_.in_host("ip neigh show 192.168.1.253")).find("lladdr 00:10:18:58:36:02"), std::string::npos);

    // No server: the exchange fails (its waits on a faster clock) and the
    // address it held comes back.
    plat_clock_set_scale(20);
    testing::internal::CaptureStdout();
    ASSERT_EQ(net_util_config_set("eth1", NET_MODE_DHCP, nullptr, nullptr, nullptr), 1);
    ASSERT_TRUE(log.wait_for("BOOTP/DHCP progress failed;\n Fallback to STATIC Address!\n", 1, 60));
    ASSERT_TRUE(testsupport::eventually([] { return eth1().state == 3; }, 20000));
    // The booted firmware's console ends its lines with CR LF.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("BOOTP/DHCP failed!\r\n"), std::string::npos);
    plat_clock_set_scale(1);
    EXPECT_STREQ(eth1().ipaddr, "192.168.1.253");
    EXPECT_NE(sh_out(lab("ip -4 addr show dev eth1")).find("inet 192.168.1.253/24 brd 192.168.1.255 "), std::string::npos);

    // dnsmasq on port 1 offers one address with a router.
    ASSERT_EQ(host_.host_ip("addr add 192.168.50.1/24 dev eth0"), 0);
    const std::string pid = dir_.path() + "/dnsmasq.pid";
    daemon("dnsmasq --user=root --interface=eth0 --bind-interfaces --port=0 --no-resolv --no-hosts --pid-file=" + pid +
               " --dhcp-leasefile=" + dir_.path() + "/leases --dhcp-range=192.168.50.100,192.168.50.100,255.255.255.0,1h"
               " --dhcp-option=3,192.168.50.1",
           pid);
    ASSERT_EQ(net_util_config_set("eth1", NET_MODE_DHCP, nullptr, nullptr, nullptr), 1);
    ASSERT_TRUE(testsupport::eventually([] { return eth1().state == 2; }, 30000)) << eth1().state;
    net_if_info i = eth1();
    EXPECT_STREQ(i.ipaddr, "192.168.50.100");
    EXPECT_STREQ(i.netmask, "255.255.255.0");
    EXPECT_STREQ(i.gateway, "192.168.50.1");
    EXPECT_EQ(net_util_dhcp_lease.lease_s, 3600u);
    EXPECT_NE(sh_out(lab("ip -4 addr show dev eth1")).find("inet 192.168.50.100/24 brd 192.168.50.255 "), std::string::npos);
    EXPECT_NE(sh_out(lab("ip -4 route")).find("default via 192.168.50.1 dev eth1"), std::string::npos);
    EXPECT_TRUE(testsupport::eventually([&] { return sh(host_.in_host("ping -c 1 -W 1 192.168.50.100")) == 0; }, 20000));

    // chrony on the same host answers the board's query through the switch.
    if (sh("command -v chronyd") != 0) GTEST_SKIP() << "chronyd (chrony) is not installed";
    {
        std::ofstream conf(dir_.path() + "/chrony.conf");
        conf << "local stratum 8\nallow\nbindaddress 192.168.50.1\ncmdport 0\npidfile " << dir_.path()
             << "/chronyd.pid\ndriftfile " << dir_.path() << "/drift\n";
    }
    daemon("chronyd -x -u root -f " + dir_.path() + "/chrony.conf", dir_.path() + "/chronyd.pid");
    ASSERT_EQ(timezone_offset_set(3600), 0);
    ASSERT_EQ(daylight_saving_set(1), 0);
    int result = 0;
    for (int k = 0; k < 30 && result != SNTP_RESULT_SUCCESS; ++k) result = sntp_sync_now("192.168.50.1", 1);
    ASSERT_EQ(result, SNTP_RESULT_SUCCESS);
    EXPECT_NEAR(double(sntp_last_time_get()), double(std::time(nullptr) + 7200), 5.0);
}

}  // namespace
