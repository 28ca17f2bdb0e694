// Login sessions of the web interface and the checks every request passes:
// the main directory's hook (session cookie, redirect to the login page,
// cookie refresh, access log), the login, logout, password and leave-page
// handlers, and HTTPS mode's plain service that only redirects.
//
// A session is one of 8 entries, named by a cookie "Switch" of 24 random
// upper-case hexadecimal characters, bound to the client's address, and
// ended by the idle timeout counted from its last request.
#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/log.h"
#include "core/sal.h"
#include "core/settings.h"
#include "core/settings_holders.h"
#include "netservices/net_util.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "web/httpd_internal.h"

namespace {

struct web_session {
    bool used;
    char cookie[WEB_COOKIE_LEN + 1];
    uint32_t owner;        // browser id ("VYXHID"); 0 none
    uint32_t client;       // IPv4, network order
    int64_t last_access;   // firmware seconds; before the board's start after a leave
};

constexpr int64_t NO_TIMEOUT_S = 311040000;  // the timeout 0
constexpr int64_t LEAVE_GRACE_S = 10;
constexpr const char* INVALID_COOKIE = "INVALID; expires=Tue, 15-Jan-1980 10:10:10 GMT";

// Only "httpd" touches the table.
web_session sessions[WEB_SESSIONS];
char saved_mgmt_addr[16];
bool started = false;

// Keyed-store keys of a request: each its own object, so that no two share
// an address.
char key_session;      // the index of the request's session
char key_target;       // the redirect target (read by sspvar_redirect_tag_target)
char key_origin;       // the "Origin" header
char key_login_switch; // login/logout: the "Switch" cookie received
char key_login_vyx;    // login: the "VYXHID" cookie received
char key_login_owner;  // login: the browser id to send back
char key_leave;        // leave_page: the leave mark
char key_host;         // the "Host" header, for the "Origin" check
char key_location;     // the "Location" value built for the answer
char key_vyx_text;     // login: the "VYXHID" cookie line built for the answer
char key_plain_path;   // HTTPS mode's plain service: the path asked for
char key_plain_target; // and with its query, for the redirect

// The form in the handler's hands (only "httpd" runs requests, and a form's
// two events come back to back): whether it is a change in flight, and the
// thread's failed saves before it.
bool form_in_change = false;
unsigned form_failed_saves = 0;
constexpr const char* SAVE_FAILED_TEXT =
    "Save settings to NVRAM failed: the change may be lost at the next restart.";

int64_t session_now_s() { return int64_t(plat_time_us() / 1000000); }

int64_t timeout_s() {
    const uint32_t t = idle_timeout_get();
    return t == 0 ? NO_TIMEOUT_S : t;
}

void addr_bytes(uint32_t a, unsigned* b) {
    const auto* p = reinterpret_cast<const uint8_t*>(&a);
    for (int i = 0; i < 4; ++i) b[i] = p[i];
}

// "<before><client address><after>" in the web's log.
void log_client(const char* before, uint32_t client, const char* after) {
    unsigned b[4];
    addr_bytes(client, b);
    log_printf(LOG_LEVEL_INFO, LOG_WEB, "%s%u.%u.%u.%u%s", before, b[0], b[1], b[2], b[3], after);
}

void session_free(web_session& s) { s = web_session{}; }

// A refused password costs its address a pause: further logins from there
// are answered as refused, unchecked, until the pause ends. The server is
// one thread serving every client, so the pause is this mark rather than a
// sleep or a held answer, and other addresses are not slowed. Pauses are
// kept by the exact address, so a guess never delays another address; an
// entry whose pause has ended is free for any address, which bounds the
// memory. When every entry holds a running pause, an address without one
// waits as if paused until one ends, since its guesses could not be held
// back otherwise; an address that logged in with the right password lately
// keeps its pause in an entry of its own and never waits for others'.
// Only "httpd" touches the tables.
constexpr uint64_t LOGIN_PAUSE_US = 1000000;
constexpr int LOGIN_PAUSE_ENTRIES = 1024;
constexpr int LOGIN_KNOWN_ENTRIES = 16;
struct login_pause {
    uint32_t client;  // IPv4, network order
    uint64_t until;   // the end of its pause; ended: the entry is free
};
login_pause login_pauses[LOGIN_PAUSE_ENTRIES];
// Addresses that logged in well, the least recent replaced first.
struct login_known {
    uint32_t client;
    uint64_t until;
    uint64_t last_login;  // 0: unused
};
login_known login_known_addrs[LOGIN_KNOWN_ENTRIES];

login_known* known_entry(uint32_t client) {
    for (login_known& k : login_known_addrs)
        if (k.last_login && k.client == client) return &k;
    return nullptr;
}

// The address's running or ended entry; else a free one (none when every
// entry holds a running pause).
login_pause* pause_entry(uint32_t client, uint64_t now) {
    login_pause* spare = nullptr;
    for (login_pause& e : login_pauses) {
        if (e.until > now) {
            if (e.client == client) return &e;
        } else if (e.client == client || !spare) {
            spare = &e;
        }
    }
    return spare;
}

bool login_paused(uint32_t client, uint64_t now) {
    if (const login_known* k = known_entry(client)) return k->until > now;
    const login_pause* e = pause_entry(client, now);
    return !e || (e->client == client && e->until > now);
}

void login_pause_start(uint32_t client, uint64_t now) {
    if (login_known* k = known_entry(client)) {
        k->until = now + LOGIN_PAUSE_US;
    } else if (login_pause* e = pause_entry(client, now)) {
        *e = login_pause{client, now + LOGIN_PAUSE_US};
    }
}

void login_known_add(uint32_t client, uint64_t now) {
    login_known* k = known_entry(client);
    if (!k) {
        k = &login_known_addrs[0];
        for (login_known& o : login_known_addrs)
            if (o.last_login < k->last_login) k = &o;
        *k = login_known{client, 0, 0};
    }
    k->last_login = now ? now : 1;
}

bool expired(const web_session& s, int64_t now) { return now - s.last_access > timeout_s(); }

// A POST naming another site in "Origin" than the "Host" it was sent to.
bool foreign_origin(http_request* r) {
    if (!r->post) return false;
    const char* origin = static_cast<const char*>(httpd_reqdata_find(r, &key_origin));
    if (!origin) return false;
    const char* host = static_cast<const char*>(httpd_reqdata_find(r, &key_host));
    const char* sep = std::strstr(origin, "://");
    if (!host || !sep) return true;
    return std::strcmp(sep + 3, host) != 0;
}

int session_index(http_request* r) {
    const int* i = static_cast<const int*>(httpd_reqdata_find(r, &key_session));
    return i ? *i : -1;
}

void keep_index(http_request* r, int index) {
    if (int* i = static_cast<int*>(httpd_reqdata_alloc(r, &key_session, sizeof(int)))) *i = index;
}

void management_address(char* out) {
    net_if_info info;
    web_mgmt_if(&info);
    std::snprintf(out, 16, "%.15s", info.ipaddr);
}

// A new session for the request's client: its index, or -1 when all 8
// entries are in use.
int session_open(http_request* r, uint32_t owner) {
    char addr[16];
    management_address(addr);
    if (saved_mgmt_addr[0] && std::strcmp(saved_mgmt_addr, addr) != 0) web_sessions_clear();
    std::memcpy(saved_mgmt_addr, addr, sizeof saved_mgmt_addr);
    const int64_t now = session_now_s();
    for (web_session& s : sessions)
        if (s.used && expired(s, now)) {
            log_client("User session from ", s.client, " has expired.");
            session_free(s);
        }
    if (owner)
        for (web_session& s : sessions)
            if (s.used && s.owner == owner) {
                log_client("User session from ", s.client, " has been preempted.");
                session_free(s);
                break;
            }
    for (int i = 0; i < WEB_SESSIONS; ++i) {
        web_session& s = sessions[i];
        if (s.used) continue;
        uint8_t random[WEB_COOKIE_LEN / 2];
        if (RAND_bytes(random, sizeof random) != 1) return -1;
        for (size_t k = 0; k < sizeof random; ++k) std::snprintf(s.cookie + 2 * k, 3, "%02X", random[k]);
        s.used = true;
        s.owner = owner;
        s.client = web_peer_addr(r);
        s.last_access = now;
        keep_index(r, i);
        return i;
    }
    return -1;
}

// The request's session cookie to send back: its own value, shortened to
// the leave grace when the request carries the leave mark; the invalid
// value when the session is gone.
const char* session_refresh(http_request* r) {
    const int i = session_index(r);
    if (i < 0 || !sessions[i].used) return INVALID_COOKIE;
    const int64_t t = timeout_s();
    if (httpd_reqdata_find(r, &key_leave) && t > LEAVE_GRACE_S)
        sessions[i].last_access = session_now_s() + LEAVE_GRACE_S - t;
    return sessions[i].cookie;
}

bool all_hex_upper(const char* v, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!((v[i] >= '0' && v[i] <= '9') || (v[i] >= 'A' && v[i] <= 'F'))) return false;
    return true;
}

