// The real-time kernel's C API, as the firmware calls it, over host threads.
// Threads are host threads; priorities are kept for display only.
#pragma once
#include <cstddef>
#include <cstdint>

typedef uintptr_t cyg_handle_t;
typedef uintptr_t cyg_addrword_t;
typedef uint64_t cyg_tick_count_t;
typedef uint32_t cyg_ucount32;
typedef uint16_t cyg_uint16;
typedef int cyg_bool_t;
typedef int cyg_priority_t;
typedef uint32_t cyg_vector_t;
typedef uint32_t cyg_uint32;
typedef uint32_t cyg_flag_value_t;
typedef uint8_t cyg_flag_mode_t;

struct plat_thread;
struct plat_mutex;
struct plat_cond;
struct plat_sem;
struct plat_flag;
struct plat_mbox;
struct plat_alarm;
struct plat_intr;

// Kernel objects are records the caller owns, as on the target; each holds
// the host implementation behind one pointer.
struct cyg_thread { plat_thread* impl = nullptr; };
struct cyg_mutex_t { plat_mutex* impl = nullptr; };
struct cyg_cond_t { plat_cond* impl = nullptr; };
struct cyg_sem_t { plat_sem* impl = nullptr; };
struct cyg_flag_t { plat_flag* impl = nullptr; };
struct cyg_mbox { plat_mbox* impl = nullptr; };
struct cyg_alarm { plat_alarm* impl = nullptr; };
struct cyg_interrupt { plat_intr* impl = nullptr; };
struct cyg_counter { int unused = 0; };

typedef void cyg_thread_entry_t(cyg_addrword_t);
typedef void cyg_alarm_t(cyg_handle_t alarm, cyg_addrword_t data);
typedef cyg_uint32 cyg_ISR_t(cyg_vector_t vector, cyg_addrword_t data);
typedef void cyg_DSR_t(cyg_vector_t vector, cyg_ucount32 count, cyg_addrword_t data);

enum : cyg_uint32 { CYG_ISR_HANDLED = 1, CYG_ISR_CALL_DSR = 2 };
enum : cyg_flag_mode_t {
    CYG_FLAG_WAITMODE_AND = 0,
    CYG_FLAG_WAITMODE_OR = 2,
    CYG_FLAG_WAITMODE_CLR = 1,
};
constexpr int CYGNUM_KERNEL_THREADS_DATA_MAX = 8;
constexpr int CYGNUM_KERNEL_SYNCH_MBOX_QUEUE_SIZE = 10;
constexpr int CYGNUM_HAL_ISR_COUNT = 64;

// Threads. A new thread is suspended until cyg_thread_resume. A thread
// that cannot be created leaves *handle (and thread->impl) 0; every thread
// call takes a handle of 0 as no thread.
void cyg_thread_create(cyg_addrword_t sched_info, cyg_thread_entry_t* entry, cyg_addrword_t entry_data,
                       const char* name, void* stack_base, cyg_ucount32 stack_size,
                       cyg_handle_t* handle, cyg_thread* thread);
void cyg_thread_resume(cyg_handle_t thread);
void cyg_thread_suspend(cyg_handle_t thread);
[[noreturn]] void cyg_thread_exit();
cyg_bool_t cyg_thread_delete(cyg_handle_t thread);  // false while it still runs
// Ends another thread. A host thread cannot be stopped from outside, so the
// thread ends at its next cyg_thread_delay or cyg_thread_yield (at once when
// it has not started yet).
void cyg_thread_kill(cyg_handle_t thread);
cyg_handle_t cyg_thread_self();
void cyg_thread_delay(cyg_tick_count_t delay);
void cyg_thread_yield();
cyg_priority_t cyg_thread_get_priority(cyg_handle_t thread);
void cyg_thread_set_priority(cyg_handle_t thread, cyg_priority_t priority);
cyg_ucount32 cyg_thread_new_data_index();
void cyg_thread_free_data_index(cyg_ucount32 index);
cyg_addrword_t cyg_thread_get_data(cyg_ucount32 index);
void cyg_thread_set_data(cyg_ucount32 index, cyg_addrword_t data);

