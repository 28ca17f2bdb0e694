// The MSTP BPDU encoder and decoder: the bytes it writes from the port
// records, the RST or MST choice, the decoded record of received BPDUs, the
// configuration digest, and tcpdump reading what the encoder writes.
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/mstp/mstp_fixture.h"
#include "tests/system/netns_host.h"

namespace {

using namespace mstptest;

// Adds the two steps the encoder tests share: a test puts a port's records into a given state,
// then mstp_bytes builds a BPDU from them and returns it encoded. The records persist between
// calls within one test, so a test can change one field and encode again to see which bytes follow
// it.
class MstpCodec : public MstpCore {
protected:
    // Port 0 as a designated forwarding CIST port.
    void designated_forwarding(int port) {
        XstPortRec& c = FG_MstpCist(port);
        c.role = EN_ROLE_DESIGNATED;
        c.learning = 1;
        c.forwarding = 1;
    }
    std::vector<uint8_t> mstp_bytes(int port) {
        MstpEvent ev = event(EN_EV_HELLO, port);
        bpdu_fields f;
        // The result is checked with EXPECT because ASSERT returns void and would not compile in a
        // function that returns bytes.
        EXPECT_TRUE(FL_MstpBuildMstp(&ev, &f));
        return encode(f);
    }
};

TEST_F(MstpCodec, MstBpduCarriesTimesFlagsAndConfigurationOfThePort) {
    designated_forwarding(0);
    const std::vector<uint8_t> b = mstp_bytes(0);
    // An MST BPDU without MSTI messages is 102 bytes long; each MSTI message adds 16.
    ASSERT_EQ(b.size(), 102u);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[3], 0x02);
    // 0x0C is the designated role in bits 2 and 3, 0x10 learning and 0x20 forwarding, together
    // 0x3C.
    EXPECT_EQ(b[4], 0x3C);  // designated, learning, forwarding
    // Times are sent in units of 1/256 second, so the high byte holds whole seconds and the low
    // byte the fraction.
    EXPECT_EQ(b[31], 0x02);  // hello time 2 s
    EXPECT_EQ(b[32], 0x00);
    EXPECT_EQ(b[29], 0x14);  // max age 20 s
    EXPECT_EQ(b[30], 0x00);
    EXPECT_EQ(b[25], 0x80);  // port identifier 0x8001
    EXPECT_EQ(b[26], 0x01);
    EXPECT_EQ(b[35], 0);     // version 1 length
    // The version 3 length counts what follows its own two bytes: 102 - 38 = 64.
    EXPECT_EQ(b[36] << 8 | b[37], 64);
    // The name is read as a C string, which works because the 32-byte name field is padded with
    // zeros after its ten characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[39])), "Region_One");
    EXPECT_EQ(b[93] << 8 | b[94], 32768);  // CIST bridge identifier
    EXPECT_EQ(0, std::memcmp(&b[95], kOwnMac, 6));
    EXPECT_EQ(b[101], 7);  // remaining hops
}

TEST_F(MstpCodec, CistFlagsFollowTheRoleAndStateOfThePort) {
    struct Case {
        int role;
        uint32_t learning, forwarding, proposing, agree;
        uint16_t tcWhile;
        uint8_t flags;
    };
    // Flag bits: 0x01 topology change, 0x02 proposal, 0x0C role, 0x10 learning, 0x20 forwarding,
    // 0x40 agreement. The root row gives 0x40 + 0x20 + 0x10 + 0x08 + 0x01 = 0x79, its last bit
    // coming from a tcWhile that is not zero. Alternate and backup share role value 1, hence 0x04
    // in both rows.
    const Case cases[] = {
        {EN_ROLE_DESIGNATED, 1, 1, 0, 0, 0, 0x3C},
        {EN_ROLE_DESIGNATED, 0, 0, 1, 0, 0, 0x0E},
        {EN_ROLE_ROOT, 1, 1, 0, 1, 3, 0x79},
        {EN_ROLE_ALTERNATE, 0, 0, 0, 1, 0, 0x44},
        {EN_ROLE_BACKUP, 0, 0, 0, 0, 0, 0x04},
        {EN_ROLE_DISABLED, 0, 0, 0, 0, 0, 0x00},
    };
    for (const Case& c : cases) {
        // Each case rewrites all six inputs, since the record still holds the values of the case
        // before.
        XstPortRec& x = FG_MstpCist(1);
        x.role = c.role;
        x.learning = c.learning;
        x.forwarding = c.forwarding;
        x.proposing = c.proposing;
        x.agree = c.agree;
        x.tcWhile = c.tcWhile;
        EXPECT_EQ(mstp_bytes(1)[4], c.flags) << "role " << c.role;
    }
}

