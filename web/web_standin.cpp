// Stand-ins of the web interface until it lands; this file goes in the
// commit that brings the real layer, so the two can never both link. The
// server cannot start: it answers WEB_E_UNAVAILABLE.
#include "web/web.h"

int httpd_init(const http_service*) { return WEB_E_UNAVAILABLE; }

namespace {
struct http_directory_standin {
    int unused;
};
const http_directory_standin full_standin{}, redirect_standin{};
}  // namespace
extern const http_directory* const http_dirs_full = reinterpret_cast<const http_directory*>(&full_standin);
extern const http_directory* const http_dirs_redirect = reinterpret_cast<const http_directory*>(&redirect_standin);
