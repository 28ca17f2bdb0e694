// Every way a user restarts a booted switchfw (the command line's reload,
// the diagnostic shell's exit, the web's restart, switching HTTPS on and
// off) runs the board's program again in the same process. Afterwards every
// management service answers its real client (snmpget, curl, the telnet
// client, ssh), and the new program holds no socket or pipe of the old one:
// each descriptor it has beyond the console is its own, close-on-exec.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/snmp/snmp_tools.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"
#include "tests/system/web_board.h"

namespace {

using testsupport::Child;
using testsupport::TEST_PASSWORD;
using webtest::contains;
using webtest::run;
using testsupport::within;

constexpr const char* kSysDescr = "1.3.6.1.2.1.1.1.0";
constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";

// The descriptors of `pid` above standard error: number and target (one
// closed meanwhile is left out).
std::vector<std::pair<int, std::string>> descriptors(pid_t pid) {
    std::vector<std::pair<int, std::string>> out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (const dirent* e = readdir(d)) {
        const int fd = std::atoi(e->d_name);
        char target[256];
        const ssize_t n = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (fd > 2 && n > 0) out.emplace_back(fd, std::string(target, size_t(n)));
    }
    closedir(d);
    return out;
}

// The sockets and pipes `pid` holds ("socket:[inode]", "pipe:[inode]").
std::set<std::string> sockets_and_pipes(pid_t pid) {
    std::set<std::string> out;
    for (const auto& [fd, target] : descriptors(pid))
        if (target.rfind("socket:", 0) == 0 || target.rfind("pipe:", 0) == 0) out.insert(target);
    return out;
}

// The descriptors of `pid` that an exec would keep, as "fd -> target".
std::string kept_over_exec(pid_t pid) {
    std::string out;
    for (const auto& [fd, target] : descriptors(pid)) {
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
        std::string key;
        unsigned long flags = 0;
        while (info >> key && key != "flags:") info.ignore(4096, '\n');
        if (info >> std::oct >> flags && !(flags & O_CLOEXEC)) out += std::to_string(fd) + " -> " + target + "\n";
    }
    return out;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Restart : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"snmpget", "curl", "telnet", "ssh", "sshpass"})
            if (std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()) != 0)
                GTEST_SKIP() << tool << " is not installed";
        off_ = testsupport::free_port_offset();
        // No --exit-on-reset: a reset runs the program again, as the board does.
        sw_ = std::make_unique<Child>(std::vector<std::string>{testsupport::switchfw_path(), "--state",
                                                               dir_.path() + "/state", "--port-offset",
                                                               std::to_string(off_)},
                                      true);
        ASSERT_TRUE(testsupport::console_enable(*sw_)) << sw_->output();
    }
    std::string port(int p) const { return std::to_string(off_ + p); }
    std::string web_base() const { return https_ ? "https://127.0.0.1:" + port(443) : "http://127.0.0.1:" + port(80); }
    std::string curl(const std::string& args) const { return run("curl -sk --max-time 30 " + args + " 2>/dev/null"); }
    // A request of a logged-in browser: `args` are curl's (the URL's path at the end).
    std::string web(const std::string& args, const std::string& path) {
        const std::string cookie = webtest::login_cookie(web_base());
        return curl("-b 'Switch=" + cookie + "' " + args + " '" + web_base() + path + "'");
    }
    // Turns HTTPS on or off on its page (the board restarts into it).
    bool https_switch(bool on) {
        const std::string page = web(on ? "--data-raw ssl=1" : "--data-raw ssl=0", "/ssl.cgi");
        https_ = on;
        return contains(page, on ? "name=\"ssl\" value=\"1\" checked" : "name=\"ssl\" value=\"1\" >");
    }
    // A client on a terminal reaches "COMMAND> " (through the login when the
    // switch asks for one), then logs out.
    static bool console_over(const std::vector<std::string>& argv, bool asks_login) {
        Child c(argv, true);
        if (asks_login) {
            if (!c.expect("Login: ", 30000)) return false;
            c.send("admin\r");
            if (!c.expect("Password: ", 30000)) return false;
            c.send(std::string(TEST_PASSWORD) + "\r");
        }
        if (!c.expect("COMMAND> ", 30000)) return false;
        c.send("logout\r");
        c.wait_exit(30000);
        return true;
    }
    // Every management service answers its client.
    void services_answer(const std::string& after) {
        EXPECT_TRUE(within([&] {
            return contains(snmptest::v2c("get", "c2", "udp:127.0.0.1:" + port(161), kSysDescr), "STRING");
        }, 120000)) << after << ": SNMP\n" << sw_->output();
        EXPECT_TRUE(within([&] {
            return curl("-o /dev/null -w '%{http_code}' '" + web_base() + "/login_win.htm'") == "200";
        }, 120000)) << after << ": " << web_base();
        EXPECT_TRUE(within([&] { return console_over({"/usr/bin/telnet", "127.0.0.1", port(23)}, true); }, 120000))
            << after << ": telnet";
        EXPECT_TRUE(within([&] {
            return console_over({"/usr/bin/sshpass", "-p", TEST_PASSWORD, "/usr/bin/ssh", "-tt", "-p", port(22), "-o",
                                 "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o",
                                 "ConnectTimeout=30", "admin@127.0.0.1"},
                                false);
        }, 120000)) << after << ": SSH";
    }

    testsupport::TempDir dir_;
    int off_ = 0;
    std::unique_ptr<Child> sw_;
    bool https_ = false;
};

