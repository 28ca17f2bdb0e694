// Threads of the abstraction layer: a 31-row table over kernel threads and
// the "monitor" thread that reclaims the kernel records of ended threads.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/sal.h"
#include "platform/board.h"
#include "platform/kernel.h"

namespace {

struct thread_row {
    sal_thread_func_t func = nullptr;
    void* arg = nullptr;
    int free = 1;
    int spare = 0;  // the creator's spare count, handed to the new thread
    int booted = 0;  // its thread has begun the layer's code (thread_boot)
    uint32_t start_delay_us = 0;  // sal_thread_start_delay_set
    cyg_handle_t handle = 0;
    void* stack = nullptr;
    cyg_thread thread{};
};

// Invariant: a row is in use exactly while its thread may still run the
// layer's code. A thread frees its own row as it ends (thread_boot), and
// sal_thread_destroy frees the row of a thread that has not begun; either
// hands the kernel handle to ended_threads(), which the monitor deletes
// (joins) once the kernel reports it exited.
struct thread_table {
    cyg_mutex_t lock{};
    thread_row rows[SAL_THREAD_ROWS];
    cyg_sem_t monitor_sem{};
};

thread_table g_threads;
std::once_flag g_table_once;
std::atomic<sal_thread_t> g_main_thread{0};
// Fault injection (sal_thread_start_delay_set); read and written with the
// table locked.
char g_delay_name[32] = "";
uint32_t g_delay_us = 0;
// Rows that this thread's creations leave free (sal_thread_spare_set).
thread_local int t_spare = 0;

constexpr uint64_t kMonitorPauseUs = 50000;

// Kernel threads whose rows are free again and whose records are not deleted
// yet; under the table lock. Never destroyed: threads may end while the
// process exits.
std::vector<cyg_handle_t>& ended_threads() {
    static auto* v = new std::vector<cyg_handle_t>;
    return *v;
}

// The row (1..) of the layer's thread `h`, or 0 when it has none; called
// with the table locked.
int row_of_locked(cyg_handle_t h) {
    for (int i = 1; i < SAL_THREAD_ROWS; ++i)
        if (!g_threads.rows[i].free && g_threads.rows[i].handle == h) return i;
    return 0;
}

// Called with the table locked.
void free_row_locked(thread_row& r) {
    sal_free(r.stack);
    r = thread_row{};
}

void wake_monitor() { cyg_semaphore_post(&g_threads.monitor_sem); }

// Deletes the kernel records of ended threads that have exited; answers
// whether some are still to be deleted.
bool reap_ended() {
    cyg_mutex_lock(&g_threads.lock);
    std::vector<cyg_handle_t> ended;
    ended.swap(ended_threads());
    cyg_mutex_unlock(&g_threads.lock);
    std::vector<cyg_handle_t> running;
    // An ended thread still unwinds out of the kernel's trampoline: it is
    // deleted on a later pass.
    for (cyg_handle_t h : ended)
        if (!cyg_thread_delete(h)) running.push_back(h);
    cyg_mutex_lock(&g_threads.lock);
    ended_threads().insert(ended_threads().end(), running.begin(), running.end());
    const bool left = !ended_threads().empty();
    cyg_mutex_unlock(&g_threads.lock);
    return left;
}

void monitor_main(cyg_addrword_t) {
    for (;;) {
        cyg_semaphore_wait(&g_threads.monitor_sem);
        // One pass serves every thread that ended so far; one that ends
        // later posts again.
        while (cyg_semaphore_trywait(&g_threads.monitor_sem)) {
        }
        bool left = true;
        while (left) {
            sal_usleep(static_cast<uint32_t>(kMonitorPauseUs));
            left = reap_ended();
        }
    }
}

// Called with the table locked: the row is free, and the monitor deletes
// the thread's kernel record once it has exited.
void release_row_locked(thread_row& r) {
    ended_threads().push_back(r.handle);
    free_row_locked(r);
}

// Frees the row of the calling thread as it ends, by return, sal_thread_exit
// or a kill: a thread that has ended holds no row.
struct row_release {
    int row;
    ~row_release() {
        cyg_mutex_lock(&g_threads.lock);
        release_row_locked(g_threads.rows[row]);
        cyg_mutex_unlock(&g_threads.lock);
        wake_monitor();
    }
};

void thread_boot(cyg_addrword_t row) {
    thread_row& r = g_threads.rows[row];
    cyg_mutex_lock(&g_threads.lock);
    // Destroyed before it began: its row went back then.
    if (r.free || r.handle != cyg_thread_self()) {
        cyg_mutex_unlock(&g_threads.lock);
        return;
    }
    r.booted = 1;
    const sal_thread_func_t func = r.func;
    void* const arg = r.arg;
    t_spare = r.spare;
    const uint32_t delay = r.start_delay_us;
    cyg_mutex_unlock(&g_threads.lock);
    row_release release{static_cast<int>(row)};
    if (delay) sal_usleep(delay);
    func(arg);
}

// Called with the table locked; a monitor that could not be created is
// tried again by the next creation.
void monitor_start_locked() {
    thread_row& m = g_threads.rows[0];
    if (m.handle) return;
    if (!m.stack) m.stack = sal_alloc(SAL_MONITOR_STACK, "SAL_THREAD");
    if (!m.stack) return;
    cyg_thread_create(SAL_MONITOR_PRIO, monitor_main, 0, "monitor", m.stack, SAL_MONITOR_STACK, &m.handle,
                      &m.thread);
    cyg_thread_resume(m.handle);
}

void table_init() {
    cyg_mutex_init(&g_threads.lock);
    cyg_semaphore_init(&g_threads.monitor_sem, 0);
    for (int i = 1; i < SAL_THREAD_ROWS; ++i) {
        g_threads.rows[i].free = 1;
        g_threads.rows[i].handle = 0;
    }
    g_threads.rows[0].free = 0;
}

}  // namespace

