// The ssh, https and "user password" commands on a booted switchfw, typed
// over telnet (and ssh for the open session they must respect): their
// texts, what they change, and the password prompts' refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "tests/cli/remote_board.h"

namespace {

using remotetest::Board;
using remotetest::Conn;

const std::string PW = testsupport::TEST_PASSWORD;

// Logs a telnet connection in and enters configure mode.
bool to_config(Conn& t, const std::string& password = PW) {
    if (!t.expect("Login: ")) return false;
    t.send("admin\r\n" + password + "\r\n");
    if (!t.expect("COMMAND> ")) return false;
    t.send("enable\r\n");
    if (!t.expect("Username: ")) return false;
    t.send("admin\r\n");
    if (!t.expect("Password: ")) return false;
    t.send(password + "\r\n");
    if (!t.expect("Switch# ")) return false;
    t.send("configuration\r\n");
    return t.expect("Switch(Config)# ");
}

// A command's output: what follows the echo of its line up to the prompt.
std::string run(Conn& t, const std::string& line, const std::string& prompt = "Switch(Config)# ") {
    t.skip();
    const size_t from = t.all().size();
    t.send(line + "\r\n");
    if (!t.expect(prompt)) return "<no prompt>" + t.rest();
    std::string out = t.all().substr(from);
    const size_t eol = out.find("\n");
    out = eol == std::string::npos ? out : out.substr(eol + 1);
    return out.substr(0, out.rfind(prompt));
}

std::string sh(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    return out;
}

// The board's host key line as ssh-keyscan reads it ("" when none).
// The SSH server starts last at boot: on a loaded machine that can take a
// while after the console is up.
std::string host_key(Board& b) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
        const std::string k =
            sh("ssh-keyscan -T 20 -t ed25519 -p " + std::to_string(b.port(22)) + " 127.0.0.1 2>/dev/null");
        if (k.find("ssh-ed25519") != std::string::npos) return k;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return "";
}

TEST(RemoteCommands, HttpsSwitchesOnceAndUserPasswordRefusals) {
    Board b(SEED_PATH, {});
    ASSERT_TRUE(b.ready()) << b.why();
    auto t = b.telnet();
    ASSERT_TRUE(t && to_config(*t)) << (t ? t->all() : "");
    const std::string again = "Please save configuration and reboot the switch!\n";
    EXPECT_EQ(run(*t, "https enable"), again);
    EXPECT_EQ(run(*t, "https enable"), "");
    EXPECT_EQ(run(*t, "https disable"), again);
    EXPECT_EQ(run(*t, "https disable"), "");

    // user password: each refusal stops it, Ctrl-D ends it silently.
    struct Step {
        std::string old_pw, new_pw, confirm, says;
    } steps[] = {
        {"wrong", "", "", "Incorrect old password!\n"},
        {PW, "abcdefghijklmnop", "", "Password cannot exceed 15 characters!\n"},
        {PW, "newpass1", "newpass2", "New password unmatched!\n"},
    };
    for (const Step& s : steps) {
        t->skip();
        t->send("user password\r\n");
        ASSERT_TRUE(t->expect("Old Password: ")) << t->rest();
        t->send(s.old_pw + "\r\n");
        EXPECT_TRUE(t->expect(std::string(s.old_pw.size(), '*') + "\r\n")) << t->rest();
        if (!s.new_pw.empty()) {
            ASSERT_TRUE(t->expect("New Password: ")) << t->rest();
            t->send(s.new_pw + "\r\n");
        }
        if (!s.confirm.empty()) {
            ASSERT_TRUE(t->expect("Confirm New Password: ")) << t->rest();
            t->send(s.confirm + "\r\n");
        }
        EXPECT_TRUE(t->expect(s.says + "Switch(Config)# ")) << t->rest();
    }
    t->skip();
    t->send("user password\r\n");
    ASSERT_TRUE(t->expect("Old Password: "));
    t->send("\x04");
    EXPECT_TRUE(t->expect("Switch(Config)# ")) << t->rest();
    EXPECT_EQ(t->rest(), "");

    // Success: the next login takes the new password.
    t->skip();
    t->send("user password\r\n");
    ASSERT_TRUE(t->expect("Old Password: "));
    t->send(PW + "\r\n");
    ASSERT_TRUE(t->expect("New Password: "));
    t->send("newpass1\r\n");
    ASSERT_TRUE(t->expect("Confirm New Password: "));
    t->send("newpass1\r\n");
    ASSERT_TRUE(t->expect("Switch(Config)# ")) << t->rest();
    auto old_login = b.telnet();
    ASSERT_TRUE(old_login->expect("Login: "));
    old_login->send("admin\r\n" + PW + "\r\n");
    EXPECT_TRUE(old_login->expect("Login incorrect!")) << old_login->all();
    auto u = b.telnet();
    EXPECT_TRUE(to_config(*u, "newpass1")) << u->all();
}

TEST(RemoteCommands, SshDisableAndChangekeyRespectTheOpenSession) {
    if (std::system("command -v sshpass >/dev/null 2>&1 && command -v ssh-keyscan >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssh-client or sshpass is not installed";
    Board b(SEED_PATH, {});
    ASSERT_TRUE(b.ready()) << b.why();
    auto t = b.telnet();
    ASSERT_TRUE(t && to_config(*t)) << (t ? t->all() : "");
    const std::string key = host_key(b);
    ASSERT_NE(key, "");
    // Without a connection the key changes. ssh-keyscan's connection ends
    // on the switch a moment after the client has gone: until then the
    // switch still counts it as held.
    std::string answer;
    for (int i = 0; i < 100; ++i) {
        answer = run(*t, "ssh changekey");
        if (answer.empty()) break;
        EXPECT_EQ(answer, "There's a connection(s) held, can not change the key!\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(answer, "");
    const std::string key2 = host_key(b);
    ASSERT_NE(key2, "");
    EXPECT_NE(key2, key);

    testsupport::Child s({"/usr/bin/sshpass", "-p", PW, "/usr/bin/ssh", "-tt", "-p", std::to_string(b.port(22)), "-o",
                          "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=" + b.dir() + "/known_hosts",
                          "admin@127.0.0.1"},
                         true);
    ASSERT_TRUE(s.expect("COMMAND> ", 60000)) << s.output();
    EXPECT_EQ(run(*t, "ssh changekey"), "There's a connection(s) held, can not change the key!\n");
    EXPECT_EQ(run(*t, "ssh disable"), "");
    // The open session goes on.
    s.send("help\r");
    EXPECT_TRUE(s.expect("Enter XCLI interface")) << s.output();
    s.send("logout\r");
    EXPECT_TRUE(s.expect("Connection to 127.0.0.1 closed")) << s.output();
    EXPECT_EQ(remotetest::ssh_end_fault(s, 0), "");
    // New clients are shut out before any version line.
    bool shut_out = false;
    for (int i = 0; i < 100 && !shut_out; ++i) {
        Conn c(b.port(22));
        shut_out = c.ok() && c.closed() && c.all().empty();
        if (!shut_out) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(shut_out);
    EXPECT_EQ(run(*t, "ssh enable"), "");
    // The key kept while the session was open is the one served now.
    EXPECT_EQ(host_key(b), key2);
}

}  // namespace
