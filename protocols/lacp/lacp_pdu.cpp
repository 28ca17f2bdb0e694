// The two Slow Protocols frames of link aggregation: the LACPDU (subtype 1)
// built and sent for a port, checked and read for the receive machine, and
// the marker PDU (subtype 2), answered at once in the receiving thread.
// Every received field is read through the bounded cursor after the length
// check; a frame is never read past the bytes it brought.
#include <cstring>

#include "core/cursor.h"
#include "protocols/framework/pdep.h"
#include "protocols/lacp/lam_internal.h"

namespace {

constexpr uint8_t SLOW_PROTOCOLS_DA[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x02};
constexpr uint16_t SLOW_PROTOCOLS_TYPE = 0x8809;
// The standard counts this delay in tens of microseconds, so 10 announces 100 microseconds.
constexpr uint16_t COLLECTOR_MAX_DELAY = 10;
// Byte 14 holds the subtype and byte 15 the version, so the first TLV starts at 16.
constexpr size_t TLV_TYPE_AT = 16;
constexpr uint8_t MARKER_INFO = 1;
constexpr uint8_t MARKER_RESPONSE_INFO = 2;

void put_info(frame_writer& w, uint8_t type, const LacpduInfo& i) {
    w.put_u8(type);
    // The length covers the whole TLV, type and length bytes included: 2 + 2 + 6 + 2 + 2 + 2 + 1 +
    // 3 = 20.
    w.put_u8(20);
    w.put_be16(i.sys_pri);
    w.put_bytes(std::span<const uint8_t>(i.sys, 6));
    w.put_be16(i.key);
    w.put_be16(i.port_pri);
    w.put_be16(i.port);
    w.put_u8(i.state);
    w.fill(0, 3);
}

// Reads the fixed 20-byte layout whatever length the TLV claims, and returns the claimed length
// for FL_LacpValidateLacpdu to judge.
uint8_t get_info(frame_reader& r, LacpduInfo* i) {
    r.get_u8();  // the TLV type is not checked
    const uint8_t len = r.get_u8();
    i->sys_pri = r.get_be16();
    r.get_bytes(std::span<uint8_t>(i->sys, 6));
    i->key = r.get_be16();
    i->port_pri = r.get_be16();
    i->port = r.get_be16();
    i->state = r.get_u8();
    r.skip(3);
    return len;
}

// Compares everything that identifies a port and its system except the state byte; callers compare
// the state bits they care about themselves.
bool same_system(const LacpduInfo& i, uint16_t port, uint16_t port_pri, const uint8_t* sys, uint16_t sys_pri, uint16_t key) {
    return i.port == port && i.port_pri == port_pri && std::memcmp(i.sys, sys, 6) == 0 && i.sys_pri == sys_pri &&
           i.key == key;
}

// The PDU's partner information names this port as the actor knows itself.
bool partner_matches_actor(const LamPort* p, const LacpduView& v) {
    const LacpPort* l = p->B_PortLacp;
    // The port number is index + 1, exactly as FL_LacpBuildLacpdu sends it: index 0 travels as
    // port 1. If the two differed, no partner's echo would ever match and each PDU would set B_Ntt
    // again.
    return same_system(v.partner, uint16_t(p->B_PortIndex + 1), l->B_ActorPortPri, l->B_ActorSysMac, l->B_ActorSysPri,
                       p->B_PortActorOperKey);
}

}  // namespace

// Only extracts fields; whether the lengths are right is left to FL_LacpValidateLacpdu. On a false
// result the view must not be used, as it may be unfilled or partly filled.
bool FL_LacpParseLacpdu(const LacpPdu& pdu, LacpduView* v) {
    if (pdu.len < size_t(LACPDU_MIN_RX)) return false;
    frame_reader r(pdu.data, pdu.len);
    r.seek(TLV_TYPE_AT);
    v->actor_len = get_info(r, &v->actor);
    v->partner_len = get_info(r, &v->partner);
    r.get_u8();
    v->collector_len = r.get_u8();
    // The actor TLV fills bytes 16 to 35, the partner TLV 36 to 55 and the collector TLV 56 to 71,
    // which puts the terminator at 72.
    r.seek(72);
    r.get_u8();
    v->terminator_len = r.get_u8();
    return r.ok();
}

