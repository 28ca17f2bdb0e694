// The transmit machine of each port, its timers, the building of the
// information and shutdown LLDPDUs from the TLV writers, and the frame
// handed to the switch.
//
// Invariants: TxState is written only by the event thread; a timer field
// of LldpPortState is either null or the port's one live timer of that
// kind, and changes only under DataLock.
#include <algorithm>
#include <cstring>

#include "chip/cm.h"
#include "core/cursor.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_tx.h"
#include "managers/uport_map.h"
#include "protocols/framework/pdep.h"
#include "protocols/lldp/lldp_internal.h"

namespace {

constexpr uint32_t kTxFlags = 0x34;
constexpr int kEthHeader = 14;
constexpr int kFcs = 4;
constexpr int kMinFrame = 60;  // without the frame check sequence

uint16_t port_of(void* arg) { return uint16_t(reinterpret_cast<uintptr_t>(arg)); }
void* arg_of(uint16_t p) { return reinterpret_cast<void*>(uintptr_t(p)); }

void drop_timer(TimerApiRec** t) {
    if (*t) FE_TimerDelete(*t);
    *t = nullptr;
}

// A made and started timer in *field, or false with a message.
bool start_timer(TimerApiRec** field, FE_TimerHandler handler, uint16_t p, uint32_t ms) {
    TimerApiRec* t = FE_TimerCreate(handler, arg_of(p));
    if (t == nullptr) return false;
    *field = t;
    FE_TimerStart(t, ms);
    return true;
}

// The four timers differ only in their field, event and texts.
struct tx_timer_kind {
    TimerApiRec* LldpPortState::*field;
    uint32_t event;
    const char* name;
    const char* expired;
    const char* unknown;
    const char* alloc_failed;
    const char* enqueue_failed;
};

void tx_timer_expired(const tx_timer_kind& k, TimerApiRec* timer, void* arg) {
    const uint16_t p = port_of(arg);
    FG_LLDP_DebugPrint(3, k.expired, k.name, p);
    lldp_sem_guard g(lldp.DataLock);
    if (lldp.PortState == nullptr || p >= lldp.NumPorts || lldp.PortState[p].*k.field != timer) {
        FG_LLDP_DebugPrint(1, k.unknown, k.name, p);
        FE_TimerDelete(timer);
        return;
    }
    drop_timer(&(lldp.PortState[p].*k.field));
    const int rv = FL_LLDP_QueueEvent(k.event, p, 0, 0);
    if (rv == -1) FG_LLDP_DebugPrint(1, k.alloc_failed, k.name, p);
    if (rv == -2) FG_LLDP_DebugPrint(1, k.enqueue_failed, k.name, p);
}

constexpr tx_timer_kind kTtr = {&LldpPortState::TtrTimer, LLDP_EV_TXFRAME, "FL_LLDP_TxTtrTimeoutHandler",
                                "%s: TxTTR timer expired on Port(%d)\n",
                                "%s: Un-recognized TTR timer expired on Port(%d)\n",
                                "%s: Allocation for TXFRAME event Failed on Port(%d)\n",
                                "%s: Enqueue TXFRAME event failed on Port(%d)\n"};
constexpr tx_timer_kind kDelay = {&LldpPortState::TxDelayTimer, LLDP_EV_TXFRAME, "FL_LLDP_TxDelayTimeoutHandler",
                                  "%s: TxDelay timer expired on Port(%d)\n",
                                  "%s: Un-recognized Delay timer expired on Port(%d)\n",
                                  "%s: Allocation for TXFRAME event Failed on Port(%d)\n",
                                  "%s: Enqueue TXFRAME event failed on Port(%d)\n"};
constexpr tx_timer_kind kFast = {&LldpPortState::MedFastStartTimer, LLDP_EV_TXFRAME,
                                 "FL_LLDP_MedFastStartTimeoutHandler", "%s: MED Fast start timer expired on Port(%d)\n",
                                 "%s: Un-recognized MED Fast start timer expired on Port(%d)\n",
                                 "%s: Allocation for TXFRAME event Failed on Port(%d)\n",
                                 "%s: Enqueue TXFRAME event failed on Port(%d)\n"};
constexpr tx_timer_kind kShutdown = {&LldpPortState::ShutdownTimer, LLDP_EV_SHUTDOWN, "FL_LLDP_ShutdownTimeoutHandler",
                                     "%s: Shutdown timer expired on Port(%d)\n",
                                     "%s: Un-recognized Shutdown timer expired on Port(%d)\n",
                                     "%s: Allocation for SHUTDOWN event Failed on Port(%d)\n",
                                     "%s: Enqueue SHUTDOWN event failed on Port(%d)\n"};

void FL_LLDP_TxTtrTimeoutHandler(TimerApiRec* t, void* arg) { tx_timer_expired(kTtr, t, arg); }
void FL_LLDP_TxDelayTimeoutHandler(TimerApiRec* t, void* arg) { tx_timer_expired(kDelay, t, arg); }
void FL_LLDP_ShutdownTimeoutHandler(TimerApiRec* t, void* arg) { tx_timer_expired(kShutdown, t, arg); }

// Starts the port's TxDelay timer: one second during fast start, else
// TxDelay seconds. The caller holds DataLock.
bool start_tx_delay(uint16_t p) {
    const LldpPortState& s = lldp.PortState[p];
    const uint32_t delay = FE_TimerIsRunning(s.MedFastStartTimer) ? 1000 : uint32_t(lldp.TxDelay) * 1000;
    return start_timer(&lldp.PortState[p].TxDelayTimer, FL_LLDP_TxDelayTimeoutHandler, p, delay);
}

void FL_LLDP_TxInitializeLLDP(uint16_t p) {
    FG_LLDP_DebugPrint(3, "%s: Initializing LLDP for Port(%d)\n", __func__, p);
    {
        lldp_sem_guard g(lldp.DataLock);
        lldp.LocalChanged = 0;
    }
    FL_LLDP_DeleteTxTimers(p);
}

void FL_LLDP_TxIdle(uint16_t p) {
    FG_LLDP_DebugPrint(3, "%s: TxState[Idle] for Port(%d)\n", __func__, p);
    FL_LLDP_DeleteTxTimers(p);
    {
        lldp_sem_guard g(lldp.DataLock);
        LldpPortState& s = lldp.PortState[p];
        lldp.LocalChanged = 0;
        if (!start_timer(&s.TtrTimer, FL_LLDP_TxTtrTimeoutHandler, p, uint32_t(lldp.MsgTxInterval) * 1000)) {
            FG_LLDP_DebugPrint(1, "%s: Create TxTTR timer failed for Port(%d)\n", __func__, p);
            return;
        }
        if (!start_tx_delay(p)) {
            FG_LLDP_DebugPrint(1, "%s: Create TxDelay timer failed for Port(%d)\n", __func__, p);
            return;
        }
    }
    lldp.PortState[p].TxState = TX_IDLE;
}

// One LLDPDU built by `build` into a 500-byte buffer and sent; the texts
// name the failures. True when it was handed to the switch.
bool tx_lldpdu(uint16_t p, int (*build)(uint16_t, uint8_t*, int), const char* alloc_failed,
               const char* build_failed, const char* fn) {
    auto* buf = static_cast<uint8_t*>(FG_LLDP_Alloc(LLDP_PDU_MAX));
    if (buf == nullptr) {
        FG_LLDP_DebugPrint(1, alloc_failed, fn, p);
        return false;
    }
    bool sent = false;
    const int n = build(p, buf, LLDP_PDU_MAX);
    if (n < 0) FG_LLDP_DebugPrint(1, build_failed, fn, p);
    else if (FG_LLDP_TxFrame(p, buf, n) != 1) FG_LLDP_DebugPrint(1, "%s: TxFrame failed for Port(%d)\n", fn, p);
    else sent = true;
    FG_LLDP_Free(buf);
    return sent;
}

bool FL_LLDP_TxInfoFrame(uint16_t p) {
    FG_LLDP_DebugPrint(3, "%s: TxState[InfoFrame] for Port(%d)\n", __func__, p);
    return tx_lldpdu(p, FL_LLDP_MibConstrInfoLLDPU, "%s: Allocation for Info Frame failed for Port(%d)\n",
                     "%s: Info PDU construction failed for Port(%d)\n", __func__);
}

// An LLDPDU that could not be handed to the switch (no buffer, no DMA
// memory, a refused transmit) is tried again when TxDelay expires, with
// the TxTTR timer left as it is (expired, for a periodic one): restarting
// both, as a send does, would cost the port a whole interval.
void FL_LLDP_TxRetryLater(uint16_t p) {
    lldp_sem_guard g(lldp.DataLock);
    drop_timer(&lldp.PortState[p].TxDelayTimer);
    if (!start_tx_delay(p)) FG_LLDP_DebugPrint(1, "%s: Create TxDelay timer failed for Port(%d)\n", __func__, p);
}

// The shutdown LLDPDU (TTL 0) sent; `fn` names the caller in the texts.
bool tx_shutdown_lldpdu(uint16_t p, const char* fn) {
    FG_LLDP_DebugPrint(3, "%s: TxState[ShutdownFrame] for Port(%d)\n", fn, p);
    return tx_lldpdu(p, FL_LLDP_MibConstrShutdownLLDPU, "%s: Allocation for ShutdownFrame failed for Port(%d)\n",
                     "%s: Shutdown PDU construction failed for Port(%d)\n", fn);
}

void FL_LLDP_TxShutdownFrame(uint16_t p) {
    if (!tx_shutdown_lldpdu(p, __func__)) return;
    {
        lldp_sem_guard g(lldp.DataLock);
        LldpPortState& s = lldp.PortState[p];
        if (!FE_TimerIsRunning(s.ShutdownTimer)) {
            drop_timer(&s.ShutdownTimer);
            if (!start_timer(&s.ShutdownTimer, FL_LLDP_ShutdownTimeoutHandler, p,
                             uint32_t(lldp.ReInitDelay) * 1000)) {
                FG_LLDP_DebugPrint(1, "%s: Create TxShutdown timer failed for Port(%d)\n", __func__, p);
                return;
            }
        }
    }
    lldp.PortState[p].TxState = TX_SHUTDOWN_FRAME;
}

// Whether the port's link is up as the machines last heard: the receive
// machine waits for it in RX_WAIT_PORT_OPERATIONAL (DELETE_AGED_INFO is
// passed through on the way back there). Event thread only.
bool port_operational(uint16_t p) {
    const uint32_t rx = lldp.PortState[p].RxState;
    return rx != RX_WAIT_PORT_OPERATIONAL && rx != DELETE_AGED_INFO;
}

// Whether the port may send an information LLDPDU at this TXFRAME.
bool tx_due(uint16_t p, uint32_t local_changed) {
    lldp_sem_guard g(lldp.DataLock);
    const LldpPortState& s = lldp.PortState[p];
    if (FE_TimerIsRunning(s.TxDelayTimer)) return false;
    return !FE_TimerIsRunning(s.TtrTimer) || local_changed == 1 || FE_TimerIsRunning(s.MedFastStartTimer);
}

}  // namespace

