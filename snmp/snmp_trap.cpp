// The switch's trap sender: one station list and one per-station filter for
// every notification the agent sends (the switch's generic traps, the RMON
// alarm traps and the library's own authenticationFailure), and the engine
// ID builder. Sending runs on the agent thread; other threads queue.
#include <arpa/inet.h>

#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "netservices/net_util.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "protocols/lldp/lldp_sysgroup.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_internal.h"
#include "snmp/snmp_lib.h"

namespace {

const oid kSysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
const oid kTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
const oid kTrapEnterprise[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};
const oid kGenericTraps[] = {1, 3, 6, 1, 6, 3, 1, 1, 5};  // .(trap + 1)
const oid kIfIndex[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1};
const uint32_t kRmonEnterprise[] = {1, 3, 6, 1, 2, 1, 16};
constexpr int MAX_RMON_BINDINGS = 8;
constexpr int UDP_TRAP_PORT = 162;  // no offset: stations are real managers

struct station {
    snmptrap_station cfg;
    netsnmp_session* session;
};
// Agent thread only; never destroyed (the agent thread outlives exit's
// destructors).
std::vector<station>& g_stations = *new std::vector<station>;
snmptrap_slot g_boot_slots[SNMPTRAP_SLOTS];
snmptrap_slot g_link_slots[SNMPTRAP_SLOTS];
int g_authtrap_setting = 1;
std::atomic<uint32_t> g_sent{0};

enum class kind { generic, rmon };
struct trap_request {
    kind k;
    int number;  // generic trap or RMON specific number
    int uport;
    std::string community;  // RMON: the event's community
    std::vector<snmpagent_varbind> vbs;
};

// The first usable address of the management interfaces, as the v1 agent
// address (0.0.0.0 while none has one).
in_addr_t agent_address() {
    for (const char* ifname : {"eth1", "eth0"}) {
        net_if_info info{};
        if (net_util_if_info_get(ifname, &info, 0) != 0 || info.state < 2) continue;
        in_addr a{};
        if (inet_pton(AF_INET, info.ipaddr, &a) == 1 && (ntohl(a.s_addr) >> 24) != 127) return a.s_addr;
    }
    return 0;
}

void add_binding(netsnmp_pdu* pdu, const snmpagent_varbind& vb) {
    oid name[SNMPAGENT_OID_MAX];
    const int n = vb.name_len < 0 ? 0 : vb.name_len > SNMPAGENT_OID_MAX ? SNMPAGENT_OID_MAX : vb.name_len;
    for (int i = 0; i < n; ++i) name[i] = vb.name[i];
    switch (vb.type) {
        case ASN_OCTET_STR:
        case ASN_IPADDRESS: {
            const int len = vb.octets_len < 0 ? 0 : vb.octets_len > SNMPAGENT_VB_OCTETS ? SNMPAGENT_VB_OCTETS
                                                                                            : vb.octets_len;
            snmp_pdu_add_variable(pdu, name, n, vb.type, vb.octets, len);
            break;
        }
        case ASN_OBJECT_ID: {
            oid value[SNMPAGENT_OID_MAX];
            const int len = vb.oid_len < 0 ? 0 : vb.oid_len > SNMPAGENT_OID_MAX ? SNMPAGENT_OID_MAX : vb.oid_len;
            for (int i = 0; i < len; ++i) value[i] = vb.oid_value[i];
            snmp_pdu_add_variable(pdu, name, n, ASN_OBJECT_ID, value, len * sizeof(oid));
            break;
        }
        case ASN_INTEGER: {
            long v = long(int32_t(vb.integer));
            snmp_pdu_add_variable(pdu, name, n, ASN_INTEGER, &v, sizeof v);
            break;
        }
        default: {  // the unsigned 32-bit types
            u_long v = u_long(uint32_t(vb.integer));
            snmp_pdu_add_variable(pdu, name, n, vb.type, &v, sizeof v);
            break;
        }
    }
}

bool slot_matches(const snmptrap_slot* slots, const snmptrap_station& s) {
    if (s.community[0] == '\0') return false;  // a station without community matches no slot
    for (int i = 0; i < SNMPTRAP_SLOTS; ++i)
        if (std::strncmp(slots[i].host, s.host, sizeof slots[i].host) == 0 &&
            std::strncmp(slots[i].community, s.community, sizeof slots[i].community) == 0)
            return true;
    return false;
}

// Whether the station's filter lets the trap through.
bool station_wants(const trap_request& t, const station& st) {
    if (t.k == kind::rmon) {
        // An empty event community reaches every station; otherwise the
        // communities must be equal, not merely share a prefix.
        return t.community.empty() || t.community == std::string(st.cfg.community, strnlen(st.cfg.community, 50));
    }
    switch (t.number) {
        case SNMPTRAP_COLD_START:
        case SNMPTRAP_WARM_START: return slot_matches(g_boot_slots, st.cfg);
        case SNMPTRAP_LINK_DOWN:
        case SNMPTRAP_LINK_UP: return slot_matches(g_link_slots, st.cfg);
        default: return true;
    }
}

void send_to_station(station& st, netsnmp_pdu* v1, netsnmp_pdu* v2) {
    netsnmp_pdu* copy = snmp_clone_pdu(st.cfg.version == 1 ? v1 : v2);
    if (copy == nullptr) return;
    copy->version = st.cfg.version == 1 ? SNMP_VERSION_1 : SNMP_VERSION_2c;
    const size_t clen = strnlen(st.cfg.community, sizeof st.cfg.community);
    SNMP_FREE(copy->community);
    copy->community = static_cast<u_char*>(netsnmp_memdup(st.cfg.community, clen + 1));
    copy->community_len = clen;
    if (snmp_send(st.session, copy) == 0) {
        snmp_free_pdu(copy);
        log_printf(LOG_LEVEL_ERROR, LOG_SNMP, "snmpd: send_trap: %s\n", snmp_api_errstring(st.session->s_snmp_errno));
        return;
    }
    snmp_increment_statistic(STAT_SNMPOUTTRAPS);
    snmp_increment_statistic(STAT_SNMPOUTPKTS);
    g_sent.fetch_add(1);
}

// Builds the trap's SNMPv1 and SNMPv2 forms once and hands a copy to every
// station whose filter lets it through.
void deliver(const trap_request& t) {
    if (t.k == kind::generic && t.number == SNMPTRAP_AUTH_FAILURE && g_authtrap_setting == 2) return;
    if (g_stations.empty()) return;

    std::vector<snmpagent_varbind> vbs = t.vbs;
    if (t.k == kind::generic && (t.number == SNMPTRAP_LINK_DOWN || t.number == SNMPTRAP_LINK_UP)) {
        snmpagent_varbind vb{};
        for (size_t i = 0; i < OID_LENGTH(kIfIndex); ++i) vb.name[i] = uint32_t(kIfIndex[i]);
        vb.name[OID_LENGTH(kIfIndex)] = uint32_t(t.uport);
        vb.name_len = int(OID_LENGTH(kIfIndex)) + 1;
        vb.type = ASN_INTEGER;
        vb.integer = t.uport;
        vbs.push_back(vb);
    }

    // Enterprise: the product's OID for the generic traps, RMON's arc for
    // its alarms.
    oid enterprise[SNMPAGENT_OID_MAX];
    size_t elen = 0;
    if (t.k == kind::rmon) {
        for (uint32_t s : kRmonEnterprise) enterprise[elen++] = s;
    } else {
        int n = 0;
        const uint32_t* sys = snmp_sysobjectid_get(&n);
        for (int i = 0; i < n && i < SNMPAGENT_OID_MAX; ++i) enterprise[elen++] = sys[i];
    }
    const u_long now = snmpagent_uptime();

    netsnmp_pdu* v2 = snmp_pdu_create(SNMP_MSG_TRAP2);
    snmp_pdu_add_variable(v2, kSysUpTime, OID_LENGTH(kSysUpTime), ASN_TIMETICKS, &now, sizeof now);
    oid trap_oid[SNMPAGENT_OID_MAX + 2];
    size_t tlen = 0;
    if (t.k == kind::rmon) {
        for (size_t i = 0; i < elen; ++i) trap_oid[tlen++] = enterprise[i];
        trap_oid[tlen++] = 0;
        trap_oid[tlen++] = oid(t.number);
    } else {
        for (oid s : kGenericTraps) trap_oid[tlen++] = s;
        trap_oid[tlen++] = oid(t.number + 1);
    }
    snmp_pdu_add_variable(v2, kTrapOid, OID_LENGTH(kTrapOid), ASN_OBJECT_ID, trap_oid, tlen * sizeof(oid));
    for (const snmpagent_varbind& vb : vbs) add_binding(v2, vb);
    snmp_pdu_add_variable(v2, kTrapEnterprise, OID_LENGTH(kTrapEnterprise), ASN_OBJECT_ID, enterprise,
                          elen * sizeof(oid));

    netsnmp_pdu* v1 = snmp_pdu_create(SNMP_MSG_TRAP);
    v1->enterprise = static_cast<oid*>(netsnmp_memdup(enterprise, elen * sizeof(oid)));
    v1->enterprise_length = elen;
    v1->trap_type = t.k == kind::rmon ? SNMP_TRAP_ENTERPRISESPECIFIC : t.number;
    v1->specific_type = t.k == kind::rmon ? t.number : 0;
    v1->time = now;
    const in_addr_t addr = agent_address();
    std::memcpy(v1->agent_addr, &addr, 4);
    for (const snmpagent_varbind& vb : vbs) add_binding(v1, vb);

    for (station& st : g_stations)
        if (station_wants(t, st)) send_to_station(st, v1, v2);
    snmp_free_pdu(v1);
    snmp_free_pdu(v2);
}

// The authenticationFailure trap is bounded here, for every path that
// sends it (the web's refused logins, the library's bad communities, the
// 802.1X engine): per source address a burst of AUTH_TRAP_BURST, then one
// a second, and in all AUTH_TRAPS_PER_S a second (after a burst of twice
// that), so that no peer, with one address or many, can make the switch
// flood its trap stations. What is withheld is counted, and the count
// logged at most once a second. A source the sender does not learn is the
// address 0. Any thread.
constexpr uint64_t SECOND_US = 1000000;
constexpr uint64_t AUTH_TRAP_BURST = 3;
constexpr uint64_t AUTH_TRAPS_PER_S = 4;
// Credit in microseconds of the refill: a trap costs a second of a
// source's, a quarter second of the bound in all.
struct auth_trap_source {
    uint32_t address;
    uint64_t credit_us;
    uint64_t last_us;  // 0: a free entry
};
struct auth_trap_gate {
    std::mutex mu;
    auth_trap_source sources[16];
    uint64_t all_credit_us = 2 * SECOND_US;
    uint64_t all_last_us = 0;
    uint32_t withheld = 0;
    uint64_t reported_us = 0;
};
auth_trap_gate& auth_gate() {
    static auth_trap_gate* g = new auth_trap_gate;  // never destroyed: any thread may send late
    return *g;
}

// The credit refilled from `last` to `now`, at most `cap`.
uint64_t refilled(uint64_t credit, uint64_t last, uint64_t now, uint64_t cap) {
    return std::min(cap, credit + (now - last));
}

bool auth_trap_admitted(uint32_t address) {
    auth_trap_gate& g = auth_gate();
    const uint64_t now = plat_time_us() + 1;  // never 0
    std::lock_guard lk(g.mu);
    g.all_credit_us = refilled(g.all_credit_us, g.all_last_us, now, 2 * SECOND_US);
    g.all_last_us = now;
    auth_trap_source* entry = nullptr;
    auth_trap_source* oldest = &g.sources[0];
    for (auth_trap_source& s : g.sources) {
        if (s.last_us != 0 && s.address == address) entry = &s;
        if (s.last_us < oldest->last_us) oldest = &s;
    }
    // An address new to the table takes the entry used longest ago, with a
    // full burst: the bound in all holds whatever the table forgets.
    if (!entry) *(entry = oldest) = {address, AUTH_TRAP_BURST * SECOND_US, now};
    entry->credit_us = refilled(entry->credit_us, entry->last_us, now, AUTH_TRAP_BURST * SECOND_US);
    entry->last_us = now;
    const uint64_t all_cost = SECOND_US / AUTH_TRAPS_PER_S;
    if (entry->credit_us >= SECOND_US && g.all_credit_us >= all_cost) {
        entry->credit_us -= SECOND_US;
        g.all_credit_us -= all_cost;
        return true;
    }
    ++g.withheld;
    if (now - g.reported_us >= SECOND_US) {
        log_printf(LOG_LEVEL_WARNING, LOG_SNMP,
                   "%u authenticationFailure traps withheld: at most one a second per address, %u in all",
                   g.withheld, unsigned(AUTH_TRAPS_PER_S));
        g.withheld = 0;
        g.reported_us = now;
    }
    return false;
}

// The source of the request the agent checks now (agent thread only): the
// library's authenticationFailure follows the access check of the request
// it refuses, which records it; 0 when unknown.
uint32_t g_checked_source = 0;

int access_check_seen(int, int, void* server, void*) {
    const auto* view = static_cast<const view_parameters*>(server);
    g_checked_source = 0;
    if (view == nullptr || view->pdu == nullptr || view->pdu->transport_data == nullptr ||
        view->pdu->transport_data_length < int(sizeof(sockaddr_in)))
        return SNMPERR_SUCCESS;
    // A UDP request's transport data starts with the sender's address.
    sockaddr_in from{};
    std::memcpy(&from, view->pdu->transport_data, sizeof from);
    if (from.sin_family == AF_INET) g_checked_source = from.sin_addr.s_addr;
    return SNMPERR_SUCCESS;
}

void queue(trap_request t) {
    snmpagent_post([t = std::move(t)] { deliver(t); });
}

// The library's notifications reach the stations through deliver(): its
// authenticationFailure after a bad community or user. Its own sink list
// stays empty, so it sends nothing itself.
int library_notification(int, int, void* server, void*) {
    auto* pdu = static_cast<netsnmp_pdu*>(server);
    if (pdu == nullptr) return 0;
    for (netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable) {
        if (snmp_oid_compare(v->name, v->name_length, kTrapOid, OID_LENGTH(kTrapOid)) != 0) continue;
        const size_t n = v->val_len / sizeof(oid);
        if (v->type == ASN_OBJECT_ID && n == OID_LENGTH(kGenericTraps) + 1 &&
            snmp_oid_compare(v->val.objid, n - 1, kGenericTraps, OID_LENGTH(kGenericTraps)) == 0 &&
            v->val.objid[n - 1] == SNMPTRAP_AUTH_FAILURE + 1) {
            const uint32_t source = g_checked_source;
            g_checked_source = 0;
            if (auth_trap_admitted(source)) deliver(trap_request{kind::generic, SNMPTRAP_AUTH_FAILURE, 0, {}, {}});
        }
        break;
    }
    return 0;
}

}  // namespace

