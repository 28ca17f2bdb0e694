// The UPnP device on the wire: the firmware booted here in lab mode
// (192.168.1.254), a control point on front port 1 that discovers it with
// gssdp-discover (gupnp-tools) and a capture of the SSDP traffic there
// (tcpdump). Needs root, network namespaces, /dev/net/tun, gssdp-discover,
// stdbuf and tcpdump.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/settings_holders.h"
#include "netservices/upnp.h"
#include "platform/clock.h"
#include "tests/netservices/item_access.h"
#include "tests/system/lab_inprocess.h"

namespace {

using nstest::sh;
using testsupport::eventually;

const std::string OLD_LOCATION = "http://192.168.1.254:80/l2devicedesc.xml";
const std::string NEW_LOCATION = "http://192.168.1.253:80/l2devicedesc.xml";

class UpnpLab : public nstest::InLab {
protected:
    void SetUp() override {
        InLab::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* tool : {"gssdp-discover", "stdbuf", "tcpdump"})
            if (sh(std::string("command -v ") + tool) != 0) GTEST_SKIP() << tool << " is not installed";
    }
    // Control point on port 1: the SSDP capture, then gssdp-discover (its
    // first search seen on the wire), both into files.
    void start_control_point() {
        cp_ = &add_host("cp", {1}, "02:00:00:00:01:0", "192.168.1.10");
        ASSERT_NO_FATAL_FAILURE(boot_lab());
        ssdp_ = dir_ + "/ssdp.txt";
        found_ = dir_ + "/found.txt";
        ASSERT_NO_FATAL_FAILURE(start_capture(*cp_, "-v -A udp port 1900", ssdp_));
        spawn(*cp_, "stdbuf -oL gssdp-discover -i eth0 -t upnp:rootdevice -r 1", found_);
        ASSERT_TRUE(eventually([&] { return text(ssdp_).find("M-SEARCH") != std::string::npos; }, 20000))
            << text(ssdp_);
    }
    // The captured packets since byte `from` of the capture, one text each
    // (tcpdump starts each with its time stamp, "hh:mm:ss.").
    std::vector<std::string> packets(size_t from) {
        std::vector<std::string> out;
        std::istringstream in(text(ssdp_).substr(from));
        for (std::string line; std::getline(in, line);) {
            if (line.size() > 9 && line[2] == ':' && line[5] == ':' && line[8] == '.') out.emplace_back();
            if (!out.empty()) out.back() += line + "\n";
        }
        return out;
    }
    static bool has(const std::string& t, const std::string& what) { return t.find(what) != std::string::npos; }
    const nstest::Host* cp_ = nullptr;
    std::string ssdp_, found_;
};

