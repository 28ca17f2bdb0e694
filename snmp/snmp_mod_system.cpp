// The MIB-II groups system, snmp, ip, at and egp (agent thread). Values come
// from the (1,6) provider, the library's statistics and the IP stack.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "netservices/net_util.h"
#include "platform/netif.h"
#include "snmp/snmp_agent.h"
#include "snmp/snmp_lib.h"
#include "snmp/snmp_modules.h"
#include "snmp/snmp_prov.h"

namespace {

// ---------------------------------------------------------------- system

snmpprov_request* g_system_req;  // "system_param"
// The agent's uptime at the moment snmpmod_system_init ran; find_system answers it for magic 8 and
// nothing here changes it afterwards.
uint32_t g_sysor_changed;
// The old text of a system object between ACTION and UNDO of one request.
char g_system_old[SNMPPROV_OCTETS];

snmpprov_request* ask(snmpprov_request* r, uint32_t item, int32_t index) { return snmpprov_block_ask(r, item, index); }

// A text that fills the whole octets buffer has no NUL, so the length search is bounded by
// SNMPPROV_OCTETS.
u_char* answer_text(snmpprov_request* r, size_t* var_len) {
    return snmpmod_answer_bytes(r->octets, strnlen(reinterpret_cast<const char*>(r->octets), SNMPPROV_OCTETS),
                                var_len);
}

// Maps the three writable objects to their provider items: magic 4 to 3, 5 to 4 and 6 to 5. Reads
// and writes both go through it, so they cannot drift apart. Other magics would also give 5, which
// is why the callers let only 4 to 6 through.
int system_item(int magic) { return magic == 4 ? 3 : magic == 5 ? 4 : 5; }

// The new text is set in ACTION, not in COMMIT, after the old one has been saved; UNDO puts the
// old one back when a later step of the same request fails. COMMIT has nothing left to do and
// falls to the default.
int write_system(int action, u_char* var_val, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    // For 1.3.6.1.2.1.1.5.0, name[7] is 5. A name too short to have that sub-identifier gives 0
    // and is refused on the next line.
    const int magic = name_len >= 8 ? int(name[7]) : 0;  // 1.3.6.1.2.1.1.<magic>.0
    if (magic < 4 || magic > 6) return SNMP_ERR_GENERR;
    const int item = system_item(magic);
    switch (action) {
        case RESERVE1:
            if (type != ASN_OCTET_STR) {
                std::fprintf(stderr, "not string\n");
                return SNMP_ERR_WRONGTYPE;
            }
            // ACTION relies on this limit when it copies len bytes and adds a NUL, which then
            // lands at index 255 at the furthest.
            if (len > 255) {
                std::fprintf(stderr, "bad length\n");
                return SNMP_ERR_WRONGLENGTH;
            }
            // Accepts the printable ASCII characters from space to tilde, so a tab or a byte of a
            // UTF-8 sequence is refused. An empty text passes, because the loop has nothing to
            // look at.
            for (size_t i = 0; i < len; ++i)
                if (var_val[i] < 0x20 || var_val[i] > 0x7e) {
                    std::fprintf(stderr, "not print %x\n", var_val[i]);
                    return SNMP_ERR_WRONGVALUE;
                }
            return SNMP_ERR_NOERROR;
        case ACTION: {
            ask(g_system_req, uint32_t(item), 0);
            // The old text has to be copied out now: the same block is cleared below and reused
            // for the SET. The next line ends the copy with a NUL even if the reply filled the
            // buffer.
            std::memcpy(g_system_old, g_system_req->octets, sizeof g_system_old);
            g_system_old[sizeof g_system_old - 1] = 0;
            std::memset(g_system_req, 0, sizeof *g_system_req);
            // The memset wiped the module number along with the old reply, so it is set again
            // before the block is posted.
            g_system_req->module = SNMPPROV_MOD_SYSTEM;
            g_system_req->op = SNMPPROV_SET;
            g_system_req->item = uint32_t(item);
            std::memcpy(g_system_req->octets, var_val, len);
            g_system_req->octets[len] = 0;
            snmpprov_post(g_system_req);
            return SNMP_ERR_NOERROR;
        }
        case UNDO:
            std::memset(g_system_req, 0, sizeof *g_system_req);
            g_system_req->module = SNMPPROV_MOD_SYSTEM;
            g_system_req->op = SNMPPROV_SET;
            g_system_req->item = uint32_t(item);
            // The saved buffer is copied whole, with its NUL, so no length has to be kept between
            // ACTION and UNDO.
            std::memcpy(g_system_req->octets, g_system_old, sizeof g_system_old);
            snmpprov_post(g_system_req);
            return SNMP_ERR_NOERROR;
        default: return SNMP_ERR_NOERROR;
    }
}

u_char* find_system(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    if (header_generic(vp, name, length, exact, var_len, wm) != MATCH_SUCCEEDED) return nullptr;
    switch (vp->magic) {
        case 1: return answer_text(ask(g_system_req, 0, 0), var_len);
        case 2: {
            snmpprov_request* r = ask(g_system_req, 1, 0);
            // The reply's value is the length of the OID in bytes at four bytes to a
            // sub-identifier, so the division gives the count: a value of 32 means 8
            // sub-identifiers.
            return snmpmod_answer_oid(r->oid, r->value / 4, var_len);
        }
        // Uptime is known to the agent itself, so no provider item is asked.
        case 3: return snmpmod_answer_long(long(snmpagent_uptime()), var_len);
        case 4:
        case 5:
        case 6:
            *wm = write_system;
            // The text is read from the item that write_system sets, so a GET after a successful
            // SET asks the provider anew and not a copy kept here.
            return answer_text(ask(g_system_req, uint32_t(system_item(vp->magic)), 0), var_len);
        case 7: return snmpmod_answer_long(ask(g_system_req, 6, 0)->value, var_len);
        case 8: return snmpmod_answer_long(long(g_sysor_changed), var_len);
        default: snmp_set_detail("Undefined system MIB reference"); return nullptr;
    }
}

struct variable1 g_system_vars[] = {
    {1, ASN_OCTET_STR, NETSNMP_OLDAPI_RONLY, find_system, 1, {1}},
    {2, ASN_OBJECT_ID, NETSNMP_OLDAPI_RONLY, find_system, 1, {2}},
    {3, ASN_TIMETICKS, NETSNMP_OLDAPI_RONLY, find_system, 1, {3}},
    {4, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_system, 1, {4}},
    {5, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_system, 1, {5}},
    {6, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_system, 1, {6}},
    {7, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_system, 1, {7}},
    {8, ASN_TIMETICKS, NETSNMP_OLDAPI_RONLY, find_system, 1, {8}},
};
const oid g_system_root[] = {1, 3, 6, 1, 2, 1, 1};

// ---------------------------------------------------------------- snmp

long g_authtrap_undo;

// ACTION saves the current setting, COMMIT stores the new one and UNDO restores the saved one. The
// saved value is a single global, so it belongs to the one request in progress. COMMIT reads
// var_val without a check and depends on RESERVE1 having let only 1 or 2 through.
int write_authtraps(int action, u_char* var_val, u_char type, size_t len, u_char*, oid*, size_t) {
    long v = 0;
    switch (action) {
        case RESERVE1: {
            if (type != ASN_INTEGER) return SNMP_ERR_WRONGTYPE;
            if (len > sizeof(long)) return SNMP_ERR_WRONGLENGTH;
            v = *reinterpret_cast<long*>(var_val);
            return v == 1 || v == 2 ? SNMP_ERR_NOERROR : SNMP_ERR_WRONGVALUE;
        }
        case ACTION: snmpglue_authtraps_get(&g_authtrap_undo); return SNMP_ERR_NOERROR;
        case COMMIT: snmpglue_authtraps_set(*reinterpret_cast<long*>(var_val)); return SNMP_ERR_NOERROR;
        case UNDO: snmpglue_authtraps_set(g_authtrap_undo); return SNMP_ERR_NOERROR;
        default: return SNMP_ERR_NOERROR;
    }
}

u_char* find_snmp(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    if (header_generic(vp, name, length, exact, var_len, wm) != MATCH_SUCCEEDED) return nullptr;
    // The library numbers this group's statistics 8 higher than the magic, so magic 1 reads
    // statistic 9 and magic 29 reads 37.
    if (vp->magic >= 1 && vp->magic <= 29)
        return snmpmod_answer_long(long(snmp_get_statistic(vp->magic + 8)), var_len);
    if (vp->magic == 30) {
        long v = 0;
        snmpglue_authtraps_get(&v);
        *wm = write_authtraps;
        return snmpmod_answer_long(v, var_len);
    }
    return nullptr;  // snmpSilentDrops and snmpProxyDrops answer no value
}

// In this table magic equals the sub-identifier. Numbers 7 and 23 are left out, so find_snmp is
// not registered for them even though its range test would accept them.
struct variable1 g_snmp_vars[] = {
#define SNMP_COUNTER(m) {m, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_snmp, 1, {m}}
    SNMP_COUNTER(1),  SNMP_COUNTER(2),  SNMP_COUNTER(3),  SNMP_COUNTER(4),  SNMP_COUNTER(5),  SNMP_COUNTER(6),
    SNMP_COUNTER(8),  SNMP_COUNTER(9),  SNMP_COUNTER(10), SNMP_COUNTER(11), SNMP_COUNTER(12), SNMP_COUNTER(13),
    SNMP_COUNTER(14), SNMP_COUNTER(15), SNMP_COUNTER(16), SNMP_COUNTER(17), SNMP_COUNTER(18), SNMP_COUNTER(19),
    SNMP_COUNTER(20), SNMP_COUNTER(21), SNMP_COUNTER(22), SNMP_COUNTER(24), SNMP_COUNTER(25), SNMP_COUNTER(26),
    SNMP_COUNTER(27), SNMP_COUNTER(28), SNMP_COUNTER(29),
#undef SNMP_COUNTER
    {30, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_snmp, 1, {30}},
    {31, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_snmp, 1, {31}},
    {32, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_snmp, 1, {32}},
};
const oid g_snmp_root[] = {1, 3, 6, 1, 2, 1, 11};

// ---------------------------------------------------------------- ip

// The stack's IP counters by name (/proc/net/snmp of the board's network
// namespace; the process's own in lab mode).
std::map<std::string, long> ip_counters() {
    std::map<std::string, long> out;
    std::ifstream in("/proc/net/snmp");
    std::string names, values;
    // The file holds pairs of lines, one with names and one with values, so two lines are read in
    // each round. If it cannot be opened, the loop does not run and the map stays empty.
    while (std::getline(in, names) && std::getline(in, values)) {
        // The colon is part of the test, so a line that starts with "IpExt:" does not match.
        if (names.rfind("Ip:", 0) != 0) continue;
        // Both lines start with the same three-character prefix, which is cut off before names and
        // values are matched by position. The lines "Ip: Forwarding DefaultTTL" and "Ip: 1 64"
        // give Forwarding = 1 and DefaultTTL = 64.
        std::istringstream n(names.substr(3)), v(values.substr(3));
        std::string key;
        long value;
        while (n >> key && v >> value) out[key] = value;
        break;
    }
    return out;
}

// One IPv4 address with the interface it sits on. The mask is in network order like the address.
// ifindex is numbered from 1 by the functions that fill the record and is not the kernel's index.
// When has_mac is false, the physical address is answered as empty.
struct ip_address {
    uint32_t addr;  // network order
    uint32_t mask;
    int ifindex;
    uint8_t mac[6];
    bool has_mac;
};

// The interface records of the management network ("eth0" index 1,
// "eth1" index 2): what the firmware's stack holds when it does not own a
// network namespace (default mode), never the host's interfaces.
std::vector<ip_address> record_addresses() {
    std::vector<ip_address> out;
    const char* names[] = {"eth0", "eth1"};
    for (int k = 0; k < 2; ++k) {
        net_if_info info{};
        // An interface whose record cannot be read is left out and the other one is still tried.
        if (net_util_if_info_get(names[k], &info, 0) != 0) continue;
        ip_address e{};
        if (inet_pton(AF_INET, info.ipaddr, &e.addr) != 1 || e.addr == 0) continue;
        inet_pton(AF_INET, info.netmask, &e.mask);
        // The index follows the place in names, so eth1 keeps index 2 even when eth0 was skipped.
        e.ifindex = k + 1;
        // Only eth1 gets a hardware address, the one returned for port 0; eth0 keeps has_mac
        // false.
        if (k == 1) {
            snmpprov_port_macaddr_get(0, e.mac);
            e.has_mac = true;
        }
        out.push_back(e);
    }
    return out;
}

// The IPv4 addresses of the stack's interfaces, ordered by address: in lab
// mode those of the board's own network namespace.
std::vector<ip_address> ip_addresses() {
    // An empty lab interface name means default mode, in which the records are used and the host's
    // own interfaces are not listed.
    if (plat_lab_ifname()[0] == '\0') {
        std::vector<ip_address> out = record_addresses();
        std::sort(out.begin(), out.end(),
                  [](const ip_address& a, const ip_address& b) { return ntohl(a.addr) < ntohl(b.addr); });
        return out;
    }
    std::vector<ip_address> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    std::vector<std::string> names;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // getifaddrs gives a null ifa_addr for an interface without an address, so the pointer is
        // tested before the family is read.
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        ip_address e{};
        e.addr = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
        e.mask = a->ifa_netmask ? reinterpret_cast<sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr : 0;
        int pos = 0;
        // Looks the name up among those already seen. Indexes are given in order of first
        // appearance, and further addresses of an interface share its index: lo, eth0, eth0 become
        // 1, 2, 2. Interfaces without an IPv4 address were skipped above and use up no number.
        for (; pos < int(names.size()) && names[size_t(pos)] != a->ifa_name; ++pos) {
        }
        if (pos == int(names.size())) names.push_back(a->ifa_name);
        e.ifindex = pos + 1;
        // The socket sends nothing; the ioctl merely needs a descriptor to ask for the hardware
        // address. Without one the row is still added, with has_mac false.
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            ifreq req{};
            std::snprintf(req.ifr_name, sizeof req.ifr_name, "%s", a->ifa_name);
            if (ioctl(fd, SIOCGIFHWADDR, &req) == 0) {
                std::memcpy(e.mac, req.ifr_hwaddr.sa_data, 6);
                // A hardware address of six zero bytes, as the loopback interface reports, counts
                // as none.
                e.has_mac = (e.mac[0] | e.mac[1] | e.mac[2] | e.mac[3] | e.mac[4] | e.mac[5]) != 0;
            }
            close(fd);
        }
        out.push_back(e);
    }
    // The list is released only here, after the names and addresses have been copied into the
    // vectors.
    freeifaddrs(list);
    std::sort(out.begin(), out.end(), [](const ip_address& a, const ip_address& b) { return ntohl(a.addr) < ntohl(b.addr); });
    return out;
}

