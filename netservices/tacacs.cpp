// TACACS+ client: the server table, the mode, and one authentication
// session per login (connect, START, CONTINUE, REPLY).
#include "netservices/tacacs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/cursor.h"
#include "core/log.h"
#include "core/settings_items.h"
#include "netservices/login.h"
#include "netservices/net_util.h"
#include "platform/clock.h"
#include "platform/sockwait.h"

namespace {

// Invariant: g_servers[0 .. g_count) are sorted by ascending priority and
// their priorities and addresses are unique (the settings load restores a
// table as it was saved).
struct tacacs_config {
    std::mutex mu;  // the front ends change the table while logins read it
    uint8_t mode = TACACS_MODE_LOCAL;
    uint8_t count = 0;
    tacacs_server servers[TACACS_SERVER_MAX] = {};
};
tacacs_config g_tac;

constexpr uint64_t PACKET_WAIT_US = 180ull * 1000000;  // per packet, each way, in all
constexpr uint8_t AUTHEN_LOGIN = 1, AUTHEN_TYPE_ASCII = 1, AUTHEN_SVC_LOGIN = 1;
constexpr size_t START_USER_MAX = 128;
constexpr const char* START_PORT = "tty10";

void entry_encode(const tacacs_server& s, item_image& im) {
    im.text(s.address, TACACS_ADDR_SIZE);
    im.u16(s.priority);
    im.text(s.key, TACACS_KEY_SIZE);
    im.u16(s.port);
    im.u8(s.timeout);
    im.u8(0);
}

tacacs_server entry_decode(item_image& im) {
    tacacs_server s{};
    im.get_text(s.address, TACACS_ADDR_SIZE);
    s.priority = im.get_u16();
    im.get_text(s.key, TACACS_KEY_SIZE);
    s.port = im.get_u16();
    s.timeout = im.get_u8();
    im.skip(1);
    return s;
}

void remove_at(int i) {
    for (int j = i; j + 1 < g_tac.count; ++j) g_tac.servers[j] = g_tac.servers[j + 1];
    g_tac.servers[--g_tac.count] = tacacs_server{};
}

// ---------------------------------------------------------------- session

struct tac_session {
    uint32_t id = 0;
    uint8_t seq = 0;  // of the last packet sent or received
    int fd = -1;
    char key[TACACS_KEY_SIZE] = {};
    char address[TACACS_ADDR_SIZE] = {};
    uint64_t login_end = 0;  // board time the login must end by (0: none)
    ~tac_session() {
        if (fd >= 0) close(fd);
    }
};

// A stored text field copied whole; false when it holds no terminator.
template <size_t N>
bool field_copy(char (&to)[N], const char (&from)[N]) {
    const size_t n = strnlen(from, N);
    if (n == N) return false;
    std::memcpy(to, from, n + 1);
    return true;
}

// Microseconds from now to the end of a wait of `usec` that must also end
// with the session's login; 0 when that end has passed.
uint64_t wait_left(const tac_session& s, uint64_t usec) {
    const uint64_t now = plat_time_us();
    uint64_t end = now + usec;
    if (s.login_end && s.login_end < end) end = s.login_end;
    return end > now ? end - now : 0;
}

// Connects without blocking for longer than the server's time-out.
bool tac_connect(tac_session& s, const tacacs_server& server) {
    if (!field_copy(s.address, server.address) || !field_copy(s.key, server.key)) return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(server.port ? server.port : TACACS_DEFAULT_PORT);
    if (inet_pton(AF_INET, s.address, &sa.sin_addr) != 1) return false;
    s.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.fd < 0) return false;
    int flags = fcntl(s.fd, F_GETFL);
    fcntl(s.fd, F_SETFL, flags | O_NONBLOCK);
    if (connect(s.fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS) return false;
        const uint64_t wait = wait_left(s, uint64_t(server.timeout) * 1000000);
        if (wait == 0 || plat_fd_wait(s.fd, POLLIN | POLLOUT, wait) <= 0) return false;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return false;
    }
    fcntl(s.fd, F_SETFL, flags);
    return RAND_bytes(reinterpret_cast<uint8_t*>(&s.id), sizeof s.id) == 1;
}

