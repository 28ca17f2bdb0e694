// Unit registry, the dispatch operations of the unavailable slots, and the
// small implementations kept with the table (custom hook, stacking, topology).
#include "switchapi/dispatch.h"

#include <cstring>

#include "chip/cm.h"
#include "chip/soc_error.h"
#include "chip/soc_control.h"
#include "core/sal.h"
#include "switchapi/common.h"
#include "switchapi/robo_unit.h"

// Keeps the table of attached units and routes API calls through it. bcm_attach picks a dispatch
// table by name, stores it in a new record under bcm_control[unit] and runs the table's attach
// hook; bcm_detach runs the detach hook and frees the record. Attach and detach share one lock,
// while the queries and dispatch wrappers read the table without it. bcm_init attaches a unit on
// demand before calling its init slot. The custom port hook keeps its handlers in a separate
// array, reached through the same dispatch.
bcm_control_t* bcm_control[BCM_MAX_NUM_UNITS];

namespace {

// "bcm_control": attach and detach. Made once by the first caller, so that
// two first attaches, or a detach before any attach, find the same lock.
sal_mutex_t control_lock() {
    // A failed creation is remembered as well: m then stays null and every later bcm_attach
    // answers BCM_E_MEMORY.
    static const sal_mutex_t m = sal_mutex_create("bcm_control");
    return m;
}

// Has 16 entries against the registry's 128 places, so a unit number that fits bcm_control may not
// fit here. The hooks call bcm_robo_unit_valid before indexing.
bcm_custom_cb_t custom_handler[BCM_UNITS_MAX];

// The unsigned casts cover negative numbers with one comparison: -1 becomes 4294967295, fails the
// range test, and bcm_control is not indexed.
bool place_taken(int unit) {
    return static_cast<unsigned>(unit) < static_cast<unsigned>(BCM_MAX_NUM_UNITS) && bcm_control[unit] != nullptr;
}

// Undoes an attach at any stage, so a missing record or subtype is accepted. The entry is cleared
// first, so the registry never holds a pointer to a freed record. The caller must have checked the
// range of unit.
void free_place(int unit) {
    bcm_control_t* c = bcm_control[unit];
    bcm_control[unit] = nullptr;
    if (c == nullptr) return;
    if (c->subtype) sal_free(c->subtype);
    sal_free(c);
}

}  // namespace

// The switch API shares its codes and their texts with the chip layer.
const char* bcm_errmsg(int rv) { return soc_errmsg(rv); }

// Hooks of the "robo" table.
int bcm_robo_attach_hook(int unit, const char* subtype) {
    // This flag is what makes bcm_unit_local answer 1. The record must already be in the registry
    // when the hook runs.
    bcm_control[unit]->flags |= BCM_CONTROL_F_LOCAL;
    return BCM_E_NONE;
}

int bcm_robo_detach_hook(int unit) { return BCM_E_NONE; }

// Returns the unit number on success, not BCM_E_NONE, so callers test for a negative result. Every
// failure after the record is made goes through free_place, which leaves the place free for
// another try.
int bcm_attach(int unit, const char* type, const char* subtype, int dispatch_unit) {
    if (control_lock() == nullptr) return BCM_E_MEMORY;
    sal_mutex_guard guard(control_lock());

    // A negative unit asks for the lowest free place: with 0 and 1 taken, -1 becomes 2. The search
    // and the claim happen under one lock, so two callers cannot pick the same place.
    if (unit < 0) {
        for (unit = 0; unit < BCM_MAX_NUM_UNITS; unit++) {
            if (bcm_control[unit] == nullptr) break;
        }
        if (unit == BCM_MAX_NUM_UNITS) return BCM_E_FULL;
    }
    if (unit >= BCM_MAX_NUM_UNITS) return BCM_E_UNIT;
    if (bcm_control[unit] != nullptr) return BCM_E_EXISTS;

    auto* c = static_cast<bcm_control_t*>(sal_alloc(sizeof(bcm_control_t), "bcm_control"));
    if (c == nullptr) return BCM_E_MEMORY;
    *c = bcm_control_t{};
    // Entered before the setup is finished because the attach hook reaches the record through
    // bcm_control[unit], and free_place finds it there on failure.
    bcm_control[unit] = c;

    // The record owns a private copy, so the caller's string may go away after the call. The extra
    // byte carries the NUL.
    if (subtype != nullptr) {
        size_t len = strlen(subtype);
        c->subtype = static_cast<char*>(sal_alloc(len + 1, "bcm_control subtype"));
        if (c->subtype == nullptr) {
            free_place(unit);
            return BCM_E_MEMORY;
        }
        memcpy(c->subtype, subtype, len + 1);
    }

    // No type given: a unit whose chip is of the switch family gets "robo".
    // A unit without a chip record has no class word and so no default.
    if (type == nullptr && unit < SOC_MAX_NUM_DEVICES && soc_control[unit] != nullptr &&
        (soc_control[unit]->info.chip & SOC_CLASS_ROBO_ALL) != 0) {
        type = "robo";
    }
    const bcm_dispatch_t* table = nullptr;
    if (type != nullptr) {
        for (int i = 0; bcm_dispatch_list[i] != nullptr; i++) {
            if (strcmp(bcm_dispatch_list[i]->name, type) == 0) {
                table = bcm_dispatch_list[i];
                break;
            }
        }
    }
    // Reached with an unknown type name, or with no type and no default for the unit.
    if (table == nullptr) {
        free_place(unit);
        return BCM_E_CONFIG;
    }

    c->dispatch = table;
    c->dispatch_unit = dispatch_unit;
    // The slot is stored as a generic function pointer and must be cast back to the hook's real
    // signature. A negative answer from the hook cancels the attach.
    int rv = reinterpret_cast<int (*)(int, const char*)>(table->op[BCM_SLOT_attach])(unit, c->subtype);
    if (rv < 0) {
        free_place(unit);
        return rv;
    }
    return unit;
}

