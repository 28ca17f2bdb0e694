// The IGMP snooping pages: the settings form (snooping, proxy, querier and
// the static router ports), the learned groups and the dynamic router ports.
// Every change goes through IGMP snooping's own operations; the static
// router ports and the chip's entries are changed under its lock.
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/settings.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "protocols/igmpsnoop/igmpsnoop.h"
#include "web/web_forms.h"
#include "web/web_igmp_relay.h"
#include "web/web_vlan.h"

namespace {

char key_member_text, key_group_addr, key_router_text, key_grid_text;

constexpr int PORT_TEXT_SIZE = 640;  // "&nbsp;" and up to 64 ports of at most 4 characters

// The engine's lock for one scope: it is recursive for its owner, so the
// engine's operations called inside take it again.
struct igmp_lock_scope {
    igmp_lock_scope() { igmpsnoop_lock(); }
    ~igmp_lock_scope() { igmpsnoop_unlock(); }
    igmp_lock_scope(const igmp_lock_scope&) = delete;
    igmp_lock_scope& operator=(const igmp_lock_scope&) = delete;
};

// The timer parameters a post may set: robustness, query interval, query
// response interval, last member query interval and count. The switches
// (snooping, proxy, querier) come from their check boxes only, and the
// other querier interval is derived.
bool igmp_param_postable(uint32_t id) {
    return id >= IGMPSNOOP_PARAM_ROBUSTNESS && id <= IGMPSNOOP_PARAM_LAST_MEMBER_COUNT;
}

uint16_t group_membership_interval() {
    return uint16_t(igmpsnoop_param_get(IGMPSNOOP_PARAM_ROBUSTNESS) * igmpsnoop_param_get(IGMPSNOOP_PARAM_QUERY_INTERVAL) +
                    igmpsnoop_param_get(IGMPSNOOP_PARAM_QUERY_RESPONSE));
}

bool bit_test(const uint8_t* bits, int p) { return (bits[p / 8] >> (p % 8)) & 1; }

// The port set of a upbmp as the form's byte layout (bit p of byte p / 8).
void bits_of(const upbmp* set, int n, uint8_t* bits, size_t size) {
    std::memset(bits, 0, size);
    for (int p = 1; p <= n && p / 8 < int(size); ++p)
        if (upbmp_test(set, p)) bits[p / 8] |= uint8_t(1u << (p % 8));
}

void tag_port_list(tag_result* result, http_request* r, const void* key, const upbmp* set) {
    const int n = web_uport_count();
    uint8_t bits[9];
    bits_of(set, n, bits, sizeof bits);
    char text[PORT_TEXT_SIZE];
    igmp_port_list_text(bits, n, text, sizeof text);
    if (const char* kept = httpd_reqdata_text(r, key, text)) web_tag_const(result, kept);
}

}  // namespace

void igmp_form_read(const http_event* ev, int n, igmp_form* out) {
    *out = igmp_form{};
    for (int i = 0; i < ev->argc; ++i) {
        const char* name = web_form_name(ev, i);
        const char* value = web_form_value(ev, i);
        uint32_t number = 0;
        if (name[0] == 'p') {
            uint32_t v = 0;
            const bool ok = web_form_dec(name + 1, 255, &number) && igmp_param_postable(number) &&
                            web_form_dec(value, 65535, &v) && v != 0 && out->params < int(sizeof out->param_id);
            if (!ok) {
                ++out->params_ignored;
                continue;
            }
            out->param_id[out->params] = uint8_t(number);
            out->param_value[out->params++] = uint16_t(v);
        } else if (name[0] == 'r') {
            if (web_form_dec(name + 1, uint32_t(n), &number) && number >= 1 && number <= 64)
                out->routers[number / 8] |= uint8_t(1u << (number % 8));
        } else if (name[0] == 'v') {
            out->snooping = true;
        } else if (std::strlen(name) >= 6 && name[5] == 'p') {
            out->proxy = true;
        } else if (std::strlen(name) >= 6 && name[5] == 'q') {
            out->querier = true;
        }
    }
}

