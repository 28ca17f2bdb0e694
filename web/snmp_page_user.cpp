// The SNMP user pages: the paged list, the new-user form (reloaded through
// user_param.cgi when another group is chosen) and the user page with its
// edit and delete handlers. Pass phrases never reach a page or a log line.
#include <cstdio>
#include <cstring>

#include "core/helpers.h"
#include "core/log.h"
#include "web/snmp_pages.h"

using namespace snmpweb;

// Lists SNMP users page by page and creates, shows, edits and deletes them. Choosing a group on
// the new form posts to the parameter handler, which keeps group and name in the request's data so
// that the reloaded form can preselect the group's version and authentication. For an existing
// user the shown number goes from request data into g_current_user at rendering, and the edit and
// delete handlers start from there. The form handlers work through the fields in posted order, and
// some fields depend on earlier ones. Accepted changes go to the table, to the agent while SNMP is
// on, and then to the settings.
int ssphandler_user_param_cgi(http_event* ev, http_request* r);
int ssphandler_showuser_cgi(http_event* ev, http_request* r);
int ssphandler_pageuser_cgi(http_event* ev, http_request* r);

namespace {

const char* const kAuthNames[2] = {"None", "MD5"};

// The user number the user page showed last; one for the whole server.
int g_current_user = 1;

// The new-user parameters user_param.cgi keeps: the group index as one
// digit, then the typed name.
struct user_param {
    // Kept as the posted character, so '2' means index 2; form_group() takes anything but a digit
    // as 0.
    char group;
    char name[TEXT_MAX + 1];
};

uint32_t user_count() { return table_count(&snmpmgr_tables_t::user_count); }
uint32_t group_count() { return table_count(&snmpmgr_tables_t::group_count); }

bool user_at(uint32_t i, snmpmgr_user_entry* u) {
    *u = {};
    return i < user_count() && snmpmgr_user_get(int(i), u) == 0;
}
bool group_at(uint32_t i, snmpmgr_group_entry* g) {
    *g = {};
    return i < group_count() && snmpmgr_group_get(int(i), g) == 0;
}

int current_index() {
    const int n = g_current_user;
    return n >= 1 && uint32_t(n) <= user_count() ? n - 1 : -1;
}

const user_param* kept_param(http_request* r) {
    const void* key = reinterpret_cast<const void*>(ssphandler_user_param_cgi);
    // The size test makes sure the kept block is a user_param before the cast; null also stands
    // for nothing kept yet.
    if (httpd_reqdata_size(r, key) != sizeof(user_param)) return nullptr;
    return static_cast<const user_param*>(httpd_reqdata_find(r, key));
}
// The group the new-user form follows: the kept group index, 0 when none.
bool form_group(http_request* r, snmpmgr_group_entry* g) {
    const user_param* p = kept_param(r);
    const int gi = p && p->group >= '0' && p->group <= '9' ? p->group - '0' : 0;
    return group_at(uint32_t(gi), g);
}

// Compares a posted key with the stored one in time independent of where
// they differ.
bool same_key(const char* a, const char* b) {
    const size_t la = std::strlen(a), lb = std::strlen(b);
    // Lengths that differ leave a bit set: 3 against 4 gives 3 ^ 4 = 7, so a key that is just the
    // beginning of the other does not match.
    unsigned diff = unsigned(la ^ lb);
    // Differences are gathered and not acted on, so the loop does not stop at the first one; it
    // ends with the shorter text and reads past neither.
    for (size_t i = 0; i < la && i < lb; ++i) diff |= unsigned(a[i] ^ b[i]);
    return diff == 0;
}

// The key a field gives, by the command line's rule for keys (blanks
// before it dropped, a key in quotes the text they hold), so that the same
// typed key is the same key on the console, on these pages and in a
// restored backup. Nothing but blanks is no key; a text too long for the
// buffer stays as posted, for the length check to refuse.
const char* typed_key(const char* value, char* buffer, size_t size) {
    // The result points into the caller's buffer or at the posted value, so both have to outlive
    // its use. The limit passed is one less than the buffer, which leaves room for the ending
    // null.
    if (util_secret_text(value, int(std::strlen(value)), buffer, int(size) - 1) >= 0) return buffer;
    // strspn skips the leading blanks; if that reaches the end, the text was blank and counts as
    // no key.
    return value[std::strspn(value, " \t")] ? value : "";
}

// A key's length check: 0, or 1 after the refusal.
// An empty key is missing where `missing` says so, else too short.
int key_refused(http_event* ev, http_request* r, const char* title, const char* value, bool missing) {
    if (!*value && missing) return refuse(ev, r, title, "Missing Auth Key.");
    if (std::strlen(value) < KEY_MIN)
        return refuse(ev, r, title, "Auth Key length is below required.(Min. 8 characters)",
                      "Auth Key length is below required.");
    if (std::strlen(value) > KEY_MAX)
        return refuse(ev, r, title, "Auth Key length is above maximum.(Max. 34 characters)",
                      "Auth Key length is above maximum.");
    return 0;
}

// The fields a create or edit form shares; 1 after a refusal.
int name_field(http_event* ev, http_request* r, const char* title, const char* value, const char* old_name,
               snmpmgr_user_entry* u) {
    // The agent serves names of 32 characters at most.
    if (std::strlen(value) > TEXT_MAX || std::strlen(value) > SNMPMGR_VACM_NAME_MAX)
        return refuse(ev, r, title, "Exceed max user name length.");
    std::memset(u->name, 0, sizeof u->name);
    std::memcpy(u->name, value, std::strlen(value));
    const bool taken = snmpmgr_entry_exists(SNMPMGR_KIND_USER, u->name, nullptr) != 0;
    // A null old_name marks a create, where a taken name is refused; an edit may keep its own
    // name.
    if (taken && (!old_name || std::strcmp(u->name, old_name) != 0))
        return refuse(ev, r, title, "User name already exist in the list.");
    return 0;
}
int group_field(http_event* ev, http_request* r, const char* title, const char* value, snmpmgr_group_entry* g) {
    // The field posts the group's index, not its number. The sign test has to come before the
    // cast, which would turn -1 into a huge index.
    const long gi = number(value);
    if (gi < 0 || !group_at(uint32_t(gi), g)) return refuse(ev, r, title, "Group name not exist in the list.");
    return 0;
}
int version_field(http_event* ev, http_request* r, const char* title, const char* value, snmpmgr_user_entry* u) {
    const long v = number(value);
    if (v < 0 || v > 2) return refuse(ev, r, title, "SNMP Version not selected.");
    u->model = uint32_t(v + 1);
    return 0;
}

// Create and edit both call this before storing, so the user carries the engine ID in force at
// that moment.
void set_engineid(snmpmgr_user_entry* u) {
    u->engineid_len = uint32_t(snmpmgr_engineid_get(u->engineid, int(sizeof u->engineid)));
}

}  // namespace

