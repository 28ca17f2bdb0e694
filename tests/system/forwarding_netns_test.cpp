// Hosts in network namespaces wired by veth pairs to the front ports of a
// booted switchfw. Needs root, network namespaces and ping; skips otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/system/netns_host.h"
#include "tests/support/test_board.h"

namespace {

using nstest::find_ip;
using nstest::sh;
using nstest::sh_out;

// Three hosts h1-h3, each with eth0 wired to p1-p3 in the switch's own
// namespace; switchfw runs there with --port N=pN.
class Lab : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
        ip_ = find_ip();
        if (ip_.empty()) GTEST_SKIP() << "iproute2 (ip) is not installed";
        if (sh("command -v ping") != 0) GTEST_SKIP() << "ping (iputils-ping) is not installed";
        tag_ = "swf" + std::to_string(getpid() % 100000);
        sw_ = tag_ + "sw";
        if (sh(ip_ + " netns add " + sw_) != 0) GTEST_SKIP() << "cannot create network namespaces";
        made_ = true;
        for (int i = 1; i <= 3; ++i) {
            std::string h = host(i), p = "p" + std::to_string(i);
            ASSERT_EQ(sh(ip_ + " netns add " + h), 0);
            ASSERT_EQ(sh(ip_ + " link add " + p + " netns " + sw_ + " type veth peer name eth0 netns " + h), 0);
            ASSERT_EQ(sh(in(h, "sysctl -w net.ipv6.conf.all.disable_ipv6=1")), 0);
            ASSERT_EQ(sh(in(h, ip_ + " link set lo up")), 0);
            ASSERT_EQ(sh(in(h, ip_ + " addr add 10.221.0." + std::to_string(i) + "/24 dev eth0")), 0);
            ASSERT_EQ(sh(in(h, ip_ + " link set eth0 up")), 0);
            ASSERT_EQ(sh(in(sw_, ip_ + " link set " + p + " up")), 0);
        }
        sh(in(sw_, "sysctl -w net.ipv6.conf.all.disable_ipv6=1"));
        dir_ = std::make_unique<testsupport::TempDir>();
        sw_proc_ = std::make_unique<testsupport::Child>(std::vector<std::string>{
            ip_, "netns", "exec", sw_, testsupport::switchfw_path(), "--state", dir_->path() + "/state",
            "--exit-on-reset", "--chip-dump", dir_->path() + "/chip.txt", "--port-offset", std::to_string(testsupport::free_port_offset()), "--port", "1=p1",
            "--port", "2=p2", "--port", "3=p3"}, true);
        ASSERT_TRUE(testsupport::console_to_shell(*sw_proc_)) << sw_proc_->output();
    }
    void TearDown() override {
        if (sw_proc_) sw_proc_->kill_now();
        if (!made_) return;
        for (int i = 1; i <= 3; ++i) sh(ip_ + " netns del " + host(i));
        sh(ip_ + " netns del " + sw_);
    }
    std::string host(int i) const { return tag_ + "h" + std::to_string(i); }
    std::string in(const std::string& ns, const std::string& cmd) const { return ip_ + " netns exec " + ns + " " + cmd; }
    // Whether hosts 1 and 2 reach each other within 30 s: the ports' links
    // come up a moment after the console does, so a test that sends its
    // frames only once waits for this first.
    bool forwarding() {
        return testsupport::eventually([&] { return sh(in(host(1), "ping -c 1 -W 1 10.221.0.2")) == 0; }, 30000);
    }
    long rx_packets(int i) {
        return std::atol(sh_out(in(host(i), "cat /sys/class/net/eth0/statistics/rx_packets")).c_str());
    }

    // The value of each register line "pp:oo" of `want` in a fresh register
    // dump, in that order; empty when no dump came.
    std::vector<uint64_t> dump_values(const std::vector<std::string>& want) {
        std::string path = dir_->path() + "/chip.txt";
        std::remove(path.c_str());
        kill(sw_proc_->pid(), SIGUSR1);
        for (int i = 0; i < 200; ++i) {
            std::ifstream f(path);
            std::string line;
            std::vector<uint64_t> got(want.size());
            size_t found = 0;
            while (std::getline(f, line))
                for (size_t k = 0; k < want.size(); ++k)
                    if (line.rfind(want[k] + " = ", 0) == 0) {
                        got[k] = std::stoull(line.substr(want[k].size() + 3), nullptr, 16);
                        ++found;
                    }
            if (found == want.size()) return got;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no register dump";
        return {};
    }
    // The chip's link status register (LNKSTS) from a fresh register dump.
    uint32_t link_status() {
        std::vector<uint64_t> v = dump_values({"01:10"});
        return v.empty() ? 0 : static_cast<uint32_t>(v[0]);
    }

    std::string ip_, tag_, sw_;
    bool made_ = false;
    std::unique_ptr<testsupport::TempDir> dir_;
    std::unique_ptr<testsupport::Child> sw_proc_;
};

