// PHY register access (slots 6, 7), the address ageing timer (59, 60), the
// chip's special MAC addresses and the per-port secure address table (61,
// 62), port mirroring (63, 64), and the 802.1X global set-up run by the
// port security service.
#include <cstring>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/mem.h"
#include "chip/phy.h"
#include "chip/port.h"
#include "chip/reg_rmw.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/cursor.h"
#include "core/sal.h"

using namespace regrmw;

namespace {

// Turns service calls into register and table accesses whose layout depends on the chip class. PHY
// accesses map a PHY address to a port, then to a switch page, and go over SPI under spi_mutex;
// the other services read a register, change fields in a buffer and write it back. Secure
// addresses live in a memory table with a fixed run of entries per port, reached through
// drv_mac_set. A sequence stops at its first error and leaves the writes already made in place, so
// a failed call can be half applied.
constexpr uint32_t PAGE_NONE = 0xff;
// The largest 20-bit value, 1048575.
constexpr uint32_t AGE_TIME_MAX = 0xfffff;

// Switch register page of the PHY registers of a port, PAGE_NONE when the
// port has none.
//
// Invariant: the answer is a PHY page or PAGE_NONE, never a switch register
// page. Only the 5348 group has pages of its own for external PHYs; every
// other class relays the external PHY (or the internal SerDes) of a gigabit
// port through that port's own PHY page. Page 0 is the switch control page
// (SWMODE, BG_SEL, ...), so a PHY write there would stop forwarding.
uint32_t phy_page(int unit, int port) {
    const soc_info_t& si = SOC_INFO(unit);
    const uint32_t cls = si.chip;
    // The range is checked before the port indexes the phy array below.
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return PAGE_NONE;
    if (soc_control[unit]->phy[port].phy_flags & PHY_FLAGS_EXTERNAL_PHY) {
        // An external PHY is reached on gigabit ports alone; on any other port the answer is no
        // page.
        if (!SOC_PBMP_MEMBER(si.ge.bitmap, port)) return PAGE_NONE;
        // Counts from the first port after the 10/100 ones: with fe.num 24, port 24 gets page 0xb8
        // and port 25 gets 0xb9.
        if (cls & SOC_CLASS_GROUP_5348) return 0xb8 + uint32_t(port - si.fe.num);
    }
    const uint32_t p = uint32_t(port);
    // The class tests run in order and the first match wins, so moving one can change the page of
    // a chip that matches two masks.
    if (cls & 0x12200000u) return 0x10 + p;
    if (cls & 0x01800000u) return 0x80 + p;
    if (cls & SOC_CLASS_BCM5348) {
        // The offsets differ because the page blocks are not in port order: ports 0 to 23 use 0xc0
        // to 0xd7, ports 24 to 47 use 0xa0 to 0xb7, and ports 48 to 52 use 0xd8 to 0xdc.
        if (p <= 23) return 0xc0 + p;
        if (p <= 47) return 0x88 + p;
        if (p <= 52) return 0xa8 + p;
        return PAGE_NONE;
    }
    if (cls & SOC_CLASS_BCM5347) {
        // Ports 0 to 23 use pages 0xa0 to 0xb7 and ports 24 to 28 use 0xd8 to 0xdc.
        if (p <= 23) return 0xa0 + p;
        if (p <= 28) return 0xc0 + p;
        return PAGE_NONE;
    }
    // The CPU port has its page in another block than the rest: port 3 would use 0x13, while a CPU
    // port 8 would use 0x88.
    if (cls & SOC_CLASS_BCM5395) return (port == si.cmic_port ? 0x80 : 0x10) + p;
    if (cls & SOC_CLASS_GROUP_53242) {
        if (p <= 23) return 0xa0 + p;
        if (p == 24) return 0xd8;
        if (p <= 28) return 0xc0 + p;
        return PAGE_NONE;
    }
    return PAGE_NONE;
}

// Switch address of a PHY register; false when the PHY address names no
// port with a page, or the register is not a clause-22 register.
bool miim_addr(int unit, uint8_t phy_addr, uint8_t reg, uint32_t* addr) {
    // Clause 22 numbers registers 0 to 31. The PHY address is bounded here before it is looked up.
    if (reg > 31 || phy_addr >= PHY_ADDR_MAP_SIZE) return false;
    const uint32_t page = phy_page(unit, phy_addr_to_port(unit, phy_addr));
    // The page fills the upper byte of the address and each 16-bit PHY register takes two bytes of
    // the page, so page 0x13 and register 1 give 0x1302. A page above 0xff would not fit.
    if (page == PAGE_NONE || page > 0xff) return false;
    *addr = page << 8 | uint32_t(reg) * 2;
    return true;
}

// A MAC address as a 48-bit register field value, first byte highest.
uint64_t mac_to_u64(const uint8_t* mac) {
    frame_reader r(mac, 6);
    // Read in a statement of its own because both calls advance the same cursor, and C++ does not
    // fix the order of the operands of |. Bytes 01 02 03 04 05 06 give 0x010203040506.
    const uint64_t high = r.get_be16();
    return high << 32 | r.get_be32();
}

// The reverse of mac_to_u64: the upper 16 bits go out first, then the lower 32.
void u64_to_mac(uint64_t v, uint8_t* mac) {
    frame_writer w(mac, 6);
    w.put_be16(uint16_t(v >> 32));
    w.put_be32(uint32_t(v));
}

// A register holding one address field, written without reading first.
int addr_reg_write(int unit, uint32_t reg, uint32_t field, uint64_t addr) {
    // Starts from zero, so any bits outside the field are written as zero. Use it just for
    // registers where nothing else must be kept.
    uint32_t buf[2] = {0, 0};
    SOC_IF_ERROR_RETURN(field_set64(unit, reg, buf, field, addr));
    return reg_write(unit, reg, 0, buf);
}

int addr_reg_read(int unit, uint32_t reg, uint32_t field, uint64_t* addr) {
    uint32_t buf[2];
    SOC_IF_ERROR_RETURN(reg_read(unit, reg, 0, buf));
    *addr = field_get64(unit, reg, buf, field);
    return SOC_E_NONE;
}

// Switches the multiport addresses on or off and keeps the other GARLCFG fields. One switch covers
// both GRPADDR registers.
int mpaddr_en_set(int unit, uint32_t on) {
    uint32_t buf[2];
    SOC_IF_ERROR_RETURN(reg_read(unit, GARLCFGr, 0, buf, 1));
    SOC_IF_ERROR_RETURN(field_set(unit, GARLCFGr, buf, MPADDR_ENf, on));
    return reg_write(unit, GARLCFGr, 0, buf, 1);
}

// Secure address table entries of a port.
int secmac_per_port(int unit, uint32_t* n) { return drv_dev_prop_get(unit, DRV_DEV_PROP_SEC_MAC_NUM_PER_PORT, n); }

// Fetches one table entry and splits out its valid flag and address. The raw entry stays in the
// caller's buffer, so secmac_delete can change one field and write it back.
int secmac_read(int unit, uint32_t index, uint32_t* entry, bool* valid, uint64_t* mac) {
    std::memset(entry, 0, sizeof(uint32_t) * DRV_MEM_ENTRY_WORDS);
    SOC_IF_ERROR_RETURN(drv_mem_read(unit, DRV_MEM_SECMAC, index, 1, entry));
    uint32_t v[2] = {0, 0};
    SOC_IF_ERROR_RETURN(drv_mem_field_get(unit, DRV_MEM_SECMAC, DRV_MEM_FIELD_VALID, entry, v));
    *valid = v[0] != 0;
    // Cleared again so that nothing of the valid flag is left in the words when the address is
    // read.
    v[0] = v[1] = 0;
    SOC_IF_ERROR_RETURN(drv_mem_field_get(unit, DRV_MEM_SECMAC, DRV_MEM_FIELD_MAC, entry, v));
    *mac = uint64_t(v[0]) | uint64_t(v[1] & 0xffff) << 32;
    return SOC_E_NONE;
}

// Adds the address to each port of the bitmap, from the lowest up. A port's entries start at port
// * n, so with n = 4 port 2 owns 8 to 11. When a port is full the call returns SOC_E_FULL, and
// lower ports keep the entry they were given.
int secmac_add(int unit, soc_pbmp_t bmp, uint64_t mac) {
    uint32_t n = 0;
    SOC_IF_ERROR_RETURN(secmac_per_port(unit, &n));
    for (int port = 0; port < SOC_MAX_NUM_PORTS; port++) {
        if (!SOC_PBMP_MEMBER(bmp, port)) continue;
        uint32_t entry[DRV_MEM_ENTRY_WORDS];
        int free_index = -1;
        bool held = false;
        // Scans all the port's entries before writing, since the address may sit behind a free
        // slot. Stopping at the first free one could store it twice.
        for (uint32_t i = 0; i < n; i++) {
            bool valid = false;
            uint64_t m = 0;
            SOC_IF_ERROR_RETURN(secmac_read(unit, uint32_t(port) * n + i, entry, &valid, &m));
            if (valid && m == mac) {
                held = true;  // already there: no second entry
                break;
            }
            if (!valid && free_index < 0) free_index = int(i);
        }
        if (held) continue;
        if (free_index < 0) return SOC_E_FULL;
        // The buffer still holds the last entry scanned, so it is cleared before the new one is
        // built.
        std::memset(entry, 0, sizeof entry);
        // Low 32 bits in the first word, upper 16 in the second, the same split secmac_read puts
        // together.
        uint32_t v[2] = {uint32_t(mac), uint32_t(mac >> 32)};
        SOC_IF_ERROR_RETURN(drv_mem_field_set(unit, DRV_MEM_SECMAC, DRV_MEM_FIELD_MAC, entry, v));
        v[0] = 1, v[1] = 0;
        SOC_IF_ERROR_RETURN(drv_mem_field_set(unit, DRV_MEM_SECMAC, DRV_MEM_FIELD_VALID, entry, v));
        SOC_IF_ERROR_RETURN(drv_mem_write(unit, DRV_MEM_SECMAC, uint32_t(port) * n + uint32_t(free_index), 1, entry));
    }
    return SOC_E_NONE;
}

int secmac_delete(int unit, soc_pbmp_t bmp, uint64_t mac) {
    uint32_t n = 0;
    SOC_IF_ERROR_RETURN(secmac_per_port(unit, &n));
    for (int port = 0; port < SOC_MAX_NUM_PORTS; port++) {
        if (!SOC_PBMP_MEMBER(bmp, port)) continue;
        // Only the lowest port of the bitmap is looked at.
        for (uint32_t i = 0; i < n; i++) {
            uint32_t entry[DRV_MEM_ENTRY_WORDS];
            bool valid = false;
            uint64_t m = 0;
            SOC_IF_ERROR_RETURN(secmac_read(unit, uint32_t(port) * n + i, entry, &valid, &m));
            if (!valid || m != mac) continue;
            // Clears just the valid flag. The old address bits may stay, as the readers here skip
            // entries that are not valid.
            uint32_t v[2] = {0, 0};
            SOC_IF_ERROR_RETURN(drv_mem_field_set(unit, DRV_MEM_SECMAC, DRV_MEM_FIELD_VALID, entry, v));
            return drv_mem_write(unit, DRV_MEM_SECMAC, uint32_t(port) * n + i, 1, entry);
        }
        return SOC_E_NOT_FOUND;
    }
    return SOC_E_NONE;
}

// Writes all-zero entries over each port's whole run without reading first. An empty bitmap writes
// nothing and succeeds.
int secmac_delete_all(int unit, soc_pbmp_t bmp) {
    uint32_t n = 0;
    SOC_IF_ERROR_RETURN(secmac_per_port(unit, &n));
    int rv = SOC_E_NONE;
    for (int port = 0; port < SOC_MAX_NUM_PORTS; port++) {
        if (!SOC_PBMP_MEMBER(bmp, port)) continue;
        for (uint32_t i = 0; i < n; i++) {
            uint32_t entry[DRV_MEM_ENTRY_WORDS] = {0, 0, 0};
            rv = drv_mem_write(unit, DRV_MEM_SECMAC, uint32_t(port) * n + i, 1, entry);
            if (rv < 0) return rv;
        }
    }
    return rv;
}

}  // namespace