TEST_F(UpnpLab, SeenWithItsDescriptionThenSaysByeAndComesBackAtTheNewAddress) {
    ASSERT_NO_FATAL_FAILURE(start_control_point());
    // Off until switched on.
    uint32_t state = 9;
    ASSERT_EQ(FE_UPNP_GetState(&state), 0);
    EXPECT_EQ(state, 0u);
    // On as the saved settings switch it on at start-up.
    ASSERT_EQ(nettest::load_item(FE_UPNP_Serializer, {1, 0, 0, 0, 0x08, 0x07, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 0}),
              UPNP_ITEM_SIZE);
    ASSERT_EQ(FE_UPNP_GetState(&state), 0);
    EXPECT_EQ(state, 1u);
    EXPECT_TRUE(eventually([&] { return text(found_).find("Location: " + OLD_LOCATION) != std::string::npos; }, 20000))
        << text(found_) << text(ssdp_);
    EXPECT_EQ(nettest::save_item(FE_UPNP_Serializer),
              (std::vector<uint8_t>{1, 0, 0, 0, 0x08, 0x07, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 0}));
    // The description is there for the control point.
    const std::string fetch = in(*cp_, "/usr/bin/python3 -c \"import urllib.request; print(urllib.request.urlopen('" +
                                           OLD_LOCATION + "', timeout=5).read().decode())\"");
    EXPECT_TRUE(eventually([&] { return has(nstest::sh_out(fetch), "<UDN>uuid:Upnp-SW-1234567890001</UDN>"); }, 20));

    // The address changes as the IP settings change it: bye-bye from the
    // old address first, then announcements of the new description URL;
    // the glue's own copies carry its TTL, as many as it says.
    ASSERT_EQ(FE_UPNP_SetTTL(3), 0);
    ASSERT_EQ(FE_UPNP_SetNumPkts(3), 0);
    const size_t before = text(ssdp_).size();
    FE_UPNP_PreIpChange("eth1");
    ASSERT_EQ(net_util_config_set("eth1", NET_MODE_OFF, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(net_util_config_set("eth1", NET_MODE_STATIC, "192.168.1.253", "255.255.255.0", "0.0.0.0"), 1);
    ASSERT_TRUE(eventually([&] { return has(text(found_), "Location: " + NEW_LOCATION); }, 20000))
        << text(found_) << text(ssdp_);
    // The glue's own announcements of the new URL: as many copies as it
    // says (the capture is read until all have come). Its bye-bye copies
    // may meet "eth1" going down on their way out, so only the first
    // counts here.
    struct seen {
        int first_bye = -1, first_alive = -1, own_alives = 0;
    };
    auto count = [&] {
        seen s;
        const std::vector<std::string> after = packets(before);
        for (int i = 0; i < int(after.size()); ++i) {
            const std::string& p = after[size_t(i)];
            const bool alive = has(p, "NTS: ssdp:alive") && has(p, "LOCATION: " + NEW_LOCATION);
            if (has(p, "NTS: ssdp:byebye") && s.first_bye < 0) s.first_bye = i;
            if (alive && s.first_alive < 0) s.first_alive = i;
            if (alive && has(p, "ttl 3,") && has(p, "NT: upnp:rootdevice")) ++s.own_alives;
            // The capture's file lags the wire on a loaded machine: what was
            // announced before the change may be written after `before`, but
            // nothing names the old address once its bye-bye went out.
            if (s.first_bye >= 0) {
                EXPECT_FALSE(has(p, "ssdp:alive") && has(p, "LOCATION: " + OLD_LOCATION)) << p;
            }
        }
        return s;
    };
    ASSERT_TRUE(eventually([&] { return count().own_alives >= 3; }, 20000)) << text(ssdp_);
    const seen s = count();
    ASSERT_GE(s.first_bye, 0) << text(ssdp_);
    EXPECT_LT(s.first_bye, s.first_alive) << text(ssdp_);
    EXPECT_EQ(s.own_alives, 3) << text(ssdp_);
}

TEST_F(UpnpLab, SwitchedOnWithoutAnAddressStartsOnceEth1HasOne) {
    ASSERT_NO_FATAL_FAILURE(start_control_point());
    ASSERT_EQ(net_util_config_set("eth1", NET_MODE_OFF, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(FE_UPNP_SetState(1), 0);
    EXPECT_TRUE(log_.seen("FE_UPNP_SetState: UPNP will be initialized lateras the expected interface is not up\n"));
    uint32_t state = 9;
    ASSERT_EQ(FE_UPNP_GetState(&state), 0);
    EXPECT_EQ(state, 0u);
    ASSERT_EQ(net_util_config_set("eth1", NET_MODE_STATIC, "192.168.1.253", "255.255.255.0", "0.0.0.0"), 1);
    EXPECT_TRUE(eventually([&] { return has(text(found_), "Location: " + NEW_LOCATION); }, 20000))
        << text(found_) << text(ssdp_);
    ASSERT_EQ(FE_UPNP_GetState(&state), 0);
    EXPECT_EQ(state, 1u);
}

// A control point's search as python3 sends it: `count` M-SEARCH datagrams
// from `source` to `to`:1900, each after the first from a socket of its own
// (a flood that no answer could merge), then every answer to the first
// socket: its sender and ST and LOCATION lines, one per line, as they come.
const char* SEARCH_PY = R"(import socket, sys
source, to, mx, st, count = sys.argv[1:6]
msg = ("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: %s\r\nST: %s\r\n\r\n"
       % (mx, st)).encode()
def sock():
    t = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    t.bind((source, 0))
    t.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(source))
    return t
s = sock()
s.sendto(msg, (to, 1900))
for i in range(int(count) - 1):
    t = sock()
    t.sendto(msg, (to, 1900))
    t.close()
print("sent", flush=True)
while True:
    data, peer = s.recvfrom(4096)
    for line in data.decode(errors="replace").split("\r\n"):
        if line.upper().startswith(("ST:", "LOCATION:")):
            print(peer[0], line, flush=True)
)";

// Control points on one host as python3 runs them: `count` sockets of
// `source`, each sending one M-SEARCH to `to`:1900 (with MX `mx`, none
// for "-") at once, then every answer each socket gets: the socket's
// number, the sender and the ST line, one per line, as they come.
const char* CONTROL_POINTS_PY = R"(import select, socket, sys
source, to, mx, st, count = sys.argv[1:6]
msg = ("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n" +
       ("" if mx == "-" else "MX: %s\r\n" % mx) + "ST: %s\r\n\r\n" % st).encode()
socks = []
for i in range(int(count)):
    t = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    t.bind((source, 0))
    t.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(source))
    socks.append(t)
for t in socks:
    t.sendto(msg, (to, 1900))
print("sent", flush=True)
while True:
    for t in select.select(socks, [], [])[0]:
        data, peer = t.recvfrom(4096)
        for line in data.decode(errors="replace").split("\r\n"):
            if line.upper().startswith("ST:"):
                print("cp%d" % socks.index(t), peer[0], line, flush=True)
)";

