// Serializers of the switching items whose data the managers and the
// logical-port layer hold: VLANs, protected ports, private VLAN groups,
// static addresses, mirroring, rates, QoS, aging, static multicast, MAC
// guard, port lock, the two per-port VLAN filters and the statistics.
#include <cstring>
#include <vector>

#include "core/settings_items.h"
#include "lport/bcmx.h"
#include "managers/managers.h"
#include "managers/uport_map.h"

namespace {

// Turns switch settings into fixed-layout item images and back. Most serializers hand sized_item a
// size, a lambda that reads the managers or the bcmx layer and appends fields, and a lambda that
// reads the same fields in the same order and applies them, so both lambdas of an item must change
// together. Per-port fields follow user-port order and reach the logical ports through lport_of.
// Loaders of stored tables empty the live table first and then add the records. The "vlan" and
// "pvlan" items split the work by the stored VLAN mode: zero is applied by the first, non-zero by
// the second.
int N() { return board_info.uport_count; }
// Rounds up, so 26 ports take (26 + 7) / 8 = 4 bytes.
int bmp_bytes() { return (N() + 7) / 8; }
bcmx_lport_t lport_of(int u) { return uport_lport(u); }

// Stored bitmap bytes into a user-port bitmap.
void bytes_to_upbmp(const uint8_t* bytes, int n, upbmp* bmp) {
    // Clearing first leaves the ports beyond the stored bytes out of the set.
    upbmp_clear(bmp);
    if (!bmp->bits) return;
    // The shorter of the two lengths wins: extra stored bytes are dropped and a short source fills
    // only the low ports.
    int len = n < int(bmp->size) ? n : int(bmp->size);
    if (len <= 0) return;
    std::memcpy(bmp->bits, bytes, size_t(len));
}

}  // namespace

// ---------------------------------------------------------------- "vlan"

namespace {
constexpr int VLAN_RECORDS_MAX = 256;
// Room for 256 records of 2 * (N() / 8) + 13 bytes plus one mode byte. With 26 ports that is 256 *
// 19 + 1 = 4865, the same as 512 * 3 + 3329.
int vlan_size() { return 512 * (N() / 8) + 3329; }
}  // namespace

// A record is a length byte and the untagged bitmap, a length byte and the member bitmap, the
// spanning-tree group and a 16-bit VID. The bitmaps carry their own lengths, so records have no
// fixed stride and can only be read in sequence.
int vlan_serializer(int op, const serialize_access* a) {
    int size = vlan_size();
    return sized_item(
        op, a, 2, size,
        [size](item_image& im) {
            int records = 0;
            // VIDs 0 and 4095 are reserved in 802.1Q. Starting at 1 also keeps 0 free as the mark
            // that ends the records on load.
            for (int vid = 1; vid <= 4094 && records < VLAN_RECORDS_MAX; ++vid) {
                held_lplist members, untagged;
                // A VID whose port lists cannot be read takes no space and does not count towards
                // the 256 records.
                if (bcmx_vlan_port_get(uint16_t(vid), &members.l, &untagged.l) != 0) continue;
                held_upbmp ub(N()), mb(N());
                vyx_vlanmgr_lports_to_upbmp(&untagged.l, &ub.b);
                vyx_vlanmgr_lports_to_upbmp(&members.l, &mb.b);
                int stg = 0;
                bcmx_vlan_stg_get(uint16_t(vid), &stg);
                // Two length bytes, both bitmaps, one byte of group and two of VID: with 4-byte
                // bitmaps, 2 + 4 + 4 + 1 + 2 = 13.
                int need = 2 + int(ub.b.size) + int(mb.b.size) + 1 + 2;
                if (im.pos() + need > size - 1) break;  // the mode byte stays last
                im.u8(uint8_t(ub.b.size));
                im.bytes(ub.b.bits, int(ub.b.size));
                im.u8(uint8_t(mb.b.size));
                im.bytes(mb.b.bits, int(mb.b.size));
                im.u8(uint8_t(stg));
                im.u16(uint16_t(vid & 0xfff));
                ++records;
            }
            // The filler reads back as a record with empty bitmaps and VID 0, which is where the
            // loader stops.
            im.zeros(size - 1 - im.pos());
            im.u8(uint8_t(vyx_vlanmgr_mode_get()));
        },
        [size](item_image& im) {
            // A copy has its own read position, so the mode at the very end can be looked at while
            // im stays at the first record.
            item_image tail = im;
            tail.skip(size - 1);
            if (tail.get_u8() != 0) return true;  // port-based: "pvlan" holds the groups
            // The old VLANs go before the mode changes and the stored ones are built, so VLANs
            // absent from the image do not survive the load.
            vyx_vlanmgr_delete_all();
            vyx_vlanmgr_mode_set(0, 0);
            for (int r = 0; r < VLAN_RECORDS_MAX; ++r) {
                // Leaves the loop when just the mode byte is left, so that it is not taken for a
                // bitmap length.
                if (im.pos() + 1 > size - 1) break;
                uint8_t ulen = im.get_u8();
                // The length comes from the record, not from N(), so the read position stays right
                // even if the bitmap width differs; bytes_to_upbmp then fits the bytes to this
                // board.
                std::vector<uint8_t> ubytes(ulen);
                im.get_bytes(ubytes.data(), ulen);
                uint8_t mlen = im.get_u8();
                std::vector<uint8_t> mbytes(mlen);
                im.get_bytes(mbytes.data(), mlen);
                uint8_t stg = im.get_u8();
                uint16_t vid = im.get_u16() & 0xfff;
                // Checked before the chip is touched: a record that ran short, crossed into the
                // mode byte or has VID 0 ends the load and creates nothing.
                if (!im.ok() || im.pos() > size - 1 || vid == 0) break;
                // VLAN 1 is left in the chip by the delete above, so it is filled in again but not
                // created.
                if (vid != 1) vyx_vlanmgr_hw_create(vid);
                held_upbmp ub(N()), mb(N());
                bytes_to_upbmp(ubytes.data(), ulen, &ub.b);
                bytes_to_upbmp(mbytes.data(), mlen, &mb.b);
                held_lplist members, untagged;
                upbmp_to_lplist(&mb.b, &members.l);
                upbmp_to_lplist(&ub.b, &untagged.l);
                vyx_vlan_named_t rec{vid, &members.l, &untagged.l, ""};
                vyx_vlanmgr_set_named(&rec, 1);
                bcmx_vlan_stg_set(vid, stg);
            }
            // The VLANs were built without the CPU port.
            cpu_port_vlans_refresh();
            return true;
        });
}

