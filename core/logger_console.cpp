// The console logger: one line per message on the serial console.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/sal_appl.h"
#include "core/loggers.h"

namespace {


// Prints each message as one line on stdout and keeps nothing, so the read, info and clear entries
// of the function table are stubs. The functions are reached through CONSOLE_OPS, which
// console_logger_create copies into each new object together with a private copy of the prefix.
const char* c_name(logger*) { return "CONSOLE"; }
uint32_t c_caps(logger*) { return 0; }
void c_set_mask(uint32_t mask, logger* l) {
    l->mask = mask;
    if (impl_of<console_logger>(l)->hook) impl_of<console_logger>(l)->hook();
}
uint32_t c_get_mask(logger* l) { return l->mask; }
void c_clear(logger*) {}
int c_info(uint32_t* first, logger*) {
    if (first) *first = 0;
    return 0;
}
int c_read(log_record*, char*, int, logger*) { return 0; }
void c_set_hook(log_mask_hook_t hook, logger* l) { impl_of<console_logger>(l)->hook = hook; }

void c_write(int level, uint32_t module, uint32_t time, const char* text, logger* l) {
    if (!text) return;
    // Log lines always go to the serial console, also from a session thread.
    const logger_hooks& h = logger_hooks_get();
    // A value of 0 or more is a redirection of the console to a socket. It is lifted for the print
    // and put back at the end, so a return added in between would lose it.
    int redirected = h.console_socket_get ? h.console_socket_get() : -1;
    if (redirected >= 0 && h.console_socket_clear) h.console_socket_clear();
    time_t t = time_t(time);
    struct tm tm {};
    localtime_r(&t, &tm);
    size_t n = std::strlen(text);
    // Holding stdout's lock from the line start to the flush keeps other threads' output out of
    // the line. The lock is recursive, so printf can take it again.
    flockfile(stdout);
    sal_console_line_start();
    std::printf("%s%s %d/%d %d:%d:%d %s: %s%s", impl_of<console_logger>(l)->prefix ? impl_of<console_logger>(l)->prefix : "", log_level_name(level),
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, log_module_name(module), text,
                (n == 0 || text[n - 1] != '\n') ? "\n" : "");
    std::fflush(stdout);
    funlockfile(stdout);
    if (redirected >= 0 && h.console_socket_set) h.console_socket_set(redirected);
}

constexpr logger CONSOLE_OPS = {c_name, c_caps, c_set_mask, c_get_mask, c_write, c_clear, c_info, c_read,
                                c_set_hook, 0};

}  // namespace

console_logger* console_logger_create(const char* prefix) {
    auto* l = static_cast<console_logger*>(sal_alloc(sizeof(console_logger), "CONSLOG"));
    if (!l) return nullptr;
    *l = console_logger{CONSOLE_OPS, nullptr, nullptr};
    if (prefix) {
        l->prefix = sal_strdup(prefix);
        // A failed copy gives the object back too, so the caller gets a complete logger or null.
        if (!l->prefix) {
            sal_free(l);
            return nullptr;
        }
    }
    return l;
}

void console_logger_destroy(console_logger* l) {
    if (!l) return;
    sal_free(l->prefix);
    sal_free(l);
}
