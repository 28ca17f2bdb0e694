// The MSTP engine's side of the BPDU format: the TCN, Configuration, RST and
// MST BPDUs it sends, written from its records through the framework's BPDU
// codec, and the decoder of received BPDUs into its decoded record.
#include <algorithm>
#include <cstring>

#include "protocols/stp/mstp_engine.h"

namespace {

// The wire form is eight octets: two of priority, high octet first, then the MAC. A leading 80 00
// gives prio 0x8000.
MstpBridgeId get_id(frame_reader& r) {
    MstpBridgeId id{};
    id.prio = r.get_be16();
    r.get_bytes(id.mac, 6);
    return id;
}

// Wire value to whole seconds: the fraction byte is dropped.
uint16_t get_time(frame_reader& r) { return uint16_t(r.get_be16() >> 8); }

// Flags of an RST or MST CIST and of an MSTI message (bit 7 is the
// caller's).
uint8_t rstp_flags(const XstPortRec& x) {
    uint8_t f = FL_MstpRoleBits(x.role);
    if (x.tcWhile != 0) f |= BPDU_F_TC;
    if (x.proposing) f |= BPDU_F_PROPOSAL;
    if (x.learning) f |= BPDU_F_LEARNING;
    if (x.forwarding) f |= BPDU_F_FORWARDING;
    if (x.agree) f |= BPDU_F_AGREEMENT;
    return f;
}

int send(const MstpEvent* ev, const bpdu_fields& f) {
    // portNumber is the 0-based port index and bpdu_send takes the user port, so index 4 goes out
    // as port 5.
    const int uport = PG_PortMstp[ev->txPort].portNumber + 1;
    return bpdu_send(uport, f) == 0 ? 0 : MSTP_E_NO_FRAME;
}

}  // namespace

void FG_MstpPutId(uint8_t out[8], const MstpBridgeId& id) {
    frame_writer w(out, 8);
    w.put_be16(id.prio);
    w.put_bytes(id.mac, 6);
}

uint8_t FL_MstpRoleBits(int role) {
    switch (role) {
        case EN_ROLE_ROOT: return 0x08;
        case EN_ROLE_DESIGNATED: return 0x0C;
        case EN_ROLE_ALTERNATE:
        case EN_ROLE_BACKUP: return 0x04;
        default: return 0x00;  // master (MSTI) or no encoding
    }
}

void FL_MstpBuildBpduHeader(uint8_t type, uint8_t version, bpdu_fields* f) {
    f->type = type;
    f->version = version;
    // The type alone settles TCN and Configuration BPDUs; version matters only for the rest, where
    // 3 or more selects the MST layout and less the RST layout.
    f->kind = type == BPDU_TYPE_TCN      ? BPDU_TCN
              : type == BPDU_TYPE_CONFIG ? BPDU_CONFIG
              : version >= 3             ? BPDU_MST
                                         : BPDU_RST;
}

void FL_MstpBuildBpduBody(int kind, const MstpEvent* ev, bpdu_fields* f) {
    // Contents come from the records of ev->port, while send() picks the output port through
    // ev->txPort.
    const PortMstp& m = PG_PortMstp[ev->port];
    const XstPortRec& c = FG_MstpCist(ev->port);
    if (kind == MSTP_BODY_CONFIG) {
        f->flags = uint8_t((c.tcWhile != 0 ? BPDU_F_TC : 0) | (m.tcAck ? BPDU_F_TCA : 0));
        FG_MstpPutId(f->bridge_id, FG_MstpTree(0).BridgeIdentifier);
    } else {
        f->flags = rstp_flags(c);
        // An RST or MST BPDU carries the regional root in this field, where a Configuration BPDU
        // carries this bridge's own id; an MST BPDU adds the own id later as cist_bridge_id.
        FG_MstpPutId(f->bridge_id, c.portPriority.RegionalRootId);
    }
    FG_MstpPutId(f->root_id, c.portPriority.RootId);
    f->root_path_cost = c.portPriority.ExtRootPathCost;
    f->port_id = c.portId;
    f->message_age = FL_MstpWireTime(c.portTimes.MessageAge);
    f->max_age = FL_MstpWireTime(c.portTimes.MaxAge);
    f->hello_time = FL_MstpWireTime(c.portTimes.HelloTime);
    f->forward_delay = FL_MstpWireTime(c.portTimes.ForwardDelay);
}

