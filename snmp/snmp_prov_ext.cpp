// The (1,6) provider's handlers of the EtherLike, MAU, link-aggregation,
// entity, RMON2 probe, RADIUS and 802.1X modules, with the MAU type table,
// the entity record and the probe configuration record they keep (RAM only).
#include <arpa/inet.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "board/board_init.h"
#include "core/board_info.h"
#include "core/sal_dpc.h"
#include "core/settings.h"
#include "core/settings_media.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/portconf.h"
#include "managers/portmgr.h"
#include "managers/trunkmgr.h"
#include "managers/uport_map.h"
#include "protocols/dot1x/dot1x.h"
#include "protocols/lacp/lacp.h"
#include "snmp/snmp_prov.h"
#include "snmp/snmp_prov_internal.h"
#include "switchapi/link.h"

namespace {

// Answers the per-port and device items of seven modules by reading or setting the port, trunk,
// LACP and 802.1X layers, and from three records held in memory. Each request function gets a
// block from the server in snmp_prov.cpp, branches on the item code and writes its answer over the
// input in that block. The init functions fill the MAU, entity and probe records, and
// snmpprov_mib2_init calls them before it registers the server. Per-port items carry a user port
// counted from 1, while the tables and several of the layers below count from 0, hence the index -
// 1 in many places.
void zero(snmpprov_request* r) {
    r->value = 0;
    r->octets[0] = 0;
}
// Turns the user port in the index into a logical port. On failure the answer is already zeroed,
// so a caller only has to return its result.
bool lport_of(snmpprov_request* r, bcmx_lport_t* lport) {
    if (uport_to_ulpm(r->index, lport) == 0) return true;
    zero(r);
    return false;
}
// Shared path of the counter items: type is the number of the port statistic to read. An unknown
// port and a failed read both answer 0 with a failure result.
unsigned counter(snmpprov_request* r, int type) {
    bcmx_lport_t lp = 0;
    uint32_t c = 0;
    if (!lport_of(r, &lp) || bcmx_stat_get32(lp, bcm_stat_val_t(type), &c) != 0) {
        zero(r);
        return 1;
    }
    r->value = int32_t(c);
    return 0;
}
void text_out(snmpprov_request* r, const char* text) {
    const size_t n = strnlen(text, SNMPPROV_OCTETS - 1);
    std::memcpy(r->octets, text, n);
    r->octets[n] = 0;
    r->value = int32_t(n);
}
// The octets as text, bounded by the smaller of the block and the field.
size_t text_len(const snmpprov_request* r, size_t field) {
    // The result is at most the smaller size less one, so the caller can write a terminator at
    // that index: a 64-byte field takes up to 63 characters.
    return strnlen(reinterpret_cast<const char*>(r->octets), std::min(field, size_t(SNMPPROV_OCTETS)) - 1);
}

// ---------------------------------------------------------------- EtherLike

int pause_mode(bcmx_lport_t lp, bool* ok) {
    int tx = 0, rx = 0;
    *ok = bcmx_port_pause_get(lp, &tx, &rx) == 0;
    // 1 is no pause, 2 transmit only, 3 receive only and 4 both. A failed read also gives 1, so ok
    // has to be checked before the mode is used.
    return tx && rx ? 4 : rx ? 3 : tx ? 2 : 1;
}

}  // namespace

