// The modules "lldpXdot1MIB" (IEEE 802.1 extension of LLDP-MIB, under
// 1.0.8802.1.1.2.1.5.32962) and "lldpXdot3MIB" (IEEE 802.3 extension, under
// 1.0.8802.1.1.2.1.5.4623), asked of the LLDP provider on (1,7).
#include "snmp/lldp_mib.h"
#include "snmp/lldp_mib_internal.h"

using namespace lldpmib;

namespace {

#define RO NETSNMP_OLDAPI_RONLY
#define RW NETSNMP_OLDAPI_RWRITE

// The kind alone describes these two, so their table and selectors stay 0. The column tables below
// hold pointers to them, which is why they are named objects at namespace scope and not
// temporaries.
constexpr rows kPort{ROWS_PORT}, kRem{ROWS_REMOTE};

// ---------------------------------------------------------------- IEEE 802.1

mib_module g_dot1{"lldpXdot1MIB", nullptr, {}};

// A port's or neighbour's lists: PPVIDs and VLANs indexed by their own
// value, protocol identities numbered from 1.
constexpr rows kLocPpvid{ROWS_LOCAL_LIST, 19, 147, 148};
// Selector 151 gives the number of entries and 152 the index value of one entry, so a port's VLAN
// 100 is indexed by 100. In kLocProto and kRemProto the entry selector is 0, which makes the index
// the position plus one: entries 0, 1 and 2 become 1, 2 and 3.
constexpr rows kLocVlan{ROWS_LOCAL_LIST, 19, 151, 152};
constexpr rows kLocProto{ROWS_LOCAL_LIST, 19, 154, 0};
constexpr rows kRemPpvid{ROWS_REMOTE_LIST, 20, 157, 158};
constexpr rows kRemVlan{ROWS_REMOTE_LIST, 20, 161, 162};
constexpr rows kRemProto{ROWS_REMOTE_LIST, 20, 164, 0};

// The fields are owner, kind, table, selector, lowest and highest value, and per_port. These
// objects take an INTEGER of 1 or 2, and the last sub-identifier of the instance names the user
// port. The address of g_dot1 is fixed here while its columns are still empty; they can only be
// filled in later, because the column table itself refers to these specs.
constexpr write_spec kPvidTx{&g_dot1, WRITE_INT, 18, 142, 1, 2, true};
constexpr write_spec kVlanNameTx{&g_dot1, WRITE_INT, 18, 143, 1, 2, true};
constexpr write_spec kProtoVlanTx{&g_dot1, WRITE_INT, 18, 144, 1, 2, true};
constexpr write_spec kProtocolTx{&g_dot1, WRITE_INT, 18, 145, 1, 2, true};

// The position in this table is the variable's magic number, so an entry may not be moved or
// inserted without renumbering g_dot1_vars. Entry 0 only fills the place of a number no variable
// uses. For FORM_INDEX the last field counts from 0 within the instance: an entry follows the port
// in a local list, hence 1, and follows time mark, port and remote index in a neighbour's list,
// hence 3. Those columns name table 0 and so ask the provider nothing.
const column kDot1Columns[] = {
    {0, 0, FORM_INT, &kPort},
    {18, 142, FORM_INT, &kPort, writer<kPvidTx>},       // lldpXdot1ConfigPortVlanTxEnable
    {18, 143, FORM_INT, &kPort, writer<kVlanNameTx>},   // lldpXdot1ConfigVlanNameTxEnable
    {18, 144, FORM_INT, &kPort, writer<kProtoVlanTx>},  // lldpXdot1ConfigProtoVlanTxEnable
    {18, 145, FORM_INT, &kPort, writer<kProtocolTx>},   // lldpXdot1ConfigProtocolTxEnable
    {19, 146, FORM_INT, &kPort},                        // lldpXdot1LocPortVlanId
    {0, 0, FORM_INDEX, &kLocPpvid, nullptr, 1},         // lldpXdot1LocProtoVlanId
    {19, 149, FORM_INT, &kLocPpvid},                    // lldpXdot1LocProtoVlanSupported
    {19, 150, FORM_INT, &kLocPpvid},                    // lldpXdot1LocProtoVlanEnabled
    {0, 0, FORM_INDEX, &kLocVlan, nullptr, 1},          // lldpXdot1LocVlanId
    {19, 153, FORM_BYTES, &kLocVlan},                   // lldpXdot1LocVlanName
    {0, 0, FORM_INDEX, &kLocProto, nullptr, 1},         // lldpXdot1LocProtocolIndex
    {19, 155, FORM_BYTES, &kLocProto},                  // lldpXdot1LocProtocolId
    {20, 156, FORM_INT, &kRem},                         // lldpXdot1RemPortVlanId
    {0, 0, FORM_INDEX, &kRemPpvid, nullptr, 3},         // lldpXdot1RemProtoVlanId
    {20, 159, FORM_INT, &kRemPpvid},                    // lldpXdot1RemProtoVlanSupported
    {20, 160, FORM_INT, &kRemPpvid},                    // lldpXdot1RemProtoVlanEnabled
    {0, 0, FORM_INDEX, &kRemVlan, nullptr, 3},          // lldpXdot1RemVlanId
    {20, 163, FORM_BYTES, &kRemVlan},                   // lldpXdot1RemVlanName
    {0, 0, FORM_INDEX, &kRemProto, nullptr, 3},         // lldpXdot1RemProtocolIndex
    {20, 165, FORM_BYTES, &kRemProto},                  // lldpXdot1RemProtocolId
};

// The library's callback has no argument for a module, so this wrapper supplies g_dot1 and leaves
// the whole search to the shared find.
u_char* find_dot1(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    return find(g_dot1, vp, name, length, exact, var_len, wm);
}

// Magic number, type, access, callback, then a name of five sub-identifiers relative to the
// module's root.
#define D1(m, t, a, x, y, z, u, w) {m, t, a, find_dot1, 5, {x, y, z, u, w}}
// Each number must match a position in kDot1Columns, and the type must suit the form there. Number
// 10 has the name 1.2.3.1.2 and the type OCTET STRING, and entry 10 is {19, 153, FORM_BYTES}, the
// VLAN name. Access is RW for exactly the four entries that carry a writer.
struct variable7 g_dot1_vars[] = {
    D1(1, ASN_INTEGER, RW, 1, 1, 1, 1, 1),   D1(2, ASN_INTEGER, RW, 1, 1, 2, 1, 1),
    D1(3, ASN_INTEGER, RW, 1, 1, 3, 1, 1),   D1(4, ASN_INTEGER, RW, 1, 1, 4, 1, 1),
    D1(5, ASN_INTEGER, RO, 1, 2, 1, 1, 1),   D1(6, ASN_INTEGER, RO, 1, 2, 2, 1, 1),
    D1(7, ASN_INTEGER, RO, 1, 2, 2, 1, 2),   D1(8, ASN_INTEGER, RO, 1, 2, 2, 1, 3),
    D1(9, ASN_INTEGER, RO, 1, 2, 3, 1, 1),   D1(10, ASN_OCTET_STR, RO, 1, 2, 3, 1, 2),
    D1(11, ASN_INTEGER, RO, 1, 2, 4, 1, 1),  D1(12, ASN_OCTET_STR, RO, 1, 2, 4, 1, 2),
    D1(13, ASN_INTEGER, RO, 1, 3, 1, 1, 1),  D1(14, ASN_INTEGER, RO, 1, 3, 2, 1, 1),
    D1(15, ASN_INTEGER, RO, 1, 3, 2, 1, 2),  D1(16, ASN_INTEGER, RO, 1, 3, 2, 1, 3),
    D1(17, ASN_INTEGER, RO, 1, 3, 3, 1, 1),  D1(18, ASN_OCTET_STR, RO, 1, 3, 3, 1, 2),
    D1(19, ASN_INTEGER, RO, 1, 3, 4, 1, 1),  D1(20, ASN_OCTET_STR, RO, 1, 3, 4, 1, 2),
};
#undef D1
const oid g_dot1_root[] = {1, 0, 8802, 1, 1, 2, 1, 5, 32962};

// ---------------------------------------------------------------- IEEE 802.3

mib_module g_dot3{"lldpXdot3MIB", nullptr, {}};

// This kind takes a string of at most one octet and is described without a range, so lo and hi are
// 0 and merely fill the places before per_port.
constexpr write_spec kDot3Tx{&g_dot3, WRITE_OCTET, 21, 115, 0, 0, true};

// Positions are magic numbers here as well. With no index columns in between, the selector is the
// position plus 114 throughout: 1 asks 115 and 27 asks 141. The TLV enable object is written as
// one octet but read as four, low octet first, so a value of 0x90 is answered as 90 00 00 00.
const column kDot3Columns[] = {
    {0, 0, FORM_INT, &kPort},
    {21, 115, FORM_VALUE4, &kPort, writer<kDot3Tx>},  // lldpXdot3PortConfigTLVsTxEnable
    {22, 116, FORM_INT, &kPort},                      // lldpXdot3LocPortAutoNegSupported
    {22, 117, FORM_INT, &kPort},                      // lldpXdot3LocPortAutoNegEnabled
    {22, 118, FORM_DATA2, &kPort},                    // lldpXdot3LocPortAutoNegAdvertisedCap
    {22, 119, FORM_INT, &kPort},                      // lldpXdot3LocPortOperMauType
    {22, 120, FORM_INT, &kPort},                      // lldpXdot3LocPowerPortClass
    {22, 121, FORM_INT, &kPort},                      // lldpXdot3LocPowerMDISupported
    {22, 122, FORM_INT, &kPort},                      // lldpXdot3LocPowerMDIEnabled
    {22, 123, FORM_INT, &kPort},                      // lldpXdot3LocPowerPairControlable
    {22, 124, FORM_INT, &kPort},                      // lldpXdot3LocPowerPairs
    {22, 125, FORM_INT, &kPort},                      // lldpXdot3LocPowerClass
    {22, 126, FORM_VALUE4, &kPort},                   // lldpXdot3LocLinkAggStatus
    {22, 127, FORM_INT, &kPort},                      // lldpXdot3LocLinkAggPortId
    {22, 128, FORM_INT, &kPort},                      // lldpXdot3LocMaxFrameSize
    {23, 129, FORM_INT, &kRem},                       // lldpXdot3RemPortAutoNegSupported
    {23, 130, FORM_INT, &kRem},                       // lldpXdot3RemPortAutoNegEnabled
    {23, 131, FORM_DATA2, &kRem},                     // lldpXdot3RemPortAutoNegAdvertisedCap
    {23, 132, FORM_INT, &kRem},                       // lldpXdot3RemPortOperMauType
    {23, 133, FORM_INT, &kRem},                       // lldpXdot3RemPowerPortClass
    {23, 134, FORM_INT, &kRem},                       // lldpXdot3RemPowerMDISupported
    {23, 135, FORM_INT, &kRem},                       // lldpXdot3RemPowerMDIEnabled
    {23, 136, FORM_INT, &kRem},                       // lldpXdot3RemPowerPairControlable
    {23, 137, FORM_INT, &kRem},                       // lldpXdot3RemPowerPairs
    {23, 138, FORM_INT, &kRem},                       // lldpXdot3RemPowerClass
    {23, 139, FORM_VALUE4, &kRem},                    // lldpXdot3RemLinkAggStatus
    {23, 140, FORM_INT, &kRem},                       // lldpXdot3RemLinkAggPortId
    {23, 141, FORM_INT, &kRem},                       // lldpXdot3RemMaxFrameSize
};

// Binds g_dot3 to the shared find, as find_dot1 does for its own module.
u_char* find_dot3(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    return find(g_dot3, vp, name, length, exact, var_len, wm);
}

#define D3(m, t, a, x, y, z, u, w) {m, t, a, find_dot3, 5, {x, y, z, u, w}}
struct variable7 g_dot3_vars[] = {
    D3(1, ASN_OCTET_STR, RW, 1, 1, 1, 1, 1),
    D3(2, ASN_INTEGER, RO, 1, 2, 1, 1, 1),   D3(3, ASN_INTEGER, RO, 1, 2, 1, 1, 2),
    D3(4, ASN_OCTET_STR, RO, 1, 2, 1, 1, 3), D3(5, ASN_INTEGER, RO, 1, 2, 1, 1, 4),
    D3(6, ASN_INTEGER, RO, 1, 2, 2, 1, 1),   D3(7, ASN_INTEGER, RO, 1, 2, 2, 1, 2),
    D3(8, ASN_INTEGER, RO, 1, 2, 2, 1, 3),   D3(9, ASN_INTEGER, RO, 1, 2, 2, 1, 4),
    D3(10, ASN_INTEGER, RO, 1, 2, 2, 1, 5),  D3(11, ASN_INTEGER, RO, 1, 2, 2, 1, 6),
    D3(12, ASN_OCTET_STR, RO, 1, 2, 3, 1, 1), D3(13, ASN_INTEGER, RO, 1, 2, 3, 1, 2),
    D3(14, ASN_INTEGER, RO, 1, 2, 4, 1, 1),
    D3(15, ASN_INTEGER, RO, 1, 3, 1, 1, 1),  D3(16, ASN_INTEGER, RO, 1, 3, 1, 1, 2),
    D3(17, ASN_OCTET_STR, RO, 1, 3, 1, 1, 3), D3(18, ASN_INTEGER, RO, 1, 3, 1, 1, 4),
    D3(19, ASN_INTEGER, RO, 1, 3, 2, 1, 1),  D3(20, ASN_INTEGER, RO, 1, 3, 2, 1, 2),
    D3(21, ASN_INTEGER, RO, 1, 3, 2, 1, 3),  D3(22, ASN_INTEGER, RO, 1, 3, 2, 1, 4),
    D3(23, ASN_INTEGER, RO, 1, 3, 2, 1, 5),  D3(24, ASN_INTEGER, RO, 1, 3, 2, 1, 6),
    D3(25, ASN_OCTET_STR, RO, 1, 3, 3, 1, 1), D3(26, ASN_INTEGER, RO, 1, 3, 3, 1, 2),
    D3(27, ASN_INTEGER, RO, 1, 3, 4, 1, 1),
};
#undef D3
const oid g_dot3_root[] = {1, 0, 8802, 1, 1, 2, 1, 5, 4623};

// One sample instance for each writable object of both modules, as a full name with its length.
// The 15 is 9 sub-identifiers of root, 5 of column name and 1 of instance; the final 3 is the user
// port, which a per_port spec takes from that place. A change to a root or a column name must be
// repeated here.
const snmpmod_writer kWriters[] = {
    {"lldpXdot1ConfigPortVlanTxEnable", writer<kPvidTx>, {1, 0, 8802, 1, 1, 2, 1, 5, 32962, 1, 1, 1, 1, 1, 3}, 15},
    {"lldpXdot1ConfigVlanNameTxEnable", writer<kVlanNameTx>, {1, 0, 8802, 1, 1, 2, 1, 5, 32962, 1, 1, 2, 1, 1, 3}, 15},
    {"lldpXdot1ConfigProtoVlanTxEnable", writer<kProtoVlanTx>,
     {1, 0, 8802, 1, 1, 2, 1, 5, 32962, 1, 1, 3, 1, 1, 3}, 15},
    {"lldpXdot1ConfigProtocolTxEnable", writer<kProtocolTx>, {1, 0, 8802, 1, 1, 2, 1, 5, 32962, 1, 1, 4, 1, 1, 3}, 15},
    {"lldpXdot3PortConfigTLVsTxEnable", writer<kDot3Tx>, {1, 0, 8802, 1, 1, 2, 1, 5, 4623, 1, 1, 1, 1, 1, 3}, 15},
};

}  // namespace

void lldpmib_dot1_init() {
    // The columns go in before the variables are registered, so that find_dot1 cannot be reached
    // through the library while the span is still empty.
    g_dot1.columns = kDot1Columns;
    snmpmod_register("lldpXdot1MIB", g_dot1_vars, g_dot1_root);
    // A block is taken once and kept, since the provider has only a fixed number to hand out.
    // After a failed allocation the pointer stays null and another call of this function tries
    // again.
    if (g_dot1.block == nullptr) g_dot1.block = snmpprov_lldp_block_alloc();
}

void lldpmib_dot3_init() {
    g_dot3.columns = kDot3Columns;
    snmpmod_register("lldpXdot3MIB", g_dot3_vars, g_dot3_root);
    // This module has a block of its own, so a request of one module does not overwrite the answer
    // held for the other.
    if (g_dot3.block == nullptr) g_dot3.block = snmpprov_lldp_block_alloc();
}

// Covers both modules of the file. The span refers to a static array and stays valid for the life
// of the program.
std::span<const snmpmod_writer> lldpmib::dot_writers() { return kWriters; }
