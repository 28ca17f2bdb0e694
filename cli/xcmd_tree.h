// The command tree: one root per mode, constant data (xcmd_tree.cpp), and
// the exec handlers it names.
#pragma once
#include "cli/xcmd.h"

extern const xcmd_mode xcmd_mode_global;      // "Switch# "
extern const xcmd_mode xcmd_mode_configure;   // "Switch(Config)# "
extern const xcmd_mode xcmd_mode_interface;   // "Switch(Interface %s)# "

// The global mode's top-level keywords (its "help" lists them).
const xcmd_alt_desc* xcmd_global_top();

// Keys of the interface record in the per-command memory.
enum : int {
    XC_PCMEM_IFACE_PORT = 1,    // int: the current user port
    XC_PCMEM_IFACE_LEAVE = 2,   // int: 1 after interface-mode "exit"
    XC_PCMEM_GEN_PORT = 3,      // int: the port whose block the running configuration writes
};

// The interface-mode handlers' port: the interface record's current port,
// 0 when there is none.
int xc_iface_port(xcmd_ctx* ctx);
// The interface-mode generators' port: the port being generated, 0 outside
// the running-configuration walk.
int xc_gen_port(xcmd_ctx* ctx);

// Checks of the interface-block generator (1 yes, 0 no).
int xc_uport_has_config(int uport);
int xc_rmon_stats_valid(int index);
int xc_lldp_port_has_config(int uport);

// A generator that writes nothing.
int xcgen_nothing(int id, int index, xcmd_ctx* ctx);
// A generator's answers: a line and the end; a line and the next index;
// no line and the end.
inline constexpr int GEN_LINE_END = 0;
inline constexpr int GEN_LINE_NEXT = -1;
inline constexpr int GEN_END = -2;
// A line of a command's answer on the session's console.
void xc_say(const char* line);

int xchandler_global_configuration(int id, xcmd_ctx* ctx);
int xchandler_global_exit(int id, xcmd_ctx* ctx);
int xchandler_global_help(int id, xcmd_ctx* ctx);
int xchandler_global_logout(int id, xcmd_ctx* ctx);
int xchandler_configure_exit(int id, xcmd_ctx* ctx);
int xchandler_configure_interface(int id, xcmd_ctx* ctx);
int xchandler_interface_exit(int id, xcmd_ctx* ctx);
int xchandler_interface_interface(int id, xcmd_ctx* ctx);

int xchandler_global_cablediag(int id, xcmd_ctx* ctx);
int xchandler_global_clear(int id, xcmd_ctx* ctx);
int xchandler_global_copy(int id, xcmd_ctx* ctx);
int xchandler_global_ping(int id, xcmd_ctx* ctx);
int xchandler_global_reload(int id, xcmd_ctx* ctx);
int xchandler_global_save(int id, xcmd_ctx* ctx);
int xchandler_global_show(int id, xcmd_ctx* ctx);
int xchandler_configure_bridge(int id, xcmd_ctx* ctx);
int xcgen_configure_bridge(int id, int index, xcmd_ctx* ctx);
int xcgen_configure_interface(int id, int index, xcmd_ctx* ctx);
int xchandler_configure_log(int id, xcmd_ctx* ctx);
int xcgen_configure_log(int id, int index, xcmd_ctx* ctx);
int xchandler_configure_mgmtaccesslist(int id, xcmd_ctx* ctx);
int xcgen_configure_mgmtaccesslist(int id, int index, xcmd_ctx* ctx);
int xchandler_configure_monitor(int id, xcmd_ctx* ctx);
int xcgen_configure_monitor(int id, int index, xcmd_ctx* ctx);
int xchandler_configure_network(int id, xcmd_ctx* ctx);
int xcgen_configure_network(int id, int index, xcmd_ctx* ctx);
// The "snmp" commands (xchandler_snmp.cpp).
int xchandler_configure_snmp(int id, xcmd_ctx* ctx);
int xcgen_configure_snmp(int id, int index, xcmd_ctx* ctx);
// SSH, HTTPS, outgoing telnet and the password (xchandler_remote.cpp).
int xchandler_configure_ssh(int id, xcmd_ctx* ctx);
int xchandler_configure_https(int id, xcmd_ctx* ctx);
int xchandler_global_telnet(int id, xcmd_ctx* ctx);
int xchandler_configure_user(int id, xcmd_ctx* ctx);
int xcgen_configure_ssh(int id, int index, xcmd_ctx* ctx);
int xcgen_configure_https(int id, int index, xcmd_ctx* ctx);
int xcgen_configure_user(int id, int index, xcmd_ctx* ctx);
// Link aggregation and LACP (xchandler_lag.cpp).
int xchandler_configure_linkaggregation(int id, xcmd_ctx* ctx);
int xchandler_configure_lacpsyspri(int id, xcmd_ctx* ctx);
int xchandler_interface_lacp(int id, xcmd_ctx* ctx);
int xchandler_interface_addport(int id, xcmd_ctx* ctx);
int xchandler_interface_delport(int id, xcmd_ctx* ctx);
int xcgen_configure_linkaggregation(int id, int index, xcmd_ctx* ctx);
int xcgen_configure_lacpsyspri(int id, int index, xcmd_ctx* ctx);
int xcgen_interface_lacp(int id, int index, xcmd_ctx* ctx);
int xcgen_interface_addport(int id, int index, xcmd_ctx* ctx);
int xcgen_interface_delport(int id, int index, xcmd_ctx* ctx);
// LLDP (xchandler_lldp.cpp).
int xchandler_configure_lldp(int id, xcmd_ctx* ctx);
int xchandler_interface_lldp(int id, xcmd_ctx* ctx);
int xcgen_configure_lldp(int id, int index, xcmd_ctx* ctx);
int xcgen_interface_lldp(int id, int index, xcmd_ctx* ctx);
// SNTP, clock and TACACS+ (xchandler_time.cpp).
int xchandler_configure_sntp(int id, xcmd_ctx* ctx);
int xcgen_configure_sntp(int id, int index, xcmd_ctx* ctx);
int xchandler_configure_tacplus(int id, xcmd_ctx* ctx);
int xcgen_configure_tacplus(int id, int index, xcmd_ctx* ctx);
// The VLAN commands (xchandler_vlan.cpp).
int xchandler_configure_vlan(int id, xcmd_ctx* ctx);
int xcgen_configure_vlan(int id, int index, xcmd_ctx* ctx);
int xchandler_interface_vlan(int id, xcmd_ctx* ctx);
int xcgen_interface_vlan(int id, int index, xcmd_ctx* ctx);

