// The management Ethernet device "eth1" (see if_eth1.h).
#include "netservices/if_eth1.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/board_info.h"
#include "core/cursor.h"
#include "core/nvram.h"
#include "core/sal.h"
#include "core/settings_holders.h"
#include "managers/portmgr.h"
#include "managers/uport_map.h"
#include "netservices/net_util.h"
#include "switchapi/l2.h"

namespace {

constexpr int END_TX_KEYS = 128;
constexpr int END_TXQ_MAX = 51;
constexpr int END_TX_BUF = 1600;
constexpr int ETH_ADDRS = 12;
constexpr int VLAN_TAG = 4;
constexpr uint16_t TPID = 0x8100;
constexpr int COS_DST = 7;
constexpr uint32_t END_L2_FLAGS = BCM_L2_CPU_COS | BCM_L2_STATIC;
// CRC field 3 (the frame goes out as it is, the MAC adds the check
// sequence) and the stack-send bits the chip path expects.
constexpr uint32_t END_TX_FLAGS = 0x100030;
constexpr const char* DEFAULT_MAC = "00-10-18-58-36-02";

// A frame being handed to the stack: it points into the switch packet's
// buffer, which stays valid for the whole receive callback.
struct end_rx_frame {
    end_rx_frame* next;
    uint8_t* data;
    int32_t len;
};

struct end_device {
    cyg_netdevtab_entry* tab;
    std::atomic<int32_t> state;  // -1 never started, 0 stopped, 1 started
    unsigned long keys[END_TX_KEYS];
    uint32_t key_put, key_get;
    end_rx_frame* rx_current;
    uint8_t mac[6];
    uint16_t bcast_vlan;
    end_device* next;
};

struct vlan_entry {
    uint8_t mac[6];
    uint16_t vid;
    uint8_t used;
};

end_device g_dev;
end_device* g_dev_list = nullptr;

// Invariant: used entries form a prefix of the table; entries are only
// cleared all at once (at start). Read by the sending side, written by the
// receive thread: both under g_vlan_mu.
std::mutex g_vlan_mu;
vlan_entry g_vlan_table[END_VLAN_TABLE_SIZE];
int32_t g_vlan_replace = 0;

// The port manager reads these from its callers' threads.
std::mutex g_mgmt_mu;
uint8_t g_mgmt_mac[6];
int g_started_once = 0;

struct counters {
    std::atomic<uint32_t> rx, tx, bcast, mcast, ucast;
} g_count;

// The CPU port as a logical port of the transmit unit.
bcmx_lport_t cpu_lport() {
    bcmx_lport_t lp = 0;
    bcmx_unit_cpu_lport_get(BCMX_TX_TOPO_UNIT, &lp);
    return lp;
}


uint16_t mgmt_vlan() {
    uint32_t vid = 1;
    mgmt_vlan_get(&vid);
    return uint16_t(vid);
}

void mgmt_entry(bcmx_l2_addr_t* rec, const uint8_t mac[6], uint16_t vid) {
    bcmx_l2_addr_init(rec, mac, vid);
    rec->lport = cpu_lport();
    rec->cos_dst = COS_DST;
    rec->flags = END_L2_FLAGS;
}

int uport_count() { return board_info.uport_count; }

// ---- Stack operations ---------------------------------------------------------

void end_start(eth_drv_sc* sc, unsigned char*, int) {
    auto* dev = static_cast<end_device*>(sc->driver_private);
    {
        std::lock_guard<std::mutex> g(g_mgmt_mu);
        g_started_once = 1;
    }
    dev->bcast_vlan = mgmt_vlan();
    if (!end_mac_read(dev->mac)) return;
    {
        std::lock_guard<std::mutex> g(g_mgmt_mu);
        std::memcpy(g_mgmt_mac, dev->mac, 6);
    }
    if (bcmx_rx_start() != 0) return;
    {
        std::lock_guard<std::mutex> g(g_vlan_mu);
        for (vlan_entry& e : g_vlan_table) e.used = 0;
    }
    for (int u = 1; u <= uport_count(); ++u) {
        bcmx_l2_addr_t rec;
        mgmt_entry(&rec, dev->mac, uint16_t(portmgr_pvid_get(u - 1)));
        bcmx_l2_addr_add(&rec, nullptr);  // a VLAN shared by ports is simply added again
    }
    if (dev->state != -1) {
        dev->state = 1;
        return;
    }
    // The callback stays registered for good; while stopped it refuses.
    if (bcmx_rx_register("ECOSEND", end_rx_callback, 100, dev, BCM_RCO_F_ALL_COS) >= 0) dev->state = 1;
}

void end_stop(eth_drv_sc* sc) {
    auto* dev = static_cast<end_device*>(sc->driver_private);
    dev->state = 0;
    for (int u = 1; u <= uport_count(); ++u) bcmx_l2_addr_delete(dev->mac, uint16_t(portmgr_pvid_get(u - 1)));
}

int end_control(eth_drv_sc*, unsigned long, void*, int) { return 0; }
int end_can_send(eth_drv_sc*) { return 1; }

void end_tx_done(int, bcm_pkt_t* pkt, void*) {
    if (!pkt) return;
    sal_dma_free(pkt->inline_blk.data);
    sal_free(pkt);
}

// Sends one frame from the stack; false when it was dropped.
bool end_tx_packet(end_device* dev, std::span<const uint8_t> frame) {
    frame_reader r(frame);
    r.skip(ETH_ADDRS);
    const uint16_t type = r.get_be16();
    if (!r.ok() || frame.size() > size_t(END_FRAME_MAX)) return false;
    const bool group = frame[0] & 1;
    uint16_t vid = 0;
    if (type != TPID) {
        vid = group ? dev->bcast_vlan : end_vlan_lookup(frame.data());
        if (vid == END_VLAN_UNKNOWN) return false;  // never heard from: not sent
    }
    auto* pkt = static_cast<bcm_pkt_t*>(sal_alloc(sizeof(bcm_pkt_t), "bcm pkt"));
    auto* buf = static_cast<uint8_t*>(sal_dma_alloc(END_TX_BUF, "packet"));
    if (!pkt || !buf) {
        if (pkt) sal_free(pkt);
        if (buf) sal_dma_free(buf);
        return false;
    }
    std::memset(pkt, 0, sizeof *pkt);
    std::memset(buf, 0, END_TX_BUF);
    frame_writer w(buf, END_TX_BUF);
    w.put_bytes(frame.first(ETH_ADDRS));
    if (type == TPID) {
        w.put_bytes(frame.subspan(ETH_ADDRS));
    } else {
        w.put_be16(TPID);
        w.put_be16(vid & 0x0FFF);  // priority 0
        w.put_bytes(frame.subspan(ETH_ADDRS));
    }
    const int len = int(w.position());
    pkt->inline_blk = {buf, len};
    pkt->data_blocks = &pkt->inline_blk;
    pkt->block_count = 1;
    pkt->len = uint16_t(len);
    pkt->call_back = end_tx_done;
    pkt->flags = END_TX_FLAGS;
    static const uint8_t all_ones[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    std::atomic<uint32_t>* counter = &g_count.ucast;
    if (std::memcmp(frame.data(), all_ones, 6) == 0) {
        counter = &g_count.bcast;
    } else if (group) {
        counter = &g_count.mcast;
    } else {
        pkt->unit = BCMX_TX_TOPO_UNIT;
    }
    if (bcmx_tx(pkt, 0) != 0) {
        end_tx_done(0, pkt, nullptr);
        return false;
    }
    ++*counter;
    ++g_count.tx;
    return true;
}

void end_send(eth_drv_sc* sc, eth_drv_sg* sg_list, int sg_len, int total_len, unsigned long key) {
    auto* dev = static_cast<end_device*>(sc->driver_private);
    // Every send transmits before it returns, so the queue never holds more
    // than this one frame.
    dev->keys[dev->key_put] = key;
    dev->key_put = (dev->key_put + 1) % END_TX_KEYS;
    static_assert(END_TXQ_MAX > 1);
    if (total_len > 0 && total_len <= END_FRAME_MAX) {
        uint8_t copy[END_FRAME_MAX];
        frame_writer w(copy, size_t(total_len));
        for (int i = 0; i < sg_len && w.remaining(); ++i) {
            if (!sg_list[i].buf || sg_list[i].len <= 0) break;
            size_t n = std::min(size_t(sg_list[i].len), w.remaining());
            w.put_bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(sg_list[i].buf), n));
        }
        end_tx_packet(dev, w.done());
    }
    // Complete every key handed over, sent or dropped.
    while (dev->key_get != dev->key_put) {
        unsigned long k = dev->keys[dev->key_get];
        dev->keys[dev->key_get] = 0;
        dev->key_get = (dev->key_get + 1) % END_TX_KEYS;
        sc->upper->tx_done(sc, k, 1);
    }
}

