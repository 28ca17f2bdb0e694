// The modules "rmon2_mib" (RMON2 probe configuration; a manager can restart
// the switch or restore its factory settings), "radiusAuth" and
// "radiusAcc" (the RADIUS client's server tables) and "Dot1X" (two columns
// of the 802.1X session statistics), answered by the (1,6) provider.
#include <cstdio>
#include <cstring>

#include "snmp/snmp_lib.h"
#include "snmp/snmp_modules.h"
#include "snmp/snmp_prov.h"

namespace {

// Answers probe, RADIUS and 802.1X objects by mapping each variable's magic to a provider item. A
// find function checks the name, asks through the request block of its module and converts the
// reply to an integer or octets; the probe scalars that can be set also hand out write_probe,
// which checks the value in RESERVE1 and posts it in COMMIT. The blocks are reused from call to
// call, so a reply holds only until the next request on the same block. The init functions
// allocate them before registering the tables, and both RADIUS tables share one.
snmpprov_request* g_rmon2_req;   // "rmon2_mib"
snmpprov_request* g_radius_req;  // "Radius"
snmpprov_request* g_dot1x_req;   // "Dot1X"

// ---------------------------------------------------------------- rmon2

constexpr size_t PROBE_FILE_MAX = 127;    // the record keeps 128 bytes with the NUL
constexpr size_t PROBE_SERVER_MAX = 15;   // a dotted quad

// The object a write names: 5-8 for the scalars below 16.19, 102-106 for
// the trapDestTable columns below 16.19.13.1; 0 for anything else.
int probe_object(const oid* name, size_t len) {
    // With the name 1.3.6.1.2.1.16.19.5.0, name[7] is 19 and name[8] is 5, so the result is 5. The
    // length test comes first so that no sub-identifier past the end of the name is read.
    if (len >= 10 && name[7] == 19 && name[8] >= 5 && name[8] <= 8) return int(name[8]);
    // Here name[10] is the column: 1.3.6.1.2.1.16.19.13.1.2.1 gives 102. The 100 keeps the table
    // columns apart from the scalars, whose numbers would otherwise overlap at 5 and 6.
    if (len >= 12 && name[7] == 19 && name[8] == 13 && name[9] == 1 && name[10] >= 2 && name[10] <= 6)
        return 100 + int(name[10]);
    return 0;
}

// The object is worked out afresh from the name in each phase, so no state has to survive between
// RESERVE1 and COMMIT. The value goes to the provider in COMMIT alone; the phases between accept
// without doing anything.
int write_probe(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    const int object = probe_object(name, name_len);
    if (object == 0) {
        snmp_set_detail("Undefined RMON2 MIb reference");
        return SNMP_ERR_GENERR;
    }
    // Objects 6 and 7, the download file and its TFTP server, travel as octets; the other scalars
    // travel as an integer.
    const bool text = object == 6 || object == 7;
    if (action == RESERVE1) {
        if (text) {
            if (type != ASN_OCTET_STR) return SNMP_ERR_WRONGTYPE;
            // The limits leave room for the NUL that COMMIT adds: a file name of 127 bytes puts it
            // at index 127, the last of the record's 128 bytes.
            return len <= (object == 6 ? PROBE_FILE_MAX : PROBE_SERVER_MAX) ? SNMP_ERR_NOERROR
                                                                             : SNMP_ERR_WRONGLENGTH;
        }
        long v = 0;
        if (object >= 100) return SNMP_ERR_NOERROR;
        const char* what = object == 5 ? "probeResetControl" : "probeDownloadAction";
        if (const int err = snmpmod_int_check(what, type, len, var_val, &v)) return err;
        if (object == 5 && (v < 1 || v > 3)) return SNMP_ERR_WRONGVALUE;
        return SNMP_ERR_NOERROR;
    }
    if (action != COMMIT) return SNMP_ERR_NOERROR;
    // The items line up with those find_probe reads: object 5 gives 108, and its variable has
    // magic 8, which also gives 108. The table columns 102 to 106 become 114 to 118.
    const uint32_t item = object >= 100 ? uint32_t(object + 12) : uint32_t(object + 103);  // 108-111, 114-118
    // The request is built by hand because it may have to carry text. Clearing the whole block
    // removes the octets of the previous reply but also the module number, which therefore has to
    // be set again.
    std::memset(g_rmon2_req, 0, sizeof *g_rmon2_req);
    g_rmon2_req->module = SNMPPROV_MOD_RMON2;
    g_rmon2_req->op = SNMPPROV_SET;
    g_rmon2_req->item = item;
    if (text) {
        std::memcpy(g_rmon2_req->octets, var_val, len);
        g_rmon2_req->octets[len] = 0;
    } else if (type == ASN_INTEGER && len <= sizeof(long)) {
        g_rmon2_req->value = int32_t(*reinterpret_cast<long*>(var_val));
    }
    snmpprov_post(g_rmon2_req);
    return g_rmon2_req->status == 1 ? SNMP_ERR_COMMITFAILED : SNMP_ERR_NOERROR;
}

u_char* find_probe(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    if (vp->magic <= 6) return nullptr;  // trapDestTable: the probe keeps no trap destinations
    if (header_generic(vp, name, length, exact, var_len, wm) != MATCH_SUCCEEDED) return nullptr;
    // Magic 7 asks for item 107 and magic 12 for item 112. The scalars take no row, hence index 0.
    snmpprov_request* r = snmpprov_block_ask(g_rmon2_req, uint32_t(vp->magic + 100), 0);  // 107-112
    *wm = vp->magic >= 8 && vp->magic <= 11 ? write_probe : nullptr;
    if (vp->type == ASN_OCTET_STR)
        return snmpmod_answer_bytes(r->octets, strnlen(reinterpret_cast<char*>(r->octets), SNMPPROV_OCTETS),
                                    var_len);
    return snmpmod_answer_long(r->value, var_len);
}

struct variable4 g_rmon2_vars[] = {
    {1, ASN_INTEGER, NETSNMP_OLDAPI_NOACCESS, find_probe, 4, {19, 13, 1, 1}},
    {2, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_probe, 4, {19, 13, 1, 2}},
    {3, ASN_OBJECT_ID, NETSNMP_OLDAPI_RWRITE, find_probe, 4, {19, 13, 1, 3}},
    {4, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_probe, 4, {19, 13, 1, 4}},
    {5, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_probe, 4, {19, 13, 1, 5}},
    {6, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_probe, 4, {19, 13, 1, 6}},
    {7, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_probe, 2, {19, 2}},
    {8, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_probe, 2, {19, 5}},
    {9, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_probe, 2, {19, 6}},
    {10, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_probe, 2, {19, 7}},
    {11, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_probe, 2, {19, 8}},
    {12, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_probe, 2, {19, 9}},
};
// The names in g_rmon2_vars follow this root, so {19, 5} is 1.3.6.1.2.1.16.19.5, which puts 19 at
// name[7], where probe_object looks for it.
const oid g_rmon2_root[] = {1, 3, 6, 1, 2, 1, 16};

// ---------------------------------------------------------------- radius

snmpprov_request* radius_ask(uint32_t item, int row) {
    std::memset(g_radius_req->octets, 0, 20);
    return snmpprov_block_ask(g_radius_req, item, 0, SNMPPROV_GET, row);
}

u_char* find_radius(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    // vp->name is the full registered name, so its eighth sub-identifier tells the two modules
    // apart although their tables have the same magics and share this function.
    const bool auth = vp->name[7] == 1;  // 1.3.6.1.2.1.67.<1 auth, 2 acc>
    const int rows = auth ? snmpglue_radius_auth_server_count_get() : snmpglue_radius_acc_server_count_get();
    const int row = snmpmod_row_find(vp, name, length, exact, rows);
    if (row == 0) return nullptr;
    *wm = nullptr;
    switch (vp->magic) {
        // Items 122 and 124 are the address and the integer column of an authentication server;
        // 126 and 128 are the same two for an accounting server.
        case 2: return snmpmod_answer_bytes(radius_ask(auth ? 122 : 126, row)->octets, 4, var_len);
        case 3: return snmpmod_answer_long(radius_ask(auth ? 124 : 128, row)->value, var_len);
        case 1: return nullptr;  // the index column is not accessible
        default: snmp_set_detail("Undefined Radius MIb reference"); return nullptr;
    }
}

struct variable4 g_radius_vars[] = {
    {1, ASN_INTEGER, NETSNMP_OLDAPI_NOACCESS, find_radius, 3, {3, 1, 1}},
    {2, ASN_IPADDRESS, NETSNMP_OLDAPI_RONLY, find_radius, 3, {3, 1, 2}},
    {3, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_radius, 3, {3, 1, 3}},
};
struct variable4 g_radius_acc_vars[] = {
    {1, ASN_INTEGER, NETSNMP_OLDAPI_NOACCESS, find_radius, 3, {3, 1, 1}},
    {2, ASN_IPADDRESS, NETSNMP_OLDAPI_RONLY, find_radius, 3, {3, 1, 2}},
    {3, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_radius, 3, {3, 1, 3}},
};
const oid g_radius_auth_root[] = {1, 3, 6, 1, 2, 1, 67, 1, 2, 1, 1};
const oid g_radius_acc_root[] = {1, 3, 6, 1, 2, 1, 67, 2, 2, 1, 1};

// ---------------------------------------------------------------- 802.1X

u_char* find_dot1x(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    const int row = snmpmod_row_find(vp, name, length, exact, snmpglue_port_count_get());
    if (row == 0) return nullptr;
    *wm = nullptr;
    switch (vp->magic) {
        // The items run against the order of the columns: column 8 is item 130 and column 9 is
        // item 129.
        case 8: return snmpmod_answer_long(snmpprov_block_ask(g_dot1x_req, 130, row)->value, var_len);
        case 9: {
            snmpprov_request* r = snmpprov_block_ask(g_dot1x_req, 129, row);
            return snmpmod_answer_bytes(r->octets, strnlen(reinterpret_cast<char*>(r->octets), SNMPPROV_OCTETS),
                                        var_len);
        }
        default: snmp_set_detail("Undefined Dot1X MIb reference"); return nullptr;
    }
}

struct variable2 g_dot1x_vars[] = {
    {8, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_dot1x, 2, {1, 8}},
    {9, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_dot1x, 2, {1, 9}},
};
const oid g_dot1x_root[] = {1, 0, 8802, 1, 1, 1, 1, 2, 4};

}  // namespace

