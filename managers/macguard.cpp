// MAC guard.
//
// Invariants: secmac_entries 0 .. secmac_count-1 are used, in the order added, and every
// later entry is cleared. The manager's lock is held around every
// operation, and over the whole clean-up of a port being guarded.
#include "managers/macguard.h"

#include <array>
#include <cstring>

#include "managers/mgr_lock.h"
#include "switchapi/auth.h"

namespace {

struct secmac_entry {
    bcmx_l2_addr_t addr;
    uint32_t used;
};

mgr_lock guard_lock("MACGUARD");
uint32_t secmac_enabled = 0;
char secmac_port_table[SECMAC_PORT_TABLE] = {};
int32_t secmac_maximum = SECMAC_ENTRIES_MAX;
std::array<secmac_entry, SECMAC_ENTRIES_MAX> secmac_entries{};
int32_t secmac_count = 0;

int secmac_find(const bcmx_l2_addr_t& a) {
    for (int i = 0; i < secmac_count; ++i) {
        const secmac_entry& e = secmac_entries[size_t(i)];
        if (e.used && e.addr.vid == a.vid && std::memcmp(e.addr.mac, a.mac, 6) == 0) return i;
    }
    return -1;
}

int secmac_first_of_port(bcmx_lport_t port) {
    for (int i = 0; i < secmac_count; ++i)
        if (secmac_entries[size_t(i)].used && secmac_entries[size_t(i)].addr.lport == port) return i;
    return -1;
}

}  // namespace

void vyx_secmacmgr_enable_set(int flag) {
    mgr_lock::guard g(guard_lock);
    secmac_enabled = flag ? 1 : 0;
}

int vyx_secmacmgr_enable_get() {
    mgr_lock::guard g(guard_lock);
    return int(secmac_enabled);
}

void vyx_secmacmgr_port_table_set(const char table[SECMAC_PORT_TABLE]) {
    mgr_lock::guard g(guard_lock);
    std::memcpy(secmac_port_table, table, SECMAC_PORT_TABLE);
}

void vyx_secmacmgr_port_table_get(char table[SECMAC_PORT_TABLE]) {
    mgr_lock::guard g(guard_lock);
    std::memcpy(table, secmac_port_table, SECMAC_PORT_TABLE);
}

int vyx_secmacmgr_port_mode_set(bcmx_lport_t port, int mode) {
    mgr_lock::guard g(guard_lock);
    uint32_t word = uint32_t(mode);
    if (word & BCM_AUTH_MODE_AUTH) {
        // Guarded: only the chip's secure addresses pass, so the port's
        // listed and learnt addresses go first. The learnt ones go also
        // when the port had no secure entry: the chip's source match
        // would let them through until they age.
        word |= BCM_AUTH_SEC_SA_MATCH | BCM_AUTH_SEC_MODE_APPLY;
        for (int i; (i = secmac_first_of_port(port)) >= 0;)
            if (vyx_secmacmgr_l2addr_delete(&secmac_entries[size_t(i)].addr) != 1) break;
        bcmx_l2_addr_delete_by_port(port, 0);
    }
    return bcmx_auth_mode_set(port, word);
}

int vyx_secmacmgr_port_mode_get(bcmx_lport_t port, int* mode) {
    uint32_t word = 0;
    int rv = bcmx_auth_mode_get(port, &word);
    if (rv == 0 && mode) *mode = int(word);
    return rv;
}

int vyx_secmacmgr_l2addr_maxnum_set(int max) {
    if (max > SECMAC_ENTRIES_MAX) return 0;
    mgr_lock::guard g(guard_lock);
    secmac_maximum = max;
    return 1;
}

int vyx_secmacmgr_l2addr_maxnum_get() {
    mgr_lock::guard g(guard_lock);
    return secmac_maximum;
}

int vyx_secmacmgr_l2addr_count_get() {
    mgr_lock::guard g(guard_lock);
    return secmac_count;
}

int vyx_secmacmgr_l2addr_add(const bcmx_l2_addr_t* addr) {
    if (addr == nullptr || (addr->mac[0] & 0x01)) return 0;
    mgr_lock::guard g(guard_lock);
    if (secmac_count >= SECMAC_ENTRIES_MAX) return 0;
    bcmx_l2_addr_t rec = *addr;
    if (bcmx_l2_addr_add(&rec, nullptr) != 0) return 0;
    secmac_entries[size_t(secmac_count)] = secmac_entry{*addr, 1};
    ++secmac_count;
    return 1;
}

int vyx_secmacmgr_l2addr_delete(const bcmx_l2_addr_t* addr) {
    if (addr == nullptr) return 0;
    mgr_lock::guard g(guard_lock);
    int i = secmac_find(*addr);
    if (i < 0) return 1;
    // A copy: the record may be an entry of the table that moves below.
    const bcmx_l2_addr_t key = *addr;
    if (bcmx_l2_addr_delete(key.mac, key.vid) != 0) return 0;
    for (int k = i; k + 1 < secmac_count; ++k) secmac_entries[size_t(k)] = secmac_entries[size_t(k + 1)];
    --secmac_count;
    secmac_entries[size_t(secmac_count)] = secmac_entry{};
    return 1;
}

int vyx_secmacmgr_l2addr_get(int index, bcmx_l2_addr_t* addr) {
    mgr_lock::guard g(guard_lock);
    if (addr == nullptr || index < 0 || index >= secmac_count || !secmac_entries[size_t(index)].used) return 0;
    *addr = secmac_entries[size_t(index)].addr;
    return 1;
}

int vyx_secmacmgr_l2addr_exists(const bcmx_l2_addr_t* addr) {
    if (addr == nullptr) return 0;
    mgr_lock::guard g(guard_lock);
    return secmac_find(*addr) >= 0 ? 1 : 0;
}
