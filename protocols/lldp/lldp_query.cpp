// What the neighbours sent: the statistics, the ports with a neighbour, the
// parts of a neighbour's record copied out for the caller, and the two
// change callbacks. Each neighbour query copies under DataLock, so a record
// is never read while the event thread replaces it.
#include <cstring>

#include "protocols/lldp/lldp_internal.h"

namespace {

// The refusal texts of the three families of neighbour queries; the
// bad-port text also serves an MSAP index other than 0 and is given the
// port and the index.
constexpr lldp_refusals kPortTexts = {"%s: 802.1AB not Started for port (%d)\n", "%s: Invalid Parameter passed\n",
                                           "%s: Invalid parameter passed for port (%d)\n"};
// These tables are filled by position: not started, bad port or index, bad pointer. Only the
// bad-port call passes an MSAP index after the port, so this second text may hold two %d, while a
// not-started or bad-pointer text may hold one at most.
constexpr lldp_refusals kDot3Texts = {"%s: 802.1AB not Started for port (%d)\n",
                                           "%s: Invalid Parameter passed for port (%d) for MSAP Index (%d)\n",
                                           "%s: Invalid parameter passed for port (%d)\n"};
// These texts name no port although with_neighbour still passes it. Printf-style formatting
// ignores surplus arguments, so a text may use fewer values than it is given, but never more.
constexpr lldp_refusals kPlainTexts = {"%s: 802.1AB not Started\n", "%s: Invalid Parameter passed\n",
                                            "%s: Invalid parameter passed\n"};

// A query's view of the neighbour: its record and entry.
struct neighbour {
    // Both members are references into the table and the record hanging from it, so they hold good
    // only while DataLock is held. A `copy` callback must take what it needs by value and keep no
    // pointer from here.
    const LldpMsapSlot& slot;
    LldpRemoteSystemData& data;
};

// The common course: checks, DataLock, the neighbour (not older than a
// non-zero mark), then `copy`, which answers 0 or -7 (a missing part).
template <class F>
int with_neighbour(const char* fn, const char* trace, const lldp_refusals& t, uint32_t mark, uint16_t p,
                   int32_t msap, bool pointers_given, F&& copy, const char* missing = nullptr,
                   const char* older = nullptr) {
    // The optional arguments `missing` and `older` are printed only when given; without them a
    // query with no usable neighbour returns -7 silently. The trace always gets the port, whether
    // or not its text shows it.
    FG_LLDP_DebugPrint(3, trace, fn, p);
    // Declared before the DataLock guard, so it is destroyed after it: locals go in reverse order,
    // and DataLock is released first on every return below.
    lldp_api_guard api;
    if (lldp.Started.load() != 1) {
        FG_LLDP_DebugPrint(2, t.not_started, fn, p);
        return -17;
    }
    // This must come before MsapTable is indexed, since p is the index. Each port has one slot, so
    // 0 is the one MSAP index accepted.
    if (p >= lldp.NumPorts || msap != 0) {
        FG_LLDP_DebugPrint(2, t.bad_port, fn, p, msap);
        return -4;
    }
    // The caller folds all its pointer tests into this one flag, so `copy` can write through its
    // out pointers without testing them again.
    if (!pointers_given) {
        FG_LLDP_DebugPrint(2, t.bad_pointer, fn, p);
        return -4;
    }
    // Held until the function returns, so `copy` runs entirely under it. A callback must therefore
    // not call another query of this document, which would try to take DataLock a second time.
    lldp_sem_guard g(lldp.DataLock);
    const LldpMsapSlot& slot = lldp.MsapTable[p];
    // A null record means the port has no neighbour at present. It is tested before TimeMark, so a
    // time left in an empty slot is not considered.
    if (slot.RemoteData == nullptr) {
        if (missing) FG_LLDP_DebugPrint(2, missing, fn, p, msap);
        return -7;
    }
    // An equal time passes: with TimeMark 40, mark 40 is answered and mark 41 gives -7. The port
    // listings below compare with a strict greater-than, so mark 40 would not list that port. Mark
    // 0 turns the test off.
    if (mark != 0 && slot.TimeMark < mark) {
        if (older) FG_LLDP_DebugPrint(2, older, fn, p, msap);
        return -7;
    }
    // The result of `copy` is returned unchanged, so a callback may also refuse with a code of its
    // own, as the unknown TLV query does with -4.
    return copy(neighbour{slot, *slot.RemoteData});
}

// The n-th entry of a list, or null.
template <class T>
T* nth(LldpList* l, int n) {
    // The list hands out untyped pointers and the cast is unchecked, so T must be the type stored
    // in that list. The entry still belongs to the record, so the pointer may be used only under
    // DataLock.
    void* data = nullptr;
    return FG_LLDP_ListGetNth(l, n, nullptr, &data) == 0 ? static_cast<T*>(data) : nullptr;
}

// The IEEE 802.1 set when it holds the flag, or null.
Lldp8021Set* dot1(const neighbour& nb, uint32_t flag) {
    // The flag tells whether the neighbour sent that part. The callers use 1 for the PVID, 2 for
    // the PPVIDs, 4 for the VLAN names and 8 for the protocols, so a set can exist and still
    // answer null for one of them.
    return nb.data.Dot1Info && (nb.data.Dot1Info->Flags & flag) ? nb.data.Dot1Info : nullptr;
}

// The LLDP-MED set when it holds one of the flags, or null.
LldpMedSet* med(const neighbour& nb, uint8_t flags) {
    // One matching bit is enough. With the mask 0xF0, a set whose Flags are 0x10 is returned
    // although the other three bits of the mask are clear.
    return nb.data.MedInfo && (nb.data.MedInfo->Flags & flags) ? nb.data.MedInfo : nullptr;
}

// Both buffers must hold LLDP_INV_LEN bytes. The last byte is overwritten with the terminator, so
// at most LLDP_INV_LEN - 1 characters survive and the result is terminated even when the source
// fills its array.
void copy_text(char* out, const uint8_t* in) {
    std::memcpy(out, in, LLDP_INV_LEN);
    out[LLDP_INV_LEN - 1] = '\0';
}

// A count of list entries, when the part `list` names exists.
int count_of(LldpList* list, uint16_t* count) {
    // A missing part and an empty list differ: null gives -7 and leaves *count alone, while an
    // existing list without entries gives 0 with *count set to 0.
    if (list == nullptr) return -7;
    *count = uint16_t(FG_LLDP_ListCount(list));
    return 0;
}

}  // namespace

