// MAC drivers of the BCM5324. Both drivers share everything but init and
// enable; the shared operations tell the port's class (10/100, gigabit or
// the CPU port) from the unit's port lists.
#include "chip/mac/mac_drv.h"

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/phy.h"
#include "chip/reg.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"

namespace {

// Implements the MAC operations of a port as read-modify-write accesses to switch registers and
// gathers them into two driver records. mac_probe picks the record from the port's class, and the
// operations classify the port again on each call that depends on it, so a bad unit or port is
// refused before a register is touched. Settings go to per-port control and override registers,
// while duplex, speed and pause are read from registers that pack the bits of many ports into one
// word. Registers shared between ports, and the override registers, are changed under RegLock.
enum class PortClass { None, Fe, Ge, Cpu };

// Either bit in a port's type marks it as the CPU port.
constexpr uint32_t kCpuPortTypes = 0x20 | 0x40;
constexpr uint32_t kDkTests = 0x8000;  // debug category "TEsts"

PortClass port_class(int unit, int port) {
    // The range and null checks come first because SOC_INFO needs an attached unit. The port lists
    // are asked before the port type, so a port in the fe or ge bitmap is classed by that bitmap
    // even if its type has a CPU bit.
    if (unit < 0 || unit >= SOC_MAX_NUM_DEVICES || !soc_control[unit]) return PortClass::None;
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return PortClass::None;
    const soc_info_t& si = SOC_INFO(unit);
    if (SOC_PBMP_MEMBER(si.fe.bitmap, port)) return PortClass::Fe;
    if (SOC_PBMP_MEMBER(si.ge.bitmap, port)) return PortClass::Ge;
    if (si.port_type[port] & kCpuPortTypes) return PortClass::Cpu;
    return PortClass::None;
}

// The unit's register lock around a read-modify-write; units without one
// (never after attach) run the access unlocked.
class RegLock {
public:
    // Indexes soc_control directly, so the unit must already have passed port_class. The mutex
    // pointer is kept, and the destructor gives back the same one that was taken.
    explicit RegLock(int unit) : m_(soc_control[unit] ? soc_control[unit]->override_lock : nullptr) {
        if (m_) sal_mutex_take(m_, sal_mutex_FOREVER);
    }
    ~RegLock() {
        if (m_) sal_mutex_give(m_);
    }
    // A copy would give the mutex a second time when it is destroyed.
    RegLock(const RegLock&) = delete;
    RegLock& operator=(const RegLock&) = delete;

private:
    sal_mutex_t m_;
};

// Register read and write of one instance, through the unit's services.
int mac_reg_read(int unit, uint32_t reg, int port, uint32_t* buf) {
    const drv_services_t* s = DRV_SERVICES(unit);
    // Both words are cleared first, so a register that fills one word leaves buf[1] at zero.
    // Callers pass two words in every case.
    buf[0] = buf[1] = 0;
    return s->reg_read(unit, s->reg_addr(unit, reg, port, 0), buf, s->reg_length_get(unit, reg));
}

int mac_reg_write(int unit, uint32_t reg, int port, uint32_t* buf) {
    const drv_services_t* s = DRV_SERVICES(unit);
    return s->reg_write(unit, s->reg_addr(unit, reg, port, 0), buf, s->reg_length_get(unit, reg));
}

void mac_field_set(int unit, uint32_t reg, uint32_t* buf, uint32_t field, uint32_t value) {
    // The field call takes a two-word value; the zero upper word is there for fields wider than 32
    // bits.
    uint32_t v[2] = {value, 0};
    DRV_SERVICES(unit)->reg_field_set(unit, reg, buf, field, v);
}

uint32_t mac_field_get(int unit, uint32_t reg, uint32_t* buf, uint32_t field) {
    uint32_t v[2] = {0, 0};
    DRV_SERVICES(unit)->reg_field_get(unit, reg, buf, field, v);
    return v[0];
}

// Transmit and receive of the port's MAC on (enable) or off.
int mac_txrx_set(int unit, uint32_t reg, int port, int enable) {
    uint32_t buf[2];
    int rv = mac_reg_read(unit, reg, port, buf);
    if (rv < 0) return rv;
    // The register holds disable bits, so the sense is turned round: enable 1 writes 0 to both.
    // One register write changes transmit and receive together.
    const uint32_t dis = enable ? 0 : 1;
    mac_field_set(unit, reg, buf, MITX_DISf, dis);
    mac_field_set(unit, reg, buf, MIRX_DISf, dis);
    return mac_reg_write(unit, reg, port, buf);
}

// Judges by the transmit bit alone, which mac_txrx_set writes together with the receive bit. On a
// failed read the caller's value is left as it was.
int mac_tx_enabled(int unit, uint32_t reg, int port, int* enable) {
    uint32_t buf[2];
    int rv = mac_reg_read(unit, reg, port, buf);
    if (rv < 0) return rv;
    *enable = mac_field_get(unit, reg, buf, MITX_DISf) ? 0 : 1;
    return SOC_E_NONE;
}

// Receive pause bit of a gigabit port in SW_FLOW_CON; its transmit bit is
// the next one up.
int ge_rx_pause_bit(int port) { return port == 25 ? 25 : 27; }

// Flow control on with the port's own pause bits cleared (bits: mask of
// the port's bits in SW_FLOW_CON).
int flow_con_init(int unit, uint32_t port_bits) {
    // SW_FLOW_CON is one register for the whole unit, so another port's update between this read
    // and the write would otherwise be lost.
    RegLock lock(unit);
    uint32_t buf[2];
    int rv = mac_reg_read(unit, SW_FLOW_CONr, 0, buf);
    if (rv < 0) return rv;
    mac_field_set(unit, SW_FLOW_CONr, buf, SW_FLOE_CON_ENf, 1);
    // Pause bits are cleared straight in the first word; the other ports' bits go back as they
    // were read.
    buf[0] &= ~port_bits;
    mac_field_set(unit, SW_FLOW_CONr, buf, TXFLOW_HALF_MODEf, 1);
    return mac_reg_write(unit, SW_FLOW_CONr, 0, buf);
}

// A status-override register field of the port written under the register
// lock.
int sts_override_set(int unit, uint32_t reg, int port, uint32_t field, uint32_t value) {
    // Released by the destructor on each return path, including a failed read.
    RegLock lock(unit);
    uint32_t buf[2];
    int rv = mac_reg_read(unit, reg, port, buf);
    if (rv < 0) return rv;
    mac_field_set(unit, reg, buf, field, value);
    return mac_reg_write(unit, reg, port, buf);
}

}  // namespace

