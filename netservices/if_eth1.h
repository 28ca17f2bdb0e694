// The management Ethernet device "eth1": a device of the TCP/IP stack that
// owns no hardware and carries the management traffic through the switch
// chip's CPU port. Received frames come as the receive callback "ECOSEND"
// (the last one tried); frames from the stack leave through the
// logical-port transmit with an 802.1Q tag.
#pragma once
#include <cstdint>
#include <span>

#include "lport/bcmx.h"
#include "platform/eth_drv.h"

// Device table entry of "eth1" and the stack's device record.
extern cyg_netdevtab_entry dev_end0;
extern eth_drv_sc end0_sc;

bool end_init(cyg_netdevtab_entry* tab);
// The device's address: "et1macaddr", or 00-10-18-58-36-02 when the variable
// is absent; false when it does not parse (or there is no NVRAM region).
bool end_mac_read(uint8_t mac[6]);
// Filler of the port manager's management entry: false until the first
// start.
bool end_cpu_l2_addr_fill(bcmx_l2_addr_t* record, int vid);
void end_counters_get(uint32_t* rx, uint32_t* tx, uint32_t* broadcast, uint32_t* multicast, uint32_t* unicast);
void end_counters_clear();

// The receive callback and the MAC-to-VLAN table (tests and the fuzz
// target reach them here).
int end_rx_callback(int unit, bcm_pkt_t* pkt, void* cookie);
// A received frame's 802.1Q view: false for a frame too short for its
// headers or longer than END_FRAME_MAX; an untagged frame has vid 0 (its
// VLAN is its port's).
struct end_rx_view {
    bool tagged;
    uint16_t vid;
};
bool end_rx_parse(std::span<const uint8_t> frame, end_rx_view* out);
void end_vlan_learn(const uint8_t mac[6], uint16_t vid);
// 4095 when the address was never learnt.
uint16_t end_vlan_lookup(const uint8_t mac[6]);
// The device state: -1 never started, 0 stopped, 1 started.
int end_state_get();

// Largest frame the device passes either way: the 1,600-byte transmit
// buffer less the tag it may add.
constexpr int END_FRAME_MAX = 1596;
constexpr uint16_t END_VLAN_UNKNOWN = 4095;
constexpr int END_VLAN_TABLE_SIZE = 256;
