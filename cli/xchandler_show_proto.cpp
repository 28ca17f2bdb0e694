// Show forms of the spanning-tree engines, 802.1X with its RADIUS server,
// IGMP snooping and the VLAN table. They only read.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xc_proto.h"
#include "core/board_info.h"
#include "core/helpers.h"
#include "core/sal.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "protocols/dot1x/dot1x.h"
#include "protocols/igmpsnoop/igmpsnoop.h"
#include "protocols/lacp/lacp.h"
#include "protocols/stp/mstp.h"
#include "protocols/stp/rstp.h"

namespace {

// User ports run from 1 to this count, and the rows below name the last two g1 and g2.
int show_nports() { return board_info.uport_count; }

// Prints n dashes, after an extra blank when asked: 80 with the blank makes a line of 81. The loop
// stops at 127 characters to leave room for the terminator, so a larger n is cut.
void show_dashes(int n, bool lead_blank = false) {
    char line[128];
    int o = 0;
    if (lead_blank) line[o++] = ' ';
    for (int i = 0; i < n && o < int(sizeof line) - 1; ++i) line[o++] = '-';
    line[o] = 0;
    cons_puts(line);
}

// ---------------------------------------------------------------- spanning tree

constexpr const char* kStateNames[] = {"Disabled", "Discarding", "Learning", "Forwarding"};
constexpr const char* kRoleNames[] = {"Disabled", "Root", "Designated", "Alternate", "Backup", "Master"};
// A state beyond the table gives an empty string, not a null, so the row formats can pad it like
// any other text.
const char* state_name(uint32_t i) { return i < 4 ? kStateNames[i] : ""; }
const char* role_name(uint32_t i) { return i < 6 ? kRoleNames[i] : ""; }
const char* yes_no(uint32_t v) { return v ? "Yes" : "No"; }

constexpr const char* kRstpOff = "  Warning: the RSTP not Enable !";
// The MST forms also print this when the instance table can't be read, not just when the engine is
// off.
constexpr const char* kMstpOff = "  Warning: the MSTP not Enable !";

// One RSTP port's row values; `on` false when RSTP does not run on it.
struct rstp_row {
    bool on = false;
    int cost = 0, prio = 0, edge = 0, p2p = 0;
    // State and role come from the RSTP engine as text, whereas the MSTP rows hold numbers that
    // are turned into names when printed.
    char state[16] = {}, role[16] = {};
};
rstp_row rstp_row_of(int p) {
    rstp_row r;
    int enable = 0;
    // A failed read and a port with RSTP off look the same to the caller: the row comes back with
    // `on` false and the rest at its defaults.
    if (FE_Rstp_GetPortEnable(p, &enable) != 0 || !enable) return r;
    r.on = true;
    // One call serves both numbers and text, so the type of the destination has to fit the item
    // asked for.
    FE_Rstp_GetPortParam(p, &r.cost, RSTP_ITEM_PATH_COST);
    FE_Rstp_GetPortParam(p, &r.prio, RSTP_ITEM_PRIORITY);
    FE_Rstp_GetPortParam(p, &r.edge, RSTP_ITEM_OPER_EDGE);
    FE_Rstp_GetPortParam(p, &r.p2p, RSTP_ITEM_OPER_P2P);
    FE_Rstp_GetPortParam(p, r.state, RSTP_ITEM_STATE);
    FE_Rstp_GetPortParam(p, r.role, RSTP_ITEM_ROLE);
    return r;
}

void rstp_port_line(int p) {
    // Prints a port's row for the full listing. The single-port form prints its own, because it
    // shows the word as typed.
    const rstp_row r = rstp_row_of(p);
    const int n = show_nports();
    const bool gig = p > n - 2;
    // With 26 ports, port 25 becomes g1 and 26 becomes g2. "g%-3d" and "%-4d" both take four
    // characters, so the columns stay in line.
    const int shown = gig ? p - n + 2 : p;
    if (r.on)
        cons_printf(gig ? "g%-3d%2c%-11s%2c%-9d%2c%-8d%2c%-10s%2c%-4s%2c%-6s\t%-6s\n"
                        : "%-4d%2c%-11s%2c%-9d%2c%-8d%2c%-10s%2c%-4s%2c%-6s\t%-6s\n",
                    shown, ' ', "Yes", ' ', r.cost, ' ', r.prio, ' ', yes_no(uint32_t(r.edge)), ' ',
                    yes_no(uint32_t(r.p2p)), ' ', r.state, r.role);
    else
        cons_printf(gig ? "g%-3d%2c%-11s%2c%-9s%2c%-8s%2c%-10s%2c%-4s%2c%-6s\t%-6s\n"
                        : "%-4d%2c%-11s%2c%-9s%2c%-8s%2c%-10s%2c%-4s%2c%-6s\t%-6s\n",
                    shown, ' ', "-", ' ', "-", ' ', "-", ' ', "-", ' ', "-", ' ', "-", "-");
}

void invalid_port() { cons_printf(" Warning: Invalid input, please input 1-%d,g1-g2!\n", show_nports() - 2); }

// The instance index of an MST ID, -1 for none.
int instance_of(const MstpInstTable& t, uint32_t mstid) {
    // The second bound keeps the scan within 16 entries even if the table reports a higher index.
    // The result is a table position, which is what the engine calls take, not the MST ID itself.
    for (int k = 0; k <= t.highest && k < 16; ++k)
        if (t.mstid[k] == mstid) return k;
    return -1;
}

// The bridge priority shown for instance k.
int instance_priority(int k) {
    MstpBridgeInfo b{};
    FE_Mstp_GetBridgeParam(k, &b);
    // The first two bytes of the bridge ID hold the priority, high byte first: 0x80 and 0x00 give
    // 32768.
    const int prio = (b.bridgeId[0] << 8) | b.bridgeId[1];
    // For instances other than 0 the low 12 bits are dropped, since they carry the system ID
    // extension: 0x8001 shows as 32768.
    return k == 0 ? prio : (prio & 0xf000);
}

// The MSTP port row of user port p in instance index k.
struct mstp_row {
    uint32_t edge = 0, p2p = 0, cost = 0, prio = 0, state = 0, role = 0;
};
mstp_row mstp_row_of(int p, int k) {
    // Joins two reads of the same port: edge and point-to-point come from instance 0, the rest
    // from instance k.
    mstp_row r;
    MstpPortInfo info{};
    // The engine counts ports from 0, so user port p is p - 1 here.
    FE_Mstp_GetPortInstParam(p - 1, 0, &info);
    r.edge = info.operEdge;
    r.p2p = info.operP2P;
    // Cleared between the reads, so that if the second one writes nothing, instance 0's cost,
    // state or role can't appear as instance k's.
    info = MstpPortInfo{};
    FE_Mstp_GetPortInstParam(p - 1, k, &info);
    r.cost = info.pathCost;
    // Instance 0 gives the priority as shown; for the others it is held in steps of 16, so 8 shows
    // as 128.
    r.prio = k == 0 ? info.priority : uint32_t(info.priority) * 16;
    r.state = info.state;
    r.role = info.role;
    return r;
}

// Prints one instance's block. k is the table index and mstid the ID the user knows; both are
// shown. The result is always 0, so a handler can return it directly.
int mst_show_instance(int k, uint32_t mstid, const MstpInstTable& t, bool detailed) {
    const std::string vlans = xc_vlan_runs_text(t.vlans[k]);
    const int prio = instance_priority(k);
    cons_puts(" ");
    // The two layouts carry the same four values and differ only in spacing and alignment.
    if (detailed) {
        cons_printf("Instance       :\t%-2d\n", k);
        cons_printf("MST ID         :\t%-4d\n", int(mstid));
        cons_printf("VLAN numbers   :\t%-4s\n", vlans.c_str());
        cons_printf("Bridge Priority:\t%-4d\n", prio);
    } else {
        cons_printf("Instance        :\t%-2d \n", k);
        cons_printf("MST ID          :\t%-4d \n", int(mstid));
        cons_printf("VLAN numbers    :\t%4s \n", vlans.c_str());
        cons_printf("Bridge Priority :\t%4d \n", prio);
    }
    return 0;
}

// ---------------------------------------------------------------- VLAN member states

// The row state of a port in a VLAN: '1' untagged member, '2' tagged, '0' not.
char member_state(const upbmp& members, const upbmp& untagged, int p) {
    // Membership is tested first, so a port in the untagged set that is not a member still counts
    // as excluded.
    if (!upbmp_test(&members, p)) return '0';
    return upbmp_test(&untagged, p) ? '1' : '2';
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

bool xc_short_pager::next() {
    // Checks and counts in one step, so it must be called once before each row. Started at {1,
    // 21}, the 21st call prompts, after 20 rows; later pages hold 21.
    if (count == threshold) {
        cons_printf("--- Press <space> to continue, <q> to quit ---\n");
        for (;;) {
            char c = 0;
            // A failed key read is treated as a quit, so callers stop instead of waiting for a key
            // that can't come. Other keys are ignored.
            if (!xc_console_key_wait(&c) || c == 'q' || c == 'Q') {
                cons_chan_putc('\n');
                return false;
            }
            if (c == ' ') break;
        }
        // Reset after the prompt; the increment below then counts the row about to be printed.
        count = 0;
    }
    ++count;
    return true;
}

std::string xc_vlan_runs_text(const uint8_t* bitmap) {
    // Turns a VLAN bitmap into text, joining neighbouring IDs into ranges: 1, 2, 3 and 4094 give
    // "1-3,4094". An empty bitmap gives an empty string.
    std::string out;
    char piece[24];
    int v = 1;
    while (v <= 4094) {
        if (!bitmap_test(bitmap, v)) {
            ++v;
            continue;
        }
        // Stretches the run as far as the bits go. The limit is tested before the bit, so nothing
        // above 4094 is read.
        int end = v;
        while (end + 1 <= 4094 && bitmap_test(bitmap, end + 1)) ++end;
        // A run that reaches 4094 can have nothing after it, so it takes no comma.
        const bool last = end == 4094;
        if (end > v)
            std::snprintf(piece, sizeof piece, last ? "%d-%d" : "%d-%d,", v, end);
        else
            std::snprintf(piece, sizeof piece, last ? "%d" : "%d,", v);
        out += piece;
        // Jumps past the whole run, so its IDs are not listed a second time.
        v = end + 1;
    }
    return out;
}

// ---------------------------------------------------------------- forms

int xc_show_stp_status(xcmd_ctx*) {
    // RSTP is looked at first: if both engines reported being on, only the RSTP block would be
    // shown.
    const bool rstp = FE_Rstp_IsEnabled() != 0;
    const bool mstp = FE_Mstp_IsEnabled() != 0;
    if (!rstp && !mstp) {
        cons_puts("  Warning : RSTP and MSTP Disable !");
        return 0;
    }
    if (rstp) {
        char root[32] = {};
        FE_Rstp_GetRootId(root);
        char head[6] = {};
        // The root ID is text that begins with the priority as five decimal digits. They are
        // copied to a zeroed six-byte buffer, so the number ends there: "32768" followed by more
        // text gives 32768.
        std::memcpy(head, root, 5);
        const unsigned root_prio = unsigned(std::strtoul(head, nullptr, 10));
        // Two sets of timers: those learned from the root bridge, and this bridge's own settings,
        // shown side by side.
        uint16_t root_age = 0, root_fwd = 0, prio = 0, age = 0, fwd = 0;
        FE_Rstp_GetRootMaxAge(&root_age);
        FE_Rstp_GetRootForwardDelay(&root_fwd);
        FE_Rstp_GetBridgePriority(&prio);
        FE_Rstp_GetBridgeMaxAge(&age);
        FE_Rstp_GetBridgeForwardDelay(&fwd);
        cons_puts("RSTP Enable ! \n");
        cons_printf("%10c\t%4s\t%4s\n", ' ', "Root Status", "Bridge Setting");
        show_dashes(50);
        cons_printf("Priority     :\t%d\t\t%d \n", int(root_prio), int(prio));
        cons_printf("Max Age      :\t%d\t\t%d \n", int(root_age), int(age));
        cons_printf("Forward Delay:\t%d\t\t%d \n\n", int(root_fwd), int(fwd));
        cons_printf("Designated Root Bridge : %s \n", root);
        cons_puts(" ");
        return 0;
    }
    MstpConfigInfo cfg;
    std::memset(&cfg, 0, sizeof cfg);
    FE_Mstp_GetMstConfig(&cfg);
    MstpBridgeInfo b{};
    // The bridge-wide timers and hop count are taken from instance 0.
    FE_Mstp_GetBridgeParam(0, &b);
    cons_puts("MSTP Enable ! ");
    show_dashes(30);
    cons_printf("Region Name    : \t%s \n", cfg.name);
    // Narrowed to 32 unsigned bits first, then widened to the type that %lu expects.
    cons_printf("Revision Level : \t%lu \n", static_cast<unsigned long>(uint32_t(cfg.revision)));
    cons_printf("Max Age        : \t%d \n", int(b.maxAge));
    cons_printf("Forward Delay  : \t%d \n", int(b.forwardDelay));
    cons_printf("Max Hops       : \t%d \n", int(int8_t(b.maxHops)));
    cons_puts(" ");
    return 0;
}

int xc_show_stp_interface_all(xcmd_ctx*) {
    if (!FE_Rstp_IsEnabled()) {
        cons_puts(kRstpOff);
        return 0;
    }
    cons_chan_putc('\n');
    cons_printf("Port%2cParticipate%2cPath_Cost%2cPriority%2cEdge      %2cP2P %2cStatus\tRole\n", ' ', ' ', ' ', ' ',
                ' ', ' ');
    show_dashes(79);
    xc_short_pager pager{1, 21};
    for (int p = 1; p <= show_nports(); ++p) {
        // On a quit the pager has already ended the line, so the handler returns without the
        // closing newline.
        if (!pager.next()) return 0;
        rstp_port_line(p);
    }
    cons_chan_putc('\n');
    return 0;
}

int xc_show_stp_interface_port(xcmd_ctx* ctx) {
    char* word = nullptr;
    // The word is fetched before the engine test, so a missing argument is reported ahead of the
    // RSTP warning.
    if (int r = xcmd_arg_get(ctx, 0, &word)) return r;
    if (!FE_Rstp_IsEnabled()) {
        cons_puts(kRstpOff);
        return 0;
    }
    const int p = xc_uport_from_string(word);
    if (p == 0) {
        invalid_port();
        return 0;
    }
    cons_chan_putc('\n');
    cons_printf("Port%2cParticipate%2cPath_Cost%2cPriority%2cEdge      %2cP2P %2cStatus\tRole\n", ' ', ' ', ' ', ' ',
                ' ', ' ');
    show_dashes(82);
    const rstp_row r = rstp_row_of(p);
    // Port names are right-aligned here as typed, so "g1" needs no special case. The "-" row has
    // its own format because its cost and priority are text instead of numbers.
    if (r.on)
        cons_printf("%4s%2c%-11s%2c%-9d%2c%-8d%2c%-10s%2c%-4s%2c%-6s\t%6s\n", word, ' ', "Yes", ' ', r.cost, ' ',
                    r.prio, ' ', yes_no(uint32_t(r.edge)), ' ', yes_no(uint32_t(r.p2p)), ' ', r.state, r.role);
    else
        cons_printf("%4s%2c%-11s%2c%-9s%2c%-8s%2c%-10s%2c%-4s%2c%-6s\t%6s\n", word, ' ', "-", ' ', "-", ' ', "-", ' ',
                    "-", ' ', "-", ' ', "-", "-");
    cons_chan_putc('\n');
    return 0;
}

int xc_show_mst_summary(xcmd_ctx*) {
    MstpInstTable t;
    // The table is not initialised here, so it may be used only after the call has returned 0.
    // With the engine off the call isn't made at all.
    if (!FE_Mstp_IsEnabled() || FE_Mstp_GetInstTable(&t) != 0) {
        cons_puts(kMstpOff);
        return 0;
    }
    // Walks the table with the same bounds as instance_of(), so a listed instance is one the other
    // MST forms can find.
    for (int k = 0; k <= t.highest && k < 16; ++k) mst_show_instance(k, t.mstid[k], t, false);
    cons_puts(" ");
    return 0;
}

int xc_show_mst_detailed(xcmd_ctx* ctx) {
    uint32_t mstid = 0;
    // The MST ID is read from argument slot 5, while a port word comes from slot 0.
    if (int r = xcmd_arg_get(ctx, 5, &mstid)) return r;
    MstpInstTable t;
    if (!FE_Mstp_IsEnabled() || FE_Mstp_GetInstTable(&t) != 0) {
        cons_puts(kMstpOff);
        return 0;
    }
    // The user names an instance by its MST ID, but the engine and the table work by index, so the
    // ID has to be translated first.
    const int k = instance_of(t, mstid);
    if (k < 0) {
        cons_puts("  Warning: the MSTP Instance not exist !");
        return 0;
    }
    return mst_show_instance(k, mstid, t, true);
}

int xc_show_mst_instance_all(xcmd_ctx* ctx) {
    uint32_t mstid = 0;
    if (int r = xcmd_arg_get(ctx, 5, &mstid)) return r;
    MstpInstTable t;
    if (!FE_Mstp_IsEnabled() || FE_Mstp_GetInstTable(&t) != 0) {
        cons_puts(kMstpOff);
        return 0;
    }
    cons_chan_putc('\n');
    cons_printf("Instance%2cPort%2cPath_Cost%2cPriority%2cEdge      %2cP2P %2cStatus%6cRole\n", ' ', ' ', ' ', ' ',
                ' ', ' ', ' ');
    show_dashes(82);
    // Looked up after the header is printed, so an unknown ID gets its warning below the column
    // titles.
    const int k = instance_of(t, mstid);
    if (k < 0) {
        cons_puts("  Warning: the MSTP not exist !");
        return 0;
    }
    const int n = show_nports();
    for (int p = 1; p <= n; ++p) {
        const mstp_row r = mstp_row_of(p, k);
        const bool gig = p > n - 2;
        // The first column is the MST ID the user asked for, not the table index. This listing has
        // no pager; the ports go out in one run.
        cons_printf(gig ? "%-8d%2cg%-3d%2c%-9d%2c%-8d%2c%-9s%2c%-4s%2c%-10s%3c%6s\n"
                        : "%-8d%2c%-4d%2c%-9d%2c%-8d%2c%-9s%2c%-4s%2c%-10s%3c%6s\n",
                    int(mstid), ' ', gig ? p - n + 2 : p, ' ', int(r.cost), ' ', int(r.prio), ' ', yes_no(r.edge), ' ',
                    yes_no(r.p2p), ' ', state_name(r.state), ' ', role_name(r.role));
    }
    return 0;
}

int xc_show_mst_instance_port(xcmd_ctx* ctx) {
    uint32_t mstid = 0;
    char* word = nullptr;
    if (int r = xcmd_arg_get(ctx, 5, &mstid)) return r;
    if (int r = xcmd_arg_get(ctx, 0, &word)) return r;
    MstpInstTable t;
    if (!FE_Mstp_IsEnabled() || FE_Mstp_GetInstTable(&t) != 0) {
        cons_puts(kMstpOff);
        return 0;
    }
    const int p = xc_uport_from_string(word);
    if (p == 0) {
        invalid_port();
        return 0;
    }
    // The port is checked before the instance, so if both are wrong only the port warning appears.
    const int k = instance_of(t, mstid);
    if (k < 0) {
        cons_puts("  Warning: the MSTP not exist !");
        return 0;
    }
    cons_chan_putc('\n');
    cons_printf("Instance%2cPort%2cPath_Cost%2cPriority%2cEdge      %2cP2P %2cStatus\tRole\n", ' ', ' ', ' ', ' ', ' ',
                ' ');
    show_dashes(82);
    const mstp_row r = mstp_row_of(p, k);
    // The port is shown as typed, in the same four-character field as the numbers in the full
    // listing.
    cons_printf("%8d%2c%4s%2c%-9d%2c%-8d%2c%-10s%2c%-4s%2c%-10s%3c%6s\n", int(mstid), ' ', word, ' ', int(r.cost), ' ',
                int(r.prio), ' ', yes_no(r.edge), ' ', yes_no(r.p2p), ' ', state_name(r.state), ' ',
                role_name(r.role));
    return 0;
}

// ---------------------------------------------------------------- 802.1X

namespace {
// The enabled set is one bit per port in 8 bytes, enough for 64 ports. The loops below stop there
// even if the board has more.
constexpr int kDot1xBytes = 8;
// i counts from 0, lowest bit first: index 10 is bit 2 of byte 1.
bool enabled_bit(const uint8_t* set, int i) { return (set[i / 8] >> (i % 8)) & 1; }
}  // namespace

int xc_show_dot1x_config(xcmd_ctx*) {
    uint8_t on = 0;
    FE_Dot1X_GetParam(0, 3, &on);
    uint8_t enabled[kDot1xBytes] = {};
    FE_Dot1X_GetEnabledPorts(enabled);
    // Only the value 1 counts as on. It starts at 0, so a read that writes nothing shows 802.1X as
    // disabled.
    if (on != 1) {
        cons_puts("\n 802.1x disabled!\r");
    } else {
        cons_puts("Port\t\tStatus ");
        cons_puts("----        ----------");
        const int n = show_nports();
        xc_short_pager pager{1, 21};
        for (int i = 0; i < n && i < 8 * kDot1xBytes; ++i) {
            if (!pager.next()) return 0;
            // i counts from 0 and the screen from 1. The last two ports are named outright: with
            // 26 ports, index 24 is g1 and 25 is g2.
            if (i + 1 <= n - 2)
                cons_printf("%-4d\t", i + 1);
            else
                cons_printf("%-4s\t", i + 1 == n - 1 ? "g1" : "g2");
            cons_printf("\t%s\n", enabled_bit(enabled, i) ? "Enabled" : "Disabled");
        }
    }
    cons_puts("\r");
    return 0;
}

int xc_show_dot1x_radius(xcmd_ctx*) {
    uint32_t addr = 0;
    uint16_t port = 0;
    char secret[64] = {};
    // Only a return of 1 means a server is set; the flag then decides all three fields below.
    const bool have = FE_Dot1X_GetRadiusServer(0, &addr, &port, secret) == 1;
    // The key itself never reaches the screen.
    std::memset(secret, 0, sizeof secret);
    cons_printf("\n Servers      IP :\t");
    // The address is a number with its first octet in the top byte, so the shifts go from 24 down
    // to 0.
    if (have)
        cons_printf("%u.%u.%u.%u", addr >> 24, (addr >> 16) & 0xff, (addr >> 8) & 0xff, addr & 0xff);
    else
        cons_printf("%s", "N/A");
    cons_printf("\n UDP Port Number :\t");
    // With no server set, the standard RADIUS authentication port is shown.
    cons_printf("%d", have ? int(port) : 1812);
    cons_printf("\n Key      String :\t");
    // The number of stars is fixed, so it tells nothing about the length of the key.
    cons_puts(have ? "********" : "N/A");
    return 0;
}

int xc_show_dot1x_statistics(xcmd_ctx*) {
    cons_puts("\nPort    Octet_Received  Octet_Transmit    Time    Terminate_Cause    User_Name");
    show_dashes(80, true);
    uint8_t enabled[kDot1xBytes] = {};
    FE_Dot1X_GetEnabledPorts(enabled);
    const int n = show_nports();
    xc_short_pager pager{1, 21};
    for (int i = 0; i < n && i < 8 * kDot1xBytes; ++i) {
        if (!pager.next()) return 0;
        // Declared inside the loop so that each port starts from zeros and an empty name. A port
        // without 802.1X therefore shows 0 and N/A, not the values of the port before it.
        uint32_t rx = 0, tx = 0, time = 0, cause = 0;
        char user[100] = {};
        if (enabled_bit(enabled, i)) {
            // The second argument picks the item: the others here fill a 32-bit number, while item
            // 8 fills the text buffer, so item and destination have to be changed together.
            FE_Dot1X_GetSessionStat(i, 2, &rx);
            FE_Dot1X_GetSessionStat(i, 3, &tx);
            FE_Dot1X_GetSessionStat(i, 7, &time);
            FE_Dot1X_GetSessionStat(i, 0, &cause);
            FE_Dot1X_GetSessionStat(i, 8, user);
            // Ends the name inside the buffer even if the text filled it completely.
            user[sizeof user - 1] = 0;
        }
        if (i + 1 <= n - 2)
            cons_printf(" %u\t%-20u\t%-20u\t%d\t%d\t\t", unsigned(i + 1), rx, tx, int(time), int(cause));
        else
            cons_printf(i + 1 == n - 1 ? " g1\t%-20u\t%-20u\t%d\t%d\t\t" : " g2\t%-20u\t%-20u\t%d\t%d\t\t", rx, tx,
                        int(time), int(cause));
        cons_puts(user[0] ? user : "N/A");
    }
    cons_printf("\n\r");
    return 0;
}

// ---------------------------------------------------------------- IGMP snooping

int xc_show_igmp_groups(xcmd_ctx*) {
    if (igmpsnoop_param_get(IGMPSNOOP_PARAM_ENABLED) == 0) {
        cons_puts("Warning : Please enable igmp first! \r");
        return 0;
    }
    cons_puts("\nNO\tGroup Address\tVID\tMember Port(s)");
    show_dashes(60);
    const int n = show_nports();
    // One bitmap is used for all the groups and refilled by each read. If it has no storage the
    // form ends after the header.
    held_upbmp ports(n);
    if (!ports.b.bits) return 0;
    int lines = 1;
    // The count is asked for on each pass, so a group list that shrinks meanwhile ends the loop.
    // The cap of 256 matches the 8-bit index passed below.
    for (int k = 0; k < igmpsnoop_group_count() && k < 256; ++k) {
        uint32_t group = 0;
        uint16_t vid = 0;
        if (igmpsnoop_group_get(uint8_t(k), &group, &vid, &ports.b) == 0) break;
        // Groups in a VLAN that does not exist are left out. The number shown is still k + 1, so
        // the NO column can have gaps.
        if (!vyx_vlanmgr_exists(vid)) continue;
        // Fits the longest dotted address, 15 characters, and the terminator.
        char addr[16];
        std::snprintf(addr, sizeof addr, "%d.%d.%d.%d", int(group >> 24), int((group >> 16) & 0xff),
                      int((group >> 8) & 0xff), int(group & 0xff));
        char list[8 * 64] = {};
        size_t used = 0;
        for (int p = 1; p <= n; ++p) {
            if (!upbmp_test(&ports.b, p)) continue;
            const bool gig = p > n - 2;
            const int shown = gig ? p - n + 2 : p;
            int w = gig ? std::snprintf(list + used, sizeof list - used, used ? " ,g%d" : "g%d", shown)
                        : std::snprintf(list + used, sizeof list - used, used ? " ,%d" : "%d", shown);
            // Stops once a port no longer fits. `used` is not moved on then, so it stays inside
            // the list and size - used can't wrap.
            if (w < 0 || size_t(w) >= sizeof list - used) break;
            used += size_t(w);
        }
        // Only groups that get a row are counted, not the skipped ones. Starting at 1, the prompt
        // comes before the 21st row.
        if (lines == 21) {
            cons_printf(" --- More <space> --   or (q)uit ---\n");
            for (;;) {
                char c = 0;
                if (!xc_console_key_wait(&c) || c == 'q' || c == 'Q') return 0;
                if (c == ' ') break;
            }
            lines = 0;
        }
        ++lines;
        cons_printf("%d\t%13s\t%3d\t%s\n", k + 1, addr, int(vid), list);
    }
    return 0;
}

int xc_show_igmp_dynamic_router(xcmd_ctx*) {
    if (igmpsnoop_param_get(IGMPSNOOP_PARAM_ENABLED) == 0) {
        cons_puts("Warning : Please enable igmp first! \r");
        return 0;
    }
    // Each call waits on a completion of its own, so two sessions showing
    // the list at once never take each other's end.
    sal_sem_t done = sal_sem_create("igmp_display", sal_sem_BINARY, 0);
    if (!done) {
        cons_puts("Warning: out of memory!");
        return 0;
    }
    // The job lives on this stack and the thread gets a pointer to it, so this function must not
    // return before the thread is done. It also carries this session's socket.
    xc_igmp_display_job job{cons_get_thread_socket(), done};
    // Wait only if the thread was created: with no thread nobody would signal the semaphore, and
    // the wait has no time limit.
    if (sal_thread_create("show_igmp_dynamic_route_port", 16384, 127, xc_show_igmp_dynamic_router_port_thread, &job) ==
        SAL_THREAD_ERROR)
        cons_puts("Warning: out of memory!");
    else
        sal_sem_take(done, sal_sem_FOREVER);
    // Reached on both paths. The thread must not touch the semaphore or the job after signalling,
    // since both are gone from here on.
    sal_sem_destroy(done);
    return 0;
}

// ---------------------------------------------------------------- VLANs

int xc_show_vlan_member(xcmd_ctx* ctx) {
    uint32_t vid = 0;
    if (int r = xcmd_arg_get(ctx, 6, &vid)) return r;
    const int n = show_nports();
    if (!vyx_vlanmgr_exists(int(vid))) {
        cons_printf("Inexistent VLAN %d !\n", int(vid));
        return 0;
    }
    upbmp members{}, untagged{};
    // The two bitmaps belong to this function, so they are released on failure too, in case one
    // had been filled.
    if (vyx_vlanmgr_ports_get(int(vid), &members, &untagged) != 0) {
        upbmp_free(&members);
        upbmp_free(&untagged);
        return 0;
    }
    // One state per user port, then one per link-aggregation group 1..3.
    std::string state(size_t(n + 3), '0');
    // Tells a group without ports, shown as N/A, from one whose ports are outside the VLAN, shown
    // as excluded.
    bool group_used[3] = {};
    for (int p = 1; p <= n; ++p) state[size_t(p - 1)] = member_state(members, untagged, p);
    for (int g = 1; g <= 3; ++g)
        for (int i = 0; i < n; ++i) {
            uint16_t key = 0;
            // Only the call's result matters here, so no place for the port info is given; the key
            // decides the group.
            if (FE_LamGetPortInfo(i, nullptr) != 0 || FE_LamGetPortAdminKey(i, &key) != 0 || key != g) continue;
            group_used[g - 1] = true;
            // Group states follow the port states: with 26 ports, group 1 is at index 26. Each
            // member port overwrites the entry, so the last one speaks for its group.
            state[size_t(n + g - 1)] = member_state(members, untagged, i + 1);
        }
    // The state string now holds what the rows need, so the bitmaps can go before the pager, whose
    // quit path returns early.
    upbmp_free(&members);
    upbmp_free(&untagged);
    // The header has no line end because each row starts with one. The pager therefore ends the
    // open line itself before it prompts.
    cons_printf("Port ID\tExclude%c\tUntagged\tTagged", ' ');
    int rows = 1;
    for (int r = 0; r < n + 3; ++r) {
        // Counting the header as the first line, the prompt comes after 21 rows; later pages hold
        // 22.
        if (rows == 22) {
            cons_chan_putc('\n');
            cons_printf("--- Press <space> to continue, <q> to quit ---\n");
            bool quit = false;
            for (;;) {
                char c = 0;
                if (!xc_console_key_wait(&c) || c == 'q' || c == 'Q') {
                    quit = true;
                    break;
                }
                if (c == ' ') break;
            }
            if (quit) {
                cons_chan_putc('\n');
                return 0;
            }
            rows = 0;
        }
        ++rows;
        if (r < n) {
            char name[8];
            xc_uport_to_string(r + 1, name);
            cons_printf("\n%s", name);
        } else {
            // Rows past the ports are the groups: with 26 ports, r = 26 prints as lag1.
            cons_printf("\nlag%d", r - n + 1);
            if (!group_used[r - n]) {
                cons_printf("\t\tN/A");
                // Skips the state columns; the row was already counted for the pager above.
                continue;
            }
        }
        switch (state[size_t(r)]) {
        case '1': cons_printf("\t--------\tUntagged\t--------"); break;
        case '2': cons_printf("\t--------\t--------\tTagged"); break;
        // Anything that is neither untagged nor tagged is shown as excluded, which covers the '0'
        // each entry starts with.
        default: cons_printf("\tExclude%c\t--------\t--------", ' '); break;
        }
    }
    cons_chan_putc('\n');
    return 0;
}

int xc_show_vlan_number(xcmd_ctx*) {
    cons_printf("Vlan  number:  %d\n", vyx_vlanmgr_count_get());
    cons_printf("Vlan id list:  ");
    for (int i = 0; i < vyx_vlanmgr_count_get(); ++i) {
        const int vid = vyx_vlanmgr_vid_get(i);
        // Ten IDs go on a line, so the 11th (i = 10) starts a new one. Its 13 + 2 blanks match the
        // 15 characters of the "Vlan id list:  " label, which lines the rows up.
        if (i == 0)
            cons_printf("%d", vid);
        else if (i % 10 == 0)
            cons_printf("\n%13c  %d", ' ', vid);
        else
            cons_printf(",  %d", vid);
    }
    cons_chan_putc('\n');
    return 0;
}
