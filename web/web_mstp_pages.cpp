// The MSTP pages: properties (on/off, region, bridge times), instances and
// their VLANs, bridge priority per instance, port settings, port priority
// and path cost per instance, and the port status per instance. The choice
// handlers (*_h.cgi) only keep a choice for the page's tags. Handlers write
// no log line; a change saves "mstp" at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/board_info.h"
#include "core/settings.h"
#include "protocols/stp/mstp.h"
#include "web/web_forms.h"
#include "web/web_panel.h"
#include "web/web_stp.h"
#include "web/web_vlan.h"

namespace {

// Names handed to settings_save_item. The properties handler saves both after a change; the other
// handlers that change something save only MSTP_ITEM.
constexpr const char* MSTP_ITEM = "mstp";
constexpr const char* MSTP_EXTEND_ITEM = "mstp_extend";
// Instances run from 0 to this number, 16 in total. It bounds the kept choices, the engine reads
// and the list of instances offered for a new one.
constexpr int MSTP_LAST_INST = 15;
// What a form field that is not a number reads as: no instance, port,
// priority or cost the engine takes (and not its "unchanged" -2).
constexpr int FORM_NOT_A_NUMBER = -3;

// Keys of the kept choices, the list position and the per-request copies.
char key_instv, key_setbp, key_showppc, key_setppc, key_ps, key_setpp;
// Only the addresses of these chars matter: each is a distinct key into the request's data, and
// the chars themselves are never read or written.
char key_vlanpos, key_table, key_chunk, key_region;

// The chosen instance and port of the port priority and path cost page, kept as one record under
// key_setppc. The port counts from 1, so it needs a minus one before it becomes an engine index.
struct ppc_choice {
    int32_t inst, port;
};

// Any answer other than exactly 1 counts as off, an error code included.
bool running() { return FE_Mstp_IsEnabled() == 1; }
int uports() { return board_info.uport_count; }

// An instance out of range falls back to 0, so 16 and -3 both become 0. A port out of range
// becomes 1 in the same way, since form ports count from 1.
int inst_or_zero(int v) { return v >= 0 && v <= MSTP_LAST_INST ? v : 0; }
int port_or_one(int v) { return v >= 1 && v <= uports() ? v : 1; }

// A number for the engine: digits with blanks around them; anything else
// reads as FORM_NOT_A_NUMBER, large values stop at 10^9.
int form_number(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    // Empty text ends here, and so does a sign. That is why a posted "-2" reads as -3 and cannot
    // pass for MSTP_UNCHANGED.
    if (*text < '0' || *text > '9') return FORM_NOT_A_NUMBER;
    long v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (v < 1000000000L) v = v * 10 + (*text - '0');
    while (*text == ' ' || *text == '\t') ++text;
    // Only blanks may follow the digits: " 12 " gives 12, while "12a" and "1 2" are refused.
    if (*text) return FORM_NOT_A_NUMBER;
    return v > 1000000000L ? 1000000000 : int(v);
}

// A kept instance or port; `fallback` when nothing was kept.
int kept(http_request* r, const void* key, int fallback) {
    // Reads a lone int32_t, so it fits the keys written by keep(). key_setppc holds a ppc_choice
    // and has to be looked up directly.
    const auto* v = static_cast<const int32_t*>(httpd_reqdata_find(r, key));
    return v ? *v : fallback;
}
// When the allocation fails nothing is stored and no error is reported; a later kept() then
// answers with its caller's fallback.
void keep(http_request* r, const void* key, int32_t value) {
    if (auto* v = static_cast<int32_t*>(httpd_reqdata_alloc(r, key, sizeof(int32_t)))) *v = value;
}

// The engine's instance table, read once per request (the handler has run
// by the time the first tag asks). None while MSTP does not run.
const MstpInstTable* inst_table(http_request* r) {
    if (auto* t = static_cast<const MstpInstTable*>(httpd_reqdata_find(r, &key_table))) return t;
    // The table is filled in place in request data, so the pointer handed out outlives this call
    // and later tags find the same copy.
    auto* t = static_cast<MstpInstTable*>(httpd_reqdata_alloc(r, &key_table, sizeof(MstpInstTable)));
    if (!t) return nullptr;
    // A failed read must give the storage back. Left under the key, the unfilled table would be
    // found by the next call and taken for a good one. Since the failure is not remembered, the
    // next call asks the engine again.
    if (FE_Mstp_GetInstTable(t) != 0) {
        httpd_reqdata_free(r, &key_table);
        return nullptr;
    }
    return t;
}
// Gives the highest instance number, not how many there are: with instances 0 to 3 it is 3. It is
// also 0 when the table cannot be read, so 0 does not prove that MSTP runs.
int inst_count(http_request* r) {
    const MstpInstTable* t = inst_table(r);
    return t ? t->highest : 0;
}

// Works like inst_table() for the region's name, revision and digest: one engine read per request,
// and a failed read leaves nothing under the key. Callers must be ready for null.
const MstpConfigInfo* region(http_request* r) {
    if (auto* c = static_cast<const MstpConfigInfo*>(httpd_reqdata_find(r, &key_region))) return c;
    auto* c = static_cast<MstpConfigInfo*>(httpd_reqdata_alloc(r, &key_region, sizeof(MstpConfigInfo)));
    if (!c) return nullptr;
    if (!running() || FE_Mstp_GetMstConfig(c) != 0) {
        httpd_reqdata_free(r, &key_region);
        return nullptr;
    }
    // The tags print the name as a C string, so it is closed at its last place even if the engine
    // filled the whole field.
    c->name[MSTP_NAME_MAX] = 0;
    return c;
}

// The bridge priority of an instance as the pages show it; false when it
// cannot be read.
bool bridge_priority(int inst, unsigned* out) {
    MstpBridgeInfo info{};
    // The instance is checked before the engine is asked, so callers may pass a loop argument as
    // it comes. On false, *out is left untouched.
    if (!running() || inst < 0 || inst > MSTP_LAST_INST || FE_Mstp_GetBridgeParam(inst, &info) != 0) return false;
    // The first two bytes of the bridge id, high byte first. Instance 0 shows them whole; for the
    // others the low 12 bits are masked off, so bytes 0x80 0x03 read as 0x8003 and show as 0x8000,
    // which is 32768.
    const unsigned value = unsigned(info.bridgeId[0]) << 8 | info.bridgeId[1];
    *out = inst == 0 ? value : (value & 0xF000u);
    return true;
}

// Takes a port index from 0, unlike the forms and kept choices. The record is cleared before
// anything else, so when the checks refuse the port or instance the caller holds zeros and not
// stale values.
bool port_info(int port_index, int inst, MstpPortInfo* info) {
    *info = MstpPortInfo{};
    return running() && port_index >= 0 && port_index < uports() && inst >= 0 && inst <= MSTP_LAST_INST &&
           FE_Mstp_GetPortInstParam(port_index, inst, info) == 0;
}

// The value is unsigned, so one upper check is enough to guard the table, and a number without a
// name shows as "-". The two functions below work alike.
const char* yes_no_auto(uint32_t v) {
    static constexpr const char* names[] = {"No", "Yes", "Auto"};
    return v < 3 ? names[v] : "-";
}
const char* state_name(uint32_t v) {
    static constexpr const char* names[] = {"Disabled", "Discarding", "Learning", "Forwarding"};
    return v < 4 ? names[v] : "-";
}
const char* role_name(uint32_t v) {
    static constexpr const char* names[] = {"Disabled", "Root", "Designated", "Alternate", "Backup", "Master"};
    return v < 6 ? names[v] : "-";
}

// Takes a port counted from 1. The last two ports get their own labels: with 26 ports, 25 is G1,
// 26 is G2, and 24 still goes to web_port_label.
const char* port_label(int port) {
    if (port == uports() - 1) return "G1";
    if (port == uports()) return "G2";
    return web_port_label(port);
}

void tag_text(tag_result* res, http_request* r, const void* key, const char* text) {
    web_tag_escaped(res, r, key, text, WEB_ESC_ATTR);
}
void tag_unsigned(tag_result* res, http_request* r, const void* key, unsigned long v) {
    // Room for the longest 64-bit value, 20 digits, and its end mark.
    char t[24];
    std::snprintf(t, sizeof t, "%lu", v);
    tag_text(res, r, key, t);
}

// Priority of a port in an instance as the pages show it: the engine keeps
// an MSTI's port priority divided by 16.
unsigned port_priority(const MstpPortInfo& info, int inst) { return inst == 0 ? info.priority : info.priority * 16u; }

// The next chunk of one instance's VLAN list, at the loop's position.
void vlan_chunk(tag_result* res, http_request* r, int inst) {
    const MstpInstTable* t = inst_table(r);
    // Without a table or such an instance the position must still go to the end mark. The loop
    // around this tag stops on that mark, and would otherwise repeat with nothing to print.
    if (!t || inst < 0 || inst > t->highest) return keep(r, &key_vlanpos, MSTP_WEB_LIST_END);
    auto* pos = static_cast<int32_t*>(httpd_reqdata_find(r, &key_vlanpos));
    // The first chunk finds no position yet and starts at VLAN 1.
    const int start = pos ? *pos : 1;
    // The tag result only points at this text, so it has to live in request data and not on the
    // stack.
    char* out = static_cast<char*>(httpd_reqdata_alloc(r, &key_chunk, MSTP_WEB_CHUNK_SIZE));
    if (!out) return keep(r, &key_vlanpos, MSTP_WEB_LIST_END);
    // Gives the VLAN to go on from, or MSTP_WEB_LIST_END. VLANs 1 to 3 and 10 print as "1-3, 10, "
    // and end the list. Once more than 69 characters are out after a finished run, "<BR>" is added
    // and the next chunk starts past the gap VLAN that closed the run, so no member is skipped.
    const int next = mstp_web_vlan_chunk(t->vlans[inst], start, out);
    keep(r, &key_vlanpos, next);
    // Set directly instead of through tag_text(), because escaping would turn the chunk's own
    // "<BR>" into visible text.
    res->type = TAG_STRING;
    res->value.text = out;
}

// Its result is what the handler must return. The button goes one step back in the browser's
// history, to the form that was refused.
int refuse(http_event* ev, http_request* r, const char* title, const char* message) {
    return web_error_page(ev, r, title, message, " Retry ", "history.go(-1)");
}

// Shared body of the choice handlers with a single field. The fallback serves a form with any
// other number of fields; it and a posted value both pass the range check, so what is kept is a
// valid instance or port.
int choice_one(http_event* ev, http_request* r, const void* key, int fallback, bool is_port) {
    if (ev->code != HTTP_EV_FORM) return 0;
    const int v = ev->argc == 1 ? web_form_int(web_form_value(ev, 0)) : fallback;
    keep(r, key, is_port ? port_or_one(v) : inst_or_zero(v));
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- handlers

int ssphandler_mstpset_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    bool changed = false;
    // An empty form means off. Only a running MSTP is stopped, and when stopping fails the handler
    // leaves without saving.
    if (ev->argc == 0) {
        if (running()) {
            if (FE_Mstp_Disable() != 0) return 0;
            changed = true;
        }
    } else if (ev->argc == 6) {
        // Six fields mean on; field 0 is not read, as its presence says enough. MSTP is started
        // before the values are compared, so they are held against what the running engine
        // reports.
        if (!running()) {
            const int rc = FE_Mstp_Enable();
            if (rc == MSTP_E_OTHER_MODE)
                return web_error_page(ev, r, "Enable MSTP", "RSTP HAS ALREADY BEEN ENABLED!", " BACK ",
                                      "document.location='mstp_cfgen.htm';");
            if (rc != 0) return 0;
            changed = true;
        }
        const char* name = web_form_value(ev, 1);
        const int revision = web_form_int(web_form_value(ev, 2));
        // A copy of its own rather than region(): that one caches in the request, and the page's
        // tags would then show the region as it was before this change.
        MstpConfigInfo* config = new (std::nothrow) MstpConfigInfo{};
        // Without memory or a readable region the two count as different, so the posted region is
        // written rather than dropped. The null test must come first, as the later terms use the
        // record.
        const bool differs = !config || FE_Mstp_GetMstConfig(config) != 0 ||
                             std::strncmp(config->name, name, sizeof config->name) != 0 ||
                             config->revision != revision;
        delete config;
        if (differs && FE_Mstp_ConfigRegion(name, uint16_t(revision)) == 0) changed = true;
        MstpBridgeInfo info{};
        FE_Mstp_GetBridgeParam(0, &info);
        int max_age = uint16_t(web_form_int(web_form_value(ev, 3)));
        int forward_delay = uint16_t(web_form_int(web_form_value(ev, 4)));
        int max_hops = uint16_t(web_form_int(web_form_value(ev, 5)));
        // A time equal to the current one becomes MSTP_UNCHANGED. With max age 20 and forward
        // delay 15 in force, posting 20 and 18 hands only the 18 to the engine; if all three
        // match, the call is left out.
        if (max_age == info.maxAge) max_age = MSTP_UNCHANGED;
        if (forward_delay == info.forwardDelay) forward_delay = MSTP_UNCHANGED;
        if (max_hops == info.maxHops) max_hops = MSTP_UNCHANGED;
        if ((max_age != MSTP_UNCHANGED || forward_delay != MSTP_UNCHANGED || max_hops != MSTP_UNCHANGED) &&
            FE_Mstp_ConfigBridgeParam(max_age, MSTP_UNCHANGED, forward_delay, MSTP_UNCHANGED, max_hops,
                                      MSTP_UNCHANGED) == 0)
            changed = true;
    }
    // Reached once after all steps, so one change among several is enough to save, and a form that
    // changes nothing writes nothing. A refused region does not hold back the bridge times.
    if (changed) {
        settings_save_item(MSTP_ITEM);
        settings_save_item(MSTP_EXTEND_ITEM);
    }
    return 0;
}

// The fallback 1 here is for a form with the wrong number of fields. When no form came at all
// nothing is kept, and the tags use their own fallback, which for this key is 0.
int ssphandler_mstisetv_h_cgi(http_event* ev, http_request* r) { return choice_one(ev, r, &key_instv, 1, false); }
int ssphandler_mstpsetbp_h_cgi(http_event* ev, http_request* r) { return choice_one(ev, r, &key_setbp, 1, false); }
int ssphandler_mstpshowppc_h_cgi(http_event* ev, http_request* r) {
    return choice_one(ev, r, &key_showppc, 0, false);
}
int ssphandler_mstpps_h_cgi(http_event* ev, http_request* r) { return choice_one(ev, r, &key_ps, 1, false); }
int ssphandler_mstpsetpp_h_cgi(http_event* ev, http_request* r) { return choice_one(ev, r, &key_setpp, 1, true); }

int ssphandler_mstpsetppc_h_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    // Instance 0 and port 1 stand when the form has not exactly two fields.
    // sspvar_mstp_tag_portinst assumes the same pair when nothing was kept.
    ppc_choice c{0, 1};
    if (ev->argc == 2) {
        c.inst = inst_or_zero(web_form_int(web_form_value(ev, 0)));
        c.port = port_or_one(web_form_int(web_form_value(ev, 1)));
    }
    if (auto* kept_choice = static_cast<ppc_choice*>(httpd_reqdata_alloc(r, &key_setppc, sizeof c))) *kept_choice = c;
    return 0;
}

