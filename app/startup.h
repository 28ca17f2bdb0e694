// The start-up spine: the operating system's entry, the "Main App" thread
// that brings every service up in a fixed order and then runs the main
// loop, and the restart sequence.
#pragma once
#include <cstdint>

void cyg_user_start();
void app_main(uint32_t arg);
// Runs op on each group of items in the order the start-up loads them
// (settings_load_order).
void app_for_each_boot_group(int (*op)(uint32_t groups));
void cpuload_start();
int app_soc_attach();
int app_services_start();

// One step of app_services_start: the service it starts, by name.
struct app_service_step {
    const char* name;
    void (*start)();
};
const app_service_step* app_service_steps(int* count);

// Steps that wrap a service's start: the SNMP agent with its banner, the
// PVID set-up, and the web server with its service table.
void app_snmp_agent_start();
void app_pvid_init();
// IGMP snooping, then the DHCP relay gets its port-set helpers.
void app_igmpsnoop_start();
void app_web_start();
// Builds the web server's service table from the "httpd" item (rows:
// HTTP_SERVICE_ROWS); 1 when the web server is to start.
struct http_service;
int app_http_services_build(http_service* rows);
[[noreturn]] void app_main_loop();
void app_restart();

// The steps of app_main up to the main loop (tests run them in-process).
void app_start_up();
