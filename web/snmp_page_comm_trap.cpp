// The SNMP community and trap-station pages: paged lists, the new forms and
// the entry pages with their edit and delete handlers. Community strings
// never go into a log line.
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "netservices/net_util.h"
#include "web/snmp_pages.h"

using namespace snmpweb;

// Lists, creates, edits and deletes SNMP communities and trap stations from web forms. A create or
// edit handler fills a local entry from the form, refuses it with an error page if a check fails,
// and only then changes the table, pushes it to the agent if SNMP is on, and saves. Edit and
// delete take their target from the entry number last shown, held in two globals for the whole
// server, so the entry page has to be rendered first. Handlers and tags that read entries hold the
// manager lock, and list loops and tags compute the page from the same key.
int ssphandler_showcommunity_cgi(http_event* ev, http_request* r);
int ssphandler_pagecommunity_cgi(http_event* ev, http_request* r);
int ssphandler_showtrap_cgi(http_event* ev, http_request* r);
int ssphandler_pagetrap_cgi(http_event* ev, http_request* r);

namespace {

// The entry numbers the entry pages showed last; one each for the server.
int g_current_community = 1;
// Counts from 1, like the numbers on the page; current_of turns it into a table index and rejects
// it once the table has become too short.
int g_current_trap = 1;

uint32_t community_count() { return table_count(&snmpmgr_tables_t::community_count); }
uint32_t trap_count() { return table_count(&snmpmgr_tables_t::trap_count); }
uint32_t user_count() { return table_count(&snmpmgr_tables_t::user_count); }

// The entry is cleared first, so after a false return it holds zeros and not leftovers. The index
// is compared with the count before the cast to int.
bool community_at(uint32_t i, snmpmgr_community_entry* c) {
    *c = {};
    return i < community_count() && snmpmgr_community_get(int(i), c) == 0;
}
// Same contract as community_at: zeros on failure, and no read at or beyond the count.
bool trap_at(uint32_t i, snmpmgr_trap_entry* t) {
    *t = {};
    return i < trap_count() && snmpmgr_trap_get(int(i), t) == 0;
}
// Turns a shown number into an index, or -1 when it names no entry. With 3 entries, 3 gives 2,
// while 0 and 4 give -1; an empty table gives -1 for every number.
int current_of(int n, uint32_t count) { return n >= 1 && uint32_t(n) <= count ? n - 1 : -1; }

// The length is tested first, so that an accepted address fits the trap entry's host field with
// its terminator. Both forms use this check.
bool address_valid(const char* text) {
    uint32_t a = 0;
    return std::strlen(text) < sizeof(snmpmgr_trap_entry::host) && net_util_ipaddr_parse(text, &a) >= 0;
}

// Scans the user table for one user of group gi. An entry that cannot be read is skipped and does
// not end the search.
bool group_has_user(uint32_t gi) {
    for (uint32_t i = 0; i < user_count(); ++i) {
        snmpmgr_user_entry u;
        if (snmpmgr_user_get(int(i), &u) == 0 && u.group == gi) return true;
    }
    return false;
}

// The fields of a community form; 1 after a refusal.
int read_community(http_event* ev, http_request* r, const char* title, const char* old_string,
                   snmpmgr_community_entry* c) {
    // Names and values alternate in argv, so field i sits at 2i and 2i + 1. Fields may come in any
    // order, and one that is not posted leaves the entry as the caller filled it, which is how an
    // edit keeps old values.
    for (int i = 0; i < ev->argc; ++i) {
        const char* name = ev->argv[2 * i];
        const char* value = ev->argv[2 * i + 1];
        if (std::strcmp(name, "snmp_community_name") == 0) {
            if (std::strlen(value) > TEXT_MAX) return refuse(ev, r, title, "Exceed max community length.");
            // On an edit the buffer still holds the old string. Clearing it first keeps the tail
            // of a longer one from surviving, and supplies the terminator that the copy leaves
            // out.
            std::memset(c->community, 0, sizeof c->community);
            std::memcpy(c->community, value, std::strlen(value));
            const bool taken = snmpmgr_entry_exists(SNMPMGR_KIND_COMMUNITY, c->community, nullptr) != 0;
            // A create passes no old string, so any match is refused. An edit may keep its own
            // string, which the table naturally already contains.
            if (taken && (!old_string || std::strcmp(c->community, old_string) != 0))
                return refuse(ev, r, title, "Community string already exist in the list.");
        } else if (std::strcmp(name, "snmp_community_ip") == 0) {
            if (!address_valid(value)) return refuse(ev, r, title, "Invalid IP format.");
            std::snprintf(c->source, sizeof c->source, "%s", value);
        } else if (std::strcmp(name, "snmp_group_name") == 0) {
            const long k = number(value);
            int gi = -1;
            // The form posts the position k in the list of selectable groups, and the lookup turns
            // it into the group table index gi. The sign is checked before k is used as a
            // position.
            if (k < 0 || snmpmgr_comgroup_get(int(k), &gi, nullptr, 0) != 0 || gi < 0)
                return refuse(ev, r, title, "Group name not exist in the list.");
            if (!group_has_user(uint32_t(gi))) return refuse(ev, r, title, "No User defined in the Group.");
            c->group = uint32_t(gi);
            // Both numbers are stored: group finds the name for the list, while the list position
            // lets the edit form mark the right option as selected.
            c->reserved = uint32_t(k);
        }
    }
    // A community without a string or its station's address could never
    // be pushed.
    if (!snmpmgr_community_text_ok(c->community)) return refuse(ev, r, title, "Community string can not be empty.");
    if (!c->source[0]) return refuse(ev, r, title, "Invalid IP format.");
    return 0;
}

// The fields of a trap-station form; 1 after a refusal.
int read_trap(http_event* ev, http_request* r, const char* title, snmpmgr_trap_entry* t) {
    // Address, empty-string and duplicate refusals use the longer station title, the length
    // refusal the plain one. The caller's title therefore also tells create from edit, and
    // changing its text changes this choice.
    const char* station_title = std::strcmp(title, "Create SNMP Trap") == 0 ? "Create SNMP Trap Station"
                                                                             : "Edit SNMP Trap Station";
    for (int i = 0; i < ev->argc; ++i) {
        const char* name = ev->argv[2 * i];
        const char* value = ev->argv[2 * i + 1];
        const bool en = std::strcmp(value, "en") == 0;
        if (std::strcmp(name, "snmp_trap_ip") == 0) {
            if (!address_valid(value)) return refuse(ev, r, station_title, "Invalid IP format.");
            std::snprintf(t->host, sizeof t->host, "%s", value);
        } else if (std::strcmp(name, "snmp_trap_cstring") == 0) {
            if (std::strlen(value) > TEXT_MAX) return refuse(ev, r, title, "Exceed max community length.");
            std::memset(t->community, 0, sizeof t->community);
            std::memcpy(t->community, value, std::strlen(value));
        } else if (std::strcmp(name, "snmp_trap_boot") == 0) {
            // Bit 0 is the boot trap and bit 1 the link trap. Each field touches only its own bit:
            // flags 3 with the link field not "en" become 1.
            t->flags = uint8_t(en ? t->flags | 1 : t->flags & ~1);
        } else if (std::strcmp(name, "snmp_trap_link") == 0) {
            t->flags = uint8_t(en ? t->flags | 2 : t->flags & ~2);
        } else if (std::strcmp(name, "snmp_trap_ver") == 0) {
            // The version field reuses the "en" value: "en" stands for 1, shown as v1, and any
            // other value for 2, shown as v2c.
            t->version = en ? 1 : 2;
        }
    }
    // Runs after the loop because a missing field never reaches the checks inside it. On an edit
    // the old host and string are already in place and satisfy these tests.
    if (!t->host[0]) return refuse(ev, r, station_title, "Invalid IP format.");
    if (!snmpmgr_community_text_ok(t->community))
        return refuse(ev, r, station_title, "Community string can not be empty.");
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- community handlers

int ssphandler_snmp_community_new_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    constexpr const char* kTitle = "Create SNMP Community";
    // Held from the count check to the save, so that the duplicate check and the add see the same
    // table.
    snmpmgr_guard lock;
    // Checked before the fields are read, so a full table is reported first, whatever else is
    // wrong with the form.
    if (community_count() >= uint32_t(SNMPMGR_ROWS))
        return refuse(ev, r, kTitle, "Created Community Exceed Max. Number.");
    snmpmgr_community_entry c{};
    if (read_community(ev, r, kTitle, nullptr, &c)) return 1;
    int i = 0;
    if (snmpmgr_community_add(c, &i) != 0) return refuse(ev, r, kTitle, "Created Community Exceed Max. Number.");
    // With SNMP off the entry is only stored and saved. A create pushes just the new entry, unlike
    // edit and delete, which push the whole table again.
    if (snmp_on()) snmpmgr_community_apply(i);
    info("ADD SNMP Community #%d, station %s\n", i + 1, c.source);
    save();
    return 0;
}

int ssphandler_showcommunity_cgi(http_event* ev, http_request* r) {
    // The handler's own address is the key under which the entry tag later asks for the number to
    // show.
    return show_handler(ev, r, reinterpret_cast<const void*>(ssphandler_showcommunity_cgi),
                        "snmp_community_new.htm");
}

int ssphandler_editcommunity_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    constexpr const char* kTitle = "Edit SNMP Community";
    snmpmgr_guard lock;
    // The target is the entry shown last and not a field of the form. It is checked again here
    // because the table may have shrunk since.
    const int i = current_of(g_current_community, community_count());
    if (i < 0) return refuse(ev, r, kTitle, "Community name not exist in the list.");
    snmpmgr_community_entry old, c;
    community_at(uint32_t(i), &old);
    c = old;
    // Works on a copy, so a refused form leaves both the table and the agent as they were.
    if (read_community(ev, r, kTitle, old.community, &c)) return 1;
    // Order matters: the agent's entries are withdrawn while the table still holds the old string,
    // then the entry is replaced, then the whole table is applied.
    snmpmgr_community_unapply_all();
    // The entry keeps its number through an edit, whatever the form posted.
    c.number = old.number;
    snmpmgr_community_put(i, c);
    if (snmp_on()) snmpmgr_community_apply_all();
    info("EDIT SNMP Community #%d\n", i + 1);
    save();
    return 0;
}

