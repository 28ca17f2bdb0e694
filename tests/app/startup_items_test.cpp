// The settings registry, the factory-defaults blob, the boot-group passes
// and the reset button.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/board_probe.h"
#include "app/reset_button.h"
#include "app/settings_items.h"
#include "app/startup.h"
#include "core/log.h"
#include "core/nvram.h"
#include "core/settings.h"
#include "netservices/net_util.h"
#include "tests/app/product_unit.h"
#include "tests/support/test_board.h"

namespace {

// For tests that read the item registry and the composed blob. The chip unit is attached before
// the board record is filled, because the blob takes item sizes that depend on the chip's answers.
class ProductBoard : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::attach_product_unit();
        board_info_fill(board_record_for_class(CHIP_CLASS_BCM5324));
    }
    void TearDown() override { board_info_fill(nullptr); }
};

// The product's items in the store, once per process.
void register_product_items() {
    // The store lasts for the whole process while fixtures come and go, so the flag keeps later
    // set-ups from running settings_init again.
    static bool registered = false;
    if (registered) return;
    registered = true;
    int n = 0;
    const settings_item_def* defs = settings_item_defs(&n);
    settings_init(defs, n);
}

// Exact, case-sensitive match on the name; nullptr when no item has it. The boot-group test
// dereferences the result directly, so the names it passes must exist in the registry.
const settings_item_def* find_item(const char* name) {
    int n = 0;
    const settings_item_def* defs = settings_item_defs(&n);
    for (int i = 0; i < n; ++i)
        if (std::strcmp(defs[i].name, name) == 0) return &defs[i];
    return nullptr;
}

