// The settings store's operations for callers: load, save, validate, factory
// restore, memory backup and dump. All log under module PERSISTENCE.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/settings_items.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t ALL_GROUPS = 0xffffffff;

// The saved settings' medium: no prefix, every group.
nvram_medium g_nvram;

settings_medium* nvram() { return &g_nvram.base; }

// The hold of a configuration restore. Set and ended under the store's
// lock, so a save that holds the lock and finds no hold has finished
// before a restore can begin; read and changed under g_hold_mu. Saves of
// the holding thread (the script's commands that save at once) write
// nothing: the restore saves every item once at its end, or nothing. Saves
// of other threads wait for the end, bounded, and then save, or fail when
// the hold outlasts the wait or the restore was refused meanwhile (the
// saved settings were loaded back over what they were to save).
std::mutex g_hold_mu;
std::condition_variable g_hold_cv;
bool g_held = false;
std::thread::id g_holder;
unsigned g_hold_count = 0;      // holds begun
// Changes of sessions in flight (settings_change_begin), and a hold about
// to begin once they have ended: new changes wait for it meanwhile.
int g_changes = 0;
bool g_hold_coming = false;
thread_local bool t_in_change = false;
constexpr uint64_t CHANGES_WAIT_US = 10u * 1000000u;
bool g_last_hold_kept = true;   // how the last hold ended
constexpr uint64_t HOLD_WAIT_US = 60u * 1000000u;

// The store's lock around a save's look at the hold and the save itself.
using SaveLock = serialize_lock_guard;

enum class gate { save, skip, wait };

gate hold_gate() {
    std::lock_guard<std::mutex> g(g_hold_mu);
    if (!g_held) return gate::save;
    return g_holder == std::this_thread::get_id() ? gate::skip : gate::wait;
}

// Waits, without the store's lock, for the hold it saw to end: false (and
// the reason logged) when it did not end in time or the restore was
// refused.
bool hold_wait_end(const char* what) {
    std::unique_lock<std::mutex> lk(g_hold_mu);
    const unsigned seen = g_hold_count;
    const uint64_t deadline = plat_ticks() + (HOLD_WAIT_US + PLAT_TICK_US - 1) / PLAT_TICK_US;
    plat_wait_until(lk, g_hold_cv, deadline, [] { return !g_held; });
    if (g_held) {
        log_printf(0, LOG_PERSISTENCE, "Failed to save %s: a configuration restore is still running", what);
        return false;
    }
    if (g_hold_count != seen || !g_last_hold_kept) {
        log_printf(0, LOG_PERSISTENCE,
                   "Failed to save %s: a configuration restore was refused meanwhile and the saved settings are back",
                   what);
        return false;
    }
    return true;
}

// A save through the hold's gate: save() runs under the store's lock.
// SAVED or FAILED, or HELD for a save of the restore's own thread.
enum { FAILED = 0, SAVED = 1, HELD = 2 };
template <class F>
int gated_save(const char* what, F save) {
    for (bool waited = false;;) {
        {
            SaveLock lock;
            if (!lock.held()) return FAILED;
            switch (hold_gate()) {
                case gate::save: return save() ? SAVED : FAILED;
                case gate::skip: return HELD;
                case gate::wait: break;
            }
        }
        // A second hold right after the first is not waited for again.
        if (waited || !hold_wait_end(what)) return FAILED;
        waited = true;
    }
}

// Saves that failed on this thread (settings_failed_saves).
thread_local unsigned t_failed_saves = 0;

// A save's answer (1 or 0), counted on this thread when it failed.
int counted(int ok) {
    if (!ok) ++t_failed_saves;
    return ok;
}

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
    char what[80];
    std::snprintf(what, sizeof what, "item '%s'", name ? name : "");
    const int r = gated_save(what, [&] { return serialize_run_named(name, SERIALIZE_OP_SAVE, nvram()) == 1; });
    if (r == HELD) return 1;
    return counted(REPORT(r == SAVED, "Current settings for item '%s' saved",
                          "Failed to save current settings for item '%s'", name));
}