// ---------------------------------------------------------------- per-port characters

namespace {
// A fixed count, independent of N(), so the item has the same length on boards with fewer ports.
constexpr int PORT_CHARS = 26;

// Stores one character per port. The getter gives a flag that is saved as '1' or '0'; the setter
// is told whether the character was '0', so each caller decides which of the two means on.
template <class Get, class Set>
int port_chars_item(int op, const serialize_access* a, Get get, Set set) {
    return sized_item(
        op, a, 2, PORT_CHARS,
        [get](item_image& im) {
            for (int u = 1; u <= PORT_CHARS; ++u) {
                // Starts at zero so that a getter that leaves it alone yields '0' rather than a
                // stray value.
                int flag = 0;
                get(lport_of(u), &flag);
                im.u8(flag ? '1' : '0');
            }
        },
        [set](item_image& im) {
            // Only '0' is tested: any other byte counts as '1'.
            for (int u = 1; u <= PORT_CHARS; ++u) set(lport_of(u), im.get_u8() == '0');
            return true;
        });
}
}  // namespace

int protected_serializer(int op, const serialize_access* a) {
    // "0" marks a protected port.
    return port_chars_item(
        op, a,
        [](bcmx_lport_t lp, int* f) {
            // The sense is inverted on both ways. A protected port gives p = 1, flag 0 and the
            // character '0'; on load '0' makes zero true and sets the port to 1 again.
            int p = 0;
            vyx_vlanmgr_protected_port_get(lp, &p);
            *f = !p;
        },
        [](bcmx_lport_t lp, bool zero) { vyx_vlanmgr_protected_port_set(lp, zero ? 1 : 0); });
}

// Here '1' means that the port drops non-802.1Q frames, the plain sense, unlike the protected
// ports. The defaults turn dropping off on all 26 ports without going through sized_item.
int noneq_serializer(int op, const serialize_access* a) {
    if (op == SERIALIZE_OP_LOAD_DEFAULTS) {
        for (int u = 1; u <= PORT_CHARS; ++u) vyx_vlanmgr_drop_non1q_set(lport_of(u), 0);
        return 0;
    }
    int r = port_chars_item(
        op, a, [](bcmx_lport_t lp, int* f) { vyx_vlanmgr_drop_non1q_get(lp, f); },
        [](bcmx_lport_t lp, bool zero) { vyx_vlanmgr_drop_non1q_set(lp, zero ? 0 : 1); });
    // The version answer is given here and replaces whatever port_chars_item returned; the other
    // operations pass its result on.
    return op == SERIALIZE_OP_VERSION ? SERIALIZE_VERSION(1) : r;
}

// Kept as a short text instead of a binary image, so it handles the operations itself. Load and
// save return 1 on success and -1 when the string cannot be read or written.
int ingressfilter_serializer(int op, const serialize_access* a) {
    switch (op) {
        case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
        case SERIALIZE_OP_LOAD_DEFAULTS: vyx_vlanmgr_ingress_filter_set(0, 0); return 0;
        case SERIALIZE_OP_LOAD: {
            const char* s = a->get_string();
            if (!s) return -1;
            // Only the first character counts: '0' gives 0, '2' gives 2 and anything else gives 1.
            vyx_vlanmgr_ingress_filter_set(0, s[0] == '0' ? 0 : s[0] == '2' ? 2 : 1);
            return 1;
        }
        case SERIALIZE_OP_SAVE: {
            int mode = 0;
            vyx_vlanmgr_ingress_filter_get(0, &mode);
            // Modes other than 0 and 2 are written as "1", matching the way the load folds unknown
            // characters into 1.
            const char* text = mode == 0 ? "0" : mode == 2 ? "2" : "1";
            return a->put_string(text) > 0 ? 1 : -1;
        }
        default: return 1;
    }
}

