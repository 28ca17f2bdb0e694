// IGMP snooping's parameters, its on/off switch and the "igmpsnoopconf"
// settings item.
#include <cstring>

#include "core/board_info.h"
#include "core/settings_items.h"
#include "lport/bcmx.h"
#include "managers/trunkmgr.h"
#include "protocols/igmpsnoop/igmpsnoop_internal.h"

igmp_state igmp;
mgr_lock igmp_lock_("IGMP_SNOOP");

namespace {

constexpr int IGMP_RX_PRIORITY = 164;
constexpr uint32_t IGMP_RX_FLAGS = 0xc0ff;
constexpr int IGMP_ROUTER_BYTES = 16;  // room for the static router ports in the item

// One parameter: where it lives and the range the command line takes.
struct igmp_param {
    uint8_t id;
    uint8_t* u8;
    uint16_t* u16;
    uint16_t min, max;
};
const igmp_param params[] = {
    {IGMPSNOOP_PARAM_ENABLED, &igmp.enabled, nullptr, 0, 1},
    {IGMPSNOOP_PARAM_ROBUSTNESS, &igmp.robustness, nullptr, 1, 20},
    {IGMPSNOOP_PARAM_QUERY_INTERVAL, nullptr, &igmp.query_interval, 10, 600},
    {IGMPSNOOP_PARAM_QUERY_RESPONSE, &igmp.query_response, nullptr, 0, 200},
    {IGMPSNOOP_PARAM_LAST_MEMBER_INTERVAL, &igmp.lmq_interval, nullptr, 1, 200},
    {IGMPSNOOP_PARAM_LAST_MEMBER_COUNT, &igmp.lmq_count, nullptr, 1, 20},
    {IGMPSNOOP_PARAM_PROXY, &igmp.proxy, nullptr, 0, 1},
    {IGMPSNOOP_PARAM_QUERIER, nullptr, &igmp.querier, 0, 1},
};
const igmp_param* param_find(uint8_t id) {
    for (const igmp_param& p : params)
        if (p.id == id) return &p;
    return nullptr;
}

uint16_t group_membership_interval() {
    return uint16_t(igmp.robustness * igmp.query_interval + igmp.query_response);
}

// Frees what enable allocated for the groups and the summary.
void group_sets_free() {
    for (igmp_group& g : igmp.groups) {
        upbmp_free(&g.reportPorts);
        upbmp_free(&g.memberPorts);
    }
    upbmp_free(&igmp.summary_bmp);
}

void tables_zero() {
    for (int i = 0; i < IGMP_GROUPS; ++i) igmpDB_group_zero(i);
    for (igmp_leave& l : igmp.leaves) l = igmp_leave{0, 0, 0, 0, IGMP_LEAVE_END};
}

// Every set the engine uses while on; false when one cannot be had (the
// sets of this call are then freed; the kept ones stay).
bool sets_alloc() {
    const int n = igmp_nports();
    bool ok = true;
    for (igmp_group& g : igmp.groups) {
        ok = ok && upbmp_alloc(&g.reportPorts, n) == 0 && upbmp_alloc(&g.memberPorts, n) == 0;
    }
    if (ok && !igmp.routerPorts.bits) ok = upbmp_alloc(&igmp.routerPorts, n) == 0;
    for (igmp_vlan_slot& s : igmp.vlans) {
        if (ok && !s.dynRouterPorts.bits) ok = upbmp_alloc(&s.dynRouterPorts, n) == 0;
        if (ok && !s.queryPorts.bits) ok = upbmp_alloc(&s.queryPorts, n) == 0;
    }
    ok = ok && upbmp_alloc(&igmp.summary_bmp, n) == 0;
    if (!ok) group_sets_free();
    return ok;
}

// Steps of switching on that need only the engine's tables: they are made
// afresh and the existing trunks applied to them.
bool enable_prepare() {
    tables_zero();
    // The engine never runs on a set it could not allocate: it stays off.
    if (!sets_alloc()) return false;
    igmp.leaveHead = IGMP_LEAVE_END;
    igmp.routerAgeTimer = IGMP_ROUTER_AGE;
    igmp.gmiTimer = group_membership_interval();
    igmpsnoop_trunk_resync();
    return true;
}

void disable() {
    igmpsnoop_timer_remove();
    igmpsnoop_trap_disable();
    for (int i = 0; i < IGMP_GROUPS; ++i) {
        if (!igmp_is_owner(i)) continue;
        igmpsnoop_group_mac(igmp.groups[i].group);
        igmpsnoop_hw_remove(igmp.mac, igmp.groups[i].vid);
    }
    tables_zero();
    group_sets_free();
}

bool is_on() {
    igmp_guard g;
    return igmp.enabled != 0;
}

}  // namespace

