// The RADIUS packet engine against UDP servers on the loopback made here:
// attribute limits, identifiers and authenticators, the Message-Authenticator
// (checked with the system core's own HMAC-MD5), retransmission across
// servers, and which answers count; then the RADIUS client under the 802.1X
// authenticator: what each kind of final answer does to a port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/board_info.h"
#include "core/md5.h"
#include "platform/clock.h"
#include "protocols/dot1x/dot1x.h"
#include "protocols/dot1x/dot1x_internal.h"
#include "protocols/dot1x/radius.h"
#include "protocols/framework/timerapi.h"
#include "tests/support/test_board.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// A UDP socket on 127.0.0.1 standing for a server.
struct Server {
    int fd = -1;
    uint16_t port = 0;
    Server() {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t l = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
        port = ntohs(a.sin_port);
    }
    ~Server() { close(fd); }
    // The next datagram and where it came from; empty when none came.
    Bytes receive(sockaddr_in* from = nullptr) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) return {};
        Bytes b(4096);
        sockaddr_in f{};
        socklen_t l = sizeof f;
        const ssize_t n = recvfrom(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&f), &l);
        b.resize(n > 0 ? size_t(n) : 0);
        if (from) *from = f;
        return b;
    }
    void reply(const Bytes& b, const sockaddr_in& to) const {
        sendto(fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
};

Bytes md5(const Bytes& data) {
    Bytes out(16);
    unsigned n = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_md5(), nullptr);
    return out;
}

// The Message-Authenticator a packet should carry: HMAC-MD5 with the
// attribute's value zeroed, by the system core's implementation.
Bytes expected_ma(Bytes packet, size_t value_at, const std::string& secret) {
    std::memset(packet.data() + value_at, 0, 16);
    Bytes out(16);
    hmac_md5(packet.data(), packet.size(), reinterpret_cast<const uint8_t*>(secret.data()), secret.size(), out.data());
    return out;
}

// An answer to `request` with attributes, its Message-Authenticator (unless
// left out) and its Response Authenticator.
// `id` -1: the request's Identifier.
Bytes answer(uint8_t code, const Bytes& request, Bytes attrs, const std::string& secret, bool with_ma = true,
             bool bad_auth = false, int id = -1) {
    Bytes a = {code, id < 0 ? request[1] : uint8_t(id), 0, 0};
    a.insert(a.end(), request.begin() + 4, request.begin() + 20);
    a.insert(a.end(), attrs.begin(), attrs.end());
    size_t ma_at = 0;
    if (with_ma) {
        a.insert(a.end(), {RAD_MESSAGE_AUTHENTICATOR, 18});
        ma_at = a.size();
        a.insert(a.end(), 16, 0);
    }
    a[2] = uint8_t(a.size() >> 8);
    a[3] = uint8_t(a.size());
    if (with_ma) {
        const Bytes ma = expected_ma(a, ma_at, secret);
        std::copy(ma.begin(), ma.end(), a.begin() + long(ma_at));
    }
    Bytes h(a.begin(), a.end());
    h.insert(h.end(), secret.begin(), secret.end());
    Bytes auth = md5(h);
    if (bad_auth) auth[0] ^= 1;
    std::copy(auth.begin(), auth.end(), a.begin() + 4);
    return a;
}

// `a` (an answer to `request` with a Message-Authenticator) with that
// attribute's value zeroed and its Response Authenticator made again.
Bytes with_zero_ma(Bytes a, const Bytes& request, const std::string& secret);

// The value offset of the last attribute 80 of a packet (0: none).
size_t ma_offset(const Bytes& p) {
    size_t at = 20, found = 0;
    while (at + 2 <= p.size() && p[at + 1] >= 2) {
        if (p[at] == RAD_MESSAGE_AUTHENTICATOR) found = at + 2;
        at += p[at + 1];
    }
    return found;
}

Bytes with_zero_ma(Bytes a, const Bytes& request, const std::string& secret) {
    std::fill(a.begin() + long(ma_offset(a)), a.begin() + long(ma_offset(a)) + 16, 0);
    std::copy(request.begin() + 4, request.begin() + 20, a.begin() + 4);
    Bytes h(a);
    h.insert(h.end(), secret.begin(), secret.end());
    const Bytes auth = md5(h);
    std::copy(auth.begin(), auth.end(), a.begin() + 4);
    return a;
}

