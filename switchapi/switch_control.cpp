// Switch controls: copy-to-CPU bits of the trap mask and the
// denial-of-service protection controls.
#include "switchapi/switch_control.h"

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "switchapi/robo_unit.h"

namespace {

// Turns numbered controls into chip state along two paths: copy-to-CPU controls are bits of the
// unit's trap mask, changed by read-modify-write, while protection controls use the chip's own
// protection codes or field-processor rules. A unit-wide set of a rule-based control tries the
// chip codes first and falls back to rules on BCM_E_UNAVAIL; the per-port calls go to the rules.
// Rule state sits in one table indexed by port, where port -1 writes every record and reads record
// 0. The rule path expects bcmSwitchDosAttackToCpu on first, and bcmSwitchDosAttackV4FirstFrag
// before the TcpFlags and TcpFrag controls.
constexpr int DOS_PORTS = 27;  // records for ports 0-26

// DOS_F_READY and DOS_F_V4_FIRST_FRAG are settings without rules of their own; each other bit says
// that the rules of one control in dos_rules are in place.
enum : uint32_t {
    DOS_F_READY = 0x1,
    DOS_F_SIP_EQUAL_DIP = 0x2,
    DOS_F_V4_FIRST_FRAG = 0x4,
    DOS_F_TCP_FLAGS = 0x8,
    DOS_F_L4_PORT = 0x10,
    DOS_F_TCP_FRAG = 0x20,
    DOS_F_PING_FLOOD = 0x40,
    DOS_F_SYN_FLOOD = 0x80,
    DOS_F_TCP_SMURF = 0x100,
};

// A call for port -1 stores the same group and entry ids in every record, so one installed rule
// can be named by 27 records. Whether a control is on is read from its flag, not from its ids.
struct dos_record {
    uint32_t flags;
    uint32_t reserved;
    int group;
    int entry[11];  // SipEqualDip, TcpFlags x4, L4Port, TcpFrag, PingFlood, SynFlood x2, TcpSmurf
};

dos_record dos_table[DOS_PORTS];
// Read at the moment a TcpFrag rule is built, so a new value reaches rules built after the change.
uint8_t dos_min_tcp_hdr_size = 5;  // in 32-bit words

// A rule-based control: its flag, its entry ids in the record, its action.
struct dos_rule_control {
    int type;
    uint32_t flag;
    int first;  // first entry id index
    int count;
    int action;
};
// The first and count columns split entry[11] into runs that must not overlap: TcpFlags holds 1-4,
// SynFlood 8-9 and TcpSmurf 10, the last slot. A further row needs a run of its own and a longer
// array.
constexpr dos_rule_control dos_rules[] = {
    {bcmSwitchDosAttackSipEqualDip, DOS_F_SIP_EQUAL_DIP, 0, 1, 0x1C},
    {bcmSwitchDosAttackTcpFlags, DOS_F_TCP_FLAGS, 1, 4, 0x1C},
    {bcmSwitchDosAttackL4Port, DOS_F_L4_PORT, 5, 1, 0x1C},
    {bcmSwitchDosAttackTcpFrag, DOS_F_TCP_FRAG, 6, 1, 0x1C},
    {bcmSwitchDosAttackPingFlood, DOS_F_PING_FLOOD, 7, 1, 0x29},
    {bcmSwitchDosAttackSynFlood, DOS_F_SYN_FLOOD, 8, 2, 0x29},
    {bcmSwitchDosAttackTcpSmurf, DOS_F_TCP_SMURF, 10, 1, 0x1C},
};

// The result points into the constant table and stays valid. Null means the control has no rules,
// as for bcmSwitchDosAttackToCpu.
const dos_rule_control* dos_rule_find(int type) {
    for (const auto& r : dos_rules) {
        if (r.type == type) return &r;
    }
    return nullptr;
}

// Numbers 57-67 are left out on purpose of the ranges: a get of bcmSwitchDosAttackIcmp (57) goes
// on to the trap bits, finds none and answers BCM_E_UNAVAIL.
bool is_dos_control(int type) { return (type >= 50 && type <= 56) || (type >= 68 && type <= 70); }
bool is_rule_control(int type) { return dos_rule_find(type) != nullptr; }

// A field-processor operation by its dispatch slot.
template <typename... A>
int field_op(int slot, int unit, A... args) {
    // The argument types are deduced from the call and passed on as they are, so callers must give
    // the exact types of the slot's operation. Without its int cast the header size would travel
    // as a uint8_t.
    return bcm_dispatch_call<bcm_unavail_f>(slot, unit, args...);
}

// The records a call concerns: all of them for port -1, else the port's.
template <typename F>
void for_records(int port, F f) {
    // The port indexes the table unchecked here; callers must have passed it through
    // dos_port_valid.
    if (port == -1) {
        for (auto& r : dos_table) f(r);
    } else {
        f(dos_table[port]);
    }
}

// The match qualifiers of one rule of a control.
int dos_rule_match(int unit, int type, int rule, int entry) {
    int rv = BCM_E_NONE;
    switch (type) {
    case bcmSwitchDosAttackSipEqualDip: return field_op(177, unit, entry, 1);
    case bcmSwitchDosAttackTcpFlags: {
        // One value per rule, compared under mask 0x3F, which covers the six classic TCP flags.
        // 0x29 thus matches FIN, PSH and URG set with SYN, RST and ACK clear, and 0x00 matches
        // none set.
        static constexpr int tcp_flags[4] = {0x02, 0x00, 0x29, 0x03};
        if (rule == 0) {
            // Only the first rule, SYN alone, is narrowed by port. The range has to be created
            // first because the qualifier refers to it by the id returned here.
            int range = 0;
            rv = field_op(198, unit, &range, 1, 0, 1023);  // L4 port range 0-1023
            if (rv < 0) return rv;
            rv = field_op(172, unit, entry, range, 1);
            if (rv < 0) return rv;
        }
        return field_op(185, unit, entry, tcp_flags[rule], 0x3F);
    }
    case bcmSwitchDosAttackL4Port: return field_op(139, unit, entry, 1);
    case bcmSwitchDosAttackTcpFrag: return field_op(187, unit, entry, int(dos_min_tcp_hdr_size), 0xF);
    case bcmSwitchDosAttackPingFlood:
        rv = field_op(153, unit, entry, 1, 0xFF);
        if (rv < 0) return rv;
        rv = field_op(122, unit, entry);
        if (rv < 0) return rv;
        return field_op(125, unit, entry, 2, 0x40);
    case bcmSwitchDosAttackSynFlood:
        // Two rules are needed since the match is exact under the mask: 0x02 is SYN alone and 0x12
        // is SYN with ACK, and neither value would match the other's packets.
        rv = field_op(185, unit, entry, rule == 0 ? 0x02 : 0x12, 0x3F);
        if (rv < 0) return rv;
        rv = field_op(122, unit, entry);
        if (rv < 0) return rv;
        return field_op(125, unit, entry, 2, 0x40);
    case bcmSwitchDosAttackTcpSmurf:
        rv = field_op(153, unit, entry, 1, 0xFF);
        if (rv < 0) return rv;
        return field_op(131, unit, entry, 0xFF, 0xFF);
    default: return BCM_E_PARAM;
    }
}

int dos_rules_add(int unit, int port, const dos_rule_control& c) {
    uint32_t qset[4] = {};
    int group = 0;
    int rv = bcm_field_group_create(unit, qset, -1, &group);
    if (rv < 0) return rv;
    for (int i = 0; i < c.count; i++) {
        int entry = 0;
        rv = bcm_field_entry_create(unit, group, &entry);
        if (rv < 0) return rv;
        rv = field_op(101, unit, entry, -1);  // lowest priority
        if (rv < 0) return rv;
        // The id goes to slot c.first + i, so the second SynFlood rule lands in 8 + 1 = 9, where
        // dos_rules_remove looks for it.
        for_records(port, [&](dos_record& r) {
            r.group = group;
            r.entry[c.first + i] = entry;
        });
        // A single port gets no port qualifier on this chip: the rule covers
        // every port.
        rv = dos_rule_match(unit, c.type, i, entry);
        if (rv < 0) return rv;
        rv = bcm_field_action_add(unit, entry, c.action, 0, 0);
        if (rv < 0) return rv;
        rv = field_op(85, unit, entry);
        if (rv < 0) return rv;
        rv = bcm_field_entry_install(unit, entry);
        if (rv < 0) return rv;
    }
    // The flag is raised after the last entry is installed, so a control that failed halfway does
    // not read back as newly on.
    for_records(port, [&](dos_record& r) { r.flags |= c.flag; });
    return BCM_E_NONE;
}

int dos_rules_remove(int unit, int port, const dos_rule_control& c) {
    // For port -1 record 0 speaks for the whole table, as a set for -1 gives every record the same
    // ids.
    const dos_record& src = dos_table[port == -1 ? 0 : port];
    for (int i = 0; i < c.count; i++) {
        // The entries go before the records are cleared, because src refers into the same table. A
        // failure returns with ids and flag still there, so the control keeps reading as on.
        int rv = bcm_field_entry_destroy(unit, src.entry[c.first + i]);
        if (rv < 0) return rv;
    }
    for_records(port, [&](dos_record& r) {
        for (int i = 0; i < c.count; i++) r.entry[c.first + i] = 0;
        r.flags &= ~c.flag;
    });
    return BCM_E_NONE;
}

// The protection code of the chip facility for a control, -1 when none.
int dos_hw_code(int type) {
    switch (type) {
    case bcmSwitchDosAttackSipEqualDip: return 11;
    case bcmSwitchDosAttackMinTcpHdrSize: return 12;
    // TcpFlags covers several codes in the chip; 4 stands for them on reading, while
    // _bcm_robo_dos_hw_set writes the full set.
    case bcmSwitchDosAttackTcpFlags: return 4;
    case bcmSwitchDosAttackL4Port: return 10;
    case bcmSwitchDosAttackTcpFrag: return 2;
    case bcmSwitchDosAttackTcpSmurf: return 3;
    default: return -1;
    }
}

// The copy-to-CPU bit of a control, 0 for none.
uint32_t trap_bit(int type) {
    switch (type) {
    case bcmSwitchMldPktToCpu: return DRV_SWITCH_TRAP_MLD;
    case bcmSwitchIgmpToCPU: return DRV_SWITCH_TRAP_IGMP;
    case bcmSwitchBpduToCPU: return DRV_SWITCH_TRAP_BPDU1;
    case bcmSwitch8021xToCPU: return DRV_SWITCH_TRAP_8021X;
    case bcmSwitchBcstToCPU: return DRV_SWITCH_TRAP_BCST;
    default: return 0;
    }
}

// A port-form port: 0-26 (the records of the protection table) or -1.
bool dos_port_valid(int port) { return port == -1 || (port >= 0 && port < DOS_PORTS); }

}  // namespace

