// Time, time zones and the SNTP client (RFC 4330, unicast client mode).
//
// Lock order: "sntp" before "datetime" (a query that sets the clock).
#include "netservices/datetime.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/cursor.h"
#include "core/log.h"
#include "core/sal.h"
#include "netservices/net_log.h"
#include "platform/clock.h"

namespace {

// Offset of a zone from its name's prefix: "(GMT+hh:mm)", "(GMT-hh:mm)" or
// "(GMT)".
constexpr int32_t zone_offset(std::string_view name) {
    if (name.size() < 11 || name[4] == ')') return 0;
    const int32_t h = (name[5] - '0') * 10 + (name[6] - '0');
    const int32_t m = (name[8] - '0') * 10 + (name[9] - '0');
    return (name[4] == '-' ? -1 : 1) * (h * 3600 + m * 60);
}

constexpr const char* timezone_table[TIMEZONE_COUNT] = {
    "(GMT-12:00) International Date Line West",
    "(GMT-11:00) Midway Island, Samoa",
    "(GMT-10:00) Hawaii",
    "(GMT-09:00) Alaska",
    "(GMT-08:00) Pacific Time (US & Canada); Tijuana",
    "(GMT-07:00) Arizona",
    "(GMT-07:00) Chihuahua, La Paz, Mazatlan",
    "(GMT-07:00) Mounttain Time",
    "(GMT-06:00) Central America",
    "(GMT-06:00) Central Time (US & Canada)",
    "(GMT-06:00) Guadalajara, Mexico City, Monterrey",
    "(GMT-06:00) Saskatchewan",
    "(GMT-05:00) Bogota, Lima, Quito",
    "(GMT-05:00) Eastern Time(US & Canada)",
    "(GMT-05:00) Indiana (East)",
    "(GMT-04:00) Atlantic Time(Canada)",
    "(GMT-04:00) Caracas, La Paz",
    "(GMT-04:00) Santiago",
    "(GMT-03:30) Newfoundland",
    "(GMT-03:00) Brasilla",
    "(GMT-03:00) Buenos Aires, Georgetown",
    "(GMT-03:00) Greenland",
    "(GMT-02:00) Mid-Atlantic",
    "(GMT-01:00) Azores",
    "(GMT-01:00) Cape Verde Is",
    "(GMT)       Casablanca, Monrovia",
    "(GMT)       Greenwich Mean Time : Dublin, Edinburg, Lisbon, London",
    "(GMT+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna",
    "(GMT+01:00) Belgrade, Bratislava, Budapest, Ljubljana, Prague",
    "(GMT+01:00) Brussels, Copenhagen, Madrid, Paris",
    "(GMT+01:00) Sarajevo, Skopje, Warsaw, Zagreb",
    "(GMT+01:00) West Central Africa",
    "(GMT+02:00) Athens, Beirut, Istanbul, Minsk",
    "(GMT+02:00) Bucharest",
    "(GMT+02:00) Cairo",
    "(GMT+02:00) Harare, Pretoria",
    "(GMT+02:00) Helsinki, Kyiv, Riga, Sofia, Tallin, Vilnius",
    "(GMT+02:00) Jerusalem",
    "(GMT+03:00) Baghdad",
    "(GMT+03:00) Kuwait, Riyadh",
    "(GMT+03:00) Moscow, St.Petersburg, Volgograd",
    "(GMT+03:00) Nairobi",
    "(GMT+03:30) Tehran",
    "(GMT+04:00) Abu Dhabi, Muscat",
    "(GMT+04:00) Baku, Tbilisi, Yerevan",
    "(GMT+04:30) Kabul",
    "(GMT+05:00) Ekaterinburg",
    "(GMT+05:00) Islamabad, Karachi, Tashkent",
    "(GMT+05:30) Chennai, Kolkata, Mumbai, New Delhi",
    "(GMT+05:45) Kathmandu",
    "(GMT+06:00) Almaty, Novosibirsk",
    "(GMT+06:00) Astana, Dhaka",
    "(GMT+06:00) Sri Jayawardenepura",
    "(GMT+06:30) Rangoon",
    "(GMT+07:00) Bangkok, Hanoi, Jakarta",
    "(GMT+07:00) Krasnoyarsk",
    "(GMT+08:00) Beijing, Chongging, Hongkong, Urumqi",
    "(GMT+08:00) Irkutsk, Ulaan Bataar",
    "(GMT+08:00) Kuala Lumpur, Singapore",
    "(GMT+08:00) Perth",
    "(GMT+08:00) Taipei",
    "(GMT+09:00) Osaka, Sapporo, Tokyo",
    "(GMT+09:00) Seoul",
    "(GMT+09:00) Yakutsk",
    "(GMT+09:30) Adelaide",
    "(GMT+09:30) Darwin",
    "(GMT+10:00) Brisbane",
    "(GMT+10:00) Canberra, Melbourne, Sydney",
    "(GMT+10:00) Guam, Port Moresby",
    "(GMT+10:00) Hobart",
    "(GMT+10:00) Vladivostok",
    "(GMT+11:00) Magadan, Solomon Is, New Caledonia",
    "(GMT+12:00) Auckland, Wellington",
    "(GMT+12:00) Fiji, Kamchatka, Marshall Is",
    "(GMT+13:00) Nuku'alofa",
};
static_assert(zone_offset(timezone_table[0]) == -43200 && zone_offset(timezone_table[18]) == -12600 &&
              zone_offset(timezone_table[26]) == 0 && zone_offset(timezone_table[49]) == 20700 &&
              zone_offset(timezone_table[74]) == 46800);

constexpr uint32_t NTP_UNIX_DELTA = 2208988800u;  // 1900 to 1970
constexpr int64_t NTP_ERA = int64_t(1) << 32;     // seconds of one NTP era
// The firmware's build date ("Build Date" of the system view,
// Thu Dec 4 16:12:47 2008 UTC): no correct server sends an earlier time.
constexpr int64_t FIRMWARE_BUILD_TIME = 1228407167;
constexpr int NTP_PACKET = 48;
constexpr uint16_t NTP_PORT = 123;
constexpr int SNTP_THREAD_SLEEP_S = 30;
constexpr uint32_t SNTP_RETRY_S = 180;
constexpr uint64_t SNTP_KISS_MAX_S = 7 * 24 * 3600;
constexpr int DEFAULT_TIMEOUT_S = 5;

bool g_init = false;
sal_mutex_t g_datetime, g_sntp;

// Time state, under "datetime".
int32_t g_zone_offset = 0;
int32_t g_zone_index = -1;
int g_dst = 0;

// SNTP state, under "sntp".
struct sntp_state {
    int enabled = 0;
    char server[128] = {};
    int timeout = DEFAULT_TIMEOUT_S;
    uint32_t interval = 1440;
    int last_result = 0;
    int64_t last_time = 0;
    uint32_t last_query = 0;
    int last_failed = 0;
    int kisses = 0;  // kiss-of-death answers in a row from this server
} g_sntp_state;

int64_t clock_now() { return plat_calendar_get(); }

void log_time_set(int64_t t) {
    time_t tt = time_t(t);
    struct tm tm {};
    char text[32] = "";
    if (gmtime_r(&tt, &tm)) asctime_r(&tm, text);
    log_printf(LOG_LEVEL_INFO, LOG_TIME, "System time set to %s", text);
}

// The unpacked SNTP message.
struct sntp_packet {
    int leap, version, mode, stratum, poll;
    int8_t precision;
    double root_delay, root_dispersion;
    uint8_t reference_id[4];
    double reference, originate, receive, transmit;
    uint64_t originate_raw, transmit_raw;
};

double fixed_16_16(uint32_t v) { return double(v) / 65536.0; }
// A timestamp as seconds since 1970. RFC 4330 section 3: a seconds word
// whose high bit is set lies in 1968-2036 (era 0, from 1900); one whose
// high bit is clear lies in 2036-2104 (era 1, from 7 February 2036
// 06:28:16 UTC).
double timestamp(uint64_t raw) {
    const uint32_t s = uint32_t(raw >> 32);
    const int64_t era = (s & 0x80000000u) ? 0 : NTP_ERA;
    return double(int64_t(s) + era - int64_t(NTP_UNIX_DELTA)) + double(uint32_t(raw)) / 4294967296.0;
}

bool sntp_decode(std::span<const uint8_t> in, sntp_packet* p) {
    frame_reader r(in);
    const uint8_t b0 = r.get_u8();
    p->leap = b0 >> 6;
    p->version = (b0 >> 3) & 7;
    p->mode = b0 & 7;
    p->stratum = r.get_u8();
    p->poll = r.get_u8();
    p->precision = int8_t(r.get_u8());
    p->root_delay = fixed_16_16(r.get_be32());
    p->root_dispersion = fixed_16_16(r.get_be32());
    r.get_bytes(p->reference_id);
    p->reference = timestamp(r.get_be64());
    p->originate_raw = r.get_be64();
    p->originate = timestamp(p->originate_raw);
    p->receive = timestamp(r.get_be64());
    p->transmit_raw = r.get_be64();
    p->transmit = timestamp(p->transmit_raw);
    return r.ok();
}

// An answer that RFC 4330 says a client must not use.
bool sntp_unusable(const sntp_packet& p) {
    return p.mode != 4 || p.leap == 3 || p.stratum == 0 || p.stratum > 15 || p.transmit_raw == 0;
}

// The server's answer to this query: from its address and port, whole, and
// echoing our transmit time. Anything else is dropped and the wait goes on,
// so that no other host can end a query with one datagram.
bool sntp_is_answer(std::span<const uint8_t> in, const sockaddr_in& from, const sockaddr_in& to, uint64_t t1_raw,
                    sntp_packet* p) {
    return in.size() == size_t(NTP_PACKET) && from.sin_addr.s_addr == to.sin_addr.s_addr &&
           from.sin_port == to.sin_port && sntp_decode(in, p) && p->originate_raw == t1_raw;
}

// One query: 0 with the UTC time in *seconds; -2 socket set-up, -3 send,
// -4 no answer within the time-out, -5 an answer failing the RFC 4330
// checks or giving a time before the firmware was built, -6 a kiss-of-death
// (stratum 0: the server asks not to be asked).
int sntp_query(uint32_t address, int timeout, int64_t* seconds) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -2;
    struct closer {
        int fd;
        ~closer() { close(fd); }
    } c{fd};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(NTP_PORT);
    to.sin_addr.s_addr = htonl(address);
    uint8_t msg[NTP_PACKET] = {};
    // T1 goes out cut to the NTP seconds word (the era is implied) and
    // comes back as the originate time; the offset below uses its full value.
    const int64_t t1 = clock_now();
    const uint64_t t1_raw = uint64_t(uint32_t(t1 + NTP_UNIX_DELTA)) << 32;
    frame_writer w(msg, sizeof msg);
    w.put_u8(0 << 6 | 4 << 3 | 3);  // no leap warning, version 4, client
    w.skip(39);
    w.put_be64(t1_raw);
    if (sendto(fd, msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != NTP_PACKET) return -3;
    // The time-out is on the firmware's clock: wait in short slices.
    const uint64_t deadline = plat_ticks() + uint64_t(timeout) * 1000000 / PLAT_TICK_US;
    uint8_t in[NTP_PACKET + 1];  // one byte more: a longer datagram is no answer
    sntp_packet p{};
    for (;;) {
        if (plat_ticks() >= deadline) return -4;
        pollfd pf{fd, POLLIN, 0};
        if (poll(&pf, 1, 10) <= 0) continue;
        sockaddr_in from{};
        socklen_t fl = sizeof from;
        const ssize_t n = recvfrom(fd, in, sizeof in, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fl);
        if (n >= 0 && sntp_is_answer(std::span<const uint8_t>(in, size_t(n)), from, to, t1_raw, &p)) break;
    }
    if (p.mode == 4 && p.stratum == 0) return -6;
    if (sntp_unusable(p)) return -5;
    // Every time here is in seconds since 1970, 64 bits wide, as the
    // calendar is.
    const double t4 = double(clock_now());
    const double offset = ((p.receive - double(t1)) + (p.transmit - t4)) / 2;
    const int64_t utc = int64_t(std::floor(t4 + offset));
    if (utc < FIRMWARE_BUILD_TIME) return -5;  // older than this firmware: wrong
    *seconds = utc;
    return 0;
}

// One synchronisation against server (under "sntp").
int sntp_sync(const char* server, int timeout) {
    if (timeout < 1) timeout = DEFAULT_TIMEOUT_S;
    uint32_t address = 0;
    int result = SNTP_RESULT_BAD_SERVER;
    int64_t received = 0;
    if (sntp_server_parse(server, &address) == 0) {
        const int q = sntp_query(address, timeout, &received);
        result = q == 0 ? SNTP_RESULT_SUCCESS
                 : q == -2 || q == -3 ? SNTP_RESULT_SOCKET
                 : q == -4 ? SNTP_RESULT_NO_ANSWER
                 : q == -6 ? SNTP_RESULT_REFUSED
                           : SNTP_RESULT_FAILURE;
    }
    // The back-off is the configured server's: kisses from another one
    // asked by hand do not count.
    if (server && std::strcmp(server, g_sntp_state.server) == 0) {
        if (result == SNTP_RESULT_REFUSED) ++g_sntp_state.kisses;
        else if (result == SNTP_RESULT_SUCCESS) g_sntp_state.kisses = 0;
    }
    int64_t value = clock_now();
    if (result == SNTP_RESULT_SUCCESS) {
        log_printf(LOG_LEVEL_INFO, LOG_SNTP, "SNTP query for server %s successfully", server);
        sal_mutex_guard g(g_datetime);
        value = received + g_zone_offset + 3600 * g_dst;
        log_time_set(value);
        plat_calendar_set(value);
    } else {
        log_printf(LOG_LEVEL_INFO, LOG_SNTP, "SNTP query for server %s failed", server ? server : "");
    }
    g_sntp_state.last_result = result;
    g_sntp_state.last_time = value;
    return result;
}

// Polling needs "eth1" up with a real address.
bool eth1_usable() {
    net_if_info info{};
    if (net_util_if_info_get("eth1", &info, 0) < 0) return false;
    info.ipaddr[15] = 0;
    return (info.state == 2 || info.state == 3) && std::strcmp(info.ipaddr, "127.0.0.1") != 0;
}

void sntp_thread(void*) {
    for (;;) {
        {
            sal_mutex_guard g(g_sntp);
            sntp_state& s = g_sntp_state;
            if (s.enabled && s.server[0] && eth1_usable()) {
                const uint32_t now = uint32_t(clock_now());
                if (s.last_query == 0) s.last_query = now - s.interval * 60;  // due at once
                const uint32_t since = now - s.last_query;
                if (since >= sntp_poll_wait_s(s.interval, s.last_failed, s.kisses)) {
                    const int result = sntp_sync(s.server, s.timeout);
                    s.last_query = uint32_t(clock_now());
                    s.last_failed = result != SNTP_RESULT_SUCCESS;
                }
            }
        }
        sal_sleep(SNTP_THREAD_SLEEP_S);
    }
}

}  // namespace