// The whole structure is copied under one hold of DataLock, so the counters belong together. The
// -1 stands in for a port, since this refusal check is not about one.
int FE_LLDP_GetRemoteTableStats(LldpRemTableStats* out) {
    FG_LLDP_DebugPrint(3, "%s: Getting Remote Systems Statistics\n", __func__);
    lldp_api_guard api;
    if (const int rv = lldp_refuse(LLDP_REFUSE_GLOBAL, __func__, -1, out != nullptr)) return rv;
    lldp_sem_guard g(lldp.DataLock);
    *out = lldp.RemTableStats;
    return 0;
}

int FE_LLDP_GetPortStats(uint16_t p, uint32_t* tx, LldpRxStats* rx) {
    FG_LLDP_DebugPrint(3, "%s: Getting Local Port Tx and Rx Statistics for port (%d)\n", __func__, p);
    lldp_api_guard api;
    // Either pointer may be null when the caller wants just one set of counters; the call is
    // refused only when both are. The check also has to precede the use of p as an index into both
    // arrays.
    if (const int rv = lldp_refuse(LLDP_REFUSE_PORT, __func__, p, tx || rx)) return rv;
    lldp_sem_guard g(lldp.DataLock);
    if (tx) *tx = lldp.TxFrames[p];
    if (rx) *rx = lldp.RxStats[p];
    return 0;
}