unsigned snmpprov_dot3_request(snmpprov_request* r) {
    if (r->item == 34 || r->item == 52) {
        r->value = r->index;
        return 0;
    }
    // Items 35 to 44 map onto the statistics by adding 5: item 35 reads type 40 and item 44 reads
    // type 49.
    if (r->item >= 35 && r->item <= 44) return counter(r, int(r->item) + 5);  // types 40-49
    bcmx_lport_t lp = 0;
    switch (r->item) {
        case 45: return counter(r, 50);
        case 46: return counter(r, 51);
        case 47: return counter(r, 52);
        case 48: {
            static constexpr uint32_t chipset[] = {1, 3, 6, 1, 4, 1, 4413, 0};
            std::memcpy(r->oid, chipset, sizeof chipset);
            // The length is in bytes, not in sub-identifiers: 8 entries of 4 bytes give 32.
            r->value = int32_t(sizeof chipset);
            return 0;
        }
        case 49: {
            int duplex = 0;
            // Full duplex answers 3 and half duplex 2. An unknown port or a failed read answers 1
            // as a normal result, overwriting the zero that lport_of left.
            r->value = lport_of(r, &lp) && bcmx_port_duplex_get(lp, &duplex) == 0 ? (duplex ? 3 : 2) : 1;
            return 0;
        }
        case 50: {
            int speed = 0;
            if (!lport_of(r, &lp) || bcmx_port_speed_get(lp, &speed) != 0) {
                zero(r);
                return 1;
            }
            r->value = speed >= 1000 ? 1 : 2;
            return 0;
        }
        case 51: {
            int rate = 0, f1 = 0, f2 = 0, f3 = 0;
            if (!lport_of(r, &lp)) return 1;
            bcmx_rate_dlfbc_get(&rate, &f1, lp);
            bcmx_rate_bcast_get(&rate, &f2, lp);
            if (bcmx_rate_mcast_get(&rate, &f3, lp) != 0) {
                r->value = 3;
                return 0;
            }
            // Any one of the three rate flags being set is enough to answer 2.
            r->value = (f1 | f2 | f3) == 0 ? 1 : 2;
            return 0;
        }
        case 53: r->value = 1; return 0;
        // The same statistic as item 37, since 37 + 5 = 42.
        case 54: return counter(r, 42);
        case 56: r->value = 0; return 0;
        case 57: return counter(r, 53);
        case 58:
        case 59: {
            if (!lport_of(r, &lp)) return 1;
            // Only item 58 can be written; a set on item 59 runs on into the read below.
            if (r->op == SNMPPROV_SET && r->item == 58) {
                const int mode = r->value;
                portconf_flowctrl_set(r->index - 1, mode == 1 ? 0 : 1);
                // The inverse of pause_mode: mode 2 gives transmit only, 3 receive only, 4 both,
                // and any other value neither.
                const int tx = mode == 2 || mode == 4, rx = mode == 3 || mode == 4;
                if (bcmx_port_pause_set(lp, tx, rx) != 0) {
                    zero(r);
                    return 1;
                }
                return settings_save_item("portconf") == 1 ? 0 : 1;
            }
            bool ok = false;
            r->value = pause_mode(lp, &ok);
            if (!ok) {
                zero(r);
                return 1;
            }
            return 0;
        }
        case 60: return counter(r, 54);
        case 61: return counter(r, 55);
        default: return 1;  // item 55 and codes outside the module's range
    }
}

// ---------------------------------------------------------------- MAU

