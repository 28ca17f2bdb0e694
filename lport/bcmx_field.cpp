// The field family of the logical-port API.
#include "lport/bcmx_field.h"

#include "lport/bcmx_forms.h"

namespace {

// Units that are not initialised count as lacking the operation.
constexpr uint32_t FIELD_SET = BCMX_SET_INIT_AS_UNAVAIL;
// Destroying what a unit does not hold is done.
constexpr uint32_t FIELD_DESTROY = BCMX_SET_INIT_AS_UNAVAIL | bcmx_code_bit(BCM_E_NOT_FOUND);

bcmx_id_counter_t group_ids{BCMX_FIELD_GROUP_ID_BASE, 0};
bcmx_id_counter_t entry_ids{BCMX_FIELD_ENTRY_ID_BASE, 0};

}  // namespace

// The unit API has no field init on this chip; the id counters are the
// family's own state.
int bcmx_field_init() {
    group_ids.count = entry_ids.count = 0;
    return BCM_E_NONE;
}

int bcmx_field_group_create(bcm_field_qset_t qset, int pri, bcm_field_group_t* group) {
    return bcmx_new_id<bcm_field_group_create_id>(group_ids, group, qset, pri);
}
int bcmx_field_group_create_id(bcm_field_qset_t qset, int pri, bcm_field_group_t group) {
    return bcmx_set<bcm_field_group_create_id, FIELD_SET>(qset, pri, group);
}
int bcmx_field_entry_create(bcm_field_group_t group, bcm_field_entry_t* entry) {
    return bcmx_new_id<bcm_field_entry_create_id>(entry_ids, entry, group);
}
int bcmx_field_entry_create_id(bcm_field_group_t group, bcm_field_entry_t entry) {
    return bcmx_set<bcm_field_entry_create_id, FIELD_SET>(group, entry);
}
int bcmx_field_entry_destroy(bcm_field_entry_t entry) { return bcmx_set<bcm_field_entry_destroy, FIELD_DESTROY>(entry); }
int bcmx_field_entry_install(bcm_field_entry_t entry) { return bcmx_set<bcm_field_entry_install, FIELD_SET>(entry); }
int bcmx_field_entry_remove(bcm_field_entry_t entry) { return bcmx_set<bcm_field_entry_remove, FIELD_DESTROY>(entry); }
int bcmx_field_qualify_ip(bcm_field_entry_t entry, uint32_t addr, uint32_t mask) {
    return bcmx_set<bcm_field_qualify_ip, FIELD_SET>(entry, addr, mask);
}
int bcmx_field_action_add(bcm_field_entry_t entry, int action, uint32_t param0, uint32_t param1) {
    return bcmx_set<bcm_field_action_add, FIELD_SET>(entry, action, param0, param1);
}