void snmpmod_rmon2_init() {
    g_rmon2_req = snmpprov_block_alloc("rmon2_mib", SNMPPROV_MOD_RMON2);
    snmpmod_register("rmon2_mib", g_rmon2_vars, g_rmon2_root);
}

// One block serves both tables, so the reply for an authentication server is overwritten by the
// next question about an accounting server.
void snmpmod_radius_init() {
    g_radius_req = snmpprov_block_alloc("Radius", SNMPPROV_MOD_RADIUS);
    snmpmod_register("radiusAuth", g_radius_vars, g_radius_auth_root);
    snmpmod_register("radiusAcc", g_radius_acc_vars, g_radius_acc_root);
}

void snmpmod_dot1x_init() {
    g_dot1x_req = snmpprov_block_alloc("Dot1X", SNMPPROV_MOD_DOT1X);
    snmpmod_register("Dot1X", g_dot1x_vars, g_dot1x_root);
}

// The four scalars end in instance 0 and have 10 sub-identifiers; trapDestCommunity names row 1 of
// the table and has 12. Both lengths are the least that probe_object accepts for their kind.
std::span<const snmpmod_writer> snmpmod_probe_writers() {
    static const snmpmod_writer writers[] = {
        {"probeResetControl", write_probe, {1, 3, 6, 1, 2, 1, 16, 19, 5, 0}, 10},
        {"probeDownloadFile", write_probe, {1, 3, 6, 1, 2, 1, 16, 19, 6, 0}, 10},
        {"probeDownloadTFTPServer", write_probe, {1, 3, 6, 1, 2, 1, 16, 19, 7, 0}, 10},
        {"probeDownloadAction", write_probe, {1, 3, 6, 1, 2, 1, 16, 19, 8, 0}, 10},
        {"trapDestCommunity", write_probe, {1, 3, 6, 1, 2, 1, 16, 19, 13, 1, 2, 1}, 12},
    };
    return writers;
}