// Fills a map of the ports that have a neighbour, or, with a non-zero mark, of those whose entry
// changed after it. A caller can then query the listed ports one by one with MSAP index 0.
int FE_LLDP_GetMSAPPorts(uint32_t mark, uint8_t ports[16]) {
    FG_LLDP_DebugPrint(3, "%s: Getting MSAP Entry \n", __func__);
    lldp_api_guard api;
    if (const int rv = lldp_refuse(LLDP_REFUSE_GLOBAL, __func__, -1, ports != nullptr)) return rv;
    // Cleared only after the refusals, so a refused call leaves the map as it was. BitmapSet only
    // adds bits, so without this the caller's old bits would stay in the result.
    std::memset(ports, 0, 16);
    lldp_sem_guard g(lldp.DataLock);
    // The map has 16 bytes of 8 bits, hence room for ports 0 to 127. The second bound keeps the
    // writes inside it whatever NumPorts is.
    for (uint32_t p = 0; p < lldp.NumPorts && p < 128; ++p) {
        const LldpMsapSlot& s = lldp.MsapTable[p];
        if (s.RemoteData && (mark == 0 || s.TimeMark > mark)) FG_LLDP_BitmapSet(ports, uint16_t(p));
    }
    return 0;
}

// Adds the bit of one port to the caller's map. Unlike FE_LLDP_GetMSAPPorts it clears nothing, so
// a caller can gather several ports in one map, must clear the map beforehand, and sees no change
// when the port does not qualify. The map must be large enough for bit p.
int FE_LLDP_GetMSAPEntries(uint32_t mark, uint16_t p, uint8_t* set) {
    FG_LLDP_DebugPrint(3, "%s: Getting List of Ports with Latest MSAP Entries for port (%d)\n", __func__, p);
    lldp_api_guard api;
    if (const int rv = lldp_refuse(LLDP_REFUSE_PORT, __func__, p, set != nullptr)) return rv;
    lldp_sem_guard g(lldp.DataLock);
    const LldpMsapSlot& s = lldp.MsapTable[p];
    if (s.RemoteData && (mark == 0 || s.TimeMark > mark)) FG_LLDP_BitmapSet(set, p);
    return 0;
}

int FE_LLDP_GetMSAPSystemData(uint32_t mark, uint16_t p, int32_t msap, LldpMsapSystemData* out) {
    return with_neighbour(
        __func__, "%s: Getting Remote Systems MSAP Data for port (%d)\n", kPortTexts, mark, p, msap, out != nullptr,
        [&](const neighbour& nb) {
            // Zeroing first covers a neighbour without a basic set: the call still returns 0, with
            // the identifiers and TTL filled in and the descriptions and capabilities zero. It
            // happens inside the callback, so a failed call leaves *out untouched.
            std::memset(out, 0, sizeof *out);
            const LldpRemoteSystemData& r = nb.data;
            out->ChassisIdSubtype = r.ChassisIdSubtype;
            // The sizes here and below come from the destination, so each array in the record must
            // be at least as long as its counterpart in LldpMsapSystemData.
            std::memcpy(out->ChassisId, r.ChassisId, sizeof out->ChassisId);
            out->PortIdSubtype = r.PortIdSubtype;
            std::memcpy(out->PortId, r.PortId, sizeof out->PortId);
            out->TTL = r.TTL;
            if (const LldpBasicSet* b = r.BasicInfo) {
                std::memcpy(out->PortDesc, b->PortDesc, sizeof out->PortDesc);
                std::memcpy(out->SysName, b->SysName, sizeof out->SysName);
                std::memcpy(out->SysDesc, b->SysDesc, sizeof out->SysDesc);
                out->SysCapSupported = b->SysCapSupported;
                out->SysCapEnabled = b->SysCapEnabled;
            }
            return 0;
        },
        "%s: No MSAP info available for port (%d)\n", "%s: No MSAP info available after specified timestamp for port (%d)\n");
}

