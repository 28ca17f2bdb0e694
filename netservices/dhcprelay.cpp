// The relay's state, its thread "dhcprelay" (ARP for the server), the
// receive callback "dhcp_relay" and the transmit to port sets.
#include "netservices/dhcprelay.h"

#include <algorithm>
#include <cstring>

#include "core/cursor.h"
#include "core/log.h"
#include "core/nvram.h"
#include "core/sal.h"
#include "core/sal_appl.h"
#include "core/settings_holders.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_rx.h"
#include "lport/bcmx_tx.h"
#include "managers/managers.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "netservices/login.h"
#include "netservices/net_util.h"

namespace {

constexpr int RELAY_PRIORITY = 164;
constexpr uint32_t RELAY_RX_FLAGS = 0xc0ff;
constexpr int RELAY_STACK = 20480;
constexpr int RELAY_THREAD_PRIO = 128;
constexpr int ARP_PERIOD_US = 2000000;
constexpr int FCS_ROOM = 4;
constexpr uint32_t RELAY_TX_FLAGS = 0x20;  // the last 4 bytes are room for the FCS
constexpr int RX_FRAME_MAX = 1522;
constexpr int MAC_PAIR_LEN = 12;
constexpr int VLAN_TAG_LEN = 4;
constexpr uint16_t ETHERTYPE_VLAN = 0x8100;

// Invariant: everything here is read and written under `lock`, so the
// receive thread, "dhcprelay" and the callers of init and exit see one
// state. `view.server_known` holds only while server_mac answers to
// view.server_ip seen from view.own_ip, and server_uport is the user port
// that answer came in on.
struct relay_state {
    sal_mutex_t lock = nullptr;
    dhcprelay_view view{};
    uint32_t own_mask = 0;
    uint8_t server_mac[6] = {};
    int server_uport = 0;
    bool same_subnet = false;
    bool registered = false;
    bool thread_running = false;
    sal_sem_t wake = nullptr;  // cuts the thread's 2 s pause short at exit
    const dhcprelay_portset_ops* ops = nullptr;
};
relay_state g_relay;

sal_mutex_t relay_lock() {
    static sal_mutex_t m = sal_mutex_create("DHCP_RELAY");
    return m;
}

bool enabled() {
    uint32_t on = 0;
    dhcprelay_enable_get(&on);
    return on == 1;
}

bool eth1_up() {
    net_if_info info{};
    net_util_if_info_get("eth1", &info, 0);
    return info.state == 2 || info.state == 3;
}

uint32_t parse_ip(const char* text) {
    uint32_t v = 0;
    return net_util_ipaddr_parse(text, &v) == 0 ? v : 0;
}

// Refreshes the relay's view from the management interface and the
// settings; under the lock. The server stays known while neither address
// changed.
void refresh_locked() {
    char own[16];
    const uint32_t old_own = g_relay.view.own_ip, old_server = g_relay.view.server_ip;
    dhcprelay_own_addr_get(own);
    char server[DHCPRELAY_SERVER_SIZE] = {};
    dhcprelay_server_get(server);
    server[sizeof server - 1] = 0;
    dhcprelay_view& v = g_relay.view;
    v.server_ip = parse_ip(server);
    uint32_t mgmt = 1;
    mgmt_vlan_get(&mgmt);
    v.mgmt_vid = uint16_t(mgmt);
    dhcprelay_vlans_get(v.relay_vids);
    g_relay.same_subnet = v.server_ip != 0 && (g_relay.own_mask & v.server_ip) == (g_relay.own_mask & v.own_ip);
    if (v.own_ip != old_own || v.server_ip != old_server) v.server_known = false;
}

void relay_thread(void*) {
    // Waits for the management interface.
    while (enabled() && !eth1_up()) sal_sem_take(g_relay.wake, ARP_PERIOD_US);
    for (;;) {
        uint8_t arp[DHCPRELAY_ARP_LEN];
        bool ask;
        {
            sal_mutex_guard g(relay_lock());
            refresh_locked();
            if (!enabled() || !g_relay.same_subnet) {
                g_relay.thread_running = false;
                break;
            }
            ask = !g_relay.view.server_known;
            dhcprelay_arp_build(g_relay.view, arp);
        }
        if (ask) dhcprelay_tx(DHCPRELAY_SERVER_SIDE, arp, sizeof arp, 0, 0);
        sal_sem_take(g_relay.wake, ARP_PERIOD_US);
    }
    sal_thread_exit(0);
}

// The logical ports of a user-port set.
void lports_of(const upbmp* bmp, bcmx_lplist_t* list) { upbmp_to_lplist(bmp, list); }

void send_each(bcm_pkt_t* pkt, const bcmx_lplist_t& list) {
    for (int i = 0; list.ports && i <= list.last; ++i)
        if (bcmx_tx_lport(pkt, list.ports[i], 0) < 0) sal_printf("bcmx_tx  failed\n");
}

// Sends one packet record ("arp_tx") holding the frame, with the 802.1Q
// tag of `vid` after the addresses unless vid is 0, to each port of the
// list, untagged there when `untagged_all`.
void send_frame(const uint8_t* frame, int length, uint16_t vid, const bcmx_lplist_t& list, int untagged_all) {
    if (!list.ports || list.last < 0) return;
    const int tag = vid ? VLAN_TAG_LEN : 0;
    const int total = length + tag + FCS_ROOM;
    auto* buf = static_cast<uint8_t*>(sal_dma_alloc(size_t(total), "arp_tx"));
    if (!buf) return;
    frame_writer w(buf, size_t(total));
    w.put_bytes(frame, MAC_PAIR_LEN);
    if (vid) {
        w.put_be16(ETHERTYPE_VLAN);
        w.put_be16(vid);
    }
    w.put_bytes(frame + MAC_PAIR_LEN, size_t(length - MAC_PAIR_LEN));
    w.fill(0, FCS_ROOM);
    bcm_pkt_t pkt{};
    pkt.inline_blk = {buf, total};
    pkt.data_blocks = &pkt.inline_blk;
    pkt.block_count = 1;
    pkt.len = uint16_t(total);
    pkt.flags = RELAY_TX_FLAGS;
    bcmx_tx_untagged_all_set(&pkt, untagged_all);
    send_each(&pkt, list);
    sal_dma_free(buf);
}

// The ingress user port of a received frame; 0 when it maps to none.
int ingress_uport(const bcm_pkt_t* pkt) {
    int uport = 0;
    if (ulpm_to_uport(bcmx_unit_port_to_lport(pkt->rx_unit, pkt->rx_port), &uport) != 0) return 0;
    return uport;
}

// Two user ports are one place when they are the same port or members of
// the same trunk (whose member a frame takes is the partner's choice).
bool same_place(int a, int b) {
    if (a == 0 || b == 0) return false;
    if (a == b) return true;
    const int t = trunkmgr_port_trunk_get(a);
    return t >= 0 && t == trunkmgr_port_trunk_get(b);
}

}  // namespace

