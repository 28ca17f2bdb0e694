// RSTP BPDU receive (the callback "rstp", the validation and the message
// vectors) and transmit (the trunk-aware port transmit and the three
// builders).
#include <cstring>

#include "core/cursor.h"
#include "core/sal.h"
#include "lport/bcmx.h"
#include "managers/uport_map.h"
#include "protocols/framework/bpdu.h"
#include "protocols/framework/pdep.h"
#include "protocols/framework/proto_sup.h"
#include "protocols/framework/xbcmx.h"
#include "protocols/stp/rstp_data.h"

namespace {

constexpr int RSTP_TX_PAYLOAD = 36;  // every BPDU goes out in room for an RST BPDU
constexpr uint8_t RSTP_TX_COS = 3;
constexpr uint8_t RSTP_TX_PRIO = 7;
// Offset of the message age in a BPDU: 5 bytes of header and flags, 8 of root identifier, 4 of
// path cost, 8 of bridge identifier and 2 of port identifier make 27. Max age and hello time
// follow it.
constexpr size_t BPDU_TIMES_AT = 27;

// The fields every sent BPDU shares, from the record of `port`.
bpdu_fields fields_of(int port, bpdu_kind kind) {
    const RstpBridge& b = rstp_bridge();
    const RstpPort& p = rstp_port(port);
    // Value initialization leaves flags at 0; the configuration and RST builders add their own
    // bits afterwards.
    bpdu_fields f{};
    f.kind = kind;
    f.version = kind == BPDU_RST ? 2 : 0;
    f.type = kind == BPDU_RST ? BPDU_TYPE_RST : kind == BPDU_TCN ? BPDU_TYPE_TCN : BPDU_TYPE_CONFIG;
    std::memcpy(f.root_id, p.B_portPriority.root_id, 8);
    f.root_path_cost = p.B_portPriority.root_path_cost;
    std::memcpy(f.bridge_id, b.B_bridgeVars.B_bridgeId, 8);
    f.port_id = p.B_portId;
    f.message_age = p.B_portTimes.message_age;
    f.max_age = p.B_portTimes.max_age;
    f.hello_time = p.B_portTimes.hello_time;
    f.forward_delay = p.B_portTimes.forward_delay;
    return f;
}

// Sends one BPDU out of tx_port, which for a trunk can differ from the port whose record filled f.
// When no frame can be allocated, the BPDU is dropped without telling the caller.
void send_bpdu(int tx_port, const bpdu_fields& f) {
    FrameInfo info{};
    bcm_pkt_t* pkt = FE_PdepAllocFrame(&info, tx_port, RSTP_TX_PAYLOAD, PDEP_FRAME_LLC);
    if (pkt == nullptr) return;
    pkt->cos = RSTP_TX_COS;
    pkt->prio = RSTP_TX_PRIO;
    std::memcpy(info.dst, BPDU_GROUP_MAC, 6);
    FE_PdepGetPortMac(0, 0, info.src);
    frame_writer w(info.payload, RSTP_TX_PAYLOAD);
    bpdu_encode(f, w);
    FE_PdepSendFrame(&info, PDEP_SAP_STP, pkt);
}

// Stores the message vectors of a configuration or RST BPDU.
void store_message(RstpPort& p, frame_reader r) {
    // Skips protocol, version, type and flags. The reads below must stay in wire order, since each
    // one advances the reader.
    r.seek(5);
    r.get_bytes(p.B_msgPriority.root_id, 8);
    p.B_msgPriority.root_path_cost = r.get_be32();
    r.get_bytes(p.B_msgPriority.designated_bridge, 8);
    p.B_msgPriority.designated_port = r.get_be16();
    // Taken from the receiving port, not from the BPDU, which does not carry it.
    p.B_msgPriority.bridge_port = p.B_portId;
    p.B_msgTimes.message_age = r.get_be16();
    p.B_msgTimes.max_age = r.get_be16();
    p.B_msgTimes.hello_time = r.get_be16();
    p.B_msgTimes.forward_delay = r.get_be16();
}

// Records the kind of BPDU for the machines that process_bpdu runs next. stp is 1 for
// configuration and TCN BPDUs and 0 for RST, so exactly one of B_rcvdSTP and B_rcvdRSTP is set.
void mark_received(RstpPort& p, int type, int stp) {
    p.B_rcvdBpduType = type;
    p.B_rcvdBpdu = 1;
    p.B_rcvdSTP = stp;
    p.B_rcvdRSTP = !stp;
    p.B_stpPeer = stp;
}

void tcn_reply(int port) {
    RstpBridge& b = rstp_bridge();
    RstpPort& p = rstp_port(port);
    // Immediate answers: they do not count in txCount.
    const uint16_t root_port_id = b.B_bridgeVars.B_rootPriority.bridge_port;
    // A root priority vector without a bridge port means there is no root port, so the answer goes
    // back out of the port that received the TCN. Otherwise the root port sends.
    if (root_port_id == 0) {
        p.B_tcAck = p.B_tc = 1;
        if (p.B_txCount < b.B_txHoldCount) FL_RstpTxOnPort(0, port, FL_RstpTxConfig);
        RSTP_FOR_EACH_PORT(b, o) if (!rstp_port(o).B_operEdge) rstp_port(o).B_stpTc = 1;
        return;
    }
    const int r = rstp_root_port_number();
    if (r == 0 || p.B_txCount >= b.B_txHoldCount) return;
    rstp_port(r).B_tc = 1;
    FL_RstpTxOnPort(0, r, FL_RstpTxConfig);
}

// Runs the machines for a stored BPDU.
void process_bpdu(int port, const RstpRxInfo& rx) {
    RstpCallQueue* q = rstp_queue_alloc();
    if (q == nullptr) return;
    // Edge detection comes first, so that the machines below run after a received BPDU has been
    // weighed against the port's edge state.
    if (rstp_port(port).B_bdmState != BDM_NOT_EDGE) FL_RstpEdgeDetectSm(0, port);
    FL_RstpMigrationSm(0, port, q);
    // The calls queued by the migration machine run before the Port Information machine and get no
    // BPDU. Those queued by the latter get rx, so they can read the type and flags.
    FL_RstpRunCallQueue(q, nullptr);
    FL_RstpPortInfoSm(0, port, &rx, q);
    FL_RstpRunCallQueue(q, &rx);
    rstp_queue_free(q);
}

}  // namespace

