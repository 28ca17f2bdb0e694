// The web interface of a booted switchfw, from outside: curl and raw
// sockets over HTTP, openssl s_client and curl over HTTPS, and the TACACS+
// test server for the authentication modes. Each case seeds the saved
// settings it needs (web_seed_state), boots the board on them in default
// mode, gives it its password at the first console login, and ends it. The firmware clock runs ten times faster; waits are on
// what the board answers, and the server's own idle limit serves as the
// clock where time must pass.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/regex.h"
#include "tests/support/test_board.h"

namespace {

const char* const PASSWORD = testsupport::TEST_PASSWORD;

std::string run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

bool contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

struct Answer {
    int curl_rc = -1;  // 52: the server closed without a byte
    std::string head, body;
    std::string header(const std::string& name) const {
        std::smatch m;
        if (std::regex_search(head, m, std::regex("\r\n" + name + ": ([^\r]*)", std::regex::icase))) return m[1];
        return "";
    }
    std::vector<std::string> cookies() const {
        std::vector<std::string> out;
        static const std::regex set_cookie("\r\nSet-Cookie: ([^\r]*)");
        for (std::sregex_iterator it(head.begin(), head.end(), set_cookie), end; it != end; ++it)
            out.push_back((*it)[1]);
        return out;
    }
    bool status(const std::string& s) const { return head.rfind("HTTP/1.0 " + s, 0) == 0; }
};

class WebBoard : public ::testing::Test {
protected:
    void TearDown() override {
        if (sw_) sw_->kill_now();
        for (pid_t p : peers_) kill(p, SIGTERM);
    }
    // Seeds the state with the settings given, then boots the board; the
    // first console login sets the password (none: the factory one stays).
    void boot(const std::vector<std::string>& settings, const char* password = PASSWORD) {
        std::string seed = std::string(WEB_SEED_PATH) + " " + dir_.path() + "/state";
        for (const std::string& s : settings) seed += " '" + s + "'";
        int st = -1;
        const std::string out = run(seed + " 2>&1", &st);
        ASSERT_EQ(st, 0) << out;
        start(password);
    }
    void start(const char* password = PASSWORD) {
        off_ = testsupport::free_port_offset();
        sw_ = std::make_unique<testsupport::Child>(
            std::vector<std::string>{testsupport::switchfw_path(), "--state", dir_.path() + "/state", "--exit-on-reset",
                                     "--port-offset", std::to_string(off_), "--time-scale", time_scale_},
            true);
        if (password) ASSERT_TRUE(testsupport::console_to_shell(*sw_, password)) << sw_->output();
        else ASSERT_TRUE(sw_->expect("Username: ", 120000)) << sw_->output();
        bool up = false;
        for (int i = 0; i < 300 && !up; ++i) {
            up = get("/login_win.htm").status("200 OK") || get("/l2devicedesc.xml").status("200 OK");
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(up) << "the web server does not answer";
    }
    void restart(const char* password = PASSWORD) {
        sw_->kill_now();
        sw_.reset();
        start(password);
    }
    // Whether the RAM log holds `text` (the diagnostic shell's "log").
    bool logged(const std::string& text) {
        for (int i = 0; i < 50; ++i) {
            sw_->send_line("log");
            if (sw_->expect(text, 200)) return true;
        }
        return false;
    }
    // The calendar seconds (board time) of the RAM log's records holding
    // `text`, oldest first, read from the events file with `cookie`.
    std::vector<long> log_times(const std::string& cookie, const std::string& text) {
        Answer csv = curl("-b 'Switch=" + cookie + "' -d 'cat=41&mask=0xffffffff&target=0' '" + base() + "/events.csv'");
        std::vector<std::pair<long, long>> rows;  // index, seconds
        static const std::regex row(R"re(^(\d+),\w+,\w+,"(\d{4})/([ \d]\d)/([ \d]\d) ([ \d]\d):(\d\d):(\d\d)","(.*)"$)re");
        std::istringstream in(csv.body);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, row) || !contains(m[8], text)) continue;
            std::tm t{};
            t.tm_year = std::stoi(m[2]) - 1900;
            t.tm_mon = std::stoi(m[3]) - 1;
            t.tm_mday = std::stoi(m[4]);
            t.tm_hour = std::stoi(m[5]);
            t.tm_min = std::stoi(m[6]);
            t.tm_sec = std::stoi(m[7]);
            rows.emplace_back(std::stol(m[1]), long(timegm(&t)));
        }
        std::sort(rows.begin(), rows.end());
        std::vector<long> out;
        for (const auto& r : rows) out.push_back(r.second);
        return out;
    }
    // Guessing costs a second of board time per checked password: 20
    // wrong admin passwords sent at once from 127.0.0.1, each refused with
    // `message`, are mostly refused unchecked (no log line, read with
    // `cookie`), the checked ones at least a second apart. `before`: the
    // refusals of admin from here logged earlier.
    void expect_guessing_slowed(const std::string& cookie, const std::string& message, size_t before) {
        std::string urls;
        for (int i = 0; i < 20; ++i) urls += " '" + base() + "/login.cgi'";
        Answer burst = curl("-Z --parallel-max 20 -d 'user=admin&pass=wrong&vtime=5'" + urls);
        size_t refused = 0;
        for (size_t at = 0; (at = burst.body.find(message, at)) != std::string::npos; ++at) ++refused;
        EXPECT_EQ(refused, 20u) << burst.body;
        const std::vector<long> checked = log_times(cookie, "Incorrect login username(admin) or password from 127.0.0.1");
        EXPECT_GE(checked.size(), before);  // the log is read
        EXPECT_LT(checked.size(), before + 20u);
        for (size_t i = 1; i < checked.size(); ++i) EXPECT_GE(checked[i] - checked[i - 1], 1) << i;
    }
    std::string base(bool tls = false) const {
        return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(off_ + (tls ? 443 : 80));
    }
    Answer curl(const std::string& args, bool tls = false) {
        Answer a;
        const std::string out = run("curl -s -i -k --max-time 30 " + args + " 2>/dev/null; echo \"<rc=$?>\"");
        const size_t rc = out.rfind("<rc=");
        a.curl_rc = std::atoi(out.c_str() + rc + 4);
        const std::string resp = out.substr(0, rc);
        const size_t split = resp.find("\r\n\r\n");
        a.head = resp.substr(0, split);
        if (split != std::string::npos) a.body = resp.substr(split + 4);
        (void)tls;
        return a;
    }
    Answer get(const std::string& path, const std::string& extra = "", bool tls = false) {
        return curl(extra + " '" + base(tls) + path + "'", tls);
    }
    // A login (curl given `from`, e.g. "--interface 127.0.0.5"); the
    // "Switch" cookie's value on success, else "".
    std::string login(const std::string& user, const std::string& pass, const std::string& vtime = "1",
                      Answer* out = nullptr, bool tls = false, const std::string& from = "") {
        Answer a = curl(from + " -d 'user=" + user + "&pass=" + pass + "&vtime=" + vtime + "' '" + base(tls) +
                            "/login.cgi'",
                        tls);
        if (out) *out = a;
        std::smatch m;
        for (const std::string& c : a.cookies())
            if (std::regex_search(c, m, std::regex("^Switch=([0-9A-F]{24});"))) return m[1];
        return "";
    }
    // A login right after a refused one from this address: refused
    // unchecked while the address's pause lasts, so tried until accepted.
    std::string login_after_refusal(const std::string& pass, const std::string& vtime = "1") {
        std::string cookie;
        testsupport::within([&] { return !(cookie = login("admin", pass, vtime)).empty(); }, 30000);
        return cookie;
    }
    Answer with_cookie(const std::string& path, const std::string& cookie, const std::string& extra = "") {
        return get(path, "-b 'Switch=" + cookie + "' " + extra);
    }
    // A TCP connection to the board's port that sends nothing; -1 on failure.
    int raw_connect(int port) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    // Whether the server closed fd within `ms` (reads what it sends first).
    static bool closed_by_peer(int fd, int ms, std::string* got = nullptr) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return true;
            if (got) got->append(buf, size_t(n));
        }
        return false;
    }
    // Waits until more than a session's idle limit (30 s of board time
    // here, and the 10 s after leaving) has passed: a request whose head
    // never ends is closed 20 s after its accept, so two in turn take 40 s.
    // (No request may wait longer before login: a body that never comes is
    // held no longer than its head.)
    void let_idle_limit_pass() {
        for (int i = 0; i < 2; ++i) {
            const int fd = raw_connect(off_ + 80);
            ASSERT_GE(fd, 0);
            const std::string head = "GET /login_win.htm HTTP/1.0\r\n";
            ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
            EXPECT_TRUE(closed_by_peer(fd, 60000));
            close(fd);
        }
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::Child> sw_;
    std::vector<pid_t> peers_;
    int off_ = 0;
    std::string time_scale_ = "10";
};

