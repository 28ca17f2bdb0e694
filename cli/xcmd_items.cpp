// Which settings items each configuration command changes (xcmd_items.h).
//
// A row lists every item whose saved image a line of the command can move,
// side effects included: a VLAN's deletion hands its ports back to VLAN 1
// and moves PVIDs, a LAG's change re-forms trunks under STP and LACP. A
// missing name makes a restore leave a change in place; an extra one only
// makes it restore more than it must, so doubtful names stay in.
#include "cli/xcmd_items.h"

#include "cli/xc.h"
#include "cli/xc_l2.h"
#include "cli/xc_port.h"
#include "cli/xc_proto.h"
#include "cli/xc_rmon.h"
#include "cli/xc_stp.h"
#include "cli/xcmd_tree.h"

namespace {

// A LAG or LACP change re-forms the trunks LACP builds with a partner: the
// trunk table, and with it the members' VLAN, port and spanning-tree set-up,
// may move.
#define LAG_ITEMS "lacp,trunk,vlan,portconf,rstpconf,mstp,mstp_extend"
// Spanning tree: the instances map VLANs to spanning-tree groups, which the
// VLAN records carry.
#define STP_ITEMS "rstpconf,mstp,mstp_extend,vlan"
// A VLAN's deletion: its ports go back to VLAN 1 and PVIDs move. The items
// that name VLANs (static groups, router ports, the management VLAN, the
// DHCP relay's VLANs, instance maps, private groups) are named too, so that
// a restore stays right when their managers let go of a deleted VLAN.
#define VLAN_DELETE_ITEMS \
    "vlan,portconf,mcast,igmpsnoopconf,mgmtvlan,protected,pvlan,dhcprelayinfo,mstp,mstp_extend"
// The management interface's set-up and the boot line built from it.
#define ADDRESS_ITEMS "et1config,et0config,STARTUP"

// Rows with an id come before the handler's row for every id.
const xcmd_command_items kRows[] = {
    // Modes: entering or leaving changes nothing.
    {xchandler_configure_interface, -1, "", false},
    {xchandler_interface_interface, -1, "", false},
    {xchandler_configure_exit, -1, "", false},
    {xchandler_interface_exit, -1, "", false},

    // ---- configure mode
    {xchandler_configure_bridge, -1, "aging", false},

    // log: the syslog servers, then each target's levels.
    {xchandler_configure_log, XC_LOG_SERVER_ADD, "servlogger", false},
    {xchandler_configure_log, XC_LOG_SERVER_DELETE, "servlogger", false},
    {xchandler_configure_log, XC_LOG_MEM_ERROR, "ramlogger", false},
    {xchandler_configure_log, XC_LOG_MEM_WARNING, "ramlogger", false},
    {xchandler_configure_log, XC_LOG_MEM_INFO, "ramlogger", false},
    {xchandler_configure_log, XC_LOG_MEM_DEBUG, "ramlogger", false},
    {xchandler_configure_log, XC_LOG_FLASH_ERROR, "flashlogger", false},
    {xchandler_configure_log, XC_LOG_FLASH_WARNING, "flashlogger", false},
    {xchandler_configure_log, XC_LOG_FLASH_INFO, "flashlogger", false},
    {xchandler_configure_log, XC_LOG_FLASH_DEBUG, "flashlogger", false},
    {xchandler_configure_log, XC_LOG_CONS_ERROR, "conslogger", false},
    {xchandler_configure_log, XC_LOG_CONS_WARNING, "conslogger", false},
    {xchandler_configure_log, XC_LOG_CONS_INFO, "conslogger", false},
    {xchandler_configure_log, XC_LOG_CONS_DEBUG, "conslogger", false},
    {xchandler_configure_log, -1, "servlogger", false},  // 158, 122, 59, 22: a server's levels

    {xchandler_configure_radiusserver, -1, "8021xconf", false},
    {xchandler_configure_static_address, -1, "l2", false},

    {xchandler_configure_mgmtaccesslist, XC_ACL_ADDRESS, "ipaccesslist,ipaccessifenabled", false},
    {xchandler_configure_mgmtaccesslist, -1, "ipaccessifenabled,ipaccesslist", false},  // 67, 87

    {xchandler_configure_monitor, -1, "mirror", false},

    // network: the management VLAN moves the CPU port between VLANs and
    // renews a DHCP address; the relay's VLANs take the CPU port too.
    {xchandler_configure_network, XC_NET_MGMT_VLAN, "mgmtvlan,vlan," ADDRESS_ITEMS, false},
    {xchandler_configure_network, XC_NET_PARMS, ADDRESS_ITEMS, false},
    {xchandler_configure_network, XC_NET_PROTOCOL, ADDRESS_ITEMS, false},
    {xchandler_configure_network, XC_NET_RELAY_MODE, "dhcprelayinfo,vlan", false},
    {xchandler_configure_network, XC_NET_RELAY_SERVER, "dhcprelayinfo", false},
    {xchandler_configure_network, XC_NET_RELAY_VLAN, "dhcprelayinfo,vlan", false},
    {xchandler_configure_network, XC_NET_SYSNAME, "sysname", false},
    {xchandler_configure_network, XC_NET_SYSLOCATE, "syslocate", false},
    {xchandler_configure_network, XC_NET_SYSCONTACT, "syscontact", false},
    {xchandler_configure_network, XC_NET_TIMEOUT, "timeout", false},

    {xchandler_configure_snmp, -1, "snmp,snmp_engineid", false},

    // port-all: the ports' set-up, port security, rates and storm control,
    // the RMON statistics rows.
    {xchandler_configure_portall, XC_PA_LOCK_NONE, "lockport", false},
    {xchandler_configure_portall, XC_PA_LOCK_STATIC, "lockport", false},
    {xchandler_configure_portall, XC_PA_LOCK_DYNAMIC, "lockport", false},
    {xchandler_configure_portall, XC_PA_RATE, "rate", false},
    {xchandler_configure_portall, XC_PA_RMON, "rmon", false},
    {xchandler_configure_portall, XC_PA_STORM_OFF, "rate", false},
    {xchandler_configure_portall, XC_PA_STORM_BC, "rate", false},
    {xchandler_configure_portall, XC_PA_STORM_BCMC, "rate", false},
    {xchandler_configure_portall, XC_PA_STORM_BCDLF, "rate", false},
    {xchandler_configure_portall, XC_PA_STORM_ALL, "rate", false},
    {xchandler_configure_portall, -1, "portconf", false},  // admin, auto-negotiation, flow control, speeds

    // qos: the port-based priority is the QoS manager's port mask, not the
    // ports' untagged priority that "portconf" keeps.
    {xchandler_configure_qos, -1, "qos", false},

    {xchandler_configure_ssh, -1, "ssh", false},
    {xchandler_configure_https, -1, "httpd", false},
    {xchandler_configure_user, -1, "password", true},
    {xchandler_configure_rmon, -1, "rmon", false},

    {xchandler_configure_linkaggregation, -1, LAG_ITEMS, false},
    {xchandler_configure_lacpsyspri, -1, LAG_ITEMS, false},
    {xchandler_configure_lldp, -1, "LLDP", false},
    {xchandler_configure_sntp, -1, "time", false},
    {xchandler_configure_tacplus, -1, "tacplus", false},
    {xchandler_configure_dot1x, -1, "8021xconf", false},
    // IGMP snooping: its switch and parameters, router ports, static groups.
    {xchandler_configure_set, -1, "igmpsnoopconf,mcast", false},

    // vlan
    {xchandler_configure_vlan, XC_VLAN_ADD, "vlan", false},
    {xchandler_configure_vlan, XC_VLAN_RANGE, "vlan", false},
    {xchandler_configure_vlan, XC_VLAN_DELETE, VLAN_DELETE_ITEMS, false},
    {xchandler_configure_vlan, XC_VLAN_INGRESS, "ingressfilter,portconf", false},
    {xchandler_configure_vlan, XC_VLAN_ALL_PROTECTED, "protected", false},
    {xchandler_configure_vlan, XC_VLAN_PORTS_PROTECTED, "protected", false},
    {xchandler_configure_vlan, XC_VLAN_ALL_PVID, "portconf", false},
    {xchandler_configure_vlan, XC_VLAN_PORTS_PVID, "portconf", false},
    {xchandler_configure_vlan, -1, "vlan,portconf", false},  // members: 152, 90 and the LAGs' 5, 147, 16

    {xchandler_configure_spanning_tree, -1, STP_ITEMS, false},

    // ---- interface mode
    {xchandler_interface_rmoncounter, -1, "rmon", false},
    {xchandler_interface_lacp, -1, LAG_ITEMS, false},
    {xchandler_interface_addport, -1, LAG_ITEMS, false},
    {xchandler_interface_delport, -1, LAG_ITEMS, false},
    {xchandler_interface_lldp, -1, "LLDP", false},
    {xchandler_interface_adminmode, -1, "portconf", false},
    {xchandler_interface_autonegotiate, -1, "portconf", false},
    {xchandler_interface_flowcontrol, -1, "portconf", false},
    {xchandler_interface_qos, -1, "qos", false},
    {xchandler_interface_speed, -1, "portconf", false},
    {xchandler_interface_portsecurity, -1, "lockport", false},
    {xchandler_interface_ratelimit, -1, "rate", false},
    {xchandler_interface_stormcontrol, -1, "rate", false},
    {xchandler_interface_dot1x, -1, "8021xconf", false},
    {xchandler_interface_set, -1, "igmpsnoopconf", false},
    {xchandler_interface_vlan, XC_IVLAN_PARTICIPATION, "vlan,portconf", false},
    {xchandler_interface_vlan, XC_IVLAN_PROTECTED, "protected", false},
    {xchandler_interface_vlan, XC_IVLAN_DROPNQ, "noneq,portconf", false},
    {xchandler_interface_vlan, XC_IVLAN_PVID, "portconf", false},
    // A port's spanning-tree settings map no VLAN.
    {xchandler_interface_spanning_tree, -1, "rstpconf,mstp,mstp_extend", false},
};

#undef LAG_ITEMS
#undef STP_ITEMS
#undef VLAN_DELETE_ITEMS
#undef ADDRESS_ITEMS

}  // namespace

