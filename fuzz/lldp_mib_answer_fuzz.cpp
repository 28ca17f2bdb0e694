// The LLDP provider's answers about a neighbour whose LLDPDU is the input:
// the first byte picks whether the port's neighbour is removed first, the
// rest is an LLDP frame whose LLDPDU the receive machine of the one port
// stores (as the receive path's fuzz target takes it). Then every
// selector of the remote tables is asked for the first entries of each
// list, and each answer must stay inside the block: a length in value no
// larger than the data area, texts terminated inside it, object
// identifiers whole. The agent runs on one port without its threads.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/cursor.h"
#include "fuzz/lldp_one_port.h"
#include "protocols/framework/timerapi.h"
#include "protocols/lldp/lldp_internal.h"
#include "snmp/lldp_prov.h"

namespace {

void set_up() { lldpfuzz::one_port_set_up(true); }

// Selector ranges of the remote tables: (table id, first, last).
struct span_of {
    uint32_t table, first, last;
};
constexpr span_of kRemote[] = {{7, 37, 56}, {16, 88, 113}, {20, 156, 165}, {23, 129, 141}};
// Selectors whose value counts the octets in data; of them, those whose
// data is a text, and the identifier.
bool octets(uint32_t t, uint32_t s) {
    if (t == 7) return s == 39 || (s >= 41 && s <= 44) || s == 49 || s == 52 || s == 55;
    return (t == 16 && s >= 98 && s <= 106 && s != 105) || (t == 20 && (s == 163 || s == 165));
}
bool text(uint32_t t, uint32_t s) {
    return (t == 7 && s >= 42 && s <= 44) || (t == 16 && s >= 98 && s <= 104) || (t == 20 && s == 163);
}
bool identifier(uint32_t t, uint32_t s) { return t == 7 && s == 52; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static snmpprov_lldp_request* block = (set_up(), snmpprov_lldp_block_alloc());
    if (block == nullptr) std::abort();
    if (size < 3) return 0;
    if (data[0] & 1) FG_LLDP_RxStateMachine(0, LLDP_EV_PORTSTATE_CHANGE, 1, 0);
    frame_reader r(data + 1, size - 1);
    r.skip(12);
    uint16_t type = r.get_be16();
    if (type == 0x8100) {
        r.skip(2);
        type = r.get_be16();
    }
    const std::span<const uint8_t> rest = r.rest();
    if (r.ok() && type == LLDP_ETHERTYPE && rest.size() > 2) {
        // Exactly the LLDPDU's bytes, on the heap as the event carries them.
        auto* copy = static_cast<uint8_t*>(FG_LLDP_Alloc(rest.size()));
        std::memcpy(copy, rest.data(), rest.size());
        FG_LLDP_RxStateMachine(0, LLDP_EV_RXFRAME, reinterpret_cast<uintptr_t>(copy), uint32_t(rest.size()));
        FG_LLDP_Free(copy);
    }
    FG_LLDP_QueueFlush(&lldp.EventQueue);
    FG_LLDP_QueueFlush(&lldp.NotifyQueue);

    for (const span_of& t : kRemote) {
        for (uint32_t s = t.first; s <= t.last; ++s) {
            for (int32_t sub = 0; sub < 3; ++sub) {
                std::memset(block, 0xA5, sizeof *block);  // stale content, as between requests
                block->table = t.table;
                block->selector = s;
                block->op = SNMPPROV_LLDP_GET;
                block->mark = 0;
                block->port = 0;
                block->remote = 0;
                block->sub = sub;
                block->status = 1;
                if (snmpprov_lldp_server(1, 7, block, nullptr) != 0) std::abort();
                if (block->status != 0) continue;
                if (octets(t.table, s) && (block->value < 0 || block->value > SNMPPROV_LLDP_DATA)) {
                    // An ID of an unknown subtype answers no value at all.
                    if (!((s == 39 || s == 41) && t.table == 7)) std::abort();
                }
                if (text(t.table, s) &&
                    (block->value < 0 || block->value >= SNMPPROV_LLDP_DATA || block->data[block->value] != 0))
                    std::abort();
                if (identifier(t.table, s) && (block->value < 8 || block->value % 4 != 0)) std::abort();
            }
        }
    }
    return 0;
}
