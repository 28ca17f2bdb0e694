#include "platform/kernel.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <list>
#include <mutex>
#include <new>
#include <set>
#include <pthread.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/board.h"
#include "platform/clock.h"

namespace {
constexpr uint64_t kForever = std::numeric_limits<uint64_t>::max();

// Unwinds a thread that calls cyg_thread_exit back to its trampoline.
struct ThreadExit {};
}  // namespace

// ---------------------------------------------------------------- threads

// The host keeps 15 characters of a thread's name; top -H and ps -L show them.
void plat_name_this_thread(const char* name) {
    char shown[16] = {};
    std::strncpy(shown, name ? name : "", sizeof shown - 1);
    pthread_setname_np(pthread_self(), shown);
}

struct plat_thread {
    std::mutex mu;
    std::condition_variable cv;
    std::string name;
    cyg_priority_t priority = 0;
    cyg_thread_entry_t* entry = nullptr;
    cyg_addrword_t arg = 0;
    uint32_t stack_size = 0;
    uint16_t id = 0;
    int suspend_count = 1;  // created suspended
    bool started = false;
    bool exited = false;
    bool adopted = false;   // a host thread that was not created here
    std::atomic<bool> killed{false};
    std::thread host;
    cyg_addrword_t data[CYGNUM_KERNEL_THREADS_DATA_MAX] = {};
};

namespace {
std::mutex& g_threads_mu = *new std::mutex;
std::list<plat_thread*>& g_threads = *new std::list<plat_thread*>;
uint16_t g_next_id = 1;
uint32_t g_data_index_used = 0;
thread_local plat_thread* t_self = nullptr;

void register_thread(plat_thread* t) {
    std::lock_guard<std::mutex> g(g_threads_mu);
    t->id = g_next_id++;
    g_threads.push_back(t);
}

plat_thread* self_thread() {
    if (!t_self) {
        auto* t = new plat_thread;
        t->adopted = true;
        t->started = true;
        t->suspend_count = 0;
        t->name = "main";
        register_thread(t);
        t_self = t;
    }
    return t_self;
}

// A thread that was suspended from outside parks at its next kernel wait.
void honour_suspend(plat_thread* t) {
    std::unique_lock<std::mutex> lk(t->mu);
    plat_wait(lk, t->cv, [t] { return t->suspend_count <= 0; });
}

// A killed thread unwinds to its trampoline at its next delay or yield.
void honour_kill(plat_thread* t) {
    if (t->killed) throw ThreadExit{};
}

void trampoline(plat_thread* t) {
    t_self = t;
    plat_name_this_thread(t->name.c_str());
    honour_suspend(t);
    try {
        honour_kill(t);
        t->entry(t->arg);
    } catch (const ThreadExit&) {
    }
    std::lock_guard<std::mutex> g(t->mu);
    t->exited = true;
}

plat_thread* thr(cyg_handle_t h) { return reinterpret_cast<plat_thread*>(h); }
}  // namespace

namespace {
// Fault injection (plat_thread_create_fail_set); under g_threads_mu.
std::string& g_fail_name = *new std::string;
unsigned g_fail_left = 0;

bool injected_failure(const std::string& name) {
    std::lock_guard<std::mutex> g(g_threads_mu);
    if (g_fail_left == 0 || name != g_fail_name) return false;
    --g_fail_left;
    return true;
}

thread_local bool t_start_needs_threads = false;

void unregister_thread(plat_thread* t) {
    std::lock_guard<std::mutex> g(g_threads_mu);
    g_threads.remove(t);
}
}  // namespace

void plat_start_needs_threads(bool on) { t_start_needs_threads = on; }
bool plat_start_needs_threads() { return t_start_needs_threads; }

void plat_thread_create_fail_set(const char* name, unsigned count) {
    std::lock_guard<std::mutex> g(g_threads_mu);
    g_fail_name = name ? name : "";
    g_fail_left = count;
}

