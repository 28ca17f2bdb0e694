// The "show rmon" forms: a port's Ethernet counters read from the switch,
// and the probe's history, alarm, event and log tables. They only read.
#include <cstdio>
#include <cstring>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xc_rmon.h"
#include "core/board_info.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/uport_map.h"
#include "rmon/rmon.h"
#include "rmon/rmon_inst.h"

namespace rmon_forms {

// These are the group numbers of the RMON MIB, which the walks and single reads below pass to
// rmon_inst together with a table, a column and the row indexes.
constexpr uint32_t kHistGroup = 2, kEvGroup = 9;
// RMON row indexes are 16-bit, 1 to 65535, so a position of 65536 lies past any row and bounds
// every walk, even one whose reads keep failing.
constexpr uint32_t kWalkEnd = 65536;

// The user port's name as the RMON forms print it.
void port_name(uint32_t p, char* out, size_t size) {
    // The last two user ports carry the gigabit names: with a count of 26, port 25 prints as g1,
    // port 26 as g2 and port 7 as 7.
    const uint32_t n = uint32_t(board_info.uport_count);
    if (p == n - 1) std::snprintf(out, size, "g1");
    else if (p == n) std::snprintf(out, size, "g2");
    else std::snprintf(out, size, "%u", p);
}

// ---------------------------------------------------------------- statistics

// One entry of the two-column counter table: the read and the failed form
// (a right-hand entry's failed form is printed with puts).
struct stat_entry {
    bcm_stat_val_t counter;
    const char* label;      // before the value
    const char* after;      // after the value
    // Holds the whole text, label and dashes included, because its tabs can differ from the read
    // form's, as in the 128-255 row.
    const char* failed;
    // puts adds the line end itself, so the texts marked true carry no newline, while their read
    // form brings its own in after.
    bool failed_puts;
};
// Row order is display order, and an entry whose text ends the line closes the pair. OversizePkts
// follows an entry that already ended its line and ends its own too, so it stands alone; moving or
// adding a row shifts the pairing of those after it.
constexpr stat_entry kStatEntries[] = {
    {snmpEtherStatsDropEvents, "DropEvents\t\t", "\t\t\t", "DropEvents\t\t--\t\t\t", false},
    {snmpEtherStatsMulticastPkts, "MulticastPkts\t\t", "\n", "MulticastPkts\t\t--", true},
    {snmpEtherStatsBroadcastPkts, "BroadcastPkts\t\t", "\t\t\t", "BroadcastPkts\t\t--\t\t\t", false},
    {snmpEtherStatsUndersizePkts, "UndersizePkts\t\t", "\n", "UndersizePkts\t\t--", true},
    {snmpEtherStatsOversizePkts, "OversizePkts\t\t", "\t\t\n", "OversizePkts\t\t--\t\t", true},
    {snmpEtherStatsFragments, "Fragments\t\t", "\t\t\t", "Fragments\t\t--\t\t\t", false},
    {snmpEtherStatsJabbers, "Jabbers\t\t\t", "\t\n", "Jabbers\t\t\t--\t", true},
    {snmpEtherStatsCollisions, "Collisions\t\t", "\t\t\t", "Collisions\t\t--\t\t\t", false},
    {snmpEtherStatsCRCAlignErrors, "CRCAlignErr\t\t", "\t\n", "CRCAlignErr\t\t--\t", true},
    {snmpEtherStatsOctets, "TotalOctets\t\t", "\t\t\t", "TotalOctets\t\t--\t\t\t", false},
    {snmpEtherStatsPkts, "TotalPkts\t\t", "\t\n", "TotalPkts\t\t--\t", true},
    {snmpEtherStatsPkts64Octets, "64 BytePkts\t\t", "\t\t\t", "64 BytePkts\t\t--\t\t\t", false},
    {snmpEtherStatsPkts65to127Octets, "65-127 BytePkts\t\t", "\t\n", "65-127 BytePkts\t\t--\t", true},
    {snmpEtherStatsPkts128to255Octets, "128-255 BytePkts\t", "\t\t\t", "128-255 BytePkts \t  --\t\t", false},
    {snmpEtherStatsPkts256to511Octets, "256-511 BytePkts\t", "\t\n", "256-511 BytePkts\t--\t", true},
    {snmpEtherStatsPkts512to1023Octets, "512-1023 BytePkts\t", "\t\t\t", "512-1023 BytePkts\t--\t\t\t", false},
    {snmpEtherStatsPkts1024to1518Octets, "1024-1518 BytePkts\t", "\t\n", "1024-1518 BytePkts\t--\t", true},
};

// ---------------------------------------------------------------- alarm

// etherStats column names of the alarm display, from column 3.
constexpr const char* kVariableNames[] = {
    "DropEvents",          "Octects",             "Packets",             "BroadcastPkts",
    "MulticastPkts",       "CRCAlignErrors",      "UndersizePkts",       "OversizePkt",
    "Fragments",           "Jabbers",             "Collisions",          "Pkts64Octects",
    "Pkts65to127Octects",  "Pkts128to255Octects", "Pkts256to511Octects", "Pkts512to1023Octects",
    "Pkts1024to1518Octects",
};

// Column 3 maps to entry 0, column 5 to "Packets" and column 19 to the last name. The lower bound
// is tested first so that column - 3 cannot wrap; any other column gives an empty string, never
// null, so the result can go straight to %s.
const char* variable_name(uint32_t column) {
    return column >= 3 && column - 3 < sizeof kVariableNames / sizeof kVariableNames[0] ? kVariableNames[column - 3]
                                                                                        : "";
}

// Selectors for xc_rmon_alarm_column_get. They run one below the column numbers of the MIB's alarm
// table, where the interval is column 2 and the status column 12, so the two must not be mixed.
// Selector 0, used by the alarm walk, yields the row index.
enum : int {
    AL_INTERVAL = 1, AL_VARIABLE = 2, AL_SAMPLE = 3, AL_VALUE = 4, AL_STARTUP = 5, AL_RISING = 6, AL_FALLING = 7,
    AL_RISING_EVENT = 8, AL_FALLING_EVENT = 9, AL_OWNER = 10, AL_STATUS = 11,
};

}  // namespace rmon_forms

