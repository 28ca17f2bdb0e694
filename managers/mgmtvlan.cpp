// The "mgmtvlan" item: the management VLAN id, kept by the settings store's
// holder; loading it moves the CPU port of unit 0 into that VLAN, tagged.
// A VLAN that does not exist leaves management in VLAN 1, as the command
// on a fresh board does, so a load never cuts the management path.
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
            mgmt_vlan_set(vid >= 1 && vid <= 4094 ? vid : 1);
            cpu_port_vlans_refresh();
            return MGMTVLAN_SIZE;
        }
        case SERIALIZE_OP_SAVE: {
            uint32_t vid = 1;
            mgmt_vlan_get(&vid);
            return access->put_u32(vid) == MGMTVLAN_SIZE ? MGMTVLAN_SIZE : -1;
        }
        case SERIALIZE_OP_LOAD_DEFAULTS:
            mgmt_vlan_set(1);
            cpu_port_vlans_refresh();
            return 0;
        default: return MGMTVLAN_SIZE;
    }
}
