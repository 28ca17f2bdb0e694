// The RADIUS client of the authenticator: the server table, the request
// queues, the thread "Dot1X_rad" that sends and waits, the Access-Request's
// attributes, and the hand-back of answers through two callbacks.
//
// Invariants: a request is in at most one queue, or held by the thread; only
// the thread touches a request it holds. The thread holds every request it
// has sent and waits on all of them at once, each with its own socket and
// the deadline of its current try, so a port whose server does not answer
// never delays another port's exchange; it holds at most one per port.
// RadReqMutex is held only inside the queue operations, RadAddrMutex only
// inside the table operations and while the servers are copied into a new
// handle.
#include <openssl/crypto.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <cstring>

#include "core/log.h"
#include "core/sal.h"
#include "protocols/dot1x/dot1x_internal.h"
#include "protocols/dot1x/radius.h"

namespace {

constexpr int kRadServersMax = 1;
constexpr size_t kAddrTextMax = 18;
constexpr size_t kSecretTextMax = 131;
constexpr uint32_t kIdleSleepUs = 50000;
constexpr uint32_t kSelectSliceUs = 10000;

struct RadServerEntry {
    char address[kAddrTextMax + 1];
    uint32_t port;
    char secret[kSecretTextMax + 1];
    uint32_t timeout;
    uint32_t tries;
};

struct RadRequest {
    uint8_t port;
    RadHandle* handle;
    uint32_t started;
    int socket;
    uint8_t state[256];
    uint8_t stateLen;
    RadWait wait;
    uint32_t sentAt;  // when the current try went out (sal_time_usecs)
    uint32_t cancels; // the port's cancel count when it was queued
    uint8_t challenge[DOT1X_CHALLENGE_MAX];
    uint32_t challengeLen;
    uint8_t eapId;  // identifier of the supplicant's EAP packet last sent
    RadRequest* next;
};

struct RadQueue {
    RadRequest* head;
    RadRequest* tail;
};

struct RadClient {
    FL_RadEapCallback eap;
    FL_RadResultCallback result;
    FE_PdepLock RadReqMutex;
    FE_PdepLock RadSyncMutex;
    FE_PdepLock RadAddrMutex;
    FE_PdepLock RadServerMutex;
    RadQueue RadSendQueue;
    RadQueue RadWaitQueue;
    RadServerEntry servers[kRadServersMax];
    uint8_t serverCount;
    bool threadStarted;
    std::atomic<int> held;          // requests the thread holds
    std::atomic<uint32_t> resets;   // FL_RadClientReset calls: the thread drops what it holds
    // FL_RadCancelPortRequests calls per port: the thread drops a held
    // request of a port cancelled since it was queued.
    std::atomic<uint32_t> cancels[256];
};
RadClient g_rad;

void FL_RadQueuePut(RadQueue* q, RadRequest* r) {
    FE_PDEP_GUARD(g_rad.RadReqMutex);
    r->next = nullptr;
    if (q->tail) q->tail->next = r;
    else q->head = r;
    q->tail = r;
}

RadRequest* FL_RadQueueGet(RadQueue* q) {
    FE_PDEP_GUARD(g_rad.RadReqMutex);
    RadRequest* r = q->head;
    if (r) {
        q->head = r->next;
        if (q->head == nullptr) q->tail = nullptr;
        r->next = nullptr;
    }
    return r;
}

RadRequest* FL_RadQueueTakePort(RadQueue* q, uint8_t p) {
    FE_PDEP_GUARD(g_rad.RadReqMutex);
    RadRequest* prev = nullptr;
    for (RadRequest* r = q->head; r; prev = r, r = r->next) {
        if (r->port != p) continue;
        if (prev) prev->next = r->next;
        else q->head = r->next;
        if (q->tail == r) q->tail = prev;
        r->next = nullptr;
        return r;
    }
    return nullptr;
}

void free_request(RadRequest* r) {
    if (r == nullptr) return;
    FL_RadClose(r->handle);
    OPENSSL_cleanse(r, sizeof *r);
    sal_free(r);
}

// True when the current try's wait of `r` has run out, on the firmware's
// clock (which tests run faster than the host's). Datagrams that were not
// the answer do not move the deadline.
bool try_expired(const RadRequest& r, uint32_t now) {
    const uint64_t total = uint64_t(r.wait.sec) * 1000000u + r.wait.usec;
    return uint64_t(uint32_t(now - r.sentAt)) >= total;
}

void FL_RadHandleResponse(RadRequest* r) {
    Dot1XPort* port = FL_Dot1X_Port(r->port);
    bool has_session = false;
    if (port) {
        FE_PDEP_GUARD(port->PortLock);
        has_session = port->session != nullptr;
    }
    if (!has_session) {
        free_request(r);
        return;
    }
    RadHandle* h = r->handle;
    const uint8_t code = h->answer[0];
    uint32_t len = 0;
    const uint8_t* value = nullptr;
    if (code == RAD_ACCESS_ACCEPT || code == RAD_ACCESS_REJECT) {
        const RadHandleServer& s = h->servers[h->currentServer];
        const int local = ntohl(s.addr.sin_addr.s_addr) == FL_Dot1X_GetNasIpAddr() ? 1 : 0;
        if (g_rad.result) g_rad.result(r->port, local);
        // The server's EAP packet, joined from every EAP-Message in order
        // (only its header is needed: what does not fit is left out).
        uint32_t joined = 0;
        int type;
        while ((type = FL_RadGetAttr(h, &len, &value)) > 0) {
            if (type != RAD_EAP_MESSAGE) continue;
            const uint32_t n = std::min<uint32_t>(len, DOT1X_CHALLENGE_MAX - joined);
            std::memcpy(r->challenge + joined, value, n);
            joined += n;
        }
        // The packet type alone decides (RFC 3579 2.6.3): an Accept opens
        // the port and a Reject keeps it closed, whatever EAP packet rides
        // inside. The supplicant is told the same result, with the
        // server's EAP identifier (its response's when the server sent no
        // EAP packet), so that it never believes the opposite of what the
        // port does. A Success or Failure carries no data: when the server's
        // packet agrees with its type, this is that packet.
        const uint8_t result[4] = {code == RAD_ACCESS_ACCEPT ? uint8_t(EAP_SUCCESS) : uint8_t(EAP_FAILURE),
                                   joined >= 2 ? r->challenge[1] : r->eapId, 0, 4};
        const uint8_t p = r->port;
        free_request(r);
        if (g_rad.eap) g_rad.eap(p, result, sizeof result);
        return;
    }
    // Access-Challenge: keep the State, join the EAP-Message pieces.
    r->challengeLen = 0;
    int type;
    while ((type = FL_RadGetAttr(h, &len, &value)) > 0) {
        if (type == RAD_STATE) {
            std::memcpy(r->state, value, len);
            r->stateLen = uint8_t(len);
        } else if (type == RAD_EAP_MESSAGE) {
            r->started = 0;
            if (r->challengeLen + len > DOT1X_CHALLENGE_MAX) {
                log_printf(LOG_LEVEL_WARNING, LOG_MODULE_DOT1X, "RADIUS challenge too long, dropped");
                free_request(r);
                return;
            }
            std::memcpy(r->challenge + r->challengeLen, value, len);
            r->challengeLen += len;
        }
    }
    if (type < 0) {
        free_request(r);
        return;
    }
    // The callback may take the request out of the wait queue again (its
    // thread answers the supplicant at once): copy what it needs first.
    uint8_t msg[DOT1X_CHALLENGE_MAX];
    const uint32_t mlen = r->challengeLen;
    const uint8_t p = r->port;
    std::memcpy(msg, r->challenge, mlen);
    FL_RadQueuePut(&g_rad.RadWaitQueue, r);
    if (g_rad.eap) g_rad.eap(p, msg, mlen);
}

// The requests the thread holds, each sent and waiting for its answer.
using RadHeld = std::vector<RadRequest*>;

void drop_held(RadHeld& held, size_t i) {
    free_request(held[i]);
    held.erase(held.begin() + long(i));
}

// Takes every queued request: starts the new ones and holds them. A port's
// newer request replaces one the thread still holds for it (its session
// has moved on).
void take_queued(RadHeld& held) {
    while (RadRequest* r = FL_RadQueueGet(&g_rad.RadSendQueue)) {
        for (size_t i = 0; i < held.size(); ++i) {
            if (held[i]->port == r->port) {
                drop_held(held, i);
                break;
            }
        }
        if (!r->started) {
            r->started = 1;
            if (FL_RadStartRequest(r->handle, &r->socket, &r->wait) == -1) {
                free_request(r);
                continue;
            }
        }
        r->sentAt = sal_time_usecs();
        held.push_back(r);
        g_rad.held = int(held.size());
    }
}

// Continues the exchange of held request i after a wait; true when it left
// the held set (answered, given up).
bool continue_held(RadHeld& held, size_t i, bool readable) {
    RadRequest* r = held[i];
    const int rc = FL_RadContinueRequest(r->handle, readable ? 1 : 0, &r->socket, &r->wait);
    if (rc == RAD_DISCARDED) return false;
    if (rc == 0) {
        r->sentAt = sal_time_usecs();
        return false;
    }
    if (rc < 0) {
        drop_held(held, i);
    } else {
        held.erase(held.begin() + long(i));
        FL_RadHandleResponse(r);  // counted as held until handled
    }
    return true;
}

void FL_RadClientThread(void*) {
    RadHeld held;
    std::vector<pollfd> fds;
    uint32_t resets = g_rad.resets;
    for (;;) {
        if (resets != g_rad.resets) {
            resets = g_rad.resets;
            while (!held.empty()) drop_held(held, held.size() - 1);
        }
        take_queued(held);
        for (size_t i = held.size(); i-- > 0;)
            if (held[i]->cancels != g_rad.cancels[held[i]->port]) drop_held(held, i);
        g_rad.held = int(held.size());
        if (held.empty()) {
            sal_usleep(kIdleSleepUs);
            continue;
        }
        // Short slices: deadlines run on the firmware's clock, and new
        // requests are taken between slices.
        fds.resize(held.size());
        for (size_t i = 0; i < held.size(); ++i) fds[i] = pollfd{held[i]->socket, POLLIN, 0};
        if (poll(fds.data(), nfds_t(fds.size()), int(kSelectSliceUs / 1000)) < 0) continue;
        const uint32_t now = sal_time_usecs();
        // Backwards, so that a request leaving the set moves none still to
        // be looked at.
        for (size_t i = held.size(); i-- > 0;) {
            const bool readable = (fds[i].revents & (POLLIN | POLLERR)) != 0;
            if (readable) {
                if (continue_held(held, i, true)) continue;
            }
            if (try_expired(*held[i], now)) continue_held(held, i, false);
        }
        g_rad.held = int(held.size());
    }
}

void delete_locks() {
    for (FE_PdepLock* l : {&g_rad.RadReqMutex, &g_rad.RadSyncMutex, &g_rad.RadAddrMutex, &g_rad.RadServerMutex}) {
        if (*l) FE_PdepLockDelete(*l);
        *l = nullptr;
    }
}

}  // namespace

