// The LLDPDU's TLV header and the basic TLVs: the writers that fill one
// port's information LLDPDU from the local data, and the readers that store
// a received TLV's value in a fresh remote record.
//
// Invariant: a writer never writes beyond the room it is given, and every
// room it demands keeps two bytes for the End TLV.
#include <cstring>

#include "core/cursor.h"
#include "protocols/lldp/lldp_internal.h"

namespace {

constexpr uint8_t kTlvChassis = 1, kTlvPort = 2, kTlvTtl = 3, kTlvPortDesc = 4, kTlvSysName = 5, kTlvSysDesc = 6,
                  kTlvSysCap = 7, kTlvManAddr = 8;
// An ID subtype is numbered separately for each TLV, so the same kind of ID, a MAC address, is 4
// in the chassis ID and 3 in the port ID.
constexpr uint8_t kChassisSubtypeMac = 4, kPortSubtypeMac = 3;

// Writes a TLV header of type and value length.
void put_header(frame_writer& w, uint8_t type, uint16_t length) {
    // The type takes the upper seven bits and the length the nine below them, its top bit sharing
    // the first byte. Type 4 with length 300 (0x12C) gives 0x09 0x2C.
    w.put_u8(uint8_t(type << 1 | (length >> 8 & 1)));
    w.put_u8(uint8_t(length));
}

// An ID TLV (chassis or port): type, subtype and the 6 MAC bytes.
int put_mac_id(uint8_t* pos, uint8_t type, uint8_t subtype, const uint8_t* mac) {
    // The size is fixed at 2 header bytes, 1 subtype and 6 MAC bytes, and the header's length of 7
    // leaves out the header itself. Room is not checked here: both callers refuse less than 11
    // first.
    frame_writer w(pos, 9);
    put_header(w, type, 7);
    w.put_u8(subtype);
    w.put_bytes(mac, 6);
    return 9;
}

// The three text TLVs differ in their source, type and texts.
struct text_tlv {
    uint8_t type;
    // Chooses the lookup: true reads the port's own data, false the data of the whole system,
    // where type then tells the name from the description.
    bool port_data;
    const char* fn;
    const char* not_found;
    const char* no_room;
    const char* empty;  // null: an empty text is left out silently
    const char* trace;
};

// Returns the bytes written, 0 when there is nothing to advertise, or -1 when the room is too
// small. In the last two cases nothing has been written at pos, so the caller can go on from the
// same place with the next TLV.
int set_text_tlv(const text_tlv& k, uint16_t p, uint8_t* pos, uint32_t room) {
    FG_LLDP_DebugPrint(3, k.trace, k.fn, p);
    LldpLocalSystemData sys{};
    LldpLocalPortData port{};
    const int rv = k.port_data ? FE_LLDP_GetLocalSystemPortData(p, &port) : FE_LLDP_GetLocalSystemData(&sys);
    if (rv != 0) {
        FG_LLDP_DebugPrint(1, k.not_found, k.fn, p);
        return 0;
    }
    const char* text = k.port_data ? port.PortDesc : k.type == kTlvSysName ? sys.SysName : sys.SysDesc;
    const size_t n = strnlen(text, LLDP_TEXT_LEN - 1);
    // The 4 are the TLV's header and the two bytes kept for the End TLV: a 10-character name takes
    // 12 bytes but needs a room of 14. The test comes before the one for an empty text, so even an
    // empty text reports -1 when fewer than 4 bytes are left.
    if (room < n + 4) {
        FG_LLDP_DebugPrint(1, k.no_room, k.fn, p);
        return -1;
    }
    if (n == 0) {
        if (k.empty) FG_LLDP_DebugPrint(1, k.empty, k.fn, p);
        return 0;
    }
    frame_writer w(pos, room);
    put_header(w, k.type, uint16_t(n));
    w.put_bytes(text, n);
    return int(n + 2);
}

constexpr text_tlv kPortDesc = {kTlvPortDesc, true, "FL_LLDP_SetPortDescTLV",
                                "%s: Failed to find Local Port Description for port(%d)\n",
                                "%s: Insufficient Length for Port Description TLV for port(%d)\n",
                                "%s: Port Description data not available for port(%d)\n",
                                "%s: Inserting Port Description TLV for port (%d)\n"};
constexpr text_tlv kSysName = {kTlvSysName, false, "FL_LLDP_SetSystemNameTLV",
                               "%s: Failed to find Local System Name for port (%d)\n",
                               "%s: Insufficient Length for System Name TLV for port (%d)\n", nullptr,
                               "%s: Inserting System Name TLV for port (%d)\n"};
constexpr text_tlv kSysDesc = {kTlvSysDesc, false, "FL_LLDP_SetSystemDescTLV",
                               "%s: Filed to find Local System Description for port (%d)\n",
                               "%s: Insufficient Length for System Description TLV for port (%d)\n",
                               "%s: System Description data not available for port(%d)\n",
                               "%s: Inserting System Description TLV for port (%d)\n"};

// These three give the shared writer the plain signature that the table in FG_LLDP_SetBasicTLV
// calls through.
int FL_LLDP_SetPortDescTLV(uint16_t p, uint8_t* pos, uint32_t room) { return set_text_tlv(kPortDesc, p, pos, room); }
int FL_LLDP_SetSystemNameTLV(uint16_t p, uint8_t* pos, uint32_t room) { return set_text_tlv(kSysName, p, pos, room); }
int FL_LLDP_SetSystemDescTLV(uint16_t p, uint8_t* pos, uint32_t room) { return set_text_tlv(kSysDesc, p, pos, room); }

int FL_LLDP_SetSystemCapTLV(uint16_t p, uint8_t* pos, uint32_t room) {
    FG_LLDP_DebugPrint(3, "%s: Inserting System Capabilities TLV for port (%d)\n", __func__, p);
    LldpLocalSystemData sys;
    if (FE_LLDP_GetLocalSystemData(&sys) != 0) {
        FG_LLDP_DebugPrint(1, "%s: Filed to find Local System Capabilities for port (%d)\n", __func__, p);
        return 0;
    }
    // The TLV takes 6 bytes, a header and two 16-bit capability maps; the other 2 are the End
    // TLV's.
    if (room < 8) {
        FG_LLDP_DebugPrint(1, "%s: Insufficient Length for System Capabilities TLV for port (%d)\n", __func__, p);
        return -1;
    }
    frame_writer w(pos, room);
    put_header(w, kTlvSysCap, 4);
    w.put_be16(sys.SysCapSupported);
    w.put_be16(sys.SysCapEnabled);
    return 6;
}

// Writes one TLV for each local address that can be looked up and fits, and returns their total
// size. It has no negative result, which its caller relies on: the value is subtracted from an
// unsigned room.
int FL_LLDP_SetManAddrTLV(uint16_t p, uint8_t* pos, uint32_t room) {
    FG_LLDP_DebugPrint(3, "%s: Inserting Management Address TLV for port (%d)\n", __func__, p);
    uint16_t count = 0;
    if (FE_LLDP_GetLocalManagementAddressCount(p, &count) != 0) {
        FG_LLDP_DebugPrint(1, "%s: Failed to construct Management Address TLV for port (%d)\n", __func__, p);
        return 0;
    }
    uint32_t written = 0;
    for (uint16_t i = 0; i < count; ++i) {
        LldpManAddrInfo info{};
        uint8_t subtype = 0;
        uint8_t addr[32] = {};
        // The index yields a subtype and address, and these in turn are the key for the interface
        // and OID details. When either lookup fails only this address is left out, and the loop
        // goes on.
        if (FE_LLDP_GetLocalManagementAddressType(p, i, &subtype, addr) != 0 ||
            FE_LLDP_GetLocalManagementAddress(p, subtype, addr, &info) != 0) {
            FG_LLDP_DebugPrint(1, "%s: Failed to construct Management Address(%d) TLV\n", __func__, i);
            continue;
        }
        // The address length on the wire counts the subtype byte too, so an IPv4 address has l = 5
        // and only l - 1 = 4 address bytes are copied below.
        const uint32_t l = info.AddrStrLen, o = info.OidLen;
        // Besides address and OID the TLV has 9 fixed bytes: header 2, address length 1, interface
        // subtype 1, interface number 4 and OID length 1. With the End TLV's 2 that makes 11, so
        // an IPv4 address without an OID writes 14 bytes and needs 16. An entry that fails this
        // test ends the list, and the TLVs already written stand.
        if (l < 1 || l > sizeof addr || o > LLDP_OID_LEN || written + l + o + 11 > room) break;
        frame_writer w(pos + written, room - written);
        put_header(w, kTlvManAddr, uint16_t(l + o + 7));
        w.put_u8(uint8_t(l));
        w.put_u8(subtype);
        w.put_bytes(addr, l - 1);
        w.put_u8(uint8_t(info.IfSubtype));
        w.put_be32(info.IfNumber);
        w.put_u8(uint8_t(o));
        w.put_bytes(info.Oid, o);
        written += l + o + 9;
    }
    return int(written);
}

}  // namespace

