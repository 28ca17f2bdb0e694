// Serializers of the system and management items: clock, loggers, syslog
// servers, SSH, interfaces, boot command, MAC address, access list, idle
// timeout, web, SNMP, DHCP relay, TACACS+ and statistics.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/cli.h"
#include "core/board_probe.h"
#include "core/factory.h"
#include "core/loggers.h"
#include "core/nvram.h"
#include "core/settings_holders.h"
#include "core/settings_items.h"
#include "lport/bcmx.h"
#include "netservices/net_util.h"
#include "snmp/snmp.h"

namespace {

// The common frame of a binary item with a fixed layout: COUNT and the
// other operations answer the size, LOAD reads the image and hands it to
// `apply`, SAVE has `fill` build it and writes it.
template <int Size, class Fill, class Apply>
int fixed_item(int op, const serialize_access* a, unsigned version, Fill fill, Apply apply) {
    // Each caller's fill and apply must handle the fields in the same order and widths, adding up
    // to Size, because the image carries no field names or offsets.
    uint8_t buf[Size];
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(version);
        case SERIALIZE_OP_LOAD: {
            // A short read fails before apply runs, so the current settings stay as they were.
            if (a->get_bytes(buf, Size) != Size) return -1;
            item_image im(buf, Size);
            // An apply that answers false turns the load into a failure; it should decide that
            // before it changes a setting.
            return apply(im) ? Size : -1;
        }
        case SERIALIZE_OP_SAVE: {
            // Bytes that fill does not reach are stored as zeros and not as leftover stack
            // contents.
            std::memset(buf, 0, Size);
            item_image im(buf, Size);
            fill(im);
            return a->put_bytes(buf, Size) == Size ? Size : -1;
        }
        // Defaults also end here and change nothing, so an item that has real defaults must handle
        // that operation before calling this frame.
        default: return Size;
    }
}

// ---------------------------------------------------------------- "time"

constexpr int TIME_SIZE = 142;
// Valid zone indexes run from 0 to 74.
constexpr uint32_t TIMEZONE_COUNT = 75;
constexpr uint32_t TIMEZONE_DEFAULT = 26;

}  // namespace

int time_serializer(int op, const serialize_access* a) {
    // Handled ahead of the frame, which would merely answer the size. The SNTP interval and server
    // are not touched here.
    if (op == SERIALIZE_OP_LOAD_DEFAULTS) {
        timezone_set(TIMEZONE_DEFAULT);
        timezone_offset_set(0);
        daylight_saving_set(0);
        sntp_enable_set(0);
        return 0;
    }
    return fixed_item<TIME_SIZE>(
        op, a, 1,
        [](item_image& im) {
            im.u32(timezone_get());
            // The offset is signed; it travels as its 32-bit pattern and is cast back on load, so
            // -60 is stored as 0xffffffc4 and returns as -60.
            im.u32(uint32_t(timezone_offset_get()));
            im.u8(daylight_saving_get());
            im.u32(sntp_interval_get());
            char server[128] = {};
            sntp_server_get(server, sizeof server);
            im.text(server, 128);
            im.u8(sntp_enable_get());
        },
        [](item_image& im) {
            // The fields are read in the order they were written: 4 + 4 + 1 + 4 + 128 + 1 bytes
            // make up the 142 of TIME_SIZE.
            uint32_t tz = im.get_u32();
            int32_t offset = int32_t(im.get_u32());
            uint8_t dst = im.get_u8();
            uint32_t interval = im.get_u32();
            char server[128];
            im.get_text(server, 128);
            uint8_t sntp = im.get_u8();
            // A zone outside the table keeps the current one.
            if (tz < TIMEZONE_COUNT) timezone_set(tz);
            timezone_offset_set(offset);
            daylight_saving_set(dst);
            sntp_interval_set(interval);
            sntp_server_set(server);
            // SNTP is switched last, when its interval and server are already set.
            sntp_enable_set(sntp);
            return true;
        });
}

// ---------------------------------------------------------------- loggers

