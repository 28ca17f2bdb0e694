// Logical ports: one number per port of every attached unit, handed out at
// unit attach, and the table that maps them back to (unit, port).
//
// Invariants: an entry is written once, at attach, under the layer's mutex
// "bcmx_init", and its valid bit is published last (release); readers that
// take no lock test the valid bit first (acquire) and then read the entry.
// The table is made once and never moved, so a valid entry stays readable.
#pragma once
#include <atomic>
#include <cstdint>

#include "switchapi/bcm_error.h"
#include "switchapi/dispatch.h"

typedef int bcmx_lport_t;

constexpr bcmx_lport_t BCMX_LPORT_INVALID = -1;  // no logical port
constexpr bcmx_lport_t BCMX_LPORT_CPU = -2;      // each unit's CPU port (L2 records, port lists)
constexpr bcmx_lport_t BCMX_LPORT_ALL = -3;      // every port of every unit (where a family says so)
constexpr int BCMX_LPORT_MAX_DEFAULT = 1024;
constexpr int BCMX_UNITS = BCM_MAX_NUM_UNITS;
constexpr int BCMX_UPORT_HASH_SIZE = 73;

// Kind bits of a table entry; each mirrors one set of the unit's port
// configuration read at attach.
enum : uint32_t {
    BCMX_PORT_F_VALID = 0x01,
    BCMX_PORT_F_STACK_INT = 0x02,  // first stacking-port set
    BCMX_PORT_F_STACK_EXT = 0x04,  // second stacking-port set
    BCMX_PORT_F_CPU = 0x08,
    BCMX_PORT_F_HG = 0x10,
    BCMX_PORT_F_FE = 0x20,
    BCMX_PORT_F_GE = 0x40,
    BCMX_PORT_F_XE = 0x80,
};

struct bcmx_port_t {
    int32_t unit;
    int32_t port;
    int32_t uport;  // user port id, the logical port number at attach
    uint32_t flags;
    int32_t modid;  // -1: the unit has none
    int32_t modport;
};

// Layer state. Written under "bcmx_init" (attach, detach, table init); read
// without the lock through the accessors below.
extern std::atomic<bcmx_port_t*> bcmx_lport_table;
extern std::atomic<int> bcmx_lport_max;
extern std::atomic<bcmx_lport_t> bcmx_lport_first;  // lowest handed out; -1 before the first attach
extern int bcmx_unit_list[BCMX_UNITS];
extern std::atomic<int> bcmx_unit_count;
extern bcmx_lport_t bcmx_unit_cpu_lport[BCMX_UNITS];

// The entry of a valid logical port, or null.
inline const bcmx_port_t* bcmx_lport_entry(bcmx_lport_t lport) {
    bcmx_port_t* t = bcmx_lport_table.load(std::memory_order_acquire);
    if (t == nullptr || lport < 0 || lport >= bcmx_lport_max.load(std::memory_order_acquire)) return nullptr;
    if ((__atomic_load_n(&t[lport].flags, __ATOMIC_ACQUIRE) & BCMX_PORT_F_VALID) == 0) return nullptr;
    return &t[lport];
}
inline bool bcmx_lport_valid(bcmx_lport_t lport) { return bcmx_lport_entry(lport) != nullptr; }
// Kind bits of a logical port; 0 when it is not valid.
inline uint32_t bcmx_lport_flags(bcmx_lport_t lport) {
    const bcmx_port_t* e = bcmx_lport_entry(lport);
    return e ? e->flags : 0;
}

int bcmx_init();
int bcmx_unit_attach(int unit);
int bcmx_unit_detach(int unit);
int bcmx_lport_table_init(int n);
bcmx_lport_t bcmx_lport_alloc();
bcmx_lport_t bcmx_lport_next(bcmx_lport_t lport);
int bcmx_lport_to_unit_port(bcmx_lport_t lport, int* unit, bcm_port_t* port);
bcmx_lport_t bcmx_unit_port_to_lport(int unit, bcm_port_t port);
bcmx_lport_t bcmx_modid_port_to_lport(int modid, bcm_port_t modport);
// -3 for a unit outside 0-127 (and -1 written); -7 when the unit has no CPU
// logical port (-1 written).
int bcmx_unit_cpu_lport_get(int unit, bcmx_lport_t* lport);
int bcmx_lport_to_modid(bcmx_lport_t lport, int* modid);
int bcmx_modid_to_unit(int modid, int* unit);

// User-port index.
struct bcmx_uport_node_t {
    int32_t uport;
    bcmx_lport_t lport;
    bcmx_uport_node_t* next;
    bcmx_uport_node_t* prev;
};
int bcmx_uport_set(bcmx_lport_t lport, int uport);
bcmx_lport_t bcmx_uport_to_lport(int uport);
int bcmx_uport_to_unit_port(int uport, int* unit, bcm_port_t* port);
int bcmx_lport_to_uport(bcmx_lport_t lport);
bcmx_uport_node_t* bcmx_uport_add(int uport);
void bcmx_uport_remove(int uport);

// Tests: forget every unit, port, registration and lock of this layer.
void bcmx_reset();
