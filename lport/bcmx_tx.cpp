// Packet transmit through logical ports. Every send ends in the unit's
// bcm_tx; nothing here takes a lock or keeps the packet.
#include "lport/bcmx_tx.h"

#include "core/cursor.h"
#include "lport/bcmx.h"
#include "lport/bcmx_forms.h"
#include "switchapi/port.h"
#include "switchapi/tx.h"

namespace {

constexpr int MAC_BYTES = 6;
constexpr uint16_t TPID_8021Q = 0x8100;

bool pkt_ok(const bcm_pkt_t* pkt) { return pkt != nullptr && pkt->data_blocks != nullptr && pkt->block_count != 0; }

// Block i as a bounded reader; empty when the packet has no such block.
frame_reader block(const bcm_pkt_t* pkt, int i) {
    if (i >= pkt->block_count || pkt->data_blocks[i].len <= 0) return frame_reader();
    return frame_reader(pkt->data_blocks[i].data, size_t(pkt->data_blocks[i].len));
}

// The frame's VLAN for the address look-up. The type field sits at offset
// 12 of block 0 (both addresses there), at offset 6 of block 1 (block 0
// holds the destination alone) or at the start of block 2; a block that is
// missing or too short for the type and tag fields leaves the frame
// untagged, in the default VLAN.
bcm_vlan_t frame_vlan(const bcm_pkt_t* pkt) {
    frame_reader r = block(pkt, 0);
    if (r.size() >= 16) {
        r.skip(12);
    } else {
        r = block(pkt, 1);
        if (r.size() >= 10) {
            r.skip(6);
        } else {
            r = block(pkt, 2);
        }
    }
    const uint16_t type = r.get_be16();
    const uint16_t tci = r.get_be16();
    if (r.ok() && type == TPID_8021Q) return bcm_vlan_t(tci & 0xfff);
    bcm_vlan_t vid = 0;
    if (bcmx_vlan_default_get(&vid) < 0) vid = BCM_VLAN_DEFAULT;
    return vid;
}

// The member of a trunk that a frame for it leaves by: the first member on
// a local unit, else the first member; -1 when the trunk cannot be read or
// has none.
bcmx_lport_t trunk_dest(int tgid) {
    bcmx_trunk_add_info_t info{};
    bcmx_lport_t dest = BCMX_LPORT_INVALID;
    if (bcmx_trunk_get(tgid, &info) >= 0) {
        for (int i = 0; i <= info.ports.last && info.ports.ports != nullptr; ++i) {
            const bcmx_lport_t lp = info.ports.ports[i];
            if (dest == BCMX_LPORT_INVALID) dest = lp;
            const bcmx_port_t* e = bcmx_lport_entry(lp);
            if (e != nullptr && bcm_unit_local(e->unit)) {
                dest = lp;
                break;
            }
        }
    }
    if (info.ports.ports != nullptr) bcmx_lplist_free(&info.ports);
    return dest;
}

// Send with the destination taken from the address table.
int tx_l2_lookup(bcm_pkt_t* pkt, uint32_t flags) {
    frame_reader r = block(pkt, 0);
    uint8_t dmac[MAC_BYTES];
    r.get_bytes(dmac, MAC_BYTES);
    // Without a whole destination address there is nothing to look up.
    if (!r.ok()) return BCM_E_PARAM;
    if (dmac[0] & 0x01) return BCM_E_UNAVAIL;
    bcmx_l2_addr_t l2;
    bcmx_lport_t dest = BCMX_LPORT_INVALID;
    if (bcmx_l2_addr_get(dmac, frame_vlan(pkt), &l2, nullptr) >= 0) {
        dest = (l2.flags & BCM_L2_TRUNK_MEMBER) ? trunk_dest(l2.tgid) : l2.lport;
        if ((l2.flags & BCM_L2_TRUNK_MEMBER) && dest == BCMX_LPORT_INVALID) return BCM_E_INTERNAL;
    }
    if (dest != BCMX_LPORT_INVALID) return bcmx_tx_lport(pkt, dest, flags);
    if (pkt->flags & BCMX_PKT_F_NO_FLOOD) return BCMX_TX_NOT_FLOODED;
    return bcmx_tx_bcast(pkt, flags);
}

}  // namespace

int bcmx_tx(bcm_pkt_t* pkt, uint32_t flags) {
    if (!pkt_ok(pkt)) return BCM_E_PARAM;
    if (flags & BCMX_TX_F_BCAST) return bcmx_tx_bcast(pkt, flags);
    if (flags & BCMX_TX_F_L2_LOOKUP) return tx_l2_lookup(pkt, flags);
    return bcm_tx(pkt->unit, pkt, nullptr);
}

