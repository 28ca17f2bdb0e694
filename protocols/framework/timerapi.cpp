// The millisecond timer service and its wp wrappers.
//
// Invariants:
// - A running timer (state 0) is in the active list, which is ordered by
//   expiry; the sum of the deltas up to and including it is its remaining
//   time after the last tick. An expired timer (state 1) is in the expired
//   list, in the order of expiry. An idle timer (state 2) is in no list and
//   its links are null.
// - Lock order: tick lock, active-list lock, expired-list lock. Only the
//   timer thread takes the tick lock (and the initialisation); handlers run
//   under it with neither list lock held.
// - A timer whose handler is being called stays allocated until the call
//   returns: a delete meanwhile only marks it, and the thread frees it
//   (with a wp timer's record, which the call reads).
#include "protocols/framework/timerapi.h"

#include <atomic>
#include <cstring>

namespace {

struct timer_service {
    std::atomic<int> ready{0};
    TimerApiRec* active = nullptr;
    TimerApiRec* expired_head = nullptr;
    TimerApiRec* expired_tail = nullptr;
    FE_PdepLock active_lock = nullptr;
    FE_PdepLock expired_lock = nullptr;
    FE_PdepLock tick_lock = nullptr;
    sal_sem_t thread_done = nullptr;  // given by the thread as it ends
    bool thread_running = false;
};
timer_service g_svc;

// Misuse that stops the system with the assertion text "0".
#define TIMER_CHECK(cond) ((cond) ? (void)0 : sal_user_assert_fail("0", __FILE__, __LINE__))

// Both list locks, in order.
class list_locks {
public:
    list_locks() : a_(g_svc.active_lock, __LINE__, __FILE__), e_(g_svc.expired_lock, __LINE__, __FILE__) {}

private:
    pdep_lock_guard a_;
    pdep_lock_guard e_;
};

void active_unlink(TimerApiRec* t) {
    if (t->next) t->next->delta += t->delta;
    if (t->previous) t->previous->next = t->next;
    else g_svc.active = t->next;
    if (t->next) t->next->previous = t->previous;
    t->next = t->previous = nullptr;
}

void expired_unlink(TimerApiRec* t) {
    if (t->previous) t->previous->next = t->next;
    else g_svc.expired_head = t->next;
    if (t->next) t->next->previous = t->previous;
    else g_svc.expired_tail = t->previous;
    t->next = t->previous = nullptr;
}

// Takes a timer out of whichever list holds it; it becomes idle.
void unlink_any(TimerApiRec* t) {
    if (t->state == TIMER_RUNNING) active_unlink(t);
    else if (t->state == TIMER_EXPIRED) expired_unlink(t);
    t->state = TIMER_IDLE;
}

// Inserts after every timer due at or before `period`, so equal expiries
// keep their start order.
void active_insert(TimerApiRec* t, uint32_t period) {
    t->state = TIMER_RUNNING;
    TimerApiRec* before = nullptr;
    uint32_t sum = 0;
    for (TimerApiRec* e = g_svc.active; e && sum + e->delta <= period; e = e->next) {
        sum += e->delta;
        before = e;
    }
    t->delta = period - sum;
    t->previous = before;
    t->next = before ? before->next : g_svc.active;
    if (t->next) {
        t->next->delta -= t->delta;
        t->next->previous = t;
    }
    if (before) before->next = t;
    else g_svc.active = t;
}

void free_timer(TimerApiRec* t) {
    if (t->owns_argument) FE_PdepFree(t->argument);
    FE_PdepFree(t);
}

// Deletes now, or marks the timer for the thread to free once its handler
// has returned (both list locks held, so in_handler cannot change meanwhile).
void delete_timer(TimerApiRec* t, bool owns_argument) {
    list_locks g;
    unlink_any(t);
    t->owns_argument = owns_argument ? 1 : 0;
    if (t->in_handler) t->deleted = 1;
    else free_timer(t);
}

void run_expired() {
    FE_PDEP_LOCK(g_svc.expired_lock);
    while (TimerApiRec* t = g_svc.expired_head) {
        expired_unlink(t);
        t->state = TIMER_IDLE;
        t->in_handler = 1;
        const FE_TimerHandler handler = t->handler;
        void* const arg = t->argument;
        FE_PDEP_UNLOCK(g_svc.expired_lock);
        handler(t, arg);
        FE_PDEP_LOCK(g_svc.expired_lock);
        t->in_handler = 0;
        if (t->deleted) free_timer(t);
    }
    FE_PDEP_UNLOCK(g_svc.expired_lock);
}

void delete_locks() {
    for (FE_PdepLock* l : {&g_svc.active_lock, &g_svc.expired_lock, &g_svc.tick_lock}) {
        if (*l) FE_PdepLockDelete(*l);
        *l = nullptr;
    }
}

}  // namespace

