// The names the user interfaces print for the agent's coded values: ID
// subtypes, capabilities and the LLDP-MED codes. One copy here, so that the
// console and the pages name every value alike.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lldpnames {

// A value's name from a table indexed from `first`; `other` outside it.
template <size_t N>
constexpr const char* name_of(const char* const (&table)[N], uint32_t v, uint32_t first, const char* other) {
    return v >= first && v - first < N ? table[v - first] : other;
}

// Chassis and port ID subtypes, from 1.
inline constexpr const char* kChassisSubtypes[] = {"Chassis Component", "Interface Alias", "Port Component", "MAC",
                                                   "Network Address",   "Interface Name",  "Locally assigned"};
inline constexpr const char* kPortSubtypes[] = {"Interface Alias", "Port Component",   "MAC",
                                                "Network Address", "Interface Name",   "Agent Circuit ID",
                                                "Locally assigned"};
// System and LLDP-MED capability bits, bit 0 first.
inline constexpr const char* kCapabilities[] = {"Other",  "Repeater",  "Bridge",              "WLAN Access Point",
                                                "Router", "Telephone", "DOCSIS cable device", "Station Only"};
inline constexpr const char* kMedCapabilities[] = {"LLDP-MED Capabilities",        "Network Policy",
                                                   "Location Identification",      "Extended Power via MDI - PSE",
                                                   "Extended Power via MDI - PD", "Inventory"};
// LLDP-MED device class, from 0.
inline constexpr const char* kDeviceClasses[] = {"Not Defined", "Class I", "Class II", "Class III",
                                                 "Network Connectivity"};
// Location data format and PoE device type, from 1.
inline constexpr const char* kLocationFormats[] = {"Unknown", "Coordinate based LCI", "Civic based LCI", "ECS ELIN"};
inline constexpr const char* kPoeTypes[] = {"Unknown", "PSE", "PD", "None"};
// Power source of a PSE and of a PD, from 0; power priority, from 1.
inline constexpr const char* kPseSources[] = {"Unknown", "Primary", "Backup", "Reserved"};
inline constexpr const char* kPdSources[] = {"Unknown", "PSE", "Local", "PSE and Local"};
inline constexpr const char* kPriorities[] = {"Unknown", "Critical", "High", "Low"};

// Network policy application types: single-bit values, so a table of pairs.
struct app_type_name {
    uint32_t type;
    const char* name;
};
inline constexpr app_type_name kAppTypes[] = {
    {0, "Unknown"},           {1, "Voice"},             {2, "Voice Signaling"},
    {4, "Guest Voice"},       {8, "Guest Voice Signaling"}, {0x10, "Soft phone Voice"},
    {0x20, "Video Conference"}, {0x40, "Streaming Video"}, {0x80, "Video Signaling"},
};
// An application type's name; `other` for a value not in the table.
constexpr const char* app_type_of(uint32_t type, const char* other) {
    for (const app_type_name& a : kAppTypes)
        if (a.type == type) return a.name;
    return other;
}

}  // namespace lldpnames
