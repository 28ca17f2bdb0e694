// A saved "rmon" item is outside input (NVRAM, a restored backup): the
// loader resets the tables and restores every record through the access
// interface. The input fills the item's image from its start (the rest
// zero), as the settings engine hands over exactly the item's size.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/rmon_fuzz.h"

namespace {
std::vector<uint8_t> g_image;
size_t g_at = 0;
const serialize_access kAccess = {
    nullptr,
    nullptr,
    [](void* buf, int n) {
        if (n < 0 || g_at + size_t(n) > g_image.size()) return -1;
        std::memcpy(buf, g_image.data() + g_at, size_t(n));
        g_at += size_t(n);
        return n;
    },
    [](const void*, int n) { return n; },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rmonfuzz::tables();
    const int n = rmon_serializer(SERIALIZE_OP_COUNT, &kAccess);
    g_image.assign(size_t(n), 0);
    if (size) std::memcpy(g_image.data(), data, size < g_image.size() ? size : g_image.size());
    g_at = 0;
    rmon_serializer(SERIALIZE_OP_LOAD, &kAccess);
    rmon_serializer(SERIALIZE_OP_SAVE, &kAccess);
    return 0;
}
