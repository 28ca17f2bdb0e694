// Register services: descriptors by id, the address rule by block and chip
// class, read and write under the global register lock, field get and set.
#include "chip/reg.h"

#include <cstring>

#include "chip/cm.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/cursor.h"

// Turns register and field ids into chip accesses. A caller looks up the address and length of a
// register, reads it into two words, changes fields in that buffer and writes it back; the field
// calls touch only the buffer, not the chip. Each lookup goes through the unit's descriptor table,
// so the unit must be attached with a driver. Reads and writes take spi_mutex for a single
// transfer, which means a read followed by a write is not atomic as a whole.
const soc_reg_info_t* soc_reg_info_get(int unit, uint32_t reg) {
    if (unit < 0 || unit >= SOC_MAX_NUM_DEVICES || !soc_control[unit] || reg >= uint32_t(NUM_SOC_REG)) {
        return nullptr;
    }
    const soc_driver_t* drv = soc_control[unit]->chip_driver;
    if (!drv || !drv->reg_info) return nullptr;
    return drv->reg_info[reg];
}

// The descriptor lookup goes first because it also proves that the unit exists, which SOC_INFO
// needs. The id must then lie below the bound of the chip's group, even if the table has a
// descriptor for it.
bool SOC_REG_IS_VALID(int unit, uint32_t reg) {
    if (!soc_reg_info_get(unit, reg)) return false;
    const uint32_t bound = (SOC_INFO(unit).chip & SOC_CLASS_ROBO_ALL) ? 863u : 2537u;
    return reg < bound;
}

namespace {

const soc_field_info_t* field_find(const soc_reg_info_t* r, uint32_t field) {
    for (int i = 0; i < r->nFields; i++) {
        if (r->fields[i].field == field) return &r->fields[i];
    }
    return nullptr;
}

}  // namespace

// Gives the length in bytes of a transfer. The size flags only give a class; within it, the reset
// mask shows the highest byte that exists. 0 means no descriptor or no size flag.
int drv_reg_length_get(int unit, uint32_t reg) {
    soc_cm_debug(DK_REG, "drv_reg_length_get: unit = %d, reg index= 0x%x\n", unit, reg);
    const soc_reg_info_t* r = soc_reg_info_get(unit, reg);
    if (!r) return 0;
    const uint32_t f = r->flags;
    // Counters outside the CPU type are 4 or 8 bytes whatever their mask says, so this test must
    // precede the mask tests.
    if ((f & SOC_REG_FLAG_COUNTER) && r->regtype != soc_cpureg) return (f & SOC_REG_FLAG_64_BITS) ? 8 : 4;
    if (f & SOC_REG_FLAG_64_BITS) {
        // A high mask of 0x0000ffff has its top bits in the second byte, so the register is 4 + 2
        // = 6 bytes long.
        if (r->rst_mask_hi & 0xff000000u) return 8;
        if (r->rst_mask_hi & 0x00ff0000u) return 7;
        if (r->rst_mask_hi & 0x0000ff00u) return 6;
        return 5;
    }
    if (f & SOC_REG_FLAG_32_BITS) return (r->rst_mask_lo & 0xff000000u) ? 4 : 3;
    if (f & SOC_REG_FLAG_16_BITS) return 2;
    if (f & SOC_REG_FLAG_8_BITS) return 1;
    return 0;
}