// The host may refuse a thread (EAGAIN at its thread or memory limit): the
// caller is told by a handle of 0, and the process goes on, unless the
// start needs the thread (plat_start_needs_threads).
void cyg_thread_create(cyg_addrword_t sched_info, cyg_thread_entry_t* entry, cyg_addrword_t entry_data,
                       const char* name, void* stack_base, cyg_ucount32 stack_size, cyg_handle_t* handle,
                       cyg_thread* thread) {
    *handle = 0;
    if (thread) thread->impl = nullptr;
    auto* t = new (std::nothrow) plat_thread;
    if (!t) {
        if (t_start_needs_threads) plat_start_failed(name);
        return;
    }
    t->name = name ? name : "";
    t->priority = static_cast<cyg_priority_t>(sched_info);
    t->entry = entry;
    t->arg = entry_data;
    t->stack_size = stack_size;
    register_thread(t);
    try {
        if (injected_failure(t->name)) throw std::system_error(EAGAIN, std::generic_category());
        t->host = std::thread(trampoline, t);
    } catch (const std::exception&) {
        unregister_thread(t);
        delete t;
        if (t_start_needs_threads) plat_start_failed(name);
        return;
    }
    if (thread) thread->impl = t;
    *handle = reinterpret_cast<cyg_handle_t>(t);
}

void cyg_thread_resume(cyg_handle_t h) {
    if (!h) return;
    auto* t = thr(h);
    std::lock_guard<std::mutex> g(t->mu);
    if (t->suspend_count > 0) --t->suspend_count;
    if (t->suspend_count == 0) {
        t->started = true;
        t->cv.notify_all();
    }
}

void cyg_thread_suspend(cyg_handle_t h) {
    if (!h) return;
    auto* t = thr(h);
    {
        std::lock_guard<std::mutex> g(t->mu);
        ++t->suspend_count;
    }
    if (t == t_self) honour_suspend(t);
}

void cyg_thread_exit() { throw ThreadExit{}; }

void cyg_thread_kill(cyg_handle_t h) {
    if (!h) return;
    auto* t = thr(h);
    if (t == t_self) throw ThreadExit{};
    std::lock_guard<std::mutex> g(t->mu);
    t->killed = true;
    t->suspend_count = 0;
    t->started = true;
    t->cv.notify_all();
}

cyg_bool_t cyg_thread_delete(cyg_handle_t h) {
    if (!h) return true;  // a thread that was never created has nothing to reclaim
    auto* t = thr(h);
    if (t == t_self) return false;
    {
        std::lock_guard<std::mutex> g(t->mu);
        if (!t->exited && t->started) return false;
        if (!t->started) return false;  // a never-started host thread cannot be reclaimed
    }
    if (t->host.joinable()) t->host.join();
    {
        std::lock_guard<std::mutex> g(g_threads_mu);
        g_threads.remove(t);
    }
    delete t;
    return true;
}

cyg_handle_t cyg_thread_self() { return reinterpret_cast<cyg_handle_t>(self_thread()); }

void cyg_thread_delay(cyg_tick_count_t delay) {
    auto* t = self_thread();
    honour_suspend(t);
    honour_kill(t);
    if (delay == 0) {
        std::this_thread::yield();
        return;
    }
    plat_sleep_until(plat_ticks() + delay);
    honour_kill(t);
}

void cyg_thread_yield() {
    honour_kill(self_thread());
    std::this_thread::yield();
}

cyg_priority_t cyg_thread_get_priority(cyg_handle_t h) { return h ? thr(h)->priority : 0; }
void cyg_thread_set_priority(cyg_handle_t h, cyg_priority_t p) {
    if (h) thr(h)->priority = p;
}

cyg_ucount32 cyg_thread_new_data_index() {
    std::lock_guard<std::mutex> g(g_threads_mu);
    for (int i = 0; i < CYGNUM_KERNEL_THREADS_DATA_MAX; ++i) {
        if (!(g_data_index_used & (1u << i))) {
            g_data_index_used |= 1u << i;
            return static_cast<cyg_ucount32>(i);
        }
    }
    return static_cast<cyg_ucount32>(-1);
}

void cyg_thread_free_data_index(cyg_ucount32 index) {
    std::lock_guard<std::mutex> g(g_threads_mu);
    if (index < CYGNUM_KERNEL_THREADS_DATA_MAX) g_data_index_used &= ~(1u << index);
}

cyg_addrword_t cyg_thread_get_data(cyg_ucount32 index) {
    return index < CYGNUM_KERNEL_THREADS_DATA_MAX ? self_thread()->data[index] : 0;
}