TEST_F(Lab, HostsOnTwoPortsPingAndAThirdSeesNoUnicastAfterLearning) {
    // The chip's reset state switches in VLAN 1 without any configuration.
    ASSERT_TRUE(forwarding()) << sw_proc_->output();
    ASSERT_EQ(sh(in(host(1), "ping -c 3 -i 0.2 -W 2 10.221.0.2")), 0) << sw_proc_->output();
    ASSERT_EQ(sh(in(host(2), "ping -c 2 -i 0.2 -W 2 10.221.0.1")), 0);
    long before = rx_packets(3);
    ASSERT_EQ(sh(in(host(1), "ping -c 20 -i 0.01 -W 2 10.221.0.2")), 0);
    long seen = rx_packets(3) - before;
    // 40 unicast frames crossed the switch; none of them reached port 3
    // (a stray broadcast may).
    EXPECT_LT(seen, 3) << seen;
    // A host that was never learnt is still reachable by flooding.
    EXPECT_EQ(sh(in(host(3), "ping -c 1 -W 2 10.221.0.1")), 0);
}

// Raw frames through packet sockets: the receiver prints the VLAN id of a
// frame of EtherType 0x88b5 whether the tag is inline or in the auxiliary
// data where the kernel puts a tag it took off.
const char* kRecvScript = R"(
import socket, struct, sys, time
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(3))
s.bind(('eth0', 0))
s.setsockopt(263, 8, 1)
s.settimeout(0.5)
print('ready', flush=True)
end = time.time() + 5
while time.time() < end:
    try:
        data, anc, flags, addr = s.recvmsg(2048, 1024)
    except socket.timeout:
        continue
    vid = None
    for lvl, typ, d in anc:
        if lvl == 263 and typ == 8 and len(d) >= 20:
            status, _, _, _, _, tci, _ = struct.unpack('IIIHHHH', d[:20])
            if status & 0x10:
                vid = tci & 0xfff
    t = struct.unpack('!H', data[12:14])[0]
    if t == 0x8100:
        vid, t = struct.unpack('!H', data[14:16])[0] & 0xfff, struct.unpack('!H', data[16:18])[0]
    if t == 0x88b5:
        print('vid=%s' % vid)
        sys.exit(0)
print('none')
)";

const char* kSendScript = R"(
import socket, struct, sys, time
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind(('eth0', 0))
f = b'\xff' * 6 + b'\x02\x00\x00\x00\x00\x01' + struct.pack('!HH', 0x8100, int(sys.argv[1])) + b'\x88\xb5' + b'x' * 46
for i in range(20):
    s.send(f)
    time.sleep(0.05)
)";

