// The "show" forms for ports, QoS and link aggregation: link status, port
// security, rate limits, storm control, mirroring, the QoS maps and modes
// and the link-aggregation groups. They read and change nothing.
#include <cstdio>
#include <cstring>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xc_port.h"
#include "cli/xcmd_tree.h"
#include "core/board_info.h"
#include "core/log.h"
#include "lport/bcmx_auth_cosq.h"
#include "lport/bcmx_mirror.h"
#include "lport/bcmx_port_prop.h"
#include "managers/lockport.h"
#include "managers/portmgr.h"
#include "managers/qosmgr.h"
#include "managers/uport_map.h"
#include "protocols/lacp/lacp.h"

namespace {

using namespace xcport;



// The per-port forms' pager: the prompt before the line at which the
// counter (starting at `start`) reaches `threshold`. False when the user quit.
struct short_pager {
    // Counts the rows since the last prompt, plus whatever the caller starts it with. With {1, 22}
    // the count before port p is p, so the first prompt comes before port 22, after 21 rows; later
    // pages hold 22 rows.
    int count;
    int threshold;
    // Callers pair this with after_line() around each row. The test is for equality, so a counter
    // that jumped past the threshold would not prompt again.
    bool before_line() {
        if (count == threshold) {
            count = 0;
            if (!xcmd_pager_wait()) return false;
        }
        return true;
    }
    void after_line() { ++count; }
};

// The log pager's prompt; only 'q' quits. False when the user quit.
bool log_pager_wait() {
    cons_printf(" --- More <space> --   or (q)uit ---\n");
    for (;;) {
        char c = 0;
        // A failed key read ends the listing like a quit, so the loop can't spin when no key can
        // be had. Keys other than 'q' and space are ignored, capital 'Q' among them.
        if (!xc_console_key_wait(&c)) return false;
        if (c == 'q') {
            cons_chan_putc('\n');
            return false;
        }
        if (c == ' ') return true;
    }
}

// A port word argument: the port it names, 0 for none.
int port_arg(xcmd_ctx* ctx, char** text, int* port) {
    // A nonzero result is the argument lookup's own error, and the handlers pass it straight back.
    // A word that names no port is not an error here: it gives 0 with port 0, so callers test
    // both.
    if (int r = xcmd_arg_get(ctx, 0, text)) return r;
    *port = *text ? xc_uport_from_string(*text) : 0;
    return 0;
}

// Prints one row piece by piece for the 1-based port p. The name is both the first column and the
// label in the log messages, so the single-port form can pass the word as typed.
void status_line(int p, const char* name) {
    bcmx_lport_t l{};
    uport_to_ulpm(p, &l);
    cons_printf("%s\t", name);
    int link = 0, speed = 0, duplex = 0, tx = 0, rx = 0;
    if (bcmx_port_link_status_get(l, &link) != 0)
        log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Get Port #%s link status failed.\n", name);
    // Link state 1 alone counts as up. The variables start at 0, so a failed read that leaves them
    // alone is logged and the row still prints, as Down.
    cons_printf(link == 1 ? "Up\t\t" : "Down\t\t");
    if (bcmx_port_speed_get(l, &speed) != 0) log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Get Port #%s speed failed.\n", name);
    if (bcmx_port_duplex_get(l, &duplex) != 0)
        log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Get Port #%s duplex failed.\n", name);
    // Speed and duplex are read whatever the link state but shown only while the link is up; a
    // down port gets a dash in their place.
    if (link == 1)
        cons_printf(duplex == 1 ? "%dMbps Full\t\t" : "%dMbps Half\t\t", speed);
    else
        cons_printf("  --\t\t\t");
    if (bcmx_port_pause_get(l, &tx, &rx) != 0) log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Get Port #%s pause failed.\n", name);
    // Pause in either direction is enough for "Enabled"; the row does not tell transmit from
    // receive.
    if (link == 1)
        cons_printf(tx == 1 || rx == 1 ? "Enabled\t\t" : "Disabled\t\t");
    else
        cons_printf("  --\t\t\t");
    // The port manager counts ports from 0, hence p - 1. The mask keeps the low 16 bits, so a
    // return of -1 would print as 65535.
    cons_printf("%d\n", portmgr_pvid_get(p - 1) & 0xffff);
}

// The tabs are matched by eye to those in status_line(), so a column changed in one needs the same
// change in the other.
constexpr const char* kPortHeader = "\nPort\tLinkStatus\tSpeedDuplex\t\tFlowControl\t\tPVID";

// ---------------------------------------------------------------- port security

void portsec_line(int p, const char* word) {
    // Prints one port security row. With a word the port is shown as typed, without one as its
    // number; both use a field of four characters, so the columns agree between the two forms.
    bcmx_lport_t l{};
    int mode = 0, limit = 0;
    // The lock mode is read only when the port maps to a logical port; otherwise mode and limit
    // stay 0.
    if (uport_to_ulpm(p, &l) == 0) lockport_mode_get(l, &mode, &limit);
    const char* kind = mode == LOCKPORT_MODE_DYNAMIC_LIMIT ? "Dynamic" : mode == LOCKPORT_MODE_STATIC_ACCEPT ? "Static" : "None";
    if (word) {
        // The entry limit is printed for the dynamic mode alone. Other modes put N/A in a field of
        // the same width, 7.
        if (mode == LOCKPORT_MODE_DYNAMIC_LIMIT)
            cons_printf("%4s %8c %-8s %8c %7d\n", word, ' ', kind, ' ', limit);
        else
            cons_printf("%4s %8c %-8s %8c %7s\n", word, ' ', kind, ' ', "N/A");
    } else if (mode == LOCKPORT_MODE_DYNAMIC_LIMIT) {
        cons_printf("%4d %8c %-8s %8c %7d\n", p, ' ', kind, ' ', limit);
    } else {
        cons_printf("%4d %8c %-8s %8c %7s\n", p, ' ', kind, ' ', "N/A");
    }
}

// ---------------------------------------------------------------- rate limits

void rate_line(const char* name, uint32_t in, uint32_t eg) {
    // A rate of 0 means no limit. The padding differs by case because "%8dkbps" takes 12
    // characters and "No Limit" is given 10: 6+1+12 and 8+1+10 both make 19, so the ingress column
    // ends at the same place.
    if (in && eg)
        cons_printf("%4s %6c %8dkbps %8c %8dkbps\n", name, ' ', int(in), ' ', int(eg));
    else if (in)
        cons_printf("%4s %6c %8dkbps %8c %10s\n", name, ' ', int(in), ' ', "No Limit");
    else if (eg)
        cons_printf("%4s %8c %10s %10c %8dkbps\n", name, ' ', "No Limit", ' ', int(eg));
    else
        cons_printf("%4s %8c %10s %10c %10s\n", name, ' ', "No Limit", ' ', "No Limit");
}

// Reads one direction's rate for a port. False means the failure has been logged and the caller
// should print no row for this port; the name is used for that message alone.
bool rate_read(int p, const char* name, bool egress, uint32_t* rate) {
    bcmx_lport_t l{};
    // The getters want somewhere to put the burst size, but it is not shown.
    uint32_t burst = 0;
    *rate = 0;
    int r = uport_to_ulpm(p, &l);
    // A failed port lookup skips the driver call and falls through to the same log message.
    if (r == 0) r = egress ? bcmx_port_rate_egress_get(l, rate, &burst) : bcmx_port_rate_ingress_get(l, rate, &burst);
    if (r == 0) return true;
    log_printf(LOG_LEVEL_ERROR, LOG_RATE, "Set Rate: Get Port #%s %s rate Failed.\n", name, egress ? "egress" : "ingress");
    return false;
}

// Indexed by storm type minus 1, for types 1 to 5: type 3 gives "Broadcast & known Multicast". The
// order must follow the type numbers.
constexpr const char* kStormTypes[5] = {"Disabled", "Broadcast Only", "Broadcast & known Multicast",
                                        "Broadcast & Unknown Unicast", "Broadcast, Multicast & Unknown Unicast"};

// ---------------------------------------------------------------- mirroring

void mirror_list(const char* label, int (*get)(bcmx_lport_t, int*)) {
    // Prints one labelled line of the ports for which the given getter reports mirroring on.
    // Passing the getter in lets the ingress and egress lists share this loop.
    cons_printf("%s", label);
    const int n = nports();
    bool first = true;
    for (int p = 1; p <= n; ++p) {
        bcmx_lport_t l{};
        int on = 0;
        // A port that can't be mapped or read is left out of the list in the same way as one with
        // mirroring off.
        if (uport_to_ulpm(p, &l) != 0 || get(l, &on) != 0 || !on) continue;
        // The last two ports are shown as g1 and g2. With 26 ports, 24 prints as "24", 25 as "g1"
        // (25 - 26 + 2) and 26 as "g2".
        if (p < n - 1)
            cons_printf(first ? "%d" : ",%d", p);
        else
            cons_printf(first ? "g%d" : ",g%d", p - n + 2);
        // Cleared only after a port was printed, so skipped ports leave no stray comma.
        first = false;
    }
    cons_chan_putc('\n');
}

// ---------------------------------------------------------------- link aggregation

void lag_row(int g, bool all) {
    // Builds one group's row by scanning the ports and comparing each one's LACP admin key with g.
    // It prints no line end; the callers add it.
    const int n = nports();
    // Both lists must start zeroed, because append() finds the end of the text with strlen.
    char active[8 * 130] = {}, members[8 * 130] = {};
    int speed = 0, duplex = 0;
    auto append = [n](char* list, size_t size, int p) {
        // The text is kept terminated within its array, so size - at is at least 1 and snprintf
        // cuts a long list instead of running over. A nonzero length also means a comma is due.
        size_t at = std::strlen(list);
        const char* sep = at ? "," : "";
        if (p < n - 1)
            std::snprintf(list + at, size - at, "%s%d", sep, p);
        else
            std::snprintf(list + at, size - at, "%sg%d", sep, p - n + 2);
    };
    // LACP indexes ports from 0 while user ports start at 1, hence the i + 1 below.
    for (int i = 0; i < n; ++i) {
        LamPortInfo info{};
        uint16_t key = 0;
        // The port info is fetched only to see that the call succeeds; membership rests on the
        // key.
        if (FE_LamGetPortInfo(i, &info) != 0 || FE_LamGetPortAdminKey(i, &key) != 0 || key != g) continue;
        append(members, sizeof members, i + 1);
        bcmx_lport_t l{};
        int link = 0;
        // A member without link stays in the member list but not in the active one, so it has no
        // say in the speed shown.
        if (uport_to_ulpm(i + 1, &l) != 0 || bcmx_port_link_status_get(l, &link) != 0 || link != 1) continue;
        append(active, sizeof active, i + 1);
        // Each active port writes the same two variables, so the row shows the speed and duplex
        // last read.
        bcmx_port_speed_get(l, &speed);
        bcmx_port_duplex_get(l, &duplex);
    }
    // For a one-digit group this gives five characters, "01" and three blanks, the width of the
    // header's first column.
    cons_printf("0%-4d", g);
    if (active[0]) {
        cons_printf("%-20s", active);
        cons_printf(duplex == 1 ? "%dMbps/Full%-4s" : "%dMbps/Half%-4s", speed, "");
        cons_printf("  LACP%-5s", "");
    } else {
        // Both texts fill the 20 characters of the status column, 4+16 and 6+14; the flag only
        // moves the word DOWN two places.
        if (all)
            cons_printf("DOWN%-16s", "");
        else
            cons_printf("  DOWN%-14s", "");
        cons_printf("    --%-10s", "");
        cons_printf("   --%-6s", "");
    }
    cons_printf("%s", members[0] ? members : "   N/A");
}

// Sets the column widths that lag_row() must keep: 5, 20, 16 and 11 characters, then the member
// list.
void lag_header() {
    cons_printf("LAG%-2s", "");
    cons_printf("Link Status%-9s", "");
    cons_printf("Speed/Duplex%-4s", "");
    cons_printf("LAG Mode%-3s", "");
    cons_printf("Port Member");
}

void dashes62() {
    // Room for 62 dashes and the terminator.
    char line[63];
    std::memset(line, '-', 62);
    line[62] = 0;
    cons_puts(line);
}

// Turns a queue number counted from 0 into its label. Out of range, such as the -1 the callers
// preset, gives null, and they then print no entry.
const char* queue_text(int q, const char* const (&texts)[4]) { return q >= 0 && q < 4 ? texts[q] : nullptr; }

}  // namespace