TEST_F(WebBoard, PagesAnswerAndWhatHasNoRowGetsNoByte) {
    ASSERT_NO_FATAL_FAILURE(boot({}));
    Answer home = get("/");
    EXPECT_TRUE(home.status("200 OK")) << home.head;
    EXPECT_TRUE(contains(home.head, "Connection: close"));
    EXPECT_TRUE(contains(home.body, "<frameset")) << home.body;
    // No row, an internal row, another method: closed without a byte.
    for (const std::string& args : {get("/nosuch.htm").head, get("/errormsg.htm").head, get("/redirect.htm").head})
        EXPECT_EQ(args, "");
    EXPECT_EQ(curl("-X PUT '" + base() + "/'").curl_rc, 52);
    EXPECT_EQ(get("/nosuch.htm").curl_rc, 52);
    // Method and name without case, the name after any path.
    Answer win = curl("-X get '" + base() + "/a/b/LOGIN_WIN.HTM'");
    EXPECT_TRUE(win.status("200 OK")) << win.head;
    EXPECT_TRUE(contains(win.body, "action=\"login.cgi\""));
    // An image: static, then 304 without a body when asked again.
    Answer img = get("/plus.gif");
    EXPECT_TRUE(contains(img.head, "Last-Modified: Tue, 15 Jan 1980 09:00:00 GMT")) << img.head;
    EXPECT_EQ(img.header("Content-Length"), std::to_string(img.body.size()));
    EXPECT_EQ(img.body.substr(0, 6), "GIF89a");
    Answer again = get("/plus.gif", "-H 'If-Modified-Since: Tue, 15 Jan 1980 09:00:00 GMT'");
    EXPECT_TRUE(again.status("304 Not Modified")) << again.head;
    EXPECT_EQ(again.body, "");
    // Both UPnP files without a session.
    EXPECT_TRUE(contains(get("/l2devicedesc.xml").body, "<UDN>uuid:Upnp-SW-1234567890001</UDN>"));
    EXPECT_TRUE(contains(get("/swcontrolSCPD.xml").body, "<name>Reset</name>"));
}

