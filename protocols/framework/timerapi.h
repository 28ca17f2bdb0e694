// Millisecond timers of the protocol engines: one delta list of running
// timers (each holds its distance from the one before it), a list of
// expired timers whose handlers are due, and the thread "timer_thread" that
// advances the list every 10 ms and runs the handlers one after another.
// The wp wrappers add one-shot and periodic timers on top.
#pragma once
#include <cstdint>

#include "protocols/framework/pdep_lock.h"

struct TimerApiRec;
typedef void (*FE_TimerHandler)(TimerApiRec* timer, void* arg);

enum : int32_t { TIMER_RUNNING = 0, TIMER_EXPIRED = 1, TIMER_IDLE = 2 };

struct TimerApiRec {
    uint32_t period;  // ms of the last start, at least 10
    uint32_t delta;   // active list: ms after the previous entry (the last tick for the head)
    void* argument;
    int32_t state;
    FE_TimerHandler handler;
    TimerApiRec* next;
    TimerApiRec* previous;
    // Kept under the expired-list lock: the handler is being called, and the
    // timer was deleted meanwhile (the timer thread frees it afterwards).
    uint8_t in_handler;
    uint8_t deleted;
    // The argument is the timer's own record (wp timers): it is freed with
    // the timer, never while the handler may still read it.
    uint8_t owns_argument;
};

constexpr uint32_t TIMER_MIN_MS = 10;
constexpr uint32_t TIMER_THREAD_STACK = 24576;
constexpr int TIMER_THREAD_PRIO = 5;

int FE_TimerApiInit();
TimerApiRec* FE_TimerCreate(FE_TimerHandler handler, void* argument);
void FE_TimerStart(TimerApiRec* timer, uint32_t ms);
void FE_TimerStop(TimerApiRec* timer);
void FE_TimerDelete(TimerApiRec* timer);
int FE_TimerIsRunning(TimerApiRec* timer);
int32_t FE_TimerGetRemaining(TimerApiRec* timer);
void* FE_TimerGetArg(TimerApiRec* timer);

// The thread's body, and one tick of E elapsed milliseconds (tests drive
// the tick directly on virtual time).
void FL_TimerThread(void*);
void FL_TimerTick(uint32_t elapsed_ms);

// The wp wrappers.
enum : int { WP_TIMER_ONESHOT = 1, WP_TIMER_PERIODIC = 2 };
typedef void (*wpTimerHandler)(void* arg, TimerApiRec* timer);
struct WpTimerRec {
    wpTimerHandler handler;
    void* argument;
    int32_t kind;
    uint32_t period;
};
// Time record of the wp calls: milliseconds, then two words written 0.
struct wpTime {
    uint32_t ms;
    uint32_t unused1;
    uint32_t unused2;
};

int wpTimerInit();
TimerApiRec* wpTimerCreate(int kind, wpTimerHandler handler);
int wpTimerSetTime(TimerApiRec* timer, const wpTime* time, int unused, void* argument);
int wpTimerGetTime(TimerApiRec* timer, wpTime* time);
int wpTimerCancel(TimerApiRec* timer, wpTime* time);
int wpTimerDelete(TimerApiRec* timer);

// Tests: stop the service (its thread ends) and forget its state, so the
// next initialisation starts afresh. Timers still held by callers are
// theirs to delete before.
void FE_TimerApiTerm();
