// The switch helper layer.
#include "protocols/framework/xbcmx.h"

#include <cstring>

#include "core/board_info.h"
#include "core/sal_appl.h"
#include "lport/bcmx_mcast.h"
#include "lport/bcmx_trunk.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_tx.h"
#include "managers/uport_map.h"

namespace {

// The trunk id of a user port, from the trunk manager's member records.
int trunkmgr_port_trunk(int uport) {
    for (int tid = 0; tid < board_info.max_trunk_groups; ++tid) {
        upbmp m{};
        // A trunk whose members cannot be read is passed over, so the search still reaches the
        // higher ids.
        if (trunkmgr_trunk_members_get(tid, &m) != 0) continue;
        // The answer is taken before the bitmap is freed, since its bits must not be read
        // afterwards.
        const bool in = m.bits != nullptr && upbmp_test(&m, uport);
        upbmp_free(&m);
        if (in) return tid;
    }
    return -1;
}

// The send record with the caller's completion function beside it.
struct xbcmx_send_rec {
    bcm_pkt_t pkt;  // first: the completion callback gets this back
    xbcmx_tx_cb done;
};

bool active(const DeviceDb* db, int uport) {
    // User ports count from 1 and the records from 0, so this check also keeps the index below
    // within the table.
    if (uport < 1 || uport > db->config.num_ports) return false;
    const DevicePortRec& r = db->ports[uport - 1];
    return r.link_up && r.auth_applied;
}

// The members of the trunk holding a port (index), or none.
struct trunk_members {
    int tid = -1;
    int count = -1;  // -1: the members cannot be read
    int uports[BOARD_MAX_UPORTS] = {};
};
// Takes a 0-based index, while the trunk calls want the user port. For a port in no trunk both tid
// and count stay -1, so loops up to count do not run.
trunk_members members_of(int index) {
    trunk_members t;
    t.tid = xbcmx_trunks->port_trunk_get(index + 1);
    if (t.tid >= 0) t.count = xbcmx_trunk_member_uports(t.tid, t.uports, BOARD_MAX_UPORTS);
    return t;
}

}  // namespace

const xbcmx_trunk_ops xbcmx_trunk_ops_default = {
    trunkmgr_port_trunk,       trunkmgr_trunk_members_get, trunkmgr_trunk_set,
    bcmx_trunk_create_with_tid, bcmx_trunk_set,            bcmx_trunk_destroy,
};
// FE_ProtoSupSetStpState goes through this pointer too, so pointing it at another table redirects
// both layers.
const xbcmx_trunk_ops* xbcmx_trunks = &xbcmx_trunk_ops_default;

bcmx_lport_t xbcmx_port_to_lport(int index) { return uport_lport(index + 1); }

int xbcmx_trunk_member_uports(int tid, int* out, int max) {
    upbmp m{};
    if (xbcmx_trunks->members_get(tid, &m) != 0) return -1;
    int n = 0;
    // Walking upwards puts the lowest member in out[0], which xbcmx_trunk_master_port and
    // FE_ProtoSupSetStpState rely on.
    for (int u = 1; m.bits && u <= board_info.uport_count && n < max; ++u)
        if (upbmp_test(&m, u)) out[n++] = u;
    // Noted before the free, to tell a bitmap without storage (-1) from one with no member set
    // (0).
    const bool had_bits = m.bits != nullptr;
    upbmp_free(&m);
    return had_bits ? n : -1;
}

int xbcmx_trunk_max_get(int* count) {
    if (count == nullptr) return XBCMX_E_PARAM;
    *count = board_info.max_trunk_groups;
    return 0;
}

int xbcmx_trunk_max_ports_get(int* count) {
    if (count == nullptr) return XBCMX_E_PARAM;
    *count = board_info.ports_per_trunk;
    return 0;
}

// Builds the same membership twice from 0-based indexes: a logical-port list for the switch and a
// user-port bitmap for the trunk manager. Entries of -1 are empty slots and go into neither.
int xbcmx_trunk_set(int tid, int psc, const int* ports, int count) {
    bcmx_trunk_add_info_t info;
    bcmx_trunk_add_info_init(&info);
    info.psc = psc;
    info.dlf_port = info.mc_port = info.ipmc_port = -1;  // the unit's choice
    held_upbmp bmp(board_info.uport_count);
    for (int i = 0; i < count; ++i) {
        if (ports[i] == -1) continue;
        bcmx_lplist_add(&info.ports, xbcmx_port_to_lport(ports[i]));
        // Index 4 is recorded as user port 5.
        upbmp_add(&bmp.b, ports[i] + 1);
    }
    const int rv = xbcmx_trunks->switch_set(tid, &info);
    // The manager's record changes only after the switch has accepted the members, so a refused
    // set leaves the old record standing.
    if (rv >= 0) xbcmx_trunks->members_set(tid, &bmp.b);
    bcmx_trunk_add_info_free(&info);
    return rv;
}

