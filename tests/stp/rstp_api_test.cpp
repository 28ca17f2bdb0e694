// The RSTP management API and the "rstpconf" item on the booted firmware:
// what every call answers while RSTP does not run, enable, the result codes
// and log texts of the checks, and the item's bytes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "tests/stp/rstp_lab.h"

namespace {

using rstptest::logged;

// The item's bytes through the serializer's accessors.
std::vector<uint8_t> item_bytes;
// Read position in item_bytes, advanced by the read callback only. It must go back to 0 before
// each load.
size_t item_pos = 0;
// Filled by position: the third entry reads and the fourth writes. The others are null, so the
// handler has to manage a save and a load with these two.
const serialize_access kAccess = {
    nullptr,
    nullptr,
    [](void* buf, int n) {
        // A read past the end copies nothing and answers -1, so a handler that asks for more than
        // the item holds sees a failure instead of stray bytes.
        if (item_pos + size_t(n) > item_bytes.size()) return -1;
        std::memcpy(buf, item_bytes.data() + item_pos, size_t(n));
        item_pos += size_t(n);
        return n;
    },
    [](const void* buf, int n) {
        const auto* p = static_cast<const uint8_t*>(buf);
        item_bytes.insert(item_bytes.end(), p, p + n);
        return n;
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Clears the buffer first because the write callback appends. The 192 octets are 6 of bridge
// settings, 4 of port mask and 26 port records of 7.
std::vector<uint8_t> save_item() {
    item_bytes.clear();
    EXPECT_EQ(FL_RstpConfigHandler(SERIALIZE_OP_SAVE, &kAccess), 192);
    return item_bytes;
}

// Feeds the bytes to the handler, which applies them to the live engine: a load can change
// settings, drop ports or switch RSTP off.
void load_item(const std::vector<uint8_t>& bytes) {
    item_bytes = bytes;
    item_pos = 0;
    EXPECT_EQ(FL_RstpConfigHandler(SERIALIZE_OP_LOAD, &kAccess), 192);
}

// Every port call of the API, with the answer it gives while RSTP runs.
struct PortCall {
    const char* name;
    int (*call)();
    // Result expected once RSTP is enabled; while it is off, every row must give
    // RSTP_E_NOT_RUNNING instead.
    int running;
};
int status_of_port_1() {
    RstpPortStatus s;
    return FE_Rstp_GetPortInfo(0, 1, &s);
}
int param_of_port_1() {
    int v = 0;
    return FE_Rstp_GetPortParam(1, &v, RSTP_ITEM_ADMIN_PATH_COST);
}
int set_cost_of_port_1() {
    // Cost 0 is what the factory item holds, and the other fields are marked unchanged, so this
    // call leaves port 1 as it was.
    const RstpPortParam p{0, RSTP_UNCHANGED, RSTP_UNCHANGED, RSTP_UNCHANGED, RSTP_UNCHANGED};
    return FE_Rstp_SetPortParam(0, 1, &p);
}
// The rows run in order against one engine. FE_Rstp_DisablePort takes its port out of RSTP, so it
// uses port 4, which no other row touches.
const PortCall kPortCalls[] = {
    {"FE_Rstp_SetPortParam", set_cost_of_port_1, 0},
    {"FE_Rstp_GetPortInfo", status_of_port_1, 0},
    {"FE_Rstp_GetPortParam", param_of_port_1, 0},
    {"FE_Rstp_McheckPort", [] { return FE_Rstp_McheckPort(0, 2); }, 0},
    {"FE_Rstp_SetPortPriority", [] { return FE_Rstp_SetPortPriority(3, 64); }, 0},
    {"FE_Rstp_SetPortPathCost", [] { return FE_Rstp_SetPortPathCost(3, 0); }, 0},
    {"FE_Rstp_SetPortAdminEdge", [] { return FE_Rstp_SetPortAdminEdge(3, 0); }, 0},
    {"FE_Rstp_SetPortAdminP2P", [] { return FE_Rstp_SetPortAdminP2P(3, RSTP_P2P_AUTO); }, 0},
    {"FE_Rstp_DisablePort", [] { return FE_Rstp_DisablePort(0, 4); }, 0},
};

class RstpApi : public rstptest::Lab {};

// The same table runs before and after enabling, which shows that the refusals come from the
// stopped state and not from bad arguments.
TEST_F(RstpApi, WhileDisabledEveryPortCallAnswers407AndTheItemIsZeros) {
    ASSERT_NO_FATAL_FAILURE(boot());
    EXPECT_EQ(FE_Rstp_IsEnabled(), 0);
    for (const PortCall& c : kPortCalls) EXPECT_EQ(c.call(), RSTP_E_NOT_RUNNING) << c.name;
    int en = -1;
    EXPECT_EQ(FE_Rstp_GetPortEnable(1, &en), 0);  // the device database answers
    EXPECT_EQ(en, 1);
    EXPECT_EQ(FE_Rstp_GetPortEnable(27, &en), RSTP_E_FAIL);
    EXPECT_EQ(save_item(), std::vector<uint8_t>(192, 0));

    ASSERT_EQ(FE_Rstp_Enable(26), 0);
    EXPECT_TRUE(logged("RSTP Enable done"));
    // Enabling twice isn't harmless repetition: the second call is refused with a code of its own.
    EXPECT_EQ(FE_Rstp_Enable(26), RSTP_E_OTHER_MODE);
    for (const PortCall& c : kPortCalls) EXPECT_EQ(c.call(), c.running) << c.name;
}

TEST_F(RstpApi, EnabledFactoryItemSavesLoadsAndSavesTheSameBytes) {
    ASSERT_NO_FATAL_FAILURE(boot());
    ASSERT_EQ(FE_Rstp_Enable(26), 0);
    // The low bit of octet 0 is set while RSTP is on, with ForceVersion above it: 1 | 2 << 1 = 5.
    // Then come the priority 0x8000, low octet first, maximum age 20, hello 2 and forward delay
    // 15. The mask has one bit per port from the lowest up, so 26 ports give FF FF FF 03.
    std::vector<uint8_t> want = {0x05, 0x00, 0x80, 0x14, 0x02, 0x0F, 0xFF, 0xFF, 0xFF, 0x03};
    // Each record starts with a four-octet cost, low octet first. The priority 0x80 is at offset 4
    // and the flags at offset 6, with edge in bit 0 and the point-to-point setting above it.
    for (int p = 0; p < 26; ++p) want.insert(want.end(), {0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x04});
    const std::vector<uint8_t> saved = save_item();
    EXPECT_EQ(saved, want);

    // A changed item loads into the engine and saves as it was loaded.
    std::vector<uint8_t> changed = want;
    changed[0] = 0x01;                    // ForceVersion 0
    changed[1] = 0x00, changed[2] = 0x10;  // priority 4096
    // Maximum age 6, hello 1 and forward delay 4 still fit together by the IEEE rule: 2 * (4 - 1)
    // = 6 is no less than 6, and 6 is no less than 2 * (1 + 1) = 4.
    changed[3] = 6, changed[4] = 1, changed[5] = 4;
    // Port 3's record starts at 6 + 4 + 7 * 2 = 24, and 50000 is 0xC350, stored as 50 C3.
    changed[6 + 4 + 7 * 2 + 0] = 0x50, changed[6 + 4 + 7 * 2 + 1] = 0xC3;  // port 3: cost 50000
    changed[6 + 4 + 7 * 2 + 4] = 0x20;                                      // port 3: priority 32
    changed[6 + 4 + 7 * 2 + 6] = 0x03;                                      // port 3: edge, force false
    changed[9] = 0x01;                                                      // port 26 leaves RSTP
    // Port 26's record, octets 185 to 191, is zeroed too, because a port outside RSTP saves as
    // zeros and the comparison below covers all 192 octets.
    std::fill(changed.begin() + 6 + 4 + 7 * 25, changed.end(), 0);
    load_item(changed);
    // save_item empties the shared buffer first, so equal bytes can only have come back out of the
    // engine.
    EXPECT_EQ(save_item(), changed);
    int en = -1;
    EXPECT_EQ(FE_Rstp_GetPortEnable(26, &en), 0);
    EXPECT_EQ(en, 0);
    EXPECT_TRUE(logged("RSTP Port G2 Disabled Done"));

    // Back to the factory bytes, and zeros switch RSTP off.
    load_item(want);
    EXPECT_EQ(save_item(), want);
    load_item(std::vector<uint8_t>(192, 0));
    EXPECT_EQ(FE_Rstp_IsEnabled(), 0);
    EXPECT_TRUE(logged("RSTP Disable done"));
    EXPECT_EQ(save_item(), std::vector<uint8_t>(192, 0));
}

// All steps act on one engine and build on each other: the bridge priority 12288 set early on is
// still expected in the root identifier at the end.
TEST_F(RstpApi, ChecksAnswerTheirCodesAndLogTheirTexts) {
    ASSERT_NO_FATAL_FAILURE(boot());
    ASSERT_EQ(FE_Rstp_Enable(26), 0);
    // Ports leave and join RSTP by name.
    const struct {
        int port;
        const char* left;
        const char* joined;
    } names[] = {{1, "RSTP Port 1 Disabled Done", "RSTP Port 1 Creation Done"},
                 {24, "RSTP Port 24 Disabled Done", "RSTP Port 24 Creation Done"},
                 {26, "RSTP Port G2 Disabled Done", "RSTP Port G2 Creation Done"}};
    // Leaving comes first because enabling has already put the ports into RSTP. Port 26 is logged
    // as G2, not by its number.
    for (const auto& n : names) {
        EXPECT_EQ(FE_Rstp_SetPortEnable(n.port, 0), 0);
        EXPECT_TRUE(logged(n.left));
        EXPECT_EQ(FE_Rstp_SetPortEnable(n.port, 1), 0);
        EXPECT_TRUE(logged(n.joined));
    }

    // A rejected single-field set answers 0 and shows only in the log.
    EXPECT_EQ(FE_Rstp_SetBridgePriority(4096 * 3 + 1), 0);
    EXPECT_TRUE(logged("Check Bridge Parameters: Invalid Bridge Priority"));
    uint16_t prio = 0;
    FE_Rstp_GetBridgePriority(&prio);
    EXPECT_EQ(prio, 0x8000);
    EXPECT_EQ(FE_Rstp_SetBridgePriority(4096 * 3), 0);  // positive control
    FE_Rstp_GetBridgePriority(&prio);
    EXPECT_EQ(prio, 4096 * 3);

    // The fields are priority, maximum age, hello, forward delay and ForceVersion, and -2 leaves a
    // field alone. Each rejected case has one bad value, so its code can't come from another
    // check. 61441 is one past 15 * 4096, the highest priority.
    const struct {
        RstpBridgeParam p;
        int code;
        const char* text;
    } bridge_cases[] = {
        {{61441, -2, -2, -2, -2}, RSTP_E_BRIDGE_PRIORITY, "Check Bridge Parameters: Invalid Bridge Priority"},
        {{-2, -2, -2, 31, -2}, RSTP_E_FWD_DELAY, "Check Bridge Parameters: fwdDelay outside range"},
        {{-2, -2, 11, -2, -2}, RSTP_E_HELLO, "Check Bridge Parameters: helloTime outside range"},
        {{-2, 5, -2, -2, -2}, RSTP_E_MAX_AGE, "Check Bridge Parameters: maxAge out of range"},
        {{-2, -2, -2, -2, 3}, RSTP_E_FORCE_VERSION, "Check Bridge Parameters: forceVersion out of range"},
        // The engine leaves the relation of the times to the command line.
        {{-2, 40, -2, 4, -2}, 0, nullptr},
        {{-2, -2, -2, -2, 1}, 0, nullptr},
    };
    // Each case logs exactly its own text, or nothing: a rejected priority
    // after it marks where its lines end (the log keeps their order).
    const std::string check = "Check Bridge Parameters: ";
    const std::string marker = check + "Invalid Bridge Priority";
    // Keeps only texts that begin with the prefix, in log order, so other modules' lines don't
    // disturb the count.
    auto checks_logged = [&] {
        std::vector<std::string> out;
        for (const std::string& t : rstptest::log_texts())
            if (t.rfind(check, 0) == 0) out.push_back(t);
        return out;
    };
    for (const auto& c : bridge_cases) {
        const size_t before = checks_logged().size();
        EXPECT_EQ(FE_Rstp_SetBridgeParam(0, &c.p), c.code);
        EXPECT_EQ(FE_Rstp_SetBridgePriority(4096 * 3 + 1), 0);
        // A rejected case adds its own line and the marker, an accepted one the marker alone.
        // Lines may arrive late, hence the wait before comparing.
        const size_t want = before + (c.text ? 2 : 1);
        EXPECT_TRUE(testsupport::eventually([&] { return checks_logged().size() >= want; }, 10000));
        std::vector<std::string> got = checks_logged();
        // Drops the lines of earlier cases. The min keeps the erase inside the vector should the
        // log hold fewer lines than before.
        got.erase(got.begin(), got.begin() + long(std::min(before, got.size())));
        std::vector<std::string> expected{marker};
        // The case's line must precede the marker. For the bad priority the two texts are equal,
        // so the marker is expected twice.
        if (c.text) expected.insert(expected.begin(), c.text);
        EXPECT_EQ(got, expected) << c.code;
    }
    uint16_t fv = 9;
    FE_Rstp_GetForceVersion(&fv);
    EXPECT_EQ(fv, 2);  // ForceVersion 1 is accepted and ignored

    // 8 is within range but not a multiple of 16 and gets the general failure code, while 256 is
    // out of range and gets the priority code.
    EXPECT_EQ(FE_Rstp_SetPortPriority(1, 8), RSTP_E_FAIL);
    EXPECT_EQ(FE_Rstp_SetPortPriority(1, 256), RSTP_E_PORT_PRIORITY);
    EXPECT_TRUE(logged("Check Port Parameters: Invalid Port Priority, Value: 256"));
    EXPECT_EQ(FE_Rstp_SetPortPriority(1, 32), 0);
    EXPECT_TRUE(logged("Set Port Parameters: Port Priority, Value: 32"));
    // One past the highest path cost, 200000000.
    EXPECT_EQ(FE_Rstp_SetPortPathCost(1, 200000001), RSTP_E_PATH_COST);
    EXPECT_TRUE(logged("Check Port Parameters: Invalid Path Cost, Value: 200000001"));
    EXPECT_EQ(FE_Rstp_SetPortAdminP2P(1, 3), RSTP_E_ADMIN_P2P);
    EXPECT_EQ(FE_Rstp_SetPortAdminP2P(1, RSTP_P2P_FORCE_FALSE), 0);
    EXPECT_TRUE(logged("Set Port Parameters: Admin Point to Point, Value: FALSE"));
    int v = -1;
    EXPECT_EQ(FE_Rstp_GetPortParam(1, &v, RSTP_ITEM_ADMIN_P2P), 0);
    // The administrative value 1 is force false, whereas the operational value read next is a
    // plain truth value, so the same setting reads 0 there.
    EXPECT_EQ(v, 1);
    EXPECT_EQ(FE_Rstp_GetPortParam(1, &v, RSTP_ITEM_OPER_P2P), 0);
    EXPECT_EQ(v, 0);
    // The item decides what the pointer must refer to: an int for the settings above, a character
    // buffer for the role.
    char text[16] = "";
    EXPECT_EQ(FE_Rstp_GetPortParam(1, text, RSTP_ITEM_ROLE), 0);
    EXPECT_STREQ(text, "Disabled");  // no link on an unwired port
    // The first call removes the port, so the second finds none. Port 3 is still in RSTP, and
    // creating it again is refused.
    EXPECT_EQ(FE_Rstp_DisablePort(0, 2), 0);
    EXPECT_EQ(FE_Rstp_DisablePort(0, 2), RSTP_E_NOT_CREATED);
    EXPECT_EQ(FL_RstpPortCreate(&kRstpDefaultPortCreate, 0, 3), RSTP_E_PORT_EXISTS);
    char root[20] = "";
    FE_Rstp_GetRootId(root);
    const std::vector<uint8_t> mac = rstptest::switch_mac();
    char want[20];
    // With no link up the switch is its own root, so the identifier is its own priority and MAC
    // address: five digits, a dash and twelve hex digits, 18 characters plus the NUL.
    std::snprintf(want, sizeof want, "%5u-%02x%02x%02x%02x%02x%02x", 4096u * 3, mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    EXPECT_STREQ(root, want);
}

}  // namespace