int FE_LLDP_GetMSAPManagementAddressCount(uint32_t mark, uint16_t p, int32_t msap, uint16_t* count) {
    return with_neighbour(__func__, "%s: Getting Management Address for given MSAP for port (%d)\n", kPortTexts, mark,
                          p, msap, count != nullptr, [&](const neighbour& nb) {
                              // The list is a member of the basic set, so its address may be
                              // formed only when the set exists; otherwise null is passed on and
                              // count_of answers -7.
                              return count_of(nb.data.BasicInfo ? &nb.data.BasicInfo->ManAddrs : nullptr, count);
                          });
}

int FE_LLDP_GetMSAPManagementAddress(uint32_t mark, uint16_t p, int32_t msap, uint32_t n, uint8_t* subtype,
                                     uint8_t address[31], LldpManAddrInfo* info) {
    return with_neighbour(__func__, "%s: Getting Management Address for given MSAP for port (%d)\n", kPortTexts, mark,
                          p, msap, subtype && address && info, [&](const neighbour& nb) {
                              // Both lookups come before the first write, so an absent set or
                              // entry gives -7 with all three outputs unchanged.
                              if (nb.data.BasicInfo == nullptr) return -7;
                              const auto* e = nth<LldpManAddr>(&nb.data.BasicInfo->ManAddrs, int(n));
                              if (e == nullptr) return -7;
                              *subtype = e->AddrSubtype;
                              // The full 31 bytes are copied whatever the address length. The
                              // caller learns from AddrStrLen how much of the buffer counts.
                              std::memcpy(address, e->Addr, 31);
                              *info = LldpManAddrInfo{};
                              info->AddrStrLen = e->AddrLen;
                              info->IfNumber = e->IfNumber;
                              info->IfSubtype = e->IfSubtype;
                              // The object identifier is optional. Without one, OidLen and Oid
                              // keep the values from the fresh LldpManAddrInfo above, not
                              // something left by an earlier call.
                              if (e->Oid) {
                                  info->OidLen = e->Oid->OidLen;
                                  std::memcpy(info->Oid, e->Oid->Oid, LLDP_OID_LEN);
                              }
                              return 0;
                          });
}

int FE_LLDP_GetMSAPUnknownTLVCount(uint32_t mark, uint16_t p, int32_t msap, uint16_t* count) {
    return with_neighbour(__func__, "%s: Getting Unknown TLV Info for given MSAP for port (%d)\n", kPortTexts, mark, p,
                          msap, count != nullptr,
                          [&](const neighbour& nb) { return count_of(&nb.data.UnknownTLVs, count); });
}

// On entry *length is the size of the value buffer, and on success it becomes the length of the
// TLV's value. A caller that loops over entries must therefore set it again before each call.
int FE_LLDP_GetMSAPUnknownTLV(uint32_t mark, uint16_t p, int32_t msap, uint32_t n, uint8_t* type, uint8_t* value,
                              uint16_t* length) {
    // The && chain reads *length only once all three pointers are known to be non-null. Requiring
    // at least 2 keeps the subtraction below from going negative; a smaller size is refused as a
    // bad pointer would be.
    const bool given = type && value && length && *length >= 2;
    return with_neighbour(__func__, "%s: Getting Unknown TLV Info for given MSAP for port (%d)\n", kPortTexts, mark, p,
                          msap, given, [&](const neighbour& nb) {
                              const auto* e = nth<LldpUnknownTLV>(&nb.data.UnknownTLVs, int(n));
                              if (e == nullptr) return -7;
                              // The value must be shorter than the buffer size less 2. A size of
                              // 10 admits values up to 7 bytes, a size of 3 admits just an empty
                              // one, and a size of 2 admits none. On refusal *length keeps the
                              // caller's size.
                              if (e->Length >= *length - 2) {
                                  // The name is spelled out because __func__ inside a lambda names
                                  // its call operator, not the enclosing query.
                                  FG_LLDP_DebugPrint(2, "%s: Invalid parameter passed for port (%d)\n",
                                                     "FE_LLDP_GetMSAPUnknownTLV", p);
                                  return -4;
                              }
                              // An empty value skips the copy, as memcpy requires valid pointers
                              // even for zero bytes. The buffer is then unchanged, and *length of
                              // 0 tells the caller so.
                              if (e->Length) std::memcpy(value, e->Value, e->Length);
                              *length = e->Length;
                              *type = e->Type;
                              return 0;
                          });
}

