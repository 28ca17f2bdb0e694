// Management network settings in default mode (nothing applied to the
// host, every request recorded): the address and MAC texts, the observers,
// the change rules of net_util_config_set, and the static fallback of a DHCP
// exchange that cannot run.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/sal.h"
#include "netservices/dhcp_client.h"
#include "netservices/net_util.h"
#include "platform/clock.h"
#include "platform/kernel.h"
#include "platform/netif.h"
#include "tests/core/log_capture.h"
#include "tests/support/test_board.h"

namespace {

class NetUtil : public ::testing::Test {
protected:
    void SetUp() override {
        plat_netif_reset();
        net_util_init();
    }
    static net_if_info info(const char* ifname, int other = 0) {
        net_if_info i{};
        net_util_if_info_get(ifname, &i, other);
        return i;
    }
    // The recorded set-up of an interface, all zero when it holds none.
    static plat_if_entry recorded_entry(const char* ifname) {
        plat_if_entry list[PLAT_IF_MAX];
        int n = plat_if_list(list, PLAT_IF_MAX);
        for (int i = 0; i < n; ++i)
            if (std::string(list[i].name) == ifname) return list[i];
        return plat_if_entry{};
    }
    static uint32_t recorded(const char* ifname) { return recorded_entry(ifname).addr; }
    logtest::Capture log_;
};

TEST(NetUtilParse, AddressTexts) {
    const struct {
        const char* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"010.1.1.1", false, 0}, {"1.2.3", false, 0},      {"1.2.3.4.", false, 0},          {"256.1.1.1", false, 0},
        {"", false, 0},          {"1.2.3.4 ", false, 0},   {"1..3.4", false, 0},            {"0.0.0.0", true, 0},
        {"10.0.0.5", true, 0x0a000005}, {"255.255.255.255", true, 0xffffffff},
    };
    for (const auto& c : cases) {
        uint32_t v = 0xdeadbeef;
        EXPECT_EQ(net_util_ipaddr_parse(c.text, &v) == 0, c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(net_util_ipaddr_parse(nullptr, nullptr), -1);
}

// What a lease may give the management interface: an address a host can
// hold in a subnet of a contiguous mask, and a router inside that subnet.
TEST(DhcpLease, OnlyUsableAddressesMasksAndRoutersAreTaken) {
    const struct {
        const char* addr;
        const char* mask;  // null: no mask option (255.255.255.0)
        bool usable;
    } cases[] = {
        {"192.168.1.150", "255.255.255.0", true},  {"192.168.1.150", nullptr, true},
        {"10.1.2.3", "255.0.0.0", true},           {"192.168.1.1", "255.255.255.252", true},
        {"192.168.1.150", "255.255.255.255", false},  // /32
        {"192.168.1.150", "0.0.0.0", false},          // /0
        {"192.168.1.150", "255.255.0.255", false},    // not contiguous
        {"192.168.1.150", "255.255.255.254", false},  // /31: no host address left
        {"127.0.0.1", "255.255.255.0", false},     {"224.0.0.5", "255.255.255.0", false},
        {"240.0.0.1", "255.255.255.0", false},     {"255.255.255.255", "255.255.255.0", false},
        {"0.1.2.3", "255.0.0.0", false},           {"192.168.1.255", "255.255.255.0", false},
        {"192.168.1.0", "255.255.255.0", false},   {"10.255.255.255", nullptr, false},
    };
    for (const auto& c : cases) {
        bootp_record rec{};
        ASSERT_TRUE(build_bootp_record(&rec, c.addr, c.mask ? c.mask : "255.255.255.0", "255.255.255.255", "0.0.0.0",
                                       "0.0.0.0"));
        if (!c.mask) {
            // The same record without option 1: its first option.
            rec.options[4] = DHCP_OPT_PAD;
            for (int i = 5; i < 10; ++i) rec.options[i] = DHCP_OPT_PAD;
        }
        EXPECT_EQ(dhcp_lease_usable(&rec), c.usable) << c.addr << " " << (c.mask ? c.mask : "(none)");
    }
    const struct {
        uint32_t router;
        bool usable;
    } routers[] = {{0xc0a8010a, true}, {0x0a090909, false}, {0xc0a80196, false}, {0xc0a801ff, false},
                   {0xc0a80100, false}, {0, false}};
    for (const auto& r : routers)
        EXPECT_EQ(dhcp_router_usable(r.router, 0xc0a80196, 0xffffff00), r.usable) << std::hex << r.router;
}

// A lease record with options 51, 58 and 59 (a negative value: absent).
bootp_record lease_with(int64_t lease, int64_t t1 = -1, int64_t t2 = -1) {
    bootp_record rec{};
    uint8_t* p = rec.options;
    for (uint8_t b : {99, 130, 83, 99}) *p++ = b;
    for (auto [code, v] : {std::pair{DHCP_OPT_LEASE_TIME, lease}, {DHCP_OPT_RENEWAL_TIME, t1},
                           {DHCP_OPT_REBINDING_TIME, t2}}) {
        if (v < 0) continue;
        *p++ = code;
        *p++ = 4;
        for (int sh = 24; sh >= 0; sh -= 8) *p++ = uint8_t(uint32_t(v) >> sh);
    }
    *p = DHCP_OPT_END;
    return rec;
}

// T1, T2 and the lease's end in ticks (10 ms) from its start, and when an
// unanswered REQUEST goes again.
TEST(DhcpLease, TimersFollowTheLeaseAndSaneT1AndT2) {
    const struct {
        int64_t lease, t1, t2;
        bool infinite;
        uint64_t want_t1, want_t2, want_end;
    } cases[] = {
        {-1, -1, -1, true, 0, 0, 0},                // no lease time: BOOTP, for good
        {0xFFFFFFFF, -1, -1, true, 0, 0, 0},        // the one infinite value
        {0xFFFFFFFE, -1, -1, false, 0xFFFFFFFEull * 50, 0xFFFFFFFEull * 175 / 2, 0xFFFFFFFEull * 100},
        {120, -1, -1, false, 6000, 10500, 12000},   // half and seven eighths
        {30, -1, -1, false, 1500, 2625, 3000},
        {1, -1, -1, false, 50, 87, 100},
        {120, 20, 40, false, 2000, 4000, 12000},    // the server's own
        {120, 50, -1, false, 5000, 10500, 12000},   // one given, one default
        {120, -1, 110, false, 6000, 11000, 12000},
        {120, 100, 90, false, 6000, 10500, 12000},  // T1 after T2: neither
        {120, 50, 120, false, 6000, 10500, 12000},  // T2 at the end: neither
        {120, 110, -1, false, 6000, 10500, 12000},  // T1 after the default T2
        {60, 90, 100, false, 3000, 5250, 6000},     // both past the end
    };
    for (const auto& c : cases) {
        const bootp_record rec = lease_with(c.lease, c.t1, c.t2);
        const dhcp_timers t = dhcp_lease_timers(&rec, 1000);
        EXPECT_EQ(t.infinite, c.infinite) << c.lease << " " << c.t1 << " " << c.t2;
        if (c.infinite) continue;
        EXPECT_EQ(t.t1, 1000 + c.want_t1) << c.lease << " " << c.t1 << " " << c.t2;
        EXPECT_EQ(t.t2, 1000 + c.want_t2) << c.lease << " " << c.t1 << " " << c.t2;
        EXPECT_EQ(t.end, 1000 + c.want_end) << c.lease << " " << c.t1 << " " << c.t2;
    }
    const struct {
        uint64_t now, limit, want;
    } resend[] = {
        {0, 22500, 11250},   // half of 225 s left
        {0, 12000, 6000},    // half of 120 s: the 60 s floor itself
        {0, 10000, 6000},    // half of 100 s is below the floor: 60 s
        {0, 4500, 4500},     // 45 s left: the floor stops at the limit
        {500, 600, 600},
        {600, 600, 600},     // at or past the limit: the limit
        {700, 600, 600},
    };
    for (const auto& r : resend) EXPECT_EQ(dhcp_retransmit_at(r.now, r.limit), r.want) << r.now << " " << r.limit;
}

TEST(NetUtilParse, MacTexts) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"00-10-18-58-36-02", true}, {"00:10:18:58:36:02", true}, {"0-10-18-58-36-2", true},
        {"aA-bB-cC-dD-eE-fF", true}, {"00-10-18-58-36", false},   {"001018583602", false},
        {"00-10-18-58-36-02-", false}, {"00-10:18-58-36-02", false}, {"000-10-18-58-36-02", false},
        {"", false},
    };
    for (const auto& c : cases) {
        uint8_t mac[6] = {};
        EXPECT_EQ(net_util_macaddr_parse(c.text, mac) == 0, c.ok) << c.text;
    }
    uint8_t mac[6];
    ASSERT_EQ(net_util_macaddr_parse("0-10-18-58-36-2", mac), 0);
    EXPECT_EQ(std::vector<uint8_t>(mac, mac + 6), (std::vector<uint8_t>{0, 0x10, 0x18, 0x58, 0x36, 2}));
}