void dhcprelay_portset_ops_set(const dhcprelay_portset_ops* ops) {
    sal_mutex_guard g(relay_lock());
    g_relay.ops = ops;
}

void dhcprelay_own_addr_get(char* address_text) {
    sal_mutex_guard g(relay_lock());  // recursive: the relay calls it holding the lock
    net_if_info info{};
    const bool up = eth1_up();
    net_util_if_info_get(up ? "eth1" : "eth0", &info, 0);
    info.ipaddr[15] = info.netmask[15] = 0;
    const char* mac = nvram_get(up ? "et1macaddr" : "et0macaddr");
    uint8_t bytes[6] = {};
    if (mac && net_util_macaddr_parse(mac, bytes) == 0) std::memcpy(g_relay.view.own_mac, bytes, 6);
    g_relay.view.own_ip = parse_ip(info.ipaddr);
    g_relay.own_mask = parse_ip(info.netmask);
    if (address_text) std::memcpy(address_text, info.ipaddr, 16);
}

void dhcprelay_init() {
    sal_mutex_guard g(relay_lock());
    std::memset(g_relay.view.relay_mac, 0, 6);
    if (const char* mac = nvram_get("et1macaddr")) net_util_macaddr_parse(mac, g_relay.view.relay_mac);
    if (!g_relay.registered && bcmx_rx_register("dhcp_relay", dhcprelay_rx, RELAY_PRIORITY, nullptr, RELAY_RX_FLAGS) >= 0)
        g_relay.registered = true;
    if (!g_relay.wake) g_relay.wake = sal_sem_create("dhcprelay", sal_sem_COUNTING, 0);
    if (!g_relay.thread_running &&
        sal_thread_create("dhcprelay", RELAY_STACK, RELAY_THREAD_PRIO, relay_thread, nullptr) != SAL_THREAD_ERROR)
        g_relay.thread_running = true;
    log_text(LOG_LEVEL_INFO, LOGIN_LOG_MODULE, "Dhcp Relay Init!");
}