int FE_LLDP_GetMSAP8021PVID(uint32_t mark, uint16_t p, int32_t msap, uint16_t* pvid) {
    return with_neighbour(__func__, "%s: Getting 802.1 MSAP PVID for port (%d)\n", kPortTexts, mark, p, msap,
                          pvid != nullptr, [&](const neighbour& nb) {
                              // A PVID is a single value, so the flag alone says whether it was
                              // sent. Without it the answer is -7, whatever the field holds.
                              const Lldp8021Set* s = dot1(nb, 1);
                              if (s == nullptr) return -7;
                              *pvid = s->Pvid;
                              return 0;
                          });
}

int FE_LLDP_GetMSAP8021PPVID(uint32_t mark, uint16_t p, int32_t msap, uint16_t* count) {
    return with_neighbour(__func__, "%s: Getting 802.1 MSAP PPVID for port (%d)\n", kPlainTexts, mark, p, msap,
                          count != nullptr, [&](const neighbour& nb) {
                              Lldp8021Set* s = dot1(nb, 2);
                              return count_of(s ? &s->Ppvids : nullptr, count);
                          });
}

// The two flags come back as masked bits, not as 0 or 1: an entry with Flags 6 yields *supported 2
// and *enabled 4, and one with Flags 2 yields 2 and 0. Callers should test for non-zero.
int FE_LLDP_GetMSAP8021PPVIDData(uint32_t mark, uint16_t p, int32_t msap, uint16_t n, uint16_t* ppvid,
                                 uint32_t* supported, uint32_t* enabled) {
    return with_neighbour(__func__, "%s: Getting 802.1 MSAP PPVID Data for port (%d)\n", kPlainTexts, mark, p, msap,
                          ppvid && supported && enabled, [&](const neighbour& nb) {
                              Lldp8021Set* s = dot1(nb, 2);
                              const auto* e = s ? nth<LldpPpvid>(&s->Ppvids, n) : nullptr;
                              if (e == nullptr) return -7;
                              *ppvid = e->Ppvid;
                              *supported = e->Flags & 2;
                              *enabled = e->Flags & 4;
                              return 0;
                          });
}

int FE_LLDP_GetMSAP8021Vlans(uint32_t mark, uint16_t p, int32_t msap, uint16_t* count) {
    return with_neighbour(__func__, "%s: Getting 802.1 MSAP for VLANs for port (%d)\n", kPlainTexts, mark, p, msap,
                          count != nullptr, [&](const neighbour& nb) {
                              Lldp8021Set* s = dot1(nb, 4);
                              return count_of(s ? &s->VlanNames : nullptr, count);
                          });
}

// The name buffer must be one byte larger than the Name array of LldpVlanName, because the
// terminator is written after the full array.
int FE_LLDP_GetMSAP8021VlanData(uint32_t mark, uint16_t p, int32_t msap, uint16_t n, uint16_t* vid, char* name) {
    return with_neighbour(__func__, "%s: Getting 802.1 MSAP Vlan Name for port (%d)\n", kPlainTexts, mark, p, msap,
                          vid && name, [&](const neighbour& nb) {
                              Lldp8021Set* s = dot1(nb, 4);
                              const auto* e = s ? nth<LldpVlanName>(&s->VlanNames, n) : nullptr;
                              if (e == nullptr) return -7;
                              *vid = e->Vid;
                              std::memcpy(name, e->Name, sizeof e->Name);
                              // The stored name may fill its whole array with no terminator, so
                              // one is added just past it.
                              name[sizeof e->Name] = '\0';
                              return 0;
                          });
}