// A datagram that is no answer to `request` though it looks like one, of
// kind 0..4 (taken modulo 5): another Identifier, a wrong Response
// Authenticator, no Message-Authenticator, a zeroed one, another secret.
Bytes stray(const Bytes& request, const Bytes& attrs, int kind) {
    const Bytes good = answer(RAD_ACCESS_ACCEPT, request, attrs, "alpha");
    switch (kind % 5) {
        case 0: return answer(RAD_ACCESS_ACCEPT, request, attrs, "alpha", true, false, uint8_t(request[1] + 1));
        case 1: return answer(RAD_ACCESS_ACCEPT, request, attrs, "alpha", true, true);
        case 2: return answer(RAD_ACCESS_ACCEPT, request, attrs, "alpha", false);
        case 3: return with_zero_ma(good, request, "alpha");
        default: return answer(RAD_ACCESS_ACCEPT, request, attrs, "beta");
    }
}

struct Handle {
    RadHandle* h = FL_RadOpen();
    ~Handle() { FL_RadClose(h); }
};

TEST(RadiusPacket, AttributesStopAt253BytesAndThePacketAt4096) {
    Handle k;
    ASSERT_EQ(FL_RadCreateRequest(k.h, RAD_ACCESS_REQUEST), 0);
    EXPECT_EQ(k.h->requestLen, 20u);
    Bytes v(254, 0x55);
    EXPECT_EQ(FL_RadPutAttr(k.h, RAD_EAP_MESSAGE, v.data(), 254), -1);
    EXPECT_EQ(FL_RadPutAttr(k.h, RAD_EAP_MESSAGE, v.data(), 253), 0);
    EXPECT_EQ(k.h->requestLen, 20u + 255);
    int added = 1;
    while (FL_RadPutAttr(k.h, RAD_EAP_MESSAGE, v.data(), 253) == 0) ++added;
    EXPECT_EQ(added, 15);
    const uint32_t len = k.h->requestLen;
    EXPECT_EQ(FL_RadPutAttr(k.h, RAD_EAP_MESSAGE, v.data(), 4096 - len - 1), -1) << "one byte too many";
    EXPECT_EQ(k.h->requestLen, len) << "unchanged";
    EXPECT_EQ(FL_RadPutAttr(k.h, RAD_EAP_MESSAGE, v.data(), 4096 - len - 2), 0) << "exactly full";
    EXPECT_EQ(k.h->requestLen, 4096u);
    FL_RadCreateRequest(k.h, RAD_ACCESS_REQUEST);
    const uint32_t len2 = k.h->requestLen;
    EXPECT_EQ(FL_RadPutInt(k.h, RAD_NAS_PORT, 0x01020304), 0);
    EXPECT_EQ(0, std::memcmp(k.h->request + len2, "\x05\x06\x01\x02\x03\x04", 6));
}

TEST(RadiusPacket, EachNewPacketHasTheNextIdentifierAndAFreshAuthenticator) {
    Handle k;
    k.h->idCounter = 254;
    FL_RadCreateRequest(k.h, RAD_ACCESS_REQUEST);
    const Bytes first(k.h->request + 4, k.h->request + 20);
    EXPECT_EQ(k.h->request[1], 255);
    FL_RadCreateRequest(k.h, RAD_ACCESS_REQUEST);
    EXPECT_EQ(k.h->request[1], 0) << "wraps";
    EXPECT_NE(Bytes(k.h->request + 4, k.h->request + 20), first);
}

TEST(RadiusPacket, ServersAreTenAtMostAndPortZeroMeans1812) {
    Handle k;
    EXPECT_EQ(FL_RadHandleAddServer(k.h, "1.2.3.x", 0, "s", 3, 10), -1);
    for (int i = 0; i < RAD_SERVERS_MAX; ++i) ASSERT_EQ(FL_RadHandleAddServer(k.h, "127.0.0.1", 0, "s", 3, 10), 0);
    EXPECT_EQ(FL_RadHandleAddServer(k.h, "127.0.0.1", 0, "s", 3, 10), -1);
    EXPECT_EQ(ntohs(k.h->servers[0].addr.sin_port), 1812);
}

