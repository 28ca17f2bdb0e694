#include "cli/remote_session.h"

#include <arpa/inet.h>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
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

// Whether a newcomer from `peer` comes back as a client retrying.
bool peer_retrying(uint32_t peer, uint64_t now) {
    std::lock_guard<std::mutex> g(g_peers_mu);
    const peer_record* r = record_of(peer, now, false);
    if (!r || !r->turned_us || now < r->turned_us) return false;
    const uint64_t since = now - r->turned_us;
    return since >= REMOTE_RETRY_MIN_US && since <= REMOTE_RETRY_MAX_US;
}

}  // namespace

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
    peer_record* r = record_of(peer, now, false);
    if (!r) return;
    r->failed = false;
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
}  // namespace

struct remote_places::impl {
    struct place {
        int sock = -1;  // -1: free
        uint32_t peer = 0;
        uint64_t id = 0;
        uint64_t since = 0;     // kept for its connection until since + REMOTE_PLACE_KEPT_US
        bool named = false;     // its user name came (and restarted `since`)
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
    int per_peer = 0;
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
    // Under mu: a connection whose place a client retrying from `peer`
    // may take, when that address holds no place but `own` (0: none): one
    // kept its time, no password being checked; chosen at random, none:
    // nullptr. Only an address holding none takes a place, so two
    // addresses retrying never take places back and forth, and a client
    // once placed keeps its place from others retrying as long as it
    // needs to log in.
    place* victim(uint32_t peer, uint64_t now, uint64_t own = 0) {
        place* can[64];
        size_t n = 0;
        for (const place& p : places)
            if (p.sock >= 0 && p.peer == peer && p.id != own) return nullptr;
        for (place& p : places)
            if (p.sock >= 0 && p.id != own && !p.checking && now >= p.since &&
                now - p.since >= REMOTE_PLACE_KEPT_US && n < sizeof can / sizeof can[0])
                can[n++] = &p;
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
    std::lock_guard<std::mutex> g(p_->mu);
    impl::place* to = nullptr;
    const bool retried = peer_retrying(peer, now);
    if (p_->held_by(peer) < p_->per_peer) {
        for (impl::place& p : p_->places)
            if (p.sock < 0) {
                to = &p;
                break;
            }
        if (!to && retried) to = p_->victim(peer, now);
    }
    if (!to) {
        peer_turned_away(peer, now);
        return 0;
    }
    if (to->sock >= 0) p_->evict(*to);
    peer_placed(peer, now);
    *to = impl::place{};
    to->sock = sock;
    to->peer = peer;
    to->id = p_->next_id++;
    to->since = now;
    to->retried = retried;
    return to->id;
}

bool remote_places::make_room(uint64_t id) {
    const uint64_t now = plat_time_us();
    std::unique_lock<std::mutex> lk(p_->mu);
    const impl::place* mine = p_->find(id);
    if (!mine || !mine->retried) return false;
    impl::place* v = p_->victim(mine->peer, now, id);
    if (!v) return false;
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
