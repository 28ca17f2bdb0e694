// One request of a form fuzz target: the row's URL with the form as its
// query, dispatched and rendered to the end as the server would, without
// a connection.
#pragma once
#include <algorithm>
#include <string>

#include "web/httpd.h"

inline void web_fuzz_request(const http_service* service, const url_row& row, const std::string& form) {
    const std::string url = std::string("/") + row.name;
    http_request* r = httpd_req_create("GET", url.c_str(), form.c_str(), -1, service);
    if (!r) return;
    httpd_req_header(r, nullptr, nullptr);
    long length = 0;
    httpd_req_dispatch(r, &length);
    while (httpd_resp_headers(r)) {
    }
    for (;;) {
        int space = 1400;
        if (!httpd_render(r, &space)) break;
    }
    httpd_req_free(r);
}

// Runs the row's handler on `text` (split in place) as a posted form, as
// the server does, and sets the page the request renders next.
inline void web_fuzz_post(const url_row& row, http_request* r, char* text, char** argv) {
    http_event ev{};
    ev.code = HTTP_EV_FORM;
    ev.page = row.page;
    ev.flags = row.flags;
    ev.argv = argv;
    ev.argc = httpd_form_split(text, argv, HTTP_FORM_PAIRS);
    if (ev.argc < 0 || ev.argc > HTTP_FORM_PAIRS) __builtin_trap();
    r->page = row.handler(&ev, r) == 1 ? ev.page : row.page;
}

// The requests of a form fuzz target, one a line of `in`, at most `most`:
// a line's first byte picks one of the `count` rows, the rest is its form
// (cut to what a request holds). `after` runs after each request.
template <typename After>
void web_fuzz_lines(const http_service* service, const url_row* rows, int count, const std::string& in, int most,
                    After after) {
    size_t at = 0;
    for (int n = 0; n < most && at < in.size(); ++n) {
        size_t end = in.find('\n', at);
        if (end == std::string::npos) end = in.size();
        if (end > at) {
            const url_row& row = rows[static_cast<uint8_t>(in[at]) % count];
            web_fuzz_request(service, row, in.substr(at + 1, std::min<size_t>(end - at - 1, HTTP_TEXT_SIZE - 1)));
            after();
        }
        at = end + 1;
    }
}