int rstp_root_port_number() {
    const int r = rstp_bridge().B_bridgeVars.B_rootPriority.bridge_port & 0xFF;
    // The range check must precede the array access: the low byte can be as large as 255, while
    // the records end at 64. For example, 0x8003 gives port 3, and 0x8041 gives 65 and so 0.
    return rstp_valid_port(r) && rstp_port(r).B_created ? r : 0;
}

// False means the frame is not addressed to the BPDU group and belongs to someone else. True means
// it is taken, even if out stays empty with length 0.
bool FL_RstpFrameBpdu(const uint8_t* frame, size_t len, RstpFrame* out) {
    frame_reader r(frame, len);
    uint8_t dst[6];
    r.get_bytes(dst, 6);
    if (!r.ok() || std::memcmp(dst, BPDU_GROUP_MAC, 6) != 0) return false;
    r.seek(12);
    // Peeks with a copy, so an untagged frame still has its length field unread in r.
    frame_reader tag = r;
    if (tag.get_be16() == 0x8100) r.skip(4);
    const uint16_t field = r.get_be16();
    r.skip(3);  // LLC: not examined
    *out = RstpFrame{nullptr, 0, 0};
    // A length field that is too small or points past the frame leaves an
    // empty record: the frame is taken and dropped.
    if (!r.ok() || field < 7 || size_t(field - 3) > r.remaining()) return true;
    // Points into the caller's frame, so the record is usable only as long as that buffer. The
    // length comes from the length field less 3 LLC bytes, which leaves out padding: a field of 38
    // gives a 35-byte BPDU.
    out->bpdu = frame + r.position();
    out->length = uint16_t(field - 3);
    return true;
}