namespace {

// Size of the two per-port MAU tables; mau_index_ok guards every access by port position.
constexpr int MAU_PORTS = 48;
constexpr uint32_t MAU_ARC[] = {1, 3, 6, 1, 2, 1, 26, 4};
struct mau_entry {
    uint32_t supported[2];  // bit n - 1 for type n
    // MAU_ARC in the first eight entries and the type number in the ninth, which is 9 * 4 = 36
    // bytes as an answer.
    uint32_t default_type[9];
};
mau_entry g_mau[MAU_PORTS];

struct mau_mode {
    int type, speed, duplex;
};
// Speed and duplex to force for each type. Several types share a mode, so the table is searched by
// type and can't be turned round.
constexpr mau_mode kMauModes[] = {{10, 10, 0}, {11, 10, 1}, {15, 100, 0}, {16, 100, 1},
                                  {21, 1000, 0}, {22, 1000, 1}, {29, 1000, 0}, {30, 1000, 1}};

bool mau_index_ok(int p) { return p >= 0 && p < MAU_PORTS; }
// Type 1 is bit 0 of the first word, type 32 its bit 31, and type 33 bit 0 of the second word.
void mau_support(mau_entry& m, int type) { m.supported[(type - 1) / 32] |= 1u << ((type - 1) % 32); }

void mau_fail(snmpprov_request* r) {
    zero(r);
    r->status = 1;
    for (int i = 0; i < 5; ++i) r->oid[i] = 0;
}

// A port without link answers from its last cable diagnosis while that is
// younger than this (kernel ticks): a diagnosis takes tens of milliseconds
// and stops link scanning of the port, so a manager polling the column or
// walking the tree must not keep the cable under test.
constexpr uint64_t MEDIA_HOLD_TICKS = 30 * 1000000 / SAL_USECS_PER_TICK;
struct media_result {
    // False until the first diagnosis, so that a zero tick is not taken for a recent result.
    bool taken;
    int value;
    uint64_t tick;  // when the diagnosis ended
};
media_result g_media[MAU_PORTS];  // under g_cable_diag_busy

// One cable diagnosis at a time; link scanning of the port is restored on
// every path out.
std::atomic_flag g_cable_diag_busy = ATOMIC_FLAG_INIT;
int media_available(int p, bcmx_lport_t lp) {
    int up = 0;
    // A port with link is never diagnosed; it answers 3 at once.
    if (bcmx_port_link_status_get(lp, &up) == 0 && up) return 3;
    // While another diagnosis runs, the answer is 4 without waiting and without touching the
    // stored results.
    if (g_cable_diag_busy.test_and_set()) return 4;
    media_result& last = g_media[p];
    // The subtraction is unsigned, so the age stays right even if the tick counter wraps.
    if (!last.taken || cyg_current_time() - last.tick >= MEDIA_HOLD_TICKS) {
        int unit = 0;
        bcm_port_t port = 0;
        // 4 stands unless the diagnosis succeeds with state 5 or 0. It is stored like any other
        // result, so a failed attempt also holds off the next one.
        int result = 4;
        if (bcmx_lport_to_unit_port(lp, &unit, &port) == 0) {
            bcm_linkscan_mode_set(unit, port, 0);
            phy_cable_diag_t diag{};
            if (bcmx_port_cable_diag(lp, &diag) == 0) result = diag.state == 5 ? 2 : diag.state == 0 ? 3 : 4;
            bcm_linkscan_mode_set(unit, port, 1);
        }
        // The time is read after the diagnosis, so the hold starts at its end and the test's own
        // duration does not shorten it.
        last = media_result{true, result, cyg_current_time()};
    }
    const int result = last.value;
    g_cable_diag_busy.clear();
    return result;
}

}  // namespace

void snmpprov_mau_init() {
    for (media_result& r : g_media) r = media_result{};
    for (mau_entry& m : g_mau) {
        m = mau_entry{};
        for (int t : {10, 11, 15, 16, 21, 22}) mau_support(m, t);
        std::memcpy(m.default_type, MAU_ARC, sizeof MAU_ARC);
        // Until a set changes it, every port's default is type 16, which kMauModes lists as 100
        // and full duplex.
        m.default_type[8] = 16;
    }
    // The gigabit ports (the last two) run 1000BASE-T on their copper side.
    for (int p = board_info.uport_count - 2; p < board_info.uport_count; ++p)
        if (mau_index_ok(p))
            for (int t : {29, 30}) mau_support(g_mau[p], t);
}

int snmpprov_mau_type_supported(int p, int type) {
    // The range matches the two 32-bit words, and refusing type 0 keeps the shift below from going
    // negative.
    if (!mau_index_ok(p) || type < 1 || type > 64) return 0;
    return (g_mau[p].supported[(type - 1) / 32] >> ((type - 1) % 32)) & 1;
}

