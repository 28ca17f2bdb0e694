// The "spanning-tree" commands: the running protocol (MSTP, RSTP or none),
// bridge times and priorities, the MST region with its instances, and the
// per-port settings of RSTP and of the MST instances, for port lists in
// configure mode and the current port in interface mode; and the
// running-configuration lines that set them again. The commands act on the
// engines only through their own operations; at most one engine runs, and
// most commands refuse with a warning while theirs does not.
#include <cstring>
#include <new>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xc_stp.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "core/log.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "protocols/stp/mstp.h"
#include "protocols/stp/rstp.h"

namespace {

// User ports are numbered 1 to this count throughout the file. The MSTP engine calls take the port
// counted from 0, so those callers pass p - 1.
int nports() { return board_info.uport_count; }
// A refusal: the warning as a line, and 0 so that a restore goes on.
int warn(const char* line) {
    xc_say(line);
    return 0;
}
bool rstp_on() { return FE_Rstp_IsEnabled() == 1; }
bool mstp_on() { return FE_Mstp_IsEnabled() == 1; }

// Warnings of the commands, blanks and spellings as the product prints them.
constexpr const char* kRstpOff = "Warning : RSTP is disabled";
constexpr const char* kBothOff = "Warning  : MSTP and RSTP are disabled!";
constexpr const char* kMstpOff = "Warning : MSTP not Enable";
constexpr const char* kMstpOff2 = "Warning  : MSTP not Enable";
constexpr const char* kTimesWarning = "Warning : Check Bridge Parameters: 2*(fwdDelay-1)>=maxAge";
constexpr const char* kTimesWarningBlank = " Warning : Check Bridge Parameters: 2*(fwdDelay-1)>=maxAge";
constexpr const char* kPrio16 = "Warning  : priority must be multiple of 16!";
constexpr const char* kNoMstId = "Warning : The MST ID is not  exist!";
constexpr const char* kNoMstId2 = "Warning  : The MST ID is not  exist!";

// Factory values the generators leave out.
constexpr int kRegionRevision = 0;
// A setting equal to one of these values produces no configuration line. Changing a value here
// changes which settings are written, not what the engines start with.
constexpr const char* kRegionName = "Region_One";
constexpr int kForwardDelay = 15, kMaxAge = 20, kMaxHops = 7;
constexpr int kBridgePriority = 32768, kRstpPortPriority = 128;
constexpr uint32_t kMstCost = 2000000;

// Choice values of the configure-mode tree.
enum : int {
    // These numbers are shared between the handlers and the generators. Order matters too: the
    // protocol choice and the point-to-point choice are checked as ranges, so each of those groups
    // has to stay consecutive.
    CH_8021S = 0, CH_8021W = 1, CH_NONE = 2,
    CH_ALL_ENABLE = 3, CH_ALL_DISABLE = 4,
    CH_EDGE_ENABLE = 5, CH_EDGE_DISABLE = 6,
    CH_P2P_AUTO = 7, CH_P2P_ENABLE = 8, CH_P2P_DISABLE = 9,
    CH_MCHECK_ENABLE = 10, CH_MCHECK_DISABLE = 11,
    CH_VLAN_ADD = 12, CH_VLAN_DELETE = 13,
};
// Choice values of the interface-mode tree.
enum : int {
    // The numbering is separate from the configure-mode one: edge enable is 0 here and 5 there. A
    // choice read in one mode has to be compared with that mode's constants only.
    CI_EDGE_ENABLE = 0, CI_EDGE_DISABLE = 1,
    CI_P2P_AUTO = 2, CI_P2P_ENABLE = 3, CI_P2P_DISABLE = 4,
    CI_MCHECK_ENABLE = 5, CI_MCHECK_DISABLE = 6,
    CI_PART_ENABLE = 7, CI_PART_DISABLE = 8,
};

// ---------------------------------------------------------------- reads

int rstp_item(int port, int item, int* value) { return FE_Rstp_GetPortParam(port, value, item); }

// A failed read counts as not enabled, so a port the engine does not answer for is passed over by
// the list commands.
bool rstp_port_enabled(int port) {
    int enable = 0;
    return FE_Rstp_GetPortEnable(port, &enable) == 0 && enable == 1;
}

// The configured MST instances (1..count).
int instance_count() {
    // The record is taken from the heap just for this read. If memory is short or the read fails,
    // the answer is 0, the same as having no instances.
    MstpConfigInfo* cfg = new (std::nothrow) MstpConfigInfo;
    if (cfg == nullptr) return 0;
    // treeCount includes instance 0, which is not counted here: a treeCount of 4 gives 3.
    const int count = FE_Mstp_GetMstConfig(cfg) == 0 ? cfg->treeCount - 1 : 0;
    delete cfg;
    // The upper limit of 15 is relied on by mst_ids, whose callers provide room for 16 IDs
    // including instance 0.
    return count < 0 ? 0 : count > 15 ? 15 : count;
}

// The instance index of an MST ID among instances 0..count, -1 for none.
int instance_of(uint32_t mstid) {
    // ID 0 stands for instance 0 and needs no lookup. For other IDs the result is a position, not
    // the ID: with instances 10 and 20 configured in that order, 20 gives 2.
    if (mstid == 0) return 0;
    const int count = instance_count();
    for (int k = 1; k <= count; ++k) {
        // The ID starts at 0 so that a failed read matches nothing, since the ID searched for is
        // not 0 at this point.
        uint32_t id = 0;
        FE_Mstp_GetInstMstId(k, &id);
        if (id == mstid) return k;
    }
    return -1;
}

// The point-to-point setting in the commands' coding (0 forced on, 1
// forced off, 2 automatic). MSTP keeps 0 no, 1 yes, 2 automatic.
int p2p_from_mstp(uint32_t v) { return v == 2 ? RSTP_P2P_AUTO : v == 1 ? RSTP_P2P_FORCE_TRUE : RSTP_P2P_FORCE_FALSE; }
// The inverse mapping: 0 becomes 1, 1 becomes 0 and 2 stays 2. The two codings swap on and off, so
// a value handed over without conversion would force the opposite link type.
int p2p_to_mstp(int v) { return v == RSTP_P2P_AUTO ? 2 : v == RSTP_P2P_FORCE_TRUE ? 1 : 0; }

// ---------------------------------------------------------------- protocol and bridge

void force_version(int choice) {
    // Choosing a protocol does not stop the other one first. If the other runs, the enable call
    // returns an error that is only logged, so a change from one to the other has to go through
    // the "none" choice.
    if (choice == CH_8021W) {
        // Choosing the protocol that already runs returns before the engine is called, so
        // repeating the command does not start it again.
        if (rstp_on()) return;
        const int r = FE_Rstp_Enable(nports());
        if (r != 0)
            log_text(LOG_LEVEL_WARNING, LOG_MODULE_MSTP,
                     r == RSTP_E_OTHER_MODE ? "802.1s HAS ALREADY BEEN Enable!\n " : "Enable 802.1w failed!\n ");
    } else if (choice == CH_8021S) {
        if (mstp_on()) return;
        const int r = FE_Mstp_Enable();
        if (r != 0)
            log_text(LOG_LEVEL_WARNING, LOG_MODULE_RSTP,
                     r == MSTP_E_OTHER_MODE ? "802.1w HAS ALREADY BEEN Enable!\n " : "Enable 802.1s failed!\n ");
    } else {
        // Each engine is stopped only if it runs. MSTP is also set back to its defaults, after it
        // has been disabled; for RSTP this function makes no such call.
        if (rstp_on()) FE_Rstp_Disable();
        if (mstp_on()) {
            FE_Mstp_Disable();
            FE_Mstp_RestoreDefaults();
        }
    }
}

int region_name(xcmd_ctx* ctx) {
    char* name = nullptr;
    // Argument errors are returned as they are, unlike a refusal, which prints its line and
    // returns 0. The other commands keep the same split.
    if (int r = xcmd_arg_get(ctx, 1, &name)) return r;
    if (int r = xcmd_text_length_check(name, MSTP_NAME_MAX)) return r;
    if (!mstp_on()) return warn(kMstpOff);
    // One byte more than the longest name, all zero, leaves room for the terminator.
    char cur[MSTP_NAME_MAX + 1] = {};
    uint32_t rev = 0;
    // The engine sets name and revision in one call, so both are read first and the one this
    // command does not change is passed back. If either read fails, nothing is set, because a
    // made-up revision would overwrite the real one.
    if (FE_Mstp_GetRegionName(cur) != 0 || FE_Mstp_GetRegionRevision(&rev) != 0) return 0;
    if (name == nullptr || std::strncmp(cur, name, MSTP_NAME_MAX) == 0) return 0;
    FE_Mstp_ConfigRegion(name, int(rev));
    return 0;
}

int region_revision(xcmd_ctx* ctx) {
    uint32_t rev = 0;
    if (int r = xcmd_arg_get(ctx, 2, &rev)) return r;
    if (!mstp_on()) return warn(kMstpOff);
    char cur[MSTP_NAME_MAX + 1] = {};
    uint32_t had = 0;
    // The counterpart of region_name: the current name is read in order to be passed back with the
    // new revision. An equal revision ends here without touching the region.
    if (FE_Mstp_GetRegionName(cur) != 0 || FE_Mstp_GetRegionRevision(&had) != 0 || had == rev) return 0;
    FE_Mstp_ConfigRegion(cur, int(rev));
    return 0;
}

int forward_time(xcmd_ctx* ctx) {
    uint32_t f = 0;
    if (int r = xcmd_arg_get(ctx, 3, &f)) return r;
    const int fwd = int(f);
    // At most one engine runs, so one of the two branches applies. Each ends with its own return,
    // and the last warning is reached only when neither protocol is running.
    if (rstp_on()) {
        uint16_t cur = 0, age = 0;
        if (FE_Rstp_GetBridgeForwardDelay(&cur) != 0 || cur == fwd) return 0;
        FE_Rstp_GetRootMaxAge(&age);
        // The standard's rule 2 * (forward delay - 1) >= max age, checked against the root's max
        // age read just above. With an age of 20, a delay of 10 gives 18 and is refused, while 11
        // gives 20 and passes.
        if (2 * fwd - 2 < age) return warn(kTimesWarningBlank);
        FE_Rstp_SetBridgeForwardDelay(fwd);
        return 0;
    }
    if (mstp_on()) {
        MstpBridgeInfo b{};
        if (FE_Mstp_GetBridgeParam(0, &b) != 0) return 0;
        // Here the rule is checked before the test for an unchanged value, the reverse of the RSTP
        // branch, so even the current delay is refused if it breaks the rule.
        if (2 * fwd - 2 < b.maxAge) return warn(kTimesWarningBlank);
        if (fwd == b.forwardDelay) return 0;
        // The call takes the max age first, the forward delay third and the max hops fifth.
        // MSTP_UNCHANGED in the other places leaves those settings as they are. The engine may
        // still refuse the value, and that is reported with the same warning.
        if (FE_Mstp_ConfigBridgeParam(MSTP_UNCHANGED, MSTP_UNCHANGED, fwd, MSTP_UNCHANGED, MSTP_UNCHANGED,
                                      MSTP_UNCHANGED) != 0)
            xc_say(kTimesWarningBlank);
        return 0;
    }
    xc_say(kBothOff);
    return 0;
}

int max_age(xcmd_ctx* ctx) {
    uint32_t a = 0;
    if (int r = xcmd_arg_get(ctx, 4, &a)) return r;
    const int age = int(a);
    if (rstp_on()) {
        uint16_t cur = 0, fwd = 0;
        if (FE_Rstp_GetBridgeMaxAge(&cur) != 0 || cur == age) return 0;
        FE_Rstp_GetBridgeForwardDelay(&fwd);
        // The same rule seen from the other side: the forward delay is fixed and limits the age.
        // With a delay of 15 the largest age accepted is 2 * 15 - 2 = 28. To raise both times, the
        // delay has to be set first.
        if (2 * fwd - 2 < age) return warn(kTimesWarningBlank);
        FE_Rstp_SetBridgeMaxAge(age);
        return 0;
    }
    if (mstp_on()) {
        MstpBridgeInfo b{};
        if (FE_Mstp_GetBridgeParam(0, &b) != 0) return 0;
        // The delay comes from the bridge record of instance 0, the same record that forward_time
        // reads and changes.
        if (2 * b.forwardDelay - 2 < age) return warn(kTimesWarningBlank);
        if (age == b.maxAge) return 0;
        if (FE_Mstp_ConfigBridgeParam(age, MSTP_UNCHANGED, MSTP_UNCHANGED, MSTP_UNCHANGED, MSTP_UNCHANGED,
                                      MSTP_UNCHANGED) != 0)
            xc_say(kTimesWarning);
        return 0;
    }
    xc_say(kBothOff);
    return 0;
}

int max_hops(xcmd_ctx* ctx) {
    uint32_t hops = 0;
    if (int r = xcmd_arg_get(ctx, 5, &hops)) return r;
    if (!mstp_on()) return warn(kMstpOff2);
    MstpBridgeInfo b{};
    // A failed read and an unchanged value both end quietly. Hops exist only in MSTP, so there is
    // no RSTP branch.
    if (FE_Mstp_GetBridgeParam(0, &b) != 0 || b.maxHops == hops) return 0;
    FE_Mstp_ConfigBridgeParam(MSTP_UNCHANGED, MSTP_UNCHANGED, MSTP_UNCHANGED, MSTP_UNCHANGED, int(hops),
                              MSTP_UNCHANGED);
    return 0;
}

int bridge_priority(xcmd_ctx* ctx) {
    uint32_t prio = 0;
    if (int r = xcmd_arg_get(ctx, 13, &prio)) return r;
    // This command covers RSTP alone. Under MSTP the bridge priority belongs to an instance and is
    // set by instance_bridge_priority, with ID 0 for instance 0.
    if (!rstp_on()) return warn(kRstpOff);
    uint16_t cur = 0;
    if (FE_Rstp_GetBridgePriority(&cur) != 0 || cur == prio) return 0;
    FE_Rstp_SetBridgePriority(int(prio));
    return 0;
}

// ---------------------------------------------------------------- RSTP ports

// Every RSTP port on or off; configured edges go off with "enable".
int port_all(xcmd_ctx* ctx) {
    int choice = 0;
    if (int r = xcmd_arg_get(ctx, 6, &choice)) return r;
    if (choice != CH_ALL_ENABLE && choice != CH_ALL_DISABLE) return XCMD_E_CHOICE;
    if (!rstp_on()) return warn(kRstpOff);
    // Three port bitmaps in which port p is bit p - 1: the ports to be on, the ports that are on,
    // and the ports to be off. With "disable", the first stays all zero.
    uint8_t want[(BOARD_MAX_UPORTS + 8) / 8] = {}, have[sizeof want] = {}, rest[sizeof want] = {};
    const int bytes = (nports() + 7) / 8;
    if (choice == CH_ALL_ENABLE) {
        const int count = FE_Rstp_GetNumPorts();
        // The loop index is the port number less one, so port 9 is i = 8 and lands in byte 1, bit
        // 0. Both limits apply: the ports the engine reports and those the board has.
        for (int i = 0; i < count && i < nports(); ++i) want[i / 8] |= uint8_t(1u << (i % 8));
        // The edges are cleared before the comparison below, so "enable" resets them even when
        // every port is already on and the function then returns early.
        for (int p = 1; p <= nports(); ++p) FE_Rstp_SetPortAdminEdge(p, 0);
    }
    FE_Rstp_GetPortEnableBitmap(have);
    if (std::memcmp(want, have, size_t(bytes)) == 0) return 0;
    // The engine call acts on the set bits of its map, in the direction given by its second
    // argument. Two calls are therefore needed, one with the wanted ports and one with the
    // complement; the first alone would leave other ports on.
    for (int b = 0; b < bytes; ++b) rest[b] = uint8_t(~want[b]);
    FE_Rstp_SetPortEnableBitmap(want, 1);
    FE_Rstp_SetPortEnableBitmap(rest, 0);
    return 0;
}

// One RSTP port item set when it differs from the value read back; a port
// without RSTP (the read fails) is left alone.
void rstp_port_set(int port, int item, int value, int (*set)(int, int)) {
    // The getter and the setter have to concern the same item, since `item` and `set` are passed
    // independently. Skipping equal values keeps a repeated command from calling the engine's
    // setter again.
    int cur = 0;
    if (rstp_item(port, item, &cur) != 0 || cur == value) return;
    set(port, value);
}

// The listed ports on which RSTP runs, in increasing order.
template <class F>
void for_rstp_ports(const upbmp* list, F f) {
    // A null list visits no port. Whether RSTP runs on a port is asked just before f is called for
    // it, so listed ports that do not take part are left out without a message.
    for (int p = 1; p <= nports(); ++p)
        if (list && upbmp_test(list, p) && rstp_port_enabled(p)) f(p);
}
// The same walk without asking RSTP, for the MSTP commands. The port handed to f still counts from
// 1, so each caller subtracts one for the engine.
template <class F>
void for_listed_ports(const upbmp* list, F f) {
    for (int p = 1; p <= nports(); ++p)
        if (list && upbmp_test(list, p)) f(p);
}

int port_cost(xcmd_ctx* ctx) {
    uint32_t cost = 0;
    upbmp* list = nullptr;
    if (int r = xcmd_arg_get(ctx, 7, &cost)) return r;
    if (int r = xcmd_arg_get(ctx, 8, &list)) return r;
    if (!rstp_on()) return warn(kRstpOff);
    // The item is the configured cost, where 0 means automatic, and not a cost worked out by the
    // engine. Comparing with it lets a return to automatic be seen as a change.
    for_rstp_ports(list, [&](int p) { rstp_port_set(p, RSTP_ITEM_ADMIN_PATH_COST, int(cost), FE_Rstp_SetPortPathCost); });
    return 0;
}

int port_priority(xcmd_ctx* ctx) {
    uint32_t prio = 0;
    upbmp* list = nullptr;
    if (int r = xcmd_arg_get(ctx, 9, &prio)) return r;
    if (int r = xcmd_arg_get(ctx, 8, &list)) return r;
    if (!rstp_on()) return warn(kRstpOff);
    // The check comes before the walk, so a bad value changes no port at all. For example, 128
    // passes, while 100 leaves a remainder of 4 and is refused for the whole list.
    if (prio % 16 != 0) return warn(kPrio16);
    for_rstp_ports(list, [&](int p) { rstp_port_set(p, RSTP_ITEM_PRIORITY, int(prio), FE_Rstp_SetPortPriority); });
    return 0;
}

int port_edge(xcmd_ctx* ctx) {
    int choice = 0;
    upbmp* list = nullptr;
    if (int r = xcmd_arg_get(ctx, 10, &choice)) return r;
    if (int r = xcmd_arg_get(ctx, 8, &list)) return r;
    if (choice != CH_EDGE_ENABLE && choice != CH_EDGE_DISABLE) return XCMD_E_CHOICE;
    const int value = choice == CH_EDGE_ENABLE ? 1 : 0;
    if (rstp_on()) {
        // Under RSTP the setting reaches only listed ports that take part, and only where it
        // differs. The MSTP branch hands the value to the engine for every listed port without
        // comparing.
        for_rstp_ports(list, [&](int p) { rstp_port_set(p, RSTP_ITEM_ADMIN_EDGE, value, FE_Rstp_SetPortAdminEdge); });
    } else if (mstp_on()) {
        for_listed_ports(list, [&](int p) {
            FE_Mstp_ConfigPortParam(p - 1, MSTP_UNCHANGED, value, MSTP_UNCHANGED, MSTP_UNCHANGED, MSTP_UNCHANGED);
        });
    } else {
        xc_say(kBothOff);
    }
    return 0;
}

int port_p2p(xcmd_ctx* ctx) {
    int choice = 0;
    upbmp* list = nullptr;
    if (int r = xcmd_arg_get(ctx, 11, &choice)) return r;
    if (int r = xcmd_arg_get(ctx, 8, &list)) return r;
    if (choice < CH_P2P_AUTO || choice > CH_P2P_DISABLE) return XCMD_E_CHOICE;
    // The choice is first turned into the RSTP coding, which the commands use for both engines.
    // The MSTP branch converts it once more when it calls the engine.
    const int value = choice == CH_P2P_AUTO     ? RSTP_P2P_AUTO
                      : choice == CH_P2P_ENABLE ? RSTP_P2P_FORCE_TRUE
                                                : RSTP_P2P_FORCE_FALSE;
    if (rstp_on()) {
        for_rstp_ports(list, [&](int p) { rstp_port_set(p, RSTP_ITEM_ADMIN_P2P, value, FE_Rstp_SetPortAdminP2P); });
    } else if (mstp_on()) {
        for_listed_ports(list, [&](int p) {
            FE_Mstp_ConfigPortParam(p - 1, MSTP_UNCHANGED, MSTP_UNCHANGED, MSTP_UNCHANGED, p2p_to_mstp(value),
                                    MSTP_UNCHANGED);
        });
    } else {
        xc_say(kBothOff);
    }
    return 0;
}

int port_mcheck(xcmd_ctx* ctx) {
    int choice = 0;
    upbmp* list = nullptr;
    if (int r = xcmd_arg_get(ctx, 12, &choice)) return r;
    if (int r = xcmd_arg_get(ctx, 8, &list)) return r;
    if (choice != CH_MCHECK_ENABLE && choice != CH_MCHECK_DISABLE) return XCMD_E_CHOICE;
    // Only MSTP has this command, so a running RSTP gets the same warning as no protocol at all.
    if (!mstp_on()) return warn(kMstpOff2);
    const int value = choice == CH_MCHECK_ENABLE ? 1 : 0;
    for_listed_ports(list, [&](int p) {
        FE_Mstp_ConfigPortParam(p - 1, MSTP_UNCHANGED, MSTP_UNCHANGED, MSTP_UNCHANGED, MSTP_UNCHANGED, value);
    });
    return 0;
}

// ---------------------------------------------------------------- MST instances

int vlan_exists(int vid) { return vyx_vlanmgr_exists(vid); }

// The VLAN list's check with its messages; true when the list may go on.
bool vlist_passes(const char* list, int form) {
    // The search for the terminator stops one character past the limit, which is enough to tell a
    // list that is too long from one that just fits. A missing list counts as length 0 and is left
    // to the check below.
    const int len = list ? int(strnlen(list, XC_VLIST_FIELD_MAX + 1)) : 0;
    if (len > XC_VLIST_FIELD_MAX) {
        xc_say("Error, please double check VLAN list!");
        return false;
    }
    int vid = 0;
    // The check asks vlan_exists about the VLANs and leaves in `vid` the number to name in the
    // message. `form` says which command is asking. A false result means the message is already
    // printed, so callers just return 0.
    switch (xc_stp_vlist_check(list, len, form, vlan_exists, &vid)) {
    case XC_VLIST_OK: return true;
    case XC_VLIST_SHAPE: xc_say("Error, please double check VLAN list!"); return false;
    case XC_VLIST_CHAR: xc_say("Sorry, only numbers, ',' and '-' are allowed in VLAN list!"); return false;
    case XC_VLIST_RANGE_MISSING: cons_printf("Warning :  Vlan id %d is not existed !\n", vid); return false;
    // The remaining results name a VLAN too, but the wording depends on the command: adding an
    // instance says "is not existed", the VLAN command "does not exist". A missing VLAN inside a
    // range has one wording for both.
    default:
        cons_printf(form == XC_VLIST_INSTANCE_ADD ? "Warning :  Vlan id %d is not existed !\n"
                                                  : "Warning :  Vlan id %d does not exist !\n",
                    vid);
        return false;
    }
}

const char* instance_add_failure(int r) {
    switch (r) {
    case MSTP_E_INST: return "This mstp ID have been used!.";
    case MSTP_E_NOT_RUNNING: return "Mstp is not enabled!";
    case MSTP_E_STG: return "Mstp instance is not configured";
    case MSTP_E_VLAN_LIST: return "Invalid vlans list/number in range\n\r                e.g. 1,1008,2,4-5,8,1001,1009-1015";
    case MSTP_E_VLAN: return "Failed to set configuration!";
    default: return "Failed to add vlan";
    }
}

int instance_add(xcmd_ctx* ctx) {
    char* list = nullptr;
    uint32_t mstid = 0;
    if (int r = xcmd_arg_get(ctx, 14, &list)) return r;
    if (int r = xcmd_arg_get(ctx, 15, &mstid)) return r;
    if (!mstp_on()) return warn(kMstpOff2);
    const int count = instance_count();
    // The limit is tested before the list, so a full table is reported even when the list is wrong
    // as well.
    if (count >= 15) return warn("Warning  : The max number of mstp instance is 15 !");
    if (!vlist_passes(list, XC_VLIST_INSTANCE_ADD)) return 0;
    // ID 0 is excluded because it denotes instance 0 in instance_of. This function does not look
    // for an ID already in use; a refusal by the engine is turned into text by
    // instance_add_failure.
    if (mstid < 1 || mstid > 4094) return warn("Warning  : Invalid MSTP ID!");
    // A new instance takes the index after the last one, so with three configured it becomes index
    // 4. Creating one and adding VLANs to an existing one use the same engine call; only the index
    // tells them apart.
    if (const int r = FE_Mstp_ConfigInstVlans(list, count + 1, int(mstid)))
        cons_printf("Warning : %s \n", instance_add_failure(r));
    return 0;
}

int instance_delete() {
    if (!mstp_on()) return warn(kMstpOff2);
    // The command takes no ID: it removes the instance with the highest index. The indexes below
    // it stay as they are, which keeps them running from 1 without a gap, as instance_count and
    // instance_add expect.
    if (mstp_instance_destroy(instance_count()) != 0) xc_say("Warning  : Remove MST instance failed!");
    return 0;
}

int instance_vlans(xcmd_ctx* ctx) {
    uint32_t mstid = 0;
    char* list = nullptr;
    int choice = 0;
    if (int r = xcmd_arg_get(ctx, 16, &mstid)) return r;
    if (int r = xcmd_arg_get(ctx, 14, &list)) return r;
    if (int r = xcmd_arg_get(ctx, 17, &choice)) return r;
    if (choice != CH_VLAN_ADD && choice != CH_VLAN_DELETE) return XCMD_E_CHOICE;
    if (!mstp_on()) return warn(kMstpOff);
    // The rest of the function works with the index. The ID is needed again only for adding, where
    // the engine call takes both.
    const int inst = instance_of(mstid);
    if (inst < 0) return warn("Warning : The MST ID is not exist!");
    if (!vlist_passes(list, XC_VLIST_INSTANCE_VLAN)) return 0;
    // The two engine calls take their arguments in different orders: list then index for adding,
    // index then list for removing.
    const int r = choice == CH_VLAN_ADD ? FE_Mstp_ConfigInstVlans(list, inst, int(mstid))
                                        : FE_Mstp_RemoveInstVlans(inst, list);
    if (r != 0) xc_say("Warning : Configuration vlan is failed!");
    return 0;
}

int instance_bridge_priority(xcmd_ctx* ctx) {
    uint32_t mstid = 0, prio = 0;
    if (int r = xcmd_arg_get(ctx, 16, &mstid)) return r;
    if (int r = xcmd_arg_get(ctx, 9, &prio)) return r;
    if (!mstp_on()) return warn(kMstpOff);
    // A bridge priority fills only the top four bits of a 16-bit field, so its steps are 4096:
    // 32768 is 8 * 4096 and passes, while 1000 is refused.
    if (prio % 4096 != 0) return warn("Warning : Priority must be multiples of 4096!");
    const int inst = instance_of(mstid);
    if (inst < 0) return warn(kNoMstId);
    if (FE_Mstp_ConfigBridgePriority(int(prio), inst) != 0) xc_say("Warning : Failed to set configuration!");
    return 0;
}

// A port's path cost in an instance; its priority there stays.
void instance_port_cost(int port, int inst, int cost) {
    MstpPortInfo info{};
    // If the read below fails, the priority is passed as unchanged and the cost is still set.
    int prio = MSTP_UNCHANGED;
    // The engine reports the priority in full for instance 0 but in units of 16 for the others,
    // while the setter takes the full value. A stored 8 in instance 2 is therefore passed back as
    // 128; without the factor, setting a cost would lower the priority.
    if (FE_Mstp_GetPortInstParam(port - 1, inst, &info) == 0) prio = inst == 0 ? info.priority : info.priority * 16;
    FE_Mstp_ConfigPortInstParam(port - 1, prio, cost, MSTP_UNCHANGED, inst);
}

int instance_cost(xcmd_ctx* ctx) {
    uint32_t mstid = 0, cost = 0;
    upbmp* list = nullptr;
    if (int r = xcmd_arg_get(ctx, 16, &mstid)) return r;
    if (int r = xcmd_arg_get(ctx, 7, &cost)) return r;
    if (int r = xcmd_arg_get(ctx, 8, &list)) return r;
    if (!mstp_on()) return warn(kMstpOff2);
    const int inst = instance_of(mstid);
    if (inst < 0) return warn(kNoMstId2);
    for_listed_ports(list, [&](int p) { instance_port_cost(p, inst, int(cost)); });
    return 0;
}

int instance_priority(xcmd_ctx* ctx) {
    uint32_t mstid = 0, prio = 0;
    upbmp* list = nullptr;
    if (int r = xcmd_arg_get(ctx, 16, &mstid)) return r;
    if (int r = xcmd_arg_get(ctx, 9, &prio)) return r;
    if (int r = xcmd_arg_get(ctx, 8, &list)) return r;
    // Here the value is checked before the protocol, so a bad priority gets its own warning even
    // while MSTP is off.
    if (prio % 16 != 0) return warn(kPrio16);
    if (!mstp_on()) return warn(kMstpOff);
    const int inst = instance_of(mstid);
    if (inst < 0) return warn(kNoMstId);
    for_listed_ports(list, [&](int p) {
        FE_Mstp_ConfigPortInstParam(p - 1, int(prio), MSTP_UNCHANGED, MSTP_UNCHANGED, inst);
    });
    return 0;
}

// ---------------------------------------------------------------- generators

// Lines that list ports by value: one per distinct value (at most 64 per
// tree), in the order the values first occur from port 1 upwards. Built
// when the generator is asked for index 0 and kept in the command's memory
// for the indexes after it, so one walk writes one consistent set.
constexpr int kGroupsPerTree = 64;
// One future configuration line: a value, the tree it belongs to and the ports that share it. The
// 64-bit map limits a group to ports 1 to 64.
struct port_group {
    uint32_t mstid;
    int32_t value;
    uint64_t ports;  // bit p - 1 for user port p
};
// Room for 16 trees, instances 0 to 15, with 64 groups each, 1024 in all. The groups of one tree
// lie next to each other, which is what lets group_add search from the start of the current tree.
struct group_table {
    int count;
    port_group g[16 * kGroupsPerTree];
};

enum : int {
    // Each generator keeps its table under a key of its own. Two sharing a key could read each
    // other's groups at the indexes after 0.
    PCMEM_STP_PRIO = 1530,
    PCMEM_STP_EDGE = 1531,
    PCMEM_STP_P2P = 1532,
    PCMEM_STP_MCHECK = 1533,
    PCMEM_STP_MST_COST = 1534,
    PCMEM_STP_MST_PRIO = 1535,
    PCMEM_STP_MST_VLAN = 1536,
};

// Adds port p with `value` to the groups of tree `mstid` that start at
// `from`; values past the 64th of a tree are dropped.
void group_add(group_table* t, int from, uint32_t mstid, int32_t value, int p) {
    // The search starts at the current tree's first group, so the same value in two trees gives
    // two lines. If ports 1 and 3 have 64 and port 2 has 32, the groups are 64 with bits 0 and 2,
    // then 32 with bit 1.
    for (int i = from; i < t->count; ++i)
        if (t->g[i].value == value) {
            t->g[i].ports |= uint64_t(1) << (p - 1);
            return;
        }
    if (t->count - from >= kGroupsPerTree || t->count >= int(sizeof t->g / sizeof t->g[0])) return;
    // The 1 is widened to 64 bits before the shift, since port 64 shifts by 63.
    t->g[t->count++] = {mstid, value, uint64_t(1) << (p - 1)};
}

// value_of(tree, port, &value): true when the port has a value to write.
template <class F>
group_table* groups_at(xcmd_ctx* ctx, int key, int index, int trees, const uint32_t* mstids, F value_of) {
    // Index 0 rebuilds the table even if one is left from before. Later indexes read it without
    // asking the engines again, so `trees`, `mstids` and `value_of` matter only for index 0.
    if (index == 0) {
        auto* t = static_cast<group_table*>(xcmd_pcmem(ctx, key, int(sizeof(group_table))));
        if (t == nullptr) return nullptr;
        t->count = 0;
        // Ports above 64 have no bit in a group, and the shift in group_add would be undefined for
        // them, so the walk stops there.
        const int n = nports() < 64 ? nports() : 64;
        for (int k = 0; k < trees; ++k) {
            const int from = t->count;
            for (int p = 1; p <= n; ++p) {
                int32_t v = 0;
                if (value_of(k, p, &v)) group_add(t, from, mstids ? mstids[k] : 0, v, p);
            }
        }
        return t;
    }
    // The stored size is checked before the block is used. One that is too small gives null, which
    // group_line treats as the end of the lines.
    if (xcmd_pcmem_size(ctx->s.mem, key) < int(sizeof(group_table))) return nullptr;
    return static_cast<group_table*>(xcmd_pcmem_lookup(ctx->s.mem, key));
}

// Fills the list argument (8) from a group's ports.
int fill_ports(xcmd_ctx* ctx, uint64_t ports) {
    held_upbmp list(nports());
    // The port list needs memory of its own for its bits, so a failed allocation has to be caught
    // before a port is added.
    if (!list.b.bits) return XCMD_E_MEMORY;
    for (int p = 1; p <= nports() && p <= 64; ++p)
        if ((ports >> (p - 1)) & 1) upbmp_add(&list.b, p);
    return xcmd_gen_arg_get(ctx, 8, &list.b);
}

// The line of group `index`, then the next index or the end.
template <class Fill>
int group_line(const group_table* t, int index, Fill fill) {
    // An empty table ends at index 0 without a line. With two groups, index 0 returns
    // GEN_LINE_NEXT and index 1 GEN_LINE_END. An error from `fill` is passed on unchanged.
    if (t == nullptr || index >= t->count) return GEN_END;
    if (int r = fill(t->g[index])) return r;
    return index < t->count - 1 ? GEN_LINE_NEXT : GEN_LINE_END;
}

int fill_u32(xcmd_ctx* ctx, int id, uint32_t v) { return xcmd_gen_arg_get(ctx, id, &v); }

// The MST IDs of instances 0..count (count in *trees).
void mst_ids(uint32_t ids[16], int* trees) {
    *trees = instance_count() + 1;
    for (int k = 0; k < *trees; ++k) {
        // Preset so that a failed read leaves ID 0 and not an undefined value.
        ids[k] = 0;
        FE_Mstp_GetInstMstId(k, &ids[k]);
    }
}

// The instances written by 'mst instance add' lines: 1 up to the first
// without VLANs. The table is read whole under the engine's lock.
struct written_instances {
    MstpInstTable table;
    int count;
};
bool instances_read(written_instances* w) {
    if (FE_Mstp_GetInstTable(&w->table) != 0) return false;
    w->count = 0;
    // The count stops at the first empty instance because a restore numbers instances in the order
    // of their lines. If 1, 2 and 4 have VLANs and 3 has none, only 1 and 2 are counted; writing 4
    // would bring it back as 3.
    for (int k = 1; k <= w->table.highest; ++k) {
        bool any = false;
        // The map has one bit per VLAN ID: 512 bytes are 4096 bits. The inner loop ends at the
        // first byte that is not zero.
        for (int b = 0; b < 512 && !any; ++b) any = w->table.vlans[k][b] != 0;
        if (!any) break;
        w->count = k;
    }
    return true;
}

// The first part of an instance's list ('mst instance add'), or the parts
// after it ('mst vlan ... add'), collected by xc_stp_vlist_parts.
struct part_sink {
    char first[XC_VLIST_FIELD_MAX + 1];
    int parts;
    // The parts after the first, as (MST ID, text) records when `more` is set.
    struct more_part {
        uint32_t mstid;
        char text[XC_VLIST_FIELD_MAX + 1];
    };
    // Points into storage owned by the caller, with more_max records free there. When null, the
    // parts are only counted.
    more_part* more;
    int more_count, more_max;
    uint32_t mstid;
};
void collect_part(const char* text, int len, void* arg) {
    auto* s = static_cast<part_sink*>(arg);
    // The count rises for each part, stored or not. Only the first goes to `first`; its copy
    // includes the terminator, so `len` must not exceed XC_VLIST_FIELD_MAX.
    if (s->parts++ == 0) {
        std::memcpy(s->first, text, size_t(len) + 1);
        return;
    }
    if (s->more == nullptr || s->more_count >= s->more_max) return;
    s->more[s->more_count].mstid = s->mstid;
    std::memcpy(s->more[s->more_count].text, text, size_t(len) + 1);
    ++s->more_count;
}

int gen_instance_add(xcmd_ctx* ctx, int index) {
    // The table is too large to put on the stack lightly, so it is allocated for each call and
    // freed before the single return below. It is read again at each index, unlike the port
    // groups, which are kept.
    auto* w = new (std::nothrow) written_instances;
    if (w == nullptr) return XCMD_E_MEMORY;
    int r = GEN_END;
    const int k = index + 1;
    if (instances_read(w) && k <= w->count) {
        part_sink s{};
        // An instance whose VLANs need several parts gets only the first in this line;
        // gen_instance_more writes the others as separate lines for the same ID.
        xc_stp_vlist_parts(w->table.vlans[k], collect_part, &s);
        r = xcmd_gen_arg_get(ctx, 14, s.first);
        if (r == 0) r = fill_u32(ctx, 15, w->table.mstid[k]);
        if (r == 0) r = k < w->count ? GEN_LINE_NEXT : GEN_LINE_END;
    }
    delete w;
    return r;
}

// The parts after the first of every written instance, as one table.
struct more_table {
    int count;
    // Declared with one element but allocated for as many as are needed, so this has to stay the
    // last member.
    part_sink::more_part p[1];
};
int gen_instance_more(xcmd_ctx* ctx, int index) {
    if (index == 0) {
        auto* w = new (std::nothrow) written_instances;
        if (w == nullptr) return XCMD_E_MEMORY;
        int total = 0;
        if (instances_read(w))
            for (int k = 1; k <= w->count; ++k) {
                part_sink s{};
                // First pass, counting only. One part is subtracted for each instance because it
                // belongs to the 'mst instance add' line: an instance split into three parts adds
                // 2 to the total.
                total += xc_stp_vlist_parts(w->table.vlans[k], collect_part, &s) - 1;
            }
        const int size = int(sizeof(more_table) + sizeof(part_sink::more_part) * size_t(total > 0 ? total : 0));
        auto* t = static_cast<more_table*>(xcmd_pcmem(ctx, PCMEM_STP_MST_VLAN, size));
        if (t == nullptr) {
            delete w;
            return XCMD_E_MEMORY;
        }
        t->count = 0;
        for (int k = 1; k <= w->count && total > 0; ++k) {
            part_sink s{};
            // Second pass: the collector writes straight into the table, starting at the first
            // free record, with the space still left as its limit. The count then moves on by what
            // was stored, so the instances follow each other without gaps.
            s.more = t->p + t->count;
            s.more_max = total - t->count;
            s.mstid = w->table.mstid[k];
            xc_stp_vlist_parts(w->table.vlans[k], collect_part, &s);
            t->count += s.more_count;
        }
        delete w;
    }
    if (xcmd_pcmem_size(ctx->s.mem, PCMEM_STP_MST_VLAN) < int(sizeof(more_table))) return GEN_END;
    const auto* t = static_cast<const more_table*>(xcmd_pcmem_lookup(ctx->s.mem, PCMEM_STP_MST_VLAN));
    // When no instance has more than one part, the table is stored with a count of 0 and the
    // generator ends here at index 0.
    if (index >= t->count) return GEN_END;
    int r = fill_u32(ctx, 16, t->p[index].mstid);
    if (r == 0) r = xcmd_gen_arg_get(ctx, 14, t->p[index].text);
    if (r == 0) r = fill_u32(ctx, 17, CH_VLAN_ADD);
    if (r) return r;
    return index < t->count - 1 ? GEN_LINE_NEXT : GEN_LINE_END;
}

// Instance k = index (0..count) when its priority is not the factory one.
int gen_bridge_priorities(xcmd_ctx* ctx, int index) {
    const int trees = instance_count() + 1;
    if (index >= trees) return GEN_END;
    // The answer for an instance that has no line. While others follow it differs from GEN_END,
    // because a factory priority in one instance says nothing about those after it.
    const int more = index < trees - 1 ? -3 : GEN_END;
    MstpBridgeInfo b{};
    if (FE_Mstp_GetBridgeParam(index, &b) != 0) return more;
    // The first two bytes of a bridge ID hold the priority, high byte first. In the other
    // instances the low 12 bits carry the system ID extension and are masked off: 0x8005 becomes
    // 0x8000, which is 32768 and therefore not written.
    int prio = (b.bridgeId[0] << 8) | b.bridgeId[1];
    if (index != 0) prio &= 0xf000;
    if (prio == kBridgePriority) return more;
    uint32_t id = 0;
    FE_Mstp_GetInstMstId(index, &id);
    int r = fill_u32(ctx, 16, id);
    if (r == 0) r = fill_u32(ctx, 9, uint32_t(prio));
    if (r) return r;
    return index < trees - 1 ? GEN_LINE_NEXT : GEN_LINE_END;
}

int gen_rstp_bridge(int id, xcmd_ctx* ctx) {
    uint16_t v = 0;
    switch (id) {
    case 61:
        // A failed read is treated like a factory value: no line is written, so an unknown value
        // does not end up in the configuration.
        if (FE_Rstp_GetBridgeForwardDelay(&v) != 0 || v == kForwardDelay) return GEN_END;
        return fill_u32(ctx, 3, v);
    case 64:
        if (FE_Rstp_GetBridgeMaxAge(&v) != 0 || v == kMaxAge) return GEN_END;
        return fill_u32(ctx, 4, v);
    case 30:
        if (FE_Rstp_GetBridgePriority(&v) != 0 || v == kBridgePriority) return GEN_END;
        return fill_u32(ctx, 13, v);
    default: return GEN_END;
    }
}

int gen_mstp_bridge(int id, xcmd_ctx* ctx) {
    MstpBridgeInfo b{};
    // The record is read before the switch, so if this fails the region name and revision are not
    // written either, although they come from other calls.
    if (FE_Mstp_GetBridgeParam(0, &b) != 0) return GEN_END;
    switch (id) {
    case 21: {
        char name[MSTP_NAME_MAX + 1] = {};
        if (FE_Mstp_GetRegionName(name) != 0 || std::strcmp(name, kRegionName) == 0) return GEN_END;
        return xcmd_gen_arg_get(ctx, 1, name);
    }
    case 135: {
        uint32_t rev = 0;
        if (FE_Mstp_GetRegionRevision(&rev) != 0 || rev == kRegionRevision) return GEN_END;
        return fill_u32(ctx, 2, rev);
    }
    case 61: return b.forwardDelay == kForwardDelay ? GEN_END : fill_u32(ctx, 3, b.forwardDelay);
    case 64: return b.maxAge == kMaxAge ? GEN_END : fill_u32(ctx, 4, b.maxAge);
    case 4: return b.maxHops == kMaxHops ? GEN_END : fill_u32(ctx, 5, b.maxHops);
    default: return GEN_END;
    }
}

// The CIST record of port p under MSTP.
bool mstp_cist(int p, MstpPortInfo* info) {
    *info = MstpPortInfo{};
    return FE_Mstp_GetPortInstParam(p - 1, 0, info) == 0;
}

int gen_port_groups(int id, int index, xcmd_ctx* ctx) {
    const bool rstp = rstp_on(), mstp = mstp_on();
    switch (id) {
    case 73: {
        if (!rstp) return GEN_END;
        group_table* t = groups_at(ctx, PCMEM_STP_PRIO, index, 1, nullptr, [](int, int p, int32_t* v) {
            int prio = 0;
            // Ports with the factory priority stay out of the groups, so a switch with untouched
            // ports writes no line.
            if (rstp_item(p, RSTP_ITEM_PRIORITY, &prio) != 0 || prio == kRstpPortPriority) return false;
            *v = prio;
            return true;
        });
        return group_line(t, index, [&](const port_group& g) {
            int r = fill_u32(ctx, 9, uint32_t(g.value));
            return r ? r : fill_ports(ctx, g.ports);
        });
    }
    case 132: {
        if (!rstp && !mstp) return GEN_END;
        // The configured edge: a port that heard a BPDU keeps its setting.
        group_table* t = groups_at(ctx, PCMEM_STP_EDGE, index, 1, nullptr, [rstp](int, int p, int32_t* v) {
            // The edge setting is read from whichever engine runs. The value put in the group is
            // the same for all edge ports, so they share one group and one line.
            int edge = 0;
            if (rstp) {
                if (rstp_item(p, RSTP_ITEM_ADMIN_EDGE, &edge) != 0) return false;
            } else {
                MstpPortInfo info;
                if (!mstp_cist(p, &info)) return false;
                edge = int(info.adminEdge);
            }
            *v = 1;
            return edge != 0;
        });
        return group_line(t, index, [&](const port_group& g) {
            int r = fill_u32(ctx, 10, CH_EDGE_ENABLE);
            return r ? r : fill_ports(ctx, g.ports);
        });
    }
    case 39: {
        if (!rstp && !mstp) return GEN_END;
        group_table* t = groups_at(ctx, PCMEM_STP_P2P, index, 1, nullptr, [rstp](int, int p, int32_t* v) {
            int p2p = 0;
            if (rstp) {
                if (rstp_item(p, RSTP_ITEM_ADMIN_P2P, &p2p) != 0) return false;
            } else {
                MstpPortInfo info;
                if (!mstp_cist(p, &info)) return false;
                // Converted to the RSTP coding, so that the test for the factory setting and the
                // choice written below serve both engines.
                p2p = p2p_from_mstp(info.adminP2P);
            }
            *v = p2p;
            return p2p != RSTP_P2P_FORCE_TRUE;
        });
        return group_line(t, index, [&](const port_group& g) {
            // Forced on is the setting left out above, so only automatic and forced off can occur
            // here, giving at most two lines.
            int r = fill_u32(ctx, 11, g.value == RSTP_P2P_AUTO ? CH_P2P_AUTO : CH_P2P_DISABLE);
            return r ? r : fill_ports(ctx, g.ports);
        });
    }
    case 99: {
        if (!mstp) return GEN_END;
        group_table* t = groups_at(ctx, PCMEM_STP_MCHECK, index, 1, nullptr, [](int, int p, int32_t* v) {
            MstpPortInfo info;
            *v = 1;
            // Every port with the flag set gets the value 1, which again gives a single line. A
            // port whose record cannot be read is left out.
            return mstp_cist(p, &info) && info.mcheck != 0;
        });
        return group_line(t, index, [&](const port_group& g) {
            int r = fill_u32(ctx, 12, CH_MCHECK_ENABLE);
            return r ? r : fill_ports(ctx, g.ports);
        });
    }
    default: return GEN_END;
    }
}

int gen_instance_groups(int id, int index, xcmd_ctx* ctx) {
    if (!mstp_on()) return GEN_END;
    uint32_t ids[16] = {};
    int trees = 1;
    // The IDs are needed only while the table is built. At later indexes each group already
    // carries its own, and `trees` and `ids` go unused.
    if (index == 0) mst_ids(ids, &trees);
    const bool cost = id == 1;
    group_table* t = groups_at(ctx, cost ? PCMEM_STP_MST_COST : PCMEM_STP_MST_PRIO, index, trees, ids,
                               [cost](int k, int p, int32_t* v) {
                                   MstpPortInfo info{};
                                   if (FE_Mstp_GetPortInstParam(p - 1, k, &info) != 0) return false;
                                   if (cost) {
                                       *v = int32_t(info.pathCost);
                                       return info.pathCost != kMstCost;
                                   }
                                   *v = k == 0 ? info.priority : info.priority * 16;
                                   return *v != (k == 0 ? 128 : 16);
                               });
    return group_line(t, index, [&](const port_group& g) {
        int r = fill_u32(ctx, 16, g.mstid);
        // Cost and priority share this function but have different arguments, 7 and 9, and
        // separate tables in the command's memory.
        if (r == 0) r = fill_u32(ctx, cost ? 7 : 9, uint32_t(g.value));
        return r ? r : fill_ports(ctx, g.ports);
    });
}

}  // namespace

