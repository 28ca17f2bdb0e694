// A UDP peer of a test (a syslog server, say): a socket on the loopback at a
// port the kernel picks, that keeps what it receives.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "tests/support/test_board.h"

namespace testsupport {

class UdpReceiver {
public:
    UdpReceiver() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        socklen_t len = sizeof sa;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~UdpReceiver() { close(fd_); }
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;
    uint16_t port() const { return port_; }
    // One datagram, or "" when none arrives within the wait.
    std::string next(int wait_ms = 5000) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, wait_ms) != 1) return "";
        char buf[2048];
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, size_t(n)) : "";
    }
    // True once a datagram holding `what` has come, within ms; what came is
    // kept in all().
    bool got(const std::string& what, int ms = 30000) {
        return within(
            [&] {
                for (std::string d = next(0); !d.empty(); d = next(0)) all_ += d + "\n";
                return all_.find(what) != std::string::npos;
            },
            ms);
    }
    const std::string& all() const { return all_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::string all_;
};

}  // namespace testsupport
