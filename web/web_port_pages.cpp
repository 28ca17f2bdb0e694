// The port settings pages: the list of every port's link, speed and flow
// control, the form of a 10/100 port (portset.cgi) and the form of a
// gigabit combo port with its fibre and copper sides (fiberportset.cgi).
// The configured speed, duplex and flow control live in the port
// configuration tables: while autonegotiation runs the chip reports what it
// negotiated, not what was set.
#include <cstdio>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/sal.h"
#include "core/settings.h"
#include "lport/bcmx_port.h"
#include "lport/bcmx_port_prop.h"
#include "managers/mgr_log.h"
#include "managers/portconf.h"
#include "managers/trunkmgr.h"
#include "managers/uport_map.h"
#include "managers/vlanmgr.h"
#include "protocols/lacp/lacp.h"
#include "web/web_forms.h"
#include "web/web_lag.h"
#include "web/web_panel.h"
#include "web/web_ports.h"

namespace {

// Keyed-store key: the chosen port of setport.cgi.
char portpg_key_chosen;

// Shows and changes the settings of one port. setport.cgi keeps the chosen port in the request
// store and selects the form page, whose tags read that port back. The posted form is then applied
// by one of two handlers, which begin with portpg_begin, change the port configuration and the
// chip one step at a time, and call portpg_save towards the end. A step that fails serves the
// error page and stops the handler, so earlier steps stay in effect on the chip but are not saved
// by that request.
constexpr uint32_t kAdvertSpeeds = 0x3f;
// The two masks do not overlap, so speeds and pause can be changed independently of each other.
constexpr uint32_t kAdvertPause = 0xc00;

int portpg_count() { return board_info.uport_count; }

// The chosen port of the request, or 0 without one.
int portpg_chosen(http_request* r) {
    const auto* p = static_cast<const int32_t*>(httpd_reqdata_find(r, &portpg_key_chosen));
    // 0 can stand for no choice because ports count from 1; the tags reject it with their p < 1
    // test.
    return p ? *p : 0;
}

void portpg_text(tag_result* res, const char* text) {
    res->type = TAG_STRING;
    res->value.text = text;
}

// "3" or "G1": the port as the log lines write it after '#'.
struct portpg_name {
    char text[16];
    portpg_name(int p) {
        const int n = portpg_count();
        // The last two ports get the G names: with n 26, port 25 gives 25 - 26 + 2 = 1, so "G1",
        // and port 26 gives "G2".
        if (p >= n - 1) std::snprintf(text, sizeof text, "G%d", p - n + 2);
        else std::snprintf(text, sizeof text, "%d", p);
    }
};

int portpg_fail(http_event* ev, http_request* r, const char* message) {
    // The return value is handed on by the handlers as their own, so a failing step can be written
    // as a single return.
    return web_error_page(ev, r, "Set Port", message, " Retry ", "history.go(-1)");
}

// Logs "Set Port #<name>: <message>.\n" and serves the error page.
int portpg_port_fail(http_event* ev, http_request* r, const portpg_name& name, const char* message) {
    log_printf(LOG_LEVEL_ERROR, LOG_MODULE_PORT, "Set Port #%s: %s.\n", name.text, message);
    return portpg_fail(ev, r, message);
}

// Replaces the speed bits of the advertisement by `speed_bits` and sets
// or clears the pause bits; 0, or 1 after the error page.
int portpg_advert_update(http_event* ev, http_request* r, bcmx_lport_t lp, const portpg_name& name,
                         uint32_t speed_bits, bool flow) {
    // The present advertisement is read first because bits outside the two masks have to survive
    // the update.
    uint32_t adv = 0;
    if (bcmx_port_advert_get(lp, &adv) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_MODULE_PORT, "Set Port #%s: port advert get failed.\n", name.text);
        return portpg_fail(ev, r, "bcmx_port_advert_get failed");
    }
    adv = flow ? (adv | kAdvertPause) : (adv & ~kAdvertPause);
    // Clearing comes before setting, or old speeds would stay advertised. From 0xc3f with flow off
    // and speed bits 0x07, the line above gives 0x03f and this one 0x007.
    adv = (adv & ~kAdvertSpeeds) | speed_bits;
    if (bcmx_port_advert_set(lp, adv) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_MODULE_PORT, "Set Port #%s: port advert set failed.\n", name.text);
        return portpg_fail(ev, r, "bcmx_port_advert_set failed");
    }
    return 0;
}