// ---- PHY registers ---------------------------------------------------------

int drv_miim_read(int unit, uint8_t phy_addr, uint8_t reg, uint16_t* phy_rd_data) {
    // Taking spi_mutex may block, which interrupt context cannot do.
    SOC_ASSERT(!sal_int_context(), "miim");
    SOC_ASSERT(phy_rd_data, "miim");
    soc_cm_debug(DK_MIIM, "drv_miim_read: id=0x%02x addr=0x%02x\n", phy_addr, reg);
    uint32_t addr = 0;
    if (!miim_addr(unit, phy_addr, reg, &addr)) return SOC_E_RESOURCE;
    // Zeroed because the bytes are decoded even when the SPI read fails; callers must look at the
    // return value before using the data.
    uint8_t buf[2] = {0, 0};
    sal_mutex_take(spi_mutex, sal_mutex_FOREVER);
    int rv = soc_spi_read(unit, addr, buf, 2);
    // The mutex covers the transfer alone. The register arrives low byte first, so bytes 34 12 are
    // the value 0x1234.
    sal_mutex_give(spi_mutex);
    *phy_rd_data = frame_reader(buf).get_le16();
    soc_cm_debug(DK_MIIM, "drv_miim_read: read data=0x%04x\n", *phy_rd_data);
    return rv;
}

