// LLDP of the firmware booted in this process against lldpd in network
// namespaces wired to front ports: lldpd decodes what the switch sends
// (basic, IEEE 802.1 with a second VLAN and LLDP-MED TLVs, the shutdown
// LLDPDU), and the switch's remote table follows lldpd (insert, age-out
// after its TTL, the delete of a clean stop). The firmware's clock runs ten times faster than
// the host's; lldpd runs on the host's.
// Needs root, network namespaces and lldpd.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "managers/vlanmgr.h"
#include "platform/clock.h"
#include "protocols/framework/pdep.h"
#include "protocols/lldp/lldp.h"
#include "tests/system/firmware_lab.h"

namespace {

using nstest::FirmwareLab;
using nstest::Host;
using nstest::in_ns;
using nstest::sh;
using nstest::sh_out;
using testsupport::eventually;

constexpr double kScale = 10;
constexpr int kWaitMs = 60000;  // host time for any one awaited event

// The LLDP frames a host hears from the switch, each with the firmware's
// tick at its arrival, gathered by a thread of its own.
class LldpCapture {
public:
    struct Heard {
        uint64_t tick;
        bool med;  // carries LLDP-MED TLVs
    };
    // Starts on eth0 of the namespace `ns`, keeping frames from the port
    // index `p` (its source address).
    bool start(const std::string& ns, uint16_t p) {
        FE_PdepGetPortMac(0, p + 1, source_);
        in_ns(ns, [&] {
            fd_ = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(0x88CC));
            sockaddr_ll sa{};
            sa.sll_family = AF_PACKET;
            sa.sll_protocol = htons(0x88CC);
            sa.sll_ifindex = int(if_nametoindex("eth0"));
            if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
                close(fd_);
                fd_ = -1;
            }
        });
        if (fd_ < 0) return false;
        reader_ = std::thread([this] { run(); });
        return true;
    }
    ~LldpCapture() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) close(fd_);
    }
    std::vector<Heard> heard() {
        std::lock_guard<std::mutex> g(mu_);
        return heard_;
    }

private:
    void run() {
        static const uint8_t kMedOui[3] = {0x00, 0x12, 0xBB};
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) != 1) continue;
            uint8_t f[1600];
            sockaddr_ll from{};
            socklen_t l = sizeof from;
            const ssize_t n = recvfrom(fd_, f, sizeof f, 0, reinterpret_cast<sockaddr*>(&from), &l);
            const uint64_t tick = plat_ticks();
            if (n < 14 || from.sll_pkttype == PACKET_OUTGOING || std::memcmp(f + 6, source_, 6) != 0) continue;
            bool med = false;
            for (ssize_t at = 14; at + 2 <= n;) {
                const int type = f[at] >> 1, len = (f[at] & 1) << 8 | f[at + 1];
                if (type == 0 || at + 2 + len > n) break;
                med = med || (type == 127 && len >= 4 && std::memcmp(f + at + 2, kMedOui, 3) == 0);
                at += 2 + len;
            }
            std::lock_guard<std::mutex> g(mu_);
            heard_.push_back(Heard{tick, med});
        }
    }
    int fd_ = -1;
    uint8_t source_[6] = {};
    std::atomic<bool> stop_{false};
    std::thread reader_;
    std::mutex mu_;
    std::vector<Heard> heard_;
};