int bcmx_tx_lport(bcm_pkt_t* pkt, bcmx_lport_t lport, uint32_t flags) {
    if (!pkt_ok(pkt)) return BCM_E_PARAM;
    const bcmx_port_t* e = bcmx_lport_entry(lport);
    if (e == nullptr) return BCM_E_PORT;
    if (e->modid < 0) return BCM_E_BADID;
    pkt->dest_mod = uint8_t(e->modid);
    pkt->dest_port = uint8_t(e->modport);
    pkt->opcode = BCMX_TX_OPCODE_UNICAST;
    int unit = e->unit;
    bcm_port_t port = e->port;
    if (!bcm_unit_local(unit) && (flags & BCMX_TX_F_NO_TOPO) == 0) {
        bcm_port_t exit_port = -1;
        if (bcm_topo_port_get(BCMX_TX_TOPO_UNIT, e->modid, &exit_port) == BCM_E_NONE) {
            unit = BCMX_TX_TOPO_UNIT;
            port = exit_port;
        }
    }
    pkt->tx_pbmp = bcm_pbmp_t(1) << port;
    pkt->unit = uint8_t(unit);
    return bcm_tx(unit, pkt, nullptr);
}

int bcmx_tx_bcast(bcm_pkt_t* pkt, uint32_t flags) {
    if (!pkt_ok(pkt)) return BCM_E_PARAM;
    bcm_port_config_t config{};
    int rv = bcm_port_config_get(BCMX_TX_BCAST_UNIT, &config);
    if (rv < 0) return rv;
    pkt->tx_pbmp = config.port;
    pkt->opcode = BCMX_TX_OPCODE_BCAST;
    pkt->unit = uint8_t(BCMX_TX_BCAST_UNIT);
    rv = bcm_tx(BCMX_TX_BCAST_UNIT, pkt, nullptr);
    return rv < 0 ? rv : BCMX_TX_FLOODED;
}

int bcmx_tx_untagged_all_set(bcm_pkt_t* pkt, int all) {
    if (pkt != nullptr) pkt->tx_upbmp = all ? ~bcm_pbmp_t(0) : bcm_pbmp_t(0);
    return BCM_E_NONE;
}

int bcmx_tx_lplist(bcm_pkt_t* pkt, bcmx_lplist_t* members, bcmx_lplist_t* untagged, uint32_t flags) {
    if (!pkt_ok(pkt)) return BCM_E_PARAM;
    const bcmx_lplist_t* list = bcmx_lplist_is_empty(members) ? untagged : members;
    if (bcmx_lplist_is_empty(list)) return BCM_E_NONE;
    for (int i = 0; i <= list->last; ++i) {
        if (!bcmx_lport_valid(list->ports[i])) return BCM_E_INTERNAL;
    }
    // One send per local unit with ports in the list, one per port of a
    // unit that is not local. Only the last send carries the completion
    // callback: the earlier ones are synchronous, so the record can be
    // readdressed between them.
    struct send {
        int unit;            // local unit, or -1
        bcmx_lport_t lport;  // port of a unit that is not local
    };
    auto each_send = [&](auto&& fn) {
        const int n = bcmx_unit_count.load(std::memory_order_acquire);
        for (int i = 0; i < n; ++i) {
            const int unit = bcmx_unit_list[i];
            if (!bcm_unit_local(unit)) continue;
            bcm_pbmp_t pbmp = 0;
            bcmx_lplist_to_pbmp(list, unit, &pbmp);
            if (pbmp != 0) fn(send{unit, BCMX_LPORT_INVALID});
        }
        if (flags & BCMX_TX_F_NO_TOPO) return;
        for (int i = 0; i <= list->last; ++i) {
            const bcmx_port_t* e = bcmx_lport_entry(list->ports[i]);
            if (!bcm_unit_local(e->unit)) fn(send{-1, list->ports[i]});
        }
    };
    int total = 0;
    each_send([&](const send&) { ++total; });
    const bcm_pkt_cb_f done = pkt->call_back;
    int rv = BCM_E_NONE, at = 0;
    each_send([&](const send& s) {
        pkt->call_back = ++at == total ? done : nullptr;
        int r;
        if (s.unit >= 0) {
            bcmx_lplist_to_pbmp(list, s.unit, &pkt->tx_pbmp);
            bcmx_lplist_to_pbmp(untagged, s.unit, &pkt->tx_upbmp);
            pkt->unit = uint8_t(s.unit);
            r = bcm_tx(s.unit, pkt, nullptr);
        } else {
            r = bcmx_tx_lport(pkt, s.lport, flags);
        }
        if (r < 0) rv = r;
    });
    pkt->call_back = done;
    return rv;
}

int bcmx_tx_lplist_each(bcmx_lplist_t* list, bcm_pkt_t* pkt) {
    int rv = BCM_E_NONE;
    for (int i = 0; list != nullptr && list->ports != nullptr && i <= list->last; ++i) {
        int r = bcmx_tx_lport(pkt, list->ports[i], 0);
        if (r < 0) rv = r;
    }
    return rv;
}