int drv_miim_write(int unit, uint8_t phy_addr, uint8_t reg, uint16_t data) {
    SOC_ASSERT(!sal_int_context(), "miim");
    soc_cm_debug(DK_MIIM, "drv_miim_write: id=0x%02x addr=0x%02x data=0x%04x\n", phy_addr, reg, data);
    uint32_t addr = 0;
    if (!miim_addr(unit, phy_addr, reg, &addr)) return SOC_E_RESOURCE;
    uint8_t buf[2];
    // Low byte first, matching drv_miim_read.
    frame_writer(buf).put_le16(data);
    sal_mutex_take(spi_mutex, sal_mutex_FOREVER);
    int rv = soc_spi_write(unit, addr, buf, 2);
    sal_mutex_give(spi_mutex);
    return rv;
}

// ---- Ageing timer ----------------------------------------------------------

int drv_age_timer_set(int unit, uint32_t enable, uint32_t age) {
    soc_cm_debug(DK_VERBOSE, "drv_age_timer_set: unit %d, %sable, age_time = %d\n", unit, enable ? "en" : "dis", age);
    // The limit applies just when enabling; a disable ignores the age and writes 0.
    if (enable && age > AGE_TIME_MAX) return SOC_E_PARAM;
    uint32_t buf[2];
    // Read first, so the other fields of SPTAGT are kept.
    SOC_IF_ERROR_RETURN(reg_read(unit, SPTAGTr, 0, buf));
    SOC_IF_ERROR_RETURN(field_set(unit, SPTAGTr, buf, AGE_TIMEf, enable ? age : 0));
    return reg_write(unit, SPTAGTr, 0, buf);
}