namespace {

// The longest text is "0x" plus eight hex digits, such as 0xffffffff; this is also the size
// answered for the item, however short the actual text is.
constexpr int LOGGER_TEXT_MAX = 10;

// Shared by the three loggers that have nothing but a mask. The logger may be null: a load then
// changes nothing but succeeds, and a save writes "0x0".
int logger_mask_item(int op, const serialize_access* a, logger* l) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
        case SERIALIZE_OP_LOAD: {
            const char* s = a->get_string();
            if (!s) return -1;
            char* end = nullptr;
            // With base 0 the prefix selects the base, so "0x1f" and "31" set the same mask. After
            // "31x", end points at the x and the mask is kept.
            unsigned long mask = std::strtoul(s, &end, 0);
            // Only a whole number sets the mask.
            if (end && *end == 0 && l) l->set_mask(uint32_t(mask), l);
            return LOGGER_TEXT_MAX;
        }
        case SERIALIZE_OP_SAVE: {
            char text[LOGGER_TEXT_MAX + 1];
            std::snprintf(text, sizeof text, "0x%x", l ? unsigned(l->get_mask(l)) : 0u);
            // The answer is the fixed item size and not the number of characters written.
            return a->put_string(text) > 0 ? LOGGER_TEXT_MAX : -1;
        }
        default: return LOGGER_TEXT_MAX;
    }
}

}  // namespace

int ramlogger_serializer(int op, const serialize_access* a) { return logger_mask_item(op, a, ram_logger_get()); }
int flashlogger_serializer(int op, const serialize_access* a) { return logger_mask_item(op, a, flash_logger_get()); }
int conslogger_serializer(int op, const serialize_access* a) { return logger_mask_item(op, a, console_logger_get()); }

namespace {
constexpr int SERVLOGGER_NAME = 13;
constexpr int SERVLOGGER_ADDR = 16;
// The sum of the fields written below: 13 + 16 + 2 + 1 + 4. A change to one of them has to change
// this total too.
constexpr int SERVLOGGER_RECORD = 36;
}  // namespace

int servlogger_serializer(int op, const serialize_access* a) {
    return fixed_item<SERVLOGGER_RECORD * SYSLOG_SLOTS>(
        op, a, 1,
        [](item_image& im) {
            // Every slot yields one record, used or not, so the image size depends on SYSLOG_SLOTS
            // alone.
            for (int slot = 0; slot < SYSLOG_SLOTS; ++slot) {
                char name[SYSLOG_NAME_MAX + 1] = {};
                logger* l = syslog_server_get(slot, name);
                uint16_t port = 0;
                uint8_t facility = 0;
                const char* server = l ? syslog_logger_info_get(l, &port, &facility) : nullptr;
                // A name of 13 or more characters, or an address of 16 or more, could not be
                // stored with its terminator. Such a server is saved as an empty record and is
                // therefore gone after the next load.
                if (!l || !server || std::strlen(name) >= SERVLOGGER_NAME || std::strlen(server) >= SERVLOGGER_ADDR) {
                    im.zeros(SERVLOGGER_RECORD);
                    continue;
                }
                im.text(name, SERVLOGGER_NAME);
                im.text(server, SERVLOGGER_ADDR);
                im.u16(port);
                im.u8(facility);
                im.u32(l->get_mask(l));
            }
        },
        [](item_image& im) {
            // Servers that are configured now but absent from the image must disappear, so all
            // slots are cleared before the records are added.
            for (int slot = SYSLOG_SLOTS - 1; slot >= 0; --slot) syslog_server_remove(slot);
            for (int i = 0; i < SYSLOG_SLOTS; ++i) {
                char name[SERVLOGGER_NAME], server[SERVLOGGER_ADDR];
                im.get_text(name, SERVLOGGER_NAME);
                im.get_text(server, SERVLOGGER_ADDR);
                uint16_t port = im.get_u16();
                uint8_t facility = im.get_u8();
                uint32_t mask = im.get_u32();
                // An empty name marks an unused record. All its fields have been consumed by this
                // point, so the next pass starts at the next record.
                if (!name[0]) continue;
                int slot = syslog_server_add(name, server, port, facility);
                // A server that cannot be added is dropped, and the remaining records are still
                // loaded.
                if (slot < 0) continue;
                logger* l = syslog_server_get(slot, nullptr);
                // The mask is not among the arguments of the add, so it is set on the logger found
                // in the new slot.
                if (l) l->set_mask(mask, l);
            }
            return true;
        });
}