// The session entry whose cookie is `value` for this client; -1 when none.
// Every entry is compared in full, in constant time.
int session_find(const char* value, uint32_t client) {
    int found = -1;
    for (int i = 0; i < WEB_SESSIONS; ++i) {
        const bool same = CRYPTO_memcmp(sessions[i].cookie, value, WEB_COOKIE_LEN) == 0;
        if (same && sessions[i].used && sessions[i].client == client) found = i;
    }
    return found;
}


// ---- logins that ask a server, off the web's thread
//
// A login that TACACS+ decides runs on a thread "web login" of its own, so
// "httpd" serves every other client while the server is asked: the request
// waits, whole and unread further, until its verdict is in (HTTP_EV_PREPARE).
// The server is waited for at most WEB_LOGIN_GRACE_US (board time); with
// TACACS+ first, the local account decides after it. WEB_LOGIN_JOBS checks
// run at once, one per address, the last slot kept for the addresses that
// logged in well lately (so an administrator's next login never waits for
// guessers'); a login that finds none free within
// WEB_LOGIN_QUEUE_US is answered as a wrong password, unchecked, as a paused
// one is. Invariants: a slot is free, running (its thread owns the texts),
// or done (its request reads the verdict); a request gone while its check
// runs leaves the slot to the thread, which frees it at its end.
constexpr uint64_t WEB_LOGIN_GRACE_US = 3000000;
constexpr uint64_t WEB_LOGIN_QUEUE_US = 10000000;
constexpr int WEB_LOGIN_JOBS = 3;
constexpr int WEB_LOGIN_STACK = 65535;