// There is no separate enable bit: an age of zero is reported as disabled, which is what
// drv_age_timer_set writes to turn ageing off.
int drv_age_timer_get(int unit, uint32_t* enable, uint32_t* age) {
    uint32_t buf[2];
    SOC_IF_ERROR_RETURN(reg_read(unit, SPTAGTr, 0, buf));
    const uint32_t t = field_get(unit, SPTAGTr, buf, AGE_TIMEf);
    *enable = t ? 1 : 0;
    *age = t;
    soc_cm_debug(DK_VERBOSE, "drv_age_timer_get: unit %d, %sable, age_time = %d\n", unit, *enable ? "en" : "dis",
                 *age);
    return SOC_E_NONE;
}

// ---- Special MAC addresses -------------------------------------------------

int drv_mac_set(int unit, soc_pbmp_t bmp, uint32_t mac_type, uint8_t* mac, uint32_t value) {
    // Type 10 deletes all secure addresses and needs no MAC, so the address is printed only for
    // other types and only when the pointer is set.
    if (mac_type == 10) {
        soc_cm_debug(DK_VERBOSE, "drv_mac_set: unit %d, val = %x, type = %d", unit, SOC_PBMP_WORD_GET(bmp, 0),
                     mac_type);
    } else if (mac) {
        soc_cm_debug(DK_VERBOSE,
                     "drv_mac_set: unit %d, bmp = %x, type = %d,              mac =%02x-%02x-%02x-%02x-%02x-%02x\n",
                     unit, SOC_PBMP_WORD_GET(bmp, 0), mac_type, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    }
    if (mac_type == 0 || mac_type > 10) return SOC_E_PARAM;
    if (mac_type == 7) return SOC_E_UNAVAIL;
    if (mac_type != 10 && !mac) return SOC_E_PARAM;
    // Type 10 may come with a null pointer, which must not be read.
    const uint64_t addr = mac_type == 10 ? 0 : mac_to_u64(mac);
    const uint32_t cls = SOC_INFO(unit).chip;

    switch (mac_type) {
    case 1:  // BPDU address
        // For this type value chooses the register: 0 the BPDU address, 1 the first group address,
        // anything else the second. The group registers are accepted on the BCM5324 A1 alone.
        if (value == 0) return addr_reg_write(unit, BPDU_MCADDRr, BPDU_MC_ADDRf, addr);
        if (!(cls & SOC_CLASS_BCM5324_A1)) return SOC_E_PARAM;
        // Types 2 and 3 use these same group registers with the multiport switch on, so it is
        // turned off before the address is replaced.
        SOC_IF_ERROR_RETURN(mpaddr_en_set(unit, 0));
        return addr_reg_write(unit, value == 1 ? GRPADDR1r : GRPADDR2r, GRP_ADDRf, addr);
    case 2:
    case 3: {  // multiport addresses
        const uint32_t grp = mac_type == 2 ? GRPADDR1r : GRPADDR2r;
        const uint32_t vec = mac_type == 2 ? PORTVEC1r : PORTVEC2r;
        const uint32_t ports = SOC_PBMP_WORD_GET(bmp, 0);
        // Bits beyond the last port are refused before the first write.
        if (ports >> SOC_MAX_NUM_PORTS) return SOC_E_PARAM;
        SOC_IF_ERROR_RETURN(addr_reg_write(unit, grp, GRP_ADDRf, addr));
        SOC_IF_ERROR_RETURN(mpaddr_en_set(unit, 1));
        // The vector is built from zero, so the new port set replaces the old one instead of
        // adding to it.
        uint32_t buf[2] = {0, 0};
        SOC_IF_ERROR_RETURN(field_set(unit, vec, buf, PORT_VCTRf, ports));
        return reg_write(unit, vec, 0, buf);
    }
    case 4: {  // 802.1X unicast destination: only the address field changes
        int rv = SOC_E_NONE;
        for (int port = 0; port < SOC_MAX_NUM_PORTS; port++) {
            if (!SOC_PBMP_MEMBER(bmp, port)) continue;
            // The register is read for each port because the address is one field among others in
            // it.
            uint32_t buf[2];
            SOC_IF_ERROR_RETURN(reg_read(unit, PORT_EAP_CONr, port, buf));
            SOC_IF_ERROR_RETURN(field_set64(unit, PORT_EAP_CONr, buf, EAP_UNI_DAf, addr));
            rv = reg_write(unit, PORT_EAP_CONr, port, buf);
            if (rv < 0) return rv;
        }
        return rv;
    }
    case 5: {  // ingress mirror address: the upper 24 bits, the rest kept
        uint32_t buf[2];
        SOC_IF_ERROR_RETURN(reg_read(unit, IGMIRMACr, 0, buf));
        // For bytes 01 02 03 04 05 06 the field gets 0x010203. drv_mac_get shifts it back and so
        // returns 01 02 03 00 00 00.
        SOC_IF_ERROR_RETURN(field_set(unit, IGMIRMACr, buf, IN_MIR_MACf, uint32_t(addr >> 24)));
        return reg_write(unit, IGMIRMACr, 0, buf);
    }
    case 6:
        return addr_reg_write(unit, EGMIRMACr, OUT_MIR_MACf, addr);
    case 8:
        return secmac_add(unit, bmp, addr);
    case 9:
        return secmac_delete(unit, bmp, addr);
    case 10:
        return secmac_delete_all(unit, bmp);
    default:
        return SOC_E_PARAM;
    }
}

// Reads back what drv_mac_set stored for types 1 to 6. The port argument has three uses: for type
// 1 it selects the register as value does in the setter, for type 4 it is a port number, and for
// the others it is ignored. The MAC is written only after the reads succeed.
int drv_mac_get(int unit, uint32_t port, uint32_t mac_type, soc_pbmp_t* bmp, uint8_t* mac) {
    if (!mac) return SOC_E_PARAM;
    const uint32_t cls = SOC_INFO(unit).chip;
    uint64_t addr = 0;
    switch (mac_type) {
    case 1:
        if (port == 0) {
            SOC_IF_ERROR_RETURN(addr_reg_read(unit, BPDU_MCADDRr, BPDU_MC_ADDRf, &addr));
        } else {
            if (!(cls & SOC_CLASS_BCM5324_A1)) return SOC_E_PARAM;
            // A read leaves the multiport address switch as it is.
            SOC_IF_ERROR_RETURN(addr_reg_read(unit, port == 1 ? GRPADDR1r : GRPADDR2r, GRP_ADDRf, &addr));
        }
        break;
    case 2:
    case 3: {
        SOC_IF_ERROR_RETURN(addr_reg_read(unit, mac_type == 2 ? GRPADDR1r : GRPADDR2r, GRP_ADDRf, &addr));
        const uint32_t vec = mac_type == 2 ? PORTVEC1r : PORTVEC2r;
        uint32_t buf[2];
        SOC_IF_ERROR_RETURN(reg_read(unit, vec, 0, buf));
        // The port set is optional; a caller that wants the address alone passes null.
        if (bmp) *bmp = field_get(unit, vec, buf, PORT_VCTRf);
        break;
    }
    case 4: {
        // The port is unsigned, so this one test also catches a negative number passed in.
        if (port >= uint32_t(SOC_MAX_NUM_PORTS)) return SOC_E_PORT;
        uint32_t buf[2];
        SOC_IF_ERROR_RETURN(reg_read(unit, PORT_EAP_CONr, int(port), buf));
        addr = field_get64(unit, PORT_EAP_CONr, buf, EAP_UNI_DAf);
        break;
    }
    case 5: {
        uint32_t buf[2];
        SOC_IF_ERROR_RETURN(reg_read(unit, IGMIRMACr, 0, buf));
        addr = uint64_t(field_get(unit, IGMIRMACr, buf, IN_MIR_MACf)) << 24;
        break;
    }
    case 6:
        SOC_IF_ERROR_RETURN(addr_reg_read(unit, EGMIRMACr, OUT_MIR_MACf, &addr));
        break;
    default:  // no address of that kind is read back
        return SOC_E_PARAM;
    }
    u64_to_mac(addr, mac);
    soc_cm_debug(DK_VERBOSE,
                 "drv_mac_get: unit %d, port = %d, type = %d,          mac =%02x-%02x-%02x-%02x-%02x-%02x\n", unit,
                 port, mac_type, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return SOC_E_NONE;
}

// ---- Mirroring -------------------------------------------------------------

int drv_mirror_set(int unit, uint32_t enable, uint32_t mport, soc_pbmp_t imask, soc_pbmp_t emask) {
    soc_cm_debug(DK_PORT,
                 "drv_mirror_set : unit %d, %sable, m_port = %d,         ingress_bmp = 0x%x, egress_bmp = 0x%x\n",
                 unit, enable ? "en" : "dis", mport, SOC_PBMP_WORD_GET(imask, 0), SOC_PBMP_WORD_GET(emask, 0));
    // The masks are one word each, one bit per port.
    const uint32_t in = SOC_PBMP_WORD_GET(imask, 0), out = SOC_PBMP_WORD_GET(emask, 0);
    const uint32_t cls = SOC_INFO(unit).chip;
    // Everything is checked before the first write.
    if ((in >> SOC_MAX_NUM_PORTS) || (out >> SOC_MAX_NUM_PORTS)) return SOC_E_PARAM;
    if (enable && mport >= uint32_t(SOC_MAX_NUM_PORTS)) return SOC_E_PARAM;
    // The class matters just for enabling, so a disable goes through on any chip.
    if (enable && !(cls & (SOC_CLASS_BCM5324 | 0x93800000u))) return SOC_E_UNAVAIL;

    uint32_t buf[2];
    // Both port masks are written before the capture register, so when mirroring is turned on its
    // source ports are already in place.
    SOC_IF_ERROR_RETURN(reg_read(unit, IGMIRCTLr, 0, buf));
    SOC_IF_ERROR_RETURN(field_set(unit, IGMIRCTLr, buf, IN_MIR_MSKf, in));
    SOC_IF_ERROR_RETURN(reg_write(unit, IGMIRCTLr, 0, buf));
    SOC_IF_ERROR_RETURN(reg_read(unit, EGMIRCTLr, 0, buf));
    SOC_IF_ERROR_RETURN(field_set(unit, EGMIRCTLr, buf, OUT_MIR_MSKf, out));
    SOC_IF_ERROR_RETURN(reg_write(unit, EGMIRCTLr, 0, buf));

    SOC_IF_ERROR_RETURN(reg_read(unit, MIRCAPCTLr, 0, buf));
    if (enable) {
        SOC_IF_ERROR_RETURN(field_set(unit, MIRCAPCTLr, buf, MIR_ENf, 1));
        // The BCM5324 takes the capture port as a bitmap, the others as a number: port 5 is
        // written as 0x20 or as 5. The range check above keeps the shift valid.
        const uint32_t cap = (cls & SOC_CLASS_BCM5324) ? uint32_t(1) << mport : mport;
        SOC_IF_ERROR_RETURN(field_set(unit, MIRCAPCTLr, buf, SMIR_CAP_PORTf, cap));
    } else {
        // The capture port field is left as read, so a disable does not erase it.
        SOC_IF_ERROR_RETURN(field_set(unit, MIRCAPCTLr, buf, MIR_ENf, 0));
    }
    SOC_IF_ERROR_RETURN(reg_write(unit, MIRCAPCTLr, 0, buf));
    return SOC_E_NONE;
}

int drv_mirror_get(int unit, uint32_t* enable, uint32_t* mport, soc_pbmp_t* imask, soc_pbmp_t* emask) {
    uint32_t buf[2];
    SOC_IF_ERROR_RETURN(reg_read(unit, IGMIRCTLr, 0, buf));
    *imask = field_get(unit, IGMIRCTLr, buf, IN_MIR_MSKf);
    SOC_IF_ERROR_RETURN(reg_read(unit, EGMIRCTLr, 0, buf));
    *emask = field_get(unit, EGMIRCTLr, buf, OUT_MIR_MSKf);
    SOC_IF_ERROR_RETURN(reg_read(unit, MIRCAPCTLr, 0, buf));
    const uint32_t cap = field_get(unit, MIRCAPCTLr, buf, SMIR_CAP_PORTf);
    if (field_get(unit, MIRCAPCTLr, buf, MIR_ENf)) {
        *enable = 1;
        if (SOC_INFO(unit).chip & SOC_CLASS_BCM5324) {
            // Turns the bitmap back into a port number by its lowest set bit: 0x20 gives 5.
            for (uint32_t p = 0; p < 32; p++) {
                if (cap & (uint32_t(1) << p)) {
                    *mport = p;
                    break;
                }
            }
        } else {
            *mport = cap;
        }
    } else {
        *enable = 0;
        *mport = cap;
    }
    soc_cm_debug(DK_PORT,
                 "drv_mirror_get : unit %d, %sable, m_port = %d,         ingress_bmp = 0x%x, egress_bmp = 0x%x\n",
                 unit, *enable ? "en" : "dis", *mport, SOC_PBMP_WORD_GET(*imask, 0), SOC_PBMP_WORD_GET(*emask, 0));
    return SOC_E_NONE;
}

// ---- 802.1X global set-up --------------------------------------------------

int drv_dot1x_config_set(int unit) {
    // Sets up three registers in turn, each read first so that fields not named here keep their
    // values.
    uint32_t buf[2];
    SOC_IF_ERROR_RETURN(reg_read(unit, MAC_SEC_CON0r, 0, buf));
    SOC_IF_ERROR_RETURN(field_set(unit, MAC_SEC_CON0r, buf, MAC_SEC_1X_PASSf, 1));
    SOC_IF_ERROR_RETURN(reg_write(unit, MAC_SEC_CON0r, 0, buf));

    SOC_IF_ERROR_RETURN(reg_read(unit, MAC_SEC_CON3r, 0, buf));
    // The block mode field takes one bit per port, and the fe bitmap goes in as the new value, so
    // the bits of ports outside it are cleared.
    SOC_IF_ERROR_RETURN(
        field_set(unit, MAC_SEC_CON3r, buf, MAC_SEC_BLK_MODEf, SOC_PBMP_WORD_GET(SOC_INFO(unit).fe.bitmap, 0)));
    SOC_IF_ERROR_RETURN(reg_write(unit, MAC_SEC_CON3r, 0, buf));

    static constexpr uint32_t off_fields[] = {
        EN_DHCPf,   EN_2_DIPf,  EN_ARPf,    EN_MAC_2Ff, EN_MAC_2Ef, EN_MAC_2Df, EN_MAC_2Cf,
        EN_MAC_2Bf, EN_MAC_2Af, EN_MAC_29f, EN_MAC_28f, EN_MAC_27f, EN_MAC_26f, EN_MAC_25f,
        EN_MAC_24f, EN_MAC_23f, EN_MAC_22f, EN_MAC_21f, EN_MAC_20f, EN_MAC_10f, DIS_OLD_MAN03f,
        EN_EAP_PT_CHKf,
    };
    // All the field changes below are made in buf and reach the chip in one write, so no half-made
    // filter setting is ever active.
    SOC_IF_ERROR_RETURN(reg_read(unit, EAP_GLO_CONr, 0, buf));
    // To change a filter's default, move its field between this list and the two lines that set
    // fields to 1.
    for (uint32_t f : off_fields) SOC_IF_ERROR_RETURN(field_set(unit, EAP_GLO_CONr, buf, f, 0));
    SOC_IF_ERROR_RETURN(field_set(unit, EAP_GLO_CONr, buf, EN_MAC_02_04_0Ff, 1));
    SOC_IF_ERROR_RETURN(field_set(unit, EAP_GLO_CONr, buf, EN_MAC_BPDUf, 1));
    return reg_write(unit, EAP_GLO_CONr, 0, buf);
}

// The 5348 group keeps these controls in registers this chip layer has no
// map for.
int drv_dot1x_config_5348_set(int) { return SOC_E_UNAVAIL; }