TEST_F(MstpCodec, MstiMessagesCarryPrioritiesHopsAndTheMasterFlag) {
    // MSTID 5 takes tree index 1; the second argument of FG_MstpXst below is that index, not the
    // MSTID.
    use_mstis({5});
    VG_MstpBridge.tree[1].BridgeIdentifier.prio = 0x7005;  // 28672 with MSTID 5
    XstPortRec& own = FG_MstpXst(0, 1);
    own.portId = 0x8001;
    own.role = EN_ROLE_DESIGNATED;
    own.forwarding = 1;
    own.portPriority.RegionalRootId = id_of(0x7005, kOwnMac);
    own.portPriority.IntRootPathCost = 2000000;
    own.portTimes.remainingHops = 6;
    // Another port is the bridge's Master port for MSTI 1.
    FG_MstpXst(2, 1).role = EN_ROLE_MASTER;
    const std::vector<uint8_t> b = mstp_bytes(0);
    ASSERT_EQ(b.size(), 118u);
    EXPECT_EQ(b[36] << 8 | b[37], 80);
    // The first MSTI message starts right after the 102 bytes of the CIST part.
    const uint8_t* m = &b[102];
    // In an MSTI message bit 0x80 means master, where the CIST flags have the topology change
    // acknowledgment. Learning was not set, so 0x10 is missing although the port forwards.
    EXPECT_EQ(m[0], 0x80 | 0x0C | 0x20);  // master, designated, forwarding
    EXPECT_EQ(m[1] << 8 | m[2], 0x7005);
    EXPECT_EQ(0, std::memcmp(&m[3], kOwnMac, 6));
    EXPECT_EQ(uint32_t(m[9] << 24 | m[10] << 16 | m[11] << 8 | m[12]), 2000000u);
    // Only the top four bits of the priority go into this byte: 0x7005 gives 0x70, and the MSTID
    // part is left to the regional root identifier.
    EXPECT_EQ(m[13], 0x70);  // bridge priority 28672
    EXPECT_EQ(m[14], 0x80);  // port identifier 0x8001
    EXPECT_EQ(m[15], 6);

    // Without a Master port in the MSTI the flag goes.
    FG_MstpXst(2, 1).role = EN_ROLE_ALTERNATE;
    // Only port 2's role changed, so the flag must be worked out from the other ports at each
    // build. The BPDU is encoded anew because m still points into the old bytes.
    EXPECT_EQ(mstp_bytes(0)[102], 0x0C | 0x20);
}

TEST_F(MstpCodec, MstiPortPriorityByteIsTheTopOfThePortIdentifier) {
    use_mstis({1});
    FG_MstpXst(3, 1).portId = 0x8005;
    bpdu_msti m{};
    FL_MstpBuildMstiConfigMsg(FG_MstpXst(3, 1), 1, &m);
    // The identifier 0x8005 has priority 0x80 in its high byte; port number 5 must not show up
    // here.
    EXPECT_EQ(m.port_priority, 0x80);
    EXPECT_EQ(m.bridge_priority, 0x10);  // the start priority 4096
}