TEST(RadiusPacket, TheMessageAuthenticatorIsHmacMd5AndLongSecretsAreDigestedFirst) {
    const std::string long_secret(70, 'k');
    const Bytes digest = md5(Bytes(long_secret.begin(), long_secret.end()));
    for (const std::string& secret : {std::string("testing123"), long_secret}) {
        Handle k;
        ASSERT_EQ(FL_RadHandleAddServer(k.h, "127.0.0.1", 0, secret.c_str(), 3, 10), 0);
        FL_RadCreateRequest(k.h, RAD_ACCESS_REQUEST);
        FL_RadPutAttr(k.h, RAD_USER_NAME, "bob", 3);
        FL_RadMessageAuthenticator(0, k.h);
        const Bytes p(k.h->request, k.h->request + k.h->requestLen);
        ASSERT_EQ(p.size(), 20u + 5 + 18);
        EXPECT_EQ((p[2] << 8 | p[3]), int(p.size()));
        const size_t at = ma_offset(p);
        EXPECT_EQ(at, p.size() - 16);
        EXPECT_EQ(Bytes(p.begin() + long(at), p.end()), expected_ma(p, at, secret)) << secret.size();
        if (secret == long_secret) {
            Bytes z = p;
            std::memset(z.data() + at, 0, 16);
            Bytes out(16);
            hmac_md5(z.data(), z.size(), digest.data(), 16, out.data());
            EXPECT_EQ(Bytes(p.begin() + long(at), p.end()), out) << "same as the digest used as key";
        }
    }
}

TEST(RadiusPacket, AttributeWalkEndsOnAMalformedLength) {
    for (uint8_t bad : {uint8_t(0), uint8_t(1), uint8_t(9)}) {
        Handle k;
        const uint8_t a[] = {RAD_STATE, 4, 'a', 'b', RAD_EAP_MESSAGE, bad, 0, 0};
        std::memcpy(k.h->answer + 20, a, sizeof a);
        k.h->answerLen = 20 + sizeof a;
        k.h->answerPos = 20;
        uint32_t len = 0;
        const uint8_t* v = nullptr;
        EXPECT_EQ(FL_RadGetAttr(k.h, &len, &v), RAD_STATE);
        EXPECT_EQ(len, 2u);
        EXPECT_EQ(FL_RadGetAttr(k.h, &len, &v), -1) << int(bad);
    }
}

// A request sent to a server on the loopback, with the answers a server may
// give: only a complete, authentic one ends the exchange.
class Exchange : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(FL_RadHandleAddServer(k.h, "127.0.0.1", a.port, "alpha", 3, 10), 0);
        FL_RadCreateRequest(k.h, RAD_ACCESS_REQUEST);
        FL_RadPutAttr(k.h, RAD_USER_NAME, "bob", 3);
        ASSERT_EQ(FL_RadStartRequest(k.h, &sock, &wait), 0);
        request = a.receive(&from);
        ASSERT_FALSE(request.empty());
        EXPECT_EQ(wait.sec, 3u);
    }
    // Waits for the answer to reach the handle's socket and lets the
    // engine read it.
    int deliver(const Bytes& reply, const sockaddr_in& to) {
        a.reply(reply, to);
        pollfd p{sock, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 2000), 1);
        return FL_RadContinueRequest(k.h, 1, &sock, &wait);
    }
    Handle k;
    Server a;
    int sock = -1;
    RadWait wait{};
    sockaddr_in from{};
    Bytes request;
};

