// Port properties through logical ports: one wrapper per unit port
// operation (bcmx_port_X calls bcm_port_X with the logical port's unit and
// port; -18 for a logical port that is not valid), the DSCP map over every
// port (-3), the egress port set, and the port sets of the units' port
// configurations as logical port lists.
#pragma once
#include <cstdint>

#include "chip/phy.h"
#include "lport/bcmx_lplist.h"
#include "lport/bcmx_port.h"
#include "switchapi/port.h"

// The medium configuration record and the media are the PHY layer's.
typedef phy_medium_config_t bcm_phy_config_t;
enum : int { BCM_PORT_MEDIUM_COPPER = SOC_PORT_MEDIUM_COPPER, BCM_PORT_MEDIUM_FIBER = SOC_PORT_MEDIUM_FIBER };

// Port kind bits of bcmx_port_lplist_populate.
enum : uint32_t {
    BCMX_PORT_LP_ALL = 0x001,  // every kind below
    BCMX_PORT_LP_FE = 0x002,
    BCMX_PORT_LP_GE = 0x004,
    BCMX_PORT_LP_XE = 0x008,
    BCMX_PORT_LP_HG = 0x010,
    BCMX_PORT_LP_E = 0x020,
    BCMX_PORT_LP_PORT = 0x040,
    BCMX_PORT_LP_CPU = 0x080,
    BCMX_PORT_LP_STACK_INT = 0x100,
    BCMX_PORT_LP_STACK_EXT = 0x200,
};

// The units' port configurations as lists, in the order of bcm_port_config_t.
struct bcmx_port_config_t {
    bcmx_lplist_t fe, ge, xe, e, hg, port, cpu, all, stack_int, stack_ext;
};

