// Serializer of the "portconf" item: per user port the enable, speed,
// duplex and flow control (whose configured values the record below keeps),
// priority, PVID and the VLAN filters.
#include <atomic>

#include "core/settings_items.h"
#include "lport/bcmx.h"
#include "managers/managers.h"
#include "managers/uport_map.h"
#include "managers/portconf.h"

namespace {
// Packs each user port's settings into four bytes and unpacks them again. Saving asks the chip for
// most values, but takes flow control, and the speed and duplex of ports 1 to 24, from a table in
// memory that the load and the setters fill; the PVID comes from the port manager. Loading reads
// the bytes in the order they were written and updates the chip, the table and the port manager
// together. Ports from 25 up are combo ports, whose speed and duplex sit in a copper and a fibre
// medium configuration instead. Save and load must agree on every bit position.
int N() { return board_info.uport_count; }
}  // namespace

// ---------------------------------------------------------------- the record

namespace {
constexpr int RECORD_PORTS = 128;
struct port_record {
    std::atomic<int> speed{0}, duplex{0}, flow{0};
};
// Read by the item's save and written by its load and the setters, from
// whichever thread runs them: each field on its own is enough.
port_record records[RECORD_PORTS];
port_record* record_at(int index) { return index >= 0 && index < RECORD_PORTS ? &records[index] : nullptr; }
}  // namespace

int portconf_speed_duplex_set(int port_index, int speed, int duplex) {
    if (port_record* r = record_at(port_index)) {
        r->speed = speed;
        r->duplex = duplex;
    }
    return 0;
}
int portconf_flowctrl_set(int port_index, int flag) {
    // Only the low byte is kept, so 256 is stored as 0 and reads as off.
    if (port_record* r = record_at(port_index)) r->flow = flag & 0xff;
    return 0;
}
int portconf_speed_get(int port_index) {
    port_record* r = record_at(port_index);
    return r ? r->speed.load() : 0;
}
int portconf_duplex_get(int port_index) {
    port_record* r = record_at(port_index);
    return r ? r->duplex.load() : 0;
}
int portconf_flowctrl_get(int port_index) {
    port_record* r = record_at(port_index);
    return r ? r->flow.load() : 0;
}

// ---------------------------------------------------------------- "portconf"

namespace {
constexpr int COMBO_FIRST = 25;
// The pause bits and the speed bits do not overlap, so the load can replace either group in an
// advertisement and leave the other as it was.
constexpr uint32_t ADVERT_PAUSE = 0xc00;
constexpr uint32_t ADVERT_SPEEDS = 0x3f;
constexpr uint32_t ADVERT_1000FD = 0x2f;  // every mode but 1000 half
constexpr uint8_t COPPER_1000FD = 0x80;   // byte 0: "speed 1000fd" on a combo port
}  // namespace

// The mask drops the pause bits before comparing: with autonegotiation on, 0xc2f counts as "speed
// 1000fd" and 0xc3f does not. With it off, the speed bits must all be clear.
bool portconf_copper_1000fd(const bcm_phy_config_t& c) {
    return c.force_speed == 1000 && c.force_duplex == 1 &&
           (c.autoneg_advert & ADVERT_SPEEDS) == (c.autoneg_enable ? ADVERT_1000FD : 0u);
}

void portconf_copper_1000fd_set(bcm_phy_config_t* c, bool on) {
    c->force_speed = 1000;
    c->force_duplex = 1;
    // The autonegotiation flag already in the configuration picks the mask, so set that flag
    // first. Turning it on changes 0xc3f to 0xc2f with autonegotiation and to 0xc00 without;
    // turning it off gives 0xc3f in both cases.
    const uint32_t speeds = on ? (c->autoneg_enable ? ADVERT_1000FD : 0u) : ADVERT_SPEEDS;
    c->autoneg_advert = (c->autoneg_advert & ~ADVERT_SPEEDS) | speeds;
}

