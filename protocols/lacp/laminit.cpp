// The link aggregation manager's start-up, its records and globals, and the
// configuration database (a RAM store emptied at start-up and never saved).
//
// Invariants: the port and aggregator lists are made once by the start-up
// and live until the restart (or until a failed start-up cleans up); count
// is 0 whenever they do not exist, so every operation finds no port.
#include <cstdio>
#include <cstring>

#include "chip/reg_rmw.h"
#include "chip/soc_reg_ids.h"
#include "core/board_info.h"
#include "core/helpers.h"
#include "core/sal.h"
#include "core/sal_appl.h"
#include "protocols/framework/pdep.h"
#include "protocols/lacp/lam_internal.h"

// Builds the manager from the bottom up: list locks, port records, aggregators, system identity,
// and last an individual aggregator for the ports that have none. FL_LamCleanup takes it apart
// again, stopping protocols and trunks while the records still exist and deleting the locks at the
// very end. Other code reaches the records through FG_LamPort and FG_LamAgg, which answer null
// while the list locks do not exist. The database beside it is a set of fixed arrays in which a
// marker value, not a count, tells free entries from used ones.
LamGlobals g_lam;
// Is 1 during a restore or a clean-up; the trunk operations read it to leave the database
// unwritten and skip the duplicate name check.
std::atomic<uint32_t> VG_LamConfigInProgress{0};

namespace {

struct Pdb {
    uint8_t lacp_ports[LAM_SET_BYTES];
    LamTrunkObject trunks[PDB_TRUNK_ENTRIES];
    LamPdbAggConfig agg_config[PDB_TABLE_ENTRIES];
    LamPdbPortConfig port_config[PDB_TABLE_ENTRIES];
    LamPortAggMap port_agg_map[PDB_TABLE_ENTRIES];
};
// Empty from the start: a zeroed table would hold entries keyed by port 0.
Pdb g_pdb;
// Objects in one source file are constructed in the order they are defined, so this must stay
// below g_pdb.
struct PdbEmptyAtStart {
    PdbEmptyAtStart() { FG_LamPdbReset(); }
} g_pdb_empty_at_start;

// A trunk entry is free when its first 32 member bits are all set. An all-zero entry counts as
// used, which is why reset and delete write this pattern after clearing.
bool trunk_free(const LamTrunkObject& t) {
    uint32_t first = 0;
    std::memcpy(&first, t.members, 4);
    return first == 0xFFFFFFFFu;
}

// Kinds 4, 5 and 7 share their shape: a key in the first field, -1 free.
template <class T>
int table_find(const T (&table)[PDB_TABLE_ENTRIES], int key, T* out) {
    for (const T& e : table) {
        // Compares the first four bytes, so every entry type must begin with its 32-bit key. A
        // search for -1 would match a free entry.
        if (std::memcmp(&e, &key, sizeof key) == 0) {
            *out = e;
            return 0;
        }
    }
    return -1;
}
template <class T>
int table_update(T (&table)[PDB_TABLE_ENTRIES], const void* object, int full_result) {
    int32_t key;
    std::memcpy(&key, object, sizeof key);
    T* slot = nullptr;
    // An existing key is looked for through the whole table before a free entry is taken. With
    // keys 5, -1, 7 an update of 7 overwrites the third entry; stopping at the free second one
    // would store 7 twice.
    for (T& e : table) {
        if (std::memcmp(&e, &key, sizeof key) == 0) {
            slot = &e;
            break;
        }
    }
    if (slot == nullptr) {
        for (T& e : table) {
            int32_t k;
            std::memcpy(&k, &e, sizeof k);
            if (k == -1) {
                slot = &e;
                break;
            }
        }
    }
    if (slot == nullptr) return full_result;
    std::memcpy(slot, object, sizeof(T));
    return 0;
}
template <class T>
void table_reset(T (&table)[PDB_TABLE_ENTRIES]) {
    for (T& e : table) {
        std::memset(&e, 0, sizeof e);
        const int32_t none = -1;
        std::memcpy(&e, &none, sizeof none);
    }
}

void free_mcast_list(LamAggregator* a) {
    while (LamMcastEntry* e = a->B_AggMcastList) {
        // The head moves on before the entry is freed, since `next` cannot be read afterwards.
        a->B_AggMcastList = e->next;
        FE_PdepFree(e);
    }
}

// Frees one aggregator and its lock (the caller holds the list locks).
void free_agg(LamAggregator* a) {
    // Null entries are normal after a failed FL_LamCreateAggs, which clears the list before
    // filling it.
    if (a == nullptr) return;
    if (a->AggregatorLock) {
        FE_PDEP_LOCK(a->AggregatorLock);
        free_mcast_list(a);
        FG_TmmFreeAgg(a);
        // The contents are freed under the lock, but the lock itself must be released before it
        // can be deleted.
        FE_PDEP_UNLOCK(a->AggregatorLock);
        FE_PdepLockDelete(a->AggregatorLock);
    }
    FE_PdepFree(a);
}

void free_aggs() {
    for (int i = 0; g_lam.aggs && i < g_lam.count; ++i) free_agg(g_lam.aggs[i]);
    FE_PdepFree(g_lam.aggs);
    g_lam.aggs = nullptr;
}

void delete_locks() {
    for (FE_PdepLock* l : {&g_lam.port_list_lock, &g_lam.agg_list_lock, &g_lam.event_lock}) {
        // A start-up that failed early leaves some locks uncreated. Each pointer is cleared
        // afterwards, which makes FG_LamPort and FG_LamAgg answer null again.
        if (*l) FE_PdepLockDelete(*l);
        *l = nullptr;
    }
}

void FL_LamInitSystemId() {
    FL_LacpEventQueueInit();
    g_lam.system.priority = uint16_t(sal_rand() & 0xFFFF);
    // FL_LamInit already holds this lock, so the same thread takes it a second time here. Port 0
    // must exist, because its MAC address becomes the system's.
    FE_PDEP_GUARD(g_lam.port_list_lock);
    std::memcpy(g_lam.system.mac, g_lam.ports[0]->B_MacAddress, 6);
}

}  // namespace

