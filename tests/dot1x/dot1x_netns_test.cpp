// 802.1X on the firmware booted in this process, with real peers: hosts in
// network namespaces wired to front ports 1 and 2, wpa_supplicant (wired
// driver) behind port 1, and freeradius (or a silent UDP server of the
// test's own) on the loopback of the namespace the firmware runs in. The
// firmware's clock runs ten times faster than the host's.
// Needs root, network namespaces and ping; the supplicant cases need
// wpasupplicant and freeradius.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/console_channel.h"
#include "cli/xcmd.h"
#include "cli/xcmd_tree.h"
#include "core/md5.h"
#include "core/settings.h"
#include "lport/bcmx_auth_cosq.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/uport_map.h"
#include "platform/clock.h"
#include "protocols/dot1x/dot1x.h"
#include "protocols/dot1x/dot1x_internal.h"
#include "protocols/dot1x/radius.h"
#include "sim/ports/front_ports.h"
#include "switchapi/auth.h"
#include "switchapi/stat.h"
#include "tests/support/child.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"
#include "tests/system/netns_host.h"

namespace {

using nstest::in_ns;
using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;
typedef std::vector<uint8_t> Bytes;

constexpr double kScale = 10;
constexpr int kWaitMs = 60000;  // host time for any one awaited event
const std::string kSecret = "testing123";
const std::string kSuppMac = "02:00:00:00:d1:01";
const std::string kSuppText = "02-00-00-00-D1-01";

// A packet socket on one interface that keeps the frames coming in (not
// those the namespace sends) of one protocol.
class Capture {
public:
    void open_on(const std::string& ifname, uint16_t proto) {
        fd_ = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(proto));
        sockaddr_ll sa{};
        sa.sll_family = AF_PACKET;
        sa.sll_protocol = htons(proto);
        sa.sll_ifindex = int(if_nametoindex(ifname.c_str()));
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Capture() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // The next frame, or empty when none came within ms.
    Bytes next(int ms = kWaitMs) {
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, ms) != 1) return {};
            Bytes b(2048);
            sockaddr_ll from{};
            socklen_t l = sizeof from;
            const ssize_t n = recvfrom(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&from), &l);
            if (n <= 0) return {};
            if (from.sll_pkttype == PACKET_OUTGOING) continue;
            b.resize(size_t(n));
            return b;
        }
    }
    // EAP frames from the switch: the next one with the code (and for a
    // Request the type), skipping others; empty when none came.
    Bytes next_eap(uint8_t code, int type = -1) {
        for (Bytes f = next(); !f.empty(); f = next())
            if (f.size() >= 22 && f[15] == 0 && f[18] == code && (type < 0 || (f.size() >= 23 && f[22] == type)))
                return f;
        return {};
    }

private:
    int fd_ = -1;
};