// ---------------------------------------------------------------- configure mode

int xchandler_configure_spanning_tree(int id, xcmd_ctx* ctx) {
    // The generator below uses the same ids, so a command added here needs a case there as well,
    // even if it only ends the walk.
    switch (id) {
    case 114: {
        int choice = 0;
        if (int r = xcmd_arg_get(ctx, 0, &choice)) return r;
        if (choice < CH_8021S || choice > CH_NONE) return XCMD_E_CHOICE;
        force_version(choice);
        return 0;
    }
    case 21: return region_name(ctx);
    case 135: return region_revision(ctx);
    case 61: return forward_time(ctx);
    case 64: return max_age(ctx);
    case 4: return max_hops(ctx);
    case 49: return port_all(ctx);
    case 145: return port_cost(ctx);
    case 73: return port_priority(ctx);
    case 132: return port_edge(ctx);
    case 39: return port_p2p(ctx);
    case 99: return port_mcheck(ctx);
    case 30: return bridge_priority(ctx);
    case 13: return instance_add(ctx);
    case 55: return instance_delete();
    case 79: return instance_vlans(ctx);
    case 124: return instance_bridge_priority(ctx);
    case 1: return instance_cost(ctx);
    case 28: return instance_priority(ctx);
    default: return XCMD_E_ACTION_ID;
    }
}

