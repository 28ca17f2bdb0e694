// The settings store's registry, accessors and engine.
#include "core/settings.h"

#include <cstring>
#include <vector>

#include "core/cursor.h"
#include "core/log.h"
#include "core/sal.h"

// Rows fill from index 0 without gaps, and the first row with a null func ends the table unless
// all 64 are in use. A row's index is also its bit in the uint64_t item masks, so the table cannot
// grow past 64 rows without wider masks.
serializer_entry g_serializers[MAX_NUMBER_SERIALIZERS];

namespace {

constexpr uint32_t SERIALIZE_LOCK_WAIT_US = 600000000;

// State of the operation in progress; only touched under the lock.
settings_medium* pmedium = nullptr;
int current_op = SERIALIZE_OP_COUNT;
int is_string_type = 0;
int current_count = 0;

// The do/while makes the macro one statement, so that it can stand between an if and its else as
// in check_get. check_get and check_put test the same conditions again in their result, and so
// still refuse if _sal_assert returns.
#define SER_ASSERT(cond, text) \
    do {                       \
        if (!(cond)) _sal_assert(text, "serialize", __LINE__); \
    } while (0)

// Items register from wherever their owners start, before any settings
// init: the lock is made once, by whichever thread needs it first.
sal_mutex_t serialize_lock() {
    static const sal_mutex_t m = sal_mutex_create("serialize");
    return m;
}

using OpLock = serialize_lock_guard;

}  // namespace

bool serialize_lock_take() {
    if (sal_mutex_take(serialize_lock(), SERIALIZE_LOCK_WAIT_US) == 0) return true;
    log_printf(1, LOG_PERSISTENCE, "Timed out waiting for the settings lock");
    return false;
}

void serialize_lock_give() { sal_mutex_give(serialize_lock()); }

