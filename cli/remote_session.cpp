#include "cli/remote_session.h"

#include <arpa/inet.h>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <tuple>
#include <vector>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/sal.h"
#include "core/settings_holders.h"
#include "netservices/login.h"
#include "platform/clock.h"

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

// ---- what each address did lately, for telnet and SSH alike

namespace {

// Addresses remembered; when full, the one quiet longest is forgotten. Room
// for every address a flood of a few hundred new ones a second brings
// within the retry window, so a client retrying is still known when it
// comes back.
constexpr int PEER_RECORDS = 2048;
// An address quiet this long (board time) starts afresh.
constexpr uint64_t PEER_WINDOW_US = 60000000;
// One slice of the wait for a check's turn.
constexpr uint32_t TURN_SLICE_US = 50000;

struct peer_record {
    bool used = false;
    uint32_t peer = 0;
    uint64_t last_us = 0;      // the last time it was turned away, failed or logged in
    uint64_t turned_us = 0;    // turned away for want of a place (0: not since its last place)
    bool failed = false;       // a password refused within the window
    uint64_t pause_until = 0;  // no check before (board time)
    int wasted = 0;            // connections ended without a login within the window
    uint64_t refused_until = 0;  // newcomers refused before (board time)
    bool good = false;         // logged in within the window: never refused
};

std::mutex g_peers_mu;
peer_record g_peers[PEER_RECORDS];

// The record of `peer` (made when `make`), aged to `now`; under g_peers_mu.
peer_record* record_of(uint32_t peer, uint64_t now, bool make) {
    peer_record* oldest = &g_peers[0];
    peer_record* found = nullptr;
    for (peer_record& r : g_peers) {
        if (r.used && r.peer == peer) {
            found = &r;
            break;
        }
        if (!r.used) {
            if (oldest->used) oldest = &r;
        } else if (oldest->used && r.last_us < oldest->last_us) {
            oldest = &r;
        }
    }
    if (found) {
        if (now - found->last_us > PEER_WINDOW_US && now >= found->pause_until && now >= found->refused_until &&
            now - found->refused_until > PEER_WINDOW_US) {
            // Quiet for the window: it starts afresh, but an address that
            // logged in keeps its way in.
            const bool good = found->good;
            *found = peer_record{true, peer, now};
            found->good = good;
        }
        return found;
    }
    if (!make) return nullptr;
    *oldest = peer_record{true, peer, now};
    return oldest;
}

// A newcomer from `peer` was turned away for want of a place.
void peer_turned_away(uint32_t peer, uint64_t now) {
    std::lock_guard<std::mutex> g(g_peers_mu);
    peer_record* r = record_of(peer, now, true);
    r->turned_us = now;
    r->last_us = now;
}

// A newcomer from `peer` got a place: its next connection is no retry.
void peer_placed(uint32_t peer, uint64_t now) {
    std::lock_guard<std::mutex> g(g_peers_mu);
    if (peer_record* r = record_of(peer, now, false)) r->turned_us = 0;
}

// How many of the address's connections ended silent within its window.
int peer_strikes(uint32_t peer, uint64_t now) {
    std::lock_guard<std::mutex> g(g_peers_mu);
    const peer_record* r = record_of(peer, now, false);
    return r && !r->good ? r->wasted : 0;
}

// Whether the address logged in within its window.
bool peer_good(uint32_t peer, uint64_t now) {
    std::lock_guard<std::mutex> g(g_peers_mu);
    const peer_record* r = record_of(peer, now, false);
    return r && r->good;
}

// Whether a newcomer from `peer` comes back as a client retrying.
bool peer_retrying(uint32_t peer, uint64_t now) {
    std::lock_guard<std::mutex> g(g_peers_mu);
    const peer_record* r = record_of(peer, now, false);
    if (!r || !r->turned_us || now < r->turned_us) return false;
    const uint64_t since = now - r->turned_us;
    return since >= REMOTE_RETRY_MIN_US && since <= REMOTE_RETRY_MAX_US;
}

}  // namespace

