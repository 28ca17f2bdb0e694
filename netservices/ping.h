// Ping: ICMP echo requests to one IPv4 host from the caller's thread, the
// replies printed on the console when asked, and the counts of the last run
// for the web page.
#pragma once
#include <cstdint>

#include "core/log.h"

constexpr uint32_t LOG_PING = LOG_MODULE_PING;
constexpr int PING_FLAG_PRINT = 0x1;
constexpr int PING_REQUEST_LEN = 72;
constexpr uint16_t PING_IDENT = 0x1234;  // on the wire as 0x34, 0x12

// Fields of ping_result_get.
enum : int {
    PING_RESULT_HOST = 1,
    PING_RESULT_SENT = 2,
    PING_RESULT_RECEIVED = 3,
    PING_RESULT_OTHER = 4,
    PING_RESULT_SUCCESS = 5,
};

// target in host byte order. 0, or -11 when ICMP or its socket is not
// available.
int ping_run(uint32_t target, int count, int flags);
int ping_open(uint32_t target, int count, int flags);
void ping_loop(int fd, uint32_t target, int count, int flags);
// True when the datagram (an IPv4 packet) is the echo reply of sequence
// number `seq` from the target; prints the reply line with PING_FLAG_PRINT.
bool ping_print_reply(const uint8_t* datagram, int length, uint32_t sender, uint32_t target, int flags,
                      uint16_t seq);
uint16_t ping_checksum(const uint8_t* data, int length);
// The field of the last run; -4 for another number.
int ping_result_get(int field);
