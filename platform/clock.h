// The firmware's time base. Every wait, sleep, alarm and time stamp reads this
// clock, never the host's, so tests can run it faster or step it by hand.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// Kernel clock: one tick every 10 ms of firmware time.
constexpr uint32_t PLAT_TICK_US = 10000;

uint64_t plat_ticks();             // ticks since the board started
uint64_t plat_time_us();           // microseconds since the board started

// Firmware time runs `scale` times faster than host time; 0 freezes it so
// that only plat_clock_advance() moves it (in-process tests).
void plat_clock_set_scale(double scale);
double plat_clock_scale();
void plat_clock_advance(uint64_t ticks);
void plat_clock_reset();           // back to tick 0 (a new board)
// A new board as if the process had already run `start_us` microseconds:
// the clock reads start_us and its host origin lies that far in the past,
// so long-running counters and host deadlines far from the origin are
// reached in seconds (tests; `switchfw` takes it from SWFW_CLOCK_START_US).
void plat_clock_start_at(uint64_t start_us);

// Calendar clock of the firmware's own (seconds since 1970); the host clock
// is never read or changed. It starts at 1 January 2007 00:00:00.
constexpr int64_t PLAT_CALENDAR_EPOCH = 1167609600;
int64_t plat_calendar_get();
void plat_calendar_set(int64_t seconds);

// Blocks on `cv` until pred() holds or the tick `deadline` has passed.
// Returns pred()'s final value. plat_clock_advance() and scale changes wake
// waiters early; a frozen clock, or one stepped or rescaled while threads
// waited, is also honoured by waits cut into slices, while a clock that only
// runs sleeps each wait for its whole length.
// A `worker` wait without a deadline (a thread fed a stream of work: a
// semaphore or flag wait for ever, the interrupt thread) first looks at
// pred() for a few microseconds when its last wait was answered just now.
bool plat_wait_until(std::unique_lock<std::mutex>& lk, std::condition_variable& cv,
                     uint64_t deadline, const std::function<bool()>& pred, bool worker = false);
// Same, waiting for ever.
void plat_wait(std::unique_lock<std::mutex>& lk, std::condition_variable& cv,
               const std::function<bool()>& pred);
// Waiting for ever, as a worker.
void plat_wait_for_work(std::unique_lock<std::mutex>& lk, std::condition_variable& cv,
                        const std::function<bool()>& pred);
// Threads blocked in plat_wait_until right now; tests wait for a thread to
// have fixed its deadline before they step the clock.
size_t plat_clock_waiters();
// The deadline of the calling thread's latest plat_wait_until (0: none since
// the last clear), so tests can tell how long a wait was meant to last
// without racing the clock steps.
uint64_t plat_clock_last_deadline();
void plat_clock_clear_last_deadline();
// Sleeps the calling thread until tick `deadline`.
void plat_sleep_until(uint64_t deadline);

// Called with the new tick count after every advance; the kernel runs its
// due alarms from here so stepped tests see them at once.
void plat_clock_on_advance(void (*fn)(uint64_t now));
