// The agent thread "snmpd": sets the agent library up, registers the MIB
// modules, serves UDP 161 and runs the work other threads queue for it.
// Invariant: the library is called on this thread only.
#include "snmp/snmp_agent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

#include "core/log.h"
#include "core/settings.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/kernel.h"
#include "platform/netif.h"
#include "snmp/snmp_internal.h"
#include "snmp/snmp.h"
#include "snmp/snmp_lib.h"

// The library's own: the agent's listening session and the end of a
// request's processing (its answer), not in its public headers.
extern "C" {
extern netsnmp_session* main_session;
int netsnmp_wrap_up_request(netsnmp_agent_session* asp, int status);
}

namespace {

constexpr int SNMPD_PRIO = 8;
constexpr int SNMPD_STACK = 65536;
constexpr int AGENT_UDP_PORT = 161;
// Work items waiting for the agent; a push storm beyond this is dropped
// (and logged) rather than growing without bound.
constexpr size_t JOBS_MAX = 4096;

struct agent_state {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs;
    uint64_t queued = 0;  // jobs ever queued
    uint64_t done = 0;    // jobs ever run
    bool ready = false;   // the library is set up; jobs run
    int wake_fd = -1;
};
// Never destroyed: the agent thread runs until the process ends.
agent_state& agent() {
    static agent_state& s = *new agent_state;
    return s;
}

std::atomic<bool> g_started{false};
std::atomic<uint64_t> g_start_ticks{0};
cyg_handle_t g_thread_handle;
cyg_thread g_thread_obj;
alignas(16) unsigned char g_thread_stack[SNMPD_STACK];
thread_local bool t_on_agent = false;
// The library's start-up messages (no configuration yet, missing MIB files)
// say nothing about the switch; later warnings and errors (a refused
// configuration line) reach standard error.
bool g_setup_quiet = true;

int library_log(int, int, void* server, void*) {
    auto* m = static_cast<snmp_log_message*>(server);
    if (m == nullptr || m->msg == nullptr) return 0;
    if (m->priority <= (g_setup_quiet ? LOG_CRIT : LOG_WARNING)) std::fputs(m->msg, stderr);
    return 0;
}

void wake() {
    const uint64_t one = 1;
    const int fd = agent().wake_fd;
    if (fd >= 0) (void)!write(fd, &one, sizeof one);
}

// Runs the queued jobs in order, the lock released while each one runs.
void run_jobs() {
    agent_state& a = agent();
    std::unique_lock lk(a.mu);
    while (!a.jobs.empty()) {
        std::function<void()> job = std::move(a.jobs.front());
        a.jobs.pop_front();
        lk.unlock();
        job();
        lk.lock();
        ++a.done;
        a.cv.notify_all();
    }
}

// A set is not made while a configuration restore holds the settings: it
// would be undone by the restore, or lost to its refusal. The agent's
// thread cannot wait for the restore (it serves the configuration bridge
// the restore's own SNMP lines use), so the set is refused at once with
// resourceUnavailable (genErr to SNMPv1) and nothing of it is made. The
// refusal comes before the library looks the objects up: a restore may
// rebuild the communities' views, and a set looked up meanwhile would be
// answered notWritable, which a manager reads as a read-only object. A
// request whose community or user has no access at all goes on to the
// library, which answers it as always.
netsnmp_callback g_packet_handler;

int refuse_sets_in_restore(int op, netsnmp_session* session, int reqid, netsnmp_pdu* pdu, void* magic) {
    if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && magic == nullptr && pdu && pdu->command == SNMP_MSG_SET &&
        settings_restore_running() && check_access(pdu) == 0) {
        if (netsnmp_agent_session* asp = init_agent_snmp_session(session, pdu)) {
            log_text(LOG_LEVEL_WARNING, LOG_SNMP, "snmpd: a set was refused: a configuration restore is running");
            asp->index = 1;
            netsnmp_wrap_up_request(
                asp, pdu->version == SNMP_VERSION_1 ? SNMP_ERR_GENERR : SNMP_ERR_RESOURCEUNAVAILABLE);
            return 1;
        }
    }
    return g_packet_handler(op, session, reqid, pdu, magic);
}

// ---------------------------------------------------------------- sets whose save failed
// A set whose save failed is answered commitFailed and leaves every object
// of it as it was; one whose old value cannot be put back is answered
// undoFailed. The old values are read through the modules' own find
// functions before the modules see the set, and put back through their own
// write functions, so the port, the protocol and the chip are set back as
// a manager's second set would set them; whether a value is back is read
// again, never taken from the write's answer (its save fails as well, and
// the flash still holds the old value, since a failed save writes nothing).
constexpr const char* kOldValue = "old_value";