// The steps both forms begin with: the port, its logical port and its
// admin state. 0 with *lp set, or 1 after the error page.
int portpg_begin(http_event* ev, http_request* r, int p, bcmx_lport_t* lp) {
    // The range is tested first, so the port map is not asked about a number the board does not
    // have.
    if (p < 1 || p > portpg_count() || uport_to_ulpm(p, lp) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_MODULE_PORT,
                   "Set Port: Transfer user port number to logical port number failed.\n");
        return portpg_fail(ev, r, "Transfer user port number to logical port number failed");
    }
    const portpg_name name(p);
    const bool admin = web_form_on(web_form_value(ev, 1));
    // The admin state is applied before the rest of the form is looked at; a later failure does
    // not take it back.
    if (bcmx_port_enable_set(*lp, admin ? 1 : 0) != 0) return portpg_port_fail(ev, r, name, "Enable port failed");
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_PORT, "Set Port #%s %s\n", name.text, admin ? "Enable" : "Disable");
    return 0;
}

// MDI mode follows autonegotiation; a port without the control is fine.
int portpg_mdix(http_event* ev, http_request* r, bcmx_lport_t lp, const portpg_name& name, bool autoneg) {
    // Autonegotiation on selects mode 0, off selects mode 1.
    const int rv = bcmx_port_mdix_set(lp, autoneg ? 0 : 1);
    // -16 is the code let through for a port that lacks the control; other errors end the request.
    if (rv != 0 && rv != -16) return portpg_port_fail(ev, r, name, "Set mdix failed");
    return 0;
}

// The chip's pause in both directions.
int portpg_pause(http_event* ev, http_request* r, bcmx_lport_t lp, const portpg_name& name, bool flow) {
    if (bcmx_port_pause_set(lp, flow ? 1 : 0, flow ? 1 : 0) != 0)
        return portpg_port_fail(ev, r, name, "Set pause failed");
    return 0;
}
// The untagged priority back to 0: every save of a port form does that.
int portpg_priority(http_event* ev, http_request* r, bcmx_lport_t lp, const portpg_name& name) {
    if (bcmx_port_untagged_priority_set(lp, 0) != 0)
        return portpg_port_fail(ev, r, name, "Set untagged priority failed");
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_PORT, "Set Port #%s default priority %d\n", name.text, 0);
    return 0;
}
int portpg_save(http_event* ev, http_request* r) {
    // Success is 1 here, unlike the bcmx calls, which return 0.
    if (settings_save_item("portconf") != 1) {
        log_printf(LOG_LEVEL_ERROR, LOG_MODULE_PORT, "Set Port: Save to nvram failed.\n");
        return portpg_fail(ev, r, "Save to nvram failed");
    }
    return 0;
}

// The port type code the page scripts read: 0 a 10/100 port, 1 a gigabit
// port, 2 a port of the further kind, 1 for anything else.
int portpg_type(bcmx_lport_t lp) {
    const uint32_t f = bcmx_lport_flags(lp);
    // The order matters: a logical port that is not valid gets the default before its speed flags
    // are looked at.
    if (!(f & BCMX_PORT_F_VALID)) return 1;
    if (f & BCMX_PORT_F_FE) return 0;
    if (f & BCMX_PORT_F_GE) return 1;
    if (f & BCMX_PORT_F_XE) return 2;
    return 1;
}

