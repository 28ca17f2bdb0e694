// A saved "rmon" item is outside input (NVRAM, a restored backup): its text
// is checked and decoded, then the loader resets the tables and restores
// every record through the access interface. Half of the runs hand the
// input over as hexadecimal, so the decoder's checks pass and the record
// reader gets the bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/rmon_fuzz.h"

namespace {
std::string g_text;
const serialize_access kAccess = {
    [] { return g_text.c_str(); },
    [](const char* t) { return int(std::strlen(t)) + 1; },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rmonfuzz::tables();
    if (size == 0) return 0;
    static const char kDigits[] = "0123456789abcdef";
    g_text.clear();
    if (data[0] & 1) {
        for (size_t i = 1; i < size; ++i) {
            g_text += kDigits[data[i] >> 4];
            g_text += kDigits[data[i] & 0xf];
        }
    } else {
        g_text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        g_text = g_text.c_str();  // a stored text ends at its first NUL
    }
    rmon_serializer(SERIALIZE_OP_LOAD, &kAccess);
    rmon_serializer(SERIALIZE_OP_SAVE, &kAccess);
    return 0;
}
