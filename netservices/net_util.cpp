// Management network settings: the two interfaces "eth0" and "eth1", each
// with two records (slots) of which one is active, their static or DHCP
// bring-up and stop, the network observers and the address parsers.
//
// Lock order: "net_util_config" -> "net_util_stop" -> "net_util_start" ->
// a record's "net_util_if"; "net_util_observ" last, around observer calls.
// Every take waits at most 300 s.
#include <atomic>
#include <cstdio>
#include <memory>
#include <cstring>

#include "core/log.h"
#include "core/nvram.h"
#include "core/sal.h"
#include "netservices/dhcp_client.h"
#include "netservices/if_eth1.h"
#include "netservices/net_log.h"
#include "netservices/net_util.h"
#include "platform/clock.h"
#include "platform/netif.h"

net_util_dhcp_lease_t net_util_dhcp_lease;

namespace {

constexpr int LOCK_TIMEOUT_US = 300 * 1000000;
constexpr const char* ALL_ONES = "255.255.255.255";

enum : int32_t {
    IF_FAILED = -2,
    IF_DOWN = -1,
    IF_DHCP_REQUESTED = 0,
    IF_DHCP_RUNNING = 1,
    IF_UP_DHCP = 2,
    IF_UP_STATIC = 3,
};

// Takes a lock (when asked) with the 300-second time-out and gives it back
// on every way out, only when it was taken.
class timed_guard {
public:
    explicit timed_guard(sal_mutex_t m, bool take = true)
        : m_(take && m && sal_mutex_take(m, LOCK_TIMEOUT_US) == 0 ? m : nullptr) {}
    ~timed_guard() { release(); }
    void release() {
        if (m_) sal_mutex_give(m_);
        m_ = nullptr;
    }
    timed_guard(const timed_guard&) = delete;
    timed_guard& operator=(const timed_guard&) = delete;

private:
    sal_mutex_t m_;
};

struct net_util_if {
    const char* name;
    std::atomic<int32_t> state;
    // The texts are written under `lock`, and read under it by info_get.
    char ip[16], mask[16], gateway[16];
    uint8_t dhcp_state;
    bootp_record bootp;
    sal_mutex_t lock;
    net_util_if* peer;
    net_util_callback callback;
    void* callback_arg;
    // The DHCP client's run on this record (a new one per start), ended by
    // a stop; the lease it holds; and the address it falls back to, the
    // interface's configured static one (under `lock`).
    std::shared_ptr<dhcp_abort> run;
    dhcp_lease held;
    char fb_ip[16], fb_mask[16], fb_gateway[16];
};

struct net_iface {
    const char* name;
    int mode;  // configured, under "net_util_config"
    char ip[16], mask[16], gateway[16];
    std::atomic<int> active;
    net_util_if rec[2];
};

net_iface g_if[2] = {{"eth0", 0, {}, {}, {}, {0}, {}}, {"eth1", 0, {}, {}, {}, {0}, {}}};
sal_mutex_t g_config, g_stop, g_start, g_userinfo, g_observ;

struct observer {
    net_util_callback fn;
    void* arg;
};
observer g_observers[NET_UTIL_OBSERVERS];

int if_index(const char* ifname) {
    if (!ifname) return -1;
    for (int i = 0; i < 2; ++i)
        if (std::strcmp(ifname, g_if[i].name) == 0) return i;
    return -1;
}
net_util_if& active_rec(net_iface& f) { return f.rec[f.active.load()]; }
net_util_if& other_rec(net_iface& f) { return f.rec[1 - f.active.load()]; }

void copy_text(char (&dst)[16], const char* src) { std::snprintf(dst, sizeof dst, "%s", src ? src : ""); }

void dotted(uint32_t v, char (&out)[16]) {
    std::snprintf(out, sizeof out, "%u.%u.%u.%u", v >> 24, v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
}

uint32_t opt_u32(const bootp_record* rec, uint8_t code, bool* present = nullptr) {
    uint8_t b[4] = {};
    int len = 4;
    bool got = get_bootp_option(rec, code, b, &len) && len >= 4;
    if (present) *present = got;
    return got ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3] : 0;
}

// "eth1" carries frames through its device; "eth0" stays a record.
void device_up(const char* ifname, bool up) {
    if (std::strcmp(ifname, "eth1") == 0) eth_drv_if_up(eth_drv_find(ifname), up);
}

// The interface set-up from a BOOTP record: address, mask, broadcast, up,
// and the default route. A set-up that fails part-way takes its address
// off again, so the interface never holds an address that no record shows.
bool init_net(const char* ifname, const bootp_record* rec) {
    bool has_mask = false, has_bcast = false;
    uint32_t mask = opt_u32(rec, DHCP_OPT_SUBNET_MASK, &has_mask);
    if (!has_mask) mask = DHCP_DEFAULT_MASK;
    uint32_t bcast = opt_u32(rec, DHCP_OPT_BROADCAST, &has_bcast);
    // The static record carries 255.255.255.255, which is no subnet's
    // broadcast: the interface's follows its address and mask.
    if (!has_bcast || bcast == 0 || bcast == 0xFFFFFFFF) bcast = rec->yiaddr | ~mask;
    if (plat_if_addr_set(ifname, rec->yiaddr, mask, bcast) < 0) {
        plat_if_addr_delete(ifname, rec->yiaddr);
        return false;
    }
    const uint32_t gw = opt_u32(rec, DHCP_OPT_ROUTER);
    if (plat_if_flags_set(ifname, true) == 0) {
        device_up(ifname, true);
        if (!gw || plat_route_default_add(gw) == 0) return true;
    }
    plat_if_addr_delete(ifname, rec->yiaddr);
    return false;
}

void report(const char* call, int err) { std::fprintf(stderr, "%s: %s\n", call, std::strerror(-err)); }

// Takes a record's address off its interface (see net_util_if_down).
int if_down(net_util_if* r) {
    plat_route_flush();
    uint32_t addr = 0;
    const int32_t st = r->state;
    if (st == IF_DOWN || st == IF_UP_DHCP) {
        addr = r->bootp.yiaddr;
    } else if (st == IF_UP_STATIC) {
        net_util_ipaddr_parse(r->ip, &addr);
    } else if (r->dhcp_state != DHCP_STATE_RELEASE && r->dhcp_state != DHCP_STATE_INIT &&
               r->dhcp_state != DHCP_STATE_FAILED) {
        addr = r->bootp.yiaddr;
    }
    plat_if_entry list[PLAT_IF_MAX];
    const int n = plat_if_list(list, PLAT_IF_MAX);
    for (int i = 0; i < n; ++i) {
        if (std::strcmp(list[i].name, r->name) != 0 || list[i].addr != addr) continue;
        if (int e = plat_if_flags_set(r->name, false); e < 0) {
            report("SIOCSIFFLAGS down", e);
            return 0;
        }
        device_up(r->name, false);
        if (int e = plat_if_addr_delete(r->name, addr); e < 0) {
            report("SIOCDIFADDR", e);
            return 0;
        }
        if (r->peer->state >= IF_UP_DHCP) {
            timed_guard pg(r->peer->lock);
            init_net(r->name, &r->peer->bootp);
        }
        return 1;
    }
    return 0;
}

// Takes record X down and marks it free (aborting a running exchange).
void take_down(net_util_if* x) {
    timed_guard g(x->lock);
    const int32_t st = x->state;
    if (st == IF_UP_DHCP || st == IF_UP_STATIC) {
        if_down(x);
    }
    // Ends the client's run: an exchange, the keeping of a lease, or the
    // search for a server behind a fall-back address.
    if (x->run) dhcp_abort_request(x->run.get());
    x->state = IF_DOWN;
}

// The interface's hardware address: for "eth1" the one its device uses
// (so the stack answers with the address the switch forwards to the CPU),
// for "eth0" its NVRAM variable.
bool if_mac(const char* ifname, uint8_t mac[6]) {
    if (std::strcmp(ifname, "eth1") == 0) return end_mac_read(mac);
    const char* text = nvram_get("et0macaddr");
    return text && net_util_macaddr_parse(text, mac) == 0;
}

void console_and_log(int level, const char* console, const char* log) {
    std::printf("%s", console);
    log_text(level, LOG_NETWORK, log);
}

// The lease time of an acknowledged lease, read by walking its options.
uint32_t lease_time(const bootp_record* rec) { return opt_u32(rec, DHCP_OPT_LEASE_TIME); }

void if_init(net_util_if* r, bool lock, dhcp_abort* run = nullptr);

void static_bring_up(net_util_if* r) {
    bootp_record rec;
    if (!build_bootp_record(&rec, r->ip, r->mask, ALL_ONES, r->gateway, NET_NO_ADDR) || !init_net(r->name, &rec)) {
        console_and_log(LOG_LEVEL_WARNING, "Network init failed!\n", "Network init failed!");
        r->state = IF_DOWN;
        return;
    }
    timed_guard g(r->lock);
    r->bootp = rec;
}

// The failed exchange's fall-back: the interface's configured static
// address, or the factory one on a fresh system. Never an address a lease
// gave: no server granted it beyond the lease.
void dhcp_fall_back(net_util_if* r) {
    r->state = IF_FAILED;
    console_and_log(LOG_LEVEL_WARNING, "BOOTP/DHCP failed!\n", "BOOTP/DHCP progress failed;\n Fallback to STATIC Address!\n");
    {
        timed_guard g(r->lock);
        const bool configured = r->fb_ip[0] != 0;
        copy_text(r->ip, configured ? r->fb_ip : NET_FALLBACK_ADDR);
        copy_text(r->mask, configured ? r->fb_mask : NET_FALLBACK_MASK);
        copy_text(r->gateway, configured ? r->fb_gateway : NET_NO_ADDR);
        r->state = IF_UP_STATIC;
    }
    if_init(r, false);
}

// The record's texts and the lease bookkeeping from an applied lease.
void lease_record(net_util_if* r, const dhcp_lease& lease) {
    const bootp_record* got = &lease.record;
    r->held = lease;
    r->bootp = *got;
    dotted(got->yiaddr, r->ip);
    bool has = false;
    uint32_t v = opt_u32(got, DHCP_OPT_ROUTER, &has);
    if (has) dotted(v, r->gateway);
    v = opt_u32(got, DHCP_OPT_SUBNET_MASK, &has);
    if (has)
        dotted(v, r->mask);
    else
        copy_text(r->mask, NET_FALLBACK_MASK);
    net_util_dhcp_lease.lease_s = lease_time(got);
    net_util_dhcp_lease.up_ticks = uint32_t(plat_ticks());
}

// The DHCP exchange of record r and what follows from its end. do_dhcp
// takes only a lease the interface can hold; should its set-up still fail,
// init_net has taken the address off and the exchange counts as failed:
// either way the interface ends at the address the record shows.
void dhcp_bring_up(net_util_if* r, dhcp_abort* run) {
    uint8_t mac[6] = {};
    if_mac(r->name, mac);
    // The exchange runs on the interface up and without an address.
    plat_if_flags_set(r->name, true);
    device_up(r->name, true);
    bootp_record got{};
    dhcp_lease lease{};
    const bool ok = do_dhcp(r->name, mac, &got, &r->dhcp_state, run, &lease);
    // A stop (or a new start of this record) ends the run: from then on it
    // touches nothing.
    auto running = [&] { return r->state == IF_DHCP_RUNNING && !dhcp_aborted(run); };
    if (ok && running() && init_net(r->name, &got)) {
        show_bootp(r->name, &got);
        timed_guard g(r->lock);
        if (running()) {
            lease_record(r, lease);
            r->state = IF_UP_DHCP;
        } else if (!dhcp_aborted(run)) {
            lease_record(r, lease);
            if_down(r);
            r->state = IF_DOWN;
        } else {
            plat_if_addr_delete(r->name, got.yiaddr);
        }
    } else if (running()) {
        if (ok) console_and_log(LOG_LEVEL_WARNING, "Network init failed!\n", "Network init failed!\n");
        dhcp_fall_back(r);
    } else if (!ok && r->peer->state >= IF_UP_DHCP && !dhcp_aborted(run)) {
        // Stopped meanwhile: the interface keeps the other slot's set-up.
        timed_guard pg(r->peer->lock);
        init_net(r->name, &r->peer->bootp);
    }
}

void if_init(net_util_if* r, bool lock, dhcp_abort* run) {
    const bool remember = r->state == IF_DHCP_REQUESTED;
    net_util_callback cb = remember ? r->callback : nullptr;
    void* cb_arg = r->callback_arg;
    timed_guard start(g_start, lock);
    if (r->state == IF_UP_STATIC) {
        static_bring_up(r);
    } else if (r->state == IF_DHCP_REQUESTED) {
        bool began = false;
        {
            timed_guard g(r->lock);
            int32_t expected = IF_DHCP_REQUESTED;
            began = run && r->run.get() == run && r->state.compare_exchange_strong(expected, IF_DHCP_RUNNING);
        }
        if (!began) return;  // stopped before it began
        r->dhcp_state = DHCP_STATE_RELEASE;
        dhcp_bring_up(r, run);
    }
    start.release();
    net_util_observer_notify(r->name);
    if (cb) cb(r->name, cb_arg);
}

// Between the client's exchanges, with a fall-back address up, it asks
// again this often (firmware seconds).
constexpr uint32_t DHCP_INIT_RETRY_S = 60;

void set_dhcp_state(net_util_if* r, uint8_t st) {
    timed_guard g(r->lock);
    r->dhcp_state = st;
}

// A renewed lease for the held address: true when it is kept in place,
// false when the run ended or the lease changed the interface's mask or
// router (then it is got anew).
enum class renewal { KEPT, CHANGED, ENDED };
renewal lease_renewed(net_util_if* r, dhcp_abort* run, const dhcp_lease& got) {
    timed_guard g(r->lock);
    if (dhcp_aborted(run) || r->state != IF_UP_DHCP || r->bootp.yiaddr != got.record.yiaddr) return renewal::ENDED;
    if (dhcp_lease_mask(&got.record) != dhcp_lease_mask(&r->bootp) ||
        opt_u32(&got.record, DHCP_OPT_ROUTER) != opt_u32(&r->bootp, DHCP_OPT_ROUTER))
        return renewal::CHANGED;
    lease_record(r, got);
    r->dhcp_state = DHCP_STATE_BOUND;
    return renewal::KEPT;
}

// The lease is over (its end, a NAK, or a change): its address comes off at
// once and the record waits for a new exchange (state 1). False when the
// run had ended.
bool lease_lost(net_util_if* r, dhcp_abort* run, const char* why) {
    char addr[16];
    {
        timed_guard g(r->lock);
        if (dhcp_aborted(run) || r->state != IF_UP_DHCP) return false;
        if_down(r);
        r->state = IF_DHCP_RUNNING;
        r->dhcp_state = DHCP_STATE_INIT;
        copy_text(addr, r->ip);
    }
    net_util_dhcp_lease.lease_s = 0;
    log_printf(LOG_LEVEL_WARNING, LOG_NETWORK, "DHCP lease of %s %s", addr, why);
    net_util_observer_notify(r->name);
    return true;
}

// Keeps the record's lease (BOUND, RENEWING at T1 with REQUESTs unicast to
// its server, REBINDING at T2 with broadcast ones) until it is lost: true
// then, its address off; false when the run ended.
bool keep_lease(net_util_if* r, dhcp_abort* run, const uint8_t mac[6]) {
    for (;;) {
        dhcp_lease held{};
        {
            timed_guard g(r->lock);
            if (dhcp_aborted(run) || r->state != IF_UP_DHCP) return false;
            held = r->held;
        }
        const dhcp_timers tm = dhcp_lease_timers(&held.record, held.start);
        if (tm.infinite) {
            dhcp_abort_wait_until(run, UINT64_MAX);
            return false;
        }
        if (!dhcp_abort_wait_until(run, tm.t1)) return false;
        dhcp_answer a = DHCP_ANSWER_NONE;
        dhcp_lease got{};
        for (uint64_t now = plat_ticks(); a == DHCP_ANSWER_NONE && now < tm.end; now = plat_ticks()) {
            const bool renewing = now < tm.t2;
            set_dhcp_state(r, renewing ? DHCP_STATE_RENEWING : DHCP_STATE_REBINDING);
            a = dhcp_request_held(r->name, mac, &held, renewing, dhcp_retransmit_at(now, renewing ? tm.t2 : tm.end),
                                  &got, run);
        }
        if (a == DHCP_ANSWER_ABORTED) return false;
        if (a == DHCP_ANSWER_ACK) {
            const renewal k = lease_renewed(r, run, got);
            if (k == renewal::ENDED) return false;
            if (k == renewal::KEPT) continue;
            return lease_lost(r, run, "changed its mask or router");
        }
        return lease_lost(r, run, a == DHCP_ANSWER_NAK ? "refused by the server" : "ended");
    }
}

// With the fall-back address up, asks for a lease now and then; a lease
// got replaces the fall-back. False when the run ended.
bool retry_from_fall_back(net_util_if* r, dhcp_abort* run, const uint8_t mac[6]) {
    if (!dhcp_abort_wait_until(run, plat_ticks() + uint64_t(DHCP_INIT_RETRY_S) * 1000000 / PLAT_TICK_US))
        return false;
    bootp_record got{};
    dhcp_lease lease{};
    uint8_t st = DHCP_STATE_INIT;
    if (!do_dhcp(r->name, mac, &got, &st, run, &lease)) return !dhcp_aborted(run);
    bool restore = false;
    {
        timed_guard g(r->lock);
        net_iface& f = g_if[if_index(r->name)];
        if (dhcp_aborted(run) || r->state != IF_UP_STATIC || &active_rec(f) != r || r->peer->state != IF_DOWN)
            return false;
        if_down(r);
        if (init_net(r->name, &got)) {
            show_bootp(r->name, &got);
            lease_record(r, lease);
            r->dhcp_state = DHCP_STATE_BOUND;
            r->state = IF_UP_DHCP;
        } else {
            restore = true;
        }
    }
    if (restore) static_bring_up(r);
    net_util_observer_notify(r->name);
    return true;
}

struct dhcp_thread_arg {
    net_util_if* r;
    std::shared_ptr<dhcp_abort> run;
};

// The client's life on one record after its first exchange: a lease is
// kept and, once lost, got anew; behind a fall-back address it keeps
// asking. It ends when a stop or a new start ends the run.
void dhcp_client_run(net_util_if* r, dhcp_abort* run) {
    uint8_t mac[6] = {};
    if_mac(r->name, mac);
    for (;;) {
        int32_t st;
        {
            timed_guard g(r->lock);
            if (dhcp_aborted(run)) return;
            st = r->state;
        }
        if (st == IF_UP_DHCP) {
            if (!keep_lease(r, run, mac)) return;
            dhcp_bring_up(r, run);
            if (r->state == IF_UP_DHCP) net_util_observer_notify(r->name);
        } else if (st == IF_UP_STATIC) {
            if (!retry_from_fall_back(r, run, mac)) return;
        } else {
            return;
        }
    }
}

// The thread "dhcp client": the first exchange under "net_util_start", as
// a start waits for it, then the lease's life without any lock held; the
// abstraction layer reaps the thread.
void dhcp_thread(void* p) {
    std::unique_ptr<dhcp_thread_arg> arg(static_cast<dhcp_thread_arg*>(p));
    if_init(arg->r, true, arg->run.get());
    dhcp_client_run(arg->r, arg->run.get());
    arg.reset();
    sal_thread_exit(0);
}

// Puts a configuration into record r: false when a static one is invalid.
bool configure(net_util_if* r, int dhcp, const char* ip, const char* mask, const char* gw) {
    timed_guard g(r->lock);
    if (dhcp) {
        r->state = IF_DHCP_REQUESTED;
        r->run = std::make_shared<dhcp_abort>();
        const net_iface& f = g_if[if_index(r->name)];
        copy_text(r->fb_ip, f.ip);
        copy_text(r->fb_mask, f.mask);
        copy_text(r->fb_gateway, f.gateway);
        return true;
    }
    if (net_util_ipaddr_parse(ip, nullptr) < 0 || net_util_ipaddr_parse(mask, nullptr) < 0 ||
        net_util_ipaddr_parse(gw, nullptr) < 0)
        return false;
    copy_text(r->ip, ip);
    copy_text(r->mask, mask);
    copy_text(r->gateway, gw);
    r->state = IF_UP_STATIC;
    return true;
}

// One stop step; true when it took a record down.
bool stop_locked(int idx) {
    net_iface& f = g_if[idx];
    net_util_if& cur = active_rec(f);
    net_util_if& oth = other_rec(f);
    net_util_if* down = nullptr;
    if (cur.state == IF_DHCP_REQUESTED || cur.state == IF_DHCP_RUNNING) {
        if (oth.state != IF_DOWN) f.active = 1 - f.active;
        down = &cur;
    } else if (cur.state == IF_FAILED) {
        cur.state = IF_DOWN;
        if (oth.state != IF_DOWN) f.active = 1 - f.active;
    } else if (oth.state >= 0) {
        down = &oth;
    } else if (oth.state == IF_FAILED) {
        oth.state = IF_DOWN;
    } else if (cur.state >= IF_UP_DHCP) {
        down = &cur;
    }
    if (down) take_down(down);
    return down != nullptr;
}

}  // namespace

