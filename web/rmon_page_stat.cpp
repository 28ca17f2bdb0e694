// The RMON statistics and history pages: per-port etherStats rows enabled,
// disabled and restarted from the page, the history control rows and
// their samples. The probe makes these rows at start; the pages never
// create or delete them.
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "web/rmon_pages.h"

using namespace rmonweb;

// Serves the pages that show and switch the per-port counters, the history control rows and the
// samples of one control row. A handler takes the posted form, keeps the chosen port or index in
// the request and, when further fields came with it, writes to the probe and saves. Tags and loops
// then find their row through those kept values, so a loop pass has to run before the tags that
// print its row. Columns are read from the probe while the page renders, and a failed read has
// already set the tag's output, which is why the tags just return.
int ssploop_rmonhistctrl_tag_index(const uint16_t* args, uint16_t c, http_request* r);
int ssploop_rmonhist_stat_tag_index(const uint16_t* args, uint16_t c, http_request* r);

namespace {

// a1 of the statistics and history control tags: the row the handler chose.
constexpr uint16_t HANDLER_ROW = 10000;
// a0 of the history control loop: valid rows only.
constexpr uint16_t VALID_ROWS = 0xddcd;

// The rows in the first half of a port list split in two, rounded up: 26 ports give 13 and 25
// ports also give 13. Added to a port number it leads to the second half.
int half_high() {
    const int n = uport_count();
    return n - n / 2;
}

}  // namespace

// ---------------------------------------------------------------- handlers

int ssphandler_rmonlite_stat_port_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    const int port = form_number(ev, 0);
    // Kept before the field count is checked, so a form that only picks a port still selects the
    // row for the tags called with HANDLER_ROW.
    keep(r, key(ssphandler_rmonlite_stat_port_cgi), port);
    if (ev->argc < 2) return 0;
    // Enable, disable, or disable and enable again (the counters restart);
    // a refresh writes nothing.
    int action = 0;
    // The posted choice is not the value written: 1 stays 1, 2 becomes 3 and 3 becomes 5. Anything
    // else, including text that is no number, becomes 0.
    switch (form_number(ev, 1)) {
        case 1: action = 1; break;
        case 2: action = 3; break;
        case 3: action = 5; break;
        default: action = 0; break;
    }
    // Ports run from 1 to uport_count() and serve directly as the row index, so the range is
    // checked before the cast to unsigned.
    if (port >= 1 && port <= uport_count()) rmon_row_status_set(G_STATS, 1, uint32_t(port), action);
    save();
    return 0;
}

int ssphandler_rmonlite_histctrl_modify_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    const int index = form_number(ev, 0);
    // With one field the form only chooses a row to show; the tags find it under this key. Two or
    // more fields ask for a change.
    keep(r, key(ssphandler_rmonlite_histctrl_modify_cgi), index);
    if (ev->argc < 2) return 0;
    const int current = form_number(ev, 1);
    int wanted = 0;
    bool written = false;
    // The posted status decides the layout of the rest. From a valid row field 2 is the wanted
    // state; from any other row fields 2, 3 and 4 are interval, owner and wanted state.
    if (current == int(RMON_STATUS_VALID)) {
        // A valid row's interval and owner are not posted (disabled inputs).
        wanted = form_number(ev, 2) == 1 ? 1 : 3;
    } else {
        constexpr const char* kName = "ssphandler_rmonlite_histctrl_modify_cgi";
        constexpr const char* kTitle = "RMON History Control Table modify";
        // Interval and owner go in before the status at the end, so a row being enabled starts
        // with its new settings. The log lines give the column less one: column 5 is logged as 4
        // and column 6 as 5.
        if (write_int(G_HISTORY, 5, uint32_t(index), form_number(ev, 2)) != 0) {
            log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s, rmonp_var_set(var=%d) failed!", kName, 4);
            return error_page(ev, r, kTitle, "Set the RMON_HistCtrl.Interval failed!");
        }
        char owner[TEXT_MAX + 1];
        form_text(ev, 3, owner);
        if (write_text(G_HISTORY, 6, uint32_t(index), owner) != 0) {
            log_printf(LOG_LEVEL_WARNING, LOG_RMON, "%s, rmonp_var_set(var=%d) failed!", kName, 5);
            return error_page(ev, r, kTitle, "Set the RMON_HistCtrl.Owner failed!");
        }
        written = true;
        wanted = form_number(ev, 4) == 1 ? 1 : 3;
    }
    // An interval or owner written to a disabled row is saved too, so that
    // it survives a restart.
    if (wanted == current) {
        // For example, current 3 with a wanted state of 3 writes no status but still saves the new
        // interval or owner, while a valid row left valid has changed nothing and skips the save.
        if (written) save();
        return 0;
    }
    rmon_row_status_set(G_HISTORY, 1, uint32_t(index), wanted);
    save();
    return 0;
}