void addr_oid(oid* o, uint32_t addr) {
    const uint32_t h = ntohl(addr);
    for (int i = 0; i < 4; ++i) o[i] = (h >> (24 - 8 * i)) & 0xff;
}

// Shared check for the integer objects of the ip group. The bounds lo and hi are both allowed, and
// *value is written only when the check succeeds, so a caller's variable keeps its old content on
// an error.
int write_ip_int(const char* object, long lo, long hi, int action, u_char* var_val, u_char type, size_t len,
                 long* value) {
    long v = 0;
    if (const int err = snmpmod_int_check(object, type, len, var_val, &v)) return err;
    if (v < lo || v > hi) return SNMP_ERR_WRONGVALUE;
    *value = v;
    return SNMP_ERR_NOERROR;
}

int write_ip_forwarding(int action, u_char* var_val, u_char type, size_t len, u_char*, oid*, size_t) {
    long v = 0;
    if (action == RESERVE1) return write_ip_int("ipForwarding", 1, 2, action, var_val, type, len, &v);
    // The check runs again in COMMIT because it is also what extracts the number into v; the one
    // from RESERVE1 was local to that call. The MIB value 1 turns forwarding on and 2 turns it
    // off, so they are passed on as 1 and 0.
    if (action == COMMIT && write_ip_int("ipForwarding", 1, 2, action, var_val, type, len, &v) == 0)
        snmpglue_ip_forwarding_set(v == 1 ? 1 : 0);
    return SNMP_ERR_NOERROR;
}