int _bcm_robo_dos_rule_set(int unit, bcm_port_t port, bcm_switch_control_t type, int arg) {
    if (!dos_port_valid(port)) return BCM_E_PORT;
    // Tested ahead of the readiness check, so these types get BCM_E_PARAM even before the
    // protection is switched on.
    if (type >= 57 && type <= 67) return BCM_E_PARAM;
    if (type != bcmSwitchDosAttackToCpu && !(dos_table[0].flags & DOS_F_READY)) return BCM_E_INIT;
    switch (type) {
    case bcmSwitchDosAttackToCpu:
        if (arg) {
            // Records are wiped on the first enable only. Repeating the enable keeps the flags and
            // entry ids of rules already installed.
            if (!(dos_table[0].flags & DOS_F_READY)) {
                for (auto& r : dos_table) r = dos_record{};
            }
            for (auto& r : dos_table) r.flags |= DOS_F_READY;
        } else {
            for (auto& r : dos_table) r = dos_record{};
        }
        return BCM_E_NONE;
    case bcmSwitchDosAttackMinTcpHdrSize:
        dos_min_tcp_hdr_size = static_cast<uint8_t>(arg);
        return BCM_E_NONE;
    case bcmSwitchDosAttackV4FirstFrag:
        // The port argument plays no part: the setting goes to every record, even on a per-port
        // call.
        for (auto& r : dos_table) {
            if (arg) r.flags |= DOS_F_V4_FIRST_FRAG;
            else r.flags &= ~DOS_F_V4_FIRST_FRAG;
        }
        return BCM_E_NONE;
    default: break;
    }
    const dos_rule_control* c = dos_rule_find(type);
    if (c == nullptr) return BCM_E_PARAM;
    // These two depend on the first-fragment setting for removal as well as for adding. A working
    // order is ToCpu 1, V4FirstFrag 1, then TcpFlags 1.
    if ((type == bcmSwitchDosAttackTcpFlags || type == bcmSwitchDosAttackTcpFrag) &&
        !(dos_table[port == -1 ? 0 : port].flags & DOS_F_V4_FIRST_FRAG)) {
        return BCM_E_INIT;
    }
    return arg ? dos_rules_add(unit, port, *c) : dos_rules_remove(unit, port, *c);
}

