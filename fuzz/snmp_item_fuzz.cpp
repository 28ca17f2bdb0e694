// The "snmp" settings item as NVRAM or a restored image hands it back: the
// loader takes counts, lengths and texts from the bytes, rebuilds the
// tables and pushes them into the agent, whose thread runs here. Then the
// tables are saved again: every record must read back bounded by its field.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/board_info.h"
#include "core/settings.h"
#include "platform/board.h"
#include "snmp/snmp.h"
#include "snmp/snmp_agent.h"

namespace {

std::vector<uint8_t> g_in, g_out;
size_t g_at = 0;

const serialize_access kAccess = {
    nullptr,
    nullptr,
    [](void* buf, int n) {
        if (n < 0 || g_at + size_t(n) > g_in.size()) return -1;
        std::memcpy(buf, g_in.data() + g_at, size_t(n));
        g_at += size_t(n);
        return n;
    },
    [](const void* buf, int n) {
        const auto* p = static_cast<const uint8_t*>(buf);
        g_out.insert(g_out.end(), p, p + n);
        return n;
    },
    nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        board_info.board_name = "L2 SNMP Switch";
        board_info.uport_count = 26;
        plat_set_port_offset(40000);
        snmpagent_start();
        return true;
    }();
    (void)started;
    // The item is always its full size: shorter inputs are padded, so the
    // fields themselves are what varies.
    const size_t item = size_t(board_info.uport_count) + 3056;
    g_in.assign(data, data + std::min(size, item));
    g_in.resize(item, 0);
    g_at = 0;
    snmp_serializer(SERIALIZE_OP_LOAD, &kAccess);
    snmpagent_sync();
    for (int i = 0; i < SNMPMGR_ROWS; ++i) {
        snmpmgr_user_entry u;
        snmpmgr_trap_entry t;
        if (snmpmgr_user_get(i, &u) != 0 || snmpmgr_trap_get(i, &t) != 0) std::abort();
        if (strnlen(u.name, sizeof u.name) >= sizeof u.name || strnlen(u.phrase, sizeof u.phrase) >= sizeof u.phrase ||
            strnlen(t.community, sizeof t.community) >= sizeof t.community || u.engineid_len > sizeof u.engineid)
            std::abort();
    }
    g_out.clear();
    if (snmp_serializer(SERIALIZE_OP_SAVE, &kAccess) != int(item) || g_out.size() != item) std::abort();
    return 0;
}