int ssphandler_mstpsetv_h_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    static constexpr const char* TITLE = "Set VLANs for MSTP instance";
    const char* list = web_form_value(ev, 2);
    // Refuses a malformed list as well as a VLAN the manager does not have, both with the same
    // message. "1,3-5" passes if 1, 3, 4 and 5 exist; "1, 3" fails, since a comma must touch
    // digits on both sides. An empty list passes and is left to the engine.
    if (mstp_web_vlan_list_check(list) != 0) return refuse(ev, r, TITLE, "The vlan number does not exist");
    const int rc =
        FE_Mstp_ConfigInstVlans(list, form_number(web_form_value(ev, 0)), form_number(web_form_value(ev, 1)));
    // The two numbers were not checked here; the engine judges them and its codes become messages.
    // Only code 0 saves, so a refused form leaves the stored settings alone.
    switch (rc) {
    case 0: settings_save_item(MSTP_ITEM); return 0;
    case MSTP_E_INST: return refuse(ev, r, TITLE, "Invalid mstp instance.");
    case MSTP_E_NOT_RUNNING: return refuse(ev, r, TITLE, "Mstp is not enabled!");
    case MSTP_E_STG: return refuse(ev, r, TITLE, "Mstp instance is not configured");
    case MSTP_E_VLAN_LIST:
        return refuse(ev, r, TITLE,
                      "Invalid vlans list/number in range\n\r            e.g. 1,1008,2,4-5,8,1001,1009-1015");
    case MSTP_E_VLAN: return refuse(ev, r, TITLE, "Failed to set configuration!");
    default: return refuse(ev, r, TITLE, "Failed to add vlan");
    }
}

