// The manager's trunk operations: configure a static or LACP trunk from a
// name and a port set, add and remove a port, delete a trunk, check a
// prospective member set, and the trunk queries. A static trunk's ports
// share one fresh key and one aggregator of type 2, whose hardware trunk
// the trunk membership manager builds; an LACP trunk is LACP enabled on
// its ports with the trunk's name, and selection builds it.
//
// Invariant: a remembered trunk (indexed by its hardware trunk id 0..31)
// exists from the removal of its last attached port until a delete of its
// id, so that adding a port to the id builds the trunk again. Aggregator
// locks are given up before attach, detach and LACP enable or disable,
// which take them again.
#include <algorithm>
#include <cstring>

#include "core/helpers.h"
#include "protocols/lacp/lam_internal.h"

namespace {

// Moves ports between individual aggregators and trunks. The static path checks the ports, changes
// the hardware trunk, then detaches and attaches the port records and hands the touched
// aggregators to FG_LaslUpdateAggs. The LACP path writes the trunk's name on the ports and leaves
// the rest to enabling or disabling LACP. Add, remove and delete start from a hardware trunk id;
// when no aggregator carries it, the g_remembered table decides the answer. The trunk objects in
// the database are kept in step by name.
constexpr int REMEMBERED_TRUNKS = 32;

// Holds what FE_LamConfigTrunk needs to build the trunk again from a single port: name, kind and
// selection criterion.
struct RememberedTrunk {
    char name[LAM_NAME_LEN];
    uint32_t is_static;
    int32_t trunk_id;  // -1: empty
    uint32_t criterion;
};
struct RememberedTable {
    RememberedTrunk e[REMEMBERED_TRUNKS];
    RememberedTable() {
        // Zeroed entries would all claim trunk 0, so each one is marked empty with -1.
        for (RememberedTrunk& t : e) t = RememberedTrunk{{}, 0, -1, 0};
    }
} g_remembered;

// The entry of a trunk id, or none for an id outside the table.
RememberedTrunk* remembered(int tid) { return tid >= 0 && tid < REMEMBERED_TRUNKS ? &g_remembered.e[tid] : nullptr; }

// Clears the whole field first, so the result is terminated and has no old bytes behind the name.
// A null source gives an empty name, and a long one is cut at the smaller of the two limits.
void copy_name(char (&to)[LAM_NAME_LEN], const char* from, size_t max_len) {
    std::memset(to, 0, sizeof to);
    if (from) std::memcpy(to, from, strnlen(from, std::min(max_len, sizeof to - 1)));
}

bool in_range(int port) { return port >= 0 && port < g_lam.count; }

// Visits set bits in ascending order up to LAM_SET_MAX, not up to the port count, so a set from a
// caller must be range-checked before `fn` uses the port record. `fn` cannot end the walk.
template <class Fn>
void for_each_port(const uint8_t* set, Fn fn) {
    for (int i = bitmap_find_next(set, 0, LAM_SET_MAX); i >= 0; i = bitmap_find_next(set, i + 1, LAM_SET_MAX)) fn(i);
}

// Refreshes the port's speed and duplex from the port abstraction layer.
void refresh_speed(LamPort* p, uint32_t* speed, uint32_t* duplex) {
    FE_PDEP_GUARD(p->AggPortLock);
    int s = 0, d = 0;
    // When the query fails, the stored values stay and the caller gets the last known speed and
    // duplex.
    if (FE_PalGetLinkParams(int(p->B_PortIndex), &s, &d) == 0) {
        p->B_PortSpeed = uint32_t(s);
        p->B_PortDuplex = uint32_t(d);
    }
    *speed = p->B_PortSpeed;
    *duplex = p->B_PortDuplex;
}

// Gives the aggregator id for a port on its own, or 0 when there is none. The search runs under
// both list locks, aggregator list first, and they are released on return so that the attach that
// follows runs without them.
int find_individual(int port) {
    FE_PDEP_GUARD(g_lam.agg_list_lock);
    FE_PDEP_GUARD(g_lam.port_list_lock);
    return FG_SelFindAggregator(port, SEL_MODE_INDIVIDUAL);
}

// Reads the stored trunk, changes one member bit and writes it back. A name the database does not
// hold is passed over silently.
void set_db_member(const char* name, int port, bool member) {
    LamTrunkObject t;
    if (FG_LamPdbFindTrunk(&t, name) != 0) return;
    if (member) {
        bitmap_set(t.members, port);
    } else {
        bitmap_clear(t.members, port);
    }
    FG_LamPdbUpdate(&t, PDB_TRUNKS);
}

void delete_db_object(const char* name) {
    LamTrunkObject t{};
    // The database deletes by name, so an otherwise zeroed object is enough.
    copy_name(t.name, name, LAM_NAME_LEN - 1);
    FG_LamPdbDelete(&t, PDB_TRUNKS);
}

// Each port of the set in ascending order until `fn` answers a code; ports
// beyond the board's are no members at all (252).
template <class Fn>
int each_member(const uint8_t* set, Fn fn) {
    int rv = 0;
    for_each_port(set, [&](int i) {
        // The walk goes on after a failure, but a non-zero rv turns the remaining steps into
        // nothing. With ports 1, 5 and 9 and a failure at 5, `fn` is not called for 9 and the code
        // of 5 is the answer.
        if (rv == 0) rv = in_range(i) ? fn(i, FG_LamPort(i)) : LAM_E_RANGE;
    });
    return rv;
}

int config_static(const LamTrunkObject& t, const uint8_t ports[LAM_SET_BYTES], int count, uint32_t criterion) {
    // Every port passes its checks before the first key is written, so a refused member leaves all
    // the port records as they were.
    int rv = each_member(ports, [&](int i, LamPort* p) {
        {
            FE_PDEP_GUARD(p->AggPortLock);
            if (p->B_LacpEnabled) return int(LAM_E_LACP_PORT);
        }
        // The last argument counts the other members: for a trunk of four it is 3.
        // FE_LamAddPortToTrunk passes the number already attached in the same place.
        return FG_TmmConstraintCheck(i, ports, count - 1);
    });
    if (rv) return rv;
    const uint16_t key = FG_KeyNewUnique();
    int agg_id = 0;
    for_each_port(ports, [&](int i) {
        LamPort* p = FG_LamPort(i);
        FE_PDEP_GUARD(p->AggPortLock);
        // All members get the key before the first aggregator search, so no search meets a member
        // that still has its old key.
        p->B_PortActorOperKey = p->B_PortPartnerOperKey = key;
    });
    for_each_port(ports, [&](int i) {
        if (rv) return;
        FE_PDEP_GUARD(g_lam.agg_list_lock);
        FE_PDEP_GUARD(g_lam.port_list_lock);
        // Each turn overwrites agg_id, so the last port's answer is used below. The first 0 sets
        // rv, which stops further searches.
        agg_id = FG_SelFindAggregator(i, SEL_MODE_STATIC);
        if (agg_id == 0) rv = LAM_E_NO_AGG;
    });
    if (rv) return rv;
    LamAggregator* a = FG_LamAgg(agg_id & 0x3FF);
    {
        FE_PDEP_GUARD(a->AggregatorLock);
        // The hardware trunk comes before any move of a port: if it cannot be built, the ports
        // stay with the aggregators they had.
        rv = FL_TmmCreateTrunk(a, ports, count, criterion);
    }
    if (rv) return rv;
    uint8_t changed[LAM_SET_BYTES] = {};
    for_each_port(ports, [&](int i) {
        // A port leaves its old aggregator before it joins the trunk's. Both calls get the same
        // changed set, so one update after the loop covers old and new aggregators.
        FG_LamDetachPortFromAgg(i, changed);
        FG_LamAttachPortToAgg(i, agg_id, TRUNK_STATIC, changed);
    });
    {
        FE_PDEP_GUARD(a->AggregatorLock);
        a->B_TrunkType = TRUNK_STATIC;
        a->B_AggTxState = a->B_AggRxState = 0;
    }
    FG_LaslUpdateAggs(changed);
    {
        FE_PDEP_GUARD(a->AggregatorLock);
        std::memcpy(a->B_TrunkName, t.name, LAM_NAME_LEN);
    }
    // While a restore or a clean-up holds the flag at 1, the trunk is set up without being written
    // to the database.
    if (VG_LamConfigInProgress != 1) FG_LamPdbUpdate(&t, PDB_TRUNKS);
    return 0;
}

int config_lacp(const LamTrunkObject& t, const uint8_t ports[LAM_SET_BYTES]) {
    int rv = each_member(ports, [&](int, LamPort* p) {
        FE_PDEP_GUARD(p->AggPortLock);
        // The name must be on the ports before LACP is enabled on them. FE_LamDeleteTrunk also
        // uses it to find ports that have not joined the aggregator.
        copy_name(p->B_PortTrunkName, t.name, LAM_NAME_LEN - 2);
        return 0;
    });
    if (rv) return rv;
    uint8_t set[LAM_SET_BYTES];
    // The caller's set is const; the enable call works on a copy, so nothing it does to the set
    // reaches the caller.
    std::memcpy(set, ports, sizeof set);
    rv = FE_LamEnableLacp(set);
    if (rv == 0 && VG_LamConfigInProgress != 1) FG_LamPdbUpdate(&t, PDB_TRUNKS);
    return rv;
}

// The aggregator of a trunk id, or the code of the look-up.
int trunk_agg(int tid, LamAggregator** a) {
    // A result of 0 guarantees a usable aggregator pointer: a look-up that succeeds without a
    // record behind it is turned into LAM_E_NO_TRUNK.
    int index = 0;
    const int rv = FG_TmmFindAggByTrunk(tid, &index);
    *a = rv == 0 ? FG_LamAgg(index) : nullptr;
    return rv == 0 && *a == nullptr ? LAM_E_NO_TRUNK : rv;
}

}  // namespace

