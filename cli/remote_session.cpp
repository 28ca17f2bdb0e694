#include "cli/remote_session.h"

#include <arpa/inet.h>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/sal.h"
#include "core/settings_holders.h"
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

// Addresses remembered; when full, the one quiet longest is forgotten.
constexpr int PEER_RECORDS = 128;
// An address quiet this long (board time) starts afresh.
constexpr uint64_t PEER_WINDOW_US = 60000000;
// One slice of the wait for a check's turn.
constexpr uint32_t TURN_SLICE_US = 50000;

// A client turned away for want of a place at least TURNED_MIN times
// within TURNED_WINDOW_US, the last time within TURNED_WINDOW_US too, is
// trying again and again: a place that comes free, or that any newcomer
// could take for its age, is kept for the one of these that tried most,
// and newcomers of addresses that tried less are turned away meanwhile.
// So an administrator who retries gets a place although a flood from
// ever new addresses (each trying now and then) comes first every time.
// More than TURNED_HAMMER times in the window is no person or script
// retrying but a hammer: no place is kept for it, and it ranks with the
// addresses that gave up.
constexpr uint64_t TURNED_WINDOW_US = 3000000;
constexpr unsigned TURNED_MIN = 2;
constexpr unsigned TURNED_HAMMER = 9;

struct peer_record {
    bool used = false;
    uint32_t peer = 0;
    uint64_t last_us = 0;      // the last connection or failure
    unsigned turned = 0;       // turned away for want of a place, since turned_since
    uint64_t turned_since = 0;
    uint64_t turned_last = 0;
    unsigned given_up = 0;     // connections that ended without a login lately
    bool logged_in = false;    // a login lately, and nothing wrong since
    bool failed = false;       // a password refused within the window
    uint64_t pause_until = 0;  // no check before (board time)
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
        if (now - found->last_us > PEER_WINDOW_US && now >= found->pause_until) *found = peer_record{true, peer, now};
        return found;
    }
    if (!make) return nullptr;
    *oldest = peer_record{true, peer, now};
    return oldest;
}

// What an address did lately, for the eviction order, worst first: a
// password refused, connections that ended without a login (gave way,
// timed out, went, or came beyond the address's share of the places) or
// were turned away at a hammer's rate, nothing known, a login and nothing
// wrong since.
struct activity {
    int rank = 1;  // 3 failed, 2 gave up, 1 nothing known, 0 logged in
    unsigned given_up = 0;
    bool over(const activity& o) const { return rank != o.rank ? rank > o.rank : given_up > o.given_up; }
};

// How often `peer` was turned away lately (0: not lately); under g_peers_mu.
unsigned turned_lately(const peer_record& r, uint64_t now) {
    return r.used && r.turned && now - r.turned_last <= TURNED_WINDOW_US ? r.turned : 0;
}

// A newcomer from `peer` is turned away for want of a place.
void peer_turned_away(uint32_t peer, uint64_t now) {
    std::lock_guard<std::mutex> g(g_peers_mu);
    peer_record* r = record_of(peer, now, true);
    if (now - r->turned_since > TURNED_WINDOW_US) {
        r->turned = 0;
        r->turned_since = now;
    }
    ++r->turned;
    r->turned_last = now;
    r->last_us = now;
}

// Whether a place `peer` could take is kept for another address that has
// tried again and again more than `peer` has.
bool kept_for_another(uint32_t peer, uint64_t now) {
    std::lock_guard<std::mutex> g(g_peers_mu);
    unsigned mine = 0, most = 0;
    for (const peer_record& r : g_peers) {
        const unsigned n = turned_lately(r, now);
        if (r.used && r.peer == peer) mine = n;
        else if (n <= TURNED_HAMMER) most = std::max(most, n);
    }
    return most >= TURNED_MIN && most > mine;
}

activity activity_of(uint32_t peer, uint64_t now) {
    std::lock_guard<std::mutex> g(g_peers_mu);
    const peer_record* r = record_of(peer, now, false);
    if (!r) return activity{};
    const bool hammer = turned_lately(*r, now) > TURNED_HAMMER;
    const int rank = r->failed ? 3 : r->given_up || hammer ? 2 : r->logged_in ? 0 : 1;
    return activity{rank, r->given_up};
}

}  // namespace

bool remote_thread_retry(const std::function<bool()>& start) {
    for (int i = 0; i < 10; ++i) {
        if (start()) return true;
        sal_usleep(TURN_SLICE_US / 5);
    }
    return false;
}

void remote_peer_seen(uint32_t peer) {
    const uint64_t now = plat_time_us();
    std::lock_guard<std::mutex> g(g_peers_mu);
    record_of(peer, now, true)->last_us = now;
}

void remote_peer_gave_up(uint32_t peer) {
    const uint64_t now = plat_time_us();
    std::lock_guard<std::mutex> g(g_peers_mu);
    peer_record* r = record_of(peer, now, true);
    ++r->given_up;
    r->last_us = now;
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
    r->given_up = 0;
    r->logged_in = true;
    r->pause_until = 0;
    r->last_us = now;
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
// A connection gives way to one of an address that did no worse lately
// only once it has waited this long (board time): time to log in.
constexpr uint64_t MIN_WAIT_US = 5000000;
}  // namespace

