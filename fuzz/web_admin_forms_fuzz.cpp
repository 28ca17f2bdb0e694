// The forms of the logging, TACACS+ and time pages as their handlers take
// them: the first byte picks the handler, the rest is the form text (split
// as the server splits it); then the handler's page is rendered whole, so
// the tags read what the handler stored. The services behind them run
// without their start (no flash, no clock, no network): what is fuzzed is
// how the fields are read and what the tags make of the state.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "fuzz/web_form_request.h"
#include "web/httpd.h"
#include "web/web_logging.h"
#include "web/web_tacplus.h"
#include "web/web_time.h"

namespace {

struct target {
    const char* row;  // its page and handler, from the URL table
    bool attach;      // also the attachment-name event
};
constexpr target kTargets[] = {
    {"logger_set.cgi", false}, {"logger_clr.cgi", false}, {"logger_del.cgi", false}, {"logger_add.cgi", false},
    {"logview.htm", false},    {"logfind.htm", false},    {"logresult.cgi", false},  {"events.csv", true},
    {"tac_sta.cgi", false},    {"tacadd.cgi", false},     {"tacdel.cgi", false},     {"showtac.cgi", false},
    {"tacmod.cgi", false},     {"settime.cgi", false},    {"updatetime.cgi", false},
};
const http_service service = {"WEB", 80, 0, web_dirs_main, -1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool settings_ready = (settings_init(), true);  // no items: a save finds none
    (void)settings_ready;
    if (size < 1) return 0;
    const target& t = kTargets[data[0] % (sizeof kTargets / sizeof kTargets[0])];
    const url_row* row = httpd_url_lookup(web_dirs_main, (std::string("/") + t.row).c_str(), nullptr);
    if (!row || !row->handler) __builtin_trap();
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.size() >= size_t(HTTP_TEXT_SIZE)) text.resize(HTTP_TEXT_SIZE - 1);
    text = text.c_str();  // the server's text ends at its first NUL
    http_request* r = httpd_req_create("GET", (std::string("/") + t.row).c_str(), nullptr, -1, &service);
    if (!r) return 0;
    static char* argv[2 * HTTP_FORM_PAIRS];
    web_fuzz_post(*row, r, text.data(), argv);
    if (t.attach) {
        http_event a{};
        a.code = HTTP_EV_ATTACH;
        row->handler(&a, r);
    }
    // The page, piece by piece, as the connection sends it.
    for (int guard = 0; guard < 100000; ++guard) {
        int space = 1400;
        if (!httpd_render(r, &space)) break;
        if (space < 0 || space > 1400) __builtin_trap();
    }
    httpd_req_free(r);
    return 0;
}
