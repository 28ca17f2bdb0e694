// The handlers of the SNMP pages, for the URL table.
#pragma once
#include "web/httpd.h"

// Request handlers with one common signature: they take the event and the request and return an
// int. Communities, groups, traps and users have five each, to create, show, page through, edit
// and delete entries; the remaining two serve the engine-ID form and the new-user form's kept
// parameters. The group and user pages also use the addresses of their show and page handlers as
// keys for request data, so these have to stay separate functions even where their bodies look
// alike.
int ssphandler_delcommunity_cgi(http_event* event, http_request* request);
int ssphandler_delgroup_cgi(http_event* event, http_request* request);
int ssphandler_deltrap_cgi(http_event* event, http_request* request);
int ssphandler_deluser_cgi(http_event* event, http_request* request);
int ssphandler_editcommunity_cgi(http_event* event, http_request* request);
int ssphandler_editgroup_cgi(http_event* event, http_request* request);
int ssphandler_edittrap_cgi(http_event* event, http_request* request);
int ssphandler_edituser_cgi(http_event* event, http_request* request);
int ssphandler_pagecommunity_cgi(http_event* event, http_request* request);
int ssphandler_pagegroup_cgi(http_event* event, http_request* request);
int ssphandler_pagetrap_cgi(http_event* event, http_request* request);
int ssphandler_pageuser_cgi(http_event* event, http_request* request);
int ssphandler_showcommunity_cgi(http_event* event, http_request* request);
int ssphandler_showgroup_cgi(http_event* event, http_request* request);
int ssphandler_showtrap_cgi(http_event* event, http_request* request);
int ssphandler_showuser_cgi(http_event* event, http_request* request);
int ssphandler_snmp_community_new_cgi(http_event* event, http_request* request);
int ssphandler_snmp_group_new_cgi(http_event* event, http_request* request);
int ssphandler_snmp_id_cgi(http_event* event, http_request* request);
int ssphandler_snmp_trap_new_cgi(http_event* event, http_request* request);
int ssphandler_snmp_user_new_cgi(http_event* event, http_request* request);
int ssphandler_user_param_cgi(http_event* event, http_request* request);