namespace {
// The records as init leaves them, also before init runs (settings items
// loaded in tests without the start-up): every slot down, named, paired.
void records_reset() {
    for (net_iface& f : g_if) {
        f.mode = NET_MODE_OFF;
        f.ip[0] = f.mask[0] = f.gateway[0] = 0;
        f.active = 0;
        for (int s = 0; s < 2; ++s) {
            net_util_if& r = f.rec[s];
            r.name = f.name;
            r.state = IF_DOWN;
            r.ip[0] = r.mask[0] = r.gateway[0] = 0;
            r.dhcp_state = DHCP_STATE_RELEASE;
            r.bootp = bootp_record{};
            r.peer = &f.rec[1 - s];
            r.callback = nullptr;
            r.callback_arg = nullptr;
            if (r.run) dhcp_abort_request(r.run.get());
            r.run.reset();
            r.held = dhcp_lease{};
            r.fb_ip[0] = r.fb_mask[0] = r.fb_gateway[0] = 0;
        }
    }
}
const bool g_records_ready = (records_reset(), true);
}  // namespace

void net_util_init() {
    // The locks are made once: a second init (a test's fresh start) keeps
    // them.
    for (auto [lock, name] : {std::pair{&g_stop, "net_util_stop"}, {&g_start, "net_util_start"},
                              {&g_config, "net_util_config"}, {&g_userinfo, "net_util_userinfo"},
                              {&g_observ, "net_util_observ"}})
        if (!*lock) *lock = sal_mutex_create(name);
    records_reset();
    for (net_iface& f : g_if)
        for (net_util_if& r : f.rec)
            if (!r.lock) r.lock = sal_mutex_create("net_util_if");
    for (observer& o : g_observers) o = observer{};
    // The management device joins the stack's device table now that NVRAM
    // can be read.
    cyg_netdevtab_add(&dev_end0);
    cyg_net_init();
}