int FE_LLDP_GetMSAP8021NumOfProtocols(uint32_t mark, uint16_t p, int32_t msap, uint16_t* count) {
    return with_neighbour(__func__, "%s: Getting Number of Protocols reported by Remote System for port (%d)\n",
                          kPlainTexts, mark, p, msap, count != nullptr, [&](const neighbour& nb) {
                              Lldp8021Set* s = dot1(nb, 8);
                              return count_of(s ? &s->Protocols : nullptr, count);
                          });
}

// The entry is found by its place in the list, not by a protocol number, so n runs over the
// entries that FE_LLDP_GetMSAP8021NumOfProtocols counted. The list may change between the two
// calls, as each takes DataLock on its own.
int FE_LLDP_GetMSAP8021Protocols(uint32_t mark, uint16_t p, int32_t msap, uint16_t n, LldpProtocolId* out) {
    return with_neighbour(__func__, "%s: Getting 802.1 Protocol ID on Remote System for port (%d)\n", kPlainTexts,
                          mark, p, msap, out != nullptr, [&](const neighbour& nb) {
                              Lldp8021Set* s = dot1(nb, 8);
                              const auto* e = s ? nth<LldpProtocolId>(&s->Protocols, n) : nullptr;
                              if (e == nullptr) return -7;
                              *out = *e;
                              return 0;
                          });
}

int FE_LLDP_GetMSAP8023Data(uint32_t mark, uint16_t p, int32_t msap, Lldp8023Set* out) {
    return with_neighbour(
        __func__, "%s: Getting 802.3 MSAP Data for port (%d)\n", kDot3Texts, mark, p, msap, out != nullptr,
        [&](const neighbour& nb) {
            // This is the case of a neighbour that exists but sent no 802.3 part. with_neighbour
            // has already dealt with a port without a neighbour, so the message is printed once in
            // either case.
            if (nb.data.Dot3Info == nullptr) {
                FG_LLDP_DebugPrint(2, "%s: Could not find 802.3 MSAP entries for port (%d) for MSAP Index (%d)\n",
                                   "FE_LLDP_GetMSAP8023Data", p, msap);
                return -7;
            }
            *out = *nb.data.Dot3Info;
            return 0;
        },
        "%s: Could not find 802.3 MSAP entries for port (%d) for MSAP Index (%d)\n",
        "%s: Could not find 802.3 MSAP entries after timestamp for port (%d) for MSAP Index (%d)\n");
}

// Besides the stored class and capabilities, this derives a third set of bits from what the
// neighbour's record actually holds. With Flags 0x0B and PowerType 3, *current becomes 0x01 | 0x02
// | 0x10 = 0x13.
int FE_LLDP_GetMSAPMEDData(uint32_t mark, uint16_t p, int32_t msap, uint32_t* device_class, uint16_t* supported,
                           uint16_t* current) {
    return with_neighbour(__func__, "%s: Getting MSAP MED Data for port (%d)\n", kPlainTexts, mark, p, msap,
                          device_class && supported && current, [&](const neighbour& nb) {
                              // Flag 0x01 guards the device type and capabilities, so without it
                              // nothing is reported, even when other MED parts are present.
                              const LldpMedSet* m = med(nb, 0x01);
                              if (m == nullptr) return -7;
                              uint16_t c = 0x01;
                              if (m->Flags & 0x02) c |= 0x02;
                              if (m->Flags & 0x04) c |= 0x04;
                              // One record flag, 0x08, maps to two result bits. The power type
                              // picks between them: 2 gives 0x08 and 3 gives 0x10, so at most one
                              // of the two is set, and any other type sets neither.
                              if ((m->Flags & 0x08) && m->PowerType == 2) c |= 0x08;
                              if ((m->Flags & 0x08) && m->PowerType == 3) c |= 0x10;
                              // Four record bits collapse into one result bit. It is the same mask
                              // that FE_LLDP_GetMSAPMEDInventory uses, so 0x20 here means that
                              // query finds a set, though perhaps with just some of the texts.
                              if (m->Flags & 0xF0) c |= 0x20;
                              *device_class = m->DeviceType;
                              *supported = m->Capabilities;
                              *current = c;
                              return 0;
                          });
}

