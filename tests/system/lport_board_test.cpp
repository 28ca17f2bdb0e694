// The logical-port layer on the simulated board: unit 0 attached as the
// boot attaches it, frames from a host in a network namespace reaching the
// receive registry, link changes of a front port whose veth goes down and
// up, and address-table changes as logical-port records. The tests with a
// host need root and network namespaces and skip otherwise.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/sal.h"
#include "core/sal_appl.h"
#include "lport/bcmx.h"
#include "switchapi/init.h"
#include "switchapi/l2.h"
#include "switchapi/link.h"
#include "switchapi/port.h"
#include "tests/support/test_board.h"
#include "tests/switchapi/packet_fixture.h"
#include "tests/system/netns_host.h"

namespace {

using testsupport::eventually;

// What the callbacks saw, from the firmware's threads.
struct Log {
    std::mutex m;
    std::vector<std::string> lines;
    void add(const std::string& s) {
        std::lock_guard<std::mutex> g(m);
        lines.push_back(s);
    }
    void clear() {
        std::lock_guard<std::mutex> g(m);
        lines.clear();
    }
    std::vector<std::string> get() {
        std::lock_guard<std::mutex> g(m);
        return lines;
    }
    bool has(const std::string& s) {
        for (const std::string& l : get())
            if (l == s) return true;
        return false;
    }
};
Log seen;

std::string thread_name() {
    char name[32] = "";
    sal_thread_name(sal_thread_self(), name, sizeof name);
    return name;
}

class LportBoard : public pkttest::PacketTest {
protected:
    // A host wired to a front port: made before the board, whose front-port
    // sockets open in this thread's namespace.
    virtual bool wants_host() const { return false; }
    static constexpr int HOST_PORT = 7;  // chip port = logical port on unit 0
    virtual int host_port() const { return HOST_PORT; }

    void SetUp() override {
        seen.clear();
        if (wants_host()) {
            std::string why = host_.create("swlp", "02:00:00:00:23:07");
            if (!why.empty()) GTEST_SKIP() << why;
        }
        PacketTest::SetUp();
        if (HasFatalFailure()) return;
        bcmx_reset();
        // As the boot does for each unit: initialise it in the switch API,
        // set its module id, attach it to the logical-port layer.
        ASSERT_EQ(bcm_init(unit), 0);
        bcm_stk_my_modid_set(unit, unit);
        ASSERT_EQ(bcmx_unit_attach(unit), 0);
        up_ = true;
        if (!wants_host()) return;
        // Frame management on the management port, bridge group address to
        // the CPU (as the switch's own set-up programs it).
        chip().set_reg("GMNGCFG", 0, 0x82);
        std::string err;
        ASSERT_TRUE(tb_.board().front_ports().attach(user(host_port()), host_.switch_if(), &err)) << err;
        ASSERT_TRUE(tb_.board().front_ports().start(&err)) << err;
        ports_started_ = true;
    }
    void TearDown() override {
        if (ports_started_) tb_.board().front_ports().stop();
        if (!up_) return;
        bcm_linkscan_detach(unit);
        bcmx_reset();
        bcm_robo_l2_reset();
        PacketTest::TearDown();
    }

    // Registers the callbacks in this order and starts link scan again, so
    // that its start-up reports (every port down, then each link it finds
    // up) reach them: the unit's initialisation already started the scan,
    // which may have made them before.
    void rescan_into(std::initializer_list<bcmx_linkscan_cb> cbs) {
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 0), 0);
        for (bcmx_linkscan_cb cb : cbs) ASSERT_EQ(bcmx_linkscan_register(cb), 0);
        ASSERT_EQ(bcm_linkscan_enable_set(unit, 25000), 0);
    }

    nstest::NetnsHost host_;
    bool up_ = false;
    bool ports_started_ = false;
};