// Returns 0 or -1. Only the four TLV lengths are tested, so a PDU with another version number or
// unexpected TLV types still passes.
int FL_LacpValidateLacpdu(const LacpduView& v) {
    if (v.actor_len != 20 || v.partner_len != v.actor_len || v.collector_len != 16 || v.terminator_len != 0) return -1;
    return 0;
}

// Writes everything after the Ethernet header and leaves the first 14 bytes to the sender.
// B_PortLacp must not be null.
bool FL_LacpBuildLacpdu(uint8_t* frame, size_t len, LamPort* p) {
    const LacpPort* l = p->B_PortLacp;
    frame_writer w(frame, len);
    w.seek(14);
    w.put_u8(1);  // LACP
    w.put_u8(1);  // version
    LacpduInfo actor{l->B_ActorSysPri, {}, p->B_PortActorOperKey, l->B_ActorPortPri, uint16_t(p->B_PortIndex + 1),
                     l->B_ActorPortOperState};
    std::memcpy(actor.sys, l->B_ActorSysMac, 6);
    LacpduInfo partner{l->B_PartnerOperSysPri, {}, p->B_PortPartnerOperKey, l->B_PartnerOperPortPri,
                       l->B_PartnerOperPort, l->B_PartnerPortOperState};
    std::memcpy(partner.sys, l->B_PartnerOperSysMac, 6);
    put_info(w, 1, actor);
    put_info(w, 2, partner);
    w.put_u8(3);
    w.put_u8(16);
    w.put_be16(COLLECTOR_MAX_DELAY);
    // Type, length and delay take 4 bytes, so 12 reserved bytes complete the collector TLV's 16.
    w.fill(0, 12);
    w.put_u8(0);  // terminator
    w.put_u8(0);
    w.fill(0, 50);
    // The parts add up to 14 + 2 + 20 + 20 + 16 + 2 + 50 = 124 bytes. Requiring the end to be
    // reached makes any other buffer length fail instead of sending a frame with unwritten bytes.
    return w.ok() && w.at_end();
}

void FL_LacpSendLacpdu(int frame_type, LamPort* p) {
    if (frame_type != 0) return;
    uint8_t* frame = FE_PalAllocFrame(LACPDU_LEN);
    if (frame == nullptr) return;
    if (!FL_LacpBuildLacpdu(frame, LACPDU_LEN, p)) {
        // A frame that is not handed to FE_PalSendFrame has to be given back here.
        FE_PalFreeFrame(frame);
        return;
    }
    // Counts frames built and handed over; the result of the send is not looked at.
    p->B_PortLacp->B_LacpduTxCount += 1;
    // A second writer starts again at byte 0 and fills the 14 header bytes the builder skipped: 6
    // + 6 + 2.
    frame_writer w(frame, LACPDU_LEN);
    w.put_bytes(std::span<const uint8_t>(SLOW_PROTOCOLS_DA, 6));
    w.put_bytes(std::span<const uint8_t>(p->B_MacAddress, 6));
    w.put_be16(SLOW_PROTOCOLS_TYPE);
    FE_PalSendFrame(frame, LACPDU_LEN, int(p->B_PortIndex), PAL_VID_NONE);
}

// Compares the sender's own information with the partner values stored from earlier. It has to run
// before FL_LacpRecordPdu, which overwrites those values and would make the comparison always
// equal. If the stored partner key is 5 and the PDU brings 7, the port loses its selection.
void FL_LacpRcvUpdateSelected(LamPort* p, int, const LacpduView& v) {
    LacpPort* l = p->B_PortLacp;
    if (!same_system(v.actor, l->B_PartnerOperPort, l->B_PartnerOperPortPri, l->B_PartnerOperSysMac,
                     l->B_PartnerOperSysPri, p->B_PortPartnerOperKey) ||
        (v.actor.state & LACP_ST_AGGREGATION) != (l->B_PartnerPortOperState & LACP_ST_AGGREGATION)) {
        l->B_SelectionState = SEL_FALSE;
        l->B_PartnerChangeCount += 1;
    }
}