// ---------------------------------------------------------------- "pvlan"

namespace {
constexpr int PVLAN_GROUPS = 8;
constexpr int PVLAN_NAME = 8;
}  // namespace

// The image is a 16-bit mode, a 16-bit count and up to eight groups of an 8-byte name and nb
// bitmap bytes: 2 + 2 + 8 * (8 + nb) = 8 * nb + 68. With 26 ports nb is 4 and the size 100.
int pvlan_serializer(int op, const serialize_access* a) {
    int nb = bmp_bytes();
    return sized_item(
        op, a, 2, 8 * nb + 68,
        [nb](item_image& im) {
            int mode = vyx_vlanmgr_mode_get();
            im.u16(uint16_t(mode));
            // In mode 0 the VLANs belong to the "vlan" item, so no count or group is written.
            if (mode == 0) return;
            // Remembers where the count goes. The number of groups is known only after the loop,
            // and writing through this copy patches the placeholder without moving im.
            item_image count_at = im;
            im.u16(0);
            int groups = 0;
            for (int i = 0; i < PVLAN_GROUPS; ++i) {
                char name[PVLAN_NAME + 1] = {};
                // The groups are taken as contiguous: the first index without a name ends the
                // list.
                if (vyx_vlanmgr_name_get_by_index(i, name) != 0) break;
                held_upbmp m(N());
                vyx_vlanmgr_members_get_by_index(i, &m.b);
                im.text(name, PVLAN_NAME);
                // Pads or cuts the bitmap to exactly nb bytes, since the loader steps through
                // groups of fixed length.
                for (int k = 0; k < nb; ++k) im.u8(k < int(m.b.size) ? m.b.bits[k] : 0);
                ++groups;
            }
            count_at.u16(uint16_t(groups));
        },
        [nb](item_image& im) {
            uint16_t mode = im.get_u16();
            uint16_t count = im.get_u16();
            if (mode == 0) return true;
            // Refused before the delete, so a bad count leaves the running groups as they are.
            if (count > PVLAN_GROUPS) return false;
            vyx_vlanmgr_delete_all();
            vyx_vlanmgr_mode_set(mode, 0);
            for (int g = 0; g < count; ++g) {
                // One byte longer than the stored name and zeroed, so a name that fills all eight
                // bytes is still terminated.
                char name[PVLAN_NAME + 1] = {};
                im.get_bytes(name, PVLAN_NAME);
                std::vector<uint8_t> bytes(static_cast<size_t>(nb));
                im.get_bytes(bytes.data(), nb);
                held_upbmp m(N());
                bytes_to_upbmp(bytes.data(), nb, &m.b);
                // Groups are set by a number that starts at 1, while the getters used for saving
                // take an index from 0.
                vyx_vlanmgr_pvlan_group_set(g + 1, name, &m.b);
            }
            cpu_port_vlans_refresh();  // only VLAN 1 is left in the chip
            return true;
        });
}

// ---------------------------------------------------------------- "l2", "macguard"

namespace {
constexpr int L2_ENTRIES = 8;
// Six bytes of MAC, then one each for the port, a zero, the trunk group, VID high bits with rtag,
// VID low bits and flags.
constexpr int L2_ENTRY = 12;

void l2_entry_write(item_image& im, const bcmx_l2_addr_t& e) {
    im.bytes(e.mac, 6);
    im.u8(uint8_t(int8_t(e.lport)));
    im.u8(0);
    im.u8(uint8_t(e.tgid));
    // Packs the top four VID bits above the four rtag bits. VID 0x123 with rtag 5 gives 0x15 here
    // and 0x23 in the next byte.
    im.u8(uint8_t(((e.vid >> 8) & 0xf) << 4 | (e.rtag & 0xf)));
    im.u8(uint8_t(e.vid));
    im.u8(uint8_t(e.flags));
}

bcmx_l2_addr_t l2_entry_read(item_image& im) {
    bcmx_l2_addr_t e{};
    im.get_bytes(e.mac, 6);
    // Read as a signed byte, so a negative port survives: -1 is stored as 0xff and comes back as
    // -1.
    e.lport = int8_t(im.get_u8());
    // Steps over the zero byte; without it the later fields would shift by one.
    im.get_u8();
    e.tgid = im.get_u8();
    uint8_t b9 = im.get_u8();
    // The high bits were fetched into b9 first, so the only read in this expression is the low
    // byte: 0x15 and 0x23 give 0x123.
    e.vid = uint16_t((b9 >> 4) << 8 | im.get_u8());
    e.rtag = b9 & 0xf;
    e.flags = im.get_u8();
    return e;
}

// Address records as the managers take them: the CPU port's entries go to
// the CPU at the highest class of service; every entry is static.
void l2_entry_finish(bcmx_l2_addr_t* e) {
    // For the CPU port the stored flags are replaced, not extended; the static bit is then added
    // for this case too.
    if (e->lport == BCMX_LPORT_CPU) {
        e->flags = BCM_L2_CPU_COS;
        e->cos_dst = 7;
    }
    e->flags |= BCM_L2_STATIC;
}
}  // namespace

