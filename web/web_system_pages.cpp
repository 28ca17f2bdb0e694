// The IP settings, system identity, web administration and restart pages,
// and the SSH and HTTPS switches. An address change must not cut the
// answer to the browser, so the handlers check the form and leave the
// change to a deferred job that runs about a second later.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/log.h"
#include "core/nvram.h"
#include "core/sal.h"
#include "core/settings.h"
#include "core/settings_holders.h"
#include "managers/managers.h"
#include "managers/mgr_log.h"
#include "managers/system_name.h"
#include "managers/vlanmgr.h"
#include "netservices/net_util.h"
#include "netservices/upnp.h"
#include "protocols/lldp/lldp_sysgroup.h"
#include "web/httpd_internal.h"
#include "web/web_forms.h"
#include "web/web_system.h"

namespace {

// The core keeps no public name for this module.
constexpr uint32_t LOG_SYSTEM = LOG_MODULE_SYSTEM;

// The DHCP choice of the form acts on this interface, whatever interface name was posted; only a
// static address goes to the posted one.
constexpr const char* MGMT_IF = "eth1";
// Posted order: DHCP choice, its former value, VLAN, address, mask, gateway, interface, former
// address. The handler reads the fields by position, so the page must keep this order.
constexpr int SETIP_FIELDS = 8;
constexpr int SYSTEM_FIELDS = 3;
constexpr uint32_t IDLE_TIMEOUT_MAX = 65535;
// Tag code 11 gives the DHCP client this long before it prints the
// address in force (the web server waits meanwhile).
constexpr int DHCP_FIRST_WAIT_S = 4;
// Counts the first wait too: after 4 seconds at most 26 polls follow, one second apart.
constexpr int DHCP_WAIT_MAX_S = 30;

constexpr const char* SETIP_TITLE = "Configure IP Address";
constexpr const char* SETIP_INVALID_TEXT = "Invalid IP, network submask or gateway address!";
constexpr const char* RETRY = " Retry ";
constexpr const char* BACK = "history.go(-1)";

// Null until web_system_calls_set runs, and single hooks may be null as well, so each use tests
// both the table and the hook.
const web_system_calls* calls = nullptr;

// The IP change record between the handler and its job. One slot: the
// job list removes jobs by function, so two queued changes would be
// dropped together; a later form replaces a change not yet applied.
struct ip_change {
    char address[16];
    char mask[16];
    char gateway[16];
    char ifname[16];
};
ip_change pending_change;
// Guarded by change_lock together with pending_change: the handler sets it, and the job clears it
// when it takes the record.
bool change_pending = false;

char key_tag_text;  // the interface tag's text of this request

// The mutex is created on the first call; initialization of a local static runs once even when two
// threads arrive together.
sal_mutex_t change_lock() {
    static const sal_mutex_t m = sal_mutex_create("setip.cgi");
    return m;
}

void copy_text(char (&to)[16], const char* from) { std::snprintf(to, sizeof to, "%s", from); }


// dhcp_job sets the fallback mode, so a test for plain DHCP alone would miss an interface that
// this page switched over.
bool mode_is_dhcp(int mode) { return mode == NET_MODE_DHCP || mode == NET_MODE_DHCP_FALLBACK; }

// Runs on the job after the answer is out: a failed save can only be
// logged (the store logs which item; this line tells what it costs).
void save_if_items(const char* ifname) {
    // Both items are saved even if the first one fails; 1 is the store's answer for success.
    const int conf = settings_save_item(std::strcmp(ifname, MGMT_IF) == 0 ? "et1config" : "et0config");
    const int startup = settings_save_item("STARTUP");
    if (conf != 1 || startup != 1)
        log_printf(LOG_LEVEL_ERROR, LOG_WEB,
                   "Set IP address of %s: the new settings are in use but were not saved; a restart may bring back "
                   "the old ones",
                   ifname);
}

// Applies the static address queued by ssphandler_setip_cgi. The job takes itself off the timer
// list first, so one form leads to one run.
void ip_change_job(void*) {
    httpd_timer_remove(ip_change_job);
    ip_change c{};
    {
        // The record is copied out under the lock and applied after it is released, so a form
        // arriving meanwhile need not wait for the network calls and can queue its own change.
        sal_mutex_guard g(change_lock());
        if (!change_pending) return;
        c = pending_change;
        change_pending = false;
    }
    // The goodbye is skipped only if the interface can be read, its state is 3 and it already has
    // the new address, as when only the mask or the gateway changes.
    net_if_info info{};
    // UPnP says goodbye on the old address unless the address stays.
    if (net_util_if_info_get(c.ifname, &info, 0) != 0 || info.state != 3 || std::strcmp(info.ipaddr, c.address) != 0)
        FE_UPNP_PreIpChange(c.ifname);
    // The old mode is switched off before the new one is set, the same order as in dhcp_job.
    // Saving comes last, when the new configuration is in place.
    net_util_config_set(c.ifname, NET_MODE_OFF, nullptr, nullptr, nullptr);
    net_util_config_set(c.ifname, NET_MODE_STATIC, c.address, c.mask, c.gateway);
    save_if_items(c.ifname);
}

// The argument is the interface name itself, not a copy, so it must stay valid until the job runs;
// the callers pass the constant MGMT_IF.
void dhcp_job(void* arg) {
    httpd_timer_remove(dhcp_job);
    const char* ifname = static_cast<const char*>(arg);
    FE_UPNP_PreIpChange(ifname);
    net_util_config_set(ifname, NET_MODE_OFF, nullptr, nullptr, nullptr);
    net_util_config_set(ifname, NET_MODE_DHCP_FALLBACK, NET_FALLBACK_ADDR, NET_FALLBACK_MASK, NET_NO_ADDR);
    save_if_items(ifname);
}

void restart_job(void*) {
    httpd_timer_remove(restart_job);
    if (calls && calls->restart) calls->restart();
}


// Makes `page` the answer to the form; the handlers pass on its 1 to say that they chose the page.
int serve(http_event* ev, http_request* r, const char* page) {
    uint32_t flags = 0;
    ev->page = httpd_page_lookup(r, page, &flags);
    // These pages print values of the moment, such as the new address, so they must be neither
    // treated as static nor taken from a browser's cache.
    ev->flags = (ev->flags | HTTP_F_NOCACHE) & ~HTTP_F_STATIC;
    return 1;
}

// The management VLAN step of setip.cgi: true when it changed. The CPU
// port joins the new VLAN before it leaves the old one, and every failed
// step is undone, so the switch stays reachable on one of them.
bool mgmt_vlan_change(uint32_t vid) {
    // VLAN 1 stands in if the getter leaves the value untouched.
    uint32_t old = 1;
    mgmt_vlan_get(&old);
    if (vid == old) {
        cpu_port_vlan_add(int(vid));  // whatever took the CPU port out of it
        return false;
    }
    // Nothing has changed yet at this point, so a failure needs no undoing.
    if (cpu_port_vlan_add(int(vid)) < 0) return false;
    if (mgmt_vlan_set(vid) != 0) {
        cpu_port_vlan_remove(int(vid));
        return false;
    }
    // Going from VLAN 1 to 20, a failure here makes 1 the management VLAN again and takes the CPU
    // port out of 20, so the port is still in 1.
    if (cpu_port_vlan_remove(int(old)) < 0) {
        mgmt_vlan_set(old);
        cpu_port_vlan_remove(int(vid));
        return false;
    }
    // Saved only after all three steps have succeeded, so a change that was undone never reaches
    // the store.
    settings_save_item("mgmtvlan");
    log_printf(LOG_LEVEL_INFO, LOG_VLAN, "Change Management VLAN ID : Default VID = %d", int(vid));
    return true;
}

// The key is the address of the handler function. The entry exists only in a request whose static
// address passed the checks, which is how the tags tell a stored form from a plain view.
bool setip_stored(http_request* r) {
    return httpd_reqdata_find(r, reinterpret_cast<const void*>(ssphandler_setip_cgi)) != nullptr;
}

// Callers pass arrays on their own stack, such as info.ipaddr, so the result points at the text
// kept with the request and not at the array.
void tag_text(tag_result* result, http_request* r, const char* text) {
    result->type = TAG_STRING;
    result->value.text = httpd_reqdata_text(r, &key_tag_text, text);
}

}  // namespace