namespace {
// Unreadable members count as free. A bitmap that has storage counts as taken, even with no bit
// set.
bool trunk_free(int tid) {
    upbmp m{};
    if (xbcmx_trunks->members_get(tid, &m) != 0) return true;
    const bool empty = m.bits == nullptr;
    upbmp_free(&m);
    return empty;
}
}  // namespace

// With create set, the first port alone picks the id: a gigabit port can only get trunk 2, any
// other port gets 0 or else 1. If trunk 2 is taken, a gigabit request fails with XBCMX_E_FULL even
// while 0 is free. Without create, *tid must already hold the trunk to change.
int xbcmx_trunk_update(const int* ports, int count, int psc, int* tid, int create) {
    if (tid == nullptr || (ports == nullptr && count > 0) || (create && count == 0)) return XBCMX_E_PARAM;
    if (create) {
        int chosen = XBCMX_E_FULL;
        if (bcmx_lport_flags(xbcmx_port_to_lport(ports[0])) & BCMX_PORT_F_GE) {
            if (trunk_free(XBCMX_TRUNK_GIG)) chosen = XBCMX_TRUNK_GIG;
        } else if (trunk_free(0)) {
            chosen = 0;
        } else if (trunk_free(1)) {
            chosen = 1;
        }
        // Returns before *tid is written, so the caller's value survives a full board.
        if (chosen < 0) return XBCMX_E_FULL;
        *tid = chosen;
        xbcmx_trunks->switch_create(chosen);
    }
    return xbcmx_trunk_set(*tid, psc, ports, count);
}

int xbcmx_trunk_destroy(int tid) {
    const int rv = xbcmx_trunks->switch_destroy(tid);
    // The manager's members are cleared only once the switch has dropped the trunk; on failure
    // both keep it.
    if (rv >= 0) {
        upbmp none{};
        xbcmx_trunks->members_set(tid, &none);
    }
    return rv;
}

int xbcmx_l2_addr_delete_by_port(int index) {
    bcmx_l2_addr_delete_by_port(xbcmx_port_to_lport(index), 0);
    return 0;
}

int xbcmx_l2_addr_delete_by_trunk(int tid) {
    bcmx_l2_addr_delete_by_trunk(tid, 0);
    return 0;
}

int xbcmx_port_selective_get(int index, bcm_port_info_t* info) {
    return bcmx_port_selective_get(xbcmx_port_to_lport(index), info);
}
int xbcmx_port_selective_set(int index, bcm_port_info_t* info) {
    return bcmx_port_selective_set(xbcmx_port_to_lport(index), info);
}

// The packet and its block descriptor live in one heap record, because completion is reported
// through a callback that needs them after this function has returned. Once the send is accepted,
// xbcmx_tx_done frees that record.
int xbcmx_packet_send_port(int index, uint8_t* buffer, int length, int tagged, xbcmx_tx_cb done) {
    auto* rec = static_cast<xbcmx_send_rec*>(sal_alloc(sizeof(xbcmx_send_rec), "xbcmx_pkt"));
    if (rec == nullptr) return XBCMX_E_MEMORY;
    std::memset(rec, 0, sizeof *rec);
    int unit = 0;
    bcm_port_t port = 0;
    bcmx_lport_to_unit_port(xbcmx_port_to_lport(index), &unit, &port);
    bcm_pkt_t* pkt = &rec->pkt;
    // Port 3 gives the mask 0x8. An untagged send repeats it in tx_upbmp; a tagged one leaves that
    // mask empty.
    pkt->tx_pbmp = bcm_pbmp_t(1) << port;
    pkt->tx_upbmp = tagged ? 0 : pkt->tx_pbmp;
    pkt->inline_blk = {buffer, length};
    pkt->data_blocks = &pkt->inline_blk;
    pkt->block_count = 1;
    pkt->len = uint16_t(length);
    pkt->unit = uint8_t(unit);
    pkt->flags = 0x3C;
    pkt->call_back = xbcmx_tx_done;
    rec->done = done;
    const int rv = bcmx_tx(pkt, 0);
    // A refused send frees the record here but not the frame buffer, which stays with the caller.
    if (rv < 0) {
        sal_free(rec);
        sal_printf("xbcmx_packet_send_port: bcm_tx() failed %d\n", rv);
        return rv;
    }
    return 0;
}