TEST_F(WebBoard, WithoutASessionProtectedRowsRedirectAndChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(boot({}));
    for (const char* path : {"/home.htm", "/password.htm", "/system.htm"}) {
        Answer a = get(path);
        EXPECT_TRUE(a.status("302 Found")) << path << a.head;
        EXPECT_EQ(a.header("Location"), base() + "/login_nb_timeout.htm") << path;
    }
    // A form posted without a session never reaches its handler.
    Answer pw = curl("-d 'old=switch&new=other&cfm=other' '" + base() + "/password.cgi'");
    EXPECT_TRUE(pw.status("302 Found")) << pw.head;
    EXPECT_NE(login("admin", PASSWORD), "");   // the password is unchanged
    EXPECT_EQ(login("admin", "other"), "");
    // A stale cookie is answered with the invalid one.
    Answer stale = with_cookie("/home.htm", "0123456789ABCDEF01234567");
    EXPECT_TRUE(stale.status("302 Found"));
    ASSERT_EQ(stale.cookies().size(), 1u);
    EXPECT_EQ(stale.cookies()[0], "Switch=INVALID; expires=Tue, 15-Jan-1980 10:10:10 GMT; path=/; HttpOnly; SameSite=Strict");
    // A "Host" with markup comes back escaped, and stays out of "Location".
    Answer host = get("/home.htm", "-H 'Host: <b>x\"y</b>'");
    EXPECT_TRUE(contains(host.body, "href=\"http://&lt;b&gt;x&quot;y&lt;/b&gt;/login_nb_timeout.htm\"")) << host.body;
    EXPECT_FALSE(contains(host.body, "<b>x"));
    EXPECT_EQ(host.header("Location"), base() + "/login_nb_timeout.htm");
}

