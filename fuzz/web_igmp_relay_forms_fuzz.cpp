// The IGMP and DHCP relay forms' fields: a post split into name/value
// pairs for the IGMP reader, each value as a relay server text and as a
// relay VLAN list, and the member text of what the IGMP reader took.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "web/web_igmp_relay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the board's port count, the rest is the post.
    const int n = data[0] % 70;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text.push_back(0);
    std::vector<char*> argv(2 * HTTP_FORM_PAIRS);
    const int pairs = httpd_form_split(text.data(), argv.data(), HTTP_FORM_PAIRS);
    if (pairs < 0 || pairs > HTTP_FORM_PAIRS) __builtin_trap();
    http_event ev{};
    ev.code = HTTP_EV_FORM;
    ev.argv = argv.data();
    ev.argc = pairs;
    igmp_form f{};
    igmp_form_read(&ev, n, &f);
    if (f.params < 0 || f.params > int(sizeof f.param_id)) __builtin_trap();
    for (int k = 0; k < f.params; ++k)
        if (f.param_value[k] == 0 || f.param_id[k] < 81 || f.param_id[k] > 85) __builtin_trap();
    for (int p = 0; p < 72; ++p)
        if (((f.routers[p / 8] >> (p % 8)) & 1) && (p < 1 || p > n)) __builtin_trap();
    char members[640];
    igmp_port_list_text(f.routers, n, members, sizeof members);
    if (std::strlen(members) >= sizeof members) __builtin_trap();
    char small[12];
    igmp_port_list_text(f.routers, n, small, sizeof small);
    if (std::strncmp(members, small, std::strlen(small)) != 0) __builtin_trap();

    for (int i = 0; i < pairs; ++i) {
        const char* value = argv[2 * i + 1] ? argv[2 * i + 1] : "";
        char server[DHCPRELAY_SERVER_SIZE];
        if (dhcprelay_server_text_read(value, server) &&
            (server[DHCPRELAY_SERVER_SIZE - 1] != 0 || std::strcmp(server, value) != 0))
            __builtin_trap();
        uint16_t list[DHCPRELAY_VLAN_COUNT] = {};
        if (dhcprelay_vlan_list_read(value, list)) {
            bool ended = false;
            for (uint16_t vid : list) {
                if (vid > 4094 || (ended && vid != 0)) __builtin_trap();
                ended = ended || vid == 0;
            }
        }
    }
    return 0;
}