// The LAG group column of the port forms.
void portpg_lag_text(http_request* r, int p, char* out, size_t size) {
    // The trunk number counts from 0, with -1 for a port in no trunk; the page counts groups from
    // 1.
    const int t = trunkmgr_port_trunk_get(p);
    // One-digit groups get a leading zero: trunk 0 is shown as "01", trunk 9 as "10".
    auto group = [&](int number) {
        std::snprintf(out, size, number < 10 ? "0%d" : "%d", number);
    };
    LamPortInfo info{};
    // The LACP calls count ports from 0. When this one fails, the code after the block decides by
    // trunk membership alone.
    if (FE_LamGetPortInfo(p - 1, &info) == 0) {
        uint16_t key = 0;
        FE_LamGetPortAdminKey(p - 1, &key);
        // A port that is in no trunk at present still shows its admin key as the group, provided
        // the key is at most 8.
        if (key <= 8 && t == -1) return (void)std::snprintf(out, size, "0%d", key);
        if (t == -1) return (void)std::snprintf(out, size, "--");
        // For an LACP group the admin key is shown, not the number of the trunk it currently uses.
        if (web_lag_is_lacp(r, info.trunk_id)) return (void)std::snprintf(out, size, "0%d", key);
        return group(t + 1);
    }
    if (t == -1) return (void)std::snprintf(out, size, "--");
    group(t + 1);
}

void portpg_port_text(tag_result* res, int p, int plain) {
    // With 26 ports, 7 gives "07", 12 gives "12" and 25 gives "G1". When plain is 4 they are "7",
    // "12" and "25".
    const int n = portpg_count();
    if (plain == 4) std::snprintf(web_port_text, sizeof web_port_text, "%d", p);
    else if (p < 10) std::snprintf(web_port_text, sizeof web_port_text, "0%d", p);
    else if (p < n - 1) std::snprintf(web_port_text, sizeof web_port_text, "%d", p);
    else std::snprintf(web_port_text, sizeof web_port_text, p == n - 1 ? "G1" : "G2");
    portpg_text(res, web_port_text);
}

}  // namespace

// ---------------------------------------------------------------- handlers

int ssphandler_setport_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    const int n = portpg_count();
    const int32_t p = web_form_int(web_form_value(ev, 0));
    // A port the board does not have gets the list to choose from.
    if (ev->argc < 1 || p < 1 || p > n) {
        // Returning 1 goes with having set ev->page here; the return of 0 at the end leaves the
        // page as it was.
        ev->page = httpd_page_lookup(r, "portconf.htm", nullptr);
        return 1;
    }
    // The port is kept before the page is chosen, since the tags of both form pages look it up.
    if (auto* kept = static_cast<int32_t*>(httpd_reqdata_alloc(r, &portpg_key_chosen, sizeof(int32_t)))) *kept = p;
    // The last two ports have a form of their own: 25 and 26 on a board of 26.
    if (p > n - 2) {
        ev->page = httpd_page_lookup(r, "/setport_g1_g2.htm", nullptr);
        return 1;
    }
    return 0;
}

