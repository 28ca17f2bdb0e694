// The request block of the bridge MIB modules (channel key (1,7)), the
// provider that answers it and the address snapshot four tables share.
// Plain types only: the modules (agent thread, net-snmp headers) and the
// provider (firmware headers) both include it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int SNMPPROV_BRIDGE_MODULES = 12;
constexpr int SNMPPROV_BRIDGE_ROW = 72;
constexpr int SNMPPROV_BRIDGE_OCTETS = 128;

// One block per bridge module: module id, operation (0 get, 1 set), item
// code (numbered across the twelve modules), a row handed between module and
// handler, the index (user port, snapshot position, VLAN-table position,
// group position or priority, as the item says), the status the server
// writes (0 answered, 1 failed or not served), value and octets.
struct snmpprov_bridge_request {
    uint32_t module;
    uint32_t op;
    uint32_t item;
    uint8_t row[SNMPPROV_BRIDGE_ROW];
    int32_t index;
    uint8_t status;
    int32_t value;
    uint8_t octets[SNMPPROV_BRIDGE_OCTETS];
};

enum : uint32_t {
    SNMPPROV_BR_DOT1DBASE = 0,
    SNMPPROV_BR_DOT1DEXTBASE = 1,
    SNMPPROV_BR_DOT1DGARP = 2,
    SNMPPROV_BR_DOT1DGMRP = 3,
    SNMPPROV_BR_DOT1DPRIORITY = 4,
    SNMPPROV_BR_DOT1DSTATIC = 5,
    SNMPPROV_BR_DOT1DSTP = 6,
    SNMPPROV_BR_DOT1DTP = 7,
    SNMPPROV_BR_DOT1QBASE = 8,
    SNMPPROV_BR_DOT1QSTATIC = 9,
    SNMPPROV_BR_DOT1QTP = 10,
    SNMPPROV_BR_DOT1QVLAN = 11,
};

// The static address row of the block (dot1dStatic items 31 and 32).
struct snmpprov_bridge_static_row {
    int32_t uport;
    uint8_t mac[6];
    uint16_t vid;
    int32_t status;  // 2 invalid, 3 permanent, 4 deleteOnReset, 5 deleteOnTimeout
};
void snmpprov_bridge_static_row_get(const snmpprov_bridge_request* r, snmpprov_bridge_static_row* row);
void snmpprov_bridge_static_row_put(snmpprov_bridge_request* r, const snmpprov_bridge_static_row& row);

// The VLAN row of the block (dot1qVlan items 121 and 144): the whole area.
constexpr int SNMPPROV_VLAN_NAME = 32;
constexpr int SNMPPROV_PORTLIST = 16;
struct snmpprov_bridge_vlan_row {
    int32_t vid;
    char name[SNMPPROV_VLAN_NAME];  // NUL-terminated when shorter than the field
    uint8_t egress[SNMPPROV_PORTLIST];
    uint8_t untagged[SNMPPROV_PORTLIST];
    int32_t status;
};
static_assert(sizeof(snmpprov_bridge_vlan_row) == SNMPPROV_BRIDGE_ROW);
void snmpprov_bridge_vlan_row_get(const snmpprov_bridge_request* r, snmpprov_bridge_vlan_row* row);
void snmpprov_bridge_vlan_row_put(snmpprov_bridge_request* r, const snmpprov_bridge_vlan_row& row);

// The provider's start: the (1,7) server, the L2-change callback and the
// bridge modules' registrations with the agent.
void snmpprov_bridge_register();
// The (1,7) callback: 1 for a missing or foreign block (left untouched),
// else 0 with the handler's result in the status byte (1 for a module id of
// 12 or more).
unsigned snmpprov_bridge_server(int major, int minor, void* block, void* client);

// A module's block, allocated once under the module's tag and handed to the
// server, which from then on recognises it by its address; nullptr when it
// cannot be allocated. `clear` zeroes it first (dot1dStp's block).
snmpprov_bridge_request* snmpprov_bridge_block_alloc(const char* tag, uint32_t module, bool clear);
// Writes operation, item, index and value into the block, posts it on (1,7)
// and returns it holding the answer.
snmpprov_bridge_request* snmpprov_bridge_ask(snmpprov_bridge_request* r, uint32_t item, int32_t index,
                                             uint32_t op = 0, int32_t value = 0);