int xc_show_port_all(xcmd_ctx*) {
    cons_puts(kPortHeader);
    short_pager pager{1, 22};
    for (int p = 1; p <= nports(); ++p) {
        // Quitting at the prompt is a normal end, so the handler still returns 0.
        if (!pager.before_line()) return 0;
        char name[8];
        xc_uport_to_string(p, name);
        status_line(p, name);
        pager.after_line();
    }
    return 0;
}

int xc_show_port_index(xcmd_ctx* ctx) {
    // The header goes out before the word is parsed, so a bad port gets its warning below it.
    cons_puts(kPortHeader);
    char* word = nullptr;
    int p = 0;
    if (int r = port_arg(ctx, &word, &p)) return r;
    if (p == 0) {
        // The numbered range stops two short of the port count because the last two ports are
        // entered as g1 and g2: 26 ports give 1-24.
        cons_printf(" Warning : Invalid input, please input 1-%d,g1-g2!\n", nports() - 2);
        return 0;
    }
    status_line(p, word);
    return 0;
}

int xc_show_portsec_port(xcmd_ctx* ctx) {
    char* word = nullptr;
    int p = 0;
    if (int r = port_arg(ctx, &word, &p)) return r;
    // This form takes the numbered ports only: with 26 ports, g1 and g2 (25 and 26) are refused
    // along with unknown words.
    if (p == 0 || p > nports() - 2) {
        cons_printf(" Warning: Invalid input, please input 1-%d!\n", nports() - 2);
        return 0;
    }
    cons_printf(" Port %6c Lock Mode %8c Max-Entries\n", ' ', ' ');
    portsec_line(p, word);
    return 0;
}