int ssphandler_mstpdelv_h_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    static constexpr const char* TITLE = "Remove VLANs for MSTP instance";
    const char* list = web_form_value(ev, 2);
    if (mstp_web_vlan_list_check(list) != 0) return refuse(ev, r, TITLE, "The vlan number does not exist");
    // The list comes last here but first in FE_Mstp_ConfigInstVlans. Field 1 is not used.
    const int rc = FE_Mstp_RemoveInstVlans(form_number(web_form_value(ev, 0)), list);
    switch (rc) {
    case 0: settings_save_item(MSTP_ITEM); return 0;
    case MSTP_E_INST: return refuse(ev, r, TITLE, "Invalid mstp instance. Range is 0->15");
    case MSTP_E_NOT_RUNNING: return refuse(ev, r, TITLE, "Mstp is not enabled!");
    case MSTP_E_STG: return refuse(ev, r, TITLE, "Mstp instance is not configured");
    case MSTP_E_VLAN_LIST:
        return refuse(ev, r, TITLE, "Invalid vlans list/number in range\n\re.g. 1,1008,2,4-5,8,1001,1009-1015");
    case MSTP_E_VLAN: return refuse(ev, r, TITLE, "Failed to set configuration!");
    default: return refuse(ev, r, TITLE, "Failed to add vlan");
    }
}