int net_util_config_set(const char* ifname, int mode, const char* ip, const char* mask, const char* gw) {
    const int idx = if_index(ifname);
    if (idx < 0 || mode < NET_MODE_OFF || mode > NET_MODE_DHCP_FALLBACK_RETRY) return 0;
    if (mode == NET_MODE_STATIC || mode == NET_MODE_DHCP_FALLBACK || mode == NET_MODE_DHCP_FALLBACK_RETRY) {
        if (net_util_ipaddr_parse(ip, nullptr) < 0 || net_util_ipaddr_parse(mask, nullptr) < 0 ||
            net_util_ipaddr_parse(gw, nullptr) < 0)
            return 0;
    }
    timed_guard g(g_config);
    net_iface& f = g_if[idx];
    const bool change = mode != f.mode || mode >= NET_MODE_DHCP ||
                        (mode == NET_MODE_STATIC &&
                         (std::strcmp(ip, f.ip) != 0 || std::strcmp(mask, f.mask) != 0 || std::strcmp(gw, f.gateway) != 0));
    if (!change) return 1;
    f.mode = mode;
    if (ip) copy_text(f.ip, ip);
    if (mask) copy_text(f.mask, mask);
    if (gw) copy_text(f.gateway, gw);
    const char* other = g_if[1 - idx].name;
    net_util_stop_if(other);
    net_util_stop_if(other);
    g_if[1 - idx].mode = NET_MODE_OFF;
    net_util_stop_if(ifname);
    net_util_stop_if(ifname);
    switch (mode) {
        case NET_MODE_STATIC: net_util_start_static(ifname, ip, mask, gw); break;
        case NET_MODE_DHCP: net_util_start_dhcp(ifname, nullptr, nullptr); break;
        case NET_MODE_DHCP_FALLBACK:
        case NET_MODE_DHCP_FALLBACK_RETRY: net_util_start_dhcp(ifname, net_util_dhcp_failed, nullptr); break;
        default: break;
    }
    return 1;
}