int ssh_serializer(int op, const serialize_access* a) {
    return fixed_item<1>(
        op, a, 2, [](item_image& im) { im.u8(sshd_enable_get()); },
        [](item_image& im) {
            sshd_enable_set(im.get_u8());
            return true;
        });
}

// ---------------------------------------------------------------- interfaces

namespace {

// Three dotted addresses of up to 15 characters and two spaces: 3 * 15 + 2.
constexpr int ETCONFIG_MAX = 47;
// Used both as the fallback of the DHCP mode and as the address in the boot command when neither
// interface has a usable state.
constexpr const char* FALLBACK_ADDR = "192.168.1.254";
constexpr const char* FALLBACK_MASK = "255.255.255.0";
constexpr const char* NO_GATEWAY = "0.0.0.0";

void etconfig_apply(const char* ifname, const char* text) {
    // Missing or empty text leaves the interface as it is.
    if (!text || !text[0]) return;
    // Just the first three characters are compared, and four for "auto" below, so text after the
    // word has no effect.
    if (std::strncmp(text, "off", 3) == 0) {
        FE_UPNP_PreIpChange(ifname);
        net_util_config_set(ifname, NET_MODE_OFF, nullptr, nullptr, nullptr);
        net_util_config_set(ifname, NET_MODE_OFF, nullptr, nullptr, nullptr);
        return;
    }
    if (std::strncmp(text, "auto", 4) == 0) {
        FE_UPNP_PreIpChange(ifname);
        // The interface is switched off first and then given its new mode; the static case below
        // does the same.
        net_util_config_set(ifname, NET_MODE_OFF, nullptr, nullptr, nullptr);
        net_util_config_set(ifname, NET_MODE_DHCP_FALLBACK, FALLBACK_ADDR, FALLBACK_MASK, NO_GATEWAY);
        return;
    }
    // The length, the parts and the address are all checked before the first call that changes the
    // interface, so refused text leaves the running configuration alone.
    if (std::strlen(text) > size_t(ETCONFIG_MAX)) return;
    // "<address>[ <mask>[ <gateway>]]"; each part bounded by its slot.
    char addr[16] = {}, mask[16] = {}, gw[16] = {};
    char* parts[3] = {addr, mask, gw};
    const char* p = text;
    for (int i = 0; i < 3 && *p; ++i) {
        const char* sp = std::strchr(p, ' ');
        size_t len = sp ? size_t(sp - p) : std::strlen(p);
        // A part may have 15 characters; the arrays start zeroed, so the sixteenth byte is the
        // terminator.
        if (len >= 16) return;
        std::memcpy(parts[i], p, len);
        p += len;
        if (*p == ' ') ++p;
    }
    if (net_util_ipaddr_parse(addr, nullptr) < 0) return;
    // An omitted mask or gateway gets its default. Two spaces in a row produce an empty part,
    // which is treated as omitted.
    if (!mask[0]) std::strcpy(mask, FALLBACK_MASK);
    if (!gw[0]) std::strcpy(gw, NO_GATEWAY);
    net_if_info info;
    net_util_if_info_get(ifname, &info, 0);
    // The notice is skipped when the interface is already in state 3 with this very address, since
    // the address does not change then.
    if (!(info.state == 3 && std::strcmp(info.ipaddr, addr) == 0)) FE_UPNP_PreIpChange(ifname);
    net_util_config_set(ifname, NET_MODE_OFF, nullptr, nullptr, nullptr);
    net_util_config_set(ifname, NET_MODE_STATIC, addr, mask, gw);
}

int etconfig_item(int op, const serialize_access* a, const char* ifname) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
        case SERIALIZE_OP_LOAD: {
            const char* s = a->get_string();
            if (!s) return -1;
            // The result of applying is not reported, so text that is refused still counts as
            // loaded.
            etconfig_apply(ifname, s);
            // Loading the eth1 item also stores a hardware version in NVRAM if there is none; an
            // existing value is kept.
            if (std::strcmp(ifname, "eth1") == 0 && !nvram_get("HW_VERSION")) nvram_set("HW_VERSION", "00.03.00");
            return ETCONFIG_MAX;
        }
        case SERIALIZE_OP_SAVE: {
            char text[ETCONFIG_MAX + 1];
            int mode = net_util_config_mode_get(ifname);
            if (mode == NET_MODE_OFF) {
                std::strcpy(text, "off");
            } else if (mode == NET_MODE_STATIC) {
                net_if_info info;
                net_util_if_info_get(ifname, &info, 0);
                // Each field is cut to 15 characters before it is used as a string, so the
                // combined line fits in ETCONFIG_MAX.
                info.ipaddr[15] = info.netmask[15] = info.gateway[15] = 0;
                std::snprintf(text, sizeof text, "%s %s %s", info.ipaddr, info.netmask, info.gateway);
            } else {
                // Any mode other than off and static is saved as "auto", which loads as DHCP with
                // the fallback address.
                std::strcpy(text, "auto");
            }
            return a->put_string(text) > 0 ? ETCONFIG_MAX : -1;
        }
        default: return ETCONFIG_MAX;
    }
}

}  // namespace

