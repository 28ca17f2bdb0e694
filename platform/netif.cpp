// Interface requests, the DHCP client's packet socket and the lab-mode
// namespace and TAP (see netif.h).
#include "platform/netif.h"
#include "platform/netif_host.h"

// glibc's net/if.h first: the kernel headers then leave out what it defines.
#include <net/if.h>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/if_arp.h>
#include <linux/if_packet.h>
#include <linux/if_tun.h>
#include <linux/route.h>
#include <mutex>
#include <net/ethernet.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/board.h"
#include "platform/clock.h"

namespace {

constexpr const char* kNetnsDir = "/var/run/netns";
constexpr size_t kFrameMax = 2048;

// The namespace file this process bind-mounted, kept in a fixed buffer so
// the signal handler can remove it without allocating.
char g_ns_path[128];
// Set only once this process has bind-mounted the namespace file, so a namespace that already
// existed is joined but not removed.
volatile sig_atomic_t g_ns_created = 0;
// Same index as kCleanupSignals: the action each signal had before ours.
struct sigaction g_old_action[3];
constexpr int kCleanupSignals[3] = {SIGINT, SIGTERM, SIGHUP};

char g_tap_name[IFNAMSIZ];
// Doubles as the lab mode flag: while it is negative, requests touch the records only.
int g_tap_fd = -1;

// Reads errno, so call it straight after the failing call, before any close or unlink can change
// it.
void set_error(char* error, size_t size, const char* what) {
    if (error && size) std::snprintf(error, size, "%s: %s", what, std::strerror(errno));
}

void ns_remove() {
    if (!g_ns_created) return;
    // Release can be asked for by the exit handler, the reset hook, a signal or a direct call;
    // clearing the flag first makes every call after the first do nothing.
    g_ns_created = 0;
    // Unmount before unlink, since a file that is still a mount point cannot be unlinked. The lazy
    // detach works even while something is using the mount.
    umount2(g_ns_path, MNT_DETACH);
    unlink(g_ns_path);
}

void on_cleanup_signal(int sig) {
    ns_remove();
    for (int i = 0; i < 3; ++i) {
        if (kCleanupSignals[i] != sig) continue;
        // Whoever handled the signal before (the chip dump) still gets it.
        sigaction(sig, &g_old_action[i], nullptr);
        if (g_old_action[i].sa_handler != SIG_DFL && g_old_action[i].sa_handler != SIG_IGN) {
            g_old_action[i].sa_handler(sig);
            return;
        }
    }
    // No earlier handler to call: the signal is raised again under the restored action. It is
    // blocked while this handler runs, so it is delivered on return, where the default action ends
    // the process and an ignored signal lets it go on.
    raise(sig);
}

// One AF_INET datagram socket per request, in the calling thread's
// namespace.
struct InetSocket {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ~InetSocket() {
        if (fd >= 0) close(fd);
    }
};

void put_addr(sockaddr* sa, uint32_t addr) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(addr);
    // Built as a sockaddr_in and copied, because the request structures only offer a generic
    // sockaddr of the same size. Host order comes in, network order goes out: 0x7F000001 becomes
    // 127.0.0.1.
    std::memcpy(sa, &sin, sizeof sin);
}

int ifreq_call(const char* ifname, unsigned long request, ifreq* req) {
    InetSocket s;
    if (s.fd < 0) return -errno;
    std::snprintf(req->ifr_name, IFNAMSIZ, "%s", ifname);
    // The result is computed before s is destroyed, so the close in its destructor cannot disturb
    // errno.
    return ioctl(s.fd, request, req) == 0 ? 0 : -errno;
}

int kernel_flags_set(const char* ifname, bool up) {
    ifreq req{};
    // SIOCSIFFLAGS replaces the whole flag word, so the current flags are read first and only the
    // up and running bits change: 0x1043 taken down becomes 0x1002.
    int r = ifreq_call(ifname, SIOCGIFFLAGS, &req);
    if (r < 0) return r;
    if (up)
        req.ifr_flags = short(req.ifr_flags | IFF_UP | IFF_RUNNING);
    else
        req.ifr_flags = short(req.ifr_flags & ~(IFF_UP | IFF_RUNNING));
    return ifreq_call(ifname, SIOCSIFFLAGS, &req);
}

int kernel_addr_request(const char* ifname, unsigned long request, uint32_t addr) {
    ifreq req{};
    put_addr(&req.ifr_addr, addr);
    return ifreq_call(ifname, request, &req);
}

