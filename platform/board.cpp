/*
 * Turns host fault signals into MIPS exception codes for a hook, and holds the process-wide
 * handlers that the rest of the program registers and calls. Registration and call are separate:
 * setters store plain function pointers, and the matching call does nothing while its pointer is
 * null. Power-off ties these together, running the reset hooks, then the handler, then a plain
 * process exit.
 */
#include "platform/board.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <vector>
#include <pthread.h>
#include <unistd.h>

namespace {
volatile plat_exception_hook_t g_hook = nullptr;
int g_port_offset = 0;

void on_signal(int sig, siginfo_t* info, void*) {
    int code = PLAT_EXC_TLBL;
    switch (sig) {
        case SIGBUS: code = PLAT_EXC_DBE; break;
        case SIGILL: code = PLAT_EXC_RI; break;
        case SIGFPE: code = PLAT_EXC_FPE; break;
        default: break;
    }
    // The host address is cut to its low 32 bits and serves as both epc and vaddr. The cause holds
    // the code from bit 2 up, so SIGBUS (7) gives 0x1c.
    auto vaddr = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr));
    if (g_hook) g_hook(code, vaddr, static_cast<uint32_t>(code) << 2, vaddr);
    // No hook, or it returned: nothing sane can follow.
    signal(SIGABRT, SIG_DFL);
    abort();
}
}  // namespace

void plat_set_exception_hook(plat_exception_hook_t hook) { g_hook = hook; }
plat_exception_hook_t plat_exception_hook() { return g_hook; }

void plat_install_exception_signals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_signal;
    // SA_NODEFER leaves the signal unblocked while the handler runs, so a second fault inside the
    // hook enters on_signal again.
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(s, &sa, nullptr);
}

void plat_signals_first_start() {
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGPIPE}) signal(s, SIG_DFL);
    plat_signal_mask_clear();
}

void plat_signal_mask_clear() {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

void plat_fds_close_on_exec() { close_range(3, ~0U, CLOSE_RANGE_CLOEXEC); }

void plat_set_port_offset(int offset) { g_port_offset = offset; }
// With an offset of 8000, port 23 becomes 8023; the initial offset of 0 leaves ports unchanged.
int plat_listen_port(int port) { return port + g_port_offset; }

namespace {
std::mutex g_reset_mu;
std::vector<void (*)()>& reset_hooks() {
    static auto* v = new std::vector<void (*)()>;  // outlives detached threads at exit
    return *v;
}
}  // namespace

void plat_add_reset_hook(void (*fn)()) {
    std::lock_guard<std::mutex> g(g_reset_mu);
    // A hook registered twice is kept once, at its first position; hooks run in the order they
    // were added.
    for (auto f : reset_hooks())
        if (f == fn) return;
    reset_hooks().push_back(fn);
}

void plat_run_reset_hooks() {
    std::vector<void (*)()> hooks;
    {
        std::lock_guard<std::mutex> g(g_reset_mu);
        // Running from a copy keeps the mutex free, so a hook may register another without
        // deadlock; the new one waits for the next run.
        hooks = reset_hooks();
    }
    for (auto f : hooks) f();
}

namespace {
std::atomic<void (*)(void*)> g_sync_fn{nullptr};
std::atomic<void*> g_sync_ctx{nullptr};
std::atomic<void (*)(int)> g_power_off{nullptr};
std::atomic<void (*)()> g_settings_hold{nullptr};
std::atomic<void (*)()> g_restore_hold{nullptr};
}  // namespace

void plat_set_settings_hold(void (*fn)()) { g_settings_hold = fn; }

void plat_settings_hold() {
    if (auto fn = g_settings_hold.load()) fn();
}

void plat_set_restore_hold(void (*fn)()) { g_restore_hold = fn; }

void plat_restore_hold() {
    if (auto fn = g_restore_hold.load()) fn();
}

void plat_set_storage_sync(void (*fn)(void*), void* ctx) {
    g_sync_fn = nullptr;
    g_sync_ctx = ctx;
    g_sync_fn = fn;
}

void plat_storage_sync() {
    if (auto fn = g_sync_fn.load()) fn(g_sync_ctx.load());
}

void plat_set_power_off(void (*fn)(int)) { g_power_off = fn; }

void plat_leak_check() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
}

void plat_power_off(int status) {
    plat_run_reset_hooks();
    if (auto fn = g_power_off.load()) fn(status);
    // _exit does not flush stdio buffers, so pending output would be lost without these calls.
    std::fflush(stdout);
    std::fflush(stderr);
    plat_leak_check();
    _exit(status);
}

void plat_start_failed(const char* name) {
    std::fflush(stdout);
    std::fprintf(stderr, "switchfw: the start cannot create the thread \"%s\"\n", name ? name : "");
    plat_power_off(1);
}
