// The settings manager's tables and text helpers and the provider's
// port-list and MAC helpers, without the agent thread (what they queue for
// the agent is not run here).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/board_info.h"
#include "snmp/snmp.h"
#include "snmp/snmp_prov.h"

namespace {

// Two notations are accepted: six groups of one or two hex digits with ':' or '-' between them,
// mixed at will, or a 0x number filled in from the right. So "0X123" gives 00 00 00 00 01 23.
// Thirteen digits after 0x, a three-digit group, a fifth or seventh group, trailing text and
// twelve bare digits all answer -1.
TEST(SnmpMgrText, MacAddressTexts) {
    struct {
        const char* text;
        int rc;
        std::vector<uint8_t> mac;
    } cases[] = {
        {"0:1:2:3:4:5", 0, {0, 1, 2, 3, 4, 5}},
        {"00-11-22-33-44-55", 0, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"00-11:22-33:44-55", 0, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"0x1234", 0, {0, 0, 0, 0, 0x12, 0x34}},
        {"0X123", 0, {0, 0, 0, 0, 0x01, 0x23}},
        {"0x1234567890abc", -1, {}},
        {"0:1:2:3:4:5:6", -1, {}},
        {"0:1:2:3:4", -1, {}},
        {"0:1:2:3:4:5x", -1, {}},
        {"001:1:2:3:4:5", -1, {}},
        {"112233445566", -1, {}},
        {"", -1, {}},
    };
    for (const auto& c : cases) {
        // Preset to 9 so that a leading octet the parser fails to zero shows up in the 0x cases.
        uint8_t mac[6] = {9, 9, 9, 9, 9, 9};
        EXPECT_EQ(snmpmgr_macaddr_parse(c.text, mac), c.rc) << c.text;
        if (c.rc == 0) {
            EXPECT_EQ(std::vector<uint8_t>(mac, mac + 6), c.mac) << c.text;
        }
    }
    EXPECT_EQ(snmpmgr_hex_string_check(""), -1);
    EXPECT_EQ(snmpmgr_hex_string_check("0aF9"), 0);
    EXPECT_EQ(snmpmgr_hex_string_check("0ag"), -1);
    // Twelve digits for six octets plus the NUL that EXPECT_STREQ relies on.
    char hex[13];
    const uint8_t bytes[6] = {0x00, 0x11, 0xab, 0xcd, 0xef, 0xff};
    snmpmgr_bytes_to_hex(hex, bytes, 6);
    EXPECT_STREQ(hex, "0011abcdefff");
}

// Deleting moves later records down with their numbers kept by place; the
// eleventh record is refused.
TEST(SnmpMgrTables, DeleteRenumbersAndTheEleventhIsRefused) {
    // The tables are shared by the whole process. The count of 2 further down (three added, one
    // deleted) holds only from a table without users.
    snmpmgr_defaults_set();
    for (const char* name : {"a", "b", "c"}) {
        snmpmgr_user_entry u{};
        std::snprintf(u.name, sizeof u.name, "%s", name);
        int i = -1;
        ASSERT_EQ(snmpmgr_user_add(u, &i), 0);
    }
    // Deletion takes the record's number, counted from 1, while snmpmgr_user_get takes its place,
    // counted from 0. Deleting 1 removes "a", and place 0 then reads "b" with number 1.
    ASSERT_EQ(snmpmgr_user_delete(1), 0);
    EXPECT_EQ(snmpmgr_tables()->user_count, 2u);
    snmpmgr_user_entry e{};
    ASSERT_EQ(snmpmgr_user_get(0, &e), 0);
    EXPECT_STREQ(e.name, "b");
    EXPECT_EQ(e.number, 1u);
    ASSERT_EQ(snmpmgr_user_get(1, &e), 0);
    EXPECT_STREQ(e.name, "c");
    EXPECT_EQ(e.number, 2u);
    // A place past the last record still answers 0, with an empty name, so the result code alone
    // doesn't tell whether a record is there.
    ASSERT_EQ(snmpmgr_user_get(2, &e), 0);
    EXPECT_STREQ(e.name, "");
    // The sense is inverted: -1 means the entry exists, 0 that it doesn't.
    EXPECT_EQ(snmpmgr_entry_exists(SNMPMGR_KIND_USER, "c", nullptr), -1);
    EXPECT_EQ(snmpmgr_entry_exists(SNMPMGR_KIND_USER, "a", nullptr), 0);

    for (int k = 0; k < SNMPMGR_ROWS; ++k) {
        snmpmgr_trap_entry t{};
        ASSERT_GT(std::snprintf(t.host, sizeof t.host, "10.0.0.%d", k + 1), 0);
        int i = -1;
        ASSERT_EQ(snmpmgr_trap_add(t, &i), 0);
        EXPECT_EQ(i, k);
    }
    snmpmgr_trap_entry extra{};
    int i = -1;
    EXPECT_EQ(snmpmgr_trap_add(extra, &i), -1);
    EXPECT_EQ(snmpmgr_tables()->trap_count, uint32_t(SNMPMGR_ROWS));
    EXPECT_EQ(snmpmgr_entry_exists(SNMPMGR_KIND_TRAP, "", "10.0.0.3"), -1);
    EXPECT_EQ(snmpmgr_entry_exists(SNMPMGR_KIND_TRAP, "x", "10.0.0.3"), 0);
}

// Texts of the records are read bounded by their fields: a full field
// without its NUL reads cut, never past it.
TEST(SnmpMgrTables, FullFieldsReadBounded) {
    snmpmgr_defaults_set();
    uint8_t* rec = snmpmgr_tables()->users[0];
    // Writes the raw record behind the API's back, leaving no NUL in any field. The engine ID
    // length read from it must still fit the array.
    std::memset(rec, 'x', SNMPMGR_USER_SIZE);
    snmpmgr_user_entry u{};
    ASSERT_EQ(snmpmgr_user_get(0, &u), 0);
    EXPECT_EQ(std::strlen(u.name), sizeof u.name - 1);
    EXPECT_EQ(std::strlen(u.phrase), sizeof u.phrase - 1);
    EXPECT_LE(u.engineid_len, sizeof u.engineid);
}

TEST(SnmpProvPortList, BitsAndTheLastPartlyUsedOctet) {
    board_info.uport_count = 26;
    uint8_t list[4] = {};
    // Ports count from 0, with port p in octet p / 8 at bit 0x80 >> p % 8. Ports 24 and 25 give
    // 0x80 | 0x40 = 0xC0 in octet 3.
    for (int p : {0, 8, 24, 25}) snmpprov_portlist_set(list, p);
    EXPECT_EQ(std::vector<uint8_t>(list, list + 4), (std::vector<uint8_t>{0x80, 0x80, 0x00, 0xc0}));
    EXPECT_EQ(snmpglue_portlist_next_set(list, 0, 26), 0);
    EXPECT_EQ(snmpglue_portlist_next_set(list, 1, 26), 8);
    // The start is included and the end is not: 25 finds itself, while 26 of 26 and the empty
    // range 5 to 5 answer -1.
    EXPECT_EQ(snmpglue_portlist_next_set(list, 9, 26), 24);
    EXPECT_EQ(snmpglue_portlist_next_set(list, 25, 26), 25);
    EXPECT_EQ(snmpglue_portlist_next_set(list, 26, 26), -1);
    EXPECT_EQ(snmpglue_portlist_next_set(list, 5, 5), -1);
    // Mirrors the bits inside each octet and keeps the octets in place, so 0xC0 becomes 0x03.
    // snmpprov_bit_next_set counts from the low bit and therefore finds the same ports in the
    // mirrored list.
    snmpprov_portlist_reverse(list);
    EXPECT_EQ(std::vector<uint8_t>(list, list + 4), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0x03}));
    EXPECT_EQ(snmpprov_bit_next_set(list, 0, 26), 0);
    EXPECT_EQ(snmpprov_bit_next_set(list, 9, 26), 24);
}

}  // namespace
