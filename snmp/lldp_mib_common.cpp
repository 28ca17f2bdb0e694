// The walk, answer and write machinery of the LLDP MIB modules (agent
// thread only). Instances are found afresh on every request from what the
// provider answers now: a get takes the instance equal to the request, a
// get-next the smallest instance greater than it (whatever order the agent
// keeps its lists in). A get-next whose row cannot be read any more (a
// neighbour gone, a TLV not sent) goes on with the next instance.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "snmp/lldp_mib.h"
#include "snmp/lldp_mib_internal.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_prov.h"

namespace lldpmib {

namespace {

// Index of an instance: time mark, port, remote index, subtype and up to
// 31 address octets at most.
constexpr int kIndexMax = 40;

// A row holds its position twice: as the sub-identifiers that follow the column's OID, and as the
// 0-based numbers the provider is asked with. The first neighbour on port 3 has index 0.3.1 but
// port 2 and remote 0. Only the first index_len entries of index are set.
struct row {
    oid index[kIndexMax];
    int index_len = 0;
    int32_t port = 0, remote = 0, sub = 0;
    uint32_t mark = 0;
};

// The candidate closest to the request so far.
class picker {
public:
    // The picker keeps the pointers and copies neither vp nor name, so both must stay unchanged
    // while rows are offered.
    picker(const struct variable* vp, const oid* name, size_t length, bool exact)
        : vp_(vp), name_(name), length_(length), exact_(exact) {}