int FE_TimerApiInit() {
    if (g_svc.ready.load()) return 1;
    g_svc.active_lock = FE_PdepLockCreateRanked("timer", PDEP_RANK_TIMER_ACTIVE);
    if (g_svc.active_lock) g_svc.expired_lock = FE_PdepLockCreateRanked("timer", PDEP_RANK_TIMER_EXPIRED);
    if (g_svc.expired_lock) g_svc.tick_lock = FE_PdepLockCreateRanked("timer", PDEP_RANK_TIMER_TICK);
    if (g_svc.tick_lock == nullptr) {
        delete_locks();
        return 1;
    }
    {
        FE_PDEP_GUARD(g_svc.active_lock);
        g_svc.active = nullptr;
    }
    {
        FE_PDEP_GUARD(g_svc.expired_lock);
        g_svc.expired_head = g_svc.expired_tail = nullptr;
    }
    FE_PDEP_GUARD(g_svc.tick_lock);
    g_svc.ready = 1;
    return 0;
}

TimerApiRec* FE_TimerCreate(FE_TimerHandler handler, void* argument) {
    if (!g_svc.ready.load()) return nullptr;
    auto* t = static_cast<TimerApiRec*>(FE_PdepMalloc(sizeof(TimerApiRec)));
    TIMER_CHECK(t != nullptr);
    std::memset(t, 0, sizeof *t);
    t->argument = argument;
    t->state = TIMER_IDLE;
    t->handler = handler;
    return t;
}

void FE_TimerStart(TimerApiRec* timer, uint32_t ms) {
    TIMER_CHECK(timer != nullptr);
    if (!g_svc.ready.load()) return;
    list_locks g;
    if (timer->deleted) return;
    if (timer->state != TIMER_RUNNING && timer->state != TIMER_EXPIRED && timer->state != TIMER_IDLE) return;
    timer->period = ms < TIMER_MIN_MS ? TIMER_MIN_MS : ms;
    unlink_any(timer);
    active_insert(timer, timer->period);
}

void FE_TimerStop(TimerApiRec* timer) {
    TIMER_CHECK(timer != nullptr);
    if (!g_svc.ready.load()) return;
    list_locks g;
    unlink_any(timer);
}

void FE_TimerDelete(TimerApiRec* timer) {
    TIMER_CHECK(timer != nullptr && g_svc.ready.load());
    delete_timer(timer, false);
}

int FE_TimerIsRunning(TimerApiRec* timer) {
    if (timer == nullptr || !g_svc.ready.load()) return 0;
    list_locks g;
    return timer->state == TIMER_RUNNING ? 1 : 0;
}

int32_t FE_TimerGetRemaining(TimerApiRec* timer) {
    TIMER_CHECK(timer != nullptr);
    if (!g_svc.ready.load()) return -1;
    list_locks g;
    if (timer->state != TIMER_RUNNING) return -1;
    uint32_t sum = 0;
    for (TimerApiRec* e = g_svc.active; e; e = e->next) {
        sum += e->delta;
        if (e == timer) break;
    }
    return int32_t(sum);
}

void* FE_TimerGetArg(TimerApiRec* timer) {
    TIMER_CHECK(timer != nullptr);
    return g_svc.ready.load() ? timer->argument : nullptr;
}

