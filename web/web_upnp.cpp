// The UPnP page: the device switched on and off, its three announcement
// parameters, and the progress page shown while the device starts or
// stops.
#include <cstdint>

#include "core/log.h"
#include "core/settings.h"
#include "netservices/upnp.h"
#include "web/web_forms.h"
#include "web/web_upnp.h"

namespace {

// Three form handlers and one template tag work on the FE_UPNP calls. A handler ignores any event
// but a submitted form, and returns 0 without acting while a start or stop is in progress. Enable
// and change share one parameter step, and the settings are saved only after a start, a stop or a
// setter succeeded. The tag reads the state back for the page.
constexpr const char* UPNP_ITEM = "upnp";
constexpr const char* UPNP_BACK = " BACK ";
constexpr const char* UPNP_BACK_ACTION = "document.location='upnp_cfg.htm';";

int upnp_refuse(http_event* ev, http_request* r, const char* title, const char* message) {
    log_printf(LOG_LEVEL_WARNING, LOG_UPNP, "%s: %s", title, message);
    // The title doubles as the log prefix, and the button leads to upnp_cfg.htm whichever handler
    // refused.
    return web_error_page(ev, r, title, message, UPNP_BACK, UPNP_BACK_ACTION);
}

}  // namespace

bool upnp_params_apply(const http_event* ev) {
    using getter = int (*)(uint32_t*);
    using setter = int (*)(uint32_t);
    // The row index is also the form position, so reordering these rows would store one field's
    // value in another parameter.
    static constexpr struct {
        getter get;
        setter set;
    } kParams[] = {
        {FE_UPNP_GetAdvtExpTime, FE_UPNP_SetAdvtExpTime},
        {FE_UPNP_GetTTL, FE_UPNP_SetTTL},
        {FE_UPNP_GetNumPkts, FE_UPNP_SetNumPkts},
    };
    bool changed = false;
    // A short form is allowed: with argc 1 only the expiry is looked at, and TTL and packet count
    // keep their values.
    for (int i = 0; i < 3 && i < ev->argc; ++i) {
        uint32_t current = 0, want = 0;
        // A value that is no number, or that its setter refuses, is left.
        if (kParams[i].get(&current) != 0 || !web_form_dec(web_form_value(ev, i), 0xffffffffu, &want)) continue;
        // An equal value skips the setter, so posting unchanged values returns false and causes no
        // save by itself.
        if (want != current && kParams[i].set(want) == 0) changed = true;
    }
    return changed;
}

int ssphandler_upnp_enable_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || FE_UPNP_InProgress()) return 0;
    if (ev->argc == 0) return upnp_refuse(ev, r, "Enable UPNP", "Invalid UPNP parameters!");
    uint32_t state = 0;
    bool started = false;
    // Only a device read as state 0 is started; in any other case the request just applies the
    // parameters.
    if (FE_UPNP_GetState(&state) == 0 && state == 0) {
        if (FL_UPNP_InterfaceReady() != 1) return upnp_refuse(ev, r, "Enable UPNP", "Expected interface is not up!");
        // Start reports failure as 0, the reverse of the getters and setters above, where 0 is
        // success.
        if (FE_UPNP_Start(0) == 0) return upnp_refuse(ev, r, "Enable UPNP", "Unable to Start UPNP!");
        started = true;
    }
    const bool changed = upnp_params_apply(ev);
    if (started || changed) settings_save_item(UPNP_ITEM);
    // Signalled last, once the parameters are in place and saved, and only when this request did
    // the start.
    if (started) FE_UPNP_SignalInit();
    return 0;
}

int ssphandler_upnp_cfg_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || FE_UPNP_InProgress()) return 0;
    if (ev->argc == 0) return upnp_refuse(ev, r, "Enable UPNP", "Invalid UPNP parameters!");
    uint32_t state = 0;
    if (FE_UPNP_GetState(&state) != 0 || state != 1)
        return upnp_refuse(ev, r, "Enable UPNP", "Unable to Modify UPNP parameters!");
    if (upnp_params_apply(ev)) settings_save_item(UPNP_ITEM);
    return 0;
}

int ssphandler_upnp_disable_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || FE_UPNP_InProgress()) return 0;
    if (ev->argc != 0) return upnp_refuse(ev, r, "Disable UPNP", "Unable to Stop UPNP!");
    uint32_t state = 0;
    // Disabling a device that is not running is no error; the handler ends without a goodbye, a
    // stop or a save.
    if (FE_UPNP_GetState(&state) != 0 || state != 1) return 0;
    // Control points forget the device now rather than when its last
    // announcement expires.
    FE_UPNP_SendSsdpBye();
    if (FE_UPNP_Stop(0) != 1) return upnp_refuse(ev, r, "Disable UPNP", "Unable to Stop UPNP!");
    settings_save_item(UPNP_ITEM);
    return 0;
}

void sspvar_upnp_tag_info(const uint16_t* args, tag_result* result, http_request*) {
    const bool busy = FE_UPNP_InProgress() != 0;
    if (args[0] == 0) {
        web_tag_const(result, busy ? "INPROGRESS" : "STABLE");
        return;
    }
    // While busy, tags 1 to 4 leave the result as it came in; only tag 0 has an answer.
    if (busy) return;
    uint32_t v = 0;
    switch (args[0]) {
    case 1: web_tag_const(result, FE_UPNP_GetState(&v) == 0 && v == 1 ? "ENABLED" : "DISABLED"); break;
    case 2: web_tag_int(result, FE_UPNP_GetAdvtExpTime(&v) == 0 ? long(v) : long(UPNP_EXPIRY_DEFAULT)); break;
    case 3: web_tag_int(result, FE_UPNP_GetTTL(&v) == 0 ? long(v) : long(UPNP_TTL_DEFAULT)); break;
    case 4: web_tag_int(result, FE_UPNP_GetNumPkts(&v) == 0 ? long(v) : long(UPNP_COPIES_DEFAULT)); break;
    default: break;
    }
}