int xcgen_configure_spanning_tree(int id, int index, xcmd_ctx* ctx) {
    // The protocol is read once, so the choice of engine in the switch below rests on one pair of
    // answers.
    const bool rstp = rstp_on(), mstp = mstp_on();
    switch (id) {
    case 114:
        if (!rstp && !mstp) return GEN_END;
        // Neither protocol running gives no line; the "none" choice is not written.
        return fill_u32(ctx, 0, mstp ? CH_8021S : CH_8021W);
    case 21:
    case 135:
    case 4: return mstp ? gen_mstp_bridge(id, ctx) : GEN_END;
    case 61:
    // Both protocols have these two times, so the running engine supplies the value. The other
    // single-engine settings produce a line only under their own protocol.
    case 64: return rstp ? gen_rstp_bridge(id, ctx) : mstp ? gen_mstp_bridge(id, ctx) : GEN_END;
    case 30: return rstp ? gen_rstp_bridge(id, ctx) : GEN_END;
    case 73:
    case 132:
    case 39:
    case 99: return gen_port_groups(id, index, ctx);
    case 13: return mstp ? gen_instance_add(ctx, index) : GEN_END;
    case 79: return mstp ? gen_instance_more(ctx, index) : GEN_END;
    case 124: return mstp ? gen_bridge_priorities(ctx, index) : GEN_END;
    case 1:
    case 28: return gen_instance_groups(id, index, ctx);
    // These have no line here. A port's cost and participation are written inside its interface
    // block by the generator at the end of the file, and deleting an instance leaves nothing to
    // restore.
    case 49:
    case 145:
    case 55: return GEN_END;
    default: return XCMD_E_ACTION_ID;
    }
}

