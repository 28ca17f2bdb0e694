// The VLAN-list check of one MST instance command (STP_VLIST_FORM: 13 the
// instance add, 79 the VLAN form) over any bytes, read from a buffer of
// exactly their size. The first byte seeds which VLANs exist. Also the
// writer: the same bytes as a VLAN map, written as parts that each fit the
// commands' field, pass the check and parse back to the same map.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cli/xc_stp.h"
#include "core/helpers.h"

namespace {

uint8_t g_seed;
int exists(int vid) { return vid >= 1 && vid <= 4094 && (vid * 7 + g_seed) % 5 != 0; }

uint8_t g_map[512];
int in_map(int vid) { return vid >= 1 && vid <= 4095 && bitmap_test(g_map, vid); }
int accept_all(int, int) { return 0; }

struct rebuilt {
    uint8_t map[512];
    int parts;
};
void take_part(const char* text, int len, void* arg) {
    auto* r = static_cast<rebuilt*>(arg);
    if (len < 1 || len > XC_VLIST_FIELD_MAX || int(std::strlen(text)) != len) __builtin_trap();
    std::vector<char> exact(text, text + len);
    if (xc_stp_vlist_check(exact.data(), len, XC_VLIST_INSTANCE_VLAN, in_map, nullptr) != XC_VLIST_OK) __builtin_trap();
    if (xc_stp_vlist_check(exact.data(), len, XC_VLIST_INSTANCE_ADD, in_map, nullptr) != XC_VLIST_OK) __builtin_trap();
    uint8_t part[512];
    std::memset(part, 0, sizeof part);
    if (list_parse_to_bitmap(text, part, 1, 4095, 1, accept_all) != 0) __builtin_trap();
    for (int b = 0; b < 512; ++b) r->map[b] |= part[b];
    ++r->parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    g_seed = data[0];
    const int len = int(size - 1);
    // Exactly the text's bytes: a read past them is an overflow.
    std::vector<char> text(data + 1, data + size);
    int vid = -1;
    const int r = xc_stp_vlist_check(text.data(), len, STP_VLIST_FORM, exists, &vid);
    if (r < XC_VLIST_OK || r > XC_VLIST_SINGLE_MISSING) __builtin_trap();
    if ((r == XC_VLIST_RANGE_MISSING || r == XC_VLIST_SINGLE_MISSING) && (vid < 0 || exists(vid))) __builtin_trap();

    std::memset(g_map, 0, sizeof g_map);
    for (size_t i = 1; i < size && i <= sizeof g_map; ++i) g_map[i - 1] = data[i];
    g_map[0] &= 0xFE;  // no VLAN 0
    rebuilt back{};
    const int parts = xc_stp_vlist_parts(g_map, take_part, &back);
    if (parts != back.parts || std::memcmp(back.map, g_map, sizeof g_map) != 0) __builtin_trap();
    return 0;
}
