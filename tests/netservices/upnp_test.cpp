// UPnP glue in this process without the library running: defaults, the
// setters' ranges, the "upnp" item, a stop while off, the NOTIFY messages
// and the requests the description server answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netservices/upnp.h"
#include "tests/core/log_capture.h"
#include "tests/netservices/item_access.h"

namespace {

using nettest::load_item;
using nettest::save_item;

class UpnpGlue : public ::testing::Test {
protected:
    void SetUp() override { FE_UPNP_Init(); }
    logtest::Capture log_;
};

TEST_F(UpnpGlue, DefaultsSaveAsTheEighteenBytes) {
    uint32_t v = 99;
    EXPECT_EQ(FE_UPNP_GetState(&v), 0);
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(save_item(FE_UPNP_Serializer),
              (std::vector<uint8_t>{0, 0, 0, 0, 0x08, 0x07, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(FE_UPNP_Serializer(SERIALIZE_OP_VERSION, &nettest::item_access), int(0x88740001));
    EXPECT_EQ(FE_UPNP_Serializer(SERIALIZE_OP_COUNT, &nettest::item_access), 18);
}

TEST_F(UpnpGlue, SettersKeepTheirRanges) {
    struct Case {
        int (*set)(uint32_t);
        uint32_t value;
        int answer;
    };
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
    EXPECT_GE(log_.count("FE_UPNP_SetNumPkts:  Value Out of Range\n"), 1);
}

TEST_F(UpnpGlue, LoadAppliesTheValuesAndStopsAtARefusedOne) {
    EXPECT_EQ(load_item(FE_UPNP_Serializer, {0, 0, 0, 0, 0x10, 0x0e, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 0, 0}), 18);
    EXPECT_EQ(save_item(FE_UPNP_Serializer),
              (std::vector<uint8_t>{0, 0, 0, 0, 0x10, 0x0e, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    // Copies of 5: refused, the load fails and says why.
    EXPECT_EQ(load_item(FE_UPNP_Serializer, {0, 0, 0, 0, 0x08, 0x07, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0}), -1);
    EXPECT_GE(log_.count("FE_UPNP_Serializer: Failed to set Packet repeat count\n"), 1);
}

TEST_F(UpnpGlue, StopWhileOffAnswersOne) {
    EXPECT_EQ(FE_UPNP_Stop(0), 1);
    EXPECT_GE(log_.count("FE_UPNP_Stop: Uninit called when not initted\n"), 1);
    EXPECT_EQ(FE_UPNP_InProgress(), 0);
    FE_UPNP_HandleIpUpdate(nullptr, 0);
    EXPECT_GE(log_.count("FE_UPNP_HandleIpUpdate: NULL parameter passed\n"), 1);
    EXPECT_EQ(upnp_send_byebye(-1, "127.0.0.1"), UPNP_E_HANDLE);
}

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
        const int n = upnp_notify_build(buf, c.nt, c.alive, "http://10.0.0.2:80/l2devicedesc.xml", 1800);
        EXPECT_EQ(std::string(buf, size_t(n > 0 ? n : 0)), c.text) << c.nt;
    }
    EXPECT_EQ(upnp_notify_build(buf, UPNP_NT_COUNT, true, "", 1800), 0);
    EXPECT_EQ(upnp_notify_build(std::span<char>(buf, 40), 0, true, "", 1800), 0);
}

}  // namespace
