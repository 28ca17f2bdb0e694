// The module "lldpXMedMIB" (the LLDP-MED extension of LLDP-MIB, under
// 1.0.8802.1.1.2.1.5.10247): device class, per-port LLDP-MED
// configuration, fast start, the switch's policies, inventory, location and
// power, and what the neighbours sent, asked of the LLDP provider on (1,7).
#include "snmp/lldp_mib.h"
#include "snmp/lldp_mib_internal.h"

using namespace lldpmib;

namespace {

#define RO NETSNMP_OLDAPI_RONLY
#define RW NETSNMP_OLDAPI_RWRITE

// Block and columns are filled in by lldpmib_med_init; the write specs below need only the
// address, which is fixed already.
mib_module g_med{"lldpXMedMIB", nullptr, {}};

constexpr rows kScalar{ROWS_SCALAR}, kPort{ROWS_PORT}, kRem{ROWS_REMOTE};
// Policies indexed by application type; one location per port or
// neighbour, indexed by its subtype.
constexpr rows kLocPolicy{ROWS_LOCAL_LIST, 10, 65, 66};
// Without a count selector there is a single entry, and selector 79 supplies its index value. A
// location of subtype 2 on user port 3 therefore has the instance 3.2. The neighbours' counterpart
// works the same way with selector 105.
constexpr rows kLocLocation{ROWS_LOCAL_LIST, 13, 0, 79};
// Selector 91 counts the policies and 92 gives the application type that indexes each. Selector 92
// also serves the column lldpXMedRemMediaPolicyAppType below, so type 1 appears as the number 1 in
// the index and as the octets 01 00 00 00 in the column. The local policies do the same with 66.
constexpr rows kRemPolicy{ROWS_REMOTE_LIST, 16, 91, 92};
constexpr rows kRemLocation{ROWS_REMOTE_LIST, 16, 0, 105};

constexpr write_spec kTlvs{&g_med, WRITE_OCTET, 9, 60, 0, 0, true};
constexpr write_spec kNotify{&g_med, WRITE_INT, 9, 61, 1, 2, true};
// A scalar, so per_port keeps its default of false: the last sub-identifier is 0 and names no
// port. Gauge32 values from 1 to 10 are accepted.
constexpr write_spec kFastStart{&g_med, WRITE_UNSIGNED, 9, 62, 1, 10};
// The agent offers no way to set a port's location.
constexpr write_spec kLocation{&g_med, WRITE_REFUSED, 13, 80, 0, 0, true};

// Looked up by magic number, which is the position here; entry 0 fills an unused place. Selectors
// do not follow the positions: entry 1 asks 59 and entry 2 asks 58, so neither can be worked out
// from the other. The two location subtypes are FORM_INDEX columns, taken from the instance at
// position 1 after the port, or at 3 after time mark, port and remote index.
const column kColumns[] = {
    {0, 0, FORM_INT, &kScalar},
    {9, 59, FORM_INT, &kScalar},                      // lldpXMedLocDeviceClass
    {9, 58, FORM_VALUE4, &kPort},                     // lldpXMedPortCapSupported
    {9, 60, FORM_VALUE4, &kPort, writer<kTlvs>},      // lldpXMedPortConfigTLVsTxEnable
    {9, 61, FORM_INT, &kPort, writer<kNotify>},       // lldpXMedPortConfigNotifEnable
    {9, 62, FORM_UINT, &kScalar, writer<kFastStart>}, // lldpXMedFastStartRepeatCount
    {10, 66, FORM_VALUE4, &kLocPolicy},               // lldpXMedLocMediaPolicyAppType
    {10, 67, FORM_INT, &kLocPolicy},                  // lldpXMedLocMediaPolicyVlanID
    {10, 68, FORM_INT, &kLocPolicy},                  // lldpXMedLocMediaPolicyPriority
    {10, 69, FORM_INT, &kLocPolicy},                  // lldpXMedLocMediaPolicyDscp
    {10, 70, FORM_INT, &kLocPolicy},                  // lldpXMedLocMediaPolicyUnknown
    {10, 71, FORM_INT, &kLocPolicy},                  // lldpXMedLocMediaPolicyTagged
    {11, 72, FORM_BYTES, &kScalar},                   // lldpXMedLocHardwareRev
    {11, 73, FORM_BYTES, &kScalar},                   // lldpXMedLocFirmwareRev
    {11, 74, FORM_BYTES, &kScalar},                   // lldpXMedLocSoftwareRev
    {11, 75, FORM_BYTES, &kScalar},                   // lldpXMedLocSerialNum
    {11, 76, FORM_BYTES, &kScalar},                   // lldpXMedLocMfgName
    {11, 77, FORM_BYTES, &kScalar},                   // lldpXMedLocModelName
    {11, 78, FORM_BYTES, &kScalar},                   // lldpXMedLocAssetID
    {0, 0, FORM_INDEX, &kLocLocation, nullptr, 1},    // lldpXMedLocLocationSubtype
    {13, 80, FORM_BYTES, &kLocLocation, writer<kLocation>},  // lldpXMedLocLocationInfo
    {14, 81, FORM_INT, &kScalar},                     // lldpXMedLocXPoEDeviceType
    {14, 82, FORM_UINT, &kPort},                      // lldpXMedLocXPoEPSEPortPowerAv
    {14, 83, FORM_INT, &kPort},                       // lldpXMedLocXPoEPSEPortPDPriority
    {14, 84, FORM_INT, &kScalar},                     // lldpXMedLocXPoEPSEPowerSource
    {15, 85, FORM_UINT, &kScalar},                    // lldpXMedLocXPoEPDPowerReq
    {15, 86, FORM_INT, &kScalar},                     // lldpXMedLocXPoEPDPowerSource
    {15, 87, FORM_INT, &kScalar},                     // lldpXMedLocXPoEPDPowerPriority
    {16, 88, FORM_VALUE4, &kRem},                     // lldpXMedRemCapSupported
    {16, 89, FORM_VALUE4, &kRem},                     // lldpXMedRemCapCurrent
    {16, 90, FORM_INT, &kRem},                        // lldpXMedRemDeviceClass
    {16, 92, FORM_VALUE4, &kRemPolicy},               // lldpXMedRemMediaPolicyAppType
    {16, 93, FORM_INT, &kRemPolicy},                  // lldpXMedRemMediaPolicyVlanID
    {16, 94, FORM_INT, &kRemPolicy},                  // lldpXMedRemMediaPolicyPriority
    {16, 95, FORM_INT, &kRemPolicy},                  // lldpXMedRemMediaPolicyDscp
    {16, 96, FORM_INT, &kRemPolicy},                  // lldpXMedRemMediaPolicyUnknown
    {16, 97, FORM_INT, &kRemPolicy},                  // lldpXMedRemMediaPolicyTagged
    {16, 98, FORM_BYTES, &kRem},                      // lldpXMedRemHardwareRev
    {16, 99, FORM_BYTES, &kRem},                      // lldpXMedRemFirmwareRev
    {16, 100, FORM_BYTES, &kRem},                     // lldpXMedRemSoftwareRev
    {16, 101, FORM_BYTES, &kRem},                     // lldpXMedRemSerialNum
    {16, 102, FORM_BYTES, &kRem},                     // lldpXMedRemMfgName
    {16, 103, FORM_BYTES, &kRem},                     // lldpXMedRemModelName
    {16, 104, FORM_BYTES, &kRem},                     // lldpXMedRemAssetID
    {0, 0, FORM_INDEX, &kRemLocation, nullptr, 3},    // lldpXMedRemLocationSubtype
    {16, 106, FORM_BYTES, &kRemLocation},             // lldpXMedRemLocationInfo
    {16, 107, FORM_INT, &kRem},                       // lldpXMedRemXPoEDeviceType
    {16, 108, FORM_UINT, &kRem},                      // lldpXMedRemXPoEPSEPowerAv
    {16, 109, FORM_INT, &kRem},                       // lldpXMedRemXPoEPSEPowerSource
    {16, 110, FORM_INT, &kRem},                       // lldpXMedRemXPoEPSEPowerPriority
    {16, 111, FORM_UINT, &kRem},                      // lldpXMedRemXPoEPDPowerReq
    {16, 112, FORM_INT, &kRem},                       // lldpXMedRemXPoEPDPowerSource
    {16, 113, FORM_INT, &kRem},                       // lldpXMedRemXPoEPDPowerPriority
};

// Gives the shared find its module, which the library's callback signature has no room for.
u_char* find_med(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    return find(g_med, vp, name, length, exact, var_len, wm);
}

// For scalars: three sub-identifiers below the root, with the instance .0 following. Each variable
// declared with it has kScalar in kColumns.
#define M3(m, t, a, x, y, z) {m, t, a, find_med, 3, {x, y, z}}
// For table columns: the last three of the five sub-identifiers are table, entry and column, and
// the row's index follows them.
#define M5(m, t, a, x, y, z, u, w) {m, t, a, find_med, 5, {x, y, z, u, w}}
// The numbers tie each name to its entry in kColumns. Number 22, named 1.2.11.1.1, finds {14, 82,
// FORM_UINT, &kPort}, so a read for user port 3 asks table 14 for selector 82. Types go with
// forms: ASN_GAUGE stands exactly where the form is FORM_UINT, and FORM_VALUE4 and FORM_BYTES
// columns are octet strings. A mismatch would send the value out under the wrong type.
struct variable7 g_vars[] = {
    M3(1, ASN_INTEGER, RO, 1, 1, 1),
    M5(2, ASN_OCTET_STR, RO, 1, 1, 2, 1, 1), M5(3, ASN_OCTET_STR, RW, 1, 1, 2, 1, 2),
    M5(4, ASN_INTEGER, RW, 1, 1, 2, 1, 3),
    M3(5, ASN_GAUGE, RW, 1, 1, 3),
    M5(6, ASN_OCTET_STR, RO, 1, 2, 1, 1, 1), M5(7, ASN_INTEGER, RO, 1, 2, 1, 1, 2),
    M5(8, ASN_INTEGER, RO, 1, 2, 1, 1, 3),   M5(9, ASN_INTEGER, RO, 1, 2, 1, 1, 4),
    M5(10, ASN_INTEGER, RO, 1, 2, 1, 1, 5),  M5(11, ASN_INTEGER, RO, 1, 2, 1, 1, 6),
    M3(12, ASN_OCTET_STR, RO, 1, 2, 2), M3(13, ASN_OCTET_STR, RO, 1, 2, 3), M3(14, ASN_OCTET_STR, RO, 1, 2, 4),
    M3(15, ASN_OCTET_STR, RO, 1, 2, 5), M3(16, ASN_OCTET_STR, RO, 1, 2, 6), M3(17, ASN_OCTET_STR, RO, 1, 2, 7),
    M3(18, ASN_OCTET_STR, RO, 1, 2, 8),
    M5(19, ASN_INTEGER, RO, 1, 2, 9, 1, 1),  M5(20, ASN_OCTET_STR, RW, 1, 2, 9, 1, 2),
    M3(21, ASN_INTEGER, RO, 1, 2, 10),
    M5(22, ASN_GAUGE, RO, 1, 2, 11, 1, 1),   M5(23, ASN_INTEGER, RO, 1, 2, 11, 1, 2),
    M3(24, ASN_INTEGER, RO, 1, 2, 12),
    M3(25, ASN_GAUGE, RO, 1, 2, 13), M3(26, ASN_INTEGER, RO, 1, 2, 14), M3(27, ASN_INTEGER, RO, 1, 2, 15),
    M5(28, ASN_OCTET_STR, RO, 1, 3, 1, 1, 1), M5(29, ASN_OCTET_STR, RO, 1, 3, 1, 1, 2),
    M5(30, ASN_INTEGER, RO, 1, 3, 1, 1, 3),
    M5(31, ASN_OCTET_STR, RO, 1, 3, 2, 1, 1), M5(32, ASN_INTEGER, RO, 1, 3, 2, 1, 2),
    M5(33, ASN_INTEGER, RO, 1, 3, 2, 1, 3),  M5(34, ASN_INTEGER, RO, 1, 3, 2, 1, 4),
    M5(35, ASN_INTEGER, RO, 1, 3, 2, 1, 5),  M5(36, ASN_INTEGER, RO, 1, 3, 2, 1, 6),
    M5(37, ASN_OCTET_STR, RO, 1, 3, 3, 1, 1), M5(38, ASN_OCTET_STR, RO, 1, 3, 3, 1, 2),
    M5(39, ASN_OCTET_STR, RO, 1, 3, 3, 1, 3), M5(40, ASN_OCTET_STR, RO, 1, 3, 3, 1, 4),
    M5(41, ASN_OCTET_STR, RO, 1, 3, 3, 1, 5), M5(42, ASN_OCTET_STR, RO, 1, 3, 3, 1, 6),
    M5(43, ASN_OCTET_STR, RO, 1, 3, 3, 1, 7),
    M5(44, ASN_INTEGER, RO, 1, 3, 4, 1, 1),  M5(45, ASN_OCTET_STR, RO, 1, 3, 4, 1, 2),
    M5(46, ASN_INTEGER, RO, 1, 3, 5, 1, 1),
    M5(47, ASN_GAUGE, RO, 1, 3, 6, 1, 1),    M5(48, ASN_INTEGER, RO, 1, 3, 6, 1, 2),
    M5(49, ASN_INTEGER, RO, 1, 3, 6, 1, 3),
    M5(50, ASN_GAUGE, RO, 1, 3, 7, 1, 1),    M5(51, ASN_INTEGER, RO, 1, 3, 7, 1, 2),
    M5(52, ASN_INTEGER, RO, 1, 3, 7, 1, 3),
};
#undef M3
#undef M5
// These nine sub-identifiers also begin each instance in kWriters, where they are written out
// again; the two must agree.
const oid g_root[] = {1, 0, 8802, 1, 1, 2, 1, 5, 10247};

// The lengths differ with the kind of instance. A port's column has 9 root, 5 name and 1 index
// sub-identifiers, making 15. The fast start scalar has 9, 3 and the closing 0, making 13. A
// location has two index sub-identifiers, port 3 and subtype 2, making 16. A length that is too
// short would cut off part of the index.
const snmpmod_writer kWriters[] = {
    {"lldpXMedPortConfigTLVsTxEnable", writer<kTlvs>, {1, 0, 8802, 1, 1, 2, 1, 5, 10247, 1, 1, 2, 1, 2, 3}, 15},
    {"lldpXMedPortConfigNotifEnable", writer<kNotify>, {1, 0, 8802, 1, 1, 2, 1, 5, 10247, 1, 1, 2, 1, 3, 3}, 15},
    {"lldpXMedFastStartRepeatCount", writer<kFastStart>, {1, 0, 8802, 1, 1, 2, 1, 5, 10247, 1, 1, 3, 0}, 13},
    {"lldpXMedLocLocationInfo", writer<kLocation>, {1, 0, 8802, 1, 1, 2, 1, 5, 10247, 1, 2, 9, 1, 2, 3, 2}, 16},
};

}  // namespace

void lldpmib_med_init() {
    // Set ahead of the registration, because find_med looks its columns up through g_med and must
    // not meet an empty span.
    g_med.columns = kColumns;
    snmpmod_register("lldpXMedMIB", g_vars, g_root);
    // The test keeps a repeated call from using up another of the provider's limited blocks. If
    // none could be had, the pointer remains null and the next call asks again.
    if (g_med.block == nullptr) g_med.block = snmpprov_lldp_block_alloc();
}

// Hands out a view of the static array, with nothing for the caller to free.
std::span<const snmpmod_writer> lldpmib::med_writers() { return kWriters; }
