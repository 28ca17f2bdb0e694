// IGMP snooping's frame side: the receive callback that classifies the IGMP
// frames the chip hands to the CPU and feeds the group database, the
// forwarding of those frames, and the frames the switch builds (queries,
// leaves, proxy reports).
#include <cstring>

#include "core/cursor.h"
#include "core/nvram.h"
#include "core/sal.h"
#include "managers/portmgr.h"
#include "managers/vlanmgr.h"
#include "netservices/net_util.h"
#include "protocols/igmpsnoop/igmpsnoop_internal.h"

namespace {

constexpr uint16_t TPID_8021Q = 0x8100;
constexpr uint8_t IP_PROTO_IGMP = 2;
constexpr uint32_t IGMP_ALL_HOSTS = 0xE0000001;    // 224.0.0.1
constexpr uint32_t IGMP_ALL_ROUTERS = 0xE0000002;  // 224.0.0.2
constexpr uint32_t IGMP_LOCAL_NET = 0xE0000000;    // 224.0.0.0/24: never learnt
constexpr int IGMP_NO_INGRESS = 100;               // no port: a trunk reduction excludes nothing
constexpr uint32_t IGMP_TX_FLAGS = 0x20;
// Type under which a frame that is not IGMP is forwarded: flooded like any
// message that is not a report or leave.
constexpr uint8_t IGMP_TYPE_OTHER = 0;
constexpr uint8_t MCAST_PREFIX[3] = {0x01, 0x00, 0x5E};

// What the receive callback reads of one frame.
struct igmp_rx {
    uint8_t dst_mac[6];
    uint16_t vid;           // 0: untagged, the ingress port's PVID decides
    uint8_t ip_proto;
    uint32_t ip_dst;
    uint8_t type;
    uint32_t group;
};

// Reads the frame; false for a frame that is not IPv4 with a whole IGMP
// message (or one to 224.0.0.2) behind a header of at least 20 bytes.
bool rx_parse(const uint8_t* data, size_t len, igmp_rx* m) {
    frame_reader r(data, len);
    r.get_bytes(m->dst_mac);
    r.skip(6);
    m->vid = 0;
    if (r.get_be16() == TPID_8021Q) {
        m->vid = uint16_t(r.get_be16() & 0xFFF);
        r.skip(2);
    }
    frame_reader ip = r;
    const uint8_t vihl = ip.get_u8();
    const size_t ihl = size_t(vihl & 0x0F) * 4;
    if (!r.ok() || (vihl >> 4) != 4 || ihl < 20) return false;
    ip.skip(8);
    m->ip_proto = ip.get_u8();
    ip.skip(6);
    m->ip_dst = ip.get_be32();
    r.skip(ihl);
    frame_reader msg = r.sub(8);
    m->type = msg.get_u8();
    msg.skip(3);
    m->group = msg.get_be32();
    if (!ip.ok() || !msg.ok()) return false;
    const bool igmp_mac = std::memcmp(m->dst_mac, MCAST_PREFIX, 3) == 0;
    return (igmp_mac && m->ip_proto == IP_PROTO_IGMP) || m->ip_dst == IGMP_ALL_ROUTERS;
}

bool is_report(uint8_t type) { return type == IGMP_V1_REPORT || type == IGMP_V2_REPORT; }

// Maximum response time in tenths of a second, as hosts read it.
uint8_t max_resp_tenths(unsigned seconds) { return uint8_t(seconds * 10 > 255 ? 255 : seconds * 10); }

// A VLAN's member and untagged ports; both empty for an unknown VLAN.
void vlan_ports(uint16_t vid, upbmp* members, upbmp* untagged) {
    if (vyx_vlanmgr_ports_get(vid, members, untagged) != 0) {
        upbmp_clear(members);
        upbmp_clear(untagged);
    }
}

// Sends data to every member, untagged on the untagged ones, through one
// transmit record around the caller's buffer. The sends complete before it
// returns, so the buffer need not outlive the call.
void send_to(uint8_t* data, int len, const upbmp* members, const upbmp* untagged) {
    auto* pkt = static_cast<bcm_pkt_t*>(sal_alloc(sizeof(bcm_pkt_t), "igmpsnoop_tx"));
    if (!pkt) return;
    std::memset(pkt, 0, sizeof *pkt);
    pkt->inline_blk.data = data;
    pkt->inline_blk.len = len;
    pkt->data_blocks = &pkt->inline_blk;
    pkt->block_count = 1;
    pkt->len = uint16_t(len);
    pkt->flags = IGMP_TX_FLAGS;
    for (int pass = 0; pass < 2; ++pass) {
        bcmx_tx_untagged_all_set(pkt, pass);
        for (int p = 1; p <= igmp_nports(); ++p) {
            if (!upbmp_test(members, p) || upbmp_test(untagged, p) != pass) continue;
            bcmx_lport_t lp;
            if (uport_to_ulpm(p, &lp) == 0) bcmx_tx_lport(pkt, lp, 0);
        }
    }
    sal_free(pkt);
}

// The last filters before a send: forwarding ports only, untagged ones
// among the members, not the ingress port, one linked port per trunk.
// False when no member is left to send to.
bool tx_filter(int ingress, upbmp* members, upbmp* untagged) {
    if (igmpsnoop_bmp_is_empty(members)) return false;
    igmpsnoop_drop_blocked_ports(members);
    igmpsnoop_bmp_and(untagged, members);
    upbmp_remove(members, ingress);
    upbmp_remove(untagged, ingress);
    igmpsnoop_trunk_reduce(ingress, members, untagged);
    return true;
}

// Sends a received frame on: queries and other messages flood the VLAN,
// reports and leaves go to the router ports (leaves also to the group's
// members).
void igmpsnoop_forward(uint8_t* data, int len, uint16_t vid, int ingress, uint32_t group, uint8_t type) {
    const int n = igmp_nports();
    held_upbmp members(n), untagged(n);
    vlan_ports(vid, &members.b, &untagged.b);
    if (is_report(type) || type == IGMP_LEAVE) {
        held_upbmp routers(n);
        igmp_bmp_add(&routers.b, &igmp.routerPorts);
        igmp_bmp_add(&routers.b, igmp_dyn_routers(vid));
        igmpsnoop_bmp_and(&members.b, &routers.b);
    }
    if (type == IGMP_LEAVE) {
        const int g = igmpDB_group_find(vid, group);
        if (g >= 0) igmp_bmp_add(&members.b, &igmp.groups[g].memberPorts);
    }
    if (!tx_filter(ingress, &members.b, &untagged.b)) return;
    send_to(data, len, &members.b, &untagged.b);
}

}  // namespace

