// MSTP next to an 802.1D bridge: a Linux bridge with kernel STP in a
// namespace of its own, cabled to front ports 1 and 2 (a loop through the
// switch), with a host behind it and another host on front port 3. Both
// bridges run the smallest legal timers (hello 1 s, forward delay 4 s, max
// age 6 s) on real time: the kernel's timers do not follow the firmware's
// clock. Needs root, network namespaces, tcpdump and ping.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "switchapi/stg.h"
#include "tests/mstp/mstp_lab.h"

namespace {

using namespace mstplab;

// Waits (host time) until cond holds, up to `seconds`.
template <class F>
bool until(F cond, int seconds) {
    return testsupport::within(cond, seconds * 1000);
}

// A bridge identifier as Linux shows it: "8000.0010185836a1".
std::string id_text(const uint8_t id[8]) {
    char t[18];
    std::snprintf(t, sizeof t, "%02x%02x.%02x%02x%02x%02x%02x%02x", id[0], id[1], id[2], id[3], id[4], id[5], id[6],
                  id[7]);
    return t;
}

class MstpLinuxBridge : public Lab {
protected:
    // The bridge "br0" at priority `linux_prio`, its ports l1 and l2 cabled
    // to front ports 1 and 2 and c0 to host h1 (10.53.0.1); host h2
    // (10.53.0.2) on front port 3; the switch runs MSTP at CIST priority
    // `switch_prio`. Every frame the switch sends to the bridge group
    // address on the two cables is captured from the start.
    void start(int linux_prio, int switch_prio) {
        br_ = make_namespace("br");
        h1_ = make_namespace("h1");
        h2_ = make_namespace("h2");
        ASSERT_EQ(sh(in(br_, ip_ + " link add br0 type bridge stp_state 1 hello_time 100 forward_delay 400 "
                                   "max_age 600 priority " + std::to_string(linux_prio))),
                  0);
        ASSERT_NO_FATAL_FAILURE(wire(1, br_, "l1"));
        ASSERT_NO_FATAL_FAILURE(wire(2, br_, "l2"));
        ASSERT_EQ(sh(in(br_, ip_ + " link add c0 type veth peer name eth0 netns " + h1_)), 0);
        // The two cables stay unplugged until the switch runs its timers.
        for (int port : {1, 2}) ASSERT_EQ(sh(ip_ + " link set " + cable_end(port) + " down"), 0);
        for (const char* c : {"link set l1 master br0",
                                     "link set l2 master br0", "link set c0 master br0", "link set c0 up",
                                     "link set br0 up"})
            ASSERT_EQ(sh(in(br_, ip_ + " " + c)), 0) << c;
        ASSERT_NO_FATAL_FAILURE(wire(3, h2_, "eth0"));
        // Port 4's cable, plugged in later for a topology change.
        spare_ = wire_peer(4);
        ASSERT_EQ(sh(ip_ + " link set " + spare_ + " down"), 0);
        ASSERT_EQ(sh(in(h1_, ip_ + " link set eth0 up")), 0);
        ASSERT_EQ(sh(in(h1_, ip_ + " addr add 10.53.0.1/24 dev eth0")), 0);
        ASSERT_EQ(sh(in(h2_, ip_ + " addr add 10.53.0.2/24 dev eth0")), 0);
        for (const char* cable : {"l1", "l2"}) {
            const std::string path = "/tmp/" + tag_ + cable + ".pcap";
            pcaps_.push_back(path);
            // -Q in: what the bridge receives, that is what the switch sent.
            captures_.push_back(std::make_unique<testsupport::Child>(std::vector<std::string>{
                ip_, "netns", "exec", br_, "tcpdump", "-U", "-n", "-i", cable, "-Q", "in", "-w", path, "ether", "dst",
                "01:80:c2:00:00:00"}));
            ASSERT_TRUE(captures_.back()->expect("listening on", 30000)) << captures_.back()->output();
        }
        ASSERT_NO_FATAL_FAILURE(boot(1));
        ASSERT_EQ(FE_Mstp_Enable(), 0);
        ASSERT_EQ(FE_Mstp_ConfigBridgeParam(6, 1, 4, MSTP_UNCHANGED, MSTP_UNCHANGED, MSTP_UNCHANGED), 0);
        ASSERT_EQ(FE_Mstp_ConfigBridgePriority(switch_prio, 0), 0);
        // h2's port is an edge port: it forwards at once.
        ASSERT_EQ(FE_Mstp_ConfigPortParam(2, MSTP_UNCHANGED, 1, MSTP_UNCHANGED, MSTP_UNCHANGED, MSTP_UNCHANGED), 0);
        for (int port : {1, 2}) ASSERT_EQ(sh(ip_ + " link set " + cable_end(port) + " up"), 0);
    }
    void TearDown() override {
        for (auto& c : captures_) c->kill_now();
        for (const std::string& p : pcaps_) std::remove(p.c_str());
        Lab::TearDown();
    }