void end_recv(eth_drv_sc* sc, eth_drv_sg* sg_list, int sg_len) {
    auto* dev = static_cast<end_device*>(sc->driver_private);
    end_rx_frame* f = dev->rx_current;
    if (!f) return;
    dev->rx_current = nullptr;
    int off = 0;
    for (int i = 0; i < sg_len && off < f->len; ++i) {
        if (!sg_list[i].buf) break;  // the stack had no buffer
        int n = std::min(sg_list[i].len, f->len - off);
        std::memcpy(reinterpret_cast<uint8_t*>(sg_list[i].buf), f->data + off, size_t(n));
        off += n;
    }
    sal_free(f);
}

void end_deliver(eth_drv_sc*) {}
void end_poll(eth_drv_sc*) {}
int end_int_vector(eth_drv_sc*) { return 0; }

// Untags (learning the sender's VLAN) and hands the frame to the stack.
void end_rx_deliver(end_device* dev, end_rx_frame* f, bool tagged, uint16_t vid) {
    if (tagged) {
        std::memmove(f->data + ETH_ADDRS, f->data + ETH_ADDRS + VLAN_TAG, size_t(f->len - ETH_ADDRS - VLAN_TAG));
        f->len -= VLAN_TAG;
    }
    end_vlan_learn(f->data + 6, vid);
    dev->rx_current = f;
    end0_sc.upper->recv(&end0_sc, f->len);
    if (dev->rx_current == f) {  // the stack never asked for it
        dev->rx_current = nullptr;
        sal_free(f);
    }
    ++g_count.rx;
}

