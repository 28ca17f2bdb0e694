// The entry console's "show", "mii" and "ping": they read the switch
// directly, without the command-line engine. Also the network status
// printed at start-up.
#include <cstdlib>
#include <cstring>

#include "cli/cli.h"
#include "cli/console.h"
#include "cli/console_channel.h"
#include "core/board_info.h"
#include "core/log.h"
#include "core/nvram.h"
#include "core/settings_holders.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_port_prop.h"
#include "lport/bcmx_stg_rate.h"
#include "managers/portmgr.h"
#include "managers/uport_map.h"
#include "netservices/net_util.h"
#include "netservices/ping.h"
#include "platform/clock.h"

namespace {

// Turns the words of a console command into switch and network reads and prints the answers as
// tab-separated text on the calling thread's console. The show handler picks a table by its words
// and walks ports 1 to 26, and each row maps its port number to a logical port before reading it.
// Failed port status reads go to the logger, so the table keeps its shape. The mii handler is the
// one that changes switch state. Nothing is cached between calls, and the handlers answer 0 on
// every path, usage errors included.
constexpr uint32_t LOG_PORT = LOG_MODULE_PORT;
constexpr const char* PORT_NAMES = "1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24|g1|g2|l1|l2|l3|l4|l5|l6|l7|l8|all";
constexpr const char* FIRMWARE_VERSION = "1.21";
constexpr const char* BUILD_DATE = "Thu Dec  4 16:12:47 2008";
// Counters of the statistics table: transmitted and received frames.
constexpr bcm_stat_val_t STAT_TX = bcm_stat_val_t(38);
constexpr bcm_stat_val_t STAT_RX = bcm_stat_val_t(39);
// The 24 numbered ports, then g1 and g2 as 25 and 26. Port loops run from 1 up to and including
// this value.
constexpr int SHOW_PORTS = 26;

void show_usage() {
    cons_puts("usage:\tshow port [<port#>|all ]  ................. Display port status");
    cons_puts("\tshow network  ............................. Display switch IP configuration");
    cons_puts("\tshow system  .............................. Display system information.");
    cons_puts("\tshow port statistics [<port#>|all]......... Display port statistics");
}

// The keyword must be a prefix of the typed word, not the reverse: "ports" matches "port", while
// "po" does not.
bool starts_with(const char* word, const char* keyword) { return std::strncmp(word, keyword, std::strlen(keyword)) == 0; }

// The port a name stands for; anything unknown is port 1.
int port_from_name(const char* s) {
    // Inverse of port_column, which prints 26 as G2 by subtracting 24.
    if (std::strcmp(s, "g2") == 0) return 26;
    if (std::strcmp(s, "g1") == 0) return 25;
    // Two-digit names are tried before single digits, because the first character alone would turn
    // "24" into 2 and "12" into 1. A plain "2" fails each of these comparisons at its terminator
    // and reaches the digit test below.
    for (int p = 24; p >= 10; --p) {
        char two[3] = {char('0' + p / 10), char('0' + p % 10), 0};
        if (std::strncmp(s, two, 2) == 0) return p;
    }
    if (s[0] >= '2' && s[0] <= '9') return s[0] - '0';
    return 1;
}

void port_column(int p) {
    if (p > 24)
        cons_printf("G%d\t", p - 24);
    else
        cons_printf("%d\t", p);
}

// A failed read is logged and the row goes on with 0.
void read_or_log(int rc, int p, int* v, const char* what) {
    // The caller's read has already run by now, since its result is the argument rc. On success
    // the value it stored through v is kept.
    if (rc >= 0) return;
    *v = 0;
    if (p > 24)
        log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Get Port %s %s failed.\n", p == 25 ? "g1" : "g2", what);
    else
        log_printf(LOG_LEVEL_ERROR, LOG_PORT, "Get Port #%d %s failed.\n", p, what);
}

// All four reads are made even when the link is down, so their failures are logged either way, but
// speed, duplex and flow control then print as dashes.
void port_row(int p) {
    bcmx_lport_t lp = uport_lport(p);
    int up = 0, speed = 0, duplex = 0, tx = 0, rx = 0;
    port_column(p);
    read_or_log(bcmx_port_link_status_get(lp, &up), p, &up, "link status");
    read_or_log(bcmx_port_speed_get(lp, &speed), p, &speed, "speed");
    read_or_log(bcmx_port_duplex_get(lp, &duplex), p, &duplex, "duplex");
    int pr = bcmx_port_pause_get(lp, &tx, &rx);
    read_or_log(pr, p, &tx, "pause");
    // One call reads both pause directions, and read_or_log clears just tx. Without this line a
    // value left in rx by a failed call could still show flow control as Enabled.
    if (pr < 0) rx = 0;
    cons_printf(up ? "Up\t\t" : "Down\t\t");
    if (up)
        cons_printf(duplex ? "%dMbps Full\t\t" : "%dMbps Half\t\t", speed);
    else
        cons_printf("  --\t\t\t");
    if (up)
        cons_printf((tx || rx) ? "Enabled\t\t" : "Disabled\t\t");
    else
        cons_printf("  --\t\t\t");
    // The PVID lookup counts ports from 0, so port 26 is asked for as 25.
    cons_printf("%d\n", portmgr_pvid_get(p - 1));
}

// 0 selects every port; 1 to 26 prints the header and that single row.
void port_table(int only) {
    cons_puts("\nPort\tLinkStatus\tSpeedDuplex\t\tFlowControl\t\tPVID");
    for (int p = 1; p <= SHOW_PORTS; ++p)
        if (only == 0 || only == p) port_row(p);
}

void counter_row(int p) {
    bcmx_lport_t lp = uport_lport(p);
    // Zeroed first because the results of the reads below are not checked: a read that stores
    // nothing prints as 0.
    uint32_t tx = 0, rx = 0;
    port_column(p);
    bcmx_stat_get32(lp, STAT_TX, &tx);
    bcmx_stat_get32(lp, STAT_RX, &rx);
    cons_printf("%u\t", tx);
    cons_printf("%u\n", rx);
}

void counter_header() { cons_puts("\nPort\tTX\tRX"); }

// Covers both a missing variable and an empty one, so callers can pass the result straight to %s.
const char* nvram_or_na(const char* name) {
    const char* v = nvram_get(name);
    return v && *v ? v : "N/A";
}

void show_system() {
    cons_printf("Boot version \t\t%s\n", nvram_or_na("CFE_VERSION"));
    cons_printf("Device Name \t\t%s\n", nvram_or_na("DEVICE_NAME"));
    cons_printf("Hardware version \t%s\n", nvram_or_na("HW_VERSION"));
    cons_printf("Firmware Version \t%s\n", FIRMWARE_VERSION);
    cons_printf("Build Date \t\t%s\n", BUILD_DATE);
    // Ticks are taken as hundredths of a second. For example, 9000000 ticks give 90000 s: 1 day
    // with 3600 s left over, printed as 1 hour, 0 minutes, 0 seconds.
    long s = long(plat_ticks() / 100);
    long days = s / 86400;
    s %= 86400;
    cons_printf("System Up Time \t\t%ld days, %d hours, %d minutes, %d seconds\n", days, int(s / 3600),
                int(s % 3600 / 60), int(s % 60));
}

void mii_usage() {
    cons_puts("usage: mii storm set <storm_control_value> ...... Configure MII Storm Control Rate, 0 means No Limit ");
    cons_puts("       mii storm get ............................ Dispaly MII Storm Control Rate, 0 means No Limit ");
}

}  // namespace