enum : int { JOB_FREE = 0, JOB_RUNNING, JOB_DONE, JOB_ABANDONED };
struct login_job {
    int state = JOB_FREE;
    uint32_t client = 0;
    uint64_t end = 0;  // the server's deadline, board time
    char user[LOGIN_TEXT_MAX + 1] = {};
    char password[LOGIN_TEXT_MAX + 1] = {};
    int verdict = LOGIN_REJECTED;
};
std::mutex jobs_mu;
login_job jobs[WEB_LOGIN_JOBS];
char key_login_job;    // login: its check's slot (int)
char key_login_since;  // login: when it began to wait for a slot (uint64_t, board time)

void job_thread(void* arg) {
    login_job* j = static_cast<login_job*>(arg);
    const int v = net_util_login_check(j->user, j->password, LOGIN_CHANNEL_WEB, nullptr, j->end);
    {
        std::lock_guard<std::mutex> g(jobs_mu);
        OPENSSL_cleanse(j->password, sizeof j->password);
        j->verdict = v;
        j->state = j->state == JOB_ABANDONED ? JOB_FREE : JOB_DONE;
    }
    sal_thread_exit(0);
}

// Whether a login from `client` asks a server: then it is checked on a
// thread of its own. Paused, unlisted or early logins are decided on the
// web's thread without asking anyone.
bool login_asks_server(uint32_t client) {
    return tacacs_auth_mode_get() != TACACS_MODE_LOCAL && login_settings_in_force() &&
           !login_paused(client, plat_time_us()) &&
           net_util_login_admitted(client, LOGIN_CHANNEL_WEB) == LOGIN_ADMITTED;
}