int FL_RadClientInit(FL_RadEapCallback eap, FL_RadResultCallback result) {
    g_rad.eap = eap;
    g_rad.result = result;
    g_rad.RadSendQueue = RadQueue{};
    g_rad.RadWaitQueue = RadQueue{};
    // A restarted component (tests) keeps the locks its thread knows.
    if (g_rad.RadReqMutex) return 1;
    g_rad.RadReqMutex = FE_PdepLockCreate("RadReqMutex");
    g_rad.RadSyncMutex = FE_PdepLockCreate("RadSyncMutex");
    g_rad.RadAddrMutex = FE_PdepLockCreate("RadAddrMutex");
    if (!g_rad.RadReqMutex || !g_rad.RadSyncMutex || !g_rad.RadAddrMutex) {
        delete_locks();
        return 0;
    }
    // One thread for the life of the system (a restarted component in tests
    // finds it waiting on its empty queue).
    if (!g_rad.threadStarted) {
        if (sal_thread_create("Dot1X_rad", 16384, 0, FL_RadClientThread, nullptr) == SAL_THREAD_ERROR) {
            delete_locks();
            return 0;
        }
        g_rad.threadStarted = true;
    }
    g_rad.RadServerMutex = FE_PdepLockCreate("RadServerMutex");
    if (!g_rad.RadServerMutex) {
        delete_locks();
        return 0;
    }
    return 1;
}

