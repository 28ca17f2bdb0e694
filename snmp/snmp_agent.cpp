// The agent thread "snmpd": sets the agent library up, registers the MIB
// modules, serves UDP 161 and runs the work other threads queue for it.
// Invariant: the library is called on this thread only.
#include "snmp/snmp_agent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>

#include "core/log.h"
#include "core/settings.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/kernel.h"
#include "platform/netif.h"
#include "snmp/snmp_internal.h"
#include "snmp/snmp.h"
#include "snmp/snmp_lib.h"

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

// The library without files of its own: no configuration files, no
// persistent state, no MIB files; what it serves is pushed by the settings
// manager through the configuration bridge.
// A set is not made while a configuration restore holds the settings: it
// would be undone by the restore, or lost to its refusal. The agent's
// thread cannot wait for the restore (it serves the configuration bridge
// the restore's own SNMP lines use), so the set is refused at once with
// resourceUnavailable (genErr to SNMPv1) and nothing of it is made.
int restore_gate(netsnmp_mib_handler* handler, netsnmp_handler_registration* reg, netsnmp_agent_request_info* info,
                 netsnmp_request_info* requests) {
    if (info->mode == MODE_SET_RESERVE1 && settings_restore_running()) {
        log_text(LOG_LEVEL_WARNING, LOG_SNMP, "snmpd: a set was refused: a configuration restore is running");
        netsnmp_request_set_error_all(requests, SNMP_ERR_RESOURCEUNAVAILABLE);
        return SNMP_ERR_NOERROR;
    }
    return netsnmp_call_next_handler(handler, reg, info, requests);
}

// Puts the gate in front of every registration's handlers.
void restore_gate_inject() {
    std::set<netsnmp_handler_registration*> done;
    for (netsnmp_subtree* s = netsnmp_subtree_find_first(""); s; s = s->next) {
        if (!s->reginfo || !done.insert(s->reginfo).second) continue;
        netsnmp_mib_handler* h = netsnmp_create_handler("restore_gate", restore_gate);
        if (h && netsnmp_inject_handler(s->reginfo, h) != SNMPERR_SUCCESS) netsnmp_handler_free(h);
    }
}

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
    restore_gate_inject();
    if (init_master_agent() != 0)
        log_printf(LOG_LEVEL_ERROR, LOG_SNMP, "snmpd: cannot serve %s\n", ports);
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
