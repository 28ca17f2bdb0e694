// The places of the telnet and SSH connections waiting at their login, on a
// frozen firmware clock that only the test moves: who gets a place when all
// are taken, what a session owes when its place was taken from it, and,
// step by step in board time, whether an administrator retrying once a
// second gets in while attackers from ever new addresses hold every place
// they get.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <algorithm>
#include <cstdio>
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

class Places : public ::testing::Test {
protected:
    void SetUp() override {
        plat_clock_set_scale(0);
        plat_clock_reset();
        pass(100000 * MS);  // far from tick 0
    }
    void TearDown() override { plat_clock_set_scale(1); }
    // A socket number for a connection: one no process has open, so that
    // the places shutting it down touch nothing.
    int sock() { return next_sock_++; }

private:
    int next_sock_ = 50000000;
};

// Who gets a place when every place is taken (two places, one per address,
// taken 6 s ago unless a case says otherwise), from an address that was
// turned away `turned_ago` before (0: never).
TEST_F(Places, WhenAllAreTakenOnlyAClientRetryingTakesOneKeptPastItsTime) {
    struct Case {
        const char* what;
        uint64_t turned_ago;    // since the newcomer's address was turned away (0: never)
        uint64_t held_for;      // since the places were taken
        bool named_late;        // the holders gave their user names 1 s ago
        bool checking;          // the holders' passwords are being checked
        bool gets_in;
    } cases[] = {
        {"met for the first time", 0, 6000 * MS, false, false, false},
        {"retrying after a second", 1000 * MS, 6000 * MS, false, false, true},
        {"retrying after half a second", 500 * MS, 6000 * MS, false, false, true},
        {"retrying after a second and a half", 1500 * MS, 6000 * MS, false, false, true},
        {"hammering", 100 * MS, 6000 * MS, false, false, false},
        {"back after 2 s", 2000 * MS, 6000 * MS, false, false, false},
        {"places not kept their time yet", 1000 * MS, 4000 * MS, false, false, false},
        {"holders that gave their user name lately", 1000 * MS, 6000 * MS, true, false, false},
        {"holders whose passwords are being checked", 1000 * MS, 6000 * MS, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remote_places places(2, 1);
        const uint32_t a = addr(fresh(1, n++)), b = addr(fresh(1, n++)), newcomer = addr(fresh(1, n++));
        const uint64_t ida = places.take(sock(), a), idb = places.take(sock(), b);
        ASSERT_NE(ida, 0u);
        ASSERT_NE(idb, 0u);
        if (c.checking) {
            places.checking(ida, true);
            places.checking(idb, true);
        }
        // What happens before the newcomer's last try, in board time.
        struct step {
            uint64_t at;
            bool turned;  // the newcomer turned away (else: the holders' names)
        };
        std::vector<step> steps;
        if (c.turned_ago) steps.push_back({c.held_for - c.turned_ago, true});
        if (c.named_late) steps.push_back({c.held_for - 1000 * MS, false});
        if (steps.size() == 2 && steps[1].at < steps[0].at) std::swap(steps[0], steps[1]);
        uint64_t now = 0;
        for (const step& s : steps) {
            pass(s.at - now);
            now = s.at;
            if (s.turned) {
                EXPECT_EQ(places.take(sock(), newcomer), 0u) << "full, and no retry";
            } else {
                places.user_given(ida);
                places.user_given(idb);
            }
        }
        pass(c.held_for - now);
        const uint64_t got = places.take(sock(), newcomer);
        EXPECT_EQ(got != 0, c.gets_in);
        // The place taken is one of the two, from its connection.
        EXPECT_EQ(int(places.lost(ida)) + int(places.lost(idb)), c.gets_in ? 1 : 0);
    }
}

// An address holds its share, however it retries; one that holds a place
// takes none from others; a user name keeps the place once more, not
// twice.
TEST_F(Places, SharesAndOnlyAnAddressHoldingNoneTakesAPlace) {
    remote_places places(3, 2);
    const uint32_t a = addr(fresh(2, 1)), b = addr(fresh(2, 2)), c = addr(fresh(2, 3));
    const uint64_t a1 = places.take(sock(), a), a2 = places.take(sock(), a);
    ASSERT_NE(a1, 0u);
    ASSERT_NE(a2, 0u);
    EXPECT_EQ(places.take(sock(), a), 0u) << "beyond the share";
    pass(6000 * MS);
    EXPECT_EQ(places.take(sock(), a), 0u) << "a retry beyond the share";
    const uint64_t b1 = places.take(sock(), b);
    ASSERT_NE(b1, 0u) << "the free place";
    EXPECT_EQ(places.take(sock(), b), 0u) << "full, and no retry yet";
    EXPECT_EQ(places.take(sock(), c), 0u) << "full, and no retry yet";
    pass(1000 * MS);
    EXPECT_EQ(places.take(sock(), b), 0u) << "a retry from an address holding a place";
    places.user_given(a1);
    places.user_given(a1);  // a second name changes nothing
    const uint64_t c1 = places.take(sock(), c);
    EXPECT_NE(c1, 0u) << "a retry from an address holding none";
    EXPECT_FALSE(places.lost(a1)) << "its user name kept it";
    EXPECT_TRUE(places.lost(a2));
    EXPECT_FALSE(places.lost(b1)) << "not kept its time yet";
    // a holds a1 now, c holds c1: neither takes another's place, however
    // long they have been kept.
    pass(1000 * MS);
    EXPECT_EQ(places.take(sock(), a), 0u);
    EXPECT_EQ(places.take(sock(), c), 0u);
    pass(1000 * MS);
    EXPECT_EQ(places.take(sock(), a), 0u);
    EXPECT_EQ(places.take(sock(), c), 0u);
    EXPECT_FALSE(places.lost(a1) || places.lost(b1) || places.lost(c1));
}

// Every place is given back once, whoever ends first: a session whose place
// was taken before it began finds that as it begins and owes nothing more;
// a listener that could not start the thread gives the place back and its
// address counts as turned away (its retry takes another's place).
TEST_F(Places, APlaceTakenBeforeItsSessionBeganIsGivenBackAsItBegins) {
    remote_places places(1, 1);
    const uint32_t a = addr(fresh(3, 1)), b = addr(fresh(3, 2));
    const int sa = sock(), sb = sock();
    const uint64_t ida = places.take(sa, a);
    ASSERT_NE(ida, 0u);
    EXPECT_EQ(places.take(sb, b), 0u);
    pass(5000 * MS);
    // b's try, 5 s later, is no retry: it is turned away again.
    EXPECT_EQ(places.take(sb, b), 0u);
    pass(1000 * MS);
    const uint64_t idb = places.take(sb, b);
    ASSERT_NE(idb, 0u);
    // a's session begins only now: its place is gone, and it is given back
    // here, once.
    EXPECT_TRUE(places.lost(ida));
    EXPECT_EQ(places.id_of(sa), ida);
    EXPECT_EQ(places.begin(sa), 0u);
    EXPECT_FALSE(places.lost(ida));
    EXPECT_EQ(places.id_of(sa), 0u);
    EXPECT_EQ(places.begin(sb), idb);
    places.give_back(idb);
    EXPECT_EQ(places.id_of(sb), 0u);

    remote_places two(2, 1);
    const uint32_t d = addr(fresh(3, 4)), e = addr(fresh(3, 5)), f = addr(fresh(3, 6));
    const uint64_t d1 = two.take(sock(), d), e1 = two.take(sock(), e);
    ASSERT_NE(d1, 0u);
    ASSERT_NE(e1, 0u);
    pass(6000 * MS);
    // e's thread could not start: the listener refuses it, the place is
    // free, and e's next try a second later is a retry, as if e had been
    // turned away.
    two.refuse(e1);
    const uint64_t f1 = two.take(sock(), f);
    ASSERT_NE(f1, 0u) << "the place came free";
    pass(1000 * MS);
    const uint64_t e2 = two.take(sock(), e);
    EXPECT_NE(e2, 0u);
    EXPECT_TRUE(two.lost(d1));
    EXPECT_FALSE(two.lost(f1));
    // d's session, begun, sees its place lost and gives it back itself.
    two.give_back(d1);
    EXPECT_FALSE(two.lost(d1));
    two.give_back(e2);
    two.give_back(f1);
}

// Board time in steps of 10 ms: attackers reconnecting 9 times in 3 s from
// ever new addresses, each holding every place it gets, a flood of
// one-shot or hammering connections, two addresses that keep opening idle
// connections, or guessers going through 100 addresses in turn, against an
// administrator at a
// never-seen address retrying once a second, who must get a place and keep
// it through its login (a second for the name, one for the password) within
// 30 s, in each of three rounds.
TEST_F(Places, AnAdministratorRetryingOnceASecondGetsInPastEveryFlood) {
    enum Addresses { NEW_ONCE_PLACED, NEW_EACH_TIME, SAME, HUNDRED_IN_TURN };
    struct Flood {
        const char* what;
        int streams;          // attacking streams
        uint64_t every;       // each stream connects again this often
        Addresses addresses;  // when a stream goes on from a new address
    } floods[] = {
        {"patient attackers, 9 in 3 s, ever new addresses", 2, 333 * MS, NEW_ONCE_PLACED},
        {"one-shot connections from ever new addresses, 50 a second", 1, 20 * MS, NEW_EACH_TIME},
        {"hammering from 100 addresses", 100, 50 * MS, NEW_ONCE_PLACED},
        {"idle connections from two addresses, one more every half second", 2, 500 * MS, SAME},
        {"guessers from 100 addresses in turn, 50 a second", 1, 20 * MS, HUNDRED_IN_TURN},
    };
    struct Size {
        int max, per_peer;
    } sizes[] = {{TELNET_PRELOGIN_MAX, TELNET_PRELOGIN_PER_PEER}, {SSH_PRELOGIN_MAX, SSH_PRELOGIN_PER_PEER}};
    int next_addr = 0;
    for (const Flood& f : floods) {
        for (const Size& z : sizes) {
            SCOPED_TRACE(std::string(f.what) + ", places " + std::to_string(z.max));
            remote_places places(z.max, z.per_peer);
            struct held {
                uint64_t id;
                bool admin;
            };
            std::vector<held> holding;
            std::vector<uint32_t> stream_addr(size_t(f.streams));
            const int hundred = next_addr;
            int in_turn = 0;
            if (f.addresses == HUNDRED_IN_TURN) next_addr += 100;
            std::vector<uint64_t> stream_next(size_t(f.streams));
            for (int s = 0; s < f.streams; ++s) {
                stream_addr[size_t(s)] = addr(fresh(4, next_addr++));
                stream_next[size_t(s)] = uint64_t(s) * f.every / uint64_t(f.streams);
            }
            uint64_t now = 0;
            // The attack holds every place before the first round.
            for (int round = 0; round < 3; ++round) {
                SCOPED_TRACE("round " + std::to_string(round));
                const uint32_t admin = addr(fresh(4, next_addr++));
                const uint64_t round_start = now + 10000 * MS;
                uint64_t admin_next = round_start, admin_id = 0, admin_since = 0;
                bool in = false;
                for (; !in && now < round_start + 30000 * MS; now += PLAT_TICK_US, pass(PLAT_TICK_US)) {
                    // Sessions whose place was taken end and give it back.
                    for (size_t i = 0; i < holding.size();) {
                        if (places.lost(holding[i].id)) {
                            places.give_back(holding[i].id);
                            holding.erase(holding.begin() + long(i));
                        } else {
                            ++i;
                        }
                    }
                    for (int s = 0; s < f.streams; ++s) {
                        if (now < stream_next[size_t(s)]) continue;
                        stream_next[size_t(s)] += f.every;
                        const uint64_t id = places.take(sock(), stream_addr[size_t(s)]);
                        if (id) holding.push_back({id, false});
                        if ((id && f.addresses == NEW_ONCE_PLACED) || f.addresses == NEW_EACH_TIME)
                            stream_addr[size_t(s)] = addr(fresh(4, next_addr++));
                        if (f.addresses == HUNDRED_IN_TURN)
                            stream_addr[size_t(s)] = addr(fresh(4, hundred + ++in_turn % 100));
                    }
                    if (admin_id) {
                        // Its name a second after the prompt, its password a
                        // second later; then it is in.
                        if (places.lost(admin_id)) {
                            places.give_back(admin_id);
                            admin_id = 0;
                        } else if (now - admin_since == 1000 * MS) {
                            places.user_given(admin_id);
                        } else if (now - admin_since == 2000 * MS) {
                            places.give_back(admin_id);
                            in = true;
                        }
                    } else if (now >= admin_next) {
                        admin_next = now + 1000 * MS;
                        admin_id = places.take(sock(), admin);
                        admin_since = now;
                    }
                }
                EXPECT_TRUE(in) << "no login within 30 s";
            }
            for (const held& h : holding) places.give_back(h.id);
        }
    }
}

// An address whose connections end silent (its grace passed, or its place
// taken unnamed) waits out a penalty that grows with each such end, and its
// places kept their time go to any newcomer with fewer such ends; a named
// connection keeps its place however long it takes; an address that logs
// in is never refused.
TEST_F(Places, AnAddressThatEndsSilentWaitsAPenaltyAndGivesWay) {
    remote_places places(2, 1);
    const uint32_t a = addr(fresh(5, 1)), b = addr(fresh(5, 2)), c = addr(fresh(5, 3)), d = addr(fresh(5, 4));
    const uint64_t a1 = places.take(sock(), a), b1 = places.take(sock(), b);
    ASSERT_NE(a1, 0u);
    ASSERT_NE(b1, 0u);
    pass(6000 * MS);
    EXPECT_EQ(places.take(sock(), c), 0u) << "met for the first time, and no silent holder";
    remote_peer_wasted(a);  // earlier connections of a ended silent
    EXPECT_FALSE(remote_peer_penalized(a)) << "one silent end (a probe) is no penalty";
    remote_peer_wasted(a);
    EXPECT_FALSE(remote_peer_penalized(a));
    const uint64_t c1 = places.take(sock(), c);
    ASSERT_NE(c1, 0u) << "a newcomer takes the place of an address that ended silent";
    EXPECT_TRUE(places.lost(a1));
    EXPECT_FALSE(places.lost(b1));
    places.give_back(a1);
    // The third silent end: 5 s of penalty.
    places.give_back(b1);
    EXPECT_TRUE(remote_peer_penalized(a));
    pass(4000 * MS);
    EXPECT_TRUE(remote_peer_penalized(a));
    EXPECT_EQ(places.take(sock(), a), 0u) << "under its penalty, with a place free";
    pass(1100 * MS);
    EXPECT_FALSE(remote_peer_penalized(a));
    const uint64_t a2 = places.take(sock(), a);
    ASSERT_NE(a2, 0u) << "its penalty over";
    places.give_back(a2);
    // A named place is kept: no newcomer, retrying or not, takes it.
    places.user_given(c1);
    const uint64_t d1 = places.take(sock(), d);
    ASSERT_NE(d1, 0u);
    places.user_given(d1);
    pass(100000 * MS);
    const uint32_t e = addr(fresh(5, 5));
    EXPECT_EQ(places.take(sock(), e), 0u);
    pass(1000 * MS);
    EXPECT_EQ(places.take(sock(), e), 0u) << "a retry";
    EXPECT_FALSE(places.lost(c1) || places.lost(d1));
    // Logged in: the address is never refused, whatever it wasted.
    remote_peer_logged_in(a);
    remote_peer_wasted(a);
    EXPECT_FALSE(remote_peer_penalized(a));
    places.give_back(c1);
    places.give_back(d1);
}

// Board time in steps of 10 ms, every newcomer through the line: ten
// addresses each holding a silent connection until the board ends it (its
// grace, or its place taken) and coming back a second later, against a
// person at a never-seen address who connects once (and again `pace` after
// the line let it go), who must get a place within 25 s of its first try
// and keep it through a login typed slowly (a second for the name, 20 s for
// the password).
TEST_F(Places, APersonAtAnyPaceGetsInPastTenReturningSilentHolders) {
    struct Size {
        int max, per_peer;
    } sizes[] = {{TELNET_PRELOGIN_MAX, TELNET_PRELOGIN_PER_PEER}, {SSH_PRELOGIN_MAX, SSH_PRELOGIN_PER_PEER}};
    const uint64_t grace = uint64_t(REMOTE_LOGIN_GRACE_S) * 1000 * MS;
    int next_addr = 0;
    for (const Size& z : sizes) {
        for (uint64_t pace : {1000 * MS, 3000 * MS, 10000 * MS}) {
            SCOPED_TRACE("places " + std::to_string(z.max) + ", every " + std::to_string(pace / MS) + " ms");
            remote_places places(z.max, z.per_peer);
            struct client {
                uint32_t peer;
                int sock = -1;  // waiting in the line, or placed
                uint64_t id = 0, since = 0, next = 0;
            };
            std::vector<client> clients;
            for (int i = 0; i < 10; ++i) clients.push_back({addr(fresh(6, next_addr++))});
            clients.push_back({addr(fresh(6, next_addr++))});
            client& person = clients.back();
            person.next = 3000 * MS;
            auto in_line = [&](int sock) {
                int line[REMOTE_LINE_MAX];
                const int n = places.waiting(line, REMOTE_LINE_MAX);
                return std::find(line, line + n, sock) != line + n;
            };
            uint64_t now = 0, placed_at = 0;
            bool in = false;
            for (; !in && now < 3000 * MS + 60000 * MS; now += PLAT_TICK_US, pass(PLAT_TICK_US)) {
                for (client& c : clients) {
                    const bool is_person = &c == &person;
                    if (c.id && places.lost(c.id)) {
                        ASSERT_FALSE(is_person) << "the person's place was taken";
                        places.give_back(c.id);
                        c = client{c.peer, -1, 0, 0, now + 1000 * MS};
                    } else if (c.id && !is_person && now - c.since >= grace) {
                        remote_peer_wasted(c.peer);
                        places.give_back(c.id);
                        c = client{c.peer, -1, 0, 0, now + 1000 * MS};
                    } else if (c.id && is_person) {
                        if (now - c.since == 1000 * MS) places.user_given(c.id);
                        if (now - c.since == 21000 * MS) {
                            places.give_back(c.id);
                            in = true;
                        }
                    } else if (c.sock >= 0 && !c.id && !in_line(c.sock)) {
                        c.sock = -1;  // the line let it go
                        c.next = now + (is_person ? pace : 1000 * MS);
                    } else if (c.sock < 0 && now >= c.next) {
                        c.sock = sock();
                        if (!places.wait(c.sock, c.peer)) {
                            c.sock = -1;
                            c.next = now + (is_person ? pace : 1000 * MS);
                        }
                    }
                }
                places.serve([&](int s, uint32_t, uint64_t id) {
                    for (client& c : clients)
                        if (c.sock == s) {
                            c.id = id;
                            c.since = now;
                            if (&c == &person) placed_at = now;
                        }
                    return true;
                });
            }
            EXPECT_TRUE(in) << "no login";
            EXPECT_LE(placed_at, 3000 * MS + 25000 * MS);
            std::fprintf(stderr, "places %d, every %llu ms: placed %llu ms after its first try\n", z.max,
                         (unsigned long long)(pace / MS), (unsigned long long)((placed_at - 3000 * MS) / MS));
            for (const client& c : clients) {
                if (c.id && !in) places.give_back(c.id);
            }
            places.clear_line();
        }
    }
}

}  // namespace
