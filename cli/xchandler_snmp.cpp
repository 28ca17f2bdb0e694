// Configure-mode "snmp" commands: the agent's switches, its engine ID and
// the group, user, community and trap-station tables of the SNMP settings
// manager, with their running-configuration generator.
#include <cstdio>
#include <cstring>

#include "cli/console_channel.h"
#include "cli/xc.h"
#include "cli/xcmd_tree.h"
#include "core/nvram.h"
#include "netservices/net_util.h"
#include "snmp/snmp.h"

// A named namespace: the unity build joins this file with others.
namespace snmpcmd {
namespace {

// Texts of the commands: words, communities and keys of 34 characters at
// most; the key at least 8.
constexpr size_t TEXT_MAX = 34;
constexpr size_t KEY_MIN = 8;

// Handlers print a refusal through this and return 0, while bad choice values and lengths go back
// to the caller as XCMD_E_ codes.
void warn(const char* text) { cons_printf("%s\n", text); }

// Reads one table's row count, chosen by member pointer, and caps it at SNMPMGR_ROWS so that loops
// stay within the table whatever count is stored. Callers such as group_add already hold a guard
// when they get here, so the guard has to nest on one thread.
uint32_t count(uint32_t snmpmgr_tables_t::*field) {
    snmpmgr_guard g;
    uint32_t n = snmpmgr_tables()->*field;
    return n > uint32_t(SNMPMGR_ROWS) ? uint32_t(SNMPMGR_ROWS) : n;
}

// The index of the group of that name, -1 for none.
int group_find(const char* name) {
    // The result is a zero-based position, the form in which user and community records refer to
    // their group. It holds only while the table does not change, so callers keep their own guard
    // around the search and the use of the result.
    snmpmgr_guard g;
    for (uint32_t i = 0; i < count(&snmpmgr_tables_t::group_count); ++i) {
        snmpmgr_group_entry e;
        if (snmpmgr_group_get(int(i), &e) == 0 && std::strcmp(e.name, name) == 0) return int(i);
    }
    return -1;
}

// While SNMP is switched off nothing is pushed into the agent: switching it
// on pushes every table.
bool snmp_on() {
    snmpmgr_guard g;
    return snmpmgr_tables()->snmp_on != 0;
}

// The choice values run against the stored flag: 0 switches SNMP on and 1 switches it off. One
// guard covers both the push or withdrawal of the tables and the flag, so no other guard holder
// sees one without the other.
int functionality(xcmd_ctx* ctx) {
    int v = 0;
    if (int r = xcmd_arg_get(ctx, 0, &v)) return r;
    if (v != 0 && v != 1) return XCMD_E_CHOICE;
    snmpmgr_guard g;
    if (v == 0) {
        snmpmgr_apply_all();
        snmpmgr_tables()->snmp_on = 1;
    } else {
        snmpmgr_unapply_all();
        snmpmgr_tables()->snmp_on = 0;
    }
    return 0;
}

int notify(xcmd_ctx* ctx) {
    int v = 0;
    if (int r = xcmd_arg_get(ctx, 1, &v)) return r;
    // Choice 2 switches traps on and 3 switches them off.
    if (v != 2 && v != 3) return XCMD_E_CHOICE;
    const int on = v == 2 ? 1 : 0;
    snmpmgr_guard g;
    int traps = 0, authtraps = 0;
    snmpmgr_notify_get(&traps, &authtraps);
    // The authentication-trap setting was read just above so that it can be handed back unchanged;
    // no command here alters it.
    if (traps != on) snmpmgr_notify_set(on, authtraps);
    // Stations are pushed when traps go on, provided the agent is in use; with SNMP off they wait
    // for functionality to push every table.
    if (on && snmpmgr_tables()->snmp_on) snmpmgr_trap_apply_all();
    snmpmgr_tables()->traps_on = uint8_t(on);
    return 0;
}

// Shared by both engine ID commands. mac_default records whether the ID came from the MAC address,
// which decides if gen_engineid writes it out.
void engineid_set(const char* hex, uint8_t mac_default) {
    snmpmgr_guard g;
    snmpmgr_tables()->engineid_default = mac_default;
    const int n = snmpmgr_engineid_apply(hex);
    // The result of the apply doubles as the length to store; a negative one leaves the stored ID
    // as it was.
    if (n >= 0) snmpmgr_engineid_store(hex, n);
}

int engineid_hex(xcmd_ctx* ctx) {
    char* text = nullptr;
    if (int r = xcmd_arg_get(ctx, 2, &text)) return r;
    if (snmpmgr_hex_string_check(text) != 0) {
        warn("Warning : Please input Hex Character!");
        return 0;
    }
    engineid_set(text, 0);
    return 0;
}

int engineid_default() {
    const char* text = nvram_get("et1macaddr");
    uint8_t mac[6];
    // A missing variable and one that does not parse as a MAC address end in the same warning,
    // with the engine ID untouched.
    if (!text || snmpmgr_macaddr_parse(text, mac) != 0) {
        warn("Warning : cann't get the mac_ptr when use nvram_get() !");
        return 0;
    }
    // Six bytes make twelve hex digits, plus the terminator.
    char hex[13];
    snmpmgr_bytes_to_hex(hex, mac, 6);
    engineid_set(hex, 1);
    return 0;
}

// Choice values of the access words, ro first, per group action.
struct group_form {
    // access_arg is the argument slot that holds the access word, and access_ro the value of its
    // first choice; wo, rw and no follow as the next three values.
    int id, model, access_arg, access_ro;
};
// Read in both directions, by group_add to decode a command and by gen_group to write one, so a
// change here keeps the two in step.
constexpr group_form kGroupForms[] = {{116, 1, 4, 4}, {27, 2, 5, 8}, {94, 3, 7, 14}};

const group_form* group_form_of(int id) {
    for (const group_form& f : kGroupForms)
        if (f.id == id) return &f;
    // Callers use the result without a null test. Each group action in the two switches at the end
    // of the file therefore needs its row in the table.
    return nullptr;
}

// Adds a group for SNMP version 1, 2 or 3. Arguments are checked first, then room and name under
// the guard, and the row is pushed to the agent last.
int group_add(int id, xcmd_ctx* ctx) {
    const group_form* f = group_form_of(id);
    char* name = nullptr;
    // Versions 1 and 2 have no security word, so auth starts at 13, which passes the check below
    // and yields level 1.
    int access = 0, auth = 13;
    if (int r = xcmd_arg_get(ctx, 3, &name)) return r;
    if (f->model == 3)
        if (int r = xcmd_arg_get(ctx, 6, &auth)) return r;
    if (int r = xcmd_arg_get(ctx, f->access_arg, &access)) return r;
    if (int r = xcmd_text_length_check(name, int(TEXT_MAX))) return r;
    // Turns the access word into 0 to 3 for ro, wo, rw and no. For action 27, access 10 gives 10 -
    // 8 = 2, so both read and write are set; 11 gives 3 and neither.
    const int a = access - f->access_ro;
    if (a < 0 || a > 3 || (auth != 12 && auth != 13)) return XCMD_E_CHOICE;
    snmpmgr_group_entry e{};
    e.model = uint32_t(f->model);
    e.level = f->model == 3 && auth == 12 ? 2 : 1;
    e.read = a == 0 || a == 2 ? 1 : 0;
    e.write = a == 1 || a == 2 ? 1 : 0;
    // Held from the room check to the apply, so that the count, the name check and the new row's
    // position stay true together.
    snmpmgr_guard g;
    if (count(&snmpmgr_tables_t::group_count) >= uint32_t(SNMPMGR_ROWS)) {
        warn("Warning : Created Group Exceed Max. Number.");
        return 0;
    }
    std::snprintf(e.name, sizeof e.name, "%.34s", name);
    if (snmpmgr_entry_exists(SNMPMGR_KIND_GROUP, e.name, nullptr) != 0) {
        warn("Warning r: Group name already exist in the list.");
        return 0;
    }
    int i = 0;
    if (snmpmgr_group_add(e, &i) != 0) return 0;
    // With SNMP off the group is not pushed, but a version 1 or 2 group still enters the
    // community-group table, where community_add looks for its row.
    if (snmp_on()) snmpmgr_group_apply(i);
    else if (e.model != 3) snmpmgr_comgroup_add(i);
    return 0;
}

// Removes a group with what hangs on it: first its effect in the agent, then its community-group
// row, its members and finally the record. The dependants go while the position still names this
// group.
int group_delete(xcmd_ctx* ctx) {
    char* name = nullptr;
    if (int r = xcmd_arg_get(ctx, 3, &name)) return r;
    snmpmgr_guard g;
    const int i = group_find(name);
    if (i < 0) {
        warn("Warning : Group name not exist in the list.");
        return 0;
    }
    snmpmgr_group_entry e;
    // The record is copied out first because the withdrawal works from its contents, not from its
    // position.
    snmpmgr_group_get(i, &e);
    snmpmgr_group_unapply(e);
    for (int row = 0; row < snmpmgr_comgroup_count(); ++row) {
        int gi = -1;
        if (snmpmgr_comgroup_get(row, &gi, nullptr, 0) == 0 && gi == i) {
            snmpmgr_comgroup_delete(row);
            // Ends after one match, so the loop does not go on over rows the deletion may have
            // moved.
            break;
        }
    }
    // The delete calls count rows from 1 while get and apply count from 0: the group at position 0
    // is deleted as 1.
    snmpmgr_group_members_delete(i + 1);
    snmpmgr_group_delete(i + 1);
    return 0;
}

// Adds a user under one of four actions: 143 for version 1, 130 for version 2, 14 for version 3
// without a key and 45 for version 3 with one. The group must exist already.
int user_add(int id, xcmd_ctx* ctx) {
    char* name = nullptr;
    char* group = nullptr;
    char* key = nullptr;
    if (int r = xcmd_arg_get(ctx, 8, &name)) return r;
    if (int r = xcmd_arg_get(ctx, 3, &group)) return r;
    if (id == 45)
        if (int r = xcmd_arg_get(ctx, 9, &key)) return r;
    // key stays null for the other three actions, which skips this check. With a key, 7 characters
    // are refused and 8 to 34 pass.
    if (key && (std::strlen(key) < KEY_MIN || std::strlen(key) > TEXT_MAX)) return XCMD_E_LENGTH;
    if (int r = xcmd_text_length_check(name, int(TEXT_MAX))) return r;
    if (int r = xcmd_text_length_check(group, int(TEXT_MAX))) return r;
    // The general text limit is wider than what the agent takes, so a name that passed it can
    // still be refused here.
    if (std::strlen(name) > SNMPMGR_VACM_NAME_MAX) {
        warn("Warning : User name is longer than 32 characters, the most the SNMP agent takes.");
        return 0;
    }
    snmpmgr_user_entry u{};
    u.model = id == 143 ? 1 : id == 130 ? 2 : 3;
    u.auth = id == 45 ? 1 : 0;
    if (key) std::snprintf(u.phrase, sizeof u.phrase, "%s", key);
    snmpmgr_guard g;
    if (count(&snmpmgr_tables_t::user_count) >= uint32_t(SNMPMGR_ROWS)) {
        warn("Warning : Created User Exceed Max. Number.");
        return 0;
    }
    std::snprintf(u.name, sizeof u.name, "%.34s", name);
    if (snmpmgr_entry_exists(SNMPMGR_KIND_USER, u.name, nullptr) != 0) {
        warn("Warning : User name already exist in the list.");
        return 0;
    }
    const int gi = group_find(group);
    if (gi < 0) {
        warn("Warning : Group name not exist in the list.");
        return 0;
    }
    // The user refers to its group by position, not by name; gen_user and group_has_user rely on
    // this.
    u.group = uint32_t(gi);
    // The record keeps a copy of the engine ID in force now, as SNMPv3 user keys are bound to an
    // engine ID.
    u.engineid_len = uint32_t(snmpmgr_engineid_get(u.engineid, int(sizeof u.engineid)));
    int i = 0;
    if (snmpmgr_user_add(u, &i) != 0) return 0;
    if (snmp_on()) snmpmgr_user_apply(i);
    return 0;
}

int user_delete(xcmd_ctx* ctx) {
    char* name = nullptr;
    if (int r = xcmd_arg_get(ctx, 8, &name)) return r;
    snmpmgr_guard g;
    for (uint32_t i = 0; i < count(&snmpmgr_tables_t::user_count); ++i) {
        snmpmgr_user_entry u;
        // Unreadable rows are passed over, and the first user of that name is the one removed.
        if (snmpmgr_user_get(int(i), &u) != 0 || std::strcmp(u.name, name) != 0) continue;
        // Withdrawn from the agent before the record goes, using the copy in u.
        snmpmgr_user_unapply(u);
        snmpmgr_user_delete(int(i) + 1);
        return 0;
    }
    warn("Warning : Group name not exist in the list.");
    return 0;
}

// community_add uses this to refuse a group without users, so the working order is group, then
// user, then community.
bool group_has_user(int gi) {
    snmpmgr_guard g;
    for (uint32_t i = 0; i < count(&snmpmgr_tables_t::user_count); ++i) {
        snmpmgr_user_entry u;
        if (snmpmgr_user_get(int(i), &u) == 0 && u.group == uint32_t(gi)) return true;
    }
    return false;
}

bool address_valid(const char* text) {
    uint32_t a = 0;
    // Zero and positive results count as valid; only a negative one means the text did not parse.
    return net_util_ipaddr_parse(text, &a) >= 0;
}

int community_add(xcmd_ctx* ctx) {
    char* community = nullptr;
    char* group = nullptr;
    char address[18] = {};
    if (int r = xcmd_arg_get(ctx, 10, &community)) return r;
    if (int r = xcmd_arg_get(ctx, 3, &group)) return r;
    // Unlike the other texts, which come back as pointers, the address is copied into the caller's
    // array.
    if (int r = xcmd_arg_get(ctx, 11, address)) return r;
    if (std::strlen(community) > TEXT_MAX) return XCMD_E_LENGTH;
    if (int r = xcmd_text_length_check(group, int(TEXT_MAX))) return r;
    // The agent takes no community without a string: refused here, not
    // listed and left out of the agent; one of blanks only likewise.
    if (!snmpmgr_community_text_ok(community)) {
        warn("Warning : Community string can not be empty.");
        return 0;
    }
    snmpmgr_guard g;
    if (count(&snmpmgr_tables_t::community_count) >= uint32_t(SNMPMGR_ROWS)) {
        warn("Warning : Created Community Exceed Max. Number.");
        return 0;
    }
    snmpmgr_community_entry c{};
    std::snprintf(c.community, sizeof c.community, "%s", community);
    if (snmpmgr_entry_exists(SNMPMGR_KIND_COMMUNITY, c.community, nullptr) != 0) {
        warn("Warning : Community string already exist in the list.");
        return 0;
    }
    const int gi = group_find(group);
    if (gi < 0) {
        warn("Warning : Group name not exist in the list.");
        return 0;
    }
    // The record names its group; the second word is the community-group
    // row that lists it (the pages pre-select that row).
    c.group = uint32_t(gi);
    for (int row = 0; row < snmpmgr_comgroup_count(); ++row) {
        int rg = -1;
        // With several matching rows the last one stays; with none the value keeps the 0 it was
        // initialised with.
        if (snmpmgr_comgroup_get(row, &rg, nullptr, 0) == 0 && rg == gi) c.reserved = uint32_t(row);
    }
    if (!group_has_user(gi)) {
        warn("Warning : No User defined in the Group.");
        return 0;
    }
    // A text that parses but does not fit would be stored cut.
    if (!address_valid(address) || std::snprintf(c.source, sizeof c.source, "%s", address) >= int(sizeof c.source)) {
        warn("Warning : Invalid IP format.");
        return 0;
    }
    int i = 0;
    if (snmpmgr_community_add(c, &i) != 0) return 0;
    // With SNMP off the record is just stored, to be pushed when functionality switches the agent
    // on.
    if (snmp_on()) snmpmgr_community_apply(i);
    return 0;
}

int community_delete(xcmd_ctx* ctx) {
    char* community = nullptr;
    if (int r = xcmd_arg_get(ctx, 10, &community)) return r;
    snmpmgr_guard g;
    for (uint32_t i = 0; i < count(&snmpmgr_tables_t::community_count); ++i) {
        snmpmgr_community_entry c;
        if (snmpmgr_community_get(int(i), &c) != 0 || std::strcmp(c.community, community) != 0) continue;
        // Every community is withdrawn while the table still holds the doomed row; after its
        // removal the remaining ones are pushed afresh, if SNMP is on.
        snmpmgr_community_unapply_all();
        snmpmgr_community_delete(int(i) + 1);
        if (snmp_on()) snmpmgr_community_apply_all();
        return 0;
    }
    warn("Warning : Community name not exist in the list.");
    return 0;
}

int trap_add(xcmd_ctx* ctx) {
    char address[18] = {};
    char* community = nullptr;
    int type = 0, version = 0;
    if (int r = xcmd_arg_get(ctx, 11, address)) return r;
    if (int r = xcmd_arg_get(ctx, 10, &community)) return r;
    if (int r = xcmd_arg_get(ctx, 12, &type)) return r;
    if (int r = xcmd_arg_get(ctx, 13, &version)) return r;
    // This range check also guards the table lookup below, where type - 18 must lie between 0 and
    // 3.
    if (type < 18 || type > 21 || (version != 22 && version != 23)) return XCMD_E_CHOICE;
    if (std::strlen(community) > TEXT_MAX) return XCMD_E_LENGTH;
    if (!snmpmgr_community_text_ok(community)) {
        warn("Warning : Community string can not be empty.");
        return 0;
    }
    // Types 18, 19 and 20 become flags 1, 2 and 3, the last being both bits, and type 21 becomes
    // 0. gen_trap holds the reverse mapping.
    static constexpr uint8_t kFlags[4] = {1, 2, 3, 0};
    snmpmgr_trap_entry t{};
    t.flags = kFlags[type - 18];
    t.version = version == 22 ? 1 : 2;
    snmpmgr_guard g;
    if (count(&snmpmgr_tables_t::trap_count) >= uint32_t(SNMPMGR_ROWS)) {
        warn("Warning : Created Trap Exceed Max. Number.");
        return 0;
    }
    if (!address_valid(address) || std::snprintf(t.host, sizeof t.host, "%s", address) >= int(sizeof t.host)) {
        warn("Warning : Invalid IP format.");
        return 0;
    }
    std::snprintf(t.community, sizeof t.community, "%s", community);
    // A station is known by community and host together, so one host may be listed again under
    // another community.
    if (snmpmgr_entry_exists(SNMPMGR_KIND_TRAP, t.community, t.host) != 0) {
        warn("Warning : Trap station already exist in the list.");
        return 0;
    }
    int i = 0;
    if (snmpmgr_trap_add(t, &i) != 0) return 0;
    if (snmp_on()) snmpmgr_trap_apply(i);
    return 0;
}

int trap_delete(xcmd_ctx* ctx) {
    char address[18] = {};
    if (int r = xcmd_arg_get(ctx, 11, address)) return r;
    snmpmgr_guard g;
    for (uint32_t i = 0; i < count(&snmpmgr_tables_t::trap_count); ++i) {
        snmpmgr_trap_entry t;
        // Matches on the host alone and stops at the first, so a host listed under two communities
        // takes two commands to clear.
        if (snmpmgr_trap_get(int(i), &t) != 0 || std::strcmp(t.host, address) != 0) continue;
        snmpmgr_trap_unapply_all();
        snmpmgr_trap_delete(int(i) + 1);
        if (snmp_on()) snmpmgr_trap_apply_all();
        return 0;
    }
    warn("Warning : Trap station not exist in the list.");
    return 0;
}

// ---------------------------------------------------------------- generator

int gen_group(const group_form& f, int index, xcmd_ctx* ctx) {
    // The table generators share their results: -2 once index is past the last row, -3 for a row
    // this action does not write, and -1 after a row's arguments are set. A failure in setting an
    // argument is returned as it came.
    if (uint32_t(index) >= count(&snmpmgr_tables_t::group_count)) return -2;
    snmpmgr_group_entry e;
    // Each of the three group actions takes the rows of its own model, so no row is written twice.
    if (snmpmgr_group_get(index, &e) != 0 || e.model != uint32_t(f.model)) return -3;
    // ro, wo, rw, no as offsets from the ro value.
    const int a = e.read == 1 && e.write == 1 ? 2 : e.read == 1 ? 0 : e.write == 1 ? 1 : 3;
    // The reverse of group_add: a version 3 group with read and write has offset 2, giving 14 + 2
    // = 16, which group_add decodes back to 2.
    const int access = f.access_ro + a;
    const int auth = e.level == 2 ? 12 : 13;
    if (int r = xcmd_gen_arg_get(ctx, 3, e.name)) return r;
    if (f.model == 3)
        if (int r = xcmd_gen_arg_get(ctx, 6, &auth)) return r;
    if (int r = xcmd_gen_arg_get(ctx, f.access_arg, &access)) return r;
    return -1;
}

// The group record a user or community names; false for none.
bool group_of(uint32_t gi, snmpmgr_group_entry* e) { return snmpmgr_group_get(int(gi), e) == 0 && gi < count(&snmpmgr_tables_t::group_count); }

int gen_user(int id, int index, xcmd_ctx* ctx) {
    if (uint32_t(index) >= count(&snmpmgr_tables_t::user_count)) return -2;
    snmpmgr_user_entry u;
    if (snmpmgr_user_get(index, &u) != 0) return -3;
    // Finds the action that would create this user, the reverse of user_add. An unknown model or a
    // version 3 user with auth other than 0 or 1 gives -1, which matches no action, so the row is
    // passed over.
    const int kind = u.model == 1 ? 143 : u.model == 2 ? 130 : u.model != 3 ? -1 : u.auth == 0 ? 14 : u.auth == 1 ? 45 : -1;
    snmpmgr_group_entry g;
    // A user whose group position no longer names a row is left out too, since the command cannot
    // be written without a group name.
    if (kind != id || !group_of(u.group, &g)) return -3;
    if (int r = xcmd_gen_arg_get(ctx, 8, u.name)) return r;
    if (int r = xcmd_gen_arg_get(ctx, 3, g.name)) return r;
    if (id == 45)
        if (int r = xcmd_gen_arg_get(ctx, 9, u.phrase)) return r;
    return -1;
}

int gen_community(int index, xcmd_ctx* ctx) {
    if (uint32_t(index) >= count(&snmpmgr_tables_t::community_count)) return -2;
    snmpmgr_community_entry c;
    snmpmgr_group_entry g;
    // A community, like a user, is written with its group's name rather than the stored position,
    // so it can be read back into a table with other positions.
    if (snmpmgr_community_get(index, &c) != 0 || !group_of(c.group, &g)) return -3;
    if (int r = xcmd_gen_arg_get(ctx, 10, c.community)) return r;
    if (int r = xcmd_gen_arg_get(ctx, 3, g.name)) return r;
    if (int r = xcmd_gen_arg_get(ctx, 11, c.source)) return r;
    return -1;
}

int gen_trap(int index, xcmd_ctx* ctx) {
    if (uint32_t(index) >= count(&snmpmgr_tables_t::trap_count)) return -2;
    snmpmgr_trap_entry t;
    if (snmpmgr_trap_get(index, &t) != 0) return -3;
    // Only the two low bits choose the type; 3 has to be told apart from 1 and 2 because it sets
    // both.
    const int f = t.flags & 3;
    const int type = f == 3 ? 20 : f == 1 ? 18 : f == 2 ? 19 : 21;
    const int version = t.version == 1 ? 22 : 23;
    if (int r = xcmd_gen_arg_get(ctx, 11, t.host)) return r;
    if (int r = xcmd_gen_arg_get(ctx, 10, t.community)) return r;
    if (int r = xcmd_gen_arg_get(ctx, 12, &type)) return r;
    if (int r = xcmd_gen_arg_get(ctx, 13, &version)) return r;
    return -1;
}

int gen_engineid(xcmd_ctx* ctx) {
    uint8_t id[SNMPMGR_ENGINEID_MAX];
    {
        snmpmgr_guard g;
        // An ID taken from the MAC address is not written out. The braces end this guard before
        // the ID itself is fetched.
        if (snmpmgr_tables()->engineid_default) return -2;
    }
    const int n = snmpmgr_engineid_get(id, int(sizeof id));
    // An engine ID in the standard SNMP form opens with four enterprise bytes and one format byte.
    // The output starts after these, so an 11-byte ID gives 6 bytes, or 12 digits, and one of 5
    // bytes or fewer leaves nothing to write.
    if (n <= 5) return -2;
    char hex[2 * SNMPMGR_ENGINEID_MAX + 1];
    snmpmgr_bytes_to_hex(hex, id + 5, n - 5);
    if (int r = xcmd_gen_arg_get(ctx, 2, hex)) return r;
    return 0;
}

}  // namespace
}  // namespace snmpcmd