int net_util_config_mode_get(const char* ifname) {
    const int idx = if_index(ifname);
    if (idx < 0) return -1;
    timed_guard g(g_config);
    return g_if[idx].mode;
}

int net_util_if_info_get(const char* ifname, net_if_info* out, int other) {
    if (!out) return -1;
    const int idx = if_index(ifname);
    if (idx < 0) {
        *out = net_if_info{};
        out->state = -1;
        return -1;
    }
    net_util_if& r = other ? other_rec(g_if[idx]) : active_rec(g_if[idx]);
    timed_guard g(r.lock);
    out->state = r.state;
    std::memcpy(out->ipaddr, r.ip, sizeof r.ip);
    std::memcpy(out->netmask, r.mask, sizeof r.mask);
    std::memcpy(out->gateway, r.gateway, sizeof r.gateway);
    return 0;
}

int net_util_start_static(const char* ifname, const char* ip, const char* mask, const char* gw) {
    return net_util_start(ifname, 0, ip, mask, gw, nullptr, nullptr);
}

int net_util_start_dhcp(const char* ifname, net_util_callback callback, void* arg) {
    return net_util_start(ifname, 1, nullptr, nullptr, nullptr, callback, arg);
}

int net_util_start(const char* ifname, int dhcp, const char* ip, const char* mask, const char* gw,
                   net_util_callback callback, void* arg) {
    const int idx = if_index(ifname);
    if (idx < 0) return 0;
    timed_guard stop(g_stop);
    timed_guard start(g_start);
    net_iface& other = g_if[1 - idx];
    if (other.rec[0].state >= 0 || other.rec[1].state >= 0) {
        net_util_stop(other.name, 0);
        net_util_stop(other.name, 0);
    }
    net_iface& f = g_if[idx];
    net_util_if* r = &active_rec(f);
    net_util_if& oth = other_rec(f);
    if (r->state == IF_DHCP_REQUESTED || r->state == IF_DHCP_RUNNING) return 1;
    if (r->state == IF_UP_DHCP && oth.state == IF_DOWN && dhcp) {
        net_util_stop(ifname, 0);
    } else if (r->state >= IF_UP_DHCP) {
        if (oth.state >= 0) return 1;
        if (ip && net_util_ipaddr_parse(ip, nullptr) == 0 && std::strcmp(ip, r->ip) == 0) return 0;
        f.active = 1 - f.active;
        r = &oth;
    }
    if (!configure(r, dhcp, ip, mask, gw)) return 0;
    uint8_t mac[6];
    if (if_mac(ifname, mac)) net_util_hwaddr_set(ifname, mac);
    if (!dhcp) {
        if_init(r, false);
        log_printf(LOG_LEVEL_INFO, LOG_NETWORK, "Network started with static IP=%s", r->ip);
        return 1;
    }
    r->callback = callback;
    r->callback_arg = arg;
    log_text(LOG_LEVEL_INFO, LOG_NETWORK, "Start DHCP progress !\n");
    auto* targ = new dhcp_thread_arg{r, r->run};
    if (sal_thread_create("dhcp client", 65535, 128, dhcp_thread, targ) == SAL_THREAD_ERROR) {
        delete targ;
        std::printf("Cannot create new thread for DHCP!\n");
        log_text(LOG_LEVEL_ERROR, LOG_NETWORK, "Failed to create DHCP processing thread!");
        r->state = IF_DOWN;
    }
    return 1;
}

