// The LLDP provider on key (1,7): the server over table ids 1-23, the
// blocks it owns, the answer conventions, and the handlers of the basic
// LLDP tables (1-7). Every answer is asked of the LLDP agent at the time of
// the request; nothing is kept here. Runs on the agent thread, inside the
// posting module's call.
#include <atomic>
#include <algorithm>
#include <cstring>

#include "core/board_info.h"
#include "core/sal.h"
#include "core/settings.h"
#include "protocols/lldp/lldp.h"
#include "snmp/lldp_mib.h"
#include "snmp/lldp_prov_internal.h"
#include "snmp/snmp.h"
#include "snmp/snmp_agent.h"

namespace lldpprov {

// The return value says only that the selector was served; the agent's own result goes into
// status. On failure value is left as it was, so a caller must look at status first. Unsigned
// counters pass through as the same 32 bits: 4000000000 is stored as -294967296 and has to be read
// back as unsigned.
unsigned answer(snmpprov_lldp_request* r, int rc, long value) {
    r->status = rc;
    if (rc == 0) r->value = int32_t(value);
    return 0;
}

// Stores at most what data can hold, and value is the length actually stored. On failure both data
// and value keep their earlier contents.
unsigned answer_bytes(snmpprov_lldp_request* r, int rc, const void* p, size_t n) {
    r->status = rc;
    if (rc != 0) return 0;
    if (n > sizeof r->data) n = sizeof r->data;
    if (n) std::memmove(r->data, p, n);
    r->value = int32_t(n);
    return 0;
}

unsigned answer_text(snmpprov_lldp_request* r, int rc, const char* p, size_t size) {
    r->status = rc;
    if (rc != 0) return 0;
    // The agent's text fields are fixed arrays, so the scan is bounded by the field's size in case
    // no terminator is found.
    size_t n = strnlen(p, size);
    // One octet is kept for the terminator, which value does not count.
    if (n > sizeof r->data - 1) n = sizeof r->data - 1;
    std::memmove(r->data, p, n);
    r->data[n] = 0;
    r->value = int32_t(n);
    return 0;
}

unsigned answer_oid(snmpprov_lldp_request* r, int rc, const uint8_t* ber, int len) {
    r->status = rc;
    if (rc != 0) return 0;
    uint32_t ids[SNMPPROV_LLDP_DATA / 4];
    int n = snmpprov_lldp_oid_decode(ber, len, ids, 128);
    // A decoding error returns -1 and so ends up here too, as does an empty identifier.
    if (n < 2) {  // nothing a manager could take as an identifier: 0.0
        ids[0] = ids[1] = 0;
        n = 2;
    }
    std::memcpy(r->data, ids, size_t(n) * 4);
    // The length is in octets, four for each sub-identifier: 1.3.6 gives 12, and the reader
    // divides by 4 again.
    r->value = n * 4;
    return 0;
}

// Every set handler ends here. The settings are saved only after the agent has accepted the
// change, so a refused set keeps the agent's code and writes nothing.
unsigned answer_set(snmpprov_lldp_request* r, int rc) {
    // A change that could not be saved is answered as failed.
    if (rc == 0 && settings_save_item("LLDP") != 1) rc = -1;
    r->status = rc;
    return 0;
}

// SNMP BITS number from the high bit, while the agent's masks number from the low one. The mask
// 0x14, bits 2 and 4, becomes 0x28. Applying it twice gives back the original, so the same
// function serves get and set.
uint8_t bits_reverse(uint8_t v) {
    uint8_t out = 0;
    for (int i = 0; i < 8; ++i)
        if (v & (1u << i)) out = uint8_t(out | (0x80u >> i));
    return out;
}

// ---------------------------------------------------------------- table ids 1-5

unsigned admin_status(snmpprov_lldp_request* r) {
    // A return of 1 means the selector is not served, and the block is left untouched. The other
    // handlers keep the same convention.
    if (r->selector != 0) return 1;
    const uint16_t p = port_of(r);
    if (is_set(r)) return answer_set(r, FE_LLDP_SetPortAdminState(p, uint32_t(r->value)));
    uint32_t v = 0;
    const int rc = FE_LLDP_GetPortAdminState(p, &v);
    return answer(r, rc, long(v));
}

unsigned notification(snmpprov_lldp_request* r) {
    const uint16_t p = port_of(r);
    switch (r->selector) {
        case 1: {
            // The interval belongs to the whole switch, so the port worked out above is not used
            // for selector 1.
            if (is_set(r)) return answer_set(r, FE_LLDP_SetNotificationInterval(uint16_t(r->value)));
            uint16_t v = 0;
            const int rc = FE_LLDP_GetNotificationInterval(&v);
            return answer(r, rc, v);
        }
        case 2: {
            // Only 1 switches the notification on; any other value, such as the 2 that MIB objects
            // use for false, becomes 0.
            if (is_set(r)) return answer_set(r, FE_LLDP_SetPortNotifyEnable(p, r->value == 1 ? 1 : 0));
            uint32_t v = 0;
            const int rc = FE_LLDP_GetPortNotifyEnable(p, &v);
            return answer(r, rc, truth(v));
        }
        default: return 1;
    }
}

namespace {

// The management-address transmit ports as a PortList of (N + 7) / 8
// octets; get and set both stop at the first port the agent refuses.
unsigned manaddr_ports(snmpprov_lldp_request* r) {
    const int n = board_info.uport_count;
    // 28 ports need (28 + 7) / 8 = 4 octets. Port p, counted from 0, has the mask 0x80 >> (p % 8)
    // in octet p / 8, so port 9 is 0x40 in octet 1.
    const int octets = (n + 7) / 8;
    if (is_set(r)) {
        int rc = 0;
        // Ports before the refusing one have already been changed when the loop ends. The refusing
        // port's code goes on to answer_set, which then skips the save.
        for (int p = 0; p < n && rc == 0; ++p)
            rc = FE_LLDP_SetPortEnableTxManAddr(uint16_t(p), (r->data[p / 8] & (0x80 >> (p % 8))) ? 1 : 0);
        return answer_set(r, rc);
    }
    // The block is reused between requests and the loop below only sets bits, so old contents must
    // be cleared first.
    std::memset(r->data, 0, size_t(octets));
    int rc = 0;
    for (int p = 0; p < n; ++p) {
        uint32_t on = 0;
        rc = FE_LLDP_GetPortEnableTxManAddr(uint16_t(p), &on);
        if (rc != 0) break;
        if (on == 1) r->data[p / 8] = uint8_t(r->data[p / 8] | (0x80 >> (p % 8)));
    }
    r->status = rc;
    r->value = octets;
    return 0;
}

}  // namespace

unsigned configuration(snmpprov_lldp_request* r) {
    const uint16_t p = port_of(r);
    switch (r->selector) {
        case 3:
        case 4: {
            // The agent checks interval and hold together: the pair is set
            // in one call, the other half as it is now.
            uint16_t interval = 0;
            uint8_t hold = 0;
            const int rc = FE_LLDP_GetTTL(&interval, &hold);
            // The read comes first for a set as well, and if it fails the set is not attempted.
            // With an interval of 30 and a hold of 4, setting the hold to 5 calls
            // FE_LLDP_SetTTL(30, 5).
            if (rc != 0 || !is_set(r)) return answer(r, rc, r->selector == 3 ? long(interval) : long(hold));
            if (r->selector == 3) return answer_set(r, FE_LLDP_SetTTL(uint16_t(r->value), hold));
            return answer_set(r, FE_LLDP_SetTTL(interval, uint8_t(r->value)));
        }
        case 5: {
            if (is_set(r)) return answer_set(r, FE_LLDP_SetReInitDelay(uint8_t(r->value)));
            uint8_t v = 0;
            const int rc = FE_LLDP_GetReInitDelay(&v);
            return answer(r, rc, v);
        }
        case 6: {
            if (is_set(r)) return answer_set(r, FE_LLDP_SetTxDelay(uint16_t(r->value)));
            uint16_t v = 0;
            const int rc = FE_LLDP_GetTxDelay(&v);
            return answer(r, rc, v);
        }
        case 7: {
            // The manager's bit order is turned into the agent's here and back again in the get
            // below.
            if (is_set(r)) return answer_set(r, FE_LLDP_SetPortEnableTxTLVs(p, bits_reverse(uint8_t(r->value))));
            uint8_t v = 0;
            const int rc = FE_LLDP_GetPortEnableTxTLVs(p, &v);
            return answer(r, rc, bits_reverse(v));
        }
        case 8: return manaddr_ports(r);
        default: return 1;
    }
}

unsigned rx_statistics(snmpprov_lldp_request* r) {
    // This range check also guards the two array lookups below: 9 to 13 give indexes 0 to 4 of the
    // switch's table counters, and 14 to 19 give 0 to 5 of the port's. A new selector needs both
    // its array entry and this limit changed.
    if (r->selector < 9 || r->selector > 19) return 1;
    if (r->selector <= 13) {
        LldpRemTableStats s{};
        const int rc = FE_LLDP_GetRemoteTableStats(&s);
        const uint32_t v[] = {s.LastChangeTime, s.Inserts, s.Deletes, s.Drops, s.Ageouts};
        return answer(r, rc, long(v[r->selector - 9]));
    }
    LldpRxStats s{};
    // The call can fill both transmit and receive counters; null is passed for the half not
    // wanted, and tx_statistics does the reverse.
    const int rc = FE_LLDP_GetPortStats(port_of(r), nullptr, &s);
    const uint32_t v[] = {s.FramesDiscardedTotal, s.FramesErrors,          s.FramesInTotal,
                          s.TLVsDiscardedTotal,   s.TLVsUnrecognizedTotal, s.AgeoutsTotal};
    return answer(r, rc, long(v[r->selector - 14]));
}

unsigned tx_statistics(snmpprov_lldp_request* r) {
    if (r->selector != 20) return 1;
    uint32_t v = 0;
    const int rc = FE_LLDP_GetPortStats(port_of(r), &v, nullptr);
    return answer(r, rc, long(v));
}

// ---------------------------------------------------------------- table id 6

namespace {

// The address octets of a management address: its string length less the
// subtype octet, within the 31 octets the agent hands out.
size_t address_octets(const LldpManAddrInfo& info) {
    // An IPv4 address has a string length of 5 and gives 4 octets. A length of 0 is caught before
    // the subtraction, which would otherwise wrap, and anything longer is cut to the 31 octets of
    // the callers' address buffers.
    return info.AddrStrLen ? std::min<size_t>(info.AddrStrLen - 1u, 31) : 0;
}

}  // namespace

unsigned local_data(snmpprov_lldp_request* r) {
    const uint16_t p = port_of(r);
    const uint32_t s = r->selector;
    if (s < 21 || s > 36) return 1;
    // The selectors fall into groups by the agent call that supplies them, and each request makes
    // only the calls of its own group.
    if (s == 21 || s == 22 || (s >= 26 && s <= 29)) {
        LldpLocalSystemData d{};
        const int rc = FE_LLDP_GetLocalSystemData(&d);
        switch (s) {
            case 21: return answer(r, rc, d.ChassisIdSubtype);
            case 22: return answer_bytes(r, rc, d.ChassisId, 6);
            case 26: return answer_text(r, rc, d.SysDesc, sizeof d.SysDesc);
            case 27: return answer_text(r, rc, d.SysName, sizeof d.SysName);
            case 28: return answer(r, rc, bits_reverse(uint8_t(d.SysCapSupported)));
            default: return answer(r, rc, bits_reverse(uint8_t(d.SysCapEnabled)));
        }
    }
    if (s >= 23 && s <= 25) {
        LldpLocalPortData d{};
        const int rc = FE_LLDP_GetLocalSystemPortData(p, &d);
        if (s == 23) return answer(r, rc, d.PortIdSubtype);
        if (s == 24) return answer_bytes(r, rc, d.PortId, 6);
        return answer_text(r, rc, d.PortDesc, sizeof d.PortDesc);
    }
    if (s == 30) {
        uint16_t n = 0;
        const int rc = FE_LLDP_GetLocalManagementAddressCount(p, &n);
        return answer(r, rc, n);
    }
    uint8_t subtype = 0, address[31] = {};
    // A local address takes two calls. This one turns the entry number in sub into a subtype and
    // address, and the next looks up the details by that pair.
    int rc = FE_LLDP_GetLocalManagementAddressType(p, uint16_t(r->sub), &subtype, address);
    // Selector 32 has its answer already. A failure also leaves here, and answer then stores the
    // status without the subtype.
    if (s == 32 || rc != 0) return answer(r, rc, subtype);
    LldpManAddrInfo info{};
    rc = FE_LLDP_GetLocalManagementAddress(p, subtype, address, &info);
    switch (s) {
        case 31: return answer_bytes(r, rc, address, address_octets(info));
        case 33: return answer(r, rc, info.AddrStrLen);
        case 34: return answer(r, rc, long(info.IfSubtype));
        case 35: return answer(r, rc, long(info.IfNumber));
        default: return answer_oid(r, rc, info.Oid, std::min<int>(info.OidLen, LLDP_OID_LEN));
    }
}

// ---------------------------------------------------------------- table id 7

namespace {

// A neighbour's chassis or port ID by its subtype: a MAC address is 6
// octets, a network address 4, the other known subtypes the stored text;
// an unknown subtype answers nothing beyond the status.
unsigned remote_id(snmpprov_lldp_request* r, int rc, uint8_t subtype, const uint8_t* id, uint8_t mac,
                   uint8_t network) {
    // With a good status but an unknown subtype, value keeps what the requester put there, so a
    // block cleared beforehand reads as length 0.
    if (rc != 0 || subtype == 0 || subtype > 7) {
        r->status = rc;
        return 0;
    }
    if (subtype == mac) return answer_bytes(r, rc, id, 6);
    if (subtype == network) return answer_bytes(r, rc, id, 4);
    return answer_bytes(r, rc, id, strnlen(reinterpret_cast<const char*>(id), LLDP_ID_LEN));
}

unsigned neighbour_ports(snmpprov_lldp_request* r) {
    uint8_t set[16] = {};
    const int rc = FE_LLDP_GetMSAPPorts(r->mark, set);
    uint16_t count = 0;
    if (rc == 0) {
        // The agent's set is 16 octets, so no more than 128 ports can be looked up in it.
        const int n = board_info.uport_count < 128 ? board_info.uport_count : 128;
        for (int p = 0; p < n; ++p) {
            // This set numbers ports from the low bit, unlike the PortList in manaddr_ports. Port
            // 9 is 0x02 in octet 1.
            if (!(set[p / 8] & (1u << (p % 8)))) continue;
            const uint16_t entry = uint16_t(p);  // neighbour index 0 in the high octet
            // Data holds a 16-bit count followed by 16-bit entries, in the machine's byte order.
            // Ports 2 and 9 give the count 2 and the entries 2 and 9. The copies avoid any demand
            // on the alignment of data.
            std::memcpy(r->data + 2 + 2 * count, &entry, 2);
            ++count;
        }
    }
    // Written on failure too, as 0, so that old data is not taken for a list.
    std::memcpy(r->data, &count, 2);
    r->status = rc;
    r->value = 0;
    return 0;
}

}  // namespace

unsigned remote_data(snmpprov_lldp_request* r) {
    const uint16_t p = port_of(r);
    const uint32_t s = r->selector;
    const uint32_t mark = r->mark;
    const int32_t rem = r->remote;
    if (s < 37 || s > 56) return 1;
    if (s == 37) return neighbour_ports(r);
    if (s == 56) return 0;
    if (s <= 46) {
        LldpMsapSystemData d{};
        const int rc = FE_LLDP_GetMSAPSystemData(mark, p, rem, &d);
        switch (s) {
            case 38: return answer(r, rc, d.ChassisIdSubtype);
            // The last two arguments are the subtypes for a MAC and a network address. They are 4
            // and 5 for a chassis but 3 and 4 for a port, so the two calls cannot share them.
            case 39: return remote_id(r, rc, d.ChassisIdSubtype, d.ChassisId, 4, 5);
            case 40: return answer(r, rc, d.PortIdSubtype);
            case 41: return remote_id(r, rc, d.PortIdSubtype, d.PortId, 3, 4);
            case 42: return answer_text(r, rc, d.PortDesc, sizeof d.PortDesc);
            case 43: return answer_text(r, rc, d.SysDesc, sizeof d.SysDesc);
            case 44: return answer_text(r, rc, d.SysName, sizeof d.SysName);
            case 45: return answer(r, rc, bits_reverse(uint8_t(d.SysCapSupported)));
            default: return answer(r, rc, bits_reverse(uint8_t(d.SysCapEnabled)));
        }
    }
    if (s == 47 || s == 53) {
        // On failure answer leaves value alone; clearing it first makes a failed count read as 0.
        r->value = 0;
        uint16_t n = 0;
        const int rc = s == 47 ? FE_LLDP_GetMSAPManagementAddressCount(mark, p, rem, &n)
                               : FE_LLDP_GetMSAPUnknownTLVCount(mark, p, rem, &n);
        return answer(r, rc, n);
    }
    if (s <= 52) {
        uint8_t subtype = 0, address[31] = {};
        LldpManAddrInfo info{};
        // For a neighbour one call takes the entry number and returns subtype, address and details
        // together, where local_data needs two.
        const int rc = FE_LLDP_GetMSAPManagementAddress(mark, p, rem, uint32_t(r->sub), &subtype, address, &info);
        switch (s) {
            case 48: return answer(r, rc, subtype);
            case 49: return answer_bytes(r, rc, address, address_octets(info));
            case 50: return answer(r, rc, long(info.IfSubtype));
            case 51: return answer(r, rc, long(info.IfNumber));
            default: return answer_oid(r, rc, info.Oid, std::min<int>(info.OidLen, LLDP_OID_LEN));
        }
    }
    // 54, 55: one call with a 1,024-byte limit straight into data.
    uint8_t type = 0;
    // Goes in as the room available and comes back as the length written, which becomes the answer
    // to selector 55.
    uint16_t length = 1024;
    const int rc = FE_LLDP_GetMSAPUnknownTLV(mark, p, rem, uint32_t(r->sub), &type, r->data, &length);
    if (s == 54) return answer(r, rc, type);
    return answer(r, rc, length);
}

}  // namespace lldpprov

