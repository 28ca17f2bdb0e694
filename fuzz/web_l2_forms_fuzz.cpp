// The address table and static multicast forms' fields: MAC texts (the
// address table's separators and the multicast forms' fixed 17 characters),
// VLAN ids, the delete list of VLAN id and MAC pairs, port lists, and the
// member text of a group's ports.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/board_info.h"
#include "netservices/net_util.h"
#include "web/web_l2.h"
#include "web/web_vlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks the board's port count, the second the field.
    board_info.uport_count = int32_t(data[0] % 70);
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    uint8_t mac[6];
    uint32_t vid = 0;
    switch (data[1] % 6) {
    case 0:
        // A MAC that parses had exactly 17 characters.
        if (web_mcast_mac_parse(copy.data(), mac) == 0 && std::strlen(copy.data()) != 17) __builtin_trap();
        break;
    case 1:
        for (char* t = web_token_next(copy.data(), ","); t; t = web_token_next(nullptr, ",")) {
            if (t < copy.data() || t >= copy.data() + copy.size()) __builtin_trap();
            web_mcast_mac_parse(t, mac);
            web_form_int(t);
        }
        break;
    case 2: net_util_macaddr_parse(copy.data(), mac); break;
    case 3:
        if (web_l2_vid_parse(copy.data(), &vid) == 0 && vid > 0xffff) __builtin_trap();
        break;
    case 4: {
        upbmp ports{};
        if (upbmp_alloc(&ports, web_uport_count()) != 0) break;
        for (size_t i = 0; i < text.size() * 8 && int(i) < web_uport_count(); ++i)
            if (uint8_t(text[i / 8]) >> (i % 8) & 1) upbmp_add(&ports, int(i) + 1);
        for (int room : {1, 7, 40, 1024}) {
            std::vector<char> out(size_t(room), '\x55');
            web_mcast_members_text(&ports, web_uport_count(), out.data(), room);
            if (std::memchr(out.data(), 0, out.size()) == nullptr) __builtin_trap();
        }
        upbmp_free(&ports);
        break;
    }
    default: {
        uint32_t port = 0;
        for (char* t = web_token_next(copy.data(), ","); t; t = web_token_next(nullptr, ","))
            if (web_form_dec(t, uint32_t(web_uport_count()), &port) && int(port) > web_uport_count()) __builtin_trap();
        break;
    }
    }
    return 0;
}