// Works out the 16-bit address, page in the high byte and offset in the low one, of a register
// instance. The register type, then the block set, decides whether port or index selects the
// instance; the order of the block tests matters because a set can contain several blocks.
uint32_t drv_reg_addr(int unit, uint32_t reg, int port, int index) {
    SOC_ASSERT(SOC_REG_IS_VALID(unit, reg), "reg");
    const soc_reg_info_t* r = soc_reg_info_get(unit, reg);
    const soc_info_t& si = SOC_INFO(unit);
    const int len = drv_reg_length_get(unit, reg);
    const uint32_t base = r->offset;
    if (port < 0) port = 0;
    if (index < 0) index = 0;

    uint32_t addr = 0;
    if (r->regtype == soc_portreg || r->regtype == soc_phyreg) {
        if (index != 0) soc_assert_fail("0", "reg", __LINE__);
        // Each port has its own page: offset 0x1004 with port 3 gives 0x1304.
        addr = (base + (uint32_t(port) << 8)) & 0xffff;
    } else if (r->regtype == soc_genreg) {
        const uint32_t b = r->block;
        if (b & SOC_BLK_SYS) {
            addr = base + uint32_t(index * len);
        } else if (!(b & 0xc400c5fu) || (b & SOC_BLK_EPIC)) {
            // Instances lie side by side, one per port: offset 0x20, length 2 and port 3 give
            // 0x26.
            addr = base + uint32_t(port * len);
        } else if (b & SOC_BLK_CPIC) {
            if (si.chip & SOC_CLASS_BCM5324) {
                const bool cpu = port < SOC_MAX_NUM_PORTS && (si.port_type[port] & (SOC_BLK_CMIC | SOC_BLK_CPIC));
                if (si.fe.num < r->numels) {
                    // Instances are counted from the first port after the fast Ethernet ones, so
                    // port fe.num lands on the base offset.
                    addr = base + uint32_t((port - si.fe.num) * len);
                } else {
                    addr = cpu ? base : base + uint32_t(port * len);
                }
            }
        } else if (b & SOC_BLK_GPIC) {
            // Port 25 is instance 0 here, so port 26 lies one register length above the base.
            if (si.chip & SOC_CLASS_BCM5324) addr = base + uint32_t((port - 25) * len);
        }
    } else if (r->regtype == soc_customreg) {
        if (port > 0) soc_assert_fail("0", "reg", __LINE__);
        addr = 0;
    } else {
        soc_assert_fail("0", "reg", __LINE__);
    }
    addr &= 0xffff;
    soc_cm_debug(DK_REG, "drv_reg_addr: unit = %d, reg index= 0x%x,     port = %d, index = %d, addr = 0x%x\n", unit,
                 reg, port, index, addr);
    return addr;
}

int soc_spi_read(int unit, uint32_t addr, uint8_t* buf, int len) { return soc_cm_spi_read(unit, addr, buf, len); }

int soc_spi_write(int unit, uint32_t addr, uint8_t* buf, int len) { return soc_cm_spi_write(unit, addr, buf, len); }

int drv_reg_read(int unit, uint32_t addr, uint32_t* data, int len) {
    soc_cm_debug(DK_REG, "drv_reg_read: unit = %d, addr = %x, length = %d\n", unit, addr, len);
    // Starting from zero makes the bytes above a short transfer read as 0: a 6-byte register
    // leaves the top 16 bits of data[1] clear.
    uint8_t buf[8] = {};
    // The chip transfers at most 8 bytes; a longer request is cut, never
    // written past the local buffer.
    const int n = len < 0 ? 0 : (len > 8 ? 8 : len);
    sal_mutex_take(spi_mutex, sal_mutex_FOREVER);
    int rv = soc_spi_read(unit, addr, buf, n);
    if (rv < 0) soc_cm_print("drv_reg_read: unit=0x%x addr=0x%x\n", unit, addr);
    sal_mutex_give(spi_mutex);
    const int words = len <= 4 ? 1 : 2;
    soc_cm_debug(DK_REG, words == 1 ? "len <= 4\n" : "len > 4\n");
    frame_reader in(buf);
    // Runs after a failed read too, so data is overwritten in either case and callers must check
    // the result. It needs room for two words when len is above 4.
    for (int w = 0; w < words; w++) data[w] = in.get_le32();
    return rv;
}

int drv_reg_write(int unit, uint32_t addr, uint32_t* data, int len) {
    soc_cm_debug(DK_REG, "drv_reg_write: unit = %d, addr = %x, length = %d\n", unit, addr, len);
    uint8_t buf[8] = {};
    const int words = len <= 4 ? 1 : 2;
    soc_cm_debug(DK_REG, words == 1 ? "len <= 4\n" : "len > 4\n");
    frame_writer out(buf);
    // The lowest byte goes first, so a length of 3 sends the low three bytes of data[0]. Above 4,
    // data must hold two words.
    for (int w = 0; w < words; w++) out.put_le32(data[w]);
    const int n = len < 0 ? 0 : (len > 8 ? 8 : len);
    sal_mutex_take(spi_mutex, sal_mutex_FOREVER);
    int rv = soc_spi_write(unit, addr, buf, n);
    sal_mutex_give(spi_mutex);
    return rv;
}