TEST_F(ProductBoard, RegistryInOrderWithKindsMasksVersionsAndSizes) {
    struct Row {
        const char* name;
        bool str;
        // Bit mask of boot groups. An item belongs to a boot pass when the two masks share a bit.
        uint32_t mask;
        // True for items left out of the factory blob; they take up no bytes in its layout.
        bool noblob;
        // The low half of the item's version answer.
        int version;
        // The item's answer to the count operation, without the terminating NUL for strings; -1
        // means the count is not compared.
        int size;
    };
    // Rows stand in registry order, read left to right, and are matched by index. The order also
    // fixes the offsets in the blob, so moving an item shifts everything behind it.
    const Row rows[] = {
        {"time", false, 0x0f000000, true, 1, 142},       {"ramlogger", true, 0x02000000, false, 1, 10},
        {"flashlogger", true, 0x02000000, false, 1, 10}, {"conslogger", true, 0x02000000, false, 1, 10},
        {"servlogger", false, 0x02000000, false, 1, 144}, {"vlan", false, 0x0000fffe, false, 2, 4865},
        {"protected", false, 0x0000fffe, false, 2, 26},  {"mgmtvlan", false, 0x0000fffe, false, 2, 4},
        {"pvlan", false, 0x0000fffe, false, 2, 100},     {"portconf", false, 0x0000fffe, false, 2, 104},
        {"l2", false, 0x0000fffe, false, 4, 97},         {"mirror", false, 0x0000fffe, false, 1, 9},
        {"rate", false, 0x0000fffe, false, 2, 1073},     {"qos", false, 0x0000fffe, false, 3, 2420},
        {"aging", false, 0x0000fffe, false, 1, 4},       {"trunk", false, 0x0000fffe, false, 1, 120},
        {"sysname", true, 0x0000fffe, false, 1, 255},    {"syslocate", true, 0x0000fffe, false, 1, 255},
        {"syscontact", true, 0x0000fffe, false, 1, 255}, {"macaddr", false, 0xa0000000, true, 1, 0},
        {"et0config", true, 0x40000000, false, 1, 47},   {"et1config", true, 0x40000000, false, 1, 47},
        {"username", true, 0xf0000000, false, 1, 15},    {"password", false, 0xf0000000, false, 2, 16},
        {"ipaccesslist", false, 0xf0000000, false, 2, 128}, {"ipaccessifenabled", false, 0xf0000000, false, 2, 4},
        {"timeout", false, 0xf0000000, false, 1, 4},     {"lacp", false, 0x00ff0000, false, 3, 118},
        {"rstpconf", false, 0x00ff0000, false, 2, 192},  {"mstp", false, 0x00ff0000, false, 1, 9987},
        {"8021xconf", false, 0x00ff0000, false, 1, 27},  {"igmpsnoopconf", false, 0x00ff0000, false, 1, 25},
        {"httpd", true, 0xf0000000, false, 1, 1},        {"snmp", false, 0x00800000, false, 3, 3082},
        {"rmon", true, 0x00ff0000, true, 2, -1},        {"mcast", false, 0x0000fffe, false, 2, 2562},
        {"macguard", false, 0x0000fffe, false, 3, 605},  {"lockport", false, 0x0000fffe, false, 0, 4104},
        {"ipconf", false, 0x0000fffe, false, 1, 2},      {"noneq", false, 0x0000fffe, true, 1, 26},
        {"ingressfilter", true, 0x0000fffe, true, 1, 1}, {"LLDP", false, 0x00ff0000, false, 1, 188},
        {"upnp", false, 0x00ff0000, false, 1, 18},       {"snmp_engineid", false, 0x00800000, true, 1, 1},
        {"mstp_extend", false, 0x00ff0000, false, 1, 1004}, {"STARTUP", true, 0x40000000, false, 2, 144},
        {"dhcprelayinfo", false, 0xf0000000, false, 2, 36}, {"stat", false, 0x0000fffe, true, 1, 0},
        {"tacplus", false, 0x00ff0000, false, 3, 86},    {"ssh", false, 0x02000000, false, 2, 1},
    };
    int n = 0;
    const settings_item_def* defs = settings_item_defs(&n);
    // A different item count must stop the test here, before rows is indexed by n.
    ASSERT_EQ(n, int(sizeof rows / sizeof rows[0]));
    for (int i = 0; i < n; ++i) {
        const Row& r = rows[i];
        EXPECT_STREQ(defs[i].name, r.name) << i;
        EXPECT_EQ(defs[i].is_string != 0, r.str) << r.name;
        EXPECT_EQ(defs[i].groups, r.mask) << r.name;
        EXPECT_EQ(defs[i].no_blob != 0, r.noblob) << r.name;
        // The version answer carries 0x8874 in its upper half: "vlan", at version 2, answers
        // 0x88740002. The cast to unsigned is needed because the top bit makes the int negative.
        EXPECT_EQ(uint32_t(defs[i].func(SERIALIZE_OP_VERSION, nullptr)), 0x88740000u | uint32_t(r.version)) << r.name;
        if (r.size >= 0) {
            EXPECT_EQ(defs[i].func(SERIALIZE_OP_COUNT, nullptr), r.size) << r.name;
        }
    }
}

TEST_F(ProductBoard, FactoryBlobLayout) {
    const uint8_t* blob = board_info.factory_blob;
    ASSERT_NE(blob, nullptr);
    // The first four bytes hold the total length, low byte first, and that length counts these
    // four bytes too. The item data starts at offset 4.
    uint32_t total = blob[0] | blob[1] << 8 | blob[2] << 16 | uint32_t(blob[3]) << 24;
    EXPECT_EQ(total, 32219u);
    // "et0config" at 9771: the 4-byte length plus 9767 bytes for the items from "ramlogger" to
    // "syscontact". A string takes its size plus one for the NUL, and "macaddr" takes nothing
    // because it is not in the blob.
    EXPECT_STREQ(reinterpret_cast<const char*>(blob + 0x262b), "off");
    // "et1config" follows 48 bytes later, 47 characters and the NUL.
    EXPECT_STREQ(reinterpret_cast<const char*>(blob + 0x265b), "192.168.1.254 255.255.255.0 0.0.0.0");
    // "username", another 48 bytes on.
    EXPECT_STREQ(reinterpret_cast<const char*>(blob + 0x268b), "admin");
    EXPECT_STREQ(reinterpret_cast<const char*>(blob + 4), "0x7");  // ramlogger
    // "vlan" at 4 + 3 x 11 + 144: VLAN 1 with user ports 1-26 untagged.
    const uint8_t vlan1[] = {4, 0xfe, 0xff, 0xff, 0x07, 4, 0xfe, 0xff, 0xff, 0x07, 1, 1, 0};
    // Each bitmap is its byte count, 4, then the bytes: fe ff ff 07 sets bits 1-26 and leaves bit
    // 0 clear, as no user port 0 exists.
    EXPECT_EQ(std::memcmp(blob + 181, vlan1, sizeof vlan1), 0);
}

