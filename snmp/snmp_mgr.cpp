// The SNMP settings manager: the tables of groups, users, communities and
// trap stations, the engine ID and the switches, turned into configuration
// lines for the agent library. Invariant: records 0..count-1 of a table are
// in use and record i is numbered i + 1; the tables change only under the
// manager's lock, and what the agent must do is queued for its thread in
// the order the operations ran.
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/board_info.h"
#include "core/cursor.h"
#include "core/log.h"
#include "core/nvram.h"
#include "core/sal_dpc.h"
#include "board/board_init.h"
#include "lport/bcmx_notify.h"
#include "managers/uport_map.h"
#include "netservices/net_util.h"
#include "protocols/dot1x/dot1x.h"
#include "snmp/snmp.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_internal.h"
#include "switchapi/port.h"

namespace {

// Never destroyed: the agent thread and "bcmDPC" use them until the process
// ends.
std::recursive_mutex& g_mu = *new std::recursive_mutex;
// Rows are kept as encoded bytes, in the layout the settings item saves, so they go through encode
// and decode on every access by record.
snmpmgr_tables_t g_tables{};

constexpr int PORT_BYTES = 128;
uint8_t g_linktrap[PORT_BYTES];  // bit 0: link traps of user port p at p - 1
// Indexed by the port number itself, hence the extra element. Atomic because the link callback
// writes it without taking the lock.
std::atomic<uint32_t> g_lastchange[PORT_BYTES + 1];
// True until the start trap has been claimed; while it is true, link traps are held back longer so
// that they follow the start trap.
std::atomic<bool> g_boot_trap_pending{true};

// The group field is a zero-based row index, not the record number, and has to be adjusted when
// group rows move.
struct comgroup {
    int group;
    char name[36];
};
std::vector<comgroup>& g_comgroups = *new std::vector<comgroup>;  // v1/v2c groups pushed into the agent

// ---- record codecs: field by field, little-endian, as the item stores them

void put_text(frame_writer& w, const char* s, size_t field) { w.put_text(std::string_view(s, strnlen(s, field)), field); }
void get_text(frame_reader& r, char* out, size_t field) { r.get_text(std::span<char>(out, field)); }
void put_le32(frame_writer& w, uint32_t v) { w.put_le32(v); }
uint32_t get_le32(frame_reader& r) { return r.get_le32(); }
// A text field that a text of its full size fills without NUL; in memory
// the record holds one byte more, so the text keeps its terminator.
void put_full(frame_writer& w, const char* s, size_t field) {
    // The scratch buffer limits the field to 64 bytes. It starts zeroed, so a shorter text is
    // padded with NULs.
    uint8_t b[64] = {};
    std::memcpy(b, s, strnlen(s, field));
    w.put_bytes(b, field);
}
// The output needs field + 1 bytes, since the terminator goes behind the stored field.
void get_full(frame_reader& r, char* out, size_t field) {
    r.get_bytes(out, field);
    out[field] = 0;
}

// The order and widths here are the stored format. The matching decode must read the same
// sequence, and a change to either makes saved items unreadable.
void encode(const snmpmgr_group_entry& e, uint8_t* img) {
    frame_writer w(img, SNMPMGR_GROUP_SIZE);
    put_le32(w, e.number);
    put_text(w, e.name, sizeof e.name);
    put_le32(w, e.model);
    put_le32(w, e.level);
    put_le32(w, e.read);
    put_le32(w, e.write);
}
void decode(const uint8_t* img, snmpmgr_group_entry* e) {
    frame_reader r(img, SNMPMGR_GROUP_SIZE);
    e->number = get_le32(r);
    get_text(r, e->name, sizeof e->name);
    e->model = get_le32(r);
    e->level = get_le32(r);
    e->read = get_le32(r);
    e->write = get_le32(r);
}
void encode(const snmpmgr_user_entry& e, uint8_t* img) {
    frame_writer w(img, SNMPMGR_USER_SIZE);
    put_le32(w, e.number);
    put_text(w, e.name, sizeof e.name);
    put_le32(w, e.group);
    put_le32(w, e.model);
    put_le32(w, e.auth);
    put_full(w, e.phrase, sizeof e.phrase - 1);
    w.put_bytes(e.engineid, sizeof e.engineid);
    put_le32(w, e.engineid_len);
}
void decode(const uint8_t* img, snmpmgr_user_entry* e) {
    frame_reader r(img, SNMPMGR_USER_SIZE);
    e->number = get_le32(r);
    get_text(r, e->name, sizeof e->name);
    e->group = get_le32(r);
    e->model = get_le32(r);
    e->auth = get_le32(r);
    get_full(r, e->phrase, sizeof e->phrase - 1);
    r.get_bytes(e->engineid, sizeof e->engineid);
    e->engineid_len = get_le32(r);
    // Stored bytes may carry any length, so it is cut to the array here; code that copies or
    // compares the engine ID then stays within the array.
    if (e->engineid_len > sizeof e->engineid) e->engineid_len = sizeof e->engineid;
}
void encode(const snmpmgr_community_entry& e, uint8_t* img) {
    frame_writer w(img, SNMPMGR_COMMUNITY_SIZE);
    put_le32(w, e.number);
    put_text(w, e.community, sizeof e.community);
    put_le32(w, e.group);
    put_le32(w, e.reserved);
    put_text(w, e.source, sizeof e.source);
}
void decode(const uint8_t* img, snmpmgr_community_entry* e) {
    frame_reader r(img, SNMPMGR_COMMUNITY_SIZE);
    e->number = get_le32(r);
    get_text(r, e->community, sizeof e->community);
    e->group = get_le32(r);
    e->reserved = get_le32(r);
    get_text(r, e->source, sizeof e->source);
}
// In the flags byte, bit 0 selects the boot trap and bit 1 the link traps for this station, as the
// bridge reads them.
void encode(const snmpmgr_trap_entry& e, uint8_t* img) {
    frame_writer w(img, SNMPMGR_TRAP_SIZE);
    put_le32(w, e.number);
    put_text(w, e.host, sizeof e.host);
    put_full(w, e.community, sizeof e.community - 1);
    w.put_u8(e.flags);
    w.put_u8(e.version);
}
void decode(const uint8_t* img, snmpmgr_trap_entry* e) {
    frame_reader r(img, SNMPMGR_TRAP_SIZE);
    e->number = get_le32(r);
    get_text(r, e->host, sizeof e->host);
    get_full(r, e->community, sizeof e->community - 1);
    e->flags = r.get_u8();
    e->version = r.get_u8();
}

// One table's place in the tables record.
struct table_ref {
    uint32_t* count;
    uint8_t* rows;
    size_t size;
};
// Any kind that is not group, user or community answers the trap table, so a kind from outside has
// to be checked first, as snmpmgr_entry_exists does.
table_ref table(int kind) {
    snmpmgr_tables_t& t = g_tables;
    switch (kind) {
        case SNMPMGR_KIND_GROUP: return {&t.group_count, &t.groups[0][0], SNMPMGR_GROUP_SIZE};
        case SNMPMGR_KIND_USER: return {&t.user_count, &t.users[0][0], SNMPMGR_USER_SIZE};
        case SNMPMGR_KIND_COMMUNITY: return {&t.community_count, &t.communities[0][0], SNMPMGR_COMMUNITY_SIZE};
        default: return {&t.trap_count, &t.traps[0][0], SNMPMGR_TRAP_SIZE};
    }
}
// The count is cut to the table's capacity, so loops over it stay inside the rows even if the
// stored number is too large.
uint32_t count_of(int kind) {
    const uint32_t c = *table(kind).count;
    return c > SNMPMGR_ROWS ? SNMPMGR_ROWS : c;
}

// Checks the index against the capacity, not the count: a place behind the last record decodes as
// whatever its bytes hold, which is an empty record once cleared. Use used_row where the record
// must exist.
template <typename E>
int get_row(int kind, int i, E* out) {
    std::lock_guard lk(g_mu);
    if (i < 0 || i >= SNMPMGR_ROWS || out == nullptr) return -1;
    decode(table(kind).rows + size_t(i) * table(kind).size, out);
    return 0;
}
// Overwrites the place without touching the count or correcting the number, so the caller keeps
// number = i + 1. Nothing reaches the agent from here.
template <typename E>
int put_row(int kind, int i, const E& e) {
    std::lock_guard lk(g_mu);
    if (i < 0 || i >= SNMPMGR_ROWS) return -1;
    encode(e, table(kind).rows + size_t(i) * table(kind).size);
    return 0;
}

// Record i when it is one of the records in use.
template <typename E>
bool used_row(int kind, int i, E* out) {
    return i >= 0 && uint32_t(i) < count_of(kind) && get_row(kind, i, out) == 0;
}

// Appends a record numbered by its place: -1 when the table is full.
template <typename E>
int add_row(int kind, E e, int* index) {
    // The lock is recursive, so put_row can take it again while this function still holds it
    // across the count, the write and the new count.
    std::lock_guard lk(g_mu);
    const uint32_t n = count_of(kind);
    if (n >= SNMPMGR_ROWS) return -1;
    // The caller's number is replaced: with 3 records in use, the new one goes to index 3 and is
    // numbered 4.
    e.number = n + 1;
    put_row(kind, int(n), e);
    *table(kind).count = n + 1;
    if (index) *index = int(n);
    return 0;
}

// Removes record n - 1: later records move down one place keeping their
// numbers with the places, and the record at the new count is cleared.
int delete_row(int kind, int n) {
    std::lock_guard lk(g_mu);
    const uint32_t c = count_of(kind);
    if (n < 1 || uint32_t(n) > c) return -1;
    table_ref t = table(kind);
    for (uint32_t i = uint32_t(n - 1); i + 1 < c; ++i) {
        // The first 4 bytes are the record's number and stay in place. Deleting record 1 of 3
        // moves the bodies of records 2 and 3 to places 1 and 2, which keep the numbers 1 and 2.
        // Source and destination are separate rows.
        std::memmove(t.rows + i * t.size + 4, t.rows + (i + 1) * t.size + 4, t.size - 4);
    }
    // Clears the number as well, so the freed place decodes as an empty record.
    std::memset(t.rows + (c - 1) * t.size, 0, t.size);
    *t.count = c - 1;
    return 0;
}

// Texts go into configuration lines whose words the library reads as a
// word or a quoted text in which a backslash escapes the next character:
// every text goes in quotes, so blanks, quotes and any other byte reach
// the agent as they are. Only a name that is empty where one is needed is
// left out of the agent (and logged).
std::string quoted(const char* s) {
    // The text a"b comes out as "a\"b", and a backslash is doubled. An empty text gives a pair of
    // quotes, which still holds its place as a word in the line.
    std::string q = "\"";
    for (const char* p = s; *p; ++p) {
        if (*p == '"' || *p == '\\') q += '\\';
        q += *p;
    }
    return q + "\"";
}
bool address_ok(const char* s) {
    uint32_t a = 0;
    return net_util_ipaddr_parse(s, &a) >= 0;
}
void refused(const char* what, int i) {
    log_printf(LOG_LEVEL_ERROR, LOG_SNMP, "snmpd: %s %d not pushed: a name is empty or an address is not valid\n",
               what, i + 1);
}

// The agent's access control takes names of 32 characters at most; a
// group's name is its own business (users and access entries meet by it),
// so a longer one goes in as its first 23 characters, "~" and 8 hex digits
// of a hash of the whole name.
std::string vacm_group(const char* name) {
    // Access entries, their removal and the users' group lines all have to pass the name through
    // here; a raw long name in one of them would no longer meet the others.
    const size_t n = std::strlen(name);
    if (n <= SNMPMGR_VACM_NAME_MAX) return name;
    uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(name[i])) * 16777619u;
    // Room for "~", 8 digits and the terminator. The prefix is cut by 9, so a shortened name is
    // exactly as long as the limit.
    char tail[10];
    std::snprintf(tail, sizeof tail, "~%08x", h);
    return std::string(name, SNMPMGR_VACM_NAME_MAX - 9) + tail;
}

