// The MIB-II provider on channel key (1,6): it answers the request blocks of
// the system, interfaces, address-translation, EGP and IF-MIB modules from
// the managers, the logical-port API and the settings store, and the
// request and port-list helpers the modules share.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/nvram.h"
#include "core/sal.h"
#include "core/settings.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/system_name.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "netservices/net_util.h"
#include "protocols/lldp/lldp_sysgroup.h"
#include "snmp/snmp.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_prov.h"
#include "snmp/snmp_prov_internal.h"

namespace {

// Turns a request block into calls on the managers, the port API and the settings store, and
// writes the answer into the same block. snmpprov_ask and snmpprov_block_ask fill a block,
// snmpprov_post sends it on the channel, and snmpprov_mib2_server picks the handler by module id;
// the handler then branches on the item code. A handler returns 0 when done and nonzero when it
// refused or failed. snmpprov_mib2_init registers the server, so it has to run before the first
// request. The remaining functions cache counts, derive port MAC addresses and work on port bit
// lists.
constexpr int PORT_BYTES = 128;
// Last-seen operational status per user port (1 up, 2 down, 0 not yet);
// written on the agent thread only.
uint8_t g_oper_seen[PORT_BYTES + 1];

void text_out(snmpprov_request* r, const char* text) {
    // At most 255 characters are copied, which leaves room for the terminator; value carries the
    // length without it.
    const size_t n = strnlen(text, SNMPPROV_OCTETS - 1);
    std::memcpy(r->octets, text, n);
    r->octets[n] = 0;
    r->value = int32_t(n);
}
// The octets as a text bounded by the field.
void text_in(const snmpprov_request* r, char* out, size_t size) {
    // The scan stops at the smaller of the two buffers less one, so neither a block without a
    // terminator nor a small target is overrun.
    const size_t n = strnlen(reinterpret_cast<const char*>(r->octets), std::min(size - 1, size_t(SNMPPROV_OCTETS - 1)));
    std::memcpy(out, r->octets, n);
    out[n] = 0;
}
void fail_zero(snmpprov_request* r) {
    r->value = 0;
    r->octets[0] = 0;
}

// ---- module 0: system, snmp and ip items
unsigned system_request(snmpprov_request* r) {
    const bool set = r->op == SNMPPROV_SET;
    switch (r->item) {
        case 0: {
            if (set) {
                char text[SNMPPROV_OCTETS];
                text_in(r, text, sizeof text);
                snmp_sysdescr_set(text);
            } else {
                char text[SNMP_SYSDESCR_MAX + 1];
                snmp_sysdescr_get(text, sizeof text);
                text_out(r, text);
            }
            return 0;
        }
        case 1: {
            int n = 0;
            const uint32_t* id = snmp_sysobjectid_get(&n);
            for (int i = 0; i < n && i < SNMPPROV_OID_MAX; ++i) r->oid[i] = id[i];
            r->value = 4 * n;
            return 0;
        }
        case 3:
        case 4:
        case 5: {
            // The getters take no size, so the buffer has to hold the longest text plus its
            // terminator; on a set the same size clips the incoming text.
            char text[SYSTEM_TEXT_MAX + 1] = {};
            if (set) {
                text_in(r, text, sizeof text);
                const int ok = r->item == 3 ? syscontact_set(text) : r->item == 4 ? sysname_set(text) : syslocate_set(text);
                // The setters report success as 1, while a handler reports it as 0.
                return ok == 1 ? 0 : 1;
            }
            if (r->item == 3) syscontact_get(text);
            else if (r->item == 4) sysname_get(text);
            else syslocate_get(text);
            text_out(r, text);
            return 0;
        }
        case 6: r->value = 7; return 0;
        case 7: r->value = vyx_vlanmgr_mode_get() == 0 ? 2 : 1; return 0;
        case 8: {
            int traps = 0, auth = 0;
            // The setter takes both flags at once, so the current trap flag is read first and
            // passed back unchanged.
            snmpmgr_notify_get(&traps, &auth);
            if (!set) {
                r->value = auth ? 1 : 2;
                return 0;
            }
            snmpmgr_notify_set(traps, r->value == 1 ? 1 : 0);
            return settings_save_item("snmp") == 1 ? 0 : 1;
        }
        case 9:
        case 10: {
            if (!set) {
                r->value = r->item == 9 ? ip_defttl_get() : ip_forwarding_get();
                return 0;
            }
            const int rc = r->item == 9 ? ip_defttl_set(r->value) : ip_forwarding_set(r->value);
            // A refused value returns here, so the settings are saved only after the new value has
            // taken effect.
            if (rc != 0) return unsigned(rc);
            return settings_save_item("ipconf") == 1 ? 0 : 1;
        }
        default: return 1;  // item 2 and codes from 11 on are refused
    }
}

// ---- module 3: address translation
unsigned at_request(snmpprov_request* r) {
    switch (r->item) {
        case 63: std::memset(r->octets, 0xff, 6); r->value = 6; return 0;
        case 64: std::memset(r->octets, 0xff, 4); r->value = 4; return 0;
        case 65: r->value = 10; return 0;
        default: return 1;
    }
}

// ---- module 4: EGP (the switch speaks no EGP: every counter answers 1)
unsigned egp_request(snmpprov_request* r) {
    if (r->item == 72) return 0;
    if (r->item >= 66 && r->item <= 85) {
        r->value = 1;
        return 0;
    }
    return 1;
}

// ---- module 1: interfaces
unsigned interfaces_request(snmpprov_request* r) {
    const int n = board_info.uport_count;
    if (r->item == 11) {
        r->value = n;
        return 0;
    }
    // Codes outside 12 to 33 are refused before the port lookup, which lets the default case below
    // count on 21 to 32.
    if (r->item < 12 || r->item > 33) return 1;
    const int uport = r->index;
    bcmx_lport_t lport = 0;
    if (uport_to_ulpm(uport, &lport) != 0) {
        fail_zero(r);
        return 1;
    }
    // The gigabit ports are the last ones: with 26 ports, 2 of them gigabit, the first is 26 - 2 +
    // 1 = 25, and port 26 is named "#G2".
    const int gig_first = n - board_info.gig_port_count + 1;
    int v = 0;
    switch (r->item) {
        case 12: r->value = uport; return 0;
        case 13: {
            char desc[SNMP_SYSDESCR_MAX + 1];
            snmp_sysdescr_get(desc, sizeof desc);
            char text[SNMPPROV_OCTETS];
            // A long system description cuts the port's name off: the
            // object holds no more.
            const int n = uport >= gig_first
                              ? std::snprintf(text, sizeof text, "%s, Port #G%d", desc, uport - gig_first + 1)
                              : std::snprintf(text, sizeof text, "%s, Port #%d", desc, uport);
            if (n < 0) text[0] = 0;
            text_out(r, text);
            return 0;
        }
        case 14: r->value = 6; return 0;
        case 15:
            if (bcmx_port_frame_max_get(lport, &v) != 0) break;
            r->value = v;
            return 0;
        case 16: {
            int up = 0;
            if (bcmx_port_link_status_get(lport, &up) != 0) break;
            // A port without link answers speed 0 and still succeeds; the speed is read only while
            // the link is up.
            if (!up) {
                r->value = 0;
                return 0;
            }
            if (bcmx_port_speed_get(lport, &v) != 0) break;
            // The speed is read in Mbit/s and answered in bit/s: 100 becomes 100000000.
            r->value = int32_t(uint32_t(v) * 1000000u);
            return 0;
        }
        case 17: snmpprov_port_macaddr_get(uport, r->octets); r->value = 6; return 0;
        case 18:
            if (r->op == SNMPPROV_SET) {
                // Value 1 enables the port and every other value disables it. The setting is saved
                // only once the port has accepted it.
                if (bcmx_port_enable_set(lport, r->value == 1 ? 1 : 0) != 0) return 1;
                return settings_save_item("portconf") == 1 ? 0 : 1;
            }
            if (bcmx_port_enable_get(lport, &v) != 0) break;
            r->value = v ? 1 : 2;
            return 0;
        case 19:
        case 20: {
            int up = 0;
            if (bcmx_port_link_status_get(lport, &up) != 0) break;
            const uint8_t now = up ? 1 : 2;
            // The stored state starts at 0, which is neither up nor down, so the first read of a
            // port counts as a change. Both items store the state they saw, so item 20 compares
            // with the last read of either one.
            const bool changed = g_oper_seen[uport] != now;
            g_oper_seen[uport] = now;
            r->value = r->item == 19 ? now : changed ? 1 : 0;
            return 0;
        }
        case 33: r->oid[0] = 0; r->value = 4; return 0;
        default: {  // 21-32: the interface counters 0 to 11
            uint32_t c = 0;
            if (bcmx_stat_get32(lport, bcm_stat_val_t(r->item - 21), &c) != 0) break;
            // The cast keeps the 32 bits, so a counter above 2147483647 looks negative here and
            // has to be read back as unsigned.
            r->value = int32_t(c);
            return 0;
        }
    }
    // Reached by every break above: a failed port call answers zero together with the failure
    // result.
    fail_zero(r);
    return 1;
}

// ---- module 9: IF-MIB
unsigned ifmib_request(snmpprov_request* r) {
    const int uport = r->index;
    bcmx_lport_t lport = 0;
    if (uport_to_ulpm(uport, &lport) != 0) {
        fail_zero(r);
        return 1;
    }
    switch (r->item) {
        case 119: {
            uint32_t c = 0;
            if (bcmx_stat_get32(lport, bcm_stat_val_t(23), &c) != 0) {
                fail_zero(r);
                return 1;
            }
            r->value = int32_t(c);
            return 0;
        }
        case 120: {
            int flag = 0;
            snmpmgr_port_linktrap_get(uport, &flag);
            if (r->op == SNMPPROV_SET) {
                // Only bit 0 is the link-trap switch; the other bits of the flag word are kept. A
                // flag of 3 set to value 2 becomes 2.
                snmpmgr_port_linktrap_set(uport, r->value == 1 ? (flag | 1) : (flag & ~1));
                return 0;
            }
            r->value = (flag & 1) ? 1 : 2;
            return 0;
        }
        default: return 1;
    }
}

using handler_fn = unsigned (*)(snmpprov_request*);
// Invariant: indexed by module id; every id below SNMPPROV_MODULES has a row.
constexpr handler_fn kHandlers[SNMPPROV_MODULES] = {
    system_request,     interfaces_request, snmpprov_dot3_request,  at_request,
    egp_request,        snmpprov_mau_request, snmpprov_lag_request, snmpprov_entity_request,
    snmpprov_rmon2_request, ifmib_request,  snmpprov_radius_request, snmpprov_dot1x_request,
};

// In each cache 0 stands for "not fetched yet", so no separate flag is needed.
std::atomic<int> g_port_count{0}, g_trunk_count{0}, g_radius_auth{0}, g_radius_acc{0};

// Asks the provider once and then answers from the cache. A count of 0 is never held: the RADIUS
// accounting count, which the provider answers with 0, is asked for again on every call. Two
// threads arriving together may both ask, and each stores the value it got.
int cached(std::atomic<int>& cache, uint32_t module, uint32_t item) {
    int v = cache.load();
    if (v == 0) {
        v = snmpprov_ask(module, SNMPPROV_GET, item, 0).value;
        cache = v;
    }
    return v;
}

}  // namespace

