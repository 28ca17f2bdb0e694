// Port and VLAN lists typed by users ("1,3-5,g1").
#include <cstdint>
#include <cstring>
#include <string>

#include "core/helpers.h"

namespace {
// The parser refuses to run without a validator; this one lets every item
// through so the text itself is what gets exercised.
int accept_all(int, int) { return 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    uint8_t bitmap[4096 / 8 + 1];
    std::memset(bitmap, 0, sizeof bitmap);
    list_parse_to_bitmap(text.c_str(), bitmap, 1, 4094, 0, accept_all);
    list_parse_to_bitmap(text.c_str(), bitmap, 0, 26, 1, accept_all);
    return 0;
}
