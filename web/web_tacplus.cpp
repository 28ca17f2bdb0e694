// The TACACS+ pages: the login authentication mode and the table of at most
// two servers (add, delete, edit). Keys travel only from the browser to
// the switch: no page ever shows one.
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/settings.h"
#include "netservices/net_util.h"
#include "netservices/tacacs.h"
#include "web/web_forms.h"
#include "web/web_tacplus.h"

namespace {

// Only the addresses of these two objects are used: they are the keys under which the request's
// store holds the chosen server index and the escaped address text.
char tac_key_selected, tac_key_addr;

constexpr const char* TAC_ITEM = "tacplus";
constexpr const char* TAC_ADD_TITLE = "ADD TACACS+";

// Every caller passes one of the fixed texts of this file, so no posted value, and no key, gets
// into the log through here.
int tac_refuse(http_event* ev, http_request* r, const char* title, const char* message) {
    log_printf(LOG_LEVEL_WARNING, LOG_WEB, "TACACS+ server refused: %s", message);
    return web_error_page(ev, r, title, message, " Retry ", "history.go(-1)");
}

// A key the configuration text can carry back: printable, no blank and no
// double quote (two of them are how the text writes the empty key).
bool tac_key_ok(const char* key) {
    // A key must be shorter than the array, which leaves room for the terminating zero; the copy
    // in tacplus_form_check therefore never cuts a key short. Bytes above 127 fail the test below
    // whether char is signed (they are negative) or unsigned (they exceed '~').
    if (std::strlen(key) >= size_t(TACACS_KEY_SIZE)) return false;
    for (const char* p = key; *p; ++p)
        if (*p <= ' ' || *p > '~' || *p == '"') return false;
    // An empty key passes, because the loop does not run. The edit depends on this: an empty field
    // there means that the old key stays.
    return true;
}

}  // namespace

// Fields are read by position: 0 address, 1 priority, 2 key, 3 port, 4 timeout. The count is not
// checked here, so a caller tests argc first. The first bad field decides the message.
int tacplus_form_check(const http_event* ev, tacplus_form* out, const char** title, const char** message) {
    *title = TAC_ADD_TITLE;
    const char* address = web_form_value(ev, 0);
    uint32_t priority = 0, port = 0, timeout = 0;
    if (net_util_ipaddr_parse(address, nullptr) != 0) {
        *title = "Configure TACACS+ Server IP Address";
        *message = "Invalid TACACS+ Server IP!";
        return -1;
    }
    // The limits given to web_form_dec are what make the narrowing casts at the end lossless:
    // 65535 fits uint16_t and 120 fits uint8_t. Priority 0 is accepted, while port 0 and timeout 0
    // are refused.
    if (!web_form_dec(web_form_value(ev, 1), 65535, &priority)) {
        *message = "Invalid Priority !";
        return -1;
    }
    if (!tac_key_ok(web_form_value(ev, 2))) {
        *message = "Invalid Key String !";
        return -1;
    }
    if (!web_form_dec(web_form_value(ev, 3), 65535, &port) || port == 0) {
        *message = "Invalid Authentication Port !";
        return -1;
    }
    if (!web_form_dec(web_form_value(ev, 4), 120, &timeout) || timeout == 0) {
        *message = "Invalid Timeout for Retry !";
        return -1;
    }
    // Nothing is written to *out before all five fields have passed, so a refused form leaves the
    // caller's structure as it was.
    std::snprintf(out->address, sizeof out->address, "%s", address);
    std::snprintf(out->key, sizeof out->key, "%s", web_form_value(ev, 2));
    out->priority = uint16_t(priority);
    out->port = uint16_t(port);
    out->timeout = uint8_t(timeout);
    return 0;
}

namespace {

// Gives nullptr for an answer it has no text for; the callers then fall back to the "full" text,
// so the error page always gets a message.
const char* tac_table_message(int answer) {
    switch (answer) {
    case TACACS_E_FULL: return "Tac+ Server full!";
    case TACACS_E_ADDRESS_USED: return "Tac+ Server conflict!";
    case TACACS_E_PRIORITY_USED: return "Tac+ Priority conflict!";
    default: return nullptr;
    }
}

// The volatile pointer keeps the compiler from dropping these writes, which it could otherwise do
// because the key is not read again afterwards.
void tac_wipe(tacplus_form& f) {
    volatile char* p = f.key;
    for (size_t i = 0; i < sizeof f.key; ++i) p[i] = 0;
}

}  // namespace

int ssphandler_tac_sta_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 1) return 0;
    uint32_t mode = 0;
    if (!web_form_dec(web_form_value(ev, 0), TACACS_MODE_FIRST, &mode)) {
        log_text(LOG_LEVEL_WARNING, LOG_WEB, "TACACS+ mode refused");
        return web_error_page(ev, r, "Tacacs+", "Invalid authentication type!", " Retry ", "history.go(-1)");
    }
    // TACACS+ only needs at least one server to ask. The delete handler keeps the other half of
    // this rule by holding on to the last server.
    if (mode == TACACS_MODE_ONLY && tacacs_server_count_get() == 0) {
        log_text(LOG_LEVEL_WARNING, LOG_WEB, "TACACS+ only refused: no server");
        return web_error_page(ev, r, "Tacacs+", "Please add tacacs+ server first!", " Retry ", "history.go(-1)");
    }
    tacacs_auth_mode_set(uint8_t(mode));
    settings_save_item(TAC_ITEM);
    log_printf(LOG_LEVEL_INFO, LOG_WEB, "TACACS+ authentication mode %u", mode);
    return 0;
}

