// The system group values that LLDP advertises (see the header).
#include "protocols/lldp/lldp_sysgroup.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/board_info.h"
#include "core/cursor.h"

namespace {

// The product's OID, a build setting (SWFW_SYSOBJECTID); its default is the
// documentation enterprise number of RFC 5612.
constexpr uint32_t kSysObjectId[SNMP_SYSOBJECTID_SUBIDS] = {SWFW_SYSOBJECTID};

// One byte longer than the cut length, so the longest text still has its terminator.
char g_sysdescr[SNMP_SYSDESCR_MAX + 1];
std::atomic<bool> g_sysdescr_set{false};

}  // namespace

void snmp_sysdescr_get(char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    // Until the first set the buffer is passed over and the board name answers.
    const char* text = g_sysdescr_set.load() ? g_sysdescr : board_info_name();
    const size_t n = strnlen(text, std::min(size - 1, SNMP_SYSDESCR_MAX));
    std::memcpy(out, text, n);
    out[n] = '\0';
}

void snmp_sysdescr_set(const char* text) {
    // A null text is stored as an empty one, which still replaces the board name.
    const size_t n = text ? strnlen(text, SNMP_SYSDESCR_MAX) : 0;
    std::memcpy(g_sysdescr, text ? text : "", n);
    g_sysdescr[n] = '\0';
    // Raised last, so the first text is complete before a reader turns to the buffer.
    g_sysdescr_set = true;
}

const uint32_t* snmp_sysobjectid_get(int* count) {
    if (count) *count = SNMP_SYSOBJECTID_SUBIDS;
    return kSysObjectId;
}

int snmp_oid_encode(const uint32_t* subids, int count, uint8_t* out, size_t size) {
    if (count < 2) return -1;
    frame_writer w(out, size);
    w.put_u8(uint8_t(subids[0] * 40 + subids[1]));
    // Base 128, high group first, with the top bit on all but the last byte: 300 becomes 0x82
    // 0x2C, and 0 still takes one byte.
    for (int i = 2; i < count; ++i) {
        uint8_t groups[5];
        int n = 0;
        uint32_t v = subids[i];
        do {
            groups[n++] = uint8_t(v & 0x7F);
            v >>= 7;
        } while (v);
        while (n-- > 0) w.put_u8(uint8_t(groups[n] | (n ? 0x80 : 0)));
    }
    return w.ok() ? int(w.position()) : -1;
}