uint32_t sntp_poll_wait_s(uint32_t interval_minutes, int failed, int kisses) {
    const uint64_t period = uint64_t(interval_minutes) * 60;
    if (kisses > 0) {
        // RFC 4330: a kissed client must ask that server less often. Each
        // kiss in a row doubles the wait, from one poll period up to a week
        // (or the period, when that is longer).
        const uint64_t most = std::max<uint64_t>(period, SNTP_KISS_MAX_S);
        const uint64_t wait = period << std::min(kisses - 1, 20);
        return uint32_t(std::min(wait, most));
    }
    if (failed) return uint32_t(std::min<uint64_t>(period, SNTP_RETRY_S));
    return uint32_t(period);
}

void datetime_init() {
    g_datetime = sal_mutex_create("datetime");
    g_sntp = sal_mutex_create("sntp");
    g_init = true;
    sal_thread_create("sntp", 4096, 128, sntp_thread, nullptr);
}

int datetime_set(const struct tm* tm) {
    if (!tm || !g_init) return -1;
    // Years 1903 to 2037, as the target's 32-bit time conversion takes them;
    // any other date leaves the clock.
    if (tm->tm_year < 3 || tm->tm_year > 137) return -1;
    // A date that does not exist (30 February, 31 April) is refused rather
    // than rolled into the next month.
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (tm->tm_mon < 0 || tm->tm_mon > 11 || tm->tm_hour < 0 || tm->tm_hour > 23 || tm->tm_min < 0 ||
        tm->tm_min > 59 || tm->tm_sec < 0 || tm->tm_sec > 59)
        return -1;
    const int year = tm->tm_year + 1900;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (tm->tm_mday < 1 || tm->tm_mday > kDays[tm->tm_mon] + (tm->tm_mon == 1 && leap ? 1 : 0)) return -1;
    struct tm copy = *tm;
    const int64_t t = int64_t(timegm(&copy));
    plat_calendar_set(t);
    log_time_set(t);
    return 0;
}

