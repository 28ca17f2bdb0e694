// The local account: user name limits, the salted password hash in the
// "password" item, and the login decision on console and network.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>

#include "core/settings_holders.h"
#include "netservices/login.h"
#include "netservices/tacacs.h"
#include "tests/core/log_capture.h"
#include "tests/netservices/item_access.h"

namespace {

using nettest::load_item;
using nettest::save_item;

// Derives the expected digest directly with OpenSSL (10000 rounds of HMAC-SHA-256), so the tests
// don't compare the login code with itself. The salt pointer must have LOGIN_SALT_LEN readable
// bytes; callers pass the start of a password image, where the salt lies.
std::vector<uint8_t> pbkdf2(const std::string& pw, const uint8_t* salt) {
    std::vector<uint8_t> d(LOGIN_DIGEST_LEN);
    PKCS5_PBKDF2_HMAC(pw.data(), int(pw.size()), salt, LOGIN_SALT_LEN, 10000, EVP_sha256(), int(d.size()),
                      d.data());
    return d;
}

TEST(LoginStore, NamesAndPasswordsTakeAtMost15Characters) {
    struct Case {
        const char* text;
        int answer;
    };
    // The boundary pair is 15 letters (taken) and 16 letters (refused). Null is refused but the
    // empty text is valid. The empty case stands last on purpose: it leaves the stored name empty,
    // which the read after the loop expects.
    const Case cases[] = {{"operator", 1}, {"abcdefghijklmno", 1}, {"abcdefghijklmnop", 0}, {nullptr, 0}, {"", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(net_util_username_set(c.text), c.answer) << (c.text ? c.text : "null");
        EXPECT_EQ(net_util_password_set(c.text), c.answer) << (c.text ? c.text : "null");
    }
    char buf[16];
    ASSERT_EQ(net_util_username_get(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "");
    ASSERT_EQ(net_util_username_set("admin"), 1);
    EXPECT_EQ(net_util_username_get(buf, 5), 0);  // "admin" does not fit 5 bytes
    // Five letters and the terminator make 6 bytes, the smallest buffer that holds "admin".
    EXPECT_EQ(net_util_username_get(buf, 6), 1);
    EXPECT_EQ(net_util_username_get(nullptr, 6), 0);
}

TEST(LoginStore, PasswordItemHoldsOnlyASaltedHash) {
    const std::string pw = "Secr3t!pass";
    ASSERT_EQ(net_util_password_set(pw.c_str()), 1);
    // save_item returns a copy, so this image survives the second save, which clears the shared
    // medium.
    std::vector<uint8_t> first = save_item(password_serializer);
    ASSERT_EQ(first.size(), size_t(LOGIN_PASSWORD_IMAGE));
    EXPECT_EQ(password_serializer(SERIALIZE_OP_VERSION, nullptr), int(0x88740002));
    // The digest part is PBKDF2 of the password under the stored salt, and
    // no run of three password characters appears in the image.
    std::vector<uint8_t> digest(first.begin() + LOGIN_SALT_LEN, first.end());
    EXPECT_EQ(digest, pbkdf2(pw, first.data()));
    // Slides a three-character window over the 11-character password: i runs from 0 to 8, from
    // "Sec" to "ass". Plain text stored even in part would be found.
    for (size_t i = 0; i + 3 <= pw.size(); ++i)
        EXPECT_EQ(std::search(first.begin(), first.end(), pw.begin() + long(i), pw.begin() + long(i) + 3), first.end());
    // The same password set again gets a new salt.
    ASSERT_EQ(net_util_password_set(pw.c_str()), 1);
    std::vector<uint8_t> second = save_item(password_serializer);
    EXPECT_NE(first, second);
    // Differing images alone could come from the digest part; comparing the leading salt bytes
    // shows that the salt itself was renewed.
    EXPECT_NE(std::vector<uint8_t>(first.begin(), first.begin() + LOGIN_SALT_LEN),
              std::vector<uint8_t>(second.begin(), second.begin() + LOGIN_SALT_LEN));
    // A loaded image checks as the password it was made from.
    ASSERT_EQ(net_util_password_set("other"), 1);
    // The load has to replace "other", set just before; that is why "other" is also among the
    // wrong passwords below. A successful load answers with the image's size.
    ASSERT_EQ(load_item(password_serializer, first), LOGIN_PASSWORD_IMAGE);
    EXPECT_EQ(net_util_password_check(pw.c_str()), 1);
    // Near misses: nothing at all, another case, one character short, one too many, the password
    // replaced by the load, and a trailing newline that must not be stripped.
    for (const char* wrong : {"", "secr3t!pass", "Secr3t!pas", "Secr3t!passs", "other", "Secr3t!pass\n"})
        EXPECT_EQ(net_util_password_check(wrong), 0) << wrong;
    EXPECT_EQ(net_util_password_is_empty(), 0);
}

// Sets no name or password of its own, so it needs an account that nothing in the process has
// changed yet.
TEST(LoginStore, FactoryPasswordIsTheHashOfTheEmptyOne) {
    uint8_t image[LOGIN_PASSWORD_IMAGE];
    login_password_factory_image(image);
    EXPECT_EQ(std::vector<uint8_t>(image + LOGIN_SALT_LEN, image + LOGIN_PASSWORD_IMAGE), pbkdf2("", image));
    // Until an item is loaded the account is "admin" with that password.
    char user[16];
    ASSERT_EQ(net_util_username_get(user, sizeof user), 1);
    EXPECT_STREQ(user, "admin");
    EXPECT_EQ(net_util_password_is_empty(), 1);
    // Byte equality covers the salt too: the factory image carries the same salt as the account in
    // use, not a fresh one per call.
    EXPECT_EQ(save_item(password_serializer), std::vector<uint8_t>(image, image + LOGIN_PASSWORD_IMAGE));
}

TEST(LoginDecision, EmptyPasswordOpensTheConsoleOnly) {
    logtest::Capture log;
    // With the settings not in force every login is rejected, which would hide the password rules
    // tested here.
    login_settings_in_force_set(1);
    struct Case {
        int channel;
        int answer;
    };
    // The answers apply to the first loop only, while the password is still empty; nothing here
    // empties it first. The second loop reuses just the channels.
    const Case empty[] = {{LOGIN_CHANNEL_CONSOLE, LOGIN_SET_PASSWORD},
                          {LOGIN_CHANNEL_TELNET, LOGIN_REJECTED},
                          {LOGIN_CHANNEL_SSH, LOGIN_REJECTED},
                          {LOGIN_CHANNEL_WEB, LOGIN_REJECTED}};
    for (const Case& c : empty) EXPECT_EQ(net_util_login_check("admin", "", c.channel), c.answer) << c.channel;
    ASSERT_EQ(net_util_password_set("n3w"), 1);
    for (const Case& c : empty) {
        EXPECT_EQ(net_util_login_check("admin", "n3w", c.channel), LOGIN_ACCEPTED) << c.channel;
        // Once a password is set, the console loses its exception and rejects an empty one like
        // the network channels.
        EXPECT_EQ(net_util_login_check("admin", "", c.channel), LOGIN_REJECTED) << c.channel;
        EXPECT_EQ(net_util_login_check("Admin", "n3w", c.channel), LOGIN_REJECTED) << c.channel;
    }
    EXPECT_EQ(net_util_login_check(nullptr, "n3w", LOGIN_CHANNEL_CONSOLE), LOGIN_REJECTED);
}

TEST(LoginDecision, ModesWithoutAnyServer) {
    logtest::Capture log;
    login_settings_in_force_set(1);
    ASSERT_EQ(net_util_password_set("pw1"), 1);
    struct Case {
        uint8_t mode;
        int answer;
        bool fallback_logged;
    };
    // The password is right in all three modes, so only the mode decides. With no server to
    // answer, TACACS_MODE_ONLY rejects, while TACACS_MODE_FIRST turns to the local account and
    // logs that it did.
    const Case cases[] = {{TACACS_MODE_LOCAL, LOGIN_ACCEPTED, false},
                          {TACACS_MODE_ONLY, LOGIN_REJECTED, false},
                          {TACACS_MODE_FIRST, LOGIN_ACCEPTED, true}};
    for (const Case& c : cases) {
        // Without this, a line logged under one mode would count for the next.
        log.records.clear();
        tacacs_auth_mode_set(c.mode);
        EXPECT_EQ(net_util_login_check("admin", "pw1", LOGIN_CHANNEL_TELNET), c.answer) << int(c.mode);
        bool logged = std::any_of(log.records.begin(), log.records.end(), [](const logtest::Record& r) {
            return r.text.find("local account") != std::string::npos;
        });
        EXPECT_EQ(logged, c.fallback_logged) << int(c.mode);
    }
    // The mode outlives the test; left at another value it would change how later logins are
    // decided.
    tacacs_auth_mode_set(TACACS_MODE_LOCAL);
}

// Matches any part of a record's text, so a caller can leave out the channel name to cover all
// channels at once.
bool logged(const logtest::Capture& log, const std::string& text) {
    return std::any_of(log.records.begin(), log.records.end(),
                       [&](const logtest::Record& r) { return r.text.find(text) != std::string::npos; });
}

// Until the saved settings are in force no channel takes a login, however
// right the password; after that the access list decides for every network
// channel alike, and each refusal names the address.
TEST(LoginDecision, NothingUntilTheSettingsAreInForceThenTheAccessListForEveryChannel) {
    logtest::Capture log;
    ASSERT_EQ(net_util_password_set("pw2"), 1);
    const uint32_t listed = inet_addr("10.0.0.5"), other = inet_addr("10.0.0.6");
    const int channels[] = {LOGIN_CHANNEL_CONSOLE, LOGIN_CHANNEL_TELNET, LOGIN_CHANNEL_SSH, LOGIN_CHANNEL_WEB};
    login_settings_in_force_set(0);
    for (int ch : channels) {
        EXPECT_EQ(net_util_login_check("admin", "pw2", ch), LOGIN_REJECTED) << ch;
        EXPECT_EQ(net_util_login_admitted(listed, ch), LOGIN_NOT_IN_FORCE) << ch;
    }
    EXPECT_TRUE(logged(log, "Telnet login from 10.0.0.5 refused: the saved settings are not in force yet"));
    login_settings_in_force_set(1);
    login_settings_in_force_wait();  // open: returns at once

    // The list is an array of 16-byte text slots; the zero fill leaves the slots after the first
    // empty.
    char list[IPACCESS_LIST_SIZE] = {};
    std::snprintf(list, 16, "10.0.0.5");
    ASSERT_EQ(ipaccess_list_set(list), 1);
    struct Case {
        uint32_t on;
        uint32_t client;
        int answer;
    };
    // Switched off, the list admits even an unlisted address; switched on, it admits the listed
    // one and refuses the other, on the console channel as well.
    const Case cases[] = {{0, other, LOGIN_ADMITTED}, {1, listed, LOGIN_ADMITTED}, {1, other, LOGIN_NOT_LISTED}};
    for (const Case& c : cases) {
        ASSERT_EQ(ipaccess_enable_set(c.on), 1);
        for (int ch : channels) {
            EXPECT_EQ(net_util_login_admitted(c.client, ch), c.answer) << c.on << " " << ch;
            // Stays accepted even where the address is refused: this check is given no address, so
            // admission has to be asked separately.
            EXPECT_EQ(net_util_login_check("admin", "pw2", ch), LOGIN_ACCEPTED) << ch;
        }
    }
    for (const char* ch : {"Telnet", "SSH", "Web"})
        EXPECT_TRUE(logged(log, std::string(ch) + " login from 10.0.0.6 refused: the address is not in the management access list")) << ch;
    EXPECT_FALSE(logged(log, "login from 10.0.0.5 refused: the address"));
    ipaccess_enable_set(0);
}

// A list saved by earlier firmware with entries that are no address: they
// are dropped as the settings come into force, and a list left empty is
// off, so that it shuts no one out.
TEST(LoginDecision, EntriesThatAreNoAddressAreDroppedAsTheSettingsComeIntoForce) {
    logtest::Capture log;
    struct Case {
        std::vector<std::string> saved;  // slot by slot
        uint32_t on;
        std::vector<std::string> kept;
        uint32_t on_after;
    };
    const Case cases[] = {
        {{"not-an-ip"}, 1, {}, 0},
        {{"not-an-ip", "10.0.0.5"}, 1, {"10.0.0.5"}, 1},
        {{"", "10.0.0.5", "010.0.0.5", "1.2.3.4"}, 1, {"10.0.0.5", "1.2.3.4"}, 1},
        {{"10.0.0.5", "1234567890123456"}, 0, {"10.0.0.5"}, 0},
        {{"10.0.0.5", "10.0.0.6"}, 1, {"10.0.0.5", "10.0.0.6"}, 1},
    };
    for (const Case& c : cases) {
        char list[IPACCESS_LIST_SIZE] = {};
        // Copies raw bytes rather than formatting, so that a 16-character entry reaches the slot
        // unterminated.
        for (size_t i = 0; i < c.saved.size(); ++i)
            std::memcpy(list + 16 * i, c.saved[i].data(), std::min<size_t>(16, c.saved[i].size()));
        ASSERT_EQ(ipaccess_list_set(list), 1);
        ASSERT_EQ(ipaccess_enable_set(c.on), 1);
        // The bad entries were accepted by ipaccess_list_set and are dropped by this call. It
        // works on every call with 1, not just on a change from 0, since the loop never resets it.
        login_settings_in_force_set(1);
        char got[IPACCESS_LIST_SIZE] = {};
        ipaccess_list_get(got);
        char want[IPACCESS_LIST_SIZE] = {};
        for (size_t i = 0; i < c.kept.size(); ++i) std::memcpy(want + 16 * i, c.kept[i].data(), c.kept[i].size());
        EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << c.saved.size() << " " << got;
        uint32_t on = 0;
        ipaccess_enable_get(&on);
        EXPECT_EQ(on, c.on_after) << got;
        EXPECT_EQ(net_util_login_admitted(inet_addr("10.0.0.5"), LOGIN_CHANNEL_WEB), LOGIN_ADMITTED) << got;
    }
    // Log entries count from 1, so slot 0 is reported as entry 1.
    EXPECT_TRUE(logged(log, "Management access list: saved entry 1 is no IP address and is dropped"));
    EXPECT_TRUE(logged(log, "Management access list: no address left, the list is off"));
    ipaccess_enable_set(0);
}

}  // namespace