int kernel_route(unsigned long request, uint32_t gw) {
    InetSocket s;
    if (s.fd < 0) return -errno;
    rtentry rt{};
    // Destination 0 with mask 0 is the default route. Adding and deleting share this code, so a
    // delete names the same destination, gateway and device as the add did.
    put_addr(&rt.rt_dst, 0);
    put_addr(&rt.rt_genmask, 0);
    put_addr(&rt.rt_gateway, gw);
    rt.rt_flags = RTF_UP | RTF_GATEWAY;
    rt.rt_dev = g_tap_name;
    return ioctl(s.fd, request, &rt) == 0 ? 0 : -errno;
}

// Decides for every interface request whether the kernel is asked as well or only the record
// changes.
bool is_tap(const char* ifname) { return g_tap_fd >= 0 && ifname && std::strcmp(ifname, g_tap_name) == 0; }

// The record of every interface request, and of the routes added.
struct Records {
    std::mutex mu;
    std::vector<plat_if_entry> ifs;
    std::vector<uint32_t> routes;
    // Call with mu held and drop the reference before unlocking: adding another interface may move
    // the vector's elements. An unknown name gets a zeroed entry, which plat_if_list leaves out
    // until it has an address.
    plat_if_entry& of(const char* ifname) {
        for (plat_if_entry& e : ifs)
            if (std::strcmp(e.name, ifname) == 0) return e;
        plat_if_entry e{};
        std::snprintf(e.name, sizeof e.name, "%s", ifname);
        ifs.push_back(e);
        return ifs.back();
    }
};
Records& R() {
    static Records r;
    return r;
}

// At most 15 characters, so the name and its terminator fit both ifr_name and plat_if_entry::name
// without being cut.
bool name_ok(const char* ifname) { return ifname && ifname[0] && std::strlen(ifname) < IFNAMSIZ; }

}  // namespace

bool plat_netns_enter(const char* name, char* error, size_t size) {
    // The name becomes one path component, so a slash, "." and ".." are refused to keep the file
    // inside kNetnsDir. With 64 characters at most, the path needs 14 + 1 + 64 + 1 = 80 bytes of
    // g_ns_path.
    if (!name || !name[0] || std::strchr(name, '/') || std::strlen(name) > 64 || !std::strcmp(name, ".") ||
        !std::strcmp(name, "..")) {
        if (error && size) std::snprintf(error, size, "bad namespace name");
        return false;
    }
    std::snprintf(g_ns_path, sizeof g_ns_path, "%s/%s", kNetnsDir, name);
    if (mkdir(kNetnsDir, 0755) != 0 && errno != EEXIST) {
        set_error(error, size, kNetnsDir);
        return false;
    }
    int fd = open(g_ns_path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        bool in = setns(fd, CLONE_NEWNET) == 0;
        if (!in) set_error(error, size, g_ns_path);
        close(fd);
        if (!in) return false;
    } else {
        // An empty file to serve as the mount point. O_EXCL makes this fail if the file does exist
        // and the first open failed for another reason, or if another process has just created it.
        int f = open(g_ns_path, O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0);
        if (f < 0) {
            set_error(error, size, g_ns_path);
            return false;
        }
        close(f);
        // unshare moves only the calling thread, hence thread-self: /proc/self would name the main
        // thread's namespace. The bind mount keeps the namespace alive and lets others enter it by
        // name.
        if (unshare(CLONE_NEWNET) != 0 || mount("/proc/thread-self/ns/net", g_ns_path, "none", MS_BIND, nullptr) != 0) {
            set_error(error, size, "cannot make the network namespace");
            unlink(g_ns_path);
            return false;
        }
        g_ns_created = 1;
        std::atexit(plat_netns_release);
        plat_add_reset_hook(plat_netns_release);
        for (int i = 0; i < 3; ++i) {
            struct sigaction sa {};
            sa.sa_handler = on_cleanup_signal;
            sigemptyset(&sa.sa_mask);
            // The previous action is saved for on_cleanup_signal to restore and pass the signal on
            // to.
            sigaction(kCleanupSignals[i], &sa, &g_old_action[i]);
        }
    }
    // The loopback keeps 127.0.0.1 for the firmware's own services.
    kernel_flags_set("lo", true);
    return true;
}

void plat_netns_release() { ns_remove(); }