// Eight slots of 12 bytes and a count byte at offset 96, 97 bytes in all.
int l2_serializer(int op, const serialize_access* a) {
    return sized_item(
        op, a, 4, L2_ENTRIES * L2_ENTRY + 1,
        [](item_image& im) {
            int count = 0;
            for (int i = 0; i < L2_ENTRIES; ++i) {
                bcmx_l2_addr_t e{};
                // Slots that give no entry are skipped, so the stored entries are packed at the
                // front and the loader needs just the count.
                if (fdbmgr_static_get(i, &e) == 1) {
                    l2_entry_write(im, e);
                    ++count;
                }
            }
            // Fills the unused slots so that the count lands at offset 96 however many entries
            // there are.
            im.zeros(L2_ENTRIES * L2_ENTRY - im.pos());
            im.u8(uint8_t(count));
        },
        [](item_image& im) {
            item_image tail = im;
            tail.skip(L2_ENTRIES * L2_ENTRY);
            uint8_t count = tail.get_u8();
            // Tested before the old entries are deleted; a count above eight would also run past
            // the slots.
            if (count > L2_ENTRIES) return false;
            // Deletes the entry at index 0 over and over. The count taken at the start bounds the
            // loop, and a failing get ends it early.
            for (int n = fdbmgr_static_count_get(); n > 0; --n) {
                bcmx_l2_addr_t e{};
                if (fdbmgr_static_get(0, &e) != 1) break;
                fdbmgr_static_delete(&e);
            }
            for (int i = 0; i < count; ++i) {
                bcmx_l2_addr_t e = l2_entry_read(im);
                l2_entry_finish(&e);
                // An address that appears twice in the image is added once.
                if (fdbmgr_static_exists(&e) != 1) fdbmgr_static_add(&e);
            }
            return true;
        });
}

namespace {
constexpr int MACGUARD_ENTRY = 9;
}  // namespace

// The image holds N() port characters, the address limit, the enable byte, the entry count and
// 9-byte entries. The 579 is 3 + 64 * 9, so there is room for 64 entries.
int macguard_serializer(int op, const serialize_access* a) {
    return sized_item(
        op, a, 3, N() + 579,
        [](item_image& im) {
            char table[SECMAC_PORT_TABLE];
            vyx_secmacmgr_port_table_get(table);
            // Ports beyond the manager's table are stored as '0', which keeps the header at N()
            // characters on any board.
            for (int u = 1; u <= N(); ++u) im.u8(u <= SECMAC_PORT_TABLE && table[u - 1] == '1' ? '1' : '0');
            im.u8(uint8_t(vyx_secmacmgr_l2addr_maxnum_get()));
            im.u8(uint8_t(vyx_secmacmgr_enable_get()));
            // Holds the place of the count, which is patched after the loop has found how many
            // entries exist.
            item_image count_at = im;
            im.u8(0);
            int count = 0;
            for (int i = 0; i < SECMAC_ENTRIES_MAX; ++i) {
                bcmx_l2_addr_t e{};
                // Goes on past an empty index, so gaps in the table do not hide later entries.
                if (vyx_secmacmgr_l2addr_get(i, &e) != 1) continue;
                im.bytes(e.mac, 6);
                im.u16(e.vid);
                im.u8(uint8_t(int8_t(e.lport)));
                ++count;
            }
            count_at.u8(uint8_t(count));
        },
        [](item_image& im) {
            std::vector<uint8_t> modes(static_cast<size_t>(N()));
            im.get_bytes(modes.data(), N());
            // The declarators are evaluated from left to right, so the three bytes are read in
            // stored order.
            uint8_t max = im.get_u8(), enable = im.get_u8(), count = im.get_u8();
            // Rejects the image while the live table is still whole.
            if (count > SECMAC_ENTRIES_MAX) return false;
            for (int n = vyx_secmacmgr_l2addr_count_get(); n > 0; --n) {
                bcmx_l2_addr_t e{};
                if (vyx_secmacmgr_l2addr_get(0, &e) != 1) break;
                vyx_secmacmgr_l2addr_delete(&e);
            }
            vyx_secmacmgr_enable_set(enable);
            vyx_secmacmgr_l2addr_maxnum_set(max);
            char table[SECMAC_PORT_TABLE];
            // Ports past N() keep the '0' set here.
            std::memset(table, '0', sizeof table);
            for (int u = 1; u <= N() && u <= SECMAC_PORT_TABLE; ++u) table[u - 1] = modes[size_t(u - 1)] == '1' ? '1' : '0';
            vyx_secmacmgr_port_table_set(table);
            // The table alone is not enough: the mode is also set port by port. This loop covers
            // all N() ports, including those the table has no place for.
            for (int u = 1; u <= N(); ++u)
                vyx_secmacmgr_port_mode_set(lport_of(u), modes[size_t(u - 1)] == '1' ? SECMAC_PORT_GUARD : SECMAC_PORT_RELEASE);
            for (int i = 0; i < count; ++i) {
                bcmx_l2_addr_t e{};
                im.get_bytes(e.mac, 6);
                e.vid = im.get_u16();
                e.lport = int8_t(im.get_u8());
                // Only MAC, VID and port are stored, so the flags and the CPU port's class of
                // service are rebuilt here.
                l2_entry_finish(&e);
                if (vyx_secmacmgr_l2addr_exists(&e) != 1) vyx_secmacmgr_l2addr_add(&e);
            }
            return true;
        });
}

