// The TACACS+ pages' form check (shared by the add and the edit) beside
// their handlers.
#pragma once
#include <cstdint>

#include "netservices/tacacs.h"
#include "web/httpd.h"

// The five fields of tacadd.cgi and tacmod.cgi, checked.
struct tacplus_form {
    char address[TACACS_ADDR_SIZE];
    char key[TACACS_KEY_SIZE];
    uint16_t priority, port;
    uint8_t timeout;
};
// 0 with the values in *out; -1 with the error page's title and message.
int tacplus_form_check(const http_event* event, tacplus_form* out, const char** title, const char** message);

int ssphandler_tac_sta_cgi(http_event* event, http_request* request);
int ssphandler_tacadd_cgi(http_event* event, http_request* request);
int ssphandler_tacdel_cgi(http_event* event, http_request* request);
int ssphandler_showtac_cgi(http_event* event, http_request* request);
int ssphandler_tacmod_cgi(http_event* event, http_request* request);