    // Rows may arrive in any order, since only the best candidate is kept. For a get-next after 5
    // with offers 7, 4 and 6, 7 is taken, 4 is dropped as not greater than the request, and 6 then
    // replaces 7.
    void offer(const row& r) {
        oid full[MAX_OID_LEN];
        const size_t n = build(r, full);
        if (n == 0) return;
        const int cmp = snmp_oid_compare(full, n, name_, length_);
        if (exact_ ? cmp != 0 : cmp <= 0) return;
        // An equal candidate does not replace the one held, so the first of two rows with the same
        // index wins.
        if (found_ && snmp_oid_compare(full, n, best_oid_, best_len_) >= 0) return;
        std::memcpy(best_oid_, full, n * sizeof(oid));
        best_len_ = n;
        best_ = r;
        found_ = true;
    }
    bool found() const { return found_; }
    const row& best() const { return best_; }
    // Call this only after found() is true; before that the stored length is 0. The target needs
    // room for MAX_OID_LEN sub-identifiers.
    void write_name(oid* name, size_t* length) const {
        std::memcpy(name, best_oid_, best_len_ * sizeof(oid));
        *length = best_len_;
    }

private:
    size_t build(const row& r, oid* out) const {
        const size_t n = vp_->namelen + size_t(r.index_len);
        // Zero reports a name too long for an OID, and offer() then skips the row.
        if (n > MAX_OID_LEN) return 0;
        std::memcpy(out, vp_->name, vp_->namelen * sizeof(oid));
        std::memcpy(out + vp_->namelen, r.index, size_t(r.index_len) * sizeof(oid));
        return n;
    }
    const struct variable* vp_;
    const oid* name_;
    size_t length_;
    bool exact_;
    oid best_oid_[MAX_OID_LEN];
    size_t best_len_ = 0;
    row best_;
    bool found_ = false;
};

// The neighbours the provider lists now: (0-based port, 0-based index).
struct neighbour {
    int port, remote;
};
int neighbours(mib_module& m, neighbour* out, int max) {
    if (!ask(m, 7, 37)) return 0;
    uint16_t count = 0;
    std::memcpy(&count, m.block->data, 2);
    int n = 0;
    // The loop stops at the provider's count, the caller's array or the end of the data area,
    // whichever comes first. Entry i occupies bytes 2 + 2i and 3 + 2i, after the 16-bit count.
    for (int i = 0; i < count && n < max && 2 + 2 * i + 2 <= SNMPPROV_LLDP_DATA; ++i) {
        uint16_t e = 0;
        std::memcpy(&e, m.block->data + 2 + 2 * i, 2);
        // The low byte is the port and the high byte the neighbour index: 0x0105 is index 1 on
        // port 5, both counted from 0.
        out[n++] = neighbour{e & 0xFF, e >> 8};
    }
    return n;
}

// The entries of one port's or neighbour's list, offered as rows whose
// index begins with `base`.
void offer_list(mib_module& m, const rows& w, picker& pick, row base) {
    // A list without a count selector is taken to have one entry.
    int count = 1;
    if (w.count) {
        if (!ask(m, w.table, w.count, base.port, base.mark, base.remote)) return;
        count = m.block->value;
    }
    for (int n = 0; n < count; ++n) {
        // Each entry starts again from the base, so index parts of the previous entry do not pile
        // up.
        row r = base;
        r.sub = n;
        if (w.entry == 0) {
            r.index[r.index_len++] = oid(n + 1);
        } else {
            // A failed read ends the list, but entries offered before it remain candidates.
            if (!ask(m, w.table, w.entry, r.port, r.mark, r.remote, n)) return;
            // Going through uint32_t keeps a negative value from being sign-extended into a wider
            // oid. The value must be stored now, because the next ask() overwrites the block.
            r.index[r.index_len++] = oid(uint32_t(m.block->value));
        }
        if (w.octets) {
            if (!ask(m, w.table, w.octets, r.port, r.mark, r.remote, n)) return;
            // The provider's length is limited to the space left in the index: after three
            // neighbour parts and a subtype, 40 - 4 = 36 octets still fit.
            const int octets = std::clamp(m.block->value, 0, kIndexMax - r.index_len);
            for (int i = 0; i < octets; ++i) r.index[r.index_len++] = m.block->data[i];
        }
        pick.offer(r);
    }
}

// Every request offers all rows of the table, so its cost grows with the number of ports or
// neighbours, and list tables ask the provider several times per entry. Scalars offer nothing here
// because find() answers them itself.
void offer_rows(mib_module& m, const rows& w, picker& pick) {
    const int ports = snmpglue_port_count_get();
    switch (w.kind) {
        case ROWS_PORT:
            for (int u = 1; u <= ports; ++u) {
                row r;
                r.index[r.index_len++] = oid(u);
                r.port = u - 1;
                pick.offer(r);
            }
            return;
        case ROWS_ONE: {
            row r;
            r.index[r.index_len++] = 1;
            pick.offer(r);
            return;
        }
        case ROWS_LOCAL_LIST:
            // A list that is the same on every port is read once, as port 0, and its index carries
            // no port number.
            if (w.port0) {
                offer_list(m, w, pick, row{});
                return;
            }
            for (int u = 1; u <= ports; ++u) {
                row r;
                r.index[r.index_len++] = oid(u);
                r.port = u - 1;
                offer_list(m, w, pick, r);
            }
            return;
        case ROWS_REMOTE:
        case ROWS_REMOTE_LIST: {
            // The neighbours are copied out of the block first, since offer_list() asks again and
            // overwrites it. At most 128 are listed.
            neighbour list[128];
            const int n = neighbours(m, list, 128);
            for (int i = 0; i < n; ++i) {
                row r;
                r.index[r.index_len++] = 0;  // every walk lists every neighbour, as time mark 0
                r.index[r.index_len++] = oid(list[i].port + 1);
                r.index[r.index_len++] = oid(list[i].remote + 1);
                r.port = list[i].port;
                r.remote = list[i].remote;
                if (w.kind == ROWS_REMOTE)
                    pick.offer(r);
                else
                    offer_list(m, w, pick, r);
            }
            return;
        }
        default: return;
    }
}

// The answer buffer of the find functions: valid until the next request.
union answer_buffer {
    long l;
    u_char bytes[SNMPPROV_LLDP_DATA];
    oid ids[128];
};
answer_buffer g_answer;

u_char* answer(const column& c, const snmpprov_lldp_request* b, const row& r, size_t* var_len) {
    const int32_t v = b->value;
    switch (c.answer) {
        case FORM_INT: g_answer.l = v; *var_len = sizeof(long); break;
        // The detour through uint32_t keeps large counters positive: a stored -1 becomes
        // 4294967295 where long has 64 bits.
        case FORM_UINT: g_answer.l = long(uint32_t(v)); *var_len = sizeof(long); break;
        case FORM_INDEX:
            g_answer.l = c.index < r.index_len ? long(r.index[c.index]) : 0;
            *var_len = sizeof(long);
            break;
        case FORM_OCTET: g_answer.bytes[0] = uint8_t(v); *var_len = 1; break;
        case FORM_VALUE4:
            // The low-order byte goes first whatever the host's byte order: 0x01020304 becomes 04
            // 03 02 01.
            for (int i = 0; i < 4; ++i) g_answer.bytes[i] = uint8_t(uint32_t(v) >> (8 * i));
            *var_len = 4;
            break;
        case FORM_DATA2: std::memcpy(g_answer.bytes, b->data, 2); *var_len = 2; break;
        case FORM_BYTES: {
            // For octet answers the value is the number of bytes in data, limited here to the size
            // of the data area.
            const size_t n = size_t(std::clamp(v, 0, SNMPPROV_LLDP_DATA));
            std::memcpy(g_answer.bytes, b->data, n);
            *var_len = n;
            break;
        }
        case FORM_OID: {
            // The value counts bytes, four to a sub-identifier, so 24 bytes make 6. Fewer than two
            // sub-identifiers are answered as the OID 0.0.
            int n = std::clamp(v / 4, 0, 128);
            if (n < 2) {
                g_answer.ids[0] = g_answer.ids[1] = 0;
                n = 2;
            } else {
                for (int i = 0; i < n; ++i) {
                    uint32_t id = 0;
                    // Sub-identifiers are copied one at a time because oid can be wider than the
                    // 32 bits used in the block.
                    std::memcpy(&id, b->data + 4 * i, 4);
                    g_answer.ids[i] = id;
                }
            }
            *var_len = size_t(n) * sizeof(oid);
            break;
        }
    }
    return reinterpret_cast<u_char*>(&g_answer);
}

bool read(mib_module& m, const column& c, const row& r) {
    // Table 0 has no provider value behind it; such a column is answered from the row alone.
    if (c.table == 0) return true;
    return ask(m, c.table, c.selector, r.port, r.mark, r.remote, r.sub);
}

}  // namespace

bool ask(mib_module& m, uint32_t table, uint32_t selector, int32_t port, uint32_t mark, int32_t remote, int32_t sub) {
    snmpprov_lldp_request* b = m.block;
    if (b == nullptr) return false;
    // Only the part before data is cleared, so bytes of an earlier answer may remain there.
    // Readers must go by the status and by the length in value.
    std::memset(b, 0, offsetof(snmpprov_lldp_request, data));
    b->table = table;
    b->selector = selector;
    b->op = SNMPPROV_LLDP_GET;
    b->mark = mark;
    b->port = port;
    b->remote = remote;
    b->sub = sub;
    b->status = -1;  // a block no provider answered reads as a failure
    snmpprov_lldp_post(b);
    return b->status == 0;
}

u_char* find(mib_module& m, struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len,
             WriteMethod** write) {
    if (vp->magic >= m.columns.size()) {
        snmp_set_detail("");
        return nullptr;
    }
    const column& c = m.columns[vp->magic];
    if (c.where->kind == ROWS_NONE) return nullptr;
    if (c.where->kind == ROWS_SCALAR) {
        // header_generic matches the single instance .0 and writes its name and the default
        // length.
        if (header_generic(vp, name, length, exact, var_len, write) == MATCH_FAILED) return nullptr;
        *write = c.write;
        if (!ask(m, c.table, c.selector)) return nullptr;
        return answer(c, m.block, row{}, var_len);
    }
    // The request moves forward on every row that cannot be read.
    oid at[MAX_OID_LEN];
    // The search position is a separate copy because name receives the answer's OID in each round.
    size_t at_len = std::min<size_t>(*length, MAX_OID_LEN);
    std::memcpy(at, name, at_len * sizeof(oid));
    // The loop ends because every get-next round accepts only rows greater than the last one. If
    // rows 1, 2 and 3 exist, the request stands at 1 and row 2 cannot be read, the position moves
    // to 2 and the next round picks 3.
    for (;;) {
        picker pick(vp, at, at_len, exact != 0);
        offer_rows(m, *c.where, pick);
        if (!pick.found()) return nullptr;
        pick.write_name(name, length);
        // A set reaches its write handler even while the value cannot be
        // read (LLDP stopped): the handler's commit answers then.
        *write = c.write;
        if (read(m, c, pick.best())) return answer(c, m.block, pick.best(), var_len);
        // An exact get has only one possible row, so there is nothing to move on to.
        if (exact) return nullptr;
        pick.write_name(at, &at_len);
    }
}

// The agent calls this once per phase: RESERVE1 checks type and length, RESERVE2 the range, and
// COMMIT sends the value to the provider. The later phases read value through a pointer to long
// and rely on the first having checked it.
int write(const write_spec& w, int action, const u_char* value, u_char type, size_t len, const oid* name,
          size_t name_len) {
    const char* object = w.owner->name;
    const bool octets = w.kind == WRITE_OCTET || w.kind == WRITE_PORTLIST || w.kind == WRITE_REFUSED;
    switch (action) {
        case RESERVE1:
            if (w.kind == WRITE_INT) {
                // The parsed number is not used here; the range is judged in RESERVE2.
                long v = 0;
                return snmpmod_int_check(object, type, len, value, &v);
            }
            if (w.kind == WRITE_UNSIGNED) {
                if (type != ASN_UNSIGNED) {
                    std::fprintf(stderr, "write to %s not ASN_UNSIGNED\n", object);
                    return SNMP_ERR_WRONGTYPE;
                }
                if (len > sizeof(long) || value == nullptr) {
                    std::fprintf(stderr, "write to %s: bad length\n", object);
                    return SNMP_ERR_WRONGLENGTH;
                }
                return SNMP_ERR_NOERROR;
            }
            if (type != ASN_OCTET_STR) {
                std::fprintf(stderr, "write to %s not ASN_OCTET_STR\n", object);
                return SNMP_ERR_WRONGTYPE;
            }
            if (w.kind == WRITE_PORTLIST) {
                // Exactly the board's PortList: nothing is copied past the
                // block's data area.
                return len == size_t((snmpglue_port_count_get() + 7) / 8) ? SNMP_ERR_NOERROR
                                                                          : SNMP_ERR_WRONGLENGTH;
            }
            // An empty string passes as well and is committed as 0.
            if (len > 1) {
                std::fprintf(stderr, "write to %s: bad length\n", object);
                return SNMP_ERR_WRONGLENGTH;
            }
            return SNMP_ERR_NOERROR;
        case RESERVE2: {
            if (octets) return SNMP_ERR_NOERROR;
            // Unsigned values are cut to their low 32 bits, so whatever lies above them in a wider
            // u_long does not affect the range check.
            long v = 0;
            if (w.kind == WRITE_INT)
                v = *reinterpret_cast<const long*>(value);
            else
                v = long(*reinterpret_cast<const u_long*>(value) & 0xFFFFFFFFul);
            return v >= w.lo && v <= w.hi ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGVALUE;
        }
        case COMMIT: {
            // The agent offers no way to set what a refused object holds.
            if (w.kind == WRITE_REFUSED) return SNMP_ERR_COMMITFAILED;
            snmpprov_lldp_request* b = w.owner->block;
            if (b == nullptr) return SNMP_ERR_COMMITFAILED;
            // Unlike ask(), this clears the data area too, so no bytes of an earlier answer follow
            // the new value to the provider.
            std::memset(b, 0, sizeof *b);
            b->table = w.table;
            b->selector = w.selector;
            b->op = SNMPPROV_LLDP_SET;
            b->status = -1;
            // Instance names count ports from 1 and the provider from 0, so a name ending in 3
            // sets port 2.
            if (w.per_port && name_len > 0) b->port = int32_t(name[name_len - 1]) - 1;
            if (w.kind == WRITE_INT)
                b->value = int32_t(*reinterpret_cast<const long*>(value));
            else if (w.kind == WRITE_UNSIGNED)
                b->value = int32_t(*reinterpret_cast<const u_long*>(value));
            else if (w.kind == WRITE_OCTET)
                b->value = len ? value[0] : 0;
            else
                std::memcpy(b->data, value, std::min<size_t>(len, sizeof b->data));
            snmpprov_lldp_post(b);
            return b->status == 0 ? SNMP_ERR_NOERROR : SNMP_ERR_COMMITFAILED;
        }
        // The remaining phases have nothing to release, since no phase allocates memory or keeps
        // state of its own.
        default: return SNMP_ERR_NOERROR;
    }
}

}  // namespace lldpmib

void lldpmib_hooks_set() {
    snmpagent_module_hook_set("lldpMIB", lldpmib_init);
    snmpagent_module_hook_set("lldpXdot1MIB", lldpmib_dot1_init);
    snmpagent_module_hook_set("lldpXdot3MIB", lldpmib_dot3_init);
    snmpagent_module_hook_set("lldpXMedMIB", lldpmib_med_init);
}

std::span<const snmpmod_writer> lldpmib_writers() {
    // The joined list is built on the first call and not changed afterwards, so the returned view
    // stays valid.
    static const std::vector<snmpmod_writer> all = [] {
        std::vector<snmpmod_writer> v;
        for (auto list : {lldpmib::basic_writers(), lldpmib::dot_writers(), lldpmib::med_writers()})
            v.insert(v.end(), list.begin(), list.end());
        return v;
    }();
    return all;
}
