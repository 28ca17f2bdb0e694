// Switch API: ports. Link set-up and settings, the port information and
// configuration records, PHY access, medium and loopback, and the VLAN,
// QoS and filtering attributes of a port. The operations turn requests into
// the chip driver's port properties; a few settings live only in the
// unit's port database.
#pragma once
#include <cstdint>

#include "chip/phy.h"
#include "switchapi/dispatch.h"

// Holds a 12-bit VLAN id in 16 bits. The attribute code uses 4095 as the id that means no VLAN, so
// a range check on this type must let that value through.
typedef uint16_t bcm_vlan_t;

// Port ability and advertisement bits.
enum : uint32_t {
    // Each speed and duplex pair has its own bit, so a set of abilities is built with OR: 10 and
    // 100 Mb/s at full duplex is 0x2 | 0x8 = 0xA.
    BCM_PORT_ABIL_10MB_HD = 0x1,
    BCM_PORT_ABIL_10MB_FD = 0x2,
    BCM_PORT_ABIL_100MB_HD = 0x4,
    BCM_PORT_ABIL_100MB_FD = 0x8,
    BCM_PORT_ABIL_1000MB_HD = 0x10,
    BCM_PORT_ABIL_1000MB_FD = 0x20,
    BCM_PORT_ABIL_10GB_HD = 0x100,
    BCM_PORT_ABIL_10GB_FD = 0x200,
    // The pause bits share the word with the speed bits. Code that compares or picks speeds has to
    // mask out 0x400 | 0x800 = 0xC00 first, or pause support looks like one more speed.
    BCM_PORT_ABIL_PAUSE_TX = 0x400,
    BCM_PORT_ABIL_PAUSE_RX = 0x800,
    // The two interface bits are also not speeds, so a word that has only these bits set names no
    // speed at all.
    BCM_PORT_ABIL_MII = 0x4000,
    BCM_PORT_ABIL_GMII = 0x8000,
};

// Interfaces.
enum : int {
    // These are consecutive numbers, not bits. They must be compared for equality and can't be
    // combined with OR: MII | GMII would be 2 | 3 = 3, which is plain GMII.
    BCM_PORT_IF_NOCXN = 0,
    BCM_PORT_IF_NULL = 1,
    BCM_PORT_IF_MII = 2,
    BCM_PORT_IF_GMII = 3,
    BCM_PORT_IF_SGMII = 4,
    BCM_PORT_IF_TBI = 5,
    BCM_PORT_IF_XGMII = 6,
    BCM_PORT_IF_RGMII = 7,
};