class Dot1XLab : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = nstest::enter_lab_namespace(&ip_, "ping"); !why.empty()) GTEST_SKIP() << why;
        sh(ip_ + " link set lo up");
        tag_ = "d1x" + std::to_string(getpid() % 100000);
        dir_ = std::make_unique<testsupport::TempDir>();
        const std::string state = saved_state();
        if (HasFatalFailure()) return;
        board_ = std::make_unique<testsupport::TestBoard>(testsupport::TestBoardOptions{false, state});
        add_host(1, kSuppMac, "10.77.0.1");
        add_host(2, "02:00:00:00:d1:02", "10.77.0.2");
    }
    void TearDown() override {
        for (const std::string& p : pid_files_) sh("kill $(cat " + p + ")");
        for (int i = 1; i <= 2; ++i) sh(ip_ + " netns del " + host(i));
        dir_.reset();
        if (booted_) {
            testsupport::end_booted_process(HasFailure());
        }
    }
    // The board's state folder: empty for a fresh one.
    virtual std::string saved_state() { return ""; }
    std::string host(int i) const { return tag_ + "h" + std::to_string(i); }
    std::string in(int i, const std::string& cmd) const { return ip_ + " netns exec " + host(i) + " " + cmd; }

    void add_host(int i, const std::string& mac, const std::string& addr) {
        const std::string sw = "p" + std::to_string(i) + tag_;
        ASSERT_EQ(sh(ip_ + " netns add " + host(i)), 0);
        sh(in(i, "sysctl -w net.ipv6.conf.all.disable_ipv6=1"));
        sh(in(i, ip_ + " link set lo up"));
        ASSERT_EQ(sh(ip_ + " link add " + sw + " type veth peer name eth0 netns " + host(i)), 0);
        ASSERT_EQ(sh(ip_ + " link set " + sw + " up"), 0);
        ASSERT_EQ(sh(in(i, ip_ + " link set eth0 address " + mac)), 0);
        ASSERT_EQ(sh(in(i, ip_ + " addr add " + addr + "/24 dev eth0")), 0);
        ASSERT_EQ(sh(in(i, ip_ + " link set eth0 up")), 0);
        std::string err;
        ASSERT_TRUE(board_->board().front_ports().attach(i, sw, &err)) << err;
    }

    // The firmware's start-up, until the links of `up` are up.
    void boot(std::initializer_list<int> up = {1, 2}) {
        std::string err;
        ASSERT_TRUE(board_->board().front_ports().start(&err)) << err;
        plat_clock_set_scale(kScale);
        booted_ = true;
        fwtest::firmware_boot();
        for (int u : up) ASSERT_TRUE(eventually([u] { return port_link(u); }, kWaitMs)) << "link up " << u;
    }
    static bool port_link(int uport) {
        int up = 0;
        return bcmx_port_link_status_get(uport_lport(uport), &up) == 0 && up;
    }
    static uint32_t chip_mode(int uport) {
        uint32_t mode = 0;
        bcmx_auth_mode_get(uport_lport(uport), &mode);
        return mode;
    }
    static uint32_t pae(int id) {
        uint32_t v = 0;
        FE_Dot1X_GetPortPaeParam(0, id, &v);
        return v;
    }
    bool ping(int from, const std::string& to) { return sh(in(from, "ping -c 1 -W 1 " + to)) == 0; }

    // 802.1X on with port 1 in auto mode, through the management functions.
    void dot1x_on(uint16_t radius_port) {
        ASSERT_EQ(FE_Dot1X_AddRadiusServer(0x7F000001, radius_port, kSecret.c_str(), 3, 10), 0);
        ASSERT_EQ(FE_Dot1X_SetSystemAuthControl(1), 0);
        uint8_t set[8] = {0x01};
        ASSERT_EQ(FE_Dot1X_EnablePorts(set), 0);
        ASSERT_EQ(FE_Dot1X_SetPortControl(0, 0), 0);
    }

    // freeradius on this namespace's loopback with its own copy of the
    // configuration: the client 127.0.0.1 with the test's secret, and alice.
    void start_freeradius() {
        if (sh("command -v freeradius") != 0) GTEST_SKIP() << "freeradius is not installed";
        const std::string d = dir_->path() + "/raddb";
        ASSERT_EQ(sh("cp -r /etc/freeradius/3.0 " + d), 0);
        // Run as root over the copy; certificates made afresh for PEAP.
        ASSERT_EQ(sh("sed -i -E '/^\\s*(user|group) = freerad/d' " + d + "/radiusd.conf"), 0);
        ASSERT_EQ(sh("sed -i '1i alice Cleartext-Password := \"wonderland\"' " + d + "/mods-config/files/authorize"), 0);
        if (sh("test -f " + d + "/certs/server.pem") != 0) {
            ASSERT_EQ(sh("sh " + d + "/certs/bootstrap"), 0);
        }
        const std::string log = dir_->path() + "/radius.log";
        pid_files_.push_back(dir_->path() + "/radius.pid");
        ASSERT_EQ(sh("(freeradius -X -d " + d + " > " + log + " 2>&1 & echo $! > " + pid_files_.back() + ")"), 0);
        ASSERT_TRUE(eventually([&] { return sh("grep -q 'Ready to process requests' " + log) == 0; }, kWaitMs))
            << sh_out("tail -20 " + log);
    }

    // wpa_supplicant with the wired driver on host 1.
    void start_supplicant(const std::string& network) {
        if (sh("command -v wpa_supplicant") != 0) GTEST_SKIP() << "wpasupplicant is not installed";
        const std::string conf = dir_->path() + "/wpa.conf";
        std::ofstream(conf) << "ap_scan=0\nnetwork={\n key_mgmt=IEEE8021X\n eapol_flags=0\n" << network << "}\n";
        pid_files_.push_back(dir_->path() + "/wpa.pid");
        ASSERT_EQ(sh(in(1, "wpa_supplicant -B -D wired -i eth0 -c " + conf + " -P " + pid_files_.back() + " -f " +
                           dir_->path() + "/wpa.log")),
                  0);
    }

    // freeradius, the firmware with 802.1X on, a capture on host 1's cable
    // and the supplicant with its network block.
    void radius_lab(Capture* cap, const std::string& network) {
        start_freeradius();
        if (IsSkipped() || HasFatalFailure()) return;
        boot();
        capture_host1(cap);
        dot1x_on(1812);
        start_supplicant(network);
    }

    // A capture of EAPOL on host 1's cable.
    void capture_host1(Capture* c) {
        in_ns(host(1), [&] { c->open_on("eth0", DOT1X_ETHERTYPE); });
        ASSERT_TRUE(c->ok());
    }
    bool send_from_host1(const Bytes& f) {
        bool ok = false;
        in_ns(host(1), [&] {
            int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
            sockaddr_ll sa{};
            sa.sll_family = AF_PACKET;
            sa.sll_ifindex = int(if_nametoindex("eth0"));
            sa.sll_halen = 6;
            std::memcpy(sa.sll_addr, f.data(), 6);
            ok = fd >= 0 && sendto(fd, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) ==
                                ssize_t(f.size());
            if (fd >= 0) close(fd);
        });
        return ok;
    }

    std::string ip_, tag_;
    std::unique_ptr<testsupport::TempDir> dir_;
    std::unique_ptr<testsupport::TestBoard> board_;
    std::vector<std::string> pid_files_;
    bool booted_ = false;
};

uint8_t eap_id(const Bytes& f) { return f[19]; }

Bytes host1_mac() { return {0x02, 0x00, 0x00, 0x00, 0xD1, 0x01}; }

// An EAPOL frame from host 1 to the PAE group address.
Bytes eapol_from_host1(uint8_t type, const Bytes& body) {
    Bytes f(DOT1X_PAE_GROUP, DOT1X_PAE_GROUP + 6);
    const Bytes mac = host1_mac();
    f.insert(f.end(), mac.begin(), mac.end());
    f.insert(f.end(), {0x88, 0x8E, 0x01, type, uint8_t(body.size() >> 8), uint8_t(body.size())});
    f.insert(f.end(), body.begin(), body.end());
    while (f.size() < 60) f.push_back(0);
    return f;
}