int ssphandler_rmonlite_histstat_index_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // Writes nothing to the probe. The kept control index is what the sample loop walks and what
    // the sample tags print and read.
    keep(r, key(ssphandler_rmonlite_histstat_index_cgi), form_number(ev, 0));
    return 0;
}

// ---------------------------------------------------------------- loops

int ssploop_rmonhistctrl_tag_index(const uint16_t* a, uint16_t c, http_request* r) {
    // The row found is kept under this function's own address, where sspvar_rmonhistctrl_tag_ssi
    // looks it up.
    return walk_rows(r, key(ssploop_rmonhistctrl_tag_index), c, G_HISTORY, HISTCTRL_STATUS_COL, a[0] == VALID_ROWS,
                     "ssploop_rmonhistctrl_tag_index", LOG_LEVEL_INFO);
}

int ssploop_rmonhist_stat_tag_index(const uint16_t*, uint16_t c, http_request* r) {
    const int control = kept(r, key(ssphandler_rmonlite_histstat_index_cgi), 0);
    // Without a chosen control row the sample table is empty, and the probe is not asked.
    if (control <= 0) return 0;
    return walk_data(r, key(ssploop_rmonhist_stat_tag_index), c, G_HISTORY, 2, 2, uint32_t(control),
                     "ssploop_rmonhist_stat_tag_index");
}

// ---------------------------------------------------------------- variable tags

void sspvar_rmonstat_tag_ssi(const uint16_t* a, tag_result* res, http_request* r) {
    static const char* const kTag = "sspvar_rmonstat_tag_ssi";
    const int n = uport_count();
    // Loop arguments count from 0 and ports from 1, hence the added one. HANDLER_ROW takes the
    // port from the form instead, or 0 when none was kept.
    int p = a[1] == HANDLER_ROW ? kept(r, key(ssphandler_rmonlite_stat_port_cgi), 0) : a[1] + 1;
    // Codes 26 and 27 are owner and status for the second half of the list: with 26 ports,
    // argument 0 means port 14.
    if (a[1] != HANDLER_ROW && (a[0] == 26 || a[0] == 27)) p += half_high();
    const uint32_t index = uint32_t(p);
    uint32_t v = 0;
    switch (a[0]) {
        case 0:
        case 2:
            // The index column is read only to learn that the row exists; the text printed comes
            // from p.
            if (!tag_u32(kTag, G_STATS, 1, 1, index, &v, res, false)) return;
            if (a[0] == 0) {
                if (p == n - 1) web_tag_const(res, " G1");
                else if (p == n) web_tag_const(res, "G2");
                else put_fmt(res, "%02d", p);
            } else {
                if (p < n - 1) put_fmt(res, "%02d", p);
                else put_fmt(res, "G%d", p - n + 2);
            }
            return;
        case 3: {
            rmon_inst at(G_STATS, 1, 2, index);
            uint32_t oid[RMON_OID_MAX];
            // The object identifier is read but not printed; a delivered value just lets the port
            // number through.
            if (tag_read(kTag, at, RMON_ASN_OBJECT_ID, oid, RMON_OID_MAX, nullptr, res, false)) put_fmt(res, "%02d", p);
            return;
        }
        case 1:
        case 24:
        case 27:
        case 4:
        case 5: {
            // These codes share one status read and differ in wording. Code 4 carries its own
            // quotes, and code 5 is the attribute that disables an input of a row that is not
            // valid.
            if (!tag_u32(kTag, G_STATS, 1, STATS_STATUS_COL, index, &v, res, false)) return;
            const bool valid = v == RMON_STATUS_VALID;
            if (a[0] == 4) web_tag_const(res, valid ? "'Disable'" : "'Enable'");
            else if (a[0] == 5) web_tag_const(res, valid ? " " : "disabled");
            else web_tag_const(res, valid ? "<FONT color=green>Enabled" : "Disabled");
            return;
        }
        case 23:
        case 25:
        case 26: {
            char owner[TEXT_MAX + 1];
            if (tag_string(kTag, G_STATS, 20, index, owner, res)) put_text(res, owner);
            return;
        }
        default: {
            // Codes 6 to 22 map to columns 3 to 19, so code 6 reads column 3. Codes not handled
            // above fall back to column 1.
            const uint32_t column = a[0] >= 6 && a[0] <= 22 ? uint32_t(a[0] - 3) : 1;
            if (tag_u32(kTag, G_STATS, 1, column, index, &v, res, false)) put_uint(res, v);
            return;
        }
    }
}

