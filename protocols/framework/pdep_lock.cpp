// The lock list of the protocol engines and the checked take and give.
#include "protocols/framework/pdep_lock.h"

#include <cstring>

#include "core/sal_appl.h"

namespace {

// The list state. `g_main` exists while the list holds an entry (it is made
// by the first creation and destroyed when the count returns to 0); it is
// itself only created and destroyed under `g_guard`, a process-lifetime
// mutex that also makes the check of `g_main` safe.
LockInfo* g_head = nullptr;
// Entries in the list; changed together with the list head while both mutexes are held.
int g_count = 0;
sal_mutex_t g_main = nullptr;
// Made on first use and never destroyed, so it can stay held while "mainLock" is created or
// destroyed.
sal_mutex_t guard_mutex() {
    static sal_mutex_t m = sal_mutex_create("mainLock guard");
    return m;
}

struct name_rank {
    const char* name;
    FE_PdepLockRank rank;
};
// Names that share a rank exclude each other: a thread holding "RSTPGARP" may not take "MSTPLOCK",
// as both stand at the bridge rank.
constexpr name_rank kRanks[] = {
    {"RSTP_Trunk", PDEP_RANK_TRUNK},          {"MSTP_Trunk", PDEP_RANK_TRUNK},
    {"DeviceDB", PDEP_RANK_DEVICEDB},         {"RSTPGARP", PDEP_RANK_BRIDGE},
    {"MSTPLOCK", PDEP_RANK_BRIDGE},           {"MstpQ", PDEP_RANK_MSTPQ},
    {"PalGlobalLock", PDEP_RANK_PAL_GLOBAL},  {"portStHndlrListLock", PDEP_RANK_PAL_PORTST},
    {"RecvHndlrListLock", PDEP_RANK_PAL_RECV},
};

// Compares the full name given at creation, not the shortened copy in the entry. A name missing
// from the table is unranked.
FE_PdepLockRank rank_of_name(const char* name) {
    for (const name_rank& r : kRanks)
        if (std::strcmp(r.name, name) == 0) return r.rank;
    return PDEP_RANK_NONE;
}

// The entry of a handle, walked under "mainLock"; false when none holds it.
bool find(FE_PdepLock lock, FE_PdepLockRank* rank) {
    // The guard comes before "mainLock", here as everywhere else, and both are released on return,
    // so no thread waits for a protocol lock while it holds the list.
    sal_mutex_guard g(guard_mutex());
    if (g_main == nullptr || lock == nullptr) return false;
    sal_mutex_guard m(g_main);
    for (LockInfo* e = g_head; e; e = e->next) {
        // The handle is only compared, not dereferenced, so an unknown value can be looked up.
        if (e->lock == lock) {
            if (rank) *rank = e->rank;
            return true;
        }
    }
    return false;
}

#ifndef NDEBUG
// The ranked locks this thread holds, innermost last.
struct held_lock {
    FE_PdepLock lock;
    FE_PdepLockRank rank;
    // Takes by this thread not yet given back; the mutexes are recursive.
    int depth;
};
// A ranked lock taken while 16 are already recorded is still checked but not recorded.
constexpr int kHeldMax = 16;
thread_local held_lock t_held[kHeldMax];
thread_local int t_held_count = 0;

// Runs before the wait, so a wrong order is reported even where the take would deadlock. A lock
// already held only gains depth, whatever its rank. Otherwise each held rank must be lower: with
// "DeviceDB" (30) held, "RSTPGARP" (40) passes, while the reverse order asserts.
void order_check_take(FE_PdepLock lock, FE_PdepLockRank rank, int line, const char* file) {
    for (int i = 0; i < t_held_count; ++i) {
        if (t_held[i].lock == lock) {
            t_held[i].depth++;
            return;
        }
    }
    if (rank == PDEP_RANK_NONE) return;
    for (int i = 0; i < t_held_count; ++i)
        if (t_held[i].rank >= rank) sal_user_assert_fail("protocol lock order", file, line);
    if (t_held_count < kHeldMax) t_held[t_held_count++] = {lock, rank, 1};
}
// The entry goes when its depth reaches 0, and later ones move down to close the gap, so locks may
// be given back in any order. An unranked lock was not recorded and changes nothing.
void order_note_give(FE_PdepLock lock) {
    for (int i = 0; i < t_held_count; ++i) {
        if (t_held[i].lock != lock) continue;
        if (--t_held[i].depth == 0) {
            for (int j = i + 1; j < t_held_count; ++j) t_held[j - 1] = t_held[j];
            t_held_count--;
        }
        return;
    }
}
#endif

const char* base_name(const char* file) {
    const char* slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}

}  // namespace

void* FE_PdepMalloc(size_t size) { return sal_alloc(size, "Proto"); }
void FE_PdepFree(void* p) { sal_free(p); }

FE_PdepLock FE_PdepLockCreate(const char* name) { return FE_PdepLockCreateRanked(name, rank_of_name(name)); }