void net_util_stop_if(const char* ifname) { net_util_stop(ifname, 1); }

void net_util_stop(const char* ifname, int lock) {
    const int idx = if_index(ifname);
    if (idx < 0) return;
    timed_guard stop(g_stop, lock != 0);
    const bool took_down = stop_locked(idx);
    stop.release();
    if (took_down) net_util_observer_notify(ifname);
}

int net_util_hwaddr_set(const char* ifname, const uint8_t mac[6]) {
    if (if_index(ifname) < 0 || !mac) return 0;
    int e = plat_if_hwaddr_set(ifname, mac);
    if (e < 0) {
        report("SIOCSIFHWADDR", e);
        return 0;
    }
    return 1;
}

void net_util_dhcp_failed(const char* ifname, void*) {
    const int idx = if_index(ifname);
    if (idx < 0) return;
    timed_guard g(g_config);
    net_iface& f = g_if[idx];
    // The bring-up already fell back to a static address on failure, so
    // only a lease in mode 4 with the other slot still busy is left to end.
    if (active_rec(f).state == IF_UP_DHCP && f.mode == NET_MODE_DHCP_FALLBACK_RETRY && other_rec(f).state != IF_DOWN)
        net_util_stop_if(ifname);
}

bool net_util_observer_register(net_util_callback fn, void* arg) {
    if (!fn) {
        log_text(LOG_LEVEL_ERROR, LOG_NETWORK, "Cannot register NULL network observer!");
        return false;
    }
    timed_guard g(g_observ);
    for (observer& o : g_observers) {
        if (o.fn != fn) continue;
        o = observer{};
        log_printf(LOG_LEVEL_WARNING, LOG_NETWORK, "re-registering network observer %p", reinterpret_cast<void*>(fn));
    }
    for (observer& o : g_observers) {
        if (o.fn) continue;
        o = observer{fn, arg};
        return true;
    }
    log_printf(LOG_LEVEL_ERROR, LOG_NETWORK, "Cannot register network observer %p! List full!",
               reinterpret_cast<void*>(fn));
    return false;
}