int _bcm_robo_dos_rule_get(int unit, bcm_port_t port, bcm_switch_control_t type, int* arg) {
    if (!dos_port_valid(port)) return BCM_E_PORT;
    const dos_record& r = dos_table[port == -1 ? 0 : port];
    uint32_t flag = 0;
    switch (type) {
    case bcmSwitchDosAttackMinTcpHdrSize: *arg = dos_min_tcp_hdr_size; return BCM_E_NONE;
    case bcmSwitchDosAttackToCpu: flag = DOS_F_READY; break;
    case bcmSwitchDosAttackV4FirstFrag: flag = DOS_F_V4_FIRST_FRAG; break;
    default: {
        const dos_rule_control* c = dos_rule_find(type);
        if (c == nullptr) return BCM_E_PARAM;
        flag = c->flag;
    }
    }
    *arg = (r.flags & flag) ? 1 : 0;
    return BCM_E_NONE;
}

int _bcm_robo_dos_hw_set(int unit, bcm_switch_control_t type, int arg) {
    int code = dos_hw_code(type);
    // BCM_E_UNAVAIL is the answer that lets the caller try rules instead; PingFlood and SynFlood
    // take this way.
    if (code < 0) return BCM_E_UNAVAIL;
    auto set = DRV_SERVICES(unit)->switch_ctrl_set;
    if (type == bcmSwitchDosAttackTcpFlags) {
        set(unit, 4, arg);
        set(unit, 5, arg);
        set(unit, 6, arg);
        return set(unit, 8, arg);
    }
    return set(unit, code, arg);
}

