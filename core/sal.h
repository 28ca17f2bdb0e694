// The abstraction layer: the only road from the application and the switch
// SDK layers to the real-time kernel (threads, mutexes, semaphores, the
// interrupt lock, sleeps and delays, time, memory, assertions) plus a small
// C-library kit with the layer's own formatter.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/kernel.h"

// ---------------------------------------------------------------- threads

// The kernel's thread handle; all ones means "no thread".
typedef cyg_handle_t sal_thread_t;
#define SAL_THREAD_ERROR (static_cast<sal_thread_t>(~static_cast<uintptr_t>(0)))

// Row 0 is the "monitor". The system's own threads take some 20 rows; the
// rest serve the connections waiting at telnet's and SSH's logins (a thread
// each), the sessions and what they start, with room for the threads of
// connections that gave way and are still ending.
constexpr int SAL_THREAD_ROWS = 48;
constexpr int SAL_THREAD_MAX = SAL_THREAD_ROWS - 1;
constexpr int SAL_THREAD_PRIO_FAST = 7;    // "bcmDPC", "bcmRX*", "bcmTX*"
constexpr int SAL_THREAD_PRIO_DEFAULT = 8;
constexpr int SAL_MONITOR_PRIO = 3;
constexpr uint32_t SAL_MONITOR_STACK = 1024;

typedef void (*sal_thread_func_t)(void* arg);

// The requested priority is ignored: the kernel priority follows the name.
// Fails while taking a row would leave fewer rows free than the calling
// thread's spare count (sal_thread_spare_set).
sal_thread_t sal_thread_create(const char* name, int stack_size, int priority, sal_thread_func_t func, void* arg);
// The rows that the threads the calling thread creates must leave free; a
// new thread starts with its creator's count (0 for threads made outside
// the layer). Threads that serve outside peers set it, so neither they nor
// the threads they start can take the rows that the serial console and a
// login need.
void sal_thread_spare_set(int rows);
int sal_thread_spare_get();
// Fault injection: threads named `name` made from now on wait `usec` of
// board time before they run, as on a loaded host (null or 0: none).
void sal_thread_start_delay_set(const char* name, uint32_t usec);
int sal_thread_destroy(sal_thread_t thread);
[[noreturn]] void sal_thread_exit(int code);
sal_thread_t sal_thread_self();
void sal_thread_yield();
void sal_thread_main_set(sal_thread_t thread);
sal_thread_t sal_thread_main_get();
char* sal_thread_name(sal_thread_t thread, char* buf, int len);
// Kernel priority the layer gives a thread of this name.
int sal_thread_priority_for_name(const char* name);

// ---------------------------------------------------------------- mutexes

constexpr int sal_mutex_FOREVER = -1;
constexpr int sal_mutex_NOWAIT = 0;
constexpr int sal_sem_FOREVER = -1;
constexpr int sal_sem_BINARY = 1;
constexpr int sal_sem_COUNTING = 0;

struct sal_mutex_s;
typedef sal_mutex_s* sal_mutex_t;
struct sal_sem_s;
typedef sal_sem_s* sal_sem_t;

sal_mutex_t sal_mutex_create(const char* name);
void sal_mutex_destroy(sal_mutex_t m);
int sal_mutex_take(sal_mutex_t m, int usec);  // 0, or -1 on time-out
int sal_mutex_give(sal_mutex_t m);

// Lock guard over a sal_mutex for C++ callers.
class sal_mutex_guard {
public:
    explicit sal_mutex_guard(sal_mutex_t m) : m_(m) { sal_mutex_take(m_, sal_mutex_FOREVER); }
    ~sal_mutex_guard() { sal_mutex_give(m_); }
    sal_mutex_guard(const sal_mutex_guard&) = delete;
    sal_mutex_guard& operator=(const sal_mutex_guard&) = delete;

private:
    sal_mutex_t m_;
};

// ---------------------------------------------------------------- semaphores

// The layer's own names for its handles.
typedef sal_thread_t sal_thread;
typedef sal_mutex_t sal_mutex;
typedef sal_sem_t sal_sem;

sal_sem_t sal_sem_create(const char* name, int binary, int initial_count);
void sal_sem_destroy(sal_sem_t s);
int sal_sem_take(sal_sem_t s, int usec);  // 0, or -1 on time-out
// Takes with a deadline in kernel ticks rather than a time-out, so that a
// waiter whose deadline is fixed does not drift when it starts late.
int sal_sem_take_until(sal_sem_t s, uint64_t tick);
int sal_sem_give(sal_sem_t s);

// ---------------------------------------------------------------- interrupt lock

// Pairs nest; code between them must not block.
int sal_splhi();
int sal_spl(int level);
int sal_int_locked();
int sal_int_context();

// ---------------------------------------------------------------- time

constexpr uint32_t SAL_USECS_PER_TICK = 10000;
uint64_t sal_usecs_to_ticks(uint64_t usec);
void sal_sleep(int sec);
void sal_usleep(uint32_t usec);
void sal_udelay(uint32_t usec);
uint32_t sal_time();          // seconds of the system (calendar) clock
uint32_t sal_time_usecs();    // wraps; compare by signed difference
double sal_time_double();

// ---------------------------------------------------------------- memory, assertions

void* sal_alloc(size_t size, const char* tag);
void sal_free(void* p);
// Memory that devices reach by DMA, cache written back and invalidated.
void* sal_dma_alloc(size_t size, const char* tag);
void sal_dma_free(void* p);

typedef void (*sal_assert_func_t)(const char* expr, const char* file, int line);
void _sal_assert(const char* expr, const char* file, int line);
void sal_assert_set(sal_assert_func_t hook);  // null restores the default
#define sal_assert(expr) ((expr) ? (void)0 : _sal_assert(#expr, __FILE__, __LINE__))

// The layer's own consistency checks: print "User assertion failed" with
// the file's base name and stop the system.
[[noreturn]] void sal_user_assert_fail(const char* expr, const char* file, int line);
#define SAL_CHECK(expr) ((expr) ? (void)0 : sal_user_assert_fail(#expr, __FILE__, __LINE__))

// ---------------------------------------------------------------- start-up

void sal_core_init();
uint32_t sal_boot_flags_get();
const char* sal_boot_script_get();

// ---------------------------------------------------------------- C-library kit

char* sal_strdup(const char* s);
int sal_memcmp(const void* a, const void* b, size_t n);
int32_t sal_ctoi(const char* s, const char** end);
char* sal_itoa(char* buf, uint32_t value, int base, int caps, int prec);

// The layer's formatter. "%n" consumes its argument and writes nothing.
// Returns the length of the whole output, also what did not fit.
int sal_vsnprintf(char* buf, size_t size, const char* fmt, va_list ap);
int sal_snprintf(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
int sal_vsprintf(char* buf, const char* fmt, va_list ap);
int sal_sprintf(char* buf, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