    // A port's state as `bridge link` shows it ("forwarding", "blocking", ...).
    std::string linux_state(const std::string& port) const {
        const std::string out = sh_out(in(br_, "bridge link show dev " + port));
        const size_t at = out.find(" state ");
        if (at == std::string::npos) return "";
        const size_t from = at + 7;
        return out.substr(from, out.find(' ', from) - from);
    }
    std::string linux_root() const {
        std::string id = sh_out(in(br_, "cat /sys/class/net/br0/bridge/root_id"));
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        return id;
    }
    // The ends of the two cables that block: "l1"/"l2" on the bridge's side,
    // "1"/"2" on the switch's (its CIST group in the chip); none while an
    // end neither blocks nor forwards.
    std::optional<std::vector<std::string>> blocked_ends() const {
        std::vector<std::string> blocked;
        int forwarding = 0;
        for (const char* p : {"l1", "l2"}) {
            const std::string s = linux_state(p);
            if (s == "blocking") blocked.push_back(p);
            forwarding += s == "forwarding";
        }
        for (int u : {1, 2}) {
            const int s = chip_state(0, u);
            if (s == BCM_STG_STP_BLOCK) blocked.push_back(std::to_string(u));
            forwarding += s == BCM_STG_STP_FORWARD;
        }
        if (forwarding + int(blocked.size()) != 4) return std::nullopt;
        return blocked;
    }
    bool h1_reaches_h2() const { return sh(in(h1_, "ping -c 1 -W 1 10.53.0.2")) == 0; }

    // The loop settles with `blocked` the one blocked end of the four, and
    // the two bridges agree on the CIST root.
    void settle(const std::string& blocked) {
        std::optional<std::vector<std::string>> ends;
        const bool settled = until(
            [&] {
                ends = blocked_ends();
                return ends && ends->size() == 1;
            },
            90);
        ASSERT_TRUE(settled) << "blocked ends: " << (ends ? testing::PrintToString(*ends) : "(moving)");
        EXPECT_EQ(*ends, std::vector<std::string>{blocked});
        // Traffic crosses the bridge and the switch once the ends forward.
        EXPECT_TRUE(until([&] { return h1_reaches_h2(); }, 60));
        // The two bridges agree on the CIST root.
        MstpBridgeInfo cist{};
        ASSERT_EQ(FE_Mstp_GetBridgeParam(0, &cist), 0);
        EXPECT_EQ(id_text(cist.cistRootId), linux_root());
    }

    // The BPDUs the switch sent on cable 0 (l1) or 1 (l2): the frames from
    // the address its MST BPDUs came from.
    std::vector<std::vector<uint8_t>> sent(int cable) const {
        const std::vector<std::vector<uint8_t>> frames = pcap_frames(pcaps_[size_t(cable)]);
        std::vector<uint8_t> src;
        for (const auto& f : frames)
            if (f.size() > 19 && f[19] == 3) src.assign(f.begin() + 6, f.begin() + 12);
        std::vector<std::vector<uint8_t>> out;
        for (const auto& f : frames)
            if (f.size() > 20 && !src.empty() && std::equal(src.begin(), src.end(), f.begin() + 6)) out.push_back(f);
        return out;
    }
    // The switch spoke MSTP first on the cable, then, once the port had
    // migrated, only 802.1D: the BPDU types (0x00 Configuration, 0x80
    // TCN) of what it sent since.
    std::vector<int> types_after_migration(int cable) const {
        const std::vector<std::vector<uint8_t>> s = sent(cable);
        std::vector<int> types;
        bool migrated = false;
        for (const auto& f : s) {
            const int version = f[19], type = f[20];
            migrated = migrated || version == 0;
            if (migrated) types.push_back(version == 0 ? type : 0x100 | version);
        }
        EXPECT_FALSE(s.empty());
        if (!s.empty()) { EXPECT_EQ(s.front()[19], 3) << "MST BPDUs before the migration"; }
        return types;
    }
    // What tcpdump -vv says of the frames the switch sent on a cable.
    std::string shown(int cable) const {
        const std::vector<std::vector<uint8_t>> s = sent(cable);
        if (s.empty()) return "";
        char mac[18];
        std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", s[0][6], s[0][7], s[0][8], s[0][9], s[0][10],
                      s[0][11]);
        return sh_out("tcpdump -vv -n -r " + pcaps_[size_t(cable)] + " ether src " + mac + " 2>/dev/null");
    }
    int count(const std::vector<int>& types, int type) const { return int(std::count(types.begin(), types.end(), type)); }

