// The "mgmtvlan" item: the management VLAN id, kept by the settings store's
// holder; loading it moves the CPU port of unit 0 into that VLAN, tagged.
#include "core/settings.h"
#include "core/settings_holders.h"
#include "managers/managers.h"

namespace {
constexpr int MGMTVLAN_SIZE = 4;
constexpr int MGMTVLAN_VERSION = 2;
}  // namespace

int mgmtvlan_serializer(int op, const serialize_access* access) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(MGMTVLAN_VERSION);
        case SERIALIZE_OP_LOAD: {
            uint32_t vid = 0;
            if (access->get_u32(&vid) != MGMTVLAN_SIZE) return -1;
            mgmt_vlan_set(vid);
            // The CPU port leaves VLAN 1 only once it is in the other VLAN,
            // so a VLAN that is missing never cuts the management path.
            if (vid >= 2 && vid <= 4094 && cpu_port_vlan_add(int(vid)) == 0) cpu_port_vlan_remove(1);
            return MGMTVLAN_SIZE;
        }
        case SERIALIZE_OP_SAVE: {
            uint32_t vid = 1;
            mgmt_vlan_get(&vid);
            return access->put_u32(vid) == MGMTVLAN_SIZE ? MGMTVLAN_SIZE : -1;
        }
        case SERIALIZE_OP_LOAD_DEFAULTS: mgmt_vlan_set(1); return 0;
        default: return MGMTVLAN_SIZE;
    }
}