int ssphandler_portset_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // Nothing changes unless the whole form came.
    if (ev->argc != 5) {
        log_printf(LOG_LEVEL_ERROR, LOG_MODULE_PORT, "Set Port: cxt->count is a wrong value.\n");
        return portpg_fail(ev, r, "cxt->count is a wrong value");
    }
    const int p = web_form_int(web_form_value(ev, 0));
    bcmx_lport_t lp = -1;
    // The error page has already been served when this returns nonzero, so the handler just stops.
    if (portpg_begin(ev, r, p, &lp)) return 1;
    const portpg_name name(p);
    const bool autoneg = web_form_on(web_form_value(ev, 2));
    if (bcmx_port_autoneg_set(lp, autoneg ? 1 : 0) != 0)
        return portpg_port_fail(ev, r, name, "Set auto negotiatio failed");
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_PORT, "Set Port #%s auto-nego %s\n", name.text, autoneg ? "on" : "off");
    if (portpg_mdix(ev, r, lp, name, autoneg)) return 1;

    // An option outside "1" to "5" comes back as speed 0, duplex 0 and no advertisement bits.
    const web_speed_choice speed = web_speed_option(web_form_value(ev, 3));
    // The table counts ports from 0. It gets the choice before the chip does, and the form shows
    // the speed from this table rather than what the chip negotiated.
    portconf_speed_duplex_set(p - 1, speed.speed, speed.duplex);
    if (bcmx_port_speed_set(lp, speed.speed) != 0) return portpg_port_fail(ev, r, name, "Set speed failed");
    if (bcmx_port_duplex_set(lp, speed.duplex) != 0) return portpg_port_fail(ev, r, name, "Set duplex failed");
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_PORT, "Set Port #%s %dMbps %s\n", name.text, speed.speed,
               speed.duplex ? "Full-Duplex" : "Half-Duplex");

    // Each VLAN slot below the count must hold a VLAN id. A free one ends the request here, after
    // speed and duplex have been set but before flow control and the save.
    for (int i = 0; i < vyx_vlanmgr_count_get(); ++i) {
        if (vyx_vlanmgr_vid_get(i) == VLANMGR_VID_FREE) {
            log_printf(LOG_LEVEL_ERROR, LOG_MODULE_PORT, "Set Port: vyx_vlanmgr_vid_get vid #%d failed.\n", i);
            return portpg_fail(ev, r, "vyx_vlanmgr_vid_get failed");
        }
    }

    const bool flow = web_form_on(web_form_value(ev, 4));
    portconf_flowctrl_set(p - 1, flow ? 1 : 0);
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_PORT, "Set Port #%s flow control %s\n", name.text,
               flow ? "Enabled" : "Disabled");
    // The advertisement matters just while the port negotiates. Option "3" (100 half) brings 0x07,
    // which includes the bits of options "1" and "2", so the slower modes stay on offer.
    if (autoneg && portpg_advert_update(ev, r, lp, name, speed.advert, flow)) return 1;
    if (portpg_pause(ev, r, lp, name, flow)) return 1;
    if (portpg_priority(ev, r, lp, name)) return 1;
    // Saving comes last, so that the stored configuration is written once the steps above have
    // succeeded. Its 0 or error result is the handler's own.
    return portpg_save(ev, r);
}

int ssphandler_fiberportset_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // The form posts six fields; an older page five (no fibre speed, taken
    // as 100). Fewer would leave fields unread: nothing changes.
    if (ev->argc < 5) {
        log_printf(LOG_LEVEL_ERROR, LOG_MODULE_PORT, "Set Port: cxt->count is a wrong value.\n");
        return portpg_fail(ev, r, "cxt->count is a wrong value");
    }
    const int p = web_form_int(web_form_value(ev, 0));
    bcmx_lport_t lp = -1;
    if (portpg_begin(ev, r, p, &lp)) return 1;
    const portpg_name name(p);
    const int n = portpg_count();

    bcm_phy_config_t copper{};
    // The present settings are read first and written back whole, so members the form does not
    // carry keep their values.
    bcmx_port_medium_config_get(lp, BCM_PORT_MEDIUM_COPPER, &copper);
    const bool autoneg = web_form_on(web_form_value(ev, 2));
    copper.autoneg_enable = autoneg ? 1 : 0;
    if (portpg_mdix(ev, r, lp, name, autoneg)) return 1;
    const web_speed_choice speed = web_speed_option(web_form_value(ev, 3));
    // A five-field post leaves the copper medium settings as they are; the steps after this block
    // run for both forms.
    if (ev->argc == 6) {
        copper.force_speed = speed.speed;
        copper.force_duplex = speed.duplex;
        bcmx_port_medium_config_set(lp, BCM_PORT_MEDIUM_COPPER, &copper);
    }

    const bool flow = web_form_on(web_form_value(ev, 4));
    portconf_flowctrl_set(p - 1, flow ? 1 : 0);
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_PORT, "Set Port #G%d flow control %s\n", p - n + 2,
               flow ? "Enabled" : "Disabled");
    if (portpg_pause(ev, r, lp, name, flow)) return 1;
    // The option's bits replace the advertised speeds just when autonegotiation was asked for, as
    // in the 10/100 form.
    if (autoneg && portpg_advert_update(ev, r, lp, name, speed.advert, flow)) return 1;
    if (portpg_priority(ev, r, lp, name)) return 1;

    bcm_phy_config_t fibre{};
    bcmx_port_medium_config_get(lp, BCM_PORT_MEDIUM_FIBER, &fibre);
    // The text must be exactly "1" for 1000; anything else selects 100. The other fibre members
    // keep what was just read.
    fibre.force_speed = std::strcmp(web_form_value(ev, 5), "1") == 0 ? 1000 : 100;
    bcmx_port_medium_config_set(lp, BCM_PORT_MEDIUM_FIBER, &fibre);

    // The save comes before the wait, so a failed save is answered without the delay.
    if (portpg_save(ev, r)) return 1;
    // The PHY needs the time to bring the link up on its new medium
    // settings before the list reads it back.
    sal_sleep(2);
    return 0;
}