// ---- Choice of driver -------------------------------------------------------

int mac_probe(int unit, int port, const mac_driver_t** macd) {
    switch (port_class(unit, port)) {
    case PortClass::Fe: *macd = &drv_mac_fe; return SOC_E_NONE;
    case PortClass::Ge: *macd = &drv_mac_ge; return SOC_E_NONE;
    case PortClass::Cpu:
        // The CPU port's MAC is a 10/100 one on the BCM5324; the other
        // switch classes have a gigabit one.
        if (SOC_INFO(unit).chip & SOC_CLASS_BCM5324) {
            *macd = &drv_mac_fe;
        } else if (SOC_INFO(unit).chip & 0xff800000u) {
            *macd = &drv_mac_ge;
        } else {
            // The caller's pointer is left unset here, as it is for a port of no class.
            return SOC_E_RESOURCE;
        }
        return SOC_E_NONE;
    case PortClass::None: break;
    }
    return SOC_E_UNAVAIL;
}

// The port services' name for the same choice.
int mac_driver_probe(int unit, int port, const mac_driver_t** macd) { return mac_probe(unit, port, macd); }

// ---- Init and enable ----------------------------------------------------------

int drv_mac_fe_init(int unit, int port) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_init\n");
    // Accepts any classed port, unlike the gigabit init, because this driver also serves the CPU
    // port.
    if (port_class(unit, port) == PortClass::None) return SOC_E_PORT;
    int rv = mac_txrx_set(unit, TH_PCTLr, port, 1);
    if (rv < 0) return rv;
    // Each port this driver serves owns the SW_FLOW_CON bit of its own number, so port 5 clears
    // mask 0x20.
    soc_cm_debug(kDkTests, "drv_mac_fe_init: diable SW flow control bit at port=%d\n", port);
    return flow_con_init(unit, 1u << port);
}