int FE_LLDP_GetRemoteMEDPolicyCount(uint32_t mark, uint16_t p, int32_t msap, uint16_t* count) {
    return with_neighbour(__func__, "%s: Getting MED Policy for Remote System\n", kPlainTexts, mark, p, msap,
                          count != nullptr, [&](const neighbour& nb) {
                              LldpMedSet* m = med(nb, 0x02);
                              return count_of(m ? &m->Policies : nullptr, count);
                          });
}

// *out is filled by position, so the fields of LldpMedPolicyData must stay in the order Unknown,
// Tagged, VlanId, L2Priority, Dscp.
int FE_LLDP_GetRemoteMEDPolicy(uint32_t mark, uint16_t p, int32_t msap, uint16_t n, uint32_t* app_type,
                               LldpMedPolicyData* out) {
    return with_neighbour(__func__, "%s: Getting MED Policy for Remote System\n", kPlainTexts, mark, p, msap,
                          app_type && out, [&](const neighbour& nb) {
                              LldpMedSet* m = med(nb, 0x02);
                              const auto* e = m ? nth<LldpMedPolicy>(&m->Policies, n) : nullptr;
                              if (e == nullptr) return -7;
                              *app_type = e->AppType;
                              *out = LldpMedPolicyData{e->Unknown, e->Tagged, e->VlanId, e->L2Priority, e->Dscp};
                              return 0;
                          });
}

int FE_LLDP_GetMSAPMEDInventory(uint32_t mark, uint16_t p, int32_t msap, LldpMedInventory* out) {
    return with_neighbour(__func__, "%s: Getting MED Inventory for port (%d)\n", kPlainTexts, mark, p, msap,
                          out != nullptr, [&](const neighbour& nb) {
                              // Any one inventory flag is enough, and then all seven texts are
                              // copied. The caller is not told which of them the neighbour sent.
                              const LldpMedSet* m = med(nb, 0xF0);
                              if (m == nullptr) return -7;
                              copy_text(out->HwRev, m->HwRev);
                              copy_text(out->FwRev, m->FwRev);
                              copy_text(out->SwRev, m->SwRev);
                              copy_text(out->SerialNum, m->SerialNum);
                              copy_text(out->MfgName, m->MfgName);
                              copy_text(out->ModelName, m->ModelName);
                              copy_text(out->AssetId, m->AssetId);
                              return 0;
                          });
}

int FE_LLDP_GetMSAPMEDLocation(uint32_t mark, uint16_t p, int32_t msap, uint32_t* format, uint8_t location[257]) {
    return with_neighbour(__func__, "%s: Getting MED Location Info for port (%d)\n", kPlainTexts, mark, p, msap,
                          format && location, [&](const neighbour& nb) {
                              const LldpMedSet* m = med(nb, 0x04);
                              if (m == nullptr) return -7;
                              *format = m->LocationFormat;
                              // The 255 bytes and the two zeros after them fill the 257-byte
                              // buffer exactly. No length is returned, so the caller must work out
                              // the extent from the format and the content.
                              std::memcpy(location, m->Location, 255);
                              location[255] = location[256] = 0;
                              return 0;
                          });
}

int FE_LLDP_GetMSAPMEDPoEDeviceType(uint32_t mark, uint16_t p, int32_t msap, uint32_t* type) {
    return with_neighbour(__func__, "%s: Getting MED PoEDeviceType\n", kPlainTexts, mark, p, msap, type != nullptr,
                          [&](const neighbour& nb) {
                              // The guard is 0x01, not the power flag 0x08: the value is the same
                              // DeviceType that FE_LLDP_GetMSAPMEDData returns as the device
                              // class, and it is available without any power data.
                              const LldpMedSet* m = med(nb, 0x01);
                              if (m == nullptr) return -7;
                              *type = m->DeviceType;
                              return 0;
                          });
}

