// EAPOL receive and transmit: the receive callback, the checks and
// statistics of a received frame, the EAP packets of supplicants, and the
// frames the authenticator builds (Request/Identity, relayed requests,
// Success, Failure) with their source address.
#include "protocols/dot1x/dot1x_eapol.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/cursor.h"
#include "core/sal.h"
#include "core/sal_appl.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_rx.h"
#include "lport/bcmx_tx.h"
#include "managers/uport_map.h"
#include "protocols/dot1x/dot1x_internal.h"

namespace {

constexpr int kEapolHdr = 4;   // version, type, body length
constexpr int kEapHdr = 4;     // code, identifier, length
constexpr int kEthHdr = 14;
constexpr int kRxPriority = 101;
// Shared by every port, while AuthLock covers just one port, so the count is atomic.
std::atomic<uint32_t> g_tx_frames{0};

}  // namespace

// Reads the frame in order with one bounds-tracking reader. False means the frame is not ours and
// leaves *out unwritten. True means it is EAPOL to the group address, even if malformed, so the
// caller can count the error by verdict. The eap view points into the frame and lasts no longer
// than that buffer.
bool FL_Dot1X_ParseEapol(const uint8_t* frame, size_t avail, Dot1XEapolView* out) {
    frame_reader r(frame, avail);
    uint8_t dst[6];
    r.get_bytes(dst, 6);
    Dot1XEapolView v{};
    r.get_bytes(v.source, 6);
    uint16_t type = r.get_be16();
    // One VLAN tag is stepped over: its two tag bytes are skipped and the real EtherType follows.
    // A second tag would fail the type check below.
    if (type == DOT1X_TPID) {
        r.skip(2);
        type = r.get_be16();
    }
    if (!r.ok() || std::memcmp(dst, DOT1X_PAE_GROUP, 6) != 0 || type != DOT1X_ETHERTYPE) return false;
    v.version = r.get_u8();
    v.type = r.get_u8();
    v.bodyLen = r.get_be16();
    if (!r.ok()) {
        // Too short for its EAPOL header: nothing in it can be trusted.
        v.verdict = DOT1X_RX_LEN_ERROR;
    } else if (v.type > EAPOL_KEY) {
        v.verdict = DOT1X_RX_INVALID;
    } else if ((v.type == EAPOL_EAP || v.type == EAPOL_KEY) && v.bodyLen == 0) {
        // Start and Logoff may have an empty body; EAP-Packet and Key may not.
        v.verdict = DOT1X_RX_LEN_ERROR;
    } else if (v.type == EAPOL_EAP) {
        // 4 <= EAP length <= body <= what the frame holds.
        frame_reader body = r.sub(v.bodyLen);
        // A second reader looks ahead at the length, so body still stands at the EAP code byte
        // when take() cuts the packet.
        frame_reader eap = body;
        eap.skip(2);
        const uint16_t eap_len = eap.get_be16();
        v.verdict = DOT1X_RX_LEN_ERROR;
        // With a body of 46 and an EAP length of 5, the view gets 5 bytes and the rest is ignored
        // as padding. An EAP length of 50 in that body stays a length error.
        if (r.ok() && eap.ok() && eap_len >= kEapHdr && eap_len <= v.bodyLen) {
            v.verdict = DOT1X_RX_OK;
            v.eap = body.take(eap_len);
        }
    } else {
        // Start, Logoff and Key land here; their body length is not compared with the bytes
        // present.
        v.verdict = DOT1X_RX_OK;
    }
    *out = v;
    return true;
}

int FL_Dot1X_RegRxHandler() {
    bcmx_rx_start();
    const int rv = bcmx_rx_register("dot1x", FL_Dot1X_RxHandler, kRxPriority, nullptr, BCM_RCO_F_ALL_COS);
    if (rv < 0) {
        sal_printf("Error registering 802.1X rx handler");
        return rv;
    }
    return 0;
}