int et0config_serializer(int op, const serialize_access* a) { return etconfig_item(op, a, "eth0"); }
int et1config_serializer(int op, const serialize_access* a) { return etconfig_item(op, a, "eth1"); }

namespace {
constexpr int STARTUP_MAX = 144;

// Dotted text of an address that parsed; the command is built only from
// such formatted values, never from stored text.
bool dotted(const char* text, char out[16]) {
    uint32_t v;
    if (net_util_ipaddr_parse(text, &v) < 0) return false;
    std::snprintf(out, 16, "%u.%u.%u.%u", unsigned(v >> 24), unsigned(v >> 16 & 0xff), unsigned(v >> 8 & 0xff),
                  unsigned(v & 0xff));
    return true;
}
}  // namespace

void startup_command_build(char* buf, int size) {
    net_if_info info;
    // The boot command names one interface. eth1 is preferred, eth0 is used if it alone has state
    // 2 or higher, and otherwise eth1 is named with the fallback address.
    const char* ifname = "eth1";
    net_util_if_info_get("eth1", &info, 0);
    if (info.state < 2) {
        net_if_info eth0;
        net_util_if_info_get("eth0", &eth0, 0);
        if (eth0.state >= 2) {
            ifname = "eth0";
            info = eth0;
        } else {
            // The record is cleared and given state 3, so the test below takes the static form
            // with the fallback values.
            info = net_if_info{};
            info.state = 3;
            std::strcpy(info.ipaddr, FALLBACK_ADDR);
            std::strcpy(info.netmask, FALLBACK_MASK);
            std::strcpy(info.gateway, NO_GATEWAY);
        }
    }
    info.ipaddr[15] = info.netmask[15] = info.gateway[15] = 0;
    char addr[16], mask[16], gw[16];
    // The static form needs state 3 and three addresses that parse. If one does not, the command
    // asks for automatic configuration with 5 retries, so a half-valid address set is never
    // written.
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
            // The command is rebuilt from the current interface state at each save, so a changed
            // address reaches the boot loader once the settings are saved again.
            startup_command_build(text, sizeof text);
            return a->put_string(text) > 0 ? STARTUP_MAX : -1;
        }
        default: return STARTUP_MAX;
    }
}