int FE_LamCheckTrunkPorts(const uint8_t ports[LAM_SET_BYTES]) {
    if (bitmap_count(ports, LAM_SET_BYTES) == 0) return LAM_E_EMPTY;
    // The lowest port sets the reference speed for the rest. With speeds 1000, 1000 and 100 the
    // third port answers LAM_E_SPEED. Within one port, speed is judged before duplex, and duplex
    // before trunk membership.
    bool first = true;
    uint32_t reference = 0;
    return each_member(ports, [&](int i, LamPort* p) {
        uint32_t speed, duplex;
        refresh_speed(p, &speed, &duplex);
        if (first) reference = speed;
        first = false;
        if (speed != reference) return int(LAM_E_SPEED);
        if (duplex != 1) return int(LAM_E_DUPLEX);
        return FE_LamIsPortInTrunk(i) == LAM_E_IN_TRUNK ? int(LAM_E_IN_TRUNK) : 0;
    });
}

int FE_LamConfigTrunk(const char* name, const uint8_t ports[LAM_SET_BYTES], int count, int lacp, uint32_t criterion) {
    LamTrunkObject t{};
    copy_name(t.name, name, LAM_NAME_LEN - 1);
    // The stored kind is the inverse of the argument: 1 for a static trunk, 0 for LACP.
    t.kind = lacp ? 0 : 1;
    t.member_count = uint8_t(count);
    t.criterion = uint8_t(criterion);
    std::memcpy(t.members, ports, LAM_SET_BYTES);
    if (VG_LamConfigInProgress != 1) {
        LamTrunkObject existing;
        // Searches with the name as cut by copy_name, which is the form the database holds. The
        // check is skipped while the configuration flag is 1.
        if (FG_LamPdbFindTrunk(&existing, t.name) == 0) return LAM_E_TRUNK_EXISTS;
    }
    // A trunk needs a member: without one there is no aggregator to bind.
    if (bitmap_count(ports, LAM_SET_BYTES) == 0) return LAM_E_EMPTY;
    return lacp ? config_lacp(t, ports) : config_static(t, ports, count, criterion);
}

