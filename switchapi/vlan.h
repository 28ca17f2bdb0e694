// Switch API: VLANs. The family keeps the unit's list of VLANs in software
// and writes the chip's 802.1Q VLAN table, one entry per VLAN id.
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"
#include "switchapi/stg.h"

// One VLAN of a list handed to a caller.
struct bcm_vlan_data_t {
    // The two bitmaps that follow describe this one VLAN id.
    bcm_vlan_t vlan_tag;
    // The ports here that are absent from ut_port_bitmap send tagged. With ports 0 to 3 here and
    // ports 2 and 3 there, ports 0 and 1 send tagged.
    bcm_pbmp_t port_bitmap;
    bcm_pbmp_t ut_port_bitmap;  // members that send untagged
};

// As a function parameter this array type would decay to a pointer. The MAC calls below take const
// uint8_t* directly, so the compiler does not check the length and the caller must supply six
// bytes.
typedef uint8_t bcm_mac_t[6];

constexpr bcm_vlan_t BCM_VLAN_DEFAULT = 1;
// 0xFFF is 4095, the top of the 12-bit id field, which 802.1Q reserves, so it can never clash with
// a usable id (1 to 4094).
constexpr bcm_vlan_t BCM_VLAN_INVALID = 0xFFF;

// Switch-wide VLAN controls.
enum bcm_vlan_control_t : int {
    // These values travel through the control calls as a plain int type, so the compiler does not
    // reject a per-port control passed by mistake: bcmVlanPreferIP4 and bcmVlanPortPreferMAC are
    // both 1.
    bcmVlanDropUnknown = 0,
    bcmVlanPreferIP4 = 1,
    bcmVlanPreferMAC = 2,
    bcmVlanShared = 3,
    bcmVlanSharedID = 4,
    bcmVlanTranslate = 5,
    bcmVlanIgnorePktTag = 6,
};

// Per-port VLAN controls.
enum bcm_vlan_control_port_t : int {
    // Numbered apart from the switch-wide set: translate is 2 here but 5 there, so the two enums
    // are not interchangeable.
    bcmVlanPortPreferMAC = 1,
    bcmVlanPortTranslate = 2,
};

int bcm_vlan_control_get(int unit, int type, int* arg);
int bcm_vlan_control_port_get(int unit, bcm_port_t port, int type, int* arg);
int bcm_vlan_control_port_set(int unit, bcm_port_t port, int type, int arg);
int bcm_vlan_control_set(int unit, int type, int arg);
int bcm_vlan_create(int unit, bcm_vlan_t vid);
int bcm_vlan_default_get(int unit, bcm_vlan_t* vid);
int bcm_vlan_default_set(int unit, bcm_vlan_t vid);
int bcm_vlan_destroy(int unit, bcm_vlan_t vid);
int bcm_vlan_destroy_all(int unit);
int bcm_vlan_dtag_add(int unit, bcm_port_t port, bcm_vlan_t inner_vid, bcm_vlan_t outer_vid, int prio);
int bcm_vlan_dtag_delete(int unit, bcm_port_t port, bcm_vlan_t vid);
int bcm_vlan_dtag_delete_all(int unit);
int bcm_vlan_init(int unit);
// The array comes back through listp and its length through countp. Keep both, since
// bcm_vlan_list_destroy takes them together.
int bcm_vlan_list(int unit, bcm_vlan_data_t** listp, int* countp);
int bcm_vlan_list_by_pbmp(int unit, bcm_pbmp_t pbmp, bcm_vlan_data_t** listp, int* countp);
// The list pointer is passed by value, so the caller's own copy is left unchanged and must not be
// used afterwards.
int bcm_vlan_list_destroy(int unit, bcm_vlan_data_t* list, int count);
int bcm_vlan_mac_add(int unit, const uint8_t* mac, bcm_vlan_t vid, int prio);
int bcm_vlan_mac_delete(int unit, const uint8_t* mac);
int bcm_vlan_mac_delete_all(int unit);
int bcm_vlan_port_add(int unit, bcm_vlan_t vid, bcm_pbmp_t pbmp, bcm_pbmp_t ubmp);
int bcm_vlan_port_get(int unit, bcm_vlan_t vid, bcm_pbmp_t* pbmp, bcm_pbmp_t* ubmp);
int bcm_vlan_port_remove(int unit, bcm_vlan_t vid, bcm_pbmp_t pbmp);
int bcm_vlan_stg_get(int unit, bcm_vlan_t vid, bcm_stg_t* stg);
int bcm_vlan_stg_set(int unit, bcm_vlan_t vid, bcm_stg_t stg);
int bcm_vlan_stp_get(int unit, bcm_vlan_t vid, bcm_port_t port, int* stp_state);
int bcm_vlan_stp_set(int unit, bcm_vlan_t vid, bcm_port_t port, int stp_state);
// The matching delete names an entry by port and old_vid alone, without new_vid or prio.
int bcm_vlan_translate_add(int unit, bcm_port_t port, bcm_vlan_t old_vid, bcm_vlan_t new_vid, int prio);
int bcm_vlan_translate_delete(int unit, bcm_port_t port, bcm_vlan_t old_vid);
int bcm_vlan_translate_delete_all(int unit);

