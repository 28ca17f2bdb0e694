// The VLAN forms' parsing: membership strings, comma lists through the
// token splitter, and form numbers.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/board_info.h"
#include "web/web_vlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the board's port count, the rest is form text.
    board_info.uport_count = int32_t(data[0] % 70);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    web_port_mask m, u, all;
    web_vlan_string_to_mask(text.c_str(), &m, &u, &all);
    for (int p = 1; p <= 64; ++p)
        if (web_mask_test(&u, p) && !web_mask_test(&m, p)) __builtin_trap();
    upbmp members{}, untagged{};
    if (upbmp_alloc(&members, web_uport_count()) == 0 && upbmp_alloc(&untagged, web_uport_count()) == 0)
        web_vlan_string_to_upbmp(text.c_str(), &members, &untagged);
    upbmp_free(&members);
    upbmp_free(&untagged);
    char list[240];
    web_port_list_text(&m, list, sizeof list);
    if (std::strlen(list) >= sizeof list) __builtin_trap();
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    long sum = 0;
    for (char* f = web_token_next(copy.data(), ",&="); f; f = web_token_next(nullptr, ",&=")) {
        if (f < copy.data() || f >= copy.data() + copy.size()) __builtin_trap();
        sum += web_form_int(f);
    }
    (void)sum;
    return 0;
}
