// Serializer of the "trunk" item: the static trunks; a trunk that LACP
// runs is saved without members, since LACP builds it again.
#include "core/settings_items.h"
#include "lport/bcmx.h"
#include "managers/managers.h"
#include "managers/uport_map.h"
#include "protocols/lacp/lacp.h"

// ---------------------------------------------------------------- "trunk"

namespace {
constexpr int TRUNK_MEMBERS = 8;
constexpr int TRUNK_RECORD = 40;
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
                bool lacp = false;
                for (int i = 0; i <= info.ports.last; ++i) {
                    int u;
                    if (ulpm_to_uport(info.ports.ports[i], &u) == 0 && FE_LamGetPortInfo(u - 1, nullptr) == 0) lacp = true;
                }
                int count = lacp ? 0 : info.ports.last + 1;
                if (count > TRUNK_MEMBERS) count = TRUNK_MEMBERS;
                im.u32(uint32_t(info.psc));
                im.u32(uint32_t(count));
                for (int i = 0; i < TRUNK_MEMBERS; ++i) im.u32(i < count ? uint32_t(info.ports.ports[i]) : 0);
                bcmx_lplist_free(&info.ports);
            }
        },
        [trunks](item_image& im) {
            for (int tid = 0; tid < trunks; ++tid) bcmx_trunk_destroy(tid);
            trunkmgr_trunk_clear_all();
            for (int tid = 0; tid < trunks; ++tid) {
                int psc = int(im.get_u32());
                int32_t count = int32_t(im.get_u32());
                uint32_t members[TRUNK_MEMBERS];
                for (uint32_t& m : members) m = im.get_u32();
                if (count > TRUNK_MEMBERS) return false;
                bcmx_trunk_add_info_t info{psc, BCMX_LPORT_INVALID, BCMX_LPORT_INVALID, BCMX_LPORT_INVALID, {}};
                bcmx_lplist_init(&info.ports, 0, 0);
                for (int i = 0; i < count; ++i) bcmx_lplist_add(&info.ports, bcmx_lport_t(members[i]));
                held_upbmp bmp(board_info.uport_count);
                if (lplist_to_upbmp(&info.ports, &bmp.b) == 0) {
                    uint32_t w[2] = {};
                    for (int i = 0; i <= info.ports.last; ++i) {
                        int p = info.ports.ports[i];
                        if (p >= 0 && p < 64) w[p / 32] |= 1u << (p % 32);
                    }
                    trunk_l2_flush_on_change(tid, w[0], w[1]);
                    trunkmgr_trunk_set(tid, &bmp.b);
                }
                if (count > 0) {
                    bcmx_trunk_create_with_tid(tid);
                    bcmx_trunk_set(tid, &info);
                }
                bcmx_lplist_free(&info.ports);
            }
            return true;
        });
}

