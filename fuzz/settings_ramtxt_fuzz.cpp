// A settings text image restored from memory is outside input: validate and
// load it through the RAM-TXT medium with a few items of each kind.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/board_info.h"
#include "core/settings.h"

namespace {

uint8_t g_bin[24];
char g_text[33];

int ser_bin(int op, const serialize_access* acc) {
    if (op == SERIALIZE_OP_VERSION) return SERIALIZE_VERSION(1);
    if (op == SERIALIZE_OP_LOAD) return acc->get_bytes(g_bin, sizeof g_bin);
    return int(sizeof g_bin);
}

int ser_str(int op, const serialize_access* acc) {
    if (op == SERIALIZE_OP_VERSION) return SERIALIZE_VERSION(1);
    if (op == SERIALIZE_OP_LOAD) {
        const char* t = acc->get_string();
        if (!t) return -1;
        std::strncpy(g_text, t, sizeof g_text - 1);
        return 0;
    }
    return int(sizeof g_text - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = false;
    if (!registered) {
        board_info.board_name = "L2 SNMP Switch";
        serialize_register_binary("bin", 1, ser_bin, 0);
        serialize_register_string("str", 2, ser_str, 0);
        registered = true;
    }
    std::vector<char> buf(data, data + size);  // exact size, no terminator
    if (buf.empty()) return 0;
    settings_validate_memory(buf.data(), uint32_t(buf.size()));
    settings_restore_from_memory(buf.data(), uint32_t(buf.size()));
    return 0;
}
