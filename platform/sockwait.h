// Waits of the TCP/IP stack's socket calls (select, receive and send
// time-outs) on the firmware's clock rather than the host's, so the network
// clients' time-outs follow a scaled or stepped clock like every other wait.
#pragma once
#include <cstddef>
#include <cstdint>

// Waits until `fd` is ready for `events` (poll(2) bits) or `usec` of
// firmware time have passed. Returns the ready events (> 0), 0 on time-out,
// -1 when poll fails (errno set).
int plat_fd_wait(int fd, short events, uint64_t usec);

// Sends all `n` bytes of `p` on the stream socket `fd`, waiting at most
// `usec` of firmware time for room each time the socket is full. False when
// the peer stalls that long or the connection fails.
bool plat_fd_send_all(int fd, const void* p, size_t n, uint64_t usec);