unsigned snmpprov_mib2_server(int, int, void* block, void*) {
    auto* r = static_cast<snmpprov_request*>(block);
    // The module id indexes the handler table, so it is checked before the lookup.
    if (r == nullptr || r->module >= SNMPPROV_MODULES) return 1;
    return kHandlers[r->module](r);
}

void snmpprov_post(snmpprov_request* req) {
    // Clearing the status first keeps a failure mark from an earlier use of the block out of this
    // answer.
    req->status = 0;
    snmpprov_channel_post(1, 6, req);
}

snmpprov_request snmpprov_ask(uint32_t module, uint32_t op, uint32_t item, int32_t index, int32_t value) {
    // The block lives on this stack, which works because the answer is complete when the post
    // returns.
    snmpprov_request r{};
    r.module = module;
    r.op = op;
    r.item = item;
    r.index = index;
    r.value = value;
    snmpprov_post(&r);
    return r;
}

snmpprov_request* snmpprov_block_alloc(const char* tag, uint32_t module) {
    auto* r = static_cast<snmpprov_request*>(sal_alloc(sizeof(snmpprov_request), tag));
    if (r == nullptr) return nullptr;
    std::memset(r, 0, sizeof *r);
    r->module = module;
    return r;
}

snmpprov_request* snmpprov_block_ask(snmpprov_request* r, uint32_t item, int32_t index, uint32_t op, int32_t value) {
    const uint32_t module = r->module;
    // Everything but the module id is wiped, octets and oid included. A set that carries text or
    // an OID therefore can't go through here; it has to fill the block itself and call
    // snmpprov_post.
    std::memset(r, 0, sizeof *r);
    r->module = module;
    r->op = op;
    r->item = item;
    r->index = index;
    r->value = value;
    snmpprov_post(r);
    return r;
}