// HTTP_EV_PREPARE of a login: 1 while its check runs or waits for a slot.
int login_prepare(http_request* r) {
    if (const int* slot = static_cast<const int*>(httpd_reqdata_find(r, &key_login_job))) {
        std::lock_guard<std::mutex> g(jobs_mu);
        return jobs[*slot].state == JOB_RUNNING ? 1 : 0;
    }
    const uint32_t client = web_peer_addr(r);
    if (!login_asks_server(client)) return 0;
    const uint64_t now = plat_time_us();
    auto* since = static_cast<uint64_t*>(httpd_reqdata_find(r, &key_login_since));
    if (!since) {
        since = static_cast<uint64_t*>(httpd_reqdata_alloc(r, &key_login_since, sizeof(uint64_t)));
        if (!since) return 0;
        *since = now;
    }
    if (now - *since >= WEB_LOGIN_QUEUE_US) return 0;  // answered unchecked
    // The form's user and password, from a copy: the form proper is split
    // when it is dispatched.
    char text[HTTP_TEXT_SIZE];
    const int len = r->text_length < HTTP_TEXT_SIZE ? r->text_length : HTTP_TEXT_SIZE - 1;
    std::memcpy(text, r->text, size_t(len));
    text[len] = 0;
    char* argv[2 * 4];
    const int argc = httpd_form_split(text, argv, 4);
    if (argc != 3) {
        OPENSSL_cleanse(text, sizeof text);
        return 0;
    }
    std::lock_guard<std::mutex> g(jobs_mu);
    login_job* free_job = nullptr;
    bool busy = false;  // one check per address at a time
    const int usable = known_entry(client) ? WEB_LOGIN_JOBS : WEB_LOGIN_JOBS - 1;
    for (int i = 0; i < WEB_LOGIN_JOBS; ++i) {
        if (jobs[i].state == JOB_FREE && !free_job && i < usable) free_job = &jobs[i];
        busy = busy || (jobs[i].state != JOB_FREE && jobs[i].client == client);
    }
    if (!free_job || busy) {
        OPENSSL_cleanse(text, sizeof text);
        return 1;
    }
    int* slot = static_cast<int*>(httpd_reqdata_alloc(r, &key_login_job, sizeof(int)));
    if (!slot) {
        OPENSSL_cleanse(text, sizeof text);
        return 0;
    }
    *free_job = login_job{};
    free_job->state = JOB_RUNNING;
    free_job->client = client;
    free_job->end = now + WEB_LOGIN_GRACE_US;
    std::snprintf(free_job->user, sizeof free_job->user, "%s", argv[1]);
    std::snprintf(free_job->password, sizeof free_job->password, "%s", argv[3]);
    OPENSSL_cleanse(text, sizeof text);
    if (sal_thread_create("web login", WEB_LOGIN_STACK, SAL_THREAD_PRIO_DEFAULT, job_thread, free_job) ==
        SAL_THREAD_ERROR) {
        OPENSSL_cleanse(free_job->password, sizeof free_job->password);
        *free_job = login_job{};
        httpd_reqdata_free(r, &key_login_job);
        return 1;  // no thread now: tried again
    }
    *slot = int(free_job - jobs);
    return 1;
}

// The verdict on a login's password: its check's, when one ran off the
// thread (its slot freed), or checked here (the local account, or nothing
// to ask), or refused unchecked when it found no slot in time.
int login_verdict(http_request* r, const char* user, const char* password, bool* unchecked) {
    *unchecked = false;
    if (const int* slot = static_cast<const int*>(httpd_reqdata_find(r, &key_login_job))) {
        std::lock_guard<std::mutex> g(jobs_mu);
        login_job& j = jobs[*slot];
        int v = LOGIN_REJECTED;
        if (j.state == JOB_DONE) {
            v = j.verdict;
            j = login_job{};
        } else if (j.state == JOB_RUNNING) {
            j.state = JOB_ABANDONED;  // its thread frees the slot
        }
        httpd_reqdata_free(r, &key_login_job);
        return v;
    }
    if (httpd_reqdata_find(r, &key_login_since) || login_asks_server(web_peer_addr(r))) {
        *unchecked = true;
        return LOGIN_REJECTED;
    }
    return net_util_login_check(user, password, LOGIN_CHANNEL_WEB);
}

// The request ends: a check still running is left to its thread.
void login_job_release(http_request* r) {
    const int* slot = static_cast<const int*>(httpd_reqdata_find(r, &key_login_job));
    if (!slot) return;
    std::lock_guard<std::mutex> g(jobs_mu);
    login_job& j = jobs[*slot];
    if (j.state == JOB_RUNNING) j.state = JOB_ABANDONED;
    else if (j.state == JOB_DONE) j = login_job{};
}

}  // namespace

