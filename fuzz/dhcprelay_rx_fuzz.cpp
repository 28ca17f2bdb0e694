// A frame as the DHCP relay's receive callback reads it from the CPU port:
// classified, and when the relay would relay it, made ready for its side
// and built into the relayed frame. The first byte picks whether the
// server is known.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "netservices/dhcprelay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    dhcprelay_view v{};
    const uint8_t own[6] = {0, 0x10, 0x18, 1, 2, 3};
    std::memcpy(v.own_mac, own, 6);
    v.own_ip = 0x0a000001;
    v.server_ip = 0x0a000002;
    v.server_known = data[0] & 1;
    v.mgmt_vid = 1;
    v.relay_vids[0] = 20;
    std::vector<uint8_t> frame(data + 1, data + size);
    static dhcprelay_frame_info info;
    dhcprelay_classify(frame, v, &info);
    std::span<uint8_t> options(info.msg + BOOTP_OPTIONS_AT, BOOTP_OPTIONS_LEN);
    uint8_t out[DHCPRELAY_FRAME_LEN];
    if (info.action == RELAY_TO_SERVER) {
        uint8_t agent[OPTION82_LEN];
        dhcprelay_option82(info.vid, 5, info.msg + BOOTP_CHADDR, agent);
        // The classification promised the room.
        if (!dhcp_option_add(options, 82, OPTION82_LEN, agent)) std::abort();
        dhcprelay_frame_build(v, DHCPRELAY_SERVER_SIDE, own, info.msg, out);
    }
    if (info.action == RELAY_TO_CLIENT) {
        if (!dhcp_option_remove(options, 82) || dhcp_option_find(options, 82) >= 0) std::abort();
        dhcprelay_frame_build(v, DHCPRELAY_CLIENT_SIDE, own, info.msg, out);
    }
    return 0;
}