TEST_F(Dot1XLab, AnUnansweredPortIsAskedForItsIdentityAndStaysClosed) {
    boot();
    for (int u = 1; u <= 26; ++u) {
        EXPECT_EQ(chip_mode(u), BCM_AUTH_MODE_UNCONTROLLED) << "factory: port " << u;
    }
    ASSERT_TRUE(ping(1, "10.77.0.2")) << "open before 802.1X";
    Capture cap;
    capture_host1(&cap);
    dot1x_on(1812);
    uint8_t sw[6];
    FE_PdepGetSwitchMac(0, sw);
    FE_PdepMacAddOffset(sw, 1);
    const Bytes port_mac(sw, sw + 6);

    // The first frame: never a Success for a port not yet authenticated.
    const Bytes failure = cap.next();
    ASSERT_GE(failure.size(), 22u);
    ASSERT_EQ(failure[18], 4) << "an EAP Failure first";
    EXPECT_EQ(Bytes(failure.begin(), failure.begin() + 6), Bytes(DOT1X_PAE_GROUP, DOT1X_PAE_GROUP + 6));
    EXPECT_EQ(Bytes(failure.begin() + 6, failure.begin() + 12), port_mac) << "the switch MAC + 1";
    EXPECT_EQ(failure.size(), 60u) << "padded to 60";
    EXPECT_EQ(Bytes(failure.begin() + 14, failure.begin() + 22), Bytes({1, 0, 0, 4, 4, 0, 0, 4}));
    for (int n = 1; n <= 4; ++n) {
        const Bytes req = cap.next();
        ASSERT_EQ(req.size(), 60u) << n;
        EXPECT_EQ(Bytes(req.begin() + 14, req.begin() + 23), Bytes({1, 0, 0, 5, 1, 1, 0, 5, 1}))
            << "Request/Identity " << n << " with identifier 1";
        if (n == 1) {
            EXPECT_EQ(chip_mode(1), BCM_AUTH_MODE_UNAUTH);
            EXPECT_FALSE(ping(1, "10.77.0.2")) << "closed while unauthorised";
        }
    }
    const Bytes again = cap.next();
    ASSERT_GE(again.size(), 22u);
    EXPECT_EQ(again[18], 4) << "EAP Failure after the fourth";
    EXPECT_EQ(eap_id(again), 1);
    const Bytes next = cap.next();
    ASSERT_GE(next.size(), 23u);
    EXPECT_EQ(next[18], 1);
    EXPECT_EQ(next[22], 1) << "a Request/Identity";
    EXPECT_EQ(eap_id(next), 2);
    // Switched off, the port is open again.
    ASSERT_EQ(FE_Dot1X_SetSystemAuthControl(0), 0);
    EXPECT_EQ(chip_mode(1), BCM_AUTH_MODE_UNCONTROLLED);
    EXPECT_TRUE(ping(1, "10.77.0.2"));
}

// A RADIUS packet seen on the loopback, with its UDP ports.
struct RadiusSeen {
    uint16_t from_port = 0, to_port = 0;
    Bytes packet;
    uint8_t code() const { return packet[0]; }
    uint8_t id() const { return packet[1]; }
    std::vector<int> types() const {
        std::vector<int> t;
        for (size_t at = 20; at + 2 <= packet.size() && packet[at + 1] >= 2; at += packet[at + 1])
            t.push_back(packet[at]);
        return t;
    }
    // The value of the first attribute of the type (empty: none).
    Bytes attr(int type) const {
        for (size_t at = 20; at + 2 <= packet.size() && packet[at + 1] >= 2; at += packet[at + 1])
            if (packet[at] == type)
                return Bytes(packet.begin() + long(at) + 2, packet.begin() + long(at) + packet[at + 1]);
        return {};
    }
};

// Every RADIUS packet to or from port 1812 that the loopback capture holds.
std::vector<RadiusSeen> radius_on_loopback(Capture* lo) {
    std::vector<RadiusSeen> seen;
    for (Bytes f = lo->next(0); !f.empty(); f = lo->next(0)) {
        if (f.size() < 14 + 20 + 8 + 20 || f[12] != 0x08 || f[13] != 0x00 || f[23] != 17) continue;
        const size_t udp = 14 + size_t(f[14] & 0xF) * 4;
        if (f.size() < udp + 8 + 20) continue;
        RadiusSeen r;
        r.from_port = uint16_t(f[udp] << 8 | f[udp + 1]);
        r.to_port = uint16_t(f[udp + 2] << 8 | f[udp + 3]);
        if (r.from_port != 1812 && r.to_port != 1812) continue;
        r.packet.assign(f.begin() + long(udp) + 8, f.end());
        seen.push_back(r);
    }
    return seen;
}

// The switch's receive and transmit octet counters of user port 1.
uint32_t port1_octets(bool rx) {
    uint32_t v = 0;
    bcmx_stat_get32(uport_lport(1), rx ? snmpIfInOctets : snmpIfOutOctets, &v);
    return v;
}

uint32_t session_word(int id) {
    uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(FE_Dot1X_GetSessionStat(0, id, &v), 0) << id;
    return v;
}

// What the session counted so far is the port's counter minus its value at
// the session's start: that start value, read when the port is quiet.
uint32_t session_octets_base(bool rx) {
    uint32_t base = 0;
    EXPECT_TRUE(eventually([&] {
        const uint32_t before = port1_octets(rx);
        const uint32_t sess = session_word(rx ? SESS_OCTETS_RX : SESS_OCTETS_TX);
        base = before - sess;
        return port1_octets(rx) == before;
    }, kWaitMs));
    return base;
}

// A global-mode command line run on this thread with its output on a socket
// pair; blanks wait on the pair for the form's pager prompts.
std::string command_line(const std::string& line) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return "<no socket pair>";
    const std::string keys(8, ' ');
    if (write(sv[1], keys.data(), keys.size()) != ssize_t(keys.size())) return "<no keys>";
    // The output is drained while the form runs: a socket pair holds only
    // so many small writes.
    std::string out;
    std::thread reader([&] { out = testsupport::ConsoleText::read_plain(sv[1]); });
    cons_set_thread_socket(sv[0]);
    std::string text = line;
    xcmd_session session{};
    session.ops = {[](xcmd_session*, const char*) { return 0; },
                   [](xcmd_session* s, char**, int* len, int*) {
                       s->input_ended = true;
                       *len = 0;
                       return 2;
                   },
                   [](xcmd_session*, int, const char*, int) {}, [](xcmd_session*) {}};
    xcmd_line_walk(XCMD_EXECUTE, &xcmd_mode_global, text.data(), int(text.size()), 0, &session, nullptr);
    cons_clear_thread_socket();
    close(sv[0]);
    reader.join();
    close(sv[1]);
    return out;
}