// Follows the same two steps as write_ip_forwarding, with 1 to 255 allowed, the range of the
// one-byte TTL field that remains once 0 is excluded. The value is passed on unchanged.
int write_ip_ttl(int action, u_char* var_val, u_char type, size_t len, u_char*, oid*, size_t) {
    long v = 0;
    if (action == RESERVE1) return write_ip_int("ipDefaultTTL", 1, 255, action, var_val, type, len, &v);
    if (action == COMMIT && write_ip_int("ipDefaultTTL", 1, 255, action, var_val, type, len, &v) == 0)
        snmpglue_ip_default_ttl_set(v);
    return SNMP_ERR_NOERROR;
}

int write_net_to_media_type(int action, u_char* var_val, u_char type, size_t len, u_char*, oid*, size_t) {
    long v = 0;
    if (action == RESERVE1) return snmpmod_int_check("ipNetToMediaType", type, len, var_val, &v);
    // The range 1 to 4 is tested one phase after the type, so reading var_val as a long here
    // depends on RESERVE1 having accepted it.
    if (action == RESERVE2) {
        v = *reinterpret_cast<long*>(var_val);
        return v >= 1 && v <= 4 ? SNMP_ERR_NOERROR : SNMP_ERR_BADVALUE;
    }
    return SNMP_ERR_NOERROR;
}