int ssphandler_mstpirmv_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    static constexpr const char* TITLE = "Remove MST instance";
    // Read into a private table, not through inst_table(): the cached copy would still list the
    // removed instance when the page's tags ask for it.
    MstpInstTable* t = new (std::nothrow) MstpInstTable{};
    // The highest instance number, 3 when 0 to 3 exist. It is 0 when there is only instance 0, and
    // also when memory or the read fails. No form field is consulted.
    const int count = t && FE_Mstp_GetInstTable(t) == 0 ? t->highest : 0;
    delete t;
    switch (mstp_instance_destroy(count)) {
    case 0: settings_save_item(MSTP_ITEM); return 0;
    case MSTP_E_INST: return refuse(ev, r, TITLE, "Only MST Instance 0, No MSTI to be Removed!");
    case MSTP_E_NOT_RUNNING: return refuse(ev, r, TITLE, "MSTP is not enabled!");
    default: return 0;
    }
}

int ssphandler_mstpsetbp_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    static constexpr const char* TITLE = "Set Bridge Priority Parameter";
    // The engine call takes field 1 before field 0, so the swapped order is needed.
    const int rc = FE_Mstp_ConfigBridgePriority(form_number(web_form_value(ev, 1)), form_number(web_form_value(ev, 0)));
    switch (rc) {
    case 0: settings_save_item(MSTP_ITEM); return 0;
    case MSTP_E_INST: {
        // The longest text, with a two-digit instance, is 37 characters and its end mark.
        char message[48];
        std::snprintf(message, sizeof message, "Invalid mstp instance. Range is 0->%d", MSTP_LAST_INST);
        return refuse(ev, r, TITLE, message);
    }
    case MSTP_E_NOT_RUNNING: return refuse(ev, r, TITLE, "Mstp is not enabled!");
    case MSTP_E_BRIDGE_PRIO: return refuse(ev, r, TITLE, "Invalid Bridge priority given");
    default: return refuse(ev, r, TITLE, "Failed to set configuration!");
    }
}

