// Process-level services of the platform: CPU exceptions and the ports that
// network services listen on.
#pragma once
#include <cstdint>

// MIPS exception codes reported for host signals.
enum : int {
    PLAT_EXC_TLBL = 2,   // SIGSEGV
    PLAT_EXC_DBE = 7,    // SIGBUS
    PLAT_EXC_RI = 10,    // SIGILL
    PLAT_EXC_FPE = 15,   // SIGFPE
};

// The hook runs in the faulting thread's signal context and must not return
// (it resets the board). Without a hook the process aborts.
typedef void (*plat_exception_hook_t)(int code, uint32_t epc, uint32_t cause, uint32_t vaddr);
void plat_set_exception_hook(plat_exception_hook_t hook);
void plat_install_exception_signals();
plat_exception_hook_t plat_exception_hook();

// A restart execs the program again: a descriptor that survived it would
// keep its port from the new program (and fill up unread). Every descriptor
// is opened close-on-exec; this marks every one above standard error so, for
// libraries that open sockets without the flag (called right after them)
// and as the board's last step before the exec.
void plat_fds_close_on_exec();

// Every listening socket takes its port through here, so the host-mode
// offset applies in one place.
void plat_set_port_offset(int offset);
int plat_listen_port(int port);

// Work that must reach the devices before the board restarts (write-back of
// buffered flash sectors); the board runs these first on every reset.
void plat_add_reset_hook(void (*fn)());
void plat_run_reset_hooks();

// Makes what the storage devices have taken so far durable (the simulated
// flash's file reaches the disk). The flash driver calls it when an erase or
// a program is done, so flash writes reach storage in the order it made
// them. The board installs the handler; without one it does nothing.
void plat_set_storage_sync(void (*fn)(void* ctx), void* ctx);
void plat_storage_sync();

// Every start begins with the signals of a first start: an exec keeps the
// signal mask of the thread that ran it (the watchdog thread blocks the
// exception signals) and the signals ignored then (SIGPIPE). Called at the
// top of main: no signal blocked, the exception signals, SIGABRT and
// SIGPIPE at their default action (the start installs its own later).
void plat_signals_first_start();
// The calling thread's signal mask emptied: called right before an exec
// that starts the board again, so the new image begins with a clean mask.
void plat_signal_mask_clear();

// The board is switched off (the console's input ended): the reset hooks
// run, then the board's handler ends the process with `status`; without a
// handler the process exits with it.
void plat_set_power_off(void (*fn)(int status));
[[noreturn]] void plat_power_off(int status = 0);
// In a build with the leak checker (AddressSanitizer's), checks now for
// memory that nothing holds any more, as the checker does at exit(): the
// board's power-off and resets end by _exit or exec, which it never sees.
// A leak is reported on standard error and ends the process with the
// checker's failure status. Elsewhere it does nothing.
void plat_leak_check();
// The start cannot go on without the thread `name` the host refused: one
// line on standard error ("switchfw: the start cannot create the thread
// "NAME""), then the board is switched off with status 1.
[[noreturn]] void plat_start_failed(const char* name);

// A test's hold on the start-up: "Main App" calls plat_settings_hold right
// before it loads the saved settings, and a handler the board sets for
// tests only may keep it there, so that what answers in that window can be
// shown. Without a handler it returns at once.
void plat_set_settings_hold(void (*fn)());
void plat_settings_hold();
// The same for a configuration restore: it calls plat_restore_hold once it
// holds the settings, before its lines run.
void plat_set_restore_hold(void (*fn)());
void plat_restore_hold();
