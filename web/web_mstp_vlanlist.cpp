// The instance page's VLAN lists: the check of a posted list before the
// engine sees it, and the printer of an instance's VLANs in chunks.
#include <cstdio>
#include <cstring>

#include "managers/vlanmgr.h"
#include "web/web_stp.h"

namespace {

// Numbers past the last VLAN id name no VLAN; keeping them at this value
// bounds both the arithmetic and the walk over a range.
constexpr int LIST_NUMBER_CAP = 4096;

struct list_cursor {
    const char* text;
    size_t len;
    size_t pos;
    bool at_end() const { return pos >= len; }
    char peek() const { return at_end() ? '\0' : text[pos]; }
    bool digit_at(size_t i) const { return i < len && text[i] >= '0' && text[i] <= '9'; }
    void skip_blanks() {
        while (!at_end() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    }
    // A run of digits (the caller has checked there is one).
    int number() {
        int v = 0;
        while (digit_at(pos)) {
            v = v * 10 + (text[pos++] - '0');
            if (v > LIST_NUMBER_CAP) v = LIST_NUMBER_CAP;
        }
        return v;
    }
};

bool vlans_exist(int first, int last, bool (*exists)(int)) {
    for (int v = first; v <= last; ++v)
        if (!exists(v)) return false;
    return true;
}

bool manager_has_vlan(int vid) { return vid >= 1 && vid < LIST_NUMBER_CAP && vyx_vlanmgr_exists(vid) != 0; }

}  // namespace

// Items are numbers or ranges "a-b" joined by ','; the characters on both
// sides of ',' and '-' are digits; blanks and tabs may stand elsewhere.
// Two numbers separated only by blanks count as the second one.
int mstp_web_vlan_list_check_with(const char* text, size_t len, size_t field_max, bool (*exists)(int)) {
    if (!text) return MSTP_WEB_LIST_BAD;
    const char* nul = static_cast<const char*>(std::memchr(text, '\0', len));
    if (nul) len = size_t(nul - text);
    if (len > field_max) return MSTP_WEB_LIST_BAD;
    list_cursor c{text, len, 0};
    c.skip_blanks();
    if (c.peek() == ',' || c.peek() == '-') return MSTP_WEB_LIST_BAD;
    while (!c.at_end()) {
        if (!c.digit_at(c.pos)) return MSTP_WEB_LIST_BAD;
        const int first = c.number();
        int last = first;
        if (c.peek() == '-') {
            if (!c.digit_at(c.pos + 1)) return MSTP_WEB_LIST_BAD;
            ++c.pos;
            last = c.number();
        }
        const size_t item_end = c.pos;
        c.skip_blanks();
        if (c.at_end() || c.peek() == ',') {
            // A ',' must touch digits on both sides.
            if (!c.at_end() && (c.pos != item_end || !c.digit_at(c.pos + 1))) return MSTP_WEB_LIST_BAD;
            if (!vlans_exist(first, last, exists)) return MSTP_WEB_LIST_BAD;
            if (!c.at_end()) ++c.pos;
            continue;
        }
        // Another number after blanks replaces this item unchecked.
        if (c.pos == item_end || !c.digit_at(c.pos)) return MSTP_WEB_LIST_BAD;
    }
    return 0;
}

int mstp_web_vlan_list_check(const char* text) {
    if (!text) return MSTP_WEB_LIST_BAD;
    return mstp_web_vlan_list_check_with(text, std::strlen(text), MSTP_WEB_VLIST_MAX, manager_has_vlan);
}

int mstp_web_vlan_chunk(const uint8_t bitmap[512], int pos, char* out) {
    constexpr int LAST = 4094;
    constexpr size_t BREAK_AFTER = 69;
    auto member = [&](int v) { return (bitmap[v / 8] >> (v % 8)) & 1; };
    size_t used = 0;
    out[0] = 0;
    auto append_run = [&](int a, int b, const char* sep) {
        const int n = a < b ? std::snprintf(out + used, MSTP_WEB_CHUNK_SIZE - used, "%d-%d%s", a, b, sep)
                            : std::snprintf(out + used, MSTP_WEB_CHUNK_SIZE - used, "%d%s", b, sep);
        if (n > 0) used += size_t(n);
        if (used >= MSTP_WEB_CHUNK_SIZE) used = MSTP_WEB_CHUNK_SIZE - 1;
    };
    if (pos < 1) pos = 1;
    int run = -1;
    for (int v = pos; v <= LAST; ++v) {
        if (member(v)) {
            if (run < 0) run = v;
            continue;
        }
        if (run < 0) continue;
        append_run(run, v - 1, ", ");
        run = -1;
        if (used > BREAK_AFTER) {
            // Invariant: a chunk is at most 69 + one run (<= 11) + "<BR>"
            // characters, well inside the buffer.
            std::memcpy(out + used, "<BR>", 5);
            return v + 1;
        }
    }
    if (run >= 0) append_run(run, LAST, "");
    return MSTP_WEB_LIST_END;
}
