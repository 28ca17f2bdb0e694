// The factory defaults of the product board, composed field by field into
// the blob the settings store restores from.
#include "app/factory_defaults.h"

#include <cstring>
#include <string_view>

#include "core/board_info.h"
#include "core/sal.h"
#include "app/settings_items.h"
#include "protocols/igmpsnoop/igmpsnoop.h"
#include "netservices/login.h"
#include "netservices/upnp.h"

namespace {

constexpr int COMBO_FIRST = 25;

// Default content of one item's slot; slots without a writer stay zero.
struct default_writer {
    const char* item;
    void (*write)(item_image& im, int size);
};

void text_default(item_image& im, const char* text) { im.text(text, int(std::strlen(text)) + 1); }

// The VLAN 1 record with every user port an untagged member.
void vlan_default(item_image& im, int size) {
    int n = board_info.uport_count;
    int bytes = n / 8 + 1;
    uint8_t bmp[BOARD_MAX_UPORTS / 8 + 1] = {};
    for (int u = 1; u <= n; ++u) bmp[u / 8] |= uint8_t(1u << (u % 8));
    im.u8(uint8_t(bytes));
    im.bytes(bmp, bytes);
    im.u8(uint8_t(bytes));
    im.bytes(bmp, bytes);
    im.u8(1);   // spanning-tree group 1
    im.u16(1);  // VID 1
    im.zeros(size - 1 - im.pos());
    im.u8(0);   // 802.1Q mode
}

void portconf_default(item_image& im, int) {
    for (int u = 1; u <= board_info.uport_count; ++u) {
        bool combo = u >= COMBO_FIRST;
        // Enabled, autonegotiating, 100 full (1000 full on the combo ports,
        // whose fibre side runs at 1000); untagged priority 0; PVID 1.
        im.u8(uint8_t(0x01 | 0x02 | (combo ? 5 : 4) << 2 | (combo ? 0x40 : 0)));
        im.u8(uint8_t(1 << 3));
        im.u8(0);
        im.u8(0);
    }
}

void protected_default(item_image& im, int size) {
    for (int i = 0; i < size; ++i) im.u8('1');
}

void mirror_default(item_image& im, int) {
    im.u8(0);
    im.u8(0xff);  // no destination
}

void qos_default(item_image& im, int) {
    im.u32(3);  // weighted round robin
    im.u32(uint32_t(board_info.cosq_count));
    im.u32(0);
    // 802.1p priorities onto four queues.
    for (int p = 0; p < 8; ++p) im.u32(uint32_t(p / 2));
    // Queue weights 1, 2, 4, 8.
    for (int q = 0; q < 8; ++q) im.u32(q < 4 ? 1u << q : 0u);
    im.u32(0);  // no advanced mode
    im.u32(0);
    im.zeros(127 * 4);  // no port-based priority
    // DSCP 0-15 on queue 0, 16-23 on 1, 24-39 on 2, 40-47 on 3, 48-63 on 2;
    // IP precedences two by two.
    for (int d = 0; d < 64; ++d) im.u32(d < 16 ? 0u : d < 24 ? 1u : d < 40 ? 2u : d < 48 ? 3u : 2u);
    for (int t = 0; t < 8; ++t) im.u32(uint32_t(t / 2));
}

void aging_default(item_image& im, int) { im.u32(300); }

void trunk_default(item_image& im, int size) {
    for (int t = 0; t + 40 <= size; t += 40) {
        im.u32(1);  // selection by source and destination MAC
        im.zeros(36);
    }
}

void lacp_default(item_image& im, int) {
    int n = board_info.uport_count;
    im.u32(1);
    im.u16(30610);
    for (int i = 0; i < n; ++i) {
        im.u16(1000);
        im.u16(uint16_t(1001 + i));
    }
}

void igmpsnoop_default(item_image& im, int) {
    uint8_t image[IGMPSNOOP_CONF_SIZE];
    igmpsnoop_config_defaults(image);
    im.bytes(image, IGMPSNOOP_CONF_SIZE);
}

void lldp_default(item_image& im, int) { im.bytes("LLDP", 4); }

void upnp_default(item_image& im, int) {
    im.u32(0);  // off
    im.u32(UPNP_EXPIRY_DEFAULT);
    im.u32(UPNP_TTL_DEFAULT);
    im.u32(UPNP_COPIES_DEFAULT);
}

void macguard_default(item_image& im, int) {
    for (int u = 1; u <= board_info.uport_count; ++u) im.u8('0');
    im.u8(64);
}

void ipconf_default(item_image& im, int) { im.u16(64); }
void timeout_default(item_image& im, int) { im.u32(300); }
void mgmtvlan_default(item_image& im, int) { im.u32(1); }
void ssh_default(item_image& im, int) { im.u8(1); }

void snmp_default(item_image& im, int) {
    im.u8(1);  // the engine ID is the default one
    im.skip(3054 - 1);
    im.u8(0x03);  // traps and authentication-failure traps on
    im.u8(0x01);  // SNMP on
    for (int u = 1; u <= board_info.uport_count; ++u) im.u8(1);
}

void password_default(item_image& im, int) {
    uint8_t image[LOGIN_PASSWORD_IMAGE];
    login_password_factory_image(image);
    im.bytes(image, sizeof image);
}

void startup_default(item_image& im, int) { text_default(im, "boot -z -elf flash0.os: ; ifconfig eth1 -auto -retry=5"); }

constexpr default_writer writers[] = {
    {"ramlogger", [](item_image& im, int) { text_default(im, "0x7"); }},
    {"flashlogger", [](item_image& im, int) { text_default(im, "0x3"); }},
    {"conslogger", [](item_image& im, int) { text_default(im, "0x3"); }},
    {"vlan", vlan_default},
    {"protected", protected_default},
    {"mgmtvlan", mgmtvlan_default},
    {"portconf", portconf_default},
    {"mirror", mirror_default},
    {"qos", qos_default},
    {"aging", aging_default},
    {"trunk", trunk_default},
    // "eth0" off and "eth1" static at the address the switch answers out of the box.
    {"et0config", [](item_image& im, int) { text_default(im, "off"); }},
    {"et1config", [](item_image& im, int) { text_default(im, "192.168.1.254 255.255.255.0 0.0.0.0"); }},
    {"username", [](item_image& im, int) { text_default(im, "admin"); }},
    {"password", password_default},
    {"timeout", timeout_default},
    {"lacp", lacp_default},
    {"igmpsnoopconf", igmpsnoop_default},
    {"httpd", [](item_image& im, int) { text_default(im, "1"); }},
    {"snmp", snmp_default},
    {"macguard", macguard_default},
    {"ipconf", ipconf_default},
    {"LLDP", lldp_default},
    {"upnp", upnp_default},
    {"STARTUP", startup_default},
    {"ssh", ssh_default},
};

uint8_t* g_blob = nullptr;
uint32_t g_blob_size = 0;
int32_t g_blob_ports = -1;

}  // namespace