TEST_F(MstpCodec, ForceVersionAndTheRecordedVersionChooseRstOrMst) {
    struct Case {
        uint8_t force;
        uint8_t bpduVersion;
        bool sent;
        uint8_t version;
        size_t len;
    };
    // An MST BPDU needs force version 3 and a recorded version other than 2; recorded 0 still
    // gives MST. Force version 2 gives RST even when version 3 is recorded, and with force version
    // 0 the builder returns false. An RST BPDU is 36 bytes, the 35 of a Configuration BPDU plus
    // the version 1 length.
    const Case cases[] = {
        {3, 0, true, 3, 102}, {3, 3, true, 3, 102}, {3, 2, true, 2, 36},
        {2, 3, true, 2, 36},  {0, 0, false, 0, 0},  {1, 2, true, 2, 36},
    };
    for (const Case& c : cases) {
        VG_MstpBridge.forceVersion = c.force;
        FG_MstpCist(0).bpduVersion = c.bpduVersion;
        MstpEvent ev = event(EN_EV_HELLO, 0);
        bpdu_fields f;
        ASSERT_EQ(FL_MstpBuildMstp(&ev, &f), c.sent) << int(c.force) << "/" << int(c.bpduVersion);
        // When the builder declines there is nothing to encode, so the case ends with its return
        // value.
        if (!c.sent) continue;
        const std::vector<uint8_t> b = encode(f);
        EXPECT_EQ(b.size(), c.len);
        EXPECT_EQ(b[2], c.version);
    }
}

TEST_F(MstpCodec, ConfigBpduCarriesTheBridgeIdentifierAndTcFlags) {
    FG_MstpCist(0).tcWhile = 4;
    PG_PortMstp[0].tcAck = 1;
    // The regional root gets a priority and address unlike the bridge's own, so that the
    // identifier check below can tell which of the two was written.
    FG_MstpCist(0).portPriority.RegionalRootId = id_of(0x1000, kPeerMac);
    bpdu_fields f{};
    MstpEvent ev = event(EN_EV_HELLO, 0);
    FL_MstpBuildBpduHeader(BPDU_TYPE_CONFIG, 0, &f);
    FL_MstpBuildBpduBody(MSTP_BODY_CONFIG, &ev, &f);
    const std::vector<uint8_t> b = encode(f);
    ASSERT_EQ(b.size(), 35u);
    // 0x80 acknowledges a topology change (tcAck) and 0x01 signals one (tcWhile); no role or state
    // bits appear in a Configuration BPDU.
    EXPECT_EQ(b[4], 0x81);
    EXPECT_EQ(b[17] << 8 | b[18], 32768);  // own identifier, not the regional root
    EXPECT_EQ(0, std::memcmp(&b[19], kOwnMac, 6));
}

// ---------------------------------------------------------------- decoder

std::vector<uint8_t> mst_bytes(int mstis, uint16_t v3len) {
    // The fields are filled in directly instead of by the builder, so the decoder tests depend on
    // no bridge or port record.
    bpdu_fields f{};
    f.kind = BPDU_MST;
    f.version = 3;
    f.type = BPDU_TYPE_RST;
    f.flags = 0x3C;
    // 0x0280 is 2.5 s and 0x13FF just under 20 s: fractions that show whether the decoder
    // truncates or rounds.
    f.hello_time = 0x0280;
    f.max_age = 0x13FF;
    f.forward_delay = 0x0F00;
    f.port_id = 0x8003;
    f.root_id[0] = 0x80;
    f.remaining_hops = 5;
    f.msti_count = mstis;
    for (int i = 0; i < mstis && i < BPDU_MSTI_MAX; ++i) {
        f.msti[i].regional_root[0] = 0x80;
        f.msti[i].regional_root[1] = uint8_t(i + 1);
        // The low four bits are set on purpose in both priorities; the decoder has to mask them
        // off, giving 0x70 and 0x80.
        f.msti[i].bridge_priority = 0x7F;
        f.msti[i].port_priority = 0x8F;
        // Hops differ per message, so a test can tell by them which message landed in which array
        // slot.
        f.msti[i].remaining_hops = uint8_t(10 + i);
    }
    std::vector<uint8_t> b = encode(f);
    // The length the encoder wrote is replaced, so that a BPDU can announce more or fewer messages
    // than it holds.
    b[36] = uint8_t(v3len >> 8);
    b[37] = uint8_t(v3len);
    return b;
}