TEST_F(WebBoard, FactoryPasswordRefusesEveryWebLogin) {
    ASSERT_NO_FATAL_FAILURE(boot({}, nullptr));
    Answer a;
    EXPECT_EQ(login("admin", "", "1", &a), "");
    EXPECT_TRUE(a.status("200 OK")) << a.head;
    EXPECT_TRUE(contains(a.body, "Incorrect username or password!")) << a.body;
    EXPECT_TRUE(a.cookies().empty());
}

TEST_F(WebBoard, LoginSessionsAndTheirLimits) {
    ASSERT_NO_FATAL_FAILURE(boot({"timeout=300"}));
    Answer a;
    const std::string cookie = login("admin", PASSWORD, "1234", &a);
    ASSERT_NE(cookie, "") << a.head;
    EXPECT_TRUE(a.status("302 Found")) << a.head;
    EXPECT_EQ(a.header("Location"), base() + "/login_in.htm");
    bool vyx = false, sw = false;
    for (const std::string& c : a.cookies()) {
        if (c.rfind("Switch=", 0) == 0) sw = c == "Switch=" + cookie + "; path=/; HttpOnly; SameSite=Strict";
        if (c.rfind("VYXHID=4D2;", 0) == 0) vyx = contains(c, "path=/login.cgi");
    }
    EXPECT_TRUE(sw && vyx) << a.head;
    Answer page = with_cookie("/password.htm", cookie);
    EXPECT_TRUE(page.status("200 OK")) << page.head;
    EXPECT_TRUE(contains(page.body, "name=\"cfm\""));
    // A wrong password: the error page, no cookie.
    Answer bad;
    EXPECT_EQ(login("admin", "wrong", "5", &bad), "");
    EXPECT_TRUE(contains(bad.body, "Incorrect username or password!"));
    EXPECT_TRUE(logged("Incorrect login username(admin) or password from 127.0.0.1"));
    // A POST naming another site in "Origin" has no session.
    Answer foreign = curl("-b 'Switch=" + cookie + "' -H 'Origin: http://evil.example' -d 'old=x&new=y&cfm=y' '" +
                          base() + "/password.cgi'");
    EXPECT_TRUE(foreign.status("302 Found")) << foreign.head;
    Answer same = curl("-b 'Switch=" + cookie + "' -H 'Origin: " + base() + "' -d 'old=x&new=y&cfm=y' '" + base() +
                       "/password.cgi'");
    EXPECT_TRUE(contains(same.body, "Incorrect old password!")) << same.head << same.body;
    // Other addresses are not held up by this one's guessing; this one is
    // let in again once its pause is over.
    expect_guessing_slowed(cookie, "Incorrect username or password!", 1);
    // Owner 101: a login of the sessions' loop below replaces it.
    EXPECT_NE(login("admin", PASSWORD, "101", nullptr, false, "--interface 127.0.0.5"), "");
    // Eight sessions at most (the first is one of them); the same browser
    // replaces its own.
    EXPECT_NE(login_after_refusal(PASSWORD, "1234"), "");  // preempts the first
    EXPECT_TRUE(with_cookie("/password.htm", cookie).status("302 Found"));
    for (int i = 1; i < 8; ++i) EXPECT_NE(login("admin", PASSWORD, std::to_string(100 + i)), "") << i;
    Answer ninth;
    EXPECT_EQ(login("admin", PASSWORD, "999", &ninth), "");
    EXPECT_TRUE(contains(ninth.body, "Maximal number of logined user reached!")) << ninth.body;
    // Logout frees one.
    const std::string last = login("admin", PASSWORD, "1234");  // preempts, so there is room
    ASSERT_NE(last, "");
    Answer out = with_cookie("/logout.cgi", last);
    EXPECT_TRUE(contains(out.head, "Switch=INVALID")) << out.head;
    EXPECT_TRUE(with_cookie("/password.htm", last).status("302 Found"));
}