// ---------------------------------------------------------------- "mirror"

int mirror_serializer(int op, const serialize_access* a) {
    // A mode byte, a destination byte and two bits per port, rounded up. With 26 ports that is (52
    // + 7) / 8 + 2 = 9.
    int size = (2 * N() + 7) / 8 + 2;
    return sized_item(
        op, a, 1, size,
        [size](item_image& im) {
            int mode = 0;
            bcmx_mirror_mode_get(&mode);
            im.u8(uint8_t(mode));
            std::vector<uint8_t> bits(size_t(size - 2), 0);
            int dest = -1;
            for (int u = 1; u <= N(); ++u) {
                bcmx_lport_t d = -1;
                uint32_t flags = 0;
                bcmx_mirror_port_get(lport_of(u), &d, &flags);
                int i = u - 1;
                // Four ports share a byte, lowest port in the lowest bits. User port 6 has i = 5,
                // so it uses byte 1 shifted by 2: flag 2 sets 0x04 and flag 4 sets 0x08.
                if (flags & 2) bits[size_t(i / 4)] |= uint8_t(1u << (2 * (i % 4)));
                if (flags & 4) bits[size_t(i / 4)] |= uint8_t(2u << (2 * (i % 4)));
                // The image has one destination for all ports. The last mirrored port decides it,
                // and it stays -1 when no port is mirrored.
                if (flags & 6) dest = d;
            }
            im.u8(uint8_t(int8_t(dest)));
            im.bytes(bits.data(), size - 2);
        },
        [size](item_image& im) {
            uint8_t mode = im.get_u8();
            bcmx_lport_t dest = int8_t(im.get_u8());
            std::vector<uint8_t> bits(size_t(size - 2));
            im.get_bytes(bits.data(), size - 2);
            // The init comes before the mode and the ports, so that a reset cannot undo what is
            // set below.
            bcmx_mirror_init();
            bcmx_mirror_mode_set(mode);
            for (int u = 1; u <= N(); ++u) {
                int i = u - 1;
                uint8_t two = (bits[size_t(i / 4)] >> (2 * (i % 4))) & 3;
                uint32_t flags = ((two & 1) ? 2u : 0u) | ((two & 2) ? 4u : 0u);
                // Ports without mirroring are set too, with flags 0.
                bcmx_mirror_port_set(lport_of(u), dest, flags);
            }
            return true;
        });
}

// ---------------------------------------------------------------- "rate"

namespace {

// Visits the pairs of the item in their order; each visitor answers whether
// its getter succeeds now, and reads or writes the pair.
struct rate_pair {
    virtual ~rate_pair() = default;
    virtual bool pair(int (*get)(bcmx_lport_t, uint32_t*, uint32_t*),
                      int (*set)(bcmx_lport_t, uint32_t, uint32_t), bcmx_lport_t lp) = 0;
    // The single storm mode byte that sits between the port pairs and the CPU pairs.
    virtual void storm() = 0;
};

// Adapts the switch-wide getter to the signature rate_pair expects; the port is ignored.
int rate_global_get(bcmx_lport_t, uint32_t* a, uint32_t* b) {
    int x = 0, y = 0;
    int rv = bcmx_rate_get(&x, &y);
    *a = uint32_t(x);
    *b = uint32_t(y);
    return rv;
}
int rate_global_set(bcmx_lport_t, uint32_t a, uint32_t b) { return bcmx_rate_set(int(a), int(b)); }
// The storm getters take int pointers and the port last. Each use of the macro makes a get and set
// pair with the common signature, so rate_walk can treat them like the others.
#define RATE_LIMIT_PAIR(kind)                                                            \
    int rate_##kind##_get(bcmx_lport_t lp, uint32_t* a, uint32_t* b) {                  \
        int x = 0, y = 0;                                                                \
        int rv = bcmx_rate_##kind##_get(&x, &y, lp);                                     \
        *a = uint32_t(x);                                                                \
        *b = uint32_t(y);                                                                \
        return rv;                                                                       \
    }                                                                                    \
    int rate_##kind##_set(bcmx_lport_t lp, uint32_t a, uint32_t b) { return bcmx_rate_##kind##_set(int(a), int(b), lp); }
RATE_LIMIT_PAIR(bcast)
RATE_LIMIT_PAIR(mcast)
RATE_LIMIT_PAIR(dlfbc)
#undef RATE_LIMIT_PAIR

