// Helpers every MIB module of the switch shares: the per-row walk, the
// integer write check and the answer buffers (agent thread only).
#include <cstdio>
#include <cstring>

#include "snmp/snmp_lib.h"

// Matches requested OIDs to table rows, checks integer writes and holds the values handed back to
// the library. A table handler can first find its row, which rewrites the name to the OID being
// answered, and then build the value with one of the answer functions. Those share one static
// buffer, so each answer overwrites the one before.
int snmpmod_row_find(struct variable* vp, oid* name, size_t* length, int exact, int count) {
    // Rows are vp->name.row for row 1..count.
    oid probe[MAX_OID_LEN];
    const size_t base = vp->namelen;
    if (base + 1 > MAX_OID_LEN) return 0;
    std::memcpy(probe, vp->name, base * sizeof(oid));
    for (int row = 1; row <= count; ++row) {
        probe[base] = oid(row);
        const int cmp = snmp_oid_compare(name, *length, probe, base + 1);
        // Rows rise, so the first probe above the name is the GETNEXT answer: with count 5, a name
        // ending in row 2 yields row 3, and one ending in row 5 yields 0.
        if ((exact && cmp == 0) || (!exact && cmp < 0)) {
            std::memcpy(name, probe, (base + 1) * sizeof(oid));
            *length = base + 1;
            return row;
        }
        if (exact && cmp < 0) return 0;
    }
    return 0;
}

int snmpmod_int_check(const char* object, u_char type, size_t len, const u_char* value, long* out) {
    if (type != ASN_INTEGER) {
        std::fprintf(stderr, "write to %s not ASN_INTEGER\n", object);
        return SNMP_ERR_WRONGTYPE;
    }
    if (len > sizeof(long) || value == nullptr) {
        std::fprintf(stderr, "write to %s: bad length\n", object);
        return SNMP_ERR_WRONGLENGTH;
    }
    *out = *reinterpret_cast<const long*>(value);
    return SNMP_ERR_NOERROR;
}

namespace {
union answer_buffer {
    long l;
    u_char bytes[512];
    oid objid[MAX_OID_LEN];
};
// A returned pointer holds its value only until the next answer of any kind.
answer_buffer g_answer;
}  // namespace

u_char* snmpmod_answer_long(long v, size_t* var_len) {
    g_answer.l = v;
    *var_len = sizeof(long);
    return reinterpret_cast<u_char*>(&g_answer.l);
}

u_char* snmpmod_answer_bytes(const void* p, size_t n, size_t* var_len) {
    // Longer data is cut to 512 bytes.
    if (n > sizeof g_answer.bytes) n = sizeof g_answer.bytes;
    if (n) std::memcpy(g_answer.bytes, p, n);
    *var_len = n;
    return g_answer.bytes;
}

u_char* snmpmod_answer_oid(const uint32_t* subids, int count, size_t* var_len) {
    if (count < 0) count = 0;
    if (count > MAX_OID_LEN) count = MAX_OID_LEN;
    for (int i = 0; i < count; ++i) g_answer.objid[i] = subids[i];
    *var_len = size_t(count) * sizeof(oid);
    return reinterpret_cast<u_char*>(g_answer.objid);
}
