// Threads of the abstraction layer: a 31-row table over kernel threads and
// the "monitor" thread that reaps the rows of exited threads.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/sal.h"

namespace {

struct thread_row {
    sal_thread_func_t func = nullptr;
    void* arg = nullptr;
    int free = 1;
    int spare = 0;  // the creator's spare count, handed to the new thread
    uint32_t start_delay_us = 0;  // sal_thread_start_delay_set
    cyg_handle_t handle = 0;
    void* stack = nullptr;
    cyg_thread thread{};
};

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

// The row (1..) of the layer's thread `h`, or 0 when it has none; called
// with the table locked.
int row_of_locked(cyg_handle_t h) {
    for (int i = 1; i < SAL_THREAD_ROWS; ++i)
        if (!g_threads.rows[i].free && g_threads.rows[i].handle == h) return i;
    return 0;
}

// Frees the row of an exited thread; answers whether the handle was ours.
bool reap_row(cyg_handle_t h) {
    cyg_mutex_lock(&g_threads.lock);
    const int i = row_of_locked(h);
    if (i) {
        thread_row& r = g_threads.rows[i];
        // The kernel joins the host thread before the row can be reused.
        while (!cyg_thread_delete(h)) cyg_thread_yield();
        r.handle = 0;
        sal_free(r.stack);
        r.stack = nullptr;
        r.func = nullptr;
        r.arg = nullptr;
        r.free = 1;
    }
    cyg_mutex_unlock(&g_threads.lock);
    return i != 0;
}

// Walks the kernel's threads once; answers how many rows it freed.
int reap_exited() {
    int reaped = 0;
    cyg_handle_t h = 0;
    cyg_uint16 id = 0;
    cyg_handle_t exited[SAL_THREAD_ROWS];
    int n = 0;
    while (cyg_thread_get_next(&h, &id)) {
        cyg_thread_info info{};
        if (!cyg_thread_get_info(h, id, &info)) continue;
        if (info.state == CYG_THREAD_EXITED && n < SAL_THREAD_ROWS) exited[n++] = h;
    }
    // Only the layer's own threads are deleted here: a kernel thread made
    // elsewhere belongs to its creator, and deleting it would free a record
    // that the creator still holds.
    for (int i = 0; i < n; ++i)
        if (reap_row(exited[i])) ++reaped;
    return reaped;
}

void monitor_main(cyg_addrword_t) {
    for (;;) {
        cyg_semaphore_wait(&g_threads.monitor_sem);
        int reaped = 0;
        while (reaped == 0) {
            sal_usleep(static_cast<uint32_t>(kMonitorPauseUs));
            reaped = reap_exited();
        }
    }
}

void thread_boot(cyg_addrword_t row) {
    sal_thread_func_t func;
    void* arg;
    cyg_mutex_lock(&g_threads.lock);
    func = g_threads.rows[row].func;
    arg = g_threads.rows[row].arg;
    t_spare = g_threads.rows[row].spare;
    const uint32_t delay = g_threads.rows[row].start_delay_us;
    cyg_mutex_unlock(&g_threads.lock);
    if (delay) sal_usleep(delay);
    func(arg);
}

void table_init() {
    cyg_mutex_init(&g_threads.lock);
    cyg_semaphore_init(&g_threads.monitor_sem, 0);
    for (int i = 1; i < SAL_THREAD_ROWS; ++i) {
        g_threads.rows[i].free = 1;
        g_threads.rows[i].handle = 0;
    }
    thread_row& m = g_threads.rows[0];
    m.free = 0;
    m.stack = sal_alloc(SAL_MONITOR_STACK, "SAL_THREAD");
    cyg_thread_create(SAL_MONITOR_PRIO, monitor_main, 0, "monitor", m.stack, SAL_MONITOR_STACK, &m.handle,
                      &m.thread);
    cyg_thread_resume(m.handle);
}

void wake_monitor() { cyg_semaphore_post(&g_threads.monitor_sem); }

bool own_row(cyg_handle_t h) {
    cyg_mutex_lock(&g_threads.lock);
    const bool ours = row_of_locked(h) != 0;
    cyg_mutex_unlock(&g_threads.lock);
    return ours;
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
        return SAL_THREAD_ERROR;
    }
    thread_row& r = g_threads.rows[row];
    r.func = func;
    r.arg = arg;
    r.free = 0;
    r.spare = t_spare;
    r.start_delay_us = name && g_delay_name[0] && std::strcmp(name, g_delay_name) == 0 ? g_delay_us : 0;
    r.stack = sal_alloc(static_cast<size_t>(stack_size ? stack_size : 1), "SAL_THREAD");
    if (!r.stack) {
        r.free = 1;
        r.func = nullptr;
        r.arg = nullptr;
        cyg_mutex_unlock(&g_threads.lock);
        return SAL_THREAD_ERROR;
    }
    cyg_thread_create(static_cast<cyg_addrword_t>(sal_thread_priority_for_name(name)), thread_boot,
                      static_cast<cyg_addrword_t>(row), name ? name : "", r.stack,
                      static_cast<cyg_ucount32>(stack_size), &r.handle, &r.thread);
    cyg_handle_t h = r.handle;
    cyg_mutex_unlock(&g_threads.lock);
    cyg_thread_resume(h);
    return h;
}

int sal_thread_destroy(sal_thread_t thread) {
    if (thread == sal_thread_self()) sal_thread_exit(0);
    // Host threads cannot be killed from outside: the kernel ends the thread
    // at its next delay or yield, and the monitor reaps its row then.
    cyg_thread_kill(thread);
    wake_monitor();
    return 0;
}

void sal_thread_exit(int code) {
    (void)code;
    std::call_once(g_table_once, table_init);
    // The monitor polls until it has reaped a row; a kernel thread made
    // elsewhere ("cpuload") has none, and waking it for one kept it polling
    // for ever.
    if (own_row(cyg_thread_self())) wake_monitor();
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
