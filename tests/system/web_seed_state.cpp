// Makes a board state folder with the saved settings a web test starts
// from: boots the firmware in this process on the folder, sets what the
// arguments name, saves those items and ends.
// Usage: web_seed_state DIR [password=P] [user=U] [https=1] [timeout=S]
//        [tacacs=MODE:ADDRESS:PORT:KEY] [ipaccess=ADDRESS[,ADDRESS...]] (enabled)
//        [portoff=PORT] (a disabled user port)
//        [ip=ADDRESS] (the management interface's static address, mask 255.255.255.0)
//        [flashlog=N] (the flash log emptied, then N INFO records "Seeded record K"
//        written back to flash; give it last)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>

#include "core/loggers.h"
#include "core/nvram.h"
#include "core/settings.h"
#include "core/settings_holders.h"
#include "lport/bcmx_port_prop.h"
#include "managers/uport_map.h"
#include "netservices/net_util.h"
#include "platform/clock.h"
#include "tests/support/test_board.h"
#include "tests/system/firmware_boot.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: web_seed_state DIR [name=value]...\n");
        return 2;
    }
    testsupport::TestBoard board(testsupport::TestBoardOptions{false, argv[1]});
    fwtest::firmware_boot();
    bool ok = true;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq), value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        if (name == "password") {
            ok = ok && net_util_password_set(value.c_str()) == 1 && settings_save_item("password") == 1;
        } else if (name == "user") {
            ok = ok && net_util_username_set(value.c_str()) == 1 && settings_save_item("username") == 1;
        } else if (name == "https") {
            ok = ok && httpd_https_set(uint32_t(std::atoi(value.c_str()))) == 0 && settings_save_item("httpd") == 1;
        } else if (name == "timeout") {
            idle_timeout_set(uint32_t(std::atoi(value.c_str())));
            ok = ok && settings_save_item("timeout") == 1;
        } else if (name == "tacacs") {
            char address[32] = "", key[32] = "";
            int mode = 0, port = 0;
            ok = ok && std::sscanf(value.c_str(), "%d:%31[^:]:%d:%31s", &mode, address, &port, key) == 4 &&
                 (tacacs_server_delete(address), tacacs_server_add(address, key, 1, uint16_t(port), 3) == 0) &&
                 tacacs_auth_mode_set(uint8_t(mode)) == 0 && settings_save_item("tacplus") == 1;
        } else if (name == "portoff") {
            const bcmx_lport_t l = uport_lport(std::atoi(value.c_str()));
            ok = ok && l >= 0 && bcmx_port_enable_set(l, 0) == 0 && settings_save_item("portconf") == 1;
        } else if (name == "ipaccess") {
            // Stored as given, even text that is no address (as earlier
            // firmware could save it), one slot per comma-separated entry.
            char list[IPACCESS_LIST_SIZE] = {};
            size_t from = 0;
            for (int slot = 0; slot < IPACCESS_LIST_SIZE / 16 && from <= value.size(); ++slot) {
                const size_t comma = std::min(value.find(',', from), value.size());
                std::snprintf(list + 16 * slot, 16, "%s", value.substr(from, comma - from).c_str());
                from = comma + 1;
            }
            ok = ok && ipaccess_list_set(list) == 1 && ipaccess_enable_set(1) == 1 &&
                 settings_save_item("ipaccesslist") == 1 && settings_save_item("ipaccessifenabled") == 1;
        } else if (name == "ip") {
            // Stored as the interface item holds it, then loaded, which applies it.
            const std::string text = value + " 255.255.255.0 0.0.0.0";
            ok = ok && nvram_set("et1config", text.c_str()) == 0 && settings_load_item("et1config") == 1 &&
                 settings_save_item("et1config") == 1;
        } else if (name == "flashlog") {
            // The flash ring as long use leaves it, at once: past the ring's
            // budget of lines, which holds for a running board.
            auto* f = reinterpret_cast<flash_logger*>(flash_logger_get());
            ok = ok && f;
            if (!f) continue;
            cyg_mutex_lock(&f->mutex);
            log_budget_init(&f->budget, UINT32_MAX, 1);
            cyg_mutex_unlock(&f->mutex);
            f->base.clear(&f->base);
            for (int k = 1; k <= std::atoi(value.c_str()); ++k) {
                const std::string text = "Seeded record " + std::to_string(k);
                f->base.write(LOG_LEVEL_INFO, LOG_MODULE_WEB, uint32_t(plat_calendar_get()), text.c_str(), &f->base);
            }
            // The "flashlog" thread writes the ring back 5 s of firmware
            // time after the last record: a faster clock makes that moments.
            plat_clock_set_scale(1000);
            ok = ok && testsupport::eventually([&] { return !f->dirty; }, 60000);
            plat_clock_set_scale(1);
        } else {
            std::fprintf(stderr, "unknown setting %s\n", name.c_str());
            ok = false;
        }
    }
    std::printf("web seed %s\n", ok ? "saved" : "failed");
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
}