// The chassis ID is mandatory and comes first in an LLDPDU, so a failed lookup is -1 here, not the
// 0 of the optional writers, and the PDU builder gives up the whole PDU.
int FG_LLDP_SetChassisIDTLV(uint16_t p, uint8_t* pos, uint32_t room) {
    FG_LLDP_DebugPrint(3, "%s: Inserting Chasis ID TLV for port (%d)\n", __func__, p);
    if (room < 11) {
        FG_LLDP_DebugPrint(1, "%s: Insufficient Length for Chasis ID TLV for port(%d)\n", __func__, p);
        return -1;
    }
    LldpLocalSystemData sys;
    if (FE_LLDP_GetLocalSystemData(&sys) != 0) {
        FG_LLDP_DebugPrint(1, "%s: Unable to insert Chassis ID TLV for port(%d)\n", __func__, p);
        return -1;
    }
    return put_mac_id(pos, kTlvChassis, kChassisSubtypeMac, sys.ChassisId);
}

int FG_LLDP_SetPortIDTLV(uint16_t p, uint8_t* pos, uint32_t room) {
    FG_LLDP_DebugPrint(3, "%s: Inserting Port ID TLV for port(%d)\n", __func__, p);
    if (room < 11) {
        FG_LLDP_DebugPrint(1, "%s: Insufficient Length for Port ID TLV for port(%d)\n", __func__, p);
        return -1;
    }
    // Clears all the room from pos on, not just this TLV's 9 bytes, so this writer has to run
    // before those whose TLVs follow it.
    std::memset(pos, 0, room);
    LldpLocalPortData port;
    if (FE_LLDP_GetLocalSystemPortData(p, &port) != 0) {
        FG_LLDP_DebugPrint(1, "%s: Unable to Insert Port ID TLV for port(%d)\n", __func__, p);
        return -1;
    }
    return put_mac_id(pos, kTlvPort, kPortSubtypeMac, port.PortId);
}

