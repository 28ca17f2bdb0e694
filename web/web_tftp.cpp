// The TFTP transfers of the firmware and configuration pages run on a
// thread of their own, one at a time: a transfer may wait 25 s for a
// silent server, and "httpd" serves every user, so it must never wait for
// one. The status pages show the transfer that runs and then its result.
#include <atomic>
#include <cstdio>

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

sal_mutex_t web_tftp_result_lock() {
    static const sal_mutex_t m = sal_mutex_create("web_tftp_result");
    return m;
}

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

void web_tftp_result_set(web_tftp_result* slot, long bytes, const char* message) {
    sal_mutex_guard g(web_tftp_result_lock());
    slot->bytes = bytes;
    std::snprintf(slot->message, sizeof slot->message, "%s", message);
}

void web_tftp_status_tag(const uint16_t* args, tag_result* result, http_request* r, const web_tftp_result* slot,
                         int a, int b, const char* refresh, bool notes_always, const void* key) {
    const int kind = web_tftp_running();
    if (kind == a || kind == b) {
        switch (args[0]) {
            case 0: web_tag_int(result, web_tftp_bytes()); break;
            case 1: web_tag_const(result, "In progress"); break;
            case 2: web_tag_const(result, WEB_TFTP_WORKING); break;
            case 3: web_tag_const(result, refresh); break;
            default: break;
        }
        return;
    }
    sal_mutex_guard g(web_tftp_result_lock());
    switch (args[0]) {
        case 0: web_tag_int(result, slot->bytes); break;
        case 1: web_tag_const(result, slot->bytes != 0 ? "Finished" : "Fail"); break;
        // The message may carry a TFTP server's own text: escaped (a copy in
        // the request's store).
        case 2:
            if (slot->message[0] && (notes_always || slot->bytes == 0))
                web_tag_escaped(result, r, key, slot->message, WEB_ESC_HTML);
            break;
        default: break;
    }
}