int snmpprov_mau_type_check(int p, const uint32_t* id, int count) {
    // The count is in sub-identifiers. The first eight have to match MAU_ARC before the ninth is
    // taken as a type.
    if (count != 9 || std::memcmp(id, MAU_ARC, sizeof MAU_ARC) != 0) return -1;
    return snmpprov_mau_type_supported(p, int(id[8])) ? 0 : -1;
}

int snmpprov_mau_speed_duplex_set(bcmx_lport_t lp, int type) {
    // Speed goes first, and if it fails duplex is left alone. A type that the table doesn't list
    // changes nothing and returns 0.
    for (const mau_mode& m : kMauModes)
        if (m.type == type) {
            if (bcmx_port_speed_set(lp, m.speed) != 0) return -1;
            return bcmx_port_duplex_set(lp, m.duplex);
        }
    return 0;
}

unsigned snmpprov_mau_request(snmpprov_request* r) {
    const int p = r->index - 1;
    bcmx_lport_t lp = 0;
    if (!mau_index_ok(p) || uport_to_ulpm(r->index, &lp) != 0) {
        mau_fail(r);
        return 1;
    }
    mau_entry& m = g_mau[p];
    switch (r->item) {
        case 86: {
            int an = 0;
            // If autonegotiation is off or can't be read, the stored default type is the answer.
            if (bcmx_port_autoneg_get(lp, &an) == 0 && an) {
                // The negotiated mode, as LLDP tells the neighbour.
                int speed = 0, duplex = 0;
                if (bcmx_port_speed_get(lp, &speed) != 0 || bcmx_port_duplex_get(lp, &duplex) != 0) break;
                const int type = portmgr_mau_type(lp, speed, duplex);
                // A negotiated mode that the port's record doesn't list fails the request rather
                // than naming an unsupported type.
                if (!snmpprov_mau_type_supported(p, type)) break;
                std::memcpy(r->oid, MAU_ARC, sizeof MAU_ARC);
                r->oid[8] = uint32_t(type);
            } else {
                std::memcpy(r->oid, m.default_type, sizeof m.default_type);
            }
            r->value = 36;
            return 0;
        }
        case 87: r->value = media_available(p, lp); return 0;
        case 88: {
            int32_t sum = 0;
            // Each type t adds 2^t, and only types up to 20 count. Types 10, 11, 15 and 16 give
            // 1024 + 2048 + 32768 + 65536 = 101376.
            for (int t = 1; t <= 20; ++t)
                if (snmpprov_mau_type_supported(p, t)) sum += int32_t(1) << t;
            r->value = sum;
            return 0;
        }
        case 89:
            if (r->op == SNMPPROV_SET) {
                // The value arrives as a byte length, so 36 / 4 gives the 9 sub-identifiers the
                // check asks for.
                if (snmpprov_mau_type_check(p, r->oid, r->value / 4) != 0) break;
                std::memcpy(m.default_type, r->oid, sizeof m.default_type);
                int an = 0;
                // The new default is forced onto the port only while autonegotiation is off. While
                // it is on, the type just waits in the record until item 92 switches
                // autonegotiation off.
                if (bcmx_port_autoneg_get(lp, &an) == 0 && !an &&
                    snmpprov_mau_speed_duplex_set(lp, int(r->oid[8])) != 0)
                    break;
                return 0;
            }
            std::memcpy(r->oid, m.default_type, sizeof m.default_type);
            r->value = 36;
            return 0;
        case 90: {
            int an = 0;
            // Only the result -16 answers 2; any other, another error included, answers 1.
            r->value = bcmx_port_autoneg_get(lp, &an) == -16 ? 2 : 1;
            return 0;
        }
        case 91: {
            std::memset(r->octets, 0, 6);
            // Bit t counts from the top bit of octet 0, so type 10 is mask 0x20 of octet 1. Types
            // 10, 11 and 15 together make that octet 0x31. Type 31 is the last bit of octet 3, and
            // the two octets after it stay zero.
            for (int t = 1; t <= 31; ++t)
                if (snmpprov_mau_type_supported(p, t)) r->octets[t / 8] |= uint8_t(0x80 >> (t % 8));
            r->octets[4] = r->octets[5] = 0;
            r->value = 6;
            return 0;
        }
        case 92: {
            int an = 0;
            if (bcmx_port_autoneg_get(lp, &an) != 0) break;
            if (r->op != SNMPPROV_SET) {
                r->value = an ? 1 : 2;
                return 0;
            }
            // Only a real change touches the port: asking for the state it already has succeeds
            // without restarting anything.
            if (!an && r->value == 1) {
                if (bcmx_port_autoneg_set(lp, 1) != 0) break;
            } else if (an && r->value == 2) {
                // Without negotiation the port needs a fixed mode, so the stored default type
                // supplies its speed and duplex.
                if (bcmx_port_autoneg_set(lp, 0) != 0 ||
                    snmpprov_mau_speed_duplex_set(lp, int(m.default_type[8])) != 0)
                    break;
            }
            return 0;
        }
        case 93: {
            int32_t sum = 0;
            // The sum is built as in item 88, but over types 10 to 20 and without 12, 13, 17 and
            // 18.
            for (int t = 10; t <= 20; ++t)
                if (t != 12 && t != 13 && t != 17 && t != 18 && snmpprov_mau_type_supported(p, t))
                    sum += int32_t(1) << t;
            r->value = sum;
            return 0;
        }
        // 0x6c01 is all the bits of the kAdvert table below taken together.
        case 94: r->octets[0] = 0x6c; r->octets[1] = 0x01; r->value = 2; return 0;
        case 95: {
            static constexpr struct {
                uint32_t ability;
                uint16_t bit;
            } kAdvert[] = {{0x1, 0x4000}, {0x2, 0x2000}, {0x4, 0x0800}, {0x8, 0x0400}, {0x20, 0x0001}};
            if (r->op == SNMPPROV_SET) {
                // Octet 0 is the high half. Octets 0x6c and 0x01 give 0x6c01, which maps to the
                // abilities 0x1, 0x2, 0x4, 0x8 and 0x20, or 0x2f together. Bits the table doesn't
                // list are ignored.
                const uint16_t bits = uint16_t(r->octets[0] << 8 | r->octets[1]);
                uint32_t ability = 0;
                for (const auto& a : kAdvert)
                    if (bits & a.bit) ability |= a.ability;
                if (bcmx_port_advert_set(lp, ability) != 0) break;
                return 0;
            }
            uint32_t ability = 0;
            if (bcmx_port_advert_get(lp, &ability) != 0) break;
            uint16_t bits = 0;
            // Visits all 32 ability bits; the loop ends when the shift pushes the bit out and b
            // becomes 0.
            for (uint32_t b = 1; b; b <<= 1) {
                if (!(ability & b)) continue;
                bool known = false;
                for (const auto& a : kAdvert)
                    if (a.ability == b) bits |= a.bit, known = true;
                // Abilities without a row of their own share this one bit: ability 0x11 answers
                // 0x4000 | 0x8000 = 0xc000.
                if (!known) bits |= 0x8000;
            }
            r->octets[0] = uint8_t(bits >> 8);
            r->octets[1] = uint8_t(bits);
            r->value = 2;
            return 0;
        }
        default: return 1;
    }
    mau_fail(r);
    return 1;
}

