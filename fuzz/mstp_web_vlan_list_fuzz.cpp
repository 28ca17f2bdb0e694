// The MSTP instance page's VLAN lists: the check of a posted list (any
// bytes, no terminator, any length) and the printer, whose chunks must
// give back exactly the VLANs of the bitmap.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "web/web_stp.h"

namespace {

// VLANs that exist: those whose id is a multiple of the seed (1 = all).
int g_step = 1;
bool exists(int vid) { return vid >= 1 && vid <= 4094 && vid % g_step == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    g_step = 1 + data[0] % 7;
    // The text on the heap at its exact length: a read past it is caught.
    std::vector<char> text(data + 1, data + size);
    const int rc = mstp_web_vlan_list_check_with(text.data(), text.size(), MSTP_WEB_VLIST_MAX, exists);
    if (rc != 0 && rc != MSTP_WEB_LIST_BAD) __builtin_trap();
    if (text.size() > MSTP_WEB_VLIST_MAX && std::memchr(text.data(), 0, text.size()) == nullptr && rc == 0)
        __builtin_trap();

    // The same bytes as a VLAN bitmap, printed chunk by chunk.
    uint8_t bitmap[512] = {};
    std::memcpy(bitmap, data, size < sizeof bitmap ? size : sizeof bitmap);
    std::string all;
    int pos = 1, chunks = 0;
    char out[MSTP_WEB_CHUNK_SIZE];
    while (pos < MSTP_WEB_LIST_END) {
        const int next = mstp_web_vlan_chunk(bitmap, pos, out);
        if (next <= pos || ++chunks > 4096) __builtin_trap();
        if (std::strlen(out) >= sizeof out) __builtin_trap();
        all += out;
        pos = next;
    }
    // Parse the printed list back: "a-b, " / "a, " items, "<BR>" between.
    uint8_t back[512] = {};
    const char* p = all.c_str();
    while (*p) {
        if (std::strncmp(p, "<BR>", 4) == 0) { p += 4; continue; }
        char* end = nullptr;
        long a = std::strtol(p, &end, 10), b = a;
        if (end == p) __builtin_trap();
        p = end;
        if (*p == '-') {
            b = std::strtol(p + 1, &end, 10);
            p = end;
        }
        if (a < 1 || b > 4094 || b < a) __builtin_trap();
        for (long v = a; v <= b; ++v) back[v / 8] |= uint8_t(1u << (v % 8));
        if (std::strncmp(p, ", ", 2) == 0) p += 2;
    }
    for (int v = 1; v <= 4094; ++v)
        if (((bitmap[v / 8] >> (v % 8)) & 1) != ((back[v / 8] >> (v % 8)) & 1)) __builtin_trap();
    return 0;
}
