// The SNMP pages' forms as a browser (or anyone) posts them: each line of
// the input is one request, its first byte the row (a handler or an entry
// page), the rest the form text. The request runs through the server's
// dispatch and renderer on a table of the SNMP rows without the session
// hook, so every handler's fields and every tag of the pages it serves are
// reached, the engine-ID text of snmp_id.cgi included. The tables start at
// the factory settings for each input; they must stay within their counts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/board_info.h"
#include "core/settings.h"
#include "fuzz/web_form_request.h"
#include "platform/board.h"
#include "snmp/snmp.h"
#include "snmp/snmp_agent.h"
#include "web/htmpages.h"
#include "web/httpd.h"
#include "web/snmp_page_handlers.h"

namespace {

const url_row kRows[] = {
    {"snmp_group_new.cgi", ssphandler_snmp_group_new_cgi, page_snmp_group_list_htm, 0x4000},
    {"showgroup.cgi", ssphandler_showgroup_cgi, page_snmp_group_htm, 0x4000},
    {"delgroup.cgi", ssphandler_delgroup_cgi, page_snmp_group_list_htm, 0x4000},
    {"editgroup.cgi", ssphandler_editgroup_cgi, page_snmp_group_list_htm, 0x4000},
    {"pagegroup.cgi", ssphandler_pagegroup_cgi, page_snmp_group_list_htm, 0x4000},
    {"user_param.cgi", ssphandler_user_param_cgi, page_snmp_user_new_htm, 0x4000},
    {"snmp_user_new.cgi", ssphandler_snmp_user_new_cgi, page_snmp_user_list_htm, 0x4000},
    {"showuser.cgi", ssphandler_showuser_cgi, page_snmp_user_htm, 0x4000},
    {"deluser.cgi", ssphandler_deluser_cgi, page_snmp_user_list_htm, 0x4000},
    {"edituser.cgi", ssphandler_edituser_cgi, page_snmp_user_list_htm, 0x4000},
    {"pageuser.cgi", ssphandler_pageuser_cgi, page_snmp_user_list_htm, 0x4000},
    {"snmp_community_new.cgi", ssphandler_snmp_community_new_cgi, page_snmp_community_list_htm, 0x4000},
    {"showcommunity.cgi", ssphandler_showcommunity_cgi, page_snmp_community_htm, 0x4000},
    {"editcommunity.cgi", ssphandler_editcommunity_cgi, page_snmp_community_list_htm, 0x4000},
    {"delcommunity.cgi", ssphandler_delcommunity_cgi, page_snmp_community_list_htm, 0x4000},
    {"pagecommunity.cgi", ssphandler_pagecommunity_cgi, page_snmp_community_list_htm, 0x4000},
    {"snmp_trap_new.cgi", ssphandler_snmp_trap_new_cgi, page_snmp_trap_list_htm, 0x4000},
    {"showtrap.cgi", ssphandler_showtrap_cgi, page_snmp_trap_htm, 0x4000},
    {"edittrap.cgi", ssphandler_edittrap_cgi, page_snmp_trap_list_htm, 0x4000},
    {"deltrap.cgi", ssphandler_deltrap_cgi, page_snmp_trap_list_htm, 0x4000},
    {"pagetrap.cgi", ssphandler_pagetrap_cgi, page_snmp_trap_list_htm, 0x4000},
    {"snmp_id.cgi", ssphandler_snmp_id_cgi, page_snmp_config_htm, 0x4000},
    {"snmp_group_new.htm", nullptr, page_snmp_group_new_htm, 0},
    {"snmp_user_new.htm", nullptr, page_snmp_user_new_htm, 0},
    {"snmp_community_new.htm", nullptr, page_snmp_community_new_htm, 0},
    {"snmp_trap_new.htm", nullptr, page_snmp_trap_new_htm, 0},
    {"snmp_id.htm", nullptr, page_snmp_id_htm, 0},
    {"errormsg.htm", nullptr, page_errormsg_htm, 0},
    {nullptr, nullptr, nullptr, 0},
};
constexpr int kRowCount = int(sizeof kRows / sizeof kRows[0]) - 1;
const url_dir kDirs[] = {{"/", kRows, nullptr, 0}, {nullptr, nullptr, nullptr, 0}};
const http_service kService = {"WEB", 80, 0, kDirs, -1};


void check_counts() {
    snmpmgr_guard g;
    const snmpmgr_tables_t* t = snmpmgr_tables();
    if (t->group_count > uint32_t(SNMPMGR_ROWS) || t->user_count > uint32_t(SNMPMGR_ROWS) ||
        t->community_count > uint32_t(SNMPMGR_ROWS) || t->trap_count > uint32_t(SNMPMGR_ROWS) ||
        t->engineid_len > uint32_t(SNMPMGR_ENGINEID_MAX))
        std::abort();
    for (uint32_t i = 0; i < t->user_count; ++i) {
        snmpmgr_user_entry u;
        if (snmpmgr_user_get(int(i), &u) != 0 || strnlen(u.phrase, sizeof u.phrase) >= sizeof u.phrase) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        board_info.board_name = "L2 SNMP Switch";
        board_info.uport_count = 26;
        plat_set_port_offset(40100);
        // A medium without items: the pages' saves reach it and store nothing.
        settings_init(nullptr, 0);
        snmpagent_start();
        return true;
    }();
    (void)started;
    snmpmgr_unapply_all();
    snmpmgr_defaults_set();
    const std::string in(reinterpret_cast<const char*>(data), size);
    web_fuzz_lines(&kService, kRows, kRowCount, in, 16, check_counts);
    snmpagent_sync();
    return 0;
}
