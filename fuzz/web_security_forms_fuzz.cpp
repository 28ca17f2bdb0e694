// The port security, MAC guard and 802.1X / RADIUS forms as anyone may post
// them: each line of the input is one request, its first byte the row (a
// handler or a page), the rest the form text. The first line's first byte
// sets the board's port count (0 up to the largest board's). The requests run through the
// server's dispatch and renderer on a table of these rows without the
// session hook, with no switch chip behind the managers: every field
// (ports, ranges, MAC texts, VLAN ids, port strings, secrets of any length)
// and every tag of the pages they serve are reached, and the refusals of
// the switch and the managers are taken as they come.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/board_info.h"
#include "core/settings.h"
#include "fuzz/web_form_request.h"
#include "managers/lockport.h"
#include "managers/macguard.h"
#include "platform/clock.h"
#include "protocols/dot1x/dot1x_internal.h"
#include "web/htmpages.h"
#include "web/httpd.h"
#include "web/web_security.h"

namespace {

const url_row kRows[] = {
    {"l2secmac_showport.cgi", ssphandler_l2secmac_showport_cgi, page_portsecurity_htm, 0x4000},
    {"port_security.cgi", ssphandler_port_security_cgi, page_portsecurity_htm, 0x4000},
    {"page_secmac.cgi", ssphandler_page_secmac_cgi, page_portsecurity_htm, 0x4000},
    {"l2add_static_secmac.cgi", ssphandler_l2add_static_secmac_cgi, page_portsecurity_htm, 0x4000},
    {"l2del_static_secmac.cgi", ssphandler_l2del_static_secmac_cgi, page_portsecurity_htm, 0x4000},
    {"macguard_mode.cgi", ssphandler_macguard_mode_cgi, page_secmac_guard_htm, 0x4000},
    {"macguard_ports.cgi", ssphandler_macguard_ports_cgi, page_secmac_guard_htm, 0x4000},
    {"pageshow_secmac.cgi", ssphandler_pageshow_secmac_cgi, page_secmac_guard_htm, 0x4000},
    {"secmacadd.cgi", ssphandler_secmacadd_cgi, page_secmac_guard_htm, 0x4000},
    {"secmacdel.cgi", ssphandler_secmacdel_cgi, page_secmac_guard_htm, 0x4000},
    {"secmacnum.cgi", ssphandler_secmacnum_cgi, page_secmac_guard_htm, 0x4000},
    {"dot1x.cgi", ssphandler_dot1x_cgi, page_radius_htm, 0x4000},
    {"dot1xp.cgi", ssphandler_dot1xp_cgi, page_dot1x_htm, 0x4000},
    {"l2add_secmac2.htm", nullptr, page_l2add_secmac2_htm, 0},
    {"l2add_secmac.htm", nullptr, page_l2add_secmac_htm, 0},
    {"l2sec_mac.htm", nullptr, page_l2sec_mac_htm, 0},
    {"l2dynamic_sanum.htm", nullptr, page_l2dynamic_sanum_htm, 0},
    {"l2dynamic_setsanum.htm", nullptr, page_l2dynamic_setsanum_htm, 0},
    {"secmac_add.htm", nullptr, page_secmac_add_htm, 0},
    {"secmac_num.htm", nullptr, page_secmac_num_htm, 0},
    {"dot1xstat.htm", nullptr, page_dot1xstat_htm, 0},
    {"errormsg.htm", nullptr, page_errormsg_htm, 0},
    {nullptr, nullptr, nullptr, 0},
};
constexpr int kRowCount = int(sizeof kRows / sizeof kRows[0]) - 1;
const url_dir kDirs[] = {{"/", kRows, nullptr, 0}, {nullptr, nullptr, nullptr, 0}};
const http_service kService = {"WEB", 80, 0, kDirs, -1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        // A medium without items: the pages' saves reach it and store nothing.
        settings_init(nullptr, 0);
        lockport_init();
        // The authenticator without a switch, for the largest board.
        plat_clock_set_scale(0);
        board_info.uport_count = BOARD_MAX_UPORTS;
        if (FE_TimerApiInit() != 0 || FL_Dot1X_Initialize(BOARD_MAX_UPORTS) != 0) std::abort();
        return true;
    }();
    (void)started;
    if (size < 1) return 0;
    board_info.uport_count = int32_t(data[0] % (BOARD_MAX_UPORTS + 1));
    for (int u = 1; u <= BOARD_MAX_UPORTS; ++u) board_info.uport_map[u] = u - 1;
    const std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
    web_fuzz_lines(&kService, kRows, kRowCount, in, 40, [] {});
    // The guard table never holds more than its 64 entries.
    if (vyx_secmacmgr_l2addr_count_get() > SECMAC_ENTRIES_MAX) std::abort();
    return 0;
}
