// The room and places of the telnet and SSH connections before their login,
// on a frozen firmware clock that only the test moves, with socket pairs
// for connections: who is seated, who gives way when the room is full, the
// one deadline and the penalty, and, step by step in board time, whether a
// person at any pace gets in and through a slow login past every flood.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cli/remote_session.h"
#include "platform/clock.h"

namespace {

constexpr uint64_t MS = 1000;  // board microseconds

// Moves the frozen clock by `us` (whole ticks).
void pass(uint64_t us) { plat_clock_advance(us / PLAT_TICK_US); }

uint32_t addr(const std::string& text) {
    in_addr a{};
    inet_pton(AF_INET, text.c_str(), &a);
    return a.s_addr;
}

// Every address the tests use is new to the shared record of addresses:
// each test takes its own range.
std::string fresh(int test, int n) {
    return "10." + std::to_string(test) + "." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250);
}

// Any byte is a word; the peer's close ends the connection.
int any_byte(int sock) {
    char c;
    const ssize_t n = recv(sock, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 ? 1 : n == 0 ? -1 : 0;
}

// One client connection: the board's end (handed to the room) and the
// client's.
struct conn {
    int board = -1, client = -1;
    uint32_t peer = 0;
    void say() const { (void)::send(client, "x", 1, MSG_NOSIGNAL); }
    // The board closed its end (a reset when what the client said was
    // left unread).
    bool closed() const {
        pollfd p{client, POLLIN, 0};
        char c;
        return poll(&p, 1, 0) > 0 && recv(client, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    }
};

class Places : public ::testing::Test {
protected:
    void SetUp() override {
        plat_clock_set_scale(0);
        plat_clock_reset();
        pass(100000 * MS);  // far from tick 0
    }
    void TearDown() override {
        for (int fd : open_) close(fd);
        plat_clock_set_scale(1);
    }
    // A new connection from `peer`; true in `*in` when the room took it.
    conn connect(remote_places& places, uint32_t peer, bool* in = nullptr) {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        conn c{sv[0], sv[1], peer};
        open_.push_back(c.client);
        const bool took = places.wait(c.board, peer);
        if (!took) close(c.board);
        if (in) *in = took;
        return c;
    }
    // The client closes its end (its board end is the room's, or closed).
    void hang_up(conn& c) {
        open_.erase(std::remove(open_.begin(), open_.end(), c.client), open_.end());
        close(c.client);
        c.client = -1;
    }
    // One turn of the listener without a listening socket: what the room
    // hears, then the seating; the places given, by board socket.
    std::map<int, uint64_t> turn(remote_places& places) {
        pollfd fds[REMOTE_LINE_MAX];
        const int n = places.watch(fds, REMOTE_LINE_MAX);
        (void)poll(fds, nfds_t(n), 0);
        places.heard(fds, n);
        std::map<int, uint64_t> seated;
        places.serve([&](int sock, uint32_t, uint64_t id) {
            seated[sock] = id;
            return true;
        });
        return seated;
    }

private:
    std::vector<int> open_;
};

// A connection that says nothing is never seated, however long it waits;
// those that spoke are seated on the free places, the address holding the
// fewest first, then the longest waiting, each address within its share.
TEST_F(Places, OnlyConnectionsThatSpokeAreSeatedFewestHeldFirst) {
    remote_places places(3, 2, any_byte);
    const uint32_t a = addr(fresh(1, 1)), b = addr(fresh(1, 2)), c = addr(fresh(1, 3));
    conn silent = connect(places, a);
    pass(20000 * MS);
    EXPECT_TRUE(turn(places).empty()) << "silent for 20 s";
    conn a1 = connect(places, a), a2 = connect(places, a), a3 = connect(places, a);
    pass(10 * MS);
    conn b1 = connect(places, b);
    pass(10 * MS);
    conn c1 = connect(places, c);
    for (const conn* k : {&a1, &a2, &a3, &b1, &c1}) k->say();
    const auto seated = turn(places);
    // Three places: a holds fewest (none) and waited longest, then b and c
    // hold none while a holds one.
    EXPECT_EQ(seated.size(), 3u);
    EXPECT_TRUE(seated.count(a1.board));
    EXPECT_TRUE(seated.count(b1.board));
    EXPECT_TRUE(seated.count(c1.board));
    EXPECT_FALSE(seated.count(silent.board));
    // A place given back goes to a's next, within its share of two.
    places.give_back(seated.at(b1.board));
    auto next = turn(places);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_TRUE(next.count(a2.board));
    places.give_back(seated.at(c1.board));
    EXPECT_TRUE(turn(places).empty()) << "a holds its share; a3 waits";
    places.give_back(seated.at(a1.board));
    next = turn(places);
    EXPECT_TRUE(next.count(a3.board));
    // Its deadline runs from the accept, the wait included.
    EXPECT_EQ(places.deadline_of(next.at(a3.board)),
              plat_time_us() - 20 * MS + uint64_t(REMOTE_LOGIN_GRACE_S) * 1000000u);
}

// The room full: the newcomer is always taken, and one connection gives
// way: of the address holding the most, then of one that never logged in,
// then a silent one (given its second to speak), then the oldest; never the
// one that just came.
TEST_F(Places, AFullRoomDropsFromTheAddressHoldingMostThenTheOldestSilent) {
    enum Who { HEAVY_OLDEST, NEVER_LOGGED_IN_OLDEST, SILENT_OLDEST, OLDEST };
    struct Case {
        const char* what;
        int heavy;          // connections of one address, first in the room (0: none)
        bool oldest_good;   // the oldest single address logged in before
        bool oldest_spoke;  // the oldest single connection spoke
        uint64_t age;       // board time the room's connections had
        Who gone;
    } cases[] = {
        {"an address holding four, though it logged in and spoke", 4, false, false, 2000 * MS, HEAVY_OLDEST},
        {"singles: not the one that logged in", 0, true, false, 2000 * MS, NEVER_LOGGED_IN_OLDEST},
        {"singles: not the one that spoke", 0, false, true, 2000 * MS, SILENT_OLDEST},
        {"singles, none silent yet: the oldest, spoken or not", 0, false, true, 500 * MS, OLDEST},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        remote_places places(1, 1, any_byte);
        // A place held elsewhere, so nobody in the room is seated.
        conn held = connect(places, addr(fresh(2, n++)));
        held.say();
        ASSERT_EQ(turn(places).size(), 1u);
        std::vector<conn> room;
        const uint32_t heavy = addr(fresh(2, n++));
        if (k.heavy) remote_peer_logged_in(heavy);
        for (int i = 0; i < k.heavy; ++i) {
            room.push_back(connect(places, heavy));
            room.back().say();
        }
        const uint64_t step = k.age / REMOTE_LINE_MAX / PLAT_TICK_US * PLAT_TICK_US;
        while (room.size() < size_t(REMOTE_LINE_MAX)) {
            const uint32_t single = addr(fresh(2, n++));
            const bool oldest_single = room.size() == size_t(k.heavy);
            if (oldest_single && k.oldest_good) remote_peer_logged_in(single);
            room.push_back(connect(places, single));
            if (oldest_single && k.oldest_spoke) room.back().say();
            pass(step);
        }
        pass(k.age - step * REMOTE_LINE_MAX);
        EXPECT_TRUE(turn(places).empty());  // those that spoke are heard
        bool in = false;
        conn newcomer = connect(places, addr(fresh(2, n++)), &in);
        EXPECT_TRUE(in) << "the newcomer is taken";
        std::vector<size_t> gone;
        for (size_t i = 0; i < room.size(); ++i)
            if (room[i].closed()) gone.push_back(i);
        const size_t oldest_single = size_t(k.heavy);
        const size_t want = k.gone == HEAVY_OLDEST ? 0 : k.gone == OLDEST ? 0 : oldest_single + 1;
        EXPECT_EQ(gone, std::vector<size_t>{want});
        EXPECT_FALSE(newcomer.closed());
        places.clear_line();
    }
    // An address at its share: its own oldest silent one gives way; when
    // all of its share spoke, the newcomer is refused.
    remote_places places(1, 1, any_byte);
    conn other = connect(places, addr(fresh(2, n++)));
    other.say();
    ASSERT_EQ(turn(places).size(), 1u);
    const uint32_t a = addr(fresh(2, n++));
    std::vector<conn> own;
    for (int i = 0; i < REMOTE_LINE_PER_PEER; ++i) own.push_back(connect(places, a));
    own[1].say();
    bool in = false;
    own.push_back(connect(places, a, &in));
    EXPECT_TRUE(in);
    EXPECT_TRUE(own[0].closed());
    EXPECT_FALSE(own[1].closed());
    for (size_t i = 1; i < own.size(); ++i) own[i].say();
    EXPECT_TRUE(turn(places).empty());
    connect(places, a, &in);
    EXPECT_FALSE(in) << "all of its share spoke";
    places.clear_line();
}

// A connection silent to its deadline is closed and counts a silent end;
// the third such end refuses the address 5 s, the next ones longer; an
// address that logged in is never refused; a peer that leaves by itself,
// or gives way in a full room, costs nothing.
TEST_F(Places, SilentToTheDeadlineCountsAndTheThirdEndIsAPenalty) {
    remote_places places(1, 1, any_byte);
    const uint32_t a = addr(fresh(3, 1)), probe = addr(fresh(3, 2));
    for (int i = 0; i < 5; ++i) {
        conn p = connect(places, probe);
        hang_up(p);
        turn(places);
    }
    for (int end = 1; end <= 3; ++end) {
        bool in = false;
        conn c = connect(places, a, &in);
        ASSERT_TRUE(in) << "end " << end;
        pass(uint64_t(REMOTE_LOGIN_GRACE_S) * 1000 * MS - 10 * MS);
        turn(places);
        EXPECT_FALSE(c.closed()) << "before its deadline";
        pass(10 * MS);
        turn(places);
        EXPECT_TRUE(c.closed()) << "at its deadline";
    }
    EXPECT_FALSE(remote_peer_penalized(probe)) << "probes hold nothing";
    bool in = true;
    connect(places, a, &in);
    EXPECT_FALSE(in) << "the third silent end";
    pass(4900 * MS);
    connect(places, a, &in);
    EXPECT_FALSE(in);
    pass(200 * MS);
    conn again = connect(places, a, &in);
    EXPECT_TRUE(in) << "its 5 s are over";
    pass(uint64_t(REMOTE_LOGIN_GRACE_S) * 1000 * MS);
    turn(places);
    EXPECT_TRUE(again.closed());
    pass(9900 * MS);
    EXPECT_TRUE(remote_peer_penalized(a)) << "the fourth: 10 s";
    pass(200 * MS);
    EXPECT_FALSE(remote_peer_penalized(a));
    remote_peer_logged_in(a);
    remote_peer_wasted(a);
    remote_peer_wasted(a);
    remote_peer_wasted(a);
    EXPECT_FALSE(remote_peer_penalized(a)) << "it logged in";
}

// Board time in steps of 10 ms: floods of connections that say nothing
// beside a person at a never-seen address who connects, types its name a
// second after the prompt and its password 20 s later, and, when the board
// closes its connection, comes back after `pace`. The person must be seated
// within 30 s of its first try and keep its place through the login.
TEST_F(Places, APersonAtAnyPaceGetsInPastEveryFloodOfSilentConnections) {
    enum Addresses { NEW_EACH_TIME, SAME, TEN_RETURNING };
    struct Flood {
        const char* what;
        int streams;          // attacking streams
        uint64_t every;       // a stream connects again this often
        Addresses addresses;  // where each connection comes from
    } floods[] = {
        {"holders from ever new addresses, 9 in 3 s", 2, 333 * MS, NEW_EACH_TIME},
        {"holders from ever new addresses, 50 a second", 1, 20 * MS, NEW_EACH_TIME},
        {"idle connections from two addresses, one more every half second", 2, 500 * MS, SAME},
        {"ten addresses each holding one until it is closed, back a second later", 10, 1000 * MS, TEN_RETURNING},
    };
    struct Size {
        int max, per_peer;
    } sizes[] = {{TELNET_PRELOGIN_MAX, TELNET_PRELOGIN_PER_PEER}, {SSH_PRELOGIN_MAX, SSH_PRELOGIN_PER_PEER}};
    int next_addr = 0;
    for (const Flood& f : floods)
        for (const Size& z : sizes)
            for (uint64_t pace : {1000 * MS, 3000 * MS, 10000 * MS}) {
                SCOPED_TRACE(std::string(f.what) + ", places " + std::to_string(z.max) + ", every " +
                             std::to_string(pace / MS) + " ms");
                remote_places places(z.max, z.per_peer, any_byte);
                struct stream {
                    uint32_t peer;
                    uint64_t next = 0;
                    bool holding = false;
                };
                std::vector<stream> streams;
                for (int s = 0; s < f.streams; ++s)
                    streams.push_back({addr(fresh(4, next_addr++)), uint64_t(s) * f.every / uint64_t(f.streams)});
                std::vector<std::pair<size_t, conn>> held;  // stream, connection
                const uint32_t person = addr(fresh(4, next_addr++));
                conn mine;
                bool waiting = false;
                uint64_t person_next = 10000 * MS, seated_at = 0, first_try = person_next;
                uint64_t place = 0;
                bool in = false;
                for (uint64_t now = 0; !in && now < first_try + 30000 * MS + 21000 * MS;
                     now += PLAT_TICK_US, pass(PLAT_TICK_US)) {
                    // The attackers close what the board closed, and come
                    // again.
                    for (size_t i = 0; i < held.size();) {
                        if (held[i].second.closed()) {
                            streams[held[i].first].holding = false;
                            hang_up(held[i].second);
                            held.erase(held.begin() + long(i));
                        } else {
                            ++i;
                        }
                    }
                    for (size_t s = 0; s < streams.size(); ++s) {
                        stream& st = streams[s];
                        if (now < st.next || (f.addresses == TEN_RETURNING && st.holding)) continue;
                        st.next = now + f.every;
                        if (f.addresses == NEW_EACH_TIME) st.peer = addr(fresh(4, next_addr++));
                        bool took = false;
                        conn c = connect(places, st.peer, &took);
                        if (took) {
                            held.push_back({s, c});
                            st.holding = true;
                        } else {
                            hang_up(c);
                        }
                    }
                    // The person.
                    if (place) {
                        ASSERT_FALSE(places.lost(place)) << "the person's place was taken";
                        if (now - seated_at == 21000 * MS) {
                            places.give_back(place);
                            close(mine.board);
                            in = true;
                        }
                    } else if (waiting && mine.closed()) {
                        hang_up(mine);
                        waiting = false;
                        person_next = now + pace;
                    } else if (!waiting && now >= person_next) {
                        mine = connect(places, person, &waiting);
                        // The prompt comes with the accept; the name a
                        // second later is its first word, but a client's
                        // option answers come at once.
                        if (waiting) mine.say();
                        else hang_up(mine);
                    }
                    const auto seated = turn(places);
                    for (const auto& [sock, id] : seated) {
                        ASSERT_TRUE(waiting && sock == mine.board) << "only the person spoke";
                        place = id;
                        seated_at = now;
                        waiting = false;
                    }
                    if (place == 0 && now > first_try + 30000 * MS) break;
                }
                EXPECT_TRUE(in) << "the person did not get in";
                if (!in && place) places.give_back(place);
                places.clear_line();
                for (auto& h : held) hang_up(h.second);
                if (mine.client >= 0) hang_up(mine);
            }
}

}  // namespace
