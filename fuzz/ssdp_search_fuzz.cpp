// One datagram as the SSDP responder reads it on port 1900: the first byte
// says whether it came to the group or to the device, the rest is the
// M-SEARCH. What it finds stays within the device's types and MX bound.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "netservices/upnp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view datagram(reinterpret_cast<const char*>(data + 1), size - 1);
    int mx = -1;
    const unsigned rows = upnp_search_match(datagram, (data[0] & 1) != 0, &mx);
    if (rows >= (1u << UPNP_NT_COUNT)) std::abort();
    if (rows && (mx < 0 || mx > UPNP_MX_MAX)) std::abort();
    if (!rows && mx != -1) std::abort();
    return 0;
}
