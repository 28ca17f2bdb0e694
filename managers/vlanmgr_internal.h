// State the VLAN manager's files share: the table, the information
// records, the per-port egress lists of port-based mode and "VLANMGR".
//
// Invariants (under "VLANMGR"): the entries in use are 0 .. count-1 without
// a gap, in ascending vid order in 802.1Q mode; entry 0 is VLAN 1 (group 1)
// with record 0; entries from count on have vid 4095. A record is used by
// exactly one entry in use, and its two bitmaps are allocated for N user
// ports while it is used. The egress lists exist (N of them) only in
// port-based mode.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/sal.h"
#include "managers/vlanmgr.h"

namespace vlanmgr {

struct entry {
    uint8_t valid;
    uint8_t info;
    uint16_t vid;
};

struct info_rec {
    uint32_t used;
    upbmp members;
    upbmp untagged;
    char name[VLANMGR_NAME_MAX + 1];
};

extern entry table[VLANMGR_MAX];
extern info_rec infos[VLANMGR_MAX];
extern std::atomic<uint16_t> count;
extern std::atomic<uint32_t> mode;
extern bcmx_lplist_t* egress;  // N lists, list p-1 for user port p
extern sal_mutex_t lock;       // "VLANMGR", recursive

// A mutex of the manager held for a scope ("VLANMGR" by default); nothing
// while start-up could not make it.
class guard {
public:
    explicit guard(sal_mutex_t m = lock) : m_(m) {
        if (m_) sal_mutex_take(m_, sal_mutex_FOREVER);
    }
    ~guard() {
        if (m_) sal_mutex_give(m_);
    }
    guard(const guard&) = delete;
    guard& operator=(const guard&) = delete;

private:
    sal_mutex_t m_;
};

inline int ports() { return board_info.uport_count; }
inline info_rec& rec_of(int index) { return infos[table[index].info]; }

// Index of the entry in use with this vid, or -1.
int find(int vid);
// The lowest unused record below `limit`, taken (bitmaps allocated empty,
// name emptied), or -1.
int record_take(int limit);
void record_release(int r);
// Entry index leaves the table: the later ones move down one place and the
// freed last one becomes free (vid 4095).
void entry_remove(int index);
// A fresh copy of src into out (any bitmap out held is released first).
int bmp_copy_out(upbmp* out, const upbmp* src);
// The record's name := name (cut to 8 characters), or empty for null.
void name_store(info_rec& r, const char* name);
// The CPU logical ports of every unit, as the list's only entries.
int cpu_ports(bcmx_lplist_t* list);
// Egress list p as the CPU port alone.
void egress_reset(int port);

}  // namespace vlanmgr
