// The address table and static multicast pages: handlers and tags (the
// compiled pages declare the tags too).
#pragma once
#include <cstdint>

#include "managers/uport_map.h"
#include "web/httpd.h"

// A VLAN id of a form: decimal digits up to 65535; 0, or -1 for other text.
int web_l2_vid_parse(const char* text, uint32_t* vid);

int ssphandler_aging_cgi(http_event* event, http_request* request);
int ssphandler_l2dump_cgi(http_event* event, http_request* request);
int ssphandler_pagel2dump_cgi(http_event* event, http_request* request);
int ssphandler_l2lookup_cgi(http_event* event, http_request* request);
int ssphandler_l2clear_cgi(http_event* event, http_request* request);
int ssphandler_l2add_cgi(http_event* event, http_request* request);
int ssphandler_l2del_cgi(http_event* event, http_request* request);

// Static multicast: the MAC text of the forms (exactly 17 characters,
// groups of two separated by any character) read into 6 bytes: 0 or -1.
int web_mcast_mac_parse(const char* text, uint8_t mac[6]);
int ssphandler_mcastadd_cgi(http_event* event, http_request* request);
int ssphandler_mcastdel_cgi(http_event* event, http_request* request);
int ssphandler_mcastmodify_cgi(http_event* event, http_request* request);
int ssphandler_showmcasteid_cgi(http_event* event, http_request* request);
// The member text of the group table: "%d," per port, "G1,", "G2", a
// "<BR>" before the 9th, 16th, 23rd ... member, "&nbsp;" without members.
void web_mcast_members_text(const upbmp* ports, int port_count, char* out, int size);
