// The MAC-table manager: the user's static unicast entries (at most 8, each
// also in the chip), a snapshot of the chip's address table read by index,
// the flush of learnt addresses and the reserved group addresses taught to
// the chip at start-up. Answers are 1 for success and 0 for failure unless
// said otherwise.
#pragma once
#include <cstdint>

#include "lport/bcmx_l2.h"

constexpr int FDBMGR_STATIC_MAX = 8;
constexpr int FDBMGR_SNAPSHOT_MAX = 8192;

void fdbmgr_init();
void fdbmgr_reserved_mac_init();
int fdbmgr_static_add(const bcmx_l2_addr_t* addr);
int fdbmgr_static_delete(const bcmx_l2_addr_t* addr);
int fdbmgr_static_exists(const bcmx_l2_addr_t* addr);
int fdbmgr_static_count_get();
int fdbmgr_static_get(int index, bcmx_l2_addr_t* addr);

// A snapshot is shared by every reader (web, command line, SNMP): a caller
// that takes one and then reads it holds a fdbmgr_snapshot_session over the
// whole sequence, so no other caller's snapshot lands in between. Each call
// below also takes the lock on its own.
class fdbmgr_snapshot_session {
public:
    fdbmgr_snapshot_session();
    ~fdbmgr_snapshot_session();
    fdbmgr_snapshot_session(const fdbmgr_snapshot_session&) = delete;
    fdbmgr_snapshot_session& operator=(const fdbmgr_snapshot_session&) = delete;
};
// Rebuilds the snapshot from the chip. The CPU port's own entries (the
// switch's addresses) are left out unless `with_cpu` asks for them; the web's
// address table shows them as the host's.
int fdbmgr_snapshot(int with_cpu = 0);
void fdbmgr_snapshot_clear();
int fdbmgr_snapshot_get(int index, bcmx_l2_addr_t* addr);
// 0 total, 1 static, 2 dynamic, from the last snapshot; -4 for another type.
int fdbmgr_count_get(int type);

int fdbmgr_dynamic_flush();
// The console listing of the address table, 22 lines a page.
void fdbmgr_show();
// One console character if one is waiting: 1 and the character, else 0.
int cons_getc_nowait(char* c);