void snmptrap_library_hook() {
    snmp_register_callback(SNMP_CALLBACK_APPLICATION, SNMPD_CALLBACK_SEND_TRAP2, library_notification, nullptr);
    snmp_register_callback(SNMP_CALLBACK_APPLICATION, SNMPD_CALLBACK_ACM_CHECK_INITIAL, access_check_seen, nullptr);
}

int snmpagent_trap_send(int trap, int uport) {
    if (trap < SNMPTRAP_COLD_START || trap > SNMPTRAP_AUTH_FAILURE) return -1;
    if (trap == SNMPTRAP_AUTH_FAILURE) return snmpagent_auth_failure_trap_send(0);
    queue(trap_request{kind::generic, trap, uport, {}, {}});
    return 0;
}

int snmpagent_auth_failure_trap_send(uint32_t source) {
    if (!auth_trap_admitted(source)) return 0;
    queue(trap_request{kind::generic, SNMPTRAP_AUTH_FAILURE, 0, {}, {}});
    return 0;
}

int snmpagent_rmon_trap_send(int specific, const char* community, const snmpagent_varbind* vbs, int count) {
    if (specific != SNMPTRAP_RMON_RISING && specific != SNMPTRAP_RMON_FALLING) return -1;
    if (count < 0 || count > MAX_RMON_BINDINGS || (count > 0 && vbs == nullptr)) return -1;
    trap_request t{kind::rmon, specific, 0, community ? std::string(community, strnlen(community, 127)) : "", {}};
    t.vbs.assign(vbs, vbs + count);
    queue(std::move(t));
    return 0;
}

