// The command tree of the three modes. Each mode's root lists its top-level
// keywords in the product's order; a keyword joins its root when its
// commands are built. Paths that share a prefix share its nodes.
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

constexpr xcmd_node g_top[] = {
    {&xcmd_t_kwf, &g_configuration},
    {&xcmd_t_kwf, &g_exit},
    {&xcmd_t_kwf, &g_help},
    {&xcmd_t_kwf, &g_logout},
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

constexpr xcmd_node c_top[] = {
    {&xcmd_t_kwf, &c_exit},
    {&xcmd_t_kwf, &c_interface},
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
