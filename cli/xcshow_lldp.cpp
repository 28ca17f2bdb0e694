// "show lldp statistic", "show lldp local", "show lldp msap" and
// "show lldp msap-entry <n>". Every text that came from a neighbour is
// printed through xc_safe_text: bounded by its field and with no control
// byte, so nothing sent over the network can drive the operator's terminal.
#include "cli/xcshow_lldp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "core/board_info.h"
#include "protocols/lldp/lldp.h"
#include "protocols/lldp/lldp_names.h"

namespace {

// Printed in place of a value when the lookup behind it fails, and by capability_text when no
// known bit is set. Several tables pad it with the same widths as the real values.
constexpr const char* kNA = "N/A";

int show_ports() { return board_info.uport_count; }

// The short pager: the prompt before a line when the counter reaches the
// threshold; false when the operator quit.
struct short_pager {
    // The starting count stands for lines already on the screen, so the first page is shorter than
    // the later ones. With {2, 11} the prompt comes after 9 rows, then after every 11.
    int count, threshold;
    // Must be paired with after_line around each row: this one tests the counter and the other
    // advances it. The test is for equality, so a counter that starts above the threshold would
    // never prompt.
    bool before_line() {
        if (count != threshold) return true;
        // Reset before waiting, so that the row printed after the prompt is the first of a full
        // new page.
        count = 0;
        return xcmd_pager_wait() == 1;
    }
    void after_line() { ++count; }
};

// The text of an ID by its kind: a MAC address, a network address (after
// its address-family octet when that says IPv4) or a text.
enum class id_kind { mac, address, text, reserved };

// The size bounds only the text kind; the MAC kind reads 6 bytes and the address kind up to 5,
// whatever the size. It must not exceed LLDP_ID_LEN, because the local buffer has room for that
// many characters and the final zero. The result is copied into a string before the buffer goes
// away.
std::string id_text(id_kind kind, const uint8_t* id, size_t size) {
    char b[LLDP_ID_LEN + 1];
    switch (kind) {
    case id_kind::mac:
        // Octets are printed without leading zeros, so 0x0a comes out as "a" and a MAC text varies
        // in length. The tables pad the finished string instead.
        std::snprintf(b, sizeof b, "%x:%x:%x:%x:%x:%x", id[0], id[1], id[2], id[3], id[4], id[5]);
        return b;
    case id_kind::address: {
        // A first octet of 1 is taken as the IPv4 family and skipped, so the bytes 1, a, b, c, d
        // print as a.b.c.d. With another first octet, the first four bytes are printed as they
        // stand.
        const uint8_t* a = id[0] == 1 ? id + 1 : id;
        std::snprintf(b, sizeof b, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
        return b;
    }
    case id_kind::text: xc_safe_text(id, size, b); return b;
    default: return "Reserved";
    }
}
// Chassis and port IDs number their subtypes differently: 4 is a MAC address here but a network
// address in port_id_text. The two mappings therefore cannot be merged. Subtype 0 and those above
// 7 give "Reserved" without reading the ID.
std::string chassis_id_text(uint8_t subtype, const uint8_t* id) {
    id_kind k = subtype == 4 ? id_kind::mac : subtype == 5 ? id_kind::address
              : subtype >= 1 && subtype <= 7 ? id_kind::text : id_kind::reserved;
    return id_text(k, id, LLDP_ID_LEN);
}
// Subtype 3 is the MAC address and 4 the network address; the others from 1 to 7 are shown as
// text.
std::string port_id_text(uint8_t subtype, const uint8_t* id) {
    id_kind k = subtype == 3 ? id_kind::mac : subtype == 4 ? id_kind::address
              : subtype >= 1 && subtype <= 7 ? id_kind::text : id_kind::reserved;
    return id_text(k, id, LLDP_ID_LEN);
}

// Names of the set bits joined by ", " (bit 0 first).
template <size_t N>
std::string bit_names(const char* const (&names)[N], uint16_t word) {
    // With word 0x14 the loop picks names[2] and names[4] and joins them with one separator. Bits
    // at position N and above have no name and are dropped silently, and a word with no named bit
    // gives an empty string.
    std::string out;
    for (size_t b = 0; b < N; ++b) {
        if (!(word >> b & 1)) continue;
        if (!out.empty()) out += ", ";
        out += names[b];
    }
    return out;
}
std::string capability_text(uint16_t word) {
    std::string s = bit_names(lldpnames::kCapabilities, word);
    return s.empty() ? kNA : s;
}

// Bytes in decimal separated by dots.
std::string dotted(const uint8_t* bytes, int count) {
    std::string out;
    char b[8];
    for (int i = 0; i < count; ++i) {
        std::snprintf(b, sizeof b, i ? ".%d" : "%d", bytes[i]);
        out += b;
    }
    return out;
}
std::string address_text(const uint8_t* address, const LldpManAddrInfo& info, int room) {
    // AddrStrLen also counts the subtype octet in front of the address, hence the minus one: a
    // length of 5 means 4 address bytes. A length of 0 is kept from going negative, and room, the
    // size of the caller's array, stops a larger length from reading past it.
    int n = info.AddrStrLen > 0 ? info.AddrStrLen - 1 : 0;
    return dotted(address, n < room ? n : room);
}
std::string oid_text(const LldpManAddrInfo& info) {
    // The length comes with the data, so it is cut to the size of the Oid array before the bytes
    // are read. The bytes are printed one by one, with no decoding of multi-byte OID parts.
    int n = info.OidLen < LLDP_OID_LEN ? info.OidLen : LLDP_OID_LEN;
    return dotted(info.Oid, n);
}

// Takes the port number counted from 1, while the FE_LLDP calls take the index counted from 0. A
// failed conversion gives an empty string, which the callers' "%4s" turns into blanks so the
// columns stay in line.
std::string port_name(int p) {
    char b[8] = {};
    if (xc_uport_to_string(p, b) != 1) return "";
    return b;
}

// A neighbour's field printed after its label when it is not empty.
void neighbour_text(const char* label, const char* text, size_t size) {
    char b[LLDP_TEXT_LEN + 1];
    xc_safe_text(text, size < LLDP_TEXT_LEN ? size : LLDP_TEXT_LEN, b);
    if (b[0]) cons_printf("%s%s\n", label, b);
}

// ---------------------------------------------------------------- msap-entry

void entry_basic(uint16_t i, int n, const LldpMsapSystemData& sys) {
    cons_puts("Basic Set Details");
    cons_printf("Msap_entry             :  %d\n", n);
    neighbour_text("Port Description       :  ", sys.PortDesc, sizeof sys.PortDesc);
    neighbour_text("System Name            :  ", sys.SysName, sizeof sys.SysName);
    neighbour_text("System Description     :  ", sys.SysDesc, sizeof sys.SysDesc);
    cons_printf("System Capabilities    :  %s\n", capability_text(sys.SysCapSupported).c_str());
    cons_printf("Enabled Capabilities   :  %s\n", capability_text(sys.SysCapEnabled).c_str());

    uint8_t subtype = 0, address[31] = {};
    LldpManAddrInfo info{};
    if (FE_LLDP_GetMSAPManagementAddress(0, i, 0, 0, &subtype, address, &info) == 0) {
        cons_printf("Address Sub-type       :  %d\n", subtype);
        cons_printf("Address                :  %s\n", address_text(address, info, int(sizeof address)).c_str());
        cons_printf("Interface Sub-type     :  %d\n", int(info.IfSubtype));
        cons_printf("Interface Number       :  %d\n", int(info.IfNumber));
        cons_printf("OID                    :  %s\n", oid_text(info).c_str());
    } else {
        // These labels repeat the ones in the branch above, so that a failed lookup prints the
        // same lines. A change to one list must be made in the other.
        for (const char* label : {"Address Sub-type       :  ", "Address                :  ",
                                  "Interface Sub-type     :  ", "Interface Number       :  ",
                                  "OID                    :  "})
            cons_printf("%s%s\n", label, kNA);
    }
}

void entry_8021(uint16_t i) {
    cons_puts("\n802.1 Set Details ");
    uint16_t pvid = 0;
    if (FE_LLDP_GetMSAP8021PVID(0, i, 0, &pvid) == 0)
        cons_printf("PVID                  :  %d\n", pvid);
    else
        cons_printf("PVID                  :  %s\n", kNA);
    uint16_t count = 0;
    // When the VLAN count cannot be read the section ends after the PVID line, just as it does for
    // a count of zero.
    if (FE_LLDP_GetMSAP8021Vlans(0, i, 0, &count) != 0) return;
    for (uint16_t n = 0; n < count; ++n) {
        uint16_t vid = 0;
        char name[LLDP_TEXT_LEN] = {};
        if (FE_LLDP_GetMSAP8021VlanData(0, i, 0, n, &vid, name) == 0)
            cons_printf("Vlan ID               :  Vlan%d\n", vid);
        else
            cons_printf("Vlan ID               :  %s\n", kNA);
    }
}

void entry_8023(uint16_t i) {
    cons_puts("\n802.3 Set Details");
    Lldp8023Set d{};
    if (FE_LLDP_GetMSAP8023Data(0, i, 0, &d) != 0) {
        for (const char* label : {"Auto-Negotiation      :  ", "PMD                   :  ",
                                  "MAU                   :  ", "MDI Power             :  ",
                                  "PSE Power Pair        :  ", "Aggregator Status     :  ",
                                  "Aggregator Id         :  ", "Max Frame Size        :  "})
            cons_printf("%s%s\n", label, kNA);
        return;
    }
    // Bit 0x01 is tested first and decides alone when clear: 0x03 gives "Supported And Enabled",
    // 0x01 gives "Supported", and 0x02 still gives "Not Supported". The power and aggregation
    // texts below follow the same pattern.
    const char* autoneg = !(d.AutoNeg & 0x01)  ? "Not Supported"
                          : (d.AutoNeg & 0x02) ? "Supported And Enabled"
                                               : "Supported";
    cons_printf("Auto-Negotiation      :  %s\n", autoneg);
    cons_printf("PMD                   :  %d\n", d.PmdAutoNegAdvCap);
    cons_printf("MAU                   :  %d\n", d.OperMauType);
    // The MDI power octet: 0x01 PSE class, 0x02 supported, 0x04 enabled,
    // 0x08 pair control.
    const uint8_t m = d.MdiPowerSupport;
    const char* power = !(m & 0x02) ? "Not Supported" : (m & 0x04) ? "Supported and Enabled" : "Supported";
    // For example, 0x07 prints "PSE device: PSE Power is Supported and Enabled, Pair selection can
    // not be controlled", since bit 0x08 is clear.
    cons_printf("MDI Power             :  %s device: PSE Power is %s, Pair selection can %sbe controlled\n",
                (m & 0x01) ? "PSE" : "PD", power, (m & 0x08) ? "" : "not ");
    cons_printf("PSE Power Pair        :  %d\n", d.PsePowerPair);
    const char* agg = !(d.AggStatus & 0x01)  ? "Cannot be Aggregated"
                      : (d.AggStatus & 0x02) ? "Can be Aggregated and currently in aggregation"
                                             : "Can be Aggregated but currently not in aggregation";
    cons_printf("Aggregator Status     :  %s\n", agg);
    cons_printf("Aggregator Id         :  %d\n", int(d.AggPortId));
    cons_printf("Max Frame Size        :  %d\n", d.MaxFrameSize);
}

void entry_med(uint16_t i) {
    cons_puts("\nMED Set Details");
    uint32_t cls = 0;
    uint16_t supported = 0, current = 0;
    if (FE_LLDP_GetMSAPMEDData(0, i, 0, &cls, &supported, &current) == 0) {
        // bit_names is used directly here, so a word with no named bit prints an empty value; N/A
        // is kept for a failed lookup.
        cons_printf("Capabilities          :  %s\n", bit_names(lldpnames::kMedCapabilities, supported).c_str());
        cons_printf("Current Capabilities  :  %s\n", bit_names(lldpnames::kMedCapabilities, current).c_str());
        cons_printf("Device Type           :  %s\n", lldpnames::name_of(lldpnames::kDeviceClasses, cls, 0, kNA));
    } else {
        cons_printf("Capabilities          :  %s\n", kNA);
        cons_printf("Current Capabilities  :  %s\n", kNA);
        cons_printf("Device Type           :  %s\n", kNA);
    }

    uint32_t format = 0;
    uint8_t location[257] = {};
    const bool located = FE_LLDP_GetMSAPMEDLocation(0, i, 0, &format, location) == 0;
    cons_printf("Location Format       :  %s\n", located ? lldpnames::name_of(lldpnames::kLocationFormats, format, 1, kNA) : kNA);
    cons_printf("Location ID           :  %s\n", located ? "To Be Implemented" : kNA);

    uint32_t type = 0;
    const bool typed = FE_LLDP_GetMSAPMEDPoEDeviceType(0, i, 0, &type) == 0;
    cons_printf("Power Type            :  %s\n", typed ? lldpnames::name_of(lldpnames::kPoeTypes, type, 1, kNA) : kNA);
    uint16_t power = 0;
    uint32_t source = 0, priority = 0;
    bool have = false;
    const char* const* sources = nullptr;
    // The device type chooses both the query and the table for its source codes: 2 reads the PSE
    // data and 3 the PD data. For another type, or when the type lookup failed, have stays false
    // and the table pointer stays null.
    if (typed && type == 2) {
        have = FE_LLDP_GetRemoteMEDPoEPSE(0, i, 0, &power, &source, &priority) == 0;
        sources = lldpnames::kPseSources;
    } else if (typed && type == 3) {
        have = FE_LLDP_GetRemoteMEDPoEPD(0, i, 0, &power, &source, &priority) == 0;
        sources = lldpnames::kPdSources;
    }
    char value[16];
    std::snprintf(value, sizeof value, "%d", power);
    // The test of have must come first, because it is what keeps the null table from being
    // indexed. The limit of 4 guards the lookup against a source code outside the table.
    cons_printf("Power Source          :  %s\n", have && source < 4 ? sources[source] : kNA);
    cons_printf("Power Priority        :  %s\n", have ? lldpnames::name_of(lldpnames::kPriorities, priority, 1, kNA) : kNA);
    cons_printf("Power Value           :  %s\n", have ? value : kNA);

    LldpMedInventory inv{};
    const bool inventory = FE_LLDP_GetMSAPMEDInventory(0, i, 0, &inv) == 0;
    struct inv_line {
        const char* label;
        const char* text;
    };
    const inv_line lines[] = {
        {"Hardware Revision     :  ", inv.HwRev},     {"Firmware Revision     :  ", inv.FwRev},
        {"Software Revision     :  ", inv.SwRev},     {"Serial Number         :  ", inv.SerialNum},
        {"Model Name            :  ", inv.ModelName}, {"Asset ID              :  ", inv.AssetId},
    };
    for (const inv_line& l : lines) {
        char b[LLDP_INV_LEN + 1];
        xc_safe_text(l.text, LLDP_INV_LEN, b);
        // A failed inventory lookup and an empty field look the same to the operator: both print
        // N/A.
        cons_printf("%s%s\n", l.label, inventory && b[0] ? b : kNA);
    }
}

void entry_policy(uint16_t i) {
    cons_puts("\nNetwork Policies");
    uint32_t app = 0;
    LldpMedPolicyData pol{};
    if (FE_LLDP_GetRemoteMEDPolicy(0, i, 0, 0, &app, &pol) != 0) {
        // Three pairs of N/A lines match the six lines printed when a policy is found.
        for (int k = 0; k < 3; ++k) {
            cons_printf("Application Type      :  %s\n", kNA);
            cons_printf("Unknown Policy        :  %s\n", kNA);
        }
        return;
    }
    const char* name = lldpnames::app_type_of(app, kNA);
    // The labels are the product's, also where they name another field.
    cons_printf("Application Type      :  %s\n", name);
    cons_printf("Unknown Policy        :  %s\n", pol.Unknown ? "True" : "False");
    cons_printf("Application Type      :  %s\n", pol.Tagged ? "True" : "False");
    cons_printf("Unknown Policy        :  %d\n", pol.VlanId);
    cons_printf("Application Type      :  %d\n", pol.L2Priority);
    cons_printf("Unknown Policy        :  %d\n", pol.Dscp);
}

}  // namespace

void xc_safe_text(const void* bytes, size_t max, char* out) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    size_t n = 0;
    for (; n < max && b[n]; ++n) out[n] = b[n] >= 0x20 && b[n] <= 0x7e ? char(b[n]) : '?';
    out[n] = 0;
}

