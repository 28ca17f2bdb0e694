// Trunks through logical ports: a trunk id is the same on every unit, its
// members a logical port list that each unit gets as (module id, module
// port) pairs.
#pragma once
#include <cstdint>

#include "lport/bcmx_lplist.h"
#include "switchapi/trunk.h"

// Trunk member record. The three port fields name a member (or -1 for the
// unit's choice); the member list belongs to the record's owner, who frees
// it with bcmx_trunk_add_info_free.
struct bcmx_trunk_add_info_t {
    int psc;                  // hash selection, passed unchanged
    bcmx_lport_t dlf_port;    // carries flooded traffic
    bcmx_lport_t mc_port;     // carries multicast traffic
    bcmx_lport_t ipmc_port;   // carries IP multicast traffic
    bcmx_lplist_t ports;      // members, at most BCM_TRUNK_MAX_PORTCNT
};

void bcmx_trunk_add_info_init(bcmx_trunk_add_info_t* info);
int bcmx_trunk_add_info_free(bcmx_trunk_add_info_t* info);
int bcmx_trunk_init();
int bcmx_trunk_detach();
int bcmx_trunk_create(bcm_trunk_t* tid);
int bcmx_trunk_create_with_tid(bcm_trunk_t tid);
int bcmx_trunk_destroy(bcm_trunk_t tid);
// -4 for more than 8 members, -18 for a member that is not a valid logical
// port; both before any unit is called.
int bcmx_trunk_set(bcm_trunk_t tid, bcmx_trunk_add_info_t* info);
// From the first unit that has the trunk; -7 when none has it (the record
// is then untouched). An array the member list held is freed first; on
// success and on a later failure the caller frees the new one.
int bcmx_trunk_get(bcm_trunk_t tid, bcmx_trunk_add_info_t* info);
int bcmx_trunk_psc_set(bcm_trunk_t tid, int psc);
int bcmx_trunk_psc_get(bcm_trunk_t tid, int* psc);
int bcmx_trunk_chip_info_get(bcm_trunk_chip_info_t* info);
int bcmx_trunk_mcast_join(bcm_trunk_t tid, int vid, const uint8_t* mac);
int bcmx_trunk_find(bcmx_lport_t lport, bcm_trunk_t* tid);
int bcmx_trunk_egress_set(bcm_trunk_t tid, bcmx_lplist_t list);
int bcmx_trunk_egress_get(bcm_trunk_t tid, bcmx_lplist_t* list);