// Only the pointer is kept, so the table must outlive every handler and job that uses it.
void web_system_calls_set(const web_system_calls* c) { calls = c; }

// Queued by ssphandler_ssl_cgi; it calls the reboot hook, while restart_job calls the separate
// restart hook.
void web_reboot_job(void*) {
    httpd_timer_remove(web_reboot_job);
    if (calls && calls->reboot) calls->reboot();
}

setip_check setip_fields_check(const char* ip, const char* mask, const char* gateway, const char* ifname) {
    uint32_t a = 0, m = 0, g = 0;
    if (!ip || !mask || !gateway || !ifname) return SETIP_INVALID;
    if (net_util_ipaddr_parse(ip, &a) != 0 || net_util_ipaddr_parse(mask, &m) != 0 ||
        net_util_ipaddr_parse(gateway, &g) != 0)
        return SETIP_INVALID;
    // Exactly "eth0" or "eth1" passes; the length test refuses longer names such as "eth10".
    if (std::strlen(ifname) != 4 || std::strncmp(ifname, "eth", 3) != 0 || (ifname[3] != '0' && ifname[3] != '1'))
        return SETIP_INVALID;
    if (std::strcmp(gateway, NET_NO_ADDR) != 0 && (a & m) != (g & m)) return SETIP_OTHER_DOMAIN;
    return SETIP_OK;
}

