// Common records and names of the switch API.
#include "switchapi/common.h"

#include <cstring>

#include "chip/cm.h"
#include "switchapi/l2.h"
#include "switchapi/pkt.h"

namespace {

// Indexed by module number, so the order is fixed: bit 1 << 17 in a module mask is "auth". A new
// name goes at the end, with BCM_MODULE_NAMES raised to match.
constexpr const char* module_names[BCM_MODULE_NAMES] = {
    "port",  "l2",   "vlan", "trunk", "cosq", "mcast", "linkscan", "stat", "filter", "diffserv", "mirror",
    "l3",    "stack", "ipmc", "stg",  "tx",   "dmux",  "auth",     "rx",   "field",  "rcpu",
};

bcm_topo_port_lookup_f topo_hook = nullptr;

// Used while no hook is set. It leaves exit_port unwritten and ends in an error in every case,
// passing on the first non-zero answer of the two stacking calls.
int topo_default(int unit, int dest_modid, bcm_port_t* exit_port) {
    (void)dest_modid;
    (void)exit_port;
    int modid = 0;
    int rv = bcm_stk_my_modid_get(unit, &modid);
    if (rv != 0) return rv;
    // The module count is unavailable on this chip; the dispatch answers
    // for it (-16, or -3 for a unit not attached).
    int count = 0;
    rv = bcm_stk_modid_count(unit, &count);
    if (rv != 0) return rv;
    return BCM_E_UNAVAIL;
}

}  // namespace

const char* bcm_module_name(int, int module_num) {
    // The unsigned comparison catches negative numbers too: -1 becomes a huge value and gives
    // "unknown".
    if (static_cast<unsigned>(module_num) >= static_cast<unsigned>(BCM_MODULE_NAMES)) return "unknown";
    return module_names[module_num];
}

int bcm_l2_addr_print(const bcm_l2_addr_t* a) {
    soc_cm_print("MAC_ADDR=%02x:%02x:%02x:%02x:%02x:%02x, ", a->mac[0], a->mac[1], a->mac[2], a->mac[3], a->mac[4],
                 a->mac[5]);
    soc_cm_print("VLAN_TAG=0x%x, PORT=%d, TGID=%d, RTAG=%d,\n", a->vid, a->port, a->tgid, a->rtag);
    soc_cm_print("    MODID=%d, L2MC_IDX=%d,", a->modid, a->l2mc_index);
    return soc_cm_print(" COS_DST=%d, COS_SRC=%d, \n    FLAGS=0x%08x\n", a->cos_dst, a->cos_src, a->flags);
}

// The address must not be null here, unlike in bcm_pkt_record_init, which ignores a null packet.
void bcm_l2_cache_addr_init(bcm_l2_cache_addr_t* addr) { *addr = bcm_l2_cache_addr_t{}; }
void bcm_l2_learn_limit_init(bcm_l2_learn_limit_t* limit) { *limit = bcm_l2_learn_limit_t{}; }

void bcm_pkt_record_init(bcm_pkt_t* pkt) {
    if (pkt) *pkt = bcm_pkt_t{};
}

// Walks the blocks with start as the frame offset of the current one. With blocks of 14 and 50
// bytes, offset 20 passes the first (start 14) and lands at byte 6 of the second, so remaining is
// 44 and the index 1. Blocks of zero or negative length are stepped over. A block without data
// gives BCM_E_NOT_FOUND, although remaining and index are already filled in.
int bcm_pkt_byte_locate(bcm_pkt_t* pkt, int offset, int* remaining, int* blk_idx, uint8_t** location) {
    if (location) *location = nullptr;
    if (!pkt || offset < 0 || !pkt->data_blocks) return BCM_E_NOT_FOUND;
    long start = 0;
    for (int i = 0; i < pkt->block_count; i++) {
        const bcm_pkt_blk_t& b = pkt->data_blocks[i];
        const int len = b.len > 0 ? b.len : 0;
        if (start + len > offset) {
            const int at = static_cast<int>(offset - start);
            if (remaining) *remaining = len - at;
            if (blk_idx) *blk_idx = i;
            if (location) *location = b.data ? b.data + at : nullptr;
            return b.data ? BCM_E_NONE : BCM_E_NOT_FOUND;
        }
        start += len;
    }
    return BCM_E_NOT_FOUND;
}

int bcm_pkt_memcpy(bcm_pkt_t* pkt, int offset, const uint8_t* src, int len) {
    return bcm_pkt_data_copy_in(pkt, offset, src, len);
}

int bcm_topo_port_lookup(int unit, int dest_modid, bcm_port_t* exit_port) {
    // Copied once, so the pointer tested is the pointer called even if the hook is changed in
    // between.
    bcm_topo_port_lookup_f fn = topo_hook;
    if (fn) return fn(unit, dest_modid, exit_port);
    return topo_default(unit, dest_modid, exit_port);
}

// A null function brings back topo_default.
int bcm_topo_port_hook_set(bcm_topo_port_lookup_f fn) {
    topo_hook = fn;
    return BCM_E_NONE;
}

int bcm_topo_port_hook_get(bcm_topo_port_lookup_f* fn) {
    if (fn) *fn = topo_hook;
    return BCM_E_NONE;
}

void api_trace(uint32_t debug_class, const char* name) { soc_cm_debug(debug_class, "BCM API : %s()..\n", name); }
