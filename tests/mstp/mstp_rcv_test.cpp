// MSTP BPDU acceptance and received information: the kind a BPDU is taken
// for, the own-BPDU test, the version bookkeeping, recording the CIST and
// MSTI messages and the per-tree judgements of what was received.
#include <cstring>

#include "tests/mstp/mstp_fixture.h"

namespace {

using namespace mstptest;

// A received BPDU of `len` octets: the MST layout from the start, then
// cut or padded, with its header fields set.
struct Bpdu {
    // The defaults make an MST BPDU without MSTI messages that is taken as EN_BPDU_MST. The
    // lengths agree: 38 octets up to the end of the version 3 length field, plus the 64 that field
    // announces, give 102. A test names only the fields it wants to differ.
    uint8_t version = 3;
    uint8_t type = BPDU_TYPE_RST;
    uint8_t flags = 0x0C;  // designated
    size_t len = 102;
    uint8_t v1len = 0;
    uint16_t v3len = 64;
    uint8_t hops = 3;
    uint16_t proto = 0;

    std::vector<uint8_t> bytes() const {
        // The buffer holds at least 102 octets even when len is shorter, so the writes up to the
        // hops at octet 101 stay inside it. Octets that are not written stay zero, including those
        // past 102 in a longer BPDU.
        std::vector<uint8_t> b(std::max<size_t>(len, 102));
        frame_writer w(b.data(), b.size());
        w.put_be16(proto);
        w.put_u8(version);
        w.put_u8(type);
        w.put_u8(flags);
        w.put_bytes(kPeerMac, 6);  // root identifier: anything
        // The RST layout: bridge identifier at octets 17-24, port identifier at 25-26. Both carry
        // the peer's MAC rather than this bridge's, which keeps these BPDUs clear of the own-BPDU
        // test.
        w.seek(17);
        w.put_be16(0x8000);
        w.put_bytes(kPeerMac, 6);
        w.put_be16(0x8002);
        w.seek(35);
        // Octet 35 is the version 1 length and octets 36-37 the version 3 length. A BPDU cut to 35
        // octets therefore loses both, and one cut to 36 keeps only the first.
        w.put_u8(v1len);
        w.put_be16(v3len);
        // The CIST bridge identifier fills octets 93-100, and the remaining hops are octet 101,
        // the last one of the fixed MST part.
        w.seek(93);
        w.put_be16(0x8000);
        w.put_bytes(kPeerMac, 6);
        w.put_u8(hops);
        // Cutting comes last, so a short BPDU is a true prefix of the full layout and not a
        // differently built one.
        b.resize(len);
        return b;
    }
};

class MstpAccept : public MstpCore {
protected:
    // Returns the kind that the BPDU is taken for on the given port. The call can also change that
    // port's state, such as rcvdMstBpdu and the CIST's rcvdInfoWhile, which the tests read
    // afterwards.
    int validate(const Bpdu& b, int port = 1) {
        MstpEvent ev = event(EN_EV_BPDU, port);
        const std::vector<uint8_t> bytes = b.bytes();
        return FE_MstpValidateBPDU(bytes, &ev);
    }
};

TEST_F(MstpAccept, KindTable) {
    struct Case {
        const char* what;
        Bpdu b;
        int kind;
        // The expected rcvdMstBpdu. It does not simply follow the kind: the 103 octet row with
        // version 1 length 1 is taken as MST and still expects 0.
        uint32_t mst;
    };
    // The version 3 length decides between MST, RST and discard. Each MSTI message adds 16 octets:
    // 15 of them give 64 + 240 = 304, and 38 + 304 = 342 is taken, while 16 are discarded even
    // when all 358 octets are there. A length of 70 leaves 6 octets over, not a whole message, and
    // is discarded. A length below 64, or one announcing more than arrived, falls back to RST.
    const Case cases[] = {
        {"protocol identifier 1", {.proto = 1}, EN_BPDU_DISCARD, 0},
        {"Config 35", {.version = 0, .type = 0x00, .flags = 0, .len = 35}, EN_BPDU_CONFIG, 0},
        {"Config 34", {.version = 0, .type = 0x00, .flags = 0, .len = 34}, EN_BPDU_DISCARD, 0},
        {"TCN 4", {.version = 0, .type = 0x80, .flags = 0, .len = 4}, EN_BPDU_TCN, 0},
        {"TCN 3", {.version = 0, .type = 0x80, .flags = 0, .len = 3}, EN_BPDU_DISCARD, 0},
        {"RST role 00", {.version = 2, .flags = 0x00, .len = 36}, EN_BPDU_CONFIG, 0},
        {"MST role 00", {.version = 3, .flags = 0x00, .len = 102}, EN_BPDU_CONFIG, 0},
        {"RST 36", {.version = 2, .len = 36}, EN_BPDU_RST, 0},
        {"RST 35", {.version = 2, .len = 35}, EN_BPDU_DISCARD, 0},
        {"v3 60", {.len = 60}, EN_BPDU_RST, 0},
        {"v3 36", {.len = 36}, EN_BPDU_RST, 0},
        {"v3 35 lacks its version 1 length", {.len = 35}, EN_BPDU_DISCARD, 0},
        {"MST 102", {}, EN_BPDU_MST, 1},
        {"102 v1 length 1", {.v1len = 1}, EN_BPDU_RST, 0},
        {"103 v1 length 1", {.len = 103, .v1len = 1}, EN_BPDU_MST, 0},
        {"102 announcing 16", {.v3len = 64 + 16 * 16}, EN_BPDU_RST, 0},
        {"358 announcing 16", {.len = 102 + 16 * 16, .v3len = 64 + 16 * 16}, EN_BPDU_DISCARD, 0},
        {"342 announcing 15", {.len = 102 + 16 * 15, .v3len = 64 + 16 * 15}, EN_BPDU_MST, 1},
        {"102 v3 length 63", {.v3len = 63}, EN_BPDU_RST, 0},
        {"118 v3 length 70", {.len = 118, .v3len = 70}, EN_BPDU_DISCARD, 0},
        {"118 v3 length 80", {.len = 118, .v3len = 80}, EN_BPDU_MST, 1},
        {"version 4", {.version = 4}, EN_BPDU_DISCARD, 0},
        {"version 1", {.version = 1}, EN_BPDU_DISCARD, 0},
        {"type 0x55", {.type = 0x55}, EN_BPDU_DISCARD, 0},
    };
    for (const Case& c : cases) {
        // 7 is neither of the expected values, so each row shows that validation wrote the flag
        // itself, also when it discards the BPDU.
        PG_PortMstp[1].rcvdMstBpdu = 7;
        EXPECT_EQ(validate(c.b), c.kind) << c.what;
        EXPECT_EQ(PG_PortMstp[1].rcvdMstBpdu, c.mst) << c.what;
    }
}

TEST_F(MstpAccept, ZeroRemainingHopsAgesOutTheTreeAndDiscards) {
    // 118 octets hold one MSTI message. len - 38 keeps the version 3 length in step, 64 and 80, so
    // the zero hops are the only ground for the discard.
    for (size_t len : {size_t(102), size_t(118)}) {
        // The timer is loaded again for each length, because the validation before has already
        // brought it to 0.
        FG_MstpCist(1).rcvdInfoWhile = 6;
        EXPECT_EQ(validate({.len = len, .v3len = uint16_t(len - 38), .hops = 0}), EN_BPDU_DISCARD) << len;
        EXPECT_EQ(FG_MstpCist(1).rcvdInfoWhile, 0) << len;
        EXPECT_EQ(PG_PortMstp[1].rcvdMstBpdu, 0u);
    }
    // The same BPDU with hops left is taken and keeps the timer.
    FG_MstpCist(1).rcvdInfoWhile = 6;
    // One hop is the smallest count above the discard limit, so this marks the boundary from the
    // other side.
    EXPECT_EQ(validate({.hops = 1}), EN_BPDU_MST);
    EXPECT_EQ(FG_MstpCist(1).rcvdInfoWhile, 6);
}

TEST_F(MstpAccept, OwnBpduIsDiscardedOnlyOnTheSendingPort) {
    // This bridge's MST BPDU as port 0 (identifier 0x8001) sent it.
    MstpEvent tx = event(EN_EV_HELLO, 0);
    FG_MstpCist(0).role = EN_ROLE_DESIGNATED;
    bpdu_fields f;
    ASSERT_TRUE(FL_MstpBuildMstp(&tx, &f));
    const std::vector<uint8_t> mst = encode(f);
    // With the version forced to 2, the same transmit event gives the RST form. The MST form was
    // encoded before this, since both builds fill the same f.
    VG_MstpBridge.forceVersion = 2;
    ASSERT_TRUE(FL_MstpBuildMstp(&tx, &f));
    std::vector<uint8_t> rst = encode(f);
    // The RST form carries the bridge at octets 17-24.
    frame_writer w(rst.data(), rst.size());
    // The identifier is written over the encoded octets: two of priority (32768 is 0x8000) and six
    // of this bridge's MAC, ending at octet 24. The port identifier behind it stays as it was
    // built.
    w.seek(17);
    w.put_be16(32768);
    w.put_bytes(kOwnMac, 6);
    // Back to version 3 before anything is validated, so both BPDUs are judged under the same
    // setting.
    VG_MstpBridge.forceVersion = 3;

    struct Case {
        const std::vector<uint8_t>* bpdu;
        int port;
        int kind;
    };
    // Each BPDU is tried on the sending port and on another one. The bridge identifier alone must
    // not lead to a discard: a bridge that hears itself on a second port needs that BPDU to find
    // out that the two ports share a segment.
    const Case cases[] = {{&mst, 0, EN_BPDU_DISCARD}, {&mst, 1, EN_BPDU_MST}, {&rst, 0, EN_BPDU_DISCARD},
                          {&rst, 2, EN_BPDU_RST}};
    for (const Case& c : cases) {
        MstpEvent ev = event(EN_EV_BPDU, c.port);
        EXPECT_EQ(FE_MstpValidateBPDU(*c.bpdu, &ev), c.kind) << c.bpdu->size() << " on port " << c.port;
    }
}

TEST_F(MstpAccept, BpduVersionBookkeeping) {
    // A Configuration BPDU raises tcProp and runs the Topology Change machine
    // at once: an active designated port propagates (tcWhile starts); the
    // root port does not (an 802.1D root's every hello would start it).
    struct Case {
        int kind;
        // The forced protocol version. An MST BPDU sets rcvdRSTP with version 2 forced, but with
        // version 0 forced it leaves both flags alone.
        uint8_t force;
        uint32_t stp, rstp;
        uint16_t tcWhile;
        int role;
    };
    const Case cases[] = {
        {EN_BPDU_CONFIG, 3, 1, 0, 35, EN_ROLE_DESIGNATED}, {EN_BPDU_CONFIG, 3, 1, 0, 0, EN_ROLE_ROOT},
        {EN_BPDU_TCN, 3, 1, 0, 0, EN_ROLE_DESIGNATED},     {EN_BPDU_RST, 3, 0, 1, 0, EN_ROLE_DESIGNATED},
        {EN_BPDU_MST, 2, 0, 1, 0, EN_ROLE_DESIGNATED},
        {EN_BPDU_MST, 0, 1, 0, 0, EN_ROLE_DESIGNATED},  // left as they were
    };
    for (const Case& c : cases) {
        PortMstp& m = PG_PortMstp[2];
        XstPortRec& x = FG_MstpCist(2);
        // Starting from STP received and RSTP not, an RST or MST BPDU has to swap both flags,
        // while the row with version 0 forced has to keep exactly this pair.
        m.rcvdSTP = 1;
        m.rcvdRSTP = 0;
        x.tcProp = 0;
        // Both tcProp and tcWhile are cleared for each row, since the first one leaves tcWhile at
        // 35 on this same port.
        x.tcWhile = 0;
        x.role = c.role;
        x.tcmState = 4;  // ACTIVE
        VG_MstpBridge.forceVersion = c.force;
        EXPECT_EQ(FE_MstpUpdtBpduVersion(c.kind, 2), 0);
        EXPECT_EQ(m.rcvdSTP, c.stp) << c.kind;
        EXPECT_EQ(m.rcvdRSTP, c.rstp) << c.kind;
        EXPECT_EQ(x.tcWhile, c.tcWhile) << c.kind << " role " << c.role;
        // tcProp does not stay raised after the call: the Topology Change machine that ran inside
        // it has already used it up, on the root port as well.
        EXPECT_EQ(x.tcProp, 0u) << c.kind;
    }
}

// ---------------------------------------------------------------- messages

class MstpRecord : public MstpCore {
protected:
    // Storage for the decoded MSTI messages; rec.msti only points at it. A test fills the entries
    // from index 0 and sets rec.mstiDecoded to their number.
    MstpRcvdMsti msti[BPDU_MSTI_MAX]{};
    MstpRcvdBpdu rec{};
    void SetUp() override {
        // The base set-up must come first, because the configuration name is copied from
        // VG_MstpBridge below.
        MstpCore::SetUp();
        rec.msti = msti;
        rec.version = 3;
        rec.type = BPDU_TYPE_RST;
        rec.flags = 0x0C;
        // The root, the bridge and the CIST bridge get the priorities 0x1000, 0x2000 and 0x3000,
        // so a test can tell from the priority alone which BPDU field ended up in which part of
        // the vector.
        rec.rootId = id_of(0x1000, kPeerMac);
        rec.extRootPathCost = 10;
        rec.bridgeId = id_of(0x2000, kPeerMac);
        rec.portId = 0x8007;
        rec.messageAge = 1;
        rec.maxAge = 20;
        rec.helloTime = 2;
        rec.forwardDelay = 15;
        // Taking over this bridge's own name puts the BPDU in its region; revision and digest keep
        // their initial values.
        std::memcpy(rec.cfgName, VG_MstpBridge.cfgName, 32);
        rec.cistIntRootPathCost = 30;
        rec.cistBridgeId = id_of(0x3000, kPeerMac);
        rec.cistRemainingHops = 6;
    }
};

// One condition is broken at a time and mended before the next, so each 0 has a single cause.
TEST_F(MstpRecord, SameRegionNeedsRstpAndTheWholeConfigurationIdentifier) {
    PG_PortMstp[1].rcvdRSTP = 1;
    EXPECT_EQ(FE_MstpFromSameRegion(rec, 1), 1);
    PG_PortMstp[1].rcvdRSTP = 0;
    EXPECT_EQ(FE_MstpFromSameRegion(rec, 1), 0);
    PG_PortMstp[1].rcvdRSTP = 1;
    // The last of the 32 name octets: a comparison that stopped at the end of the string would
    // miss it.
    rec.cfgName[31] = 'x';
    EXPECT_EQ(FE_MstpFromSameRegion(rec, 1), 0);
    rec.cfgName[31] = 0;
    rec.revision = 1;
    EXPECT_EQ(FE_MstpFromSameRegion(rec, 1), 0);
    rec.revision = 0;
    // Index 15 is the last octet of the 16 octet digest, so the comparison has to run to its end.
    rec.digest[15] = 1;
    EXPECT_EQ(FE_MstpFromSameRegion(rec, 1), 0);
}

TEST_F(MstpRecord, CistMessageOfAnMstBpduFromInsideTheRegion) {
    // Whether the BPDU came from inside the region is not worked out while recording: rcvdInternal
    // must already be set when FE_MstpSetRcvdMsg runs.
    PG_PortMstp[1].rcvdInternal = 1;
    MstpEvent ev = event(EN_EV_BPDU, 1);
    FE_MstpSetRcvdMsg(rec, EN_BPDU_MST, &ev);
    const XstPortRec& c = FG_MstpCist(1);
    EXPECT_EQ(c.rcvdMsg, 1u);
    EXPECT_EQ(PG_PortMstp[1].rcvdAnyMsg, 1u);
    EXPECT_EQ(c.msgFlags, 0x0C);
    EXPECT_EQ(c.bpduVersion, 3);
    EXPECT_EQ(c.msgPriority.RootId.prio, 0x1000);
    EXPECT_EQ(c.msgPriority.ExtRootPathCost, 10u);
    // In an MST BPDU the identifier at octets 17-24 (rec.bridgeId) is the regional root, and the
    // designated bridge comes from the separate CIST bridge identifier, 0x3000 here.
    EXPECT_EQ(c.msgPriority.RegionalRootId.prio, 0x2000);
    EXPECT_EQ(c.msgPriority.IntRootPathCost, 30u);
    EXPECT_EQ(c.msgPriority.DesignatedBridgeId.prio, 0x3000);
    EXPECT_EQ(c.msgPriority.DesignatedPortId, 0x8007);
    // The receiving port identifier is this bridge's own for port index 1, not the sender's
    // 0x8007.
    EXPECT_EQ(c.msgPriority.RcvPortId, 0x8002);
    EXPECT_EQ(c.msgTimes.remainingHops, 6);
    EXPECT_EQ(c.msgTimes.MaxAge, 20);

    // From outside the region: no internal cost; an RST BPDU names its
    // designated bridge at octets 17-24 and carries no hops.
    PG_PortMstp[1].rcvdInternal = 0;
    FE_MstpSetRcvdMsg(rec, EN_BPDU_RST, &ev);
    // The record still holds the cost 30, and c still holds 30 from the first message, so the 0 is
    // written and not left over.
    EXPECT_EQ(c.msgPriority.IntRootPathCost, 0u);
    EXPECT_EQ(c.msgPriority.DesignatedBridgeId.prio, 0x2000);
    EXPECT_EQ(c.msgTimes.remainingHops, 0);
}

TEST_F(MstpRecord, AStoredVersion3StaysOnASharedMediumWhenAnRstArrives) {
    MstpEvent ev = event(EN_EV_BPDU, 1);
    FG_MstpCist(1).bpduVersion = 3;
    rec.version = 2;
    // A shared medium can have several senders, so an RST BPDU from one does not lower the stored
    // version 3. On a point-to-point link there is one peer, and its version 2 replaces it.
    PG_PortMstp[1].operPointToPointMAC = 0;
    FE_MstpSetRcvdMsg(rec, EN_BPDU_RST, &ev);
    EXPECT_EQ(FG_MstpCist(1).bpduVersion, 3);
    PG_PortMstp[1].operPointToPointMAC = 1;
    FE_MstpSetRcvdMsg(rec, EN_BPDU_RST, &ev);
    EXPECT_EQ(FG_MstpCist(1).bpduVersion, 2);
}

TEST_F(MstpRecord, MstiMessagesAreMatchedByMstid) {
    // Trees are numbered by position in this list: MSTID 5 is tree 1, 9 is tree 2 and 12 is tree
    // 3.
    use_mstis({5, 9, 12});
    PG_PortMstp[1].rcvdInternal = 1;
    // Two messages, for MSTIDs 9 and 5; MSTID 12 gets none.
    msti[0] = MstpRcvdMsti{0x80 | 0x0C, 0x70, 0x90, 4, 100, id_of(0x8009, kPeerMac)};
    // The messages come in the reverse order of the trees. The low 12 bits of the regional root
    // identifier give the MSTID, 0x8005 being MSTID 5, and that picks the tree.
    msti[1] = MstpRcvdMsti{0x08, 0x20, 0x40, 8, 200, id_of(0x8005, kPeerMac)};
    rec.mstiDecoded = 2;
    MstpEvent ev = event(EN_EV_BPDU, 1);
    FE_MstpSetRcvdMsg(rec, EN_BPDU_MST, &ev);

    const XstPortRec& m9 = FG_MstpXst(1, 2);
    EXPECT_EQ(m9.rcvdMsg, 1u);
    EXPECT_EQ(m9.msgFlags, 0x8C);
    EXPECT_EQ(m9.msgPriority.RegionalRootId.prio, 0x8009);
    EXPECT_EQ(m9.msgPriority.IntRootPathCost, 100u);
    // The message carries only the priority octet 0x70. The MSTID fills the low bits, giving
    // 0x7009, and the MAC is the peer's. The port identifier is made likewise, from 0x90 and the
    // port number 007 of rec.portId: 0x9007.
    EXPECT_EQ(m9.msgPriority.DesignatedBridgeId.prio, 0x7009);
    EXPECT_EQ(0, std::memcmp(m9.msgPriority.DesignatedBridgeId.mac, kPeerMac, 6));
    EXPECT_EQ(m9.msgPriority.DesignatedPortId, 0x9007);
    // Port priorities are kept per tree: this port is 0x1002 in the MSTI and 0x8002 in the CIST.
    EXPECT_EQ(m9.msgPriority.RcvPortId, 0x1002);
    EXPECT_EQ(m9.msgTimes.remainingHops, 4);
    EXPECT_EQ(FG_MstpXst(1, 1).rcvdMsg, 1u);
    EXPECT_EQ(FG_MstpXst(1, 1).msgPriority.DesignatedBridgeId.prio, 0x2005);
    EXPECT_EQ(FG_MstpXst(1, 3).rcvdMsg, 0u);

    // From outside the region no MSTI message is recorded.
    FG_MstpXst(1, 1).rcvdMsg = 0;
    PG_PortMstp[1].rcvdInternal = 0;
    FE_MstpSetRcvdMsg(rec, EN_BPDU_MST, &ev);
    EXPECT_EQ(FG_MstpXst(1, 1).rcvdMsg, 0u);
}

TEST_F(MstpRecord, CistReceivedInformation) {
    PortMstp& m = PG_PortMstp[1];
    XstPortRec& x = FG_MstpCist(1);
    // The vector the port already holds; the others are variations of it. Lower values are better,
    // so root priority 0x1000 beats 0x8000 and 0x9000 loses to it.
    MstpPriority port{};
    port.RootId = id_of(0x8000, kPeerMac);
    port.DesignatedBridgeId = id_of(0x8000, kPeerMac);
    port.DesignatedPortId = 0x8002;
    MstpPriority better = port;
    better.RootId.prio = 0x1000;
    MstpPriority worse = port;
    worse.RootId.prio = 0x9000;
    worse.DesignatedBridgeId = id_of(0x9000, kOwnMac);
    MstpPriority same_sender_worse = port;
    // Worse by cost, but from the same designated bridge and port. The sender is correcting what
    // it said before, so this counts as superior and replaces the old information.
    same_sender_worse.ExtRootPathCost = 50;
    // The same bridge and port after their priorities were raised at run
    // time: still the same sender.
    MstpPriority reprioritised = port;
    reprioritised.RootId.prio = 0x9000;
    reprioritised.DesignatedBridgeId.prio = 0x9000;
    reprioritised.DesignatedPortId = 0xA002;
    MstpPriority other_port = reprioritised;
    // The sender is told by MAC and port number, without the priorities: 0xA002 and 0x8002 are
    // both port 2, while 0xA003 is port 3 and so another sender.
    other_port.DesignatedPortId = 0xA003;
    // A root port's message: the costs it received, its own (better)
    // bridge and port identifiers.
    MstpPriority root_port_echo = port;
    root_port_echo.DesignatedBridgeId = id_of(0x1000, kOwnMac);
    root_port_echo.DesignatedPortId = 0x1001;
    struct Case {
        const char* what;
        uint32_t rstp, mst;
        // Bits 2 and 3 hold the sender's port role: 0x0C designated, 0x08 root, 0x04 alternate.
        uint8_t flags;
        const MstpPriority* msg;
        uint8_t hops;
        int info;
    };
    // Designated messages are superior when better or from the same sender, repeated when equal,
    // and otherwise other information. Root messages turn this round: an equal or worse path
    // confirms, a better one does not. An MST BPDU without hops left is other information even
    // with the better vector.
    const Case cases[] = {
        {"repeated", 1, 0, 0x0C, &port, 0, EN_REPEATED_DESIGNATED},
        {"superior", 1, 0, 0x0C, &better, 0, EN_SUPERIOR_DESIGNATED},
        {"same sender, worse", 1, 0, 0x0C, &same_sender_worse, 0, EN_SUPERIOR_DESIGNATED},
        {"worse designated", 1, 0, 0x0C, &worse, 0, EN_OTHER_INFO},
        {"same sender, new priorities", 1, 0, 0x0C, &reprioritised, 0, EN_SUPERIOR_DESIGNATED},
        {"same bridge, other port, worse", 1, 0, 0x0C, &other_port, 0, EN_OTHER_INFO},
        {"config counts as designated", 0, 0, 0x00, &better, 0, EN_SUPERIOR_DESIGNATED},
        {"root, same", 1, 0, 0x08, &port, 0, EN_CONFIRMED_ROOT},
        {"root, worse", 1, 0, 0x08, &worse, 0, EN_CONFIRMED_ROOT},
        {"root, better", 1, 0, 0x08, &better, 0, EN_OTHER_INFO},
        {"root, same path from a better bridge", 1, 0, 0x08, &root_port_echo, 0, EN_CONFIRMED_ROOT},
        {"alternate", 1, 0, 0x04, &better, 0, EN_OTHER_INFO},
        {"mst without hops", 1, 1, 0x0C, &better, 0, EN_OTHER_INFO},
        {"mst with hops", 1, 1, 0x0C, &better, 3, EN_SUPERIOR_DESIGNATED},
    };
    for (const Case& c : cases) {
        m.rcvdRSTP = c.rstp;
        m.rcvdMstBpdu = c.mst;
        x.portPriority = port;
        x.msgPriority = *c.msg;
        x.msgFlags = c.flags;
        // Message and port get the same times, and below the same hops, so the priority vectors
        // alone decide between repeated and superior.
        x.msgTimes = x.portTimes;
        x.msgTimes.remainingHops = c.hops;
        x.portTimes.remainingHops = c.hops;
        MstpEvent ev = event(EN_EV_BPDU, 1);
        FE_MstpRcvInfoCist(&ev);
        EXPECT_EQ(x.rcvdInfo, c.info) << c.what;
    }
}

// A root port's message confirms when it names the same or a worse path to
// the regional root, whatever the bridge and port identifiers: a root port
// sends the costs it received with its own identifiers.
TEST_F(MstpRecord, MstiRootMessageConfirmsTheSameOrAWorsePath) {
    use_mstis({5});
    XstPortRec& x = FG_MstpXst(1, 1);
    x.portPriority.RegionalRootId = id_of(0x8005, kPeerMac);
    MstpEvent ev = event(EN_EV_BPDU, 1, 1);
    struct Case {
        uint16_t prio;
        uint8_t flags;
        int info;
    };
    // Only the regional root's priority changes here. The better 0x1005 is superior from a
    // designated port and other information from a root port. Flags without a role do not count as
    // designated.
    const Case cases[] = {{0x8005, 0x08, EN_CONFIRMED_ROOT}, {0x9005, 0x08, EN_CONFIRMED_ROOT},
                          {0x1005, 0x08, EN_OTHER_INFO},     {0x1005, 0x00, EN_OTHER_INFO},
                          {0x1005, 0x0C, EN_SUPERIOR_DESIGNATED}};
    // The held vector has to be complete before the loop, as each row starts from a copy of it.
    // The cost of 200000 also leaves room for the cheaper path tried at the end.
    x.portPriority.IntRootPathCost = 200000;
    x.portPriority.DesignatedBridgeId = id_of(0x8005, kPeerMac);
    for (const Case& c : cases) {
        x.msgPriority = x.portPriority;
        x.msgPriority.RegionalRootId.prio = c.prio;
        x.msgFlags = c.flags;
        FE_MstpRcvInfoMsti(&ev);
        EXPECT_EQ(x.rcvdInfo, c.info) << std::hex << c.prio << " " << int(c.flags);
    }
    // The same path from a bridge with a better identifier confirms; a
    // cheaper path does not.
    x.msgPriority = x.portPriority;
    x.msgPriority.DesignatedBridgeId = id_of(0x1005, kOwnMac);
    x.msgPriority.DesignatedPortId = 0x1001;
    x.msgFlags = 0x08;
    FE_MstpRcvInfoMsti(&ev);
    EXPECT_EQ(x.rcvdInfo, EN_CONFIRMED_ROOT);
    // Now the path itself is better, 100000 against 200000, so the sender is not confirming what
    // this port holds.
    x.msgPriority.IntRootPathCost = 100000;
    FE_MstpRcvInfoMsti(&ev);
    EXPECT_EQ(x.rcvdInfo, EN_OTHER_INFO);
}

TEST_F(MstpRecord, AgreementsProposalsAndMasteredFlags) {
    use_mstis({5, 9});
    PortMstp& m = PG_PortMstp[1];
    XstPortRec& c = FG_MstpCist(1);
    MstpEvent ev = event(EN_EV_BPDU, 1);
    m.rcvdRSTP = 1;
    c.msgPriority = c.portPriority;
    // From outside the region the CIST values reach every MSTI.
    c.msgFlags = 0x40 | 0x0C | 0x02;
    FE_MstpRcrdAgreementCist(&ev);
    FE_MstpRcrdProposalCist(&ev);
    EXPECT_EQ(c.agreed, 1u);
    EXPECT_EQ(c.proposed, 1u);
    for (int k : {1, 2}) {
        EXPECT_EQ(FG_MstpXst(1, k).agreed, 1u);
        EXPECT_EQ(FG_MstpXst(1, k).proposed, 1u);
    }
    // Set beforehand to show the clearing: a CIST message from outside the region takes mastered
    // away from the MSTIs.
    FG_MstpXst(1, 1).mastered = 1;
    FE_MstpRcrdMasteredCist(&ev);
    EXPECT_EQ(FG_MstpXst(1, 1).mastered, 0u);
    // Shared medium: no agreement, no proposal.
    m.operPointToPointMAC = 0;
    // Both flags are still 1 from the first pass, so the calls must clear them and not merely
    // leave them unset.
    FE_MstpRcrdAgreementCist(&ev);
    FE_MstpRcrdProposalCist(&ev);
    EXPECT_EQ(c.agreed, 0u);
    EXPECT_EQ(c.proposed, 0u);
    m.operPointToPointMAC = 1;

    // An MSTI message sets proposed and mastered by its own flags.
    MstpEvent mev = event(EN_EV_BPDU, 1, 1);
    XstPortRec& x = FG_MstpXst(1, 1);
    // 0x80 is the master flag of an MSTI message, next to agreement (0x40) and proposal (0x02).
    x.msgFlags = 0x80 | 0x40 | 0x02;
    FE_MstpRcrdProposalMsti(&mev);
    FE_MstpRcrdMasteredMsti(&mev);
    EXPECT_EQ(x.proposed, 1u);
    EXPECT_EQ(x.mastered, 1u);
}

// An MSTI agreement counts on a point-to-point link when the BPDU's CIST
// message holds the CIST root, external cost and regional root the port
// holds; the designated port then stops proposing. Anything else clears
// agreed and leaves proposing as it was.
TEST_F(MstpRecord, MstiAgreementNeedsTheSameCistPosition) {
    use_mstis({5, 9});
    PortMstp& m = PG_PortMstp[1];
    XstPortRec& c = FG_MstpCist(1);
    c.portPriority.RootId = id_of(0x1000, kPeerMac);
    c.portPriority.ExtRootPathCost = 200000;
    c.portPriority.RegionalRootId = id_of(0x2000, kPeerMac);
    c.portPriority.IntRootPathCost = 20000;
    c.portPriority.DesignatedBridgeId = id_of(0x8000, kOwnMac);
    struct Case {
        const char* what;
        uint32_t p2p;
        uint8_t flags;
        // Alters the CIST message vector after it was copied from the port's, so each row differs
        // from agreement in one respect only.
        void (*change)(MstpPriority&);
        uint32_t agreed, proposing;
    };
    const Case cases[] = {
        {"agreement", 1, 0x40 | 0x08, [](MstpPriority&) {}, 1, 0},
        {"other internal cost and designated bridge still agree", 1, 0x40 | 0x08,
         [](MstpPriority& v) {
             // Internal cost and designated bridge are not part of the CIST position that is
             // compared, so changing them must not cost the agreement.
             v.IntRootPathCost = 40000;
             v.DesignatedBridgeId = id_of(0x3000, kPeerMac);
         },
         1, 0},
        {"no agreement flag", 1, 0x08 | 0x02, [](MstpPriority&) {}, 0, 1},
        {"shared medium", 0, 0x40 | 0x08, [](MstpPriority&) {}, 0, 1},
        {"other CIST root", 1, 0x40 | 0x08, [](MstpPriority& v) { v.RootId.prio = 0x0000; }, 0, 1},
        {"other external cost", 1, 0x40 | 0x08, [](MstpPriority& v) { v.ExtRootPathCost = 0; }, 0, 1},
        {"other regional root", 1, 0x40 | 0x08, [](MstpPriority& v) { v.RegionalRootId = id_of(0x2000, kOwnMac); }, 0,
         1},
    };
    for (const Case& t : cases) {
        m.operPointToPointMAC = t.p2p;
        // The judgement draws on two records: the position from the CIST's message and port
        // vectors, the agreement flag from the MSTI's own msgFlags.
        c.msgPriority = c.portPriority;
        t.change(c.msgPriority);
        XstPortRec& x = FG_MstpXst(1, 2);
        // agreed starts at the opposite of the expected value, so every row proves a write.
        // proposing starts at 1, so a 0 shows that the agreement stopped it.
        x.agreed = 1 - t.agreed;
        x.proposing = 1;
        x.msgFlags = t.flags;
        MstpEvent ev = event(EN_EV_BPDU, 1, 2);
        FE_MstpRcrdAgreementMsti(&ev);
        EXPECT_EQ(x.agreed, t.agreed) << t.what;
        EXPECT_EQ(x.proposing, t.proposing) << t.what;
        EXPECT_EQ(FG_MstpXst(1, 1).agreed, 0u) << t.what << ": another MSTI's flag stays";
    }
}

TEST_F(MstpRecord, RcvdInfoWhile) {
    struct Case {
        uint32_t internal;
        uint16_t age, maxAge, hello;
        uint8_t msgHops;
        uint16_t expect;
    };
    // The timer gets three hello times, 3 * 2 = 6, but from outside the region no more than what
    // is left of the maximum age after adding 1 to the message age. Age 10 leaves 20 - 11 = 9, so
    // 6 stands; age 17 leaves 20 - 18 = 2. Inside the region the remaining hops limit the
    // information instead, and an age above the maximum still gives 0.
    const Case cases[] = {
        {0, 19, 20, 2, 0, 0},  // 19 + 1 is not above 20, and 20 - 20 = 0
        {0, 10, 20, 2, 0, 6},
        {0, 17, 20, 2, 0, 2},
        {0, 20, 20, 2, 0, 0},
        {1, 5, 20, 2, 4, 6},
        {1, 5, 20, 2, 1, 0},  // no hops left
        {1, 21, 20, 2, 4, 0},
    };
    for (const Case& c : cases) {
        PG_PortMstp[1].rcvdInternal = c.internal;
        XstPortRec& x = FG_MstpCist(1);
        // The port's hops start at 0 and only the message carries the row's count, so the value
        // checked below comes from the call.
        x.portTimes = MstpTimes{0, c.age, c.maxAge, 15, c.hello};
        x.msgTimes = MstpTimes{c.msgHops, c.age, c.maxAge, 15, c.hello};
        MstpEvent ev = event(EN_EV_BPDU, 1);
        FE_MstpUpdtRcvdInfoWhileCist(&ev);
        EXPECT_EQ(x.rcvdInfoWhile, c.expect) << c.internal << " age " << c.age << " hops " << int(c.msgHops);
        // Inside the region a hop is taken off on receipt, 4 becoming 3. From outside the count
        // starts afresh at this bridge's maxHops.
        EXPECT_EQ(x.portTimes.remainingHops, c.internal ? c.msgHops - 1 : VG_MstpBridge.maxHops);
    }
    use_mstis({5});
    XstPortRec& x = FG_MstpXst(1, 1);
    // The last row gave the CIST an age of 21, above the maximum of 20, yet the MSTI timer still
    // starts at 6: the MSTI goes by its own hops, which fall from 3 to 2.
    x.msgTimes.remainingHops = 3;
    MstpEvent ev = event(EN_EV_BPDU, 1, 1);
    FE_MstpUpdtRcvdInfoWhileMsti(&ev);
    EXPECT_EQ(x.portTimes.remainingHops, 2);
    EXPECT_EQ(x.rcvdInfoWhile, 6);
}

}  // namespace
