// The organizationally specific TLVs: IEEE 802.1 (OUI 00-80-C2), IEEE
// 802.3 (00-12-0F) and LLDP-MED (00-12-BB), written from the local data of
// a port and stored from a received LLDPDU.
//
// A received TLV of a subtype the reader does not know is not read here:
// the receive walk keeps it as an unrecognised TLV. A known subtype with a
// bad length is discarded alone (counted), so the LLDPDU is still stored.
#include <algorithm>
#include <cstring>

#include "core/cursor.h"
#include "protocols/lldp/lldp_internal.h"

namespace {

// The header of an organizationally specific TLV: FE, value length, OUI,
// subtype (the value length counts OUI, subtype and information).
void put_org(frame_writer& w, uint16_t length, const uint8_t* oui, uint8_t subtype) {
    // The first 16 bits hold a 7-bit type and a 9-bit length. 0xFE is type 127 shifted left by
    // one, and its low bit takes the ninth length bit: a length of 260 (0x104) is written as FF
    // 04.
    w.put_u8(uint8_t(0xFE | (length >> 8 & 1)));
    w.put_u8(uint8_t(length));
    w.put_bytes(oui, 3);
    // The whole TLV takes length + 2 octets, and the caller must have checked the room for it and
    // must then write exactly length - 4 octets of information.
    w.put_u8(subtype);
}

// Returns a zeroed object or null. Zeroing with memset suits only plain structures, for which
// all-zero octets are a valid start; the readers rely on it for Flags and for unset fields.
template <class T>
T* zalloc() {
    auto* p = static_cast<T*>(FG_LLDP_Alloc(sizeof(T)));
    if (p) std::memset(p, 0, sizeof(T));
    return p;
}

// Holds DataLock just for the copy, so it is free again when the writers go on to call the
// local-data getters. The port is used as an index unchecked, so the caller must pass a valid one.
uint8_t mask_of(uint8_t LldpPortConfig::*field, uint16_t p) {
    lldp_sem_guard g(lldp.DataLock);
    return lldp.PortConfig[p].*field;
}

}  // namespace

// Writes the enabled 802.1 TLVs one after another from pos and returns the octets used. A TLV
// without room or data is traced and left out, and the following ones are still tried.
int FG_LLDP_Set8021TLV(uint16_t p, uint8_t* pos, uint32_t room) {
    FG_LLDP_DebugPrint(3, "%s: Inserting 802.1 TLV\n", __func__);
    const uint8_t mask = mask_of(&LldpPortConfig::Tx8021TLVs, p);
    frame_writer w(pos, room);
    uint16_t pvid = 0, count = 0;
    if (mask & 0x1) {
        if (w.remaining() < 9 || FE_LLDP_GetLocal8021PVID(p, &pvid) != 0) {
            FG_LLDP_DebugPrint(1, "%s: Cannot Insert 802.1 PVID TLV\n", __func__);
        } else {
            put_org(w, 6, LLDP_OUI_8021, 1);
            w.put_be16(pvid);
        }
    }
    if (mask & 0x4) {
        // With less room than this no PPVID TLV can be written, so the count is dropped to 0 and
        // the loop doesn't run.
        if (w.remaining() < 11 || FE_LLDP_GetLocal8021PPVIDCount(p, &count) != 0) {
            FG_LLDP_DebugPrint(1, "%s: Cannot Insert 802.1 PPVID TLV\n", __func__);
            count = 0;
        }
        for (uint16_t i = 0; i < count; ++i) {
            uint16_t ppvid = 0;
            uint32_t supported = 0, enabled = 0;
            // The room is tested again on each pass because each TLV written takes 9 octets of it.
            // The entry is found in two steps, index to ID and ID to data, and is skipped if
            // either fails.
            if (w.remaining() < 11 || FE_LLDP_GetLocal8021PPVID(p, i, &ppvid) != 0 ||
                FE_LLDP_GetLocal8021PPVIDData(p, ppvid, &supported, &enabled) != 0) {
                FG_LLDP_DebugPrint(1, "%s: Cannot Insert 802.1 PPVID TLV\n", __func__);
                continue;
            }
            put_org(w, 7, LLDP_OUI_8021, 2);
            // Supported counts 2 and enabled 4, so a port with both sends 6; bit 0 stays clear.
            w.put_u8(uint8_t((supported ? 2 : 0) + (enabled ? 4 : 0)));
            w.put_be16(ppvid);
        }
    }
    if (mask & 0x2) {
        if (FE_LLDP_GetLocal8021VlansCount(p, &count) != 0) {
            FG_LLDP_DebugPrint(1, "%s: Cannot Insert 802.1 VLAN ID TLV\n", __func__);
            count = 0;
        }
        for (uint16_t i = 0; i < count; ++i) {
            // One octet longer than the longest name and zeroed on each pass, so nothing of the
            // previous VLAN's name is left over.
            char name[33] = {};
            uint16_t vid = 0;
            if (FE_LLDP_GetLocal8021Vlans(p, i, &vid) != 0 || FE_LLDP_GetLocal8021VlanData(p, vid, name) != 0) {
                FG_LLDP_DebugPrint(1, "%s: Cannot Insert 802.1 VLAN name TLV\n", __func__);
                continue;
            }
            const size_t n = strnlen(name, 32);
            // Goes on to the next VLAN instead of ending the loop, since a shorter name may still
            // fit where this one did not.
            if (w.remaining() < n + 11) {
                FG_LLDP_DebugPrint(1, "%s: Cannot Insert 802.1 VLAN name TLV\n", __func__);
                continue;
            }
            // The 7 is OUI and subtype (4), VLAN ID (2) and the name's length octet (1). A name of
            // 5 characters gives a length of 12 and a TLV of 14 octets.
            put_org(w, uint16_t(n + 7), LLDP_OUI_8021, 3);
            w.put_be16(vid);
            w.put_u8(uint8_t(n));
            w.put_bytes(name, n);
        }
    }
    if (mask & 0x8) {
        if (FE_LLDP_GetLocal8021NumOfProtocols(p, &count) != 0) {
            FG_LLDP_DebugPrint(1, "%s: Cannot Insert 802.1 ProtocolID TLV\n", __func__);
            count = 0;
        }
        for (uint16_t i = 0; i < count; ++i) {
            LldpProtocolId id{};
            // The identity has to be fetched before the room test, which depends on its length.
            // With the longest, 255 octets, the value length is 260 and needs the ninth length bit
            // in put_org.
            if (FE_LLDP_GetLocal8021ProtocolID(p, i, &id) != 0 || w.remaining() < size_t(id.Len) + 9) {
                FG_LLDP_DebugPrint(1, "%s: Cannot Insert 802.1 ProtocolID TLV\n", __func__);
                continue;
            }
            put_org(w, uint16_t(id.Len + 5), LLDP_OUI_8021, 4);
            w.put_u8(id.Len);
            w.put_bytes(id.Id, id.Len);
        }
    }
    return int(w.position());
}

