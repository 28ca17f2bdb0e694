// Stand-ins of the web interface until it lands (weak, so the real code replaces them).
#include "web/web.h"

__attribute__((weak)) int httpd_init(const http_service* table) { return 0; }
__attribute__((weak)) int portconf_speed_duplex_set(int port_index, int speed, int duplex) { return 0; }
__attribute__((weak)) int portconf_flowctrl_set(int port_index, int flag) { return 0; }
__attribute__((weak)) int portconf_speed_get(int port_index) { return 0; }
__attribute__((weak)) int portconf_duplex_get(int port_index) { return 0; }
__attribute__((weak)) int portconf_flowctrl_get(int port_index) { return 0; }

namespace {
struct http_directory_standin {
    int unused;
};
const http_directory_standin full_standin{}, redirect_standin{};
}  // namespace
__attribute__((weak)) extern const http_directory* const http_dirs_full = reinterpret_cast<const http_directory*>(&full_standin);
__attribute__((weak)) extern const http_directory* const http_dirs_redirect =
    reinterpret_cast<const http_directory*>(&redirect_standin);
