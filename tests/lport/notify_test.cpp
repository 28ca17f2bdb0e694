// Link-change and L2-change registries over fake units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lport/fake_units.h"

namespace {

using lporttest::fake;
using lporttest::FakeUnits;

// Link callbacks get no user pointer, so they report through this global. It outlives a single
// test, which is why the test clears it first.
std::vector<std::string> heard;

void link_a(bcmx_lport_t lport, bcm_port_info_t*) { heard.push_back("a" + std::to_string(lport)); }
void link_b(bcmx_lport_t lport, bcm_port_info_t*) { heard.push_back("b" + std::to_string(lport)); }

TEST_F(FakeUnits, LinkCallbacksRunInRegistrationOrderOncePerEvent) {
    heard.clear();
    attach_units(2);
    EXPECT_EQ(fake[0].link_handlers.size(), 1u) << "the handler is registered at attach";
    EXPECT_TRUE(fake[0].calls.empty()) << "the units keep their own interval";
    bcm_port_info_t info{};
    bcmx_link_change_handler(1, 2, &info);
    EXPECT_TRUE(heard.empty());
    ASSERT_EQ(bcmx_linkscan_register(link_a), 0);
    ASSERT_EQ(bcmx_linkscan_register(link_b), 0);
    // A callback that is already listed is not added again and keeps its place, so the event below
    // is heard as a29, b29 with no second a29.
    ASSERT_EQ(bcmx_linkscan_register(link_a), 0);
    EXPECT_EQ(fake[1].link_handlers.size(), 1u);
    bcmx_link_change_handler(1, 2, &info);
    // Unit 1 starts at logical port 27, so its port 2 is 29.
    EXPECT_EQ(heard, (std::vector<std::string>{"a29", "b29"}));
    heard.clear();
    // Unit 1 has no port 40 and unit 3 is not attached; neither event reaches a callback.
    bcmx_link_change_handler(1, 40, &info);
    bcmx_link_change_handler(3, 2, &info);
    EXPECT_TRUE(heard.empty()) << "events of ports without logical port";
    ASSERT_EQ(bcmx_linkscan_unregister(link_a), 0);
    // Removing a callback that is no longer listed is still a success.
    ASSERT_EQ(bcmx_linkscan_unregister(link_a), 0);
    // Registering again puts link_a at the end, so b is now heard first.
    ASSERT_EQ(bcmx_linkscan_register(link_a), 0);
    bcmx_link_change_handler(0, 0, &info);
    EXPECT_EQ(heard, (std::vector<std::string>{"b0", "a0"}));
}

TEST_F(FakeUnits, LinkscanIntervalReachesUnitsAttachedLater) {
    attach_units(1);
    // The interval is remembered as well as sent out, which is how unit 1 gets it at its attach
    // below.
    EXPECT_EQ(bcmx_linkscan_enable_set(30000), 0);
    EXPECT_EQ(fake[0].calls, std::vector<std::string>{"ls_enable_set 30000"});
    plug(1, lporttest::config_small());
    ASSERT_EQ(bcmx_unit_attach(1), 0);
    EXPECT_EQ(fake[1].calls, std::vector<std::string>{"ls_enable_set 30000"});
    int us = 0, same = -1;
    EXPECT_EQ(bcmx_linkscan_enable_get(&us, &same), 0);
    EXPECT_EQ(us, 30000);
    EXPECT_EQ(same, 0) << "the fake units report 25000";
    // After -1 no common interval is held: the get returns the 25000 the units report and calls it
    // the same.
    EXPECT_EQ(bcmx_linkscan_enable_set(-1), 0);
    EXPECT_EQ(bcmx_linkscan_enable_get(&us, &same), 0);
    EXPECT_EQ(us, 25000);
    EXPECT_EQ(same, 1);
    EXPECT_EQ(bcmx_linkscan_enable_port_get(900), BCM_E_PARAM);
}

struct Heard {
    // This is a copy, because the test reads the records after the callback has returned.
    bcmx_l2_addr_t rec;
    int insert;
    std::string who;
};
std::vector<Heard> l2_heard;
void l2_cb(bcmx_l2_addr_t* r, int insert, void* who) {
    l2_heard.push_back({*r, insert, static_cast<const char*>(who)});
}
// The arrays are not const because they are passed as the void pointer given at registration. That
// pointer is part of the identity: one callback with OLD and with NEW makes two registrations.
char OLD[] = "old", NEW[] = "new";

TEST_F(FakeUnits, L2CallbacksNewestFirstWithTheUnitHandlerRegisteredOnce) {
    l2_heard.clear();
    attach_units(2);
    EXPECT_TRUE(fake[0].l2_handlers.empty()) << "nothing listed: no unit handler";
    ASSERT_EQ(bcmx_l2_addr_register(l2_cb, OLD), 0);
    ASSERT_EQ(bcmx_l2_addr_register(l2_cb, NEW), 0);
    // The same pair again adds nothing, so the event below brings two deliveries and not three.
    ASSERT_EQ(bcmx_l2_addr_register(l2_cb, NEW), 0);
    EXPECT_EQ(fake[0].l2_handlers.size(), 1u) << "deliveries never multiply";
    plug(2, lporttest::config_small());
    ASSERT_EQ(bcmx_unit_attach(2), 0);
    EXPECT_EQ(fake[2].l2_handlers.size(), 1u) << "a unit attached later gets the handler";
    bcm_l2_addr_t b;
    bcm_l2_addr_init(&b, fake[0].entry.mac, 3);
    b.modid = 1;
    b.port = 2;
    // Calling the stored handler plays the part of unit 1 reporting a change. Unlike link
    // callbacks, the latest registration is heard first.
    fake[1].l2_handlers[0](1, &b, 1, nullptr);
    ASSERT_EQ(l2_heard.size(), 2u);
    EXPECT_EQ(l2_heard[0].who, "new");
    EXPECT_EQ(l2_heard[1].who, "old");
    EXPECT_EQ(l2_heard[0].rec.lport, 29);
    EXPECT_EQ(l2_heard[0].rec.unit, 1);
    EXPECT_EQ(l2_heard[0].insert, 1);
    // An entry without logical port still arrives, with lport -1.
    b.modid = 9;
    fake[1].l2_handlers[0](1, &b, 0, nullptr);
    EXPECT_EQ(l2_heard.back().rec.lport, -1);
    EXPECT_EQ(l2_heard.back().rec.unit, 1);
    ASSERT_EQ(bcmx_l2_addr_unregister(l2_cb, NEW), 0);
    // The old registration is still listed, so the units must keep their handler.
    EXPECT_EQ(fake[0].l2_handlers.size(), 1u);
    ASSERT_EQ(bcmx_l2_addr_unregister(l2_cb, OLD), 0);
    EXPECT_TRUE(fake[0].l2_handlers.empty()) << "the last one out unregisters the handler";
    EXPECT_TRUE(fake[2].l2_handlers.empty());
    // Unregistering a pair that is not listed returns 0.
    EXPECT_EQ(bcmx_l2_addr_unregister(l2_cb, OLD), 0);
}

}  // namespace
