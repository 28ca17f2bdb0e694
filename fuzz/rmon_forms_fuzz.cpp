// The RMON pages' forms as anyone may post them: each line of the input is
// one request, its first byte the row (a handler or a list page), the rest
// the form text. The request runs through the server's dispatch and
// renderer on a table of the RMON rows without the session hook, so every
// handler's fields (indexes, numbers, owners and descriptions of any length
// and bytes) and every tag of the pages they serve are reached. The probe's
// tables are built without its threads and return to their start-up
// content after every input; the alarm and event tables must stay within
// their sizes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "fuzz/rmon_fuzz.h"
#include "fuzz/web_form_request.h"
#include "web/htmpages.h"
#include "web/httpd.h"
#include "web/rmon_pages.h"

namespace {

const url_row kRows[] = {
    {"rmonlite_alarm_create.cgi", ssphandler_rmonlite_alarm_create_cgi, page_rmonlite_alarm_modify_cgi, 0x4000},
    {"rmonlite_alarm_modify.cgi", ssphandler_rmonlite_alarm_modify_cgi, page_rmonlite_alarm_modify_cgi, 0x4000},
    {"rmonlite_alarm_delete.cgi", ssphandler_rmonlite_alarm_delete_cgi, page_rmonlite_alarm_overview_htm, 0x4000},
    {"rmonlite_event_create.cgi", ssphandler_rmonlite_event_create_cgi, page_rmonlite_event_modify_cgi, 0x4000},
    {"rmonlite_event_modify.cgi", ssphandler_rmonlite_event_modify_cgi, page_rmonlite_event_modify_cgi, 0x4000},
    {"rmonlite_event_delete.cgi", ssphandler_rmonlite_event_delete_cgi, page_rmonlite_event_overview_htm, 0x4000},
    {"rmonlite_eventlog_index.cgi", ssphandler_rmonlite_eventlog_index_cgi, page_rmonlite_eventlog_index_cgi, 0x4000},
    {"rmonlite_stat_port.cgi", ssphandler_rmonlite_stat_port_cgi, page_rmonlite_stat_port_cgi, 0x4000},
    {"rmonlite_histctrl_modify.cgi", ssphandler_rmonlite_histctrl_modify_cgi, page_rmonlite_histctrl_modify_cgi,
     0x4000},
    {"rmonlite_histstat_index.cgi", ssphandler_rmonlite_histstat_index_cgi, page_rmonlite_histstat_index_cgi, 0x4000},
    {"rmonlite_alarm_overview.htm", nullptr, page_rmonlite_alarm_overview_htm, 0},
    {"rmonlite_event_overview.htm", nullptr, page_rmonlite_event_overview_htm, 0},
    {"rmonlite_eventlog_indexview.htm", nullptr, page_rmonlite_eventlog_indexview_htm, 0},
    {"rmonlite_stat_overview.htm", nullptr, page_rmonlite_stat_overview_htm, 0},
    {"rmonlite_histctrl_overview.htm", nullptr, page_rmonlite_histctrl_overview_htm, 0},
    {"rmonlite_histstat_indexview.htm", nullptr, page_rmonlite_histstat_indexview_htm, 0},
    {"errormsg.htm", nullptr, page_errormsg_htm, 0},
    {nullptr, nullptr, nullptr, 0},
};
constexpr int kRowCount = int(sizeof kRows / sizeof kRows[0]) - 1;
const url_dir kDirs[] = {{"/", kRows, nullptr, 0}, {nullptr, nullptr, nullptr, 0}};
const http_service kService = {"WEB", 80, 0, kDirs, -1};


// Rows of a control table by walking its status column.
int rows(uint32_t group, uint32_t status_column) {
    int n = 0;
    rmon_inst at(group, 1, status_column, 0);
    for (int guard = 0; guard < 70000; ++guard) {
        uint32_t v = 0;
        if (!rmon_inst_read(at, 0, RMON_ASN_INTEGER, &v, 4).ok()) break;
        if (!at.in(group, 1, status_column)) break;
        ++n;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        // A small board keeps the per-port lists short; G1 and G2 are
        // ports 7 and 8.
        rmonfuzz::tables(8);
        // A medium without items: the pages' saves reach it and store nothing.
        settings_init(nullptr, 0);
        return true;
    }();
    (void)started;
    const std::string in(reinterpret_cast<const char*>(data), size);
    web_fuzz_lines(&kService, kRows, kRowCount, in, 40, [] {});
    if (rows(rmonweb::G_ALARM, rmonweb::ALARM_STATUS_COL) > 30 || rows(rmonweb::G_EVENT, rmonweb::EVENT_STATUS_COL) > 60)
        std::abort();
    rmonprobe_tables_reset();
    return 0;
}