TEST_F(Lab, TaggedFramesFollowTheVlanTable) {
    if (sh("command -v python3") != 0) GTEST_SKIP() << "python3 is not installed";
    std::string dir = dir_->path();
    std::ofstream(dir + "/recv.py") << kRecvScript;
    std::ofstream(dir + "/send.py") << kSendScript;
    ASSERT_TRUE(forwarding()) << sw_proc_->output();
    // 802.1Q is on after boot: VLAN 1 holds every port untagged, VLAN 10
    // does not exist.
    const struct {
        int vid;
        const char* want;
    } cases[] = {
        {1, "vid=None\n"},
        {10, "none\n"},
    };
    for (const auto& k : cases) {
        FILE* recv = popen(in(host(2), "python3 " + dir + "/recv.py").c_str(), "r");
        ASSERT_NE(recv, nullptr);
        // The receiver listens before the first frame is sent.
        char buf[128];
        const bool ready = fgets(buf, sizeof buf, recv) && std::string(buf) == "ready\n";
        if (ready) sh(in(host(1), "python3 " + dir + "/send.py " + std::to_string(k.vid)));
        std::string out;
        while (fgets(buf, sizeof buf, recv)) out += buf;
        pclose(recv);
        ASSERT_TRUE(ready) << out;
        EXPECT_EQ(out, k.want) << "VLAN " << k.vid;
    }
}

TEST_F(Lab, LinkFollowsTheCarrier) {
    // User ports 1-3 are chip ports 1, 3 and 5; 24 is the management port.
    const uint32_t p1 = 1u << 1, p2 = 1u << 3, p3 = 1u << 5, others = 0x07FFFFFFu & ~(p1 | p2 | p3 | (1u << 24));
    uint32_t st = 0;
    testsupport::eventually([&] { return ((st = link_status()) & (p1 | p2 | p3)) == (p1 | p2 | p3); }, 30000);
    EXPECT_EQ(st & (p1 | p2 | p3), p1 | p2 | p3);
    EXPECT_EQ(st & others, 0u);  // unattached ports have no link
    ASSERT_EQ(sh(in(host(2), ip_ + " link set eth0 down")), 0);
    EXPECT_TRUE(testsupport::eventually([&] { return !(link_status() & p2); }, 30000));
    ASSERT_EQ(sh(in(host(2), ip_ + " link set eth0 up")), 0);
    EXPECT_TRUE(testsupport::eventually([&] { return (link_status() & p2) != 0; }, 30000));
    EXPECT_TRUE(forwarding());
}

// Bulk TCP between hosts whose veths keep their default offloads (TSO and
// GSO on: the kernel hands the port frames of up to 64 KiB): the port takes
// them as the segments they stand for, so 20 MB cross without a frame lost
// for its size, and no receive or transmit drop counter of the chip moves.
TEST_F(Lab, BulkTcpFromHostsWithDefaultOffloadsLosesNoFrame) {
    if (sh("command -v socat") != 0) GTEST_SKIP() << "socat is not installed";
    // The MIB counters (page 0x50 + chip port) that a dropped frame moves:
    // transmit drops, oversize, jabbers, alignment and FCS errors, receive
    // drops, fragments, excess size discards; user ports 1 and 2 are chip
    // ports 1 and 3.
    std::vector<std::string> drops;
    for (const char* page : {"51", "53"})
        for (const char* reg : {"08", "6c", "70", "74", "78", "84", "98", "9c"}) drops.push_back(std::string(page) + ":" + reg);
    ASSERT_EQ(sh(in(host(1), "ping -c 1 -W 2 10.221.0.2")), 0) << sw_proc_->output();
    const std::vector<uint64_t> before = dump_values(drops);
    ASSERT_EQ(before.size(), drops.size());

    const std::string dir = dir_->path(), src = dir + "/sent", dst = dir + "/received";
    constexpr uintmax_t kBytes = 20000000;
    ASSERT_EQ(sh("dd if=/dev/urandom of=" + src + " bs=1000000 count=20 iflag=fullblock status=none"), 0);
    ASSERT_EQ(std::filesystem::file_size(src), kBytes);
    testsupport::Child server({ip_, "netns", "exec", host(2), "socat", "-u", "TCP-LISTEN:5301,reuseaddr",
                               "OPEN:" + dst + ",creat,trunc"});
    ASSERT_TRUE(testsupport::eventually(
        [&] { return !sh_out(in(host(2), "ss -Hltn sport = :5301")).empty(); }, 20000));
    // Both directions: the data one way, its acknowledgements the other.
    EXPECT_EQ(sh(in(host(1), "timeout 90 socat -u OPEN:" + src + " TCP:10.221.0.2:5301")), 0);
    EXPECT_EQ(server.wait_exit(20000), 0);
    EXPECT_EQ(std::filesystem::file_size(dst), kBytes);
    EXPECT_EQ(sh("cmp -s " + src + " " + dst), 0);

    const std::vector<uint64_t> after = dump_values(drops);
    ASSERT_EQ(after.size(), drops.size());
    for (size_t k = 0; k < drops.size(); ++k) EXPECT_EQ(after[k], before[k]) << "counter " << drops[k];
}

