// The link aggregation forms' fields: a posted form split into its pairs
// as the server does, then every value read as a trunk member list (with
// every per-trunk limit up to the reader's bound) and as the per-port flag
// string of the LAG forms.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "web/httpd.h"
#include "web/web_lag.h"
#include "web/web_vlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks the port count, the second the list's bound;
    // the rest is the form text.
    const int n = data[0] % 80;
    const int cap = data[1] % (WEB_TRUNK_LIST_MAX + 8);
    std::vector<char> text(reinterpret_cast<const char*>(data + 2), reinterpret_cast<const char*>(data + size));
    text.push_back(0);
    char* argv[2 * HTTP_FORM_PAIRS + 2] = {};
    const int pairs = httpd_form_split(text.data(), argv, HTTP_FORM_PAIRS);
    if (pairs < 0 || pairs > HTTP_FORM_PAIRS) __builtin_trap();
    for (int i = 0; i < pairs; ++i) {
        const char* value = argv[2 * i + 1];
        web_trunk_list list{};
        web_trunk_list_parse(value, cap, &list);
        if (list.count < 0 || list.count > cap || list.count > WEB_TRUNK_LIST_MAX) __builtin_trap();
        for (int k = 0; k < list.count; ++k)
            if (list.ports[k] == 0) __builtin_trap();
        // No more entries than the list has fields.
        int fields = 1;
        for (const char* p = value ? value : ""; *p; ++p) fields += *p == ',';
        if (value && list.count > fields) __builtin_trap();

        uint64_t flags = 0;
        const bool taken = web_lag_port_flags(value, n, &flags);
        const size_t len = value ? std::strlen(value) : 0;
        if (taken != (value && n >= 1 && n <= 64 && len == size_t(n))) __builtin_trap();
        for (int p = 0; p < 64; ++p)
            if ((flags >> p & 1) && (!taken || p >= n || value[p] != '1')) __builtin_trap();
        (void)web_form_int(value);
    }
    return 0;
}
