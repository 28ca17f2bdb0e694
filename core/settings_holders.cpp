/*
 * Keeps a handful of switch settings in static memory and puts the CPU port into a VLAN or takes
 * it out again. The get and set pairs copy values in and out as they are, with no range check and
 * no lock. The two VLAN functions work on the chip through bcmx and share nothing with the stored
 * values: storing a management VLAN does not move the CPU port. Success is 1 in most of the
 * setters but 0 for HTTPS, the management VLAN and the bcmx calls.
 */
#include "core/settings_holders.h"

#include <cstring>

#include "core/log.h"
#include "lport/bcmx.h"

namespace {

constexpr uint32_t LOG_VLAN = 51;

uint32_t g_httpd_on = 1;
uint32_t g_https = 0;
uint8_t g_ipaccess_list[IPACCESS_LIST_SIZE];
uint32_t g_ipaccess_on = 0;
uint32_t g_mgmt_vlan = 0;
// In seconds, so the idle time is five minutes until a setter changes it.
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
    // The whole array is copied whatever it holds, so the caller's buffer needs room for
    // IPACCESS_LIST_SIZE bytes.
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
    // Copies the fixed size and does not stop at a terminator, so even a short name has to come in
    // a buffer of DHCPRELAY_SERVER_SIZE bytes.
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

int cpu_port_vlan_add(int vid) {
    bcmx_lport_t cpu = 0;
    bcmx_unit_cpu_lport_get(0, &cpu);
    bcmx_lplist_t tagged{}, untagged{};
    int rc = bcmx_lplist_init(&tagged, 1, 0);
    if (rc < 0) {
        log_printf(1, LOG_VLAN, "Set Vlan : Could not init tagged port list");
        return rc;
    }
    rc = bcmx_lplist_init(&untagged, 0, 0);
    if (rc < 0) {
        log_printf(1, LOG_VLAN, "Set Vlan : Could not init untagged port list");
        // The first list is already set up at this point and has to be released before leaving.
        bcmx_lplist_free(&tagged);
        return rc;
    }
    // The CPU port goes into the tagged list only; the untagged one stays empty and is there
    // because the call takes both.
    bcmx_lplist_add(&tagged, cpu);
    rc = bcmx_vlan_port_add(uint16_t(vid), &tagged, &untagged);
    if (rc < 0) log_printf(1, LOG_VLAN, "Set Vlan : bcmx_vlan_port_add failed");
    bcmx_lplist_free(&tagged);
    bcmx_lplist_free(&untagged);
    return rc;
}

int cpu_port_vlan_remove(int vid) {
    bcmx_lport_t cpu = 0;
    bcmx_unit_cpu_lport_get(0, &cpu);
    bcmx_lplist_t list{};
    int rc = bcmx_lplist_init(&list, 1, 0);
    if (rc < 0) return rc;
    bcmx_lplist_add(&list, cpu);
    rc = bcmx_vlan_port_remove(uint16_t(vid), &list);
    // A failure is only logged here, so that the list is still freed before the code goes back to
    // the caller.
    if (rc < 0) log_printf(1, LOG_VLAN, "Set Vlan : bcmx_vlan_port_remove failed");
    bcmx_lplist_free(&list);
    return rc;
}
