#include "core/log.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/clock.h"
#include "platform/kernel.h"

namespace {

constexpr const char* kLevelNames[LOG_LEVEL_MAX + 1] = {"ERROR",  "WARNING", "INFO",   "DEBUG",
                                                         "LOCAL1", "LOCAL2",  "LOCAL3", "LOCAL4"};

constexpr const char* kModuleNames[LOG_MODULE_MAX + 1] = {
    "PCI",       "SCHAN",       "SOCMEM",  "SYMTAB",  "REGLOG",   "L3",        "INTR",      "ARL",
    "ARLMON",    "L2TABLE",     "DMA",     "PORT",    "PACKET",   "TX",        "RCLOAD",    "TESTS",
    "(Others)",  "MIIM",        "PHY",     "END",     "LINK",     "(Others)",  "COUNTER",   "IP",
    "STP",       "VLAN",        "RX",      "(Others)", "I2C",     "REG",       "MEM",       "STK",
    "None",      "GENERAL",     "SYSTEM",  "KERNEL",  "INIT",     "DEVICE",    "NETWORK",   "PERSISTENCE",
    "APPL",      "WEB",         "SSHD",    "HTTPD",   "TELNETD",  "RSTP",      "DOT1X",     "SNMPD",
    "IGMPSNOOP", "RMON",        "CABLEDIAG", "VLAN",  "PORT",     "L2",        "MIRROR",    "RATE",
    "QOS",       "AGING",       "TRUNKING", "MSTP",   "LACP",     "LLDP",      "UPNP",      "PING",
    "MACGUARD",  "TIME",        "SNTP",    "LOCKPORT",
};

// The last line written, so that a burst of the same line is written a few
// times and then counted: no peer that makes the board repeat a line (a
// refused connection, a bad packet) floods the console or wears the flash
// ring. Within kRepeatWindowUs of firmware time from the line's first
// writing, the same line is written kRepeatShown times at most (a user's
// few saves or checks in a row all show); the rest are counted, and the
// count is written as one line of its own before the next different line,
// or before the same line once the window has passed, which starts a new
// window. So a flood shows as at most kRepeatShown + 1 lines a window. No
// timer: a burst's count waits for the next line.
struct repeat_state {
    bool have = false;
    uint32_t level = 0;
    uint32_t module = 0;
    uint32_t shown = 0;       // times written in this window
    uint32_t count = 0;       // times only counted since the last writing
    uint64_t window_us = 0;   // when this window began
    char text[LOG_TEXT_MAX + 1] = {};
};
constexpr uint32_t kRepeatShown = 20;
constexpr uint64_t kRepeatWindowUs = 30ull * 1000000;

// Every line the core writes, repeat counts included, takes one line of
// the budget of its level, so a peer that varies what it provokes (two
// addresses in turn) still gets at most LOG_LINES_PER_S lines a second
// written after a burst of LOG_BURST_LINES: that burst holds a whole boot,
// and normal operation does not come near it. Debug and local levels,
// which only a user switches on and which some layers write by the
// thousand, draw on a larger budget of their own, never on the one of the
// errors, warnings and info lines.
void budgets_init(log_budget* b) {
    log_budget_init(&b[0], LOG_BURST_LINES, 1000000 / LOG_LINES_PER_S);
    log_budget_init(&b[1], LOG_DEBUG_BURST_LINES, 1000000 / LOG_DEBUG_LINES_PER_S);
}

struct log_core {
    cyg_mutex_t lock{};
    std::atomic<bool> up{false};
    logger* loggers[LOG_REGISTERED_MAX] = {};
    int count = 0;
    uint32_t mask = 0;
    char buf[LOG_TEXT_MAX + 1] = {};  // used only under `lock`
    repeat_state last;                // used only under `lock`
    log_budget budgets[2];            // used only under `lock`: up to INFO, above
};

log_core g_core;
std::once_flag g_lock_once;

// Messages logged while no log core exists (NVRAM is read before the loggers
// are built): kept, and handed to the loggers once they are there, so what
// start-up found (a rebuilt NVRAM header, a CRC mismatch) is not lost.
struct early_record {
    uint8_t level;
    uint32_t module;
    uint32_t time;
    char text[160];
};
constexpr int kEarlyMax = 16;
std::mutex g_early_mu;
early_record g_early[kEarlyMax];
int g_early_count = 0;

void early_keep(uint32_t level, uint32_t module, const char* fmt, va_list ap) {
    if (level > LOG_LEVEL_WARNING) return;  // what start-up finds wrong
    std::lock_guard<std::mutex> g(g_early_mu);
    if (g_early_count == kEarlyMax) return;  // the first ones tell the cause
    early_record& r = g_early[g_early_count++];
    r.level = static_cast<uint8_t>(level);
    r.module = module;
    r.time = static_cast<uint32_t>(plat_calendar_get());
    std::vsnprintf(r.text, sizeof r.text, fmt ? fmt : "", ap);
}

// The core's mutex lives for the whole process, so a call racing with
// log_core_destroy never touches a destroyed lock.
void lock_init() { cyg_mutex_init(&g_core.lock); }

uint32_t core_level(uint32_t level) {
    level &= 0xff;
    return level > LOG_CORE_LEVEL_MAX ? LOG_CORE_LEVEL_MAX : level;
}

uint32_t api_level(int level) { return level < 0 || level > LOG_LEVEL_MAX ? LOG_LEVEL_MAX : static_cast<uint32_t>(level); }

// Caller holds the lock.
void dispatch(uint32_t level, uint32_t module, const char* text) {
    for (int i = 0; i < g_core.count; ++i) {
        logger* l = g_core.loggers[i];
        if (!(l->get_mask(l) & (1u << level))) continue;
        l->write(static_cast<int>(level), module, static_cast<uint32_t>(plat_calendar_get()), text, l);
    }
}

// Caller holds the lock: writes the line within the core's budget, after
// the count of the lines the budget held back, when one is due.
void emit(uint32_t level, uint32_t module, const char* text) {
    uint32_t held = 0, held_level = 0;
    log_budget* b = &g_core.budgets[level > LOG_LEVEL_INFO ? 1 : 0];
    if (!log_budget_take(b, level, plat_time_us(), &held, &held_level)) return;
    if (held) {
        char line[64];
        std::snprintf(line, sizeof line, "%u log messages suppressed: too many at once", held);
        dispatch(held_level, LOG_MODULE_SYSTEM, line);
    }
    dispatch(level, module, text);
}

// Caller holds the lock: writes the count of the last line, if any.
void flush_repeats() {
    repeat_state& r = g_core.last;
    if (r.count == 0) return;
    char line[64];
    std::snprintf(line, sizeof line, "last message repeated %u times", r.count);
    r.count = 0;
    emit(r.level, r.module, line);
}

// Caller holds the lock; the level is wanted by some logger. Writes the
// line, or only counts it when it repeats the last one.
void write_line(uint32_t level, uint32_t module, const char* text) {
    repeat_state& r = g_core.last;
    const uint64_t now = plat_time_us();
    const bool same = r.have && r.level == level && r.module == module && std::strcmp(r.text, text) == 0;
    const bool in_window = same && now - r.window_us < kRepeatWindowUs;
    if (in_window && r.shown >= kRepeatShown) {
        ++r.count;
        return;
    }
    flush_repeats();
    emit(level, module, text);
    if (in_window) {
        ++r.shown;
        return;
    }
    r.have = true;
    r.level = level;
    r.module = module;
    r.shown = 1;
    r.window_us = now;
    if (!same) std::snprintf(r.text, sizeof r.text, "%s", text);
}

}  // namespace

