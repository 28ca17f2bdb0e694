// The management interface's BOOTP/DHCP client (RFC 2131): one exchange
// (discover, offer, request, acknowledge) over the interface's packet
// socket, abortable from another thread, and the BOOTP record that both a
// lease and a static set-up hand to the interface set-up.
#pragma once
#include <cstdint>
#include <mutex>
#include <span>

#include "core/sal.h"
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
    DHCP_STATE_RENEWING = 5,
    DHCP_STATE_REBINDING = 6,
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

// Lets another thread end one run of the client (its exchanges and the
// waits between them). Each run has its own: once aborted it stays so.
struct dhcp_abort {
    dhcp_abort();
    ~dhcp_abort();
    dhcp_abort(const dhcp_abort&) = delete;
    dhcp_abort& operator=(const dhcp_abort&) = delete;
    std::mutex mu;
    plat_raw_socket* sock = nullptr;
    bool aborted = false;
    sal_sem_t wake;  // given by the abort, ends a wait
};
void dhcp_abort_request(dhcp_abort* a);
bool dhcp_aborted(dhcp_abort* a);
// Waits until firmware tick `until`: true then, false once aborted.
bool dhcp_abort_wait_until(dhcp_abort* a, uint64_t until);

// A held lease: the acknowledgement, the tick at which the acknowledged
// REQUEST was sent (the lease's times count from there), the server and
// the next hop towards it (the acknowledgement's sender).
struct dhcp_lease {
    bootp_record record;
    uint64_t start;
    uint32_t server;  // host order, 0 when unknown
    uint8_t server_mac[6];
};

// Lease times (RFC 2131 4.4.5) in firmware ticks from the lease's start:
// T1 and T2 from options 58 and 59 when both lie in order below the lease
// (T1 < T2 < lease; a missing one takes its default), else half and seven
// eighths of the lease. No lease-time option, or 0xffffffff, is a lease
// without end.
constexpr uint32_t DHCP_LEASE_INFINITE = 0xFFFFFFFF;
struct dhcp_timers {
    bool infinite;
    uint64_t t1, t2, end;  // ticks
};
dhcp_timers dhcp_lease_timers(const bootp_record* rec, uint64_t start);
// When a REQUEST unanswered at `now` is sent again: after half the time
// left until `limit` (T2 when renewing, the lease's end when rebinding),
// at least 60 s, but never later than `limit`.
constexpr uint32_t DHCP_RETRANSMIT_MIN_S = 60;
uint64_t dhcp_retransmit_at(uint64_t now, uint64_t limit);

// Runs one exchange on ifname for hardware address mac: true with the
// lease in rec, false when it failed, was aborted, or the interface has no
// packet socket (default mode). Offers of an address the interface cannot
// hold are passed over; an acknowledgement is taken only for the offered
// address and when usable (a lease time of 0 is not). A first router
// outside the lease's subnet is zeroed in rec: the lease is kept without a
// default route. `held`, when given, receives the whole lease.
bool do_dhcp(const char* ifname, const uint8_t mac[6], bootp_record* rec, uint8_t* state, dhcp_abort* abort,
             dhcp_lease* held = nullptr);

// One REQUEST for a held lease (ciaddr set, neither a requested address
// nor a server identifier): unicast to its server when renewing, broadcast
// when rebinding; waits for the answer until tick `until`. An
// acknowledgement is taken as do_dhcp takes one, for the held address.
enum dhcp_answer { DHCP_ANSWER_ACK, DHCP_ANSWER_NAK, DHCP_ANSWER_NONE, DHCP_ANSWER_ABORTED };
dhcp_answer dhcp_request_held(const char* ifname, const uint8_t mac[6], const dhcp_lease* held, bool unicast,
                              uint64_t until, dhcp_lease* got, dhcp_abort* abort);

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
    uint32_t ip_src;      // the sender's IP source address
    uint8_t src_mac[6];   // and its Ethernet source
    bootp_record record;
};
bool dhcp_reply_parse(std::span<const uint8_t> frame, uint32_t xid, const uint8_t mac[6], dhcp_reply* out);