// Ports from..to in order; the first refusal stops the walk. The ports set
// before it are saved, so what runs is what a restart restores.
int ssphandler_mstpsetpp_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || !running()) return 0;
    if (ev->argc != 5) {
        settings_save_item(MSTP_ITEM);
        return 0;
    }
    // The casts hold both ends within 0 to 255, which bounds the walk whatever was posted.
    const int from = uint8_t(web_form_int(web_form_value(ev, 0)));
    const int to = uint8_t(web_form_int(web_form_value(ev, 1)));
    // A field that is not a number goes on as -3, which differs from MSTP_UNCHANGED, so it is not
    // taken as a wish to leave the setting alone.
    const int edge = form_number(web_form_value(ev, 2));
    const int p2p = form_number(web_form_value(ev, 3));
    const int mcheck = form_number(web_form_value(ev, 4));
    int done = 0;
    // The form counts ports from 1 and the engine from 0: ports 3 to 5 are set as indexes 2, 3 and
    // 4. With from above to, no port is touched.
    for (int p = from; p <= to; ++p) {
        const int rc = FE_Mstp_ConfigPortParam(p - 1, MSTP_UNCHANGED, edge, MSTP_UNCHANGED, p2p, mcheck);
        if (rc == 0) {
            ++done;
            continue;
        }
        // If port 4 of 3 to 5 is refused, done is 1: port 3 stays set and is saved, and port 5 is
        // never tried. A refusal at the first port saves nothing.
        if (done > 0) settings_save_item(MSTP_ITEM);
        static constexpr const char* TITLE = "Set Port Parameters";
        if (rc == MSTP_E_NOT_RUNNING) return refuse(ev, r, TITLE, "Mstp is not enabled!");
        if (rc == MSTP_E_PORT) return refuse(ev, r, TITLE, "Invalid port number passed");
        return refuse(ev, r, TITLE, "Failed to set configuration!");
    }
    settings_save_item(MSTP_ITEM);
    return 0;
}

