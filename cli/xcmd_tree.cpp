// The command tree of the three modes. Each mode's root lists its top-level
// keywords in the product's order; a keyword joins its root when its
// commands are built. Paths that share a prefix share its nodes.
#include "cli/xc.h"
#include "cli/xcmd_tree.h"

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

// telnet <A.B.C.D>
constexpr xcmd_action_desc g_telnet_act{60, XCMD_F_GLOBAL, xchandler_global_telnet, nullptr, nullptr};
constexpr xcmd_typed_desc g_telnet_ip{0, "<A.B.C.D>", "Enter destination IP address", &xc_conv_ipstr, 0,
                                      {&xcmd_t_action, &g_telnet_act}};
constexpr xcmd_kwf_desc g_telnet{"telnet", "Telnet the other host", XCMD_F_GLOBAL, {&xcmd_t_typed, &g_telnet_ip}};

constexpr xcmd_node g_top[] = {
    {&xcmd_t_kwf, &g_configuration},
    {&xcmd_t_kwf, &g_exit},
    {&xcmd_t_kwf, &g_help},
    {&xcmd_t_kwf, &g_logout},
    {&xcmd_t_kwf, &g_telnet},
};
constexpr xcmd_alt_desc g_root{g_top, int(sizeof g_top / sizeof g_top[0])};

// ---------------------------------------------------------------- configure

constexpr xcmd_action_desc c_exit_act{74, XCMD_F_CONFIG, xchandler_configure_exit, nullptr, nullptr};
constexpr xcmd_action_desc c_interface_act{154, XCMD_F_CONFIG, xchandler_configure_interface, nullptr,
                                           &xcmd_mode_interface};
constexpr xcmd_word_desc c_interface_port{0, "WORD", "Enter a port ID for configuration (1,2,3...,g1-g2)", 1, 2, 0,
                                          {&xcmd_t_action, &c_interface_act}};

constexpr xcmd_kwf_desc c_exit{"exit", "Exit current shell", XCMD_F_CONFIG, {&xcmd_t_action, &c_exit_act}};
constexpr xcmd_kwf_desc c_interface{"interface", "Enter into configure interface mode", XCMD_F_CONFIG,
                                    {&xcmd_t_word, &c_interface_port}};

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

constexpr xcmd_node c_top[] = {
    {&xcmd_t_kwf, &c_exit},
    {&xcmd_t_kwf, &c_interface},
    {&xcmd_t_kwf, &c_ssh},
    {&xcmd_t_kwf, &c_https},
    {&xcmd_t_kwf, &c_user},
};
constexpr xcmd_alt_desc c_root{c_top, int(sizeof c_top / sizeof c_top[0])};

// ---------------------------------------------------------------- interface

constexpr xcmd_action_desc i_exit_act{7, XCMD_F_CONFIG, xchandler_interface_exit, nullptr, nullptr};
constexpr xcmd_action_desc i_interface_act{8, XCMD_F_CONFIG, xchandler_interface_interface, nullptr, nullptr};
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