using namespace snmpcmd;

// Maps action numbers to handlers. Several numbers share group_add and user_add, which use the
// number to tell the SNMP version and the argument slots apart; xcgen_configure_snmp must use the
// same numbers.
int xchandler_configure_snmp(int id, xcmd_ctx* ctx) {
    switch (id) {
    case 125: return functionality(ctx);
    case 53: return notify(ctx);
    case 50: return engineid_hex(ctx);
    case 118: return engineid_default();
    case 116:
    case 27:
    case 94: return group_add(id, ctx);
    case 91: return group_delete(ctx);
    case 143:
    case 130:
    case 14:
    case 45: return user_add(id, ctx);
    case 131: return user_delete(ctx);
    case 98: return community_add(ctx);
    case 82: return community_delete(ctx);
    case 81: return trap_add(ctx);
    case 161: return trap_delete(ctx);
    default: return XCMD_E_ACTION_ID;
    }
}

int xcgen_configure_snmp(int id, int index, xcmd_ctx* ctx) {
    // Held over the whole call, so the row count checked by a generator still fits when it reads
    // the row.
    snmpmgr_guard g;
    switch (id) {
    case 125: {
        const int v = 1;
        // Only the off state is written, as choice 1; with SNMP on there is no line.
        if (snmpmgr_tables()->snmp_on) return -2;
        if (int r = xcmd_gen_arg_get(ctx, 0, &v)) return r;
        return 0;
    }
    case 53: {
        const int v = 3;
        // Likewise, traps produce a line just when they are off, with choice 3 as notify expects
        // it.
        if (snmpmgr_tables()->traps_on) return -2;
        if (int r = xcmd_gen_arg_get(ctx, 1, &v)) return r;
        return 0;
    }
    case 50: return gen_engineid(ctx);
    case 116:
    case 27:
    case 94: return gen_group(*group_form_of(id), index, ctx);
    case 143:
    case 130:
    case 14:
    case 45: return gen_user(id, index, ctx);
    case 98: return gen_community(index, ctx);
    case 81: return gen_trap(index, ctx);
    // The delete actions and the MAC-based engine ID have no stored line of their own and end
    // here.
    default: return -2;
    }
}

// Tells whether the settings hold something the generator above cannot write as commands:
// authentication traps switched off, or a version 3 user with auth 2.
bool xc_snmp_holds_uncarried() {
    snmpmgr_guard g;
    // authtraps starts at 1, so if the call leaves it unset, it does not count as switched off.
    int traps = 0, authtraps = 1;
    snmpmgr_notify_get(&traps, &authtraps);
    if (!authtraps) return true;
    const uint32_t users = snmpmgr_tables()->user_count;
    for (uint32_t i = 0; i < users; ++i) {
        snmpmgr_user_entry u;
        // user_add creates auth 0 or 1, and gen_user passes over 2, so such a user would be
        // missing from the generated configuration.
        if (snmpmgr_user_get(int(i), &u) == 0 && u.model == 3 && u.auth == 2) return true;
    }
    return false;
}