void cyg_thread_set_data(cyg_ucount32 index, cyg_addrword_t data) {
    if (index < CYGNUM_KERNEL_THREADS_DATA_MAX) self_thread()->data[index] = data;
}

cyg_uint16 cyg_thread_get_id(cyg_handle_t h) { return h ? thr(h)->id : 0; }

cyg_bool_t cyg_thread_get_next(cyg_handle_t* h, cyg_uint16* id) {
    std::lock_guard<std::mutex> g(g_threads_mu);
    auto it = g_threads.begin();
    if (*h != 0) {
        it = std::find(g_threads.begin(), g_threads.end(), thr(*h));
        if (it == g_threads.end()) return false;
        ++it;
    }
    if (it == g_threads.end()) return false;
    *h = reinterpret_cast<cyg_handle_t>(*it);
    *id = (*it)->id;
    return true;
}

// A name handed out by cyg_thread_get_info outlives its thread (a reader may
// use it after the thread was reaped): names are kept once each, for ever.
// The store is never destroyed, since threads such as the reaper may still ask
// for names while the process runs its exit-time destructors.
static const char* lasting_name(const std::string& name) {
    static std::mutex& mu = *new std::mutex;
    static std::set<std::string>& names = *new std::set<std::string>;
    std::lock_guard<std::mutex> g(mu);
    return names.insert(name).first->c_str();
}

cyg_bool_t cyg_thread_get_info(cyg_handle_t h, cyg_uint16 id, cyg_thread_info* info) {
    std::lock_guard<std::mutex> g(g_threads_mu);
    auto it = std::find(g_threads.begin(), g_threads.end(), thr(h));
    if (it == g_threads.end() || (*it)->id != id) return false;
    plat_thread* t = *it;
    std::lock_guard<std::mutex> tg(t->mu);
    info->handle = h;
    info->id = t->id;
    info->state = t->exited ? CYG_THREAD_EXITED : (t->suspend_count > 0 ? CYG_THREAD_SUSPENDED : CYG_THREAD_RUNNING);
    info->name = lasting_name(t->name);
    info->set_pri = info->cur_pri = t->priority;
    info->stack_base = 0;
    info->stack_size = t->stack_size;
    info->stack_used = 0;
    return true;
}

const char* cyg_thread_get_name(cyg_handle_t h) { return h ? thr(h)->name.c_str() : ""; }

// ---------------------------------------------------------------- mutexes

struct plat_mutex {
    std::mutex mu;
    std::condition_variable cv;
    bool locked = false;
    plat_thread* owner = nullptr;
};

void cyg_mutex_init(cyg_mutex_t* m) { m->impl = new plat_mutex; }
void cyg_mutex_destroy(cyg_mutex_t* m) {
    delete m->impl;
    m->impl = nullptr;
}

cyg_bool_t cyg_mutex_lock(cyg_mutex_t* m) {
    auto* p = m->impl;
    auto* self = self_thread();
    std::unique_lock<std::mutex> lk(p->mu);
    plat_wait(lk, p->cv, [p] { return !p->locked; });
    p->locked = true;
    p->owner = self;
    return true;
}

cyg_bool_t cyg_mutex_trylock(cyg_mutex_t* m) {
    auto* p = m->impl;
    auto* self = self_thread();
    std::lock_guard<std::mutex> g(p->mu);
    if (p->locked) return false;
    p->locked = true;
    p->owner = self;
    return true;
}

void cyg_mutex_unlock(cyg_mutex_t* m) {
    auto* p = m->impl;
    std::lock_guard<std::mutex> g(p->mu);
    p->locked = false;
    p->owner = nullptr;
    p->cv.notify_one();
}

// ---------------------------------------------------------------- condition variables

struct plat_cond {
    std::mutex mu;
    std::condition_variable cv;
    uint64_t generation = 0;
    uint64_t pending_signals = 0;
    int waiters = 0;
    cyg_mutex_t* mutex = nullptr;
};

void cyg_cond_init(cyg_cond_t* c, cyg_mutex_t* m) {
    c->impl = new plat_cond;
    c->impl->mutex = m;
}
void cyg_cond_destroy(cyg_cond_t* c) {
    delete c->impl;
    c->impl = nullptr;
}