// ---------------------------------------------------------------- handlers

int ssphandler_user_param_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    const void* key = reinterpret_cast<const void*>(ssphandler_user_param_cgi);
    // Frees what an earlier request kept, so that one block stays under the key.
    httpd_reqdata_free(r, key);
    auto* p = static_cast<user_param*>(httpd_reqdata_alloc(r, key, sizeof(user_param)));
    // Without memory nothing is kept, and the form then renders with group 0 and no name.
    if (!p) return 0;
    *p = {};
    // Fields are read by position, group first and name second. An empty group value stores the
    // null character, which form_group() takes as 0.
    if (ev->argc >= 1) p->group = ev->argv[1][0];
    if (ev->argc >= 2) std::snprintf(p->name, sizeof p->name, "%s", ev->argv[3]);
    return 0;
}

int ssphandler_snmp_user_new_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    constexpr const char* kTitle = "Create SNMP User";
    snmpmgr_guard lock;
    if (user_count() >= uint32_t(SNMPMGR_ROWS)) return refuse(ev, r, kTitle, "Created User Exceed Max. Number.");
    snmpmgr_user_entry u{};
    snmpmgr_group_entry g{};
    for (int i = 0; i < ev->argc; ++i) {
        const char* name = ev->argv[2 * i];
        const char* value = ev->argv[2 * i + 1];
        if (std::strcmp(name, "snmp_user_name") == 0) {
            if (name_field(ev, r, kTitle, value, nullptr, &u)) return 1;
        } else if (std::strcmp(name, "snmp_group_name") == 0) {
            if (group_field(ev, r, kTitle, value, &g)) return 1;
            u.group = uint32_t(number(value));
            // The group's level presets authentication, and an auth_type field after it overrides
            // this.
            if (g.level >= 2) u.auth = 1;
        } else if (std::strcmp(name, "snmp_ver") == 0) {
            if (version_field(ev, r, kTitle, value, &u)) return 1;
        } else if (std::strcmp(name, "auth_type") == 0) {
            u.auth = number(value) == 1 ? 1 : 0;
        } else if (std::strcmp(name, "auth_key") == 0) {
            char buffer[KEY_BUFFER];
            const char* key = typed_key(value, buffer, sizeof buffer);
            // Uses u.auth as set so far, so the group and auth_type fields have to come before the
            // key for an empty one to be reported as missing.
            if (key_refused(ev, r, kTitle, key, u.auth != 0)) return 1;
            std::snprintf(u.phrase, sizeof u.phrase, "%s", key);
        }
    }
    // An authenticating user without its key could never be pushed.
    if (u.auth != 0 && !u.phrase[0]) return refuse(ev, r, kTitle, "Missing Auth Key.");
    set_engineid(&u);
    int i = 0;
    if (snmpmgr_user_add(u, &i) != 0) return refuse(ev, r, kTitle, "Created User Exceed Max. Number.");
    if (snmp_on()) snmpmgr_user_apply(i);
    char name[64];
    info("ADD SNMP User #%d, \"%s\"\n", i + 1, loggable(u.name, name, sizeof name));
    save();
    return 0;
}

