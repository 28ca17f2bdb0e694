// The LLDP settings pages: the overview, the system form (on/off and the
// global timers, the ports that send the management address), the form of
// one port and the form of a group of ports. Every value is set through
// the agent's own calls, which decide what they accept; the item "LLDP" is
// saved when at least one change was accepted.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/board_info.h"
#include "core/log.h"
#include "core/settings.h"
#include "lport/bcmx_port_prop.h"
#include "managers/uport_map.h"
#include "web/web_forms.h"
#include "web/web_lldp.h"

char lldp_web_text[LLDP_WEB_TEXT_SIZE];

namespace {

constexpr const char* LLDP_ITEM = "LLDP";

// Keys of the request's keyed store (their addresses).
char lldp_key_pcfg_port, lldp_key_grp_value;

void lldp_text_result(tag_result* result) {
    result->type = TAG_STRING;
    result->value.text = lldp_web_text;
}

// Character i of a posted flag string counts as set only when it is '1'.
bool lldp_flag(const char* flags, size_t i) { return i < std::strlen(flags) && flags[i] == '1'; }

// A mask from a flag string whose characters give the bits in `order`.
template <size_t N>
uint8_t lldp_mask(const char* flags, const uint8_t (&order)[N]) {
    uint8_t mask = 0;
    for (size_t i = 0; i < N; ++i)
        if (lldp_flag(flags, i)) mask = uint8_t(mask | order[i]);
    return mask;
}

constexpr uint8_t kBasicOrder[] = {0x01, 0x02, 0x04, 0x08};
// The 802.1 boxes stand Port VLAN ID, Port and Protocol VLAN ID, VLAN
// Name, Protocol Identity on the forms.
constexpr uint8_t k8021Order[] = {0x01, 0x04, 0x02, 0x08};
constexpr uint8_t k8023Order[] = {0x01, 0x02, 0x04, 0x08};
constexpr uint8_t kMedOrder[] = {0x01, 0x02, 0x04, 0x08, 0x10};

constexpr const char* kAdminStates[] = {"Tx Only", "Rx Only", "Tx and Rx", "Disabled"};

// Letters of a mask in bit order.
void lldp_letters(uint8_t mask, const char* letters) {
    size_t n = 0;
    for (size_t b = 0; letters[b] && n + 1 < sizeof lldp_web_text; ++b)
        if (mask >> b & 1) lldp_web_text[n++] = letters[b];
    lldp_web_text[n] = 0;
}

// One mask step of the per-port update: set when it differs.
bool lldp_mask_step(uint16_t i, uint8_t wanted, int (*get)(uint16_t, uint8_t*), int (*set)(uint16_t, uint8_t)) {
    uint8_t current = 0;
    if (get(i, &current) != 0 || current == wanted) return false;
    return set(i, wanted) == 0;
}
bool lldp_enable_step(uint16_t i, uint32_t wanted, int (*get)(uint16_t, uint32_t*), int (*set)(uint16_t, uint32_t)) {
    uint32_t current = 0;
    if (get(i, &current) != 0 || current == wanted) return false;
    return set(i, wanted) == 0;
}

bool lldp_link_up(int uport) {
    bcmx_lport_t l = -1;
    int up = 0;
    return uport_to_ulpm(uport, &l) == 0 && bcmx_port_link_status_get(l, &up) == 0 && up == 1;
}

// The per-port update of engine index i from the posted values, starting
// at form position `first` (AdminState, Notifications and the four TLV
// strings); true when something changed.
bool lldp_port_update(const http_event* ev, int first, uint16_t i) {
    bool changed = false;
    uint32_t state = 0;
    if (FE_LLDP_GetPortAdminState(i, &state) == 0) {
        const char* text = web_form_value(ev, first);
        uint32_t wanted = 0;
        for (uint32_t k = 0; k < 4; ++k)
            if (std::strcmp(text, kAdminStates[k]) == 0) wanted = k + 1;
        // A port whose link is down keeps its admin state.
        if (wanted != 0 && wanted != state && lldp_link_up(int(i) + 1) && FE_LLDP_SetPortAdminState(i, wanted) == 0)
            changed = true;
    }
    const char* notify = web_form_value(ev, first + 1);
    changed |= lldp_enable_step(i, lldp_flag(notify, 0), FE_LLDP_GetPortNotifyEnable, FE_LLDP_SetPortNotifyEnable);
    changed |=
        lldp_enable_step(i, lldp_flag(notify, 1), FE_LLDP_GetPortMedNotifyEnable, FE_LLDP_SetPortMedNotifyEnable);
    changed |= lldp_mask_step(i, lldp_mask(web_form_value(ev, first + 2), kBasicOrder), FE_LLDP_GetPortEnableTxTLVs,
                              FE_LLDP_SetPortEnableTxTLVs);
    changed |= lldp_mask_step(i, lldp_mask(web_form_value(ev, first + 3), k8021Order),
                              FE_LLDP_GetPortEnable8021TxTLVs, FE_LLDP_SetPortEnable8021TxTLVs);
    changed |= lldp_mask_step(i, lldp_mask(web_form_value(ev, first + 4), k8023Order),
                              FE_LLDP_GetPortEnable8023TxTLVs, FE_LLDP_SetPortEnable8023TxTLVs);
    changed |= lldp_mask_step(i, lldp_mask(web_form_value(ev, first + 5), kMedOrder), FE_LLDP_GetPortEnableMedTxTLVs,
                              FE_LLDP_SetPortEnableMedTxTLVs);
    return changed;
}

// Saves the item when something changed (the save's result is not
// reported); 1 when saved.
int lldp_save(bool changed, const char* message) {
    if (!changed) return 0;
    settings_save_item(LLDP_ITEM);
    log_text(LOG_LEVEL_INFO, LOG_WEB, message);
    return 1;
}

// A 16-bit or 8-bit global value: set when it differs from the value in
// force; true when the agent took it.
template <typename T>
bool lldp_global_step(long posted, int (*get)(T*), int (*set)(T)) {
    T current = 0;
    if (get(&current) != 0 || T(posted) == current) return false;
    return set(T(posted)) == 0;
}

}  // namespace

