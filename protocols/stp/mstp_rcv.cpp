// MSTP BPDU acceptance and received information: the kind a received BPDU
// is taken for, the BPDU-version bookkeeping, the same-region test, the
// recording of the CIST and MSTI messages, and the per-tree procedures that
// judge and record what was received.
#include <algorithm>
#include <cstring>

#include "protocols/stp/mstp_engine.h"

namespace {

enum : uint8_t { ROLE_MASTER_BITS = 0x0, ROLE_ALT_BITS = 0x4, ROLE_ROOT_BITS = 0x8, ROLE_DESIGNATED_BITS = 0xC };

uint8_t role_bits(uint8_t flags) { return flags & BPDU_F_ROLE_MASK; }

// The octet at i, 0 beyond the BPDU.
uint8_t octet(std::span<const uint8_t> bpdu, size_t i) {
    frame_reader r(bpdu);
    r.seek(i);
    return r.get_u8();
}

MstpBridgeId bridge_id_at(std::span<const uint8_t> bpdu, size_t i) {
    frame_reader r(bpdu);
    r.seek(i);
    MstpBridgeId id{};
    id.prio = r.get_be16();
    r.get_bytes(id.mac, 6);
    return id;
}

uint16_t be16_at(std::span<const uint8_t> bpdu, size_t i) {
    frame_reader r(bpdu);
    r.seek(i);
    return r.get_be16();
}

// The BPDU this bridge sent, come back on the port that sent it.
bool own_bpdu(std::span<const uint8_t> bpdu, size_t bridge_at, int port) {
    if (bpdu.size() < bridge_at + 8 || bpdu.size() < 27) return false;
    return FL_MstpCompareBridgeId(bridge_id_at(bpdu, bridge_at), FG_MstpTree(0).BridgeIdentifier) == 0 &&
           be16_at(bpdu, 25) == FG_MstpCist(port).portId;
}

// Version 3 Length of 64 + 16 n with n 0..15.
bool v3_length_ok(uint16_t v3) { return v3 >= 64 && (v3 - 64) % BPDU_LEN_MSTI == 0 && (v3 - 64) / BPDU_LEN_MSTI <= 15; }

// The CIST Remaining Hops rule: information at 0 hops ages out what the
// port holds for the tree and the BPDU goes no further.
int mst_or_aged(std::span<const uint8_t> bpdu, MstpEvent* ev) {
    if (octet(bpdu, 101) == 0) {
        FG_MstpXst(ev->port, ev->B_InstNum).rcvdInfoWhile = 0;
        FE_MSTP_PortInformationSM(ev);
        return EN_BPDU_DISCARD;
    }
    PG_PortMstp[ev->port].rcvdMstBpdu = 1;
    return EN_BPDU_MST;
}

int classify(std::span<const uint8_t> bpdu, MstpEvent* ev) {
    const size_t len = bpdu.size();
    const uint8_t version = octet(bpdu, 2);
    const uint8_t type = octet(bpdu, 3);
    const uint8_t flags = octet(bpdu, 4);
    if (len < 4 || be16_at(bpdu, 0) != 0) return EN_BPDU_DISCARD;
    if (type == BPDU_TYPE_CONFIG) return len >= BPDU_LEN_CONFIG ? EN_BPDU_CONFIG : EN_BPDU_DISCARD;
    if (type == BPDU_TYPE_TCN) return EN_BPDU_TCN;
    if (type != BPDU_TYPE_RST) return EN_BPDU_DISCARD;
    // An RST or MST BPDU without role bits counts as a Configuration BPDU.
    if (role_bits(flags) == 0) return len >= BPDU_LEN_CONFIG ? EN_BPDU_CONFIG : EN_BPDU_DISCARD;
    if (version == 2) return len >= BPDU_LEN_RST ? EN_BPDU_RST : EN_BPDU_DISCARD;
    if (version != 3) return EN_BPDU_DISCARD;
    // An RST BPDU needs its version 1 length octet.
    if (len < BPDU_LEN_RST) return EN_BPDU_DISCARD;
    if (len < BPDU_LEN_MST) return EN_BPDU_RST;
    const bool v1_zero = octet(bpdu, 35) == 0;
    const bool v3_ok = v3_length_ok(be16_at(bpdu, 36));
    if (len == BPDU_LEN_MST) {
        if (!v1_zero || !v3_ok) return EN_BPDU_RST;
        return mst_or_aged(bpdu, ev);
    }
    if (!v1_zero) return EN_BPDU_MST;
    if (!v3_ok) return EN_BPDU_DISCARD;
    return mst_or_aged(bpdu, ev);
}

bool same_or_better(const MstpPriority& a, const MstpPriority& b, int cist) {
    return FL_MstpSamePriority(a, b, cist) || FL_MstpBetterPriority(a, b, cist);
}

// Whether a message from the neighbour's root port answers this port's
// designated information: it names the same or a worse path to the root.
// A root port sends the costs it received with its own bridge and port
// identifiers, so a bridge with a better identifier than its designated
// bridge would otherwise look better, and its agreement would be lost
// until the forward delay ran out. The identifiers decide only which of two
// designated ports wins, which a root port's message never claims.
bool root_message_confirms(const MstpPriority& msg, const MstpPriority& port, int cist) {
    auto cmp = [](uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; };
    int c = 0;
    if (cist) {
        c = FL_MstpCompareBridgeId(msg.RootId, port.RootId);
        if (c == 0) c = cmp(msg.ExtRootPathCost, port.ExtRootPathCost);
    }
    if (c == 0) c = FL_MstpCompareBridgeId(msg.RegionalRootId, port.RegionalRootId);
    if (c == 0) c = cmp(msg.IntRootPathCost, port.IntRootPathCost);
    return c >= 0;
}

// The designated-role part shared by the CIST and the MSTIs.
int designated_info(const XstPortRec& x, const MstpEvent* ev, int cist) {
    const bool same_vector = FL_MstpSamePriority(x.msgPriority, x.portPriority, cist);
    if (same_vector && FL_MstpSameTimes(x.msgTimes, x.portTimes, ev)) return EN_REPEATED_DESIGNATED;
    if (FL_MstpBetterPriority(x.msgPriority, x.portPriority, cist)) return EN_SUPERIOR_DESIGNATED;
    // The same sender (bridge address and port number) with worse news: a
    // priority changed at run time counts, or it would be ignored until
    // the old information ages out.
    if (std::memcmp(x.msgPriority.DesignatedBridgeId.mac, x.portPriority.DesignatedBridgeId.mac, 6) == 0 &&
        (x.msgPriority.DesignatedPortId & 0x0FFF) == (x.portPriority.DesignatedPortId & 0x0FFF))
        return EN_SUPERIOR_DESIGNATED;
    return EN_OTHER_INFO;
}

void each_msti(int port, uint32_t XstPortRec::*flag, uint32_t value) {
    for (int k = 1; k <= VG_MstiCount; ++k) FG_MstpXst(port, k).*flag = value;
}

uint16_t cist_rcvd_info_while(const XstPortRec& c) { return uint16_t(3 * c.portTimes.HelloTime); }

}  // namespace

