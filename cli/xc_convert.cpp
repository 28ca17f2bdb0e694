// Port names and the typed argument converters: MAC address, IP address as
// text and as bytes, user-port lists. Every from_string reads only the
// `len` characters it is given.
#include <cstdio>
#include <cstring>

#include "cli/xc.h"
#include "core/board_info.h"
#include "core/sal.h"
#include "managers/uport_map.h"
#include "netservices/net_util.h"

namespace {

int port_count() { return board_info.uport_count; }

// The copy belongs to the caller, who releases it with xc_text_free; null when there is no memory.
char* copy_text(const char* text, const char* tag) {
    size_t n = std::strlen(text);
    auto* p = static_cast<char*>(sal_alloc(n + 1, tag));
    if (!p) return nullptr;
    std::memcpy(p, text, n + 1);
    return p;
}

// The text as a terminated copy of at most 15 characters; false when longer.
bool small_copy(const char* text, int len, char (&buf)[18], int max) {
    // The buffer takes 17 characters and the terminator, so max may be 17 at most (a MAC address;
    // IP texts pass 15). A negative len must be refused before the cast makes it huge.
    if (len < 0 || len > max) return false;
    std::memcpy(buf, text, size_t(len));
    buf[len] = 0;
    return true;
}

int ip_check(const char* text, int len, char (&buf)[18], uint32_t* addr) {
    if (len < 7 || len > 15 || !small_copy(text, len, buf, 15)) return XCMD_E_INVALID;
    return net_util_ipaddr_parse(buf, addr) < 0 ? XCMD_E_INVALID : 0;
}

}  // namespace

int xc_uport_from_string(const char* text) {
    if (!text) return 0;
    size_t n = std::strlen(text);
    int p = 0;
    if (n == 1) {
        if (text[0] < '0' || text[0] > '9') return 0;
        p = text[0] - '0';
    } else if (n == 2) {
        if (text[0] == 'g' && text[1] == '1') return port_count() - 1;
        if (text[0] == 'g' && text[1] == '2') return port_count();
        // The first digit starts at 1, so a padded "07" names no port.
        if (text[0] < '1' || text[0] > '4' || text[1] < '0' || text[1] > '9') return 0;
        p = (text[0] - '0') * 10 + (text[1] - '0');
    } else {
        return 0;
    }
    // The last two ports answer only to their g names. With 10 ports "8" gives 8, "9" gives 0 and
    // "g1" gives 9.
    return p >= 1 && p < port_count() - 1 ? p : 0;
}

int xc_uport_to_string(int uport, char* buffer) {
    int n = port_count();
    if (uport < 1 || uport > n) return -1;
    // The g names are tested before the digits, so that the result reads back through
    // xc_uport_from_string.
    if (uport == n - 1)
        std::strcpy(buffer, "g1");
    else if (uport == n)
        std::strcpy(buffer, "g2");
    else if (uport >= 10) {
        buffer[0] = char('0' + uport / 10 % 10);
        buffer[1] = char('0' + uport % 10);
        buffer[2] = 0;
    } else {
        buffer[0] = char('0' + uport);
        buffer[1] = 0;
    }
    return 1;
}

void xc_text_free(char* text, const void*) { sal_free(text); }

// Parses into a local first, so out is untouched on failure; a null out only checks the text.
int xc_macaddr_from_string(const char* text, int len, const void* node, void* out) {
    if (!text || !node) return XCMD_E_MISSING;
    char buf[18];
    if (len != 17 || !small_copy(text, len, buf, 17)) return XCMD_E_INVALID;
    uint8_t mac[6];
    if (net_util_macaddr_parse(buf, mac) < 0) return XCMD_E_INVALID;
    if (out) std::memcpy(out, mac, 6);
    return 0;
}

int xc_macaddr_to_string(const void* value, const void* node, char** out) {
    if (!node) return XCMD_E_MISSING;
    if (!value) return XCMD_E_TO_STRING;
    if (!out) return 0;
    auto m = static_cast<const uint8_t*>(value);
    char buf[18];
    // Six pairs and five colons are 17 characters, which with the terminator fill buf exactly.
    std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    *out = copy_text(buf, "xc_macaddr_to_string");
    return *out ? 0 : XCMD_E_MEMORY;
}

