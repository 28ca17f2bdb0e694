// Reception: the receive callback that queues LLDPDUs, the receive machine
// of each port, the validation walk over a received LLDPDU, and the remote
// table (one neighbour per port) with its age-out timers and counters.
//
// Invariants: the MSAP entry's AgeoutTimer and AgeoutCookie exist together;
// RemoteData, once stored, is owned by the entry and is replaced, freed and
// read only under DataLock.
#include <cstring>

#include "core/cursor.h"
#include "lport/bcmx_port.h"
#include "managers/uport_map.h"
#include "protocols/lldp/lldp_internal.h"
#include "switchapi/pkt.h"

namespace {

// Takes LLDPDUs from the driver callback to the port's one-entry neighbour table. The callback
// copies the LLDPDU and queues an event, and FG_LLDP_RxStateMachine later validates the copy into
// a fresh record and compares it with the stored one. The outcome is to store the record, restart
// the age-out timer, delete the neighbour or drop the frame. Expiry takes the same route, as the
// timer handler queues an event and leaves the deletion to the state machine. A record belongs to
// the state machine until FL_LLDP_MibUpdateObjects takes it over.
constexpr uint16_t kTpid = 0x8100;

// Needs DataLock held by the caller. A malformed frame counts as an error and a discard; a valid
// frame that finds no room, or no memory for its timer, counts as a discard alone. Both raise the
// table's Drops and announce the change.
void count_drop(uint16_t p, bool error) {
    LldpRxStats& s = lldp.RxStats[p];
    if (error) s.FramesErrors += 1;
    s.FramesDiscardedTotal += 1;
    lldp.RemTableStats.Drops += 1;
    FL_LLDP_NotifyRemTableChange();
}

// Clears the caller's pointer as well, so a second call for the same timer does nothing.
void rx_delete_timer(TimerApiRec** t) {
    if (*t) FE_TimerDelete(*t);
    *t = nullptr;
}

// Removes timer and cookie together to keep them paired; the callers hold DataLock. An AGEOUT
// event already queued refers to the AgeoutCookie field, not to the cookie, so the null left here
// lets ageout_index recognise it as stale.
void clear_ageout(LldpMsapSlot& slot) {
    rx_delete_timer(&slot.AgeoutTimer);
    if (slot.AgeoutCookie) FG_LLDP_Free(slot.AgeoutCookie);
    slot.AgeoutCookie = nullptr;
}

}  // namespace

