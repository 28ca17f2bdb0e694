// The RMON MIB module "mibII/rmonlite": the 66 objects of the statistics,
// history, alarm and event groups under 1.3.6.1.2.1.16. It holds no data:
// reads are posted on the request channel key (0,5) and writes on (0,6),
// which the probe serves. Runs on the agent thread only.
#include <cstdio>
#include <cstring>

#include "rmon/rmon.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_lib.h"

namespace {

constexpr int kBuf = 512;  // the module's value and name buffers, bytes
// In the probe's data buffer a sub-identifier takes 4 bytes, so 512 bytes hold 128 of them. The
// name buffers get the same count, and find and post_write cut or refuse longer input at this
// limit.
constexpr size_t kNameMax = kBuf / 4;

// Declared ahead because find hands both out as write methods, while their bodies come after it.
WriteMethod write_rmon_var;
WriteMethod write_rmon_status;

u_char* var_rmon_etherstats(struct variable*, oid*, size_t*, int, size_t*, WriteMethod**);
u_char* var_rmon_histcontrol(struct variable*, oid*, size_t*, int, size_t*, WriteMethod**);
u_char* var_rmon_etherhistory(struct variable*, oid*, size_t*, int, size_t*, WriteMethod**);
u_char* var_rmon_alarm(struct variable*, oid*, size_t*, int, size_t*, WriteMethod**);
u_char* var_rmon_event(struct variable*, oid*, size_t*, int, size_t*, WriteMethod**);
u_char* var_rmon_log(struct variable*, oid*, size_t*, int, size_t*, WriteMethod**);

#define RO NETSNMP_OLDAPI_RONLY
#define RW NETSNMP_OLDAPI_RWRITE
// Each macro fixes the find function and the first three sub-identifiers of one table's column
// names, so an entry gives just magic number, type, access and column. EH and LG take no access
// argument: the columns of those two tables are all read-only.
#define ES(m, t, a, c) {m, t, a, var_rmon_etherstats, 4, {1, 1, 1, c}}
#define HC(m, t, a, c) {m, t, a, var_rmon_histcontrol, 4, {2, 1, 1, c}}
#define EH(m, t, c) {m, t, RO, var_rmon_etherhistory, 4, {2, 2, 1, c}}
#define AL(m, t, a, c) {m, t, a, var_rmon_alarm, 4, {3, 1, 1, c}}
#define EV(m, t, a, c) {m, t, a, var_rmon_event, 4, {9, 1, 1, c}}
#define LG(m, t, c) {m, t, RO, var_rmon_log, 4, {9, 2, 1, c}}

struct variable4 rmonlite_vars[] = {
    ES(1, ASN_INTEGER, RO, 1), ES(2, ASN_OBJECT_ID, RW, 2), ES(3, ASN_COUNTER, RO, 3), ES(4, ASN_COUNTER, RO, 4),
    ES(5, ASN_COUNTER, RO, 5), ES(6, ASN_COUNTER, RO, 6), ES(7, ASN_COUNTER, RO, 7), ES(8, ASN_COUNTER, RO, 8),
    ES(9, ASN_COUNTER, RO, 9), ES(10, ASN_COUNTER, RO, 10), ES(11, ASN_COUNTER, RO, 11),
    ES(12, ASN_COUNTER, RO, 12), ES(13, ASN_COUNTER, RO, 13), ES(14, ASN_COUNTER, RO, 14),
    ES(15, ASN_COUNTER, RO, 15), ES(16, ASN_COUNTER, RO, 16), ES(17, ASN_COUNTER, RO, 17),
    ES(18, ASN_COUNTER, RO, 18), ES(19, ASN_COUNTER, RO, 19), ES(20, ASN_OCTET_STR, RW, 20),
    ES(21, ASN_INTEGER, RW, 21),
    HC(22, ASN_INTEGER, RO, 1), HC(23, ASN_OBJECT_ID, RW, 2), HC(24, ASN_INTEGER, RW, 3),
    HC(25, ASN_INTEGER, RO, 4), HC(26, ASN_INTEGER, RW, 5), HC(27, ASN_OCTET_STR, RW, 6), HC(28, ASN_INTEGER, RW, 7),
    EH(29, ASN_INTEGER, 1), EH(30, ASN_INTEGER, 2), EH(31, ASN_TIMETICKS, 3), EH(32, ASN_COUNTER, 4),
    EH(33, ASN_COUNTER, 5), EH(34, ASN_COUNTER, 6), EH(35, ASN_COUNTER, 7), EH(36, ASN_COUNTER, 8),
    EH(37, ASN_COUNTER, 9), EH(38, ASN_COUNTER, 10), EH(39, ASN_COUNTER, 11), EH(40, ASN_COUNTER, 12),
    EH(41, ASN_COUNTER, 13), EH(42, ASN_COUNTER, 14), EH(43, ASN_INTEGER, 15),
    AL(44, ASN_INTEGER, RO, 1), AL(45, ASN_INTEGER, RW, 2), AL(46, ASN_OBJECT_ID, RW, 3), AL(47, ASN_INTEGER, RW, 4),
    AL(48, ASN_INTEGER, RO, 5), AL(49, ASN_INTEGER, RW, 6), AL(50, ASN_INTEGER, RW, 7), AL(51, ASN_INTEGER, RW, 8),
    AL(52, ASN_INTEGER, RW, 9), AL(53, ASN_INTEGER, RW, 10), AL(54, ASN_OCTET_STR, RW, 11),
    AL(55, ASN_INTEGER, RW, 12),
    EV(56, ASN_INTEGER, RO, 1), EV(57, ASN_OCTET_STR, RW, 2), EV(58, ASN_INTEGER, RW, 3),
    EV(59, ASN_OCTET_STR, RW, 4), EV(60, ASN_TIMETICKS, RO, 5), EV(61, ASN_OCTET_STR, RW, 6),
    EV(62, ASN_INTEGER, RW, 7),
    LG(63, ASN_INTEGER, 1), LG(64, ASN_INTEGER, 2), LG(65, ASN_TIMETICKS, 3), LG(66, ASN_OCTET_STR, 4),
};
constexpr oid kRoot[] = {1, 3, 6, 1, 2, 1, 16};

// These are the last columns of the etherStats, historyControl, alarm and event tables. They go
// through write_rmon_status because writing them can create a row, not just change a value.
bool is_status(u_char magic) { return magic == 21 || magic == 28 || magic == 55 || magic == 62; }

// The return buffers the find functions hand to the library.
long g_integer;
// Holds one answer at a time: the next find call that returns a string overwrites it.
char g_text[256];
oid g_objid[kNameMax];

// The slice of the magic numbers each find function serves, and its
// message for one it does not.
struct table_range {
    u_char first, last;
    // Upper bound in bytes for a string answer. It must not exceed sizeof g_text, since find
    // copies up to this many bytes there.
    size_t text_cap;
    const char* invalid;
};

// Serves exact and next requests for all six tables. It posts the name to the probe, takes the
// found name back on a next request, converts the value to the library's form in a static buffer
// and returns a pointer to that. Null means no answer, yet *write_method may be set even then, so
// that a SET can create the row.
u_char* find(const table_range& tr, struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len,
             WriteMethod** write_method) {
    *write_method = nullptr;
    *var_len = 0;
    // Guards against a table entry that pairs a magic number with the wrong find function; nothing
    // is posted then.
    if (vp->magic < tr.first || vp->magic > tr.last) {
        snmp_set_detail(tr.invalid);
        return nullptr;
    }
    // The request name, or the variable's own when the request is before it.
    uint32_t buf[kNameMax] = {};
    uint16_t len;
    // A walk can arrive with a name that sorts before this column, such as 1.3.6.1.2.1.16 itself.
    // Starting from the column's own name gives the probe a group, table and column to search in.
    if (snmp_oid_compare(name, *length, vp->name, vp->namelen) >= 0) {
        len = uint16_t(*length < kNameMax ? *length : kNameMax);
        for (uint16_t i = 0; i < len; ++i) buf[i] = uint32_t(name[i]);
    } else {
        len = uint16_t(vp->namelen);
        for (uint16_t i = 0; i < len; ++i) buf[i] = uint32_t(vp->name[i]);
    }
    uint32_t var_name[kNameMax];
    const uint16_t var_len16 = uint16_t(vp->namelen < kNameMax ? vp->namelen : kNameMax);
    for (uint16_t i = 0; i < var_len16; ++i) var_name[i] = uint32_t(vp->name[i]);

    uint8_t data[kBuf] = {};
    // The length counts sub-identifiers for an OBJECT ID (room for 128) and bytes for the other
    // types (room for 512). It goes out as the capacity and is read below as the length of the
    // answer.
    oid_val value{uint8_t(vp->type), uint16_t(vp->type == ASN_OBJECT_ID ? kBuf / 4 : kBuf), data};
    oid_val* valuep = &value;
    uint32_t exception = 0;
    int result = 0;
    // The request points at locals that are read right after the post, so this relies on the probe
    // having answered by the time the post returns.
    rmonprobe_snmpop_read req{var_name, var_len16, buf, &len, exact, &valuep, &exception, &result};
    snmpprov_channel_post(RMON_CHANNEL_MAJOR, RMON_CHANNEL_READ, &req);
    if (exception != 0 || result != 0) {
        // A SET of a missing row's status creates it.
        if (is_status(vp->magic) && exception == RMON_ERR_NOSUCHNAME) *write_method = write_rmon_status;
        return nullptr;
    }
    // On a next request the probe has left the name of the found instance in buf and len; an exact
    // request keeps the name it asked for.
    if (!exact) {
        for (uint16_t i = 0; i < len && i < MAX_OID_LEN; ++i) name[i] = buf[i];
        *length = len;
    }
    u_char* answer;
    if (value.type == ASN_OCTET_STR) {
        std::memset(g_text, 0, sizeof g_text);
        // No terminator is needed: *var_len carries the length, so a text may fill the whole
        // buffer.
        size_t n = value.length < tr.text_cap ? value.length : tr.text_cap;
        std::memcpy(g_text, data, n);
        *var_len = n;
        answer = reinterpret_cast<u_char*>(g_text);
    } else if (value.type == ASN_OBJECT_ID) {
        size_t n = value.length < kNameMax ? value.length : kNameMax;
        // The probe packs sub-identifiers in 4 bytes while oid may be wider, so each is widened by
        // itself; one block copy would merge neighbours. *var_len is in bytes: 3 sub-identifiers
        // give 24 where oid has 8 bytes.
        for (size_t i = 0; i < n; ++i) {
            uint32_t s;
            std::memcpy(&s, data + 4 * i, 4);
            g_objid[i] = s;
        }
        *var_len = n * sizeof(oid);
        answer = reinterpret_cast<u_char*>(g_objid);
    } else {
        // The same four bytes 0xFFFFFFFF become -1 for an INTEGER and, where long has 64 bits,
        // 4294967295 for a counter.
        uint32_t w = 0;
        std::memcpy(&w, data, 4);
        // INTEGER columns are signed; counters and ticks unsigned.
        g_integer = value.type == ASN_INTEGER ? long(int32_t(w)) : long(w);
        *var_len = sizeof(long);
        answer = reinterpret_cast<u_char*>(&g_integer);
    }
    // etherStatsIndex and eventIndex are the instance's own index.
    if (vp->magic == 1 || vp->magic == 56) {
        // This has to come after the name was written back above: on a next request the last
        // sub-identifier is then the index of the found row, not of the one asked for.
        g_integer = long(name[*length - 1]);
        *var_len = sizeof(long);
        answer = reinterpret_cast<u_char*>(&g_integer);
    }
    // Read-only columns keep the null set at the top.
    if (vp->acl == RW) *write_method = is_status(vp->magic) ? write_rmon_status : write_rmon_var;
    return answer;
}

u_char* var_rmon_etherstats(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len,
                            WriteMethod** wm) {
    static const table_range r{1, 21, 128, "Err:eCos.snmp.mib2.rmon-Invalid etherStats var!\n"};
    return find(r, vp, name, length, exact, var_len, wm);
}
u_char* var_rmon_histcontrol(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len,
                             WriteMethod** wm) {
    static const table_range r{22, 28, 128, "Err:eCos.snmp.mib2.rmon-Invalid histControl var!\n"};
    return find(r, vp, name, length, exact, var_len, wm);
}
u_char* var_rmon_etherhistory(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len,
                              WriteMethod** wm) {
    static const table_range r{29, 43, 128, "Err:eCos.snmp.mib2.rmon-Invalid histStats var!\n"};
    return find(r, vp, name, length, exact, var_len, wm);
}
u_char* var_rmon_alarm(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len,
                       WriteMethod** wm) {
    static const table_range r{44, 55, 128, "Err:eCos.snmp.mib2.rmon-Invalid alarm var!"};
    return find(r, vp, name, length, exact, var_len, wm);
}
u_char* var_rmon_event(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len,
                       WriteMethod** wm) {
    static const table_range r{56, 62, 128, "Err:eCos.snmp.mib2.rmon-Invalid event var!"};
    return find(r, vp, name, length, exact, var_len, wm);
}
u_char* var_rmon_log(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len,
                     WriteMethod** wm) {
    // Log descriptions may use all of g_text, twice the 128 bytes the other tables allow.
    static const table_range r{63, 66, 256, "Err:eCos.snmp.mib2.rmon-Invalid log var!"};
    return find(r, vp, name, length, exact, var_len, wm);
}

// Posts one write; the error status the probe answered.
int post_write(int kind, const u_char* var_val, u_char type, size_t var_val_len, const oid* name, size_t name_len) {
    uint8_t data[kBuf] = {};
    oid_val value{type, 0, data};
    if (type == ASN_OBJECT_ID) {
        // The library gives the length in bytes of oid, so 24 bytes are 3 sub-identifiers where
        // oid has 8 bytes. More than 128 would overrun data.
        const size_t n = var_val_len / sizeof(oid);
        if (n > kBuf / 4) return SNMP_ERR_WRONGLENGTH;
        for (size_t i = 0; i < n; ++i) {
            oid s;
            std::memcpy(&s, var_val + i * sizeof(oid), sizeof(oid));
            // A sub-identifier of 4294967296 would turn into 0 when narrowed to 32 bits, so it is
            // refused instead.
            if (s > 0xFFFFFFFFul) return SNMP_ERR_WRONGVALUE;
            const uint32_t w = uint32_t(s);
            std::memcpy(data + 4 * i, &w, 4);
        }
        // A count of sub-identifiers, not bytes, matching what find expects for this type.
        value.length = uint16_t(n);
    } else if (type == ASN_INTEGER) {
        // The library hands an INTEGER over as a long.
        long l = 0;
        if (var_val_len != sizeof(long) || !var_val) return SNMP_ERR_WRONGLENGTH;
        std::memcpy(&l, var_val, sizeof l);
        const int32_t w = int32_t(l);
        std::memcpy(data, &w, 4);
        value.length = 4;
    } else {
        if (var_val_len > kBuf) return SNMP_ERR_WRONGLENGTH;
        // An empty string may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (var_val_len) std::memcpy(data, var_val, var_val_len);
        value.length = uint16_t(var_val_len);
    }
    uint32_t instance[kNameMax] = {};
    const size_t n = name_len < kNameMax ? name_len : kNameMax;
    for (size_t i = 0; i < n; ++i) instance[i] = uint32_t(name[i]);
    uint32_t error = 0;
    int result = 0;
    rmonprobe_snmpop_write req{kind, instance, uint16_t(n), &value, &error, &result};
    snmpprov_channel_post(RMON_CHANNEL_MAJOR, RMON_CHANNEL_WRITE, &req);
    return int(error);
}

// Passes the status through unchanged, so callers can return its result directly; the three
// "wrong" statuses are also printed with the object's name.
int report(int err, const oid* name, size_t name_len) {
    if (err == SNMP_ERR_WRONGTYPE || err == SNMP_ERR_WRONGLENGTH || err == SNMP_ERR_WRONGVALUE) {
        char text[256];
        snprint_objid(text, sizeof text, name, name_len);
        std::fprintf(stderr, "write to %s: %s\n", text,
                     err == SNMP_ERR_WRONGTYPE ? "wrong type" : err == SNMP_ERR_WRONGLENGTH ? "wrong length"
                                                                                          : "wrong value");
    }
    return err;
}

int write_rmon_var(int action, u_char* var_val, u_char type, size_t var_val_len, u_char*, oid* name,
                   size_t name_len) {
    // The library calls a write method once per phase of a SET. RESERVE1 has the probe check the
    // value and COMMIT has it store the value; the other phases have nothing to do here and must
    // not report an error.
    if (action != RESERVE1 && action != COMMIT) return SNMP_ERR_NOERROR;
    const int kind = action == RESERVE1 ? RMONPROBE_KIND_CHECK : RMONPROBE_KIND_COMMIT;
    return report(post_write(kind, var_val, type, var_val_len, name, name_len), name, name_len);
}

int write_rmon_status(int action, u_char* var_val, u_char type, size_t var_val_len, u_char*, oid* name,
                      size_t name_len) {
    long status = 0;
    // A value that is not a long-sized INTEGER leaves status at 0. It then does not count as a
    // create request and goes to the probe as an ordinary check.
    if (type == ASN_INTEGER && var_val && var_val_len == sizeof(long)) std::memcpy(&status, var_val, sizeof status);
    const bool create = type == ASN_INTEGER && status == RMON_STATUS_CREATE_REQUEST;
    int err = SNMP_ERR_NOERROR;
    if (action == RESERVE1) {
        // createRequest acts at once (and is not undone when a later part
        // of the request fails); the others are checked here.
        err = post_write(create ? RMONPROBE_KIND_STATUS : RMONPROBE_KIND_CHECK, var_val, type, var_val_len, name,
                         name_len);
    } else if (action == COMMIT && !create) {
        // A create request was already posted in RESERVE1; posting it here too would ask for the
        // same row twice.
        err = post_write(RMONPROBE_KIND_STATUS, var_val, type, var_val_len, name, name_len);
    }
    return report(err, name, name_len);
}

void rmon_mib_register() { snmpmod_register("mibII/rmonlite", rmonlite_vars, kRoot); }

}  // namespace

// Called at the end of rmon_init, once both request channels have their servers, so the objects
// are not offered before something can answer for them.
void rmon_mib_hook() { snmpagent_module_hook_set("mibII/rmonlite", rmon_mib_register); }
