// Helpers the bridge MIB modules share (agent thread only: includes the
// agent library's headers).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "snmp/bridge_prov.h"
#include "snmp/snmp_lib.h"
#include <span>

constexpr int SNMPMOD_NO_CREATION = 11;
constexpr int SNMPMOD_RESOURCE_UNAVAILABLE = 13;
constexpr int SNMPMOD_NOT_WRITABLE = 17;

// Module registrations, one per bridge module, run on the agent thread.
void snmpmod_dot1dbase_init();
void snmpmod_dot1dextbase_init();
void snmpmod_dot1dgarp_init();
void snmpmod_dot1dgmrp_init();
void snmpmod_dot1dpriority_init();
void snmpmod_dot1dstatic_init();
void snmpmod_dot1dstp_init();
void snmpmod_dot1dtp_init();
void snmpmod_dot1qbase_init();
void snmpmod_dot1qstatic_init();
void snmpmod_dot1qtp_init();
void snmpmod_dot1qvlan_init();

// The write handlers of each bridge module file, each with an instance it
// serves (for the fuzz target of the write paths; the address tables'
// instances are longer than the other modules').
struct bridge_writer {
    const char* object;
    WriteMethod* write;
    oid name[24];
    size_t name_len;
};
std::span<const bridge_writer> snmpmod_bridge_base_writers();
std::span<const bridge_writer> snmpmod_bridge_p_writers();
std::span<const bridge_writer> snmpmod_bridge_q_writers();
std::span<const bridge_writer> snmpmod_bridge_stp_writers();
std::span<const bridge_writer> snmpmod_bridge_vlan_writers();

// Hands the registrations above to the agent's module list.
void snmpprov_bridge_modules_hook();

// The integer a write carries (the library hands INTEGER and Unsigned32
// values over as a long).
inline long bridge_value(const u_char* v) { return *reinterpret_cast<const long*>(v); }

// Type and length check of an INTEGER write with the module's "write to"
// messages; 0 or the error to answer.
int bridge_int_check(const char* module, u_char type, size_t len, const u_char* v, long* out,
                     u_char want = ASN_INTEGER);
// The same for an OCTET STRING of exactly `exact` octets (exact >= 0) or of
// at most `max` octets.
int bridge_octets_check(const char* module, u_char type, size_t len, int exact, int max);

// The PortList length of the board, (N + 7) / 8.
int bridge_portlist_len();

// A table lookup over candidates sorted ascending: candidate i's index
// sub-identifiers come from suffix(i, out) (count written, at most 16).
// Exact: the candidate whose full OID equals the request; next: the first
// one greater. Writes the chosen OID into name/length and returns the
// candidate, or -1.
template <typename Suffix>
int bridge_sorted_find(struct variable* vp, oid* name, size_t* length, int exact, int count, Suffix suffix) {
    oid probe[MAX_OID_LEN];
    const size_t base = vp->namelen;
    std::memcpy(probe, vp->name, base * sizeof(oid));
    auto full = [&](int i) {
        oid tail[16];
        const int n = suffix(i, tail);
        std::memcpy(probe + base, tail, size_t(n) * sizeof(oid));
        return base + size_t(n);
    };
    int lo = 0, hi = count;  // first candidate not below (exact) / above (next) the request
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const size_t len = full(mid);
        const int cmp = snmp_oid_compare(probe, len, name, *length);
        if (cmp < 0 || (!exact && cmp == 0)) lo = mid + 1;
        else hi = mid;
    }
    if (lo >= count) return -1;
    const size_t len = full(lo);
    if (exact && snmp_oid_compare(probe, len, name, *length) != 0) return -1;
    std::memcpy(name, probe, len * sizeof(oid));
    *length = len;
    return lo;
}

// The write of an instance that names no possible row.
int bridge_write_no_creation(int action, u_char* var_val, u_char type, size_t len, u_char* stat, oid* name,
                             size_t name_len);

// The row of a port table (1..N) as snmpmod_row_find finds it; when an
// exact request of a writable column (writer not null) names no port, the
// write answers noCreation.
int bridge_port_row(struct variable* vp, oid* name, size_t* length, int exact, WriteMethod** wm, bool writable);

// The same over candidates in any order (a group list, the VLAN table):
// each lookup looks at every candidate; the earlier one wins between equal
// OIDs.
template <typename Suffix>
int bridge_scan_find(struct variable* vp, oid* name, size_t* length, int exact, int count, Suffix suffix) {
    oid probe[MAX_OID_LEN], best[MAX_OID_LEN];
    size_t best_len = 0;
    int chosen = -1;
    const size_t base = vp->namelen;
    std::memcpy(probe, vp->name, base * sizeof(oid));
    for (int i = 0; i < count; ++i) {
        oid tail[16];
        const int n = suffix(i, tail);
        if (n < 0) continue;  // not a row
        std::memcpy(probe + base, tail, size_t(n) * sizeof(oid));
        const size_t len = base + size_t(n);
        const int cmp = snmp_oid_compare(probe, len, name, *length);
        if (exact) {
            if (cmp != 0) continue;
        } else if (cmp <= 0 || (chosen >= 0 && snmp_oid_compare(probe, len, best, best_len) >= 0)) {
            continue;
        }
        std::memcpy(best, probe, len * sizeof(oid));
        best_len = len;
        chosen = i;
        if (exact) break;
    }
    if (chosen < 0) return -1;
    std::memcpy(name, best, best_len * sizeof(oid));
    *length = best_len;
    return chosen;
}

// The address snapshot in a walk's order, retaken first when stale.
const std::vector<snmpprov_bridge_addr>& bridge_fresh_view(snmpprov_bridge_view_kind kind);

// Whether the VLAN mode is tag-based (802.1Q), asked anew at every lookup.
bool bridge_dot1q_mode();

// MAC sub-identifiers of an index: each at most 255.
bool bridge_oid_mac(const oid* subids, uint8_t mac[6]);