void snmpprov_mib2_init() {
    snmp_sysdescr_set(board_info_name());
    snmpprov_entity_init();
    snmpprov_probe_init();
    snmpprov_mau_init();
    // Registration comes last, so the records set up above are filled before a request can reach
    // them.
    snmpprov_channel_register(1, 6, snmpprov_mib2_server, nullptr);
}

void snmpprov_port_macaddr_get(int offset, uint8_t mac[6]) {
    static uint8_t cached_mac[6] = {0, 0, 0, 0, 0, 1};
    uint8_t parsed[6];
    // The et1 address wins over et0. If neither is present and parses, the last address that did
    // is used, or 00:00:00:00:00:01 when there has been none.
    const char* text = nvram_get("et1macaddr");
    if (text == nullptr || *text == 0) text = nvram_get("et0macaddr");
    if (text && *text && snmpmgr_macaddr_parse(text, parsed) == 0) std::memcpy(cached_mac, parsed, 6);
    std::memcpy(mac, cached_mac, 6);
    unsigned carry = unsigned(offset);
    // Adds the offset from the last octet upward. With a last octet of 0xfe and offset 3 the sum
    // is 0x101: the octet becomes 0x01 and 1 carries into the one before. Stopping at index 1
    // leaves the first octet alone.
    for (int i = 5; i >= 1 && carry; --i) {
        const unsigned sum = mac[i] + (carry & 0xff);
        mac[i] = uint8_t(sum);
        carry = (carry >> 8) + (sum >> 8);
    }
}

