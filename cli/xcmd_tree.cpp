// The command tree of the three modes. Each mode's root lists its top-level
// keywords in the product's order; a keyword joins its root when its
// commands are built. Paths that share a prefix share its nodes.
#include "cli/xc.h"
#include "cli/xc_proto.h"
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
// Show forms of spanning tree, 802.1X, IGMP snooping and VLANs.
#define G_SHOW_ACT(name, id) \
    constexpr xcmd_action_desc name{id, XCMD_F_GLOBAL, xchandler_global_show, nullptr, nullptr};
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
constexpr xcmd_word_desc g_show_stp_if_port_arg{0, "<1-24,g1-g2>", "Switch interface index", 1, 2, 0,
                                                {&xcmd_t_action, &g_show_stp_if_port_act}};
constexpr xcmd_kwf_desc g_show_stp_if_port{"port", "Specify  an switch interface", XCMD_F_GLOBAL,
                                           {&xcmd_t_word, &g_show_stp_if_port_arg}};
constexpr xcmd_node g_show_stp_if_pairs[] = {{&xcmd_t_kwf, &g_show_stp_if_all}, {&xcmd_t_kwf, &g_show_stp_if_port}};
constexpr xcmd_alt_desc g_show_stp_if_alt{g_show_stp_if_pairs, 2};
constexpr xcmd_kwf_desc g_show_stp_if{"interface", "Display RSTP ports information", XCMD_F_GLOBAL,
                                      {&xcmd_t_alt, &g_show_stp_if_alt}};
constexpr xcmd_kwf_desc g_show_mst_summary{"summary", "Display all MST instance information", XCMD_F_GLOBAL,
                                           {&xcmd_t_action, &g_show_mst_summary_act}};
constexpr xcmd_num_desc g_show_mst_detailed_id{5, "<0..4094>", "Input multi spanning tree id", 0, 4094, 0, 10,
                                               {&xcmd_t_action, &g_show_mst_detailed_act}};
constexpr xcmd_kwf_desc g_show_mst_detailed{"detailed", "Display a MST instance information", XCMD_F_GLOBAL,
                                            {&xcmd_t_num, &g_show_mst_detailed_id}};
constexpr xcmd_kwf_desc g_show_mst_inst_all{"all", "Display all switch interface", XCMD_F_GLOBAL,
                                            {&xcmd_t_action, &g_show_mst_inst_all_act}};
constexpr xcmd_word_desc g_show_mst_inst_port_arg{0, "<1-24,g1-g2>", "Switch interface index", 1, 2, 0,
                                                  {&xcmd_t_action, &g_show_mst_inst_port_act}};
constexpr xcmd_kwf_desc g_show_mst_inst_port{"port", "Specify  an switch interface", XCMD_F_GLOBAL,
                                             {&xcmd_t_word, &g_show_mst_inst_port_arg}};
constexpr xcmd_node g_show_mst_inst_pairs[] = {{&xcmd_t_kwf, &g_show_mst_inst_all},
                                               {&xcmd_t_kwf, &g_show_mst_inst_port}};
constexpr xcmd_alt_desc g_show_mst_inst_alt{g_show_mst_inst_pairs, 2};
constexpr xcmd_num_desc g_show_mst_inst_id{5, "<0..4094>", "Input multi spanning tree id", 0, 4094, 0, 10,
                                           {&xcmd_t_alt, &g_show_mst_inst_alt}};
constexpr xcmd_kwf_desc g_show_mst_inst{"instance", "Display ports information on a MST instance", XCMD_F_GLOBAL,
                                        {&xcmd_t_num, &g_show_mst_inst_id}};
constexpr xcmd_node g_show_mst_pairs[] = {{&xcmd_t_kwf, &g_show_mst_summary}, {&xcmd_t_kwf, &g_show_mst_detailed},
                                          {&xcmd_t_kwf, &g_show_mst_inst}};
constexpr xcmd_alt_desc g_show_mst_alt{g_show_mst_pairs, 3};
constexpr xcmd_kwf_desc g_show_mst{"mst", "Display MST information", XCMD_F_GLOBAL, {&xcmd_t_alt, &g_show_mst_alt}};
constexpr xcmd_node g_show_stp_pairs[] = {{&xcmd_t_kwf, &g_show_stp_status}, {&xcmd_t_kwf, &g_show_stp_if},
                                          {&xcmd_t_kwf, &g_show_mst}};