int xc_show_portsec_all(xcmd_ctx*) {
    cons_printf(" Port %6c Lock Mode %8c Max-Entries\n", ' ', ' ');
    int count = 1;
    // The range comes from the port security module's own count, not from nports(). Starting at 1,
    // the counter prompts before port 21, and later pages hold 21 rows.
    for (int p = 1; p <= lockport_port_count(); ++p) {
        if (count == 21) {
            count = 0;
            if (!log_pager_wait()) return 0;
        }
        portsec_line(p, nullptr);
        ++count;
    }
    return 0;
}

int xc_show_rate_port(xcmd_ctx* ctx) {
    char* word = nullptr;
    int p = 0;
    if (int r = port_arg(ctx, &word, &p)) return r;
    if (p == 0) {
        cons_printf(" Warning: Invalid input, please input 1-%d,g1-g2!\n", nports() - 2);
        return 0;
    }
    uint32_t eg = 0, in = 0;
    // Both rates are read before anything is printed, so a failed read leaves no header without a
    // row.
    if (!rate_read(p, word, true, &eg) || !rate_read(p, word, false, &in)) return 0;
    cons_printf(" Port %6c Ingress Rate %8c Egress Rate\n", ' ', ' ');
    rate_line(word, in, eg);
    return 0;
}

