// The registry of settings items and the helpers their serializers share:
// byte images written and read field by field in little-endian order.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/settings.h"

// Group masks of the items.
constexpr uint32_t GROUP_TIME = 0x0f000000;
constexpr uint32_t GROUP_LOGGING = 0x02000000;
constexpr uint32_t GROUP_SWITCHING = 0x0000fffe;
constexpr uint32_t GROUP_MACADDR = 0xa0000000;
constexpr uint32_t GROUP_INTERFACES = 0x40000000;
constexpr uint32_t GROUP_MANAGEMENT = 0xf0000000;
constexpr uint32_t GROUP_PROTOCOLS = 0x00ff0000;
constexpr uint32_t GROUP_SNMP = 0x00800000;

// One row of the registry as it is built.
struct settings_item_def {
    const char* name;
    uint8_t is_string;
    uint32_t groups;
    uint8_t no_blob;
    serializer_fn func;
};
// The items in registration order (which is also their order in the
// factory-defaults blob).
const settings_item_def* settings_item_defs(int* count);

// An item whose data is held here as it is, for a feature that keeps it
// elsewhere later: LOAD reads it into buf, SAVE writes buf.
int serialize_held_bytes(int op, const serialize_access* a, uint8_t* buf, int size, unsigned version);
int serialize_held_string(int op, const serialize_access* a, char* buf, int limit, unsigned version);

// Cursor over a byte image; writes and reads past the end are dropped and
// reported by ok().
class item_image {
public:
    item_image(uint8_t* buf, int size) : buf_(buf), size_(size) {}
    void u8(uint8_t v) { put(&v, 1); }
    void u16(uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        put(b, 2);
    }
    void u32(uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        put(b, 4);
    }
    void bytes(const void* p, int n) { put(p, n); }
    // Text in a NUL-padded slot of n bytes (cut to n - 1 characters).
    void text(const char* s, int n) {
        if (!fits(n) || n <= 0) return fail();
        std::memset(buf_ + pos_, 0, size_t(n));
        if (s) {
            size_t len = std::strlen(s);
            if (len > size_t(n - 1)) len = size_t(n - 1);
            std::memcpy(buf_ + pos_, s, len);
        }
        pos_ += n;
    }
    void zeros(int n) {
        if (!fits(n)) return fail();
        std::memset(buf_ + pos_, 0, size_t(n));
        pos_ += n;
    }

    uint8_t get_u8() {
        uint8_t b = 0;
        get(&b, 1);
        return b;
    }
    uint16_t get_u16() {
        uint8_t b[2] = {};
        get(b, 2);
        return uint16_t(b[0] | b[1] << 8);
    }
    uint32_t get_u32() {
        uint8_t b[4] = {};
        get(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    void get_bytes(void* p, int n) { get(p, n); }
    // A NUL-padded slot of n bytes into out (n bytes), always NUL-terminated.
    void get_text(char* out, int n) {
        get(out, n);
        if (n > 0) out[n - 1] = 0;
    }
    void skip(int n) {
        if (!fits(n)) return fail();
        pos_ += n;
    }

    int pos() const { return pos_; }
    bool ok() const { return ok_; }

private:
    bool fits(int n) const { return n >= 0 && pos_ <= size_ && n <= size_ - pos_; }
    void fail() { ok_ = false; }
    void put(const void* p, int n) {
        if (n == 0) return;
        if (!fits(n)) return fail();
        std::memcpy(buf_ + pos_, p, size_t(n));
        pos_ += n;
    }
    void get(void* p, int n) {
        if (n == 0) return;
        if (!fits(n)) {
            std::memset(p, 0, size_t(n > 0 ? n : 0));
            return fail();
        }
        std::memcpy(p, buf_ + pos_, size_t(n));
        pos_ += n;
    }

    uint8_t* buf_;
    int size_;
    int pos_ = 0;
    bool ok_ = true;
};

// Serializers of the system items.
int time_serializer(int op, const serialize_access* a);
int ramlogger_serializer(int op, const serialize_access* a);
int flashlogger_serializer(int op, const serialize_access* a);
int conslogger_serializer(int op, const serialize_access* a);
int servlogger_serializer(int op, const serialize_access* a);
int ssh_serializer(int op, const serialize_access* a);
int et0config_serializer(int op, const serialize_access* a);
int et1config_serializer(int op, const serialize_access* a);
int startup_serializer(int op, const serialize_access* a);
int macaddr_serializer(int op, const serialize_access* a);
int ipaccesslist_serializer(int op, const serialize_access* a);
int ipaccessifenabled_serializer(int op, const serialize_access* a);
int timeout_serializer(int op, const serialize_access* a);
int httpd_serializer(int op, const serialize_access* a);
int snmp_serializer(int op, const serialize_access* a);
int snmp_engineid_serializer(int op, const serialize_access* a);
int dhcprelayinfo_serializer(int op, const serialize_access* a);
int tacplus_serializer(int op, const serialize_access* a);
int stat_serializer(int op, const serialize_access* a);

// Serializers of the switching items.
int vlan_serializer(int op, const serialize_access* a);
int protected_serializer(int op, const serialize_access* a);
int pvlan_serializer(int op, const serialize_access* a);
int portconf_serializer(int op, const serialize_access* a);
int l2_serializer(int op, const serialize_access* a);
int mirror_serializer(int op, const serialize_access* a);
int rate_serializer(int op, const serialize_access* a);
int qos_serializer(int op, const serialize_access* a);
int aging_serializer(int op, const serialize_access* a);
int trunk_serializer(int op, const serialize_access* a);
int mcast_serializer(int op, const serialize_access* a);
int macguard_serializer(int op, const serialize_access* a);
int lockport_serializer(int op, const serialize_access* a);
int ipconf_serializer(int op, const serialize_access* a);
int noneq_serializer(int op, const serialize_access* a);
int ingressfilter_serializer(int op, const serialize_access* a);

// Applies the "STARTUP" boot command text of the current interfaces into
// buf (at least 145 bytes).
void startup_command_build(char* buf, int size);