void lam_set_add(uint8_t* set, uint32_t* count, int i) {
    // An index outside the set or a bit already set changes nothing, so the count moves only
    // together with a bit and stays equal to the number of members. The count may be null.
    if (i < 0 || i >= LAM_SET_MAX || bitmap_test(set, i)) return;
    bitmap_set(set, i);
    if (count) ++*count;
}

void lam_set_remove(uint8_t* set, uint32_t* count, int i) {
    if (i < 0 || i >= LAM_SET_MAX || !bitmap_test(set, i)) return;
    bitmap_clear(set, i);
    if (count && *count > 0) --*count;
}

const char* FL_LamPortName(int index, char* buf, size_t size) {
    const int n = board_info.uport_count, ge = board_info.gig_port_count;
    // Gigabit ports come last and are numbered from 1 again. With 28 ports, 4 of them gigabit,
    // index 23 gives "24", index 24 gives "G1" and index 27 gives "G4".
    if (index + 1 < n - ge + 1) {
        std::snprintf(buf, size, "%d", index + 1);
    } else {
        std::snprintf(buf, size, "G%d", index - n + ge + 1);
    }
    return buf;
}

LamPort* FG_LamPort(int index) {
    // Tested before the guard, because before start-up there is no lock to take. The returned
    // record is not locked; the caller takes its AggPortLock.
    if (g_lam.port_list_lock == nullptr) return nullptr;  // not started
    FE_PDEP_GUARD(g_lam.port_list_lock);
    if (index < 0 || index >= g_lam.count || g_lam.ports == nullptr) return nullptr;
    return g_lam.ports[index];
}

LamAggregator* FG_LamAgg(int index) {
    if (g_lam.agg_list_lock == nullptr) return nullptr;  // not started
    FE_PDEP_GUARD(g_lam.agg_list_lock);
    if (index < 0 || index >= g_lam.count || g_lam.aggs == nullptr) return nullptr;
    return g_lam.aggs[index];
}

void FE_LamInit() { FL_LamInit(); }