int ssphandler_lldp_cfgset_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    bool changed = false;
    if (ev->argc == 0) {
        // The enable box was cleared: the form posts nothing.
        if (FE_LLDP_IsStarted() == 1) {
            FE_LLDP_Stop();
            changed = true;
        }
        return lldp_save(changed, "LLDP stopped");
    }
    if (FE_LLDP_IsStarted() != 1) {
        if (FE_LLDP_Start() == 0) {
            log_text(LOG_LEVEL_ERROR, LOG_WEB, "LLDP could not be started");
            return web_error_page(ev, r, "Enable LLDP", "Unable to Start LLDP!", " BACK ",
                                  "document.location='lldp_cfgset.htm';");
        }
        changed = true;
    }
    // The interval first: the agent checks it against the transmit delay
    // in force, not the one this post brings.
    uint16_t interval = 0;
    uint8_t hold = 0;
    if (FE_LLDP_GetTTL(&interval, &hold) == 0) {
        const long new_interval = lldp_web_form_number(ev, 0), new_hold = lldp_web_form_number(ev, 1);
        if ((uint16_t(new_interval) != interval || uint8_t(new_hold) != hold) &&
            FE_LLDP_SetTTL(uint16_t(new_interval), uint8_t(new_hold)) == 0)
            changed = true;
    }
    changed |= lldp_global_step<uint8_t>(lldp_web_form_number(ev, 2), FE_LLDP_GetReInitDelay, FE_LLDP_SetReInitDelay);
    changed |= lldp_global_step<uint16_t>(lldp_web_form_number(ev, 3), FE_LLDP_GetTxDelay, FE_LLDP_SetTxDelay);
    changed |= lldp_global_step<uint16_t>(lldp_web_form_number(ev, 4), FE_LLDP_GetNotificationInterval,
                                          FE_LLDP_SetNotificationInterval);
    changed |= lldp_global_step<uint8_t>(lldp_web_form_number(ev, 5), FE_LLDP_GetPortMedFastStartConfig,
                                         FE_LLDP_SetPortMedFastStartConfig);
    const char* tx_ports = web_form_value(ev, 6);
    for (int i = 0; i < lldp_web_ports(); ++i)
        changed |= lldp_enable_step(uint16_t(i), lldp_flag(tx_ports, size_t(i)), FE_LLDP_GetPortEnableTxManAddr,
                                    FE_LLDP_SetPortEnableTxManAddr);
    return lldp_save(changed, "LLDP system settings changed");
}

int ssphandler_lldp_pcfgset_htm(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    if (auto* p = static_cast<int32_t*>(httpd_reqdata_alloc(r, &lldp_key_pcfg_port, sizeof(int32_t))))
        *p = int32_t(lldp_web_form_number(ev, 0));
    return 0;
}

int ssphandler_lldp_pcfgset_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    const long u = lldp_web_form_number(ev, 0);
    return lldp_save(lldp_port_update(ev, 1, uint16_t(u - 1)), "LLDP port settings changed");
}

int ssphandler_lldp_grppcfgset_htm(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    if (auto* p = static_cast<int32_t*>(httpd_reqdata_alloc(r, &lldp_key_grp_value, sizeof(int32_t))))
        *p = int32_t(lldp_web_form_number(ev, 0));
    return 0;
}