void FL_MstpBuildMstiConfigMsg(const XstPortRec& rec, int tree, bpdu_msti* out) {
    // In an MSTI message bit 7 means master, not topology change acknowledgment as in a
    // Configuration BPDU.
    out->flags = uint8_t(rstp_flags(rec) | (rec.master ? BPDU_F_TCA : 0));
    FG_MstpPutId(out->regional_root, rec.portPriority.RegionalRootId);
    out->internal_root_path_cost = rec.portPriority.IntRootPathCost;
    // Only the top four bits travel: a prio of 0x8003 gives 0x80, and below a portId of 0x7A05
    // gives 0x70.
    out->bridge_priority = uint8_t(FG_MstpTree(tree).BridgeIdentifier.prio >> 8) & 0xF0;
    out->port_priority = uint8_t(rec.portId >> 8) & 0xF0;
    out->remaining_hops = rec.portTimes.remainingHops;
}

int FL_MstpBuildMstBpduBody(bpdu_fields* f, const MstpEvent* ev) {
    if (f == nullptr || ev == nullptr) return MSTP_E_NULL;
    const MstpBridge& b = VG_MstpBridge;
    const XstPortRec& c = FG_MstpCist(ev->port);
    f->msti_count = VG_MstiCount;
    f->format_selector = b.cfgSelector;
    std::memset(f->config_name, 0, sizeof f->config_name);
    std::memcpy(f->config_name, b.cfgName, sizeof b.cfgName);
    f->revision = b.cfgRevision;
    std::memcpy(f->digest, b.cfgDigest, 16);
    f->internal_root_path_cost = c.portPriority.IntRootPathCost;
    FG_MstpPutId(f->cist_bridge_id, FG_MstpTree(0).BridgeIdentifier);
    f->remaining_hops = c.portTimes.remainingHops;
    // Tree 0 is the CIST and has no MSTI message, so tree k fills slot k - 1: with VG_MstiCount 2,
    // trees 1 and 2 go to msti[0] and msti[1].
    for (int k = 1; k <= VG_MstiCount; ++k) FL_MstpBuildMstiConfigMsg(FG_MstpXst(ev->port, k), k, &f->msti[k - 1]);
    return 0;
}

bool FL_MstpBuildMstp(const MstpEvent* ev, bpdu_fields* f) {
    *f = bpdu_fields{};
    const uint8_t force = VG_MstpBridge.forceVersion;
    // A port whose bpduVersion is 2 gets RST BPDUs even with forceVersion 3. With forceVersion 0
    // and another bpduVersion the function returns false before a header is built.
    const bool rst = force == 2 || FG_MstpCist(ev->port).bpduVersion == 2;
    if (!rst && force < 3) return false;
    FL_MstpBuildBpduHeader(BPDU_TYPE_RST, rst ? 2 : 3, f);
    FL_MstpBuildBpduBody(MSTP_BODY_RST, ev, f);
    if (rst) return true;
    // Runs before the body is built, because the MSTI messages read each record's master flag.
    if (VG_MstiCount > 0) FL_MstpSetMstiMaster(ev);
    return FL_MstpBuildMstBpduBody(f, ev) == 0;
}

int FE_MstpTxTcn(const MstpEvent* ev) {
    bpdu_fields f{};
    FL_MstpBuildBpduHeader(BPDU_TYPE_TCN, 0, &f);
    return send(ev, f);
}

int FE_MstpTxConfig(const MstpEvent* ev) {
    bpdu_fields f{};
    FL_MstpBuildBpduHeader(BPDU_TYPE_CONFIG, 0, &f);
    FL_MstpBuildBpduBody(MSTP_BODY_CONFIG, ev, &f);
    return send(ev, f);
}