using namespace rmon_forms;

int xc_show_rmon_statistics(xcmd_ctx* ctx) {
    char* word = nullptr;
    if (int r = xcmd_arg_get(ctx, 0, &word)) return r;
    const int p = xc_uport_from_string(word);
    bcmx_lport_t lport{};
    // Port 0 is refused before the lookup. A bad port gets a warning and a return of 0, so the
    // caller sees the command as handled.
    if (p == 0 || uport_to_ulpm(p, &lport) != 0) {
        // The two gigabit ports are taken off the count: 26 ports print as 1-24,g1-g2.
        cons_printf(" Warning: Invalid input, please input 1-%d,g1-g2!\n", board_info.uport_count - 2);
        return 0;
    }
    cons_printf("\n");
    cons_puts("\t\t\tSummary\t\t\t\t\t\tSummary");
    // Room for 80 dashes, one blank and the terminator.
    char rule[82];
    std::memset(rule, '-', 80);
    rule[80] = ' ';
    rule[81] = 0;
    cons_puts(rule);
    for (const stat_entry& e : kStatEntries) {
        uint32_t v = 0;
        // Negative results are errors in the switch API. A counter that fails shows dashes and the
        // loop goes on, so one bad counter does not cost the rest of the table.
        if (bcmx_stat_get32(lport, e.counter, &v) >= 0) cons_printf("%s%u%s", e.label, v, e.after);
        else if (e.failed_puts) cons_puts(e.failed);
        else cons_printf("%s", e.failed);
    }
    return 0;
}