uint32_t snmpagent_traps_sent() { return g_sent.load(); }

int snmptrap_station_add(const snmptrap_station& s) {
    char peer[40];
    std::snprintf(peer, sizeof peer, "udp:%.15s:%d", s.host, UDP_TRAP_PORT);
    netsnmp_session cfg;
    snmp_sess_init(&cfg);
    cfg.peername = peer;
    cfg.version = s.version == 1 ? SNMP_VERSION_1 : SNMP_VERSION_2c;
    cfg.callback = nullptr;
    netsnmp_session* ss = snmp_open(&cfg);
    plat_fds_close_on_exec();  // the session's socket has no close-on-exec
    if (ss == nullptr) {
        log_printf(LOG_LEVEL_ERROR, LOG_SNMP, "cannot create %s: %s\n", s.version == 1 ? "trapsink" : "trap2sink",
                   snmp_api_errstring(cfg.s_snmp_errno));
        return -1;
    }
    for (station& st : g_stations)
        if (st.cfg.slot == s.slot) {
            snmp_close(st.session);
            st = station{s, ss};
            return 0;
        }
    g_stations.push_back(station{s, ss});
    return 0;
}

void snmptrap_stations_clear() {
    for (station& st : g_stations) snmp_close(st.session);
    g_stations.clear();
}