int plat_lab_tap_open(const char* ifname, char* error, size_t size) {
    if (!name_ok(ifname)) return -1;
    // IPv6 stays off on the management interface.
    for (const char* conf : {"default", "all"}) {
        // "default" is what interfaces created later inherit, so this has to come before the TAP
        // is made; "all" covers those already there. A file that cannot be opened is skipped.
        std::string path = std::string("/proc/sys/net/ipv6/conf/") + conf + "/disable_ipv6";
        if (FILE* f = std::fopen(path.c_str(), "we")) {
            std::fputs("1", f);
            std::fclose(f);
        }
    }
    int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        set_error(error, size, "/dev/net/tun");
        return -1;
    }
    ifreq req{};
    // IFF_TAP carries whole Ethernet frames, and IFF_NO_PI leaves out the packet information
    // header, so each read or write on the descriptor is exactly one frame.
    req.ifr_flags = IFF_TAP | IFF_NO_PI;
    std::snprintf(req.ifr_name, IFNAMSIZ, "%s", ifname);
    if (ioctl(fd, TUNSETIFF, &req) != 0) {
        set_error(error, size, "TUNSETIFF");
        close(fd);
        return -1;
    }
    // The name is stored before the descriptor because a valid g_tap_fd is what makes the other
    // functions look at the name. The descriptor must stay open as long as lab mode lasts: the
    // interface is not persistent and vanishes with its last descriptor.
    std::snprintf(g_tap_name, sizeof g_tap_name, "%s", ifname);
    g_tap_fd = fd;
    return fd;
}

const char* plat_lab_ifname() { return g_tap_fd >= 0 ? g_tap_name : ""; }

uint32_t plat_listen_addr() { return g_tap_fd >= 0 ? INADDR_ANY : INADDR_LOOPBACK; }

int plat_if_addr_set(const char* ifname, uint32_t addr, uint32_t mask, uint32_t broadcast) {
    if (!name_ok(ifname)) return -EINVAL;
    if (is_tap(ifname)) {
        // The address goes first: setting it makes the kernel choose a default mask and broadcast,
        // which the next two requests then replace. A failure returns before the record is
        // changed.
        int r = kernel_addr_request(ifname, SIOCSIFADDR, addr);
        if (r == 0) r = kernel_addr_request(ifname, SIOCSIFNETMASK, mask);
        if (r == 0) r = kernel_addr_request(ifname, SIOCSIFBRDADDR, broadcast);
        if (r < 0) return r;
    }
    std::lock_guard<std::mutex> g(R().mu);
    plat_if_entry& e = R().of(ifname);
    e.addr = addr;
    e.mask = mask;
    e.broadcast = broadcast;
    return 0;
}

int plat_if_flags_set(const char* ifname, bool up) {
    if (!name_ok(ifname)) return -EINVAL;
    if (is_tap(ifname)) {
        int r = kernel_flags_set(ifname, up);
        if (r < 0) return r;
    }
    std::lock_guard<std::mutex> g(R().mu);
    plat_if_entry& e = R().of(ifname);
    e.flags = up ? (e.flags | PLAT_IFF_UP | PLAT_IFF_RUNNING) : (e.flags & ~(PLAT_IFF_UP | PLAT_IFF_RUNNING));
    return 0;
}

int plat_if_addr_delete(const char* ifname, uint32_t addr) {
    if (!name_ok(ifname)) return -EINVAL;
    {
        std::lock_guard<std::mutex> g(R().mu);
        plat_if_entry& e = R().of(ifname);
        // Address 0 means "none" in the record, so it is refused even when it equals the stored
        // value.
        if (e.addr != addr || addr == 0) return -EADDRNOTAVAIL;
        e.addr = e.mask = e.broadcast = 0;
    }
    // Linux has no SIOCDIFADDR for IPv4: setting 0.0.0.0 deletes the address.
    if (is_tap(ifname)) return kernel_addr_request(ifname, SIOCSIFADDR, 0);
    return 0;
}

int plat_if_hwaddr_set(const char* ifname, const uint8_t mac[6]) {
    if (!name_ok(ifname) || !mac) return -EINVAL;
    // Other interfaces report success and nothing is stored, as plat_if_entry has no hardware
    // address.
    if (!is_tap(ifname)) return 0;
    ifreq req{};
    req.ifr_hwaddr.sa_family = ARPHRD_ETHER;
    std::memcpy(req.ifr_hwaddr.sa_data, mac, 6);
    return ifreq_call(ifname, SIOCSIFHWADDR, &req);
}

int plat_if_list(plat_if_entry* out, int max) {
    std::lock_guard<std::mutex> g(R().mu);
    int n = 0;
    // Entries beyond max are neither copied nor counted, and a null out gives 0, so the result
    // cannot be used to ask how much room is needed.
    for (const plat_if_entry& e : R().ifs)
        if (e.addr != 0 && n < max && out) out[n++] = e;
    return n;
}

