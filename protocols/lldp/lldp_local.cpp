// What the switch says about itself: the local data queries that the TLV
// writers, the web pages, the command line and the SNMP providers read.
// Each value comes from its owner or is a constant of the agent.
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/nvram.h"
#include "core/settings_media.h"
#include "lport/bcmx_port_prop.h"
#include "managers/portmgr.h"
#include "managers/system_name.h"
#include "managers/trunkmgr.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "netservices/net_util.h"
#include "protocols/framework/pdep.h"
#include "protocols/lacp/lacp.h"
#include "protocols/lldp/lldp_internal.h"
#include "protocols/lldp/lldp_sysgroup.h"

namespace {

// The common checks with the guard held by the caller.
#define LLDP_LOCAL_CHECK(refusals, port, pointers)                                  \
    lldp_api_guard api;                                                              \
    if (const int refused = lldp_refuse(refusals, __func__, port, pointers)) return refused

// A constant answer of a query: trace, checks, the value.
template <class T>
int constant(const char* fn, const char* trace, const lldp_refusals& r, int p, T* out, T value) {
    // The global queries pass p as -1 with a text that has no %d; printf formatting ignores the
    // surplus argument, so one call serves both kinds of trace.
    FG_LLDP_DebugPrint(3, trace, fn, p);
    // Held until return, so the store through out also happens under ApiLock. The lock is not
    // recursive: outside the engine's threads, a query that called another one with its guard held
    // would wait for itself forever.
    lldp_api_guard api;
    // A p of -1 skips the port check. A refusal leaves *out untouched, so a caller that ignores
    // the result keeps its own initial value.
    if (const int rv = lldp_refuse(r, fn, p, out != nullptr)) return rv;
    *out = value;
    return 0;
}

// The port's VLANs in table order: the count (members or untagged) when
// n < 0, else the VID of the n-th VLAN the port is a member of. Every slot
// is looked at (the table need not be packed) until as many VLANs as the
// table holds were seen.
void walk_vlans(uint16_t p, int n, uint16_t* count, uint16_t* vid) {
    // The agent counts ports from 0 while the port bitmaps count user ports from 1: p 0 is tested
    // as bit 1.
    const int u = p + 1;
    uint16_t seen = 0;
    // valid counts occupied slots, not matches. With two VLANs in slots 0 and 3, slots 1 and 2 are
    // passed over and the loop ends after slot 3, without a scan up to VLANMGR_MAX.
    for (int i = 0, valid = 0; i < VLANMGR_MAX && valid < vyx_vlanmgr_count_get(); ++i) {
        if (vyx_vlanmgr_vid_get(i) == VLANMGR_VID_FREE) continue;
        ++valid;
        upbmp members{}, untagged{};
        vyx_vlanmgr_ports_get_by_index(i, &members, &untagged);
        const bool member = upbmp_test(&members, u) != 0;
        const bool counted = n < 0 ? member || upbmp_test(&untagged, u) != 0 : member;
        // The bitmaps are fetched anew for each slot, so both are released here, ahead of the
        // continue and the return below. What is needed from them is already in member and
        // counted.
        upbmp_free(&members);
        upbmp_free(&untagged);
        if (!counted) continue;
        // seen holds the matches before this slot, so n is a zero-based index. For a port in the
        // VLANs of slots 0, 2 and 5, n = 1 passes slot 0 and answers with the VID of slot 2.
        if (n >= 0 && seen == n) {
            *vid = uint16_t(vyx_vlanmgr_vid_get(i));
            return;
        }
        ++seen;
    }
    // Index mode passes a null count and gets here only when n is past the port's last VLAN; *vid
    // then keeps what the caller had in it.
    if (count) *count = seen;
}

// "%s, Port #%d" (or "#G%d" for the gigabit ports), cut to 255 characters.
void port_description(uint16_t p, char* out) {
    // out must have room for LLDP_TEXT_LEN bytes. The space computed for the port suffix relies on
    // the description being terminated within that size, since a larger n would wrap the unsigned
    // subtraction.
    snmp_sysdescr_get(out, LLDP_TEXT_LEN);
    const size_t n = std::strlen(out);
    const int u = p + 1;
    // The gigabit ports are the last ones and are numbered from 1 again. With 28 ports of which 4
    // are gigabit, fe is 24: p 23 gives "#24" and p 24 gives "#G1".
    const int fe = board_info.uport_count - board_info.gig_port_count;
    // The port after the description; a long description leaves it cut.
    if (u <= fe) std::snprintf(out + n, LLDP_TEXT_LEN - n, ", Port #%d", u);
    else std::snprintf(out + n, LLDP_TEXT_LEN - n, ", Port #G%d", u - fe);
}

// The firmware version: the second field of "firmware_version".
void firmware_version(char* out, size_t size) {
    const char* v = nvram_get("firmware_version");
    // A missing variable and a value without a slash both end up null here and take the built-in
    // version.
    const char* field = v ? std::strchr(v, '/') : nullptr;
    if (field == nullptr) {
        std::snprintf(out, size, "%s", SETTINGS_FIRMWARE_VERSION);
        return;
    }
    ++field;
    const char* end = std::strchr(field, '/');
    // The length runs to the next slash, or to the end of the string when there is none.
    // "a/1.2.3/b" gives 5 and so "1.2.3"; "a/1.2.3" gives the same. The precision in the format
    // keeps the rest out.
    const int n = int(end ? end - field : int(std::strlen(field)));
    std::snprintf(out, size, "%.*s", n, field);
}

// The PMD auto-negotiation advertised capability of the IEEE 802.3
// MAC/PHY TLV and of the LLDP MIB: the bit string of RFC 3636's
// ifMauAutoNegCapAdvertisedBits (bit 0 the most significant bit of the
// first octet), made from the switch API's ability mask, whose bits a peer
// would read as other capabilities. The gigabit modes are 1000BASE-T on
// copper and 1000BASE-X on fibre. The pause abilities are advertised as the
// PAUSE and ASM_DIR bits of the base page: both directions are symmetric
// PAUSE, receive only adds ASM_DIR, transmit only is ASM_DIR alone.
uint16_t ieee_autoneg_cap(uint32_t ability, int medium) {
    // Bit 0 is 0x8000 and bit 15 is 0x0001, the reverse of the usual shift numbering; bit 5, for
    // example, is 0x0400.
    constexpr auto bit = [](int n) { return uint16_t(0x8000u >> n); };
    const bool fibre = medium == BCM_PORT_MEDIUM_FIBER;
    // Each row maps one ability to its bit number on copper and on fibre. A fibre entry of -1
    // means the mode has no separate fibre bit.
    static constexpr struct {
        uint32_t ability;
        int copper;
        int fibre;
    } kModes[] = {
        {BCM_PORT_ABIL_10MB_HD, 1, -1},    {BCM_PORT_ABIL_10MB_FD, 2, -1},    {BCM_PORT_ABIL_100MB_HD, 4, -1},
        {BCM_PORT_ABIL_100MB_FD, 5, -1},   {BCM_PORT_ABIL_1000MB_HD, 14, 12}, {BCM_PORT_ABIL_1000MB_FD, 15, 13},
    };
    uint16_t cap = 0;
    for (const auto& m : kModes) {
        // Modes without a fibre bit keep the copper one even on a fibre port. 100 and 1000 Mb full
        // duplex together give 0x0400 | 0x0001 = 0x0401 on copper and 0x0400 | 0x0004 = 0x0404 on
        // fibre.
        const int n = fibre && m.fibre >= 0 ? m.fibre : m.copper;
        if (ability & m.ability) cap |= bit(n);
    }
    // Worked values: both directions give 0x0080, receive alone 0x0080 | 0x0040 = 0x00C0, transmit
    // alone 0x0040, neither adds nothing.
    const bool tx = ability & BCM_PORT_ABIL_PAUSE_TX, rx = ability & BCM_PORT_ABIL_PAUSE_RX;
    if (rx) cap |= bit(8);        // fdxPause
    if (tx != rx) cap |= bit(9);  // fdxAPause
    return cap;
}

}  // namespace