int _bcm_robo_dos_hw_get(int unit, bcm_switch_control_t type, int* arg) {
    int code = dos_hw_code(type);
    if (code < 0) return BCM_E_UNAVAIL;
    uint32_t val = 0;
    int rv = DRV_SERVICES(unit)->switch_ctrl_get(unit, code, &val);
    if (rv >= 0) *arg = static_cast<int>(val);
    return rv;
}

int bcm_robo_switch_control_set(int unit, bcm_switch_control_t type, int arg) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_switch_control_set()..\n");

    if (type == bcmSwitchDosAttackToCpu || type == bcmSwitchDosAttackMinTcpHdrSize ||
        type == bcmSwitchDosAttackV4FirstFrag) {
        // Software settings only rules would carry out: without the field
        // processor nothing enforces them, and reading them back answers -16.
        if (!soc_feature(unit, soc_feature_field)) return BCM_E_UNAVAIL;
        return _bcm_robo_dos_rule_set(unit, -1, type, arg);
    }
    if (is_rule_control(type)) {
        // Starting from BCM_E_UNAVAIL covers a unit with neither feature. Any other error from the
        // chip codes is returned as it is and does not lead to the rules.
        int rv = BCM_E_UNAVAIL;
        if (soc_feature(unit, soc_feature_hw_dos_prev)) rv = _bcm_robo_dos_hw_set(unit, type, arg);
        if (rv == BCM_E_UNAVAIL && soc_feature(unit, soc_feature_field)) rv = _bcm_robo_dos_rule_set(unit, -1, type, arg);
        return rv;
    }

    uint32_t mask = 0;
    int rv = DRV_SERVICES(unit)->trap_get(unit, &mask);
    if (rv < 0) return rv;
    switch (type) {
    case bcmSwitchBpduToCPU:
    case bcmSwitchIgmpToCPU:
    case bcmSwitch8021xToCPU:
    case bcmSwitchBcstToCPU: {
        uint32_t bit = trap_bit(type);
        // Both sides are reduced to true or false, so any nonzero arg means on. With mask 0x0042
        // and IGMP (0x0002) asked on, nothing changes and the write is skipped; BCST on would give
        // 0x2042.
        if (((mask & bit) != 0) == (arg != 0)) return BCM_E_NONE;
        mask = arg ? (mask | bit) : (mask & ~bit);
        break;
    }
    case bcmSwitchMldPktToCpu:
        if (!soc_feature(unit, soc_feature_igmp_mld_support)) return BCM_E_UNAVAIL;
        mask = arg ? (mask | DRV_SWITCH_TRAP_MLD) : (mask & ~DRV_SWITCH_TRAP_MLD);
        break;
    default: return BCM_E_UNAVAIL;
    }
    soc_cm_debug(DK_VERBOSE, "bcm_robo_switch_control_set():\n\t bcm_type=%d, drv_type=0x%x\n", type, mask);
    rv = DRV_SERVICES(unit)->trap_set(unit, mask);
    return rv < 0 ? rv : BCM_E_NONE;
}

