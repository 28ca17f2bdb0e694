// The SNMP group pages: the paged list, the new-group form and the group
// page with its edit and delete handlers.
#include <cstring>

#include "core/log.h"
#include "web/snmp_pages.h"

using namespace snmpweb;

// Lists the groups page by page and creates, shows, edits and deletes them. The show handler keeps
// the chosen number in the request's data, rendering the group page copies it into
// g_current_group, and the edit and delete handlers find their row through it. The addresses of
// the show and page handlers serve as the keys of that data, so tags and handlers have to use the
// same ones. Changes are made under snmpmgr_guard, reach the agent while SNMP is on, and end with
// save().
int ssphandler_showgroup_cgi(http_event* ev, http_request* r);
int ssphandler_pagegroup_cgi(http_event* ev, http_request* r);

namespace {

// The group number the group page showed last (the edit and delete forms
// post none); one for the whole server.
int g_current_group = 1;

uint32_t group_count() { return table_count(&snmpmgr_tables_t::group_count); }

// The entry is cleared first, so a failed lookup leaves it empty and without stale values.
bool group_at(uint32_t i, snmpmgr_group_entry* e) {
    *e = {};
    return i < group_count() && snmpmgr_group_get(int(i), e) == 0;
}

// The current group as index; -1 when the number names none (the table
// shrank since the page was shown).
int current_index() {
    const int n = g_current_group;
    // Numbers count from 1 and indexes from 0: with two rows left, number 2 gives index 1 and
    // number 3 gives -1.
    return n >= 1 && uint32_t(n) <= group_count() ? n - 1 : -1;
}

// The fields a create or edit form shares; 1 after a refusal.
int read_form(http_event* ev, http_request* r, const char* title, bool create, const char* old_name,
              snmpmgr_group_entry* e, bool* name_seen, bool* ver_seen) {
    for (int i = 0; i < ev->argc; ++i) {
        const char* name = ev->argv[2 * i];
        const char* value = ev->argv[2 * i + 1];
        if (std::strcmp(name, "snmp_group_name") == 0) {
            *name_seen = true;
            // Has to come before the copy below, which has no limit of its own; the cleared name
            // supplies the ending null.
            if (std::strlen(value) > TEXT_MAX) return refuse(ev, r, title, "Exceed max group name length.");
            std::memset(e->name, 0, sizeof e->name);
            std::memcpy(e->name, value, std::strlen(value));
            const bool taken = snmpmgr_entry_exists(SNMPMGR_KIND_GROUP, e->name, nullptr) != 0;
            // An edit may post the group's own name again; in a create, a name already in the
            // table is refused outright.
            if (taken && (create || std::strcmp(e->name, old_name) != 0))
                return refuse(ev, r, title, "Group name already exist in the list.");
            if (create && !*value) return refuse(ev, r, title, "Group Name not entered.");
        } else if (std::strcmp(name, "snmp_ver") == 0) {
            const long v = number(value);
            if (v < 0 || v > 2) return refuse(ev, r, title, "SNMP Version not selected.");
            *ver_seen = true;
            // The form posts 0 to 2 and the table holds 1 to 3, so a posted 2 becomes model 3,
            // SNMPv3.
            e->model = uint32_t(v + 1);
            // An edit to another version than SNMPv3 drops authentication, though an auth_state
            // later in the form still sets the level.
            if (!create && e->model != 3) e->level = 1;
        } else if (std::strcmp(name, "auth_state") == 0) {
            e->level = std::strcmp(value, "en") == 0 ? 2 : 1;
        } else if (std::strcmp(name, "read_state") == 0) {
            e->read = std::strcmp(value, "en") == 0 ? 1 : 0;
        } else if (std::strcmp(name, "write_state") == 0) {
            e->write = std::strcmp(value, "en") == 0 ? 1 : 0;
        }
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- handlers

int ssphandler_snmp_group_new_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    constexpr const char* kTitle = "Create SNMP Group";
    snmpmgr_guard g;
    if (group_count() >= uint32_t(SNMPMGR_ROWS)) return refuse(ev, r, kTitle, "Created Group Exceed Max. Number.");
    snmpmgr_group_entry e{};
    // Level 1 is without authentication and 2 with it, so a form lacking auth_state creates a
    // group without.
    e.level = 1;
    bool name_seen = false, ver_seen = false;
    if (read_form(ev, r, kTitle, true, "", &e, &name_seen, &ver_seen)) return 1;
    if (!name_seen) return refuse(ev, r, kTitle, "Group Name not entered.");
    if (!ver_seen) return refuse(ev, r, kTitle, "SNMP Version not selected.");
    int i = 0;
    if (snmpmgr_group_add(e, &i) != 0) return refuse(ev, r, kTitle, "Created Group Exceed Max. Number.");
    // While SNMP is off the group is not applied to the agent; groups of models 1 and 2 then get
    // their comgroup row here.
    if (snmp_on()) snmpmgr_group_apply(i);
    else if (e.model != 3) snmpmgr_comgroup_add(i);
    char name[64];
    info("ADD SNMP Group #%d, \"%s\"\n", i + 1, loggable(e.name, name, sizeof name));
    save();
    return 0;
}

int ssphandler_showgroup_cgi(http_event* ev, http_request* r) {
    return show_handler(ev, r, reinterpret_cast<const void*>(ssphandler_showgroup_cgi), "snmp_group_new.htm");
}

int ssphandler_delgroup_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    snmpmgr_guard g;
    const int i = current_index();
    if (i < 0) return refuse(ev, r, "Delete SNMP Group", "Group name not exist in the list.");
    snmpmgr_group_entry e;
    group_at(uint32_t(i), &e);
    char name[64];
    info("DEL SNMP Group #%d \"%s\"\n", i + 1, loggable(e.name, name, sizeof name));
    // Agent and dependent rows are cleared before the group row goes, while its index and number
    // still name this group.
    snmpmgr_group_unapply(e);
    for (int row = 0; row < snmpmgr_comgroup_count(); ++row) {
        int gi = -1;
        if (snmpmgr_comgroup_get(row, &gi, nullptr, 0) == 0 && gi == i) {
            snmpmgr_comgroup_delete(row);
            break;
        }
    }
    // Takes the number counted from 1, as snmpmgr_group_delete does, whereas the comgroup rows
    // above hold the index.
    snmpmgr_group_members_delete(i + 1);
    snmpmgr_group_delete(i + 1);
    save();
    return 0;
}

int ssphandler_editgroup_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    constexpr const char* kTitle = "Edit SNMP Group";
    snmpmgr_guard g;
    const int i = current_index();
    if (i < 0) return refuse(ev, r, kTitle, "Group name not exist in the list.");
    snmpmgr_group_entry old, e;
    group_at(uint32_t(i), &old);
    // Starting from the stored entry lets fields missing from the form keep their values.
    e = old;
    bool name_seen = false, ver_seen = false;
    if (read_form(ev, r, kTitle, false, old.name, &e, &name_seen, &ver_seen)) return 1;
    // Withdraws the group by its old entry, since name or version may differ now. It comes after
    // read_form, so a refused form leaves the agent as it was.
    snmpmgr_group_unapply(old);
    if (old.model != 3) {
        for (int row = 0; row < snmpmgr_comgroup_count(); ++row) {
            int gi = -1;
            if (snmpmgr_comgroup_get(row, &gi, nullptr, 0) == 0 && gi == i) {
                // The rows behind keep their group index: only this one goes.
                snmpmgr_comgroup_remove_row(row);
                break;
            }
        }
    }
    e.number = old.number;
    snmpmgr_group_put(i, e);
    // This call and the next get just the index, so the new entry has to be in the table before
    // them.
    if (e.model != 3) snmpmgr_comgroup_add(i);
    if (snmp_on()) snmpmgr_group_apply(i);
    info("EDIT SNMP Group #%d\n", i + 1);
    save();
    return 0;
}

