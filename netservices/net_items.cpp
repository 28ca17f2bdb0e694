// Serializers of the management network items: clock, interfaces, boot
// command, MAC address, DHCP relay, TACACS+ and IP stack parameters.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/factory.h"
#include "core/nvram.h"
#include "core/settings_holders.h"
#include "core/settings_items.h"
#include "managers/managers.h"
#include "netservices/datetime.h"
#include "netservices/net_util.h"

// ---------------------------------------------------------------- "time"

namespace {

// The payload adds up to 142 bytes: zone 4, offset 4, daylight flag 1, SNTP interval 4, server
// text 128, SNTP flag 1. Adding or resizing a field changes this sum.
constexpr int TIME_SIZE = 142;
constexpr uint32_t TIMEZONE_DEFAULT = 26;

}  // namespace

int time_serializer(int op, const serialize_access* a) {
    // Defaults are set directly, without an item image. The SNTP interval and server name are not
    // touched here, so they keep their current values.
    if (op == SERIALIZE_OP_LOAD_DEFAULTS) {
        timezone_set(TIMEZONE_DEFAULT);
        timezone_offset_set(0);
        daylight_saving_set(0);
        sntp_enable_set(0);
        return 0;
    }
    return sized_item(op, a, 1, TIME_SIZE,
        [](item_image& im) {
            im.u32(timezone_get());
            // The signed offset travels as its two's complement bits: -60 is stored as 0xFFFFFFC4
            // and the cast on load gives -60 back.
            im.u32(uint32_t(timezone_offset_get()));
            im.u8(daylight_saving_get());
            im.u32(sntp_interval_get());
            char server[128] = {};
            sntp_server_get(server, sizeof server);
            im.text(server, 128);
            im.u8(sntp_enable_get());
        },
        [](item_image& im) {
            // Fields carry no tags, so the reads must follow the exact order and widths of the
            // writes above. All of them are read before the first setter runs.
            uint32_t tz = im.get_u32();
            int32_t offset = int32_t(im.get_u32());
            uint8_t dst = im.get_u8();
            uint32_t interval = im.get_u32();
            char server[128];
            im.get_text(server, 128);
            uint8_t sntp = im.get_u8();
            // A zone outside the table keeps the current one.
            if (tz < uint32_t(TIMEZONE_COUNT)) timezone_set(tz);
            timezone_offset_set(offset);
            daylight_saving_set(dst);
            sntp_interval_set(interval);
            sntp_server_set(server);
            sntp_enable_set(sntp);
            return true;
        });
}


// ---------------------------------------------------------------- interfaces