int FE_LamAddPortToTrunk(int tid, int port) {
    if (!in_range(port)) return LAM_E_RANGE;
    LamAggregator* a;
    // No aggregator carries the id, but the trunk may have lost its last port earlier; then it is
    // built anew with this port as its one member.
    if (const int rv = trunk_agg(tid, &a); rv != 0) {
        const RememberedTrunk* r = remembered(tid);
        if (r == nullptr || r->trunk_id == -1) return rv;
        const RememberedTrunk kept = *r;
        // The old object must go first, or FE_LamConfigTrunk would find the name and answer
        // LAM_E_TRUNK_EXISTS.
        delete_db_object(kept.name);
        uint8_t one[LAM_SET_BYTES] = {};
        bitmap_set(one, port);
        return FE_LamConfigTrunk(kept.name, one, 1, kept.is_static ? 0 : 1, kept.criterion);
    }
    char name[LAM_NAME_LEN];
    uint32_t type, attached;
    int32_t agg_id;
    uint8_t members[LAM_SET_BYTES];
    {
        FE_PDEP_GUARD(a->AggregatorLock);
        // Under LACP a port can be selected before it is attached, so both lists count as
        // membership.
        if (bitmap_test(a->B_AttPortList, port) || bitmap_test(a->B_SelPortList, port)) return LAM_E_ALREADY_IN_TRUNK;
        std::memcpy(name, a->B_TrunkName, sizeof name);
        type = a->B_TrunkType;
        attached = a->B_AttPortCount;
        agg_id = int32_t(a->B_AggId);
        bitmap_or(a->B_AttPortList, a->B_SelPortList, members, LAM_SET_BYTES);
    }
    // The first member stands for the whole trunk: with members 3 and 7 the new port is compared
    // with port 3. A trunk without members sets no condition on speed or duplex.
    if (const int first = bitmap_find_next(members, 0, g_lam.count); first >= 0) {
        uint32_t speed, duplex, my_speed, my_duplex;
        refresh_speed(FG_LamPort(first), &speed, &duplex);
        refresh_speed(FG_LamPort(port), &my_speed, &my_duplex);
        if (my_speed != speed) return LAM_E_SPEED;
        if (my_duplex != 1) return LAM_E_DUPLEX;
    }
    if (FE_LamIsPortInTrunk(port) == LAM_E_IN_TRUNK) return LAM_E_IN_TRUNK;
    uint8_t changed[LAM_SET_BYTES] = {};
    if (type == TRUNK_LACP) {
        {
            LamPort* p = FG_LamPort(port);
            FE_PDEP_GUARD(p->AggPortLock);
            copy_name(p->B_PortTrunkName, name, LAM_NAME_LEN - 2);
        }
        uint8_t one[LAM_SET_BYTES] = {};
        bitmap_set(one, port);
        if (const int rv = FE_LamEnableLacp(one); rv != 0) return rv;
    } else {
        if (const int rv = FG_TmmConstraintCheck(port, members, int(attached)); rv != 0) return rv;
        {
            FE_PDEP_GUARD(a->AggregatorLock);
            // The hardware takes the port before the records move, so a refusal leaves the port in
            // its present aggregator.
            if (const int rv = FG_TmmAddPort(port, a); rv != 0) return rv;
        }
        FG_LamDetachPortFromAgg(port, changed);
        FG_LamAttachPortToAgg(port, agg_id, TRUNK_STATIC, changed);
    }
    set_db_member(name, port, true);
    // On the LACP path nothing here has filled the changed set, so there is nothing to report.
    if (type != TRUNK_LACP) FG_LaslUpdateAggs(changed);
    return 0;
}