int FL_RadAddServer(const char* addr, uint32_t udp_port, const char* secret, uint32_t timeout, uint32_t tries) {
    FE_PDEP_GUARD(g_rad.RadAddrMutex);
    if (g_rad.serverCount >= kRadServersMax) {
        log_printf(LOG_LEVEL_WARNING, LOG_MODULE_DOT1X, "Radius Server exceed Max. number");
        return 0;
    }
    if (std::strlen(addr) > kAddrTextMax || std::strlen(secret) > kSecretTextMax) return 0;
    RadServerEntry& e = g_rad.servers[g_rad.serverCount];
    e = RadServerEntry{};
    std::memcpy(e.address, addr, std::strlen(addr) + 1);
    std::memcpy(e.secret, secret, std::strlen(secret) + 1);
    e.port = udp_port;
    e.timeout = timeout;
    e.tries = tries;
    ++g_rad.serverCount;
    log_printf(LOG_LEVEL_INFO, LOG_MODULE_DOT1X, "Add Radius Server %s port %u", addr, unsigned(udp_port));
    return 1;
}

int FL_RadGetServer(int index, char* addr, uint32_t* udp_port, char* secret) {
    FE_PDEP_GUARD(g_rad.RadAddrMutex);
    if (index < 0 || index >= g_rad.serverCount) return 0;
    const RadServerEntry& e = g_rad.servers[index];
    std::memcpy(addr, e.address, std::strlen(e.address) + 1);
    std::memcpy(secret, e.secret, std::strlen(e.secret) + 1);
    *udp_port = e.port;
    return 1;
}