// The guard is held throughout, so two first creations cannot both make "mainLock". The caller
// gets the bare mutex as its handle, while the entry stays with the list.
FE_PdepLock FE_PdepLockCreateRanked(const char* name, FE_PdepLockRank rank) {
    sal_mutex_guard g(guard_mutex());
    if (g_main == nullptr) {
        g_main = sal_mutex_create("mainLock");
        if (g_main == nullptr) {
            sal_printf("FE_PdepLockCreate: failed to create mainLock");
            return nullptr;
        }
    }
    // Used on the failure paths: a "mainLock" made just now for an entry that never came about
    // must go again, or it would exist with an empty list.
    auto drop_main_if_empty = [] {
        if (g_count == 0) {
            sal_mutex_destroy(g_main);
            g_main = nullptr;
        }
    };
    auto* e = static_cast<LockInfo*>(FE_PdepMalloc(sizeof(LockInfo)));
    if (e == nullptr) {
        sal_printf("FE_PdepLockCreate:FE_PdepMalloc failed");
        drop_main_if_empty();
        return nullptr;
    }
    std::memset(e, 0, sizeof *e);
    e->lock = sal_mutex_create(name);
    if (e->lock == nullptr) {
        drop_main_if_empty();
        FE_PdepFree(e);
        sal_printf("FE_PdepLockCreate:sal_mutex_create failed");
        return nullptr;
    }
    // At most 15 characters are copied into the zeroed entry, so the NUL remains:
    // "portStHndlrListLock" is kept as "portStHndlrList".
    std::strncpy(e->name, name, sizeof e->name - 1);
    e->rank = rank;
    // Taken only now, when the entry is complete and merely has to be linked in.
    sal_mutex_guard m(g_main);
    g_count++;
    e->next = g_head;
    g_head = e;
    return e->lock;
}

// Returns a status, not a truth value: 0 means the handle is in the list.
int FE_PdepLockValid(FE_PdepLock lock) { return find(lock, nullptr) ? 0 : -1; }

// No thread may still hold or wait for the lock, as its mutex is destroyed here.
void FE_PdepLockDelete(FE_PdepLock lock) {
    sal_mutex_guard g(guard_mutex());
    LockInfo* found = nullptr;
    if (g_main != nullptr) {
        sal_mutex_guard m(g_main);
        // Walks the links rather than the entries, so removing the head needs no special case.
        for (LockInfo** p = &g_head; *p; p = &(*p)->next) {
            if ((*p)->lock != lock) continue;
            found = *p;
            *p = found->next;
            g_count--;
            sal_mutex_destroy(found->lock);
            break;
        }
    }
    if (found == nullptr) {
        sal_printf("FE_PdepLockDelete: Invalid lockId:0x%x\n", unsigned(reinterpret_cast<uintptr_t>(lock)));
        return;
    }
    FE_PdepFree(found);
    // Reached after the inner scope has released "mainLock", which must not be destroyed while
    // held. The next creation makes a new one.
    if (g_count == 0) {
        sal_mutex_destroy(g_main);
        g_main = nullptr;
    }
}

void FE_PdepDisplayLockInfo() {
    sal_mutex_guard g(guard_mutex());
    if (g_main == nullptr) {
        sal_printf("FE_PdepDisplayLockInfo: No locks exist");
        sal_printf("PG_LockInfoList = 0x%x\n", unsigned(reinterpret_cast<uintptr_t>(g_head)));
        return;
    }
    sal_mutex_guard m(g_main);
    sal_printf("TotalLocks: %d\n", g_count);
    for (LockInfo* e = g_head; e; e = e->next)
        sal_printf("Owner:%s  SemId:0x%x\n", e->name, unsigned(reinterpret_cast<uintptr_t>(e->lock)));
}

// The guard alone is enough, because every change of the count is made under it.
int FE_PdepLockCount() {
    sal_mutex_guard g(guard_mutex());
    return g_count;
}

// The list check, and in debug builds the order check, come before the wait, which has no time
// limit.
int FE_PdepLockTake(FE_PdepLock lock, int line, const char* file) {
    FE_PdepLockRank rank = PDEP_RANK_NONE;
    if (!find(lock, &rank)) {
        sal_printf("Invalid lock passed:%d, %s\n", line, base_name(file));
        return -1;
    }
#ifndef NDEBUG
    order_check_take(lock, rank, line, file);
#endif
    sal_mutex_take(lock, sal_mutex_FOREVER);
    return 0;
}

int FE_PdepLockGive(FE_PdepLock lock, int line, const char* file) {
    if (!find(lock, nullptr)) {
        sal_printf("Invalid lock passed:%d, %s\n", line, base_name(file));
        return -1;
    }
#ifndef NDEBUG
    // Touches only this thread's own record, so it needs no lock.
    order_note_give(lock);
#endif
    sal_mutex_give(lock);
    return 0;
}

// The name gives the lock its bridge rank. On failure *handle is null.
int wpMutexCreate(FE_PdepLock* handle) {
    *handle = FE_PdepLockCreate("RSTPGARP");
    return *handle ? 0 : -1;
}
// The macro expands here, so an invalid-lock message names this wrapper's position and not its
// caller's.
int wpMutexLock(FE_PdepLock handle) {
    FE_PDEP_LOCK(handle);
    return 0;
}
int wpMutexUnlock(FE_PdepLock handle) {
    FE_PDEP_UNLOCK(handle);
    return 0;
}
int wpMutexDelete(FE_PdepLock handle) {
    FE_PdepLockDelete(handle);
    return 0;
}