// Claims a frame only after destination, EtherType, port and length have passed. From then on the
// answer is BCM_RX_HANDLED even if memory or the queue fails, since the frame is LLDP and is
// simply lost.
int FL_LLDP_RxHandler(int unit, bcm_pkt_t* pkt, void*) {
    if (pkt == nullptr || pkt->block_count < 1 || pkt->data_blocks == nullptr) return BCM_RX_NOT_HANDLED;
    const bcm_pkt_blk_t& blk = pkt->data_blocks[0];
    // A negative block length becomes 0, as the cast to size_t would turn it into a huge size.
    frame_reader r(blk.data, size_t(blk.len > 0 ? blk.len : 0));
    uint8_t dst[6];
    r.get_bytes(dst, 6);
    r.skip(6);
    uint16_t type = r.get_be16();
    // Two addresses of 6 bytes and the 2-byte type put the LLDPDU at 14. A VLAN tag adds 4 bytes
    // and moves it to 18.
    int offset = 14;
    if (type == kTpid) {
        r.skip(2);
        type = r.get_be16();
        offset = 18;
    }
    // The reads above are not checked one by one. ok() stands first, so the values of a frame too
    // short for its header are not used.
    if (!r.ok() || std::memcmp(dst, LLDP_MULTICAST, 6) != 0 || type != LLDP_ETHERTYPE) return BCM_RX_NOT_HANDLED;
    const bcmx_lport_t lport = bcmx_unit_port_to_lport(pkt->rx_unit, pkt->rx_port);
    int uport = 0;
    // User ports count from 1, and the tables are indexed from 0, so port 1 becomes p = 0 below.
    if (lport < 0 || ulpm_to_uport(lport, &uport) != 0 || uport < 1) return BCM_RX_NOT_HANDLED;
    (void)unit;
    // A frame not longer than the LLDPDU offset + 2 carries no TLV: not taken.
    const int frame_len = std::min<int>(pkt->len, blk.len);
    if (frame_len <= offset + 2) return BCM_RX_NOT_HANDLED;
    FG_LLDP_DebugPrint(3, "%s: Recieved an 802.1AB packet\n", __func__);
    // The copy begins behind the Ethernet header: an untagged 60-byte frame gives 46 bytes,
    // padding included. The validation walk stops at the End TLV and ignores the padding.
    const uint32_t n = uint32_t(frame_len - offset);
    auto* copy = static_cast<uint8_t*>(FG_LLDP_Alloc(n));
    if (copy == nullptr) {
        FG_LLDP_DebugPrint(3, "%s: Failed to allocate RxFrame Event\n", __func__);
        return BCM_RX_HANDLED;
    }
    // The event is handled after this callback has returned, so it needs its own copy of the
    // packet data. Copying before the lock is taken also keeps the locked section short.
    std::memcpy(copy, blk.data + offset, n);
    if (lldp.DataLock == nullptr) {
        FG_LLDP_Free(copy);
        return BCM_RX_HANDLED;
    }
    lldp_sem_guard g(lldp.DataLock);
    const uint16_t p = uint16_t(uport - 1);
    // The port table is checked under the lock, so that it cannot change between this test and the
    // counter update below.
    if (lldp.RxStats == nullptr || p >= lldp.NumPorts) {
        FG_LLDP_Free(copy);
        return BCM_RX_HANDLED;
    }
    // On success the queued event carries the copy on. On failure it still belongs to this
    // function and is freed below.
    const int rv = FL_LLDP_QueueEvent(LLDP_EV_RXFRAME, p, n, reinterpret_cast<uintptr_t>(copy));
    if (rv != 0) {
        FG_LLDP_DebugPrint(3, rv == -1 ? "%s: Failed to allocate RxFrame Event\n" : "%s: Failed to Enqueue RxFrame Event\n",
                           __func__);
        FG_LLDP_Free(copy);
        return BCM_RX_HANDLED;
    }
    // Counts frames that were queued. The lock is still held, so the update cannot collide with
    // other users of the counters.
    lldp.RxStats[p].FramesInTotal += 1;
    return BCM_RX_HANDLED;
}

// ---------------------------------------------------------------- validation