int FG_LLDP_Set8023TLV(uint16_t p, uint8_t* pos, uint32_t room) {
    FG_LLDP_DebugPrint(3, "%s: Inserting 802.3 TLV for port (%d)\n", __func__, p);
    const uint8_t mask = mask_of(&LldpPortConfig::Tx8023TLVs, p);
    // With no TLV enabled the local data isn't fetched at all.
    if (mask == 0) return 0;
    Lldp8023Set d{};
    // One fetch serves all four TLVs, so they describe the same moment; if it fails, none is
    // written and the result is 0.
    if (FE_LLDP_GetLocal8023Data(p, &d) != 0) {
        FG_LLDP_DebugPrint(1, "%s: Failed to construct 802.3 TLV for port (%d)\n", __func__, p);
        return 0;
    }
    frame_writer w(pos, room);
    if (mask & 0x1) {
        // Each room test in this method asks for two octets more than its TLV takes: 13 for the 11
        // written here, 11 for 9 and 10 for 8. A new TLV should keep that margin.
        if (w.remaining() < 13) {
            FG_LLDP_DebugPrint(1, "%s: Cannot Insert 802.3 MAC/PHY TLV for port (%d)\n", __func__, p);
        } else {
            put_org(w, 9, LLDP_OUI_8023, 1);
            w.put_u8(d.AutoNeg);
            w.put_be16(d.PmdAutoNegAdvCap);
            w.put_be16(d.OperMauType);
        }
    }
    if (mask & 0x2) {
        if (w.remaining() < 11) {
            FG_LLDP_DebugPrint(1, "%s: Cannot Insert 802.3 Power via MDI TLV for port (%d)\n", __func__, p);
        } else {
            put_org(w, 7, LLDP_OUI_8023, 2);
            w.put_u8(d.MdiPowerSupport);
            w.put_u8(d.PsePowerPair);
            w.put_u8(d.PowerClass);
        }
    }
    if (mask & 0x4) {
        if (w.remaining() < 13) {
            FG_LLDP_DebugPrint(1, "%s: Cannot Insert 802.3 Link Aggregation TLV for port (%d)\n", __func__, p);
        } else {
            put_org(w, 9, LLDP_OUI_8023, 3);
            w.put_u8(d.AggStatus);
            w.put_be32(d.AggPortId);
        }
    }
    if (mask & 0x8) {
        if (w.remaining() < 10) {
            FG_LLDP_DebugPrint(1, "%s: Cannot Insert 802.3 Max Frame Size TLV for port (%d)\n", __func__, p);
        } else {
            put_org(w, 6, LLDP_OUI_8023, 4);
            w.put_be16(d.MaxFrameSize);
        }
    }
    return int(w.position());
}

