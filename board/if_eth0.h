// The network interface "eth0": the first Ethernet core of the system-on-
// chip as a device of the TCP/IP stack ("dev_et0" of its device table), on
// the network-interface copy of the controller layer. Start-up parks it at
// 127.0.0.1; the management interface is "eth1".
#pragma once
#include <cstdint>

#include "board/bcmutils.h"
#include "board/etc.h"
#include "platform/eth_drv.h"
#include "platform/kernel.h"
#include "platform/pci.h"

constexpr int ET_TXQ_MAX = 51;      // packets waiting for descriptors before drops
constexpr int ET_TX_KEYS = 128;     // ring of the stack's transmit keys

struct et_info {
    etc_info* etc;
    cyg_netdevtab_entry* tab;
    cyg_pci_device_id pci_id;
    cyg_pci_device* pci_info;
    uint32_t regs;
    int unit;
    board_pkt* txq_head;
    board_pkt* txq_tail;
    int txq_count;
    unsigned long tx_keys[ET_TX_KEYS];
    board_pkt* rxpkt;
    int key_in, key_done;
    int events;
    cyg_vector_t vector;
    cyg_handle_t intr_handle;
    cyg_interrupt intr_object;
    cyg_handle_t alarm_handle;
    cyg_alarm alarm_object;
    cyg_handle_t counter_handle;
    et_info* next;
};

// The device-table entry and the stack's device record of "eth0".
extern cyg_netdevtab_entry dev_et0;
extern eth_drv_sc et0_sc;

bool et_init(cyg_netdevtab_entry* tab);

// Boards that reach the switch chip through the first core's GPIO lines
// attach its register access at "eth0"'s attach; the chip layer supplies
// it. Without them such a board's "eth0" is not created.
struct et_switch_access_hooks {
    bool (*attach)(void* sbh);
    void (*detach)(void* sbh);
};
void et_eth0_set_switch_access(const et_switch_access_hooks* hooks);

// The interface record (tests), null when "eth0" was not created.
et_info* et_eth0_info();
// Releases everything et_init made (tests: a fresh board in one process).
void et_eth0_release();