static cyg_bool_t cond_wait(cyg_cond_t* c, uint64_t abstime) {
    auto* p = c->impl;
    std::unique_lock<std::mutex> lk(p->mu);
    uint64_t gen = p->generation;
    ++p->waiters;
    cyg_mutex_unlock(p->mutex);
    bool woken = plat_wait_until(lk, p->cv, abstime, [p, gen] {
        return p->generation != gen && p->pending_signals > 0;
    });
    if (woken) --p->pending_signals;
    --p->waiters;
    lk.unlock();
    cyg_mutex_lock(p->mutex);
    return woken;
}

cyg_bool_t cyg_cond_wait(cyg_cond_t* c) { return cond_wait(c, kForever); }
cyg_bool_t cyg_cond_timed_wait(cyg_cond_t* c, cyg_tick_count_t abstime) { return cond_wait(c, abstime); }

void cyg_cond_signal(cyg_cond_t* c) {
    auto* p = c->impl;
    std::lock_guard<std::mutex> g(p->mu);
    if (p->waiters > static_cast<int>(p->pending_signals)) {
        ++p->generation;
        ++p->pending_signals;
        p->cv.notify_all();
    }
}

void cyg_cond_broadcast(cyg_cond_t* c) {
    auto* p = c->impl;
    std::lock_guard<std::mutex> g(p->mu);
    if (p->waiters > 0) {
        ++p->generation;
        p->pending_signals = static_cast<uint64_t>(p->waiters);
        p->cv.notify_all();
    }
}

// ---------------------------------------------------------------- semaphores

struct plat_sem {
    std::mutex mu;
    std::condition_variable cv;
    int64_t count = 0;
};

void cyg_semaphore_init(cyg_sem_t* s, cyg_ucount32 val) {
    s->impl = new plat_sem;
    s->impl->count = val;
}
void cyg_semaphore_destroy(cyg_sem_t* s) {
    delete s->impl;
    s->impl = nullptr;
}

static cyg_bool_t sem_wait(cyg_sem_t* s, uint64_t abstime) {
    auto* p = s->impl;
    std::unique_lock<std::mutex> lk(p->mu);
    if (!plat_wait_until(lk, p->cv, abstime, [p] { return p->count > 0; }, true)) return false;
    --p->count;
    return true;
}

cyg_bool_t cyg_semaphore_wait(cyg_sem_t* s) { return sem_wait(s, kForever); }
cyg_bool_t cyg_semaphore_timed_wait(cyg_sem_t* s, cyg_tick_count_t abstime) { return sem_wait(s, abstime); }
cyg_bool_t cyg_semaphore_trywait(cyg_sem_t* s) {
    auto* p = s->impl;
    std::lock_guard<std::mutex> g(p->mu);
    if (p->count <= 0) return false;
    --p->count;
    return true;
}
void cyg_semaphore_post(cyg_sem_t* s) {
    auto* p = s->impl;
    std::lock_guard<std::mutex> g(p->mu);
    ++p->count;
    p->cv.notify_one();
}
void cyg_semaphore_peek(cyg_sem_t* s, int* val) {
    auto* p = s->impl;
    std::lock_guard<std::mutex> g(p->mu);
    *val = static_cast<int>(p->count);
}

// ---------------------------------------------------------------- flags

struct plat_flag {
    std::mutex mu;
    std::condition_variable cv;
    cyg_flag_value_t value = 0;
};

void cyg_flag_init(cyg_flag_t* f) { f->impl = new plat_flag; }
void cyg_flag_destroy(cyg_flag_t* f) {
    delete f->impl;
    f->impl = nullptr;
}
void cyg_flag_setbits(cyg_flag_t* f, cyg_flag_value_t v) {
    std::lock_guard<std::mutex> g(f->impl->mu);
    f->impl->value |= v;
    f->impl->cv.notify_all();
}
void cyg_flag_maskbits(cyg_flag_t* f, cyg_flag_value_t v) {
    std::lock_guard<std::mutex> g(f->impl->mu);
    f->impl->value &= v;
}

static bool flag_match(cyg_flag_value_t value, cyg_flag_value_t pattern, cyg_flag_mode_t mode) {
    if (mode & CYG_FLAG_WAITMODE_OR) return (value & pattern) != 0;
    return (value & pattern) == pattern;
}

