/*
 * Keeps one handler and its data word for each exception number and dispatches raised exceptions
 * to them. A raise goes to the handler set for its number, else to the board's hook, and aborts if
 * neither takes over.
 */
#include "platform/exception.h"

#include <cstdlib>
#include <mutex>

namespace {
constexpr int kMaxExceptionCode = 32;
struct HandlerEntry {
    cyg_exception_handler_t* fn = nullptr;
    cyg_addrword_t data = 0;
};
std::mutex g_handlers_mu;
HandlerEntry g_handlers[kMaxExceptionCode];
}  // namespace

void cyg_exception_set_handler(cyg_code_t n, cyg_exception_handler_t* fn, cyg_addrword_t data,
                               cyg_exception_handler_t** old_fn, cyg_addrword_t* old_data) {
    if (n < 0 || n >= kMaxExceptionCode) return;
    std::lock_guard<std::mutex> g(g_handlers_mu);
    if (old_fn) *old_fn = g_handlers[n].fn;
    if (old_data) *old_data = g_handlers[n].data;
    g_handlers[n].fn = fn;
    g_handlers[n].data = data;
}

void cyg_exception_clear_handler(cyg_code_t n) { cyg_exception_set_handler(n, nullptr, 0, nullptr, nullptr); }

void plat_raise_exception(int code, uint32_t vaddr) {
    HandlerEntry e;
    if (code >= 0 && code < kMaxExceptionCode) {
        std::lock_guard<std::mutex> g(g_handlers_mu);
        // Copied so that the handler runs without the lock; it may then set or clear handlers
        // itself.
        e = g_handlers[code];
    }
    // The code sits in the cause register from bit 2 up: code 7 gives 28.
    plat_saved_regs regs{vaddr, static_cast<uint32_t>(code) << 2, vaddr, 0};
    if (e.fn) {
        e.fn(e.data, code, reinterpret_cast<cyg_addrword_t>(&regs));
        return;
    }
    if (plat_exception_hook_t hook = plat_exception_hook()) hook(code, regs.pc, regs.cause, regs.badvr);
    // No handler, or the hook came back: nothing sane can follow.
    std::abort();
}
