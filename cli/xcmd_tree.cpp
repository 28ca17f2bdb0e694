// The command tree of the three modes. Each mode's root lists its top-level
// keywords in the product's order; a keyword joins its root when its
// commands are built. Paths that share a prefix share its nodes.
#include "cli/xc.h"
#include "cli/xcmd_tree.h"

#include "cli/xc.h"

#include <array>

namespace {

// The choice nodes of a table of entries (long keyword lists).
template <int N>
constexpr std::array<xcmd_node, N> xcmd_entry_nodes(const xcmd_entry_desc (&entries)[N]) {
    std::array<xcmd_node, N> nodes{};
    for (int i = 0; i < N; ++i) nodes[i] = {&xcmd_t_entry, &entries[i]};
    return nodes;
}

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
constexpr xcmd_node g_show_pairs[] = {
    {&xcmd_t_kwf, &g_show_sysinfo},  {&xcmd_t_kwf, &g_show_network},   {&xcmd_t_kwf, &g_show_switch},
    {&xcmd_t_kwf, &g_show_runcfg},   {&xcmd_t_kwf, &g_show_logging},   {&xcmd_t_kwf, &g_show_trapflags},
    {&xcmd_t_kwf, &g_show_snmp},     {&xcmd_t_kwf, &g_show_sntp},      {&xcmd_t_kwf, &g_show_tacplus},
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

// sntp: SNTP or hand-set local time, server, polling, zone, daylight saving.
#define C_SNTP_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_sntp, xcgen_configure_sntp, nullptr};
C_SNTP_ACT(c_sntp_daylight_act, 70)
C_SNTP_ACT(c_sntp_local_en_act, 109)
C_SNTP_ACT(c_sntp_local_date_act, 162)
C_SNTP_ACT(c_sntp_srv_en_act, 103)
C_SNTP_ACT(c_sntp_srv_ip_act, 105)
C_SNTP_ACT(c_sntp_srv_poll_act, 160)
C_SNTP_ACT(c_sntp_zone_act, 2)
#undef C_SNTP_ACT
constexpr xcmd_entry_desc c_sntp_dl_en{"enable", "Enable daylight saving", 0};
constexpr xcmd_entry_desc c_sntp_dl_dis{"disable", "Disable daylight saving", 1};
constexpr xcmd_node c_sntp_dl_ch[] = {{&xcmd_t_entry, &c_sntp_dl_en}, {&xcmd_t_entry, &c_sntp_dl_dis}};
constexpr xcmd_choice_desc c_sntp_dl_choice{0, c_sntp_dl_ch, 2, {&xcmd_t_action, &c_sntp_daylight_act}};
constexpr xcmd_kwf_desc c_sntp_daylight{"daylight", "Enable or disable the daylight saving configuration",
                                        XCMD_F_CONFIG, {&xcmd_t_choice, &c_sntp_dl_choice}};
constexpr xcmd_kwf_desc c_sntp_local_en{"enable", "Enable local time", XCMD_F_CONFIG,
                                        {&xcmd_t_action, &c_sntp_local_en_act}};
constexpr xcmd_num_desc c_sntp_sec{6, "<0-59>", "Etner second", 0, 59, 0, 10, {&xcmd_t_action, &c_sntp_local_date_act}};
constexpr xcmd_num_desc c_sntp_min{5, "<0-59>", "Enter minute", 0, 59, 0, 10, {&xcmd_t_num, &c_sntp_sec}};
constexpr xcmd_num_desc c_sntp_hour{4, "<0-23>", "Enter hour", 0, 23, 0, 10, {&xcmd_t_num, &c_sntp_min}};
constexpr xcmd_num_desc c_sntp_day{3, "<1-31>", "Enter date", 1, 31, 0, 10, {&xcmd_t_num, &c_sntp_hour}};
constexpr xcmd_num_desc c_sntp_month{2, "<1-12>", "Enter month", 1, 12, 0, 10, {&xcmd_t_num, &c_sntp_day}};
constexpr xcmd_num_desc c_sntp_year{1, "<2007-2037>", "Enter year", 2007, 2037, 0, 10, {&xcmd_t_num, &c_sntp_month}};
constexpr xcmd_kwf_desc c_sntp_local_date{"localtime_date", "Set local time", XCMD_F_CONFIG,
                                          {&xcmd_t_num, &c_sntp_year}};
constexpr xcmd_node c_sntp_local_pairs[] = {{&xcmd_t_kwf, &c_sntp_local_en}, {&xcmd_t_kwf, &c_sntp_local_date}};
constexpr xcmd_alt_desc c_sntp_local_alt{c_sntp_local_pairs, 2};
constexpr xcmd_kwf_desc c_sntp_local{"localtime", "Configure the local time", XCMD_F_CONFIG,
                                     {&xcmd_t_alt, &c_sntp_local_alt}};
constexpr xcmd_kwf_desc c_sntp_srv_en{"enable", "Enable sntp server", XCMD_F_CONFIG,
                                      {&xcmd_t_action, &c_sntp_srv_en_act}};
constexpr xcmd_typed_desc c_sntp_srv_ip{7, "A.B.C.D", "Enter SNTP server IP address", &xc_conv_ipstr, 0,
                                        {&xcmd_t_action, &c_sntp_srv_ip_act}};
constexpr xcmd_kwf_desc c_sntp_srv_ipkw{"ipaddr", "Set SNTP server IP address.", XCMD_F_CONFIG,
                                        {&xcmd_t_typed, &c_sntp_srv_ip}};
constexpr xcmd_entry_desc c_sntp_polls[] = {
    {"0", "10 minutes", 2}, {"1", "30 minutes", 3}, {"2", "1 hour", 4},          {"3", "2 hours", 5},
    {"4", "5 hours", 6},    {"5", "12 hours", 7},   {"6", "1 day (default)", 8}, {"7", "2 days", 9},
    {"8", "5 days", 10},    {"9", "1 week", 11},
};
constexpr int C_SNTP_POLLS = int(sizeof c_sntp_polls / sizeof c_sntp_polls[0]);
constexpr auto c_sntp_poll_ch = xcmd_entry_nodes<C_SNTP_POLLS>(c_sntp_polls);
constexpr xcmd_choice_desc c_sntp_poll_choice{8, c_sntp_poll_ch.data(), C_SNTP_POLLS,
                                              {&xcmd_t_action, &c_sntp_srv_poll_act}};
constexpr xcmd_kwf_desc c_sntp_srv_poll{"polling", "Set SNTP server polling time interval", XCMD_F_CONFIG,
                                        {&xcmd_t_choice, &c_sntp_poll_choice}};
constexpr xcmd_node c_sntp_srv_pairs[] = {{&xcmd_t_kwf, &c_sntp_srv_en}, {&xcmd_t_kwf, &c_sntp_srv_ipkw},
                                          {&xcmd_t_kwf, &c_sntp_srv_poll}};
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
constexpr int C_SNTP_ZONES = int(sizeof c_sntp_zones / sizeof c_sntp_zones[0]);
constexpr auto c_sntp_zone_ch = xcmd_entry_nodes<C_SNTP_ZONES>(c_sntp_zones);
constexpr xcmd_choice_desc c_sntp_zone_choice{9, c_sntp_zone_ch.data(), C_SNTP_ZONES, {&xcmd_t_action, &c_sntp_zone_act}};
constexpr xcmd_kwf_desc c_sntp_zone{"timezone", "Select a correct Timezone ", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &c_sntp_zone_choice}};
constexpr xcmd_node c_sntp_pairs[] = {{&xcmd_t_kwf, &c_sntp_daylight}, {&xcmd_t_kwf, &c_sntp_local},
                                      {&xcmd_t_kwf, &c_sntp_srv}, {&xcmd_t_kwf, &c_sntp_zone}};
constexpr xcmd_alt_desc c_sntp_alt{c_sntp_pairs, 4};
constexpr xcmd_kwf_desc c_sntp{"sntp", "Configure SNTP", XCMD_F_CONFIG, {&xcmd_t_alt, &c_sntp_alt}};

// tacplus: the login authentication mode and the TACACS+ servers.
#define C_TAC_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_CONFIG, xchandler_configure_tacplus, xcgen_configure_tacplus, nullptr};
C_TAC_ACT(c_tac_type_act, 86)
C_TAC_ACT(c_tac_add_act, 141)
C_TAC_ACT(c_tac_del_act, 25)
#undef C_TAC_ACT
constexpr xcmd_entry_desc c_tac_local{"local", "Only local authentication enabled", 0};
constexpr xcmd_entry_desc c_tac_only{"tacplus", "Only tacplus authentication enabled", 1};
constexpr xcmd_entry_desc c_tac_both{"localandtacplus", "Both enabled", 2};
constexpr xcmd_node c_tac_type_ch[] = {{&xcmd_t_entry, &c_tac_local}, {&xcmd_t_entry, &c_tac_only},
                                       {&xcmd_t_entry, &c_tac_both}};
constexpr xcmd_choice_desc c_tac_type_choice{0, c_tac_type_ch, 3, {&xcmd_t_action, &c_tac_type_act}};
constexpr xcmd_kwf_desc c_tac_type{"authen_type", "Select authentication type", XCMD_F_CONFIG,
                                   {&xcmd_t_choice, &c_tac_type_choice}};
constexpr xcmd_num_desc c_tac_timeout{5, "<1-120>", "Enter the timeout value (SEC) for REPLY, 15 recommended", 1, 120,
                                      0, 10, {&xcmd_t_action, &c_tac_add_act}};
constexpr xcmd_kwf_desc c_tac_timeoutkw{"timeout", "Tac_plus timeout", XCMD_F_CONFIG, {&xcmd_t_num, &c_tac_timeout}};
constexpr xcmd_num_desc c_tac_port{4, "<0-65535>", "Enter the authentication port, port 49 recommended", 0, 65535, 0,
                                   10, {&xcmd_t_kwf, &c_tac_timeoutkw}};
constexpr xcmd_kwf_desc c_tac_portkw{"port", "Tac_plus server port", XCMD_F_CONFIG, {&xcmd_t_num, &c_tac_port}};
constexpr xcmd_typed_desc c_tac_key{3, "WORD", "Enter the key string, or \"\" for an empty key", &xcmd_conv_secret, 0,
                                    {&xcmd_t_kwf, &c_tac_portkw}};
constexpr xcmd_kwf_desc c_tac_keykw{"key", "Tac_plus key string", XCMD_F_CONFIG, {&xcmd_t_typed, &c_tac_key}};
constexpr xcmd_num_desc c_tac_prio{2, "<0-65535>", "Enter the priority value", 0, 65535, 0, 10,
                                   {&xcmd_t_kwf, &c_tac_keykw}};
constexpr xcmd_kwf_desc c_tac_priokw{"priority", "Tac_plus server priority", XCMD_F_CONFIG,
                                     {&xcmd_t_num, &c_tac_prio}};
constexpr xcmd_typed_desc c_tac_add_ip{1, "A.B.C.D", "Enter IP address of the tacplus server", &xc_conv_ipstr, 0,
                                       {&xcmd_t_kwf, &c_tac_priokw}};
constexpr xcmd_kwf_desc c_tac_add_srv{"server", "Add a new Tac_plus server", XCMD_F_CONFIG,
                                      {&xcmd_t_typed, &c_tac_add_ip}};
constexpr xcmd_kwf_desc c_tac_add{"add", "Add a tacplus server", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_tac_add_srv}};
constexpr xcmd_typed_desc c_tac_del_ip{1, "A.B.C.D", "Enter IP address of the tacplus server", &xc_conv_ipstr, 0,
                                       {&xcmd_t_action, &c_tac_del_act}};