void rate_walk(rate_pair& v) {
    // This walk is the one definition of the item's layout; counting, writing and reading all run
    // it, so a pair added here reaches all three. With 26 ports and no failing getter the size is
    // 8 + 26 * 40 + 1 + 24 = 1073 bytes.
    v.pair(rate_global_get, rate_global_set, 0);
    for (int u = 1; u <= N(); ++u) {
        bcmx_lport_t lp = lport_of(u);
        v.pair(bcmx_port_rate_ingress_get, bcmx_port_rate_ingress_set, lp);
        v.pair(bcmx_port_rate_egress_get, bcmx_port_rate_egress_set, lp);
        v.pair(rate_bcast_get, rate_bcast_set, lp);
        v.pair(rate_mcast_get, rate_mcast_set, lp);
        v.pair(rate_dlfbc_get, rate_dlfbc_set, lp);
    }
    v.storm();
    // The CPU port is not among the user ports, so it is looked up apart. It has the three storm
    // pairs but no ingress or egress rate.
    bcmx_lport_t cpu = -1;
    bcmx_unit_cpu_lport_get(0, &cpu);
    v.pair(rate_bcast_get, rate_bcast_set, cpu);
    v.pair(rate_mcast_get, rate_mcast_set, cpu);
    v.pair(rate_dlfbc_get, rate_dlfbc_set, cpu);
}

struct rate_counter : rate_pair {
    int size = 0;
    bool pair(int (*get)(bcmx_lport_t, uint32_t*, uint32_t*), int (*)(bcmx_lport_t, uint32_t, uint32_t),
              bcmx_lport_t lp) override {
        uint32_t x, y;
        // A pair whose getter fails takes no space. The writer and the reader ask the same
        // question, so the three agree only while the getters keep giving the same answers.
        if (get(lp, &x, &y) != 0) return false;
        size += 8;
        return true;
    }
    void storm() override { size += 1; }
};

struct rate_writer : rate_pair {
    item_image& im;
    explicit rate_writer(item_image& i) : im(i) {}
    bool pair(int (*get)(bcmx_lport_t, uint32_t*, uint32_t*), int (*)(bcmx_lport_t, uint32_t, uint32_t),
              bcmx_lport_t lp) override {
        uint32_t x = 0, y = 0;
        if (get(lp, &x, &y) != 0) return false;
        im.u32(x);
        im.u32(y);
        return true;
    }
    void storm() override {
        int mode = 0;
        storm_mode_get(&mode);
        im.u8(uint8_t(mode));
    }
};

struct rate_reader : rate_pair {
    item_image& im;
    explicit rate_reader(item_image& i) : im(i) {}
    bool pair(int (*get)(bcmx_lport_t, uint32_t*, uint32_t*), int (*set)(bcmx_lport_t, uint32_t, uint32_t),
              bcmx_lport_t lp) override {
        uint32_t x, y;
        // The values fetched are thrown away; the call only tells whether the image holds this
        // pair. Reading a pair the writer skipped would shift all later ones.
        if (get(lp, &x, &y) != 0) return false;
        x = im.get_u32();
        y = im.get_u32();
        set(lp, x, y);
        return true;
    }
    void storm() override { storm_mode_set(im.get_u8()); }
};

// The length depends on what the chip supports now, so it is counted afresh for each call.
int rate_size() {
    rate_counter c;
    rate_walk(c);
    return c.size;
}

}  // namespace

int rate_serializer(int op, const serialize_access* a) {
    // Answered first because the size argument below would otherwise walk all the rate getters
    // just to report a version.
    if (op == SERIALIZE_OP_VERSION) return SERIALIZE_VERSION(2);
    return sized_item(
        op, a, 2, rate_size(),
        [](item_image& im) {
            rate_writer w(im);
            rate_walk(w);
        },
        [](item_image& im) {
            rate_reader r(im);
            rate_walk(r);
            return im.ok();
        });
}

// ---------------------------------------------------------------- "qos"

namespace {
// 884 bytes up to and including the entry count, then 128 entries of 12 bytes: 884 + 1536 = 2420.
constexpr int QOS_SIZE = 2420;
constexpr int QOS_PORT_SLOTS = 127;
constexpr int QOS_IP_ENTRIES = 128;
}  // namespace

