// Chip driver records: what the chip layer knows about one chip revision
// (its port and block tables, register and table-memory descriptors, the
// features it has and its driver services table).
#pragma once
#include <cstdint>

// Port bitmap at the chip-service boundary: 64 bits, bit n = port n
// (word 0 of the two-word form is the low 32 bits).
typedef uint64_t soc_pbmp_t;
constexpr soc_pbmp_t SOC_PBMP_PORT(int port) { return soc_pbmp_t(1) << port; }
constexpr bool SOC_PBMP_MEMBER(soc_pbmp_t bmp, int port) { return port >= 0 && port < 64 && ((bmp >> port) & 1); }
constexpr uint32_t SOC_PBMP_WORD_GET(soc_pbmp_t bmp, int word) { return uint32_t(bmp >> (32 * word)); }

// Chip types (driver revisions) and chip groups.
constexpr int SOC_CHIP_TYPES_COUNT = 41;
constexpr int SOC_CHIP_GROUPS_COUNT = 32;
enum : int {
    SOC_CHIP_BCM5324_A0 = 28,
    SOC_CHIP_BCM5324_A1 = 29,
    SOC_CHIP_BCM5324_A2 = 30,
    SOC_CHIP_BCM53262_A0 = 39,
    SOC_CHIP_BCM4713_A0 = 40,
    SOC_CHIP_BCM5324 = 22,  // group
};
extern const char* const soc_chip_type_names[SOC_CHIP_TYPES_COUNT];
extern const char* const soc_chip_group_names[SOC_CHIP_GROUPS_COUNT];
// The group whose name is the type's name without its revision suffix
// (0 for a type without such a group).
int soc_chip_type_to_group(int type);

// Chip class flags: one bit per switch family.
enum : uint32_t {
    SOC_CLASS_BCM5324 = 0x200000,      // every BCM5324
    SOC_CLASS_BCM5324_A1 = 0x400000,   // with the above for A1/A2
    SOC_CLASS_BCM5396 = 0x800000,
    SOC_CLASS_BCM5389 = 0x1000000,
    SOC_CLASS_BCM5398 = 0x2000000,
    SOC_CLASS_BCM5348 = 0x4000000,
    SOC_CLASS_BCM53242 = 0x8000000,
    SOC_CLASS_BCM5397 = 0x10000000,
    SOC_CLASS_BCM5347 = 0x20000000,
    SOC_CLASS_BCM53262 = 0x40000000,
    SOC_CLASS_BCM5395 = 0x80000000,
    SOC_CLASS_ROBO_ALL = 0xffe00000,   // any switch of these families
};
// Class flag of a chip from the driver's device id and revision.
uint32_t soc_chip_class_flag(uint16_t drv_dev_id, uint8_t drv_rev_id);

// Block types of the driver block tables.
enum : int32_t {
    SOC_BLK_EPIC = 0x1,
    SOC_BLK_GPIC = 0x2,
    SOC_BLK_HPIC = 0x4,
    SOC_BLK_IPIC = 0x8,
    SOC_BLK_XPIC = 0x10,
    SOC_BLK_CMIC = 0x20,
    SOC_BLK_CPIC = 0x40,
    SOC_BLK_ARL = 0x80,
    SOC_BLK_MMU = 0x100,
    SOC_BLK_MCU = 0x200,
    SOC_BLK_GPORT = 0x400,
    SOC_BLK_XPORT = 0x800,
    SOC_BLK_SPI = 0x800000,
    SOC_BLK_EXP = 0x1000000,
    SOC_BLK_SYS = 0x2000000,
    SOC_BLK_INTER = 0x10000000,
    SOC_BLK_EXTER = 0x20000000,
};

struct soc_block_info_t {
    int32_t type;  // -1 ends the table
    int number;
    int schan;
    int cmic;
};

struct soc_port_info_t {
    int blk;  // both negative: end of the table
    int bindex;
};