// The command line's statistics form names the user that the supplicant
// authenticated as, on the supplicant's port only.
TEST_F(Dot1XLab, TheStatisticsFormNamesTheSupplicantsUser) {
    Capture cap;
    radius_lab(&cap, " eap=MD5\n identity=\"alice\"\n password=\"wonderland\"\n");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(eventually([] {
        char t[18];
        uint8_t st = 0;
        FE_Dot1X_GetPortAuthStatus(0, t, &st);
        return st == DOT1X_STATUS_AUTHENTICATED;
    }, kWaitMs));
    const std::string shown = command_line("show dot1x statistics");
    const size_t row = shown.find("\n 1\t");
    ASSERT_NE(row, std::string::npos) << shown;
    const std::string first = shown.substr(row + 1, shown.find('\n', row + 1) - row - 1);
    EXPECT_EQ(first.substr(first.size() - 7), "\t\talice") << first;
    EXPECT_NE(shown.find("\n 2\t0                   \t0                   \t0\t0\t\tN/A\n"), std::string::npos)
        << shown;
    const std::string radius = command_line("show dot1x radius");
    EXPECT_EQ(radius, "\n Servers      IP :\t127.0.0.1\n UDP Port Number :\t1812\n Key      String :\t********\n");
}

// EAP-MD5 through freeradius: the Challenge round on the loopback, the port
// opened, and the session statistics of the session from its start to the
// link going down.
TEST_F(Dot1XLab, TheRightPasswordOpensThePortThroughFreeradius) {
    Capture lo, cap;
    lo.open_on("lo", ETH_P_ALL);
    ASSERT_TRUE(lo.ok());
    radius_lab(&cap, " eap=MD5\n identity=\"alice\"\n password=\"wonderland\"\n");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_FALSE(cap.next_eap(1, 4).empty()) << "the server's MD5 challenge relayed";
    ASSERT_FALSE(cap.next_eap(3).empty()) << sh_out("tail -30 " + dir_->path() + "/radius.log");
    ASSERT_TRUE(eventually([] {
        char t[18];
        uint8_t st = 0;
        FE_Dot1X_GetPortAuthStatus(0, t, &st);
        return st == DOT1X_STATUS_AUTHENTICATED;
    }, kWaitMs));
    char text[18] = {};
    uint8_t status = 0;
    FE_Dot1X_GetPortAuthStatus(0, text, &status);
    EXPECT_STREQ(text, kSuppText.c_str());
    EXPECT_EQ(chip_mode(1), 0xA4u);

    // The Challenge round: Access-Request, Access-Challenge with a State,
    // then the next Access-Request from the same socket with the next
    // identifier and that State after the EAP-Message, then Access-Accept.
    const std::vector<RadiusSeen> seen = radius_on_loopback(&lo);
    ASSERT_EQ(seen.size(), 4u);
    const RadiusSeen &req1 = seen[0], &challenge = seen[1], &req2 = seen[2], &accept = seen[3];
    EXPECT_EQ(req1.code(), RAD_ACCESS_REQUEST);
    EXPECT_EQ(challenge.code(), RAD_ACCESS_CHALLENGE);
    EXPECT_EQ(req2.code(), RAD_ACCESS_REQUEST);
    EXPECT_EQ(accept.code(), RAD_ACCESS_ACCEPT);
    EXPECT_EQ(req1.to_port, 1812);
    EXPECT_EQ(challenge.to_port, req1.from_port);
    EXPECT_EQ(req2.from_port, req1.from_port) << "the same socket";
    EXPECT_EQ(accept.to_port, req1.from_port);
    EXPECT_EQ(challenge.id(), req1.id());
    EXPECT_EQ(req2.id(), uint8_t(req1.id() + 1)) << "the next identifier";
    EXPECT_EQ(accept.id(), req2.id());
    EXPECT_NE(Bytes(req2.packet.begin() + 4, req2.packet.begin() + 20),
              Bytes(req1.packet.begin() + 4, req1.packet.begin() + 20))
        << "a fresh Request Authenticator";
    const Bytes state = challenge.attr(RAD_STATE);
    ASSERT_FALSE(state.empty()) << "freeradius sends a State with its challenge";
    EXPECT_TRUE(req1.attr(RAD_STATE).empty()) << "no State before the challenge";
    EXPECT_EQ(req2.attr(RAD_STATE), state) << "the State given back unchanged";
    const std::vector<int> base = {RAD_NAS_IP_ADDRESS, RAD_NAS_PORT, RAD_NAS_PORT_TYPE, RAD_CALLING_STATION_ID,
                                   RAD_USER_NAME, RAD_EAP_MESSAGE};
    std::vector<int> first_types = base, second_types = base;
    first_types.push_back(RAD_MESSAGE_AUTHENTICATOR);
    second_types.insert(second_types.end(), {RAD_STATE, RAD_MESSAGE_AUTHENTICATOR});
    EXPECT_EQ(req1.types(), first_types);
    EXPECT_EQ(req2.types(), second_types);
    const Bytes md5_response = req2.attr(RAD_EAP_MESSAGE);
    ASSERT_GE(md5_response.size(), 5u);
    EXPECT_EQ(md5_response[0], 2);
    EXPECT_EQ(md5_response[4], 4) << "the supplicant's MD5 response travels in the second request";

    struct Count {
        const char* name;
        uint32_t value, expected;
    };
    uint32_t challenges = 0, successes = 0, relayed = 0;
    FE_Dot1X_GetPortDiagParam(0, DIAG_BACKEND_CHALLENGES, &challenges);
    FE_Dot1X_GetPortDiagParam(0, DIAG_BACKEND_SUCCESSES, &successes);
    FE_Dot1X_GetPortStatsParam(0, DOT1X_ST_REQ_TX, &relayed);
    for (const Count& c : {Count{"challenges", challenges, 1}, Count{"successes", successes, 1},
                           Count{"relayed requests", relayed, 1}})
        EXPECT_EQ(c.value, c.expected) << c.name;

    // The session statistics while it runs.
    struct Stat {
        const char* name;
        int id;
        uint32_t expected;
    };
    for (const Stat& st : {Stat{"terminate cause: not terminated", SESS_TERMINATE_CAUSE, 999},
                           Stat{"method: remote server", SESS_AUTH_METHOD, 1}, Stat{"frames received", SESS_FRAMES_RX, 0},
                           Stat{"frames sent", SESS_FRAMES_TX, 0}, Stat{"the first session id", SESS_ID, 1}})
        EXPECT_EQ(session_word(st.id), st.expected) << st.name;
    char user[64];
    std::memset(user, 'x', sizeof user);
    ASSERT_EQ(FE_Dot1X_GetSessionStat(0, SESS_USER_NAME, user), 0);
    EXPECT_STREQ(user, "alice");
    // The octets follow the port's counters from the session's start.
    const uint32_t rx_base = session_octets_base(true), tx_base = session_octets_base(false);
    const uint32_t rx_before = session_word(SESS_OCTETS_RX), tx_before = session_word(SESS_OCTETS_TX);
    EXPECT_TRUE(ping(1, "10.77.0.2"));
    // The counters are collected once a second; fetched now, they hold the
    // ping (nothing else comes in: host 1 and its supplicant are quiet).
    ASSERT_EQ(bcmx_stat_sync(), 0);
    EXPECT_EQ(session_octets_base(true), rx_base);
    EXPECT_EQ(session_octets_base(false), tx_base);
    EXPECT_GE(session_word(SESS_OCTETS_RX), rx_before + 98) << "the echo request went in";
    EXPECT_GT(session_word(SESS_OCTETS_TX), tx_before);

    // Host 1's cable goes down: the session ends with cause 2 (port failure)
    // and keeps its totals: what came in since the start (nothing comes in
    // on a link that is down) and a session time that no longer runs.
    ASSERT_EQ(sh(in(1, ip_ + " link set eth0 down")), 0);
    ASSERT_TRUE(eventually([] { return session_word(SESS_TERMINATE_CAUSE) == 2; }, kWaitMs))
        << session_word(SESS_TERMINATE_CAUSE);
    EXPECT_EQ(session_word(SESS_OCTETS_RX), port1_octets(true) - rx_base);
    EXPECT_LE(session_word(SESS_OCTETS_TX), port1_octets(false) - tx_base);
    EXPECT_EQ(session_word(SESS_ID), 1u);
    const uint32_t time = session_word(SESS_TIME);
    const uint64_t t0 = plat_time_us();
    ASSERT_TRUE(eventually([&] { return plat_time_us() >= t0 + 2000000; }, kWaitMs));
    EXPECT_EQ(session_word(SESS_TIME), time) << "the stored session time";
    EXPECT_NE(chip_mode(1), 0xA4u);
}

