// The trunk manager: which user ports form each trunk id, the reverse map
// from port to trunk, and change records delivered on "bcmDPC" to the
// registered handlers (MSTP, RSTP, IGMP snooping). It does not program the
// chip; its callers do, beside it.
#pragma once
#include <cstdint>

#include "managers/uport_map.h"

enum : uint32_t { TRUNKMGR_EVENT_CREATE = 1, TRUNKMGR_EVENT_DELETE = 2, TRUNKMGR_EVENT_MODIFY = 3 };

// A change as the handlers see it; it and its bitmaps belong to the manager
// and live only during the call. members: the new members, or on delete
// the removed ones; old_members: modify only (no bits otherwise).
struct trunkmgr_cb {
    uint32_t event;
    int32_t trunk;
    upbmp members;
    upbmp old_members;
};
typedef void (*trunkmgr_handler_fn)(const trunkmgr_cb* record);

void trunkmgr_init();
// 0; -13 bad id; -2 no memory; -8 a port of `members` is in another trunk.
int trunkmgr_trunk_set(int tid, const upbmp* members);
int trunkmgr_trunk_clear(int tid);
int trunkmgr_trunk_clear_all();
// Allocates *members (the caller frees it): 0; -13 bad id; -7 no members
// (nothing allocated); -2 no memory.
int trunkmgr_trunk_members_get(int tid, upbmp* members);
int trunkmgr_trunk_ports_get(int tid, upbmp* members);
// The trunk id of a user port, -1 for none or a port outside 1..N.
int trunkmgr_port_trunk_get(int uport);
int trunkmgr_trunk_count_get();
int trunkmgr_handler_register(trunkmgr_handler_fn handler);
int trunkmgr_handler_unregister(trunkmgr_handler_fn handler);
// Forgets the addresses learnt on the old topology just before trunk `tid`
// gets `members`: 1 on success, 0 on failure.
int trunkcbk_del_l2_trunk_member_change(int tid, upbmp members);