enum : cyg_uint16 { CYG_THREAD_RUNNING = 0, CYG_THREAD_SLEEPING = 1, CYG_THREAD_SUSPENDED = 4, CYG_THREAD_EXITED = 16 };
struct cyg_thread_info {
    cyg_handle_t handle;
    cyg_uint16 id;
    cyg_uint32 state;
    const char* name;
    cyg_priority_t set_pri;
    cyg_priority_t cur_pri;
    cyg_addrword_t stack_base;
    cyg_uint32 stack_size;
    cyg_uint32 stack_used;
};
cyg_uint16 cyg_thread_get_id(cyg_handle_t thread);
// Walks all threads: start with *thread = 0; answers false after the last.
cyg_bool_t cyg_thread_get_next(cyg_handle_t* thread, cyg_uint16* id);
cyg_bool_t cyg_thread_get_info(cyg_handle_t thread, cyg_uint16 id, cyg_thread_info* info);
// Names the calling host thread (first 15 characters) so that top -H and
// ps -L show it; kernel threads get their name this way when they start.
void plat_name_this_thread(const char* name);
// Test setting: the next `count` creations of threads named `name` fail as
// the host's refusal would.
void plat_thread_create_fail_set(const char* name, unsigned count);
// While on for the calling thread (the start: main until the firmware's
// entry returns, "Main App" until its start-up is done), a thread the host
// refuses to that thread ends the process through plat_start_failed: a
// start without a thread it needs would leave a board that answers
// nothing, or trip an assertion later. Threads made for peers (a telnet
// client) are made by other threads and stay refusable.
void plat_start_needs_threads(bool on);
// Whether the calling thread's start needs every thread it asks for (a
// layer above that refuses a thread itself, out of rows or stack, ends the
// start through plat_start_failed too).
bool plat_start_needs_threads();
// Name of a thread (for console prefixes and thread tables).
const char* cyg_thread_get_name(cyg_handle_t thread);

// Mutexes (not recursive; the abstraction layer adds recursion).
void cyg_mutex_init(cyg_mutex_t* mutex);
void cyg_mutex_destroy(cyg_mutex_t* mutex);
cyg_bool_t cyg_mutex_lock(cyg_mutex_t* mutex);
cyg_bool_t cyg_mutex_trylock(cyg_mutex_t* mutex);
void cyg_mutex_unlock(cyg_mutex_t* mutex);

// Condition variables bound to a mutex.
void cyg_cond_init(cyg_cond_t* cond, cyg_mutex_t* mutex);
void cyg_cond_destroy(cyg_cond_t* cond);
cyg_bool_t cyg_cond_wait(cyg_cond_t* cond);
cyg_bool_t cyg_cond_timed_wait(cyg_cond_t* cond, cyg_tick_count_t abstime);
void cyg_cond_signal(cyg_cond_t* cond);
void cyg_cond_broadcast(cyg_cond_t* cond);

// Counting semaphores; timed waits take an absolute tick.
void cyg_semaphore_init(cyg_sem_t* sem, cyg_ucount32 val);
void cyg_semaphore_destroy(cyg_sem_t* sem);
cyg_bool_t cyg_semaphore_wait(cyg_sem_t* sem);
cyg_bool_t cyg_semaphore_timed_wait(cyg_sem_t* sem, cyg_tick_count_t abstime);
cyg_bool_t cyg_semaphore_trywait(cyg_sem_t* sem);
void cyg_semaphore_post(cyg_sem_t* sem);
void cyg_semaphore_peek(cyg_sem_t* sem, int* val);

