// A booted switchfw in default mode whose web pages a test drives with
// curl: boot on a fresh state (console password set), log in, GET and POST
// with the session cookie, the chip dump, and a restart on the same state.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/console_login.h"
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

class WebBoard : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
    void TearDown() override {
        if (sw_) sw_->kill_now();
    }
    void boot() {
        off_ = testsupport::free_port_offset();
        sw_ = std::make_unique<testsupport::Child>(
            std::vector<std::string>{testsupport::switchfw_path(), "--state", dir_.path() + "/state", "--exit-on-reset",
                                     "--port-offset", std::to_string(off_), "--chip-dump", dump_path()},
            true);
        ASSERT_TRUE(testsupport::console_to_shell(*sw_, testsupport::TEST_PASSWORD)) << sw_->output();
        // The server starts before the saved password loads: retry the login
        // until a page that needs the session is served with its cookie.
        cookie_.clear();
        for (int i = 0; i < 300 && cookie_.empty(); ++i) {
            const std::string head = run("curl -s -i --max-time 30 -d 'user=admin&pass=" +
                                         std::string(testsupport::TEST_PASSWORD) + "&vtime=1' '" + base() +
                                         "/login.cgi' 2>/dev/null");
            std::smatch m;
            if (std::regex_search(head, m, std::regex("Set-Cookie: Switch=([0-9A-F]{24});"))) cookie_ = m[1];
            if (!cookie_.empty() && !contains(get("/password.htm"), "Change Password")) cookie_.clear();
            if (cookie_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_FALSE(cookie_.empty()) << "no login";
    }
    // Ends the board and boots it again on the same state.
    void restart() {
        sw_->kill_now();
        sw_.reset();
        boot();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(off_ + 80); }
    std::string get(const std::string& path) {
        return run("curl -s --max-time 30 -b 'Switch=" + cookie_ + "' '" + base() + path + "' 2>/dev/null");
    }
    std::string post(const std::string& path, const std::string& form) {
        return run("curl -s --max-time 30 -b 'Switch=" + cookie_ + "' --data-raw '" + form + "' '" + base() + path +
                   "' 2>/dev/null");
    }
    std::string dump_path() const { return dir_.path() + "/chip.txt"; }
    // The chip's registers now ("page:offset" as page << 8 | offset).
    std::map<unsigned, uint64_t> chip_dump() {
        std::remove(dump_path().c_str());
        kill(sw_->pid(), SIGUSR1);
        std::string s;
        testsupport::eventually(
            [&] {
                std::ifstream f(dump_path());
                s.assign(std::istreambuf_iterator<char>(f), {});
                return !s.empty() && s.back() == '\n';
            },
            20000);
        return testsupport::parse_chip_dump(s);
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::Child> sw_;
    int off_ = 0;
    std::string cookie_;
};

}  // namespace webtest