// Runs in three steps and stops at the first failure: MAC on, pause bits cleared, status override
// off. Steps already done are not undone.
int drv_mac_ge_init(int unit, int port) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_ge_init\n");
    if (port_class(unit, port) != PortClass::Ge) return SOC_E_PORT;
    int rv = mac_txrx_set(unit, G_PCTLr, port, 1);
    if (rv < 0) return rv;
    // Port 25 has receive bit 25 and transmit bit 26, mask 0x06000000. The other gigabit port has
    // bits 27 and 28, mask 0x18000000.
    const int rx = ge_rx_pause_bit(port);
    rv = flow_con_init(unit, (1u << rx) | (1u << (rx + 1)));
    if (rv < 0) return rv;
    // Speed, duplex and flow control of the port come from its PHY again.
    return sts_override_set(unit, STS_OVERRIDE_GPr, port, EN_STS_OVERRIDEf, 0);
}

// Turns both directions on or off in TH_PCTL. Any nonzero enable counts as on.
int drv_mac_fe_enable_set(int unit, int port, int enable) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_enable_set\n");
    if (port_class(unit, port) == PortClass::None) return SOC_E_PORT;
    return mac_txrx_set(unit, TH_PCTLr, port, enable);
}

int drv_mac_ge_enable_set(int unit, int port, int enable) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_ge_enable_set\n");
    if (port_class(unit, port) != PortClass::Ge) return SOC_E_PORT;
    return mac_txrx_set(unit, G_PCTLr, port, enable);
}

int drv_mac_fe_enable_get(int unit, int port, int* enable) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_enable_get\n");
    if (port_class(unit, port) == PortClass::None) return SOC_E_PORT;
    if (!enable) return SOC_E_PARAM;
    return mac_tx_enabled(unit, TH_PCTLr, port, enable);
}

// The class is checked before the pointer, so a wrong port gives SOC_E_PORT even when enable is
// null.
int drv_mac_ge_enable_get(int unit, int port, int* enable) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_ge_enable_get\n");
    if (port_class(unit, port) != PortClass::Ge) return SOC_E_PORT;
    if (!enable) return SOC_E_PARAM;
    return mac_tx_enabled(unit, G_PCTLr, port, enable);
}

// ---- Duplex and speed -----------------------------------------------------------

int drv_mac_fe_ge_duplex_set(int unit, int port, int duplex) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_duplex_set: u=%d p=%d FD=%x\n", unit, port, duplex);
    switch (port_class(unit, port)) {
    case PortClass::Fe:
        // On the 10/100 override registers a set bit means half duplex.
        return sts_override_set(unit, STS_OVERRIDE_Pr, port, DUPLX_MODEf, duplex ? 0 : 1);
    case PortClass::Ge:
        // The gigabit override register has the opposite sense to the 10/100 one: here a set bit
        // means full duplex.
        return sts_override_set(unit, STS_OVERRIDE_GPr, port, DUPLX_MODEf, duplex ? 1 : 0);
    // The CPU port ends here too, as it has no override register in this driver.
    default: return SOC_E_PARAM;
    }
}

// Writes the speed into the port's override register, with a coding that depends on the class.
// Speeds a class does not list are written as its 10 Mb/s code.
int drv_mac_fe_ge_speed_set(int unit, int port, int speed) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_speed_set: u=%d p=%d sp=%d\n", unit, port, speed);
    switch (port_class(unit, port)) {
    case PortClass::Fe:
        // A set bit means 10 Mb/s.
        return sts_override_set(unit, STS_OVERRIDE_Pr, port, SPEED_Rf, speed == 100 ? 0 : 1);
    case PortClass::Ge:
        // Uses the same codes that drv_mac_fe_ge_speed_get reads back: 2 for 1000, 1 for 100 and 0
        // for 10.
        return sts_override_set(unit, STS_OVERRIDE_GPr, port, GIGA_SPEEDf,
                                speed == 1000 ? 2 : speed == 100 ? 1 : 0);
    default: return SOC_E_PARAM;
    }
}

