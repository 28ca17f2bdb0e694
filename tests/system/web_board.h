// A booted switchfw (default mode, optionally started inside a network
// namespace with front ports wired there) driven from outside through its
// web pages with curl: boot and log in, GET and POST with the session;
// WebBoardTest gives a test one such board with its chip dump.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/regex.h"
#include "tests/support/test_board.h"

namespace webtest {

inline std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    return out;
}

inline bool contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// Logs in as admin with the test password at `base` (curl run behind
// `prefix`, e.g. an "ip netns exec"; over HTTPS the board's own certificate
// is taken); the session cookie, empty when none came. The server starts
// before the saved password loads, so a refused login is tried again until
// the server's answer gives a session.
inline std::string login_cookie(const std::string& base, const std::string& prefix = "") {
    std::string cookie;
    testsupport::eventually(
        [&] {
            const std::string head = run(prefix + "curl -sk -i --max-time 30 -d 'user=admin&pass=" +
                                         std::string(testsupport::TEST_PASSWORD) + "&vtime=1' '" + base +
                                         "/login.cgi' 2>/dev/null");
            std::smatch m;
            if (!std::regex_search(head, m, std::regex("Set-Cookie: Switch=([0-9A-F]{24});"))) return false;
            cookie = m[1];
            return true;
        },
        3000);
    return cookie;
}

class WebBoard {
public:
    // Boots on `state` with the extra switchfw arguments; `ns` (with `ip`)
    // starts it inside that network namespace, whose ports the caller
    // hands out (`offset`; a free one of this namespace when negative).
    // False when the console or the login does not come up.
    bool boot(const std::string& state, const std::vector<std::string>& extra, const std::string& ip = "",
              const std::string& ns = "", int offset = -1) {
        // Another board may take a free offset between the check and this
        // board's bind: then the web port is not this board's, and it boots
        // again on another offset.
        // So may a client's connection (its local port) keep the board from
        // binding the web port at all: the console comes up, the login
        // does not, and it boots again on another offset too.
        for (int attempt = 0; attempt < 5; ++attempt) {
            stop();
            const int pick = offset >= 0 ? offset : testsupport::free_port_offset() + 700 * attempt;
            console_up_ = false;
            const bool up = boot_once(state, extra, ip, ns, pick);
            if (offset >= 0) return up;
            if (owns_web_port()) return up;
            if (!console_up_) return false;
        }
        return false;
    }

private:
    bool console_up_ = false;
    bool owns_web_port() const {
        const std::string who = run("ss -ltnpH 'sport = :" + std::to_string(off_ + 80) + "' 2>/dev/null");
        return contains(who, "pid=" + std::to_string(child_->pid()) + ",");
    }
    bool boot_once(const std::string& state, const std::vector<std::string>& extra, const std::string& ip,
                   const std::string& ns, int offset) {
        off_ = offset;
        prefix_ = ns.empty() ? "" : ip + " netns exec " + ns + " ";
        std::vector<std::string> argv;
        if (!ns.empty()) argv = {ip, "netns", "exec", ns};
        for (const std::string& a : {testsupport::switchfw_path(), std::string("--state"), state,
                                     std::string("--exit-on-reset"), std::string("--port-offset"),
                                     std::to_string(off_)})
            argv.push_back(a);
        argv.insert(argv.end(), extra.begin(), extra.end());
        child_ = std::make_unique<testsupport::Child>(argv, true);
        if (!testsupport::console_to_shell(*child_, testsupport::TEST_PASSWORD)) return false;
        console_up_ = true;
        return login();
    }

public:
    // The server starts before the saved password loads, and a password
    // change ends every session: retry until a session is given.
    bool login() const {
        cookie_ = login_cookie(base(), prefix_);
        return !cookie_.empty();
    }
    void stop() {
        if (child_) child_->kill_now();
        child_.reset();
        cookie_.clear();
    }
    ~WebBoard() { stop(); }

    std::string get(const std::string& path) const { return request(path, nullptr); }
    // The server's address, for a second client with a session of its own.
    std::string url() const { return base(); }
    std::string post(const std::string& path, const std::string& form) const { return request(path, &form); }
    testsupport::Child& console() { return *child_; }
    const std::string& output() const { return child_ ? child_->output() : empty_; }

private:
    // One request; a session that ended early (the redirect to the login
    // page) is renewed once.
    std::string request(const std::string& path, const std::string* form) const {
        for (int attempt = 0;; ++attempt) {
            const std::string data = form ? " --data-raw '" + *form + "'" : "";
            const std::string page = run(prefix_ + "curl -s --max-time 30 -b 'Switch=" + cookie_ + "'" + data + " '" +
                                         base() + path + "' 2>/dev/null");
            if (attempt > 0 || !contains(page, "/login_nb_timeout.htm\" target=\"_top\"") || !login()) return page;
        }
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(off_ + 80); }

    std::unique_ptr<testsupport::Child> child_;
    int off_ = 0;
    std::string prefix_, empty_;
    mutable std::string cookie_;
};

// A test owning one board on a fresh state, with its chip dump.
class WebBoardTest : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
    void boot() { ASSERT_TRUE(board_.boot(dir_.path() + "/state", {"--chip-dump", dump_path()})) << board_.output(); }
    // Ends the board and boots it again on the same state.
    void restart() {
        board_.stop();
        boot();
    }
    std::string get(const std::string& path) const { return board_.get(path); }
    std::string post(const std::string& path, const std::string& form) const { return board_.post(path, form); }
    std::string dump_path() const { return dir_.path() + "/chip.txt"; }
    // The chip's registers now ("page:offset" as page << 8 | offset).
    std::map<unsigned, uint64_t> chip_dump() {
        return testsupport::parse_chip_dump(testsupport::request_chip_dump(board_.console().pid(), dump_path()));
    }

    testsupport::TempDir dir_;
    WebBoard board_;
};

// The cells of the table row whose first cell is `first_cell`, tags of the
// row's cells kept.
inline std::vector<std::string> row_cells(const std::string& page, const std::string& first_cell) {
    std::vector<std::string> out;
    const size_t at = page.find("<tr><td>" + first_cell + "</td>");
    if (at == std::string::npos) return out;
    const std::string row = page.substr(at, page.find("</tr>", at) - at);
    static const std::regex cell("<td[^>]*>(.*?)</td>");
    for (std::sregex_iterator it(row.begin(), row.end(), cell), end; it != end; ++it) out.push_back((*it)[1]);
    return out;
}

// The value attribute of a named input.
inline std::string value_of(const std::string& page, const std::string& name) {
    std::smatch m;
    if (std::regex_search(page, m, std::regex("name=\"" + name + "\"[^>]*value=\"([^\"]*)\""))) return m[1];
    return "<none>";
}

}  // namespace webtest