namespace {

// Location data length by format, from the data that follows the format
// octet: coordinates 16; a civic address its LCI length octet + 1, bounded
// by the data at hand; an emergency number its text (received: all of it).
int location_length(uint8_t format, frame_reader data, bool received) {
    // The reader comes in by value, so looking at the length octet here doesn't move the caller's
    // own position.
    switch (format) {
        case 1: return 16;
        case 2: {
            // Taken before the length octet is read, so it counts that octet too. An LCI length of
            // 10 gives 11, or less when fewer octets are at hand; no data at all gives -1.
            const size_t avail = data.remaining();
            const uint8_t lci = data.get_u8();
            if (!data.ok()) return -1;
            return int(std::min<size_t>(size_t(lci) + 1, avail));
        }
        case 3: {
            // A received number has no terminator and runs to the end of its TLV. The local one
            // lies in a larger zeroed buffer, so its text ends at the first zero octet.
            if (received) return int(data.remaining());
            size_t n = 0;
            while (n < data.remaining() && data.rest()[n] != 0) ++n;
            return int(n);
        }
        // An unknown format has no data length of its own, so only its format octet is written or
        // stored.
        default: return 0;
    }
}

}  // namespace

// Works like the other two writers: the enabled TLVs go out in subtype order, what can't be
// written is traced and skipped, and the octets used are returned.
int FG_LLDP_SetMEDTLV(uint16_t p, uint8_t* pos, uint32_t room) {
    FG_LLDP_DebugPrint(3, "%s: Inserting LLDP-MED TLV\n", __func__);
    const uint8_t mask = mask_of(&LldpPortConfig::TxMedTLVs, p);
    frame_writer w(pos, room);
    if (mask & 0x01) {
        uint32_t device_class = 0;
        uint16_t caps = 0;
        if (w.remaining() < 11 || FE_LLDP_GetPortMedDeviceClass(&device_class) != 0 ||
            FE_LLDP_GetLocalMEDCap(&caps) != 0) {
            FG_LLDP_DebugPrint(1, "%s: Cannot Insert MED Capabilities TLV\n", __func__);
        } else {
            put_org(w, 7, LLDP_OUI_MED, 1);
            w.put_be16(caps);
            w.put_u8(uint8_t(device_class));
        }
    }
    if (mask & 0x02) {
        uint16_t count = 0;
        if (FE_LLDP_GetLocalMedNetPolicyCount(p, &count) != 0) {
            FG_LLDP_DebugPrint(1, "%s: MED Network Policy Count not available\n", __func__);
            count = 0;
        }
        for (uint16_t i = 0; i < count; ++i) {
            uint8_t app = 0;
            LldpMedPolicyData d{};
            if (w.remaining() < 12) {
                FG_LLDP_DebugPrint(1, "%s: Cannot Insert MED Network Policy TLV\n", __func__);
                continue;
            }
            // The policies are keyed by application type, so the index is first turned into a type
            // and the type into its data.
            if (FE_LLDP_GetLocalMEDNetPolicyApplicationType(p, i, &app) != 0 ||
                FE_LLDP_GetLocalMEDPolicy(p, app, &d) != 0) {
                FG_LLDP_DebugPrint(1, "%s: MED Network Policy data not available\n", __func__);
                continue;
            }
            put_org(w, 8, LLDP_OUI_MED, 2);
            w.put_u8(app);
            // Packs two flags, a 12-bit VLAN ID, a 3-bit priority and a 6-bit DSCP into three
            // octets, with the VLAN ID and the priority each split over two. Tagged VLAN 100 with
            // priority 5 and DSCP 46 gives 40 C9 6E: 100 << 1 plus the priority's top bit is C9,
            // and its low bits 01 ahead of 46 make 6E.
            w.put_u8(uint8_t((d.Unknown ? 0x80 : 0) + (d.Tagged ? 0x40 : 0) + (d.VlanId >> 7 & 0x1F)));
            w.put_u8(uint8_t((d.VlanId & 0x7F) << 1 | (d.L2Priority >> 2 & 1)));
            w.put_u8(uint8_t((d.L2Priority & 3) << 6 | (d.Dscp & 0x3F)));
        }
    }
    if (mask & 0x04) {
        uint32_t format = 0;
        uint8_t data[256] = {};
        // Either lookup failing gives -1. The length is then worked out on the whole zeroed
        // buffer, which is what ends an emergency number.
        const int n = FE_LLDP_GetLocalMEDLocationSubType(p, &format) == 0 &&
                              FE_LLDP_GetLocalMEDLocation(p, format, data) == 0
                          ? location_length(uint8_t(format), frame_reader(data, sizeof data), false)
                          : -1;
        // The sign is tested before the cast, as -1 turned into size_t would be a huge length.
        if (n < 0 || w.remaining() < size_t(n) + 9) {
            FG_LLDP_DebugPrint(1, "%s: Cannot Insert MED Location ID TLV\n", __func__);
        } else {
            // The 5 is OUI and subtype (4) plus the format octet; coordinates thus give 21.
            put_org(w, uint16_t(n + 5), LLDP_OUI_MED, 3);
            w.put_u8(uint8_t(format));
            w.put_bytes(data, size_t(n));
        }
    }
    if (mask & 0x08) {
        uint32_t type = 0, source = 0, priority = 0;
        uint16_t power = 0;
        if (w.remaining() < 11) {
            FG_LLDP_DebugPrint(1, "%s: Cannot Insert MED Power TLV\n", __func__);
        } else if (FE_LLDP_GetLocalMEDPoEDeviceType(&type) != 0) {
            FG_LLDP_DebugPrint(1, "%s: MED PoE Device Type data not available\n", __func__);
        } else {
            if (type == 2) {
                if (FE_LLDP_GetLocalMEDPoEPSEPowerSource(&source) != 0) {
                    FG_LLDP_DebugPrint(1, "%s: MED PoE Power Souce data not available\n", __func__);
                    source = 0;
                }
                // After a failed lookup both values are set back to 0, and the TLV still goes out
                // with them.
                if (FE_LLDP_GetLocalMEDPoEPSE(p, &power, &priority) != 0) {
                    FG_LLDP_DebugPrint(1, "%s: MED PoE PSE data not available\n", __func__);
                    power = 0;
                    priority = 0;
                }
            } else if (type == 3 && FE_LLDP_GetLocalMEDPoEPD(&power, &source, &priority) != 0) {
                FG_LLDP_DebugPrint(1, "%s: MED PoE PSE data not available\n", __func__);
                power = 0;
                source = priority = 0;
            }
            // For other device types the source, priority and power fields are sent as 0.
            const bool typed = type == 2 || type == 3;
            put_org(w, 7, LLDP_OUI_MED, 4);
            w.put_u8(uint8_t((type << 6) + (typed ? (source & 3) << 4 | (priority & 0x0F) : 0)));
            w.put_be16(typed ? power : 0);
        }
    }
    if (mask & 0x10) {
        LldpMedInventory inv{};
        if (FE_LLDP_GetLocalMEDInventory(&inv) != 0) {
            FG_LLDP_DebugPrint(1, "%s: Cannot Insert MED Inventory TLV\n", __func__);
        } else {
            static constexpr const char* no_room[] = {
                "%s: Cannot Insert MED HW Inventory TLV\n",
                "%s: Cannot Insert MED FW Inventory TLV\n",
                "%s: Cannot Insert MED SW Inventory TLV\n",
                "%s: Cannot Insert MED Serial Number Inventory TLV\n",
                "%s: Cannot Insert MED Manufacture Name Inventory TLV\n",
                "%s: Cannot Insert MED Model Name Inventory TLV\n",
                "%s: Cannot Insert MED Asset ID Inventory TLV\n",
            };
            // Must stay in the order of no_room and of the subtypes, because one index serves all
            // three: 0 is hardware revision, subtype 5, and 6 is asset ID, subtype 11.
            const char* texts[] = {inv.HwRev, inv.FwRev, inv.SwRev, inv.SerialNum, inv.MfgName, inv.ModelName,
                                   inv.AssetId};
            for (size_t i = 0; i < std::size(texts); ++i) {
                // Bounded, so a text that fills its field without a terminating zero is still
                // measured correctly.
                const size_t n = strnlen(texts[i], LLDP_INV_LEN);
                if (w.remaining() < n + 8) {
                    FG_LLDP_DebugPrint(1, no_room[i], __func__);
                    continue;
                }
                // An empty text is left out instead of being sent as a TLV without information.
                if (n == 0) continue;
                put_org(w, uint16_t(n + 4), LLDP_OUI_MED, uint8_t(5 + i));
                w.put_bytes(texts[i], n);
            }
        }
    }
    return int(w.position());
}