int xc_show_rate_all(xcmd_ctx*) {
    cons_printf(" Port %6c Ingress Rate %8c Egress Rate\n", ' ', ' ');
    short_pager pager{1, 22};
    for (int p = 1; p <= nports(); ++p) {
        char name[8];
        xc_uport_to_string(p, name);
        uint32_t eg = 0, in = 0;
        // A failed read in either direction ends the whole listing at this port, not just its row.
        if (!rate_read(p, name, true, &eg)) return 0;
        if (!pager.before_line()) return 0;
        if (!rate_read(p, name, false, &in)) return 0;
        rate_line(name, in, eg);
        pager.after_line();
    }
    return 0;
}

int xc_show_storm(xcmd_ctx*) {
    cons_printf(" Port %4c Storm Control Type %24c Storm Control Rate\n", ' ', ' ');
    short_pager pager{1, 22};
    for (int p = 1; p <= nports(); ++p) {
        if (!pager.before_line()) return 0;
        char name[8];
        xc_uport_to_string(p, name);
        int type = 0, rate = 0;
        // The result is not tested; type stays 0 if nothing is written, and the last branch below
        // covers that.
        storm_port_get(p, &type, &rate);
        // Type 1 is the disabled kind, so its rate is not printed.
        if (type == 1)
            cons_printf("%4s %5c %-40s %4c %s\n", name, ' ', kStormTypes[0], ' ', "No Limit");
        else if (type >= 2 && type <= 5)
            cons_printf("%4s %5c %-40s %4c %dkbps\n", name, ' ', kStormTypes[type - 1], ' ', rate);
        else  // the read failed: no kind to name
            cons_printf("%4s %5c %-40s %4c %s\n", name, ' ', "N/A", ' ', "N/A");
        pager.after_line();
    }
    return 0;
}