void dhcprelay_exit() {
    {
        sal_mutex_guard g(relay_lock());
        g_relay.view.server_known = false;
        if (g_relay.registered) bcmx_rx_unregister(dhcprelay_rx, RELAY_PRIORITY);
        g_relay.registered = false;
        g_relay.same_subnet = false;
    }
    if (g_relay.wake) sal_sem_give(g_relay.wake);
    log_text(LOG_LEVEL_INFO, LOGIN_LOG_MODULE, "Dhcp Relay Exit!");
}

void dhcprelay_settings_off() {
    uint16_t list[DHCPRELAY_VLAN_COUNT] = {};
    dhcprelay_vlans_get(list);
    for (uint16_t vid : list) {
        if (!vid) break;
        cpu_port_vlan_remove(vid);
    }
    uint32_t mgmt = 1;
    mgmt_vlan_get(&mgmt);
    cpu_port_vlan_add(int(mgmt));
    const uint16_t none[DHCPRELAY_VLAN_COUNT] = {};
    dhcprelay_vlans_set(none);
    dhcprelay_enable_set(0);
    const char cleared[DHCPRELAY_SERVER_SIZE] = "0.0.0.0";  // the setter copies the whole field
    dhcprelay_server_set(cleared);
}

int dhcprelay_rx(int unit, bcm_pkt_t* pkt, void* cookie) {
    if (!pkt || !pkt->data_blocks || pkt->block_count < 1) return BCM_RX_NOT_HANDLED;
    // The frame as one run of bytes (the receive path hands one block).
    uint8_t bytes[RX_FRAME_MAX];
    size_t len = 0;
    for (int i = 0; i < pkt->block_count && len < sizeof bytes; ++i) {
        const bcm_pkt_blk_t& b = pkt->data_blocks[i];
        const size_t n = std::min(sizeof bytes - len, size_t(b.len > 0 ? b.len : 0));
        if (n) std::memcpy(bytes + len, b.data, n);
        len += n;
    }
    if (pkt->len < len) len = pkt->len;
    static dhcprelay_frame_info rx;  // large; one frame at a time under the lock
    uint8_t frame[DHCPRELAY_FRAME_LEN];
    int side = 0;
    uint16_t client_vid = 0;
    int client_uport = 0;
    {
        sal_mutex_guard g(relay_lock());
        dhcprelay_classify(std::span<const uint8_t>(bytes, len), g_relay.view, &rx);
        switch (rx.action) {
            case RELAY_PASS: return BCM_RX_NOT_HANDLED;
            case RELAY_SERVER_ARP:
                std::memcpy(g_relay.server_mac, rx.server_mac, 6);
                g_relay.server_uport = ingress_uport(pkt);
                g_relay.view.server_known = g_relay.server_uport != 0;
                return BCM_RX_HANDLED;
            case RELAY_DROP: return BCM_RX_HANDLED;
            case RELAY_TO_SERVER: {
                dhcprelay_own_addr_get(nullptr);
                if (!rx.relayed) {
                    uint8_t agent[OPTION82_LEN];
                    dhcprelay_option82(rx.vid, uint8_t(ingress_uport(pkt)), rx.msg + BOOTP_CHADDR, agent);
                    if (!dhcp_option_add(std::span<uint8_t>(rx.msg + BOOTP_OPTIONS_AT, BOOTP_OPTIONS_LEN),
                                         DHCP_OPT_AGENT, OPTION82_LEN, agent))
                        return BCM_RX_HANDLED;
                }
                // Unicast to the server: out of the server's port only.
                client_uport = g_relay.server_uport;
                side = DHCPRELAY_SERVER_SIDE;
                break;
            }
            case RELAY_TO_CLIENT:
                // Only from where the server is: its address and the port
                // (or the trunk of the port) its ARP answer came in on.
                if (std::memcmp(rx.src_mac, g_relay.server_mac, 6) != 0 ||
                    !same_place(ingress_uport(pkt), g_relay.server_uport))
                    return BCM_RX_HANDLED;
                dhcp_option_remove(std::span<uint8_t>(rx.msg + BOOTP_OPTIONS_AT, BOOTP_OPTIONS_LEN), DHCP_OPT_AGENT);
                side = DHCPRELAY_CLIENT_SIDE;
                break;
        }
        dhcprelay_frame_build(g_relay.view, side, g_relay.server_mac, rx.msg, frame);
        if (side == DHCPRELAY_CLIENT_SIDE) {
            client_vid = rx.client_vid;
            client_uport = rx.client_uport;
        }
    }
    dhcprelay_tx(side, frame, sizeof frame, client_vid, client_uport);
    return BCM_RX_HANDLED;
}