int ssphandler_delcommunity_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    snmpmgr_guard lock;
    const int i = current_of(g_current_community, community_count());
    if (i < 0) return refuse(ev, r, "Delete SNMP Community", "Community name not exist in the list.");
    info("DEL SNMP Community #%d\n", i + 1);
    snmpmgr_community_unapply_all();
    // Delete takes the number counted from 1, whereas put and apply take the index. Withdrawing
    // first lets the entry that is going away still be seen in the table.
    snmpmgr_community_delete(i + 1);
    if (snmp_on()) snmpmgr_community_apply_all();
    save();
    return 0;
}

int ssphandler_pagecommunity_cgi(http_event* ev, http_request* r) {
    return page_handler(ev, r, reinterpret_cast<const void*>(ssphandler_pagecommunity_cgi));
}

// ---------------------------------------------------------------- community tags

int ssploop_snmpcomm_tag_all(const uint16_t*, uint16_t c, http_request*) { return uint32_t(c) < community_count(); }

int ssploop_snmpcomm_tag_page(const uint16_t*, uint16_t c, http_request* r) {
    const uint32_t n = community_count();
    // The page comes from the same key and count as in the list tag, so loop and tag agree on
    // which rows exist.
    return page_row(list_page(r, reinterpret_cast<const void*>(ssphandler_pagecommunity_cgi), n), c, n);
}