// The address snapshot in the orders the walks need, rebuilt when it is
// retaken (dot1dStatic item 25). Every view lists each key once, the
// earlier snapshot position winning; positions address the snapshot.
struct snmpprov_bridge_addr {
    uint8_t mac[6];
    int32_t uport;  // 0 when the entry's port is no user port
    int32_t pos;
};
enum snmpprov_bridge_view_kind : int {
    SNMPPROV_VIEW_UNICAST_MAC = 0,       // unicast entries by MAC (transparent FDB tables)
    SNMPPROV_VIEW_UNICAST_MAC_PORT = 1,  // unicast entries by MAC and receive port
    SNMPPROV_VIEW_STATIC_MAC_PORT = 2,   // entries with the static flag by MAC and receive port
};
const std::vector<snmpprov_bridge_addr>& snmpprov_bridge_view(snmpprov_bridge_view_kind kind);
// The stale flag (1 at start; set by every L2 change of unit 0).
bool snmpprov_bridge_addr_stale_get();

// Item codes served by the handlers (numbered across the modules).
enum : uint32_t {
    BR_BASE_ADDRESS = 0,
    BR_BASE_NUM_PORTS = 1,
    BR_BASE_TYPE = 2,
    BR_BASE_PORT = 3,
    BR_BASE_PORT_IFINDEX = 4,
    BR_BASE_PORT_CIRCUIT = 5,
    BR_BASE_PORT_DELAY_DISCARDS = 6,
    BR_BASE_PORT_MTU_DISCARDS = 7,
    BR_EXT_CAPABILITIES = 8,
    BR_EXT_TRAFFIC_CLASSES_ENABLED = 9,
    BR_EXT_GMRP_STATUS = 10,
    BR_EXT_PORT_CAPABILITIES = 11,
    BR_GARP_JOIN = 12,
    BR_GARP_LEAVE = 13,
    BR_GARP_LEAVE_ALL = 14,
    BR_GMRP_STATUS = 15,
    BR_GMRP_FAILED = 16,
    BR_GMRP_LAST_ORIGIN = 17,
    BR_PRIO_DEFAULT_USER = 18,
    BR_PRIO_NUM_CLASSES = 19,
    BR_PRIO_CLASS_PRIORITY = 22,
    BR_PRIO_CLASS = 23,
    BR_STATIC_SNAPSHOT = 25,
    BR_STATIC_MAC = 26,
    BR_STATIC_RX_PORT = 27,
    BR_STATIC_ALLOWED = 28,
    BR_STATIC_STATUS = 29,
    BR_STATIC_COUNT = 30,
    BR_STATIC_ROW_GET = 31,
    BR_STATIC_ROW_APPLY = 32,
    BR_STP_PROTOCOL_SPEC = 33,
    BR_STP_TIME_SINCE_TC = 34,
    BR_STP_TOP_CHANGES = 35,
    BR_STP_ROOT_COST = 36,
    BR_STP_ROOT_PORT = 37,
    BR_STP_MAX_AGE = 38,
    BR_STP_HELLO = 39,
    BR_STP_FORWARD_DELAY = 40,
    BR_STP_DESIGNATED_ROOT = 41,
    BR_STP_HOLD_TIME = 42,
    BR_STP_VERSION = 43,
    BR_STP_TX_HOLD_COUNT = 44,
    BR_STP_PATH_COST_DEFAULT = 45,
    BR_STP_PRIORITY = 46,
    BR_STP_BRIDGE_MAX_AGE = 47,
    BR_STP_BRIDGE_HELLO = 48,
    BR_STP_BRIDGE_FORWARD_DELAY = 49,
    BR_STP_PORT = 50,
    BR_STP_PORT_PRIORITY = 51,
    BR_STP_PORT_STATE = 52,
    BR_STP_PORT_ENABLE = 53,
    BR_STP_PORT_PATH_COST = 54,
    BR_STP_PORT_FORWARD_TRANSITIONS = 55,
    BR_STP_PORT_DESIGNATED_ROOT = 56,
    BR_STP_PORT_DESIGNATED_COST = 57,
    BR_STP_PORT_DESIGNATED_BRIDGE = 58,
    BR_STP_PORT_DESIGNATED_PORT = 59,
    BR_STP_PORT_OPER_EDGE = 60,
    BR_STP_PORT_OPER_P2P = 61,
    BR_STP_PORT_MIGRATION = 62,
    BR_STP_PORT_ADMIN_EDGE = 63,
    BR_STP_PORT_ADMIN_P2P = 64,
    BR_STP_PORT_ADMIN_PATH_COST = 65,
    BR_TP_LEARNED_DISCARDS = 66,
    BR_TP_AGING = 67,
    BR_TP_FDB_PORT = 69,
    BR_TP_FDB_STATUS = 70,
    BR_TP_PORT = 71,
    BR_TP_PORT_MAX_INFO = 72,
    BR_TP_PORT_IN = 73,
    BR_TP_PORT_OUT = 74,
    BR_TP_PORT_DISCARDS = 75,
    BR_QBASE_VERSION = 76,
    BR_QBASE_MAX_VID = 77,
    BR_QBASE_MAX_SUPPORTED = 78,
    BR_QBASE_NUM_VLANS = 79,
    BR_QBASE_GVRP = 80,
    BR_QSTATIC_ADDRESS = 81,
    BR_QSTATIC_RX_PORT = 82,
    BR_QSTATIC_ALLOWED = 83,
    BR_QSTATIC_STATUS = 84,
    BR_QSTATIC_MC_EGRESS = 87,
    BR_QSTATIC_MC_FORBIDDEN = 88,
    BR_QSTATIC_MC_STATUS = 89,
    BR_QSTATIC_MC_COUNT = 90,
    BR_QSTATIC_MC_ROW = 91,
    BR_QTP_FDB_ID = 92,
    BR_QTP_FDB_DYNAMIC = 93,
    BR_QTP_FDB_ADDRESS = 94,
    BR_QTP_FDB_PORT = 95,
    BR_QTP_FDB_STATUS = 96,
    BR_QTP_FORWARD_ALL = 100,
    BR_QTP_FORWARD_ALL_STATIC = 101,
    BR_QTP_FORWARD_ALL_FORBIDDEN = 102,
    BR_QTP_FORWARD_UNREG = 103,
    BR_QTP_FORWARD_UNREG_STATIC = 104,
    BR_QTP_FORWARD_UNREG_FORBIDDEN = 105,
    BR_VLAN_NUM_DELETES = 106,
    BR_VLAN_NEXT_FREE = 107,
    BR_VLAN_CONSTRAINT_SET = 108,
    BR_VLAN_CONSTRAINT_TYPE = 109,
    BR_VLAN_NAME = 117,
    BR_VLAN_EGRESS = 118,
    BR_VLAN_FORBIDDEN = 119,
    BR_VLAN_UNTAGGED = 120,
    BR_VLAN_ROW_STATUS = 121,
    BR_VLAN_PVID = 122,
    BR_VLAN_ACCEPTABLE_FRAMES = 123,
    BR_VLAN_INGRESS_FILTERING = 124,
    BR_VLAN_PORT_GVRP = 125,
    BR_VLAN_PORT_GVRP_FAILED = 126,
    BR_VLAN_PORT_GVRP_ORIGIN = 127,
    BR_VLAN_STAT_FIRST = 128,
    BR_VLAN_STAT_LAST = 133,
    BR_VLAN_VID_AT = 141,
    BR_VLAN_COUNT = 142,
    BR_VLAN_EXISTS = 143,
    BR_VLAN_ROW_GET = 144,
    BR_VLAN_IS_MGMT = 145,  // value: the VLAN id in, 1 when it is the management VLAN
};

// The multicast group row of the block (dot1qStatic item 91): VLAN id,
// MAC, then the member PortList.
constexpr int SNMPPROV_GROUP_PORTS_AT = 10;