TEST_F(Dot1XLab, AWrongPasswordHoldsThePortAndSendsTheTrap) {
    const uint32_t traps = dot1x_trap_count();
    Capture cap;
    radius_lab(&cap, " eap=MD5\n identity=\"alice\"\n password=\"looking-glass\"\n");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(eventually([] { return pae(0) == PAE_HELD; }, kWaitMs));
    uint32_t fails = 0;
    FE_Dot1X_GetPortDiagParam(0, DIAG_BACKEND_FAILS, &fails);
    EXPECT_EQ(fails, 1u);
    EXPECT_EQ(dot1x_trap_count(), traps + 1);
    EXPECT_EQ(dot1x_trap_last(), 4);
    EXPECT_EQ(chip_mode(1), BCM_AUTH_MODE_UNAUTH);
    // In order on host 1's cable: the relayed MD5 challenge, the EAP
    // Failure, then no Request/Identity until HELD ends.
    ASSERT_FALSE(cap.next_eap(1, 4).empty()) << "the challenge";
    EXPECT_FALSE(cap.next_eap(4).empty()) << "the EAP Failure";
    int req_ids = 0;
    while (pae(0) == PAE_HELD) {
        const Bytes g = cap.next(100);
        if (g.size() >= 23 && pae(0) == PAE_HELD && g[18] == 1 && g[22] == 1) ++req_ids;
    }
    EXPECT_EQ(req_ids, 0);
    const Bytes after = cap.next_eap(1);
    EXPECT_FALSE(after.empty()) << "asked again once the quiet period is over";
}

// The firmware clock's seconds between two kernel receive stamps (the clock
// runs kScale times faster than the host's).
double fw_seconds(const timespec& a, const timespec& b) {
    return (double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) / 1e9) * kScale;
}