u_char* find_ip_scalar(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    if (header_generic(vp, name, length, exact, var_len, wm) != MATCH_SUCCEEDED) return nullptr;
    if (vp->magic == 1) {
        *wm = write_ip_forwarding;
        // This uses a request returned by value, so the ip group needs no block of its own. Item
        // 10 is a flag: nonzero is answered as 1 and zero as 2, the reverse of the mapping in
        // write_ip_forwarding.
        snmpprov_request r = snmpprov_ask(SNMPPROV_MOD_SYSTEM, SNMPPROV_GET, 10, 0);
        return snmpmod_answer_long(r.value ? 1 : 2, var_len);
    }
    if (vp->magic == 2) {
        *wm = write_ip_ttl;
        return snmpmod_answer_long(snmpprov_ask(SNMPPROV_MOD_SYSTEM, SNMPPROV_GET, 9, 0).value, var_len);
    }
    // The counters are read afresh for each scalar, so two objects of one request may come from
    // slightly different moments. Looking up a name the stack did not report yields 0.
    std::map<std::string, long> c = ip_counters();
    const long hdr = c["InHdrErrors"];
    long v = 0;
    switch (vp->magic) {
        case 3: v = c["InReceives"]; break;
        case 4: v = hdr; break;
        case 5: v = c["InAddrErrors"]; break;
        case 6: v = c["ForwDatagrams"]; break;
        case 7: v = c["InUnknownProtos"]; break;
        // Derived as the datagrams received that were neither delivered nor counted as header or
        // address errors: 1000 received, 950 delivered, 10 header errors and 5 address errors give
        // 35. The lower bound of 0 keeps a negative difference out of a counter.
        case 8: v = std::max(0L, c["InReceives"] - c["InDelivers"] - hdr - c["InAddrErrors"]); break;
        case 9: v = c["InDelivers"]; break;
        case 10: v = c["OutRequests"]; break;
        case 11: v = c["OutDiscards"]; break;
        // Magics 12 and 48 are two objects, at sub-identifiers 12 and 23 of the group, and both
        // answer the same stack counter.
        case 12:
        case 48: v = c["OutNoRoutes"]; break;
        case 13: v = 0; break;
        case 14: v = c["ReasmReqds"]; break;
        case 15: v = c["ReasmOKs"]; break;
        case 16: v = std::max(0L, c["ReasmFails"]); break;
        case 17: v = c["FragOKs"]; break;
        case 18: v = c["FragFails"]; break;
        case 19: v = c["FragCreates"]; break;
        default: return nullptr;
    }
    return snmpmod_answer_long(v, var_len);
}