int sal_thread_priority_for_name(const char* name) {
    if (name && (std::strcmp(name, "bcmDPC") == 0 || std::strncmp(name, "bcmRX", 5) == 0 ||
                 std::strncmp(name, "bcmTX", 5) == 0))
        return SAL_THREAD_PRIO_FAST;
    return SAL_THREAD_PRIO_DEFAULT;
}

sal_thread_t sal_thread_create(const char* name, int stack_size, int priority, sal_thread_func_t func, void* arg) {
    (void)priority;
    std::call_once(g_table_once, table_init);
    if (!func || stack_size < 0) return SAL_THREAD_ERROR;

    cyg_mutex_lock(&g_threads.lock);
    monitor_start_locked();
    int row = 0;
    int free_rows = 0;
    for (int i = 1; i < SAL_THREAD_ROWS; ++i) {
        if (!g_threads.rows[i].free) continue;
        ++free_rows;
        if (row == 0) row = i;
    }
    // The caller's spare rows stay free for others.
    if (row == 0 || free_rows - 1 < t_spare) {
        cyg_mutex_unlock(&g_threads.lock);
        if (plat_start_needs_threads()) plat_start_failed(name);
        return SAL_THREAD_ERROR;
    }
    thread_row& r = g_threads.rows[row];
    r.func = func;
    r.arg = arg;
    r.free = 0;
    r.spare = t_spare;
    r.start_delay_us = name && g_delay_name[0] && std::strcmp(name, g_delay_name) == 0 ? g_delay_us : 0;
    r.stack = sal_alloc(static_cast<size_t>(stack_size ? stack_size : 1), "SAL_THREAD");
    if (r.stack)
        cyg_thread_create(static_cast<cyg_addrword_t>(sal_thread_priority_for_name(name)), thread_boot,
                          static_cast<cyg_addrword_t>(row), name ? name : "", r.stack,
                          static_cast<cyg_ucount32>(stack_size), &r.handle, &r.thread);
    const cyg_handle_t h = r.handle;
    // No stack, or the host refused the thread: the row is free again.
    if (!h) free_row_locked(r);
    cyg_mutex_unlock(&g_threads.lock);
    if (!h) {
        // Out of stack (a refused thread has ended a start already).
        if (plat_start_needs_threads()) plat_start_failed(name);
        return SAL_THREAD_ERROR;
    }
    cyg_thread_resume(h);
    return h;
}

int sal_thread_destroy(sal_thread_t thread) {
    if (thread == sal_thread_self()) sal_thread_exit(0);
    std::call_once(g_table_once, table_init);
    // Host threads cannot be killed from outside: the kernel ends the thread
    // at its next delay or yield, and it frees its row then; one that has
    // not begun frees nothing, so its row goes back here. Killed under the
    // table lock, so the thread cannot end and its record be deleted
    // meanwhile; a thread that has already ended (no row) is left alone.
    cyg_mutex_lock(&g_threads.lock);
    if (const int i = row_of_locked(thread)) {
        cyg_thread_kill(thread);
        if (!g_threads.rows[i].booted) release_row_locked(g_threads.rows[i]);
    }
    cyg_mutex_unlock(&g_threads.lock);
    wake_monitor();
    return 0;
}

void sal_thread_exit(int code) {
    (void)code;
    // The layer's threads free their rows and wake the monitor as they
    // unwind (thread_boot); a kernel thread made elsewhere ("cpuload") has
    // no row and leaves the monitor asleep.
    cyg_thread_exit();
}

void sal_thread_start_delay_set(const char* name, uint32_t usec) {
    std::call_once(g_table_once, table_init);
    cyg_mutex_lock(&g_threads.lock);
    std::snprintf(g_delay_name, sizeof g_delay_name, "%s", name ? name : "");
    g_delay_us = usec;
    cyg_mutex_unlock(&g_threads.lock);
}

void sal_thread_spare_set(int rows) { t_spare = rows < 0 ? 0 : rows > SAL_THREAD_MAX ? SAL_THREAD_MAX : rows; }
int sal_thread_spare_get() { return t_spare; }

sal_thread_t sal_thread_self() { return cyg_thread_self(); }
void sal_thread_yield() { cyg_thread_yield(); }
void sal_thread_main_set(sal_thread_t thread) { g_main_thread = thread; }
sal_thread_t sal_thread_main_get() { return g_main_thread; }

char* sal_thread_name(sal_thread_t thread, char* buf, int len) {
    if (!buf || len <= 0) return nullptr;
    buf[0] = 0;
    cyg_handle_t h = 0;
    cyg_uint16 id = 0;
    while (cyg_thread_get_next(&h, &id)) {
        if (h != thread) continue;
        cyg_thread_info info{};
        if (!cyg_thread_get_info(h, id, &info) || !info.name || !info.name[0]) return nullptr;
        std::snprintf(buf, static_cast<size_t>(len), "%s", info.name);
        return buf;
    }
    return nullptr;
}