TEST_F(Exchange, OnlyAnAuthenticAnswerWithItsMessageAuthenticatorCounts) {
    EXPECT_EQ(Bytes(request.begin() + long(ma_offset(request)), request.end()),
              expected_ma(request, ma_offset(request), "alpha"));
    struct Case {
        const char* what;
        Bytes reply;
    };
    const Bytes success_attr = {RAD_EAP_MESSAGE, 6, 3, 1, 0, 4};
    Bytes short_len = answer(RAD_ACCESS_ACCEPT, request, success_attr, "alpha");
    short_len[3] = uint8_t(short_len[3] + 1);  // Length beyond what arrives
    const std::vector<Case> ignored = {
        {"no Message-Authenticator", answer(RAD_ACCESS_ACCEPT, request, success_attr, "alpha", false)},
        {"wrong Response Authenticator", answer(RAD_ACCESS_ACCEPT, request, success_attr, "alpha", true, true)},
        {"another secret", answer(RAD_ACCESS_ACCEPT, request, success_attr, "beta")},
        {"Length beyond the datagram", short_len},
        {"a zeroed Message-Authenticator",
         with_zero_ma(answer(RAD_ACCESS_ACCEPT, request, success_attr, "alpha"), request, "alpha")},
        {"another Identifier", answer(RAD_ACCESS_ACCEPT, request, success_attr, "alpha", true, false,
                                      uint8_t(request[1] + 1))},
    };
    // Each is dropped silently: no try is used, nothing goes out, and the
    // try's wait goes on (a flood of them cannot use up the tries).
    for (const Case& c : ignored) {
        wait = RadWait{};
        EXPECT_EQ(deliver(c.reply, from), RAD_DISCARDED) << c.what;
        EXPECT_EQ(wait.sec, 0u) << c.what << ": no new wait";
        pollfd p{a.fd, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 0), 0) << c.what << ": nothing sent again";
    }
    EXPECT_EQ(k.h->triesMade, 1);
    EXPECT_EQ(deliver(answer(RAD_ACCESS_ACCEPT, request, success_attr, "alpha"), from), RAD_ACCESS_ACCEPT);
    uint32_t len = 0;
    const uint8_t* v = nullptr;
    EXPECT_EQ(FL_RadGetAttr(k.h, &len, &v), RAD_EAP_MESSAGE);
    EXPECT_EQ(Bytes(v, v + len), Bytes({3, 1, 0, 4}));
}