int ssploop_snmpcomm_tag_groups(const uint16_t*, uint16_t c, http_request*) { return c < snmpmgr_comgroup_count(); }

void sspvar_snmpcomm_tag_list(const uint16_t* a, tag_result* result, http_request* r) {
    snmpmgr_guard lock;
    const uint32_t n = community_count();
    const int p = list_page(r, reinterpret_cast<const void*>(ssphandler_pagecommunity_cgi), n);
    snmpmgr_community_entry c;
    switch (a[0]) {
        case 9: web_tag_int(result, p); return;
        case 10:
        case 11:
            // Here the second argument is an index into the whole table, not a row of the current
            // page, so these codes are answered before the page arithmetic below.
            if (community_at(a[1], &c)) web_tag_int(result, long(c.number));
            return;
        case 16:
            if (p == 0) web_tag_const(result, "disabled");
            return;
        case 17:
            // Disabled when no entry follows this page. If the count is exactly (p + 1) *
            // ROWS_PER_PAGE, the page is full and still the last one.
            if (!(uint32_t((p + 1) * ROWS_PER_PAGE) < n)) web_tag_const(result, "disabled");
            return;
        default: break;
    }
    // From here the second argument is a row within the page: row 0 of page 1 is entry
    // ROWS_PER_PAGE. The read also fills c for the switch below.
    if (!page_row(p, a[1], n) || !community_at(uint32_t(p * ROWS_PER_PAGE + a[1]), &c)) return;
    snmpmgr_group_entry g{};
    switch (a[0]) {
        case 12: web_tag_int(result, long(c.number)); break;
        case 13: put_text(result, c.community); break;
        case 14:
            // The stored group index is checked against the current count, so an entry whose index
            // is now too high shows a blank name.
            if (c.group < table_count(&snmpmgr_tables_t::group_count) && snmpmgr_group_get(int(c.group), &g) == 0)
                put_text(result, g.name);
            break;
        case 15: put_text(result, c.source); break;
        default: break;
    }
}