void FL_LLDP_MedFastStartTimeoutHandler(TimerApiRec* t, void* arg) { tx_timer_expired(kFast, t, arg); }

void FL_LLDP_DeleteTxTimers(uint16_t p) {
    FG_LLDP_DebugPrint(3, "%s: Deleting transmit timers for Port(%d)\n", __func__, p);
    lldp_sem_guard g(lldp.DataLock);
    LldpPortState& s = lldp.PortState[p];
    drop_timer(&s.ShutdownTimer);
    drop_timer(&s.TtrTimer);
    drop_timer(&s.TxDelayTimer);
}

void FG_LLDP_TxInitialize(uint16_t p) {
    FG_LLDP_DebugPrint(3, "%s: TxState[Initialize] for Port(%d)\n", __func__, p);
    FL_LLDP_TxInitializeLLDP(p);
    LldpPortState& s = lldp.PortState[p];
    s.MedTxActive = 0;
    {
        lldp_sem_guard g(lldp.DataLock);
        drop_timer(&s.MedFastStartTimer);
    }
    s.TxState = TX_INITIALIZE;
}

// Without it the neighbour would keep the switch for the whole TTL it last
// heard. The stop deletes the port's timers, so no shutdown timer is made.
void FL_LLDP_TxShutdownAtStop(uint16_t p) {
    if (lldp.PortState[p].TxState == TX_IDLE && tx_shutdown_lldpdu(p, __func__))
        lldp.PortState[p].TxState = TX_SHUTDOWN_FRAME;
}

