// The typed argument converters (MAC address, IP address as text and as
// bytes, user-port list, free text) and the port names, on text that is not
// terminated: each may read only the length it is given.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cli/xc.h"
#include "cli/xcmd.h"
#include "core/board_info.h"
#include "managers/uport_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    board_info.uport_count = 26;
    // An exact-size copy: reading past it is what the sanitizer catches.
    std::vector<char> text(data, data + size);
    const char* t = size ? text.data() : "";
    const int len = int(size);
    const xcmd_typed_desc node{0, "", "", nullptr, 0, {}};
    uint8_t mac[6];
    char ip[16];
    uint8_t addr[4];
    xc_macaddr_from_string(t, len, &node, nullptr);
    if (xc_macaddr_from_string(t, len, &node, mac) == 0) {
        char* out = nullptr;
        if (xc_macaddr_to_string(mac, &node, &out) == 0) xc_text_free(out, &node);
    }
    if (xc_ipstr_from_string(t, len, &node, ip) == 0) {
        if (strnlen(ip, sizeof ip) >= sizeof ip) __builtin_trap();
        char* out = nullptr;
        if (xc_ipstr_to_string(ip, &node, &out) != 0) __builtin_trap();
        xc_text_free(out, &node);
    }
    if (xc_ipaddr_from_string(t, len, &node, addr) == 0) {
        char* out = nullptr;
        if (xc_ipaddr_to_string(addr, &node, &out) == 0) xc_text_free(out, &node);
    }
    upbmp* ports = nullptr;
    xc_uportlist_from_string(t, len, &node, nullptr);
    if (xc_uportlist_from_string(t, len, &node, &ports) == 0) {
        char* out = nullptr;
        if (xc_uportlist_to_string(ports, &node, &out) == 0) {
            // The list text reads back as the same ports.
            upbmp* again = nullptr;
            if (xc_uportlist_from_string(out, int(std::strlen(out)), &node, &again) != 0) __builtin_trap();
            for (int p = 1; p <= 26; ++p)
                if (!upbmp_test(ports, p) != !upbmp_test(again, p)) __builtin_trap();
            xc_uportlist_free(again, &node);
            xc_text_free(out, &node);
        }
        xc_uportlist_free(ports, &node);
    }
    // A free text reads back as the same value from the text it writes.
    char* value = nullptr;
    if (xcmd_conv_text.from_string(t, len, &node, &value) == 0) {
        char* out = nullptr;
        if (xcmd_conv_text.to_string(value, &node, &out) != 0) __builtin_trap();
        char* again = nullptr;
        if (xcmd_conv_text.from_string(out, int(std::strlen(out)), &node, &again) != 0 || std::strcmp(again, value) != 0)
            __builtin_trap();
        xcmd_conv_text.free_value(again, &node);
        xcmd_conv_text.free_text(out, &node);
        xcmd_conv_text.free_value(value, &node);
    }
    // Port names are terminated texts of any length.
    std::vector<char> name(data, data + (size < 8 ? size : 8));
    name.push_back(0);
    int p = xc_uport_from_string(name.data());
    if (p < 0 || p > 26) __builtin_trap();
    char back[8];
    if (p > 0 && (xc_uport_to_string(p, back) != 1 || xc_uport_from_string(back) != p)) __builtin_trap();
    return 0;
}
