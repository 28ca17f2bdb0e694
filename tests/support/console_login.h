// Logging a booted switchfw in on its console: a fresh board gets its first
// password on the way. The child must run on a pseudo-terminal (use_pty).
#pragma once
#include <string>

#include "tests/support/child.h"

namespace testsupport {

// The password the tests give a fresh board.
constexpr const char* TEST_PASSWORD = "switch";

// Waits for "Username: " (boot included, so the bound is generous), logs in
// as "admin" with `password`; when the board still has the empty factory
// password it sets `password` as its first one. Stops after "COMMAND> ".
bool console_login(Child& c, const std::string& password = TEST_PASSWORD, int timeout_ms = 120000);
// console_login, then "enable" and its login: stops after "Switch# ".
bool console_enable(Child& c, const std::string& password = TEST_PASSWORD, int timeout_ms = 120000);
// console_login, then "bcm": stops after the diagnostic shell's "BCM.0> ".
bool console_to_shell(Child& c, const std::string& password = TEST_PASSWORD, int timeout_ms = 120000);

}  // namespace testsupport
