// The embedded SNMP agent as the MIB modules and the layers above it use it:
// the agent thread "snmpd", the module registrations, the MIB request
// channel and the trap sender.
//
// Threading rule: the agent library (net-snmp) is not thread-safe, so every
// call into it runs on the agent thread. Other threads hand work to that
// thread (snmpagent_post) and never call the library themselves; a module's
// find and write functions are called by the library on the agent thread.
// The trap sender and the request channel may be called from any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// ---------------------------------------------------------------- the thread

// Starts the agent thread (once): it sets the library up without reading or
// writing any file of its own, registers the MIB modules in their order,
// then serves UDP 161 (through plat_listen_port) until the process ends.
void snmpagent_start();
bool snmpagent_started();
bool snmpagent_on_agent_thread();

// Queues work for the agent thread; it runs after everything queued before,
// between requests. On the agent thread itself the job runs at once. Jobs
// queued before the thread starts run once the library is set up.
void snmpagent_post(std::function<void()> job);
// Waits until every job queued before the call has run (returns at once on
// the agent thread and before the thread has started). Never call it while
// holding a lock that the agent thread's jobs or modules take.
void snmpagent_sync();

// The agent's uptime in hundredths of a second, on the firmware clock (the
// value of sysUpTime and of the traps' time stamps).
uint32_t snmpagent_uptime();

// ---------------------------------------------------------------- modules

// A MIB module whose code lives in a layer above the agent (RMON's
// "mibII/rmonlite") hands its registration function here under the name it
// has in the module list. The agent calls it on its thread: at start, in
// the list's order, or at once when the agent already runs. The function
// registers with the library (register_mib and friends, snmp/snmp_lib.h).
// Returns 0, or -1 for a name that is not a hooked row of the list.
typedef void (*snmpagent_module_init_fn)();
int snmpagent_module_hook_set(const char* name, snmpagent_module_init_fn init);

// ---------------------------------------------------------------- request channel

// The MIB request channel: 16 callback lists, key (major 0-1, minor 0-7).
// A module posts a request block on a key; every callback of the key runs in
// registration order inside the post, on the posting thread, and writes its
// answer into the block. Results are dropped: a provider reports failure in
// the block. Keys in use: (1,6) the MIB-II provider, (1,7) the bridge and
// LLDP providers, (0,5) and (0,6) the RMON probe's read and write requests.
typedef unsigned (*snmpprov_channel_fn)(int major, int minor, void* block, void* client);
// Appends a callback to a key: 0, or -1 for a bad key.
int snmpprov_channel_register(int major, int minor, snmpprov_channel_fn fn, void* client);
// Calls every callback of the key with the block: 0, or -1 for a bad key.
int snmpprov_channel_post(int major, int minor, void* block);

// ---------------------------------------------------------------- traps

// Generic trap numbers (SNMPv1) and the RMON alarm traps' specific numbers.
enum : int {
    SNMPTRAP_COLD_START = 0,
    SNMPTRAP_WARM_START = 1,
    SNMPTRAP_LINK_DOWN = 2,
    SNMPTRAP_LINK_UP = 3,
    SNMPTRAP_AUTH_FAILURE = 4,
    SNMPTRAP_RMON_RISING = 1,
    SNMPTRAP_RMON_FALLING = 2,
};

constexpr int SNMPAGENT_OID_MAX = 32;
constexpr int SNMPAGENT_VB_OCTETS = 64;
// One variable binding of a trap, copied when the trap is queued. `type` is
// the ASN.1 tag: 0x02 INTEGER, 0x04 OCTET STRING, 0x06 OBJECT IDENTIFIER,
// 0x40 IpAddress, 0x41 Counter32, 0x42 Gauge32, 0x43 TimeTicks.
struct snmpagent_varbind {
    uint32_t name[SNMPAGENT_OID_MAX];
    int name_len;
    uint8_t type;
    int64_t integer;                          // integer types
    uint8_t octets[SNMPAGENT_VB_OCTETS];      // OCTET STRING, IpAddress (4)
    int octets_len;
    uint32_t oid_value[SNMPAGENT_OID_MAX];    // OBJECT IDENTIFIER
    int oid_len;
};

// A generic trap: coldStart, warmStart and authenticationFailure carry no
// binding; linkDown and linkUp carry ifIndex.uport. Queued for the agent
// thread, which sends it to every trap station that its filter lets
// through (boot traps: stations with boot traps on; link traps: stations
// with link traps on; authenticationFailure: every station unless
// authentication traps are off). Returns 0, or -1 for another number or a
// full queue. Safe from any thread; never waits for the agent.
int snmpagent_trap_send(int trap, int uport);
// The authenticationFailure trap for a refusal of `source` (IPv4, network
// order; 0 when unknown): sent as above, but at most once a second per
// source and a few times a second in all; what is withheld is counted in
// the log. Returns 0. Safe from any thread.
int snmpagent_auth_failure_trap_send(uint32_t source);
// An RMON alarm trap (enterprise 1.3.6.1.2.1.16, generic 6, specific 1 or
// 2) with the caller's bindings (at most 8), to the stations whose community
// equals `community` exactly; an empty community reaches every station.
int snmpagent_rmon_trap_send(int specific, const char* community, const snmpagent_varbind* vbs, int count);
// Traps handed to the sender and datagrams it sent (tests and the show
// forms).
uint32_t snmpagent_traps_sent();
