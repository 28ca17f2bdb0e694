// Deferred calls: any thread has a function run later (now or after a delay
// in microseconds) on the one shared thread "bcmDPC", in due-time order.
#pragma once
#include <cstdint>

// Called as fn(owner, a1, a2, a3, a4); the owner is also the key of
// sal_dpc_cancel.
typedef void (*sal_dpc_fn_t)(void* owner, void* a1, void* a2, void* a3, void* a4);

struct sal_dpc_entry {
    sal_dpc_entry* next;
    uint32_t due;  // sal_time_usecs clock; compared by signed difference
    sal_dpc_fn_t fn;
    void* owner;
    void* args[4];
};

constexpr int SAL_DPC_SIZE_DEFAULT = 256;
constexpr int SAL_DPC_PRIO_DEFAULT = 50;
constexpr int SAL_DPC_STACK = 16384;

int sal_dpc_init();
int sal_dpc_config(int size, int priority);
int sal_dpc_time(uint32_t usec, sal_dpc_fn_t fn, void* owner, void* a1, void* a2, void* a3, void* a4);
int sal_dpc(sal_dpc_fn_t fn, void* owner, void* a1, void* a2, void* a3, void* a4);
void sal_dpc_cancel(void* owner);
// Returns once every call that was due when it was called has run on
// "bcmDPC" (calls those queue for now run too when they are queued before
// the drain's own marker reaches the head). For tests and shutdown: waits
// without a time limit. -1 when the thread is not running.
int sal_dpc_drain();
void sal_dpc_term();