// Counter maps (counter collection) and register descriptors (register
// access) are described where they are used.
struct soc_ctr_ref_t;
struct soc_cmap_t {
    const soc_ctr_ref_t* tbl;
    int entries;
};
constexpr int SOC_CTR_MAP_COUNT = 5;  // 0 FE, 1 GE, 3 HG, 4 XE
struct soc_reg_info_t;
constexpr int NUM_SOC_REG = 863;

// Table-memory descriptor: what the chip information set-up reads of it.
// The table-memory layer owns the rest of its meaning.
constexpr int NUM_SOC_ROBO_MEM = 28;
enum : uint32_t { SOC_MEM_FLAG_VALID = 0x2 };
struct soc_field_info_t;
struct soc_mem_info_t {
    uint32_t flags;
    int index_min;
    int index_max;
    uint32_t blocks;  // block types the memory lives in
    uint32_t base;    // address of entry 0 in the chip's indirect memory space
    int bytes;
    int nfields;
    const soc_field_info_t* fields;
};

// Memory names by memory number (they also name the per-memory mutexes),
// then an empty string.
extern const char* const soc_robo_mem_name[NUM_SOC_ROBO_MEM + 1];

struct drv_services_t;

struct soc_driver_t {
    int type;                  // chip type
    const char* chip_string;
    const char* origin;
    uint16_t pci_vendor;
    uint16_t pci_device;
    uint8_t pci_revision;
    int num_cos;
    const soc_reg_info_t* const* reg_info;  // NUM_SOC_REG entries, null where absent
    const soc_mem_info_t* const* mem_info;  // NUM_SOC_ROBO_MEM entries, null where absent
    int unused;
    const soc_block_info_t* block_info;
    const soc_port_info_t* port_info;
    const soc_cmap_t* counter_maps;         // SOC_CTR_MAP_COUNT entries
    int (*feature)(int unit, int feature);
    void (*init)();
    const drv_services_t* services;
};

constexpr int SOC_ROBO_NUM_SUPPORTED_CHIPS = 11;
extern const soc_driver_t* const soc_robo_base_driver_table[SOC_ROBO_NUM_SUPPORTED_CHIPS];
extern const soc_driver_t soc_driver_bcm5324_a0;
extern const soc_driver_t soc_driver_bcm5324_a1;
extern const soc_driver_t soc_driver_none;

// The BCM5324's register and table-memory descriptors and counter maps,
// defined with the layers that use them.
extern const soc_reg_info_t* const* const soc_bcm5324_reg_info;  // NUM_SOC_REG entries
extern const soc_mem_info_t* const soc_bcm5324_mem_info[NUM_SOC_ROBO_MEM];
extern const soc_cmap_t soc_bcm5324_counter_maps[SOC_CTR_MAP_COUNT];

// Chip functions table, one for every chip of the family.
struct soc_functions_t {
    int (*soc_misc_init)(int unit);
    int (*soc_mmu_init)();
    int (*soc_age_timer_get)();
    int (*soc_age_timer_max_get)();
    int (*soc_age_timer_set)();
};
extern const soc_functions_t soc_robo_drv_funs;

// Chip features (bit numbers of the unit's feature bitmap).
constexpr int SOC_FEATURE_COUNT = 251;
enum : int {
    soc_feature_filter = 28,
    soc_feature_l3 = 39,
    soc_feature_ip_mcast = 41,
    soc_feature_stg = 54,
    soc_feature_mac_lb_erratum = 66,
    soc_feature_phy_cl45 = 80,
    soc_feature_dmux = 82,
    soc_feature_l2_hashed = 103,
    soc_feature_l2_lookup_cmd = 104,
    soc_feature_l2_lookup_retry = 105,
    soc_feature_field = 113,
    soc_feature_dodeca_serdes = 135,
    soc_feature_vlan_translation = 147,
    soc_feature_igmp_mld_support = 215,
    soc_feature_robo_sw_override = 234,
    soc_feature_igmp_ip = 235,
    soc_feature_dscp = 236,
    soc_feature_auth = 237,
    soc_feature_mstp = 238,
    soc_feature_arl_mode_control = 239,
    soc_feature_no_stat_mib = 240,
    soc_feature_hw_dos_prev = 242,
    soc_feature_tag_enforcement = 245,
};
