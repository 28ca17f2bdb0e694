// The start-up spine: the operating system's entry, the "Main App" thread
// that brings every service up in a fixed order and then runs the main
// loop, and the restart sequence.
#pragma once
#include <cstdint>

constexpr int APP_BOOT_GROUPS = 5;
extern const uint32_t app_boot_groups[APP_BOOT_GROUPS];

void cyg_user_start();
void app_main(uint32_t arg);
void app_for_each_boot_group(int (*op)(uint32_t groups));
void cpuload_start();
int app_soc_attach();
int app_services_start();
[[noreturn]] void app_main_loop();
void app_restart();

// The steps of app_main up to the main loop (tests run them in-process).
void app_start_up();