// A shutdown of 1 gives a TTL of 0, which tells neighbours to drop what they hold about this port.
// Any other value gives the normal lifetime.
int FG_LLDP_SetTtlTLV(uint16_t p, uint8_t* pos, uint32_t room, uint32_t shutdown) {
    FG_LLDP_DebugPrint(3, "%s: Inserting TTL TLV for port(%d)\n", __func__, p);
    if (room < 6) {
        FG_LLDP_DebugPrint(1, "%s: Insufficient Length for TTL TLV for port(%d)\n", __func__, p);
        return -1;
    }
    uint32_t ttl = 0;
    if (shutdown != 1) {
        lldp_sem_guard g(lldp.DataLock);
        // Interval times multiplier, in seconds: 30 and 4 give 120. The product is formed in 32
        // bits and then capped, because the TLV's field has 16 and a larger value would wrap to a
        // short lifetime.
        ttl = uint32_t(lldp.MsgTxInterval) * lldp.MsgTxHoldMultiplier;
        if (ttl > 65535) ttl = 65535;
    }
    frame_writer w(pos, room);
    put_header(w, kTlvTtl, 2);
    w.put_be16(uint16_t(ttl));
    return 4;
}

int FG_LLDP_SetEndTLV(uint16_t p, uint8_t* pos, uint32_t room) {
    FG_LLDP_DebugPrint(3, "%s: Inserting END TLV for port (%d)\n ", __func__, p);
    if (room < 2) {
        FG_LLDP_DebugPrint(1, "%s: Invalid END TLV for port (%d)\n", __func__, p);
        return -1;
    }
    // Type 0 and length 0 make the whole TLV two zero bytes.
    pos[0] = 0;
    pos[1] = 0;
    return 2;
}

