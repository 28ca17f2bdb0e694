// The command tree of the three modes. Each mode's root lists its top-level
// keywords in the product's order; a keyword joins its root when its
// commands are built. Paths that share a prefix share its nodes.
#include "cli/xc.h"
#include "cli/xc_rmon.h"
#include "cli/xcmd_tree.h"

#include "cli/xc.h"

namespace {

// ---------------------------------------------------------------- global

constexpr xcmd_action_desc g_configuration_act{78, XCMD_F_GLOBAL, xchandler_global_configuration, nullptr,
                                               &xcmd_mode_configure};
constexpr xcmd_action_desc g_exit_act{19, XCMD_F_GLOBAL, xchandler_global_exit, nullptr, nullptr};
constexpr xcmd_action_desc g_help_act{30, XCMD_F_GLOBAL, xchandler_global_help, nullptr, nullptr};
constexpr xcmd_action_desc g_logout_act{32, XCMD_F_GLOBAL, xchandler_global_logout, nullptr, nullptr};

constexpr xcmd_kwf_desc g_configuration{"configuration", "Enter into global configuration mode", XCMD_F_GLOBAL,
                                        {&xcmd_t_action, &g_configuration_act}};
constexpr xcmd_kwf_desc g_exit{"exit", "Exit current shell", XCMD_F_GLOBAL, {&xcmd_t_action, &g_exit_act}};
constexpr xcmd_kwf_desc g_help{"help", "Displays Help information", XCMD_F_GLOBAL, {&xcmd_t_action, &g_help_act}};
constexpr xcmd_kwf_desc g_logout{"logout", "Exit current shell", XCMD_F_GLOBAL, {&xcmd_t_action, &g_logout_act}};


// Whole-switch commands, show forms of the system and its management.
constexpr xcmd_action_desc g_cablediag_act{18, XCMD_F_GLOBAL, xchandler_global_cablediag, nullptr, nullptr};
constexpr xcmd_word_desc g_cablediag_port{0, "<1-24,g1-g2>", "Set port ID for cable diagnostic", 1, 2, 0,
                                          {&xcmd_t_action, &g_cablediag_act}};
constexpr xcmd_kwf_desc g_cablediag_portkw{"port", "Set port for cable diagnostic", XCMD_F_GLOBAL,
                                           {&xcmd_t_word, &g_cablediag_port}};
constexpr xcmd_kwf_desc g_cablediag{"cable-diag", "Proceed cable diagnostic", XCMD_F_GLOBAL,
                                    {&xcmd_t_kwf, &g_cablediag_portkw}};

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
constexpr xcmd_kwf_desc g_clear_vidkw{"vid", "Clear static ARL table from vlan", XCMD_F_GLOBAL, {&xcmd_t_num, &g_clear_vid}};
constexpr xcmd_word_desc g_clear_mac{0, "WORD", "mac address", 17, 18, 0, {&xcmd_t_kwf, &g_clear_vidkw}};
constexpr xcmd_kwf_desc g_clear_mackw{"mac", "Clear a mac address from static ARL table", XCMD_F_GLOBAL,
                                      {&xcmd_t_word, &g_clear_mac}};
constexpr xcmd_kwf_desc g_clear_arl_static{"static", "Clear static ARL table entries", XCMD_F_GLOBAL,
                                           {&xcmd_t_kwf, &g_clear_mackw}};
constexpr xcmd_kwf_desc g_clear_arl_dyn{"dynamic", "Clear dynamic ARL table entries", XCMD_F_GLOBAL,
                                        {&xcmd_t_action, &g_clear_arl_dyn_act}};
constexpr xcmd_node g_clear_arl_pairs[] = {{&xcmd_t_kwf, &g_clear_arl_dyn}, {&xcmd_t_kwf, &g_clear_arl_static}};
constexpr xcmd_alt_desc g_clear_arl_alt{g_clear_arl_pairs, 2};
constexpr xcmd_kwf_desc g_clear_arl{"arl", "Clear ARL table entries", XCMD_F_GLOBAL, {&xcmd_t_alt, &g_clear_arl_alt}};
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
constexpr xcmd_alt_desc g_clear_alt{g_clear_pairs, int(sizeof g_clear_pairs / sizeof g_clear_pairs[0])};
constexpr xcmd_kwf_desc g_clear{"clear", "Command to clear switch configuration or statistics", XCMD_F_GLOBAL,
                                {&xcmd_t_alt, &g_clear_alt}};

constexpr xcmd_action_desc g_ping_act{15, XCMD_F_GLOBAL, xchandler_global_ping, nullptr, nullptr};
constexpr xcmd_typed_desc g_ping_ip{0, "A.B.C.D", "Enter IP address of destination host", &xc_conv_ipstr, 0,
                                    {&xcmd_t_action, &g_ping_act}};
constexpr xcmd_kwf_desc g_ping{"ping", "Proceed ping destination host", XCMD_F_GLOBAL, {&xcmd_t_typed, &g_ping_ip}};
constexpr xcmd_action_desc g_reload_act{2, XCMD_F_GLOBAL, xchandler_global_reload, nullptr, nullptr};
constexpr xcmd_kwf_desc g_reload{"reload", "Reboot System", XCMD_F_GLOBAL, {&xcmd_t_action, &g_reload_act}};
constexpr xcmd_action_desc g_save_act{28, XCMD_F_GLOBAL, xchandler_global_save, nullptr, nullptr};
constexpr xcmd_kwf_desc g_save{"save", "Save configuration", XCMD_F_GLOBAL, {&xcmd_t_action, &g_save_act}};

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
#undef G_SHOW
constexpr xcmd_node g_show_switch_pairs[] = {{&xcmd_t_kwf, &g_show_admintime}, {&xcmd_t_kwf, &g_show_agetime},
                                             {&xcmd_t_kwf, &g_show_mactable}, {&xcmd_t_kwf, &g_show_mcasttable}};
constexpr xcmd_alt_desc g_show_switch_alt{g_show_switch_pairs, 4};
constexpr xcmd_kwf_desc g_show_switch{"switch", "Display switch information", XCMD_F_GLOBAL,
                                      {&xcmd_t_alt, &g_show_switch_alt}};
constexpr xcmd_node g_show_logging_pairs[] = {{&xcmd_t_kwf, &g_show_memlog}, {&xcmd_t_kwf, &g_show_flashlog}};
constexpr xcmd_alt_desc g_show_logging_alt{g_show_logging_pairs, 2};
constexpr xcmd_kwf_desc g_show_logging{"logging", "Display trap records", XCMD_F_GLOBAL,
                                       {&xcmd_t_alt, &g_show_logging_alt}};
constexpr xcmd_node g_show_snmp_pairs[] = {{&xcmd_t_kwf, &g_show_snmp_groups}, {&xcmd_t_kwf, &g_show_snmp_users},
                                           {&xcmd_t_kwf, &g_show_snmp_comm}};
constexpr xcmd_alt_desc g_show_snmp_alt{g_show_snmp_pairs, 3};
constexpr xcmd_kwf_desc g_show_snmp{"snmp", "Display all SNMP config", XCMD_F_GLOBAL, {&xcmd_t_alt, &g_show_snmp_alt}};
// show rmon: the port's counters and the probe's tables.
#define G_SHOW_RMON(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_GLOBAL, xchandler_global_show, nullptr, nullptr};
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
constexpr xcmd_kwf_desc g_show_rmon_stats{"statistics", "Display port summary statistics", XCMD_F_GLOBAL,
                                          {&xcmd_t_word, &g_show_rmon_port}};
constexpr xcmd_num_desc g_show_rmon_hist_num{2, "<1-52>", "Enter the history index", 1, 52, 0, 10,
                                             {&xcmd_t_action, &g_show_rmon_hist_idx_act}};
constexpr xcmd_kwf_desc g_show_rmon_hist_idx{"index", "Enabled Rmon history index", XCMD_F_GLOBAL,
                                             {&xcmd_t_num, &g_show_rmon_hist_num}};
constexpr xcmd_node g_show_rmon_hist_pairs[] = {{&xcmd_t_kwf, &g_show_rmon_hist_idx},
                                                {&xcmd_t_action_alt, &g_show_rmon_hist_act}};
constexpr xcmd_alt_desc g_show_rmon_hist_alt{g_show_rmon_hist_pairs, 2};
constexpr xcmd_kwf_desc g_show_rmon_hist{"history", "Display RMON history", XCMD_F_GLOBAL,
                                         {&xcmd_t_alt, &g_show_rmon_hist_alt}};
constexpr xcmd_num_desc g_show_rmon_alarm_num{1, "<1-65535>", "Enter the alarm index", 1, 65535, 0, 10,
                                              {&xcmd_t_action, &g_show_rmon_alarm_idx_act}};
constexpr xcmd_kwf_desc g_show_rmon_alarm_idx{"index", "Display alarm table", XCMD_F_GLOBAL,
                                              {&xcmd_t_num, &g_show_rmon_alarm_num}};
constexpr xcmd_node g_show_rmon_alarm_pairs[] = {{&xcmd_t_kwf, &g_show_rmon_alarm_idx},
                                                 {&xcmd_t_action_alt, &g_show_rmon_alarm_act}};
constexpr xcmd_alt_desc g_show_rmon_alarm_alt{g_show_rmon_alarm_pairs, 2};
constexpr xcmd_kwf_desc g_show_rmon_alarm{"alarm", "Display RMON Alarm", XCMD_F_GLOBAL,
                                          {&xcmd_t_alt, &g_show_rmon_alarm_alt}};
constexpr xcmd_num_desc g_show_rmon_event_num{1, "<1-65535>", "Enter the event index", 1, 65535, 0, 10,
                                              {&xcmd_t_action, &g_show_rmon_event_idx_act}};
constexpr xcmd_kwf_desc g_show_rmon_event_idx{"index", "Display event table", XCMD_F_GLOBAL,
                                              {&xcmd_t_num, &g_show_rmon_event_num}};
constexpr xcmd_node g_show_rmon_event_pairs[] = {{&xcmd_t_kwf, &g_show_rmon_event_idx},
                                                 {&xcmd_t_action_alt, &g_show_rmon_event_act}};
constexpr xcmd_alt_desc g_show_rmon_event_alt{g_show_rmon_event_pairs, 2};
constexpr xcmd_kwf_desc g_show_rmon_event{"event", "Display RMON Event", XCMD_F_GLOBAL,
                                          {&xcmd_t_alt, &g_show_rmon_event_alt}};
constexpr xcmd_num_desc g_show_rmon_log_num{1, "<1-65535>", "Enter the event index", 1, 65535, 0, 10,
                                            {&xcmd_t_action, &g_show_rmon_log_act}};
constexpr xcmd_kwf_desc g_show_rmon_log_idx{"event_index", "The event index", XCMD_F_GLOBAL,
                                            {&xcmd_t_num, &g_show_rmon_log_num}};
constexpr xcmd_kwf_desc g_show_rmon_log{"eventlog", "Display event log", XCMD_F_GLOBAL,
                                        {&xcmd_t_kwf, &g_show_rmon_log_idx}};
constexpr xcmd_node g_show_rmon_pairs[] = {{&xcmd_t_kwf, &g_show_rmon_stats}, {&xcmd_t_kwf, &g_show_rmon_hist},
                                           {&xcmd_t_kwf, &g_show_rmon_alarm}, {&xcmd_t_kwf, &g_show_rmon_event},
                                           {&xcmd_t_kwf, &g_show_rmon_log}};
constexpr xcmd_alt_desc g_show_rmon_alt{g_show_rmon_pairs, 5};
constexpr xcmd_kwf_desc g_show_rmon{"rmon", "Display RMON information", XCMD_F_GLOBAL, {&xcmd_t_alt, &g_show_rmon_alt}};
constexpr xcmd_node g_show_pairs[] = {
    {&xcmd_t_kwf, &g_show_sysinfo},  {&xcmd_t_kwf, &g_show_network},   {&xcmd_t_kwf, &g_show_switch},
    {&xcmd_t_kwf, &g_show_runcfg},   {&xcmd_t_kwf, &g_show_logging},   {&xcmd_t_kwf, &g_show_trapflags},
    {&xcmd_t_kwf, &g_show_snmp},     {&xcmd_t_kwf, &g_show_sntp},      {&xcmd_t_kwf, &g_show_tacplus},
    {&xcmd_t_kwf, &g_show_rmon},
};
constexpr xcmd_alt_desc g_show_alt{g_show_pairs, int(sizeof g_show_pairs / sizeof g_show_pairs[0])};
constexpr xcmd_kwf_desc g_show{"show", "Show configured data", XCMD_F_GLOBAL, {&xcmd_t_alt, &g_show_alt}};

// copy: configuration and firmware over TFTP.
constexpr xcmd_action_desc g_copy_cfg_act{21, XCMD_F_GLOBAL, xchandler_global_copy, nullptr, nullptr};
constexpr xcmd_action_desc g_copy_img_act{34, XCMD_F_GLOBAL, xchandler_global_copy, nullptr, nullptr};
constexpr xcmd_action_desc g_copy_in_act{43, XCMD_F_GLOBAL, xchandler_global_copy, nullptr, nullptr};
constexpr xcmd_word_desc g_copy_cfg_file{1, "WORD", "Enter filename for backup configuration", 1, 128, 0,
                                         {&xcmd_t_action, &g_copy_cfg_act}};
constexpr xcmd_kwf_desc g_copy_cfg_filekw{"file", "Specify a filename", XCMD_F_GLOBAL, {&xcmd_t_word, &g_copy_cfg_file}};
constexpr xcmd_typed_desc g_copy_cfg_ip{0, "A.B.C.D", "Enter tftp server IP address", &xc_conv_ipstr, 0,
                                        {&xcmd_t_kwf, &g_copy_cfg_filekw}};
constexpr xcmd_kwf_desc g_copy_cfg_tftp{"tftp", "Specify tftp server", XCMD_F_GLOBAL, {&xcmd_t_typed, &g_copy_cfg_ip}};
constexpr xcmd_kwf_desc g_copy_cfg{"nvram_config", "Backup switch configuration", XCMD_F_GLOBAL,
                                   {&xcmd_t_kwf, &g_copy_cfg_tftp}};
constexpr xcmd_word_desc g_copy_img_file{1, "WORD", "Enter filename for a backup runtime image", 1, 128, 0,
                                         {&xcmd_t_action, &g_copy_img_act}};
constexpr xcmd_kwf_desc g_copy_img_filekw{"file", "Specify a filename", XCMD_F_GLOBAL, {&xcmd_t_word, &g_copy_img_file}};
constexpr xcmd_typed_desc g_copy_img_ip{0, "A.B.C.D", "Enter tftp server IP address", &xc_conv_ipstr, 0,
                                        {&xcmd_t_kwf, &g_copy_img_filekw}};
constexpr xcmd_kwf_desc g_copy_img_tftp{"tftp", "Specify tftp server", XCMD_F_GLOBAL, {&xcmd_t_typed, &g_copy_img_ip}};
constexpr xcmd_kwf_desc g_copy_img{"system_image", "Backup switch runtime image", XCMD_F_GLOBAL,
                                   {&xcmd_t_kwf, &g_copy_img_tftp}};
constexpr xcmd_entry_desc g_copy_in_cfg{"nvram_config", "Upload configuration file to switch", 0};
constexpr xcmd_entry_desc g_copy_in_img{"system_image", "Upload rutime image to switch", 1};
constexpr xcmd_node g_copy_in_choices[] = {{&xcmd_t_entry, &g_copy_in_cfg}, {&xcmd_t_entry, &g_copy_in_img}};
constexpr xcmd_choice_desc g_copy_in_kind{2, g_copy_in_choices, 2, {&xcmd_t_action, &g_copy_in_act}};
constexpr xcmd_word_desc g_copy_in_file{1, "WORD", "Enter configuration or runtime image filename", 1, 128, 0,
                                        {&xcmd_t_choice, &g_copy_in_kind}};
constexpr xcmd_kwf_desc g_copy_in_filekw{"file", "Specify a filename", XCMD_F_GLOBAL, {&xcmd_t_word, &g_copy_in_file}};
constexpr xcmd_typed_desc g_copy_in_ip{0, "A.B.C.D", "Enter tftp server IP address", &xc_conv_ipstr, 0,
                                       {&xcmd_t_kwf, &g_copy_in_filekw}};
constexpr xcmd_kwf_desc g_copy_in{"tftp", "Upload configuration or runtime image", XCMD_F_GLOBAL,
                                  {&xcmd_t_typed, &g_copy_in_ip}};
constexpr xcmd_node g_copy_pairs[] = {{&xcmd_t_kwf, &g_copy_cfg}, {&xcmd_t_kwf, &g_copy_img}, {&xcmd_t_kwf, &g_copy_in}};
constexpr xcmd_alt_desc g_copy_alt{g_copy_pairs, 3};
constexpr xcmd_kwf_desc g_copy{"copy", "Upload file from switch to host, or download file to switch from host",
                               XCMD_F_GLOBAL, {&xcmd_t_alt, &g_copy_alt}};
// telnet <A.B.C.D>
constexpr xcmd_action_desc g_telnet_act{60, XCMD_F_GLOBAL, xchandler_global_telnet, nullptr, nullptr};
constexpr xcmd_typed_desc g_telnet_ip{0, "<A.B.C.D>", "Enter destination IP address", &xc_conv_ipstr, 0,
                                      {&xcmd_t_action, &g_telnet_act}};
constexpr xcmd_kwf_desc g_telnet{"telnet", "Telnet the other host", XCMD_F_GLOBAL, {&xcmd_t_typed, &g_telnet_ip}};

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
constexpr xcmd_alt_desc g_root{g_top, int(sizeof g_top / sizeof g_top[0])};

// ---------------------------------------------------------------- configure

constexpr xcmd_action_desc c_exit_act{74, XCMD_F_CONFIG, xchandler_configure_exit, xcgen_nothing, nullptr};
constexpr xcmd_action_desc c_interface_act{154, XCMD_F_CONFIG, xchandler_configure_interface, xcgen_configure_interface,
                                           &xcmd_mode_interface};
constexpr xcmd_word_desc c_interface_port{0, "WORD", "Enter a port ID for configuration (1,2,3...,g1-g2)", 1, 2, 0,
                                          {&xcmd_t_action, &c_interface_act}};

constexpr xcmd_kwf_desc c_exit{"exit", "Exit current shell", XCMD_F_CONFIG, {&xcmd_t_action, &c_exit_act}};
constexpr xcmd_kwf_desc c_interface{"interface", "Enter into configure interface mode", XCMD_F_CONFIG,
                                    {&xcmd_t_word, &c_interface_port}};


constexpr xcmd_action_desc c_bridge_act{80, XCMD_F_CONFIG, xchandler_configure_bridge, xcgen_configure_bridge, nullptr};
constexpr xcmd_num_desc c_bridge_age{0, "<0-1048575>", "Enter aging time in seconds, default is 300", 0, 1048575, 0, 10,
                                     {&xcmd_t_action, &c_bridge_act}};
constexpr xcmd_kwf_desc c_bridge_agekw{"aging-time", "Specify aging time", XCMD_F_CONFIG, {&xcmd_t_num, &c_bridge_age}};
constexpr xcmd_kwf_desc c_bridge{"bridge", "Configure switch aging time", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_bridge_agekw}};