// An authentic answer from the server's address but another UDP port is
// no answer: dropped, no try used, nothing sent again; the same answer from
// the server's port is then taken.
TEST_F(Exchange, AnAnswerFromAnotherPortIsNoAnswer) {
    Server other;
    const Bytes accept = answer(RAD_ACCESS_ACCEPT, request, {}, "alpha");
    other.reply(accept, from);
    pollfd p{sock, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    wait = RadWait{};
    EXPECT_EQ(FL_RadContinueRequest(k.h, 1, &sock, &wait), RAD_DISCARDED);
    pollfd q{a.fd, POLLIN, 0};
    EXPECT_EQ(poll(&q, 1, 0), 0) << "nothing sent again";
    EXPECT_EQ(k.h->triesMade, 1) << "no try used";
    EXPECT_EQ(k.h->servers[0].triesMade, 1u);
    EXPECT_EQ(deliver(accept, from), RAD_ACCESS_ACCEPT) << "positive control: from the server's port";
}

// Each try without an answer sends the same bytes and waits the server's
// whole timeout again; the tenth is the last.
TEST_F(Exchange, EachTryWaitsTheServersTimeout) {
    for (int t = 2; t <= 10; ++t) {
        wait = RadWait{};
        ASSERT_EQ(FL_RadContinueRequest(k.h, 0, &sock, &wait), 0) << t;
        EXPECT_EQ(a.receive(), request) << t;
        EXPECT_EQ(wait.sec, 3u) << t;
        EXPECT_EQ(wait.usec, 0u) << t;
        EXPECT_EQ(k.h->triesMade, t);
    }
    EXPECT_EQ(FL_RadContinueRequest(k.h, 0, &sock, &wait), -1);
    pollfd p{a.fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "no eleventh";
}

TEST(RadiusRetransmission, TwoServersTakeTheirTriesInTurnWithTheirOwnSecrets) {
    Server a, b;
    Handle k;
    ASSERT_EQ(FL_RadHandleAddServer(k.h, "127.0.0.1", a.port, "alpha", 3, 10), 0);
    ASSERT_EQ(FL_RadHandleAddServer(k.h, "127.0.0.1", b.port, "beta", 3, 10), 0);
    FL_RadCreateRequest(k.h, RAD_ACCESS_REQUEST);
    int sock = -1;
    RadWait wait{};
    ASSERT_EQ(FL_RadStartRequest(k.h, &sock, &wait), 0);
    for (int i = 1; i < 20; ++i) ASSERT_EQ(FL_RadContinueRequest(k.h, 0, &sock, &wait), 0) << i;
    EXPECT_EQ(FL_RadContinueRequest(k.h, 0, &sock, &wait), -1) << "all tries used";
    for (Server* s : {&a, &b}) {
        const std::string secret = s == &a ? "alpha" : "beta";
        for (int i = 0; i < 10; ++i) {
            const Bytes got = s->receive();
            ASSERT_FALSE(got.empty()) << secret << " " << i;
            const size_t at = ma_offset(got);
            EXPECT_EQ(Bytes(got.begin() + long(at), got.end()), expected_ma(got, at, secret)) << secret;
        }
        pollfd p{s->fd, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 0), 0) << secret << ": exactly ten";
    }
}

// ---------------------------------------------------------------- client

// The RADIUS client under the 802.1X authenticator, with a server on the
// loopback that answers as the case says: what the port does and what the
// supplicant is told. The authenticator's timers stand still (nothing
// ticks them); the client's waits run on the board's clock.
class RadiusClient : public ::testing::Test {
protected:
    static constexpr int kPorts = 26;
    void SetUp() override {
        plat_clock_set_scale(2);
        board_info.uport_count = kPorts;
        ASSERT_EQ(FE_TimerApiInit(), 0);
        ASSERT_EQ(FL_Dot1X_Initialize(kPorts), 0);
        ASSERT_EQ(FE_Dot1X_AddRadiusServer(0x7F000001, server.port, "alpha", 3, 10), 0);
        ASSERT_EQ(FE_Dot1X_SetSystemAuthControl(1), 0);
    }
    void TearDown() override {
        FL_Dot1X_Term();
        FE_TimerApiTerm();
        plat_clock_set_scale(1);
    }
    // Port p under 802.1X in auto mode, its link up, and its supplicant's
    // Response/Identity to the Request/Identity: its EAP identifier.
    uint8_t identify(int p) {
        FL_Dot1X_BitSet(enabled, p, 1);
        EXPECT_EQ(FE_Dot1X_EnablePorts(enabled), 0);
        EXPECT_EQ(FE_Dot1X_SetPortControl(p, DOT1X_AUTO), 0);
        FL_Dot1X_PortLinkChange(p, 1, 1);
        uint8_t id = 0;
        {
            Dot1XPort* port = FL_Dot1X_Port(p);
            FE_PDEP_GUARD(port->AuthLock);
            id = uint8_t(FL_Dot1X_Session(port)->currentId);
        }
        const uint8_t mac[6] = {0x02, 0, 0, 0, 0x01, uint8_t(p)};
        Bytes f(DOT1X_PAE_GROUP, DOT1X_PAE_GROUP + 6);
        f.insert(f.end(), mac, mac + 6);
        f.insert(f.end(), {0x88, 0x8E, 0x02, EAPOL_EAP, 0, 10, EAP_RESPONSE, id, 0, 10, EAP_IDENTITY});
        f.insert(f.end(), {'a', 'l', 'i', 'c', 'e'});
        FL_Dot1X_RxFrame(p, f.data(), f.size());
        EXPECT_EQ(pae(p), PAE_AUTHENTICATING);
        return id;
    }
    static uint32_t pae(int p) {
        uint32_t v = 0;
        FE_Dot1X_GetPortPaeParam(p, 0, &v);
        return v;
    }
    // Waits until port p has an outcome: authenticated or held.
    static bool decided(int p) {
        return testsupport::eventually([p] { return pae(p) == PAE_AUTHENTICATED || pae(p) == PAE_HELD; }, 20000);
    }
    static bool authorised(int p) {
        uint32_t a = 9;
        EXPECT_EQ(FE_Dot1X_GetPortAuthorized(p, &a), 0);
        return a == 1;
    }
    // Code and identifier of the last EAP packet sent to port p's supplicant.
    static std::pair<int, int> told(int p) {
        Dot1XPort* port = FL_Dot1X_Port(p);
        FE_PDEP_GUARD(port->AuthLock);
        const Dot1XSession* s = FL_Dot1X_Session(port);
        return {s->txFrame[18], s->txFrame[19]};
    }
    // The next Access-Request (a repeat of one already seen is skipped)
    // and its NAS-Port.
    Bytes next_request(sockaddr_in* from, int* nas_port = nullptr) {
        for (;;) {
            Bytes r = server.receive(from);
            if (r.empty()) return r;
            if (std::find(seen.begin(), seen.end(), r) != seen.end()) continue;
            seen.push_back(r);
            for (size_t at = 20; nas_port && at + 6 <= r.size() && r[at + 1] >= 2; at += r[at + 1])
                if (r[at] == RAD_NAS_PORT) *nas_port = r[at + 5];
            return r;
        }
    }
    Server server;
    std::vector<Bytes> seen;
    uint8_t enabled[DOT1X_BITMAP_BYTES] = {};
};

// EAP-Message attributes carrying `eap` cut at the given sizes (the rest in
// the last piece).
Bytes eap_attrs(const Bytes& eap, std::vector<size_t> cuts = {}) {
    Bytes out;
    size_t at = 0;
    cuts.push_back(eap.size());
    for (size_t cut : cuts) {
        const size_t n = std::min(cut, eap.size() - at);
        out.push_back(RAD_EAP_MESSAGE);
        out.push_back(uint8_t(n + 2));
        out.insert(out.end(), eap.begin() + long(at), eap.begin() + long(at + n));
        at += n;
    }
    return out;
}

// The packet type alone decides; the supplicant hears the same decision
// with the server's EAP identifier (its own response's when the server
// sent none), the EAP packet joined from all its pieces.
TEST_F(RadiusClient, AcceptOpensAndRejectClosesWhateverEapPacketRidesInside) {
    struct Case {
        const char* what;
        uint8_t code;
        uint8_t eap;               // EAP code inside, 0: no EAP-Message
        std::vector<size_t> cuts;  // sizes of the pieces but the last
        bool open;
    };
    const Case cases[] = {
        {"Accept with Success", RAD_ACCESS_ACCEPT, EAP_SUCCESS, {}, true},
        {"Accept with Failure", RAD_ACCESS_ACCEPT, EAP_FAILURE, {}, true},
        {"Reject with Success", RAD_ACCESS_REJECT, EAP_SUCCESS, {}, false},
        {"Reject with Failure", RAD_ACCESS_REJECT, EAP_FAILURE, {}, false},
        {"Accept without EAP", RAD_ACCESS_ACCEPT, 0, {}, true},
        {"Reject without EAP", RAD_ACCESS_REJECT, 0, {}, false},
        {"Accept with Success in three pieces", RAD_ACCESS_ACCEPT, EAP_SUCCESS, {1, 1}, true},
        {"Reject with Success in two pieces", RAD_ACCESS_REJECT, EAP_SUCCESS, {1}, false},
    };
    // A port of its own for each case.
    int p = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t id = identify(p);
        sockaddr_in from{};
        const Bytes request = next_request(&from);
        ASSERT_FALSE(request.empty());
        const Bytes attrs = c.eap ? eap_attrs({c.eap, id, 0, 4}, c.cuts) : Bytes{};
        server.reply(answer(c.code, request, attrs, "alpha"), from);
        ASSERT_TRUE(decided(p));
        EXPECT_EQ(pae(p), c.open ? PAE_AUTHENTICATED : PAE_HELD);
        EXPECT_EQ(authorised(p), c.open);
        EXPECT_EQ(told(p), std::make_pair(int(c.open ? EAP_SUCCESS : EAP_FAILURE), int(id)));
        ++p;
    }
}

