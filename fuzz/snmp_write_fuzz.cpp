// An SNMP SET's variable as the agent library hands it to a module's write
// handler: the writer (first byte), the ASN.1 type (second byte) and the
// value (the rest), run through the library's phases. The provider on the
// request channel is a checker here: every text a handler posts must end
// inside the block, and no handler may read or write past the value.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    // The library's forms: an integer arrives as a long, an object
    // identifier as whole sub-identifiers, anything else as its octets.
    std::vector<uint8_t> value(data + 2, data + size);
    size_t len = value.size();
    if (type == ASN_INTEGER || type == ASN_COUNTER) {
        long v = 0;
        if (len) std::memcpy(&v, value.data(), std::min(len, sizeof v));
        value.assign(reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + sizeof v);
        len = sizeof v;
    } else if (type == ASN_OBJECT_ID) {
        len -= len % sizeof(oid);
        value.resize(len);
    }
    value.resize(std::max(value.size(), sizeof(long)));  // room the library's buffers always have
    oid name[16];
    std::memcpy(name, w.name, sizeof name);
    int err = w.write(RESERVE1, value.data(), type, len, nullptr, name, w.name_len);
    if (err == SNMP_ERR_NOERROR) err = w.write(RESERVE2, value.data(), type, len, nullptr, name, w.name_len);
    if (err == SNMP_ERR_NOERROR) err = w.write(ACTION, value.data(), type, len, nullptr, name, w.name_len);
    if (err == SNMP_ERR_NOERROR) err = w.write(COMMIT, value.data(), type, len, nullptr, name, w.name_len);
    if (err != SNMP_ERR_NOERROR) w.write(UNDO, value.data(), type, len, nullptr, name, w.name_len);
    w.write(FREE, value.data(), type, len, nullptr, name, w.name_len);
    return 0;
}