int remote_listener_turn(int fd, remote_places& places) {
    pollfd fds[1 + REMOTE_LINE_MAX];
    int line[REMOTE_LINE_MAX];
    const int waiting = places.waiting(line, REMOTE_LINE_MAX);
    fds[0] = pollfd{fd, POLLIN, 0};
    for (int i = 0; i < waiting; ++i) fds[1 + i] = pollfd{line[i], POLLRDHUP, 0};
    if (poll(fds, nfds_t(1 + waiting), REMOTE_LINE_POLL_MS) < 0) return 0;
    for (int i = 0; i < waiting; ++i)
        if (fds[1 + i].revents & (POLLRDHUP | POLLHUP | POLLERR)) places.left(line[i]);
    if (fds[0].revents & POLLNVAL) return -1;
    return (fds[0].revents & (POLLIN | POLLERR)) ? 1 : 0;
}

bool remote_thread_retry(const std::function<bool()>& start) {
    for (int i = 0; i < 10; ++i) {
        if (start()) return true;
        sal_usleep(TURN_SLICE_US / 5);
    }
    return false;
}

void remote_peer_failed(uint32_t peer) {
    const uint64_t now = plat_time_us();
    std::lock_guard<std::mutex> g(g_peers_mu);
    peer_record* r = record_of(peer, now, true);
    r->last_us = now;
    r->failed = true;
    r->pause_until = now + REMOTE_FAIL_PAUSE_US;
}

void remote_peer_logged_in(uint32_t peer) {
    const uint64_t now = plat_time_us();
    std::lock_guard<std::mutex> g(g_peers_mu);
    peer_record* r = record_of(peer, now, true);
    r->failed = false;
    r->pause_until = 0;
    r->wasted = 0;
    r->refused_until = 0;
    r->good = true;
    r->last_us = now;
}

void remote_peer_wasted(uint32_t peer) {
    const uint64_t now = plat_time_us();
    std::lock_guard<std::mutex> g(g_peers_mu);
    peer_record* r = record_of(peer, now, true);
    r->last_us = now;
    if (r->good) return;
    ++r->wasted;
    if (r->wasted < REMOTE_PENALTY_AFTER) return;
    const int shift = std::min(r->wasted - REMOTE_PENALTY_AFTER, 8);
    r->refused_until = now + std::min(REMOTE_PENALTY_BASE_US << shift, REMOTE_PENALTY_MAX_US);
}

bool remote_peer_penalized(uint32_t peer) {
    const uint64_t now = plat_time_us();
    std::lock_guard<std::mutex> g(g_peers_mu);
    const peer_record* r = record_of(peer, now, false);
    return r && !r->good && now < r->refused_until;
}

bool remote_check_turn(uint32_t peer, uint64_t deadline_us, remote_places* places, uint64_t id) {
    for (;;) {
        const uint64_t now = plat_time_us();
        {
            std::lock_guard<std::mutex> g(g_peers_mu);
            peer_record* r = record_of(peer, now, false);
            if (!r || !r->failed) return true;
            if (now >= r->pause_until) {
                // The turn is this check's: another connection of the
                // address waits a pause more.
                r->pause_until = now + REMOTE_FAIL_PAUSE_US;
                return true;
            }
        }
        if (deadline_us && now >= deadline_us) return false;
        if (places && places->lost(id)) return false;
        sal_usleep(TURN_SLICE_US);
    }
}

// ---- the places of the connections that have not logged in

namespace {
// The longest the listener waits for a connection that gave way for want
// of a thread row to give its place (and so its row) back, in ticks of the
// board's clock.
constexpr uint64_t GIVE_WAY_TICKS = 20;
}  // namespace

