// One request of a form fuzz target: the row's URL with the form as its
// query, dispatched and rendered to the end as the server would, without
// a connection.
#pragma once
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