// This item has no stored contents: load, save and size all answer 0. Its work is done when
// defaults are loaded.
int macaddr_serializer(int op, const serialize_access*) {
    if (op == SERIALIZE_OP_VERSION) return SERIALIZE_VERSION(1);
    if (op == SERIALIZE_OP_LOAD_DEFAULTS) {
        fcfg_block* block = fcfg_open();
        // Without a configuration block the address in NVRAM stays as it is, and that is not an
        // error.
        if (!block) return 0;
        const char* mac = fcfg_get(block, "macaddr");
        uint8_t bytes[6];
        // The text is stored as found, but only after it parses as a MAC address; a missing or
        // malformed entry keeps the NVRAM value.
        if (mac && net_util_macaddr_parse(mac, bytes) == 0) nvram_set("et1macaddr", mac);
        // The block is closed whether or not an address was found in it.
        fcfg_close(block, 0);
        return 0;
    }
    return 0;
}

// ---------------------------------------------------------------- holders

int ipaccesslist_serializer(int op, const serialize_access* a) {
    return fixed_item<IPACCESS_LIST_SIZE>(
        op, a, 2,
        [](item_image& im) {
            // The list passes through as raw bytes with no look at its entries, so its layout in
            // memory is also its stored layout.
            uint8_t list[IPACCESS_LIST_SIZE];
            ipaccess_list_get(list);
            im.bytes(list, IPACCESS_LIST_SIZE);
        },
        [](item_image& im) {
            uint8_t list[IPACCESS_LIST_SIZE];
            im.get_bytes(list, IPACCESS_LIST_SIZE);
            ipaccess_list_set(list);
            return true;
        });
}

int ipaccessifenabled_serializer(int op, const serialize_access* a) {
    return fixed_item<4>(
        op, a, 2,
        [](item_image& im) {
            // Starts at 0, so the saved value is defined even if the getter leaves it unwritten.
            uint32_t on = 0;
            ipaccess_enable_get(&on);
            im.u32(on);
        },
        [](item_image& im) {
            ipaccess_enable_set(im.get_u32());
            return true;
        });
}

int timeout_serializer(int op, const serialize_access* a) {
    return fixed_item<4>(
        op, a, 1, [](item_image& im) { im.u32(idle_timeout_get()); },
        [](item_image& im) {
            idle_timeout_set(im.get_u32());
            return true;
        });
}

int httpd_serializer(int op, const serialize_access* a) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
        case SERIALIZE_OP_LOAD: {
            const char* s = a->get_string();
            if (!s) {
                // Unlike the other text items, a missing string is no failure here: both HTTP and
                // HTTPS are switched on.
                httpd_enable_set(1);
                httpd_https_set(1);
                return 1;
            }
            // The characters '0' to '3' are 0x30 to 0x33, so their two lowest bits equal the
            // digit. "2" turns HTTP off and HTTPS on, and "3" turns both on.
            unsigned v = unsigned(uint8_t(s[0]));
            httpd_enable_set(v & 1);
            httpd_https_set((v >> 1) & 1);
            return 1;
        }
        case SERIALIZE_OP_SAVE: {
            uint32_t on = 0;
            httpd_enable_get(&on);
            // Bit 0 is HTTP and bit 1 is HTTPS, the same split that the load uses; adding '0'
            // makes it a printable digit.
            char text[2] = {char('0' + ((on ? 1 : 0) | (httpd_https_get() ? 2 : 0))), 0};
            return a->put_string(text) > 0 ? 1 : -1;
        }
        default: return 1;
    }
}

int dhcprelayinfo_serializer(int op, const serialize_access* a) {
    return fixed_item<36>(
        op, a, 2,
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
            // Saving has a side effect: the relay is shut down when its switch is not exactly 1.
            // Loading starts it under the opposite condition.
            if (on != 1) dhcprelay_exit();
        },
        [](item_image& im) {
            uint32_t on = im.get_u32();
            char server[DHCPRELAY_SERVER_SIZE];
            im.get_text(server, DHCPRELAY_SERVER_SIZE);
            uint16_t vlans[DHCPRELAY_VLAN_COUNT];
            for (uint16_t& v : vlans) {
                v = im.get_u16();
                // Zero marks an unused entry. For the others the CPU port joins the VLAN, and this
                // happens even when the relay is stored as disabled.
                if (v) cpu_port_vlan_add(v);
            }
            dhcprelay_enable_set(on);
            dhcprelay_server_set(server);
            dhcprelay_vlans_set(vlans);
            // Started last, when the switch, server and VLAN list from the image are all in place.
            if (on == 1) dhcprelay_init();
            return true;
        });
}

