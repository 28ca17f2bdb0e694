// The MAC-table manager.
//
// Invariants: static entries 0 .. count-1 are used, in the order added, and
// every later entry is cleared; snapshot entries 0 .. total-1 are used and
// static <= total. The static table and the snapshot each have their own
// lock, held around every operation (the snapshot's also over a caller's
// take-and-read sequence, see fdbmgr_snapshot_session).
#include "managers/fdbmgr.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "chip/mem.h"
#include "chip/arl.h"
#include "core/board_info.h"
#include "core/sal.h"
#include "lport/bcmx_port.h"
#include "managers/mgr_chip.h"
#include "managers/mgr_lock.h"
#include "managers/uport_map.h"
#include "platform/mips.h"
#include "switchapi/l2.h"

namespace {

// A value-initialised entry has used 0, so assigning fdb_entry{} is how both tables free a slot.
struct fdb_entry {
    bcmx_l2_addr_t addr;
    uint32_t used;
};

mgr_lock static_lock("FDBMGR");
std::array<fdb_entry, FDBMGR_STATIC_MAX> static_table{};
// Eight bits are enough for a limit of 8; a limit above 255 would need a wider type.
uint8_t static_count = 0;

// Taken twice by one thread when fdbmgr_show opens a session and then calls fdbmgr_snapshot, so
// the lock must let its owner take it again.
mgr_lock snapshot_lock("FDBMGR SNAPSHOT");
std::array<fdb_entry, FDBMGR_SNAPSHOT_MAX> snapshot{};
int32_t snapshot_total = 0;
int32_t snapshot_static = 0;

constexpr uint8_t RESERVED_SLOW_PROTOCOLS[6] = {0x01, 0x80, 0xc2, 0x00, 0x00, 0x02};
constexpr uint8_t RESERVED_PAE[6] = {0x01, 0x80, 0xc2, 0x00, 0x00, 0x03};

// The lowest bit of the first octet marks a group address: 0x01 and 0xff are group, 0x02 is
// unicast.
bool is_group(const uint8_t* mac) { return mac[0] & 0x01; }
// Port and flags are not part of the key, and the same MAC in two VLANs is two entries.
bool same_key(const bcmx_l2_addr_t& a, const bcmx_l2_addr_t& b) {
    return a.vid == b.vid && std::memcmp(a.mac, b.mac, 6) == 0;
}

// Index of the used static entry with the record's VLAN id and MAC, or -1.
int static_find(const bcmx_l2_addr_t& addr) {
    // Callers hold static_lock, since a delete shifts entries and would make the index stale.
    for (int i = 0; i < static_count; ++i)
        if (static_table[size_t(i)].used && same_key(static_table[size_t(i)].addr, addr)) return i;
    return -1;
}

// Appends the unit's valid entries to the snapshot (callers hold its lock).
void snapshot_unit(int unit, bool with_cpu) {
    soc_control_t* soc = SOC_CONTROL(unit);
    if (soc == nullptr || soc->arl.arl_table == nullptr) return;
    const soc_pbmp_t valid = SOC_INFO(unit).all.bitmap;
    const soc_mem_info_t* mi = soc_mem_info_get(unit, L2_ARLm);
    // Both bounds are inclusive; without a memory description the whole table is walked.
    const int first = mi ? mi->index_min : 0;
    const int last = mi ? mi->index_max : ARL_TABLE_ENTRIES - 1;
    for (int i = first; i <= last; ++i) {
        uint32_t e[DRV_MEM_ENTRY_WORDS] = {0, 0, 0};
        {
            // Held for one entry at a time, so other users of the table can get in during the
            // walk. The snapshot is therefore not one instant: an address that moves meanwhile may
            // appear twice or not at all.
            sal_mutex_guard g(soc->arl.arl_table_mutex);
            soc_arl_shadow_get(unit, i, e);
        }
        if ((e[0] | e[1] | e[2]) == 0) continue;
        uint32_t v[2] = {0, 0};
        drv_mem_field_get(unit, DRV_MEM_ARL, DRV_MEM_FIELD_VALID, e, v);
        if (v[0] == 0) continue;
        bcm_l2_addr_t rec{};
        if (_bcm_robo_l2_from_arl(unit, &rec, e) < 0) continue;
        const bool cpu = mgr_chip_port_is_cpu(unit, rec.port);
        // A CPU entry is judged by with_cpu alone, so the CPU port need not be in the port bitmap;
        // any other entry needs its port there.
        if (cpu ? !with_cpu : !SOC_PBMP_MEMBER(valid, rec.port)) continue;
        if (rec.flags & BCM_L2_MCAST) continue;
        // A full snapshot ends the walk without an error, and later units then add nothing.
        if (snapshot_total >= FDBMGR_SNAPSHOT_MAX) return;
        fdb_entry& s = snapshot[size_t(snapshot_total)];
        s.addr = bcmx_l2_addr_t{};
        s.addr.flags = rec.flags;
        std::memcpy(s.addr.mac, rec.mac, 6);
        s.addr.vid = rec.vid;
        s.addr.lport = cpu ? BCMX_LPORT_CPU : bcmx_unit_port_to_lport(unit, rec.port);
        s.addr.tgid = rec.tgid;
        s.addr.rtag = rec.rtag;
        s.addr.cos_dst = rec.cos_dst;
        s.addr.cos_src = rec.cos_src;
        s.addr.l2mc_index = rec.l2mc_index;
        s.addr.unit = unit;
        s.addr.group = rec.group;
        s.used = 1;
        ++snapshot_total;
        // An exact match: an entry with a further flag beside the static one counts as dynamic.
        // fdbmgr_show compares the same way, so its listing agrees with the counts.
        if (rec.flags == BCM_L2_STATIC) ++snapshot_static;
    }
}

void snapshot_empty() {
    // Entries past the total are already clear, so only the used ones are wiped; the total must be
    // reset after the loop, not before.
    for (int i = 0; i < snapshot_total; ++i) snapshot[size_t(i)] = fdb_entry{};
    snapshot_total = 0;
    snapshot_static = 0;
}

// The port as the console shows it: the number, "g1" and "g2" for the
// gigabit ports at the end.
void port_name(bcmx_lport_t lport, char* out, size_t size) {
    int uport = 0;
    if (ulpm_to_uport(lport, &uport) != 0) {
        std::snprintf(out, size, "-");
        return;
    }
    const int n = board_info.uport_count, gig = board_info.gig_port_count;
    // With 26 ports of which 2 are gigabit, 24 prints as "24", 25 as "g1" and 26 as "g2".
    if (uport > n - gig) {
        std::snprintf(out, size, "g%d", uport - (n - gig));
    } else {
        std::snprintf(out, size, "%d", uport);
    }
}

constexpr int PAGE_LINES = 22;
constexpr uint32_t PAGER_POLL_US = 10000;

// Waits for the pager's answer: true to go on, false to quit. A console at
// its end of input quits, as nobody can answer any more.
bool pager_continue() {
    for (;;) {
        char c = 0;
        int r = hal_cons_getc_nowait(&c);
        if (r < 0) return false;
        if (r > 0) {
            // Other keys are swallowed and the wait goes on.
            if (c == 'q') return false;
            if (c == ' ') return true;
        }
        sal_usleep(PAGER_POLL_US);
    }
}

}  // namespace