namespace {

// Longest text is three dotted addresses of 15 characters and two spaces: 3 * 15 + 2 = 47.
constexpr int ETCONFIG_MAX = 47;

// Applies a stored interface text; false when the text is not a valid one
// ("off", "auto" or an address with optional mask and gateway).
bool etconfig_apply(const char* ifname, const char* text) {
    if (!text || !text[0]) return false;
    if (std::strncmp(text, "off", 3) == 0) {
        FE_UPNP_PreIpChange(ifname);
        net_util_config_set(ifname, NET_MODE_OFF, nullptr, nullptr, nullptr);
        net_util_config_set(ifname, NET_MODE_OFF, nullptr, nullptr, nullptr);
        return true;
    }
    if (std::strncmp(text, "auto", 4) == 0) {
        FE_UPNP_PreIpChange(ifname);
        net_util_config_set(ifname, NET_MODE_OFF, nullptr, nullptr, nullptr);
        // The address and mask are not used at once: net_util_config_set keeps them as the
        // configured address, and the record falls back to it when the DHCP exchange fails.
        net_util_config_set(ifname, NET_MODE_DHCP_FALLBACK, NET_FALLBACK_ADDR, NET_FALLBACK_MASK, NET_NO_ADDR);
        return true;
    }
    if (std::strlen(text) > size_t(ETCONFIG_MAX)) return false;
    // "<address>[ <mask>[ <gateway>]]"; each part bounded by its slot.
    char addr[16] = {}, mask[16] = {}, gw[16] = {};
    char* parts[3] = {addr, mask, gw};
    const char* p = text;
    for (int i = 0; i < 3 && *p; ++i) {
        const char* sp = std::strchr(p, ' ');
        size_t len = sp ? size_t(sp - p) : std::strlen(p);
        // At most 15 characters are copied, so the zero-filled slot keeps its terminator.
        if (len >= 16) return false;
        std::memcpy(parts[i], p, len);
        p += len;
        if (*p == ' ') ++p;
    }
    if (net_util_ipaddr_parse(addr, nullptr) < 0) return false;
    if (!mask[0]) std::strcpy(mask, NET_FALLBACK_MASK);
    if (!gw[0]) std::strcpy(gw, NET_NO_ADDR);
    net_if_info info;
    net_util_if_info_get(ifname, &info, 0);
    // The UPnP notice is skipped only if the interface is already up as static (state 3) with this
    // same address. A lease (state 2) on the same address still triggers it.
    if (!(info.state == 3 && std::strcmp(info.ipaddr, addr) == 0)) FE_UPNP_PreIpChange(ifname);
    // Going through OFF makes the next call count as a change. Without it, reloading identical
    // static values would return early in net_util_config_set and not restart the interface.
    net_util_config_set(ifname, NET_MODE_OFF, nullptr, nullptr, nullptr);
    net_util_config_set(ifname, NET_MODE_STATIC, addr, mask, gw);
    return true;
}

// The last valid text loaded per interface. While the interface layer
// cannot tell an interface's set-up, SAVE writes this back, so an answer of
// "not available" never replaces a valid stored value.
char etconfig_held[2][ETCONFIG_MAX + 1];
char* held_text(const char* ifname) { return etconfig_held[std::strcmp(ifname, "eth1") == 0 ? 1 : 0]; }

// The current set-up of an interface as its stored text; false when the
// interface layer cannot tell it.
bool etconfig_current(const char* ifname, char* text, size_t size) {
    int mode = net_util_config_mode_get(ifname);
    if (mode < 0) return false;
    if (mode == NET_MODE_OFF) {
        std::snprintf(text, size, "off");
    } else if (mode == NET_MODE_STATIC) {
        net_if_info info;
        if (net_util_if_info_get(ifname, &info, 0) < 0) return false;
        info.ipaddr[15] = info.netmask[15] = info.gateway[15] = 0;
        // A record that holds no address yet has an empty text, which fails to parse; the caller
        // then saves the held text instead of a line of blanks.
        if (net_util_ipaddr_parse(info.ipaddr, nullptr) < 0) return false;
        std::snprintf(text, size, "%s %s %s", info.ipaddr, info.netmask, info.gateway);
    } else {
        // The remaining DHCP modes all collapse to "auto", so after a save and load they come back
        // as NET_MODE_DHCP_FALLBACK.
        std::snprintf(text, size, "auto");
    }
    return true;
}

// Shared body of both interface items. LOAD reports the full size even if etconfig_apply rejects
// the text, in which case the held text stays as it was; only a missing string gives -1.
int etconfig_item(int op, const serialize_access* a, const char* ifname) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
        case SERIALIZE_OP_LOAD: {
            const char* s = a->get_string();
            if (!s) return -1;
            if (etconfig_apply(ifname, s)) std::snprintf(held_text(ifname), ETCONFIG_MAX + 1, "%s", s);
            // Runs on each eth1 load that has a string, whether or not its text was accepted, but
            // never overwrites an existing HW_VERSION.
            if (std::strcmp(ifname, "eth1") == 0 && !nvram_get("HW_VERSION")) nvram_set("HW_VERSION", "00.03.00");
            return ETCONFIG_MAX;
        }
        case SERIALIZE_OP_SAVE: {
            char text[ETCONFIG_MAX + 1];
            // Order of sources: the live set-up, then the held text, and if neither exists the
            // item reports itself unavailable rather than storing an empty value.
            if (!etconfig_current(ifname, text, sizeof text)) {
                if (!held_text(ifname)[0]) return SERIALIZE_UNAVAILABLE;
                std::snprintf(text, sizeof text, "%s", held_text(ifname));
            }
            return a->put_string(text) > 0 ? ETCONFIG_MAX : -1;
        }
        default: return ETCONFIG_MAX;
    }
}

}  // namespace

