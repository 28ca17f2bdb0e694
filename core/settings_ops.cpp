// The settings store's operations for callers: load, save, validate, factory
// restore, memory backup and dump. All log under module PERSISTENCE.
#include <cstdio>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/settings_items.h"

namespace {

constexpr uint32_t ALL_GROUPS = 0xffffffff;

// The saved settings' medium: no prefix, every group.
nvram_medium g_nvram;

settings_medium* nvram() { return &g_nvram.base; }

// Set while a configuration restore holds the saved settings; read and
// changed only under the store's lock, which every save takes first, so a
// save either ran before the hold or writes nothing.
bool g_saves_held = false;

// The store's lock around a save's look at the hold and the save itself.
using SaveLock = serialize_lock_guard;

// Logs the outcome of an operation (literal formats) and answers 1 or 0.
#define REPORT(ok, done, failed, ...)                                      \
    ((ok) ? (log_printf(2, LOG_PERSISTENCE, done __VA_OPT__(, ) __VA_ARGS__), 1) \
          : (log_printf(0, LOG_PERSISTENCE, failed __VA_OPT__(, ) __VA_ARGS__), 0))

// The board's factory blob as a RAM medium for one call; false (with the
// console and log messages) when the board has none.
bool factory_medium(ram_medium* m) {
    if (!board_info.factory_blob) {
        std::printf("ERROR: Factory Defaults not supported for this board.\n");
        std::fflush(stdout);
        log_printf(0, LOG_PERSISTENCE, "Factory Defaults not supported for this board");
        return false;
    }
    ram_medium_create(m, board_info.factory_blob, board_info.factory_blob_size, ALL_GROUPS);
    return true;
}

}  // namespace

void settings_init(const settings_item_def* items, int count) {
    nvram_medium_create(&g_nvram, nullptr, ALL_GROUPS);
    settings_register_items(items, count);
}

int settings_load_item(const char* name) {
    return REPORT(serialize_run_named(name, SERIALIZE_OP_LOAD, nvram()) == 1,
                      "Current settings for item '%s' loaded", "Failed to load current settings for item '%s'", name);
}

int settings_save_item(const char* name) {
    SaveLock lock;
    if (lock.held() && g_saves_held) return 1;
    return REPORT(lock.held() && serialize_run_named(name, SERIALIZE_OP_SAVE, nvram()) == 1,
                      "Current settings for item '%s' saved", "Failed to save current settings for item '%s'", name);
}

int settings_load_group(uint32_t groups) {
    return REPORT(serialize_run_groups(groups, SERIALIZE_OP_LOAD, nvram()) == 0,
                      "Current settings for group 0x%x loaded", "Failed to load current settings for group 0x%x",
                      unsigned(groups));
}

int settings_save_group(uint32_t groups) {
    SaveLock lock;
    if (lock.held() && g_saves_held) return 1;
    return REPORT(lock.held() && serialize_run_groups(groups, SERIALIZE_OP_SAVE, nvram()) == 0,
                      "Current settings for group 0x%x saved", "Failed to save current settings for group 0x%x",
                      unsigned(groups));
}

int settings_load_all() { return settings_load_group(ALL_GROUPS); }
int settings_save_all() { return settings_save_group(ALL_GROUPS); }
int settings_commit_group(uint32_t groups) { return settings_save_group(groups); }
int settings_commit_all() { return settings_save_all(); }

// Neither waits for the lock for ever: the hold's flag is one word, and a
// release that could not take the lock in time still ends the hold.
void settings_saves_hold() {
    SaveLock lock;
    g_saves_held = true;
}

int settings_saves_release(int save_all) {
    SaveLock lock;
    g_saves_held = false;
    return save_all ? settings_save_all() : 1;
}

int settings_validate_saved() {
    if (serialize_validate(nvram(), 0) == 0) return 1;
    log_printf(0, LOG_PERSISTENCE, "Failed to validate current saved settings");
    return 0;
}

int settings_factory_validate() {
    ram_medium m;
    if (!factory_medium(&m)) return 0;
    return serialize_validate(&m.base, 1) == 0 ? 1 : 0;
}

int settings_factory_restore_all() {
    ram_medium m;
    if (!factory_medium(&m)) return 0;
    return REPORT(serialize_run_groups(ALL_GROUPS, SERIALIZE_OP_LOAD_DEFAULTS, &m.base) == 0,
                  "Factory defaults restored", "Failed to restore factory defaults");
}

int settings_factory_restore_group(uint32_t groups) {
    ram_medium m;
    if (!factory_medium(&m)) return 0;
    return REPORT(serialize_run_groups(groups, SERIALIZE_OP_LOAD_DEFAULTS, &m.base) == 0,
                      "Factory defaults restored for group 0x%x", "Failed to restore factory defaults for group 0x%x",
                      unsigned(groups));
}

int settings_factory_restore_item(const char* name) {
    ram_medium m;
    if (!factory_medium(&m)) return 0;
    return REPORT(serialize_run_named(name, SERIALIZE_OP_LOAD_DEFAULTS, &m.base) == 1,
                      "Factory defaults restored for item '%s'", "Failed to restore factory defaults for item '%s'",
                      name);
}

int settings_backup_to_memory(char* buffer, uint32_t length) {
    if (!buffer) return 0;
    ramtxt_medium m;
    ramtxt_medium_create(&m, buffer, length, ALL_GROUPS);
    return REPORT(serialize_run_groups(ALL_GROUPS, SERIALIZE_OP_SAVE, &m.base) == 0,
                      "Current settings backuped to memory %p", "Failed to backup current settings to memory %p",
                      static_cast<void*>(buffer));
}

int settings_restore_from_memory(char* buffer, uint32_t length) {
    if (!buffer) return 0;
    ramtxt_medium m;
    ramtxt_medium_create(&m, buffer, length, ALL_GROUPS);
    return REPORT(serialize_run_groups(ALL_GROUPS, SERIALIZE_OP_LOAD, &m.base) == 0,
                      "Current settings restored from memory %p", "Failed to restore current settings from memory %p",
                      static_cast<void*>(buffer));
}

int settings_validate_memory(char* buffer, uint32_t length) {
    if (!buffer) return 0;
    ramtxt_medium m;
    ramtxt_medium_create(&m, buffer, length, ALL_GROUPS);
    if (serialize_validate(&m.base, 0) == 0) return 1;
    log_printf(0, LOG_PERSISTENCE, "Failed to validate current settings in memory %p", static_cast<void*>(buffer));
    return 0;
}

int settings_dump_defaults(uint32_t groups) {
    dump_medium m;
    dump_medium_create(&m, groups);
    return serialize_run_groups(groups, SERIALIZE_OP_SAVE_DEFAULTS, &m.base) == 0 ? 1 : 0;
}

int settings_defaults_size(uint32_t groups) { return serialize_count(groups, 1); }