int ssphandler_showuser_cgi(http_event* ev, http_request* r) {
    return show_handler(ev, r, reinterpret_cast<const void*>(ssphandler_showuser_cgi), "snmp_user_new.htm");
}

int ssphandler_deluser_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    snmpmgr_guard lock;
    const int i = current_index();
    if (i < 0) return refuse(ev, r, "Delete SNMP User", "User name not exist in the list.");
    snmpmgr_user_entry u;
    user_at(uint32_t(i), &u);
    char name[64];
    info("DEL SNMP User #%d \"%s\"\n", i + 1, loggable(u.name, name, sizeof name));
    // The entry was copied out above because this call takes the user itself and not an index; the
    // delete after it takes the number counted from 1.
    snmpmgr_user_unapply(u);
    snmpmgr_user_delete(i + 1);
    save();
    return 0;
}

int ssphandler_edituser_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    constexpr const char* kTitle = "Edit SNMP User";
    snmpmgr_guard lock;
    // n is the number counted from 1, so n - 1 is the index and 0 means no such user.
    const int n = current_index() + 1;
    if (n < 1) return refuse(ev, r, kTitle, "User name not exist in the list.");
    snmpmgr_user_entry old, u;
    user_at(uint32_t(n - 1), &old);
    u = old;
    bool verified = false;
    // Holds the auth value from before the form's auth_type changed it; old_key needs that, as
    // u.auth already has the new choice.
    uint32_t previous = 0;
    for (int i = 0; i < ev->argc; ++i) {
        const char* name = ev->argv[2 * i];
        const char* value = ev->argv[2 * i + 1];
        if (std::strcmp(name, "snmp_user_name") == 0) {
            if (name_field(ev, r, kTitle, value, old.name, &u)) return 1;
        } else if (std::strcmp(name, "snmp_group_name") == 0) {
            snmpmgr_group_entry g;
            if (group_field(ev, r, kTitle, value, &g)) return 1;
            u.group = uint32_t(number(value));
        } else if (std::strcmp(name, "snmp_ver") == 0) {
            if (version_field(ev, r, kTitle, value, &u)) return 1;
            // Authentication belongs to SNMPv3, so another version switches it off and wipes the
            // key; an auth_type after this then sees 0 as the previous value.
            if (u.model != 3) {
                u.auth = 0;
                std::memset(u.phrase, 0, sizeof u.phrase);
            }
        } else if (std::strcmp(name, "auth_type") == 0) {
            previous = u.auth;
            u.auth = number(value) == 1 ? 1 : 0;
            if (u.auth == 0) std::memset(u.phrase, 0, sizeof u.phrase);
        } else if (std::strcmp(name, "old_key") == 0) {
            if (!*value && previous != 0) return refuse(ev, r, kTitle, "Missing Old Auth Key.");
            // A key these pages stored as posted, before they read keys
            // by the rule, is still known by that text.
            char buffer[KEY_BUFFER];
            const bool same = same_key(typed_key(value, buffer, sizeof buffer), u.phrase);
            // A user without a key has an empty phrase, which an empty old key matches, so that
            // user can be given a first key.
            if (!(same_key(value, u.phrase) | same)) return refuse(ev, r, kTitle, "Old Auth Key is Incorrect.");
            verified = true;
        } else if (std::strcmp(name, "new_key") == 0) {
            if (u.auth == 0) continue;
            char buffer[KEY_BUFFER];
            const char* key = typed_key(value, buffer, sizeof buffer);
            if (key_refused(ev, r, kTitle, key, true)) return 1;
            // Stored once old_key has matched, which makes the order matter: old_key has to come
            // before new_key.
            if (verified) std::snprintf(u.phrase, sizeof u.phrase, "%s", key);
        }
    }
    if (u.auth != 0 && !u.phrase[0]) return refuse(ev, r, kTitle, "Missing Auth Key.");
    set_engineid(&u);
    // Withdraws the user by the old entry, as name, version or key may have changed. The refusals
    // lie behind by now, so a rejected form does not take the user off the agent.
    snmpmgr_user_unapply(old);
    u.number = old.number;
    snmpmgr_user_put(n - 1, u);
    // Gets just the index, so the new entry has to be stored first.
    if (snmp_on()) snmpmgr_user_apply(n - 1);
    info("EDIT SNMP User #%d\n", n);
    save();
    return 0;
}