int FL_LamInit() {
    g_lam.ports = nullptr;
    g_lam.aggs = nullptr;
    g_lam.port_list_lock = FE_PdepLockCreate("LamPortListLock");
    // Each lock is tried only if the one before it exists, so testing the last one covers all
    // three.
    if (g_lam.port_list_lock) g_lam.agg_list_lock = FE_PdepLockCreate("LamAggListLock");
    if (g_lam.agg_list_lock) g_lam.event_lock = FE_PdepLockCreate("LamEventQLock");
    if (g_lam.event_lock == nullptr) {
        delete_locks();
        return LAM_E_INIT;
    }
    // Seeds the generator before FL_LamInitSystemId draws the system priority from it.
    sal_srand(sal_time_usecs());
    int rv = 0;
    {
        FE_PDEP_GUARD(g_lam.agg_list_lock);
        FE_PDEP_GUARD(g_lam.port_list_lock);
        int count = 0;
        rv = FG_LamInitPal(&count);
        if (rv != 0) {
            // The port records are freed already.
        } else {
            // Must be set before the aggregators are made: FG_LamInitAgg compares its index with
            // this count to find the port that lends its MAC address and key.
            g_lam.count = count;
            rv = FL_LamCreateAggs(count);
            if (rv == 0) rv = FG_LaslInit();
            if (rv == 0) FL_LamInitSystemId();
        }
    }
    // Reached after the list locks are released, since both branches delete them. Without port
    // records only the locks need undoing.
    if (rv != 0) {
        if (g_lam.ports != nullptr) {
            FL_LamCleanup();
        } else {
            delete_locks();
        }
        return rv;
    }
    // Runs outside the locked block because it takes and gives up the list locks itself around
    // each attach.
    FL_LamBindIndividualPorts();
    return 0;
}

int FL_LamCreateAggs(int count) {
    // Asks for at least one pointer, so a count of 0 does not become a request for zero bytes.
    auto** list = static_cast<LamAggregator**>(FE_PdepMalloc(sizeof(LamAggregator*) * size_t(count > 0 ? count : 1)));
    if (list == nullptr) return LAM_E_MEMORY;
    std::memset(list, 0, sizeof(LamAggregator*) * size_t(count > 0 ? count : 1));
    g_lam.aggs = list;
    int rv = 0;
    for (int i = 0; i < count && rv == 0; ++i) {
        auto* a = static_cast<LamAggregator*>(FE_PdepMalloc(sizeof(LamAggregator)));
        if (a == nullptr) {
            rv = LAM_E_MEMORY;
            break;
        }
        std::memset(a, 0, sizeof *a);
        a->AggregatorLock = FE_PdepLockCreate("AggregatorLock");
        if (a->AggregatorLock == nullptr) {
            // This record is not in the list yet, so the sweep after the loop would miss it. Later
            // failures leave the record to that sweep.
            FE_PdepFree(a);
            rv = LAM_E_INIT;
            break;
        }
        list[i] = a;
        if (FG_TmmInitAgg(a) != 0) {
            rv = LAM_E_INIT;
            break;
        }
        // The low ten bits of the id give back the index i. FG_LamInitAgg derives its port from
        // them, so the id has to be set first.
        a->B_AggId = uint32_t(LAM_AGG_ID_BASE + i);
        FE_PDEP_GUARD(a->AggregatorLock);
        FG_LamInitAgg(a);
    }
    if (rv != 0) {
        for (int i = 0; i < count; ++i) free_agg(list[i]);
        FE_PdepFree(list);
        g_lam.aggs = nullptr;
    }
    return rv;
}

