// The mib_module "lldpMIB" (LLDP-MIB of IEEE 802.1AB under 1.0.8802.1.1.2):
// configuration, statistics, local system data and what the neighbours
// sent, each value asked of the LLDP provider on (1,7) at the request.
#include "snmp/lldp_mib.h"
#include "snmp/lldp_mib_internal.h"

using namespace lldpmib;

namespace {

// The write specs below hold the address of this object, and the shared code reaches the request
// block through it. Its columns and block stay empty until lldpmib_init fills them in. The name
// appears in the messages of refused writes.
mib_module g_mod{"lldpMIB", nullptr, {}};

// These descriptions tell the shared find code how instances of a column are enumerated: a single
// scalar, one row per port, one fixed row with index 1, or no rows at all. A kNone column is
// registered but never yields an instance.
constexpr rows kScalar{ROWS_SCALAR}, kPort{ROWS_PORT}, kOne{ROWS_ONE}, kNone{ROWS_NONE};
// The switch's management addresses (the same on every port): subtype and
// address octets.
constexpr rows kLocMan{ROWS_LOCAL_LIST, 6, 30, 32, 31, true};
// A neighbour row is indexed by time mark, local port and neighbour index, in that order. The
// FORM_INDEX columns of this table name one of these places, 0, 1 or 2, as their last value. They
// still read a provider value first, which confirms that the neighbour is there before its index
// is answered.
constexpr rows kRem{ROWS_REMOTE};
// The numbers are the provider table, then the selectors for the number of entries, the subtype of
// an entry and its address octets. Subtype and octets are both appended to the neighbour's index,
// so selectors 48 and 49 must name the same values as the matching columns in kColumns.
constexpr rows kRemMan{ROWS_REMOTE_LIST, 7, 47, 48, 49};
// Without an octets selector the index ends after the TLV type read through selector 54.
constexpr rows kRemUnknown{ROWS_REMOTE_LIST, 7, 53, 54};

// After the owner and the value kind come the provider table and selector, then the lowest and
// highest value allowed, both inclusive. Table and selector must equal those of the column in
// kColumns, or a set would change something other than what a get shows. An interval of 5 is
// accepted and 4 is refused.
constexpr write_spec kTxInterval{&g_mod, WRITE_INT, 3, 3, 5, 32768};
constexpr write_spec kHold{&g_mod, WRITE_INT, 3, 4, 2, 10};
constexpr write_spec kReinit{&g_mod, WRITE_INT, 3, 5, 1, 10};
constexpr write_spec kTxDelay{&g_mod, WRITE_INT, 3, 6, 1, 8192};
constexpr write_spec kNotifyInterval{&g_mod, WRITE_INT, 2, 1, 5, 3600};
// The closing true marks a per-port object: the commit takes the port from the last sub-identifier
// of the instance name. Without it the request would go out for port 0 whichever instance was
// named.
constexpr write_spec kAdmin{&g_mod, WRITE_INT, 1, 0, 1, 4, true};
constexpr write_spec kNotify{&g_mod, WRITE_INT, 2, 2, 1, 2, true};
// The two zeros are no real limits, since the range check is skipped for octet values; only their
// length is checked.
constexpr write_spec kTlvs{&g_mod, WRITE_OCTET, 3, 7, 0, 0, true};
// There is one instance for the whole switch, so no port is passed, and the value must be exactly
// as long as the board's PortList.
constexpr write_spec kManAddrPorts{&g_mod, WRITE_PORTLIST, 3, 8};

// By magic number (0 unused).
const column kColumns[] = {
    {0, 0, FORM_INT, &kNone},
    {3, 3, FORM_INT, &kScalar, writer<kTxInterval>},        // lldpMessageTxInterval
    {3, 4, FORM_INT, &kScalar, writer<kHold>},              // lldpMessageTxHoldMultiplier
    {3, 5, FORM_INT, &kScalar, writer<kReinit>},            // lldpReinitDelay
    {3, 6, FORM_INT, &kScalar, writer<kTxDelay>},           // lldpTxDelay
    {2, 1, FORM_INT, &kScalar, writer<kNotifyInterval>},    // lldpNotificationInterval
    {1, 0, FORM_INDEX, &kPort, nullptr, 0},                 // lldpPortConfigPortNum
    {1, 0, FORM_INT, &kPort, writer<kAdmin>},               // lldpPortConfigAdminStatus
    {2, 2, FORM_INT, &kPort, writer<kNotify>},              // lldpPortConfigNotificationEnable
    {3, 7, FORM_OCTET, &kPort, writer<kTlvs>},              // lldpPortConfigTLVsTxEnable
    {3, 8, FORM_BYTES, &kOne, writer<kManAddrPorts>},       // lldpConfigManAddrPortsTxEnable
    {4, 9, FORM_UINT, &kScalar},                            // lldpStatsRemTablesLastChangeTime
    {4, 10, FORM_UINT, &kScalar},                           // lldpStatsRemTablesInserts
    {4, 11, FORM_UINT, &kScalar},                           // lldpStatsRemTablesDeletes
    {4, 12, FORM_UINT, &kScalar},                           // lldpStatsRemTablesDrops
    {4, 13, FORM_UINT, &kScalar},                           // lldpStatsRemTablesAgeouts
    {5, 20, FORM_INDEX, &kPort, nullptr, 0},                // lldpStatsTxPortNum
    {5, 20, FORM_UINT, &kPort},                             // lldpStatsTxPortFramesTotal
    {4, 16, FORM_INDEX, &kPort, nullptr, 0},                // lldpStatsRxPortNum
    {4, 14, FORM_UINT, &kPort},                             // lldpStatsRxPortFramesDiscardedTotal
    {4, 15, FORM_UINT, &kPort},                             // lldpStatsRxPortFramesErrors
    {4, 16, FORM_UINT, &kPort},                             // lldpStatsRxPortFramesTotal
    {4, 17, FORM_UINT, &kPort},                             // lldpStatsRxPortTLVsDiscardedTotal
    {4, 18, FORM_UINT, &kPort},                             // lldpStatsRxPortTLVsUnrecognizedTotal
    {4, 19, FORM_UINT, &kPort},                             // lldpStatsRxPortAgeoutsTotal
    {6, 21, FORM_INT, &kScalar},                            // lldpLocChassisIdSubtype
    {6, 22, FORM_BYTES, &kScalar},                          // lldpLocChassisId
    {6, 27, FORM_BYTES, &kScalar},                          // lldpLocSysName
    {6, 26, FORM_BYTES, &kScalar},                          // lldpLocSysDesc
    {6, 28, FORM_OCTET, &kScalar},                          // lldpLocSysCapSupported
    {6, 29, FORM_OCTET, &kScalar},                          // lldpLocSysCapEnabled
    {6, 23, FORM_INDEX, &kPort, nullptr, 0},                // lldpLocPortNum
    {6, 23, FORM_INT, &kPort},                              // lldpLocPortIdSubtype
    {6, 24, FORM_BYTES, &kPort},                            // lldpLocPortId
    {6, 25, FORM_BYTES, &kPort},                            // lldpLocPortDesc
    {6, 32, FORM_INT, &kLocMan},                            // lldpLocManAddrSubtype
    {6, 31, FORM_BYTES, &kLocMan},                          // lldpLocManAddr
    {6, 33, FORM_INT, &kLocMan},                            // lldpLocManAddrLen
    {6, 34, FORM_INT, &kLocMan},                            // lldpLocManAddrIfSubtype
    {6, 35, FORM_INT, &kLocMan},                            // lldpLocManAddrIfId
    {6, 36, FORM_OID, &kLocMan},                            // lldpLocManAddrOID
    {7, 38, FORM_INDEX, &kRem, nullptr, 0},                 // lldpRemTimeMark
    {7, 38, FORM_INDEX, &kRem, nullptr, 1},                 // lldpRemLocalPortNum
    {7, 38, FORM_INDEX, &kRem, nullptr, 2},                 // lldpRemIndex
    {7, 38, FORM_INT, &kRem},                               // lldpRemChassisIdSubtype
    {7, 39, FORM_BYTES, &kRem},                             // lldpRemChassisId
    {7, 40, FORM_INT, &kRem},                               // lldpRemPortIdSubtype
    {7, 41, FORM_BYTES, &kRem},                             // lldpRemPortId
    {7, 42, FORM_BYTES, &kRem},                             // lldpRemPortDesc
    {7, 44, FORM_BYTES, &kRem},                             // lldpRemSysName
    {7, 43, FORM_BYTES, &kRem},                             // lldpRemSysDesc
    {7, 45, FORM_OCTET, &kRem},                             // lldpRemSysCapSupported
    {7, 46, FORM_OCTET, &kRem},                             // lldpRemSysCapEnabled
    {7, 48, FORM_INT, &kRemMan},                            // lldpRemManAddrSubtype
    {7, 49, FORM_BYTES, &kRemMan},                          // lldpRemManAddr
    {7, 50, FORM_INT, &kRemMan},                            // lldpRemManAddrIfSubtype
    {7, 51, FORM_INT, &kRemMan},                            // lldpRemManAddrIfId
    {7, 52, FORM_OID, &kRemMan},                            // lldpRemManAddrOID
    {7, 54, FORM_INT, &kRemUnknown},                        // lldpRemUnknownTLVType
    {7, 55, FORM_BYTES, &kRemUnknown},                      // lldpRemUnknownTLVInfo
    {0, 0, FORM_BYTES, &kNone},                             // lldpRemOrgDefInfoOUI
    {0, 0, FORM_INT, &kNone},                               // lldpRemOrgDefInfoSubtype
    {0, 0, FORM_INT, &kNone},                               // lldpRemOrgDefInfoIndex
    {0, 0, FORM_BYTES, &kNone},                             // lldpRemOrgDefInfo
};

// The agent's callback has no argument for the module, so this wrapper supplies g_mod. The magic
// number in vp then selects the entry of kColumns.
u_char* find_lldp(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    return find(g_mod, vp, name, length, exact, var_len, wm);
}

#define RO NETSNMP_OLDAPI_RONLY
#define RW NETSNMP_OLDAPI_RWRITE
// The first argument is the magic number and must equal the position of the object's entry in
// kColumns; the sub-identifiers are relative to g_root. V5(7, ..., 1, 1, 6, 1, 2) thus stands for
// 1.0.8802.1.1.2.1.1.6.1.2 and is answered by kColumns[7], the admin status.
#define V3(m, t, a, x, y, z) {m, t, a, find_lldp, 3, {x, y, z}}
#define V5(m, t, a, x, y, z, u, w) {m, t, a, find_lldp, 5, {x, y, z, u, w}}
// Entries stand in ascending OID order with magic numbers running from 1 to 63. An object inserted
// in the middle shifts the numbers of all later ones, and kColumns has to shift with them. The ASN
// type must also fit the column's form: the integer, gauge, counter and time tick types go with
// forms that answer a long. Objects 60 to 63 use kNone and so yield no instances.
struct variable7 g_vars[] = {
    V3(1, ASN_INTEGER, RW, 1, 1, 1), V3(2, ASN_INTEGER, RW, 1, 1, 2), V3(3, ASN_INTEGER, RW, 1, 1, 3),
    V3(4, ASN_INTEGER, RW, 1, 1, 4), V3(5, ASN_INTEGER, RW, 1, 1, 5),
    V5(6, ASN_INTEGER, RO, 1, 1, 6, 1, 1), V5(7, ASN_INTEGER, RW, 1, 1, 6, 1, 2),
    V5(8, ASN_INTEGER, RW, 1, 1, 6, 1, 3), V5(9, ASN_OCTET_STR, RW, 1, 1, 6, 1, 4),
    V5(10, ASN_OCTET_STR, RW, 1, 1, 7, 1, 1),
    V3(11, ASN_TIMETICKS, RO, 1, 2, 1), V3(12, ASN_GAUGE, RO, 1, 2, 2), V3(13, ASN_GAUGE, RO, 1, 2, 3),
    V3(14, ASN_GAUGE, RO, 1, 2, 4), V3(15, ASN_GAUGE, RO, 1, 2, 5),
    V5(16, ASN_INTEGER, RO, 1, 2, 6, 1, 1), V5(17, ASN_COUNTER, RO, 1, 2, 6, 1, 2),
    V5(18, ASN_INTEGER, RO, 1, 2, 7, 1, 1), V5(19, ASN_COUNTER, RO, 1, 2, 7, 1, 2),
    V5(20, ASN_COUNTER, RO, 1, 2, 7, 1, 3), V5(21, ASN_COUNTER, RO, 1, 2, 7, 1, 4),
    V5(22, ASN_COUNTER, RO, 1, 2, 7, 1, 5), V5(23, ASN_COUNTER, RO, 1, 2, 7, 1, 6),
    V5(24, ASN_GAUGE, RO, 1, 2, 7, 1, 7),
    V3(25, ASN_INTEGER, RO, 1, 3, 1), V3(26, ASN_OCTET_STR, RO, 1, 3, 2), V3(27, ASN_OCTET_STR, RO, 1, 3, 3),
    V3(28, ASN_OCTET_STR, RO, 1, 3, 4), V3(29, ASN_OCTET_STR, RO, 1, 3, 5), V3(30, ASN_OCTET_STR, RO, 1, 3, 6),
    V5(31, ASN_INTEGER, RO, 1, 3, 7, 1, 1), V5(32, ASN_INTEGER, RO, 1, 3, 7, 1, 2),
    V5(33, ASN_OCTET_STR, RO, 1, 3, 7, 1, 3), V5(34, ASN_OCTET_STR, RO, 1, 3, 7, 1, 4),
    V5(35, ASN_INTEGER, RO, 1, 3, 8, 1, 1), V5(36, ASN_OCTET_STR, RO, 1, 3, 8, 1, 2),
    V5(37, ASN_INTEGER, RO, 1, 3, 8, 1, 3), V5(38, ASN_INTEGER, RO, 1, 3, 8, 1, 4),
    V5(39, ASN_INTEGER, RO, 1, 3, 8, 1, 5), V5(40, ASN_OBJECT_ID, RO, 1, 3, 8, 1, 6),
    V5(41, ASN_TIMETICKS, RO, 1, 4, 1, 1, 1), V5(42, ASN_INTEGER, RO, 1, 4, 1, 1, 2),
    V5(43, ASN_INTEGER, RO, 1, 4, 1, 1, 3), V5(44, ASN_INTEGER, RO, 1, 4, 1, 1, 4),
    V5(45, ASN_OCTET_STR, RO, 1, 4, 1, 1, 5), V5(46, ASN_INTEGER, RO, 1, 4, 1, 1, 6),
    V5(47, ASN_OCTET_STR, RO, 1, 4, 1, 1, 7), V5(48, ASN_OCTET_STR, RO, 1, 4, 1, 1, 8),
    V5(49, ASN_OCTET_STR, RO, 1, 4, 1, 1, 9), V5(50, ASN_OCTET_STR, RO, 1, 4, 1, 1, 10),
    V5(51, ASN_OCTET_STR, RO, 1, 4, 1, 1, 11), V5(52, ASN_OCTET_STR, RO, 1, 4, 1, 1, 12),
    V5(53, ASN_INTEGER, RO, 1, 4, 2, 1, 1), V5(54, ASN_OCTET_STR, RO, 1, 4, 2, 1, 2),
    V5(55, ASN_INTEGER, RO, 1, 4, 2, 1, 3), V5(56, ASN_INTEGER, RO, 1, 4, 2, 1, 4),
    V5(57, ASN_OBJECT_ID, RO, 1, 4, 2, 1, 5),
    V5(58, ASN_INTEGER, RO, 1, 4, 3, 1, 1), V5(59, ASN_OCTET_STR, RO, 1, 4, 3, 1, 2),
    V5(60, ASN_OCTET_STR, RO, 1, 4, 4, 1, 1), V5(61, ASN_INTEGER, RO, 1, 4, 4, 1, 2),
    V5(62, ASN_INTEGER, RO, 1, 4, 4, 1, 3), V5(63, ASN_OCTET_STR, RO, 1, 4, 4, 1, 4),
};
#undef V3
#undef V5
// The sub-identifiers of g_vars are appended to this prefix, and the full names in kWriters repeat
// it, so a change here must be made there too.
const oid g_root[] = {1, 0, 8802, 1, 1, 2};

}  // namespace