uint8_t* factory_defaults_blob(uint32_t* size) {
    if (g_blob && g_blob_ports == board_info.uport_count) {
        *size = g_blob_size;
        return g_blob;
    }
    int count = 0;
    const settings_item_def* defs = settings_item_defs(&count);
    uint32_t total = 4;
    for (int i = 0; i < count; ++i) {
        if (defs[i].no_blob) continue;
        int n = defs[i].func(SERIALIZE_OP_COUNT, nullptr);
        if (n < 0) return nullptr;
        total += uint32_t(n) + (defs[i].is_string ? 1 : 0);
    }
    auto* blob = static_cast<uint8_t*>(sal_alloc(total, "factory_defaults"));
    if (!blob) return nullptr;
    std::memset(blob, 0, total);
    item_image head(blob, 4);
    head.u32(total);
    uint32_t off = 4;
    for (int i = 0; i < count; ++i) {
        if (defs[i].no_blob) continue;
        int slot = defs[i].func(SERIALIZE_OP_COUNT, nullptr) + (defs[i].is_string ? 1 : 0);
        for (const default_writer& w : writers) {
            if (std::string_view(w.item) != defs[i].name) continue;
            item_image im(blob + off, slot);
            w.write(im, slot);
        }
        off += uint32_t(slot);
    }
    if (g_blob) sal_free(g_blob);
    g_blob = blob;
    g_blob_size = total;
    g_blob_ports = board_info.uport_count;
    *size = total;
    return blob;
}
