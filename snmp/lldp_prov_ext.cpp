// The LLDP provider's handlers of the extension tables: LLDP-MED (table ids
// 9-16), IEEE 802.1 (18-20) and IEEE 802.3 (21-23). Conventions as in
// lldp_prov.cpp: status always, value and data only on success.
#include <algorithm>
#include <cstring>

#include "protocols/lldp/lldp.h"
#include "snmp/lldp_prov_internal.h"

namespace lldpprov {

namespace {

// One of the seven inventory texts (0 hardware revision .. 6 asset id).
const char* inventory_text(const LldpMedInventory& v, uint32_t i) {
    // The order of the entries is the order of the selectors, so both callers only subtract the
    // base of their range: 72 for the local texts, 98 for a neighbour's. There is no check of i
    // here; the callers' range checks keep it within 0 to 6.
    const char* texts[] = {v.HwRev, v.FwRev, v.SwRev, v.SerialNum, v.MfgName, v.ModelName, v.AssetId};
    return texts[i];
}

// The location buffer: 257 octets, zero beyond what the agent fills.
constexpr size_t kLocation = 257;

}  // namespace

// ---------------------------------------------------------------- LLDP-MED

unsigned med_config(snmpprov_lldp_request* r) {
    // Only selectors 60 and 61 are kept per port; the calls behind 58, 59 and 62 take no port, so
    // those answers are the same whatever port the request names.
    const uint16_t p = port_of(r);
    switch (r->selector) {
        case 58: {
            uint16_t v = 0;
            const int rc = FE_LLDP_GetLocalMEDCap(&v);
            return answer(r, rc, v);
        }
        case 59: {
            uint32_t v = 0;
            const int rc = FE_LLDP_GetPortMedDeviceClass(&v);
            return answer(r, rc, long(v));
        }
        case 60: {
            // The MIB counts bits from the top of the octet and the agent from the bottom, so the
            // mask is turned round on the way in and again on the way out: 0xC0 (MIB bits 0 and 1)
            // reaches the agent as 0x03 and reads back as 0xC0.
            if (is_set(r)) return answer_set(r, FE_LLDP_SetPortEnableMedTxTLVs(p, bits_reverse(uint8_t(r->value))));
            uint8_t v = 0;
            const int rc = FE_LLDP_GetPortEnableMedTxTLVs(p, &v);
            return answer(r, rc, bits_reverse(v));
        }
        case 61: {
            // A TruthValue is 1 for true and 2 for false, so 2 must not reach the agent as a flag;
            // whatever is not 1 switches the notification off.
            if (is_set(r)) return answer_set(r, FE_LLDP_SetPortMedNotifyEnable(p, r->value == 1 ? 1 : 0));
            uint32_t v = 0;
            const int rc = FE_LLDP_GetPortMedNotifyEnable(p, &v);
            return answer(r, rc, truth(v));
        }
        case 62: {
            uint8_t v = 0;
            const int rc = FE_LLDP_GetPortMedFastStartConfig(&v);
            // The current value is read even for a set: when that read fails, its status is the
            // answer and nothing is written.
            if (rc != 0 || !is_set(r)) return answer(r, rc, v);
            return answer_set(r, FE_LLDP_SetPortMedFastStartConfig(uint8_t(r->value)));
        }
        default: return 1;
    }
}

// Answers one field of a local network policy. The request names the policy by its place in the
// port's list, while the agent hands out the policy itself by application type, so selectors 67 to
// 71 take two agent calls.
unsigned med_policy(snmpprov_lldp_request* r) {
    const uint16_t p = port_of(r);
    const uint32_t s = r->selector;
    // Turns foreign selectors away before any agent call, which leaves the block untouched and
    // also keeps s - 67 inside the array at the end.
    if (s < 65 || s > 71) return 1;
    if (s == 65) {
        uint16_t n = 0;
        const int rc = FE_LLDP_GetLocalMedNetPolicyCount(p, &n);
        return answer(r, rc, n);
    }
    uint8_t app = 0;
    int rc = FE_LLDP_GetLocalMEDNetPolicyApplicationType(p, uint16_t(r->sub), &app);
    // Selector 66 wants just the application type and is done here. A failed lookup ends here as
    // well, since app would then be no valid key for the next call.
    if (s == 66 || rc != 0) return answer(r, rc, app);
    LldpMedPolicyData d{};
    rc = FE_LLDP_GetLocalMEDPolicy(p, app, &d);
    // The array is built even when the call failed; d starts zeroed, so its values are defined,
    // and answer drops them unless rc is 0. Selector 69 gives index 2, the DSCP.
    const long v[] = {d.VlanId, d.L2Priority, d.Dscp, truth_any(d.Unknown), truth_any(d.Tagged)};
    return answer(r, rc, v[s - 67]);
}

unsigned med_inventory(snmpprov_lldp_request* r) {
    if (r->selector < 72 || r->selector > 78) return 1;
    LldpMedInventory v{};
    const int rc = FE_LLDP_GetLocalMEDInventory(&v);
    // The whole inventory is fetched for each text: selector 72 picks entry 0, the hardware
    // revision, and 78 picks entry 6, the asset id. The size bounds the copy because a text that
    // fills its field may have no NUL.
    return answer_text(r, rc, inventory_text(v, r->selector - 72), LLDP_INV_LEN);
}

unsigned med_location(snmpprov_lldp_request* r) {
    if (r->selector != 79 && r->selector != 80) return 1;
    const uint16_t p = port_of(r);
    uint32_t subtype = 0;
    // The subtype comes first because the agent needs it to return the location. Selector 79 asks
    // for nothing more.
    int rc = FE_LLDP_GetLocalMEDLocationSubType(p, &subtype);
    if (r->selector == 79 || rc != 0) return answer(r, rc, long(subtype));
    uint8_t location[kLocation] = {};
    rc = FE_LLDP_GetLocalMEDLocation(p, subtype, location);
    // The full buffer is returned on success, so value is 257 however much the agent filled; the
    // rest reads as zero. The data area of 1084 octets takes it uncut.
    return answer_bytes(r, rc, location, kLocation);
}

unsigned med_pse(snmpprov_lldp_request* r) {
    switch (r->selector) {
        case 81: {
            uint32_t v = 0;
            const int rc = FE_LLDP_GetLocalMEDPoEDeviceType(&v);
            return answer(r, rc, long(v));
        }
        case 82:
        case 83: {
            uint16_t power = 0;
            uint32_t priority = 0;
            // One agent call yields both power and priority, and the selector decides which of
            // them is answered.
            const int rc = FE_LLDP_GetLocalMEDPoEPSE(port_of(r), &power, &priority);
            return answer(r, rc, r->selector == 82 ? long(uint8_t(power)) : long(priority));
        }
        case 84: {
            uint32_t v = 0;
            const int rc = FE_LLDP_GetLocalMEDPoEPSEPowerSource(&v);
            return answer(r, rc, long(v));
        }
        default: return 1;
    }
}

// Answers the powered device's data from a single call that takes no port, so r->port plays no
// part. Selectors 85, 86 and 87 are power, source and priority, in the order of the array.
unsigned med_pd(snmpprov_lldp_request* r) {
    if (r->selector < 85 || r->selector > 87) return 1;
    uint16_t power = 0;
    uint32_t source = 0, priority = 0;
    const int rc = FE_LLDP_GetLocalMEDPoEPD(&power, &source, &priority);
    const long v[] = {uint8_t(power), long(source), long(priority)};
    return answer(r, rc, v[r->selector - 85]);
}

// Answers a neighbour's LLDP-MED data. Time filter, port and neighbour index together select the
// neighbour and go into every agent call.
unsigned med_remote(snmpprov_lldp_request* r) {
    const uint16_t p = port_of(r);
    const uint32_t s = r->selector, mark = r->mark;
    const int32_t rem = r->remote;
    // After this check the tests below need only the upper end of each range: each one sees just
    // the selectors the earlier ones let through, so their order matters.
    if (s < 88 || s > 113) return 1;
    if (s <= 90) {
        uint32_t device_class = 0;
        uint16_t supported = 0, current = 0;
        const int rc = FE_LLDP_GetMSAPMEDData(mark, p, rem, &device_class, &supported, &current);
        // The order follows the selectors, not the call's arguments: the device class is filled
        // first but answered last, as selector 90.
        const long v[] = {supported, current, long(device_class)};
        return answer(r, rc, v[s - 88]);
    }
    if (s == 91) {
        uint16_t n = 0;
        const int rc = FE_LLDP_GetRemoteMEDPolicyCount(mark, p, rem, &n);
        return answer(r, rc, n);
    }
    if (s <= 97) {
        uint32_t app = 0;
        LldpMedPolicyData d{};
        // Unlike the local side, one call by list position returns both the application type and
        // the policy. The type therefore sits at index 0, and selector 94 gives index 2, the layer
        // 2 priority.
        const int rc = FE_LLDP_GetRemoteMEDPolicy(mark, p, rem, uint16_t(r->sub), &app, &d);
        const long v[] = {long(app), d.VlanId, d.L2Priority, d.Dscp, truth_any(d.Unknown), truth_any(d.Tagged)};
        return answer(r, rc, v[s - 92]);
    }
    if (s <= 104) {
        LldpMedInventory v{};
        const int rc = FE_LLDP_GetMSAPMEDInventory(mark, p, rem, &v);
        return answer_text(r, rc, inventory_text(v, s - 98), LLDP_INV_LEN);
    }
    if (s <= 106) {
        uint32_t subtype = 0;
        uint8_t location[kLocation] = {};
        const int rc = FE_LLDP_GetMSAPMEDLocation(mark, p, rem, &subtype, location);
        if (s == 105) return answer(r, rc, long(subtype));
        return answer_bytes(r, rc, location, kLocation);
    }
    if (s == 107) {
        uint32_t v = 0;
        const int rc = FE_LLDP_GetMSAPMEDPoEDeviceType(mark, p, rem, &v);
        return answer(r, rc, long(v));
    }
    uint16_t power = 0;
    uint32_t source = 0, priority = 0;
    // Selectors 108 to 110 read the PSE side and 111 to 113 the PD side; both calls fill the same
    // three variables.
    const int rc = s <= 110 ? FE_LLDP_GetRemoteMEDPoEPSE(mark, p, rem, &power, &source, &priority)
                            : FE_LLDP_GetRemoteMEDPoEPD(mark, p, rem, &power, &source, &priority);
    const long v[] = {power, long(source), long(priority)};
    // The remainder folds both ranges onto one array: 109 and 112 both give index 1, the source.
    return answer(r, rc, v[(s - 108) % 3]);
}

// ---------------------------------------------------------------- IEEE 802.1

unsigned dot1_config(snmpprov_lldp_request* r) {
    if (r->selector < 142 || r->selector > 145) return 1;
    const uint16_t p = port_of(r);
    // Each selector owns one bit of the port's mask: 142 is 0x01, 145 is 0x08.
    const uint8_t bit = uint8_t(1u << (r->selector - 142));
    uint8_t mask = 0;
    // The agent's setter takes the whole mask, so a set starts from the current one to keep the
    // other three selectors' bits. If this read fails, nothing is written.
    const int rc = FE_LLDP_GetPortEnable8021TxTLVs(p, &mask);
    if (rc != 0 || !is_set(r)) return answer(r, rc, truth_any(mask & bit));
    // With mask 0x05 and selector 144 (bit 0x04), value 2 gives 0x01; with selector 143 (bit
    // 0x02), value 1 gives 0x07.
    mask = r->value == 1 ? uint8_t(mask | bit) : uint8_t(mask & ~bit);
    return answer_set(r, FE_LLDP_SetPortEnable8021TxTLVs(p, mask));
}

// Answers the local IEEE 802.1 data of a port. Lists are read by position in r->sub, and v serves
// as the answer or as the key of a second call.
unsigned dot1_local(snmpprov_lldp_request* r) {
    const uint16_t p = port_of(r);
    const uint16_t n = uint16_t(r->sub);
    uint16_t v = 0;
    switch (r->selector) {
        case 146: { const int rc = FE_LLDP_GetLocal8021PVID(p, &v); return answer(r, rc, v); }
        case 147: { const int rc = FE_LLDP_GetLocal8021PPVIDCount(p, &v); return answer(r, rc, v); }
        case 148: { const int rc = FE_LLDP_GetLocal8021PPVID(p, n, &v); return answer(r, rc, v); }
        case 149:
        case 150: {
            int rc = FE_LLDP_GetLocal8021PPVID(p, n, &v);
            uint32_t supported = 0, enabled = 0;
            // The flags are looked up by the identifier found at position n, not by n itself, so
            // this call runs only when the first one succeeded. Otherwise the first status is
            // reported.
            if (rc == 0) rc = FE_LLDP_GetLocal8021PPVIDData(p, v, &supported, &enabled);
            return answer(r, rc, truth_any(r->selector == 149 ? supported : enabled));
        }
        case 151: { const int rc = FE_LLDP_GetLocal8021VlansCount(p, &v); return answer(r, rc, v); }
        case 152: { const int rc = FE_LLDP_GetLocal8021Vlans(p, n, &v); return answer(r, rc, v); }
        case 153: {
            char name[64] = {};
            int rc = FE_LLDP_GetLocal8021Vlans(p, n, &v);
            // The name is looked up by the VLAN id just read from position n, so a failed first
            // call skips it and its status is answered.
            if (rc == 0) rc = FE_LLDP_GetLocal8021VlanData(p, v, name);
            return answer_text(r, rc, name, 32);
        }
        case 154: { const int rc = FE_LLDP_GetLocal8021NumOfProtocols(p, &v); return answer(r, rc, v); }
        case 155: {
            LldpProtocolId id{};
            const int rc = FE_LLDP_GetLocal8021ProtocolID(p, n, &id);
            // The length is capped at the size of the array, so a larger Len cannot make the copy
            // read beyond the record.
            return answer_bytes(r, rc, id.Id, std::min<size_t>(id.Len, sizeof id.Id));
        }
        default: return 1;
    }
}

// Answers a neighbour's IEEE 802.1 data. Where the local handler first turns a list position into
// an identifier, the calls here take the position directly and return identifier and details
// together.
unsigned dot1_remote(snmpprov_lldp_request* r) {
    const uint16_t p = port_of(r);
    const uint32_t mark = r->mark;
    const int32_t rem = r->remote;
    const uint16_t n = uint16_t(r->sub);
    uint16_t v = 0;
    switch (r->selector) {
        case 156: { const int rc = FE_LLDP_GetMSAP8021PVID(mark, p, rem, &v); return answer(r, rc, v); }
        case 157: { const int rc = FE_LLDP_GetMSAP8021PPVID(mark, p, rem, &v); return answer(r, rc, v); }
        case 158:
        case 159:
        case 160: {
            uint32_t supported = 0, enabled = 0;
            const int rc = FE_LLDP_GetMSAP8021PPVIDData(mark, p, rem, n, &v, &supported, &enabled);
            const long a[] = {v, truth_any(supported), truth_any(enabled)};
            return answer(r, rc, a[r->selector - 158]);
        }
        case 161: { const int rc = FE_LLDP_GetMSAP8021Vlans(mark, p, rem, &v); return answer(r, rc, v); }
        case 162:
        case 163: {
            // The agent writes the 32-octet name and a terminator after it.
            char name[64] = {};
            const int rc = FE_LLDP_GetMSAP8021VlanData(mark, p, rem, n, &v, name);
            if (r->selector == 162) return answer(r, rc, v);
            return answer_text(r, rc, name, 32);
        }
        case 164: { const int rc = FE_LLDP_GetMSAP8021NumOfProtocols(mark, p, rem, &v); return answer(r, rc, v); }
        case 165: {
            LldpProtocolId id{};
            const int rc = FE_LLDP_GetMSAP8021Protocols(mark, p, rem, n, &id);
            return answer_bytes(r, rc, id.Id, std::min<size_t>(id.Len, sizeof id.Id));
        }
        default: return 1;
    }
}

// ---------------------------------------------------------------- IEEE 802.3

unsigned dot3_config(snmpprov_lldp_request* r) {
    if (r->selector != 115) return 1;
    const uint16_t p = port_of(r);
    // One selector carries the whole mask, so a set replaces it without reading it first, unlike
    // dot1_config with its selector per bit.
    if (is_set(r)) return answer_set(r, FE_LLDP_SetPortEnable8023TxTLVs(p, bits_reverse(uint8_t(r->value))));
    uint8_t v = 0;
    const int rc = FE_LLDP_GetPortEnable8023TxTLVs(p, &v);
    return answer(r, rc, bits_reverse(v));
}

namespace {

// The thirteen answers of an IEEE 802.3 record, 0 (auto-negotiation
// supported) to 12 (maximum frame size).
unsigned dot3_answer(snmpprov_lldp_request* r, int rc, const Lldp8023Set& d, uint32_t i) {
    // This entry bypasses answer because it returns octets. The value field is not written, so the
    // length of two is not reported in the block.
    if (i == 2) {
        // The advertised capability: its two octets, first octet first.
        r->status = rc;
        if (rc == 0) {
            // Splitting by shifts fixes the order whatever the processor's byte order: 0x6C01 is
            // stored as 0x6C, then 0x01.
            r->data[0] = uint8_t(d.PmdAutoNegAdvCap >> 8);
            r->data[1] = uint8_t(d.PmdAutoNegAdvCap);
        }
        return 0;
    }
    // Index i is the selector's offset in its range. The 0 at index 2 is never answered, as that
    // case returned above, but it keeps the later entries in place. An AutoNeg of 0x01 answers 1
    // for entry 0 and 2 for entry 1.
    const long v[] = {truth_any(d.AutoNeg & 0x01),
                      truth_any(d.AutoNeg & 0x02),
                      0,
                      d.OperMauType,
                      (d.MdiPowerSupport & 0x01) ? 1 : 2,
                      truth_any(d.MdiPowerSupport & 0x02),
                      truth_any(d.MdiPowerSupport & 0x04),
                      truth_any(d.MdiPowerSupport & 0x08),
                      d.PsePowerPair,
                      d.PowerClass,
                      bits_reverse(d.AggStatus),
                      long(d.AggPortId),
                      d.MaxFrameSize};
    return answer(r, rc, v[i]);
}

}  // namespace

// Maps selectors 116 to 128 onto entries 0 to 12 of dot3_answer, which relies on this range check
// for its array index; 118 is the two-octet capability.
unsigned dot3_local(snmpprov_lldp_request* r) {
    if (r->selector < 116 || r->selector > 128) return 1;
    Lldp8023Set d{};
    const int rc = FE_LLDP_GetLocal8023Data(port_of(r), &d);
    return dot3_answer(r, rc, d, r->selector - 116);
}

// The neighbour's counterpart: selectors 129 to 141 map onto the same thirteen entries, so a
// change of their order in dot3_answer shifts both handlers. 141 gives 12, the maximum frame size.
unsigned dot3_remote(snmpprov_lldp_request* r) {
    if (r->selector < 129 || r->selector > 141) return 1;
    Lldp8023Set d{};
    const int rc = FE_LLDP_GetMSAP8023Data(r->mark, port_of(r), r->remote, &d);
    return dot3_answer(r, rc, d, r->selector - 129);
}

}  // namespace lldpprov
