// The remote system data record of one neighbour: making and freeing it,
// the unknown TLVs it keeps, the compare functions of its lists and
// FG_LLDP_MSAPCompare, which tells whether a known neighbour's new LLDPDU
// changed anything.
#include <cstring>

#include "protocols/lldp/lldp_internal.h"

namespace {

// Builds, compares and frees the record that holds what one neighbour advertised. A record starts
// zeroed with an empty unknown TLV list, and a null set pointer means that the neighbour sent
// nothing for that set. Two kinds of list comparison work together: the Compare functions order
// entries by key, and the Differs functions tell whether two entries hold the same content.
// FG_LLDP_MSAPCompare combines both through lists_equal and returns 1 for equal records, the
// reverse of the 0 that the list functions return. Freeing runs from the inside out, lists first,
// then the sets that contain them, then the record.
int cmp_unsigned(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1. With n equal to 0
// the result is 0.
int cmp_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
    const int c = std::memcmp(a, b, n);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Free callback of the UnknownTLVs list, also called directly when an insert fails. It releases
// the entry and its value copy, and a zero-length TLV has no copy.
void FL_LLDP_FreeUnknownTLV(void* e) {
    if (e == nullptr) return;
    auto* u = static_cast<LldpUnknownTLV*>(e);
    if (u->Value) FG_LLDP_Free(u->Value);
    FG_LLDP_Free(u);
}

// Entry comparisons of the lists: 0 equal, 1 different.
template <class T>
int entries_differ(const T* a, const T* b, bool (*same)(const T&, const T&)) {
    // Two missing entries count as equal, while one missing entry is a difference. The same
    // function therefore gets two real entries and needs no null checks of its own.
    if (a == nullptr || b == nullptr) return a == b ? 0 : 1;
    return same(*a, *b) ? 0 : 1;
}

// Looks at the whole content, unlike FL_LLDP_CompareManAddr, which looks at length, subtype and
// address. An address whose interface number changes from 3 to 4 keeps its key but is reported
// here as different.
int FL_LLDP_ManAddrDiffers(const void* x, const void* y) {
    return entries_differ<LldpManAddr>(
        static_cast<const LldpManAddr*>(x), static_cast<const LldpManAddr*>(y),
        [](const LldpManAddr& a, const LldpManAddr& b) {
            // All 31 address bytes are compared, whatever AddrLen says, so the bytes behind a
            // shorter address must be filled the same way in both records.
            if (a.AddrLen != b.AddrLen || a.AddrSubtype != b.AddrSubtype || std::memcmp(a.Addr, b.Addr, 31) != 0 ||
                a.IfSubtype != b.IfSubtype || a.IfNumber != b.IfNumber)
                return false;
            // With at least one OID absent, the pointers are equal only if both are null. This
            // also guards the dereferences below.
            if (a.Oid == nullptr || b.Oid == nullptr) return a.Oid == b.Oid;
            return a.Oid->OidLen == b.Oid->OidLen && std::memcmp(a.Oid->Oid, b.Oid->Oid, LLDP_OID_LEN) == 0;
        });
}

int FL_LLDP_PpvidDiffers(const void* x, const void* y) {
    return entries_differ<LldpPpvid>(static_cast<const LldpPpvid*>(x), static_cast<const LldpPpvid*>(y),
                                     [](const LldpPpvid& a, const LldpPpvid& b) {
                                         return a.Flags == b.Flags && a.Ppvid == b.Ppvid;
                                     });
}

int FL_LLDP_VlanNameDiffers(const void* x, const void* y) {
    return entries_differ<LldpVlanName>(static_cast<const LldpVlanName*>(x), static_cast<const LldpVlanName*>(y),
                                        [](const LldpVlanName& a, const LldpVlanName& b) {
                                            return a.Vid == b.Vid && std::memcmp(a.Name, b.Name, 32) == 0;
                                        });
}

int FL_LLDP_ProtocolIdDiffers(const void* x, const void* y) {
    return entries_differ<LldpProtocolId>(static_cast<const LldpProtocolId*>(x),
                                          static_cast<const LldpProtocolId*>(y),
                                          [](const LldpProtocolId& a, const LldpProtocolId& b) {
                                              // Covers the full 255 bytes and not just Len of
                                              // them, so unused bytes behind the identifier count
                                              // as content too.
                                              return a.Len == b.Len && std::memcmp(a.Id, b.Id, 255) == 0;
                                          });
}

int FL_LLDP_MedPolicyDiffers(const void* x, const void* y) {
    return entries_differ<LldpMedPolicy>(static_cast<const LldpMedPolicy*>(x), static_cast<const LldpMedPolicy*>(y),
                                         [](const LldpMedPolicy& a, const LldpMedPolicy& b) {
                                             return a.AppType == b.AppType && a.Unknown == b.Unknown &&
                                                    a.Tagged == b.Tagged && a.VlanId == b.VlanId &&
                                                    a.L2Priority == b.L2Priority && a.Dscp == b.Dscp;
                                         });
}

int FL_LLDP_UnknownTLVDiffers(const void* x, const void* y) {
    return entries_differ<LldpUnknownTLV>(
        static_cast<const LldpUnknownTLV*>(x), static_cast<const LldpUnknownTLV*>(y),
        [](const LldpUnknownTLV& a, const LldpUnknownTLV& b) {
            // The lengths must match before the values are compared, because memcmp below reads
            // a.Length bytes from both buffers.
            if (a.Type != b.Type || a.Length != b.Length) return false;
            // A zero-length TLV is stored with a null Value, so two of them compare as equal here
            // without reaching memcmp.
            if (a.Value == nullptr || b.Value == nullptr) return a.Value == b.Value;
            return std::memcmp(a.Value, b.Value, a.Length) == 0;
        });
}

// Uses the key comparison of list a for both lists, so the two must be keyed alike. The differs
// function then judges the content of the entries.
bool lists_equal(LldpList* a, LldpList* b, LldpCompareFn differs) {
    return FG_LLDP_ListCompare(a, b, a->compare, differs) == 0;
}

}  // namespace

// Orders by comparing, not by subtracting: for keys 1 and 4294967295 the result is -1, where an
// unsigned difference would wrap round to 2.
int FL_LLDP_CompareKey(const void* a, const void* b) { return cmp_unsigned(lldp_key_value(a), lldp_key_value(b)); }

int FL_LLDP_CompareManAddr(const void* x, const void* y) {
    const auto* a = static_cast<const LldpManAddr*>(x);
    const auto* b = static_cast<const LldpManAddr*>(y);
    // Length decides first, then subtype, then the bytes. Once the lengths are known to be equal,
    // one byte count serves both addresses.
    if (a->AddrLen != b->AddrLen) return cmp_unsigned(a->AddrLen, b->AddrLen);
    if (a->AddrSubtype != b->AddrSubtype) return cmp_unsigned(a->AddrSubtype, b->AddrSubtype);
    // AddrLen counts the subtype byte as well, so an IPv4 address has AddrLen 5 and 4 bytes are
    // compared. Lengths 0 and 1 leave no address bytes, and the test keeps 0 - 1 from becoming a
    // huge size.
    return a->AddrLen > 1 ? cmp_bytes(a->Addr, b->Addr, size_t(a->AddrLen - 1)) : 0;
}

int FL_LLDP_CompareProtocolId(const void* x, const void* y) {
    const auto* a = static_cast<const LldpProtocolId*>(x);
    const auto* b = static_cast<const LldpProtocolId*>(y);
    // A shorter identifier sorts before a longer one whatever its bytes are: 2 bytes of FF come
    // before 3 bytes of 00.
    if (a->Len != b->Len) return cmp_unsigned(a->Len, b->Len);
    return cmp_bytes(a->Id, b->Id, a->Len);
}

// The OID is a separate allocation owned by the entry, so it has to go before the entry that
// points to it.
void FL_LLDP_FreeManAddr(void* e) {
    auto* m = static_cast<LldpManAddr*>(e);
    if (m->Oid) FG_LLDP_Free(m->Oid);
    FG_LLDP_Free(m);
}

void FL_LLDP_FreeEntry(void* e) { FG_LLDP_Free(e); }

// Returns a record owned by the caller, or null with nothing left allocated.
// FG_LLDP_FreeRemoteSystemData is its counterpart.
LldpRemoteSystemData* FG_LLDP_AllocateRemoteSystemData() {
    FG_LLDP_DebugPrint(3, "%s: Allocating Remote System Data Structure\n", __func__);
    auto* r = static_cast<LldpRemoteSystemData*>(FG_LLDP_Alloc(sizeof(LldpRemoteSystemData)));
    if (r == nullptr) {
        FG_LLDP_DebugPrint(1, "%s: Memory allocation failed\n", __func__);
        return nullptr;
    }
    // Freeing and comparing both read a null set pointer as "set absent", so the pointers must be
    // null before a TLV is read. This has to precede the list initialization, which it would
    // otherwise wipe out.
    std::memset(r, 0, sizeof *r);
    // The list is keyed by TLV type and gets the free callback that also releases the value
    // copies.
    if (FG_LLDP_ListInit(&r->UnknownTLVs, FL_LLDP_FreeUnknownTLV, nullptr, nullptr, FG_LLDP_Alloc, FG_LLDP_Free,
                         FL_LLDP_CompareKey, LLDP_LIST_DESCENDING) != 0) {
        FG_LLDP_Free(r);
        FG_LLDP_DebugPrint(1, "%s: Unknown TLV list initialization failed\n", __func__);
        return nullptr;
    }
    return r;
}

// Accepts null, which the callers rely on when a port has no stored neighbour.
void FG_LLDP_FreeRemoteSystemData(LldpRemoteSystemData* r) {
    FG_LLDP_DebugPrint(3, "%s: Freeing Remote System Data Structure\n", __func__);
    if (r == nullptr) return;
    if (r->BasicInfo) {
        // The list head lies inside the set, so its entries must be released while the set still
        // exists. The same order holds for the other sets below.
        FG_LLDP_ListDestroy(&r->BasicInfo->ManAddrs);
        FG_LLDP_Free(r->BasicInfo);
    }
    if (r->Dot1Info) {
        FG_LLDP_ListDestroy(&r->Dot1Info->Ppvids);
        FG_LLDP_ListDestroy(&r->Dot1Info->Protocols);
        FG_LLDP_ListDestroy(&r->Dot1Info->VlanNames);
        FG_LLDP_Free(r->Dot1Info);
    }
    if (r->Dot3Info) FG_LLDP_Free(r->Dot3Info);
    if (r->MedInfo) {
        FG_LLDP_ListDestroy(&r->MedInfo->Policies);
        FG_LLDP_Free(r->MedInfo);
    }
    // This list is part of the record itself and is destroyed without a test, so the record must
    // have had its list initialized by FG_LLDP_AllocateRemoteSystemData.
    FG_LLDP_ListDestroy(&r->UnknownTLVs);
    FG_LLDP_Free(r);
}

// Keeps a private copy of the value, because the pointer that the validation walk passes leads
// into the received LLDPDU. A zero length is valid and stores a null Value.
int FG_LLDP_AddUnknownTLV(LldpRemoteSystemData* r, uint8_t type, uint16_t length, const uint8_t* value) {
    FG_LLDP_DebugPrint(3, "%s: Inserting Unknown TLV\n", __func__);
    auto* u = static_cast<LldpUnknownTLV*>(FG_LLDP_Alloc(sizeof(LldpUnknownTLV)));
    uint8_t* copy = nullptr;
    if (u && length > 0) copy = static_cast<uint8_t*>(FG_LLDP_Alloc(length));
    // A missing copy is a failure only if there was something to copy. Nothing has touched the
    // list yet, so an older entry of this type survives a failed allocation.
    if (u == nullptr || (length > 0 && copy == nullptr)) {
        if (u) FG_LLDP_Free(u);
        FG_LLDP_DebugPrint(1, "%s: Memory Allocation Failed\n", __func__);
        return 0;
    }
    u->Type = type;
    u->Length = length;
    u->Value = copy;
    if (copy) std::memcpy(copy, value, length);
    // The list keeps one entry per type, so an earlier one is removed before the insert. If type 9
    // arrives twice in an LLDPDU, the second value replaces the first.
    FG_LLDP_ListDelete(&r->UnknownTLVs, lldp_key(type));
    if (FG_LLDP_ListInsert(&r->UnknownTLVs, lldp_key(type), u) != 0) {
        // After a failed insert the list does not own the entry, so it is released here together
        // with its copy.
        FL_LLDP_FreeUnknownTLV(u);
        FG_LLDP_DebugPrint(1, "%s: Failed to Insert Node\n", __func__);
    }
    return 1;
}

// Returns 1 if the records are equal in everything compared, 0 at the first difference. Two null
// records are equal.
int FG_LLDP_MSAPCompare(LldpRemoteSystemData* a, LldpRemoteSystemData* b) {
    FG_LLDP_DebugPrint(3, "%s: Comparing MSAPs\n", __func__);
    if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
    // The identifying bytes lie at the very start of the record, so the record pointers can be
    // compared directly. TTL is checked separately: a change from 120 to 60 makes the record
    // different, and the new lifetime gets stored.
    if (std::memcmp(a, b, LLDP_MSAP_ID_LEN) != 0 || a->TTL != b->TTL) return 0;
    if (!lists_equal(&a->UnknownTLVs, &b->UnknownTLVs, FL_LLDP_UnknownTLVDiffers)) return 0;
    // A set present on one side only is a change. Past this line both pointers are null or both
    // are valid, so testing a alone is enough. The later sets follow the same pattern.
    if ((a->BasicInfo == nullptr) != (b->BasicInfo == nullptr)) return 0;
    if (a->BasicInfo) {
        const LldpBasicSet& x = *a->BasicInfo;
        const LldpBasicSet& y = *b->BasicInfo;
        // Text fields are compared over their full size, so bytes behind the end of the text take
        // part as well.
        if (std::memcmp(x.PortDesc, y.PortDesc, sizeof x.PortDesc) != 0 ||
            std::memcmp(x.SysName, y.SysName, sizeof x.SysName) != 0 ||
            std::memcmp(x.SysDesc, y.SysDesc, sizeof x.SysDesc) != 0 || x.SysCapSupported != y.SysCapSupported ||
            x.SysCapEnabled != y.SysCapEnabled || !lists_equal(&a->BasicInfo->ManAddrs, &b->BasicInfo->ManAddrs,
                                                                FL_LLDP_ManAddrDiffers))
            return 0;
    }
    if ((a->Dot1Info == nullptr) != (b->Dot1Info == nullptr)) return 0;
    if (a->Dot1Info) {
        Lldp8021Set& x = *a->Dot1Info;
        Lldp8021Set& y = *b->Dot1Info;
        if (x.Flags != y.Flags || x.Pvid != y.Pvid || !lists_equal(&x.Ppvids, &y.Ppvids, FL_LLDP_PpvidDiffers) ||
            !lists_equal(&x.Protocols, &y.Protocols, FL_LLDP_ProtocolIdDiffers) ||
            !lists_equal(&x.VlanNames, &y.VlanNames, FL_LLDP_VlanNameDiffers))
            return 0;
    }
    if ((a->Dot3Info == nullptr) != (b->Dot3Info == nullptr)) return 0;
    if (a->Dot3Info) {
        const Lldp8023Set& x = *a->Dot3Info;
        const Lldp8023Set& y = *b->Dot3Info;
        if (x.Flags != y.Flags || x.AutoNeg != y.AutoNeg || x.PmdAutoNegAdvCap != y.PmdAutoNegAdvCap ||
            x.OperMauType != y.OperMauType || x.MdiPowerSupport != y.MdiPowerSupport ||
            x.PsePowerPair != y.PsePowerPair || x.PowerClass != y.PowerClass || x.AggStatus != y.AggStatus ||
            x.AggPortId != y.AggPortId || x.MaxFrameSize != y.MaxFrameSize)
            return 0;
    }
    if ((a->MedInfo == nullptr) != (b->MedInfo == nullptr)) return 0;
    // This is the last set, so if both records lack it, everything before has already matched.
    if (a->MedInfo == nullptr) return 1;
    LldpMedSet& x = *a->MedInfo;
    LldpMedSet& y = *b->MedInfo;
    const bool same = x.Flags == y.Flags && x.Capabilities == y.Capabilities && x.DeviceType == y.DeviceType &&
                      x.LocationFormat == y.LocationFormat && std::memcmp(x.Location, y.Location, 255) == 0 &&
                      x.PowerType == y.PowerType && x.PowerSource == y.PowerSource &&
                      x.PowerPriority == y.PowerPriority && x.PowerValue == y.PowerValue &&
                      std::memcmp(x.HwRev, y.HwRev, sizeof x.HwRev) == 0 &&
                      std::memcmp(x.FwRev, y.FwRev, sizeof x.FwRev) == 0 &&
                      std::memcmp(x.SwRev, y.SwRev, sizeof x.SwRev) == 0 &&
                      std::memcmp(x.SerialNum, y.SerialNum, sizeof x.SerialNum) == 0 &&
                      std::memcmp(x.MfgName, y.MfgName, sizeof x.MfgName) == 0 &&
                      std::memcmp(x.ModelName, y.ModelName, sizeof x.ModelName) == 0 &&
                      std::memcmp(x.AssetId, y.AssetId, sizeof x.AssetId) == 0 &&
                      lists_equal(&x.Policies, &y.Policies, FL_LLDP_MedPolicyDiffers);
    return same ? 1 : 0;
}