int FL_RstpRxHandler(int, bcm_pkt_t* pkt, void*) {
    if (cvar_switch.mode != PROTO_MODE_RSTP) return BCM_RX_NOT_HANDLED;
    if (pkt == nullptr || pkt->block_count < 1 || pkt->data_blocks == nullptr) return BCM_RX_NOT_HANDLED;
    const int len = pkt->data_blocks[0].len;
    RstpFrame rec;
    // A negative block length is passed as 0, which fails the address read and leaves the frame
    // unhandled.
    if (!FL_RstpFrameBpdu(pkt->data_blocks[0].data, len > 0 ? size_t(len) : 0, &rec)) return BCM_RX_NOT_HANDLED;
    int uport = 0;
    if (ulpm_to_uport(bcmx_unit_port_to_lport(pkt->rx_unit, pkt->rx_port), &uport) != 0) return BCM_RX_NOT_HANDLED;
    if (uport < 1 || uport > cvar_switch.config.num_ports)
        sal_user_assert_fail("!OUT_OF_RANGE(((zport+1)), (1), (cvar_switch.config.num_ports))", __FILE__, __LINE__);
    if (cvar_switch.mode == PROTO_MODE_RSTP && cvar_switch.ports[uport - 1].rstp_enabled && rec.length > 0) {
        // The protocol keeps one record per trunk, so a BPDU from any member is credited to the
        // lowest one. The enable flag above is that of the port it arrived on.
        rec.port = rstp_master_port(uport);
        FE_Rstp_RecvBpdu(0, rec.port, &rec);
    }
    return BCM_RX_HANDLED;
}

// Validates a BPDU, stores it in the port record and runs the machines, under the bridge lock. A
// port that is not created or has the disabled role ignores the BPDU and still reports RSTP_OK.
int FE_Rstp_RecvBpdu(int, int port, const RstpFrame* frame) {
    RstpBridge& b = rstp_bridge();
    FE_PDEP_GUARD(b.B_lock);
    if (VG_RstpRunning != 1) return RSTP_E_NOT_RUNNING;
    if (!rstp_valid_port(port) || frame == nullptr) return RSTP_E_DISCARDED;
    RstpPort& p = rstp_port(port);
    if (!p.B_created || p.B_role == RSTP_ROLE_DISABLED) return RSTP_OK;

    frame_reader r(frame->bpdu, frame->length);
    const size_t len = frame->length;
    const uint16_t proto = r.get_be16();
    const uint8_t version = r.get_u8();
    const uint8_t type = r.get_u8();
    const uint8_t flags = r.get_u8();  // 0 when the BPDU has none (TCN)
    if (len < 4 || proto != 0 || version == 1) return RSTP_E_DISCARDED;
    RstpRxInfo rx{type, len >= 5 ? flags : uint8_t(0)};
    const int role_field = (rx.flags & BPDU_F_ROLE_MASK) >> 2;
    // An RST BPDU whose role bits are 0 does not match here and is handled as a configuration BPDU
    // below.
    if (type == BPDU_TYPE_RST && role_field != 0) {
        if (len < BPDU_LEN_RST || version < 2 || b.B_forceVersion < 2) return RSTP_E_DISCARDED;
        mark_received(p, RSTP_BPDU_RST, 0);
        store_message(p, frame_reader(frame->bpdu, len));
    } else if (type == BPDU_TYPE_CONFIG || type == BPDU_TYPE_RST) {
        if (len < BPDU_LEN_CONFIG) return RSTP_E_DISCARDED;
        frame_reader t(frame->bpdu, len);
        t.seek(BPDU_TIMES_AT);
        const uint16_t age = t.get_be16(), max_age = t.get_be16(), hello = t.get_be16();
        // Both times are in wire units, 0x100 to the second: with a max age of 0x1400, an age of
        // 0x1400 passes and 0x1401 is discarded.
        if (age > max_age || hello == 0) return RSTP_E_DISCARDED;
        frame_reader id(frame->bpdu, len);
        id.seek(17);
        uint8_t bridge_id[8];
        id.get_bytes(bridge_id, 8);
        const uint16_t port_id = id.get_be16();
        // Our own BPDU looped back: recorded, not received.
        if (std::memcmp(bridge_id, b.B_bridgeVars.B_bridgeId, 8) != 0 || port_id != p.B_portId)
            mark_received(p, RSTP_BPDU_CONFIG, 1);
        store_message(p, frame_reader(frame->bpdu, len));
    } else if (type == BPDU_TYPE_TCN) {
        // A TCN carries no vectors, so the stored message priority and times stay as they were.
        if (version != 0) return RSTP_E_DISCARDED;
        mark_received(p, RSTP_BPDU_TCN, 1);
        tcn_reply(port);
    } else {
        return RSTP_E_DISCARDED;
    }
    process_bpdu(port, rx);
    return RSTP_OK;
}