struct stored_value {
    bool found = false;
    u_char type = 0;
    std::vector<u_char> bytes;
};
struct old_value : stored_value {
    stored_value via;  // what its `via` column held (see kWriteForms)
};

struct instance {
    u_char* data = nullptr;
    size_t len = 0;
    u_char type = 0;
    WriteMethod* write = nullptr;
};

// The instance as a get of it finds it (the module's find function, exact).
instance find_instance(const oid* name, size_t name_len) {
    instance out;
    if (name_len > MAX_OID_LEN) return out;
    netsnmp_subtree* tree = netsnmp_subtree_find(name, name_len, nullptr, "");
    if (tree == nullptr || tree->reginfo == nullptr) return out;
    netsnmp_mib_handler* api = tree->reginfo->handler;
    while (api && (api->handler_name == nullptr || std::strcmp(api->handler_name, OLD_API_NAME) != 0)) api = api->next;
    if (api == nullptr || api->myvoid == nullptr) return out;
    const auto* vp = static_cast<const struct variable*>(api->myvoid);
    if (vp->findVar == nullptr || tree->reginfo->rootoid_len > MAX_OID_LEN) return out;
    struct variable cv {};
    std::memcpy(cv.name, tree->reginfo->rootoid, tree->reginfo->rootoid_len * sizeof(oid));
    cv.namelen = u_char(tree->reginfo->rootoid_len);
    cv.type = vp->type;
    cv.magic = vp->magic;
    cv.acl = vp->acl;
    cv.findVar = vp->findVar;
    oid probe[MAX_OID_LEN];
    std::memcpy(probe, name, name_len * sizeof(oid));
    size_t len = name_len;
    out.data = vp->findVar(&cv, probe, &len, 1, &out.len, &out.write);
    if (len != name_len || snmp_oid_compare(probe, len, name, name_len) != 0) out.data = nullptr;
    out.type = u_char(cv.type);
    return out;
}

stored_value read_value(const oid* name, size_t name_len) {
    stored_value v;
    const instance now = find_instance(name, name_len);
    v.found = now.data != nullptr;
    v.type = now.type;
    if (v.found) v.bytes.assign(now.data, now.data + now.len);
    return v;
}

std::vector<oid> written_instance(const oid* name, size_t name_len);

// The instance's value, and its `via` column's when the write sets that.
old_value read_old(const oid* name, size_t name_len) {
    old_value v;
    static_cast<stored_value&>(v) = read_value(name, name_len);
    const std::vector<oid> at = written_instance(name, name_len);
    if (at.size() != name_len || !std::equal(at.begin(), at.end(), name)) v.via = read_value(at.data(), at.size());
    return v;
}

bool is_value(const oid* name, size_t name_len, const stored_value& old) {
    const stored_value now = read_value(name, name_len);
    if (!now.found || !old.found) return now.found == old.found;
    return now.type == old.type && now.bytes == old.bytes;
}

// Runs the phases of one set through the module's write function; its
// answer is not looked at (see above).
void write_instance(const oid* name, size_t name_len, u_char type, const std::vector<u_char>& bytes) {
    const instance at = find_instance(name, name_len);
    if (at.write == nullptr) return;
    // The write functions read integers as a long from the value.
    std::vector<long> aligned((bytes.size() + sizeof(long) - 1) / sizeof(long) + 1, 0);
    auto* val = reinterpret_cast<u_char*>(aligned.data());
    if (!bytes.empty()) std::memcpy(val, bytes.data(), bytes.size());
    oid n[MAX_OID_LEN];
    auto phase = [&](int action) {
        std::memcpy(n, name, name_len * sizeof(oid));
        return at.write(action, val, type, bytes.size(), at.data, n, name_len);
    };
    if (phase(RESERVE1) != SNMP_ERR_NOERROR || phase(RESERVE2) != SNMP_ERR_NOERROR) {
        phase(FREE);
        return;
    }
    if (phase(ACTION) != SNMP_ERR_NOERROR) {
        phase(UNDO);
        return;
    }
    phase(COMMIT);
}

