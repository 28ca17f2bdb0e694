// The static multicast manager. Invariants, under its lock: groups 0 ..
// count-1 are in use, in insertion order, each with its own ports bitmap;
// the chip holds every group's ports in its entry (the group's MAC in its
// VLAN, or in VLAN 1 in port-based mode). The VLAN checks run before the
// lock is taken, so this lock is never held while the VLAN manager's is
// asked for (the VLAN manager asks this one while holding its own).
#include "managers/mcastmgr.h"

#include <cstring>

#include "core/sal.h"
#include "managers/managers.h"
#include "switchapi/bcm_error.h"

namespace {

constexpr int MODE_PORT_BASED = 1;
constexpr int PORT_BASED_VID = 1;

struct group {
    char name[MCASTMGR_NAME_SIZE];
    int32_t vid;
    uint8_t mac[6];
    upbmp ports;
};
group g_groups[MCASTMGR_GROUPS_MAX];
int g_group_count = 0;

int vlan_mode() { return vyx_vlanmgr_mode_get(); }
const mcastmgr_vlan_view vlanmgr_view = {vlan_mode, vyx_vlanmgr_exists, vyx_vlanmgr_port_is_member};
const mcastmgr_chip_ops* g_chip = &mcastmgr_chip_bcmx;
const mcastmgr_vlan_view* g_vlan = &vlanmgr_view;

sal_mutex_t mcast_lock() {
    static sal_mutex_t m = sal_mutex_create("MCASTMGR");
    return m;
}

int port_count() { return board_info.uport_count; }
bool port_based() { return g_vlan->mode() == MODE_PORT_BASED; }
int chip_vid(int vid) { return port_based() ? PORT_BASED_VID : vid; }
bool same_mac(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 6) == 0; }

// A scratch bitmap for every user port, freed with its scope.
struct ports_set {
    held_upbmp h{port_count()};
    upbmp* get() { return &h.b; }
    bool ok() const { return h.b.bits != nullptr; }
    bool empty() const {
        for (int u = 1; u <= port_count(); ++u)
            if (upbmp_test(&h.b, u)) return false;
        return true;
    }
};

// out := a minus b (minus c when given).
void ports_minus(const upbmp* a, const upbmp* b, const upbmp* c, upbmp* out) {
    upbmp_clear(out);
    for (int u = 1; u <= port_count(); ++u)
        if (upbmp_test(a, u) && !upbmp_test(b, u) && !(c && upbmp_test(c, u))) upbmp_add(out, u);
}

bool ports_equal(const upbmp* a, const upbmp* b) {
    for (int u = 0; u <= port_count(); ++u)
        if (upbmp_test(a, u) != upbmp_test(b, u)) return false;
    return true;
}

// The ports of every group but `skip` that shares `mac`; false when none does.
bool others_with_mac(const uint8_t* mac, int skip, upbmp* out) {
    upbmp_clear(out);
    bool any = false;
    for (int i = 0; i < g_group_count; ++i) {
        if (i == skip || !same_mac(g_groups[i].mac, mac)) continue;
        any = true;
        for (int u = 1; u <= port_count(); ++u)
            if (upbmp_test(&g_groups[i].ports, u)) upbmp_add(out, u);
    }
    return any;
}

bool vlan_allows(const mcastmgr_addr_t* r) {
    if (!g_vlan->exists(r->vid)) return false;
    for (int u = 1; u <= port_count(); ++u)
        if (upbmp_test(&r->ports, u) && !g_vlan->port_is_member(r->vid, u)) return false;
    return true;
}

// Non-empty sets only: an empty change asks nothing of the chip.
int chip_ports_add(const uint8_t* mac, int vid, ports_set& s) {
    return s.empty() ? BCM_E_NONE : g_chip->ports_add(mac, vid, s.get());
}
int chip_ports_remove(const uint8_t* mac, int vid, ports_set& s) {
    return s.empty() ? BCM_E_NONE : g_chip->ports_remove(mac, vid, s.get());
}

