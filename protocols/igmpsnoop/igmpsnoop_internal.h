// The IGMP snooping engine's shared state and the operations its files call
// on each other. Everything here is guarded by the lock "IGMP_SNOOP"
// (igmp_lock), held by every entry point that reads or changes it.
#pragma once
#include <cstdint>

#include "core/log.h"
#include "managers/mgr_lock.h"
#include "managers/trunkmgr.h"
#include "protocols/framework/timerapi.h"
#include "protocols/igmpsnoop/igmpsnoop.h"

constexpr uint32_t LOG_IGMPSNOOP = LOG_MODULE_IGMPSNOOP;

constexpr int IGMP_GROUPS = 128;
constexpr int IGMP_VLAN_SLOTS = 256;
constexpr int IGMP_LEAVES = 64;
constexpr uint8_t IGMP_LEAVE_END = 64;
constexpr uint16_t IGMP_ROUTER_AGE = 125;  // seconds between router-port aging passes
constexpr int IGMP_FRAME_LEN = 42;         // built bytes
constexpr int IGMP_TX_LEN = 60;            // sent bytes: the built ones and zero padding

// IGMP message types.
enum : uint8_t { IGMP_QUERY = 0x11, IGMP_V1_REPORT = 0x12, IGMP_V2_REPORT = 0x16, IGMP_LEAVE = 0x17 };
// Destinations of igmpsnoop_frame_tx besides a user port 1..N.
enum : int { IGMP_TX_ROUTERS = -2, IGMP_TX_MEMBERS = -1 };

// Group addresses are held as host-order numbers, first octet in the top
// byte. Its top bit marks an entry in use (every 224.0.0.0/4 address has it;
// a free entry is all zero); the next bit marks the entry that owns the chip
// entry of its MAC and VLAN. Addresses compare without the owner bit.
constexpr uint32_t IGMP_IN_USE = 0x80000000u;
constexpr uint32_t IGMP_OWNER = 0x40000000u;
constexpr uint32_t IGMP_OUT_BITS = 0xE0000000u;  // ORed into an address that leaves the table
constexpr uint32_t IGMP_MAC_KEY = 0x007FFFFFu;   // the bits that map into 01-00-5E-xx-xx-xx

// One group. Invariant: memberPorts and reportPorts hold bits exactly while
// the engine is on; among the in-use entries sharing a MAC key and VLAN
// exactly one has the owner bit.
struct igmp_group {
    uint32_t group;
    uint16_t vid;
    upbmp reportPorts;
    upbmp memberPorts;
};
// One snooping VLAN slot (vid 0: free). Its sets, once allocated, are kept
// for the life of the image.
struct igmp_vlan_slot {
    uint16_t vid;
    upbmp queryPorts;
    upbmp dynRouterPorts;
};
// One pending leave (group 0 and next IGMP_LEAVE_END: free).
struct igmp_leave {
    uint32_t group;  // as received, without flags
    uint16_t vid;
    uint8_t port;
    uint16_t countdown;
    uint8_t next;
};

struct igmp_state {
    // Parameters.
    uint8_t enabled = 0;
    uint8_t robustness = 2;
    uint16_t query_interval = 125;
    uint8_t query_response = 10;
    uint8_t lmq_interval = 1;
    uint8_t lmq_count = 2;
    uint8_t proxy = 0;
    uint16_t querier = 0;
    // Countdowns (seconds) and flags.
    uint16_t queryTimer = 125;
    uint16_t otherQuerierTimer = 130;
    uint32_t querierActive = 0;
    uint32_t proxyReportPending = 0;
    uint32_t proxyForwardNext = 0;
    uint16_t gmiTimer = 0;
    uint16_t routerAgeTimer = 0;
    uint8_t leaveHead = IGMP_LEAVE_END;
    // Tables.
    igmp_group groups[IGMP_GROUPS]{};
    igmp_vlan_slot vlans[IGMP_VLAN_SLOTS]{};
    upbmp routerPorts{};
    upbmp summary_bmp{};
    igmp_leave leaves[IGMP_LEAVES]{};
    // What a built frame carries.
    uint8_t src_mac[6]{};
    uint32_t src_ip = 0;  // host order
    uint8_t* frame = nullptr;  // IGMP_TX_LEN bytes of DMA memory, made on first use
    uint8_t mac[6] = {0x01, 0x00, 0x5E, 0, 0, 0};
    // The two one-second timers while the engine is on.
    TimerApiRec* tick_timer = nullptr;
    TimerApiRec* proxy_timer = nullptr;
};

extern igmp_state igmp;
extern mgr_lock igmp_lock_;

// The engine's lock for one scope.
struct igmp_guard {
    mgr_lock::guard g{igmp_lock_};
};