void sspvar_snmpcomm_tag_new_group(const uint16_t* a, tag_result* result, http_request*) {
    char name[40] = "";
    // Code 3 prints the list position that read_community expects back as snmp_group_name; code 5
    // prints the name beside it.
    if (a[0] == 3) web_tag_int(result, a[1]);
    if (a[0] == 5 && snmpmgr_comgroup_get(a[1], nullptr, name, sizeof name) == 0) put_text(result, name);
}

void sspvar_snmpcomm_tag_create(const uint16_t* a, tag_result* result, http_request*) {
    // With no group to select, a community could not be given one, so the control is disabled.
    if (a[0] == 8 && snmpmgr_comgroup_count() == 0) web_tag_const(result, "disabled");
}

void sspvar_snmpcomm_tag_entry(const uint16_t* a, tag_result* result, http_request* r) {
    // Code 1 settles which entry is current; the other codes, and the edit and delete handlers,
    // read the global. It has to come first on the entry page.
    if (a[0] == 1) {
        web_tag_int(result,
                current_from(r, reinterpret_cast<const void*>(ssphandler_showcommunity_cgi), &g_current_community));
        return;
    }
    snmpmgr_guard lock;
    snmpmgr_community_entry c;
    const int i = current_of(g_current_community, community_count());
    if (i < 0 || !community_at(uint32_t(i), &c)) return;
    if (a[0] == 2) put_text(result, c.community);
    if (a[0] == 6) put_text(result, c.source);
}

void sspvar_snmpcomm_tag_entry_group(const uint16_t* a, tag_result* result, http_request* r) {
    // Code 4 alone depends on the entry being edited; the others print the same options as the
    // create form.
    if (a[0] != 4) {
        sspvar_snmpcomm_tag_new_group(a, result, r);
        return;
    }
    snmpmgr_guard lock;
    snmpmgr_community_entry c;
    const int i = current_of(g_current_community, community_count());
    // Compares the stored list position, not the group table index, because the options are
    // numbered by position.
    if (i >= 0 && community_at(uint32_t(i), &c) && c.reserved == a[1]) web_tag_const(result, "selected");
}

// ---------------------------------------------------------------- trap-station handlers

int ssphandler_snmp_trap_new_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    constexpr const char* kTitle = "Create SNMP Trap";
    snmpmgr_guard lock;
    if (trap_count() >= uint32_t(SNMPMGR_ROWS)) return refuse(ev, r, kTitle, "Created Trap Exceed Max. Number.");
    snmpmgr_trap_entry t{};
    if (read_trap(ev, r, kTitle, &t)) return 1;
    // A station is identified by string and address together, so this check waits until the whole
    // form is read. The same string may be used for another host.
    if (snmpmgr_entry_exists(SNMPMGR_KIND_TRAP, t.community, t.host) != 0)
        return refuse(ev, r, "Create SNMP Trap Station", "Trap station already exist in the list.");
    int i = 0;
    if (snmpmgr_trap_add(t, &i) != 0) return refuse(ev, r, kTitle, "Created Trap Exceed Max. Number.");
    if (snmp_on()) snmpmgr_trap_apply(i);
    info("ADD SNMP Trap #%d, station %s\n", i + 1, t.host);
    save();
    return 0;
}

int ssphandler_showtrap_cgi(http_event* ev, http_request* r) {
    return show_handler(ev, r, reinterpret_cast<const void*>(ssphandler_showtrap_cgi), "snmp_trap_new.htm");
}

int ssphandler_edittrap_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    constexpr const char* kTitle = "Edit SNMP Trap";
    snmpmgr_guard lock;
    const int i = current_of(g_current_trap, trap_count());
    if (i < 0) return refuse(ev, r, "Edit SNMP Trap Station", "Trap station not exist in the list.");
    snmpmgr_trap_entry old, t;
    trap_at(uint32_t(i), &old);
    t = old;
    if (read_trap(ev, r, kTitle, &t)) return 1;
    // An entry would find itself in the table, so the duplicate check is skipped when the pair is
    // unchanged, for instance when only the version or a trap flag was edited.
    const bool same = std::strcmp(t.community, old.community) == 0 && std::strcmp(t.host, old.host) == 0;
    if (!same && snmpmgr_entry_exists(SNMPMGR_KIND_TRAP, t.community, t.host) != 0)
        return refuse(ev, r, "Edit SNMP Trap Station", "Trap station already exist in the list.");
    // Both refusals lie above this point, so nothing has been withdrawn when one of them returns.
    // The number is carried over before the entry is put back.
    snmpmgr_trap_unapply_all();
    t.number = old.number;
    snmpmgr_trap_put(i, t);
    if (snmp_on()) snmpmgr_trap_apply_all();
    info("EDIT SNMP Trap #%d\n", i + 1);
    save();
    return 0;
}

