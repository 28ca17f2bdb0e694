// Recursive mutexes, binary and counting semaphores and the interrupt lock
// of the abstraction layer.
#include <atomic>
#include <new>

#include "core/sal.h"
#include "platform/clock.h"

// The mutex is built from a flag and a condition, which ThreadSanitizer
// does not see as a lock: it is told of each take and give, so that it
// reports lock-order inversions between these mutexes (threaded tests).
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define SAL_TSAN(call) call
#else
#define SAL_TSAN(call) ((void)0)
#endif

struct sal_mutex_s {
    cyg_mutex_t lock{};                   // guards the record
    cyg_cond_t cond{};                    // bound to `lock`
    std::atomic<sal_thread_t> owner{0};   // 0 when free; read unlocked by the owner's recursion test
    int32_t count = 0;
};

struct sal_sem_s {
    cyg_sem_t sem{};     // counting semaphores
    cyg_flag_t flag{};   // binary semaphores: bit 0
    uint32_t binary = 0;
};

namespace {
// Absolute tick at which a wait of `usec` microseconds ends.
uint64_t deadline_for(int usec) { return plat_ticks() + sal_usecs_to_ticks(static_cast<uint32_t>(usec)); }
}  // namespace

// ---------------------------------------------------------------- mutexes

sal_mutex_t sal_mutex_create(const char* name) {
    void* mem = sal_alloc(sizeof(sal_mutex_s), name);
    if (!mem) return nullptr;
    auto* m = new (mem) sal_mutex_s;
    cyg_mutex_init(&m->lock);
    cyg_cond_init(&m->cond, &m->lock);
    SAL_TSAN(__tsan_mutex_create(m, __tsan_mutex_write_reentrant));
    return m;
}

void sal_mutex_destroy(sal_mutex_t m) {
    if (!m) return;
    SAL_TSAN(__tsan_mutex_destroy(m, 0));
    cyg_cond_destroy(&m->cond);
    cyg_mutex_destroy(&m->lock);
    m->~sal_mutex_s();
    sal_free(m);
}

int sal_mutex_take(sal_mutex_t m, int usec) {
    sal_thread_t self = sal_thread_self();
    if (m->owner.load() == self) {
        // Only the owner changes the count of a held mutex, but waiters read
        // it under `lock`: a recursive take updates it under `lock` too.
        cyg_mutex_lock(&m->lock);
        ++m->count;
        cyg_mutex_unlock(&m->lock);
        SAL_TSAN(__tsan_mutex_pre_lock(m, 0));
        SAL_TSAN(__tsan_mutex_post_lock(m, 0, 0));
        return 0;
    }
    cyg_mutex_lock(&m->lock);
    // One deadline per call: wake-ups that lose the race to another taker
    // must not stretch the time-out.
    bool forever = usec < 0;
    uint64_t deadline = forever ? 0 : deadline_for(usec);
    while (m->count > 0) {
        if (forever) {
            cyg_cond_wait(&m->cond);
            continue;
        }
        if (usec == 0 || plat_ticks() >= deadline || !cyg_cond_timed_wait(&m->cond, deadline)) {
            if (m->count == 0) break;
            cyg_mutex_unlock(&m->lock);
            return -1;
        }
    }
    m->owner = self;
    m->count = 1;
    cyg_mutex_unlock(&m->lock);
    // Told once taken (a take that waits for ever and never gets the mutex
    // is the deadlock itself); a take with a time-out cannot hang, so it
    // counts as a try.
    SAL_TSAN(__tsan_mutex_pre_lock(m, forever ? 0 : __tsan_mutex_try_lock));
    SAL_TSAN(__tsan_mutex_post_lock(m, forever ? 0 : __tsan_mutex_try_lock, 0));
    return 0;
}

int sal_mutex_give(sal_mutex_t m) {
    cyg_mutex_lock(&m->lock);
    if (m->owner.load() != sal_thread_self()) {
        cyg_mutex_unlock(&m->lock);
        sal_user_assert_fail("em->owner == sal_thread_self()", __FILE__, __LINE__);
    }
    SAL_TSAN(__tsan_mutex_pre_unlock(m, 0));
    SAL_TSAN(__tsan_mutex_post_unlock(m, 0));
    if (--m->count == 0) {
        m->owner = 0;
        cyg_cond_signal(&m->cond);
    }
    cyg_mutex_unlock(&m->lock);
    return 0;
}

// ---------------------------------------------------------------- semaphores

sal_sem_t sal_sem_create(const char* name, int binary, int initial_count) {
    void* mem = sal_alloc(sizeof(sal_sem_s), name);
    if (!mem) return nullptr;
    auto* s = new (mem) sal_sem_s;
    s->binary = binary ? 1 : 0;
    if (s->binary) {
        cyg_flag_init(&s->flag);
        if (initial_count >= 1) cyg_flag_setbits(&s->flag, 1);
    } else {
        cyg_semaphore_init(&s->sem, static_cast<cyg_ucount32>(initial_count < 0 ? 0 : initial_count));
    }
    return s;
}

void sal_sem_destroy(sal_sem_t sem) {
    SAL_CHECK(sem);
    if (sem->binary) {
        cyg_flag_destroy(&sem->flag);
    } else {
        cyg_semaphore_destroy(&sem->sem);
    }
    sem->~sal_sem_s();
    sal_free(sem);
}

int sal_sem_take(sal_sem_t sem, int usec) {
    SAL_CHECK(sem);
    sal_sem_s* s = sem;
    constexpr cyg_flag_mode_t kTakeBit = CYG_FLAG_WAITMODE_OR | CYG_FLAG_WAITMODE_CLR;
    if (s->binary) {
        cyg_flag_value_t got = usec < 0 ? cyg_flag_wait(&s->flag, 1, kTakeBit)
                                                       : cyg_flag_timed_wait(&s->flag, 1, kTakeBit, deadline_for(usec));
        return got ? 0 : -1;
    }
    cyg_bool_t ok = usec < 0 ? cyg_semaphore_wait(&s->sem)
                                            : cyg_semaphore_timed_wait(&s->sem, deadline_for(usec));
    return ok ? 0 : -1;
}

int sal_sem_take_until(sal_sem_t sem, uint64_t tick) {
    SAL_CHECK(sem);
    sal_sem_s* s = sem;
    if (s->binary)
        return cyg_flag_timed_wait(&s->flag, 1, CYG_FLAG_WAITMODE_OR | CYG_FLAG_WAITMODE_CLR, tick) ? 0 : -1;
    return cyg_semaphore_timed_wait(&s->sem, tick) ? 0 : -1;
}

int sal_sem_give(sal_sem_t sem) {
    SAL_CHECK(sem);
    if (sem->binary) {
        cyg_flag_setbits(&sem->flag, 1);
    } else {
        cyg_semaphore_post(&sem->sem);
    }
    return 0;
}

// ---------------------------------------------------------------- interrupt lock

namespace {
// Host threads run in parallel, so "interrupts off" is the kernel's
// interrupt lock, which also excludes every other holder; the nesting count
// belongs to the holding thread.
thread_local int t_spl_depth = 0;
}  // namespace

int sal_splhi() {
    cyg_interrupt_disable();
    return t_spl_depth++ == 0 ? 1 : 0;
}

int sal_spl(int level) {
    (void)level;  // pairs nest: each sal_spl ends its sal_splhi
    if (t_spl_depth <= 0) return 0;
    --t_spl_depth;
    cyg_interrupt_enable();
    return 0;
}

int sal_int_locked() { return t_spl_depth; }
int sal_int_context() { return 0; }