// Adds the optional TLVs that the port's configuration selects and returns their total size. A TLV
// that fails is reported and left out, so the LLDPDU still goes out with the others; this function
// itself returns no error.
int FG_LLDP_SetBasicTLV(uint16_t p, uint8_t* pos, uint32_t room) {
    FG_LLDP_DebugPrint(3, "%s: Inserting Basic TLV for port (%d)\n", __func__, p);
    uint8_t mask;
    bool man_addr;
    {
        // Both settings are copied under one hold of the lock, so they belong together, and the
        // lock is released before the writers run.
        lldp_sem_guard g(lldp.DataLock);
        mask = lldp.PortConfig[p].TxTLVs;
        man_addr = FG_LLDP_BitmapTest(lldp.TxEnablePorts, p) != 0;
    }
    static constexpr struct {
        int (*write)(uint16_t, uint8_t*, uint32_t);
        const char* failed;
    } writers[] = {
        {FL_LLDP_SetPortDescTLV, "%s: Could not insert Port Description TLV for port (%d)\n"},
        {FL_LLDP_SetSystemNameTLV, "%s: Could not insert System Name TLV for port (%d)\n"},
        {FL_LLDP_SetSystemDescTLV, "%s: Could not insert System Description TLV for port (%d)\n"},
        {FL_LLDP_SetSystemCapTLV, "%s: Could not insert System Capabilities TLV for port (%d)\n"},
    };
    // The position in this table is the bit number in TxTLVs, so the order of the entries must not
    // change: a mask of 0x05 sends the port description and the system description.
    const uint32_t entry_room = room;
    for (size_t bit = 0; bit < std::size(writers); ++bit) {
        if (!(mask & 1u << bit)) continue;
        const int n = writers[bit].write(p, pos, room);
        if (n < 0) {
            FG_LLDP_DebugPrint(1, writers[bit].failed, __func__, p);
            continue;
        }
        pos += n;
        room -= uint32_t(n);
    }
    // Management addresses have no bit in the mask; the port's bit in TxEnablePorts selects them.
    // pos is not moved on, as nothing more is written here.
    if (man_addr) room -= uint32_t(FL_LLDP_SetManAddrTLV(p, pos, room));
    return int(entry_room - room);
}

// ---------------------------------------------------------------- readers

int FG_LLDP_GetTLV(const uint8_t* tlv, int32_t left, uint8_t* type, uint16_t* length, const uint8_t** value) {
    FG_LLDP_DebugPrint(3, "%s: Extracting TLV Info\n", __func__);
    // Also catches a negative count, which would turn into a huge size in the cast below.
    if (left < 2) {
        FG_LLDP_DebugPrint(LLDP_FRAME_DIAG, "%s: TLV Length is very smaller than the expected\n", __func__);
        return 0;
    }
    frame_reader r(tlv, size_t(left));
    const uint8_t b0 = r.get_u8();
    const uint8_t b1 = r.get_u8();
    *type = b0 >> 1;
    *length = uint16_t((b0 & 1) << 8 | b1);
    *value = tlv + 2;
    // The outputs are already set when this fails, so a caller may use them only after a result of
    // 1.
    if (!r.skip(*length)) {
        FG_LLDP_DebugPrint(LLDP_FRAME_DIAG, "%s: Invalid TLV Info\n", __func__);
        return 0;
    }
    return 1;
}

namespace {

// Subtype and ID of a chassis or port ID TLV; false when its length is
// outside 2-256.
bool get_id(const uint8_t* v, uint32_t len, uint8_t* subtype, uint8_t* id) {
    // One subtype byte and an ID of 1 to 255 bytes; id must have space for 255.
    if (len < 2 || len > 256) return false;
    frame_reader r(v, len);
    *subtype = r.get_u8();
    r.get_bytes(id, len - 1);
    return r.ok();
}

// The record's basic set, made on demand; null (discarded set) on failure.
LldpBasicSet* basic_set(LldpRemoteSystemData* r, uint32_t* discarded, const char* fn);

}  // namespace