int igmp_nports() { return board_info.uport_count; }

void igmpsnoop_init() {
    // Makes the lock now, before any thread can race for it.
    igmp_guard g;
}

// The receive and trunk registrations are made and removed without the
// engine's lock held: the receive thread and "bcmDPC" call in holding the
// locks those registries take, and then wait for the engine's lock.
int igmpsnoop_enable_set(uint8_t on) {
    if (on != 1) {
        if (is_on()) {
            bcmx_rx_unregister(igmpsnoop_rx_handler, IGMP_RX_PRIORITY);
            trunkmgr_handler_unregister(igmpsnoop_trunk_change_cb);
        }
        igmp_guard g;
        if (igmp.enabled) disable();
        igmp.enabled = 0;
        return 0;
    }
    {
        igmp_guard g;
        if (igmp.enabled) {
            igmpsnoop_trap_enable();
            return 0;
        }
        if (!enable_prepare()) return -1;
    }
    if (bcmx_rx_register("IGMPsnooping", igmpsnoop_rx_handler, IGMP_RX_PRIORITY, nullptr, IGMP_RX_FLAGS) != 0) {
        igmp_guard g;
        group_sets_free();
        return -1;
    }
    trunkmgr_handler_register(igmpsnoop_trunk_change_cb);
    igmp_guard g;
    igmpsnoop_timer_add();
    igmpsnoop_timers_update();
    igmpsnoop_trap_enable();
    igmp.enabled = 1;
    return 0;
}

unsigned igmpsnoop_param_get(uint8_t id) {
    igmp_guard g;
    if (id == IGMPSNOOP_PARAM_OTHER_QUERIER)
        return uint16_t(igmp.robustness * igmp.query_interval + igmp.query_response / 2);
    const igmp_param* p = param_find(id);
    if (!p) return 0;
    return p->u8 ? *p->u8 : *p->u16;
}

int igmpsnoop_param_set(uint8_t id, uint16_t value) {
    igmp_guard g;
    const igmp_param* p = param_find(id);
    if (!p || value < p->min || value > p->max) return -4;
    if (p->u8) {
        *p->u8 = uint8_t(value);
    } else {
        *p->u16 = value;
    }
    return 0;
}

void igmpsnoop_timers_update() {
    igmp_guard g;
    igmp.gmiTimer = group_membership_interval();
    igmp.routerAgeTimer = IGMP_ROUTER_AGE;
    igmp.queryTimer = igmp.query_response;
    igmp.otherQuerierTimer = uint16_t(igmp.query_response + 5);
}

void igmpsnoop_router_ports_set(const uint8_t* bytes) {
    igmp_guard g;
    if (!igmp.routerPorts.bits && upbmp_alloc(&igmp.routerPorts, igmp_nports()) != 0) return;
    std::memcpy(igmp.routerPorts.bits, bytes, igmp.routerPorts.size);
}

void igmpsnoop_router_ports_copy(uint8_t* bytes) {
    igmp_guard g;
    const uint32_t n = uint32_t(igmp_nports() / 8 + 1);
    if (igmp.routerPorts.bits) {
        std::memcpy(bytes, igmp.routerPorts.bits, n);
    } else {
        std::memset(bytes, 0, n);
    }
}

int igmpsnoop_static_router_ports_change(const upbmp* ports, int on) {
    igmp_guard g;
    if (!igmp.routerPorts.bits && upbmp_alloc(&igmp.routerPorts, igmp_nports()) != 0) return -1;
    for (int p = 1; p <= igmp_nports(); ++p) {
        if (!upbmp_test(ports, p)) continue;
        if (on) upbmp_add(&igmp.routerPorts, p);
        else upbmp_remove(&igmp.routerPorts, p);
    }
    // While snooping runs, the chip floods unknown multicast to the router
    // ports: the map follows them, as enabling snooping sets it.
    if (igmp.enabled) igmpsnoop_mlf_set(&igmp.routerPorts);
    igmpsnoop_hw_resync_all();
    return 0;
}