// Works in a fixed order: management VLAN, DHCP choice, static address. The first two can end the
// request early, and a VLAN change already made stays in force even if the address fields are
// refused afterwards.
int ssphandler_setip_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // The page always posts every field; a shorter post changes nothing.
    if (ev->argc < SETIP_FIELDS) return web_error_page(ev, r, SETIP_TITLE, SETIP_INVALID_TEXT, RETRY, BACK);
    const char* dhcp = web_form_value(ev, 0);
    const char* original_dhcp = web_form_value(ev, 1);
    const char* ip = web_form_value(ev, 3);
    const char* mask = web_form_value(ev, 4);
    const char* gateway = web_form_value(ev, 5);
    const char* ifname = web_form_value(ev, 6);
    const char* original_ip = web_form_value(ev, 7);

    uint32_t vid = 0;
    // A VLAN that is malformed, zero or not existing is passed over without an error, and the rest
    // of the form is still handled.
    if (web_form_dec(web_form_value(ev, 2), 4094, &vid) && vid >= 1 && vyx_vlanmgr_exists(int(vid)) &&
        mgmt_vlan_change(vid)) {
        // On a new VLAN the old lease may not fit, so a DHCP interface starts over there and the
        // remaining fields are not looked at.
        if (mode_is_dhcp(net_util_config_mode_get(MGMT_IF))) {
            httpd_timer_add(1, dhcp_job, const_cast<char*>(MGMT_IF));
            return serve(ev, r, "dhcp_enable.htm");
        }
    }
    uint32_t want = 0;
    if (!web_form_dec(dhcp, 0xffffffffu, &want)) return web_error_page(ev, r, SETIP_TITLE, SETIP_INVALID_TEXT, RETRY, BACK);
    if (want != 0) {
        uint32_t had = 0;
        // DHCP chosen before and still chosen changes nothing, so the running lease is left alone.
        // A former value that cannot be read counts as a change.
        if (web_form_dec(original_dhcp, 0xffffffffu, &had) && want == had) return 0;
        httpd_timer_add(1, dhcp_job, const_cast<char*>(MGMT_IF));
        return serve(ev, r, "dhcp_enable.htm");
    }
    switch (setip_fields_check(ip, mask, gateway, ifname)) {
    case SETIP_OK: break;
    case SETIP_OTHER_DOMAIN:
        return web_error_page(ev, r, SETIP_TITLE, "IP and gateway addresses are in different domain!", RETRY, BACK);
    default: return web_error_page(ev, r, SETIP_TITLE, SETIP_INVALID_TEXT, RETRY, BACK);
    }
    // Kept for this request only: tag code 12 prints it and ssploop_setip_tag_done tests for it.
    httpd_reqdata_text(r, reinterpret_cast<const void*>(ssphandler_setip_cgi), ip);
    {
        // All four texts and the flag change under one lock, so the job cannot pick up the address
        // of one form with the mask of another.
        sal_mutex_guard g(change_lock());
        copy_text(pending_change.address, ip);
        copy_text(pending_change.mask, mask);
        copy_text(pending_change.gateway, gateway);
        copy_text(pending_change.ifname, ifname);
        change_pending = true;
    }
    // Removing first keeps a single entry on the list and starts the one-second delay anew when a
    // second form arrives before the job has run.
    httpd_timer_remove(ip_change_job);
    httpd_timer_add(1, ip_change_job, nullptr);
    // The change is queued in either case, as the mask or gateway may differ. Only a new address
    // needs the page that leads the browser to it.
    if (std::strcmp(ip, original_ip) == 0) return 0;
    return serve(ev, r, "newip.htm");
}

