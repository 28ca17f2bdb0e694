// The bridge MIB provider: the (1,7) server that hands each bridge module's
// block to its handler, the address snapshot four tables share, and the
// handlers of dot1dBase, dot1dTp and dot1dStatic.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "core/board_info.h"
#include "core/nvram.h"
#include "core/sal.h"
#include "core/settings.h"
#include "lport/bcmx_l2.h"
#include "lport/bcmx_notify.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/fdbmgr.h"
#include "managers/uport_map.h"
#include "netservices/net_util.h"
#include "snmp/bridge_prov.h"
#include "snmp/bridge_prov_internal.h"
#include "snmp/snmp.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_prov.h"

namespace {

// The modules' blocks by module id; written once when a module starts, read
// by the server to tell the bridge blocks from the others on the key.
std::atomic<snmpprov_bridge_request*> g_blocks[SNMPPROV_BRIDGE_MODULES];

// 1 at start, so the first walk takes a snapshot; set by every L2 change.
std::atomic<uint32_t> g_addr_stale{1};

// The snapshot as this provider took it (other readers of the MAC-table
// manager may retake theirs in between), and its sorted views.
std::vector<bcmx_l2_addr_t> g_entries;
// Each row's pos is an index into g_entries, so the views hold only until that vector is refilled;
// snapshot_refresh rebuilds them each time.
std::vector<snmpprov_bridge_addr> g_views[3];

bool is_group(const uint8_t* mac) { return (mac[0] & 1) != 0; }

// Only raises the flag; the next snapshot_refresh does the copying, so a burst of changes costs
// one retake. A null entry counts as a change, entries of units other than 0 do not.
void l2_change(bcmx_l2_addr_t* addr, int, void*) {
    if (addr == nullptr || addr->unit == 0) g_addr_stale.store(1, std::memory_order_relaxed);
}

int uport_of(bcmx_lport_t lport) {
    int up = 0;
    return ulpm_to_uport(lport, &up) == 0 ? up : 0;
}

// An address present in two VLANs, say at positions 3 and 7, gives two rows with equal MACs. The
// sort puts position 3 first and the MAC view keeps just that one, while the MAC-and-port view
// keeps both if their ports differ.
void rebuild_views() {
    for (auto& v : g_views) v.clear();
    for (int pos = 0; pos < int(g_entries.size()); ++pos) {
        const bcmx_l2_addr_t& e = g_entries[size_t(pos)];
        snmpprov_bridge_addr a{};
        std::memcpy(a.mac, e.mac, 6);
        a.uport = uport_of(e.lport);
        a.pos = pos;
        if (!is_group(e.mac)) {
            g_views[SNMPPROV_VIEW_UNICAST_MAC].push_back(a);
            g_views[SNMPPROV_VIEW_UNICAST_MAC_PORT].push_back(a);
        }
        if (e.flags & BCM_L2_STATIC) g_views[SNMPPROV_VIEW_STATIC_MAC_PORT].push_back(a);
    }
    // Sorted by key, then position, so the first of equal keys is the
    // earlier position, which is the one kept.
    auto by_mac = [](const snmpprov_bridge_addr& a, const snmpprov_bridge_addr& b) {
        // memcmp compares octets as unsigned numbers from the first on, the order in which SNMP
        // sorts instances indexed by a MAC address.
        const int c = std::memcmp(a.mac, b.mac, 6);
        return c != 0 ? c < 0 : a.pos < b.pos;
    };
    auto by_mac_port = [](const snmpprov_bridge_addr& a, const snmpprov_bridge_addr& b) {
        const int c = std::memcmp(a.mac, b.mac, 6);
        if (c != 0) return c < 0;
        return a.uport != b.uport ? a.uport < b.uport : a.pos < b.pos;
    };
    // Equality leaves pos out, or no two rows would ever be equal. It must use the leading keys of
    // the matching sort, because std::unique compares neighbours only.
    auto same_mac = [](const snmpprov_bridge_addr& a, const snmpprov_bridge_addr& b) {
        return std::memcmp(a.mac, b.mac, 6) == 0;
    };
    auto same_mac_port = [](const snmpprov_bridge_addr& a, const snmpprov_bridge_addr& b) {
        return std::memcmp(a.mac, b.mac, 6) == 0 && a.uport == b.uport;
    };
    auto& u = g_views[SNMPPROV_VIEW_UNICAST_MAC];
    std::sort(u.begin(), u.end(), by_mac);
    u.erase(std::unique(u.begin(), u.end(), same_mac), u.end());
    for (int k : {int(SNMPPROV_VIEW_UNICAST_MAC_PORT), int(SNMPPROV_VIEW_STATIC_MAC_PORT)}) {
        auto& v = g_views[k];
        std::sort(v.begin(), v.end(), by_mac_port);
        v.erase(std::unique(v.begin(), v.end(), same_mac_port), v.end());
    }
}

// Retakes the snapshot when it is stale. The flag is cleared before the
// retake, so a change reported during it makes the next request retake.
int snapshot_refresh() {
    // Reading and clearing in one step means a change cannot slip in between the test and the
    // reset and be lost.
    if (g_addr_stale.exchange(0) == 0) return 0;
    int rc;
    {
        fdbmgr_snapshot_session session;
        rc = fdbmgr_snapshot();
        // Emptied even when the retake failed, so the views then hold no rows rather than old
        // ones.
        g_entries.clear();
        if (rc == 0) {
            const int count = std::clamp(fdbmgr_count_get(0), 0, FDBMGR_SNAPSHOT_MAX);
            g_entries.reserve(size_t(count));
            for (int i = 0; i < count; ++i) {
                bcmx_l2_addr_t e{};
                if (fdbmgr_snapshot_get(i, &e) != 1) break;
                g_entries.push_back(e);
            }
        }
    }
    rebuild_views();
    return rc;
}

using handler_fn = unsigned (*)(snmpprov_bridge_request*);

// Indexed by module id, so the order must follow those numbers: a handler out of place would
// answer another module's requests, and a missing one would leave a null pointer for the server to
// call.
constexpr handler_fn kHandlers[SNMPPROV_BRIDGE_MODULES] = {
    snmpprov_dot1dbase_request,
    snmpprov_dot1dextbase_request,
    snmpprov_dot1dgarp_request,
    snmpprov_dot1dgmrp_request,
    snmpprov_dot1dpriority_request,
    snmpprov_dot1dstatic_request,
    snmpprov_dot1dstp_request,
    snmpprov_dot1dtp_request,
    snmpprov_dot1qbase_request,
    snmpprov_dot1qstatic_request,
    snmpprov_dot1qtp_request,
    snmpprov_dot1qvlan_request,
};

// Compares the pointer only and does not look inside the block, which may belong to another user
// of the key. A null pointer would match the slot of a module not started yet, so the caller rules
// it out first.
bool is_bridge_block(const void* block) {
    for (const auto& b : g_blocks)
        if (b.load(std::memory_order_acquire) == block) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- server

unsigned snmpprov_bridge_server(int major, int minor, void* block, void* client) {
    (void)major, (void)minor, (void)client;
    // The return value says whether a handler ran; a handler's own failure goes into r->status and
    // the server still returns 0.
    if (block == nullptr || !is_bridge_block(block)) return 1;
    auto* r = static_cast<snmpprov_bridge_request*>(block);
    r->status = 0;
    if (r->module >= SNMPPROV_BRIDGE_MODULES) {
        r->status = 1;
        return 1;
    }
    r->status = uint8_t(kHandlers[r->module](r) ? 1 : 0);
    return 0;
}

// The release store pairs with the acquire load in is_bridge_block, so a server that finds the
// block also sees the module id written before.
void snmpprov_bridge_block_add(snmpprov_bridge_request* r) {
    if (r && r->module < SNMPPROV_BRIDGE_MODULES) g_blocks[r->module].store(r, std::memory_order_release);
}

// One block per module: a second call returns the first block untouched, whatever its tag and
// clear say. Without clear only the module field is set here, so the others must be written before
// they are read.
snmpprov_bridge_request* snmpprov_bridge_block_alloc(const char* tag, uint32_t module, bool clear) {
    if (module >= SNMPPROV_BRIDGE_MODULES) return nullptr;
    if (snmpprov_bridge_request* have = g_blocks[module].load(std::memory_order_acquire)) return have;
    auto* r = static_cast<snmpprov_bridge_request*>(sal_alloc(sizeof(snmpprov_bridge_request), tag));
    if (r == nullptr) return nullptr;
    if (clear) std::memset(r, 0, sizeof *r);
    r->module = module;
    snmpprov_bridge_block_add(r);
    return r;
}

// The answer comes back in the same block: value carries the argument in and the result out, and
// the next ask overwrites it, so a caller must take what it needs first. The row is left alone
// here, which lets a caller fill it with a put function before asking.
snmpprov_bridge_request* snmpprov_bridge_ask(snmpprov_bridge_request* r, uint32_t item, int32_t index, uint32_t op,
                                             int32_t value) {
    r->op = op;
    r->item = item;
    r->index = index;
    r->value = value;
    snmpprov_channel_post(1, 7, r);
    return r;
}

// The row travels packed in 16 bytes: uport at 0, the MAC at 4, vid at 10, status at 12. The put
// function below must keep the same offsets.
void snmpprov_bridge_static_row_get(const snmpprov_bridge_request* r, snmpprov_bridge_static_row* row) {
    const uint8_t* p = r->row;
    std::memcpy(&row->uport, p, 4);
    std::memcpy(row->mac, p + 4, 6);
    std::memcpy(&row->vid, p + 10, 2);
    std::memcpy(&row->status, p + 12, 4);
}

void snmpprov_bridge_static_row_put(snmpprov_bridge_request* r, const snmpprov_bridge_static_row& row) {
    uint8_t* p = r->row;
    std::memcpy(p, &row.uport, 4);
    std::memcpy(p + 4, row.mac, 6);
    std::memcpy(p + 10, &row.vid, 2);
    std::memcpy(p + 12, &row.status, 4);
}

void snmpprov_bridge_vlan_row_get(const snmpprov_bridge_request* r, snmpprov_bridge_vlan_row* row) {
    std::memcpy(row, r->row, sizeof *row);
}

void snmpprov_bridge_vlan_row_put(snmpprov_bridge_request* r, const snmpprov_bridge_vlan_row& row) {
    std::memcpy(r->row, &row, sizeof row);
}

// Refreshes nothing itself. A later refresh replaces the contents behind the reference, so
// iterators must not be kept across one. A kind out of range is clamped to the nearest view.
const std::vector<snmpprov_bridge_addr>& snmpprov_bridge_view(snmpprov_bridge_view_kind kind) {
    return g_views[std::clamp(int(kind), 0, 2)];
}

bool snmpprov_bridge_addr_stale_get() { return g_addr_stale.load() != 0; }

void snmpprov_bridge_register() {
    snmpprov_channel_register(1, 7, snmpprov_bridge_server, nullptr);
    // Unit 0 keeps one address-change callback, which the logical-port
    // registry holds; the provider joins that registry.
    bcmx_l2_addr_register(l2_change, nullptr);
    snmpprov_bridge_modules_hook();
}

// ---------------------------------------------------------------- helpers of the handlers

unsigned bridge_fail(snmpprov_bridge_request* r) {
    // Wipes value because it may still hold the caller's argument, and returns 1 so that a handler
    // can fail with a single return.
    r->octets[0] = 0;
    r->value = 0;
    return 1;
}

int bridge_port_count() { return board_info.uport_count; }

bool bridge_lport(int uport, bcmx_lport_t* lp) {
    return uport >= 1 && uport <= bridge_port_count() && uport_to_ulpm(uport, lp) == 0;
}

// Clears just the bytes the ports need, 26 ports giving (26 + 7) / 8 = 4, so list must have room
// for them. User port 1 is passed as bit 0.
void bridge_portlist_all(uint8_t* list) {
    const int n = bridge_port_count();
    std::memset(list, 0, size_t((n + 7) / 8));
    for (int p = 0; p < n; ++p) snmpprov_portlist_set(list, p);
}

// The pointer is into g_entries and must not be kept past the next retake.
const bcmx_l2_addr_t* bridge_entry(int pos) {
    if (pos < 0 || pos >= int(g_entries.size())) return nullptr;
    return &g_entries[size_t(pos)];
}

int bridge_entry_count() { return int(g_entries.size()); }

int bridge_snapshot_refresh() { return snapshot_refresh(); }

void bridge_save(const char* item) { settings_save_item(item); }

// ---------------------------------------------------------------- dot1dBase

namespace {

// The address of "eth1" while it is usable, else that of "eth0"; a text
// that does not parse fails rather than answer an unset address.
bool bridge_address(uint8_t mac[6]) {
    // Zeroed because nothing checks the query: if it leaves info as it is, state 0 selects
    // et0macaddr, as does 1; from 2 on it is et1macaddr.
    net_if_info info{};
    net_util_if_info_get("eth1", &info, 0);
    const char* text = nvram_get(info.state < 2 ? "et0macaddr" : "et1macaddr");
    if (text == nullptr) return false;
    return snmpmgr_macaddr_parse(text, mac) == 0;
}

// An unknown port or a failed read counts as 0, so a counter request does not fail. Callers cast
// the result to int32_t, which keeps the bits: 3000000000 travels as -1294967296 and casting back
// to uint32_t restores it.
uint32_t stat_or_zero(int uport, bcm_stat_val_t type) {
    bcmx_lport_t lp = -1;
    uint32_t v = 0;
    if (!bridge_lport(uport, &lp) || bcmx_stat_get32(lp, type, &v) != 0) return 0;
    return v;
}

}  // namespace

unsigned snmpprov_dot1dbase_request(snmpprov_bridge_request* r) {
    if (r->op != 0) return 0;  // nothing of dot1dBase is writable
    switch (r->item) {
        case BR_BASE_ADDRESS:
            if (!bridge_address(r->octets)) return bridge_fail(r);
            r->value = 6;
            return 0;
        case BR_BASE_NUM_PORTS: r->value = bridge_port_count(); return 0;
        case BR_BASE_TYPE: r->value = 2; return 0;
        // Both items answer the port number itself; the mapping is looked up only to refuse ports
        // that do not exist.
        case BR_BASE_PORT:
        case BR_BASE_PORT_IFINDEX: {
            bcmx_lport_t lp;
            if (!bridge_lport(r->index, &lp)) return bridge_fail(r);
            r->value = r->index;
            return 0;
        }
        case BR_BASE_PORT_CIRCUIT: r->value = 0; return 0;
        case BR_BASE_PORT_DELAY_DISCARDS:
            r->value = int32_t(stat_or_zero(r->index, snmpDot1dBasePortDelayExceededDiscards));
            return 0;
        case BR_BASE_PORT_MTU_DISCARDS:
            r->value = int32_t(stat_or_zero(r->index, snmpDot1dBasePortMtuExceededDiscards));
            return 0;
        default: return 0;
    }
}

// ---------------------------------------------------------------- dot1dTp

unsigned snmpprov_dot1dtp_request(snmpprov_bridge_request* r) {
    const bool set = r->op == 1;
    switch (r->item) {
        case BR_TP_LEARNED_DISCARDS: r->value = 0; return 0;
        case BR_TP_AGING: {
            if (set) {
                if (bcmx_l2_age_timer_set(r->value) != 0) return bridge_fail(r);
                bridge_save("aging");
                return 0;
            }
            int seconds = 0;
            if (bcmx_l2_age_timer_get(&seconds) != 0) return bridge_fail(r);
            r->value = seconds;
            return 0;
        }
        case BR_TP_FDB_PORT:
        case BR_TP_FDB_STATUS: {
            // The index is a snapshot position here, not a port number, and this handler reads
            // whatever the last refresh left.
            const bcmx_l2_addr_t* e = bridge_entry(r->index);
            if (e == nullptr) return bridge_fail(r);
            if (r->item == BR_TP_FDB_PORT) r->value = uport_of(e->lport);
            else r->value = (e->flags & BCM_L2_STATIC) ? 5 : 3;
            return 0;
        }
        case BR_TP_PORT:
        case BR_TP_PORT_MAX_INFO: {
            bcmx_lport_t lp;
            if (!bridge_lport(r->index, &lp)) return bridge_fail(r);
            if (r->item == BR_TP_PORT) {
                r->value = r->index;
                return 0;
            }
            int size = 0;
            if (bcmx_port_frame_max_get(lp, &size) != 0) return bridge_fail(r);
            r->value = size;
            return 0;
        }
        case BR_TP_PORT_IN: r->value = int32_t(stat_or_zero(r->index, snmpDot1dTpPortInFrames)); return 0;
        case BR_TP_PORT_OUT: r->value = int32_t(stat_or_zero(r->index, snmpDot1dTpPortOutFrames)); return 0;
        case BR_TP_PORT_DISCARDS: r->value = int32_t(stat_or_zero(r->index, snmpDot1dPortInDiscards)); return 0;
        default: return 0;
    }
}

// ---------------------------------------------------------------- dot1dStatic

namespace {

// Applies a static address row: 2 removes it, 3 makes it a configured
// static entry, 4 and 5 add it to the chip's table, 1 changes nothing.
unsigned static_apply(snmpprov_bridge_request* r) {
    snmpprov_bridge_static_row row{};
    snmpprov_bridge_static_row_get(r, &row);
    bcmx_l2_addr_t addr{};
    bcmx_l2_addr_init(&addr, row.mac, row.vid);
    bcmx_lport_t lp = -1;
    // Checked before anything is changed, for a removal as well. Other statuses skip it: 1 does
    // nothing and the rest fail in the switch.
    if (row.status >= 2 && row.status <= 5 && !bridge_lport(row.uport, &lp)) return bridge_fail(r);
    addr.lport = lp;
    switch (row.status) {
        case 1: return 0;
        case 2:
            // fdbmgr calls answer 1 for success, bcmx calls 0. The chip's table is tried only when
            // no configured entry was removed, and the row fails only when both refuse.
            if (fdbmgr_static_delete(&addr) != 1 && bcmx_l2_addr_delete(row.mac, row.vid) != 0) return bridge_fail(r);
            break;
        case 3: {
            addr.flags |= BCM_L2_STATIC;
            // A configured entry of the same address and VLAN is replaced,
            // never doubled; it is put back when the new one is refused.
            bcmx_l2_addr_t old{};
            // The search ignores the port, so moving an address from port 3 to port 5 in one VLAN
            // finds the entry on port 3. The loop ends at the match, leaving old with that entry
            // for the delete and for putting it back.
            bool had = false;
            for (int i = 0; i < fdbmgr_static_count_get() && !had; ++i)
                had = fdbmgr_static_get(i, &old) == 1 && std::memcmp(old.mac, addr.mac, 6) == 0 &&
                      old.vid == addr.vid;
            if (had && fdbmgr_static_delete(&old) != 1) return bridge_fail(r);
            if (fdbmgr_static_add(&addr) != 1) {
                if (had) fdbmgr_static_add(&old);
                return bridge_fail(r);
            }
            break;
        }
        case 4:
        case 5:
            // Without the static flag this is an ordinary entry, added to the chip's table and not
            // to the configured list.
            addr.flags = 0;
            if (bcmx_l2_addr_add(&addr, nullptr) != 0) return bridge_fail(r);
            break;
        default: return bridge_fail(r);
    }
    bridge_save("l2");
    return 0;
}

}  // namespace

// Rows are addressed by snapshot position: a reader asks for BR_STATIC_SNAPSHOT, then the count,
// then positions 0 to count - 1. The other items do not refresh, so they leave the positions as
// they are.
unsigned snmpprov_dot1dstatic_request(snmpprov_bridge_request* r) {
    switch (r->item) {
        case BR_STATIC_SNAPSHOT:
            if (snapshot_refresh() != 0) return bridge_fail(r);
            return 0;
        case BR_STATIC_COUNT: r->value = bridge_entry_count(); return 0;
        case BR_STATIC_MAC:
        case BR_STATIC_RX_PORT: {
            const bcmx_l2_addr_t* e = bridge_entry(r->index);
            if (e == nullptr) return bridge_fail(r);
            if (r->item == BR_STATIC_MAC) {
                std::memcpy(r->octets, e->mac, 6);
                r->value = 6;
            } else {
                r->value = uport_of(e->lport);
            }
            return 0;
        }
        // The same for each row: all ports are allowed, and value is the list's length in octets,
        // 3 for 24 ports and 4 for 25.
        case BR_STATIC_ALLOWED:
            bridge_portlist_all(r->octets);
            r->value = (bridge_port_count() + 7) / 8;
            return 0;
        case BR_STATIC_STATUS: {
            const bcmx_l2_addr_t* e = bridge_entry(r->index);
            // A position that does not exist answers 2 instead of failing. The static flag gives 3
            // here but 5 in dot1dTp, because the two status objects number their states
            // differently.
            r->value = e == nullptr ? 2 : (e->flags & BCM_L2_STATIC) ? 3 : 5;
            return 0;
        }
        case BR_STATIC_ROW_GET: {
            const bcmx_l2_addr_t* e = bridge_entry(r->index);
            if (e == nullptr) return bridge_fail(r);
            snmpprov_bridge_static_row row{};
            row.uport = uport_of(e->lport);
            std::memcpy(row.mac, e->mac, 6);
            row.vid = e->vid;
            row.status = (e->flags & BCM_L2_STATIC) ? 3 : 5;
            snmpprov_bridge_static_row_put(r, row);
            return 0;
        }
        case BR_STATIC_ROW_APPLY:
            if (r->op != 1) return 0;
            return static_apply(r);
        default: return 0;
    }
}