// log: syslog servers and the levels of every log target.
#define C_LOG_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_log, xcgen_configure_log, nullptr};
C_LOG_ACT(c_log_add_act, 110)
C_LOG_ACT(c_log_del_act, 58)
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
C_LOG_LEVELS(c_log_mem, 96, 95, 149, 36)
C_LOG_LEVELS(c_log_flash, 75, 33, 20, 92)
C_LOG_LEVELS(c_log_cons, 51, 113, 46, 128)
C_LOG_LEVELS(c_log_srv, 158, 122, 59, 22)
#undef C_LOG_LEVELS
#undef C_LOG_ACT
constexpr xcmd_entry_desc c_log_mem_en{"enable", "Enable memory logging on error level", 0};
constexpr xcmd_entry_desc c_log_mem_dis{"disable", "Disable memory logging on error level", 1};
constexpr xcmd_node c_log_mem_ch[] = {{&xcmd_t_entry, &c_log_mem_en}, {&xcmd_t_entry, &c_log_mem_dis}};
constexpr xcmd_choice_desc c_log_mem_choice{4, c_log_mem_ch, 2, {&xcmd_t_kwf, &c_log_mem_loglevel}};
constexpr xcmd_kwf_desc c_log_mem{"memory", "Specify memory log notify-level", XCMD_F_CONFIG,
                                  {&xcmd_t_choice, &c_log_mem_choice}};