int igmp_nports();  // N, the board's user-port count
inline bool igmp_in_use(int i) { return (igmp.groups[i].group & IGMP_IN_USE) != 0; }
inline bool igmp_is_owner(int i) { return (igmp.groups[i].group & IGMP_OWNER) != 0; }
inline uint32_t igmp_key(uint32_t group) { return group & IGMP_MAC_KEY; }
// In use, and sharing the chip entry (MAC key and VLAN) of entry i.
bool igmp_shares_entry(int i, int j);
// The first snooping VLAN slot holding vid, or -1.
int igmp_vlan_slot_find(uint16_t vid);
// The first free snooping VLAN slot, or -1.
int igmp_vlan_slot_find_free();
// The dynamic router ports of vid's first slot, or null.
const upbmp* igmp_dyn_routers(uint16_t vid);
// Adds src's bits to dst (up to the smaller size).
void igmp_bmp_add(upbmp* dst, const upbmp* src);
bool igmp_bmp_has_any(const upbmp* a, const upbmp* b);

// Group database (igmpsnoop_db.cpp).
int igmpDB_group_find(uint16_t vid, uint32_t group);
int igmpDB_group_join(uint16_t vid, uint32_t group, const upbmp* ports);
int igmpDB_leave_start(uint16_t vid, uint32_t group, const upbmp* ports);
int igmpDB_leave_cancel(uint16_t vid, uint32_t group, const upbmp* ports);
int igmpDB_leave_restart(uint16_t vid, uint32_t group);
int igmpsnoop_router_port_learn(int port, uint16_t vid);
void igmpDB_group_remove(uint8_t i);
void igmpDB_group_zero(int i);
void igmpDB_ports_move(int i, int j);
// Entry i takes over entry j (address, VLAN, ports) as the owner of their
// chip entry; j becomes free.
void igmpDB_group_take_over(int i, int j);
void igmpDB_leave_unlink(uint8_t index, uint8_t prev);
void igmpDB_trunk_update(const upbmp* add_ports, int add, const upbmp* old_ports, int remove);

// Frames (igmpsnoop_frame.cpp).
// The receive path after the port mapping: a frame of len bytes in DMA
// memory (forwarding sends from it) that came in on user port ingress;
// 1 not taken, 2 handled.
int igmpsnoop_rx_frame(uint8_t* data, int len, int ingress);
void igmpsnoop_frame_init();
void igmpsnoop_src_addr_load();
void igmpsnoop_group_mac(uint32_t group);
void igmpsnoop_frame_build(const uint8_t dst_mac[6], uint32_t dst_ip, uint8_t type, uint8_t max_resp, uint32_t group);
void igmpsnoop_frame_tx(int destination);
// Builds and sends the querier's General Query to every VLAN's members.
void igmpsnoop_query_send();
// Builds a Leave Group or a report of type for a group of the table and
// sends it to the router ports.
void igmpsnoop_group_frame_send(uint32_t group, uint8_t type);

// Timers (igmpsnoop_timer.cpp).
int igmpsnoop_timer_add();
int igmpsnoop_timer_remove();
void igmpsnoop_tick(void* arg, TimerApiRec* timer);
void igmpsnoop_proxy_timer(void* arg, TimerApiRec* timer);
void igmpsnoop_router_port_age();
void igmpsnoop_membership_age();

// Chip programming and trunks (igmpsnoop_hw.cpp).
int l2_mcast_learn(const uint8_t mac[6], uint16_t vid, const upbmp* ports);
int igmpsnoop_l2mc_update(uint8_t i, const upbmp* ports, uint8_t mode);
int igmpsnoop_hw_join(const uint8_t mac[6], uint16_t vid, bcmx_lport_t lport);
int igmpsnoop_hw_leave(const uint8_t mac[6], uint16_t vid, bcmx_lport_t lport);
int igmpsnoop_hw_remove(const uint8_t mac[6], uint16_t vid);
void igmpsnoop_hw_port_leave(uint8_t owner, uint8_t port);
void igmpsnoop_summary_init();
void igmpsnoop_summary_add_group(uint8_t i);
void igmpsnoop_summary_add_reporters(uint8_t i);
void igmpsnoop_trunk_change_cb(const trunkmgr_cb* record);
void igmpsnoop_trunk_resync();
int igmpsnoop_trap_enable();
int igmpsnoop_trap_disable();
void igmpsnoop_mlf_set(const upbmp* ports);
int igmpsnoop_mlf_write(int unit, const uint32_t bitmap[2], int enable);
enum : uint8_t { IGMP_L2MC_JOIN = 2, IGMP_L2MC_PRUNE = 4, IGMP_L2MC_SYNC = 8 };
