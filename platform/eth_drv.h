// The TCP/IP stack's Ethernet-device interface, as a driver of the network
// device table sees it: the driver gives the stack its hardware operations,
// the stack gives the driver its upper-layer calls (init, recv, tx_done).
//
// The stack behind it is a stand-in: it starts the devices of its table,
// runs their deferred interrupt work on its own thread ("Network support"),
// takes received frames into its buffers and hands them to a sink, and
// sends frames that a test or a service hands it. It counts everything, and
// keeps every transmit buffer until the driver reports it done.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/kernel.h"

// One piece of a frame in the stack's buffers.
struct eth_drv_sg {
    uintptr_t buf;  // CPU address; 0: the piece has no buffer
    int len;
};
constexpr int MAX_ETH_DRV_SG = 16;

struct eth_drv_sc;

// The driver's operations, in the stack's order.
struct eth_hwr_funs {
    void (*start)(eth_drv_sc* sc, unsigned char* enaddr, int flags);
    void (*stop)(eth_drv_sc* sc);
    int (*control)(eth_drv_sc* sc, unsigned long key, void* data, int data_length);
    int (*can_send)(eth_drv_sc* sc);
    void (*send)(eth_drv_sc* sc, eth_drv_sg* sg_list, int sg_len, int total_len, unsigned long key);
    void (*recv)(eth_drv_sc* sc, eth_drv_sg* sg_list, int sg_len);
    void (*deliver)(eth_drv_sc* sc);
    void (*poll)(eth_drv_sc* sc);
    int (*int_vector)(eth_drv_sc* sc);
};

// The stack's calls for the driver.
struct eth_drv_funs {
    void (*init)(eth_drv_sc* sc, unsigned char* enaddr);
    void (*recv)(eth_drv_sc* sc, int total_len);
    void (*tx_done)(eth_drv_sc* sc, unsigned long key, int status);
};
extern const eth_drv_funs eth_drv_funs_table;

// Control keys.
enum : unsigned long {
    ETH_DRV_SET_MAC_ADDRESS = 0x100,
    ETH_DRV_GET_IF_STATS_UD = 0x101,
    ETH_DRV_GET_IF_STATS = 0x102,
    ETH_DRV_SET_MC_LIST = 0x110,
    ETH_DRV_SET_MC_ALL = 0x111,
};
// Interface flags of the stack (BSD values).
enum : int { IFF_UP = 0x1, IFF_RUNNING = 0x40, IFF_PROMISC = 0x100, IFF_ALLMULTI = 0x200 };

// What the stack keeps per device.
struct eth_drv_stats {
    uint64_t rx_frames, rx_bytes;  // handed to the sink
    uint64_t rx_nobuf;             // frames the stack had no buffer for
    uint64_t tx_frames, tx_bytes;  // handed to the driver
    uint64_t tx_done, tx_failed;   // reported done by the driver (status 1 / other)
    uint64_t tx_busy;              // refused: the driver could not send
    uint64_t tx_outstanding;       // handed over and not yet reported done
};

// The stack's device record.
struct eth_drv_sc {
    eth_hwr_funs funs;
    const eth_drv_funs* upper;
    void* driver_private;
    const char* dev_name;  // "eth0"
    int if_flags;
    int attached;          // init was called
    int running;           // started
    unsigned char enaddr[6];
    int pending;           // deferred work asked for and not yet run
    eth_drv_stats stats;
};

// An entry of the network device table.
struct cyg_netdevtab_entry {
    const char* name;  // "dev_et0"
    bool (*init)(cyg_netdevtab_entry* tab);
    void* device_instance;  // the eth_drv_sc
    int status;             // 1 when init succeeded
};

// The stack's deferred-interrupt routine for Ethernet devices: data is the
// eth_drv_sc. It asks the network thread to run the device's deliver.
void eth_drv_dsr(cyg_vector_t vector, cyg_ucount32 count, cyg_addrword_t data);

// ---- The stack stand-in ------------------------------------------------------
// Adds a device to the table (before cyg_net_init).
void cyg_netdevtab_add(cyg_netdevtab_entry* tab);
// Starts the stack: the network thread, then every table entry's init.
void cyg_net_init();
// The device of an interface name, null when it is not attached.
eth_drv_sc* eth_drv_find(const char* ifname);
// Interface up or down (start / stop through the driver).
int eth_drv_if_up(eth_drv_sc* sc, bool up);
// Sends one frame as the stack would (one buffer piece per `piece` bytes;
// 0: one piece); false when the driver could not take it.
bool eth_drv_send_frame(eth_drv_sc* sc, const uint8_t* frame, size_t len, size_t piece = 0);
// Where received frames go; null: they are counted and dropped.
using eth_drv_sink = std::function<void(eth_drv_sc* sc, const uint8_t* frame, size_t len)>;
void eth_drv_set_sink(eth_drv_sink sink);
// Runs deferred work still pending on the calling thread (tests).
void eth_drv_run_pending();
// Empties the table and stops the network thread (tests: a fresh stack).
void eth_drv_reset();