int FE_MstpTxMstp(const MstpEvent* ev) {
    if (ev == nullptr) return MSTP_E_NULL;
    bpdu_fields f;
    // false has two causes: kind BPDU_MST means the body failed and is an error; otherwise the
    // version settings ruled out RST and MST BPDUs, and sending nothing counts as success.
    if (!FL_MstpBuildMstp(ev, &f)) return f.kind == BPDU_MST ? MSTP_E_NULL : 0;
    return send(ev, f);
}

void FL_MstpDecodeMstiConfigMsg(MstpRcvdMsti* out, frame_reader& r) {
    out->flags = r.get_u8();
    out->regionalRoot = get_id(r);
    out->intRootPathCost = r.get_be32();
    out->bridgePrio = r.get_u8() & 0xF0;
    out->portPrio = r.get_u8() & 0xF0;
    out->remainingHops = r.get_u8();
}

// Reads no octet beyond the received BPDU: MSTI messages that the Version 3
// Length announces but the BPDU does not hold are not read, nor more than
// the caller's array holds.
int FE_MstpGetCopyRcvdBpdu(MstpRcvdBpdu* rec, std::span<const uint8_t> bpdu, int kind) {
    if (rec == nullptr || bpdu.data() == nullptr) return MSTP_E_NULL;
    // The array belongs to the caller, so its pointer must survive the reset of the record.
    MstpRcvdMsti* msti = rec->msti;
    *rec = MstpRcvdBpdu{};
    rec->msti = msti;
    frame_reader r(bpdu);
    rec->protocolId = r.get_be16();
    rec->version = r.get_u8();
    rec->type = r.get_u8();
    // A TCN ends after its four octets; the remaining fields keep their reset values.
    if (rec->type == BPDU_TYPE_TCN) return r.ok() ? 0 : MSTP_E_NULL;
    rec->flags = r.get_u8();
    rec->rootId = get_id(r);
    rec->extRootPathCost = r.get_be32();
    rec->bridgeId = get_id(r);
    rec->portId = r.get_be16();
    rec->messageAge = get_time(r);
    rec->maxAge = get_time(r);
    rec->helloTime = get_time(r);
    rec->forwardDelay = get_time(r);
    if (rec->type != BPDU_TYPE_CONFIG) {
        rec->version1Length = r.get_u8();
        if (rec->version != 2 && kind != EN_BPDU_RST) {
            rec->version3Length = r.get_be16();
            rec->formatSelector = r.get_u8();
            r.get_bytes(rec->cfgName, 32);
            rec->revision = r.get_be16();
            r.get_bytes(rec->digest, 16);
            rec->cistIntRootPathCost = r.get_be32();
            rec->cistBridgeId = get_id(r);
            rec->cistRemainingHops = r.get_u8();
            const int v3 = rec->version3Length;
            // 64 octets of Version 3 data precede the MSTI messages: 1 + 32 + 2 + 16 + 4 + 8 + 1.
            // With 16-octet messages a length of 96 gives two; 70 leaves a remainder and 40 is too
            // short, so both give none.
            int n = v3 >= 64 && (v3 - 64) % BPDU_LEN_MSTI == 0 ? (v3 - 64) / BPDU_LEN_MSTI : 0;
            n = std::min({n, int(BPDU_MSTI_MAX), int(r.remaining() / BPDU_LEN_MSTI)});
            // Without a caller's array, or after a short read, no message is decoded and
            // mstiDecoded becomes 0.
            if (msti == nullptr || !r.ok()) n = 0;
            for (int i = 0; i < n; ++i) FL_MstpDecodeMstiConfigMsg(&msti[i], r);
            rec->mstiDecoded = n;
        }
    }
    // A BPDU that ended early is refused, though rec may already be partly filled; use it only on
    // 0.
    return r.ok() ? 0 : MSTP_E_NULL;
}