// ipAddrTable (column.a.b.c.d) and ipNetToMediaTable (column.ifIndex.a.b.c.d).
u_char* find_ip_table(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    // Magics 44 to 47 are the ipNetToMediaTable columns, whose index has the interface number in
    // front of the address.
    const bool media = vp->magic >= 44 && vp->magic <= 47;
    const size_t base = vp->namelen;
    // The list is built anew for each lookup, so an address added or removed on the stack shows up
    // in the next request.
    for (const ip_address& a : ip_addresses()) {
        oid probe[MAX_OID_LEN];
        std::memcpy(probe, vp->name, base * sizeof(oid));
        size_t len = base;
        if (media) probe[len++] = oid(a.ifindex);
        addr_oid(probe + len, a.addr);
        len += 4;
        const int cmp = snmp_oid_compare(name, *length, probe, len);
        // A GET needs the exact name; a GETNEXT takes the first row whose name is greater than the
        // one asked for. A name that stops at the column compares lower than the column's rows, so
        // it yields the first one.
        if ((exact && cmp != 0) || (!exact && cmp >= 0)) continue;
        // The name found is written back because a GETNEXT reply has to carry the instance that
        // was answered.
        std::memcpy(name, probe, len * sizeof(oid));
        *length = len;
        *wm = nullptr;
        switch (vp->magic) {
            case 22:
            // The address is stored in network order, so its four bytes in memory are already in
            // the order an IpAddress is sent; the mask below is handled the same way.
            case 46: return snmpmod_answer_bytes(&a.addr, 4, var_len);
            case 23:
            case 44: return snmpmod_answer_long(a.ifindex, var_len);
            case 24: return snmpmod_answer_bytes(&a.mask, 4, var_len);
            case 25: return snmpmod_answer_long(1, var_len);
            case 26: return snmpmod_answer_long(65535, var_len);
            // Length 0 answers an empty physical address instead of six zero bytes when the
            // interface has none.
            case 45: return snmpmod_answer_bytes(a.mac, a.has_mac ? 6 : 0, var_len);
            case 47: *wm = write_net_to_media_type; return snmpmod_answer_long(4, var_len);
            default: return nullptr;
        }
    }
    return nullptr;
}