int ssphandler_mstpsetppc_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    static constexpr const char* TITLE = "Set Port Priority & Path Cost";
    const int port = form_number(web_form_value(ev, 1));
    // Port 1 becomes index 0. Zero and text that is not a number both go on as FORM_NOT_A_NUMBER,
    // where a plain minus one would make them -1 and -4. Field 0 goes last in this call.
    const int rc = FE_Mstp_ConfigPortInstParam(port > 0 ? port - 1 : FORM_NOT_A_NUMBER,
                                               form_number(web_form_value(ev, 2)),
                                               form_number(web_form_value(ev, 3)), MSTP_UNCHANGED,
                                               form_number(web_form_value(ev, 0)));
    switch (rc) {
    case 0: settings_save_item(MSTP_ITEM); return 0;
    case MSTP_E_NOT_RUNNING: return refuse(ev, r, TITLE, "Mstp is not enabled!");
    case MSTP_E_PORT: return refuse(ev, r, TITLE, "Invalid port number passed");
    case MSTP_E_PATH_COST: return refuse(ev, r, TITLE, "Invalid path cost passed");
    case MSTP_E_PRIO_STEP: return refuse(ev, r, TITLE, "Invalid priority passed");
    default: return refuse(ev, r, TITLE, "Failed to set configuration!");
    }
}

// ---------------------------------------------------------------- loops

int ssploop_mstp_tag_instances(const uint16_t*, uint16_t c, http_request* r) { return c <= inst_count(r) ? 1 : 0; }

int ssploop_mstp_tag_instances_new(const uint16_t*, uint16_t c, http_request* r) {
    // Goes one further than the existing instances, to offer the next number, but not past the
    // last: with highest 3 it runs up to 4, with highest 15 it stops at 15.
    return c <= inst_count(r) + 1 && c <= MSTP_LAST_INST ? 1 : 0;
}

// Each pass's chunk tag moves the position on; a list that cannot be read
// (MSTP off, no such instance) ends at once, and no list has more chunks
// than VLANs, so the loop always ends.
int ssploop_mstp_tag_vlanlist(const uint16_t*, uint16_t c, http_request* r) {
    if (running() && c < MSTP_WEB_LIST_END && kept(r, &key_vlanpos, 1) < MSTP_WEB_LIST_END) return 1;
    // The position goes back to 1 when a list ends. Otherwise it would stay at the end mark, and
    // the next instance's list on the same page would stop before its first chunk.
    keep(r, &key_vlanpos, 1);
    return 0;
}

// ---------------------------------------------------------------- variables

void sspvar_mstp_tag_state(const uint16_t* args, tag_result* res, http_request*) {
    // The first argument picks the form of the same state: a number, a checkbox attribute or a
    // word. An unknown code leaves the result untouched.
    switch (args[0]) {
    case 14: return web_tag_int(res, running() ? 1 : 0);
    case 35: return web_tag_const(res, running() ? "checked" : "");
    case 41: return web_tag_const(res, running() ? "Enabled" : "Disabled");
    default: return;
    }
}

