#include "platform/sockwait.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"

namespace {
// Longest host-time slice of one poll: the clock's scale or a step can
// change while a socket is watched, and a slice this short notices it.
constexpr int SLICE_MS = 10;
}  // namespace

int plat_fd_wait(int fd, short events, uint64_t usec) {
    const uint64_t deadline = plat_time_us() + usec;
    for (;;) {
        const uint64_t now = plat_time_us();
        const double scale = plat_clock_scale();
        int slice = SLICE_MS;
        if (now >= deadline) {
            slice = 0;  // one last look, so a zero time-out still polls once
        } else if (scale > 0) {
            double host_ms = double(deadline - now) / 1000.0 / scale;
            slice = std::clamp(int(host_ms + 0.999), 1, SLICE_MS);
        }
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, slice);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r > 0) return p.revents ? p.revents : events;
        if (now >= deadline) return 0;
    }
}

bool plat_fd_send_all(int fd, const void* p, size_t n, uint64_t usec) {
    const auto* b = static_cast<const uint8_t*>(p);
    while (n > 0) {
        if (plat_fd_wait(fd, POLLOUT, usec) <= 0) return false;
        ssize_t w = send(fd, b, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (w <= 0) return false;
        b += w;
        n -= size_t(w);
    }
    return true;
}