// For the table columns magic is not the sub-identifier: 22 to 26 are columns 1 to 5 of
// ipAddrTable, 44 to 47 are columns 1 to 4 of ipNetToMediaTable, and 48 stands for scalar 23
// because 23 is already taken. A new entry has to stay clear of 44 to 47, which find_ip_table
// treats as indexed by interface.
struct variable4 g_ip_vars[] = {
    {1, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_ip_scalar, 1, {1}},
    {2, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_ip_scalar, 1, {2}},
#define IP_COUNTER(m) {m, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_ip_scalar, 1, {m}}
    IP_COUNTER(3),  IP_COUNTER(4),  IP_COUNTER(5),  IP_COUNTER(6),  IP_COUNTER(7),  IP_COUNTER(8),
    IP_COUNTER(9),  IP_COUNTER(10), IP_COUNTER(11), IP_COUNTER(12),
    {13, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_ip_scalar, 1, {13}},
    IP_COUNTER(14), IP_COUNTER(15), IP_COUNTER(16), IP_COUNTER(17), IP_COUNTER(18), IP_COUNTER(19),
#undef IP_COUNTER
    {22, ASN_IPADDRESS, NETSNMP_OLDAPI_RONLY, find_ip_table, 3, {20, 1, 1}},
    {23, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_ip_table, 3, {20, 1, 2}},
    {24, ASN_IPADDRESS, NETSNMP_OLDAPI_RONLY, find_ip_table, 3, {20, 1, 3}},
    {25, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_ip_table, 3, {20, 1, 4}},
    {26, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_ip_table, 3, {20, 1, 5}},
    {44, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_ip_table, 3, {22, 1, 1}},
    {45, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_ip_table, 3, {22, 1, 2}},
    {46, ASN_IPADDRESS, NETSNMP_OLDAPI_RWRITE, find_ip_table, 3, {22, 1, 3}},
    {47, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_ip_table, 3, {22, 1, 4}},
    {48, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_ip_scalar, 1, {23}},
};
const oid g_ip_root[] = {1, 3, 6, 1, 2, 1, 4};

