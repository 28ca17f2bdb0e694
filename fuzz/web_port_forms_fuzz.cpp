// The port pages' form fields: a posted form split into its pairs as the
// server does, then every value read as a speed option, a per-port flag
// text (ingress and egress ports of the mirroring form), a port number and
// that port's log name.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "web/httpd.h"
#include "web/web_ports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the port count, the rest is the form text.
    const int n = data[0] % 80;
    std::vector<char> text(reinterpret_cast<const char*>(data + 1), reinterpret_cast<const char*>(data + size));
    text.push_back(0);
    char* argv[2 * HTTP_FORM_PAIRS + 2] = {};
    const int pairs = httpd_form_split(text.data(), argv, HTTP_FORM_PAIRS);
    if (pairs < 0 || pairs > HTTP_FORM_PAIRS) __builtin_trap();
    for (int i = 0; i < pairs; ++i) {
        const char* value = argv[2 * i + 1];
        const web_speed_choice s = web_speed_option(value);
        if (s.advert & ~0x3fu) __builtin_trap();
        if (web_speed_option_of(s.speed, s.duplex) < 1 || web_speed_option_of(s.speed, s.duplex) > 5) __builtin_trap();
        web_port_mask m{};
        web_port_flags_text(value, n, &m);
        const size_t len = value ? std::strlen(value) : 0;
        for (int p = 1; p <= 64; ++p)
            if (web_mask_test(&m, p) && (p > n || size_t(p) > len || value[p - 1] != '1')) __builtin_trap();
        char name[12];
        web_port_log_name(web_form_int(value), n, name);
        if (std::strlen(name) >= sizeof name) __builtin_trap();
        (void)web_form_on(value);
    }
    return 0;
}