int FG_LLDP_GetChassisIDTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len) {
    FG_LLDP_DebugPrint(3, "%s: Extracting Chasis ID TLV\n ", __func__);
    if (!get_id(v, len, &r->ChassisIdSubtype, r->ChassisId)) {
        FG_LLDP_DebugPrint(LLDP_FRAME_DIAG, "%s: Invalid Chasis ID TLV\n ", __func__);
        return 0;
    }
    return 1;
}

int FG_LLDP_GetPortIDTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len) {
    FG_LLDP_DebugPrint(3, "%s: Extracting Port ID TLV\n", __func__);
    if (!get_id(v, len, &r->PortIdSubtype, r->PortId)) {
        FG_LLDP_DebugPrint(LLDP_FRAME_DIAG, "%s: Invalid Port ID TLV\n", __func__);
        return 0;
    }
    return 1;
}

int FG_LLDP_GetTtlTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len) {
    FG_LLDP_DebugPrint(3, "%s: Extracting TTL TLV\n", __func__);
    // Only the first two bytes of the value are read, and a longer value is accepted. The record's
    // TTL is changed only once the read has succeeded.
    frame_reader rd(v, len);
    const uint16_t ttl = rd.get_be16();
    if (!rd.ok()) {
        FG_LLDP_DebugPrint(LLDP_FRAME_DIAG, "%s: Invalid TTL TLV\n", __func__);
        return 0;
    }
    r->TTL = ttl;
    return 1;
}

namespace {

LldpBasicSet* basic_set(LldpRemoteSystemData* r, uint32_t* discarded, const char* fn) {
    // The first optional TLV that needs the set makes it, and later ones of the same record share
    // it.
    if (r->BasicInfo) return r->BasicInfo;
    auto* b = static_cast<LldpBasicSet*>(FG_LLDP_Alloc(sizeof(LldpBasicSet)));
    if (b == nullptr) {
        FG_LLDP_DebugPrint(1, "%s: Memory Allocation Failed\n", fn);
        *discarded = 1;
        return nullptr;
    }
    std::memset(b, 0, sizeof *b);
    if (FG_LLDP_ListInit(&b->ManAddrs, FL_LLDP_FreeManAddr, nullptr, nullptr, FG_LLDP_Alloc, FG_LLDP_Free,
                         FL_LLDP_CompareManAddr, LLDP_LIST_DESCENDING) != 0) {
        FG_LLDP_DebugPrint(1, "%s: Management Address List Initialization failed\n", fn);
        FG_LLDP_Free(b);
        *discarded = 1;
        return nullptr;
    }
    // Attached only when its list is ready, so a failure leaves the record without a set instead
    // of with a half-made one, and the next TLV tries again.
    r->BasicInfo = b;
    return b;
}

// A text TLV into the field chosen by `field`.
int get_text(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded,
             char (LldpBasicSet::*field)[LLDP_TEXT_LEN], const char* fn, const char* trace, const char* invalid) {
    FG_LLDP_DebugPrint(3, trace, fn);
    *discarded = 0;
    // The 9-bit length can reach 511, so the limit must be tested before the copy into the fixed
    // field.
    if (len > 255) {
        FG_LLDP_DebugPrint(LLDP_FRAME_DIAG, invalid, fn);
        return 0;
    }
    LldpBasicSet* b = basic_set(r, discarded, fn);
    if (b == nullptr) return 1;
    frame_reader rd(v, len);
    char* out = b->*field;
    rd.get_bytes(out, len);
    // The text on the wire has no terminator. A length of 0 is valid and stores an empty text.
    out[len] = '\0';
    return 1;
}

}  // namespace

int FG_LLDP_GetPortDescTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded) {
    return get_text(r, v, len, discarded, &LldpBasicSet::PortDesc, __func__, "%s: Extracting Port Description TLV\n",
                    "%s: Invalid Port Description TLV\n");
}

int FG_LLDP_GetSystemNameTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded) {
    return get_text(r, v, len, discarded, &LldpBasicSet::SysName, __func__, "%s: Extracting System Name TLV\n",
                    "%s: Invalid System Name TLV\n");
}