TEST(BootGroups, PassesInOrderAndItemsSelectedByOverlap) {
    // Static so that the lambda can reach it without a capture. It therefore keeps its content
    // between runs and has to be cleared first.
    static std::vector<uint32_t> seen;
    seen.clear();
    app_for_each_boot_group([](uint32_t g) {
        seen.push_back(g);
        return 0;
    });
    // The passes split the protocol mask 0x00ff0000: bit 23 goes in the third pass, bits 16-22 in
    // the fifth.
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x0f000000, 0x0000fffe, 0x00800000, 0xf0000000, 0x007f0000}));
    // How many passes touch an item of each mask.
    struct Case {
        uint32_t mask;
        int passes;
    };
    // 0x00ff0000 meets both 0x00800000 and 0x007f0000 and so counts two passes. 0x40000000 and
    // 0xa0000000 both fall inside 0xf0000000 and count one.
    for (Case c : {Case{0x00ff0000, 2}, Case{0x00800000, 1}, Case{0x02000000, 1}, Case{0x0f000000, 1},
                   Case{0x0000fffe, 1}, Case{0xf0000000, 1}, Case{0x40000000, 1}, Case{0xa0000000, 1}}) {
        int passes = 0;
        // One shared bit is enough; the pass need not cover the whole mask.
        for (uint32_t g : seen) passes += (g & c.mask) ? 1 : 0;
        EXPECT_EQ(passes, c.passes) << std::hex << c.mask;
    }
    // Pass 3 touches the SNMP items and the protocol items; pass 5 the protocol items.
    EXPECT_TRUE(find_item("snmp")->groups & seen[2]);
    EXPECT_TRUE(find_item("LLDP")->groups & seen[2]);
    EXPECT_TRUE(find_item("LLDP")->groups & seen[4]);
    // 0x00800000 and 0x007f0000 share no bit, so the SNMP item is not handled a second time in the
    // last pass.
    EXPECT_FALSE(find_item("snmp")->groups & seen[4]);
    EXPECT_TRUE(find_item("ssh")->groups & seen[0]);
}

// ---- interface items: what is saved is the interface's set-up

class InterfaceItems : public ::testing::Test {
protected:
    void SetUp() override {
        nvram_init();
        log_core_init();
        board_info_fill(board_record_for_class(CHIP_CLASS_BCM5324));
        register_product_items();
    }
    void TearDown() override {
        log_core_destroy();
        board_info_fill(nullptr);
    }
    // Being a member, the simulated board exists before SetUp runs and is still there during
    // TearDown.
    testsupport::TestBoard tb_;
};

TEST_F(InterfaceItems, LoadedTextIsSavedBackNeverAnEmptyAnswer) {
    // Nothing loaded yet: the interface is off.
    nvram_unset("et0config");
    // The save answers 1 and writes the text from the item's own state, so the unset entry comes
    // back as "off".
    ASSERT_EQ(settings_save_item("et0config"), 1);
    EXPECT_STREQ(nvram_get("et0config"), "off");
    // A stored address loads and is saved back over whatever is there.
    nvram_set("et0config", "10.1.2.3 255.255.255.0 10.1.2.1");
    // The version is kept beside the text, under the item's name with "_ver" added. 1 is the
    // version the registry lists for "et0config".
    nvram_set("et0config_ver", "1");
    ASSERT_EQ(settings_load_item("et0config"), 1);
    // Overwrites the stored text, so that the check below can pass only if the save writes what
    // was loaded.
    nvram_set("et0config", "off");
    ASSERT_EQ(settings_save_item("et0config"), 1);
    EXPECT_STREQ(nvram_get("et0config"), "10.1.2.3 255.255.255.0 10.1.2.1");
    // A text that is not a valid set-up is not taken for the saved value.
    nvram_set("et0config", "  ");
    // The load answers 1 for the blank text as well, so its result does not tell whether the text
    // was taken. The set-up loaded earlier stays in force.
    ASSERT_EQ(settings_load_item("et0config"), 1);
    ASSERT_EQ(settings_save_item("et0config"), 1);
    EXPECT_STREQ(nvram_get("et0config"), "10.1.2.3 255.255.255.0 10.1.2.1");
}