class UpnpSearch : public UpnpLab {
protected:
    // Searches from host h into `out` (see SEARCH_PY), back once all are
    // sent.
    void search(const nstest::Host& h, const std::string& source, const std::string& mx, const std::string& st,
                int count, const std::string& out) {
        ASSERT_NO_FATAL_FAILURE(spawn(h, "/usr/bin/python3 " + dir_ + "/search.py " + source + " 239.255.255.250 " +
                                             mx + " " + st + " " + std::to_string(count), out));
        ASSERT_TRUE(eventually([&] { return has(text(out), "sent"); }, 120000)) << text(out);
    }
    // Control points of host h into `out` (see CONTROL_POINTS_PY), back
    // once all have searched.
    void control_points(const nstest::Host& h, const std::string& to, const std::string& mx, int count,
                        const std::string& out) {
        {
            std::ofstream py(dir_ + "/cps.py");
            py << CONTROL_POINTS_PY;
        }
        ASSERT_NO_FATAL_FAILURE(spawn(h, "/usr/bin/python3 " + dir_ + "/cps.py 192.168.1.10 " + to + " " + mx +
                                             " upnp:rootdevice " + std::to_string(count), out));
        ASSERT_TRUE(eventually([&] { return has(text(out), "sent"); }, 120000)) << text(out);
    }
    static int count_of(const std::string& t, const std::string& what) {
        int n = 0;
        for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
        return n;
    }
};

// Searches with an MX far beyond 5 s are answered (it counts as 5 s), a
// flood of them from one host holds a bounded number of answers and leaves
// another host's search answered, and with the access list on a host it
// does not list is never answered.
TEST_F(UpnpSearch, AnsweredWithinFiveSecondsBoundedAndOnlyForAdmittedHosts) {
    cp_ = &add_host("cp", {1}, "02:00:00:00:01:0", "192.168.1.10");
    const nstest::Host& other = add_host("cq", {2}, "02:00:00:00:02:0", "192.168.1.11");
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    {
        std::ofstream py(dir_ + "/search.py");
        py << SEARCH_PY;
    }
    ASSERT_EQ(FE_UPNP_SetState(1), 0);
    const std::string location = "LOCATION: " + OLD_LOCATION;

    // MX 2,000,000,000: each of the four types answered, twice (two copies).
    const std::string huge = dir_ + "/huge.txt";
    ASSERT_NO_FATAL_FAILURE(search(*cp_, "192.168.1.10", "2000000000", "ssdp:all", 1, huge));
    EXPECT_TRUE(eventually([&] { return count_of(text(huge), location) == 8; }, 30000)) << text(huge);
    for (const char* st : {"ST: upnp:rootdevice", "ST: uuid:Upnp-SW-1234567890001",
                           "ST: urn:schemas-upnp-org:device:switchdevice:1",
                           "ST: urn:schemas-upnp-org:service:switchcontrol:1"})
        EXPECT_EQ(count_of(text(huge), st), 2) << st << "\n" << text(huge);

    // A flood from one host: the answers waiting stay bounded all along,
    // and the other host is answered meanwhile.
    int most = 0;
    std::atomic<bool> flooding{true};
    std::thread watch([&] {
        while (flooding) {
            most = std::max(most, upnp_ssdp_waiting());
            // Only spaces the samples: the bound holds at every one, and
            // the flood keeps answers waiting long enough to be seen.
            sal_usleep(1000);
        }
    });
    ASSERT_NO_FATAL_FAILURE(search(*cp_, "192.168.1.10", "2000000000", "ssdp:all", 20000, dir_ + "/flood.txt"));
    const std::string beside = dir_ + "/beside.txt";
    ASSERT_NO_FATAL_FAILURE(search(other, "192.168.1.11", "1", "upnp:rootdevice", 1, beside));
    EXPECT_TRUE(eventually([&] { return count_of(text(beside), location) == 2; }, 30000)) << text(beside);
    flooding = false;
    watch.join();
    EXPECT_GT(most, 0);
    EXPECT_LE(most, UPNP_PENDING_MAX);

    // The list on, naming the other host only: the first host's search goes
    // unanswered past its 5 s (board time), the other's is answered.
    char list[IPACCESS_LIST_SIZE] = {};
    std::snprintf(list, 16, "192.168.1.11");
    ASSERT_EQ(ipaccess_list_set(list), 1);
    ASSERT_EQ(ipaccess_enable_set(1), 1);
    const std::string refused = dir_ + "/refused.txt", listed = dir_ + "/listed.txt";
    ASSERT_NO_FATAL_FAILURE(search(*cp_, "192.168.1.10", "1", "ssdp:all", 1, refused));
    const uint64_t sent_at = plat_time_us();
    ASSERT_NO_FATAL_FAILURE(search(other, "192.168.1.11", "1", "ssdp:all", 1, listed));
    EXPECT_TRUE(eventually([&] { return count_of(text(listed), location) == 8; }, 30000)) << text(listed);
    ASSERT_TRUE(eventually([&] { return plat_time_us() > sent_at + (UPNP_MX_MAX + 2) * 1000000ull; }, 60000));
    EXPECT_EQ(count_of(text(refused), "192.168.1.254"), 0) << text(refused);
    ipaccess_enable_set(0);
}