int FG_MstpMatchMsti(const MstpRcvdMsti& msg) {
    const uint16_t mstid = msg.regionalRoot.prio & 0x0FFF;
    for (int k = 1; k <= VG_MstiCount; ++k)
        if (VG_MstpBridge.instTable[k].mstid == mstid) return k;
    return 0;
}

int FE_MstpValidateBPDU(std::span<const uint8_t> bpdu, MstpEvent* ev) {
    PG_PortMstp[ev->port].rcvdMstBpdu = 0;
    const uint8_t version = octet(bpdu, 2);
    const uint8_t type = octet(bpdu, 3);
    const bool designated = role_bits(octet(bpdu, 4)) == ROLE_DESIGNATED_BITS;
    if (version == 3 && designated && bpdu.size() > 101) {
        if (own_bpdu(bpdu, 93, ev->port)) return EN_BPDU_DISCARD;
    } else if ((version == 2 || type == BPDU_TYPE_CONFIG) && designated) {
        if (own_bpdu(bpdu, 17, ev->port)) return EN_BPDU_DISCARD;
    }
    return classify(bpdu, ev);
}

int FE_MstpUpdtBpduVersion(int kind, int port) {
    PortMstp& m = PG_PortMstp[port];
    if (kind == EN_BPDU_CONFIG || kind == EN_BPDU_TCN) {
        m.rcvdSTP = 1;
        m.rcvdRSTP = 0;
        // Not on the CIST root port: an 802.1D root sends a Configuration
        // BPDU every hello, and each would start tcWhile there again, so the
        // port would flush its addresses and send a TCN at every hello, and
        // the root, restarting its topology-change time at each TCN, would
        // never leave topology change.
        if (kind == EN_BPDU_CONFIG && FG_MstpCist(port).role != EN_ROLE_ROOT) {
            FG_MstpCist(port).tcProp = 1;
            MstpEvent tc{EN_EV_TC_PROP, uint16_t(port), uint16_t(port), 0, 0, nullptr};
            FE_MSTP_TopologyChangeSM(&tc);
        }
    } else if ((kind == EN_BPDU_RST || kind == EN_BPDU_MST) && VG_MstpBridge.forceVersion >= 2) {
        m.rcvdRSTP = 1;
        m.rcvdSTP = 0;
    }
    return 0;
}