int xcshow_lldp_statistic(xcmd_ctx*) {
    cons_puts(" Port  TX_Frames  RX_Discarded  RX_Errors  RX_Total  RX_TLVs_Dcard  RX_TLVs_Unknow  RX_Ageouts");
    cons_puts((" " + std::string(91, '-')).c_str());
    short_pager pager{2, 11};
    for (int i = 0; i < show_ports(); ++i) {
        if (!pager.before_line()) return 0;
        cons_printf("%4s  ", port_name(i + 1).c_str());
        uint32_t tx = 0;
        LldpRxStats rx{};
        if (FE_LLDP_GetPortStats(uint16_t(i), &tx, &rx) == 0) {
            cons_printf("%9u  ", tx);
            cons_printf("%12u ", rx.FramesDiscardedTotal);
            cons_printf("%9u  ", rx.FramesErrors);
            cons_printf("%8u  ", rx.FramesInTotal);
            cons_printf("%13u  ", rx.TLVsDiscardedTotal);
            cons_printf("%14u  ", rx.TLVsUnrecognizedTotal);
            cons_printf("%10u  ", rx.AgeoutsTotal);
        } else {
            // Widths and gaps repeat those of the numeric branch, so a port without statistics
            // keeps its columns under the headings.
            cons_printf("%9s  %12s %9s  %8s  %13s  %14s  %10s  ", kNA, kNA, kNA, kNA, kNA, kNA, kNA);
        }
        cons_chan_putc('\n');
        pager.after_line();
    }
    return 0;
}