namespace {

// Lets a read through only during a LOAD of the same kind of item, with a medium set. A no_blob
// item running LOAD_DEFAULTS is refused, as its op is not turned into LOAD.
bool check_get(bool string_kind) {
    SER_ASSERT(pmedium != nullptr, "pmedium != NULL");
    if (string_kind) SER_ASSERT(is_string_type, "is_string_type");
    else SER_ASSERT(!is_string_type, "!is_string_type");
    SER_ASSERT(current_op == SERIALIZE_OP_LOAD, "current_op == SERIALIZE_OP_LOAD");
    return pmedium && bool(is_string_type) == string_kind && current_op == SERIALIZE_OP_LOAD;
}
bool check_put(bool string_kind) {
    SER_ASSERT(pmedium != nullptr, "pmedium != NULL");
    if (string_kind) SER_ASSERT(is_string_type, "is_string_type");
    else SER_ASSERT(!is_string_type, "!is_string_type");
    SER_ASSERT(current_op == SERIALIZE_OP_SAVE, "current_op == SERIALIZE_OP_SAVE");
    return pmedium && bool(is_string_type) == string_kind && current_op == SERIALIZE_OP_SAVE;
}

const char* acc_get_string() {
    if (!check_get(true)) return nullptr;
    const char* text = pmedium->ops.read_string(pmedium);
    // The scan stops after count + 1 bytes, which is enough to tell a text that is too long: with
    // a count of 8, a 9-character text gives 9 and is refused, while an 8-character one passes.
    if (!text || strnlen(text, size_t(current_count) + 1) > size_t(current_count)) return nullptr;
    return text;
}
int acc_put_string(const char* text) {
    if (!check_put(true)) return 0;
    if (!text || std::strlen(text) > size_t(current_count)) return 0;
    return pmedium->ops.write_string(text, pmedium);
}
int acc_get_bytes(void* buffer, int length) {
    if (!check_get(false)) return -1;
    if (length == 0) return 0;
    if (!buffer) return -1;
    return pmedium->ops.read_bytes(length, buffer, pmedium);
}
int acc_put_bytes(const void* buffer, int length) {
    if (!check_put(false)) return -1;
    if (length == 0) return 0;
    if (!buffer) return -1;
    return pmedium->ops.write_bytes(length, buffer, pmedium);
}
int acc_get_u32(uint32_t* value) {
    if (!check_get(false) || !value) return -1;
    uint8_t b[4];
    int r = pmedium->ops.read_bytes(4, b, pmedium);
    // The value is assigned only after a full read; on a short or failed one the caller's variable
    // keeps what it had, and the return value tells.
    if (r == 4) *value = frame_reader(b).get_le32();
    return r;
}
int acc_put_u32(uint32_t value) {
    if (!check_put(false)) return -1;
    uint8_t b[4];
    frame_writer(b).put_le32(value);
    return pmedium->ops.write_bytes(4, b, pmedium);
}
int acc_get_u16(uint16_t* value) {
    if (!check_get(false) || !value) return -1;
    uint8_t b[2];
    int r = pmedium->ops.read_bytes(2, b, pmedium);
    if (r == 2) *value = frame_reader(b).get_le16();
    return r;
}
int acc_put_u16(uint16_t value) {
    if (!check_put(false)) return -1;
    uint8_t b[2];
    frame_writer(b).put_le16(value);
    return pmedium->ops.write_bytes(2, b, pmedium);
}

constexpr serialize_access ACCESS = {
    acc_get_string, acc_put_string, acc_get_bytes, acc_put_bytes,
    acc_get_u32,    acc_put_u32,    acc_get_u16,   acc_put_u16,
};

bool positional(settings_medium* med) { return med->ops.caps(med) & MEDIUM_CAP_POSITIONAL; }

// A serializer's answer that lets the run go on: success, or a SAVE whose
// owner could not tell the value (nothing written, the medium keeps its own).
bool kept_or_ok(int op, int r) { return r >= 0 || (op == SERIALIZE_OP_SAVE && r == SERIALIZE_UNAVAILABLE); }

// Runs the current op on one item at the medium's offset; the consumed size
// or -1.
int run_item(const serializer_entry* e, int offset) {
    settings_medium* med = pmedium;
    is_string_type = e->is_string;
    switch (current_op) {
    case SERIALIZE_OP_LOAD_DEFAULTS:
        // An item with no_blob has no bytes in the defaults medium, so its own function is asked
        // to set the default, and the 0 returned leaves the offset where it is.
        if (e->no_blob) {
            int r = e->func(SERIALIZE_OP_LOAD_DEFAULTS, &ACCESS);
            SER_ASSERT(r == 0, "r == 0");
            return 0;
        }
        // The shared variable is changed, not just a local copy, because check_get looks at it.
        // The serializer then sees a plain LOAD and needs no separate code for defaults that come
        // from the blob.
        current_op = SERIALIZE_OP_LOAD;
        break;
    case SERIALIZE_OP_SAVE_DEFAULTS:
        if (e->no_blob) return 0;
        current_op = SERIALIZE_OP_SAVE;
        break;
    case SERIALIZE_OP_VALIDATE_DEFAULTS:
        if (e->no_blob) return 0;
        current_op = SERIALIZE_OP_VALIDATE;
        break;
    default:
        break;
    }
    const int op = current_op;
    int version = e->func(SERIALIZE_OP_VERSION, &ACCESS);
    // The cast to unsigned matters: the word for version 3 is 0x88740003, negative as an int, and
    // a signed shift would bring in copies of the sign bit and miss 0x8874. The low half, 3 here,
    // is what the medium gets.
    SER_ASSERT((uint32_t(version) >> 16) == SERIALIZE_VERSION_MAGIC,
               "(uint32)(r & (~SERIALIZE_VERSION_MASK)) == SERIALIZE_VERSION_MAGIC");
    if (!med->ops.item_begin(e->name, med, uint16_t(version & SERIALIZE_VERSION_MASK))) {
        return e->func(SERIALIZE_OP_COUNT, &ACCESS) == 0 ? 0 : -1;
    }
    const bool pos = positional(med);
    const bool sized = med->ops.caps(med) & MEDIUM_CAP_ITEM_SIZE;
    if (pos && med->ops.seek(offset, med) != 1) return -1;
    int count = e->func(SERIALIZE_OP_COUNT, &ACCESS);
    if (count < 0) return -1;
    int consumed;
    if (e->is_string) {
        current_count = count;
        if ((op == SERIALIZE_OP_LOAD || op == SERIALIZE_OP_VALIDATE) && sized) {
            int stored = med->ops.item_size(med);
            // A stored string may be shorter than the limit but not longer: with a count of 15, up
            // to 16 bytes pass, the last one for the terminator.
            if (stored == -1 || stored > count + 1) return -1;
        }
        if (op != SERIALIZE_OP_VALIDATE && !kept_or_ok(op, e->func(op, &ACCESS))) return -1;
        // A string takes its full count + 1 bytes whatever the length of the text, so the place of
        // the next item does not depend on the value.
        consumed = count + 1;
    } else {
        if ((op == SERIALIZE_OP_LOAD || op == SERIALIZE_OP_VALIDATE) && sized) {
            int stored = med->ops.item_size(med);
            if (stored == -1 || stored != count) return -1;
        }
        if (op != SERIALIZE_OP_VALIDATE) {
            int r = e->func(op, &ACCESS);
            if (!kept_or_ok(op, r)) return -1;
            // An unavailable SAVE wrote nothing but still passes over the item's count bytes,
            // which keeps the following items in place.
            consumed = r < 0 ? count : r;
        } else {
            consumed = count;
        }
    }
    // A short text or a skipped SAVE can leave the medium before the end of the item's room, so
    // the position is set explicitly.
    if (pos && med->ops.seek(offset + consumed, med) != 1) return -1;
    if (med->ops.item_end(med) != 1) return -1;
    return consumed;
}

bool rows_end(int i) { return i >= MAX_NUMBER_SERIALIZERS || !g_serializers[i].func; }

// Group, named and item runs share everything but the choice of the rows
// that run the op: a non-zero `items` selects rows by their index, else
// `name` by name, else `groups` by group mask.
int run(uint32_t groups, const char* name, int op, settings_medium* med, uint64_t items = 0) {
    int for_write = op == SERIALIZE_OP_SAVE || op == SERIALIZE_OP_SAVE_DEFAULTS;
    OpLock lock;
    if (!lock.held()) return -1;
    int offset = med->ops.open(for_write, med);
    if (offset < 0) {
        log_printf(1, LOG_PERSISTENCE, "Failed to open medium %s with op=%s", med->ops.name(med),
                   serialize_op_name(op));
        return -1;
    }
    // From here on the accessors reach this medium. The lock is recursive, so a serializer that
    // started another run on this thread would not block, but would find pmedium null when it went
    // on with its own item.
    pmedium = med;
    const uint32_t med_groups = med->ops.groups(med);
    const bool pos = positional(med);
    int failures = 0;
    for (int i = 0; !rows_end(i); ++i) {
        const serializer_entry* e = &g_serializers[i];
        const bool ldef_skip = op == SERIALIZE_OP_LOAD_DEFAULTS && e->no_blob;
        // A no_blob default comes from the item's own function, so it runs even when the medium
        // holds none of the item's groups.
        if (!(e->groups & med_groups) && !ldef_skip) continue;
        bool selected = items ? (items >> i & 1) != 0
                        : name ? std::strcmp(e->name, name) == 0
                               : (groups == 0 || (groups & e->groups));
        if (selected) {
            current_op = op;
        } else if (ldef_skip) {
            continue;
        } else if (!pos) {
            // Running COUNT only advances a positional medium.
            continue;
        } else {
            // In a positional medium the items lie end to end, so one that is not selected still
            // has to be sized: after a 4-byte item and a string with a count of 15, the next
            // begins 4 + 16 = 20 bytes further on.
            current_op = SERIALIZE_OP_COUNT;
        }
        int r = run_item(e, offset);
        if (r >= 0) {
            offset += r;
        } else {
            ++failures;
            log_printf(1, LOG_PERSISTENCE, "Failed to serialize %s in medium %s with op=%s", e->name,
                       med->ops.name(med), serialize_op_name(current_op));
            // Without the size of the failed item the offsets after it are unknown, so a
            // positional run ends here; on other media the next row is tried.
            if (pos) break;
        }
        if (name && selected) break;
    }
    pmedium = nullptr;
    int rc = med->ops.close(med);
    // A failed close counts like a failed item: two bad items and a bad close give -3.
    if (rc < 0) {
        ++failures;
        log_printf(1, LOG_PERSISTENCE, "Failed to close medium %s with op=%s", med->ops.name(med),
                   serialize_op_name(op));
    }
    return -failures;
}

}  // namespace