// Threads of this name that the kernel still knows (running, or ended and
// not yet reaped).
int threads_named(const char* name) {
    cyg_handle_t h = 0;
    cyg_uint16 id = 0;
    int n = 0;
    while (cyg_thread_get_next(&h, &id)) {
        cyg_thread_info info{};
        if (cyg_thread_get_info(h, id, &info) && info.name && std::string(info.name) == name) ++n;
    }
    return n;
}

// What observers were told ("<observer>:<interface>"), from whichever
// thread told them.
std::mutex g_told_mu;
std::vector<std::string> g_told;
std::vector<std::string> told() {
    std::lock_guard<std::mutex> g(g_told_mu);
    return g_told;
}
void told_clear() {
    std::lock_guard<std::mutex> g(g_told_mu);
    g_told.clear();
}
template <int N>
void observer_fn(const char* ifname, void*) {
    std::lock_guard<std::mutex> g(g_told_mu);
    g_told.push_back(std::to_string(N) + ":" + ifname);
}
template <int... N>
std::vector<net_util_callback> observers(std::integer_sequence<int, N...>) {
    return {observer_fn<N>...};
}

TEST_F(NetUtil, SeventeenthObserverIsRefusedAndARepeatKeepsOneSlot) {
    auto fns = observers(std::make_integer_sequence<int, 17>{});
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(net_util_observer_register(fns[size_t(i)], nullptr)) << i;
    EXPECT_FALSE(net_util_observer_register(fns[16], nullptr));
    EXPECT_FALSE(net_util_observer_register(nullptr, nullptr));
    // A repeat frees its slot first: still 16, told once each.
    EXPECT_TRUE(net_util_observer_register(fns[0], nullptr));
    told_clear();
    net_util_observer_notify("eth1");
    EXPECT_EQ(told().size(), 16u);
    net_util_observer_unregister(fns[3]);
    EXPECT_TRUE(net_util_observer_register(fns[16], nullptr));
    told_clear();
    net_util_observer_notify(nullptr);
    EXPECT_TRUE(told().empty());
}