int ssphandler_sys_set_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    if (ev->argc < SYSTEM_FIELDS) return 0;
    // Checked together first, so that a refused text leaves all three.
    for (int i = 0; i < SYSTEM_FIELDS; ++i)
        if (std::strlen(web_form_value(ev, i)) > size_t(SYSTEM_TEXT_MAX)) {
            log_printf(LOG_LEVEL_WARNING, LOG_WEB, "System text longer than %d characters refused", SYSTEM_TEXT_MAX);
            return 0;
        }
    // All three setters run even if one fails, so after the error page some of the texts may be
    // the new ones.
    const int name = sysname_set(web_form_value(ev, 0));
    const int locate = syslocate_set(web_form_value(ev, 1));
    const int contact = syscontact_set(web_form_value(ev, 2));
    if (name != 1 || locate != 1 || contact != 1)
        return web_error_page(ev, r, "System", "The system texts could not all be saved!", RETRY,
                              BACK);
    return 0;
}

int ssphandler_webadmin_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    uint32_t t = 0;
    // The page's own range: the time-out is kept in 16 bits by the sessions.
    if (ev->argc < 1 || !web_form_dec(web_form_value(ev, 0), IDLE_TIMEOUT_MAX, &t))
        return web_error_page(ev, r, "Web Admin", "Invalid timeout time ", RETRY, BACK);
    // An unchanged time-out is neither written to the store nor logged.
    if (t != idle_timeout_get()) {
        idle_timeout_set(t);
        settings_save_item("timeout");
        log_printf(LOG_LEVEL_INFO, LOG_WEB, "Set HTTP Client Timeout : %d second(s)", int(t));
    }
    return 0;
}

// Restarts only if the first field is "confirm" with the value "yes"; the delay lets the answer go
// out first.
int ssphandler_reset_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM) return 0;
    if (std::strcmp(web_form_name(ev, 0), "confirm") == 0 && std::strcmp(web_form_value(ev, 0), "yes") == 0) {
        log_text(LOG_LEVEL_INFO, LOG_SYSTEM, "Restart system by web request");
        httpd_timer_add(1, restart_job, nullptr);
    }
    return 0;
}

int ssphandler_ssh_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    uint32_t on = 0;
    // An unchecked box is not posted: off. The listener takes any non-zero
    // value as on, so only 0 and 1 are stored.
    if (ev->argc >= 1 && !web_form_dec(web_form_value(ev, 0), 1, &on))
        return web_error_page(ev, r, "Configure SSH", "Invalid SSH setting!", RETRY, BACK);
    if (!calls || !calls->ssh_enable_set) return 0;
    calls->ssh_enable_set(uint8_t(on));
    if (settings_save_item("ssh") != 1)
        return web_error_page(ev, r, "Configure SSH", "Save settings to NVRAM failed", RETRY, BACK);
    return 0;
}

int ssphandler_changekey_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // A missing hook counts as 2 and so ends in the general failure message; 1 is kept for an open
    // connection and 0 for success.
    const int rc = calls && calls->ssh_hostkey_regenerate ? calls->ssh_hostkey_regenerate() : 2;
    if (rc == 1)
        return web_error_page(ev, r, "Change Key", "There's a connection(s) held, can not change the key!", RETRY,
                              BACK);
    if (rc != 0) return web_error_page(ev, r, "Change Key", "Failed to manually generate host key!", RETRY, BACK);
    return 0;
}

int ssphandler_ssl_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    uint32_t on = 0;
    if (ev->argc >= 1 && !web_form_dec(web_form_value(ev, 0), 1, &on)) return 0;
    const uint32_t was = httpd_https_get();
    // Saving the form without a change must not restart the switch.
    if (on == was) return 0;
    httpd_https_set(on);
    if (settings_save_item("httpd") != 1) {
        // Nothing restarts, and the running mode stays what is stored.
        httpd_https_set(was);
        return web_error_page(ev, r, "Configure SSL", "Save settings to NVRAM failed", RETRY, BACK);
    }
    log_text(LOG_LEVEL_INFO, LOG_SYSTEM, "Restart system by web request");
    httpd_timer_add(1, web_reboot_job, nullptr);
    return 0;
}

// ---- tags