// The VLAN an untagged frame arrived in: its port's default VLAN.
bool port_vlan(int unit, const bcm_pkt_t* pkt, uint16_t* vid) {
    int uport = 0;
    if (ulpm_to_uport(bcmx_unit_port_to_lport(unit, pkt->rx_port), &uport) != 0) return false;
    *vid = uint16_t(portmgr_pvid_get(uport - 1));
    return true;
}

}  // namespace

eth_drv_sc end0_sc = {
    {end_start, end_stop, end_control, end_can_send, end_send, end_recv, end_deliver, end_poll, end_int_vector},
    nullptr, &g_dev, "eth1", 0, 0, 0, {}, 0, {}};
cyg_netdevtab_entry dev_end0 = {"dev_end0", end_init, &end0_sc, 0};

bool end_mac_read(uint8_t mac[6]) {
    nvram_init();
    const char* text = nvram_get("et1macaddr");
    if (!text) text = nvram_region_base() ? DEFAULT_MAC : "";
    return net_util_macaddr_parse(text, mac) == 0;
}

bool end_init(cyg_netdevtab_entry* tab) {
    uint8_t mac[6];
    if (!end_mac_read(mac)) return false;
    auto* sc = static_cast<eth_drv_sc*>(tab->device_instance);
    end_device* dev = static_cast<end_device*>(sc->driver_private);
    dev->tab = tab;
    dev->next = g_dev_list;
    g_dev_list = dev;
    dev->state = -1;
    std::memset(dev->keys, 0, sizeof dev->keys);
    dev->key_put = dev->key_get = 0;
    dev->rx_current = nullptr;
    dev->bcast_vlan = 0;
    std::memcpy(dev->mac, mac, 6);
    sc->upper->init(sc, mac);
    portmgr_cpu_addr_fill_set(end_cpu_l2_addr_fill);
    return true;
}