// All fields are 32-bit words: mode, queue count and delay, eight queue mappings, eight weights,
// the QoS mode, a zero word, 127 port priorities, 64 DSCP and 8 TOS priorities, then the IP
// entries behind their count.
int qos_serializer(int op, const serialize_access* a) {
    return sized_item(
        op, a, 3, QOS_SIZE,
        [](item_image& im) {
            int mode = 0, numq = 0, delay = 0, weights[8] = {};
            bcmx_cosq_sched_get(&mode, weights, &delay);
            bcmx_cosq_config_get(&numq);
            im.u32(uint32_t(mode));
            im.u32(uint32_t(numq));
            im.u32(uint32_t(delay));
            for (int p = 0; p < 8; ++p) {
                int q = 0;
                bcmx_cosq_mapping_get(p, &q);
                im.u32(uint32_t(q));
            }
            for (int w : weights) im.u32(uint32_t(w));
            int qmode = 0;
            qosmgr_mode_get(&qmode);
            im.u32(uint32_t(qmode));
            im.u32(0);
            for (int s = 0; s < QOS_PORT_SLOTS; ++s) {
                int prio = 0;
                // Slots past the last port are written as zero, so the tables behind them keep
                // their offsets on any board.
                if (s < N()) qosmgr_port_priority_get_by_index(s, &prio);
                im.u32(uint32_t(prio));
            }
            for (int d = 0; d < 64; ++d) {
                int prio = 0;
                qosmgr_dscp_base_get_by_index(d, &prio);
                im.u32(uint32_t(prio));
            }
            for (int t = 0; t < 8; ++t) {
                int prio = 0;
                qosmgr_tos_base_get_by_index(t, &prio);
                im.u32(uint32_t(prio));
            }
            int count = qosmgr_ip_base_cnt_get();
            // Clamped at both ends, as the entries have to fit the 128 places and the stored count
            // is unsigned.
            if (count < 0) count = 0;
            if (count > QOS_IP_ENTRIES) count = QOS_IP_ENTRIES;
            im.u32(uint32_t(count));
            for (int i = 0; i < count; ++i) {
                uint32_t addr = 0, mask = 0;
                int prio = 0;
                qosmgr_ip_base_get_by_index(i, &addr, &mask, &prio);
                im.u32(addr);
                im.u32(mask);
                im.u32(uint32_t(prio));
            }
        },
        [](item_image& im) {
            item_image count_at = im;
            // The words before the count: 3 + 8 + 8 + 2 + 127 + 64 + 8 = 220, times 4 is 880. A
            // change to the fields before it must change this number.
            count_at.skip(880);
            uint32_t count = count_at.get_u32();
            if (count > QOS_IP_ENTRIES) return false;
            // Empties the table from index 0; a live count outside 1 to 128 deletes nothing.
            for (int n = qosmgr_ip_base_cnt_get(); n > 0 && n <= QOS_IP_ENTRIES; --n) qosmgr_ip_base_delete_by_index(0);
            // The declarators run from left to right, which gives mode, queue count and delay in
            // stored order.
            int mode = int(im.get_u32()), numq = int(im.get_u32()), delay = int(im.get_u32());
            int map[8], weights[8];
            for (int& q : map) q = int(im.get_u32());
            for (int& w : weights) w = int(im.get_u32());
            int qmode = int(im.get_u32());
            im.get_u32();
            // The queue count goes in before the mapping and the weights that refer to the queues.
            bcmx_cosq_config_set(numq);
            for (int p = 0; p < 8; ++p) bcmx_cosq_mapping_set(p, map[p]);
            bcmx_cosq_sched_set(mode, weights, delay);
            qosmgr_mode_set(qmode);
            for (int s = 0; s < QOS_PORT_SLOTS; ++s) {
                int prio = int(im.get_u32());
                // The word is read for all 127 slots but applied only to existing ports, so the
                // position stays right for the DSCP table.
                if (s < N()) qos_port_mod_priority_by_index(s, prio);
            }
            for (int d = 0; d < 64; ++d) qosmgr_dscp_base_set_by_index(d, int(im.get_u32()));
            for (int t = 0; t < 8; ++t) qosmgr_tos_base_set_by_index(t, int(im.get_u32()));
            // Steps over the count, which was already read through count_at.
            im.get_u32();
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t addr = im.get_u32(), mask = im.get_u32();
                int prio = int(im.get_u32());
                qosmgr_ip_base_add(addr, mask, prio);
            }
            return true;
        });
}

int aging_serializer(int op, const serialize_access* a) {
    return sized_item(
        op, a, 1, 4,
        [](item_image& im) {
            int age = 0;
            // A failed read is saved as 0 and not as whatever the call left behind.
            if (bcmx_l2_age_timer_get(&age) != 0) age = 0;
            im.u32(uint32_t(age));
        },
        [](item_image& im) {
            bcmx_l2_age_timer_set(int(im.get_u32()));
            return true;
        });
}

// ---------------------------------------------------------------- "mcast"

namespace {
constexpr int MCAST_SLOTS = 128;
}