int ssphandler_pagegroup_cgi(http_event* ev, http_request* r) {
    return page_handler(ev, r, reinterpret_cast<const void*>(ssphandler_pagegroup_cgi));
}

// ---------------------------------------------------------------- tags

int ssploop_snmpgroup_tag_all(const uint16_t*, uint16_t c, http_request*) { return uint32_t(c) < group_count(); }

int ssploop_snmpgroup_tag_page(const uint16_t*, uint16_t c, http_request* r) {
    const uint32_t n = group_count();
    return page_row(list_page(r, reinterpret_cast<const void*>(ssphandler_pagegroup_cgi), n), c, n);
}

void sspvar_snmpgroup_tag_list(const uint16_t* a, tag_result* result, http_request* r) {
    snmpmgr_guard g;
    const uint32_t n = group_count();
    const int p = list_page(r, reinterpret_cast<const void*>(ssphandler_pagegroup_cgi), n);
    snmpmgr_group_entry e;
    switch (a[0]) {
        case 15: web_tag_int(result, p); return;
        case 16:
        case 17:
            // Here a[1] is an index into the whole table, not a row of the page.
            if (group_at(a[1], &e)) web_tag_int(result, long(e.number));
            return;
        case 23:
            if (p == 0) web_tag_const(result, "disabled");
            return;
        case 24:
            // A next page exists if its first row does: were ROWS_PER_PAGE 10, page 0 of 10 rows
            // would test 10 < 10 and give disabled.
            if (!(uint32_t((p + 1) * ROWS_PER_PAGE) < n)) web_tag_const(result, "disabled");
            return;
        default: break;
    }
    // From here a[1] is the row within the page; were ROWS_PER_PAGE 10, row 2 of page 1 would be
    // index 12.
    if (!page_row(p, a[1], n) || !group_at(uint32_t(p * ROWS_PER_PAGE + a[1]), &e)) return;
    switch (a[0]) {
        case 18: web_tag_int(result, long(e.number)); break;
        case 19: put_text(result, e.name); break;
        case 20:
            if (e.model >= 1 && e.model <= 3) web_tag_const(result, kVersionNames[e.model - 1]);
            break;
        case 21: web_tag_const(result, e.level < 2 ? "Disabled" : "Enabled"); break;
        case 22:
            web_tag_const(result, e.read == 1 && e.write == 1 ? "R W" : e.read == 1 ? "R " : e.write == 1 ? "W" : "&nbsp;");
            break;
        default: break;
    }
}