constexpr xcmd_entry_desc c_log_flash_en{"enable", "Enable ram logging on error level", 2};
constexpr xcmd_entry_desc c_log_flash_dis{"disable", "Disable ram logging on error level", 3};
constexpr xcmd_node c_log_flash_ch[] = {{&xcmd_t_entry, &c_log_flash_en}, {&xcmd_t_entry, &c_log_flash_dis}};
constexpr xcmd_choice_desc c_log_flash_choice{5, c_log_flash_ch, 2, {&xcmd_t_kwf, &c_log_flash_loglevel}};
constexpr xcmd_kwf_desc c_log_flash{"flash", "Specify flash log notify-level", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &c_log_flash_choice}};
constexpr xcmd_entry_desc c_log_cons_en{"enable", "Enable console logging on error level", 4};
constexpr xcmd_entry_desc c_log_cons_dis{"disable", "Disable console logging on error level", 5};
constexpr xcmd_node c_log_cons_ch[] = {{&xcmd_t_entry, &c_log_cons_en}, {&xcmd_t_entry, &c_log_cons_dis}};
constexpr xcmd_choice_desc c_log_cons_choice{6, c_log_cons_ch, 2, {&xcmd_t_kwf, &c_log_cons_loglevel}};
constexpr xcmd_kwf_desc c_log_cons{"console", "Specify console log notify-level", XCMD_F_CONFIG,
                                   {&xcmd_t_choice, &c_log_cons_choice}};
constexpr xcmd_entry_desc c_log_srv_en{"enable", "Enable server logging on error level", 6};
constexpr xcmd_entry_desc c_log_srv_dis{"disable", "Disable server logging on error level", 7};
constexpr xcmd_node c_log_srv_ch[] = {{&xcmd_t_entry, &c_log_srv_en}, {&xcmd_t_entry, &c_log_srv_dis}};
constexpr xcmd_choice_desc c_log_srv_choice{7, c_log_srv_ch, 2, {&xcmd_t_kwf, &c_log_srv_loglevel}};
constexpr xcmd_word_desc c_log_srv_name{0, "WORD", "Enter a name, up to 12 characters", 1, 12, 0,
                                        {&xcmd_t_choice, &c_log_srv_choice}};
constexpr xcmd_kwf_desc c_log_srv_namekw{"name", "Specify log server name", XCMD_F_CONFIG,
                                         {&xcmd_t_word, &c_log_srv_name}};
constexpr xcmd_kwf_desc c_log_srv{"server", "Specify console log notify-level", XCMD_F_CONFIG,
                                  {&xcmd_t_kwf, &c_log_srv_namekw}};
constexpr xcmd_node c_log_target_pairs[] = {{&xcmd_t_kwf, &c_log_mem}, {&xcmd_t_kwf, &c_log_flash},
                                            {&xcmd_t_kwf, &c_log_cons}, {&xcmd_t_kwf, &c_log_srv}};
constexpr xcmd_alt_desc c_log_target_alt{c_log_target_pairs, 4};
constexpr xcmd_kwf_desc c_log_target{"logging-target", "Configure log notification level", XCMD_F_CONFIG,
                                     {&xcmd_t_alt, &c_log_target_alt}};
constexpr xcmd_num_desc c_log_fac{3, "<0-7>", "Enter facility", 0, 7, 0, 10, {&xcmd_t_action, &c_log_add_act}};
constexpr xcmd_kwf_desc c_log_fackw{"facility", "Specify facility", XCMD_F_CONFIG, {&xcmd_t_num, &c_log_fac}};
constexpr xcmd_num_desc c_log_port{2, "<1-65535>", "Enter service port number", 1, 65535, 0, 10,
                                   {&xcmd_t_kwf, &c_log_fackw}};
constexpr xcmd_kwf_desc c_log_portkw{"port", "Specify log server UDP service port, default port is 514",
                                     XCMD_F_CONFIG, {&xcmd_t_num, &c_log_port}};
constexpr xcmd_typed_desc c_log_ip{1, "WORD", "Enter IP address", &xc_conv_ipstr, 0, {&xcmd_t_kwf, &c_log_portkw}};
constexpr xcmd_kwf_desc c_log_ipkw{"ipaddr", "Specify log server IP address", XCMD_F_CONFIG,
                                   {&xcmd_t_typed, &c_log_ip}};
constexpr xcmd_kwf_desc c_log_addkw{"add", "Add a log server", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_log_ipkw}};
constexpr xcmd_kwf_desc c_log_delkw{"delete", "Delete a log server", XCMD_F_CONFIG, {&xcmd_t_action, &c_log_del_act}};
constexpr xcmd_node c_log_name_next[] = {{&xcmd_t_kwf, &c_log_addkw}, {&xcmd_t_kwf, &c_log_delkw}};
constexpr xcmd_alt_desc c_log_name_alt{c_log_name_next, 2};
constexpr xcmd_word_desc c_log_name{0, "WORD", "Enter a name, up to 12 characters", 1, 12, 0,
                                    {&xcmd_t_alt, &c_log_name_alt}};
constexpr xcmd_kwf_desc c_log_namekw{"name", "Specify log server name", XCMD_F_CONFIG, {&xcmd_t_word, &c_log_name}};
constexpr xcmd_kwf_desc c_log_server{"log-server", "Configure log server", XCMD_F_CONFIG,
                                     {&xcmd_t_kwf, &c_log_namekw}};
constexpr xcmd_node c_log_pairs[] = {{&xcmd_t_kwf, &c_log_server}, {&xcmd_t_kwf, &c_log_target}};
constexpr xcmd_alt_desc c_log_alt{c_log_pairs, 2};
constexpr xcmd_kwf_desc c_log{"log", "Configure log server", XCMD_F_CONFIG, {&xcmd_t_alt, &c_log_alt}};

// mgmt-accesslist
constexpr xcmd_action_desc c_acl_ip_act{137, XCMD_F_CONFIG, xchandler_configure_mgmtaccesslist,
                                        xcgen_configure_mgmtaccesslist, nullptr};
constexpr xcmd_action_desc c_acl_en_act{67, XCMD_F_CONFIG, xchandler_configure_mgmtaccesslist,
                                        xcgen_configure_mgmtaccesslist, nullptr};