// Reads the status register rather than the override that duplex_set writes. DUPSTS has one bit
// per port and a set bit is reported as 1, full duplex, for both classes.
int drv_mac_fe_ge_duplex_get(int unit, int port, int* duplex) {
    if (port_class(unit, port) == PortClass::None) return SOC_E_PARAM;
    if (!duplex) return SOC_E_PARAM;
    uint32_t buf[2];
    // Instance 0, because one register holds the status of all ports; the port number is used as
    // the bit position instead.
    int rv = mac_reg_read(unit, DUPSTSr, 0, buf);
    if (rv < 0) return rv;
    *duplex = int((buf[0] >> port) & 1);
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_duplex_get: u=%d p=%d FD=%x\n", unit, port, *duplex);
    return SOC_E_NONE;
}

int drv_mac_fe_ge_speed_get(int unit, int port, int* speed) {
    const PortClass c = port_class(unit, port);
    if (c == PortClass::None) return SOC_E_PARAM;
    if (!speed) return SOC_E_PARAM;
    uint32_t buf[2];
    int rv = mac_reg_read(unit, SPDSTSr, 0, buf);
    if (rv < 0) return rv;
    int sp;
    if (c == PortClass::Ge) {
        // Gigabit ports have two bits each, placed above the single bits of the lower ports. Port
        // 25 shifts by 2 * 25 - 25 = 25 and reads bits 25 and 26; port 26 shifts by 27 and reads
        // bits 27 and 28. Code 3 stands for no speed and fails.
        switch ((buf[0] >> (2 * port - 25)) & 3) {
        case 0: sp = 10; break;
        case 1: sp = 100; break;
        case 2: sp = 1000; break;
        default: return SOC_E_FAIL;
        }
    } else {
        // The 10/100 and CPU ports have one bit each: set for 100, clear for 10.
        sp = ((buf[0] >> port) & 1) ? 100 : 10;
    }
    *speed = sp;
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_speed_get: u=%d p=%d sp=%d\n", unit, port, sp);
    return SOC_E_NONE;
}

// ---- Pause --------------------------------------------------------------------

int drv_mac_fe_ge_pause_set(int unit, int port, int pause_tx, int pause_rx) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_pause_set: u=%d p=%d rxpause=0x%x txpause=0x%x\n", unit, port,
                 pause_rx, pause_tx);
    // Minus one means leave that direction alone, so with both at -1 there is nothing to write.
    if (pause_tx == -1 && pause_rx == -1) return SOC_E_NONE;
    const PortClass c = port_class(unit, port);
    if (c == PortClass::None) return SOC_E_PARAM;

    // SW_FLOW_CON and QOS_PAUSE_EN hold every port's bits: the whole
    // update runs under the register lock.
    RegLock lock(unit);
    // With the lock already held, the code below uses the plain register helpers. flow_con_init
    // and sts_override_set take the lock themselves.
    uint32_t buf[2];
    int rv = mac_reg_read(unit, SW_FLOW_CONr, 0, buf);
    if (rv < 0) return rv;

    // Becomes true when this call turns on at least one direction; it then decides both the global
    // enable and the port's QOS_PAUSE_EN bit.
    bool enabled = false;
    switch (c) {
    case PortClass::Fe:
    case PortClass::Cpu:
        // One symmetric pause bit: only the transmit side counts.
        if (pause_tx == -1) return SOC_E_NONE;
        if (pause_tx) {
            buf[0] |= 1u << port;
            enabled = true;
        } else {
            buf[0] &= ~(1u << port);
        }
        break;
    case PortClass::Ge: {
        // The two directions are handled apart, so a -1 in one keeps that bit as read. For port 25
        // with transmit 1 and receive 0, bit 26 is set, bit 25 is cleared, and bit 25 of
        // QOS_PAUSE_EN is set further down.
        const int rx_bit = ge_rx_pause_bit(port), tx_bit = rx_bit + 1;
        if (pause_rx != -1) {
            if (pause_rx) {
                buf[0] |= 1u << rx_bit;
                enabled = true;
            } else {
                buf[0] &= ~(1u << rx_bit);
            }
        }
        if (pause_tx != -1) {
            if (pause_tx) {
                buf[0] |= 1u << tx_bit;
                enabled = true;
            } else {
                buf[0] &= ~(1u << tx_bit);
            }
        }
        break;
    }
    case PortClass::None: return SOC_E_PARAM;
    }
    // The enable field serves all ports, so it is set here when needed but not cleared when one
    // port turns pause off.
    if (enabled) mac_field_set(unit, SW_FLOW_CONr, buf, SW_FLOE_CON_ENf, 1);
    rv = mac_reg_write(unit, SW_FLOW_CONr, 0, buf);
    if (rv < 0) return rv;

    // A second read-modify-write, reusing buf. If it fails, the SW_FLOW_CON change above stays in
    // the chip.
    rv = mac_reg_read(unit, QOS_PAUSE_ENr, 0, buf);
    if (rv < 0) return rv;
    // This register is indexed by the port number for both classes, unlike SW_FLOW_CON, where a
    // gigabit port has its own pair of bits.
    if (enabled) {
        buf[0] |= 1u << port;
    } else if (c == PortClass::Ge && pause_tx != -1) {
        buf[0] &= ~(1u << port);
    }
    return mac_reg_write(unit, QOS_PAUSE_ENr, 0, buf);
}

