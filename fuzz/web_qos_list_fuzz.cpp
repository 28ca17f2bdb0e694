// The posted lists of the QoS pages (802.1p queues, DSCP and precedence
// queues, port priorities): any bytes, any length, any number of values.
#include <cstdint>
#include <cstring>
#include <string>

#include "web/web_qos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks how many values the list may hold (0..128).
    const int max = data[0] % 129;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    int values[129];
    for (int& v : values) v = 0x5a5a5a5a;
    const int count = web_qos_list_parse(text.c_str(), values, max);
    // The slot past the list's end is never written.
    if (values[max] != 0x5a5a5a5a) __builtin_trap();
    // Oracle: the pieces between commas that are not empty.
    const size_t length = std::strlen(text.c_str());
    int pieces = 0;
    bool in_piece = false;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == ',') {
            in_piece = false;
        } else if (!in_piece) {
            in_piece = true;
            ++pieces;
        }
    }
    const bool fits = length < size_t(WEB_QOS_LIST_SIZE) && pieces <= max;
    if (fits ? count != pieces : count != -1) __builtin_trap();
    if (count >= 0)
        for (int i = count; i < max; ++i)
            if (values[i] != 0) __builtin_trap();
    return 0;
}