// ---------------------------------------------------------------- server

namespace {

using namespace lldpprov;

// Invariant: one row per table id 0..23; a null row is not served.
constexpr lldp_handler kHandlers[SNMPPROV_LLDP_TABLES] = {
    nullptr,       admin_status,  notification, configuration, rx_statistics, tx_statistics,
    local_data,    remote_data,   nullptr,      med_config,    med_policy,    med_inventory,
    nullptr,       med_location,  med_pse,      med_pd,        med_remote,    nullptr,
    dot1_config,   dot1_local,    dot1_remote,  dot3_config,   dot3_local,    dot3_remote,
};

// The blocks handed out: written once each, before the count that
// publishes them, so the server reads them without a lock.
constexpr int kBlocks = 8;
snmpprov_lldp_request* g_blocks[kBlocks];
std::atomic<int> g_block_count{0};

// Compares the pointer without looking into the block, so the server can reject a foreign one
// before reading it. The acquire load pairs with the release store in snmpprov_lldp_block_alloc,
// which makes every counted pointer and its cleared block visible here.
bool ours(const void* block) {
    const int n = g_block_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (g_blocks[i] == block) return true;
    return false;
}

}  // namespace

snmpprov_lldp_request* snmpprov_lldp_block_alloc() {
    static std::atomic_flag busy = ATOMIC_FLAG_INIT;
    // Allocations are rare and short, so a second caller simply spins. Without the flag two
    // callers could read the same count and take the same slot.
    while (busy.test_and_set(std::memory_order_acquire)) {
    }
    snmpprov_lldp_request* r = nullptr;
    const int n = g_block_count.load(std::memory_order_relaxed);
    // The result is null both when all eight slots are taken and when the allocation fails, and
    // the count does not change in either case. Slots are not given back.
    if (n < kBlocks) r = static_cast<snmpprov_lldp_request*>(sal_alloc(sizeof(snmpprov_lldp_request), "lldp_parms"));
    if (r) {
        std::memset(r, 0, sizeof *r);
        g_blocks[n] = r;
        // Must come after the slot and the block are written, since a reader trusts every slot
        // below the count.
        g_block_count.store(n + 1, std::memory_order_release);
    }
    busy.clear(std::memory_order_release);
    return r;
}