const char* model_word(uint32_t m) { return m == 1 ? "v1" : m == 2 ? "v2c" : "usm"; }

// The line is moved into the queued function because it runs later on the agent thread, when the
// caller's string is gone.
void post_line(int (*fn)(const char*), std::string line) {
    snmpagent_post([fn, line = std::move(line)] { fn(line.c_str()); });
}

// Without authentication the line is just the name; 1 gives MD5 and any other nonzero value SHA,
// as in "bob" MD5 "phrase". Both places that push users build the line here, so a push after an
// engine ID change matches the first one.
std::string user_line(const snmpmgr_user_entry& u) {
    std::string line = quoted(u.name);
    if (u.auth != 0) line += std::string(" ") + (u.auth == 1 ? "MD5" : "SHA") + " " + quoted(u.phrase);
    return line;
}

// ---- link traps

void boot_trap_deferred(void*, void*, void*, void*, void*) {
    bool pending = true;
    // Several ports coming up early each schedule this call. The exchange lets just the first one
    // through, so the start trap goes out once.
    if (!g_boot_trap_pending.compare_exchange_strong(pending, false)) return;
    // Read as signed, so the register's top bit alone decides between warm and cold start.
    const int32_t reg = int32_t(board_core_reg20_read());
    snmpmgr_trap_send(reg < 0 ? SNMPTRAP_WARM_START : SNMPTRAP_COLD_START, 0, 0);
}