static cyg_flag_value_t flag_wait(cyg_flag_t* f, cyg_flag_value_t pattern, cyg_flag_mode_t mode, uint64_t abstime) {
    auto* p = f->impl;
    std::unique_lock<std::mutex> lk(p->mu);
    if (!plat_wait_until(lk, p->cv, abstime, [&] { return flag_match(p->value, pattern, mode); }, true)) return 0;
    cyg_flag_value_t v = p->value;
    if (mode & CYG_FLAG_WAITMODE_CLR) p->value &= ~pattern;
    return v;
}

cyg_flag_value_t cyg_flag_wait(cyg_flag_t* f, cyg_flag_value_t pattern, cyg_flag_mode_t mode) {
    return flag_wait(f, pattern, mode, kForever);
}
cyg_flag_value_t cyg_flag_timed_wait(cyg_flag_t* f, cyg_flag_value_t pattern, cyg_flag_mode_t mode,
                                     cyg_tick_count_t abstime) {
    return flag_wait(f, pattern, mode, abstime);
}
cyg_flag_value_t cyg_flag_poll(cyg_flag_t* f, cyg_flag_value_t pattern, cyg_flag_mode_t mode) {
    return flag_wait(f, pattern, mode, 0);
}
cyg_flag_value_t cyg_flag_peek(cyg_flag_t* f) {
    std::lock_guard<std::mutex> g(f->impl->mu);
    return f->impl->value;
}

// ---------------------------------------------------------------- mailboxes

struct plat_mbox {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<void*> q;
};

static plat_mbox* mbx(cyg_handle_t h) { return reinterpret_cast<plat_mbox*>(h); }

void cyg_mbox_create(cyg_handle_t* handle, cyg_mbox* mbox) {
    mbox->impl = new plat_mbox;
    *handle = reinterpret_cast<cyg_handle_t>(mbox->impl);
}
void cyg_mbox_delete(cyg_handle_t h) { delete mbx(h); }

static void* mbox_get(cyg_handle_t h, uint64_t abstime) {
    auto* p = mbx(h);
    std::unique_lock<std::mutex> lk(p->mu);
    if (!plat_wait_until(lk, p->cv, abstime, [p] { return !p->q.empty(); })) return nullptr;
    void* item = p->q.front();
    p->q.pop_front();
    p->cv.notify_all();
    return item;
}

static cyg_bool_t mbox_put(cyg_handle_t h, void* item, uint64_t abstime) {
    auto* p = mbx(h);
    std::unique_lock<std::mutex> lk(p->mu);
    if (!plat_wait_until(lk, p->cv, abstime,
                         [p] { return p->q.size() < static_cast<size_t>(CYGNUM_KERNEL_SYNCH_MBOX_QUEUE_SIZE); }))
        return false;
    p->q.push_back(item);
    p->cv.notify_all();
    return true;
}

void* cyg_mbox_get(cyg_handle_t h) { return mbox_get(h, kForever); }
void* cyg_mbox_timed_get(cyg_handle_t h, cyg_tick_count_t abstime) { return mbox_get(h, abstime); }
void* cyg_mbox_tryget(cyg_handle_t h) { return mbox_get(h, 0); }
cyg_bool_t cyg_mbox_put(cyg_handle_t h, void* item) { return mbox_put(h, item, kForever); }
cyg_bool_t cyg_mbox_timed_put(cyg_handle_t h, void* item, cyg_tick_count_t abstime) {
    return mbox_put(h, item, abstime);
}
cyg_bool_t cyg_mbox_tryput(cyg_handle_t h, void* item) { return mbox_put(h, item, 0); }
int cyg_mbox_peek(cyg_handle_t h) {
    std::lock_guard<std::mutex> g(mbx(h)->mu);
    return static_cast<int>(mbx(h)->q.size());
}

// ---------------------------------------------------------------- scheduler lock

namespace {
std::recursive_mutex& g_sched_lock = *new std::recursive_mutex;  // held while DSRs and alarm functions run
std::recursive_mutex& g_isr_lock = *new std::recursive_mutex;    // held while ISRs run; cyg_interrupt_disable takes it
}  // namespace

void cyg_scheduler_lock() { g_sched_lock.lock(); }
void cyg_scheduler_unlock() { g_sched_lock.unlock(); }