void web_setip_tag_more(const uint16_t* args, tag_result* result, http_request* r) {
    // web_mgmt_if names the interface and fills info, which codes 17 to 19 print; codes 5, 16 and
    // 21 use the name.
    net_if_info info{};
    const char* ifname = web_mgmt_if(&info);
    switch (args[0]) {
    case 1:
        if (const char* v = nvram_get("HW_VERSION")) web_tag_escaped(result, r, &key_tag_text, v, WEB_ESC_HTML);
        break;
    case 5: {
        const char* v = nvram_get(std::strcmp(ifname, MGMT_IF) == 0 ? "et1macaddr" : "et0macaddr");
        if (v && *v) web_tag_escaped(result, r, &key_tag_text, v, WEB_ESC_HTML);
        else web_tag_const(result, "N/A");
        break;
    }
    case 11: {
        sal_sleep(DHCP_FIRST_WAIT_S);
        // The loop ends early once the state reaches 2. If it never does, the page is held for 30
        // seconds in total.
        for (int waited = DHCP_FIRST_WAIT_S; waited < DHCP_WAIT_MAX_S; ++waited) {
            if (net_util_if_info_get(MGMT_IF, &info, 0) == 0 && info.state >= 2) break;
            sal_sleep(1);
        }
        // Read once more, so that the address printed is the current one after a time-out too.
        net_util_if_info_get(MGMT_IF, &info, 0);
        tag_text(result, r, info.ipaddr);
        break;
    }
    case 12:
        if (const char* ip = static_cast<const char*>(
                httpd_reqdata_find(r, reinterpret_cast<const void*>(ssphandler_setip_cgi))))
            web_tag_escaped(result, r, &key_tag_text, ip, WEB_ESC_ATTR);
        break;
    case 13:
    case 14: {
        // Code 13 prints the check box, code 14 the number. A time-out of 300 gives "checked" and
        // 300, while 0 leaves the box clear and prints 0.
        const uint32_t t = idle_timeout_get();
        if (int32_t(t) < 0) log_text(LOG_LEVEL_WARNING, LOG_MODULE_AGING, "Failed to get login_timeout timer");
        if (args[0] == 13) web_tag_const(result, int32_t(t) > 0 ? "checked" : "");
        else web_tag_int(result, long(t));
        break;
    }
    case 15: {
        int count = 0;
        const uint32_t* id = snmp_sysobjectid_get(&count);
        char text[256] = {};
        size_t used = 0;
        // Joins the numbers with dots: 1, 3, 6 becomes "1.3.6". snprintf returns the length it
        // wanted, so `used` may pass the buffer's size when the text is cut; the loop test then
        // stops before the remaining size could wrap.
        for (int i = 0; id && i < count && used < sizeof text; ++i)
            used += size_t(std::snprintf(text + used, sizeof text - used, i == 0 ? "%lu" : ".%lu",
                                         static_cast<unsigned long>(id[i])));
        tag_text(result, r, text);
        break;
    }
    case 16: {
        const bool dhcp = mode_is_dhcp(net_util_config_mode_get(ifname));
        // args[1] of 3 asks for the mode as "1" or "0"; 1 and 0 mark the DHCP and the static
        // option of the list.
        if (args[1] == 3) web_tag_const(result, dhcp ? "1" : "0");
        else web_tag_const(result, (args[1] == 1 && dhcp) || (args[1] == 0 && !dhcp) ? "selected" : " ");
        break;
    }
    case 17: tag_text(result, r, info.ipaddr); break;
    case 18: tag_text(result, r, info.netmask); break;
    case 19: tag_text(result, r, info.gateway); break;
    case 20: {
        uint32_t mgmt = 1;
        mgmt_vlan_get(&mgmt);
        // args[1] is a position in the VLAN manager's list, not a VLAN number, so it is turned
        // into one before the comparison.
        web_tag_const(result, vyx_vlanmgr_vid_get(args[1]) == int(mgmt) ? "selected" : " ");
        break;
    }
    case 21: tag_text(result, r, ifname); break;
    default: break;
    }
}

// A loop used as a condition: its body appears at most once. Argument 16 shows it after a static
// address was accepted, any other argument when none was.
int ssploop_setip_tag_done(const uint16_t* args, uint16_t counter, http_request* r) {
    if (counter > 0) return 0;
    return args[0] == 16 ? setip_stored(r) : !setip_stored(r);
}

void sspvar_ssh_tag_enabled(const uint16_t* args, tag_result* result, http_request*) {
    if (args[0] == 0 && calls && calls->ssh_enable_get && calls->ssh_enable_get() != 0)
        web_tag_const(result, "checked");
}

void sspvar_ssl_tag_enabled(const uint16_t* args, tag_result* result, http_request*) {
    if (args[0] == 0 && httpd_https_get() == 1) web_tag_const(result, "checked");
}
