// The port security (port lock), MAC guard and 802.1X / RADIUS pages:
// handlers and the helpers their tests and fuzz targets reach (the compiled
// pages declare the tags).
#pragma once
#include <cstdint>

#include "web/httpd.h"

// Port security: the one selected port every user's page shows (0: all).
int web_portsec_selected();
int ssphandler_l2secmac_showport_cgi(http_event* event, http_request* request);
int ssphandler_port_security_cgi(http_event* event, http_request* request);
int ssphandler_page_secmac_cgi(http_event* event, http_request* request);
int ssphandler_l2add_static_secmac_cgi(http_event* event, http_request* request);
int ssphandler_l2del_static_secmac_cgi(http_event* event, http_request* request);

// MAC guard.
int ssphandler_macguard_mode_cgi(http_event* event, http_request* request);
int ssphandler_macguard_ports_cgi(http_event* event, http_request* request);
int ssphandler_pageshow_secmac_cgi(http_event* event, http_request* request);
int ssphandler_secmacadd_cgi(http_event* event, http_request* request);
int ssphandler_secmacdel_cgi(http_event* event, http_request* request);
int ssphandler_secmacnum_cgi(http_event* event, http_request* request);

// 802.1X and RADIUS.
int ssphandler_dot1x_cgi(http_event* event, http_request* request);
int ssphandler_dot1xp_cgi(http_event* event, http_request* request);