// ---------------------------------------------------------------- link aggregation

unsigned snmpprov_lag_request(snmpprov_request* r) {
    switch (r->item) {
        case 99: r->value = board_info.max_trunk_groups; return 0;
        case 98:
            if (FE_LamGetSystemMac(r->octets) != 0) break;
            r->value = 6;
            return 0;
        case 96: {
            // One bit per user port, rounded up to whole octets: 26 ports take 4.
            const int n = board_info.uport_count, bytes = (n + 7) / 8;
            std::memset(r->octets, 0, size_t(bytes));
            upbmp members{};
            // On input the value is the group number counted from 1; further down it is
            // overwritten with the length of the list.
            const int rc = trunkmgr_trunk_members_get(r->value - 1, &members);
            if (rc == 0) {
                for (int u = 1; u <= n; ++u)
                    if (upbmp_test(&members, u)) snmpprov_portlist_set(r->octets, u - 1);
                upbmp_free(&members);
            } else if (rc != -7) {
                break;
            }
            r->value = bytes;
            return 0;
        }
        case 97: {
            const int p = r->index - 1;
            if (r->op == SNMPPROV_SET) {
                // Only bit 1 of the value counts: 2 passes 1 and 1 passes 0.
                if (FE_LamSetPortTimeout(p, (r->value >> 1) & 1, 1) != 0) break;
                return 0;
            }
            LamPortInfo info{};
            if (FE_LamGetPortInfo(p, &info) != 0) break;
            std::memset(r->octets, 0, 4);
            // The state fills the first octet of a four-octet answer; the other three are zero.
            r->octets[0] = info.actor_state;
            r->value = 4;
            return 0;
        }
        default: break;
    }
    r->status = 1;
    return 1;
}