TEST(MstpDecode, MstBpduWithOneMstiAndTimesInWholeSeconds) {
    const std::vector<uint8_t> b = mst_bytes(1, 80);
    ASSERT_EQ(b.size(), 118u);
    MstpRcvdMsti msti[BPDU_MSTI_MAX];
    MstpRcvdBpdu r{};
    // The caller supplies the array for the MSTI messages and must attach it before decoding.
    r.msti = msti;
    ASSERT_EQ(FE_MstpGetCopyRcvdBpdu(&r, b, EN_BPDU_MST), 0);
    EXPECT_EQ(r.version, 3);
    EXPECT_EQ(r.flags, 0x3C);
    EXPECT_EQ(r.rootId.prio, 0x8000);
    EXPECT_EQ(r.portId, 0x8003);
    EXPECT_EQ(r.helloTime, 2);  // 02 80
    EXPECT_EQ(r.maxAge, 19);    // 13 FF
    EXPECT_EQ(r.forwardDelay, 15);
    EXPECT_EQ(r.version3Length, 80);
    EXPECT_EQ(r.cistRemainingHops, 5);
    ASSERT_EQ(r.mstiDecoded, 1);
    EXPECT_EQ(msti[0].regionalRoot.prio, 0x8001);
    EXPECT_EQ(msti[0].bridgePrio, 0x70);
    EXPECT_EQ(msti[0].portPrio, 0x80);
    EXPECT_EQ(msti[0].remainingHops, 10);
}

TEST(MstpDecode, MstiMessagesAreBoundedByTheBpduAndTheArray) {
    struct Case {
        int present;
        uint16_t v3len;
        int decoded;
    };
    // The announced count is (v3len - 64) / 16. The first case announces 15 but its 134 bytes hold
    // 2; the second announces 16 for 15 slots. In the third, 49 bytes remain after the 64, no
    // multiple of 16, so none of the three messages is decoded, yet the call still succeeds.
    const Case cases[] = {
        {2, 64 + 16 * 15, 2},   // announces more than it holds
        {15, 64 + 16 * 16, 15},  // announces more than the array holds
        {3, 64 + 16 * 3 + 1, 0},  // not a whole number of messages
        {0, 64, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = mst_bytes(c.present, c.v3len);
        MstpRcvdMsti msti[BPDU_MSTI_MAX];
        MstpRcvdBpdu r{};
        r.msti = msti;
        ASSERT_EQ(FE_MstpGetCopyRcvdBpdu(&r, b, EN_BPDU_MST), 0);
        EXPECT_EQ(r.mstiDecoded, c.decoded) << c.v3len;
        // The guard keeps the index from becoming -1. The last message decoded must carry its own
        // hops, for example 10 + 15 - 1 = 24 in the second case.
        if (c.decoded > 0) { EXPECT_EQ(msti[c.decoded - 1].remainingHops, 10 + c.decoded - 1); }
    }
}

TEST(MstpDecode, RstKindSkipsTheMstPartAndTcnStopsAtItsType) {
    std::vector<uint8_t> b = mst_bytes(1, 80);
    MstpRcvdMsti msti[BPDU_MSTI_MAX];
    MstpRcvdBpdu r{};
    r.msti = msti;
    // The kind passed in decides how far decoding goes, not the version byte, which is still 3
    // here.
    ASSERT_EQ(FE_MstpGetCopyRcvdBpdu(&r, b, EN_BPDU_RST), 0);
    EXPECT_EQ(r.version, 3);
    EXPECT_EQ(r.portId, 0x8003);
    EXPECT_EQ(r.version3Length, 0);
    EXPECT_EQ(r.mstiDecoded, 0);
    EXPECT_EQ(r.cistRemainingHops, 0);

    // The bytes after type 0x80 look like flags and a root priority but must be ignored. The
    // record is reused from the RST decode, so the zeros expected below also show that old values
    // are cleared while the caller's array pointer survives.
    const uint8_t tcn[] = {0x00, 0x00, 0x00, 0x80, 0x3C, 0x80, 0x00};
    ASSERT_EQ(FE_MstpGetCopyRcvdBpdu(&r, tcn, EN_BPDU_TCN), 0);
    EXPECT_EQ(r.type, 0x80);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.rootId.prio, 0);
    EXPECT_EQ(r.msti, msti);
}

