// The ping page (four echo requests from the web server thread; the answer
// comes when they are done) and the management access list page (the
// addresses a web login is accepted from).
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/settings.h"
#include "core/settings_holders.h"
#include "netservices/net_util.h"
#include "netservices/ping.h"
#include "switchapi/bcm_error.h"
#include "web/web_forms.h"
#include "web/web_system.h"

namespace {

// Runs a ping while its form request waits, and checks and stores the list of management
// addresses. The ping handler leaves a marker in the request store, the result loop shows its
// block once on finding it, and the result tags read the figures through ping_result_get, which
// takes no request. The access handler validates the whole post, stores the list and then changes
// the enable flag; its tags read both back from the settings.
constexpr int PING_COUNT = 4;
constexpr int PING_FIELDS = 4;
// One mode field followed by the address fields.
constexpr int ACCESS_FIELDS = 1 + IPACCESS_ENTRIES;
constexpr const char* ACCESS_TITLE = "Set Management IP";

char key_ping_text;  // the ping result tag's text of this request
char key_access_text;

// The marker of a ping.cgi answer: 0 until the result loop has shown it.
int32_t* ping_marker(http_request* r) {
    // The handler's own address is the key, so handler and loop must keep naming the same
    // function. Without a posted ping form the lookup yields null.
    return static_cast<int32_t*>(httpd_reqdata_find(r, reinterpret_cast<const void*>(ssphandler_ping_cgi)));
}

}  // namespace

uint32_t ping_form_address(const http_event* ev) {
    if (ev->argc != PING_FIELDS) return 0;
    uint32_t a = 0;
    for (int i = 0; i < PING_FIELDS; ++i) {
        uint32_t v = 0;
        // A field that is no number counts as 0, as the page never posts one.
        if (!web_form_dec(web_form_value(ev, i), 0xffffffffu, &v)) v = 0;
        // The first field ends up in the highest byte: 192, 168, 1, 10 gives 0xC0A8010A in host
        // order. Just the low eight bits of a field count, so 300 becomes 44.
        a = (a << 8) | (v & 0xff);
    }
    return a;
}

int web_ping_error(http_event* ev, http_request* r, int code) {
    web_error_page(ev, r, "PING", bcm_errmsg(code), " Retry ", "history.go(-1)");
    return 1;
}

int ssphandler_ping_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    auto* marker = static_cast<int32_t*>(
        httpd_reqdata_alloc(r, reinterpret_cast<const void*>(ssphandler_ping_cgi), sizeof(int32_t)));
    // The store keeps the marker for the rest of the request; 0 tells the result loop that its
    // block is still to be shown.
    if (marker) *marker = 0;
    const uint32_t address = ping_form_address(ev);
    if (address == 0) return 0;
    const int rc = ping_run(address, PING_COUNT, 0);
    // A negative code means the ping could not be run. A host that does not answer is no error
    // here and is reported as not alive below.
    if (rc < 0) {
        log_text(LOG_LEVEL_WARNING, LOG_PING, "PING server occurs failed");
        return web_ping_error(ev, r, rc);
    }
    char text[16];
    web_ipv4_to_text(text, htonl(address));
    char line[64];
    std::snprintf(line, sizeof line, "PING server %s%s", text,
                  ping_result_get(PING_RESULT_SUCCESS) > 0 ? " is alive !" : " is not alive !");
    log_printf(LOG_LEVEL_INFO, LOG_PING, "%s", line);
    return 0;
}

void sspvar_ping_tag_address(const uint16_t* args, tag_result* result, http_request*) {
    // Codes 0 to 3 are the four address fields, which start at 0.
    if (args[0] <= 3) web_tag_int(result, 0);
    else web_tag_const(result, "");
}

int ssploop_ping_tag_result(const uint16_t*, uint16_t, http_request* r) {
    int32_t* marker = ping_marker(r);
    // No marker means no ping was posted with this request; 1 means the block has been shown,
    // which ends the loop after one pass.
    if (!marker || *marker == 1) return 0;
    *marker = 1;
    return 1;
}

void sspvar_ping_tag_result(const uint16_t* args, tag_result* result, http_request* r) {
    const int sent = ping_result_get(PING_RESULT_SENT);
    const int received = ping_result_get(PING_RESULT_RECEIVED);
    switch (args[0]) {
    case 4: {
        char text[16];
        web_ipv4_to_text(text, htonl(uint32_t(ping_result_get(PING_RESULT_HOST))));
        result->type = TAG_STRING;
        // text is a local array, so the tag gets the request store's pointer instead.
        result->value.text = httpd_reqdata_text(r, &key_ping_text, text);
        break;
    }
    case 5: web_tag_const(result, ping_result_get(PING_RESULT_SUCCESS) > 0 ? "alive !" : "not alive !"); break;
    case 6: web_tag_int(result, sent); break;
    case 7: web_tag_int(result, received); break;
    // The lost requests: 4 sent and 3 received give 1.
    case 8: web_tag_int(result, sent - received); break;
    default: break;
    }
}