void lldpmib_init() {
    // The columns are attached before registration, because find_lldp gives no answer for a magic
    // number beyond the attached table.
    g_mod.columns = kColumns;
    snmpmod_register("lldpMIB", g_vars, g_root);
    // The check keeps the block of an earlier call, so running this twice does not allocate a
    // second one. While the block is null, reads find no value and commits are refused.
    if (g_mod.block == nullptr) g_mod.block = snmpprov_lldp_block_alloc();
}

namespace {
// Instances of the writable objects for the set-path fuzz target.
const snmpmod_writer kWriters[] = {
    {"lldpMessageTxInterval", writer<kTxInterval>, {1, 0, 8802, 1, 1, 2, 1, 1, 1, 0}, 10},
    {"lldpMessageTxHoldMultiplier", writer<kHold>, {1, 0, 8802, 1, 1, 2, 1, 1, 2, 0}, 10},
    {"lldpReinitDelay", writer<kReinit>, {1, 0, 8802, 1, 1, 2, 1, 1, 3, 0}, 10},
    {"lldpTxDelay", writer<kTxDelay>, {1, 0, 8802, 1, 1, 2, 1, 1, 4, 0}, 10},
    {"lldpNotificationInterval", writer<kNotifyInterval>, {1, 0, 8802, 1, 1, 2, 1, 1, 5, 0}, 10},
    {"lldpPortConfigAdminStatus", writer<kAdmin>, {1, 0, 8802, 1, 1, 2, 1, 1, 6, 1, 2, 3}, 12},
    {"lldpPortConfigNotificationEnable", writer<kNotify>, {1, 0, 8802, 1, 1, 2, 1, 1, 6, 1, 3, 3}, 12},
    {"lldpPortConfigTLVsTxEnable", writer<kTlvs>, {1, 0, 8802, 1, 1, 2, 1, 1, 6, 1, 4, 3}, 12},
    {"lldpConfigManAddrPortsTxEnable", writer<kManAddrPorts>, {1, 0, 8802, 1, 1, 2, 1, 1, 7, 1, 1, 1}, 12},
};
}  // namespace

// The result is a view of a static table and stays valid for the life of the program. Scalar names
// in it have 10 sub-identifiers and end in 0. The per-port names have 12 and end in port 3, which
// the commit turns into provider port 2.
std::span<const snmpmod_writer> lldpmib::basic_writers() { return kWriters; }
