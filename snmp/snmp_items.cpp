// Serializers of the SNMP items: the settings manager's tables and the
// engine id.
#include <cstring>

#include "core/board_info.h"
#include "core/nvram.h"
#include "core/settings_items.h"
#include "snmp/snmp.h"

namespace {
// Moves the SNMP manager's tables to and from a fixed-layout image, and resets them to defaults. A
// load first stages the whole image in local buffers, then withdraws the old configuration from
// the agent, overwrites the tables and queues the new configuration. Everything runs under the
// manager's guard, so a half-replaced table is not seen by others that take it. The second
// serializer stores only a placeholder byte; its defaults operation does the real work. Image size
// follows the port count: 28 ports give 28 + 3056 = 3084 bytes.
int snmp_size() { return board_info.uport_count + 3056; }
constexpr int SNMP_MAX = BOARD_MAX_UPORTS + 3056;
}  // namespace

int snmp_serializer(int op, const serialize_access* a) {
    int size = snmp_size();
    uint8_t buf[SNMP_MAX];
    snmpmgr_tables_t* t = snmpmgr_tables();
    snmpmgr_guard guard;  // the tables stay whole while they move
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(3);
        case SERIALIZE_OP_SAVE: {
            item_image im(buf, size);
            im.u8(t->engineid_default);
            im.u32(t->engineid_len);
            im.bytes(t->engineid, SNMPMGR_ENGINEID_MAX);
            im.u32(t->group_count);
            im.bytes(t->groups, sizeof t->groups);
            im.u32(t->user_count);
            im.bytes(t->users, sizeof t->users);
            im.u32(t->community_count);
            im.bytes(t->communities, sizeof t->communities);
            im.u32(t->trap_count);
            im.bytes(t->traps, sizeof t->traps);
            // Bit 0 holds the trap switch and bit 1 the authentication trap switch, so both on is
            // stored as 3; the load takes them apart the same way.
            im.u8(uint8_t((t->traps_on ? 1 : 0) | (t->authtraps_on ? 2 : 0)));
            im.u8(t->snmp_on ? 1 : 0);
            for (int u = 1; u <= board_info.uport_count; ++u) {
                // Preset because the getter leaves the flag untouched for a port outside its
                // range.
                int flag = 0;
                snmpmgr_port_linktrap_get(u, &flag);
                im.u8(uint8_t(flag ? 1 : 0));
            }
            return im.ok() && a->put_bytes(buf, size) == size ? size : -1;
        }
        case SERIALIZE_OP_LOAD: {
            if (a->get_bytes(buf, size) != size) return -1;
            item_image im(buf, size);
            uint8_t is_default = im.get_u8();
            uint32_t idlen = im.get_u32();
            uint8_t engineid[SNMPMGR_ENGINEID_MAX];
            im.get_bytes(engineid, SNMPMGR_ENGINEID_MAX);
            uint32_t counts[4];
            // Staging copies: the live tables stay as they are until every count has passed its
            // check.
            static uint8_t groups[sizeof t->groups], users[sizeof t->users], comms[sizeof t->communities],
                traps[sizeof t->traps];
            counts[0] = im.get_u32();
            im.get_bytes(groups, sizeof groups);
            counts[1] = im.get_u32();
            im.get_bytes(users, sizeof users);
            counts[2] = im.get_u32();
            im.get_bytes(comms, sizeof comms);
            counts[3] = im.get_u32();
            im.get_bytes(traps, sizeof traps);
            uint8_t trapflags = im.get_u8();
            uint8_t on = im.get_u8();
            // Counts and lengths larger than their tables reject the item.
            if (idlen > SNMPMGR_ENGINEID_MAX) return -1;
            for (uint32_t c : counts)
                if (c > SNMPMGR_ROWS) return -1;
            // Must run before the tables change, because the removals it queues are built from the
            // old rows.
            snmpmgr_agent_reset();
            snmpmgr_defaults_set();
            t->engineid_default = is_default;
            t->engineid_len = idlen;
            std::memcpy(t->engineid, engineid, sizeof engineid);
            t->group_count = counts[0];
            // Copies just the rows in use; the places behind them stay zero from the defaults.
            std::memcpy(t->groups, groups, counts[0] * SNMPMGR_GROUP_SIZE);
            t->user_count = counts[1];
            std::memcpy(t->users, users, counts[1] * SNMPMGR_USER_SIZE);
            t->community_count = counts[2];
            std::memcpy(t->communities, comms, counts[2] * SNMPMGR_COMMUNITY_SIZE);
            t->trap_count = counts[3];
            std::memcpy(t->traps, traps, counts[3] * SNMPMGR_TRAP_SIZE);
            t->traps_on = trapflags & 1;
            t->authtraps_on = (trapflags >> 1) & 1;
            t->snmp_on = on & 1;
            if (t->snmp_on) {
                char hex[2 * SNMPMGR_ENGINEID_MAX + 1] = {};
                if (idlen > 5) snmpmgr_bytes_to_hex(hex, engineid + 5, int(idlen) - 5);
                snmpmgr_engineid_apply(hex);
                snmpmgr_apply_all();
            } else {
                snmpmgr_unapply_all();
            }
            for (int u = 1; u <= board_info.uport_count; ++u) snmpmgr_port_linktrap_set(u, im.get_u8() & 1);
            return size;
        }
        default: return size;
    }
}

int snmp_engineid_serializer(int op, const serialize_access* a) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
        case SERIALIZE_OP_LOAD: {
            uint8_t b;
            return a->get_bytes(&b, 1) == 1 ? 1 : -1;
        }
        case SERIALIZE_OP_SAVE: {
            uint8_t b = 0;
            return a->put_bytes(&b, 1) == 1 ? 1 : -1;
        }
        case SERIALIZE_OP_LOAD_DEFAULTS: {
            snmpmgr_tables_t* t = snmpmgr_tables();
            snmpmgr_guard guard;
            snmpmgr_agent_reset();
            snmpmgr_defaults_set();
            t->snmp_on = 1;
            // Set after the defaults, which carry the previous value of this flag over.
            t->engineid_default = 1;
            snmpmgr_apply_all();
            uint8_t mac[6];
            const char* text = nvram_get("et1macaddr");
            // Without a readable address the agent keeps its present engine ID.
            if (text && snmpmgr_macaddr_parse(text, mac) == 0) {
                char hex[13];
                snmpmgr_bytes_to_hex(hex, mac, 6);
                snmpmgr_engineid_apply(hex);
            }
            return 0;
        }
        default: return 1;
    }
}