// Event flags. A wait answers the flag value that satisfied it, 0 on time-out.
void cyg_flag_init(cyg_flag_t* flag);
void cyg_flag_destroy(cyg_flag_t* flag);
void cyg_flag_setbits(cyg_flag_t* flag, cyg_flag_value_t value);
void cyg_flag_maskbits(cyg_flag_t* flag, cyg_flag_value_t value);
cyg_flag_value_t cyg_flag_wait(cyg_flag_t* flag, cyg_flag_value_t pattern, cyg_flag_mode_t mode);
cyg_flag_value_t cyg_flag_timed_wait(cyg_flag_t* flag, cyg_flag_value_t pattern, cyg_flag_mode_t mode,
                                     cyg_tick_count_t abstime);
cyg_flag_value_t cyg_flag_poll(cyg_flag_t* flag, cyg_flag_value_t pattern, cyg_flag_mode_t mode);
cyg_flag_value_t cyg_flag_peek(cyg_flag_t* flag);

// Mailboxes of CYGNUM_KERNEL_SYNCH_MBOX_QUEUE_SIZE pointers.
void cyg_mbox_create(cyg_handle_t* handle, cyg_mbox* mbox);
void cyg_mbox_delete(cyg_handle_t mbox);
void* cyg_mbox_get(cyg_handle_t mbox);
void* cyg_mbox_timed_get(cyg_handle_t mbox, cyg_tick_count_t abstime);
void* cyg_mbox_tryget(cyg_handle_t mbox);
cyg_bool_t cyg_mbox_put(cyg_handle_t mbox, void* item);
cyg_bool_t cyg_mbox_timed_put(cyg_handle_t mbox, void* item, cyg_tick_count_t abstime);
cyg_bool_t cyg_mbox_tryput(cyg_handle_t mbox, void* item);
int cyg_mbox_peek(cyg_handle_t mbox);

// Real-time clock (10 ms ticks), its counter and alarms. Alarm functions run
// on the clock thread with the scheduler locked, as in DSR context.
cyg_handle_t cyg_real_time_clock();
void cyg_clock_to_counter(cyg_handle_t clock, cyg_handle_t* counter);
cyg_tick_count_t cyg_counter_current_value(cyg_handle_t counter);
cyg_tick_count_t cyg_current_time();
void cyg_alarm_create(cyg_handle_t counter, cyg_alarm_t* alarmfn, cyg_addrword_t data, cyg_handle_t* handle,
                      cyg_alarm* alarm);
void cyg_alarm_delete(cyg_handle_t alarm);
void cyg_alarm_initialize(cyg_handle_t alarm, cyg_tick_count_t trigger, cyg_tick_count_t interval);
void cyg_alarm_enable(cyg_handle_t alarm);
void cyg_alarm_disable(cyg_handle_t alarm);

// Scheduler lock: excludes DSRs and alarm functions (recursive).
void cyg_scheduler_lock();
void cyg_scheduler_unlock();

// Interrupt objects. ISRs run on the interrupt thread with interrupts
// "disabled" (cyg_interrupt_disable excludes them); DSRs follow with the
// scheduler locked. A masked vector stays pending until unmasked.
void cyg_interrupt_create(cyg_vector_t vector, cyg_priority_t priority, cyg_addrword_t data, cyg_ISR_t* isr,
                          cyg_DSR_t* dsr, cyg_handle_t* handle, cyg_interrupt* intr);
void cyg_interrupt_delete(cyg_handle_t interrupt);
void cyg_interrupt_attach(cyg_handle_t interrupt);
void cyg_interrupt_detach(cyg_handle_t interrupt);
void cyg_interrupt_mask(cyg_vector_t vector);
void cyg_interrupt_unmask(cyg_vector_t vector);
void cyg_interrupt_acknowledge(cyg_vector_t vector);
void cyg_interrupt_disable();
void cyg_interrupt_enable();

// Board side: a device raises an interrupt line. An edge is latched until
// delivered; a level stays asserted until lowered.
void plat_irq_raise(cyg_vector_t vector);
void plat_irq_set_level(cyg_vector_t vector, bool asserted);