// Walks the status column (7) of the history control table from index 0 and prints the rows that
// are valid. Each pass builds a fresh instance at the last position and asks for the row after it.
int xc_show_rmon_history(xcmd_ctx*) {
    cons_puts("\nall available index numbers:");
    uint32_t index = 0;
    while (index < kWalkEnd) {
        rmon_inst at(kHistGroup, 1, 7, index);
        uint32_t status = 0;
        // Mode 0 moves the instance on to the next row, whose index is then taken from it; the
        // single-row forms pass 1 to read exactly the row named.
        const rmon_reading got = rmon_inst_read_u32(at, 0, &status);
        if (!got.ok()) {
            // A row that could not be read is passed over; the end of the column ends the walk.
            if (got.exception == RMON_ERR_NOSUCHNAME) break;
            // Moving one position on gets past the bad row in the end: from position 5 with row 8
            // failing, positions 5, 6 and 7 fail too, and position 8 asks for what follows it.
            ++index;
            continue;
        }
        // A next-row read can run on into another column or table, and an index that did not rise
        // would repeat the loop without end.
        if (!at.in(kHistGroup, 1, 7) || at.index() <= index) break;
        // The position moves before the status test; otherwise the continue below would read the
        // same row again.
        index = at.index();
        if (status != RMON_STATUS_VALID) continue;
        char name[12];
        // The row index is shown as if it were a user port number, so row 25 of a 26-port unit is
        // listed as g1.
        port_name(index, name, sizeof name);
        cons_puts(name);
    }
    cons_printf("\n");
    return 0;
}

int xc_show_rmon_history_index(xcmd_ctx* ctx) {
    uint32_t i = 0;
    if (int r = xcmd_arg_get(ctx, 2, &i)) return r;
    rmon_inst at(kHistGroup, 1, 7, i);
    uint32_t status = 0;
    // A row that cannot be read and a row that exists in another state get different warnings,
    // unlike in the alarm and event forms.
    if (!rmon_inst_read_u32(at, 1, &status).ok()) {
        cons_printf("Warning: Inexistent history index %d !\n", int(i));
        return 0;
    }
    if (status != RMON_STATUS_VALID) {
        cons_printf("Warning: History index %d is disabled !\n", int(i));
        return 0;
    }
    cons_puts("IDX     DE    OCT       PKT     BC     MC     CRC  UD   OV   FM  JB  COL  UT");
    char rule[76];
    std::memset(rule, '-', 75);
    rule[75] = 0;
    cons_puts(rule);
    // Bucket columns 4..14 left-aligned in these widths; utilization (15) ends the line.
    static constexpr int kWidths[] = {6, 10, 8, 7, 7, 5, 5, 5, 4, 4, 5};
    // The sample number is the second index of the bucket table; starting from 0 asks for the
    // oldest bucket still held.
    uint32_t sample = 0;
    while (sample < kWalkEnd) {
        rmon_inst s(kHistGroup, 2, 2, i, sample);
        uint32_t found = 0;
        // The walk ends on a failed read, on leaving the column, on reaching the buckets of
        // another control row, or on a sample number that did not rise.
        if (!rmon_inst_read_u32(s, 0, &found).ok() || !s.in(kHistGroup, 2, 2) || s.index() != i ||
            s.second() <= sample)
            break;
        sample = s.second();
        cons_printf("%-8u", sample);
        // Column 3, the start time of the interval, is not shown. Widths are looked up by c - 4,
        // so column 5, the octets, takes 10 characters.
        for (uint32_t c = 4; c <= 15; ++c) {
            rmon_inst col(kHistGroup, 2, c, i, sample);
            uint32_t v = 0;
            if (!rmon_inst_read_u32(col, 1, &v).ok()) return 0;
            if (c < 15) cons_printf("%-*u", kWidths[c - 4], v);
            else cons_printf("%-u\n", v);
        }
    }
    return 0;
}