int settings_load_group(uint32_t groups) {
    return REPORT(serialize_run_groups(groups, SERIALIZE_OP_LOAD, nvram()) == 0,
                      "Current settings for group 0x%x loaded", "Failed to load current settings for group 0x%x",
                      unsigned(groups));
}

namespace {
bool save_groups_now(uint32_t groups) { return serialize_run_groups(groups, SERIALIZE_OP_SAVE, nvram()) == 0; }
int report_group_save(bool ok, uint32_t groups) {
    return REPORT(ok, "Current settings for group 0x%x saved", "Failed to save current settings for group 0x%x",
                  unsigned(groups));
}
}  // namespace

int settings_save_group(uint32_t groups) {
    char what[48];
    std::snprintf(what, sizeof what, "group 0x%x", unsigned(groups));
    const int r = gated_save(what, [&] { return save_groups_now(groups); });
    return r == HELD ? 1 : counted(report_group_save(r == SAVED, groups));
}

int settings_load_all() { return settings_load_group(ALL_GROUPS); }
int settings_save_all() { return settings_save_group(ALL_GROUPS); }
int settings_commit_group(uint32_t groups) { return settings_save_group(groups); }
int settings_commit_all() { return settings_save_all(); }

// Neither waits for the store's lock for ever; a release that could not
// take it in time still ends the hold (and the save fails).
void settings_saves_hold() {
    {
        std::unique_lock<std::mutex> lk(g_hold_mu);
        g_hold_coming = true;
        const uint64_t deadline = plat_ticks() + (CHANGES_WAIT_US + PLAT_TICK_US - 1) / PLAT_TICK_US;
        // A change of the restore's own thread (a command that runs it) is
        // not waited for.
        const int own = t_in_change ? 1 : 0;
        plat_wait_until(lk, g_hold_cv, deadline, [&] { return g_changes <= own; });
        if (g_changes > own)
            log_printf(0, LOG_PERSISTENCE, "A configuration restore begins with %d change(s) of other sessions unfinished",
                       g_changes);
    }
    SaveLock lock;
    std::lock_guard<std::mutex> g(g_hold_mu);
    g_hold_coming = false;
    g_held = true;
    g_holder = std::this_thread::get_id();
    ++g_hold_count;
}

int settings_saves_release(int save_all) {
    int r = 1;
    {
        SaveLock lock;
        // The save comes before the end of the hold: no other save can
        // come between the restore and its own.
        if (save_all) r = counted(report_group_save(lock.held() && save_groups_now(ALL_GROUPS), ALL_GROUPS));
        std::lock_guard<std::mutex> g(g_hold_mu);
        g_held = false;
        g_holder = std::thread::id();
        g_last_hold_kept = save_all != 0;
    }
    g_hold_cv.notify_all();
    return r;
}

unsigned settings_failed_saves() { return t_failed_saves; }

bool settings_restore_running() {
    std::lock_guard<std::mutex> g(g_hold_mu);
    return (g_held && g_holder != std::this_thread::get_id()) || g_hold_coming;
}

namespace {
// Waits until no hold of another thread is on or coming; true when none is.
bool restore_wait_locked(std::unique_lock<std::mutex>& lk) {
    const auto me = std::this_thread::get_id();
    auto clear = [&] { return (!g_held || g_holder == me) && !g_hold_coming; };
    if (clear()) return true;
    const uint64_t deadline = plat_ticks() + (HOLD_WAIT_US + PLAT_TICK_US - 1) / PLAT_TICK_US;
    plat_wait_until(lk, g_hold_cv, deadline, clear);
    if (clear()) return true;
    log_printf(LOG_LEVEL_WARNING, LOG_PERSISTENCE, "A change was not made: a configuration restore is still running");
    return false;
}
}  // namespace