int ssphandler_lldp_grppcfgset_cgi(http_event* ev, http_request*) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    const char* ports = web_form_value(ev, 0);
    bool changed = false;
    for (int i = 0; ports[i] && i < lldp_web_ports(); ++i)
        if (ports[i] != '0') changed |= lldp_port_update(ev, 1, uint16_t(i));
    return lldp_save(changed, "LLDP group port settings changed");
}

int ssploop_lldp_tag_port(const uint16_t*, uint16_t counter, http_request*) {
    return counter < lldp_web_ports() ? 1 : 0;
}

void sspvar_lldp_tag_system(const uint16_t* args, tag_result* result, http_request*) {
    const uint16_t code = args[0], c = args[1];
    const int n = lldp_web_ports();
    lldp_web_text[0] = 0;
    lldp_text_result(result);
    uint16_t interval = 30, delay = 2, notify = 5;
    uint8_t hold = 4, reinit = 2, fast = 3;
    switch (code) {
    case 0x04: lldp_web_port_label(c + 1, n, lldp_web_text, sizeof lldp_web_text); return;
    case 0x2c: {
        uint32_t cls = 0;
        web_tag_const(result,
                      FE_LLDP_GetPortMedDeviceClass(&cls) == 0 && cls == 4 ? "Network Connectivity" : "Not Defined");
        return;
    }
    case 0x45: web_tag_const(result, FE_LLDP_IsStarted() == 1 ? "Enabled" : "Disabled"); return;
    case 0x46: {
        int k = 0;
        for (; k < n && k + 1 < int(sizeof lldp_web_text); ++k) {
            uint32_t tx = 0;
            if (FE_LLDP_GetPortEnableTxManAddr(uint16_t(k), &tx) != 0) break;
            lldp_web_text[k] = tx == 1 ? '1' : '0';
        }
        lldp_web_text[k] = 0;
        return;
    }
    case 0x47: web_tag_int(result, c + 1); return;
    // Getters that fail (LLDP stopped) leave the agent's defaults.
    case 0x51: FE_LLDP_GetTTL(&interval, &hold); web_tag_int(result, interval); return;
    case 0x52: FE_LLDP_GetTTL(&interval, &hold); web_tag_int(result, hold); return;
    case 0x53: FE_LLDP_GetReInitDelay(&reinit); web_tag_int(result, reinit); return;
    case 0x54: FE_LLDP_GetTxDelay(&delay); web_tag_int(result, delay); return;
    case 0x55: FE_LLDP_GetNotificationInterval(&notify); web_tag_int(result, notify); return;
    case 0x56: FE_LLDP_GetPortMedFastStartConfig(&fast); web_tag_int(result, fast); return;
    default: return;
    }
}

void sspvar_lldp_pcfg_tag_port(const uint16_t* args, tag_result* result, http_request* r) {
    uint16_t i = args[1];
    if (i == 0xffff) {
        const auto* kept = static_cast<const int32_t*>(httpd_reqdata_find(r, &lldp_key_pcfg_port));
        i = kept ? uint16_t(*kept - 1) : 0;
    }
    lldp_web_text[0] = 0;
    lldp_text_result(result);
    uint8_t mask = 0;
    uint32_t value = 0;
    switch (args[0]) {
    case 0x48:
        if (FE_LLDP_GetPortEnableTxTLVs(i, &mask) == 0) lldp_letters(mask, "PNDC");
        return;
    case 0x49:
        if (FE_LLDP_GetPortEnable8021TxTLVs(i, &mask) == 0) lldp_letters(mask, "PNpI");
        return;
    case 0x4a:
        if (FE_LLDP_GetPortEnable8023TxTLVs(i, &mask) == 0) lldp_letters(mask, "MPLF");
        return;
    case 0x4b:
        if (FE_LLDP_GetPortEnableMedTxTLVs(i, &mask) == 0) lldp_letters(mask, "CNLMI");
        return;
    case 0x4c:
        web_tag_const(result, FE_LLDP_GetPortNotifyEnable(i, &value) == 0 && value == 1 ? "ENABLED" : "Disabled");
        return;
    case 0x4d:
        web_tag_const(result, FE_LLDP_GetPortMedNotifyEnable(i, &value) == 0 && value == 1 ? "ENABLED" : "Disabled");
        return;
    case 0x4e:
        web_tag_const(result, FE_LLDP_GetPortAdminState(i, &value) == 0 && value >= 1 && value <= 3
                                  ? kAdminStates[value - 1]
                                  : "Disabled");
        return;
    case 0x4f: web_tag_int(result, long(i) + 1); return;
    case 0x50: lldp_web_port_label(int(i) + 1, lldp_web_ports(), lldp_web_text, sizeof lldp_web_text); return;
    default: return;
    }
}