int ssphandler_pageuser_cgi(http_event* ev, http_request* r) {
    return page_handler(ev, r, reinterpret_cast<const void*>(ssphandler_pageuser_cgi));
}

// ---------------------------------------------------------------- tags

int ssploop_snmpuser_tag_all(const uint16_t*, uint16_t c, http_request*) { return uint32_t(c) < user_count(); }

int ssploop_snmpuser_tag_page(const uint16_t*, uint16_t c, http_request* r) {
    const uint32_t n = user_count();
    return page_row(list_page(r, reinterpret_cast<const void*>(ssphandler_pageuser_cgi), n), c, n);
}

int ssploop_snmpuser_tag_authtype(const uint16_t*, uint16_t c, http_request*) { return c < 2; }

void sspvar_snmpuser_tag_list(const uint16_t* a, tag_result* result, http_request* r) {
    snmpmgr_guard lock;
    const uint32_t n = user_count();
    const int p = list_page(r, reinterpret_cast<const void*>(ssphandler_pageuser_cgi), n);
    snmpmgr_user_entry u;
    switch (a[0]) {
        case 17: web_tag_int(result, p); return;
        case 18:
        case 19:
            // Here a[1] is an index into the whole table; below the switch it is the row within
            // the page.
            if (user_at(a[1], &u)) web_tag_int(result, long(u.number));
            return;
        case 25:
            if (p == 0) web_tag_const(result, "disabled");
            return;
        case 26:
            // Disabled unless the next page's first row exists: were ROWS_PER_PAGE 10, page 1 of
            // 21 rows would test 20 < 21 and stay enabled.
            if (!(uint32_t((p + 1) * ROWS_PER_PAGE) < n)) web_tag_const(result, "disabled");
            return;
        default: break;
    }
    if (!page_row(p, a[1], n) || !user_at(uint32_t(p * ROWS_PER_PAGE + a[1]), &u)) return;
    snmpmgr_group_entry g;
    switch (a[0]) {
        case 20: web_tag_int(result, long(u.number)); break;
        case 21: put_text(result, u.name); break;
        case 22:
            // The user holds an index into the group table; if that names no row, the tag gives no
            // text.
            if (group_at(u.group, &g)) put_text(result, g.name);
            break;
        case 23:
            if (u.model >= 1 && u.model <= 3) web_tag_const(result, kVersionNames[u.model - 1]);
            break;
        case 24: web_tag_const(result, u.auth < 2 ? kAuthNames[u.auth] : "&nbsp;"); break;
        default: break;
    }
}

void sspvar_snmpuser_tag_param(const uint16_t* a, tag_result* result, http_request* r) {
    snmpmgr_guard lock;
    const user_param* p = kept_param(r);
    snmpmgr_group_entry g;
    switch (a[0]) {
        case 0:
            if (p) put_text(result, p->name);
            break;
        case 1: web_tag_int(result, a[1]); break;
        case 2:
            // With nothing kept the first group is selected, as in form_group(); a kept '2'
            // selects the option where a[1] is 2.
            if ((p ? p->group : '0') == char('0' + a[1])) web_tag_const(result, "selected");
            break;
        case 3:
            if (group_at(a[1], &g)) put_text(result, g.name);
            break;
        default: break;
    }
}