// Action-mask bits of the port information record.
enum : uint32_t {
    // Each bit stands for one part of bcm_port_info_t, so a caller can name just the parts it
    // means. The bits can be joined freely with OR.
    BCM_PORT_ATTR_ENABLE_MASK = 0x1,
    BCM_PORT_ATTR_LINKSTAT_MASK = 0x2,
    BCM_PORT_ATTR_AUTONEG_MASK = 0x4,
    BCM_PORT_ATTR_SPEED_MASK = 0x8,
    BCM_PORT_ATTR_DUPLEX_MASK = 0x10,
    BCM_PORT_ATTR_LINKSCAN_MASK = 0x20,
    BCM_PORT_ATTR_LEARN_MASK = 0x40,
    BCM_PORT_ATTR_DISCARD_MASK = 0x80,
    BCM_PORT_ATTR_VLANFILTER_MASK = 0x100,
    BCM_PORT_ATTR_UNTAG_PRI_MASK = 0x200,
    BCM_PORT_ATTR_UNTAG_VLAN_MASK = 0x400,
    BCM_PORT_ATTR_STP_STATE_MASK = 0x800,
    BCM_PORT_ATTR_PFM_MASK = 0x1000,
    BCM_PORT_ATTR_LOOPBACK_MASK = 0x2000,
    BCM_PORT_ATTR_PHY_MASTER_MASK = 0x4000,
    BCM_PORT_ATTR_INTERFACE_MASK = 0x8000,
    BCM_PORT_ATTR_PAUSE_TX_MASK = 0x10000,
    BCM_PORT_ATTR_PAUSE_RX_MASK = 0x20000,
    BCM_PORT_ATTR_PAUSE_MAC_MASK = 0x40000,
    BCM_PORT_ATTR_LOCAL_ADVERT_MASK = 0x80000,
    BCM_PORT_ATTR_REMOTE_ADVERT_MASK = 0x100000,
    BCM_PORT_ATTR_ENCAP_MASK = 0x200000,
    // The values jump here from 0x200000 to 0x2000000, and 0x8000000 is skipped further down. A
    // loop that shifts one bit through the mask will therefore meet bits that have no name in this
    // list.
    BCM_PORT_ATTR_SPEED_MAX_MASK = 0x2000000,
    BCM_PORT_ATTR_ABILITY_MASK = 0x4000000,
    BCM_PORT_ATTR_MDIX_MASK = 0x10000000,
    BCM_PORT_ATTR_MDIX_STATUS_MASK = 0x20000000,
    BCM_PORT_ATTR_MEDIUM_MASK = 0x40000000,
    // Sets all 32 bits, including the unnamed ones, while the named masks together give only
    // 0x763FFFFF. Test single bits rather than comparing a built-up mask with this value. The
    // unsigned underlying type of the enum is what lets 0xFFFFFFFF fit without becoming negative.
    BCM_PORT_ATTR_ALL_MASK = 0xFFFFFFFF,
    // Speed, duplex and both pause bits are left to auto-negotiation.
    BCM_PORT_AN_ATTRS = 0x8 | 0x10 | 0x10000 | 0x20000,
};

// Carries a whole port set-up in one piece. The fields have no default values, so a record
// declared without an initialiser holds indeterminate values until it is cleared or filled.
struct bcm_port_info_t {
    // Holds BCM_PORT_ATTR_ bits. To leave out what auto-negotiation decides, clear
    // BCM_PORT_AN_ATTRS, which is 0x8 + 0x10 + 0x10000 + 0x20000 = 0x30018.
    uint32_t action_mask;
    int enable;
    int link_status;
    int autoneg;
    int speed;
    int duplex;
    int linkscan;
    // A combination of BCM_PORT_LEARN_ flags, unlike discard below, which is a single mode number.
    uint32_t learn;
    // One of the BCM_PORT_DISCARD_ modes. The chip code refuses the mode that would drop tagged
    // frames, so a record that holds it can't be applied in full.
    int discard;
    uint32_t vlan_filter;
    // The chip code accepts 0 to 7 here, the range of a 3-bit VLAN priority.
    int untagged_priority;
    bcm_vlan_t untagged_vlan;
    int stp_state;
    // The port filter mode getter of this chip yields 1 or 2, and the setter accepts only the mode
    // already in force. A record taken from a unit in another mode will therefore be refused.
    int pfm;
    int loopback;
    int phy_master;
    int interface;
    int pause_tx;
    int pause_rx;
    int encap_mode;
    // A MAC address as six raw bytes, with no terminator.
    uint8_t pause_mac[6];
    uint32_t local_advert;
    // Qualifies remote_advert. It has no action-mask bit of its own; the list above has a single
    // bit for the remote advertisement.
    int remote_advert_valid;
    uint32_t remote_advert;
    int speed_max;
    uint32_t ability;
    int mdix;
    int mdix_status;
    int medium;
};

// Groups the unit's ports by kind. Each member is a port bitmap, so sets can be joined or
// intersected with plain bit operations.
struct bcm_port_config_t {
    bcm_pbmp_t fe;
    bcm_pbmp_t ge;
    bcm_pbmp_t xe;
    bcm_pbmp_t ether;
    bcm_pbmp_t hg;
    bcm_pbmp_t port;
    bcm_pbmp_t cpu;
    bcm_pbmp_t all;
    bcm_pbmp_t stack1;
    bcm_pbmp_t stack2;
};