int snmptrap_station_count() { return int(g_stations.size()); }
snmptrap_slot* snmptrap_boot_slots() { return g_boot_slots; }
snmptrap_slot* snmptrap_link_slots() { return g_link_slots; }
int snmptrap_authtrap_setting() { return g_authtrap_setting; }
void snmptrap_authtrap_setting_set(int v) { g_authtrap_setting = v == 2 ? 2 : 1; }

int snmpglue_engineid_build(uint8_t* out, size_t size, const char* hex) {
    static constexpr uint8_t head[4] = {0x80, 0x00, 0x07, 0xe5};
    const size_t hexlen = hex ? std::strlen(hex) : 0;
    const size_t len = hex ? hexlen / 2 + 5 : 9;
    if (out == nullptr || len > size) return -1;
    std::memcpy(out, head, 4);
    if (hex == nullptr) {
        static constexpr uint8_t tail[5] = {0x01, 127, 0, 0, 1};
        std::memcpy(out + 4, tail, 5);
        return int(len);
    }
    auto digit = [](char c) -> uint8_t {
        if (c >= '0' && c <= '9') return uint8_t(c - '0');
        if (c >= 'a' && c <= 'f') return uint8_t(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return uint8_t(c - 'A' + 10);
        return 0;
    };
    out[4] = 0x04;
    for (size_t i = 0; i < hexlen / 2; ++i)
        out[5 + i] = uint8_t(digit(hex[2 * i]) << 4 | digit(hex[2 * i + 1]));
    return int(len);
}
