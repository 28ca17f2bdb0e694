// The command tree of the three modes. Each mode's root lists its top-level
// keywords in the product's order; a keyword joins its root when its
// commands are built. Paths that share a prefix share its nodes.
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

constexpr xcmd_node c_top[] = {
    {&xcmd_t_kwf, &c_exit},
    {&xcmd_t_kwf, &c_bridge},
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