struct remote_places::impl {
    struct place {
        int sock = -1;  // -1: free
        uint32_t peer = 0;
        uint64_t id = 0;
        uint64_t since = 0;
    };
    std::mutex mu;
    std::condition_variable given_back;
    std::vector<place> places;
    struct gone {
        uint64_t id;
        int sock;
    };
    std::vector<gone> lost;  // places taken from their connections, until given back

    bool is_lost(uint64_t id) const {
        return std::find_if(lost.begin(), lost.end(), [id](const gone& g) { return g.id == id; }) != lost.end();
    }
    int per_peer;
    uint64_t next_id = 1;

    int held_by(uint32_t peer) const {
        int n = 0;
        for (const place& p : places)
            if (p.sock >= 0 && p.peer == peer) ++n;
        return n;
    }
    // Under mu: the connection that gives way to a newcomer from `peer`
    // (none: nobody does). Of an address that holds more places than the
    // newcomer's would; or as many, and it did worse lately than the
    // newcomer's address, or no better and has waited MIN_WAIT_US. So a
    // client that did nothing wrong gets a place from guessers and idlers
    // at once, and keeps it long enough to log in, while attackers take
    // places from each other only slowly. The most places held first, then
    // the worst lately, then the one waiting longest. *for_age: the place
    // gives way only for its age (its address holds no more places than
    // the newcomer's would, and did no worse).
    place* victim(uint32_t peer, uint64_t now, bool* for_age = nullptr) {
        const int mine = held_by(peer);
        const activity my_active = activity_of(peer, now);
        place* to = nullptr;
        int to_held = 0;
        activity to_active;
        for (place& p : places) {
            if (p.sock < 0 || p.peer == peer) continue;
            const int h = held_by(p.peer);
            const activity a = activity_of(p.peer, now);
            if (h <= mine) continue;
            if (h == mine + 1 && !a.over(my_active) && (my_active.over(a) || now - p.since < MIN_WAIT_US)) continue;
            if (!to || h > to_held ||
                (h == to_held && (a.over(to_active) || (!to_active.over(a) && p.since < to->since)))) {
                to = &p;
                to_held = h;
                to_active = a;
            }
        }
        if (for_age) *for_age = to && to_held == mine + 1 && !to_active.over(my_active);
        return to;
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
};

remote_places::remote_places(int max, int per_peer) : p_(new impl) {
    p_->places.resize(size_t(max));
    p_->per_peer = per_peer;
}

remote_places::~remote_places() { delete p_; }

uint64_t remote_places::take(int sock, uint32_t peer) {
    const uint64_t now = plat_time_us();
    std::lock_guard<std::mutex> g(p_->mu);
    impl::place* to = nullptr;
    if (p_->held_by(peer) >= p_->per_peer) {
        remote_peer_gave_up(peer);
        return 0;
    }
    for (impl::place& p : p_->places)
        if (p.sock < 0) {
            to = &p;
            break;
        }
    bool for_age = true;
    if (!to) to = p_->victim(peer, now, &for_age);
    if (!to || (for_age && kept_for_another(peer, now))) {
        // Turned away for want of a place: not held against the address
        // below a hammer's rate (or a client that retries while attackers
        // hold the places would rank below them and never get one), but
        // counted for its turn.
        peer_turned_away(peer, now);
        return 0;
    }
    if (to->sock >= 0) p_->evict(*to);
    to->sock = sock;
    to->peer = peer;
    to->id = p_->next_id++;
    to->since = now;
    return to->id;
}

bool remote_places::make_room(uint64_t id) {
    const uint64_t now = plat_time_us();
    std::unique_lock<std::mutex> lk(p_->mu);
    uint32_t peer = 0;
    bool found = false;
    for (const impl::place& p : p_->places)
        if (p.sock >= 0 && p.id == id) {
            peer = p.peer;
            found = true;
        }
    if (!found) return false;
    impl::place* v = p_->victim(peer, now);
    if (!v) return false;
    const uint64_t gone = p_->evict(*v);
    // A short wait, only when a quieter client needs the row.
    return plat_wait_until(lk, p_->given_back, plat_ticks() + GIVE_WAY_TICKS, [&] { return !p_->is_lost(gone); });
}

void remote_places::give_back(uint64_t id) {
    if (!id) return;
    {
        std::lock_guard<std::mutex> g(p_->mu);
        for (impl::place& p : p_->places)
            if (p.sock >= 0 && p.id == id) p = impl::place{};
        auto& l = p_->lost;
        l.erase(std::remove_if(l.begin(), l.end(), [id](const impl::gone& g) { return g.id == id; }), l.end());
    }
    p_->given_back.notify_all();
}

bool remote_places::lost(uint64_t id) {
    std::lock_guard<std::mutex> g(p_->mu);
    return p_->is_lost(id);
}

uint64_t remote_places::id_of(int sock) {
    std::lock_guard<std::mutex> g(p_->mu);
    for (const impl::place& p : p_->places)
        if (p.sock == sock) return p.id;
    // Taken from it before its session began: the session sees that and
    // gives it back.
    for (const impl::gone& g : p_->lost)
        if (g.sock == sock) return g.id;
    return 0;
}

void remote_places::end_others(uint64_t id) {
    std::lock_guard<std::mutex> g(p_->mu);
    for (impl::place& p : p_->places)
        if (p.sock >= 0 && p.id != id) {
            p_->evict(p);
        }
}