struct remote_places::impl {
    struct place {
        int sock = -1;  // -1: free
        uint32_t peer = 0;
        uint64_t id = 0;
        uint64_t since = 0;     // kept for its connection until since + REMOTE_PLACE_KEPT_US
        bool named = false;     // its user name came: kept until it ends
        bool checking = false;  // its password is being checked
        bool retried = false;   // its newcomer came back as a client retrying
    };
    std::mutex mu;
    std::condition_variable given_back;
    std::vector<place> places;
    struct gone {
        uint64_t id;
        int sock;
    };
    std::vector<gone> lost;  // places taken from their connections, until given back
    struct waiter {
        int sock;
        uint32_t peer;
        uint64_t since;  // board time of its accept
        bool retried;    // it came back as a client retrying
    };
    std::vector<waiter> line;  // newcomers without a place, the listener's alone
    int per_peer = 0;
    int in_line(uint32_t peer) const {
        int n = 0;
        for (const waiter& w : line) n += w.peer == peer ? 1 : 0;
        return n;
    }
    // Under mu: the place `to` (free, or taken from its silent connection)
    // for the connection on `sock`; its id.
    uint64_t seat(place& to, int sock, uint32_t peer, uint64_t now, bool retried) {
        if (to.sock >= 0) {
            remote_peer_wasted(to.peer);
            evict(to);
        }
        peer_placed(peer, now);
        to = place{};
        to.sock = sock;
        to.peer = peer;
        to.id = next_id++;
        to.since = now;
        to.retried = retried;
        return to.id;
    }
    uint64_t next_id = 1;
    std::minstd_rand rng{std::random_device{}()};

    bool is_lost(uint64_t id) const {
        return std::find_if(lost.begin(), lost.end(), [id](const gone& g) { return g.id == id; }) != lost.end();
    }
    int held_by(uint32_t peer) const {
        int n = 0;
        for (const place& p : places)
            if (p.sock >= 0 && p.peer == peer) ++n;
        return n;
    }
    place* find(uint64_t id) {
        for (place& p : places)
            if (p.sock >= 0 && p.id == id) return &p;
        return nullptr;
    }
    // Under mu: a connection whose place a newcomer from `peer` may take,
    // when that address holds no place but `own` (0: none): one kept its
    // time that has given no user name and has no password being checked,
    // from an address whose connections ended silent more often than the
    // newcomer's, or as often when the newcomer retries (`retried`);
    // chosen at random among those of the most such ends, none: nullptr.
    // Only an address holding none takes a place, so two addresses never
    // take places back and forth; ever new addresses never take one from
    // each other, only from silent holders; a named connection keeps its
    // place as long as it needs to log in.
    place* victim(uint32_t peer, uint64_t now, bool retried, uint64_t own = 0) {
        place* can[64];
        size_t n = 0;
        int most = -1;
        for (const place& p : places)
            if (p.sock >= 0 && p.peer == peer && p.id != own) return nullptr;
        const int mine = peer_strikes(peer, now);
        for (place& p : places) {
            if (p.sock < 0 || p.id == own || p.checking || p.named || now < p.since ||
                now - p.since < REMOTE_PLACE_KEPT_US)
                continue;
            const int theirs = peer_strikes(p.peer, now);
            const bool silent = now - p.since >= REMOTE_PLACE_SILENT_US;
            if (theirs < mine || (theirs == mine && !retried && !silent) || theirs < most) continue;
            if (theirs > most) n = 0;
            most = theirs;
            if (n < sizeof can / sizeof can[0]) can[n++] = &p;
        }
        if (!n) return nullptr;
        return can[std::uniform_int_distribution<size_t>(0, n - 1)(rng)];
    }
    // Under mu: the place is taken from its connection, whose socket is
    // shut down, so its session ends; its id.
    uint64_t evict(place& p) {
        shutdown(p.sock, SHUT_RDWR);
        const uint64_t id = p.id;
        lost.push_back(gone{id, p.sock});
        p = place{};
        return id;
    }
    // Under mu: the place, or the record that it was taken, is given back.
    void drop(uint64_t id) {
        for (place& p : places)
            if (p.sock >= 0 && p.id == id) p = place{};
        lost.erase(std::remove_if(lost.begin(), lost.end(), [id](const gone& g) { return g.id == id; }), lost.end());
    }
};

remote_places::remote_places(int max, int per_peer) : p_(new impl) {
    p_->places.resize(size_t(max));
    p_->per_peer = per_peer;
}

remote_places::~remote_places() { delete p_; }

