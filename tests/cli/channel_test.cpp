// The console channel in this process: the telnet filter of socket input
// as a table of byte strings, the thread's socket slot, the control codes,
// and socket reads over a socket pair (the filter's answers reach the peer,
// a closed peer delivers the end-of-session code).
#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "cli/console_channel.h"
#include "platform/clock.h"

namespace {

struct Feed {
    std::string in;
    size_t at = 0;
    std::string replies;
};
char feed_get(void* ctx) {
    Feed* f = static_cast<Feed*>(ctx);
    return f->at < f->in.size() ? f->in[f->at++] : CONS_END_OF_SESSION;
}
void feed_reply(void* ctx, const uint8_t* b, size_t n) {
    static_cast<Feed*>(ctx)->replies.append(reinterpret_cast<const char*>(b), n);
}

TEST(ConsoleChannel, TelnetFilterOfSocketInput) {
    struct Case {
        std::string in;
        int result;
        char delivered;
        std::string reply;
        size_t consumed;
    };
    const std::string E(1, '\x04');
    const Case cases[] = {
        {std::string(1, '\0'), 0, 0, "", 1},           // NUL is dropped
        {"a", 1, 'a', "", 1},
        {"\r", 1, '\r', "", 1},                         // no CR/LF translation
        {"\xff\xff", 1, '\xff', "", 2},
        {"\xff\xf4", 1, 3, "\xff\xfc\x06", 2},          // interrupt process
        {"\xff\x04", 1, 4, "", 2},
        {"\xff\xfd\x01", 0, 0, "\xff\xfb\x01", 3},      // DO ECHO: WILL ECHO
        {"\xff\xfd\x03", 0, 0, "\xff\xfb\x03", 3},
        {"\xff\xfd\x18", 0, 0, "\xff\xfc\x18", 3},      // DO TTYPE: WONT
        {"\xff\xfb\x03", 0, 0, "\xff\xfd\x03", 3},      // WILL SGA: DO
        {"\xff\xfb\x18", 0, 0, "\xff\xfe\x18", 3},      // WILL TTYPE: DONT
        // Refusals get refusals, never requests: no loop with a peer that
        // refuses everything.
        {"\xff\xfc\x01", 0, 0, "\xff\xfe\x01", 3},      // WONT ECHO: DONT
        {"\xff\xfc\x03", 0, 0, "\xff\xfe\x03", 3},
        {"\xff\xfe\x01", 0, 0, "\xff\xfc\x01", 3},      // DONT ECHO: WONT
        {"\xff\xfe\x03", 0, 0, "\xff\xfc\x03", 3},
        {"\xff\xfb\x04", 1, 4, "", 3},                  // a command cut by the end
        {"\xff\xfe" + E, 1, 4, "", 3},
        {"\xff", 1, 4, "", 1},                          // peer gone after IAC
        {"\xff\xfa", 0, 0, "", 2},                      // SB is not recognised
        {"\xff\xf1x", 0, 0, "", 2},                     // NOP: nothing
    };
    for (const Case& c : cases) {
        Feed f{c.in, 0, {}};
        char got = 0;
        int r = cons_telnet_read(cons_byte_io{feed_get, feed_reply, &f}, &got);
        EXPECT_EQ(r, c.result) << testing::PrintToString(c.in);
        if (r == 1) {
            EXPECT_EQ(got, c.delivered) << testing::PrintToString(c.in);
        }
        EXPECT_EQ(f.replies, c.reply) << testing::PrintToString(c.in);
        EXPECT_EQ(std::min(f.at, c.in.size()), c.consumed) << testing::PrintToString(c.in);
    }
}

TEST(ConsoleChannel, ThreadSocketSlotAndControlCodes) {
    EXPECT_EQ(cons_get_thread_socket(), -1);
    cons_set_thread_socket(-1);
    EXPECT_EQ(cons_get_thread_socket(), -1);
    cons_set_thread_socket(7);
    EXPECT_EQ(cons_get_thread_socket(), 7);
    cons_set_thread_socket(0);  // descriptor 0 is a socket too
    EXPECT_EQ(cons_get_thread_socket(), 0);
    cons_clear_thread_socket();
    EXPECT_EQ(cons_get_thread_socket(), -1);

    cons_chan_control(5, 0);
    EXPECT_EQ(cons_chan_control(4, 0), 1);
    EXPECT_EQ(cons_chan_control(4, 0), 0);
    EXPECT_EQ(cons_chan_control(7, 250), 0);
    EXPECT_EQ(cons_chan_control(7, 0), 250);
    EXPECT_EQ(cons_chan_control(9, 1), 0);
}

TEST(ConsoleChannel, SocketReadsAnswerOptionsAndEndWithThePeer) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const std::string in = std::string("\xff\xfd\x18" "a\xff\xff", 6);
    ASSERT_EQ(write(fds[1], in.data(), in.size()), ssize_t(in.size()));
    cons_set_thread_socket(fds[0]);
    char c = 0;
    ASSERT_EQ(cons_chan_getc_timeout(&c, -1), 1);  // the negotiation yields nothing, 'a' follows
    EXPECT_EQ(c, 'a');
    ASSERT_EQ(cons_chan_getc_timeout(&c, -1), 1);
    EXPECT_EQ(c, '\xff');
    EXPECT_EQ(cons_chan_getc_timeout(&c, 0), 0);   // nothing waits
    cons_chan_write("ok", 2);
    char back[5] = {};
    ASSERT_EQ(read(fds[1], back, 5), 5);
    EXPECT_EQ(std::string(back, 5), std::string("\xff\xfc\x18ok", 5));
    close(fds[1]);
    ASSERT_EQ(cons_chan_getc_timeout(&c, -1), 1);
    EXPECT_EQ(c, CONS_END_OF_SESSION);
    // Given back by the logger's bracket, the ended session stays ended.
    cons_clear_thread_socket();
    cons_set_thread_socket(fds[0]);
    ASSERT_EQ(cons_chan_getc_timeout(&c, 0), 1);
    EXPECT_EQ(c, CONS_END_OF_SESSION);
    cons_clear_thread_socket();
    close(fds[0]);
}

// A login's deadline ends the thread's socket reads and writes whatever the
// idle time (none here): a silent peer, one that stops inside a telnet
// command, one whose deadline has passed already.
TEST(ConsoleChannel, AThreadDeadlineEndsReadsAndWritesWithoutAnIdleLimit) {
    cons_set_idle_timeout(0);
    struct Case {
        std::string sent;
        uint64_t after_us;  // the deadline from now, on the board's clock
    } cases[] = {{"", 200000}, {"\xff", 200000}, {"\xff\xfd", 200000}, {"", 0}};
    for (const Case& k : cases) {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ASSERT_EQ(write(fds[1], k.sent.data(), k.sent.size()), ssize_t(k.sent.size()));
        cons_set_thread_socket(fds[0]);
        cons_set_thread_deadline(plat_time_us() + k.after_us);
        char c = 0;
        ASSERT_EQ(cons_chan_getc_timeout(&c, -1), 1) << testing::PrintToString(k.sent);
        EXPECT_EQ(c, CONS_END_OF_SESSION) << testing::PrintToString(k.sent);
        // Past the deadline nothing more is sent.
        cons_chan_write("late", 4);
        char back[8];
        EXPECT_EQ(recv(fds[1], back, sizeof back, MSG_DONTWAIT), -1) << testing::PrintToString(k.sent);
        cons_set_thread_deadline(0);
        cons_clear_thread_socket();
        close(fds[0]);
        close(fds[1]);
    }
    cons_set_idle_timeout(180);
}

}  // namespace