// The port number and the direction travel inside the pointer arguments: a null up pointer means
// link down. The port's flag is read when the timer fires, so a change made during the delay
// counts.
void link_trap_deferred(void*, void* port, void* up, void*, void*) {
    const int uport = int(reinterpret_cast<intptr_t>(port));
    int flag = 0;
    snmpmgr_port_linktrap_get(uport, &flag);
    if (flag & 1) snmpmgr_trap_send(up ? SNMPTRAP_LINK_UP : SNMPTRAP_LINK_DOWN, uport, 0);
}

// Only its address is used, as the tag; the value is not read.
int g_dpc_owner;  // the deferred traps' owner tag
constexpr uint32_t SECOND_US = 1000000;

void dot1x_auth_failure_trap(int trap, int a, int b) { snmpmgr_trap_send(trap, a, b); }

}  // namespace

// ---------------------------------------------------------------- tables

snmpmgr_tables_t* snmpmgr_tables() { return &g_tables; }
void snmpmgr_lock() { g_mu.lock(); }
void snmpmgr_unlock() { g_mu.unlock(); }

int snmpmgr_group_get(int i, snmpmgr_group_entry* out) { return get_row(SNMPMGR_KIND_GROUP, i, out); }
int snmpmgr_group_put(int i, const snmpmgr_group_entry& e) { return put_row(SNMPMGR_KIND_GROUP, i, e); }
int snmpmgr_user_get(int i, snmpmgr_user_entry* out) { return get_row(SNMPMGR_KIND_USER, i, out); }
int snmpmgr_user_put(int i, const snmpmgr_user_entry& e) { return put_row(SNMPMGR_KIND_USER, i, e); }
int snmpmgr_community_get(int i, snmpmgr_community_entry* out) { return get_row(SNMPMGR_KIND_COMMUNITY, i, out); }
int snmpmgr_community_put(int i, const snmpmgr_community_entry& e) { return put_row(SNMPMGR_KIND_COMMUNITY, i, e); }
int snmpmgr_trap_get(int i, snmpmgr_trap_entry* out) { return get_row(SNMPMGR_KIND_TRAP, i, out); }
int snmpmgr_trap_put(int i, const snmpmgr_trap_entry& e) { return put_row(SNMPMGR_KIND_TRAP, i, e); }

// False for null, empty and all-blank texts. The cast matters because isspace is undefined for
// negative char values.
bool snmpmgr_community_text_ok(const char* text) {
    for (const char* p = text ? text : ""; *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p))) return true;
    return false;
}

