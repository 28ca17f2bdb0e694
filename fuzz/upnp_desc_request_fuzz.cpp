// A request head as the description server on the web port reads it.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "netservices/upnp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A match is always a GET of the document's name, whatever the case.
    if (upnp_desc_request_match(std::span<const uint8_t>(data, size))) {
        const std::string_view head(reinterpret_cast<const char*>(data), size);
        const std::string_view name = UPNP_DESC_FILE;
        if (head.size() < 5 + name.size() || head.substr(0, 5) != "GET /" ||
            strncasecmp(head.data() + 5, name.data(), name.size()) != 0)
            std::abort();
    }
    return 0;
}