void sspvar_mstp_tag_bridge(const uint16_t* args, tag_result* res, http_request* r) {
    unsigned priority = 0;
    MstpBridgeInfo info{};
    // The times are those of instance 0. When they cannot be read, codes 38 to 40 show fixed
    // numbers instead, so the page has values there even while MSTP is off.
    const bool times = running() && FE_Mstp_GetBridgeParam(0, &info) == 0;
    switch (args[0]) {
    case 34:
    case 42: {
        // Code 34 follows the instance chosen in the form, code 42 the one named in the tag's
        // argument.
        const int inst = args[0] == 34 ? kept(r, &key_setbp, 0) : int(args[1]);
        if (!bridge_priority(inst, &priority)) return web_tag_const(res, "---");
        return tag_unsigned(res, r, &key_chunk, priority);
    }
    case 36: {
        const MstpConfigInfo* c = region(r);
        return c ? tag_text(res, r, &key_chunk, c->name) : web_tag_const(res, "Region_One");
    }
    case 37: {
        const MstpConfigInfo* c = region(r);
        return c ? tag_unsigned(res, r, &key_chunk, (unsigned long)(uint32_t(c->revision))) : web_tag_const(res, "0");
    }
    case 38: return web_tag_int(res, times ? info.maxAge : 20);
    case 39: return web_tag_int(res, times ? info.forwardDelay : 15);
    case 40: return web_tag_int(res, times ? int(int8_t(info.maxHops)) : 7);
    default: return;
    }
}

void sspvar_mstp_tag_instance(const uint16_t* args, tag_result* res, http_request* r) {
    switch (args[0]) {
    case 1: return web_tag_int(res, args[1]);
    // The highest number plus one, as instance 0 counts too: 0 to 3 gives 4. The separate test for
    // running matters, since inst_count() alone would make this 1 while MSTP is off.
    case 44: return web_tag_int(res, running() ? inst_count(r) + 1 : 0);
    case 45: {
        if (!running()) return web_tag_const(res, "---");
        const int inst = kept(r, &key_instv, 0);
        uint32_t id = 0;
        FE_Mstp_GetInstMstId(inst, &id);
        // An id with all bits set is not shown as a number; the instance number stands in for it.
        return web_tag_int(res, id == 0xFFFFFFFFu ? inst : long(id));
    }
    default: return;
    }
}

void sspvar_mstp_tag_selected(const uint16_t* args, tag_result* res, http_request* r) {
    int value = 0;
    // While MSTP is off the answer is 0 whatever was chosen.
    if (running()) {
        switch (args[0]) {
        case 0: value = kept(r, &key_ps, 0); break;
        case 15:
            // Only the instance half of the pair; the port half is given by code 16 of
            // sspvar_mstp_tag_portinst.
            if (const auto* c = static_cast<const ppc_choice*>(httpd_reqdata_find(r, &key_setppc))) value = c->inst;
            break;
        case 25: value = kept(r, &key_showppc, 0); break;
        case 33: value = kept(r, &key_setbp, 0); break;
        case 43: value = kept(r, &key_instv, 0); break;
        default: break;
        }
    }
    web_tag_int(res, value);
}

void sspvar_mstp_tag_region(const uint16_t* args, tag_result* res, http_request* r) {
    if (!running()) return;
    const MstpInstTable* t = inst_table(r);
    const int a1 = args[1];
    switch (args[0]) {
    case 8:
    case 9:
    case 10: {
        const MstpConfigInfo* c = region(r);
        if (!c) return;
        if (args[0] == 8) return tag_text(res, r, &key_chunk, c->name);
        if (args[0] == 9) return web_tag_int(res, c->revision);
        // "0x", 32 digits for the 16 bytes and the end mark make 35 characters.
        char hex[40] = "0x";
        // Each pass writes two digits and an end mark, which the next pass overwrites; the last
        // mark lands at position 34.
        for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 + 2 * i, 3, "%02X", c->digest[i]);
        return tag_text(res, r, &key_chunk, hex);
    }
    case 11: return web_tag_int(res, a1);
    case 12:
        // The table may be missing and the argument may lie past the highest instance; the tag
        // then stays empty.
        if (t && a1 <= t->highest) web_tag_int(res, t->mstid[a1]);
        return;
    case 13: return vlan_chunk(res, r, a1);
    case 46: return web_tag_int(res, kept(r, &key_instv, 0));
    // Prints the chosen instance where code 13 prints the one in its argument. Both move the same
    // list position on, so they belong inside the ssploop_mstp_tag_vlanlist loop.
    case 47: return vlan_chunk(res, r, kept(r, &key_instv, 0));
    default: return;
    }
}