int FE_MstpFromSameRegion(const MstpRcvdBpdu& bpdu, int port) {
    const MstpBridge& b = VG_MstpBridge;
    if (!PG_PortMstp[port].rcvdRSTP) return 0;
    return bpdu.formatSelector == b.cfgSelector && std::memcmp(bpdu.cfgName, b.cfgName, 32) == 0 &&
           bpdu.revision == b.cfgRevision && std::memcmp(bpdu.digest, b.cfgDigest, 16) == 0;
}

void FE_MstpSetRcvdMsg(const MstpRcvdBpdu& bpdu, int kind, const MstpEvent* ev) {
    const int p = ev->port;
    PortMstp& m = PG_PortMstp[p];
    XstPortRec& c = FG_MstpCist(p);
    m.rcvdAnyMsg = 1;
    c.rcvdMsg = 1;
    c.rcvdBpduType = bpdu.type;
    if (!(c.bpduVersion == 3 && bpdu.version == 2 && m.operPointToPointMAC != 1)) c.bpduVersion = bpdu.version;
    c.msgFlags = bpdu.flags;
    const bool mst = kind == EN_BPDU_MST;
    FL_MstpCreateVector(&c.msgPriority, bpdu.rootId, bpdu.extRootPathCost, bpdu.bridgeId,
                        m.rcvdInternal ? bpdu.cistIntRootPathCost : 0, mst ? bpdu.cistBridgeId : bpdu.bridgeId,
                        bpdu.portId, c.portId);
    c.msgTimes = MstpTimes{uint8_t(mst ? bpdu.cistRemainingHops : 0), bpdu.messageAge, bpdu.maxAge,
                           bpdu.forwardDelay, bpdu.helloTime};
    if (!m.rcvdInternal || bpdu.msti == nullptr) return;
    const int count = std::min(int(VG_MstiCount), bpdu.mstiDecoded);
    for (int i = 0; i < count; ++i) {
        const MstpRcvdMsti& msg = bpdu.msti[i];
        const int k = FG_MstpMatchMsti(msg);
        if (k == 0) continue;
        XstPortRec& x = FG_MstpXst(p, k);
        x.msgFlags = msg.flags;
        x.rcvdMsg = 1;
        MstpBridgeId designated = bpdu.cistBridgeId;
        designated.prio = uint16_t((msg.bridgePrio >> 4) << 12 | VG_MstpBridge.instTable[k].mstid);
        FL_MstpCreateVector(&x.msgPriority, MstpBridgeId{}, 0, msg.regionalRoot, msg.intRootPathCost, designated,
                            uint16_t((msg.portPrio >> 4) << 12 | (bpdu.portId & 0xFF)), x.portId);
        x.msgTimes.remainingHops = msg.remainingHops;
    }
}

void FE_MstpRcvInfoCist(const MstpEvent* ev) {
    const PortMstp& m = PG_PortMstp[ev->port];
    XstPortRec& x = FG_MstpXst(ev->port, 0);
    const uint8_t role = role_bits(x.msgFlags);
    if (m.rcvdMstBpdu && x.msgTimes.remainingHops == 0) x.rcvdInfo = EN_OTHER_INFO;
    else if (!m.rcvdRSTP || role == ROLE_DESIGNATED_BITS) x.rcvdInfo = designated_info(x, ev, 1);
    else if (role == ROLE_ROOT_BITS)
        x.rcvdInfo = root_message_confirms(x.msgPriority, x.portPriority, 1) ? EN_CONFIRMED_ROOT : EN_OTHER_INFO;
    else x.rcvdInfo = EN_OTHER_INFO;
}

void FE_MstpRcvInfoMsti(const MstpEvent* ev) {
    const PortMstp& m = PG_PortMstp[ev->port];
    XstPortRec& x = FG_MstpXst(ev->port, ev->B_InstNum);
    const uint8_t role = role_bits(x.msgFlags);
    if (m.rcvdMstBpdu && x.msgTimes.remainingHops == 0) x.rcvdInfo = EN_OTHER_INFO;
    else if (role == ROLE_DESIGNATED_BITS) x.rcvdInfo = designated_info(x, ev, 0);
    else if (role == ROLE_ROOT_BITS)
        x.rcvdInfo = root_message_confirms(x.msgPriority, x.portPriority, 0) ? EN_CONFIRMED_ROOT : EN_OTHER_INFO;
    else x.rcvdInfo = EN_OTHER_INFO;
}

int FE_MstpBetterOrSameInfoCist(const MstpEvent* ev) {
    const XstPortRec& x = FG_MstpCist(ev->port);
    return same_or_better(x.msgPriority, x.portPriority, 1);
}

int FE_MstpBetterOrSameInfoMsti(const MstpEvent* ev) {
    const XstPortRec& x = FG_MstpXst(ev->port, ev->B_InstNum);
    return same_or_better(x.msgPriority, x.portPriority, 0);
}