const char* serialize_op_name(int op) {
    static const char* const names[] = {"COUNT",         "LOAD",     "SAVE",    "VERSION",
                                        "LOAD_DEFAULTS", "SAVE_DEFAULTS", "VALIDATE", "VALIDATE_DEFAULTS"};
    return op >= 0 && op < 8 ? names[op] : "UNKNOWN";
}

// Appends a row; the order of the calls fixes the item's index and its place in a positional
// medium. A null func, an empty name, a duplicate or a full table adds nothing but still answers
// 1, so the result does not show whether the row was added.
int serialize_register(const char* name, uint32_t groups, serializer_fn func, uint8_t is_string, uint8_t no_blob) {
    SER_ASSERT(func != nullptr, "func != NULL");
    SER_ASSERT(name != nullptr && name[0] != 0, "name != NULL && name[0] != 0");
    if (!func || !name || !name[0]) return 1;
    int i = 0;
    for (; !rows_end(i); ++i) {
        if (std::strcmp(name, g_serializers[i].name) == 0) {
            SER_ASSERT(false, "strcmp(name, g_serializers[i].name)");
            return 1;
        }
    }
    SER_ASSERT(i < MAX_NUMBER_SERIALIZERS, "i < MAX_NUMBER_SERIALIZERS");
    if (i >= MAX_NUMBER_SERIALIZERS) return 1;
    // Only the pointer to the name is kept, so the text has to outlive the table.
    g_serializers[i] = serializer_entry{func, name, groups, is_string, no_blob};
    if (i + 1 < MAX_NUMBER_SERIALIZERS) g_serializers[i + 1] = serializer_entry{};
    return 1;
}

