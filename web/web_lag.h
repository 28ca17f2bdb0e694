// The link aggregation pages: LACP (system priority and the per-port list),
// the LACP port properties, the LAG list and LAG member page, and the
// static trunk page. A LAG is not a record of its own: LAG n is the set of
// ports that run LACP with actor admin key n. LAGs 1 and 2 take the 10/100
// ports, LAG 3 the two gigabit ports.
#pragma once
#include <cstdint>

#include "web/httpd.h"

// ---- form fields (web/web_lag_forms.cpp), kept apart for the fuzz target

// The most entries a trunk member list is read for: one beyond the largest
// per-trunk limit a board can have, so that an over-long list is seen.
constexpr int WEB_TRUNK_LIST_MAX = 65;

// The non-zero entries of a trunk member list ("3, 4, 0, 0"), in order:
// the text is split at ','; each field is read as a decimal number
// (leading blanks and a sign allowed, anything else reads 0) and zeros are
// skipped. Stops after `cap` entries (at most WEB_TRUNK_LIST_MAX).
struct web_trunk_list {
    int count;
    int32_t ports[WEB_TRUNK_LIST_MAX];
};
void web_trunk_list_parse(const char* text, int cap, web_trunk_list* out);

// One flag per user port from a form value of exactly n characters: bit
// p-1 set when character p-1 is '1'. False (nothing set) when the value is
// not exactly n characters long or n is outside 1..64.
bool web_lag_port_flags(const char* text, int n, uint64_t* out);

// ---- shared by the LAG and trunk pages

// 1 when trunk group t has a member port that runs LACP, else 0 (also for
// a trunk id outside the board's groups). The table is built once per
// request.
int web_lag_is_lacp(http_request* request, int t);

// ---- handlers
int ssphandler_lacp_cgi(http_event* event, http_request* request);
int ssphandler_lacp_port_htm(http_event* event, http_request* request);
int ssphandler_lacpport_cgi(http_event* event, http_request* request);
int ssphandler_lag_lacp_htm(http_event* event, http_request* request);
int ssphandler_setlag_cgi(http_event* event, http_request* request);
int ssphandler_trunk_cgi(http_event* event, http_request* request);