constexpr xcmd_kwf_desc c_tac_del_srv{"server", "Delete a Tac_plus server", XCMD_F_CONFIG,
                                      {&xcmd_t_typed, &c_tac_del_ip}};
constexpr xcmd_kwf_desc c_tac_del{"del", "Del a tacplus server", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_tac_del_srv}};
constexpr xcmd_node c_tac_pairs[] = {{&xcmd_t_kwf, &c_tac_type}, {&xcmd_t_kwf, &c_tac_add}, {&xcmd_t_kwf, &c_tac_del}};
constexpr xcmd_alt_desc c_tac_alt{c_tac_pairs, 3};
constexpr xcmd_kwf_desc c_tac{"tacplus", "Configure tacacs+", XCMD_F_CONFIG, {&xcmd_t_alt, &c_tac_alt}};

constexpr xcmd_node c_top[] = {
    {&xcmd_t_kwf, &c_exit},
    {&xcmd_t_kwf, &c_bridge},
    {&xcmd_t_kwf, &c_log},
    {&xcmd_t_kwf, &c_acl},
    {&xcmd_t_kwf, &c_mon},
    {&xcmd_t_kwf, &c_net},
    {&xcmd_t_kwf, &c_sntp},
    {&xcmd_t_kwf, &c_https},
    {&xcmd_t_kwf, &c_ssh},
    {&xcmd_t_kwf, &c_tac},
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

constexpr xcmd_node i_top[] = {
    {&xcmd_t_kwf, &i_exit},
    {&xcmd_t_kwf, &i_interface},
};
constexpr xcmd_alt_desc i_root{i_top, int(sizeof i_top / sizeof i_top[0])};

}  // namespace

const xcmd_mode xcmd_mode_global{"global", {&xcmd_t_alt, &g_root}};
const xcmd_mode xcmd_mode_configure{"configure", {&xcmd_t_alt, &c_root}};
const xcmd_mode xcmd_mode_interface{"interface", {&xcmd_t_alt, &i_root}};

const xcmd_alt_desc* xcmd_global_top() { return &g_root; }
