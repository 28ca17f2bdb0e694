// The console key poll, logger numbering and the storm-control read-back.
#include <mutex>

#include "cli/console_channel.h"
#include "cli/line_edit.h"
#include "cli/xc.h"
#include "core/loggers.h"
#include "core/sal.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/uport_map.h"

namespace {
// One short lock around each channel call of the poll; it stands for the
// interrupt and scheduler lock of the target.
std::mutex g_console_mu;
}  // namespace

// Takes the lock twice, once for the control call and once for the timed read, so another thread's
// poll can get in between the two.
int xc_console_key_poll(char* c) {
    {
        std::lock_guard<std::mutex> g(g_console_mu);
        cons_chan_control(7, 0);
    }
    std::lock_guard<std::mutex> g(g_console_mu);
    return cons_chan_getc_timed(c);
}

// Returns 1 with the key in *c, or 0 when the input is over. CONS_END_OF_SESSION counts as the end
// only in a remote session; on the local console it is handed back as a key.
int xc_console_key_wait(char* c) {
    for (;;) {
        if (xc_console_key_poll(c)) return *c == CONS_END_OF_SESSION && cli_remote() ? 0 : 1;
        // Tested only after a poll that found nothing, so keys still waiting are delivered before
        // the end is reported.
        if (cons_input_ended()) return 0;
        sal_usleep(10000);
    }
}

// Numbers count only the loggers present, so they shift when one is absent: without a flash logger
// the console is 2 and the first syslog server 3.
logger* xc_logger_by_number(int n) {
    if (n < 1 || n > 7) return nullptr;
    int k = 1;
    for (logger* l : {ram_logger_get(), flash_logger_get(), console_logger_get()}) {
        if (!l) continue;
        if (k == n) return l;
        ++k;
    }
    for (int slot = 0; slot < SYSLOG_SLOTS; ++slot) {
        logger* l = syslog_server_get(slot, nullptr);
        if (!l) continue;
        if (k == n) return l;
        ++k;
    }
    return nullptr;
}

int storm_port_get(int uport, int* kind, int* rate) {
    *kind = 0;
    *rate = 0;
    bcmx_lport_t lp;
    if (uport_to_ulpm(uport, &lp) != 0) return 0;
    int flags = 0;
    struct read {
        int (*get)(int*, int*, bcmx_lport_t);
        int bit;
    };
    for (const read& rd : {read{bcmx_rate_mcast_get, 0x2}, read{bcmx_rate_dlfbc_get, 0x1}, read{bcmx_rate_bcast_get, 0x4}}) {
        int r = 0, f = 0;
        if (rd.get(&r, &f, lp) < 0) return 0;
        // A later read overwrites an earlier rate, so with several types limited the broadcast
        // rate wins over the other two.
        if (r != 0 && (f & rd.bit)) *rate = r;
        flags |= f;
    }
    // The three flag words are merged before the choice: 0x4 and 0x1 give 0x5, kind 4. A
    // combination without a kind, such as 0x2 alone, reports failure with rate 0.
    switch (flags) {
    case 0: *kind = 1; break;
    case 0x4: *kind = 2; break;
    case 0x6: *kind = 3; break;
    case 0x5: *kind = 4; break;
    case 0x7: *kind = 5; break;
    default: *rate = 0; return 0;
    }
    return 1;
}
