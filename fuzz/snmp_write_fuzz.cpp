// An SNMP SET's variable as the agent library hands it to a module's write
// handler: the writer (first byte), the ASN.1 type (second byte) and the
// value (the rest), run through the library's phases. The provider on the
// request channel is a checker here: every text a handler posts must end
// inside the block, and no handler may read or write past the value.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/snmp_write_value.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_lib.h"
#include "snmp/snmp_modules.h"
#include "snmp/snmp_prov.h"

namespace {

unsigned checker(int, int, void* block, void*) {
    auto* r = static_cast<snmpprov_request*>(block);
    if (r->op == SNMPPROV_SET && memchr(r->octets, 0, sizeof r->octets) == nullptr) std::abort();
    if (r->value < 0 && r->item != 18 && r->item != 120 && r->item != 58 && r->item != 92 && r->item != 97 &&
        r->item != 108 && r->item != 111)
        std::abort();
    return 0;
}

std::vector<snmpmod_writer> writers() {
    std::vector<snmpmod_writer> all;
    for (auto list : {snmpmod_system_writers(), snmpmod_if_writers(), snmpmod_ether_writers(), snmpmod_probe_writers()})
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

constexpr u_char kTypes[] = {ASN_INTEGER, ASN_OCTET_STR, ASN_OBJECT_ID, ASN_IPADDRESS, ASN_COUNTER, ASN_NULL};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<snmpmod_writer> all = [] {
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        snmp_disable_log();
        init_agent("snmpfuzz");
        snmpprov_channel_register(1, 6, checker, nullptr);
        snmpmod_system_init();
        snmpmod_interfaces_init();
        snmpmod_ifmib_init();
        snmpmod_dot3_init();
        snmpmod_mau_init();
        snmpmod_lag_init();
        snmpmod_entity_init();
        snmpmod_rmon2_init();
        return writers();
    }();
    if (size < 2) return 0;
    const snmpmod_writer& w = all[data[0] % all.size()];
    const u_char type = kTypes[data[1] % sizeof kTypes];
    snmpfuzz::LibraryValue value = snmpfuzz::library_value(type, data + 2, size - 2, false);
    oid name[16];
    std::memcpy(name, w.name, sizeof name);
    snmpfuzz::set_phases(w.write, value, type, name, w.name_len);
    w.write(FREE, value.bytes.data(), type, value.len, nullptr, name, w.name_len);
    return 0;
}
