// The CSV export's field quoting with random messages and buffer sizes: the
// field read back (doubled quotes undone) is a prefix of the message, it
// fits its buffer, and no quote stands alone.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "web/web_logging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t room = data[0];  // 0 to 255 bytes, NUL included
    std::string message(reinterpret_cast<const char*>(data + 1), size - 1);
    message = message.c_str();
    std::vector<char> out(room + 1, '\x7f');  // one guard byte
    const size_t n = logcsv_quote(room ? out.data() : nullptr, room, message.c_str());
    if (out[room] != '\x7f') __builtin_trap();
    if (room == 0) {
        if (n != 0) __builtin_trap();
        return 0;
    }
    if (n >= room || out[n] != 0 || std::strlen(out.data()) != n) __builtin_trap();
    std::string back;
    for (size_t i = 0; i < n; ++i) {
        back += out[i];
        if (out[i] == '"') {
            if (i + 1 >= n || out[i + 1] != '"') __builtin_trap();  // a quote alone would end the field
            ++i;
        }
    }
    if (message.compare(0, back.size(), back) != 0) __builtin_trap();
    // Everything fits when there is room for it.
    size_t need = message.size() + 1;
    for (char c : message) need += c == '"';
    if (need <= room && back != message) __builtin_trap();
    return 0;
}