    std::string br_, h1_, h2_, spare_;
    std::vector<std::string> pcaps_;
    std::vector<std::unique_ptr<testsupport::Child>> captures_;
};

constexpr int kConfig = 0x00, kTcn = 0x80;

// The bridge is the root: the switch's port 1 is its root port and port 2,
// the alternate, blocks. A port of the switch that starts forwarding later
// is a topology change, which its root port reports towards the root with
// TCNs until the root acknowledges them; the bridge then leaves topology
// change.
TEST_F(MstpLinuxBridge, TheBridgeWithTheLowerPriorityIsRootAndTheSwitchBlocksOneLink) {
    ASSERT_NO_FATAL_FAILURE(start(4096, 32768));
    ASSERT_NO_FATAL_FAILURE(settle("2"));
    EXPECT_EQ(linux_root().substr(0, 4), "1000");
    for (int p : {0, 1}) EXPECT_EQ(PG_PortMstp[p].sendRSTP, 0u) << "port index " << p << " speaks 802.1D";
    ASSERT_EQ(sh(ip_ + " link set " + spare_ + " up"), 0);
    EXPECT_TRUE(until([&] { return count(types_after_migration(0), kTcn) >= 1; }, 60)) << shown(0);
    EXPECT_TRUE(until([&] { return sh_out(in(br_, "cat /sys/class/net/br0/bridge/topology_change")) == "0\n"; }, 60))
        << shown(0);
    const std::vector<int> types = types_after_migration(0);
    EXPECT_EQ(count(types, kTcn), int(types.size())) << "only TCNs after the migration\n" << shown(0);
    EXPECT_NE(shown(0).find("STP 802.1d, Topology Change"), std::string::npos) << shown(0);
}

// The switch is the root: both its ports are designated and send
// Configuration BPDUs; the bridge blocks its port to the switch's port 2.
TEST_F(MstpLinuxBridge, TheSwitchWithTheLowerPriorityIsRootAndTheBridgeBlocksOneLink) {
    ASSERT_NO_FATAL_FAILURE(start(61440, 4096));
    ASSERT_NO_FATAL_FAILURE(settle("l2"));
    MstpBridgeInfo cist{};
    ASSERT_EQ(FE_Mstp_GetBridgeParam(0, &cist), 0);
    EXPECT_EQ(id_text(cist.cistRootId), id_text(cist.bridgeId));
    for (int cable : {0, 1}) {
        SCOPED_TRACE(cable == 0 ? "l1" : "l2");
        EXPECT_EQ(PG_PortMstp[cable].sendRSTP, 0u) << "speaks 802.1D";
        EXPECT_TRUE(until([&] { return count(types_after_migration(cable), kConfig) >= 2; }, 30)) << shown(cable);
        const std::vector<int> types = types_after_migration(cable);
        EXPECT_EQ(count(types, kConfig) + count(types, kTcn), int(types.size())) << shown(cable);
        const std::string text = shown(cable);
        EXPECT_NE(text.find("STP 802.1d, Config"), std::string::npos) << text;
        EXPECT_NE(text.find("root-id " + id_text(cist.bridgeId).substr(0, 5)), std::string::npos) << text;
    }
}

}  // namespace