void fdbmgr_init() {
    {
        mgr_lock::guard g(static_lock);
        static_table.fill(fdb_entry{});
        static_count = 0;
    }
    fdbmgr_reserved_mac_init();
}

void fdbmgr_reserved_mac_init() {
    // Slots 1 and 2 are written, so at least three must exist; slot 0 is left as it is.
    if (bcmx_l2_bpdu_count() <= 2) return;
    bcmx_l2_bpdu_set(1, RESERVED_SLOW_PROTOCOLS);
    bcmx_l2_bpdu_set(2, RESERVED_PAE);
}

int fdbmgr_static_add(const bcmx_l2_addr_t* addr) {
    if (addr == nullptr || is_group(addr->mac)) return 0;
    mgr_lock::guard g(static_lock);
    // Tested before the chip is written, so a full table never leaves an entry in the chip that
    // the manager does not know.
    if (static_count >= FDBMGR_STATIC_MAX) return 0;
    // The chip call gets a copy through a non-const pointer; the table stores the caller's record
    // as given.
    bcmx_l2_addr_t rec = *addr;
    if (bcmx_l2_addr_add(&rec, nullptr) != 0) return 0;
    static_table[static_count] = fdb_entry{*addr, 1};
    ++static_count;
    return 1;
}

int fdbmgr_static_delete(const bcmx_l2_addr_t* addr) {
    if (addr == nullptr) return 0;
    mgr_lock::guard g(static_lock);
    int i = static_find(*addr);
    if (i < 0) return 0;
    // The chip goes first: if it refuses, the table still lists the entry and the delete can be
    // tried again.
    if (bcmx_l2_addr_delete(addr->mac, addr->vid) != 0) return 0;
    // Closing the gap keeps the order of adding. Deleting index 1 of 4 moves 2 to 1 and 3 to 2,
    // then slot 3 is cleared.
    for (int k = i; k + 1 < static_count; ++k) static_table[size_t(k)] = static_table[size_t(k + 1)];
    --static_count;
    static_table[static_count] = fdb_entry{};
    return 1;
}

