// Field parsing of the port pages' forms and their shared error page.
#include <cstdio>
#include <cstring>

#include "switchapi/bcm_error.h"
#include "web/web_ports.h"

// Translates between the port forms' posted text and the values the port code works with, and
// words its failures. A speed option "1" to "5" becomes speed, duplex and advertisement bits, and
// web_speed_option_of goes the other way to preselect the option. The error pages differ in title
// and share web_api_error_page.
web_speed_choice web_speed_option(const char* value) {
    static constexpr struct {
        char option;
        web_speed_choice choice;
    } options[] = {
        {'1', {10, 0, 0x01}}, {'2', {10, 1, 0x03}}, {'3', {100, 0, 0x07}}, {'4', {100, 1, 0x0f}}, {'5', {1000, 1, 0x2f}},
    };
    // Exactly one character is accepted; "", "12" or "9" give all zeroes.
    if (value && value[0] && !value[1])
        for (const auto& o : options)
            if (o.option == value[0]) return o.choice;
    return {0, 0, 0};
}

int web_speed_option_of(int speed, int duplex) {
    if (speed == 10) return duplex == 1 ? 2 : 1;
    if (speed == 100) return duplex == 1 ? 4 : 3;
    if (speed == 1000) return 5;
    // An unknown speed is shown as option 1.
    return 1;
}

bool web_form_on(const char* value) { return value && value[0] == '1'; }

// Character i stands for port i + 1: "101" sets ports 1 and 3.
void web_port_flags_text(const char* text, int n, web_port_mask* out) {
    *out = web_port_mask{};
    if (!text) return;
    if (n > 64) n = 64;
    // The text ends at its terminator; characters beyond n are not ports.
    for (int i = 0; i < n && text[i]; ++i)
        if (text[i] == '1') web_mask_set(out, i + 1);
}

void web_port_log_name(int port, int n, char* out) {
    // With n 26, port 25 is "G1" and 26 is "G2". out must hold 12 bytes.
    if (port == n - 1 && n >= 2) std::snprintf(out, 12, "G1");
    else if (port == n && n >= 2) std::snprintf(out, 12, "G2");
    else std::snprintf(out, 12, "%d", port);
}

int web_api_error_page(http_event* ev, http_request* r, const char* title, int code) {
    // Codes 0 to -18 are looked up; others get the fixed text.
    const char* text = code <= 0 && code >= -18 ? bcm_errmsg(code) : "Unknown error";
    return web_error_page(ev, r, title, text, " Retry ", "history.go(-1)");
}
int web_stat_error_page(http_event* ev, http_request* r, int code) {
    return web_api_error_page(ev, r, "STATISTICS", code);
}
int web_mirror_error_page(http_event* ev, http_request* r, int code) {
    return web_api_error_page(ev, r, "MIRROR", code);
}
int web_cable_error_page(http_event* ev, http_request* r, int code) {
    return web_api_error_page(ev, r, "CABLE DIAGNOSTIC", code);
}