const char* log_level_name(int level) { return kLevelNames[api_level(level)]; }

const char* log_module_name(uint32_t module) {
    return kModuleNames[module > LOG_MODULE_MAX ? LOG_MODULE_MAX : module];
}

void log_budget_init(log_budget* b, uint32_t burst, uint64_t per_line_us) {
    *b = log_budget{};
    b->burst = burst;
    b->per_line_us = per_line_us ? per_line_us : 1;
    b->tokens = burst;
}

int log_budget_take(log_budget* b, uint32_t level, uint64_t now_us, uint32_t* summary_count,
                    uint32_t* summary_level) {
    *summary_count = 0;
    *summary_level = 0;
    if (now_us < b->since_us) {
        b->tokens = b->burst;  // a new board's clock
        b->since_us = now_us;
    } else {
        const uint64_t gained = (now_us - b->since_us) / b->per_line_us;
        if (gained >= b->burst - b->tokens) {
            b->tokens = b->burst;
            b->since_us = now_us;
        } else {
            b->tokens += uint32_t(gained);
            b->since_us += gained * b->per_line_us;
        }
    }
    if (b->tokens == 0) {
        if (b->suppressed == 0 || level < b->worst) b->worst = level;
        if (b->suppressed != UINT32_MAX) ++b->suppressed;
        return 0;
    }
    --b->tokens;
    // At most one summary a second: under a flood it shows with the lines
    // that still get through instead of taking their place.
    constexpr uint64_t kSummaryGapUs = 1000000;
    if (b->suppressed && (!b->summarised || now_us < b->summary_us || now_us - b->summary_us >= kSummaryGapUs)) {
        *summary_count = b->suppressed;
        *summary_level = b->worst;
        b->suppressed = 0;
        b->summarised = true;
        b->summary_us = now_us;
    }
    return 1;
}