int xc_ipstr_from_string(const char* text, int len, const void* node, void* out) {
    if (!text || !node) return XCMD_E_MISSING;
    char buf[18];
    int r = ip_check(text, len, buf, nullptr);
    if (r) return r;
    // Copies the text as typed with its terminator: up to 16 bytes, which out must have room for.
    if (out) std::memcpy(out, buf, size_t(len) + 1);
    return 0;
}

int xc_ipstr_to_string(const void* value, const void* node, char** out) {
    if (!node) return XCMD_E_MISSING;
    if (!value) return XCMD_E_TO_STRING;
    auto v = static_cast<const char*>(value);
    char buf[18];
    // The stored text is checked again before it is shown. The length count stops at 16, so a
    // field without a terminator is not read past its end and is refused as too long.
    if (ip_check(v, int(strnlen(v, 16)), buf, nullptr)) return XCMD_E_TO_STRING;
    if (!out) return 0;
    *out = copy_text(buf, "xc_ipstr_to_string");
    return *out ? 0 : XCMD_E_MEMORY;
}

int xc_ipaddr_from_string(const char* text, int len, const void* node, void* out) {
    if (!text || !node) return XCMD_E_MISSING;
    char buf[18];
    uint32_t a = 0;
    int r = ip_check(text, len, buf, &a);
    if (r) return r;
    if (out) {
        // Host order from the parser; the first number goes first.
        auto o = static_cast<uint8_t*>(out);
        o[0] = uint8_t(a >> 24);
        o[1] = uint8_t(a >> 16);
        o[2] = uint8_t(a >> 8);
        o[3] = uint8_t(a);
    }
    return 0;
}