void FG_LamInitAgg(LamAggregator* a) {
    const int index = int(a->B_AggId & 0x3FF);
    // Aggregator i borrows the MAC address and key of port i. Without such a port both fields keep
    // what they held.
    LamPort* p = (g_lam.ports && index < g_lam.count) ? g_lam.ports[index] : nullptr;
    if (p) {
        FE_PDEP_GUARD(p->AggPortLock);
        std::memcpy(a->B_AggMacAddress, p->B_MacAddress, 6);
        a->B_AggActorAdminKey = a->B_AggActorOperKey = p->B_PortActorOperKey;
    }
    std::snprintf(a->name, sizeof a->name, "Aggregator%u", a->B_AggId);
    a->B_AggIsIndividual = 0;
    std::memcpy(a->B_AggActorSysMac, g_lam.system.mac, 6);
    a->B_AggActorSystemPri = g_lam.system.priority;
    std::memset(a->B_AggPartnerSysMac, 0, 6);
    a->B_AggPartnerSysPriority = 0;
    a->B_AggPartnerOperKey = 0;
    a->B_TrunkType = TRUNK_FREE;
    // -1 means no port, as 0 is a real one.
    a->B_DesignatedPort = -1;
    a->B_AggIsFree = 1;
    a->B_AggTxState = a->B_AggRxState = 0;
    a->B_AggSpeed = a->B_AggDuplex = 0;
    a->B_Ready = 0;
    a->B_CollectorMaxDelay = 10;
    a->B_AggUpDownNotificationEnable = 0;
    // The three counts and their port lists are cleared together; lam_set_add and lam_set_remove
    // depend on the two agreeing.
    a->B_AttPortCount = a->B_ReadyToAttPortCount = a->B_SelPortCount = 0;
    std::memset(a->B_AttPortList, 0, LAM_SET_BYTES);
    std::memset(a->B_ReadyToAttPortList, 0, LAM_SET_BYTES);
    std::memset(a->B_SelPortList, 0, LAM_SET_BYTES);
    std::memset(a->B_TrunkName, 0, sizeof a->B_TrunkName);
    std::memset(a->B_AggVlanMembers, 0, sizeof a->B_AggVlanMembers);
    std::memset(a->B_AggVlanUntagged, 0, sizeof a->B_AggVlanUntagged);
    a->B_AggChangeTime = sal_time();
}

int FG_LamGetAggregator(int id, LamAggregator** out) {
    const int count = g_lam.count;
    // Two ranges are valid: port indexes from 0 and aggregator ids from LAM_AGG_ID_BASE, each
    // `count` long. With 28 ports, 27 is a port, 28 is refused, and base + 27 is the last
    // aggregator. A refusal does not write `out`, and a port without an aggregator gives 0 with a
    // null pointer.
    if (id < 0 || (id >= count && id < LAM_AGG_ID_BASE) || id >= LAM_AGG_ID_BASE + count) return LAM_E_RANGE;
    if (id >= LAM_AGG_ID_BASE) {
        *out = FG_LamAgg(id & 0x3FF);
        return 0;
    }
    FE_PDEP_GUARD(g_lam.port_list_lock);
    *out = g_lam.ports ? g_lam.ports[id]->B_PortAgg : nullptr;
    return 0;
}

void FL_LamBindIndividualPorts() {
    uint8_t changed[LAM_SET_BYTES] = {};
    // Locked by hand, not with guards, because both locks are dropped in the middle of each turn.
    FE_PDEP_LOCK(g_lam.agg_list_lock);
    FE_PDEP_LOCK(g_lam.port_list_lock);
    for (int i = 0; i < g_lam.count; ++i) {
        LamPort* p = g_lam.ports[i];
        {
            FE_PDEP_GUARD(p->AggPortLock);
            // Ports running LACP get their aggregator through selection, and ports already bound
            // keep theirs.
            if (p->B_LacpEnabled || p->B_PortAgg) continue;
        }
        const int id = FG_SelFindAggregator(i, SEL_MODE_INDIVIDUAL);
        if (id == 0) continue;
        // The attach runs without the list locks. They are taken again in the same order,
        // aggregator list first, before the next search needs them.
        FE_PDEP_UNLOCK(g_lam.port_list_lock);
        FE_PDEP_UNLOCK(g_lam.agg_list_lock);
        FG_LamAttachPortToAgg(i, id, TRUNK_INDIVIDUAL, changed);
        if (LamAggregator* a = FG_LamAgg(id & 0x3FF)) {
            FE_PDEP_GUARD(a->AggregatorLock);
            FE_PDEP_GUARD(p->AggPortLock);
            // An individual aggregator has one port, so it sends and receives exactly when that
            // port is enabled.
            a->B_AggTxState = a->B_AggRxState = p->B_PortEnabled;
            a->B_DesignatedPort = i;
        }
        FE_PDEP_LOCK(g_lam.agg_list_lock);
        FE_PDEP_LOCK(g_lam.port_list_lock);
    }
    FE_PDEP_UNLOCK(g_lam.port_list_lock);
    FE_PDEP_UNLOCK(g_lam.agg_list_lock);
    FG_LaslUpdateAggs(changed);
}