constexpr xcmd_alt_desc g_show_stp_alt{g_show_stp_pairs, 3};
constexpr xcmd_kwf_desc g_show_stp{"spanning-tree", "Display spanning tree information", XCMD_F_GLOBAL,
                                   {&xcmd_t_alt, &g_show_stp_alt}};
constexpr xcmd_kwf_desc g_show_dot1x_config{"config", "Display dot1x and port configuration", XCMD_F_GLOBAL,
                                            {&xcmd_t_action, &g_show_dot1x_config_act}};
constexpr xcmd_kwf_desc g_show_dot1x_radius{"radius", "Display radius configuraion", XCMD_F_GLOBAL,
                                            {&xcmd_t_action, &g_show_dot1x_radius_act}};
constexpr xcmd_kwf_desc g_show_dot1x_stats{"statistics", "Display dot1x statistics", XCMD_F_GLOBAL,
                                           {&xcmd_t_action, &g_show_dot1x_stats_act}};
constexpr xcmd_node g_show_dot1x_pairs[] = {{&xcmd_t_kwf, &g_show_dot1x_config}, {&xcmd_t_kwf, &g_show_dot1x_radius},
                                            {&xcmd_t_kwf, &g_show_dot1x_stats}};
constexpr xcmd_alt_desc g_show_dot1x_alt{g_show_dot1x_pairs, 3};
constexpr xcmd_kwf_desc g_show_dot1x{"dot1x", "Display dot1x information", XCMD_F_GLOBAL,
                                     {&xcmd_t_alt, &g_show_dot1x_alt}};
constexpr xcmd_kwf_desc g_show_igmp_groups{"groups", "Display igmp groups information", XCMD_F_GLOBAL,
                                           {&xcmd_t_action, &g_show_igmp_groups_act}};
constexpr xcmd_kwf_desc g_show_igmp_dyn{"dynamic_router_port", "Display dynamic router ports information",
                                        XCMD_F_GLOBAL, {&xcmd_t_action, &g_show_igmp_dyn_act}};
constexpr xcmd_node g_show_igmp_pairs[] = {{&xcmd_t_kwf, &g_show_igmp_groups}, {&xcmd_t_kwf, &g_show_igmp_dyn}};
constexpr xcmd_alt_desc g_show_igmp_alt{g_show_igmp_pairs, 2};
constexpr xcmd_kwf_desc g_show_igmp{"igmpsnooping", "Display IGMP Snooping information", XCMD_F_GLOBAL,
                                    {&xcmd_t_alt, &g_show_igmp_alt}};
constexpr xcmd_num_desc g_show_vlan_member_id{6, "<1..4094>", "Input vlan number", 1, 4094, 0, 10,
                                              {&xcmd_t_action, &g_show_vlan_member_act}};
constexpr xcmd_kwf_desc g_show_vlan_member{"member", "Display VLAN configuration", XCMD_F_GLOBAL,
                                           {&xcmd_t_num, &g_show_vlan_member_id}};
constexpr xcmd_kwf_desc g_show_vlan_number{"number", "Display how many VLAN has been created", XCMD_F_GLOBAL,
                                           {&xcmd_t_action, &g_show_vlan_number_act}};
constexpr xcmd_node g_show_vlan_pairs[] = {{&xcmd_t_kwf, &g_show_vlan_member}, {&xcmd_t_kwf, &g_show_vlan_number}};
constexpr xcmd_alt_desc g_show_vlan_alt{g_show_vlan_pairs, 2};
constexpr xcmd_kwf_desc g_show_vlan{"vlan", "Display VLAN configuration", XCMD_F_GLOBAL,
                                    {&xcmd_t_alt, &g_show_vlan_alt}};