// ---------------------------------------------------------------- readers

namespace {

// The outcome of a known subtype whose value cannot be taken: that TLV is
// discarded (counted by the receive machine) and the LLDPDU is kept.
// A value the frame got wrong is a frame diagnostic; a failure of the
// switch's own (memory, list) is reported as one.
int discard_tlv(uint32_t* discarded, const char* fn, const char* message, int level = LLDP_FRAME_DIAG) {
    // The result 1 says that the subtype was known, so the caller doesn't also keep the TLV as
    // unrecognised; the loss itself is reported through `discarded`.
    FG_LLDP_DebugPrint(level, message, fn);
    *discarded = 1;
    return 1;
}
int discard_failed(uint32_t* discarded, const char* fn, const char* message) {
    return discard_tlv(discarded, fn, message, 1);
}

// Replaces the entry of equal key in the list by e (key k).
int replace_entry(LldpList* l, void* k, void* e, uint32_t* discarded, const char* fn, const char* failed) {
    // Deleting first makes the last of several TLVs with the same key win. Usually there is no
    // such entry, so the result of the delete isn't looked at.
    FG_LLDP_ListDelete(l, k);
    if (FG_LLDP_ListInsert(l, k, e) != 0) {
        // The list owns e only after a successful insert. On failure it is freed here, so the
        // caller must not touch it again; the older entry of that key is gone as well.
        FL_LLDP_FreeEntry(e);
        return discard_failed(discarded, fn, failed);
    }
    return 0;
}

// Returns the neighbour's 802.1 set, building it on the first 802.1 TLV and reusing it for the
// later ones; null means that it could not be built.
Lldp8021Set* dot1_set(LldpRemoteSystemData* r) {
    if (r->Dot1Info) return r->Dot1Info;
    auto* s = zalloc<Lldp8021Set>();
    if (s == nullptr) return nullptr;
    // PPVIDs and VLAN names are keyed by their number. Protocol identities have no number, so the
    // entry itself is the key and gets a comparison of its own.
    if (FG_LLDP_ListInit(&s->Ppvids, FL_LLDP_FreeEntry, nullptr, nullptr, FG_LLDP_Alloc, FG_LLDP_Free,
                         FL_LLDP_CompareKey, LLDP_LIST_DESCENDING) != 0 ||
        FG_LLDP_ListInit(&s->VlanNames, FL_LLDP_FreeEntry, nullptr, nullptr, FG_LLDP_Alloc, FG_LLDP_Free,
                         FL_LLDP_CompareKey, LLDP_LIST_DESCENDING) != 0 ||
        FG_LLDP_ListInit(&s->Protocols, FL_LLDP_FreeEntry, nullptr, nullptr, FG_LLDP_Alloc, FG_LLDP_Free,
                         FL_LLDP_CompareProtocolId, LLDP_LIST_DESCENDING) != 0) {
        FG_LLDP_ListDestroy(&s->Ppvids);
        FG_LLDP_ListDestroy(&s->VlanNames);
        FG_LLDP_ListDestroy(&s->Protocols);
        FG_LLDP_Free(s);
        return nullptr;
    }
    // Attached only once all three lists are ready, so a set found through Dot1Info always has
    // usable lists.
    r->Dot1Info = s;
    return s;
}

}  // namespace