// An Access-Accept with EAP-Success for `request`, authentic for the secret.
Bytes authentic_accept(const Bytes& request, uint8_t eap_identifier) {
    Bytes a = {RAD_ACCESS_ACCEPT, request[1], 0, 26};
    a.insert(a.end(), request.begin() + 4, request.begin() + 20);
    a.insert(a.end(), {RAD_EAP_MESSAGE, 6, 3, eap_identifier, 0, 4});
    md5_ctx c;
    md5_init(&c);
    md5_update(&c, a.data(), a.size());
    md5_update(&c, reinterpret_cast<const uint8_t*>(kSecret.data()), kSecret.size());
    md5_final(a.data() + 4, &c);
    return a;
}

// A server that never answers: the same Access-Request ten times, then no
// more. An authentic answer from another UDP port and a forged one from the
// server's port are dropped: they use no try, send nothing and do not
// restart the wait. The tries are 3 s apart on the firmware's clock (kernel
// receive stamps, so the test's own pace does not count).
TEST_F(Dot1XLab, ASilentServerGetsTenIdenticalRequestsThreeSecondsApart) {
    int srv = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(1812);
    ASSERT_EQ(bind(srv, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const int on = 1;
    ASSERT_EQ(setsockopt(srv, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on), 0);
    int other = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    a.sin_port = 0;
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    boot();
    Capture cap;
    capture_host1(&cap);
    dot1x_on(0);  // 0: the default port
    ASSERT_TRUE(send_from_host1(eapol_from_host1(EAPOL_START, {})));
    const Bytes req = cap.next_eap(1, 1);
    ASSERT_FALSE(req.empty());
    const Bytes identity = {2, eap_id(req), 0, 10, 1, 'a', 'l', 'i', 'c', 'e'};
    ASSERT_TRUE(send_from_host1(eapol_from_host1(EAPOL_EAP, identity)));

    std::vector<timespec> stamps;
    auto receive = [&](int ms, sockaddr_in* from) {
        pollfd p{srv, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return Bytes{};
        Bytes b(4096);
        iovec iov{b.data(), b.size()};
        alignas(cmsghdr) char ctl[CMSG_SPACE(sizeof(timespec))];
        msghdr m{};
        m.msg_name = from;
        m.msg_namelen = sizeof *from;
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = ctl;
        m.msg_controllen = sizeof ctl;
        const ssize_t n = recvmsg(srv, &m, 0);
        b.resize(n > 0 ? size_t(n) : 0);
        timespec t{};
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) std::memcpy(&t, CMSG_DATA(c), sizeof t);
        if (n > 0) stamps.push_back(t);
        return b;
    };
    sockaddr_in client{};
    const Bytes first = receive(kWaitMs, &client);
    ASSERT_GE(first.size(), 20u);
    EXPECT_EQ(first[0], RAD_ACCESS_REQUEST);
    // An authentic Access-Accept, but from another UDP port: no answer.
    const Bytes accept = authentic_accept(first, eap_id(req));
    ASSERT_EQ(sendto(other, accept.data(), accept.size(), 0, reinterpret_cast<sockaddr*>(&client), sizeof client),
              ssize_t(accept.size()));
    sockaddr_in from{};
    // A forged Access-Accept from the server's port: wrong authenticator.
    Bytes forged = accept;
    forged[4] ^= 0x42;
    sendto(srv, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&client), sizeof client);

    // The attributes in their order, with their values.
    std::vector<int> types;
    size_t ma_at = 0;
    for (size_t at = 20; at + 2 <= first.size() && first[at + 1] >= 2; at += first[at + 1]) {
        types.push_back(first[at]);
        const Bytes v(first.begin() + long(at) + 2, first.begin() + long(at) + first[at + 1]);
        switch (first[at]) {
            case RAD_NAS_PORT: EXPECT_EQ(v, Bytes({0, 0, 0, 0})); break;
            case RAD_NAS_PORT_TYPE: EXPECT_EQ(v, Bytes({0, 0, 0, 15})); break;
            case RAD_CALLING_STATION_ID: EXPECT_EQ(std::string(v.begin(), v.end()), kSuppText); break;
            case RAD_USER_NAME: EXPECT_EQ(std::string(v.begin(), v.end()), "alice"); break;
            case RAD_EAP_MESSAGE: EXPECT_EQ(v, identity); break;
            case RAD_MESSAGE_AUTHENTICATOR: ma_at = at + 2; break;
            default: break;
        }
    }
    EXPECT_EQ(types, std::vector<int>({RAD_NAS_IP_ADDRESS, RAD_NAS_PORT, RAD_NAS_PORT_TYPE, RAD_CALLING_STATION_ID,
                                       RAD_USER_NAME, RAD_EAP_MESSAGE, RAD_MESSAGE_AUTHENTICATOR}));
    ASSERT_EQ(ma_at, first.size() - 16);
    Bytes z = first;
    std::memset(z.data() + ma_at, 0, 16);
    uint8_t ma[16];
    hmac_md5(z.data(), z.size(), reinterpret_cast<const uint8_t*>(kSecret.data()), kSecret.size(), ma);
    EXPECT_EQ(Bytes(first.begin() + long(ma_at), first.end()), Bytes(ma, ma + 16));

    int identical = 1;
    while (pae(0) == PAE_AUTHENTICATING || FL_RadPendingCount() > 0) {
        const Bytes again = receive(100, &from);
        if (again.empty()) continue;
        EXPECT_EQ(again, first);
        ++identical;
        EXPECT_NE(pae(0), PAE_AUTHENTICATED) << "the answers changed nothing";
    }
    for (; !receive(0, &from).empty();) ++identical;
    EXPECT_EQ(identical, 10) << "the two answers used no try";
    EXPECT_EQ(chip_mode(1), BCM_AUTH_MODE_UNAUTH);
    ASSERT_EQ(stamps.size(), size_t(identical));
    // Every try, the second too (the two answers came during the first's
    // wait), came after a full 3 s wait (the lower bound is exact: the wait
    // runs on the firmware's clock from its send; the upper one only says
    // "one wait, not two").
    for (size_t i = 1; i < stamps.size(); ++i) {
        const double gap = fw_seconds(stamps[i - 1], stamps[i]);
        EXPECT_GE(gap, 2.99) << "try " << i + 1;
        EXPECT_LT(gap, 6.0) << "try " << i + 1;
    }
    close(other);
    close(srv);
}

// PEAP's TLS records: EAP packets over 253 octets travel as 253-octet
// EAP-Message attributes in order (seen on the loopback).
TEST_F(Dot1XLab, PeapSplitsLongEapPacketsInto253OctetAttributes) {
    Capture lo, cap;
    lo.open_on("lo", ETH_P_ALL);
    ASSERT_TRUE(lo.ok());
    // Every cipher offered, so the TLS ClientHello is longer than 253 octets.
    radius_lab(&cap, " eap=PEAP\n identity=\"alice\"\n password=\"wonderland\"\n phase2=\"auth=MSCHAPV2\"\n"
                     " openssl_ciphers=\"ALL\"\n");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(eventually([] { return pae(0) == PAE_AUTHENTICATED; }, kWaitMs))
        << sh_out("tail -30 " + dir_->path() + "/wpa.log");
    EXPECT_EQ(chip_mode(1), 0xA4u);
    int split = 0;
    for (Bytes f = lo.next(0); !f.empty(); f = lo.next(0)) {
        // Loopback frames: Ethernet header, IPv4, UDP to 1812.
        if (f.size() < 14 + 20 + 8 + 20 || f[12] != 0x08 || f[13] != 0x00 || f[23] != 17) continue;
        const size_t ihl = size_t(f[14] & 0xF) * 4;
        const size_t udp = 14 + ihl;
        if ((f[udp + 2] << 8 | f[udp + 3]) != 1812 || f[udp + 8] != RAD_ACCESS_REQUEST) continue;
        const Bytes p(f.begin() + long(udp) + 8, f.end());
        std::vector<size_t> pieces;
        Bytes eap;
        bool apart = false, ended = false;
        for (size_t at = 20; at + 2 <= p.size() && p[at + 1] >= 2; at += p[at + 1]) {
            if (p[at] == RAD_EAP_MESSAGE) {
                apart = apart || ended;
                pieces.push_back(p[at + 1] - 2u);
                eap.insert(eap.end(), p.begin() + long(at) + 2, p.begin() + long(at) + p[at + 1]);
            } else if (!pieces.empty()) {
                ended = true;
            }
        }
        if (eap.size() <= 253) continue;
        ++split;
        EXPECT_FALSE(apart) << "the pieces follow one another";
        for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i], 253u);
        EXPECT_EQ(size_t(eap[2] << 8 | eap[3]), eap.size()) << "joined in order they make the EAP packet";
    }
    EXPECT_GE(split, 1) << "PEAP sent an EAP packet over 253 octets";
}