constexpr xcmd_action_desc c_acl_dis_act{87, XCMD_F_CONFIG, xchandler_configure_mgmtaccesslist,
                                         xcgen_configure_mgmtaccesslist, nullptr};
constexpr xcmd_typed_desc c_acl_ip{0, "WORD", "Enter IP address", &xc_conv_ipstr, 0, {&xcmd_t_action, &c_acl_ip_act}};
constexpr xcmd_kwf_desc c_acl_ipkw{"ipaddr", "Specify IP address", XCMD_F_CONFIG, {&xcmd_t_typed, &c_acl_ip}};
constexpr xcmd_kwf_desc c_acl_en{"enable", "Enable management access list", XCMD_F_CONFIG,
                                 {&xcmd_t_action, &c_acl_en_act}};
constexpr xcmd_kwf_desc c_acl_dis{"disable", "Disable management access list", XCMD_F_CONFIG,
                                  {&xcmd_t_action, &c_acl_dis_act}};
constexpr xcmd_node c_acl_pairs[] = {{&xcmd_t_kwf, &c_acl_ipkw}, {&xcmd_t_kwf, &c_acl_en}, {&xcmd_t_kwf, &c_acl_dis}};
constexpr xcmd_alt_desc c_acl_alt{c_acl_pairs, 3};
constexpr xcmd_kwf_desc c_acl{"mgmt-accesslist", "Set management access list, allows up to 8 IP addresses",
                              XCMD_F_CONFIG, {&xcmd_t_alt, &c_acl_alt}};

// monitor
constexpr xcmd_action_desc c_mon_en_act{72, XCMD_F_CONFIG, xchandler_configure_monitor, xcgen_configure_monitor, nullptr};
constexpr xcmd_action_desc c_mon_dis_act{120, XCMD_F_CONFIG, xchandler_configure_monitor, xcgen_configure_monitor,
                                         nullptr};
constexpr xcmd_action_desc c_mon_des_act{10, XCMD_F_CONFIG, xchandler_configure_monitor, xcgen_configure_monitor,
                                         nullptr};
constexpr xcmd_typed_desc c_mon_src{2, "LINE", "Enter port list(1-24,g1-g2)", &xc_conv_uportlist, 1,
                                    {&xcmd_t_action, &c_mon_des_act}};
constexpr xcmd_kwf_desc c_mon_srckw{"src", "Configure source port", XCMD_F_CONFIG, {&xcmd_t_typed, &c_mon_src}};
constexpr xcmd_entry_desc c_mon_in{"ingress", "Monitor ingress traffic", 0};
constexpr xcmd_entry_desc c_mon_out{"egress", "Monitor egress traffice", 1};
constexpr xcmd_entry_desc c_mon_bi{"bidirection", "Monitor bi-direction traffic", 2};
constexpr xcmd_entry_desc c_mon_none{"bothnot", "No Monitor", 3};
constexpr xcmd_node c_mon_kinds[] = {{&xcmd_t_entry, &c_mon_in}, {&xcmd_t_entry, &c_mon_out},
                                     {&xcmd_t_entry, &c_mon_bi}, {&xcmd_t_entry, &c_mon_none}};
constexpr xcmd_choice_desc c_mon_kind{1, c_mon_kinds, 4, {&xcmd_t_kwf, &c_mon_srckw}};
constexpr xcmd_kwf_desc c_mon_probe{"probetype", "Configure probe type", XCMD_F_CONFIG, {&xcmd_t_choice, &c_mon_kind}};
constexpr xcmd_word_desc c_mon_dest{0, "<1-24,g1-g2>", "Configure destination port ", 1, 2, 0,
                                    {&xcmd_t_kwf, &c_mon_probe}};
constexpr xcmd_kwf_desc c_mon_des{"des", "Configure destination port", XCMD_F_CONFIG, {&xcmd_t_word, &c_mon_dest}};
constexpr xcmd_kwf_desc c_mon_en{"enable", "Enable port mirroring", XCMD_F_CONFIG, {&xcmd_t_action, &c_mon_en_act}};
constexpr xcmd_kwf_desc c_mon_dis{"disable", "Disable port mirroring", XCMD_F_CONFIG, {&xcmd_t_action, &c_mon_dis_act}};
constexpr xcmd_node c_mon_pairs[] = {{&xcmd_t_kwf, &c_mon_en}, {&xcmd_t_kwf, &c_mon_dis}, {&xcmd_t_kwf, &c_mon_des}};
constexpr xcmd_alt_desc c_mon_alt{c_mon_pairs, 3};
constexpr xcmd_kwf_desc c_mon{"monitor", "Configure port mirroring", XCMD_F_CONFIG, {&xcmd_t_alt, &c_mon_alt}};

// network
#define C_NET_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_network, xcgen_configure_network, nullptr};
C_NET_ACT(c_net_vlan_act, 32)
C_NET_ACT(c_net_parms_act, 117)
C_NET_ACT(c_net_proto_act, 146)
C_NET_ACT(c_net_relay_mode_act, 60)
C_NET_ACT(c_net_relay_server_act, 156)
C_NET_ACT(c_net_relay_vlan_act, 40)
C_NET_ACT(c_net_name_act, 68)
C_NET_ACT(c_net_locate_act, 153)
C_NET_ACT(c_net_contact_act, 159)
C_NET_ACT(c_net_timeout_act, 77)
#undef C_NET_ACT
constexpr xcmd_num_desc c_net_vlan{0, "<1-4094>", "Enter management VLAN ID", 1, 4094, 0, 10,
                                   {&xcmd_t_action, &c_net_vlan_act}};
constexpr xcmd_kwf_desc c_net_vlankw{"mgmt-vlan", "Change management VLAN", XCMD_F_CONFIG, {&xcmd_t_num, &c_net_vlan}};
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
constexpr xcmd_choice_desc c_net_proto_choice{4, c_net_proto_ch, 2, {&xcmd_t_action, &c_net_proto_act}};
constexpr xcmd_kwf_desc c_net_proto{"protocol", "Configure switch DHCP client", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &c_net_proto_choice}};
constexpr xcmd_entry_desc c_net_relay_en{"enable", "Enable switch DHCP relay", 2};
constexpr xcmd_entry_desc c_net_relay_dis{"disable", "Disable switch DHCP relay", 3};
constexpr xcmd_node c_net_relay_mode_ch[] = {{&xcmd_t_entry, &c_net_relay_en}, {&xcmd_t_entry, &c_net_relay_dis}};
constexpr xcmd_choice_desc c_net_relay_mode_choice{5, c_net_relay_mode_ch, 2, {&xcmd_t_action, &c_net_relay_mode_act}};
constexpr xcmd_kwf_desc c_net_relay_mode{"mode", "Configure DHCP relay mode", XCMD_F_CONFIG,
                                         {&xcmd_t_choice, &c_net_relay_mode_choice}};
constexpr xcmd_typed_desc c_net_relay_ip{1, "A.B.C.D", "Enter IP address of the dhcp-relay server", &xc_conv_ipstr, 0,
                                         {&xcmd_t_action, &c_net_relay_server_act}};
constexpr xcmd_kwf_desc c_net_relay_server{"server", "Configure dhcp-relay server ip-address", XCMD_F_CONFIG,
                                           {&xcmd_t_typed, &c_net_relay_ip}};
constexpr xcmd_entry_desc c_net_relay_add{"add", "Enter a vlan which will be enbale dhcp-relay option82", 4};
constexpr xcmd_entry_desc c_net_relay_rm{"remove", "Enter a vlan which will be disable dhcp-relay option82", 5};
constexpr xcmd_node c_net_relay_vlan_ch[] = {{&xcmd_t_entry, &c_net_relay_add}, {&xcmd_t_entry, &c_net_relay_rm}};
constexpr xcmd_choice_desc c_net_relay_vlan_choice{4, c_net_relay_vlan_ch, 2, {&xcmd_t_action, &c_net_relay_vlan_act}};
constexpr xcmd_num_desc c_net_relay_vid{6, "<1-4094>", "Enter a VLAN ID,except management VLAN", 1, 4094, 0, 10,
                                        {&xcmd_t_choice, &c_net_relay_vlan_choice}};
constexpr xcmd_kwf_desc c_net_relay_vlan{"vlan", "Configure dhcp-relay option-82 vlan infomation", XCMD_F_CONFIG,
                                         {&xcmd_t_num, &c_net_relay_vid}};
constexpr xcmd_node c_net_relay_pairs[] = {{&xcmd_t_kwf, &c_net_relay_mode}, {&xcmd_t_kwf, &c_net_relay_server},
                                           {&xcmd_t_kwf, &c_net_relay_vlan}};
constexpr xcmd_alt_desc c_net_relay_alt{c_net_relay_pairs, 3};
constexpr xcmd_kwf_desc c_net_relay{"dhcp-relay", "Configure switch DHCP relay functions", XCMD_F_CONFIG,
                                    {&xcmd_t_alt, &c_net_relay_alt}};