TEST(MstpDecode, NullOrShortInputIsRefused) {
    MstpRcvdBpdu r{};
    EXPECT_EQ(FE_MstpGetCopyRcvdBpdu(nullptr, std::span<const uint8_t>(), EN_BPDU_MST), MSTP_E_NULL);
    EXPECT_EQ(FE_MstpGetCopyRcvdBpdu(&r, std::span<const uint8_t>(), EN_BPDU_MST), MSTP_E_NULL);
    const std::vector<uint8_t> b = mst_bytes(0, 64);
    // 90 bytes end inside the fixed 102-byte part, so the BPDU is refused with the same code as a
    // null one. The full 102 bytes pass even though no MSTI array is attached, as there is no
    // message to store.
    EXPECT_EQ(FE_MstpGetCopyRcvdBpdu(&r, std::span(b).first(90), EN_BPDU_MST), MSTP_E_NULL);
    EXPECT_EQ(FE_MstpGetCopyRcvdBpdu(&r, b, EN_BPDU_MST), 0);
}

// ---------------------------------------------------------------- digest

TEST_F(MstpCore, DigestOfTheVlanToMstidTable) {
    // VIDs 0 and 4095 are reserved, so the full table runs from 1 to 4094.
    for (int v = 1; v <= 4094; ++v) bitmap_set(VG_MstpBridge.instVlans[0], v);
    const std::array<uint8_t, 16> no_msti = {0xac, 0x36, 0x17, 0x7f, 0x50, 0x28, 0x3c, 0xd4,
                                             0xb8, 0x38, 0x21, 0xd8, 0xab, 0x26, 0xde, 0x62};
    const std::array<uint8_t, 16> vlans_10_20_in_5 = {0xf1, 0xfa, 0x86, 0x09, 0x55, 0x4f, 0xfd, 0xd5,
                                                      0x44, 0x01, 0x77, 0x69, 0xde, 0xc2, 0x42, 0x49};
    std::array<uint8_t, 16> d{};
    FE_SetConfigDigest(d.data());
    EXPECT_EQ(d, no_msti);

    use_mstis({5});
    for (int v = 10; v <= 20; ++v) {
        bitmap_set(VG_MstpBridge.instVlans[1], v);
        // Each moved VLAN also leaves tree 0, so it belongs to one instance only when the digest
        // is taken again.
        bitmap_clear(VG_MstpBridge.instVlans[0], v);
    }
    FE_SetConfigDigest(d.data());
    EXPECT_EQ(d, vlans_10_20_in_5);
}

// ---------------------------------------------------------------- tcpdump

void put_le32(std::ofstream& o, uint32_t v) {
    // The low byte goes first on any host, so 0x00040002 becomes 02 00 04 00, which a reader takes
    // as two 16-bit numbers, major 2 and minor 4.
    for (int i = 0; i < 4; ++i) o.put(char(v >> (8 * i)));
}