int xcshow_lldp_local(xcmd_ctx*) {
    LldpLocalSystemData sys{};
    const bool ok = FE_LLDP_GetLocalSystemData(&sys) == 0;
    char name[LLDP_TEXT_LEN + 1], desc[LLDP_TEXT_LEN + 1];
    xc_safe_text(sys.SysName, LLDP_TEXT_LEN, name);
    xc_safe_text(sys.SysDesc, LLDP_TEXT_LEN, desc);
    cons_printf(" Chassis ID SubType   : %s\n", ok ? lldpnames::name_of(lldpnames::kChassisSubtypes, sys.ChassisIdSubtype, 1, "Reserved") : kNA);
    // The temporary string lives until the end of the whole call, so its c_str() pointer is still
    // valid while cons_printf uses it. Moving the pointer into a variable first would leave it
    // dangling.
    cons_printf(" Chassis ID           : %s \n",
                ok ? chassis_id_text(sys.ChassisIdSubtype, sys.ChassisId).c_str() : kNA);
    cons_printf(" System Name          : %s\n", name);
    cons_printf(" System Description   : %s\n", desc);
    cons_printf(" System Capabilities  : %s \n", ok ? capability_text(sys.SysCapSupported).c_str() : kNA);
    cons_printf(" Enabled Capabilities : %s\n", ok ? capability_text(sys.SysCapEnabled).c_str() : kNA);
    uint32_t cls = 0;
    cons_printf(" MED Device Type      : %s\n",
                FE_LLDP_GetPortMedDeviceClass(&cls) == 0 ? lldpnames::name_of(lldpnames::kDeviceClasses, cls, 0, "") : kNA);
    cons_chan_putc('\n');
    cons_puts(" Management Addresses ");
    cons_puts("\n -----------------------------------------  ");

    uint8_t subtype = 0, address[4] = {};
    LldpManAddrInfo info{};
    // The first call supplies the subtype and address that the second one uses as its key, so the
    // order matters, and && skips the second when the first fails. Either failure leads to the N/A
    // block.
    if (FE_LLDP_GetLocalManagementAddressType(0, 0, &subtype, address) == 0 &&
        FE_LLDP_GetLocalManagementAddress(0, subtype, address, &info) == 0) {
        cons_printf(" Address Sub-type     :\t%d\n", subtype);
        cons_printf(" Address              :\t%s \n", address_text(address, info, int(sizeof address)).c_str());
        cons_printf(" Interface Sub-type   :\t%d \n", int(info.IfSubtype));
        cons_printf(" Interface Number     :\t%d \n", int(info.IfNumber));
        cons_printf(" OID                  :\t%s\n", oid_text(info).c_str());
    } else {
        for (const char* label : {" Address Sub-type     :\t", " Address              :\t",
                                  " Interface Sub-type   :\t", " Interface Number     :\t",
                                  " OID                  :\t"})
            cons_printf("%s%s \n", label, kNA);
    }
    cons_puts(" ");

    cons_puts("Port  Port_ID_SubType   Port_ID\t\t  Port_Description ");
    cons_puts((std::string(63, '-') + "  ").c_str());
    // The count starts at 18 for the system details already printed above, so the first prompt
    // comes after 3 ports and later ones after 21.
    short_pager pager{18, 21};
    for (int i = 0; i < show_ports(); ++i) {
        if (!pager.before_line()) return 0;
        LldpLocalPortData port{};
        cons_printf("%4s  ", port_name(i + 1).c_str());
        if (FE_LLDP_GetLocalSystemPortData(uint16_t(i), &port) == 0) {
            char d[LLDP_TEXT_LEN + 1];
            xc_safe_text(port.PortDesc, LLDP_TEXT_LEN, d);
            cons_printf("%-16s  ", lldpnames::name_of(lldpnames::kPortSubtypes, port.PortIdSubtype, 1, "Reserved"));
            cons_printf("%-18s", port_id_text(port.PortIdSubtype, port.PortId).c_str());
            cons_printf("%s", d);
        } else {
            cons_printf("%-16s  %-18s%s", kNA, kNA, kNA);
        }
        cons_chan_putc('\n');
        pager.after_line();
    }
    return 0;
}