int web_session_check(const char* name, const char* value, http_request* r) {
    if (!name || !value || std::strcmp(name, "Switch") != 0) return -1;
    if (std::strlen(value) != WEB_COOKIE_LEN || !all_hex_upper(value, WEB_COOKIE_LEN)) return -1;
    const uint32_t client = web_peer_addr(r);
    const int i = session_find(value, client);
    if (i < 0) return -1;
    if (expired(sessions[i], session_now_s())) {
        log_client("User session from ", client, " has expired.");
        session_free(sessions[i]);
        return -1;
    }
    // The access list holds at every request: a session from an address it
    // no longer admits ends.
    if (!net_util_access_list_admits(client)) {
        log_client("User session from ", client, " has ended: the address is not in the management access list.");
        session_free(sessions[i]);
        return -1;
    }
    if (foreign_origin(r)) return -1;
    sessions[i].last_access = session_now_s();
    keep_index(r, i);
    return 0;
}

void web_sessions_clear() {
    for (web_session& s : sessions) session_free(s);
}

int web_sessions_used() {
    int n = 0;
    for (const web_session& s : sessions) n += s.used ? 1 : 0;
    return n;
}

void sspvar_redirect_tag_target(const uint16_t*, tag_result* result, http_request* r) {
    if (const char* t = static_cast<const char*>(httpd_reqdata_find(r, &key_target))) {
        result->type = TAG_STRING;
        result->value.text = t;
    }
}

namespace {

// Serves the internal redirect page toward `target` (302 by the main hook).
void redirect_to(http_event* ev, http_request* r, const char* target) {
    ev->page = httpd_page_lookup(r, "redirect.htm", nullptr);
    httpd_reqdata_text(r, &key_target, target);
    ev->flags |= HTTP_F_REDIRECT;
}

const char* location(http_request* r) {
    int tls = 0;
    httpd_req_socket(r, &tls);
    const char* scheme = tls ? "https" : "http";
    const char* target = static_cast<const char*>(httpd_reqdata_find(r, &key_target));
    char text[400];
    if (const char* host = web_request_host(r)) {
        std::snprintf(text, sizeof text, "%s://%s/%s", scheme, host, target ? target : "");
    } else {
        uint32_t a = 0;
        uint16_t port = 0;
        web_local_addr(r, &a, &port);
        unsigned b[4];
        addr_bytes(a, b);
        char port_text[8] = "";
        if (port != 80 && port != 443) std::snprintf(port_text, sizeof port_text, ":%u", port);
        std::snprintf(text, sizeof text, "%s://%u.%u.%u.%u%s/%s", scheme, b[0], b[1], b[2], b[3], port_text,
                      target ? target : "");
    }
    return httpd_reqdata_text(r, &key_location, text);
}

}  // namespace