// Link-scan modes.
enum : int { BCM_LINKSCAN_MODE_NONE = 0, BCM_LINKSCAN_MODE_SW = 1, BCM_LINKSCAN_MODE_HW = 2 };
// Loopback modes.
enum : int { BCM_PORT_LOOPBACK_NONE = 0, BCM_PORT_LOOPBACK_MAC = 1, BCM_PORT_LOOPBACK_PHY = 2 };
// Discard modes.
enum : int { BCM_PORT_DISCARD_NONE = 0, BCM_PORT_DISCARD_ALL = 1, BCM_PORT_DISCARD_UNTAG = 2, BCM_PORT_DISCARD_TAG = 3 };
// PHY register access flags.
enum : uint32_t { BCM_PORT_PHY_INTERNAL = 0x1, BCM_PORT_PHY_NOMAP = 0x2, BCM_PORT_PHY_CLAUSE45 = 0x4 };
// Learn flags.
enum : uint32_t { BCM_PORT_LEARN_ARL = 0x1, BCM_PORT_LEARN_CPU = 0x2, BCM_PORT_LEARN_FWD = 0x4 };

// The user_data given at registration is an opaque pointer. The register and unregister calls take
// the same callback and pointer arguments, so a caller should keep both for as long as it is
// registered.
typedef int (*bcm_port_phy_reset_cb_t)(int unit, bcm_port_t port, void* user_data);
// Like the reset callback, but it also receives the medium, so one function can serve several
// ports and both kinds of change without asking the unit again.
typedef int (*bcm_port_medium_status_cb_t)(int unit, bcm_port_t port, int medium, void* user_data);

// The mode a port runs: auto-negotiation, its advertisement, and the speed
// and duplex the chip reports. Link scan keeps the one a port had before a
// renegotiation, to tell at its end whether the port runs it again.
struct bcm_port_mode_t {
    // Zero is also a value a port can really report, so these defaults alone can't show that
    // nothing was read. That is what the flag below is for.
    uint32_t an = 0, advert = 0, speed = 0, duplex = 0;
    // Starts out false, so a default-made record can't match a port whose four values happen to be
    // zero.
    bool known = false;  // every part was read
};
// Returns the record by value and has no error code. A caller has to look at known to learn
// whether the reading was complete.
bcm_port_mode_t _bcm_robo_port_mode_get(int unit, bcm_port_t port);
// Whether two modes are one: the advertisement counts only while the port
// negotiates; a mode not read is never the same as another.
bool _bcm_port_mode_same(const bcm_port_mode_t& a, const bcm_port_mode_t& b);

// The unit's software-held port attributes ("ROBO Port Database").
constexpr int BCM_ROBO_PORT_DB_PORTS = 27;
// One record per port, held in an array of BCM_ROBO_PORT_DB_PORTS entries and indexed by port
// number, so valid indexes are 0 to 26. Several setters compare a request with the stored or chip
// value and skip the write when they match, so the database must be kept in step with the chip.
struct bcm_robo_port_db_t {
    // Holds 1 when learning was set with the CPU flag. It is needed because flags 5 and 7 both
    // store learn_mode 0; only this field lets the getter return the right one.
    int learn_cpu;
    // A BCM_PORT_DISCARD_ mode. The setter returns early when the request equals this value, so
    // changing it without writing the chip would make the next real request do nothing.
    int discard;
    // The setter stores 0, 2 or 5 here. These are neither the public learn flags nor the driver's
    // codes; both are translated from this number.
    int learn_mode;
    // The member ports of the untagged VLAN, copied when that VLAN is assigned to the port. It is
    // a snapshot, not a live view of the VLAN.
    bcm_pbmp_t vlan_pbmp;
    // The ports that are untagged members of the same VLAN, copied at the same moment as
    // vlan_pbmp.
    bcm_pbmp_t vlan_ubmp;
    // The untagged VLAN getter answers from this field and doesn't ask the chip, so code that
    // changes the port's default VLAN must update it too.
    bcm_vlan_t untagged_vlan;
};
// The unit's port database; null before the first port initialisation.
bcm_robo_port_db_t* bcm_robo_port_db(int unit);
// Tests: forget every unit's port database.
void bcm_robo_port_reset();