int FE_LamRemovePortFromTrunk(int tid, int port) {
    if (!in_range(port)) return LAM_E_RANGE;
    LamAggregator* a;
    if (const int rv = trunk_agg(tid, &a); rv != 0) {
        // Three answers for an id without an aggregator: outside the table there is no trunk, an
        // empty entry means the port is not in one, and a remembered trunk gives the look-up's own
        // code.
        const RememberedTrunk* r = remembered(tid);
        if (r == nullptr) return LAM_E_NO_TRUNK;
        if (r->trunk_id == -1) return LAM_E_NOT_IN_TRUNK;
        return rv;
    }
    char name[LAM_NAME_LEN];
    uint32_t type;
    {
        FE_PDEP_GUARD(a->AggregatorLock);
        if (!bitmap_test(a->B_AttPortList, port) && !bitmap_test(a->B_SelPortList, port)) return LAM_E_NOT_IN_TRUNK;
        std::memcpy(name, a->B_TrunkName, sizeof name);
        type = a->B_TrunkType;
        // Saved before the removal, because the handle is set to -1 once the trunk is empty.
        // Removing the only port of trunk 5 fills entry 5, and a later add to id 5 rebuilds it.
        // Handles outside 0 to 31 are not remembered.
        RememberedTrunk* r = a->B_AttPortCount == 1 ? remembered(a->B_TmmLagHandle) : nullptr;
        if (r) {
            *r = RememberedTrunk{{}, type == TRUNK_STATIC ? 1u : 0u, a->B_TmmLagHandle, a->B_TmmSelCriterion};
            std::memcpy(r->name, name, sizeof name);
        }
    }
    uint8_t changed[LAM_SET_BYTES] = {};
    if (type == TRUNK_LACP) {
        uint8_t one[LAM_SET_BYTES] = {};
        bitmap_set(one, port);
        if (const int rv = FE_LamDisableLacp(one); rv != 0) return rv;
    } else {
        {
            FE_PDEP_GUARD(a->AggregatorLock);
            if (const int rv = FG_TmmRemovePort(port, a); rv != 0) return rv;
        }
        FG_LamDetachPortFromAgg(port, changed);
        {
            FE_PDEP_GUARD(a->AggregatorLock);
            // The count is read again after the detach, which ran without this lock. An empty
            // static trunk gives its aggregator back and drops its hardware handle.
            if (a->B_AttPortCount == 0) {
                FG_LamResetAgg(a);
                a->B_TmmLagHandle = -1;
            }
        }
        // The port goes back to an aggregator of its own; the search follows the reset so that it
        // sees the emptied one in its new state. With id 0 the port stays unattached.
        if (const int id = find_individual(port)) FG_LamAttachPortToAgg(port, id, TRUNK_INDIVIDUAL, changed);
    }
    set_db_member(name, port, false);
    if (type != TRUNK_LACP) FG_LaslUpdateAggs(changed);
    return 0;
}

