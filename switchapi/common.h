// Switch API: small pieces that belong to no single family: the names of
// the API modules, the print of an L2 address record, record initialisers,
// the byte locator inside a packet record, and the topology port lookup
// behind bcm_topo_port_get.
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"

struct bcm_l2_addr_t;
struct bcm_l2_cache_addr_t;
struct bcm_pkt_t;

constexpr int BCM_MODULE_NAMES = 21;

// The entry trace of an API call, on the debug class of its module.
void api_trace(uint32_t debug_class, const char* name);

struct bcm_l2_learn_limit_t {
    uint32_t flags;  // 0x4: port names a port
    uint16_t vlan;   // carried unchanged by the logical-port layer
    int port;
    int trunk;       // carried unchanged
    int limit;       // carried unchanged
};
constexpr uint32_t BCM_L2_LEARN_LIMIT_PORT = 0x4;

typedef int (*bcm_topo_port_lookup_f)(int unit, int dest_modid, bcm_port_t* exit_port);

// Name of module number n (mask bit 1 << n); "unknown" outside 0-20.
const char* bcm_module_name(int unit, int module_num);
int bcm_l2_addr_print(const bcm_l2_addr_t* l2addr);
void bcm_l2_cache_addr_init(bcm_l2_cache_addr_t* addr);
void bcm_l2_learn_limit_init(bcm_l2_learn_limit_t* limit);
void bcm_pkt_record_init(bcm_pkt_t* pkt);
// Finds frame byte `offset`: 0 with the pointer (and, when asked, the bytes
// of its block from there and the block's index), -7 with a null pointer.
int bcm_pkt_byte_locate(bcm_pkt_t* pkt, int offset, int* remaining, int* blk_idx, uint8_t** location);
// Second name of bcm_pkt_data_copy_in.
int bcm_pkt_memcpy(bcm_pkt_t* pkt, int offset, const uint8_t* src, int len);

int bcm_topo_port_lookup(int unit, int dest_modid, bcm_port_t* exit_port);
int bcm_topo_port_hook_set(bcm_topo_port_lookup_f fn);
int bcm_topo_port_hook_get(bcm_topo_port_lookup_f* fn);
