// Port services of the chip driver: each port's driver pair {PHY driver,
// MAC driver, medium}, the numbered port properties (services slots 67 and
// 68), port status, advertisement, MAC update and port bitmaps (slots 69 to
// 73), and the register-level routines of port security, 802.1X, the enable
// group and double tagging.
#pragma once
#include <cstdint>

#include "chip/phy.h"
#include "chip/soc_driver.h"

// A MAC driver: a name and 24 operation slots; a null slot is not offered.
struct mac_driver_t {
    const char* drv_name;
    int (*md_init)(int unit, int port);                                         // 1
    int (*md_enable_set)(int unit, int port, int enable);                       // 2
    int (*md_enable_get)(int unit, int port, int* enable);                      // 3
    int (*md_duplex_set)(int unit, int port, int duplex);                       // 4
    int (*md_duplex_get)(int unit, int port, int* duplex);                      // 5
    int (*md_speed_set)(int unit, int port, int speed);                         // 6
    int (*md_speed_get)(int unit, int port, int* speed);                        // 7
    int (*md_pause_set)(int unit, int port, int pause_tx, int pause_rx);        // 8
    int (*md_pause_get)(int unit, int port, int* pause_tx, int* pause_rx);      // 9
    int (*md_pause_addr_set)(int unit, int port, uint8_t* mac);                 // 10
    int (*md_pause_addr_get)(int unit, int port, uint8_t* mac);                 // 11
    int (*md_lb_set)(int unit, int port, int loopback);                         // 12
    int (*md_lb_get)(int unit, int port, int* loopback);                        // 13
    int (*md_interface_set)(int unit, int port, int pif);                       // 14
    int (*md_interface_get)(int unit, int port, int* pif);                      // 15
    int (*md_ability)(int unit, int port, uint32_t* mode);                      // 16
    int (*md_frame_max_set)(int unit, int port, int size);                      // 17
    int (*md_frame_max_get)(int unit, int port, int* size);                     // 18
    int (*md_ifg_set)(int unit, int port, int speed, int duplex, int ifg);      // 19
    int (*md_ifg_get)(int unit, int port, int speed, int duplex, int* ifg);     // 20
    void (*md_reserved[4])();                                                   // 21-24
};
static_assert(sizeof(mac_driver_t) == sizeof(void*) * 25, "a name and 24 slots");

// The drivers' choice for a port (the PHY and MAC probes).
int phy_driver_probe(int unit, int port, const phy_driver_t** phyd);
int mac_driver_probe(int unit, int port, const mac_driver_t** macd);

// Port driver pair.
struct soc_port_t {
    const phy_driver_t* p_phy;
    const mac_driver_t* p_mac;
    uint8_t medium;  // 1 copper, 2 fibre
};
constexpr int SOC_PORT_INFO_UNITS = 2;
extern soc_port_t* soc_port_info[SOC_PORT_INFO_UNITS];
// The PHY driver when `which` is non-zero, else the MAC driver; null for a
// unit or port without a record.
const void* drv_port_driver_get(int unit, int port, int which);
// Frees the record arrays of every unit (tests: a fresh board).
void soc_port_info_reset();