// A UDP datagram over IPv6 whose checksum computes to 0, sent by a host
// that leaves the checksum to its veth's offload: the port finishes it as
// 0xFFFF, so the other host takes it (a checksum field of 0 would mean "no
// checksum", which IPv6 drops). One with another checksum goes first.
TEST_F(Lab, AUdpChecksumOfZeroOverIpv6Arrives) {
    if (sh("command -v python3") != 0) GTEST_SKIP() << "python3 is not installed";
    ASSERT_TRUE(forwarding()) << sw_proc_->output();
    const std::string mac2 = sh_out(in(host(2), "cat /sys/class/net/eth0/address"));
    for (int i : {1, 2}) {
        ASSERT_EQ(sh(in(host(i), "sysctl -qw net.ipv6.conf.all.disable_ipv6=0")), 0);
        ASSERT_EQ(sh(in(host(i), "sysctl -qw net.ipv6.conf.eth0.disable_ipv6=0")), 0);
        ASSERT_EQ(sh(in(host(i), ip_ + " -6 addr add fd00::" + std::to_string(i) + "/64 dev eth0 nodad")), 0);
    }
    ASSERT_EQ(sh(in(host(1), ip_ + " -6 neigh replace fd00::2 lladdr " + mac2.substr(0, 17) +
                                 " dev eth0 nud permanent")),
              0);
    const std::string script = dir_->path() + "/udp6.py";
    std::ofstream(script) << R"(import socket, struct, sys
def s16(b):
    b += b'\0' * (len(b) % 2)
    return sum(struct.unpack('!%dH' % (len(b) // 2), b))
def fold(x):
    while x >> 16: x = (x & 0xffff) + (x >> 16)
    return x
src, dst = socket.inet_pton(socket.AF_INET6, 'fd00::1'), socket.inet_pton(socket.AF_INET6, 'fd00::2')
if sys.argv[1] == 'recv':
    r = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
    r.bind(('fd00::2', 6000))
    r.settimeout(20)
    print('ready', flush=True)
    while True:
        print(r.recv(100)[:5].decode(), flush=True)
# The checksum of 'zero-' and two bytes, chosen so that it computes to 0.
for adj in range(65536):
    data = b'zero-' + struct.pack('!H', adj)
    length = 8 + len(data)
    total = s16(src) + s16(dst) + length + 17 + s16(struct.pack('!HHHH', 5000, 6000, length, 0) + data)
    if fold(total) == 0xffff: break
t = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
t.bind(('fd00::1', 5000))
t.sendto(b'plain', ('fd00::2', 6000))
t.sendto(data, ('fd00::2', 6000))
)";
    testsupport::Child receiver({ip_, "netns", "exec", host(2), "python3", script, "recv"});
    ASSERT_TRUE(receiver.expect("ready", 30000)) << receiver.output();
    EXPECT_EQ(sh(in(host(1), "python3 " + script + " send")), 0);
    EXPECT_TRUE(receiver.expect("plain", 20000)) << receiver.output();
    EXPECT_TRUE(receiver.expect("zero-", 20000)) << receiver.output();
}

TEST(LabOptions, AMissingInterfaceIsRefused) {
    testsupport::TempDir dir;
    testsupport::Child c({testsupport::switchfw_path(), "--state", dir.path() + "/state", "--port", "4=nosuchif0"});
    EXPECT_EQ(c.wait_exit(), 2);
    EXPECT_NE(c.output().find("port 4: nosuchif0"), std::string::npos) << c.output();
}

}  // namespace
