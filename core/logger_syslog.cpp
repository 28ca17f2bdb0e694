// The syslog logger: one UDP datagram per message to a syslog server, and
// the table of up to four servers.
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/loggers.h"

namespace {


// Sends each message as a UDP datagram over a socket that is opened at the first write and
// reopened when the management address changes. Each logger's mutex covers its socket from that
// check to the send. A separate table maps slots to named loggers under its own lock; adding a
// server creates and registers a logger, and removing one unregisters it before it is destroyed.
// syslog_table_init() has to run first, as the table functions refuse to work without the lock.
struct sock_lock {
    explicit sock_lock(syslog_logger* l) : m(&l->mutex) { cyg_mutex_lock(m); }
    ~sock_lock() { cyg_mutex_unlock(m); }
    cyg_mutex_t* m;
};

// The management interface's current address text: "eth1", or "eth0" while
// "eth1" is not usable.
void mgmt_address(char* out, size_t size) {
    // Without a hook the text stays empty both at connect time and at each write, so the two
    // compare equal and no reconnect follows.
    if (size) out[0] = 0;
    if (logger_hooks_get().mgmt_address) logger_hooks_get().mgmt_address(out, size);
}

void disconnect(syslog_logger* s) {
    if (s->sock >= 0) close(s->sock);
    s->sock = -1;
}

// Connecting a UDP socket sends nothing; it fixes the peer, so send() needs no address, and the
// local source address. The management address of that moment is kept for s_write() to compare. On
// failure sock stays -1 and the next message tries again.
bool connect_server(syslog_logger* s) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(s->port);
    if (inet_pton(AF_INET, s->server, &sa.sin_addr) != 1) return false;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return false;
    }
    s->sock = fd;
    mgmt_address(s->local, sizeof s->local);
    return true;
}

// Syslog severities fall as urgency rises. Levels outside 0 to 2 all become 7, the least urgent.
int severity(int level) {
    switch (level) {
    case 0: return 3;
    case 1: return 4;
    case 2: return 6;
    default: return 7;
    }
}

const char* s_name(logger*) { return "SYSLOG"; }
uint32_t s_caps(logger*) { return 0; }
void s_set_mask(uint32_t mask, logger* l) {
    l->mask = mask;
    if (impl_of<syslog_logger>(l)->hook) impl_of<syslog_logger>(l)->hook();
}
uint32_t s_get_mask(logger* l) { return l->mask; }
void s_clear(logger*) {}
int s_info(uint32_t* first, logger*) {
    if (first) *first = 0;
    return 0;
}
int s_read(log_record*, char*, int, logger*) { return 0; }
void s_set_hook(log_mask_hook_t hook, logger* l) { impl_of<syslog_logger>(l)->hook = hook; }

void s_write(int level, uint32_t module, uint32_t, const char* text, logger* l) {
    if (!text) return;
    syslog_logger* s = impl_of<syslog_logger>(l);
    sock_lock g(s);
    if (s->sock < 0 && !connect_server(s)) return;
    char now[16];
    // 16 bytes hold the longest dotted quad, 15 characters, and its NUL.
    mgmt_address(now, sizeof now);
    if (std::strcmp(now, s->local) != 0) {
        // Reconnect so the datagram leaves with the current source address.
        disconnect(s);
        if (!connect_server(s)) return;
    }
    char msg[LOG_TEXT_MAX + 64];
    // The number in brackets is facility * 8 + severity: facility 16 at level 1 gives 128 + 4, so
    // "<132>".
    int n = std::snprintf(msg, sizeof msg, "<%d>%s - %s: %s", s->facility8 + severity(level), log_level_name(level),
                          log_module_name(module), text);
    if (n < 0) return;
    // snprintf() returns the length the whole text would have had, so a cut message is sent as the
    // sizeof msg - 1 characters that were really stored.
    size_t len = size_t(n) < sizeof msg ? size_t(n) : sizeof msg - 1;
    // A full socket buffer drops the datagram instead of blocking the caller, who holds the mutex
    // here. The result is ignored.
    send(s->sock, msg, len, MSG_NOSIGNAL | MSG_DONTWAIT);
}

constexpr logger SYSLOG_OPS = {s_name, s_caps, s_set_mask, s_get_mask, s_write, s_clear, s_info, s_read,
                               s_set_hook, 0};

// A slot is free while its logger is null.
struct syslog_slot {
    syslog_logger* logger;
    char name[SYSLOG_NAME_MAX + 1];
};
syslog_slot g_slots[SYSLOG_SLOTS];
sal_mutex_t g_loggers_lock = nullptr;

}  // namespace