int web_dir_check(http_event* ev, http_request* r) {
    switch (ev->code) {
        case HTTP_EV_HEADER:
            if (!started) {
                started = true;
                web_sessions_clear();
            }
            if (ev->name) {
                if (std::strcmp(ev->name, "Host") == 0 && ev->value && *ev->value) {
                    web_request_host_keep(r, ev->value);
                    httpd_reqdata_text(r, &key_host, ev->value);
                } else if (std::strcmp(ev->name, "Origin") == 0 && ev->value) {
                    httpd_reqdata_text(r, &key_origin, ev->value);
                }
                return 0;
            }
            // The end of the headers: a POST from another site has no session.
            if ((ev->flags & HTTP_F_NOLOGIN) && !(r->row->flags & HTTP_F_NOLOGIN) && foreign_origin(r))
                ev->flags &= ~HTTP_F_NOLOGIN;
            if (!(ev->flags & HTTP_F_NOLOGIN)) {
                redirect_to(ev, r, "login_nb_timeout.htm");
                ev->flags &= ~(HTTP_F_EV_FORM | HTTP_F_EV_UPLOAD);
            }
            return 1;
        case HTTP_EV_FORM:
            // A form waits for a configuration restore of another thread to
            // end, so that what it changes is made after it, or is refused
            // whole with a page that says so; then it is a change in flight
            // until its handler returns, as a command is, so a restore that
            // comes meanwhile begins only after it, and the saves of the
            // handler are counted.
            if (!r->row->handler || !(ev->flags & HTTP_F_NOLOGIN)) return 0;
            if (settings_change_begin()) {
                form_in_change = true;
                form_failed_saves = settings_failed_saves();
                return 0;
            }
            web_error_page(ev, r, "Settings", "A configuration restore is still running; nothing was changed.",
                           " Retry ", "history.go(-1)");
            ev->flags &= ~HTTP_F_EV_FORM;
            return 1;
        case HTTP_EV_FORM_DONE: {
            if (!form_in_change) return 0;
            form_in_change = false;
            settings_change_end();
            // A save of the handler failed: the user is told so rather than
            // shown the page of a change made, unless the handler's own
            // error page already says it.
            if (settings_failed_saves() == form_failed_saves ||
                ev->page == httpd_page_lookup(r, "errormsg.htm", nullptr))
                return 0;
            log_printf(LOG_LEVEL_WARNING, LOG_WEB, "Page %s: the settings were not saved", r->row->name);
            return web_error_page(ev, r, "Settings", SAVE_FAILED_TEXT, " Retry ", "history.go(-1)");
        }
        case HTTP_EV_COOKIE:
            if (ev->flags & HTTP_F_NOLOGIN) return 0;
            ev->flags |= HTTP_F_COOKIE_SEEN;
            if (web_session_check(ev->name, ev->value, r) == 0) ev->flags |= HTTP_F_NOLOGIN;
            return 1;
        case HTTP_EV_STATUS: {
            unsigned b[4];
            addr_bytes(web_peer_addr(r), b);
            log_printf(LOG_LEVEL_DEBUG, LOG_HTTPD, "Page %s accessed from %u.%u.%u.%u", r->row->name, b[0], b[1], b[2],
                       b[3]);
            if (!(ev->flags & HTTP_F_REDIRECT)) return 0;
            if (!(ev->flags & HTTP_F_NOLOGIN))
                log_printf(LOG_LEVEL_DEBUG, LOG_WEB, "Page %s request not authorized; Redirected to login.",
                           r->row->name);
            ev->value = "302 Found";
            return 1;
        }
        case HTTP_EV_HEADER_OUT:
            if (!(ev->flags & HTTP_F_REDIRECT)) return 0;
            ev->name = "Location";
            ev->value = location(r);
            ev->flags &= ~HTTP_F_REDIRECT;
            return 1;
        case HTTP_EV_SET_COOKIE:
            if (!(ev->flags & HTTP_F_COOKIE_SEEN)) return 0;
            ev->name = "Switch";
            ev->value = (ev->flags & HTTP_F_NOLOGIN) ? session_refresh(r) : INVALID_COOKIE;
            ev->flags &= ~HTTP_F_COOKIE_SEEN;
            return 1;
        default: return 0;
    }
}