// A 16-bit zero, then 128 slots of name, 16-bit VID, MAC and nb bitmap bytes. A slot is nb + 16
// bytes, which leaves 8 for the name; 26 ports give 128 * 20 + 2 = 2562.
int mcast_serializer(int op, const serialize_access* a) {
    int nb = bmp_bytes();
    return sized_item(
        op, a, 2, MCAST_SLOTS * (nb + 16) + 2,
        [nb](item_image& im) {
            im.u16(0);
            for (int i = 0; i < MCAST_SLOTS; ++i) {
                mcastmgr_addr_t rec{};
                // An empty slot is written as zeros in its own place, and the loader knows it by
                // VID 0.
                if (mcastmgr_get_by_index(i, &rec) != 0 || rec.vid == 0) {
                    upbmp_free(&rec.ports);
                    im.zeros(nb + 16);
                    continue;
                }
                im.bytes(rec.name, MCASTMGR_NAME_SIZE);
                im.u16(uint16_t(rec.vid));
                im.bytes(rec.mac, 6);
                for (int k = 0; k < nb; ++k) im.u8(k < int(rec.ports.size) ? rec.ports.bits[k] : 0);
                // The getter fills rec.ports, so it is released on this path as well as on the
                // empty one above.
                upbmp_free(&rec.ports);
            }
        },
        [nb](item_image& im) {
            im.get_u16();
            mcastmgr_delete_all();
            for (int i = 0; i < MCAST_SLOTS; ++i) {
                mcastmgr_addr_t rec{};
                im.get_text(rec.name, MCASTMGR_NAME_SIZE);
                rec.vid = im.get_u16();
                im.get_bytes(rec.mac, 6);
                std::vector<uint8_t> bytes(static_cast<size_t>(nb));
                im.get_bytes(bytes.data(), nb);
                // Tested after the whole slot has been read, so skipping it still leaves the
                // position at the next slot.
                if (rec.vid == 0) continue;
                held_upbmp m(N());
                bytes_to_upbmp(bytes.data(), nb, &m.b);
                // Borrows the bits of m, so this side has no upbmp_free of rec.ports.
                rec.ports = m.b;
                mcastmgr_addr_add(&rec);
            }
            return true;
        });
}

// ---------------------------------------------------------------- "lockport"

namespace {
constexpr int LOCKPORT_PORTS = 24;
constexpr int LOCKPORT_MACS = 24;
// Mode, count and limit, then 24 places of a MAC and a port byte: 171 bytes. Twenty-four ports
// make 4104, the item's full size.
constexpr int LOCKPORT_RECORD = 3 + 7 * LOCKPORT_MACS;
constexpr int LOCKPORT_SIZE = 4104;
}  // namespace

int lockport_serializer(int op, const serialize_access* a) {
    return sized_item(
        op, a, 0, LOCKPORT_SIZE,
        [](item_image& im) {
            // Static entries come from each port's list in the port-lock table.
            for (int u = 1; u <= LOCKPORT_PORTS; ++u) {
                bcmx_lport_t lp = lport_of(u);
                int mode = 0, limit = 0;
                lockport_mode_get(lp, &mode, &limit);
                im.u8(uint8_t(mode));
                item_image count_at = im;
                im.u8(0);
                im.u8(uint8_t(limit));
                int n = 0;
                int port = 0;
                uint8_t mac[6];
                // Asks for index 0, 1, 2 and so on until the port's list ends or 24 entries are
                // written; further entries are not stored.
                while (n < LOCKPORT_MACS && lockport_static_get(n, lp, &port, mac) == 1) {
                    im.bytes(mac, 6);
                    im.u8(uint8_t(port));
                    ++n;
                }
                im.zeros(7 * (LOCKPORT_MACS - n));
                count_at.u8(uint8_t(n));
            }
        },
        [](item_image& im) {
            for (int u = 1; u <= LOCKPORT_PORTS; ++u) bcmx_auth_mac_delete_all(lport_of(u));
            // Frees the software lists and resets the modes after the chip's entries are gone, so
            // both sides start empty. It leaves the total alone, which is why that is set at the
            // end.
            lockport_init();
            int total = 0;
            for (int u = 1; u <= LOCKPORT_PORTS; ++u) {
                uint8_t mode = im.get_u8(), count = im.get_u8(), limit = im.get_u8();
                if (count > LOCKPORT_MACS) return false;
                lockport_mode_set(lport_of(u), mode, limit);
                for (int i = 0; i < LOCKPORT_MACS; ++i) {
                    uint8_t mac[6];
                    im.get_bytes(mac, 6);
                    bcmx_lport_t elp = im.get_u8();
                    // The unused places are read and dropped, which keeps the next port's header
                    // aligned.
                    if (i >= count) continue;
                    // Counts an entry only when both the chip and the list took it; a duplicate
                    // MAC on a port fails in the list and is not counted.
                    if (bcmx_auth_mac_add(elp, mac) == 0 && lockport_maclist_add(elp, mac) == 0) ++total;
                }
            }
            // lockport_maclist_add does not touch the total, and lookups over all ports are
            // bounded by it, so it must be set here.
            lockport_static_count_set(total);
            return true;
        });
}

// Stores nothing: loading the defaults clears the counters of the user ports that map to a logical
// port, and other operations return 0.
int stat_serializer(int op, const serialize_access*) {
    if (op == SERIALIZE_OP_VERSION) return SERIALIZE_VERSION(1);
    if (op == SERIALIZE_OP_LOAD_DEFAULTS) {
        for (int u = 1; u <= board_info.uport_count; ++u) {
            bcmx_lport_t lp;
            if (uport_to_ulpm(u, &lp) == 0) bcmx_stat_clear(lp);
        }
    }
    return 0;
}

