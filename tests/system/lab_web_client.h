// curl in a lab host against the web server of the firmware booted here in
// lab mode (192.168.1.254): a login with the password the test sets, then
// pages fetched and forms posted with the session's cookie.
#pragma once
#include <string>
#include <utility>

#include "netservices/login.h"
#include "tests/support/regex.h"
#include "tests/system/lab_inprocess.h"

namespace nstest {

class LabWebClient {
public:
    // `in_host` is the prefix that runs a command in the host ("ip netns exec <host>").
    explicit LabWebClient(std::string in_host) : in_host_(std::move(in_host)) {}
    // Sets the password and logs in (the server may still be starting).
    bool login() {
        if (net_util_password_set("sesame") != 1) return false;
        return testsupport::eventually(
            [&] {
                std::smatch m;
                const std::string head =
                    sh_out(in_host_ + " curl -s -i --max-time 20 -d 'user=admin&pass=sesame&vtime=1' " + base_ + "/login.cgi");
                if (!std::regex_search(head, m, std::regex("Switch=([0-9A-F]{24});"))) return false;
                cookie_ = m[1];
                return true;
            },
            20000);
    }
    std::string get(const std::string& path) const {
        return sh_out(in_host_ + " curl -s --max-time 20 -b Switch=" + cookie_ + " '" + base_ + path + "'");
    }
    // `form` is sent as it stands (no quote in it).
    std::string post(const std::string& path, const std::string& form) const {
        return sh_out(in_host_ + " curl -s --max-time 20 -b Switch=" + cookie_ + " --data-raw '" + form + "' '" + base_ +
                      path + "'");
    }

private:
    std::string in_host_;
    std::string base_ = "http://192.168.1.254";
    std::string cookie_;
};

}  // namespace nstest