constexpr xcmd_word_desc c_net_name{7, "WORD", "Enter system name. Max number of characters is 128", 1, 128, 0,
                                    {&xcmd_t_action, &c_net_name_act}};
constexpr xcmd_word_desc c_net_locate{8, "WORD", "Enter system location. Max number of characters is 128", 1, 128, 0,
                                      {&xcmd_t_action, &c_net_locate_act}};
constexpr xcmd_word_desc c_net_contact{9, "WORD", "Enter system contact information. Max number of characters is 128",
                                       1, 128, 0, {&xcmd_t_action, &c_net_contact_act}};
constexpr xcmd_kwf_desc c_net_namekw{"sysname", "Configure system name", XCMD_F_CONFIG, {&xcmd_t_word, &c_net_name}};
constexpr xcmd_kwf_desc c_net_locatekw{"syslocate", "Configure system location", XCMD_F_CONFIG,
                                       {&xcmd_t_word, &c_net_locate}};
constexpr xcmd_kwf_desc c_net_contactkw{"syscontact", "Configure system contact information.", XCMD_F_CONFIG,
                                        {&xcmd_t_word, &c_net_contact}};
constexpr xcmd_node c_net_sys_pairs[] = {{&xcmd_t_kwf, &c_net_namekw}, {&xcmd_t_kwf, &c_net_locatekw},
                                         {&xcmd_t_kwf, &c_net_contactkw}};
constexpr xcmd_alt_desc c_net_sys_alt{c_net_sys_pairs, 3};
constexpr xcmd_kwf_desc c_net_sys{"sysinfo", "Configure system infomation", XCMD_F_CONFIG,
                                  {&xcmd_t_alt, &c_net_sys_alt}};
constexpr xcmd_num_desc c_net_timeout{10, "<0-65535>", "Enter time out value in seconds, '0' means disable", 0, 65535,
                                      0, 10, {&xcmd_t_action, &c_net_timeout_act}};
constexpr xcmd_kwf_desc c_net_timeoutkw{"admin-timeout", "Configure web/console admin time out interval",
                                        XCMD_F_CONFIG, {&xcmd_t_num, &c_net_timeout}};
constexpr xcmd_node c_net_pairs[] = {{&xcmd_t_kwf, &c_net_vlankw}, {&xcmd_t_kwf, &c_net_parms},
                                     {&xcmd_t_kwf, &c_net_proto},  {&xcmd_t_kwf, &c_net_relay},
                                     {&xcmd_t_kwf, &c_net_sys},    {&xcmd_t_kwf, &c_net_timeoutkw}};
constexpr xcmd_alt_desc c_net_alt{c_net_pairs, 6};
constexpr xcmd_kwf_desc c_net{"network", "Configuration for inband connectivity", XCMD_F_CONFIG,
                              {&xcmd_t_alt, &c_net_alt}};
// ssh enable|disable|changekey, https enable|disable, user password
constexpr xcmd_action_desc c_ssh_enable_act{42, XCMD_F_CONFIG, xchandler_configure_ssh, xcgen_configure_ssh, nullptr};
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
constexpr xcmd_alt_desc c_ssh_alt{c_ssh_words, int(sizeof c_ssh_words / sizeof c_ssh_words[0])};
constexpr xcmd_kwf_desc c_ssh{"ssh", "Configure SSH", XCMD_F_CONFIG, {&xcmd_t_alt, &c_ssh_alt}};

constexpr xcmd_action_desc c_https_enable_act{111, XCMD_F_CONFIG, xchandler_configure_https, xcgen_configure_https,
                                              nullptr};
constexpr xcmd_action_desc c_https_disable_act{43, XCMD_F_CONFIG, xchandler_configure_https, xcgen_configure_https,
                                               nullptr};
constexpr xcmd_kwf_desc c_https_enable{"enable", "Enable HTTPS", XCMD_F_CONFIG, {&xcmd_t_action, &c_https_enable_act}};
constexpr xcmd_kwf_desc c_https_disable{"disable", "Disable HTTPS", XCMD_F_CONFIG,
                                        {&xcmd_t_action, &c_https_disable_act}};
constexpr xcmd_node c_https_words[] = {
    {&xcmd_t_kwf, &c_https_enable},
    {&xcmd_t_kwf, &c_https_disable},
};
constexpr xcmd_alt_desc c_https_alt{c_https_words, int(sizeof c_https_words / sizeof c_https_words[0])};
constexpr xcmd_kwf_desc c_https{"https", "Configure SSL", XCMD_F_CONFIG, {&xcmd_t_alt, &c_https_alt}};

constexpr xcmd_action_desc c_user_password_act{126, XCMD_F_CONFIG, xchandler_configure_user, xcgen_configure_user,
                                               nullptr};
constexpr xcmd_kwf_desc c_user_password{"password", "Change user password", XCMD_F_CONFIG,
                                        {&xcmd_t_action, &c_user_password_act}};
constexpr xcmd_kwf_desc c_user{"user", "Change user password", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_user_password}};

// rmon: events, alarms and their deletion.
#define C_RMON_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_rmon, xcgen_configure_rmon, nullptr};
C_RMON_ACT(c_rmon_event_act, 3)
C_RMON_ACT(c_rmon_alarm_act, 101)
C_RMON_ACT(c_rmon_del_event_act, 63)
C_RMON_ACT(c_rmon_del_alarm_act, 35)
#undef C_RMON_ACT
constexpr xcmd_word_desc c_rmon_owner{4, "WORD", "The entry creator", 1, 20, 0, {&xcmd_t_action, &c_rmon_event_act}};
constexpr xcmd_kwf_desc c_rmon_ownerkw{"owner", "The entry creator", XCMD_F_CONFIG, {&xcmd_t_word, &c_rmon_owner}};
constexpr xcmd_word_desc c_rmon_community{3, "WORD", "Community of SNMP trap", 1, 20, 0,
                                          {&xcmd_t_kwf, &c_rmon_ownerkw}};
constexpr xcmd_kwf_desc c_rmon_communitykw{"community", "Community of SNMP trap", XCMD_F_CONFIG,
                                           {&xcmd_t_word, &c_rmon_community}};
constexpr xcmd_num_desc c_rmon_type{2, "<1-4>", "1:None, 2:Log, 3:SNMP-Trap, 4:Log and Trap", 1, 4, 0, 10,
                                    {&xcmd_t_kwf, &c_rmon_communitykw}};
constexpr xcmd_kwf_desc c_rmon_typekw{"event_type", "Type of the event", XCMD_F_CONFIG, {&xcmd_t_num, &c_rmon_type}};
constexpr xcmd_word_desc c_rmon_desc{1, "WORD", "Description of the event", 1, 50, 0, {&xcmd_t_kwf, &c_rmon_typekw}};
constexpr xcmd_kwf_desc c_rmon_desckw{"desc", "Description of the event", XCMD_F_CONFIG, {&xcmd_t_word, &c_rmon_desc}};
constexpr xcmd_num_desc c_rmon_event_idx{0, "<1-65535>", "The event index", 1, 65535, 0, 10,
                                         {&xcmd_t_kwf, &c_rmon_desckw}};
constexpr xcmd_kwf_desc c_rmon_event_idxkw{"index", "The event index", XCMD_F_CONFIG,
                                           {&xcmd_t_num, &c_rmon_event_idx}};
constexpr xcmd_kwf_desc c_rmon_event{"event", "RMON event creation", XCMD_F_CONFIG,
                                     {&xcmd_t_kwf, &c_rmon_event_idxkw}};

constexpr xcmd_word_desc c_rmon_al_owner{4, "WORD", "The entry creator", 1, 20, 0, {&xcmd_t_action, &c_rmon_alarm_act}};
constexpr xcmd_kwf_desc c_rmon_al_ownerkw{"owner", "The entry creator", XCMD_F_CONFIG,
                                          {&xcmd_t_word, &c_rmon_al_owner}};
constexpr xcmd_num_desc c_rmon_feindex{13, "<0-65535>", "The index of the event, 0 means none", 0, 65535, 0, 10,
                                       {&xcmd_t_kwf, &c_rmon_al_ownerkw}};
constexpr xcmd_kwf_desc c_rmon_feindexkw{"feindex", "Falling Event Index", XCMD_F_CONFIG,
                                         {&xcmd_t_num, &c_rmon_feindex}};
constexpr xcmd_num_desc c_rmon_reindex{12, "<0-65535>", "The index of the event, 0 means none", 0, 65535, 0, 10,
                                       {&xcmd_t_kwf, &c_rmon_feindexkw}};
constexpr xcmd_kwf_desc c_rmon_reindexkw{"reindex", "Rising Event Index", XCMD_F_CONFIG,
                                         {&xcmd_t_num, &c_rmon_reindex}};
constexpr xcmd_num_desc c_rmon_fthr{11, "<0-65535>", "Falling threshold", 0, 65535, 0, 10,
                                    {&xcmd_t_kwf, &c_rmon_reindexkw}};
constexpr xcmd_kwf_desc c_rmon_fthrkw{"fthreshold", "Specify a falling threshold", XCMD_F_CONFIG,
                                      {&xcmd_t_num, &c_rmon_fthr}};
