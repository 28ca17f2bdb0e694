// An SNMP SET of an LLDP MIB object as the agent library hands it to the
// module's write handler: the object (first byte), the ASN.1 type (second
// byte), whether the provider refuses (third byte) and the value (the
// rest), through the library's phases. The provider on (1,7) is a checker:
// a set it receives must carry a value the handler's checks let through,
// and nothing may be read or written past the value or the block.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "snmp/lldp_mib.h"
#include "snmp/lldp_mib_internal.h"
#include "fuzz/snmp_write_value.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_prov.h"

namespace {

int g_refuse = 0;

// The user-port count the modules ask for: 26.
unsigned ports(int, int, void* block, void*) {
    auto* r = static_cast<snmpprov_request*>(block);
    r->value = r->module == SNMPPROV_MOD_INTERFACES && r->item == 11 ? 26 : 0;
    r->status = 0;
    return 0;
}

unsigned checker(int, int, void* block, void*) {
    auto* r = static_cast<snmpprov_lldp_request*>(block);
    if (r->op == SNMPPROV_LLDP_SET) {
        // Every set the modules post: its range held (the octet objects
        // carry one octet, the PortList none in value).
        const bool octet = r->selector == 7 || r->selector == 115 || r->selector == 60;
        if (octet && (r->value < 0 || r->value > 255)) std::abort();
        if (r->selector == 62 && (r->value < 1 || r->value > 10)) std::abort();
        if (r->table == 13) std::abort();  // a location is never set
        if (r->port < 0 || r->port > 25) std::abort();
    }
    r->status = g_refuse;
    return 0;
}

constexpr u_char kTypes[] = {ASN_INTEGER, ASN_OCTET_STR, ASN_UNSIGNED, ASN_OBJECT_ID, ASN_COUNTER, ASN_NULL};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::span<const snmpmod_writer> all = [] {
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        snmp_disable_log();
        init_agent("lldpfuzz");
        snmpprov_channel_register(1, 6, ports, nullptr);
        snmpprov_channel_register(1, 7, checker, nullptr);
        lldpmib_init();
        lldpmib_dot1_init();
        lldpmib_dot3_init();
        lldpmib_med_init();
        return lldpmib_writers();
    }();
    if (size < 3) return 0;
    const snmpmod_writer& w = all[data[0] % all.size()];
    const u_char type = kTypes[data[1] % sizeof kTypes];
    g_refuse = data[2] & 1 ? -4 : 0;
    snmpfuzz::LibraryValue value = snmpfuzz::library_value(type, data + 3, size - 3, true);
    oid name[16];
    std::memcpy(name, w.name, sizeof name);
    snmpfuzz::set_phases(w.write, value, type, name, w.name_len);
    w.write(FREE, value.bytes.data(), type, value.len, nullptr, name, w.name_len);
    return 0;
}
