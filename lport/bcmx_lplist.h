// Logical port lists: a growable array of logical ports, and its
// conversions to and from one unit's port bitmap.
//
// Invariants: ports is null (no array) or holds alloc entries, alloc >= 16;
// entries 0..last are the list in the order added; after every add
// last + 1 < alloc (one slot stays free). The record belongs to the caller
// and must start zeroed ({}), since init frees an array the record holds.
#pragma once
#include <cstdint>

#include "lport/bcmx_port.h"

struct bcmx_lplist_t {
    int32_t last;  // index of the last entry; -1 when empty
    int32_t alloc;
    bcmx_lport_t* ports;
};

constexpr int BCMX_LPLIST_MIN = 16;  // smallest capacity, and the growth step

int bcmx_lplist_init(bcmx_lplist_t* list, int count, int flags);
int bcmx_lplist_init_default(bcmx_lplist_t* list);
int bcmx_lplist_free(bcmx_lplist_t* list);
int bcmx_lplist_clear(bcmx_lplist_t* list);
int bcmx_lplist_is_null(const bcmx_lplist_t* list);
int bcmx_lplist_is_empty(const bcmx_lplist_t* list);
int bcmx_lplist_add(bcmx_lplist_t* list, bcmx_lport_t lport);
int bcmx_lplist_find(const bcmx_lplist_t* list, bcmx_lport_t lport);
int bcmx_lplist_find_from(const bcmx_lplist_t* list, int start, bcmx_lport_t lport);
bcmx_lport_t bcmx_lplist_index_get(const bcmx_lplist_t* list, int index);
int bcmx_lplist_idx_remove(bcmx_lplist_t* list, int index);
int bcmx_lplist_uniq(bcmx_lplist_t* list);
int bcmx_lplist_pbmp_add(bcmx_lplist_t* list, int unit, bcm_pbmp_t pbmp);
int bcmx_lplist_pbmp_ptr_add(bcmx_lplist_t* list, int unit, const bcm_pbmp_t* pbmp);
int bcmx_lplist_grow(bcmx_lplist_t* list, int alloc);
int bcmx_lplist_append(bcmx_lplist_t* dst, const bcmx_lplist_t* src);
int bcmx_lplist_copy(bcmx_lplist_t* dst, const bcmx_lplist_t* src);
int bcmx_lplist_eq(const bcmx_lplist_t* a, const bcmx_lplist_t* b);
int bcmx_lplist_range(bcmx_lplist_t* list, bcmx_lport_t from, bcmx_lport_t to);
int bcmx_lplist_port_remove(bcmx_lplist_t* list, bcmx_lport_t lport, int all);
int bcmx_lplist_port_delete(bcmx_lplist_t* list, bcmx_lport_t lport);
int bcmx_lplist_sort(bcmx_lplist_t* list);
// The list's ports on one unit: -2 is the unit's CPU port, ports of other
// units and invalid entries are ignored. Always 0.
int bcmx_lplist_to_pbmp(const bcmx_lplist_t* list, int unit, bcm_pbmp_t* pbmp);