TEST_F(WebBoard, IdleSessionsExpireAndLeavingShortensThem) {
    ASSERT_NO_FATAL_FAILURE(boot({"timeout=30"}));
    const std::string idle = login("admin", PASSWORD, "1");
    ASSERT_NE(idle, "");
    EXPECT_TRUE(with_cookie("/home.htm", idle).status("200 OK"));  // positive control
    ASSERT_NO_FATAL_FAILURE(let_idle_limit_pass());
    EXPECT_TRUE(with_cookie("/home.htm", idle).status("302 Found"));
    EXPECT_TRUE(logged("User session from 127.0.0.1 has expired."));
}

TEST_F(WebBoard, LeavePageEndsTheSessionSoonerThanItsTimeout) {
    ASSERT_NO_FATAL_FAILURE(boot({"timeout=300"}));
    const std::string left = login("admin", PASSWORD, "1");
    const std::string kept = login("admin", PASSWORD, "2");
    ASSERT_NE(left, "");
    ASSERT_NE(kept, "");
    EXPECT_TRUE(with_cookie("/leave_page.cgi?confirm=yes", left).status("200 OK"));
    ASSERT_NO_FATAL_FAILURE(let_idle_limit_pass());
    EXPECT_TRUE(with_cookie("/home.htm", left).status("302 Found"));
    EXPECT_TRUE(with_cookie("/home.htm", kept).status("200 OK"));
}

TEST_F(WebBoard, PasswordChangeRefusalsAndSuccess) {
    ASSERT_NO_FATAL_FAILURE(boot({}));
    const std::string cookie = login("admin", PASSWORD);
    ASSERT_NE(cookie, "");
    const struct {
        const char* form;
        const char* message;
    } refusals[] = {
        {"old=nope&new=abc&cfm=abc", "Incorrect old password!"},
        {"old=switch&new=abc&cfm=abd", "New password unmatched!"},
        {"old=switch&new=0123456789abcdef&cfm=0123456789abcdef", "Password cannot exceed 15 characters!"},
    };
    for (const auto& r : refusals) {
        Answer a = curl("-b 'Switch=" + cookie + "' -d '" + r.form + "' '" + base() + "/password.cgi'");
        EXPECT_TRUE(contains(a.body, r.message)) << r.form << a.body;
        EXPECT_TRUE(contains(a.body, "Change Password"));
    }
    EXPECT_NE(login("admin", PASSWORD, "2"), "");  // nothing changed
    Answer ok = curl("-b 'Switch=" + cookie + "' -d 'old=switch&new=open%2Bdoor&cfm=open%2Bdoor' '" + base() +
                     "/password.cgi'");
    EXPECT_TRUE(ok.status("200 OK")) << ok.head;
    EXPECT_TRUE(logged("Password changed"));
    EXPECT_TRUE(with_cookie("/home.htm", cookie).status("302 Found"));  // every session ended
    ASSERT_NO_FATAL_FAILURE(restart("open+door"));
    EXPECT_EQ(login("admin", PASSWORD), "");
    EXPECT_NE(login_after_refusal("open%2Bdoor"), "");
}