// ---------------------------------------------------------------- tags

void sspvar_portconf_tag_state(const uint16_t* a, tag_result* res, http_request*) {
    res->type = TAG_NONE;
    // a[0] is the pass, a[1] the column and a[2] the range code. Codes outside this set give an
    // empty text, not TAG_NONE.
    const int code = a[2];
    if (code != 20 && code != 22 && code != 29 && code != 31 && code != 32 && code != 34) {
        portpg_text(res, "");
        return;
    }
    const int p = web_range_port(code, a[0]);
    // The right column on a board with an odd count runs past the last port; such a cell gets no
    // value.
    if (p < 1 || p > portpg_count()) return;
    bcmx_lport_t lp = -1;
    uport_to_ulpm(p, &lp);
    // A failed read leaves 0, so the port is logged and shown as down.
    int up = 0;
    if (bcmx_port_link_status_get(lp, &up) != 0)
        log_printf(LOG_LEVEL_ERROR, LOG_MODULE_PORT, "Get Port #%d link status failed.\n", p);
    switch (a[1]) {
    case 19:
        portpg_text(res, up == 1 ? "<b>Up</b>" : "<b>Down</b>");
        break;
    case 18: {
        // Speed and duplex describe a link, so without one the cell shows dashes and the chip is
        // not asked.
        if (up != 1) return portpg_text(res, "<b>--</b>");
        int speed = 0, duplex = 0;
        if (bcmx_port_speed_get(lp, &speed) != 0)
            log_printf(LOG_LEVEL_ERROR, LOG_MODULE_PORT, "Get Port #%d speed failed.\n", p);
        if (bcmx_port_duplex_get(lp, &duplex) != 0)
            log_printf(LOG_LEVEL_ERROR, LOG_MODULE_PORT, "Get Port #%d duplex failed.\n", p);
        // Speed 100 with duplex 1 reads "100Mbps Full" in bold. A failed read leaves its zero,
        // giving 0Mbps or Half.
        std::snprintf(web_port_text, sizeof web_port_text, duplex == 1 ? "<b>%dMbps Full</b>" : "<b>%dMbps Half</b>",
                      speed);
        portpg_text(res, web_port_text);
        break;
    }
    case 13: {
        if (up != 1) return portpg_text(res, "<b>--</b>");
        int tx = 0, rx = 0;
        if (bcmx_port_pause_get(lp, &tx, &rx) != 0)
            log_printf(LOG_LEVEL_ERROR, LOG_MODULE_PORT, "Get Port #%d pause failed.\n", p);
        // Pause in one direction is enough to show as enabled.
        portpg_text(res, tx || rx ? "<b>Enabled</b>" : "<b>Disabled</b>");
        break;
    }
    default:
        break;
    }
}