std::string mac_text(const uint8_t* m) {
    char b[18];
    std::snprintf(b, sizeof b, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return b;
}

class LldpLab : public FirmwareLab {
protected:
    void SetUp() override {
        FirmwareLab::SetUp();
        if (IsSkipped()) return;
        if (sh("command -v lldpd") != 0 || sh("command -v lldpcli") != 0) GTEST_SKIP() << "lldpd is not installed";
    }
    void TearDown() override {
        for (const std::string& pgid : pids_) signal_group(pgid, "KILL");
        FirmwareLab::TearDown();
    }
    void boot_lab() {
        plat_clock_set_scale(kScale);
        ASSERT_NO_FATAL_FAILURE(boot());
        ASSERT_EQ(FE_LLDP_Start(), 1);
    }
    std::string sock(const Host& h) const { return "/tmp/" + h.ns + "lldpd.sock"; }
    // lldpd on the host's eth0 in a process group of its own (its monitor
    // and its worker), whose id is remembered for signals and the tear-down.
    std::string start_lldpd(const Host& h, const std::string& options = "") {
        const std::string pid = sh_out(in(h, "sh -c 'setsid lldpd -d -u " + sock(h) + " -I eth0 " + options +
                                               " > /tmp/" + h.ns + "lldpd.log 2>&1 & echo $!'"));
        pids_.push_back(pid.substr(0, pid.find('\n')));
        // Ready once it lists eth0 as its own (its LLDP socket open), not
        // only once its control socket answers.
        EXPECT_TRUE(eventually([&] {
            return sh(in(h, "lldpcli -u " + sock(h) + " show interfaces -f keyvalue") + " | grep -q '^lldp.eth0.status='") == 0;
        }, kWaitMs));
        return pids_.back();
    }
    static void signal_group(const std::string& pgid, const char* sig) {
        sh(std::string("/bin/kill -s ") + sig + " -- -" + pgid);
    }
    std::string neighbours(const Host& h) {
        return sh_out(in(h, "lldpcli -u " + sock(h) + " show neighbors details -f keyvalue"));
    }
    static uint32_t tx_frames(uint16_t p) {
        uint32_t n = 0;
        FE_LLDP_GetPortStats(p, &n, nullptr);
        return n;
    }
    static LldpRemTableStats table() {
        LldpRemTableStats s{};
        FE_LLDP_GetRemoteTableStats(&s);
        return s;
    }
    std::vector<std::string> pids_;
};

TEST_F(LldpLab, LldpdDecodesTheSwitchAndForgetsItOnTheShutdownLldpdu) {
    const Host& h = add_host("l1", {1}, "02:00:00:00:41:0", "");
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    // Port 1 also a tagged member of VLAN 10. The VLAN manager's lists are
    // user-port bitmaps for the board's N ports, user ports counted from 1.
    held_upbmp members(board_info.uport_count), untagged(board_info.uport_count);
    ASSERT_EQ(upbmp_add(&members.b, 1), 0);
    ASSERT_EQ(vyx_vlanmgr_set(10, &members.b, &untagged.b), 0);
    uint16_t vlans = 0;
    ASSERT_EQ(FE_LLDP_GetLocal8021VlansCount(0, &vlans), 0);
    ASSERT_EQ(vlans, 2);
    // The TLVs are chosen before lldpd listens, so every LLDPDU it keeps
    // carries them.
    ASSERT_EQ(FE_LLDP_SetPortEnableTxTLVs(0, 0x0F), 0);
    ASSERT_EQ(FE_LLDP_SetPortEnable8021TxTLVs(0, 0x0F), 0);
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(0, 1), 0);
    start_lldpd(h);
    uint8_t sw[6], port[6];
    FE_PdepGetSwitchMac(0, sw);
    FE_PdepGetPortMac(0, 1, port);
    std::string seen;
    ASSERT_TRUE(eventually([&] {
        seen = neighbours(h);
        return seen.find(mac_text(sw)) != std::string::npos && seen.find("vlan-id=10\n") != std::string::npos;
    }, kWaitMs)) << seen;
    EXPECT_NE(seen.find(mac_text(port)), std::string::npos) << seen;
    EXPECT_NE(seen.find("ttl=120"), std::string::npos) << seen;
    EXPECT_NE(seen.find(", Port #1"), std::string::npos) << seen;
    EXPECT_NE(seen.find("vlan-id=1\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("pvid=yes"), std::string::npos) << seen;
    EXPECT_NE(seen.find("vlan=VLAN 1\n"), std::string::npos) << seen;
    // VLAN 10 after VLAN 1 (table order), with its name and not as the PVID.
    const size_t v10 = seen.find("vlan-id=10\n");
    EXPECT_GT(v10, seen.find("vlan-id=1\n")) << seen;
    EXPECT_NE(seen.find("pvid=no", v10), std::string::npos) << seen;
    EXPECT_NE(seen.find("vlan=VLAN 10", v10), std::string::npos) << seen;
    uint8_t subtype = 0, addr[4] = {};
    if (FE_LLDP_GetLocalManagementAddressType(0, 0, &subtype, addr) == 0) {
        char ip[16];
        std::snprintf(ip, sizeof ip, "%d.%d.%d.%d", addr[0], addr[1], addr[2], addr[3]);
        EXPECT_NE(seen.find(std::string("mgmt-ip=") + ip), std::string::npos) << seen;
    }
    const uint32_t before = tx_frames(0);
    ASSERT_EQ(FE_LLDP_SetPortAdminState(0, 2), 0);
    ASSERT_TRUE(eventually([&] { return tx_frames(0) == before + 1; }, kWaitMs));
    // The neighbour's TTL (120 s of lldpd's time) is far off: gone at once
    // means the shutdown LLDPDU took it.
    ASSERT_TRUE(eventually([&] { return neighbours(h).find(mac_text(sw)) == std::string::npos; }, 20000))
        << neighbours(h);
}

TEST_F(LldpLab, TheRemoteTableFollowsLldpdFromInsertToAgeOutAndDelete) {
    const Host& h = add_host("l2", {2}, "02:00:00:00:42:0", "");
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    const std::string pid = start_lldpd(h);
    LldpMsapSystemData d{};
    ASSERT_TRUE(eventually([&] { return FE_LLDP_GetMSAPSystemData(0, 1, 0, &d) == 0; }, kWaitMs));
    EXPECT_EQ(d.TTL, 120u);
    EXPECT_EQ(d.ChassisIdSubtype, 4);
    EXPECT_EQ(mac_text(d.ChassisId).substr(0, 15), "02:00:00:00:42:");
    EXPECT_GE(table().Inserts, 1u);
    // lldpd's 30 s are 300 s of the firmware's, beyond that TTL: from here
    // on it sends every second with TTL 40 (4 s of the host's) and the
    // neighbour stays. Killed without its shutdown LLDPDU, it is gone TTL
    // (firmware) seconds after its last LLDPDU, counted as an age-out.
    sh(in(h, "lldpcli -u " + sock(h) + " configure lldp tx-interval 1"));
    sh(in(h, "lldpcli -u " + sock(h) + " configure lldp tx-hold 40"));
    sh(in(h, "lldpcli -u " + sock(h) + " configure system hostname lldp-peer"));
    ASSERT_TRUE(eventually([&] {
        return FE_LLDP_GetMSAPSystemData(0, 1, 0, &d) == 0 && d.TTL == 40 && std::string(d.SysName) == "lldp-peer";
    }, kWaitMs));
    const LldpRemTableStats before = table();
    LldpRxStats rx{};
    ASSERT_EQ(FE_LLDP_GetPortStats(1, nullptr, &rx), 0);
    const uint32_t port_ageouts = rx.AgeoutsTotal;
    signal_group(pid, "KILL");
    ASSERT_TRUE(eventually([&] { return table().Ageouts == before.Ageouts + 1; }, kWaitMs));
    ASSERT_EQ(FE_LLDP_GetPortStats(1, nullptr, &rx), 0);
    EXPECT_EQ(rx.AgeoutsTotal, port_ageouts + 1);
    EXPECT_EQ(FE_LLDP_GetMSAPSystemData(0, 1, 0, &d), -7);
    // A clean stop sends TTL 0: deleted at once.
    const std::string again = start_lldpd(h);
    ASSERT_TRUE(eventually([&] { return table().Inserts == before.Inserts + 1; }, kWaitMs));
    sh("kill -TERM " + again);  // its monitor, which has the worker send TTL 0
    ASSERT_TRUE(eventually([&] { return table().Deletes == before.Deletes + 1; }, kWaitMs))
        << (FE_LLDP_GetPortStats(1, nullptr, &rx), rx.FramesInTotal) << " in, " << rx.FramesErrors << " errors, "
        << rx.FramesDiscardedTotal << " discarded";
    EXPECT_EQ(table().Ageouts, before.Ageouts + 1);
}

// lldpd as an LLDP-MED endpoint: from the first LLDPDU with LLDP-MED TLVs
// the port sends one LLDPDU a second, MedFastStartCount of them, then
// falls back to its interval. Times are the firmware's, at the capture.
TEST_F(LldpLab, AnLldpMedEndpointGetsFastStartAndTheMedTlvs) {
    const Host& h = add_host("l3", {3}, "02:00:00:00:43:0", "");
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(2, 1), 0);
    ASSERT_EQ(FE_LLDP_SetPortEnableMedTxTLVs(2, 0x1F), 0);
    uint8_t count = 0;
    ASSERT_EQ(FE_LLDP_GetPortMedFastStartConfig(&count), 0);
    ASSERT_EQ(count, 3);
    LldpCapture cap;
    ASSERT_TRUE(cap.start(h.ns, 2));
    start_lldpd(h, "-M 1");
    uint32_t dev = 0;
    uint16_t sup = 0, cur = 0;
    ASSERT_TRUE(eventually([&] { return FE_LLDP_GetMSAPMEDData(0, 2, 0, &dev, &sup, &cur) == 0; }, kWaitMs));
    EXPECT_EQ(dev, 1u) << "a class I endpoint";
    // Until 10 s of firmware time after the fast start's first LLDPDU.
    auto med_frames = [&] {
        std::vector<LldpCapture::Heard> out;
        for (const LldpCapture::Heard& f : cap.heard())
            if (f.med || !out.empty()) out.push_back(f);
        return out;
    };
    ASSERT_TRUE(eventually([&] { return !med_frames().empty(); }, kWaitMs)) << "an LLDPDU with LLDP-MED TLVs";
    const uint64_t first = med_frames().front().tick;
    ASSERT_TRUE(eventually([&] { return plat_ticks() > first + 1000; }, kWaitMs));
    const std::vector<LldpCapture::Heard> fast = med_frames();
    ASSERT_EQ(fast.size(), size_t(count)) << "one LLDPDU a second for the fast start count, then none for 10 s";
    // About a second apart: the firmware's clock runs ten times the host's,
    // so a host thread held up for 50 ms moves an LLDPDU by half a second.
    for (size_t i = 1; i < fast.size(); ++i) {
        const uint64_t gap = fast[i].tick - fast[i - 1].tick;
        EXPECT_GE(gap, 50u) << "LLDPDU " << i << " a second after the one before";
        EXPECT_LE(gap, 180u) << "LLDPDU " << i << " a second after the one before";
    }
    for (const LldpCapture::Heard& f : fast) EXPECT_TRUE(f.med);
    std::string seen;
    ASSERT_TRUE(eventually([&] { return (seen = neighbours(h)).find("HW Rev") != std::string::npos; }, kWaitMs))
        << seen;
    for (const char* t : {"SW Rev", "Serial No", "Asset ID", "Network Connectivity"})
        EXPECT_NE(seen.find(t), std::string::npos) << t << "\n" << seen;
}

// A long capture: with interval 30 s, every interval of firmware time
// holds exactly one LLDPDU on the wire, and the port's transmit counter
// equals what the host heard.
TEST_F(LldpLab, EveryIntervalHoldsOneLldpduOnTheWire) {
    const Host& h = add_host("l4", {4}, "02:00:00:00:44:0", "");
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    LldpCapture cap;
    ASSERT_TRUE(cap.start(h.ns, 3));
    // The switch alone sends; lldpd would only listen.
    ASSERT_EQ(FE_LLDP_SetPortEnableTxManAddr(3, 1), 0);
    ASSERT_TRUE(eventually([&] { return !cap.heard().empty(); }, kWaitMs));
    const uint64_t first = cap.heard().front().tick;
    constexpr int kIntervals = 20;
    ASSERT_TRUE(eventually([&] { return plat_ticks() > first + uint64_t(kIntervals) * 3000 + 1500; }, 10 * kWaitMs));
    const std::vector<LldpCapture::Heard> all = cap.heard();
    std::vector<int> per_interval(kIntervals + 1, 0);
    std::string seen;
    for (size_t i = 0; i < all.size(); ++i) {
        const LldpCapture::Heard& f = all[i];
        // Interval k holds the LLDPDU due at first + 30 k s.
        const uint64_t k = (f.tick - first + 1500) / 3000;
        if (k <= uint64_t(kIntervals)) per_interval[k]++;
        seen += " " + std::to_string(f.tick - first);
    }
    for (int k = 0; k <= kIntervals; ++k) EXPECT_EQ(per_interval[size_t(k)], 1) << "interval " << k << ":" << seen;
    // The capture ran before the port began to send, and the next LLDPDU is
    // still 15 s away: every LLDPDU the port counted went out on the wire.
    EXPECT_EQ(tx_frames(3), uint32_t(all.size())) << "LLDPDUs sent, heard:" << seen;
}

// Malformed LLDPDUs from a host are counted and logged at DEBUG only: the
// console stays quiet whatever the host sends.
TEST_F(LldpLab, MalformedLldpdusFromAHostLeaveTheConsoleQuiet) {
    const Host& h = add_host("l5", {5}, "02:00:00:00:45:0", "");
    ASSERT_NO_FATAL_FAILURE(boot_lab());
    // Port ID where the Chassis ID belongs, then a Chassis ID of one byte.
    const std::vector<std::vector<uint8_t>> bad = {
        {0x04, 0x05, 0x05, 'e', 't', 'h', '0', 0x02, 0x07, 0x04, 2, 0, 0, 0, 0x45, 1, 0x06, 0x02, 0, 120, 0, 0},
        {0x02, 0x01, 0x04, 0x04, 0x05, 0x05, 'e', 't', 'h', '0', 0x06, 0x02, 0, 120, 0, 0},
    };
    constexpr int kFrames = 200;
    testing::internal::CaptureStdout();
    int sent = 0;
    in_ns(h.ns, [&] {
        int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
        sockaddr_ll sa{};
        sa.sll_family = AF_PACKET;
        sa.sll_ifindex = int(if_nametoindex("eth0"));
        sa.sll_halen = 6;
        const uint8_t head[14] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E, 0x02, 0x00, 0x00, 0x00, 0x45, 0x00, 0x88, 0xCC};
        std::memcpy(sa.sll_addr, head, 6);
        for (int i = 0; fd >= 0 && i < kFrames; ++i) {
            std::vector<uint8_t> f(head, head + 14);
            f.insert(f.end(), bad[size_t(i % 2)].begin(), bad[size_t(i % 2)].end());
            f.resize(std::max<size_t>(f.size(), 60), 0);
            sent += sendto(fd, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == ssize_t(f.size());
            // Paced, so that the CPU port's flood protection keeps most.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (fd >= 0) close(fd);
    });
    LldpRxStats rx{};
    const bool counted = eventually(
        [&] { return FE_LLDP_GetPortStats(4, nullptr, &rx) == 0 && rx.FramesErrors >= kFrames / 2; }, kWaitMs);
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_EQ(sent, kFrames);
    EXPECT_TRUE(counted) << "the switch saw the malformed LLDPDUs: " << rx.FramesErrors;
    EXPECT_EQ(console.find("TLV"), std::string::npos) << console.substr(0, 400);
}

}  // namespace