int bcmx_port_enable_set(bcmx_lport_t lport, int enable);
int bcmx_port_enable_get(bcmx_lport_t lport, int* enable);
int bcmx_port_advert_set(bcmx_lport_t lport, uint32_t ability);
int bcmx_port_advert_get(bcmx_lport_t lport, uint32_t* ability);
int bcmx_port_advert_remote_get(bcmx_lport_t lport, uint32_t* ability);
int bcmx_port_ability_get(bcmx_lport_t lport, uint32_t* ability);
int bcmx_port_untagged_vlan_set(bcmx_lport_t lport, bcm_vlan_t vid);
int bcmx_port_untagged_vlan_get(bcmx_lport_t lport, bcm_vlan_t* vid);
int bcmx_port_untagged_priority_set(bcmx_lport_t lport, int priority);
int bcmx_port_untagged_priority_get(bcmx_lport_t lport, int* priority);
int bcmx_port_dscp_map_mode_set(bcmx_lport_t lport, int mode);
int bcmx_port_dscp_map_mode_get(bcmx_lport_t lport, int* mode);
// lport -3: every port of every unit.
int bcmx_port_dscp_map_set(bcmx_lport_t lport, int srccp, int mapcp, int prio);
int bcmx_port_dscp_map_get(bcmx_lport_t lport, int srccp, int* mapcp, int* prio);
int bcmx_port_linkscan_set(bcmx_lport_t lport, int linkscan);
int bcmx_port_linkscan_get(bcmx_lport_t lport, int* linkscan);
int bcmx_port_autoneg_set(bcmx_lport_t lport, int autoneg);
int bcmx_port_autoneg_get(bcmx_lport_t lport, int* autoneg);
int bcmx_port_speed_set(bcmx_lport_t lport, int speed);
int bcmx_port_speed_get(bcmx_lport_t lport, int* speed);
int bcmx_port_speed_max(bcmx_lport_t lport, int* speed);
int bcmx_port_master_set(bcmx_lport_t lport, int ms);
int bcmx_port_master_get(bcmx_lport_t lport, int* ms);
int bcmx_port_interface_set(bcmx_lport_t lport, int intf);
int bcmx_port_interface_get(bcmx_lport_t lport, int* intf);
int bcmx_port_duplex_set(bcmx_lport_t lport, int duplex);
int bcmx_port_duplex_get(bcmx_lport_t lport, int* duplex);
int bcmx_port_pause_set(bcmx_lport_t lport, int pause_tx, int pause_rx);
int bcmx_port_pause_get(bcmx_lport_t lport, int* pause_tx, int* pause_rx);
int bcmx_port_pause_addr_set(bcmx_lport_t lport, const uint8_t* mac);
int bcmx_port_pause_addr_get(bcmx_lport_t lport, uint8_t* mac);
int bcmx_port_pause_sym_set(bcmx_lport_t lport, int pause);
int bcmx_port_pause_sym_get(bcmx_lport_t lport, int* pause);
int bcmx_port_update(bcmx_lport_t lport, int link);
int bcmx_port_frame_max_set(bcmx_lport_t lport, int size);
int bcmx_port_frame_max_get(bcmx_lport_t lport, int* size);
int bcmx_port_jam_set(bcmx_lport_t lport, int enable);
int bcmx_port_jam_get(bcmx_lport_t lport, int* enable);
int bcmx_port_ifg_get(bcmx_lport_t lport, int speed, int duplex, int* bit_times);
int bcmx_port_phy_set(bcmx_lport_t lport, uint32_t flags, uint32_t reg, uint32_t value);
int bcmx_port_phy_get(bcmx_lport_t lport, uint32_t flags, uint32_t reg, uint32_t* value);
int bcmx_port_mdix_set(bcmx_lport_t lport, int mode);
int bcmx_port_mdix_get(bcmx_lport_t lport, int* mode);
int bcmx_port_mdix_status_get(bcmx_lport_t lport, int* status);
int bcmx_port_medium_config_set(bcmx_lport_t lport, int medium, bcm_phy_config_t* config);
int bcmx_port_medium_config_get(bcmx_lport_t lport, int medium, bcm_phy_config_t* config);
int bcmx_port_medium_get(bcmx_lport_t lport, int* medium);
int bcmx_port_loopback_set(bcmx_lport_t lport, int loopback);
int bcmx_port_loopback_get(bcmx_lport_t lport, int* loopback);
int bcmx_port_stp_set(bcmx_lport_t lport, int state);
int bcmx_port_stp_get(bcmx_lport_t lport, int* state);
int bcmx_port_discard_set(bcmx_lport_t lport, int mode);
int bcmx_port_discard_get(bcmx_lport_t lport, int* mode);
int bcmx_port_learn_set(bcmx_lport_t lport, uint32_t flags);
int bcmx_port_learn_get(bcmx_lport_t lport, uint32_t* flags);
int bcmx_port_learn_modify(bcmx_lport_t lport, uint32_t add, uint32_t remove);
int bcmx_port_link_status_get(bcmx_lport_t lport, int* up);
int bcmx_port_ifilter_set(bcmx_lport_t lport, int mode);
int bcmx_port_ifilter_get(bcmx_lport_t lport, int* mode);
int bcmx_port_vlan_member_set(bcmx_lport_t lport, uint32_t flags);
int bcmx_port_vlan_member_get(bcmx_lport_t lport, uint32_t* flags);
int bcmx_port_bpdu_enable_set(bcmx_lport_t lport, int enable);
int bcmx_port_bpdu_enable_get(bcmx_lport_t lport, int* enable);
int bcmx_port_tgid_get(bcmx_lport_t lport, int* tid, int* psc);
int bcmx_port_pfm_set(bcmx_lport_t lport, int mode);
int bcmx_port_pfm_get(bcmx_lport_t lport, int* mode);
// The Ethernet type and VLAN id reach the unit reduced to 16 bits.
int bcmx_port_protocol_vlan_add(bcmx_lport_t lport, uint32_t frame, uint32_t ether, bcm_vlan_t vid);
int bcmx_port_protocol_vlan_delete(bcmx_lport_t lport, uint32_t frame, uint32_t ether);
int bcmx_port_protocol_vlan_delete_all(bcmx_lport_t lport);
// The second argument is not used; the set takes its list by value.
int bcmx_port_egress_set(bcmx_lport_t lport, int unused, bcmx_lplist_t list);
int bcmx_port_egress_get(bcmx_lport_t lport, int unused, bcmx_lplist_t* list);
int bcmx_port_rate_egress_set(bcmx_lport_t lport, uint32_t kbits_sec, uint32_t kbits_burst);
int bcmx_port_rate_egress_get(bcmx_lport_t lport, uint32_t* kbits_sec, uint32_t* kbits_burst);
int bcmx_port_rate_ingress_set(bcmx_lport_t lport, uint32_t kbits_sec, uint32_t kbits_burst);
int bcmx_port_rate_ingress_get(bcmx_lport_t lport, uint32_t* kbits_sec, uint32_t* kbits_burst);
int bcmx_port_dtag_mode_set(bcmx_lport_t lport, int mode);
int bcmx_port_dtag_mode_get(bcmx_lport_t lport, int* mode);
int bcmx_port_tpid_set(bcmx_lport_t lport, uint16_t tpid);
int bcmx_port_tpid_get(bcmx_lport_t lport, uint16_t* tpid);
int bcmx_port_inner_tpid_get(bcmx_lport_t lport, uint16_t* tpid);
int bcmx_port_cable_diag(bcmx_lport_t lport, phy_cable_diag_t* status);
int bcmx_port_info_get(bcmx_lport_t lport, bcm_port_info_t* info);
int bcmx_port_info_set(bcmx_lport_t lport, bcm_port_info_t* info);
int bcmx_port_selective_get(bcmx_lport_t lport, bcm_port_info_t* info);
int bcmx_port_selective_set(bcmx_lport_t lport, bcm_port_info_t* info);
int bcmx_port_info_save(bcmx_lport_t lport, bcm_port_info_t* info);
int bcmx_port_info_restore(bcmx_lport_t lport, bcm_port_info_t* info);

// Clears the list and appends the logical ports of each kind selected in
// `kinds` (BCMX_PORT_LP_*), unit by unit and kind by kind in bit order; a
// port of several kinds appears once per kind.
int bcmx_port_lplist_populate(bcmx_lplist_t* list, uint32_t kinds);
// Every list cleared, then each unit's ten bitmaps appended; -4 for null.
int bcmx_port_config_get(bcmx_port_config_t* config);
