// Start-up of the log core and the loggers from their NVRAM settings.
#include "core/loggers.h"

#include <cstdlib>
#include <string_view>

#include "core/flashdrv.h"
#include "core/nvram.h"
#include "platform/hw.h"

// Starts the log core and then the console, RAM and flash loggers, registering each one and
// setting its mask from NVRAM. The pointers to them live in file-level variables, which stay null
// for a logger that could not be created, and the getters pass that null on. Shutdown unregisters
// each logger before destroying it and takes the log core down last.
void syslog_table_init();
void syslog_table_shutdown();

namespace {

console_logger* g_console = nullptr;
ram_logger* g_ram = nullptr;
uint8_t* g_ram_buf = nullptr;
uint32_t g_ram_size = 0;
flash_logger* g_flash = nullptr;
constexpr logger_hooks NO_HOOKS{};
// Set once at start-up before any logger writes; read-only afterwards.
const logger_hooks* g_hooks = &NO_HOOKS;

// An NVRAM number in decimal, "0x" hexadecimal or "0" octal; false when the
// variable is missing or empty.
bool nvram_number(const char* name, uint32_t* out) {
    const char* v = nvram_get(name);
    if (!v || !*v) return false;
    *out = uint32_t(std::strtoul(v, nullptr, 0));
    return true;
}

// A missing or empty setting gives mask 0.
uint32_t nvram_mask(const char* name) {
    uint32_t m = 0;
    return nvram_number(name, &m) ? m : 0;
}

void start_flash_logger() {
    uint32_t ss = flashDesc.sector_size;
    int count = flashSectorCount();
    if (ss == 0 || count <= 0) return;
    uint32_t base = KSEG1ADDR(flashDesc.base);
    // 64 bits wide, because a flash that ends at the top of the address space has its end at
    // 0x100000000.
    uint64_t end = uint64_t(base) + uint64_t(ss) * uint32_t(count);
    auto inside = [&](uint32_t a) { return a >= base && a < end; };

    uint32_t address = 0, sectors = 0;
    bool from_nvram = nvram_number("flashlog_address", &address);
    // Moved to the uncached window, the one base is in, so that inside() compares like with like.
    address = KSEG1ADDR(address);
    if (from_nvram && inside(address)) {
        if (!nvram_number("flashlog_sectors", &sectors) || sectors < 1 || sectors >= uint32_t(count)) sectors = 1;
        // A region that would overwrite the boot sector, the file store or
        // NVRAM is refused; the default region is used instead.
        if (uint64_t(sectors) * ss > 0xffffffffu || nvram_flash_range_reserved(address, sectors * ss)) from_nvram = false;
    }
    if (!from_nvram || !inside(address)) {
        address = FLASHLOG_DEFAULT_ADDRESS;
        // Rounds up to whole sectors: 100000 bytes in sectors of 65536 would give 99999 / 65536 +
        // 1 = 2.
        sectors = (FLASHLOG_DEFAULT_BYTES - 1) / ss + 1;
    }
    // On a flash too small to contain the default address there is no flash logger.
    if (!inside(address)) return;
    g_flash = flash_logger_create(address, sectors * ss, FLASHLOG_QUIET_S, FLASHLOG_LONGEST_S);
    if (!g_flash) return;
    log_register(&g_flash->base);
    g_flash->base.set_mask(nvram_mask("flashlogger"), &g_flash->base);
}

}  // namespace

// Only the pointer is kept, so the caller's struct must stay alive. Null selects the empty set, so
// logger_hooks_get() has something to refer to.
void logger_hooks_set(const logger_hooks* hooks) { g_hooks = hooks ? hooks : &NO_HOOKS; }
const logger_hooks& logger_hooks_get() { return *g_hooks; }

void logger_init() {
    nvram_init();
    log_core_init();

    g_console = console_logger_create("*** ");
    if (g_console) {
        log_register(&g_console->base);
        g_console->base.set_mask(nvram_mask("conslogger"), &g_console->base);
    }

    uint32_t size = RAMLOG_DEFAULT_SIZE;
    // nvram_number() may have stored a value that is too small, hence the default is assigned
    // again.
    if (!nvram_number("ramlog", &size) || size < MLOG_MIN_SIZE) size = RAMLOG_DEFAULT_SIZE;
    g_ram_buf = static_cast<uint8_t*>(sal_alloc(size, "RAMLOG"));
    if (g_ram_buf) {
        g_ram_buf[0] = 0;  // a ring left in memory is not taken over
        g_ram_size = size;
        g_ram = ram_logger_create(g_ram_buf, size);
        if (g_ram) {
            log_register(&g_ram->base);
            g_ram->base.set_mask(nvram_mask("ramlogger"), &g_ram->base);
        }
    }

    start_flash_logger();
    syslog_table_init();
    // Comes after the loggers above are registered and have their masks.
    log_core_replay_early();
}

void logger_shutdown() {
    syslog_table_shutdown();
    if (g_flash) {
        log_unregister(&g_flash->base);
        flash_logger_destroy(g_flash);
        g_flash = nullptr;
    }
    if (g_ram) {
        log_unregister(&g_ram->base);
        ram_logger_destroy(g_ram);
        g_ram = nullptr;
    }
    // Freed after the RAM logger, whose ring points into it, and outside that block because the
    // buffer can exist without a logger.
    sal_free(g_ram_buf);
    g_ram_buf = nullptr;
    if (g_console) {
        log_unregister(&g_console->base);
        console_logger_destroy(g_console);
        g_console = nullptr;
    }
    log_core_destroy();
}

logger* console_logger_get() { return g_console ? &g_console->base : nullptr; }
logger* ram_logger_get() { return g_ram ? &g_ram->base : nullptr; }
logger* flash_logger_get() { return g_flash ? &g_flash->base : nullptr; }

uint32_t flash_logger_region_get(logger* l, uint32_t* size) {
    if (!l || std::string_view(l->name(l)) != "FLASH") return 0;
    // The cast relies on base lying at the very start of flash_logger; the name check above makes
    // sure of the type.
    auto* f = reinterpret_cast<flash_logger*>(l);
    if (size) *size = f->size;
    return f->address;
}

uint8_t* ram_logger_buffer_get(logger* l, uint32_t* size) {
    if (!l || std::string_view(l->name(l)) != "RAM") return nullptr;
    auto* r = reinterpret_cast<ram_logger*>(l);
    // The size covers the whole buffer, with the ring's header.
    if (size) *size = r->ring.buf_size;
    return r->ring.buf;
}
