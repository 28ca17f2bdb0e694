// Switch API: trunks. A trunk makes several ports act as one link. On this
// chip trunks 0 and 1 take 10/100 ports and trunk 2 the two gigabit ports
// together; one hash selection (which MAC addresses pick the member port)
// serves every trunk.
#pragma once
#include <cstdint>

#include "switchapi/dispatch.h"
#include "switchapi/stg.h"

typedef int bcm_trunk_t;

constexpr int BCM_TRUNK_MAX_PORTCNT = 8;  // size of the member arrays

// Port selection criteria.
enum : int {
    BCM_TRUNK_PSC_SRCMAC = 1,
    BCM_TRUNK_PSC_DSTMAC = 2,
    BCM_TRUNK_PSC_SRCDSTMAC = 3,
    BCM_TRUNK_PSC_SRCIP = 4,
    BCM_TRUNK_PSC_DSTIP = 5,
    BCM_TRUNK_PSC_SRCDSTIP = 6,
    BCM_TRUNK_PSC_DEFAULT = BCM_TRUNK_PSC_SRCDSTMAC,
};

// A trunk's members as callers give and get them.
struct bcm_trunk_add_info_t {
    uint32_t flags;    // not used by this chip
    int num_ports;     // 1 to the maximum per trunk
    int psc;           // 1-6; 0 or negative: the default (3)
    int dp_index;      // index of the designated member (flooded and multicast traffic)
    int reserved[2];   // not used by this chip
    int member_ports[BCM_TRUNK_MAX_PORTCNT];
    int member_modules[BCM_TRUNK_MAX_PORTCNT];
};

struct bcm_trunk_chip_info_t {
    int count;      // trunk groups
    int first_id;
    int last_id;
    int max_ports;  // ports per trunk
};

int bcm_trunk_bitmap_expand(int unit, bcm_pbmp_t* pbmp);
int bcm_trunk_chip_info_get(int unit, bcm_trunk_chip_info_t* info);
int bcm_trunk_create(int unit, bcm_trunk_t* tid);
int bcm_trunk_create_with_tid(int unit, bcm_trunk_t tid);
int bcm_trunk_destroy(int unit, bcm_trunk_t tid);
int bcm_trunk_detach(int unit);
int bcm_trunk_get(int unit, bcm_trunk_t tid, bcm_trunk_add_info_t* info);
int bcm_trunk_init(int unit);
int bcm_trunk_mcast_join(int unit, bcm_trunk_t tid, bcm_vlan_t vid, const uint8_t* mac);
int bcm_trunk_psc_get(int unit, bcm_trunk_t tid, int* psc);
int bcm_trunk_psc_set(int unit, bcm_trunk_t tid, int psc);
int bcm_trunk_set(int unit, bcm_trunk_t tid, bcm_trunk_add_info_t* info);

int bcm_robo_trunk_bitmap_expand(int unit, bcm_pbmp_t* pbmp);
int bcm_robo_trunk_chip_info_get(int unit, bcm_trunk_chip_info_t* info);
int bcm_robo_trunk_create(int unit, bcm_trunk_t* tid);
int bcm_robo_trunk_create_with_tid(int unit, bcm_trunk_t tid);
int bcm_robo_trunk_destroy(int unit, bcm_trunk_t tid);
int bcm_robo_trunk_detach(int unit);
int bcm_robo_trunk_get(int unit, bcm_trunk_t tid, bcm_trunk_add_info_t* info);
int bcm_robo_trunk_init(int unit);
int bcm_robo_trunk_mcast_join(int unit, bcm_trunk_t tid, bcm_vlan_t vid, const uint8_t* mac);
int bcm_robo_trunk_psc_get(int unit, bcm_trunk_t tid, int* psc);
int bcm_robo_trunk_psc_set(int unit, bcm_trunk_t tid, int psc);
int bcm_robo_trunk_set(int unit, bcm_trunk_t tid, bcm_trunk_add_info_t* info);

// Tests: forget every unit's trunk records (the tables are freed).
void bcm_robo_trunk_reset();