void FG_LLDP_TxStateMachine(uint16_t p, uint32_t kind, uintptr_t data3, uint32_t) {
    FG_LLDP_DebugPrint(3, "%s: Tx State Machine for Port(%d)\n", __func__, p);
    uint32_t admin, local_changed;
    {
        lldp_sem_guard g(lldp.DataLock);
        admin = lldp.PortState[p].AdminStatus;
        local_changed = lldp.LocalChanged;
    }
    const uint32_t state = lldp.PortState[p].TxState;
    if (kind == LLDP_EV_PORTSTATE_CHANGE) {
        if (data3 == 0) FG_LLDP_TxInitialize(p);
        else if (lldp_admin_tx(admin)) FL_LLDP_TxIdle(p);
        return;
    }
    if (state == TX_INITIALIZE && kind == LLDP_EV_ADMIN_STATE && lldp_admin_tx(admin)) {
        FL_LLDP_TxIdle(p);
    } else if (state == TX_IDLE && kind == LLDP_EV_ADMIN_STATE && !lldp_admin_tx(admin)) {
        FL_LLDP_TxShutdownFrame(p);
    } else if (state == TX_IDLE && kind == LLDP_EV_TXFRAME) {
        if (!tx_due(p, local_changed)) return;
        // The admin state alone decides whether a port sends: the port's
        // management-address bit only adds that TLV to what it sends.
        if (!FL_LLDP_TxInfoFrame(p)) {
            FL_LLDP_TxRetryLater(p);
            return;
        }
        FL_LLDP_TxIdle(p);
    } else if (state == TX_SHUTDOWN_FRAME && kind == LLDP_EV_SHUTDOWN) {
        // An admin change back to transmitting during the shutdown was
        // held over (its event arrived in TX_SHUTDOWN_FRAME): the port
        // reinitialises, then transmits again as the admin state says,
        // unless its link is down (then its link-up will).
        FG_LLDP_TxInitialize(p);
        if (lldp_admin_tx(admin) && port_operational(p)) FL_LLDP_TxIdle(p);
    }
}