void sspvar_snmpuser_tag_new_version(const uint16_t* a, tag_result* result, http_request* r) {
    snmpmgr_guard lock;
    snmpmgr_group_entry g;
    if (a[0] == 8) web_tag_int(result, a[1]);
    // The version follows the chosen group: model 3 selects option 2.
    if (a[0] == 9 && form_group(r, &g) && uint32_t(a[1]) + 1 == g.model) web_tag_const(result, "selected");
    if (a[0] == 10 && a[1] < 3) web_tag_const(result, kVersionNames[a[1]]);
}

void sspvar_snmpuser_tag_new_auth(const uint16_t* a, tag_result* result, http_request* r) {
    snmpmgr_guard lock;
    snmpmgr_group_entry g;
    const bool have = form_group(r, &g);
    if (a[0] == 11) web_tag_int(result, a[1]);
    // Levels count from 1 and options from 0: level 1 selects None and level 2 selects MD5.
    if (a[0] == 12 && have && uint32_t(a[1]) + 1 == g.level) web_tag_const(result, "selected");
    if (a[0] == 13 && a[1] < 2) web_tag_const(result, kAuthNames[a[1]]);
    // A group of level 1 has no authentication, so there is nothing to choose here.
    if (a[0] == 15 && have && g.level == 1) web_tag_const(result, "disabled");
}

void sspvar_snmpuser_tag_create(const uint16_t* a, tag_result* result, http_request*) {
    if (a[0] == 16 && group_count() == 0) web_tag_const(result, "disabled");
}

void sspvar_snmpuser_tag_entry(const uint16_t* a, tag_result* result, http_request* r) {
    // Sets the current user that the other tags and the edit and delete handlers rely on, so tag 3
    // has to be rendered first.
    if (a[0] == 3) {
        web_tag_int(result, current_from(r, reinterpret_cast<const void*>(ssphandler_showuser_cgi), &g_current_user));
        return;
    }
    snmpmgr_guard lock;
    snmpmgr_user_entry u;
    const int i = current_index();
    if (a[0] == 4 && i >= 0 && user_at(uint32_t(i), &u)) put_text(result, u.name);
}

void sspvar_snmpuser_tag_groups(const uint16_t* a, tag_result* result, http_request*) {
    snmpmgr_guard lock;
    snmpmgr_group_entry g;
    snmpmgr_user_entry u;
    const int i = current_index();
    const bool have_user = i >= 0 && user_at(uint32_t(i), &u);
    switch (a[0]) {
        case 1:
        case 2: {
            char list[64] = "";
            size_t n = 0;
            // Builds a comma-separated list with one value per group in table order: models 1, 3,
            // 3 give 1,3,3 for tag 1, and levels 1, 2, 2 give 0,1,1 for tag 2. A row that cannot
            // be read ends the list.
            for (uint32_t k = 0; k < group_count() && group_at(k, &g); ++k)
                n += size_t(std::snprintf(list + n, sizeof list - n, "%s%u", k ? "," : "",
                                          a[0] == 1 ? unsigned(g.model) : unsigned(g.level >= 2 ? 1 : 0)));
            put_text(result, list);
            break;
        }
        case 5: web_tag_int(result, a[1]); break;
        case 6:
            if (have_user && u.group == a[1]) web_tag_const(result, "selected");
            break;
        case 7:
            if (group_at(a[1], &g)) put_text(result, g.name);
            break;
        default: break;
    }
}

void sspvar_snmpuser_tag_entry_version(const uint16_t* a, tag_result* result, http_request*) {
    snmpmgr_guard lock;
    snmpmgr_user_entry u;
    const int i = current_index();
    if (a[0] == 8) web_tag_int(result, a[1]);
    if (a[0] == 9 && i >= 0 && user_at(uint32_t(i), &u) && uint32_t(a[1]) + 1 == u.model) web_tag_const(result, "selected");
    if (a[0] == 10 && a[1] < 3) web_tag_const(result, kVersionNames[a[1]]);
}

void sspvar_snmpuser_tag_entry_auth(const uint16_t* a, tag_result* result, http_request*) {
    snmpmgr_guard lock;
    snmpmgr_user_entry u;
    const int i = current_index();
    if (a[0] == 11) web_tag_int(result, a[1]);
    // The auth value is itself the option number, 0 or 1, so unlike the group's level on the new
    // form it needs no offset.
    if (a[0] == 12 && i >= 0 && user_at(uint32_t(i), &u) && uint32_t(a[1]) == u.auth) web_tag_const(result, "selected");
    if (a[0] == 13 && a[1] < 2) web_tag_const(result, kAuthNames[a[1]]);
}