// ---------------------------------------------------------------- interface mode

int xchandler_interface_spanning_tree(int id, xcmd_ctx* ctx) {
    const int p = xc_iface_port(ctx);
    switch (id) {
    case 14: {
        uint32_t cost = 0;
        if (int r = xcmd_arg_get(ctx, 0, &cost)) return r;
        if (!rstp_on()) return warn(kRstpOff);
        // Unlike the configure-mode command, this does not ask whether RSTP runs on the port. It
        // is set whenever the item can be read and differs.
        rstp_port_set(p, RSTP_ITEM_ADMIN_PATH_COST, int(cost), FE_Rstp_SetPortPathCost);
        return 0;
    }
    case 28: {
        uint32_t prio = 0;
        if (int r = xcmd_arg_get(ctx, 5, &prio)) return r;
        if (!rstp_on()) return warn(kRstpOff);
        rstp_port_set(p, RSTP_ITEM_PRIORITY, int(prio), FE_Rstp_SetPortPriority);
        return 0;
    }
    case 41: {
        int choice = 0;
        if (int r = xcmd_arg_get(ctx, 1, &choice)) return r;
        if (choice != CI_EDGE_ENABLE && choice != CI_EDGE_DISABLE) return XCMD_E_CHOICE;
        if (!rstp_on()) return warn(kRstpOff);
        rstp_port_set(p, RSTP_ITEM_ADMIN_EDGE, choice == CI_EDGE_ENABLE ? 1 : 0, FE_Rstp_SetPortAdminEdge);
        return 0;
    }
    case 3: {
        int choice = 0;
        if (int r = xcmd_arg_get(ctx, 2, &choice)) return r;
        if (choice < CI_P2P_AUTO || choice > CI_P2P_DISABLE) return XCMD_E_CHOICE;
        if (!rstp_on()) return warn(kRstpOff);
        const int value = choice == CI_P2P_AUTO     ? RSTP_P2P_AUTO
                          : choice == CI_P2P_ENABLE ? RSTP_P2P_FORCE_TRUE
                                                    : RSTP_P2P_FORCE_FALSE;
        rstp_port_set(p, RSTP_ITEM_ADMIN_P2P, value, FE_Rstp_SetPortAdminP2P);
        return 0;
    }
    case 34: {
        int choice = 0;
        if (int r = xcmd_arg_get(ctx, 3, &choice)) return r;
        if (choice != CI_MCHECK_ENABLE && choice != CI_MCHECK_DISABLE) return XCMD_E_CHOICE;
        if (!mstp_on()) return warn(kMstpOff);
        // The last argument is the check flag, and the others leave the port's remaining settings
        // alone. The port is passed counted from 0.
        FE_Mstp_ConfigPortParam(p - 1, MSTP_UNCHANGED, MSTP_UNCHANGED, MSTP_UNCHANGED, MSTP_UNCHANGED,
                                choice == CI_MCHECK_ENABLE ? 1 : 0);
        return 0;
    }
    case 37: {
        uint32_t mstid = 0, cost = 0;
        if (int r = xcmd_arg_get(ctx, 4, &mstid)) return r;
        if (int r = xcmd_arg_get(ctx, 0, &cost)) return r;
        if (!mstp_on()) return warn(kMstpOff);
        const int inst = instance_of(mstid);
        if (inst < 0) return warn(kNoMstId);
        // Shared with the port list command, so the port's priority in the instance is read and
        // passed back here too.
        instance_port_cost(p, inst, int(cost));
        return 0;
    }
    case 21: {
        uint32_t mstid = 0, prio = 0;
        if (int r = xcmd_arg_get(ctx, 4, &mstid)) return r;
        if (int r = xcmd_arg_get(ctx, 5, &prio)) return r;
        if (!mstp_on()) return warn(kMstpOff);
        const int inst = instance_of(mstid);
        if (inst < 0) return warn(kNoMstId);
        FE_Mstp_ConfigPortInstParam(p - 1, int(prio), MSTP_UNCHANGED, MSTP_UNCHANGED, inst);
        return 0;
    }
    case 48: {
        int choice = 0;
        if (int r = xcmd_arg_get(ctx, 6, &choice)) return r;
        if (choice != CI_PART_ENABLE && choice != CI_PART_DISABLE) return XCMD_E_CHOICE;
        if (!rstp_on()) return warn(kRstpOff);
        // Sets participation for this port alone; the port list commands in configure mode then
        // skip the port while it is off.
        FE_Rstp_SetPortEnable(p, choice == CI_PART_ENABLE ? 1 : 0);
        return 0;
    }
    default: return XCMD_E_ACTION_ID;
    }
}

// Inside port p's block, only while RSTP runs: the configured path cost of
// a port running RSTP (0, automatic, is the factory setting), and the
// participation of a port RSTP does not run on.
int xcgen_interface_spanning_tree(int id, int, xcmd_ctx* ctx) {
    const int p = xc_gen_port(ctx);
    switch (id) {
    case 14: {
        int cost = 0;
        if (!rstp_on() || !rstp_port_enabled(p) || rstp_item(p, RSTP_ITEM_ADMIN_PATH_COST, &cost) != 0 || cost == 0)
            return GEN_END;
        return fill_u32(ctx, 0, uint32_t(cost));
    }
    case 48: {
        // Preset to the factory state, which needs no line. Only a port that reads back as off is
        // written, and then with the disable choice.
        int enable = 1;
        if (!rstp_on() || FE_Rstp_GetPortEnable(p, &enable) != 0 || enable == 1) return GEN_END;
        return fill_u32(ctx, 6, CI_PART_DISABLE);
    }
    // These settings are written as port list lines by the configure-mode generator, so a line
    // here would repeat them.
    case 41:
    case 3:
    case 34:
    case 37:
    case 21:
    case 28: return GEN_END;
    default: return XCMD_E_ACTION_ID;
    }
}