// Final answers that contradict themselves, from a scripted server, to
// wpa_supplicant doing EAP-MD5 on port 1: the RADIUS packet type alone
// decides whether host 1 gets through, and the supplicant is told the same
// result. An Accept for another Identifier is no answer, nor is any stray
// datagram; an EAP-Success over several attributes is read whole.
TEST_F(Dot1XLab, TheRadiusPacketTypeAloneDecidesThePort) {
    if (sh("command -v wpa_supplicant") != 0) GTEST_SKIP() << "wpasupplicant is not installed";
    struct Case {
        const char* what;
        std::string final;
        bool wrong_id_first;
        bool open;
        int junk = 0;  // datagrams that are no answer, sent before each answer
    };
    // Twelve stray datagrams before each answer are more than the ten tries:
    // were each to cost one, the port would never hear its answers.
    const Case cases[] = {
        {"Accept with EAP-Failure", "accept:failure", false, true},
        {"Reject with EAP-Success", "reject:success", false, false},
        {"Accept for another Identifier, then Reject", "reject:failure", true, false},
        {"Accept with EAP-Success in three attributes", "accept:success:3", false, true},
        {"Twelve stray datagrams before each answer, then Accept", "accept:success", false, true, 12},
    };
    boot();
    dot1x_on(1812);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {"/usr/bin/python3", HOSTILE_RADIUS_PATH, "--listen", "127.0.0.1:1812",
                                         "--secret", kSecret, "--final", c.final};
        if (c.wrong_id_first) argv.push_back("--wrong-id-first");
        if (c.junk) argv.insert(argv.end(), {"--junk", std::to_string(c.junk)});
        testsupport::Child server(argv);
        ASSERT_TRUE(server.expect("ready")) << server.output();
        const std::string tag = std::to_string(++n);
        const std::string conf = dir_->path() + "/wpa" + tag + ".conf", log = dir_->path() + "/wpa" + tag + ".log",
                          pid = dir_->path() + "/wpa" + tag + ".pid";
        std::ofstream(conf) << "ap_scan=0\nnetwork={\n key_mgmt=IEEE8021X\n eapol_flags=0\n eap=MD5\n"
                               " identity=\"alice\"\n password=\"wonderland\"\n}\n";
        pid_files_.push_back(pid);
        ASSERT_EQ(sh(in(1, "wpa_supplicant -B -D wired -i eth0 -c " + conf + " -P " + pid + " -f " + log)), 0);
        ASSERT_TRUE(eventually([] { return pae(0) == PAE_AUTHENTICATED || pae(0) == PAE_HELD; }, kWaitMs))
            << server.output();
        EXPECT_EQ(pae(0), c.open ? PAE_AUTHENTICATED : PAE_HELD) << server.output();
        EXPECT_EQ(ping(1, "10.77.0.2"), c.open);
        const std::string told = c.open ? "CTRL-EVENT-EAP-SUCCESS" : "CTRL-EVENT-EAP-FAILURE";
        EXPECT_TRUE(testsupport::within([&] { return sh("grep -q " + told + " " + log) == 0; }, kWaitMs))
            << sh_out("cat " + log);
        // The next case starts afresh: supplicant gone, the port restarted.
        sh("kill $(cat " + pid + ")");
        ASSERT_TRUE(testsupport::within([&] { return sh("test -e " + pid) != 0; }, kWaitMs));
        pid_files_.pop_back();
        ASSERT_EQ(FE_Dot1X_SetPortControl(0, DOT1X_FORCE_AUTH), 0);
        ASSERT_EQ(FE_Dot1X_SetPortControl(0, DOT1X_AUTO), 0);
    }
}

