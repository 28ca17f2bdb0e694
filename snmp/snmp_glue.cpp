// The configuration bridge: the settings manager's lines reach the agent
// library's own line parsers (as if read from a configuration file the
// switch does not have) and its remove functions. Agent thread only.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "snmp/snmp_internal.h"
#include "snmp/snmp_lib.h"

extern "C" void netsnmp_udp_com2SecList_free(void);

namespace {

int g_traps_on = 1;
int g_authtraps_on = 1;
// The last word each slot setter was given: 1 "enable", 2 "disable".
int g_boot_word = 1;
int g_link_word = 1;

// One configuration line through the library's parser of `token`. A line
// the parser refuses is reported by the library (standard error) and has
// no effect.
void push_line(const char* token, const std::string& rest) {
    std::string line = std::string(token) + " " + rest;
    netsnmp_config(line.data());
}

// 1 + the place of `word` in `words`, 0 when it is none of them.
int word_index(const char* word, std::initializer_list<const char*> words) {
    int i = 1;
    for (const char* w : words) {
        if (std::strcmp(word, w) == 0) return i;
        ++i;
    }
    return 0;
}

int model_arg(int model) { return model >= 1 && model <= 3 ? model : 0; }

void copy_field(char* dst, size_t size, const char* src) {
    const size_t n = src ? strnlen(src, size - 1) : 0;
    std::memcpy(dst, src ? src : "", n);
    std::memset(dst + n, 0, size - n);
}

int slot_config(snmptrap_slot* slots, int* word_state, const char* word, int i, const char* community) {
    if (i < 0 || i >= SNMPTRAP_SLOTS) return 0;
    int w = 0;
    if (word && (std::strcmp(word, "enable") == 0 || std::strcmp(word, "1") == 0)) w = 1;
    if (word && (std::strcmp(word, "disable") == 0 || std::strcmp(word, "2") == 0)) w = 2;
    if (w == 0) {
        std::fprintf(stderr, "authtrapenable must be 1 or 2\n");
        w = *word_state;
    }
    *word_state = w;
    if (w == 1)
        copy_field(slots[i].community, sizeof slots[i].community, community);
    else
        std::memset(slots[i].community, 0, sizeof slots[i].community);
    return 0;
}

}  // namespace

void snmpglue_engineid_startup() {
    uint8_t id[16];
    const int n = snmpglue_engineid_build(id, sizeof id, nullptr);
    if (n > 0) set_exact_engineID(id, size_t(n));
}

// The library's own "access" parser splits its line at blanks only, while
// group names may hold any character: the line's words are read as the
// library's other parsers read theirs (a word, or a quoted text in which a
// backslash escapes the next character) and the entry is made here, as
// that parser makes it.
int snmpglue_access_add(const char* line) {
    std::string buf = line ? line : "";
    char w[8][VACMSTRINGLEN + 1] = {};
    char* p = buf.data();
    for (auto& word : w) p = p && *p ? copy_nword(p, word, sizeof word) : nullptr;
    const char* name = w[0];
    const int model = word_index(w[2], {"v1", "v2c", "usm"});
    const int level = word_index(w[3], {"noauth", "auth", "priv"});
    const int match = word_index(w[4], {"exact", "prefix"});
    if (*name == 0 || model == 0 || level == 0 || match == 0 || *w[7] == 0) {
        std::fprintf(stderr, "access: a group name, security model, level, match and three views are needed\n");
        return 0;
    }
    vacm_accessEntry* ap = vacm_getAccessEntry(name, w[1], model, level);
    if (ap == nullptr) ap = vacm_createAccessEntry(name, w[1], model, level);
    if (ap == nullptr) {
        std::fprintf(stderr, "access: the group name or context is too long\n");
        return 0;
    }
    ap->contextMatch = match;
    for (int v : {VACM_VIEW_READ, VACM_VIEW_WRITE, VACM_VIEW_NOTIFY})
        std::snprintf(ap->views[v], sizeof ap->views[v], "%s", w[5 + v]);
    ap->storageType = SNMP_STORAGE_PERMANENT;
    ap->status = SNMP_ROW_ACTIVE;
    std::free(ap->reserved);
    ap->reserved = nullptr;
    return 0;
}

int snmpglue_access_delete(const char* group, const char* context, int model, int level) {
    vacm_destroyAccessEntry(group, context, model_arg(model), level == 2 || level == 3 ? level : 1);
    return 0;
}

int snmpglue_view_add(const char* name) {
    push_line("view", std::string(name) + " " + "included " + ".1");
    return 0;
}