void net_util_observer_unregister(net_util_callback fn) {
    timed_guard g(g_observ);
    for (observer& o : g_observers) {
        if (o.fn != fn) continue;
        o = observer{};
        return;
    }
}

void net_util_observer_notify(const char* ifname) {
    if (!ifname) return;
    timed_guard g(g_observ);
    for (const observer& o : g_observers)
        if (o.fn) o.fn(ifname, o.arg);
}

int net_util_ipaddr_parse(const char* text, uint32_t* addr) {
    if (!text) return -1;
    uint32_t value = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (*p != '.') return -1;
            ++p;
        }
        if (*p < '0' || *p > '9') return -1;
        if (*p == '0' && p[1] >= '0' && p[1] <= '9') return -1;  // leading zero
        uint32_t n = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            if (++digits > 3) return -1;
            n = n * 10 + uint32_t(*p++ - '0');
        }
        if (n > 255) return -1;
        value = value << 8 | n;
    }
    if (*p != 0) return -1;
    if (addr) *addr = value;
    return 0;
}

int net_util_macaddr_parse(const char* text, uint8_t mac[6]) {
    if (!text) return -1;
    const char sep = std::strchr(text, '-') ? '-' : std::strchr(text, ':') ? ':' : 0;
    if (!sep) return -1;
    const char* p = text;
    uint8_t out[6];
    for (int g = 0; g < 6; ++g) {
        if (g > 0 && *p++ != sep) return -1;
        int v = 0, digits = 0;
        for (; digits < 2; ++digits, ++p) {
            const char c = *p;
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) break;
            v = v * 16 + d;
        }
        if (digits == 0) return -1;
        out[g] = uint8_t(v);
    }
    if (*p != 0) return -1;
    if (mac) std::memcpy(mac, out, 6);
    return 0;
}

namespace {
int g_defttl = 64;
int g_forwarding = 0;
}  // namespace

int ip_defttl_set(int ttl) {
    if (ttl < 0 || ttl > 255) return -4;
    g_defttl = ttl;
    return 0;
}
int ip_defttl_get() { return g_defttl; }
int ip_forwarding_set(int on) {
    if (on < 0 || on > 1) return -4;
    g_forwarding = on;
    return 0;
}
int ip_forwarding_get() { return g_forwarding; }