// A board whose saved "8021xconf" has 802.1X on and port 1 in automatic
// mode (made by dot1x_seed_state).
class Dot1XSavedLab : public Dot1XLab {
protected:
    std::string saved_state() override {
        const std::string state = dir_->path() + "/state";
        testsupport::Child seed({DOT1X_SEED_PATH, state});
        EXPECT_EQ(seed.wait_exit(120000), 0) << seed.output();
        return state;
    }
    void first_frames_after_boot(bool plugged_at_boot);
};

// The EAP frames of a capture as "code[/type] id identifier".
std::string eap_kind(const Bytes& f) {
    return std::to_string(f[18]) + (f[18] == 1 && f.size() >= 23 ? "/" + std::to_string(f[22]) : "") + " id " +
           std::to_string(f[19]);
}

// Port 1 with its cable plugged in after the boot or during it: from the
// first frame on the supplicant's side, the port asks for an identity as a
// port enabled at run time does (EAP Failure 0, Request/Identity 1), is
// never told Success and never passes frames; loading the same settings
// again changes nothing.
void Dot1XSavedLab::first_frames_after_boot(bool plugged_at_boot) {
    {
        Capture cap;
        capture_host1(&cap);
        if (!plugged_at_boot) {
            ASSERT_EQ(sh(in(1, ip_ + " link set eth0 down")), 0);
            // The kernel takes the switch side's operating state down a
            // moment later; the board must boot with the cable out.
            const std::string side = ip_ + " -o link show p1" + tag_ + " | grep -q ' state DOWN '";
            ASSERT_TRUE(eventually([&] { return sh(side) == 0; }, kWaitMs));
        }
        ASSERT_NO_FATAL_FAILURE(boot({2}));
        uint8_t on = 0;
        ASSERT_EQ(FE_Dot1X_GetParam(0, 3, &on), 0);
        ASSERT_EQ(on, 1) << "the saved settings were loaded";
        EXPECT_EQ(chip_mode(1), BCM_AUTH_MODE_UNAUTH) << "closed once the settings are loaded";
        // The chip's 802.1X state of port 1, watched from here to the end.
        std::atomic<bool> watching{true};
        std::atomic<uint32_t> other_mode{BCM_AUTH_MODE_UNAUTH};
        std::thread watch([&] {
            while (watching) {
                const uint32_t m = chip_mode(1);
                if (m != BCM_AUTH_MODE_UNAUTH) other_mode = m;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        if (!plugged_at_boot) {
            uint32_t sent = 0;
            FE_Dot1X_GetPortStatsParam(0, DOT1X_ST_FRAMES_TX, &sent);
            EXPECT_EQ(sent, 0u) << "nothing sent while the link is down";
            ASSERT_EQ(sh(in(1, ip_ + " link set eth0 up")), 0);
        }
        ASSERT_TRUE(eventually([] { return port_link(1); }, kWaitMs));
        // Every frame until 20 s of firmware time after the link came up,
        // within the 30 s transmit period. A frame the switch sent reaches
        // the capture a moment later in host time, while the firmware clock
        // of an idle board runs ahead: the last pair is awaited whole.
        const uint64_t until = plat_ticks() + 2000;
        const auto host_cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::vector<std::string> seen;
        auto pair_open = [&] { return seen.empty() || seen.size() % 2 != 0; };
        while (plat_ticks() < until || (pair_open() && std::chrono::steady_clock::now() < host_cap)) {
            const Bytes f = cap.next(50);
            if (f.size() >= 22) seen.push_back(eap_kind(f));
        }
        // Plugged in during the boot too: the port settings that the boot
        // loads after 802.1X started do not start the port a second time.
        EXPECT_EQ(seen, std::vector<std::string>({"4 id 0", "1/1 id 1"}))
            << "EAP Failure 0, then Request/Identity 1, and nothing else";
        // The same settings loaded again: nothing sent, nothing changed.
        const uint32_t state_before = pae(0);
        ASSERT_EQ(settings_load_item("8021xconf"), 1);
        const Bytes again = cap.next();
        ASSERT_GE(again.size(), 23u) << "the Request/Identity of the next transmit period";
        EXPECT_EQ(eap_kind(again), "1/1 id 1") << "the same identifier again";
        EXPECT_EQ(pae(0), state_before);
        EXPECT_FALSE(ping(1, "10.77.0.2")) << "closed while unauthorised";
        watching = false;
        watch.join();
        EXPECT_EQ(other_mode.load(), BCM_AUTH_MODE_UNAUTH) << "the port was never open";
        EXPECT_EQ(chip_mode(1), BCM_AUTH_MODE_UNAUTH);
    }
}

TEST_F(Dot1XSavedLab, PluggedInAfterTheBootThePortAsksForAnIdentityAsAtRunTime) { first_frames_after_boot(false); }
TEST_F(Dot1XSavedLab, PluggedInDuringTheBootThePortAsksForAnIdentityAsAtRunTime) { first_frames_after_boot(true); }

}  // namespace
