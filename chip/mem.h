// Switch-chip table memories: memory numbers and descriptors, the driver
// memory and field ids, and the operation flags of search, insert and
// delete. The services themselves (slots 10, 12-21) are declared with the
// services table (chip/drv_services.h).
#pragma once
#include <cstdint>

#include "chip/drv_services.h"
#include "chip/reg.h"

// Memory numbers (positions in soc_robo_mem_name and the descriptor table).
enum soc_mem_t : int {
    CFP_ACT_POLm = 0,
    CFP_METERm,
    CFP_STAT_IBm,
    CFP_STAT_OBm,
    CFP_TCAM_MASKm,
    CFP_TCAM_S0m,
    CFP_TCAM_S1m,
    CFP_TCAM_S2m,
    CFP_TCAM_S3m,
    CFP_TCAM_S4m,
    CFP_TCAM_S5m,
    FLOW2VLANm,
    GEN_MEMORYm,
    L2_ARLm,
    L2_ARL_SWm,
    L2_MARL_SWm,
    MAC2VLANm,
    MARL_PBMPm,
    MSPT_TABm,
    PROTOCOL2VLANm,
    STSEC_COUNTER0m,
    STSEC_COUNTER1m,
    STSEC_COUNTER2m,
    STSEC_MAC0m,
    STSEC_MAC1m,
    STSEC_MAC2m,
    VLAN2VLANm,
    VLAN_1Qm,
};

// Memory flags.
enum : uint32_t {
    SOC_MEM_FLAG_BE = 0x8000000,  // entry words most significant first (no memory of this chip)
    SOC_MEM_FLAGS_BCM5324 = 0x14010002,
};

// Driver memory ids beyond those of the services table.
enum : uint32_t {
    DRV_MEM_UNAVAIL_FIRST = 0x10008,  // 0x10008-0x1000a: tables this chip lacks
    DRV_MEM_UNAVAIL_LAST = 0x1000a,
};

// Driver field ids beyond those of the services table.
enum : uint32_t {
    DRV_MEM_FIELD_DEST_BITMAP1 = 0x10004,  // odd multicast bitmap
    DRV_MEM_FIELD_PRIORITY = 0x10006,
    DRV_MEM_FIELD_VALID = 0x10007,
    DRV_MEM_FIELD_VALID1 = 0x10008,        // odd valid
    DRV_MEM_FIELD_STATIC = 0x10009,
    DRV_MEM_FIELD_AGE = 0x1000a,
    DRV_MEM_FIELD_ARL_CONTROL = 0x1000b,
    DRV_MEM_FIELD_SPT_GROUP_ID = 0x1000c,
    DRV_MEM_FIELD_PORT_BITMAP = 0x1000d,
    DRV_MEM_FIELD_MSTP_PORTST = 0x10010,   // the whole entry, six words
};

// Operation flags of search, insert and delete.
enum : uint32_t {
    DRV_MEM_OP_BY_HASH_BY_MAC = 0x2,
    DRV_MEM_OP_BY_HASH_BY_VLANID = 0x4,
    DRV_MEM_OP_DELETE_BY_PORT = 0x8,
    DRV_MEM_OP_DELETE_BY_VLANID = 0x10,
    DRV_MEM_OP_DELETE_BY_SPT = 0x20,
    DRV_MEM_OP_DELETE_BY_STATIC = 0x40,
    DRV_MEM_OP_DELETE_ALL = 0x80,
    DRV_MEM_OP_SEARCH_VALID_START = 0x100,
    DRV_MEM_OP_SEARCH_VALID_GET = 0x200,
    DRV_MEM_OP_SEARCH_PORT = 0x400,
    DRV_MEM_OP_SEARCH_DONE = 0x800,
    DRV_MEM_OP_REPLACE = 0x1000,
};

// Entries travel in slots of three words.
constexpr int DRV_MEM_ENTRY_WORDS = 3;
constexpr int ARL_TABLE_ENTRIES = 8192;

// The unit's descriptor of a memory, null when its chip lacks it.
const soc_mem_info_t* soc_mem_info_get(int unit, int mem);
bool SOC_MEM_IS_VALID(int unit, int mem);

// A MAC address as the value of a 48-bit field (DRV_MEM_FIELD_MAC and the
// address fields of registers): bytes 2-5 in word 0 and bytes 0-1 in word 1,
// each word with its first byte highest.
void mem_mac_to_field(const uint8_t mac[6], uint32_t field[2]);
void mem_field_to_mac(const uint32_t field[2], uint8_t mac[6]);
