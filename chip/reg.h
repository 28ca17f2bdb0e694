// Switch-chip registers: descriptors, the register services (read, write,
// length, address, field set and get), the raw access below them and the
// port-bitmap helpers. Register values travel as two 32-bit words, word 0
// holding bits 31-0, filled least significant byte first.
#pragma once
#include <cstdint>

#include "chip/soc_driver.h"
#include "chip/soc_reg_ids.h"

// Field descriptor.
enum : uint32_t {
    SOCF_LE = 0x1,     // wider than one bit
    SOCF_RO = 0x2,
    SOCF_RES = 0x10,   // reserved
};
struct soc_field_info_t {
    uint32_t field;  // field id
    uint16_t len;    // width in bits, 1-64
    uint16_t bp;     // bit position of the least significant bit
    uint32_t flags;
};

// Register descriptor.
enum : uint32_t {
    SOC_REG_FLAG_64_BITS = 0x1,  // wider than 4 bytes
    SOC_REG_FLAG_COUNTER = 0x2,
    SOC_REG_FLAG_ARRAY = 0x4,    // more than one instance
    SOC_REG_FLAG_RO = 0x10,      // status
    SOC_REG_FLAG_ERR = 0x40,     // error and drop counters
    SOC_REG_FLAG_32_BITS = 0x2000,  // 3 or 4 bytes
    SOC_REG_FLAG_16_BITS = 0x4000,
    SOC_REG_FLAG_8_BITS = 0x8000,
};
// Register types.
enum : int {
    soc_genreg = 1,     // plain register
    soc_portreg = 2,    // per-port page (counters: page + port)
    soc_cpureg = 4,
    soc_phyreg = 6,     // per-port PHY page (page + port)
    soc_customreg = 7,
};
// Block set of a register present in every port block.
constexpr uint32_t REG_BLK_ALL_PORTS = SOC_BLK_EPIC | SOC_BLK_GPIC | SOC_BLK_CPIC;

struct soc_reg_info_t {
    uint32_t block;     // block set
    int regtype;
    int numels;         // instance count
    uint32_t offset;    // page << 8 | offset of instance 0
    uint32_t flags;
    int nFields;
    const soc_field_info_t* fields;  // most significant first
    uint32_t rst_val_lo, rst_val_hi;
    uint32_t rst_mask_lo, rst_mask_hi;  // bits that exist
    int ctr_idx;        // -1: not a counter
};

constexpr int NUM_SOC_FIELD = 1972;
static_assert(SOC_REG_ID_COUNT <= NUM_SOC_REG, "register ids fit the id space");
static_assert(SOC_FIELD_ID_COUNT <= NUM_SOC_FIELD, "field ids fit the id space");

// Name tables for the diagnostic commands: the ids above, then empty.
extern const char* const soc_robo_reg_name[NUM_SOC_REG + 1];
extern const char* const soc_robo_field_name[NUM_SOC_FIELD + 1];
// Revision 1 and 2 of the BCM5324 (revision 0: soc_bcm5324_reg_info).
extern const soc_reg_info_t* const* const soc_bcm5324_a1_reg_info;  // NUM_SOC_REG entries

// The unit's descriptor of a register, null when its chip lacks it.
const soc_reg_info_t* soc_reg_info_get(int unit, uint32_t reg);
bool SOC_REG_IS_VALID(int unit, uint32_t reg);

// Services slots 0-5.
int drv_reg_read(int unit, uint32_t addr, uint32_t* data, int len);
int drv_reg_write(int unit, uint32_t addr, uint32_t* data, int len);
int drv_reg_length_get(int unit, uint32_t reg);
uint32_t drv_reg_addr(int unit, uint32_t reg, int port, int index);
int drv_reg_field_set(int unit, uint32_t reg, uint32_t* regbuf, uint32_t field, uint32_t* fldbuf);
int drv_reg_field_get(int unit, uint32_t reg, uint32_t* regbuf, uint32_t field, uint32_t* fldbuf);

// A field's bits within a value held as 32-bit words, least significant word
// first (registers and table entries alike); fld holds one word per 32 bits
// of the field. Set drops value bits beyond the field's width.
void soc_field_bits_get(const soc_field_info_t* fi, const uint32_t* words, uint32_t* fld);
void soc_field_bits_set(const soc_field_info_t* fi, uint32_t* words, const uint32_t* fld);

// Raw access through the unit's device record; callers hold "SPI".
int soc_spi_read(int unit, uint32_t addr, uint8_t* buf, int len);
int soc_spi_write(int unit, uint32_t addr, uint8_t* buf, int len);

// Port bitmaps as two words; the high word only on units of more than 32 ports.
int soc_pbmp64_set(int unit, uint32_t* bmp, uint32_t lo, uint32_t hi);
int soc_pbmp64_copy(int unit, const uint32_t* src, uint32_t* dst);

// Register address list of the diagnostic commands.
constexpr int SOC_REGADDRLIST_BYTES = 6912;
struct soc_regaddrlist_t {
    int count;
    void* ainfo;
};
int soc_regaddrlist_alloc(soc_regaddrlist_t* list);
int soc_regaddrlist_free(soc_regaddrlist_t* list);

// Chip functions table entry 0: flow control set-up and PHY scan off.
int soc_robo_misc_init(int unit);
// The BCM5324's flow-control set-up (again after the queue count changes).
int bcm5324_flow_control_init(int unit);
