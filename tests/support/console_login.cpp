#include "tests/support/console_login.h"

namespace testsupport {

namespace {
constexpr int STEP_MS = 30000;

// Answers the password prompt that has just been shown; true at "COMMAND> "
// or "Switch# " (`done`).
bool answer_password(Child& c, const std::string& password, const std::string& done) {
    c.send_line(password);
    switch (c.expect_any({done, "New Password: ", "Incorrect password!", "Incorrect username or password!"}, STEP_MS)) {
    case 0: return true;
    case 1: break;
    case 2:
        // A fresh board: the empty factory password leads to the first one.
        if (!c.expect("Password: ", STEP_MS)) return false;
        c.send_line("");
        if (!c.expect("New Password: ", STEP_MS)) return false;
        break;
    case 3:
        // The same with TACACS+ in the way: name and password again.
        if (!c.expect("Username: ", STEP_MS)) return false;
        c.send_line("admin");
        if (!c.expect("Password: ", STEP_MS)) return false;
        c.send_line("");
        if (!c.expect("New Password: ", STEP_MS)) return false;
        break;
    default: return false;
    }
    c.send_line(password);
    if (!c.expect("Confirm New Password: ", STEP_MS)) return false;
    c.send_line(password);
    return c.expect(done, STEP_MS);
}

bool login_at(Child& c, const std::string& password, const std::string& done, int timeout_ms) {
    if (!c.expect("Username: ", timeout_ms)) return false;
    c.send_line("admin");
    if (!c.expect("Password: ", STEP_MS)) return false;
    return answer_password(c, password, done);
}
}  // namespace

bool console_login(Child& c, const std::string& password, int timeout_ms) {
    return login_at(c, password, "COMMAND> ", timeout_ms);
}

bool console_enable(Child& c, const std::string& password, int timeout_ms) {
    if (!console_login(c, password, timeout_ms)) return false;
    c.send_line("enable");
    return login_at(c, password, "Switch# ", STEP_MS);
}

bool console_to_shell(Child& c, const std::string& password, int timeout_ms) {
    if (!console_login(c, password, timeout_ms)) return false;
    c.send_line("bcm");
    return c.expect("BCM.0> ", STEP_MS);
}

}  // namespace testsupport