int xc_show_rmon_alarm(xcmd_ctx*) {
    cons_puts("\nAll available index numbers:");
    // This walk's own position: another session's walk never moves it.
    uint32_t walk = 0;
    while (walk < kWalkEnd) {
        // Index and status are plain integers, so this walk hands over no buffer.
        xc_rmon_value v{nullptr, 0, 0};
        // Selector 0 in mode 0 returns the index of the next row in v.integer. A failure or an
        // index that does not rise ends the walk.
        if (xc_rmon_alarm_column_get(walk, &v, 0, 0) != 0 || uint32_t(v.integer) <= walk) {
            cons_printf("\n");
            return 0;
        }
        // Saved before the status read, which overwrites v.integer.
        walk = uint32_t(v.integer);
        if (xc_rmon_alarm_column_get(walk, &v, AL_STATUS, 1) == 0 && v.integer == int32_t(RMON_STATUS_VALID))
            cons_printf("%d\n", int(walk));
    }
    cons_printf("\n");
    return 0;
}

int xc_show_rmon_alarm_index(xcmd_ctx* ctx) {
    uint32_t i = 0;
    if (int r = xcmd_arg_get(ctx, 1, &i)) return r;
    // An array of words, because the alarm's variable comes back as an object identifier with one
    // number per word; the owner text later uses the same memory.
    uint32_t buffer[XC_RMON_VALUE_BUF / 4] = {};
    xc_rmon_value v{buffer, sizeof buffer, 0};
    // Status is read first, so a missing row and one that is not valid end alike, before anything
    // is printed.
    if (xc_rmon_alarm_column_get(i, &v, AL_STATUS, 1) != 0 || v.integer != int32_t(RMON_STATUS_VALID)) {
        cons_printf("Warning: Inexistent alarm index %d !\n", int(i));
        return 0;
    }
    cons_printf("%-18s  %d\n", "Index:", int(i));
    // From here a column that cannot be read ends the display quietly, leaving the lines already
    // printed.
    if (xc_rmon_alarm_column_get(i, &v, AL_INTERVAL, 1)) return 0;
    cons_printf("%-18s  %d\n", "Interval:", v.integer);
    if (xc_rmon_alarm_column_get(i, &v, AL_VARIABLE, 1)) return 0;
    // For this column v.integer is the count of identifier parts. In 1.3.6.1.2.1.16.1.1.1.5.3 part
    // 10 is the column and part 11 the port, giving "Packets.3". A shorter identifier leaves 0 for
    // what it lacks.
    const uint32_t column = v.integer > 10 ? buffer[10] : 0, port = v.integer > 11 ? buffer[11] : 0;
    cons_printf("%-18s  %s.", "Variable:", variable_name(column));
    char name[12];
    port_name(port, name, sizeof name);
    cons_puts(name);
    if (xc_rmon_alarm_column_get(i, &v, AL_SAMPLE, 1)) return 0;
    cons_printf("%-18s  %s\n", "Sample_type:", v.integer == 1 ? "Absolute" : "Delta");
    if (xc_rmon_alarm_column_get(i, &v, AL_VALUE, 1)) return 0;
    cons_printf("%-18s  %d\n", "Value:", v.integer);
    if (xc_rmon_alarm_column_get(i, &v, AL_STARTUP, 1)) return 0;
    static constexpr const char* kStartup[] = {"Rising", "Falling", "All"};
    // A value outside 1 to 3 drops the line instead of indexing past the names.
    if (v.integer >= 1 && v.integer <= 3) cons_printf("%-18s  %s\n", "Startup Alarm:", kStartup[v.integer - 1]);
    static constexpr struct {
        int var;
        const char* label;
    } kNumbers[] = {{AL_RISING, "Rthreshold:"},
                    {AL_FALLING, "Fthreshold:"},
                    {AL_RISING_EVENT, "Risingeventindex:"},
                    {AL_FALLING_EVENT, "Fallingeventindex:"}};
    // These four columns are plain integers and print in the order of the table above.
    for (const auto& n : kNumbers) {
        if (xc_rmon_alarm_column_get(i, &v, n.var, 1)) return 0;
        cons_printf("%-18s  %d\n", n.label, v.integer);
    }
    if (xc_rmon_alarm_column_get(i, &v, AL_OWNER, 1)) return 0;
    cons_printf("%-18s  %s\n", "Owner:", static_cast<const char*>(v.buffer));
    return 0;
}

