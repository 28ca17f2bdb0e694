// Logical port lists.
#include "lport/bcmx_lplist.h"

#include <algorithm>
#include <cstring>

#include "core/sal.h"

namespace {

// Keeps an array of logical ports that grows as entries are added, and converts it to and from a
// unit's port bitmap. The small helpers here treat a null list, a list without array and a
// negative last alike as empty, so the public functions share one notion of emptiness. Adding and
// appending first make sure of an array, then of room, and only then write. Removal closes the
// gap, which keeps the order and lets searches resume at the same index.
bool has_array(const bcmx_lplist_t* list) { return list != nullptr && list->ports != nullptr; }
bool is_empty(const bcmx_lplist_t* list) { return !has_array(list) || list->last < 0; }
int count_of(const bcmx_lplist_t* list) { return is_empty(list) ? 0 : list->last + 1; }

bcmx_lport_t* ports_alloc(int n, const char* tag) {
    return static_cast<bcmx_lport_t*>(sal_alloc(sizeof(bcmx_lport_t) * static_cast<size_t>(n), tag));
}

// A list without array gets one of the smallest capacity.
int ensure_array(bcmx_lplist_t* list) {
    if (list == nullptr) return BCM_E_PARAM;
    return list->ports != nullptr ? BCM_E_NONE : bcmx_lplist_init_default(list);
}

// Room for `more` entries with a slot left over, growing by the step.
int ensure_room(bcmx_lplist_t* list, int more) {
    // The strict comparison keeps one slot free. With 15 entries in 16 slots, one more gives need
    // 16, which is not below 16, so the array grows to 16 + 16 = 32.
    const int need = count_of(list) + more;
    if (need < list->alloc) return BCM_E_NONE;
    return bcmx_lplist_grow(list, need + BCMX_LPLIST_MIN);
}

}  // namespace

int bcmx_lplist_init(bcmx_lplist_t* list, int count, int) {
    if (list == nullptr) return BCM_E_PARAM;
    // Re-initialising must not leak the array the list holds.
    if (list->ports != nullptr) sal_free(list->ports);
    const int alloc = std::max(count, BCMX_LPLIST_MIN);
    // The result goes straight into the record, so after a failed allocation the list has no array
    // instead of a pointer to the freed one. last and alloc are set only on success.
    list->ports = ports_alloc(alloc, "lpports");
    if (list->ports == nullptr) return BCM_E_MEMORY;
    list->last = -1;
    list->alloc = alloc;
    return BCM_E_NONE;
}

int bcmx_lplist_init_default(bcmx_lplist_t* list) { return bcmx_lplist_init(list, 0, 0); }

int bcmx_lplist_free(bcmx_lplist_t* list) {
    // A second free finds no array and gets BCM_E_PARAM. last and alloc keep their old values, but
    // the null pointer makes the list count as empty, and the next add allocates afresh.
    if (!has_array(list)) return BCM_E_PARAM;
    sal_free(list->ports);
    list->ports = nullptr;
    return BCM_E_NONE;
}

int bcmx_lplist_clear(bcmx_lplist_t* list) {
    // The array and its capacity stay for reuse.
    if (has_array(list)) list->last = -1;
    return BCM_E_NONE;
}

int bcmx_lplist_is_null(const bcmx_lplist_t* list) { return has_array(list) ? 0 : 1; }
int bcmx_lplist_is_empty(const bcmx_lplist_t* list) { return is_empty(list) ? 1 : 0; }

int bcmx_lplist_grow(bcmx_lplist_t* list, int alloc) {
    // Shrinking is refused, so the entries in use always fit the new array; a capacity equal to
    // the current one is accepted and merely moves the entries.
    if (!has_array(list) || alloc < list->alloc) return -1;
    bcmx_lport_t* p = ports_alloc(alloc, "lplist");
    // The old array is released only after the copy, so a failed allocation leaves the list as it
    // was.
    if (p == nullptr) return BCM_E_MEMORY;
    std::copy_n(list->ports, count_of(list), p);
    sal_free(list->ports);
    list->ports = p;
    list->alloc = alloc;
    return BCM_E_NONE;
}