// ---------------------------------------------------------------- clock and alarms

struct plat_alarm {
    cyg_alarm_t* fn = nullptr;
    cyg_addrword_t data = 0;
    uint64_t trigger = 0;
    uint64_t interval = 0;
    bool enabled = false;
    uint64_t seq = 0;  // keeps alarms due on the same tick in set-up order
};

namespace {
constexpr cyg_handle_t kRealTimeClock = 1;
constexpr cyg_handle_t kRealTimeCounter = 2;

struct AlarmState {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<plat_alarm*> alarms;
    std::mutex run_mu;  // one runner at a time (clock thread or a hand step)
    uint64_t seq = 0;
    bool thread_started = false;
};

// Kernel state lives for the whole process: detached kernel threads may
// still wait on it while static objects are destroyed at exit.
AlarmState& alarms() {
    static AlarmState* s = new AlarmState;
    return *s;
}

void run_due_alarms(uint64_t now) {
    auto& s = alarms();
    std::lock_guard<std::mutex> run(s.run_mu);
    for (;;) {
        plat_alarm* due = nullptr;
        {
            std::lock_guard<std::mutex> g(s.mu);
            for (auto* a : s.alarms) {
                if (!a->enabled || a->trigger > now) continue;
                if (!due || a->trigger < due->trigger || (a->trigger == due->trigger && a->seq < due->seq)) due = a;
            }
            if (!due) return;
            if (due->interval) {
                due->trigger += due->interval;
            } else {
                due->enabled = false;
            }
        }
        std::lock_guard<std::recursive_mutex> sched(g_sched_lock);
        due->fn(reinterpret_cast<cyg_handle_t>(due), due->data);
    }
}

void clock_thread() {
    plat_name_this_thread("plat clock");
    auto& s = alarms();
    std::unique_lock<std::mutex> lk(s.mu);
    for (;;) {
        uint64_t next = kForever;
        for (auto* a : s.alarms)
            if (a->enabled) next = std::min(next, a->trigger);
        plat_wait_until(lk, s.cv, next, [] { return false; });
        lk.unlock();
        run_due_alarms(plat_ticks());
        lk.lock();
    }
}

void ensure_clock_thread() {
    auto& s = alarms();
    if (s.thread_started) return;
    s.thread_started = true;
    plat_clock_on_advance(run_due_alarms);
    std::thread(clock_thread).detach();
}
}  // namespace

cyg_handle_t cyg_real_time_clock() { return kRealTimeClock; }
void cyg_clock_to_counter(cyg_handle_t, cyg_handle_t* counter) { *counter = kRealTimeCounter; }
cyg_tick_count_t cyg_counter_current_value(cyg_handle_t) { return plat_ticks(); }
cyg_tick_count_t cyg_current_time() { return plat_ticks(); }

void cyg_alarm_create(cyg_handle_t, cyg_alarm_t* fn, cyg_addrword_t data, cyg_handle_t* handle, cyg_alarm* alarm) {
    auto* a = new plat_alarm;
    a->fn = fn;
    a->data = data;
    alarm->impl = a;
    *handle = reinterpret_cast<cyg_handle_t>(a);
    auto& s = alarms();
    std::lock_guard<std::mutex> g(s.mu);
    ensure_clock_thread();
    s.alarms.push_back(a);
}

void cyg_alarm_delete(cyg_handle_t h) {
    auto* a = reinterpret_cast<plat_alarm*>(h);
    auto& s = alarms();
    std::lock_guard<std::mutex> run(s.run_mu);
    std::lock_guard<std::mutex> g(s.mu);
    s.alarms.erase(std::remove(s.alarms.begin(), s.alarms.end(), a), s.alarms.end());
    delete a;
}

void cyg_alarm_initialize(cyg_handle_t h, cyg_tick_count_t trigger, cyg_tick_count_t interval) {
    auto* a = reinterpret_cast<plat_alarm*>(h);
    auto& s = alarms();
    std::lock_guard<std::mutex> g(s.mu);
    a->trigger = trigger;
    a->interval = interval;
    a->enabled = true;
    a->seq = ++s.seq;
    s.cv.notify_all();
}