void console_show_network() {
    cons_printf("\tMAC Address: %s\n", nvram_or_na("et1macaddr"));
    int mode = net_util_config_mode_get("eth1");
    net_if_info info{};
    // Preset to "off" in case the query fills nothing in; the zero from the initializer would read
    // as "DHCP in progress".
    info.state = -1;
    net_util_if_info_get("eth1", &info, 0);
    const char* state = "";
    switch (info.state) {
    case -2: state = "DHCP failed"; break;
    case -1: state = "off"; break;
    case 0:
    case 1: state = "DHCP in progress"; break;
    case 2: state = "DHCP"; break;
    case 3:
        // State 3 means a static address is in use. The configured mode tells whether it was
        // chosen outright or reached after DHCP failed.
        state = mode == NET_MODE_DHCP_FALLBACK         ? "DHCP failed; fallback to static"
                : mode == NET_MODE_DHCP_FALLBACK_RETRY ? "DHCP failed; fallback to static and retry"
                                                       : "static";
        break;
    default: break;
    }
    cons_printf("\t%s\n", state);
    // Addresses are printed just for the two states that have one, DHCP (2) and static or fallback
    // (3).
    if (info.state == 2 || info.state == 3) {
        cons_printf("\tIP: %s\n", info.ipaddr);
        cons_printf("\tNetmask: %s\n", info.netmask);
        cons_printf("\tGateway: %s\n", info.gateway);
    }
    uint32_t vid = 0;
    mgmt_vlan_get(&vid);
    cons_printf("\tManagement VLAN: %d\n", int(vid));
}

