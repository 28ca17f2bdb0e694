// The spanning-tree pages: RSTP (bridge settings, port participation and
// status, port properties) and MSTP (properties, region and instances,
// bridge priorities, port settings, port priority and path cost, port
// status), with the VLAN-list check and printer of the instance page.
#pragma once
#include <cstddef>
#include <cstdint>

#include "web/httpd.h"

// The longest VLAN list the instance page's "VLAN Range" field holds; a
// longer posted list is refused by the check.
constexpr size_t MSTP_WEB_VLIST_MAX = 128;
constexpr int MSTP_WEB_LIST_BAD = 467;

// The instance page's VLAN-list check: 0 when `text` is a list of existing
// VLANs and ranges ("1,3-5"), else 467. Reads only the first `len` bytes
// (or up to a NUL); a text longer than `field_max` is refused unread.
int mstp_web_vlan_list_check_with(const char* text, size_t len, size_t field_max, bool (*exists)(int vid));
// The same against the VLAN manager, for a NUL-terminated text.
int mstp_web_vlan_list_check(const char* text);

// One chunk of an instance's VLAN list ("1-100, 200, "), starting at VLAN
// `pos` of the 4,096-bit `bitmap`; the text goes to `out` (at least
// MSTP_WEB_CHUNK_SIZE bytes). Answers the position of the next chunk,
// 4095 after the last.
constexpr size_t MSTP_WEB_CHUNK_SIZE = 128;
constexpr int MSTP_WEB_LIST_END = 4095;
int mstp_web_vlan_chunk(const uint8_t bitmap[512], int pos, char* out);

// ---- RSTP pages
int ssphandler_rstpset_cgi(http_event* event, http_request* request);
int ssphandler_rstpport_cgi(http_event* event, http_request* request);
int ssphandler_rstppset_cgi(http_event* event, http_request* request);
int ssphandler_rstpjoin_cgi(http_event* event, http_request* request);
void sspvar_rstp_tag_info(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_rstp_tag_bridge(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_rstpport_tag_param(const uint16_t* args, tag_result* result, http_request* request);

// ---- MSTP pages
int ssphandler_mstpset_cgi(http_event* event, http_request* request);
int ssphandler_mstisetv_h_cgi(http_event* event, http_request* request);
int ssphandler_mstpsetbp_h_cgi(http_event* event, http_request* request);
int ssphandler_mstpshowppc_h_cgi(http_event* event, http_request* request);
int ssphandler_mstpsetppc_h_cgi(http_event* event, http_request* request);
int ssphandler_mstpps_h_cgi(http_event* event, http_request* request);
int ssphandler_mstpsetpp_h_cgi(http_event* event, http_request* request);
int ssphandler_mstpsetv_h_cgi(http_event* event, http_request* request);
int ssphandler_mstpdelv_h_cgi(http_event* event, http_request* request);
int ssphandler_mstpirmv_cgi(http_event* event, http_request* request);
int ssphandler_mstpsetbp_cgi(http_event* event, http_request* request);
int ssphandler_mstpsetpp_cgi(http_event* event, http_request* request);
int ssphandler_mstpsetppc_cgi(http_event* event, http_request* request);
int ssploop_mstp_tag_instances(const uint16_t* args, uint16_t counter, http_request* request);
int ssploop_mstp_tag_instances_new(const uint16_t* args, uint16_t counter, http_request* request);
int ssploop_mstp_tag_vlanlist(const uint16_t* args, uint16_t counter, http_request* request);
void sspvar_mstp_tag_state(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_mstp_tag_bridge(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_mstp_tag_instance(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_mstp_tag_selected(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_mstp_tag_region(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_mstp_tag_port(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_mstp_tag_pps(const uint16_t* args, tag_result* result, http_request* request);
void sspvar_mstp_tag_portinst(const uint16_t* args, tag_result* result, http_request* request);