// Reads back the bits pause_set writes. A 10/100 or CPU port has one bit, so both results are
// equal there; a gigabit port reports each direction from its own bit.
int drv_mac_fe_ge_pause_get(int unit, int port, int* pause_tx, int* pause_rx) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_pause_get: bcm5324..\n");
    const PortClass c = port_class(unit, port);
    if (c == PortClass::None || !pause_tx || !pause_rx) return SOC_E_PARAM;
    uint32_t buf[2];
    int rv = mac_reg_read(unit, SW_FLOW_CONr, 0, buf);
    if (rv < 0) return rv;
    int tx, rx;
    if (c == PortClass::Ge) {
        const int rx_bit = ge_rx_pause_bit(port);
        rx = int((buf[0] >> rx_bit) & 1);
        tx = int((buf[0] >> (rx_bit + 1)) & 1);
    } else {
        tx = rx = int((buf[0] >> port) & 1);
    }
    *pause_tx = tx;
    *pause_rx = rx;
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_pause_get: %x %x\n", tx, rx);
    return SOC_E_NONE;
}

// Returns success without storing the address, and the getter below answers SOC_E_UNAVAIL.
int drv_mac_fe_ge_pause_addr_set(int, int, uint8_t*) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_pause_addr_set:\n");
    return SOC_E_NONE;
}

int drv_mac_fe_ge_pause_addr_get(int, int, uint8_t*) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_pause_addr_get:\n");
    return SOC_E_UNAVAIL;
}

// ---- Loopback, interface, ability, frame size, gap ------------------------------

int drv_mac_fe_ge_loopback_set(int, int, int loopback) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_loopback_set\n");
    // The chip has no MAC loopback.
    return loopback == 1 ? SOC_E_UNAVAIL : SOC_E_NONE;
}

// Reports loopback as off in every case, which agrees with loopback_set refusing to turn it on.
int drv_mac_fe_ge_loopback_get(int, int, int* loopback) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_loopback_get\n");
    if (!loopback) return SOC_E_PARAM;
    *loopback = 0;
    return SOC_E_NONE;
}

// The interface cannot be chosen here; interface_get reads it from the strap status.
int drv_mac_fe_ge_interface_set(int, int, int) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_interface_set\n");
    return SOC_E_UNAVAIL;
}

int drv_mac_fe_ge_interface_get(int unit, int port, int* pif) {
    const PortClass c = port_class(unit, port);
    if (c == PortClass::None || !pif) return SOC_E_PARAM;
    // MII stands for the 10/100 and CPU ports, which need no register read.
    int v = SOC_PORT_IF_MII;
    if (c == PortClass::Ge) {
        uint32_t buf[2];
        int rv = mac_reg_read(unit, STRAP_STSr, 0, buf);
        if (rv < 0) return rv;
        // Each gigabit port has its own select field in the shared strap register: GIGA0 for port
        // 25, GIGA1 for the other.
        const uint32_t sel = mac_field_get(unit, STRAP_STSr, buf, port == 25 ? GIGA0_IFSELf : GIGA1_IFSELf);
        // Indexed by the strap value: 0 is RGMII, 1 TBI, 2 GMII and 3 MII. The mask keeps the
        // index inside the four entries.
        static constexpr int kIf[4] = {SOC_PORT_IF_RGMII, SOC_PORT_IF_TBI, SOC_PORT_IF_GMII, SOC_PORT_IF_MII};
        v = kIf[sel & 3];
    }
    *pif = v;
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_interface_get : pif = %d\n", v);
    return SOC_E_NONE;
}