int FE_LLDP_GetLocalSystemData(LldpLocalSystemData* out) {
    char name[256] = {};
    // Read into a local buffer before ApiLock is taken; the copy into the record below is cut to
    // the size of SysName.
    sysname_get(name);
    FG_LLDP_DebugPrint(3, "%s: Getting Local System Data\n", __func__);
    // The macro declares the guard in the function's own scope, so the lock lasts until return. It
    // must therefore stand as a plain statement, once per function, and ahead of the first write
    // to the output. __func__ expands here, so a refusal names this operation.
    LLDP_LOCAL_CHECK(LLDP_REFUSE_GLOBAL, -1, out != nullptr);
    uint8_t mac[6];
    FE_PdepGetSwitchMac(0, mac);
    // In 802.1AB, chassis ID subtype 4 is a MAC address, which fits the six bytes copied next.
    // Subtype and bytes have to change together.
    out->ChassisIdSubtype = 4;
    std::memcpy(out->ChassisId, mac, 6);
    std::snprintf(out->SysName, sizeof out->SysName, "%s", name);
    snmp_sysdescr_get(out->SysDesc, sizeof out->SysDesc);
    // Bit 2 of the system capabilities is the bridge; it is reported as both supported and
    // enabled.
    out->SysCapSupported = 4;
    out->SysCapEnabled = 4;
    return 0;
}

