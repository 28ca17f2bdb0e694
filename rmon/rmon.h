// The RMON probe: the statistics, history, alarm and event groups kept as
// six tables in memory, and the access interface through which the MIB
// module, the web pages, the command line and the "rmon" item reach them.
#pragma once
#include <cstdint>

#include "core/log.h"
#include "core/settings.h"

// Log module of the probe.
constexpr uint32_t LOG_RMON = LOG_MODULE_RMON;

// SNMP error-status numbers the probe answers in its error words.
enum : uint32_t {
    RMON_ERR_NONE = 0,
    RMON_ERR_NOSUCHNAME = 2,
    RMON_ERR_GENERR = 5,
    RMON_ERR_NOACCESS = 6,
    RMON_ERR_WRONGTYPE = 7,
    RMON_ERR_WRONGLENGTH = 8,
    RMON_ERR_WRONGVALUE = 10,
    RMON_ERR_NOCREATION = 11,
    RMON_ERR_RESOURCEUNAVAILABLE = 13,
    RMON_ERR_NOTWRITABLE = 17,
};

// ASN.1 tags of the values.
enum : uint8_t {
    RMON_ASN_INTEGER = 0x02,
    RMON_ASN_OCTET_STR = 0x04,
    RMON_ASN_OBJECT_ID = 0x06,
    RMON_ASN_COUNTER = 0x41,
    RMON_ASN_TIMETICKS = 0x43,
    RMON_ASN_COUNTER64 = 0x46,
};

// EntryStatus values.
enum : uint32_t {
    RMON_STATUS_VALID = 1,
    RMON_STATUS_CREATE_REQUEST = 2,
    RMON_STATUS_UNDER_CREATION = 3,
    RMON_STATUS_INVALID = 4,
};

// Handler actions.
enum : int {
    RMON_ACTION_CHECK = 1,
    RMON_ACTION_NOTHING = 2,
    RMON_ACTION_COMMIT = 3,
    RMON_ACTION_GET = 4,
};

// Every object is 1.3.6.1.2.1.16.group.table.1.column.index[.second]:
// positions of the parts in the sub-identifier array.
constexpr int RMON_OID_GROUP = 7;
constexpr int RMON_OID_TABLE = 8;
constexpr int RMON_OID_ENTRY = 9;
constexpr int RMON_OID_COLUMN = 10;
constexpr int RMON_OID_INDEX = 11;
constexpr int RMON_OID_SECOND = 12;
constexpr int RMON_OID_MAX = 13;  // an instance never has more

// A value passed in and out of the probe. On a read the caller sets type
// and length to its buffer's type and capacity (bytes; sub-identifiers for
// an OBJECT IDENTIFIER); on return they are the value's.
struct oid_val {
    uint8_t type;
    uint16_t length;
    void* data;
};

// ---- start-up and the "rmon" item

void rmon_init();
int rmon_serializer(int op, const serialize_access* access);

// ---- access interface

// Reads column var_id of the row the instance buffer names (exactly, or the
// next one). Returns 0 with noSuchName when no instance was found.
int rmonprobe_var_get(uint32_t group, uint32_t table, uint32_t var_id, uint32_t* buf, uint16_t* len,
                      oid_val* value, int exact, uint32_t* error);
// Checks (1) or commits (3) a write of column var_id of a control row.
int rmonprobe_var_set(uint32_t group, uint32_t table, uint32_t var_id, uint32_t index, oid_val* value,
                      int action, uint32_t* error);
// Creates, enables, disables and deletes rows: the EntryStatus machine.
int rmonprobe_entry_status_set(uint32_t group, uint32_t table, uint32_t index, oid_val* value, uint32_t* error);
// Returns every table to its start-up content.
int rmonprobe_tables_reset();

// Request records of the MIB request channel: key (0,5) reads, (0,6) writes.
constexpr int RMON_CHANNEL_MAJOR = 0;
constexpr int RMON_CHANNEL_READ = 5;
constexpr int RMON_CHANNEL_WRITE = 6;
constexpr int RMONPROBE_OID_BUF = 128;  // sub-identifiers of a read buffer

struct rmonprobe_snmpop_read {
    const uint32_t* var_name;  // the registered variable's full name
    uint16_t var_name_len;
    uint32_t* name;            // RMONPROBE_OID_BUF sub-identifiers
    uint16_t* name_len;
    int exact;
    oid_val** value;           // type and capacity in
    uint32_t* exception;
    int* result;
};

enum : int {
    RMONPROBE_KIND_CHECK = 0,
    RMONPROBE_KIND_NOTHING = 1,
    RMONPROBE_KIND_COMMIT = 3,
    RMONPROBE_KIND_STATUS = 6,
};

struct rmonprobe_snmpop_write {
    int kind;
    const uint32_t* name;
    uint16_t name_len;
    oid_val* value;
    uint32_t* error;
    int* result;
};

struct rmonprobe_applop_param {
    int kind;
    const uint32_t* selector;  // sub-identifiers 7, 8 and 10 give group, table, column
    uint16_t selector_len;
    uint32_t* name;            // at least RMON_OID_MAX sub-identifiers
    uint16_t* name_len;
    int exact;
    oid_val** value;
    uint32_t* exception;
    int* result;
};

int rmonprobe_snmpop_get_callback(int major, int minor, void* request, void* client);
int rmonprobe_snmpop_set_callback(int major, int minor, void* request, void* client);
int rmonprobe_applop_get(rmonprobe_applop_param* param);
int rmonprobe_applop_set(rmonprobe_snmpop_write* request);

// The status function the command line and the web pages share: action 1
// enable, 2 create, 3 disable, 4 delete, 5 re-enable; 0 and above 5 do
// nothing. Returns the SNMP error status of the steps.
int rmon_row_status_set(uint32_t group, uint32_t table, uint32_t index, int action);

// ---- the agent's side

// Hands the MIB module "mibII/rmonlite" to the agent's module list.
void rmon_mib_hook();

// One variable binding of an RMON alarm trap.
struct rmon_trap_binding {
    uint32_t name[RMON_OID_MAX];
    uint16_t name_len;
    uint8_t type;              // INTEGER or OBJECT IDENTIFIER
    int32_t integer;
    uint32_t oid[RMON_OID_MAX];
    uint16_t oid_len;
};
constexpr int RMON_TRAP_BINDINGS = 5;
// The alarm traps' sender: an SNMPv1 enterprise-specific trap (enterprise
// 1.3.6.1.2.1.16, specific 1 rising, 2 falling) to the stations of the
// community (an empty one: every station), through the agent's trap
// sender. Tests put their own in its place; none restores the agent's.
typedef void (*rmon_trap_sender_fn)(int specific, const char* community, const rmon_trap_binding* bindings,
                                    int count);
void rmon_trap_sender_set(rmon_trap_sender_fn fn);