// A row a set created is taken away again through its status column.
struct row_removal {
    oid entry[12];
    size_t entry_len;
    oid status_column;
    long remove;  // destroy / invalid
};
const row_removal kRowRemovals[] = {
    {{1, 3, 6, 1, 2, 1, 17, 7, 1, 4, 3, 1}, 12, 5, 6},  // dot1qVlanStaticEntry: destroy
    {{1, 3, 6, 1, 2, 1, 17, 7, 1, 3, 1, 1}, 12, 4, 2},  // dot1qStaticUnicastEntry: invalid
    {{1, 3, 6, 1, 2, 1, 17, 7, 1, 3, 2, 1}, 12, 5, 2},  // dot1qStaticMulticastEntry: invalid
    {{1, 3, 6, 1, 2, 1, 17, 5, 1, 1}, 10, 4, 2},        // dot1dStaticEntry: invalid
    {{1, 3, 6, 1, 2, 1, 16, 1, 1, 1}, 10, 21, 4},       // etherStatsEntry: invalid
    {{1, 3, 6, 1, 2, 1, 16, 2, 1, 1}, 10, 7, 4},        // historyControlEntry: invalid
    {{1, 3, 6, 1, 2, 1, 16, 3, 1, 1}, 10, 12, 4},       // alarmEntry: invalid
    {{1, 3, 6, 1, 2, 1, 16, 9, 1, 1}, 10, 7, 4},        // eventEntry: invalid
};

// Objects a get reads in another form than their write takes. Put back
// in the write's form, or the write refuses it:
// - BITS read as the four bytes of the value, the BITS octet first, and
//   written as that one octet (`octets`);
// - a value read as it is in use but written as what the user set, kept
//   in a column of its own (`via`, same index): the old value is read and
//   put back there (the port's path cost in use, 802.1D-1998's 32-bit
//   cost when automatic, against the administrative cost, 0 for automatic).
struct write_form {
    oid column[14];
    size_t column_len;
    size_t octets;  // the write takes the first this many octets (0: all)
    oid via[14];    // the column that holds what the write sets (none: itself)
    size_t via_len;
};
const write_form kWriteForms[] = {
    {{1, 0, 8802, 1, 1, 2, 1, 5, 4623, 1, 1, 1, 1, 1}, 14, 1, {}, 0},   // lldpXdot3PortConfigTLVsTxEnable
    {{1, 0, 8802, 1, 1, 2, 1, 5, 10247, 1, 1, 2, 1, 2}, 14, 1, {}, 0},  // lldpXMedPortConfigTLVsTxEnable
    {{1, 3, 6, 1, 2, 1, 17, 2, 15, 1, 5}, 11, 0, {1, 3, 6, 1, 2, 1, 17, 2, 19, 1, 6}, 11},  // dot1dStpPortPathCost
};

const write_form* write_form_of(const oid* name, size_t name_len) {
    for (const write_form& f : kWriteForms)
        if (name_len > f.column_len && netsnmp_oid_equals(name, f.column_len, f.column, f.column_len) == 0) return &f;
    return nullptr;
}

// The instance a put-back of `name` writes: itself, or its `via` column's
// instance of the same index.
std::vector<oid> written_instance(const oid* name, size_t name_len) {
    const write_form* f = write_form_of(name, name_len);
    if (f == nullptr || f->via_len == 0) return std::vector<oid>(name, name + name_len);
    std::vector<oid> at(f->via, f->via + f->via_len);
    at.insert(at.end(), name + f->column_len, name + name_len);
    return at;
}

// The old value as the object's write takes it.
std::vector<u_char> written_form(const oid* name, size_t name_len, const std::vector<u_char>& bytes) {
    const write_form* f = write_form_of(name, name_len);
    if (f == nullptr || f->octets == 0) return bytes;
    return std::vector<u_char>(bytes.begin(), bytes.begin() + std::min(f->octets, bytes.size()));
}

bool put_back(const oid* name, size_t name_len, const old_value& old) {
    if (is_value(name, name_len, old)) return true;
    const std::vector<oid> at = written_instance(name, name_len);
    if (old.found && at.size() <= MAX_OID_LEN) {
        const stored_value& put = old.via.found ? old.via : old;
        write_instance(at.data(), at.size(), put.type, written_form(name, name_len, put.bytes));
    } else {
        for (const row_removal& r : kRowRemovals) {
            if (name_len <= r.entry_len + 1 || netsnmp_oid_equals(name, r.entry_len, r.entry, r.entry_len) != 0)
                continue;
            oid status[MAX_OID_LEN];
            std::memcpy(status, name, name_len * sizeof(oid));
            status[r.entry_len] = r.status_column;
            std::vector<u_char> v(sizeof(long));
            std::memcpy(v.data(), &r.remove, sizeof(long));
            write_instance(status, name_len, ASN_INTEGER, v);
            break;
        }
    }
    return is_value(name, name_len, old);
}