// Checks whether the partner's picture of this port is out of date and, if so, requests a
// transmission. B_Ntt is only set here, never cleared.
void FL_LacpUpdateNtt(LamPort* p, int, const LacpduView& v) {
    LacpPort* l = p->B_PortLacp;
    // Only these four state bits count; a difference in any other bit does not ask for a new PDU.
    constexpr uint8_t mask = LACP_ST_ACTIVITY | LACP_ST_TIMEOUT | LACP_ST_AGGREGATION | LACP_ST_SYNC;
    if (!partner_matches_actor(p, v) || (v.partner.state & mask) != (l->B_ActorPortOperState & mask)) {
        l->B_Ntt = 1;
        l->B_NttMismatchCount += 1;
    }
}

// Stores the sender's actor information as this port's operational partner, then settles the
// partner's sync bit from both halves of the PDU.
void FL_LacpRecordPdu(LamPort* p, int, const LacpduView& v) {
    LacpPort* l = p->B_PortLacp;
    l->B_PartnerOperPort = v.actor.port;
    l->B_PartnerOperPortPri = v.actor.port_pri;
    std::memcpy(l->B_PartnerOperSysMac, v.actor.sys, 6);
    l->B_PartnerOperSysPri = v.actor.sys_pri;
    p->B_PortPartnerOperKey = v.actor.key;
    // Compared before the stored state is replaced below, otherwise a change of timeout could not
    // be seen. The event is only queued, so the machines handle it after this PDU.
    if ((v.actor.state & LACP_ST_TIMEOUT) != (l->B_PartnerPortOperState & LACP_ST_TIMEOUT)) {
        FL_LacpPostEvent(int(p->B_PortIndex),
                         (v.actor.state & LACP_ST_TIMEOUT) ? EN_LACP_EV_PARTNER_SHORT : EN_LACP_EV_PARTNER_LONG, 0);
    }
    l->B_PartnerPortOperState = v.actor.state;
    // Real partner information has arrived, so the mark set by FL_LacpRecordDefault no longer
    // holds.
    l->B_ActorPortOperState &= uint8_t(~LACP_ST_DEFAULTED);
    const bool matched = partner_matches_actor(p, v) && (v.partner.state & LACP_ST_AGGREGATION) ==
                                                              (l->B_ActorPortOperState & LACP_ST_AGGREGATION);
    // The sync bit counts only if at least one side is active and so keeps the exchange going. A
    // passive partner qualifies when this port is active and the partner echoes that activity bit.
    const bool in_sync = (v.actor.state & LACP_ST_SYNC) &&
                         ((v.actor.state & LACP_ST_ACTIVITY) ||
                          ((l->B_ActorPortOperState & LACP_ST_ACTIVITY) && (v.partner.state & LACP_ST_ACTIVITY)));
    // A matched partner, or an individual one, is in sync by the rule; an
    // aggregatable partner that did not match keeps the bit it sent.
    if (matched || !(v.actor.state & LACP_ST_AGGREGATION)) {
        if (in_sync) {
            l->B_PartnerPortOperState |= LACP_ST_SYNC;
        } else {
            // This can clear a bit the partner did send, for example when both sides are passive.
            l->B_PartnerPortOperState &= uint8_t(~LACP_ST_SYNC);
        }
    }
}

// Puts the configured partner in place of a learned one. The configuration is reloaded first; if
// it cannot be read, the admin values already in the record are used.
void FL_LacpRecordDefault(LamPort* p) {
    FL_LacpLoadPortConfig(p);
    LacpPort* l = p->B_PortLacp;
    l->B_PartnerOperPort = l->B_PartnerAdminPort;
    l->B_PartnerOperPortPri = l->B_PartnerAdminPortPri;
    std::memcpy(l->B_PartnerOperSysMac, l->B_PartnerAdminSysMac, 6);
    l->B_PartnerOperSysPri = l->B_PartnerAdminSysPri;
    p->B_PortPartnerOperKey = p->B_PortPartnerAdminKey;
    l->B_PartnerPortOperState = l->B_PartnerPortAdminState;
    // The state is assigned whole, so bits gained in operation are dropped along with the learned
    // partner.
    l->B_ActorPortOperState = uint8_t(l->B_ActorPortAdminState | LACP_ST_DEFAULTED);
}

