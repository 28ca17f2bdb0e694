// The port pages: port settings (the list and the two port forms),
// statistics, port mirroring and cable diagnostics; and the parsing of their
// form fields, kept apart so the fuzz target reaches it without a board.
#pragma once
#include <cstdint>

#include "web/httpd.h"
#include "web/web_vlan.h"

// ---- form fields (web/web_port_forms.cpp)

// A speed option of the port forms ("1" to "5"): speed in Mbit/s, duplex
// (1 full) and the advertisement bits with autonegotiation on. Any other
// text: 0, half, no bits.
struct web_speed_choice {
    int speed;
    int duplex;
    uint32_t advert;
};
web_speed_choice web_speed_option(const char* value);
// The option value of a speed and duplex (1000 any duplex: 5; unknown: 1).
int web_speed_option_of(int speed, int duplex);
// A form flag: on when its first character is '1'.
bool web_form_on(const char* value);
// One '1' or '0' per user port 1..n (a missing character is '0') as a
// port mask; n at most 64.
void web_port_flags_text(const char* text, int n, web_port_mask* out);
// A port's name in log lines and on the cable page: "G1" / "G2" for the
// gigabit ports N-1 and N, else the number; buffer of at least 12 bytes.
void web_port_log_name(int port, int n, char* out);

// ---- shared by the port pages

// Error page with `title` and the switch API's text of `code` ("Unknown
// error" outside -18..0), " Retry " going back; 1.
int web_api_error_page(http_event* event, http_request* request, const char* title, int code);
int web_stat_error_page(http_event* event, http_request* request, int code);
int web_mirror_error_page(http_event* event, http_request* request, int code);
int web_cable_error_page(http_event* event, http_request* request, int code);

// ---- handlers
int ssphandler_setport_cgi(http_event* event, http_request* request);
int ssphandler_portset_cgi(http_event* event, http_request* request);
int ssphandler_fiberportset_cgi(http_event* event, http_request* request);
int ssphandler_counters_cgi(http_event* event, http_request* request);
int ssphandler_clear_counter_cgi(http_event* event, http_request* request);
int ssphandler_mirror_cgi(http_event* event, http_request* request);
int ssphandler_mode_cgi(http_event* event, http_request* request);
int ssphandler_cable_cgi(http_event* event, http_request* request);