// Control points on one host, each on a socket of its own, searching at
// once: every one of them is answered, with both copies, by the raw
// searches and by gssdp-discover's. Then the MX rule: a search sent to the
// group without MX goes unanswered past the longest wait, one sent to the
// device itself without MX is answered.
TEST_F(UpnpSearch, EveryControlPointOfAHostIsAnsweredAndGroupSearchesNeedAnMx) {
    cp_ = &add_host("cp", {1}, "02:00:00:00:01:0", "192.168.1.10");
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    ASSERT_EQ(FE_UPNP_SetState(1), 0);
    const std::string answer = "192.168.1.254 ST: upnp:rootdevice";

    constexpr int kPoints = 8;  // more than one socket's share
    static_assert(kPoints > UPNP_PENDING_PER_SOCKET && kPoints <= UPNP_PENDING_PER_HOST);
    const std::string raw = dir_ + "/points.txt";
    ASSERT_NO_FATAL_FAILURE(control_points(*cp_, "239.255.255.250", "1", kPoints, raw));
    for (int i = 0; i < kPoints; ++i)
        EXPECT_TRUE(eventually([&] { return count_of(text(raw), "cp" + std::to_string(i) + " " + answer) == 2; },
                               30000))
            << i << "\n" << text(raw);

    std::vector<std::string> found;
    for (int i = 0; i < 5; ++i) {
        found.push_back(dir_ + "/gssdp" + std::to_string(i) + ".txt");
        ASSERT_NO_FATAL_FAILURE(spawn(*cp_, "stdbuf -oL gssdp-discover -i eth0 -t upnp:rootdevice", found.back()));
    }
    for (const std::string& f : found)
        EXPECT_TRUE(eventually([&] { return has(text(f), "Location: " + OLD_LOCATION); }, 30000)) << f << text(f);

    const std::string group = dir_ + "/group.txt", unicast = dir_ + "/unicast.txt";
    ASSERT_NO_FATAL_FAILURE(control_points(*cp_, "239.255.255.250", "-", 1, group));
    const uint64_t sent_at = plat_time_us();
    ASSERT_NO_FATAL_FAILURE(control_points(*cp_, "192.168.1.254", "-", 1, unicast));
    EXPECT_TRUE(eventually([&] { return count_of(text(unicast), "cp0 " + answer) == 2; }, 30000)) << text(unicast);
    ASSERT_TRUE(eventually([&] { return plat_time_us() > sent_at + (UPNP_MX_MAX + 2) * 1000000ull; }, 60000));
    EXPECT_EQ(count_of(text(group), answer), 0) << text(group);
}

}  // namespace
