// The DHCP relay pages: relay mode with the server's address, and the relay
// VLANs whose DHCP frames the switch's CPU port must see. Input that could
// not be stored whole (an address that is not a plain dotted quad, a VLAN
// list too long or of too many ids) changes nothing and is logged.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/settings.h"
#include "managers/managers.h"
#include "netservices/dhcprelay.h"
#include "web/web_forms.h"
#include "web/web_igmp_relay.h"
#include "web/web_vlan.h"

namespace {

char key_relay_options, key_relay_server;

constexpr const char* RELAY_ITEM = "dhcprelayinfo";
constexpr size_t RELAY_LIST_MAX = 39;  // eight four-digit ids and seven commas

}  // namespace

bool dhcprelay_server_text_read(const char* text, char out[DHCPRELAY_SERVER_SIZE]) {
    if (!text || std::strlen(text) > DHCPRELAY_SERVER_SIZE - 1) return false;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.') return false;
        const char* start = p;
        unsigned v = 0;
        while (*p >= '0' && *p <= '9' && p - start < 3) v = v * 10 + unsigned(*p++ - '0');
        const long digits = p - start;
        if (digits == 0 || v > 255 || (digits > 1 && *start == '0')) return false;
    }
    if (*p) return false;
    std::memset(out, 0, DHCPRELAY_SERVER_SIZE);
    std::memcpy(out, text, size_t(p - text));
    return true;
}

bool dhcprelay_vlan_list_read(const char* text, uint16_t out[DHCPRELAY_VLAN_COUNT]) {
    if (!text || std::strlen(text) > RELAY_LIST_MAX) return false;
    char copy[RELAY_LIST_MAX + 1];
    std::snprintf(copy, sizeof copy, "%s", text);
    uint16_t list[DHCPRELAY_VLAN_COUNT] = {};
    int used = 0;
    for (char* field = web_token_next(copy, ","); field; field = web_token_next(nullptr, ",")) {
        if (!*field) continue;
        uint32_t vid = 0;
        if (!web_form_dec(field, 4094, &vid)) return false;
        if (vid == 0) continue;
        if (used == DHCPRELAY_VLAN_COUNT) return false;
        list[used++] = uint16_t(vid);
    }
    std::memcpy(out, list, sizeof list);
    return true;
}

// Mode 1 (re)starts the relay with the posted server; any other mode stops
// relaying: the server and the VLAN list are cleared and the CPU port keeps
// only the management VLAN.
int ssphandler_dhcprelay_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    const long mode = std::strtol(web_form_value(ev, 0), nullptr, 10);
    uint32_t on = 0;
    dhcprelay_enable_get(&on);
    if (mode == 1) {
        char server[DHCPRELAY_SERVER_SIZE];
        if (!dhcprelay_server_text_read(web_form_value(ev, 1), server)) {
            log_text(LOG_LEVEL_WARNING, LOG_WEB, "DHCP relay not changed: invalid server address");
            return 0;
        }
        if (on) dhcprelay_exit();
        dhcprelay_enable_set(1);
        dhcprelay_server_set(server);
        dhcprelay_init();
        log_printf(LOG_LEVEL_INFO, LOG_WEB, "DHCP relay enabled, server %s", server);
    } else {
        dhcprelay_settings_off();
        log_text(LOG_LEVEL_INFO, LOG_WEB, "DHCP relay disabled");
    }
    settings_save_item(RELAY_ITEM);
    return 0;
}

// The listed VLANs become the relay VLANs, and the CPU port joins each;
// VLANs that left the list keep the CPU port.
int ssphandler_setvlan_interface_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    uint16_t list[DHCPRELAY_VLAN_COUNT] = {};
    if (!dhcprelay_vlan_list_read(web_form_value(ev, 0), list)) {
        log_text(LOG_LEVEL_WARNING, LOG_WEB, "DHCP relay VLANs not changed: invalid VLAN list");
        return 0;
    }
    for (uint16_t vid : list)
        if (vid) cpu_port_vlan_add(vid);
    dhcprelay_vlans_set(list);
    settings_save_item(RELAY_ITEM);
    log_text(LOG_LEVEL_INFO, LOG_WEB, "DHCP relay VLANs set");
    return 0;
}

void sspvar_dhcprelay_tag_mode(const uint16_t* a, tag_result* result, http_request*) {
    if (a[0] == 0) {
        uint32_t mgmt = 1;
        mgmt_vlan_get(&mgmt);
        web_tag_int(result, long(mgmt));
    } else if (a[0] == 2) {
        uint32_t on = 0;
        dhcprelay_enable_get(&on);
        web_tag_const(result, a[1] == on ? "selected" : " ");
    }
}

void sspvar_dhcprelay_tag_info(const uint16_t* a, tag_result* result, http_request* r) {
    if (a[0] == 1) {
        uint16_t list[DHCPRELAY_VLAN_COUNT] = {};
        dhcprelay_vlans_get(list);
        char text[DHCPRELAY_VLAN_COUNT * 32] = "";
        size_t used = 0;
        for (uint16_t vid : list) {
            if (!vid) break;
            const int w = std::snprintf(text + used, sizeof text - used, " <option>%u</option> ", unsigned(vid));
            if (w < 0 || size_t(w) >= sizeof text - used) break;
            used += size_t(w);
        }
        if (const char* kept = httpd_reqdata_text(r, &key_relay_options, text)) web_tag_const(result, kept);
    } else if (a[0] == 3) {
        char server[DHCPRELAY_SERVER_SIZE + 1] = {};
        dhcprelay_server_get(server);
        web_tag_escaped(result, r, &key_relay_server, server, WEB_ESC_ATTR);
    }
}