int plat_route_default_add(uint32_t gw) {
    if (g_tap_fd >= 0) {
        int r = kernel_route(SIOCADDRT, gw);
        // A route the kernel already has counts as success and is still recorded, so that
        // plat_route_flush will delete it.
        if (r < 0 && r != -EEXIST) return r;
    }
    std::lock_guard<std::mutex> g(R().mu);
    R().routes.push_back(gw);
    return 0;
}

void plat_route_flush() {
    std::vector<uint32_t> routes;
    {
        std::lock_guard<std::mutex> g(R().mu);
        // The list is taken over under the lock and the kernel is called without it. Routes added
        // meanwhile land in the new list and wait for the next flush. Failed deletes are ignored.
        routes.swap(R().routes);
    }
    if (g_tap_fd >= 0)
        for (uint32_t gw : routes) kernel_route(SIOCDELRT, gw);
}

uint32_t plat_route_default_get() {
    std::lock_guard<std::mutex> g(R().mu);
    return R().routes.empty() ? 0 : R().routes.back();
}

void plat_netif_reset() {
    std::lock_guard<std::mutex> g(R().mu);
    // Clears the records only; kernel addresses, kernel routes and the TAP stay as they are.
    R().ifs.clear();
    R().routes.clear();
}

// ---- Packet socket ----------------------------------------------------------

struct plat_raw_socket {
    // Both kinds of descriptor start at -1 so that plat_raw_close can also take down a socket that
    // plat_raw_open only half built.
    int fd = -1;
    int wake[2] = {-1, -1};
};

plat_raw_socket* plat_raw_open(const char* ifname) {
    if (!is_tap(ifname)) return nullptr;
    int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (fd < 0) return nullptr;
    sockaddr_ll sa{};
    sa.sll_family = AF_PACKET;
    sa.sll_protocol = htons(ETH_P_ALL);
    // An unknown name gives index 0, which bind would take as "every interface"; the check below
    // therefore refuses it.
    sa.sll_ifindex = int(if_nametoindex(ifname));
    auto* s = new plat_raw_socket;
    s->fd = fd;
    if (sa.sll_ifindex <= 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        pipe2(s->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        plat_raw_close(s);
        return nullptr;
    }
    return s;
}

int plat_raw_send(plat_raw_socket* s, const uint8_t* frame, size_t len) {
    if (!s || !frame) return -EINVAL;
    return send(s->fd, frame, len, 0) == ssize_t(len) ? 0 : -errno;
}

int plat_raw_recv(plat_raw_socket* s, uint8_t* buf, size_t size, uint64_t deadline) {
    if (!s) return -1;
    for (;;) {
        // Checked before polling, so a deadline already past returns 0 even if a frame is waiting.
        if (plat_ticks() >= deadline) return 0;
        // Short slices: the deadline is on the firmware's clock, which may
        // run faster than the host's.
        pollfd p[2] = {{s->fd, POLLIN, 0}, {s->wake[0], POLLIN, 0}};
        int r = poll(p, 2, 10);
        if (r < 0 && errno != EINTR) return -1;
        // The wake pipe is looked at before the frame, so an abort wins over pending data. Its
        // byte is never read, which keeps the pipe readable and makes later receives fail as well.
        if (p[1].revents) return -1;
        if (r <= 0 || !(p[0].revents & POLLIN)) continue;
        sockaddr_ll from{};
        socklen_t fl = sizeof from;
        ssize_t n = recvfrom(s->fd, buf, size, 0, reinterpret_cast<sockaddr*>(&from), &fl);
        if (n < 0) return -1;
        // A packet socket bound to all protocols also sees the frames this host transmits.
        if (from.sll_pkttype == PACKET_OUTGOING) continue;  // our own sends
        return int(n);
    }
}

void plat_raw_abort(plat_raw_socket* s) {
    if (!s || s->wake[1] < 0) return;
    // The result can be ignored: the write end does not block, and if the pipe is full it is
    // readable already, which is all the receiver needs.
    ssize_t r = write(s->wake[1], "x", 1);
    (void)r;
}

// Frees s, so a receive on another thread must have returned first; plat_raw_abort is the way to
// get it out.
void plat_raw_close(plat_raw_socket* s) {
    if (!s) return;
    if (s->fd >= 0) close(s->fd);
    for (int fd : s->wake)
        if (fd >= 0) close(fd);
    delete s;
}