// The two items are not independent: when net_util_config_set makes a change it also stops the
// other interface and sets its mode to OFF. If both hold "auto", the one loaded last stays active.
int et0config_serializer(int op, const serialize_access* a) { return etconfig_item(op, a, "eth0"); }
int et1config_serializer(int op, const serialize_access* a) { return etconfig_item(op, a, "eth1"); }

namespace {
constexpr int STARTUP_MAX = 144;

// Dotted text of an address that parsed; the command is built only from
// such formatted values, never from stored text.
bool dotted(const char* text, char out[16]) {
    uint32_t v;
    if (net_util_ipaddr_parse(text, &v) < 0) return false;
    // The first octet is in the top byte: 0x0A010203 prints as 10.1.2.3. The longest result is 15
    // characters, which fits out with its terminator.
    std::snprintf(out, 16, "%u.%u.%u.%u", unsigned(v >> 24), unsigned(v >> 16 & 0xff), unsigned(v >> 8 & 0xff),
                  unsigned(v & 0xff));
    return true;
}
}  // namespace

// Picks the first interface that is up (state 2 is a lease, 3 is static), trying eth1 before eth0.
// With neither up, it writes the factory static address for eth1.
void startup_command_build(char* buf, int size) {
    net_if_info info;
    const char* ifname = "eth1";
    net_util_if_info_get("eth1", &info, 0);
    if (info.state < 2) {
        net_if_info eth0;
        net_util_if_info_get("eth0", &eth0, 0);
        if (eth0.state >= 2) {
            ifname = "eth0";
            info = eth0;
        } else {
            info = net_if_info{};
            // State 3 is set by hand so that the factory values take the static branch below.
            info.state = 3;
            std::strcpy(info.ipaddr, NET_FALLBACK_ADDR);
            std::strcpy(info.netmask, NET_FALLBACK_MASK);
            std::strcpy(info.gateway, NET_NO_ADDR);
        }
    }
    info.ipaddr[15] = info.netmask[15] = info.gateway[15] = 0;
    char addr[16], mask[16], gw[16];
    // A lease, or a static set-up with any text that does not parse, yields the "-auto" form. The
    // longest static command is 103 characters, well within STARTUP_MAX.
    if (info.state == 3 && dotted(info.ipaddr, addr) && dotted(info.netmask, mask) && dotted(info.gateway, gw))
        std::snprintf(buf, size_t(size), "boot -z -elf flash0.os: ; ifconfig %s -addr=%s -mask=%s -gw=%s", ifname,
                      addr, mask, gw);
    else
        std::snprintf(buf, size_t(size), "boot -z -elf flash0.os: ; ifconfig %s -auto -retry=%d", ifname, 5);
}

int startup_serializer(int op, const serialize_access* a) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(2);
        case SERIALIZE_OP_LOAD: return STARTUP_MAX;  // read by the boot loader only
        case SERIALIZE_OP_SAVE: {
            char text[STARTUP_MAX + 1];
            startup_command_build(text, sizeof text);
            return a->put_string(text) > 0 ? STARTUP_MAX : -1;
        }
        default: return STARTUP_MAX;
    }
}

// Carries no payload: apart from the version, only LOAD_DEFAULTS acts, copying the factory block's
// address to NVRAM. If the block is absent or the text does not parse, et1macaddr keeps its value.
int macaddr_serializer(int op, const serialize_access*) {
    if (op == SERIALIZE_OP_VERSION) return SERIALIZE_VERSION(1);
    if (op == SERIALIZE_OP_LOAD_DEFAULTS) {
        fcfg_block* block = fcfg_open();
        if (!block) return 0;
        const char* mac = fcfg_get(block, "macaddr");
        uint8_t bytes[6];
        if (mac && net_util_macaddr_parse(mac, bytes) == 0) nvram_set("et1macaddr", mac);
        fcfg_close(block, 0);
        return 0;
    }
    return 0;
}