// Puts a group's ports into the chip: in port-based mode into the shared
// entry of its MAC when there is one, else into a new entry.
int chip_put(const uint8_t* mac, int vid, const upbmp* ports) {
    if (port_based()) {
        ports_set cur;
        if (!cur.ok()) return BCM_E_MEMORY;
        if (g_chip->entry_get(mac, PORT_BASED_VID, cur.get()) == BCM_E_NONE)
            return g_chip->ports_add(mac, PORT_BASED_VID, ports);
    }
    return g_chip->entry_add(mac, chip_vid(vid), ports);
}

// Takes group i out of the chip, leaving the ports other groups of its MAC
// still need in port-based mode.
int chip_take(int i) {
    const group& gi = g_groups[i];
    if (port_based()) {
        ports_set others, gone;
        if (!others.ok() || !gone.ok()) return BCM_E_MEMORY;
        if (others_with_mac(gi.mac, i, others.get())) {
            ports_minus(&gi.ports, others.get(), nullptr, gone.get());
            return chip_ports_remove(gi.mac, PORT_BASED_VID, gone);
        }
    }
    return g_chip->entry_remove(gi.mac, chip_vid(gi.vid));
}

bool store(group& g, const mcastmgr_addr_t* r) {
    upbmp ports{};
    if (upbmp_alloc(&ports, port_count()) != 0) return false;
    for (int u = 1; u <= port_count(); ++u)
        if (upbmp_test(&r->ports, u)) upbmp_add(&ports, u);
    upbmp_free(&g.ports);
    std::memcpy(g.name, r->name, sizeof g.name);
    g.vid = r->vid;
    std::memcpy(g.mac, r->mac, 6);
    g.ports = ports;
    return true;
}

// Only the ports of group i change (same MAC and VLAN).
int modify_ports(int i, const mcastmgr_addr_t* r) {
    group& gi = g_groups[i];
    if (ports_equal(&r->ports, &gi.ports)) return BCM_E_NONE;
    ports_set cur, added, removed, others;
    if (!cur.ok() || !added.ok() || !removed.ok() || !others.ok()) return BCM_E_MEMORY;
    int vid = chip_vid(gi.vid);
    int rv = g_chip->entry_get(gi.mac, vid, cur.get());
    if (rv < 0) return rv;
    if (port_based()) others_with_mac(gi.mac, i, others.get());
    ports_minus(&r->ports, &gi.ports, others.get(), added.get());
    ports_minus(&gi.ports, &r->ports, others.get(), removed.get());
    rv = chip_ports_add(gi.mac, vid, added);
    if (rv < 0) {
        chip_ports_remove(gi.mac, vid, added);
        return rv;
    }
    rv = chip_ports_remove(gi.mac, vid, removed);
    if (rv < 0) {
        // Back to the ports the table still holds.
        chip_ports_remove(gi.mac, vid, added);
        chip_ports_add(gi.mac, vid, removed);
        return rv;
    }
    for (int u = 1; u <= port_count(); ++u) {
        if (upbmp_test(&r->ports, u)) upbmp_add(&gi.ports, u);
        else upbmp_remove(&gi.ports, u);
    }
    return BCM_E_NONE;
}

}  // namespace

void mcastmgr_name_set(char (&field)[MCASTMGR_NAME_SIZE], const char* name) {
    size_t n = 0;
    if (name) {
        n = strnlen(name, MCASTMGR_NAME_SIZE);
        std::memcpy(field, name, n);
    }
    std::memset(field + n, 0, MCASTMGR_NAME_SIZE - n);
}

int mcastmgr_count_get() { return g_group_count; }