// Ports are 1-based here but 0-based in the trunk calls. With members 3 and 5 and only 5 active, a
// call for 3 builds from record 3 and sends on 5, while a call for 5 sends nothing.
int FL_RstpTxOnPort(int bridge, int port, RstpTxBuilder builder) {
    const int master = xbcmx_trunk_master_port(&cvar_switch, port - 1);
    if (master < 0) {
        builder(bridge, port, port);
        return 0;
    }
    // A trunk speaks once, through its lowest member, on its first active one.
    if (master + 1 != port) return 0;
    const int active = xbcmx_trunk_active_port(&cvar_switch, port - 1);
    if (active >= 0) builder(bridge, port, active + 1);
    return 0;
}

void FL_RstpTxConfig(int, int port, int tx_port) {
    const RstpBridge& b = rstp_bridge();
    const RstpPort& p = rstp_port(port);
    bpdu_fields f = fields_of(port, BPDU_CONFIG);
    if (p.B_stpTc && (p.B_tcWhile != 0 || p.B_tcProp)) f.flags |= BPDU_F_TC;
    if (p.B_tcAck && p.B_role != RSTP_ROLE_ROOT) f.flags |= BPDU_F_TCA;
    if (std::memcmp(b.B_bridgeVars.B_bridgeId, p.B_portPriority.root_id, 8) == 0) {
        f.message_age = 0;
    } else if (const int r = rstp_root_port_number()) {
        const RstpPort& rp = rstp_port(r);
        // Estimates the age from how far the root port's information timer has run down: max age
        // 5120 with 4608 left gives 513. Signed arithmetic lets a timer above max age + 1 clamp to
        // 0 instead of wrapping.
        const int age = int(rp.B_portTimes.max_age) - int(rp.B_rcvdInfoWhile) + 1;
        f.message_age = uint16_t(age > 0 ? age : 0);
    }
    send_bpdu(tx_port, f);
}

void FL_RstpTxRstp(int, int port, int tx_port) {
    const RstpPort& p = rstp_port(port);
    bpdu_fields f = fields_of(port, BPDU_RST);
    // Role bits as sent, not the RSTP_ROLE values: alternate and backup share 1. Other roles send
    // 0, which FE_Rstp_RecvBpdu would treat as a configuration BPDU.
    int role = 0;
    switch (p.B_role) {
        case RSTP_ROLE_DESIGNATED: role = 3; break;
        case RSTP_ROLE_ROOT: role = 2; break;
        case RSTP_ROLE_ALTERNATE:
        case RSTP_ROLE_BACKUP: role = 1; break;
        default: break;
    }
    f.flags = uint8_t((p.B_tcWhile ? BPDU_F_TC : 0) | (p.B_proposing ? BPDU_F_PROPOSAL : 0) | role << 2 |
                      (p.B_learning ? BPDU_F_LEARNING : 0) | (p.B_forwarding ? BPDU_F_FORWARDING : 0) |
                      (p.B_synced ? BPDU_F_AGREEMENT : 0));
    send_bpdu(tx_port, f);
}

void FL_RstpTxTcn(int, int port, int tx_port) { send_bpdu(tx_port, fields_of(port, BPDU_TCN)); }