int xc_show_monitor(xcmd_ctx*) {
    mirror_list("Ingress Mirror Port :", bcmx_mirror_ingress_get);
    mirror_list("Egress Mirror Port  :", bcmx_mirror_egress_get);
    cons_printf("Mirror to Port      :");
    const int n = nports();
    for (int p = 1; p <= n; ++p) {
        bcmx_lport_t l{}, dest{};
        uint32_t flags = 0;
        // Passes over ports with none of the low three flag bits set.
        if (uport_to_ulpm(p, &l) != 0 || bcmx_mirror_port_get(l, &dest, &flags) != 0 || !(flags & 0x7)) continue;
        int u = 0;
        // The destination comes back as a logical port and must be turned into a user port before
        // the g1/g2 naming can be applied.
        ulpm_to_uport(dest, &u);
        if (u < n - 1)
            cons_printf("%d\n", u);
        else
            cons_puts(u == n - 1 ? "g1" : "g2");
        // The first port with a mirror destination settles the answer; the others are not looked
        // at.
        break;
    }
    cons_chan_putc('\n');
    return 0;
}

int xc_show_qos_cos(xcmd_ctx*) {
    int queues[8] = {};
    for (int i = 0; i < 8; ++i) bcmx_cosq_mapping_get(i, &queues[i]);
    cons_puts(" Priority\tQueue ");
    cons_puts(" ----------------------");
    for (int i = 0; i < 8; ++i) {
        cons_printf("%4d%8c", i, ' ');
        // The driver counts queues from 0 and the screen from 1, so queue 0 shows as 1.
        cons_printf("\t %d \n", queues[i] + 1);
    }
    cons_chan_putc('\n');
    return 0;
}

int xc_show_qos_queue(xcmd_ctx*) {
    // The scheduler's weights are read into the handler's own words.
    static int weights[4];
    // Mode 3 prints the weight table and mode 1 a single line; any other value, including the
    // preset 0, prints nothing.
    int mode = 0, delay = 0;
    bcmx_cosq_sched_get(&mode, weights, &delay);
    if (mode == 3) {
        cons_puts(" \n Current Mode : Weighted Round Robin ");
        cons_puts("\n Queue  \t weight ");
        cons_puts(" -------------------------");
        for (int q = 1; q <= 4; ++q) {
            cons_printf("  %d  \t", q);
            cons_printf("\t%4c%u \n", ' ', unsigned(weights[q - 1]));
        }
        cons_printf("\n \r");
    } else if (mode == 1) {
        cons_puts("\n Current Mode : Strict Priority  \n");
    }
    return 0;
}

int xc_show_qos_mode(xcmd_ctx*) {
    // Preset to a value that matches none of the tests, so a read that sets nothing prints
    // nothing.
    int mode = -1;
    qosmgr_mode_get(&mode);
    if (mode == 1) cons_printf("\n Mode%10c DSCP\n\n", ' ');
    if (mode == 2) cons_printf("\n Mode%10c IP Precedence\n\n", ' ');
    if (mode == 0) cons_printf("\n Mode%10c Disabled\n\n", ' ');
    return 0;
}

