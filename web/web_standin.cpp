// Stand-ins of the web interface until it lands; this file goes in the
// commit that brings the real layer, so the two can never both link. The
// server cannot start and the port record cannot be set: both answer
// WEB_E_UNAVAILABLE. The record reads as nothing configured.
#include "web/web.h"

int httpd_init(const http_service*) { return WEB_E_UNAVAILABLE; }
int portconf_speed_duplex_set(int, int, int) { return WEB_E_UNAVAILABLE; }
int portconf_flowctrl_set(int, int) { return WEB_E_UNAVAILABLE; }
int portconf_speed_get(int) { return 0; }
int portconf_duplex_get(int) { return 0; }
int portconf_flowctrl_get(int) { return 0; }

namespace {
struct http_directory_standin {
    int unused;
};
const http_directory_standin full_standin{}, redirect_standin{};
}  // namespace
extern const http_directory* const http_dirs_full = reinterpret_cast<const http_directory*>(&full_standin);
extern const http_directory* const http_dirs_redirect = reinterpret_cast<const http_directory*>(&redirect_standin);