void FE_LamRestoreConfig() {
    VG_LamConfigInProgress = 1;
    FG_LamPdbReset();
    VG_LamConfigInProgress = 0;
    // Lets the chip hand frames to the reserved multicast addresses (the
    // Slow Protocols address among them) to the CPU. As on the product, the
    // results are not examined: without it LACP simply hears nothing.
    uint32_t value[2] = {0, 0};
    // Reads the entry first and changes one field in it, so the other fields go back as they were.
    regrmw::reg_read(0, SPECIAL_MNGTr, 0, value);
    uint32_t one[2] = {1, 0};
    drv_reg_field_set(0, SPECIAL_MNGTr, value, PASS_BPDU_REVMCASTf, one);
    regrmw::reg_write(0, SPECIAL_MNGTr, 0, value);
}

void FL_LamCleanup() {
    VG_LamConfigInProgress = 1;
    FL_ApalUnregister();
    uint8_t lacp[LAM_SET_BYTES] = {};
    bool any = false;
    {
        FE_PDEP_GUARD(g_lam.port_list_lock);
        for (int i = 0; i < g_lam.count && g_lam.ports; ++i) {
            // The set is gathered under the list lock and used after its release, so the disable
            // does not run with the lock held.
            if (g_lam.ports[i] && g_lam.ports[i]->B_LacpEnabled == 1) {
                bitmap_set(lacp, i);
                any = true;
            }
        }
    }
    if (any) FE_LamDisableLacp(lacp);
    FG_LacpShutdown();
    for (int i = 0; g_lam.aggs && i < g_lam.count; ++i) {
        LamAggregator* a = FG_LamAgg(i);
        int tid;
        {
            FE_PDEP_GUARD(a->AggregatorLock);
            if (a->B_TrunkType != TRUNK_STATIC) continue;
            // The trunk id is copied out so that FE_LamDeleteTrunk, which takes this lock itself,
            // is called without it.
            tid = a->B_TmmLagHandle;
        }
        FE_LamDeleteTrunk(tid);
    }
    // The release events of the disable may have gone with the queue (a
    // thread running the scheduler leaves them queued): no record outlives
    // the clean-up.
    for (int i = 0; i < g_lam.count && g_lam.ports; ++i) {
        LamPort* p = FG_LamPort(i);
        if (p == nullptr) continue;
        FE_PDEP_GUARD(p->AggPortLock);
        FL_LacpFreePort(p);
    }
    uint8_t changed[LAM_SET_BYTES] = {};
    for (int i = 0; g_lam.aggs && i < g_lam.count; ++i) {
        LamPort* p = FG_LamPort(i);
        if (p == nullptr) continue;
        bool bound;
        {
            FE_PDEP_GUARD(p->AggPortLock);
            bound = p->B_PortAgg != nullptr;
        }
        // Each bound port is detached before the aggregators are freed; otherwise its B_PortAgg
        // would point to freed memory.
        if (bound) FG_LamDetachPortFromAgg(i, changed);
    }
    FG_LaslCleanup();
    {
        FE_PDEP_GUARD(g_lam.agg_list_lock);
        FE_PDEP_GUARD(g_lam.port_list_lock);
        free_aggs();
        FL_ApalFreePorts();
        // Cleared after the lists are freed, because free_aggs uses the count as the length of its
        // list.
        g_lam.count = 0;
    }
    // The block above has ended by now, so no guard still holds a lock that is being deleted.
    delete_locks();
    VG_LamConfigInProgress = 0;
}