int datetime_get(struct tm* tm) {
    if (!tm || !g_init) return -1;
    time_t t = time_t(clock_now());
    return gmtime_r(&t, tm) ? 0 : -1;
}

int timezone_offset_set(int32_t seconds) {
    if (!g_init) return -1;
    {
        sal_mutex_guard g(g_datetime);
        if (seconds == g_zone_offset) return 0;
    }
    log_printf(LOG_LEVEL_INFO, LOG_TIME, "Timezone difference set to %d seconds", int(seconds));
    sal_mutex_guard g(g_datetime);
    plat_calendar_set(clock_now() - g_zone_offset + seconds);
    g_zone_offset = seconds;
    return 0;
}

int32_t timezone_offset_get() {
    if (!g_init) return 0;
    sal_mutex_guard g(g_datetime);
    return g_zone_offset;
}

int daylight_saving_set(uint8_t on) {
    if (!g_init) return -1;
    const int want = on != 0;
    {
        sal_mutex_guard g(g_datetime);
        if (want == g_dst) return 0;
    }
    log_printf(LOG_LEVEL_INFO, LOG_TIME, "Daylight saving is set %s", want ? "enabled" : "disabled");
    sal_mutex_guard g(g_datetime);
    plat_calendar_set(clock_now() + (want ? 3600 : -3600));
    g_dst = want;
    return 0;
}