namespace {

// Extended power of a neighbour of the power type (2 PSE, 3 PD).
int remote_power(const char* fn, const char* trace, uint32_t mark, uint16_t p, int32_t msap, uint8_t power_type,
                 uint16_t* power, uint32_t* source, uint32_t* priority) {
    return with_neighbour(fn, trace, kPlainTexts, mark, p, msap, power && source && priority, [&](const neighbour& nb) {
        const LldpMedSet* m = med(nb, 0x08);
        // A record holds one power type, so at most one of the two queries below succeeds for a
        // neighbour. One with PowerType 3 answers the PD query and gives -7 to the PSE query, with
        // the outputs unchanged.
        if (m == nullptr || m->PowerType != power_type) return -7;
        *power = m->PowerValue;
        *source = m->PowerSource;
        *priority = m->PowerPriority;
        return 0;
    });
}

}  // namespace

int FE_LLDP_GetRemoteMEDPoEPSE(uint32_t mark, uint16_t p, int32_t msap, uint16_t* power, uint32_t* source,
                               uint32_t* priority) {
    return remote_power(__func__, "%s: Getting MED PoEPSE for port (%d)\n", mark, p, msap, 2, power, source,
                        priority);
}

int FE_LLDP_GetRemoteMEDPoEPD(uint32_t mark, uint16_t p, int32_t msap, uint16_t* power, uint32_t* source,
                              uint32_t* priority) {
    return remote_power(__func__, "%s: Getting MED PoEPD for Remote System\n", mark, p, msap, 3, power, source,
                        priority);
}

// ---------------------------------------------------------------- change callbacks

namespace {

// Each slot holds one callback. The exchange succeeds only on an empty slot, so two threads
// registering at once cannot both win. The loser gets -8, as does a second registration of the
// same function. Started is not checked, so this does not depend on the stack running.
template <class Cb>
int register_cb(std::atomic<Cb>& slot, Cb cb, const char* fn, const char* trace) {
    FG_LLDP_DebugPrint(3, trace, fn);
    Cb none = nullptr;
    return slot.compare_exchange_strong(none, cb) ? 0 : -8;
}

// Clears the slot only if it still holds this very callback; otherwise the answer is -7 and
// another owner's registration stays. On failure compare_exchange_strong writes the value it found
// into cb, which is harmless since cb is a local copy.
template <class Cb>
int unregister_cb(std::atomic<Cb>& slot, Cb cb, const char* fn, const char* trace) {
    FG_LLDP_DebugPrint(3, trace, fn);
    return slot.compare_exchange_strong(cb, nullptr) ? 0 : -7;
}

}  // namespace

int FE_LLDP_RegisterRemChangeCallback(LldpRemChangeCallback cb) {
    return register_cb(lldp.RemChangeCallback, cb, __func__, "%s: Registering for Remote Table Change Notification\n");
}

int FE_LLDP_UnRegisterRemChangeCallback(LldpRemChangeCallback cb) {
    return unregister_cb(lldp.RemChangeCallback, cb, __func__,
                         "%s: Un-Registering for Remote Table Change Notification\n");
}

// The topology slot is separate from the remote-table slot, so a caller may hold both and must
// unregister each on its own.
int FE_LLDP_RegisterTopoChangeCallback(LldpTopoChangeCallback cb) {
    return register_cb(lldp.TopoChangeCallback, cb, __func__, "%s: Registering for Topology Change Notification\n");
}

int FE_LLDP_UnRegisterTopoChangeCallback(LldpTopoChangeCallback cb) {
    return unregister_cb(lldp.TopoChangeCallback, cb, __func__,
                         "%s: Un-Registering for Topology Change Notification\n");
}