uint64_t remote_places::take(int sock, uint32_t peer) {
    const uint64_t now = plat_time_us();
    // Refused for its penalty: no place, and no standing as a client
    // retrying either.
    if (remote_peer_penalized(peer)) return 0;
    std::lock_guard<std::mutex> g(p_->mu);
    impl::place* to = nullptr;
    const bool retried = peer_retrying(peer, now);
    if (p_->held_by(peer) < p_->per_peer) {
        for (impl::place& p : p_->places)
            if (p.sock < 0) {
                to = &p;
                break;
            }
        if (!to) to = p_->victim(peer, now, retried);
    }
    if (!to) {
        peer_turned_away(peer, now);
        return 0;
    }
    return p_->seat(*to, sock, peer, now, retried);
}

bool remote_places::wait(int sock, uint32_t peer) {
    if (remote_peer_penalized(peer)) return false;
    const uint64_t now = plat_time_us();
    std::lock_guard<std::mutex> g(p_->mu);
    if (p_->in_line(peer) >= REMOTE_LINE_PER_PEER) {
        peer_turned_away(peer, now);
        return false;
    }
    if (p_->line.size() >= size_t(REMOTE_LINE_MAX)) {
        // The drop: not of an address that logged in, nor a client
        // retrying, when others wait; of the address holding the most, of
        // the most silent ends, its longest waiting connection.
        size_t worst = 0;
        auto rank = [&](const impl::waiter& w) {
            return std::make_tuple(!peer_good(w.peer, now), !w.retried,
                                   p_->held_by(w.peer) + p_->in_line(w.peer), peer_strikes(w.peer, now),
                                   now - w.since);
        };
        for (size_t i = 1; i < p_->line.size(); ++i)
            if (rank(p_->line[i]) > rank(p_->line[worst])) worst = i;
        peer_turned_away(p_->line[worst].peer, now);
        close(p_->line[worst].sock);
        p_->line.erase(p_->line.begin() + long(worst));
    }
    p_->line.push_back(impl::waiter{sock, peer, now, peer_retrying(peer, now)});
    return true;
}

int remote_places::waiting(int* socks, int max) {
    std::lock_guard<std::mutex> g(p_->mu);
    int n = 0;
    for (const impl::waiter& w : p_->line)
        if (n < max) socks[n++] = w.sock;
    return n;
}

void remote_places::left(int sock) {
    std::lock_guard<std::mutex> g(p_->mu);
    for (size_t i = 0; i < p_->line.size(); ++i)
        if (p_->line[i].sock == sock) {
            close(sock);
            p_->line.erase(p_->line.begin() + long(i));
            return;
        }
}

void remote_places::drop_refused() {
    std::lock_guard<std::mutex> g(p_->mu);
    for (size_t i = 0; i < p_->line.size();) {
        if (net_util_access_list_admits(p_->line[i].peer)) {
            ++i;
            continue;
        }
        close(p_->line[i].sock);
        p_->line.erase(p_->line.begin() + long(i));
    }
}

void remote_places::clear_line() {
    std::lock_guard<std::mutex> g(p_->mu);
    for (const impl::waiter& w : p_->line) close(w.sock);
    p_->line.clear();
}

