// The URL table: every URL the web server answers, with its handler, page
// and flags, in two row tables reached through two directory lists. Rows
// are in alphabetical order, the empty name ("/") first; a row's name is
// unique, so the order does not change a look-up. Rows marked stand-in
// belong to pages not built yet: they serve the "not available yet" page
// until their pages land.
#include "web/htmpages.h"
#include "web/httpd.h"
#include "web/snmp_page_handlers.h"
#include "web/web_lldp.h"
#include "web/web_l2.h"
#include "web/web_logging.h"
#include "web/web_tacplus.h"
#include "web/web_time.h"
#include "web/web_upnp.h"
#include "web/web_panel.h"
#include "web/web_qos.h"
#include "web/web_ports.h"
#include "web/rmon_pages.h"
#include "web/web_stp.h"
#include "web/web_vlan.h"
#include "web/web_igmp_relay.h"
#include "web/web_system.h"

namespace {

// Invariant: ends with an all-zero row; names unique without case.
constexpr url_row main_rows[] = {
    {"", nullptr, page_home_htm, 0x201},
    {"addpvlan.cgi", ssphandler_addpvlan_cgi, page_pvlanview_htm, 0x4000},
    {"addpvlan.htm", nullptr, page_addpvlan_htm, 0x0},
    {"admin_copystatus.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"admin_saveconf_help_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"admin_saveconf_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"admin_tftpconf_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"admin_timeout_help_k7q.htm", nullptr, page_admin_timeout_help_k7q_htm, 0x0},
    {"aging.cgi", ssphandler_aging_cgi, page_l2dump_htm, 0x4000},
    {"aging.htm", nullptr, page_aging_htm, 0x0},
    {"bleftframe.htm", nullptr, page_bleftframe_htm, 0x201},
    {"btmframe1.htm", nullptr, page_btmframe1_htm, 0x201},
    {"cable.cgi", ssphandler_cable_cgi, page_cable_htm, 0x4000},
    {"cable.htm", nullptr, page_cable_htm, 0x0},
    {"cable_help_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"changekey.cgi", ssphandler_changekey_cgi, page_ssh_htm, 0x4000},
    {"clear_counter.cgi", ssphandler_clear_counter_cgi, page_statist_htm, 0x4000},
    {"copystatus.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"cos.cgi", ssphandler_cos_cgi, page_cos_htm, 0x4000},
    {"cos.htm", nullptr, page_cos_htm, 0x0},
    {"cos_help_k7q.htm", nullptr, page_cos_help_k7q_htm, 0x0},
    {"counters.cgi", ssphandler_counters_cgi, page_counters_cgi, 0x4000},
    {"createmvlan.cgi", ssphandler_createmvlan_cgi, page_vlancreate_htm, 0x4000},
    {"createvlan.cgi", ssphandler_createvlan_cgi, page_vlancreate_htm, 0x4000},
    {"delcommunity.cgi", ssphandler_delcommunity_cgi, page_snmp_community_list_htm, 0x4000},
    {"delgroup.cgi", ssphandler_delgroup_cgi, page_snmp_group_list_htm, 0x4000},
    {"delpvlan.cgi", ssphandler_delpvlan_cgi, page_pvlanview_htm, 0x4000},
    {"deltrap.cgi", ssphandler_deltrap_cgi, page_snmp_trap_list_htm, 0x4000},
    {"deluser.cgi", ssphandler_deluser_cgi, page_snmp_user_list_htm, 0x4000},
    {"delvlan.cgi", ssphandler_delvlan_cgi, page_vlancreate_htm, 0x4000},
    {"dhcp_82_help_k7q.htm", nullptr, page_dhcp_82_help_k7q_htm, 0x0},
    {"dhcp_enable.htm", nullptr, page_dhcp_enable_htm, 0x1},
    {"dhcp_relay.htm", nullptr, page_dhcp_relay_htm, 0x0},
    {"dhcp_relay_help_k7q.htm", nullptr, page_dhcp_relay_help_k7q_htm, 0x0},
    {"dhcp_relay_option.htm", nullptr, page_dhcp_relay_option_htm, 0x0},
    {"dhcprelay.cgi", ssphandler_dhcprelay_cgi, page_dhcp_relay_htm, 0x4000},
    {"dot1x.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"dot1x.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"dot1x_help_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"dot1xp.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"dot1xstat.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"dot1xstat_help_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"editcommunity.cgi", ssphandler_editcommunity_cgi, page_snmp_community_list_htm, 0x4000},
    {"editgroup.cgi", ssphandler_editgroup_cgi, page_snmp_group_list_htm, 0x4000},
    {"edittrap.cgi", ssphandler_edittrap_cgi, page_snmp_trap_list_htm, 0x4000},
    {"edituser.cgi", ssphandler_edituser_cgi, page_snmp_user_list_htm, 0x4000},
    {"errormsg.htm", nullptr, page_errormsg_htm, 0x301},
    {"events.csv", ssphandler_events_csv, page_events_csv, 0x84000},
    {"fbackup.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"fiberportset.cgi", ssphandler_fiberportset_cgi, page_portconf_htm, 0x4000},
    {"firmware.bin", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"fup.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"fupgrade.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"fupgrade.htm", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"fupgrade_help_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"hidden.htm", nullptr, page_hidden_htm, 0x201},
    {"home.htm", nullptr, page_home_htm, 0x0},
    {"https_help_k7q.htm", nullptr, page_https_help_k7q_htm, 0x0},
    {"i-bottom.gif", nullptr, page_i_bottom_gif, 0x202},
    {"i-repeater.gif", nullptr, page_i_repeater_gif, 0x202},
    {"igmp.htm", nullptr, page_igmp_htm, 0x0},
    {"igmp_dynamic_router_port.htm", nullptr, page_igmp_dynamic_router_port_htm, 0x0},
    {"igmp_help_k7q.htm", nullptr, page_igmp_help_k7q_htm, 0x0},
    {"igmpgrp.htm", nullptr, page_igmpgrp_htm, 0x0},
    {"igmpsnoop.cgi", ssphandler_igmpsnoop_cgi, page_igmp_htm, 0x4000},
    {"imgpreload.js", nullptr, page_imgpreload_js, 0x202},
    {"ipaccesslist.cgi", ssphandler_ipaccesslist_cgi, page_ipaccesslist_htm, 0x4000},
    {"ipaccesslist.htm", nullptr, page_ipaccesslist_htm, 0x0},
    {"ipaccesslist_help_k7q.htm", nullptr, page_ipaccesslist_help_k7q_htm, 0x0},
    {"k7q_common_functions.js", nullptr, page_k7q_common_functions_js, 0x202},
    {"k7q_default.css", nullptr, page_k7q_default_css, 0x202},
    {"k7q_home.css", nullptr, page_k7q_home_css, 0x202},
    {"k7q_home.js", nullptr, page_k7q_home_js, 0x202},
    {"k7q_newlink.css", nullptr, page_k7q_newlink_css, 0x202},
    {"k7q_tab_items.js", nullptr, page_k7q_tab_items_js, 0x202},
    {"l-line.gif", nullptr, page_l_line_gif, 0x202},
    {"l2add.cgi", ssphandler_l2add_cgi, page_l2manage_htm, 0x4000},
    {"l2add.htm", nullptr, page_l2add_htm, 0x0},
    {"l2add_secmac.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"l2add_secmac2.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"l2add_static_secmac.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"l2clear.cgi", ssphandler_l2clear_cgi, page_l2clear_htm, 0x4000},
    {"l2del.cgi", ssphandler_l2del_cgi, page_l2manage_htm, 0x4000},
    {"l2del_static_secmac.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"l2devicedesc.xml", nullptr, page_l2devicedesc_xml, 0x201},
    {"l2dump.cgi", ssphandler_l2dump_cgi, page_l2dump_htm, 0x4000},
    {"l2dump.htm", nullptr, page_l2dump_htm, 0x0},
    {"l2dump_help_k7q.htm", nullptr, page_l2dump_help_k7q_htm, 0x0},
    {"l2dynamic_sanum.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"l2dynamic_setsanum.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"l2lookup.cgi", ssphandler_l2lookup_cgi, page_l2dump_htm, 0x4000},
    {"l2manage.htm", nullptr, page_l2manage_htm, 0x0},
    {"l2manage_help_k7q.htm", nullptr, page_l2manage_help_k7q_htm, 0x0},
    {"l2sec_mac.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"l2secmac_showport.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"lacp.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"lacp.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"lacp_help_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"lacp_port.htm", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"lacpport.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"lag.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"lag_help_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"lag_lacp.htm", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"leave_page.cgi", ssphandler_leave_page_cgi, page_hidden_htm, 0x4000},
    {"left.css", nullptr, page_left_css, 0x202},
    {"left.htm", nullptr, page_left_htm, 0x201},
    {"left2.htm", nullptr, page_left2_htm, 0x201},
    {"level_reject.htm", nullptr, page_level_reject_htm, 0x200},
    {"lldp_cfg.htm", nullptr, page_lldp_cfg_htm, 0x0},
    {"lldp_cfg_help_k7q.htm", nullptr, page_lldp_cfg_help_k7q_htm, 0x0},
    {"lldp_cfgset.cgi", ssphandler_lldp_cfgset_cgi, page_lldp_cfg_htm, 0x4000},
    {"lldp_cfgset.htm", nullptr, page_lldp_cfgset_htm, 0x0},
    {"lldp_grppcfgset.cgi", ssphandler_lldp_grppcfgset_cgi, page_lldp_cfg_htm, 0x4000},
    {"lldp_grppcfgset.htm", ssphandler_lldp_grppcfgset_htm, page_lldp_grppcfgset_htm, 0x4000},
    {"lldp_helpcfg.htm", nullptr, page_lldp_cfg_help_k7q_htm, 0x0},
    {"lldp_local.htm", nullptr, page_lldp_local_htm, 0x0},
    {"lldp_local_help_k7q.htm", nullptr, page_lldp_local_help_k7q_htm, 0x0},
    {"lldp_localport.htm", ssphandler_lldp_localport_htm, page_lldp_localport_htm, 0x4000},
    {"lldp_msap.htm", ssphandler_lldp_msap_htm, page_lldp_msap_htm, 0x4000},
    {"lldp_pcfgset.cgi", ssphandler_lldp_pcfgset_cgi, page_lldp_cfg_htm, 0x4000},
    {"lldp_pcfgset.htm", ssphandler_lldp_pcfgset_htm, page_lldp_pcfgset_htm, 0x4000},
    {"lldp_remote.htm", nullptr, page_lldp_remote_htm, 0x0},
    {"lldp_remote_help_k7q.htm", nullptr, page_lldp_remote_help_k7q_htm, 0x0},
    {"lldp_stat.htm", ssphandler_lldp_stat_htm, page_lldp_stat_htm, 0x4000},
    {"lldp_stat_help_k7q.htm", nullptr, page_lldp_stat_help_k7q_htm, 0x0},
    {"logadd_hlp.htm", nullptr, page_logadd_hlp_htm, 0x0},
    {"logfind.htm", ssphandler_logfind_htm, page_logfind_htm, 0x4000},
    {"logger_add.cgi", ssphandler_logger_add_cgi, page_logger_add_k7q_htm, 0x4000},
    {"logger_add_help_k7q.htm", nullptr, page_logger_add_help_k7q_htm, 0x0},
    {"logger_add_k7q.htm", nullptr, page_logger_add_k7q_htm, 0x0},
    {"logger_clr.cgi", ssphandler_logger_clr_cgi, page_loggers_htm, 0x4000},
    {"logger_del.cgi", ssphandler_logger_del_cgi, page_loggers_htm, 0x4000},
    {"logger_hlp.htm", nullptr, page_logger_hlp_htm, 0x0},
    {"logger_set.cgi", ssphandler_logger_set_cgi, page_loggers_htm, 0x4000},
    {"loggers.htm", nullptr, page_loggers_htm, 0x0},
    {"loggers_help_k7q.htm", nullptr, page_loggers_help_k7q_htm, 0x0},
    {"login.cgi", ssphandler_login_cgi, page_login_win_htm, 0x66201},
    {"login_in.htm", nullptr, page_login_in_htm, 0x201},
    {"login_nb_timeout.htm", nullptr, page_login_nb_timeout_htm, 0x201},
    {"login_nb_timeout_link.htm", nullptr, page_login_nb_timeout_htm, 0x201},
    {"login_win.htm", nullptr, page_login_win_htm, 0x200},
    {"logout.cgi", ssphandler_logout_cgi, page_login_win_htm, 0x46001},
    {"logresult.cgi", ssphandler_logresult_cgi, page_logresult_htm, 0x4000},
    {"logview.htm", ssphandler_logview_htm, page_logview_htm, 0x4000},
    {"logview1_help_k7q.htm", nullptr, page_logview1_help_k7q_htm, 0x0},
    {"logview_help_k7q.htm", nullptr, page_logview_help_k7q_htm, 0x0},
    {"logview_hlp.htm", nullptr, page_logview_hlp_htm, 0x0},
    {"macguard_mode.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"macguard_ports.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"mcastadd.cgi", ssphandler_mcastadd_cgi, page_stat_mc_htm, 0x4000},
    {"mcastdel.cgi", ssphandler_mcastdel_cgi, page_stat_mc_tbl_htm, 0x4000},
    {"mcastmodify.cgi", ssphandler_mcastmodify_cgi, page_stat_mc_tbl_htm, 0x4000},
    {"minus.gif", nullptr, page_minus_gif, 0x202},
    {"mirror.cgi", ssphandler_mirror_cgi, page_mirror_htm, 0x4000},
    {"mirror.htm", nullptr, page_mirror_htm, 0x0},
    {"mirror_help_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"mode.cgi", ssphandler_mode_cgi, page_mirror_htm, 0x4000},
    {"mstisetv_h.cgi", ssphandler_mstisetv_h_cgi, page_mstp_vlan_htm, 0x4000},
    {"mstp_cfg.htm", nullptr, page_mstp_cfg_htm, 0x0},
    {"mstp_cfgbp.htm", nullptr, page_mstp_cfgbp_htm, 0x0},
    {"mstp_cfgen.htm", nullptr, page_mstp_cfgen_htm, 0x0},
    {"mstp_info_help_k7q.htm", nullptr, page_mstp_info_help_k7q_htm, 0x0},
    {"mstp_port.htm", nullptr, page_mstp_port_htm, 0x1},
    {"mstp_port_cost.htm", nullptr, page_mstp_port_cost_htm, 0x1},
    {"mstp_port_help_k7q.htm", nullptr, page_mstp_port_help_k7q_htm, 0x0},
    {"mstp_ppc.htm", nullptr, page_mstp_ppc_htm, 0x0},
    {"mstp_pps.htm", nullptr, page_mstp_pps_htm, 0x0},
    {"mstp_pshow.htm", nullptr, page_mstp_pshow_htm, 0x0},
    {"mstp_region.htm", nullptr, page_mstp_region_htm, 0x0},
    {"mstp_stat.htm", nullptr, page_mstp_stat_htm, 0x1},
    {"mstp_stat_help_k7q.htm", nullptr, page_mstp_stat_help_k7q_htm, 0x0},
    {"mstp_status.htm", nullptr, page_mstp_status_htm, 0x0},
    {"mstp_vlan.htm", nullptr, page_mstp_vlan_htm, 0x1},
    {"mstp_vlan_help_k7q.htm", nullptr, page_mstp_vlan_help_k7q_htm, 0x0},
    {"mstpdelv_h.cgi", ssphandler_mstpdelv_h_cgi, page_mstp_vlan_htm, 0x4000},
    {"mstphelpinfo.htm", nullptr, page_mstphelpinfo_htm, 0x0},
    {"mstphelpport.htm", nullptr, page_mstphelpport_htm, 0x0},
    {"mstphelpstat.htm", nullptr, page_mstphelpstat_htm, 0x0},
    {"mstphelpvlan.htm", nullptr, page_mstphelpvlan_htm, 0x0},
    {"mstpirmv.cgi", ssphandler_mstpirmv_cgi, page_mstp_vlan_htm, 0x4000},
    {"mstpps_h.cgi", ssphandler_mstpps_h_cgi, page_mstp_stat_htm, 0x4000},
    {"mstpset.cgi", ssphandler_mstpset_cgi, page_mstp_cfgen_htm, 0x4000},
    {"mstpsetbp.cgi", ssphandler_mstpsetbp_cgi, page_mstp_vlan_htm, 0x4000},
    {"mstpsetbp_h.cgi", ssphandler_mstpsetbp_h_cgi, page_mstp_cfgbp_htm, 0x4000},
    {"mstpsetpp.cgi", ssphandler_mstpsetpp_cgi, page_mstp_port_htm, 0x4000},
    {"mstpsetpp_h.cgi", ssphandler_mstpsetpp_h_cgi, page_mstp_pps_htm, 0x4000},
    {"mstpsetppc.cgi", ssphandler_mstpsetppc_cgi, page_mstp_port_cost_htm, 0x4000},
    {"mstpsetppc_h.cgi", ssphandler_mstpsetppc_h_cgi, page_mstp_ppc_htm, 0x4000},
    {"mstpsetv_h.cgi", ssphandler_mstpsetv_h_cgi, page_mstp_vlan_htm, 0x4000},
    {"mstpshowppc_h.cgi", ssphandler_mstpshowppc_h_cgi, page_mstp_port_cost_htm, 0x4000},
    {"new_default_vid.cgi", ssphandler_new_default_vid_cgi, page_vlan_default_htm, 0x4000},
    {"newip.htm", nullptr, page_newip_htm, 0x1},
    {"newvlan.cgi", ssphandler_newvlan_cgi, page_vlan_htm, 0x4000},
    {"page-file.png", nullptr, page_page_file_png, 0x202},
    {"page-fold.png", nullptr, page_page_fold_png, 0x202},
    {"page-open.png", nullptr, page_page_open_png, 0x202},
    {"page_secmac.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"pagecommunity.cgi", ssphandler_pagecommunity_cgi, page_snmp_community_list_htm, 0x4000},
    {"pagegroup.cgi", ssphandler_pagegroup_cgi, page_snmp_group_list_htm, 0x4000},
    {"pagel2dump.cgi", ssphandler_pagel2dump_cgi, page_l2dump_htm, 0x4000},
    {"pageshow_secmac.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"pagetrap.cgi", ssphandler_pagetrap_cgi, page_snmp_trap_list_htm, 0x4000},
    {"pageuser.cgi", ssphandler_pageuser_cgi, page_snmp_user_list_htm, 0x4000},
    {"pagevlan.cgi", ssphandler_pagevlan_cgi, page_vlancreate_htm, 0x4000},
    {"panel.cgi", ssphandler_panel_cgi, page_panel_cgi, 0x12201},
    {"panel_system.htm", nullptr, page_panel_system_htm, 0x0},
    {"paneld.gif", nullptr, page_paneld_gif, 0x201},
    {"password.cgi", ssphandler_password_cgi, page_password_htm, 0x4000},
    {"password.htm", nullptr, page_password_htm, 0x0},
    {"password_help_k7q.htm", nullptr, page_password_help_k7q_htm, 0x0},
    {"ping.cgi", ssphandler_ping_cgi, page_ping_htm, 0x4000},
    {"ping.htm", nullptr, page_ping_htm, 0x0},
    {"ping_help_k7q.htm", nullptr, page_ping_help_k7q_htm, 0x0},
    {"plus.gif", nullptr, page_plus_gif, 0x202},
    {"port_security.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"portconf.htm", nullptr, page_portconf_htm, 0x0},
    {"portconf_help_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"portsecurity.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"portsecurity_help_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"portset.cgi", ssphandler_portset_cgi, page_portconf_htm, 0x4000},
    {"portsetting.cgi", ssphandler_portsetting_cgi, page_portsetting_htm, 0x4000},
    {"portsetting.htm", nullptr, page_portsetting_htm, 0x0},
    {"porttovlan.htm", nullptr, page_porttovlan_htm, 0x0},
    {"porttovlan_help_k7q.htm", nullptr, page_porttovlan_help_k7q_htm, 0x0},
    {"private_vlan_edge.cgi", ssphandler_private_vlan_edge_cgi, page_vlanedge_private_htm, 0x4000},
    {"pvlanhelp.htm", nullptr, page_pvlanhelp_htm, 0x0},
    {"pvlanview.htm", nullptr, page_pvlanview_htm, 0x0},
    {"qos.htm", nullptr, page_qos_htm, 0x0},
    {"qos_advanced.htm", nullptr, page_qos_advanced_htm, 0x0},
    {"qos_advanced_help_k7q.htm", nullptr, page_qos_advanced_help_k7q_htm, 0x0},
    {"qos_enhance.htm", nullptr, page_qos_enhance_htm, 0x0},
    {"qos_enhance_dscp.cgi", ssphandler_qos_enhance_dscp_cgi, page_qos_advanced_htm, 0x4000},
    {"qos_enhance_mode.cgi", ssphandler_qos_enhance_mode_cgi, page_qos_advanced_htm, 0x4000},
    {"qos_enhance_port.cgi", ssphandler_qos_enhance_port_cgi, page_qos_port_htm, 0x4000},
    {"qos_enhance_tos.cgi", ssphandler_qos_enhance_tos_cgi, page_qos_advanced_htm, 0x4000},
    {"qos_port.htm", nullptr, page_qos_port_htm, 0x0},
    {"qos_port_help_k7q.htm", nullptr, page_qos_port_help_k7q_htm, 0x0},
    {"queue.cgi", ssphandler_queue_cgi, page_queue_htm, 0x4000},
    {"queue.htm", nullptr, page_queue_htm, 0x0},
    {"queue_help_k7q.htm", nullptr, page_queue_help_k7q_htm, 0x0},
    {"queue_num.htm", nullptr, page_queue_num_htm, 0x0},
    {"radius.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"radius_help_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"rate.htm", nullptr, page_rate_htm, 0x0},
    {"rate_help_k7q.htm", nullptr, page_rate_help_k7q_htm, 0x0},
    {"redirect.htm", nullptr, page_redirect_htm, 0x101},
    {"reset.cgi", ssphandler_reset_cgi, page_reset_cgi, 0x4000},
    {"reset.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"reset_help_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"restart.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"restore.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"restore.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"restored.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"rmon_lite.htm", nullptr, page_rmon_lite_htm, 0x0},
    {"rmonlite_alarm_create.cgi", ssphandler_rmonlite_alarm_create_cgi, page_rmonlite_alarm_modify_cgi, 0x4000},
    {"rmonlite_alarm_delete.cgi", ssphandler_rmonlite_alarm_delete_cgi, page_rmonlite_alarm_overview_htm, 0x4000},
    {"rmonlite_alarm_modify.cgi", ssphandler_rmonlite_alarm_modify_cgi, page_rmonlite_alarm_modify_cgi, 0x4000},
    {"rmonlite_alarm_overview.htm", nullptr, page_rmonlite_alarm_overview_htm, 0x0},
    {"rmonlite_alarm_overview_help_k7q.htm", nullptr, page_rmonlite_alarm_overview_help_k7q_htm, 0x0},
    {"rmonlite_event_create.cgi", ssphandler_rmonlite_event_create_cgi, page_rmonlite_event_modify_cgi, 0x4000},
    {"rmonlite_event_delete.cgi", ssphandler_rmonlite_event_delete_cgi, page_rmonlite_event_overview_htm, 0x4000},
    {"rmonlite_event_modify.cgi", ssphandler_rmonlite_event_modify_cgi, page_rmonlite_event_modify_cgi, 0x4000},
    {"rmonlite_event_overview.htm", nullptr, page_rmonlite_event_overview_htm, 0x0},
    {"rmonlite_event_overview_help_k7q.htm", nullptr, page_rmonlite_event_overview_help_k7q_htm, 0x0},
    {"rmonlite_eventlog_index.cgi", ssphandler_rmonlite_eventlog_index_cgi, page_rmonlite_eventlog_index_cgi, 0x4000},
    {"rmonlite_eventlog_indexview.htm", nullptr, page_rmonlite_eventlog_indexview_htm, 0x0},
    {"rmonlite_eventlog_indexview_help_k7q.htm", nullptr, page_rmonlite_eventlog_indexview_help_k7q_htm, 0x0},
    {"rmonlite_histctrl_modify.cgi", ssphandler_rmonlite_histctrl_modify_cgi, page_rmonlite_histctrl_modify_cgi, 0x4000},
    {"rmonlite_histctrl_overview.htm", nullptr, page_rmonlite_histctrl_overview_htm, 0x0},
    {"rmonlite_histstat_index.cgi", ssphandler_rmonlite_histstat_index_cgi, page_rmonlite_histstat_index_cgi, 0x4000},
    {"rmonlite_histstat_indexview.htm", nullptr, page_rmonlite_histstat_indexview_htm, 0x0},
    {"rmonlite_histstat_indexview_help_k7q.htm", nullptr, page_rmonlite_histstat_indexview_help_k7q_htm, 0x0},
    {"rmonlite_stat_overview.htm", nullptr, page_rmonlite_stat_overview_htm, 0x0},
    {"rmonlite_stat_overview_help_k7q.htm", nullptr, page_rmonlite_stat_overview_help_k7q_htm, 0x0},
    {"rmonlite_stat_port.cgi", ssphandler_rmonlite_stat_port_cgi, page_rmonlite_stat_port_cgi, 0x4000},
    {"rmonlite_top.htm", nullptr, page_rmonlite_top_htm, 0x0},
    {"rstp.htm", nullptr, page_rstp_htm, 0x0},
    {"rstp_help_k7q.htm", nullptr, page_rstp_help_k7q_htm, 0x0},
    {"rstp_port.htm", nullptr, page_rstp_port_htm, 0x1},
    {"rstpjoin.cgi", ssphandler_rstpjoin_cgi, page_rstp_port_htm, 0x4000},
    {"rstpport.cgi", ssphandler_rstpport_cgi, page_rstpport_htm, 0x4000},
    {"rstpport.htm", nullptr, page_rstpport_htm, 0x1},
    {"rstpport_help_k7q.htm", nullptr, page_rstpport_help_k7q_htm, 0x0},
    {"rstppset.cgi", ssphandler_rstppset_cgi, page_rstp_port_htm, 0x4000},
    {"rstpset.cgi", ssphandler_rstpset_cgi, page_rstp_htm, 0x4000},
    {"secmac_add.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"secmac_guard.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"secmac_num.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"secmacadd.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"secmacdel.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"secmacnum.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"setip.cgi", ssphandler_setip_cgi, page_setip_htm, 0x4000},
    {"setip.htm", nullptr, page_setip_htm, 0x0},
    {"setip_help_k7q.htm", nullptr, page_setip_help_k7q_htm, 0x0},
    {"setlag.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"setlagvlantp.cgi", ssphandler_setlagvlantp_cgi, page_vlantoport_htm, 0x4000},
    {"setport.cgi", ssphandler_setport_cgi, page_setport_cgi, 0x4000},
    {"setport_g1_g2.htm", nullptr, page_setport_g1_g2_htm, 0x0},
    {"setrate.cgi", ssphandler_setrate_cgi, page_rate_htm, 0x4000},
    {"setrate_show.cgi", ssphandler_setrate_show_cgi, page_rate_htm, 0x4000},
    {"settime.cgi", ssphandler_settime_cgi, page_time_htm, 0x4000},
    {"setvlan.cgi", ssphandler_setvlan_cgi, page_porttovlan_htm, 0x4000},
    {"setvlan_interface.cgi", ssphandler_setvlan_interface_cgi, page_dhcp_relay_option_htm, 0x4000},
    {"setvlantp.cgi", ssphandler_setvlantp_cgi, page_vlantoport_htm, 0x4000},
    {"showaddpvlan.cgi", ssphandler_showaddpvlan_cgi, page_addpvlan_htm, 0x4000},
    {"showcommunity.cgi", ssphandler_showcommunity_cgi, page_snmp_community_htm, 0x4000},
    {"showgroup.cgi", ssphandler_showgroup_cgi, page_snmp_group_htm, 0x4000},
    {"showmcasteid.cgi", ssphandler_showmcasteid_cgi, page_stat_mcmodify_htm, 0x4000},
    {"showtac.cgi", ssphandler_showtac_cgi, page_tacmod_htm, 0x4001},
    {"showtrap.cgi", ssphandler_showtrap_cgi, page_snmp_trap_htm, 0x4000},
    {"showuser.cgi", ssphandler_showuser_cgi, page_snmp_user_htm, 0x4000},
    {"showvlan.cgi", ssphandler_showvlan_cgi, page_porttovlan_htm, 0x4000},
    {"snmp_community.htm", nullptr, page_snmp_community_htm, 0x0},
    {"snmp_community_list.htm", nullptr, page_snmp_community_list_htm, 0x0},
    {"snmp_community_list_help_k7q.htm", nullptr, page_snmp_community_list_help_k7q_htm, 0x0},
    {"snmp_community_new.cgi", ssphandler_snmp_community_new_cgi, page_snmp_community_list_htm, 0x4000},
    {"snmp_community_new.htm", nullptr, page_snmp_community_new_htm, 0x0},
    {"snmp_config.htm", nullptr, page_snmp_config_htm, 0x0},
    {"snmp_config_help_k7q.htm", nullptr, page_snmp_config_help_k7q_htm, 0x0},
    {"snmp_group.htm", nullptr, page_snmp_group_htm, 0x0},
    {"snmp_group_list.htm", nullptr, page_snmp_group_list_htm, 0x0},
    {"snmp_group_list_help_k7q.htm", nullptr, page_snmp_group_list_help_k7q_htm, 0x0},
    {"snmp_group_new.cgi", ssphandler_snmp_group_new_cgi, page_snmp_group_list_htm, 0x4000},
    {"snmp_group_new.htm", nullptr, page_snmp_group_new_htm, 0x0},
    {"snmp_id.cgi", ssphandler_snmp_id_cgi, page_snmp_config_htm, 0x4000},
    {"snmp_id.htm", nullptr, page_snmp_id_htm, 0x0},
    {"snmp_trap.htm", nullptr, page_snmp_trap_htm, 0x0},
    {"snmp_trap_list.htm", nullptr, page_snmp_trap_list_htm, 0x0},
    {"snmp_trap_list_help_k7q.htm", nullptr, page_snmp_trap_list_help_k7q_htm, 0x0},
    {"snmp_trap_new.cgi", ssphandler_snmp_trap_new_cgi, page_snmp_trap_list_htm, 0x4000},
    {"snmp_trap_new.htm", nullptr, page_snmp_trap_new_htm, 0x0},
    {"snmp_user.htm", nullptr, page_snmp_user_htm, 0x0},
    {"snmp_user_list.htm", nullptr, page_snmp_user_list_htm, 0x0},
    {"snmp_user_list_help_k7q.htm", nullptr, page_snmp_user_list_help_k7q_htm, 0x0},
    {"snmp_user_new.cgi", ssphandler_snmp_user_new_cgi, page_snmp_user_list_htm, 0x4000},
    {"snmp_user_new.htm", nullptr, page_snmp_user_new_htm, 0x0},
    {"ssh.cgi", ssphandler_ssh_cgi, page_ssh_htm, 0x4000},
    {"ssh.htm", nullptr, page_ssh_htm, 0x0},
    {"ssl.cgi", ssphandler_ssl_cgi, page_ssl_htm, 0x4000},
    {"ssl.htm", nullptr, page_ssl_htm, 0x0},
    {"stat_mc.htm", nullptr, page_stat_mc_htm, 0x0},
    {"stat_mc_help_k7q.htm", nullptr, page_stat_mc_help_k7q_htm, 0x0},
    {"stat_mc_tbl.htm", nullptr, page_stat_mc_tbl_htm, 0x1},
    {"stat_mc_tbl_help_k7q.htm", nullptr, page_stat_mc_tbl_help_k7q_htm, 0x0},
    {"stat_mcmodify.htm", nullptr, page_stat_mcmodify_htm, 0x0},
    {"statist.htm", nullptr, page_statist_htm, 0x0},
    {"storm.htm", nullptr, page_storm_htm, 0x0},
    {"storm_help_k7q.htm", nullptr, page_storm_help_k7q_htm, 0x0},
    {"storm_per_port.cgi", ssphandler_storm_per_port_cgi, page_storm_htm, 0x4000},
    {"storm_show_per_port.cgi", ssphandler_storm_show_per_port_cgi, page_storm_htm, 0x4000},
    {"submenu0.htm", nullptr, page_submenu0_htm, 0x201},
    {"submenu1.htm", nullptr, page_submenu1_htm, 0x201},
    {"submenu10.htm", nullptr, page_submenu10_htm, 0x201},
    {"submenu11.htm", nullptr, page_submenu11_htm, 0x201},
    {"submenu1_no_href.htm", nullptr, page_submenu1_no_href_htm, 0x201},
    {"submenu2.htm", nullptr, page_submenu2_htm, 0x201},
    {"submenu3.htm", nullptr, page_submenu3_htm, 0x201},
    {"submenu4.htm", nullptr, page_submenu4_htm, 0x201},
    {"submenu5.htm", nullptr, page_submenu5_htm, 0x201},
    {"submenu6.htm", nullptr, page_submenu6_htm, 0x201},
    {"submenu7.htm", nullptr, page_submenu7_htm, 0x201},
    {"submenu8.htm", nullptr, page_submenu8_htm, 0x201},
    {"submenu9.htm", nullptr, page_submenu9_htm, 0x201},
    {"sw_bg.gif", nullptr, page_sw_bg_gif, 0x202},
    {"sw_darkblue.gif", nullptr, page_sw_darkblue_gif, 0x202},
    {"sw_down_err.gif", nullptr, page_sw_down_err_gif, 0x202},
    {"sw_down_jack.gif", nullptr, page_sw_down_jack_gif, 0x202},
    {"sw_down_link.gif", nullptr, page_sw_down_link_gif, 0x202},
    {"sw_down_rj45.gif", nullptr, page_sw_down_rj45_gif, 0x202},
    {"sw_help_frame.htm", nullptr, page_sw_help_frame_htm, 0x201},
    {"sw_help_href.htm", nullptr, page_sw_help_href_htm, 0x201},
    {"sw_larrow.gif", nullptr, page_sw_larrow_gif, 0x202},
    {"sw_lmenu_bexoran.gif", nullptr, page_sw_lmenu_bexoran_gif, 0x202},
    {"sw_logo_bexoran.gif", nullptr, page_sw_logo_bexoran_gif, 0x202},
    {"sw_mitem_0s0.gif", nullptr, page_sw_mitem_0s0_gif, 0x202},
    {"sw_mitem_0s1.gif", nullptr, page_sw_mitem_0s1_gif, 0x202},
    {"sw_mitem_10s0.gif", nullptr, page_sw_mitem_10s0_gif, 0x202},
    {"sw_mitem_10s1.gif", nullptr, page_sw_mitem_10s1_gif, 0x202},
    {"sw_mitem_11s0.gif", nullptr, page_sw_mitem_11s0_gif, 0x202},
    {"sw_mitem_11s1.gif", nullptr, page_sw_mitem_11s1_gif, 0x202},
    {"sw_mitem_12s0.gif", nullptr, page_sw_mitem_12s0_gif, 0x202},
    {"sw_mitem_12s1.gif", nullptr, page_sw_mitem_12s1_gif, 0x202},
    {"sw_mitem_1s0.gif", nullptr, page_sw_mitem_1s0_gif, 0x202},
    {"sw_mitem_1s1.gif", nullptr, page_sw_mitem_1s1_gif, 0x202},
    {"sw_mitem_2s0.gif", nullptr, page_sw_mitem_2s0_gif, 0x202},
    {"sw_mitem_2s1.gif", nullptr, page_sw_mitem_2s1_gif, 0x202},
    {"sw_mitem_3s0.gif", nullptr, page_sw_mitem_3s0_gif, 0x202},
    {"sw_mitem_3s1.gif", nullptr, page_sw_mitem_3s1_gif, 0x202},
    {"sw_mitem_4s0.gif", nullptr, page_sw_mitem_4s0_gif, 0x202},
    {"sw_mitem_4s1.gif", nullptr, page_sw_mitem_4s1_gif, 0x202},
    {"sw_mitem_5s0.gif", nullptr, page_sw_mitem_5s0_gif, 0x202},
    {"sw_mitem_5s1.gif", nullptr, page_sw_mitem_5s1_gif, 0x202},
    {"sw_mitem_6s0.gif", nullptr, page_sw_mitem_6s0_gif, 0x202},
    {"sw_mitem_6s1.gif", nullptr, page_sw_mitem_6s1_gif, 0x202},
    {"sw_mitem_7s0.gif", nullptr, page_sw_mitem_7s0_gif, 0x202},
    {"sw_mitem_7s1.gif", nullptr, page_sw_mitem_7s1_gif, 0x202},
    {"sw_mitem_8s0.gif", nullptr, page_sw_mitem_8s0_gif, 0x202},
    {"sw_mitem_8s1.gif", nullptr, page_sw_mitem_8s1_gif, 0x202},
    {"sw_mitem_9s0.gif", nullptr, page_sw_mitem_9s0_gif, 0x202},
    {"sw_mitem_9s1.gif", nullptr, page_sw_mitem_9s1_gif, 0x202},
    {"sw_rarrow.gif", nullptr, page_sw_rarrow_gif, 0x202},
    {"sw_sfpdown_linkup.gif", nullptr, page_sw_sfpdown_linkup_gif, 0x202},
    {"sw_sfpdown_nolink.gif", nullptr, page_sw_sfpdown_nolink_gif, 0x202},
    {"sw_sfpup_linkup.gif", nullptr, page_sw_sfpup_linkup_gif, 0x202},
    {"sw_sfpup_nolink.gif", nullptr, page_sw_sfpup_nolink_gif, 0x202},
    {"sw_test.htm", nullptr, page_sw_test_htm, 0x0},
    {"sw_up_err.gif", nullptr, page_sw_up_err_gif, 0x202},
    {"sw_up_jack.gif", nullptr, page_sw_up_jack_gif, 0x202},
    {"sw_up_link.gif", nullptr, page_sw_up_link_gif, 0x202},
    {"sw_up_rj45.gif", nullptr, page_sw_up_rj45_gif, 0x202},
    {"swcontrolscpd.xml", nullptr, page_swcontrolscpd_xml, 0x201},
    {"switch.cfg", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"switchpage.cgi", ssphandler_switchpage_cgi, page_vlanlist_htm, 0x4000},
    {"sys_set.cgi", ssphandler_sys_set_cgi, page_system_htm, 0x4000},
    {"system.htm", nullptr, page_system_htm, 0x1},
    {"system_help_k7q.htm", nullptr, page_system_help_k7q_htm, 0x0},
    {"t-line.gif", nullptr, page_t_line_gif, 0x202},
    {"tac_sta.cgi", ssphandler_tac_sta_cgi, page_tacplus_htm, 0x4001},
    {"tacadd.cgi", ssphandler_tacadd_cgi, page_tacplus_htm, 0x4001},
    {"tacadd.htm", nullptr, page_tacadd_htm, 0x1},
    {"tacdel.cgi", ssphandler_tacdel_cgi, page_tacplus_htm, 0x4001},
    {"tacmod.cgi", ssphandler_tacmod_cgi, page_tacplus_htm, 0x4001},
    {"tacplus.htm", nullptr, page_tacplus_htm, 0x1},
    {"tacplus_help_k7q.htm", nullptr, page_tacplus_help_k7q_htm, 0x0},
    {"tftpbackup.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"tftprestore.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"tftpupgrade_k7q.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"time.htm", nullptr, page_time_htm, 0x0},
    {"time_help_k7q.htm", nullptr, page_time_help_k7q_htm, 0x0},
    {"tleftframe.htm", nullptr, page_tleftframe_htm, 0x201},
    {"top.css", nullptr, page_top_css, 0x200},
    {"top.htm", ssphandler_top_htm, page_top_htm, 0x12201},
    {"toport.cgi", ssphandler_toport_cgi, page_vlantoport_htm, 0x4000},
    {"tree.css", nullptr, page_tree_css, 0x202},
    {"tree.js", nullptr, page_tree_js, 0x202},
    {"trunk.cgi", web_standin_handler, page_standin_htm, 0x4000},  // stand-in
    {"trunk.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"updatetime.cgi", ssphandler_updatetime_cgi, page_time_htm, 0x4000},
    {"upgstatus.htm", nullptr, page_standin_htm, 0x0},  // stand-in
    {"upnp_cfg.cgi", ssphandler_upnp_cfg_cgi, page_upnp_progress_htm, 0x4001},
    {"upnp_cfg.htm", nullptr, page_upnp_cfg_htm, 0x0},
    {"upnp_disable.cgi", ssphandler_upnp_disable_cgi, page_upnp_progress_htm, 0x4001},
    {"upnp_enable.cgi", ssphandler_upnp_enable_cgi, page_upnp_progress_htm, 0x4001},
    {"upnp_progress.htm", nullptr, page_upnp_progress_htm, 0x0},
    {"user_param.cgi", ssphandler_user_param_cgi, page_snmp_user_new_htm, 0x4000},
    {"vlan.htm", nullptr, page_vlan_htm, 0x0},
    {"vlan_default.htm", nullptr, page_vlan_default_htm, 0x0},
    {"vlan_porttovlan.htm", nullptr, page_vlan_porttovlan_htm, 0x0},
    {"vlan_redirect.htm", nullptr, page_vlan_redirect_htm, 0x0},
    {"vlan_vlantoport.htm", nullptr, page_vlan_vlantoport_htm, 0x0},
    {"vlancreate.htm", nullptr, page_vlancreate_htm, 0x0},
    {"vlancreate_help_k7q.htm", nullptr, page_vlancreate_help_k7q_htm, 0x0},
    {"vlanedge_private.htm", nullptr, page_vlanedge_private_htm, 0x0},
    {"vlanedge_private_help_k7q.htm", nullptr, page_vlanedge_private_help_k7q_htm, 0x0},
    {"vlaningressfilter.cgi", ssphandler_vlaningressfilter_cgi, page_vlancreate_htm, 0x4000},
    {"vlanlist.htm", nullptr, page_vlanlist_htm, 0x0},
    {"vlannew.htm", nullptr, page_vlannew_htm, 0x0},
    {"vlannew_default.htm", nullptr, page_vlannew_default_htm, 0x0},
    {"vlanportsetting_help_k7q.htm", nullptr, page_vlanportsetting_help_k7q_htm, 0x0},
    {"vlantoport.htm", nullptr, page_vlantoport_htm, 0x0},
    {"webadmin.cgi", ssphandler_webadmin_cgi, page_webadmin_htm, 0x4000},
    {"webadmin.htm", nullptr, page_webadmin_htm, 0x1},
    {nullptr, nullptr, nullptr, 0},
};

// HTTPS mode's plain service: only "/" (redirected to the TLS address) and
// the UPnP description files.
constexpr url_row plain_rows[] = {
    {"", web_https_redirect, page_hidden_htm, 0x30200},
    {"l2devicedesc.xml", nullptr, page_l2devicedesc_xml, 0x201},
    {"swcontrolscpd.xml", nullptr, page_swcontrolscpd_xml, 0x201},
    {nullptr, nullptr, nullptr, 0},
};

}  // namespace

// The two-level look-up starts here: a directory prefix, then a row name within it. The prefix is
// "/", so the names in main_rows carry no leading slash: "/aging.cgi" splits into "/" and the row
// "aging.cgi", which pairs ssphandler_aging_cgi with page_l2dump_htm, and "/" alone leaves the
// empty name of the first row. web_dir_check is attached to the directory, not to a row, so a URL
// added to main_rows comes under it with no further entry. The all-null entry marks the end; a new
// directory goes above it.
extern const url_dir web_dirs_main[] = {
    {"/", main_rows, web_dir_check, 0x73000},
    {nullptr, nullptr, nullptr, 0},
};
// Same prefix as the main list, but with its own rows and its own check function, so nothing added
// to main_rows appears here by itself: "system.htm" has a row there and none here. The empty name
// differs too: page_home_htm without a handler in the main table, web_https_redirect in this one.
// The rows for "l2devicedesc.xml" and "swcontrolscpd.xml" stand in both tables with equal page and
// flags, so a change to one of them must be made twice to keep the two services alike.
extern const url_dir web_dirs_plain[] = {
    {"/", plain_rows, web_plain_dir_check, 0x10000},
    {nullptr, nullptr, nullptr, 0},
};
// The array decays to a pointer to its first entry, so its length is lost to whoever reads through
// this name; the null entry is then the only end mark, and the list must keep it. The extern
// matters on these definitions: a const object at namespace scope otherwise has internal linkage
// unless declared extern earlier, and other source files could not link to it. The initializer is
// the address of a static array, a constant expression, so the pointer is already set before any
// dynamic initialization runs.
extern const url_dir* const http_dirs_full = web_dirs_main;
// Both the pointer and the entries it leads to are const, so a change of service means picking the
// other of these two names, not assigning to one of them. The two lists have the same type and the
// same end mark, so code that walks one can walk the other unchanged; only the rows, the check
// function and the directory flags differ.
extern const url_dir* const http_dirs_redirect = web_dirs_plain;