void FE_MstpRcrdAgreementCist(const MstpEvent* ev) {
    const PortMstp& m = PG_PortMstp[ev->port];
    XstPortRec& x = FG_MstpCist(ev->port);
    const uint8_t role = role_bits(x.msgFlags);
    if (!m.operPointToPointMAC || !(x.msgFlags & BPDU_F_AGREEMENT)) x.agreed = 0;
    else if (role == ROLE_ROOT_BITS) x.agreed = root_message_confirms(x.msgPriority, x.portPriority, 1);
    else if (role == ROLE_DESIGNATED_BITS) x.agreed = same_or_better(x.msgPriority, x.portPriority, 1);
    else x.agreed = 0;
    if (!m.rcvdInternal) each_msti(ev->port, &XstPortRec::agreed, x.agreed);
}

// An MSTI message's agreement counts only when the BPDU's CIST message
// names the same CIST root, external cost and regional root the port holds:
// an agreement given for another CIST position would let the MSTI forward
// into a loop.
void FE_MstpRcrdAgreementMsti(const MstpEvent* ev) {
    const PortMstp& m = PG_PortMstp[ev->port];
    const XstPortRec& c = FG_MstpCist(ev->port);
    XstPortRec& x = FG_MstpXst(ev->port, ev->B_InstNum);
    const bool same_cist = FL_MstpCompareBridgeId(c.msgPriority.RootId, c.portPriority.RootId) == 0 &&
                           c.msgPriority.ExtRootPathCost == c.portPriority.ExtRootPathCost &&
                           FL_MstpCompareBridgeId(c.msgPriority.RegionalRootId, c.portPriority.RegionalRootId) == 0;
    x.agreed = m.operPointToPointMAC && same_cist && (x.msgFlags & BPDU_F_AGREEMENT) ? 1 : 0;
    if (x.agreed) x.proposing = 0;
}

void FE_MstpRcrdMasteredCist(const MstpEvent* ev) {
    if (!PG_PortMstp[ev->port].rcvdInternal) each_msti(ev->port, &XstPortRec::mastered, 0);
}

void FE_MstpRcrdMasteredMsti(const MstpEvent* ev) {
    XstPortRec& x = FG_MstpXst(ev->port, ev->B_InstNum);
    x.mastered = PG_PortMstp[ev->port].operPointToPointMAC && (x.msgFlags & BPDU_F_TCA) ? 1 : 0;
}

void FE_MstpRcrdProposalCist(const MstpEvent* ev) {
    const PortMstp& m = PG_PortMstp[ev->port];
    if (m.rcvdRSTP != 1) return;
    XstPortRec& x = FG_MstpCist(ev->port);
    x.proposed = m.operPointToPointMAC && (x.msgFlags & BPDU_F_PROPOSAL) &&
                         role_bits(x.msgFlags) == ROLE_DESIGNATED_BITS
                     ? 1
                     : 0;
    if (!m.rcvdInternal) each_msti(ev->port, &XstPortRec::proposed, x.proposed);
}

void FE_MstpRcrdProposalMsti(const MstpEvent* ev) {
    XstPortRec& x = FG_MstpXst(ev->port, ev->B_InstNum);
    x.proposed = PG_PortMstp[ev->port].operPointToPointMAC && (x.msgFlags & BPDU_F_PROPOSAL) ? 1 : 0;
}

void FE_MstpUpdtRcvdInfoWhileCist(const MstpEvent* ev) {
    const PortMstp& m = PG_PortMstp[ev->port];
    XstPortRec& x = FG_MstpCist(ev->port);
    MstpTimes& t = x.portTimes;
    if (!m.rcvdInternal) {
        const int age = int(t.MessageAge) + std::max(1, (int(t.MaxAge) + 8) / 16);
        x.rcvdInfoWhile = int(t.MaxAge) < age ? 0 : uint16_t(std::min(int(t.MaxAge) - age, 3 * int(t.HelloTime)));
        t.remainingHops = VG_MstpBridge.maxHops;
        return;
    }
    t.MessageAge = x.msgTimes.MessageAge;
    t.remainingHops = uint8_t(x.msgTimes.remainingHops - 1);
    x.rcvdInfoWhile = t.MaxAge < x.msgTimes.MessageAge || t.remainingHops == 0 ? 0 : cist_rcvd_info_while(x);
}

void FE_MstpUpdtRcvdInfoWhileMsti(const MstpEvent* ev) {
    XstPortRec& x = FG_MstpXst(ev->port, ev->B_InstNum);
    x.portTimes.remainingHops = uint8_t(x.msgTimes.remainingHops - 1);
    x.rcvdInfoWhile = x.portTimes.remainingHops == 0 ? 0 : cist_rcvd_info_while(FG_MstpCist(ev->port));
}