int FE_LamDeleteTrunk(int tid) {
    LamAggregator* a;
    if (const int rv = trunk_agg(tid, &a); rv != 0) {
        // A remembered trunk has no hardware and no ports left, so its database object and its
        // entry are all there is to delete.
        RememberedTrunk* r = remembered(tid);
        if (r == nullptr || r->trunk_id == -1) return rv;
        delete_db_object(r->name);
        *r = RememberedTrunk{{}, 0, -1, 0};
        return 0;
    }
    char name[LAM_NAME_LEN];
    uint32_t type;
    uint8_t ports[LAM_SET_BYTES];
    {
        FE_PDEP_GUARD(a->AggregatorLock);
        std::memcpy(name, a->B_TrunkName, sizeof name);
        type = a->B_TrunkType;
        bitmap_or(a->B_AttPortList, a->B_SelPortList, ports, LAM_SET_BYTES);
    }
    if (type == TRUNK_LACP) {
        for (int i = 0; i < g_lam.count; ++i) {
            LamPort* p = FG_LamPort(i);
            FE_PDEP_GUARD(p->AggPortLock);
            // Adds ports that carry the trunk's name without being attached or selected. Without
            // this step they would keep LACP enabled after the trunk is gone.
            if (p->B_PortTrunkName[0] && std::strncmp(p->B_PortTrunkName, name, LAM_NAME_LEN) == 0)
                bitmap_set(ports, i);
        }
        if (const int rv = FE_LamDisableLacp(ports); rv != 0) return rv;
        delete_db_object(name);
        return 0;
    }
    uint8_t changed[LAM_SET_BYTES] = {};
    {
        FE_PDEP_GUARD(a->AggregatorLock);
        if (const int rv = FG_TmmRemoveTrunk(a); rv != 0) return rv;
        // Replaces the earlier snapshot: only attached ports need detaching, and the list is
        // copied because each detach changes the original.
        std::memcpy(ports, a->B_AttPortList, sizeof ports);
    }
    for_each_port(ports, [&](int i) { FG_LamDetachPortFromAgg(i, changed); });
    {
        FE_PDEP_GUARD(a->AggregatorLock);
        // Marks the trunk's own aggregator by its index, the low ten bits of its id, so that it is
        // included in the update.
        bitmap_set(changed, int(a->B_AggId & 0x3FF));
        FG_LamResetAgg(a);
        a->B_TmmLagHandle = -1;
    }
    // A second loop, so that all members are detached and the trunk's aggregator is reset before
    // any port looks for a new one.
    for_each_port(ports, [&](int i) {
        if (const int id = find_individual(i)) FG_LamAttachPortToAgg(i, id, TRUNK_INDIVIDUAL, changed);
    });
    delete_db_object(name);
    FG_LaslUpdateAggs(changed);
    return 0;
}

// ---------------------------------------------------------------- queries

