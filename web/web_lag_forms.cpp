// Reading of the link aggregation forms' fields: trunk member lists and
// the per-port flag strings of the LAG member form.
#include <cstring>

#include "web/web_lag.h"
#include "web/web_vlan.h"

void web_trunk_list_parse(const char* text, int cap, web_trunk_list* out) {
    out->count = 0;
    if (cap > WEB_TRUNK_LIST_MAX) cap = WEB_TRUNK_LIST_MAX;
    if (!text) return;
    // Invariant: `p` is the start of a field, inside the text.
    const char* p = text;
    while (out->count < cap) {
        const char* comma = std::strchr(p, ',');
        const char* from = p;
        while (from != comma && (*from == ' ' || *from == '\t')) ++from;
        const size_t length = comma ? size_t(comma - from) : std::strlen(from);
        // A field is read on a bounded copy (its blanks skipped): a number
        // longer than the copy is clamped by web_form_int all the same.
        char field[24];
        const size_t kept = length < sizeof field - 1 ? length : sizeof field - 1;
        std::memcpy(field, from, kept);
        field[kept] = 0;
        const int32_t v = web_form_int(field);
        if (v != 0) out->ports[out->count++] = v;
        if (!comma) break;
        p = comma + 1;
    }
}

bool web_lag_port_flags(const char* text, int n, uint64_t* out) {
    *out = 0;
    if (!text || n < 1 || n > 64) return false;
    // strnlen: a value is never read beyond n + 1 characters.
    if (strnlen(text, size_t(n) + 1) != size_t(n)) return false;
    for (int i = 0; i < n; ++i)
        if (text[i] == '1') *out |= uint64_t(1) << i;
    return true;
}