void remote_places::serve(const std::function<bool(int sock, uint32_t peer, uint64_t id)>& start) {
    struct seated {
        int sock;
        uint32_t peer;
        uint64_t id;
    };
    std::vector<seated> go;
    {
        const uint64_t now = plat_time_us();
        std::lock_guard<std::mutex> g(p_->mu);
        const uint64_t limit = uint64_t(REMOTE_LOGIN_GRACE_S) * 1000000u;
        for (size_t i = 0; i < p_->line.size();) {
            if (now - p_->line[i].since >= limit) {
                close(p_->line[i].sock);
                p_->line.erase(p_->line.begin() + long(i));
            } else {
                ++i;
            }
        }
        for (bool moved = true; moved && !p_->line.empty();) {
            moved = false;
            // Each rank is read once: the records change under other
            // threads, and a sort must see one order.
            std::vector<std::tuple<int, bool, int, bool, uint64_t, size_t>> order;
            for (size_t i = 0; i < p_->line.size(); ++i) {
                const impl::waiter& w = p_->line[i];
                order.emplace_back(p_->held_by(w.peer), !peer_good(w.peer, now), peer_strikes(w.peer, now),
                                   !w.retried, w.since, i);
            }
            std::sort(order.begin(), order.end());
            for (const auto& ranked : order) {
                const size_t i = std::get<5>(ranked);
                const impl::waiter w = p_->line[i];
                if (p_->held_by(w.peer) >= p_->per_peer) continue;
                impl::place* to = nullptr;
                for (impl::place& p : p_->places)
                    if (p.sock < 0) {
                        to = &p;
                        break;
                    }
                const bool patient = w.retried || now - w.since >= REMOTE_PLACE_KEPT_US || peer_good(w.peer, now);
                if (!to) to = p_->victim(w.peer, now, patient);
                if (!to) continue;
                go.push_back(seated{w.sock, w.peer, p_->seat(*to, w.sock, w.peer, now, patient)});
                p_->line.erase(p_->line.begin() + long(i));
                moved = true;
                break;
            }
        }
    }
    for (const seated& s : go)
        if (!start(s.sock, s.peer, s.id)) {
            refuse(s.id);
            close(s.sock);
        }
}

bool remote_places::make_room(uint64_t id) {
    const uint64_t now = plat_time_us();
    std::unique_lock<std::mutex> lk(p_->mu);
    const impl::place* mine = p_->find(id);
    if (!mine) return false;
    impl::place* v = p_->victim(mine->peer, now, mine->retried, id);
    if (!v) return false;
    remote_peer_wasted(v->peer);
    const uint64_t gone = p_->evict(*v);
    // A short wait, only when a client retrying needs the row.
    return plat_wait_until(lk, p_->given_back, plat_ticks() + GIVE_WAY_TICKS, [&] { return !p_->is_lost(gone); });
}

void remote_places::give_back(uint64_t id) {
    if (!id) return;
    {
        std::lock_guard<std::mutex> g(p_->mu);
        p_->drop(id);
    }
    p_->given_back.notify_all();
}

void remote_places::refuse(uint64_t id) {
    if (!id) return;
    const uint64_t now = plat_time_us();
    {
        std::lock_guard<std::mutex> g(p_->mu);
        if (const impl::place* p = p_->find(id)) peer_turned_away(p->peer, now);
        p_->drop(id);
    }
    p_->given_back.notify_all();
}

bool remote_places::lost(uint64_t id) {
    std::lock_guard<std::mutex> g(p_->mu);
    return p_->is_lost(id);
}

uint64_t remote_places::begin(int sock) {
    uint64_t gone = 0;
    {
        std::lock_guard<std::mutex> g(p_->mu);
        for (const impl::place& p : p_->places)
            if (p.sock == sock) return p.id;
        for (const impl::gone& l : p_->lost)
            if (l.sock == sock) gone = l.id;
        if (gone) p_->drop(gone);
    }
    // Taken from it before its session began: given back now, once.
    if (gone) p_->given_back.notify_all();
    return 0;
}

uint64_t remote_places::id_of(int sock) {
    std::lock_guard<std::mutex> g(p_->mu);
    for (const impl::place& p : p_->places)
        if (p.sock == sock) return p.id;
    for (const impl::gone& l : p_->lost)
        if (l.sock == sock) return l.id;
    return 0;
}

void remote_places::user_given(uint64_t id) {
    const uint64_t now = plat_time_us();
    std::lock_guard<std::mutex> g(p_->mu);
    impl::place* p = p_->find(id);
    if (!p || p->named) return;
    p->named = true;
    p->since = now;
}

void remote_places::checking(uint64_t id, bool on) {
    std::lock_guard<std::mutex> g(p_->mu);
    if (impl::place* p = p_->find(id)) p->checking = on;
}

void remote_places::end_others(uint64_t id) {
    std::lock_guard<std::mutex> g(p_->mu);
    for (impl::place& p : p_->places)
        if (p.sock >= 0 && p.id != id) p_->evict(p);
}