int FE_LLDP_GetLocalSystemPortData(uint16_t p, LldpLocalPortData* out) {
    FG_LLDP_DebugPrint(3, "%s: Getting Local System Data Per Port for port(%d)\n", __func__, p);
    LLDP_LOCAL_CHECK(LLDP_REFUSE_PORT, p, out != nullptr);
    uint8_t mac[6];
    // The MAC lookup takes the user port number, counted from 1.
    FE_PdepGetPortMac(0, p + 1, mac);
    std::memcpy(out->PortId, mac, 6);
    port_description(p, out->PortDesc);
    // Port ID subtypes have their own numbering: a MAC address is 3 here but 4 for the chassis ID.
    out->PortIdSubtype = 3;
    return 0;
}

// The single address counted here is the one FE_LLDP_GetLocalManagementAddressType finds; that
// query ignores its index.
int FE_LLDP_GetLocalManagementAddressCount(uint16_t p, uint16_t* count) {
    return constant<uint16_t>(__func__, "%s: Getting Management Address Count for port (%d)\n", LLDP_REFUSE_PORT, p,
                              count, 1);
}

// Answers the IPv4 address of eth1, or of eth0 when eth1 cannot be read or its state is -1. When
// neither serves, or the text does not parse, the result is -7 and address stays unwritten, though
// subtype has been set by then.
int FE_LLDP_GetLocalManagementAddressType(uint16_t p, uint16_t, uint8_t* subtype, uint8_t* address) {
    FG_LLDP_DebugPrint(3, "%s: Getting Number of Address Type and Address for port (%d)\n", __func__, p);
    LLDP_LOCAL_CHECK(LLDP_REFUSE_PORT, p, subtype && address);
    *subtype = 1;
    net_if_info info{};
    if (net_util_if_info_get("eth1", &info, 0) != 0 || info.state == -1) {
        // Cleared so that nothing from the failed eth1 lookup can pass for eth0's data.
        info = net_if_info{};
        if (net_util_if_info_get("eth0", &info, 0) != 0 || info.state == -1) return -7;
    }
    uint32_t addr = 0;
    if (net_util_ipaddr_parse(info.ipaddr, &addr) != 0) return -7;
    // Most significant byte first, as the address goes on the wire: 0x01020304 is stored as 1, 2,
    // 3, 4. The caller's buffer needs four bytes.
    address[0] = uint8_t(addr >> 24);
    address[1] = uint8_t(addr >> 16);
    address[2] = uint8_t(addr >> 8);
    address[3] = uint8_t(addr);
    return 0;
}

// The address given is only tested for null, not compared with the switch's own; the answer
// depends on the port alone.
int FE_LLDP_GetLocalManagementAddress(uint16_t p, uint8_t, const uint8_t* address, LldpManAddrInfo* info) {
    FG_LLDP_DebugPrint(3, "%s: Getting Management Address of the Local System\n", __func__);
    static constexpr lldp_refusals refusals = {"%s: 802.1AB not Initialized for port (%d)\n",
                                               "%s: Invalid Port Number passed (%d)\n",
                                               "%s: Invalid parameter passed for port (%d)\n"};
    LLDP_LOCAL_CHECK(refusals, p, address && info);
    int count = 0;
    const uint32_t* oid = snmp_sysobjectid_get(&count);
    const int n = snmp_oid_encode(oid, count, info->Oid, sizeof info->Oid);
    // The string length covers the subtype byte and the four bytes of an IPv4 address: 1 + 4.
    info->AddrStrLen = 5;
    info->IfNumber = p + 1u;
    info->IfSubtype = 1;
    // An encoder result of zero or below becomes length 0, so a negative value cannot turn into a
    // large unsigned length.
    info->OidLen = uint8_t(n > 0 ? n : 0);
    return 0;
}