int bcmx_lplist_add(bcmx_lplist_t* list, bcmx_lport_t lport) {
    int rv = ensure_array(list);
    if (rv < 0) return rv;
    rv = ensure_room(list, 1);
    if (rv < 0) return rv;
    // Any negative last means empty; bringing it to -1 makes the increment below land on slot 0.
    if (list->last < 0) list->last = -1;
    list->ports[++list->last] = lport;
    return BCM_E_NONE;
}

int bcmx_lplist_find(const bcmx_lplist_t* list, bcmx_lport_t lport) { return bcmx_lplist_find_from(list, 0, lport); }

int bcmx_lplist_find_from(const bcmx_lplist_t* list, int start, bcmx_lport_t lport) {
    if (is_empty(list)) return BCM_E_NOT_FOUND;
    // Callers that remove and search again rely on this negative answer: after the last entry is
    // removed, the same index lies past the end.
    if (start < 0 || start > list->last) return BCM_E_PARAM;
    for (int i = start; i <= list->last; ++i) {
        if (list->ports[i] == lport) return i;
    }
    return BCM_E_NOT_FOUND;
}

bcmx_lport_t bcmx_lplist_index_get(const bcmx_lplist_t* list, int index) {
    if (!has_array(list) || index < 0 || index > list->last) return BCMX_LPORT_INVALID;
    return list->ports[index];
}

int bcmx_lplist_idx_remove(bcmx_lplist_t* list, int index) {
    if (is_empty(list) || index < 0 || index > list->last) return BCM_E_PARAM;
    // The entries behind the index move down one place, and the one that followed now sits at
    // index. For the last entry the range is empty and only last changes.
    std::copy(list->ports + index + 1, list->ports + list->last + 1, list->ports + index);
    --list->last;
    return BCM_E_NONE;
}

int bcmx_lplist_uniq(bcmx_lplist_t* list) {
    if (is_empty(list)) return BCM_E_NONE;
    // The first occurrence stays and later ones go. From 5, 7, 5, 5 the search finds index 2,
    // removes it, finds the other 5 again at index 2, and leaves 5, 7. last shrinks during the
    // loop, so it is read anew each round.
    for (int i = 0; i < list->last; ++i) {
        const bcmx_lport_t v = list->ports[i];
        // A search past the end answers negative and ends the loop.
        for (int at = bcmx_lplist_find_from(list, i + 1, v); at >= 0; at = bcmx_lplist_find_from(list, at, v)) {
            bcmx_lplist_idx_remove(list, at);
        }
    }
    return BCM_E_NONE;
}

int bcmx_lplist_pbmp_add(bcmx_lplist_t* list, int unit, bcm_pbmp_t pbmp) {
    // Ports are added in ascending order: bitmap 0x5 adds ports 0 and 2. If an add fails, the
    // ports added before it stay in the list.
    for (int port = 0; port < 64; ++port) {
        if (((pbmp >> port) & 1) == 0) continue;
        int rv = bcmx_lplist_add(list, bcmx_unit_port_to_lport(unit, port));
        if (rv < 0) return rv;
    }
    return BCM_E_NONE;
}

int bcmx_lplist_pbmp_ptr_add(bcmx_lplist_t* list, int unit, const bcm_pbmp_t* pbmp) {
    if (list == nullptr) return BCM_E_PARAM;
    return bcmx_lplist_pbmp_add(list, unit, *pbmp);
}

int bcmx_lplist_append(bcmx_lplist_t* dst, const bcmx_lplist_t* src) {
    int rv = ensure_array(dst);
    if (rv < 0) return rv;
    const int n = count_of(src);
    if (n == 0) return BCM_E_NONE;
    rv = ensure_room(dst, n);
    if (rv < 0) return rv;
    if (dst->last < 0) dst->last = -1;
    // src->ports is read after the possible growth, so appending a list to itself copies from the
    // new array, and the source and target ranges do not overlap.
    std::copy_n(src->ports, n, dst->ports + dst->last + 1);
    dst->last += n;
    return BCM_E_NONE;
}