int ssphandler_tacadd_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 5) return 0;
    tacplus_form f{};
    const char *title = nullptr, *message = nullptr;
    if (tacplus_form_check(ev, &f, &title, &message) != 0) return tac_refuse(ev, r, title, message);
    const int answer = tacacs_server_add(f.address, f.key, f.priority, f.port, f.timeout);
    // Wiped before the answer is looked at, so the refused and the accepted path both leave with
    // the key cleared. The address stays in f for the log line. A failed form check needs no wipe,
    // as f is still all zero then.
    tac_wipe(f);
    if (answer != 0) return tac_refuse(ev, r, TAC_ADD_TITLE, tac_table_message(answer) ? tac_table_message(answer) : "Tac+ Server full!");
    settings_save_item(TAC_ITEM);
    log_printf(LOG_LEVEL_INFO, LOG_WEB, "TACACS+ server %s added", f.address);
    return 0;
}

int ssphandler_tacdel_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 1) return 0;
    uint32_t index = 0;
    if (!web_form_dec(web_form_value(ev, 0), 255, &index)) return 0;
    // With two servers either may go even in this mode; only the step from one server to none is
    // refused.
    if (tacacs_auth_mode_get() == TACACS_MODE_ONLY && tacacs_server_count_get() == 1) {
        log_text(LOG_LEVEL_WARNING, LOG_WEB, "TACACS+ server kept: the only one in TACACS+ only mode");
        return web_error_page(ev, r, "Tacacs+",
                              "Tacacs+ server must remain, when only TACACS+ Authentication Type enabled!", " Retry ",
                              "history.go(-1)");
    }
    // The limit of 255 above only bounds the number. Whether such an entry exists is decided here,
    // and a failed delete ends without a save or a log line.
    if (tacacs_server_delete_by_index(int(index)) != 0) return 0;
    settings_save_item(TAC_ITEM);
    log_printf(LOG_LEVEL_INFO, LOG_WEB, "TACACS+ server %u deleted", index);
    return 0;
}

int ssphandler_showtac_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc < 1) return 0;
    uint32_t index = 0;
    if (!web_form_dec(web_form_value(ev, 0), TACACS_SERVER_MAX - 1, &index)) return 0;
    // Kept for the tags of the same request: sspvar_tacplus_tag_info finds the index and shows
    // this server. If the allocation fails, that tag uses its own args[1] instead.
    if (auto* s = static_cast<uint32_t*>(httpd_reqdata_alloc(r, &tac_key_selected, sizeof(uint32_t)))) *s = index;
    return 0;
}

// The new values are checked first and the entry is replaced in one step,
// so a refused change leaves the server as it was. An empty key field
// keeps the server's key: the edit page never holds it.
int ssphandler_tacmod_cgi(http_event* ev, http_request* r) {
    // The first five fields stand in the same order as in the add form, so tacplus_form_check
    // serves both; the sixth, at position 5, is the server's index.
    if (ev->code != HTTP_EV_FORM || ev->argc != 6) return 0;
    uint32_t index = 0;
    if (!web_form_dec(web_form_value(ev, 5), 255, &index) || int(index) >= tacacs_server_count_get()) return 0;
    tacplus_form f{};
    const char *title = nullptr, *message = nullptr;
    if (tacplus_form_check(ev, &f, &title, &message) != 0) return tac_refuse(ev, r, title, message);
    const int answer =
        tacacs_server_replace(int(index), f.address, f.key[0] ? f.key : nullptr, f.priority, f.port, f.timeout);
    tac_wipe(f);
    // The index was tested against the count above, but the table has the last word; an entry it
    // does not know ends quietly, like an index that is out of range.
    if (answer == TACACS_E_INDEX) return 0;
    if (answer != 0) return tac_refuse(ev, r, TAC_ADD_TITLE, tac_table_message(answer) ? tac_table_message(answer) : "Tac+ Server full!");
    settings_save_item(TAC_ITEM);
    log_printf(LOG_LEVEL_INFO, LOG_WEB, "TACACS+ server %s changed", f.address);
    return 0;
}

// With one server, counter 0 gives 1 and counter 1 gives 0, so the row is shown once.
int ssploop_tacplus_tag_server(const uint16_t*, uint16_t counter, http_request*) {
    return counter < tacacs_server_count_get() ? 1 : 0;
}

void sspvar_tacplus_tag_info(const uint16_t* args, tag_result* result, http_request* r) {
    // An index left by ssphandler_showtac_cgi wins over args[1], so the same tags serve the table
    // and the page of one chosen server.
    const auto* selected = static_cast<const uint32_t*>(httpd_reqdata_find(r, &tac_key_selected));
    const int index = selected ? int(*selected) : int(args[1]);
    switch (args[0]) {
    // These three tags need no table entry and are answered before the lookup, so they work with
    // an empty table too.
    case 9: web_tag_int(result, tacacs_auth_mode_get()); return;
    case 11: web_tag_int(result, TACACS_SERVER_MAX); return;
    case 0: web_tag_int(result, index); return;
    default: break;
    }
    char address[TACACS_ADDR_SIZE] = {};
    uint16_t priority = 0, port = 0;
    uint8_t timeout = 0;
    // Without such an entry the result is left untouched.
    if (tacacs_server_get(address, &priority, &port, &timeout, index) != 0) return;
    switch (args[0]) {
    case 2: web_tag_escaped(result, r, &tac_key_addr, address, WEB_ESC_ATTR); break;
    case 3: web_tag_int(result, priority); break;
    // A stored port of 0 is shown as the default port; the form itself does not accept 0.
    case 6: web_tag_int(result, port ? port : TACACS_DEFAULT_PORT); break;
    case 7: web_tag_int(result, timeout); break;
    default: break;  // 5, the key, is never shown
    }
}
