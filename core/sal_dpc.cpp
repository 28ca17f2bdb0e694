// Deferred calls: a fixed pool of entries, a queue in due-time order and the
// thread "bcmDPC" that sleeps until the head falls due. The queue and the
// free list are guarded by the interrupt lock, which is never held while a
// deferred function runs.
#include "core/sal_dpc.h"

#include <atomic>

#include "core/sal.h"
#include "platform/clock.h"

namespace {

sal_dpc_entry* g_dpc_entries = nullptr;
sal_dpc_entry* g_free = nullptr;
sal_dpc_entry* g_queue = nullptr;
sal_sem_t g_sem = nullptr;
std::atomic<sal_thread_t> g_threadid{SAL_THREAD_ERROR};
int g_size = SAL_DPC_SIZE_DEFAULT;
int g_prio = SAL_DPC_PRIO_DEFAULT;

void* const kExitOwner = reinterpret_cast<void*>(~static_cast<uintptr_t>(0));

// True when `a` falls due later than `b`, also across the clock's wrap.
bool later(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

void dpc_exit(void*, void*, void*, void*, void*) {
    g_threadid = SAL_THREAD_ERROR;
    sal_thread_exit(0);
}

void dpc_thread(void*) {
    for (;;) {
        // The sleep ends at a tick read before the clock: a clock that steps
        // between the reading and the sleep (a test's virtual clock steps
        // at once) can then only wake it early, never late.
        uint64_t tick = plat_ticks();
        int s = sal_splhi();
        bool empty = g_queue == nullptr;
        auto wait = empty ? 0 : static_cast<int32_t>(g_queue->due - sal_time_usecs());
        sal_spl(s);
        if (empty) {
            sal_sem_take(g_sem, sal_sem_FOREVER);
        } else if (wait > 0) {
            sal_sem_take_until(g_sem, tick + sal_usecs_to_ticks(static_cast<uint32_t>(wait)));
        }

        uint32_t now = sal_time_usecs();
        s = sal_splhi();
        while (g_queue && !later(g_queue->due, now)) {
            sal_dpc_entry* e = g_queue;
            g_queue = e->next;
            sal_spl(s);
            e->fn(e->owner, e->args[0], e->args[1], e->args[2], e->args[3]);
            s = sal_splhi();
            e->next = g_free;
            g_free = e;
        }
        sal_spl(s);
    }
}

}  // namespace

int sal_dpc_time(uint32_t usec, sal_dpc_fn_t fn, void* owner, void* a1, void* a2, void* a3, void* a4) {
    if (g_threadid.load() == SAL_THREAD_ERROR)
        sal_user_assert_fail("sal_dpc_threadid != SAL_THREAD_ERROR", __FILE__, __LINE__);
    uint32_t now = sal_time_usecs();
    int s = sal_splhi();
    sal_dpc_entry* e = g_free;
    if (!e) {
        sal_spl(s);
        return -1;
    }
    g_free = e->next;
    e->due = now + usec;
    e->fn = fn;
    e->owner = owner;
    e->args[0] = a1;
    e->args[1] = a2;
    e->args[2] = a3;
    e->args[3] = a4;
    // Behind every entry that is not due later: equal times keep their order.
    sal_dpc_entry** pp = &g_queue;
    while (*pp && !later((*pp)->due, e->due)) pp = &(*pp)->next;
    e->next = *pp;
    *pp = e;
    // Only a new head changes when the thread must wake: it sleeps until the
    // old head's tick, which a moving clock reaches on its own.
    bool head = g_queue == e;
    sal_spl(s);
    if (head) sal_sem_give(g_sem);
    return 0;
}

int sal_dpc(sal_dpc_fn_t fn, void* owner, void* a1, void* a2, void* a3, void* a4) {
    return sal_dpc_time(0, fn, owner, a1, a2, a3, a4);
}

namespace {
void dpc_drain_marker(void*, void* sem, void*, void*, void*) { sal_sem_give(static_cast<sal_sem_t>(sem)); }
}  // namespace

int sal_dpc_drain() {
    if (g_threadid.load() == SAL_THREAD_ERROR) return -1;
    sal_sem_t done = sal_sem_create("sal_dpc_drain", sal_sem_BINARY, 0);
    if (!done) return -1;
    // The marker is owned by its semaphore, so no cancel by owner can take it.
    int rv = sal_dpc(dpc_drain_marker, done, done, nullptr, nullptr, nullptr);
    if (rv == 0) sal_sem_take(done, sal_sem_FOREVER);
    sal_sem_destroy(done);
    return rv == 0 ? 0 : -1;
}

void sal_dpc_cancel(void* owner) {
    int s = sal_splhi();
    sal_dpc_entry** pp = &g_queue;
    while (*pp) {
        sal_dpc_entry* e = *pp;
        if (e->owner == owner) {
            *pp = e->next;
            e->next = g_free;
            g_free = e;
        } else {
            pp = &e->next;
        }
    }
    sal_spl(s);
}

void sal_dpc_term() {
    if (g_threadid.load() != SAL_THREAD_ERROR) {
        sal_dpc(dpc_exit, kExitOwner, nullptr, nullptr, nullptr, nullptr);
        sal_usleep(100);
        while (g_threadid.load() != SAL_THREAD_ERROR) sal_usleep(10000);
    }
    if (g_sem) {
        sal_sem_destroy(g_sem);
        g_sem = nullptr;
    }
    int s = sal_splhi();
    sal_dpc_entry* pool = g_dpc_entries;
    g_dpc_entries = g_free = g_queue = nullptr;
    sal_spl(s);
    sal_free(pool);
}

int sal_dpc_init() {
    sal_dpc_term();
    g_sem = sal_sem_create("sal_dpc_sem", sal_sem_BINARY, 0);
    auto* pool = static_cast<sal_dpc_entry*>(sal_alloc(sizeof(sal_dpc_entry) * static_cast<size_t>(g_size), "sal_dpc"));
    if (pool) {
        for (int i = 0; i < g_size; ++i) pool[i] = sal_dpc_entry{i + 1 < g_size ? &pool[i + 1] : nullptr, 0, nullptr,
                                                                   nullptr, {nullptr, nullptr, nullptr, nullptr}};
        int s = sal_splhi();
        g_dpc_entries = pool;
        g_free = pool;
        g_queue = nullptr;
        sal_spl(s);
    }
    if (g_sem && pool) g_threadid = sal_thread_create("bcmDPC", SAL_DPC_STACK, g_prio, dpc_thread, nullptr);
    if (!g_sem || !pool || g_threadid.load() == SAL_THREAD_ERROR) {
        sal_dpc_term();
        return -1;
    }
    return 0;
}

int sal_dpc_config(int size, int priority) {
    if (size < 1) size = SAL_DPC_SIZE_DEFAULT;
    if (priority < 1) priority = SAL_DPC_PRIO_DEFAULT;
    if (size == g_size && priority == g_prio && g_threadid.load() != SAL_THREAD_ERROR) return 0;
    g_size = size;
    g_prio = priority;
    return sal_dpc_init();
}