void dhcprelay_tx(int side, const uint8_t* frame, int length, uint16_t client_vid, int client_uport) {
    const dhcprelay_portset_ops* ops;
    uint16_t mgmt;
    {
        sal_mutex_guard g(relay_lock());
        ops = g_relay.ops;
        mgmt = g_relay.view.mgmt_vid;
    }
    if (!ops) return;
    const int n = board_info.uport_count;
    held_upbmp members(n), untagged(n);
    if (side == DHCPRELAY_SERVER_SIDE) {
        if (vyx_vlanmgr_ports_get(mgmt, &members.b, &untagged.b) != 0) return;
        if (client_uport) {
            // The server's port alone, when it is in the management VLAN.
            const bool member = upbmp_test(&members.b, client_uport);
            upbmp_clear(&members.b);
            if (!member) return;
            upbmp_add(&members.b, client_uport);
        }
    } else {
        held_upbmp vm(n), vu(n);
        if (vyx_vlanmgr_ports_get(client_vid, &vm.b, &vu.b) != 0 || !upbmp_test(&vm.b, client_uport)) return;
        upbmp_add(&members.b, client_uport);
        if (upbmp_test(&vu.b, client_uport)) upbmp_add(&untagged.b, client_uport);
    }
    ops->drop_blocked_ports(&members.b);
    // Only members are sent untagged; the rest of the members tagged.
    held_upbmp tagged(n);
    for (int u = 1; u <= n; ++u) {
        if (!upbmp_test(&members.b, u)) upbmp_remove(&untagged.b, u);
        else if (!upbmp_test(&untagged.b, u)) upbmp_add(&tagged.b, u);
    }
    ops->trunk_reduce(100, &tagged.b, &untagged.b);
    held_lplist tagged_l, untagged_l;
    lports_of(&tagged.b, &tagged_l.l);
    lports_of(&untagged.b, &untagged_l.l);
    // The chip sends a directed frame as it is given: the tagged members
    // get a copy that carries the side's VLAN tag itself.
    const uint16_t vid = side == DHCPRELAY_SERVER_SIDE ? mgmt : client_vid;
    send_frame(frame, length, 0, untagged_l.l, 1);
    send_frame(frame, length, vid, tagged_l.l, 0);
}