// The counterpart of FL_LacpRcvUpdateSelected for the configured partner. It must run before
// FL_LacpRecordDefault, which copies the admin values over the operational ones and would hide the
// difference.
void FL_LacpUpdateDefaultSelected(LamPort* p, int, uintptr_t) {
    LacpPort* l = p->B_PortLacp;
    if (l->B_PartnerOperPort != l->B_PartnerAdminPort || l->B_PartnerOperPortPri != l->B_PartnerAdminPortPri ||
        std::memcmp(l->B_PartnerOperSysMac, l->B_PartnerAdminSysMac, 6) != 0 ||
        l->B_PartnerOperSysPri != l->B_PartnerAdminSysPri || p->B_PortPartnerOperKey != p->B_PortPartnerAdminKey ||
        (l->B_PartnerPortOperState & LACP_ST_AGGREGATION) != (l->B_PartnerPortAdminState & LACP_ST_AGGREGATION)) {
        l->B_SelectionState = SEL_FALSE;
    }
}

void FL_LacpMarkerReceive(int port, const uint8_t* frame, size_t len) {
    LamPort* p = FG_LamPort(port);
    // The receive handler has checked only that byte 14 exists, so the length is tested again
    // before the TLV type at byte 16 is read.
    if (p == nullptr || len < size_t(MARKER_MIN_RX)) return;
    const uint8_t type = frame[TLV_TYPE_AT];
    if (type == MARKER_INFO) {
        {
            FE_PDEP_GUARD(p->AggPortLock);
            if (p->B_LacpEnabled && p->B_PortLacp) p->B_PortLacp->B_MarkerRxCount += 1;
        }
        // Called after the guard's block has ended, because the response takes the same port lock.
        // The answer is sent even where LACP does not run; only the counters depend on that.
        FL_LacpMarkerResponse(port, frame, len);
    } else if (type == MARKER_RESPONSE_INFO) {
        FE_PDEP_GUARD(p->AggPortLock);
        if (p->B_LacpEnabled && p->B_PortLacp) p->B_PortLacp->B_MarkerResponseRxCount += 1;
    }
}

void FL_LacpMarkerResponse(int port, const uint8_t* frame, size_t len) {
    LamPort* p = FG_LamPort(port);
    if (p == nullptr) return;
    uint8_t* out = FE_PalAllocFrame(MARKER_RESPONSE_LEN);
    if (out == nullptr) return;
    // The answer is the marker as received (at most 128 octets, the rest
    // zero) with the response type and this port as the source.
    const size_t n = len < size_t(MARKER_RESPONSE_LEN) ? len : size_t(MARKER_RESPONSE_LEN);
    std::memset(out, 0, MARKER_RESPONSE_LEN);
    // The destination address and the marker's own fields are echoed unchanged, which lets the
    // requester match the answer to its marker.
    std::memcpy(out, frame, n);
    out[TLV_TYPE_AT] = MARKER_RESPONSE_INFO;
    {
        FE_PDEP_GUARD(p->AggPortLock);
        // The source address follows the 6-byte destination. Without this the answer would carry
        // the requester's own address.
        std::memcpy(out + 6, p->B_MacAddress, 6);
    }
    if (FE_PalSendFrame(out, MARKER_RESPONSE_LEN, port, PAL_VID_NONE) == 0) {
        FE_PDEP_GUARD(p->AggPortLock);
        // No lock is held during the send, so the LACP record may be gone by now and is checked
        // again.
        if (p->B_LacpEnabled && p->B_PortLacp) p->B_PortLacp->B_MarkerResponseTxCount += 1;
    }
}