// Known subtypes: 1 PVID, 2 PPVID, 3 VLAN name, 4 protocol identity; the
// caller keeps any other as unrecognised.
int FG_LLDP_Get8021TLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded) {
    // The value starts at the subtype octet, with the OUI already taken off, so len counts the
    // subtype. Returns 1 for a known subtype, stored or discarded, 0 when there is no subtype
    // octet and -1 for an unknown one.
    FG_LLDP_DebugPrint(3, "%s: Extracting 802.1 TLV\n", __func__);
    *discarded = 0;
    frame_reader rd(v, len);
    const uint8_t subtype = rd.get_u8();
    if (!rd.ok()) {
        FG_LLDP_DebugPrint(LLDP_FRAME_DIAG, "%s: Invalid TLV\n", __func__);
        return 0;
    }
    // The set is attached before the subtype and value are judged, so a non-null Dot1Info doesn't
    // prove that anything was stored; the bits in Flags do.
    Lldp8021Set* s = dot1_set(r);
    if (s == nullptr) return discard_failed(discarded, __func__, "%s: Memory Allocation Failed\n");
    switch (subtype) {
        case 1: {
            FG_LLDP_DebugPrint(3, "%s: Port VLAN ID TLV\n", __func__);
            const uint16_t pvid = rd.get_be16();
            if (!rd.ok()) return discard_tlv(discarded, __func__, "%s: Invalid 802.1 PVID TLV\n");
            s->Pvid = pvid;
            s->Flags |= 1;
            return 1;
        }
        case 2: {
            FG_LLDP_DebugPrint(3, "%s: Port and Protocol VLAN ID TLV\n", __func__);
            const uint8_t flags = rd.get_u8();
            const uint16_t ppvid = rd.get_be16();
            if (!rd.ok()) return discard_tlv(discarded, __func__, "%s: Invalid Port and Protocol VLAN ID TLV\n");
            // Allocated only after the value has passed, so the discard path above has nothing to
            // free.
            auto* e = zalloc<LldpPpvid>();
            if (e == nullptr) return discard_failed(discarded, __func__, "%s: Memory Allocation Failed\n");
            e->Flags = flags;
            e->Ppvid = ppvid;
            // When the entry can't be stored its Flags bit isn't set by this TLV; a bit from an
            // earlier one stays.
            if (replace_entry(&s->Ppvids, lldp_key(ppvid), e, discarded, __func__, "%s: Failed to Insert a Node\n"))
                return 1;
            s->Flags |= 2;
            return 1;
        }
        case 3: {
            FG_LLDP_DebugPrint(3, "%s: VLAN Name TLV\n", __func__);
            const uint16_t vid = rd.get_be16();
            const uint8_t n = rd.get_u8();
            // Subtype, VLAN ID and length octet take 4, so 5 to 36 leaves 1 to 32 for the name.
            // The test for len < 5 has to come first, as len - 4 would wrap around below 4. With
            // len 9, a name of up to 5 octets is accepted.
            if (len < 5 || len > 36 || n > 32 || n > len - 4 || !rd.ok())
                return discard_tlv(discarded, __func__, "%s: Invalid VLAN Name TLV\n");
            auto* e = zalloc<LldpVlanName>();
            if (e == nullptr) return discard_failed(discarded, __func__, "%s: Memory Allocation Failed\n");
            e->Vid = vid;
            rd.get_bytes(e->Name, n);
            if (replace_entry(&s->VlanNames, lldp_key(vid), e, discarded, __func__, "%s: Failed to Insert a Node\n"))
                return 1;
            s->Flags |= 4;
            return 1;
        }
        case 4: {
            FG_LLDP_DebugPrint(3, "%s: Protocol Identity TLV\n", __func__);
            const uint8_t n = rd.get_u8();
            // Subtype and length octet take 2, and 255 octets of identity make the upper bound
            // 257. The lower bound again guards the subtraction after it.
            if (len < 2 || len > 257 || n > len - 2 || !rd.ok())
                return discard_tlv(discarded, __func__, "%s: Invalid Protocol Identity TLV\n");
            auto* e = zalloc<LldpProtocolId>();
            if (e == nullptr) return discard_failed(discarded, __func__, "%s: Memory Allocation Failed\n");
            e->Len = n;
            rd.get_bytes(e->Id, n);
            // The key lies inside the entry, so the two live and die together. The delete compares
            // e with the stored identities before e is in the list, so a repeated identity is
            // replaced.
            if (replace_entry(&s->Protocols, e, e, discarded, __func__, "%s: Failed to Insert a Node\n")) return 1;
            s->Flags |= 8;
            return 1;
        }
        default: return -1;
    }
}