// The ids of the configure and interface actions whose lines change
// different settings items under one handler: the tree's actions and the
// items table (xcmd_items.cpp) both name them from here.
enum xc_action_id : int {
    XC_LOG_SERVER_ADD = 110,
    XC_LOG_SERVER_DELETE = 58,
    XC_LOG_MEM_ERROR = 96,
    XC_LOG_MEM_WARNING = 95,
    XC_LOG_MEM_INFO = 149,
    XC_LOG_MEM_DEBUG = 36,
    XC_LOG_FLASH_ERROR = 75,
    XC_LOG_FLASH_WARNING = 33,
    XC_LOG_FLASH_INFO = 20,
    XC_LOG_FLASH_DEBUG = 92,
    XC_LOG_CONS_ERROR = 51,
    XC_LOG_CONS_WARNING = 113,
    XC_LOG_CONS_INFO = 46,
    XC_LOG_CONS_DEBUG = 128,
    XC_ACL_ADDRESS = 137,
    XC_NET_MGMT_VLAN = 32,
    XC_NET_PARMS = 117,
    XC_NET_PROTOCOL = 146,
    XC_NET_RELAY_MODE = 60,
    XC_NET_RELAY_SERVER = 156,
    XC_NET_RELAY_VLAN = 40,
    XC_NET_SYSNAME = 68,
    XC_NET_SYSLOCATE = 153,
    XC_NET_SYSCONTACT = 159,
    XC_NET_TIMEOUT = 77,
    XC_PA_LOCK_NONE = 56,
    XC_PA_LOCK_STATIC = 23,
    XC_PA_LOCK_DYNAMIC = 150,
    XC_PA_RATE = 29,
    XC_PA_RMON = 133,
    XC_PA_STORM_OFF = 31,
    XC_PA_STORM_BC = 142,
    XC_PA_STORM_BCMC = 6,
    XC_PA_STORM_BCDLF = 15,
    XC_PA_STORM_ALL = 157,
    XC_VLAN_ADD = 140,
    XC_VLAN_RANGE = 121,
    XC_VLAN_DELETE = 47,
    XC_VLAN_INGRESS = 100,
    XC_VLAN_ALL_PROTECTED = 108,
    XC_VLAN_ALL_PVID = 106,
    XC_VLAN_PORTS_PROTECTED = 0,
    XC_VLAN_PORTS_PVID = 112,
    XC_IVLAN_PARTICIPATION = 46,
    XC_IVLAN_PROTECTED = 40,
    XC_IVLAN_DROPNQ = 20,
    XC_IVLAN_PVID = 30,
};