// ---- reset button

class ResetButton : public ::testing::Test {
protected:
    void SetUp() override {
        // The poll counter outlives a test, and polls left over from an earlier one would bring
        // the long press forward.
        reset_button_counter_clear();
        nvram_init();
        log_core_init();
        board_info_fill(board_record_for_class(CHIP_CLASS_BCM5324));
    }
    void TearDown() override {
        log_core_destroy();
        board_info_fill(nullptr);
    }
    // The button is on GPIO 6 and active low: pressed drives the input to 0.
    void press(bool down) { tb_.gpio_input(6, !down); }
    testsupport::TestBoard tb_;
};

TEST_F(ResetButton, ShortPressRebootsOnRelease) {
    press(true);
    // Six polls stay well under the 21 that make a long press, so nothing is reported while the
    // button is down.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(reset_button_poll(), RESET_BUTTON_NONE);
    press(false);
    // The release is reported by one poll; the next one is back to none.
    EXPECT_EQ(reset_button_poll(), RESET_BUTTON_RELEASED);
    EXPECT_EQ(reset_button_poll(), RESET_BUTTON_NONE);
    testing::internal::CaptureStdout();
    // Polling only reports the event. The message and the reboot come from this separate call.
    reset_button_act(RESET_BUTTON_RELEASED);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Reset button is pressed, system is going to reboot!\n");
    // The reset is not expected at once: the tick count moves on by two, then the test waits until
    // the board has counted a reset.
    tb_.advance_ticks(2);
    ASSERT_TRUE(testsupport::eventually([&] { return tb_.resets() > 0; }));
    EXPECT_EQ(tb_.resets(), 1);
}

TEST_F(ResetButton, HeldThroughTwentyOnePollsRestoresAndSavesTheDefaults) {
    register_product_items();
    // A value other than the default, so that finding "admin" afterwards proves the entry was
    // rewritten.
    nvram_set("username", "someone");
    press(true);
    // Polls 1 to 20 report nothing; the 21st, just below, reports the long press while the button
    // is still down.
    for (int i = 1; i < RESET_BUTTON_HOLD_POLLS; ++i) EXPECT_EQ(reset_button_poll(), RESET_BUTTON_NONE) << i;
    EXPECT_EQ(reset_button_poll(), RESET_BUTTON_HELD);
    testing::internal::CaptureStdout();
    reset_button_act(RESET_BUTTON_HELD);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Reset button is pressed, system is going to restore default configuration...\n"
              "Restore default configuration completely.\n"
              "Now system is going to reboot ...\n");
    // Saved before the reset: every item with data is in NVRAM.
    ASSERT_NE(nvram_get("username"), nullptr);
    EXPECT_STREQ(nvram_get("username"), "admin");
    EXPECT_NE(nvram_get("vlan"), nullptr);
    // The same text as the factory blob holds for "et1config".
    EXPECT_STREQ(nvram_get("et1config"), "192.168.1.254 255.255.255.0 0.0.0.0");
    tb_.advance_ticks(2);
    ASSERT_TRUE(testsupport::eventually([&] { return tb_.resets() > 0; }));
    EXPECT_EQ(tb_.resets(), 1);
    // The counter starts again after a long press.
    EXPECT_EQ(reset_button_poll(), RESET_BUTTON_NONE);
}

}  // namespace