// ---------------------------------------------------------------- the database

int FG_LamPdbReset() {
    for (LamTrunkObject& t : g_pdb.trunks) {
        std::memset(&t, 0, sizeof t);
        std::memset(t.members, 0xFF, 4);
    }
    std::memset(g_pdb.lacp_ports, 0, sizeof g_pdb.lacp_ports);
    table_reset(g_pdb.agg_config);
    table_reset(g_pdb.port_config);
    table_reset(g_pdb.port_agg_map);
    return 0;
}

int FG_LamPdbGetLacpPorts(uint8_t out[LAM_SET_BYTES]) {
    std::memcpy(out, g_pdb.lacp_ports, LAM_SET_BYTES);
    return 0;
}

int FG_LamPdbFindTrunk(LamTrunkObject* out, const char* name) {
    for (const LamTrunkObject& t : g_pdb.trunks) {
        // Free entries have an empty name, so without the first test a search for an empty name
        // would match one.
        if (!trunk_free(t) && std::strncmp(t.name, name, LAM_NAME_LEN) == 0) {
            *out = t;
            return 0;
        }
    }
    return -1;
}

int FG_LamPdbGetAggConfig(LamPdbAggConfig* out, int agg_id) { return table_find(g_pdb.agg_config, agg_id, out); }
int FG_LamPdbGetPortConfig(LamPdbPortConfig* out, int port) { return table_find(g_pdb.port_config, port, out); }
int FG_LamPdbGetPortAggMap(LamPortAggMap* out, int port) { return table_find(g_pdb.port_agg_map, port, out); }

int FG_LamPdbUpdate(const void* object, int kind) {
    switch (kind) {
    case PDB_LACP_PORTS:
        // The stored set is replaced as a whole, not merged with the old one.
        std::memcpy(g_pdb.lacp_ports, object, LAM_SET_BYTES);
        return 0;
    case PDB_TRUNKS: {
        const auto* o = static_cast<const LamTrunkObject*>(object);
        LamTrunkObject* slot = nullptr;
        for (LamTrunkObject& t : g_pdb.trunks) {
            if (!trunk_free(t) && std::strncmp(t.name, o->name, LAM_NAME_LEN) == 0) {
                slot = &t;
                break;
            }
        }
        // Runs to a free entry only if no trunk has this name, so a name is stored once. When
        // neither is found the table is full and the answer is -1.
        for (LamTrunkObject& t : g_pdb.trunks) {
            if (slot) break;
            if (trunk_free(t)) slot = &t;
        }
        if (slot == nullptr) return -1;
        *slot = *o;
        return 0;
    }
    // The last argument is the answer for a full table: 0 for the two configuration tables, -1 for
    // the port map. A 0 from the first two therefore does not prove that the entry was stored.
    case PDB_AGG_CONFIG: return table_update(g_pdb.agg_config, object, 0);
    case PDB_PORT_CONFIG: return table_update(g_pdb.port_config, object, 0);
    case PDB_PORT_AGG_MAP: return table_update(g_pdb.port_agg_map, object, -1);
    default: return -1;
    }
}

int FG_LamPdbDelete(const void* object, int kind) {
    switch (kind) {
    case PDB_TRUNKS: {
        const auto* o = static_cast<const LamTrunkObject*>(object);
        for (LamTrunkObject& t : g_pdb.trunks) {
            if (!trunk_free(t) && std::strncmp(t.name, o->name, LAM_NAME_LEN) == 0) {
                std::memset(&t, 0, sizeof t);
                std::memset(t.members, 0xFF, 4);
                break;
            }
        }
        // A name that is not stored gives 0 as well, so callers can delete without looking first.
        return 0;
    }
    // These kinds are accepted but nothing is removed; their entries stay until overwritten or
    // until FG_LamPdbReset.
    case PDB_LACP_PORTS:
    case PDB_AGG_CONFIG:
    case PDB_PORT_CONFIG:
    case PDB_PORT_AGG_MAP: return 0;
    default: return -1;
    }
}

// Does nothing, since the store lives in RAM and an update takes effect at once.
void FG_LamPdbCommit(int) {}
