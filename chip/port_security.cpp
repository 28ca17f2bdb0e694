// Register-level work behind the port property codes that are not driver
// operations: port security modes, 802.1X port modes, the enable group
// (untagged drop, receive and transmit enables), pause-frame bypass and
// double tagging.
#include "chip/port.h"
#include "chip/reg_rmw.h"
#include "chip/soc_control.h"
#include "chip/soc_error.h"

using namespace regrmw;

namespace {

// Carries out the port properties that are plain register edits rather than driver calls. The
// setters read a whole register, change one field or bit in a local buffer and write the register
// back, so neighbouring ports and fields keep their values; the getters read the same fields and
// turn them back into property values. Small helpers first pick the register and field for a port
// and refuse ports they cannot map, which keeps bad ports away from the hardware. The code keeps
// no state of its own and takes no lock around a read and its write.
constexpr uint32_t MAX_LEARN_NO_LIMIT = 0x1fff;

// Field of MAC_SEC_CON0 (ports 0-15) and MAC_SEC_CON1 (ports 16-23).
constexpr uint32_t sec_con_fields[24] = {
    MAC_SEC_CON_P0f,  MAC_SEC_CON_P1f,  MAC_SEC_CON_P2f,  MAC_SEC_CON_P3f,  MAC_SEC_CON_P4f,  MAC_SEC_CON_P5f,
    MAC_SEC_CON_P6f,  MAC_SEC_CON_P7f,  MAC_SEC_CON_P8f,  MAC_SEC_CON_P9f,  MAC_SEC_CON_P10f, MAC_SEC_CON_P11f,
    MAC_SEC_CON_P12f, MAC_SEC_CON_P13f, MAC_SEC_CON_P14f, MAC_SEC_CON_P15f, MAC_SEC_CON_P16f, MAC_SEC_CON_P17f,
    MAC_SEC_CON_P18f, MAC_SEC_CON_P19f, MAC_SEC_CON_P20f, MAC_SEC_CON_P21f, MAC_SEC_CON_P22f, MAC_SEC_CON_P23f,
};

// Splits the ports over two registers: port 15 gives MAC_SEC_CON0r and port 16 gives
// MAC_SEC_CON1r. The outputs are written only on success, so callers must test the result before
// using them. The range check also bounds the index into the 24-entry table.
bool sec_con_of(int port, uint32_t* reg, uint32_t* field) {
    if (port < 0 || port > 23) return false;
    *reg = port < 16 ? MAC_SEC_CON0r : MAC_SEC_CON1r;
    *field = sec_con_fields[port];
    return true;
}


// Sets or clears the port's bit in the low 32 bits of a port-bitmap
// register.
int port_bit_set(int unit, uint32_t reg, int port, uint32_t enable) {
    // A shift by 32 or more is undefined on a 32-bit value, and only the first word is edited
    // here, so ports above 31 are refused before the register is read.
    if (port < 0 || port > 31) return SOC_E_PARAM;
    uint32_t buf[2];
    SOC_IF_ERROR_RETURN(reg_read(unit, reg, 0, buf));
    if (enable) {
        buf[0] |= uint32_t(1) << port;
    } else {
        buf[0] &= ~(uint32_t(1) << port);
    }
    return reg_write(unit, reg, 0, buf);
}

// Counterpart of port_bit_set with the same port range; the value is written as 0 or 1, and only
// after a good read.
int port_bit_get(int unit, uint32_t reg, int port, uint32_t* value) {
    if (port < 0 || port > 31) return SOC_E_PARAM;
    uint32_t buf[2];
    SOC_IF_ERROR_RETURN(reg_read(unit, reg, 0, buf));
    *value = (buf[0] >> port) & 1;
    return SOC_E_NONE;
}

// The port's MAC control register: TH_PCTL for a fast-Ethernet port,
// G_PCTL for a gigabit one.
bool pctl_of(int unit, int port, uint32_t* reg) {
    // The fast-Ethernet bitmap is tested first, so it wins if a port is in both. A port in neither
    // has no control register here, and the callers turn that into SOC_E_PARAM.
    if (SOC_PBMP_MEMBER(SOC_INFO(unit).fe.bitmap, port)) {
        *reg = TH_PCTLr;
    } else if (SOC_PBMP_MEMBER(SOC_INFO(unit).ge.bitmap, port)) {
        *reg = G_PCTLr;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// ---- Security modes --------------------------------------------------------

int drv_port_sec_mode_set(int unit, int port, uint32_t prop_type, uint32_t limit) {
    // Hardware mode number for the property code. The values 4 to 7 follow the order of the codes,
    // which drv_port_sec_mode_get relies on to map a mode back; change both together.
    uint32_t mode;
    switch (prop_type) {
    case DRV_PORT_PROP_SEC_MODE_NONE: mode = 0; break;
    case DRV_PORT_PROP_SEC_MODE_STATIC_ACCEPT: mode = 4; break;
    case DRV_PORT_PROP_SEC_MODE_STATIC_REJECT: mode = 5; break;
    case DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM: mode = 6; break;
    case DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_MATCH: mode = 7; break;
    default: return SOC_E_PARAM;
    }
    uint32_t reg, field;
    if (!sec_con_of(port, &reg, &field)) return SOC_E_PARAM;
    // Only the DYNAMIC_SA_NUM mode uses the caller's limit. The other modes write 0x1fff, which
    // also clears a limit left by an earlier mode. A limit of 8191 is accepted, 8192 is refused.
    const uint32_t max_learn = prop_type == DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM ? limit : MAX_LEARN_NO_LIMIT;
    // The limit must fit its 13-bit field before anything is written.
    if (max_learn > MAX_LEARN_NO_LIMIT) return SOC_E_PARAM;

    uint32_t buf[2];
    // The mode is written first, then the learning limit, then the count restart. An error returns
    // at once and does not undo earlier writes, so a failure at the limit leaves the new mode in
    // place.
    SOC_IF_ERROR_RETURN(reg_read(unit, reg, 0, buf));
    SOC_IF_ERROR_RETURN(field_set(unit, reg, buf, field, mode));
    SOC_IF_ERROR_RETURN(reg_write(unit, reg, 0, buf));

    SOC_IF_ERROR_RETURN(reg_read(unit, PORT_MAX_LEARNr, port, buf));
    SOC_IF_ERROR_RETURN(field_set(unit, PORT_MAX_LEARNr, buf, DYN_MAX_MAC_NOf, max_learn));
    SOC_IF_ERROR_RETURN(reg_write(unit, PORT_MAX_LEARNr, port, buf));

    if (prop_type == DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM) {
        // Pulse the port's bit: restarts its learnt-address count.
        SOC_IF_ERROR_RETURN(reg_read(unit, MAC_SEC_CON4r, 0, buf));
        // The field holds one bit per port and is replaced whole, so only this port's count
        // restarts: port 3 writes 0x8. The shift is in range because sec_con_of has already
        // limited the port to 0 to 23.
        SOC_IF_ERROR_RETURN(field_set(unit, MAC_SEC_CON4r, buf, SW_SA_CNT_RSTf, uint32_t(1) << port));
        SOC_IF_ERROR_RETURN(reg_write(unit, MAC_SEC_CON4r, 0, buf));
        // Second half of the pulse. The same buffer is reused, so the other fields go back as they
        // were read, and the bit does not stay set.
        SOC_IF_ERROR_RETURN(field_set(unit, MAC_SEC_CON4r, buf, SW_SA_CNT_RSTf, 0));
        SOC_IF_ERROR_RETURN(reg_write(unit, MAC_SEC_CON4r, 0, buf));
    }
    return SOC_E_NONE;
}

// Translates the port's hardware mode into a property code and compares it with the code asked
// about. A match answers 1, except for DYNAMIC_SA_NUM, which answers the learning limit.
int drv_port_sec_mode_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val) {
    uint32_t reg, field;
    if (!sec_con_of(port, &reg, &field)) return SOC_E_PARAM;
    uint32_t buf[2];
    SOC_IF_ERROR_RETURN(reg_read(unit, reg, 0, buf));
    const uint32_t mode = field_get(unit, reg, buf, field);
    uint32_t code;
    // Modes 1 to 3 are never written by the setter, but they read as no security, just like 0.
    if (mode <= 3) {
        code = DRV_PORT_PROP_SEC_MODE_NONE;
    } else if (mode <= 7) {
        // Needs the four codes from STATIC_ACCEPT on to be consecutive: mode 6 gives STATIC_ACCEPT
        // + 2, which is DYNAMIC_SA_NUM.
        code = DRV_PORT_PROP_SEC_MODE_STATIC_ACCEPT + (mode - 4);
    } else {
        return SOC_E_INTERNAL;
    }
    if (code == prop_type) *prop_val = 1;
    if (prop_type == DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM && code == prop_type && *prop_val) {
        SOC_IF_ERROR_RETURN(reg_read(unit, PORT_MAX_LEARNr, port, buf));
        *prop_val = field_get(unit, PORT_MAX_LEARNr, buf, DYN_MAX_MAC_NOf);
    }
    return SOC_E_NONE;
}

// The 5348 and 53242 groups keep their security modes in registers this
// chip layer has no map for; the codes and ports are checked as those chips
// would, then the access is unavailable.
int drv_port_sec_mode_5348_set(int, int port, uint32_t prop_type, uint32_t) {
    // The two static modes are not accepted for this group, so they answer SOC_E_PARAM, while an
    // accepted code on a valid port answers SOC_E_UNAVAIL.
    if (prop_type != DRV_PORT_PROP_SEC_MODE_NONE && prop_type != DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM &&
        prop_type != DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_MATCH) {
        return SOC_E_PARAM;
    }
    if (port < 0 || port > 52) return SOC_E_PARAM;
    return SOC_E_UNAVAIL;
}

// The value is zeroed once the port passes, even though the answer is an error.
int drv_port_sec_mode_5348_get(int, int port, uint32_t, uint32_t* prop_val) {
    if (port < 0 || port > 52) return SOC_E_PARAM;
    *prop_val = 0;
    return SOC_E_UNAVAIL;
}

// Unlike the 5348 version, this one ignores the port and checks only the code.
int drv_port_sec_mode_53242_set(int, int, uint32_t prop_type, uint32_t) {
    if (prop_type != DRV_PORT_PROP_SEC_MODE_NONE && prop_type != DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM &&
        prop_type != DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_MATCH) {
        return SOC_E_PARAM;
    }
    return SOC_E_UNAVAIL;
}

int drv_port_sec_mode_53242_get(int, int, uint32_t, uint32_t* prop_val) {
    *prop_val = 0;
    return SOC_E_UNAVAIL;
}

// ---- 802.1X ----------------------------------------------------------------

namespace {

// The PORT_EAP_CON field of an 802.1X property code, after the code and
// the port are checked.
int dot1x_field(int port, uint32_t prop_type, uint32_t* field) {
    // The code is judged before the port, so an unknown code answers SOC_E_INTERNAL even when the
    // port is bad too.
    switch (prop_type) {
    case DRV_PORT_PROP_802_1X_MODE: *field = EAP_ENf; break;
    case DRV_PORT_PROP_802_1X_BLK_RX: *field = EAP_BLK_MODEf; break;
    default: return SOC_E_INTERNAL;
    }
    if (port < 0 || port >= SOC_MAX_NUM_PORTS) return SOC_E_PORT;
    return SOC_E_NONE;
}

}  // namespace

int drv_port_dot1x_set(int unit, int port, uint32_t prop_type, uint32_t prop_val) {
    uint32_t field;
    SOC_IF_ERROR_RETURN(dot1x_field(port, prop_type, &field));
    uint32_t buf[2];
    SOC_IF_ERROR_RETURN(reg_read(unit, PORT_EAP_CONr, port, buf));
    // Both fields are written as a flag: a property value of 2 is stored as 1.
    SOC_IF_ERROR_RETURN(field_set(unit, PORT_EAP_CONr, buf, field, prop_val ? 1 : 0));
    return reg_write(unit, PORT_EAP_CONr, port, buf);
}

int drv_port_dot1x_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val) {
    uint32_t field;
    SOC_IF_ERROR_RETURN(dot1x_field(port, prop_type, &field));
    uint32_t buf[2];
    SOC_IF_ERROR_RETURN(reg_read(unit, PORT_EAP_CONr, port, buf));
    *prop_val = field_get(unit, PORT_EAP_CONr, buf, field);
    return SOC_E_NONE;
}

// ---- Enable group, pause-frame bypass, double tagging ----------------------

int drv_port_enable_prop_set(int unit, int port, uint32_t prop_type, uint32_t prop_val) {
    const uint32_t cls = SOC_INFO(unit).chip;
    switch (prop_type) {
    case DRV_PORT_PROP_ENABLE_DROP_NON1Q:
        if (cls & SOC_CLASS_GROUP_EXTENDED) return SOC_E_UNAVAIL;  // no map for those groups
        return port_bit_set(unit, VLAN_CTRL3r, port, prop_val);
    case DRV_PORT_PROP_ENABLE_RESERVED:
        return SOC_E_UNAVAIL;
    case DRV_PORT_PROP_ENABLE_RX:
    case DRV_PORT_PROP_ENABLE_TX:
    case DRV_PORT_PROP_ENABLE_TXRX: {
        uint32_t reg;
        if (!pctl_of(unit, port, &reg)) return SOC_E_PARAM;
        // The hardware bits disable, the property enables, so the value is inverted: enable 1
        // writes 0 into the disable field.
        const uint32_t dis = prop_val ? 0 : 1;
        uint32_t buf[2];
        SOC_IF_ERROR_RETURN(reg_read(unit, reg, port, buf));
        // Each test excludes the opposite single direction, so TXRX passes both and changes the
        // two fields in one register write.
        if (prop_type != DRV_PORT_PROP_ENABLE_RX) SOC_IF_ERROR_RETURN(field_set(unit, reg, buf, MITX_DISf, dis));
        if (prop_type != DRV_PORT_PROP_ENABLE_TX) SOC_IF_ERROR_RETURN(field_set(unit, reg, buf, MIRX_DISf, dis));
        SOC_IF_ERROR_RETURN(reg_write(unit, reg, port, buf));
        if ((cls & SOC_CLASS_BCM5396) && prop_type != DRV_PORT_PROP_ENABLE_RX && reg == G_PCTLr) {
            // The BCM5396's transmit-queue flush register: no map here.
            return SOC_E_UNAVAIL;
        }
        return SOC_E_NONE;
    }
    case DRV_PORT_PROP_PAUSE_FRAME_BYPASS_RX:
    case DRV_PORT_PROP_PAUSE_FRAME_BYPASS_TX:
        // Only the families from the BCM5398 on have the bypass registers,
        // and this chip layer carries no map for them.
        return SOC_E_UNAVAIL;
    // The register serves the whole unit and the port argument is not used, so one call changes
    // the mode for all ports.
    case DRV_PORT_PROP_DTAG_MODE: {
        if (cls & SOC_CLASS_GROUP_EXTENDED) return SOC_E_UNAVAIL;
        uint32_t buf[2];
        SOC_IF_ERROR_RETURN(reg_read(unit, VLAN_CTRL4r, 0, buf));
        SOC_IF_ERROR_RETURN(field_set(unit, VLAN_CTRL4r, buf, EN_DOU_TAGf, prop_val));
        return reg_write(unit, VLAN_CTRL4r, 0, buf);
    }
    case DRV_PORT_PROP_DTAG_ISP_PORT:
        return SOC_E_UNAVAIL;
    default:
        return SOC_E_PARAM;
    }
}

int drv_port_enable_prop_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val) {
    const uint32_t cls = SOC_INFO(unit).chip;
    switch (prop_type) {
    case DRV_PORT_PROP_ENABLE_DROP_NON1Q:
        if (cls & SOC_CLASS_GROUP_EXTENDED) return SOC_E_UNAVAIL;
        return port_bit_get(unit, VLAN_CTRL3r, port, prop_val);
    case DRV_PORT_PROP_ENABLE_RESERVED:
        return SOC_E_UNAVAIL;
    case DRV_PORT_PROP_ENABLE_RX:
    case DRV_PORT_PROP_ENABLE_TX:
    case DRV_PORT_PROP_ENABLE_TXRX: {
        uint32_t reg;
        if (!pctl_of(unit, port, &reg)) return SOC_E_PARAM;
        uint32_t buf[2];
        SOC_IF_ERROR_RETURN(reg_read(unit, reg, port, buf));
        // Both directions are read whatever the code. TXRX answers 1 only when neither is
        // disabled: receive on with transmit off answers 0.
        const uint32_t rx_dis = field_get(unit, reg, buf, MIRX_DISf);
        const uint32_t tx_dis = field_get(unit, reg, buf, MITX_DISf);
        if (prop_type == DRV_PORT_PROP_ENABLE_RX) {
            *prop_val = rx_dis ? 0 : 1;
        } else if (prop_type == DRV_PORT_PROP_ENABLE_TX) {
            *prop_val = tx_dis ? 0 : 1;
        } else {
            *prop_val = (rx_dis || tx_dis) ? 0 : 1;
        }
        return SOC_E_NONE;
    }
    case DRV_PORT_PROP_PAUSE_FRAME_BYPASS_RX:
    case DRV_PORT_PROP_PAUSE_FRAME_BYPASS_TX:
    case DRV_PORT_PROP_DTAG_ISP_PORT:
        return SOC_E_UNAVAIL;
    case DRV_PORT_PROP_DTAG_MODE: {
        if (cls & SOC_CLASS_GROUP_EXTENDED) return SOC_E_UNAVAIL;
        uint32_t buf[2];
        SOC_IF_ERROR_RETURN(reg_read(unit, VLAN_CTRL4r, 0, buf));
        *prop_val = field_get(unit, VLAN_CTRL4r, buf, EN_DOU_TAGf);
        return SOC_E_NONE;
    }
    default:
        return SOC_E_PARAM;
    }
}