// ---- management access list

ipaccess_build ipaccess_list_build(const char* const* fields, int count, uint8_t* list) {
    if (count > IPACCESS_ENTRIES) count = IPACCESS_ENTRIES;
    // Text that is no address would never match a client, and the list
    // could not be written back as commands.
    for (int i = 0; i < count; ++i)
        if (fields[i][0] && net_util_ipaddr_parse(fields[i], nullptr) != 0) return IPACCESS_NOT_ADDRESS;
    // Duplicates are compared as text. Empty fields are skipped, so several may be blank.
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (fields[i][0] && std::strcmp(fields[i], fields[j]) == 0) return IPACCESS_DUPLICATE;
    // The caller's list stays untouched until both checks have passed. The zeroes pad entries
    // shorter than their slot.
    std::memset(list, 0, IPACCESS_LIST_SIZE);
    int next = 0;
    for (int i = 0; i < count; ++i)
        if (fields[i][0]) std::memcpy(list + IPACCESS_ENTRY_SIZE * next++, fields[i], std::strlen(fields[i]));
    return IPACCESS_BUILT;
}

int ssphandler_ipaccesslist_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    uint32_t enable = 0;
    if (ev->argc < 1 || !web_form_dec(web_form_value(ev, 0), 1, &enable))
        return web_error_page(ev, r, ACCESS_TITLE, "IP address error!", " Retry ", "history.go(-1)");
    uint8_t list[IPACCESS_LIST_SIZE] = {};
    // Switching the list off ignores the posted addresses and keeps the stored ones.
    if (enable == 1) {
        // Everything is checked before the flag changes, so that no post
        // leaves the list enabled with no address a login could come from.
        if (ev->argc < ACCESS_FIELDS)
            return web_error_page(ev, r, ACCESS_TITLE, "IP address error!", " Retry ", "history.go(-1)");
        const char* fields[IPACCESS_ENTRIES];
        bool any = false;
        for (int i = 0; i < IPACCESS_ENTRIES; ++i) {
            fields[i] = web_form_value(ev, 1 + i);
            any = any || fields[i][0];
        }
        if (!any)
            return web_error_page(ev, r, ACCESS_TITLE, "At least input one Management IP Address!", " Retry ",
                                  "history.go(-1)");
        switch (ipaccess_list_build(fields, IPACCESS_ENTRIES, list)) {
        case IPACCESS_BUILT: break;
        case IPACCESS_DUPLICATE:
            return web_error_page(ev, r, ACCESS_TITLE, "Pleonastic IP exist in the list!", " Retry ",
                                  "history.go(-1)");
        default: return web_error_page(ev, r, ACCESS_TITLE, "IP address error!", " Retry ", "history.go(-1)");
        }
        // The list goes in before the flag, so that enabling takes effect with the new addresses.
        ipaccess_list_set(list);
        settings_save_item("ipaccesslist");
    }
    uint32_t on = 0;
    ipaccess_enable_get(&on);
    // An unchanged flag is neither set nor saved again.
    if (enable != on) {
        ipaccess_enable_set(enable);
        settings_save_item("ipaccessifenabled");
    }
    return 0;
}

void sspvar_ipaccesslist_tag_mode(const uint16_t* args, tag_result* result, http_request*) {
    if (args[0] != 0) return;
    uint32_t on = 0;
    ipaccess_enable_get(&on);
    // args[1] is the option's own value, so the option equal to the current mode is the one
    // marked.
    web_tag_const(result, args[1] == on ? "selected" : "");
}

void sspvar_ipaccesslist_tag_address(const uint16_t* args, tag_result* result, http_request* r) {
    // Entries count from 1 on the page and from 0 in the list.
    if (args[0] < 1 || args[0] > IPACCESS_ENTRIES) return;
    char list[IPACCESS_LIST_SIZE] = {};
    ipaccess_list_get(list);
    // The extra zero byte ends an entry that fills its whole slot.
    char entry[IPACCESS_ENTRY_SIZE + 1] = {};
    std::memcpy(entry, list + IPACCESS_ENTRY_SIZE * (args[0] - 1), IPACCESS_ENTRY_SIZE);
    web_tag_escaped(result, r, &key_access_text, entry, WEB_ESC_ATTR);
}
