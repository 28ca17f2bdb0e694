// What the agent's own files share and nothing outside snmp/ uses.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/log.h"

constexpr uint32_t LOG_SNMP = LOG_MODULE_SNMPD;

// The module list (snmp_modules.cpp): registers every module in order and
// runs the hooks that layers above hand in; agent thread only.
void snmpagent_modules_register();
// Wakes the agent thread out of its wait for requests.
void snmpagent_wake();
// While quiet, only the library's critical messages reach standard error:
// its start-up and post-configuration checks warn about a configuration
// the settings manager has not pushed yet. Agent thread only.
void snmpagent_log_quiet(bool quiet);

// ---- configuration bridge (snmp_glue.cpp); agent thread only
// The start-up engine ID 80 00 07 e5 01 7f 00 00 01, set before the library
// reads its (empty) configuration.
void snmpglue_engineid_startup();
int snmpglue_access_add(const char* line);
int snmpglue_access_delete(const char* group, const char* context, int model, int level);
int snmpglue_view_add(const char* name);
int snmpglue_views_clear();
int snmpglue_group_add(const char* line);
int snmpglue_group_delete(int model, const char* name);
int snmpglue_user_add(const char* line);
int snmpglue_user_delete(const char* name, const uint8_t* engineid, size_t len);
int snmpglue_community_add(const char* line);
int snmpglue_community_clear();
int snmpglue_notify_set(int traps, int authtraps);
int snmpglue_notify_get(int* traps, int* authtraps);
int snmpglue_trap_host_add(int i, const char* host, const char* community, int flags, int version);
int snmpglue_trap_hosts_clear();
int snmpglue_boot_trap_host_set(int i, const char* host);
int snmpglue_link_trap_host_set(int i, const char* host);
int snmpglue_boot_trap_config(const char* word, int i, const char* community);
int snmpglue_link_trap_config(const char* word, int i, const char* community);
// Sets the agent's engine ID from hex text (none: the start-up form) and
// posts the library's post-configuration event; returns the length.
int snmpglue_engineid_apply(const char* hex);

// ---- engine ID builder (snmp_trap.cpp)
// 80 00 07 e5, then 04 and the octets of the hex text (a character that is
// not a hex digit counts 0; an odd last character is ignored), or 01 and
// 127.0.0.1 without a text. Writes at most size octets; returns the
// length, or -1 when it does not fit.
int snmpglue_engineid_build(uint8_t* out, size_t size, const char* hex);

// ---- trap sender (snmp_trap.cpp); agent thread only
// Receives the library's own notifications (its authenticationFailure) so
// they pass the same station list and filter as the switch's traps.
void snmptrap_library_hook();
// One trap station, as the bridge pushed it.
struct snmptrap_station {
    char host[16];
    char community[50];
    int version;  // 1 SNMPv1 trap, 2 SNMPv2c trap
    int slot;     // the manager's row of the station
};
// Adds the station, or replaces the one of the same slot: a row pushed
// again (notifications enabled again, the whole list applied) keeps one
// sender, so each trap goes out once.
int snmptrap_station_add(const snmptrap_station& s);
void snmptrap_stations_clear();
int snmptrap_station_count();
// Slot tables of the per-station filter (boot and link traps).
struct snmptrap_slot {
    char host[16];
    char community[50];
};
snmptrap_slot* snmptrap_boot_slots();
snmptrap_slot* snmptrap_link_slots();
constexpr int SNMPTRAP_SLOTS = 10;
// The library's authentication-trap setting: 1 enabled, 2 disabled.
int snmptrap_authtrap_setting();
void snmptrap_authtrap_setting_set(int v);