int tacplus_serializer(int op, const serialize_access* a) {
    // One byte for the mode, one for the count and 84 for the server table, which is always stored
    // whole, whatever the count.
    return fixed_item<86>(
        op, a, 3,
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
            // The setters run after the count has been checked, so a rejected item leaves the
            // running TACACS+ settings alone.
            tacacs_auth_mode_set(mode);
            tacacs_server_count_set(count);
            tacacs_server_table_set(table);
            return true;
        });
}

// Nothing is stored for this item, so its size is 0; loading defaults clears the port counters.
int stat_serializer(int op, const serialize_access*) {
    if (op == SERIALIZE_OP_VERSION) return SERIALIZE_VERSION(1);
    if (op == SERIALIZE_OP_LOAD_DEFAULTS) {
        // User ports are numbered from 1. A port with no logical port behind it is skipped.
        for (int u = 1; u <= board_info.uport_count; ++u) {
            bcmx_lport_t lp;
            if (uport_to_ulpm(u, &lp) == 0) bcmx_stat_clear(lp);
        }
    }
    return 0;
}

// ---------------------------------------------------------------- SNMP

namespace {
// The image ends with one byte per user port, so its size differs between boards. That is why this
// item does not use fixed_item, whose size is a compile-time constant; SNMP_MAX is the buffer
// bound for the largest board.
int snmp_size() { return board_info.uport_count + 3056; }
constexpr int SNMP_MAX = BOARD_MAX_UPORTS + 3056;
}  // namespace