int bcm_detach(int unit) {
    if (!place_taken(unit) || control_lock() == nullptr) return BCM_E_UNIT;
    sal_mutex_guard guard(control_lock());
    if (bcm_control[unit] == nullptr) return BCM_E_UNIT;  // lost a race with another detach
    // The hook runs while the record still exists. The place is then freed whatever the hook
    // answers, and its result is passed on.
    int rv = reinterpret_cast<int (*)(int)>(bcm_control[unit]->dispatch->op[BCM_SLOT_detach])(unit);
    free_place(unit);
    return rv;
}

// Answers the lowest matching unit. A null type matches any table, but a null subtype matches only
// units attached without one. The dispatch_unit must always be equal.
int bcm_find(const char* type, const char* subtype, int dispatch_unit) {
    for (int unit = 0; unit < BCM_MAX_NUM_UNITS; unit++) {
        const bcm_control_t* c = bcm_control[unit];
        if (c == nullptr || c->dispatch_unit != dispatch_unit) continue;
        if (type != nullptr && strcmp(c->dispatch->name, type) != 0) continue;
        if (subtype != nullptr ? (c->subtype == nullptr || strcmp(c->subtype, subtype) != 0)
                               : c->subtype != nullptr) {
            continue;
        }
        return unit;
    }
    return BCM_E_NOT_FOUND;
}

int bcm_attach_check(int unit) { return place_taken(unit) ? BCM_E_NONE : BCM_E_UNIT; }

int bcm_unit_valid(int unit) { return place_taken(unit) ? 1 : 0; }

int bcm_unit_local(int unit) { return place_taken(unit) && (bcm_control[unit]->flags & BCM_CONTROL_F_LOCAL) ? 1 : 0; }

int bcm_unit_remote(int unit) {
    return place_taken(unit) && (bcm_control[unit]->flags & BCM_CONTROL_F_REMOTE) ? 1 : 0;
}

// An unattached unit gives BCM_E_NOT_FOUND here, where bcm_attach_check gives BCM_E_UNIT.
int bcm_unit_dispatch_get(int unit, int* dispatch_unit) {
    if (!place_taken(unit)) return BCM_E_NOT_FOUND;
    if (dispatch_unit == nullptr) return BCM_E_PARAM;
    *dispatch_unit = bcm_control[unit]->dispatch_unit;
    return BCM_E_NONE;
}

// Copies the subtype, always NUL-terminated (cut short to fit the buffer),
// and answers the bytes written with the NUL. A unit attached without a
// subtype gives the empty text.
int bcm_unit_subtype_get(int unit, char* buf, int size) {
    if (!place_taken(unit)) return BCM_E_NOT_FOUND;
    if (buf == nullptr || size < 1) return BCM_E_PARAM;
    const char* s = bcm_control[unit]->subtype ? bcm_control[unit]->subtype : "";
    size_t len = strlen(s);
    // One byte is kept for the NUL: "abcdef" with size 4 gives n = 3, so "abc" is stored and 4 is
    // returned.
    size_t n = len < static_cast<size_t>(size - 1) ? len : static_cast<size_t>(size - 1);
    memcpy(buf, s, n);
    buf[n] = '\0';
    return static_cast<int>(n + 1);
}

// Keeps overwriting the answer while counting up, so the highest attached unit remains. With none
// attached the answer is -1, still with BCM_E_NONE.
int bcm_unit_last_get(int* unit) {
    *unit = -1;
    for (int u = 0; u < BCM_MAX_NUM_UNITS; u++) {
        if (bcm_control[u] != nullptr) *unit = u;
    }
    return BCM_E_NONE;
}

int bcm_unit_max() { return BCM_MAX_NUM_UNITS; }