uint8_t daylight_saving_get() {
    if (!g_init) return 0;
    sal_mutex_guard g(g_datetime);
    return uint8_t(g_dst);
}

int timezone_count() { return TIMEZONE_COUNT; }

const char* timezone_name_get(int i) { return i >= 0 && i < TIMEZONE_COUNT ? timezone_table[i] : nullptr; }

int32_t timezone_table_offset_get(int i) { return i >= 0 && i < TIMEZONE_COUNT ? zone_offset(timezone_table[i]) : 0; }

void timezone_reset() {
    if (!g_init) return;
    sal_mutex_guard g(g_datetime);
    g_zone_offset = 0;
    g_zone_index = -1;
    g_dst = 0;
}

int timezone_set(uint32_t index) {
    if (index >= uint32_t(TIMEZONE_COUNT) || !g_init) return -1;
    log_printf(LOG_LEVEL_INFO, LOG_TIME, "Timezone set to %s", timezone_table[index]);
    {
        sal_mutex_guard g(g_datetime);
        g_zone_index = int32_t(index);
    }
    return timezone_offset_set(zone_offset(timezone_table[index]));
}

uint32_t timezone_get() {
    if (!g_init) return 0;
    for (;;) {
        {
            sal_mutex_guard g(g_datetime);
            if (g_zone_index >= 0) return uint32_t(g_zone_index);
            for (int i = 0; i < TIMEZONE_COUNT; ++i) {
                if (zone_offset(timezone_table[i]) != g_zone_offset) continue;
                g_zone_index = i;
                return uint32_t(i);
            }
        }
        // No row has this offset: back to GMT, which row 25 has.
        timezone_offset_set(0);
    }
}

