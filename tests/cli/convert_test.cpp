// The typed-argument converters on a 26-port board: the edge cases of the
// MAC, IP text and port-list converters and of the port names, as tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/xc.h"
#include "cli/xcmd.h"
#include "core/board_info.h"
#include "managers/uport_map.h"

namespace {

class Converters : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = board_info.uport_count;
        board_info.uport_count = 26;
    }
    void TearDown() override { board_info.uport_count = saved_; }
    int saved_ = 0;
};

int from(int (*fn)(const char*, int, const void*, void*), const std::string& text, void* out = nullptr) {
    static const int node = 0;  // any descriptor: these converters do not read it
    return fn(text.data(), int(text.size()), &node, out);
}

TEST_F(Converters, MacAndIpTexts) {
    struct Case {
        std::string text;
        int mac, ip;
    } cases[] = {
        {"12-34-56-78-9a-BC", 0, 10},
        {"12:34:56:78:9A:BC", 0, 10},
        {"12-34:56-78-9A-BC", 10, 10},  // mixed separators
        {"123456789ABC", 10, 10},
        {"192.168.1.254", 10, 0},
        {"0.0.0.0", 10, 0},
        {"192.168.01.1", 10, 10},
        {"1.2.3", 10, 10},
        {"1.2.3.4.5", 10, 10},
        {"256.1.1.1", 10, 10},
        {"1..2.3", 10, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(from(xc_macaddr_from_string, c.text), c.mac) << c.text;
        EXPECT_EQ(from(xc_ipstr_from_string, c.text), c.ip) << c.text;
    }
    uint8_t mac[6] = {};
    ASSERT_EQ(from(xc_macaddr_from_string, "12-34-56-78-9a-BC", mac), 0);
    const void* node = &mac;
    char* text = nullptr;
    ASSERT_EQ(xc_macaddr_to_string(mac, node, &text), 0);
    EXPECT_STREQ(text, "12:34:56:78:9A:BC");
    xc_text_free(text, node);
    EXPECT_EQ(xc_macaddr_to_string(nullptr, node, &text), 19);
    EXPECT_EQ(xc_macaddr_from_string(nullptr, 0, node, nullptr), 24);
}

TEST_F(Converters, PortListsAndNames) {
    struct Case {
        std::string text;
        int code;
        std::vector<int> ports;
        std::string back;
    } cases[] = {
        {"1-3,g1", 0, {1, 2, 3, 25}, "1-3,g1"},
        {"24-g2", 0, {24, 25, 26}, "24-g2"},
        {"g1-g2", 0, {25, 26}, "g1-g2"},
        {" 1 , 3 - 5 ,", 0, {1, 3, 4, 5}, "1,3-5"},
        {"   ", 0, {}, ""},
        {"5-3", 10, {}, ""},
        {"1-", 10, {}, ""},
        {"1-2-3", 10, {}, ""},
        {"0", 10, {}, ""},
        {"25", 10, {}, ""},
        {"g3", 10, {}, ""},
        {"1,,2", 10, {}, ""},
    };
    static const int node = 0;
    for (const Case& c : cases) {
        upbmp* list = nullptr;
        ASSERT_EQ(from(xc_uportlist_from_string, c.text, &list), c.code) << c.text;
        if (c.code != 0) continue;
        ASSERT_NE(list, nullptr);
        std::vector<int> got;
        for (int p = 1; p <= 26; ++p)
            if (upbmp_test(list, p)) got.push_back(p);
        EXPECT_EQ(got, c.ports) << c.text;
        char* text = nullptr;
        ASSERT_EQ(xc_uportlist_to_string(list, &node, &text), 0);
        EXPECT_STREQ(text, c.back.c_str()) << c.text;
        xc_text_free(text, &node);
        xc_uportlist_free(list, &node);
    }
    struct Name {
        std::string text;
        int port;
    } names[] = {{"24", 24}, {"25", 0}, {"g2", 26}, {"g1", 25}, {"05", 0}, {"0", 0}, {"", 0}, {"7", 7}};
    for (const Name& n : names) EXPECT_EQ(xc_uport_from_string(n.text.c_str()), n.port) << n.text;
    char buf[8];
    EXPECT_EQ(xc_uport_to_string(0, buf), -1);
    EXPECT_EQ(xc_uport_to_string(27, buf), -1);
    ASSERT_EQ(xc_uport_to_string(26, buf), 1);
    EXPECT_STREQ(buf, "g2");
}

}  // namespace

// A secret written out reads back as itself: a plain word as it is, any
// other (blanks, quotes, a backslash, a control byte, a leading quote)
// quoted; a key that takes the rest of the line reads blanks as typed.
TEST(SecretConverter, EveryKeyReadsBackFromItsTextAndTypedFormsKeepTheirMeaning) {
    struct Case {
        std::string value, text;
    } cases[] = {
        {"s3cret", "s3cret"},
        {"Another-Pass-2 with blanks", "\"Another-Pass-2 with blanks\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"tab\there\x01", "\"tab\\x09here\\x01\""},
        {"\"x", "\"\\\"x\""},
        {"\"\"", "\"\""},  // the TACACS+ word for an empty key
    };
    const int node = 0;
    for (const Case& c : cases) {
        char* text = nullptr;
        ASSERT_EQ(xcmd_conv_secret.to_string(c.value.c_str(), &node, &text), 0) << c.value;
        EXPECT_EQ(std::string(text), c.text);
        char* back = nullptr;
        ASSERT_EQ(xcmd_conv_secret.from_string(text, int(std::strlen(text)), &node, &back), 0) << c.text;
        EXPECT_EQ(std::string(back), c.value);
        xcmd_conv_secret.free_text(text, &node);
        xcmd_conv_secret.free_value(back, &node);
    }
    // As typed to the end of the line, and a quote that does not close.
    for (const std::string typed : {"Another-Pass-2 with blanks", "\"not closed"}) {
        char* value = nullptr;
        ASSERT_EQ(xcmd_conv_secret.from_string(typed.data(), int(typed.size()), &node, &value), 0) << typed;
        EXPECT_EQ(std::string(value), typed);
        xcmd_conv_secret.free_value(value, &node);
    }
}