TEST_F(LportBoard, UnitZeroNumbersItsPortsAsTheChipDoes) {
    for (bcmx_lport_t lp = 0; lp <= 26; ++lp) {
        SCOPED_TRACE(lp);
        EXPECT_EQ(bcmx_lport_next(lp - 1), lp);
        int u = -1, p = -1;
        ASSERT_EQ(bcmx_lport_to_unit_port(lp, &u, &p), 0);
        EXPECT_EQ(u, 0);
        EXPECT_EQ(p, lp);
        EXPECT_EQ(bcmx_lport_flags(lp), lp < 24 ? 0x21u : lp == 24 ? 0x09u : 0x41u);
    }
    EXPECT_EQ(bcmx_lport_next(26), -1);
    bcmx_lport_t cpu = -1;
    EXPECT_EQ(bcmx_unit_cpu_lport_get(0, &cpu), 0);
    EXPECT_EQ(cpu, 24);
    EXPECT_EQ(bcmx_unit_attach(0), BCM_E_EXISTS);
    EXPECT_EQ(bcmx_lport_next(26), -1);
    int u = 9, p = 9;
    EXPECT_EQ(bcmx_lport_to_unit_port(1024, &u, &p), BCM_E_PORT);
    EXPECT_EQ(bcmx_lport_to_unit_port(-1, &u, &p), BCM_E_PORT);
    EXPECT_EQ(u, 9);
}

const uint8_t STATION[6] = {0x02, 0x00, 0x00, 0x00, 0x23, 0x44};

TEST_F(LportBoard, AddressesThroughLogicalPorts) {
    bcmx_l2_addr_t r;
    bcmx_l2_addr_init(&r, STATION, 1);
    r.lport = BCMX_LPORT_CPU;
    r.flags = BCM_L2_STATIC;
    ASSERT_EQ(bcmx_l2_addr_add(&r, nullptr), 0);
    bcm_l2_addr_t chip_rec{};
    ASSERT_EQ(bcm_l2_addr_get(0, STATION, 1, &chip_rec), 0);
    EXPECT_EQ(chip_rec.port, 24) << "the CPU entry";
    bcmx_l2_addr_t out;
    ASSERT_EQ(bcmx_l2_addr_get(STATION, 1, &out, nullptr), 0);
    EXPECT_EQ(out.lport, 24);
    EXPECT_NE(out.flags & BCM_L2_STATIC, 0u);
    // An unknown address: -7, the record untouched.
    const uint8_t unknown[6] = {0x02, 0, 0, 0, 0x99, 0x99};
    std::memset(&out, 0x6b, sizeof out);
    const bcmx_l2_addr_t before = out;
    EXPECT_EQ(bcmx_l2_addr_get(unknown, 1, &out, nullptr), BCM_E_NOT_FOUND);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    EXPECT_EQ(bcmx_l2_addr_delete(STATION, 1), 0);
    EXPECT_EQ(bcmx_l2_addr_get(STATION, 1, &out, nullptr), BCM_E_NOT_FOUND);
}

void l2_heard(bcmx_l2_addr_t* r, int insert, void*) {
    if (std::memcmp(r->mac, STATION, 6) != 0) return;
    seen.add(std::to_string(insert) + "@" + std::to_string(r->lport));
}

TEST_F(LportBoard, AnAddressThatMovesArrivesAsOldThenNew) {
    ASSERT_EQ(bcmx_l2_addr_register(l2_heard, nullptr), 0);
    ASSERT_EQ(bcmx_l2_addr_register(l2_heard, nullptr), 0) << "a repeat does not multiply deliveries";
    pkttest::Frame f = pkttest::make_frame(pkttest::BCAST, 64, 0);
    std::memcpy(f.data() + 6, STATION, 6);
    // Sent again until learnt: the ports come up as link scan finds them.
    auto learnt_at = [&](int port, const std::string& event) {
        for (int attempt = 0; attempt < 100; attempt++) {
            inject(port, f);
            if (eventually([&] { return seen.has(event); }, 200)) return true;
        }
        return false;
    };
    ASSERT_TRUE(learnt_at(3, "1@3")) << "learnt on logical port 3";
    ASSERT_TRUE(learnt_at(5, "1@5")) << "moved to logical port 5";
    const std::vector<std::string> want = {"1@3", "0@3", "1@5"};
    EXPECT_EQ(seen.get(), want);
    ASSERT_EQ(bcmx_l2_addr_unregister(l2_heard, nullptr), 0);
}