uint16_t igmpsnoop_ip_checksum(const void* buffer, int length) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    uint32_t sum = 0;
    int i = 0;
    for (; i + 1 < length; i += 2) {
        uint16_t w;
        std::memcpy(&w, p + i, 2);
        sum += w;
    }
    if (i < length) {
        const uint8_t last[2] = {p[i], 0};
        uint16_t w;
        std::memcpy(&w, last, 2);
        sum += w;
    }
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

void igmpsnoop_frame_init() {
    // The switch's DMA reads the frame: it lives in DMA memory.
    if (!igmp.frame) igmp.frame = static_cast<uint8_t*>(sal_dma_alloc(IGMP_TX_LEN, "igmpsnoop_frame"));
    if (igmp.frame) std::memset(igmp.frame, 0, IGMP_TX_LEN);
}

void igmpsnoop_src_addr_load() {
    // The switch's own address is the relay's: "eth1" when usable, else "eth0".
    char text[16] = {};
    dhcprelay_own_addr_get(text);
    text[15] = 0;
    uint32_t addr = 0;
    igmp.src_ip = net_util_ipaddr_parse(text, &addr) == 0 ? addr : 0;
    net_util_macaddr_parse(nvram_get("et1macaddr"), igmp.src_mac);
}

void igmpsnoop_group_mac(uint32_t group) {
    igmp.mac[3] = uint8_t((group >> 16) & 0x7F);
    igmp.mac[4] = uint8_t(group >> 8);
    igmp.mac[5] = uint8_t(group);
}

void igmpsnoop_frame_build(const uint8_t dst_mac[6], uint32_t dst_ip, uint8_t type, uint8_t max_resp, uint32_t group) {
    if (!igmp.frame) return;
    frame_writer w(igmp.frame, IGMP_FRAME_LEN);
    w.put_bytes(dst_mac, 6);
    w.put_bytes(igmp.src_mac, 6);
    w.put_be16(0x0800);
    w.put_u8(0x45);  // IPv4, 5 words of header: no options, no Router Alert
    w.put_u8(0);
    w.put_be16(28);
    w.put_be32(0);   // identification, flags, fragment offset
    w.put_u8(1);     // TTL
    w.put_u8(IP_PROTO_IGMP);
    frame_writer ip_sum = w;
    w.put_be16(0);
    w.put_be32(igmp.src_ip);
    w.put_be32(dst_ip);
    w.put_u8(type);
    w.put_u8(max_resp);
    frame_writer igmp_sum = w;
    w.put_be16(0);
    w.put_be32(group);
    const uint16_t ipc = igmpsnoop_ip_checksum(igmp.frame + 14, 20);
    const uint16_t igc = igmpsnoop_ip_checksum(igmp.frame + 34, 8);
    ip_sum.put_bytes(&ipc, 2);
    igmp_sum.put_bytes(&igc, 2);
}

void igmpsnoop_frame_tx(int destination) {
    const int n = igmp_nports();
    held_upbmp members(n), untagged(n);
    if (destination == IGMP_TX_ROUTERS) {
        // Router ports of every VLAN: the frame carries no tag to choose one.
        igmp_bmp_add(&members.b, &igmp.routerPorts);
        for (const igmp_vlan_slot& s : igmp.vlans)
            if (s.vid != 0) igmp_bmp_add(&members.b, &s.dynRouterPorts);
    } else if (destination == IGMP_TX_MEMBERS) {
        const int count = vyx_vlanmgr_count_get();
        for (int k = 0; k < count; ++k) {
            const int vid = vyx_vlanmgr_vid_get(k);
            if (vid <= 0 || vid >= VLANMGR_VID_FREE) continue;
            held_upbmp m(n), u(n);
            vlan_ports(uint16_t(vid), &m.b, &u.b);
            igmp_bmp_add(&members.b, &m.b);
            igmp_bmp_add(&untagged.b, &u.b);
        }
    } else {
        upbmp_add(&members.b, destination);
    }
    if (!igmp.frame || !tx_filter(IGMP_NO_INGRESS, &members.b, &untagged.b)) return;
    send_to(igmp.frame, IGMP_TX_LEN, &members.b, &untagged.b);
}