int FL_RadDeleteServer(const char* addr) {
    FE_PDEP_GUARD(g_rad.RadAddrMutex);
    if (g_rad.serverCount == 0) {
        log_printf(LOG_LEVEL_WARNING, LOG_MODULE_DOT1X, "Radius Server (%s) not found", addr);
        return 0;
    }
    for (int i = 0; i < g_rad.serverCount; ++i) {
        // The whole text must match: a longer text that only begins with a
        // stored address names another server.
        if (std::strcmp(g_rad.servers[i].address, addr) != 0) continue;
        log_printf(LOG_LEVEL_INFO, LOG_MODULE_DOT1X, "Remove Radius Server entry at indx = %ld", long(i));
        for (int j = i; j + 1 < g_rad.serverCount && j + 1 < kRadServersMax; ++j) g_rad.servers[j] = g_rad.servers[j + 1];
        OPENSSL_cleanse(&g_rad.servers[g_rad.serverCount - 1], sizeof(RadServerEntry));
        --g_rad.serverCount;
        break;
    }
    return 1;
}

int FL_RadSendAccessRequest(uint8_t p, const uint8_t* eap, uint16_t len, void*) {
    RadRequest* r = FL_RadQueueTakePort(&g_rad.RadWaitQueue, p);
    const bool continuing = r != nullptr;
    char user[DOT1X_USER_NAME] = {};
    uint16_t user_len = 0;
    if (Dot1XPort* port = FL_Dot1X_Port(p)) {
        FE_PDEP_GUARD(port->AuthLock);
        if (Dot1XSession* s = FL_Dot1X_Session(port)) {
            std::memcpy(user, s->userName, sizeof user);
            user_len = s->userNameLen;
        }
    }
    if (!continuing) {
        r = static_cast<RadRequest*>(sal_alloc(sizeof(RadRequest), "Proto"));
        if (r == nullptr) return 3;
        std::memset(r, 0, sizeof *r);
        r->socket = -1;
        r->handle = FL_RadOpen();
        if (r->handle == nullptr) {
            sal_free(r);
            return 0;
        }
        bool ok = true;
        {
            FE_PDEP_GUARD(g_rad.RadAddrMutex);
            ok = g_rad.serverCount > 0;
            for (int i = 0; ok && i < g_rad.serverCount; ++i) {
                const RadServerEntry& e = g_rad.servers[i];
                ok = FL_RadHandleAddServer(r->handle, e.address, e.port, e.secret, e.timeout, e.tries) == 0;
            }
        }
        if (!ok) {
            free_request(r);
            return 0;
        }
        r->port = p;
    }
    RadHandle* h = r->handle;
    r->eapId = len >= 2 ? eap[1] : 0;
    FL_RadCreateRequest(h, RAD_ACCESS_REQUEST);
    char station[18] = {};
    uint8_t status = 0;
    FE_Dot1X_GetPortAuthStatus(p, station, &status);
    const size_t station_len = strnlen(station, sizeof station - 1);
    bool ok = FL_RadPutInt(h, RAD_NAS_IP_ADDRESS, FL_Dot1X_GetNasIpAddr()) == 0 &&
              FL_RadPutInt(h, RAD_NAS_PORT, p) == 0 &&
              FL_RadPutInt(h, RAD_NAS_PORT_TYPE, RAD_NAS_PORT_TYPE_ETHERNET) == 0;
    // A string attribute has at least one byte: an unknown station is left out.
    if (ok && station_len) ok = FL_RadPutAttr(h, RAD_CALLING_STATION_ID, station, station_len) == 0;
    if (ok && len > 0 && eap[0] == EAP_RESPONSE && user_len)
        ok = FL_RadPutAttr(h, RAD_USER_NAME, user, std::min<size_t>(uint8_t(user_len), DOT1X_USER_NAME - 1)) == 0;
    for (uint32_t at = 0; ok && at < len; at += RAD_ATTR_VALUE_MAX)
        ok = FL_RadPutAttr(h, RAD_EAP_MESSAGE, eap + at, std::min<uint32_t>(RAD_ATTR_VALUE_MAX, len - at)) == 0;
    if (ok && continuing && r->stateLen) ok = FL_RadPutAttr(h, RAD_STATE, r->state, r->stateLen) == 0;
    if (!ok) {
        free_request(r);
        return 0;
    }
    r->started = 0;
    r->cancels = g_rad.cancels[p];
    FL_RadQueuePut(&g_rad.RadSendQueue, r);
    return 1;
}

int FL_RadCancelPortRequests(uint8_t p) {
    ++g_rad.cancels[p];
    free_request(FL_RadQueueTakePort(&g_rad.RadWaitQueue, p));
    free_request(FL_RadQueueTakePort(&g_rad.RadSendQueue, p));
    return 1;
}

void FL_RadClientReset() {
    if (g_rad.RadReqMutex == nullptr) return;
    ++g_rad.resets;
    for (RadQueue* q : {&g_rad.RadSendQueue, &g_rad.RadWaitQueue})
        while (RadRequest* r = FL_RadQueueGet(q)) free_request(r);
    FE_PDEP_GUARD(g_rad.RadAddrMutex);
    OPENSSL_cleanse(g_rad.servers, sizeof g_rad.servers);
    g_rad.serverCount = 0;
}

int FL_RadPendingCount() {
    FE_PDEP_GUARD(g_rad.RadReqMutex);
    int n = g_rad.held;
    for (const RadQueue* q : {&g_rad.RadSendQueue, &g_rad.RadWaitQueue})
        for (RadRequest* r = q->head; r; r = r->next) ++n;
    return n;
}