int ssphandler_deltrap_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM) return 0;
    snmpmgr_guard lock;
    const int i = current_of(g_current_trap, trap_count());
    if (i < 0) return refuse(ev, r, "Delete SNMP Trap Station", "Trap station not exist in the list.");
    // Logged before the delete, by position and without the community string.
    info("DEL SNMP Trap #%d\n", i + 1);
    snmpmgr_trap_unapply_all();
    snmpmgr_trap_delete(i + 1);
    if (snmp_on()) snmpmgr_trap_apply_all();
    save();
    return 0;
}

int ssphandler_pagetrap_cgi(http_event* ev, http_request* r) {
    return page_handler(ev, r, reinterpret_cast<const void*>(ssphandler_pagetrap_cgi));
}

// ---------------------------------------------------------------- trap-station tags

int ssploop_snmptrap_tag_all(const uint16_t*, uint16_t c, http_request*) { return uint32_t(c) < trap_count(); }

int ssploop_snmptrap_tag_page(const uint16_t*, uint16_t c, http_request* r) {
    const uint32_t n = trap_count();
    return page_row(list_page(r, reinterpret_cast<const void*>(ssphandler_pagetrap_cgi), n), c, n);
}

void sspvar_snmptrap_tag_list(const uint16_t* a, tag_result* result, http_request* r) {
    snmpmgr_guard lock;
    const uint32_t n = trap_count();
    const int p = list_page(r, reinterpret_cast<const void*>(ssphandler_pagetrap_cgi), n);
    snmpmgr_trap_entry t;
    switch (a[0]) {
        case 10: web_tag_int(result, p); return;
        case 11:
        case 12:
            // As in the community list, codes 11 and 12 index the whole table and ignore the page.
            if (trap_at(a[1], &t)) web_tag_int(result, long(t.number));
            return;
        case 19:
            if (p == 0) web_tag_const(result, "disabled");
            return;
        case 20:
            if (!(uint32_t((p + 1) * ROWS_PER_PAGE) < n)) web_tag_const(result, "disabled");
            return;
        default: break;
    }
    // Ends rows past the last entry of the page and loads the one that codes 13 to 18 print.
    if (!page_row(p, a[1], n) || !trap_at(uint32_t(p * ROWS_PER_PAGE + a[1]), &t)) return;
    switch (a[0]) {
        case 13: web_tag_int(result, long(t.number)); break;
        case 14: put_text(result, t.community); break;
        case 15: put_text(result, t.host); break;
        case 16: web_tag_const(result, t.flags & 2 ? "Enabled" : "Disabled"); break;
        case 17: web_tag_const(result, t.flags & 1 ? "Enabled" : "Disabled"); break;
        case 18:
            // A version other than 1 or 2 prints nothing, so it is not shown as one of the two.
            if (t.version == 1 || t.version == 2) web_tag_const(result, t.version == 1 ? "v1" : "v2c");
            break;
        default: break;
    }
}

void sspvar_snmptrap_tag_entry(const uint16_t* a, tag_result* result, http_request* r) {
    // Code 0 settles the current station, so it has to be rendered before the codes that read it
    // and before an edit or delete is posted.
    if (a[0] == 0) {
        web_tag_int(result, current_from(r, reinterpret_cast<const void*>(ssphandler_showtrap_cgi), &g_current_trap));
        return;
    }
    snmpmgr_guard lock;
    snmpmgr_trap_entry t;
    const int i = current_of(g_current_trap, trap_count());
    if (i < 0 || !trap_at(uint32_t(i), &t)) return;
    bool on = false;
    switch (a[0]) {
        case 1: put_text(result, t.community); return;
        case 2: put_text(result, t.host); return;
        // Codes 3 and 4 are the two choices for the link trap, 5 and 6 those for the boot trap;
        // one of each pair is on. Flags 1 turns on codes 4 and 5.
        case 3: on = (t.flags & 2) != 0; break;
        case 4: on = (t.flags & 2) == 0; break;
        case 5: on = (t.flags & 1) != 0; break;
        case 6: on = (t.flags & 1) == 0; break;
        case 7: on = t.version == 1; break;
        case 8: on = t.version == 2; break;
        default: return;
    }
    // The choice that is off prints the word "null" rather than nothing, so the tag has output for
    // both states.
    web_tag_const(result, on ? "checked" : "null");
}