constexpr xcmd_num_desc c_rmon_rthr{10, "<0-65535>", "Rising threshold", 0, 65535, 0, 10,
                                    {&xcmd_t_kwf, &c_rmon_fthrkw}};
constexpr xcmd_kwf_desc c_rmon_rthrkw{"rthreshold", "Specify a rising threshold", XCMD_F_CONFIG,
                                      {&xcmd_t_num, &c_rmon_rthr}};
constexpr xcmd_entry_desc c_rmon_start_rising{"rising", "Rising alarm", 19};
constexpr xcmd_entry_desc c_rmon_start_falling{"falling", "Falling alarm", 20};
constexpr xcmd_entry_desc c_rmon_start_all{"all", "Rising or falling alarm", 21};
constexpr xcmd_node c_rmon_start_ch[] = {{&xcmd_t_entry, &c_rmon_start_rising}, {&xcmd_t_entry, &c_rmon_start_falling},
                                         {&xcmd_t_entry, &c_rmon_start_all}};
constexpr xcmd_choice_desc c_rmon_start{9, c_rmon_start_ch, 3, {&xcmd_t_kwf, &c_rmon_rthrkw}};
constexpr xcmd_kwf_desc c_rmon_startkw{"start_type", "Start of the alarm", XCMD_F_CONFIG,
                                       {&xcmd_t_choice, &c_rmon_start}};
constexpr xcmd_entry_desc c_rmon_sample_abs{"absolute", "Absolute value", 17};
constexpr xcmd_entry_desc c_rmon_sample_delta{"delta", "Delta value", 18};
constexpr xcmd_node c_rmon_sample_ch[] = {{&xcmd_t_entry, &c_rmon_sample_abs}, {&xcmd_t_entry, &c_rmon_sample_delta}};
constexpr xcmd_choice_desc c_rmon_sample{8, c_rmon_sample_ch, 2, {&xcmd_t_kwf, &c_rmon_startkw}};
constexpr xcmd_kwf_desc c_rmon_samplekw{"sample_type", "The method of sampling", XCMD_F_CONFIG,
                                        {&xcmd_t_choice, &c_rmon_sample}};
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
constexpr xcmd_choice_desc c_rmon_counter{7, c_rmon_counter_ch, 17, {&xcmd_t_kwf, &c_rmon_samplekw}};
constexpr xcmd_kwf_desc c_rmon_counterkw{"counter", "Etherstatistics counter", XCMD_F_CONFIG,
                                         {&xcmd_t_choice, &c_rmon_counter}};
constexpr xcmd_word_desc c_rmon_port{6, "WORD", "1-24,g1-g2", 1, 2, 0, {&xcmd_t_kwf, &c_rmon_counterkw}};
constexpr xcmd_kwf_desc c_rmon_portkw{"interface", "The port number", XCMD_F_CONFIG, {&xcmd_t_word, &c_rmon_port}};
constexpr xcmd_num_desc c_rmon_interval{5, "<0-3600>", "Interval of sampling", 0, 3600, 0, 10,
                                        {&xcmd_t_kwf, &c_rmon_portkw}};
constexpr xcmd_kwf_desc c_rmon_intervalkw{"interval", "Interval of sampling", XCMD_F_CONFIG,
                                          {&xcmd_t_num, &c_rmon_interval}};
constexpr xcmd_num_desc c_rmon_alarm_idx{0, "<1-65535>", "The alarm index", 1, 65535, 0, 10,
                                         {&xcmd_t_kwf, &c_rmon_intervalkw}};
constexpr xcmd_kwf_desc c_rmon_alarm_idxkw{"index", "The alarm index", XCMD_F_CONFIG,
                                           {&xcmd_t_num, &c_rmon_alarm_idx}};
constexpr xcmd_kwf_desc c_rmon_alarm{"alarm", "RMON alarm creation", XCMD_F_CONFIG,
                                     {&xcmd_t_kwf, &c_rmon_alarm_idxkw}};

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
constexpr xcmd_alt_desc c_rmon_del_alt{c_rmon_del_pairs, 2};
constexpr xcmd_kwf_desc c_rmon_del{"del", "RMON delete command", XCMD_F_CONFIG, {&xcmd_t_alt, &c_rmon_del_alt}};
constexpr xcmd_node c_rmon_pairs[] = {{&xcmd_t_kwf, &c_rmon_event}, {&xcmd_t_kwf, &c_rmon_alarm},
                                      {&xcmd_t_kwf, &c_rmon_del}};
constexpr xcmd_alt_desc c_rmon_alt{c_rmon_pairs, 3};
constexpr xcmd_kwf_desc c_rmon{"rmon", "Configure Remote Monitoring", XCMD_F_CONFIG, {&xcmd_t_alt, &c_rmon_alt}};

// vlan
#define C_VLAN_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_vlan, xcgen_configure_vlan, nullptr};
C_VLAN_ACT(c_vlan_add_act, 140)
C_VLAN_ACT(c_vlan_range_act, 121)
C_VLAN_ACT(c_vlan_del_act, 47)
C_VLAN_ACT(c_vlan_ingress_act, 100)
C_VLAN_ACT(c_vlan_all_cfg_act, 152)
C_VLAN_ACT(c_vlan_all_prot_act, 108)
C_VLAN_ACT(c_vlan_all_pvid_act, 106)
C_VLAN_ACT(c_vlan_ports_cfg_act, 90)
C_VLAN_ACT(c_vlan_ports_prot_act, 0)
C_VLAN_ACT(c_vlan_ports_pvid_act, 112)
C_VLAN_ACT(c_vlan_lag1_act, 5)
C_VLAN_ACT(c_vlan_lag2_act, 147)
C_VLAN_ACT(c_vlan_lag3_act, 16)
#undef C_VLAN_ACT
constexpr xcmd_num_desc c_vlan_add_vid{0, "<2-4094>", "Enter a VLAN ID", 2, 4094, 0, 10, {&xcmd_t_action, &c_vlan_add_act}};
constexpr xcmd_kwf_desc c_vlan_number{"number", "Enter a VLAN ID", XCMD_F_CONFIG, {&xcmd_t_num, &c_vlan_add_vid}};
constexpr xcmd_num_desc c_vlan_range_last{2, "<2-4094>", "Enter eng vlan id of this range", 2, 4094, 0, 10,
                                          {&xcmd_t_action, &c_vlan_range_act}};
constexpr xcmd_kwf_desc c_vlan_to{"to", "Enter eng vlan id of this range", XCMD_F_CONFIG,
                                  {&xcmd_t_num, &c_vlan_range_last}};
constexpr xcmd_num_desc c_vlan_range_first{1, "<2-4094>", "Enter first vlan id of this range", 2, 4094, 0, 10,
                                           {&xcmd_t_kwf, &c_vlan_to}};
constexpr xcmd_kwf_desc c_vlan_from{"from", "Enter first vlan id of this range", XCMD_F_CONFIG,
                                    {&xcmd_t_num, &c_vlan_range_first}};
constexpr xcmd_kwf_desc c_vlan_range{"range", "Enter a range of VLAN ID", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_vlan_from}};
constexpr xcmd_node c_vlan_add_pairs[] = {{&xcmd_t_kwf, &c_vlan_number}, {&xcmd_t_kwf, &c_vlan_range}};
constexpr xcmd_alt_desc c_vlan_add_alt{c_vlan_add_pairs, 2};
constexpr xcmd_kwf_desc c_vlan_add{"add", "Create a new VLAN ", XCMD_F_CONFIG, {&xcmd_t_alt, &c_vlan_add_alt}};
constexpr xcmd_num_desc c_vlan_del_vid{3, "<2-4094>", "Enter a VLAN ID", 2, 4094, 0, 10, {&xcmd_t_action, &c_vlan_del_act}};
constexpr xcmd_kwf_desc c_vlan_del{"delete", "Remove a existed VLAN ", XCMD_F_CONFIG, {&xcmd_t_num, &c_vlan_del_vid}};
constexpr xcmd_entry_desc c_vlan_ing_fwd{"forward", "Forward frame but don't learn SA into ARL table", 0};
constexpr xcmd_entry_desc c_vlan_ing_drop{"drop", "drop frames violation vid", 1};
constexpr xcmd_entry_desc c_vlan_ing_bypass{"bypass", "Forward frame and learn SA into ARL table", 2};
constexpr xcmd_node c_vlan_ing_ch[] = {{&xcmd_t_entry, &c_vlan_ing_fwd}, {&xcmd_t_entry, &c_vlan_ing_drop},
                                       {&xcmd_t_entry, &c_vlan_ing_bypass}};
constexpr xcmd_choice_desc c_vlan_ing_choice{4, c_vlan_ing_ch, 3, {&xcmd_t_action, &c_vlan_ingress_act}};
constexpr xcmd_kwf_desc c_vlan_ingress{"ingress", "Performs ingress VLAN source port membership check", XCMD_F_CONFIG,
                                       {&xcmd_t_choice, &c_vlan_ing_choice}};