// Four callouts that each note the frame and pass it on.
int rx_note(const char* who, bcm_pkt_t* pkt) {
    if (pkt->data_blocks[0].len >= 6 && std::memcmp(pkt->data_blocks[0].data, pkttest::BCAST, 6) == 0) {
        seen.add(who);
    }
    return BCM_RX_NOT_HANDLED;
}
int rx_a(int, bcm_pkt_t* pkt, void*) { return rx_note("A", pkt); }
int rx_b(int, bcm_pkt_t* pkt, void*) { return rx_note("B", pkt); }
int rx_c(int, bcm_pkt_t* pkt, void*) { return rx_note("C", pkt); }
int rx_d(int, bcm_pkt_t* pkt, void*) { return rx_note("D", pkt); }

TEST_F(LportBoard, CalloutsAreOfferedAFrameInPriorityThenRegistrationOrder) {
    ASSERT_EQ(bcmx_rx_register("A", rx_a, 102, nullptr, BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcmx_rx_register("B", rx_b, 164, nullptr, BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcmx_rx_register("C", rx_c, 102, nullptr, BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcmx_rx_register("D", rx_d, 100, nullptr, BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcmx_rx_start(), 0);
    pkttest::Frame f = pkttest::make_frame(pkttest::BCAST, 64, 0);
    // Offered again until seen: receive buffers are posted by the receive
    // thread after the start.
    bool got = false;
    for (int attempt = 0; attempt < 100 && !got; attempt++) {
        inject(3, f);
        got = eventually([] { return seen.get().size() >= 4; }, 100);
    }
    ASSERT_TRUE(got) << "the frame did not reach the callouts";
    const std::vector<std::string> all = seen.get();
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 4), (std::vector<std::string>{"B", "A", "C", "D"}));
}

class LportNetns : public LportBoard {
protected:
    bool wants_host() const override { return true; }
};

void link_first(bcmx_lport_t lport, bcm_port_info_t* info) {
    if (lport == 7) seen.add("first " + std::to_string(info->link_status) + " " + thread_name());
}
void link_second(bcmx_lport_t lport, bcm_port_info_t* info) {
    if (lport == 7) seen.add("second " + std::to_string(info->link_status) + " " + thread_name());
}

TEST_F(LportNetns, LinkCallbacksFollowTheHostsCableInRegistrationOrder) {
    ASSERT_NO_FATAL_FAILURE(rescan_into({link_first, link_second}));
    int up = 0;
    ASSERT_TRUE(eventually([&] { return bcm_port_link_status_get(unit, HOST_PORT, &up) == 0 && up == 1; }, 10000));
    // The scan's first pass reports every port down, the next one the link
    // it finds up; the cable moves only after both, so that no report of
    // the start-up is taken for one of the cable's.
    const std::vector<std::string> want = {"first 0 bcmLINK.0", "second 0 bcmLINK.0", "first 1 bcmLINK.0",
                                           "second 1 bcmLINK.0"};
    ASSERT_TRUE(eventually([] { return seen.has("second 1 bcmLINK.0"); }, 10000))
        << "first state; seen " << ::testing::PrintToString(seen.get());
    EXPECT_EQ(seen.get(), want) << "start-up";
    seen.clear();
    ASSERT_EQ(host_.host_ip("link set eth0 down"), 0);
    ASSERT_TRUE(eventually([] { return seen.has("second 0 bcmLINK.0"); }, 10000)) << "down";
    ASSERT_EQ(host_.host_ip("link set eth0 up"), 0);
    ASSERT_TRUE(eventually([] { return seen.has("second 1 bcmLINK.0"); }, 10000)) << "up";
    EXPECT_EQ(seen.get(), want) << "the cable";
}

// The highest registrant takes a bridge group frame and reports its port.
constexpr uint8_t BRIDGE_GROUP[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x00};
int bridge_group_at(const char* who, bcm_pkt_t* pkt) {
    if (pkt->data_blocks[0].len < 6 || std::memcmp(pkt->data_blocks[0].data, BRIDGE_GROUP, 6) != 0) {
        return BCM_RX_NOT_HANDLED;
    }
    seen.add(std::string(who) + " " + std::to_string(bcmx_unit_port_to_lport(pkt->rx_unit, pkt->rx_port)));
    return BCM_RX_HANDLED;
}
int rx_high(int, bcm_pkt_t* pkt, void*) { return bridge_group_at("high", pkt); }
int rx_low(int, bcm_pkt_t* pkt, void*) { return bridge_group_at("low", pkt); }

TEST_F(LportNetns, ABridgeGroupFrameFromTheHostReachesTheHighestRegistrant) {
    ASSERT_EQ(bcmx_rx_register("low", rx_low, 101, nullptr, BCM_RCO_F_ALL_COS), 0);
    ASSERT_EQ(bcmx_rx_start(), 0);
    ASSERT_EQ(bcmx_rx_register("high", rx_high, 164, nullptr, BCM_RCO_F_ALL_COS), 0);
    // An 802.1D configuration BPDU behind an LLC header.
    pkttest::Frame f(60, 0);
    std::memcpy(f.data(), BRIDGE_GROUP, 6);
    const uint8_t host_mac[6] = {0x02, 0x00, 0x00, 0x00, 0x23, 0x07};
    std::memcpy(f.data() + 6, host_mac, 6);
    const uint8_t llc[] = {0x00, 0x26, 0x42, 0x42, 0x03};
    std::memcpy(f.data() + 12, llc, sizeof llc);
    // Offered again until seen: the port's link follows the veth carrier.
    bool got = false;
    for (int attempt = 0; attempt < 100 && !got; attempt++) {
        ASSERT_TRUE(host_.send(f));
        got = eventually([] { return !seen.get().empty(); }, 100);
    }
    ASSERT_TRUE(got) << "the frame did not reach the registry";
    EXPECT_EQ(seen.get().front(), "high 7");
    EXPECT_FALSE(seen.has("low 7")) << "handled by the first";
    ASSERT_EQ(bcmx_rx_unregister(rx_high, 164), 0);
    ASSERT_EQ(bcmx_rx_unregister(rx_low, 101), 0);
}

// ---------------------------------------------------------------- families on the chip

// A logical port list of the given ports, freed with the test.
struct Lplist {
    bcmx_lplist_t l{};
    Lplist(std::initializer_list<bcmx_lport_t> ports) {
        for (bcmx_lport_t p : ports) bcmx_lplist_add(&l, p);
    }
    ~Lplist() {
        if (l.ports) bcmx_lplist_free(&l);
    }
    std::vector<bcmx_lport_t> get() const { return l.ports ? std::vector<bcmx_lport_t>(l.ports, l.ports + l.last + 1) : std::vector<bcmx_lport_t>{}; }
};
constexpr uint32_t bit(int p) { return 1u << p; }

TEST_F(LportBoard, PortDefaultVlanReachesTheChipReducedTo16Bits) {
    ASSERT_EQ(bcmx_vlan_create(5), 0);
    int wide_vid = 0x10005;
    ASSERT_EQ(bcmx_port_untagged_vlan_set(3, bcm_vlan_t(wide_vid)), 0);
    EXPECT_EQ(chip().reg("DEFAULT_1Q_TAG", 3) & 0xfff, 5u);
    EXPECT_EQ(chip().reg("DEFAULT_1Q_TAG", 4) & 0xfff, 1u) << "its neighbour keeps VLAN 1";
    bcm_vlan_t vid = 0;
    EXPECT_EQ(bcmx_port_untagged_vlan_get(3, &vid), 0);
    EXPECT_EQ(vid, 5);
    EXPECT_EQ(bcmx_port_untagged_vlan_set(27, 6), BCM_E_PORT);
    // A setting the chip lacks comes back as such.
    EXPECT_EQ(bcmx_port_ifilter_set(3, 1), BCM_E_UNAVAIL);
}

TEST_F(LportBoard, VlanMembersReachTheChipAndComeBackAsLogicalPorts) {
    ASSERT_EQ(bcmx_vlan_create(10), 0);
    EXPECT_EQ(bcmx_vlan_create(10), 0) << "an existing VLAN is no failure";
    Lplist members{3, 25, BCMX_LPORT_CPU}, untagged{3, BCMX_LPORT_CPU};
    ASSERT_EQ(bcmx_vlan_port_add(10, members.l, untagged.l), 0);
    EXPECT_EQ(chip().vlan_forward_map(10), bit(3) | bit(24) | bit(25));
    // The unit keeps its CPU port tagged.
    EXPECT_EQ(chip().vlan_untag_map(10), bit(3));
    // Read back: the CPU port as its own logical port, so the lists can be
    // added again as they are.
    Lplist got{}, got_untagged{};
    ASSERT_EQ(bcmx_vlan_port_get(10, &got.l, &got_untagged.l), 0);
    EXPECT_EQ(got.get(), (std::vector<bcmx_lport_t>{3, 24, 25}));
    EXPECT_EQ(got_untagged.get(), (std::vector<bcmx_lport_t>{3}));
    ASSERT_EQ(bcmx_vlan_create(11), 0);
    ASSERT_EQ(bcmx_vlan_port_add(11, got.l, got_untagged.l), 0);
    EXPECT_EQ(chip().vlan_forward_map(11), chip().vlan_forward_map(10));
    Lplist leave{25};
    ASSERT_EQ(bcmx_vlan_port_remove(10, leave.l), 0);
    EXPECT_EQ(chip().vlan_forward_map(10), bit(3) | bit(24));
    ASSERT_EQ(bcmx_vlan_destroy(10), 0);
    EXPECT_EQ(chip().vlan_forward_map(10), 0u);
    EXPECT_EQ(bcmx_vlan_destroy(10), 0) << "a missing VLAN is no failure";
    EXPECT_EQ(bcmx_vlan_port_get(10, &got.l, &got_untagged.l), BCM_E_NOT_FOUND);
    EXPECT_TRUE(got.get().empty());
    EXPECT_TRUE(got_untagged.get().empty());
    bcm_vlan_t defl = 0;
    EXPECT_EQ(bcmx_vlan_default_get(&defl), 0);
    EXPECT_EQ(defl, 1);
}

const uint8_t GROUP[6] = {0x01, 0x00, 0x5e, 0x01, 0x02, 0x03};

TEST_F(LportBoard, MulticastGroupsReachTheChipAtOneIndex) {
    bcmx_mcast_addr_t mc;
    ASSERT_EQ(bcmx_mcast_addr_init(&mc, GROUP, 1), 0);
    for (bcmx_lport_t lp : {3, BCMX_LPORT_CPU}) bcmx_lplist_add(&mc.ports, lp);
    ASSERT_EQ(bcmx_mcast_addr_add(&mc), 0);
    bcmx_mcast_addr_t got;
    ASSERT_EQ(bcmx_mcast_port_get(GROUP, 1, &got), 0);
    Lplist members{};
    bcmx_lplist_copy(&members.l, &got.ports);
    EXPECT_EQ(members.get(), (std::vector<bcmx_lport_t>{3, 24}));
    const int index = got.l2mc_index;
    EXPECT_EQ(chip().marl_pbmp(unsigned(index)), bit(3) | bit(24));
    bcmx_mcast_addr_free(&got);
    // Adding it again changes nothing; adding ports does.
    Lplist other{5};
    bcmx_lplist_copy(&mc.ports, &other.l);
    EXPECT_EQ(bcmx_mcast_addr_add(&mc), 0);
    EXPECT_EQ(chip().marl_pbmp(unsigned(index)), bit(3) | bit(24));
    EXPECT_EQ(bcmx_mcast_port_add(&mc), 0);
    EXPECT_EQ(chip().marl_pbmp(unsigned(index)), bit(3) | bit(5) | bit(24));
    bcmx_mcast_addr_free(&mc);
    // An unknown group: -7 and nothing in the lists.
    const uint8_t unknown[6] = {0x01, 0x00, 0x5e, 0x07, 0x07, 0x07};
    ASSERT_EQ(bcmx_mcast_port_get(unknown, 1, &got), BCM_E_NOT_FOUND);
    EXPECT_EQ(got.ports.last, -1);
    EXPECT_EQ(got.untagged.last, -1);
    bcmx_mcast_addr_free(&got);
    // A join through a logical port reports the group's ports.
    Lplist joined{};
    EXPECT_EQ(bcmx_mcast_join(unknown, 1, 7, nullptr, &joined.l), BCM_MCAST_JOIN_ADDED);
    EXPECT_EQ(joined.get(), std::vector<bcmx_lport_t>{7});
    EXPECT_EQ(bcmx_mcast_leave(unknown, 1, -1), BCM_E_PORT);
    EXPECT_EQ(bcmx_mcast_leave(unknown, 1, 7), BCM_MCAST_LEAVE_DELETED);
    EXPECT_EQ(bcmx_mcast_addr_remove(GROUP, 1), 0);
    EXPECT_EQ(bcmx_mcast_port_get(GROUP, 1, &got), BCM_E_NOT_FOUND);
    bcmx_mcast_addr_free(&got);
}

// ---------------------------------------------------------------- transmit to a host

// Link scan's last report of logical port 25 (-1: none yet).
std::atomic<int> port25_link{-1};
void port25_report(bcmx_lport_t lport, bcm_port_info_t* info) {
    if (lport == 25) port25_link = info->link_status;
}

// A host wired to gigabit port g1 (user port 25, logical port 25).
class LportTxNetns : public LportBoard {
protected:
    bool wants_host() const override { return true; }
    int host_port() const override { return 25; }
    void SetUp() override {
        LportBoard::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cap_ = host_.open_capture();
        ASSERT_GE(cap_, 0) << "no capture socket in the host";
        // The port sends only once link scan has reported it up: until then
        // the scan's first pass, which finds every port down, may still
        // hold the port down (its report can come after the veth is up, so
        // a frame that got through says nothing about the next one).
        port25_link = -1;
        ASSERT_NO_FATAL_FAILURE(rescan_into({port25_report}));
        ASSERT_TRUE(eventually([] { return port25_link == 1; }, 30000)) << "link scan never reported port 25 up";
    }
    void TearDown() override {
        bcmx_linkscan_unregister(port25_report);
        if (cap_ >= 0) close(cap_);
        if (frame_) sal_dma_free(frame_);
        LportBoard::TearDown();
    }
    // A frame for the host carrying `marker`, as one data block in memory
    // the CPU MAC can reach.
    void make(uint8_t marker) {
        if (!frame_) frame_ = static_cast<uint8_t*>(sal_dma_alloc(FRAME_LEN, "lport_tx_test"));
        ASSERT_NE(frame_, nullptr);
        std::memset(frame_, 0, FRAME_LEN);
        const uint8_t dst[6] = {0x02, 0x00, 0x00, 0x00, 0x23, 0x07};
        const uint8_t src[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
        std::memcpy(frame_, dst, 6);
        std::memcpy(frame_ + 6, src, 6);
        frame_[12] = 0x88;
        frame_[13] = 0xb5;
        std::memcpy(frame_ + 14, "lporta", 6);
        frame_[20] = marker;
        blk_ = {frame_, FRAME_LEN};
        pkt_ = bcm_pkt_t{};
        pkt_.data_blocks = &blk_;
        pkt_.block_count = 1;
    }
    // The marker of a test frame (tagged or not), else -1.
    static int marker_of(const uint8_t* f, size_t n) {
        for (size_t at = 14; at + 7 <= n && at <= 18; at++) {
            if (std::memcmp(f + at, "lporta", 6) == 0) return f[at + 6];
        }
        return -1;
    }
    // The markers of the test frames the host received, waiting (bounded)
    // until `want` is among them.
    bool host_got(uint8_t want, std::vector<uint8_t>* markers) {
        for (int i = 0; i < 300; i++) {
            pollfd p{cap_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            uint8_t buf[2048];
            ssize_t n = recv(cap_, buf, sizeof buf, 0);
            const int m = n > 0 ? marker_of(buf, size_t(n)) : -1;
            if (m >= 0) markers->push_back(uint8_t(m));
            for (uint8_t m : *markers)
                if (m == want) return true;
        }
        return false;
    }
    // User ports (other than the host's) that a frame with `marker` left.
    std::vector<int> other_ports_with(uint8_t marker) {
        std::vector<int> out;
        for (int p = 0; p < 27; p++) {
            if (p == host_port()) continue;
            for (const pkttest::Frame& f : captured_on(p)) {
                if (marker_of(f.data(), f.size()) == marker) out.push_back(user(p));
            }
        }
        return out;
    }

    static constexpr int FRAME_LEN = 64;
    int cap_ = -1;
    uint8_t* frame_ = nullptr;
    bcm_pkt_blk_t blk_{};
    bcm_pkt_t pkt_{};
};

TEST_F(LportTxNetns, AFrameForLogicalPort25LeavesOnlyUserPort25) {
    std::vector<uint8_t> markers;
    ASSERT_NO_FATAL_FAILURE(make(1));
    ASSERT_EQ(bcmx_tx_lport(&pkt_, 25, 0), 0);
    ASSERT_TRUE(host_got(1, &markers)) << "the host on user port 25 did not receive the frame";
    EXPECT_TRUE(other_ports_with(1).empty()) << ::testing::PrintToString(other_ports_with(1));
    // Positive control for the capture of the other ports: a frame for
    // logical port 7 is seen there.
    ASSERT_NO_FATAL_FAILURE(make(2));
    ASSERT_EQ(bcmx_tx_lport(&pkt_, 7, 0), 0);
    // (wait_for holds the capture's lock while it tests.)
    ASSERT_TRUE(wait_for([&] {
        return std::any_of(captured_.begin(), captured_.end(), [&](const auto& c) { return c.first == user(7); });
    }));
}

TEST_F(LportTxNetns, BroadcastReachesTheHostAndAnswersTwo) {
    std::vector<uint8_t> markers;
    ASSERT_NO_FATAL_FAILURE(make(3));
    ASSERT_EQ(bcmx_tx_bcast(&pkt_, 0), 2);
    EXPECT_EQ(pkt_.opcode, 2);
    EXPECT_TRUE(host_got(3, &markers)) << "the flood did not reach the host";
}

TEST_F(LportTxNetns, ALookUpSendToAGroupAddressSendsNothing) {
    std::vector<uint8_t> markers;
    ASSERT_NO_FATAL_FAILURE(make(5));
    frame_[0] = 0x01;  // a group address
    EXPECT_EQ(bcmx_tx(&pkt_, BCMX_TX_F_L2_LOOKUP), BCM_E_UNAVAIL);
    // The next frame the host gets is the one sent after it.
    ASSERT_NO_FATAL_FAILURE(make(6));
    ASSERT_EQ(bcmx_tx_lport(&pkt_, 25, 0), 0);
    ASSERT_TRUE(host_got(6, &markers));
    EXPECT_EQ(std::count(markers.begin(), markers.end(), 5), 0);
    EXPECT_TRUE(other_ports_with(5).empty());
}

}  // namespace