int xc_show_qos_dscp(xcmd_ctx*) {
    int mode = 0;
    qosmgr_mode_get(&mode);
    // The table is shown only while mode 1, DSCP, is in force.
    if (mode != 1) {
        cons_puts("Warning : Current mode is not DSCP ! ");
        return 0;
    }
    static const char* const kQueues[4] = {" 1 ", " 2 ", " 3 ", " 4 "};
    cons_printf("DSCP %5c Queue       %6c DSCP %5c Queue   \n", ' ', ' ', ' ');
    cons_puts("-------------------------------------------------------- ");
    for (int i = 0; i < 64; ++i) {
        int q = -1;
        qosmgr_dscp_base_get_by_index(i, &q);
        if (const char* t = queue_text(q, kQueues)) cons_printf(" %2d %6c %-6s  ", i, ' ', t);
        // Two entries share a line: even values are followed by padding, odd ones by the line end.
        // This runs even for an entry that was skipped, so the pairs stay in step: 64 values make
        // 32 lines.
        if (i % 2 == 0)
            cons_printf("%12c", ' ');
        else
            cons_chan_putc('\n');
    }
    return 0;
}

int xc_show_qos_precedence(xcmd_ctx*) {
    int mode = 0;
    qosmgr_mode_get(&mode);
    // Mode 2 is IP precedence, as in xc_show_qos_mode(); its table has eight values, one per line.
    if (mode != 2) {
        cons_puts(" Warning : Current mode is not ip precedence ! ");
        return 0;
    }
    static const char* const kQueues[4] = {"  1 ", "  2 ", "  3 ", "  4 "};
    cons_printf("IP-precedence %8c Queue    \n", ' ');
    cons_puts("------------------------------------ ");
    for (int i = 0; i < 8; ++i) {
        int q = -1;
        qosmgr_tos_base_get_by_index(i, &q);
        if (const char* t = queue_text(q, kQueues)) cons_printf(" %6d %16c %4s\n", i, ' ', t);
    }
    return 0;
}

int xc_show_qos_port_all(xcmd_ctx*) {
    cons_printf(" Port %6c Status\n", ' ');
    cons_puts("------------------------");
    for (int i = 0; i < nports(); ++i) {
        int prio = 0;
        qosmgr_port_priority_get_by_index(i, &prio);
        char name[8];
        xc_uport_to_string(i + 1, name);
        // The form shows only whether a priority is set: below 1 reads as disable, 1 and up as
        // enable.
        cons_printf("%4s %7c %s\n", name, ' ', prio < 1 ? "disable" : "enable");
    }
    return 0;
}

int xc_show_qos_port(xcmd_ctx* ctx) {
    char* word = nullptr;
    int p = 0;
    if (int r = port_arg(ctx, &word, &p)) return r;
    if (p == 0) {
        cons_puts(" Warning: Invalid port id! ");
        return 0;
    }
    int prio = 0;
    // The QoS manager counts ports from 0, so user port 1 is index 0.
    qosmgr_port_priority_get_by_index(p - 1, &prio);
    cons_puts(prio < 1 ? " Port  \t Status " : " Port \t Status ");
    cons_puts("------------------------------");
    cons_printf("%2s %5c %2s\n", word, ' ', prio < 1 ? "disable" : "enable");
    return 0;
}

int xc_show_lag_all(xcmd_ctx*) {
    lag_header();
    cons_chan_putc('\n');
    dashes62();
    for (int g = 1; g <= 3; ++g) {
        // The flag picks the DOWN layout for the full table; the single-group form below passes
        // false.
        lag_row(g, true);
        cons_chan_putc('\n');
    }
    return 0;
}

int xc_show_lag_index(xcmd_ctx* ctx) {
    lag_header();
    uint32_t g = 0;
    if (int r = xcmd_arg_get(ctx, 3, &g)) return r;
    if (g > 3) {
        cons_printf("Warning  : The max lag number is %d\n", 3);
        return 0;
    }
    cons_chan_putc('\n');
    dashes62();
    lag_row(int(g), false);
    cons_chan_putc('\n');
    return 0;
}