// A pcap of the frames around the given BPDUs, as the frame path sends them.
void write_pcap(const std::string& path, const std::vector<std::vector<uint8_t>>& bpdus) {
    std::ofstream o(path, std::ios::binary);
    // Readers learn the byte order of the file from this magic number, so every later header field
    // must be little-endian too.
    put_le32(o, 0xa1b2c3d4);
    put_le32(o, 0x00040002);  // version 2.4
    put_le32(o, 0);
    put_le32(o, 0);
    put_le32(o, 65535);
    put_le32(o, 1);  // Ethernet
    for (const std::vector<uint8_t>& bpdu : bpdus) {
        // 17 is two addresses (12), the length field (2) and the LLC header (3). Frames below the
        // Ethernet minimum of 60 bytes without checksum keep zeros at the end.
        std::vector<uint8_t> frame(std::max<size_t>(60, 17 + bpdu.size()));
        frame_writer w(frame.data(), frame.size());
        w.put_bytes(BPDU_GROUP_MAC, 6);
        w.put_bytes(kOwnMac, 6);
        // The 802.3 length covers the LLC header and the BPDU but no padding: 105 for a 102-byte
        // BPDU.
        w.put_be16(uint16_t(bpdu.size() + 3));
        w.put_u8(0x42);
        w.put_u8(0x42);
        w.put_u8(0x03);
        w.put_bytes(bpdu.data(), bpdu.size());
        ASSERT_TRUE(w.ok());
        put_le32(o, 0);
        put_le32(o, 0);
        // Captured and original length are equal, which tells tcpdump that the frame was not cut.
        put_le32(o, uint32_t(frame.size()));
        put_le32(o, uint32_t(frame.size()));
        o.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    }
}

TEST_F(MstpCodec, TcpdumpDecodesTheEncodedMstBpdus) {
    if (nstest::sh_out("command -v tcpdump").empty()) GTEST_SKIP() << "tcpdump is not installed";
    for (int v = 1; v <= 4094; ++v) bitmap_set(VG_MstpBridge.instVlans[0], v);
    // The digest must be stored before the BPDU is built, as the BPDU carries it.
    FE_SetConfigDigest(VG_MstpBridge.cfgDigest);
    designated_forwarding(0);
    const std::vector<uint8_t> plain = mstp_bytes(0);

    use_mstis({5, 9});
    for (int v = 10; v <= 20; ++v) bitmap_set(VG_MstpBridge.instVlans[1], v);
    FE_SetConfigDigest(VG_MstpBridge.cfgDigest);
    FG_MstpXst(0, 1).role = EN_ROLE_DESIGNATED;
    FG_MstpXst(0, 1).portPriority.RegionalRootId = id_of(0x1005, kOwnMac);
    FG_MstpXst(0, 2).portPriority.RegionalRootId = id_of(0x1009, kOwnMac);
    const std::vector<uint8_t> two = mstp_bytes(0);
    // 102 + 2 * 16 = 134 bytes for two MSTI messages.
    ASSERT_EQ(two.size(), 134u);

    const std::string path = ::testing::TempDir() + "mstp_bpdus.pcap";
    write_pcap(path, {plain, two});
    const std::string out = nstest::sh_out("tcpdump -vv -n -r " + path + " 2>&1");
    EXPECT_NE(out.find("MSTI 5"), std::string::npos) << out;
    EXPECT_NE(out.find("MSTI 9"), std::string::npos) << out;
    EXPECT_NE(out.find("Region_One"), std::string::npos) << out;
    // This is the digest without MSTIs, so it comes from the first frame; the second was built
    // after the table changed.
    EXPECT_NE(out.find("ac36177f50283cd4b83821d8ab26de62"), std::string::npos) << out;
    // tcpdump prints "[|" where a packet ends too early. The two words below lack their first
    // letter so that either case matches.
    EXPECT_EQ(out.find("[|"), std::string::npos) << out;
    EXPECT_EQ(out.find("nvalid"), std::string::npos) << out;
    EXPECT_EQ(out.find("alformed"), std::string::npos) << out;
    std::remove(path.c_str());
}

}  // namespace
