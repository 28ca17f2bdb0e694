// The settings store: the registry of settings items, the typed accessors
// through which a serializer moves its fields, the engine that runs an
// operation over items against a medium, and the operations for callers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/log.h"
#include "core/settings_media.h"

// Log module of the settings engine and its media.
constexpr uint32_t LOG_PERSISTENCE = LOG_MODULE_PERSISTENCE;

// Serializer operations.
enum : int {
    SERIALIZE_OP_COUNT = 0,
    SERIALIZE_OP_LOAD = 1,
    SERIALIZE_OP_SAVE = 2,
    SERIALIZE_OP_VERSION = 3,
    SERIALIZE_OP_LOAD_DEFAULTS = 4,
    SERIALIZE_OP_SAVE_DEFAULTS = 5,
    SERIALIZE_OP_VALIDATE = 6,
    SERIALIZE_OP_VALIDATE_DEFAULTS = 7,
};
constexpr uint32_t SERIALIZE_VERSION_MAGIC = 0x8874;
constexpr uint32_t SERIALIZE_VERSION_MASK = 0xffff;
constexpr int MAX_NUMBER_SERIALIZERS = 64;

// Version word a serializer answers for SERIALIZE_OP_VERSION.
constexpr int SERIALIZE_VERSION(unsigned v) { return int(SERIALIZE_VERSION_MAGIC << 16 | (v & 0xffff)); }

// The typed accessors, in slot order. Numbers travel as the bytes of the
// value in the processor's order (little-endian here).
struct serialize_access {
    const char* (*get_string)();
    int (*put_string)(const char* text);
    int (*get_bytes)(void* buffer, int length);
    int (*put_bytes)(const void* buffer, int length);
    int (*get_u32)(uint32_t* value);
    int (*put_u32)(uint32_t value);
    int (*get_u16)(uint16_t* value);
    int (*put_u16)(uint16_t value);
};

typedef int (*serializer_fn)(int op, const serialize_access* access);

// What a SAVE answers when the item's owner cannot tell its current value
// (its layer is only a stand-in so far): nothing is written, so the medium
// keeps the value it holds. A stand-in's answer never replaces a saved one.
constexpr int SERIALIZE_UNAVAILABLE = -2;

struct serializer_entry {
    serializer_fn func;
    const char* name;
    uint32_t groups;
    uint8_t is_string;
    uint8_t no_blob;
};

extern serializer_entry g_serializers[MAX_NUMBER_SERIALIZERS];

// Registration (returns 1).
int serialize_register(const char* name, uint32_t groups, serializer_fn func, uint8_t is_string, uint8_t no_blob);
int serialize_register_binary(const char* name, uint32_t groups, serializer_fn func, uint8_t no_blob);
int serialize_register_string(const char* name, uint32_t groups, serializer_fn func, uint8_t no_blob);

// Engine.
int serialize_run_groups(uint32_t groups, int op, settings_medium* med);
int serialize_run_named(const char* name, int op, settings_medium* med);
// The items whose bit is set (bit i: row i of g_serializers), in row order;
// 0 or minus the failures, as serialize_run_groups.
int serialize_run_items(uint64_t items, int op, settings_medium* med);
// Copies the items' factory defaults from the defaults blob's medium into
// another medium as a SAVE would write them, touching no item's owner: 0 or
// minus the failures.
int serialize_copy_defaults(uint64_t items, settings_medium* blob, settings_medium* to);
// The row of the item `name`, -1 when none.
int serialize_item_index(const char* name);
int serialize_validate(settings_medium* med, int defaults);
int serialize_count(uint32_t groups, int defaults);
const char* serialize_op_name(int op);
// The store's recursive lock, held by every engine call: take waits at
// most 600 s and logs when it gives up (false).
bool serialize_lock_take();
void serialize_lock_give();
// Holds the store's lock for one operation; an operation that could not
// take it in time does nothing and fails (held() false).
class serialize_lock_guard {
public:
    serialize_lock_guard() : held_(serialize_lock_take()) {}
    ~serialize_lock_guard() {
        if (held_) serialize_lock_give();
    }
    serialize_lock_guard(const serialize_lock_guard&) = delete;
    serialize_lock_guard& operator=(const serialize_lock_guard&) = delete;
    bool held() const { return held_; }

private:
    bool held_;
};