int dhcprelayinfo_serializer(int op, const serialize_access* a) {
    // Of the 36 bytes, the flag takes 4; the server text and the two-byte VLAN slots share the
    // other 32, so both array sizes are part of the stored layout.
    return sized_item(op, a, 2, 36,
        [](item_image& im) {
            uint32_t on = 0;
            char server[DHCPRELAY_SERVER_SIZE] = {};
            uint16_t vlans[DHCPRELAY_VLAN_COUNT] = {};
            dhcprelay_enable_get(&on);
            dhcprelay_server_get(server);
            dhcprelay_vlans_get(vlans);
            im.u32(on);
            im.bytes(server, DHCPRELAY_SERVER_SIZE);
            for (uint16_t v : vlans) im.u16(v);
            // Saving is not a pure read here: any flag other than 1 also calls dhcprelay_exit.
            if (on != 1) dhcprelay_exit();
        },
        [](item_image& im) {
            uint32_t on = im.get_u32();
            char server[DHCPRELAY_SERVER_SIZE];
            im.get_text(server, DHCPRELAY_SERVER_SIZE);
            // A VLAN the command would refuse on a fresh board (one that
            // does not exist, the management VLAN, a repeat) is left out.
            uint32_t mgmt = 1;
            mgmt_vlan_get(&mgmt);
            uint16_t vlans[DHCPRELAY_VLAN_COUNT] = {};
            int kept = 0;
            for (int i = 0; i < DHCPRELAY_VLAN_COUNT; ++i) {
                // Each slot is read before it is judged, so a dropped VLAN does not shift the
                // following ones. With management VLAN 1 and existing VLANs 10 and 20, stored 10,
                // 10, 1, 20 becomes 10, 20 and zeros.
                const uint16_t v = im.get_u16();
                if (!v || v == mgmt || vyx_vlanmgr_exists(v) != 1 ||
                    std::find(vlans, vlans + kept, v) != vlans + kept)
                    continue;
                vlans[kept++] = v;
            }
            // The settings go in first, so that the port refresh and the relay start that follow
            // run after the new values are set.
            dhcprelay_enable_set(on);
            dhcprelay_server_set(server);
            dhcprelay_vlans_set(vlans);
            cpu_port_vlans_refresh();
            if (on == 1) dhcprelay_init();
            return true;
        });
}

int tacplus_serializer(int op, const serialize_access* a) {
    return sized_item(op, a, 3, 86,
        [](item_image& im) {
            uint8_t table[84] = {};
            tacacs_server_table_get(table);
            im.u8(tacacs_auth_mode_get());
            im.u8(tacacs_server_count_get());
            im.bytes(table, sizeof table);
        },
        [](item_image& im) {
            uint8_t mode = im.get_u8();
            uint8_t count = im.get_u8();
            uint8_t table[84];
            im.get_bytes(table, sizeof table);
            // A count beyond the two server records rejects the item.
            if (count > 2) return false;
            tacacs_auth_mode_set(mode);
            tacacs_server_count_set(count);
            tacacs_server_table_set(table);
            return true;
        });
}

// One 16-bit word holds both values: TTL in the low byte, forwarding in the high one. TTL 64 with
// forwarding on is 0x0140.
int ipconf_serializer(int op, const serialize_access* a) {
    return sized_item(
        op, a, 1, 2, [](item_image& im) { im.u16(uint16_t((ip_defttl_get() & 0xff) | (ip_forwarding_get() ? 1 : 0) << 8)); },
        [](item_image& im) {
            uint16_t v = im.get_u16();
            ip_defttl_set(v & 0xff);
            // A high byte above 1 is refused by the setter, which keeps the current forwarding
            // state, while the TTL has already been applied.
            ip_forwarding_set(v >> 8);
            return true;
        });
}