int FE_LLDP_GetLocal8021PVID(uint16_t p, uint16_t* pvid) {
    FG_LLDP_DebugPrint(3, "%s: Getting Local System 802.1 PVID for port (%d)\n", __func__, p);
    LLDP_LOCAL_CHECK(LLDP_REFUSE_PORT, p, pvid != nullptr);
    *pvid = uint16_t(portmgr_pvid_get(p));
    return 0;
}

// With a count of 0, a caller that loops up to it never asks for a PPVID or its data.
int FE_LLDP_GetLocal8021PPVIDCount(uint16_t p, uint16_t* count) {
    return constant<uint16_t>(__func__, "%s: Getting number of PPVID for port (%d)\n", LLDP_REFUSE_PORT, p, count, 0);
}

int FE_LLDP_GetLocal8021PPVID(uint16_t p, uint16_t, uint16_t* ppvid) {
    return constant<uint16_t>(__func__, "%s: Getting Port and Protocol Vlan ID for port (%d)\n", LLDP_REFUSE_PORT, p,
                              ppvid, 1);
}

int FE_LLDP_GetLocal8021PPVIDData(uint16_t p, uint16_t, uint32_t* supported, uint32_t* enabled) {
    FG_LLDP_DebugPrint(3, "%s: Getting PPVID Data for port (%d)\n", __func__, p);
    LLDP_LOCAL_CHECK(LLDP_REFUSE_PORT, p, supported && enabled);
    *supported = 0;
    *enabled = 0;
    return 0;
}

int FE_LLDP_GetLocal8021VlansCount(uint16_t p, uint16_t* count) {
    FG_LLDP_DebugPrint(3, "%s: Getting number of Vlans for port (%d)\n", __func__, p);
    LLDP_LOCAL_CHECK(LLDP_REFUSE_PORT, p, count != nullptr);
    // The -1 selects count mode, in which vid is never written, so null is allowed.
    walk_vlans(p, -1, count, nullptr);
    return 0;
}

int FE_LLDP_GetLocal8021Vlans(uint16_t p, uint16_t n, uint16_t* vid) {
    FG_LLDP_DebugPrint(3, "%s: Getting Local System VLAN Info for port (%d)\n", __func__, p);
    LLDP_LOCAL_CHECK(LLDP_REFUSE_PORT, p, vid != nullptr);
    // n is unsigned here, so it cannot turn into the negative value that selects count mode.
    walk_vlans(p, n, nullptr, vid);
    return 0;
}

// name must hold 32 bytes, the size of the name field in LldpVlanName. The text is made from the
// number alone, without a look at whether that VLAN exists; the longest, "VLAN 65535", fits
// easily.
int FE_LLDP_GetLocal8021VlanData(uint16_t p, uint16_t vid, char* name) {
    FG_LLDP_DebugPrint(3, "%s: Getting Local System VLAN Data for port (%d)\n", __func__, p);
    LLDP_LOCAL_CHECK(LLDP_REFUSE_PORT, p, name != nullptr);
    std::snprintf(name, 32, "VLAN %d", vid);
    return 0;
}

int FE_LLDP_GetLocal8021NumOfProtocols(uint16_t p, uint16_t* count) {
    return constant<uint16_t>(__func__, "%s: Getting Local System Protocol Awareness for port (%d)\n",
                              LLDP_REFUSE_PORT, p, count, 0);
}