namespace {

// Runs the writers in order (a null writer is the TTL's); -1 when one fails.
struct pdu_step {
    int (*write)(uint16_t, uint8_t*, uint32_t);
    const char* failed;
};

int build_pdu(uint16_t p, uint8_t* buf, int size, const pdu_step* steps, size_t count, uint32_t shutdown) {
    std::memset(buf, 0, size_t(size));
    int pos = 0;
    int room = size;
    for (size_t i = 0; i < count; ++i) {
        const int n = steps[i].write ? steps[i].write(p, buf + pos, uint32_t(room))
                                     : FG_LLDP_SetTtlTLV(p, buf + pos, uint32_t(room), shutdown);
        if (n < 0) {
            FG_LLDP_DebugPrint(1, steps[i].failed, "FL_LLDP_MibConstr");
            return -1;
        }
        pos += n;
        room -= n;
    }
    if (room < 0) {
        FG_LLDP_DebugPrint(1, "%s: Out of Buffer space\n", "FL_LLDP_MibConstr");
        return -1;
    }
    return pos;
}

int med_if_active(uint16_t p, uint8_t* pos, uint32_t room) {
    return lldp.PortState[p].MedTxActive == 1 ? FG_LLDP_SetMEDTLV(p, pos, room) : 0;
}

constexpr pdu_step kInfoSteps[] = {
    {FG_LLDP_SetChassisIDTLV, "%s: Cannot Construct Chassis ID TLV\n"},
    {FG_LLDP_SetPortIDTLV, "%s: Cannot Construct Port ID TLV\n"},
    {nullptr, "%s: Cannot Construct TTL TLV\n"},
    {FG_LLDP_SetBasicTLV, "%s: Cannot Construct Basic Management TLV\n"},
    {FG_LLDP_Set8021TLV, "%s: Cannot Construct Organization specific 802.1 TLV\n"},
    {FG_LLDP_Set8023TLV, "%s: Cannot Construct Organization specific 802.3 TLV\n"},
    {med_if_active, "%s: Cannot Construct Organization specific MED TLV\n"},
    {FG_LLDP_SetEndTLV, "%s: Cannot Construct End TLV\n"},
};
constexpr pdu_step kShutdownSteps[] = {
    {FG_LLDP_SetChassisIDTLV, "%s: Cannot Construct Chassis ID TLV\n"},
    {FG_LLDP_SetPortIDTLV, "%s: Cannot Construct Port ID TLV\n"},
    {nullptr, "%s: Cannot Construct TTL TLV\n"},
    {FG_LLDP_SetEndTLV, "%s: Cannot Construct End TLV\n"},
};

}  // namespace

int FL_LLDP_MibConstrInfoLLDPU(uint16_t p, uint8_t* buf, int size) {
    FG_LLDP_DebugPrint(3, "%s: Constructing Info PDU for Port(%d)\n", __func__, p);
    if (buf == nullptr || size < 14) {
        FG_LLDP_DebugPrint(1, "%s: Insufficient Buffer size for Info PDU\n", __func__);
        return -1;
    }
    return build_pdu(p, buf, size, kInfoSteps, std::size(kInfoSteps), 0);
}

int FL_LLDP_MibConstrShutdownLLDPU(uint16_t p, uint8_t* buf, int size) {
    FG_LLDP_DebugPrint(3, "%s: Constructing Shutdown PDU for Port(%d)\n", __func__, p);
    if (buf == nullptr || size < 14) {
        FG_LLDP_DebugPrint(1, "%s: Insufficient Buffer size for Shutdown PDU\n", __func__);
        return -1;
    }
    return build_pdu(p, buf, size, kShutdownSteps, std::size(kShutdownSteps), 1);
}