int xcshow_lldp_msap(xcmd_ctx*) {
    cons_chan_putc('\n');
    cons_puts("MSAP_Entry  Local_Port  Chassis_ID_SubType   Chassis_ID       Port_ID_SubType  Port_ID           ");
    cons_puts(std::string(98, '-').c_str());
    const int n = show_ports();
    int count = 0;
    for (int i = 0; i < n; ++i) {
        LldpMsapSystemData sys{};
        // A port without a neighbour is skipped before the counter moves, so entries are numbered
        // without gaps. xcshow_lldp_msap_entry must skip the same ports in the same order, or the
        // numbers shown here would open the wrong entry.
        if (FE_LLDP_GetMSAPSystemData(0, uint16_t(i), 0, &sys) != 0) continue;
        cons_printf("%6d   ", ++count);
        // The last two ports are shown as g1 and g2. With 26 ports, port 24 prints as 24, port 25
        // gives 25 - 26 + 2 = g1, and port 26 gives g2.
        if (i + 1 <= n - 2)
            cons_printf("%6d %7c ", i + 1, ' ');
        else
            cons_printf("    g%d %7c ", i + 1 - n + 2, ' ');
        cons_printf("%-18s  ", lldpnames::name_of(lldpnames::kChassisSubtypes, sys.ChassisIdSubtype, 1, "Reserved"));
        cons_printf("%-15s  ", chassis_id_text(sys.ChassisIdSubtype, sys.ChassisId).c_str());
        cons_printf("%-15s  ", lldpnames::name_of(lldpnames::kPortSubtypes, sys.PortIdSubtype, 1, "Reserved"));
        cons_printf("%-15s  ", port_id_text(sys.PortIdSubtype, sys.PortId).c_str());
        cons_printf("\n\r");
        if (count % 22 == 0 && !xcmd_pager_wait()) return 0;
    }
    return 0;
}

int xcshow_lldp_msap_entry(xcmd_ctx* ctx) {
    uint32_t n = 0;
    // A nonzero result means the number could not be read, and it is handed back to the caller
    // unchanged.
    if (int r = xcmd_arg_get(ctx, 4, &n)) return r;
    uint32_t seen = 0;
    for (int i = 0; i < show_ports(); ++i) {
        LldpMsapSystemData sys{};
        // The counter moves only when the lookup succeeds, because || stops at the first true
        // part. With neighbours on ports 3, 7 and 9, entry 2 is port 7. The number is a position,
        // not a fixed identity: if the neighbour on port 3 goes away, entry 2 becomes port 9.
        if (FE_LLDP_GetMSAPSystemData(0, uint16_t(i), 0, &sys) != 0 || ++seen != n) continue;
        const auto p = uint16_t(i);
        entry_basic(p, int(n), sys);
        entry_8021(p);
        entry_8023(p);
        entry_med(p);
        entry_policy(p);
        return 0;
    }
    // Reached when n is larger than the number of neighbours found, and also for 0, since the
    // counter is at least 1 when it is compared.
    cons_puts("Warning : This Msap_entry is not existed!");
    return 0;
}