void xbcmx_tx_done(int, bcm_pkt_t* pkt, void* cookie) {
    auto* rec = reinterpret_cast<xbcmx_send_rec*>(pkt);
    uint8_t* buffer = pkt->data_blocks[0].data;
    // A completion function takes over the buffer. Without one it is released as DMA memory, so
    // such callers must pass a buffer from the DMA allocator.
    if (rec->done) rec->done(buffer, pkt, cookie, nullptr);
    else sal_dma_free(buffer);
    // Freed last, because the packet handed to the completion function lies inside this record;
    // that function must not keep the pointer.
    sal_free(rec);
}

int xbcmx_mcast_addr_add(uint16_t vid, const uint8_t mac[6]) {
    bcmx_mcast_addr_t rec{};
    bcmx_mcast_addr_init(&rec, mac, vid);
    const int rv = bcmx_mcast_addr_add(&rec);
    if (rv < 0) sal_printf("xbcmx_mcast_addr_add: failed in bcmx_mcast_addr_add ");
    // The record is released whether or not the add succeeded.
    bcmx_mcast_addr_free(&rec);
    return rv;
}

int xbcmx_mcast_addr_remove(uint16_t vid, const uint8_t mac[6]) { return bcmx_mcast_addr_remove(mac, vid); }

int xbcmx_mcast_join(const uint8_t mac[6], uint16_t vid, int index) {
    return bcmx_mcast_join(mac, vid, xbcmx_port_to_lport(index), nullptr, nullptr);
}

int xbcmx_mcast_leave(const uint8_t mac[6], uint16_t vid, int index) {
    return bcmx_mcast_leave(mac, vid, xbcmx_port_to_lport(index));
}

// The master is the lowest member whether or not it is up: members 5 and 6 give index 4. The
// result is -1 for a port in no trunk.
int xbcmx_trunk_master_port(const DeviceDb*, int index) {
    const trunk_members t = members_of(index);
    return t.count > 0 ? t.uports[0] - 1 : -1;
}

// Picks the lowest member that has link and is authorised, so the answer can move when a lower
// member comes up or goes down.
int xbcmx_trunk_active_port(const DeviceDb* db, int index) {
    const trunk_members t = members_of(index);
    for (int i = 0; i < t.count; ++i)
        if (active(db, t.uports[i])) return t.uports[i] - 1;
    return -1;
}

int xbcmx_trunk_active_count(const DeviceDb* db, int index) {
    const trunk_members t = members_of(index);
    // -1 means the port is in no trunk; a trunk with no active member, or with unreadable members,
    // gives 0.
    if (t.tid < 0) return -1;
    int n = 0;
    for (int i = 0; i < t.count; ++i) n += active(db, t.uports[i]) ? 1 : 0;
    return n;
}

int xbcmx_trunk_speed_get(const DeviceDb* db, int index) {
    const trunk_members t = members_of(index);
    if (t.tid < 0) return -1;
    const int a = xbcmx_trunk_active_port(db, index);
    // This is the speed of one active member, not the sum: two active 100 Mbit/s ports give 100. A
    // trunk with none active gives 0.
    return a < 0 ? 0 : db->ports[a].speed;
}

int xbcmx_port_status_check(const DeviceDb* db, int index, int mask, int* result) {
    *result = 0;
    // An index out of range returns 0 like a good one; only *result, already 0, shows the failure.
    if (index < 0 || index >= db->config.num_ports) return 0;
    const DevicePortRec& r = db->ports[index];
    // Conditions not in the mask count as met. Mask 5 asks for link and authorisation and ignores
    // enabled; mask 0 gives 1 for every valid index.
    const bool ok = (!(mask & XBCMX_ST_LINK) || r.link_up) && (!(mask & XBCMX_ST_ENABLED) || r.enabled) &&
                    (!(mask & XBCMX_ST_AUTH) || r.auth_applied);
    *result = ok ? 1 : 0;
    return 0;
}