// port all ...
constexpr xcmd_entry_desc c_vlan_all_ex{"exclude", "Remove the ports from the VLAN", 3};
constexpr xcmd_entry_desc c_vlan_all_un{"untagged", "Make the ports untagged members", 4};
constexpr xcmd_entry_desc c_vlan_all_tg{"tagged", "Make the ports tagged members", 5};
constexpr xcmd_node c_vlan_all_cfg_ch[] = {{&xcmd_t_entry, &c_vlan_all_ex}, {&xcmd_t_entry, &c_vlan_all_un},
                                           {&xcmd_t_entry, &c_vlan_all_tg}};
constexpr xcmd_choice_desc c_vlan_all_cfg_choice{6, c_vlan_all_cfg_ch, 3, {&xcmd_t_action, &c_vlan_all_cfg_act}};
constexpr xcmd_num_desc c_vlan_all_cfg_vid{5, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                           {&xcmd_t_choice, &c_vlan_all_cfg_choice}};
constexpr xcmd_kwf_desc c_vlan_all_cfg{"port-configure", "Configure ports in a specific VLAN", XCMD_F_CONFIG,
                                       {&xcmd_t_num, &c_vlan_all_cfg_vid}};
constexpr xcmd_entry_desc c_vlan_all_prot_en{"enable", "Enable protected ports", 6};
constexpr xcmd_entry_desc c_vlan_all_prot_dis{"disable", "Disable protected ports", 7};
constexpr xcmd_node c_vlan_all_prot_ch[] = {{&xcmd_t_entry, &c_vlan_all_prot_en}, {&xcmd_t_entry, &c_vlan_all_prot_dis}};
constexpr xcmd_choice_desc c_vlan_all_prot_choice{7, c_vlan_all_prot_ch, 2, {&xcmd_t_action, &c_vlan_all_prot_act}};
constexpr xcmd_kwf_desc c_vlan_all_prot{"protected", "Configure protected ports ", XCMD_F_CONFIG,
                                        {&xcmd_t_choice, &c_vlan_all_prot_choice}};
constexpr xcmd_num_desc c_vlan_all_pvid_vid{8, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                            {&xcmd_t_action, &c_vlan_all_pvid_act}};
constexpr xcmd_kwf_desc c_vlan_all_pvid{"pvid", "Configure port pvid", XCMD_F_CONFIG, {&xcmd_t_num, &c_vlan_all_pvid_vid}};
constexpr xcmd_node c_vlan_all_pairs[] = {{&xcmd_t_kwf, &c_vlan_all_cfg}, {&xcmd_t_kwf, &c_vlan_all_prot},
                                          {&xcmd_t_kwf, &c_vlan_all_pvid}};
constexpr xcmd_alt_desc c_vlan_all_alt{c_vlan_all_pairs, 3};
constexpr xcmd_kwf_desc c_vlan_all{"all", "Configure all ports", XCMD_F_CONFIG, {&xcmd_t_alt, &c_vlan_all_alt}};
// port ports ...
constexpr xcmd_typed_desc c_vlan_ports_cfg_list{10, "LINE", "Enter ports list(1,3-5,7,9-11)", &xc_conv_uportlist, 1,
                                                {&xcmd_t_action, &c_vlan_ports_cfg_act}};
constexpr xcmd_entry_desc c_vlan_ports_ex{"exclude", "Remove the ports from the VLAN", 8};
constexpr xcmd_entry_desc c_vlan_ports_un{"untagged", "Make the ports untagged members", 9};
constexpr xcmd_entry_desc c_vlan_ports_tg{"tagged", "Make the ports tagged members", 10};
constexpr xcmd_node c_vlan_ports_cfg_ch[] = {{&xcmd_t_entry, &c_vlan_ports_ex}, {&xcmd_t_entry, &c_vlan_ports_un},
                                             {&xcmd_t_entry, &c_vlan_ports_tg}};
constexpr xcmd_choice_desc c_vlan_ports_cfg_choice{9, c_vlan_ports_cfg_ch, 3, {&xcmd_t_typed, &c_vlan_ports_cfg_list}};
constexpr xcmd_num_desc c_vlan_ports_cfg_vid{5, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                             {&xcmd_t_choice, &c_vlan_ports_cfg_choice}};
constexpr xcmd_kwf_desc c_vlan_ports_cfg{"port-configure", "Configure ports in a specific VLAN", XCMD_F_CONFIG,
                                         {&xcmd_t_num, &c_vlan_ports_cfg_vid}};
constexpr xcmd_typed_desc c_vlan_ports_prot_list{10, "LINE", "Enter ports list(1,3-5,7,9-11)", &xc_conv_uportlist, 1,
                                                 {&xcmd_t_action, &c_vlan_ports_prot_act}};
constexpr xcmd_entry_desc c_vlan_ports_prot_en{"enable", "Enable protected ports", 11};
constexpr xcmd_entry_desc c_vlan_ports_prot_dis{"disable", "Disable protected ports", 12};
constexpr xcmd_node c_vlan_ports_prot_ch[] = {{&xcmd_t_entry, &c_vlan_ports_prot_en},
                                              {&xcmd_t_entry, &c_vlan_ports_prot_dis}};
constexpr xcmd_choice_desc c_vlan_ports_prot_choice{11, c_vlan_ports_prot_ch, 2, {&xcmd_t_typed, &c_vlan_ports_prot_list}};
constexpr xcmd_kwf_desc c_vlan_ports_prot{"protected", "Configure protected ports ", XCMD_F_CONFIG,
                                          {&xcmd_t_choice, &c_vlan_ports_prot_choice}};
constexpr xcmd_typed_desc c_vlan_ports_pvid_list{10, "LINE", "Enter ports list(1,3-5,7,9-11)", &xc_conv_uportlist, 1,
                                                 {&xcmd_t_action, &c_vlan_ports_pvid_act}};
constexpr xcmd_num_desc c_vlan_ports_pvid_vid{8, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                              {&xcmd_t_typed, &c_vlan_ports_pvid_list}};
constexpr xcmd_kwf_desc c_vlan_ports_pvid{"pvid", "Configure port vid", XCMD_F_CONFIG,
                                          {&xcmd_t_num, &c_vlan_ports_pvid_vid}};
constexpr xcmd_node c_vlan_ports_pairs[] = {{&xcmd_t_kwf, &c_vlan_ports_cfg}, {&xcmd_t_kwf, &c_vlan_ports_prot},
                                            {&xcmd_t_kwf, &c_vlan_ports_pvid}};
constexpr xcmd_alt_desc c_vlan_ports_alt{c_vlan_ports_pairs, 3};
constexpr xcmd_kwf_desc c_vlan_ports{"ports", "Configure multiple ports", XCMD_F_CONFIG, {&xcmd_t_alt, &c_vlan_ports_alt}};
constexpr xcmd_node c_vlan_port_pairs[] = {{&xcmd_t_kwf, &c_vlan_all}, {&xcmd_t_kwf, &c_vlan_ports}};
constexpr xcmd_alt_desc c_vlan_port_alt{c_vlan_port_pairs, 2};
constexpr xcmd_kwf_desc c_vlan_port{"port", "Configure 802.1Q port parameters for VLANs ", XCMD_F_CONFIG,
                                    {&xcmd_t_alt, &c_vlan_port_alt}};
// lag vlan <vid> exclude|untagged|tagged lags lag1|lag2|lag3
constexpr xcmd_kwf_desc c_vlan_lag1{"lag1", "Configure lag1 to a special VLAN", XCMD_F_CONFIG,
                                    {&xcmd_t_action, &c_vlan_lag1_act}};
constexpr xcmd_kwf_desc c_vlan_lag2{"lag2", "Configure lag2 to a special VLAN", XCMD_F_CONFIG,
                                    {&xcmd_t_action, &c_vlan_lag2_act}};
constexpr xcmd_kwf_desc c_vlan_lag3{"lag3", "Configure lag3 to a special VLAN", XCMD_F_CONFIG,
                                    {&xcmd_t_action, &c_vlan_lag3_act}};
constexpr xcmd_node c_vlan_lags_pairs[] = {{&xcmd_t_kwf, &c_vlan_lag1}, {&xcmd_t_kwf, &c_vlan_lag2},
                                           {&xcmd_t_kwf, &c_vlan_lag3}};
constexpr xcmd_alt_desc c_vlan_lags_alt{c_vlan_lags_pairs, 3};
constexpr xcmd_kwf_desc c_vlan_lags{"lags", "Select a LAG ID", XCMD_F_CONFIG, {&xcmd_t_alt, &c_vlan_lags_alt}};
constexpr xcmd_entry_desc c_vlan_lag_ex{"exclude", "Remove the LAG from the VLAN", 13};
constexpr xcmd_entry_desc c_vlan_lag_un{"untagged", "Make the LAG an untagged member", 14};
constexpr xcmd_entry_desc c_vlan_lag_tg{"tagged", "Make the LAG a tagged member", 15};
constexpr xcmd_node c_vlan_lag_ch[] = {{&xcmd_t_entry, &c_vlan_lag_ex}, {&xcmd_t_entry, &c_vlan_lag_un},
                                       {&xcmd_t_entry, &c_vlan_lag_tg}};