// ---------------------------------------------------------------- at

snmpprov_request* g_at_req;  // "atMIB"
// Also the highest atIfIndex that find_at answers; it is independent of the number of ports.
constexpr int AT_ROWS = 5;

int write_at(int action, u_char*, u_char type, size_t len, u_char*, oid* name, size_t name_len) {
    if (action != RESERVE1) return SNMP_ERR_NOERROR;
    const int column = name_len > 10 ? int(name[10]) : 0;
    if (column == 1 && type != ASN_INTEGER) {
        std::fprintf(stderr, "write to at not ASN_INTEGER\n");
        return SNMP_ERR_WRONGTYPE;
    }
    if (column == 2 && type != ASN_OCTET_STR) {
        std::fprintf(stderr, "write to at not ASN_OCTET_STR\n");
        return SNMP_ERR_WRONGTYPE;
    }
    if (column == 3 && type != ASN_IPADDRESS) {
        std::fprintf(stderr, "write to at not ASN_COUNTER\n");
        return SNMP_ERR_WRONGTYPE;
    }
    if ((column == 2 && len > 1) || (column != 2 && len > sizeof(long))) {
        std::fprintf(stderr, "write to at: bad length\n");
        return SNMP_ERR_WRONGLENGTH;
    }
    return SNMP_ERR_NOERROR;
}

// Rows (atIfIndex, 1, 10.10.10.10) for atIfIndex 1..5.
u_char* find_at(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    const size_t base = vp->namelen;
    for (int row = 1; row <= AT_ROWS; ++row) {
        oid probe[MAX_OID_LEN];
        std::memcpy(probe, vp->name, base * sizeof(oid));
        // The index has six sub-identifiers: the interface, a 1 and the four address parts. Row 3
        // of column 2 is therefore 1.3.6.1.2.1.3.1.1.2.3.1.10.10.10.10.
        probe[base] = oid(row);
        probe[base + 1] = 1;
        for (int k = 0; k < 4; ++k) probe[base + 2 + k] = 10;
        const int cmp = snmp_oid_compare(name, *length, probe, base + 6);
        // The rows are built in ascending order, so for a GETNEXT the first one past the name is
        // the right successor. After row 5 the loop ends and the null result tells the agent that
        // this column has no more.
        if ((exact && cmp != 0) || (!exact && cmp >= 0)) continue;
        std::memcpy(name, probe, (base + 6) * sizeof(oid));
        *length = base + 6;
        *wm = write_at;
        switch (vp->magic) {
            case 1: return snmpmod_answer_long(row, var_len);
            // Items 63 and 64 are asked per row: the first gives the six bytes of the physical
            // address, the second the four bytes of the network address.
            case 2: return snmpmod_answer_bytes(ask(g_at_req, 63, row)->octets, 6, var_len);
            case 3: return snmpmod_answer_bytes(ask(g_at_req, 64, row)->octets, 4, var_len);
            default: snmp_set_detail("Undefined AT MIB Reference"); return nullptr;
        }
    }
    return nullptr;
}

struct variable4 g_at_vars[] = {
    {1, ASN_INTEGER, NETSNMP_OLDAPI_RWRITE, find_at, 3, {1, 1, 1}},
    {2, ASN_OCTET_STR, NETSNMP_OLDAPI_RWRITE, find_at, 3, {1, 1, 2}},
    {3, ASN_IPADDRESS, NETSNMP_OLDAPI_RWRITE, find_at, 3, {1, 1, 3}},
};
const oid g_at_root[] = {1, 3, 6, 1, 2, 1, 3};