int xc_ipaddr_to_string(const void* value, const void* node, char** out) {
    if (!node) return XCMD_E_MISSING;
    if (!value) return XCMD_E_TO_STRING;
    if (!out) return 0;
    auto b = static_cast<const uint8_t*>(value);
    auto* p = static_cast<char*>(sal_alloc(16, "xc_ipaddr_to_string"));
    if (!p) return XCMD_E_MEMORY;
    std::snprintf(p, 16, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    *out = p;
    return 0;
}

// Reads items separated by commas, each a port or an ascending range. With 10 ports "1-3,g1" gives
// 1, 2, 3 and 9. Ports gather in tmp and reach out only when the whole text is valid; an empty
// text gives an empty list.
int xc_uportlist_from_string(const char* text, int len, const void* node, void* out) {
    if (!text || !node) return XCMD_E_MISSING;
    const int n = port_count();
    held_upbmp tmp(n);
    if (!tmp.b.bits) return XCMD_E_MEMORY;
    int i = 0;
    // The first port of an open range; 0 means none, as ports count from 1.
    int range_start = 0;
    bool gig = false;
    // Reads a terminator at and beyond len, so the scans below stop there even when the text goes
    // on.
    auto at = [&](int k) { return k < len ? text[k] : '\0'; };
    for (;;) {
        while (at(i) == ' ') ++i;
        if (i >= len) break;
        if (at(i) == 'g') {
            gig = true;
            ++i;
            continue;
        }
        // An unsigned decimal read: white space and one sign first.
        int k = i;
        while (at(k) == ' ' || at(k) == '\t') ++k;
        bool neg = false;
        if (at(k) == '+' || at(k) == '-') neg = at(k++) == '-';
        int digits = 0;
        uint64_t v = 0;
        while (at(k) >= '0' && at(k) <= '9') {
            // Stops growing once it reaches a million: no overflow however many digits follow, and
            // still far too large for a port. The remaining digits are consumed all the same.
            if (v < 1000000) v = v * 10 + uint64_t(at(k) - '0');
            ++k;
            ++digits;
        }
        if (digits == 0) return XCMD_E_INVALID;
        // A negative number becomes one that both range checks below refuse.
        if (neg && v != 0) v = UINT64_MAX;
        int port;
        // The g counts for one number only. With 10 ports "g1-g2" is 9 to 10, while "g1-2" is 9 to
        // 2 and is refused.
        if (gig) {
            if (v != 1 && v != 2) return XCMD_E_INVALID;
            port = n - 2 + int(v);
            gig = false;
        } else {
            // The test of n comes before the cast, which would turn a negative n - 2 into a huge
            // limit.
            if (v == 0 || n < 3 || v > uint64_t(n - 2)) return XCMD_E_INVALID;
            port = int(v);
        }
        if (k > len) return XCMD_E_NOT_APPLICABLE;
        i = k;
        while (at(i) == ' ') ++i;
        if (i >= len || at(i) == ',') {
            if (range_start) {
                // A range of one port such as "3-3" passes; a descending one does not.
                if (port < range_start) return XCMD_E_INVALID;
                for (int p = range_start; p <= port; ++p) upbmp_add(&tmp.b, p);
                range_start = 0;
            } else {
                upbmp_add(&tmp.b, port);
            }
            if (i < len) ++i;
        } else if (at(i) == '-' && !range_start) {
            range_start = port;
            ++i;
        } else {
            return XCMD_E_INVALID;
        }
    }
    // The text ended after a dash, as in "1-".
    if (range_start) return XCMD_E_INVALID;
    if (!out) return 0;
    auto* rec = static_cast<upbmp*>(sal_alloc(sizeof(upbmp), "xc_uportlist_from_string"));
    if (!rec) return XCMD_E_MEMORY;
    *rec = {};
    // On success out receives a pointer to the record, which the caller releases with
    // xc_uportlist_free.
    if (upbmp_dup(rec, &tmp.b, n) != 0) {
        sal_free(rec);
        return XCMD_E_MEMORY;
    }
    *static_cast<upbmp**>(out) = rec;
    return 0;
}

void xc_uportlist_free(void* value, const void*) {
    auto* rec = static_cast<upbmp*>(value);
    if (!rec) return;
    // The record's contents go first, while the record that leads to them still exists.
    upbmp_free(rec);
    sal_free(rec);
}

// Writes runs of neighbouring ports as ranges. Ports 1, 2, 3 and 9 of 10 give "1-3,g1": port 2
// adds the dash, port 3 nothing, and port 9 first closes the run with "3". An empty set gives an
// empty text.
int xc_uportlist_to_string(const void* value, const void* node, char** out) {
    if (!node) return XCMD_E_MISSING;
    auto rec = static_cast<const upbmp*>(value);
    if (!rec || !rec->bits) return XCMD_E_TO_STRING;
    if (!out) return 0;
    char buf[512];
    size_t o = 0;
    auto put = [&](const char* s) {
        size_t l = std::strlen(s);
        // Strictly less, so a byte is always left for the terminator.
        if (o + l < sizeof buf) {
            std::memcpy(buf + o, s, l);
            o += l;
        }
    };
    int prev = 0;
    bool run = false;
    char name[8];
    for (int p = 1; p <= port_count(); ++p) {
        if (!upbmp_test(rec, p)) continue;
        xc_uport_to_string(p, name);
        if (prev == 0) {
            put(name);
        } else if (p == prev + 1) {
            if (!run) put("-");
            run = true;
        } else {
            if (run) {
                char pn[8];
                xc_uport_to_string(prev, pn);
                put(pn);
            }
            run = false;
            put(",");
            put(name);
        }
        prev = p;
    }
    // A run that reaches the last listed port has had no later port to close it.
    if (run) {
        xc_uport_to_string(prev, name);
        put(name);
    }
    buf[o] = 0;
    *out = copy_text(buf, "xc_ipstr_to_string");
    return *out ? 0 : XCMD_E_MEMORY;
}

// The third entry releases a converted value. It is null where the value is written straight into
// the caller's memory; only the port list allocates one.
const xcmd_converter xc_conv_macaddr = {xc_macaddr_from_string, xc_macaddr_to_string, nullptr, xc_text_free};
const xcmd_converter xc_conv_ipstr = {xc_ipstr_from_string, xc_ipstr_to_string, nullptr, xc_text_free};
const xcmd_converter xc_conv_ipaddr = {xc_ipaddr_from_string, xc_ipaddr_to_string, nullptr, xc_text_free};
const xcmd_converter xc_conv_uportlist = {xc_uportlist_from_string, xc_uportlist_to_string, xc_uportlist_free,
                                          xc_text_free};
