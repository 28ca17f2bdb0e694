// The LLDP pages' field formatters: one field of an agent record into page
// text. Records may come from any neighbour on the wire, so no length in
// them is trusted beyond the array it describes, and their texts are
// HTML-escaped here (the pages print them only as element text).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "protocols/lldp/lldp_names.h"
#include "web/web_lldp.h"

namespace {

constexpr const char* kNA = "N/A";

// A bounded text: appends that would not fit whole are dropped, so the
// buffer always ends terminated and never in the middle of an entry.
class lldp_out {
public:
    // A size of 0 is allowed: nothing is written then, and later appends are dropped.
    lldp_out(char* buf, size_t size) : buf_(buf), size_(size) {
        if (size_) buf_[0] = 0;
    }
    bool put(const char* s, size_t n) {
        // The + 1 keeps room for the terminator: with size_ 8 and len_ 3, four more characters fit
        // and five are refused.
        if (size_ == 0 || len_ + n + 1 > size_) return false;
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
        buf_[len_] = 0;
        return true;
    }
    bool put(const char* s) { return put(s, std::strlen(s)); }
    bool putf(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char piece[160];  // the longest composed field is about 80 characters
        va_list ap;
        va_start(ap, fmt);
        const int n = std::vsnprintf(piece, sizeof piece, fmt, ap);
        va_end(ap);
        // vsnprintf returns the length it wanted, not the length it wrote, so a piece of 160
        // characters or more is appended as its first 159.
        return n >= 0 && put(piece, size_t(n) < sizeof piece ? size_t(n) : sizeof piece - 1);
    }
    // At most n bytes of a text, up to its first NUL, escaped for HTML.
    void text(const void* bytes, size_t n) {
        char raw[LLDP_TEXT_LEN + 1];
        // A field may fill its array without a terminator, so the search for its end is bounded by
        // both the field and raw; the copy then gets its own terminator for the escaper.
        const size_t len = strnlen(static_cast<const char*>(bytes), n < size_t(LLDP_TEXT_LEN) ? n : size_t(LLDP_TEXT_LEN));
        std::memcpy(raw, bytes, len);
        raw[len] = 0;
        // Skips a zero-sized buffer, so the escaper is given at least one byte to work with.
        if (size_ > len_) len_ += web_escape_html(buf_ + len_, size_ - len_, raw);
    }
    // The same, or "N/A" when the text is empty.
    void text_or_na(const void* bytes, size_t n) {
        text(bytes, n);
        // This tests the whole buffer, not just the text added here, so it only works as the first
        // output of an lldp_out.
        if (len_ == 0) put(kNA);
    }
    size_t length() const { return len_; }

private:
    char* buf_;
    size_t size_;
    size_t len_ = 0;
};

// Names of the set bits (bit 0 first) joined by ", ".
template <size_t N>
void bit_names(lldp_out& o, const char* const (&names)[N], uint32_t mask) {
    bool first = true;
    for (size_t b = 0; b < N; ++b) {
        // A mask of 0x05 prints names[0] and names[2]. Bits from N upwards have no name and are
        // ignored.
        if (!(mask >> b & 1)) continue;
        if (!first) o.put(", ");
        o.put(names[b]);
        first = false;
    }
}

// Bytes as decimal numbers joined by ".".
void dotted(lldp_out& o, const uint8_t* bytes, size_t n) {
    // Stops at the first number that is refused; going on could let a shorter one fit later and
    // leave a gap in the middle. Bytes 10, 0, 0, 1 print as 10.0.0.1.
    for (size_t i = 0; i < n; ++i)
        if (!o.putf(i ? ".%u" : "%u", bytes[i])) return;
}

constexpr uint8_t PSE_DEVICE = 2, PD_DEVICE = 3;

enum class id_kind { mac, address, text, reserved };

// A chassis or port ID (255 bytes, zero-padded by the agent) by its kind.
void id_text(lldp_out& o, id_kind kind, const uint8_t* id) {
    switch (kind) {
    // The bytes are printed without leading zeros: 00 1b 0c starts as 0:1b:c.
    case id_kind::mac: o.putf("%x:%x:%x:%x:%x:%x", id[0], id[1], id[2], id[3], id[4], id[5]); return;
    case id_kind::address: {
        // A network address starts with its IANA family; 1 is IPv4.
        const uint8_t* a = id[0] == 1 ? id + 1 : id;
        o.putf("%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
        return;
    }
    case id_kind::text: o.text(id, LLDP_ID_LEN); return;
    case id_kind::reserved: o.put("Reserved"); return;
    }
}

// Chassis and port subtypes are numbered differently: 4 is a MAC address here but a network
// address in port_kind, so the two functions can't be merged. Subtype 0 and those above 7 are
// reserved in both.
id_kind chassis_kind(uint8_t subtype) {
    return subtype == 4 ? id_kind::mac : subtype == 5 ? id_kind::address
         : subtype >= 1 && subtype <= 7 ? id_kind::text : id_kind::reserved;
}
id_kind port_kind(uint8_t subtype) {
    return subtype == 3 ? id_kind::mac : subtype == 4 ? id_kind::address
         : subtype >= 1 && subtype <= 7 ? id_kind::text : id_kind::reserved;
}

const char* true_false(uint32_t v) { return v ? "True" : "False"; }

}  // namespace

void lldp_web_capabilities(uint16_t mask, char* out, size_t size) {
    lldp_out o(out, size);
    bit_names(o, lldpnames::kCapabilities, mask);
    // Reached also when only bits without a name are set, as those add no text.
    if (o.length() == 0) o.put(kNA);
}

void lldp_web_port_label(int uport, int ports, char* out, size_t size) {
    // On a board of 26 ports, port 24 stays "24", port 25 gives 25 - 26 + 2 = 1, so "G1", and port
    // 26 gives "G2".
    if (uport >= ports - 1) std::snprintf(out, size, "G%d", uport - ports + 2);
    else std::snprintf(out, size, "%d", uport);
}

bool lldp_web_system_field(uint16_t code, const LldpMsapSystemData& d, char* out, size_t size) {
    // Constructing lldp_out empties the buffer before the code is looked at. A false return
    // therefore leaves an empty text, and a caller that had put a default there must write it
    // again.
    lldp_out o(out, size);
    switch (code) {
    case 0x0c: o.put(lldpnames::name_of(lldpnames::kChassisSubtypes, d.ChassisIdSubtype, 1, "Reserved")); return true;
    case 0x0d: id_text(o, chassis_kind(d.ChassisIdSubtype), d.ChassisId); return true;
    case 0x0e: o.put(lldpnames::name_of(lldpnames::kPortSubtypes, d.PortIdSubtype, 1, "Reserved")); return true;
    case 0x0f: id_text(o, port_kind(d.PortIdSubtype), d.PortId); return true;
    case 0x10: o.text_or_na(d.PortDesc, sizeof d.PortDesc); return true;
    case 0x11: o.text_or_na(d.SysName, sizeof d.SysName); return true;
    case 0x12: o.text_or_na(d.SysDesc, sizeof d.SysDesc); return true;
    // The callee starts its own lldp_out on the same buffer. That works because o has written
    // nothing yet; o must not be appended to afterwards.
    case 0x13: lldp_web_capabilities(d.SysCapSupported, out, size); return true;
    case 0x14: lldp_web_capabilities(d.SysCapEnabled, out, size); return true;
    default: return false;
    }
}

bool lldp_web_mgmt_field(uint16_t code, uint8_t subtype, const uint8_t* address, const LldpManAddrInfo& info,
                         char* out, size_t size) {
    lldp_out o(out, size);
    switch (code) {
    case 0x15: o.putf("%u", subtype); return true;
    case 0x16: {
        // The address string's length counts its subtype byte too.
        size_t n = info.AddrStrLen > 0 ? size_t(info.AddrStrLen) - 1 : 0;
        // 31 is the size of the address array. A length of 5 gives n = 4, and a length of 0 stays
        // 0 instead of wrapping to a huge count.
        if (n > 31) n = 31;
        dotted(o, address, n);
        return true;
    }
    case 0x17: o.putf("%u", info.IfSubtype); return true;
    case 0x18: o.putf("%u", info.IfNumber); return true;
    case 0x19: dotted(o, info.Oid, info.OidLen < LLDP_OID_LEN ? info.OidLen : LLDP_OID_LEN); return true;
    default: return false;
    }
}

bool lldp_web_dot3_field(uint16_t code, const Lldp8023Set& d, char* out, size_t size) {
    lldp_out o(out, size);
    switch (code) {
    case 0x21:
        // The support bit is tested first, so 0x02 alone is still "Not Supported"; 0x01 is
        // "Supported" and 0x03 "Supported And Enabled".
        o.put(!(d.AutoNeg & 0x01) ? "Not Supported" : (d.AutoNeg & 0x02) ? "Supported And Enabled" : "Supported");
        return true;
    case 0x22: o.putf("%u", d.PmdAutoNegAdvCap); return true;
    case 0x23: o.putf("%u", d.OperMauType); return true;
    case 0x24: {
        const uint8_t m = d.MdiPowerSupport;
        // Four bits make one sentence: 0x07 reads "PSE device: PSE Power is Supported and Enabled,
        // Pair selection can not be controlled".
        o.putf("%s device: PSE Power is %s, Pair selection can %sbe controlled", (m & 0x01) ? "PSE" : "PD",
               !(m & 0x02) ? "Not Supported" : (m & 0x04) ? "Supported and Enabled" : "Supported",
               (m & 0x08) ? "" : "not ");
        return true;
    }
    case 0x25: o.putf("%u", d.PsePowerPair); return true;
    case 0x26: o.putf("%u", d.PowerClass); return true;
    case 0x27:
        // Bit 0 decides before bit 1: 0x02 alone still reads "Cannot be Aggregated", and 0x03
        // means currently in aggregation.
        o.put(!(d.AggStatus & 0x01)   ? "Cannot be Aggregated"
              : (d.AggStatus & 0x02) ? "Can be Aggregated and currently in aggregation"
                                     : "Can be Aggregated but currently not in aggregation");
        return true;
    case 0x28: o.putf("%u", d.AggPortId); return true;
    case 0x29: o.putf("%u", d.MaxFrameSize); return true;
    default: return false;
    }
}

void lldp_web_protocol_text(const LldpProtocolId& id, char* out, size_t size) {
    lldp_out o(out, size);
    // The text also ends at the first NUL byte, so identity bytes after one are not shown.
    o.text(id.Id, id.Len < sizeof id.Id ? id.Len : sizeof id.Id);
}

bool lldp_web_policy_field(uint16_t code, uint32_t app_type, const LldpMedPolicyData& p, char* out, size_t size) {
    lldp_out o(out, size);
    switch (code) {
    case 0x39: o.put(lldpnames::app_type_of(app_type, kNA)); return true;
    // A set Unknown flag does not blank the policy's other fields; they are printed as they stand.
    case 0x3a: o.put(true_false(p.Unknown)); return true;
    case 0x3b: o.put(true_false(p.Tagged)); return true;
    case 0x3c: o.putf("%u", p.VlanId); return true;
    case 0x3d: o.putf("%u", p.L2Priority); return true;
    case 0x3e: o.putf("%u", p.Dscp); return true;
    default: return false;
    }
}

bool lldp_web_unknown_field(uint16_t code, uint8_t type, const uint8_t* value, uint16_t length, size_t room,
                            char* out, size_t size) {
    lldp_out o(out, size);
    switch (code) {
    case 0x3f: o.putf("0x%x", type); return true;
    case 0x40: {
        // Up to five characters a byte: a long value is cut where the
        // buffer ends, after its last whole byte.
        const size_t n = length < room ? length : room;
        // In a buffer of 1024 bytes, 204 two-digit bytes fit: 204 * 5 = 1020 characters and the
        // terminator. Stopping at the first refusal keeps the output an unbroken start of the
        // value.
        for (size_t i = 0; i < n; ++i)
            if (!o.putf("0x%x ", value[i])) break;
        return true;
    }
    default: return false;
    }
}

bool lldp_web_med_field(uint16_t code, const lldp_web_med& m, char* out, size_t size) {
    lldp_out o(out, size);
    // The power fields need a known device type, because the type decides which table names the
    // power source.
    const bool powered = m.have_type && (m.type == PSE_DEVICE || m.type == PD_DEVICE);
    switch (code) {
    case 0x2a:
        // A mask without named bits prints nothing here; "N/A" is kept for a failed getter, unlike
        // in lldp_web_capabilities.
        if (m.have_caps) bit_names(o, lldpnames::kMedCapabilities, m.caps);
        else o.put(kNA);
        return true;
    case 0x2b:
        if (m.have_current) bit_names(o, lldpnames::kMedCapabilities, m.current);
        else o.put(kNA);
        return true;
    case 0x2c: o.put(m.have_class ? lldpnames::name_of(lldpnames::kDeviceClasses, m.device_class, 0, kNA) : kNA); return true;
    case 0x2d: o.put(m.have_format ? lldpnames::name_of(lldpnames::kLocationFormats, m.format, 1, kNA) : kNA); return true;
    case 0x2e: o.put(m.have_location ? "To Be Implemented" : kNA); return true;
    case 0x2f: o.put(m.have_type ? lldpnames::name_of(lldpnames::kPoeTypes, m.type, 1, kNA) : kNA); return true;
    case 0x30:
        if (!powered || !m.have_power) o.put(kNA);
        else o.put(lldpnames::name_of(m.type == PSE_DEVICE ? lldpnames::kPseSources : lldpnames::kPdSources, m.source, 0, kNA));
        return true;
    case 0x31: o.put(powered && m.have_power ? lldpnames::name_of(lldpnames::kPriorities, m.priority, 1, kNA) : kNA); return true;
    case 0x32:
        if (powered && m.have_power) o.putf("%u", m.power);
        else o.put(kNA);
        return true;
    default: break;
    }
    // Codes 0x2a to 0x32 have returned above, so what passes this test is an inventory code and
    // code - 0x33 lies between 0 and 5.
    if (code < 0x33 || code > 0x38) return false;
    if (!m.have_inventory) {
        o.put(kNA);
        return true;
    }
    const LldpMedInventory& i = m.inventory;
    // The order must follow the codes from 0x33 up: 0x35 picks texts[2], the SwRev field.
    const char* const texts[] = {i.HwRev, i.FwRev, i.SwRev, i.SerialNum, i.ModelName, i.AssetId};
    o.text_or_na(texts[code - 0x33], LLDP_INV_LEN);
    return true;
}
