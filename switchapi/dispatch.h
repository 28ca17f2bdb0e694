// Unit registry and dispatch table of the switch API.
//
// Every operation bcm_X(unit, ...) checks the unit and calls slot N of the
// unit's dispatch table, where the chip's implementation bcm_robo_X sits.
// The slots are listed in switchapi/dispatch_slots.h; BCM_SLOT_<name> is the
// slot of bcm_<name>.
#pragma once
#include <cstdint>

#include "chip/soc_driver.h"
#include "switchapi/bcm_error.h"

// Port numbers and port bitmaps as the chip layer has them (bit n = port n).
typedef int bcm_port_t;
typedef soc_pbmp_t bcm_pbmp_t;

constexpr int BCM_MAX_NUM_UNITS = 128;  // places of the registry
constexpr int BCM_UNITS_MAX = 16;       // units kept in the families' state tables

// Generic slot: every slot is stored as this and called as its real type.
typedef void (*bcm_op_t)();
// Type of the unavailable operations (and of families not built yet).
typedef int (*bcm_unavail_f)(int unit, ...);

constexpr int BCM_DISPATCH_SLOTS = 700;  // 1 to 699 used
enum bcm_slot_t : int {
    BCM_SLOT_attach = 1,
    BCM_SLOT_detach = 2,
#define BCM_OP(slot, name, module) BCM_SLOT_##name = slot,
#define BCM_NA(slot, name) BCM_SLOT_##name = slot,
#define BCM_NA_TRACE(slot, name, flag, sep) BCM_SLOT_##name = slot,
#include "switchapi/dispatch_slots.h"
#undef BCM_OP
#undef BCM_NA
#undef BCM_NA_TRACE
};

struct bcm_dispatch_t {
    const char* name;
    bcm_op_t op[BCM_DISPATCH_SLOTS];  // index = slot number
};

enum : uint32_t {
    BCM_CONTROL_F_REMOTE_2 = 0x2,  // left out of multi-unit multicast work
    BCM_CONTROL_F_LOCAL = 0x1000,
    BCM_CONTROL_F_REMOTE = 0x2000,
};

struct bcm_control_t {
    const bcm_dispatch_t* dispatch;
    int dispatch_unit;
    char* subtype;  // null when none was given
    uint32_t flags;
};

// The registry: null where no unit is attached.
extern bcm_control_t* bcm_control[BCM_MAX_NUM_UNITS];
// The dispatch tables, searched by name, null-terminated.
extern const bcm_dispatch_t* const bcm_dispatch_list[];
extern const bcm_dispatch_t bcm_robo_dispatch;  // "robo"

int bcm_attach(int unit, const char* type, const char* subtype, int dispatch_unit);
int bcm_detach(int unit);
int bcm_find(const char* type, const char* subtype, int dispatch_unit);
int bcm_attach_check(int unit);
int bcm_unit_valid(int unit);
int bcm_unit_local(int unit);
int bcm_unit_remote(int unit);
int bcm_unit_dispatch_get(int unit, int* dispatch_unit);
int bcm_unit_subtype_get(int unit, char* buf, int size);
int bcm_unit_last_get(int* unit);
int bcm_unit_max();
int bcm_init(int unit);

// The fixed body of a dispatch operation: unit check, slot call, no lock.
template <typename Fn, typename... Args>
inline int bcm_dispatch_call(int slot, int unit, Args... args) {
    if (static_cast<unsigned>(unit) >= static_cast<unsigned>(BCM_MAX_NUM_UNITS)) return BCM_E_UNIT;
    const bcm_control_t* c = bcm_control[unit];
    if (c == nullptr) return BCM_E_UNIT;
    return reinterpret_cast<Fn>(c->dispatch->op[slot])(unit, args...);
}
// Dispatch to the implementation bcm_robo_<name>, typed by its declaration.
#define BCM_DISPATCH(name, unit, ...) \
    bcm_dispatch_call<decltype(&bcm_robo_##name)>(BCM_SLOT_##name, unit __VA_OPT__(, ) __VA_ARGS__)

// Operations this chip lacks: they take any arguments and answer -16.
#define BCM_OP(slot, name, module)
#define BCM_NA(slot, name)                 \
    int bcm_##name(int unit, ...);         \
    int bcm_robo_##name(int unit, ...);
#define BCM_NA_TRACE(slot, name, flag, sep) BCM_NA(slot, name)
#include "switchapi/dispatch_slots.h"
#undef BCM_OP
#undef BCM_NA
#undef BCM_NA_TRACE

// Small operations kept with the table: the custom port hook, stacking and
// topology.
typedef int (*bcm_custom_cb_t)(int unit, bcm_port_t port, int type, int len, uint32_t* args);
int bcm_custom_register(int unit, bcm_custom_cb_t handler);
int bcm_custom_unregister(int unit);
int bcm_custom_port_set(int unit, bcm_port_t port, int len, uint32_t* args);
int bcm_custom_port_get(int unit, bcm_port_t port, int len, uint32_t* args);
int bcm_stk_my_modid_get(int unit, int* modid);
int bcm_stk_modid_get(int unit, int* modid);
int bcm_stk_modport_get(int unit, int modid, bcm_port_t* port);
int bcm_topo_port_get(int unit, int dest_modid, bcm_port_t* exit_port);

int bcm_robo_custom_register(int unit, bcm_custom_cb_t handler);
int bcm_robo_custom_unregister(int unit);
int bcm_robo_custom_port_set(int unit, bcm_port_t port, int len, uint32_t* args);
int bcm_robo_custom_port_get(int unit, bcm_port_t port, int len, uint32_t* args);
int bcm_robo_stk_my_modid_get(int unit, int* modid);
int bcm_robo_stk_modid_get(int unit, int* modid);
int bcm_robo_stk_modport_get(int unit, int modid, bcm_port_t* port);
int bcm_robo_topo_port_get(int unit, int dest_modid, bcm_port_t* exit_port);

// Tests: detach every unit and forget the family state of this layer.
void bcm_registry_reset();