int cmd_show(int argc, char** argv) {
    if (argc < 2) {
        show_usage();
        return 0;
    }
    if (argc == 2) {
        if (starts_with(argv[1], "port"))
            port_table(0);
        else if (starts_with(argv[1], "network"))
            console_show_network();
        else if (starts_with(argv[1], "system"))
            show_system();
        else
            show_usage();
        return 0;
    }
    // With three or more words, a port name in the third is handled first. "statistics" is not
    // part of the name list, so it falls through to the counter tables below.
    if (std::strstr(PORT_NAMES, argv[2])) {
        port_table(std::strcmp(argv[2], "all") == 0 ? 0 : port_from_name(argv[2]));
        return 0;
    }
    if (starts_with(argv[2], "statistics")) {
        if (argc == 3) {
            counter_header();
            for (int p = 1; p <= SHOW_PORTS; ++p) counter_row(p);
            return 0;
        }
        if (argc == 4 && std::strstr(PORT_NAMES, argv[3])) {
            bool all = std::strcmp(argv[3], "all") == 0;
            // The header is printed inside the loop, so "all" repeats it above each port's
            // counters, unlike the three-word form, which prints it once.
            for (int p = 1; p <= SHOW_PORTS; ++p) {
                if (!all && p != port_from_name(argv[3])) continue;
                counter_header();
                counter_row(p);
            }
            return 0;
        }
    }
    show_usage();
    return 0;
}

int cmd_mii(int argc, char** argv) {
    if (argc < 2) {
        mii_usage();
        return 0;
    }
    // Index of the "set" or "get" word, as "storm" is optional. In "mii storm set 100" op becomes
    // 2 and the rate is argv[3]; in "mii set 100" op stays 1 and the rate is argv[2].
    int op = 1;
    if (std::strcmp(argv[1], "storm") == 0) {
        if (argc < 3) {
            cons_puts("Unfinished command! ");
            mii_usage();
            return 0;
        }
        op = 2;
    }
    bcmx_lport_t cpu = -1;
    bcmx_unit_cpu_lport_get(0, &cpu);
    if (std::strcmp(argv[op], "set") == 0) {
        // The rate sits at op + 1, so argc must be at least op + 2. "mii storm set" has argc 3 and
        // op 2, and stops here before reading past the words.
        if (argc <= op + 1) {
            cons_puts("Unfinished command! ");
            mii_usage();
            return 0;
        }
        int rate = int(std::strtol(argv[op + 1], nullptr, 10));
        // The same rate goes to all three limits on the CPU port. The "get" branch relies on this:
        // it reads the broadcast limit alone and reports it as the common rate.
        bcmx_rate_bcast_set(rate, 4, cpu);
        bcmx_rate_mcast_set(rate, 6, cpu);
        bcmx_rate_dlfbc_set(rate, 7, cpu);
    } else if (std::strcmp(argv[op], "get") == 0) {
        int rate = 0, flags = 0;
        bcmx_rate_bcast_get(&rate, &flags, cpu);
        cons_printf("MII Storm Control Rate = %d kbps\n", rate);
    }
    return 0;
}

int cmd_ping(int argc, char** argv) {
    // The count is tested first, so argv[1] is not compared when no host was typed.
    if (argc < 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "-help") == 0) {
        cons_puts("usage: ping <host>");
        return 0;
    }
    uint32_t addr = 0;
    if (net_util_ipaddr_parse(argv[1], &addr) < 0) {
        cons_puts("Invalid IP address!");
        return 0;
    }
    ping_run(addr, 4, PING_FLAG_PRINT);
    return 0;
}
