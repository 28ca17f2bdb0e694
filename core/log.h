// The log core: one call to log a message with a level and a module number,
// and the dispatcher that hands it to every registered logger whose level
// mask has the level.
#pragma once
#include <cstdarg>
#include <cstdint>

enum : int {
    LOG_LEVEL_ERROR = 0,
    LOG_LEVEL_WARNING = 1,
    LOG_LEVEL_INFO = 2,
    LOG_LEVEL_DEBUG = 3,
    LOG_LEVEL_LOCAL1 = 4,
    LOG_LEVEL_LOCAL2 = 5,
    LOG_LEVEL_LOCAL3 = 6,
    LOG_LEVEL_LOCAL4 = 7,
};
constexpr int LOG_LEVEL_MAX = 7;
constexpr int LOG_CORE_LEVEL_MAX = 31;
constexpr uint32_t LOG_MODULE_NONE = 32;   // none of the switch SDK's categories
// The firmware's own modules, numbered as the log's name table (log.cpp)
// lists them; every layer logs under these names.
constexpr uint32_t LOG_MODULE_GENERAL = 33;
constexpr uint32_t LOG_MODULE_SYSTEM = 34;
constexpr uint32_t LOG_MODULE_KERNEL = 35;
constexpr uint32_t LOG_MODULE_INIT = 36;
constexpr uint32_t LOG_MODULE_DEVICE = 37;
constexpr uint32_t LOG_MODULE_NETWORK = 38;
constexpr uint32_t LOG_MODULE_PERSISTENCE = 39;
constexpr uint32_t LOG_MODULE_APPL = 40;
constexpr uint32_t LOG_MODULE_WEB = 41;
constexpr uint32_t LOG_MODULE_SSHD = 42;
constexpr uint32_t LOG_MODULE_HTTPD = 43;
constexpr uint32_t LOG_MODULE_TELNETD = 44;
constexpr uint32_t LOG_MODULE_RSTP = 45;
constexpr uint32_t LOG_MODULE_DOT1X = 46;
constexpr uint32_t LOG_MODULE_SNMPD = 47;
constexpr uint32_t LOG_MODULE_IGMPSNOOP = 48;
constexpr uint32_t LOG_MODULE_RMON = 49;
constexpr uint32_t LOG_MODULE_CABLEDIAG = 50;
constexpr uint32_t LOG_MODULE_VLAN = 51;
constexpr uint32_t LOG_MODULE_PORT = 52;
constexpr uint32_t LOG_MODULE_L2 = 53;
constexpr uint32_t LOG_MODULE_MIRROR = 54;
constexpr uint32_t LOG_MODULE_RATE = 55;
constexpr uint32_t LOG_MODULE_QOS = 56;
constexpr uint32_t LOG_MODULE_AGING = 57;
constexpr uint32_t LOG_MODULE_TRUNKING = 58;
constexpr uint32_t LOG_MODULE_MSTP = 59;
constexpr uint32_t LOG_MODULE_LACP = 60;
constexpr uint32_t LOG_MODULE_LLDP = 61;
constexpr uint32_t LOG_MODULE_UPNP = 62;
constexpr uint32_t LOG_MODULE_PING = 63;
constexpr uint32_t LOG_MODULE_MACGUARD = 64;
constexpr uint32_t LOG_MODULE_TIME = 65;
constexpr uint32_t LOG_MODULE_SNTP = 66;
constexpr uint32_t LOG_MODULE_LOCKPORT = 67;
constexpr uint32_t LOG_MODULE_MAX = LOG_MODULE_LOCKPORT;
constexpr int LOG_TEXT_MAX = 1023;        // formatted text, without the NUL
constexpr int LOG_REGISTERED_MAX = 16;

// Capability bits of a logger kind.
constexpr uint32_t LOG_CAP_READ = 0x1;
constexpr uint32_t LOG_CAP_CLEAR = 0x2;

// One stored message as read back from a logger that keeps records. The
// caller sets `seq` to the record it wants before the read.
struct log_record {
    uint32_t seq;
    uint8_t level;
    uint32_t module;
    uint32_t time;  // seconds since 1970
    char* text;     // the caller's buffer, or null
};