int mcastmgr_get_by_index(int index, mcastmgr_addr_t* rec) {
    sal_mutex_guard g(mcast_lock());
    if (index < 0 || index >= g_group_count) return BCM_E_FAIL;
    const group& gi = g_groups[index];
    std::memcpy(rec->name, gi.name, sizeof rec->name);
    rec->vid = gi.vid;
    std::memcpy(rec->mac, gi.mac, 6);
    rec->ports = upbmp{};
    if (upbmp_alloc(&rec->ports, port_count()) != 0) return BCM_E_MEMORY;
    std::memcpy(rec->ports.bits, gi.ports.bits, rec->ports.size < gi.ports.size ? rec->ports.size : gi.ports.size);
    return BCM_E_NONE;
}

int mcastmgr_addr_add(const mcastmgr_addr_t* rec) {
    bool allowed = vlan_allows(rec);
    sal_mutex_guard g(mcast_lock());
    if (g_group_count == MCASTMGR_GROUPS_MAX) return BCM_E_FULL;
    for (int i = 0; i < g_group_count; ++i) {
        const group& gi = g_groups[i];
        if (gi.vid == rec->vid && same_mac(gi.mac, rec->mac) && std::strncmp(gi.name, rec->name, sizeof gi.name) == 0)
            return BCM_E_EXISTS;
    }
    if (!allowed) return BCM_E_FAIL;
    int rv = chip_put(rec->mac, rec->vid, &rec->ports);
    // A group whose bitmap cannot be kept stays in the chip only.
    if (rv == BCM_E_NONE && store(g_groups[g_group_count], rec)) ++g_group_count;
    return rv;
}

int mcastmgr_addr_modify(int index, const mcastmgr_addr_t* rec) {
    bool allowed = vlan_allows(rec);
    sal_mutex_guard g(mcast_lock());
    if (index < 0 || index >= g_group_count || !allowed) return BCM_E_FAIL;
    group& gi = g_groups[index];
    if (gi.vid == rec->vid && same_mac(gi.mac, rec->mac)) return modify_ports(index, rec);
    int rv = chip_take(index);
    if (rv < 0) return rv;
    rv = chip_put(rec->mac, rec->vid, &rec->ports);
    if (rv < 0) {
        chip_put(gi.mac, gi.vid, &gi.ports);
        return rv;
    }
    store(gi, rec);
    return rv;
}

int mcastmgr_addr_delete(int vid, const uint8_t mac[6]) {
    sal_mutex_guard g(mcast_lock());
    int i = 0;
    while (i < g_group_count && !(g_groups[i].vid == vid && same_mac(g_groups[i].mac, mac))) ++i;
    if (i == g_group_count) return BCM_E_NOT_FOUND;
    int rv = chip_take(i);
    if (rv != BCM_E_NONE) return rv;
    upbmp gone = g_groups[i].ports;
    for (int j = i; j + 1 < g_group_count; ++j) g_groups[j] = g_groups[j + 1];
    --g_group_count;
    g_groups[g_group_count] = group{};
    upbmp_free(&gone);
    return rv;
}

int mcastmgr_delete_all() {
    sal_mutex_guard g(mcast_lock());
    for (int i = 0; i < g_group_count; ++i) {
        g_chip->entry_remove(g_groups[i].mac, chip_vid(g_groups[i].vid));
        upbmp_free(&g_groups[i].ports);
        g_groups[i] = group{};
    }
    g_group_count = 0;
    return BCM_E_NONE;
}

int mcastmgr_vlan_port_is_member(int vid, int uport) {
    sal_mutex_guard g(mcast_lock());
    for (int i = 0; i < g_group_count; ++i)
        if (g_groups[i].vid == vid && upbmp_test(&g_groups[i].ports, uport)) return 1;
    return 0;
}

void mcastmgr_chip_set(const mcastmgr_chip_ops* ops) { g_chip = ops ? ops : &mcastmgr_chip_bcmx; }
void mcastmgr_vlan_view_set(const mcastmgr_vlan_view* view) { g_vlan = view ? view : &vlanmgr_view; }
