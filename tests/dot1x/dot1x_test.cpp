// The 802.1X authenticator without a switch: its data, event ring, state
// machines on stepped timers, EAPOL receive checks, management rules and
// the settings item "8021xconf". Frames on the wire and the chip's modes
// are the system test's (dot1x_netns_test.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/board_info.h"
#include "core/log.h"
#include "platform/clock.h"
#include "protocols/dot1x/dot1x.h"
#include "protocols/dot1x/dot1x_internal.h"
#include "tests/core/log_capture.h"

namespace {

// Both addresses start with 0x02, the locally administered bit, so they belong to no maker's
// range. kSupp is the default source in eapol() and shows up as "02-00-00-00-01-01" in the status
// text; kOther differs in its last two bytes and plays a second station on the same port.
constexpr uint8_t kSupp[6] = {0x02, 0x00, 0x00, 0x00, 0x01, 0x01};
constexpr uint8_t kOther[6] = {0x02, 0x00, 0x00, 0x00, 0x09, 0x09};
// Valid port indexes are 0 to 25, so kPorts itself serves as the first index out of range. Port 25
// falls in the fourth bitmap byte, which the settings test relies on.
constexpr int kPorts = 26;

typedef std::vector<uint8_t> Bytes;

// An EAPOL frame to the PAE group address; body_len -1: the body's size.
Bytes eapol(uint8_t type, const Bytes& body, const uint8_t* src = kSupp, int tpid = -1, int body_len = -1) {
    Bytes f(DOT1X_PAE_GROUP, DOT1X_PAE_GROUP + 6);
    f.insert(f.end(), src, src + 6);
    // The tag goes between the source address and the EtherType. Its last two bytes name VLAN 1
    // with priority 0, and a negative tpid leaves the frame untagged.
    if (tpid >= 0) f.insert(f.end(), {uint8_t(tpid >> 8), uint8_t(tpid), 0x00, 0x01});
    // EtherType 0x888E marks EAPOL. The 2 after it is the protocol version that
    // DOT1X_ST_LAST_VERSION must report later.
    f.insert(f.end(), {0x88, 0x8E, 0x02, type});
    // body_len changes only the length field, while the body is still appended whole. With
    // body_len 40 and a 5-byte body, the frame claims more than it carries.
    const int len = body_len < 0 ? int(body.size()) : body_len;
    f.insert(f.end(), {uint8_t(len >> 8), uint8_t(len)});
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// An EAP Response of a type with its data.
Bytes response(uint8_t id, uint8_t type, const Bytes& data = {}) {
    // The five fixed bytes are code, identifier, two length bytes and type. The EAP length counts
    // them all, so "alice" gives 10.
    const size_t len = 5 + data.size();
    Bytes e = {EAP_RESPONSE, id, uint8_t(len >> 8), uint8_t(len), type};
    e.insert(e.end(), data.begin(), data.end());
    return e;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class Dot1X : public ::testing::Test {
protected:
    void SetUp() override {
        // With scale 0 the board's clock stands still, so time read from it changes only by
        // plat_clock_advance and the checks can ask for exact values.
        plat_clock_set_scale(0);
        board_info.uport_count = kPorts;
        // The capture starts before the component does and is released after it in TearDown, so
        // messages from start and end land in it as well.
        log_ = std::make_unique<logtest::Capture>();
        // The timer service comes up before the authenticator and goes down after it. If either
        // ASSERT fails, gtest skips the test body but still runs TearDown.
        ASSERT_EQ(FE_TimerApiInit(), 0);
        ASSERT_EQ(FL_Dot1X_Initialize(kPorts), 0);
    }
    void TearDown() override {
        FL_Dot1X_Term();
        FE_TimerApiTerm();
        log_.reset();
    }
    bool was_logged(const std::string& t) const {
        // The whole text of a record has to match; a message that merely contains t does not
        // count.
        for (const logtest::Record& r : log_->records)
            if (r.text == t) return true;
        return false;
    }
    // Elapsed seconds, as "timer_thread" reports them.
    static void run_s(uint32_t s) {
        // Time is fed in as single ticks of 1000 ms, so run_s(30) is thirty ticks and a timer that
        // expires on the way is handled at its own second.
        for (uint32_t i = 0; i < s; ++i) FL_TimerTick(1000);
    }
    static uint32_t pae(int p, int id) {
        // EXPECT does not stop the helper. If the getter fails and writes nothing, the caller
        // receives 0xDEAD, which matches no value expected in these tests, so its own check fails
        // too.
        uint32_t v = 0xDEAD;
        EXPECT_EQ(FE_Dot1X_GetPortPaeParam(p, id, &v), 0);
        return v;
    }
    static uint32_t stat(int p, int id) {
        uint32_t v = 0xDEAD;
        EXPECT_EQ(FE_Dot1X_GetPortStatsParam(p, id, &v), 0);
        return v;
    }
    static uint32_t diag(int p, int id) {
        uint32_t v = 0xDEAD;
        EXPECT_EQ(FE_Dot1X_GetPortDiagParam(p, id, &v), 0);
        return v;
    }
    static uint32_t current_id(int p) {
        // The session is read under the port's AuthLock, held until the value has been copied out.
        // The port must have a session, since the pointer is used without a check.
        Dot1XPort* port = FL_Dot1X_Port(p);
        FE_PDEP_GUARD(port->AuthLock);
        return FL_Dot1X_Session(port)->currentId;
    }
    // 802.1X on, port p under it in auto mode, its link up.
    static void auto_port_up(int p) {
        // The order matters: FE_Dot1X_SetPortControl answers -1 for a port that is not yet under
        // 802.1X, so the port is enabled first. The link comes up last, so the first
        // Request/Identity is already due under automatic mode. A failing ASSERT leaves only this
        // helper, and the test body goes on.
        ASSERT_EQ(FE_Dot1X_SetSystemAuthControl(1), 0);
        uint8_t set[DOT1X_BITMAP_BYTES] = {};
        FL_Dot1X_BitSet(set, p, 1);
        ASSERT_EQ(FE_Dot1X_EnablePorts(set), 0);
        ASSERT_EQ(FE_Dot1X_SetPortControl(p, DOT1X_AUTO), 0);
        FL_Dot1X_PortLinkChange(p, 1, 1);
    }
    // The result is the event the frame caused, 0 for a frame that caused none, or -1 for a frame
    // that was not taken.
    static int rx(int p, const Bytes& f) { return FL_Dot1X_RxFrame(p, f.data(), f.size()); }
    std::unique_ptr<logtest::Capture> log_;
};

TEST_F(Dot1X, FactoryStateLeavesEveryPortOpenWithoutASession) {
    // The start value 9 is neither on nor off, so reading 0 proves that the getter wrote it. The
    // "x" and the 9 further down do the same for the status call.
    uint8_t on = 9;
    ASSERT_EQ(FE_Dot1X_GetParam(0, 3, &on), 0);
    EXPECT_EQ(on, 0);
    for (int p = 0; p < kPorts; ++p) {
        EXPECT_EQ(FL_Dot1X_PortControlGet(p), DOT1X_FORCE_AUTH) << p;
        uint32_t present = 0, no_session = 0;
        EXPECT_EQ(FE_Dot1X_GetPortParam(p, 0, &present), 0);
        EXPECT_EQ(FE_Dot1X_GetPortParam(p, 1, &no_session), 0);
        EXPECT_EQ(present, 1u);
        EXPECT_EQ(no_session, 1u);
        uint32_t v = 0;
        EXPECT_EQ(FE_Dot1X_GetPortPaeParam(p, 0, &v), -1) << "no session";
    }
    // Six octets in hex with five dashes take 17 characters, and the eighteenth byte holds the
    // terminating zero.
    char t[18] = "x";
    uint8_t status = 9;
    FE_Dot1X_GetPortAuthStatus(0, t, &status);
    EXPECT_EQ(status, DOT1X_STATUS_OPEN);
    EXPECT_STREQ(t, "");
}

TEST_F(Dot1X, SixtyFourPortsStartAndSixtyFiveCreateNothing) {
    // SetUp has already started the component with 26 ports, so it is ended before another count
    // is tried. The lock count is taken after that; finding it unchanged shows that the refused
    // start with 65 ports left no lock behind.
    FL_Dot1X_Term();
    const int locks = FE_PdepLockCount();
    EXPECT_EQ(FL_Dot1X_Initialize(65), -1);
    EXPECT_EQ(FE_PdepLockCount(), locks);
    // This start is the one that TearDown ends. Port 63 is the last valid index of 64.
    EXPECT_EQ(FL_Dot1X_Initialize(64), 0);
    EXPECT_NE(FL_Dot1X_Port(63), nullptr);
}

TEST_F(Dot1X, TheRingHoldsOneHundredThirtyOneEvents) {
    // Posting EN_DOT1X_EV_NONE reports success but takes no slot: DOT1X_EVENT_RING - 1 events
    // still fit afterwards, and only the next one is refused.
    EXPECT_EQ(FL_Dot1X_PostEvent(EN_DOT1X_EV_NONE, 0), DOT1X_POSTED);
    for (int i = 0; i < DOT1X_EVENT_RING - 1; ++i) ASSERT_EQ(FL_Dot1X_PostEvent(EN_DOT1X_EV_PORT_CTRL, 1), DOT1X_POSTED);
    EXPECT_EQ(FL_Dot1X_PostEvent(EN_DOT1X_EV_PORT_CTRL, 1), DOT1X_RING_FULL);
    EXPECT_TRUE(was_logged("Event Queue is full"));
    FL_Dot1X_RunEvents();  // events of a port without a session do nothing
    EXPECT_EQ(FL_Dot1X_PostEvent(EN_DOT1X_EV_PORT_CTRL, 1), DOT1X_POSTED);
    FL_Dot1X_RunEvents();
}

TEST_F(Dot1X, SessionsAreMadeAndDeletedOnce) {
    // DOT1X_SESSION_NONE means nothing had to be done, both for deleting a missing session and for
    // creating an existing one. An index out of range has its own result.
    EXPECT_EQ(FL_Dot1X_DeleteSession(2), DOT1X_SESSION_NONE);
    EXPECT_EQ(FL_Dot1X_CreateSession(2), DOT1X_SESSION_DONE);
    EXPECT_EQ(FL_Dot1X_CreateSession(2), DOT1X_SESSION_NONE);
    EXPECT_EQ(FL_Dot1X_CreateSession(kPorts), DOT1X_SESSION_BAD_PORT);
    EXPECT_EQ(pae(2, 4), DOT1X_FORCE_AUTH);
    EXPECT_EQ(FL_Dot1X_DeleteSession(2), DOT1X_SESSION_DONE);
    uint32_t authorised = 0;
    EXPECT_EQ(FE_Dot1X_GetPortAuthorized(2, &authorised), -1) << "no longer under 802.1X";
    // Without a session the management getter fails, but the port itself stays authorised, so
    // taking a port out of 802.1X leaves it open.
    EXPECT_EQ(FL_Dot1X_Port(2)->authorised, 1);
    EXPECT_EQ(FL_Dot1X_DeleteSession(2), DOT1X_SESSION_NONE);
}

// Request/Identity every txPeriod with the same identifier; right after the
// fourth an EAP Failure and a new series with the next identifier.
TEST_F(Dot1X, AnUnansweredPortRepeatsRequestIdentityThenStartsAgain) {
    auto_port_up(0);
    EXPECT_EQ(pae(0, 0), PAE_CONNECTING);
    EXPECT_EQ(stat(0, DOT1X_ST_REQ_ID_TX), 1u);
    EXPECT_EQ(stat(0, DOT1X_ST_FRAMES_TX), 2u) << "EAP Failure, then Request/Identity";
    EXPECT_EQ(current_id(0), 1u);
    // 29 seconds and then one more pin the period to exactly 30. Requests go out at 0, 30, 60 and
    // 90 seconds, and at 90 the next series starts at once, so the count goes 1, 2, 3, 5.
    run_s(29);
    EXPECT_EQ(stat(0, DOT1X_ST_REQ_ID_TX), 1u);
    run_s(1);
    EXPECT_EQ(stat(0, DOT1X_ST_REQ_ID_TX), 2u);
    run_s(30);
    EXPECT_EQ(stat(0, DOT1X_ST_REQ_ID_TX), 3u);
    EXPECT_EQ(current_id(0), 1u);
    run_s(30);
    EXPECT_EQ(stat(0, DOT1X_ST_REQ_ID_TX), 5u) << "the fourth, then the first of the next series";
    // Five Request/Identity frames and two EAP Failures, one before each series, make seven.
    EXPECT_EQ(stat(0, DOT1X_ST_FRAMES_TX), 7u) << "a second EAP Failure between them";
    EXPECT_EQ(current_id(0), 2u);
    // The change of series is counted as a logoff while connecting although no station sent a
    // Logoff. CONNECTING is entered once for each Request/Identity, hence five entries.
    EXPECT_EQ(diag(0, DIAG_LOGOFFS_WHILE_CONNECTING), 1u);
    EXPECT_EQ(diag(0, DIAG_ENTERS_CONNECTING), 5u);
}

TEST_F(Dot1X, OnlyAResponseIdentityWithTheCurrentIdentifierMovesThePae) {
    auto_port_up(0);
    // The current identifier is 1. The response with 7 is still counted and still yields its
    // event, because the identifier is compared only when the state machine handles the event; the
    // PAE therefore stays in CONNECTING.
    EXPECT_EQ(rx(0, eapol(EAPOL_EAP, response(7, EAP_IDENTITY, text("alice")))), int(EN_DOT1X_EV_RESP_ID));
    EXPECT_EQ(stat(0, DOT1X_ST_RESP_ID_RX), 1u);
    EXPECT_EQ(pae(0, 0), PAE_CONNECTING);
    rx(0, eapol(EAPOL_EAP, response(1, EAP_IDENTITY, text("alice"))));
    EXPECT_EQ(pae(0, 0), PAE_AUTHENTICATING);
    EXPECT_EQ(pae(0, 1), BE_RESPONSE) << "the response went to the RADIUS client";
    char name[DOT1X_USER_NAME] = {};
    ASSERT_EQ(FE_Dot1X_GetSessionStat(0, SESS_USER_NAME, name), 0);
    EXPECT_STREQ(name, "alice");
    char t[18];
    uint8_t status = 0;
    FE_Dot1X_GetPortAuthStatus(0, t, &status);
    EXPECT_EQ(status, DOT1X_STATUS_AUTHENTICATING);
    EXPECT_STREQ(t, "02-00-00-00-01-01");
}

// No server answers: the backend timer's TIMEOUT sends an EAP Failure,
// the trap goes out and the PAE starts again on its own.
TEST_F(Dot1X, AServerTimeoutBringsThePaeBackWithoutTheSupplicant) {
    auto_port_up(0);
    rx(0, eapol(EAPOL_EAP, response(1, EAP_IDENTITY, text("bob"))));
    ASSERT_EQ(pae(0, 0), PAE_AUTHENTICATING);
    // Both counts are taken before the wait and compared as differences, because link-up has
    // already sent frames and the trap count need not start at 0.
    const uint32_t traps = dot1x_trap_count();
    const uint32_t sent = stat(0, DOT1X_ST_FRAMES_TX);
    run_s(30);
    EXPECT_EQ(dot1x_trap_count(), traps + 1);
    EXPECT_EQ(dot1x_trap_last(), 4);
    EXPECT_EQ(pae(0, 0), PAE_CONNECTING);
    EXPECT_EQ(pae(0, 1), BE_IDLE);
    EXPECT_EQ(diag(0, DIAG_TIMEOUTS_WHILE_AUTHENTICATING), 1u);
    EXPECT_EQ(stat(0, DOT1X_ST_FRAMES_TX), sent + 2) << "EAP Failure, then Request/Identity";
}

// Server answers through the RADIUS client's callbacks.
TEST_F(Dot1X, AcceptAuthorisesAndRejectHoldsThePort) {
    auto_port_up(0);
    rx(0, eapol(EAPOL_EAP, response(1, EAP_IDENTITY, text("carol"))));
    // The length 22 covers four header bytes, the type, the size byte 16 and the 16 challenge
    // bytes.
    const Bytes challenge = {EAP_REQUEST, 9, 0, 22, EAP_MD5, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    FL_Dot1X_RadiusEapCallback(0, challenge.data(), uint32_t(challenge.size()));
    EXPECT_EQ(pae(0, 1), BE_REQUEST);
    EXPECT_EQ(current_id(0), 9u) << "the server's identifier";
    EXPECT_EQ(stat(0, DOT1X_ST_REQ_TX), 1u);
    // 17 bytes are as long as a size byte with a 16-byte digest. The content need not be a correct
    // digest, since the server's verdict is fed in by hand below.
    EXPECT_EQ(rx(0, eapol(EAPOL_EAP, response(9, EAP_MD5, Bytes(17, 0x11)))), int(EN_DOT1X_EV_RESP_MD5));
    EXPECT_EQ(pae(0, 1), BE_RESPONSE);
    FL_Dot1X_RadiusResultCallback(0, 0);
    // EAP Success and Failure have no type or data, so the length is just the 4-byte header.
    const Bytes success = {EAP_SUCCESS, 9, 0, 4};
    FL_Dot1X_RadiusEapCallback(0, success.data(), 4);
    EXPECT_EQ(pae(0, 0), PAE_AUTHENTICATED);
    EXPECT_EQ(pae(0, 5), 1u);
    uint32_t method = 0, sid = 0;
    EXPECT_EQ(FE_Dot1X_GetSessionStat(0, SESS_AUTH_METHOD, &method), 0);
    EXPECT_EQ(FE_Dot1X_GetSessionStat(0, SESS_ID, &sid), 0);
    EXPECT_EQ(method, 1u);
    EXPECT_EQ(sid, 1u);

    // A Logoff from another station is ignored; the supplicant's is not.
    rx(0, eapol(EAPOL_LOGOFF, {}, kOther));
    EXPECT_EQ(pae(0, 0), PAE_AUTHENTICATED);
    rx(0, eapol(EAPOL_LOGOFF, {}));
    EXPECT_EQ(pae(0, 0), PAE_CONNECTING) << "DISCONNECTED, then CONNECTING";
    EXPECT_EQ(diag(0, DIAG_LOGOFF_WHILE_AUTHENTICATED), 1u);

    // Reject: FAIL, trap, HELD for quietPeriod.
    rx(0, eapol(EAPOL_EAP, response(uint8_t(current_id(0)), EAP_IDENTITY, text("carol"))));
    const uint32_t traps = dot1x_trap_count();
    const Bytes failure = {EAP_FAILURE, 10, 0, 4};
    FL_Dot1X_RadiusEapCallback(0, failure.data(), 4);
    EXPECT_EQ(pae(0, 0), PAE_HELD);
    EXPECT_EQ(dot1x_trap_count(), traps + 1);
    EXPECT_EQ(diag(0, DIAG_BACKEND_FAILS), 1u);
    // The hold lasts 60 seconds: after 59 no request has gone out, and the sixtieth second brings
    // exactly one.
    const uint32_t req_ids = stat(0, DOT1X_ST_REQ_ID_TX);
    run_s(59);
    EXPECT_EQ(stat(0, DOT1X_ST_REQ_ID_TX), req_ids) << "silent while held";
    run_s(1);
    EXPECT_EQ(pae(0, 0), PAE_CONNECTING);
    EXPECT_EQ(stat(0, DOT1X_ST_REQ_ID_TX), req_ids + 1);
}

// The link of an authorised auto port goes down: closed at once, and
// asked again when it comes back.
TEST_F(Dot1X, LinkDownClosesAnAuthorisedPortAtOnce) {
    auto_port_up(0);
    rx(0, eapol(EAPOL_EAP, response(1, EAP_IDENTITY, text("dave"))));
    // The Success uses identifier 1, that of the identity exchange, because no challenge came
    // between.
    const Bytes success = {EAP_SUCCESS, 1, 0, 4};
    FL_Dot1X_RadiusEapCallback(0, success.data(), 4);
    ASSERT_EQ(pae(0, 0), PAE_AUTHENTICATED);
    EXPECT_EQ(FL_Dot1X_Port(0)->authorised, 1);
    auto session = [](int id) {
        uint32_t v = 0xDEAD;
        EXPECT_EQ(FE_Dot1X_GetSessionStat(0, id, &v), 0);
        return v;
    };
    EXPECT_EQ(session(SESS_TERMINATE_CAUSE), TERM_NOT_TERMINATED);
    const uint32_t t0 = session(SESS_TIME);
    // The argument is in hundredths of a second: 300 adds 3 to the session's time. The 500 after
    // the link loss would add 5, but the time stays at t0 + 3.
    plat_clock_advance(300);
    EXPECT_EQ(session(SESS_TIME), t0 + 3) << "the session's time runs while it is authorised";
    // The last argument is the link state, 0 for down. The port remains in automatic mode, so the
    // later link-up needs no new management call to start asking again.
    FL_Dot1X_PortLinkChange(0, 1, 0);
    EXPECT_EQ(FL_Dot1X_Port(0)->authorised, 0) << "closed while the link is down";
    EXPECT_EQ(pae(0, 0), PAE_INITIALIZE);
    EXPECT_EQ(session(SESS_TERMINATE_CAUSE), TERM_PORT_FAILURE);
    plat_clock_advance(500);
    EXPECT_EQ(session(SESS_TIME), t0 + 3) << "the session ended with its link";
    const uint32_t req_ids = stat(0, DOT1X_ST_REQ_ID_TX);
    FL_Dot1X_PortLinkChange(0, 1, 1);
    EXPECT_EQ(pae(0, 0), PAE_CONNECTING);
    EXPECT_EQ(stat(0, DOT1X_ST_REQ_ID_TX), req_ids + 1);
}

// A PEAP response to an older request does not drive the backend.
TEST_F(Dot1X, TunnelledResponsesNeedTheCurrentIdentifierToo) {
    auto_port_up(0);
    rx(0, eapol(EAPOL_EAP, response(1, EAP_IDENTITY, text("erin"))));
    // The six bytes are the EAP header, the type and a flags byte in which 0x20 is PEAP's Start
    // bit. The server's identifier 5 thereby becomes the current one.
    const Bytes start = {EAP_REQUEST, 5, 0, 6, EAP_PEAP, 0x20};
    FL_Dot1X_RadiusEapCallback(0, start.data(), uint32_t(start.size()));
    ASSERT_EQ(pae(0, 1), BE_REQUEST);
    rx(0, eapol(EAPOL_EAP, response(4, EAP_PEAP, {0})));
    EXPECT_EQ(pae(0, 1), BE_REQUEST) << "identifier 4 answers nothing current";
    rx(0, eapol(EAPOL_EAP, response(5, EAP_PEAP, {0})));
    EXPECT_EQ(pae(0, 1), BE_RESPONSE);
}

// Received frames: what is taken, what is counted, what makes an event.
TEST_F(Dot1X, ReceivedFramesAreCheckedBeforeTheyCount) {
    auto_port_up(0);
    struct Case {
        const char* what;
        Bytes frame;
        int event;  // -1: not taken
        int counter;  // the statistic that grows besides frames received, -1 none
    };
    // 60 characters are more than the session keeps, so the last row exercises the cut checked
    // after the loop.
    Bytes long_name = text(std::string(60, 'n'));
    // The length rows each break one limit: an EAP length of 9 in a 5-byte body, an EAP length of
    // 3 below the 4-byte header, and an EAPOL length of 40 with 5 bytes present. Such frames count
    // as received and as length errors, but cause no event.
    const std::vector<Case> cases = {
        {"Start", eapol(EAPOL_START, {}), EN_DOT1X_EV_START, DOT1X_ST_START_RX},
        {"tagged Start", eapol(EAPOL_START, {}, kSupp, 0x8100), EN_DOT1X_EV_START, DOT1X_ST_START_RX},
        {"other tag protocol", eapol(EAPOL_START, {}, kSupp, 0x88A8), -1, -1},
        {"type 5", eapol(5, {}), 0, DOT1X_ST_INVALID_RX},
        {"EAP with body 0", eapol(EAPOL_EAP, {}), 0, DOT1X_ST_LEN_ERR_RX},
        {"Key with body 0", eapol(EAPOL_KEY, {}), 0, DOT1X_ST_LEN_ERR_RX},
        {"EAP length over the body", eapol(EAPOL_EAP, {EAP_RESPONSE, 1, 0, 9, 1}), 0, DOT1X_ST_LEN_ERR_RX},
        {"EAP length under 4", eapol(EAPOL_EAP, {EAP_RESPONSE, 1, 0, 3, 1}), 0, DOT1X_ST_LEN_ERR_RX},
        {"body over the frame", eapol(EAPOL_EAP, response(1, EAP_MD5), kSupp, -1, 40), 0, DOT1X_ST_LEN_ERR_RX},
        {"Response of type 2", eapol(EAPOL_EAP, response(1, 2)), 0, -1},
        {"Nak for MD5", eapol(EAPOL_EAP, response(1, EAP_NAK, {EAP_MD5})), 0, -1},
        {"Nak for PEAP", eapol(EAPOL_EAP, response(1, EAP_NAK, {EAP_PEAP})), EN_DOT1X_EV_RESP_PEAP, -1},
        {"Request from a station", eapol(EAPOL_EAP, {EAP_REQUEST, 1, 0, 5, 1}), 0, -1},
        {"long user name", eapol(EAPOL_EAP, response(3, EAP_IDENTITY, long_name)), EN_DOT1X_EV_RESP_ID,
         DOT1X_ST_RESP_ID_RX},
    };
    for (const Case& c : cases) {
        // The counters run on from row to row, so each row takes its own starting values. Only a
        // frame answered with -1 leaves the received count alone.
        const uint32_t rx_before = stat(0, DOT1X_ST_FRAMES_RX);
        const uint32_t c_before = c.counter >= 0 ? stat(0, c.counter) : 0;
        EXPECT_EQ(rx(0, c.frame), c.event) << c.what;
        EXPECT_EQ(stat(0, DOT1X_ST_FRAMES_RX), rx_before + (c.event < 0 ? 0 : 1)) << c.what;
        if (c.counter >= 0) {
            EXPECT_EQ(stat(0, c.counter), c_before + 1) << c.what;
        }
    }
    // This statistic is a 6-byte address, so it must not be read through stat(), whose variable
    // has room for only four bytes.
    uint8_t src[6] = {};
    ASSERT_EQ(FE_Dot1X_GetPortStatsParam(0, DOT1X_ST_LAST_SOURCE, src), 0);
    EXPECT_EQ(0, std::memcmp(src, kSupp, 6));
    EXPECT_EQ(stat(0, DOT1X_ST_LAST_VERSION), 2u);
    char name[DOT1X_USER_NAME] = {};
    ASSERT_EQ(FE_Dot1X_GetSessionStat(0, SESS_USER_NAME, name), 0);
    EXPECT_EQ(std::string(name), std::string(49, 'n')) << "cut at 49 characters";
    // Frames while 802.1X is off are not counted.
    ASSERT_EQ(FE_Dot1X_SetSystemAuthControl(0), 0);
    // The statistics stay readable while 802.1X is off. Here a result of 0 comes without a count,
    // unlike the rows above, where 0 meant received but without an event.
    const uint32_t rx_before = stat(0, DOT1X_ST_FRAMES_RX);
    EXPECT_EQ(rx(0, eapol(EAPOL_START, {})), 0);
    EXPECT_EQ(stat(0, DOT1X_ST_FRAMES_RX), rx_before);
}

TEST_F(Dot1X, ManagementRefusesValuesItCannotStore) {
    auto_port_up(3);
    // 4 is no control mode. Port 4 below is refused for another reason: it was never put under
    // 802.1X, though the mode itself is valid.
    EXPECT_EQ(FE_Dot1X_SetPortControl(3, 4), -1);
    EXPECT_EQ(FE_Dot1X_SetPortControl(3, DOT1X_AUTO), 0);
    EXPECT_EQ(FE_Dot1X_SetPortControl(4, DOT1X_AUTO), -1) << "not under 802.1X";
    EXPECT_EQ(FE_Dot1X_SetPortReAuthEnabled(3, 2), -1);
    EXPECT_EQ(FE_Dot1X_SetPortAdminCtrlDir(3, 2), -1);
    EXPECT_EQ(FE_Dot1X_SetPortAdminCtrlDir(3, 1), 0);
    EXPECT_EQ(pae(3, 3), 1u) << "operational directions follow the admin value";
    EXPECT_EQ(FL_Dot1X_PortControlGet(2), DOT1X_FORCE_AUTH) << "neighbours unchanged";
    EXPECT_EQ(FL_Dot1X_PortControlGet(4), DOT1X_FORCE_AUTH);
    uint32_t v = 0;
    EXPECT_EQ(FE_Dot1X_GetPortPaeParam(3, 14, &v), -1);
    // Parameter 5 can be read, as the accept test does, but not written. Parameter 7 takes a new
    // value and gives it back.
    EXPECT_EQ(FE_Dot1X_SetPortPaeParam(3, 5, 1), -1);
    EXPECT_EQ(FE_Dot1X_SetPortPaeParam(3, 7, 5), 0);
    EXPECT_EQ(pae(3, 7), 5u);
    char t[18] = "x";
    uint8_t status = 9;
    // kPorts is out of range. The call has no result to check, so it reports through its outputs:
    // status 0 and an empty text in place of the 9 and "x".
    FE_Dot1X_GetPortAuthStatus(kPorts, t, &status);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(t, "");
    uint32_t cause = 0;
    // Switching 802.1X off keeps the session, so its values can still be read and no termination
    // is recorded, while the PAE moves to the forced open state.
    EXPECT_EQ(FE_Dot1X_SetSystemAuthControl(0), 0);
    EXPECT_EQ(FE_Dot1X_GetSessionStat(3, SESS_TERMINATE_CAUSE, &cause), 0);
    EXPECT_EQ(cause, TERM_NOT_TERMINATED);
    EXPECT_EQ(pae(3, 0), PAE_FORCE_AUTH) << "off opens the port";
}

TEST_F(Dot1X, AddressTextsParseOnlyAsFourOctets) {
    struct Case {
        const char* text;
        int ok;
        uint32_t value;
    };
    const Case cases[] = {{"1.2.3.4", 1, 0x01020304}, {"192.168.1.10", 1, 0xC0A8010A}, {"010.0.0.1", 1, 0x0A000001},
                          {"192.168.1.256", 0, 0},    {"1..2.3", 0, 0},           {"1.2.3.4.5", 0, 0},
                          {"1.2.3", 0, 0},            {"1.2.3.x", 0, 0},          {"", 0, 0}};
    for (const Case& c : cases) {
        uint32_t v = 1;
        EXPECT_EQ(FL_Dot1X_ParseIpAddr(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    char out[16];
    FL_Dot1X_FormatIpAddr(0xC0A8010A, out);
    EXPECT_STREQ(out, "192.168.1.10");
}

TEST_F(Dot1X, TheServerTableHoldsOneServerMatchedExactly) {
    // A secret may have up to 16 characters; the settings test shows that exactly 16 are accepted.
    EXPECT_EQ(FE_Dot1X_AddRadiusServer(0x0A000001, 0, "0123456789abcdefg", 3, 10), -1) << "17 characters";
    EXPECT_EQ(FE_Dot1X_AddRadiusServerText("1234567890.123.123.1", 0, "s"), -1) << "over 18 characters";
    EXPECT_EQ(FE_Dot1X_AddRadiusServer(0x0A000001, 0, "secret", 3, 10), 0);
    // A full table answers 1, distinct from the -1 for values that are refused.
    EXPECT_EQ(FE_Dot1X_AddRadiusServer(0x0A000002, 0, "secret", 3, 10), 1);
    EXPECT_TRUE(was_logged("Radius Server exceed Max. number"));
    EXPECT_EQ(FE_Dot1X_DeleteRadiusServerText("10.0.0.10"), 0) << "a longer text is another server";
    uint32_t addr = 0;
    uint16_t port = 1;
    char secret[132];
    EXPECT_EQ(FE_Dot1X_GetRadiusServer(0, &addr, &port, secret), 1);
    EXPECT_EQ(addr, 0x0A000001u);
    EXPECT_EQ(port, 0);
    FE_Dot1X_DeleteRadiusServer(0x0A000001);
    EXPECT_EQ(FE_Dot1X_GetRadiusServer(0, &addr, &port, secret), 0);
    FE_Dot1X_DeleteRadiusServer(0x0A000001);
    EXPECT_TRUE(was_logged("Radius Server (10.0.0.1) not found"));
    // The configured secret is the word "secret" itself, so this scan of all records catches it
    // being logged. A new message containing that lowercase word would fail here too.
    for (const logtest::Record& r : log_->records) EXPECT_EQ(r.text.find("secret"), std::string::npos) << r.text;
}

// The settings item, through a byte buffer.
Bytes item;
// The access callbacks take no context argument, so they share this buffer and position. Each test
// step must clear item before a save and set item_pos to 0 before a load.
size_t item_pos = 0;
int item_get(void* b, int n) {
    // A read past the end copies nothing and returns 0, so a short item is never delivered in
    // part.
    if (item_pos + size_t(n) > item.size()) return 0;
    std::memcpy(b, item.data() + item_pos, size_t(n));
    item_pos += size_t(n);
    return n;
}
int item_put(const void* b, int n) {
    item.insert(item.end(), static_cast<const uint8_t*>(b), static_cast<const uint8_t*>(b) + n);
    return n;
}
const serialize_access item_access = {nullptr, nullptr, item_get, item_put, nullptr, nullptr, nullptr, nullptr};

TEST_F(Dot1X, TheItemKeepsControlServerAndEnabledPortsInTwentySevenBytes) {
    // The version has its top bit set and does not fit a positive int, so the cast makes it
    // comparable with the handler's int result.
    EXPECT_EQ(FL_Dot1X_ConfigHandler(SERIALIZE_OP_VERSION, &item_access), int(0x88740001));
    // The 27 bytes are control (1), server address (4), port (2), secret (16) and the bitmap of
    // enabled ports (4). The server's timeout and number of tries are not among them.
    EXPECT_EQ(FL_Dot1X_ConfigHandler(SERIALIZE_OP_COUNT, &item_access), 27);
    item.clear();
    ASSERT_EQ(FL_Dot1X_ConfigHandler(SERIALIZE_OP_SAVE, &item_access), 27);
    Bytes expect(27, 0);
    EXPECT_EQ(item, expect) << "no server: address 0, port 0";

    ASSERT_EQ(FE_Dot1X_SetSystemAuthControl(1), 0);
    // A long secret first, so the item shows nothing of it after a shorter one.
    ASSERT_EQ(FE_Dot1X_AddRadiusServer(0xC0A8010A, 1812, "0123456789abcdef", 3, 10), 0);
    FE_Dot1X_DeleteRadiusServer(0xC0A8010A);
    ASSERT_EQ(FE_Dot1X_AddRadiusServer(0xC0A8010A, 1812, "key", 3, 10), 0);
    // Bit n % 8 of byte n / 8 stands for port n: 0x01 in byte 0 is port 0, and 0x02 in byte 3 is
    // port 25.
    uint8_t set[DOT1X_BITMAP_BYTES] = {0x01, 0, 0, 0x02};
    ASSERT_EQ(FE_Dot1X_EnablePorts(set), 0);
    item.clear();
    ASSERT_EQ(FL_Dot1X_ConfigHandler(SERIALIZE_OP_SAVE, &item_access), 27);
    // Numbers are stored low byte first: 0xC0A8010A becomes 0A 01 A8 C0, and port 1812, which is
    // 0x0714, becomes 14 07. The secret is filled up to 16 bytes with zeros, so nothing of the
    // longer one deleted before may show behind "key".
    expect = {0x01, 0x0A, 0x01, 0xA8, 0xC0, 0x14, 0x07, 'k', 'e', 'y', 0, 0, 0, 0, 0,
              0,    0,    0,    0,    0,    0,    0,    0,   0x01, 0, 0, 0x02};
    EXPECT_EQ(item, expect);

    // Loaded into a fresh component: the same item comes out, every loaded
    // port in auto mode.
    FL_Dot1X_Term();
    ASSERT_EQ(FL_Dot1X_Initialize(kPorts), 0);
    item_pos = 0;
    ASSERT_EQ(FL_Dot1X_ConfigHandler(SERIALIZE_OP_LOAD, &item_access), 27);
    // The item holds no port modes, so automatic mode here comes from the load itself. Port 1 is
    // not in the bitmap and keeps its factory mode.
    EXPECT_EQ(pae(0, 4), DOT1X_AUTO);
    EXPECT_EQ(pae(25, 4), DOT1X_AUTO);
    EXPECT_EQ(FL_Dot1X_PortControlGet(1), DOT1X_FORCE_AUTH);
    // The copy is needed because the save appends to the same buffer, which is cleared first.
    const Bytes saved = item;
    item.clear();
    ASSERT_EQ(FL_Dot1X_ConfigHandler(SERIALIZE_OP_SAVE, &item_access), 27);
    EXPECT_EQ(item, saved);

    // A secret of exactly 16 characters survives a save and a load.
    FE_Dot1X_DeleteRadiusServer(0xC0A8010A);
    // 16 characters fill the field completely and leave no terminating zero in the item, so the
    // load has to end the string itself.
    ASSERT_EQ(FE_Dot1X_AddRadiusServer(0xC0A8010A, 1812, "0123456789abcdef", 3, 10), 0);
    item.clear();
    ASSERT_EQ(FL_Dot1X_ConfigHandler(SERIALIZE_OP_SAVE, &item_access), 27);
    item_pos = 0;
    ASSERT_EQ(FL_Dot1X_ConfigHandler(SERIALIZE_OP_LOAD, &item_access), 27);
    uint32_t addr = 0;
    uint16_t port = 0;
    char secret[132] = {};
    ASSERT_EQ(FE_Dot1X_GetRadiusServer(0, &addr, &port, secret), 1);
    EXPECT_STREQ(secret, "0123456789abcdef");
    EXPECT_EQ(port, 1812);
}

}  // namespace