TEST_F(NetUtil, StaticSetupIsRecordedToldAndSwitchesTheOtherInterfaceOff) {
    told_clear();
    ASSERT_TRUE(net_util_observer_register(observer_fn<0>, nullptr));
    ASSERT_EQ(net_util_config_set("eth0", NET_MODE_STATIC, "127.0.0.1", "255.0.0.0", "0.0.0.0"), 1);
    EXPECT_EQ(info("eth0").state, 3);
    ASSERT_EQ(net_util_config_set("eth1", NET_MODE_STATIC, "10.0.0.5", "255.255.255.0", "10.0.0.1"), 1);
    net_if_info i = info("eth1");
    EXPECT_EQ(i.state, 3);
    EXPECT_STREQ(i.ipaddr, "10.0.0.5");
    EXPECT_STREQ(i.netmask, "255.255.255.0");
    EXPECT_STREQ(i.gateway, "10.0.0.1");
    EXPECT_EQ(recorded("eth1"), 0x0a000005u);
    EXPECT_EQ(recorded_entry("eth1").mask, 0xffffff00u);
    EXPECT_EQ(recorded_entry("eth1").broadcast, 0x0a0000ffu) << "the subnet's broadcast, not all ones";
    EXPECT_EQ(plat_route_default_get(), 0x0a000001u);
    // "eth0" went off.
    EXPECT_EQ(net_util_config_mode_get("eth0"), NET_MODE_OFF);
    EXPECT_EQ(info("eth0").state, -1);
    EXPECT_EQ(recorded("eth0"), 0u);
    EXPECT_EQ(told(), (std::vector<std::string>{"0:eth0", "0:eth0", "0:eth1"}));
    EXPECT_EQ(log_.count("Network started with static IP=10.0.0.5"), 1);
    // The same three texts again change nothing.
    told_clear();
    EXPECT_EQ(net_util_config_set("eth1", NET_MODE_STATIC, "10.0.0.5", "255.255.255.0", "10.0.0.1"), 1);
    EXPECT_TRUE(told().empty());
    EXPECT_EQ(log_.count("Network started with static IP=10.0.0.5"), 1);
}