int drv_mac_fe_ge_ability_get(int unit, int port, uint32_t* mode) {
    const PortClass c = port_class(unit, port);
    if (c == PortClass::None || !mode) return SOC_E_PARAM;
    // 10/100: both speeds and duplexes, both pause directions, MII. Gigabit
    // adds 1000 full, asymmetric pause, TBI and GMII.
    const uint32_t ab = c == PortClass::Ge ? 0x1FC2Fu : 0x4C0Fu;
    *mode = ab;
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_ability_get: ability=0x%x\n", ab);
    return SOC_E_NONE;
}

int drv_mac_fe_ge_frame_max_set(int, int, int) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_frame_max_set\n");
    return SOC_E_UNAVAIL;
}

// A fixed 0x600, 1536 bytes, for all ports, since frame_max_set refuses any change.
int drv_mac_fe_ge_frame_max_get(int, int, int* size) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_frame_max_get\n");
    if (!size) return SOC_E_PARAM;
    *size = 0x600;
    return SOC_E_NONE;
}

int drv_mac_fe_ge_ifg_set(int, int, int, int, int) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_ifg_set\n");
    return SOC_E_NONE;
}

int drv_mac_fe_ge_ifg_get(int, int, int, int, int*) {
    soc_cm_debug(DK_VERBOSE, "drv_mac_fe_ge_ifg_get\n");
    return SOC_E_NONE;
}

// ---- Driver records ---------------------------------------------------------------

const mac_driver_t drv_mac_fe = {
    "drv 10/100mb MAC Driver",
    drv_mac_fe_init,
    drv_mac_fe_enable_set,
    drv_mac_fe_enable_get,
    drv_mac_fe_ge_duplex_set,
    drv_mac_fe_ge_duplex_get,
    drv_mac_fe_ge_speed_set,
    drv_mac_fe_ge_speed_get,
    drv_mac_fe_ge_pause_set,
    drv_mac_fe_ge_pause_get,
    drv_mac_fe_ge_pause_addr_set,
    drv_mac_fe_ge_pause_addr_get,
    drv_mac_fe_ge_loopback_set,
    drv_mac_fe_ge_loopback_get,
    drv_mac_fe_ge_interface_set,
    drv_mac_fe_ge_interface_get,
    drv_mac_fe_ge_ability_get,
    drv_mac_fe_ge_frame_max_set,
    drv_mac_fe_ge_frame_max_get,
    drv_mac_fe_ge_ifg_set,
    drv_mac_fe_ge_ifg_get,
    {},
};

// The initialisers are positional and must follow the member order of mac_driver_t. Only the name,
// init and the two enable operations differ from the 10/100 record, so a change to a shared
// operation reaches both drivers and must work for each port class.
const mac_driver_t drv_mac_ge = {
    "drv 10/100/1000Mb MAC Driver",
    drv_mac_ge_init,
    drv_mac_ge_enable_set,
    drv_mac_ge_enable_get,
    drv_mac_fe_ge_duplex_set,
    drv_mac_fe_ge_duplex_get,
    drv_mac_fe_ge_speed_set,
    drv_mac_fe_ge_speed_get,
    drv_mac_fe_ge_pause_set,
    drv_mac_fe_ge_pause_get,
    drv_mac_fe_ge_pause_addr_set,
    drv_mac_fe_ge_pause_addr_get,
    drv_mac_fe_ge_loopback_set,
    drv_mac_fe_ge_loopback_get,
    drv_mac_fe_ge_interface_set,
    drv_mac_fe_ge_interface_get,
    drv_mac_fe_ge_ability_get,
    drv_mac_fe_ge_frame_max_set,
    drv_mac_fe_ge_frame_max_get,
    drv_mac_fe_ge_ifg_set,
    drv_mac_fe_ge_ifg_get,
    {},
};