int FE_LLDP_GetLocal8021ProtocolID(uint16_t p, uint16_t, LldpProtocolId* out) {
    FG_LLDP_DebugPrint(3, "%s: Getting Local System Protocol ID for port (%d)\n", __func__, p);
    LLDP_LOCAL_CHECK(LLDP_REFUSE_PORT, p, out != nullptr);
    std::memset(out, 0, sizeof *out);
    out->Len = 4;
    // Four characters without a terminator: readers must go by Len and not treat Id as a string.
    std::memcpy(out->Id, "RSTP", 4);
    return 0;
}

int FE_LLDP_GetLocal8023Data(uint16_t p, Lldp8023Set* out) {
    FG_LLDP_DebugPrint(3, "%s: Getting Local System 8023 Data for port (%d)\n", __func__, p);
    LLDP_LOCAL_CHECK(LLDP_REFUSE_PORT, p, out != nullptr);
    const int u = p + 1;
    bcmx_lport_t lport = -1;
    // The switch API calls below need the logical port. When the mapping fails the answer is -18
    // and the record has not been touched.
    if (uport_to_ulpm(u, &lport) != 0) {
        FG_LLDP_DebugPrint(2, "%s: Failed to Convert UserPort(%d) to BCM Logical Port\n", __func__, u);
        return -18;
    }
    int an = 0;
    // Bit 0 says auto-negotiation is supported, bit 1 that it is enabled, so the field is 1 or 3.
    // A failed query counts as not enabled.
    out->AutoNeg = 1;
    if (bcmx_port_autoneg_get(lport, &an) == 0 && an) out->AutoNeg |= 2;
    uint32_t ability = 0;
    if (bcmx_port_advert_get(lport, &ability) == 0) {
        int medium = BCM_PORT_MEDIUM_COPPER;
        // Only the gigabit modes have different bits on copper and fibre, so the medium is asked
        // for only when one of them is advertised. Copper is the starting value.
        if (ability & (BCM_PORT_ABIL_1000MB_HD | BCM_PORT_ABIL_1000MB_FD)) bcmx_port_medium_get(lport, &medium);
        out->PmdAutoNegAdvCap = ieee_autoneg_cap(ability, medium);
    }
    // Stays 0 unless the link is up, since the type is worked out from the current speed and
    // duplex.
    out->OperMauType = 0;
    int up = 0;
    if (bcmx_port_link_status_get(lport, &up) == 0 && up == 1) {
        int speed = 0, duplex = 0;
        bcmx_port_speed_get(lport, &speed);
        bcmx_port_duplex_get(lport, &duplex);
        out->OperMauType = portmgr_mau_type(lport, speed, duplex);
    }
    out->MdiPowerSupport = 0;
    out->PsePowerPair = 0;
    out->PowerClass = 0;
    // Bit 0 says the port can be aggregated; bit 1 is added below when it is in an aggregation,
    // giving 3.
    out->AggStatus = 1;
    uint16_t key = 0;
    // LACP is asked first and its admin key becomes the aggregation ID; the trunk table is
    // consulted only when LACP has no answer. The null argument makes the first call a mere test.
    // LACP takes the port counted from 0, the trunk manager the user port.
    if (FE_LamGetPortInfo(p, nullptr) == 0 && FE_LamGetPortAdminKey(p, &key) == 0) {
        out->AggPortId = key;
        out->AggStatus |= 2;
    } else if (const int t = trunkmgr_port_trunk_get(u); t == -1) {
        out->AggPortId = 0;
    } else {
        // Shifted by one so that trunk 0 is reported as 1 and stays distinct from the 0 of a port
        // in no trunk.
        out->AggPortId = uint32_t(t + 1);
        out->AggStatus |= 2;
    }
    int max = 0;
    out->MaxFrameSize = 0;
    if (bcmx_port_frame_max_get(lport, &max) == 0) out->MaxFrameSize = uint16_t(max);
    return 0;
}

// The capabilities belong to the whole switch, so no port is checked. 0x0017 sets bits 0, 1, 2 and
// 4.
int FE_LLDP_GetLocalMEDCap(uint16_t* caps) {
    return constant<uint16_t>(__func__, "%s: Getting MED Device Capabilities\n", LLDP_REFUSE_GLOBAL, -1, caps,
                              0x0017);
}

int FE_LLDP_GetLocalMedNetPolicyCount(uint16_t p, uint16_t* count) {
    return constant<uint16_t>(__func__, "%s: Getting Number of Network Policy for port (%d)\n", LLDP_REFUSE_PORT, p,
                              count, 0);
}