// ---------------------------------------------------------------- egp

snmpprov_request* g_egp_req;  // "egpmib_parms"

u_char* find_egp(struct variable* vp, oid* name, size_t* length, int exact, size_t* var_len, WriteMethod** wm) {
    if (vp->magic > 5) return nullptr;  // egpNeighTable has no rows
    if (header_generic(vp, name, length, exact, var_len, wm) != MATCH_SUCCEEDED) return nullptr;
    // Magic 1 to 5 become items 66 to 70. Magic 5 is registered at sub-identifier 6, so the item
    // follows the magic and not the object's number in the MIB.
    return snmpmod_answer_long(ask(g_egp_req, uint32_t(65 + vp->magic), 0)->value, var_len);
}

struct variable4 g_egp_vars[] = {
    {1, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_egp, 1, {1}},
    {2, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_egp, 1, {2}},
    {3, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_egp, 1, {3}},
    {4, ASN_COUNTER, NETSNMP_OLDAPI_RONLY, find_egp, 1, {4}},
    {5, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_egp, 1, {6}},
    {6, ASN_INTEGER, NETSNMP_OLDAPI_RONLY, find_egp, 3, {5, 1, 1}},
};
// The entries of g_egp_vars follow this root; {5, 1, 1} is column 1 of the neighbour table, whose
// magic 6 find_egp turns away before it looks at the name.
const oid g_egp_root[] = {1, 3, 6, 1, 2, 1, 8};

}  // namespace

// The provider block exists before the group is registered, so find_system and write_system can
// use it from the first request on.
void snmpmod_system_init() {
    g_system_req = snmpprov_block_alloc("system_param", SNMPPROV_MOD_SYSTEM);
    snmpmod_register("mibII/system", g_system_vars, g_system_root);
    g_sysor_changed = snmpagent_uptime();
}
// This group needs no request block, as its values come from the library's statistics and the
// authentication trap setting.
void snmpmod_snmp_init() { snmpmod_register("mibII/snmp", g_snmp_vars, g_snmp_root); }
void snmpmod_ip_init() { snmpmod_register("ip", g_ip_vars, g_ip_root); }
void snmpmod_at_init() {
    g_at_req = snmpprov_block_alloc("atMIB", SNMPPROV_MOD_AT);
    snmpmod_register("atMIB", g_at_vars, g_at_root);
}
void snmpmod_egp_init() {
    g_egp_req = snmpprov_block_alloc("egpmib_parms", SNMPPROV_MOD_EGP);
    snmpmod_register("egp", g_egp_vars, g_egp_root);
}

std::span<const snmpmod_writer> snmpmod_system_writers() {
    static const snmpmod_writer writers[] = {
        {"sysName", write_system, {1, 3, 6, 1, 2, 1, 1, 5, 0}, 9},
        {"sysContact", write_system, {1, 3, 6, 1, 2, 1, 1, 4, 0}, 9},
        {"snmpEnableAuthenTraps", write_authtraps, {1, 3, 6, 1, 2, 1, 11, 30, 0}, 9},
        {"ipForwarding", write_ip_forwarding, {1, 3, 6, 1, 2, 1, 4, 1, 0}, 9},
        {"ipDefaultTTL", write_ip_ttl, {1, 3, 6, 1, 2, 1, 4, 2, 0}, 9},
        {"ipNetToMediaType", write_net_to_media_type, {1, 3, 6, 1, 2, 1, 4, 22, 1, 4, 1, 127, 0, 0, 1}, 15},
        {"atPhysAddress", write_at, {1, 3, 6, 1, 2, 1, 3, 1, 1, 2, 1, 1, 10, 10, 10, 10}, 16},
        {"atIfIndex", write_at, {1, 3, 6, 1, 2, 1, 3, 1, 1, 1, 1, 1, 10, 10, 10, 10}, 16},
    };
    return writers;
}