// Operations for callers (1 success, 0 failure unless said otherwise).
// settings_init opens the NVRAM medium and registers the given item table
// (the product's table belongs to the layer above every item's owner).
struct settings_item_def;
void settings_init(const settings_item_def* items = nullptr, int count = 0);
int settings_load_item(const char* name);
int settings_save_item(const char* name);
int settings_load_group(uint32_t groups);
int settings_save_group(uint32_t groups);
int settings_load_all();
int settings_save_all();
int settings_commit_group(uint32_t groups);
int settings_commit_all();
// A configuration restore holds the saved settings while its script runs:
// the saves of the calls above (item, group, all, commit) made on the
// restore's own thread write nothing and answer success, so the commands
// that save at once cannot put half a configuration into NVRAM; a save of
// another thread waits for the hold to end (at most 60 s of the board's
// clock) and then saves, or fails (logged) when the hold outlasts the wait
// or ended with the restore refused, since the saved settings then came
// back over the running ones. settings_saves_release ends the hold; with
// save_all 1 (the restore is kept) it first saves every item, under the
// store's lock so that no other save comes between, and answers that
// save's result; with 0 the restore was refused.
void settings_saves_hold();
int settings_saves_release(int save_all);
// The saves (item, group, all, commit, a restore's release) that answered
// failure on the calling thread since it began: a caller that cannot see
// each save's answer (the web's form dispatch around a page's handler)
// compares it before and after, and tells the user the change was not
// saved. Saves a hold skips are not failures.
unsigned settings_failed_saves();
// A session's change (a command line, a web form, an SNMP set) while a
// restore may hold the settings on another thread. settings_restore_wait
// waits for the hold to end, at most 60 s of the board's clock, so that the
// change is made after the restore and not lost to it: true when no other
// thread holds the settings now (the change may be made), false when the
// hold outlasted the wait (the change must not be made, and the caller
// says so). settings_change_begin is the same wait, and on true the change
// is in flight until settings_change_end (of the same thread; a second end
// does nothing): a restore's hold begins only once the changes in flight
// have ended (it waits for them at most 10 s of the board's clock, then
// goes on, and their saves fail as above). settings_restore_running
// answers at once: true while another thread holds them, or is about to.
bool settings_restore_wait();
bool settings_change_begin();
void settings_change_end();
bool settings_restore_running();
int settings_validate_saved();
int settings_factory_validate();
int settings_factory_restore_all();
int settings_factory_restore_group(uint32_t groups);
int settings_factory_restore_item(const char* name);
// Memory images in the RAM-TXT form; the buffer's length bounds every access.
// Their log lines never show the buffer's address.
int settings_backup_to_memory(char* buffer, uint32_t length);
int settings_restore_from_memory(char* buffer, uint32_t length);
// The same for the items of `groups` only.
int settings_backup_group_to_memory(uint32_t groups, char* buffer, uint32_t length);
int settings_restore_group_from_memory(uint32_t groups, char* buffer, uint32_t length);
// The same for the items of `items` (bits as serialize_run_items), and
// their factory values: what a restore changes, item by item.
// They log only a failure: their caller (a restore) tells what it did.
int settings_restore_items_from_memory(uint64_t items, char* buffer, uint32_t length);
int settings_factory_restore_items(uint64_t items);
// The factory defaults of the items of `items` as a memory image, the form
// settings_backup_group_to_memory writes, with no item loaded.
int settings_factory_items_to_memory(uint64_t items, char* buffer, uint32_t length);
// The order in which the start-up loads the items, by groups: the
// switching items before the protocols, whose loads set port modes in the
// chip (802.1X, the multicast drop map) over what the switching items'
// loads set. Whatever loads items again (a restore) follows it.
constexpr int SETTINGS_LOAD_STEPS = 5;
extern const uint32_t settings_load_order[SETTINGS_LOAD_STEPS];
int settings_validate_memory(char* buffer, uint32_t length);
int settings_dump_defaults(uint32_t groups);
int settings_defaults_size(uint32_t groups);
