// DHCP relay: client messages from the relay VLANs go to one DHCP server in
// the management VLAN with relay agent information (option 82) naming the
// client's VLAN and port; the server's replies go back to that VLAN and port
// without it. Frames are taken from the switch's CPU port and built whole.
#pragma once
#include <cstdint>
#include <span>

#include "netservices/dhcp_options.h"
#include "switchapi/pkt.h"

constexpr int DHCPRELAY_VLANS = 8;
constexpr int BOOTP_LEN = 548;             // the message as relayed
constexpr int BOOTP_CHADDR = 28;          // the client's hardware address
constexpr int BOOTP_OPTIONS_AT = 240;      // after the magic cookie
constexpr int BOOTP_OPTIONS_LEN = BOOTP_LEN - BOOTP_OPTIONS_AT;  // 308
constexpr int DHCPRELAY_FRAME_LEN = 590;   // Ethernet, IPv4, UDP, message
constexpr int DHCPRELAY_ARP_LEN = 42;
constexpr int OPTION82_LEN = 18;
constexpr int OPTION82_ROOM = 2 + OPTION82_LEN + 1;  // code, length, value, new end
constexpr uint8_t DHCPRELAY_HOPS_MAX = 16;

enum : int { DHCPRELAY_SERVER_SIDE = 1, DHCPRELAY_CLIENT_SIDE = 2 };

// ---- options area (308 bytes). Walks stop at the end option and never
// leave the area.
// Offset of the value of the first option `code`, its length in *len; -1.
int dhcp_option_find(std::span<const uint8_t> options, uint8_t code, int* len = nullptr);
// Writes code, length, value and a new end option where the end option
// was; false when there is no end option or no room.
bool dhcp_option_add(std::span<uint8_t> options, uint8_t code, uint8_t length, const uint8_t* value);
// Cuts the first option `code` and everything after it off (an end option
// in its place); false when there is none.
bool dhcp_option_remove(std::span<uint8_t> options, uint8_t code);

// ---- frames
// What the relay knows when it looks at a frame.
struct dhcprelay_view {
    uint8_t own_mac[6];
    uint32_t own_ip;      // host order
    uint32_t server_ip;
    bool server_known;
    uint8_t relay_mac[6]; // the switch's own DHCP client
    uint16_t mgmt_vid;
    uint16_t relay_vids[DHCPRELAY_VLANS];
};

enum dhcprelay_action : int {
    RELAY_PASS,        // not the relay's: the next receiver may take it
    RELAY_SERVER_ARP,  // the server's ARP reply: learn its MAC
    RELAY_TO_SERVER,
    RELAY_TO_CLIENT,
    RELAY_DROP,        // the relay's, but not relayed
};

// A received frame as the relay reads it.
struct dhcprelay_frame_info {
    dhcprelay_action action;
    uint16_t vid;                 // of the 802.1Q tag
    uint8_t src_mac[6];           // the frame's source address
    uint8_t server_mac[6];        // RELAY_SERVER_ARP
    uint8_t msg[BOOTP_LEN];       // the message, zero after its end option
    uint8_t msg_type;
    bool relayed;                 // RELAY_TO_SERVER: another relay's (giaddr set), relayed as it is
    uint16_t client_vid;          // RELAY_TO_CLIENT: from its option 82
    uint8_t client_uport;
};
// Classifies a received frame (it carries the 802.1Q tag the CPU port adds;
// an untagged frame is passed on).
void dhcprelay_classify(std::span<const uint8_t> frame, const dhcprelay_view& view, dhcprelay_frame_info* out);

// Option 82's value for a client: circuit ID (VLAN, module 1, user port)
// and remote ID (the client's MAC).
void dhcprelay_option82(uint16_t vid, int uport, const uint8_t* mac, uint8_t value[OPTION82_LEN]);
// Builds the 590-byte frame of a message made ready for one side (option 82
// added or removed): giaddr = own address unless another relay's is there,
// hops + 1 towards the server.
void dhcprelay_frame_build(const dhcprelay_view& view, int side, const uint8_t* server_mac,
                           const uint8_t msg[BOOTP_LEN], uint8_t frame[DHCPRELAY_FRAME_LEN]);
// The ARP request for the server's MAC.
void dhcprelay_arp_build(const dhcprelay_view& view, uint8_t frame[DHCPRELAY_ARP_LEN]);

// ---- the relay
void dhcprelay_init();
void dhcprelay_exit();
// Switches the relay's settings off: the relay VLANs leave the CPU port,
// which keeps the management VLAN; no relay VLAN, server "0.0.0.0".
void dhcprelay_settings_off();
// Refreshes the own MAC, address and mask from the management interface and
// writes the address text (16 bytes).
void dhcprelay_own_addr_get(char* address_text);
int dhcprelay_rx(int unit, bcm_pkt_t* pkt, void* cookie);

// The relay's port sets follow the spanning tree and the trunks: the
// link-layer protocols' port-set helpers (IGMP snooping's) do that, and the
// application hands them over at start-up, since they live in a layer
// above this one. Until they are given the relay sends nothing.
struct upbmp;
struct dhcprelay_portset_ops {
    void (*drop_blocked_ports)(upbmp* bitmap);
    void (*trunk_reduce)(int ingress_uport, upbmp* bitmap, upbmp* untagged);
};
void dhcprelay_portset_ops_set(const dhcprelay_portset_ops* ops);
// Sends a built frame to the server side or to one client's VLAN and user
// port. On the server side `client_uport` is the server's port, to which
// alone a unicast goes; 0 sends to every port of the management VLAN (the
// ARP request for the server).
void dhcprelay_tx(int side, const uint8_t* frame, int length, uint16_t client_vid, int client_uport);