void igmp_port_list_text(const uint8_t* bits, int n, char* out, int size) {
    int used = std::snprintf(out, size_t(size), "&nbsp;");
    for (int p = 1; p <= n && p <= 64 && used >= 0 && used < size; ++p) {
        if (!bit_test(bits, p)) continue;
        const int w = p < n - 1  ? std::snprintf(out + used, size_t(size - used), "%d,", p)
                      : p == n - 1 ? std::snprintf(out + used, size_t(size - used), "G1,")
                                   : std::snprintf(out + used, size_t(size - used), "G2");
        if (w < 0 || w >= size - used) {
            out[used] = 0;  // a port that does not fit whole is left out
            break;
        }
        used += w;
    }
}

void igmp_router_grid(int n, int* rows, int* per_row) {
    *rows = n <= 15 ? 1 : (n - 1) / 26 + 1;
    *per_row = (n + *rows - 1) / *rows;
}

// Settings form: the check boxes decide snooping, proxy and querier (off
// unless posted); the router boxes are the whole new set of static router
// ports. "p" fields are taken only within the range the command line
// accepts, never 0; the stored page posts none.
int ssphandler_igmpsnoop_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM) return 0;
    const int n = web_uport_count();
    igmp_form form{};
    igmp_form_read(ev, n, &form);

    int vids[256];
    int count = vyx_vlanmgr_count_get();
    if (count > 256) count = 256;
    for (int i = 0; i < count; ++i) vids[i] = vyx_vlanmgr_vid_get(i);
    const bool was_on = igmpsnoop_param_get(IGMPSNOOP_PARAM_ENABLED) != 0;
    const uint16_t gmi = group_membership_interval();

    held_upbmp routers(n);
    if (!routers.b.bits) {
        log_text(LOG_LEVEL_ERROR, LOG_WEB, "IGMP snooping settings not changed: out of memory");
        return 0;
    }
    for (int p = 1; p <= n && p <= 64; ++p)
        if (bit_test(form.routers, p)) upbmp_add(&routers.b, p);
    {
        igmp_lock_scope locked;
        for (int k = 0; k < form.params; ++k)
            if (igmpsnoop_param_set(form.param_id[k], form.param_value[k]) != 0) ++form.params_ignored;
        if (was_on && !form.snooping) {
            for (int i = 0; i < count; ++i) {
                igmpsnoop_vlan_flush(uint16_t(vids[i]));
                igmpsnoop_vlan_remove(uint16_t(vids[i]));
            }
        }
        igmpsnoop_router_ports_set(routers.b.bits);
        igmpsnoop_hw_resync_all();
    }
    if (form.params_ignored)
        log_printf(LOG_LEVEL_WARNING, LOG_WEB, "IGMP snooping: %d parameter field(s) out of range ignored",
                   form.params_ignored);
    // Proxy and querier run only beside snooping.
    igmpsnoop_param_set(IGMPSNOOP_PARAM_PROXY, form.snooping && form.proxy ? 1 : 0);
    igmpsnoop_param_set(IGMPSNOOP_PARAM_QUERIER, form.snooping && form.querier ? 1 : 0);
    igmpsnoop_enable_set(form.snooping ? 1 : 0);
    if (group_membership_interval() != gmi) igmpsnoop_timers_update();
    settings_save_item("igmpsnoopconf");
    settings_save_item("vlan");
    log_printf(LOG_LEVEL_INFO, LOG_WEB, "IGMP snooping %s", form.snooping ? "enabled" : "disabled");
    return 0;
}

// ---- tags

// The engine keeps the static router ports from its start (an empty set
// until one is given), so there is nothing to create here.
void sspvar_igmp_tag_init(const uint16_t*, tag_result*, http_request*) {}

void sspvar_igmp_tag_markup(const uint16_t* a, tag_result* result, http_request*) {
    switch (a[0]) {
    case 0x0b: web_tag_const(result, "<!--"); break;
    case 0x0c: web_tag_const(result, "-->"); break;
    case 7:
    case 9:
    case 0x0a: web_tag_const(result, ""); break;
    default: break;
    }
}

void sspvar_igmp_tag_param(const uint16_t* a, tag_result* result, http_request*) {
    auto checked = [result](uint8_t id) { web_tag_const(result, igmpsnoop_param_get(id) != 0 ? "checked" : ""); };
    switch (a[0]) {
    case 8: checked(IGMPSNOOP_PARAM_ENABLED); break;
    case 0x0d: checked(IGMPSNOOP_PARAM_PROXY); break;
    case 0x0e: checked(IGMPSNOOP_PARAM_QUERIER); break;
    case 6: web_tag_int(result, group_membership_interval()); break;
    default: web_tag_int(result, long(igmpsnoop_param_get(uint8_t(a[0])))); break;
    }
}