TEST_F(WebBoard, AccessListRefusesOtherAddresses) {
    ASSERT_NO_FATAL_FAILURE(boot({"ipaccess=10.9.9.9"}));
    Answer a;
    EXPECT_EQ(login("admin", PASSWORD, "1", &a), "");
    EXPECT_TRUE(contains(a.body, "IP ERROR!Please check!")) << a.body;
}

TEST_F(WebBoard, SlowSilentAndSurplusConnections) {
    ASSERT_NO_FATAL_FAILURE(boot({}));
    // A request line a byte at a time is served.
    {
        const int fd = raw_connect(off_ + 80);
        ASSERT_GE(fd, 0);
        for (char c : std::string("GET /login_win.htm HTTP/1.0\r\n\r\n")) {
            ASSERT_EQ(send(fd, &c, 1, MSG_NOSIGNAL), 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::string got;
        EXPECT_TRUE(closed_by_peer(fd, 20000, &got));
        EXPECT_EQ(got.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << got;
        close(fd);
    }
    // 32 silent connections from one address (which holds a quarter of the
    // slots at most); a client that asks takes the slot of the one that has
    // waited longest, again and again.
    std::vector<int> silent;
    for (int i = 0; i < 32; ++i) silent.push_back(raw_connect(off_ + 80));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(get("/login_win.htm").status("200 OK")) << i;
    EXPECT_TRUE(closed_by_peer(silent[0], 60000));
    for (int fd : silent) EXPECT_TRUE(closed_by_peer(fd, 60000));  // none waits for ever
    for (int fd : silent) close(fd);
}

// ---- HTTPS

std::string s_client(int port, const std::string& version) {
    int st = -1;
    const std::string out = run("echo | timeout 30 openssl s_client -connect 127.0.0.1:" + std::to_string(port) + " " +
                                    version + " 2>&1",
                                &st);
    return st == 0 ? out : "FAILED\n" + out;
}

TEST_F(WebBoard, HttpsVersionsCertificateAndPlainRedirect) {
    ASSERT_NO_FATAL_FAILURE(boot({"https=1"}));
    const int tls = off_ + 443;
    const std::string v12 = s_client(tls, "-tls1_2"), v13 = s_client(tls, "-tls1_3");
    EXPECT_TRUE(contains(v12, "Protocol  : TLSv1.2") || contains(v12, "TLSv1.2")) << v12;
    EXPECT_TRUE(contains(v13, "TLSv1.3")) << v13;
    EXPECT_FALSE(contains(v12, "FAILED"));
    EXPECT_FALSE(contains(v13, "FAILED"));
    const std::string v11 = s_client(tls, "-tls1_1 -cipher DEFAULT@SECLEVEL=0");
    EXPECT_TRUE(contains(v11, "FAILED") || !contains(v11, "BEGIN CERTIFICATE")) << v11;
    const std::string fingerprint = run("echo | openssl s_client -connect 127.0.0.1:" + std::to_string(tls) +
                                        " 2>/dev/null | openssl x509 -noout -fingerprint -sha256");
    ASSERT_TRUE(contains(fingerprint, "Fingerprint=")) << fingerprint;
    EXPECT_TRUE(contains(run("echo | openssl s_client -connect 127.0.0.1:" + std::to_string(tls) +
                             " 2>/dev/null | openssl x509 -noout -text"),
                         "Public-Key: (2048 bit)"));
    // Pages and logins over TLS; the cookie is marked secure.
    Answer a;
    ASSERT_NE(login("admin", PASSWORD, "1", &a, true), "") << a.head;
    bool secure = false;
    for (const std::string& c : a.cookies()) secure |= c.rfind("Switch=", 0) == 0 && contains(c, "; Secure");
    EXPECT_TRUE(secure) << a.head;
    // A silent TLS client stalls nobody.
    const int stall = raw_connect(tls);
    ASSERT_GE(stall, 0);
    EXPECT_TRUE(get("/login_win.htm", "", true).status("200 OK"));
    // The plain port serves the UPnP files and redirects every other path
    // (with its query) to its form at the TLS port.
    Answer root = get("/");
    EXPECT_TRUE(root.status("302 Found")) << root.head;
    EXPECT_EQ(root.header("Location"), "https://127.0.0.1:" + std::to_string(tls) + "/");
    EXPECT_TRUE(contains(get("/l2devicedesc.xml").body, "switchdevice"));
    for (const char* path : {"/login_win.htm", "/x/home.htm?a=1&b=%41", "/nosuch"}) {
        Answer moved = get(path);
        EXPECT_TRUE(moved.status("302 Found")) << path << moved.head;
        EXPECT_EQ(moved.header("Location"), "https://127.0.0.1:" + std::to_string(tls) + path);
    }
    EXPECT_TRUE(logged("Listening on port " + std::to_string(tls) + " for HTTP service \"WEB-SSL\""));
    close(stall);
    // The certificate is the same after a restart.
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(run("echo | openssl s_client -connect 127.0.0.1:" + std::to_string(off_ + 443) +
                  " 2>/dev/null | openssl x509 -noout -fingerprint -sha256"),
              fingerprint);
}

// ---- TACACS+

class WebTacacs : public WebBoard {
protected:
    // The board's clock at the host's pace: a web login waits for the
    // server 3 s of board time at most, which a scaled clock would make
    // shorter than a loaded host takes to run the test server.
    WebTacacs() { time_scale_ = "1"; }
    // Starts the test server on the loopback: its port.
    int start_server(const std::string& user_pass) {
        // A port the system hands out as free right now.
        int port = -1;
        {
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof sa;
            if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
                getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
                port = ntohs(sa.sin_port);
            close(s);
        }
        if (port < 0) return -1;
        const std::string rec = dir_.path() + "/tac.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/usr/bin/python3", "python3", TACACS_SERVER_PATH, "--listen", "127.0.0.1", "--serve",
                   std::to_string(port).c_str(), "--key", "tackey", "--user", user_pass.c_str(), "--record",
                   rec.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        peers_.push_back(pid);
        for (int i = 0; i < 600; ++i) {  // a loaded machine starts python slowly
            const int fd = raw_connect(port);
            if (fd >= 0) {
                close(fd);
                return port;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }
};

TEST_F(WebTacacs, ModeOneAdmitsTheServersUserAndModeTwoFallsBackOnRefusal) {
    const int port = start_server("netop:tacpw");
    ASSERT_GT(port, 0);
    // The password first (the console login would ask TACACS+ too), then
    // the modes, with the board left at its console login.
    ASSERT_NO_FATAL_FAILURE(boot({}));
    const std::string server = "127.0.0.1:" + std::to_string(port) + ":tackey";
    sw_->kill_now();
    ASSERT_NO_FATAL_FAILURE(boot({"tacacs=1:" + server}, nullptr));
    const std::string netop = login("netop", "tacpw", "1");
    EXPECT_NE(netop, "");
    Answer a;
    EXPECT_EQ(login("admin", PASSWORD, "2", &a), "");  // TACACS+ only
    EXPECT_TRUE(contains(a.body, "Incorrect username or password")) << a.body;
    // Its refusals cost the guesser time too.
    expect_guessing_slowed(netop, "Incorrect username or password", 1);
    sw_->kill_now();
    ASSERT_NO_FATAL_FAILURE(boot({"tacacs=2:" + server}, nullptr));
    EXPECT_NE(login("netop", "tacpw", "3"), "");
    EXPECT_NE(login("admin", PASSWORD, "4"), "");  // refused by TACACS+, admitted by the local account
}

}  // namespace