// Every call in this list has a bcm_robo_port_ counterpart below with the same parameters, so a
// changed signature has to be changed in both lists. The result is BCM_E_NONE on success and
// negative on failure.
int bcm_port_ability_get(int unit, bcm_port_t port, uint32_t* ability);
int bcm_port_advert_get(int unit, bcm_port_t port, uint32_t* ability);
int bcm_port_advert_remote_get(int unit, bcm_port_t port, uint32_t* ability);
int bcm_port_advert_set(int unit, bcm_port_t port, uint32_t ability);
int bcm_port_autoneg_get(int unit, bcm_port_t port, int* autoneg);
int bcm_port_autoneg_set(int unit, bcm_port_t port, int autoneg);
int bcm_port_bpdu_enable_get(int unit, bcm_port_t port, int* enable);
int bcm_port_bpdu_enable_set(int unit, bcm_port_t port, int enable);
int bcm_port_cable_diag(int unit, bcm_port_t port, phy_cable_diag_t* status);
int bcm_port_clear(int unit);
int bcm_port_config_get(int unit, bcm_port_config_t* config);
int bcm_port_detach(int unit, bcm_pbmp_t pbmp, bcm_pbmp_t* detached);
int bcm_port_discard_get(int unit, bcm_port_t port, int* mode);
int bcm_port_discard_set(int unit, bcm_port_t port, int mode);
int bcm_port_dscp_map_get(int unit, bcm_port_t port, int srccp, int* mapcp, int* prio);
int bcm_port_dscp_map_mode_get(int unit, bcm_port_t port, int* mode);
int bcm_port_dscp_map_mode_set(int unit, bcm_port_t port, int mode);
int bcm_port_dscp_map_set(int unit, bcm_port_t port, int srccp, int mapcp, int prio);
int bcm_port_dtag_mode_get(int unit, bcm_port_t port, int* mode);
int bcm_port_dtag_mode_set(int unit, bcm_port_t port, int mode);
int bcm_port_duplex_get(int unit, bcm_port_t port, int* duplex);
int bcm_port_duplex_set(int unit, bcm_port_t port, int duplex);
int bcm_port_egress_get(int unit, bcm_port_t port, int modid, bcm_pbmp_t* pbmp);
int bcm_port_egress_set(int unit, bcm_port_t port, int modid, bcm_pbmp_t pbmp);
int bcm_port_enable_get(int unit, bcm_port_t port, int* enable);
int bcm_port_enable_set(int unit, bcm_port_t port, int enable);
int bcm_port_frame_max_get(int unit, bcm_port_t port, int* size);
int bcm_port_frame_max_set(int unit, bcm_port_t port, int size);
// Speed and duplex are inputs here, so the gap is asked for a given mode. There is no matching
// setter in this list.
int bcm_port_ifg_get(int unit, bcm_port_t port, int speed, int duplex, int* bit_times);
int bcm_port_info_get(int unit, bcm_port_t port, bcm_port_info_t* info);
int bcm_port_info_restore(int unit, bcm_port_t port, bcm_port_info_t* info);
int bcm_port_info_save(int unit, bcm_port_t port, bcm_port_info_t* info);
int bcm_port_info_set(int unit, bcm_port_t port, bcm_port_info_t* info);
int bcm_port_init(int unit);
int bcm_port_inner_tpid_get(int unit, bcm_port_t port, uint16_t* tpid);
int bcm_port_interface_get(int unit, bcm_port_t port, int* intf);
int bcm_port_interface_set(int unit, bcm_port_t port, int intf);
int bcm_port_jam_get(int unit, bcm_port_t port, int* enable);
int bcm_port_jam_set(int unit, bcm_port_t port, int enable);
int bcm_port_learn_get(int unit, bcm_port_t port, uint32_t* flags);
int bcm_port_learn_modify(int unit, bcm_port_t port, uint32_t add, uint32_t remove);
int bcm_port_learn_set(int unit, bcm_port_t port, uint32_t flags);
int bcm_port_link_status_get(int unit, bcm_port_t port, int* up);
int bcm_port_linkscan_get(int unit, bcm_port_t port, int* linkscan);
int bcm_port_linkscan_set(int unit, bcm_port_t port, int linkscan);
int bcm_port_loopback_get(int unit, bcm_port_t port, int* loopback);
int bcm_port_loopback_set(int unit, bcm_port_t port, int loopback);
int bcm_port_master_get(int unit, bcm_port_t port, int* ms);
int bcm_port_master_set(int unit, bcm_port_t port, int ms);
int bcm_port_mdix_get(int unit, bcm_port_t port, int* mode);
int bcm_port_mdix_set(int unit, bcm_port_t port, int mode);
int bcm_port_mdix_status_get(int unit, bcm_port_t port, int* status);
int bcm_port_medium_config_get(int unit, bcm_port_t port, int medium, phy_medium_config_t* config);
int bcm_port_medium_config_set(int unit, bcm_port_t port, int medium, phy_medium_config_t* config);
int bcm_port_medium_get(int unit, bcm_port_t port, int* medium);
int bcm_port_medium_status_register(int unit, bcm_port_t port, bcm_port_medium_status_cb_t callback, void* user_data);
int bcm_port_medium_status_unregister(int unit, bcm_port_t port, bcm_port_medium_status_cb_t callback, void* user_data);
int bcm_port_pause_get(int unit, bcm_port_t port, int* pause_tx, int* pause_rx);
int bcm_port_pause_set(int unit, bcm_port_t port, int pause_tx, int pause_rx);
int bcm_port_pause_sym_get(int unit, bcm_port_t port, int* pause);
// Takes one value for pause, where bcm_port_pause_set takes the transmit and receive directions
// separately.
int bcm_port_pause_sym_set(int unit, bcm_port_t port, int pause);
int bcm_port_pfm_get(int unit, bcm_port_t port, int* mode);
int bcm_port_pfm_set(int unit, bcm_port_t port, int mode);
int bcm_port_phy_drv_name_get(int unit, bcm_port_t port, char* name, int len);
// The flags are the BCM_PORT_PHY_ access bits and qualify how phy_reg_addr is to be understood, so
// the same address with other flags can mean another register.
int bcm_port_phy_get(int unit, bcm_port_t port, uint32_t flags, uint32_t phy_reg_addr, uint32_t* phy_data);
int bcm_port_phy_reset(int unit, bcm_port_t port);
int bcm_port_phy_reset_register(int unit, bcm_port_t port, bcm_port_phy_reset_cb_t callback, void* user_data);
int bcm_port_phy_reset_unregister(int unit, bcm_port_t port, bcm_port_phy_reset_cb_t callback, void* user_data);
int bcm_port_phy_set(int unit, bcm_port_t port, uint32_t flags, uint32_t phy_reg_addr, uint32_t phy_data);
int bcm_port_probe(int unit, bcm_pbmp_t pbmp, bcm_pbmp_t* okay_pbmp);
int bcm_port_protocol_vlan_add(int unit, bcm_port_t port, uint32_t frame, uint32_t ether, bcm_vlan_t vid);
int bcm_port_protocol_vlan_delete(int unit, bcm_port_t port, uint32_t frame, uint32_t ether);
int bcm_port_protocol_vlan_delete_all(int unit, bcm_port_t port);
int bcm_port_selective_get(int unit, bcm_port_t port, bcm_port_info_t* info);
int bcm_port_selective_set(int unit, bcm_port_t port, bcm_port_info_t* info);
int bcm_port_speed_get(int unit, bcm_port_t port, int* speed);
int bcm_port_speed_max(int unit, bcm_port_t port, int* speed);
int bcm_port_speed_set(int unit, bcm_port_t port, int speed);
int bcm_port_stp_get(int unit, bcm_port_t port, int* stp_state);
int bcm_port_stp_set(int unit, bcm_port_t port, int stp_state);
int bcm_port_tgid_get(int unit, bcm_port_t port, int* tid, int* psc);
int bcm_port_tpid_get(int unit, bcm_port_t port, uint16_t* tpid);
int bcm_port_tpid_set(int unit, bcm_port_t port, uint16_t tpid);
int bcm_port_untagged_priority_get(int unit, bcm_port_t port, int* priority);
int bcm_port_untagged_priority_set(int unit, bcm_port_t port, int priority);
int bcm_port_untagged_vlan_get(int unit, bcm_port_t port, bcm_vlan_t* vid);
int bcm_port_untagged_vlan_set(int unit, bcm_port_t port, bcm_vlan_t vid);
int bcm_port_update(int unit, bcm_port_t port, int link);
int bcm_port_vlan_member_get(int unit, bcm_port_t port, uint32_t* flags);
int bcm_port_vlan_member_set(int unit, bcm_port_t port, uint32_t flags);

