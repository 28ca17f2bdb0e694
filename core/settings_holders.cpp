#include "core/settings_holders.h"

#include <cstring>

#include "core/settings_items.h"

namespace {

uint32_t g_httpd_on = 1;
uint32_t g_https = 0;
uint8_t g_ipaccess_list[IPACCESS_LIST_SIZE];
uint32_t g_ipaccess_on = 0;
uint32_t g_mgmt_vlan = 0;
uint32_t g_idle_timeout = 300;
uint32_t g_relay_on = 0;
char g_relay_server[DHCPRELAY_SERVER_SIZE];
uint16_t g_relay_vlans[DHCPRELAY_VLAN_COUNT];

}  // namespace

int httpd_enable_get(uint32_t* on) {
    *on = g_httpd_on;
    return 1;
}
int httpd_enable_set(uint32_t on) {
    g_httpd_on = on;
    return 1;
}
uint32_t httpd_https_get() { return g_https; }
int httpd_https_set(uint32_t on) {
    g_https = on;
    return 0;
}

int ipaccess_list_get(void* buffer) {
    std::memcpy(buffer, g_ipaccess_list, sizeof g_ipaccess_list);
    return 1;
}
int ipaccess_list_set(const void* buffer) {
    std::memset(g_ipaccess_list, 0, sizeof g_ipaccess_list);
    std::memcpy(g_ipaccess_list, buffer, sizeof g_ipaccess_list);
    return 1;
}
int ipaccess_enable_get(uint32_t* on) {
    *on = g_ipaccess_on;
    return 1;
}
int ipaccess_enable_set(uint32_t on) {
    g_ipaccess_on = on;
    return 1;
}

int mgmt_vlan_get(uint32_t* vid) {
    *vid = g_mgmt_vlan;
    return 0;
}
int mgmt_vlan_set(uint32_t vid) {
    g_mgmt_vlan = vid;
    return 0;
}

uint32_t idle_timeout_get() { return g_idle_timeout; }
void idle_timeout_set(uint32_t seconds) { g_idle_timeout = seconds; }

int dhcprelay_enable_get(uint32_t* on) {
    *on = g_relay_on;
    return 1;
}
int dhcprelay_enable_set(uint32_t on) {
    g_relay_on = on;
    return 1;
}
int dhcprelay_server_get(char* server) {
    std::memcpy(server, g_relay_server, sizeof g_relay_server);
    return 1;
}
int dhcprelay_server_set(const char* server) {
    std::memcpy(g_relay_server, server, sizeof g_relay_server);
    return 1;
}
int dhcprelay_vlans_get(uint16_t* vlans) {
    std::memcpy(vlans, g_relay_vlans, sizeof g_relay_vlans);
    return 1;
}
int dhcprelay_vlans_set(const uint16_t* vlans) {
    std::memcpy(g_relay_vlans, vlans, sizeof g_relay_vlans);
    return 1;
}

// ---------------------------------------------------------------- items

int ipaccesslist_serializer(int op, const serialize_access* a) {
    return sized_item(op, a, 2, IPACCESS_LIST_SIZE,
        [](item_image& im) {
            uint8_t list[IPACCESS_LIST_SIZE];
            ipaccess_list_get(list);
            im.bytes(list, IPACCESS_LIST_SIZE);
        },
        [](item_image& im) {
            uint8_t list[IPACCESS_LIST_SIZE];
            im.get_bytes(list, IPACCESS_LIST_SIZE);
            ipaccess_list_set(list);
            return true;
        });
}

int ipaccessifenabled_serializer(int op, const serialize_access* a) {
    return sized_item(op, a, 2, 4,
        [](item_image& im) {
            uint32_t on = 0;
            ipaccess_enable_get(&on);
            im.u32(on);
        },
        [](item_image& im) {
            ipaccess_enable_set(im.get_u32());
            return true;
        });
}

int timeout_serializer(int op, const serialize_access* a) {
    return sized_item(op, a, 1, 4, [](item_image& im) { im.u32(idle_timeout_get()); },
        [](item_image& im) {
            idle_timeout_set(im.get_u32());
            return true;
        });
}

int httpd_serializer(int op, const serialize_access* a) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
        case SERIALIZE_OP_LOAD: {
            const char* s = a->get_string();
            if (!s) {
                httpd_enable_set(1);
                httpd_https_set(1);
                return 1;
            }
            unsigned v = unsigned(uint8_t(s[0]));
            httpd_enable_set(v & 1);
            httpd_https_set((v >> 1) & 1);
            return 1;
        }
        case SERIALIZE_OP_SAVE: {
            uint32_t on = 0;
            httpd_enable_get(&on);
            char text[2] = {char('0' + ((on ? 1 : 0) | (httpd_https_get() ? 2 : 0))), 0};
            return a->put_string(text) > 0 ? 1 : -1;
        }
        default: return 1;
    }
}