void cyg_alarm_enable(cyg_handle_t h) {
    auto& s = alarms();
    std::lock_guard<std::mutex> g(s.mu);
    reinterpret_cast<plat_alarm*>(h)->enabled = true;
    s.cv.notify_all();
}

void cyg_alarm_disable(cyg_handle_t h) {
    auto& s = alarms();
    std::lock_guard<std::mutex> g(s.mu);
    reinterpret_cast<plat_alarm*>(h)->enabled = false;
}

// ---------------------------------------------------------------- interrupts

struct plat_intr {
    cyg_vector_t vector = 0;
    cyg_addrword_t data = 0;
    cyg_ISR_t* isr = nullptr;
    cyg_DSR_t* dsr = nullptr;
    bool attached = false;
};

namespace {
// The one interrupt thread runs every ISR and DSR. It copies what it calls
// out of the record while it holds `mu`, so a record may be freed while
// its handler runs; `running` names the record whose handlers it is
// dispatching, `busy` says an ISR or DSR of it is executing right now and
// `cancelled` that it was detached meanwhile and must not be called again.
// Detach waits while running == record && busy (except on the interrupt
// thread itself, a handler detaching its own or another vector), so once it
// returns no handler of that record runs and none will start.
struct IrqState {
    std::mutex mu;
    std::condition_variable cv;
    std::condition_variable idle;  // a dispatch step ended
    plat_intr* handlers[CYGNUM_HAL_ISR_COUNT] = {};
    bool masked[CYGNUM_HAL_ISR_COUNT] = {};
    bool latched[CYGNUM_HAL_ISR_COUNT] = {};
    // Written under `mu`; read without it only to skip an update that
    // changes nothing (a device sets its line under its own lock).
    std::atomic<bool> level[CYGNUM_HAL_ISR_COUNT] = {};
    const plat_intr* running = nullptr;
    bool busy = false;
    bool cancelled = false;
    bool thread_started = false;
    std::atomic<bool> thread_started_seen{false};  // thread_started, for the unlocked path
};

thread_local bool t_interrupt_thread = false;

IrqState& irqs() {
    static IrqState* s = new IrqState;
    return *s;
}

bool deliverable(IrqState& s, int v) {
    return s.handlers[v] && s.handlers[v]->attached && !s.masked[v] && (s.latched[v] || s.level[v]);
}

// Marks the running record busy unless it was detached; the caller holds
// the ISR or scheduler lock the handler runs under.
bool begin_handler(IrqState& s) {
    std::lock_guard<std::mutex> g(s.mu);
    if (s.cancelled) return false;
    s.busy = true;
    return true;
}

void end_handler(IrqState& s) {
    std::lock_guard<std::mutex> g(s.mu);
    s.busy = false;
    s.idle.notify_all();
}

void interrupt_thread() {
    plat_name_this_thread("plat interrupt");
    t_interrupt_thread = true;
    auto& s = irqs();
    std::unique_lock<std::mutex> lk(s.mu);
    for (;;) {
        int v = -1;
        std::function<bool()> pending = [&] {
            for (int i = 0; i < CYGNUM_HAL_ISR_COUNT; ++i)
                if (deliverable(s, i)) {
                    v = i;
                    return true;
                }
            return false;
        };
        // Waits as any worker does: a stream of interrupts is taken without
        // a sleep between them.
        plat_wait_for_work(lk, s.cv, pending);
        const plat_intr h = *s.handlers[v];
        s.running = s.handlers[v];
        s.cancelled = false;
        s.latched[v] = false;
        lk.unlock();
        cyg_uint32 r = 0;
        {
            std::lock_guard<std::recursive_mutex> isr(g_isr_lock);
            if (begin_handler(s)) {
                r = h.isr ? h.isr(static_cast<cyg_vector_t>(v), h.data) : CYG_ISR_CALL_DSR;
                end_handler(s);
            }
        }
        if ((r & CYG_ISR_CALL_DSR) && h.dsr) {
            std::lock_guard<std::recursive_mutex> sched(g_sched_lock);
            if (begin_handler(s)) {
                h.dsr(static_cast<cyg_vector_t>(v), 1, h.data);
                end_handler(s);
            }
        }
        lk.lock();
        s.running = nullptr;
        s.idle.notify_all();
        // A level line that its ISR neither masked nor cleared would spin here.
        if (deliverable(s, v) && !s.latched[v]) {
            lk.unlock();
            std::this_thread::yield();
            lk.lock();
        }
    }
}

void ensure_interrupt_thread(IrqState& s) {
    if (s.thread_started) return;
    s.thread_started = true;
    s.thread_started_seen = true;
    std::thread(interrupt_thread).detach();
}

bool valid_vector(cyg_vector_t v) { return v < static_cast<cyg_vector_t>(CYGNUM_HAL_ISR_COUNT); }
}  // namespace