int fdbmgr_static_exists(const bcmx_l2_addr_t* addr) {
    if (addr == nullptr) return 0;
    mgr_lock::guard g(static_lock);
    return static_find(*addr) >= 0 ? 1 : 0;
}

int fdbmgr_static_count_get() {
    mgr_lock::guard g(static_lock);
    return static_count;
}

int fdbmgr_static_get(int index, bcmx_l2_addr_t* addr) {
    mgr_lock::guard g(static_lock);
    if (addr == nullptr || index < 0 || index >= static_count || !static_table[size_t(index)].used) return 0;
    *addr = static_table[size_t(index)].addr;
    return 1;
}

// The lock lasts as long as the object, so a session must be a named local; a temporary would give
// it back at the end of its statement.
fdbmgr_snapshot_session::fdbmgr_snapshot_session() { snapshot_lock.take(); }
fdbmgr_snapshot_session::~fdbmgr_snapshot_session() { snapshot_lock.give(); }

// Answers 0 when done, unlike the 1 for success used by most calls here.
int fdbmgr_snapshot(int with_cpu) {
    mgr_lock::guard g(snapshot_lock);
    snapshot_empty();
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) snapshot_unit(bcmx_unit_list[i], with_cpu != 0);
    return 0;
}

void fdbmgr_snapshot_clear() {
    mgr_lock::guard g(snapshot_lock);
    snapshot_empty();
}

int fdbmgr_snapshot_get(int index, bcmx_l2_addr_t* addr) {
    mgr_lock::guard g(snapshot_lock);
    if (addr == nullptr || index < 0 || index >= snapshot_total || !snapshot[size_t(index)].used) return 0;
    *addr = snapshot[size_t(index)].addr;
    return 1;
}

int fdbmgr_count_get(int type) {
    mgr_lock::guard g(snapshot_lock);
    switch (type) {
    case 0: return snapshot_total;
    case 1: return snapshot_static;
    // Cannot go negative, as every static entry was also counted in the total.
    case 2: return snapshot_total - snapshot_static;
    default: return -4;
    }
}

int fdbmgr_dynamic_flush() {
    const int n = bcmx_unit_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) bcm_robo_l2_clear(bcmx_unit_list[i]);
    // The caller is blocked for 450 ms once all units have been told to clear.
    sal_usleep(450000);
    return 1;
}

void fdbmgr_show() {
    // Held until the listing ends, pager waits included, so the table can be read directly below
    // while other snapshot users wait.
    fdbmgr_snapshot_session session;
    fdbmgr_snapshot();
    std::printf("count of l2addrs is %d\n", snapshot_total);
    std::printf("Item %3c Source MAC %10c VLAN ID %3c Port %3c Status\n", ' ', ' ', ' ', ' ');
    for (int i = 0; i < snapshot_total; ++i) {
        const bcmx_l2_addr_t& a = snapshot[size_t(i)].addr;
        char port[16];  // "g" and any int
        port_name(a.lport, port, sizeof port);
        std::printf("%3d %4c %02x-%02x-%02x-%02x-%02x-%02x %3c %-2d %8c %-2s %5c %-10s\n", i, ' ', a.mac[0], a.mac[1],
                    a.mac[2], a.mac[3], a.mac[4], a.mac[5], ' ', a.vid, ' ', port, ' ',
                    a.flags == BCM_L2_STATIC ? "Static" : "Dynamic");
        // The prompt follows rows 21, 43 and so on, also when that row is the last.
        if ((i + 1) % PAGE_LINES == 0) {
            std::printf(" --- More <space> --   or (q)uit ---\n");
            std::fflush(stdout);
            if (!pager_continue()) break;
        }
    }
    std::printf("\n");
    std::fflush(stdout);
}

int cons_getc_nowait(char* c) {
    char ch = 0;
    // End of input and no character waiting both give 0 here; pager_continue calls the console
    // directly because it must tell them apart.
    if (hal_cons_getc_nowait(&ch) <= 0) return 0;
    if (c) *c = ch;
    return 1;
}