int ssploop_igmp_tag_routerrow(const uint16_t*, uint16_t counter, http_request*) {
    int rows = 0, per_row = 0;
    igmp_router_grid(web_uport_count(), &rows, &per_row);
    return counter < rows ? 1 : 0;
}

void sspvar_igmp_tag_routerports(const uint16_t* a, tag_result* result, http_request* r) {
    const int n = web_uport_count();
    int rows = 0, per_row = 0;
    igmp_router_grid(n, &rows, &per_row);
    if (a[1] >= rows || (a[0] != 0x0f && a[0] != 0x10)) return;
    held_upbmp routers(n);
    if (!routers.b.bits) return;
    igmpsnoop_static_router_ports_get(&routers.b);
    char text[2048];
    int used = 0;
    text[0] = 0;
    for (int p = a[1] * per_row + 1; p <= a[1] * per_row + per_row && p <= n; ++p) {
        int w = 0;
        if (a[0] == 0x0f) {
            if (p < n - 1) w = std::snprintf(text + used, sizeof text - size_t(used), "<TD><B>%d</B>\n", p);
            else w = std::snprintf(text + used, sizeof text - size_t(used), "<TD><B>%s</B>\n", p == n ? "G2" : "G1");
        } else {
            w = std::snprintf(text + used, sizeof text - size_t(used), "<TD><INPUT type=checkbox name=r%d %s>\n", p,
                              upbmp_test(&routers.b, p) ? "checked" : "");
        }
        if (w < 0 || w >= int(sizeof text) - used) break;
        used += w;
    }
    if (const char* kept = httpd_reqdata_text(r, &key_grid_text, text)) web_tag_const(result, kept);
}

int ssploop_igmpgrp_tag_group(const uint16_t*, uint16_t counter, http_request*) {
    return counter < igmpsnoop_group_count() - igmpsnoop_stale_group_count() ? 1 : 0;
}

// The (row + 1)-th learned group whose VLAN exists; its Index is its place
// among all learned groups, so a group of a deleted VLAN leaves a gap.
void sspvar_igmpgrp_tag_row(const uint16_t* a, tag_result* result, http_request* r) {
    held_upbmp ports(web_uport_count());
    if (!ports.b.bits) return;
    int seen = 0;
    for (int k = 0; k < igmpsnoop_group_count() && k < 256; ++k) {
        uint32_t group = 0;
        uint16_t vid = 0;
        if (!igmpsnoop_group_get(uint8_t(k), &group, &vid, &ports.b)) return;
        if (vyx_vlanmgr_exists(vid & 0xFFF) != 1 || seen++ != a[1]) continue;
        switch (a[0]) {
        case 0: web_tag_int(result, k + 1); break;
        case 1: web_tag_int(result, vid & 0xFFF); break;
        case 3: {
            char text[16];
            web_ipv4_to_text(text, htonl(group));
            if (const char* kept = httpd_reqdata_text(r, &key_group_addr, text)) web_tag_const(result, kept);
            break;
        }
        case 4: tag_port_list(result, r, &key_member_text, &ports.b); break;
        default: break;
        }
        return;
    }
}

int ssploop_igmp_dynrouter_tag_vlan(const uint16_t*, uint16_t counter, http_request*) {
    if (igmpsnoop_param_get(IGMPSNOOP_PARAM_ENABLED) == 0) return 0;
    return counter < igmpsnoop_vlan_count() ? 1 : 0;
}

void sspvar_igmp_dynrouter_tag_row(const uint16_t* a, tag_result* result, http_request* r) {
    held_upbmp ports(web_uport_count());
    uint16_t vid = 0;
    if (!ports.b.bits || !igmpsnoop_vlan_get(a[1], &vid, &ports.b)) return;
    switch (a[0]) {
    case 0: web_tag_int(result, a[1] + 1); break;
    case 1: web_tag_int(result, vid); break;
    case 2: tag_port_list(result, r, &key_router_text, &ports.b); break;
    default: break;
    }
}
