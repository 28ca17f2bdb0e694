// The LLDP pages' field formatters on records as a neighbour can make them:
// the texts the pages must show, and lengths that lie about their data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "web/web_lldp.h"

namespace {

// Expects the code to be known, so a code that must be refused has to be tested by a direct call.
// A smaller room can be passed, but not more than the local buffer holds.
std::string system_field(uint16_t code, const LldpMsapSystemData& d, size_t room = LLDP_WEB_TEXT_SIZE) {
    char out[LLDP_WEB_TEXT_SIZE];
    EXPECT_TRUE(lldp_web_system_field(code, d, out, room));
    return out;
}

// A plain valid record: a MAC address as chassis ID and an interface name as port ID. The rest is
// zero, so texts are empty until a test sets them.
LldpMsapSystemData neighbour() {
    LldpMsapSystemData d{};
    d.ChassisIdSubtype = 4;
    const uint8_t mac[6] = {0x00, 0x1c, 0xf0, 0x0a, 0x0b, 0x0c};
    std::memcpy(d.ChassisId, mac, 6);
    d.PortIdSubtype = 5;
    std::strcpy(reinterpret_cast<char*>(d.PortId), "eth0");
    return d;
}

TEST(LldpWebFormat, IdsByTheirSubtype) {
    struct Case {
        uint8_t chassis_subtype;
        // Built with an explicit length where the bytes contain zeros; from a plain literal the
        // MAC address would end before its first byte.
        std::string chassis_id;  // bytes
        uint16_t code;
        const char* want;
    } cases[] = {
        {4, std::string("\x00\x1c\xf0\x0a\x0b\x0c", 6), 0x0d, "0:1c:f0:a:b:c"},  // no leading zeros
        {4, "", 0x0c, "MAC"},
        {5, std::string("\x01\xc0\xa8\x01\x02", 5), 0x0d, "192.168.1.2"},  // after the IPv4 family octet
        {7, "rack<1>&\"x\"", 0x0d, "rack&lt;1&gt;&amp;&quot;x&quot;"},
        {1, "", 0x0c, "Chassis Component"},
        {7, "", 0x0c, "Locally assigned"},
        {0, "abc", 0x0c, "Reserved"},
        {0, "abc", 0x0d, "Reserved"},
        {8, "abc", 0x0d, "Reserved"},
        {6, "", 0x0d, ""},  // a zero-length ID prints empty
    };
    for (const Case& c : cases) {
        LldpMsapSystemData d = neighbour();
        d.ChassisIdSubtype = c.chassis_subtype;
        // The record comes with a MAC address in this array. Without clearing it, the bytes behind
        // a shorter ID such as "abc" would remain and be taken as part of it.
        std::memset(d.ChassisId, 0, sizeof d.ChassisId);
        std::memcpy(d.ChassisId, c.chassis_id.data(), c.chassis_id.size());
        EXPECT_EQ(system_field(c.code, d), c.want) << int(c.chassis_subtype) << " code " << c.code;
    }
    LldpMsapSystemData d = neighbour();
    EXPECT_EQ(system_field(0x0e, d), "Interface Name");
    EXPECT_EQ(system_field(0x0f, d), "eth0");
    // Port subtypes are numbered apart from chassis subtypes: a MAC address is 3 here but 4 for a
    // chassis. The ID is copied with memcpy because its second byte is zero.
    d.PortIdSubtype = 3;
    std::memcpy(d.PortId, "\x02\x00\x0a\x0b\x0c\x19", 6);
    EXPECT_EQ(system_field(0x0f, d), "2:0:a:b:c:19");
    d.PortIdSubtype = 6;
    EXPECT_EQ(system_field(0x0e, d), "Agent Circuit ID");
}

// An ID that fills its whole array has no terminator: the text stops at
// the array's end.
TEST(LldpWebFormat, AnIdWithoutTerminatorStopsAtItsArray) {
    LldpMsapSystemData d = neighbour();
    d.PortIdSubtype = 7;
    std::memset(d.PortId, 'p', sizeof d.PortId);
    std::memset(&d.TTL, 'X', sizeof d.TTL);  // the bytes after it are no part of it
    EXPECT_EQ(system_field(0x0f, d), std::string(LLDP_ID_LEN, 'p'));
    // Escaped, 255 quotes do not fit 1,024 bytes: cut after a whole escape.
    std::memset(d.PortId, '"', sizeof d.PortId);
    const std::string quotes = system_field(0x0f, d);
    // Each quote becomes 6 characters. 170 of them make 1,020; one more would need 1,026, and only
    // 1,023 fit beside the terminator.
    EXPECT_EQ(quotes.size(), 1020u);
    EXPECT_EQ(quotes.substr(quotes.size() - 6), "&quot;");
}

// Codes 0x10 to 0x12 are the port description, system name and system description, and 0x13 and
// 0x14 the supported and enabled capabilities. Text from the neighbour must come out escaped,
// since it goes into a page.
TEST(LldpWebFormat, TextsAndCapabilities) {
    LldpMsapSystemData d = neighbour();
    EXPECT_EQ(system_field(0x10, d), "N/A");  // empty texts
    EXPECT_EQ(system_field(0x11, d), "N/A");
    std::strcpy(d.SysName, "<b>bold</b>");
    std::strcpy(d.SysDesc, "it's <script>alert(1)</script>");
    EXPECT_EQ(system_field(0x11, d), "&lt;b&gt;bold&lt;/b&gt;");
    EXPECT_EQ(system_field(0x12, d), "it&#39;s &lt;script&gt;alert(1)&lt;/script&gt;");
    std::memset(d.PortDesc, 'd', sizeof d.PortDesc);  // unterminated
    EXPECT_EQ(system_field(0x10, d), std::string(LLDP_TEXT_LEN, 'd'));
    struct {
        uint16_t mask;
        // Names follow the bits from the lowest up: 0x14 is bits 2 and 4, Bridge and Router. Bits
        // 8 to 15 have no name, so a mask of only those prints like an empty one.
        const char* want;
    } caps[] = {{0x14, "Bridge, Router"},
                {0, "N/A"},
                {0x01, "Other"},
                {0xff, "Other, Repeater, Bridge, WLAN Access Point, Router, Telephone, DOCSIS cable device, Station Only"},
                {0xff00, "N/A"}};
    for (const auto& c : caps) {
        d.SysCapSupported = d.SysCapEnabled = c.mask;
        EXPECT_EQ(system_field(0x13, d), c.want) << c.mask;
        EXPECT_EQ(system_field(0x14, d), c.want) << c.mask;
    }
    char out[8];
    // 0x15 is the first code of the management address fields, so the system formatter must report
    // it as not its own.
    EXPECT_FALSE(lldp_web_system_field(0x15, d, out, sizeof out));
}

TEST(LldpWebFormat, ManagementAddressesTakeTheirLengthsOnlyWithinTheirArrays) {
    uint8_t address[31];
    for (int i = 0; i < 31; ++i) address[i] = uint8_t(i + 1);
    struct {
        uint8_t addr_len, oid_len;
        uint16_t code;
        const char* want;
    } cases[] = {
        {5, 0, 0x16, "1.2.3.4"},
        {1, 0, 0x16, ""},  // the subtype byte alone
        {0, 0, 0x16, ""},  // a length of 0 prints empty
        {255, 0, 0x16,
         "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29.30.31"},
        {5, 0, 0x19, ""},
        {5, 3, 0x19, "43.6.1"},
        {5, 0, 0x15, "1"},
        {5, 0, 0x17, "2"},
        {5, 0, 0x18, "7"},
    };
    for (const auto& c : cases) {
        LldpManAddrInfo info{};
        info.AddrStrLen = c.addr_len;
        info.IfSubtype = 2;
        info.IfNumber = 7;
        info.OidLen = c.oid_len;
        info.Oid[0] = 43, info.Oid[1] = 6, info.Oid[2] = 1;
        char out[LLDP_WEB_TEXT_SIZE];
        ASSERT_TRUE(lldp_web_mgmt_field(c.code, 1, address, info, out, sizeof out));
        EXPECT_EQ(std::string(out), c.want) << int(c.addr_len) << " code " << c.code;
    }
    LldpManAddrInfo info{};
    info.OidLen = 255;  // beyond the 128 bytes of the OID
    std::memset(info.Oid, 9, sizeof info.Oid);
    char out[LLDP_WEB_TEXT_SIZE];
    ASSERT_TRUE(lldp_web_mgmt_field(0x19, 1, address, info, out, sizeof out));
    // 128 single digits with 127 dots between them make 255 characters, so the claimed length of
    // 255 was cut to the array.
    EXPECT_EQ(std::string(out).size(), size_t(2 * LLDP_OID_LEN - 1));
}

// In 0x24, bit 0 selects PSE or PD and bit 1 says supported; 0x0f adds enabled and pair control.
// In 0x21 and 0x27 the second bit counts only when the first is set, so 0x02 still prints Not
// Supported.
TEST(LldpWebFormat, Dot3Fields) {
    struct {
        uint16_t code;
        uint8_t byte;
        const char* want;
    } cases[] = {
        {0x24, 0x03, "PSE device: PSE Power is Supported, Pair selection can not be controlled"},
        {0x24, 0x0f, "PSE device: PSE Power is Supported and Enabled, Pair selection can be controlled"},
        {0x24, 0x00, "PD device: PSE Power is Not Supported, Pair selection can not be controlled"},
        {0x21, 0x00, "Not Supported"},
        {0x21, 0x02, "Not Supported"},
        {0x21, 0x01, "Supported"},
        {0x21, 0x03, "Supported And Enabled"},
        {0x27, 0x00, "Cannot be Aggregated"},
        {0x27, 0x01, "Can be Aggregated but currently not in aggregation"},
        {0x27, 0x03, "Can be Aggregated and currently in aggregation"},
    };
    for (const auto& c : cases) {
        Lldp8023Set d{};
        // The code picks which of the three fields is read, so one byte can be put into all of
        // them.
        d.AutoNeg = d.MdiPowerSupport = d.AggStatus = c.byte;
        char out[LLDP_WEB_TEXT_SIZE];
        ASSERT_TRUE(lldp_web_dot3_field(c.code, d, out, sizeof out));
        EXPECT_EQ(std::string(out), c.want) << c.code << " " << int(c.byte);
    }
}

TEST(LldpWebFormat, UnknownTlvValuesAreCutAtTheTextBuffer) {
    char out[LLDP_WEB_TEXT_SIZE];
    const uint8_t two[] = {0x01, 0x0a};
    // The fourth argument is the length the neighbour claimed and the fifth the size of the
    // buffer; the smaller one limits what is read. Code 0x40 prints the value bytes, 0x3f the type
    // in hex, so 100 gives 0x64.
    ASSERT_TRUE(lldp_web_unknown_field(0x40, 9, two, 2, sizeof two, out, sizeof out));
    EXPECT_EQ(std::string(out), "0x1 0xa ");
    ASSERT_TRUE(lldp_web_unknown_field(0x3f, 100, two, 2, sizeof two, out, sizeof out));
    EXPECT_EQ(std::string(out), "0x64");
    ASSERT_TRUE(lldp_web_unknown_field(0x40, 9, two, 0, sizeof two, out, sizeof out));
    EXPECT_EQ(std::string(out), "");
    // 511 bytes of up to five characters each: cut after the last whole
    // byte that fits the 1,024 bytes.
    uint8_t value[511];
    for (size_t i = 0; i < sizeof value; ++i) value[i] = uint8_t(i);
    ASSERT_TRUE(lldp_web_unknown_field(0x40, 9, value, 511, sizeof value, out, sizeof out));
    const std::string text(out);
    EXPECT_LT(text.size(), sizeof out);
    // The first 16 bytes take 4 characters each and the following ones 5. That is 64 + 191 * 5 =
    // 1,019 characters; another byte would make 1,024 and leave no place for the terminator.
    EXPECT_GT(text.size(), sizeof out - 6);
    EXPECT_EQ(text.substr(0, 12), "0x0 0x1 0x2 ");
    EXPECT_EQ(text.back(), ' ');
    // A length beyond the value's buffer reads only the buffer.
    ASSERT_TRUE(lldp_web_unknown_field(0x40, 9, two, 600, sizeof two, out, sizeof out));
    EXPECT_EQ(std::string(out), "0x1 0xa ");
}

TEST(LldpWebFormat, MedAndPolicyFields) {
    lldp_web_med m{};
    char out[LLDP_WEB_TEXT_SIZE];
    // Captures by reference, so each call formats m as it stands at that moment and overwrites
    // out.
    auto med = [&](uint16_t code) {
        EXPECT_TRUE(lldp_web_med_field(code, m, out, sizeof out));
        return std::string(out);
    };
    // With the have_ flags all false, each MED code prints N/A whatever the zeroed values would
    // mean.
    for (uint16_t code = 0x2a; code <= 0x38; ++code) EXPECT_EQ(med(code), "N/A") << code;
    m.have_caps = m.have_class = m.have_type = m.have_power = m.have_inventory = true;
    // 0x21 is bits 0 and 5, the capabilities TLV itself and the inventory.
    m.caps = 0x21;
    m.device_class = 4;
    m.type = 2;
    m.source = 2;
    m.priority = 3;
    m.power = 150;
    std::strcpy(m.inventory.SwRev, "<v1>");
    EXPECT_EQ(med(0x2a), "LLDP-MED Capabilities, Inventory");
    EXPECT_EQ(med(0x2c), "Network Connectivity");
    EXPECT_EQ(med(0x2f), "PSE");
    EXPECT_EQ(med(0x30), "Backup");
    EXPECT_EQ(med(0x31), "High");
    EXPECT_EQ(med(0x32), "150");
    // The inventory is present here but this text is empty, which prints N/A as well.
    EXPECT_EQ(med(0x33), "N/A");
    EXPECT_EQ(med(0x35), "&lt;v1&gt;");
    // The name of a power source depends on the device type: source 2 is Backup for a PSE and
    // Local for a PD.
    m.type = 3;
    EXPECT_EQ(med(0x30), "Local");
    m.type = 1;
    EXPECT_EQ(med(0x30), "N/A");  // neither PSE nor PD
    // An empty mask that was received prints as empty text, unlike the system capabilities, where
    // 0 prints N/A.
    m.caps = 0;
    EXPECT_EQ(med(0x2a), "");
    std::memset(m.inventory.AssetId, 'a', sizeof m.inventory.AssetId);  // unterminated
    EXPECT_EQ(med(0x38), std::string(LLDP_INV_LEN, 'a'));

    // The members appear in order under codes 0x3a to 0x3e: the two flags as True and False, then
    // 20, 5 and 46. The application is passed separately as a single bit, so 0x80 has a name but
    // 3, with two bits set, prints N/A.
    LldpMedPolicyData p{1, 0, 20, 5, 46};
    struct {
        uint16_t code;
        uint32_t app;
        const char* want;
    } cases[] = {{0x39, 1, "Voice"},  {0x39, 0x80, "Video Signaling"}, {0x39, 3, "N/A"}, {0x3a, 1, "True"},
                 {0x3b, 1, "False"}, {0x3c, 1, "20"},                {0x3d, 1, "5"},    {0x3e, 1, "46"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(lldp_web_policy_field(c.code, c.app, p, out, sizeof out));
        EXPECT_EQ(std::string(out), c.want) << c.code;
    }
}

// The last two ports are counted as G1 and G2, so the same port number can print differently on
// another board: G1 is 25 of 26 but 27 of 28.
TEST(LldpWebFormat, PortLabelsAndProtocolTexts) {
    char out[16];
    struct {
        int uport, ports;
        const char* want;
    } labels[] = {{1, 26, "1"}, {24, 26, "24"}, {25, 26, "G1"}, {26, 26, "G2"}, {27, 28, "G1"}};
    for (const auto& l : labels) {
        lldp_web_port_label(l.uport, l.ports, out, sizeof out);
        EXPECT_EQ(std::string(out), l.want);
    }
    LldpProtocolId id{};
    // Len gives the number of ID bytes to print, and the ID is escaped like the other texts.
    id.Len = 4;
    std::memcpy(id.Id, "RS<P", 4);
    lldp_web_protocol_text(id, out, sizeof out);
    EXPECT_EQ(std::string(out), "RS&lt;P");
}

}  // namespace