// True when every request of the set has its old value back; false also
// when one has no old value read (nothing to put back).
bool put_back_all(netsnmp_request_info* requests) {
    bool back = true;
    for (netsnmp_request_info* r = requests; r; r = r->next) {
        const auto* old = static_cast<const old_value*>(netsnmp_request_get_list_data(r, kOldValue));
        if (old == nullptr) {
            back = false;
            continue;
        }
        back = put_back(r->requestvb->name, r->requestvb->name_length, *old) && back;
    }
    return back;
}

void old_value_free(void* p) { delete static_cast<old_value*>(p); }

int set_gate(netsnmp_mib_handler* handler, netsnmp_handler_registration* reg, netsnmp_agent_request_info* info,
             netsnmp_request_info* requests) {
    switch (info->mode) {
        case MODE_SET_RESERVE1:
            if (settings_restore_running()) {
                log_text(LOG_LEVEL_WARNING, LOG_SNMP, "snmpd: a set was refused: a configuration restore is running");
                netsnmp_request_set_error_all(requests, SNMP_ERR_RESOURCEUNAVAILABLE);
                return SNMP_ERR_NOERROR;
            }
            // Read before the module sees the set: some act at once (an
            // RMON createRequest).
            for (netsnmp_request_info* r = requests; r; r = r->next)
                netsnmp_request_add_list_data(
                    r, netsnmp_create_data_list(
                           kOldValue, new old_value(read_old(r->requestvb->name, r->requestvb->name_length)),
                           old_value_free));
            return netsnmp_call_next_handler(handler, reg, info, requests);
        case MODE_SET_ACTION: {
            // A save failed here is answered now; the library then asks
            // for the undo below.
            const unsigned before = settings_failed_saves();
            const int rc = netsnmp_call_next_handler(handler, reg, info, requests);
            if (settings_failed_saves() != before && netsnmp_check_requests_error(requests) == SNMP_ERR_NOERROR)
                netsnmp_request_set_error_all(requests, SNMP_ERR_COMMITFAILED);
            return rc;
        }
        case MODE_SET_COMMIT: {
            // The library undoes nothing after a commit: a failed one is
            // put back here.
            const unsigned before = settings_failed_saves();
            const int rc = netsnmp_call_next_handler(handler, reg, info, requests);
            const bool unsaved = settings_failed_saves() != before;
            if (!unsaved && netsnmp_check_requests_error(requests) == SNMP_ERR_NOERROR) return rc;
            const bool back = put_back_all(requests);
            if (unsaved || !back)
                log_text(LOG_LEVEL_WARNING, LOG_SNMP,
                         back ? "snmpd: a set was not saved; the old value is back"
                              : "snmpd: a set failed, and its old value could not be put back");
            netsnmp_request_set_error_all(requests, back ? SNMP_ERR_COMMITFAILED : SNMP_ERR_UNDOFAILED);
            // The library takes only commitFailed from the requests in this
            // phase; undoFailed reaches the manager as the handler's answer.
            return back ? rc : SNMP_ERR_UNDOFAILED;
        }
        case MODE_SET_UNDO:
            if (put_back_all(requests)) return SNMP_ERR_NOERROR;
            netsnmp_request_set_error_all(requests, SNMP_ERR_UNDOFAILED);
            return SNMP_ERR_NOERROR;
        default: return netsnmp_call_next_handler(handler, reg, info, requests);
    }
}

// Puts the gate in front of every registration's handlers.
void set_gate_inject() {
    std::set<netsnmp_handler_registration*> done;
    for (netsnmp_subtree* s = netsnmp_subtree_find_first(""); s; s = s->next) {
        if (!s->reginfo || !done.insert(s->reginfo).second) continue;
        netsnmp_mib_handler* h = netsnmp_create_handler("set_gate", set_gate);
        if (h && netsnmp_inject_handler(s->reginfo, h) != SNMPERR_SUCCESS) netsnmp_handler_free(h);
    }
}

