// The logging pages' shared pieces beyond their handlers and tags: the page
// navigator of the record pages and the quoting of the CSV export.
#pragma once
#include <cstddef>
#include <cstdint>

#include "web/httpd.h"

// One of the navigator's nine slots: a page number and how it is shown
// (0 not shown, 1 alone, 2 followed by ",&nbsp;", 3 by "&nbsp;...&nbsp;").
struct logview_pager_slot {
    uint32_t page, kind;
};
// The navigator of page p of n.
void logview_pager_build(uint32_t p, uint32_t n, logview_pager_slot* slots);

// A message as the inside of a quoted CSV field: every double quote
// doubled, cut to fit `size` (with its NUL) never inside a doubled quote.
// The length written.
size_t logcsv_quote(char* out, size_t size, const char* text);

int ssphandler_logger_set_cgi(http_event* event, http_request* request);
int ssphandler_logger_clr_cgi(http_event* event, http_request* request);
int ssphandler_logger_del_cgi(http_event* event, http_request* request);
int ssphandler_logger_add_cgi(http_event* event, http_request* request);
int ssphandler_logview_htm(http_event* event, http_request* request);
int ssphandler_logfind_htm(http_event* event, http_request* request);
int ssphandler_logresult_cgi(http_event* event, http_request* request);
int ssphandler_events_csv(http_event* event, http_request* request);
