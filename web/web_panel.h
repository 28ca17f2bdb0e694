// The port tags every per-port page shares (port ranges, port names, the
// port count, layout for large boards) and the front-panel status: one
// status word per user port, the LED pictures and the panel pages' handler.
#pragma once
#include <cstddef>
#include <cstdint>

#include "web/httpd.h"

// Status word bits of a port.
enum : uint32_t {
    WEB_PORT_LINK = 0x01,
    WEB_PORT_FULL_DUPLEX = 0x02,
    WEB_PORT_OVER_10M = 0x04,
    WEB_PORT_OVER_100M = 0x08,
    WEB_PORT_DISABLED = 0x10,
    WEB_PORT_FIBRE = 0x40,
    WEB_PORT_GIGABIT = 0x80,
};

// The text buffer the port tags build their text in; the next tag may
// overwrite it (pages render one at a time).
constexpr size_t WEB_PORT_TEXT_SIZE = 1024;
extern char web_port_text[WEB_PORT_TEXT_SIZE];

// A MAC address as the address tables show it ("00-1A-2B-3C-4D-5E"), in
// web_port_text.
const char* web_mac_text(const uint8_t mac[6]);

// A user port's number as "%02u" in a buffer of its own, reused by the
// next call (pages render one at a time).
const char* web_port_label(int uport);

// The user port of pass c of port range `code` (0 when the code has none).
int web_range_port(int code, int c);

// 1 when user port p is a gigabit port of the switch.
int web_port_is_gigabit(int uport);
// The status word of a user port; without `full` only the gigabit and
// fibre bits.
uint32_t web_port_status_word(int uport, int full);
// The words of ports 1..N as "0x%x" joined by ",", cut to fit `size`.
void web_port_status_list(char* out, size_t size, int full);

// The tags (the compiled pages declare them too).
int ssploop_port_tag_range(const uint16_t* args, uint16_t counter, http_request* request);
int ssploop_port_tag_once(const uint16_t* args, uint16_t counter, http_request* request);
int ssploop_port_tag_board(const uint16_t* args, uint16_t counter, http_request* request);
void sspvar_port_tag_number(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_port_tag_count(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_port_tag_rowspan(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_panel_tag_imgsize(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_panel_tag_size(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_panel_tag_height(const uint16_t* args, tag_result* result, http_request* request);

int ssphandler_panel_common(http_event* event, http_request* request);
int ssphandler_top_htm(http_event* event, http_request* request);
int ssphandler_panel_cgi(http_event* event, http_request* request);