constexpr xcmd_node g_show_pairs[] = {
    {&xcmd_t_kwf, &g_show_sysinfo},  {&xcmd_t_kwf, &g_show_network},   {&xcmd_t_kwf, &g_show_switch},
    {&xcmd_t_kwf, &g_show_runcfg},   {&xcmd_t_kwf, &g_show_logging},   {&xcmd_t_kwf, &g_show_trapflags},
    {&xcmd_t_kwf, &g_show_snmp},     {&xcmd_t_kwf, &g_show_sntp},      {&xcmd_t_kwf, &g_show_tacplus},
    {&xcmd_t_kwf, &g_show_stp},      {&xcmd_t_kwf, &g_show_dot1x},     {&xcmd_t_kwf, &g_show_igmp},
    {&xcmd_t_kwf, &g_show_vlan},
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

// dot1x: 802.1X on the switch and on a list of ports.
constexpr xcmd_action_desc c_dot1x_en_act{89, XCMD_F_CONFIG, xchandler_configure_dot1x, xcgen_configure_dot1x, nullptr};
constexpr xcmd_action_desc c_dot1x_dis_act{7, XCMD_F_CONFIG, xchandler_configure_dot1x, xcgen_configure_dot1x, nullptr};
constexpr xcmd_action_desc c_dot1x_pc_act{17, XCMD_F_CONFIG, xchandler_configure_dot1x, xcgen_configure_dot1x, nullptr};
constexpr xcmd_typed_desc c_dot1x_pc_list{1, "LINE", "Enter port list(1,3-5,7,9-11)", &xc_conv_uportlist, 1,
                                          {&xcmd_t_action, &c_dot1x_pc_act}};
constexpr xcmd_kwf_desc c_dot1x_pc_port{"port", "Configure a range of ports", XCMD_F_CONFIG,
                                        {&xcmd_t_typed, &c_dot1x_pc_list}};
constexpr xcmd_entry_desc c_dot1x_pc_en{"enable", "Set auto-authorized on ports", 0};
constexpr xcmd_entry_desc c_dot1x_pc_dis{"disable", "Set force authorized on ports", 1};
constexpr xcmd_node c_dot1x_pc_ch[] = {{&xcmd_t_entry, &c_dot1x_pc_en}, {&xcmd_t_entry, &c_dot1x_pc_dis}};
constexpr xcmd_choice_desc c_dot1x_pc_choice{0, c_dot1x_pc_ch, 2, {&xcmd_t_kwf, &c_dot1x_pc_port}};
constexpr xcmd_kwf_desc c_dot1x_pc{"port-control", "Configure port auto-authentication mode", XCMD_F_CONFIG,
                                   {&xcmd_t_choice, &c_dot1x_pc_choice}};
constexpr xcmd_kwf_desc c_dot1x_en{"enable", "Enable 802.1x function", XCMD_F_CONFIG, {&xcmd_t_action, &c_dot1x_en_act}};
constexpr xcmd_kwf_desc c_dot1x_dis{"disable", "Disable 802.1x function", XCMD_F_CONFIG,
                                    {&xcmd_t_action, &c_dot1x_dis_act}};
constexpr xcmd_node c_dot1x_pairs[] = {{&xcmd_t_kwf, &c_dot1x_en}, {&xcmd_t_kwf, &c_dot1x_dis},
                                       {&xcmd_t_kwf, &c_dot1x_pc}};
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
constexpr xcmd_kwf_desc c_set_igmp_dis{"disable", "Disable IGMP snooping", XCMD_F_CONFIG,
                                       {&xcmd_t_action, &c_set_igmp_dis_act}};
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
constexpr xcmd_alt_desc c_set_igmp_alt{c_set_igmp_pairs, int(sizeof c_set_igmp_pairs / sizeof c_set_igmp_pairs[0])};
constexpr xcmd_kwf_desc c_set_igmp{"igmp", "Configure IGMP snooping", XCMD_F_CONFIG, {&xcmd_t_alt, &c_set_igmp_alt}};
constexpr xcmd_kwf_desc c_set_querier_en{"enable", "Enable IGMP snooping", XCMD_F_CONFIG,
                                         {&xcmd_t_action, &c_set_querier_en_act}};
constexpr xcmd_kwf_desc c_set_querier_dis{"disable", "Disable IGMP snooping", XCMD_F_CONFIG,
                                          {&xcmd_t_action, &c_set_querier_dis_act}};
constexpr xcmd_node c_set_querier_pairs[] = {{&xcmd_t_kwf, &c_set_querier_en}, {&xcmd_t_kwf, &c_set_querier_dis}};
constexpr xcmd_alt_desc c_set_querier_alt{c_set_querier_pairs, 2};
constexpr xcmd_kwf_desc c_set_querier{"igmp-querier", "Configure IGMP querier", XCMD_F_CONFIG,
                                      {&xcmd_t_alt, &c_set_querier_alt}};
constexpr xcmd_kwf_desc c_set_proxy_en{"enable", "Enable IGMP snooping", XCMD_F_CONFIG,
                                       {&xcmd_t_action, &c_set_proxy_en_act}};
constexpr xcmd_kwf_desc c_set_proxy_dis{"disable", "Disable IGMP snooping", XCMD_F_CONFIG,
                                        {&xcmd_t_action, &c_set_proxy_dis_act}};
constexpr xcmd_node c_set_proxy_pairs[] = {{&xcmd_t_kwf, &c_set_proxy_en}, {&xcmd_t_kwf, &c_set_proxy_dis}};
constexpr xcmd_alt_desc c_set_proxy_alt{c_set_proxy_pairs, 2};
constexpr xcmd_kwf_desc c_set_proxy{"igmp-proxy", "Configure IGMP Proxy", XCMD_F_CONFIG,
                                    {&xcmd_t_alt, &c_set_proxy_alt}};
constexpr xcmd_typed_desc c_set_smc_ports{5, "LINE", "Enter port list eg.(1,3-5,7,9-11)", &xc_conv_uportlist, 1,
                                          {&xcmd_t_action, &c_set_smc_add_act}};
constexpr xcmd_kwf_desc c_set_smc_portkw{"port", "Specify a range of ports", XCMD_F_CONFIG,
                                         {&xcmd_t_typed, &c_set_smc_ports}};
constexpr xcmd_kwf_desc c_set_smc_member{"member", "Specify port member", XCMD_F_CONFIG,
                                         {&xcmd_t_kwf, &c_set_smc_portkw}};
constexpr xcmd_typed_desc c_set_smc_mac{8, "WORD", "Enter MAC address 01-xx-xx-xx-xx-xx", &xc_conv_macaddr, 0,
                                        {&xcmd_t_kwf, &c_set_smc_member}};
constexpr xcmd_kwf_desc c_set_smc_mackw{"mac", "Specify MAC address", XCMD_F_CONFIG, {&xcmd_t_typed, &c_set_smc_mac}};
constexpr xcmd_num_desc c_set_smc_vid{7, "<1..4094>", "Enter VLAN ID", 1, 4094, 0, 10, {&xcmd_t_kwf, &c_set_smc_mackw}};
constexpr xcmd_kwf_desc c_set_smc_vidkw{"vid", "Specify VLAN ID", XCMD_F_CONFIG, {&xcmd_t_num, &c_set_smc_vid}};
constexpr xcmd_kwf_desc c_set_smc_add{"add", "Create a multicast group", XCMD_F_CONFIG, {&xcmd_t_kwf, &c_set_smc_vidkw}};
constexpr xcmd_kwf_desc c_set_smc_del{"delete", "Delete a static multicast group", XCMD_F_CONFIG,
                                      {&xcmd_t_action, &c_set_smc_del_act}};
constexpr xcmd_node c_set_smc_next[] = {{&xcmd_t_kwf, &c_set_smc_add}, {&xcmd_t_kwf, &c_set_smc_del}};
constexpr xcmd_alt_desc c_set_smc_next_alt{c_set_smc_next, 2};
constexpr xcmd_word_desc c_set_smc_name{6, "WORD", "Enter a group name, up to 8 characters", 1, 8, 0,
                                        {&xcmd_t_alt, &c_set_smc_next_alt}};
constexpr xcmd_kwf_desc c_set_smc_namekw{"name", "Specify a group name", XCMD_F_CONFIG, {&xcmd_t_word, &c_set_smc_name}};
constexpr xcmd_kwf_desc c_set_smc{"static-mcast", "Configure static mutlicast", XCMD_F_CONFIG,
                                  {&xcmd_t_kwf, &c_set_smc_namekw}};
constexpr xcmd_node c_set_pairs[] = {{&xcmd_t_kwf, &c_set_igmp}, {&xcmd_t_kwf, &c_set_querier},
                                     {&xcmd_t_kwf, &c_set_proxy}, {&xcmd_t_kwf, &c_set_smc}};
constexpr xcmd_alt_desc c_set_alt{c_set_pairs, 4};
constexpr xcmd_kwf_desc c_set{"set", "Configure IGMP and static multicast", XCMD_F_CONFIG, {&xcmd_t_alt, &c_set_alt}};

constexpr xcmd_node c_top[] = {
    {&xcmd_t_kwf, &c_exit},
    {&xcmd_t_kwf, &c_bridge},
    {&xcmd_t_kwf, &c_log},
    {&xcmd_t_kwf, &c_acl},
    {&xcmd_t_kwf, &c_mon},
    {&xcmd_t_kwf, &c_dot1x},
    {&xcmd_t_kwf, &c_net},
    {&xcmd_t_kwf, &c_set},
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

// dot1x port-control and set igmp-router-port on the current port.
constexpr xcmd_action_desc i_dot1x_act{4, XCMD_F_CONFIG, xchandler_interface_dot1x, xcgen_interface_dot1x, nullptr};
constexpr xcmd_entry_desc i_dot1x_en{"enable", "Set auto-authorized on ports", 0};
constexpr xcmd_entry_desc i_dot1x_dis{"disable", "Set force authorized on ports", 1};
constexpr xcmd_node i_dot1x_ch[] = {{&xcmd_t_entry, &i_dot1x_en}, {&xcmd_t_entry, &i_dot1x_dis}};
constexpr xcmd_choice_desc i_dot1x_choice{0, i_dot1x_ch, 2, {&xcmd_t_action, &i_dot1x_act}};
constexpr xcmd_kwf_desc i_dot1x_pc{"port-control", "Set 802.1x port-control", XCMD_F_CONFIG,
                                   {&xcmd_t_choice, &i_dot1x_choice}};
constexpr xcmd_kwf_desc i_dot1x{"dot1x", "Configure 802.1x mode", XCMD_F_CONFIG, {&xcmd_t_kwf, &i_dot1x_pc}};
constexpr xcmd_action_desc i_set_act{26, XCMD_F_CONFIG, xchandler_interface_set, xcgen_interface_set, nullptr};
constexpr xcmd_entry_desc i_set_en{"enable", "Enable IGMP router port", 0};
constexpr xcmd_entry_desc i_set_dis{"disable", "Disable IGMP router port", 1};
constexpr xcmd_node i_set_ch[] = {{&xcmd_t_entry, &i_set_en}, {&xcmd_t_entry, &i_set_dis}};
constexpr xcmd_choice_desc i_set_choice{0, i_set_ch, 2, {&xcmd_t_action, &i_set_act}};
constexpr xcmd_kwf_desc i_set_rport{"igmp-router-port", "Specify IGMP router port", XCMD_F_CONFIG,
                                    {&xcmd_t_choice, &i_set_choice}};
constexpr xcmd_kwf_desc i_set{"set", "Configure an IGMP router port", XCMD_F_CONFIG, {&xcmd_t_kwf, &i_set_rport}};

constexpr xcmd_node i_top[] = {
    {&xcmd_t_kwf, &i_exit},
    {&xcmd_t_kwf, &i_dot1x},
    {&xcmd_t_kwf, &i_set},
    {&xcmd_t_kwf, &i_interface},
};
constexpr xcmd_alt_desc i_root{i_top, int(sizeof i_top / sizeof i_top[0])};

}  // namespace

const xcmd_mode xcmd_mode_global{"global", {&xcmd_t_alt, &g_root}};
const xcmd_mode xcmd_mode_configure{"configure", {&xcmd_t_alt, &c_root}};
const xcmd_mode xcmd_mode_interface{"interface", {&xcmd_t_alt, &i_root}};

const xcmd_alt_desc* xcmd_global_top() { return &g_root; }