// ---------------------------------------------------------------- entity

namespace {
constexpr size_t ENTITY_TEXT = 64;
struct entity_record {
    char descr[ENTITY_TEXT];
    int32_t contained_in, klass, parent_pos;
    char hw_rev[ENTITY_TEXT], sw_rev[ENTITY_TEXT], serial[ENTITY_TEXT];
};
// Filled by snmpprov_entity_init; only the serial text can be changed by a request.
entity_record g_entity;
}  // namespace

void snmpprov_entity_init() {
    g_entity = entity_record{};
    g_entity.contained_in = 0;
    g_entity.klass = 1;
    g_entity.parent_pos = -1;
    std::snprintf(g_entity.hw_rev, sizeof g_entity.hw_rev, "Hardware rev.");
    std::snprintf(g_entity.sw_rev, sizeof g_entity.sw_rev, "%s", SETTINGS_FIRMWARE_VERSION);
    std::snprintf(g_entity.serial, sizeof g_entity.serial, "Serial num.");
}

unsigned snmpprov_entity_request(snmpprov_request* r) {
    switch (r->item) {
        case 100: text_out(r, g_entity.descr); return 0;
        case 101: r->value = g_entity.contained_in; return 0;
        case 102: r->value = g_entity.klass; return 0;
        case 103: r->value = g_entity.parent_pos; return 0;
        case 104: text_out(r, g_entity.hw_rev); return 0;
        case 105: text_out(r, g_entity.sw_rev); return 0;
        case 106:
            if (r->op == SNMPPROV_SET) {
                // Longer text is cut to 63 characters, which leaves the last byte for the
                // terminator.
                const size_t n = text_len(r, sizeof g_entity.serial);
                std::memcpy(g_entity.serial, r->octets, n);
                g_entity.serial[n] = 0;
                return 0;
            }
            text_out(r, g_entity.serial);
            return 0;
        default: return 1;
    }
}

// ---------------------------------------------------------------- RMON2 probe

namespace {
struct probe_record {
    char file[128];
    char server[16];
    uint8_t reset_control, download_action, download_status;
};
probe_record g_probe;
// Only its address is used, as the owner handed to sal_dpc_time.
int g_restart_owner;

// The restart a probeResetControl set asks for, about 1 s after the set was
// answered; a cold boot restores and saves the factory settings first.
void probe_restart(void*, void* cold, void*, void*, void*) {
    // The cold argument is a flag carried in a pointer: null means a plain restart. The save runs
    // only if the restore succeeded, so a failed restore isn't written to the store.
    if (cold && settings_factory_restore_all() == 1) settings_save_group(0xffffffff);
    std::printf("Resetting...");
    // The text has no newline, so it could still sit in the stdio buffer when the board resets.
    std::fflush(stdout);
    board_reset();
}
}  // namespace