syslog_logger* syslog_logger_create(const char* server, uint16_t port, uint8_t facility) {
    // With 31 as the limit, facility8 is at most 248, and adding severity 7 still gives no more
    // than 255.
    if (!server || facility > 31) return nullptr;
    auto* s = static_cast<syslog_logger*>(sal_alloc(sizeof(syslog_logger), "SYSLOGGER"));
    if (!s) return nullptr;
    *s = syslog_logger{};
    s->base = SYSLOG_OPS;
    s->server = sal_strdup(server);
    if (!s->server) {
        sal_free(s);
        return nullptr;
    }
    s->port = port;
    s->facility8 = uint8_t(facility * 8);
    // 0 is a valid descriptor, so only a negative value can mean "not connected".
    s->sock = -1;
    cyg_mutex_init(&s->mutex);
    return s;
}

void syslog_logger_destroy(syslog_logger* s) {
    if (!s) return;
    disconnect(s);
    cyg_mutex_destroy(&s->mutex);
    sal_free(s->server);
    sal_free(s);
}

void syslog_table_init() {
    // The lock is created once and outlives syslog_table_shutdown(). The slots are just blanked,
    // so their loggers must have been removed before a repeated call.
    if (!g_loggers_lock) g_loggers_lock = sal_mutex_create("loggers");
    for (auto& slot : g_slots) slot = syslog_slot{};
}

void syslog_table_shutdown() {
    for (int i = SYSLOG_SLOTS - 1; i >= 0; --i) syslog_server_remove(i);
}

int syslog_server_add(const char* name, const char* server, uint16_t port, uint8_t facility) {
    if (!g_loggers_lock || !name || !server) return -1;
    size_t len = std::strlen(name);
    if (len < 1 || len > SYSLOG_NAME_MAX) return -1;
    // A dotted-quad IPv4 address, as the socket is connected to it.
    in_addr parsed{};
    if (inet_pton(AF_INET, server, &parsed) != 1) return -1;
    sal_mutex_guard g(g_loggers_lock);
    int free_slot = -1;
    // A name already in use anywhere in the table is refused.
    for (int i = 0; i < SYSLOG_SLOTS; ++i) {
        if (g_slots[i].logger && std::strcmp(g_slots[i].name, name) == 0) return -1;
        // The loop goes on past the first free slot because the name may sit in a later one: with
        // slot 0 free and "a" in slot 2, adding "a" must still fail.
        if (!g_slots[i].logger && free_slot < 0) free_slot = i;
    }
    if (free_slot < 0) return -1;
    syslog_logger* s = syslog_logger_create(server, port, facility);
    if (!s) return -1;
    if (!log_register(&s->base)) {
        syslog_logger_destroy(s);
        return -1;
    }
    g_slots[free_slot].logger = s;
    std::memcpy(g_slots[free_slot].name, name, len + 1);
    return free_slot;
}

void syslog_server_remove(int slot) {
    if (!g_loggers_lock || slot < 0 || slot >= SYSLOG_SLOTS) return;
    sal_mutex_guard g(g_loggers_lock);
    syslog_slot& s = g_slots[slot];
    if (s.logger) {
        // Unregistered first, so that the log core is done with the logger before its memory goes.
        log_unregister(&s.logger->base);
        syslog_logger_destroy(s.logger);
    }
    s = syslog_slot{};
}

logger* syslog_server_get(int slot, char* name) {
    if (name) name[0] = 0;
    if (!g_loggers_lock || slot < 0 || slot >= SYSLOG_SLOTS) return nullptr;
    sal_mutex_guard g(g_loggers_lock);
    // Copies the whole field, so name needs room for SYSLOG_NAME_MAX + 1 bytes.
    if (name) std::memcpy(name, g_slots[slot].name, sizeof g_slots[slot].name);
    return g_slots[slot].logger ? &g_slots[slot].logger->base : nullptr;
}

const char* syslog_logger_info_get(logger* l, uint16_t* port, uint8_t* facility) {
    // The name tells the logger's type, which must be known before the cast below. The returned
    // server text still belongs to the logger.
    if (!l || std::strcmp(l->name(l), "SYSLOG") != 0) return nullptr;
    syslog_logger* s = impl_of<syslog_logger>(l);
    if (port) *port = s->port;
    if (facility) *facility = uint8_t(s->facility8 / 8);
    return s->server;
}
