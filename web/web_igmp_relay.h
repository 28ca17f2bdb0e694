// The IGMP snooping pages and the DHCP relay pages: their handlers, their
// tags and the form readers the fuzz target drives.
#pragma once
#include <cstdint>

#include "core/settings_holders.h"
#include "web/httpd.h"

// ---- IGMP snooping
// What one post of the IGMP form asks for, read by field name.
struct igmp_form {
    bool snooping, proxy, querier;
    uint8_t routers[9];         // bit p of byte p / 8 for user port p (1..64)
    uint8_t param_id[16];       // posted "p" parameters within the accepted range
    uint16_t param_value[16];
    int params;                 // used entries of param_id/param_value
    int params_ignored;         // "p" fields that were out of range, 0 or unknown
};
// Reads the posted fields of the IGMP form (N user ports).
void igmp_form_read(const http_event* event, int port_count, igmp_form* out);
// The member text of a port set: "&nbsp;" and each port ("%d,", "G1,",
// "G2") in ascending order, cut to fit `size` (at least 1).
void igmp_port_list_text(const uint8_t* bits, int port_count, char* out, int size);
// Rows and ports per row of the router-port grid for N ports.
void igmp_router_grid(int port_count, int* rows, int* per_row);

int ssphandler_igmpsnoop_cgi(http_event* event, http_request* request);
void sspvar_igmp_tag_init(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_igmp_tag_markup(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_igmp_tag_param(const uint16_t* args, tag_result* result, http_request* request);
int ssploop_igmp_tag_routerrow(const uint16_t* args, uint16_t counter, http_request* request);
void sspvar_igmp_tag_routerports(const uint16_t* args, tag_result* result, http_request* request);
int ssploop_igmpgrp_tag_group(const uint16_t* args, uint16_t counter, http_request* request);
void sspvar_igmpgrp_tag_row(const uint16_t* args, tag_result* result, http_request* request);
int ssploop_igmp_dynrouter_tag_vlan(const uint16_t* args, uint16_t counter, http_request* request);
void sspvar_igmp_dynrouter_tag_row(const uint16_t* args, tag_result* result, http_request* request);

// ---- DHCP relay
// The server text as the relay may store it: a strict dotted quad (four
// decimal numbers 0-255 without signs, blanks or leading zeros) of at most
// 15 characters, copied into a zero-filled 16-byte field. false otherwise.
bool dhcprelay_server_text_read(const char* text, char out[DHCPRELAY_SERVER_SIZE]);
// The relay VLAN list of the VLAN form: ids joined by ",", empty fields and
// 0 skipped. false (out untouched) for a text over 39 characters, more
// than eight ids, or a field that is not an id 1-4094.
bool dhcprelay_vlan_list_read(const char* text, uint16_t out[DHCPRELAY_VLAN_COUNT]);

int ssphandler_dhcprelay_cgi(http_event* event, http_request* request);
int ssphandler_setvlan_interface_cgi(http_event* event, http_request* request);
void sspvar_dhcprelay_tag_mode(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_dhcprelay_tag_info(const uint16_t* args, tag_result* result, http_request* request);
