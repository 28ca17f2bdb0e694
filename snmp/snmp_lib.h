// The agent library (net-snmp) as the MIB modules include it, with the
// small helpers every module of the switch shares. Only files that run on
// the agent thread include this header (see snmp/snmp_agent.h).
#pragma once
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>
#include <net-snmp/agent/agent_callbacks.h>
#include <net-snmp/agent/agent_sysORTable.h>
#include <net-snmp/agent/util_funcs/header_generic.h>
#include <net-snmp/agent/util_funcs/header_simple_table.h>

#include <cstddef>
#include <cstdint>

// The SNMP error-status numbers the write handlers answer.
enum : int {
    SNMPMOD_NO_SUCH_NAME = 2,
    SNMPMOD_BAD_VALUE = 3,
    SNMPMOD_GEN_ERR = 5,
    SNMPMOD_WRONG_TYPE = 7,
    SNMPMOD_WRONG_LENGTH = 8,
    SNMPMOD_WRONG_VALUE = 10,
    SNMPMOD_COMMIT_FAILED = 14,
};

// Registers a module's variable table under its root (the old API's
// register_mib, which the library serves with one handler per variable).
// Returns the library's result (0 on success).
template <typename V, size_t N, size_t R>
int snmpmod_register(const char* name, V (&vars)[N], const oid (&root)[R]) {
    return register_mib(name, reinterpret_cast<struct variable*>(vars), sizeof(V), N, const_cast<oid*>(root), R);
}

// Per-row table walk of the modules whose rows are 1..count below
// vp->name + column: a get matches column.row exactly, a get-next gives the
// first row after the request. Writes name/length and returns the row, or
// 0 when there is none.
int snmpmod_row_find(struct variable* vp, oid* name, size_t* length, int exact, int count);

// A write value as an integer when it is INTEGER-typed and at most 4 bytes:
// 0, or the error to answer (wrong type, wrong length), with the module's
// "write to <object> ..." message on standard error.
int snmpmod_int_check(const char* object, u_char type, size_t len, const u_char* value, long* out);

// Answer buffers of the find functions: valid until the next call on the
// agent thread.
u_char* snmpmod_answer_long(long v, size_t* var_len);
u_char* snmpmod_answer_bytes(const void* p, size_t n, size_t* var_len);
u_char* snmpmod_answer_oid(const uint32_t* subids, int count, size_t* var_len);