void sspvar_mstp_tag_port(const uint16_t* args, tag_result* res, http_request* r) {
    const int n = uports();
    // A third argument of 30 means the right-hand column, which starts after the larger half. With
    // 9 ports the offset is 9 - 4 = 5: row 0 is index 5, and row 4 gives 9, which is no port and
    // leaves the cell empty.
    const int p = args[2] == 30 ? args[0] + n - n / 2 : args[0];
    if (p >= n) return;
    if (!running()) return web_tag_const(res, "-");
    // Only priority and path cost follow the chosen instance; the edge, point-to-point and mcheck
    // settings are read from instance 0.
    const int inst = args[1] == 31 || args[1] == 32 ? kept(r, &key_showppc, 0) : 0;
    MstpPortInfo info{};
    if (!port_info(p, inst, &info)) return web_tag_const(res, "-");
    switch (args[1]) {
    case 26: return web_tag_const(res, yes_no_auto(info.adminEdge));
    case 28: return web_tag_const(res, yes_no_auto(info.adminP2P));
    case 29: return web_tag_const(res, yes_no_auto(info.mcheck));
    // For an instance other than 0, a stored 8 shows as 128; for instance 0 the stored number is
    // shown as it is.
    case 31: return web_tag_int(res, port_priority(info, inst));
    case 32: return tag_unsigned(res, r, &key_chunk, info.pathCost);
    default: return;
    }
}

void sspvar_mstp_tag_pps(const uint16_t* args, tag_result* res, http_request* r) {
    const int q = running() ? kept(r, &key_setpp, 1) : 1;
    // The option list starts at the chosen port: with port 5 chosen, argument 0 gives 5 and
    // argument 1 gives 6. Options past the last port stay empty.
    const int option = int(args[1]) + q;
    MstpPortInfo info{};
    const bool known = port_info(q - 1, 0, &info);
    switch (args[0]) {
    case 19: return web_tag_int(res, known ? info.adminP2P : 0);
    case 20: return web_tag_int(res, known ? info.adminEdge : 0);
    case 21: return web_tag_int(res, known ? info.mcheck : 0);
    case 22: return web_tag_int(res, q);
    case 23:
        if (option <= uports()) web_tag_int(res, option);
        return;
    case 24:
        if (option <= uports()) web_tag_const(res, port_label(option));
        return;
    default: return;
    }
}

void sspvar_mstp_tag_portinst(const uint16_t* args, tag_result* res, http_request* r) {
    const int code = args[0];
    if (code >= 2 && code <= 7) {
        const int inst = kept(r, &key_ps, 0);
        MstpPortInfo info{};
        // Codes 4 and 5, the edge and point-to-point states, are read from instance 0 whatever was
        // chosen; the other codes use the chosen instance.
        const int cist_or_inst = code == 4 || code == 5 ? 0 : inst;
        if (!port_info(args[1], cist_or_inst, &info)) return web_tag_const(res, "-");
        switch (code) {
        case 2: return tag_unsigned(res, r, &key_chunk, info.pathCost);
        case 3: return web_tag_int(res, port_priority(info, inst));
        case 4: return web_tag_const(res, info.operEdge ? "Yes" : "No");
        case 5: return web_tag_const(res, info.operP2P ? "Yes" : "No");
        case 6: return web_tag_const(res, state_name(info.state));
        default: return web_tag_const(res, role_name(info.role));
        }
    }
    // Codes 16 to 18 fill the priority and path cost form from its kept pair. If the port cannot
    // be read, the fixed 1 and 2000000 below are shown instead of engine values.
    const auto* c = static_cast<const ppc_choice*>(httpd_reqdata_find(r, &key_setppc));
    const ppc_choice choice = c ? *c : ppc_choice{0, 1};
    MstpPortInfo info{};
    const bool known = port_info(choice.port - 1, choice.inst, &info);
    switch (code) {
    case 16: return web_tag_int(res, choice.port);
    case 17: return web_tag_int(res, known ? long(port_priority(info, choice.inst)) : 1);
    case 18:
        if (!known) return web_tag_const(res, "2000000");
        return tag_unsigned(res, r, &key_chunk, info.pathCost);
    default: return;
    }
}
