// The system administration pages: IP settings, system identity, web
// administration and restart, the SSH and HTTPS switches, ping and the
// management access list. The form checks are plain functions so that the
// fuzz targets reach them without a server.
#pragma once
#include <cstddef>
#include <cstdint>

#include "web/httpd.h"

// Outcome of the static address fields of setip.cgi.
enum setip_check : int {
    SETIP_OK = 0,
    SETIP_INVALID = 1,       // an address, the mask or the interface name is malformed
    SETIP_OTHER_DOMAIN = 2,  // the gateway lies outside the address's network
};
// Address, mask and gateway strict dotted quads, the interface "eth0" or
// "eth1", and a gateway of "0.0.0.0" or within address AND mask.
setip_check setip_fields_check(const char* ip, const char* mask, const char* gateway, const char* ifname);

// Outcome of the eight address fields of ipaccesslist.cgi.
enum ipaccess_build : int {
    IPACCESS_BUILT = 0,
    IPACCESS_DUPLICATE = 1,    // two non-empty fields hold the same text
    IPACCESS_NOT_ADDRESS = 2,  // a non-empty field is no strict dotted quad
};
constexpr int IPACCESS_ENTRIES = 8;
constexpr int IPACCESS_ENTRY_SIZE = 16;
// Builds the 128-byte list from `count` (at most eight) field texts: the
// non-empty ones in order, the unused entries zero. Every entry is an
// address the console takes too (so that the running configuration can
// carry it), and fits its 16-byte entry. The list is written only when the
// fields are accepted.
ipaccess_build ipaccess_list_build(const char* const* fields, int count, uint8_t* list);

// The IPv4 address (host order) of the ping form's four fields, the first
// the most significant byte, each its low 8 bits; 0 unless there are
// exactly four fields.
uint32_t ping_form_address(const http_event* event);

int ssphandler_setip_cgi(http_event* event, http_request* request);
int ssphandler_sys_set_cgi(http_event* event, http_request* request);
int ssphandler_webadmin_cgi(http_event* event, http_request* request);
int ssphandler_reset_cgi(http_event* event, http_request* request);
int ssphandler_ssh_cgi(http_event* event, http_request* request);
int ssphandler_changekey_cgi(http_event* event, http_request* request);
int ssphandler_ssl_cgi(http_event* event, http_request* request);
int ssphandler_ping_cgi(http_event* event, http_request* request);
int ssphandler_ipaccesslist_cgi(http_event* event, http_request* request);
int web_ping_error(http_event* event, http_request* request, int code);

// The codes of the interface tag beyond the scheme and host (9 and 10).
void web_setip_tag_more(const uint16_t* args, tag_result* result, http_request* request);