int ssphandler_login_cgi(http_event* ev, http_request* r) {
    switch (ev->code) {
        case HTTP_EV_PREPARE: return login_prepare(r);
        case HTTP_EV_END: login_job_release(r); return 0;
        case HTTP_EV_COOKIE:
            if (ev->value && std::strcmp(ev->name, "Switch") == 0) httpd_reqdata_text(r, &key_login_switch, ev->value);
            if (ev->value && std::strcmp(ev->name, "VYXHID") == 0) httpd_reqdata_text(r, &key_login_vyx, ev->value);
            return 0;
        case HTTP_EV_FORM: {
            if (ev->argc != 3) {
                ev->flags &= ~HTTP_F_EV_SET_COOKIE;
                ev->page = httpd_page_lookup(r, "/login.htm", nullptr);
                return 1;
            }
            const char* user = ev->argv[1];
            const char* password = ev->argv[3];
            const uint32_t client = web_peer_addr(r);
            unsigned b[4];
            addr_bytes(client, b);
            switch (net_util_login_admitted(client, LOGIN_CHANNEL_WEB)) {
                case LOGIN_ADMITTED: break;
                case LOGIN_NOT_LISTED:
                    web_error_page(ev, r, "Login", "IP ERROR!Please check!", " Retry ", "history.go(-1)");
                    web_auth_failure_trap(client);
                    ev->flags &= ~HTTP_F_EV_SET_COOKIE;
                    return 1;
                default:
                    web_error_page(ev, r, "Login", "The switch is starting, please retry later!", " Retry ",
                                   "history.go(-1)");
                    ev->flags &= ~HTTP_F_EV_SET_COOKIE;
                    return 1;
            }
            // A paused address is answered as a wrong password, with nothing
            // checked, logged or trapped.
            bool unchecked = false;
            bool paused = login_paused(client, plat_time_us()) && !httpd_reqdata_find(r, &key_login_job);
            if (paused || login_verdict(r, user, password, &unchecked) != LOGIN_ACCEPTED) {
                paused = paused || unchecked;
                const char* msg = tacacs_auth_mode_get() == TACACS_MODE_ONLY ? "Incorrect username or password"
                                                                              : "Incorrect username or password!";
                web_error_page(ev, r, "Login", msg, " Retry ", "history.go(-1)");
                ev->flags &= ~HTTP_F_EV_SET_COOKIE;
                if (paused) return 1;
                log_printf(LOG_LEVEL_INFO, LOG_WEB, "Incorrect login username(%s) or password from %u.%u.%u.%u", user,
                           b[0], b[1], b[2], b[3]);
                web_auth_failure_trap(client);
                // Refused before the saved settings are in force, nothing
                // was checked either: no pause.
                if (login_settings_in_force()) login_pause_start(client, plat_time_us());
                return 1;
            }
            login_known_add(client, plat_time_us());
            const char* kept = static_cast<const char*>(httpd_reqdata_find(r, &key_login_switch));
            if (kept && web_session_check("Switch", kept, r) == 0) {
                ev->flags &= ~HTTP_F_EV_SET_COOKIE;
            } else {
                const char* vyx = static_cast<const char*>(httpd_reqdata_find(r, &key_login_vyx));
                const uint32_t owner =
                    vyx ? uint32_t(std::strtoul(vyx, nullptr, 16)) : uint32_t(std::strtoul(ev->argv[5], nullptr, 10));
                if (session_open(r, owner) < 0) {
                    web_error_page(ev, r, "Login", "Maximal number of logined user reached!", " Retry ",
                                   "history.go(-1)");
                    log_printf(LOG_LEVEL_INFO, LOG_WEB, "Login from %u.%u.%u.%u rejected due to max users", b[0], b[1],
                               b[2], b[3]);
                    ev->flags &= ~HTTP_F_EV_SET_COOKIE;
                    return 1;
                }
                if (uint32_t* o = static_cast<uint32_t*>(httpd_reqdata_alloc(r, &key_login_owner, sizeof(uint32_t))))
                    *o = owner;
            }
            redirect_to(ev, r, "login_in.htm");
            log_printf(LOG_LEVEL_INFO, LOG_WEB, "User %s logined from %u.%u.%u.%u", user, b[0], b[1], b[2], b[3]);
            return 1;
        }
        case HTTP_EV_HEADER_OUT: {
            const uint32_t* owner = static_cast<const uint32_t*>(httpd_reqdata_find(r, &key_login_owner));
            if (!owner) return 0;
            char text[128];
            std::snprintf(text, sizeof text, "VYXHID=%X; expires=Sun, 16-Dec-%u 11:11:11 GMT; path=/login.cgi%s",
                          *owner, *owner / 63072000u + 1980u, httpd_cookie_attributes(r));
            ev->name = "Set-Cookie";
            ev->value = httpd_reqdata_text(r, &key_vyx_text, text);
            ev->flags &= ~HTTP_F_EV_HEADER_OUT;
            httpd_reqdata_free(r, &key_login_owner);
            return 1;
        }
        case HTTP_EV_SET_COOKIE:
            ev->name = "Switch";
            ev->value = session_refresh(r);
            ev->flags &= ~HTTP_F_EV_SET_COOKIE;
            return 1;
        default: return 0;
    }
}

int ssphandler_logout_cgi(http_event* ev, http_request* r) {
    switch (ev->code) {
        case HTTP_EV_COOKIE:
            if (ev->value && std::strcmp(ev->name, "Switch") == 0) httpd_reqdata_text(r, &key_login_switch, ev->value);
            return 0;
        case HTTP_EV_FORM:
            ev->flags &= ~HTTP_F_COOKIE_SEEN;
            return 1;
        case HTTP_EV_SET_COOKIE: {
            const uint32_t client = web_peer_addr(r);
            log_client("User logouted from ", client, "");
            const char* kept = static_cast<const char*>(httpd_reqdata_find(r, &key_login_switch));
            if (kept && std::strlen(kept) == WEB_COOKIE_LEN) {
                const int i = session_find(kept, client);
                if (i >= 0) session_free(sessions[i]);
            }
            ev->name = "Switch";
            ev->value = INVALID_COOKIE;
            ev->flags &= ~HTTP_F_EV_SET_COOKIE;
            return 1;
        }
        default: return 0;
    }
}