int serialize_register_binary(const char* name, uint32_t groups, serializer_fn func, uint8_t no_blob) {
    return serialize_register(name, groups, func, 0, no_blob);
}

int serialize_register_string(const char* name, uint32_t groups, serializer_fn func, uint8_t no_blob) {
    return serialize_register(name, groups, func, 1, no_blob);
}

int serialize_run_groups(uint32_t groups, int op, settings_medium* med) {
    SER_ASSERT(med != nullptr, "med != NULL");
    if (!med) return -1;
    return run(groups, nullptr, op, med);
}

int serialize_run_named(const char* name, int op, settings_medium* med) {
    SER_ASSERT(name != nullptr && name[0] != 0, "name != NULL && name[0] != 0");
    SER_ASSERT(med != nullptr, "med != NULL");
    if (!name || !name[0] || !med) return 0;
    return run(0, name, op, med) == 0 ? 1 : 0;
}

int serialize_run_items(uint64_t items, int op, settings_medium* med) {
    SER_ASSERT(med != nullptr, "med != NULL");
    if (!med) return -1;
    // An empty mask has to stop here: run takes 0 as no mask given and, with no name and groups 0,
    // would select all the rows of the medium.
    return items ? run(0, nullptr, op, med, items) : 0;
}

// Asks the serializers only for COUNT and VERSION and moves the bytes through the media's own
// functions, past the accessors. The lock covers both media from open to close.
int serialize_copy_defaults(uint64_t items, settings_medium* blob, settings_medium* to) {
    SER_ASSERT(blob != nullptr && to != nullptr, "blob != NULL && to != NULL");
    if (!blob || !to) return -1;
    OpLock lock;
    if (!lock.held()) return -1;
    int offset = blob->ops.open(0, blob);
    if (offset < 0) return -1;
    if (to->ops.open(1, to) < 0) {
        blob->ops.close(blob);
        return -1;
    }
    const uint32_t groups = blob->ops.groups(blob);
    int failures = 0;
    pmedium = blob;
    for (int i = 0; !rows_end(i); ++i) {
        const serializer_entry* e = &g_serializers[i];
        // The blob holds the items of its groups that have defaults there,
        // one after another, each in the size its COUNT answers.
        if (e->no_blob || !(e->groups & groups)) continue;
        is_string_type = e->is_string;
        current_op = SERIALIZE_OP_COUNT;
        const int count = e->func(SERIALIZE_OP_COUNT, &ACCESS);
        if (count < 0) {
            ++failures;
            break;
        }
        if (items >> i & 1) {
            const auto version = uint16_t(e->func(SERIALIZE_OP_VERSION, &ACCESS) & SERIALIZE_VERSION_MASK);
            bool ok = blob->ops.item_begin(e->name, blob, version) && blob->ops.seek(offset, blob) == 1 &&
                      to->ops.item_begin(e->name, to, version);
            if (ok && e->is_string) {
                const char* text = blob->ops.read_string(blob);
                ok = text && to->ops.write_string(text, to) >= 0;
            } else if (ok && count > 0) {
                std::vector<uint8_t> bytes(size_t(count), 0);
                ok = blob->ops.read_bytes(count, bytes.data(), blob) == count &&
                     to->ops.write_bytes(count, bytes.data(), to) == count;
            }
            ok = ok && blob->ops.item_end(blob) == 1 && to->ops.item_end(to) == 1;
            // A failed item does not end the copy as it would end a positional run, because the
            // next offset comes from COUNT and not from what was read.
            if (!ok) ++failures;
        }
        // This step is taken for items outside the mask too: a string with a count of 15 and then
        // a 6-byte item put the next one 22 bytes further on.
        offset += e->is_string ? count + 1 : count;
    }
    pmedium = nullptr;
    if (blob->ops.close(blob) < 0) ++failures;
    if (to->ops.close(to) < 0) ++failures;
    return -failures;
}