int igmpsnoop_rx_handler(int, bcm_pkt_t* pkt, void*) {
    if (!pkt || !pkt->data_blocks || pkt->block_count < 1) return 1;
    uint8_t* data = pkt->data_blocks[0].data;
    const int len = pkt->data_blocks[0].len < pkt->len ? pkt->data_blocks[0].len : pkt->len;
    // A frame whose port maps to no user port has no ingress to learn by.
    int ingress = 0;
    if (ulpm_to_uport(bcmx_unit_port_to_lport(pkt->rx_unit, pkt->rx_port), &ingress) != 0) return 1;
    return igmpsnoop_rx_frame(data, len, ingress);
}

int igmpsnoop_rx_frame(uint8_t* data, int len, int ingress) {
    igmp_rx m{};
    if (!data || len <= 0 || ingress < 1 || ingress > igmp_nports() || !rx_parse(data, size_t(len), &m)) return 1;
    if (m.vid == 0) m.vid = uint16_t(portmgr_pvid_get(ingress - 1));

    igmp_guard g;
    if (!igmp.enabled) return 1;
    const bool is_igmp = m.ip_proto == IP_PROTO_IGMP;
    // A report for an address outside 224.0.0.0/4 is neither learnt nor
    // forwarded: the table cannot hold it.
    if (is_igmp && is_report(m.type) && (m.group >> 28) != 0xE) return 2;
    held_upbmp ingress_set(igmp_nports());
    upbmp_add(&ingress_set.b, ingress);
    igmpsnoop_trunk_expand(&ingress_set.b);
    const uint8_t fwd_type = is_igmp ? m.type : IGMP_TYPE_OTHER;
    if (!igmp.proxy) igmpsnoop_forward(data, len, m.vid, ingress, m.group, fwd_type);
    if (!is_igmp) return 2;

    bool join = false;
    switch (m.type) {
        case IGMP_QUERY:
            igmpsnoop_router_port_learn(ingress, m.vid);
            igmpDB_leave_restart(m.vid, m.group);
            if (igmp.proxy) {
                igmpsnoop_forward(data, len, m.vid, ingress, m.group, m.type);
                if (m.ip_dst == IGMP_ALL_HOSTS) igmp.proxyReportPending = 1;
            }
            if (igmp.querier) {
                // Another device queries: it is the querier for now.
                igmp.otherQuerierTimer = uint16_t(igmp.query_response + 5);
                igmp.querierActive = 0;
            }
            break;
        case IGMP_V1_REPORT:
            join = true;
            break;
        case IGMP_V2_REPORT:
            igmpDB_leave_cancel(m.vid, m.group, &ingress_set.b);
            join = true;
            break;
        case IGMP_LEAVE:
            igmpDB_leave_start(m.vid, m.group, &ingress_set.b);
            if (igmp.proxy) {
                igmpsnoop_frame_init();
                igmpsnoop_src_addr_load();
                igmpsnoop_frame_build(m.dst_mac, m.ip_dst, IGMP_QUERY, max_resp_tenths(igmp.lmq_interval), m.group);
                igmpsnoop_frame_tx(ingress);
            }
            break;
        default:
            break;
    }
    if (join && (m.ip_dst & 0xFFFFFF00u) != IGMP_LOCAL_NET) {
        igmpDB_group_join(m.vid, m.group, &ingress_set.b);
        if (igmp.proxyForwardNext && igmp.proxy) {
            igmpsnoop_forward(data, len, m.vid, ingress, m.group, m.type);
            igmp.proxyForwardNext = 0;
        }
    }
    return 2;
}

// The General Query of the querier and its response time, for the timers.
void igmpsnoop_query_send() {
    static constexpr uint8_t all_hosts_mac[6] = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01};
    igmpsnoop_frame_init();
    igmpsnoop_src_addr_load();
    igmpsnoop_frame_build(all_hosts_mac, IGMP_ALL_HOSTS, IGMP_QUERY, max_resp_tenths(igmp.query_response), 0);
    igmpsnoop_frame_tx(IGMP_TX_MEMBERS);
}

void igmpsnoop_group_frame_send(uint32_t group, uint8_t type) {
    const uint32_t addr = group | IGMP_OUT_BITS;
    igmpsnoop_frame_init();
    igmpsnoop_src_addr_load();
    igmpsnoop_group_mac(addr);
    igmpsnoop_frame_build(igmp.mac, addr, type, 0, addr);
    igmpsnoop_frame_tx(IGMP_TX_ROUTERS);
}