namespace {

// The EAP packet of a supplicant: recorded in the session; the event to
// post, 0 for none.
uint32_t FL_Dot1X_RxEapPacket(Dot1XSession* s, std::span<const uint8_t> eap) {
    frame_reader r(eap);
    const uint8_t code = r.get_u8();
    const uint8_t id = r.get_u8();
    const uint16_t len = r.get_be16();
    // Supplicants answer, so requests, successes and failures from the wire are ignored and leave
    // the session as it was.
    if (code != EAP_RESPONSE) return 0;
    // The parse bounded the packet by the frame; the frame bounds it by
    // the response field.
    if (len > DOT1X_MESSAGE_MAX) return 0;
    // Stored before the type is examined, so a response that yields no event still replaces the
    // previous one and its identifier.
    std::memcpy(s->suppResp, eap.data(), len);
    s->suppRespLen = len;
    s->lastRxId = id;
    // A response of 4 bytes has a header but no type byte.
    if (len < kEapHdr + 1) return 0;
    const uint8_t type = r.get_u8();
    // A length of 10 leaves 5 data bytes after the 4-byte header and the type.
    frame_reader data = r.sub(len - kEapHdr - 1u);
    switch (type) {
        case EAP_IDENTITY: {
            // At most 49 bytes are kept; with the memset below, the name always ends in a NUL.
            const size_t n = std::min<size_t>(data.remaining(), DOT1X_USER_NAME - 1);
            std::memset(s->userName, 0, sizeof s->userName);
            data.get_bytes(s->userName, n);
            s->userNameLen = uint16_t(n);
            return EN_DOT1X_EV_RESP_ID;
        }
        case EAP_NAK: {
            // Only the first method the supplicant proposes is considered, and only TLS or PEAP
            // leads to an event.
            const uint8_t wanted = data.get_u8();
            if (!data.ok()) return 0;
            if (wanted == EAP_TLS) return EN_DOT1X_EV_RESP_TLS;
            if (wanted == EAP_PEAP) return EN_DOT1X_EV_RESP_PEAP;
            return 0;
        }
        case EAP_MD5: return EN_DOT1X_EV_RESP_MD5;
        case EAP_TLS: return EN_DOT1X_EV_RESP_TLS;
        case EAP_PEAP: return EN_DOT1X_EV_RESP_PEAP;
        default: return 0;
    }
}

}  // namespace

int FL_Dot1X_RxFrame(int p, const uint8_t* frame, size_t avail) {
    Dot1XEapolView v;
    if (!FL_Dot1X_ParseEapol(frame, avail, &v)) return -1;
    if (FL_Dot1X_SystemAuthControl() != 1) return 0;
    Dot1XPort* port = FL_Dot1X_Port(p);
    if (port == nullptr) return 0;
    uint32_t event = 0;
    {
        // AuthLock keeps the session from being freed while it is used. The scope closes before
        // the event is posted and run, so the handlers do not start with this lock held.
        FE_PDEP_GUARD(port->AuthLock);
        Dot1XSession* s = FL_Dot1X_Session(port);
        if (s == nullptr) return 0;
        // Only the authenticated supplicant may log its session off.
        if (s->paeState == PAE_AUTHENTICATED && v.verdict == DOT1X_RX_OK && v.type == EAPOL_LOGOFF &&
            std::memcmp(v.source, s->supplicant, 6) != 0)
            return 0;
        // Counting starts after the logoff check, so a foreign Logoff changes neither the counters
        // nor the last source.
        s->stats.counter[DOT1X_ST_FRAMES_RX]++;
        std::memcpy(s->stats.lastSource, v.source, 6);
        s->stats.counter[DOT1X_ST_LAST_VERSION] = v.version;
        if (v.verdict == DOT1X_RX_INVALID) {
            s->stats.counter[DOT1X_ST_INVALID_RX]++;
            return 0;
        }
        if (v.verdict == DOT1X_RX_LEN_ERROR) {
            s->stats.counter[DOT1X_ST_LEN_ERR_RX]++;
            return 0;
        }
        switch (v.type) {
            case EAPOL_START: event = EN_DOT1X_EV_START; break;
            case EAPOL_LOGOFF: event = EN_DOT1X_EV_LOGOFF; break;
            case EAPOL_EAP: event = FL_Dot1X_RxEapPacket(s, v.eap); break;
            // Key frames are counted but raise no event.
            default: break;
        }
    }
    if (event) {
        FL_Dot1X_PostEvent(event, uint8_t(p));
        FL_Dot1X_RunEvents();
    }
    return int(event);
}

