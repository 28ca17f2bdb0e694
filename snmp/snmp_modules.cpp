// The agent's MIB modules in their registration order, and the hooks
// through which modules of layers above the agent join the list.
#include <atomic>
#include <cstring>
#include <mutex>

#include "snmp/snmp_agent.h"
#include "snmp/snmp_internal.h"
#include "snmp/snmp_lib.h"
#include "snmp/snmp_modules.h"

extern "C" {
// The library's own modules, used as it provides them.
void init_sysORTable(void);
void init_icmp(void);
void init_tcp(void);
void init_udp(void);
void init_snmpEngine(void);
void init_usmStats(void);
void init_usmUser(void);
void init_vacm_vars(void);
}

namespace {

void library_icmp() { init_icmp(); }
void library_tcp() { init_tcp(); }
void library_udp() { init_udp(); }

// One row of the list: a module of the agent (init set), a module whose
// code sits above the agent (hooked: its init comes through
// snmpagent_module_hook_set), or a row whose module is not built yet.
struct module_row {
    const char* name;
    snmpagent_module_init_fn init;
    bool hooked;
};

// Invariant: the order is the registration order of the product; rows keep
// their place when their module is missing.
constexpr module_row kModules[] = {
    {"mibII/system", snmpmod_system_init, false},
    {"mibII/sysORTable", init_sysORTable, false},
    {"interfaces", snmpmod_interfaces_init, false},
    {"ip", snmpmod_ip_init, false},
    {"icmp", library_icmp, false},
    {"tcp", library_tcp, false},
    {"udp", library_udp, false},
    {"dot3", snmpmod_dot3_init, false},
    {"mibII/snmp", snmpmod_snmp_init, false},
    {"mibII/rmonlite", nullptr, true},
    {"lldpMIB", nullptr, true},
    {"lldpXdot1MIB", nullptr, true},
    {"lldpXdot3MIB", nullptr, true},
    {"lldpXMedMIB", nullptr, true},
    {"atMIB", snmpmod_at_init, false},
    {"egp", snmpmod_egp_init, false},
    {"dot1dBase", nullptr, true},
    {"dot1dExtBase", nullptr, true},
    {"dot1dGarp", nullptr, true},
    {"dot1dGmrp", nullptr, true},
    {"dot1dPriority", nullptr, true},
    {"dot1dStatic", nullptr, true},
    {"dot1dStp", nullptr, true},
    {"dot1dTp", nullptr, true},
    {"dot1qBase", nullptr, true},
    {"dot1qStatic", nullptr, true},
    {"dot1qTp", nullptr, true},
    {"dot1qVlan", nullptr, true},
    {"ifMauBasicGroup", snmpmod_mau_init, false},  // with "ifMauAutoNegGroup"
    {"dot3ad_agg", snmpmod_lag_init, false},
    {"entity", snmpmod_entity_init, false},
    {"rmon2_mib", snmpmod_rmon2_init, false},
    {"ifMib", snmpmod_ifmib_init, false},
    {"radiusAuth", snmpmod_radius_init, false},  // with "radiusAcc"
    {"Dot1X", snmpmod_dot1x_init, false},
    {"snmpv3/snmpEngine", init_snmpEngine, false},
    {"snmpv3/usmStats", init_usmStats, false},
    {"snmpv3/usmUser", init_usmUser, false},
    {"mibII/vacm", init_vacm_vars, false},  // sec2group, access, view
};
constexpr int MODULES = int(sizeof kModules / sizeof kModules[0]);

std::mutex g_hooks_mu;
snmpagent_module_init_fn g_hooks[MODULES];
bool g_passed[MODULES];  // the start-up walk has passed the row (guarded by g_hooks_mu)

int row_of(const char* name) {
    for (int i = 0; i < MODULES; ++i)
        if (name && std::strcmp(kModules[i].name, name) == 0) return i;
    return -1;
}

// "The MIB module for SNMPv2 entities" joins sysORTable once the system,
// sysORTable and snmp modules are in.
void sysor_snmpv2_entry() {
    static const oid snmpv2_mib[] = {1, 3, 6, 1, 6, 3, 1};
    register_sysORTable(const_cast<oid*>(snmpv2_mib), OID_LENGTH(snmpv2_mib), "The MIB module for SNMPv2 entities");
}

}  // namespace

void snmpagent_modules_register() {
    for (int i = 0; i < MODULES; ++i) {
        snmpagent_module_init_fn init = kModules[i].init;
        {
            std::lock_guard lk(g_hooks_mu);
            if (kModules[i].hooked) init = g_hooks[i];
            g_passed[i] = true;
        }
        if (init) init();
        if (std::strcmp(kModules[i].name, "mibII/snmp") == 0) sysor_snmpv2_entry();
    }
}

int snmpagent_module_hook_set(const char* name, snmpagent_module_init_fn init) {
    const int i = row_of(name);
    if (i < 0 || !kModules[i].hooked || init == nullptr) return -1;
    bool late;
    {
        std::lock_guard lk(g_hooks_mu);
        g_hooks[i] = init;
        late = g_passed[i];
    }
    // Too late for the start-up walk: the module registers now, on the
    // agent thread (the library serves each variable under its own OID, so
    // the order of registration does not change what a walk returns).
    if (late) snmpagent_post(init);
    return 0;
}
