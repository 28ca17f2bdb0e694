// The product's settings item table, in registration order.
#include "app/settings_items.h"

#include "cli/cli.h"
#include "core/loggers.h"
#include "core/settings_holders.h"
#include "managers/managers.h"
#include "netservices/net_util.h"
#include "protocols/dot1x/dot1x.h"
#include "protocols/igmpsnoop/igmpsnoop.h"
#include "protocols/lacp/lacp.h"
#include "protocols/lldp/lldp.h"
#include "protocols/stp/stp.h"
#include "rmon/rmon.h"
#include "snmp/snmp.h"
#include "managers/portconf.h"
#include "web/web.h"

namespace {

// Column values for the table: S or B sets is_string, and S makes the item's factory blob slot one
// byte longer than the size its serializer reports; NOBLOB sets no_blob, and factory_defaults_blob
// gives such an item no slot at all.
constexpr uint8_t S = 1, B = 0, NOBLOB = 1;

// The order fixes the blob's layout, as each slot starts where the one before it ends. After the
// 4-byte length, "time" has no slot, so "ramlogger" starts at offset 4 and, if its serializer
// reports n bytes, "flashlogger" at 4 + n + 1. Moving or removing an entry with blob data shifts
// the slots after it. Names are matched exactly, case included, to the factory default writers; an
// item with no match, such as "pvlan", keeps a slot of zeros. Without NOBLOB, a serializer that
// answers SERIALIZE_OP_COUNT with a negative size makes the whole blob fail.
constexpr settings_item_def item_defs[] = {
    {"time", B, GROUP_TIME, NOBLOB, time_serializer},
    {"ramlogger", S, GROUP_LOGGING, 0, ramlogger_serializer},
    {"flashlogger", S, GROUP_LOGGING, 0, flashlogger_serializer},
    {"conslogger", S, GROUP_LOGGING, 0, conslogger_serializer},
    {"servlogger", B, GROUP_LOGGING, 0, servlogger_serializer},
    {"vlan", B, GROUP_SWITCHING, 0, vlan_serializer},
    {"protected", B, GROUP_SWITCHING, 0, protected_serializer},
    {"mgmtvlan", B, GROUP_SWITCHING, 0, mgmtvlan_serializer},
    {"pvlan", B, GROUP_SWITCHING, 0, pvlan_serializer},
    {"portconf", B, GROUP_SWITCHING, 0, portconf_serializer},
    {"l2", B, GROUP_SWITCHING, 0, l2_serializer},
    {"mirror", B, GROUP_SWITCHING, 0, mirror_serializer},
    {"rate", B, GROUP_SWITCHING, 0, rate_serializer},
    {"qos", B, GROUP_SWITCHING, 0, qos_serializer},
    {"aging", B, GROUP_SWITCHING, 0, aging_serializer},
    {"trunk", B, GROUP_SWITCHING, 0, trunk_serializer},
    {"sysname", S, GROUP_SWITCHING, 0, sysname_serializer},
    {"syslocate", S, GROUP_SWITCHING, 0, syslocate_serializer},
    {"syscontact", S, GROUP_SWITCHING, 0, syscontact_serializer},
    {"macaddr", B, GROUP_MACADDR, NOBLOB, macaddr_serializer},
    {"et0config", S, GROUP_INTERFACES, 0, et0config_serializer},
    {"et1config", S, GROUP_INTERFACES, 0, et1config_serializer},
    {"username", S, GROUP_MANAGEMENT, 0, username_serializer},
    {"password", B, GROUP_MANAGEMENT, 0, password_serializer},
    {"ipaccesslist", B, GROUP_MANAGEMENT, 0, ipaccesslist_serializer},
    {"ipaccessifenabled", B, GROUP_MANAGEMENT, 0, ipaccessifenabled_serializer},
    {"timeout", B, GROUP_MANAGEMENT, 0, timeout_serializer},
    {"lacp", B, GROUP_PROTOCOLS, 0, FL_LamConfigHandler},
    {"rstpconf", B, GROUP_PROTOCOLS, 0, FL_RstpConfigHandler},
    {"mstp", B, GROUP_PROTOCOLS, 0, FL_MstpConfigHandler},
    {"8021xconf", B, GROUP_PROTOCOLS, 0, FL_Dot1X_ConfigHandler},
    {"igmpsnoopconf", B, GROUP_PROTOCOLS, 0, igmpsnoop_config_handler},
    {"httpd", S, GROUP_MANAGEMENT, 0, httpd_serializer},
    {"snmp", B, GROUP_SNMP, 0, snmp_serializer},
    {"rmon", S, GROUP_PROTOCOLS, NOBLOB, rmon_serializer},
    {"mcast", B, GROUP_SWITCHING, 0, mcast_serializer},
    {"macguard", B, GROUP_SWITCHING, 0, macguard_serializer},
    {"lockport", B, GROUP_SWITCHING, 0, lockport_serializer},
    {"ipconf", B, GROUP_SWITCHING, 0, ipconf_serializer},
    {"noneq", B, GROUP_SWITCHING, NOBLOB, noneq_serializer},
    {"ingressfilter", S, GROUP_SWITCHING, NOBLOB, ingressfilter_serializer},
    {"LLDP", B, GROUP_PROTOCOLS, 0, FE_LLDP_Serializer},
    {"upnp", B, GROUP_PROTOCOLS, 0, FE_UPNP_Serializer},
    {"snmp_engineid", B, GROUP_SNMP, NOBLOB, snmp_engineid_serializer},
    {"mstp_extend", B, GROUP_PROTOCOLS, 0, FL_MstpExtendConfigHandler},
    {"STARTUP", S, GROUP_INTERFACES, 0, startup_serializer},
    {"dhcprelayinfo", B, GROUP_MANAGEMENT, 0, dhcprelayinfo_serializer},
    {"stat", B, GROUP_SWITCHING, NOBLOB, stat_serializer},
    {"tacplus", B, GROUP_PROTOCOLS, 0, tacplus_serializer},
    {"ssh", B, GROUP_LOGGING, 0, ssh_serializer},
};

}  // namespace

// Hands out the table itself, not a copy: it is constant and lives as long as the program, so
// callers may keep the pointer and must not free it. settings_init and the factory blob are both
// given this one table, which keeps their item order the same. The count is written
// unconditionally, so its pointer must not be null.
const settings_item_def* settings_item_defs(int* count) {
    *count = int(sizeof item_defs / sizeof item_defs[0]);
    return item_defs;
}