// Known subtypes 1-4 with their exact lengths.
int FG_LLDP_Get8023TLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded) {
    FG_LLDP_DebugPrint(3, "%s: Extracting 802.3 TLV\n", __func__);
    *discarded = 0;
    frame_reader rd(v, len);
    const uint8_t subtype = rd.get_u8();
    if (!rd.ok()) {
        FG_LLDP_DebugPrint(LLDP_FRAME_DIAG, "%s: Invalid 802.3 TLV\n", __func__);
        return 0;
    }
    // Indexed by subtype - 1. The lengths count the subtype octet but not the OUI, so 6 here
    // matches the 9 that FG_LLDP_Set8023TLV passes to put_org.
    static constexpr struct {
        uint32_t length;
        const char* trace;
        const char* invalid;
    } kinds[] = {
        {6, "%s: MAC/PHY Configuration/Status TLV\n", "%s: Invalid 802.3 MAC/PHY TLV\n"},
        {4, "%s: Power Via MDI TLV\n", "%s: Invalid 802.3 MDI TLV\n"},
        {6, "%s: Link Aggregation TLV\n", "%s: Invalid 802.3 Aggregator TLV\n"},
        {3, "%s: Maximum Frame Size TLV\n", "%s: Invalid 802.3 Frame Size TLV\n"},
    };
    if (subtype < 1 || subtype > std::size(kinds)) return -1;
    FG_LLDP_DebugPrint(3, kinds[subtype - 1].trace, __func__);
    // Tested before the set is allocated, so a bad TLV alone doesn't create one. As the length is
    // exact, the reads below can't run short and aren't checked again.
    if (len != kinds[subtype - 1].length) return discard_tlv(discarded, __func__, kinds[subtype - 1].invalid);
    if (r->Dot3Info == nullptr) r->Dot3Info = zalloc<Lldp8023Set>();
    Lldp8023Set* s = r->Dot3Info;
    if (s == nullptr) return discard_failed(discarded, __func__, "%s: Memory Allocation Failed\n");
    switch (subtype) {
        case 1:
            s->AutoNeg = rd.get_u8();
            s->PmdAutoNegAdvCap = rd.get_be16();
            s->OperMauType = rd.get_be16();
            break;
        case 2:
            s->MdiPowerSupport = rd.get_u8();
            s->PsePowerPair = rd.get_u8();
            s->PowerClass = rd.get_u8();
            break;
        case 3:
            s->AggStatus = rd.get_u8();
            s->AggPortId = rd.get_be32();
            break;
        default: s->MaxFrameSize = rd.get_be16(); break;
    }
    // One bit per subtype: link aggregation, subtype 3, sets 4. A repeated TLV overwrites the
    // earlier values.
    s->Flags |= uint8_t(1u << (subtype - 1));
    return 1;
}