void FL_TimerTick(uint32_t elapsed) {
    if (elapsed == 0) return;
    {
        list_locks g;
        if (g_svc.active == nullptr) return;
        while (TimerApiRec* t = g_svc.active) {
            if (t->delta > elapsed) {
                t->delta -= elapsed;
                break;
            }
            elapsed -= t->delta;
            t->delta = 0;  // spent: the unlink passes nothing on to the next
            active_unlink(t);
            t->state = TIMER_EXPIRED;
            t->previous = g_svc.expired_tail;
            if (g_svc.expired_tail) g_svc.expired_tail->next = t;
            else g_svc.expired_head = t;
            g_svc.expired_tail = t;
        }
    }
    run_expired();
}

void FL_TimerThread(void*) {
    uint32_t reference = sal_time_usecs();
    while (g_svc.ready.load()) {
        sal_usleep(10000);
        const uint32_t elapsed = (sal_time_usecs() - reference) / 1000;
        {
            FE_PDEP_GUARD(g_svc.tick_lock);
            if (g_svc.ready.load()) FL_TimerTick(elapsed);
        }
        reference += elapsed * 1000;
    }
    sal_sem_give(g_svc.thread_done);
    sal_thread_exit(0);
}

void FE_TimerApiTerm() {
    if (!g_svc.ready.load()) return;
    {
        FE_PDEP_GUARD(g_svc.tick_lock);
        g_svc.ready = 0;
    }
    if (g_svc.thread_running) {
        sal_sem_take(g_svc.thread_done, sal_sem_FOREVER);
        sal_sem_destroy(g_svc.thread_done);
        g_svc.thread_done = nullptr;
        g_svc.thread_running = false;
    }
    delete_locks();
    g_svc.active = g_svc.expired_head = g_svc.expired_tail = nullptr;
}

// ---------------------------------------------------------------- wp wrappers

namespace {

void wpTimerExpire(TimerApiRec* timer, void* arg) {
    auto* rec = static_cast<WpTimerRec*>(arg);
    rec->handler(rec->argument, timer);
    // A delete meanwhile (from the handler or another thread) leaves the
    // timer and its record allocated until this returns; the restart
    // checks the deleted mark under the list locks.
    if (rec->kind == WP_TIMER_PERIODIC) FE_TimerStart(timer, rec->period);
}

}  // namespace

int wpTimerInit() {
    if (FE_TimerApiInit() != 0) return -1;
    g_svc.thread_done = sal_sem_create("timer_thread done", sal_sem_BINARY, 0);
    if (sal_thread_create("timer_thread", TIMER_THREAD_STACK, TIMER_THREAD_PRIO, FL_TimerThread, nullptr) ==
        SAL_THREAD_ERROR) {
        return -1;
    }
    g_svc.thread_running = true;
    return 0;
}

TimerApiRec* wpTimerCreate(int kind, wpTimerHandler handler) {
    if (kind != WP_TIMER_ONESHOT && kind != WP_TIMER_PERIODIC) return nullptr;
    auto* rec = static_cast<WpTimerRec*>(FE_PdepMalloc(sizeof(WpTimerRec)));
    if (rec == nullptr) return nullptr;
    *rec = WpTimerRec{handler, nullptr, kind, 0};
    TimerApiRec* t = FE_TimerCreate(wpTimerExpire, rec);
    if (t == nullptr) FE_PdepFree(rec);
    return t;
}

int wpTimerSetTime(TimerApiRec* timer, const wpTime* time, int, void* argument) {
    auto* rec = static_cast<WpTimerRec*>(FE_TimerGetArg(timer));
    if (rec == nullptr) return 0;
    rec->argument = argument;
    rec->period = time->ms;
    FE_TimerStart(timer, rec->period);
    return 0;
}

int wpTimerGetTime(TimerApiRec* timer, wpTime* time) {
    const int32_t left = FE_TimerGetRemaining(timer);
    *time = wpTime{left < 0 ? 0u : uint32_t(left), 0, 0};
    return 0;
}

int wpTimerCancel(TimerApiRec* timer, wpTime* time) {
    if (time) wpTimerGetTime(timer, time);
    FE_TimerStop(timer);
    return 0;
}

int wpTimerDelete(TimerApiRec* timer) {
    TIMER_CHECK(timer != nullptr && g_svc.ready.load());
    delete_timer(timer, true);
    return 0;
}
