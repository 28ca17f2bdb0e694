// Time, time zones and the SNTP client beyond what net_util.h declares for
// the settings items. The board clock always holds local time: UTC plus the
// zone offset plus one hour while daylight saving is on.
#pragma once
#include <cstdint>
#include <ctime>

#include "netservices/net_util.h"

constexpr int TIMEZONE_COUNT = 75;

// The clock as a broken-down date and time: 0, -1 for a null argument or
// before datetime_init.
int datetime_get(struct tm* tm);
int timezone_count();
// The row's name, or null for i >= 75; its offset in seconds, or 0.
const char* timezone_name_get(int i);
int32_t timezone_table_offset_get(int i);
// No zone selected, offset 0 and daylight saving off, as at power-on; the
// clock is left as it is (tests of a process that runs many boards).
void timezone_reset();

// SNTP query results.
enum : int {
    SNTP_RESULT_SUCCESS = 1,
    SNTP_RESULT_FAILURE = 2,
    SNTP_RESULT_BAD_SERVER = 3,
    SNTP_RESULT_SOCKET = 4,
    SNTP_RESULT_NO_ANSWER = 5,
    SNTP_RESULT_REFUSED = 6,  // a kiss-of-death: the server asks not to be asked
};
// Seconds from one poll of the configured server to the next: the poll
// interval; after a failed query at most 180 s; after `kisses`
// kiss-of-death answers in a row, the interval doubled for each but the
// first, up to a week (or the interval when longer).
uint32_t sntp_poll_wait_s(uint32_t interval_minutes, int failed, int kisses);
int sntp_timeout_set(int seconds);  // below 1: 5
int sntp_timeout_get();
// The clock value the last query set (or the clock when it failed), as
// wide as the clock.
int64_t sntp_last_time_get();
int sntp_last_result_get();
// Queries server now: a result code (2 before datetime_init).
int sntp_sync_now(const char* server, int timeout);
// 0 for a valid IPv4 address text (inet_aton's rules), -1 otherwise.
int sntp_server_parse(const char* text, uint32_t* address);
