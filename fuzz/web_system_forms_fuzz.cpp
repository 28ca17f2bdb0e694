// The IP settings, access list, ping, system and web admin forms as their
// handlers take them: the first byte picks the target, the rest is the form
// text, split as the server splits it. The field checks are fuzzed on
// their own as well (address, mask, gateway and interface name; the eight
// list entries; the four ping fields). After a handler its page is
// rendered whole, so the tags read what it stored; the DHCP answer page is
// left out (its tag waits for the interface). The services behind run
// without their start: what is fuzzed is how the fields are read.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "fuzz/web_form_request.h"
#include "netservices/net_util.h"
#include "web/httpd.h"
#include "web/web_system.h"

namespace {

const http_service service = {"WEB", 80, 0, web_dirs_main, -1};
constexpr const char* kRows[] = {"setip.cgi", "ipaccesslist.cgi", "sys_set.cgi", "webadmin.cgi", "ssl.cgi"};
constexpr int kRowCount = sizeof kRows / sizeof kRows[0];
char* argv[2 * HTTP_FORM_PAIRS];

void render(http_request* r) {
    for (int guard = 0; guard < 100000; ++guard) {
        int space = 1400;
        if (!httpd_render(r, &space)) break;
        if (space < 0 || space > 1400) __builtin_trap();
    }
}

void handler_case(const char* name, std::string& text) {
    const url_row* row = httpd_url_lookup(web_dirs_main, (std::string("/") + name).c_str(), nullptr);
    if (!row || !row->handler) __builtin_trap();
    http_request* r = httpd_req_create("POST", (std::string("/") + name).c_str(), nullptr, -1, &service);
    if (!r) return;
    web_fuzz_post(*row, r, text.data(), argv);
    uint32_t flags = 0;
    if (r->page != httpd_page_lookup(r, "dhcp_enable.htm", &flags)) render(r);
    httpd_req_free(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool settings_ready = (settings_init(), true);  // no items: a save finds none
    (void)settings_ready;
    if (size < 1) return 0;
    const int pick = data[0] % (3 + kRowCount);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.size() >= size_t(HTTP_TEXT_SIZE)) text.resize(HTTP_TEXT_SIZE - 1);
    text = text.c_str();  // the server's text ends at its first NUL
    if (pick >= 3) {
        handler_case(kRows[pick - 3], text);
        return 0;
    }
    const int n = httpd_form_split(text.data(), argv, HTTP_FORM_PAIRS);
    if (n < 0 || n > HTTP_FORM_PAIRS) __builtin_trap();
    const char* values[8] = {"", "", "", "", "", "", "", ""};
    for (int i = 0; i < n && i < 8; ++i) values[i] = argv[2 * i + 1] ? argv[2 * i + 1] : "";
    if (pick == 0) {
        const setip_check c = setip_fields_check(values[0], values[1], values[2], values[3]);
        if (c != SETIP_OK && c != SETIP_INVALID && c != SETIP_OTHER_DOMAIN) __builtin_trap();
    } else if (pick == 1) {
        uint8_t list[IPACCESS_ENTRIES * IPACCESS_ENTRY_SIZE];
        std::memset(list, 0xa5, sizeof list);
        if (ipaccess_list_build(values, n < 8 ? n : 8, list) == IPACCESS_BUILT) {
            // Every entry ends within its 16 bytes and is an address; used
            // entries come first.
            bool unused_seen = false;
            for (int e = 0; e < IPACCESS_ENTRIES; ++e) {
                const uint8_t* entry = list + IPACCESS_ENTRY_SIZE * e;
                if (entry[IPACCESS_ENTRY_SIZE - 1] != 0) __builtin_trap();
                if (entry[0] == 0) unused_seen = true;
                else if (unused_seen) __builtin_trap();
                if (entry[0] && net_util_ipaddr_parse(reinterpret_cast<const char*>(entry), nullptr) != 0)
                    __builtin_trap();
            }
        }
    } else {
        http_event ev{};
        ev.argv = argv;
        ev.argc = n;
        const uint32_t a = ping_form_address(&ev);
        if (n != 4 && a != 0) __builtin_trap();
    }
    return 0;
}
