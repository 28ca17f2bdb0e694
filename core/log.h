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
// line that is written (log.cpp).
void log_text(int level, uint32_t module, const char* text);
void log_printf(int level, uint32_t module, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void log_vprintf(int level, uint32_t module, const char* fmt, va_list ap) __attribute__((format(printf, 3, 0)));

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