TEST_F(Restart, EveryRestartPathLeavesEveryServiceReachableAndNoDescriptorOfTheOldProgram) {
    // A read community for snmpget and a trap station, saved so that they
    // outlive restarts.
    const std::pair<const char*, const char*> lines[] = {{"configuration", kConfig},
                                                         {"snmp group add g1 version 2 access ro", kConfig},
                                                         {"snmp user add u1 group g1 version 2", kConfig},
                                                         {"snmp community add c2 group g1 mgmt-ip 127.0.0.1", kConfig},
                                                         // The trap sender's own socket.
                                                         {"snmp trapstation add 127.0.0.9 community t1 type both "
                                                          "trap-version 2",
                                                          kConfig},
                                                         {"exit", kGlobal},
                                                         {"save", kGlobal}};
    for (const auto& [line, prompt] : lines) {
        sw_->send_line(line);
        ASSERT_TRUE(sw_->expect(prompt, 60000)) << line << "\n" << sw_->output();
    }
    services_answer("the first start");

    // The first path starts at "Switch# ", the others at "COMMAND> " of
    // the console logged in again.
    const std::vector<std::pair<std::string, std::function<bool()>>> restarts = {
        {"reload", [&] {
             sw_->send_line("reload");
             return true;
         }},
        {"the diagnostic shell's exit", [&] {
             sw_->send_line("bcm");
             if (!sw_->expect("BCM.0> ", 60000)) return false;
             sw_->send_line("exit");
             return true;
         }},
        {"restart.cgi", [&] { return !web("", "/restart.cgi?confirm=yes").empty(); }},
        {"HTTPS on", [&] { return https_switch(true); }},
        {"HTTPS off", [&] { return https_switch(false); }},
    };
    for (const auto& [name, restart] : restarts) {
        const std::set<std::string> old = sockets_and_pipes(sw_->pid());
        ASSERT_TRUE(restart()) << name << "\n" << sw_->output();
        ASSERT_TRUE(sw_->expect("Resetting...", 60000)) << name << "\n" << sw_->output();
        // The old program may still prompt before it goes; the new one's
        // network status comes before its login.
        ASSERT_TRUE(sw_->expect("Network interface status:", 120000)) << name << "\n" << sw_->output();
        if (name == "reload") {
            // The session that asked prompts no more once the reset began.
            const std::string out = sw_->output();
            const size_t from = out.rfind("Resetting...");
            const std::string gone = out.substr(from, out.find("Network interface status:", from) - from);
            EXPECT_EQ(gone.find("Switch#"), std::string::npos) << gone;
        }
        ASSERT_TRUE(testsupport::console_login(*sw_)) << name << "\n" << sw_->output();
        services_answer(name);
        std::string left;
        for (const std::string& s : sockets_and_pipes(sw_->pid()))
            if (old.count(s)) left += s + "\n";
        EXPECT_EQ(left, "") << name;
        EXPECT_EQ(kept_over_exec(sw_->pid()), "") << name;
        // The restarted board keeps its program's name: ps and ss show the
        // process name, pidof finds it.
        EXPECT_EQ(read_text("/proc/" + std::to_string(sw_->pid()) + "/comm"), "switchfw\n") << name;
        const std::string pids = " " + run("pidof switchfw") + " ", pid = std::to_string(sw_->pid());
        EXPECT_TRUE(contains(pids, " " + pid + " ") || contains(pids, " " + pid + "\n")) << name << ": " << pids;
    }
}

// A restart is an exec from the thread that reset the board (the watchdog
// thread, which blocks the exception signals for itself): the new program
// still begins with no signal blocked, so a fault after a restart prints
// its exception line and restarts the board again, and so does the next.
TEST_F(Restart, AFaultAfterEachRestartStillPrintsItsExceptionLineAndRestartsTheBoard) {
    sw_->send_line("reload");
    ASSERT_TRUE(sw_->expect("Resetting...", 60000)) << sw_->output();
    for (int fault = 1; fault <= 2; ++fault) {
        ASSERT_TRUE(sw_->expect("Network interface status:", 120000)) << fault << "\n" << sw_->output();
        ASSERT_TRUE(testsupport::console_login(*sw_)) << fault << "\n" << sw_->output();
        // No thread of the restarted program blocks a signal but the
        // watchdog's own, which keeps the exception signals off itself.
        const std::string tasks = "/proc/" + std::to_string(sw_->pid()) + "/task";
        std::string blocking;
        if (DIR* d = opendir(tasks.c_str())) {
            while (const dirent* e = readdir(d)) {
                if (e->d_name[0] == '.') continue;
                const std::string task = tasks + "/" + e->d_name;
                const std::string name = read_text(task + "/comm");
                if (name != "sim watchdog\n" && !contains(read_text(task + "/status"), "\nSigBlk:\t0000000000000000\n"))
                    blocking += name;
            }
            closedir(d);
        }
        EXPECT_EQ(blocking, "") << fault;
        // A fault of the firmware's main thread (thread id = process id).
        ::syscall(SYS_tgkill, sw_->pid(), sw_->pid(), SIGSEGV);
        ASSERT_TRUE(sw_->expect("**Exception 2: EPC=", 60000)) << fault << "\n" << sw_->output();
    }
    ASSERT_TRUE(sw_->expect("Network interface status:", 120000)) << sw_->output();
    ASSERT_TRUE(testsupport::console_login(*sw_)) << sw_->output();
}

}  // namespace