TEST_F(NetUtil, BadRequestsChangeNothing) {
    ASSERT_EQ(net_util_config_set("eth1", NET_MODE_STATIC, "10.0.0.5", "255.255.255.0", "0.0.0.0"), 1);
    const struct {
        const char* ifname;
        int mode;
        const char* ip;
    } cases[] = {
        {"eth2", NET_MODE_STATIC, "10.0.0.6"}, {nullptr, NET_MODE_STATIC, "10.0.0.6"}, {"eth1", 5, "10.0.0.6"},
        {"eth1", NET_MODE_STATIC, "010.0.0.6"}, {"eth1", NET_MODE_DHCP_FALLBACK, "10.0.0.256"},
    };
    for (const auto& c : cases) EXPECT_EQ(net_util_config_set(c.ifname, c.mode, c.ip, "255.255.255.0", "0.0.0.0"), 0);
    EXPECT_STREQ(info("eth1").ipaddr, "10.0.0.5");
    EXPECT_EQ(net_util_config_mode_get("eth2"), -1);
    EXPECT_EQ(info("eth2").state, -1);
    EXPECT_EQ(ip_defttl_set(256), -4);
    EXPECT_EQ(ip_forwarding_set(2), -4);
    EXPECT_EQ(ip_defttl_get(), 64);
    EXPECT_EQ(ip_forwarding_get(), 0);
    EXPECT_EQ(ip_defttl_set(255), 0);
    EXPECT_EQ(ip_defttl_get(), 255);
}

// Default mode has no packet socket: every exchange fails at once and the
// record falls back to a static address.
TEST_F(NetUtil, FailedExchangeFallsBackToTheStaticAddress) {
    const struct {
        const char* before;  // static address held first, or null
        const char* fallback;
        const char* mask;
        uint32_t broadcast;
    } cases[] = {
        {nullptr, "192.168.1.254", "255.255.255.0", 0xc0a801ffu},
        {"10.0.0.5", "10.0.0.5", "255.0.0.0", 0x0affffffu},
    };
    // In this order: the first runs on the fresh system, the second on
    // what the first left.
    for (const auto& c : cases) {
        if (c.before) {
            ASSERT_EQ(net_util_config_set("eth1", NET_MODE_STATIC, c.before, "255.0.0.0", "0.0.0.0"), 1);
        }
        told_clear();
        ASSERT_TRUE(net_util_observer_register(observer_fn<1>, nullptr));
        testing::internal::CaptureStdout();
        ASSERT_EQ(net_util_config_set("eth1", NET_MODE_DHCP, nullptr, nullptr, nullptr), 1);
        // The exchange's thread tells the fallback's bring-up and its own end.
        const size_t stop_told = c.before ? 1 : 0;
        ASSERT_TRUE(testsupport::eventually([&] { return told().size() >= stop_told + 2; }));
        EXPECT_NE(testing::internal::GetCapturedStdout().find("BOOTP/DHCP failed!\n"), std::string::npos);
        EXPECT_EQ(log_.count("BOOTP/DHCP progress failed;\n Fallback to STATIC Address!\n"), 1);
        net_if_info i = info("eth1");
        EXPECT_EQ(i.state, 3);
        EXPECT_STREQ(i.ipaddr, c.fallback);
        EXPECT_STREQ(i.netmask, c.mask);
        EXPECT_STREQ(i.gateway, "0.0.0.0");
        EXPECT_EQ(recorded("eth1"), [&] { uint32_t a = 0; net_util_ipaddr_parse(c.fallback, &a); return a; }());
        EXPECT_EQ(recorded_entry("eth1").broadcast, c.broadcast);
        EXPECT_EQ(net_util_config_mode_get("eth1"), NET_MODE_DHCP);
        // Behind the fall-back the client keeps asking: its thread stays.
        EXPECT_TRUE(testsupport::eventually([] { return threads_named("dhcp client") == 1; }));
        std::lock_guard<std::mutex> g(log_.m);
        log_.records.clear();
    }
    // A stop ends the client's thread, which is reaped.
    ASSERT_EQ(net_util_config_set("eth1", NET_MODE_OFF, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(testsupport::eventually([] { return threads_named("dhcp client") == 0; }));
}

}  // namespace
