// Named protocol locks: recursive abstraction-layer mutexes recorded, with
// their names, in one list guarded by "mainLock". Every take and give is
// checked against the list first; a handle that is not in it (or null) is
// reported with "Invalid lock passed:%d, %s\n" and the take or give is not
// made.
//
// Lock order (debug builds assert it per thread): "timer" tick lock, then
// "RSTP_Trunk"/"MSTP_Trunk", "DeviceDB", "RSTPGARP"/"MSTPLOCK", "MstpQ",
// "PalGlobalLock", "portStHndlrListLock", "RecvHndlrListLock", the "timer"
// active-list lock, the "timer" expired-list lock. "mainLock" is a leaf: it
// is held only around list operations and nothing is taken under it. Locks
// of other names are not ranked.
#pragma once
#include <cstdint>

#include "core/sal.h"

typedef sal_mutex_t FE_PdepLock;

// Ranks of the lock order; a thread holding a ranked lock takes only locks
// of a higher rank (or the same lock again).
enum FE_PdepLockRank : int {
    PDEP_RANK_NONE = 0,
    PDEP_RANK_TIMER_TICK = 10,
    PDEP_RANK_TRUNK = 20,
    PDEP_RANK_DEVICEDB = 30,
    PDEP_RANK_BRIDGE = 40,
    PDEP_RANK_MSTPQ = 50,
    PDEP_RANK_PAL_GLOBAL = 60,
    PDEP_RANK_PAL_PORTST = 70,
    PDEP_RANK_PAL_RECV = 80,
    PDEP_RANK_TIMER_ACTIVE = 90,
    PDEP_RANK_TIMER_EXPIRED = 100,
};

// One entry of the lock list.
struct LockInfo {
    char name[16];  // at most 15 characters of the name, then NUL
    FE_PdepLock lock;
    LockInfo* next;
    FE_PdepLockRank rank;  // its place in the lock order
};


FE_PdepLock FE_PdepLockCreate(const char* name);
// As FE_PdepLockCreate with an explicit rank (the three "timer" locks share
// a name but not a place in the order).
FE_PdepLock FE_PdepLockCreateRanked(const char* name, FE_PdepLockRank rank);
int FE_PdepLockValid(FE_PdepLock lock);
void FE_PdepLockDelete(FE_PdepLock lock);
void FE_PdepDisplayLockInfo();
int FE_PdepLockCount();

// Checked take (waiting for ever) and give: 0, or -1 after the invalid-lock
// message when the handle is null or not in the list.
int FE_PdepLockTake(FE_PdepLock lock, int line, const char* file);
int FE_PdepLockGive(FE_PdepLock lock, int line, const char* file);
#define FE_PDEP_LOCK(l) FE_PdepLockTake((l), __LINE__, __FILE__)
#define FE_PDEP_UNLOCK(l) FE_PdepLockGive((l), __LINE__, __FILE__)

// A checked take held for a scope; gives only what it took.
class pdep_lock_guard {
public:
    pdep_lock_guard(FE_PdepLock l, int line, const char* file)
        : lock_(l), line_(line), file_(file), held_(FE_PdepLockTake(l, line, file) == 0) {}
    ~pdep_lock_guard() {
        if (held_) FE_PdepLockGive(lock_, line_, file_);
    }
    bool held() const { return held_; }
    pdep_lock_guard(const pdep_lock_guard&) = delete;
    pdep_lock_guard& operator=(const pdep_lock_guard&) = delete;

private:
    FE_PdepLock lock_;
    int line_;
    const char* file_;
    bool held_;
};
#define PDEP_GUARD_NAME2(a, b) a##b
#define PDEP_GUARD_NAME(a, b) PDEP_GUARD_NAME2(a, b)
#define FE_PDEP_GUARD(l) pdep_lock_guard PDEP_GUARD_NAME(pdep_guard_, __LINE__)((l), __LINE__, __FILE__)

// The wp mutex wrappers (RSTP's bridge lock "RSTPGARP").
int wpMutexCreate(FE_PdepLock* handle);
int wpMutexLock(FE_PdepLock handle);
int wpMutexUnlock(FE_PdepLock handle);
int wpMutexDelete(FE_PdepLock handle);

// Allocation of the protocol engines (tag "Proto").
void* FE_PdepMalloc(size_t size);
void FE_PdepFree(void* p);
