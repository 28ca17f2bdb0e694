// The management interface's BOOTP/DHCP client (RFC 2131): one exchange
// (discover, offer, request, acknowledge) over the interface's packet
// socket, abortable from another thread, and the BOOTP record that both a
// lease and a static set-up hand to the interface set-up.
#pragma once
#include <cstdint>
#include <mutex>
#include <span>

#include "netservices/dhcp_options.h"
#include "platform/netif.h"

// What the interface set-up reads: the address, and options in the BOOTP
// options layout (magic cookie first).
constexpr int BOOTP_OPTIONS_SIZE = 312;
struct bootp_record {
    uint32_t yiaddr;  // the address for the interface (host order)
    uint8_t options[BOOTP_OPTIONS_SIZE];
};

enum : uint8_t { DHCPDISCOVER = 1, DHCPOFFER = 2, DHCPREQUEST = 3, DHCPACK = 5, DHCPNAK = 6 };

// The client's state byte of one exchange.
enum : uint8_t {
    DHCP_STATE_RELEASE = 0,
    DHCP_STATE_INIT = 1,
    DHCP_STATE_SELECTING = 2,
    DHCP_STATE_REQUESTING = 3,
    DHCP_STATE_BOUND = 4,
    DHCP_STATE_FAILED = 12,
};

// A static configuration as a record; false when an address does not parse.
bool build_bootp_record(bootp_record* rec, const char* addr, const char* mask, const char* broadcast,
                        const char* gateway, const char* server);
// Copies option `code`'s value (at most *len bytes; *len becomes the
// value's length): true when the record holds it.
bool get_bootp_option(const bootp_record* rec, uint8_t code, uint8_t* buf, int* len);
// Prints the record on the console.
void show_bootp(const char* ifname, const bootp_record* rec);

// Lets another thread end a running exchange.
struct dhcp_abort {
    std::mutex mu;
    plat_raw_socket* sock = nullptr;
    bool aborted = false;
};
void dhcp_abort_request(dhcp_abort* a);
void dhcp_abort_reset(dhcp_abort* a);

// Runs one exchange on ifname for hardware address mac: true with the
// lease in rec, false when it failed, was aborted, or the interface has no
// packet socket (default mode). Offers of an address the interface cannot
// hold are passed over; an acknowledgement is taken only for the offered
// address and when usable. A first router outside the lease's subnet is
// zeroed in rec: the lease is kept without a default route.
bool do_dhcp(const char* ifname, const uint8_t mac[6], bootp_record* rec, uint8_t* state, dhcp_abort* abort);
// Renews a held lease in place (RFC 2131 RENEWING): true with the new lease
// in rec, for the same address, checked as do_dhcp checks it; false on a
// NAK, no answer or an abort. The interface keeps its address throughout.
bool dhcp_renew(const char* ifname, const uint8_t mac[6], const bootp_record* lease, bootp_record* rec,
                dhcp_abort* abort);

// The mask a lease gives: option 1, 255.255.255.0 when absent, 0 when
// malformed.
constexpr uint32_t DHCP_DEFAULT_MASK = 0xFFFFFF00;
uint32_t dhcp_lease_mask(const bootp_record* rec);
// Whether addr can be a host's address in a subnet of mask: not in 0/8,
// 127/8 or 224/4 and above, the mask contiguous and neither /0, /31 nor
// /32, and addr neither the subnet's network nor its broadcast address.
bool dhcp_address_usable(uint32_t addr, uint32_t mask);
bool dhcp_lease_usable(const bootp_record* rec);
// Whether a router is a usable host of the subnet of addr and mask, and
// not addr itself.
bool dhcp_router_usable(uint32_t router, uint32_t addr, uint32_t mask);

// One received frame as a reply to exchange xid of mac: true with its
// message type, your-address and options (the fuzz target reaches it).
struct dhcp_reply {
    uint8_t type;
    uint32_t yiaddr;
    bootp_record record;
};
bool dhcp_reply_parse(std::span<const uint8_t> frame, uint32_t xid, const uint8_t mac[6], dhcp_reply* out);