int bcmx_lplist_copy(bcmx_lplist_t* dst, const bcmx_lplist_t* src) {
    // Copying a list onto itself has to stop here, because the clear below would empty the source.
    if (dst == src) return dst == nullptr ? BCM_E_PARAM : BCM_E_NONE;
    int rv = ensure_array(dst);
    if (rv < 0) return rv;
    bcmx_lplist_clear(dst);
    if (is_empty(src)) return BCM_E_NONE;
    // The old entries are already dropped, so a fresh array replaces the small one without copying
    // them.
    if (dst->alloc < src->alloc) {
        rv = bcmx_lplist_init(dst, src->alloc, 0);
        if (rv < 0) return rv;
    }
    return bcmx_lplist_append(dst, src);
}

int bcmx_lplist_eq(const bcmx_lplist_t* a, const bcmx_lplist_t* b) {
    // Two empty lists are equal, whether null, without array or merely cleared.
    if (is_empty(a) || is_empty(b)) return is_empty(a) == is_empty(b) ? 1 : 0;
    auto within = [](const bcmx_lplist_t* x, const bcmx_lplist_t* y) {
        for (int i = 0; i <= x->last; ++i) {
            if (bcmx_lplist_find(y, x->ports[i]) < 0) return false;
        }
        return true;
    };
    // Compares membership both ways and ignores order and repeats: 1, 1, 2 equals 2, 1. The cost
    // grows with the product of both lengths.
    return within(a, b) && within(b, a) ? 1 : 0;
}

int bcmx_lplist_range(bcmx_lplist_t* list, bcmx_lport_t from, bcmx_lport_t to) {
    for (bcmx_lport_t lp = from; lp != BCMX_LPORT_INVALID; lp = bcmx_lport_next(lp)) {
        int rv = bcmx_lplist_add(list, lp);
        // The end port is included. If the walk never meets it, the ports up to the end of the
        // walk are added.
        if (rv < 0 || lp == to) return rv;
    }
    return BCM_E_NONE;
}

int bcmx_lplist_port_remove(bcmx_lplist_t* list, bcmx_lport_t lport, int all) {
    int removed = 0;
    // The search resumes at the removed index, since the next entry has moved there; starting one
    // further on would miss adjacent duplicates.
    for (int at = bcmx_lplist_find(list, lport); at >= 0; at = bcmx_lplist_find_from(list, at, lport)) {
        bcmx_lplist_idx_remove(list, at);
        ++removed;
        if (!all) break;
    }
    return removed > 0 ? BCM_E_NONE : BCM_E_NOT_FOUND;
}

int bcmx_lplist_port_delete(bcmx_lplist_t* list, bcmx_lport_t lport) { return bcmx_lplist_port_remove(list, lport, 0); }

int bcmx_lplist_sort(bcmx_lplist_t* list) {
    if (!is_empty(list)) std::sort(list->ports, list->ports + list->last + 1);
    return BCM_E_NONE;
}

int bcmx_lplist_to_pbmp(const bcmx_lplist_t* list, int unit, bcm_pbmp_t* pbmp) {
    bcm_pbmp_t bits = 0;
    for (int i = 0; i < count_of(list); ++i) {
        bcmx_lport_t lp = list->ports[i];
        // Works on the local copy, so the list keeps its CPU placeholder and can be converted for
        // another unit.
        if (lp == BCMX_LPORT_CPU) bcmx_unit_cpu_lport_get(unit, &lp);
        const bcmx_port_t* e = bcmx_lport_entry(lp);
        // The 1 is cast to the bitmap type before the shift so that high port numbers do not
        // overflow an int. Ports 0 and 3 of the unit give 0x9.
        if (e != nullptr && e->unit == unit) bits |= bcm_pbmp_t(1) << e->port;
    }
    *pbmp = bits;
    return BCM_E_NONE;
}
