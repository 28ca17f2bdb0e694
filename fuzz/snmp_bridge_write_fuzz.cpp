// A SET of a bridge MIB object as the agent library hands it to a module's
// write handler: the writer (first byte), the ASN.1 type (second byte), up
// to eight instance sub-identifiers replaced by 16-bit values (third byte
// the count, then two bytes each, so indexes past 255 and 4094 come too),
// and the value (the rest), run through the library's phases. The (1,7)
// provider is a checker: every block it sees must be a bridge module's
// block, with a known module id; it answers from the input so the handlers'
// failure paths run as well.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "snmp/bridge_mod.h"
#include "snmp/bridge_prov.h"
#include "fuzz/snmp_write_value.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_prov.h"

namespace {

uint8_t g_answer;  // bit 0: the provider fails; bit 1: a VLAN exists

unsigned bridge_checker(int, int, void* block, void*) {
    auto* r = static_cast<snmpprov_bridge_request*>(block);
    if (r->module >= SNMPPROV_BRIDGE_MODULES || r->item > 144) std::abort();
    if (r->item == BR_VLAN_ROW_STATUS && r->op == 1) {
        snmpprov_bridge_vlan_row row{};
        snmpprov_bridge_vlan_row_get(r, &row);
        if (row.vid < 1 || row.vid > 4094) std::abort();  // the module checks the index first
    }
    r->status = g_answer & 1;
    if (r->item == BR_VLAN_EXISTS) r->value = (g_answer & 2) ? 1 : 3;
    if (r->item == BR_PRIO_NUM_CLASSES) r->value = 4;
    return 0;
}

// The MIB-II provider's answers the modules ask for: 26 ports, 802.1Q mode.
unsigned mib2_stub(int, int, void* block, void*) {
    auto* r = static_cast<snmpprov_request*>(block);
    if (r->module == SNMPPROV_MOD_INTERFACES && r->item == 11) r->value = 26;
    if (r->module == SNMPPROV_MOD_SYSTEM && r->item == 7) r->value = 2;
    return 0;
}

constexpr u_char kTypes[] = {ASN_INTEGER, ASN_OCTET_STR, ASN_UNSIGNED, ASN_OBJECT_ID, ASN_COUNTER, ASN_NULL};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<bridge_writer> all = [] {
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        snmp_disable_log();
        init_agent("snmpbridgefuzz");
        snmpprov_channel_register(1, 6, mib2_stub, nullptr);
        snmpprov_channel_register(1, 7, bridge_checker, nullptr);
        for (auto init : {snmpmod_dot1dbase_init, snmpmod_dot1dextbase_init, snmpmod_dot1dgarp_init,
                          snmpmod_dot1dgmrp_init, snmpmod_dot1dpriority_init, snmpmod_dot1dstatic_init,
                          snmpmod_dot1dstp_init, snmpmod_dot1dtp_init, snmpmod_dot1qbase_init,
                          snmpmod_dot1qstatic_init, snmpmod_dot1qtp_init, snmpmod_dot1qvlan_init})
            init();
        std::vector<bridge_writer> v;
        for (auto list : {snmpmod_bridge_base_writers(), snmpmod_bridge_p_writers(), snmpmod_bridge_q_writers(),
                          snmpmod_bridge_stp_writers(), snmpmod_bridge_vlan_writers()})
            v.insert(v.end(), list.begin(), list.end());
        return v;
    }();
    if (size < 4) return 0;
    const bridge_writer& w = all[data[0] % all.size()];
    const u_char type = kTypes[data[1] % sizeof kTypes];
    g_answer = data[2] >> 4;
    oid name[24];
    std::memcpy(name, w.name, sizeof name);
    size_t name_len = w.name_len;
    // The instance: its last sub-identifiers replaced, or the OID cut short
    // or made longer.
    const int k = data[2] & 7;
    size_t at = 3;
    for (int i = 0; i < k && at + 1 < size; ++i, at += 2) {
        const size_t pos = name_len - 1 - size_t(i) % name_len;
        name[pos] = oid(data[at]) << 8 | data[at + 1];
    }
    if (data[2] & 8) name_len = std::max<size_t>(1, name_len - 1 - (data[3] % 4));
    if (at > size) at = size;
    snmpfuzz::LibraryValue value = snmpfuzz::library_value(type, data + at, size - at, false);
    const int err = snmpfuzz::set_phases(w.write, value, type, name, name_len);
    // FREE only when a reserve pass refused, as the library does; a row a
    // commit left waiting stays for the next input.
    if (err != SNMP_ERR_NOERROR && (data[1] & 0x80))
        w.write(FREE, value.bytes.data(), type, value.len, nullptr, name, name_len);
    return 0;
}
