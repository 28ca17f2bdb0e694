// The four kinds of logger: console, RAM ring ("MLOG"), flash ring (a RAM
// mirror of a flash region written back by the "flashlog" thread) and syslog
// over UDP (up to four servers).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/log.h"
#include "core/log_ring.h"
#include "core/sal.h"
#include "core/settings.h"

constexpr int SYSLOG_SLOTS = 4;
constexpr int SYSLOG_NAME_MAX = 12;
constexpr uint32_t RAMLOG_DEFAULT_SIZE = 65536;
constexpr uint32_t FLASHLOG_DEFAULT_ADDRESS = 0xbc020000u;
constexpr uint32_t FLASHLOG_DEFAULT_BYTES = 131072;
constexpr int FLASHLOG_QUIET_S = 5;
constexpr int FLASHLOG_LONGEST_S = 90;
// The flash ring's own budget of lines (log_budget): a burst of
// FLASHLOG_BURST_LINES, then one line every FLASHLOG_LINE_S of firmware
// time. A peer that floods the log (the core lets LOG_LINES_PER_S a second
// through) would otherwise push the ring's older records out within
// minutes; at 12 lines an hour (each after the count of those left out)
// the ring keeps what it held before an attack for days, while a boot and
// normal operation stay within the burst. Every line counts alike: which
// ones a peer provokes the log cannot tell.
constexpr uint32_t FLASHLOG_BURST_LINES = 200;
constexpr uint32_t FLASHLOG_LINE_S = 300;

struct console_logger {
    logger base;
    char* prefix;
    log_mask_hook_t hook;
};

struct ram_logger {
    logger base;
    cyg_mutex_t mutex;
    mlog_ring ring;
    log_mask_hook_t hook;
};

struct flash_logger {
    logger base;
    std::atomic<uint32_t> address;  // 0 once destruction began; read by the thread without the mutex
    uint32_t size;
    int first_sector;
    uint8_t* mirror;
    ram_logger* inner;
    std::atomic<uint8_t> dirty;  // set under the mutex, polled by the thread without it
    int quiet_s;
    int longest_s;
    cyg_mutex_t mutex;
    sal_sem_t wake;
    sal_sem_t exit;
    sal_thread_t thread;
    // Under the mutex: the kernel tick at which the thread writes the
    // region unless a message comes first (0: nothing pending), and a count
    // of the times it took in a wake-up or finished a write-back.
    uint64_t due;
    uint32_t settled;
    log_budget budget;  // under the mutex
};

struct syslog_logger {
    logger base;
    char* server;
    uint16_t port;
    uint8_t facility8;  // facility x 8
    int sock;
    char local[16];     // management address when the socket was connected
    cyg_mutex_t mutex;
    log_mask_hook_t hook;
};

// What the loggers ask of the layers above them (the console channel and
// the management network). The application layer registers them once at
// start-up, before any logger writes; a null member means the serial line
// and no management address.
struct logger_hooks {
    int (*console_socket_get)();  // the calling thread's console socket, -1: serial line
    void (*console_socket_clear)();
    void (*console_socket_set)(int sock);
    void (*mgmt_address)(char* out, size_t size);  // current management address text
};
void logger_hooks_set(const logger_hooks* hooks);
const logger_hooks& logger_hooks_get();

void logger_init();
void logger_shutdown();
logger* console_logger_get();
logger* ram_logger_get();
logger* flash_logger_get();
uint32_t flash_logger_region_get(logger* l, uint32_t* size);
uint8_t* ram_logger_buffer_get(logger* l, uint32_t* size);

int syslog_server_add(const char* name, const char* server, uint16_t port, uint8_t facility);
void syslog_server_remove(int slot);
logger* syslog_server_get(int slot, char* name);  // name: at least SYSLOG_NAME_MAX + 1 bytes
const char* syslog_logger_info_get(logger* l, uint16_t* port, uint8_t* facility);

// Constructors and destructors of the kinds (the creators keep ownership).
console_logger* console_logger_create(const char* prefix);
void console_logger_destroy(console_logger* l);
// Builds a RAM logger over buf (taking over a stored ring); null when the
// buffer is below 256 bytes or memory is short.
ram_logger* ram_logger_create(uint8_t* buf, uint32_t size);
void ram_logger_destroy(ram_logger* l);
// A negative quiet delay means no thread: every write goes to flash at once.
flash_logger* flash_logger_create(uint32_t address, uint32_t size, int quiet_s, int longest_s);
void flash_logger_destroy(flash_logger* l);
syslog_logger* syslog_logger_create(const char* server, uint16_t port, uint8_t facility);
void syslog_logger_destroy(syslog_logger* l);

// The logging items: the masks of the RAM, flash and console loggers and
// the syslog server table.
int ramlogger_serializer(int op, const serialize_access* a);
int flashlogger_serializer(int op, const serialize_access* a);
int conslogger_serializer(int op, const serialize_access* a);
int servlogger_serializer(int op, const serialize_access* a);
