// The LLDP pages' field formatters over random remote records: every byte
// of each record (subtypes, IDs without a terminator, texts of any bytes,
// lengths beyond their arrays) comes from the input, and every field code
// is formatted into buffers of random room. A text must end inside its
// buffer and hold no markup character a neighbour could have sent.
#include <cstdint>
#include <cstring>
#include <vector>

#include "web/web_lldp.h"

namespace {

// Fills a record's bytes from the input, the rest with the byte 0xA5.
template <typename T>
void fill(T& t, const uint8_t*& data, size_t& size) {
    auto* p = reinterpret_cast<uint8_t*>(&t);
    const size_t n = size < sizeof t ? size : sizeof t;
    std::memcpy(p, data, n);
    std::memset(p + n, 0xA5, sizeof t - n);
    data += n;
    size -= n;
}

void check(const std::vector<char>& out, size_t room, bool escaped) {
    const size_t len = strnlen(out.data(), room);
    if (len >= room) __builtin_trap();  // not terminated inside its room
    if (escaped)
        for (size_t i = 0; i < len; ++i)
            if (out[i] == '<' || out[i] == '>' || out[i] == '"' || out[i] == '\'') __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte chooses the room of the output buffer (1 to the tag
    // buffer's size), the second the board's port count.
    const size_t room = 1 + size_t(data[0]) * 4 % LLDP_WEB_TEXT_SIZE;
    board_info.uport_count = int32_t(data[1] % 70);
    data += 2;
    size -= 2;
    LldpMsapSystemData sys;
    LldpManAddrInfo mgmt;
    uint8_t address[31];
    Lldp8023Set dot3;
    LldpProtocolId proto;
    LldpMedPolicyData policy;
    lldp_web_med med;
    uint8_t unknown[511 + 3];
    uint16_t unknown_len = 0;
    fill(sys, data, size);
    fill(mgmt, data, size);
    fill(address, data, size);
    fill(dot3, data, size);
    fill(proto, data, size);
    fill(policy, data, size);
    fill(med.inventory, data, size);
    fill(unknown_len, data, size);
    fill(unknown, data, size);
    std::memcpy(&med.device_class, &sys.SysCapSupported, sizeof sys.SysCapSupported);
    med.caps = sys.SysCapSupported;
    med.current = sys.SysCapEnabled;
    med.format = mgmt.IfSubtype;
    med.type = mgmt.IfNumber % 5;
    med.power = dot3.MaxFrameSize;
    med.source = dot3.AggPortId % 5;
    med.priority = policy.Unknown % 6;
    med.have_class = med.have_caps = med.have_current = med.have_format = med.have_location = med.have_type =
        med.have_power = med.have_inventory = (dot3.Flags & 1) != 0;

    std::vector<char> out(room);
    for (uint16_t code = 0; code <= 0x50; ++code) {
        // Texts a neighbour sent are escaped; the fields composed here may
        // hold none of those characters either.
        if (lldp_web_system_field(code, sys, out.data(), room)) check(out, room, true);
        if (lldp_web_mgmt_field(code, mgmt.AddrStrLen, address, mgmt, out.data(), room)) check(out, room, true);
        if (lldp_web_dot3_field(code, dot3, out.data(), room)) check(out, room, true);
        if (lldp_web_policy_field(code, policy.Tagged, policy, out.data(), room)) check(out, room, true);
        if (lldp_web_med_field(code, med, out.data(), room)) check(out, room, true);
        if (lldp_web_unknown_field(code, sys.PortIdSubtype, unknown, unknown_len, sizeof unknown, out.data(), room))
            check(out, room, true);
    }
    lldp_web_protocol_text(proto, out.data(), room);
    check(out, room, true);
    lldp_web_capabilities(sys.SysCapEnabled, out.data(), room);
    check(out, room, true);
    char label[8];
    lldp_web_port_label(sys.ChassisIdSubtype, board_info.uport_count, label, sizeof label);
    if (strnlen(label, sizeof label) >= sizeof label) __builtin_trap();
    return 0;
}
