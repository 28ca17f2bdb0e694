// The TFTP transfers of the firmware and configuration pages run on a
// thread of their own, one at a time: a transfer may wait 25 s for a
// silent server, and "httpd" serves every user, so it must never wait for
// one. The status pages show the transfer that runs and then its result.
#include <atomic>

#include "core/sal.h"
#include "web/web_fwcfg.h"

namespace {

constexpr int WEB_TFTP_STACK = 65536;
constexpr int WEB_TFTP_PRIO = 127;

// The kind of the transfer that runs (WEB_TFTP_IDLE: none). Set by "httpd"
// when it starts one, cleared by the transfer's thread after the transfer
// has left its result, so a status page that sees no transfer sees the
// result.
std::atomic<int> g_tftp_kind{WEB_TFTP_IDLE};
std::atomic<long> g_tftp_bytes{0};

struct web_tftp_thread_arg {
    void (*run)(void*);
    void* argument;
};

void web_tftp_thread(void* arg) {
    auto* t = static_cast<web_tftp_thread_arg*>(arg);
    t->run(t->argument);
    sal_free(t);
    g_tftp_kind = WEB_TFTP_IDLE;
    sal_thread_exit(0);
}

void web_tftp_progress(void*, int bytes, int) { g_tftp_bytes = bytes; }

}  // namespace

const char* const WEB_TFTP_BUSY = "Another TFTP transfer is in progress; try again when it has ended.";
const char* const WEB_TFTP_NO_THREAD = "Cannot start the TFTP transfer: not enough resources!";
const char* const WEB_TFTP_WORKING = "The TFTP transfer is in progress, please wait...";

int web_tftp_start(int kind, void (*run)(void*), void* argument) {
    int idle = WEB_TFTP_IDLE;
    if (!run || !g_tftp_kind.compare_exchange_strong(idle, kind)) return 1;
    g_tftp_bytes = 0;
    auto* t = static_cast<web_tftp_thread_arg*>(sal_alloc(sizeof(web_tftp_thread_arg), "web_tftp"));
    if (t) *t = web_tftp_thread_arg{run, argument};
    if (!t || sal_thread_create("web_tftp", WEB_TFTP_STACK, WEB_TFTP_PRIO, web_tftp_thread, t) == SAL_THREAD_ERROR) {
        sal_free(t);
        g_tftp_kind = WEB_TFTP_IDLE;
        return -1;
    }
    return 0;
}

int web_tftp_running() { return g_tftp_kind.load(); }

long web_tftp_bytes() { return g_tftp_bytes.load(); }

tftp_report web_tftp_report() {
    tftp_report r{};
    r.progress = web_tftp_progress;
    return r;
}