// Parses once to decide whether to claim the packet; FL_Dot1X_RxFrame parses again to act on it.
// Once the port is mapped the packet counts as handled, even if the port has no session.
int FL_Dot1X_RxHandler(int, bcm_pkt_t* pkt, void*) {
    if (FL_Dot1X_SystemAuthControl() != 1) return BCM_RX_NOT_HANDLED;
    if (pkt == nullptr || pkt->block_count < 1 || pkt->data_blocks == nullptr) return BCM_RX_NOT_HANDLED;
    const uint8_t* data = pkt->data_blocks[0].data;
    // A negative length becomes 0 instead of wrapping to a huge size_t.
    const size_t len = size_t(std::max(pkt->data_blocks[0].len, 0));
    Dot1XEapolView v;
    if (!FL_Dot1X_ParseEapol(data, len, &v)) return BCM_RX_NOT_HANDLED;
    int uport = 0;
    if (ulpm_to_uport(bcmx_unit_port_to_lport(pkt->rx_unit, pkt->rx_port), &uport) != 0) return BCM_RX_NOT_HANDLED;
    // User ports start at 1 and port indexes at 0: user port 5 is index 4.
    FL_Dot1X_RxFrame(uport - 1, data, len);
    return BCM_RX_HANDLED;
}

void FL_Dot1X_GetPortMac(int uport, uint8_t out[6]) { FE_PdepGetPortMac(0, uport, out); }

// Builds the frame in the session's own txFrame, so the caller must hold the port's AuthLock. The
// id argument is the EAP identifier sent, for relayed messages too.
int FL_Dot1X_TxEapPacket(uint8_t id, Dot1XSession* s, int kind) {
    const int p = s->port->index;
    uint8_t mac[6];
    FL_Dot1X_GetPortMac(p + 1, mac);
    uint8_t code = EAP_REQUEST;
    uint32_t eap_len = kEapHdr;
    switch (kind) {
        case DOT1X_TX_RELAY: eap_len = s->serverMsgLen; break;
        case DOT1X_TX_REQ_ID: eap_len = kEapHdr + 1; break;
        case DOT1X_TX_FAILURE: code = EAP_FAILURE; break;
        case DOT1X_TX_SUCCESS: code = EAP_SUCCESS; break;
        default: return 1;
    }
    // A server message that cannot make a frame is not relayed.
    if (eap_len < kEapHdr || kEthHdr + kEapolHdr + eap_len > PDEP_MAX_FRAME_NO_FCS) return 1;
    frame_writer w(s->txFrame, sizeof s->txFrame);
    w.put_bytes(DOT1X_PAE_GROUP, 6);
    w.put_bytes(mac, 6);
    w.put_be16(DOT1X_ETHERTYPE);
    w.put_u8(1);
    w.put_u8(EAPOL_EAP);
    w.put_be16(uint16_t(eap_len));
    w.put_u8(code);
    w.put_u8(id);
    w.put_be16(uint16_t(eap_len));
    if (kind == DOT1X_TX_RELAY) {
        // The server's own 4-byte header is dropped, since code, identifier and length were
        // written afresh above.
        w.put_bytes(s->serverMsg + kEapHdr, eap_len - kEapHdr);
        s->stats.counter[DOT1X_ST_REQ_TX]++;
    } else if (kind == DOT1X_TX_REQ_ID) {
        w.put_u8(EAP_IDENTITY);
        s->stats.counter[DOT1X_ST_REQ_ID_TX]++;
    }
    if (!w.ok()) return 1;
    // Counted once the frame is built, before the transmit result is known.
    s->stats.counter[DOT1X_ST_FRAMES_TX]++;
    FL_Dot1X_SendEapol(p, s->txFrame, int(w.position()));
    return 1;
}

// Copies the frame into a packet of its own, so the caller's buffer is free for reuse on return.
// The length includes the 14-byte Ethernet header, which is subtracted for the allocation.
int FL_Dot1X_SendEapol(int p, const uint8_t* frame, int length) {
    FrameInfo info{};
    // The frame is padded to the 60-byte minimum here (zeros after the
    // EAPOL body; its length fields stay as built).
    bcm_pkt_t* pkt = FE_PdepAllocFrame(&info, p + 1, length - kEthHdr, 0);
    if (pkt == nullptr) return -1;
    std::memcpy(info.buffer, frame, size_t(length));
    // Once transmit accepts the packet, this callback releases it; if transmit refuses, it is
    // released by hand below.
    pkt->call_back = FE_PdepFreeFrame;
    pkt->flags = (pkt->flags & ~uint32_t(BCM_TX_CRC_FLD)) | PDEP_TX_FLAGS;
    g_tx_frames.fetch_add(1);
    if (bcmx_tx(pkt, 0) < 0) {
        sal_printf("bcmx_tx failed");
        FE_PdepFreeFrame(pkt->unit, pkt, nullptr);
        return -1;
    }
    return 0;
}

// Includes frames that bcmx_tx refused, but not those whose allocation failed.
uint32_t FL_Dot1X_TxCount() { return g_tx_frames.load(); }
