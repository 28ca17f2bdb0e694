#include "cli/remote_session.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/settings_holders.h"

int remote_idle_seconds() {
    const int32_t t = int32_t(idle_timeout_get());
    if (t < 0) return 300;
    if (t == 0) return 2147483647;
    return t;
}

void remote_peer_addr(int sock, uint8_t out[4]) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    std::memset(out, 0, 4);
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET) return;
    std::memcpy(out, &sa.sin_addr.s_addr, 4);
}

void remote_close(int sock) {
    char buf[256];
    for (int i = 0; i < 16 && recv(sock, buf, sizeof buf, MSG_DONTWAIT) > 0; ++i) {
    }
    shutdown(sock, SHUT_WR);
    close(sock);
}
