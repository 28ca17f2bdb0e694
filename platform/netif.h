// The platform's TCP/IP stack as the management network sets it up:
// interface and route requests, a packet socket for the DHCP client, and the
// lab mode in which "eth1" is a TAP interface of a network namespace that
// the firmware owns.
//
// Every request is recorded (that record is what listing shows). In lab mode
// the requests for the TAP interface are also applied to the kernel with the
// interface ioctls; every other interface, and every interface in default
// mode, is a record only, so nothing of the host's is ever changed.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- Lab mode ----------------------------------------------------------------
// Enters network namespace `name` with the calling thread, creating it (as
// `ip netns add` does) when missing. Threads started afterwards by this
// thread live in it; sockets opened before stay where they were. false with
// the reason in `error`.
bool plat_netns_enter(const char* name, char* error, size_t size);
// Removes the namespace when this process created it; also runs at exit and
// on SIGINT, SIGTERM and SIGHUP once plat_netns_enter succeeded.
void plat_netns_release();
// Creates TAP interface `ifname` in the current namespace (IPv6 off) and
// wires it to the stack's device of that name: frames the device hands to
// the stack are written to the TAP, frames the kernel sends on the TAP are
// sent through the device. false with the reason in `error`.
bool plat_lab_tap_attach(const char* ifname, char* error, size_t size);
// Lab mode in one step: enters namespace `name` and attaches "eth1" as its
// TAP; on failure leaves (and removes) the namespace again. false with the
// reason in `error`.
bool plat_lab_mode_enter(const char* name, char* error, size_t size);
// The TAP's interface name, "" when not in lab mode.
const char* plat_lab_ifname();
// The address every listening socket binds, host order: any address in lab
// mode (the namespace is the switch's own), else the host's loopback, so a
// board in default mode is not reachable from the host's networks.
uint32_t plat_listen_addr();

// ---- Interface and route requests ------------------------------------------
// Addresses are IPv4 in host order. Each request answers 0 or -errno.
struct plat_if_entry {
    char name[16];
    uint32_t addr;
    uint32_t mask;
    uint32_t broadcast;
    int flags;  // PLAT_IFF_*
};
enum : int { PLAT_IFF_UP = 0x1, PLAT_IFF_RUNNING = 0x40 };
constexpr int PLAT_IF_MAX = 8;

// SIOCSIFADDR, SIOCSIFNETMASK and SIOCSIFBRDADDR.
int plat_if_addr_set(const char* ifname, uint32_t addr, uint32_t mask, uint32_t broadcast);
// SIOCSIFFLAGS: up and running set or cleared.
int plat_if_flags_set(const char* ifname, bool up);
// SIOCDIFADDR: -EADDRNOTAVAIL when the interface does not hold addr.
int plat_if_addr_delete(const char* ifname, uint32_t addr);
// SIOCSIFHWADDR.
int plat_if_hwaddr_set(const char* ifname, const uint8_t mac[6]);
// SIOCGIFCONF: the interfaces holding an IPv4 address, at most `max`;
// the count.
int plat_if_list(plat_if_entry* out, int max);
// SIOCADDRT: default route through gw.
int plat_route_default_add(uint32_t gw);
// Deletes every route that was added.
void plat_route_flush();
// The default gateway added last, 0 when none.
uint32_t plat_route_default_get();
// Forgets every record (tests: a fresh stack).
void plat_netif_reset();

// ---- Packet socket -----------------------------------------------------------
// A link-layer socket on one interface for a client that builds its own
// frames. Only the lab TAP has one: elsewhere open answers null.
struct plat_raw_socket;
plat_raw_socket* plat_raw_open(const char* ifname);
int plat_raw_send(plat_raw_socket* s, const uint8_t* frame, size_t len);  // 0 or -errno
// Waits for a frame until firmware tick `deadline`: its length, 0 at the
// deadline, -1 once aborted or on an error.
int plat_raw_recv(plat_raw_socket* s, uint8_t* buf, size_t size, uint64_t deadline);
// Makes every pending and later receive on s answer -1 (another thread).
void plat_raw_abort(plat_raw_socket* s);
void plat_raw_close(plat_raw_socket* s);