void sspvar_setport_tag_field(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    const int p = portpg_chosen(r);
    bcmx_lport_t lp = -1;
    // Without a usable chosen port the tag stays TAG_NONE, which also keeps p - 1 below from going
    // negative.
    if (p < 1 || p > portpg_count() || uport_to_ulpm(p, &lp) != 0) return;
    switch (a[0]) {
    case 9: return web_tag_int(res, portpg_type(lp));
    case 15: return portpg_port_text(res, p, a[1]);
    case 10: {
        int en = 0;
        bcmx_port_enable_get(lp, &en);
        return web_tag_int(res, en == 1 ? 1 : 0);
    }
    // This reads the port's current autonegotiation state, while case 11 reads the one configured
    // for the copper medium.
    case 14: {
        int an = 0;
        bcmx_port_autoneg_get(lp, &an);
        return web_tag_int(res, an == 1 ? 1 : 0);
    }
    case 11: {
        bcm_phy_config_t c{};
        bcmx_port_medium_config_get(lp, BCM_PORT_MEDIUM_COPPER, &c);
        return web_tag_int(res, c.autoneg_enable ? 1 : 0);
    }
    // The port configuration table is read here, not the chip, so the form preselects what was
    // set. A stored 100 with duplex 1 gives option 4.
    case 18: return web_tag_int(res, web_speed_option_of(portconf_speed_get(p - 1), portconf_duplex_get(p - 1)));
    // The combo port's counterpart of case 18: the option comes from the forced speed and duplex
    // of the copper medium, which fiberportset.cgi writes.
    case 12: {
        bcm_phy_config_t c{};
        bcmx_port_medium_config_get(lp, BCM_PORT_MEDIUM_COPPER, &c);
        return web_tag_int(res, web_speed_option_of(c.force_speed, c.force_duplex));
    }
    case 13: return web_tag_int(res, portconf_flowctrl_get(p - 1) == 1 ? 1 : 0);
    case 17: {
        int prio = 0;
        bcmx_port_untagged_priority_get(lp, &prio);
        return web_tag_int(res, prio);
    }
    case 16:
        // The result keeps a pointer, so the text is built in the shared buffer and not in a local
        // one.
        portpg_lag_text(r, p, web_port_text, sizeof web_port_text);
        return portpg_text(res, web_port_text);
    default: return;
    }
}

void sspvar_setport_tag_fiber(const uint16_t* a, tag_result* res, http_request* r) {
    res->type = TAG_NONE;
    const int p = portpg_chosen(r);
    bcmx_lport_t lp = -1;
    if (p < 1 || p > portpg_count() || uport_to_ulpm(p, &lp) != 0) return;
    bcm_phy_config_t fibre{};
    // Read ahead of the switch because several cases use it. fibre starts zeroed, which gives
    // defined answers if the read fills nothing in.
    bcmx_port_medium_config_get(lp, BCM_PORT_MEDIUM_FIBER, &fibre);
    switch (a[0]) {
    case 15: return portpg_port_text(res, p, a[1]);
    case 8: {
        int up = 0, medium = 0;
        // The codes are 2 for no link, 0 for a link over fibre and 1 for a link over another
        // medium. A failed link read counts as no link.
        if (bcmx_port_link_status_get(lp, &up) != 0 || up != 1) return web_tag_int(res, 2);
        bcmx_port_medium_get(lp, &medium);
        return web_tag_int(res, medium == BCM_PORT_MEDIUM_FIBER ? 0 : 1);
    }
    // The counterpart of the sixth form field, where "1" selects 1000.
    case 7: return web_tag_int(res, fibre.force_speed == 1000 ? 1 : 0);
    case 10: return web_tag_int(res, fibre.enable ? 1 : 0);
    case 14: return web_tag_int(res, fibre.autoneg_enable ? 1 : 0);
    // The numbers match web_speed_option: 5 is 1000 full and 4 is 100 full. Another speed gives 0,
    // which is none of its options.
    case 18: return web_tag_int(res, fibre.force_speed == 1000 ? 5 : fibre.force_speed == 100 ? 4 : 0);
    case 13: return web_tag_int(res, portconf_flowctrl_get(p - 1) == 1 ? 1 : 0);
    case 17: {
        int prio = 0;
        bcmx_port_untagged_priority_get(lp, &prio);
        return web_tag_int(res, prio);
    }
    default: return;
    }
}
