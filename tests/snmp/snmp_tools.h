// The real SNMP peers of the tests: Debian's snmp tools with numeric OIDs
// and snmptrapd as a trap station on a loopback address of its own.
#pragma once
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_board.h"

namespace snmptest {

// What a shell command prints (standard output and error).
inline std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

inline bool have_tools() { return std::system("command -v snmpget >/dev/null && command -v snmptrapd >/dev/null") == 0; }

// One request of a v2c manager: "get", "set", "walk", "getnext".
inline std::string v2c(const std::string& verb, const std::string& community, const std::string& agent,
                       const std::string& args) {
    return run("snmp" + verb + " -On -m '' -v2c -t 2 -r 1 -c " + community + " " + agent + " " + args);
}

inline std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// snmptrapd on ADDR:162 accepting COMMUNITY, logging every trap to a file.
class TrapStation {
public:
    TrapStation(const std::string& addr, const std::string& community, const std::string& tag)
        : conf_("/tmp/" + tag + "-trapd.conf"), log_("/tmp/" + tag + "-trapd.log") {
        std::ofstream(conf_) << "authCommunity log " << community << "\n";
        std::remove(log_.c_str());
        pid_ = fork();
        if (pid_ == 0) {
            const std::string listen = "udp:" + addr + ":162";
            execlp("snmptrapd", "snmptrapd", "-f", "-Lf", log_.c_str(), "-C", "-c", conf_.c_str(), "-m", "",
                   "-On", listen.c_str(), (char*)nullptr);
            _exit(127);
        }
    }
    ~TrapStation() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::remove(conf_.c_str());
        std::remove(log_.c_str());
    }
    // snmptrapd logs its version line once it listens.
    bool ready(int ms = 20000) const {
        return testsupport::eventually([&] { return text().find("NET-SNMP version") != std::string::npos; }, ms);
    }
    std::string text() const { return file_text(log_); }
    bool saw(const std::string& what, int ms = 20000) const {
        return testsupport::eventually([&] { return text().find(what) != std::string::npos; }, ms);
    }

private:
    std::string conf_, log_;
    pid_t pid_ = -1;
};

// A fresh state folder `dir` holding the SNMP seed program's saved settings
// (a v2c community and SHA user for 127.0.0.1); false when the seed failed.
inline bool seed_state(const char* seed_program, const std::string& dir) {
    run("rm -rf " + dir + " && mkdir -p " + dir);
    return run(std::string(seed_program) + " " + dir + " 00:11:22:33:44:55 127.0.0.1 shapass123")
               .find("snmp seed saved") != std::string::npos;
}

}  // namespace snmptest