bool settings_restore_wait() {
    std::unique_lock<std::mutex> lk(g_hold_mu);
    return restore_wait_locked(lk);
}

bool settings_change_begin() {
    std::unique_lock<std::mutex> lk(g_hold_mu);
    if (t_in_change) return true;
    if (!restore_wait_locked(lk)) return false;
    ++g_changes;
    t_in_change = true;
    return true;
}

void settings_change_end() {
    {
        std::lock_guard<std::mutex> g(g_hold_mu);
        if (!t_in_change) return;
        t_in_change = false;
        --g_changes;
    }
    g_hold_cv.notify_all();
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

int settings_backup_to_memory(char* buffer, uint32_t length) { return settings_backup_group_to_memory(ALL_GROUPS, buffer, length); }

int settings_restore_from_memory(char* buffer, uint32_t length) {
    return settings_restore_group_from_memory(ALL_GROUPS, buffer, length);
}

int settings_backup_group_to_memory(uint32_t groups, char* buffer, uint32_t length) {
    if (!buffer) return 0;
    ramtxt_medium m;
    ramtxt_medium_create(&m, buffer, length, groups);
    return REPORT(serialize_run_groups(groups, SERIALIZE_OP_SAVE, &m.base) == 0,
                      "Current settings backuped to memory", "Failed to backup current settings to memory");
}

int settings_restore_group_from_memory(uint32_t groups, char* buffer, uint32_t length) {
    if (!buffer) return 0;
    ramtxt_medium m;
    ramtxt_medium_create(&m, buffer, length, groups);
    return REPORT(serialize_run_groups(groups, SERIALIZE_OP_LOAD, &m.base) == 0,
                      "Current settings restored from memory", "Failed to restore current settings from memory");
}

const uint32_t settings_load_order[SETTINGS_LOAD_STEPS] = {0x0f000000, 0x0000fffe, 0x00800000, 0xf0000000,
                                                           0x007f0000};

int settings_restore_items_from_memory(uint64_t items, char* buffer, uint32_t length) {
    if (!buffer) return 0;
    ramtxt_medium m;
    ramtxt_medium_create(&m, buffer, length, ALL_GROUPS);
    if (serialize_run_items(items, SERIALIZE_OP_LOAD, &m.base) == 0) return 1;
    log_printf(0, LOG_PERSISTENCE, "Failed to restore settings items 0x%llx from memory",
               static_cast<unsigned long long>(items));
    return 0;
}

int settings_factory_restore_items(uint64_t items) {
    ram_medium m;
    if (!factory_medium(&m)) return 0;
    if (serialize_run_items(items, SERIALIZE_OP_LOAD_DEFAULTS, &m.base) == 0) return 1;
    log_printf(0, LOG_PERSISTENCE, "Failed to restore factory defaults for items 0x%llx",
               static_cast<unsigned long long>(items));
    return 0;
}

int settings_factory_items_to_memory(uint64_t items, char* buffer, uint32_t length) {
    if (!buffer) return 0;
    ram_medium f;
    if (!factory_medium(&f)) return 0;
    ramtxt_medium m;
    ramtxt_medium_create(&m, buffer, length, ALL_GROUPS);
    return serialize_copy_defaults(items, &f.base, &m.base) == 0 ? 1 : 0;
}

int settings_validate_memory(char* buffer, uint32_t length) {
    if (!buffer) return 0;
    ramtxt_medium m;
    ramtxt_medium_create(&m, buffer, length, ALL_GROUPS);
    if (serialize_validate(&m.base, 0) == 0) return 1;
    log_printf(0, LOG_PERSISTENCE, "Failed to validate current settings in memory");
    return 0;
}

int settings_dump_defaults(uint32_t groups) {
    dump_medium m;
    dump_medium_create(&m, groups);
    return serialize_run_groups(groups, SERIALIZE_OP_SAVE_DEFAULTS, &m.base) == 0 ? 1 : 0;
}

int settings_defaults_size(uint32_t groups) { return serialize_count(groups, 1); }