int bcm_robo_switch_control_get(int unit, bcm_switch_control_t type, int* arg) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_switch_control_get()..\n");
    if (arg == nullptr) return BCM_E_PARAM;
    if (is_dos_control(type)) {
        int rv = BCM_E_UNAVAIL;
        if (soc_feature(unit, soc_feature_hw_dos_prev)) rv = _bcm_robo_dos_hw_get(unit, type, arg);
        if (rv == BCM_E_UNAVAIL && soc_feature(unit, soc_feature_field)) rv = _bcm_robo_dos_rule_get(unit, -1, type, arg);
        return rv;
    }
    uint32_t bit = trap_bit(type);
    // A type without a trap bit is refused before the chip is read.
    if (bit == 0) return BCM_E_UNAVAIL;
    uint32_t mask = 0;
    int rv = DRV_SERVICES(unit)->trap_get(unit, &mask);
    if (rv < 0) return rv;
    *arg = (mask & bit) ? 1 : 0;
    soc_cm_debug(DK_VERBOSE, "bcm_robo_switch_control_get():\n\t bcm_type=%d, drv_type=0x%x, arg=%d\n", type, mask,
                 *arg);
    return BCM_E_NONE;
}

int bcm_robo_switch_control_port_set(int unit, bcm_port_t port, bcm_switch_control_t type, int arg) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!dos_port_valid(port)) return BCM_E_PORT;
    // The chip's protection codes take no port, so a per-port call has the rules as its one path.
    if (is_dos_control(type) && soc_feature(unit, soc_feature_field)) return _bcm_robo_dos_rule_set(unit, port, type, arg);
    return BCM_E_UNAVAIL;
}

int bcm_robo_switch_control_port_get(int unit, bcm_port_t port, bcm_switch_control_t type, int* arg) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!dos_port_valid(port)) return BCM_E_PORT;
    if (arg == nullptr) return BCM_E_PARAM;
    if (is_dos_control(type) && soc_feature(unit, soc_feature_field)) return _bcm_robo_dos_rule_get(unit, port, type, arg);
    return BCM_E_UNAVAIL;
}

// Clears the software records and touches no field-processor entry. DOS_F_READY goes too, so the
// next user of the rules must enable them again.
void bcm_robo_dos_reset() {
    for (auto& r : dos_table) r = dos_record{};
    dos_min_tcp_hdr_size = 5;
}

int bcm_switch_control_set(int unit, bcm_switch_control_t type, int arg) {
    return BCM_DISPATCH(switch_control_set, unit, type, arg);
}
int bcm_switch_control_get(int unit, bcm_switch_control_t type, int* arg) {
    return BCM_DISPATCH(switch_control_get, unit, type, arg);
}
int bcm_switch_control_port_set(int unit, bcm_port_t port, bcm_switch_control_t type, int arg) {
    return BCM_DISPATCH(switch_control_port_set, unit, port, type, arg);
}
int bcm_switch_control_port_get(int unit, bcm_port_t port, bcm_switch_control_t type, int* arg) {
    return BCM_DISPATCH(switch_control_port_get, unit, port, type, arg);
}
