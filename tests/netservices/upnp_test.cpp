// UPnP glue in this process without the device running: defaults, the
// setters' ranges, the "upnp" item, a stop while off, the NOTIFY messages,
// and which searches are answered, with what.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/settings_holders.h"
#include "netservices/upnp.h"
#include "tests/core/log_capture.h"
#include "tests/netservices/item_access.h"

namespace {

using nettest::load_item;
using nettest::save_item;

// The settings are reached through free functions, so they outlive a test. Running FE_UPNP_Init
// before each one gives every test the same start. The log capture is a member, built before SetUp
// runs, and so its counts belong to one test.
class UpnpGlue : public ::testing::Test {
protected:
    void SetUp() override { FE_UPNP_Init(); }
    logtest::Capture log_;
};

TEST_F(UpnpGlue, DefaultsSaveAsTheEighteenBytes) {
    // Starts at a value the getter must overwrite, so the 0 below can only come from the call.
    uint32_t v = 99;
    EXPECT_EQ(FE_UPNP_GetState(&v), 0);
    EXPECT_EQ(v, 0u);
    // Compares the whole item byte for byte, so a field that changes its order, width or default
    // shows up here.
    EXPECT_EQ(save_item(FE_UPNP_Serializer),
              (std::vector<uint8_t>{0, 0, 0, 0, 0x08, 0x07, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 0}));
    // The version has its top bit set and does not fit a positive int. The cast gives the negative
    // number that the int answer holds. The count of 18 must match the length of the item saved
    // above.
    EXPECT_EQ(FE_UPNP_Serializer(SERIALIZE_OP_VERSION, &nettest::item_access), int(0x88740001));
    EXPECT_EQ(FE_UPNP_Serializer(SERIALIZE_OP_COUNT, &nettest::item_access), 18);
}

TEST_F(UpnpGlue, SettersKeepTheirRanges) {
    struct Case {
        int (*set)(uint32_t);
        uint32_t value;
        int answer;
    };
    // Each range is tried at its edges: 1799 is refused and 1800 taken, copies of 0 and 4 are
    // refused and 3 taken. The rows run in order on the same settings, so the last accepted value
    // of each setter is what the getters read afterwards, for example 3600 after 1800.
    const Case cases[] = {
        {FE_UPNP_SetAdvtExpTime, 1799, UPNP_E_PARAM}, {FE_UPNP_SetAdvtExpTime, 1800, UPNP_OK},
        {FE_UPNP_SetAdvtExpTime, 3600, UPNP_OK},      {FE_UPNP_SetNumPkts, 0, UPNP_E_PARAM},
        {FE_UPNP_SetNumPkts, 4, UPNP_E_PARAM},        {FE_UPNP_SetNumPkts, 3, UPNP_OK},
        {FE_UPNP_SetTTL, 0, UPNP_E_PARAM},            {FE_UPNP_SetTTL, 1, UPNP_OK},
    };
    for (const Case& c : cases) EXPECT_EQ(c.set(c.value), c.answer) << c.value;
    uint32_t expiry = 0, ttl = 0, copies = 0;
    EXPECT_EQ(FE_UPNP_GetAdvtExpTime(&expiry), 0);
    EXPECT_EQ(FE_UPNP_GetTTL(&ttl), 0);
    EXPECT_EQ(FE_UPNP_GetNumPkts(&copies), 0);
    EXPECT_EQ(expiry, 3600u);
    EXPECT_EQ(ttl, 1u);
    EXPECT_EQ(copies, 3u);
    EXPECT_EQ(FE_UPNP_GetTTL(nullptr), UPNP_E_PARAM);
    // Two rows are out of range for this setter, so the line may come more than once.
    EXPECT_GE(log_.count("FE_UPNP_SetNumPkts:  Value Out of Range\n"), 1);
}

TEST_F(UpnpGlue, LoadAppliesTheValuesAndStopsAtARefusedOne) {
    // These values differ from the defaults, so saving them back unchanged shows that the load
    // reached the settings. The answer is the item's full length.
    EXPECT_EQ(load_item(FE_UPNP_Serializer, {0, 0, 0, 0, 0x10, 0x0e, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 0, 0}), 18);
    EXPECT_EQ(save_item(FE_UPNP_Serializer),
              (std::vector<uint8_t>{0, 0, 0, 0, 0x10, 0x0e, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    // Copies of 5: refused, the load fails and says why.
    EXPECT_EQ(load_item(FE_UPNP_Serializer, {0, 0, 0, 0, 0x08, 0x07, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0}), -1);
    EXPECT_GE(log_.count("FE_UPNP_Serializer: Failed to set Packet repeat count\n"), 1);
}

TEST_F(UpnpGlue, StopWhileOffAnswersOne) {
    // The fixture has only called FE_UPNP_Init and nothing has started the device, so there is
    // nothing to stop. The answer 1 and the log line tell this apart from a real stop.
    EXPECT_EQ(FE_UPNP_Stop(0), 1);
    EXPECT_GE(log_.count("FE_UPNP_Stop: Uninit called when not initted\n"), 1);
    EXPECT_EQ(FE_UPNP_InProgress(), 0);
    FE_UPNP_HandleIpUpdate(nullptr, 0);
    EXPECT_GE(log_.count("FE_UPNP_HandleIpUpdate: NULL parameter passed\n"), 1);
    EXPECT_EQ(upnp_send_byebye(-1, "127.0.0.1"), UPNP_E_HANDLE);
}

// An alive message carries the lifetime, the location and the server name, and a byebye leaves
// them out. The USN is the uuid, then "::" and the type, except for the uuid type itself, where it
// is the uuid alone.
TEST(UpnpSsdp, NotifyMessagesOfTheDevice) {
    char buf[512];
    struct Case {
        int nt;
        bool alive;
        std::string text;
    };
    const Case cases[] = {
        {0, true,
         "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\n"
         "LOCATION: http://10.0.0.2:80/l2devicedesc.xml\r\nNT: upnp:rootdevice\r\nNTS: ssdp:alive\r\n"
         "SERVER: eCos/2.0 UPnP/1.0 SW/1.0\r\nUSN: uuid:Upnp-SW-1234567890001::upnp:rootdevice\r\n\r\n"},
        {1, false,
         "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: uuid:Upnp-SW-1234567890001\r\n"
         "NTS: ssdp:byebye\r\nUSN: uuid:Upnp-SW-1234567890001\r\n\r\n"},
        {3, false,
         "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: urn:schemas-upnp-org:service:switchcontrol:1\r\n"
         "NTS: ssdp:byebye\r\nUSN: uuid:Upnp-SW-1234567890001::urn:schemas-upnp-org:service:switchcontrol:1\r\n\r\n"},
    };
    for (const Case& c : cases) {
        // The address and lifetime are passed for a byebye too, and the expected texts show that
        // they do not appear in it.
        const int n = upnp_notify_build(buf, c.nt, c.alive, "http://10.0.0.2:80/l2devicedesc.xml", 1800);
        // A count of zero or less becomes an empty string. Without this a negative count would
        // turn into a huge size_t.
        EXPECT_EQ(std::string(buf, size_t(n > 0 ? n : 0)), c.text) << c.nt;
    }
    // Types count from 0, so UPNP_NT_COUNT is the first index past the last one.
    EXPECT_EQ(upnp_notify_build(buf, UPNP_NT_COUNT, true, "", 1800), 0);
    // The first two lines alone take 47 bytes, so 40 cannot hold the message. The answer is then
    // 0, not the length of a cut-off text.
    EXPECT_EQ(upnp_notify_build(std::span<char>(buf, 40), 0, true, "", 1800), 0);
}

// Which searches are answered, for which of the device's types, and how
// long at most they may wait: an MX beyond 5 s counts as 5 s. A search
// sent to the group needs an MX; one sent to the device does not.
TEST(UpnpSsdp, SearchesTheDeviceAnswers) {
    // Left open on purpose: each row adds its own MX and ST lines and the empty line that ends the
    // headers.
    const std::string head = "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n";
    constexpr bool GROUP = true, UNICAST = false;
    // In `rows`, bit n stands for type n: 0x8 is type 3, the service, and 0xf is all four. No bits
    // means no answer, and `mx` is then -1, which differs from the 0 of a search answered at once.
    struct Case {
        std::string datagram;
        bool multicast;
        unsigned rows;
        int mx;
    };
    // Header names match in any case and the space after the colon may be missing, as in "mx:2".
    // The value of MAN must keep its quotes.
    const Case cases[] = {
        {head + "MX: 3\r\nST: ssdp:all\r\n\r\n", GROUP, 0xf, 3},
        {head + "MX: 1\r\nST: upnp:rootdevice\r\n\r\n", GROUP, 0x1, 1},
        {head + "mx:2\r\nst:uuid:Upnp-SW-1234567890001\r\n\r\n", GROUP, 0x2, 2},
        {head + "MX: 2\r\nST: urn:schemas-upnp-org:device:switchdevice:1\r\n\r\n", GROUP, 0x4, 2},
        {head + "MX: 2\r\nST: urn:schemas-upnp-org:service:switchcontrol:1\r\n\r\n", GROUP, 0x8, 2},
        {head + "MX: 2\r\nST: ssdp:all\r\n\r\n", UNICAST, 0xf, 2},
        // A huge MX, also one past any integer, waits 5 s at most.
        {head + "MX: 2000000000\r\nST: ssdp:all\r\n\r\n", GROUP, 0xf, UPNP_MX_MAX},
        {head + "MX: 99999999999999999999999\r\nST: ssdp:all\r\n\r\n", GROUP, 0xf, UPNP_MX_MAX},
        {head + "MX: 6\r\nST: ssdp:all\r\n\r\n", GROUP, 0xf, UPNP_MX_MAX},
        // Without MX: a unicast search is answered at once, a group one
        // not at all.
        {head + "ST: upnp:rootdevice\r\n\r\n", UNICAST, 0x1, 0},
        {head + "ST: upnp:rootdevice\r\n\r\n", GROUP, 0, -1},
        // The header lines end at the empty line: what follows it is no
        // header, whatever it looks like.
        {head + "MX: 1\r\n\r\nST: ssdp:all\r\n\r\n", GROUP, 0, -1},
        {head + "ST: upnp:rootdevice\r\n\r\nMX: 1\r\n", GROUP, 0, -1},
        {head + "MX: 1\r\nST: upnp:rootdevice\r\n\r\nST: urn:schemas-upnp-org:device:MediaServer:1\r\n",
         GROUP, 0x1, 1},
        {"M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n"
         "ST: ssdp:all\r\n",
         UNICAST, 0, -1},
        // Not this device, or no valid search.
        {head + "MX: 2\r\nST: urn:schemas-upnp-org:device:MediaServer:1\r\n\r\n", GROUP, 0, -1},
        {head + "MX: -1\r\nST: ssdp:all\r\n\r\n", GROUP, 0, -1},
        {head + "MX: 2x\r\nST: ssdp:all\r\n\r\n", GROUP, 0, -1},
        {head + "MX: 2\r\n\r\n", GROUP, 0, -1},
        {"M-SEARCH * HTTP/1.1\r\nMAN: ssdp:discover\r\nMX: 2\r\nST: ssdp:all\r\n\r\n", GROUP, 0, -1},
        {"M-SEARCH * HTTP/1.1\r\nMX: 2\r\nST: ssdp:all\r\n\r\n", GROUP, 0, -1},
        {"NOTIFY * HTTP/1.1\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\nST: ssdp:all\r\n\r\n", GROUP, 0, -1},
        {"HTTP/1.1 200 OK\r\nST: ssdp:all\r\n\r\n", UNICAST, 0, -1},
        {"", UNICAST, 0, -1},
    };
    for (const Case& c : cases) {
        int mx = -1;
        EXPECT_EQ(upnp_search_match(c.datagram, c.multicast, &mx), c.rows) << c.multicast << " " << c.datagram;
        EXPECT_EQ(mx, c.mx) << c.datagram;
    }
}

// A search answer names the type in ST where a NOTIFY has NT, and forms the USN in the same way.
TEST(UpnpSsdp, AnswersOfTheDevice) {
    char buf[512];
    const std::string url = "http://10.0.0.2:80/l2devicedesc.xml";
    struct Case {
        int nt;
        std::string st, usn;
    };
    const Case cases[] = {
        {0, "upnp:rootdevice", "uuid:Upnp-SW-1234567890001::upnp:rootdevice"},
        {1, "uuid:Upnp-SW-1234567890001", "uuid:Upnp-SW-1234567890001"},
        {2, "urn:schemas-upnp-org:device:switchdevice:1",
         "uuid:Upnp-SW-1234567890001::urn:schemas-upnp-org:device:switchdevice:1"},
    };
    for (const Case& c : cases) {
        const int n = upnp_search_answer_build(buf, c.nt, url.c_str(), 1800);
        EXPECT_EQ(std::string(buf, size_t(n > 0 ? n : 0)),
                  "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\nLOCATION: " + url +
                      "\r\nSERVER: eCos/2.0 UPnP/1.0 SW/1.0\r\nST: " + c.st + "\r\nUSN: " + c.usn + "\r\n\r\n");
    }
    EXPECT_EQ(upnp_search_answer_build(buf, UPNP_NT_COUNT, "", 1800), 0);
    // The status and CACHE-CONTROL lines already need 46 bytes, more than the 40 given.
    EXPECT_EQ(upnp_search_answer_build(std::span<char>(buf, 40), 0, "", 1800), 0);
}

// Answered: the management subnet, and with the access list on only the
// hosts it lists; never a host elsewhere, whatever the list says.
TEST(UpnpSsdp, OnlyHostsOfTheManagementSubnetThatTheListAdmitsAreAnswered) {
    // Gives the address in network byte order. The source, own address and mask all come from
    // here, so they can be masked and compared without conversion.
    auto ip = [](const char* text) {
        in_addr a{};
        inet_pton(AF_INET, text, &a);
        return a.s_addr;
    };
    const uint32_t own = ip("192.168.1.254"), mask = ip("255.255.255.0");
    // Each entry takes 16 bytes, enough for the longest dotted address of 15 characters and its
    // end. The entries not written stay empty.
    char list[IPACCESS_LIST_SIZE] = {};
    std::snprintf(list, 16, "192.168.1.10");
    std::snprintf(list + 16, 16, "10.0.0.5");
    ASSERT_EQ(ipaccess_list_set(list), 1);
    struct Case {
        uint32_t list_on;
        const char* source;
        bool answered;
    };
    const Case cases[] = {
        {0, "192.168.1.10", true}, {0, "192.168.1.77", true},  {0, "10.0.0.5", false},
        {0, "127.0.0.1", false},   {1, "192.168.1.10", true},  {1, "192.168.1.77", false},
        {1, "10.0.0.5", false},    {1, "192.168.2.10", false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ipaccess_enable_set(c.list_on), 1);
        EXPECT_EQ(upnp_search_admitted(ip(c.source), own, mask), c.answered) << c.list_on << " " << c.source;
    }
    // Under a mask of 0 every address would compare equal to the own one. The list is still on
    // from the last row and admits this host, so the refusal comes from the mask.
    EXPECT_FALSE(upnp_search_admitted(ip("192.168.1.10"), own, 0));
    // The switch is not part of this test's own state, so it is turned off again for whatever runs
    // next in the process.
    ipaccess_enable_set(0);
}

}  // namespace