// Each bcm_robo_ function from here on repeats the parameter list of its bcm_ namesake above, so a
// signature change has to be made in both sets.
int bcm_robo_vlan_control_get(int unit, int type, int* arg);
int bcm_robo_vlan_control_port_get(int unit, bcm_port_t port, int type, int* arg);
int bcm_robo_vlan_control_port_set(int unit, bcm_port_t port, int type, int arg);
int bcm_robo_vlan_control_set(int unit, int type, int arg);
int bcm_robo_vlan_create(int unit, bcm_vlan_t vid);
int bcm_robo_vlan_default_get(int unit, bcm_vlan_t* vid);
int bcm_robo_vlan_default_set(int unit, bcm_vlan_t vid);
int bcm_robo_vlan_destroy(int unit, bcm_vlan_t vid);
int bcm_robo_vlan_destroy_all(int unit);
int bcm_robo_vlan_dtag_add(int unit, bcm_port_t port, bcm_vlan_t inner_vid, bcm_vlan_t outer_vid, int prio);
int bcm_robo_vlan_dtag_delete(int unit, bcm_port_t port, bcm_vlan_t vid);
int bcm_robo_vlan_dtag_delete_all(int unit);
int bcm_robo_vlan_init(int unit);
int bcm_robo_vlan_list(int unit, bcm_vlan_data_t** listp, int* countp);
int bcm_robo_vlan_list_by_pbmp(int unit, bcm_pbmp_t pbmp, bcm_vlan_data_t** listp, int* countp);
int bcm_robo_vlan_list_destroy(int unit, bcm_vlan_data_t* list, int count);
int bcm_robo_vlan_mac_add(int unit, const uint8_t* mac, bcm_vlan_t vid, int prio);
int bcm_robo_vlan_mac_delete(int unit, const uint8_t* mac);
int bcm_robo_vlan_mac_delete_all(int unit);
int bcm_robo_vlan_port_add(int unit, bcm_vlan_t vid, bcm_pbmp_t pbmp, bcm_pbmp_t ubmp);
int bcm_robo_vlan_port_get(int unit, bcm_vlan_t vid, bcm_pbmp_t* pbmp, bcm_pbmp_t* ubmp);
int bcm_robo_vlan_port_remove(int unit, bcm_vlan_t vid, bcm_pbmp_t pbmp);
int bcm_robo_vlan_stg_get(int unit, bcm_vlan_t vid, bcm_stg_t* stg);
int bcm_robo_vlan_stg_set(int unit, bcm_vlan_t vid, bcm_stg_t stg);
int bcm_robo_vlan_stp_get(int unit, bcm_vlan_t vid, bcm_port_t port, int* stp_state);
int bcm_robo_vlan_stp_set(int unit, bcm_vlan_t vid, bcm_port_t port, int stp_state);
int bcm_robo_vlan_translate_add(int unit, bcm_port_t port, bcm_vlan_t old_vid, bcm_vlan_t new_vid, int prio);
int bcm_robo_vlan_translate_delete(int unit, bcm_port_t port, bcm_vlan_t old_vid);
int bcm_robo_vlan_translate_delete_all(int unit);

// Tests: forget every unit's VLAN list.
void bcm_robo_vlan_reset();