int end_rx_callback(int unit, bcm_pkt_t* pkt, void* cookie) {
    auto* dev = static_cast<end_device*>(cookie);
    if (!dev || dev->state != 1 || !pkt || !pkt->data_blocks) return BCM_RX_NOT_HANDLED;
    const int len = pkt->len;
    if (len > pkt->data_blocks[0].len) return BCM_RX_HANDLED;
    end_rx_view view;
    if (!end_rx_parse(std::span<const uint8_t>(pkt->data_blocks[0].data, size_t(len > 0 ? len : 0)), &view))
        return BCM_RX_HANDLED;
    const bool tagged = view.tagged;
    uint16_t vid = view.vid;
    if (!tagged && !port_vlan(unit, pkt, &vid)) return BCM_RX_HANDLED;
    // Only the management VLAN reaches the stack; DHCP of other VLANs is
    // the relay's alone.
    if (vid != mgmt_vlan()) return BCM_RX_HANDLED;
    auto* f = static_cast<end_rx_frame*>(sal_alloc(sizeof(end_rx_frame), "sgpkt"));
    if (!f) return BCM_RX_NOT_HANDLED;
    // The receive layer already removed the check sequence: the length is
    // the frame's own.
    *f = end_rx_frame{nullptr, pkt->data_blocks[0].data, len};
    end_rx_deliver(dev, f, tagged, vid);
    return BCM_RX_HANDLED;
}

bool end_rx_parse(std::span<const uint8_t> frame, end_rx_view* out) {
    if (frame.size() > size_t(END_FRAME_MAX)) return false;
    frame_reader r(frame);
    r.skip(ETH_ADDRS);
    const uint16_t type = r.get_be16();
    out->tagged = type == TPID;
    out->vid = 0;
    if (out->tagged) {
        out->vid = r.get_be16() & 0x0FFF;
        r.get_be16();  // the inner EtherType, which lands at 12 once untagged
    }
    return r.ok();  // false: too short for its headers
}

void end_vlan_learn(const uint8_t mac[6], uint16_t vid) {
    std::lock_guard<std::mutex> g(g_vlan_mu);
    for (vlan_entry& e : g_vlan_table) {
        if (e.used && std::memcmp(e.mac, mac, 6) != 0) continue;
        std::memcpy(e.mac, mac, 6);
        e.vid = vid;
        e.used = 1;
        return;
    }
    vlan_entry& e = g_vlan_table[g_vlan_replace];
    std::memcpy(e.mac, mac, 6);
    e.vid = vid;
    g_vlan_replace = (g_vlan_replace + 1) % END_VLAN_TABLE_SIZE;
}

uint16_t end_vlan_lookup(const uint8_t mac[6]) {
    std::lock_guard<std::mutex> g(g_vlan_mu);
    for (const vlan_entry& e : g_vlan_table) {
        if (!e.used) break;
        if (std::memcmp(e.mac, mac, 6) == 0) return e.vid;
    }
    return END_VLAN_UNKNOWN;
}

int end_state_get() { return g_dev.state; }

bool end_cpu_l2_addr_fill(bcmx_l2_addr_t* record, int vid) {
    uint8_t mac[6];
    {
        std::lock_guard<std::mutex> g(g_mgmt_mu);
        if (!g_started_once || !record) return false;
        std::memcpy(mac, g_mgmt_mac, 6);
    }
    mgmt_entry(record, mac, uint16_t(vid));
    return true;
}

void end_counters_get(uint32_t* rx, uint32_t* tx, uint32_t* broadcast, uint32_t* multicast, uint32_t* unicast) {
    if (rx) *rx = g_count.rx;
    if (tx) *tx = g_count.tx;
    if (broadcast) *broadcast = g_count.bcast;
    if (multicast) *multicast = g_count.mcast;
    if (unicast) *unicast = g_count.ucast;
}

void end_counters_clear() {
    for (std::atomic<uint32_t>* c : {&g_count.rx, &g_count.tx, &g_count.bcast, &g_count.mcast, &g_count.ucast}) *c = 0;
}
