// Frames as the management device and its DHCP client take them from the
// wire: the receive path's 802.1Q view, and a DHCP reply with the options
// the interface set-up reads from it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "netservices/dhcp_client.h"
#include "netservices/if_eth1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> frame(data, data + size);
    end_rx_view view{};
    if (end_rx_parse(frame, &view)) {
        if (frame.size() < (view.tagged ? 18u : 14u) || view.vid > 0x0FFF) std::abort();
    }
    // The client accepts replies to its own exchange: take xid and MAC from
    // the frame where a reply carries them.
    if (size >= 14 + 20 + 8 + 34) {
        const uint8_t* bootp = data + 14 + 20 + 8;
        const uint32_t xid = uint32_t(bootp[4]) << 24 | uint32_t(bootp[5]) << 16 | uint32_t(bootp[6]) << 8 | bootp[7];
        dhcp_reply reply{};
        if (dhcp_reply_parse(frame, xid, bootp + 28, &reply)) {
            for (uint8_t code : {DHCP_OPT_SUBNET_MASK, DHCP_OPT_ROUTER, DHCP_OPT_LEASE_TIME, DHCP_OPT_SERVER_ID}) {
                uint8_t value[255];
                int len = sizeof value;
                if (get_bootp_option(&reply.record, code, value, &len) && (len < 0 || len > 255)) std::abort();
            }
        }
    }
    return 0;
}
