// Serializer of the "trunk" item: the static trunks; a trunk that LACP
// runs is saved without members, since LACP builds it again.
#include <vector>

#include "core/log.h"
#include "core/settings_items.h"
#include "lport/bcmx.h"
#include "managers/managers.h"
#include "managers/mgr_log.h"
#include "managers/trunkmgr.h"
#include "managers/uport_map.h"
#include "protocols/lacp/lacp.h"

// ---------------------------------------------------------------- "trunk"

namespace {
constexpr int TRUNK_MEMBERS = 8;
constexpr int TRUNK_RECORD = 40;

bool lacp_runs_on(bcmx_lport_t lport) {
    int u = 0;
    return ulpm_to_uport(lport, &u) == 0 && FE_LamGetPortInfo(u - 1, nullptr) == 0;
}

// Who owns a trunk: LACP owns every trunk with a member on which LACP runs
// (it builds, changes and removes them); the item owns the others, the
// static trunks. The item saves LACP's trunks without members and loading
// it leaves them to LACP.
bool lacp_owns(const bcmx_lplist_t& ports) {
    for (int i = 0; i <= ports.last; ++i)
        if (lacp_runs_on(ports.ports[i])) return true;
    return false;
}
bool lacp_owns_trunk(int tid) {
    bcmx_trunk_add_info_t info{};
    bcmx_lplist_init(&info.ports, 0, 0);
    const bool owned = bcmx_trunk_get(tid, &info) == 0 && lacp_owns(info.ports);
    bcmx_lplist_free(&info.ports);
    return owned;
}

struct trunk_record {
    int psc = 0;
    int32_t count = 0;
    uint32_t members[TRUNK_MEMBERS] = {};
};
}  // namespace

int trunk_serializer(int op, const serialize_access* a) {
    int trunks = board_info.max_trunk_groups;
    return sized_item(
        op, a, 1, TRUNK_RECORD * trunks,
        [trunks](item_image& im) {
            for (int tid = 0; tid < trunks; ++tid) {
                bcmx_trunk_add_info_t info{};
                bcmx_lplist_init(&info.ports, 0, 0);
                if (bcmx_trunk_get(tid, &info) != 0) {
                    bcmx_lplist_free(&info.ports);
                    im.zeros(TRUNK_RECORD);
                    continue;
                }
                int count = lacp_owns(info.ports) ? 0 : info.ports.last + 1;
                if (count > TRUNK_MEMBERS) count = TRUNK_MEMBERS;
                im.u32(uint32_t(info.psc));
                im.u32(uint32_t(count));
                for (int i = 0; i < TRUNK_MEMBERS; ++i) im.u32(i < count ? uint32_t(info.ports.ports[i]) : 0);
                bcmx_lplist_free(&info.ports);
            }
        },
        [trunks](item_image& im) {
            // The whole image is read and checked before any trunk changes.
            std::vector<trunk_record> stored(static_cast<size_t>(trunks));
            for (trunk_record& r : stored) {
                r.psc = int(im.get_u32());
                r.count = int32_t(im.get_u32());
                for (uint32_t& m : r.members) m = im.get_u32();
                if (r.count > TRUNK_MEMBERS) return false;
            }
            if (!im.ok()) return false;
            for (int tid = 0; tid < trunks; ++tid) {
                const trunk_record& r = stored[size_t(tid)];
                bcmx_trunk_add_info_t info{r.psc, BCMX_LPORT_INVALID, BCMX_LPORT_INVALID, BCMX_LPORT_INVALID, {}};
                bcmx_lplist_init(&info.ports, 0, 0);
                for (int i = 0; i < r.count; ++i) bcmx_lplist_add(&info.ports, bcmx_lport_t(r.members[i]));
                // LACP's trunk stays as LACP made it; a stored trunk over
                // ports that run LACP now is not made.
                const bool lacp_now = lacp_owns_trunk(tid);
                if (lacp_now || lacp_owns(info.ports)) {
                    if (r.count > 0)
                        log_printf(LOG_LEVEL_WARNING, LOG_MODULE_TRUNKING,
                                   "Trunk group %d not loaded: LACP runs on its ports", tid + 1);
                    bcmx_lplist_free(&info.ports);
                    if (lacp_now) continue;
                    bcmx_lplist_init(&info.ports, 0, 0);
                }
                bcmx_trunk_destroy(tid);
                trunkmgr_trunk_clear(tid);
                held_upbmp bmp(board_info.uport_count);
                if (lplist_to_upbmp(&info.ports, &bmp.b) == 0) {
                    trunkcbk_del_l2_trunk_member_change(tid, bmp.b);
                    trunkmgr_trunk_set(tid, &bmp.b);
                }
                if (info.ports.last >= 0) {
                    bcmx_trunk_create_with_tid(tid);
                    bcmx_trunk_set(tid, &info);
                }
                bcmx_lplist_free(&info.ports);
            }
            return true;
        });
}
