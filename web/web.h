// The web interface as the system core calls it: the server start with its
// service table.
#pragma once
#include "core/settings.h"
#include <cstdint>

struct url_dir;  // URL directory list of the web interface

// One service row of the HTTP server; a row with an empty name or port 0
// ends the table.
struct http_service {
    char name[16];
    uint16_t port;
    uint32_t tls;  // 1: a TLS service
    const url_dir* dirs;
    int sock;      // the listening socket, -1 while closed (the server's)
};
constexpr int HTTP_SERVICE_ROWS = 4;

// The full directory list and the HTTPS redirect list.
extern const url_dir* const http_dirs_full;
extern const url_dir* const http_dirs_redirect;

// What a call answers while the web layer is not there.
constexpr int WEB_E_UNAVAILABLE = -16;

// Starts the server ("httpd") and its job thread ("httpd_timer") on the
// services of the table (at most HTTP_SERVICE_ROWS); 0, or -1 when nothing
// was started.
int httpd_init(const http_service* table);

// Deferred jobs, run by thread "httpd_timer" every 750 ms: a job repeats at
// its interval (seconds; 0 every pass) until its function removes itself.
typedef void (*httpd_job_fn)(void* argument);
struct httpd_timer_job;
httpd_timer_job* httpd_timer_add(uint32_t interval, httpd_job_fn function, void* argument);
void httpd_timer_remove(httpd_job_fn function);

// The authenticationFailure trap a refused web login sends, with the
// refused client's address (IPv4, network order): the SNMP agent's sender,
// registered at start-up; none sends nothing.
void web_auth_failure_trap_set(void (*send)(uint32_t client));

// What the system pages reach on the command-line side and the board,
// registered by the application at start-up (the two interfaces do not link
// each other). Without them the SSH switch reads off and nothing restarts.
struct web_system_calls {
    uint8_t (*ssh_enable_get)();
    int (*ssh_enable_set)(uint8_t on);
    int (*ssh_hostkey_regenerate)();  // 0 done, 1 a connection is open, 2 failed
    void (*restart)();                // the ports are disabled, then the board resets
    void (*reboot)();                 // "Resetting...", then the board resets
};
void web_system_calls_set(const web_system_calls* calls);
// A deferred job that resets the board through the registered reboot (the
// page that scheduled it is sent first).
void web_reboot_job(void* argument);