int snmp_serializer(int op, const serialize_access* a) {
    int size = snmp_size();
    uint8_t buf[SNMP_MAX];
    snmpmgr_tables_t* t = snmpmgr_tables();
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(3);
        case SERIALIZE_OP_SAVE: {
            item_image im(buf, size);
            im.u8(t->engineid_default);
            im.u32(t->engineid_len);
            im.bytes(t->engineid, SNMPMGR_ENGINEID_MAX);
            im.u32(t->group_count);
            im.bytes(t->groups, sizeof t->groups);
            im.u32(t->user_count);
            im.bytes(t->users, sizeof t->users);
            im.u32(t->community_count);
            im.bytes(t->communities, sizeof t->communities);
            im.u32(t->trap_count);
            im.bytes(t->traps, sizeof t->traps);
            // Bit 0 is the trap switch and bit 1 the authentication trap switch, so both on gives
            // 3.
            im.u8(uint8_t((t->traps_on ? 1 : 0) | (t->authtraps_on ? 2 : 0)));
            im.u8(t->snmp_on ? 1 : 0);
            for (int u = 1; u <= board_info.uport_count; ++u) {
                int flag = 0;
                snmpmgr_port_linktrap_get(u, &flag);
                im.u8(uint8_t(flag ? 1 : 0));
            }
            // The image has to report ok before anything is written.
            return im.ok() && a->put_bytes(buf, size) == size ? size : -1;
        }
        case SERIALIZE_OP_LOAD: {
            if (a->get_bytes(buf, size) != size) return -1;
            item_image im(buf, size);
            // Everything up to the port flags is read into local copies first, because t points at
            // the live tables and a rejected image must not disturb them.
            uint8_t is_default = im.get_u8();
            uint32_t idlen = im.get_u32();
            uint8_t engineid[SNMPMGR_ENGINEID_MAX];
            im.get_bytes(engineid, SNMPMGR_ENGINEID_MAX);
            uint32_t counts[4];
            // Static storage keeps these tables off the stack, where buf already lies. The copies
            // are shared by all calls, so two loads must not overlap.
            static uint8_t groups[sizeof t->groups], users[sizeof t->users], comms[sizeof t->communities],
                traps[sizeof t->traps];
            counts[0] = im.get_u32();
            im.get_bytes(groups, sizeof groups);
            counts[1] = im.get_u32();
            im.get_bytes(users, sizeof users);
            counts[2] = im.get_u32();
            im.get_bytes(comms, sizeof comms);
            counts[3] = im.get_u32();
            im.get_bytes(traps, sizeof traps);
            uint8_t trapflags = im.get_u8();
            uint8_t on = im.get_u8();
            // Counts and lengths larger than their tables reject the item.
            if (idlen > SNMPMGR_ENGINEID_MAX) return -1;
            // The counts become copy lengths below, so each must be within SNMPMGR_ROWS before it
            // is used.
            for (uint32_t c : counts)
                if (c > SNMPMGR_ROWS) return -1;
            // The agent is reset and the defaults are set before the loaded values go in. Rows
            // beyond each count therefore hold what these calls left and not the extra rows of the
            // image.
            snmpmgr_agent_reset();
            snmpmgr_defaults_set();
            t->engineid_default = is_default;
            t->engineid_len = idlen;
            std::memcpy(t->engineid, engineid, sizeof engineid);
            t->group_count = counts[0];
            std::memcpy(t->groups, groups, counts[0] * SNMPMGR_GROUP_SIZE);
            t->user_count = counts[1];
            std::memcpy(t->users, users, counts[1] * SNMPMGR_USER_SIZE);
            t->community_count = counts[2];
            std::memcpy(t->communities, comms, counts[2] * SNMPMGR_COMMUNITY_SIZE);
            t->trap_count = counts[3];
            std::memcpy(t->traps, traps, counts[3] * SNMPMGR_TRAP_SIZE);
            t->traps_on = trapflags & 1;
            t->authtraps_on = (trapflags >> 1) & 1;
            t->snmp_on = on & 1;
            if (t->snmp_on) {
                char hex[2 * SNMPMGR_ENGINEID_MAX + 1] = {};
                // The first five bytes of the engine ID are left out of the text, so an 11-byte ID
                // gives 12 hex digits. With five bytes or fewer the text stays empty.
                if (idlen > 5) snmpmgr_bytes_to_hex(hex, engineid + 5, int(idlen) - 5);
                snmpmgr_engineid_apply(hex);
                snmpmgr_apply_all();
            } else {
                // A disabled agent still gets its tables filled, so they are kept for the next
                // save.
                snmpmgr_unapply_all();
            }
            // The port flags are the last bytes of the image and have not been read yet. They are
            // taken here in port order, so nothing may read from the image between the table
            // checks and this loop.
            for (int u = 1; u <= board_info.uport_count; ++u) snmpmgr_port_linktrap_set(u, im.get_u8() & 1);
            return size;
        }
        default: return size;
    }
}

int snmp_engineid_serializer(int op, const serialize_access* a) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
        case SERIALIZE_OP_LOAD: {
            // The byte is read to confirm that the item is present, and its value is ignored; the
            // save writes a single zero. The real work of this item is in loading defaults.
            uint8_t b;
            return a->get_bytes(&b, 1) == 1 ? 1 : -1;
        }
        case SERIALIZE_OP_SAVE: {
            uint8_t b = 0;
            return a->put_bytes(&b, 1) == 1 ? 1 : -1;
        }
        case SERIALIZE_OP_LOAD_DEFAULTS: {
            snmpmgr_tables_t* t = snmpmgr_tables();
            // The same reset and defaults as in snmp_serializer, but the agent is then switched on
            // with a default engine ID and applied at once.
            snmpmgr_agent_reset();
            snmpmgr_defaults_set();
            t->snmp_on = 1;
            t->engineid_default = 1;
            snmpmgr_apply_all();
            uint8_t mac[6];
            // macaddr_serializer can write this key when it loads its own defaults, so it has to
            // run earlier for a new address to be used here.
            const char* text = nvram_get("et1macaddr");
            if (text && snmpmgr_macaddr_parse(text, mac) == 0) {
                // Six bytes make 12 hex digits plus the terminator. With no valid MAC address this
                // step is skipped, and the engine ID stays as the calls above left it.
                char hex[13];
                snmpmgr_bytes_to_hex(hex, mac, 6);
                snmpmgr_engineid_apply(hex);
            }
            return 0;
        }
        default: return 1;
    }
}
