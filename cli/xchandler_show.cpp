// The global-mode "show" command: one handler, a table of forms by action
// id, and the forms for the system and its management.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xc_rmon.h"
#include "cli/xc_port.h"
#include "cli/xc_proto.h"
#include "cli/xcmd_tree.h"
#include "cli/xcshow_lldp.h"
#include "core/board_info.h"
#include "core/log.h"
#include "core/nvram.h"
#include "core/sal.h"
#include "core/settings_holders.h"
#include "lport/bcmx_l2.h"
#include "managers/fdbmgr.h"
#include "managers/mcastmgr.h"
#include "managers/system_name.h"
#include "managers/uport_map.h"
#include "netservices/datetime.h"
#include "netservices/net_util.h"
#include "netservices/tacacs.h"
#include "platform/clock.h"
#include "platform/cpuload.h"
#include "platform/heap.h"
#include "protocols/lldp/lldp_sysgroup.h"
#include "snmp/snmp.h"

namespace {

constexpr uint32_t LOG_AGING = LOG_MODULE_AGING;
constexpr const char* kFirmwareVersion = "1.21";
// Printed in place of SNMP community strings and TACACS+ keys, so that the real values do not
// reach the console.
constexpr const char* kMask = "********";
// 16 MB, the figure used for both the percentage and the printed total.
constexpr uint32_t kHeapTotal = 16777216;

const char* nvram_or_na(const char* name) {
    const char* v = nvram_get(name);
    return v ? v : "N/A";
}

// ---------------------------------------------------------------- sysinfo

struct sysinfo_job {
    // Lives on the stack of show_sysinfo, which waits for `done` before leaving; the thread may
    // use it only until it gives that semaphore.
    int sock;
    sal_sem_t done;
};

void sysinfo_thread(void* arg) {
    auto* job = static_cast<sysinfo_job*>(arg);
    // Taken before any printing, so the memory figures describe the moment the thread started.
    plat_mallinfo heap = plat_mallinfo_get();
    // Console output follows a per-thread socket. Without the caller's socket, this new thread's
    // output would not be tied to the session that asked.
    cons_set_thread_socket(job->sock);
    cons_printf("Device          Name:          %s\n", nvram_or_na("DEVICE_NAME"));
    cons_printf("Firmware     Version:          %s\n", kFirmwareVersion);
    cons_printf("Boot         Version:          %s\n", nvram_or_na("CFE_VERSION"));
    char text[256];
    // The buffer serves three fields and is cleared before each, so a getter that writes nothing
    // shows an empty field, not the previous one.
    std::memset(text, 0, sizeof text);
    sysname_get(text);
    cons_printf("System          name:          %s\n", text);
    std::memset(text, 0, sizeof text);
    syslocate_get(text);
    cons_printf("System        locate:          %s\n", text);
    std::memset(text, 0, sizeof text);
    syscontact_get(text);
    cons_printf("System       contact:          %s\n", text);
    int count = 0;
    const uint32_t* id = snmp_sysobjectid_get(&count);
    char oid[512];
    int n = 0;
    oid[0] = 0;
    // Stops once fewer than 13 bytes remain, which keeps room for a dot, ten digits and the
    // terminator. A null id prints an empty OID.
    for (int i = 0; id && i < count && n < int(sizeof oid) - 12; ++i)
        n += std::snprintf(oid + n, sizeof oid - size_t(n), i ? ".%ld" : "%ld", long(id[i]));
    cons_printf("System           OID:          %s\n", oid);
    cons_printf("MAC          Address:          %s\n", nvram_or_na("et1macaddr"));
    cons_printf("CPU      utilization:          %d%%\n", int(plat_cpuload_point1s()));
    // A free figure above the total would make the subtraction wrap round to a huge number. With 4
    // MB free, used is 12582912 bytes, shown as 75%, 12288KB used and 4096KB free.
    uint32_t free_bytes = heap.fordblks > kHeapTotal ? kHeapTotal : heap.fordblks;
    uint32_t used = kHeapTotal - free_bytes;
    cons_printf("Memory   utilization:          %d%%,(Total %dMB , Used %dKB ,Free %dKB )\n",
                int(uint64_t(used) * 100 / kHeapTotal), 16, int(used / 1024), int(free_bytes / 1024));
    cons_clear_thread_socket();
    // This has to follow the last use of job: once it is given, the waiting caller may destroy the
    // semaphore and return, and the structure goes with it.
    sal_sem_give(job->done);
    sal_thread_exit(0);
}

int show_sysinfo() {
    // The semaphore starts empty, so the take below blocks until the thread has printed
    // everything.
    sysinfo_job job{cons_get_thread_socket(), sal_sem_create("show_sysinfo", sal_sem_BINARY, 0)};
    if (!job.done) {
        cons_puts("Warning: out of memory!");
        return 0;
    }
    // If no thread starts, nobody will give the semaphore, so the wait is skipped; waiting would
    // hang the session. Both paths go on to destroy it.
    if (sal_thread_create("show_igmp_dynamic_route_port", 16384, 127, sysinfo_thread, &job) == SAL_THREAD_ERROR)
        cons_puts("Warning: out of memory!");
    else
        sal_sem_take(job.done, sal_sem_FOREVER);
    sal_sem_destroy(job.done);
    return 0;
}

// ---------------------------------------------------------------- network and switch

int show_network() {
    net_if_info info{};
    net_util_if_info_get("eth1", &info, 0);
    uint32_t vid = 0;
    mgmt_vlan_get(&vid);
    cons_printf("\tMAC Address: %s\n", nvram_or_na("et1macaddr"));
    cons_printf("\tManagement VLAN: %d\n", int(vid));
    // Negative states and 0 or 1 mean there is no usable address yet, so they return before the
    // address lines. State 2 is an address from DHCP and 3 a static one; any other value prints
    // N/A with whatever the structure holds.
    switch (info.state) {
    case -1: cons_puts("\n\toff"); return 0;
    case 0:
    case 1: cons_puts("\n\tDHCP in progress!"); return 0;
    case -2: cons_printf("\n\tDHCP Failed !"); return 0;
    default: break;
    }
    cons_printf("\t%s\n", info.state == 3 ? "STATIC" : info.state == 2 ? "DHCP" : "N/A");
    cons_printf("\tIP: %s\n", info.ipaddr);
    cons_printf("\tNetmask: %s\n", info.netmask);
    cons_printf("\tGateway: %s\n", info.gateway);
    return 0;
}

int show_admin_time() {
    cons_printf("switch web-time is %d seconds\n", int(idle_timeout_get()));
    return 0;
}

int show_age_time() {
    int age = 0;
    // A failed read is logged and shown as 0 seconds, so a 0 on the console may mean either.
    if (bcmx_l2_age_timer_get(&age) < 0) {
        log_text(LOG_LEVEL_WARNING, LOG_AGING, "Failed to get l2 age timer");
        age = 0;
    }
    cons_printf("switch aging-time is %d seconds\n", age);
    return 0;
}

int show_mac_table() {
    fdbmgr_show();
    return 0;
}

void port_list_append(char* list, size_t size, int p, bool first) {
    // The last two ports carry g names: with 26 ports, 24 prints as 24, 25 as g1 and 26 as g2.
    // `first` only decides whether a comma goes in front, and the text is cut at the buffer size
    // when the list is full.
    int n = board_info.uport_count;
    size_t at = std::strlen(list);
    if (p < n - 1)
        std::snprintf(list + at, size - at, first ? "%d" : ",%d", p);
    else
        std::snprintf(list + at, size - at, first ? "g%d" : ",g%d", p - n + 2);
}

int show_mcast_table() {
    cons_printf("Group Name %3c Vlan Group %3c Multicast Address %3c Port Membership\n", ' ', ' ', ' ');
    // The count is read again on each pass, so the loop follows a table that shrinks or grows
    // while it is printed.
    for (int i = 0; i < mcastmgr_count_get(); ++i) {
        mcastmgr_addr_t rec{};
        // A record that cannot be read still gets a line, with zeroed fields and an empty port
        // list.
        int ok = mcastmgr_get_by_index(i, &rec) == 0;
        cons_printf("%-10s %4c", rec.name, ' ');
        cons_printf("%-10d %4c", int(rec.vid), ' ');
        cons_printf("%02X:%02X:%02X:%02X:%02X:%02X %4c", rec.mac[0], rec.mac[1], rec.mac[2], rec.mac[3], rec.mac[4],
                    rec.mac[5], ' ');
        char list[256] = {};
        if (ok) {
            bool first = true;
            // Ports start at 1, so bit 0 is passed over; the size is in bytes, hence the 8 bits
            // each.
            for (int p = 1; p < int(8 * rec.ports.size); ++p) {
                if (!upbmp_test(&rec.ports, p)) continue;
                port_list_append(list, sizeof list, p, first);
                first = false;
            }
        }
        cons_puts(list);
        // The bitmap belongs to this pass's record and has to be released before rec goes out of
        // scope.
        upbmp_free(&rec.ports);
    }
    return 0;
}

int show_running_config() {
    console_show_running_config();
    return 0;
}

// ---------------------------------------------------------------- logs

void log_time(uint32_t t, struct tm* tm) {
    // Converted as UTC with no zone applied, so the log shows the stamps as they were stored.
    time_t tt = time_t(t);
    gmtime_r(&tt, tm);
}

// Lists one logger's records from newest to oldest, a screen at a time. `memory` selects the
// layout, the text limit and the blank line between records; `number` selects the logger.
int show_log(int number, bool memory) {
    logger* l = xc_logger_by_number(number);
    // Bit 0 of the capabilities marks a logger that can be read back.
    if (!l || !(l->caps(l) & 1)) {
        cons_puts(memory ? "Warning : Invalid logger id or logger reading not supported!"
                         : "Warning :Invalid logger id or logger reading not supported!");
        return 0;
    }
    uint32_t first = 0;
    int count = l->info(&first, l);
    if (count <= 0) {
        cons_puts("Warning : No entries are available!");
        return 0;
    }
    cons_puts(memory ? "Index Level   Time\t\t   Category\t  Massage" : "Index  Level   Time\t\t   Category\t  Massage");
    char dashes[95];
    std::memset(dashes, '-', 94);
    dashes[94] = 0;
    cons_puts(dashes);
    char text[256];
    int shown = 0;
    // With first 40 and count 3 this visits 42, 41 and 40. The loop has no condition because seq
    // is unsigned: if first is 0, a test for seq >= first would always hold, so the end is checked
    // after printing.
    for (uint32_t seq = first + uint32_t(count) - 1;; --seq) {
        log_record rec{};
        rec.seq = seq;
        rec.text = text;
        // Flash records are read with a limit of 100 bytes against 256 for memory. A record that
        // cannot be read ends the listing, including the older ones behind it.
        if (!l->read(&rec, text, memory ? 256 : 100, l)) break;
        struct tm tm{};
        log_time(rec.time, &tm);
        const char* lvl = log_level_name(rec.level);
        const char* mod = log_module_name(rec.module);
        if (memory)
            cons_printf(" %4u %-7s %4d/%2d/%2d %2d:%02d:%02d %-14s: %s", rec.seq, lvl, tm.tm_year + 1900, tm.tm_mon + 1,
                        tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, mod, text);
        else
            cons_printf(" %4u%2c%-7s %4d/%2d/%2d %2d:%02d:%02d %-14s: %s", rec.seq, ' ', lvl, tm.tm_year + 1900,
                        tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, mod, text);
        size_t tl = std::strlen(text);
        // Records may or may not end in a newline, so one is added only when needed. The length is
        // tested first because an empty text has no last character to look at.
        if (tl == 0 || text[tl - 1] != '\n') cons_chan_putc('\n');
        if (memory) cons_chan_putc('\n');
        // Pauses after every 22 records. Space continues, q or a failed key wait ends the command,
        // and other keys are ignored.
        if (++shown % 22 == 0) {
            cons_printf(" --- More <space> --   or (q)uit ---\n");
            for (;;) {
                char c = 0;
                if (!xc_console_key_wait(&c) || c == 'q') {
                    cons_chan_putc('\n');
                    return 0;
                }
                if (c == ' ') break;
            }
        }
        if (seq == first) break;
    }
    cons_chan_putc('\n');
    return 0;
}

int show_memory_log() { return show_log(1, true); }
int show_flash_log() { return show_log(2, false); }

// ---------------------------------------------------------------- SNMP

const char* model_text(uint32_t m) {
    switch (m) {
    case 1: return "SNMPv1";
    case 2: return "SNMPv2c";
    case 3: return "SNMPv3";
    default: return "N/A";
    }
}

// `index` is a position in the group table, not the group's printed number. A position that cannot
// be read gives N/A, so the row that refers to it is still printed.
void group_name(uint32_t index, char* out, size_t size) {
    snmpmgr_group_entry g{};
    if (snmpmgr_group_get(int(index), &g) == 0)
        std::snprintf(out, size, "%s", g.name);
    else
        std::snprintf(out, size, "N/A");
}

// Limits each SNMP listing to ten positions: a count of 12 gives 10.
uint32_t table_count(uint32_t count) { return count > 10 ? 10 : count; }

int show_trapflags() {
    cons_printf("%-17s%-20s%-18s%-15s%-18s%-10s\n", "Trap Station ID", "Remote IP Address", "Community String",
                "Boot Up Trap", "Link Change Trap", "Version");
    // Held from before the count is read until the function returns, so it covers the count and
    // every entry read. The other SNMP listings take it at the same point.
    snmpmgr_guard g;
    uint32_t n = table_count(snmpmgr_tables()->trap_count);
    for (uint32_t i = 0; i < n; ++i) {
        snmpmgr_trap_entry e{};
        // Unreadable positions are skipped, so the printed ids may have gaps.
        if (snmpmgr_trap_get(int(i), &e) != 0) continue;
        const char* version = e.version == 1 ? "v1" : e.version == 2 ? "v2c" : "N/A";
        // Bit 0 of the flags is the boot trap and bit 1 the link change trap; a value of 3 shows
        // both as Enabled.
        cons_printf("%-17d%-20s%-18s%-15s%-18s%-10s\n", int(e.number), e.host, kMask,
                    e.flags & 1 ? "Enabled" : "Disabled", e.flags & 2 ? "Enabled" : "Disabled", version);
    }
    return 0;
}

int show_snmp_groups() {
    cons_printf("%-15s%-15s%-15s%-15s\n", "Group ID", "Group Name", "SNMP Version", "Access");
    snmpmgr_guard g;
    uint32_t n = table_count(snmpmgr_tables()->group_count);
    for (uint32_t i = 0; i < n; ++i) {
        snmpmgr_group_entry e{};
        if (snmpmgr_group_get(int(i), &e) != 0) continue;
        const char* access = "N/A";
        // Only the values 0 and 1 are recognised; no access at all, or any other pair, stays N/A.
        if (e.read == 1 && e.write == 0) access = "R ";
        else if (e.read == 0 && e.write == 1) access = "W";
        else if (e.read == 1 && e.write == 1) access = "R W";
        cons_printf("%-15d%-15s%-15s%-15s\n", int(e.number), e.name, model_text(e.model), access);
    }
    return 0;
}

int show_snmp_users() {
    cons_printf("%-15s%-15s%-15s%-15s\n", "User ID", "User Name", "Group Name", "SNMP Version");
    snmpmgr_guard g;
    uint32_t n = table_count(snmpmgr_tables()->user_count);
    for (uint32_t i = 0; i < n; ++i) {
        snmpmgr_user_entry e{};
        if (snmpmgr_user_get(int(i), &e) != 0) continue;
        char group[40];
        // The user record holds only the group's position, so the name is looked up for each row
        // while the guard is still held.
        group_name(e.group, group, sizeof group);
        cons_printf("%-15d%-15s%-15s%-15s\n", int(e.number), e.name, group, model_text(e.model));
    }
    return 0;
}

int show_snmp_communities() {
    cons_printf("%-15s%-20s%-20s%-20s\n", "Community ID", "Community String", "Remote Station IP", "Group Name");
    snmpmgr_guard g;
    uint32_t n = table_count(snmpmgr_tables()->community_count);
    for (uint32_t i = 0; i < n; ++i) {
        snmpmgr_community_entry e{};
        if (snmpmgr_community_get(int(i), &e) != 0) continue;
        char group[40];
        group_name(e.group, group, sizeof group);
        cons_printf("%-15d%-20s%-20s%-20s\n", int(e.number), kMask, e.source, group);
    }
    return 0;
}

// ---------------------------------------------------------------- time and TACACS+

void asctime_text(int64_t seconds, char* out, size_t size) {
    // Formats UTC in the layout of the C asctime, including its closing newline. A four-digit year
    // takes 24 characters, the newline and a terminator, 26 bytes in all, so the 30-byte block of
    // show_sntp is enough.
    struct tm tm{};
    time_t t = time_t(seconds);
    gmtime_r(&t, &tm);
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The remainders keep the table lookups in bounds for values above the normal range.
    std::snprintf(out, size, "%s %s %02d %02d:%02d:%02d %d\n", kDays[tm.tm_wday % 7], kMonths[tm.tm_mon % 12],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
}

struct poll_step {
    // Has to equal the configured interval exactly; show_sntp prints no polling line for an
    // interval that is not in the list.
    uint32_t minutes;
    const char* text;
};
constexpr poll_step kPolling[] = {
    {10, "10 minutes"}, {30, "30 minutes"}, {60, "1 hour"},  {120, "2 hours"}, {300, "5 hours"},
    {720, "12 hours"},  {1440, "1 days"},   {2880, "2 days"}, {7200, "5 days"}, {10080, "1 week"},
};

constexpr int XC_PCMEM_SNTP_TIME = 70;

// Local time, zone and daylight saving are shown in any case; the server, polling and last contact
// only when SNTP is enabled.
int show_sntp(xcmd_ctx* ctx) {
    uint8_t on = sntp_enable_get();
    char now[64];
    // The calendar as wide as it is kept: the same date the log shows.
    asctime_text(plat_calendar_get(), now, sizeof now);
    cons_chan_putc('\n');
    cons_printf(" Local time  :\t%s ", now);
    const char* zone = timezone_name_get(int(timezone_get()));
    cons_printf("Time  zone  :\t%s  \n", zone ? zone : "");
    cons_puts(daylight_saving_get() == 1 ? "Daylightsave:\tEnable" : "Daylightsave:\tDisable");
    if (on != 1) {
        cons_puts("\n SNTP server is not enabled! ");
        return 0;
    }
    cons_puts(" SNTP server :\tEnabled");
    char server[16] = {};
    sntp_server_get(server, sizeof server);
    // Ends the text inside the buffer even if the getter filled all 16 bytes.
    server[15] = 0;
    cons_printf("  Server ip  :\t%s \n", server);
    uint32_t interval = sntp_interval_get();
    for (const poll_step& s : kPolling)
        if (s.minutes == interval) cons_printf("  Polling    :\t%s \n", s.text);
    // Command memory, not the stack, holds the text of the last contact. If it cannot be had, the
    // command stops here, after the lines already printed.
    auto* block = static_cast<char*>(xcmd_pcmem(ctx, XC_PCMEM_SNTP_TIME, 30));
    if (!block) return XCMD_E_MEMORY;
    int result = sntp_last_result_get();
    const int64_t last = sntp_last_time_get();
    // Results 0, 2 and 3 have no time worth showing and return at once. Result 1 and the failures
    // 4 to 6 print a label and go on to the time below; any other value prints the time without a
    // label.
    switch (result) {
    case 0: cons_printf("  Last connected status:\t%s \n", "off"); return 0;
    case 2: cons_printf("  Last connected status:\t%s \n", "Invalid parameter(s)"); return 0;
    case 3: cons_printf("  Last connected status:\t%s \n", "Host not found"); return 0;
    case 1: cons_printf("  Last connected OK at : \t"); break;
    case 4:
    case 5:
    case 6: cons_printf("\n  Last connected status Failed at  : \t"); break;
    default: break;
    }
    asctime_text(last, block, 30);
    cons_printf("%s \n", block);
    xcmd_pcmem_remove(ctx->s.mem, XC_PCMEM_SNTP_TIME);
    return 0;
}

int show_tacplus() {
    cons_printf("Authentication type: ");
    switch (tacacs_auth_mode_get()) {
    case 0: cons_puts("LOCAL ONLY"); break;
    case 1: cons_puts("TACPLUS ONLY"); break;
    case 2: cons_puts("TACPLUS AND LOCAL"); break;
    default: cons_chan_putc('\n'); break;
    }
    int count = tacacs_server_count_get();
    if (count == 0) {
        cons_puts("WARNING:Tacplus server list is empty!");
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        char ip[16] = {};
        uint16_t prio = 0, port = 0;
        uint8_t timeout = 0;
        // A server that cannot be read is skipped, but the printed index is still its list
        // position plus one, so the numbering shows a gap.
        if (tacacs_server_get(ip, &prio, &port, &timeout, i) != 0) continue;
        cons_printf("--------------index %d--------------\n", i + 1);
        cons_printf("server:   %s\npriority: %d\nkey:      %s\nport:     %d\ntimeout:  %d\n", ip, prio, kMask, port,
                    timeout);
    }
    return 0;
}

// ---------------------------------------------------------------- dispatch

typedef int (*show_form)(xcmd_ctx* ctx);

// Adapts a form that needs no context to the show_form signature. The function is a template
// argument, so each use is a separate plain function whose address can sit in the constant table.
template <int (*F)()>
int no_ctx(xcmd_ctx*) {
    return F();
}

struct show_row {
    // The action id the command tree passes to xchandler_global_show; it is also the position in
    // the table below, so it has to be between 0 and 79 and appear once.
    int id;
    show_form form;
};
constexpr show_row kForms[] = {
    {73, no_ctx<show_sysinfo>},          {33, no_ctx<show_network>},       {14, no_ctx<show_admin_time>},
    {17, no_ctx<show_age_time>},         {55, no_ctx<show_mac_table>},     {26, no_ctx<show_mcast_table>},
    {24, no_ctx<show_running_config>},   {51, no_ctx<show_memory_log>},    {11, no_ctx<show_flash_log>},
    {64, no_ctx<show_trapflags>},        {76, no_ctx<show_snmp_groups>},   {69, no_ctx<show_snmp_users>},
    {68, no_ctx<show_snmp_communities>}, {70, show_sntp},                  {10, no_ctx<show_tacplus>},
    {36, xc_show_rmon_statistics},       {79, xc_show_rmon_history},       {16, xc_show_rmon_history_index},
    {25, xc_show_rmon_alarm},            {35, xc_show_rmon_alarm_index},   {45, xc_show_rmon_event},
    {29, xc_show_rmon_event_index},      {63, xc_show_rmon_eventlog},
    {6, xcshow_lldp_statistic},          {9, xcshow_lldp_local},           {54, xcshow_lldp_msap},
    {8, xcshow_lldp_msap_entry},
    {20, xc_show_port_all},     {22, xc_show_port_index},     {3, xc_show_portsec_port},  {72, xc_show_portsec_all},
    {0, xc_show_rate_port},     {65, xc_show_rate_all},       {75, xc_show_storm},        {77, xc_show_monitor},
    {44, xc_show_qos_cos},      {37, xc_show_qos_queue},      {48, xc_show_qos_mode},     {40, xc_show_qos_dscp},
    {12, xc_show_qos_precedence}, {38, xc_show_qos_port_all}, {66, xc_show_qos_port},     {62, xc_show_lag_all},
    {61, xc_show_lag_index},
    {41, xc_show_stp_status},            {23, xc_show_stp_interface_all},  {58, xc_show_stp_interface_port},
    {39, xc_show_mst_summary},           {50, xc_show_mst_detailed},       {27, xc_show_mst_instance_all},
    {74, xc_show_mst_instance_port},     {57, xc_show_dot1x_config},       {67, xc_show_dot1x_radius},
    {71, xc_show_dot1x_statistics},      {49, xc_show_igmp_groups},        {46, xc_show_igmp_dynamic_router},
    {42, xc_show_vlan_member},           {59, xc_show_vlan_number},
};

// Table of 80 forms indexed by action id, built from the rows above; ids of
// forms not served here stay empty and are refused.
struct show_table {
    show_form by_id[80] = {};
    constexpr show_table() {
        // Rows may stand in any order, but a repeated id would silently replace the earlier form.
        for (const show_row& r : kForms) by_id[r.id] = r.form;
    }
};
// Built at compile time, so an id outside the array in kForms stops the build instead of writing
// past the table.
constexpr show_table kTable;

}  // namespace

int xchandler_global_show(int id, xcmd_ctx* ctx) {
    // The range test has to come before the lookup. An id inside the range with no row, such as 1,
    // finds a null entry and gets the same error code.
    if (id < 0 || id >= 80 || !kTable.by_id[id]) return XCMD_E_ACTION_ID;
    return kTable.by_id[id](ctx);
}
