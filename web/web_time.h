// The time page's form, as its handler applies it, and the text of the
// last SNTP result.
#pragma once
#include <cstddef>
#include <cstdint>

#include "web/httpd.h"

struct settime_outcome {
    bool changed;    // the zone, daylight saving, server, interval or polling switch
    bool queried;    // an SNTP query ran
    bool clock_set;  // the clock was set by hand
};
// Applies the fields of settime.cgi: 0, or -1 when the SNTP server was
// refused (what changed before it stays in memory).
int settime_form_apply(const http_event* event, settime_outcome* out);

// "N/A", "OK at Mon Jan 01 00:00:05 2007\n" and the other forms of the
// last result.
void sntp_result_text(int result, int64_t last, char* out, size_t size);

int ssphandler_settime_cgi(http_event* event, http_request* request);
int ssphandler_updatetime_cgi(http_event* event, http_request* request);
