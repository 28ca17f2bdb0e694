// The modules "interfaces" (ifNumber and ifTable) and "ifMib" (two ifXTable
// columns): one interface per user port, answered by the (1,6) provider.
#include <cstdio>
#include <cstring>

#include "snmp/snmp.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_lib.h"
#include "snmp/snmp_modules.h"
#include "snmp/snmp_prov.h"

namespace {

// Turns SNMP reads and writes on port objects into numbered provider items. The agent picks an
// entry of a variable table, whose magic tells the find function which column is wanted; the find
// function resolves the row, asks the provider through the module's request block and hands back
// the reply, plus a write function for a settable column. The write function goes through the
// phases of a SET and posts the new value to the item that the read uses. The init functions
// allocate the blocks and register the tables, so they have to run before a request arrives.
snmpprov_request* g_if_req;     // "interface_parms"
snmpprov_request* g_ifmib_req;  // "ifMib"

// RESERVE1 and RESERVE2 only check; the port is not touched until COMMIT, so a SET refused in a
// reserve phase leaves it as it was. The later phases read var_val as a long without looking at
// type or len, relying on RESERVE1 having run snmpmod_int_check first.
int write_admin_status(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    long v = 0;
    switch (action) {
        case RESERVE1:
            if (const int err = snmpmod_int_check("ifAdminStatus", type, len, var_val, &v)) return err;
            return v >= 1 && v <= 3 ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGVALUE;
        case RESERVE2:
            v = *reinterpret_cast<long*>(var_val);
            return v >= 1 && v <= 3 ? SNMP_ERR_NOERROR : SNMP_ERR_BADVALUE;
        case COMMIT: {
            // 1.3.6.1.2.1.2.2.1.<column>.<port>
            if (name_len < 11 || name[9] != 7) return SNMP_ERR_NOSUCHNAME;
            v = *reinterpret_cast<long*>(var_val);
            // Item 18 is column 7 plus 11, the same item find_interfaces reads for this column;
            // name[10] is the port.
            snmpprov_request* r = snmpprov_block_ask(g_if_req, 18, int32_t(name[10]), SNMPPROV_SET, int32_t(v));
            return r->status == 1 ? SNMP_ERR_COMMITFAILED : SNMP_ERR_NOERROR;
        }
        default: return SNMP_ERR_NOERROR;
    }
}

u_char* find_interfaces(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len,
                        WriteMethod** wm) {
    const int ports = snmpglue_port_count_get();
    if (vp->magic == 1) {
        if (header_generic(vp, name, length, exact, var_len, wm) != MATCH_SUCCEEDED) return nullptr;
        return snmpmod_answer_long(ports, var_len);
    }
    // The row is the port number, from 1 up to ports; 0 means that no row answers this name.
    const int row = snmpmod_row_find(vp, name, length, exact, ports);
    if (row == 0) return nullptr;
    *wm = nullptr;
    // IF_COLUMN stores the column plus 3 as magic, which leaves magic 1 to ifNumber. Column 1 thus
    // has magic 4 and asks for item 12; column 22 has magic 25 and asks for item 33.
    const int column = vp->magic - 3;
    const uint32_t item = uint32_t(column + 11);
    snmpprov_request* r = snmpprov_block_ask(g_if_req, item, row);
    switch (column) {
        case 2: return snmpmod_answer_bytes(r->octets, strnlen(reinterpret_cast<char*>(r->octets), 255), var_len);
        case 6: return snmpmod_answer_bytes(r->octets, 6, var_len);
        case 7: *wm = write_admin_status; return snmpmod_answer_long(r->value, var_len);
        // The time of the last change comes from snmpmgr_port_lastchange_get, not from the
        // provider's reply in r.
        case 9: return snmpmod_answer_long(long(snmpmgr_port_lastchange_get(row)), var_len);
        case 22: return snmpmod_answer_oid(r->oid, 1, var_len);
        default:
            // The cast to uint32_t keeps a counter with its top bit set from being widened as a
            // negative number: a value of -1 is answered as 4294967295.
            if (column >= 10 && column <= 21) return snmpmod_answer_long(long(uint32_t(r->value)), var_len);
            return snmpmod_answer_long(r->value, var_len);
    }
}

// The name part {2, 1, c} is relative to g_if_root, so column 7 is registered as
// 1.3.6.1.2.1.2.2.1.7. Changing the offset of 3 means changing it in find_interfaces as well.
#define IF_COLUMN(c, type, access) {uint8_t(c + 3), type, access, find_interfaces, 3, {2, 1, c}}
struct variable3 g_if_vars[] = {
    {1, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_interfaces, 1, {1}},
    IF_COLUMN(1, ASN_INTEGER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(2, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(3, ASN_INTEGER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(4, ASN_INTEGER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(5, ASN_GAUGE, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(6, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(7, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE),
    IF_COLUMN(8, ASN_INTEGER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(9, ASN_TIMETICKS, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(10, ASN_COUNTER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(11, ASN_COUNTER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(12, ASN_COUNTER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(13, ASN_COUNTER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(14, ASN_COUNTER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(15, ASN_COUNTER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(16, ASN_COUNTER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(17, ASN_COUNTER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(18, ASN_COUNTER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(19, ASN_COUNTER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(20, ASN_COUNTER, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(21, ASN_GAUGE, NETSNMP_OLDAPI_RONLY),
    IF_COLUMN(22, ASN_OBJECT_ID, NETSNMP_OLDAPI_RONLY),
};
#undef IF_COLUMN
const oid g_if_root[] = {1, 3, 6, 1, 2, 1, 2};

int write_linktrap(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    long v = 0;
    switch (action) {
        case RESERVE1:
            if (const int err = snmpmod_int_check("ifLinkUpDownTrapEnable", type, len, var_val, &v)) return err;
            return v == 1 || v == 2 ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGVALUE;
        case COMMIT: {
            v = *reinterpret_cast<long*>(var_val);
            // The port is the last sub-identifier of the name, whatever its length; item 120 is
            // also the one find_ifmib reads for this column.
            snmpprov_request* r = snmpprov_block_ask(g_ifmib_req, 120, int32_t(name[name_len - 1]), SNMPPROV_SET, int32_t(v));
            return r->status == 1 ? SNMP_ERR_COMMITFAILED : SNMP_ERR_NOERROR;
        }
        default: return SNMP_ERR_NOERROR;
    }
}

u_char* find_ifmib(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    const int row = snmpmod_row_find(vp, name, length, exact, snmpglue_port_count_get());
    if (row == 0) return nullptr;
    *wm = nullptr;
    switch (vp->magic) {
        case 3: return snmpmod_answer_long(long(uint32_t(snmpprov_block_ask(g_ifmib_req, 119, row)->value)), var_len);
        case 14: *wm = write_linktrap; return snmpmod_answer_long(snmpprov_block_ask(g_ifmib_req, 120, row)->value, var_len);
        default: snmp_set_detail("Undefined ifMIB reference"); return nullptr;
    }
}

struct variable4 g_ifmib_vars[] = {
    {3, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_ifmib, 3, {1, 1, 3}},
    {14, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_ifmib, 3, {1, 1, 14}},
};
const oid g_ifmib_root[] = {1, 3, 6, 1, 2, 1, 31, 1};

}  // namespace

// The block is allocated before the table is registered, so find_interfaces has it from the first
// request on.
void snmpmod_interfaces_init() {
    g_if_req = snmpprov_block_alloc("interface_parms", SNMPPROV_MOD_INTERFACES);
    snmpmod_register("interfaces", g_if_vars, g_if_root);
}

void snmpmod_ifmib_init() {
    g_ifmib_req = snmpprov_block_alloc("ifMib", SNMPPROV_MOD_IFMIB);
    snmpmod_register("ifMib", g_ifmib_vars, g_ifmib_root);
}

// The names are sample instances, both for port 5, with their length in sub-identifiers behind
// them. The array is static because the returned span only points into it.
std::span<const snmpmod_writer> snmpmod_if_writers() {
    static const snmpmod_writer writers[] = {
        {"ifAdminStatus", write_admin_status, {1, 3, 6, 1, 2, 1, 2, 2, 1, 7, 5}, 11},
        {"ifLinkUpDownTrapEnable", write_linktrap, {1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 14, 5}, 12},
    };
    return writers;
}