int FL_LLDP_ValidateTLV(uint16_t p, const uint8_t* pdu, int n, LldpRemoteSystemData* r, uint32_t* discarded,
                        uint32_t* unrecognised, uint32_t* error) {
    FG_LLDP_DebugPrint(3, "%s: Validate the TLV received on Port(%d)\n", __func__, p);
    *discarded = *unrecognised = *error = 0;
    // Named by this function, not by the lambda ("operator()").
    const char* const fn = __func__;
    const auto invalid = [&](const char* message) {
        FG_LLDP_DebugPrint(LLDP_FRAME_DIAG, message, fn);
        *error = 1;
        return 0;
    };
    // The array order is the order required in the LLDPDU: chassis ID, port ID, TTL. A right TLV
    // in the wrong place fails with the wrong_type message.
    static constexpr struct {
        uint8_t type;
        int (*read)(LldpRemoteSystemData*, const uint8_t*, uint32_t);
        const char* bad_header;
        const char* wrong_type;
        const char* bad_value;
    } mandatory[] = {
        {1, FG_LLDP_GetChassisIDTLV, "%s: Invalid Chassis ID TLV\n", "%s: Not a Chassis ID TLV\n",
         "%s: Failure while retrieving chassis ID TLV\n"},
        {2, FG_LLDP_GetPortIDTLV, "%s: Invalid Port ID TLV\n", "%s: Not a Port ID TLV\n",
         "%s: Failure while retrieving Port ID TLV\n"},
        {3, FG_LLDP_GetTtlTLV, "%s: Invalid TTL TLV\n", "%s: Not a TTL TLV\n", "%s: Failure while retrieving TTL TLV\n"},
    };
    int32_t left = n;
    const uint8_t* pos = pdu;
    uint8_t type = 0;
    uint16_t len = 0;
    const uint8_t* value = nullptr;
    for (const auto& m : mandatory) {
        if (FG_LLDP_GetTLV(pos, left, &type, &len, &value) != 1) return invalid(m.bad_header);
        if (type != m.type) return invalid(m.wrong_type);
        if (m.read(r, value, len) != 1) return invalid(m.bad_value);
        // The TLV header takes 2 bytes that len does not include, so a chassis ID TLV of length 7
        // moves the position by 9. pos and left must change together, since left bounds the next
        // read.
        pos += len + 2;
        left -= len + 2;
    }
    static constexpr int (*basic[])(LldpRemoteSystemData*, const uint8_t*, uint32_t, uint32_t*) = {
        FG_LLDP_GetPortDescTLV, FG_LLDP_GetSystemNameTLV, FG_LLDP_GetSystemDescTLV, FG_LLDP_GetSystemCapTLV,
        FG_LLDP_GetManAddrTLV};
    static constexpr struct {
        const uint8_t* oui;
        int (*read)(LldpRemoteSystemData*, const uint8_t*, uint32_t, uint32_t*);
    } org[] = {{LLDP_OUI_8021, FG_LLDP_Get8021TLV}, {LLDP_OUI_8023, FG_LLDP_Get8023TLV},
               {LLDP_OUI_MED, FG_LLDP_GetMEDTLV}};
    for (;;) {
        // Running out of data before an End TLV makes the whole LLDPDU invalid, even if all TLVs
        // so far were good.
        if (FG_LLDP_GetTLV(pos, left, &type, &len, &value) != 1) return invalid("%s: End of LLDPDU TLV missing\n");
        if (type == 0) return 1;
        // Types 1 to 3 were consumed above, so another one here is a duplicate. Rejecting it also
        // keeps type - 4 below from going negative.
        if (type <= 3) return invalid("%s: More than one instance of mandatory TLV found\n");
        uint32_t dropped = 0;
        // -1 means that no reader took the TLV. It stays so for types 9 to 126, for an
        // organization TLV shorter than its 3-byte OUI and for an unlisted OUI.
        int rv = -1;
        if (type <= 8) {
            // Types 4 to 8 map to indexes 0 to 4, so type 5 calls FG_LLDP_GetSystemNameTLV.
            rv = basic[type - 4](r, value, len, &dropped);
        } else if (type == 127 && len >= 3) {
            // The reader gets the TLV without its OUI: a length of 9 leaves 6 bytes.
            for (const auto& o : org)
                if (std::memcmp(value, o.oui, 3) == 0) rv = o.read(r, value + 3, uint32_t(len - 3), &dropped);
        }
        // A reader's 0 condemns the whole LLDPDU, while a negative result just marks this TLV as
        // unrecognised and the walk goes on.
        if (rv == 0) {
            *error = 1;
            return 0;
        }
        if (rv < 0) {
            FG_LLDP_AddUnknownTLV(r, type, len, value);
            *unrecognised += 1;
        }
        // Adds one for the TLV, whatever value the reader put in dropped.
        if (dropped) *discarded += 1;
        pos += len + 2;
        left -= len + 2;
    }
}

// ---------------------------------------------------------------- remote table

