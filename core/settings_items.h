// The registry of settings items and the helpers their serializers share:
// byte images written and read field by field in little-endian order.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/cursor.h"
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

// Cursor over a byte image in little-endian order (the frame writer with
// the items' int sizes); a write or read that does not fit fails the image
// (sticky, reported by ok()) and reads answer zeros.
class item_image {
public:
    item_image(uint8_t* buf, int size) : c_(buf, size > 0 ? size_t(size) : 0) {}
    void u8(uint8_t v) { c_.put_u8(v); }
    void u16(uint16_t v) { c_.put_le16(v); }
    void u32(uint32_t v) { c_.put_le32(v); }
    void bytes(const void* p, int n) {
        if (counted(n)) c_.put_bytes(p, size_t(n));
    }
    // Text in a NUL-padded slot of n bytes (cut to n - 1 characters).
    void text(const char* s, int n) {
        if (n == 0) c_.fail();
        if (counted(n)) c_.put_text(s ? s : "", size_t(n));
    }
    void zeros(int n) {
        if (counted(n)) c_.fill(0, size_t(n));
    }

    uint8_t get_u8() { return c_.get_u8(); }
    uint16_t get_u16() { return c_.get_le16(); }
    uint32_t get_u32() { return c_.get_le32(); }
    void get_bytes(void* p, int n) {
        if (counted(n)) c_.get_bytes(p, size_t(n));
    }
    // A NUL-padded slot of n bytes into out (n bytes), always NUL-terminated.
    void get_text(char* out, int n) {
        if (counted(n)) c_.get_text(std::span<char>(out, size_t(n)));
    }
    void skip(int n) {
        if (counted(n)) c_.skip(size_t(n));
    }

    int pos() const { return int(c_.position()); }
    bool ok() const { return c_.ok(); }

private:
    bool counted(int n) {
        if (n < 0) c_.fail();
        return n >= 0;
    }

    frame_writer c_;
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