namespace {

// The VLANs: every item whose lines name a VLAN, a VLAN's member ports or
// the ports' VLAN settings (PVIDs, acceptable frames, the management VLAN,
// the DHCP relay's VLANs, static groups and router ports, instance maps).
// The LAG forms of the VLAN lines name trunks: the LAGs' items have the
// VLANs' dependents too, since their lines move VLAN members.
#define VLAN_DEPENDENTS \
    "portconf,protected,pvlan,noneq,ingressfilter,mgmtvlan,dhcprelayinfo,mcast,igmpsnoopconf,mstp,mstp_extend"
const xcmd_item_dependents kDependents[] = {
    {"vlan", VLAN_DEPENDENTS},
    {"trunk", "vlan," VLAN_DEPENDENTS ",lacp,rstpconf"},
    {"lacp", "trunk,vlan," VLAN_DEPENDENTS ",rstpconf"},
    // Spanning-tree port settings and instance maps run on the protocol's mode.
    {"rstpconf", "mstp,mstp_extend"},
    {"mstp", "mstp_extend"},
    // Port security and 802.1X both set the ports' learning in the chip.
    {"lockport", "8021xconf"},
    // The SNMP settings hold the engine ID, which the engine ID's item
    // fills in as it loads (from the switch's MAC by default).
    {"snmp", "snmp_engineid"},
};
#undef VLAN_DEPENDENTS

}  // namespace