struct logger;
typedef void (*log_mask_hook_t)();

// The logger class: nine operations in this slot order, each receiving the
// logger last, then the level mask; a kind's own fields follow (a concrete
// logger embeds this record as its first member).
struct logger {
    const char* (*name)(logger* self);
    uint32_t (*caps)(logger* self);
    void (*set_mask)(uint32_t mask, logger* self);
    uint32_t (*get_mask)(logger* self);
    void (*write)(int level, uint32_t module, uint32_t time, const char* text, logger* self);
    void (*clear)(logger* self);
    int (*info)(uint32_t* first_seq, logger* self);
    int (*read)(log_record* rec, char* buf, int len, logger* self);
    void (*set_hook)(log_mask_hook_t hook, logger* self);
    uint32_t mask;
};

const char* log_level_name(int level);
const char* log_module_name(uint32_t module);

// A line that repeats the last one written (same level, module and text)
// is written at most 20 times in 30 s of firmware time, then only counted;
// the count is written as "last message repeated N times" before the next
// line that is written (log.cpp). Lines of every kind together are then
// bounded by the core's budgets (log_budget below): for errors, warnings
// and info lines a burst of LOG_BURST_LINES, then LOG_LINES_PER_S a second
// of firmware time; the debug and local levels have a budget of their own
// (LOG_DEBUG_BURST_LINES, LOG_DEBUG_LINES_PER_S), so that debug output a
// user switched on never crowds out a warning. The lines past a budget are
// counted and their count written as "N log messages suppressed: too many
// at once".
void log_text(int level, uint32_t module, const char* text);
void log_printf(int level, uint32_t module, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void log_vprintf(int level, uint32_t module, const char* fmt, va_list ap) __attribute__((format(printf, 3, 0)));

// A budget of lines over firmware time, so that no peer, however it varies
// the lines it provokes, makes a logger write more than a bounded number: a
// bucket of `burst` lines that gains one line every `per_line_us` (never
// more than `burst`). A line that finds the bucket empty is only counted,
// with the most severe level among the counted ones; the count is handed
// back for a summary line with the next line that is written, at most once
// a second, so a flood shows its count and some of its lines. A clock that
// goes back (a new board) fills the bucket again. No lock: its owner's.
struct log_budget {
    uint32_t burst = 0;
    uint64_t per_line_us = 0;
    uint32_t tokens = 0;
    uint64_t since_us = 0;         // firmware time the tokens are counted up to
    uint32_t suppressed = 0;       // lines counted since the last summary
    uint32_t worst = 0;            // most severe level among them
    uint64_t summary_us = 0;       // when the last summary was handed back
    bool summarised = false;       // whether there was one
};
constexpr uint32_t LOG_BURST_LINES = 1000;
constexpr uint32_t LOG_LINES_PER_S = 20;
constexpr uint32_t LOG_DEBUG_BURST_LINES = 10000;
constexpr uint32_t LOG_DEBUG_LINES_PER_S = 200;
void log_budget_init(log_budget* b, uint32_t burst, uint64_t per_line_us);
// 1 when the line is to be written (using one line of the budget), 0 when
// it is only counted. With 1, *summary_count is the number of lines to
// report in a summary line written first (0: none) and *summary_level its
// level.
int log_budget_take(log_budget* b, uint32_t level, uint64_t now_us, uint32_t* summary_count,
                    uint32_t* summary_level);

void log_core_init();
void log_core_destroy();
int log_register(logger* l);
void log_unregister(logger* l);
// The union of the registered loggers' masks; also the hook that loggers
// call from set_mask.
void log_core_mask_update();
uint32_t log_core_mask();
// Errors and warnings logged before log_core_init are kept (the first 16);
// this hands them to every registered logger, whatever its mask, and
// forgets them.
void log_core_replay_early();
void log_core_write(uint32_t level, uint32_t module, const char* text);
void log_core_printf(uint32_t level, uint32_t module, const char* fmt, va_list ap)
    __attribute__((format(printf, 3, 0)));