// An answer with another Identifier is no answer, however authentic: an
// Accept for the next identifier, then the Reject for this one, ends
// rejected.
TEST_F(RadiusClient, AnAnswerWithAnotherIdentifierIsDropped) {
    const uint8_t id = identify(0);
    sockaddr_in from{};
    const Bytes request = next_request(&from);
    ASSERT_FALSE(request.empty());
    const Bytes success = eap_attrs({EAP_SUCCESS, id, 0, 4});
    server.reply(answer(RAD_ACCESS_ACCEPT, request, success, "alpha", true, false, uint8_t(request[1] + 1)), from);
    server.reply(answer(RAD_ACCESS_REJECT, request, eap_attrs({EAP_FAILURE, id, 0, 4}), "alpha"), from);
    ASSERT_TRUE(decided(0));
    EXPECT_EQ(pae(0), PAE_HELD);
    EXPECT_FALSE(authorised(0));
    EXPECT_EQ(told(0).first, EAP_FAILURE);
}

// Two ports authenticate at once: the server answers the second port's
// request first, with a Reject, then the first port's with an Accept;
// each answer reaches its own port.
TEST_F(RadiusClient, TwoPortsAtOnceGetTheirOwnAnswers) {
    const uint8_t id0 = identify(0), id1 = identify(1);
    Bytes requests[2];
    sockaddr_in from[2] = {};
    // Both requests go out at once, each on its own socket.
    while (requests[0].empty() || requests[1].empty()) {
        sockaddr_in f{};
        int nas_port = -1;
        const Bytes r = next_request(&f, &nas_port);
        ASSERT_FALSE(r.empty()) << "both ports' requests";
        ASSERT_TRUE(nas_port == 0 || nas_port == 1);
        requests[nas_port] = r;
        from[nas_port] = f;
    }
    EXPECT_NE(from[0].sin_port, from[1].sin_port) << "a socket of its own each";
    server.reply(answer(RAD_ACCESS_REJECT, requests[1], eap_attrs({EAP_FAILURE, id1, 0, 4}), "alpha"), from[1]);
    server.reply(answer(RAD_ACCESS_ACCEPT, requests[0], eap_attrs({EAP_SUCCESS, id0, 0, 4}), "alpha"), from[0]);
    ASSERT_TRUE(decided(0));
    ASSERT_TRUE(decided(1));
    EXPECT_EQ(pae(0), PAE_AUTHENTICATED);
    EXPECT_TRUE(authorised(0));
    EXPECT_EQ(pae(1), PAE_HELD);
    EXPECT_FALSE(authorised(1));
    // Crossed, the answers would fail their authenticators: a port would
    // have neither outcome.
    EXPECT_EQ(FL_RadPendingCount(), 0);
}