int igmpsnoop_static_router_ports_get(upbmp* out) {
    igmp_guard g;
    upbmp_clear(out);
    igmp_bmp_add(out, &igmp.routerPorts);
    return 0;
}

void igmpsnoop_lock() { igmp_lock_.take(); }
void igmpsnoop_unlock() { igmp_lock_.give(); }

// ---------------------------------------------------------------- "igmpsnoopconf"

namespace {
// The router-port bytes beyond the board's ports, as the last LOAD gave them.
uint8_t router_bytes_held[IGMP_ROUTER_BYTES];

// The item's parameter bytes after the router ports (query interval high
// byte first).
void params_put(item_image& im, const igmp_state& s) {
    im.u8(uint8_t(s.query_interval >> 8));
    im.u8(uint8_t(s.query_interval));
    im.u8(s.robustness);
    im.u8(s.query_response);
    im.u8(s.lmq_interval);
    im.u8(s.lmq_count);
    im.u8(s.enabled);
    im.u8(s.proxy);
    im.u8(uint8_t(s.querier));
}

void config_fill(item_image& im) {
    igmp_guard g;
    uint8_t router[IGMP_ROUTER_BYTES];
    std::memcpy(router, router_bytes_held, sizeof router);
    igmpsnoop_router_ports_copy(router);
    im.bytes(router, IGMP_ROUTER_BYTES);
    params_put(im, igmp);
    if (igmp.enabled && igmp.proxy && igmp.querier) log_printf(LOG_LEVEL_INFO, LOG_IGMPSNOOP, "Enable IGMP Proxy and Querier");
    if (!igmp.enabled) {
        for (igmp_vlan_slot& s : igmp.vlans) s.vid = 0;
    }
}

bool config_apply(item_image& im) {
    uint8_t router[IGMP_ROUTER_BYTES];
    im.get_bytes(router, IGMP_ROUTER_BYTES);
    const uint16_t qi = uint16_t(im.get_u8() << 8);
    const uint16_t query_interval = uint16_t(qi | im.get_u8());
    const uint8_t robustness = im.get_u8(), qri = im.get_u8(), lmqi = im.get_u8(), lmqc = im.get_u8();
    const uint8_t enabled = im.get_u8(), proxy = im.get_u8(), querier = im.get_u8();
    if (!im.ok()) return false;
    {
        igmp_guard g;
        std::memcpy(router_bytes_held, router, IGMP_ROUTER_BYTES);
    }
    igmpsnoop_router_ports_set(router);
    // Values the command line could not have set are refused one by one.
    igmpsnoop_param_set(IGMPSNOOP_PARAM_ROBUSTNESS, robustness);
    igmpsnoop_param_set(IGMPSNOOP_PARAM_QUERY_INTERVAL, query_interval);
    igmpsnoop_param_set(IGMPSNOOP_PARAM_QUERY_RESPONSE, qri);
    igmpsnoop_param_set(IGMPSNOOP_PARAM_LAST_MEMBER_INTERVAL, lmqi);
    igmpsnoop_param_set(IGMPSNOOP_PARAM_LAST_MEMBER_COUNT, lmqc);
    igmpsnoop_param_set(IGMPSNOOP_PARAM_PROXY, proxy);
    igmpsnoop_param_set(IGMPSNOOP_PARAM_QUERIER, querier);
    igmpsnoop_enable_set(enabled != 0 ? 1 : 0);
    return true;
}
}  // namespace

int igmpsnoop_config_handler(int op, const serialize_access* access) {
    // LOAD switches the engine, which must not run under the engine's lock.
    return sized_item(op, access, 1, IGMPSNOOP_CONF_SIZE, config_fill, config_apply);
}

void igmpsnoop_config_defaults(uint8_t image[IGMPSNOOP_CONF_SIZE]) {
    static const igmp_state factory;  // the parameters as the image starts
    item_image im(image, IGMPSNOOP_CONF_SIZE);
    im.zeros(IGMP_ROUTER_BYTES);
    params_put(im, factory);
}