void log_core_init() {
    std::call_once(g_lock_once, lock_init);
    cyg_mutex_lock(&g_core.lock);
    if (!g_core.up) budgets_init(g_core.budgets);
    g_core.up = true;
    cyg_mutex_unlock(&g_core.lock);
}

void log_core_destroy() {
    if (!g_core.up.exchange(false)) return;
    cyg_mutex_lock(&g_core.lock);
    g_core.count = 0;
    g_core.mask = 0;
    g_core.last = repeat_state{};
    budgets_init(g_core.budgets);
    cyg_mutex_unlock(&g_core.lock);
}

void log_core_mask_update() {
    if (!g_core.up) return;
    cyg_mutex_lock(&g_core.lock);
    uint32_t m = 0;
    for (int i = 0; i < g_core.count; ++i) m |= g_core.loggers[i]->get_mask(g_core.loggers[i]);
    g_core.mask = m;
    cyg_mutex_unlock(&g_core.lock);
}

uint32_t log_core_mask() {
    if (!g_core.up) return 0;
    cyg_mutex_lock(&g_core.lock);
    uint32_t m = g_core.mask;
    cyg_mutex_unlock(&g_core.lock);
    return m;
}

int log_register(logger* l) {
    if (!g_core.up || !l) return 0;
    cyg_mutex_lock(&g_core.lock);
    bool known = false;
    for (int i = 0; i < g_core.count; ++i) known = known || g_core.loggers[i] == l;
    if (!known) {
        if (g_core.count == LOG_REGISTERED_MAX) {
            cyg_mutex_unlock(&g_core.lock);
            return 0;
        }
        g_core.loggers[g_core.count++] = l;
    }
    cyg_mutex_unlock(&g_core.lock);
    // The hook takes the core lock, so it is installed and run unlocked.
    l->set_hook(log_core_mask_update, l);
    log_core_mask_update();
    return 1;
}

void log_unregister(logger* l) {
    if (!g_core.up || !l) return;
    cyg_mutex_lock(&g_core.lock);
    int j = 0;
    for (int i = 0; i < g_core.count; ++i)
        if (g_core.loggers[i] != l) g_core.loggers[j++] = g_core.loggers[i];
    for (int i = j; i < g_core.count; ++i) g_core.loggers[i] = nullptr;
    g_core.count = j;
    cyg_mutex_unlock(&g_core.lock);
    log_core_mask_update();
}

namespace {
void early_keepf(uint32_t level, uint32_t module, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void early_keepf(uint32_t level, uint32_t module, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    early_keep(level, module, fmt, ap);
    va_end(ap);
}
}  // namespace

void log_core_replay_early() {
    if (!g_core.up) return;
    std::lock_guard<std::mutex> e(g_early_mu);
    cyg_mutex_lock(&g_core.lock);
    for (int i = 0; i < g_early_count; ++i) {
        const early_record& r = g_early[i];
        // Every logger takes them: they are errors and warnings, which
        // every factory mask holds, and at start-up a logger's mask may not
        // be loaded yet (a rebuilt NVRAM has none).
        for (int k = 0; k < g_core.count; ++k) {
            logger* l = g_core.loggers[k];
            l->write(r.level, r.module, r.time, r.text, l);
        }
    }
    g_early_count = 0;
    cyg_mutex_unlock(&g_core.lock);
}

void log_core_write(uint32_t level, uint32_t module, const char* text) {
    if (!g_core.up) {
        early_keepf(core_level(level), module, "%s", text ? text : "");
        return;
    }
    level = core_level(level);
    cyg_mutex_lock(&g_core.lock);
    if (g_core.mask & (1u << level)) write_line(level, module, text ? text : "");
    cyg_mutex_unlock(&g_core.lock);
}

void log_core_printf(uint32_t level, uint32_t module, const char* fmt, va_list ap) {
    if (!g_core.up) {
        early_keep(core_level(level), module, fmt, ap);
        return;
    }
    level = core_level(level);
    cyg_mutex_lock(&g_core.lock);
    // Nothing is formatted for a level that no logger wants.
    if (g_core.mask & (1u << level)) {
        std::vsnprintf(g_core.buf, sizeof g_core.buf, fmt ? fmt : "", ap);
        write_line(level, module, g_core.buf);
    }
    cyg_mutex_unlock(&g_core.lock);
}

void log_text(int level, uint32_t module, const char* text) { log_core_write(api_level(level), module, text); }

void log_vprintf(int level, uint32_t module, const char* fmt, va_list ap) {
    log_core_printf(api_level(level), module, fmt, ap);
}

void log_printf(int level, uint32_t module, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    log_core_printf(api_level(level), module, fmt, ap);
    va_end(ap);
}