int snmpglue_port_count_get() { return cached(g_port_count, SNMPPROV_MOD_INTERFACES, 11); }
int snmpglue_trunk_group_count_get() { return cached(g_trunk_count, SNMPPROV_MOD_LAG, 99); }
int snmpglue_radius_auth_server_count_get() { return cached(g_radius_auth, SNMPPROV_MOD_RADIUS, 123); }
int snmpglue_radius_acc_server_count_get() { return cached(g_radius_acc, SNMPPROV_MOD_RADIUS, 127); }
int snmpglue_vlan_mode_get() { return snmpprov_ask(SNMPPROV_MOD_SYSTEM, SNMPPROV_GET, 7, 0).value; }

int snmpglue_authtraps_get(long* out) {
    if (out) *out = snmpprov_ask(SNMPPROV_MOD_SYSTEM, SNMPPROV_GET, 8, 0).value;
    return 0;
}
int snmpglue_authtraps_set(long v) {
    // Value 1 switches the traps on and any other value, such as 2, sends 0 for off.
    snmpprov_ask(SNMPPROV_MOD_SYSTEM, SNMPPROV_SET, 8, 0, v == 1 ? 1 : 0);
    return 0;
}
int snmpglue_ip_default_ttl_set(long v) {
    snmpprov_ask(SNMPPROV_MOD_SYSTEM, SNMPPROV_SET, 9, 0, int32_t(v));
    return 1;
}
int snmpglue_ip_forwarding_set(long v) {
    snmpprov_ask(SNMPPROV_MOD_SYSTEM, SNMPPROV_SET, 10, 0, int32_t(v));
    return 1;
}

// Positions count from 0 and the search includes from itself, so a caller walking the list passes
// the last result plus 1. Position 0 is mask 0x80 of octet 0, and position 9 is mask 0x40 of octet
// 1. No set bit below limit gives -1.
int snmpglue_portlist_next_set(const uint8_t* list, int from, int limit) {
    if (list == nullptr || limit <= from) return -1;
    for (int p = from < 0 ? 0 : from; p < limit; ++p)
        if (list[p / 8] & (0x80 >> (p % 8))) return p;
    return -1;
}

void snmpprov_portlist_set(uint8_t* list, int position) {
    if (list && position >= 0) list[position / 8] |= uint8_t(0x80 >> (position % 8));
}

// Mirrors the bits inside each octet and leaves the octets in place, so 0x03 becomes 0xc0. The
// octet count is rounded up: 26 ports take 4 octets.
void snmpprov_portlist_reverse(uint8_t* list) {
    if (list == nullptr) return;
    for (int k = 0; k < (board_info.uport_count + 7) / 8; ++k) {
        uint8_t b = list[k], r = 0;
        for (int i = 0; i < 8; ++i) r = uint8_t(r | (((b >> i) & 1) << (7 - i)));
        list[k] = r;
    }
}

// The counterpart of snmpglue_portlist_next_set for lists with the least significant bit first:
// position 0 is mask 0x01 of octet 0, and position 9 is mask 0x02 of octet 1.
int snmpprov_bit_next_set(const uint8_t* list, int from, int limit) {
    if (list == nullptr || limit <= from) return -1;
    for (int p = from < 0 ? 0 : from; p < limit; ++p)
        if (list[p / 8] & (1 << (p % 8))) return p;
    return -1;
}
