// A host in a network namespace of its own, wired by a veth pair to the
// test: the test's end stays in a fresh namespace of the calling thread,
// ready to be attached to a front port of an in-process board. Needs root
// and iproute2; skip_reason() says why not.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace nstest {

inline int sh(const std::string& cmd) {
    int r = std::system((cmd + " >/dev/null 2>&1").c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

// What a shell command prints on its standard output.
inline std::string sh_out(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// Runs fn in a thread entered into the network namespace `ns` (sockets it
// opens stay there); fn does not run when the thread cannot enter.
template <class F>
void in_ns(const std::string& ns, F fn) {
    std::thread t([&] {
        int nsfd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
        if (nsfd < 0) return;
        const bool in = setns(nsfd, CLONE_NEWNET) == 0;
        close(nsfd);
        if (in) fn();
    });
    t.join();
}

// A packet socket on interface ifname of namespace ns (every frame, both
// directions, non-blocking); -1 on failure.
inline int packet_socket(const std::string& ns, const std::string& ifname) {
    int fd = -1;
    in_ns(ns, [&] {
        int s = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ALL));
        sockaddr_ll sa{};
        sa.sll_family = AF_PACKET;
        sa.sll_protocol = htons(ETH_P_ALL);
        sa.sll_ifindex = int(if_nametoindex(ifname.c_str()));
        if (s >= 0 && sa.sll_ifindex > 0 && bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) fd = s;
        else if (s >= 0) close(s);
    });
    return fd;
}

// The next frame arriving on packet socket fd (frames it sent itself are
// skipped) for which match(frame) holds, within ms; empty when none does.
template <class Match>
std::vector<uint8_t> next_frame(int fd, int ms, Match match) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::vector<uint8_t> buf(2048);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) continue;
        sockaddr_ll from{};
        socklen_t fl = sizeof from;
        const ssize_t n = recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fl);
        if (n <= 0 || from.sll_pkttype == PACKET_OUTGOING) continue;
        std::vector<uint8_t> f(buf.begin(), buf.begin() + n);
        if (match(f)) return f;
    }
}

// Drops what is queued on fd.
inline void drain(int fd) {
    uint8_t buf[2048];
    while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

inline std::string find_ip() {
    for (const char* p : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

// Makes this thread's own network namespace for a lab whose switch cable
// ends live here (where the board opens its front-port sockets), after the
// checks the lab needs: root, iproute2 in *ip, and `tool` on the path when
// not null. Empty on success, else why the lab cannot run.
inline std::string enter_lab_namespace(std::string* ip, const char* tool) {
    if (geteuid() != 0) return "needs root for network namespaces";
    *ip = find_ip();
    if (ip->empty()) return "iproute2 (ip) is not installed";
    if (tool && sh(std::string("command -v ") + tool) != 0) return std::string(tool) + " is not installed";
    if (unshare(CLONE_NEWNET) != 0) return "cannot create a network namespace";
    return "";
}

// The namespace a board started with "--netns NAME" makes. The board
// removes it when it stops, but not when it is killed (a failing test's
// Child kills it): the guard removes it too. Declare it before the board's
// Child, so that it goes after the board.
class BoardNetns {
public:
    explicit BoardNetns(std::string name) : name_(std::move(name)) {}
    BoardNetns(const BoardNetns&) = delete;
    BoardNetns& operator=(const BoardNetns&) = delete;
    ~BoardNetns() {
        const std::string ip = find_ip();
        if (!ip.empty()) sh(ip + " netns del " + name_);
    }
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

class NetnsHost {
public:
    // Makes the host "<prefix><pid>h" with eth0 at `mac` ("02:00:..."), and
    // the switch's end "<prefix><pid>p"; empty on success, else why not.
    std::string create(const std::string& prefix, const std::string& mac) {
        if (geteuid() != 0) return "needs root for network namespaces";
        ip_ = find_ip();
        if (ip_.empty()) return "iproute2 (ip) is not installed";
        // This thread (and what it starts) lives in a namespace of its own,
        // so the switch's end of the cable stays out of the host's.
        if (unshare(CLONE_NEWNET) != 0) return "cannot create a network namespace";
        const std::string tag = prefix + std::to_string(getpid() % 100000);
        host_ = tag + "h";
        if (sh(ip_ + " netns add " + host_) != 0) return "cannot create network namespaces";
        made_ = true;
        sw_if_ = tag + "p";
        if (sh(ip_ + " link add " + sw_if_ + " type veth peer name eth0 netns " + host_) != 0) return "no veth pair";
        sh(in_host("sysctl -w net.ipv6.conf.all.disable_ipv6=1"));
        // The switch's end too, or its kernel's MLD and router solicitations
        // reach the host as if the switch had sent them.
        sh("sysctl -q -w net.ipv6.conf." + sw_if_ + ".disable_ipv6=1");
        for (const std::string& c : std::vector<std::string>{"link set lo up", "link set eth0 address " + mac, "link set eth0 up"}) {
            if (sh(in_host(ip_ + " " + c)) != 0) return "cannot set up the host: " + c;
        }
        if (sh(ip_ + " link set " + sw_if_ + " up") != 0) return "cannot bring up " + sw_if_;
        return "";
    }
    ~NetnsHost() {
        if (made_) sh(ip_ + " netns del " + host_);
    }
    const std::string& switch_if() const { return sw_if_; }
    std::string in_host(const std::string& cmd) const { return ip_ + " netns exec " + host_ + " " + cmd; }
    // Runs `ip ARGS` in the host.
    int host_ip(const std::string& args) const { return sh(in_host(ip_ + " " + args)); }

    // Sends one frame from the host's eth0 (a thread entered into the
    // host's namespace opens a packet socket there).
    bool send(const std::vector<uint8_t>& f) const {
        bool ok = false;
        in_host_thread([&] {
            int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
            if (fd < 0) return;
            sockaddr_ll sa{};
            sa.sll_family = AF_PACKET;
            sa.sll_ifindex = static_cast<int>(if_nametoindex("eth0"));
            sa.sll_halen = 6;
            std::memcpy(sa.sll_addr, f.data(), 6);
            ok = sa.sll_ifindex > 0 && sendto(fd, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&sa),
                                              sizeof sa) == static_cast<ssize_t>(f.size());
            close(fd);
        });
        return ok;
    }

    // A packet socket on the host's eth0 that receives every frame the
    // host's cable brings (opened in the host's namespace); -1 on failure.
    // The caller closes it.
    int open_capture() const {
        int fd = -1;
        in_host_thread([&] {
            int s = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
            if (s < 0) return;
            sockaddr_ll sa{};
            sa.sll_family = AF_PACKET;
            sa.sll_protocol = htons(ETH_P_ALL);
            sa.sll_ifindex = static_cast<int>(if_nametoindex("eth0"));
            if (sa.sll_ifindex > 0 && bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
                fd = s;
            } else {
                close(s);
            }
        });
        return fd;
    }

private:
    // Runs fn in a thread entered into the host's namespace (sockets it
    // opens stay there); fn does not run when the thread cannot enter.
    template <typename F>
    void in_host_thread(F&& fn) const {
        in_ns(host_, fn);
    }

    std::string ip_, host_, sw_if_;
    bool made_ = false;
};

}  // namespace nstest