// A unit that is already attached skips straight to its init slot, so calling this again repeats
// the init. Otherwise the chip layer must know the unit before it is attached with the default
// type.
int bcm_init(int unit) {
    if (static_cast<unsigned>(unit) >= static_cast<unsigned>(BCM_MAX_NUM_UNITS)) return BCM_E_UNIT;
    if (bcm_control[unit] == nullptr) {
        if (!SOC_UNIT_VALID(unit)) return BCM_E_UNIT;
        int rv = bcm_attach(unit, nullptr, nullptr, unit);
        if (rv < 0) return rv;
    }
    return reinterpret_cast<int (*)(int)>(bcm_control[unit]->dispatch->op[BCM_SLOT_init])(unit);
}

// Unavailable operations: dispatch bodies and implementations.
#define BCM_OP(slot, name, module)
// The slot list is expanded with BCM_OP empty, so only unavailable operations get bodies here. The
// wrapper forwards just the unit, since the implementation reads no other argument.
#define BCM_NA(slot, name)                                                                        \
    int bcm_##name(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_##name, unit); } \
    int bcm_robo_##name(int unit, ...) { return BCM_E_UNAVAIL; }
#define BCM_NA_TRACE(slot, name, flag, sep)                                                       \
    int bcm_##name(int unit, ...) { return bcm_dispatch_call<bcm_unavail_f>(BCM_SLOT_##name, unit); } \
    int bcm_robo_##name(int unit, ...) {                                                          \
        soc_cm_debug(flag, "BCM API : bcm_robo_" #name "().." sep "unavailable\n");               \
        return BCM_E_UNAVAIL;                                                                     \
    }
#include "switchapi/dispatch_slots.h"
#undef BCM_OP
#undef BCM_NA
#undef BCM_NA_TRACE

// Custom port hook: one handler per unit; selector 1 sets, 2 gets.
int bcm_robo_custom_register(int unit, bcm_custom_cb_t handler) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    custom_handler[unit] = handler;
    return BCM_E_NONE;
}

// Goes back through the dispatch table with a null handler, so the unit checks of registering
// apply here too.
int bcm_robo_custom_unregister(int unit) { return bcm_custom_register(unit, nullptr); }

int bcm_robo_custom_port_set(int unit, bcm_port_t port, int len, uint32_t* args) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    // No handler registered means the operation is unavailable. Otherwise the handler's own result
    // is returned unchanged.
    if (custom_handler[unit] == nullptr) return BCM_E_UNAVAIL;
    return custom_handler[unit](unit, port, 1, len, args);
}

int bcm_robo_custom_port_get(int unit, bcm_port_t port, int len, uint32_t* args) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (custom_handler[unit] == nullptr) return BCM_E_UNAVAIL;
    return custom_handler[unit](unit, port, 2, len, args);
}

// Stacking: a unit is its own module.
int bcm_robo_stk_my_modid_get(int unit, int* modid) {
    if (modid == nullptr) return BCM_E_PARAM;
    *modid = unit;
    return BCM_E_NONE;
}

int bcm_robo_stk_modid_get(int unit, int* modid) {
    if (unit > BCM_MAX_NUM_UNITS || modid == nullptr) return BCM_E_PARAM;
    *modid = unit;
    return BCM_E_NONE;
}

int bcm_robo_stk_modport_get(int unit, int modid, bcm_port_t* port) {
    if (unit > BCM_MAX_NUM_UNITS || modid > BCM_MAX_NUM_UNITS || port == nullptr) return BCM_E_PARAM;
    *port = 0;
    return BCM_E_NONE;
}

int bcm_robo_topo_port_get(int unit, int dest_modid, bcm_port_t* exit_port) {
    return bcm_topo_port_lookup(unit, dest_modid, exit_port);
}

// BCM_DISPATCH takes both the slot number and the function type from the name, so a wrapper's
// arguments must match the bcm_robo_ declaration.
int bcm_custom_register(int unit, bcm_custom_cb_t handler) { return BCM_DISPATCH(custom_register, unit, handler); }
int bcm_custom_unregister(int unit) { return BCM_DISPATCH(custom_unregister, unit); }
int bcm_custom_port_set(int unit, bcm_port_t port, int len, uint32_t* args) {
    return BCM_DISPATCH(custom_port_set, unit, port, len, args);
}
int bcm_custom_port_get(int unit, bcm_port_t port, int len, uint32_t* args) {
    return BCM_DISPATCH(custom_port_get, unit, port, len, args);
}
int bcm_stk_my_modid_get(int unit, int* modid) { return BCM_DISPATCH(stk_my_modid_get, unit, modid); }
int bcm_stk_modid_get(int unit, int* modid) { return BCM_DISPATCH(stk_modid_get, unit, modid); }
int bcm_stk_modport_get(int unit, int modid, bcm_port_t* port) { return BCM_DISPATCH(stk_modport_get, unit, modid, port); }
int bcm_topo_port_get(int unit, int dest_modid, bcm_port_t* exit_port) {
    return BCM_DISPATCH(topo_port_get, unit, dest_modid, exit_port);
}

// Frees the records directly, without calling the units' detach hooks.
void bcm_registry_reset() {
    for (int unit = 0; unit < BCM_MAX_NUM_UNITS; unit++) free_place(unit);
    for (auto& h : custom_handler) h = nullptr;
}