// The index found is the bit to set in a mask for serialize_run_items, so index 2 becomes the mask
// 0x4. A null name gives -1.
int serialize_item_index(const char* name) {
    for (int i = 0; name && !rows_end(i); ++i)
        if (std::strcmp(g_serializers[i].name, name) == 0) return i;
    return -1;
}

int serialize_validate(settings_medium* med, int defaults) {
    SER_ASSERT(med != nullptr, "med != NULL");
    if (!med) return -1;
    OpLock lock;
    if (!lock.held()) return -1;
    int offset = med->ops.open(0, med);
    if (offset < 0) {
        log_printf(1, LOG_PERSISTENCE, "Failed to open medium %s for validation.", med->ops.name(med));
        return -1;
    }
    pmedium = med;
    const uint32_t med_groups = med->ops.groups(med);
    const bool pos = positional(med);
    int failures = 0;
    for (int i = 0; !rows_end(i); ++i) {
        const serializer_entry* e = &g_serializers[i];
        if (!(e->groups & med_groups)) continue;
        // Set again for each row, because run_item rewrites the defaults op. Validation compares
        // sizes and does not ask a serializer to load or save.
        current_op = defaults ? SERIALIZE_OP_VALIDATE_DEFAULTS : SERIALIZE_OP_VALIDATE;
        int r = run_item(e, offset);
        if (r >= 0) {
            offset += r;
        } else {
            ++failures;
            log_printf(1, LOG_PERSISTENCE, "Failed to serialize %s in medium %s with op=COUNT", e->name,
                       med->ops.name(med));
            if (pos) break;
        }
    }
    // The offset is now the start plus the sizes of the items, so a difference means the medium
    // holds more or less than the items account for. After an early break it stops short, so one
    // bad item can count as two failures.
    if ((med->ops.caps(med) & MEDIUM_CAP_TOTAL_SIZE) && med->ops.total_size(med) != offset) {
        ++failures;
        log_printf(1, LOG_PERSISTENCE, "Failed to match total size for medium %s!", med->ops.name(med));
    }
    pmedium = nullptr;
    int rc = med->ops.close(med);
    if (rc < 0) {
        ++failures;
        log_printf(1, LOG_PERSISTENCE, "Failed to close medium %s for validation", med->ops.name(med));
    }
    return -failures;
}

int serialize_count(uint32_t groups, int defaults) {
    OpLock lock;
    if (!lock.held()) return -1;
    pmedium = nullptr;
    int sum = 0, size = 0;
    for (int i = 0; !rows_end(i); ++i) {
        const serializer_entry* e = &g_serializers[i];
        // Unlike in serialize_run_groups, groups 0 matches nothing here and gives a sum of 0.
        if (!(e->groups & groups) || (defaults && e->no_blob)) continue;
        current_op = SERIALIZE_OP_COUNT;
        is_string_type = e->is_string;
        size = e->func(SERIALIZE_OP_COUNT, &ACCESS);
        if (size < 0) {
            log_printf(1, LOG_PERSISTENCE, "Failed to serialize %s with op=COUNT", e->name);
            break;
        }
        sum += size + (e->is_string ? 1 : 0);
    }
    // The variable still holds the last answer, which is negative only if the loop broke off; the
    // partial sum is then dropped.
    return size < 0 ? -1 : sum;
}