// Answers -1 when a match exists and 0 when there is none, which is also the answer to an unknown
// kind or a null first text. A trap station matches on community and host together, so it needs
// the second text.
int snmpmgr_entry_exists(int kind, const char* a, const char* b) {
    std::lock_guard lk(g_mu);
    if (kind < SNMPMGR_KIND_GROUP || kind > SNMPMGR_KIND_TRAP || a == nullptr) return 0;
    for (uint32_t i = 0; i < count_of(kind); ++i) {
        bool match = false;
        if (kind == SNMPMGR_KIND_GROUP) {
            snmpmgr_group_entry e;
            snmpmgr_group_get(int(i), &e);
            match = std::strcmp(e.name, a) == 0;
        } else if (kind == SNMPMGR_KIND_USER) {
            snmpmgr_user_entry e;
            snmpmgr_user_get(int(i), &e);
            match = std::strcmp(e.name, a) == 0;
        } else if (kind == SNMPMGR_KIND_COMMUNITY) {
            snmpmgr_community_entry e;
            snmpmgr_community_get(int(i), &e);
            match = std::strcmp(e.community, a) == 0;
        } else {
            snmpmgr_trap_entry e;
            snmpmgr_trap_get(int(i), &e);
            match = std::strcmp(e.community, a) == 0 && b && std::strcmp(e.host, b) == 0;
        }
        if (match) return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- groups

int snmpmgr_group_add(const snmpmgr_group_entry& e, int* index) { return add_row(SNMPMGR_KIND_GROUP, e, index); }

// Changes the table only; the agent's access entry is withdrawn by snmpmgr_group_unapply with a
// copy of the record. Returns 0 for a number that does not exist too.
int snmpmgr_group_delete(int n) {
    std::lock_guard lk(g_mu);
    if (delete_row(SNMPMGR_KIND_GROUP, n) != 0) return 0;
    // All groups share the one view named "default", so it can go only when no group is left.
    if (count_of(SNMPMGR_KIND_GROUP) == 0) snmpagent_post([] { snmpglue_views_clear(); });
    return 0;
}

int snmpmgr_group_apply(int i) {
    std::lock_guard lk(g_mu);
    snmpmgr_group_entry g;
    if (!used_row(SNMPMGR_KIND_GROUP, i, &g)) return 0;
    if (*g.name == 0) {
        refused("group", i);
        return 0;
    }
    if (g.model == 1 || g.model == 2) snmpmgr_comgroup_add(i);
    // The words are group, context, model, level, match, then the read, write and notify views.
    // Model 2, level 1, read 1 and write 0 for "ops" give: "ops" "" v2c noauth exact default
    // no_write default. Only "default" is ever created as a view here, so no_read and no_write
    // name views without content.
    std::string line = quoted(vacm_group(g.name).c_str()) + " \"\" " + model_word(g.model) + " " +
                       (g.level == 2 ? "auth" : "noauth") + " exact " + (g.read == 1 ? "default" : "no_read") +
                       " " + (g.write == 1 ? "default" : "no_write") + " default";
    post_line(snmpglue_access_add, line);
    post_line(snmpglue_view_add, "default");
    return 0;
}

// Takes the record rather than an index, so it also works after the row is gone. The name is
// shortened exactly as on the way in, otherwise the agent would not find the entry.
int snmpmgr_group_unapply(const snmpmgr_group_entry& g) {
    std::string name = vacm_group(g.name);
    const int model = int(g.model), level = int(g.level);
    snmpagent_post([name, model, level] { snmpglue_access_delete(name.c_str(), "", model, level); });
    return 0;
}

// The list holds one entry per name: a second group of the same name takes the entry over with its
// own index. When the list is full, a new name is dropped silently.
void snmpmgr_comgroup_add(int group_index) {
    std::lock_guard lk(g_mu);
    snmpmgr_group_entry g;
    if (snmpmgr_group_get(group_index, &g) != 0) return;
    for (comgroup& c : g_comgroups)
        if (std::strcmp(c.name, g.name) == 0) {
            c.group = group_index;
            return;
        }
    if (g_comgroups.size() >= size_t(SNMPMGR_ROWS)) return;
    comgroup c{group_index, {}};
    std::memcpy(c.name, g.name, sizeof c.name);
    g_comgroups.push_back(c);
}

// For use when the group row itself goes: entries behind the erased one have their index lowered
// by one to follow the rows that moved down. This relies on those entries pointing at later rows.
void snmpmgr_comgroup_delete(int i) {
    std::lock_guard lk(g_mu);
    if (i < 0 || size_t(i) >= g_comgroups.size()) return;
    g_comgroups.erase(g_comgroups.begin() + i);
    for (size_t k = size_t(i); k < g_comgroups.size(); ++k) --g_comgroups[k].group;
}

// Drops the entry only; the other entries keep their group indexes because no group row has moved.
void snmpmgr_comgroup_remove_row(int i) {
    std::lock_guard lk(g_mu);
    if (i < 0 || size_t(i) >= g_comgroups.size()) return;
    g_comgroups.erase(g_comgroups.begin() + i);
}

int snmpmgr_comgroup_count() {
    std::lock_guard lk(g_mu);
    return int(g_comgroups.size());
}

// Either output may be null. The name is cut to the given size and terminated; a bad index answers
// -1 and writes nothing.
int snmpmgr_comgroup_get(int i, int* group_index, char* name, size_t size) {
    std::lock_guard lk(g_mu);
    if (i < 0 || size_t(i) >= g_comgroups.size()) return -1;
    if (group_index) *group_index = g_comgroups[size_t(i)].group;
    if (name && size) std::snprintf(name, size, "%.35s", g_comgroups[size_t(i)].name);
    return 0;
}

// ---------------------------------------------------------------- users

int snmpmgr_user_add(const snmpmgr_user_entry& e, int* index) { return add_row(SNMPMGR_KIND_USER, e, index); }
// The agent keeps the user until snmpmgr_user_unapply runs, so take a copy of the record first.
// The result is 0 even when no such record exists.
int snmpmgr_user_delete(int n) {
    delete_row(SNMPMGR_KIND_USER, n);
    return 0;
}

int snmpmgr_user_apply(int i) {
    std::lock_guard lk(g_mu);
    snmpmgr_user_entry u;
    // Zeroed because the look-up leaves it untouched for a group index outside the table; the
    // empty name is then refused below.
    snmpmgr_group_entry g{};
    if (!used_row(SNMPMGR_KIND_USER, i, &u)) return 0;
    snmpmgr_group_get(int(u.group), &g);
    if (*u.name == 0 || *g.name == 0 || (u.auth != 0 && *u.phrase == 0)) {
        refused("user", i);
        return 0;
    }
    // The group line ties the user's name to the group under this model, and the second line
    // creates the user itself. Both are queued in this order.
    post_line(snmpglue_group_add, quoted(vacm_group(g.name).c_str()) + " " + model_word(u.model) + " " + quoted(u.name));
    post_line(snmpglue_user_add, user_line(u));
    return 0;
}

int snmpmgr_user_unapply(const snmpmgr_user_entry& u) {
    std::string name = u.name;
    // The ID is copied for the agent thread and cut to 34 bytes. The bridge removes a user bound
    // either to this ID or to the agent's own.
    std::vector<uint8_t> id(u.engineid, u.engineid + (u.engineid_len > 34 ? 34 : u.engineid_len));
    const int model = int(u.model);
    // Both removals go in one queued function, so nothing else from the queue runs between them.
    snmpagent_post([name, id, model] {
        snmpglue_group_delete(model, name.c_str());
        snmpglue_user_delete(name.c_str(), id.data(), id.size());
    });
    return 0;
}

// ---------------------------------------------------------------- communities

int snmpmgr_community_add(const snmpmgr_community_entry& e, int* index) {
    return add_row(SNMPMGR_KIND_COMMUNITY, e, index);
}
int snmpmgr_community_delete(int n) {
    delete_row(SNMPMGR_KIND_COMMUNITY, n);
    return 0;
}

int snmpmgr_community_apply(int i) {
    std::lock_guard lk(g_mu);
    snmpmgr_community_entry c;
    if (!used_row(SNMPMGR_KIND_COMMUNITY, i, &c)) return 0;
    // The security name: the last user, in table order, of the community's
    // group (none: an empty name).
    std::string secname;
    // The loop does not stop at the first match: if users 1 and 3 belong to the group, user 3
    // gives the name. The name is fixed when the line is queued, so after a change of users the
    // communities must be pushed again.
    for (uint32_t k = 0; k < count_of(SNMPMGR_KIND_USER); ++k) {
        snmpmgr_user_entry u;
        snmpmgr_user_get(int(k), &u);
        if (u.group == c.group) secname = u.name;
    }
    if (*c.community == 0 || !address_ok(c.source)) {
        refused("community", i);
        return 0;
    }
    post_line(snmpglue_community_add, quoted(secname.c_str()) + " " + c.source + " " + quoted(c.community));
    return 0;
}

// Only adds lines. To replace what the agent holds, queue snmpmgr_community_unapply_all first.
int snmpmgr_community_apply_all() {
    std::lock_guard lk(g_mu);
    for (uint32_t i = 0; i < count_of(SNMPMGR_KIND_COMMUNITY); ++i) snmpmgr_community_apply(int(i));
    return 0;
}

// The bridge can only clear the whole list, so removing one community means clearing and pushing
// the rest again.
int snmpmgr_community_unapply_all() {
    snmpagent_post([] { snmpglue_community_clear(); });
    return 0;
}

// ---------------------------------------------------------------- trap stations

int snmpmgr_trap_add(const snmpmgr_trap_entry& e, int* index) { return add_row(SNMPMGR_KIND_TRAP, e, index); }
int snmpmgr_trap_delete(int n) {
    delete_row(SNMPMGR_KIND_TRAP, n);
    return 0;
}

// The row index doubles as the station's slot in the agent, so pushing a row again replaces its
// station. The bridge ignores the call while traps are off.
int snmpmgr_trap_apply(int i) {
    std::lock_guard lk(g_mu);
    snmpmgr_trap_entry t;
    if (!used_row(SNMPMGR_KIND_TRAP, i, &t)) return 0;
    if (!address_ok(t.host)) {
        refused("trap station", i);
        return 0;
    }
    std::string host = t.host, community = t.community;
    const int flags = t.flags, version = t.version;
    snmpagent_post([i, host, community, flags, version] {
        snmpglue_trap_host_add(i, host.c_str(), community.c_str(), flags, version);
    });
    return 0;
}

int snmpmgr_trap_apply_all() {
    std::lock_guard lk(g_mu);
    for (uint32_t i = 0; i < count_of(SNMPMGR_KIND_TRAP); ++i) snmpmgr_trap_apply(int(i));
    return 0;
}

int snmpmgr_trap_unapply_all() {
    snmpagent_post([] { snmpglue_trap_hosts_clear(); });
    return 0;
}

// Switching traps off makes the bridge drop its stations. Switching them on does not bring them
// back: snmpmgr_trap_apply_all has to follow.
int snmpmgr_notify_set(int traps, int authtraps) {
    std::lock_guard lk(g_mu);
    g_tables.traps_on = traps ? 1 : 0;
    g_tables.authtraps_on = authtraps ? 1 : 0;
    snmpagent_post([traps, authtraps] { snmpglue_notify_set(traps, authtraps); });
    return 0;
}

int snmpmgr_notify_get(int* traps, int* authtraps) {
    std::lock_guard lk(g_mu);
    if (traps) *traps = g_tables.traps_on;
    if (authtraps) *authtraps = g_tables.authtraps_on;
    return 0;
}

// ---------------------------------------------------------------- whole agent

int snmpmgr_engineid_apply(const char* hex) {
    std::string text = hex ? hex : "";
    uint8_t id[64];
    // Built here only to reject a text that does not fit and to learn the length; the queued work
    // runs later and cannot answer the caller. On failure nothing is queued.
    const int n = snmpglue_engineid_build(id, sizeof id, text.c_str());
    if (n < 0) return -1;
    // Users are keyed to the engine ID they were pushed under: the users in
    // the agent are pushed again under the new one.
    std::vector<snmpmgr_user_entry> users;
    {
        std::lock_guard lk(g_mu);
        for (uint32_t i = 0; i < count_of(SNMPMGR_KIND_USER); ++i) {
            snmpmgr_user_entry u;
            snmpmgr_user_get(int(i), &u);
            users.push_back(u);
        }
    }
    // One queued function keeps the three steps together. Users are removed first, while the
    // agent's own ID is still the one they are bound to; after the change the look-up would miss
    // them. Their group lines are left alone, since those are keyed by model and name. The tables'
    // copy of the ID is not updated here.
    snmpagent_post([text, users] {
        for (const snmpmgr_user_entry& u : users) snmpglue_user_delete(u.name, u.engineid, u.engineid_len);
        snmpglue_engineid_apply(text.c_str());
        for (const snmpmgr_user_entry& u : users) snmpglue_user_add(user_line(u).c_str());
    });
    return n;
}

void snmpmgr_apply_all() {
    std::lock_guard lk(g_mu);
    for (uint32_t i = 0; i < count_of(SNMPMGR_KIND_GROUP); ++i) snmpmgr_group_apply(int(i));
    for (uint32_t i = 0; i < count_of(SNMPMGR_KIND_USER); ++i) snmpmgr_user_apply(int(i));
    snmpmgr_community_apply_all();
    // Must come before the stations: the bridge drops any station pushed while its trap switch is
    // off.
    snmpmgr_notify_set(g_tables.traps_on, g_tables.authtraps_on);
    if (g_tables.traps_on) snmpmgr_trap_apply_all();
}

// Builds the removals from the rows in the tables, so it has to run before those rows are changed
// or cleared.
void snmpmgr_unapply_all() {
    std::lock_guard lk(g_mu);
    snmpmgr_trap_unapply_all();
    for (uint32_t i = 0; i < count_of(SNMPMGR_KIND_USER); ++i) {
        snmpmgr_user_entry u;
        snmpmgr_user_get(int(i), &u);
        snmpmgr_user_unapply(u);
    }
    snmpmgr_community_unapply_all();
    for (uint32_t i = 0; i < count_of(SNMPMGR_KIND_GROUP); ++i) {
        snmpmgr_group_entry g;
        snmpmgr_group_get(int(i), &g);
        snmpmgr_group_unapply(g);
    }
}

void snmpmgr_agent_reset() {
    std::lock_guard lk(g_mu);
    snmpmgr_unapply_all();
    // The views are not part of snmpmgr_unapply_all, so they are cleared separately.
    snmpagent_post([] { snmpglue_views_clear(); });
}

// Replaces the tables only. The agent keeps what it was given, so snmpmgr_agent_reset must run
// first, while the old rows still exist. The link trap flags of the ports are not touched.
void snmpmgr_defaults_set() {
    std::lock_guard lk(g_mu);
    // Twelve zero digits stand in when the address is absent or cannot be parsed, so the ID is 11
    // bytes long in both cases: 5 from the prefix and 6 from these digits.
    char hex[13] = "000000000000";
    uint8_t mac[6];
    const char* text = nvram_get("et1macaddr");
    if (text && *text && snmpmgr_macaddr_parse(text, mac) == 0) snmpmgr_bytes_to_hex(hex, mac, 6);
    const std::string full = std::string("800007e504") + hex;
    // Saved across the clearing, so the caller decides whether this flag changes.
    const uint8_t keep_default = g_tables.engineid_default;
    g_tables = snmpmgr_tables_t{};
    g_tables.engineid_default = keep_default;
    g_tables.engineid_len = 11;
    for (int i = 0; i < 11; ++i)
        g_tables.engineid[i] = uint8_t(snmpmgr_hex_digit_value(full[2 * i]) << 4 | snmpmgr_hex_digit_value(full[2 * i + 1]));
    // The entries refer to group rows that have just been erased.
    g_comgroups.clear();
    g_tables.snmp_on = 1;
    g_tables.traps_on = 1;
    g_tables.authtraps_on = 1;
}

// Returns 0 for a port out of range as well and leaves the flag as it was, so callers preset it.
int snmpmgr_port_linktrap_get(int uport, int* flag) {
    if (uport < 1 || uport > PORT_BYTES || flag == nullptr) return 0;
    std::lock_guard lk(g_mu);
    *flag = g_linktrap[uport - 1];
    return 0;
}

int snmpmgr_port_linktrap_set(int uport, int flag) {
    if (uport < 1 || uport > PORT_BYTES) return 0;
    std::lock_guard lk(g_mu);
    g_linktrap[uport - 1] = uint8_t(flag);
    return 0;
}

void snmpmgr_port_linktrap_init() {
    std::lock_guard lk(g_mu);
    for (int p = 1; p <= board_info.uport_count && p <= PORT_BYTES; ++p) g_linktrap[p - 1] = 1;
}

// A nonzero no_easy suppresses the start and authentication traps but has no effect on link traps.
// The port is passed on for link traps alone, and an unknown trap is ignored with 0.
int snmpmgr_trap_send(int trap, int uport, int no_easy) {
    switch (trap) {
        case SNMPTRAP_COLD_START:
        case SNMPTRAP_WARM_START:
        case SNMPTRAP_AUTH_FAILURE: return no_easy ? 0 : snmpagent_trap_send(trap, 0);
        case SNMPTRAP_LINK_DOWN:
        case SNMPTRAP_LINK_UP: return snmpagent_trap_send(trap, uport);
        default: return 0;
    }
}

int snmpmgr_auth_failure_trap_send(uint32_t source) { return snmpagent_auth_failure_trap_send(source); }

// A port out of range answers 0, the same as a port whose link has not changed yet.
uint32_t snmpmgr_port_lastchange_get(int uport) {
    return uport >= 1 && uport <= PORT_BYTES ? g_lastchange[uport].load() : 0;
}

void snmpmgr_linkscan_cb(int lport, bcm_port_info_t* info) {
    int uport = 0;
    // A port without a user port number is ignored; the upper bound protects the index into the
    // change times.
    if (info == nullptr || ulpm_to_uport(lport, &uport) != 0 || uport < 1 || uport > PORT_BYTES) return;
    g_lastchange[uport] = snmpagent_uptime();
    void* port = reinterpret_cast<void*>(intptr_t(uport));
    // Read once, so that the choice of timers below rests on a single value.
    const bool pending = g_boot_trap_pending.load();
    if (info->link_status) {
        if (pending) {
            // The start trap is due at 6 seconds and this port's link trap at 7, so a manager sees
            // the start first. Once the start trap is out, link traps wait just 1 second.
            sal_dpc_time(6 * SECOND_US, boot_trap_deferred, &g_dpc_owner, nullptr, nullptr, nullptr, nullptr);
            sal_dpc_time(7 * SECOND_US, link_trap_deferred, &g_dpc_owner, port, reinterpret_cast<void*>(1), nullptr,
                         nullptr);
        } else {
            sal_dpc_time(SECOND_US, link_trap_deferred, &g_dpc_owner, port, reinterpret_cast<void*>(1), nullptr,
                         nullptr);
        }
    } else {
        // A link going down does not schedule the start trap, but while that is pending it waits
        // the same 7 seconds.
        sal_dpc_time(pending ? 7 * SECOND_US : SECOND_US, link_trap_deferred, &g_dpc_owner, port, nullptr, nullptr,
                     nullptr);
    }
}

// The callbacks are registered last, so a link event or authentication failure finds the tables
// and port flags already set. Nothing is pushed to the agent here beyond the removals.
void snmpmgr_init() {
    snmpmgr_agent_reset();
    snmpmgr_defaults_set();
    snmpmgr_port_linktrap_init();
    bcmx_linkscan_register(snmpmgr_linkscan_cb);
    dot1x_trap_sender_set(dot1x_auth_failure_trap);
}

// ---------------------------------------------------------------- text helpers

char snmpmgr_hex_digit_char(int v) { return "0123456789abcdef"[v & 0xf]; }

// A character that is no hex digit gives 0, just like '0'; callers that must tell them apart check
// with is_hex or snmpmgr_hex_string_check.
int snmpmgr_hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

namespace {
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
}  // namespace

// The text needs 2 * n + 1 bytes; a count of 0 or less gives an empty text. The low digit can be
// passed as the whole byte because the digit function masks it.
void snmpmgr_bytes_to_hex(char* text, const uint8_t* bytes, int n) {
    if (text == nullptr) return;
    for (int i = 0; i < n; ++i) {
        text[2 * i] = snmpmgr_hex_digit_char(bytes[i] >> 4);
        text[2 * i + 1] = snmpmgr_hex_digit_char(bytes[i]);
    }
    text[n > 0 ? 2 * n : 0] = '\0';
}

int snmpmgr_hex_string_check(const char* text) {
    if (text == nullptr || *text == '\0') return -1;
    for (const char* p = text; *p; ++p)
        if (!is_hex(*p)) return -1;
    return 0;
}

int snmpmgr_hex_to_macaddr(const char* text, uint8_t mac[6]) {
    if (text == nullptr || mac == nullptr) return -1;
    // Looking at 13 characters is enough to tell an overlong text from one of up to 12 digits.
    const size_t n = strnlen(text, 13);
    if (n == 0 || n >= 13 || snmpmgr_hex_string_check(text) != 0) return -1;
    std::memset(mac, 0, 6);
    int octet = 5;
    // Pairs are taken from the end, so a short text is aligned right: "1a2b3" gives b3, then a2,
    // then 01, and the address 00:00:00:01:a2:b3.
    for (size_t end = n; end > 0 && octet >= 0; --octet) {
        const size_t start = end >= 2 ? end - 2 : 0;
        int v = 0;
        for (size_t k = start; k < end; ++k) v = v * 16 + snmpmgr_hex_digit_value(text[k]);
        mac[octet] = uint8_t(v);
        end = start;
    }
    return 0;
}

int snmpmgr_macaddr_parse(const char* text, uint8_t mac[6]) {
    if (text == nullptr || mac == nullptr) return -1;
    // Without a separator the text must start with 0x; plain digits are refused.
    if (std::strpbrk(text, "-:") == nullptr) {
        if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return snmpmgr_hex_to_macaddr(text + 2, mac);
        return -1;
    }
    // Collected aside so that a text that fails halfway leaves the caller's address unchanged.
    uint8_t out[6];
    const char* p = text;
    for (int g = 0; g < 6; ++g) {
        // Each group takes one or two digits: "0:1a:2b:3:4:5" gives 00 1a 2b 03 04 05. A third
        // digit fails the separator check, or the end check in the last group. The two separators
        // may be mixed.
        int digits = 0, v = 0;
        while (digits < 2 && is_hex(*p)) v = v * 16 + snmpmgr_hex_digit_value(*p++), ++digits;
        if (digits == 0) return -1;
        out[g] = uint8_t(v);
        if (g < 5) {
            if (*p != '-' && *p != ':') return -1;
            ++p;
        }
    }
    if (*p != '\0') return -1;
    std::memcpy(mac, out, 6);
    return 0;
}

// ---------------------------------------------------------------- group members

void snmpmgr_group_members_delete(int n) {
    // Meant to run before the group's own row is deleted: it removes the members and renumbers the
    // references as if the row were already gone, but leaves the row itself to the caller.
    std::lock_guard lk(g_mu);
    // Users and communities store the group's zero-based index, while the argument is its record
    // number.
    const uint32_t gi = uint32_t(n - 1);
    auto first_of = [gi](int kind) -> int {
        for (uint32_t k = 0; k < count_of(kind); ++k) {
            uint32_t group = 0;
            if (kind == SNMPMGR_KIND_USER) {
                snmpmgr_user_entry u;
                snmpmgr_user_get(int(k), &u);
                group = u.group;
            } else {
                snmpmgr_community_entry c;
                snmpmgr_community_get(int(k), &c);
                group = c.group;
            }
            if (group == gi) return int(k);
        }
        return -1;
    };
    // The search starts afresh each time because a deletion moves later rows down. The bound
    // allows every row plus the final search that finds nothing.
    for (int pass = 0; pass <= SNMPMGR_ROWS; ++pass) {
        const int k = first_of(SNMPMGR_KIND_USER);
        if (k < 0) break;
        snmpmgr_user_entry u;
        snmpmgr_user_get(k, &u);
        // The copy is withdrawn from the agent before the row disappears.
        snmpmgr_user_unapply(u);
        snmpmgr_user_delete(k + 1);
    }
    for (uint32_t k = 0; k < count_of(SNMPMGR_KIND_USER); ++k) {
        snmpmgr_user_entry u;
        snmpmgr_user_get(int(k), &u);
        // Deleting group 2 (index 1) turns a stored index 2 into 1, which is where that group will
        // be once its row has moved.
        if (u.group > gi) {
            --u.group;
            snmpmgr_user_put(int(k), u);
        }
    }
    snmpmgr_community_unapply_all();
    for (int pass = 0; pass <= SNMPMGR_ROWS; ++pass) {
        const int k = first_of(SNMPMGR_KIND_COMMUNITY);
        if (k < 0) break;
        snmpmgr_community_delete(k + 1);
    }
    for (uint32_t k = 0; k < count_of(SNMPMGR_KIND_COMMUNITY); ++k) {
        snmpmgr_community_entry c;
        snmpmgr_community_get(int(k), &c);
        if (c.group > gi) {
            --c.group;
            snmpmgr_community_put(int(k), c);
        }
    }
    // Runs after both renumberings, because each line looks up its user by matching group indexes.
    // It refills the list cleared above with the communities that remain.
    snmpmgr_community_apply_all();
}

// Returns the number of bytes copied, which is cut to the buffer's size without an error.
int snmpmgr_engineid_get(uint8_t* out, int size) {
    std::lock_guard lk(g_mu);
    int n = int(g_tables.engineid_len);
    if (n > SNMPMGR_ENGINEID_MAX) n = SNMPMGR_ENGINEID_MAX;
    if (n > size) n = size;
    if (n > 0) std::memcpy(out, g_tables.engineid, size_t(n));
    return n;
}

// Updates the tables only; the agent changes through snmpmgr_engineid_apply. The count is in bytes
// and includes the 5 of the prefix, so a text of 12 digits needs a count of 11.
void snmpmgr_engineid_store(const char* hex, int count) {
    const std::string full = std::string("800007e504") + (hex ? hex : "");
    std::lock_guard lk(g_mu);
    if (count < 0) count = 0;
    if (count > SNMPMGR_ENGINEID_MAX) count = SNMPMGR_ENGINEID_MAX;
    // Limits the count to whole digit pairs: "abc" makes 13 digits with the prefix, so at most 6
    // bytes are stored and the last digit is left out.
    if (size_t(count) * 2 > full.size()) count = int(full.size() / 2);
    std::memset(g_tables.engineid, 0, sizeof g_tables.engineid);
    for (int i = 0; i < count; ++i)
        g_tables.engineid[i] =
            uint8_t(snmpmgr_hex_digit_value(full[2 * size_t(i)]) << 4 | snmpmgr_hex_digit_value(full[2 * size_t(i) + 1]));
    g_tables.engineid_len = uint32_t(count);
}