void sspvar_snmpgroup_tag_entry(const uint16_t* a, tag_result* result, http_request* r) {
    // Rendering tag 4 sets the current group, so it has to come before the other entry tags on the
    // page.
    if (a[0] == 4) {
        web_tag_int(result, current_from(r, reinterpret_cast<const void*>(ssphandler_showgroup_cgi), &g_current_group));
        return;
    }
    snmpmgr_guard g;
    snmpmgr_group_entry e;
    const int i = current_index();
    if (i < 0 || !group_at(uint32_t(i), &e)) return;
    const char* checked = nullptr;
    switch (a[0]) {
        case 5: put_text(result, e.name); return;
        case 9: checked = e.level >= 2 ? "checked" : nullptr; break;
        case 10: checked = e.level == 1 ? "checked" : nullptr; break;
        case 11: checked = e.read != 0 ? "checked" : nullptr; break;
        case 12: checked = e.read == 0 ? "checked" : nullptr; break;
        case 13: checked = e.write != 0 ? "checked" : nullptr; break;
        case 14: checked = e.write == 0 ? "checked" : nullptr; break;
        default: break;
    }
    if (checked) web_tag_const(result, checked);
}

void sspvar_snmpgroup_tag_version(const uint16_t* a, tag_result* result, http_request*) {
    if (a[0] == 6) web_tag_int(result, a[1]);
    if (a[0] == 8 && a[1] < 3) web_tag_const(result, kVersionNames[a[1]]);
}

// Handles tag 7, which marks the option one below the stored model, and passes the rest to the new
// form's version tag, so both forms offer the same list.
void sspvar_snmpgroup_tag_entry_version(const uint16_t* a, tag_result* result, http_request* r) {
    if (a[0] != 7) {
        sspvar_snmpgroup_tag_version(a, result, r);
        return;
    }
    snmpmgr_guard g;
    snmpmgr_group_entry e;
    const int i = current_index();
    if (i >= 0 && group_at(uint32_t(i), &e) && uint32_t(a[1]) + 1 == e.model) web_tag_const(result, "selected");
}
