// The UPnP page's handlers: the enable request, and the change and disable
// requests of the settings page.
#pragma once
#include "web/httpd.h"

// Step through expiry, TTL and repeat count (the form's values by
// position): each readable one that differs is set; true when a setter
// took a value.
bool upnp_params_apply(const http_event* event);

int ssphandler_upnp_enable_cgi(http_event* event, http_request* request);
int ssphandler_upnp_cfg_cgi(http_event* event, http_request* request);
int ssphandler_upnp_disable_cgi(http_event* event, http_request* request);