int sntp_enable_set(uint8_t on) {
    if (!g_init) return -1;
    sal_mutex_guard g(g_sntp);
    if (on && !g_sntp_state.enabled) {
        g_sntp_state.last_query = 0;
        g_sntp_state.kisses = 0;
    }
    g_sntp_state.enabled = on != 0;
    return 0;
}

uint8_t sntp_enable_get() {
    if (!g_init) return 0;
    sal_mutex_guard g(g_sntp);
    return uint8_t(g_sntp_state.enabled);
}

int sntp_server_set(const char* server) {
    if (!g_init || !server || !server[0] || std::strlen(server) >= sizeof g_sntp_state.server ||
        sntp_server_parse(server, nullptr) != 0)
        return -1;
    sal_mutex_guard g(g_sntp);
    if (std::strcmp(server, g_sntp_state.server) != 0) {
        g_sntp_state.last_query = 0;
        g_sntp_state.kisses = 0;
    }
    std::snprintf(g_sntp_state.server, sizeof g_sntp_state.server, "%s", server);
    return 0;
}

int sntp_server_get(char* buf, int size) {
    if (!buf || size <= 1 || !g_init) return -1;
    sal_mutex_guard g(g_sntp);
    std::snprintf(buf, size_t(size), "%s", g_sntp_state.server);
    return 0;
}