int FG_LLDP_GetSystemDescTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded) {
    return get_text(r, v, len, discarded, &LldpBasicSet::SysDesc, __func__,
                    "%s: Extracting System Description TLV\n", "%s: Invalid System Description TLV\n");
}

int FG_LLDP_GetSystemCapTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded) {
    FG_LLDP_DebugPrint(3, "%s: Extracting System Capabilities TLV\n", __func__);
    *discarded = 0;
    if (len != 4) {
        FG_LLDP_DebugPrint(LLDP_FRAME_DIAG, "%s: Invalid System Capabilities TLV\n", __func__);
        return 0;
    }
    LldpBasicSet* b = basic_set(r, discarded, __func__);
    if (b == nullptr) return 1;
    frame_reader rd(v, len);
    b->SysCapSupported = rd.get_be16();
    b->SysCapEnabled = rd.get_be16();
    return 1;
}

int FG_LLDP_GetManAddrTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded) {
    FG_LLDP_DebugPrint(3, "%s: Extracting Management Address TLV\n", __func__);
    *discarded = 0;
    frame_reader rd(v, len);
    const uint32_t l = rd.get_u8();
    // Apart from the l bytes of subtype and address there are 7 fixed bytes: two lengths, the
    // interface subtype and the 4-byte interface number. The smallest value is thus 2 + 7 = 9
    // bytes, and the largest, with a 128-byte OID, 32 + 128 + 7 = 167.
    bool valid = len >= 9 && len <= 167 && l >= 2 && l <= 32 && l + 7 <= len;
    uint32_t o = 0;
    if (valid) {
        // A copy of the reader looks ahead to the OID length, so rd stays at the subtype for the
        // real read. The skip covers l bytes, the interface subtype and its number: with l = 5 it
        // passes 10 bytes and reads the one at offset 11.
        frame_reader at = rd;
        at.skip(l + 5);
        o = at.get_u8();
        valid = at.ok() && o <= LLDP_OID_LEN && l + o + 7 <= len;
    }
    if (!valid) {
        FG_LLDP_DebugPrint(LLDP_FRAME_DIAG, "%s: Invalid Management Address TLV\n", __func__);
        return 0;
    }
    LldpBasicSet* b = basic_set(r, discarded, __func__);
    if (b == nullptr) return 1;
    auto* e = static_cast<LldpManAddr*>(FG_LLDP_Alloc(sizeof(LldpManAddr)));
    LldpOid* oid = nullptr;
    // Both blocks are obtained before anything is filled in, so a failure here has at most the
    // bare entry to release.
    if (e && o > 0) oid = static_cast<LldpOid*>(FG_LLDP_Alloc(sizeof(LldpOid)));
    if (e == nullptr || (o > 0 && oid == nullptr)) {
        if (e) FG_LLDP_Free(e);
        FG_LLDP_DebugPrint(1, "%s: Memory Allocation Failed\n", __func__);
        *discarded = 1;
        return 1;
    }
    std::memset(e, 0, sizeof *e);
    e->AddrLen = uint8_t(l);
    e->AddrSubtype = rd.get_u8();
    rd.get_bytes(e->Addr, l - 1);
    e->IfSubtype = rd.get_u8();
    e->IfNumber = rd.get_be32();
    // The OID length, already read and checked through the copy.
    rd.skip(1);
    if (oid) {
        std::memset(oid, 0, sizeof *oid);
        oid->OidLen = uint8_t(o);
        rd.get_bytes(oid->Oid, o);
        e->Oid = oid;
    }
    // An entry that compares equal is removed first, so an address repeated in the frame is held
    // once, with the details that came last. The new entry serves as the search key.
    FG_LLDP_ListDelete(&b->ManAddrs, e);
    if (FG_LLDP_ListInsert(&b->ManAddrs, e, e) != 0) {
        // The entry may hold its OID by now, so it goes through the list's own free function, not
        // a plain FG_LLDP_Free.
        FL_LLDP_FreeManAddr(e);
        FG_LLDP_DebugPrint(1, "%s: Failed to Insert Node\n", __func__);
        *discarded = 1;
    }
    return 1;
}