int FE_LLDP_GetLocalMEDNetPolicyApplicationType(uint16_t p, uint16_t, uint8_t* app_type) {
    return constant<uint8_t>(__func__, "%s: Getting Network Policy Application Type for port (%d)\n",
                             LLDP_REFUSE_PORT, p, app_type, 0);
}

// The five values fill the record by position, so reordering the members of LldpMedPolicyData can
// change this answer without any compile error.
int FE_LLDP_GetLocalMEDPolicy(uint16_t p, uint8_t, LldpMedPolicyData* out) {
    return constant<LldpMedPolicyData>(__func__, "%s: Getting MED Policy for port (%d)\n", LLDP_REFUSE_PORT, p, out,
                                       LldpMedPolicyData{0, 0, 1, 0, 0});
}

int FE_LLDP_GetLocalMEDLocationSubType(uint16_t p, uint32_t* format) {
    return constant<uint32_t>(__func__, "%s: Getting Location SubType for port (%d)\n", LLDP_REFUSE_PORT, p, format,
                              2);
}

int FE_LLDP_GetLocalMEDLocation(uint16_t p, uint32_t, uint8_t* buffer) {
    FG_LLDP_DebugPrint(3, "%s: Getting MED Location for port (%d)\n", __func__, p);
    LLDP_LOCAL_CHECK(LLDP_REFUSE_PORT, p, buffer != nullptr);
    // Sixteen bytes are cleared whatever format the caller names, so the buffer must be at least
    // that long.
    std::memset(buffer, 0, 16);
    return 0;
}

int FE_LLDP_GetLocalMEDInventory(LldpMedInventory* out) {
    FG_LLDP_DebugPrint(3, "%s: Getting MED Inventory\n", __func__);
    LLDP_LOCAL_CHECK(LLDP_REFUSE_GLOBAL, -1, out != nullptr);
    // Clears the bytes behind each string too, as snprintf writes nothing past the terminator. Of
    // the texts that follow, only the firmware revision and the model name are looked up; the
    // others are fixed.
    std::memset(out, 0, sizeof *out);
    std::snprintf(out->HwRev, sizeof out->HwRev, "HW Rev");
    firmware_version(out->FwRev, sizeof out->FwRev);
    std::snprintf(out->SwRev, sizeof out->SwRev, "SW Rev");
    std::snprintf(out->SerialNum, sizeof out->SerialNum, "Serial No");
    std::snprintf(out->MfgName, sizeof out->MfgName, "Broadcom");
    std::snprintf(out->ModelName, sizeof out->ModelName, "%s", board_info_name());
    std::snprintf(out->AssetId, sizeof out->AssetId, "Asset ID");
    return 0;
}

int FE_LLDP_GetLocalMEDPoEDeviceType(uint32_t* type) {
    return constant<uint32_t>(__func__, "%s: Getting MED Device Type\n", LLDP_REFUSE_GLOBAL, -1, type, 1);
}

// The values are the same for every port, but a port number out of range is still refused.
int FE_LLDP_GetLocalMEDPoEPSE(uint16_t p, uint16_t* power, uint32_t* priority) {
    FG_LLDP_DebugPrint(3, "%s: Getting MED PSE Info for port (%d)\n", __func__, p);
    LLDP_LOCAL_CHECK(LLDP_REFUSE_PORT, p, power && priority);
    *power = 0;
    *priority = 1;
    return 0;
}

int FE_LLDP_GetLocalMEDPoEPSEPowerSource(uint32_t* source) {
    return constant<uint32_t>(__func__, "%s: Getting MED PSE Power Source\n", LLDP_REFUSE_GLOBAL, -1, source, 1);
}

int FE_LLDP_GetLocalMEDPoEPD(uint16_t* power, uint32_t* source, uint32_t* priority) {
    FG_LLDP_DebugPrint(3, "%s: Getting MED PD Info\n", __func__);
    // All three pointers are required, so a refused call writes none of the outputs and an
    // accepted one writes them all.
    LLDP_LOCAL_CHECK(LLDP_REFUSE_GLOBAL, -1, power && source && priority);
    *power = 0;
    *source = 1;
    *priority = 1;
    return 0;
}
