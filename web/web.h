// The web interface as the system core calls it: the server start with its
// service table.
#pragma once
#include "core/settings.h"
#include <cstdint>

struct http_directory;  // URL directory list of the web interface

// One service row of the HTTP server.
struct http_service {
    char name[16];
    uint16_t port;
    uint32_t tls;
    const http_directory* dirs;
    uint32_t sock;
};
constexpr int HTTP_SERVICE_ROWS = 4;

// The full directory list and the HTTPS redirect list.
extern const http_directory* const http_dirs_full;
extern const http_directory* const http_dirs_redirect;

// What a call answers while the web layer is not there.
constexpr int WEB_E_UNAVAILABLE = -16;

// ---- stand-in start
int httpd_init(const http_service* table);