unsigned snmpprov_lldp_server(int, int, void* block, void*) {
    // Ownership is checked before the first field is read. A return of 1 stands for a foreign
    // block, a table that is not served or an unknown selector, and in those cases status says
    // nothing.
    if (block == nullptr || !ours(block)) return 1;
    auto* r = static_cast<snmpprov_lldp_request*>(block);
    if (r->table >= uint32_t(SNMPPROV_LLDP_TABLES) || kHandlers[r->table] == nullptr) return 1;
    return kHandlers[r->table](r);
}

// Returns nothing; the outcome is read from the block. The key must be the one used in
// snmpprov_lldp_register.
void snmpprov_lldp_post(snmpprov_lldp_request* r) { snmpprov_channel_post(1, 7, r); }

int snmpprov_lldp_oid_decode(const uint8_t* ber, int len, uint32_t* out, int max) {
    if (ber == nullptr || len <= 0 || max < 2) return -1;
    int n = 0;
    uint64_t v = 0;
    bool open = false;
    for (int i = 0; i < len; ++i) {
        if (!open && ber[i] == 0x80) return -1;  // a sub-identifier starts with no padding
        v = (v << 7) | (ber[i] & 0x7F);
        // Checked after each octet, so a long run of continuation octets cannot overflow v. The
        // extra 80 leaves room for a first value under arc 2, whose second arc may itself reach
        // 0xFFFFFFFF.
        if (v > 0xFFFFFFFFull + 80) return -1;
        open = (ber[i] & 0x80) != 0;
        if (open) continue;
        if (n == 0) {
            // The first value carries the first two arcs.
            const uint32_t first = v < 40 ? 0 : v < 80 ? 1 : 2;
            // 43 splits into 1 and 3. Under arc 2 the second number may exceed 39: the octets 88
            // 37 make 1079, which is 2.999.
            const uint64_t second = v - 40ull * first;
            if (second > 0xFFFFFFFFull) return -1;
            out[0] = first;
            out[1] = uint32_t(second);
            n = 2;
        } else {
            // Later values get the plain 32-bit limit. An identifier longer than max is an error
            // and is not cut short.
            if (v > 0xFFFFFFFFull || n >= max) return -1;
            out[n++] = uint32_t(v);
        }
        v = 0;
    }
    // If the last octet still had its continuation bit set, the input ended inside a
    // sub-identifier.
    return open ? -1 : n;
}

void snmpprov_lldp_register() {
    snmpprov_channel_register(1, 7, snmpprov_lldp_server, nullptr);
    lldpmib_hooks_set();
}