// The library without files of its own: no configuration files, no
// persistent state, no MIB files; what it serves is pushed by the settings
// manager through the configuration bridge.
void library_setup() {
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_NO_TOKEN_WARNINGS, 1);
    // Paths that cannot hold files, so nothing is read or created there.
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_PERSISTENT_DIR, "/dev/null");
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_CONFIGURATION_DIR, "/dev/null");
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIBDIRS, "/dev/null");
    netsnmp_ds_set_boolean(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_DONT_LOG_TCPWRAPPERS_CONNECTS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_ROLE, 0);

    // Default mode keeps the agent on the host's loopback; in lab mode it
    // answers on the management interface, as the device does.
    char ports[48];
    const uint32_t addr = plat_listen_addr();
    std::snprintf(ports, sizeof ports, "udp:%u.%u.%u.%u:%d", addr >> 24, (addr >> 16) & 0xff, (addr >> 8) & 0xff,
                  addr & 0xff, plat_listen_port(AGENT_UDP_PORT));
    netsnmp_ds_set_string(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_PORTS, ports);

    snmp_register_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_LOGGING, library_log, nullptr);
    snmp_disable_log();
    snmp_enable_calllog();

    // The library would also open its SMUX master socket (TCP 199 on every
    // address), a service the switch does not offer.
    char no_smux[] = "-smux";
    add_to_init_list(no_smux);
    init_agent("snmpd");
    snmpagent_modules_register();
    snmpglue_engineid_startup();
    init_snmp("snmpd");
    snmptrap_library_hook();
    set_gate_inject();
    if (init_master_agent() != 0)
        log_printf(LOG_LEVEL_ERROR, LOG_SNMP, "snmpd: cannot serve %s\n", ports);
    if (main_session && main_session->callback) {
        g_packet_handler = main_session->callback;
        main_session->callback = refuse_sets_in_restore;
    }
    // The library opens its sockets without close-on-exec.
    plat_fds_close_on_exec();
    g_setup_quiet = false;
}

void serve_once() {
    int numfds = 0, block = 1;
    fd_set fds;
    FD_ZERO(&fds);
    timeval tv{};
    snmp_select_info(&numfds, &fds, &tv, &block);
    const int wfd = agent().wake_fd;
    FD_SET(wfd, &fds);
    if (wfd + 1 > numfds) numfds = wfd + 1;
    const int n = select(numfds, &fds, nullptr, nullptr, block ? nullptr : &tv);
    if (n > 0) {
        if (FD_ISSET(wfd, &fds)) {
            uint64_t v;
            (void)!read(wfd, &v, sizeof v);
            FD_CLR(wfd, &fds);
        }
        snmp_read(&fds);
    } else if (n == 0) {
        snmp_timeout();
    }
    run_alarms();
    netsnmp_check_outstanding_agent_requests();
}

void agent_main(cyg_addrword_t) {
    t_on_agent = true;
    library_setup();
    {
        std::lock_guard lk(agent().mu);
        agent().ready = true;
    }
    for (;;) {
        run_jobs();
        serve_once();
    }
}

}  // namespace

void snmpagent_start() {
    bool expected = false;
    if (!g_started.compare_exchange_strong(expected, true)) return;
    g_start_ticks = plat_ticks();
    // Kept across a start that failed: a waker may still hold it.
    if (agent().wake_fd < 0) agent().wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    cyg_thread_create(SNMPD_PRIO, agent_main, 0, "snmpd", g_thread_stack, sizeof g_thread_stack, &g_thread_handle,
                      &g_thread_obj);
    if (!g_thread_handle) {
        // No agent runs, so nothing waits for it (snmpagent_sync); a later
        // start tries again.
        log_text(LOG_LEVEL_ERROR, LOG_SNMP, "Failed to create the snmpd thread!");
        g_started = false;
        return;
    }
    cyg_thread_resume(g_thread_handle);
}

bool snmpagent_started() { return g_started.load(); }
bool snmpagent_on_agent_thread() { return t_on_agent; }

void snmpagent_post(std::function<void()> job) {
    if (t_on_agent) {
        job();
        return;
    }
    agent_state& a = agent();
    {
        std::lock_guard lk(a.mu);
        if (a.jobs.size() >= JOBS_MAX) {
            log_printf(LOG_LEVEL_ERROR, LOG_SNMP, "snmpd: work queue full, a change was dropped\n");
            return;
        }
        a.jobs.push_back(std::move(job));
        ++a.queued;
    }
    wake();
}

void snmpagent_sync() {
    if (t_on_agent || !g_started.load()) return;
    agent_state& a = agent();
    std::unique_lock lk(a.mu);
    const uint64_t target = a.queued;
    plat_wait(lk, a.cv, [&] { return a.ready && a.done >= target; });
}

uint32_t snmpagent_uptime() {
    // One kernel tick is 10 ms: exactly one hundredth of a second.
    return uint32_t(plat_ticks() - g_start_ticks.load());
}

void snmpagent_wake() { wake(); }

void cyg_net_snmp_init() { snmpagent_start(); }

void snmpagent_log_quiet(bool quiet) { g_setup_quiet = quiet; }