void cyg_interrupt_create(cyg_vector_t vector, cyg_priority_t, cyg_addrword_t data, cyg_ISR_t* isr, cyg_DSR_t* dsr,
                          cyg_handle_t* handle, cyg_interrupt* intr) {
    auto* p = new plat_intr;
    p->vector = vector;
    p->data = data;
    p->isr = isr;
    p->dsr = dsr;
    intr->impl = p;
    *handle = reinterpret_cast<cyg_handle_t>(p);
}

// Safe while the handler runs, and from the handler itself: the interrupt
// thread no longer reads the record once it is detached.
void cyg_interrupt_delete(cyg_handle_t h) {
    cyg_interrupt_detach(h);
    delete reinterpret_cast<plat_intr*>(h);
}

void cyg_interrupt_attach(cyg_handle_t h) {
    auto* p = reinterpret_cast<plat_intr*>(h);
    if (!valid_vector(p->vector)) return;
    auto& s = irqs();
    std::lock_guard<std::mutex> g(s.mu);
    ensure_interrupt_thread(s);
    p->attached = true;
    s.handlers[p->vector] = p;
    s.cv.notify_all();
}

// Returns once no ISR or DSR of the record runs and none will start. A
// caller that holds the interrupt lock (cyg_interrupt_disable) while the
// record's DSR waits for it would wait for ever: detach with interrupts
// enabled.
void cyg_interrupt_detach(cyg_handle_t h) {
    auto* p = reinterpret_cast<plat_intr*>(h);
    if (!valid_vector(p->vector)) return;
    auto& s = irqs();
    std::unique_lock<std::mutex> lk(s.mu);
    p->attached = false;
    if (s.handlers[p->vector] == p) s.handlers[p->vector] = nullptr;
    if (s.running != p) return;
    s.cancelled = true;
    // On the interrupt thread the running handler is the caller itself.
    if (t_interrupt_thread) return;
    s.idle.wait(lk, [&] { return s.running != p || !s.busy; });
}

void cyg_interrupt_mask(cyg_vector_t v) {
    if (!valid_vector(v)) return;
    auto& s = irqs();
    std::lock_guard<std::mutex> g(s.mu);
    s.masked[v] = true;
}

void cyg_interrupt_unmask(cyg_vector_t v) {
    if (!valid_vector(v)) return;
    auto& s = irqs();
    std::lock_guard<std::mutex> g(s.mu);
    s.masked[v] = false;
    s.cv.notify_all();
}

void cyg_interrupt_acknowledge(cyg_vector_t) {}

void cyg_interrupt_disable() { g_isr_lock.lock(); }
void cyg_interrupt_enable() { g_isr_lock.unlock(); }

// The interrupt thread is woken only for a line it can deliver: a device
// that updates its line with every frame while its driver keeps it masked
// costs no thread switch. (The thread tests every line before it waits,
// under the same lock, so no deliverable line is left waiting.)
void plat_irq_raise(cyg_vector_t v) {
    if (!valid_vector(v)) return;
    auto& s = irqs();
    std::lock_guard<std::mutex> g(s.mu);
    ensure_interrupt_thread(s);
    s.latched[v] = true;
    if (deliverable(s, static_cast<int>(v))) s.cv.notify_all();
}

void plat_irq_set_level(cyg_vector_t v, bool asserted) {
    if (!valid_vector(v)) return;
    auto& s = irqs();
    if (s.level[v].load(std::memory_order_relaxed) == asserted && s.thread_started_seen.load()) return;
    std::lock_guard<std::mutex> g(s.mu);
    ensure_interrupt_thread(s);
    s.level[v] = asserted;
    if (deliverable(s, static_cast<int>(v))) s.cv.notify_all();
}