namespace {

void FL_LLDP_PktFree(int unit, bcm_pkt_t* pkt) {
    if (pkt == nullptr) return;
    for (int i = 0; i < pkt->block_count; ++i)
        if (pkt->data_blocks[i].data) soc_cm_sfree(unit, pkt->data_blocks[i].data);
    FG_LLDP_Free(pkt);
}

bcm_pkt_t* FL_LLDP_PktAlloc(int unit, int size, uint32_t flags) {
    FG_LLDP_DebugPrint(3, "%s: Allocate BCM Transmit Frame\n", __func__);
    auto* pkt = static_cast<bcm_pkt_t*>(FG_LLDP_Alloc(sizeof(bcm_pkt_t)));
    if (pkt == nullptr) {
        FG_LLDP_DebugPrint(1, "%s: Memory allocation failed\n", __func__);
        return nullptr;
    }
    std::memset(pkt, 0, sizeof *pkt);
    pkt->block_count = 1;
    pkt->data_blocks = &pkt->inline_blk;
    pkt->unit = uint8_t(unit);
    pkt->inline_blk.data = static_cast<uint8_t*>(soc_cm_salloc(unit, size, "TX LLDP data"));
    if (pkt->inline_blk.data == nullptr) {
        FG_LLDP_Free(pkt);
        FG_LLDP_DebugPrint(1, "%s: SOC Memory allocation failed\n", __func__);
        return nullptr;
    }
    pkt->inline_blk.len = size;
    pkt->flags = flags;
    return pkt;
}

void FL_LLDP_SendPacketDone(int unit, bcm_pkt_t* pkt, void*) {
    FG_LLDP_DebugPrint(3, "%s: BCM Transmit Frame Done\n", __func__);
    FL_LLDP_PktFree(unit, pkt);
}

}  // namespace

int FG_LLDP_TxFrame(uint16_t p, const uint8_t* lldpdu, int n) {
    FG_LLDP_DebugPrint(3, "%s: Transmit Frame on Port(%d)\n", __func__, p);
    bcmx_lport_t lport = -1;
    if (uport_to_ulpm(p + 1, &lport) != 0) {
        FG_LLDP_DebugPrint(1, "%s: Failed to Convert UserPort(%d) to BCM Logical Port\n", __func__, p + 1);
        return 0;
    }
    int unit = 0;
    bcm_port_t port = 0;
    if (bcmx_lport_to_unit_port(lport, &unit, &port) != 0) {
        FG_LLDP_DebugPrint(1, "%s: Failed to Convert BCM Logical Port(%d) to Unit/Port\n", __func__, lport);
        return 0;
    }
    // A short LLDPDU (the shutdown one has 24 bytes) is padded to the
    // minimum frame with zeros, which the receiver reads after the End TLV.
    const int frame = std::max(n + kEthHeader, kMinFrame);
    bcm_pkt_t* pkt = FL_LLDP_PktAlloc(unit, frame + kFcs, 0x30);
    if (pkt == nullptr) {
        FG_LLDP_DebugPrint(1, "%s: BCM Packet Allocation Failed\n", __func__);
        return 0;
    }
    pkt->inline_blk.len = frame;
    pkt->tx_pbmp = bcm_pbmp_t(1) << port;
    pkt->tx_upbmp = bcm_pbmp_t(1) << port;
    pkt->len = uint16_t(frame);
    pkt->call_back = FL_LLDP_SendPacketDone;
    pkt->flags = (pkt->flags & ~BCM_TX_CRC_FLD) | kTxFlags;
    frame_writer w(pkt->inline_blk.data, size_t(frame + kFcs));
    uint8_t mac[6];
    FE_PdepGetPortMac(0, p + 1, mac);
    w.put_bytes(LLDP_MULTICAST, 6);
    w.put_bytes(mac, 6);
    w.put_be16(LLDP_ETHERTYPE);
    w.put_bytes(lldpdu, size_t(n));
    w.fill(0, size_t(frame + kFcs) - w.position());
    if (const int rv = bcmx_tx(pkt, 0); rv != 0) {
        FG_LLDP_DebugPrint(1, "%s: BCM Tx failed for Port(%d,%d)\n", __func__, unit, port);
        FL_LLDP_PktFree(unit, pkt);
        return 0;
    }
    lldp_sem_guard g(lldp.DataLock);
    if (lldp.TxFrames) lldp.TxFrames[p] += 1;
    return 1;
}