// Copies a field out 32 bits at a time. With bp 28 and len 8, the low four bits come from the top
// of word 0 and the high four from the bottom of word 1, and the mask then trims the result to 8
// bits.
void soc_field_bits_get(const soc_field_info_t* fi, const uint32_t* words, uint32_t* fld) {
    const int s = fi->bp % 32;
    int src = fi->bp / 32;
    int w = fi->len;
    for (int i = 0; w > 0; i++, src++, w -= 32) {
        const int bits = w < 32 ? w : 32;
        uint32_t v = words[src] >> s;
        // The next word only when the field really reaches into it.
        if (s != 0 && s + bits > 32) v |= words[src + 1] << (32 - s);
        if (bits < 32) v &= (uint32_t(1) << bits) - 1;
        fld[i] = v;
    }
}

void soc_field_bits_set(const soc_field_info_t* fi, uint32_t* words, const uint32_t* fld) {
    const int s = fi->bp % 32;
    int dst = fi->bp / 32;
    int w = fi->len;
    for (int i = 0; w > 0; i++, dst++, w -= 32) {
        const int bits = w < 32 ? w : 32;
        const uint32_t m = bits < 32 ? (uint32_t(1) << bits) - 1 : ~uint32_t(0);
        const uint32_t value = fld[i] & m;  // bits beyond the width are dropped
        words[dst] = (words[dst] & ~(m << s)) | (value << s);
        // The part that did not fit goes to the bottom of the next word: 0xab at bit 28 puts 0xb
        // in the top of word 0 and 0xa in the low four bits of word 1. Neighbouring fields keep
        // their bits.
        if (s != 0 && s + bits > 32) words[dst + 1] = (words[dst + 1] & ~(m >> (32 - s))) | (value >> (32 - s));
    }
}

int drv_reg_field_get(int unit, uint32_t reg, uint32_t* regbuf, uint32_t field, uint32_t* fldbuf) {
    soc_cm_debug(DK_REG, "drv_reg_field_get: unit = %d, reg index= 0x%x, field index = %x\n", unit, reg, field);
    SOC_ASSERT(SOC_REG_IS_VALID(unit, reg), "reg");
    const soc_field_info_t* finfop = field_find(soc_reg_info_get(unit, reg), field);
    SOC_ASSERT(finfop, "reg");

    soc_field_bits_get(finfop, regbuf, fldbuf);
    return SOC_E_NONE;
}

int drv_reg_field_set(int unit, uint32_t reg, uint32_t* regbuf, uint32_t field, uint32_t* fldbuf) {
    soc_cm_debug(DK_REG, "drv_reg_field_set: unit = %d, reg index= 0x%x, field index = %x\n", unit, reg, field);
    SOC_ASSERT(SOC_REG_IS_VALID(unit, reg), "reg");
    const soc_field_info_t* finfop = field_find(soc_reg_info_get(unit, reg), field);
    SOC_ASSERT(finfop, "reg");

    // A value wider than the field is a caller's fault, not something to cut.
    for (int i = 0, w = finfop->len; w > 0; i++, w -= 32) {
        // Only the last, partial word can be too big. For an 8-bit field 0x100 >> 8 is 1 and
        // asserts; a full 32-bit word has no bits to spare.
        if (w < 32 && (fldbuf[i] >> w) != 0) soc_assert_fail("!VALUE_TOO_BIG_FOR_FIELD", "reg", __LINE__);
    }
    soc_field_bits_set(finfop, regbuf, fldbuf);
    return SOC_E_NONE;
}

int soc_pbmp64_set(int unit, uint32_t* bmp, uint32_t lo, uint32_t hi) {
    bmp[0] = lo;
    // The high word is forced to 0 on units of up to 32 ports, whatever the caller passed.
    bmp[1] = SOC_INFO(unit).port_num > 32 ? hi : 0;
    return SOC_E_NONE;
}

int soc_pbmp64_copy(int unit, const uint32_t* src, uint32_t* dst) {
    dst[0] = src[0];
    dst[1] = SOC_INFO(unit).port_num > 32 ? src[1] : 0;
    return SOC_E_NONE;
}

int soc_regaddrlist_alloc(soc_regaddrlist_t* list) {
    list->ainfo = sal_alloc(SOC_REGADDRLIST_BYTES, "regaddrlist");
    if (!list->ainfo) return SOC_E_MEMORY;
    // The count is set only on success; after a failure just ainfo is defined, as null.
    list->count = 0;
    return SOC_E_NONE;
}

int soc_regaddrlist_free(soc_regaddrlist_t* list) {
    if (list->ainfo) {
        sal_free(list->ainfo);
        // Clearing the pointer makes a second free harmless.
        list->ainfo = nullptr;
    }
    return SOC_E_NONE;
}
