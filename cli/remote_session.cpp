#include "cli/remote_session.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cstring>
#include <mutex>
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
    uint64_t last_us = 0;      // the last time it ended silent, failed or logged in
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

}  // namespace

int remote_listener_turn(int fd, remote_places& places) {
    pollfd fds[1 + REMOTE_LINE_MAX];
    fds[0] = pollfd{fd, POLLIN, 0};
    const int waiting = places.watch(fds + 1, REMOTE_LINE_MAX);
    if (poll(fds, nfds_t(1 + waiting), REMOTE_LINE_POLL_MS) < 0) return 0;
    places.heard(fds + 1, waiting);
    if (fds[0].revents & POLLNVAL) return -1;
    return (fds[0].revents & (POLLIN | POLLERR)) ? 1 : 0;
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


// ---- the room and the places of the connections that have not logged in

struct remote_places::impl {
    struct place {
        int sock = -1;  // -1: free
        uint32_t peer = 0;
        uint64_t id = 0;
        uint64_t accepted = 0;  // board time of its accept: its deadline runs from here
    };
    struct waiter {
        int sock;
        uint32_t peer;
        uint64_t accepted;  // board time of its accept
        bool spoke;         // its peer has said something: it may be seated
    };
    struct gone {
        uint64_t id;
        int sock;
    };
    std::mutex mu;
    std::vector<place> places;
    std::vector<gone> lost;    // places taken from their connections, until given back
    std::vector<waiter> room;  // the listener's alone
    int per_peer = 0;
    remote_spoke_fn spoke = nullptr;
    remote_close_fn close_fn = nullptr;
    void close_sock(int sock) const {
        if (close_fn) close_fn(sock);
        else close(sock);
    }
    uint64_t next_id = 1;

    // Under mu.
    int held_by(uint32_t peer) const {
        int n = 0;
        for (const place& p : places)
            if (p.sock >= 0 && p.peer == peer) ++n;
        return n;
    }
    int in_room(uint32_t peer) const {
        int n = 0;
        for (const waiter& w : room) n += w.peer == peer ? 1 : 0;
        return n;
    }
    place* find(uint64_t id) {
        for (place& p : places)
            if (p.sock >= 0 && p.id == id) return &p;
        return nullptr;
    }
    bool is_lost(uint64_t id) const {
        return std::find_if(lost.begin(), lost.end(), [id](const gone& g) { return g.id == id; }) != lost.end();
    }
    void close_waiter(size_t i) {
        close_sock(room[i].sock);
        room.erase(room.begin() + long(i));
    }
    // The oldest silent connection of `peer` in the room, or room.size().
    size_t oldest_silent_of(uint32_t peer) const {
        size_t at = room.size();
        for (size_t i = 0; i < room.size(); ++i)
            if (room[i].peer == peer && !room[i].spoke && (at == room.size() || room[i].accepted < room[at].accepted))
                at = i;
        return at;
    }
    // Under mu, the room full: the index of the connection that gives way
    // (the rule above).
    size_t drop_choice(uint64_t now) {
        size_t at = room.size();
        std::tuple<int, bool, bool, uint64_t> worst{};
        for (size_t i = 0; i < room.size(); ++i) {
            const waiter& w = room[i];
            const bool silent = !w.spoke && now - w.accepted >= REMOTE_SPEAK_US;
            // Older ranks higher: the connection that just came is the last
            // to go.
            const auto rank = std::make_tuple(held_by(w.peer) + in_room(w.peer), !peer_good(w.peer, now), silent,
                                              UINT64_MAX - w.accepted);
            if (at == room.size() || rank > worst) {
                at = i;
                worst = rank;
            }
        }
        return at;
    }
    // Under mu: the place is taken from its connection, whose socket is
    // shut down, so its session ends.
    void evict(place& p) {
        shutdown(p.sock, SHUT_RDWR);
        lost.push_back(gone{p.id, p.sock});
        p = place{};
    }
    // Under mu: the place, or the record that it was taken, is given back.
    void drop(uint64_t id) {
        for (place& p : places)
            if (p.sock >= 0 && p.id == id) p = place{};
        lost.erase(std::remove_if(lost.begin(), lost.end(), [id](const gone& g) { return g.id == id; }), lost.end());
    }
};

remote_places::remote_places(int max, int per_peer, remote_spoke_fn spoke, remote_close_fn close_fn)
    : p_(new impl) {
    p_->places.resize(size_t(max));
    p_->per_peer = per_peer;
    p_->spoke = spoke;
    p_->close_fn = close_fn;
}

remote_places::~remote_places() { delete p_; }

bool remote_places::wait(int sock, uint32_t peer) {
    if (remote_peer_penalized(peer)) return false;
    const uint64_t now = plat_time_us();
    std::lock_guard<std::mutex> g(p_->mu);
    if (p_->in_room(peer) >= REMOTE_LINE_PER_PEER) {
        // Its share is full: its own oldest silent connection gives way.
        const size_t own = p_->oldest_silent_of(peer);
        if (own == p_->room.size()) return false;
        p_->close_waiter(own);
    } else if (p_->room.size() >= size_t(REMOTE_LINE_MAX)) {
        p_->close_waiter(p_->drop_choice(now));
    }
    p_->room.push_back(impl::waiter{sock, peer, now, false});
    return true;
}

int remote_places::watch(pollfd* fds, int max) {
    std::lock_guard<std::mutex> g(p_->mu);
    int n = 0;
    for (const impl::waiter& w : p_->room) {
        if (n >= max) break;
        // A connection that spoke is watched for its end only: what it said
        // stays unread for its session.
        fds[n++] = pollfd{w.sock, short(POLLRDHUP | (w.spoke ? 0 : POLLIN)), 0};
    }
    return n;
}

void remote_places::heard(const pollfd* fds, int n) {
    std::lock_guard<std::mutex> g(p_->mu);
    for (int k = 0; k < n; ++k) {
        auto it = std::find_if(p_->room.begin(), p_->room.end(),
                               [&](const impl::waiter& w) { return w.sock == fds[k].fd; });
        if (it == p_->room.end()) continue;
        const int said = (fds[k].revents & POLLIN) && !it->spoke ? (p_->spoke ? p_->spoke(it->sock) : 1) : 0;
        if (said < 0 || (fds[k].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
            p_->close_waiter(size_t(it - p_->room.begin()));
        else if (said > 0)
            it->spoke = true;
    }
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
        const uint64_t grace = uint64_t(REMOTE_LOGIN_GRACE_S) * 1000000u;
        std::lock_guard<std::mutex> g(p_->mu);
        for (size_t i = 0; i < p_->room.size();) {
            if (now - p_->room[i].accepted < grace) {
                ++i;
                continue;
            }
            // Silent to its deadline: a wasted try. One that spoke waited
            // for a place through no fault of its own.
            if (!p_->room[i].spoke) remote_peer_wasted(p_->room[i].peer);
            p_->close_waiter(i);
        }
        // The records of addresses are read once: they change under other
        // threads, and one seating must see one order. What each address
        // holds is counted afresh at each seat.
        struct ranked {
            int sock;
            bool newcomer;  // its address never logged in
            int strikes;
        };
        std::vector<ranked> spoken;
        for (const impl::waiter& w : p_->room)
            if (w.spoke) spoken.push_back(ranked{w.sock, !peer_good(w.peer, now), peer_strikes(w.peer, now)});
        for (;;) {
            auto to = std::find_if(p_->places.begin(), p_->places.end(), [](const impl::place& p) { return p.sock < 0; });
            if (to == p_->places.end()) break;
            size_t best = p_->room.size();
            std::tuple<int, bool, int, uint64_t> best_rank{};
            for (const ranked& r : spoken) {
                const size_t i = size_t(std::find_if(p_->room.begin(), p_->room.end(),
                                                     [&](const impl::waiter& w) { return w.sock == r.sock; }) -
                                        p_->room.begin());
                if (i == p_->room.size()) continue;  // seated already
                const int held = p_->held_by(p_->room[i].peer);
                if (held >= p_->per_peer) continue;
                const auto rank = std::make_tuple(held, r.newcomer, r.strikes, p_->room[i].accepted);
                if (best == p_->room.size() || rank < best_rank) {
                    best = i;
                    best_rank = rank;
                }
            }
            if (best == p_->room.size()) break;
            const impl::waiter w = p_->room[best];
            *to = impl::place{w.sock, w.peer, p_->next_id++, w.accepted};
            go.push_back(seated{w.sock, w.peer, to->id});
            p_->room.erase(p_->room.begin() + long(best));
        }
    }
    for (const seated& s : go)
        if (!start(s.sock, s.peer, s.id)) {
            give_back(s.id);
            p_->close_sock(s.sock);
        }
}

void remote_places::give_back(uint64_t id) {
    if (!id) return;
    std::lock_guard<std::mutex> g(p_->mu);
    p_->drop(id);
}

bool remote_places::lost(uint64_t id) {
    std::lock_guard<std::mutex> g(p_->mu);
    return p_->is_lost(id);
}

uint64_t remote_places::begin(int sock) {
    std::lock_guard<std::mutex> g(p_->mu);
    for (const impl::place& p : p_->places)
        if (p.sock == sock) return p.id;
    // Taken from it before its session began: given back now, once.
    for (const impl::gone& l : p_->lost)
        if (l.sock == sock) {
            p_->drop(l.id);
            break;
        }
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

uint64_t remote_places::deadline_of(uint64_t id) {
    std::lock_guard<std::mutex> g(p_->mu);
    const impl::place* p = p_->find(id);
    return p ? p->accepted + uint64_t(REMOTE_LOGIN_GRACE_S) * 1000000u : 0;
}

void remote_places::end_others(uint64_t id) {
    std::lock_guard<std::mutex> g(p_->mu);
    for (impl::place& p : p_->places)
        if (p.sock >= 0 && p.id != id) p_->evict(p);
}

void remote_places::drop_refused(int channel) {
    std::lock_guard<std::mutex> g(p_->mu);
    for (size_t i = 0; i < p_->room.size();) {
        if (net_util_access_list_admits(p_->room[i].peer)) {
            ++i;
            continue;
        }
        // Asked again so the refusal is logged, once per connection.
        (void)net_util_login_admitted(p_->room[i].peer, channel);
        p_->close_waiter(i);
    }
}

void remote_places::clear_line() {
    std::lock_guard<std::mutex> g(p_->mu);
    for (const impl::waiter& w : p_->room) p_->close_sock(w.sock);
    p_->room.clear();
}