int xc_show_rmon_event(xcmd_ctx*) {
    cons_puts("\nAll available index numbers:");
    uint32_t index = 0;
    while (index < kWalkEnd) {
        rmon_inst at(kEvGroup, 1, 7, index);
        uint32_t status = 0;
        // Any failed read ends this walk, whereas the history walk steps over rows that fail for
        // reasons other than the end of the column.
        if (!rmon_inst_read_u32(at, 0, &status).ok() || !at.in(kEvGroup, 1, 7) || at.index() <= index) break;
        index = at.index();
        if (status == RMON_STATUS_VALID) cons_printf("%d\n", int(index));
    }
    cons_printf("\n");
    return 0;
}

int xc_show_rmon_event_index(xcmd_ctx* ctx) {
    uint32_t i = 0;
    if (int r = xcmd_arg_get(ctx, 1, &i)) return r;
    rmon_inst st(kEvGroup, 1, 7, i);
    uint32_t status = 0;
    if (!rmon_inst_read_u32(st, 1, &status).ok() || status != RMON_STATUS_VALID) {
        cons_printf("Warning: Inexistent event index %d !\n", int(i));
        return 0;
    }
    char text[128];
    uint32_t v = 0;
    cons_printf("%-15s  %d\n", "Index:", int(i));
    // One instance per column of the same event row; each is read exactly, and the first failure
    // ends the display.
    rmon_inst desc(kEvGroup, 1, 2, i), type(kEvGroup, 1, 3, i), community(kEvGroup, 1, 4, i), sent(kEvGroup, 1, 5, i),
        owner(kEvGroup, 1, 6, i);
    if (!rmon_inst_read_text(desc, 1, text, sizeof text).ok()) return 0;
    cons_printf("%-15s  %s\n", "Description:", text);
    if (!rmon_inst_read_u32(type, 1, &v).ok()) return 0;
    static constexpr const char* kTypes[] = {"None", "Log", "SNMP-Trap", "Log and Trap"};
    if (v >= 1 && v <= 4) cons_printf("%-15s  %s\n", "Event Type:", kTypes[v - 1]);
    if (!rmon_inst_read_text(community, 1, text, sizeof text).ok()) return 0;
    cons_printf("%-15s  %s\n", "Community:", text);
    if (!rmon_inst_read_u32(sent, 1, &v).ok()) return 0;
    // The value is in hundredths of a second of agent uptime, not a calendar time: 9384500 becomes
    // 93845 seconds and prints as 1D: 2H: 4M: 5S.
    const uint32_t s = v / 100;
    cons_printf("%-15s  %dD: %dH: %dM: %dS\n", "Last Time Sent:", int(s / 86400), int(s % 86400 / 3600),
                int(s % 3600 / 60), int(s % 60));
    if (!rmon_inst_read_text(owner, 1, text, sizeof text).ok()) return 0;
    cons_printf("%-15s  %s\n", "Owner:", text);
    return 0;
}

int xc_show_rmon_eventlog(xcmd_ctx* ctx) {
    uint32_t i = 0;
    if (int r = xcmd_arg_get(ctx, 1, &i)) return r;
    // The index goes on unchecked, and the command returns 0 whatever the log display finds.
    xc_rmon_eventlog_show(i);
    return 0;
}