int snmpglue_views_clear() {
    vacm_destroyAllViewEntries();
    return 0;
}

int snmpglue_group_add(const char* line) {
    push_line("group", line);
    return 0;
}

int snmpglue_group_delete(int model, const char* name) {
    vacm_destroyGroupEntry(model_arg(model), name);
    return 0;
}

int snmpglue_user_add(const char* line) {
    push_line("createUser", line);
    return 0;
}

int snmpglue_user_delete(const char* name, const uint8_t* engineid, size_t len) {
    // A user is bound to the engine ID it was pushed under: the record's, or
    // the agent's own. The library's own look-up answers its nameless
    // template user for an empty name, which is never ours to remove.
    if (name == nullptr || *name == 0) return 0;
    u_char local[64];
    const size_t local_len = snmpv3_get_engineID(local, sizeof local);
    for (usmUser* u = usm_get_userList(); u; u = u->next) {
        if (u->name == nullptr || std::strcmp(u->name, name) != 0) continue;
        const bool record = len && u->engineIDLen == len && std::memcmp(u->engineID, engineid, len) == 0;
        const bool own = u->engineIDLen == local_len && std::memcmp(u->engineID, local, local_len) == 0;
        if (!record && !own) continue;
        usm_remove_user(u);
        usm_free_user(u);
        break;
    }
    return 0;
}

int snmpglue_community_add(const char* line) {
    push_line("com2sec", line);
    return 0;
}

int snmpglue_community_clear() {
    netsnmp_udp_com2SecList_free();
    return 0;
}

int snmpglue_notify_set(int traps, int authtraps) {
    if (!traps) snmpglue_trap_hosts_clear();
    push_line("authtrapenable", authtraps ? "1" : "2");
    snmptrap_authtrap_setting_set(authtraps ? 1 : 2);
    g_traps_on = traps ? 1 : 0;
    g_authtraps_on = authtraps ? 1 : 0;
    return 0;
}

int snmpglue_notify_get(int* traps, int* authtraps) {
    if (traps) *traps = g_traps_on;
    if (authtraps) *authtraps = g_authtraps_on;
    return 0;
}

int snmpglue_trap_host_add(int i, const char* host, const char* community, int flags, int version) {
    if (!g_traps_on) return 0;
    push_line("authtrapenable", g_authtraps_on ? "1" : "2");
    snmptrap_authtrap_setting_set(g_authtraps_on ? 1 : 2);
    const bool boot = flags & 1, link = flags & 2;
    snmpglue_boot_trap_config(boot ? "enable" : "disable", i, community);
    snmpglue_boot_trap_host_set(i, boot ? host : nullptr);
    snmpglue_link_trap_config(link ? "enable" : "disable", i, community);
    snmpglue_link_trap_host_set(i, link ? host : nullptr);
    if (version != 1 && version != 2) return 0;
    snmptrap_station s{};
    copy_field(s.host, sizeof s.host, host);
    copy_field(s.community, sizeof s.community, community);
    s.version = version;
    s.slot = i;
    snmptrap_station_add(s);
    return 0;
}

int snmpglue_trap_hosts_clear() {
    snmptrap_stations_clear();
    return 0;
}

int snmpglue_boot_trap_host_set(int i, const char* host) {
    if (i < 0 || i >= SNMPTRAP_SLOTS) return 0;
    copy_field(snmptrap_boot_slots()[i].host, sizeof snmptrap_boot_slots()[i].host, host);
    return 0;
}

int snmpglue_link_trap_host_set(int i, const char* host) {
    if (i < 0 || i >= SNMPTRAP_SLOTS) return 0;
    copy_field(snmptrap_link_slots()[i].host, sizeof snmptrap_link_slots()[i].host, host);
    return 0;
}

int snmpglue_boot_trap_config(const char* word, int i, const char* community) {
    return slot_config(snmptrap_boot_slots(), &g_boot_word, word, i, community);
}

int snmpglue_link_trap_config(const char* word, int i, const char* community) {
    return slot_config(snmptrap_link_slots(), &g_link_word, word, i, community);
}

int snmpglue_engineid_apply(const char* hex) {
    uint8_t id[64];
    const int n = snmpglue_engineid_build(id, sizeof id, hex);
    if (n < 0) return -1;
    set_exact_engineID(id, size_t(n));
    // The post-configuration event: the library takes the new ID and starts
    // its boot count again at 1.
    snmpagent_log_quiet(true);
    snmp_call_callbacks(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_POST_READ_CONFIG, nullptr);
    snmpagent_log_quiet(false);
    return n;
}