// The chip-specific side of the list above. Those that keep state in the port database return
// BCM_E_INIT when the unit has none yet.
int bcm_robo_port_ability_get(int unit, bcm_port_t port, uint32_t* ability);
int bcm_robo_port_advert_get(int unit, bcm_port_t port, uint32_t* ability);
int bcm_robo_port_advert_remote_get(int unit, bcm_port_t port, uint32_t* ability);
int bcm_robo_port_advert_set(int unit, bcm_port_t port, uint32_t ability);
int bcm_robo_port_autoneg_get(int unit, bcm_port_t port, int* autoneg);
int bcm_robo_port_autoneg_set(int unit, bcm_port_t port, int autoneg);
int bcm_robo_port_bpdu_enable_get(int unit, bcm_port_t port, int* enable);
// Always refused on a valid port; only the getter gives an answer on this chip.
int bcm_robo_port_bpdu_enable_set(int unit, bcm_port_t port, int enable);
int bcm_robo_port_cable_diag(int unit, bcm_port_t port, phy_cable_diag_t* status);
int bcm_robo_port_clear(int unit);
int bcm_robo_port_config_get(int unit, bcm_port_config_t* config);
int bcm_robo_port_detach(int unit, bcm_pbmp_t pbmp, bcm_pbmp_t* detached);
int bcm_robo_port_discard_get(int unit, bcm_port_t port, int* mode);
// Accepts the modes for none, all and untagged. Dropping tagged frames gives BCM_E_UNAVAIL and an
// unknown number BCM_E_PARAM.
int bcm_robo_port_discard_set(int unit, bcm_port_t port, int mode);
// Must be called with port -1, since there is one map for the chip. A prio of 8 in the result
// means that no priority uses the queue of that DSCP.
int bcm_robo_port_dscp_map_get(int unit, bcm_port_t port, int srccp, int* mapcp, int* prio);
int bcm_robo_port_dscp_map_mode_get(int unit, bcm_port_t port, int* mode);
// Mode 0 turns DSCP mapping off, 2 turns it on, and 1 is accepted without changing anything. Port
// -1 stands for all Ethernet ports.
int bcm_robo_port_dscp_map_mode_set(int unit, bcm_port_t port, int mode);
// srccp and mapcp must be equal. Passing -1 for both turns DSCP mapping off for the chosen ports
// instead of setting an entry.
int bcm_robo_port_dscp_map_set(int unit, bcm_port_t port, int srccp, int mapcp, int prio);
int bcm_robo_port_dtag_mode_get(int unit, bcm_port_t port, int* mode);
// Mode 0 is off; 1 and 2 both turn double tagging on and make the port an ISP port or not. Turning
// it on or off for one port affects the switch that all ports share.
int bcm_robo_port_dtag_mode_set(int unit, bcm_port_t port, int mode);
int bcm_robo_port_duplex_get(int unit, bcm_port_t port, int* duplex);
int bcm_robo_port_duplex_set(int unit, bcm_port_t port, int duplex);
int bcm_robo_port_egress_get(int unit, bcm_port_t port, int modid, bcm_pbmp_t* pbmp);
// The modid is ignored, and only the full port set is accepted.
int bcm_robo_port_egress_set(int unit, bcm_port_t port, int modid, bcm_pbmp_t pbmp);
int bcm_robo_port_enable_get(int unit, bcm_port_t port, int* enable);
int bcm_robo_port_enable_set(int unit, bcm_port_t port, int enable);
int bcm_robo_port_frame_max_get(int unit, bcm_port_t port, int* size);
int bcm_robo_port_frame_max_set(int unit, bcm_port_t port, int size);
int bcm_robo_port_ifg_get(int unit, bcm_port_t port, int speed, int duplex, int* bit_times);
int bcm_robo_port_info_get(int unit, bcm_port_t port, bcm_port_info_t* info);
int bcm_robo_port_info_restore(int unit, bcm_port_t port, bcm_port_info_t* info);
int bcm_robo_port_info_save(int unit, bcm_port_t port, bcm_port_info_t* info);
int bcm_robo_port_info_set(int unit, bcm_port_t port, bcm_port_info_t* info);
int bcm_robo_port_init(int unit);
int bcm_robo_port_inner_tpid_get(int unit, bcm_port_t port, uint16_t* tpid);
int bcm_robo_port_interface_get(int unit, bcm_port_t port, int* intf);
int bcm_robo_port_interface_set(int unit, bcm_port_t port, int intf);
int bcm_robo_port_jam_get(int unit, bcm_port_t port, int* enable);
int bcm_robo_port_jam_set(int unit, bcm_port_t port, int enable);
int bcm_robo_port_learn_get(int unit, bcm_port_t port, uint32_t* flags);
// Bits in add are applied before those in remove, so a bit given in both ends up clear.
int bcm_robo_port_learn_modify(int unit, bcm_port_t port, uint32_t add, uint32_t remove);
// The forward flag is required: values 0 to 3 return BCM_E_UNAVAIL.
int bcm_robo_port_learn_set(int unit, bcm_port_t port, uint32_t flags);
int bcm_robo_port_link_status_get(int unit, bcm_port_t port, int* up);
int bcm_robo_port_linkscan_get(int unit, bcm_port_t port, int* linkscan);
int bcm_robo_port_linkscan_set(int unit, bcm_port_t port, int linkscan);
int bcm_robo_port_loopback_get(int unit, bcm_port_t port, int* loopback);
int bcm_robo_port_loopback_set(int unit, bcm_port_t port, int loopback);
int bcm_robo_port_master_get(int unit, bcm_port_t port, int* ms);
int bcm_robo_port_master_set(int unit, bcm_port_t port, int ms);
int bcm_robo_port_mdix_get(int unit, bcm_port_t port, int* mode);
int bcm_robo_port_mdix_set(int unit, bcm_port_t port, int mode);
int bcm_robo_port_mdix_status_get(int unit, bcm_port_t port, int* status);
int bcm_robo_port_medium_config_get(int unit, bcm_port_t port, int medium, phy_medium_config_t* config);
int bcm_robo_port_medium_config_set(int unit, bcm_port_t port, int medium, phy_medium_config_t* config);
int bcm_robo_port_medium_get(int unit, bcm_port_t port, int* medium);
int bcm_robo_port_medium_status_register(int unit, bcm_port_t port, bcm_port_medium_status_cb_t callback, void* user_data);
int bcm_robo_port_medium_status_unregister(int unit, bcm_port_t port, bcm_port_medium_status_cb_t callback, void* user_data);
int bcm_robo_port_pause_get(int unit, bcm_port_t port, int* pause_tx, int* pause_rx);
int bcm_robo_port_pause_set(int unit, bcm_port_t port, int pause_tx, int pause_rx);
int bcm_robo_port_pause_sym_get(int unit, bcm_port_t port, int* pause);
int bcm_robo_port_pause_sym_set(int unit, bcm_port_t port, int pause);
int bcm_robo_port_pfm_get(int unit, bcm_port_t port, int* mode);
int bcm_robo_port_pfm_set(int unit, bcm_port_t port, int mode);
int bcm_robo_port_phy_drv_name_get(int unit, bcm_port_t port, char* name, int len);
int bcm_robo_port_phy_get(int unit, bcm_port_t port, uint32_t flags, uint32_t phy_reg_addr, uint32_t* phy_data);
int bcm_robo_port_phy_reset(int unit, bcm_port_t port);
int bcm_robo_port_phy_reset_register(int unit, bcm_port_t port, bcm_port_phy_reset_cb_t callback, void* user_data);
int bcm_robo_port_phy_reset_unregister(int unit, bcm_port_t port, bcm_port_phy_reset_cb_t callback, void* user_data);
int bcm_robo_port_phy_set(int unit, bcm_port_t port, uint32_t flags, uint32_t phy_reg_addr, uint32_t phy_data);
int bcm_robo_port_probe(int unit, bcm_pbmp_t pbmp, bcm_pbmp_t* okay_pbmp);
// The frame argument is ignored, and the port is only checked. The entry is keyed by Ethernet type
// for the whole chip.
int bcm_robo_port_protocol_vlan_add(int unit, bcm_port_t port, uint32_t frame, uint32_t ether, bcm_vlan_t vid);
int bcm_robo_port_protocol_vlan_delete(int unit, bcm_port_t port, uint32_t frame, uint32_t ether);
int bcm_robo_port_protocol_vlan_delete_all(int unit, bcm_port_t port);
int bcm_robo_port_selective_get(int unit, bcm_port_t port, bcm_port_info_t* info);
int bcm_robo_port_selective_set(int unit, bcm_port_t port, bcm_port_info_t* info);
int bcm_robo_port_speed_get(int unit, bcm_port_t port, int* speed);
int bcm_robo_port_speed_max(int unit, bcm_port_t port, int* speed);
int bcm_robo_port_speed_set(int unit, bcm_port_t port, int speed);
int bcm_robo_port_stp_get(int unit, bcm_port_t port, int* stp_state);
// Applies the state through every VLAN that contains the port, while the getter reports only the
// default spanning-tree group. The two agree only as far as those groups do.
int bcm_robo_port_stp_set(int unit, bcm_port_t port, int stp_state);
// A port in no trunk is a success, with tid -1 and psc 0.
int bcm_robo_port_tgid_get(int unit, bcm_port_t port, int* tid, int* psc);
int bcm_robo_port_tpid_get(int unit, bcm_port_t port, uint16_t* tpid);
int bcm_robo_port_tpid_set(int unit, bcm_port_t port, uint16_t tpid);
int bcm_robo_port_untagged_priority_get(int unit, bcm_port_t port, int* priority);
int bcm_robo_port_untagged_priority_set(int unit, bcm_port_t port, int priority);
int bcm_robo_port_untagged_vlan_get(int unit, bcm_port_t port, bcm_vlan_t* vid);
// Passing 4095 sets the port's default VLAN without looking that VLAN up, and stores empty member
// sets.
int bcm_robo_port_untagged_vlan_set(int unit, bcm_port_t port, bcm_vlan_t vid);
int bcm_robo_port_update(int unit, bcm_port_t port, int link);
int bcm_robo_port_vlan_member_get(int unit, bcm_port_t port, uint32_t* flags);
// Only the two lowest flag bits count, and bit 0 wins when both are set.
int bcm_robo_port_vlan_member_set(int unit, bcm_port_t port, uint32_t flags);

// Applies the per-port start-up properties (called by port initialisation).
int bcm_robo_port_settings_init(int unit, bcm_port_t port);