const xcmd_item_dependents* xcmd_items_dependents(int* count) {
    *count = int(sizeof kDependents / sizeof kDependents[0]);
    return kDependents;
}

namespace {

const xcmd_uncarried_item kUncarried[] = {
    // The login account: the text carries no password, and a restore never
    // locks its user out.
    {"username", true, false, nullptr, "the login user name"},
    {"password", true, false, nullptr, "the login password"},
    // The board's own, not a setting.
    {"macaddr", true, false, nullptr, "the switch's MAC address"},
    {"stat", true, false, nullptr, "the ports' counters"},
    // Made on the web or by SNMP only.
    {"macguard", false, false, nullptr, "MAC guard (the web's MAC guard page)"},
    {"upnp", false, false, nullptr, "UPnP (the web's UPnP page)"},
    {"ipconf", false, false, nullptr, "the IP default TTL and forwarding (SNMP)"},
    {"snmp", false, true, xc_snmp_holds_uncarried,
     "SNMP authentication-failure traps turned off (SNMP), SNMPv3 users with SHA authentication"},
    {"trunk", false, true, xc_lag_static_trunk, "static trunks (the web's trunk page)"},
};

}  // namespace

const xcmd_uncarried_item* xcmd_items_uncarried(int* count) {
    *count = int(sizeof kUncarried / sizeof kUncarried[0]);
    return kUncarried;
}

const xcmd_command_items* xcmd_items_of(xcmd_handler_fn exec, int id) {
    for (const xcmd_command_items& r : kRows)
        if (r.exec == exec && (r.id == id || r.id == -1)) return &r;
    return nullptr;
}
