// DHCP option codes the client and the relay read and write (RFC 2132, RFC
// 3046), and the UDP ports of both ends.
#pragma once
#include <cstdint>

enum : uint8_t {
    DHCP_OPT_PAD = 0,
    DHCP_OPT_SUBNET_MASK = 1,
    DHCP_OPT_ROUTER = 3,
    DHCP_OPT_BROADCAST = 28,
    DHCP_OPT_REQUESTED_IP = 50,
    DHCP_OPT_LEASE_TIME = 51,
    DHCP_OPT_MESSAGE_TYPE = 53,
    DHCP_OPT_SERVER_ID = 54,
    DHCP_OPT_PARAM_LIST = 55,
    DHCP_OPT_RENEWAL_TIME = 58,
    DHCP_OPT_REBINDING_TIME = 59,
    DHCP_OPT_AGENT = 82,
    DHCP_OPT_END = 255,
};

constexpr uint16_t DHCP_PORT_SERVER = 67, DHCP_PORT_CLIENT = 68;
