// The VLAN pages' shared pieces: membership strings, port masks, the
// comma-list splitter and the form-number reader, used by the VLAN, membership
// and VLAN port setting handlers (and their fuzz target).
#pragma once
#include <cstdint>

#include "managers/uport_map.h"
#include "web/web_forms.h"

struct http_event;
struct http_request;

// A set of user ports 1..64: bit p-1 of the two words for port p.
struct web_port_mask {
    uint32_t w[2];
};
inline void web_mask_set(web_port_mask* m, int port) { m->w[(port - 1) / 32] |= 1u << ((port - 1) % 32); }
inline bool web_mask_test(const web_port_mask* m, int port) {
    return port >= 1 && port <= 64 && (m->w[(port - 1) / 32] >> ((port - 1) % 32)) & 1u;
}

// The number of user ports N (never above 64).
int web_uport_count();

// A form value read as a decimal number: leading blanks, optional sign, then digits; text
// that is not a number (or empty, or none) reads as 0; a value beyond the
// 32-bit range is clamped, never wraps.
int32_t web_form_int(const char* text);

// Membership string, one character per user port: '2' tagged member, '1'
// untagged member, anything else not a member. Only the first N characters
// (and not beyond the string's end) count.
void web_vlan_string_to_upbmp(const char* text, upbmp* members, upbmp* untagged);
void web_vlan_string_to_mask(const char* text, web_port_mask* members, web_port_mask* untagged,
                             web_port_mask* all);
// The membership string of a VLAN from the manager ('2' member, then '1'
// untagged member, '0' otherwise): N characters and the terminator; buffer
// of at least 65 bytes.
void web_vlan_string_of(int vid, char* out);

// Splits text at any delimiter character. The first call (with text) turns
// every delimiter into a terminator and returns the first field, even when
// empty; later calls (text none) return the next non-empty field, none when
// used up. One state for the web thread.
char* web_token_next(char* text, const char* delimiters);

// The port list text of a mask for log lines (" %d," / " G1," / " G2,").
void web_port_list_text(const web_port_mask* mask, char* out, int size);

// Trunk consistency of a member mask: 0, or the trunk number (id + 1) that
// the mask holds only partly.
int web_vlan_trunk_split(const web_port_mask* members);

// Moves the PVID of every port of `ports` that points at vid to the
// highest other VLAN holding the port (1 when none does).
void web_vlan_pvid_rehome(int vid, const web_port_mask* ports);

// Error page titled "VLAN" with the switch-API text of code; 1.
int web_vlan_error_page(http_event* event, http_request* request, int code);

// Membership update of one VLAN from a membership string: 0, or 1 after
// the error page it set.
int web_vlan_members_update(http_event* event, http_request* request, int vid, const char* text);

// 1 when the user port belongs to two VLANs or more.
int web_vlan_port_is_shared(int port);

// Handlers of the VLAN pages' forms.
int ssphandler_createvlan_cgi(http_event* event, http_request* request);
int ssphandler_createmvlan_cgi(http_event* event, http_request* request);
int ssphandler_delvlan_cgi(http_event* event, http_request* request);
int ssphandler_newvlan_cgi(http_event* event, http_request* request);
int ssphandler_switchpage_cgi(http_event* event, http_request* request);
int ssphandler_pagevlan_cgi(http_event* event, http_request* request);
int ssphandler_showvlan_cgi(http_event* event, http_request* request);
int ssphandler_new_default_vid_cgi(http_event* event, http_request* request);
int ssphandler_vlaningressfilter_cgi(http_event* event, http_request* request);
int ssphandler_setvlan_cgi(http_event* event, http_request* request);
int ssphandler_portsetting_cgi(http_event* event, http_request* request);
int ssphandler_private_vlan_edge_cgi(http_event* event, http_request* request);
int ssphandler_showaddpvlan_cgi(http_event* event, http_request* request);
int ssphandler_addpvlan_cgi(http_event* event, http_request* request);
int ssphandler_delpvlan_cgi(http_event* event, http_request* request);
int ssphandler_toport_cgi(http_event* event, http_request* request);
int ssphandler_setvlantp_cgi(http_event* event, http_request* request);
int ssphandler_setlagvlantp_cgi(http_event* event, http_request* request);