// Datagrams that are no answer (another Identifier, wrong authenticators,
// no or a zeroed Message-Authenticator, another secret, an authentic answer
// from another UDP port), more than the tries: each is dropped, nothing is
// sent again (the board's clock stands still once the request is out, so
// no try's wait runs out) and the answer behind them opens the port.
TEST_F(RadiusClient, StrayDatagramsUseNoTryAndTheAnswerBehindThemCounts) {
    const uint8_t id = identify(0);
    sockaddr_in from{};
    const Bytes request = next_request(&from);
    ASSERT_FALSE(request.empty());
    plat_clock_set_scale(0);
    const Bytes success = eap_attrs({EAP_SUCCESS, id, 0, 4});
    Server other;
    for (int i = 0; i < 24; ++i) {
        if (i % 6 == 5) other.reply(answer(RAD_ACCESS_ACCEPT, request, success, "alpha"), from);
        else server.reply(stray(request, success, i), from);
    }
    server.reply(answer(RAD_ACCESS_ACCEPT, request, success, "alpha"), from);
    ASSERT_TRUE(decided(0));
    EXPECT_EQ(pae(0), PAE_AUTHENTICATED);
    EXPECT_TRUE(authorised(0));
    pollfd p{server.fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "no request sent again";
}

// A storm of copies of an Access-Challenge: the copies still queued when the
// supplicant's next response goes out are no answer to it and cost its
// request nothing; the port gets in.
TEST_F(RadiusClient, ChallengeCopiesCostTheNextRequestNothing) {
    const uint8_t id = identify(0);
    sockaddr_in from{};
    const Bytes first = next_request(&from);
    ASSERT_FALSE(first.empty());
    const uint8_t md5_id = uint8_t(id + 1);
    Bytes challenge_eap = {EAP_REQUEST, md5_id, 0, 22, 4, 16};
    challenge_eap.insert(challenge_eap.end(), 16, 0x5a);
    Bytes attrs = eap_attrs(challenge_eap);
    attrs.insert(attrs.end(), {RAD_STATE, 5, 's', 't', '8'});
    const Bytes challenge = answer(RAD_ACCESS_CHALLENGE, first, attrs, "alpha");
    for (int i = 0; i < 30; ++i) server.reply(challenge, from);
    ASSERT_TRUE(testsupport::eventually([&] { return told(0) == std::make_pair(int(EAP_REQUEST), int(md5_id)); },
                                        20000));
    // The supplicant's MD5 response.
    const uint8_t mac[6] = {0x02, 0, 0, 0, 0x01, 0};
    Bytes f(DOT1X_PAE_GROUP, DOT1X_PAE_GROUP + 6);
    f.insert(f.end(), mac, mac + 6);
    f.insert(f.end(), {0x88, 0x8E, 0x02, EAPOL_EAP, 0, 22, EAP_RESPONSE, md5_id, 0, 22, 4, 16});
    f.insert(f.end(), 16, 0x33);
    FL_Dot1X_RxFrame(0, f.data(), f.size());
    const Bytes second = next_request(&from);
    ASSERT_FALSE(second.empty());
    plat_clock_set_scale(0);  // no try's wait runs out from here
    ASSERT_NE(second[1], first[1]) << "a new Identifier";
    server.reply(answer(RAD_ACCESS_ACCEPT, second, eap_attrs({EAP_SUCCESS, md5_id, 0, 4}), "alpha"), from);
    ASSERT_TRUE(decided(0));
    EXPECT_EQ(pae(0), PAE_AUTHENTICATED);
    pollfd p{server.fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "no request sent again";
}

// Ten ports ask at once and the server answers only one of them: the
// requests all go out at once, each on its own socket, and the answered
// port gets in while the other nine still wait (the board's clock stands
// still once the first request is out: a client serving one request at a
// time would wait on that one for ever).
TEST_F(RadiusClient, PortsWaitForTheirAnswersAtOnce) {
    constexpr int kAsking = 10, kAnswered = 5;
    uint8_t ids[kAsking];
    Bytes requests[kAsking];
    sockaddr_in from[kAsking] = {};
    for (int n = 0; n < kAsking; ++n) {
        ids[n] = identify(n);
        if (n > 0) continue;
        ASSERT_FALSE((requests[0] = next_request(&from[0])).empty());
        plat_clock_set_scale(0);
    }
    for (int n = 1; n < kAsking; ++n) {
        sockaddr_in f{};
        int nas_port = -1;
        const Bytes r = next_request(&f, &nas_port);
        ASSERT_FALSE(r.empty()) << "the request of every port, " << n << " came";
        ASSERT_TRUE(nas_port >= 0 && nas_port < kAsking);
        requests[nas_port] = r;
        from[nas_port] = f;
    }
    std::set<uint16_t> sockets;
    for (const sockaddr_in& f : from) sockets.insert(f.sin_port);
    EXPECT_EQ(sockets.size(), size_t(kAsking)) << "a socket of its own each";
    server.reply(answer(RAD_ACCESS_ACCEPT, requests[kAnswered],
                        eap_attrs({EAP_SUCCESS, ids[kAnswered], 0, 4}), "alpha"),
                 from[kAnswered]);
    ASSERT_TRUE(decided(kAnswered));
    EXPECT_EQ(pae(kAnswered), PAE_AUTHENTICATED);
    for (int p = 0; p < kAsking; ++p) {
        if (p != kAnswered) EXPECT_EQ(pae(p), PAE_AUTHENTICATING) << p;
    }
    EXPECT_EQ(FL_RadPendingCount(), kAsking - 1);
}

}  // namespace