namespace {

// 0 when the record is the port's stored neighbour, -1 otherwise (DataLock
// held).
int FL_LLDP_FindMSAP(uint16_t p, const LldpRemoteSystemData* r) {
    const LldpRemoteSystemData* stored = lldp.MsapTable[p].RemoteData;
    // Compares just the identifying bytes at the start of the record, so a neighbour is still
    // found after its TTL or other data changed.
    return stored && std::memcmp(stored, r, LLDP_MSAP_ID_LEN) == 0 ? 0 : -1;
}

// Returns 0 for a frame to be dropped and 1 for one to act on, with RxChanges telling whether the
// table needs an update. The record stays with the caller in both cases.
int FL_LLDP_RxProcessFrame(uint16_t p, LldpRemoteSystemData* r, const uint8_t* pdu, uint32_t n) {
    FG_LLDP_DebugPrint(3, "%s: Processing the LLDPDU received on Port(%d)\n", __func__, p);
    uint32_t discarded = 0, unrecognised = 0, error = 0;
    // Runs without DataLock, because the record is not in the table yet and nobody else can reach
    // it.
    const int valid = FL_LLDP_ValidateTLV(p, pdu, int(n), r, &discarded, &unrecognised, &error);
    LldpPortState& s = lldp.PortState[p];
    lldp_sem_guard g(lldp.DataLock);
    if (!valid) {
        count_drop(p, true);
        return 0;
    }
    LldpRxStats& st = lldp.RxStats[p];
    if (FL_LLDP_FindMSAP(p, r) == 0) {
        // An unchanged neighbour leaves RxChanges at 0, and the state machine then merely restarts
        // its timer. The TLV counters below are skipped, so repeated identical LLDPDUs do not
        // raise them.
        if (FG_LLDP_MSAPCompare(r, lldp.MsapTable[p].RemoteData) == 1) {
            s.RxChanges = 0;
            return 1;
        }
    } else if (lldp.MsapTable[p].RemoteData) {
        FG_LLDP_DebugPrint(3, "%s: No Free Space in MSAP table for Port(%d)\n", __func__, p);
        count_drop(p, false);
        return 0;
    }
    st.TLVsUnrecognizedTotal += unrecognised;
    st.TLVsDiscardedTotal += discarded;
    s.RxChanges = 1;
    return 1;
}

// Deletes no neighbour itself but queues an AGEOUT event, so that the table entry is removed by
// the state machine. The port index travels in the pointer argument.
void FL_LLDP_AgeOutTimerHandler(TimerApiRec* timer, void* arg) {
    FG_LLDP_DebugPrint(3, "%s: MSAP Entry Ageout timer expired\n", __func__);
    const uint16_t p = uint16_t(reinterpret_cast<uintptr_t>(arg));
    lldp_sem_guard g(lldp.DataLock);
    LldpMsapSlot* slot = lldp.MsapTable && p < lldp.NumPorts ? &lldp.MsapTable[p] : nullptr;
    if (slot == nullptr || slot->AgeoutCookie == nullptr) {
        FG_LLDP_DebugPrint(1, "%s: Invalid Cookie\n", __func__);
        FE_TimerDelete(timer);
        return;
    }
    // The entry has a different timer by now, so this expiry says nothing about the neighbour
    // stored at present.
    if (slot->AgeoutTimer != timer) {
        FG_LLDP_DebugPrint(1, "%s: Un-recognized MSAP Ageout timer expired on Port(%d)\n", __func__, p);
        FE_TimerDelete(timer);
        return;
    }
    // Passes the address of the field and not the cookie, which may be freed or replaced before
    // the event is handled. ageout_index reads the field anew at that time.
    const int rv = FL_LLDP_QueueEvent(LLDP_EV_AGEOUT, p, 0, reinterpret_cast<uintptr_t>(&slot->AgeoutCookie));
    if (rv == -1) FG_LLDP_DebugPrint(1, "%s: Allocation for AGEOUT event Failed on Port(%d)\n", __func__, p);
    if (rv == -2) FG_LLDP_DebugPrint(1, "%s: Enqueue AGEOUT event failed on Port(%d)\n", __func__, p);
}

// Stores the record as the port's neighbour: 1 stored, 0 not (freed).
int FL_LLDP_MibUpdateObjects(uint16_t p, LldpRemoteSystemData* r) {
    FG_LLDP_DebugPrint(3, "%s: Update Mib Object on Port(%d)\n", __func__, p);
    lldp_sem_guard g(lldp.DataLock);
    LldpMsapSlot& slot = lldp.MsapTable[p];
    LldpPortState& s = lldp.PortState[p];
    const bool known = FL_LLDP_FindMSAP(p, r) == 0;
    // Checked again although FL_LLDP_RxProcessFrame did so, because the lock was released in
    // between.
    if (!known && slot.RemoteData) {
        FG_LLDP_DebugPrint(3, "%s: No Free Space in MSAP table for Port(%d)\n", __func__, p);
        count_drop(p, false);
        FG_LLDP_FreeRemoteSystemData(r);
        return 0;
    }
    // The new cookie and timer are obtained before the old ones are given up. If either fails, a
    // known neighbour keeps its old record and its old timer.
    auto* cookie = static_cast<LldpAgeoutCookie*>(FG_LLDP_Alloc(sizeof(LldpAgeoutCookie)));
    TimerApiRec* timer = cookie ? FE_TimerCreate(FL_LLDP_AgeOutTimerHandler, reinterpret_cast<void*>(uintptr_t(p)))
                                : nullptr;
    if (timer == nullptr) {
        FG_LLDP_DebugPrint(1, cookie ? "%s: Create Ageout timer failed for Port(%d)\n"
                                     : "%s: Failed to allocate cookie for Port(%d)\n",
                           __func__, p);
        if (cookie) FG_LLDP_Free(cookie);
        count_drop(p, false);
        FG_LLDP_FreeRemoteSystemData(r);
        return 0;
    }
    // Applies when a neighbour with MED data first appears. A known one that sends changed data
    // triggers neither the fast start nor the topology notification.
    if (!known && r->MedInfo) {
        s.MedFastStartTimer = FE_TimerCreate(FL_LLDP_MedFastStartTimeoutHandler, reinterpret_cast<void*>(uintptr_t(p)));
        if (s.MedFastStartTimer == nullptr) {
            FG_LLDP_DebugPrint(1, "%s: Create MedFastStart timer failed for Port(%d)\n", __func__, p);
        } else {
            s.MedTxActive = 1;
            // Turns the count into milliseconds, one second per LLDPDU: a count of 4 gives 4000.
            FE_TimerStart(s.MedFastStartTimer, uint32_t(lldp.MedFastStartCount) * 1000);
            // Fast start begins now, with its first LLDPDU: a port whose
            // TxDelay timer has run out has nothing else that would send
            // before the fast start ends, and the TxDelay of an LLDPDU sent
            // just before would hold the first one back until the fast start
            // is all but over. Each send restarts TxDelay at one second.
            if (s.TxDelayTimer) {
                FE_TimerDelete(s.TxDelayTimer);
                s.TxDelayTimer = nullptr;
            }
            if (FL_LLDP_QueueEvent(LLDP_EV_TXFRAME, p, 0, 0) != 0)
                FG_LLDP_DebugPrint(1, "%s: Enqueue TXFRAME event failed on Port(%d)\n", __func__, p);
        }
        // Sent even if the fast start timer could not be created. A failure here costs the
        // notification, not the neighbour.
        LldpNotification* n = static_cast<LldpNotification*>(FG_LLDP_Alloc(sizeof(LldpNotification)));
        if (n == nullptr) {
            FG_LLDP_DebugPrint(1, "%s: Allocation for Topo Change Notification Failed on Port(%d)\n", __func__, p);
        } else {
            *n = LldpNotification{LLDP_NT_TOPO_CHANGE, p, 0, 0};
            if (FG_LLDP_Enqueue(&lldp.NotifyQueue, n) != 0) {
                FG_LLDP_DebugPrint(3, "%s: Failed to Enqueue Topo Change Notification for Port(%d)\n", __func__, p);
                FG_LLDP_Free(n);
            }
        }
    }
    *cookie = LldpAgeoutCookie{0, p};
    // TTL is in seconds and the timer takes milliseconds, so 120 becomes 120000. A TTL of 0 does
    // not get this far, as the state machine handles it as a deletion.
    FE_TimerStart(timer, r->TTL * 1000);
    // The old pair must go before the slot is overwritten, or its timer and cookie would be lost.
    clear_ageout(slot);
    slot.AgeoutTimer = timer;
    slot.AgeoutCookie = cookie;
    // A new neighbour has no old record and passes null. This stands after the search that set
    // known, since the search reads the old record.
    FG_LLDP_FreeRemoteSystemData(known ? slot.RemoteData : nullptr);
    slot.RemoteData = r;
    // A refresh with changed data replaces the record but is not an insert, so neither the counter
    // nor the table notification is touched.
    if (!known) {
        lldp.RemTableStats.Inserts += 1;
        FL_LLDP_NotifyRemTableChange();
    }
    slot.TimeMark = sal_time() - lldp.StartTime;
    return 1;
}

// Removes the port's neighbour; the ageout flag decides whether it counts as an age-out or as a
// delete.
void FL_LLDP_MibDeleteObjects(uint16_t p, uint32_t i, bool ageout) {
    FG_LLDP_DebugPrint(3, "%s: Delete Mib Object on Port(%d)\n", __func__, p);
    // A port has a single entry, so 0 is the only valid index.
    if (i >= 1) {
        FG_LLDP_DebugPrint(1, "%s: Invalid Table index(%d) for Port(%d)\n", __func__, int(i), p);
        return;
    }
    lldp_sem_guard g(lldp.DataLock);
    LldpMsapSlot& slot = lldp.MsapTable[p];
    FG_LLDP_FreeRemoteSystemData(slot.RemoteData);
    slot.RemoteData = nullptr;
    if (ageout) {
        lldp.RxStats[p].AgeoutsTotal += 1;
        lldp.RemTableStats.Ageouts += 1;
    } else {
        lldp.RemTableStats.Deletes += 1;
    }
    FL_LLDP_NotifyRemTableChange();
    if (slot.AgeoutTimer) {
        clear_ageout(slot);
        slot.TimeMark = 0;
    }
}

// Forgets the neighbour without counting a delete or sending a table notification. The lock covers
// the table entry and is released before the state is set.
void FL_LLDP_RxInitialize(uint16_t p) {
    FG_LLDP_DebugPrint(3, "%s: RxState[Initialize] for Port(%d)\n", __func__, p);
    FG_LLDP_DebugPrint(3, "%s: Initialize LLDP for Port(%d)\n", "FL_LLDP_RxInitializeLLDP", p);
    {
        lldp_sem_guard g(lldp.DataLock);
        LldpMsapSlot& slot = lldp.MsapTable[p];
        clear_ageout(slot);
        slot.TimeMark = 0;
        FG_LLDP_FreeRemoteSystemData(slot.RemoteData);
        slot.RemoteData = nullptr;
    }
    lldp.PortState[p].RxState = RX_INITIALIZE;
}

void FL_LLDP_RxWaitForFrame(uint16_t p) {
    FG_LLDP_DebugPrint(3, "%s: RxState[WaitForFrame] for Port(%d)\n", __func__, p);
    lldp.PortState[p].BadFrame = 0;
    lldp.PortState[p].RxState = RX_WAIT_FOR_FRAME;
}

// The MSAP index of the cookie that an AGEOUT event names, -1 when the
// entry holds none now, or when its timer runs again: the neighbour was
// refreshed after the expiry queued the event (DataLock taken here).
int64_t ageout_index(uint16_t p, uintptr_t cookie_field) {
    lldp_sem_guard g(lldp.DataLock);
    const auto* field = reinterpret_cast<LldpAgeoutCookie* const*>(cookie_field);
    // The order matters: cookie and timer exist together, so a cookie found here means that there
    // is a timer to ask. A running timer shows that the neighbour was refreshed after the expiry.
    if (field == nullptr || *field == nullptr || FE_TimerIsRunning(lldp.MsapTable[p].AgeoutTimer)) return -1;
    return int64_t((*field)->MsapIndex);
}

}  // namespace