constexpr xcmd_choice_desc c_vlan_lag_choice{12, c_vlan_lag_ch, 3, {&xcmd_t_kwf, &c_vlan_lags}};
constexpr xcmd_num_desc c_vlan_lag_vid{0, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                       {&xcmd_t_choice, &c_vlan_lag_choice}};
constexpr xcmd_kwf_desc c_vlan_lag_vlan{"vlan", "Enter a VLAN ID", XCMD_F_CONFIG, {&xcmd_t_num, &c_vlan_lag_vid}};
constexpr xcmd_kwf_desc c_vlan_lag{"lag", "Configure lag to a special VLAN", XCMD_F_CONFIG,
                                   {&xcmd_t_kwf, &c_vlan_lag_vlan}};
constexpr xcmd_node c_vlan_pairs[] = {{&xcmd_t_kwf, &c_vlan_add}, {&xcmd_t_kwf, &c_vlan_del},
                                      {&xcmd_t_kwf, &c_vlan_ingress}, {&xcmd_t_kwf, &c_vlan_port},
                                      {&xcmd_t_kwf, &c_vlan_lag}};
constexpr xcmd_alt_desc c_vlan_alt{c_vlan_pairs, 5};
constexpr xcmd_kwf_desc c_vlan{"vlan", "Configure VLAN", XCMD_F_CONFIG, {&xcmd_t_alt, &c_vlan_alt}};

constexpr xcmd_node c_top[] = {
    {&xcmd_t_kwf, &c_exit},
    {&xcmd_t_kwf, &c_vlan},
    {&xcmd_t_kwf, &c_bridge},
    {&xcmd_t_kwf, &c_log},
    {&xcmd_t_kwf, &c_acl},
    {&xcmd_t_kwf, &c_mon},
    {&xcmd_t_kwf, &c_net},
    {&xcmd_t_kwf, &c_rmon},
    {&xcmd_t_kwf, &c_https},
    {&xcmd_t_kwf, &c_ssh},
    {&xcmd_t_kwf, &c_user},
    {&xcmd_t_kwf, &c_interface},
};
constexpr xcmd_alt_desc c_root{c_top, int(sizeof c_top / sizeof c_top[0])};

// ---------------------------------------------------------------- interface

constexpr xcmd_action_desc i_exit_act{7, XCMD_F_CONFIG, xchandler_interface_exit, xcgen_nothing, nullptr};
constexpr xcmd_action_desc i_interface_act{8, XCMD_F_CONFIG, xchandler_interface_interface, xcgen_nothing, nullptr};
constexpr xcmd_word_desc i_interface_port{0, "<1-24,g1-g2>", "Enter another port ID to configure", 1, 2, 0,
                                          {&xcmd_t_action, &i_interface_act}};

constexpr xcmd_kwf_desc i_exit{"exit", "Exit current shell", XCMD_F_CONFIG, {&xcmd_t_action, &i_exit_act}};
constexpr xcmd_kwf_desc i_interface{"interface", "Change to another interface", XCMD_F_CONFIG,
                                    {&xcmd_t_word, &i_interface_port}};

// rmon-counter {enable|disable}
constexpr xcmd_action_desc i_rmoncounter_act{44, XCMD_F_CONFIG, xchandler_interface_rmoncounter,
                                             xcgen_interface_rmoncounter, nullptr};
constexpr xcmd_entry_desc i_rmoncounter_en{"enable", "Enable RMON counter on the port", 0};
constexpr xcmd_entry_desc i_rmoncounter_dis{"disable", "Disable RMON counter on the port", 1};
constexpr xcmd_node i_rmoncounter_ch[] = {{&xcmd_t_entry, &i_rmoncounter_en}, {&xcmd_t_entry, &i_rmoncounter_dis}};
constexpr xcmd_choice_desc i_rmoncounter_choice{0, i_rmoncounter_ch, 2, {&xcmd_t_action, &i_rmoncounter_act}};
constexpr xcmd_kwf_desc i_rmoncounter{"rmon-counter", "Configure RMON counter capability on a port", XCMD_F_CONFIG,
                                      {&xcmd_t_choice, &i_rmoncounter_choice}};

// vlan participation|protected|dropnq|pvid
#define I_VLAN_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_interface_vlan, xcgen_interface_vlan, nullptr};
I_VLAN_ACT(i_vlan_part_act, 46)
I_VLAN_ACT(i_vlan_prot_act, 40)
I_VLAN_ACT(i_vlan_dropnq_act, 20)
I_VLAN_ACT(i_vlan_pvid_act, 30)
#undef I_VLAN_ACT
constexpr xcmd_num_desc i_vlan_part_vid{1, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                        {&xcmd_t_action, &i_vlan_part_act}};
constexpr xcmd_entry_desc i_vlan_part_ex{"exclude", "Leave the VLAN", 0};
constexpr xcmd_entry_desc i_vlan_part_un{"untagged", "Join the VLAN untagged", 1};
constexpr xcmd_entry_desc i_vlan_part_tg{"tagged", "Join the VLAN tagged", 2};
constexpr xcmd_node i_vlan_part_ch[] = {{&xcmd_t_entry, &i_vlan_part_ex}, {&xcmd_t_entry, &i_vlan_part_un},
                                        {&xcmd_t_entry, &i_vlan_part_tg}};
constexpr xcmd_choice_desc i_vlan_part_choice{0, i_vlan_part_ch, 3, {&xcmd_t_num, &i_vlan_part_vid}};
constexpr xcmd_kwf_desc i_vlan_part{"participation", "Join or leave a VLAN", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &i_vlan_part_choice}};
constexpr xcmd_entry_desc i_vlan_prot_en{"enable", "Enable the protected property", 3};
constexpr xcmd_entry_desc i_vlan_prot_dis{"disable", "Disable the protected property", 4};
constexpr xcmd_node i_vlan_prot_ch[] = {{&xcmd_t_entry, &i_vlan_prot_en}, {&xcmd_t_entry, &i_vlan_prot_dis}};
constexpr xcmd_choice_desc i_vlan_prot_choice{2, i_vlan_prot_ch, 2, {&xcmd_t_action, &i_vlan_prot_act}};
constexpr xcmd_kwf_desc i_vlan_prot{"protected", "Configure port protected property", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &i_vlan_prot_choice}};
constexpr xcmd_entry_desc i_vlan_dropnq_en{"enable", "Drop untagged frames", 5};
constexpr xcmd_entry_desc i_vlan_dropnq_dis{"disable", "Accept untagged frames", 6};
constexpr xcmd_node i_vlan_dropnq_ch[] = {{&xcmd_t_entry, &i_vlan_dropnq_en}, {&xcmd_t_entry, &i_vlan_dropnq_dis}};
constexpr xcmd_choice_desc i_vlan_dropnq_choice{3, i_vlan_dropnq_ch, 2, {&xcmd_t_action, &i_vlan_dropnq_act}};
constexpr xcmd_kwf_desc i_vlan_dropnq{"dropnq", "Configure port drop no 8021q frame", XCMD_F_CONFIG,
                                      {&xcmd_t_choice, &i_vlan_dropnq_choice}};
constexpr xcmd_num_desc i_vlan_pvid_vid{4, "<1-4094>", "Enter a VLAN ID", 1, 4094, 0, 10,
                                        {&xcmd_t_action, &i_vlan_pvid_act}};
constexpr xcmd_kwf_desc i_vlan_pvid{"pvid", "Configure port PVID", XCMD_F_CONFIG, {&xcmd_t_num, &i_vlan_pvid_vid}};
constexpr xcmd_node i_vlan_pairs[] = {{&xcmd_t_kwf, &i_vlan_part}, {&xcmd_t_kwf, &i_vlan_prot},
                                      {&xcmd_t_kwf, &i_vlan_dropnq}, {&xcmd_t_kwf, &i_vlan_pvid}};
constexpr xcmd_alt_desc i_vlan_alt{i_vlan_pairs, 4};
constexpr xcmd_kwf_desc i_vlan{"vlan", "Configure VLAN properties on a port", XCMD_F_CONFIG, {&xcmd_t_alt, &i_vlan_alt}};

constexpr xcmd_node i_top[] = {
    {&xcmd_t_kwf, &i_exit},
    {&xcmd_t_kwf, &i_rmoncounter},
    {&xcmd_t_kwf, &i_vlan},
    {&xcmd_t_kwf, &i_interface},
};
constexpr xcmd_alt_desc i_root{i_top, int(sizeof i_top / sizeof i_top[0])};

}  // namespace

const xcmd_mode xcmd_mode_global{"global", {&xcmd_t_alt, &g_root}};
const xcmd_mode xcmd_mode_configure{"configure", {&xcmd_t_alt, &c_root}};
const xcmd_mode xcmd_mode_interface{"interface", {&xcmd_t_alt, &i_root}};

const xcmd_alt_desc* xcmd_global_top() { return &g_root; }
