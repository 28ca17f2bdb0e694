// The UPnP device on the wire: the firmware booted here in lab mode
// (192.168.1.254), a control point on front port 1 that discovers it with
// gssdp-discover (gupnp-tools) and a capture of the SSDP traffic there
// (tcpdump). Needs root, network namespaces, /dev/net/tun, gssdp-discover,
// stdbuf and tcpdump.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "netservices/upnp.h"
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

}  // namespace