int FE_LamGetPortAggId(int id, int32_t* out) {
    LamAggregator* a = nullptr;
    if (FG_LamGetAggregator(id, &a) != 0) return LAM_E_RANGE;
    if (a == nullptr) return LAM_E_NO_PORT_AGG;
    FE_PDEP_GUARD(a->AggregatorLock);
    if (out) *out = int32_t(a->B_AggId);
    return 0;
}

int FE_LamGetPortTrunkId(int id, int32_t* kind) {
    LamAggregator* a = nullptr;
    if (FG_LamGetAggregator(id, &a) != 0 || a == nullptr || kind == nullptr) return -1;
    FE_PDEP_GUARD(a->AggregatorLock);
    // In a trunk the answer is the aggregator id with kind 1; otherwise it is the designated port
    // with kind 2, which is -1 when none is set.
    if (a->B_TrunkType == TRUNK_STATIC || a->B_TrunkType == TRUNK_LACP) {
        *kind = 1;
        return int(a->B_AggId);
    }
    *kind = 2;
    return a->B_DesignatedPort;
}

int FE_LamGetTrunkList(LamTrunkList* out) {
    if (out == nullptr) return LAM_E_NULL_ARG;
    out->base = LAM_AGG_ID_BASE;
    for (int i = 0; i < g_lam.count; ++i) {
        LamAggregator* a = FG_LamAgg(i);
        FE_PDEP_GUARD(a->AggregatorLock);
        if (a->B_TrunkType == TRUNK_STATIC || a->B_TrunkType == TRUNK_LACP) {
            // Adds to what the struct already holds, so the caller has to pass it zeroed. Bit i
            // stands for the aggregator id base + i.
            out->count += 1;
            bitmap_set(out->aggs, i);
        }
    }
    return 0;
}

namespace {
// The caller holds the aggregator's lock. The members are the attached ports; ports that are
// merely selected are left out.
void fill_info(const LamAggregator* a, LamTrunkInfo* out) {
    out->count = a->B_AttPortCount;
    std::memcpy(out->members, a->B_AttPortList, LAM_SET_BYTES);
    out->trunk_id = a->B_TmmLagHandle;
    out->agg_id = int32_t(a->B_AggId);
    out->state = a->B_AggState;
}
}  // namespace

int FE_LamGetTrunkInfo(int id, LamTrunkInfo* out) {
    if (out == nullptr) return LAM_E_NULL_ARG;
    LamAggregator* a = nullptr;
    // With id -1 the name in `out` is the search key. The match is locked again further down,
    // where its trunk type is tested.
    if (id == -1) {
        for (int i = 0; i < g_lam.count && a == nullptr; ++i) {
            LamAggregator* c = FG_LamAgg(i);
            FE_PDEP_GUARD(c->AggregatorLock);
            if (c->B_TrunkName[0] && std::strncmp(c->B_TrunkName, out->name, LAM_NAME_LEN) == 0) a = c;
        }
        if (a == nullptr) return LAM_E_NO_TRUNK;
    } else if (id >= LAM_AGG_ID_BASE && id >= LAM_AGG_ID_BASE + g_lam.count) {
        return LAM_E_AGG_RANGE;
    } else if (FG_LamGetAggregator(id, &a) != 0) {
        return LAM_E_RANGE;
    }
    // A port without an aggregator is no error: the answer is 0 and `out` stays as the caller
    // passed it.
    if (a == nullptr) return 0;
    FE_PDEP_GUARD(a->AggregatorLock);
    if (a->B_TrunkType != TRUNK_STATIC && a->B_TrunkType != TRUNK_LACP) return LAM_E_NO_TRUNK;
    std::memcpy(out->name, a->B_TrunkName, LAM_NAME_LEN);
    fill_info(a, out);
    out->kind = a->B_TrunkType == TRUNK_STATIC ? 1 : 0;
    return 0;
}

int FE_LamGetPortTrunkInfo(int id, LamTrunkInfo* out) {
    if (out == nullptr) return LAM_E_NULL_ARG;
    LamAggregator* a = nullptr;
    if (FG_LamGetAggregator(id, &a) != 0) return LAM_E_RANGE;
    if (a == nullptr) return 0;
    FE_PDEP_GUARD(a->AggregatorLock);
    fill_info(a, out);
    // The raw trunk type goes out here, unlike the 1 or 0 that FE_LamGetTrunkInfo gives.
    out->kind = a->B_TrunkType;
    return 0;
}
