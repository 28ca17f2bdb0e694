// What the web server's own files share and its tests reach.
#pragma once
#include <openssl/types.h>

#include "web/httpd.h"

void httpd_reqdata_free_all(http_request* request);

// The TLS server context for new connections, from "https.pem" in the file
// store: its certificate names the management address, and is made again
// (and the file rewritten) when the address is another; a new key and
// certificate are written first when the file is missing. None when it
// cannot be made.
SSL_CTX* httpd_tls_context();
// The credentials file in the file store.
constexpr const char* HTTPD_TLS_FILE = "/https.pem";

// The job thread's body (one pass, then a pause of 750 ms, for ever).
void httpd_timer_thread(void* arg);

// The management interface the pages describe, with its record: "eth1",
// or "eth0" while "eth1" is not up.
struct net_if_info;
const char* web_mgmt_if(net_if_info* info);

// The connection's local address (network order) and port.
void web_local_addr(http_request* request, uint32_t* addr, uint16_t* port);
// Keeps the request's "Host" value (as received) for the tags and "Location".
void web_request_host_keep(http_request* request, const char* value);
// Sends the authenticationFailure trap through the registered sender, for
// a refusal of the client (IPv4, network order).
void web_auth_failure_trap(uint32_t client);