// Reads n bytes by `end` (board time): a server that sends a byte now and
// then gains no time by it.
bool read_all(int fd, uint8_t* p, size_t n, uint64_t end) {
    while (n > 0) {
        const uint64_t now = plat_time_us();
        if (now >= end || plat_fd_wait(fd, POLLIN, end - now) <= 0) return false;
        ssize_t r = recv(fd, p, n, MSG_DONTWAIT);
        if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// Sends one authentication packet with the next sequence number, its body
// obfuscated with the session's key.
bool tac_send_packet(tac_session& s, std::vector<uint8_t> body) {
    tac_header h{TAC_VERSION, TAC_TYPE_AUTHEN, uint8_t(s.seq + 1), TAC_FLAG_UNENCRYPTED, s.id,
                 uint32_t(body.size())};
    if (s.key[0]) {
        tac_crypt(h, body, s.key);
        h.flags &= uint8_t(~TAC_FLAG_UNENCRYPTED);
    }
    uint8_t head[TAC_HEADER_LEN];
    frame_writer w(head, sizeof head);
    w.put_u8(h.version);
    w.put_u8(h.type);
    w.put_u8(h.seq);
    w.put_u8(h.flags);
    w.put_be32(h.session_id);
    w.put_be32(h.length);
    s.seq = h.seq;
    // A packet is a few hundred bytes: the socket takes it whole or the
    // peer stalls; either way the login's end bounds the wait.
    const uint64_t wait = wait_left(s, PACKET_WAIT_US);
    return wait > 0 && plat_fd_send_all(s.fd, head, sizeof head, wait) &&
           plat_fd_send_all(s.fd, body.data(), body.size(), wait_left(s, PACKET_WAIT_US));
}

// Reads the next REPLY, header and body within 180 s in all (and by the
// login's end); false for a short or late read, a version other than the
// request's (the minor version too: the reply must speak the request's
// version), a wrong session id, sequence number or type, a body over the
// limit, a packet that is not obfuscated while the session has a key, or a
// malformed body.
bool tac_authen_reply_read(tac_session& s, tac_reply* reply) {
    const uint64_t end = plat_time_us() + wait_left(s, PACKET_WAIT_US);
    uint8_t head[TAC_HEADER_LEN];
    tac_header h;
    if (!read_all(s.fd, head, sizeof head, end) || !tac_header_parse(head, &h)) return false;
    if (h.version != TAC_VERSION) return false;
    std::vector<uint8_t> body(h.length);
    if (!read_all(s.fd, body.data(), body.size(), end)) return false;
    if (h.seq != uint8_t(s.seq + 1) || h.session_id != s.id || h.type != TAC_TYPE_AUTHEN) return false;
    s.seq = h.seq;
    if (s.key[0]) {
        if (h.flags & TAC_FLAG_UNENCRYPTED) return false;
        tac_crypt(h, body, s.key);
    }
    return tac_reply_parse(body, reply);
}

void put_text(std::vector<uint8_t>& body, const char* text) {
    body.insert(body.end(), text, text + std::strlen(text));
}

bool tac_authen_start(tac_session& s, const char* port, const char* user, const char* remote) {
    if (std::strlen(user) > START_USER_MAX) return false;
    std::vector<uint8_t> body{AUTHEN_LOGIN, 0, AUTHEN_TYPE_ASCII, AUTHEN_SVC_LOGIN, uint8_t(std::strlen(user)),
                              uint8_t(std::strlen(port)), uint8_t(std::strlen(remote)), 0};
    put_text(body, user);
    put_text(body, port);
    put_text(body, remote);
    return tac_send_packet(s, std::move(body));
}

bool tac_authen_continue(tac_session& s, const char* message) {
    size_t n = std::strlen(message);
    if (n > 0xffff) return false;
    std::vector<uint8_t> body{uint8_t(n >> 8), uint8_t(n), 0, 0, 0};
    put_text(body, message);
    return tac_send_packet(s, std::move(body));
}

// The address the START names as the remote end: "eth1" when it is up,
// else "eth0".
void remote_address(char out[TACACS_ADDR_SIZE]) {
    net_if_info info{};
    net_util_if_info_get("eth1", &info, 0);
    if (info.state != 2 && info.state != 3) net_util_if_info_get("eth0", &info, 0);
    info.ipaddr[sizeof info.ipaddr - 1] = 0;
    std::snprintf(out, TACACS_ADDR_SIZE, "%s", info.ipaddr);
}

// The exchange with a reached server: TACACS_ACCEPT or TACACS_REJECT.
int tac_exchange(tac_session& s, const char* user, const char* password) {
    char remote[TACACS_ADDR_SIZE];
    remote_address(remote);
    tac_reply reply;
    if (!tac_authen_start(s, START_PORT, "", remote) || !tac_authen_reply_read(s, &reply)) return TACACS_REJECT;
    if (reply.status == TAC_STATUS_GETUSER) {
        if (!tac_authen_continue(s, user) || !tac_authen_reply_read(s, &reply)) return TACACS_REJECT;
    }
    if (reply.status != TAC_STATUS_GETPASS) return TACACS_REJECT;
    if (!tac_authen_continue(s, password) || !tac_authen_reply_read(s, &reply)) return TACACS_REJECT;
    return reply.status == TAC_STATUS_PASS ? TACACS_ACCEPT : TACACS_REJECT;
}

}  // namespace

int tacacs_auth_mode_set(uint8_t mode) {
    std::lock_guard<std::mutex> g(g_tac.mu);
    g_tac.mode = mode;
    return 0;
}

uint8_t tacacs_auth_mode_get() {
    std::lock_guard<std::mutex> g(g_tac.mu);
    return g_tac.mode;
}

int tacacs_server_count_set(uint8_t count) {
    if (count > TACACS_SERVER_MAX) return -4;
    std::lock_guard<std::mutex> g(g_tac.mu);
    g_tac.count = count;
    return 0;
}

uint8_t tacacs_server_count_get() {
    std::lock_guard<std::mutex> g(g_tac.mu);
    return g_tac.count;
}

int tacacs_server_table_set(const uint8_t* table) {
    uint8_t copy[TACACS_TABLE_SIZE];
    std::memcpy(copy, table, sizeof copy);
    item_image im(copy, sizeof copy);
    std::lock_guard<std::mutex> g(g_tac.mu);
    for (tacacs_server& s : g_tac.servers) s = entry_decode(im);
    return 0;
}

int tacacs_server_table_get(uint8_t* table) {
    item_image im(table, TACACS_TABLE_SIZE);
    std::lock_guard<std::mutex> g(g_tac.mu);
    for (const tacacs_server& s : g_tac.servers) entry_encode(s, im);
    return 0;
}

int tacacs_server_add(const char* address, const char* key, uint16_t priority, uint16_t port, uint8_t timeout) {
    if (!address || !key || std::strlen(address) >= TACACS_ADDR_SIZE || std::strlen(key) >= TACACS_KEY_SIZE)
        return -4;
    std::lock_guard<std::mutex> g(g_tac.mu);
    if (g_tac.count >= TACACS_SERVER_MAX) return TACACS_E_FULL;
    int at = g_tac.count;
    for (int i = g_tac.count - 1; i >= 0; --i) {
        const tacacs_server& s = g_tac.servers[i];
        if (std::strcmp(s.address, address) == 0) return TACACS_E_ADDRESS_USED;
        if (s.priority == priority) return TACACS_E_PRIORITY_USED;
        if (s.priority > priority) at = i;
    }
    for (int j = g_tac.count; j > at; --j) g_tac.servers[j] = g_tac.servers[j - 1];
    tacacs_server& s = g_tac.servers[at];
    s = tacacs_server{};
    std::strcpy(s.address, address);
    std::strcpy(s.key, key);
    s.priority = priority;
    s.port = port;
    s.timeout = timeout;
    ++g_tac.count;
    return 0;
}

int tacacs_server_delete(const char* address) {
    if (!address) return TACACS_E_NOT_FOUND;
    std::lock_guard<std::mutex> g(g_tac.mu);
    for (int i = 0; i < g_tac.count; ++i) {
        if (std::strcmp(g_tac.servers[i].address, address) != 0) continue;
        remove_at(i);
        return 0;
    }
    return TACACS_E_NOT_FOUND;
}

int tacacs_server_delete_by_index(int index) {
    std::lock_guard<std::mutex> g(g_tac.mu);
    if (index < 0 || index >= g_tac.count) return TACACS_E_INDEX;
    remove_at(index);
    return 0;
}

int tacacs_server_replace(int index, const char* address, const char* key, uint16_t priority, uint16_t port,
                          uint8_t timeout) {
    if (!address || std::strlen(address) >= TACACS_ADDR_SIZE || (key && std::strlen(key) >= TACACS_KEY_SIZE))
        return -4;
    std::lock_guard<std::mutex> g(g_tac.mu);
    if (index < 0 || index >= g_tac.count) return TACACS_E_INDEX;
    for (int i = 0; i < g_tac.count; ++i) {
        if (i == index) continue;
        if (std::strcmp(g_tac.servers[i].address, address) == 0) return TACACS_E_ADDRESS_USED;
        if (g_tac.servers[i].priority == priority) return TACACS_E_PRIORITY_USED;
    }
    tacacs_server s = g_tac.servers[index];
    std::snprintf(s.address, sizeof s.address, "%s", address);
    if (key) std::snprintf(s.key, sizeof s.key, "%s", key);
    s.priority = priority;
    s.port = port;
    s.timeout = timeout;
    remove_at(index);
    int at = g_tac.count;
    for (int i = g_tac.count - 1; i >= 0; --i)
        if (g_tac.servers[i].priority > priority) at = i;
    for (int j = g_tac.count; j > at; --j) g_tac.servers[j] = g_tac.servers[j - 1];
    g_tac.servers[at] = s;
    ++g_tac.count;
    return 0;
}

int tacacs_server_get(char* address, uint16_t* priority, uint16_t* port, uint8_t* timeout, int index) {
    std::lock_guard<std::mutex> g(g_tac.mu);
    if (g_tac.count == 0) return TACACS_E_INDEX;
    if (index < 0 || index >= g_tac.count) return TACACS_E_NOT_FOUND;
    const tacacs_server& s = g_tac.servers[index];
    if (address) std::memcpy(address, s.address, TACACS_ADDR_SIZE);
    if (priority) *priority = s.priority;
    if (port) *port = s.port;
    if (timeout) *timeout = s.timeout;
    return 0;
}

int tacacs_authenticate(const char* user, const char* password, uint64_t login_end) {
    if (!user || !password) return TACACS_REJECT;
    tacacs_server servers[TACACS_SERVER_MAX];
    int count;
    {
        std::lock_guard<std::mutex> g(g_tac.mu);
        count = g_tac.count;
        std::memcpy(servers, g_tac.servers, sizeof servers);
    }
    for (int i = 0; i < count; ++i) {
        const tacacs_server& server = servers[i];
        if (!server.key[0]) {
            // Without a key the password would cross the wire in clear.
            log_printf(LOG_LEVEL_WARNING, LOGIN_LOG_MODULE, "TACACS+ server %s has no key: not asked",
                       server.address);
            continue;
        }
        // The login's time is up: no server is asked any more.
        if (login_end && plat_time_us() >= login_end) break;
        tac_session s;
        s.login_end = login_end;
        if (!tac_connect(s, server)) continue;
        return tac_exchange(s, user, password);
    }
    return TACACS_NO_SERVER;
}