namespace {
// Indexed by speed code: each code advertises its own mode and the slower ones, so code 4 (100
// full) gives 0xf. Code 5 skips bit 0x10, which is 1000 half. Index 0 only fills the place of a
// code the load never passes.
constexpr uint32_t advert_for_code[6] = {0x1, 0x1, 0x3, 0x7, 0xf, 0x2f};

void code_to_speed(int code, int* speed, int* duplex) {
    switch (code) {
        case 2: *speed = 10; *duplex = 1; break;
        case 3: *speed = 100; *duplex = 0; break;
        case 4: *speed = 100; *duplex = 1; break;
        case 5: *speed = 1000; *duplex = 1; break;
        default: *speed = 10; *duplex = 0; break;
    }
}

// Inverse of code_to_speed for the values it produces. Duplex is ignored at 1000, since code 5
// stands for full only, and any other speed, 0 for automatic included, becomes code 1 and so loads
// back as 10 half.
int speed_to_code(int speed, int duplex) {
    if (speed == 10) return duplex ? 2 : 1;
    if (speed == 100) return duplex ? 4 : 3;
    if (speed == 1000) return 5;
    return 1;
}
}  // namespace

int portconf_serializer(int op, const serialize_access* a) {
    return sized_item(
        op, a, 2, 4 * N(),
        [](item_image& im) {
            for (int u = 1; u <= N(); ++u) {
                bcmx_lport_t lp = uport_lport(u);
                // The zeros give every field a defined value to pack should a getter leave its
                // output untouched.
                int en = 0, an = 0, speed = 0, duplex = 0, prio = 0, discard = 0, ifilter = 0;
                bcmx_port_enable_get(lp, &en);
                bool combo = u >= COMBO_FIRST;
                if (combo) {
                    bcm_phy_config_t cu{};
                    bcmx_port_medium_config_get(lp, BCM_PORT_MEDIUM_COPPER, &cu);
                    an = cu.autoneg_enable;
                    // A combo port's forced speed and duplex are read back from its copper
                    // configuration, so the record table is not used for them here, and the load
                    // does not fill it for these ports.
                    speed = cu.force_speed;
                    duplex = cu.force_duplex;
                } else {
                    bcmx_port_autoneg_get(lp, &an);
                    speed = portconf_speed_get(u - 1);
                    duplex = portconf_duplex_get(u - 1);
                }
                int flow = portconf_flowctrl_get(u - 1);
                bcmx_port_untagged_priority_get(lp, &prio);
                bcmx_port_discard_get(lp, &discard);
                bcmx_port_ifilter_get(lp, &ifilter);
                int pvid = portmgr_pvid_get(u - 1);
                bool fibre1000 = false, copper1000fd = false;
                if (combo) {
                    bcm_phy_config_t fi{}, cu{};
                    bcmx_port_medium_config_get(lp, BCM_PORT_MEDIUM_FIBER, &fi);
                    fibre1000 = fi.force_speed == 1000;
                    copper1000fd = bcmx_port_medium_config_get(lp, BCM_PORT_MEDIUM_COPPER, &cu) == 0 &&
                                   portconf_copper_1000fd(cu);
                }
                // Byte 0: enable in bit 0, autonegotiation in bit 1, speed code in bits 2 to 4,
                // flow control in bit 5, fibre at 1000 in bit 6, "speed 1000fd" in bit 7. An
                // enabled, autonegotiating port at 1000 full with flow control gives 1 + 2 + 20 +
                // 32 = 0x37.
                im.u8(uint8_t((en ? 1 : 0) | (an ? 2 : 0) | (speed_to_code(speed, duplex) << 2) | (flow ? 0x20 : 0) |
                              (fibre1000 ? 0x40 : 0) | (copper1000fd ? COPPER_1000FD : 0)));
                // The 12-bit PVID is split over two bytes: its low five bits sit above the
                // priority, the other seven go in byte 2. Priority 3 with PVID 100 gives 0x23 and
                // then 0x03.
                im.u8(uint8_t((prio & 7) | (pvid & 0x1f) << 3));
                im.u8(uint8_t((pvid >> 5) & 0x7f));
                im.u8(uint8_t(((discard & 3) | (ifilter ? 4 : 0)) & ~8));
            }
        },
        [](item_image& im) {
            for (int u = 1; u <= N(); ++u) {
                bcmx_lport_t lp = uport_lport(u);
                // Initialisers in one declaration run left to right, so the four bytes are taken
                // in stream order. Splitting them into function arguments would lose that
                // guarantee.
                uint8_t b0 = im.get_u8(), b1 = im.get_u8(), b2 = im.get_u8(), b3 = im.get_u8();
                int en = b0 & 1, an = (b0 >> 1) & 1, code = (b0 >> 2) & 7, flow = (b0 >> 5) & 1;
                // Three bits can hold 0 to 7. Codes 0, 6 and 7 fall back to 10 half, which also
                // keeps the index into advert_for_code in range.
                if (code < 1 || code > 5) code = 1;
                int speed, duplex;
                code_to_speed(code, &speed, &duplex);
                bool combo = u >= COMBO_FIRST;
                bcmx_port_enable_set(lp, en);
                bcm_phy_config_t cu{};
                if (combo) {
                    // The current configuration is read first so that the fields this item does
                    // not carry survive the write below.
                    bcmx_port_medium_config_get(lp, BCM_PORT_MEDIUM_COPPER, &cu);
                    cu.autoneg_enable = an;
                } else {
                    bcmx_port_autoneg_set(lp, an);
                }
                bcmx_port_mdix_set(lp, an ? 0 : 1);
                if (combo) {
                    cu.force_speed = speed;
                    cu.force_duplex = duplex;
                    bcmx_port_medium_config_set(lp, BCM_PORT_MEDIUM_COPPER, &cu);
                } else {
                    bcmx_port_speed_set(lp, speed);
                    bcmx_port_duplex_set(lp, duplex);
                    // The save reads these ports' speed and duplex from the table, so a load that
                    // skipped this would be followed by a save of stale values.
                    portconf_speed_duplex_set(u - 1, speed, duplex);
                }
                portconf_flowctrl_set(u - 1, flow);
                if (an) {
                    uint32_t adv = 0;
                    // Starting from the present advertisement keeps any bits outside the pause and
                    // speed groups.
                    bcmx_port_advert_get(lp, &adv);
                    adv = flow ? (adv | ADVERT_PAUSE) : (adv & ~ADVERT_PAUSE);
                    // A combo port at 1000 full advertises at once what its
                    // copper side's "speed 1000fd" below leaves, so that a load
                    // that ends where the port was never changes its mode.
                    const bool auto_1000 = combo && code == 5 && !(b0 & COPPER_1000FD);
                    // With flow control on and no other bits set, code 4 yields 0xc0f. A combo
                    // port with code 5 yields 0xc3f, or 0xc2f when bit 7 of byte 0 is set.
                    adv = (adv & ~0x3fu) | (auto_1000 ? ADVERT_SPEEDS : advert_for_code[code]);
                    bcmx_port_advert_set(lp, adv);
                }
                bcmx_port_pause_set(lp, flow, flow);
                bcmx_port_untagged_priority_set(lp, b1 & 7);
                // Reverses the split made by the save: 0x23 >> 3 is 4 and 0x03 << 5 is 96,
                // together 100.
                int pvid = (b1 >> 3) | (b2 & 0x7f) << 5;
                bcmx_port_untagged_vlan_set(lp, uint16_t(pvid));
                // The save takes the PVID from the port manager, not from the chip, so both must
                // receive it.
                portmgr_pvid_set(u - 1, pvid);
                bcmx_port_discard_set(lp, b3 & 3);
                bcmx_port_ifilter_set(lp, (b3 >> 2) & 1);
                if (combo) {
                    bcm_phy_config_t fi{};
                    bcmx_port_medium_config_get(lp, BCM_PORT_MEDIUM_FIBER, &fi);
                    // One bit carries the fibre speed, so any saved value other than 1000 comes
                    // back as 100.
                    fi.force_speed = (b0 & 0x40) ? 1000 : 100;
                    bcmx_port_medium_config_set(lp, BCM_PORT_MEDIUM_FIBER, &fi);
                }
                // The advertisement above went to the side in use; the copper
                // side's own one at 1000 full says whether "speed 1000fd" ran.
                if (combo && code == 5 && bcmx_port_medium_config_get(lp, BCM_PORT_MEDIUM_COPPER, &cu) == 0) {
                    // The configuration has been read afresh, so it holds the autonegotiation flag
                    // written earlier in this pass, and that flag decides which speed bits are
                    // set.
                    portconf_copper_1000fd_set(&cu, (b0 & COPPER_1000FD) != 0);
                    bcmx_port_medium_config_set(lp, BCM_PORT_MEDIUM_COPPER, &cu);
                }
            }
            return true;
        });
}