void FG_LLDP_WaitForPortOperational(uint16_t p) {
    FG_LLDP_DebugPrint(3, "%s: RxState[WaitForPortOperational] for Port(%d)\n", __func__, p);
    lldp.PortState[p].RxState = RX_WAIT_PORT_OPERATIONAL;
}

// Handles one event for a port. In the loop, break goes on to the next state with the same event,
// and return ends the handling. For RXFRAME, data3 is the LLDPDU buffer, which is read but not
// freed here, and data2 is its length.
void FG_LLDP_RxStateMachine(uint16_t p, uint32_t kind, uintptr_t data3, uint32_t data2) {
    FG_LLDP_DebugPrint(3, "%s: Rx State Machine for Port(%d)\n", __func__, p);
    LldpPortState& s = lldp.PortState[p];
    if (kind == LLDP_EV_PORTSTATE_CHANGE) {
        // A port going down keeps its neighbour, which may still age out in the waiting state. A
        // port coming up starts afresh through FL_LLDP_RxInitialize.
        if (data3 == 0) {
            FG_LLDP_WaitForPortOperational(p);
            return;
        }
        FL_LLDP_RxInitialize(p);
    }
    uint32_t admin;
    {
        lldp_sem_guard g(lldp.DataLock);
        // Read once, so that all steps of this event see the same admin status.
        admin = lldp.PortState[p].AdminStatus;
    }
    LldpRemoteSystemData* record = nullptr;
    for (;;) {
        switch (s.RxState) {
            case RX_WAIT_PORT_OPERATIONAL: {
                if (kind != LLDP_EV_AGEOUT) {
                    FG_LLDP_DebugPrint(3, "%s: Unhandled situation in RX_WAIT_PORT_OPERATIONAL\n", __func__);
                    return;
                }
                // A negative index means a stale event, so the neighbour must stay.
                const int64_t i = ageout_index(p, data3);
                if (i < 0) {
                    FG_LLDP_DebugPrint(3, "%s: Invalid AGEOUT Event received in RX_WAIT_FOR_PORT_OPERATIONAL\n",
                                       __func__);
                    return;
                }
                FG_LLDP_DebugPrint(3, "%s: RxState[DeleteAgedInfo] for Port(%d)\n", "FL_LLDP_DeleteAgedInfo", p);
                FL_LLDP_MibDeleteObjects(p, uint32_t(i), true);
                s.RxState = DELETE_AGED_INFO;
                break;
            }
            case DELETE_AGED_INFO: FG_LLDP_WaitForPortOperational(p); return;
            case RX_INITIALIZE:
                // If reception is disabled, the port remains in this state until an event finds it
                // enabled. That event merely moves the port on; a frame it carries is not
                // processed.
                if (lldp_admin_rx(admin)) FL_LLDP_RxWaitForFrame(p);
                return;
            case RX_WAIT_FOR_FRAME:
                if (!lldp_admin_rx(admin)) {
                    // Reception was switched off, so the neighbour is dropped. The next pass finds
                    // RX_INITIALIZE and returns there.
                    FL_LLDP_RxInitialize(p);
                    break;
                }
                if (kind == LLDP_EV_AGEOUT) {
                    const int64_t i = ageout_index(p, data3);
                    if (i < 0) {
                        FG_LLDP_DebugPrint(3, "%s: Invalid AGEOUT Event received in RX_WAIT_FOR_FRAME\n", __func__);
                        return;
                    }
                    FG_LLDP_DebugPrint(3, "%s: RxState[DeleteInfo] for Port(%d)\n", "FL_LLDP_DeleteInfo", p);
                    FL_LLDP_MibDeleteObjects(p, uint32_t(i), true);
                    s.RxState = DELETE_INFO;
                    break;
                }
                if (kind != LLDP_EV_RXFRAME) {
                    FG_LLDP_DebugPrint(3, "%s: Unhandled situation in RX_WAIT_FOR_FRAME\n", __func__);
                    return;
                }
                record = FG_LLDP_AllocateRemoteSystemData();
                if (record == nullptr) {
                    FG_LLDP_DebugPrint(1, "%s: Memory allocation failed for remote MSAP\n", __func__);
                    return;
                }
                FG_LLDP_DebugPrint(3, "%s: RxState[RxFrame] for Port(%d)\n", "FL_LLDP_RxFrame", p);
                // Cleared before processing, because the error returns of FL_LLDP_RxProcessFrame
                // leave it alone and an old 1 would remain.
                s.RxChanges = 0;
                if (FL_LLDP_RxProcessFrame(p, record, reinterpret_cast<const uint8_t*>(data3), data2) != 1)
                    s.BadFrame = 1;
                s.RxState = RX_FRAME;
                break;
            case RX_FRAME: {
                bool stored_same = false;
                if (s.BadFrame == 1) {
                    FG_LLDP_FreeRemoteSystemData(record);
                } else if (record->TTL == 0) {
                    bool found;
                    {
                        // The lock is confined to the search, because FL_LLDP_MibDeleteObjects
                        // takes it itself.
                        lldp_sem_guard g(lldp.DataLock);
                        found = FL_LLDP_FindMSAP(p, record) == 0;
                    }
                    if (found) {
                        FG_LLDP_DebugPrint(3, "%s: RxState[DeleteInfo] for Port(%d)\n", "FL_LLDP_DeleteInfo", p);
                        FL_LLDP_MibDeleteObjects(p, 0, false);
                    }
                    FG_LLDP_FreeRemoteSystemData(record);
                } else if (s.RxChanges == 1) {
                    FG_LLDP_DebugPrint(3, "%s: RxState[UpdateInfo] for Port(%d)\n", "FL_LLDP_UpdateInfo", p);
                    // The record now belongs to the table or has been freed, and the UPDATE_INFO
                    // pass does not use it.
                    FL_LLDP_MibUpdateObjects(p, record);
                    s.RxState = UPDATE_INFO;
                    break;
                } else {
                    stored_same = true;
                }
                if (stored_same) {
                    lldp_sem_guard g(lldp.DataLock);
                    // An unchanged LLDPDU extends the stored neighbour's life by its full TTL. The
                    // record is freed after this, since its TTL is read here.
                    if (lldp.MsapTable[p].AgeoutTimer) FE_TimerStart(lldp.MsapTable[p].AgeoutTimer, record->TTL * 1000);
                }
                if (stored_same) FG_LLDP_FreeRemoteSystemData(record);
                record = nullptr;
                FL_LLDP_RxWaitForFrame(p);
                return;
            }
            // UPDATE_INFO and DELETE_INFO end here: their work was done before the state was set,
            // so the port just returns to waiting.
            default: FL_LLDP_RxWaitForFrame(p); return;
        }
    }
}