// Known subtypes 1-11.
int FG_LLDP_GetMEDTLV(LldpRemoteSystemData* r, const uint8_t* v, uint32_t len, uint32_t* discarded) {
    FG_LLDP_DebugPrint(3, "%s: Extracting LLDP-MED TLV\n", __func__);
    *discarded = 0;
    frame_reader rd(v, len);
    const uint8_t subtype = rd.get_u8();
    if (!rd.ok()) {
        FG_LLDP_DebugPrint(LLDP_FRAME_DIAG, "%s: Invalid LLDP-MED TLV\n", __func__);
        return 0;
    }
    // Must come before the switch, whose default branch takes the subtype to be 5 to 11 and uses
    // it as an array index.
    if (subtype == 0 || subtype > 11) return -1;
    if (r->MedInfo == nullptr) {
        auto* s = zalloc<LldpMedSet>();
        // The set is attached only with a working policy list; if the list can't be made, the set
        // is freed and the TLV counted as discarded.
        if (s && FG_LLDP_ListInit(&s->Policies, FL_LLDP_FreeEntry, nullptr, nullptr, FG_LLDP_Alloc, FG_LLDP_Free,
                                  FL_LLDP_CompareKey, LLDP_LIST_DESCENDING) != 0) {
            FG_LLDP_Free(s);
            s = nullptr;
        }
        if (s == nullptr) return discard_failed(discarded, __func__, "%s: Memory Allocation Failed\n");
        r->MedInfo = s;
    }
    LldpMedSet* m = r->MedInfo;
    switch (subtype) {
        case 1:
            FG_LLDP_DebugPrint(3, "%s: LLDP-MED capabilities TLV\n", __func__);
            if (len != 4) return discard_tlv(discarded, __func__, "%s: Invalid LLDP-MED Capabilities TLV\n");
            m->Capabilities = rd.get_be16();
            m->DeviceType = rd.get_u8();
            m->Flags |= 0x01;
            return 1;
        case 2: {
            FG_LLDP_DebugPrint(3, "%s: LLDP-MED Network Policy TLV\n", __func__);
            if (len != 5) return discard_tlv(discarded, __func__, "%s: Invalid LLDP-MED Network Policy TLV\n");
            auto* e = zalloc<LldpMedPolicy>();
            if (e == nullptr) return discard_failed(discarded, __func__, "%s: Memory Allocation Failed\n");
            e->AppType = rd.get_u8();
            const uint8_t b2 = rd.get_u8(), b3 = rd.get_u8(), b4 = rd.get_u8();
            e->Unknown = b2 & 0x80;
            e->Tagged = b2 & 0x40;
            // Joins the split fields that the writer packs. With octets 42 59 A2 the VLAN ID is 2
            // * 128 + 44 = 300, the priority 1 * 4 + 2 = 6 and the DSCP 34.
            e->VlanId = uint16_t((b2 & 0x1F) * 128 + (b3 >> 1));
            e->L2Priority = uint8_t((b3 & 1) * 4 + (b4 >> 6));
            e->Dscp = b4 & 0x3F;
            // Keyed by application type, so a neighbour has one policy for each type and a later
            // TLV replaces it.
            if (replace_entry(&m->Policies, lldp_key(e->AppType), e, discarded, __func__,
                              "%s: Failed to insert a node\n"))
                return 1;
            m->Flags |= 0x02;
            return 1;
        }
        case 3: {
            FG_LLDP_DebugPrint(3, "%s: LLDP-MED Location Identification TLV\n", __func__);
            const uint8_t format = rd.get_u8();
            // Passes a copy of the reader, placed after the format octet, so rd still stands at
            // the first data octet when the location is copied below. In the test that follows,
            // the 2 added to n is subtype and format; for coordinates 16 + 2 gives the required
            // 18.
            const int n = location_length(format, rd, true);
            // Coordinates fill the TLV exactly; the other formats are bounded
            // by it.
            if (!rd.ok() || n < 0 || n > 255 || uint32_t(n) + 2 > len || (format == 1 && len != 18))
                return discard_tlv(discarded, __func__, "%s: Invalid LLDP-MED location identification TLV\n");
            m->LocationFormat = format;
            // Cleared first, so a shorter location leaves no tail of a longer one stored before.
            std::memset(m->Location, 0, sizeof m->Location);
            rd.get_bytes(m->Location, size_t(n));
            m->Flags |= 0x04;
            return 1;
        }
        case 4: {
            FG_LLDP_DebugPrint(3, "%s: Extended Power via MDI TLV\n", __func__);
            if (len != 4) return discard_tlv(discarded, __func__, "%s: Invalid LLDP-MED Power via MDI TLV\n");
            const uint8_t b = rd.get_u8();
            // The octet holds type in the top two bits, source in the next two and priority in the
            // low four: 0x52 gives 1, 1 and 2.
            m->PowerType = b >> 6;
            m->PowerSource = b >> 4 & 3;
            m->PowerPriority = b & 0x0F;
            m->PowerValue = rd.get_be16();
            m->Flags |= 0x08;
            return 1;
        }
        default: {
            static constexpr struct {
                const char* trace;
                const char* invalid;
            } inv[] = {
                {"%s: Inventory - Hardware Revision TLV\n",
                 "%s: Invalid LLDP-MED Inventory - Hardware Revision TLV\n"},
                {"%s: Inventory - Firmware Revision TLV\n",
                 "%s: Invalid LLDP-MED Inventory - Firmware Revision TLV\n"},
                {"%s: Inventory - Software Revision TLV\n",
                 "%s: Invalid LLDP-MED Inventory - Software Revision TLV\n"},
                {"%s: Inventory - Serial Number TLV\n",
                 "%s: Invalid LLDP-MED Inventory - Serial Number TLV\n"},
                {"%s: Inventory - Manufacture Name TLV\n",
                 "%s: Invalid LLDP-MED Inventory - Manufacture Name TLV\n"},
                {"%s: Inventory - Model Name TLV\n", "%s: Invalid LLDP-MED Inventory - Model Name TLV\n"},
                {"%s: Inventory - Asset ID TLV\n", "%s: Invalid LLDP-MED Inventory - Asset ID TLV\n"},
            };
            // Same order as inv above and as the subtypes, so subtype - 5 picks both the texts and
            // the field.
            uint8_t* fields[] = {m->HwRev, m->FwRev, m->SwRev, m->SerialNum, m->MfgName, m->ModelName, m->AssetId};
            const size_t i = subtype - 5u;
            FG_LLDP_DebugPrint(3, inv[i].trace, __func__);
            // One subtype octet and at most 32 of text.
            if (len > 33) return discard_tlv(discarded, __func__, inv[i].invalid);
            // An empty text is accepted, but sets no flag and leaves a text stored earlier as it
            // is.
            if (len == 1) return 1;
            std::memset(fields[i], 0, LLDP_INV_LEN);
            rd.get_bytes(fields[i], len - 1);
            // Subtypes 5 to 8 use the bits 0x10 to 0x80, which fills the eight bits. Subtypes 9 to
            // 11 are stored without a flag, so their presence can't be read from Flags.
            if (subtype <= 8) m->Flags |= uint8_t(0x10u << i);
            return 1;
        }
    }
}