// Port property codes.
enum : uint32_t {
    DRV_PORT_PROP_SPEED = 1,
    DRV_PORT_PROP_DUPLEX = 2,
    DRV_PORT_PROP_AUTONEG = 3,
    DRV_PORT_PROP_TX_PAUSE = 4,
    DRV_PORT_PROP_RX_PAUSE = 5,
    DRV_PORT_PROP_LOCAL_ADVERTISE = 6,
    DRV_PORT_PROP_REMOTE_ADVERTISE = 7,
    DRV_PORT_PROP_PORT_ABILITY = 8,
    DRV_PORT_PROP_MAC_ABILITY = 9,
    DRV_PORT_PROP_PHY_ABILITY = 10,
    DRV_PORT_PROP_INTERFACE = 11,
    DRV_PORT_PROP_MAC_ENABLE = 12,
    DRV_PORT_PROP_ENABLE = 13,
    DRV_PORT_PROP_ENABLE_DROP_NON1Q = 14,
    DRV_PORT_PROP_ENABLE_RESERVED = 15,
    DRV_PORT_PROP_ENABLE_RX = 16,
    DRV_PORT_PROP_ENABLE_TX = 17,
    DRV_PORT_PROP_ENABLE_TXRX = 18,
    DRV_PORT_PROP_IPG_FE = 19,
    DRV_PORT_PROP_IPG_GE = 20,
    DRV_PORT_PROP_JAM = 21,
    DRV_PORT_PROP_BPDU_RX = 22,
    DRV_PORT_PROP_RESTART_AUTONEG = 23,
    DRV_PORT_PROP_MAC_LOOPBACK = 24,
    DRV_PORT_PROP_PHY_LOOPBACK = 25,
    DRV_PORT_PROP_PHY_MEDIUM = 26,
    DRV_PORT_PROP_PHY_MEDIUM_CONFIG_COPPER = 27,
    DRV_PORT_PROP_PHY_MEDIUM_CONFIG_FIBER = 28,
    DRV_PORT_PROP_PHY_MDIX = 29,
    DRV_PORT_PROP_PHY_MDIX_STATUS = 30,
    DRV_PORT_PROP_MS = 31,
    DRV_PORT_PROP_SEC_MODE_NONE = 32,
    DRV_PORT_PROP_SEC_MODE_STATIC_ACCEPT = 33,
    DRV_PORT_PROP_SEC_MODE_STATIC_REJECT = 34,
    DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM = 35,
    DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_MATCH = 36,
    DRV_PORT_PROP_SEC_MAC_MODE_EXTEND = 37,
    DRV_PORT_PROP_SEC_MAC_MODE_SIMPLIFY = 38,
    DRV_PORT_PROP_PHY_LINKUP_EVT = 39,
    DRV_PORT_PROP_PHY_LINKDN_EVT = 40,
    DRV_PORT_PROP_PHY_RESET = 41,
    DRV_PORT_PROP_PHY_CABLE_DIAG = 42,
    DRV_PORT_PROP_PHY_LINKCHANGE = 43,
    DRV_PORT_PROP_PAUSE_FRAME_BYPASS_RX = 44,
    DRV_PORT_PROP_PAUSE_FRAME_BYPASS_TX = 45,
    DRV_PORT_PROP_DTAG_MODE = 46,
    DRV_PORT_PROP_DTAG_ISP_PORT = 47,
    DRV_PORT_PROP_DTAG_TPID = 48,
    DRV_PORT_PROP_802_1X_MODE = 49,
    DRV_PORT_PROP_802_1X_BLK_RX = 50,
    DRV_PORT_PROP_MAC_BASE_VLAN = 51,
    DRV_PORT_PROP_FRAME_MAX = 52,
    DRV_PORT_PROP_INGRESS_VLAN_CHK = 53,
};
// Value encodings of speed, duplex and the autonegotiation read-back.
enum : uint32_t {
    DRV_PORT_STATUS_SPEED_10M = 1,
    DRV_PORT_STATUS_SPEED_100M = 2,
    DRV_PORT_STATUS_SPEED_1G = 3,
    DRV_PORT_STATUS_DUPLEX_HALF = 1,
    DRV_PORT_STATUS_DUPLEX_FULL = 2,
    DRV_PORT_STATUS_AUTONEG_ENABLE = 5,
    DRV_PORT_STATUS_AUTONEG_DISABLED = 6,
};

// Port status types of slot 71.
enum : uint32_t {
    DRV_PORT_STATUS_LINK_UP = 1,
    DRV_PORT_STATUS_LINK_SPEED = 2,
    DRV_PORT_STATUS_LINK_DUPLEX = 3,
    DRV_PORT_STATUS_PROBE = 4,
    DRV_PORT_STATUS_INIT = 18,
    DRV_PORT_STATUS_PHY_DRV_NAME = 19,
};

// Port types of slot 73.
enum : uint32_t {
    DRV_PORT_TYPE_10_100 = 1,
    DRV_PORT_TYPE_G = 2,
    DRV_PORT_TYPE_XG = 3,
    DRV_PORT_TYPE_CPU = 4,
    DRV_PORT_TYPE_SPI = 5,
    DRV_PORT_TYPE_ALL = 6,
};

// Chip class groups of the port services.
enum : uint32_t {
    SOC_CLASS_GROUP_5348 = 0x24000000,     // BCM5348, BCM5347
    SOC_CLASS_GROUP_53242 = 0x48000000,    // BCM53242, BCM53262
    SOC_CLASS_GROUP_EXTENDED = 0x6c000000,
    SOC_CLASS_GROUP_BYPASS = 0xfe000000,
};

// Services slots 67-73 (declared with the services table) and the rest.
int drv_port_probe(int unit, int port, int* okay);
int drv_set_MAC_autonegotiation(int unit, int port, int enable);

// Variants of the BCM5396 and BCM5398 classes (no chip of this system).
int drv_bcm5396_port_set(int unit, soc_pbmp_t bmp, uint32_t prop_type, uintptr_t prop_val);
int drv_bcm5396_port_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val);
int drv_bcm5398_port_set(int unit, soc_pbmp_t bmp, uint32_t prop_type, uintptr_t prop_val);
int drv_bcm5398_port_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val);
int drv_port_eap_mode_set(int unit, int port, uint32_t prop_type, uint32_t prop_val);
int drv_port_eap_mode_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val);

// Register-level routines behind the property codes.
int drv_port_sec_mode_set(int unit, int port, uint32_t prop_type, uint32_t limit);
int drv_port_sec_mode_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val);
int drv_port_sec_mode_5348_set(int unit, int port, uint32_t prop_type, uint32_t limit);
int drv_port_sec_mode_5348_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val);
int drv_port_sec_mode_53242_set(int unit, int port, uint32_t prop_type, uint32_t limit);
int drv_port_sec_mode_53242_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val);
int drv_port_dot1x_set(int unit, int port, uint32_t prop_type, uint32_t prop_val);
int drv_port_dot1x_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val);
int drv_port_enable_prop_set(int unit, int port, uint32_t prop_type, uint32_t prop_val);
int drv_port_enable_prop_get(int unit, int port, uint32_t prop_type, uint32_t* prop_val);

// 802.1X global set-up run by the port security service for its 802.1X
// states: the BCM5324 form and the form of the 5348 group.
int drv_dot1x_config_set(int unit);
int drv_dot1x_config_5348_set(int unit);