int ssphandler_password_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 3) return 0;
    const char* old_pw = ev->argv[1];
    const char* new_pw = ev->argv[3];
    const char* confirm = ev->argv[5];
    const char* refusal = nullptr;
    char too_long[64];
    if (!net_util_password_check(old_pw)) {
        refusal = "Incorrect old password!";
    } else if (std::strcmp(new_pw, confirm) != 0) {
        refusal = "New password unmatched!";
    } else if (std::strlen(new_pw) > size_t(LOGIN_TEXT_MAX)) {
        std::snprintf(too_long, sizeof too_long, "Password cannot exceed %d characters!", LOGIN_TEXT_MAX);
        refusal = too_long;
    }
    if (!refusal && !net_util_password_set(new_pw)) refusal = "The password could not be set!";
    if (refusal) return web_error_page(ev, r, "Change Password", refusal, " Retry ", "history.go(-1)");
    // Every session ends with the old password.
    web_sessions_clear();
    settings_save_item("password");
    log_text(LOG_LEVEL_INFO, LOG_WEB, "Password changed");
    return 0;
}

int ssphandler_leave_page_cgi(http_event* ev, http_request* r) {
    if (ev->code != HTTP_EV_FORM || ev->argc != 1 || std::strcmp(ev->argv[1], "yes") != 0) return 0;
    if (uint32_t* mark = static_cast<uint32_t*>(httpd_reqdata_alloc(r, &key_leave, sizeof(uint32_t)))) *mark = 1;
    return 0;
}

int web_plain_dir_check(http_event* ev, http_request* r) {
    if (ev->code == HTTP_EV_ROW) {
        if (ev->name) httpd_reqdata_text(r, &key_plain_path, ev->name);
        return 0;
    }
    if (ev->code != HTTP_EV_STATUS) return 0;
    unsigned b[4];
    addr_bytes(web_peer_addr(r), b);
    log_printf(LOG_LEVEL_DEBUG, LOG_HTTPD, "Non-HTTPS page %s accessed from %u.%u.%u.%u", r->row->name, b[0], b[1],
               b[2], b[3]);
    return 0;
}

namespace {

// The request's path and query as received, for the TLS form of its URL:
// "/" when it holds other than printable characters or is too long.
void plain_target(http_request* r, char* out, size_t size) {
    const char* path = static_cast<const char*>(httpd_reqdata_find(r, &key_plain_path));
    const char* query = !r->post && r->text_length > 0 ? r->text : nullptr;
    const int n = std::snprintf(out, size, "%s%s%s", path ? path : "/", query ? "?" : "", query ? query : "");
    bool plain = n > 0 && size_t(n) < size && out[0] == '/';
    for (const char* c = out; plain && *c; ++c) plain = *c > ' ' && *c < 0x7f;
    if (!plain) std::snprintf(out, size, "/");
}

}  // namespace

int web_https_redirect(http_event* ev, http_request* r) {
    if (ev->code == HTTP_EV_STATUS) {
        // The query is still at hand: the answer's header lines come later.
        char target[1024];
        plain_target(r, target, sizeof target);
        httpd_reqdata_text(r, &key_plain_target, target);
        ev->value = "302 Found";
        ev->flags |= HTTP_F_REDIRECT;
        return 1;
    }
    if (ev->code != HTTP_EV_HEADER_OUT || !(ev->flags & HTTP_F_REDIRECT)) return 0;
    uint32_t a = 0;
    web_local_addr(r, &a, nullptr);
    unsigned b[4];
    addr_bytes(a, b);
    // The TLS service's port is named when it is not the standard one.
    const int port = plat_listen_port(443);
    char port_text[8] = "";
    if (port != 443) std::snprintf(port_text, sizeof port_text, ":%d", port);
    const char* target = static_cast<const char*>(httpd_reqdata_find(r, &key_plain_target));
    char text[1100];
    std::snprintf(text, sizeof text, "https://%u.%u.%u.%u%s%s", b[0], b[1], b[2], b[3], port_text,
                  target ? target : "/");
    ev->name = "Location";
    ev->value = httpd_reqdata_text(r, &key_location, text);
    ev->flags &= ~(HTTP_F_EV_HEADER_OUT | HTTP_F_REDIRECT);
    return 1;
}
