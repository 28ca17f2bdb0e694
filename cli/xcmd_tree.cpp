// The command tree of the three modes. Each mode's root lists its top-level
// keywords in the product's order; a keyword joins its root when its
// commands are built. Paths that share a prefix share its nodes.
#include "cli/xc.h"
#include "cli/xc_rmon.h"
#include "cli/xc_port.h"
#include "cli/xc_proto.h"
#include "cli/xc_stp.h"
#include "cli/xc_l2.h"
#include "cli/xcmd_tree.h"

#include "cli/xc.h"

#include <array>

namespace {

// The choice nodes of a table of entries (long keyword lists).
template <int N>
constexpr std::array<xcmd_node, N> xcmd_entry_nodes(const xcmd_entry_desc (&entries)[N]) {
    // Each node pairs the entry type with the address of one table row, so the table must have
    // static storage and outlive the returned array. N is the table's own bound, which makes a
    // wrong count a compile error. The braces that first zero the array are needed because a
    // constexpr function could not leave it uninitialised before C++20.
    std::array<xcmd_node, N> nodes{};
    for (int i = 0; i < N; ++i) nodes[i] = {&xcmd_t_entry, &entries[i]};
    return nodes;
}

// ---------------------------------------------------------------- global

constexpr xcmd_action_desc g_configuration_act{78, XCMD_F_GLOBAL, xchandler_global_configuration, nullptr,
                                               &xcmd_mode_configure};
// Global actions carry a null generator, the fourth member, while every action of the other two
// modes names an xcgen_ function there. "exit" and "logout" keep separate numbers, 19 and 32, and
// separate handlers although their help text is the same, so one can change without the other.
constexpr xcmd_action_desc g_exit_act{19, XCMD_F_GLOBAL, xchandler_global_exit, nullptr, nullptr};
constexpr xcmd_action_desc g_help_act{30, XCMD_F_GLOBAL, xchandler_global_help, nullptr, nullptr};
constexpr xcmd_action_desc g_logout_act{32, XCMD_F_GLOBAL, xchandler_global_logout, nullptr, nullptr};

// The only global keyword whose action names a mode. That mode object is defined at the end of the
// file, but its declaration in the header is enough for its address to be a constant here.
constexpr xcmd_kwf_desc g_configuration{"configuration", "Enter into global configuration mode", XCMD_F_GLOBAL,
                                        {&xcmd_t_action, &g_configuration_act}};
// The last member of a keyword is the node that may follow it: a node type paired with a matching
// descriptor. The pair must agree, because the descriptor pointer alone does not tell its type.
// Here the node is an action, so the line is complete after one word.
constexpr xcmd_kwf_desc g_exit{"exit", "Exit current shell", XCMD_F_GLOBAL, {&xcmd_t_action, &g_exit_act}};
constexpr xcmd_kwf_desc g_help{"help", "Displays Help information", XCMD_F_GLOBAL, {&xcmd_t_action, &g_help_act}};
constexpr xcmd_kwf_desc g_logout{"logout", "Exit current shell", XCMD_F_GLOBAL, {&xcmd_t_action, &g_logout_act}};


// Whole-switch commands, show forms of the system and its management.
constexpr xcmd_action_desc g_cablediag_act{18, XCMD_F_GLOBAL, xchandler_global_cablediag, nullptr, nullptr};
// The limits 1 and 2 are text lengths, not port numbers: "7", "24" and "g1" fit, "g10" does not.
// "99" fits as well, so the node does not establish that the word names a port. The first member,
// 0, is the argument number under which the word is kept.
constexpr xcmd_word_desc g_cablediag_port{0, "<1-24,g1-g2>", "Set port ID for cable diagnostic", 1, 2, 0,
                                          {&xcmd_t_action, &g_cablediag_act}};
constexpr xcmd_kwf_desc g_cablediag_portkw{"port", "Set port for cable diagnostic", XCMD_F_GLOBAL,
                                           {&xcmd_t_word, &g_cablediag_port}};
// Descriptors are declared child first, because an initialiser can only take the address of a name
// that is already declared. A command is therefore read from the bottom up: cable-diag, port, the
// port word, then action 18. A new step goes between two declarations, and the one below it must
// be pointed at the new node.
constexpr xcmd_kwf_desc g_cablediag{"cable-diag", "Proceed cable diagnostic", XCMD_F_GLOBAL,
                                    {&xcmd_t_kwf, &g_cablediag_portkw}};

// All clear forms share one handler, so the number is what tells them apart; the macro fixes
// everything else. The global actions use each number from 0 to 79 exactly once, so a further
// command that is to stay distinct starts at 80.
#define G_CLEAR_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_GLOBAL, xchandler_global_clear, nullptr, nullptr};
G_CLEAR_ACT(g_clear_arl_dyn_act, 53)
G_CLEAR_ACT(g_clear_arl_static_act, 1)
G_CLEAR_ACT(g_clear_config_act, 31)
G_CLEAR_ACT(g_clear_counters_act, 47)
G_CLEAR_ACT(g_clear_igmp_act, 13)
G_CLEAR_ACT(g_clear_smcast_act, 5)
G_CLEAR_ACT(g_clear_pass_act, 7)
G_CLEAR_ACT(g_clear_lacp_act, 56)
G_CLEAR_ACT(g_clear_logs_act, 4)
G_CLEAR_ACT(g_clear_vlan_act, 52)
#undef G_CLEAR_ACT
constexpr xcmd_num_desc g_clear_vid{1, "<1-4094>", "Vlan id", 1, 4094, 0, 10, {&xcmd_t_action, &g_clear_arl_static_act}};
// Second half of "clear arl static mac <mac> vid <vid>": the MAC is argument 0 and the VLAN
// argument 1, and both are required before action 1 is reached. The number node checks 1 to 4094
// in base 10.
constexpr xcmd_kwf_desc g_clear_vidkw{"vid", "Clear static ARL table from vlan", XCMD_F_GLOBAL, {&xcmd_t_num, &g_clear_vid}};
// A MAC written as six pairs of digits with five separators is 17 characters, the lower limit
// here, so a form without separators (12 characters) is too short for this node. The node looks at
// the length and does not convert the text.
constexpr xcmd_word_desc g_clear_mac{0, "WORD", "mac address", 17, 18, 0, {&xcmd_t_kwf, &g_clear_vidkw}};
constexpr xcmd_kwf_desc g_clear_mackw{"mac", "Clear a mac address from static ARL table", XCMD_F_GLOBAL,
                                      {&xcmd_t_word, &g_clear_mac}};
// Static entries can only be cleared one by one, because the only thing that may follow "static"
// is "mac". "dynamic" ends the line at once and covers the whole dynamic table with action 53.
constexpr xcmd_kwf_desc g_clear_arl_static{"static", "Clear static ARL table entries", XCMD_F_GLOBAL,
                                           {&xcmd_t_kwf, &g_clear_mackw}};
constexpr xcmd_kwf_desc g_clear_arl_dyn{"dynamic", "Clear dynamic ARL table entries", XCMD_F_GLOBAL,
                                        {&xcmd_t_action, &g_clear_arl_dyn_act}};
constexpr xcmd_node g_clear_arl_pairs[] = {{&xcmd_t_kwf, &g_clear_arl_dyn}, {&xcmd_t_kwf, &g_clear_arl_static}};
// An alternative is a pointer to nodes plus a count. Where the count is a literal, as here, it has
// to follow the array: too small hides the last keyword, too large lets a reader of the table run
// past its end.
constexpr xcmd_alt_desc g_clear_arl_alt{g_clear_arl_pairs, 2};
constexpr xcmd_kwf_desc g_clear_arl{"arl", "Clear ARL table entries", XCMD_F_GLOBAL, {&xcmd_t_alt, &g_clear_arl_alt}};
// Ends the line directly, so "clear config" is complete as typed and any further question to the
// user has to come from the handler. The same holds for the other clear words down to "vlan".
constexpr xcmd_kwf_desc g_clear_config{"config", "Restore switch factory default configuration", XCMD_F_GLOBAL,
                                       {&xcmd_t_action, &g_clear_config_act}};
constexpr xcmd_kwf_desc g_clear_counters{"counters", "Clear RMON statistics for entire switch", XCMD_F_GLOBAL,
                                         {&xcmd_t_action, &g_clear_counters_act}};
constexpr xcmd_kwf_desc g_clear_igmp{"igmpsnooping", "Restore igmpsnooping configuration to factory default",
                                     XCMD_F_GLOBAL, {&xcmd_t_action, &g_clear_igmp_act}};
constexpr xcmd_kwf_desc g_clear_smcast{"static-mcast", "Clear static multicast groups", XCMD_F_GLOBAL,
                                       {&xcmd_t_action, &g_clear_smcast_act}};
constexpr xcmd_kwf_desc g_clear_pass{"pass", "Restore administrator's password to factory default", XCMD_F_GLOBAL,
                                     {&xcmd_t_action, &g_clear_pass_act}};
constexpr xcmd_kwf_desc g_clear_lacp{"lacp", "Restore LAG and LACP configuration to factory default", XCMD_F_GLOBAL,
                                     {&xcmd_t_action, &g_clear_lacp_act}};
constexpr xcmd_kwf_desc g_clear_logs{"logs", "Clear memory/flash logs", XCMD_F_GLOBAL,
                                     {&xcmd_t_action, &g_clear_logs_act}};
constexpr xcmd_kwf_desc g_clear_vlan{"vlan", "Delete all VLAN groups", XCMD_F_GLOBAL,
                                     {&xcmd_t_action, &g_clear_vlan_act}};
constexpr xcmd_node g_clear_pairs[] = {
    {&xcmd_t_kwf, &g_clear_arl},    {&xcmd_t_kwf, &g_clear_config}, {&xcmd_t_kwf, &g_clear_counters},
    {&xcmd_t_kwf, &g_clear_igmp},   {&xcmd_t_kwf, &g_clear_smcast}, {&xcmd_t_kwf, &g_clear_pass},
    {&xcmd_t_kwf, &g_clear_lacp},   {&xcmd_t_kwf, &g_clear_logs},   {&xcmd_t_kwf, &g_clear_vlan},
};
// The count is computed from the array, so adding a node to g_clear_pairs is enough to make a new
// clear form reachable. The nine nodes mix direct actions with "arl", which opens a further level.
constexpr xcmd_alt_desc g_clear_alt{g_clear_pairs, int(sizeof g_clear_pairs / sizeof g_clear_pairs[0])};
constexpr xcmd_kwf_desc g_clear{"clear", "Command to clear switch configuration or statistics", XCMD_F_GLOBAL,
                                {&xcmd_t_alt, &g_clear_alt}};

constexpr xcmd_action_desc g_ping_act{15, XCMD_F_GLOBAL, xchandler_global_ping, nullptr, nullptr};
// A typed node names a converter for its text instead of the length limits of a word node or the
// bounds of a number node. xc_conv_ipstr serves every place in the three modes that takes an IP
// address, so its rules apply to all of them.
constexpr xcmd_typed_desc g_ping_ip{0, "A.B.C.D", "Enter IP address of destination host", &xc_conv_ipstr, 0,
                                    {&xcmd_t_action, &g_ping_act}};
constexpr xcmd_kwf_desc g_ping{"ping", "Proceed ping destination host", XCMD_F_GLOBAL, {&xcmd_t_typed, &g_ping_ip}};
// "reload" and the "save" below it are single words without arguments. They are separate commands:
// nothing in the tree ties a reload to an earlier save.
constexpr xcmd_action_desc g_reload_act{2, XCMD_F_GLOBAL, xchandler_global_reload, nullptr, nullptr};
constexpr xcmd_kwf_desc g_reload{"reload", "Reboot System", XCMD_F_GLOBAL, {&xcmd_t_action, &g_reload_act}};
constexpr xcmd_action_desc g_save_act{28, XCMD_F_GLOBAL, xchandler_global_save, nullptr, nullptr};
constexpr xcmd_kwf_desc g_save{"save", "Save configuration", XCMD_F_GLOBAL, {&xcmd_t_action, &g_save_act}};

// Makes two objects for each show form that ends after its keyword: the action, named with the
// suffix _act, and the keyword that points to it. Forms with an argument cannot use it, because
// the keyword's next node is fixed to the action. All the actions go to xchandler_global_show and
// differ by number.
#define G_SHOW(name, id, kw, help)                                                                    \
    constexpr xcmd_action_desc name##_act{id, XCMD_F_GLOBAL, xchandler_global_show, nullptr, nullptr}; \
    constexpr xcmd_kwf_desc name{kw, help, XCMD_F_GLOBAL, {&xcmd_t_action, &name##_act}};
G_SHOW(g_show_sysinfo, 73, "sysinfo", "Display system information including system up time")
G_SHOW(g_show_network, 33, "network", "Configuration for inband connectivity")
G_SHOW(g_show_admintime, 14, "admin-time", "Display the age time of web and console")
G_SHOW(g_show_agetime, 17, "age-time", "Display the age time of L2 table")
G_SHOW(g_show_mactable, 55, "mac-table", "Display address Resolution Protocol cache")
G_SHOW(g_show_mcasttable, 26, "mcast-table", "Display multicast address table")
G_SHOW(g_show_runcfg, 24, "running-config", "Display swtich running config")
G_SHOW(g_show_memlog, 51, "memory-log", "Display memory log")
G_SHOW(g_show_flashlog, 11, "flash-log", "Display flash log")
G_SHOW(g_show_trapflags, 64, "trapflags", "Display the value of trap flags that apply to the switch")
G_SHOW(g_show_snmp_groups, 76, "groups", "Display all SNMP groups")
G_SHOW(g_show_snmp_users, 69, "users", "Display all SNMP users")
G_SHOW(g_show_snmp_comm, 68, "communities", "Display all SNMP communities")
G_SHOW(g_show_sntp, 70, "sntp", "Display swtich sntp infomation")
G_SHOW(g_show_tacplus, 10, "tacplus", "Display tacplus information")
G_SHOW(g_show_lldp_stat, 6, "statistic", "Display lldp statistic")
G_SHOW(g_show_lldp_local, 9, "local", "Display local information")
G_SHOW(g_show_lldp_msap, 54, "msap", "Display msap information")
#undef G_SHOW
constexpr xcmd_node g_show_switch_pairs[] = {{&xcmd_t_kwf, &g_show_admintime}, {&xcmd_t_kwf, &g_show_agetime},
                                             {&xcmd_t_kwf, &g_show_mactable}, {&xcmd_t_kwf, &g_show_mcasttable}};
// Four tables grouped under one word: "show switch admin-time" is action 14, "age-time" 17,
// "mac-table" 55 and "mcast-table" 26. The group itself has no action, so "show switch" alone is
// incomplete.
constexpr xcmd_alt_desc g_show_switch_alt{g_show_switch_pairs, 4};
constexpr xcmd_kwf_desc g_show_switch{"switch", "Display switch information", XCMD_F_GLOBAL,
                                      {&xcmd_t_alt, &g_show_switch_alt}};
constexpr xcmd_node g_show_logging_pairs[] = {{&xcmd_t_kwf, &g_show_memlog}, {&xcmd_t_kwf, &g_show_flashlog}};
// The log to show is picked by keyword and so by action number, 51 for memory and 11 for flash,
// without any argument. The clear command has only the one word "logs" for both.
constexpr xcmd_alt_desc g_show_logging_alt{g_show_logging_pairs, 2};
constexpr xcmd_kwf_desc g_show_logging{"logging", "Display trap records", XCMD_F_GLOBAL,
                                       {&xcmd_t_alt, &g_show_logging_alt}};
constexpr xcmd_node g_show_snmp_pairs[] = {{&xcmd_t_kwf, &g_show_snmp_groups}, {&xcmd_t_kwf, &g_show_snmp_users},
                                           {&xcmd_t_kwf, &g_show_snmp_comm}};
// "show snmp" needs one of these three words. Each has its own action, 76 for groups, 69 for users
// and 68 for communities, so the handler needs no argument to know which list is wanted.
constexpr xcmd_alt_desc g_show_snmp_alt{g_show_snmp_pairs, 3};
// show lldp: counters, the switch's own data, the neighbours.
constexpr xcmd_action_desc g_show_lldp_entry_act{8, XCMD_F_GLOBAL, xchandler_global_show, nullptr, nullptr};
// Argument number 4 although it is the only argument on the line. The numbers are identities
// shared by the whole show command, not positions: 0 is a port word, 1 an alarm or event index, 2
// a history index, 3 a LAG, 4 an LLDP entry, 5 an MST id and 6 a VLAN.
constexpr xcmd_num_desc g_show_lldp_entry_n{4, "<1-26>", "Msap details entry number", 1, 26, 0, 10,
                                            {&xcmd_t_action, &g_show_lldp_entry_act}};
constexpr xcmd_kwf_desc g_show_lldp_entry{"msap-entry", "Display msap details information", XCMD_F_GLOBAL,
                                          {&xcmd_t_num, &g_show_lldp_entry_n}};
// "msap" lists the neighbours and takes nothing more, while "msap-entry" needs an entry number
// from 1 to 26. They are two keywords, each with its own action (54 and 8), and not one keyword
// with an optional number.
constexpr xcmd_node g_show_lldp_pairs[] = {{&xcmd_t_kwf, &g_show_lldp_stat}, {&xcmd_t_kwf, &g_show_lldp_local},
                                           {&xcmd_t_kwf, &g_show_lldp_msap}, {&xcmd_t_kwf, &g_show_lldp_entry}};
constexpr xcmd_alt_desc g_show_lldp_alt{g_show_lldp_pairs, 4};
constexpr xcmd_kwf_desc g_show_lldp{"lldp", "Display LLDP statistics", XCMD_F_GLOBAL, {&xcmd_t_alt, &g_show_lldp_alt}};
constexpr xcmd_kwf_desc g_show_snmp{"snmp", "Display all SNMP config", XCMD_F_GLOBAL, {&xcmd_t_alt, &g_show_snmp_alt}};
// show rmon: the port's counters and the probe's tables.
#define G_SHOW_RMON(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_GLOBAL, xchandler_global_show, nullptr, nullptr};
// History, alarm and event have a pair of actions each, one for the whole table and one for a
// single index: 79 and 16, 25 and 35, 45 and 29. Statistics and the event log have one, because
// their argument is required.
G_SHOW_RMON(g_show_rmon_stats_act, 36)
G_SHOW_RMON(g_show_rmon_hist_act, 79)
G_SHOW_RMON(g_show_rmon_hist_idx_act, 16)
G_SHOW_RMON(g_show_rmon_alarm_act, 25)
G_SHOW_RMON(g_show_rmon_alarm_idx_act, 35)
G_SHOW_RMON(g_show_rmon_event_act, 45)
G_SHOW_RMON(g_show_rmon_event_idx_act, 29)
G_SHOW_RMON(g_show_rmon_log_act, 63)
#undef G_SHOW_RMON
constexpr xcmd_word_desc g_show_rmon_port{0, "<1-24,g1-g2>", "Switch interface index", 1, 2, 0,
                                          {&xcmd_t_action, &g_show_rmon_stats_act}};
// "show rmon statistics 7" leads to action 36 with the port word as argument 0. The port follows
// the keyword directly, without the "port" keyword that most other per-port forms place before it.
constexpr xcmd_kwf_desc g_show_rmon_stats{"statistics", "Display port summary statistics", XCMD_F_GLOBAL,
                                          {&xcmd_t_word, &g_show_rmon_port}};
// History indexes stop at 52, while alarm and event indexes go up to 65535. The history index also
// has an argument number of its own, 2, where alarm, event and event log share 1.
constexpr xcmd_num_desc g_show_rmon_hist_num{2, "<1-52>", "Enter the history index", 1, 52, 0, 10,
                                             {&xcmd_t_action, &g_show_rmon_hist_idx_act}};
constexpr xcmd_kwf_desc g_show_rmon_hist_idx{"index", "Enabled Rmon history index", XCMD_F_GLOBAL,
                                             {&xcmd_t_num, &g_show_rmon_hist_num}};
// The second node is an action that stands as an alternative, so the line may either end after
// "history" or go on with "index". "show rmon history" runs action 79, "show rmon history index 7"
// runs 16 with argument 2 = 7. A plain xcmd_t_action node is used only where nothing else may
// follow.
constexpr xcmd_node g_show_rmon_hist_pairs[] = {{&xcmd_t_kwf, &g_show_rmon_hist_idx},
                                                {&xcmd_t_action_alt, &g_show_rmon_hist_act}};
constexpr xcmd_alt_desc g_show_rmon_hist_alt{g_show_rmon_hist_pairs, 2};
constexpr xcmd_kwf_desc g_show_rmon_hist{"history", "Display RMON history", XCMD_F_GLOBAL,
                                         {&xcmd_t_alt, &g_show_rmon_hist_alt}};
// The bounds 1 to 65535 are those of the alarm index in the configure mode's "rmon alarm" command,
// so every index that can be created there can be asked for here.
constexpr xcmd_num_desc g_show_rmon_alarm_num{1, "<1-65535>", "Enter the alarm index", 1, 65535, 0, 10,
                                              {&xcmd_t_action, &g_show_rmon_alarm_idx_act}};
constexpr xcmd_kwf_desc g_show_rmon_alarm_idx{"index", "Display alarm table", XCMD_F_GLOBAL,
                                              {&xcmd_t_num, &g_show_rmon_alarm_num}};
constexpr xcmd_node g_show_rmon_alarm_pairs[] = {{&xcmd_t_kwf, &g_show_rmon_alarm_idx},
                                                 {&xcmd_t_action_alt, &g_show_rmon_alarm_act}};
// Same shape as the history group: "show rmon alarm" gives the table through action 25, and "show
// rmon alarm index 5" gives one entry through action 35. The optional part hangs on the
// action-alternative node in the list above.
constexpr xcmd_alt_desc g_show_rmon_alarm_alt{g_show_rmon_alarm_pairs, 2};
constexpr xcmd_kwf_desc g_show_rmon_alarm{"alarm", "Display RMON Alarm", XCMD_F_GLOBAL,
                                          {&xcmd_t_alt, &g_show_rmon_alarm_alt}};
constexpr xcmd_num_desc g_show_rmon_event_num{1, "<1-65535>", "Enter the event index", 1, 65535, 0, 10,
                                              {&xcmd_t_action, &g_show_rmon_event_idx_act}};
constexpr xcmd_kwf_desc g_show_rmon_event_idx{"index", "Display event table", XCMD_F_GLOBAL,
                                              {&xcmd_t_num, &g_show_rmon_event_num}};
// "index" is listed first and the action alternative last, the same order as in the history and
// alarm groups. Both members are needed: without the action node, "show rmon event" without an
// index would no longer be a complete line.
constexpr xcmd_node g_show_rmon_event_pairs[] = {{&xcmd_t_kwf, &g_show_rmon_event_idx},
                                                 {&xcmd_t_action_alt, &g_show_rmon_event_act}};
constexpr xcmd_alt_desc g_show_rmon_event_alt{g_show_rmon_event_pairs, 2};
constexpr xcmd_kwf_desc g_show_rmon_event{"event", "Display RMON Event", XCMD_F_GLOBAL,
                                          {&xcmd_t_alt, &g_show_rmon_event_alt}};
// Shares argument number 1 with the alarm and event indexes. That is no conflict, since the three
// sit on different branches and one line can pass through only one of them.
constexpr xcmd_num_desc g_show_rmon_log_num{1, "<1-65535>", "Enter the event index", 1, 65535, 0, 10,
                                            {&xcmd_t_action, &g_show_rmon_log_act}};
// The event log has no form without an index: the keyword is followed by "event_index" and then by
// the number, so "show rmon eventlog event_index 3" is the shortest complete line. The underscore
// is part of the keyword, unlike the dashes used in most others.
constexpr xcmd_kwf_desc g_show_rmon_log_idx{"event_index", "The event index", XCMD_F_GLOBAL,
                                            {&xcmd_t_num, &g_show_rmon_log_num}};
constexpr xcmd_kwf_desc g_show_rmon_log{"eventlog", "Display event log", XCMD_F_GLOBAL,
                                        {&xcmd_t_kwf, &g_show_rmon_log_idx}};
constexpr xcmd_node g_show_rmon_pairs[] = {{&xcmd_t_kwf, &g_show_rmon_stats}, {&xcmd_t_kwf, &g_show_rmon_hist},
                                           {&xcmd_t_kwf, &g_show_rmon_alarm}, {&xcmd_t_kwf, &g_show_rmon_event},
                                           {&xcmd_t_kwf, &g_show_rmon_log}};
// Five groups, of which history, alarm and event can end right after their own keyword. Statistics
// and eventlog still need an argument there.
constexpr xcmd_alt_desc g_show_rmon_alt{g_show_rmon_pairs, 5};
constexpr xcmd_kwf_desc g_show_rmon{"rmon", "Display RMON information", XCMD_F_GLOBAL, {&xcmd_t_alt, &g_show_rmon_alt}};

// Show forms for ports, QoS and link aggregation.
#define G_SHOW_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_GLOBAL, xchandler_global_show, nullptr, nullptr};
// Makes the actions alone, because the keywords that lead to them differ in shape. Number 0, used
// for the rate limit of a single port, is an ordinary action number, so a zero must not be taken
// to mean that there is no action.
G_SHOW_ACT(g_show_port_all_act, 20)
G_SHOW_ACT(g_show_port_index_act, 22)
G_SHOW_ACT(g_show_psec_port_act, 3)
G_SHOW_ACT(g_show_psec_all_act, 72)
G_SHOW_ACT(g_show_rate_port_act, 0)
G_SHOW_ACT(g_show_rate_all_act, 65)
G_SHOW_ACT(g_show_storm_act, 75)
G_SHOW_ACT(g_show_monitor_act, 77)
G_SHOW_ACT(g_show_qos_cos_act, 44)
G_SHOW_ACT(g_show_qos_queue_act, 37)
G_SHOW_ACT(g_show_qos_mode_act, 48)
G_SHOW_ACT(g_show_qos_dscp_act, 40)
G_SHOW_ACT(g_show_qos_prec_act, 12)
G_SHOW_ACT(g_show_qos_pb_all_act, 38)
G_SHOW_ACT(g_show_qos_pb_port_act, 66)
G_SHOW_ACT(g_show_lag_all_act, 62)
G_SHOW_ACT(g_show_lag_index_act, 61)
#undef G_SHOW_ACT
constexpr xcmd_kwf_desc g_show_port_all{"all", "Display all switch interface", XCMD_F_GLOBAL,
                                        {&xcmd_t_action, &g_show_port_all_act}};
// A single port is asked for with "show port port-index g1", which gives action 22 and argument 0
// = "g1"; "show port all" is action 20 and has no argument. The word stays text, so "g1" is kept
// as typed.
constexpr xcmd_word_desc g_show_port_index_arg{0, "<1-24,g1-g2>", "Switch interface index", 1, 2, 0,
                                               {&xcmd_t_action, &g_show_port_index_act}};
constexpr xcmd_kwf_desc g_show_port_index{"port-index", "Specify an switch interface", XCMD_F_GLOBAL,
                                          {&xcmd_t_word, &g_show_port_index_arg}};
constexpr xcmd_node g_show_port_pairs[] = {{&xcmd_t_kwf, &g_show_port_all}, {&xcmd_t_kwf, &g_show_port_index}};
constexpr xcmd_alt_desc g_show_port_alt{g_show_port_pairs, 2};
constexpr xcmd_kwf_desc g_show_port{"port", "Display port mode and settings,display port status", XCMD_F_GLOBAL,
                                    {&xcmd_t_alt, &g_show_port_alt}};
// The label shows 1 to 24 only, but the length limits are the same as for the other port words, so
// "g1" also fits this node. Labels are display text and take no part in the check.
constexpr xcmd_word_desc g_show_psec_port_arg{0, "<1-24>", "Enter an interface number to show", 1, 2, 0,
                                              {&xcmd_t_action, &g_show_psec_port_act}};
constexpr xcmd_kwf_desc g_show_psec_port{"port", "Specify an switch interface", XCMD_F_GLOBAL,
                                         {&xcmd_t_word, &g_show_psec_port_arg}};
constexpr xcmd_kwf_desc g_show_psec_all{"all", "Display all interfaces' status", XCMD_F_GLOBAL,
                                        {&xcmd_t_action, &g_show_psec_all_act}};
// Either one port or all of them must be named; "show port-security" alone ends at no action. The
// two branches have separate actions, 3 with argument 0 and 72 without arguments.
constexpr xcmd_node g_show_psec_pairs[] = {{&xcmd_t_kwf, &g_show_psec_port}, {&xcmd_t_kwf, &g_show_psec_all}};
constexpr xcmd_alt_desc g_show_psec_alt{g_show_psec_pairs, 2};
constexpr xcmd_kwf_desc g_show_psec{"port-security", "Display port security settings", XCMD_F_GLOBAL,
                                    {&xcmd_t_alt, &g_show_psec_alt}};
constexpr xcmd_word_desc g_show_rate_port_arg{0, "<1-24,g1-g2>", "Enter an interface number to show", 1, 2, 0,
                                              {&xcmd_t_action, &g_show_rate_port_act}};
// Each "port" keyword of the show command is a descriptor of its own even where the text is the
// same. A keyword holds its next node, so one shared object could lead to only one action.
constexpr xcmd_kwf_desc g_show_rate_port{"port", "Specify an switch interface", XCMD_F_GLOBAL,
                                         {&xcmd_t_word, &g_show_rate_port_arg}};
constexpr xcmd_kwf_desc g_show_rate_all{"all", "Display all interfaces' status", XCMD_F_GLOBAL,
                                        {&xcmd_t_action, &g_show_rate_all_act}};
// "show rate-limit port 5" ends in action 0 and "show rate-limit all" in 65. The layout is that of
// port-security, with the label of the port word extended to g1 and g2.
constexpr xcmd_node g_show_rate_pairs[] = {{&xcmd_t_kwf, &g_show_rate_port}, {&xcmd_t_kwf, &g_show_rate_all}};
constexpr xcmd_alt_desc g_show_rate_alt{g_show_rate_pairs, 2};
constexpr xcmd_kwf_desc g_show_rate{"rate-limit", "Ingress and Egress Rate Limit information", XCMD_F_GLOBAL,
                                    {&xcmd_t_alt, &g_show_rate_alt}};
// Storm control, and monitor below it, have no per-port form: the keyword is followed by the
// action, 75 or 77, and so no argument reaches the handler.
constexpr xcmd_kwf_desc g_show_storm{"storm-control", "Display storm-control information", XCMD_F_GLOBAL,
                                     {&xcmd_t_action, &g_show_storm_act}};
constexpr xcmd_kwf_desc g_show_monitor{"monitor", "Display port mirroring settings", XCMD_F_GLOBAL,
                                       {&xcmd_t_action, &g_show_monitor_act}};
constexpr xcmd_kwf_desc g_show_qos_cos{"cos", "Display the cos mapping", XCMD_F_GLOBAL,
                                       {&xcmd_t_action, &g_show_qos_cos_act}};
constexpr xcmd_kwf_desc g_show_qos_queue{"queue-settings", "Display the queue-settings mapping", XCMD_F_GLOBAL,
                                         {&xcmd_t_action, &g_show_qos_queue_act}};
constexpr xcmd_kwf_desc g_show_qos_mode{"mode", "Display mode of qos", XCMD_F_GLOBAL,
                                        {&xcmd_t_action, &g_show_qos_mode_act}};
constexpr xcmd_kwf_desc g_show_qos_dscp{"dscp", "Display qos dscp mapping", XCMD_F_GLOBAL,
                                        {&xcmd_t_action, &g_show_qos_dscp_act}};
constexpr xcmd_kwf_desc g_show_qos_prec{"ip-precedence", "Display qos ip precedence mapping", XCMD_F_GLOBAL,
                                        {&xcmd_t_action, &g_show_qos_prec_act}};
// These three belong one level deeper, under "advanced", while "cos" and "queue-settings" stand
// directly under "qos". "show qos dscp" is therefore not a command; "show qos advanced dscp" is,
// with action 40.
constexpr xcmd_node g_show_qos_adv_pairs[] = {{&xcmd_t_kwf, &g_show_qos_mode}, {&xcmd_t_kwf, &g_show_qos_dscp},
                                              {&xcmd_t_kwf, &g_show_qos_prec}};
constexpr xcmd_alt_desc g_show_qos_adv_alt{g_show_qos_adv_pairs, 3};
constexpr xcmd_kwf_desc g_show_qos_adv{"advanced", "Display qos advanced mode information", XCMD_F_GLOBAL,
                                       {&xcmd_t_alt, &g_show_qos_adv_alt}};
constexpr xcmd_kwf_desc g_show_qos_pb_all{"all", "Display all switch interfaces' cos settings", XCMD_F_GLOBAL,
                                          {&xcmd_t_action, &g_show_qos_pb_all_act}};
// The only argument in the QoS show forms. "show qos port-based port 12" reaches action 66 with
// argument 0 = "12", and "show qos port-based all" reaches 38 without one.
constexpr xcmd_word_desc g_show_qos_pb_port_arg{0, "<1-24,g1-g2>", "Enter an interface number", 1, 2, 0,
                                                {&xcmd_t_action, &g_show_qos_pb_port_act}};
constexpr xcmd_kwf_desc g_show_qos_pb_port{"port", "Display class of service information", XCMD_F_GLOBAL,
                                           {&xcmd_t_word, &g_show_qos_pb_port_arg}};
constexpr xcmd_node g_show_qos_pb_pairs[] = {{&xcmd_t_kwf, &g_show_qos_pb_all}, {&xcmd_t_kwf, &g_show_qos_pb_port}};
constexpr xcmd_alt_desc g_show_qos_pb_alt{g_show_qos_pb_pairs, 2};
constexpr xcmd_kwf_desc g_show_qos_pb{"port-based", "Display class of service information", XCMD_F_GLOBAL,
                                      {&xcmd_t_alt, &g_show_qos_pb_alt}};
constexpr xcmd_node g_show_qos_pairs[] = {{&xcmd_t_kwf, &g_show_qos_cos}, {&xcmd_t_kwf, &g_show_qos_queue},
                                          {&xcmd_t_kwf, &g_show_qos_adv}, {&xcmd_t_kwf, &g_show_qos_pb}};
// Two of the four branches, cos and queue-settings, are complete after their own word. The other
// two open a further choice, so the depth of a show qos line varies between three and five words.
constexpr xcmd_alt_desc g_show_qos_alt{g_show_qos_pairs, 4};
constexpr xcmd_kwf_desc g_show_qos{"qos", "Display class of service information", XCMD_F_GLOBAL,
                                   {&xcmd_t_alt, &g_show_qos_alt}};
constexpr xcmd_kwf_desc g_show_lag_all{"all", "Display all switch lag", XCMD_F_GLOBAL,
                                       {&xcmd_t_action, &g_show_lag_all_act}};
// The bounds 1 to 3 match the LAG numbers that the configure mode accepts for addport and delport.
// The label is written with dots instead of a dash, which is display text only and changes nothing
// in the check.
constexpr xcmd_num_desc g_show_lag_index_arg{3, "<1..3>", "Switch lag number", 1, 3, 0, 10,
                                             {&xcmd_t_action, &g_show_lag_index_act}};
constexpr xcmd_kwf_desc g_show_lag_index{"lag-index", "Specify an switch lag", XCMD_F_GLOBAL,
                                         {&xcmd_t_num, &g_show_lag_index_arg}};
// "show lag all" is action 62; "show lag lag-index 2" is action 61 with argument 3 = 2. The word
// is "lag-index" here, while the configure mode uses plain "lag" before the same number.
constexpr xcmd_node g_show_lag_pairs[] = {{&xcmd_t_kwf, &g_show_lag_all}, {&xcmd_t_kwf, &g_show_lag_index}};
constexpr xcmd_alt_desc g_show_lag_alt{g_show_lag_pairs, 2};
constexpr xcmd_kwf_desc g_show_lag{"lag", "Display Link aggregation groups information", XCMD_F_GLOBAL,
                                   {&xcmd_t_alt, &g_show_lag_alt}};

// Show forms of spanning tree, 802.1X, IGMP snooping and VLANs.
#define G_SHOW_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_GLOBAL, xchandler_global_show, nullptr, nullptr};
// The macro is defined again with the same body because the earlier block removed it. The numbers
// follow no order along the tree, so the place of a command cannot be worked out from its number,
// nor the other way round.
G_SHOW_ACT(g_show_stp_status_act, 41)
G_SHOW_ACT(g_show_stp_if_all_act, 23)
G_SHOW_ACT(g_show_stp_if_port_act, 58)
G_SHOW_ACT(g_show_mst_summary_act, 39)
G_SHOW_ACT(g_show_mst_detailed_act, 50)
G_SHOW_ACT(g_show_mst_inst_all_act, 27)
G_SHOW_ACT(g_show_mst_inst_port_act, 74)
G_SHOW_ACT(g_show_dot1x_config_act, 57)
G_SHOW_ACT(g_show_dot1x_radius_act, 67)
G_SHOW_ACT(g_show_dot1x_stats_act, 71)
G_SHOW_ACT(g_show_igmp_groups_act, 49)
G_SHOW_ACT(g_show_igmp_dyn_act, 46)
G_SHOW_ACT(g_show_vlan_member_act, 42)
G_SHOW_ACT(g_show_vlan_number_act, 59)
#undef G_SHOW_ACT
constexpr xcmd_kwf_desc g_show_stp_status{"status", "Display spanning tree status", XCMD_F_GLOBAL,
                                          {&xcmd_t_action, &g_show_stp_status_act}};
constexpr xcmd_kwf_desc g_show_stp_if_all{"all", "Display all switch interface", XCMD_F_GLOBAL,
                                          {&xcmd_t_action, &g_show_stp_if_all_act}};
// Another port word of length 1 to 2. Show forms that take a port all keep it under argument 0, so
// the handler can read it in the same place whichever action was chosen.
constexpr xcmd_word_desc g_show_stp_if_port_arg{0, "<1-24,g1-g2>", "Switch interface index", 1, 2, 0,
                                                {&xcmd_t_action, &g_show_stp_if_port_act}};
constexpr xcmd_kwf_desc g_show_stp_if_port{"port", "Specify  an switch interface", XCMD_F_GLOBAL,
                                           {&xcmd_t_word, &g_show_stp_if_port_arg}};
// "show spanning-tree interface all" ends in action 23, and "interface port 3" in action 58. The
// help text names RSTP; the per-instance port data is under "mst instance" instead.
constexpr xcmd_node g_show_stp_if_pairs[] = {{&xcmd_t_kwf, &g_show_stp_if_all}, {&xcmd_t_kwf, &g_show_stp_if_port}};
constexpr xcmd_alt_desc g_show_stp_if_alt{g_show_stp_if_pairs, 2};
constexpr xcmd_kwf_desc g_show_stp_if{"interface", "Display RSTP ports information", XCMD_F_GLOBAL,
                                      {&xcmd_t_alt, &g_show_stp_if_alt}};
constexpr xcmd_kwf_desc g_show_mst_summary{"summary", "Display all MST instance information", XCMD_F_GLOBAL,
                                           {&xcmd_t_action, &g_show_mst_summary_act}};
// Id 0 is accepted when showing, while the configure mode's "mst instance add" starts at 1. Zero
// is the instance that exists without being created, the internal spanning tree of MSTP, so it can
// be shown but not added.
constexpr xcmd_num_desc g_show_mst_detailed_id{5, "<0..4094>", "Input multi spanning tree id", 0, 4094, 0, 10,
                                               {&xcmd_t_action, &g_show_mst_detailed_act}};
constexpr xcmd_kwf_desc g_show_mst_detailed{"detailed", "Display a MST instance information", XCMD_F_GLOBAL,
                                            {&xcmd_t_num, &g_show_mst_detailed_id}};
constexpr xcmd_kwf_desc g_show_mst_inst_all{"all", "Display all switch interface", XCMD_F_GLOBAL,
                                            {&xcmd_t_action, &g_show_mst_inst_all_act}};
constexpr xcmd_word_desc g_show_mst_inst_port_arg{0, "<1-24,g1-g2>", "Switch interface index", 1, 2, 0,
                                                  {&xcmd_t_action, &g_show_mst_inst_port_act}};
// Reached only after an instance id, so a line that passes here already holds argument 5. The port
// word behind it adds argument 0, and the two do not overwrite each other.
constexpr xcmd_kwf_desc g_show_mst_inst_port{"port", "Specify  an switch interface", XCMD_F_GLOBAL,
                                             {&xcmd_t_word, &g_show_mst_inst_port_arg}};
constexpr xcmd_node g_show_mst_inst_pairs[] = {{&xcmd_t_kwf, &g_show_mst_inst_all},
                                               {&xcmd_t_kwf, &g_show_mst_inst_port}};
constexpr xcmd_alt_desc g_show_mst_inst_alt{g_show_mst_inst_pairs, 2};
// The id stands before the alternative, so both continuations share one node: "show spanning-tree
// mst instance 2 all" is action 27 and "instance 2 port 5" is 74, each with argument 5 = 2. The
// port adds argument 0 = "5".
constexpr xcmd_num_desc g_show_mst_inst_id{5, "<0..4094>", "Input multi spanning tree id", 0, 4094, 0, 10,
                                           {&xcmd_t_alt, &g_show_mst_inst_alt}};
constexpr xcmd_kwf_desc g_show_mst_inst{"instance", "Display ports information on a MST instance", XCMD_F_GLOBAL,
                                        {&xcmd_t_num, &g_show_mst_inst_id}};
constexpr xcmd_node g_show_mst_pairs[] = {{&xcmd_t_kwf, &g_show_mst_summary}, {&xcmd_t_kwf, &g_show_mst_detailed},
                                          {&xcmd_t_kwf, &g_show_mst_inst}};
// "summary" needs nothing more, "detailed" needs an id, and "instance" needs an id and then a port
// selection. Each step down gives a narrower view of the same instances.
constexpr xcmd_alt_desc g_show_mst_alt{g_show_mst_pairs, 3};
constexpr xcmd_kwf_desc g_show_mst{"mst", "Display MST information", XCMD_F_GLOBAL, {&xcmd_t_alt, &g_show_mst_alt}};
constexpr xcmd_node g_show_stp_pairs[] = {{&xcmd_t_kwf, &g_show_stp_status}, {&xcmd_t_kwf, &g_show_stp_if},
                                          {&xcmd_t_kwf, &g_show_mst}};
// The deepest branch of the show command: show, spanning-tree, mst, instance, the id, port and the
// port word make seven words before action 74 is reached.
constexpr xcmd_alt_desc g_show_stp_alt{g_show_stp_pairs, 3};
constexpr xcmd_kwf_desc g_show_stp{"spanning-tree", "Display spanning tree information", XCMD_F_GLOBAL,
                                   {&xcmd_t_alt, &g_show_stp_alt}};
constexpr xcmd_kwf_desc g_show_dot1x_config{"config", "Display dot1x and port configuration", XCMD_F_GLOBAL,
                                            {&xcmd_t_action, &g_show_dot1x_config_act}};
constexpr xcmd_kwf_desc g_show_dot1x_radius{"radius", "Display radius configuraion", XCMD_F_GLOBAL,
                                            {&xcmd_t_action, &g_show_dot1x_radius_act}};
constexpr xcmd_kwf_desc g_show_dot1x_stats{"statistics", "Display dot1x statistics", XCMD_F_GLOBAL,
                                           {&xcmd_t_action, &g_show_dot1x_stats_act}};
// None of the three 802.1X forms takes a port. "show dot1x config" is action 57 and covers the
// switch and its ports together, "radius" is 67 and "statistics" 71.
constexpr xcmd_node g_show_dot1x_pairs[] = {{&xcmd_t_kwf, &g_show_dot1x_config}, {&xcmd_t_kwf, &g_show_dot1x_radius},
                                            {&xcmd_t_kwf, &g_show_dot1x_stats}};
constexpr xcmd_alt_desc g_show_dot1x_alt{g_show_dot1x_pairs, 3};
constexpr xcmd_kwf_desc g_show_dot1x{"dot1x", "Display dot1x information", XCMD_F_GLOBAL,
                                     {&xcmd_t_alt, &g_show_dot1x_alt}};
// "groups" also exists under "show snmp". The two cannot be confused, because a keyword is only
// looked for among the nodes of the alternative that the line has reached.
constexpr xcmd_kwf_desc g_show_igmp_groups{"groups", "Display igmp groups information", XCMD_F_GLOBAL,
                                           {&xcmd_t_action, &g_show_igmp_groups_act}};
// The keyword is spelled with underscores, as "event_index" is. Saved or scripted commands have to
// use exactly this text, so a change to dashes would also change the accepted language.
constexpr xcmd_kwf_desc g_show_igmp_dyn{"dynamic_router_port", "Display dynamic router ports information",
                                        XCMD_F_GLOBAL, {&xcmd_t_action, &g_show_igmp_dyn_act}};
constexpr xcmd_node g_show_igmp_pairs[] = {{&xcmd_t_kwf, &g_show_igmp_groups}, {&xcmd_t_kwf, &g_show_igmp_dyn}};
constexpr xcmd_alt_desc g_show_igmp_alt{g_show_igmp_pairs, 2};
constexpr xcmd_kwf_desc g_show_igmp{"igmpsnooping", "Display IGMP Snooping information", XCMD_F_GLOBAL,
                                    {&xcmd_t_alt, &g_show_igmp_alt}};
// VLAN ids run from 1 to 4094 because 802.1Q reserves 0 and 4095. The value is argument 6 here;
// the clear command keeps its VLAN id as argument 1, since argument numbers are arranged per
// command.
constexpr xcmd_num_desc g_show_vlan_member_id{6, "<1..4094>", "Input vlan number", 1, 4094, 0, 10,
                                              {&xcmd_t_action, &g_show_vlan_member_act}};
constexpr xcmd_kwf_desc g_show_vlan_member{"member", "Display VLAN configuration", XCMD_F_GLOBAL,
                                           {&xcmd_t_num, &g_show_vlan_member_id}};
// Asks how many VLANs there are and so takes no id. The configure mode's "vlan add number" uses
// the same word with the opposite meaning: there it must be followed by a VLAN id.
constexpr xcmd_kwf_desc g_show_vlan_number{"number", "Display how many VLAN has been created", XCMD_F_GLOBAL,
                                           {&xcmd_t_action, &g_show_vlan_number_act}};
constexpr xcmd_node g_show_vlan_pairs[] = {{&xcmd_t_kwf, &g_show_vlan_member}, {&xcmd_t_kwf, &g_show_vlan_number}};
constexpr xcmd_alt_desc g_show_vlan_alt{g_show_vlan_pairs, 2};
constexpr xcmd_kwf_desc g_show_vlan{"vlan", "Display VLAN configuration", XCMD_F_GLOBAL,
                                    {&xcmd_t_alt, &g_show_vlan_alt}};
// A show form built above can be typed only once it is listed here. The 22 nodes are all keywords,
// so every show line has at least one word after "show".
constexpr xcmd_node g_show_pairs[] = {
    {&xcmd_t_kwf, &g_show_sysinfo},  {&xcmd_t_kwf, &g_show_network},   {&xcmd_t_kwf, &g_show_switch},
    {&xcmd_t_kwf, &g_show_runcfg},   {&xcmd_t_kwf, &g_show_logging},   {&xcmd_t_kwf, &g_show_trapflags},
    {&xcmd_t_kwf, &g_show_snmp},     {&xcmd_t_kwf, &g_show_sntp},      {&xcmd_t_kwf, &g_show_tacplus},
    {&xcmd_t_kwf, &g_show_rmon},
    {&xcmd_t_kwf, &g_show_lldp},
    {&xcmd_t_kwf, &g_show_port},     {&xcmd_t_kwf, &g_show_psec},      {&xcmd_t_kwf, &g_show_rate},
    {&xcmd_t_kwf, &g_show_storm},    {&xcmd_t_kwf, &g_show_monitor},   {&xcmd_t_kwf, &g_show_qos},
    {&xcmd_t_kwf, &g_show_lag},
    {&xcmd_t_kwf, &g_show_stp},      {&xcmd_t_kwf, &g_show_dot1x},     {&xcmd_t_kwf, &g_show_igmp},
    {&xcmd_t_kwf, &g_show_vlan},
};
// The count follows the array by sizeof, so only the array needs editing for a new form.
// g_show_rmon_alt and the other inner groups use literal counts, which need changing by hand.
constexpr xcmd_alt_desc g_show_alt{g_show_pairs, int(sizeof g_show_pairs / sizeof g_show_pairs[0])};
constexpr xcmd_kwf_desc g_show{"show", "Show configured data", XCMD_F_GLOBAL, {&xcmd_t_alt, &g_show_alt}};

// copy: configuration and firmware over TFTP.
constexpr xcmd_action_desc g_copy_cfg_act{21, XCMD_F_GLOBAL, xchandler_global_copy, nullptr, nullptr};
// Three actions serve the copy command: 21 sends the configuration out, 34 sends the runtime image
// out, and 43 brings either of them in. For 43 the kind is an argument, while for the outgoing
// copies the action itself tells it.
constexpr xcmd_action_desc g_copy_img_act{34, XCMD_F_GLOBAL, xchandler_global_copy, nullptr, nullptr};
constexpr xcmd_action_desc g_copy_in_act{43, XCMD_F_GLOBAL, xchandler_global_copy, nullptr, nullptr};
// File names may have 1 to 128 characters, a limit all three copy forms share. The name is
// argument 1 and the server address argument 0, matching the order in which they are typed.
constexpr xcmd_word_desc g_copy_cfg_file{1, "WORD", "Enter filename for backup configuration", 1, 128, 0,
                                         {&xcmd_t_action, &g_copy_cfg_act}};
constexpr xcmd_kwf_desc g_copy_cfg_filekw{"file", "Specify a filename", XCMD_F_GLOBAL, {&xcmd_t_word, &g_copy_cfg_file}};
// The address comes right after "tftp" and the file name after its own keyword, so a full line is
// "copy nvram_config tftp <ip> file <name>". Leaving out "file" makes the line fail, because the
// node after the address is that keyword.
constexpr xcmd_typed_desc g_copy_cfg_ip{0, "A.B.C.D", "Enter tftp server IP address", &xc_conv_ipstr, 0,
                                        {&xcmd_t_kwf, &g_copy_cfg_filekw}};
constexpr xcmd_kwf_desc g_copy_cfg_tftp{"tftp", "Specify tftp server", XCMD_F_GLOBAL, {&xcmd_t_typed, &g_copy_cfg_ip}};
constexpr xcmd_kwf_desc g_copy_cfg{"nvram_config", "Backup switch configuration", XCMD_F_GLOBAL,
                                   {&xcmd_t_kwf, &g_copy_cfg_tftp}};
// A copy of the configuration file node that differs in its help text and its action, 34. The
// chain for the image is built from separate objects all the way up to "system_image", as every
// link holds its successor.
constexpr xcmd_word_desc g_copy_img_file{1, "WORD", "Enter filename for a backup runtime image", 1, 128, 0,
                                         {&xcmd_t_action, &g_copy_img_act}};
constexpr xcmd_kwf_desc g_copy_img_filekw{"file", "Specify a filename", XCMD_F_GLOBAL, {&xcmd_t_word, &g_copy_img_file}};
constexpr xcmd_typed_desc g_copy_img_ip{0, "A.B.C.D", "Enter tftp server IP address", &xc_conv_ipstr, 0,
                                        {&xcmd_t_kwf, &g_copy_img_filekw}};
constexpr xcmd_kwf_desc g_copy_img_tftp{"tftp", "Specify tftp server", XCMD_F_GLOBAL, {&xcmd_t_typed, &g_copy_img_ip}};
constexpr xcmd_kwf_desc g_copy_img{"system_image", "Backup switch runtime image", XCMD_F_GLOBAL,
                                   {&xcmd_t_kwf, &g_copy_img_tftp}};
// An entry is not a keyword with its own continuation: it supplies a value, here 0 for the
// configuration and 1 for the image, and all entries of one choice go on to the same next node.
constexpr xcmd_entry_desc g_copy_in_cfg{"nvram_config", "Upload configuration file to switch", 0};
constexpr xcmd_entry_desc g_copy_in_img{"system_image", "Upload rutime image to switch", 1};
constexpr xcmd_node g_copy_in_choices[] = {{&xcmd_t_entry, &g_copy_in_cfg}, {&xcmd_t_entry, &g_copy_in_img}};
// The kind is asked last: "copy tftp <ip> file <name> system_image" gives argument 2 = 1 and then
// action 43. Because both kinds end in the same action, the handler has to look at argument 2 to
// know what it is receiving.
constexpr xcmd_choice_desc g_copy_in_kind{2, g_copy_in_choices, 2, {&xcmd_t_action, &g_copy_in_act}};
constexpr xcmd_word_desc g_copy_in_file{1, "WORD", "Enter configuration or runtime image filename", 1, 128, 0,
                                        {&xcmd_t_choice, &g_copy_in_kind}};
constexpr xcmd_kwf_desc g_copy_in_filekw{"file", "Specify a filename", XCMD_F_GLOBAL, {&xcmd_t_word, &g_copy_in_file}};
// The address step of the incoming copy. It sits directly behind the top-level "tftp", while in
// the outgoing forms "tftp" comes after the name of what is sent.
constexpr xcmd_typed_desc g_copy_in_ip{0, "A.B.C.D", "Enter tftp server IP address", &xc_conv_ipstr, 0,
                                       {&xcmd_t_kwf, &g_copy_in_filekw}};
constexpr xcmd_kwf_desc g_copy_in{"tftp", "Upload configuration or runtime image", XCMD_F_GLOBAL,
                                  {&xcmd_t_typed, &g_copy_in_ip}};
// The first word names the source. "nvram_config" and "system_image" send from the switch, "tftp"
// receives from the server, so the direction is settled before any argument is read.
constexpr xcmd_node g_copy_pairs[] = {{&xcmd_t_kwf, &g_copy_cfg}, {&xcmd_t_kwf, &g_copy_img}, {&xcmd_t_kwf, &g_copy_in}};
constexpr xcmd_alt_desc g_copy_alt{g_copy_pairs, 3};
constexpr xcmd_kwf_desc g_copy{"copy", "Upload file from switch to host, or download file to switch from host",
                               XCMD_F_GLOBAL, {&xcmd_t_alt, &g_copy_alt}};
// telnet <A.B.C.D>
constexpr xcmd_action_desc g_telnet_act{60, XCMD_F_GLOBAL, xchandler_global_telnet, nullptr, nullptr};
// The address is the only argument; the tree has no node for a port number. The angle brackets in
// the label are display text, and the converter is the one used for the labels without brackets.
constexpr xcmd_typed_desc g_telnet_ip{0, "<A.B.C.D>", "Enter destination IP address", &xc_conv_ipstr, 0,
                                      {&xcmd_t_action, &g_telnet_act}};
constexpr xcmd_kwf_desc g_telnet{"telnet", "Telnet the other host", XCMD_F_GLOBAL, {&xcmd_t_typed, &g_telnet_ip}};

// The words accepted at the first prompt. Order matters to what reads the table from the start,
// and a keyword that is built but not listed here cannot be reached, even though all its
// descriptors exist.
constexpr xcmd_node g_top[] = {
    {&xcmd_t_kwf, &g_cablediag},
    {&xcmd_t_kwf, &g_clear},
    {&xcmd_t_kwf, &g_configuration},
    {&xcmd_t_kwf, &g_copy},
    {&xcmd_t_kwf, &g_exit},
    {&xcmd_t_kwf, &g_help},
    {&xcmd_t_kwf, &g_logout},
    {&xcmd_t_kwf, &g_ping},
    {&xcmd_t_kwf, &g_reload},
    {&xcmd_t_kwf, &g_save},
    {&xcmd_t_kwf, &g_show},
    {&xcmd_t_kwf, &g_telnet},
};
// Root of the global mode. It is handed out in two ways at the end of the file: inside
// xcmd_mode_global and through xcmd_global_top.
constexpr xcmd_alt_desc g_root{g_top, int(sizeof g_top / sizeof g_top[0])};

// ---------------------------------------------------------------- configure

constexpr xcmd_action_desc c_exit_act{74, XCMD_F_CONFIG, xchandler_configure_exit, xcgen_nothing, nullptr};
// Besides "configuration" in the global mode this is the only action that names a mode. Its mode
// pointer leads to the interface tree, and its generator is xcgen_configure_interface, while the
// exit action above has xcgen_nothing.
constexpr xcmd_action_desc c_interface_act{154, XCMD_F_CONFIG, xchandler_configure_interface, xcgen_configure_interface,
                                           &xcmd_mode_interface};
// The port the nested mode will work on, argument 0. Its label is the general WORD and the
// accepted names are in the help text; the length limit of 1 to 2 is the one the other port words
// have.
constexpr xcmd_word_desc c_interface_port{0, "WORD", "Enter a port ID for configuration (1,2,3...,g1-g2)", 1, 2, 0,
                                          {&xcmd_t_action, &c_interface_act}};

// The configure mode has its own "exit" with its own handler. The flag also differs: every action
// and keyword from here on carries XCMD_F_CONFIG in place of XCMD_F_GLOBAL.
constexpr xcmd_kwf_desc c_exit{"exit", "Exit current shell", XCMD_F_CONFIG, {&xcmd_t_action, &c_exit_act}};
constexpr xcmd_kwf_desc c_interface{"interface", "Enter into configure interface mode", XCMD_F_CONFIG,
                                    {&xcmd_t_word, &c_interface_port}};


// From this point each action names both a handler that runs the command and an xcgen_ function.
// The two belong together: an action with a new number has to be known to both.
constexpr xcmd_action_desc c_bridge_act{80, XCMD_F_CONFIG, xchandler_configure_bridge, xcgen_configure_bridge, nullptr};
// The upper bound 1048575 is 2^20 - 1. Zero is accepted as well. "bridge aging-time 600" gives
// argument 0 = 600 and action 80; the default named in the help is text and is not filled in by
// the node.
constexpr xcmd_num_desc c_bridge_age{0, "<0-1048575>", "Enter aging time in seconds, default is 300", 0, 1048575, 0, 10,
                                     {&xcmd_t_action, &c_bridge_act}};
constexpr xcmd_kwf_desc c_bridge_agekw{"aging-time", "Specify aging time", XCMD_F_CONFIG, {&xcmd_t_num, &c_bridge_age}};
// "aging-time" is the only word that may follow "bridge", so the keyword points straight to it. A
// second bridge setting would need an alternative between the two.
constexpr xcmd_kwf_desc c_bridge{"bridge", "Configure switch aging time", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_bridge_agekw}};

// log: syslog servers and the levels of every log target.
#define C_LOG_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_log, xcgen_configure_log, nullptr};
// The names given to the actions matter: the level macro below builds further names by joining a
// prefix to suffixes such as _error_act, and the keywords for add and delete point to the two
// actions made here.
C_LOG_ACT(c_log_add_act, XC_LOG_SERVER_ADD)
C_LOG_ACT(c_log_del_act, XC_LOG_SERVER_DELETE)
#define C_LOG_LEVELS(t, e, w, i, d)                                                                               \
    C_LOG_ACT(t##_error_act, e)                                                                                  \
    C_LOG_ACT(t##_warning_act, w)                                                                                \
    C_LOG_ACT(t##_info_act, i)                                                                                   \
    C_LOG_ACT(t##_debug_act, d)                                                                                  \
    constexpr xcmd_kwf_desc t##_error{"error", "Monitor bi-direction traffic", XCMD_F_CONFIG,                    \
                                      {&xcmd_t_action, &t##_error_act}};                                         \
    constexpr xcmd_kwf_desc t##_warning{"warning", "Monitor ingress traffic", XCMD_F_CONFIG,                     \
                                        {&xcmd_t_action, &t##_warning_act}};                                     \
    constexpr xcmd_kwf_desc t##_info{"info", "Monitor egress traffice", XCMD_F_CONFIG,                           \
                                     {&xcmd_t_action, &t##_info_act}};                                           \
    constexpr xcmd_kwf_desc t##_debug{"debug", "Monitor egress traffice", XCMD_F_CONFIG,                         \
                                      {&xcmd_t_action, &t##_debug_act}};                                         \
    constexpr xcmd_node t##_levels[] = {{&xcmd_t_kwf, &t##_error}, {&xcmd_t_kwf, &t##_warning},                 \
                                        {&xcmd_t_kwf, &t##_info}, {&xcmd_t_kwf, &t##_debug}};                    \
    constexpr xcmd_alt_desc t##_level_alt{t##_levels, 4};                                                       \
    constexpr xcmd_kwf_desc t##_loglevel{"log-level", "Configure log notification level", XCMD_F_CONFIG,         \
                                         {&xcmd_t_alt, &t##_level_alt}};
C_LOG_LEVELS(c_log_mem, XC_LOG_MEM_ERROR, XC_LOG_MEM_WARNING, XC_LOG_MEM_INFO, XC_LOG_MEM_DEBUG)
C_LOG_LEVELS(c_log_flash, XC_LOG_FLASH_ERROR, XC_LOG_FLASH_WARNING, XC_LOG_FLASH_INFO, XC_LOG_FLASH_DEBUG)
C_LOG_LEVELS(c_log_cons, XC_LOG_CONS_ERROR, XC_LOG_CONS_WARNING, XC_LOG_CONS_INFO, XC_LOG_CONS_DEBUG)
C_LOG_LEVELS(c_log_srv, 158, 122, 59, 22)
#undef C_LOG_LEVELS
#undef C_LOG_ACT
constexpr xcmd_entry_desc c_log_mem_en{"enable", "Enable memory logging on error level", 0};
// The eight enable and disable entries of the four log targets are numbered 0 to 7 in pairs,
// memory, flash, console, server. The value alone tells both target and state: halving it gives
// the target, and an odd value means off. For example 5 is the console, disabled.
constexpr xcmd_entry_desc c_log_mem_dis{"disable", "Disable memory logging on error level", 1};
constexpr xcmd_node c_log_mem_ch[] = {{&xcmd_t_entry, &c_log_mem_en}, {&xcmd_t_entry, &c_log_mem_dis}};
// State first, level second: "log logging-target memory enable log-level info" keeps argument 4 =
// 0 and then takes the action XC_LOG_MEM_INFO. The level is not an argument at all, since each
// level has its own action. A level must be typed even after "disable".
constexpr xcmd_choice_desc c_log_mem_choice{4, c_log_mem_ch, 2, {&xcmd_t_kwf, &c_log_mem_loglevel}};
constexpr xcmd_kwf_desc c_log_mem{"memory", "Specify memory log notify-level", XCMD_F_CONFIG,
                                  {&xcmd_t_choice, &c_log_mem_choice}};
constexpr xcmd_entry_desc c_log_flash_en{"enable", "Enable ram logging on error level", 2};
constexpr xcmd_entry_desc c_log_flash_dis{"disable", "Disable ram logging on error level", 3};
constexpr xcmd_node c_log_flash_ch[] = {{&xcmd_t_entry, &c_log_flash_en}, {&xcmd_t_entry, &c_log_flash_dis}};
// Flash follows the pattern of memory with argument 5 and values 2 and 3. c_log_flash_loglevel is
// made by the level macro from the prefix c_log_flash, so a search for its declaration finds only
// the macro call.
constexpr xcmd_choice_desc c_log_flash_choice{5, c_log_flash_ch, 2, {&xcmd_t_kwf, &c_log_flash_loglevel}};
constexpr xcmd_kwf_desc c_log_flash{"flash", "Specify flash log notify-level", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &c_log_flash_choice}};
constexpr xcmd_entry_desc c_log_cons_en{"enable", "Enable console logging on error level", 4};
constexpr xcmd_entry_desc c_log_cons_dis{"disable", "Disable console logging on error level", 5};
constexpr xcmd_node c_log_cons_ch[] = {{&xcmd_t_entry, &c_log_cons_en}, {&xcmd_t_entry, &c_log_cons_dis}};
// The console's state is argument 6 with values 4 and 5. Each target has an argument number of its
// own, so a handler that reads 4 can be sure that the memory branch was taken, and so on for the
// others.
constexpr xcmd_choice_desc c_log_cons_choice{6, c_log_cons_ch, 2, {&xcmd_t_kwf, &c_log_cons_loglevel}};
constexpr xcmd_kwf_desc c_log_cons{"console", "Specify console log notify-level", XCMD_F_CONFIG,
                                   {&xcmd_t_choice, &c_log_cons_choice}};
constexpr xcmd_entry_desc c_log_srv_en{"enable", "Enable server logging on error level", 6};
constexpr xcmd_entry_desc c_log_srv_dis{"disable", "Disable server logging on error level", 7};
constexpr xcmd_node c_log_srv_ch[] = {{&xcmd_t_entry, &c_log_srv_en}, {&xcmd_t_entry, &c_log_srv_dis}};
// For a server, too, the state leads on to the level, and the four server actions have the plain
// numbers 158, 122, 59 and 22. The state is argument 7, while the name typed before it is argument
// 0.
constexpr xcmd_choice_desc c_log_srv_choice{7, c_log_srv_ch, 2, {&xcmd_t_kwf, &c_log_srv_loglevel}};
// Server names are free texts (the logging page stores any): a word, or
// quoted; the handlers keep them to 12 characters.
constexpr xcmd_typed_desc c_log_srv_name{0, "WORD", "Enter a name, up to 12 characters", &xcmd_conv_text,
                                         XCMD_TEXT_ARG, {&xcmd_t_choice, &c_log_srv_choice}};
// Servers are told apart by name, so this branch has one step more than the others: "log
// logging-target server name <name> enable log-level error". Memory, flash and console go straight
// to the state.
constexpr xcmd_kwf_desc c_log_srv_namekw{"name", "Specify log server name", XCMD_F_CONFIG,
                                         {&xcmd_t_typed, &c_log_srv_name}};
constexpr xcmd_kwf_desc c_log_srv{"server", "Specify console log notify-level", XCMD_F_CONFIG,
                                  {&xcmd_t_kwf, &c_log_srv_namekw}};
constexpr xcmd_node c_log_target_pairs[] = {{&xcmd_t_kwf, &c_log_mem}, {&xcmd_t_kwf, &c_log_flash},
                                            {&xcmd_t_kwf, &c_log_cons}, {&xcmd_t_kwf, &c_log_srv}};
// All four branches end in the same handler, but with 16 different actions, one for each pair of
// target and level.
constexpr xcmd_alt_desc c_log_target_alt{c_log_target_pairs, 4};
constexpr xcmd_kwf_desc c_log_target{"logging-target", "Configure log notification level", XCMD_F_CONFIG,
                                     {&xcmd_t_alt, &c_log_target_alt}};
// Last argument of "log log-server name <name> add ipaddr <ip> port <port> facility <n>". The
// arguments are 0 for the name, 1 for the address, 2 for the port and 3 for the facility. All four
// are required before the add action is reached, so the port has to be typed even when it is the
// usual 514.
constexpr xcmd_num_desc c_log_fac{3, "<0-7>", "Enter facility", 0, 7, 0, 10, {&xcmd_t_action, &c_log_add_act}};
constexpr xcmd_kwf_desc c_log_fackw{"facility", "Specify facility", XCMD_F_CONFIG, {&xcmd_t_num, &c_log_fac}};
constexpr xcmd_num_desc c_log_port{2, "<1-65535>", "Enter service port number", 1, 65535, 0, 10,
                                   {&xcmd_t_kwf, &c_log_fackw}};
// The help mentions 514 as the default, but the tree has no path that skips the port: the keyword
// "port" is the only node after the address.
constexpr xcmd_kwf_desc c_log_portkw{"port", "Specify log server UDP service port, default port is 514",
                                     XCMD_F_CONFIG, {&xcmd_t_num, &c_log_port}};
// The label says WORD although the text goes through the IP address converter, so a host name does
// not pass as an ordinary word would. The label alone does not show which kind of node this is.
constexpr xcmd_typed_desc c_log_ip{1, "WORD", "Enter IP address", &xc_conv_ipstr, 0, {&xcmd_t_kwf, &c_log_portkw}};
constexpr xcmd_kwf_desc c_log_ipkw{"ipaddr", "Specify log server IP address", XCMD_F_CONFIG,
                                   {&xcmd_t_typed, &c_log_ip}};
constexpr xcmd_kwf_desc c_log_addkw{"add", "Add a log server", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_log_ipkw}};
constexpr xcmd_kwf_desc c_log_delkw{"delete", "Delete a log server", XCMD_F_CONFIG, {&xcmd_t_action, &c_log_del_act}};
// The name is typed before the verb, so "add" and "delete" share one name node and part only after
// it. "log log-server name <name> delete" is complete at that point and carries argument 0 alone.
constexpr xcmd_node c_log_name_next[] = {{&xcmd_t_kwf, &c_log_addkw}, {&xcmd_t_kwf, &c_log_delkw}};
constexpr xcmd_alt_desc c_log_name_alt{c_log_name_next, 2};
constexpr xcmd_typed_desc c_log_name{0, "WORD", "Enter a name, up to 12 characters", &xcmd_conv_text, XCMD_TEXT_ARG,
                                     {&xcmd_t_alt, &c_log_name_alt}};
// Separate from c_log_srv_namekw although the keyword and help are the same, because here the name
// leads on to add and delete, and there to the on and off state.
constexpr xcmd_kwf_desc c_log_namekw{"name", "Specify log server name", XCMD_F_CONFIG, {&xcmd_t_typed, &c_log_name}};
constexpr xcmd_kwf_desc c_log_server{"log-server", "Configure log server", XCMD_F_CONFIG,
                                     {&xcmd_t_kwf, &c_log_namekw}};
constexpr xcmd_node c_log_pairs[] = {{&xcmd_t_kwf, &c_log_server}, {&xcmd_t_kwf, &c_log_target}};
// "log-server" manages the list of servers; "logging-target" sets what is sent where. A server has
// to be handled in both places: the level commands refer to it by the name given under
// "log-server".
constexpr xcmd_alt_desc c_log_alt{c_log_pairs, 2};
constexpr xcmd_kwf_desc c_log{"log", "Configure log server", XCMD_F_CONFIG, {&xcmd_t_alt, &c_log_alt}};

// radius-server ip <A.B.C.D> key <WORD> udpport <1..65534>
constexpr xcmd_action_desc c_radius_act{97, XCMD_F_CONFIG, xchandler_configure_radiusserver, xcgen_configure_radiusserver,
                                        nullptr};
// The upper bound is 65534, one less than the 65535 that the log server's port allows. It is the
// last argument, number 2, and leads to action 97.
constexpr xcmd_num_desc c_radius_udp{2, "<1..65534>", "Enter a service port number", 1, 65534, 0, 10,
                                     {&xcmd_t_action, &c_radius_act}};
constexpr xcmd_kwf_desc c_radius_udpkw{"udpport", "Specify radius server UDP service port", XCMD_F_CONFIG,
                                       {&xcmd_t_num, &c_radius_udp}};
// Keys are words, or quoted (how one that is not a word is written out).
constexpr xcmd_typed_desc c_radius_key{1, "WORD", "Enter secret key", &xcmd_conv_secret, XCMD_TEXT_ARG,
                                       {&xcmd_t_kwf, &c_radius_udpkw}};
// The key comes between address and port, and neither can be left out: "radius-server ip <ip> key
// <key> udpport 1812". The numbers 0, 1 and 2 follow the typing order.
constexpr xcmd_kwf_desc c_radius_keykw{"key", "Specify radius server secret key", XCMD_F_CONFIG,
                                       {&xcmd_t_typed, &c_radius_key}};
// One server is described by one line; there is no index or name to tell several apart. A second
// command therefore reaches the handler in the same form as the first.
constexpr xcmd_typed_desc c_radius_ip{0, "A.B.C.D", "Enter server IP address", &xc_conv_ipstr, 0,
                                      {&xcmd_t_kwf, &c_radius_keykw}};
constexpr xcmd_kwf_desc c_radius_ipkw{"ip", "Specify radius server IP address", XCMD_F_CONFIG,
                                      {&xcmd_t_typed, &c_radius_ip}};
constexpr xcmd_kwf_desc c_radius{"radius-server", "Configure radius server", XCMD_F_CONFIG,
                                 {&xcmd_t_kwf, &c_radius_ipkw}};

// static-address add <mac> vid <vid> port <port> | delete <mac> vid <vid>
constexpr xcmd_action_desc c_sa_add_act{44, XCMD_F_CONFIG, xchandler_configure_static_address,
                                        xcgen_configure_static_address, nullptr};
// Adding and deleting differ by action, 44 and 155, and by arguments. Both go to the same handler
// and the same generator, so each of those has to tell the two numbers apart.
constexpr xcmd_action_desc c_sa_del_act{155, XCMD_F_CONFIG, xchandler_configure_static_address,
                                        xcgen_configure_static_address, nullptr};
// The port word is argument 2, checked only for a length of 1 to 2. It exists only on the add
// branch: deleting needs just the MAC and the VLAN.
constexpr xcmd_word_desc c_sa_port{2, "<1-24,g1-g2>", "Enter source interface number", 1, 2, 0,
                                   {&xcmd_t_action, &c_sa_add_act}};
constexpr xcmd_kwf_desc c_sa_portkw{"port", "Specify a source interface", XCMD_F_CONFIG, {&xcmd_t_word, &c_sa_port}};
// The add and delete branches each have their own VLAN node, equal in number, range and help. They
// cannot be merged, because a node contains its successor: "port" after an add, the action after a
// delete.
constexpr xcmd_num_desc c_sa_add_vid{1, "<1..4094>", "Enter VLAN ID", 1, 4094, 0, 10, {&xcmd_t_kwf, &c_sa_portkw}};
constexpr xcmd_kwf_desc c_sa_add_vidkw{"vid", "Specify VLAN ID", XCMD_F_CONFIG, {&xcmd_t_num, &c_sa_add_vid}};
// 17 characters is the full xx-xx-xx-xx-xx-xx form, six pairs and five dashes. The lower limit is
// 1, so shorter text also fits the length check and reading it as a MAC is left to later code.
constexpr xcmd_word_desc c_sa_add_mac{0, "WORD", "Enter mac address xx-xx-xx-xx-xx-xx", 1, 17, 0,
                                      {&xcmd_t_kwf, &c_sa_add_vidkw}};
constexpr xcmd_kwf_desc c_sa_add{"add", "Add static address", XCMD_F_CONFIG, {&xcmd_t_word, &c_sa_add_mac}};
constexpr xcmd_num_desc c_sa_del_vid{1, "<1..4094>", "Enter VLAN ID", 1, 4094, 0, 10, {&xcmd_t_action, &c_sa_del_act}};
constexpr xcmd_kwf_desc c_sa_del_vidkw{"vid", "Specify VLAN ID", XCMD_F_CONFIG, {&xcmd_t_num, &c_sa_del_vid}};
// The MAC to delete is argument 3, while the one to add is argument 0; the VLAN is argument 1 on
// both branches. A handler that reads argument 0 for a delete would look in the wrong place.
constexpr xcmd_word_desc c_sa_del_mac{3, "WORD", "Delete static mac address xx-xx-xx-xx-xx-xx", 1, 17, 0,
                                      {&xcmd_t_kwf, &c_sa_del_vidkw}};
constexpr xcmd_kwf_desc c_sa_del{"delete", "Delete static address", XCMD_F_CONFIG, {&xcmd_t_word, &c_sa_del_mac}};
constexpr xcmd_node c_sa_pairs[] = {{&xcmd_t_kwf, &c_sa_add}, {&xcmd_t_kwf, &c_sa_del}};
// Traced: "static-address add <mac> vid 20 port 5" ends in action 44 with arguments 0, 1 = 20 and
// 2 = "5"; "static-address delete <mac> vid 20" ends in 155 with arguments 3 and 1 = 20.
constexpr xcmd_alt_desc c_sa_alt{c_sa_pairs, 2};
constexpr xcmd_kwf_desc c_sa{"static-address", "Static address", XCMD_F_CONFIG, {&xcmd_t_alt, &c_sa_alt}};

// mgmt-accesslist
constexpr xcmd_action_desc c_acl_ip_act{XC_ACL_ADDRESS, XCMD_F_CONFIG, xchandler_configure_mgmtaccesslist,
                                        xcgen_configure_mgmtaccesslist, nullptr};
// Enabling and disabling the list are actions without arguments, 67 and 87. The address form uses
// the named constant XC_ACL_ADDRESS and is the only one that fills argument 0.
constexpr xcmd_action_desc c_acl_en_act{67, XCMD_F_CONFIG, xchandler_configure_mgmtaccesslist,
                                        xcgen_configure_mgmtaccesslist, nullptr};
constexpr xcmd_action_desc c_acl_dis_act{87, XCMD_F_CONFIG, xchandler_configure_mgmtaccesslist,
                                         xcgen_configure_mgmtaccesslist, nullptr};
// Takes one address per line, so several addresses need several commands. The typed node has no
// repeat, and the action follows it directly.
constexpr xcmd_typed_desc c_acl_ip{0, "WORD", "Enter IP address", &xc_conv_ipstr, 0, {&xcmd_t_action, &c_acl_ip_act}};
constexpr xcmd_kwf_desc c_acl_ipkw{"ipaddr", "Specify IP address", XCMD_F_CONFIG, {&xcmd_t_typed, &c_acl_ip}};
constexpr xcmd_kwf_desc c_acl_en{"enable", "Enable management access list", XCMD_F_CONFIG,
                                 {&xcmd_t_action, &c_acl_en_act}};
constexpr xcmd_kwf_desc c_acl_dis{"disable", "Disable management access list", XCMD_F_CONFIG,
                                  {&xcmd_t_action, &c_acl_dis_act}};
constexpr xcmd_node c_acl_pairs[] = {{&xcmd_t_kwf, &c_acl_ipkw}, {&xcmd_t_kwf, &c_acl_en}, {&xcmd_t_kwf, &c_acl_dis}};
constexpr xcmd_alt_desc c_acl_alt{c_acl_pairs, 3};
// The limit of 8 addresses appears only in the help text. A tree of single lines cannot count
// earlier commands, so the limit has to be kept where the addresses are stored.
constexpr xcmd_kwf_desc c_acl{"mgmt-accesslist", "Set management access list, allows up to 8 IP addresses",
                              XCMD_F_CONFIG, {&xcmd_t_alt, &c_acl_alt}};

// monitor
constexpr xcmd_action_desc c_mon_en_act{72, XCMD_F_CONFIG, xchandler_configure_monitor, xcgen_configure_monitor, nullptr};
// Switching mirroring on or off, 72 and 120, is separate from describing it, 10. The "des" line
// sets ports and direction and has no word for on or off.
constexpr xcmd_action_desc c_mon_dis_act{120, XCMD_F_CONFIG, xchandler_configure_monitor, xcgen_configure_monitor,
                                         nullptr};
constexpr xcmd_action_desc c_mon_des_act{10, XCMD_F_CONFIG, xchandler_configure_monitor, xcgen_configure_monitor,
                                         nullptr};
// The fifth member is 1 for arguments labelled LINE, 0 for plain typed ones and XCMD_TEXT_ARG for
// free texts. In all three modes every LINE argument is followed by the action, so nothing may be
// placed behind one.
constexpr xcmd_typed_desc c_mon_src{2, "LINE", "Enter port list(1-24,g1-g2)", &xc_conv_uportlist, 1,
                                    {&xcmd_t_action, &c_mon_des_act}};
constexpr xcmd_kwf_desc c_mon_srckw{"src", "Configure source port", XCMD_F_CONFIG, {&xcmd_t_typed, &c_mon_src}};
// Four directions, values 0 to 3. "bothnot" has value 3 and is a real choice, so the node still
// goes on to "src" and a port list even when monitoring is being taken away.
constexpr xcmd_entry_desc c_mon_in{"ingress", "Monitor ingress traffic", 0};
constexpr xcmd_entry_desc c_mon_out{"egress", "Monitor egress traffice", 1};
constexpr xcmd_entry_desc c_mon_bi{"bidirection", "Monitor bi-direction traffic", 2};
constexpr xcmd_entry_desc c_mon_none{"bothnot", "No Monitor", 3};
constexpr xcmd_node c_mon_kinds[] = {{&xcmd_t_entry, &c_mon_in}, {&xcmd_t_entry, &c_mon_out},
                                     {&xcmd_t_entry, &c_mon_bi}, {&xcmd_t_entry, &c_mon_none}};
// Traced: "monitor des g1 probetype egress src 1-4" keeps argument 0 = "g1", argument 1 = 1 and
// the list as argument 2, then runs action 10. The count 4 must follow the node array above.
constexpr xcmd_choice_desc c_mon_kind{1, c_mon_kinds, 4, {&xcmd_t_kwf, &c_mon_srckw}};
constexpr xcmd_kwf_desc c_mon_probe{"probetype", "Configure probe type", XCMD_F_CONFIG, {&xcmd_t_choice, &c_mon_kind}};
// The destination is one port, a word of at most two characters, while the source is a list with
// its own converter. The difference in node type keeps a list from being typed as destination,
// since "1-4" is already three characters long.
constexpr xcmd_word_desc c_mon_dest{0, "<1-24,g1-g2>", "Configure destination port ", 1, 2, 0,
                                    {&xcmd_t_kwf, &c_mon_probe}};
constexpr xcmd_kwf_desc c_mon_des{"des", "Configure destination port", XCMD_F_CONFIG, {&xcmd_t_word, &c_mon_dest}};
constexpr xcmd_kwf_desc c_mon_en{"enable", "Enable port mirroring", XCMD_F_CONFIG, {&xcmd_t_action, &c_mon_en_act}};
constexpr xcmd_kwf_desc c_mon_dis{"disable", "Disable port mirroring", XCMD_F_CONFIG, {&xcmd_t_action, &c_mon_dis_act}};
constexpr xcmd_node c_mon_pairs[] = {{&xcmd_t_kwf, &c_mon_en}, {&xcmd_t_kwf, &c_mon_dis}, {&xcmd_t_kwf, &c_mon_des}};
// Three alternatives, of which only "des" goes on. They are listed on, off and settings, which is
// also the order in which the help would show them if it follows the array.
constexpr xcmd_alt_desc c_mon_alt{c_mon_pairs, 3};
constexpr xcmd_kwf_desc c_mon{"monitor", "Configure port mirroring", XCMD_F_CONFIG, {&xcmd_t_alt, &c_mon_alt}};

// network
#define C_NET_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_network, xcgen_configure_network, nullptr};
// These actions are numbered by named constants, so the numbers cannot be seen or compared here.
// The argument numbers further down are plain and cover 0 to 10 for the whole network command.
C_NET_ACT(c_net_vlan_act, XC_NET_MGMT_VLAN)
C_NET_ACT(c_net_parms_act, XC_NET_PARMS)
C_NET_ACT(c_net_proto_act, XC_NET_PROTOCOL)
C_NET_ACT(c_net_relay_mode_act, XC_NET_RELAY_MODE)
C_NET_ACT(c_net_relay_server_act, XC_NET_RELAY_SERVER)
C_NET_ACT(c_net_relay_vlan_act, XC_NET_RELAY_VLAN)
C_NET_ACT(c_net_name_act, XC_NET_SYSNAME)
C_NET_ACT(c_net_locate_act, XC_NET_SYSLOCATE)
C_NET_ACT(c_net_contact_act, XC_NET_SYSCONTACT)
C_NET_ACT(c_net_timeout_act, XC_NET_TIMEOUT)
#undef C_NET_ACT
constexpr xcmd_num_desc c_net_vlan{0, "<1-4094>", "Enter management VLAN ID", 1, 4094, 0, 10,
                                   {&xcmd_t_action, &c_net_vlan_act}};
constexpr xcmd_kwf_desc c_net_vlankw{"mgmt-vlan", "Change management VLAN", XCMD_F_CONFIG, {&xcmd_t_num, &c_net_vlan}};
// Last of the three bare addresses after "parms". It is declared first because the mask node
// points to it, and the address node points to the mask.
constexpr xcmd_typed_desc c_net_gw{3, "A.B.C.D", "Enter gateway address of the switch", &xc_conv_ipstr, 0,
                                   {&xcmd_t_action, &c_net_parms_act}};
constexpr xcmd_typed_desc c_net_mask{2, "A.B.C.D", "Enter subnet mask of the switch", &xc_conv_ipstr, 0,
                                     {&xcmd_t_typed, &c_net_gw}};
constexpr xcmd_typed_desc c_net_ip{1, "A.B.C.D", "Enter IP address of the switch", &xc_conv_ipstr, 0,
                                   {&xcmd_t_typed, &c_net_mask}};
constexpr xcmd_kwf_desc c_net_parms{"parms", "Configure static IP address of the switch", XCMD_F_CONFIG,
                                    {&xcmd_t_typed, &c_net_ip}};
constexpr xcmd_entry_desc c_net_dhcp{"dhcp", "Enable switch DHCP client", 0};
constexpr xcmd_entry_desc c_net_none{"none", "Disable switch DHCP client", 1};
constexpr xcmd_node c_net_proto_ch[] = {{&xcmd_t_entry, &c_net_dhcp}, {&xcmd_t_entry, &c_net_none}};
// Entry values run on through the whole network command: 0 and 1 for the DHCP client, 2 and 3 for
// relay on and off, 4 and 5 for relay VLANs. A value thus stays clear even where an argument
// number is used twice, as 4 is.
constexpr xcmd_choice_desc c_net_proto_choice{4, c_net_proto_ch, 2, {&xcmd_t_action, &c_net_proto_act}};
constexpr xcmd_kwf_desc c_net_proto{"protocol", "Configure switch DHCP client", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &c_net_proto_choice}};
constexpr xcmd_entry_desc c_net_relay_en{"enable", "Enable switch DHCP relay", 2};
constexpr xcmd_entry_desc c_net_relay_dis{"disable", "Disable switch DHCP relay", 3};
constexpr xcmd_node c_net_relay_mode_ch[] = {{&xcmd_t_entry, &c_net_relay_en}, {&xcmd_t_entry, &c_net_relay_dis}};
// "network dhcp-relay mode enable" gives argument 5 = 2, not 1 or 0. Code that reads this argument
// has to compare with the entry value and must not treat it as a truth value, since both 2 and 3
// are nonzero.
constexpr xcmd_choice_desc c_net_relay_mode_choice{5, c_net_relay_mode_ch, 2, {&xcmd_t_action, &c_net_relay_mode_act}};
constexpr xcmd_kwf_desc c_net_relay_mode{"mode", "Configure DHCP relay mode", XCMD_F_CONFIG,
                                         {&xcmd_t_choice, &c_net_relay_mode_choice}};
// Shares argument 1 with the switch's own address under "parms". The lines can never meet, and the
// action tells which address it is.
constexpr xcmd_typed_desc c_net_relay_ip{1, "A.B.C.D", "Enter IP address of the dhcp-relay server", &xc_conv_ipstr, 0,
                                         {&xcmd_t_action, &c_net_relay_server_act}};
constexpr xcmd_kwf_desc c_net_relay_server{"server", "Configure dhcp-relay server ip-address", XCMD_F_CONFIG,
                                           {&xcmd_t_typed, &c_net_relay_ip}};
constexpr xcmd_entry_desc c_net_relay_add{"add", "Enter a vlan which will be enbale dhcp-relay option82", 4};
constexpr xcmd_entry_desc c_net_relay_rm{"remove", "Enter a vlan which will be disable dhcp-relay option82", 5};
constexpr xcmd_node c_net_relay_vlan_ch[] = {{&xcmd_t_entry, &c_net_relay_add}, {&xcmd_t_entry, &c_net_relay_rm}};
// Argument 4 again, as for the DHCP client, but with the values 4 and 5. The verb comes after the
// VLAN here: "network dhcp-relay vlan 20 add" gives argument 6 = 20 and argument 4 = 4.
constexpr xcmd_choice_desc c_net_relay_vlan_choice{4, c_net_relay_vlan_ch, 2, {&xcmd_t_action, &c_net_relay_vlan_act}};
// The help excludes the management VLAN, but the node knows only the bounds 1 and 4094. Which VLAN
// is the management one can change at run time, so a constant table cannot test it.
constexpr xcmd_num_desc c_net_relay_vid{6, "<1-4094>", "Enter a VLAN ID,except management VLAN", 1, 4094, 0, 10,
                                        {&xcmd_t_choice, &c_net_relay_vlan_choice}};
constexpr xcmd_kwf_desc c_net_relay_vlan{"vlan", "Configure dhcp-relay option-82 vlan infomation", XCMD_F_CONFIG,
                                         {&xcmd_t_num, &c_net_relay_vid}};
constexpr xcmd_node c_net_relay_pairs[] = {{&xcmd_t_kwf, &c_net_relay_mode}, {&xcmd_t_kwf, &c_net_relay_server},
                                           {&xcmd_t_kwf, &c_net_relay_vlan}};
// The relay is set up in three separate commands, mode, server and VLANs, with an action each. No
// order among them is laid down by the tree.
constexpr xcmd_alt_desc c_net_relay_alt{c_net_relay_pairs, 3};
constexpr xcmd_kwf_desc c_net_relay{"dhcp-relay", "Configure switch DHCP relay functions", XCMD_F_CONFIG,
                                    {&xcmd_t_alt, &c_net_relay_alt}};
// Free texts: the web and the agent store any text the item holds, which
// the running configuration writes quoted where it is not one word.
constexpr xcmd_typed_desc c_net_name{7, "WORD", "Enter system name. Max number of characters is 128", &xcmd_conv_text,
                                     XCMD_TEXT_ARG, {&xcmd_t_action, &c_net_name_act}};
// The three system texts differ only in argument number, 7, 8 and 9, and in action. The limit of
// 128 characters is in the help; a typed node has no length member, so it is not checked by the
// descriptor itself.
constexpr xcmd_typed_desc c_net_locate{8, "WORD", "Enter system location. Max number of characters is 128",
                                       &xcmd_conv_text, XCMD_TEXT_ARG, {&xcmd_t_action, &c_net_locate_act}};
constexpr xcmd_typed_desc c_net_contact{9, "WORD",
                                        "Enter system contact information. Max number of characters is 128",
                                        &xcmd_conv_text, XCMD_TEXT_ARG, {&xcmd_t_action, &c_net_contact_act}};
// "network sysinfo sysname "Rack 4"" needs the quotes because of the space; a single word such as
// Rack4 can be typed bare. The action then finds the text under argument 7.
constexpr xcmd_kwf_desc c_net_namekw{"sysname", "Configure system name", XCMD_F_CONFIG, {&xcmd_t_typed, &c_net_name}};
constexpr xcmd_kwf_desc c_net_locatekw{"syslocate", "Configure system location", XCMD_F_CONFIG,
                                       {&xcmd_t_typed, &c_net_locate}};
constexpr xcmd_kwf_desc c_net_contactkw{"syscontact", "Configure system contact information.", XCMD_F_CONFIG,
                                        {&xcmd_t_typed, &c_net_contact}};
constexpr xcmd_node c_net_sys_pairs[] = {{&xcmd_t_kwf, &c_net_namekw}, {&xcmd_t_kwf, &c_net_locatekw},
                                         {&xcmd_t_kwf, &c_net_contactkw}};
// Each line sets one of the three texts, and the other two keep their values, because every
// keyword has an action of its own.
constexpr xcmd_alt_desc c_net_sys_alt{c_net_sys_pairs, 3};
constexpr xcmd_kwf_desc c_net_sys{"sysinfo", "Configure system infomation", XCMD_F_CONFIG,
                                  {&xcmd_t_alt, &c_net_sys_alt}};
// 0 is inside the range because it stands for no time-out. The session's idle check treats a limit
// of 0 in the same way and then never expires.
constexpr xcmd_num_desc c_net_timeout{10, "<0-65535>", "Enter time out value in seconds, '0' means disable", 0, 65535,
                                      0, 10, {&xcmd_t_action, &c_net_timeout_act}};
constexpr xcmd_kwf_desc c_net_timeoutkw{"admin-timeout", "Configure web/console admin time out interval",
                                        XCMD_F_CONFIG, {&xcmd_t_num, &c_net_timeout}};
constexpr xcmd_node c_net_pairs[] = {{&xcmd_t_kwf, &c_net_vlankw}, {&xcmd_t_kwf, &c_net_parms},
                                     {&xcmd_t_kwf, &c_net_proto},  {&xcmd_t_kwf, &c_net_relay},
                                     {&xcmd_t_kwf, &c_net_sys},    {&xcmd_t_kwf, &c_net_timeoutkw}};
// Six groups with a literal count. The order is the management VLAN, the static address, the DHCP
// client, the relay, the texts and the time-out.
constexpr xcmd_alt_desc c_net_alt{c_net_pairs, 6};
constexpr xcmd_kwf_desc c_net{"network", "Configuration for inband connectivity", XCMD_F_CONFIG,
                              {&xcmd_t_alt, &c_net_alt}};
// snmp: the agent's switches, engine ID, groups, users, communities and
// trap stations.
#define C_SNMP_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_snmp, xcgen_configure_snmp, nullptr};
// One macro call per action, 17 in all. Where a command depends on the SNMP version or the
// authentication, each variant has its own action, so the handler learns the variant from the
// number and not from an argument.
C_SNMP_ACT(c_snmp_func_act, 125)
C_SNMP_ACT(c_snmp_notify_act, 53)
C_SNMP_ACT(c_snmp_eid_hex_act, 50)
C_SNMP_ACT(c_snmp_eid_def_act, 118)
C_SNMP_ACT(c_snmp_grp_v1_act, 116)
C_SNMP_ACT(c_snmp_grp_v2_act, 27)
C_SNMP_ACT(c_snmp_grp_v3_act, 94)
C_SNMP_ACT(c_snmp_grp_del_act, 91)
C_SNMP_ACT(c_snmp_usr_v1_act, 143)
C_SNMP_ACT(c_snmp_usr_v2_act, 130)
C_SNMP_ACT(c_snmp_usr_none_act, 14)
C_SNMP_ACT(c_snmp_usr_md5_act, 45)
C_SNMP_ACT(c_snmp_usr_del_act, 131)
C_SNMP_ACT(c_snmp_com_add_act, 98)
C_SNMP_ACT(c_snmp_com_del_act, 82)
C_SNMP_ACT(c_snmp_trap_add_act, 81)
C_SNMP_ACT(c_snmp_trap_del_act, 161)
#undef C_SNMP_ACT
constexpr xcmd_entry_desc c_snmp_func_en{"enable", "Enable SNMP functionality", 0};
// Disable has value 1 here, and the notify entries go on with 2 and 3. The numbering runs through
// the whole snmp command up to 23, so a new entry anywhere in it should take a value from 24 on to
// stay distinct.
constexpr xcmd_entry_desc c_snmp_func_dis{"disable", "Disable SNMP functionality", 1};
constexpr xcmd_node c_snmp_func_ch[] = {{&xcmd_t_entry, &c_snmp_func_en}, {&xcmd_t_entry, &c_snmp_func_dis}};
constexpr xcmd_choice_desc c_snmp_func_choice{0, c_snmp_func_ch, 2, {&xcmd_t_action, &c_snmp_func_act}};
constexpr xcmd_kwf_desc c_snmp_func{"functionality", "Configure SNMP functionality", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &c_snmp_func_choice}};
constexpr xcmd_entry_desc c_snmp_notify_en{"enable", "Enable SNMP notification", 2};
constexpr xcmd_entry_desc c_snmp_notify_dis{"disable", "Disable SNMP notification", 3};
constexpr xcmd_node c_snmp_notify_ch[] = {{&xcmd_t_entry, &c_snmp_notify_en}, {&xcmd_t_entry, &c_snmp_notify_dis}};
// Notification is a switch separate from the agent's own, with argument 1 and action 53. Turning
// it off leaves the trap stations configured, as they belong to other actions.
constexpr xcmd_choice_desc c_snmp_notify_choice{1, c_snmp_notify_ch, 2, {&xcmd_t_action, &c_snmp_notify_act}};
constexpr xcmd_kwf_desc c_snmp_notify{"notify", "Configure SNMP notification", XCMD_F_CONFIG,
                                      {&xcmd_t_choice, &c_snmp_notify_choice}};
// Length 1 to 12 is checked, the hex digits are not: a word node has no converter. Argument 2 is
// used by this form alone.
constexpr xcmd_word_desc c_snmp_eid_text{2, "WORD", "Input a hex string", 1, 12, 0, {&xcmd_t_action, &c_snmp_eid_hex_act}};
constexpr xcmd_kwf_desc c_snmp_eid_hex{"hex_string", "Input a string of hex characters(max length 12)", XCMD_F_CONFIG,
                                       {&xcmd_t_word, &c_snmp_eid_text}};
constexpr xcmd_kwf_desc c_snmp_eid_def{"default", "Use MAC ID as engine ID", XCMD_F_CONFIG,
                                       {&xcmd_t_action, &c_snmp_eid_def_act}};
// "hex_string" and "default" are two ways to set the same thing, with separate actions 50 and 118.
// The second has no argument, because the value is taken from the MAC address.
constexpr xcmd_node c_snmp_eid_pairs[] = {{&xcmd_t_kwf, &c_snmp_eid_hex}, {&xcmd_t_kwf, &c_snmp_eid_def}};
constexpr xcmd_alt_desc c_snmp_eid_alt{c_snmp_eid_pairs, 2};
constexpr xcmd_kwf_desc c_snmp_eid{"engine-id", "Enter engine-id", XCMD_F_CONFIG, {&xcmd_t_alt, &c_snmp_eid_alt}};
// group add <group> version 1|2|3 ... access ro|wo|rw|no
#define C_SNMP_ACCESS(name, arg, ro, rw_help, act)                                                               \
    constexpr xcmd_entry_desc name##_ro{"ro", "Read only", ro};                                                  \
    constexpr xcmd_entry_desc name##_wo{"wo", "Write only", ro + 1};                                             \
    constexpr xcmd_entry_desc name##_rw{"rw", rw_help, ro + 2};                                                  \
    constexpr xcmd_entry_desc name##_no{"no", "All disable", ro + 3};                                            \
    constexpr xcmd_node name##_ch[] = {{&xcmd_t_entry, &name##_ro}, {&xcmd_t_entry, &name##_wo},                 \
                                       {&xcmd_t_entry, &name##_rw}, {&xcmd_t_entry, &name##_no}};                \
    constexpr xcmd_choice_desc name##_choice{arg, name##_ch, 4, {&xcmd_t_action, &act}};                         \
    constexpr xcmd_kwf_desc name{"access", "Select access mode", XCMD_F_CONFIG, {&xcmd_t_choice, &name##_choice}};
// Each call makes four entries from a base value: with 4, ro, wo, rw and no become 4, 5, 6 and 7.
// The base is the macro parameter named ro; the quoted "ro" and the joined suffix _ro are not
// replaced by it. The bases are 4, 8 and 14, so the values 12 and 13 stay free for v3-auth.
C_SNMP_ACCESS(c_snmp_grp_v1_access, 4, 4, "Read/write", c_snmp_grp_v1_act)
C_SNMP_ACCESS(c_snmp_grp_v2_access, 5, 8, "Read/write", c_snmp_grp_v2_act)
C_SNMP_ACCESS(c_snmp_grp_v3_access, 7, 14, "Read/Write", c_snmp_grp_v3_act)
#undef C_SNMP_ACCESS
constexpr xcmd_entry_desc c_snmp_grp_auth_yes{"yes", "Enable authentication", 12};
constexpr xcmd_entry_desc c_snmp_grp_auth_no{"no", "Disable authentication", 13};
constexpr xcmd_node c_snmp_grp_auth_ch[] = {{&xcmd_t_entry, &c_snmp_grp_auth_yes}, {&xcmd_t_entry, &c_snmp_grp_auth_no}};
// Only version 3 passes through this choice, so v3 access has its own object with argument 7,
// after authentication in argument 6. "snmp group add ops version 3 v3-auth yes access rw" gives 3
// = "ops", 6 = 12, 7 = 16 and action 94.
constexpr xcmd_choice_desc c_snmp_grp_auth_choice{6, c_snmp_grp_auth_ch, 2, {&xcmd_t_kwf, &c_snmp_grp_v3_access}};
constexpr xcmd_kwf_desc c_snmp_grp_auth{"v3-auth", "Authentication Enable/Disable", XCMD_F_CONFIG,
                                        {&xcmd_t_choice, &c_snmp_grp_auth_choice}};
// The version digits are keywords and not a number or a choice, because each version goes on
// differently and ends in its own action: 116, 27 or 94. Versions 1 and 2 go directly to "access".
constexpr xcmd_kwf_desc c_snmp_grp_v1{"1", "SNMPv1", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_snmp_grp_v1_access}};
constexpr xcmd_kwf_desc c_snmp_grp_v2{"2", "SNMPv2", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_snmp_grp_v2_access}};
constexpr xcmd_kwf_desc c_snmp_grp_v3{"3", "SNMPv3", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_snmp_grp_auth}};
constexpr xcmd_node c_snmp_grp_ver_pairs[] = {{&xcmd_t_kwf, &c_snmp_grp_v1}, {&xcmd_t_kwf, &c_snmp_grp_v2},
                                              {&xcmd_t_kwf, &c_snmp_grp_v3}};
// Literal count 3. "version" itself stores nothing; which version was typed can be seen only from
// the action and from which of the arguments 4, 5 and 7 is filled.
constexpr xcmd_alt_desc c_snmp_grp_ver_alt{c_snmp_grp_ver_pairs, 3};
constexpr xcmd_kwf_desc c_snmp_grp_ver{"version", "Select new group SNMP version", XCMD_F_CONFIG,
                                       {&xcmd_t_alt, &c_snmp_grp_ver_alt}};
// Group and user names are free texts (the pages store any): a word, or
// quoted; the handlers keep them to 34 characters.
constexpr xcmd_typed_desc c_snmp_grp_name{3, "WORD", "Enter a group name", &xcmd_conv_text, XCMD_TEXT_ARG,
                                          {&xcmd_t_kwf, &c_snmp_grp_ver}};
constexpr xcmd_kwf_desc c_snmp_grp_add{"add", "Create a group name", XCMD_F_CONFIG, {&xcmd_t_typed, &c_snmp_grp_name}};
// Deleting uses the same argument 3 as adding but needs its own node, since it ends in action 91
// right after the name. No version is asked for, so the name has to identify the group alone.
constexpr xcmd_typed_desc c_snmp_grp_del_name{3, "WORD", "Enter a group name", &xcmd_conv_text, XCMD_TEXT_ARG,
                                             {&xcmd_t_action, &c_snmp_grp_del_act}};
constexpr xcmd_kwf_desc c_snmp_grp_del{"delete", "Delete a SNMP group", XCMD_F_CONFIG,
                                       {&xcmd_t_typed, &c_snmp_grp_del_name}};
constexpr xcmd_node c_snmp_grp_pairs[] = {{&xcmd_t_kwf, &c_snmp_grp_add}, {&xcmd_t_kwf, &c_snmp_grp_del}};
// The verb stands before the name here, while the log servers have it after the name. The two
// orders are not interchangeable: "snmp group ops add" fails at its third word.
constexpr xcmd_alt_desc c_snmp_grp_alt{c_snmp_grp_pairs, 2};
constexpr xcmd_kwf_desc c_snmp_grp{"group", "Create a SNMP group", XCMD_F_CONFIG, {&xcmd_t_alt, &c_snmp_grp_alt}};
// user add <user> group <group> version 1|2|3 none|3 md5 key <LINE>; a key
// that is not a plain word is written out quoted.
constexpr xcmd_typed_desc c_snmp_usr_key{9, "LINE", "Input MD5 key", &xcmd_conv_secret, 1,
                                         {&xcmd_t_action, &c_snmp_usr_md5_act}};
// Leads to the only LINE argument of the snmp command, number 9. Being the end of the line, it can
// be a LINE, while the names before it have to be words or quoted.
constexpr xcmd_kwf_desc c_snmp_usr_keykw{"key", "Input MD5 key", XCMD_F_CONFIG, {&xcmd_t_typed, &c_snmp_usr_key}};
// "none" and "md5" are keywords with actions of their own, 14 and 45. Without authentication the
// line ends at once and argument 9 stays unset.
constexpr xcmd_kwf_desc c_snmp_usr_none{"none", "Don't use Authentication", XCMD_F_CONFIG,
                                        {&xcmd_t_action, &c_snmp_usr_none_act}};
constexpr xcmd_kwf_desc c_snmp_usr_md5{"md5", "Use MD5 Authentication", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_snmp_usr_keykw}};
constexpr xcmd_node c_snmp_usr_v3_pairs[] = {{&xcmd_t_kwf, &c_snmp_usr_none}, {&xcmd_t_kwf, &c_snmp_usr_md5}};
constexpr xcmd_alt_desc c_snmp_usr_v3_alt{c_snmp_usr_v3_pairs, 2};
// Versions 1 and 2 end the user command immediately, with actions 143 and 130. Only version 3 goes
// on, to the choice of authentication.
constexpr xcmd_kwf_desc c_snmp_usr_v1{"1", "SNMPv1 ", XCMD_F_CONFIG, {&xcmd_t_action, &c_snmp_usr_v1_act}};
constexpr xcmd_kwf_desc c_snmp_usr_v2{"2", "SNMPv2 ", XCMD_F_CONFIG, {&xcmd_t_action, &c_snmp_usr_v2_act}};
constexpr xcmd_kwf_desc c_snmp_usr_v3{"3", "SNMPv3 followed by auth-type", XCMD_F_CONFIG,
                                      {&xcmd_t_alt, &c_snmp_usr_v3_alt}};
constexpr xcmd_node c_snmp_usr_ver_pairs[] = {{&xcmd_t_kwf, &c_snmp_usr_v1}, {&xcmd_t_kwf, &c_snmp_usr_v2},
                                              {&xcmd_t_kwf, &c_snmp_usr_v3}};
constexpr xcmd_alt_desc c_snmp_usr_ver_alt{c_snmp_usr_ver_pairs, 3};
constexpr xcmd_kwf_desc c_snmp_usr_ver{"version", "Select new user SNMP version", XCMD_F_CONFIG,
                                       {&xcmd_t_alt, &c_snmp_usr_ver_alt}};
// The group a user joins is again argument 3, the number used when the group itself is created.
// The tree does not check that such a group exists.
constexpr xcmd_typed_desc c_snmp_usr_grp{3, "WORD", "Enter a group name", &xcmd_conv_text, XCMD_TEXT_ARG,
                                         {&xcmd_t_kwf, &c_snmp_usr_ver}};
constexpr xcmd_kwf_desc c_snmp_usr_grpkw{"group", "Belong to a group", XCMD_F_CONFIG, {&xcmd_t_typed, &c_snmp_usr_grp}};
// The user name is argument 8 but is typed before the group, argument 3. "snmp user add guest
// group ops version 1" gives 8 = "guest", 3 = "ops" and action 143, which shows that numbers do
// not follow the typing order.
constexpr xcmd_typed_desc c_snmp_usr_name{8, "WORD", "Enter a username", &xcmd_conv_text, XCMD_TEXT_ARG,
                                          {&xcmd_t_kwf, &c_snmp_usr_grpkw}};
constexpr xcmd_kwf_desc c_snmp_usr_add{"add", "Create a username", XCMD_F_CONFIG, {&xcmd_t_typed, &c_snmp_usr_name}};
// Users are deleted by name alone, action 131, without group or version. The node repeats argument
// 8 so that the handler finds the name in one place for both verbs.
constexpr xcmd_typed_desc c_snmp_usr_del_name{8, "WORD", "Enter a username", &xcmd_conv_text, XCMD_TEXT_ARG,
                                             {&xcmd_t_action, &c_snmp_usr_del_act}};
constexpr xcmd_kwf_desc c_snmp_usr_del{"delete", "Delete a SNMP user", XCMD_F_CONFIG,
                                       {&xcmd_t_typed, &c_snmp_usr_del_name}};
constexpr xcmd_node c_snmp_usr_pairs[] = {{&xcmd_t_kwf, &c_snmp_usr_add}, {&xcmd_t_kwf, &c_snmp_usr_del}};
// Add and delete are the only verbs, so a change to a user means typing the add line again or
// deleting the user first.
constexpr xcmd_alt_desc c_snmp_usr_alt{c_snmp_usr_pairs, 2};
constexpr xcmd_kwf_desc c_snmp_usr{"user", "Create a SNMP member ship", XCMD_F_CONFIG, {&xcmd_t_alt, &c_snmp_usr_alt}};
// community add <community> group <group> mgmt-ip <IP>
constexpr xcmd_typed_desc c_snmp_com_ip{11, "A.B.C.D", "Enter a IP address", &xc_conv_ipstr, 0,
                                        {&xcmd_t_action, &c_snmp_com_add_act}};
// The management address is required: "snmp community add <name> group <group> mgmt-ip <ip>" is
// the shortest complete form. It fills the arguments 10, 3 and 11 in that order.
constexpr xcmd_kwf_desc c_snmp_com_ipkw{"mgmt-ip", "Add SNMP Management Station IP", XCMD_F_CONFIG,
                                        {&xcmd_t_typed, &c_snmp_com_ip}};
// Third use of argument 3 for a group name, after the group and user commands. Each has a node of
// its own because the next word differs: version, version of a user, and here mgmt-ip.
constexpr xcmd_typed_desc c_snmp_com_grp{3, "WORD", "Enter a group name", &xcmd_conv_text, XCMD_TEXT_ARG,
                                         {&xcmd_t_kwf, &c_snmp_com_ipkw}};
constexpr xcmd_kwf_desc c_snmp_com_grpkw{"group", "Select a group", XCMD_F_CONFIG, {&xcmd_t_typed, &c_snmp_com_grp}};
// Community names are free texts (the web stores any): a word, or quoted.
constexpr xcmd_typed_desc c_snmp_com_name{10, "WORD", "Enter a community name", &xcmd_conv_secret_text, XCMD_TEXT_ARG,
                                          {&xcmd_t_kwf, &c_snmp_com_grpkw}};
constexpr xcmd_kwf_desc c_snmp_com_add{"add", "Create a community name", XCMD_F_CONFIG,
                                       {&xcmd_t_typed, &c_snmp_com_name}};
// Community names go through xcmd_conv_secret_text in all three places, add, delete and trap
// station, while group and user names use xcmd_conv_text. A change of the converter has to be made
// in all of them, or the same name could be read in different ways.
constexpr xcmd_typed_desc c_snmp_com_del_name{10, "WORD", "Enter a community name", &xcmd_conv_secret_text,
                                              XCMD_TEXT_ARG, {&xcmd_t_action, &c_snmp_com_del_act}};
constexpr xcmd_kwf_desc c_snmp_com_del{"delete", "Delete a community name", XCMD_F_CONFIG,
                                       {&xcmd_t_typed, &c_snmp_com_del_name}};
constexpr xcmd_node c_snmp_com_pairs[] = {{&xcmd_t_kwf, &c_snmp_com_add}, {&xcmd_t_kwf, &c_snmp_com_del}};
// Both verbs keep the name in argument 10. Deleting ends there with action 82, adding goes on to
// the group.
constexpr xcmd_alt_desc c_snmp_com_alt{c_snmp_com_pairs, 2};
constexpr xcmd_kwf_desc c_snmp_com{"community", "Configure snmp community", XCMD_F_CONFIG,
                                   {&xcmd_t_alt, &c_snmp_com_alt}};
// trapstation add <IP> community <community> type ... trap-version 1|2
constexpr xcmd_entry_desc c_snmp_trap_v1{"1", "SNMPv1", 22};
// The versions are entries here, 22 and 23, and not keywords as in the group and user commands,
// because both lead to the same action and only the value differs.
constexpr xcmd_entry_desc c_snmp_trap_v2{"2", "SNMPv2c", 23};
constexpr xcmd_node c_snmp_trap_ver_ch[] = {{&xcmd_t_entry, &c_snmp_trap_v1}, {&xcmd_t_entry, &c_snmp_trap_v2}};
// End of the longest snmp line. The version is argument 13, the highest number in the command, and
// it has to be typed, since no path leads from the trap type straight to the action.
constexpr xcmd_choice_desc c_snmp_trap_ver_choice{13, c_snmp_trap_ver_ch, 2, {&xcmd_t_action, &c_snmp_trap_add_act}};
constexpr xcmd_kwf_desc c_snmp_trap_ver{"trap-version", "Select SNMP trap version", XCMD_F_CONFIG,
                                        {&xcmd_t_choice, &c_snmp_trap_ver_choice}};
constexpr xcmd_entry_desc c_snmp_trap_boot{"bootup", "Send trap when system reboot", 18};
// Trap types have the values 18 to 21. "both" is its own entry with 20 and not a combination of 18
// and 19, so the values must be compared one by one and not tested as bits.
constexpr xcmd_entry_desc c_snmp_trap_link{"linkchange", "Send trap when port link change", 19};
constexpr xcmd_entry_desc c_snmp_trap_both{"both", "Send trap when system reboot or port link change", 20};
constexpr xcmd_entry_desc c_snmp_trap_none{"none", "Send no trap", 21};
constexpr xcmd_node c_snmp_trap_type_ch[] = {{&xcmd_t_entry, &c_snmp_trap_boot}, {&xcmd_t_entry, &c_snmp_trap_link},
                                             {&xcmd_t_entry, &c_snmp_trap_both}, {&xcmd_t_entry, &c_snmp_trap_none}};
// Traced: "snmp trapstation add <ip> community <name> type both trap-version 2" gives 11 = the
// address, 10 = the name, 12 = 20 and 13 = 23, then action 81.
constexpr xcmd_choice_desc c_snmp_trap_type_choice{12, c_snmp_trap_type_ch, 4, {&xcmd_t_kwf, &c_snmp_trap_ver}};
constexpr xcmd_kwf_desc c_snmp_trap_type{"type", "Select trap types", XCMD_F_CONFIG,
                                         {&xcmd_t_choice, &c_snmp_trap_type_choice}};
constexpr xcmd_typed_desc c_snmp_trap_com{10, "WORD", "Add a community name", &xcmd_conv_secret_text, XCMD_TEXT_ARG,
                                          {&xcmd_t_kwf, &c_snmp_trap_type}};
constexpr xcmd_kwf_desc c_snmp_trap_comkw{"community", "Add a community name", XCMD_F_CONFIG,
                                          {&xcmd_t_typed, &c_snmp_trap_com}};
// A station's address shares argument 11 with the community's management address. The actions 81
// and 98 keep the two meanings apart.
constexpr xcmd_typed_desc c_snmp_trap_ip{11, "A.B.C.D", "Enter station IP address", &xc_conv_ipstr, 0,
                                         {&xcmd_t_kwf, &c_snmp_trap_comkw}};
constexpr xcmd_kwf_desc c_snmp_trap_add{"add", "Create a SNMP trap station", XCMD_F_CONFIG,
                                        {&xcmd_t_typed, &c_snmp_trap_ip}};
// The address alone identifies a station for deletion, so the community and type are not asked for
// again. Action 161 finds it in argument 11.
constexpr xcmd_typed_desc c_snmp_trap_del_ip{11, "A.B.C.D", "Enter station IP address", &xc_conv_ipstr, 0,
                                             {&xcmd_t_action, &c_snmp_trap_del_act}};
constexpr xcmd_kwf_desc c_snmp_trap_del{"delete", "Delete a trap station", XCMD_F_CONFIG,
                                        {&xcmd_t_typed, &c_snmp_trap_del_ip}};
constexpr xcmd_node c_snmp_trap_pairs[] = {{&xcmd_t_kwf, &c_snmp_trap_add}, {&xcmd_t_kwf, &c_snmp_trap_del}};
constexpr xcmd_alt_desc c_snmp_trap_alt{c_snmp_trap_pairs, 2};
constexpr xcmd_kwf_desc c_snmp_trap{"trapstation", "Configure SNMP trap station", XCMD_F_CONFIG,
                                    {&xcmd_t_alt, &c_snmp_trap_alt}};
constexpr xcmd_node c_snmp_pairs[] = {{&xcmd_t_kwf, &c_snmp_func}, {&xcmd_t_kwf, &c_snmp_notify},
                                      {&xcmd_t_kwf, &c_snmp_eid},  {&xcmd_t_kwf, &c_snmp_grp},
                                      {&xcmd_t_kwf, &c_snmp_usr},  {&xcmd_t_kwf, &c_snmp_com},
                                      {&xcmd_t_kwf, &c_snmp_trap}};
// Seven groups with a literal count; the node array has to be extended together with it. Two of
// them, functionality and notify, are plain switches.
constexpr xcmd_alt_desc c_snmp_alt{c_snmp_pairs, 7};
constexpr xcmd_kwf_desc c_snmp{"snmp", "Configure SNMP parameters", XCMD_F_CONFIG, {&xcmd_t_alt, &c_snmp_alt}};


// port-all: one setting on every front port.
#define C_PA_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_portall, xcgen_configure_portall, nullptr};
// All settings share one handler and one generator. The storm, lock, rate and RMON actions use
// named constants, the others plain numbers; both kinds are numbers of the same mode.
C_PA_ACT(c_pa_admin_act, 69)
C_PA_ACT(c_pa_an_act, 62)
C_PA_ACT(c_pa_flow_act, 104)
C_PA_ACT(c_pa_lock_none_act, XC_PA_LOCK_NONE)
C_PA_ACT(c_pa_lock_static_act, XC_PA_LOCK_STATIC)
C_PA_ACT(c_pa_lock_dyn_act, XC_PA_LOCK_DYNAMIC)
C_PA_ACT(c_pa_rate_act, XC_PA_RATE)
C_PA_ACT(c_pa_rmon_act, XC_PA_RMON)
C_PA_ACT(c_pa_10hd_act, 78)
C_PA_ACT(c_pa_10fd_act, 34)
C_PA_ACT(c_pa_100hd_act, 84)
C_PA_ACT(c_pa_100fd_act, 93)
C_PA_ACT(c_pa_storm_off_act, XC_PA_STORM_OFF)
C_PA_ACT(c_pa_storm_bc_act, XC_PA_STORM_BC)
C_PA_ACT(c_pa_storm_bcmc_act, XC_PA_STORM_BCMC)
C_PA_ACT(c_pa_storm_bcdlf_act, XC_PA_STORM_BCDLF)
C_PA_ACT(c_pa_storm_all_act, XC_PA_STORM_ALL)
#undef C_PA_ACT
#define C_PA_PAIR(name, arg, v, en_help, dis_help, act)                                                       \
    constexpr xcmd_entry_desc name##_en{"enable", en_help, v};                                              \
    constexpr xcmd_entry_desc name##_dis{"disable", dis_help, v + 1};                                       \
    constexpr xcmd_node name##_ch[] = {{&xcmd_t_entry, &name##_en}, {&xcmd_t_entry, &name##_dis}};          \
    constexpr xcmd_choice_desc name##_choice{arg, name##_ch, 2, {&xcmd_t_action, &act}};
C_PA_PAIR(c_pa_admin, 0, 0, "Set admin mode to enable", "Set admin mode to disable", c_pa_admin_act)
C_PA_PAIR(c_pa_an, 1, 2, "Set auto-negotiation to enable", "Set auto-negotiation to disable", c_pa_an_act)
C_PA_PAIR(c_pa_flow, 2, 4, "Enable flow control", "Disable flow control", c_pa_flow_act)
C_PA_PAIR(c_pa_rmon, 6, 8, "Enable RMON counter capability", "Disable RMON counter capability", c_pa_rmon_act)
#undef C_PA_PAIR
constexpr xcmd_kwf_desc c_pa_admin{"admin-mode", "Configure ports admin mode", XCMD_F_CONFIG,
                                   {&xcmd_t_choice, &c_pa_admin_choice}};
// The choice behind this keyword comes from the pair macro, which gives enable the base value and
// disable the next one. Admin mode has 0 and 1, auto-negotiation 2 and 3, flow control 4 and 5,
// RMON 8 and 9; the rate directions fill the gap with 6 and 7.
constexpr xcmd_kwf_desc c_pa_an{"auto-negotiate", "Configure ports auto-negotiation mode", XCMD_F_CONFIG,
                                {&xcmd_t_choice, &c_pa_an_choice}};
constexpr xcmd_kwf_desc c_pa_flow{"flow-control", "Configure ports flow control", XCMD_F_CONFIG,
                                  {&xcmd_t_choice, &c_pa_flow_choice}};
// The lock mode is told by the action, so "none" and "static" have no argument. The handler cannot
// find the mode in any argument number.
constexpr xcmd_kwf_desc c_pa_lock_none{"none", "Disable port security", XCMD_F_CONFIG,
                                       {&xcmd_t_action, &c_pa_lock_none_act}};
constexpr xcmd_kwf_desc c_pa_lock_static{"static", "Enable static lock mode", XCMD_F_CONFIG,
                                         {&xcmd_t_action, &c_pa_lock_static_act}};
// 0 to 24 entries, argument 3, the same range as the per-port command in the interface mode. Zero
// is accepted by the node and so reaches the handler as an ordinary number.
constexpr xcmd_num_desc c_pa_lock_max{3, "<0-24>", "Enter maximum learning entries", 0, 24, 0, 10,
                                      {&xcmd_t_action, &c_pa_lock_dyn_act}};
constexpr xcmd_kwf_desc c_pa_lock_maxkw{"max-entries", "Specify maximum learning entries for limited dynamic mode",
                                        XCMD_F_CONFIG, {&xcmd_t_num, &c_pa_lock_max}};
// "dynamic" cannot stand alone: "port-all portsec-lockmode dynamic max-entries 10" is the full
// form. The other two modes end directly after their word.
constexpr xcmd_kwf_desc c_pa_lock_dyn{"dynamic", "Enable limited dynamic lock mode", XCMD_F_CONFIG,
                                      {&xcmd_t_kwf, &c_pa_lock_maxkw}};
constexpr xcmd_node c_pa_lock_pairs[] = {{&xcmd_t_kwf, &c_pa_lock_none}, {&xcmd_t_kwf, &c_pa_lock_static},
                                         {&xcmd_t_kwf, &c_pa_lock_dyn}};
// Exactly one of the three modes is chosen on each line. They exclude each other by the shape of
// the tree, so no combination has to be handled.
constexpr xcmd_alt_desc c_pa_lock_alt{c_pa_lock_pairs, 3};
constexpr xcmd_kwf_desc c_pa_lock{"portsec-lockmode", "Configure port security", XCMD_F_CONFIG,
                                  {&xcmd_t_alt, &c_pa_lock_alt}};
// The label lists the steps that are meant, but the node checks just 0 to 102400 in base 10. A
// value such as 65 lies within the bounds without being in the list, so the step is a matter for
// later code.
constexpr xcmd_num_desc c_pa_rate_value{5, "0,64,128,192...1792,2048,3072,4096...101376,102400",
                                        "Enter a value for rate limit, unit is Kbps and 0 means no limit", 0, 102400, 0,
                                        10, {&xcmd_t_action, &c_pa_rate_act}};
constexpr xcmd_entry_desc c_pa_rate_eg{"egress", "Specify egress rate limit", 6};
constexpr xcmd_entry_desc c_pa_rate_in{"ingress", "Specify ingress rate limit", 7};
constexpr xcmd_node c_pa_rate_ch[] = {{&xcmd_t_entry, &c_pa_rate_eg}, {&xcmd_t_entry, &c_pa_rate_in}};
// Both directions share the value node and the action, so the direction is kept as argument 4 with
// 6 for egress and 7 for ingress. The interface mode does it differently, with a keyword, an
// argument and an action for each direction.
constexpr xcmd_choice_desc c_pa_rate_dir{4, c_pa_rate_ch, 2, {&xcmd_t_num, &c_pa_rate_value}};
constexpr xcmd_kwf_desc c_pa_rate{"rate-limit", "Configure rate limit value on all ports", XCMD_F_CONFIG,
                                  {&xcmd_t_choice, &c_pa_rate_dir}};
constexpr xcmd_kwf_desc c_pa_rmon{"rmon-counter", "Configure RMON counter capability on ports", XCMD_F_CONFIG,
                                  {&xcmd_t_choice, &c_pa_rmon_choice}};
// Four fixed speeds for all ports, each with its own action. The gigabit and fibre speeds exist
// only in the interface mode, where they apply to one port.
constexpr xcmd_kwf_desc c_pa_10hd{"10hd", "Set all ports speed to 10Mbps half duplex", XCMD_F_CONFIG,
                                  {&xcmd_t_action, &c_pa_10hd_act}};
constexpr xcmd_kwf_desc c_pa_10fd{"10fd", "Set all ports speed to 10Mbps full duplex", XCMD_F_CONFIG,
                                  {&xcmd_t_action, &c_pa_10fd_act}};
constexpr xcmd_kwf_desc c_pa_100hd{"100hd", "Set all ports speed to 100Mbps half duplex", XCMD_F_CONFIG,
                                   {&xcmd_t_action, &c_pa_100hd_act}};
constexpr xcmd_kwf_desc c_pa_100fd{"100fd", "Set all ports speed to 100Mbps full duplex", XCMD_F_CONFIG,
                                   {&xcmd_t_action, &c_pa_100fd_act}};
constexpr xcmd_node c_pa_speed_pairs[] = {{&xcmd_t_kwf, &c_pa_10hd}, {&xcmd_t_kwf, &c_pa_10fd},
                                          {&xcmd_t_kwf, &c_pa_100hd}, {&xcmd_t_kwf, &c_pa_100fd}};
// A speed is a keyword and not a number: "10hd" contains both the rate and the duplex mode, so no
// combination without a node can be typed.
constexpr xcmd_alt_desc c_pa_speed_alt{c_pa_speed_pairs, 4};
constexpr xcmd_kwf_desc c_pa_speed{"speed", "Configure ports speed", XCMD_F_CONFIG, {&xcmd_t_alt, &c_pa_speed_alt}};
// Makes a rate node and the keyword in front of it. Each kind of traffic has its own argument
// number, 7 to 10, and its own action, so the handler can tell the kind from either one. The rate
// node cannot be shared, because its next node is the action given to the macro.
#define C_PA_STORM(name, kw, help, arg, act)                                                                      \
    constexpr xcmd_num_desc name##_rate{arg, "0,64,256,1024,10240,65536,102400",                                \
                                        "Enter a control rate, which the unit is Kbps and 0 means no limit", 0,     \
                                        102400, 0, 10, {&xcmd_t_action, &act}};                                   \
    constexpr xcmd_kwf_desc name{kw, help, XCMD_F_CONFIG, {&xcmd_t_num, &name##_rate}};
C_PA_STORM(c_pa_storm_bc, "broadcast", "Storm control for broadcast only", 7, c_pa_storm_bc_act)
C_PA_STORM(c_pa_storm_bcmc, "broadcast-multicast", "Storm control for broadcast and known multicast", 8,
           c_pa_storm_bcmc_act)
C_PA_STORM(c_pa_storm_bcdlf, "broadcast-unknown", "Storm control for broadcast and unknown unicast", 9,
           c_pa_storm_bcdlf_act)
C_PA_STORM(c_pa_storm_all, "all-cast", "Storm control for boardcast, multicast and unknown unicast", 10,
           c_pa_storm_all_act)
#undef C_PA_STORM
constexpr xcmd_kwf_desc c_pa_storm_off{"disabled", "Disable storm control", XCMD_F_CONFIG,
                                       {&xcmd_t_action, &c_pa_storm_off_act}};
// "disabled" is the one word without a rate. The others need one, and 0 is allowed there too, with
// the help calling it no limit, so there are two ways to write a command that leaves traffic
// unlimited.
constexpr xcmd_node c_pa_storm_pairs[] = {{&xcmd_t_kwf, &c_pa_storm_off}, {&xcmd_t_kwf, &c_pa_storm_bc},
                                          {&xcmd_t_kwf, &c_pa_storm_bcmc}, {&xcmd_t_kwf, &c_pa_storm_bcdlf},
                                          {&xcmd_t_kwf, &c_pa_storm_all}};
constexpr xcmd_alt_desc c_pa_storm_alt{c_pa_storm_pairs, 5};
constexpr xcmd_kwf_desc c_pa_storm{"storm-control", "Configure all ports' storm control settings", XCMD_F_CONFIG,
                                   {&xcmd_t_alt, &c_pa_storm_alt}};
constexpr xcmd_node c_pa_pairs[] = {{&xcmd_t_kwf, &c_pa_admin}, {&xcmd_t_kwf, &c_pa_an},    {&xcmd_t_kwf, &c_pa_flow},
                                    {&xcmd_t_kwf, &c_pa_lock},  {&xcmd_t_kwf, &c_pa_rate},  {&xcmd_t_kwf, &c_pa_rmon},
                                    {&xcmd_t_kwf, &c_pa_speed}, {&xcmd_t_kwf, &c_pa_storm}};
// Eight settings, count given as a literal. Each line changes one setting on all ports, and the
// same settings for a single port are in the interface mode.
constexpr xcmd_alt_desc c_pa_alt{c_pa_pairs, 8};
constexpr xcmd_kwf_desc c_pa{"port-all", "Configure all switch ports", XCMD_F_CONFIG, {&xcmd_t_alt, &c_pa_alt}};

// qos: the advanced mode, the priority maps, port-based priority and the
// queue scheduling.
#define C_QOS_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_qos, xcgen_configure_qos, nullptr};
C_QOS_ACT(c_qos_adv_act, 52)
C_QOS_ACT(c_qos_cos_act, 54)
C_QOS_ACT(c_qos_dscp_act, 88)
C_QOS_ACT(c_qos_pb_act, 85)
C_QOS_ACT(c_qos_sched_act, 41)
C_QOS_ACT(c_qos_prec_act, 65)
C_QOS_ACT(c_qos_wrr_act, 19)
#undef C_QOS_ACT
constexpr xcmd_entry_desc c_qos_adv_dscp{"dscp", "DSCP based QoS", 0};
// The three modes have the values 0 to 2 under argument 0. The spelling is "ip_precedence" here
// and "ip-precedence" for the mapping command further down; both are fixed parts of the command
// language.
constexpr xcmd_entry_desc c_qos_adv_prec{"ip_precedence", "IP precedence based QoS", 1};
constexpr xcmd_entry_desc c_qos_adv_none{"none", "Disable QoS advanced mode", 2};
constexpr xcmd_node c_qos_adv_ch[] = {{&xcmd_t_entry, &c_qos_adv_dscp}, {&xcmd_t_entry, &c_qos_adv_prec},
                                      {&xcmd_t_entry, &c_qos_adv_none}};
constexpr xcmd_choice_desc c_qos_adv_choice{0, c_qos_adv_ch, 3, {&xcmd_t_action, &c_qos_adv_act}};
constexpr xcmd_kwf_desc c_qos_adv{"qos-advanced", "Configure QoS advanced mode", XCMD_F_CONFIG,
                                  {&xcmd_t_choice, &c_qos_adv_choice}};
// Queues are numbered from 1 to 4 at the prompt in all four commands that take one. Code that
// counts queues from 0 has to subtract one.
constexpr xcmd_num_desc c_qos_cos_q{2, "<1-4>", "Enter queue number", 1, 4, 0, 10, {&xcmd_t_action, &c_qos_cos_act}};
constexpr xcmd_kwf_desc c_qos_cos_qkw{"queue", "Specify 802.1p queue mapping", XCMD_F_CONFIG,
                                      {&xcmd_t_num, &c_qos_cos_q}};
// 0 to 7 are the values of the three-bit 802.1p priority field. "qos cos priority 5 queue 3" gives
// argument 1 = 5, argument 2 = 3 and action 54, so one line maps one priority.
constexpr xcmd_num_desc c_qos_cos_p{1, "<0-7>", "Enter 802.1p priority", 0, 7, 0, 10, {&xcmd_t_kwf, &c_qos_cos_qkw}};
constexpr xcmd_kwf_desc c_qos_cos_pkw{"priority", "Specify 802.1p priority", XCMD_F_CONFIG,
                                      {&xcmd_t_num, &c_qos_cos_p}};
constexpr xcmd_kwf_desc c_qos_cos{"cos", "Configure 802.1p priority queue mapping", XCMD_F_CONFIG,
                                  {&xcmd_t_kwf, &c_qos_cos_pkw}};
// Same range as the queue of the cos command but argument 4, because the QoS command gives each
// value of each of its forms a number of its own, from 0 to 11.
constexpr xcmd_num_desc c_qos_dscp_q{4, "<1-4>", "Enter queue number", 1, 4, 0, 10, {&xcmd_t_action, &c_qos_dscp_act}};
constexpr xcmd_kwf_desc c_qos_dscp_qkw{"queue", "Specify queue mapping", XCMD_F_CONFIG, {&xcmd_t_num, &c_qos_dscp_q}};
// DSCP is a six-bit field, hence 0 to 63. The value follows the keyword directly: "qos dscp 46
// queue 4" has no word such as "priority" in between.
constexpr xcmd_num_desc c_qos_dscp_v{3, "<0-63>", "Enter DSCP value", 0, 63, 0, 10, {&xcmd_t_kwf, &c_qos_dscp_qkw}};
constexpr xcmd_kwf_desc c_qos_dscp{"dscp", "Specify DSCP value", XCMD_F_CONFIG, {&xcmd_t_num, &c_qos_dscp_v}};
constexpr xcmd_entry_desc c_qos_pb_en{"enable", "Enable port-based priority", 3};
constexpr xcmd_entry_desc c_qos_pb_dis{"disable", "Disable port-based priority", 4};
constexpr xcmd_node c_qos_pb_ch[] = {{&xcmd_t_entry, &c_qos_pb_en}, {&xcmd_t_entry, &c_qos_pb_dis}};
// The values continue with 3 and 4 after the advanced modes. The state is argument 6, and the port
// typed before it is argument 5.
constexpr xcmd_choice_desc c_qos_pb_choice{6, c_qos_pb_ch, 2, {&xcmd_t_action, &c_qos_pb_act}};
constexpr xcmd_kwf_desc c_qos_pb_status{"status", "Specify port-based priority status", XCMD_F_CONFIG,
                                        {&xcmd_t_choice, &c_qos_pb_choice}};
// Traced: "qos port-based port 7 status enable" gives 5 = "7", 6 = 3 and action 85. The interface
// mode has the same command without the port, which it takes from the mode.
constexpr xcmd_word_desc c_qos_pb_port{5, "<1-24,g1,g2>", "Enter port number", 1, 2, 0,
                                       {&xcmd_t_kwf, &c_qos_pb_status}};
constexpr xcmd_kwf_desc c_qos_pb_portkw{"port", "Specify port number", XCMD_F_CONFIG, {&xcmd_t_word, &c_qos_pb_port}};
constexpr xcmd_kwf_desc c_qos_pb{"port-based", "Configure port-based priority mapping", XCMD_F_CONFIG,
                                 {&xcmd_t_kwf, &c_qos_pb_portkw}};
constexpr xcmd_entry_desc c_qos_sched_strict{"strict", "Strict priority scheduling", 5};
constexpr xcmd_entry_desc c_qos_sched_wrr{"wrr", "Weighted round robin scheduling", 6};
constexpr xcmd_node c_qos_sched_ch[] = {{&xcmd_t_entry, &c_qos_sched_strict}, {&xcmd_t_entry, &c_qos_sched_wrr}};
// "wrr" appears twice under qos with different roles: here it is an entry that selects the
// scheduling mode (value 6), further down it is a keyword that sets the weight of one queue.
constexpr xcmd_choice_desc c_qos_sched_choice{7, c_qos_sched_ch, 2, {&xcmd_t_action, &c_qos_sched_act}};
constexpr xcmd_kwf_desc c_qos_sched{"scheduling", "Configure QoS scheduling mode", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &c_qos_sched_choice}};
constexpr xcmd_num_desc c_qos_prec_q{9, "<1-4>", "Enter queue number", 1, 4, 0, 10, {&xcmd_t_action, &c_qos_prec_act}};
constexpr xcmd_kwf_desc c_qos_prec_qkw{"queue", "Specify queue mapping", XCMD_F_CONFIG, {&xcmd_t_num, &c_qos_prec_q}};
// The mapped value has no keyword before it, as with dscp, while cos asks for "priority" first.
// Three bits give the range 0 to 7.
constexpr xcmd_num_desc c_qos_prec_v{8, "<0-7>", "Specify IP precedence value", 0, 7, 0, 10,
                                     {&xcmd_t_kwf, &c_qos_prec_qkw}};
constexpr xcmd_kwf_desc c_qos_prec{"ip-precedence", "Configure IP precedence queue mapping", XCMD_F_CONFIG,
                                   {&xcmd_t_num, &c_qos_prec_v}};
constexpr xcmd_num_desc c_qos_wrr_q{11, "<1-4>", "Enter queue number", 1, 4, 0, 10, {&xcmd_t_action, &c_qos_wrr_act}};
constexpr xcmd_kwf_desc c_qos_wrr_qkw{"queue", "Specify queue mapping", XCMD_F_CONFIG, {&xcmd_t_num, &c_qos_wrr_q}};
// The weight is typed before the queue and numbered before it too: "qos wrr weight 4 queue 2"
// gives 10 = 4 and 11 = 2. Weights start at 1, so a queue cannot be given a weight of 0 here.
constexpr xcmd_num_desc c_qos_wrr_w{10, "<1-15>", "Enter queue weight", 1, 15, 0, 10, {&xcmd_t_kwf, &c_qos_wrr_qkw}};
constexpr xcmd_kwf_desc c_qos_wrr_wkw{"weight", "Specify queue weight", XCMD_F_CONFIG, {&xcmd_t_num, &c_qos_wrr_w}};
constexpr xcmd_kwf_desc c_qos_wrr{"wrr", "Configure queue weight for Weight Round Robin", XCMD_F_CONFIG,
                                  {&xcmd_t_kwf, &c_qos_wrr_wkw}};
constexpr xcmd_node c_qos_pairs[] = {{&xcmd_t_kwf, &c_qos_adv},   {&xcmd_t_kwf, &c_qos_cos},  {&xcmd_t_kwf, &c_qos_dscp},
                                     {&xcmd_t_kwf, &c_qos_pb},    {&xcmd_t_kwf, &c_qos_sched}, {&xcmd_t_kwf, &c_qos_prec},
                                     {&xcmd_t_kwf, &c_qos_wrr}};
// Seven forms with a literal count. Each of the three maps, cos, dscp and ip-precedence, changes
// one value per line, so a whole map takes several commands.
constexpr xcmd_alt_desc c_qos_alt{c_qos_pairs, 7};
constexpr xcmd_kwf_desc c_qos{"qos", "Configure QoS", XCMD_F_CONFIG, {&xcmd_t_alt, &c_qos_alt}};
// ssh enable|disable|changekey, https enable|disable, user password
constexpr xcmd_action_desc c_ssh_enable_act{42, XCMD_F_CONFIG, xchandler_configure_ssh, xcgen_configure_ssh, nullptr};
// SSH needs three actions and no arguments: 42 on, 136 off, 24 for a new key. The state is told by
// the action here, while many other switches use a choice with an entry value.
constexpr xcmd_action_desc c_ssh_disable_act{136, XCMD_F_CONFIG, xchandler_configure_ssh, xcgen_configure_ssh, nullptr};
constexpr xcmd_action_desc c_ssh_changekey_act{24, XCMD_F_CONFIG, xchandler_configure_ssh, xcgen_configure_ssh,
                                               nullptr};
constexpr xcmd_kwf_desc c_ssh_enable{"enable", "Enable SSH function", XCMD_F_CONFIG, {&xcmd_t_action, &c_ssh_enable_act}};
constexpr xcmd_kwf_desc c_ssh_disable{"disable", "Disable SSH function", XCMD_F_CONFIG,
                                      {&xcmd_t_action, &c_ssh_disable_act}};
constexpr xcmd_kwf_desc c_ssh_changekey{"changekey", "Change Key function", XCMD_F_CONFIG,
                                        {&xcmd_t_action, &c_ssh_changekey_act}};
constexpr xcmd_node c_ssh_words[] = {
    {&xcmd_t_kwf, &c_ssh_enable},
    {&xcmd_t_kwf, &c_ssh_disable},
    {&xcmd_t_kwf, &c_ssh_changekey},
};
// Count by sizeof. "changekey" is on the same level as enable and disable, so a line either
// changes the key or the state, never both.
constexpr xcmd_alt_desc c_ssh_alt{c_ssh_words, int(sizeof c_ssh_words / sizeof c_ssh_words[0])};
constexpr xcmd_kwf_desc c_ssh{"ssh", "Configure SSH", XCMD_F_CONFIG, {&xcmd_t_alt, &c_ssh_alt}};

constexpr xcmd_action_desc c_https_enable_act{111, XCMD_F_CONFIG, xchandler_configure_https, xcgen_configure_https,
                                              nullptr};
// HTTPS repeats the pattern of SSH with its own handler and generator. There is no key command
// here, so the list below has two words.
constexpr xcmd_action_desc c_https_disable_act{43, XCMD_F_CONFIG, xchandler_configure_https, xcgen_configure_https,
                                               nullptr};
constexpr xcmd_kwf_desc c_https_enable{"enable", "Enable HTTPS", XCMD_F_CONFIG, {&xcmd_t_action, &c_https_enable_act}};
constexpr xcmd_kwf_desc c_https_disable{"disable", "Disable HTTPS", XCMD_F_CONFIG,
                                        {&xcmd_t_action, &c_https_disable_act}};
constexpr xcmd_node c_https_words[] = {
    {&xcmd_t_kwf, &c_https_enable},
    {&xcmd_t_kwf, &c_https_disable},
};
// Both words end the line. The keyword is "https" while the help speaks of SSL; the typed text is
// what counts for saved commands.
constexpr xcmd_alt_desc c_https_alt{c_https_words, int(sizeof c_https_words / sizeof c_https_words[0])};
constexpr xcmd_kwf_desc c_https{"https", "Configure SSL", XCMD_F_CONFIG, {&xcmd_t_alt, &c_https_alt}};

constexpr xcmd_action_desc c_user_password_act{126, XCMD_F_CONFIG, xchandler_configure_user, xcgen_configure_user,
                                               nullptr};
// The line ends after "password": the tree has no node for the old or the new one, so neither is
// part of the command text, its history or its arguments.
constexpr xcmd_kwf_desc c_user_password{"password", "Change user password", XCMD_F_CONFIG,
                                        {&xcmd_t_action, &c_user_password_act}};
constexpr xcmd_kwf_desc c_user{"user", "Change user password", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_user_password}};

// rmon: events, alarms and their deletion.
#define C_RMON_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_rmon, xcgen_configure_rmon, nullptr};
// Four actions for creating and deleting events and alarms. The argument numbers run through both
// create forms together, from 0 to 13, and index and owner, 0 and 4, are shared by the two.
C_RMON_ACT(c_rmon_event_act, 3)
C_RMON_ACT(c_rmon_alarm_act, 101)
C_RMON_ACT(c_rmon_del_event_act, 63)
C_RMON_ACT(c_rmon_del_alarm_act, 35)
#undef C_RMON_ACT
// The texts are free (an SNMP manager or the web sets any): a word, or
// quoted.
constexpr xcmd_typed_desc c_rmon_owner{4, "WORD", "The entry creator", &xcmd_conv_text, XCMD_TEXT_ARG,
                                       {&xcmd_t_action, &c_rmon_event_act}};
// The owner closes the event line and has to be given. The chain is declared from the end to the
// start, so the first word typed, "index", is found last among these declarations.
constexpr xcmd_kwf_desc c_rmon_ownerkw{"owner", "The entry creator", XCMD_F_CONFIG, {&xcmd_t_typed, &c_rmon_owner}};
constexpr xcmd_typed_desc c_rmon_community{3, "WORD", "Community of SNMP trap", &xcmd_conv_text, XCMD_TEXT_ARG,
                                           {&xcmd_t_kwf, &c_rmon_ownerkw}};
constexpr xcmd_kwf_desc c_rmon_communitykw{"community", "Community of SNMP trap", XCMD_F_CONFIG,
                                           {&xcmd_t_typed, &c_rmon_community}};
// The type is a plain number from 1 to 4, and its meaning is only in the help text: 2 logs, 3
// sends a trap, 4 does both. The community has to be typed next even for type 1 or 2.
constexpr xcmd_num_desc c_rmon_type{2, "<1-4>", "1:None, 2:Log, 3:SNMP-Trap, 4:Log and Trap", 1, 4, 0, 10,
                                    {&xcmd_t_kwf, &c_rmon_communitykw}};
constexpr xcmd_kwf_desc c_rmon_typekw{"event_type", "Type of the event", XCMD_F_CONFIG, {&xcmd_t_num, &c_rmon_type}};
constexpr xcmd_typed_desc c_rmon_desc{1, "WORD", "Description of the event", &xcmd_conv_text, XCMD_TEXT_ARG,
                                      {&xcmd_t_kwf, &c_rmon_typekw}};
constexpr xcmd_kwf_desc c_rmon_desckw{"desc", "Description of the event", XCMD_F_CONFIG, {&xcmd_t_typed, &c_rmon_desc}};
// Traced: "rmon event index 5 desc Load event_type 2 community public owner admin" fills the
// arguments 0 to 4 in typing order and runs action 3. Every keyword is required and the order is
// fixed.
constexpr xcmd_num_desc c_rmon_event_idx{0, "<1-65535>", "The event index", 1, 65535, 0, 10,
                                         {&xcmd_t_kwf, &c_rmon_desckw}};
constexpr xcmd_kwf_desc c_rmon_event_idxkw{"index", "The event index", XCMD_F_CONFIG,
                                           {&xcmd_t_num, &c_rmon_event_idx}};
constexpr xcmd_kwf_desc c_rmon_event{"event", "RMON event creation", XCMD_F_CONFIG,
                                     {&xcmd_t_kwf, &c_rmon_event_idxkw}};

// The alarm has its own owner node, equal to the event's except for the action behind it, 101 in
// place of 3. Both use argument 4, so the owner is read from the same place.
constexpr xcmd_typed_desc c_rmon_al_owner{4, "WORD", "The entry creator", &xcmd_conv_text, XCMD_TEXT_ARG,
                                          {&xcmd_t_action, &c_rmon_alarm_act}};
constexpr xcmd_kwf_desc c_rmon_al_ownerkw{"owner", "The entry creator", XCMD_F_CONFIG,
                                          {&xcmd_t_typed, &c_rmon_al_owner}};
// The lower bound is 0, meaning that no event is tied to the falling threshold, while event
// indexes themselves start at 1. Zero can therefore never be mistaken for a real event.
constexpr xcmd_num_desc c_rmon_feindex{13, "<0-65535>", "The index of the event, 0 means none", 0, 65535, 0, 10,
                                       {&xcmd_t_kwf, &c_rmon_al_ownerkw}};
constexpr xcmd_kwf_desc c_rmon_feindexkw{"feindex", "Falling Event Index", XCMD_F_CONFIG,
                                         {&xcmd_t_num, &c_rmon_feindex}};
// Typed before the falling event index and numbered before it, 12 and 13. The tree does not check
// that an event with this index has been created.
constexpr xcmd_num_desc c_rmon_reindex{12, "<0-65535>", "The index of the event, 0 means none", 0, 65535, 0, 10,
                                       {&xcmd_t_kwf, &c_rmon_feindexkw}};
constexpr xcmd_kwf_desc c_rmon_reindexkw{"reindex", "Rising Event Index", XCMD_F_CONFIG,
                                         {&xcmd_t_num, &c_rmon_reindex}};
// Falling threshold, argument 11, after the rising one in argument 10. Each node checks its own
// bounds only, so a falling value above the rising one passes here.
constexpr xcmd_num_desc c_rmon_fthr{11, "<0-65535>", "Falling threshold", 0, 65535, 0, 10,
                                    {&xcmd_t_kwf, &c_rmon_reindexkw}};
constexpr xcmd_kwf_desc c_rmon_fthrkw{"fthreshold", "Specify a falling threshold", XCMD_F_CONFIG,
                                      {&xcmd_t_num, &c_rmon_fthr}};
// The rising threshold comes right after the start type. The bound 65535 is lower than what a busy
// octet counter can reach, which matters when the sample type is absolute.
constexpr xcmd_num_desc c_rmon_rthr{10, "<0-65535>", "Rising threshold", 0, 65535, 0, 10,
                                    {&xcmd_t_kwf, &c_rmon_fthrkw}};
constexpr xcmd_kwf_desc c_rmon_rthrkw{"rthreshold", "Specify a rising threshold", XCMD_F_CONFIG,
                                      {&xcmd_t_num, &c_rmon_rthr}};
constexpr xcmd_entry_desc c_rmon_start_rising{"rising", "Rising alarm", 19};
constexpr xcmd_entry_desc c_rmon_start_falling{"falling", "Falling alarm", 20};
constexpr xcmd_entry_desc c_rmon_start_all{"all", "Rising or falling alarm", 21};
constexpr xcmd_node c_rmon_start_ch[] = {{&xcmd_t_entry, &c_rmon_start_rising}, {&xcmd_t_entry, &c_rmon_start_falling},
                                         {&xcmd_t_entry, &c_rmon_start_all}};
// Start values 19 to 21 end the numbering that began with the counters at 0. The literal 3 is the
// number of nodes above.
constexpr xcmd_choice_desc c_rmon_start{9, c_rmon_start_ch, 3, {&xcmd_t_kwf, &c_rmon_rthrkw}};
constexpr xcmd_kwf_desc c_rmon_startkw{"start_type", "Start of the alarm", XCMD_F_CONFIG,
                                       {&xcmd_t_choice, &c_rmon_start}};
constexpr xcmd_entry_desc c_rmon_sample_abs{"absolute", "Absolute value", 17};
constexpr xcmd_entry_desc c_rmon_sample_delta{"delta", "Delta value", 18};
constexpr xcmd_node c_rmon_sample_ch[] = {{&xcmd_t_entry, &c_rmon_sample_abs}, {&xcmd_t_entry, &c_rmon_sample_delta}};
// The two sample types have 17 and 18, directly after the 17 counters with 0 to 16. Adding a
// counter would run into these values unless the later ones are moved or the new one is given a
// value from 22 on.
constexpr xcmd_choice_desc c_rmon_sample{8, c_rmon_sample_ch, 2, {&xcmd_t_kwf, &c_rmon_startkw}};
constexpr xcmd_kwf_desc c_rmon_samplekw{"sample_type", "The method of sampling", XCMD_F_CONFIG,
                                        {&xcmd_t_choice, &c_rmon_sample}};
// The digit typed at the prompt is made from the macro argument itself by #n, and the value is one
// less: C_RMON_COUNTER(6, ...) yields the keyword "6" with the value 5. The keyword counts from 1
// and the value from 0, so it can serve as an index.
#define C_RMON_COUNTER(n, help) constexpr xcmd_entry_desc c_rmon_counter_##n{#n, help, n - 1};
C_RMON_COUNTER(1, "DropEvents")
C_RMON_COUNTER(2, "Octets")
C_RMON_COUNTER(3, "Pkts")
C_RMON_COUNTER(4, "BroadcastPkts")
C_RMON_COUNTER(5, "MulticastPkts")
C_RMON_COUNTER(6, "CRCAlignErrors")
C_RMON_COUNTER(7, "UndersizePkts")
C_RMON_COUNTER(8, "OversizePkts")
C_RMON_COUNTER(9, "Fragments")
C_RMON_COUNTER(10, "Jabbers")
C_RMON_COUNTER(11, "Collisions")
C_RMON_COUNTER(12, "Pkts64Octets")
C_RMON_COUNTER(13, "Pkts65to127Octets")
C_RMON_COUNTER(14, "Pkts128to255Octets")
C_RMON_COUNTER(15, "Pkts256to511Octets")
C_RMON_COUNTER(16, "Pkts512to1023Octets")
C_RMON_COUNTER(17, "Pkts1024to1518Octets")
#undef C_RMON_COUNTER
constexpr xcmd_node c_rmon_counter_ch[] = {
    {&xcmd_t_entry, &c_rmon_counter_1},  {&xcmd_t_entry, &c_rmon_counter_2},  {&xcmd_t_entry, &c_rmon_counter_3},
    {&xcmd_t_entry, &c_rmon_counter_4},  {&xcmd_t_entry, &c_rmon_counter_5},  {&xcmd_t_entry, &c_rmon_counter_6},
    {&xcmd_t_entry, &c_rmon_counter_7},  {&xcmd_t_entry, &c_rmon_counter_8},  {&xcmd_t_entry, &c_rmon_counter_9},
    {&xcmd_t_entry, &c_rmon_counter_10}, {&xcmd_t_entry, &c_rmon_counter_11}, {&xcmd_t_entry, &c_rmon_counter_12},
    {&xcmd_t_entry, &c_rmon_counter_13}, {&xcmd_t_entry, &c_rmon_counter_14}, {&xcmd_t_entry, &c_rmon_counter_15},
    {&xcmd_t_entry, &c_rmon_counter_16}, {&xcmd_t_entry, &c_rmon_counter_17},
};
// The literal 17 has to match the node array above. The choice is argument 7, and the counter is
// matched as text, so "07" is not the same word as "7".
constexpr xcmd_choice_desc c_rmon_counter{7, c_rmon_counter_ch, 17, {&xcmd_t_kwf, &c_rmon_samplekw}};
constexpr xcmd_kwf_desc c_rmon_counterkw{"counter", "Etherstatistics counter", XCMD_F_CONFIG,
                                         {&xcmd_t_choice, &c_rmon_counter}};
// The port range is in the help text and the label is WORD, the reverse of most port nodes. The
// check is the same length of 1 to 2.
constexpr xcmd_word_desc c_rmon_port{6, "WORD", "1-24,g1-g2", 1, 2, 0, {&xcmd_t_kwf, &c_rmon_counterkw}};
constexpr xcmd_kwf_desc c_rmon_portkw{"interface", "The port number", XCMD_F_CONFIG, {&xcmd_t_word, &c_rmon_port}};
// Zero is inside the bounds, so an interval of 0 is passed on and not refused here. The upper
// bound 3600 is one hour when counted in seconds.
constexpr xcmd_num_desc c_rmon_interval{5, "<0-3600>", "Interval of sampling", 0, 3600, 0, 10,
                                        {&xcmd_t_kwf, &c_rmon_portkw}};
constexpr xcmd_kwf_desc c_rmon_intervalkw{"interval", "Interval of sampling", XCMD_F_CONFIG,
                                          {&xcmd_t_num, &c_rmon_interval}};
constexpr xcmd_num_desc c_rmon_alarm_idx{0, "<1-65535>", "The alarm index", 1, 65535, 0, 10,
                                         {&xcmd_t_kwf, &c_rmon_intervalkw}};
constexpr xcmd_kwf_desc c_rmon_alarm_idxkw{"index", "The alarm index", XCMD_F_CONFIG,
                                           {&xcmd_t_num, &c_rmon_alarm_idx}};
// Typed order: index, interval, interface, counter, sample_type, start_type, rthreshold,
// fthreshold, reindex, feindex, owner. The arguments are 0, then 5 to 13 in order, and 4 for the
// owner at the end. Eleven pairs of words are needed for one alarm.
constexpr xcmd_kwf_desc c_rmon_alarm{"alarm", "RMON alarm creation", XCMD_F_CONFIG,
                                     {&xcmd_t_kwf, &c_rmon_alarm_idxkw}};

// Deletion needs the index alone, again as argument 0. The node is separate from the one for
// creation because it leads to action 63.
constexpr xcmd_num_desc c_rmon_del_event_idx{0, "<1-65535>", "The index value", 1, 65535, 0, 10,
                                             {&xcmd_t_action, &c_rmon_del_event_act}};
constexpr xcmd_kwf_desc c_rmon_del_event_idxkw{"index", "The event index", XCMD_F_CONFIG,
                                               {&xcmd_t_num, &c_rmon_del_event_idx}};
constexpr xcmd_kwf_desc c_rmon_del_event{"event", "Event  delete", XCMD_F_CONFIG,
                                         {&xcmd_t_kwf, &c_rmon_del_event_idxkw}};
constexpr xcmd_num_desc c_rmon_del_alarm_idx{0, "<1-65535>", "The index value", 1, 65535, 0, 10,
                                             {&xcmd_t_action, &c_rmon_del_alarm_act}};
constexpr xcmd_kwf_desc c_rmon_del_alarm_idxkw{"index", "The alarm index", XCMD_F_CONFIG,
                                               {&xcmd_t_num, &c_rmon_del_alarm_idx}};
constexpr xcmd_kwf_desc c_rmon_del_alarm{"alarm", "Alarm  delete", XCMD_F_CONFIG,
                                         {&xcmd_t_kwf, &c_rmon_del_alarm_idxkw}};
constexpr xcmd_node c_rmon_del_pairs[] = {{&xcmd_t_kwf, &c_rmon_del_event}, {&xcmd_t_kwf, &c_rmon_del_alarm}};
// "rmon del event index 5" runs action 63 and "rmon del alarm index 5" runs 35. The kind is named
// before the index, since events and alarms are numbered independently.
constexpr xcmd_alt_desc c_rmon_del_alt{c_rmon_del_pairs, 2};
constexpr xcmd_kwf_desc c_rmon_del{"del", "RMON delete command", XCMD_F_CONFIG, {&xcmd_t_alt, &c_rmon_del_alt}};
constexpr xcmd_node c_rmon_pairs[] = {{&xcmd_t_kwf, &c_rmon_event}, {&xcmd_t_kwf, &c_rmon_alarm},
                                      {&xcmd_t_kwf, &c_rmon_del}};
// The verb "del" stands beside "event" and "alarm" and not behind them, so creating has no verb of
// its own: "rmon event ..." always means to create.
constexpr xcmd_alt_desc c_rmon_alt{c_rmon_pairs, 3};
constexpr xcmd_kwf_desc c_rmon{"rmon", "Configure Remote Monitoring", XCMD_F_CONFIG, {&xcmd_t_alt, &c_rmon_alt}};

// link-aggregation: LAG membership by port list.
constexpr xcmd_action_desc c_lag_add_act{134, XCMD_F_CONFIG, xchandler_configure_linkaggregation,
                                         xcgen_configure_linkaggregation, nullptr};
// Three actions: 134 adds a list of ports, 37 removes a list and 144 empties a LAG. The last one
// exists so that no list has to be typed for it.
constexpr xcmd_action_desc c_lag_del_act{37, XCMD_F_CONFIG, xchandler_configure_linkaggregation,
                                         xcgen_configure_linkaggregation, nullptr};
constexpr xcmd_action_desc c_lag_delall_act{144, XCMD_F_CONFIG, xchandler_configure_linkaggregation,
                                            xcgen_configure_linkaggregation, nullptr};
constexpr xcmd_typed_desc c_lag_add_list{1, "LINE",
                                         "Enter port list(1,3-5,7,9-11). Please note, LAG3 can only support port g1,g2",
                                         &xc_conv_uportlist, 1, {&xcmd_t_action, &c_lag_add_act}};
// The port list is the last argument and so may be a LINE. The LAG number must come before it; the
// note about LAG3 in the help is not something the list node can check, as it does not know
// argument 0.
constexpr xcmd_kwf_desc c_lag_add_portkw{"port", "Add a range of ports to a LAG", XCMD_F_CONFIG,
                                         {&xcmd_t_typed, &c_lag_add_list}};
// Traced: "link-aggregation addport lag 2 port 1,3-5" gives argument 0 = 2, the converted list as
// argument 1, and action 134.
constexpr xcmd_num_desc c_lag_add_n{0, "<1-3>", "Enter LAG group, 1 is LAG1, 2 is LAG2 and 3 is LAG3 ", 1, 3, 0, 10,
                                    {&xcmd_t_kwf, &c_lag_add_portkw}};
constexpr xcmd_kwf_desc c_lag_add_lag{"lag", "Specify LAG group", XCMD_F_CONFIG, {&xcmd_t_num, &c_lag_add_n}};
constexpr xcmd_kwf_desc c_lag_add{"addport", "Configure LAG groups", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_lag_add_lag}};
constexpr xcmd_typed_desc c_lag_del_list{1, "LINE", "Enter port list(1,3-5,7,g1-g2)", &xc_conv_uportlist, 1,
                                         {&xcmd_t_action, &c_lag_del_act}};
constexpr xcmd_kwf_desc c_lag_del_portkw{"port", "Remove a range of ports from a LAG", XCMD_F_CONFIG,
                                         {&xcmd_t_typed, &c_lag_del_list}};
// The LAG number appears in three nodes of the same range and argument number, for add, remove and
// remove all. They differ in what follows: the two port keywords and action 144.
constexpr xcmd_num_desc c_lag_del_n{0, "<1-3>", "Enter LAG group, 1 is LAG1, 2 is LAG2 and 3 is LAG3", 1, 3, 0, 10,
                                    {&xcmd_t_kwf, &c_lag_del_portkw}};
constexpr xcmd_kwf_desc c_lag_del_lag{"lag", "Specify LAG group", XCMD_F_CONFIG, {&xcmd_t_num, &c_lag_del_n}};
constexpr xcmd_num_desc c_lag_delall_n{0, "<1-3>", "Enter LAG group, 1 is LAG1, 2 is LAG2 and 3 is LAG3", 1, 3, 0, 10,
                                       {&xcmd_t_action, &c_lag_delall_act}};
constexpr xcmd_kwf_desc c_lag_delall_lag{"lag", "Specify LAG group", XCMD_F_CONFIG, {&xcmd_t_num, &c_lag_delall_n}};
// "all" stands before "lag", not in place of the port list: "link-aggregation delport all lag 2".
// The branch is thus chosen before the number is read.
constexpr xcmd_kwf_desc c_lag_delall{"all", "Remove all ports from a LAG", XCMD_F_CONFIG,
                                     {&xcmd_t_kwf, &c_lag_delall_lag}};
constexpr xcmd_node c_lag_del_pairs[] = {{&xcmd_t_kwf, &c_lag_del_lag}, {&xcmd_t_kwf, &c_lag_delall}};
constexpr xcmd_alt_desc c_lag_del_alt{c_lag_del_pairs, 2};
constexpr xcmd_kwf_desc c_lag_del{"delport", "Remove ports from LAG", XCMD_F_CONFIG, {&xcmd_t_alt, &c_lag_del_alt}};
constexpr xcmd_node c_lag_pairs[] = {{&xcmd_t_kwf, &c_lag_add}, {&xcmd_t_kwf, &c_lag_del}};
// "addport" and "delport" also exist in the interface mode, where they take the LAG number alone
// and act on the current port.
constexpr xcmd_alt_desc c_lag_alt{c_lag_pairs, 2};
constexpr xcmd_kwf_desc c_lag{"link-aggregation", "Configure link aggregation", XCMD_F_CONFIG,
                              {&xcmd_t_alt, &c_lag_alt}};

// lacp-syspri system-priority <v>
constexpr xcmd_action_desc c_lacpsyspri_act{138, XCMD_F_CONFIG, xchandler_configure_lacpsyspri,
                                            xcgen_configure_lacpsyspri, nullptr};
// The LACP system priority is a 16-bit field, so the node takes its whole range including 0. Only
// this one value belongs to the command, hence argument 0.
constexpr xcmd_num_desc c_lacpsyspri_v{0, "<0-65535>", "Enter system priority", 0, 65535, 0, 10,
                                       {&xcmd_t_action, &c_lacpsyspri_act}};
constexpr xcmd_kwf_desc c_lacpsyspri_kw{"system-priority", "Specify system priority", XCMD_F_CONFIG,
                                        {&xcmd_t_num, &c_lacpsyspri_v}};
// Both words have to be typed, "lacp-syspri system-priority 100". The per-port LACP values are in
// the interface mode under "lacp".
constexpr xcmd_kwf_desc c_lacpsyspri{"lacp-syspri", "Configure LACP system priority", XCMD_F_CONFIG,
                                     {&xcmd_t_kwf, &c_lacpsyspri_kw}};

// lldp: start and stop first, so a restored text starts LLDP before its timers.
#define C_LLDP_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_lldp, xcgen_configure_lldp, nullptr};
// The six timer actions have to be named exactly like the timer keyword plus _act, because the
// number macro below builds that name itself. A renamed action would stop the macro call from
// compiling.
C_LLDP_ACT(c_lldp_en_act, 48)
C_LLDP_ACT(c_lldp_dis_act, 66)
C_LLDP_ACT(c_lldp_adv_act, 148)
C_LLDP_ACT(c_lldp_fast_act, 102)
C_LLDP_ACT(c_lldp_hold_act, 76)
C_LLDP_ACT(c_lldp_notify_act, 151)
C_LLDP_ACT(c_lldp_reinit_act, 8)
C_LLDP_ACT(c_lldp_txdelay_act, 139)
C_LLDP_ACT(c_lldp_mgmt_act, 38)
#undef C_LLDP_ACT
#define C_LLDP_NUM(name, kw, id, range, kwhelp, arghelp, lo, hi)                                                \
    constexpr xcmd_num_desc name##_v{id, range, arghelp, lo, hi, 0, 10, {&xcmd_t_action, &name##_act}};        \
    constexpr xcmd_kwf_desc name{kw, kwhelp, XCMD_F_CONFIG, {&xcmd_t_num, &name##_v}};
C_LLDP_NUM(c_lldp_adv, "adv-interval", 0, "<5-32768>", "Specify advertised interval in seconds",
           "advertised interval in seconds", 5, 32768)
C_LLDP_NUM(c_lldp_fast, "fast-startcnt", 1, "<1-10>", "Specify advertised interval in seconds",
           "Specify fast start count", 1, 10)
C_LLDP_NUM(c_lldp_hold, "hold", 2, "<2-10>", "Specify hold value", "Specify hold value", 2, 10)
C_LLDP_NUM(c_lldp_notify, "notify-interval", 3, "<5-3600>", "Specify notification interval in seconds",
           "Specify notification interval in seconds", 5, 3600)
C_LLDP_NUM(c_lldp_reinit, "reinit-delay", 4, "<1-10>", "Specify re-initialization delay in seconds",
           "Specify re-initialization delay in seconds", 1, 10)
C_LLDP_NUM(c_lldp_txdelay, "tx-delay", 5, "<1-8192>", "Transmit Delay in seconds", "Transmit Delay in seconds", 1,
           8192)
#undef C_LLDP_NUM
constexpr xcmd_kwf_desc c_lldp_en{"enable", "Enable LLDP functions", XCMD_F_CONFIG, {&xcmd_t_action, &c_lldp_en_act}};
// Enable and disable are actions without arguments, 48 and 66. The six timers before them in the
// text use arguments 0 to 5 in the order adv-interval, fast-startcnt, hold, notify-interval,
// reinit-delay, tx-delay.
constexpr xcmd_kwf_desc c_lldp_dis{"disable", "Disable LLDP functions", XCMD_F_CONFIG,
                                   {&xcmd_t_action, &c_lldp_dis_act}};
// The ports that send the management address, argument 6. The list converter is the same one that
// LAG, mirroring and VLAN commands use, so a list that works there works here.
constexpr xcmd_typed_desc c_lldp_mgmt_list{6, "LINE", "Enter port list eg.(1,3-5,7,9-11)", &xc_conv_uportlist, 1,
                                           {&xcmd_t_action, &c_lldp_mgmt_act}};
constexpr xcmd_kwf_desc c_lldp_mgmt_ports{"ports", "Set range of ports", XCMD_F_CONFIG,
                                          {&xcmd_t_typed, &c_lldp_mgmt_list}};
// The keyword is followed by "ports" and then the list, so the full line is "lldp mgmt-addrtxport
// ports 1-10,12". The help text shows the list form with brackets, which are not part of what is
// typed.
constexpr xcmd_kwf_desc c_lldp_mgmt{"mgmt-addrtxport", "A range of ports can be set. For example, (1-10,12,15)",
                                    XCMD_F_CONFIG, {&xcmd_t_kwf, &c_lldp_mgmt_ports}};
constexpr xcmd_node c_lldp_pairs[] = {
    {&xcmd_t_kwf, &c_lldp_en},     {&xcmd_t_kwf, &c_lldp_dis},    {&xcmd_t_kwf, &c_lldp_adv},
    {&xcmd_t_kwf, &c_lldp_fast},   {&xcmd_t_kwf, &c_lldp_hold},   {&xcmd_t_kwf, &c_lldp_notify},
    {&xcmd_t_kwf, &c_lldp_reinit}, {&xcmd_t_kwf, &c_lldp_txdelay}, {&xcmd_t_kwf, &c_lldp_mgmt},
};
// Nine nodes, counted by sizeof. "adv-interval" and "hold" together decide how long neighbours
// keep the data in LLDP, but each is set on its own line and the tree does not relate them.
constexpr xcmd_alt_desc c_lldp_alt{c_lldp_pairs, int(sizeof c_lldp_pairs / sizeof c_lldp_pairs[0])};
constexpr xcmd_kwf_desc c_lldp{"lldp", "Configure LLDP", XCMD_F_CONFIG, {&xcmd_t_alt, &c_lldp_alt}};

// sntp: SNTP or hand-set local time, server, polling, zone, daylight saving.
#define C_SNTP_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_sntp, xcgen_configure_sntp, nullptr};
// Seven actions, one per setting. The two "enable" words under localtime and server have separate
// numbers, 109 and 103, although the typed word is the same.
C_SNTP_ACT(c_sntp_daylight_act, 70)
C_SNTP_ACT(c_sntp_local_en_act, 109)
C_SNTP_ACT(c_sntp_local_date_act, 162)
C_SNTP_ACT(c_sntp_srv_en_act, 103)
C_SNTP_ACT(c_sntp_srv_ip_act, 105)
C_SNTP_ACT(c_sntp_srv_poll_act, 160)
C_SNTP_ACT(c_sntp_zone_act, 2)
#undef C_SNTP_ACT
constexpr xcmd_entry_desc c_sntp_dl_en{"enable", "Enable daylight saving", 0};
// The entry values start here with 0 and 1, go on with 2 to 11 for polling and end with 12 to 86
// for the zones. One run covers the whole sntp command.
constexpr xcmd_entry_desc c_sntp_dl_dis{"disable", "Disable daylight saving", 1};
constexpr xcmd_node c_sntp_dl_ch[] = {{&xcmd_t_entry, &c_sntp_dl_en}, {&xcmd_t_entry, &c_sntp_dl_dis}};
constexpr xcmd_choice_desc c_sntp_dl_choice{0, c_sntp_dl_ch, 2, {&xcmd_t_action, &c_sntp_daylight_act}};
constexpr xcmd_kwf_desc c_sntp_daylight{"daylight", "Enable or disable the daylight saving configuration",
                                        XCMD_F_CONFIG, {&xcmd_t_choice, &c_sntp_dl_choice}};
// Ends the line without arguments. Setting the clock itself is a separate command,
// "localtime_date", so choosing local time does not require a new time.
constexpr xcmd_kwf_desc c_sntp_local_en{"enable", "Enable local time", XCMD_F_CONFIG,
                                        {&xcmd_t_action, &c_sntp_local_en_act}};
// End of the date chain: the seconds lead to action 162. The six number nodes are declared
// backwards, each pointing to the one that is typed after it.
constexpr xcmd_num_desc c_sntp_sec{6, "<0-59>", "Etner second", 0, 59, 0, 10, {&xcmd_t_action, &c_sntp_local_date_act}};
constexpr xcmd_num_desc c_sntp_min{5, "<0-59>", "Enter minute", 0, 59, 0, 10, {&xcmd_t_num, &c_sntp_sec}};
constexpr xcmd_num_desc c_sntp_hour{4, "<0-23>", "Enter hour", 0, 23, 0, 10, {&xcmd_t_num, &c_sntp_min}};
// Each field is checked alone, so day 31 passes for every month. Whether the day exists in that
// month and year has to be decided where all arguments are known.
constexpr xcmd_num_desc c_sntp_day{3, "<1-31>", "Enter date", 1, 31, 0, 10, {&xcmd_t_num, &c_sntp_hour}};
constexpr xcmd_num_desc c_sntp_month{2, "<1-12>", "Enter month", 1, 12, 0, 10, {&xcmd_t_num, &c_sntp_day}};
// Six bare numbers follow "localtime_date" in the order year, month, day, hour, minute, second, as
// arguments 1 to 6. All are required. 2037 is the last full year that a signed 32-bit count of
// seconds since 1970 can hold.
constexpr xcmd_num_desc c_sntp_year{1, "<2007-2037>", "Enter year", 2007, 2037, 0, 10, {&xcmd_t_num, &c_sntp_month}};
constexpr xcmd_kwf_desc c_sntp_local_date{"localtime_date", "Set local time", XCMD_F_CONFIG,
                                          {&xcmd_t_num, &c_sntp_year}};
constexpr xcmd_node c_sntp_local_pairs[] = {{&xcmd_t_kwf, &c_sntp_local_en}, {&xcmd_t_kwf, &c_sntp_local_date}};
// The keyword "localtime_date" stands under "localtime", so the full command is "sntp localtime
// localtime_date" followed by the six numbers.
constexpr xcmd_alt_desc c_sntp_local_alt{c_sntp_local_pairs, 2};
constexpr xcmd_kwf_desc c_sntp_local{"localtime", "Configure the local time", XCMD_F_CONFIG,
                                     {&xcmd_t_alt, &c_sntp_local_alt}};
constexpr xcmd_kwf_desc c_sntp_srv_en{"enable", "Enable sntp server", XCMD_F_CONFIG,
                                      {&xcmd_t_action, &c_sntp_srv_en_act}};
// The server address has argument 7, after the six of the date. A single address is kept, as the
// command has no add or delete.
constexpr xcmd_typed_desc c_sntp_srv_ip{7, "A.B.C.D", "Enter SNTP server IP address", &xc_conv_ipstr, 0,
                                        {&xcmd_t_action, &c_sntp_srv_ip_act}};
constexpr xcmd_kwf_desc c_sntp_srv_ipkw{"ipaddr", "Set SNTP server IP address.", XCMD_F_CONFIG,
                                        {&xcmd_t_typed, &c_sntp_srv_ip}};
// The typed digit is an index from 0 to 9, and the entry value is that digit plus 2: "6" has the
// value 8. The interval itself appears only in the help text, so the mapping from value to time
// has to agree with this order.
constexpr xcmd_entry_desc c_sntp_polls[] = {
    {"0", "10 minutes", 2}, {"1", "30 minutes", 3}, {"2", "1 hour", 4},          {"3", "2 hours", 5},
    {"4", "5 hours", 6},    {"5", "12 hours", 7},   {"6", "1 day (default)", 8}, {"7", "2 days", 9},
    {"8", "5 days", 10},    {"9", "1 week", 11},
};
// Both the template argument and the count come from the table, so a further row needs no other
// change here. The rows after it in the numbering would have to move, though, because the zones
// start at 12.
constexpr int C_SNTP_POLLS = int(sizeof c_sntp_polls / sizeof c_sntp_polls[0]);
// Builds the node array at compile time from the table. It has to be a namespace-scope constant,
// because the choice below stores the address returned by data(), which is a constant only for an
// object of static storage.
constexpr auto c_sntp_poll_ch = xcmd_entry_nodes<C_SNTP_POLLS>(c_sntp_polls);
constexpr xcmd_choice_desc c_sntp_poll_choice{8, c_sntp_poll_ch.data(), C_SNTP_POLLS,
                                              {&xcmd_t_action, &c_sntp_srv_poll_act}};
constexpr xcmd_kwf_desc c_sntp_srv_poll{"polling", "Set SNTP server polling time interval", XCMD_F_CONFIG,
                                        {&xcmd_t_choice, &c_sntp_poll_choice}};
constexpr xcmd_node c_sntp_srv_pairs[] = {{&xcmd_t_kwf, &c_sntp_srv_en}, {&xcmd_t_kwf, &c_sntp_srv_ipkw},
                                          {&xcmd_t_kwf, &c_sntp_srv_poll}};
// Enable, address and polling interval are three separate commands. The literal count 3 has to
// follow the array.
constexpr xcmd_alt_desc c_sntp_srv_alt{c_sntp_srv_pairs, 3};
constexpr xcmd_kwf_desc c_sntp_srv{"server", "Select a SNTP Server", XCMD_F_CONFIG, {&xcmd_t_alt, &c_sntp_srv_alt}};
// Keyword k selects entry k - 1 of the time module's zone table.
constexpr xcmd_entry_desc c_sntp_zones[] = {
    {"1", "(GMT-12:00) International Date Line West -12*HOUR", 12},
    {"2", "(GMT-11:00) Midway Island, Samoa -11*HOUR", 13},
    {"3", "(GMT-10:00) Hawaii -10*HOUR", 14},
    {"4", "(GMT-09:00) Alaska -9*HOUR", 15},
    {"5", "(GMT-08:00) Pacific Time (US & Canada); Tijuana -8*HOUR", 16},
    {"6", "(GMT-07:00) Arizona -7*HOUR", 17},
    {"7", "(GMT-07:00) Chihuahua, La Paz, Mazatlan -7*HOUR", 18},
    {"8", "(GMT-07:00) Mounttain Time -7*HOUR", 19},
    {"9", "(GMT-06:00) Central America -6*HOUR", 20},
    {"10", "(GMT-06:00) Central Time (US & Canada) -6*HOUR", 21},
    {"11", "(GMT-06:00) Guadalajara, Mexico City, Monterrey -6*HOUR", 22},
    {"12", "(GMT-06:00) Saskatchewan -6*HOUR", 23},
    {"13", "(GMT-05:00) Bogota, Lima, Quito -5*HOUR", 24},
    {"14", "(GMT-05:00) Eastern Time(US & Canada) -5*HOUR", 25},
    {"15", "(GMT-05:00) Indiana (East) -5*HOUR", 26},
    {"16", "(GMT-04:00) Atlantic Time(Canada) -4*HOUR", 27},
    {"17", "(GMT-04:00) Caracas, La Paz -4*HOUR", 28},
    {"18", "(GMT-04:00) Santiago -4*HOUR", 29},
    {"19", "(GMT-03:30) Newfoundland -3*HOUR-30*MINUTE", 30},
    {"20", "(GMT-03:00) Brasilla -3*HOUR", 31},
    {"21", "(GMT-03:00) Buenos Aires, Georgetown -3*HOUR", 32},
    {"22", "(GMT-03:00) Greenland -3*HOUR", 33},
    {"23", "(GMT-02:00) Mid-Atlantic -2*HOUR", 34},
    {"24", "(GMT-01:00) Azores -1*HOUR", 35},
    {"25", "(GMT-01:00) Cape Verde Is -1*HOUR", 36},
    {"26", "(GMT)       Casablanca, Monrovia 0 ", 37},
    {"27", "(GMT)       Greenwich Mean Time: Dublin, Edinburg, Lisbon, London 0 ", 38},
    {"28", "(GMT+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna 1*HOUR", 39},
    {"29", "(GMT+01:00) Belgrade, Bratislava, Budapest, Ljubljana, Prague 1*HOUR", 40},
    {"30", "(GMT+01:00) Brussels, Copenhagen, Madrid, Paris 1*HOUR", 41},
    {"31", "(GMT+01:00) Sarajevo, Skopje, Warsaw, Zagreb 1*HOUR", 42},
    {"32", "(GMT+01:00) West Central Africa 1*HOUR", 43},
    {"33", "(GMT+02:00) Athens, Beirut, Istanbul, Minsk 2*HOUR", 44},
    {"34", "(GMT+02:00) Bucharest 2*HOUR", 45},
    {"35", "(GMT+02:00) Cairo 2*HOUR", 46},
    {"36", "(GMT+02:00) Harare, Pretoria 2*HOUR", 47},
    {"37", "(GMT+02:00) Helsinki, Kyiv, Riga, Sofia, Tallin, Vilnius 2*HOUR", 48},
    {"38", "(GMT+02:00) Jerusalem 2*HOUR", 49},
    {"39", "(GMT+03:00) Baghdad 3*HOUR", 50},
    {"40", "(GMT+03:00) Kuwait, Riyadh 3*HOUR", 51},
    {"41", "(GMT+03:00) Moscow, St.Petersburg, Volgograd 3*HOUR", 52},
    {"42", "(GMT+03:00) Nairobi 3*HOUR", 53},
    {"43", "(GMT+03:30) Tehran 3*HOUR+30*MINUTE", 54},
    {"44", "(GMT+04:00) Abu Dhabi, Muscat 4*HOUR", 55},
    {"45", "(GMT+04:00) Baku, Tbilisi, Yerevan 4*HOUR", 56},
    {"46", "(GMT+04:30) Kabul 4*HOUR+30*MINUTE", 57},
    {"47", "(GMT+05:00) Ekaterinburg 5*HOUR", 58},
    {"48", "(GMT+05:00) Islamabad, Karachi, Tashkent 5*HOUR", 59},
    {"49", "(GMT+05:30) Chennai, Kolkata, Mumbai, New Delhi 5*HOUR+30*MINUTE", 60},
    {"50", "(GMT+05:45) Kathmandu 5*HOUR+45*MINUTE", 61},
    {"51", "(GMT+06:00) Almaty, Novosibirsk 6*HOUR", 62},
    {"52", "(GMT+06:00) Astana, Dhaka 6*HOUR", 63},
    {"53", "(GMT+06:00) Sri Jayawardenepura 6*HOUR", 64},
    {"54", "(GMT+06:30) Rangoon 6*HOUR+30*MINUTE", 65},
    {"55", "(GMT+07:00) Bangkok, Hanoi, Jakarta 7*HOUR", 66},
    {"56", "(GMT+07:00) Krasnoyarsk 7*HOUR", 67},
    {"57", "(GMT+08:00) Beijing, Chongging, Hongkong, Urumqi 8*HOUR", 68},
    {"58", "(GMT+08:00) Irkutsk, Ulaan Bataar 8*HOUR", 69},
    {"59", "(GMT+08:00) Kuala Lumpur, Singapore 8*HOUR", 70},
    {"60", "(GMT+08:00) Perth 8*HOUR", 71},
    {"61", "(GMT+08:00) Taipei 8*HOUR", 72},
    {"62", "(GMT+09:00) Osaka, Sapporo, Tokyo 9*HOUR", 73},
    {"63", "(GMT+09:00) Seoul 9*HOUR", 74},
    {"64", "(GMT+09:00) Yakutsk 9*HOUR", 75},
    {"65", "(GMT+09:30) Adelaide 9*HOUR+30*MINUTE", 76},
    {"66", "(GMT+09:30) Darwin 9*HOUR+30*MINUTE", 77},
    {"67", "(GMT+10:00) Brisbane 10*HOUR", 78},
    {"68", "(GMT+10:00) Canberra, Melbourne, Sydney 10*HOUR", 79},
    {"69", "(GMT+10:00) Guam, Port Moresby 10*HOUR", 80},
    {"70", "(GMT+10:00) Hobart 10*HOUR", 81},
    {"71", "(GMT+10:00) Vladivostok 10*HOUR", 82},
    {"72", "(GMT+11:00) Magadan, Solomon Is, New Caledonia 11*HOUR", 83},
    {"73", "(GMT+12:00) Auckland, Wellington 12*HOUR", 84},
    {"74", "(GMT+12:00) Fiji, Kamchatka, Marshall Is 12*HOUR", 85},
    {"75", "(GMT+13:00) Nuku'alofa 13*HOUR", 86},
};
// 75 rows. The entry value is the typed number plus 11, so the table index is the value minus 12:
// keyword 26 has value 37 and index 25. Rows must not be reordered or inserted in the middle,
// since both saved commands and the index depend on the position.
constexpr int C_SNTP_ZONES = int(sizeof c_sntp_zones / sizeof c_sntp_zones[0]);
constexpr auto c_sntp_zone_ch = xcmd_entry_nodes<C_SNTP_ZONES>(c_sntp_zones);
// The zone is argument 9 and is matched as a keyword among 75 entries and not read as a number.
// Several zones share one offset, so the choice cannot be turned back from the offset alone.
constexpr xcmd_choice_desc c_sntp_zone_choice{9, c_sntp_zone_ch.data(), C_SNTP_ZONES, {&xcmd_t_action, &c_sntp_zone_act}};
constexpr xcmd_kwf_desc c_sntp_zone{"timezone", "Select a correct Timezone ", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &c_sntp_zone_choice}};
constexpr xcmd_node c_sntp_pairs[] = {{&xcmd_t_kwf, &c_sntp_daylight}, {&xcmd_t_kwf, &c_sntp_local},
                                      {&xcmd_t_kwf, &c_sntp_srv}, {&xcmd_t_kwf, &c_sntp_zone}};
// Four groups. Daylight saving is a switch of its own and is not derived from the time zone, so
// both have to be set for the local time to be right in summer.
constexpr xcmd_alt_desc c_sntp_alt{c_sntp_pairs, 4};
constexpr xcmd_kwf_desc c_sntp{"sntp", "Configure SNTP", XCMD_F_CONFIG, {&xcmd_t_alt, &c_sntp_alt}};

// tacplus: the login authentication mode and the TACACS+ servers.
#define C_TAC_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_tacplus, xcgen_configure_tacplus, nullptr};
// Three actions: the login mode, adding a server and deleting one. The mode does not depend on a
// server being present as far as the tree is concerned.
C_TAC_ACT(c_tac_type_act, 86)
C_TAC_ACT(c_tac_add_act, 141)
C_TAC_ACT(c_tac_del_act, 25)
#undef C_TAC_ACT
constexpr xcmd_entry_desc c_tac_local{"local", "Only local authentication enabled", 0};
// The values 0, 1 and 2 are separate modes. "localandtacplus" is an entry with the value 2 and its
// name is one word, without dashes or underscores.
constexpr xcmd_entry_desc c_tac_only{"tacplus", "Only tacplus authentication enabled", 1};
constexpr xcmd_entry_desc c_tac_both{"localandtacplus", "Both enabled", 2};
constexpr xcmd_node c_tac_type_ch[] = {{&xcmd_t_entry, &c_tac_local}, {&xcmd_t_entry, &c_tac_only},
                                       {&xcmd_t_entry, &c_tac_both}};
// "tacplus authen_type tacplus" is a valid line: the first word is the command, the last one the
// entry. They live in different lists, so the same spelling does no harm.
constexpr xcmd_choice_desc c_tac_type_choice{0, c_tac_type_ch, 3, {&xcmd_t_action, &c_tac_type_act}};
constexpr xcmd_kwf_desc c_tac_type{"authen_type", "Select authentication type", XCMD_F_CONFIG,
                                   {&xcmd_t_choice, &c_tac_type_choice}};
// Last argument of the add command, number 5, leading to action 141. The value recommended in the
// help is not filled in, so it has to be typed like any other.
constexpr xcmd_num_desc c_tac_timeout{5, "<1-120>", "Enter the timeout value (SEC) for REPLY, 15 recommended", 1, 120,
                                      0, 10, {&xcmd_t_action, &c_tac_add_act}};
constexpr xcmd_kwf_desc c_tac_timeoutkw{"timeout", "Tac_plus timeout", XCMD_F_CONFIG, {&xcmd_t_num, &c_tac_timeout}};
// The port range begins with 0 here, while the log and RADIUS servers start at 1. The keyword
// "port" and the number 49 both have to be typed.
constexpr xcmd_num_desc c_tac_port{4, "<0-65535>", "Enter the authentication port, port 49 recommended", 0, 65535, 0,
                                   10, {&xcmd_t_kwf, &c_tac_timeoutkw}};
constexpr xcmd_kwf_desc c_tac_portkw{"port", "Tac_plus server port", XCMD_F_CONFIG, {&xcmd_t_num, &c_tac_port}};
// The key cannot simply be left out to mean none, because the node after it expects the word
// "port". That is why an empty key is written as a pair of quotes.
constexpr xcmd_typed_desc c_tac_key{3, "WORD", "Enter the key string, or \"\" for an empty key", &xcmd_conv_secret,
                                    XCMD_TEXT_ARG,
                                    {&xcmd_t_kwf, &c_tac_portkw}};
constexpr xcmd_kwf_desc c_tac_keykw{"key", "Tac_plus key string", XCMD_F_CONFIG, {&xcmd_t_typed, &c_tac_key}};
// The priority is typed before the key and has argument 2. Its order, whether a low or a high
// value wins, is not to be seen in the tree.
constexpr xcmd_num_desc c_tac_prio{2, "<0-65535>", "Enter the priority value", 0, 65535, 0, 10,
                                   {&xcmd_t_kwf, &c_tac_keykw}};
constexpr xcmd_kwf_desc c_tac_priokw{"priority", "Tac_plus server priority", XCMD_F_CONFIG,
                                     {&xcmd_t_num, &c_tac_prio}};
// Traced: "tacplus add server <ip> priority 1 key <key> port 49 timeout 15" fills the arguments 1
// to 5 in typing order. The chain above is declared from timeout back to address.
constexpr xcmd_typed_desc c_tac_add_ip{1, "A.B.C.D", "Enter IP address of the tacplus server", &xc_conv_ipstr, 0,
                                       {&xcmd_t_kwf, &c_tac_priokw}};
constexpr xcmd_kwf_desc c_tac_add_srv{"server", "Add a new Tac_plus server", XCMD_F_CONFIG,
                                      {&xcmd_t_typed, &c_tac_add_ip}};
constexpr xcmd_kwf_desc c_tac_add{"add", "Add a tacplus server", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_tac_add_srv}};
// A server is deleted by its address alone, kept as argument 1 as for adding, so the same reading
// code fits both actions.
constexpr xcmd_typed_desc c_tac_del_ip{1, "A.B.C.D", "Enter IP address of the tacplus server", &xc_conv_ipstr, 0,
                                       {&xcmd_t_action, &c_tac_del_act}};
constexpr xcmd_kwf_desc c_tac_del_srv{"server", "Delete a Tac_plus server", XCMD_F_CONFIG,
                                      {&xcmd_t_typed, &c_tac_del_ip}};
constexpr xcmd_kwf_desc c_tac_del{"del", "Del a tacplus server", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_tac_del_srv}};
constexpr xcmd_node c_tac_pairs[] = {{&xcmd_t_kwf, &c_tac_type}, {&xcmd_t_kwf, &c_tac_add}, {&xcmd_t_kwf, &c_tac_del}};
// The verbs are "add" and "del", while the snmp and static-address commands spell out "delete".
// Each spelling is part of its command and cannot be swapped.
constexpr xcmd_alt_desc c_tac_alt{c_tac_pairs, 3};
constexpr xcmd_kwf_desc c_tac{"tacplus", "Configure tacacs+", XCMD_F_CONFIG, {&xcmd_t_alt, &c_tac_alt}};

// dot1x: 802.1X on the switch and on a list of ports.
constexpr xcmd_action_desc c_dot1x_en_act{89, XCMD_F_CONFIG, xchandler_configure_dot1x, xcgen_configure_dot1x, nullptr};
// Switching 802.1X on and off for the whole switch, 89 and 7, is separate from the per-port
// control, 17. The port setting is stored by its own action and does not depend on the switch
// being on in the tree.
constexpr xcmd_action_desc c_dot1x_dis_act{7, XCMD_F_CONFIG, xchandler_configure_dot1x, xcgen_configure_dot1x, nullptr};
constexpr xcmd_action_desc c_dot1x_pc_act{17, XCMD_F_CONFIG, xchandler_configure_dot1x, xcgen_configure_dot1x, nullptr};
constexpr xcmd_typed_desc c_dot1x_pc_list{1, "LINE", "Enter port list(1,3-5,7,9-11)", &xc_conv_uportlist, 1,
                                          {&xcmd_t_action, &c_dot1x_pc_act}};
constexpr xcmd_kwf_desc c_dot1x_pc_port{"port", "Configure a range of ports", XCMD_F_CONFIG,
                                        {&xcmd_t_typed, &c_dot1x_pc_list}};
// Enable means that ports authorise through 802.1X, and disable means that they are forced
// authorised, so value 1 opens the ports and does not shut them.
constexpr xcmd_entry_desc c_dot1x_pc_en{"enable", "Set auto-authorized on ports", 0};
constexpr xcmd_entry_desc c_dot1x_pc_dis{"disable", "Set force authorized on ports", 1};
constexpr xcmd_node c_dot1x_pc_ch[] = {{&xcmd_t_entry, &c_dot1x_pc_en}, {&xcmd_t_entry, &c_dot1x_pc_dis}};
// The state comes before the ports: "dot1x port-control enable port 1-4" gives argument 0 = 0 and
// argument 1 = the list. The list could not stand first, because it is a LINE argument and has to
// end the command.
constexpr xcmd_choice_desc c_dot1x_pc_choice{0, c_dot1x_pc_ch, 2, {&xcmd_t_kwf, &c_dot1x_pc_port}};
constexpr xcmd_kwf_desc c_dot1x_pc{"port-control", "Configure port auto-authentication mode", XCMD_F_CONFIG,
                                   {&xcmd_t_choice, &c_dot1x_pc_choice}};
constexpr xcmd_kwf_desc c_dot1x_en{"enable", "Enable 802.1x function", XCMD_F_CONFIG, {&xcmd_t_action, &c_dot1x_en_act}};
constexpr xcmd_kwf_desc c_dot1x_dis{"disable", "Disable 802.1x function", XCMD_F_CONFIG,
                                    {&xcmd_t_action, &c_dot1x_dis_act}};
constexpr xcmd_node c_dot1x_pairs[] = {{&xcmd_t_kwf, &c_dot1x_en}, {&xcmd_t_kwf, &c_dot1x_dis},
                                       {&xcmd_t_kwf, &c_dot1x_pc}};
// Literal count 3. The first two words end the line, the third goes on to the state and the ports.
constexpr xcmd_alt_desc c_dot1x_alt{c_dot1x_pairs, 3};
constexpr xcmd_kwf_desc c_dot1x{"dot1x", "Configure 802.1x parameters", XCMD_F_CONFIG, {&xcmd_t_alt, &c_dot1x_alt}};

// set: IGMP snooping, its querier and proxy, static router ports and static
// multicast groups. The order is the running configuration's: snooping on
// before the querier and proxy, which refuse to start while it is off.
#define C_SET_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_set, xcgen_configure_set, nullptr};
C_SET_ACT(c_set_igmp_en_act, 115)
C_SET_ACT(c_set_igmp_dis_act, 83)
C_SET_ACT(c_set_lmq_act, 57)
C_SET_ACT(c_set_lmc_act, 129)
C_SET_ACT(c_set_qi_act, 119)
C_SET_ACT(c_set_qri_act, 12)
C_SET_ACT(c_set_rob_act, 18)
C_SET_ACT(c_set_rport_act, 123)
C_SET_ACT(c_set_querier_en_act, 26)
C_SET_ACT(c_set_querier_dis_act, 11)
C_SET_ACT(c_set_proxy_en_act, 107)
C_SET_ACT(c_set_proxy_dis_act, 71)
C_SET_ACT(c_set_smc_add_act, 127)
C_SET_ACT(c_set_smc_del_act, 9)
#undef C_SET_ACT
#define C_SET_NUM(name, arg, label, help, lo, hi, kw, kwhelp)                                                \
    constexpr xcmd_num_desc name##_arg{arg, label, help, lo, hi, 0, 10, {&xcmd_t_action, &name##_act}};     \
    constexpr xcmd_kwf_desc name{kw, kwhelp, XCMD_F_CONFIG, {&xcmd_t_num, &name##_arg}};
C_SET_NUM(c_set_lmq, 0, "<1..200>", "Enter last member query interval in seconds", 1, 200, "last-memberquery",
          "Specify last member query interval")
C_SET_NUM(c_set_lmc, 1, "<1..20>", "Enter last member count", 1, 20, "last-membercount", "Specify last member count")
C_SET_NUM(c_set_qi, 2, "<10..600>", "Enter IGMP query interval(secs)", 10, 600, "query-interval",
          "Specify IGMP query interval(secs)")
C_SET_NUM(c_set_qri, 3, "<0..200>", "Enter IGMP query response interval(secs)", 0, 200, "query-resinterval",
          "Specify IGMP query response interval(secs)")
C_SET_NUM(c_set_rob, 4, "<1..20>", "Enter robustness variable", 1, 20, "robustness", "Specify robustness variable")
#undef C_SET_NUM
constexpr xcmd_kwf_desc c_set_igmp_en{"enable", "Enable IGMP snooping", XCMD_F_CONFIG,
                                      {&xcmd_t_action, &c_set_igmp_en_act}};
// The IGMP timer keywords made by the number macro and this pair of words are siblings. Actions
// 115 and 83 carry no argument, while the five timers use arguments 0 to 4.
constexpr xcmd_kwf_desc c_set_igmp_dis{"disable", "Disable IGMP snooping", XCMD_F_CONFIG,
                                       {&xcmd_t_action, &c_set_igmp_dis_act}};
// Static router ports, argument 5, given as a whole list. The interface mode has "set
// igmp-router-port" for one port with enable or disable.
constexpr xcmd_typed_desc c_set_rport_list{5, "LINE", "Enter port list eg.(1,3-5,7,9-11)", &xc_conv_uportlist, 1,
                                           {&xcmd_t_action, &c_set_rport_act}};
constexpr xcmd_kwf_desc c_set_rport_ports{"ports", "Specify a range of ports", XCMD_F_CONFIG,
                                          {&xcmd_t_typed, &c_set_rport_list}};
constexpr xcmd_kwf_desc c_set_rport{"router-port", "Specify IGMP router port", XCMD_F_CONFIG,
                                    {&xcmd_t_kwf, &c_set_rport_ports}};
constexpr xcmd_node c_set_igmp_pairs[] = {
    {&xcmd_t_kwf, &c_set_igmp_en}, {&xcmd_t_kwf, &c_set_igmp_dis}, {&xcmd_t_kwf, &c_set_lmq},
    {&xcmd_t_kwf, &c_set_lmc},     {&xcmd_t_kwf, &c_set_qi},       {&xcmd_t_kwf, &c_set_qri},
    {&xcmd_t_kwf, &c_set_rob},     {&xcmd_t_kwf, &c_set_rport},
};
// Eight nodes, counted from the array. "enable" comes first for the reason given at the head of
// this block, so new settings that need snooping belong after it.
constexpr xcmd_alt_desc c_set_igmp_alt{c_set_igmp_pairs, int(sizeof c_set_igmp_pairs / sizeof c_set_igmp_pairs[0])};
constexpr xcmd_kwf_desc c_set_igmp{"igmp", "Configure IGMP snooping", XCMD_F_CONFIG, {&xcmd_t_alt, &c_set_igmp_alt}};
constexpr xcmd_kwf_desc c_set_querier_en{"enable", "Enable IGMP snooping", XCMD_F_CONFIG,
                                         {&xcmd_t_action, &c_set_querier_en_act}};
// The querier's pair needs its own keywords, because the actions differ from those of snooping: 26
// and 11 in place of 115 and 83. Neither has an argument.
constexpr xcmd_kwf_desc c_set_querier_dis{"disable", "Disable IGMP snooping", XCMD_F_CONFIG,
                                          {&xcmd_t_action, &c_set_querier_dis_act}};
constexpr xcmd_node c_set_querier_pairs[] = {{&xcmd_t_kwf, &c_set_querier_en}, {&xcmd_t_kwf, &c_set_querier_dis}};
// "set igmp-querier enable" is complete. Nothing in the tree checks whether snooping is on; the
// order of the lines is what keeps a replayed configuration working.
constexpr xcmd_alt_desc c_set_querier_alt{c_set_querier_pairs, 2};
constexpr xcmd_kwf_desc c_set_querier{"igmp-querier", "Configure IGMP querier", XCMD_F_CONFIG,
                                      {&xcmd_t_alt, &c_set_querier_alt}};
constexpr xcmd_kwf_desc c_set_proxy_en{"enable", "Enable IGMP snooping", XCMD_F_CONFIG,
                                       {&xcmd_t_action, &c_set_proxy_en_act}};
// The proxy follows with the actions 107 and 71. Each of the three switches, snooping, querier and
// proxy, thus has two numbers and no entry values.
constexpr xcmd_kwf_desc c_set_proxy_dis{"disable", "Disable IGMP snooping", XCMD_F_CONFIG,
                                        {&xcmd_t_action, &c_set_proxy_dis_act}};
constexpr xcmd_node c_set_proxy_pairs[] = {{&xcmd_t_kwf, &c_set_proxy_en}, {&xcmd_t_kwf, &c_set_proxy_dis}};
constexpr xcmd_alt_desc c_set_proxy_alt{c_set_proxy_pairs, 2};
constexpr xcmd_kwf_desc c_set_proxy{"igmp-proxy", "Configure IGMP Proxy", XCMD_F_CONFIG,
                                    {&xcmd_t_alt, &c_set_proxy_alt}};
// The member ports share argument 5 with the router ports. The actions 127 and 123 tell which list
// it is.
constexpr xcmd_typed_desc c_set_smc_ports{5, "LINE", "Enter port list eg.(1,3-5,7,9-11)", &xc_conv_uportlist, 1,
                                          {&xcmd_t_action, &c_set_smc_add_act}};
constexpr xcmd_kwf_desc c_set_smc_portkw{"port", "Specify a range of ports", XCMD_F_CONFIG,
                                         {&xcmd_t_typed, &c_set_smc_ports}};
constexpr xcmd_kwf_desc c_set_smc_member{"member", "Specify port member", XCMD_F_CONFIG,
                                         {&xcmd_t_kwf, &c_set_smc_portkw}};
// The MAC goes through a converter here, while the static-address command takes it as a plain word
// with a length limit. The label shows a first byte of 01 because multicast MAC addresses have the
// lowest bit of that byte set.
constexpr xcmd_typed_desc c_set_smc_mac{8, "WORD", "Enter MAC address 01-xx-xx-xx-xx-xx", &xc_conv_macaddr, 0,
                                        {&xcmd_t_kwf, &c_set_smc_member}};
constexpr xcmd_kwf_desc c_set_smc_mackw{"mac", "Specify MAC address", XCMD_F_CONFIG, {&xcmd_t_typed, &c_set_smc_mac}};
// Traced: "set static-mcast name tv add vid 10 mac <mac> member port 1-4" gives 6 = "tv", 7 = 10,
// 8 = the MAC and 5 = the list, then action 127.
constexpr xcmd_num_desc c_set_smc_vid{7, "<1..4094>", "Enter VLAN ID", 1, 4094, 0, 10, {&xcmd_t_kwf, &c_set_smc_mackw}};
constexpr xcmd_kwf_desc c_set_smc_vidkw{"vid", "Specify VLAN ID", XCMD_F_CONFIG, {&xcmd_t_num, &c_set_smc_vid}};
constexpr xcmd_kwf_desc c_set_smc_add{"add", "Create a multicast group", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_set_smc_vidkw}};
// Deleting ends right after the word, because the group name typed before it identifies the group.
// VLAN and MAC are not asked for again.
constexpr xcmd_kwf_desc c_set_smc_del{"delete", "Delete a static multicast group", XCMD_F_CONFIG,
                                      {&xcmd_t_action, &c_set_smc_del_act}};
constexpr xcmd_node c_set_smc_next[] = {{&xcmd_t_kwf, &c_set_smc_add}, {&xcmd_t_kwf, &c_set_smc_del}};
// The name node leads here, so the verb comes after the name, as with the log servers.
constexpr xcmd_alt_desc c_set_smc_next_alt{c_set_smc_next, 2};
// Group names are free texts (the page stores any): a word, or quoted; the
// handlers keep them to 8 characters.
constexpr xcmd_typed_desc c_set_smc_name{6, "WORD", "Enter a group name, up to 8 characters", &xcmd_conv_text,
                                         XCMD_TEXT_ARG, {&xcmd_t_alt, &c_set_smc_next_alt}};
constexpr xcmd_kwf_desc c_set_smc_namekw{"name", "Specify a group name", XCMD_F_CONFIG,
                                         {&xcmd_t_typed, &c_set_smc_name}};
constexpr xcmd_kwf_desc c_set_smc{"static-mcast", "Configure static mutlicast", XCMD_F_CONFIG,
                                  {&xcmd_t_kwf, &c_set_smc_namekw}};
constexpr xcmd_node c_set_pairs[] = {{&xcmd_t_kwf, &c_set_igmp}, {&xcmd_t_kwf, &c_set_querier},
                                     {&xcmd_t_kwf, &c_set_proxy}, {&xcmd_t_kwf, &c_set_smc}};
// Four groups under "set" with a literal count. Two of them, querier and proxy, contain nothing
// but a switch.
constexpr xcmd_alt_desc c_set_alt{c_set_pairs, 4};
constexpr xcmd_kwf_desc c_set{"set", "Configure IGMP and static multicast", XCMD_F_CONFIG, {&xcmd_t_alt, &c_set_alt}};

// vlan
#define C_VLAN_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_vlan, xcgen_configure_vlan, nullptr};
C_VLAN_ACT(c_vlan_add_act, XC_VLAN_ADD)
C_VLAN_ACT(c_vlan_range_act, XC_VLAN_RANGE)
C_VLAN_ACT(c_vlan_del_act, XC_VLAN_DELETE)
C_VLAN_ACT(c_vlan_ingress_act, XC_VLAN_INGRESS)
C_VLAN_ACT(c_vlan_all_cfg_act, 152)
C_VLAN_ACT(c_vlan_all_prot_act, XC_VLAN_ALL_PROTECTED)
C_VLAN_ACT(c_vlan_all_pvid_act, XC_VLAN_ALL_PVID)
C_VLAN_ACT(c_vlan_ports_cfg_act, 90)
C_VLAN_ACT(c_vlan_ports_prot_act, XC_VLAN_PORTS_PROTECTED)
C_VLAN_ACT(c_vlan_ports_pvid_act, XC_VLAN_PORTS_PVID)
C_VLAN_ACT(c_vlan_lag1_act, 5)
C_VLAN_ACT(c_vlan_lag2_act, 147)
C_VLAN_ACT(c_vlan_lag3_act, 16)
#undef C_VLAN_ACT
constexpr xcmd_num_desc c_vlan_add_vid{0, "<2-4094>", "Enter a VLAN ID", 2, 4094, 0, 10, {&xcmd_t_action, &c_vlan_add_act}};
// Creating and deleting start at VLAN 2, while the port commands of the same group accept 1. VLAN
// 1 can thus be given members but neither created nor removed here.
constexpr xcmd_kwf_desc c_vlan_number{"number", "Enter a VLAN ID", XCMD_F_CONFIG, {&xcmd_t_num, &c_vlan_add_vid}};
// The last id of a range, argument 2. Each end is checked alone, so "from 20 to 10" passes both
// nodes and the order of the two has to be looked at by the code that has both.
constexpr xcmd_num_desc c_vlan_range_last{2, "<2-4094>", "Enter eng vlan id of this range", 2, 4094, 0, 10,
                                          {&xcmd_t_action, &c_vlan_range_act}};
constexpr xcmd_kwf_desc c_vlan_to{"to", "Enter eng vlan id of this range", XCMD_F_CONFIG,
                                  {&xcmd_t_num, &c_vlan_range_last}};
// The first id is argument 1, apart from the single id in argument 0. "vlan add range from 10 to
// 20" gives 1 = 10, 2 = 20 and the range action.
constexpr xcmd_num_desc c_vlan_range_first{1, "<2-4094>", "Enter first vlan id of this range", 2, 4094, 0, 10,
                                           {&xcmd_t_kwf, &c_vlan_to}};
constexpr xcmd_kwf_desc c_vlan_from{"from", "Enter first vlan id of this range", XCMD_F_CONFIG,
                                    {&xcmd_t_num, &c_vlan_range_first}};
constexpr xcmd_kwf_desc c_vlan_range{"range", "Enter a range of VLAN ID", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_vlan_from}};
constexpr xcmd_node c_vlan_add_pairs[] = {{&xcmd_t_kwf, &c_vlan_number}, {&xcmd_t_kwf, &c_vlan_range}};
// One VLAN or a range, as two branches with separate actions. There is no range for deleting, so
// each VLAN needs its own delete line.
constexpr xcmd_alt_desc c_vlan_add_alt{c_vlan_add_pairs, 2};
constexpr xcmd_kwf_desc c_vlan_add{"add", "Create a new VLAN ", XCMD_F_CONFIG, {&xcmd_t_alt, &c_vlan_add_alt}};
// The id to delete is argument 3, a number of its own, while the added one is 0. Code that handles
// both verbs has to read different places.
constexpr xcmd_num_desc c_vlan_del_vid{3, "<2-4094>", "Enter a VLAN ID", 2, 4094, 0, 10, {&xcmd_t_action, &c_vlan_del_act}};
constexpr xcmd_kwf_desc c_vlan_del{"delete", "Remove a existed VLAN ", XCMD_F_CONFIG, {&xcmd_t_num, &c_vlan_del_vid}};
// Three ways to treat a frame that arrives on a port outside its VLAN. "forward" and "bypass" both
// let it through and differ in whether the source address is learned; only "drop" discards it.
constexpr xcmd_entry_desc c_vlan_ing_fwd{"forward", "Forward frame but don't learn SA into ARL table", 0};
constexpr xcmd_entry_desc c_vlan_ing_drop{"drop", "drop frames violation vid", 1};
constexpr xcmd_entry_desc c_vlan_ing_bypass{"bypass", "Forward frame and learn SA into ARL table", 2};
constexpr xcmd_node c_vlan_ing_ch[] = {{&xcmd_t_entry, &c_vlan_ing_fwd}, {&xcmd_t_entry, &c_vlan_ing_drop},
                                       {&xcmd_t_entry, &c_vlan_ing_bypass}};
// A setting for the whole switch, argument 4, as no port or VLAN is asked for. "vlan ingress drop"
// gives 4 = 1.
constexpr xcmd_choice_desc c_vlan_ing_choice{4, c_vlan_ing_ch, 3, {&xcmd_t_action, &c_vlan_ingress_act}};
constexpr xcmd_kwf_desc c_vlan_ingress{"ingress", "Performs ingress VLAN source port membership check", XCMD_F_CONFIG,
                                       {&xcmd_t_choice, &c_vlan_ing_choice}};
// port all ...
constexpr xcmd_entry_desc c_vlan_all_ex{"exclude", "Remove the ports from the VLAN", 3};
// The membership values for all ports are 3 to 5, while the same three words for a port list have
// 8 to 10 and for a LAG 13 to 15. The value alone therefore tells which branch was used.
constexpr xcmd_entry_desc c_vlan_all_un{"untagged", "Make the ports untagged members", 4};
constexpr xcmd_entry_desc c_vlan_all_tg{"tagged", "Make the ports tagged members", 5};
constexpr xcmd_node c_vlan_all_cfg_ch[] = {{&xcmd_t_entry, &c_vlan_all_ex}, {&xcmd_t_entry, &c_vlan_all_un},
                                           {&xcmd_t_entry, &c_vlan_all_tg}};
// "vlan port all port-configure 20 tagged" gives argument 5 = 20 and argument 6 = 5, then action
// 152. The VLAN comes before the membership.
constexpr xcmd_choice_desc c_vlan_all_cfg_choice{6, c_vlan_all_cfg_ch, 3, {&xcmd_t_action, &c_vlan_all_cfg_act}};
constexpr xcmd_num_desc c_vlan_all_cfg_vid{5, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                           {&xcmd_t_choice, &c_vlan_all_cfg_choice}};
constexpr xcmd_kwf_desc c_vlan_all_cfg{"port-configure", "Configure ports in a specific VLAN", XCMD_F_CONFIG,
                                       {&xcmd_t_num, &c_vlan_all_cfg_vid}};
constexpr xcmd_entry_desc c_vlan_all_prot_en{"enable", "Enable protected ports", 6};
constexpr xcmd_entry_desc c_vlan_all_prot_dis{"disable", "Disable protected ports", 7};
constexpr xcmd_node c_vlan_all_prot_ch[] = {{&xcmd_t_entry, &c_vlan_all_prot_en}, {&xcmd_t_entry, &c_vlan_all_prot_dis}};
// The protected property has no VLAN, so the choice follows its keyword at once. Argument 7 takes
// 6 for enable and 7 for disable.
constexpr xcmd_choice_desc c_vlan_all_prot_choice{7, c_vlan_all_prot_ch, 2, {&xcmd_t_action, &c_vlan_all_prot_act}};
constexpr xcmd_kwf_desc c_vlan_all_prot{"protected", "Configure protected ports ", XCMD_F_CONFIG,
                                        {&xcmd_t_choice, &c_vlan_all_prot_choice}};
// The PVID for all ports is argument 8, the same number that the port-list form uses. Only the
// action and the presence of a list tell the two apart.
constexpr xcmd_num_desc c_vlan_all_pvid_vid{8, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                            {&xcmd_t_action, &c_vlan_all_pvid_act}};
constexpr xcmd_kwf_desc c_vlan_all_pvid{"pvid", "Configure port pvid", XCMD_F_CONFIG, {&xcmd_t_num, &c_vlan_all_pvid_vid}};
constexpr xcmd_node c_vlan_all_pairs[] = {{&xcmd_t_kwf, &c_vlan_all_cfg}, {&xcmd_t_kwf, &c_vlan_all_prot},
                                          {&xcmd_t_kwf, &c_vlan_all_pvid}};
// The three settings under "all" are repeated under "ports" with the same words. There a list
// closes each line, which is why the two groups cannot share their nodes.
constexpr xcmd_alt_desc c_vlan_all_alt{c_vlan_all_pairs, 3};
constexpr xcmd_kwf_desc c_vlan_all{"all", "Configure all ports", XCMD_F_CONFIG, {&xcmd_t_alt, &c_vlan_all_alt}};
// port ports ...
constexpr xcmd_typed_desc c_vlan_ports_cfg_list{10, "LINE", "Enter ports list(1,3-5,7,9-11)", &xc_conv_uportlist, 1,
                                                {&xcmd_t_action, &c_vlan_ports_cfg_act}};
// First of the values 8 to 10 for a port list. The numbering of the vlan command runs from 0 to 15
// without a gap over all its choices.
constexpr xcmd_entry_desc c_vlan_ports_ex{"exclude", "Remove the ports from the VLAN", 8};
constexpr xcmd_entry_desc c_vlan_ports_un{"untagged", "Make the ports untagged members", 9};
constexpr xcmd_entry_desc c_vlan_ports_tg{"tagged", "Make the ports tagged members", 10};
constexpr xcmd_node c_vlan_ports_cfg_ch[] = {{&xcmd_t_entry, &c_vlan_ports_ex}, {&xcmd_t_entry, &c_vlan_ports_un},
                                             {&xcmd_t_entry, &c_vlan_ports_tg}};
// Traced: "vlan port ports port-configure 20 untagged 1-4" gives 5 = 20, 9 = 9 and 10 = the list,
// then action 90. The VLAN number is shared with the form for all ports; the membership is not.
constexpr xcmd_choice_desc c_vlan_ports_cfg_choice{9, c_vlan_ports_cfg_ch, 3, {&xcmd_t_typed, &c_vlan_ports_cfg_list}};
constexpr xcmd_num_desc c_vlan_ports_cfg_vid{5, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                             {&xcmd_t_choice, &c_vlan_ports_cfg_choice}};
constexpr xcmd_kwf_desc c_vlan_ports_cfg{"port-configure", "Configure ports in a specific VLAN", XCMD_F_CONFIG,
                                         {&xcmd_t_num, &c_vlan_ports_cfg_vid}};
// The three list nodes of this group all use argument 10. They are separate because each leads to
// its own action.
constexpr xcmd_typed_desc c_vlan_ports_prot_list{10, "LINE", "Enter ports list(1,3-5,7,9-11)", &xc_conv_uportlist, 1,
                                                 {&xcmd_t_action, &c_vlan_ports_prot_act}};
constexpr xcmd_entry_desc c_vlan_ports_prot_en{"enable", "Enable protected ports", 11};
constexpr xcmd_entry_desc c_vlan_ports_prot_dis{"disable", "Disable protected ports", 12};
constexpr xcmd_node c_vlan_ports_prot_ch[] = {{&xcmd_t_entry, &c_vlan_ports_prot_en},
                                              {&xcmd_t_entry, &c_vlan_ports_prot_dis}};
// The state comes first and the list last: "vlan port ports protected enable 1-4" gives argument
// 11 = 11 and argument 10 = the list. That the number and the value are the same is a coincidence.
constexpr xcmd_choice_desc c_vlan_ports_prot_choice{11, c_vlan_ports_prot_ch, 2, {&xcmd_t_typed, &c_vlan_ports_prot_list}};
constexpr xcmd_kwf_desc c_vlan_ports_prot{"protected", "Configure protected ports ", XCMD_F_CONFIG,
                                          {&xcmd_t_choice, &c_vlan_ports_prot_choice}};
constexpr xcmd_typed_desc c_vlan_ports_pvid_list{10, "LINE", "Enter ports list(1,3-5,7,9-11)", &xc_conv_uportlist, 1,
                                                 {&xcmd_t_action, &c_vlan_ports_pvid_act}};
// Followed directly by the list, without a keyword: "vlan port ports pvid 20 1-4". Two bare
// arguments in a row are told apart by position alone.
constexpr xcmd_num_desc c_vlan_ports_pvid_vid{8, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                              {&xcmd_t_typed, &c_vlan_ports_pvid_list}};
constexpr xcmd_kwf_desc c_vlan_ports_pvid{"pvid", "Configure port vid", XCMD_F_CONFIG,
                                          {&xcmd_t_num, &c_vlan_ports_pvid_vid}};
constexpr xcmd_node c_vlan_ports_pairs[] = {{&xcmd_t_kwf, &c_vlan_ports_cfg}, {&xcmd_t_kwf, &c_vlan_ports_prot},
                                            {&xcmd_t_kwf, &c_vlan_ports_pvid}};
constexpr xcmd_alt_desc c_vlan_ports_alt{c_vlan_ports_pairs, 3};
constexpr xcmd_kwf_desc c_vlan_ports{"ports", "Configure multiple ports", XCMD_F_CONFIG, {&xcmd_t_alt, &c_vlan_ports_alt}};
constexpr xcmd_node c_vlan_port_pairs[] = {{&xcmd_t_kwf, &c_vlan_all}, {&xcmd_t_kwf, &c_vlan_ports}};
// "all" and "ports" split the port command. Literal count 2, as the array beside it has two nodes.
constexpr xcmd_alt_desc c_vlan_port_alt{c_vlan_port_pairs, 2};
constexpr xcmd_kwf_desc c_vlan_port{"port", "Configure 802.1Q port parameters for VLANs ", XCMD_F_CONFIG,
                                    {&xcmd_t_alt, &c_vlan_port_alt}};
// lag vlan <vid> exclude|untagged|tagged lags lag1|lag2|lag3
constexpr xcmd_kwf_desc c_vlan_lag1{"lag1", "Configure lag1 to a special VLAN", XCMD_F_CONFIG,
                                    {&xcmd_t_action, &c_vlan_lag1_act}};
// The LAG is a keyword with its own action, 5, 147 or 16, and not a number argument. Action
// numbers have to be mapped to LAGs, as they are neither in order nor adjacent.
constexpr xcmd_kwf_desc c_vlan_lag2{"lag2", "Configure lag2 to a special VLAN", XCMD_F_CONFIG,
                                    {&xcmd_t_action, &c_vlan_lag2_act}};
constexpr xcmd_kwf_desc c_vlan_lag3{"lag3", "Configure lag3 to a special VLAN", XCMD_F_CONFIG,
                                    {&xcmd_t_action, &c_vlan_lag3_act}};
constexpr xcmd_node c_vlan_lags_pairs[] = {{&xcmd_t_kwf, &c_vlan_lag1}, {&xcmd_t_kwf, &c_vlan_lag2},
                                           {&xcmd_t_kwf, &c_vlan_lag3}};
// A fourth LAG would need a new action, a keyword, a node and a larger count here, while commands
// that take the LAG as a number need only a higher bound.
constexpr xcmd_alt_desc c_vlan_lags_alt{c_vlan_lags_pairs, 3};
constexpr xcmd_kwf_desc c_vlan_lags{"lags", "Select a LAG ID", XCMD_F_CONFIG, {&xcmd_t_alt, &c_vlan_lags_alt}};
constexpr xcmd_entry_desc c_vlan_lag_ex{"exclude", "Remove the LAG from the VLAN", 13};
constexpr xcmd_entry_desc c_vlan_lag_un{"untagged", "Make the LAG an untagged member", 14};
constexpr xcmd_entry_desc c_vlan_lag_tg{"tagged", "Make the LAG a tagged member", 15};
constexpr xcmd_node c_vlan_lag_ch[] = {{&xcmd_t_entry, &c_vlan_lag_ex}, {&xcmd_t_entry, &c_vlan_lag_un},
                                       {&xcmd_t_entry, &c_vlan_lag_tg}};
// Traced: "vlan lag vlan 20 tagged lags lag2" gives argument 0 = 20 and argument 12 = 15, then
// action 147. The LAG stands at the end of the line.
constexpr xcmd_choice_desc c_vlan_lag_choice{12, c_vlan_lag_ch, 3, {&xcmd_t_kwf, &c_vlan_lags}};
// Reuses argument 0, the number of the single VLAN id in "vlan add number". The bounds differ, 1
// to 4094 here and 2 to 4094 there.
constexpr xcmd_num_desc c_vlan_lag_vid{0, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                       {&xcmd_t_choice, &c_vlan_lag_choice}};
constexpr xcmd_kwf_desc c_vlan_lag_vlan{"vlan", "Enter a VLAN ID", XCMD_F_CONFIG, {&xcmd_t_num, &c_vlan_lag_vid}};
constexpr xcmd_kwf_desc c_vlan_lag{"lag", "Configure lag to a special VLAN", XCMD_F_CONFIG,
                                   {&xcmd_t_kwf, &c_vlan_lag_vlan}};
constexpr xcmd_node c_vlan_pairs[] = {{&xcmd_t_kwf, &c_vlan_add}, {&xcmd_t_kwf, &c_vlan_del},
                                      {&xcmd_t_kwf, &c_vlan_ingress}, {&xcmd_t_kwf, &c_vlan_port},
                                      {&xcmd_t_kwf, &c_vlan_lag}};
// Five groups. "add" and "delete" act on VLANs themselves, the other three on how ports, LAGs and
// frames relate to them.
constexpr xcmd_alt_desc c_vlan_alt{c_vlan_pairs, 5};
constexpr xcmd_kwf_desc c_vlan{"vlan", "Configure VLAN", XCMD_F_CONFIG, {&xcmd_t_alt, &c_vlan_alt}};

// spanning-tree: the protocol, bridge times and priorities, the MST region
// and instances, and the per-port settings of RSTP and the MST instances.
#define C_STP_ACT(name, id)                                                                                \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_spanning_tree,                  \
                                    xcgen_configure_spanning_tree, nullptr};
// Nineteen actions for one handler. The settings for RSTP and for an MST instance have separate
// numbers even where words and arguments are the same, such as "cost" with 145 and 1.
C_STP_ACT(c_stp_fv_act, 114)
C_STP_ACT(c_stp_name_act, 21)
C_STP_ACT(c_stp_rev_act, 135)
C_STP_ACT(c_stp_fwd_act, 61)
C_STP_ACT(c_stp_age_act, 64)
C_STP_ACT(c_stp_hops_act, 4)
C_STP_ACT(c_stp_all_act, 49)
C_STP_ACT(c_stp_pcost_act, 145)
C_STP_ACT(c_stp_pprio_act, 73)
C_STP_ACT(c_stp_edge_act, 132)
C_STP_ACT(c_stp_p2p_act, 39)
C_STP_ACT(c_stp_mcheck_act, 99)
C_STP_ACT(c_stp_prio_act, 30)
C_STP_ACT(c_stp_iadd_act, 13)
C_STP_ACT(c_stp_idel_act, 55)
C_STP_ACT(c_stp_mvlan_act, 79)
C_STP_ACT(c_stp_mbpri_act, 124)
C_STP_ACT(c_stp_mcost_act, 1)
C_STP_ACT(c_stp_mprio_act, 28)
#undef C_STP_ACT
constexpr xcmd_entry_desc c_stp_fv_s{"8021s", "Select 802.1s (multiple spaning tree)", 0};
// Value 1 is rapid spanning tree and 0 the multiple one, so the values do not follow the age of
// the standards. "none" has 2 and is a third choice, not an absence.
constexpr xcmd_entry_desc c_stp_fv_w{"8021w", "Select 802.1w (rapid spanning tree)", 1};
constexpr xcmd_entry_desc c_stp_fv_none{"none", "Select none", 2};
constexpr xcmd_node c_stp_fv_ch[] = {{&xcmd_t_entry, &c_stp_fv_s}, {&xcmd_t_entry, &c_stp_fv_w},
                                     {&xcmd_t_entry, &c_stp_fv_none}};
// The keywords are standard names without the dot, "8021s" and "8021w". They are matched as text,
// and the value under argument 0 is what is passed on.
constexpr xcmd_choice_desc c_stp_fv_choice{0, c_stp_fv_ch, 3, {&xcmd_t_action, &c_stp_fv_act}};
constexpr xcmd_kwf_desc c_stp_fv{"forceversion", "Configure spanning tree protocol version", XCMD_F_CONFIG,
                                 {&xcmd_t_choice, &c_stp_fv_choice}};
// A free text: the web page stores any name, which is written out quoted
// when it is not a word.
constexpr xcmd_typed_desc c_stp_name_arg{1, "WORD", "Enter region name", &xcmd_conv_text, XCMD_TEXT_ARG,
                                         {&xcmd_t_action, &c_stp_name_act}};
constexpr xcmd_kwf_desc c_stp_name{"name", "Configure region name  (Max. 32 chars)", XCMD_F_CONFIG,
                                   {&xcmd_t_typed, &c_stp_name_arg}};
// The revision level of an MST region is a 16-bit number, so the whole range from 0 is allowed.
// Bridges belong to one region only when name, revision and VLAN mapping all agree, which is why
// both settings sit in one group.
constexpr xcmd_num_desc c_stp_rev_arg{2, "<0..65535>", "Enter revision level(0-65535)", 0, 65535, 0, 10,
                                      {&xcmd_t_action, &c_stp_rev_act}};
constexpr xcmd_kwf_desc c_stp_rev{"revision", "Configure revision level", XCMD_F_CONFIG, {&xcmd_t_num, &c_stp_rev_arg}};
constexpr xcmd_node c_stp_cfg_pairs[] = {{&xcmd_t_kwf, &c_stp_name}, {&xcmd_t_kwf, &c_stp_rev}};
// Name and revision are two commands with separate actions, 21 and 135. Between the two lines the
// region has the new name with the old revision.
constexpr xcmd_alt_desc c_stp_cfg_alt{c_stp_cfg_pairs, 2};
constexpr xcmd_kwf_desc c_stp_cfg{"configuration", "Configure MSTP region name and revision level", XCMD_F_CONFIG,
                                  {&xcmd_t_alt, &c_stp_cfg_alt}};
// The standard ties the two times together: max age must not exceed twice the forward delay less
// one second. 4 and 40 each pass their own node although 2 * (4 - 1) = 6, so the relation cannot
// be checked here.
constexpr xcmd_num_desc c_stp_fwd_arg{3, "<4..30>", "Enter forward delay time", 4, 30, 0, 10,
                                      {&xcmd_t_action, &c_stp_fwd_act}};
constexpr xcmd_kwf_desc c_stp_fwd{"forward-time", "Configure the bridge forward delay parameter", XCMD_F_CONFIG,
                                  {&xcmd_t_num, &c_stp_fwd_arg}};
// Max age is argument 4, forward delay argument 3, each with an action of its own. Going from low
// to high values may need the forward delay first to keep the relation between them valid in
// between.
constexpr xcmd_num_desc c_stp_age_arg{4, "<6..40>", "Enter max age", 6, 40, 0, 10, {&xcmd_t_action, &c_stp_age_act}};
constexpr xcmd_kwf_desc c_stp_age{"max-age", "Configure the bridge max age parameter", XCMD_F_CONFIG,
                                  {&xcmd_t_num, &c_stp_age_arg}};
// The hop limit plays the part inside an MST region that max age has outside it. The range 1 to 40
// excludes 0, with which no BPDU could be passed on.
constexpr xcmd_num_desc c_stp_hops_arg{5, "<1..40>", "Enter the number of hops in a region", 1, 40, 0, 10,
                                       {&xcmd_t_action, &c_stp_hops_act}};
constexpr xcmd_kwf_desc c_stp_hops{"max-hops", "Configure the number of hops in a region", XCMD_F_CONFIG,
                                   {&xcmd_t_num, &c_stp_hops_arg}};
// port all|cost|priority|edge|force-p2plink|migration-check ... ports <list>
constexpr xcmd_entry_desc c_stp_all_en{"enable", "Enable RSTP capability for all ports", 3};
constexpr xcmd_entry_desc c_stp_all_dis{"disable", "Disable RSTP capability for all ports", 4};
constexpr xcmd_node c_stp_all_ch[] = {{&xcmd_t_entry, &c_stp_all_en}, {&xcmd_t_entry, &c_stp_all_dis}};
// "spanning-tree port all enable" covers every port and needs no list, so the choice ends in
// action 49. Values 3 and 4 continue after the protocol versions.
constexpr xcmd_choice_desc c_stp_all_choice{6, c_stp_all_ch, 2, {&xcmd_t_action, &c_stp_all_act}};
constexpr xcmd_kwf_desc c_stp_all{"all", "Specify RSTP capability for all ports", XCMD_F_CONFIG,
                                  {&xcmd_t_choice, &c_stp_all_choice}};
// Makes a "ports" keyword with its list, one pair for each of the seven per-port commands. The
// pair cannot be shared, because the list node holds the action; the argument number 8 is the same
// in all of them.
#define C_STP_PORTS(name, act)                                                                              \
    constexpr xcmd_typed_desc name##_list{8, "LINE", "Enter port list eg.(1,3-5,7,9-11)", &xc_conv_uportlist, 1, \
                                          {&xcmd_t_action, &act}};                                         \
    constexpr xcmd_kwf_desc name{"ports", "Set range of ports", XCMD_F_CONFIG, {&xcmd_t_typed, &name##_list}};
C_STP_PORTS(c_stp_pcost_ports, c_stp_pcost_act)
C_STP_PORTS(c_stp_pprio_ports, c_stp_pprio_act)
C_STP_PORTS(c_stp_edge_ports, c_stp_edge_act)
C_STP_PORTS(c_stp_p2p_ports, c_stp_p2p_act)
C_STP_PORTS(c_stp_mcheck_ports, c_stp_mcheck_act)
C_STP_PORTS(c_stp_mcost_ports, c_stp_mcost_act)
C_STP_PORTS(c_stp_mprio_ports, c_stp_mprio_act)
#undef C_STP_PORTS
constexpr xcmd_num_desc c_stp_pcost_arg{7, "<0..200000000>", "Enter path cost, 0 means 'auto'", 0, 200000000, 0, 10,
                                        {&xcmd_t_kwf, &c_stp_pcost_ports}};
// The cost is typed before the ports: "spanning-tree port cost 20000 ports 1-4" gives 7 = 20000
// and 8 = the list. 0 is allowed here to mean automatic, while the cost in an MST instance starts
// at 1.
constexpr xcmd_kwf_desc c_stp_pcost{"cost", "Configure RSTP port path cost", XCMD_F_CONFIG,
                                    {&xcmd_t_num, &c_stp_pcost_arg}};
// The node tests the bounds 0 and 240 but not the step: 17 passes although it is no multiple of
// 16. The step comes from the field's format, in which the priority fills the upper four bits of a
// byte.
constexpr xcmd_num_desc c_stp_pprio_arg{9, "<0..240>", "Enter port priority;the priority must be multiples of 16", 0,
                                        240, 0, 10, {&xcmd_t_kwf, &c_stp_pprio_ports}};
constexpr xcmd_kwf_desc c_stp_pprio{"priority", "Configure RSTP port priority", XCMD_F_CONFIG,
                                    {&xcmd_t_num, &c_stp_pprio_arg}};
constexpr xcmd_entry_desc c_stp_edge_en{"enable", "Enable edge", 5};
constexpr xcmd_entry_desc c_stp_edge_dis{"disable", "Disable edge", 6};
constexpr xcmd_node c_stp_edge_ch[] = {{&xcmd_t_entry, &c_stp_edge_en}, {&xcmd_t_entry, &c_stp_edge_dis}};
// Edge is argument 10 with the values 5 and 6, then the ports. Each port setting has an argument
// number of its own from 9 to 12, and all of them share 8 for the list.
constexpr xcmd_choice_desc c_stp_edge_choice{10, c_stp_edge_ch, 2, {&xcmd_t_kwf, &c_stp_edge_ports}};
constexpr xcmd_kwf_desc c_stp_edge{"edge", "Configure STP edge", XCMD_F_CONFIG, {&xcmd_t_choice, &c_stp_edge_choice}};
constexpr xcmd_entry_desc c_stp_p2p_auto{"auto", "Set force point to point link mode to auto", 7};
constexpr xcmd_entry_desc c_stp_p2p_en{"enable", "Set force point to point link mode to enable", 8};
constexpr xcmd_entry_desc c_stp_p2p_dis{"disable", "Disable force point to point link mode", 9};
constexpr xcmd_node c_stp_p2p_ch[] = {{&xcmd_t_entry, &c_stp_p2p_auto}, {&xcmd_t_entry, &c_stp_p2p_en},
                                      {&xcmd_t_entry, &c_stp_p2p_dis}};
// Three states with the values 7 to 9. "auto" is listed first and is a setting in its own right;
// the port then judges the link by itself.
constexpr xcmd_choice_desc c_stp_p2p_choice{11, c_stp_p2p_ch, 3, {&xcmd_t_kwf, &c_stp_p2p_ports}};
constexpr xcmd_kwf_desc c_stp_p2p{"force-p2plink", "Configure force point to point link mode on ports", XCMD_F_CONFIG,
                                  {&xcmd_t_choice, &c_stp_p2p_choice}};
constexpr xcmd_entry_desc c_stp_mcheck_en{"enable", "Enable the appropriate BPDU format to send on ports", 10};
constexpr xcmd_entry_desc c_stp_mcheck_dis{"disable", "Disable the appropriate BPDU format to send on ports", 11};
constexpr xcmd_node c_stp_mcheck_ch[] = {{&xcmd_t_entry, &c_stp_mcheck_en}, {&xcmd_t_entry, &c_stp_mcheck_dis}};
// Migration check is written as a pair of states, 10 and 11, under argument 12, although the help
// describes it as a check that is run again.
constexpr xcmd_choice_desc c_stp_mcheck_choice{12, c_stp_mcheck_ch, 2, {&xcmd_t_kwf, &c_stp_mcheck_ports}};
constexpr xcmd_kwf_desc c_stp_mcheck{"migration-check", "Re-checks the appropriate BPDU format to send on ports",
                                     XCMD_F_CONFIG, {&xcmd_t_choice, &c_stp_mcheck_choice}};
constexpr xcmd_node c_stp_port_pairs[] = {{&xcmd_t_kwf, &c_stp_all},  {&xcmd_t_kwf, &c_stp_pcost},
                                          {&xcmd_t_kwf, &c_stp_pprio}, {&xcmd_t_kwf, &c_stp_edge},
                                          {&xcmd_t_kwf, &c_stp_p2p},  {&xcmd_t_kwf, &c_stp_mcheck}};
// Six forms; all but "all" end in a port list. The literal count has to follow the array.
constexpr xcmd_alt_desc c_stp_port_alt{c_stp_port_pairs, 6};
constexpr xcmd_kwf_desc c_stp_port{"port", "Configure STP capablitiy on ports", XCMD_F_CONFIG,
                                   {&xcmd_t_alt, &c_stp_port_alt}};
// 61440 is 15 * 4096, the largest multiple that fits into 16 bits. As with the port priority only
// the bounds are tested, so 5000 passes this node without being a valid step.
constexpr xcmd_num_desc c_stp_prio_arg{13, "<0..61440>",
                                       "Enter the bridge priority value; the priority must be multiples of 4096", 0,
                                       61440, 0, 10, {&xcmd_t_action, &c_stp_prio_act}};
constexpr xcmd_kwf_desc c_stp_prio{"priority", "Configure RSTP bridge priority value", XCMD_F_CONFIG,
                                   {&xcmd_t_num, &c_stp_prio_arg}};
// mst instance add|delete, mst vlan, bridgepri, cost, priority
constexpr xcmd_num_desc c_stp_iadd_id{15, "<1..4094>", "Enter Mstp id number", 1, 4094, 0, 10,
                                      {&xcmd_t_action, &c_stp_iadd_act}};
// The instance id comes after its VLANs: "spanning-tree mst instance add vlan 10-12 mstpid 3"
// gives 14 = the list as text, 15 = 3, and action 13.
constexpr xcmd_kwf_desc c_stp_iadd_idkw{"mstpid", "Add MSTP-ID to a MST instance", XCMD_F_CONFIG,
                                        {&xcmd_t_num, &c_stp_iadd_id}};
// The VLAN list is a word limited by XC_VLIST_FIELD_MAX and not a LINE, since more words follow
// it. It reaches the handler unconverted, so checking the ids and ranges in it is not done here.
constexpr xcmd_word_desc c_stp_iadd_list{14, "WORD", "Enter VLAN list eg.(1,3-5,7,9-11)", 1, XC_VLIST_FIELD_MAX, 0,
                                         {&xcmd_t_kwf, &c_stp_iadd_idkw}};
constexpr xcmd_kwf_desc c_stp_iadd_vlan{"vlan", "Add VLAN to a MST instance", XCMD_F_CONFIG,
                                        {&xcmd_t_word, &c_stp_iadd_list}};
constexpr xcmd_kwf_desc c_stp_iadd{"add", "Create a MST instance", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_stp_iadd_vlan}};
// Takes no id: the command removes the last instance, as its help says. Removing one in the middle
// therefore means removing the later ones first.
constexpr xcmd_kwf_desc c_stp_idel{"delete", "remove the last MST instance", XCMD_F_CONFIG,
                                   {&xcmd_t_action, &c_stp_idel_act}};
constexpr xcmd_node c_stp_inst_pairs[] = {{&xcmd_t_kwf, &c_stp_iadd}, {&xcmd_t_kwf, &c_stp_idel}};
// "add" needs VLANs and an id, "delete" needs nothing. The VLANs of an existing instance are
// changed under "mst vlan" instead.
constexpr xcmd_alt_desc c_stp_inst_alt{c_stp_inst_pairs, 2};
constexpr xcmd_kwf_desc c_stp_inst{"instance", "Create/remove a MST instance", XCMD_F_CONFIG,
                                   {&xcmd_t_alt, &c_stp_inst_alt}};
constexpr xcmd_entry_desc c_stp_mvlan_add{"add", "Add VLAN from a MST instance", 12};
constexpr xcmd_entry_desc c_stp_mvlan_del{"delete", "Delete VLAN from a MST instance", 13};
constexpr xcmd_node c_stp_mvlan_ch[] = {{&xcmd_t_entry, &c_stp_mvlan_add}, {&xcmd_t_entry, &c_stp_mvlan_del}};
// The verb comes last: "spanning-tree mst vlan 3 10-12 add" gives 16 = 3, 14 = the list and 17 =
// 12, then action 79. Argument 17 is the highest of the command.
constexpr xcmd_choice_desc c_stp_mvlan_choice{17, c_stp_mvlan_ch, 2, {&xcmd_t_action, &c_stp_mvlan_act}};
constexpr xcmd_word_desc c_stp_mvlan_list{14, "WORD", "Enter VLAN list eg.(1,3-5,7,9-11)", 1, XC_VLIST_FIELD_MAX, 0,
                                          {&xcmd_t_choice, &c_stp_mvlan_choice}};
// Starts at 1, while the priority and cost commands below accept instance 0. Every VLAN that is in
// no other instance belongs to 0, so it has no list of its own to add to or delete from.
constexpr xcmd_num_desc c_stp_mvlan_id{16, "<1..4094>", "Specify a MST instance", 1, 4094, 0, 10,
                                       {&xcmd_t_word, &c_stp_mvlan_list}};
constexpr xcmd_kwf_desc c_stp_mvlan{"vlan", "Add or delete VLAN from a MST instance", XCMD_F_CONFIG,
                                    {&xcmd_t_num, &c_stp_mvlan_id}};
// Shares argument 9 with the port priorities although the range is that of a bridge, up to 61440
// and not 240. The action, 124, has to be looked at before the number is given a meaning.
constexpr xcmd_num_desc c_stp_mbpri_prio{9, "<0..61440>", "Enter bridge priority; the priority must be multiples of 4096",
                                         0, 61440, 0, 10, {&xcmd_t_action, &c_stp_mbpri_act}};
constexpr xcmd_num_desc c_stp_mbpri_id{16, "<0..4094>", "Specify a MST ID", 0, 4094, 0, 10,
                                       {&xcmd_t_num, &c_stp_mbpri_prio}};
// Two bare numbers follow the keyword, first the instance and then the priority: "spanning-tree
// mst bridgepri 3 8192". Swapped values would often still pass, as their ranges overlap.
constexpr xcmd_kwf_desc c_stp_mbpri{"bridgepri", "Configure bridge priority for a MST instance", XCMD_F_CONFIG,
                                    {&xcmd_t_num, &c_stp_mbpri_id}};
// The lower bound is 1, not 0 as for the RSTP cost, so the automatic cost cannot be asked for in
// an instance. It shares argument 7 with that cost.
constexpr xcmd_num_desc c_stp_mcost_cost{7, "<1..200000000>", "Enter the path cost", 1, 200000000, 0, 10,
                                         {&xcmd_t_kwf, &c_stp_mcost_ports}};
constexpr xcmd_num_desc c_stp_mcost_id{16, "<0..4094>", "Specify a MST ID", 0, 4094, 0, 10,
                                       {&xcmd_t_num, &c_stp_mcost_cost}};
constexpr xcmd_kwf_desc c_stp_mcost{"cost", "Configure port path cost in a MST instance", XCMD_F_CONFIG,
                                    {&xcmd_t_num, &c_stp_mcost_id}};
constexpr xcmd_num_desc c_stp_mprio_prio{9, "<0..240>", "Enter port priority; the priority must be multiples of 16", 0,
                                         240, 0, 10, {&xcmd_t_kwf, &c_stp_mprio_ports}};
// The instance is argument 16 in all commands that work on an existing one. Creating uses 15, so
// the two uses do not mix.
constexpr xcmd_num_desc c_stp_mprio_id{16, "<0..4094>", "Specify a MST ID", 0, 4094, 0, 10,
                                       {&xcmd_t_num, &c_stp_mprio_prio}};
constexpr xcmd_kwf_desc c_stp_mprio{"priority", "Configure port priority in a MST instance", XCMD_F_CONFIG,
                                    {&xcmd_t_num, &c_stp_mprio_id}};
constexpr xcmd_node c_stp_mst_pairs[] = {{&xcmd_t_kwf, &c_stp_inst},  {&xcmd_t_kwf, &c_stp_mvlan},
                                         {&xcmd_t_kwf, &c_stp_mbpri}, {&xcmd_t_kwf, &c_stp_mcost},
                                         {&xcmd_t_kwf, &c_stp_mprio}};
// Five forms. "cost" and "priority" also exist under "port" for RSTP; the instance forms differ by
// the extra id and by their actions, 1 and 28.
constexpr xcmd_alt_desc c_stp_mst_alt{c_stp_mst_pairs, 5};
constexpr xcmd_kwf_desc c_stp_mst{"mst", "Configure a multiple spanning tree instance", XCMD_F_CONFIG,
                                  {&xcmd_t_alt, &c_stp_mst_alt}};
constexpr xcmd_node c_stp_pairs[] = {{&xcmd_t_kwf, &c_stp_fv},   {&xcmd_t_kwf, &c_stp_cfg}, {&xcmd_t_kwf, &c_stp_fwd},
                                     {&xcmd_t_kwf, &c_stp_age},  {&xcmd_t_kwf, &c_stp_hops}, {&xcmd_t_kwf, &c_stp_port},
                                     {&xcmd_t_kwf, &c_stp_prio}, {&xcmd_t_kwf, &c_stp_mst}};
// Eight groups with a literal count. "priority" appears here for the bridge, under "port" for a
// port and under "mst" for an instance, and the path alone tells them apart.
constexpr xcmd_alt_desc c_stp_alt{c_stp_pairs, 8};
constexpr xcmd_kwf_desc c_stp{"spanning-tree", "Configure spanning-tree", XCMD_F_CONFIG, {&xcmd_t_alt, &c_stp_alt}};

// The 25 words of the configure prompt. As in the other roots a keyword has to be listed to be
// reachable. The order is not alphabetical, and it should not be sorted without checking who reads
// the table in order.
constexpr xcmd_node c_top[] = {
    {&xcmd_t_kwf, &c_exit},
    {&xcmd_t_kwf, &c_lag},
    {&xcmd_t_kwf, &c_vlan},
    {&xcmd_t_kwf, &c_bridge},
    {&xcmd_t_kwf, &c_lacpsyspri},
    {&xcmd_t_kwf, &c_lldp},
    {&xcmd_t_kwf, &c_log},
    {&xcmd_t_kwf, &c_radius},
    {&xcmd_t_kwf, &c_sa},
    {&xcmd_t_kwf, &c_acl},
    {&xcmd_t_kwf, &c_mon},
    {&xcmd_t_kwf, &c_dot1x},
    {&xcmd_t_kwf, &c_net},
    {&xcmd_t_kwf, &c_pa},
    {&xcmd_t_kwf, &c_qos},
    {&xcmd_t_kwf, &c_rmon},
    {&xcmd_t_kwf, &c_set},
    {&xcmd_t_kwf, &c_snmp},
    {&xcmd_t_kwf, &c_sntp},
    {&xcmd_t_kwf, &c_https},
    {&xcmd_t_kwf, &c_stp},
    {&xcmd_t_kwf, &c_ssh},
    {&xcmd_t_kwf, &c_tac},
    {&xcmd_t_kwf, &c_user},
    {&xcmd_t_kwf, &c_interface},
};
// Root of the configure mode, given out only through xcmd_mode_configure. The computed count keeps
// it in step with the list.
constexpr xcmd_alt_desc c_root{c_top, int(sizeof c_top / sizeof c_top[0])};

// ---------------------------------------------------------------- interface

constexpr xcmd_action_desc i_exit_act{7, XCMD_F_CONFIG, xchandler_interface_exit, xcgen_nothing, nullptr};
// Moving to another port does not name a mode, unlike "interface" in the configure mode, so it
// stays in the current one and stacks no further prompt. Its generator is xcgen_nothing, like that
// of exit.
constexpr xcmd_action_desc i_interface_act{8, XCMD_F_CONFIG, xchandler_interface_interface, xcgen_nothing, nullptr};
constexpr xcmd_word_desc i_interface_port{0, "<1-24,g1-g2>", "Enter another port ID to configure", 1, 2, 0,
                                          {&xcmd_t_action, &i_interface_act}};

// Argument and action numbers start over in this mode: 7 is exit here and disabling dot1x in the
// configure mode. A number has a meaning only together with its mode or handler.
constexpr xcmd_kwf_desc i_exit{"exit", "Exit current shell", XCMD_F_CONFIG, {&xcmd_t_action, &i_exit_act}};
constexpr xcmd_kwf_desc i_interface{"interface", "Change to another interface", XCMD_F_CONFIG,
                                    {&xcmd_t_word, &i_interface_port}};

// rmon-counter {enable|disable}
constexpr xcmd_action_desc i_rmoncounter_act{44, XCMD_F_CONFIG, xchandler_interface_rmoncounter,
                                             xcgen_interface_rmoncounter, nullptr};
// Entry values start at 0 in every command of this mode, so rmon-counter, dot1x and set all have 0
// and 1. They are distinct within one command, not across the mode.
constexpr xcmd_entry_desc i_rmoncounter_en{"enable", "Enable RMON counter on the port", 0};
constexpr xcmd_entry_desc i_rmoncounter_dis{"disable", "Disable RMON counter on the port", 1};
constexpr xcmd_node i_rmoncounter_ch[] = {{&xcmd_t_entry, &i_rmoncounter_en}, {&xcmd_t_entry, &i_rmoncounter_dis}};
// "rmon-counter enable" needs no port, because the mode is already tied to one. The port-all
// command has the same choice with the values 8 and 9 under argument 6.
constexpr xcmd_choice_desc i_rmoncounter_choice{0, i_rmoncounter_ch, 2, {&xcmd_t_action, &i_rmoncounter_act}};
constexpr xcmd_kwf_desc i_rmoncounter{"rmon-counter", "Configure RMON counter capability on a port", XCMD_F_CONFIG,
                                      {&xcmd_t_choice, &i_rmoncounter_choice}};

// lacp admin|priority, addport, delport: the port's LACP and LAG.
constexpr xcmd_action_desc i_lacp_admin_act{47, XCMD_F_CONFIG, xchandler_interface_lacp, xcgen_interface_lacp, nullptr};
// Two LACP settings of the port, admin key 47 and priority 55, each with its own argument, 0 and
// 1. Both are 16-bit fields in LACP, which gives the full range from 0.
constexpr xcmd_action_desc i_lacp_prio_act{55, XCMD_F_CONFIG, xchandler_interface_lacp, xcgen_interface_lacp, nullptr};
constexpr xcmd_num_desc i_lacp_admin_v{0, "<0-65535>", "Enter admin key of port", 0, 65535, 0, 10,
                                       {&xcmd_t_action, &i_lacp_admin_act}};
constexpr xcmd_kwf_desc i_lacp_admin{"admin", "Configure admin key of port", XCMD_F_CONFIG,
                                     {&xcmd_t_num, &i_lacp_admin_v}};
constexpr xcmd_num_desc i_lacp_prio_v{1, "<0-65535>", "Enter a value for LACP port priority", 0, 65535, 0, 10,
                                      {&xcmd_t_action, &i_lacp_prio_act}};
constexpr xcmd_kwf_desc i_lacp_prio{"priority", "Configure LACP port priority", XCMD_F_CONFIG,
                                    {&xcmd_t_num, &i_lacp_prio_v}};
constexpr xcmd_node i_lacp_pairs[] = {{&xcmd_t_kwf, &i_lacp_admin}, {&xcmd_t_kwf, &i_lacp_prio}};
// Literal count 2. "lacp" holds only these values; joining a LAG is done by addport and delport,
// which stand beside it at the top level.
constexpr xcmd_alt_desc i_lacp_alt{i_lacp_pairs, 2};
constexpr xcmd_kwf_desc i_lacp{"lacp", "Configure port LACP mode", XCMD_F_CONFIG, {&xcmd_t_alt, &i_lacp_alt}};
constexpr xcmd_action_desc i_addport_act{49, XCMD_F_CONFIG, xchandler_interface_addport, xcgen_interface_addport,
                                         nullptr};
// The LAG number alone is enough, since the port is the current one. The configure mode's
// link-aggregation command needs a port list behind the same number.
constexpr xcmd_num_desc i_addport_n{0, "<1-3>", "Configure a LAG group", 1, 3, 0, 10, {&xcmd_t_action, &i_addport_act}};
constexpr xcmd_kwf_desc i_addport{"addport", "Add one port to a LAG group", XCMD_F_CONFIG,
                                  {&xcmd_t_num, &i_addport_n}};
constexpr xcmd_action_desc i_delport_act{12, XCMD_F_CONFIG, xchandler_interface_delport, xcgen_interface_delport,
                                         nullptr};
// Asks for the LAG even though a port could be looked up, so the handler receives the LAG the user
// believes the port to be in, as argument 0.
constexpr xcmd_num_desc i_delport_n{0, "<1-3>", "Configure a LAG group", 1, 3, 0, 10, {&xcmd_t_action, &i_delport_act}};
constexpr xcmd_kwf_desc i_delport{"delport", "Remove a port from a LAG group", XCMD_F_CONFIG,
                                  {&xcmd_t_num, &i_delport_n}};

// lldp state|notification|tlvs-tx: the port's LLDP settings.
#define I_LLDP_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_interface_lldp, xcgen_interface_lldp, nullptr};
// The suffix _act is not free to choose: the TLV macro further down joins it to the keyword's name
// to find the action. State and notification use their actions directly.
I_LLDP_ACT(i_lldp_state_act, 27)
I_LLDP_ACT(i_lldp_notify_act, 9)
I_LLDP_ACT(i_lldp_portdesc_act, 43)
I_LLDP_ACT(i_lldp_sysname_act, 16)
I_LLDP_ACT(i_lldp_sysdesc_act, 32)
I_LLDP_ACT(i_lldp_syscapa_act, 36)
I_LLDP_ACT(i_lldp_pvid_act, 6)
I_LLDP_ACT(i_lldp_vlanname_act, 33)
I_LLDP_ACT(i_lldp_macphy_act, 24)
I_LLDP_ACT(i_lldp_power_act, 29)
I_LLDP_ACT(i_lldp_linkagg_act, 38)
I_LLDP_ACT(i_lldp_framesize_act, 19)
#undef I_LLDP_ACT
constexpr xcmd_entry_desc i_lldp_tx{"tx", "Only transmit the local lldp status", 0};
constexpr xcmd_entry_desc i_lldp_rx{"rx", "Only receive the remote lldp status", 1};
// "tx_rx" is a state of its own with value 2, and "disable" has 3. The values are names for four
// states and not two bits for sending and receiving.
constexpr xcmd_entry_desc i_lldp_txrx{"tx_rx", "Transmit and reveied the lldp status", 2};
constexpr xcmd_entry_desc i_lldp_off{"disable", "Disable the lldp status inform", 3};
constexpr xcmd_node i_lldp_states[] = {{&xcmd_t_entry, &i_lldp_tx}, {&xcmd_t_entry, &i_lldp_rx},
                                       {&xcmd_t_entry, &i_lldp_txrx}, {&xcmd_t_entry, &i_lldp_off}};
// Four states, argument 0, count 4. A port therefore always has exactly one direction setting, and
// changing from tx to tx_rx is one command.
constexpr xcmd_choice_desc i_lldp_state_ch{0, i_lldp_states, 4, {&xcmd_t_action, &i_lldp_state_act}};
constexpr xcmd_kwf_desc i_lldp_state{"state", "Specify lldp status inform style", XCMD_F_CONFIG,
                                     {&xcmd_t_choice, &i_lldp_state_ch}};
constexpr xcmd_entry_desc i_lldp_notify_en{"enable", "Enable notification form the agent", 4};
constexpr xcmd_entry_desc i_lldp_notify_dis{"disable", "Disable notification form the agent", 5};
constexpr xcmd_node i_lldp_notify_ch[] = {{&xcmd_t_entry, &i_lldp_notify_en}, {&xcmd_t_entry, &i_lldp_notify_dis}};
// Notification goes on with the values 4 and 5 under argument 1. Whether traps are sent at all is
// also governed by the snmp settings of the configure mode.
constexpr xcmd_choice_desc i_lldp_notify_choice{1, i_lldp_notify_ch, 2, {&xcmd_t_action, &i_lldp_notify_act}};
constexpr xcmd_kwf_desc i_lldp_notify{"notification", "Configure notifications", XCMD_F_CONFIG,
                                      {&xcmd_t_choice, &i_lldp_notify_choice}};
// Makes one keyword for each optional TLV and connects it to the action of the same name made
// above. The TLV is thus told by the action number, and its on or off state by argument 2.
#define I_LLDP_TLV(name, kw, help) \
    constexpr xcmd_kwf_desc name{kw, help, XCMD_F_CONFIG, {&xcmd_t_action, &name##_act}};
I_LLDP_TLV(i_lldp_portdesc, "port-desc", "Configuration of  port descripation")
I_LLDP_TLV(i_lldp_sysname, "sys-name", "Configuration of  system name")
I_LLDP_TLV(i_lldp_sysdesc, "sys-desc", "Configuration of  system descripation")
I_LLDP_TLV(i_lldp_syscapa, "sys-capa", "Configuration of  system capability")
I_LLDP_TLV(i_lldp_pvid, "pvid", "Configuration of  port vid")
I_LLDP_TLV(i_lldp_vlanname, "vlanname", "Configuration of  vlan name")
I_LLDP_TLV(i_lldp_macphy, "mac-phy", "Configuration of  MAC and PHY")
I_LLDP_TLV(i_lldp_power, "power", "Configuration of  MAC and PHY")
I_LLDP_TLV(i_lldp_linkagg, "link-aggregation", "Configuration of  MAC and PHY")
I_LLDP_TLV(i_lldp_framesize, "frame-size", "Configuration of  MAC and PHY")
#undef I_LLDP_TLV
constexpr xcmd_node i_lldp_basic_pairs[] = {{&xcmd_t_kwf, &i_lldp_portdesc}, {&xcmd_t_kwf, &i_lldp_sysname},
                                            {&xcmd_t_kwf, &i_lldp_sysdesc}, {&xcmd_t_kwf, &i_lldp_syscapa}};
// The optional TLVs are grouped as in LLDP itself: a basic set, those of 802.1 and those of 802.3.
// The group words store nothing; they only lead to the TLV.
constexpr xcmd_alt_desc i_lldp_basic_alt{i_lldp_basic_pairs, 4};
constexpr xcmd_kwf_desc i_lldp_basic{"basic", "Status of local basis settings", XCMD_F_CONFIG,
                                     {&xcmd_t_alt, &i_lldp_basic_alt}};
constexpr xcmd_node i_lldp_8021_pairs[] = {{&xcmd_t_kwf, &i_lldp_pvid}, {&xcmd_t_kwf, &i_lldp_vlanname}};
// "pvid" and "vlanname", the actions 6 and 33. "pvid" exists as well under "vlan" in this mode,
// where it sets the PVID, while here it only decides whether the value is announced.
constexpr xcmd_alt_desc i_lldp_8021_alt{i_lldp_8021_pairs, 2};
constexpr xcmd_kwf_desc i_lldp_8021{"8021", "Status of local-802.1 settings", XCMD_F_CONFIG,
                                    {&xcmd_t_alt, &i_lldp_8021_alt}};
constexpr xcmd_node i_lldp_8023_pairs[] = {{&xcmd_t_kwf, &i_lldp_macphy}, {&xcmd_t_kwf, &i_lldp_power},
                                           {&xcmd_t_kwf, &i_lldp_linkagg}, {&xcmd_t_kwf, &i_lldp_framesize}};
// Four TLVs with the actions 24, 29, 38 and 19. The word "link-aggregation" is a keyword of this
// list here and has no connection to the configure command of that name.
constexpr xcmd_alt_desc i_lldp_8023_alt{i_lldp_8023_pairs, 4};
constexpr xcmd_kwf_desc i_lldp_8023{"8023", "Status of local-802.3 settings", XCMD_F_CONFIG,
                                    {&xcmd_t_alt, &i_lldp_8023_alt}};
constexpr xcmd_node i_lldp_option_pairs[] = {{&xcmd_t_kwf, &i_lldp_basic}, {&xcmd_t_kwf, &i_lldp_8021},
                                             {&xcmd_t_kwf, &i_lldp_8023}};
// A TLV must be named through its group, so there is no single command for all of them: ten TLVs
// mean ten lines.
constexpr xcmd_alt_desc i_lldp_option_alt{i_lldp_option_pairs, 3};
constexpr xcmd_kwf_desc i_lldp_option{"option", "Configure optional TLVs Tx", XCMD_F_CONFIG,
                                      {&xcmd_t_alt, &i_lldp_option_alt}};
constexpr xcmd_entry_desc i_lldp_tlv_en{"enable", "Enable optional TLVs Tx", 6};
constexpr xcmd_entry_desc i_lldp_tlv_dis{"disable", "Disable optional TLVs Tx", 7};
constexpr xcmd_node i_lldp_tlv_ch[] = {{&xcmd_t_entry, &i_lldp_tlv_en}, {&xcmd_t_entry, &i_lldp_tlv_dis}};
// The state is chosen early and the TLV late: "lldp tlvs-tx enable option 8021 pvid" gives
// argument 2 = 6 and then action 6. The same keywords serve enable and disable, which is why the
// state has to be kept as an argument.
constexpr xcmd_choice_desc i_lldp_tlv_choice{2, i_lldp_tlv_ch, 2, {&xcmd_t_kwf, &i_lldp_option}};
constexpr xcmd_kwf_desc i_lldp_tlvs{"tlvs-tx", "Configure optional TLVs Tx", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &i_lldp_tlv_choice}};
constexpr xcmd_node i_lldp_pairs[] = {{&xcmd_t_kwf, &i_lldp_state}, {&xcmd_t_kwf, &i_lldp_notify},
                                      {&xcmd_t_kwf, &i_lldp_tlvs}};
// Three branches. State and notification end after one more word, while tlvs-tx goes on for three
// more.
constexpr xcmd_alt_desc i_lldp_alt{i_lldp_pairs, 3};
constexpr xcmd_kwf_desc i_lldp{"lldp", "Configure lldp port level settings", XCMD_F_CONFIG,
                               {&xcmd_t_alt, &i_lldp_alt}};

// Port settings of the interface mode.
#define I_PAIR(name, en_help, dis_help, id, exec, gen)                                                         \
    constexpr xcmd_action_desc name##_act{id, XCMD_F_CONFIG, exec, gen, nullptr};                           \
    constexpr xcmd_entry_desc name##_en{"enable", en_help, 0};                                              \
    constexpr xcmd_entry_desc name##_dis{"disable", dis_help, 1};                                           \
    constexpr xcmd_node name##_ch[] = {{&xcmd_t_entry, &name##_en}, {&xcmd_t_entry, &name##_dis}};          \
    constexpr xcmd_choice_desc name##_choice{0, name##_ch, 2, {&xcmd_t_action, &name##_act}};
// Handler and generator are macro parameters here, because each of the four settings has its own
// pair of functions. The values are 0 and 1 and the argument is 0 each time. The macro makes the
// parts with suffixes only, so the plain names i_admin, i_an, i_flow and i_qos stay free for the
// keywords below.
I_PAIR(i_admin, "Enable administrative mode on a port", "Disable administrative mode on a port", 42,
       xchandler_interface_adminmode, xcgen_interface_adminmode)
I_PAIR(i_an, "Enable auto-negotiate mode on a port", "Disable auto-negotiate mode on a port", 25,
       xchandler_interface_autonegotiate, xcgen_interface_autonegotiate)
I_PAIR(i_flow, "Enable port flow control", "Disable port flow control", 52, xchandler_interface_flowcontrol,
       xcgen_interface_flowcontrol)
I_PAIR(i_qos, "Enable port-based priority", "Disable port-based priority", 51, xchandler_interface_qos,
       xcgen_interface_qos)
#undef I_PAIR
constexpr xcmd_kwf_desc i_admin{"admin-mode", "Configure administrative mode on a port", XCMD_F_CONFIG,
                                {&xcmd_t_choice, &i_admin_choice}};
constexpr xcmd_kwf_desc i_an{"auto-negotiate", "Configure auto-negotiate mode on a port", XCMD_F_CONFIG,
                             {&xcmd_t_choice, &i_an_choice}};
// The last of the three switches that stand directly at the top level. The fourth product of the
// macro, i_qos_choice, is used two keywords deeper, under "qos port-based status".
constexpr xcmd_kwf_desc i_flow{"flow-control", "Configure port flow control", XCMD_F_CONFIG,
                               {&xcmd_t_choice, &i_flow_choice}};
// Every speed is its own action with the same handler, so the number is the only thing that tells
// the speed: 39 is 10 full duplex, 2 is 100 full duplex. No argument is filled, which makes
// argument 0 meaningless for this handler.
#define I_SPEED(name, kw, help, id)                                                                                 \
    constexpr xcmd_action_desc name##_act{id, XCMD_F_CONFIG, xchandler_interface_speed, xcgen_interface_speed, nullptr}; \
    constexpr xcmd_kwf_desc name{kw, help, XCMD_F_CONFIG, {&xcmd_t_action, &name##_act}};
I_SPEED(i_10hd, "10hd", "Set port speed to 10Mbps half duplex", 5)
I_SPEED(i_10fd, "10fd", "Set port speed to 10Mbps full duplex", 39)
I_SPEED(i_100hd, "100hd", "Set port speed to 100Mbps half duplex", 17)
I_SPEED(i_100fd, "100fd", "Set port speed to 100Mbps full duplex", 2)
I_SPEED(i_1000fd, "1000fd", "Set port speed to 1000Mbps full duplex", 15)
I_SPEED(i_100fx, "100fx", "Set combo fiber port speed to 100FX mode", 31)
I_SPEED(i_1000x, "1000base-x", "Set combo fiber port speed to 1000Base-X mode", 35)
#undef I_SPEED
constexpr xcmd_node i_speed_pairs[] = {{&xcmd_t_kwf, &i_10hd},   {&xcmd_t_kwf, &i_10fd},  {&xcmd_t_kwf, &i_100hd},
                                       {&xcmd_t_kwf, &i_100fd},  {&xcmd_t_kwf, &i_1000fd}, {&xcmd_t_kwf, &i_100fx},
                                       {&xcmd_t_kwf, &i_1000x}};
// Three more speeds than "port-all speed" has: 1000fd, 100fx and 1000base-x. They fit only some
// ports, so whether the current port can take one has to be checked when the command runs.
constexpr xcmd_alt_desc i_speed_alt{i_speed_pairs, 7};
constexpr xcmd_kwf_desc i_speed{"speed", "Configure port phy parameter", XCMD_F_CONFIG, {&xcmd_t_alt, &i_speed_alt}};
// Five actions for one handler: adding and removing a MAC, and the three lock modes. The numbers
// 13, 11, 10, 18 and 53 are not in the order of the commands.
#define I_PSEC_ACT(name, id)                                                                                  \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_interface_portsecurity, xcgen_interface_portsecurity, \
                                    nullptr};
I_PSEC_ACT(i_psec_add_act, 13)
I_PSEC_ACT(i_psec_del_act, 11)
I_PSEC_ACT(i_psec_none_act, 10)
I_PSEC_ACT(i_psec_static_act, 18)
I_PSEC_ACT(i_psec_dyn_act, 53)
#undef I_PSEC_ACT
constexpr xcmd_typed_desc i_psec_add_mac{0, "<sourceMAC>", "Enter MAC address,format:XX:XX:XX:XX:XX:XX", &xc_conv_macaddr,
                                         0, {&xcmd_t_action, &i_psec_add_act}};
// The MAC to add is argument 0 and the one to remove argument 1, so the filled argument alone
// shows which was meant. Both pass through the same converter, which gives them the same accepted
// forms.
constexpr xcmd_kwf_desc i_psec_add{"add", "Add a static MAC into MAC security table", XCMD_F_CONFIG,
                                   {&xcmd_t_typed, &i_psec_add_mac}};
constexpr xcmd_typed_desc i_psec_del_mac{1, "<sourceMAC>", "Enter MAC address,format:XX:XX:XX:XX:XX:XX", &xc_conv_macaddr,
                                         0, {&xcmd_t_action, &i_psec_del_act}};
constexpr xcmd_kwf_desc i_psec_del{"delete", "Remove a static MAC from MAC security table", XCMD_F_CONFIG,
                                   {&xcmd_t_typed, &i_psec_del_mac}};
// Ends the line and takes the lock away with action 10. It stands under "lock-mode", so the full
// command is "port-security lock-mode none".
constexpr xcmd_kwf_desc i_psec_none{"none", "Disable port security", XCMD_F_CONFIG, {&xcmd_t_action, &i_psec_none_act}};
constexpr xcmd_kwf_desc i_psec_static{"static", "Enable static lock mode", XCMD_F_CONFIG,
                                      {&xcmd_t_action, &i_psec_static_act}};
// The limit of learned addresses has the range 0 to 24, as in the port-all command, but is
// argument 2 here and argument 3 there.
constexpr xcmd_num_desc i_psec_max{2, "<0-24>", "Enter a value for maximum learning entries", 0, 24, 0, 10,
                                   {&xcmd_t_action, &i_psec_dyn_act}};
constexpr xcmd_kwf_desc i_psec_maxkw{"max-entries", "Specify maximun learning entreis for limited dynamic lock mode",
                                     XCMD_F_CONFIG, {&xcmd_t_num, &i_psec_max}};
constexpr xcmd_kwf_desc i_psec_dyn{"dynamic", "Enable limited dynamic lock mode", XCMD_F_CONFIG,
                                   {&xcmd_t_kwf, &i_psec_maxkw}};
constexpr xcmd_node i_psec_lock_pairs[] = {{&xcmd_t_kwf, &i_psec_none}, {&xcmd_t_kwf, &i_psec_static},
                                           {&xcmd_t_kwf, &i_psec_dyn}};
// The same three modes as "portsec-lockmode" under port-all. A change to the modes has to be made
// in both places, since the nodes are separate.
constexpr xcmd_alt_desc i_psec_lock_alt{i_psec_lock_pairs, 3};
constexpr xcmd_kwf_desc i_psec_lock{"lock-mode", "Configure port security mode", XCMD_F_CONFIG,
                                    {&xcmd_t_alt, &i_psec_lock_alt}};
constexpr xcmd_node i_psec_pairs[] = {{&xcmd_t_kwf, &i_psec_add}, {&xcmd_t_kwf, &i_psec_del}, {&xcmd_t_kwf, &i_psec_lock}};
// Adding and removing addresses is only possible per port, which is why these two words have no
// partner in the port-all command.
constexpr xcmd_alt_desc i_psec_alt{i_psec_pairs, 3};
constexpr xcmd_kwf_desc i_psec{"port-security", "Configure port security", XCMD_F_CONFIG, {&xcmd_t_alt, &i_psec_alt}};
// "qos port-based status enable" repeats the configure mode's words without the port in between,
// so a user can carry the habit over. The state is argument 0 with 0 or 1, not argument 6 with 3
// or 4.
constexpr xcmd_kwf_desc i_qos_status{"status", "Specify port-based priority status", XCMD_F_CONFIG,
                                     {&xcmd_t_choice, &i_qos_choice}};
constexpr xcmd_kwf_desc i_qos_pb{"port-based", "Specify port-based QoS", XCMD_F_CONFIG, {&xcmd_t_kwf, &i_qos_status}};
constexpr xcmd_kwf_desc i_qos{"qos", "Configure port-based QoS priority mapping", XCMD_F_CONFIG,
                              {&xcmd_t_kwf, &i_qos_pb}};
constexpr xcmd_action_desc i_rate_eg_act{45, XCMD_F_CONFIG, xchandler_interface_ratelimit, xcgen_interface_ratelimit,
                                         nullptr};
// Each direction has its own action, 45 for egress and 54 for ingress, and its own argument, 0 and
// 1. Setting both directions takes two lines.
constexpr xcmd_action_desc i_rate_in_act{54, XCMD_F_CONFIG, xchandler_interface_ratelimit, xcgen_interface_ratelimit,
                                         nullptr};
// The upper bound is 1024000, ten times that of the port-all command, which also covers the
// gigabit ports. The steps are listed in the label, but only the bounds are checked.
constexpr xcmd_num_desc i_rate_eg_v{0, "0,64,128...1792,2048,3072,4096...102400,106496,114688...1024000",
                                    "Enter a value for egress rate limit, 0 means no limit", 0, 1024000, 0, 10,
                                    {&xcmd_t_action, &i_rate_eg_act}};
constexpr xcmd_num_desc i_rate_in_v{1, "0,64,128...1792,2048,3072,4096...102400,106496,114688...1024000",
                                    "Enter a value for ingress rate limit, 0 means no limit", 0, 1024000, 0, 10,
                                    {&xcmd_t_action, &i_rate_in_act}};
constexpr xcmd_kwf_desc i_rate_eg{"egress", "Limit egress rate, which the unit is Kbps", XCMD_F_CONFIG,
                                  {&xcmd_t_num, &i_rate_eg_v}};
constexpr xcmd_kwf_desc i_rate_in{"ingress", "Limit ingress rate, which the unit is Kbps", XCMD_F_CONFIG,
                                  {&xcmd_t_num, &i_rate_in_v}};
constexpr xcmd_node i_rate_pairs[] = {{&xcmd_t_kwf, &i_rate_eg}, {&xcmd_t_kwf, &i_rate_in}};
// Literal count 2. The direction is a keyword here, so the rate node can have help of its own for
// each direction.
constexpr xcmd_alt_desc i_rate_alt{i_rate_pairs, 2};
constexpr xcmd_kwf_desc i_rate{"rate-limit", "Configure rate limit on a port", XCMD_F_CONFIG, {&xcmd_t_alt, &i_rate_alt}};
// As with port security one handler serves five actions, and 0 is again a real action: turning
// storm control off. A handler must not use 0 to mean that no action was chosen.
#define I_STORM_ACT(name, id)                                                                                   \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_interface_stormcontrol, xcgen_interface_stormcontrol, \
                                    nullptr};
I_STORM_ACT(i_storm_off_act, 0)
I_STORM_ACT(i_storm_bc_act, 23)
I_STORM_ACT(i_storm_bcmc_act, 1)
I_STORM_ACT(i_storm_bcdlf_act, 50)
I_STORM_ACT(i_storm_all_act, 22)
#undef I_STORM_ACT
#define I_STORM(name, kw, help, arg, act)                                                                        \
    constexpr xcmd_num_desc name##_rate{arg, "0,64,256,1024,10240,65536,102400,1024000",                       \
                                        "Enter a control rate, which the unit is Kbps and 0 means no limit", 0,    \
                                        1024000, 0, 10, {&xcmd_t_action, &act}};                                 \
    constexpr xcmd_kwf_desc name{kw, help, XCMD_F_CONFIG, {&xcmd_t_num, &name##_rate}};
I_STORM(i_storm_bc, "broadcast", "Storm control for broadcast only", 0, i_storm_bc_act)
I_STORM(i_storm_bcmc, "broadcast-multicast", "Storm control for broadcast and known multicast", 1, i_storm_bcmc_act)
I_STORM(i_storm_bcdlf, "broadcast-unknown", "Storm control for broadcast and unknown unicast", 2, i_storm_bcdlf_act)
I_STORM(i_storm_all, "all-cast", "Storm control for boardcast, multicast and unknown unicast", 3, i_storm_all_act)
#undef I_STORM
constexpr xcmd_kwf_desc i_storm_off{"disabled", "Disable storm control", XCMD_F_CONFIG,
                                    {&xcmd_t_action, &i_storm_off_act}};
// Same words and order as the port-all version. The rate nodes are separate, with arguments 0 to 3
// in place of 7 to 10 and with the upper bound 1024000 in place of 102400.
constexpr xcmd_node i_storm_pairs[] = {{&xcmd_t_kwf, &i_storm_off}, {&xcmd_t_kwf, &i_storm_bc},
                                       {&xcmd_t_kwf, &i_storm_bcmc}, {&xcmd_t_kwf, &i_storm_bcdlf},
                                       {&xcmd_t_kwf, &i_storm_all}};
// "disabled" is complete by itself, the other four need a rate. Each kind of traffic limits a
// different set, so choosing one replaces the kind as well as the rate on the line.
constexpr xcmd_alt_desc i_storm_alt{i_storm_pairs, 5};
constexpr xcmd_kwf_desc i_storm{"storm-control", "Configure storm control on a port", XCMD_F_CONFIG,
                                {&xcmd_t_alt, &i_storm_alt}};

// dot1x port-control and set igmp-router-port on the current port.
constexpr xcmd_action_desc i_dot1x_act{4, XCMD_F_CONFIG, xchandler_interface_dot1x, xcgen_interface_dot1x, nullptr};
// As in the configure mode enable means authorising through 802.1X, and disable forces the port
// authorised. The command here has no port list, so the choice leads straight to action 4.
constexpr xcmd_entry_desc i_dot1x_en{"enable", "Set auto-authorized on ports", 0};
constexpr xcmd_entry_desc i_dot1x_dis{"disable", "Set force authorized on ports", 1};
constexpr xcmd_node i_dot1x_ch[] = {{&xcmd_t_entry, &i_dot1x_en}, {&xcmd_t_entry, &i_dot1x_dis}};
constexpr xcmd_choice_desc i_dot1x_choice{0, i_dot1x_ch, 2, {&xcmd_t_action, &i_dot1x_act}};
constexpr xcmd_kwf_desc i_dot1x_pc{"port-control", "Set 802.1x port-control", XCMD_F_CONFIG,
                                   {&xcmd_t_choice, &i_dot1x_choice}};
constexpr xcmd_kwf_desc i_dot1x{"dot1x", "Configure 802.1x mode", XCMD_F_CONFIG, {&xcmd_t_kwf, &i_dot1x_pc}};
// One action, 26, serves both states, which the handler reads from argument 0. The configure mode
// sets router ports as a list with action 123 and has no such pair.
constexpr xcmd_action_desc i_set_act{26, XCMD_F_CONFIG, xchandler_interface_set, xcgen_interface_set, nullptr};
constexpr xcmd_entry_desc i_set_en{"enable", "Enable IGMP router port", 0};
constexpr xcmd_entry_desc i_set_dis{"disable", "Disable IGMP router port", 1};
constexpr xcmd_node i_set_ch[] = {{&xcmd_t_entry, &i_set_en}, {&xcmd_t_entry, &i_set_dis}};
constexpr xcmd_choice_desc i_set_choice{0, i_set_ch, 2, {&xcmd_t_action, &i_set_act}};
// "set" has only this one word in the interface mode, so the keyword below points to it directly
// and not to an alternative.
constexpr xcmd_kwf_desc i_set_rport{"igmp-router-port", "Specify IGMP router port", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &i_set_choice}};
constexpr xcmd_kwf_desc i_set{"set", "Configure an IGMP router port", XCMD_F_CONFIG, {&xcmd_t_kwf, &i_set_rport}};

// vlan participation|protected|dropnq|pvid
#define I_VLAN_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_interface_vlan, xcgen_interface_vlan, nullptr};
I_VLAN_ACT(i_vlan_part_act, XC_IVLAN_PARTICIPATION)
I_VLAN_ACT(i_vlan_prot_act, XC_IVLAN_PROTECTED)
I_VLAN_ACT(i_vlan_dropnq_act, XC_IVLAN_DROPNQ)
I_VLAN_ACT(i_vlan_pvid_act, XC_IVLAN_PVID)
#undef I_VLAN_ACT
constexpr xcmd_num_desc i_vlan_part_vid{1, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                        {&xcmd_t_action, &i_vlan_part_act}};
// The membership values are 0 to 2 in this mode and 3 to 5, 8 to 10 or 13 to 15 in the configure
// mode. Code shared by the two would have to map them first.
constexpr xcmd_entry_desc i_vlan_part_ex{"exclude", "Leave the VLAN", 0};
constexpr xcmd_entry_desc i_vlan_part_un{"untagged", "Join the VLAN untagged", 1};
constexpr xcmd_entry_desc i_vlan_part_tg{"tagged", "Join the VLAN tagged", 2};
constexpr xcmd_node i_vlan_part_ch[] = {{&xcmd_t_entry, &i_vlan_part_ex}, {&xcmd_t_entry, &i_vlan_part_un},
                                        {&xcmd_t_entry, &i_vlan_part_tg}};
// Membership first, VLAN second: "vlan participation tagged 20" gives argument 0 = 2 and argument
// 1 = 20. The configure mode's port commands take the VLAN before the membership.
constexpr xcmd_choice_desc i_vlan_part_choice{0, i_vlan_part_ch, 3, {&xcmd_t_num, &i_vlan_part_vid}};
constexpr xcmd_kwf_desc i_vlan_part{"participation", "Join or leave a VLAN", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &i_vlan_part_choice}};
// The values go on with 3 and 4 and are kept as argument 2. The property belongs to the port and
// not to a VLAN, so no id is asked for.
constexpr xcmd_entry_desc i_vlan_prot_en{"enable", "Enable the protected property", 3};
constexpr xcmd_entry_desc i_vlan_prot_dis{"disable", "Disable the protected property", 4};
constexpr xcmd_node i_vlan_prot_ch[] = {{&xcmd_t_entry, &i_vlan_prot_en}, {&xcmd_t_entry, &i_vlan_prot_dis}};
constexpr xcmd_choice_desc i_vlan_prot_choice{2, i_vlan_prot_ch, 2, {&xcmd_t_action, &i_vlan_prot_act}};
constexpr xcmd_kwf_desc i_vlan_prot{"protected", "Configure port protected property", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &i_vlan_prot_choice}};
// Enable means that untagged frames are dropped, as the keyword "dropnq" describes the dropping
// and not the accepting. Value 5 is therefore the stricter setting.
constexpr xcmd_entry_desc i_vlan_dropnq_en{"enable", "Drop untagged frames", 5};
constexpr xcmd_entry_desc i_vlan_dropnq_dis{"disable", "Accept untagged frames", 6};
constexpr xcmd_node i_vlan_dropnq_ch[] = {{&xcmd_t_entry, &i_vlan_dropnq_en}, {&xcmd_t_entry, &i_vlan_dropnq_dis}};
constexpr xcmd_choice_desc i_vlan_dropnq_choice{3, i_vlan_dropnq_ch, 2, {&xcmd_t_action, &i_vlan_dropnq_act}};
constexpr xcmd_kwf_desc i_vlan_dropnq{"dropnq", "Configure port drop no 8021q frame", XCMD_F_CONFIG,
                                      {&xcmd_t_choice, &i_vlan_dropnq_choice}};
// The VLAN for untagged frames is argument 4, apart from argument 1 for membership. The tree does
// not demand that the port be a member of that VLAN.
constexpr xcmd_num_desc i_vlan_pvid_vid{4, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                        {&xcmd_t_action, &i_vlan_pvid_act}};
constexpr xcmd_kwf_desc i_vlan_pvid{"pvid", "Configure port PVID", XCMD_F_CONFIG, {&xcmd_t_num, &i_vlan_pvid_vid}};
constexpr xcmd_node i_vlan_pairs[] = {{&xcmd_t_kwf, &i_vlan_part}, {&xcmd_t_kwf, &i_vlan_prot},
                                      {&xcmd_t_kwf, &i_vlan_dropnq}, {&xcmd_t_kwf, &i_vlan_pvid}};
// Four settings, literal count. Of these only participation needs two arguments.
constexpr xcmd_alt_desc i_vlan_alt{i_vlan_pairs, 4};
constexpr xcmd_kwf_desc i_vlan{"vlan", "Configure VLAN properties on a port", XCMD_F_CONFIG, {&xcmd_t_alt, &i_vlan_alt}};

// spanning-tree on the current port: RSTP settings and participation, MSTP
// migration check and the port's settings in an MST instance.
#define I_STP_ACT(name, id)                                                                                \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_interface_spanning_tree,                  \
                                    xcgen_interface_spanning_tree, nullptr};
// Eight actions for the current port. Path cost and priority exist twice, for RSTP (14 and 28) and
// for an MST instance (37 and 21), and the argument numbers are shared between the two.
I_STP_ACT(i_stp_cost_act, 14)
I_STP_ACT(i_stp_edge_act, 41)
I_STP_ACT(i_stp_p2p_act, 3)
I_STP_ACT(i_stp_mcheck_act, 34)
I_STP_ACT(i_stp_mcost_act, 37)
I_STP_ACT(i_stp_mprio_act, 21)
I_STP_ACT(i_stp_part_act, 48)
I_STP_ACT(i_stp_prio_act, 28)
#undef I_STP_ACT
constexpr xcmd_num_desc i_stp_cost_arg{0, "<0..200000000>", "Enter path cost, 0 means 'Auto'", 0, 200000000, 0, 10,
                                       {&xcmd_t_action, &i_stp_cost_act}};
// 0 stands for the automatic cost and is allowed here, as in the configure mode. The line ends
// after the number because the port is known.
constexpr xcmd_kwf_desc i_stp_cost{"cost", "Configure RSTP port path cost", XCMD_F_CONFIG,
                                   {&xcmd_t_num, &i_stp_cost_arg}};
constexpr xcmd_entry_desc i_stp_edge_en{"enable", "Enable edge", 0};
constexpr xcmd_entry_desc i_stp_edge_dis{"disable", "Disable edge", 1};
constexpr xcmd_node i_stp_edge_ch[] = {{&xcmd_t_entry, &i_stp_edge_en}, {&xcmd_t_entry, &i_stp_edge_dis}};
// Edge is argument 1 with the values 0 and 1. The values of this command go on through all its
// choices up to 8.
constexpr xcmd_choice_desc i_stp_edge_choice{1, i_stp_edge_ch, 2, {&xcmd_t_action, &i_stp_edge_act}};
constexpr xcmd_kwf_desc i_stp_edge{"edge", "Configure edge property", XCMD_F_CONFIG,
                                   {&xcmd_t_choice, &i_stp_edge_choice}};
constexpr xcmd_entry_desc i_stp_p2p_auto{"auto", "Set force point to point link mode to auto", 2};
constexpr xcmd_entry_desc i_stp_p2p_en{"enable", "Enable force point to point link mode", 3};
constexpr xcmd_entry_desc i_stp_p2p_dis{"disable", "Disable force point to point link mode", 4};
constexpr xcmd_node i_stp_p2p_ch[] = {{&xcmd_t_entry, &i_stp_p2p_auto}, {&xcmd_t_entry, &i_stp_p2p_en},
                                      {&xcmd_t_entry, &i_stp_p2p_dis}};
// Three states, values 2 to 4, argument 2. The literal 3 has to match the node array above.
constexpr xcmd_choice_desc i_stp_p2p_choice{2, i_stp_p2p_ch, 3, {&xcmd_t_action, &i_stp_p2p_act}};
constexpr xcmd_kwf_desc i_stp_p2p{"force-p2plink", "Configure force point to point link mode", XCMD_F_CONFIG,
                                  {&xcmd_t_choice, &i_stp_p2p_choice}};
constexpr xcmd_entry_desc i_stp_mcheck_en{"enable", "Enable migration check", 5};
constexpr xcmd_entry_desc i_stp_mcheck_dis{"disable", "Disable migration check", 6};
constexpr xcmd_node i_stp_mcheck_ch[] = {{&xcmd_t_entry, &i_stp_mcheck_en}, {&xcmd_t_entry, &i_stp_mcheck_dis}};
// Argument 3 with the values 5 and 6. The configure mode has 10 and 11 for the same words, so the
// two handlers cannot share a comparison.
constexpr xcmd_choice_desc i_stp_mcheck_choice{3, i_stp_mcheck_ch, 2, {&xcmd_t_action, &i_stp_mcheck_act}};
constexpr xcmd_kwf_desc i_stp_mcheck{"migration-check", "Re-checks the appropriate BPDU format to send on this port",
                                     XCMD_F_CONFIG, {&xcmd_t_choice, &i_stp_mcheck_choice}};
// The cost in an instance starts at 1, so automatic cannot be chosen there. It shares argument 0
// with the RSTP cost; action 37 and a filled argument 4 mark the instance form.
constexpr xcmd_num_desc i_stp_mcost_cost{0, "<1..200000000>", "Enter path cost", 1, 200000000, 0, 10,
                                         {&xcmd_t_action, &i_stp_mcost_act}};
// The instance is typed first, then the cost: "spanning-tree mst cost 2 20000" gives 4 = 2 and 0 =
// 20000. The order of the numbers is the reverse of the typing order.
constexpr xcmd_num_desc i_stp_mcost_id{4, "<0..4094>", "Specify a MST ID", 0, 4094, 0, 10,
                                       {&xcmd_t_num, &i_stp_mcost_cost}};
constexpr xcmd_kwf_desc i_stp_mcost{"cost", "Configure the path cost on a MST instance", XCMD_F_CONFIG,
                                    {&xcmd_t_num, &i_stp_mcost_id}};
// Argument 5, as for the RSTP port priority, with the same bounds. The help does not mention the
// step of 16 here, but the field in the BPDU is the same one.
constexpr xcmd_num_desc i_stp_mprio_prio{5, "<0..240>", "Enter port priority", 0, 240, 0, 10,
                                         {&xcmd_t_action, &i_stp_mprio_act}};
constexpr xcmd_num_desc i_stp_mprio_id{4, "<0..4094>", "Specify a MST ID", 0, 4094, 0, 10,
                                       {&xcmd_t_num, &i_stp_mprio_prio}};
constexpr xcmd_kwf_desc i_stp_mprio{"priority", "Configure port priority on a MST instance", XCMD_F_CONFIG,
                                    {&xcmd_t_num, &i_stp_mprio_id}};
constexpr xcmd_node i_stp_mst_pairs[] = {{&xcmd_t_kwf, &i_stp_mcost}, {&xcmd_t_kwf, &i_stp_mprio}};
// Only cost and priority can be set per instance on a port. Edge, link type and migration check
// belong to the port as a whole.
constexpr xcmd_alt_desc i_stp_mst_alt{i_stp_mst_pairs, 2};
constexpr xcmd_kwf_desc i_stp_mst{"mst", "Configure a multiple spanning tree instance", XCMD_F_CONFIG,
                                  {&xcmd_t_alt, &i_stp_mst_alt}};
constexpr xcmd_entry_desc i_stp_part_en{"enable", "Enable RSTP capability", 7};
constexpr xcmd_entry_desc i_stp_part_dis{"disable", "Disable RSTP capability", 8};
constexpr xcmd_node i_stp_part_ch[] = {{&xcmd_t_entry, &i_stp_part_en}, {&xcmd_t_entry, &i_stp_part_dis}};
// The port's part in the protocol closes the numbering with 7 and 8 under argument 6. The
// configure mode's "port all" is the same switch for all ports at once.
constexpr xcmd_choice_desc i_stp_part_choice{6, i_stp_part_ch, 2, {&xcmd_t_action, &i_stp_part_act}};
constexpr xcmd_kwf_desc i_stp_part{"participation", "Configure RSTP capability on a port", XCMD_F_CONFIG,
                                   {&xcmd_t_choice, &i_stp_part_choice}};
// Bounds 0 to 240 without a test of the step, so a value between two multiples of 16 reaches the
// handler.
constexpr xcmd_num_desc i_stp_prio_arg{5, "<0..240>", "Enter port priority", 0, 240, 0, 10,
                                       {&xcmd_t_action, &i_stp_prio_act}};
constexpr xcmd_kwf_desc i_stp_prio{"priority", "Configure RSTP port priority", XCMD_F_CONFIG,
                                   {&xcmd_t_num, &i_stp_prio_arg}};
constexpr xcmd_node i_stp_pairs[] = {{&xcmd_t_kwf, &i_stp_cost},   {&xcmd_t_kwf, &i_stp_edge},
                                     {&xcmd_t_kwf, &i_stp_p2p},    {&xcmd_t_kwf, &i_stp_mcheck},
                                     {&xcmd_t_kwf, &i_stp_mst},    {&xcmd_t_kwf, &i_stp_part},
                                     {&xcmd_t_kwf, &i_stp_prio}};
// Seven groups, literal count. Six of them act on the port's own spanning tree settings, and "mst"
// leads to those of one instance.
constexpr xcmd_alt_desc i_stp_alt{i_stp_pairs, 7};
constexpr xcmd_kwf_desc i_stp{"spanning-tree", "Configure port spanning-tree", XCMD_F_CONFIG, {&xcmd_t_alt, &i_stp_alt}};

// The 19 words of the interface prompt. None of them asks which port is meant except "interface",
// which changes it. Auto-negotiation stands before speed, and speed before flow control.
constexpr xcmd_node i_top[] = {
    {&xcmd_t_kwf, &i_exit},
    {&xcmd_t_kwf, &i_dot1x},
    {&xcmd_t_kwf, &i_lacp},
    {&xcmd_t_kwf, &i_addport},
    {&xcmd_t_kwf, &i_delport},
    {&xcmd_t_kwf, &i_lldp},
    {&xcmd_t_kwf, &i_admin},
    {&xcmd_t_kwf, &i_an},
    {&xcmd_t_kwf, &i_speed},
    {&xcmd_t_kwf, &i_flow},
    {&xcmd_t_kwf, &i_psec},
    {&xcmd_t_kwf, &i_qos},
    {&xcmd_t_kwf, &i_rate},
    {&xcmd_t_kwf, &i_storm},
    {&xcmd_t_kwf, &i_rmoncounter},
    {&xcmd_t_kwf, &i_set},
    {&xcmd_t_kwf, &i_stp},
    {&xcmd_t_kwf, &i_vlan},
    {&xcmd_t_kwf, &i_interface},
};
// Root of the interface mode, reached through xcmd_mode_interface, which the configure mode's
// "interface" action names.
constexpr xcmd_alt_desc i_root{i_top, int(sizeof i_top / sizeof i_top[0])};

}  // namespace

// A mode is its name and one root node. These three objects are const, which alone would give them
// internal linkage; the extern declarations in the header, which the actions above already rely
// on, make them visible to the session code.
const xcmd_mode xcmd_mode_global{"global", {&xcmd_t_alt, &g_root}};
// Entered through the mode pointer of the "configuration" action. The tree refers to this object
// before its definition, which works because only its address is needed there.
const xcmd_mode xcmd_mode_configure{"configure", {&xcmd_t_alt, &c_root}};
const xcmd_mode xcmd_mode_interface{"interface", {&xcmd_t_alt, &i_root}};

// Gives other code the global root directly, without going through the mode. The pointer refers to
// a constant with static storage, so it stays valid for the whole run and must not be freed.
const xcmd_alt_desc* xcmd_global_top() { return &g_root; }
