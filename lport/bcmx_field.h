// The field processor through logical ports: classification groups and
// entries with their qualifiers and actions, created on every unit under
// ids this layer hands out. This chip has no field processor: every unit
// answers "unavailable", which the family does not count, so each call
// succeeds without changing anything and new ids are still handed out.
#pragma once
#include <cstdint>

#include "lport/bcmx_port.h"

// Qualifier set of a group: a bit per qualifier it matches on.
struct bcm_field_qset_t {
    uint32_t w[11];
};
typedef int bcm_field_group_t;
typedef int bcm_field_entry_t;

// Id bases of the object families; the n-th id is base + n.
constexpr int BCMX_FIELD_GROUP_ID_BASE = 0x58000000;
constexpr int BCMX_FIELD_ENTRY_ID_BASE = 0x59000000;

// Starts the id counters again.
int bcmx_field_init();
// The id is written before any unit is asked and is not given back when
// the units fail.
int bcmx_field_group_create(bcm_field_qset_t qset, int pri, bcm_field_group_t* group);
int bcmx_field_group_create_id(bcm_field_qset_t qset, int pri, bcm_field_group_t group);
int bcmx_field_entry_create(bcm_field_group_t group, bcm_field_entry_t* entry);
int bcmx_field_entry_create_id(bcm_field_group_t group, bcm_field_entry_t entry);
int bcmx_field_entry_destroy(bcm_field_entry_t entry);
int bcmx_field_entry_install(bcm_field_entry_t entry);
int bcmx_field_entry_remove(bcm_field_entry_t entry);
int bcmx_field_qualify_ip(bcm_field_entry_t entry, uint32_t addr, uint32_t mask);
int bcmx_field_action_add(bcm_field_entry_t entry, int action, uint32_t param0, uint32_t param1);