void sspvar_rmonstat_tag_action(const uint16_t* a, tag_result* res, http_request*) {
    // Prints the action numbers that the port handler reads as its second field; 0 is the one that
    // changes nothing there.
    if (a[0] <= 3) web_tag_int(res, a[0]);
}

void sspvar_rmonhistctrl_tag_ssi(const uint16_t* a, tag_result* res, http_request* r) {
    static const char* const kTag = "sspvar_rmonhistctrl_tag_ssi";
    const int row = a[1] == HANDLER_ROW ? kept(r, key(ssphandler_rmonlite_histctrl_modify_cgi), 0)
                                        : kept(r, key(ssploop_rmonhistctrl_tag_index), 0);
    const uint32_t index = uint32_t(row);
    const int n = uport_count();
    uint32_t v = 0;
    switch (a[0]) {
        case 7: web_tag_int(res, 3600); return;
        case 1: {
            rmon_inst at(G_HISTORY, 1, 2, index);
            uint32_t oid[RMON_OID_MAX] = {};
            uint16_t len = 0;
            if (!tag_read(kTag, at, RMON_ASN_OBJECT_ID, oid, RMON_OID_MAX, &len, res, false) || len == 0) return;
            // The data source names its port in the last sub-identifier, so len has to be above
            // zero before this access. A number outside 1 to n prints nothing.
            const int p = int(oid[len - 1]);
            if (p >= 1 && p < n - 1) put_fmt(res, "%02d", p);
            else if (p == n - 1) web_tag_const(res, "G1");
            else if (p == n) web_tag_const(res, "G2");
            return;
        }
        case 2:
        case 3:
        case 4:
            // Codes 2, 3 and 4 read columns 3, 4 and 5. As number codes they print 0 when the
            // value is not delivered.
            if (tag_u32(kTag, G_HISTORY, 1, uint32_t(a[0] + 1), index, &v, res, true)) web_tag_int(res, int32_t(v));
            return;
        case 5: {
            char owner[TEXT_MAX + 1];
            if (tag_string(kTag, G_HISTORY, 6, index, owner, res)) put_text(res, owner);
            return;
        }
        case 6:
        case 8:
        case 9:
        case 10:
        case 11: {
            // Code 8 prints the raw status, so only it asks for the numeric fallback. Code 9
            // disables the inputs of a valid row, which is why the modify handler expects fewer
            // fields from one; 10 and 11 are opposite choices, one of them checked.
            if (!tag_u32(kTag, G_HISTORY, 1, HISTCTRL_STATUS_COL, index, &v, res, a[0] == 8)) return;
            const bool valid = v == RMON_STATUS_VALID;
            if (a[0] == 6) web_tag_const(res, valid ? "<FONT color=green>Enabled" : "Disabled");
            else if (a[0] == 8) web_tag_int(res, int32_t(v));
            else if (a[0] == 9) web_tag_const(res, valid ? "Disabled" : " ");
            else if (a[0] == 10) web_tag_const(res, valid ? "Checked" : " ");
            else web_tag_const(res, valid ? " " : "Checked");
            return;
        }
        default:
            if (tag_u32(kTag, G_HISTORY, 1, 1, index, &v, res, true)) web_tag_int(res, int32_t(v));
            return;
    }
}

void sspvar_rmonhist_stat_tag_ssi(const uint16_t* a, tag_result* res, http_request* r) {
    static const char* const kTag = "sspvar_rmonhist_stat_tag_ssi";
    const int control = kept(r, key(ssphandler_rmonlite_histstat_index_cgi), 0);
    if (a[0] == 0) {
        web_tag_int(res, control);
        return;
    }
    const uint32_t sample = uint32_t(kept(r, key(ssploop_rmonhist_stat_tag_index), 0));
    // Codes 2 and 4 to 15 are the column numbers themselves; the rest, 3 among them, read column
    // 1.
    const uint32_t column = a[0] == 2 || (a[0] >= 4 && a[0] <= 15) ? a[0] : 1;
    // A sample needs two indexes, the control row first and then the sample number kept by the
    // loop.
    rmon_inst at(G_HISTORY, 2, column, uint32_t(control), sample);
    uint32_t v = 0;
    if (tag_read(kTag, at, RMON_ASN_INTEGER, &v, 4, nullptr, res, false)) put_uint(res, v);
}