int sntp_interval_set(uint32_t minutes) {
    if (!g_init || minutes == 0) return -1;
    sal_mutex_guard g(g_sntp);
    g_sntp_state.interval = minutes;
    return 0;
}

uint32_t sntp_interval_get() {
    if (!g_init) return 0;
    sal_mutex_guard g(g_sntp);
    return g_sntp_state.interval;
}

int sntp_timeout_set(int seconds) {
    if (!g_init) return -1;
    sal_mutex_guard g(g_sntp);
    g_sntp_state.timeout = seconds < 1 ? DEFAULT_TIMEOUT_S : seconds;
    return 0;
}

int sntp_timeout_get() {
    if (!g_init) return 0;
    sal_mutex_guard g(g_sntp);
    return g_sntp_state.timeout;
}

int64_t sntp_last_time_get() {
    if (!g_init) return 0;
    sal_mutex_guard g(g_sntp);
    return g_sntp_state.last_time;
}

int sntp_last_result_get() {
    if (!g_init) return 0;
    sal_mutex_guard g(g_sntp);
    return g_sntp_state.last_result;
}

int sntp_sync_now(const char* server, int timeout) {
    if (!g_init) return SNTP_RESULT_FAILURE;
    sal_mutex_guard g(g_sntp);
    const int result = sntp_sync(server, timeout);
    if (server && std::strcmp(server, g_sntp_state.server) == 0) {
        g_sntp_state.last_query = uint32_t(clock_now());
        g_sntp_state.last_failed = result != SNTP_RESULT_SUCCESS;
    }
    return result;
}

int sntp_server_parse(const char* text, uint32_t* address) {
    in_addr a{};
    if (!text || !text[0] || inet_aton(text, &a) == 0) return -1;
    if (address) *address = ntohl(a.s_addr);
    return 0;
}