void snmpprov_probe_init() {
    g_probe = probe_record{};
    std::snprintf(g_probe.server, sizeof g_probe.server, "0.0.0.0");
    g_probe.reset_control = 1;
    g_probe.download_action = 1;
    g_probe.download_status = 2;
}

unsigned snmpprov_rmon2_request(snmpprov_request* r) {
    const bool set = r->op == SNMPPROV_SET;
    switch (r->item) {
        case 107: text_out(r, SETTINGS_FIRMWARE_VERSION); return 0;
        case 108:
            if (!set) {
                r->value = g_probe.reset_control;
                return 0;
            }
            if (r->value < 1 || r->value > 3) return 1;
            g_probe.reset_control = uint8_t(r->value);
            // Value 1 is only stored. Values 2 and 3 also schedule the restart 1000000
            // microseconds ahead, and 3 makes the pointer argument non-null, which probe_restart
            // takes as a cold boot.
            if (r->value != 1)
                sal_dpc_time(1000000, probe_restart, &g_restart_owner, reinterpret_cast<void*>(r->value == 3),
                             nullptr, nullptr, nullptr);
            return 0;
        case 109:
        case 110: {
            char* field = r->item == 109 ? g_probe.file : g_probe.server;
            // The two fields differ in size, so the limit has to follow the choice of field: 127
            // characters for the file and 15 for the server, enough for a full dotted IPv4
            // address.
            const size_t size = r->item == 109 ? sizeof g_probe.file : sizeof g_probe.server;
            if (!set) {
                text_out(r, field);
                return 0;
            }
            const size_t n = text_len(r, size);
            std::memcpy(field, r->octets, n);
            field[n] = 0;
            return 0;
        }
        case 111:
            if (!set) r->value = g_probe.download_action;
            return 0;  // the probe has no download: a set starts nothing
        case 112: r->value = g_probe.download_status; return 0;
        // Items 113 to 118 are accepted, but the block goes back as it came.
        default: return r->item >= 113 && r->item <= 118 ? 0 : 1;
    }
}

// ---------------------------------------------------------------- RADIUS

unsigned snmpprov_radius_request(snmpprov_request* r) {
    switch (r->item) {
        // Two servers are reported here and none for item 127, whatever is configured.
        case 123: r->value = 2; return 0;
        case 127: r->value = 0; return 0;
        case 122:
        case 124: {
            uint32_t addr = 0;
            uint16_t port = 0;
            char secret[64] = {};
            // On input the value is the server number counted from 1, and the lookup counts from
            // 0. The answer then replaces it.
            const bool configured = FE_Dot1X_GetRadiusServer(int8_t(r->value - 1), &addr, &port, secret) == 1;
            if (r->item == 122) {
                const uint32_t net = htonl(configured ? addr : 0);
                std::memcpy(r->octets, &net, 4);
                r->value = 4;
            } else {
                // 1812 is the standard RADIUS authentication port, given when no server is
                // configured.
                r->value = configured ? port : 1812;
            }
            return 0;
        }
        default: return 1;
    }
}

// ---------------------------------------------------------------- 802.1X

unsigned snmpprov_dot1x_request(snmpprov_request* r) {
    const int p = r->index - 1;
    switch (r->item) {
        case 130: {
            uint32_t cause = 0;
            // If the session can't be read, 6 is answered as a normal result, not as a failure.
            r->value = FE_Dot1X_GetSessionStat(p, 0, &cause) == 0 ? int32_t(cause) : 6;
            return 0;
        }
        case 129: {
            char name[128] = {};
            // A failed read may have left part of a name, so the text is emptied and the answer is
            // a zero-length name.
            if (FE_Dot1X_GetSessionStat(p, 8, name) != 0) name[0] = 0;
            // Ends the text even if the name filled the whole buffer, since text_out looks for the
            // terminator up to 255 bytes on.
            name[sizeof name - 1] = 0;
            text_out(r, name);
            return 0;
        }
        default: return 1;
    }
}
